/*
 * Reads incoming events from JSON, with eventFromJson() checking one object and json::readArray()
 * applying it to a whole array.
 */
#include "calendar/records/calendar_event.h"

#include "calendar/records/json_read.h"

namespace moxiwell {

std::optional<CalendarEvent> eventFromJson(const QJsonObject& o)
{
    auto id = json::string(o, QLatin1String("id"));
    auto title = json::string(o, QLatin1String("title"));
    const auto due = json::integer(o, QLatin1String("due"));
    const auto changed = json::integer(o, QLatin1String("changed"));
    // Tests presence, not content: an empty title or a `due` of 0 passes.
    if (!id || !title || !due || !changed)
        return std::nullopt;
    return CalendarEvent{std::move(*id), std::move(*title), *due, *changed};
}

std::optional<QList<CalendarEvent>> eventsFromJson(const QByteArray& json)
{
    return json::readArray(json, eventFromJson);
}

} // namespace moxiwell
