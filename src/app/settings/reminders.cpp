/*
 * Plans task reminders and hands them to the notification service when they fall due. reschedule()
 * replaces pending_ with the sorted list from planReminders(), and arm() starts one single-shot
 * timer for its first entry. When the timer fires, or wake() is called, deliverDue() shows the
 * entries whose time has come and arms again. The timer only prompts another look at clock_, which
 * decides what is due.
 */
#include "app/settings/reminders.h"

#include "app/theme/formatters.h"
#include "platform/notifications.h"

#include <algorithm>

namespace moxiwell {

std::optional<qint64> reminderFireInstant(qint64 dueAt, qint64 remindBefore)
{
    qint64 offset = 0;
    qint64 fire = 0;
    // The builtins return true on overflow, which gives no instant instead of a wrapped one;
    // planReminders() then skips the task.
    if (__builtin_mul_overflow(remindBefore, qint64(60'000), &offset)
        || __builtin_sub_overflow(dueAt, offset, &fire))
        return std::nullopt;
    return fire;
}

QList<ReminderRequest> planReminders(const QList<TaskItem>& tasks, qint64 nowMs,
                                     const Calendar& calendar)
{
    struct Candidate {
        const TaskItem* task;
        qint64 fire;
    };
    std::vector<Candidate> candidates;
    for (const TaskItem& t : tasks) {
        if (!t.isOpen() || !t.dueAt || !t.remindBefore)
            continue;
        const std::optional<qint64> fire = reminderFireInstant(*t.dueAt, *t.remindBefore);
        if (fire && *fire > nowMs)
            candidates.push_back({&t, *fire});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.fire < b.fire; });
    // The cut comes after the sort, so the latest reminders are the ones dropped.
    if (qsizetype(candidates.size()) > maxPendingReminders)
        candidates.resize(std::size_t(maxPendingReminders));

    QList<ReminderRequest> out;
    out.reserve(qsizetype(candidates.size()));
    for (const Candidate& c : candidates) {
        const qint64 due = *c.task->dueAt;
        const QString body = *c.task->remindBefore == 0
            ? QStringLiteral("Час: ") + formatDate(DateFormat::Time, due, calendar)
            : QStringLiteral("О ") + relativeDueText(due, nowMs, calendar);
        // The reminder fires at the whole second (milliseconds dropped).
        const qint64 ms = c.fire % 1000;
        // The remainder takes the sign of fire, so a negative one is raised by 1000 to round down
        // as well: -1500 leaves -500, then 500, and gives -2000.
        out << ReminderRequest{.id = c.task->id,
                               .title = c.task->title,
                               .body = body,
                               .fireAt = c.fire - (ms < 0 ? ms + 1000 : ms)};
    }
    return out;
}

int reminderWaitMs(qint64 fireAt, qint64 nowMs)
{
    // Dropping the milliseconds can put fireAt behind the clock: with now at 10200 and a fire of
    // 10900, fireAt is 10000 and the wait is 0.
    if (fireAt <= nowMs)
        return 0;
    // fireAt − nowMs cannot overflow here: both are real instants and fireAt > nowMs, but
    // compare before subtracting to stay safe for any pair.
    if (fireAt - maxReminderWaitMs >= nowMs)
        return int(maxReminderWaitMs);
    return int(fireAt - nowMs);
}

Reminders::Reminders(NotificationService& service, QObject* parent)
    : QObject(parent), service_(service), clock_(&nowMs)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Reminders::deliverDue);
    connect(&service_, &NotificationService::activated, this, [this](const QString&) {
        if (onOpen)
            onOpen();
    });
}

void Reminders::reschedule(const QList<TaskItem>& tasks)
{
    pending_ = planReminders(tasks, clock_(), calendar_);
    arm();
}

void Reminders::requestPermission()
{
    service_.checkAvailable([](bool) {});
}

void Reminders::wake()
{
    deliverDue();
}

int Reminders::timerWaitMs() const
{
    return timer_.isActive() ? timer_.interval() : -1;
}

void Reminders::deliverDue()
{
    const qint64 now = clock_();
    while (!pending_.isEmpty() && pending_.first().fireAt <= now) {
        const ReminderRequest r = pending_.takeFirst();
        service_.show({.id = r.id, .title = r.title, .body = r.body});
    }
    arm();
}

void Reminders::arm()
{
    // Stopping first leaves the timer inactive on an empty list, which timerWaitMs() reports as
    // -1.
    timer_.stop();
    if (pending_.isEmpty())
        return;
    timer_.start(reminderWaitMs(pending_.first().fireAt, clock_()));
}

} // namespace moxiwell
