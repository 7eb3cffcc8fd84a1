#pragma once
// One thread of the local calendar store's own: it reads and writes the calendar files one
// job after another, so that the panel's thread never waits on a file.

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

namespace moxiwell {

class FileWorker {
public:
    // How long closing waits for the job at hand before it leaves the thread to end alone.
    static constexpr std::chrono::milliseconds closeWait{1500};

    FileWorker();
    // Closes: jobs not started are dropped, the job at hand is told to stop (`stopping()`,
    // `wakeFd()`), and the thread is waited for up to closeWait. A thread still busy then (a
    // file system that does not answer) is left to end on its own: what a job uses must be
    // held by the job itself.
    ~FileWorker();
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Runs `job` on the thread after the jobs before it. The future gives its result, or the
    // exception it threw; a job dropped at closing fails.
    template <typename T>
    QFuture<T> run(std::function<T()> job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        post([promise, job = std::move(job)](bool run) {
            promise->start();
            try {
                if (!run)
                    throw std::runtime_error("the calendar files are closed");
                if constexpr (std::is_void_v<T>)
                    job();
                else
                    promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // A descriptor that becomes readable once closing began, for jobs that wait on something
    // else (poll() it beside what they wait for).
    [[nodiscard]] int wakeFd() const;

private:
    struct Shared;
    // `job(true)` runs it, `job(false)` drops it.
    void post(std::function<void(bool)> job);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace moxiwell
