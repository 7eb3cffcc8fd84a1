#pragma once

#include "model/sync_row.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace moxiwell {

class CloudRowExchange;
class Store;

// One pass of sync mode "icloud" over the store: the pull merges the zone's changes since
// the stored change token ("icloud_token" in sync_state), the push sends each table's dirty
// rows and then its deletions. Groups do not travel in this mode: their rows are handed to
// the push like the others, which accepts and drops them, so they are marked clean.
// The token moves only once the pulled rows are applied, rows become clean only once their
// table's push succeeded, and tombstones go only once the whole push succeeded, so a failed
// pass is repeated by the next.
class ICloudPass {
public:
    // Writes the compact JSON text of an array; nothing when it cannot.
    using Writer = std::function<std::optional<QByteArray>(const QJsonArray&)>;

    static inline const QString tokenKey = QStringLiteral("icloud_token");

    // `writer` empty: Qt's JSON writer.
    ICloudPass(Store& store, CloudRowExchange& rows, Writer writer = {});

    // Throws what the pull or the apply failed with; nothing is applied then and the token
    // stays.
    QCoro::Task<> pull();
    // Throws the first failure; the tables before it stay clean.
    QCoro::Task<> push();

    // The push rows text of these rows. Throws JsonTextError when they cannot be written
    // (a real that is not finite, or the writer failing), so that a failed encoding fails
    // the push and never sends an empty list in their place.
    [[nodiscard]] static QString encodeRows(const QList<SyncRow>& rows, const Writer& writer = {});

private:
    Store& store_;
    CloudRowExchange& rows_;
    Writer writer_;
};

} // namespace moxiwell
