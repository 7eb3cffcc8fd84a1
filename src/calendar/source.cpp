/*
 * Turns JSON into calendar sources in two layers: one function checks an object's members and
 * builds a source, the other parses an array and passes its objects through the first, stopping at
 * the first failure.
 */
#include "calendar/source.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace moxiwell {

std::optional<CalendarSource> sourceFromJson(const QJsonObject& o)
{
    // A missing key yields an undefined value, so the type tests reject absence as well as a wrong
    // type. Without them toString() and toBool() would quietly give "" and false. An empty string
    // passes.
    for (const char* key : {"id", "title", "source", "color"})
        if (!o.value(QLatin1String(key)).isString())
            return std::nullopt;
    for (const char* key : {"suggested", "writable", "default"})
        if (!o.value(QLatin1String(key)).isBool())
            return std::nullopt;
    return CalendarSource{
        .id = o.value(QLatin1String("id")).toString(),
        .title = o.value(QLatin1String("title")).toString(),
        .source = o.value(QLatin1String("source")).toString(),
        .color = o.value(QLatin1String("color")).toString(),
        .suggested = o.value(QLatin1String("suggested")).toBool(),
        .writable = o.value(QLatin1String("writable")).toBool(),
        .isDefault = o.value(QLatin1String("default")).toBool(),
    };
}

std::optional<QList<CalendarSource>> sourcesFromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A top-level object parses without error, hence the isArray() test. The text [] passes both
    // and gives an empty list, which differs from none.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<CalendarSource> out;
    for (const QJsonValue& item : doc.array()) {
        if (!item.isObject())
            return std::nullopt;
        std::optional<CalendarSource> s = sourceFromJson(item.toObject());
        if (!s)
            return std::nullopt;
        out << *s;
    }
    return out;
}

} // namespace moxiwell
