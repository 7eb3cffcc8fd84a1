#pragma once
// Writing events into .ics text with libical.

#include "calendar/local/bridge_rules.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace moxiwell {

// The zone timed events are written in: the calendar's zone when it has an IANA name,
// else none (UTC).
[[nodiscard]] std::optional<QString> writtenZone(const Calendar& calendar);

// A calendar object holding one new event with the given UID. A timed event carries the
// calendar's zone as its TZID, with that zone's VTIMEZONE, when both of its wall times
// name their instants alone; otherwise (a wall time in the repeated hour of a clock change,
// a zone without an IANA name) its times are written in UTC. An all-day event runs from
// its date to the next.
[[nodiscard]] QByteArray newEventText(const CalendarExport::EventFields& fields, const QString& uid,
                                      qint64 now, const Calendar& calendar);

// Write-back keeps the file's bytes: only the spans of the program's events (and of the
// VTIMEZONEs the rules below replace) change; every other component, line, fold and calendar
// object of the file stays exactly as written. A file whose text libical does not read in
// full is never written back: it holds a NUL byte, text outside its components, BEGIN and
// END lines that do not pair up, components nested deeper than icsText::maxNesting, a
// component libical makes out otherwise than it is written, or a line libical could not
// read (the X-LIC-ERROR mark it adds; such a mark that another program saved in the text is a
// line like any other).

// The text with the fields written into the event of the task `taskId`. `exact`: the first
// VEVENT that overrides no occurrence and carries that task's link; otherwise that one, else
// the first such VEVENT that carries any task link. Title, dates, URL and notes are
// replaced, alarms dropped, DTSTAMP and LAST-MODIFIED set to now; the event's other
// properties and sub-components keep their lines exactly as written. The times are written
// so that they read back as the fields' instants: with the TZID as for a new event, the
// program's definition of that zone put at the front of the calendar object (where libical
// keeps zones) in place of the calendar object's own, or in UTC where another part of the
// calendar object still uses that TZID. What the program writes ends its lines as the lines
// after it do (a carriage return alone where no line feed follows).
//
// None, with the reason in `problem`, when the text holds no such event, is not read in
// full, or would not read in full once written, or libical would read a line it keeps
// otherwise once written (a property's value, compared as libical reads it).
[[nodiscard]] std::optional<QByteArray> updatedEventText(const QByteArray& text,
                                                         const QString& taskId, bool exact,
                                                         const CalendarExport::EventFields& fields,
                                                         qint64 now, const Calendar& calendar,
                                                         QString* problem);

// What removing the program's events leaves of a file.
struct RemovedEvents {
    enum class Kind {
        RemoveFile, // nothing but the removed events (and zones) was in it
        Rewrite,    // other objects stay: `text` is the file without the removed events
        Keep,       // the file cannot be written back whole: `problem` says why
    };
    Kind kind = Kind::RemoveFile;
    QByteArray text{};
    QString problem{};
};
// The file's text without the events of the task `taskId` (without one: every event that
// carries a task link) and the occurrences that override them (VEVENTs with a RECURRENCE-ID
// that share their UID). The file goes when nothing but those events and VTIMEZONEs is left
// in it; in a file of several top-level objects a calendar object left with nothing but
// VTIMEZONEs goes. Keep when the text is not read in full, or holds no calendar object.
[[nodiscard]] RemovedEvents withoutOwnEvents(const QByteArray& text,
                                             const std::optional<QString>& taskId = std::nullopt);

} // namespace moxiwell
