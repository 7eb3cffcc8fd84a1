/*
 * Converts calendar sources to and from JSON and tells Google ids from local ones by their prefix.
 * The single-object functions do the field work, and the list functions apply them to an array.
 */
#include "calendar/records/calendar_source.h"

#include "calendar/records/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace moxiwell {

bool isGoogleSourceId(const QString& id)
{
    // Case matters: "g:work" is a Google id, "G:work" a local one.
    return id.startsWith(QLatin1String("g:"));
}

std::optional<CalendarSource> sourceFromJson(const QJsonObject& o)
{
    auto id = json::string(o, QLatin1String("id"));
    auto title = json::string(o, QLatin1String("title"));
    auto source = json::string(o, QLatin1String("source"));
    auto color = json::string(o, QLatin1String("color"));
    const auto suggested = json::boolean(o, QLatin1String("suggested"));
    const auto writable = json::boolean(o, QLatin1String("writable"));
    const auto isDefault = json::boolean(o, QLatin1String("default"));
    // Tests that each member was there with the right type, so `suggested` being false or an empty
    // color passes.
    if (!id || !title || !source || !color || !suggested || !writable || !isDefault)
        return std::nullopt;
    return CalendarSource{
        .id = std::move(*id),
        .title = std::move(*title),
        .source = std::move(*source),
        .color = std::move(*color),
        .suggested = *suggested,
        .writable = *writable,
        .isDefault = *isDefault,
    };
}

std::optional<QList<CalendarSource>> sourcesFromJson(const QByteArray& json)
{
    return json::readArray(json, sourceFromJson);
}

// The keys must stay the ones sourceFromJson() requires, or sources written here could not be read
// back.
QJsonObject toJson(const CalendarSource& s)
{
    return {{QStringLiteral("id"), s.id},
            {QStringLiteral("title"), s.title},
            {QStringLiteral("source"), s.source},
            {QStringLiteral("color"), s.color},
            {QStringLiteral("suggested"), s.suggested},
            {QStringLiteral("writable"), s.writable},
            {QStringLiteral("default"), s.isDefault}};
}

// Keeps the order of the list; an empty one gives "[]".
QByteArray sourcesToJson(const QList<CalendarSource>& sources)
{
    QJsonArray items;
    for (const CalendarSource& s : sources)
        items.append(toJson(s));
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

} // namespace moxiwell
