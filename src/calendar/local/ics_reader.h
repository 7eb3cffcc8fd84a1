#pragma once
// Reading one .ics file with libical: its events with their times resolved, and the
// occurrences of its recurring events within a range, with the work bounded.

#include "calendar/local/local_event.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QList>
#include <QSet>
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
// parsed with it. One thread only (the file reader has one).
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

// One .ics file's events, as the file reader reads them.
//
// A TZID that ICU knows as a time zone name is read through ICU, like every time of the
// program, whatever VTIMEZONE the file gives under that name; another is read with the
// VTIMEZONE of that name in the event's calendar object (zones anywhere else are no zones of
// the event), else with the system's zone of that name. A wall time that a zone skips means
// the first time after the gap, and one it repeats its first pass. Floating times and
// all-day dates are read in the calendar given to parse().
//
// The file does not parse when it holds no iCalendar object, or a VTIMEZONE (in a calendar
// object) whose rules repeat more often than yearly, never apply, or make more than
// maxZoneChanges changes when libical would read it. An event is left out, with a problem
// noted, when a time of it names a time zone that neither ICU, the file nor the system
// defines (libical would read it as floating time), when a date or time does not exist
// (2025-02-30, 25:00), when it lies past lastZoneYear in a zone libical reads, or when it has
// no start; a rule of a series is left out when its days never come ("the 30th of
// February").
//
// What libical itself may spend on a file is not bounded here: the store reads files in a
// process of their own that it stops when a file overruns (calendar/local/reader_process.h).
class IcsFile {
public:
    struct Event;

    // Reads the text; a text that is no iCalendar object gives a file that did not parse.
    // ICU's zones come from `zones` (a set of its own when none is given). `onRead` sees each
    // event as soon as it is read, before the rest of the file.
    [[nodiscard]] static IcsFile parse(const QByteArray& text, const Calendar& calendar,
                                       std::shared_ptr<IcsZones> zones = {},
                                       const std::function<void(const Event&)>& onRead = {});

    [[nodiscard]] bool parsed() const { return parsed_; }
    [[nodiscard]] bool hasSeries() const { return hasSeries_; }
    // Why the file, or an event of it, was left out.
    [[nodiscard]] const QStringList& problems() const { return problems_; }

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
    // The occurrences of the series alone, as occurrences() gives them, without an event or
    // item id.
    void seriesOccurrences(qint64 from, qint64 to, const Calendar& calendar,
                           const QStringList& addresses,
                           const std::function<void(LocalEvent&&)>& onEvent,
                           QStringList* cut = nullptr) const;

    // Whether an event of [start, end) is one of [from, to): an event of no length at its
    // start.
    [[nodiscard]] static bool overlaps(qint64 start, qint64 end, qint64 from, qint64 to)
    {
        return start < to && (end > from || (end == start && start >= from));
    }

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
        QSet<qint64> skipped{};  // a series: its EXDATEs
        // A series: the RECURRENCE-IDs of the overrides with its UID, shared by the series of
        // that UID.
        std::shared_ptr<const QSet<qint64>> overridden{};
        QList<qint64> extra{};   // a series: its RDATEs
    };

    // The event as read, with the attendees whose address is in `addresses` (lower case,
    // "mailto:" dropped) marked as the current user.
    [[nodiscard]] static LocalEvent localEvent(const Event& event, const QStringList& addresses);

private:
    bool parsed_ = false;
    bool hasSeries_ = false;
    QStringList problems_;
    std::vector<Event> events_;
    std::shared_ptr<IcsZones> zones_;
    // The parsed text, kept only while a series of it needs its rules and zones.
    std::shared_ptr<void> root_;
};

} // namespace moxiwell
