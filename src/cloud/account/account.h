#pragma once

#include "cloud/session/cloud_session.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QSettings;

namespace moxiwell {

class RenewalGate;
class Secrets;
class SessionKeychain;
class Supabase;

// The signed-in user as the profile shows them.
struct AccountUser {
    QString name;     // the session's name, or "Moxiwell"
    QString email;    // the session's e-mail, or empty
    QString provider; // "Apple", "Google", or the session's provider text as it is

    [[nodiscard]] static AccountUser of(const CloudSession& session);
    friend bool operator==(const AccountUser&, const AccountUser&) = default;
};

// The user's account with the hosted backend and the chosen way of synchronising: the
// session (kept in the keychain), the user derived from it, the sync mode (the user default
// "syncMode": "off", "cloud" or "icloud"), the time of the last successful sync, the
// identities linked to the backend user and the account's last message for the profile.
// One lives as long as the program; main thread only.
//
// The keychain answers asynchronously. The session counts as unknown until it has answered
// (signed out meanwhile), and a keychain that cannot answer (locked, not on the bus yet) is
// not "no session": nothing is written, and load() asks again.
class Account : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>; // ms since 1970

    struct Services {
        QSettings* defaults = nullptr;   // the user defaults
        Secrets* secrets = nullptr;      // the keychain; null: nothing is stored
        const Supabase* backend = nullptr; // null: the account's own, from the settings
        Clock clock{};                   // empty: the system clock
    };

    // Reads the sync mode and starts reading the session from the keychain.
    explicit Account(Services services, QObject* parent = nullptr);
    ~Account() override;

    // The session and the user derived from it; both absent while signed out.
    [[nodiscard]] const std::optional<CloudSession>& session() const { return session_; }
    [[nodiscard]] bool hasSession() const { return session_.has_value(); }
    [[nodiscard]] std::optional<AccountUser> user() const;
    // Replaces the session (a sign-in) or ends it, publishes the user and rewrites the
    // keychain item; returns once the keychain has answered.
    QCoro::Task<> setSession(std::optional<CloudSession> session);

    // Whether the keychain has told the session (or a session was set since).
    [[nodiscard]] bool loaded() const { return loaded_; }
    // Returns once the session is known or the keychain has answered that it cannot tell;
    // asks it again when its last answer was that it could not. A stored session found
    // while no sync mode is stored makes the mode "cloud".
    QCoro::Task<> load();

    [[nodiscard]] const QString& syncMode() const { return syncMode_; }
    // Every assignment, also of the current mode: stores it under "syncMode", clears
    // lastSync and runs onSyncModeChange.
    void setSyncMode(const QString& mode);
    // How many times the mode has been assigned (a check that ends later applies its
    // answer only when no mode was chosen meanwhile).
    [[nodiscard]] quint64 syncModeAssignments() const { return modeAssignments_; }

    [[nodiscard]] const std::optional<QString>& message() const { return message_; }
    void setMessage(std::optional<QString> message);
    [[nodiscard]] const std::optional<qint64>& lastSync() const { return lastSync_; }
    void setLastSync(std::optional<qint64> ms);
    [[nodiscard]] const QStringList& linked() const { return linked_; }
    // Set by refreshUser() (and by tests of what shows it).
    void setLinked(QStringList linked);
    // The next completed sign-in links a further identity instead of signing in.
    [[nodiscard]] bool linking() const { return linking_; }
    void setLinking(bool on) { linking_ = on; }
    // A sign-out or an account deletion is under way.
    [[nodiscard]] bool ending() const { return ending_; }

    // A usable access token, renewed when it expires within 60 s; none without a session
    // or when the backend refused the renewal (which ends the session). One renewal runs at
    // a time: callers meanwhile get its outcome. A renewal's answer applies only while the
    // session it renewed is still the account's. Throws the renewal's passing failures
    // (transport, 5xx, 408, 429); the session stays.
    QCoro::Task<std::optional<QString>> validAccessToken();
    // The backend refused this access token before its time: while it is still the
    // session's, the next validAccessToken() renews first.
    void distrustAccessToken(const QString& token);
    // The backend the account talks to.
    [[nodiscard]] const Supabase& backend() const { return *backend_; }
    // Reads the backend user's linked identities into `linked`. Never fails.
    QCoro::Task<> refreshUser();
    // Awaits onSignOut(false), asks the backend to end the session, forgets it, clears
    // lastSync and linked, and turns "cloud" into "off". Never fails; does nothing while a
    // sign-out or deletion is under way.
    QCoro::Task<> signOut();
    // Deletes the backend user and their data, forgets the session and awaits
    // onSignOut(true). A failure ends in `message`, the session kept. Does nothing while a
    // sign-out or deletion is under way.
    QCoro::Task<> deleteAccount();
    // Sign-in through the system browser is not built yet: both answer at once with a
    // message that it is unavailable.
    void signInWithGoogle();
    void signInWithApple();

    // Installed by the sync engine.
    std::function<void()> onSyncModeChange;
    std::function<void()> onSignIn;
    std::function<QCoro::Task<>(bool deleted)> onSignOut;

    static inline const QString deleteFailedText =
        QStringLiteral("Не вдалося видалити акаунт. Спробуйте ще раз.");
    static inline const QString googleUnavailableText =
        QStringLiteral("Вхід через Google тут поки недоступний.");

signals:
    void userChanged();
    void loadedChanged();
    void syncModeChanged();
    void messageChanged();
    void lastSyncChanged();
    void linkedChanged();
    // The keychain answered a read (internal: what a load under way waits for).
    void keychainAnswered();

private:
    // Assigns the session; the caller awaits the returned keychain write.
    QCoro::Task<bool> assign(std::optional<CloudSession> session);
    QCoro::Task<std::optional<QString>> renew();
    [[nodiscard]] double nowSeconds() const;

    QSettings& defaults_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    std::unique_ptr<Supabase> ownBackend_;
    const Supabase* backend_;
    Clock clock_;
    SessionKeychain* keychain_;

    std::optional<CloudSession> session_; // secret: never logged or shown
    quint64 sessionGeneration_ = 0;       // counts assignments of session_
    bool loaded_ = false;
    bool reading_ = false;
    QString syncMode_;
    quint64 modeAssignments_ = 0;
    std::optional<QString> message_;
    std::optional<qint64> lastSync_;
    QStringList linked_;
    bool linking_ = false;
    bool ending_ = false;
    std::shared_ptr<RenewalGate> renewal_; // the renewal under way
};

} // namespace moxiwell
