/*
 * Carries out both halves of a sync pass against the backend's REST interface. A pull reads the
 * synchronised tables into memory, hands them to the store in a single apply, and only then stores
 * a new watermark. A push sends the dirty rows table by table, marking each chunk clean after its
 * own request, and sends the deletions last. The helpers turn times, ids and rows into the forms
 * these requests need. Nothing is caught here, so an exception from a request ends the coroutine
 * at that point and the later steps do not run.
 */
#include "cloud/cloud_transport.h"

#include "model/store.h"
#include "model/sync_json.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace moxiwell {

namespace {

const QString kPulledAt = QStringLiteral("pulled_at");
const QString kSyncedAt = QStringLiteral("synced_at");
const QString kDeletedAt = QStringLiteral("deleted_at");
const QString kId = QStringLiteral("id");

QString restPath(const QString& table)
{
    return QStringLiteral("/rest/v1/") + table;
}

// Counts the characters after percent-encoding: a letter counts 1, a double quote becomes %22 and
// counts 3.
qsizetype encodedLength(const QString& text)
{
    return QUrl::toPercentEncoding(text).size();
}

// Where the next page of a table begins: after this row in the order (synced_at, id).
struct Cursor {
    QString syncedAt;
    QString id;
};

// The next query of a pull is built from both values, so a last row lacking either, or holding one
// that is not text, fails the pull while nothing has been applied yet.
Cursor cursorAfter(const QString& table, const SyncRow& last)
{
    const SyncValue syncedAtValue = last.value(kSyncedAt);
    const SyncValue idValue = last.value(kId);
    const auto* syncedAt = std::get_if<QString>(&syncedAtValue);
    const auto* id = std::get_if<QString>(&idValue);
    if (!syncedAt || !id)
        throw Supabase::Error(QStringLiteral("a page of ") + table
                              + QStringLiteral(" ends with a row without synced_at or id"));
    return {*syncedAt, *id};
}

} // namespace

CloudTransport::CloudTransport(Store& store, const Supabase& backend)
    : store_(store)
    , backend_(backend)
{
}

std::optional<qint64> CloudTransport::parseTimestamp(const QString& text)
{
    // The zone is required: Z, or a sign with two-digit hours and optional minutes, so +02, +0200
    // and +02:00 all match. A time without a zone gives nothing.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2})(?::?(\d{2}))?)$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the number of digits. February 30 gets past it and is refused here
    // as an invalid date, and so is a second of 60.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // A decimal fraction: ".12" is 120 ms; digits past the third are cut.
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    qint64 offsetMinutes = 0;
    // Group 8 is filled only by a Z, whose offset stays 0; otherwise groups 9 to 11 hold the sign,
    // hours and minutes.
    if (m.captured(8).isEmpty()) {
        const int zoneHours = m.captured(10).toInt();
        const int zoneMinutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        offsetMinutes = (m.captured(9) == QLatin1String("-") ? -1 : 1)
            * (qint64(zoneHours) * 60 + zoneMinutes);
    }
    // The offset is subtracted to reach UTC. For 1970-01-01T01:00:00.5+01:30 there are 0 days and
    // 3600 - 5400 = -1800 seconds, and the fraction adds 500 to -1800000, giving -1799500 ms.
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 seconds = days * 86'400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    return seconds * 1000 + fraction.toInt();
}

QString CloudTransport::formatTimestamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString CloudTransport::quotedId(const QString& id)
{
    QString escaped = id;
    // Backslashes must be doubled first. In the other order, the backslash put before each quote
    // would itself be doubled and the quote would no longer be escaped.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QStringList CloudTransport::inFilters(const QString& path, const QStringList& ids, int limit)
{
    // The target: path?id=in.(…); each character is encoded on its own, so lengths add up.
    const qsizetype fixed = encodedLength(path) + encodedLength(QStringLiteral("?id="))
        + encodedLength(QStringLiteral("in.()"));
    const qsizetype comma = encodedLength(QStringLiteral(","));
    QStringList filters;
    QStringList current;
    // For /rest/v1/tasks the fixed part is 37: 20 for the path, 8 for ?id= and 9 for in.().
    // Slashes, parentheses and the signs ? and = count as three characters each.
    qsizetype length = fixed;
    for (const QString& id : ids) {
        const QString quoted = quotedId(id);
        const qsizetype extra = encodedLength(quoted) + (current.isEmpty() ? 0 : comma);
        // A 36-character id of hex digits and hyphens counts 42 with its quotes, and 45 with a
        // comma before it. After a fixed part of 37, 177 such ids make 7999, and one more would
        // pass 8000 and start a new filter. A single id over the limit is still accepted, because
        // the check needs a non-empty group.
        if (!current.isEmpty() && length + extra > limit) {
            filters << QStringLiteral("in.(") + current.join(u',') + u')';
            current.clear();
            length = fixed;
        }
        // Worked out again instead of reusing extra: if the group was just closed, this id is now
        // the first and has no comma.
        length += encodedLength(quoted) + (current.isEmpty() ? 0 : comma);
        current << quoted;
    }
    if (!current.isEmpty())
        filters << QStringLiteral("in.(") + current.join(u',') + u')';
    return filters;
}

QJsonObject CloudTransport::pushedRow(const QString& table, const SyncRow& row)
{
    QJsonObject out;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        out.insert(it.key(), jsonValueOf(it.value()));
    // The store's value is read as an integer: 0, or a value that cannot be read as one, becomes
    // false, and any other number true.
    if (table == QLatin1String("subtasks")) {
        const std::optional<qint64> done = int64Value(row, QStringLiteral("done"));
        out.insert(QStringLiteral("done"), done.value_or(0) != 0);
    }
    // The explicit null makes an upsert over a row marked deleted turn it back into a live one.
    out.insert(kDeletedAt, QJsonValue(QJsonValue::Null));
    return out;
}

QCoro::Task<QList<SyncRow>> CloudTransport::page(QString table, Supabase::Query query,
                                                 QString token)
{
    QString method = QStringLiteral("GET");
    const std::optional<QJsonValue> reply =
        co_await backend_.request(std::move(method), restPath(table), std::move(query),
                                  std::nullopt, std::move(token));
    // Anything but a list of rows fails the pull: counted as an empty page it would end the
    // table while the watermark moves past its rows.
    if (!reply || !reply->isArray())
        throw Supabase::Error(QStringLiteral("the rows of ") + table
                              + QStringLiteral(" came as something else than a list"));
    const QJsonArray list = reply->toArray();
    QList<SyncRow> rows;
    rows.reserve(list.size());
    for (const QJsonValue& item : list) {
        if (!item.isObject())
            throw Supabase::Error(QStringLiteral("a row of ") + table
                                  + QStringLiteral(" is not an object"));
        const QJsonObject object = item.toObject();
        SyncRow row;
        row.reserve(object.size());
        // A member that syncValueOf cannot convert keeps its key, with an empty SyncValue, so the
        // row has every column of the reply.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            row.insert(it.key(), syncValueOf(it.value()).value_or(SyncValue{}));
        rows.append(std::move(row));
    }
    co_return rows;
}

QCoro::Task<> CloudTransport::pull(QString token)
{
    const std::optional<QString> watermark = store_.syncValue(kPulledAt);
    // Starting from the old watermark means that rows with an earlier or unreadable synced_at
    // cannot lower the newest time.
    std::optional<qint64> newest = watermark ? parseTimestamp(*watermark) : std::nullopt;
    SyncRows rows;
    for (const QString& table : Store::syncedTables()) {
        const QString select = (Store::syncColumns().value(table)
                                + QStringList{kDeletedAt, kSyncedAt})
                                   .join(u',');
        // This reference is held across the requests below; no other entry is added to rows until
        // the table is finished.
        QList<SyncRow>& out = rows[table];
        // Paged by key, not by offset: a row rewritten meanwhile moves behind the cursor
        // instead of shifting the rows of later pages.
        std::optional<Cursor> cursor;
        bool ties = false; // reading the rows that share the cursor's synced_at
        // Say five rows share time T and the server returns two at a time. The first page ends at
        // the second row; the ties queries then ask for synced_at equal to T and a greater id,
        // giving two rows, one row and an empty page. That empty page clears ties, the next query
        // asks for times after T, and an empty page there ends the table.
        for (;;) {
            Supabase::Query query{{QStringLiteral("select"), select},
                                  {QStringLiteral("order"), QStringLiteral("synced_at.asc,id.asc")},
                                  {QStringLiteral("limit"), QString::number(pageRows)}};
            if (!cursor) {
                if (watermark)
                    query.append({kSyncedAt, QStringLiteral("gt.") + *watermark});
            } else if (ties) {
                query.append({kSyncedAt, QStringLiteral("eq.") + cursor->syncedAt});
                query.append({kId, QStringLiteral("gt.") + cursor->id});
            } else {
                // Rows at the cursor's own time have been read by now, so a strict comparison
                // skips none of them.
                query.append({kSyncedAt, QStringLiteral("gt.") + cursor->syncedAt});
            }
            const QList<SyncRow> got = co_await page(table, std::move(query), token);
            for (const SyncRow& row : got) {
                const SyncValue syncedAt = row.value(kSyncedAt);
                // Times are compared as milliseconds, not as text, since the same moment can be
                // written with different zones or fraction lengths. One newest time serves all the
                // tables.
                if (const auto* text = std::get_if<QString>(&syncedAt)) {
                    const std::optional<qint64> at = parseTimestamp(*text);
                    if (at && (!newest || *at > *newest))
                        newest = at;
                }
            }
            out.append(got);
            // A reply may hold fewer rows than asked for and still not be the last: the server
            // cuts every reply at its own row cap. Only an empty page ends a run: after any
            // rows come the rest of the last row's synced_at, then the later ones.
            if (!got.isEmpty()) {
                cursor = cursorAfter(table, got.last());
                ties = true;
            } else if (ties) {
                ties = false;
            } else {
                break;
            }
        }
    }

    const bool firstSync = !watermark;
    // Starts out true on a first sync. The value it has after applyRemote decides whether the
    // store is told of remote changes.
    bool changed = firstSync;
    const Store::ApplyResult applied = store_.applyRemote(firstSync, rows, changed);
    if (applied.error)
        throw Supabase::Error(QStringLiteral("the pulled rows could not be applied: ")
                              + *applied.error);
    if (changed)
        store_.remoteChanged();
    // Stepping back by the overlap makes the next pull read the last 5 seconds again, so a row
    // whose synced_at falls just before the newest one seen, but which became visible later, is
    // still found. If no time was ever read, no watermark is stored and the next pull is a first
    // sync again.
    if (newest)
        store_.setSyncValue(kPulledAt, formatTimestamp(*newest - overlapMs));
}

QCoro::Task<> CloudTransport::push(QString token)
{
    for (const QString& table : Store::syncedTables()) {
        const QList<SyncRow> rows = store_.dirtyRows(table);
        // With 1200 dirty rows the chunks hold 500, 500 and 200. If the second request fails, the
        // first 500 are already marked clean.
        for (qsizetype start = 0; start < rows.size(); start += chunkRows) {
            const QList<SyncRow> chunk = rows.mid(start, chunkRows);
            QJsonArray body;
            for (const SyncRow& row : chunk)
                body.append(pushedRow(table, row));
            QString method = QStringLiteral("POST");
            // Rows are the user's own: two users may hold a row with the same id.
            Supabase::Query query{{QStringLiteral("on_conflict"), QStringLiteral("user_id,id")}};
            std::optional<QJsonValue> payload = QJsonValue(body);
            std::optional<QString> bearer = token;
            std::optional<QString> prefer =
                QStringLiteral("resolution=merge-duplicates,return=minimal");
            co_await backend_.request(std::move(method), restPath(table), std::move(query),
                                      std::move(payload), std::move(bearer), std::move(prefer));
            store_.markClean(table, chunk);
        }
    }

    // Deletions follow the upserts because an upsert writes a null deleted_at: for an id in both
    // lists, the other order would bring the deleted row back.
    const QList<Tombstone> tombstones = store_.tombstones();
    for (const QString& table : Store::syncedTables()) {
        QStringList ids;
        // The ids of a table share one body, so they share one time, the latest: deletions at 1000
        // and 3000 are both sent as 3000. The minimum start value is never sent, since a table
        // without ids is skipped.
        qint64 stamp = std::numeric_limits<qint64>::min();
        for (const Tombstone& t : tombstones) {
            if (t.tbl != table)
                continue;
            ids << t.id;
            stamp = std::max(stamp, t.deletedAt);
        }
        if (ids.isEmpty())
            continue;
        const QJsonObject marks{{kDeletedAt, stamp}, {QStringLiteral("updated_at"), stamp}};
        for (const QString& filter : inFilters(restPath(table), ids)) {
            QString method = QStringLiteral("PATCH");
            Supabase::Query query{{kId, filter}};
            std::optional<QJsonValue> payload = QJsonValue(marks);
            std::optional<QString> bearer = token;
            std::optional<QString> prefer = QStringLiteral("return=minimal");
            co_await backend_.request(std::move(method), restPath(table), std::move(query),
                                      std::move(payload), std::move(bearer), std::move(prefer));
        }
    }
    // Receives the list read before the first deletion request. After a failure this line is not
    // reached, and repeating a PATCH that had succeeded sets its rows to the deletion time worked
    // out then.
    store_.clearTombstones(tombstones);
}

} // namespace moxiwell
