#include "calendar/records/json_read.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace moxiwell::json {

std::optional<QString> string(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> boolean(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<qint64> integer(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return std::nullopt;
    // toInteger gives its fallback for a fraction or a value outside 64 bits; two different
    // fallbacks tell that apart from a real value equal to one of them.
    const qint64 a = v.toInteger(0);
    if (a != v.toInteger(1))
        return std::nullopt;
    return a;
}

std::optional<QJsonArray> array(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

} // namespace moxiwell::json
