/*
 * Keeps a zone of records in an SQLite file and answers the cloud calls from it. A call first
 * obtains the connection, then opens a transaction, checks that the zone is alive and works on the
 * records; an exception on the way rolls the transaction back. The zone's sequence counter ties
 * the parts together: an accepted save or a deletion takes the next number and stamps it on the
 * record, and a fetch returns the records stamped after the token's number. The coroutines await
 * nothing, so no transaction stays open across a suspension.
 */
#include "platform/cloud_database/sqlite_cloud_database.h"

#include "model/statement.h"

#include <QCborMap>
#include <QCborValue>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <initializer_list>
#include <span>

namespace moxiwell {

namespace {

// Run on each newly opened connection, hence IF NOT EXISTS throughout. The CHECK keeps the zone
// table to a single row, and the index serves the fetch, which selects and orders by sequence.
constexpr const char* schema = R"(
CREATE TABLE IF NOT EXISTS zone (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  generation INTEGER NOT NULL,
  sequence INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS records (
  name TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  fields BLOB,
  tag TEXT NOT NULL,
  sequence INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS records_sequence ON records (sequence);
CREATE TABLE IF NOT EXISTS limits (key TEXT PRIMARY KEY, value INTEGER NOT NULL);
)";

// Call it right after the failed SQLite call: the message belongs to the connection and a later
// call on it may replace it.
[[noreturn]] void fail(sqlite3* db)
{
    throw CloudError(CloudError::ServiceUnavailable,
                     QString::fromUtf8(sqlite3_errmsg(db)));
}

// The values go to ?1, ?2 and so on in the order given.
Statement prepare(sqlite3* db, const char* sql, std::initializer_list<SqlValue> values = {})
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        fail(db);
    Statement statement(raw);
    if (bindValues(raw, std::span(values.begin(), values.size())) != SQLITE_OK)
        fail(db);
    return statement;
}

// Steps once; true when a row came, false at the end; a failed step throws.
bool step(sqlite3* db, Statement& statement)
{
    const int rc = statement.step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(db);
    return false;
}

void run(sqlite3* db, const char* sql, std::initializer_list<SqlValue> values = {})
{
    Statement statement = prepare(db, sql, values);
    (void)step(db, statement);
}

// A transaction rolled back unless committed.
class Transaction {
public:
    // A writer takes the write lock at the start, so what it reads about tags and counters cannot
    // be changed by another process before it writes. A plain BEGIN takes no lock yet; its reads
    // then all see one snapshot.
    Transaction(sqlite3* db, bool write) : db_(db)
    {
        run(db_, write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction()
    {
        // Errors are ignored here, as a destructor may be running because of an exception already.
        if (db_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit()
    {
        // When COMMIT fails, run() throws before db_ is cleared, so the destructor still rolls
        // back.
        run(db_, "COMMIT");
        db_ = nullptr;
    }

private:
    sqlite3* db_;
};

// The CBOR types keep the kinds of value apart: text and bytes differ, and a real 2.0 comes back
// as a real, not as an integer. The order of the keys follows the hash, so equal fields need not
// give equal bytes.
QByteArray encodeFields(const CloudFields& fields)
{
    QCborMap map;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const QCborValue value = std::visit(
            [](const auto& v) -> QCborValue {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, qint64>)
                    return QCborValue(static_cast<qint64>(v));
                else
                    return QCborValue(v);
            },
            *it);
        map.insert(it.key(), value);
    }
    return map.toCborValue().toCbor();
}

// Bytes that hold no CBOR map, an empty blob included, give no fields, and a value of a kind other
// than the five of CloudValue is left out.
CloudFields decodeFields(const QByteArray& bytes)
{
    CloudFields fields;
    const QCborMap map = QCborValue::fromCbor(bytes).toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QCborValue v = it.value();
        const QString key = it.key().toString();
        if (v.isString())
            fields.insert(key, v.toString());
        else if (v.isInteger())
            fields.insert(key, v.toInteger());
        else if (v.isDouble())
            fields.insert(key, v.toDouble());
        else if (v.isBool())
            fields.insert(key, v.toBool());
        else if (v.isByteArray())
            fields.insert(key, v.toByteArray());
    }
    return fields;
}

// Copies the bytes, because SQLite's pointer is valid only until the statement moves on. NULL and
// a zero-length blob both give an empty array.
QByteArray blobOf(const Statement& statement, int col)
{
    const void* data = sqlite3_column_blob(statement.handle(), col);
    return data ? QByteArray(static_cast<const char*>(data),
                             sqlite3_column_bytes(statement.handle(), col))
                : QByteArray();
}

// A new zone's generation: random, so that a token of another zone (another file the setting
// named before, or this zone before the user deleted it) never passes for one of this zone.
qint64 newGeneration(qint64 previous)
{
    qint64 generation = 0;
    // The shift by two leaves at most 2^62 - 1, so the cast cannot turn negative. Zero and the
    // previous generation are drawn again; a first zone passes 0 as the previous one.
    while (generation < 1 || generation == previous)
        generation = qint64(QRandomGenerator::system()->generate64() >> 2);
    return generation;
}

// Generation 7 and sequence 3 give "7-3". With the generation in it, a tag from before the zone
// was made anew does not match one that later gets the same sequence number.
QString tagOf(qint64 generation, qint64 sequence)
{
    return QStringLiteral("%1-%2").arg(generation).arg(sequence);
}

CloudError notThere()
{
    return CloudError(CloudError::NotAuthenticated,
                      QStringLiteral("no private cloud database is set up"));
}

} // namespace

SqliteCloudDatabase::SqliteCloudDatabase(std::function<QString()> path) : path_(std::move(path))
{
}

SqliteCloudDatabase::~SqliteCloudDatabase()
{
    close();
}

void SqliteCloudDatabase::close()
{
    // Closing a null handle does nothing, so this may run when no file is open.
    sqlite3_close(db_);
    db_ = nullptr;
    openPath_.clear();
}

// Reuses the connection while the path stays the same, and otherwise closes it and opens the new
// file. A pointer from an earlier call is therefore no longer valid once the path has changed.
// After a failed open db_ stays null, so the next call tries again.
sqlite3* SqliteCloudDatabase::connection()
{
    const QString path = path_ ? path_() : QString();
    if (db_ && path == openPath_)
        return db_;
    close();
    if (path.isEmpty())
        return nullptr;
    sqlite3* db = nullptr;
    // The path goes to SQLite's open call, never into SQL text, and as an absolute path, so
    // that SQLite never reads it as a URI with options.
    if (sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return nullptr;
    }
    // Set before the first statements, since changing the journal mode and creating tables may
    // already have to wait for another process.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // A file that is not an SQLite database fails here; the log lets a second process read
    // while one writes.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    db_ = db;
    openPath_ = path;
    return db_;
}

void SqliteCloudDatabase::takeFailure()
{
    // Cleared before the throw, so just one call fails.
    if (const std::optional<int> code = std::exchange(failNext_, std::nullopt))
        throw CloudError(*code, QStringLiteral("failure asked for by a test"));
}

sqlite3* SqliteCloudDatabase::require()
{
    // Comes before the connection, so the requested failure is thrown even when no file is set.
    takeFailure();
    sqlite3* db = connection();
    if (!db)
        throw notThere();
    return db;
}

// A missing row and a row marked deleted are different answers: the first zone was never made, the
// second keeps its row so that the deletion can be told and its generation avoided later.
SqliteCloudDatabase::Zone SqliteCloudDatabase::liveZone(sqlite3* db)
{
    Statement q = prepare(db, "SELECT generation, sequence, deleted FROM zone WHERE id = 1");
    if (!step(db, q))
        throw CloudError(CloudError::ZoneNotFound, QStringLiteral("zone not found"));
    if (q.integer(2) != 0)
        throw CloudError(CloudError::UserDeletedZone, QStringLiteral("zone deleted by the user"));
    return {q.integer(0), q.integer(1)};
}

// With records last changed at 3, 5 and 9, no token and a limit of 2, the first call returns 3 and
// 5, sets moreComing and gives a token at 5; the next one starts after 5, returns 9 and gives a
// token at the zone's sequence, 9.
QCoro::Task<CloudChanges> SqliteCloudDatabase::fetchChanges(std::optional<CloudChangeToken> token,
                                                            int limit)
{
    sqlite3* db = require();
    // The zone's counter and the records must come from one snapshot: a change committed between
    // the two reads could otherwise be missed or disagree with the returned token.
    Transaction read(db, false);
    const Zone zone = liveZone(db);
    qint64 since = 0;
    if (token) {
        // A token ahead of the zone's counter is expired too, as the file no longer holds the
        // history it refers to.
        if (token->generation != zone.generation || token->sequence > zone.sequence)
            throw CloudError(CloudError::ChangeTokenExpired, QStringLiteral("change token expired"));
        since = token->sequence;
    }
    // A limit of 0 would return nothing, report more to come and leave the token in place, so a
    // caller looping on moreComing would never finish.
    limit = std::max(limit, 1);
    CloudChanges changes;
    qint64 last = since;
    int count = 0;
    // Asks for one row more than the limit; its arrival shows that more changes follow, and it is
    // not delivered. The sum is 64-bit so that the largest int limit does not overflow.
    Statement q = prepare(db,
                          "SELECT name, type, fields, tag, sequence, deleted FROM records"
                          " WHERE sequence > ?1 ORDER BY sequence LIMIT ?2",
                          {since, qint64(limit) + 1});
    while (step(db, q)) {
        if (count == limit) {
            changes.moreComing = true;
            break;
        }
        ++count;
        last = q.integer(4);
        if (q.integer(5) != 0) {
            changes.deleted.append({q.text(1), q.text(0)});
        } else {
            changes.changed.append({q.text(1), q.text(0), decodeFields(blobOf(q, 2)), q.text(3)});
        }
    }
    // With more to come, the token stops at the last record delivered, so the next fetch begins
    // with the extra row left out here.
    changes.token = {zone.generation, changes.moreComing ? last : zone.sequence};
    co_return changes;
}

// A missing zone is inserted, a deleted one is revived under another generation, and a live one is
// left as it is. The sequence may restart at 0 because tokens of the earlier generation are
// refused by their generation.
QCoro::Task<> SqliteCloudDatabase::saveZone()
{
    sqlite3* db = require();
    Transaction write(db, true);
    Statement q = prepare(db, "SELECT deleted, generation FROM zone WHERE id = 1");
    if (!step(db, q)) {
        run(db, "INSERT INTO zone (id, generation, sequence, deleted) VALUES (1, ?1, 0, 0)",
            {newGeneration(0)});
    } else if (q.integer(0) != 0) {
        // Read before the reset, after which the row is no longer available.
        const qint64 previous = q.integer(1);
        q.reset();
        run(db, "UPDATE zone SET generation = ?1, sequence = 0, deleted = 0 WHERE id = 1",
            {newGeneration(previous)});
    }
    // For a live zone the SELECT still stands on its row; it is dropped so that its read does not
    // outlast the commit.
    q = Statement();
    write.commit();
    co_return;
}

// A deleted record is reported like one that never existed, and a name given twice gets two
// results. A missing zone fails the whole call, even for an empty list.
QCoro::Task<QList<CloudLookup>> SqliteCloudDatabase::lookup(QStringList names)
{
    sqlite3* db = require();
    Transaction read(db, false);
    (void)liveZone(db);
    QList<CloudLookup> results;
    results.reserve(names.size());
    Statement q = prepare(db, "SELECT type, fields, tag FROM records WHERE name = ?1 AND deleted = 0");
    // Shared by every missing record (its texts are shared, not copied).
    const CloudError unknown(CloudError::UnknownItem, QStringLiteral("record not found"));
    for (const QString& name : names) {
        const SqlValue key = name;
        if (q.rebind(std::span(&key, 1)) != SQLITE_OK)
            fail(db);
        CloudLookup result{name};
        if (step(db, q))
            result.record = CloudRecord{q.text(0), name, decodeFields(blobOf(q, 1)), q.text(2)};
        else
            result.error = unknown;
        results.append(std::move(result));
    }
    co_return results;
}

// Works in three passes under one write transaction: read the present tags, check the quota for
// the whole call, then accept or refuse the records one by one. A tag conflict refuses just its
// record, while a quota or SQL failure throws and undoes the records already written.
QCoro::Task<QList<CloudSaved>> SqliteCloudDatabase::save(QList<CloudRecord> records)
{
    sqlite3* db = require();
    Transaction write(db, true);
    Zone zone = liveZone(db);

    Statement find = prepare(db, "SELECT tag, deleted FROM records WHERE name = ?1");
    // Where each record stands now: its tag while it lives.
    QList<std::optional<QString>> current;
    current.reserve(records.size());
    for (const CloudRecord& record : records) {
        const SqlValue key = record.name;
        if (find.rebind(std::span(&key, 1)) != SQLITE_OK)
            fail(db);
        std::optional<QString> tag;
        // A deleted row counts as absent: a record without a tag may take its name again, while
        // one still carrying the old tag is refused.
        if (step(db, find) && find.integer(1) == 0)
            tag = find.text(0);
        current.append(tag);
    }
    find.reset();

    Statement limit = prepare(db, "SELECT value FROM limits WHERE key = 'quota'");
    if (step(db, limit)) {
        const qint64 quota = limit.integer(0);
        qint64 live = 0;
        Statement count = prepare(db, "SELECT count(*) FROM records WHERE deleted = 0");
        if (step(db, count))
            live = count.integer(0);
        qint64 added = 0;
        // Only records that would be new count, not updates or those with an outdated tag. With a
        // quota of 10 and 9 live records, two new ones make 11 and the call is refused; a call of
        // updates alone passes even when the zone is already over its quota.
        for (qsizetype i = 0; i < records.size(); ++i)
            added += (!current[i] && records[i].changeTag.isEmpty()) ? 1 : 0;
        if (added > 0 && live + added > quota)
            throw CloudError(CloudError::QuotaExceeded, QStringLiteral("quota exceeded"));
    }
    limit.reset();

    // The name is the primary key, so this replaces an existing row, live or deleted, and marks it
    // live.
    Statement put = prepare(db, "INSERT OR REPLACE INTO records (name, type, fields, tag, sequence,"
                                " deleted) VALUES (?1, ?2, ?3, ?4, ?5, 0)");
    const CloudError changed(CloudError::ServerRecordChanged, QStringLiteral("server record changed"));
    // Records written earlier in this call: their new tags.
    QHash<QString, QString> written;
    QList<CloudSaved> results;
    results.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        CloudRecord record = records[i];
        CloudSaved result{record.name};
        const auto again = written.constFind(record.name);
        const std::optional<QString> tag =
            again != written.constEnd() ? std::optional<QString>(*again) : current[i];
        // An existing record needs exactly its present tag, an absent one needs no tag. When a
        // name comes twice in a call, the second is compared with the tag just given to the first,
        // so one that still carries the older tag is refused.
        const bool unchanged = tag ? *tag == record.changeTag : record.changeTag.isEmpty();
        if (!unchanged) {
            result.error = changed;
            results.append(std::move(result));
            continue;
        }
        // Refused records use no number: from a sequence of 12, three records with the middle one
        // refused get 13 and 14, and 14 is stored for the zone.
        const qint64 sequence = ++zone.sequence;
        record.changeTag = tagOf(zone.generation, sequence);
        // NULL holds the place of the fields; the blob is bound to ?3 afterwards, as binding these
        // values later would overwrite it.
        const SqlValue values[] = {record.name, record.type, sqlNull(), record.changeTag, sequence};
        if (put.rebind(values) != SQLITE_OK)
            fail(db);
        const QByteArray blob = encodeFields(record.fields);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the local array need not outlive
        // this pass of the loop.
        if (sqlite3_bind_blob(put.handle(), 3, blob.constData(), int(blob.size()), SQLITE_TRANSIENT)
            != SQLITE_OK)
            fail(db);
        (void)step(db, put);
        // Later records of this call see this one's new version.
        written.insert(record.name, record.changeTag);
        // The returned record carries its new tag, which the caller needs for its next save. The
        // move comes last because the name and tag are still read above.
        result.record = std::move(record);
        results.append(std::move(result));
    }
    put.reset();
    // Stored in the same transaction as the records; a counter left behind would give the same
    // numbers out again and hide those changes from later fetches.
    run(db, "UPDATE zone SET sequence = ?1 WHERE id = 1", {zone.sequence});
    write.commit();
    co_return results;
}

QCoro::Task<CloudAccountStatus> SqliteCloudDatabase::accountStatus()
{
    // Does not go through require(), because a missing database is an answer here and not an
    // error.
    takeFailure();
    co_return connection() ? CloudAccountStatus::Available : CloudAccountStatus::NoAccount;
}

void SqliteCloudDatabase::failNextCall(int code)
{
    // A second request before the next call replaces the first. The hooks below do not use it up,
    // since they call connection() directly.
    failNext_ = code;
}

bool SqliteCloudDatabase::deleteRecordAsUser(const QString& name)
{
    sqlite3* db = connection();
    if (!db)
        return false;
    try {
        Transaction write(db, true);
        Zone zone = liveZone(db);
        const qint64 sequence = zone.sequence + 1;
        // The row stays with its type, which the deletion report needs, but loses its fields. The
        // new sequence number places it after tokens already given out, so the next fetch finds
        // it.
        run(db, "UPDATE records SET deleted = 1, fields = NULL, tag = ?2, sequence = ?3"
                " WHERE name = ?1 AND deleted = 0",
            {name, tagOf(zone.generation, sequence), sequence});
        // No live record has that name; leaving here rolls back, and the sequence number remains
        // unused.
        if (sqlite3_changes(db) != 1)
            return false;
        run(db, "UPDATE zone SET sequence = ?1 WHERE id = 1", {sequence});
        write.commit();
        return true;
    } catch (const CloudError&) {
        return false;
    }
}

bool SqliteCloudDatabase::deleteZoneAsUser()
{
    sqlite3* db = connection();
    if (!db)
        return false;
    try {
        Transaction write(db, true);
        (void)liveZone(db);
        // The zone's row is kept and only marked, so that later calls can tell a deleted zone from
        // one never made. A zone already deleted makes liveZone() throw, and the result is false.
        run(db, "UPDATE zone SET deleted = 1 WHERE id = 1");
        // The records can go without a trace of each deletion, since the next zone has another
        // generation and older tokens expire as a whole.
        run(db, "DELETE FROM records");
        write.commit();
        return true;
    } catch (const CloudError&) {
        return false;
    }
}

// The limit is stored in the file, so it holds for other processes and outlasts the zone, and it
// can be set before a zone exists. Setting it below the present number of records removes none; it
// just stops new ones.
bool SqliteCloudDatabase::setQuota(std::optional<qint64> records)
{
    sqlite3* db = connection();
    if (!db)
        return false;
    try {
        if (records)
            run(db, "INSERT OR REPLACE INTO limits (key, value) VALUES ('quota', ?1)", {*records});
        else
            run(db, "DELETE FROM limits WHERE key = 'quota'");
        return true;
    } catch (const CloudError&) {
        return false;
    }
}

} // namespace moxiwell
