/*
 * Moves rows between the store and a CloudRowExchange as JSON text. A pull hands the stored change
 * token to the exchange, parses the text that comes back, applies its rows and then saves the new
 * token. A push encodes each table's dirty rows, marks them clean after sending, and sends the
 * tombstones as small rows of their own in a second round. Progress is recorded after the step it
 * depends on, so an exception leaves the remaining work for the next pass.
 */
#include "cloud/icloud/icloud_pass.h"

#include "cloud/icloud/icloud_rows.h"
#include "model/store.h"
#include "model/sync_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <chrono>
#include <cmath>

namespace moxiwell {

namespace {

const QString kDeletedAt = QStringLiteral("deleted_at");

// "rows" of a pull result: record type → rows, when it is an object of arrays of objects;
// any other shape counts as no rows.
SyncRows rowsOf(const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    SyncRows out;
    const QJsonObject tables = value.toObject();
    for (auto table = tables.constBegin(); table != tables.constEnd(); ++table) {
        if (!table->isArray())
            return {};
        QList<SyncRow> rows;
        for (const QJsonValue& item : table->toArray()) {
            if (!item.isObject())
                return {};
            const QJsonObject object = item.toObject();
            SyncRow row;
            for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
                // A member that syncValueOf cannot convert is left out of the row, so its key is
                // absent instead of holding an empty value.
                if (std::optional<SyncValue> v = syncValueOf(member.value()))
                    row.insert(member.key(), std::move(*v));
            }
            rows.append(std::move(row));
        }
        out.insert(table.key(), std::move(rows));
    }
    return out;
}

// Back to the event loop between the long steps of a pull (reading the text, applying the
// rows, reloading), so none holds the main thread for all of them.
std::optional<QByteArray> compactWriter(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

ICloudPass::ICloudPass(Store& store, CloudRowExchange& rows, Writer writer)
    : store_(store), rows_(rows), writer_(std::move(writer))
{
}

QString ICloudPass::encodeRows(const QList<SyncRow>& rows, const Writer& writer)
{
    QJsonArray array;
    for (const SyncRow& row : rows) {
        QJsonObject object;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // JSON has no infinities or NaN; Qt would write null in their place.
            if (const auto* d = std::get_if<double>(&*it); d && !std::isfinite(*d))
                throw JsonTextError("a row holds a number that JSON cannot carry");
            object.insert(it.key(), jsonValueOf(*it));
        }
        array.append(object);
    }
    const std::optional<QByteArray> bytes = writer ? writer(array) : compactWriter(array);
    if (!bytes)
        throw JsonTextError("the rows could not be written as JSON");
    return QString::fromUtf8(*bytes);
}

QCoro::Task<> ICloudPass::pull()
{
    const std::optional<QString> token = store_.syncValue(tokenKey);
    const QString text = co_await rows_.pull(token);
    co_await yieldToEventLoop();

    // The text is parsed and checked before the store is touched, so an unreadable result throws
    // with the rows and the token as they were.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonTextError(QStringLiteral("unreadable pull result: %1").arg(error.errorString())
                                .toStdString());
    if (!document.isObject())
        co_return;
    const QJsonObject result = document.object();

    const SyncRows pulled = rowsOf(result.value(QStringLiteral("rows")));
    co_await yieldToEventLoop();

    // Only the absence of a stored token makes this a first sync; the content of the reply plays
    // no part.
    const bool firstSync = !token.has_value();
    bool changed = firstSync;
    const Store::ApplyResult applied = store_.applyRemote(firstSync, pulled, changed);
    // A rolled-back apply wrote nothing: the token must not move past those rows.
    if (applied.error)
        throw std::runtime_error(
            QStringLiteral("pulled rows not applied: %1").arg(*applied.error).toStdString());
    // The reload gets a turn of its own, after the event loop has handled what was waiting during
    // the apply.
    if (changed) {
        co_await yieldToEventLoop();
        store_.remoteChanged();
    }
    // A null or missing token leaves the stored one in place, so the next pull starts from the
    // same point.
    const QJsonValue next = result.value(QStringLiteral("token"));
    if (next.isString())
        store_.setSyncValue(tokenKey, next.toString());
}

QCoro::Task<> ICloudPass::push()
{
    for (const QString& table : Store::syncedTables()) {
        const QList<SyncRow> rows = store_.dirtyRows(table);
        if (rows.isEmpty())
            continue;
        // The null deleted_at goes into a copy, so that markClean below receives the rows exactly
        // as the store gave them. In the exchange a null removes the field, which makes a record
        // marked deleted live again when the local row is newer.
        QList<SyncRow> sent = rows;
        for (SyncRow& row : sent)
            row.insert(kDeletedAt, SyncValue{});
        const QString json = encodeRows(sent, writer_);
        co_await rows_.push(table, json, false);
        store_.markClean(table, rows);
    }

    const QList<Tombstone> tombstones = store_.tombstones();
    for (const QString& table : Store::syncedTables()) {
        QList<SyncRow> deletions;
        for (const Tombstone& t : tombstones) {
            if (t.tbl != table)
                continue;
            // The deletion time doubles as updated_at because the exchange compares that field
            // with the record's own. A deletion at 5000 thus loses to an edit stored at 6000 and
            // wins over one at 5000 or earlier.
            deletions.append(SyncRow{{QStringLiteral("id"), t.id},
                                     {kDeletedAt, t.deletedAt},
                                     {QStringLiteral("updated_at"), t.deletedAt}});
        }
        if (deletions.isEmpty())
            continue;
        const QString json = encodeRows(deletions, writer_);
        co_await rows_.push(table, json, true);
    }
    // Cleared as one list after the last table. If a later table fails, the deletions already sent
    // go out again next time, and the exchange skips records that already carry deleted_at.
    store_.clearTombstones(tombstones);
}

} // namespace moxiwell
