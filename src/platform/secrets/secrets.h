#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace moxiwell {

// What the keychain answered. A missing item is not a failure: only Unavailable means the
// keychain could not answer (locked, no Secret Service on the bus yet, access refused).
enum class SecretStatus { Ok, Missing, Unavailable };

struct SecretResult {
    SecretStatus status = SecretStatus::Unavailable;
    QByteArray data; // the item's data, for a read that found it
    QString error;   // why the keychain could not answer; never holds the secret

    [[nodiscard]] bool ok() const { return status == SecretStatus::Ok; }
};

// Secret items of one service in the desktop's keychain, each named by an account
// ("google-calendar", "session"). Every operation answers asynchronously on the main
// thread. There is no plain-text fallback: without a keychain, nothing is stored.
class Secrets {
public:
    virtual ~Secrets() = default;

    // Ok with the data, Missing, or Unavailable.
    virtual QCoro::Task<SecretResult> read(QString account) = 0;
    // Replaces the item, or creates it: Ok or Unavailable.
    virtual QCoro::Task<SecretResult> write(QString account, QByteArray data) = 0;
    // Deletes the item: Ok (also when there was none) or Unavailable.
    virtual QCoro::Task<SecretResult> remove(QString account) = 0;
};

// The service name every item of this program is stored under.
inline QString secretsService()
{
    return QStringLiteral("app.moxiwell.mac");
}

} // namespace moxiwell
