/*
 * Translates between JSON row text and the records of a CloudDatabase. A pull gathers chunks of
 * changes, starting from a token, into one page with a list of rows for each record type, and
 * falls back to a full read when the token or the zone is gone. A push splits its rows into
 * batches, looks up the records they name and writes those that win the comparison of updated_at.
 * It yields to the event loop between chunks and between batches, so a long exchange does not hold
 * the thread throughout.
 */
#include "cloud/icloud/icloud_rows.h"

#include "model/sync_json.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace moxiwell {

namespace {

const QString kId = QStringLiteral("id");
const QString kUpdatedAt = QStringLiteral("updated_at");
const QString kDeletedAt = QStringLiteral("deleted_at");

// A field's 64-bit value when it is a number (booleans count: 1 and 0).
std::optional<qint64> numberOf(const CloudValue& value)
{
    if (const auto* i = std::get_if<qint64>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value)) {
        // Goes through SyncValue so that a real is converted by the same int64Value as in the JSON
        // overload below.
        const SyncValue real(*d);
        return int64Value(&real);
    }
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    return std::nullopt;
}

// A JSON number's 64-bit value: integers exactly, reals cut toward zero.
std::optional<qint64> numberOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return int64Value(syncValueOf(value));
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QCoro::Task<> yieldToEventLoop()
{
    // A timer of zero length still resumes through the event loop, so events already waiting can
    // be handled first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

const QStringList& ICloudRows::recordTypes()
{
    static const QStringList types{QStringLiteral("projects"), QStringLiteral("tasks"),
                                   QStringLiteral("subtasks")};
    return types;
}

ICloudRows::ICloudRows(CloudDatabase& database) : ICloudRows(database, Options{}) {}

ICloudRows::ICloudRows(CloudDatabase& database, Options options)
    : database_(database), options_(std::move(options))
{
}

qint64 ICloudRows::now() const
{
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

QString ICloudRows::tokenText(const CloudChangeToken& token)
{
    // Base64 is plain ASCII, so the archive's bytes survive being stored as text and readToken can
    // restore them.
    return QString::fromLatin1(token.archive().toBase64());
}

std::optional<CloudChangeToken> ICloudRows::readToken(const QString& text)
{
    // A character outside Latin-1 becomes '?', which is no Base64 character either.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return CloudChangeToken::unarchive(*decoded);
}

QJsonObject ICloudRows::changedRow(const CloudRecord& record)
{
    QJsonObject row;
    row.insert(kId, record.name);
    for (auto it = record.fields.cbegin(); it != record.fields.cend(); ++it) {
        // The row's id is the record's name, whatever a field of that name holds.
        if (it.key() == kId)
            continue;
        // Text and whole numbers are carried over. A field that is neither text nor readable as a
        // number is left out of the row.
        if (const auto* text = std::get_if<QString>(&*it))
            row.insert(it.key(), *text);
        else if (const std::optional<qint64> n = numberOf(*it))
            row.insert(it.key(), *n);
    }
    return row;
}

QString ICloudRows::statusWord(CloudAccountStatus status)
{
    switch (status) {
    case CloudAccountStatus::Available:
        return QStringLiteral("available");
    case CloudAccountStatus::Restricted:
        return QStringLiteral("restricted");
    case CloudAccountStatus::NoAccount:
        return QStringLiteral("noAccount");
    case CloudAccountStatus::TemporarilyUnavailable:
        return QStringLiteral("temporarilyUnavailable");
    // Shares the word after the switch with any value outside the listed ones.
    case CloudAccountStatus::CouldNotDetermine:
        break;
    }
    return QStringLiteral("unknown");
}

QCoro::Task<QString> ICloudRows::accountStatus()
{
    const CloudAccountStatus status = co_await database_.accountStatus();
    co_return statusWord(status);
}

QCoro::Task<ICloudRows::Page> ICloudRows::fetch(std::optional<CloudChangeToken> token)
{
    Page page;
    // Each known type gets a list up front, so the result names all of them even when nothing
    // changed. The lists also act as a filter: changes of a type without one are dropped below.
    for (const QString& type : recordTypes())
        page.rows.insert(type, QJsonArray());
    std::optional<CloudChangeToken> from = token;
    while (true) {
        const CloudChanges changes = co_await database_.fetchChanges(from, options_.fetchChunk);
        for (const CloudRecord& record : changes.changed) {
            const auto it = page.rows.find(record.type);
            if (it != page.rows.end())
                it->append(changedRow(record));
        }
        for (const CloudChanges::Deletion& deletion : changes.deleted) {
            const auto it = page.rows.find(deletion.type);
            // The deletion row is built from the name alone: updated_at is 0 and deleted_at is the
            // clock's time as the deletion is read, not the time it was made.
            if (it != page.rows.end())
                it->append(QJsonObject{{kId, deletion.name}, {kUpdatedAt, 0}, {kDeletedAt, now()}});
        }
        // Each chunk continues from the token of the one before, and the page keeps the last. If a
        // later chunk throws, the page is lost with its token, so no token is returned for rows
        // that were not.
        page.token = changes.token;
        from = changes.token;
        if (!changes.moreComing)
            break;
        co_await yieldToEventLoop();
    }
    co_return page;
}

QCoro::Task<QString> ICloudRows::pull(std::optional<QString> token)
{
    const std::optional<CloudChangeToken> from = token ? readToken(*token) : std::nullopt;
    std::optional<Page> page;
    // A coroutine cannot await inside a catch block, so the handler only notes what to do: 1 reads
    // everything again, 2 creates the zone first. Other errors go on to the caller.
    int recover = 0;
    try {
        page = co_await fetch(from);
    } catch (const CloudError& e) {
        if (e.code() == CloudError::ZoneNotFound || e.code() == CloudError::UserDeletedZone)
            recover = 2;
        else if (e.code() == CloudError::ChangeTokenExpired)
            recover = 1;
        else
            throw;
    }
    if (recover == 2)
        co_await database_.saveZone();
    // Runs outside the try block, so a failure of this second read is thrown and not retried.
    if (recover > 0)
        page = co_await fetch(std::nullopt);

    QJsonObject rows;
    for (auto it = page->rows.cbegin(); it != page->rows.cend(); ++it)
        rows.insert(it.key(), it.value());
    QJsonObject result{{QStringLiteral("rows"), rows}};
    result.insert(QStringLiteral("token"), page->token ? QJsonValue(tokenText(*page->token))
                                                       : QJsonValue(QJsonValue::Null));
    co_return QString::fromUtf8(compact(result));
}

QCoro::Task<> ICloudRows::push(QString table, QString json, bool tombstones)
{
    // Types without records here, such as groups, are accepted and dropped, so the caller sees a
    // successful push.
    if (!recordTypes().contains(table))
        co_return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonTextError(QStringLiteral("unreadable push rows: %1").arg(error.errorString())
                                .toStdString());
    if (!document.isArray())
        co_return;
    // The whole list is checked before the first batch goes out, so a malformed element cannot
    // leave the list half sent.
    QList<QJsonObject> elements;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            co_return;
        elements.append(value.toObject());
    }
    // At least 1, since a step of 0 would never end the loop. With a size of 200, 450 rows go out
    // as 200, 200 and 50.
    const int size = std::max(options_.batchRows, 1);
    for (qsizetype start = 0; start < elements.size(); start += size) {
        if (start > 0)
            co_await yieldToEventLoop();
        QList<QJsonObject> batch = elements.mid(start, size);
        co_await pushBatch(table, std::move(batch), tombstones);
    }
}

QCoro::Task<> ICloudRows::pushBatch(QString table, QList<QJsonObject> batch, bool tombstones)
{
    QStringList names;
    for (const QJsonObject& element : batch) {
        if (element.value(kId).isString())
            names.append(element.value(kId).toString());
    }
    if (names.isEmpty())
        co_return;
    const QList<CloudLookup> found = co_await database_.lookup(names);
    QHash<QString, CloudRecord> existing;
    // A name that came back without a record stays out of the map. Below, a row of that name is
    // written as a new record, while a deletion of it has nothing to do.
    for (const CloudLookup& lookup : found) {
        if (lookup.record)
            existing.insert(lookup.name, *lookup.record);
    }

    QList<CloudRecord> writes;
    for (const QJsonObject& element : batch) {
        if (!element.value(kId).isString())
            continue;
        const QString name = element.value(kId).toString();
        const qint64 local = numberOf(element.value(kUpdatedAt)).value_or(0);
        const auto it = existing.constFind(name);
        const bool found = it != existing.constEnd();
        bool write = false;
        // A row must be strictly newer than the record: with 2000 on the server, a local 2000 is
        // skipped and 2001 is written. A record without a readable updated_at gives way to any
        // local time above 0.
        if (!tombstones) {
            if (!found) {
                write = true;
            } else {
                const auto server = it->fields.constFind(kUpdatedAt);
                const std::optional<qint64> s =
                    server == it->fields.constEnd() ? std::nullopt : numberOf(*server);
                write = s ? *s < local : local > 0;
            }
        } else if (found && !it->fields.contains(kDeletedAt)) {
            const auto server = it->fields.constFind(kUpdatedAt);
            const std::optional<qint64> s =
                server == it->fields.constEnd() ? std::nullopt : numberOf(*server);
            write = local >= s.value_or(0);
        }
        if (!write)
            continue;
        // Starting from the record that was looked up keeps the fields this row does not mention.
        CloudRecord record = found ? *it : CloudRecord{table, name, {}, {}};
        for (auto member = element.constBegin(); member != element.constEnd(); ++member) {
            if (member.key() == kId)
                continue;
            if (member->isString())
                record.fields.insert(member.key(), member->toString());
            else if (const std::optional<qint64> n = numberOf(member.value()))
                record.fields.insert(member.key(), *n);
            else
                record.fields.remove(member.key());
        }
        writes.append(std::move(record));
    }
    if (writes.isEmpty())
        co_return;
    const QList<CloudSaved> saved = co_await database_.save(writes);
    // One failed record fails the push, so the caller does not mark the table clean. On the next
    // pass, rows that were stored have equal times and are skipped, and the others are tried
    // again.
    for (const CloudSaved& result : saved) {
        if (result.error)
            throw *result.error;
    }
}

} // namespace moxiwell
