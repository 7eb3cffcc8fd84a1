#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace moxiwell {

// One value of a synchronised row: null, an integer, a real, a boolean or text. Rows read
// from the store hold only null, integers and text; rows pulled from a remote side may hold
// all five (a JSON reader gives reals and booleans).
using SyncValue = std::variant<std::monostate, qint64, double, bool, QString>;

// One row exchanged with the sync engine: column name (snake case) → value. Rows handed in
// may also carry "deleted_at" (a number when the remote row is deleted).
using SyncRow = QHash<QString, SyncValue>;
// Rows of several tables: table name → rows.
using SyncRows = QHash<QString, QList<SyncRow>>;

// One local deletion that the remote side has not been told about yet.
struct Tombstone {
    QString tbl{};
    QString id{};
    qint64 deletedAt = 0;

    friend bool operator==(const Tombstone&, const Tombstone&) = default;
};

// The value as an integer when it is a number (booleans give 1 or 0, reals are truncated
// toward zero); absent for text, null, a missing value and a real that no 64-bit integer
// can hold.
[[nodiscard]] std::optional<qint64> int64Value(const SyncValue* value);
[[nodiscard]] std::optional<qint64> int64Value(const std::optional<SyncValue>& value);
[[nodiscard]] std::optional<qint64> int64Value(const SyncRow& row, const QString& key);
// True when neither "deleted_at" nor "completed_at" of the row is a number.
[[nodiscard]] bool isOpenRow(const SyncRow& row);

} // namespace moxiwell
