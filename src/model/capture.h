#pragma once

#include "model/records.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace moxiwell {

class Calendar;

// One typed line read into a task: the leftover words as the title, an optional due, a
// reminder offset (0 when a time was named), a category from a "#" tag and "!" for high
// priority. A pure function of the text, the categories, the moment and the calendar.
struct Capture {
    QString title{};
    std::optional<qint64> dueAt{};
    std::optional<qint64> remindBefore{};
    std::optional<QString> projectId{};
    int priority = rawValue(Priority::Normal);

    friend bool operator==(const Capture&, const Capture&) = default;

    struct HourMinute {
        int hour;
        int minute;
        friend bool operator==(const HourMinute&, const HourMinute&) = default;
    };
    struct DayMonth {
        int day;
        int month;
        friend bool operator==(const DayMonth&, const DayMonth&) = default;
    };

    [[nodiscard]] static Capture parse(const QString& text, const QList<Project>& projects,
                                       qint64 now, const Calendar& calendar);

    // The words of the text, cut at every Unicode white-space character.
    [[nodiscard]] static QList<QString> words(const QString& text);
    // "9:30" → 9:30; the minute must have two digits.
    [[nodiscard]] static std::optional<HourMinute> parseTime(const QString& word);
    // "5.3" → 5 March; the day is not checked against the month's length.
    [[nodiscard]] static std::optional<DayMonth> parseDayMonth(const QString& word);
    // Whether name starts with tag, user-perceived character by character.
    [[nodiscard]] static bool hasPrefix(const QString& tag, const QString& name);
    // Day word (lower case) → offset in days.
    [[nodiscard]] static std::optional<int> dayWordOffset(const QString& lowered);
    [[nodiscard]] static bool isTimeWord(const QString& lowered);

    // The draft with this capture laid over it.
    [[nodiscard]] TaskItem applied(TaskItem draft) const;
};

} // namespace moxiwell
