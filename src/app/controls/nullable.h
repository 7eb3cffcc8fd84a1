// Optional numbers as QML sees them: a number, or null when absent (a due in milliseconds, a
// reminder offset in minutes). View-models take them in and hand them out through these two.
#pragma once

#include <QVariant>

#include <optional>
#include <type_traits>

namespace moxiwell {

template <typename T> [[nodiscard]] QVariant nullable(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Null, undefined and anything that does not read as a number give no value.
template <typename T> [[nodiscard]] std::optional<T> fromNullable(const QVariant& value)
{
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, qint64>);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    T n{};
    if constexpr (std::is_same_v<T, int>)
        n = value.toInt(&ok);
    else
        n = value.toLongLong(&ok);
    return ok ? std::optional<T>(n) : std::nullopt;
}

} // namespace moxiwell
