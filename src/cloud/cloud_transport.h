#pragma once

#include "cloud/backend/supabase.h"
#include "cloud/sync_transport.h"
#include "model/sync_row.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace moxiwell {

class Store;

// The hosted backend's side of a pass: pulls the rows written remotely since the watermark
// ("pulled_at" in the store's sync_state), merges them into the store, then pushes the dirty
// rows in chunks and marks the local deletions. Each table on the backend holds the store's
// synchronised columns plus `deleted_at` (null for a live row) and `synced_at` (the
// backend's time of the row's last write).
class CloudTransport final : public SyncTransport {
public:
    static constexpr int pageRows = 1000;
    static constexpr int chunkRows = 500;
    // The longest request target (path and query) a deletion request may have; gateways
    // refuse targets over 8 KiB.
    static constexpr int maxTarget = 8000;
    // The watermark is set this far before the newest write seen.
    static constexpr qint64 overlapMs = 5000;

    CloudTransport(Store& store, const Supabase& backend);

    // Reads every table's rows written after the watermark, page by page in the order
    // (synced_at, id), each page continuing after the last row of the one before, until a
    // page comes back empty (the server may cut any reply short of the limit); applies them
    // all at once; then moves the watermark to 5 s before the newest write seen. Any failed
    // request, a reply that is not a list of rows, or a failed apply throws before anything
    // is applied or the watermark moves.
    QCoro::Task<> pull(QString token) override;
    // POSTs each table's dirty rows in chunks of 500 (an upsert on the user's row id),
    // marking each chunk clean once it is stored; then PATCHes the deletions of each table
    // with the table's newest deletion time, in requests whose target stays under 8 KiB;
    // the tombstones go once every request succeeded.
    QCoro::Task<> push(QString token) override;

    // An ISO 8601 time with a zone (Z or ±hh:mm), with or without a fraction of a second:
    // the fraction is read as a decimal fraction (".12" is 120 ms) and cut after the third
    // digit. Milliseconds since 1970, or nothing.
    [[nodiscard]] static std::optional<qint64> parseTimestamp(const QString& text);
    // UTC with milliseconds and the letter Z: 2025-03-01T09:15:02.250Z.
    [[nodiscard]] static QString formatTimestamp(qint64 ms);
    // The id in double quotes, with " and \ escaped by a backslash, for an in.(…) filter.
    [[nodiscard]] static QString quotedId(const QString& id);
    // The in.(…) values for these ids, as many as needed so that the path with its `id`
    // query item stays within maxTarget once percent-encoded (an id too long for that alone
    // goes in a value of its own).
    [[nodiscard]] static QStringList inFilters(const QString& path, const QStringList& ids,
                                               int limit = maxTarget);
    // The body of a pushed row: its values as JSON, `done` of a subtask a boolean,
    // `deleted_at` null.
    [[nodiscard]] static QJsonObject pushedRow(const QString& table, const SyncRow& row);

private:
    QCoro::Task<QList<SyncRow>> page(QString table, Supabase::Query query, QString token);

    Store& store_;
    const Supabase& backend_;
};

} // namespace moxiwell
