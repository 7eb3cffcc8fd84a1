#pragma once
// The calendar bridge's rules over plain event and calendar values: the task link that marks
// an exported event, which events are imported and how their ids are made, which are own
// events, what a plan's draft writes into an event, and the objects of the JSON texts that
// the bridge hands the calendar controller.

#include "calendar/export/helpers.h"
#include "calendar/local/local_event.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace moxiwell::CalendarExport {

// The event's task link (TaskLink, calendar/export/helpers.h), written into every exported
// event as its URL and in its notes ("Moxiwell: " and the link): looked for in its URL when
// that begins with "moxiwell://" (the notes are then not read), else anywhere in its notes.
// None without a match, or when the version does not fit in 64 bits.
[[nodiscard]] std::optional<TaskLink> taskLink(const LocalEvent& event);

// One object of the incoming-events JSON ("id", "title", "due", "changed"), or none for an
// own event, a cancelled one, one the user declined, an all-day event that began before
// `from` (the start of today) and a timed one that has ended by `now`.
[[nodiscard]] std::optional<QJsonObject> importDictionary(const LocalEvent& event, qint64 from,
                                                          qint64 now, const Calendar& calendar);

// One object of the own-events JSON ("eventId", "uid", "taskId", "v", "title", "due"), or
// none for an event without a task link or one that began before `from`.
[[nodiscard]] std::optional<QJsonObject> ownEventDictionary(const LocalEvent& event, qint64 from,
                                                            const Calendar& calendar);

// The own-events object of an event that the calendar holds but could not read, named by
// the task link found in its file: "unread" true, its title empty and its due 0.
[[nodiscard]] QJsonObject unreadOwnEvent(const QString& eventId, const TaskLink& link);

// One object of the sources JSON. A calendar is suggested exactly when it is writable.
[[nodiscard]] QJsonObject sourceDictionary(const LocalCalendarInfo& calendar,
                                           const std::optional<QString>& defaultId);

// "#RRGGBB" in upper case from a "#RRGGBB" or "#RRGGBBAA" colour text (alpha ignored);
// "#8E8E93" without a colour or for any other text.
[[nodiscard]] QString hexColor(const std::optional<QString>& color);

// The array as compact JSON text.
[[nodiscard]] QByteArray jsonText(const QJsonArray& array);

// What a draft of a plan writes into its event.
struct EventFields {
    QString title{};
    bool allDay = false;
    qint64 start = 0; // timed: whole seconds; all-day: the local midnight of its day
    qint64 end = 0;   // timed: 30 minutes on; all-day: the next local midnight
    std::optional<QString> url{}; // the task link, when it is a valid URL
    QString notes{};              // "Moxiwell: " and the task link

    friend bool operator==(const EventFields&, const EventFields&) = default;
};

// The fields a draft object ("taskId", "v", "title", "due") gives its event; none when
// "taskId" or "due" is missing or of another type. A due with a time of day gives a
// 30-minute event at its whole second, a date-only due an all-day event on its day. The
// title is written as calendar files keep it (eventTitle).
[[nodiscard]] std::optional<EventFields> draftFields(const QJsonObject& draft,
                                                     const Calendar& calendar);

} // namespace moxiwell::CalendarExport
