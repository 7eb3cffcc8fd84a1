/*
 * Runs posted jobs in order on one thread, which shares a locked queue with the object that owns
 * it. post() appends a job and wakes the thread; the destructor sets `closing`, signals both the
 * condition and the descriptor, then joins or detaches the thread.
 */
#include "calendar/local/file_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace moxiwell {

struct FileWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // a job came, or closing began
    std::condition_variable ended; // the thread is done
    std::deque<std::function<void(bool)>> jobs;
    bool closing = false;
    bool done = false;
    int wakeFd = -1;

    // Runs when the last holder lets go, so a thread left behind keeps a valid descriptor.
    ~Shared()
    {
        if (wakeFd >= 0)
            close(wakeFd);
    }
};

FileWorker::FileWorker() : shared_(std::make_shared<Shared>())
{
    shared_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread holds the shared state itself, so that it may outlive this object.
    thread_ = std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->closing || !shared->jobs.empty(); });
            // Tested before the queue, so closing wins over jobs still waiting.
            if (shared->closing)
                break;
            std::function<void(bool)> job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            // Unlocked while the job runs, so that post() and the destructor need not wait for it.
            lock.unlock();
            job(true);
            job = nullptr; // what the job held goes here, on this thread
            lock.lock();
        }
        // Jobs never started fail.
        for (std::function<void(bool)>& job : shared->jobs)
            job(false);
        shared->jobs.clear();
        shared->done = true;
        shared->ended.notify_all();
    });
}

FileWorker::~FileWorker()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
    }
    shared_->wake.notify_all();
    if (shared_->wakeFd >= 0) {
        // An eventfd takes 8-byte writes; nothing here reads the count back, so it stays readable.
        const quint64 one = 1;
        (void)!::write(shared_->wakeFd, &one, sizeof one);
    }
    bool done = false;
    {
        std::unique_lock lock(shared_->mutex);
        // The predicate also catches a thread that ended before this wait began.
        done = shared_->ended.wait_for(lock, closeWait, [this] { return shared_->done; });
    }
    if (done)
        thread_.join();
    else
        thread_.detach();
}

int FileWorker::wakeFd() const
{
    return shared_->wakeFd;
}

void FileWorker::post(std::function<void(bool)> job)
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
    }
    shared_->wake.notify_one();
}

} // namespace moxiwell
