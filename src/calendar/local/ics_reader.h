#pragma once
// Reading one .ics file with libical: its events with their times resolved, and the
// occurrences of its recurring events within a range, with the work bounded.

#include "calendar/local/local_event.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace moxiwell {

// The time zones ICU knows that parsed files named, each made once and shared by the files
// parsed with it. Main thread only, like the store that keeps it.
struct IcsZones;
[[nodiscard]] std::shared_ptr<IcsZones> newIcsZones();

// At most this many occurrences of one recurring event are read in one range: a rule of
// one event a second would otherwise make millions of tasks.
inline constexpr int maxOccurrences = 1000;

// The work one read of one file may spend on its recurrence rules, counted in the times
// libical looks at (those it gives and those it passes over). Parsing a file has as much
// again for checking its rules and time zones. What does not fit is left out and noted.
inline constexpr std::int64_t recurrenceWork = 50'000;

// A time zone that libical reads (one the file defines under a name ICU does not know) may
// change at most this many times up to the last year read in it, and that year is this one:
// libical works out every change from the zone's start up to the time it converts.
inline constexpr int maxZoneChanges = 5000;
inline constexpr int lastZoneYear = 2100;

// One .ics file, parsed once and kept while the file is unchanged.
//
// A TZID that ICU knows as a time zone name is read through ICU, like every time of the
// program, whatever VTIMEZONE the file gives under that name; another is read with the
// file's VTIMEZONE of that name, else with the system's zone of that name. A wall time that
// a zone skips means the first time after the gap, and one it repeats its first pass.
// Floating times and all-day dates are read in the calendar given to parse().
//
// The file does not parse when it holds no iCalendar object, or a VTIMEZONE whose rules
// repeat more often than yearly, never apply, or make more than maxZoneChanges changes when
// libical would read it. An event is left out, with a problem noted, when a time of it names
// a time zone that neither ICU, the file nor the system defines (libical would read it as
// floating time), when a date or time does not exist (2025-02-30, 25:00), when it lies past
// lastZoneYear in a zone libical reads, or when it has no start; a rule of a series is left
// out when its days never come ("the 30th of February").
class IcsFile {
public:
    // Reads the text; a text that is no iCalendar object gives a file that did not parse.
    // ICU's zones come from `zones` (a set of its own when none is given).
    [[nodiscard]] static IcsFile parse(const QByteArray& text, const Calendar& calendar,
                                       std::shared_ptr<IcsZones> zones = {});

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
    // `addresses` is the current user.
    //
    // A rule is read from near the range, not from its start, where the occurrences it gives
    // there do not depend on it (a rule without COUNT, and not one whose skipped hours make
    // libical lose its rhythm). The rules of the file share recurrenceWork; a rule that
    // does not fit gives what it found until then. A series that would give more than
    // maxOccurrences in the range gives the first maxOccurrences. Each of these cuts is
    // described in `cut`.
    void occurrences(qint64 from, qint64 to, const Calendar& calendar,
                     const QStringList& addresses, const QString& eventId,
                     const QString& itemId, const std::function<void(LocalEvent&&)>& onEvent,
                     QStringList* cut = nullptr) const;

    // What a series needs to expand: its start as written and its rules.
    struct Series;

    // One VEVENT as read: what all its occurrences share, and for a series what it needs
    // to expand (its rules, its length and its exceptions).
    struct Event {
        LocalEvent base{}; // start and end: the first occurrence's
        QList<std::pair<QString, bool>> attendees{}; // address, declined
        std::shared_ptr<const Series> series{};      // only for a series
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
    std::shared_ptr<IcsZones> zones_;
    // The parsed text, kept only while a series of it needs its rules and zones.
    std::shared_ptr<void> root_;
};

} // namespace moxiwell
