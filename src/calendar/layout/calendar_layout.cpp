#include "calendar/layout/calendar_layout.h"

#include "model/text_order.h"

#include <algorithm>
#include <array>

namespace moxiwell::CalendarLayout {

qint64 startOfWeek(qint64 ms, const Calendar& calendar)
{
    // weekday: 1 Sunday … 7 Saturday; dates back to Monday: Monday 0 … Sunday 6.
    const int back = (calendar.weekday(ms) + 5) % 7;
    return calendar.startOfDayAfter(ms, -back);
}

QList<qint64> monthDays(qint64 anchor, const Calendar& calendar)
{
    const DateFields f = calendar.fields(anchor);
    const qint64 start = startOfWeek(calendar.dateFromYmd(f.year, f.month, 1), calendar);
    QList<qint64> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(calendar.startOfDayAfter(start, i));
    return days;
}

QList<Placed> place(const QList<TaskItem>& tasks, qint64 weekStart, const Calendar& calendar)
{
    // The starts of the seven dates and of the next week's Monday. A skipped date starts
    // where the next one does, so a due falls in the last date that starts at or before it.
    std::array<qint64, 8> starts{weekStart};
    for (int d = 1; d < 8; ++d)
        starts[size_t(d)] = calendar.startOfDayAfter(weekStart, d);
    std::array<QList<Placed>, 7> days;
    for (const TaskItem& t : tasks) {
        if (!t.dueAt || *t.dueAt < starts.front() || *t.dueAt >= starts.back())
            continue;
        const qint64 due = *t.dueAt;
        const auto next = std::upper_bound(starts.begin(), starts.end(), due);
        const int day = int(next - starts.begin()) - 1;
        const DateFields f = calendar.fields(due);
        const int minute = std::min(f.hour * 60 + f.minute, latestStart);
        days[size_t(day)].append(Placed{t, day, minute, 0, 1});
    }
    QList<Placed> out;
    for (QList<Placed>& day : days)
        out.append(layoutDay(std::move(day)));
    return out;
}

QList<Placed> layoutDay(QList<Placed> blocks)
{
    std::stable_sort(blocks.begin(), blocks.end(), [](const Placed& a, const Placed& b) {
        if (a.minute != b.minute)
            return a.minute < b.minute;
        return compareCodePoints(a.task.id, b.task.id) < 0;
    });
    QList<Placed> out;
    out.reserve(blocks.size());
    QList<Placed> cluster;
    int clusterEnd = -1;
    for (Placed& b : blocks) {
        if (b.minute >= clusterEnd)
            flushCluster(cluster, out);
        // Lanes of the cluster's blocks still running when b starts; the others are free.
        QList<int> busy;
        for (const Placed& c : cluster) {
            if (b.minute < c.minute + blockMinutes)
                busy.append(c.lane);
        }
        b.lane = 0;
        while (busy.contains(b.lane))
            ++b.lane;
        clusterEnd = std::max(clusterEnd, b.minute + blockMinutes);
        cluster.append(std::move(b));
    }
    flushCluster(cluster, out);
    return out;
}

void flushCluster(QList<Placed>& cluster, QList<Placed>& out)
{
    int lanes = 1;
    for (const Placed& b : cluster)
        lanes = std::max(lanes, b.lane + 1);
    for (Placed& b : cluster) {
        b.lanes = lanes;
        out.append(std::move(b));
    }
    cluster.clear();
}

} // namespace moxiwell::CalendarLayout
