#pragma once

#include "cloud/session/cloud_session.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QSettings;

namespace moxiwell {

class BrowserSignIn;
class RenewalGate;
class Secrets;
class SessionKeychain;
class Supabase;

struct GoogleSignInSecrets;
struct SignInOutcome;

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
        // The sign-in in the system browser; null: the account's own.
        BrowserSignIn* browser = nullptr;
        // Reaches Google's token endpoint; null: the account's own.
        QNetworkAccessManager* network = nullptr;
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
    // The next flow started links a further identity instead of signing in; the flow takes
    // the flag over at its start, so it never outlives that flow.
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
    // What a sign-in flow does with the identity token it obtains.
    enum class Intent { SignIn, Link };

    // Starts a sign-in with Google in the system browser and returns at once; it links the
    // identity instead when linking() was set (the flow takes the flag over and clears it).
    // A flow under way is cancelled and its late result ignored. The browser comes back to
    // a listener on 127.0.0.1 that accepts only the flow's own `state`; Google's code is
    // traded for an identity token (PKCE, the hashed nonce), which signIn() hands to the
    // backend with the raw nonce. Cancelling is silent; a failure ends in `message`, and an
    // exchange failure is logged. Where Google lives and the client id come from the
    // settings (GoogleConfig::fromSettings), read at each start.
    void signInWithGoogle();
    // Sign in with Apple is not available on this system: the message says so.
    void signInWithApple();
    // The backend sign-in with an identity token (POST /auth/v1/token, grant `grant`), or
    // link(body) for a linking flow. Makes and keeps the session, turns "off" into "cloud",
    // runs onSignIn and reads the linked identities. A failure is logged and ends in
    // `message`, the previous session kept. Never fails.
    QCoro::Task<> signIn(QString grant, QJsonObject body, QString provider,
                         std::optional<QString> name, Intent intent = Intent::SignIn);
    // Links the identity token of `body` to the signed-in user and reads the linked
    // identities again; the session stays as it is. Nothing without a session. A failure
    // is logged and ends in `message` (which says so when the project does not allow
    // linking). Never fails.
    QCoro::Task<> link(QJsonObject body);
    // Whether a Google flow waits for the browser.
    [[nodiscard]] bool googleSignInRunning() const;

    // Installed by the sync engine.
    std::function<void()> onSyncModeChange;
    std::function<void()> onSignIn;
    std::function<QCoro::Task<>(bool deleted)> onSignOut;

    static inline const QString deleteFailedText =
        QStringLiteral("Не вдалося видалити акаунт. Спробуйте ще раз.");
    static inline const QString googleFailedText =
        QStringLiteral("Вхід через Google не вдався.");
    static inline const QString signInFailedText =
        QStringLiteral("Не вдалося увійти. Спробуйте ще раз.");
    static inline const QString linkFailedText = QStringLiteral(
        "Не вдалося прив'язати. Можливо, цей акаунт уже використовується окремо.");
    // The backend's project does not allow linking a further identity.
    static inline const QString linkDisabledText =
        QStringLiteral("Прив'язка вимкнена в налаштуваннях бази: власник проєкту має "
                       "дозволити ручну прив'язку акаунтів.");
    static inline const QString appleUnavailableText =
        QStringLiteral("Вхід через Apple не вдався: на цьому комп'ютері він недоступний.");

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
    QCoro::Task<> runGoogleFlow(Intent intent);
    QCoro::Task<> googleCallback(SignInOutcome outcome, GoogleSignInSecrets secrets,
                                 QUrl redirect, Intent intent, quint64 flow);
    QCoro::Task<> exchangeGoogleCode(QString code, GoogleSignInSecrets secrets, QUrl redirect,
                                     Intent intent, quint64 flow);

    QSettings& defaults_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    std::unique_ptr<Supabase> ownBackend_;
    const Supabase* backend_;
    QNetworkAccessManager* googleNetwork_ = nullptr;
    std::unique_ptr<BrowserSignIn> ownBrowser_;
    BrowserSignIn* browser_ = nullptr;
    quint64 googleFlow_ = 0; // counts Google flows: a result of an older one is dropped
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
