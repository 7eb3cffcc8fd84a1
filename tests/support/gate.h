#pragma once

#include <QTimer>

#include <coroutine>
#include <utility>
#include <vector>

namespace moxiwell::test {

// A place where coroutines wait until the test opens it: `co_await gate.wait()` suspends
// until open(), which resumes every coroutine waiting then on a later turn of the event
// loop. (QCoro's awaiting of a signal cannot be used for QTimer::timeout: the signal's
// private tag argument reaches it as a null reference.)
class Gate {
public:
    Gate()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { resumeAll(); });
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    struct Awaiter {
        Gate& gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { gate.waiting_.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    [[nodiscard]] Awaiter wait() { return Awaiter{*this}; }
    void open() { timer_.start(0); }

private:
    void resumeAll()
    {
        // A resumed coroutine may wait here again: it waits for the next open().
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(waiting_, {});
        for (const std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

    QTimer timer_;
    std::vector<std::coroutine_handle<>> waiting_;
};

} // namespace moxiwell::test
