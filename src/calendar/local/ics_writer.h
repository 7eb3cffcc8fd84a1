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

// The text with the fields written into the event of the task `taskId`: the first VEVENT
// that overrides no occurrence and carries that task's link, else the first that carries any
// task link. Title, dates, URL and notes are replaced, alarms dropped, DTSTAMP and
// LAST-MODIFIED set to now; every other property and every other object of the file is
// kept, and a file of several calendar objects is written back as several. The times are
// written so that they read back as the fields' instants: with the TZID as for a new event,
// the file's definition of that zone replaced by the program's, or in UTC where another part
// of the file still uses the file's definition.
//
// None, with the reason in `problem`, when the text holds no such event or cannot be written
// back whole (it does not parse, or libical could not read all of it).
[[nodiscard]] std::optional<QByteArray> updatedEventText(const QByteArray& text,
                                                         const QString& taskId,
                                                         const CalendarExport::EventFields& fields,
                                                         qint64 now, const Calendar& calendar,
                                                         QString* problem);

// What removing the program's events leaves of a file.
struct RemovedEvents {
    enum class Kind {
        RemoveFile, // nothing but the program's events (and their zones) was in it
        Rewrite,    // other objects stay: `text` is the file without the program's events
        Keep,       // the file cannot be written back whole: `problem` says why
    };
    Kind kind = Kind::RemoveFile;
    QByteArray text{};
    QString problem{};
};
// The file's text without its events that carry a task link (and the occurrences that
// override them).
[[nodiscard]] RemovedEvents withoutOwnEvents(const QByteArray& text);

} // namespace moxiwell
