#pragma once

#include <QObject>

#include <functional>

namespace moxiwell {

// Runs deferred steps on the main thread. The real one uses Qt timers; tests drive a manual
// one so that timings are checked without waiting.
class Scheduler {
public:
    using Token = quint64;

    virtual ~Scheduler() = default;
    // Runs the step once, ms milliseconds from now (0: on the next turn of the event loop).
    virtual Token after(int ms, std::function<void()> step) = 0;
    // Drops a pending step; a token already run or unknown is ignored.
    virtual void cancel(Token token) = 0;
};

// The scheduler of the running program: one single-shot QTimer per step.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT

public:
    using QObject::QObject;
    Token after(int ms, std::function<void()> step) override;
    void cancel(Token token) override;

private:
    Token next_ = 1;
};

} // namespace moxiwell
