#pragma once

#include <QObject>
#include <QTimer>

#include <QCoroTask>

namespace moxiwell {

class Account;
class Store;

// The sync engine's schedule: a run 1.5 s after the last local edit and one every 20 s.
// A run in sync mode "off" does nothing; while one runs, another request is remembered
// (`again`) and runs right after it. Each run first asks the keychain for the session again
// while it has not told it.
class Sync : public QObject {
    Q_OBJECT

public:
    static constexpr int debounceMs = 1500;
    static constexpr int intervalMs = 20'000;

    Sync(Store& store, Account& account, QObject* parent = nullptr);

    // Installs the store's edit callback and the account's sign-out handler, starts the 20 s
    // timer, reads the account's linked identities and runs once.
    void start();
    // A run 1.5 s after the last call.
    void schedule();
    void run();
    // The account's sign-out handler, in mode "cloud" only: at a sign-out (the session still
    // there) one more run, then every row marked for a first sync with the next account; after
    // a deletion the local synchronised data wiped and the default categories back.
    QCoro::Task<> handleSignOut(bool deleted);

    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] bool again() const { return again_; }
    [[nodiscard]] bool debouncing() const { return debounce_.isActive(); }
    [[nodiscard]] bool timerActive() const { return timer_.isActive(); }
    [[nodiscard]] int runs() const { return runs_; }

private:
    Store& store_;
    Account& account_;
    QTimer debounce_;
    QTimer timer_;
    bool running_ = false;
    bool again_ = false;
    int runs_ = 0;
};

} // namespace moxiwell
