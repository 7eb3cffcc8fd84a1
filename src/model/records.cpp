/*
 * Converts stored numbers, seconds and local days into the model's values, and builds row
 * identities and new ids. A due has no separate flag for its time of day: dateOnlyDue() writes the
 * day's last millisecond, hasTime() recognises that instant, and moveDue() relies on both. A raw
 * number or subtask id that fits nothing gives nullopt.
 */
#include "model/records.h"

#include "model/calendar.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace moxiwell {

std::optional<Priority> priorityFromRaw(qint64 raw)
{
    if (raw < 1 || raw > 3)
        return std::nullopt;
    return static_cast<Priority>(raw);
}

std::optional<Tab> tabFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<Tab>(raw);
}

Block Block::ofTask(TaskItem t)
{
    Block b;
    b.kind = Kind::Task;
    b.task = std::move(t);
    return b;
}

Block Block::ofGroup(TaskGroup g, QList<TaskItem> members)
{
    Block b;
    b.kind = Kind::Group;
    b.group = std::move(g);
    b.members = std::move(members);
    return b;
}

QString Block::id() const
{
    if (kind == Kind::Task)
        return task.id;
    // The first member is part of the identity, so a group row's id changes when another member
    // comes first: group 7 led by task a is "g:7:a", and without members "g:7:".
    return QStringLiteral("g:") + group.id + QLatin1Char(':')
        + (members.isEmpty() ? QString() : members.first().id);
}

qint64 msFromSeconds(double seconds)
{
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

double secondsFromMs(qint64 ms)
{
    return static_cast<double>(ms) / 1000.0;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString base36(quint64 value)
{
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value == 0)
        return QStringLiteral("0");
    // The largest 64-bit value takes 13 base-36 digits, so 16 are enough. Digits come out lowest
    // first and are read back in reverse: 71 gives z, then 1, hence "1z".
    char buf[16];
    int n = 0;
    while (value > 0) {
        buf[n++] = digits[value % 36];
        value /= 36;
    }
    QString out;
    out.reserve(n);
    while (n > 0)
        out.append(QLatin1Char(buf[--n]));
    return out;
}

QString makeId(qint64 ms, quint32 random)
{
    // Adding 1 before negating keeps the smallest qint64 from overflowing; -5 becomes 4, then 5.
    const quint64 magnitude = ms < 0 ? static_cast<quint64>(-(ms + 1)) + 1 : static_cast<quint64>(ms);
    return base36(magnitude) + base36(random).left(6);
}

QString makeId()
{
    return makeId(nowMs(), QRandomGenerator::system()->generate());
}

bool hasTime(qint64 dueMs, const Calendar& calendar)
{
    const DateFields f = calendar.fields(dueMs);
    return !(f.hour == 23 && f.minute == 59 && f.second == 59 && dueMs % 1000 == 999);
}

qint64 dateOnlyDue(qint64 dayMs, const Calendar& calendar)
{
    return calendar.endOfDay(dayMs);
}

qint64 moveDue(std::optional<qint64> due, qint64 dayMs, const Calendar& calendar)
{
    if (due && hasTime(*due, calendar)) {
        const DateFields f = calendar.fields(*due);
        // Seconds are dropped: a due at 09:30:45 moves to 09:30:00.
        return calendar.setTime(dayMs, f.hour, f.minute, 0);
    }
    return dateOnlyDue(dayMs, calendar);
}

std::optional<TaskItem> withSubtaskToggled(const TaskItem& task, const QString& subtaskId)
{
    const auto it = std::find_if(task.subtasks.begin(), task.subtasks.end(),
                                 [&](const Subtask& s) { return s.id == subtaskId; });
    if (it == task.subtasks.end())
        return std::nullopt;
    TaskItem copy = task;
    // The iterator belongs to the original list, so only its position carries over to the copy.
    Subtask& subtask = copy.subtasks[it - task.subtasks.begin()];
    subtask.done = !subtask.done;
    return copy;
}

} // namespace moxiwell
