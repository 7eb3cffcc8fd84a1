#pragma once
// Sync values to and from JSON, for the transports that carry rows as JSON.

#include "model/sync_row.h"

#include <QJsonValue>

#include <optional>

namespace moxiwell {

// A JSON value as a sync value: text, a boolean, a number (whole numbers as 64-bit integers,
// exactly, other numbers as reals) or null; absent for an array, an object or an undefined
// value, which no column holds.
[[nodiscard]] std::optional<SyncValue> syncValueOf(const QJsonValue& value);

// A sync value as JSON: null, a number, a boolean or text. A real that is not finite stays a
// real here, though JSON text has no way to write it.
[[nodiscard]] QJsonValue jsonValueOf(const SyncValue& value);

} // namespace moxiwell
