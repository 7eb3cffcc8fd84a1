#pragma once
// How long the event loop was kept from turning: a timer ticks as often as the loop lets it,
// and the longest gap between two ticks is kept (the time since the last tick counts too).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace moxiwell::test {

class LoopWatch {
public:
    explicit LoopWatch(int intervalMs = 0)
    {
        clock_.start();
        tick_.setInterval(intervalMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] { look(); });
        tick_.start();
    }

    // The longest wait so far, in ms.
    [[nodiscard]] double longestMs()
    {
        look();
        return double(longest_) / 1e6;
    }

private:
    void look()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace moxiwell::test
