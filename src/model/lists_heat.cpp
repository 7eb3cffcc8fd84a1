// The completion grid and the streak: completions counted per local day.
#include "model/lists.h"

#include <QSet>

namespace moxiwell {

QList<HeatWeek> Lists::heat(const QList<qint64>& completions, int weeks, qint64 todayMs,
                            const Calendar& calendar)
{
    if (weeks < 1)
        return {};
    const int offset = (calendar.weekday(todayMs) + 5) % 7; // Monday 0 … Sunday 6
    // Counted on day numbers: a date the clocks skipped still has its cell.
    const qint64 firstDay = calendar.dayNumber(todayMs) - (offset + 7 * (weeks - 1));
    const qint64 todayIndex = 7 * (weeks - 1) + offset;

    QList<int> counts(7 * weeks, 0);
    for (const qint64 c : completions) {
        const qint64 index = calendar.dayNumber(c) - firstDay;
        if (index >= 0 && index <= todayIndex)
            ++counts[index];
    }

    QList<HeatWeek> grid;
    grid.reserve(weeks);
    for (int w = 0; w < weeks; ++w) {
        HeatWeek row;
        row.reserve(7);
        for (int d = 0; d < 7; ++d) {
            const int index = 7 * w + d;
            row.append(index <= todayIndex ? std::optional<int>(counts[index]) : std::nullopt);
        }
        grid.append(row);
    }
    return grid;
}

int Lists::streak(const QList<qint64>& completions, qint64 todayMs, const Calendar& calendar)
{
    QSet<qint64> days;
    days.reserve(completions.size());
    for (const qint64 c : completions)
        days.insert(calendar.dayNumber(c));

    qint64 day = calendar.dayNumber(todayMs);
    if (!days.contains(day))
        --day; // today may still get its first completion
    int count = 0;
    while (days.contains(day)) {
        ++count;
        --day;
    }
    return count;
}

} // namespace moxiwell
