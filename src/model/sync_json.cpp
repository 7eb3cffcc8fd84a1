/*
 * Converts single values between Qt's JSON type and the sync variant, with a switch in one
 * direction and a chain of type probes in the other. Both directions carry whole numbers as
 * qint64, so an integer above 2^53 is not rounded through a double.
 */
#include "model/sync_json.h"

#include <QVariant>

namespace moxiwell {

std::optional<SyncValue> syncValueOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return SyncValue{};
    case QJsonValue::Bool:
        return SyncValue{value.toBool()};
    case QJsonValue::String:
        return SyncValue{value.toString()};
    case QJsonValue::Double: {
        // Whole numbers arrive as 64-bit integers, exactly (a double holds only 53 bits).
        const QVariant number = value.toVariant();
        // A parsed 5 comes back as LongLong and is taken here; 2.5 does not and falls through to
        // the real below.
        if (number.typeId() == QMetaType::LongLong)
            return SyncValue{number.toLongLong()};
        return SyncValue{value.toDouble()};
    }
    default:
        return std::nullopt;
    }
}

QJsonValue jsonValueOf(const SyncValue& value)
{
    if (const auto* i = std::get_if<qint64>(&value))
        return QJsonValue(*i);
    if (const auto* d = std::get_if<double>(&value))
        return QJsonValue(*d);
    if (const auto* b = std::get_if<bool>(&value))
        return QJsonValue(*b);
    if (const auto* s = std::get_if<QString>(&value))
        return QJsonValue(*s);
    // std::monostate is the one alternative left after the four probes, so null needs no probe.
    return QJsonValue(QJsonValue::Null);
}

} // namespace moxiwell
