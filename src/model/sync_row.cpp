/*
 * Reads integers and the open state out of loosely typed sync values. The optional and row
 * overloads reduce their input to a pointer, null when there is no value, so the conversion rules
 * live in the pointer overload alone.
 */
#include "model/sync_row.h"

#include <cmath>

namespace moxiwell {

std::optional<qint64> int64Value(const SyncValue* value)
{
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<qint64>(value))
        return *i;
    if (const auto* b = std::get_if<bool>(value))
        return *b ? 1 : 0;
    // The upper bound is exclusive because 2^63 is an exact double yet one more than the largest
    // qint64, while -2^63 still fits.
    if (const auto* d = std::get_if<double>(value)) {
        // Outside this range (or NaN) the conversion has no defined result.
        if (!(*d >= -9223372036854775808.0 && *d < 9223372036854775808.0))
            return std::nullopt;
        // 2.9 gives 2 and -2.9 gives -2.
        return static_cast<qint64>(std::trunc(*d));
    }
    return std::nullopt;
}

std::optional<qint64> int64Value(const std::optional<SyncValue>& value)
{
    return int64Value(value ? &*value : nullptr);
}

std::optional<qint64> int64Value(const SyncRow& row, const QString& key)
{
    const auto it = row.constFind(key);
    return int64Value(it == row.constEnd() ? nullptr : &*it);
}

bool isOpenRow(const SyncRow& row)
{
    // Presence is what counts, not the number: a "deleted_at" of 0 makes the row not open, while
    // text or null there leaves it open.
    return !int64Value(row, QStringLiteral("deleted_at"))
        && !int64Value(row, QStringLiteral("completed_at"));
}

} // namespace moxiwell
