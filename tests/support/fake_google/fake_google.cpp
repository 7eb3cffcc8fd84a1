/*
 * Serves Google's sign-in, token, revocation, key and calendar endpoints from an HTTP server on a
 * loopback port. Every request is copied into a Request and goes through dispatch(), which records
 * it, plays a reply queued by failNext() if there is one, and otherwise picks the endpoint. A
 * sign-in runs from authorize(), which stores a code, to token(), which trades it for tokens, to
 * api(), which checks them. Server threads and the test share the state under mutex_: dispatch()
 * holds it while the endpoint functions run, so these must not lock it again.
 */
#include "support/fake_google/fake_google.h"

#include "calendar/google/google_mapping.h"

#include "support/signing_key.h"

#include <httplib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDateTime>
#include <QJsonObject>

#include <algorithm>

namespace moxiwell::test {

namespace {

// Without padding, the 32 bytes of a SHA-256 hash become 43 characters, the length authorize()
// demands of a code challenge.
std::string base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// One key for every fake in the process: making an RSA key takes a while, and what each
// fake's tokens need is only that they verify against the key it publishes.
const SigningKey& signingKey()
{
    static const SigningKey key;
    return key;
}

std::string json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

FakeGoogle::Reply oauthError(int status, const char* error, const char* description)
{
    return {status,
            json({{QStringLiteral("error"), QString::fromLatin1(error)},
                  {QStringLiteral("error_description"), QString::fromLatin1(description)}})};
}

// A missing parameter and an empty one both give an empty string. Where the difference matters, as
// for the nonce in authorize(), the caller has to look at the map itself.
std::string first(const FakeGoogle::Params& params, const std::string& name)
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Uses httplib's own parser, which also decodes percent escapes and turns a plus into a space.
FakeGoogle::Params parsed(const std::string& text)
{
    httplib::Params params;
    httplib::detail::parse_query_text(text, params);
    return FakeGoogle::Params(params.begin(), params.end());
}

} // namespace

std::string FakeGoogle::Request::queryValue(const std::string& name) const
{
    return first(query, name);
}

std::string FakeGoogle::Request::formValue(const std::string& name) const
{
    return first(form, name);
}

FakeGoogle::FakeGoogle() : server_(std::make_unique<httplib::Server>())
{
    const auto handle = [this](const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = in.method;
        request.path = in.path;
        request.target = in.target;
        // Query and form are parsed separately, since httplib puts both into one set of
        // parameters. That lets token() and revoke() refuse parameters sent in the URL.
        const auto mark = in.target.find('?');
        if (mark != std::string::npos)
            request.query = parsed(in.target.substr(mark + 1));
        // The type must match exactly; with a charset appended the form stays empty and the
        // parameters count as missing.
        if (in.get_header_value("Content-Type") == "application/x-www-form-urlencoded")
            request.form = parsed(in.body);
        for (const auto& [name, value] : in.headers)
            request.headers[name] = value;
        request.body = in.body;
        const Reply reply = dispatch(request);
        out.status = reply.status;
        if (!reply.location.empty())
            out.set_header("Location", reply.location);
        out.set_content(reply.body, reply.contentType.c_str());
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    server_->Put(".*", handle);
    server_->Patch(".*", handle);
    server_->Delete(".*", handle);
    // The system picks a free port, so several fakes can run at once. Binding before the thread
    // starts means port_ is set, and base() usable, when the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the server runs would be lost, and the thread never end.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeGoogle::~FakeGoogle()
{
    // A token request held by holdTokens() would keep its server thread waiting, and the join
    // below would never return. It has to be let go first.
    release();
    server_->stop();
    thread_.join();
}

QString FakeGoogle::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

GoogleConfig FakeGoogle::config() const
{
    // One server plays all of Google's hosts, so the three addresses are the same.
    const QUrl url(base());
    return {url, url, url, QString::fromLatin1(clientId), QString::fromLatin1(clientSecret),
            QString::fromLatin1(GoogleMapping::googleGroupDomain)};
}

// Without an address, later ID tokens carry neither "email" nor "email_verified".
void FakeGoogle::setEmail(std::optional<std::string> email)
{
    std::lock_guard lock(mutex_);
    email_ = std::move(email);
}

void FakeGoogle::setSubject(std::string subject)
{
    std::lock_guard lock(mutex_);
    subject_ = std::move(subject);
}

// A set value replaces the nonce that the sign-in sent, which makes a mismatch possible; nullopt
// goes back to repeating the one sent.
void FakeGoogle::setTokenNonce(std::optional<std::string> nonce)
{
    std::lock_guard lock(mutex_);
    tokenNonce_ = std::move(nonce);
}

std::string FakeGoogle::publicKeyPem() const
{
    return signingKey().publicPem().toStdString();
}

// Takes no lock of its own: tokenReply() comes here while dispatch() holds the mutex, which cannot
// be locked twice. The token is valid for an hour from now.
std::string FakeGoogle::signedIdToken(const std::string* nonce) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject claims{{QStringLiteral("iss"), QString::fromLatin1(issuer)},
                       {QStringLiteral("aud"), QString::fromLatin1(clientId)},
                       {QStringLiteral("azp"), QString::fromLatin1(clientId)},
                       {QStringLiteral("sub"), QString::fromStdString(subject_)},
                       {QStringLiteral("iat"), now},
                       {QStringLiteral("exp"), now + 3600}};
    if (email_) {
        claims.insert(QStringLiteral("email"), QString::fromStdString(*email_));
        claims.insert(QStringLiteral("email_verified"), true);
    }
    // The override wins over the nonce of the sign-in. With neither, the claim is left out rather
    // than sent empty.
    if (tokenNonce_)
        claims.insert(QStringLiteral("nonce"), QString::fromStdString(*tokenNonce_));
    else if (nonce)
        claims.insert(QStringLiteral("nonce"), QString::fromStdString(*nonce));
    // The key id must be the one keySet() publishes, or a verifier would not find the key.
    return signingKey().sign(claims, QStringLiteral("fake-1")).toStdString();
}

std::string FakeGoogle::keySet() const
{
    return json({{QStringLiteral("keys"), QJsonArray{signingKey().jwk(QStringLiteral("fake-1"))}}});
}

// While set, authorize() redirects back with error=access_denied and issues no code.
void FakeGoogle::setRefuseConsent(bool refuse)
{
    std::lock_guard lock(mutex_);
    refuseConsent_ = refuse;
}

// nullopt leaves "expires_in" out of the token answers. The fake itself never ages a token;
// expireAccessTokens() does that.
void FakeGoogle::setExpiresIn(std::optional<int> seconds)
{
    std::lock_guard lock(mutex_);
    expiresIn_ = seconds;
}

// Replies queue up per path and are used once each, in order, whatever the method of the request.
// A request answered this way is still recorded.
void FakeGoogle::failNext(const std::string& path, Reply reply)
{
    std::lock_guard lock(mutex_);
    overrides_[path].push_back(std::move(reply));
}

// Later requests to /token wait in dispatch() until release(), which lets a test act while a token
// request is under way.
void FakeGoogle::holdTokens()
{
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void FakeGoogle::release()
{
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    // Wakes every waiting request, as several may be held. The lock is already given up, so they
    // can go on at once.
    released_.notify_all();
}

// The refresh tokens stay, so the next calendar call gets 401 and the client can recover with a
// refresh.
void FakeGoogle::expireAccessTokens()
{
    std::lock_guard lock(mutex_);
    accessTokens_.clear();
}

// Here a refresh fails too, with invalid_grant, so only a new sign-in helps. Codes not yet
// redeemed remain good.
void FakeGoogle::revokeGrants()
{
    std::lock_guard lock(mutex_);
    refreshTokens_.clear();
    accessTokens_.clear();
}

void FakeGoogle::addCalendar(const std::string& id)
{
    std::lock_guard lock(mutex_);
    // Creates the calendar if it is missing and leaves an existing one, with its events, as it is.
    calendars_[id];
}

// Creates the calendar if needed and stores the event as given. No id is assigned, so an event
// that is to be changed or deleted over HTTP must bring its own.
void FakeGoogle::putEvent(const std::string& calendarId, QJsonObject event)
{
    std::lock_guard lock(mutex_);
    calendars_[calendarId].events.push_back(std::move(event));
}

bool FakeGoogle::hasCalendar(const std::string& id) const
{
    std::lock_guard lock(mutex_);
    return calendars_.count(id) > 0;
}

// Returns a copy, which later requests do not change. An unknown calendar looks like an empty one;
// hasCalendar() tells them apart.
std::vector<QJsonObject> FakeGoogle::events(const std::string& calendarId) const
{
    std::lock_guard lock(mutex_);
    const auto it = calendars_.find(calendarId);
    return it == calendars_.end() ? std::vector<QJsonObject>() : it->second.events;
}

// `path` starts after "/calendar/v3" and must match the request's path exactly. The handler takes
// precedence over the stored events, and a second one for the same method and path replaces the
// first.
void FakeGoogle::onApi(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(mutex_);
    api_[{method, "/calendar/v3" + path}] = std::move(handler);
}

// An empty path returns all requests, in the order they came. The /test/ controls are not among
// them.
std::vector<FakeGoogle::Request> FakeGoogle::requests(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    std::vector<Request> seen;
    for (const Request& r : requests_) {
        if (path.empty() || r.path == path)
            seen.push_back(r);
    }
    return seen;
}

// Counts requests still held and those answered by failNext() as well.
int FakeGoogle::tokenRequests() const
{
    std::lock_guard lock(mutex_);
    return tokenRequests_;
}

std::vector<std::string> FakeGoogle::revoked() const
{
    std::lock_guard lock(mutex_);
    return revoked_;
}

// The codes, verifiers and tokens that passed through the fake, including those no longer valid.
std::vector<std::string> FakeGoogle::secrets() const
{
    std::lock_guard lock(mutex_);
    return secrets_;
}

// Nothing when no grant is left. Expiring the access tokens does not affect the answer.
std::optional<std::string> FakeGoogle::liveRefreshToken() const
{
    std::lock_guard lock(mutex_);
    if (refreshTokens_.empty())
        return std::nullopt;
    return *refreshTokens_.rbegin();
}

FakeGoogle::Reply FakeGoogle::dispatch(const Request& request)
{
    // A unique_lock, because the wait below and api() both need to let go of the mutex for a time.
    std::unique_lock lock(mutex_);
    // The controls of a fake in a process of its own (fake_google_main.cpp).
    if (request.method == "POST" && request.path == "/test/subject") {
        subject_ = request.body;
        return {204, ""};
    }
    if (request.method == "POST" && request.path == "/test/token_nonce") {
        // An empty body removes the override.
        tokenNonce_ = request.body.empty() ? std::nullopt : std::optional(request.body);
        return {204, ""};
    }
    requests_.push_back(request);
    if (request.path == "/token") {
        // Recorded and counted before the wait, so a held request is already visible to the test.
        // Waiting gives up the mutex; otherwise release() could never get it.
        ++tokenRequests_;
        released_.wait(lock, [this] { return !holding_; });
    }
    // Looked up after the wait, so a failure queued while the request was held still applies to
    // it.
    if (auto it = overrides_.find(request.path); it != overrides_.end() && !it->second.empty()) {
        Reply reply = it->second.front();
        it->second.pop_front();
        return reply;
    }
    if (request.method == "GET" && request.path == "/o/oauth2/v2/auth")
        return authorize(request);
    if (request.method == "POST" && request.path == "/token")
        return token(request);
    if (request.method == "POST" && request.path == "/revoke")
        return revoke(request);
    if (request.method == "GET" && request.path == "/oauth2/v3/certs")
        return {200, keySet()};
    if (request.path.rfind("/calendar/v3/", 0) == 0)
        return api(request, lock);
    return {404, "Not Found", "text/plain"};
}

FakeGoogle::Reply FakeGoogle::authorize(const Request& request)
{
    const std::string redirect = request.queryValue("redirect_uri");
    // Accepts only the code flow with an S256 challenge and a redirect to a port on the loopback
    // address. A bad request is answered directly, without redirecting to an unchecked address.
    if (request.queryValue("client_id") != clientId || request.queryValue("response_type") != "code"
        || request.queryValue("code_challenge_method") != "S256"
        || request.queryValue("code_challenge").size() != 43
        || redirect.rfind("http://127.0.0.1:", 0) != 0)
        return {400, "invalid_request", "text/plain"};
    // The state goes back on refusal too, so the client can match the answer to its request.
    std::string query = "state=" + httplib::detail::encode_query_param(request.queryValue("state"));
    if (refuseConsent_) {
        query += "&error=access_denied";
    } else {
        // A code with a slash, as Google's have: it must reach the token endpoint whole.
        const std::string code = "4/fake-code-" + std::to_string(++serial_);
        // Keeps a nonce that was not sent apart from an empty one, so that the ID token repeats
        // just what was sent.
        std::optional<std::string> nonce;
        if (request.query.count("nonce"))
            nonce = request.queryValue("nonce");
        // token() compares the exchange with this challenge and redirect address.
        codes_[code] = {request.queryValue("code_challenge"), redirect, nonce};
        secrets_.push_back(code);
        query += "&code=" + httplib::detail::encode_query_param(code);
    }
    return {302, "", "text/plain", redirect + "?" + query};
}

std::string FakeGoogle::issueAccess(const std::string& refresh)
{
    const std::string access = "ya29.fake-access-" + std::to_string(++serial_);
    // Remembers which refresh token it came from, so that revoking that one also ends this one.
    accessTokens_[access] = refresh;
    secrets_.push_back(access);
    return access;
}

// A non-null `refresh` marks the code exchange and adds the refresh token and the ID token. A
// plain refresh passes null for both pointers and gets the access token alone.
std::string FakeGoogle::tokenReply(const std::string& access, const std::string* refresh,
                                   const std::string* nonce) const
{
    QJsonObject answer{{QStringLiteral("access_token"), QString::fromStdString(access)},
                       {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                       {QStringLiteral("scope"), QStringLiteral("openid email")}};
    if (expiresIn_)
        answer.insert(QStringLiteral("expires_in"), *expiresIn_);
    if (refresh)
        answer.insert(QStringLiteral("refresh_token"), QString::fromStdString(*refresh));
    if (refresh) // the code exchange: with an ID token
        answer.insert(QStringLiteral("id_token"), QString::fromStdString(signedIdToken(nonce)));
    return json(answer);
}

FakeGoogle::Reply FakeGoogle::token(const Request& request)
{
    if (!request.query.empty())
        return oauthError(400, "invalid_request", "Parameters belong in the body.");
    if (request.formValue("client_id") != clientId || request.formValue("client_secret") != clientSecret)
        return oauthError(401, "invalid_client", "The OAuth client was not found.");
    const std::string grant = request.formValue("grant_type");
    if (grant == "authorization_code") {
        const auto it = codes_.find(request.formValue("code"));
        if (it == codes_.end())
            return oauthError(400, "invalid_grant", "Malformed auth code.");
        // Copied, because the erase below destroys the entry. The code is spent even when a later
        // check fails, so a wrong verifier cannot be followed by a second try.
        const Grant granted = it->second;
        codes_.erase(it); // one use
        const std::string verifier = request.formValue("code_verifier");
        secrets_.push_back(verifier);
        // The PKCE check: the challenge sent at sign-in must be the base64url SHA-256 of the
        // verifier sent now, which ties both steps to the same client.
        const std::string challenge = base64Url(
            QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256));
        if (challenge != granted.challenge)
            return oauthError(400, "invalid_grant", "Invalid code verifier.");
        if (request.formValue("redirect_uri") != granted.redirectUri)
            return oauthError(400, "redirect_uri_mismatch", "Bad Request");
        // Slashes and a plus, as Google's refresh tokens can hold: the form must carry them.
        const std::string refresh = "1//fake+refresh/" + std::to_string(++serial_);
        refreshTokens_.insert(refresh);
        secrets_.push_back(refresh);
        return {200, tokenReply(issueAccess(refresh), &refresh,
                                granted.nonce ? &*granted.nonce : nullptr)};
    }
    if (grant == "refresh_token") {
        const std::string refresh = request.formValue("refresh_token");
        // The refresh token is not replaced: it works until revoked, and each use adds an access
        // token without ending the earlier ones.
        if (!refreshTokens_.count(refresh))
            return oauthError(400, "invalid_grant", "Token has been expired or revoked.");
        return {200, tokenReply(issueAccess(refresh), nullptr, nullptr)};
    }
    return oauthError(400, "unsupported_grant_type", "Invalid grant_type.");
}

FakeGoogle::Reply FakeGoogle::revoke(const Request& request)
{
    if (!request.query.empty())
        return oauthError(400, "invalid_request", "The token belongs in the body.");
    const std::string token = request.formValue("token");
    // Noted before the check, so revoked() also lists tokens that were unknown or already dead.
    revoked_.push_back(token);
    // The token may be of either kind; access tokens are tried only when it is no refresh token.
    if (!refreshTokens_.erase(token) && !accessTokens_.erase(token))
        return oauthError(400, "invalid_token", "Token expired or revoked");
    // Revoking a refresh token ends every access token issued from it. For an access token nothing
    // matches here, and its refresh token lives on.
    std::erase_if(accessTokens_, [&](const auto& entry) { return entry.second == token; });
    return {200, "{}"};
}

FakeGoogle::Reply FakeGoogle::api(const Request& request, std::unique_lock<std::mutex>& lock)
{
    const auto auth = request.headers.find("Authorization");
    // The token is checked before any handler runs, so handlers set with onApi() see only
    // authorized requests.
    const std::string prefix = "Bearer ";
    if (auth == request.headers.end() || auth->second.rfind(prefix, 0) != 0
        || !accessTokens_.count(auth->second.substr(prefix.size())))
        return {401, R"({"error":{"code":401,"message":"Request had invalid authentication credentials."}})"};
    const auto it = api_.find({request.method, request.path});
    // Without a handler the stored calendars answer, still under the lock.
    if (it == api_.end())
        return storedEvents(request);
    // Copied while locked, since onApi() could replace the entry once the mutex is free.
    const Handler handler = it->second;
    lock.unlock(); // the handler may ask the fake what it saw
    return handler(request);
}

FakeGoogle::Reply FakeGoogle::storedEvents(const Request& request)
{
    // The type as Google sends it. cpp-httplib leaves it uncompressed (it would compress plain
    // "application/json" with brotli, which costs seconds for a page of 2,500 events).
    const std::string type = "application/json; charset=UTF-8";
    const Reply notFound{404, R"({"error":{"code":404,"message":"Not Found"}})", type};
    // The path as sent, split before decoding: "", "calendar", "v3", "calendars", <calendar
    // id>, "events"[, <event id>].
    const std::string sent = request.target.substr(0, request.target.find('?'));
    std::vector<std::string> segments;
    for (size_t from = 0;;) {
        const size_t slash = sent.find('/', from);
        // Each segment is decoded after the split, so an escaped slash stays inside its id:
        // "/calendar/v3/calendars/a%2Fb/events" has six segments, the fifth being "a/b". The false
        // keeps a plus as a plus.
        segments.push_back(httplib::detail::decode_url(sent.substr(from, slash - from), false));
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    // Five segments name a calendar, six its events and seven a single event.
    if (segments.size() < 5 || segments.size() > 7 || segments[3] != "calendars")
        return notFound;
    const auto found = calendars_.find(segments[4]);
    if (found == calendars_.end())
        return notFound;
    if (segments.size() == 5) {
        // Google deletes a (secondary) calendar with all its events.
        if (request.method != "DELETE")
            return notFound;
        calendars_.erase(found);
        return {204, "", type};
    }
    if (segments[5] != "events")
        return notFound;
    StoredCalendar& calendar = found->second;
    std::vector<QJsonObject>& events = calendar.events;

    if (segments.size() == 6 && request.method == "GET") {
        // The leading "0" makes a missing parameter read as 0 instead of making stoul throw, and
        // does not change a given one: "0250" is 250. A size of 0 means no limit.
        const size_t size = std::stoul("0" + request.queryValue("maxResults"));
        const size_t first = std::stoul("0" + request.queryValue("pageToken"));
        // The page token is the index of the next event. Five events with maxResults=2 give events
        // 0 and 1 with token "2", then 2 and 3 with token "4", then the last one without a token,
        // which ends the listing. A token past the end gives an empty page.
        const size_t last = size ? std::min(events.size(), first + size) : events.size();
        QJsonArray items;
        for (size_t i = first; i < last; ++i)
            items.append(events[i]);
        QJsonObject page{{QStringLiteral("kind"), QStringLiteral("calendar#events")},
                         {QStringLiteral("items"), items}};
        if (last < events.size())
            page.insert(QStringLiteral("nextPageToken"), QString::number(last));
        return {200, json(page), type};
    }
    if (segments.size() == 6 && request.method == "POST") {
        QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        // The number comes from the counter that codes and tokens also use, so generated ids do
        // not repeat, though they may skip. Ids and status in the body are overwritten.
        const QString id = QStringLiteral("ev_%1").arg(++serial_);
        event.insert(QStringLiteral("id"), id);
        event.insert(QStringLiteral("iCalUID"), id + QStringLiteral("@google.com"));
        event.insert(QStringLiteral("status"), QStringLiteral("confirmed"));
        events.push_back(event);
        return {200, json(event), type};
    }
    if (segments.size() != 7)
        return notFound;
    const QString eventId = QString::fromStdString(segments[6]);
    const auto stored = std::find_if(events.begin(), events.end(), [&](const QJsonObject& e) {
        return e.value(QLatin1String("id")).toString() == eventId;
    });
    if (request.method == "DELETE") {
        // An event deleted here earlier answers 410, one that never existed 404. The set of
        // deleted ids exists for this difference.
        if (stored == events.end())
            return calendar.deleted.count(segments[6])
                       ? Reply{410, R"({"error":{"code":410,"message":"Resource has been deleted"}})", type}
                       : notFound;
        events.erase(stored);
        calendar.deleted.insert(segments[6]);
        return {204, "", type};
    }
    // A PUT replaces the whole event: fields missing from the body are gone afterwards. An unknown
    // or deleted event is not created by it and falls through to 404.
    if (request.method == "PUT" && stored != events.end()) {
        QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        // The identity and status come from the stored event, whatever the body says. A key the
        // stored event lacks is undefined, and inserting that removes the key.
        for (const char* kept : {"id", "iCalUID", "status"})
            event.insert(QLatin1String(kept), stored->value(QLatin1String(kept)));
        *stored = event;
        return {200, json(event), type};
    }
    // Reached by any other method on a single event, GET included.
    return notFound;
}

} // namespace moxiwell::test
