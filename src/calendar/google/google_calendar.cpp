/*
 * Keeps one Google account's OAuth tokens in memory and in the keychain: connect obtains them
 * through the browser, accessToken hands out and renews the access token, and disconnect drops and
 * revokes them. setTokens changes tokens, e-mail and state together and raises generation_, by
 * which a slow keychain read notices that its result is outdated. Keychain writes queue behind one
 * another through lastWrite_. Calls that need the stored tokens await ensureLoaded first, and
 * after each wait the code checks again whatever may have changed meanwhile.
 */
#include "calendar/google/google_calendar.h"

#include "calendar/google/google_http.h"
#include "platform/browser_signin/browser_signin.h"
#include "platform/secrets/secrets.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QPointer>

#include <QCoroSignal>

namespace moxiwell {

Q_LOGGING_CATEGORY(lcGoogle, "moxiwell.google")

namespace {

const QString keychainUnavailable = QStringLiteral("Google keychain unavailable");

// A token endpoint's answer: its JSON object when the status is 200; otherwise a failure with
// Google's error_description (or "Google <status>") and its error code.
QJsonObject tokenAnswer(const HttpAnswer& answer)
{
    // A body that is no JSON object gives an empty object, so a 200 answer can come back without
    // members; callers check each one they need.
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    if (answer.status == 200)
        return object;
    const QJsonValue description = object.value(QLatin1String("error_description"));
    const QJsonValue error = object.value(QLatin1String("error"));
    // The error code travels with the failure because accessToken tells a refused grant from other
    // errors by it.
    throw GoogleFailure(description.isString()
                            ? description.toString()
                            : QStringLiteral("Google %1").arg(answer.status),
                        error.isString() ? std::optional<QString>(error.toString())
                                         : std::nullopt);
}

} // namespace

// Opened when one keychain write has finished: the next write waits for it, so the item
// ends as the last assignment of the tokens left it.
class GoogleCalendar::WriteGate : public QObject {
    Q_OBJECT

public:
    // Set before opened() is emitted and tested before waiting: a writer that comes after the
    // signal would otherwise wait forever.
    bool open = false;

signals:
    void opened();
};

GoogleCalendar::GoogleCalendar(GoogleConfig config, Secrets& secrets, BrowserSignIn& signIn,
                               QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), config_(std::move(config)), secrets_(secrets), signIn_(signIn),
      network_(network)
{
    if (!network_) {
        ownNetwork_ = std::make_unique<QNetworkAccessManager>();
        network_ = ownNetwork_.get();
    }
    clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    random_ = &secureRandomBytes;
    // Started once the members are set up and not awaited; the read goes on after the constructor
    // returns, and loaded() waits for its answer.
    ensureLoaded();
}

// Defined here because the unique_ptr member needs the complete QNetworkAccessManager, which the
// header only declares.
GoogleCalendar::~GoogleCalendar() = default;

double GoogleCalendar::nowSeconds() const
{
    // The clock counts milliseconds, while token expiry is kept in seconds.
    return static_cast<double>(clock_()) / 1000.0;
}

QCoro::Task<> GoogleCalendar::loaded()
{
    if (!answered_)
        co_await qCoro(this, &GoogleCalendar::keychainAnswered);
}

QCoro::Task<> GoogleCalendar::ensureLoaded()
{
    // A failed read leaves the state Unknown, so the next call gets past this line and asks the
    // keychain again.
    if (state_ != State::Unknown)
        co_return;
    // Concurrent callers share the read under way. They return whatever it answered, so they must
    // still check the state.
    if (reading_) {
        co_await qCoro(this, &GoogleCalendar::keychainAnswered);
        co_return;
    }
    reading_ = true;
    const quint64 generation = generation_;
    QString account = keychainAccount();
    // The wait can outlast this object. The pointer lives in the coroutine's frame and turns null
    // when the object is destroyed, so no member may be touched before it is checked.
    const QPointer<GoogleCalendar> self(this);
    const SecretResult read = co_await secrets_.read(std::move(account));
    if (!self)
        co_return; // the client went away while the keychain answered
    reading_ = false;
    answered_ = true;
    // Tokens assigned while the read ran (a connect, a disconnect) are newer than the item.
    if (generation == generation_) {
        switch (read.status) {
        case SecretStatus::Ok:
            // An item that does not read as tokens is ignored: not connected.
            setTokens(Tokens::fromJson(read.data));
            break;
        case SecretStatus::Missing:
            // A missing item is a definite answer, Disconnected; an unavailable keychain is not,
            // and leaves the state Unknown.
            setTokens(std::nullopt);
            break;
        case SecretStatus::Unavailable:
            qCWarning(lcGoogle, "google keychain read failed: %s", qUtf8Printable(read.error));
            break;
        }
    }
    // Emitted on failure and for an outdated result as well, since waiting callers have no other
    // way to go on.
    emit keychainAnswered();
}

void GoogleCalendar::setTokens(std::optional<Tokens> value)
{
    ++generation_;
    tokens_ = std::move(value);
    email_ = tokens_ ? std::optional<QString>(tokens_->email) : std::nullopt;
    const State state = tokens_ ? State::Connected : State::Disconnected;
    // Compared before state_ is overwritten. All members are assigned before the first signal, so
    // a slot that reads them sees one consistent account.
    const bool stateChanges = state != state_;
    state_ = state;
    emit emailChanged();
    if (stateChanges)
        emit stateChanged();
}

QCoro::Task<bool> GoogleCalendar::save(std::optional<Tokens> value)
{
    // Each call takes the gate of the write before it and leaves its own for the next, before
    // anything is awaited. With writes A, B and C, B waits for A and C waits for B, in the order
    // of the calls.
    auto previous = std::exchange(lastWrite_, std::make_shared<WriteGate>());
    // This shared pointer keeps the gate alive after a later save has replaced lastWrite_.
    const auto mine = lastWrite_;
    const QPointer<GoogleCalendar> self(this);
    if (previous && !previous->open)
        co_await qCoro(previous.get(), &WriteGate::opened);
    QString account = keychainAccount();
    SecretResult result;
    // If the client went away while waiting, the keychain is not touched, but the code still runs
    // on to open the gate. After the write below only locals are used, so the object may go away
    // during it too.
    if (!self) {
        result.error = QStringLiteral("the Google client went away");
    } else if (value) {
        QByteArray json = value->toJson();
        result = co_await secrets_.write(std::move(account), std::move(json));
    } else {
        // No value means no account: the item is deleted rather than written empty.
        result = co_await secrets_.remove(std::move(account));
    }
    if (!result.ok())
        qCWarning(lcGoogle, "google keychain write failed: %s", qUtf8Printable(result.error));
    mine->open = true;
    emit mine->opened();
    co_return result.ok();
}

void GoogleCalendar::keep(std::optional<Tokens> value)
{
    // Memory changes at once and the keychain follows, the reverse of connect. setTokens gets a
    // copy because save still needs the value.
    setTokens(value);
    save(std::move(value)); // runs on; a failure is logged and the tokens stay in memory
}

QUrl GoogleCalendar::authorizationUrl(const GoogleConfig& config, const QUrl& redirect,
                                      const QString& challenge, const QString& state)
{
    const QString scopes = QString::fromUtf8(
        "openid email https://www.googleapis.com/auth/calendar.calendarlist.readonly "
        "https://www.googleapis.com/auth/calendar.events");
    // "offline" asks for a refresh token, and "consent" makes Google issue one again for an
    // account that has already agreed; connect refuses an answer without it.
    const QByteArray query = formBody({{QStringLiteral("client_id"), config.clientId},
                                       {QStringLiteral("redirect_uri"), redirect.toString()},
                                       {QStringLiteral("response_type"), QStringLiteral("code")},
                                       {QStringLiteral("scope"), scopes},
                                       {QStringLiteral("code_challenge"), challenge},
                                       {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                       {QStringLiteral("access_type"), QStringLiteral("offline")},
                                       {QStringLiteral("prompt"), QStringLiteral("consent select_account")},
                                       {QStringLiteral("state"), state}});
    QUrl url = config.authEndpoint();
    // formBody has already percent-encoded the text, so it is parsed strictly instead of being
    // corrected.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QCoro::Task<bool> GoogleCalendar::connect()
{
    if (const auto problem = config_.problem()) {
        signIn_.cancel(); // a connect under way still ends
        throw Failure(*problem);
    }
    // Only the challenge goes into the page's address. The verifier stays here until the code is
    // exchanged, which ties the exchange to this sign-in.
    const Pkce pkce = pkceFrom(random_(32));
    // The redirect address is known only when the sign-in builds its page, yet the exchange must
    // name the same one. The builder is moved away, so both sides share this object.
    auto redirect = std::make_shared<QUrl>();
    const GoogleConfig config = config_;
    QString title = QStringLiteral("Google Calendar");
    BrowserSignIn::UrlBuilder page = [config, pkce, redirect](const QUrl& redirectUri,
                                                              const QString& state) {
        *redirect = redirectUri;
        return authorizationUrl(config, redirectUri, pkce.challenge, state);
    };
    const SignInOutcome outcome = co_await signIn_.signIn(std::move(title), std::move(page));
    switch (outcome.kind) {
    // Cancelling is a normal outcome, not a failure, and leaves the tokens held before as they
    // are.
    case SignInOutcome::Kind::Cancelled:
        co_return false;
    case SignInOutcome::Kind::Failed:
        throw Failure(outcome.error);
    case SignInOutcome::Kind::Redirected:
        break;
    }
    const std::optional<QString> code = outcome.item(QStringLiteral("code"));
    if (!code || code->isEmpty())
        throw Failure(QStringLiteral("Google returned no code"));

    QCoro::Task<HttpAnswer> exchanging =
        exchangeAuthorizationCode(*network_, config_, *code, pkce.verifier, *redirect);
    const HttpAnswer exchanged = co_await std::move(exchanging);
    const QJsonObject answer = tokenAnswer(exchanged);
    const QJsonValue refresh = answer.value(QLatin1String("refresh_token"));
    const QJsonValue access = answer.value(QLatin1String("access_token"));
    // Both tokens are required: without a refresh token the account would stop working when the
    // access token expires.
    if (!refresh.isString() || !access.isString())
        throw Failure(QStringLiteral("Google returned no refresh token"));
    const QJsonValue expiresIn = answer.value(QLatin1String("expires_in"));
    const QJsonValue idToken = answer.value(QLatin1String("id_token"));
    // Taken after the answer came. At 1000 s with expires_in 3599 the token expires at 4599, and
    // accessToken renews it from 4539 on; without expires_in one hour is assumed.
    const double now = nowSeconds();
    const Tokens tokens{refresh.toString(), access.toString(),
                        now + (expiresIn.isDouble() ? expiresIn.toDouble() : 3600.0),
                        emailFromIdToken(idToken.isString()
                                             ? std::optional<QString>(idToken.toString())
                                             : std::nullopt)};
    // Stored first: an account the keychain did not keep would be lost at the next start.
    std::optional<Tokens> keeping = tokens;
    if (!co_await save(std::move(keeping)))
        throw Failure(keychainUnavailable);
    // Reached only after the keychain has accepted the tokens, so until then the earlier account
    // stays in use.
    setTokens(tokens);
    co_return true;
}

QCoro::Task<> GoogleCalendar::disconnect()
{
    // While the keychain has not answered, ask once more: the grant is revoked only when
    // its refresh token is known.
    co_await ensureLoaded();
    // Copied before the next line clears it, as the revocation needs the refresh token.
    const std::optional<Tokens> old = tokens_;
    // Cleared before the keychain is awaited, so a call made meanwhile already finds no account.
    setTokens(std::nullopt);
    std::optional<Tokens> none;
    co_await save(std::move(none));
    // Not awaited: disconnecting is complete once the local tokens are dropped, whatever Google
    // answers.
    if (old)
        revoke(old->refresh);
}

void GoogleCalendar::revoke(const QString& token)
{
    // The token goes in the form body: in the URL it would reach Qt's error texts and
    // proxies' logs.
    QNetworkRequest request(config_.revokeEndpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // The lambda captures nothing and takes its arguments by value, so they live in the
    // coroutine's frame. Captures would belong to the lambda object, which is gone when revoke
    // returns.
    auto send = [](QNetworkAccessManager* network, QNetworkRequest request,
                   QByteArray body) -> QCoro::Task<> {
        try {
            QByteArray method("POST");
            co_await sendToGoogle(*network, std::move(request), std::move(method), std::move(body));
        } catch (const GoogleFailure&) {
            // The grant stays at Google; nothing here can do more.
        }
    };
    QByteArray body = formBody({{QStringLiteral("token"), token}});
    send(network_, request, std::move(body));
}

QCoro::Task<QString> GoogleCalendar::accessToken()
{
    co_await ensureLoaded();
    // Still Unknown after the read means that the keychain could not answer, which is not the same
    // as having no account.
    if (state_ == State::Unknown)
        throw Failure(keychainUnavailable);
    if (!tokens_)
        throw Failure(QStringLiteral("Google Calendar is not connected"));
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    if (tokens_->expires - 60 > nowSeconds())
        co_return QString(tokens_->access);

    // The copy identifies the grant this renewal belongs to; tokens_ may be cleared or replaced
    // while the request runs.
    const QString refresh = tokens_->refresh;
    QJsonObject answer;
    try {
        QList<QPair<QString, QString>> params;
        params.append({QStringLiteral("refresh_token"), refresh});
        params.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
        answer = co_await tokenRequest(params);
    } catch (const GoogleFailure& failure) {
        // Google no longer accepts the grant: the account counts as disconnected, unless it
        // was disconnected or connected anew meanwhile.
        if (failure.code() == QStringLiteral("invalid_grant") && tokens_ && tokens_->refresh == refresh)
            keep(std::nullopt);
        // Other failures, such as a lost connection, pass through with the tokens kept, so a later
        // call can try again.
        throw;
    }
    // An answer for an earlier grant must not overwrite a new account's tokens or bring back a
    // disconnected one.
    if (!tokens_ || tokens_->refresh != refresh)
        throw Failure(QStringLiteral("Google Calendar was disconnected"));
    const QJsonValue access = answer.value(QLatin1String("access_token"));
    // An empty token would fail every call with 401 until it expires: keep the old one.
    if (!access.isString() || access.toString().isEmpty())
        throw Failure(QStringLiteral("Google returned no access token"));
    const QJsonValue expiresIn = answer.value(QLatin1String("expires_in"));
    // Starts from the held tokens so that the refresh token and e-mail carry over; only the access
    // token and its expiry change.
    Tokens renewed = *tokens_;
    renewed.access = access.toString();
    renewed.expires = nowSeconds() + (expiresIn.isDouble() ? expiresIn.toDouble() : 3600.0);
    // The keychain write is not awaited, so the caller gets the token without waiting for it.
    keep(renewed);
    co_return renewed.access;
}

QCoro::Task<QJsonObject> GoogleCalendar::tokenRequest(QList<QPair<QString, QString>> params)
{
    QCoro::Task<HttpAnswer> posting = postToTokenEndpoint(*network_, config_, std::move(params));
    const HttpAnswer answer = co_await std::move(posting);
    // Throws GoogleFailure for a status other than 200, so callers receive only the object of a
    // successful answer.
    co_return tokenAnswer(answer);
}

} // namespace moxiwell

#include "google_calendar.moc"
