#pragma once

#include "cloud/session/cloud_session.h"
#include "platform/secrets/secrets.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

namespace moxiwell {

// The session's item in the keychain: the account "session" of the program's service, its
// data the session's JSON. Without a keychain (null) nothing is stored: reads find no item.
//
// Saves run one after another and the item ends as the last save asked: a save asked while
// another is under way waits for it, and saves asked meanwhile are written once, as the
// latest of them. A write replaces the item in one step, so a write the keychain refuses
// leaves the item as it was.
class SessionKeychain : public QObject {
    Q_OBJECT

public:
    struct Read {
        SecretStatus status = SecretStatus::Unavailable;
        std::optional<CloudSession> session; // Ok with an item that reads as a session
        QString error;                       // why the keychain could not answer
    };

    explicit SessionKeychain(Secrets* secrets, QObject* parent = nullptr);

    // Ok (an item that is not a session's JSON reads as no session), Missing or Unavailable.
    QCoro::Task<Read> load();
    // Writes the session, or removes the item for none. True when the keychain took it.
    QCoro::Task<bool> save(std::optional<CloudSession> session);

    static QString account() { return QStringLiteral("session"); }

signals:
    // A write ended (internal: what waiting saves resume on).
    void written();

private:
    QCoro::Task<> writeLatest();

    Secrets* secrets_;
    std::optional<CloudSession> latest_; // secret: never logged
    quint64 asked_ = 0;                  // saves asked so far
    quint64 done_ = 0;                   // saves covered by a finished write
    bool lastOk_ = false;
    bool writing_ = false;
};

} // namespace moxiwell
