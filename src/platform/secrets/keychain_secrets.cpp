#include "platform/secrets/keychain_secrets.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <QCoroSignal>

#include <memory>

namespace moxiwell {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

// Starts the job and waits for its answer. QtKeychain starts a job on a later turn of the
// event loop, so the wait is in place before it can finish.
QCoro::Task<SecretResult> finish(JobPtr job)
{
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    SecretResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = SecretStatus::Ok;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job.get()))
            result.data = read->textData().toUtf8();
        break;
    case QKeychain::EntryNotFound:
        result.status = SecretStatus::Missing;
        break;
    default:
        result.status = SecretStatus::Unavailable;
        result.error = job->errorString();
        break;
    }
    co_return result;
}

// Whether the Secret Service holds the item behind a locked keyring. Reading a locked item
// asks the user to unlock it; where nobody can answer (no display yet, the prompt
// dismissed) the read ends as if there were no item, which would pass for "signed out".
// The attributes are those QtKeychain stores its items under.
QCoro::Task<bool> lockedItemExists(QString service, QString account)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service},
                                            {QStringLiteral("user"), account}};
    call << QVariant::fromValue(attributes);
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = watcher;
    co_return !reply.isError() && !reply.argumentAt<1>().isEmpty();
}

} // namespace

KeychainSecrets::KeychainSecrets(QString service) : service_(std::move(service)) {}

QCoro::Task<SecretResult> KeychainSecrets::read(QString account)
{
    JobPtr job(new QKeychain::ReadPasswordJob(service_));
    job->setKey(account);
    SecretResult result = co_await finish(std::move(job));
    if (result.status == SecretStatus::Missing && co_await lockedItemExists(service_, account)) {
        result.status = SecretStatus::Unavailable;
        result.error = QStringLiteral("the keyring is locked");
    }
    co_return result;
}

QCoro::Task<SecretResult> KeychainSecrets::write(QString account, QByteArray data)
{
    JobPtr job(new QKeychain::WritePasswordJob(service_));
    job->setKey(account);
    static_cast<QKeychain::WritePasswordJob*>(job.get())->setTextData(QString::fromUtf8(data));
    SecretResult result = co_await finish(std::move(job));
    result.data.clear();
    co_return result;
}

QCoro::Task<SecretResult> KeychainSecrets::remove(QString account)
{
    JobPtr job(new QKeychain::DeletePasswordJob(service_));
    job->setKey(account);
    SecretResult result = co_await finish(std::move(job));
    if (result.status == SecretStatus::Missing)
        result.status = SecretStatus::Ok; // nothing to delete is what was asked for
    co_return result;
}

} // namespace moxiwell
