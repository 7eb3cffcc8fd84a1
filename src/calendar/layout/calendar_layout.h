#pragma once
// Date and layout maths of the calendar views: weeks start on Monday, days at local midnight,
// and a week's tasks placed in an hour grid with side-by-side lanes where they overlap.

#include "model/calendar.h"
#include "model/records.h"

#include <QList>
#include <QtGlobal>

namespace moxiwell::CalendarLayout {

// One task placed in a week grid. A block counts as 45 minutes from its start.
struct Placed {
    TaskItem task;
    int day = 0;    // 0 Monday … 6 Sunday
    int minute = 0; // start in minutes after local midnight, 0 … latestStart
    int lane = 0;   // column within its cluster, from 0
    int lanes = 1;  // columns of its cluster

    friend bool operator==(const Placed&, const Placed&) = default;
};

inline constexpr int blockMinutes = 45;
// 23:15: a later time of day (a date-only due too) stands in the day's last slot.
inline constexpr int latestStart = 24 * 60 - blockMinutes;

// The local midnight that begins the Monday of the instant's week.
[[nodiscard]] qint64 startOfWeek(qint64 ms, const Calendar& calendar);

// The 42 consecutive days (six weeks, Monday to Sunday) at local midnight, starting with the
// Monday on or before the first day of the anchor's month. Any day of a month gives the same
// days.
[[nodiscard]] QList<qint64> monthDays(qint64 anchor, const Calendar& calendar);

// The tasks due in the week that begins at weekStart (a result of startOfWeek), with lanes
// set; ascending days, each day's blocks in block order (start, then task id). Tasks without
// a due or due outside the week are left out; done tasks are placed like open ones.
[[nodiscard]] QList<Placed> place(const QList<TaskItem>& tasks, qint64 weekStart,
                                  const Calendar& calendar);

// One day's blocks sorted by start and task id, each given the lowest lane free when it
// starts, and the lane count of its cluster (a run of blocks each starting before the
// latest end of those before it).
[[nodiscard]] QList<Placed> layoutDay(QList<Placed> blocks);

// Gives every block of the cluster the cluster's lane count, appends them to `out` and
// empties the cluster.
void flushCluster(QList<Placed>& cluster, QList<Placed>& out);

} // namespace moxiwell::CalendarLayout
