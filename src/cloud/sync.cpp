#include "cloud/sync.h"

#include "cloud/account/account.h"
#include "cloud/backend/supabase.h"
#include "cloud/cloud_transport.h"
#include "model/app_log.h"
#include "model/records.h"
#include "model/store.h"
#include "platform/cloud_database/cloud_database.h"

#include <QPointer>

#include <QCoroSignal>

namespace moxiwell {

namespace {

const QString kCloud = QStringLiteral("cloud");
const QString kICloud = QStringLiteral("icloud");
const QString kBackend = QStringLiteral("backend");
const QString kPulledAt = QStringLiteral("pulled_at");

QCoro::Task<> runIfAlive(QPointer<Sync> sync)
{
    if (sync)
        co_await sync->run();
}

QCoro::Task<> signOutHandler(QPointer<Sync> sync, bool deleted)
{
    if (sync)
        co_await sync->handleSignOut(deleted);
}

} // namespace

Sync::Sync(Store& store, Account& account, QObject* parent)
    : Sync(store, account, Options{}, parent)
{
}

Sync::Sync(Store& store, Account& account, Options options, QObject* parent)
    : QObject(parent)
    , store_(store)
    , account_(account)
    , cloud_(options.cloud)
    , icloud_(options.icloud)
    , clock_(std::move(options.clock))
{
    if (!cloud_) {
        ownCloud_ = std::make_unique<CloudTransport>(store_, account_.backend());
        cloud_ = ownCloud_.get();
    }
    if (!clock_)
        clock_ = [] { return nowMs(); };
    debounce_.setSingleShot(true);
    debounce_.setInterval(options.debounceMs);
    connect(&debounce_, &QTimer::timeout, this, &Sync::trigger);
    timer_.setInterval(options.intervalMs);
    connect(&timer_, &QTimer::timeout, this, &Sync::trigger);
}

Sync::~Sync() = default;

void Sync::start()
{
    QPointer<Sync> self(this);
    store_.onEdit = [self] {
        if (self)
            self->schedule();
    };
    account_.onSignIn = [self] { runIfAlive(self); };
    account_.onSignOut = [self](bool deleted) { return signOutHandler(self, deleted); };
    account_.onSyncModeChange = [self] { runIfAlive(self); };
    // The linked identities, once the keychain has told the session.
    account_.refreshUser();
    timer_.start();
    trigger();
}

bool Sync::enabled() const
{
    const QString& mode = account_.syncMode();
    if (mode == kCloud)
        return account_.hasSession();
    if (mode == kICloud)
        return icloud_ != nullptr;
    return false;
}

void Sync::schedule()
{
    debounce_.start();
}

void Sync::trigger()
{
    runIfAlive(QPointer<Sync>(this));
}

bool Sync::closing() const
{
    return closing_ || account_.ending();
}

QCoro::Task<> Sync::run()
{
    const QPointer<Sync> self(this);
    // A keychain that could not tell the session (locked, not on the bus yet) is asked
    // again at every trigger.
    if (!account_.loaded()) {
        co_await account_.load();
        if (!self)
            co_return;
    }
    if (!enabled() || closing())
        co_return;
    if (running_) {
        again_ = true;
        co_return;
    }
    co_await runPasses();
}

QCoro::Task<> Sync::runPasses()
{
    const QPointer<Sync> self(this);
    running_ = true;
    prepareBackend(account_.syncMode());
    again_ = false;
    try {
        for (;;) {
            const bool passed = co_await pass();
            if (!self)
                co_return;
            if (!passed)
                break;
            if (again_ && !closing()) {
                again_ = false;
                continue;
            }
            account_.setLastSync(clock_());
            break;
        }
    } catch (...) {
        if (self)
            reportFailure(std::current_exception());
        co_return;
    }
    finish();
}

QCoro::Task<bool> Sync::pass()
{
    const QPointer<Sync> self(this);
    ++passes_;
    passToken_.reset();
    if (account_.syncMode() == kICloud) {
        if (!icloud_)
            co_return true;
        co_await icloud_->pull(QString());
        if (self)
            co_await icloud_->push(QString());
        co_return true;
    }
    const std::optional<QString> token = co_await account_.validAccessToken();
    if (!self || !token || !account_.session())
        co_return false;
    passToken_ = token;
    claimFor(account_.session()->userId);
    co_await cloud_->pull(*token);
    if (!self)
        co_return false;
    co_await cloud_->push(*token);
    co_return true;
}

void Sync::claimFor(const QString& userId)
{
    const std::optional<QString> owner = store_.syncValue(userKey);
    if (owner == userId)
        return;
    // Another user's watermark would hide this user's older rows, and rows that are clean
    // because they went to another user would never reach this one.
    if (owner || store_.syncValue(kPulledAt)) {
        store_.markAllDirty();
        store_.setSyncValue(kBackend, kCloud);
    }
    store_.setSyncValue(userKey, userId);
}

void Sync::prepareBackend(const QString& mode)
{
    const std::optional<QString> backend = store_.syncValue(kBackend);
    QString old;
    if (backend) {
        old = *backend;
    } else if (!store_.syncValue(kPulledAt)) {
        store_.setSyncValue(kBackend, mode);
        return;
    } else {
        old = kCloud;
    }
    if (old == mode)
        return;
    store_.markAllDirty();
    store_.setSyncValue(kBackend, mode);
}

void Sync::reportFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Supabase::Failure& failure) {
        // The backend no longer takes the access token before its time: the next pass
        // renews it first.
        if (failure.status() == 401 && passToken_)
            account_.distrustAccessToken(*passToken_);
    } catch (const CloudError& e) {
        // The private database is full: the user is told, and the message stays until they
        // act (later passes do not clear it).
        if (e.code() == CloudError::QuotaExceeded)
            account_.setMessage(quotaText);
    } catch (...) {
        // Any other failure is only logged.
    }
    qCCritical(appLog, "sync failed: %s", qUtf8Printable(failureText(error)));
    finish();
}

void Sync::finish()
{
    passToken_.reset();
    running_ = false;
    emit idle();
}

QCoro::Task<> Sync::handleSignOut(bool deleted)
{
    if (account_.syncMode() != kCloud || closing_)
        co_return;
    const QPointer<Sync> self(this);
    closing_ = true;
    // The run under way ends first: afterwards nothing of it can store a watermark, mark
    // rows clean or apply pulled rows.
    while (running_) {
        co_await qCoro(this, &Sync::idle);
        if (!self)
            co_return;
    }
    if (deleted) {
        store_.resetLocal();
    } else {
        // A final run pushes what is still dirty.
        if (enabled())
            co_await runPasses();
        if (!self)
            co_return;
        store_.markAllDirty();
    }
    closing_ = false;
}

} // namespace moxiwell
