#pragma once

#include "cloud/sync_transport.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace moxiwell {

class Account;
class Store;

// The sync engine: decides when a run happens, lets one run at a time, makes the store's
// bookkeeping belong to the sync mode and the signed-in user, and reports failures. A run
// is one or more passes, each a pull then a push through the transport of the account's
// mode: "cloud" the hosted backend (with a fresh access token per pass), "icloud" a second
// transport when one is given. Triggers: start, a timer every 20 s, 1.5 s after the last
// local edit, each assignment of the sync mode and each sign-in. A trigger during a run
// owes the run one more pass, never a queue of runs. Main thread only.
class Sync : public QObject {
    Q_OBJECT

public:
    static constexpr int debounceMs = 1500;
    static constexpr int intervalMs = 20'000;

    // The account's message when the private database has no room left.
    static inline const QString quotaText = QStringLiteral(
        "У вашій базі закінчилося місце: синхронізація продовжиться, коли воно звільниться.");

    struct Options {
        int debounceMs = Sync::debounceMs;
        int intervalMs = Sync::intervalMs;
        // The hosted backend's transport; null: the engine makes its own over the account's
        // backend configuration.
        SyncTransport* cloud = nullptr;
        // The transport of mode "icloud"; null: that mode does nothing.
        SyncTransport* icloud = nullptr;
        std::function<qint64()> clock{}; // ms since 1970; empty: the system clock
    };

    Sync(Store& store, Account& account, QObject* parent = nullptr);
    Sync(Store& store, Account& account, Options options, QObject* parent = nullptr);
    ~Sync() override;

    // Installs the store's edit callback and the account's callbacks (each holding the
    // engine weakly), starts the timer, reads the account's linked identities and runs once.
    void start();
    // Whether a run would do anything now: mode "cloud" with a session, or mode "icloud"
    // with its transport.
    [[nodiscard]] bool enabled() const;
    // A run 1.5 s after the last call.
    void schedule();
    // Starts a run without waiting for it.
    void trigger();
    // One run, or, while one is in progress, one more pass owed to it. Never throws.
    QCoro::Task<> run();
    // Makes the store's bookkeeping belong to `mode`: after a switch between "cloud" and
    // "icloud" every row is dirty and the watermark and change token are gone.
    void prepareBackend(const QString& mode);
    // The account's sign-out handler, in mode "cloud" only. Waits until no run is in
    // progress and starts none meanwhile; then, at a sign-out (the session still there), one
    // final run and every row marked for a first sync with the next account; after a
    // deletion the local synchronised data wiped and the default categories back.
    QCoro::Task<> handleSignOut(bool deleted);

    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] bool again() const { return again_; }
    [[nodiscard]] bool debouncing() const { return debounce_.isActive(); }
    [[nodiscard]] bool timerActive() const { return timer_.isActive(); }
    // Passes begun since creation.
    [[nodiscard]] int passes() const { return passes_; }

    // The key of `sync_state` naming the backend user whose rows the bookkeeping describes.
    static inline const QString userKey = QStringLiteral("user");

signals:
    // A run ended (success, failure or no token).
    void idle();

private:
    // The run once its gates have passed: prepare, then passes while one is owed.
    QCoro::Task<> runPasses();
    // One pass; false when there was no access token.
    QCoro::Task<bool> pass();
    // A session of another backend user than the one the bookkeeping belongs to makes every
    // row dirty and forgets the watermark first.
    void claimFor(const QString& userId);
    void reportFailure(const std::exception_ptr& error);
    void finish();
    // A sign-out or deletion is under way: no run starts, no owed pass follows.
    [[nodiscard]] bool closing() const;

    Store& store_;
    Account& account_;
    std::unique_ptr<SyncTransport> ownCloud_;
    SyncTransport* cloud_;
    SyncTransport* icloud_;
    std::function<qint64()> clock_;
    QTimer debounce_;
    QTimer timer_;
    bool running_ = false;
    bool again_ = false;
    bool closing_ = false;
    int passes_ = 0;
    std::optional<QString> passToken_; // secret: the access token of the pass under way
};

} // namespace moxiwell
