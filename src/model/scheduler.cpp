/*
 * Each pending step is a child QTimer named after its token, which is how cancel() finds it again
 * without a separate table.
 */
#include "model/scheduler.h"

#include <QTimer>

namespace moxiwell {

Scheduler::Token QtScheduler::after(int ms, std::function<void()> step)
{
    const Token token = next_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setObjectName(QString::number(token));
    connect(timer, &QTimer::timeout, this, [timer, step = std::move(step)] {
        // Deletion is only queued here, so the timer outlives the step.
        timer->deleteLater();
        step();
    });
    timer->start(ms);
    return token;
}

void QtScheduler::cancel(Token token)
{
    if (auto* timer = findChild<QTimer*>(QString::number(token), Qt::FindDirectChildrenOnly)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace moxiwell
