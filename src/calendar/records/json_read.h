#pragma once
// Strict readers for the JSON texts that pass between the calendar back ends and the
// controller: a member of the wrong type fails its object, and an array is read only as a
// whole.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace moxiwell::json {

[[nodiscard]] std::optional<QString> string(const QJsonObject& object, QLatin1String key);
[[nodiscard]] std::optional<bool> boolean(const QJsonObject& object, QLatin1String key);
// A JSON number that is a whole number within the signed 64-bit range: 1.5 and 1e20 fail.
[[nodiscard]] std::optional<qint64> integer(const QJsonObject& object, QLatin1String key);

// The text as a JSON array, or none when it does not parse as one. The records hold only
// whole numbers, and numbers are read exactly from the text: one that is a whole number
// within the signed 64-bit range keeps its value, any other (a fraction, a value beyond 64
// bits or beyond a double's range) reads as null. So such a number fails the member that
// must hold a whole number and leaves the rest of the text readable.
[[nodiscard]] std::optional<QJsonArray> array(const QByteArray& text);

// Every element of the array read by `read` (a function from QJsonObject to an optional
// record); none when the text is no array, an element is no object or one fails to read.
template <typename Read>
[[nodiscard]] auto readArray(const QByteArray& text, Read read)
    -> std::optional<QList<typename decltype(read(QJsonObject{}))::value_type>>
{
    using Record = typename decltype(read(QJsonObject{}))::value_type;
    const std::optional<QJsonArray> items = array(text);
    if (!items)
        return std::nullopt;
    QList<Record> out;
    out.reserve(items->size());
    for (const QJsonValue& item : *items) {
        if (!item.isObject())
            return std::nullopt;
        std::optional<Record> record = read(item.toObject());
        if (!record)
            return std::nullopt;
        out.append(std::move(*record));
    }
    return out;
}

} // namespace moxiwell::json
