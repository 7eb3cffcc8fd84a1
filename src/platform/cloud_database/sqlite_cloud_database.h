#pragma once

#include "platform/cloud_database/cloud_database.h"

#include <functional>
#include <optional>

struct sqlite3;

namespace moxiwell {

// The private cloud database kept in an SQLite file that the user names in a setting, so
// that several machines (or several users of one machine) can share one zone through a
// file they all reach. The file holds one zone with a generation (random, new each time the
// zone is made, so a change token of another file or of the zone before the user deleted
// it is expired), and its records with
// their type, name, fields, change tag and the sequence number of their last change; a
// deleted record stays as a deleted record, so that a later fetch can report it. Several
// processes may use the file at once (write-ahead log, writes in immediate transactions,
// a busy timeout); a folder that a file-sync tool copies is no place for it, since such
// tools copy the file without its log and mix versions.
//
// The account is "available" while the setting names a file that opens as such a database,
// else "noAccount"; every other call then throws NotAuthenticated.
class SqliteCloudDatabase final : public CloudDatabase {
public:
    // The user setting that names the database file.
    static inline const QString settingKey = QStringLiteral("privateDatabaseFile");
    static constexpr int busyTimeoutMs = 5000;

    // `path` is asked on every call, so a changed setting takes effect at once; an empty
    // path means none is set.
    explicit SqliteCloudDatabase(std::function<QString()> path);
    ~SqliteCloudDatabase() override;
    SqliteCloudDatabase(const SqliteCloudDatabase&) = delete;
    SqliteCloudDatabase& operator=(const SqliteCloudDatabase&) = delete;

    QCoro::Task<CloudChanges> fetchChanges(std::optional<CloudChangeToken> token,
                                           int limit) override;
    QCoro::Task<> saveZone() override;
    QCoro::Task<QList<CloudLookup>> lookup(QStringList names) override;
    QCoro::Task<QList<CloudSaved>> save(QList<CloudRecord> records) override;
    QCoro::Task<CloudAccountStatus> accountStatus() override;

    // --- test hooks: what the user or the service may do behind the program's back ---
    // The next call of the interface throws a CloudError with this code.
    void failNextCall(int code);
    // Deletes the record as the user would in another program: a deletion the next fetch
    // reports. False when the file or the record is not there.
    bool deleteRecordAsUser(const QString& name);
    // Deletes the zone and every record in it: fetches throw UserDeletedZone until the
    // zone is saved again, which starts a new generation.
    bool deleteZoneAsUser();
    // The most live records the zone may hold (none: no limit); a save that would leave
    // more is refused as a whole with QuotaExceeded.
    bool setQuota(std::optional<qint64> records);

private:
    struct Zone {
        qint64 generation = 0;
        qint64 sequence = 0;
    };
    // The open connection to the file the setting names now, or null.
    sqlite3* connection();
    void close();
    // Throws the failure a test asked for, if any.
    void takeFailure();
    sqlite3* require();
    // The zone's state inside the current transaction; throws ZoneNotFound or
    // UserDeletedZone.
    Zone liveZone(sqlite3* db);

    std::function<QString()> path_;
    QString openPath_;
    sqlite3* db_ = nullptr;
    std::optional<int> failNext_;
};

} // namespace moxiwell
