/*
 * Keeps one session item in step with the last save asked. Each save leaves its value in shared
 * state, takes a numbered ticket and starts the write loop unless one is running. It then waits
 * until a finished write covers its ticket.
 */
#include "cloud/session/session_keychain.h"

#include <QLoggingCategory>
#include <QPointer>

#include <QCoroSignal>

namespace moxiwell {

namespace {
Q_LOGGING_CATEGORY(lcSession, "moxiwell.session")
}

SessionKeychain::SessionKeychain(Secrets* secrets, QObject* parent)
    : QObject(parent), secrets_(secrets)
{
}

QCoro::Task<SessionKeychain::Read> SessionKeychain::load()
{
    if (!secrets_)
        co_return Read{SecretStatus::Missing, std::nullopt, {}};
    QString name = account();
    const SecretResult result = co_await secrets_->read(std::move(name));
    Read read{result.status, std::nullopt, result.error};
    if (result.status == SecretStatus::Ok)
        read.session = CloudSession::fromJson(result.data);
    co_return read;
}

QCoro::Task<bool> SessionKeychain::save(std::optional<CloudSession> session)
{
    latest_ = std::move(session);
    const quint64 ticket = ++asked_;
    const QPointer<SessionKeychain> self(this);
    if (!writing_)
        writeLatest();
    // The count is tested before waiting because the loop can finish without suspending, as it
    // does with no keychain, and its signal would then already be gone.
    while (self && done_ < ticket)
        co_await qCoro(this, &SessionKeychain::written);
    co_return self && lastOk_;
}

QCoro::Task<> SessionKeychain::writeLatest()
{
    writing_ = true;
    const QPointer<SessionKeychain> self(this);
    while (done_ < asked_) {
        // Ticket and value are taken together before the write suspends. If saves 2 and 3 arrive
        // during write 1, the next round writes the value of 3 and releases both.
        const quint64 ticket = asked_;
        const std::optional<CloudSession> value = latest_;
        SecretResult result;
        if (!secrets_) {
            result.error = QStringLiteral("no keychain");
        } else if (value) {
            QString name = account();
            QByteArray json = value->toJson();
            result = co_await secrets_->write(std::move(name), std::move(json));
        } else {
            QString name = account();
            result = co_await secrets_->remove(std::move(name));
        }
        if (!self)
            co_return;
        if (!result.ok() && secrets_)
            qCWarning(lcSession, "session keychain write failed: %s", qUtf8Printable(result.error));
        // Both are set before the signal, since resumed saves read them.
        lastOk_ = result.ok();
        done_ = ticket;
        emit written();
        if (!self)
            co_return; // a waiting save let its owner go
    }
    // Nothing suspends between the last loop test and here, so no save can slip in unserved.
    writing_ = false;
}

} // namespace moxiwell
