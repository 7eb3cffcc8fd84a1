#include "cloud/sync.h"

#include "cloud/account.h"
#include "model/store.h"

#include <QPointer>

namespace moxiwell {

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
    timer_.start();
    QMetaObject::invokeMethod(this, &Sync::run, Qt::QueuedConnection);
}

void Sync::schedule()
{
    debounce_.start();
}

void Sync::run()
{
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

} // namespace moxiwell
