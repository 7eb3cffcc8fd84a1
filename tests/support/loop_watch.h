#pragma once
// How long the event loop was kept from turning: a timer ticks as often as the loop lets it,
// and the longest gap between two ticks is kept (the time since the last tick counts too).
//
// When asked, also how long the loop's thread was asleep at most within one gap: the gap less
// the thread's processor time in it and its time waiting for a processor (its run-queue
// time, which the kernel counts in /proc/thread-self/schedstat). A thread that waits on
// something (a file, another process, a lock, the disk) is asleep; one that a busy machine
// keeps from a processor is not, so other programs cannot lengthen this as they lengthen the
// gaps.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace moxiwell::test {

class LoopWatch {
public:
    enum class Also { Nothing, Sleep };

    // Made on the thread whose loop it watches.
    explicit LoopWatch(int intervalMs = 0, Also also = Also::Nothing)
        : schedstat_(also == Also::Sleep
                         ? open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)
                         : -1)
    {
        clock_.start();
        if (schedstat_ >= 0) {
            lastQueued_ = queuedNs();
            lastCpu_ = cpuNs();
        }
        tick_.setInterval(intervalMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] { look(); });
        tick_.start();
    }
    ~LoopWatch()
    {
        if (schedstat_ >= 0)
            close(schedstat_);
    }
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    // The longest wait so far, in ms.
    [[nodiscard]] double longestMs()
    {
        look();
        return double(longest_) / 1e6;
    }

    // Whether the thread's sleep is counted: asked for, and the kernel gives the thread's
    // run-queue time.
    [[nodiscard]] bool countsSleep() const { return lastQueued_ >= 0; }

    // The longest time so far that the thread was asleep within one wait, in ms; meaningful
    // only when countsSleep(). A loop with nothing to do sleeps until its next tick.
    [[nodiscard]] double longestAsleepMs()
    {
        look();
        return double(longestAsleep_) / 1e6;
    }

private:
    void look()
    {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 gap = now - last_;
        longest_ = std::max(longest_, gap);
        last_ = now;
        if (schedstat_ < 0)
            return;
        const qint64 queued = queuedNs();
        const qint64 cpu = cpuNs();
        if (lastQueued_ >= 0 && queued >= 0)
            longestAsleep_ =
                std::max(longestAsleep_, gap - (queued - lastQueued_) - (cpu - lastCpu_));
        lastQueued_ = queued;
        lastCpu_ = cpu;
    }

    // The thread's time on the run queue so far, in ns (the second of the file's three
    // numbers: time on a processor, time waiting for one, turns on one); -1 when unknown.
    [[nodiscard]] qint64 queuedNs() const
    {
        char text[96];
        const ssize_t n = schedstat_ >= 0 ? pread(schedstat_, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return -1;
        text[n] = '\0';
        char* end = nullptr;
        std::strtoll(text, &end, 10);
        const char* second = end;
        const long long queued = std::strtoll(second, &end, 10);
        return end == second ? -1 : qint64(queued);
    }

    // The thread's processor time so far, in ns.
    [[nodiscard]] static qint64 cpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    int schedstat_ = -1;
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 lastQueued_ = -1;
    qint64 lastCpu_ = 0;
    qint64 longestAsleep_ = 0;
};

} // namespace moxiwell::test
