#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "model/calendar.h"
#include "model/records.h"

namespace moxiwell {

class NotificationService;

// One planned reminder: shown at `fireAt` (whole seconds, in ms since 1970).
struct ReminderRequest {
    QString id{};    // the task's id
    QString title{}; // the task's title
    QString body{};  // "Час: 14:30", or "О " and the relative due
    qint64 fireAt = 0;

    friend bool operator==(const ReminderRequest&, const ReminderRequest&) = default;
};

inline constexpr qsizetype maxPendingReminders = 60;

// The instant a reminder fires: the due minus the offset in minutes; absent when that
// cannot be represented (an offset that came from elsewhere may be absurdly large).
[[nodiscard]] std::optional<qint64> reminderFireInstant(qint64 dueAt, qint64 remindBefore);

// The reminders for a task list: open tasks with a due and an offset whose fire instant is
// strictly after now, earliest first (ties keep list order), at most 60.
[[nodiscard]] QList<ReminderRequest> planReminders(const QList<TaskItem>& tasks, qint64 nowMs,
                                                   const Calendar& calendar);

// How long to wait before looking at the clock again for a reminder due at fireAt: the
// time left, but never more than `maxWaitMs`, so that a reminder months away still fires
// and one due while the machine slept fires soon after it wakes.
inline constexpr qint64 maxReminderWaitMs = 60'000;
[[nodiscard]] int reminderWaitMs(qint64 fireAt, qint64 nowMs);

// Turns the tasks' reminders into desktop notifications. The desktop shows a notification
// at once and keeps no schedule, so the pending reminders live here, checked against the
// wall clock. Reminders are delivered while the program runs.
class Reminders : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;

    explicit Reminders(NotificationService& service, QObject* parent = nullptr);

    // Called when the user opens one of our notifications (the application shows the panel).
    std::function<void()> onOpen;

    // Replaces every pending reminder with those planned from the full task list.
    void reschedule(const QList<TaskItem>& tasks);
    // Asks for permission to show notifications: here, wakes the desktop's service; the
    // answer is not needed (reminders are planned either way).
    void requestPermission();
    // After the machine wakes: delivers what fell due while it slept and re-arms the timer.
    void wake();

    [[nodiscard]] const QList<ReminderRequest>& pending() const { return pending_; }
    // The timer's current wait in ms, or -1 when nothing is pending.
    [[nodiscard]] int timerWaitMs() const;

    // Tests pin the clock and the calendar.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setCalendar(Calendar calendar) { calendar_ = std::move(calendar); }

private:
    void deliverDue();
    void arm();

    NotificationService& service_;
    QList<ReminderRequest> pending_;
    QTimer timer_;
    Clock clock_;
    Calendar calendar_;
};

} // namespace moxiwell
