#pragma once
// Reading one .ics file with libical: its events with their times resolved, and the
// occurrences of its recurring events within a range.

#include "calendar/local/local_event.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

struct icalcomponent_impl;

namespace moxiwell {

// At most this many occurrences of one recurring event are read in one range: a rule of
// one event a second would otherwise make millions of tasks.
inline constexpr int maxOccurrences = 1000;

// One .ics file, parsed once and kept while the file is unchanged.
//
// Floating times and all-day dates are read in the calendar given to parse(). An event is
// left out, with a problem noted, when a time of it names a time zone that neither the file
// nor the system defines (libical would read it as floating time), when a date or time does
// not exist (2025-02-30, 25:00) or when it has no start.
class IcsFile {
public:
    // Reads the text; a text that is no iCalendar object gives a file that did not parse.
    [[nodiscard]] static IcsFile parse(const QByteArray& text, const Calendar& calendar);

    [[nodiscard]] bool parsed() const { return parsed_; }
    // Why the file, or an event of it, was left out.
    [[nodiscard]] const QStringList& problems() const { return problems_; }

    // Whether occurrences() may give anything for [from, to): false lets a read skip the
    // file without building its events.
    [[nodiscard]] bool mayOverlap(qint64 from, qint64 to) const
    {
        return hasSeries_ || (first_ < to && last_ >= from);
    }

    // Calls `onEvent` for every event and occurrence that overlaps [from, to): a series gives
    // its occurrences in time order (those its EXDATEs exclude and those an override of the
    // file replaces left out), an override gives itself. Each gets the file's `eventId` and
    // `itemId`; an attendee whose address (lower case, "mailto:" dropped) is in
    // `addresses` is the current user. A series that would give more than maxOccurrences
    // in the range gives the first maxOccurrences and notes it in `capped`.
    void occurrences(qint64 from, qint64 to, const Calendar& calendar,
                     const QStringList& addresses, const QString& eventId,
                     const QString& itemId, const std::function<void(LocalEvent&&)>& onEvent,
                     bool* capped = nullptr) const;

    // One VEVENT as read: what all its occurrences share, and for a series what it needs
    // to expand (its component in the kept text, its length and its exceptions).
    struct Event {
        LocalEvent base{}; // start and end: the first occurrence's
        QList<std::pair<QString, bool>> attendees{}; // address, declined
        icalcomponent_impl* series = nullptr;        // a series: its VEVENT
        qint64 duration = 0;     // timed: ms from start to end
        int days = 1;            // all-day: number of days
        QList<qint64> skipped{}; // a series: EXDATEs and the RECURRENCE-IDs of its overrides
        QList<qint64> extra{};   // a series: its RDATEs
    };

private:
    bool parsed_ = false;
    bool hasSeries_ = false;
    qint64 first_ = std::numeric_limits<qint64>::max(); // the earliest start of its events
    qint64 last_ = std::numeric_limits<qint64>::min();  // the latest end
    QStringList problems_;
    std::vector<Event> events_;
    // The parsed text, kept only while a series of it needs its rules.
    std::shared_ptr<void> root_;
};

} // namespace moxiwell
