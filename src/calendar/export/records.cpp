/*
 * Reads own events from JSON, refusing malformed input instead of filling gaps, and turns drafts
 * into JSON objects; the list reader applies the single-event reader to each element.
 */
#include "calendar/export/records.h"

#include "calendar/records/json_read.h"

namespace moxiwell::CalendarExport {

std::optional<OwnEvent> ownEventFromJson(const QJsonObject& o)
{
    auto eventId = json::string(o, QLatin1String("eventId"));
    auto uid = json::string(o, QLatin1String("uid"));
    auto taskId = json::string(o, QLatin1String("taskId"));
    const auto v = json::integer(o, QLatin1String("v"));
    auto title = json::string(o, QLatin1String("title"));
    const auto due = json::integer(o, QLatin1String("due"));
    const QLatin1String unreadKey("unread");
    // Without the key this holds false; with a value that is no boolean it holds nothing, and the
    // event is refused below.
    const auto unread = o.contains(unreadKey) ? json::boolean(o, unreadKey) : false;
    // These test presence, not value: a v of 0 or an unread of false passes.
    if (!eventId || !uid || !taskId || !v || !title || !due || !unread)
        return std::nullopt;
    return OwnEvent{std::move(*eventId), std::move(*uid), std::move(*taskId), *v,
                    std::move(*title), *due, *unread};
}

std::optional<QList<OwnEvent>> ownEventsFromJson(const QByteArray& json)
{
    return json::readArray(json, ownEventFromJson);
}

QJsonObject toJson(const Draft& d)
{
    QJsonObject o{{QStringLiteral("taskId"), d.taskId},
                  {QStringLiteral("v"), d.v},
                  {QStringLiteral("title"), d.title},
                  {QStringLiteral("due"), d.due}};
    // The key's absence marks a create, so it is left out rather than written as null.
    if (d.eventId)
        o.insert(QStringLiteral("eventId"), *d.eventId);
    return o;
}

} // namespace moxiwell::CalendarExport
