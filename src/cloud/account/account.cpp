/*
 * Keeps the user's signed-in session and hands out access tokens for it, renewing them through the
 * backend when they run out. load reads the session from the keychain and assign replaces it; both
 * raise sessionGeneration_, and load and renew note that number before they wait and drop their
 * result if it moved. Callers that arrive during a read or a renewal wait for the one under way.
 * The account may be destroyed during a co_await, so a QPointer is checked before its members are
 * touched again. signOut and deleteAccount share ending_, so one excludes the other.
 */
#include "cloud/account/account.h"

#include "cloud/backend/supabase.h"
#include "cloud/session/renewal.h"
#include "cloud/session/session_keychain.h"
#include "platform/browser_signin/browser_signin.h"
#include "platform/defaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>

#include <QCoroSignal>

#include <exception>

namespace moxiwell {

namespace {

Q_LOGGING_CATEGORY(lcAccount, "moxiwell.account")

const QString kSyncMode = QStringLiteral("syncMode");
const QString kOff = QStringLiteral("off");
const QString kCloud = QStringLiteral("cloud");

// The providers of a user reply's identities, in order; identities without a text provider
// are skipped, and `identities` that is not a list of objects counts as none.
QStringList linkedProviders(const QJsonObject& user)
{
    const QJsonValue identities = user.value(QLatin1String("identities"));
    QStringList providers;
    if (!identities.isArray())
        return providers;
    const QJsonArray list = identities.toArray();
    for (const QJsonValue& identity : list) {
        if (!identity.isObject())
            return {};
    }
    for (const QJsonValue& identity : list) {
        const QJsonValue provider = identity.toObject().value(QLatin1String("provider"));
        if (provider.isString())
            providers << provider.toString();
    }
    return providers;
}

// Clears a flag when the operation that set it ends, unless its owner went first.
class FlagGuard {
public:
    FlagGuard(QPointer<Account> owner, bool& flag) : owner_(std::move(owner)), flag_(flag)
    {
        flag_ = true;
    }
    ~FlagGuard()
    {
        if (owner_)
            flag_ = false;
    }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    QPointer<Account> owner_;
    bool& flag_;
};

} // namespace

// The outcome of the renewal under way, for every caller that asked for a token meanwhile.
class RenewalGate : public QObject {
    Q_OBJECT

public:
    bool done = false;
    std::optional<QString> token; // secret
    std::exception_ptr error;

    void finish()
    {
        // Set before the signal, so that a later caller does not wait for a signal that has
        // already gone out. The token or the error has to be in place by then too.
        done = true;
        emit ended();
    }

signals:
    void ended();
};

AccountUser AccountUser::of(const CloudSession& session)
{
    QString provider = session.provider;
    if (provider == QLatin1String("apple"))
        provider = QStringLiteral("Apple");
    else if (provider == QLatin1String("google"))
        provider = QStringLiteral("Google");
    return {session.name.value_or(QStringLiteral("Moxiwell")), session.email.value_or(QString()),
            provider};
}

Account::Account(Services services, QObject* parent)
    : QObject(parent)
    , defaults_(*services.defaults)
    , backend_(services.backend)
    , clock_(std::move(services.clock))
    , keychain_(new SessionKeychain(services.secrets, this))
{
    if (!clock_)
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!backend_) {
        ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        ownBackend_ = std::make_unique<Supabase>(*ownNetwork_, BackendConfig::fromSettings(defaults_));
        backend_ = ownBackend_.get();
    }
    googleNetwork_ = services.network;
    if (!googleNetwork_) {
        if (!ownNetwork_)
            ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        googleNetwork_ = ownNetwork_.get();
    }
    browser_ = services.browser;
    if (!browser_) {
        ownBrowser_ = std::make_unique<BrowserSignIn>();
        browser_ = ownBrowser_.get();
    }
    syncMode_ = storedString(defaults_, kSyncMode).value_or(kOff);
    // QCoro starts a coroutine at once and lets it run on without its Task, so the constructor can
    // return before the keychain has answered. validAccessToken waits for this same read.
    load();
}

Account::~Account()
{
    // A flow under way ends with the account: its result would find nobody.
    ++googleFlow_;
    if (browser_)
        browser_->cancel();
}

double Account::nowSeconds() const
{
    return static_cast<double>(clock_()) / 1000.0;
}

std::optional<AccountUser> Account::user() const
{
    if (!session_)
        return std::nullopt;
    return AccountUser::of(*session_);
}

QCoro::Task<> Account::load()
{
    if (loaded_)
        co_return;
    if (reading_) {
        co_await qCoro(this, &Account::keychainAnswered);
        co_return;
    }
    reading_ = true;
    const quint64 generation = sessionGeneration_;
    const QPointer<Account> self(this);
    const SessionKeychain::Read read = co_await keychain_->load();
    if (!self)
        co_return;
    reading_ = false;
    if (generation != sessionGeneration_) {
        // A session was set or ended while the keychain answered: it is newer than the item.
    } else if (read.status == SecretStatus::Unavailable) {
        // loaded_ stays false after a failed read, so the next call to load tries the keychain
        // again.
        qCWarning(lcAccount, "session keychain read failed: %s", qUtf8Printable(read.error));
    } else {
        ++sessionGeneration_;
        session_ = read.session;
        loaded_ = true;
        emit loadedChanged();
        if (session_)
            emit userChanged();
        // A stored session with no stored mode: the user signed in before modes existed.
        if (session_ && !storedString(defaults_, kSyncMode))
            setSyncMode(kCloud);
    }
    emit keychainAnswered();
}

// Not a coroutine itself: the session, the generation and the signals are done when it returns,
// and the task it hands back covers just the keychain write. renew relies on this to release its
// waiters before the write ends.
QCoro::Task<bool> Account::assign(std::optional<CloudSession> session)
{
    const std::optional<AccountUser> before = user();
    ++sessionGeneration_;
    session_ = std::move(session);
    // An assigned session counts as loaded, or a later load would read the keychain and replace
    // it.
    if (!loaded_) {
        loaded_ = true;
        emit loadedChanged();
    }
    // The comparison covers what AccountUser::of takes from the session, so a renewal that changes
    // nothing but tokens sends no signal.
    if (user() != before)
        emit userChanged();
    std::optional<CloudSession> saving = session_;
    return keychain_->save(std::move(saving));
}

QCoro::Task<> Account::setSession(std::optional<CloudSession> session)
{
    co_await assign(std::move(session));
}

// Writes the setting, clears the last sync time and calls onSyncModeChange, if set, even when the
// mode stays the same; syncModeChanged alone needs a real change.
void Account::setSyncMode(const QString& mode)
{
    const bool changed = mode != syncMode_;
    syncMode_ = mode;
    ++modeAssignments_;
    defaults_.setValue(kSyncMode, mode);
    if (changed)
        emit syncModeChanged();
    setLastSync(std::nullopt);
    if (onSyncModeChange)
        onSyncModeChange();
}

void Account::setMessage(std::optional<QString> message)
{
    if (message == message_)
        return;
    message_ = std::move(message);
    emit messageChanged();
}

void Account::setLastSync(std::optional<qint64> ms)
{
    if (ms == lastSync_)
        return;
    lastSync_ = ms;
    emit lastSyncChanged();
}

void Account::setLinked(QStringList linked)
{
    if (linked == linked_)
        return;
    linked_ = std::move(linked);
    emit linkedChanged();
}

// Yields nothing when nobody is signed in or the renewal brought no token, and throws when the
// renewal failed with an exception. Loading comes first, since a session still in the keychain
// would look like no session.
QCoro::Task<std::optional<QString>> Account::validAccessToken()
{
    const QPointer<Account> self(this);
    co_await load();
    if (!self)
        co_return std::nullopt;
    // A copy of the pointer: renew resets renewal_ before it wakes the waiters, and the gate must
    // outlive that.
    if (const std::shared_ptr<RenewalGate> gate = renewal_) {
        if (!gate->done)
            co_await qCoro(gate.get(), &RenewalGate::ended);
        if (gate->error)
            std::rethrow_exception(gate->error);
        co_return std::optional<QString>(gate->token);
    }
    if (!session_)
        co_return std::nullopt;
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    if (session_->usableAt(nowSeconds()))
        co_return std::optional<QString>(session_->access);
    co_return co_await renew();
}

void Account::distrustAccessToken(const QString& token)
{
    // Matching on the token protects a newer session: a late rejection of token A changes nothing
    // once the session holds B. The expiry is zeroed in memory for the usableAt check of the next
    // validAccessToken; the keychain is not written.
    if (session_ && session_->access == token)
        session_->expires = 0;
}

QCoro::Task<std::optional<QString>> Account::renew()
{
    const auto gate = std::make_shared<RenewalGate>();
    // Published before the first co_await, so callers that arrive during the request join it
    // instead of starting a second renewal with the same session.
    renewal_ = gate;
    const QPointer<Account> self(this);
    const quint64 generation = sessionGeneration_;
    CloudSession old = *session_;
    std::function<double()> now = [self] { return self ? self->nowSeconds() : 0.0; };
    std::optional<Renewal> renewal;
    std::exception_ptr error;
    try {
        renewal = co_await renewSession(*backend_, std::move(old), std::move(now));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        gate->finish();
        co_return std::nullopt;
    }
    // Cleared before finish, so a waiter that asks again right away does not join a renewal that
    // has ended.
    renewal_.reset();

    std::optional<QCoro::Task<bool>> saving;
    // If the renewal started at generation 4 and a sign-in made it 5, the answer is dropped. This
    // test comes before the one for error, so a failure of the old renewal is dropped as well.
    if (generation != sessionGeneration_) {
        // The session was ended or replaced meanwhile: the answer belongs to a session
        // that is gone, and changes nothing.
        if (session_ && session_->usableAt(nowSeconds()))
            gate->token = session_->access;
    } else if (error) {
        gate->error = error;
    } else if (renewal->outcome == Renewal::Outcome::Renewed) {
        // Taken before the next line moves the session away. An outcome that is neither Renewed
        // nor Refused passes through with no token and keeps the session.
        gate->token = renewal->session->access;
        saving = assign(std::move(renewal->session));
    } else if (renewal->outcome == Renewal::Outcome::Refused) {
        // The refresh token is no longer accepted: signed out, nothing else changes.
        saving = assign(std::nullopt);
    }
    gate->finish();
    if (saving)
        co_await std::move(*saving);
    // From here on the gate alone is read, because the account may have gone during the keychain
    // write.
    if (gate->error)
        std::rethrow_exception(gate->error);
    co_return std::optional<QString>(gate->token);
}

// Failures are swallowed and leave the linked providers as they were, as does a reply that is not
// an object.
QCoro::Task<> Account::refreshUser()
{
    const QPointer<Account> self(this);
    std::optional<QString> token;
    try {
        token = co_await validAccessToken();
    } catch (...) {
        co_return;
    }
    if (!self || !token || !session_)
        co_return;
    const QString userId = session_->userId;
    QString method = QStringLiteral("GET");
    QString path = QStringLiteral("/auth/v1/user");
    Supabase::Query query;
    std::optional<QJsonValue> body;
    std::optional<QJsonValue> reply;
    try {
        reply = co_await backend_->request(std::move(method), std::move(path), std::move(query),
                                           std::move(body), std::move(token));
    } catch (...) {
        co_return;
    }
    // The identities belong to the user who asked: not to a later one, nor to nobody.
    if (!self || !session_ || session_->userId != userId)
        co_return;
    if (reply && reply->isObject())
        setLinked(linkedProviders(reply->toObject()));
}

// Runs the onSignOut handler while the session still exists, then tells the backend, then clears
// the local state. Clearing first would leave the handler without a session and the logout request
// without a token.
QCoro::Task<> Account::signOut()
{
    if (ending_)
        co_return;
    const QPointer<Account> self(this);
    // Lives in the coroutine's frame, so ending_ stays true across the waits and falls at
    // whichever co_return ends the call.
    const FlagGuard busy(self, ending_);
    if (onSignOut) {
        // A copy, so the function object survives if the account goes away or onSignOut is
        // replaced while it runs.
        const auto handler = onSignOut;
        co_await handler(false);
        if (!self)
            co_return;
    }
    if (session_) {
        // The stored access token as it is: a sign-out does not renew first.
        QString method = QStringLiteral("POST");
        QString path = QStringLiteral("/auth/v1/logout");
        Supabase::Query query;
        std::optional<QJsonValue> body;
        std::optional<QString> token = session_->access;
        try {
            co_await backend_->request(std::move(method), std::move(path), std::move(query),
                                       std::move(body), std::move(token));
        } catch (...) {
            // The local sign-out goes on whatever the backend answered.
        }
        if (!self)
            co_return;
    }
    co_await assign(std::nullopt);
    if (!self)
        co_return;
    // Needed besides setSyncMode, which clears the time too but runs below only for the cloud
    // mode; other modes are kept.
    setLastSync(std::nullopt);
    setLinked({});
    if (syncMode_ == kCloud)
        setSyncMode(kOff);
}

// Unlike signOut, this may renew the token first, and the handler runs after the session is
// cleared, with true as its argument.
QCoro::Task<> Account::deleteAccount()
{
    if (ending_)
        co_return;
    const QPointer<Account> self(this);
    const FlagGuard busy(self, ending_);
    // A failed renewal and a failed procedure call end alike; no token (no session, or one
    // the backend just refused) ends silently.
    bool failed = false;
    bool deleted = false;
    try {
        std::optional<QString> token = co_await validAccessToken();
        if (self && token) {
            QString method = QStringLiteral("POST");
            QString path = QStringLiteral("/rest/v1/rpc/delete_my_account");
            Supabase::Query query;
            std::optional<QJsonValue> body = QJsonValue(QJsonObject());
            co_await backend_->request(std::move(method), std::move(path), std::move(query),
                                       std::move(body), std::move(token));
            // Reached only if the request did not throw. With neither flag set there was no token,
            // and the call ends without a message.
            deleted = true;
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        setMessage(deleteFailedText);
    if (!deleted)
        co_return;
    co_await assign(std::nullopt);
    if (self && onSignOut) {
        const auto handler = onSignOut;
        co_await handler(true);
    }
}

} // namespace moxiwell

#include "account.moc"
