// The account's sign-in flows: Google in the system browser, the backend sign-in with an
// identity token, linking a further identity, and Apple, which this system does not offer.
#include "cloud/account/account.h"

#include "calendar/google/google_config.h"
#include "calendar/google/google_http.h"
#include "cloud/account/google_signin.h"
#include "cloud/backend/supabase.h"
#include "model/app_log.h"
#include "platform/browser_signin/browser_signin.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>

namespace moxiwell {

namespace {

// Carries only the warning that the browser sign-in could not start; failures logged as critical
// go to appLog instead.
Q_LOGGING_CATEGORY(lcSignIn, "moxiwell.account.signin")

const QString kGoogle = QStringLiteral("google");
const QString kApple = QStringLiteral("apple");

// Whether the backend refused a link because the project does not allow linking a further
// identity (its "manual linking" setting, off in a new project).
bool linkingDisabled(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind the exception_ptr is recovered. `error` must not be null,
    // which link() ensures by asking only once it holds an error. Anything but a backend Failure,
    // such as a transport error, gives false and so the general link message.
    try {
        std::rethrow_exception(error);
    } catch (const Supabase::Failure& failure) {
        // A body that is not a JSON object parses to an empty object, whose error_code reads as an
        // empty text; the comparison is then false and no second error arises here.
        const QJsonObject reply = QJsonDocument::fromJson(failure.body().toUtf8()).object();
        return reply.value(QLatin1String("error_code")).toString()
            == QLatin1String("manual_linking_disabled");
    } catch (...) {
        return false;
    }
}

} // namespace

bool Account::googleSignInRunning() const
{
    return browser_->running();
}

void Account::signInWithApple()
{
    // The flow ends at once on its error path: nothing to link.
    linking_ = false;
    setMessage(appleUnavailableText);
}

void Account::signInWithGoogle()
{
    // Reads and clears the flag in one step. From here the intent travels by value through the
    // flow's coroutines, so a later setLinking() affects only the next flow.
    const Intent intent = std::exchange(linking_, false) ? Intent::Link : Intent::SignIn;
    setMessage(std::nullopt);
    runGoogleFlow(intent); // runs on; it ends by itself
}

QCoro::Task<> Account::runGoogleFlow(Intent intent)
{
    // Taken before anything can suspend. If flow 1 waits for the browser and the user starts
    // again, the counter becomes 2; when flow 1 resumes, 1 != 2 and it returns without touching
    // the message or the session.
    const quint64 flow = ++googleFlow_;
    const GoogleConfig config = GoogleConfig::fromSettings(defaults_);
    // The counter has already advanced, so the flow cancelled here is also outdated and cannot
    // replace the message set below.
    if (const std::optional<QString> problem = config.problem()) {
        browser_->cancel(); // the flow under way still ends
        qCCritical(appLog, "google sign-in failed: %s", qUtf8Printable(*problem));
        setMessage(googleFailedText);
        co_return;
    }
    const GoogleSignInSecrets secrets = GoogleSignInSecrets::make(&secureRandomBytes);
    // The redirect address is known only when the browser sign-in calls the builder, which has
    // been moved away by then. The shared pointer lets the builder hand the address back to this
    // coroutine, because the code exchange must name the same address as the authorisation page
    // did.
    auto redirect = std::make_shared<QUrl>();
    BrowserSignIn::UrlBuilder page = [config, secrets, redirect](const QUrl& redirectUri,
                                                                 const QString& state) {
        *redirect = redirectUri;
        return googleSignInUrl(config, redirectUri, secrets.challenge, secrets.hashedNonce,
                               state);
    };
    QString title = QStringLiteral("Вхід у Moxiwell");
    const QPointer<Account> self(this);
    const SignInOutcome outcome = co_await browser_->signIn(std::move(title), std::move(page));
    // The account may have been destroyed during the wait, so `self` is tested first: reading
    // googleFlow_ is valid only while the account exists. The same order is kept after the
    // exchange.
    if (!self || flow != googleFlow_)
        co_return; // a newer flow took over
    QUrl redirectUri = *redirect;
    QCoro::Task<> callback = googleCallback(outcome, secrets, std::move(redirectUri), intent, flow);
    co_await std::move(callback);
}

QCoro::Task<> Account::googleCallback(SignInOutcome outcome, GoogleSignInSecrets secrets,
                                      QUrl redirect, Intent intent, quint64 flow)
{
    // Only Redirected goes on past the switch. Cancelled leaves the message as signInWithGoogle()
    // cleared it, while Failed puts a text there.
    switch (outcome.kind) {
    case SignInOutcome::Kind::Cancelled:
        co_return; // the user closed the window or pressed Cancel
    case SignInOutcome::Kind::Failed:
        qCWarning(lcSignIn, "google sign-in could not start: %s", qUtf8Printable(outcome.error));
        setMessage(googleFailedText);
        co_return;
    case SignInOutcome::Kind::Redirected:
        break;
    }
    const std::optional<QString> code = outcome.item(QStringLiteral("code"));
    if (!code || code->isEmpty()) {
        // Google's own answer, such as error=access_denied.
        setMessage(googleFailedText);
        co_return;
    }
    QCoro::Task<> exchange =
        exchangeGoogleCode(*code, std::move(secrets), std::move(redirect), intent, flow);
    co_await std::move(exchange);
}

QCoro::Task<> Account::exchangeGoogleCode(QString code, GoogleSignInSecrets secrets,
                                          QUrl redirect, Intent intent, quint64 flow)
{
    const QPointer<Account> self(this);
    const GoogleConfig config = GoogleConfig::fromSettings(defaults_);
    QString idToken;
    // The error is kept and handled after the try block, so the check for a destroyed account or a
    // newer flow comes before both outcomes. An outdated flow therefore neither logs nor shows its
    // failure.
    std::exception_ptr error;
    try {
        // Redirects are not followed, and only https or loopback http is reached.
        QCoro::Task<HttpAnswer> exchanging =
            exchangeAuthorizationCode(*googleNetwork_, config, code, secrets.verifier, redirect);
        const HttpAnswer answer = co_await std::move(exchanging);
        // The status is not looked at: Google's error replies are JSON too, and a reply
        // without an identity token fails either way.
        QJsonParseError parsing;
        const QJsonDocument reply = QJsonDocument::fromJson(answer.body, &parsing);
        if (parsing.error != QJsonParseError::NoError)
            throw Supabase::Error(parsing.errorString());
        const QJsonValue token = reply.object().value(QLatin1String("id_token"));
        // Status 0 stands for a failure without a backend HTTP status. A reply of
        // {"error":"invalid_grant"} becomes the description HTTP 0: {"error":"invalid_grant"}. A
        // JSON array has no object, so it ends here too, with an empty text after the colon.
        if (!reply.isObject() || !token.isString())
            throw Supabase::Failure(0, googleReplyErrorText(reply.object()));
        idToken = token.toString();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || flow != googleFlow_)
        co_return;
    if (error) {
        qCCritical(appLog, "google sign-in failed: %s", qUtf8Printable(failureText(error)));
        setMessage(googleFailedText);
        co_return;
    }
    QJsonObject body{{QStringLiteral("provider"), kGoogle},
                     {QStringLiteral("id_token"), idToken},
                     {QStringLiteral("nonce"), secrets.rawNonce}};
    QCoro::Task<> signingIn =
        signIn(QStringLiteral("id_token"), std::move(body), kGoogle, std::nullopt, intent);
    co_await std::move(signingIn);
}

QCoro::Task<> Account::signIn(QString grant, QJsonObject body, QString provider,
                              std::optional<QString> name, Intent intent)
{
    // A linking flow uses nothing but the body: link() sets its own grant, and the provider and
    // name are dropped.
    if (intent == Intent::Link) {
        co_await link(std::move(body));
        co_return;
    }
    const QPointer<Account> self(this);
    std::optional<CloudSession> session;
    std::exception_ptr error;
    try {
        QString method = QStringLiteral("POST");
        QString path = QStringLiteral("/auth/v1/token");
        Supabase::Query query{{QStringLiteral("grant_type"), grant}};
        std::optional<QJsonValue> sent = QJsonValue(body);
        // No token is passed, so request() authorises with the project's key; there may be no
        // signed-in user yet.
        const std::optional<QJsonValue> reply = co_await backend_->request(
            std::move(method), std::move(path), std::move(query), std::move(sent));
        if (!self)
            co_return;
        session = CloudSession::fromReply(reply, provider, name, nowSeconds());
        // An answer that yields no session counts as a failure, even with a 2xx status. Nothing
        // has been assigned so far, so the previous session is untouched on every error path.
        if (!session)
            throw Supabase::Failure(0, QStringLiteral("no session"));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        qCCritical(appLog, "sign-in failed: %s", qUtf8Printable(failureText(error)));
        setMessage(signInFailedText);
        co_return;
    }
    // Copied before the session is moved into assign(); the name update below needs the token of
    // this very sign-in.
    const QString access = session->access;
    // The session must be in place before the mode changes and the hooks run, since they may start
    // work that needs it. The returned bool is not looked at, so the sign-in goes on whatever it
    // says.
    co_await assign(std::move(session));
    if (!self)
        co_return;
    if (provider == kApple && name) {
        // Best effort: the name shows in the account, and a failure changes nothing.
        QString method = QStringLiteral("PUT");
        QString path = QStringLiteral("/auth/v1/user");
        std::optional<QJsonValue> sent = QJsonValue(QJsonObject{
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("full_name"), *name}}}});
        Supabase::Query query;
        std::optional<QString> token = access;
        try {
            co_await backend_->request(std::move(method), std::move(path), std::move(query),
                                       std::move(sent), std::move(token));
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    // Only "off" is replaced; a user who chose "icloud" keeps it. setSyncMode() also clears
    // lastSync and runs onSyncModeChange, so that hook comes before onSignIn.
    if (syncMode_ == QLatin1String("off"))
        setSyncMode(QStringLiteral("cloud"));
    if (onSignIn)
        onSignIn();
    // onSignIn is code installed from outside, so the account is checked again before its next
    // member call.
    if (!self)
        co_return;
    co_await refreshUser();
}

QCoro::Task<> Account::link(QJsonObject body)
{
    const QPointer<Account> self(this);
    std::exception_ptr error;
    try {
        // This may renew the token and can throw a passing failure; inside the try, that ends in
        // the link message. Without a token the link ends silently, also when the backend has just
        // refused the renewal.
        std::optional<QString> token = co_await validAccessToken();
        if (!self || !token)
            co_return; // no session: nothing to link to
        // Together with the user's own token in the request, this asks the backend to attach the
        // identity to that user rather than sign in with it.
        body.insert(QStringLiteral("link_identity"), true);
        QString method = QStringLiteral("POST");
        QString path = QStringLiteral("/auth/v1/token");
        Supabase::Query query{{QStringLiteral("grant_type"), QStringLiteral("id_token")}};
        std::optional<QJsonValue> sent = QJsonValue(body);
        // The reply's session is not taken: the signed-in session stays.
        co_await backend_->request(std::move(method), std::move(path), std::move(query),
                                   std::move(sent), std::move(token));
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        qCCritical(appLog, "link failed: %s", qUtf8Printable(failureText(error)));
        setMessage(linkingDisabled(error) ? linkDisabledText : linkFailedText);
        co_return;
    }
    co_await refreshUser();
}

} // namespace moxiwell
