#pragma once

#include "cloud/account/private_database.h"
#include "platform/cloud_database/cloud_database.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace moxiwell {

// Back to the event loop once, between the chunks of a long fetch, push or apply, so that
// none of them holds the main thread for all of its work.
QCoro::Task<> yieldToEventLoop();

// A JSON text that could not be read or written.
class JsonTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a pass of sync mode "icloud" exchanges with the private cloud database: pull result
// texts in, push rows texts out (see ICloudRows).
class CloudRowExchange {
public:
    virtual ~CloudRowExchange() = default;
    virtual QCoro::Task<QString> pull(std::optional<QString> token) = 0;
    virtual QCoro::Task<> push(QString table, QString json, bool tombstones) = 0;
};

// The private cloud database's side of sync mode "icloud": moves the rows of the three
// tables it carries between the sync engine and the user's private zone as JSON texts, and
// knows nothing of the store.
//
// A row is a record of the table's type named by the row's "id", with one field per other
// column (text or a 64-bit integer); a deleted row is a record with a "deleted_at" field, and
// records are never deleted. The pull result text is {"rows": {"projects": [...], "tasks":
// [...], "subtasks": [...]}, "token": text or null}: each changed record as "id" and its text
// and number fields (numbers as their 64-bit integer, booleans 1 and 0, other kinds left
// out), each deleted record as exactly {"id", "updated_at": 0, "deleted_at": now}. The token
// text is the zone's change token, archived and in Base64.
//
// Main thread only: every database call suspends the caller, and long fetches and pushes
// return to the event loop between their chunks.
class ICloudRows final : public CloudRowExchange, public PrivateDatabaseStatus {
public:
    struct Options {
        // Rows per lookup and save of a push.
        int batchRows = 200;
        // Records per chunk of a fetch.
        int fetchChunk = 500;
        std::function<qint64()> clock{}; // ms since 1970; empty: the system clock
    };

    // "projects", "tasks", "subtasks": the tables whose rows travel; rows of any other
    // table or record type are ignored.
    [[nodiscard]] static const QStringList& recordTypes();

    explicit ICloudRows(CloudDatabase& database);
    ICloudRows(CloudDatabase& database, Options options);

    // Every change of the zone since the token text (none, or text that is no token: from
    // the zone's beginning), as the pull result text. A missing or user-deleted zone is
    // made again and an expired token dropped, then the zone is fetched in full once; any
    // other failure, or a failure of that second try, is thrown.
    QCoro::Task<QString> pull(std::optional<QString> token) override;
    // Saves one table's push rows text (a JSON array of rows: "id", "updated_at" and the
    // other columns; null removes a field), in batches with one lookup and at most one save
    // each. The newer "updated_at" wins: a row replaces a record only when the record's is
    // older (a tie keeps the record); with `tombstones` the rows are deletions, written over
    // existing records not yet deleted whose "updated_at" is not newer, never creating one.
    // A table not carried, JSON that is no array of objects, or an empty one: success with
    // nothing saved. Invalid JSON, a refused lookup or save, or the first record the save
    // refused is thrown, and later batches are not sent.
    QCoro::Task<> push(QString table, QString json, bool tombstones) override;
    // "available", "restricted", "noAccount", "temporarilyUnavailable" or "unknown".
    QCoro::Task<QString> accountStatus() override;

    [[nodiscard]] static QString statusWord(CloudAccountStatus status);
    [[nodiscard]] static QString tokenText(const CloudChangeToken& token);
    // The token of a token text; nothing for text that is not strict Base64 of a token.
    [[nodiscard]] static std::optional<CloudChangeToken> readToken(const QString& text);
    // The row object of a changed record.
    [[nodiscard]] static QJsonObject changedRow(const CloudRecord& record);

private:
    struct Page {
        QHash<QString, QJsonArray> rows{};
        std::optional<CloudChangeToken> token{};
    };
    QCoro::Task<Page> fetch(std::optional<CloudChangeToken> token);
    QCoro::Task<> pushBatch(QString table, QList<QJsonObject> batch, bool tombstones);
    [[nodiscard]] qint64 now() const;

    CloudDatabase& database_;
    Options options_;
};

} // namespace moxiwell
