#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <variant>

namespace moxiwell {

// One field of a cloud record: text, a 64-bit integer, a real, a boolean, or bytes, which
// stand for every other kind a record can hold (dates, assets, references, lists).
using CloudValue = std::variant<QString, qint64, double, bool, QByteArray>;
using CloudFields = QHash<QString, CloudValue>;

// A record of the private zone. `changeTag` names the server's version of the record: empty
// for a record made on this side and not saved yet.
struct CloudRecord {
    QString type{};
    QString name{};
    CloudFields fields{};
    QString changeTag{};
};

// A refused call, with the platform's error code.
class CloudError : public std::exception {
public:
    enum Code : int {
        ServiceUnavailable = 6,
        NotAuthenticated = 9,
        UnknownItem = 11,
        ServerRecordChanged = 14,
        ChangeTokenExpired = 21,
        QuotaExceeded = 25,
        ZoneNotFound = 26,
        UserDeletedZone = 28,
    };

    CloudError(int code, QString message);
    [[nodiscard]] int code() const { return code_; }
    [[nodiscard]] const QString& message() const { return message_; }
    [[nodiscard]] const char* what() const noexcept override { return what_.constData(); }

private:
    int code_;
    QString message_;
    QByteArray what_;
};

// The zone's position in its history of changes: the zone's generation (a zone deleted and
// made again starts a new one) and the sequence number of the last change delivered.
struct CloudChangeToken {
    qint64 generation = 0;
    qint64 sequence = 0;

    // The token's archived form, and the token read back from it: nothing for bytes that
    // are not an archived token.
    [[nodiscard]] QByteArray archive() const;
    [[nodiscard]] static std::optional<CloudChangeToken> unarchive(const QByteArray& bytes);

    friend bool operator==(const CloudChangeToken&, const CloudChangeToken&) = default;
};

// One chunk of the zone's changes since a token, in the order they happened. A record changed
// twice comes once, as it is now; a deleted record comes as a deletion.
struct CloudChanges {
    struct Deletion {
        QString type{};
        QString name{};
    };
    QList<CloudRecord> changed{};
    QList<Deletion> deleted{};
    // Where the next fetch continues.
    CloudChangeToken token{};
    // More changes follow this chunk.
    bool moreComing = false;
};

// A record looked up by name: the record, or why it could not be read (it does not exist).
struct CloudLookup {
    QString name{};
    std::optional<CloudRecord> record{};
    std::optional<CloudError> error{};
};

// The outcome of saving one record: its new version, or why it was refused.
struct CloudSaved {
    QString name{};
    std::optional<CloudRecord> record{};
    std::optional<CloudError> error{};
};

enum class CloudAccountStatus : int {
    CouldNotDetermine = 0,
    Available = 1,
    Restricted = 2,
    NoAccount = 3,
    TemporarilyUnavailable = 4,
};

// The user's private cloud database: one private zone of records. Every call is on the main
// thread and may suspend; a call refused as a whole throws CloudError.
class CloudDatabase {
public:
    virtual ~CloudDatabase() = default;

    // The zone's changes after `token` (none: from the zone's beginning), at most `limit`
    // records and deletions. Throws ZoneNotFound while the zone was never made,
    // UserDeletedZone once the user deleted it, ChangeTokenExpired for a token of another
    // generation of the zone.
    virtual QCoro::Task<CloudChanges> fetchChanges(std::optional<CloudChangeToken> token,
                                                   int limit) = 0;
    // Saves the zone: makes it when it does not exist (a new generation), else nothing.
    virtual QCoro::Task<> saveZone() = 0;
    // The records of these names, one result per name in the same order.
    virtual QCoro::Task<QList<CloudLookup>> lookup(QStringList names) = 0;
    // Saves each record only if the server's copy is unchanged since it was read (its change
    // tag; a record without one only if the server has none of that name), each by itself:
    // one result per record in the same order, a refused one ServerRecordChanged.
    virtual QCoro::Task<QList<CloudSaved>> save(QList<CloudRecord> records) = 0;
    virtual QCoro::Task<CloudAccountStatus> accountStatus() = 0;
};

} // namespace moxiwell
