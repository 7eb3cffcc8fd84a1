#pragma once
// The pure conversions between Google Calendar's JSON and the calendar link's records: a
// calendar-list item becomes a source, an event an incoming event or an own event, an export
// draft an event body; with them the readers and the writer of Google's event times. Nothing
// here sends a request or logs; unusable input gives nothing.

#include "calendar/export/records.h"
#include "calendar/records/calendar_source.h"
#include "model/calendar.h"
#include "model/calendar_link.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace moxiwell {

// The static conversions of the Google client; GoogleCalendar derives from it, so they read
// GoogleCalendar::importEvent and so on.
//
// "Local" is the calendar passed in. Instants are ms since 1970 UTC; an all-day event's due
// is the last millisecond of its local day.
struct GoogleMapping {
    // The domain Google gives its built-in group calendars (public holidays, contacts'
    // birthdays, week numbers): the default of GoogleConfig::groupCalendarDomain.
    static constexpr const char* googleGroupDomain = "group.v.calendar.google.com";

    // The task an exported event was written for, and the task's version then.
    struct Marker {
        QString taskId;
        qint64 v = 0;

        friend bool operator==(const Marker&, const Marker&) = default;
    };

    // A calendar-list item: id "g:" + Google's id; the user's name for it, its own name, else
    // the raw id as title; "#4285F4" without a colour; writable for the roles "owner" and
    // "writer"; suggested unless it is a built-in group calendar of groupDomain.
    [[nodiscard]] static CalendarSource source(const QJsonObject& item, const QString& email,
                                               const QString& groupDomain);

    // An event to import as a task, or nothing when it has no start or end, is cancelled,
    // was written by the export, was declined by the account, is an all-day event that began
    // before today, or a timed event that ended at or before from. The id is "cal" + the hash
    // of its iCalendar identity, with the day of the occurrence for an instance of a
    // repeating event; a blank title becomes defaultTitle; `changed` is "updated", else from.
    [[nodiscard]] static std::optional<CalendarEvent>
    importEvent(const QJsonObject& event, qint64 from, const QString& defaultTitle,
                const Calendar& calendar);

    // An event the export wrote, or nothing without an export marker, a readable start or an
    // id, or when it is cancelled.
    [[nodiscard]] static std::optional<CalendarExport::OwnEvent>
    ownEvent(const QJsonObject& event, const Calendar& calendar);

    // The private properties "moxiwellTask" and "moxiwellV" (a version that does not read is
    // 0), else the first task link "moxiwell://task/<id>?v=<version>" in the description.
    [[nodiscard]] static std::optional<Marker> exportMarker(const QJsonObject& event);

    // The body of the event for a draft: a timed due starts at its whole second and lasts 30
    // minutes (UTC date-times beside the zone name); a date-only due is an all-day event of
    // its local day. No reminders; the task link in the description and the private
    // properties.
    [[nodiscard]] static QJsonObject eventBody(const CalendarExport::Draft& draft,
                                               const QString& timeZone,
                                               const Calendar& calendar);

    // The attendee is the connected account and declined.
    [[nodiscard]] static bool declinedBySelf(const QJsonObject& attendee);

    // An internet date-time: "yyyy-mm-ddThh:mm:ss", an optional fraction, then "Z" or
    // "±hh:mm", every field within its range. In ms, rounded to the nearest with halves away
    // from zero. A date-time without a zone does not read.
    [[nodiscard]] static std::optional<qint64> parseDate(QStringView text);
    // A "date": the text split at hyphens (empty pieces dropped, pieces that are no signed
    // decimal number dropped) must give exactly three numbers, year, month and day of a real
    // date ("2025-02-30" does not read). The start of that local day.
    [[nodiscard]] static std::optional<qint64> parseDay(QStringView text, const Calendar& calendar);
    // An event time object as a due: a "date" is the end of its local day, a "dateTime" its
    // instant; nothing when the member present does not read.
    [[nodiscard]] static std::optional<qint64> millis(const QJsonObject& time,
                                                      const Calendar& calendar);
    // The day of an occurrence: the "date" text unchanged, else the local day of "dateTime";
    // nothing when neither reads.
    [[nodiscard]] static std::optional<QString> occurrenceKey(const QJsonObject& time,
                                                              const Calendar& calendar);

    // The instant as Google's queries and bodies write it: UTC with milliseconds,
    // "yyyy-mm-ddThh:mm:ss.mmmZ".
    [[nodiscard]] static QString isoText(qint64 ms);
    // The zone written beside a "dateTime": the calendar's IANA id, "UTC" when it has none
    // (Google refuses an unknown zone).
    [[nodiscard]] static QString zoneName(const Calendar& calendar);
};

} // namespace moxiwell
