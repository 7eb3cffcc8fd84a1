#include "cloud/sync.h"

#include "cloud/account/account.h"
#include "model/store.h"

#include <QPointer>

namespace moxiwell {

namespace {

QCoro::Task<> signOutHandler(QPointer<Sync> sync, bool deleted)
{
    if (sync)
        co_await sync->handleSignOut(deleted);
}

} // namespace

Sync::Sync(Store& store, Account& account, QObject* parent)
    : QObject(parent)
    , store_(store)
    , account_(account)
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(debounceMs);
    connect(&debounce_, &QTimer::timeout, this, &Sync::run);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &Sync::run);
}

void Sync::start()
{
    QPointer<Sync> self(this);
    store_.onEdit = [self] {
        if (self)
            self->schedule();
    };
    account_.onSignOut = [self](bool deleted) { return signOutHandler(self, deleted); };
    timer_.start();
    // The linked identities, once the keychain has told the session.
    account_.refreshUser();
    QMetaObject::invokeMethod(this, &Sync::run, Qt::QueuedConnection);
}

void Sync::schedule()
{
    debounce_.start();
}

void Sync::run()
{
    // A keychain that could not tell the session (locked, not on the bus yet) is asked
    // again at every trigger.
    if (!account_.loaded())
        account_.load();
    if (running_) {
        again_ = true;
        return;
    }
    if (account_.syncMode() == QLatin1String("off"))
        return;
    running_ = true;
    ++runs_;
    // No backend is connected in this build: a run has nothing to pull or push.
    running_ = false;
    if (again_) {
        again_ = false;
        run();
    }
}

QCoro::Task<> Sync::handleSignOut(bool deleted)
{
    if (account_.syncMode() != QLatin1String("cloud"))
        co_return;
    if (deleted) {
        store_.resetLocal();
        co_return;
    }
    run();
    store_.markAllDirty();
}

} // namespace moxiwell
