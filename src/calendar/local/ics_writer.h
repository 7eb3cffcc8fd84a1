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
// calendar's zone as its TZID, with that zone's VTIMEZONE (UTC times when the zone has no
// IANA name); an all-day event runs from its date to the next.
[[nodiscard]] QByteArray newEventText(const CalendarExport::EventFields& fields, const QString& uid,
                                      qint64 now, const Calendar& calendar);

// The text with the fields written into its event (the first VEVENT that overrides no
// occurrence): title, dates, URL and notes replaced, alarms dropped, DTSTAMP and
// LAST-MODIFIED set to now, every other property kept. None when the text holds no event.
[[nodiscard]] std::optional<QByteArray> updatedEventText(const QByteArray& text,
                                                         const CalendarExport::EventFields& fields,
                                                         qint64 now, const Calendar& calendar);

} // namespace moxiwell
