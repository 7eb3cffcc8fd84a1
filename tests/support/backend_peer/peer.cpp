/*
 * Routes each request by path: /test/ goes to control, /auth/v1/ and /rest/v1/ go to serve, and
 * other paths get 404. The controls leave state behind (armed failures, holds, token checks) that
 * later requests meet in intercept and serve. One mutex guards that state and the request log,
 * while database work runs on a leased connection with the mutex free.
 */
#include "peer.h"

#include "auth.h"
#include "rest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace moxiwell::peer {

namespace {

// In bytes, and still accepted itself: a target of 8192 passes, one of 8193 gets 414.
constexpr size_t longestTarget = 8192;

// A body that is empty, malformed or not a JSON object gives an empty object, so the controls then
// fall back to their defaults.
QJsonObject object(const std::string& body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// The fallback stands in for a missing key and for a value of another type, but not for an empty
// string: {"provider": 5} reads as "google" where that is the fallback, {"provider": ""} as "".
std::string text(const QJsonObject& body, const char* key, const char* fallback = "")
{
    const QJsonValue value = body.value(QLatin1String(key));
    return value.isString() ? value.toString().toStdString() : std::string(fallback);
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

Reply json(int status, const QJsonObject& body)
{
    return {status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()};
}

const Reply done{204, {}, {}};

} // namespace

Peer::Peer(std::string conninfo, std::string key, PeerSettings settings)
    : pool_(std::move(conninfo))
    , key_(std::move(key))
    , settings_(settings)
{
}

Reply Peer::handle(const Request& request)
{
    // Comes before routing, so an overlong target is not logged, uses up no armed failure and
    // never waits in a hold.
    if (request.target.size() > longestTarget)
        return {414, "414 Request-URI Too Large", "text/plain"};
    try {
        if (startsWith(request.path, "/test/"))
            return control(request);
        if (startsWith(request.path, "/auth/v1/") || startsWith(request.path, "/rest/v1/"))
            return serve(request);
        return {404, {}, {}};
    } catch (const std::exception& error) {
        // Auth requests and controls get the REST error form here too.
        return restError(500, "XX000", error.what());
    }
}

// The order matters: log, wait, then look for a failure. All of it comes before the key check in
// serve, so requests with a wrong key are logged, held and failed as well.
std::optional<Reply> Peer::intercept(const Request& request)
{
    std::unique_lock lock(mutex_);
    const bool rest = startsWith(request.path, "/rest/v1/");
    log_.append(QJsonObject{{"method", QString::fromStdString(request.method)},
                            {"target", QString::fromStdString(request.target)},
                            {"body", rest ? QString::fromStdString(request.body) : QString()}});
    const auto matches = [&](const std::string& method, const std::string& path) {
        return method == request.method && path == request.path;
    };
    bool hold = false;
    // Every matching hold counts the request, even after one has decided to stop it. With skip 2,
    // the first two requests take it to 1 and 0, and the third waits.
    for (Hold& h : holds_) {
        if (!matches(h.method, h.path))
            continue;
        if (h.skip > 0)
            --h.skip;
        else
            hold = true;
    }
    if (hold) {
        // Waiting for the release count to change, not for an empty hold list, lets a request go
        // on even if a new hold is armed before it wakes. The wait gives up the mutex, so other
        // requests and /test/release still get through.
        const std::uint64_t generation = releases_;
        ++held_;
        released_.wait(lock, [&] { return releases_ != generation; });
        --held_;
    }
    // Searched after the wait, so a failure armed while the request was held still applies to it.
    // Among several matches the one armed first wins.
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (!matches(it->method, it->path))
            continue;
        // Copied first, because erase destroys the entry. With times 2 the count goes to 1 and the
        // entry stays, then to 0 and it goes; a times of 0 or less still answers once.
        Reply reply = it->reply;
        if (--it->times <= 0)
            failures_.erase(it);
        return reply;
    }
    return std::nullopt;
}

Reply Peer::serve(const Request& request)
{
    if (std::optional<Reply> armed = intercept(request))
        return *armed;
    if (request.apikey.empty())
        return json(401, {{"message", "No API key found in request"},
                          {"hint", "No `apikey` request header or url param was found."}});
    if (request.apikey != key_)
        return json(401, {{"message", "Invalid API key"}});

    // Leased only after intercept, so requests waiting in a hold do not keep connections from
    // others.
    const Pool::Lease db = pool_.acquire();
    if (startsWith(request.path, "/auth/v1/")) {
        std::map<std::string, IdTokenCheck> checks;
        {
            // A copy lets the auth work, which may fetch a key set by URL, run without the mutex.
            const std::lock_guard lock(mutex_);
            checks = checks_;
        }
        // Cuts "/auth/v1" but keeps the slash after it: "/auth/v1/token" becomes "/token".
        return auth(*db, checks, request.path.substr(8), request, settings_.manualLinking);
    }

    // Keeps its default role and claims when there is no bearer token or the token is the
    // publishable key itself.
    Caller caller;
    const std::string token = bearerToken(request.authorization);
    if (!token.empty() && token != key_) {
        Session session;
        switch (findSession(*db, token, session)) {
        case TokenState::expired:
            return restError(401, "PGRST303", "JWT expired");
        case TokenState::unknown:
            return restError(401, "PGRST301", "No suitable key or wrong key type");
        case TokenState::valid:
            break;
        }
        // The claims are built from the session found in the database, not read out of the token.
        caller.role = "authenticated";
        caller.claims = QJsonDocument(QJsonObject{{"sub", QString::fromStdString(session.userId)},
                                                  {"role", "authenticated"},
                                                  {"aud", "authenticated"},
                                                  {"email", QString::fromStdString(session.email)},
                                                  {"session_id",
                                                   QString::fromStdString(session.id)}})
                            .toJson(QJsonDocument::Compact)
                            .toStdString();
    }
    return rest(*db, caller, request.method, request.path.substr(8), request, settings_.maxRows);
}

Reply Peer::control(const Request& request)
{
    const QJsonObject body = object(request.body);
    const std::string& path = request.path;
    const std::string& method = request.method;
    // This control and the next use the database and return before the mutex is taken below, so
    // they do not stall other requests.
    if (method == "POST" && path == "/test/users") {
        const Pool::Lease db = pool_.acquire();
        // Without a "sub" a random one is made, so repeated calls with an empty body give separate
        // identities.
        const std::string userId =
            userFor(*db, text(body, "provider", "google"),
                    text(body, "sub", QUuid::createUuid().toString(QUuid::WithoutBraces)
                                          .toStdString().c_str()),
                    text(body, "email"), text(body, "name"));
        return {201, db->exec("select peer.user_json($1)::text", {userId}).text(0, 0)};
    }
    if (method == "POST" && path == "/test/sessions") {
        const Pool::Lease db = pool_.acquire();
        return openSession(*db, text(body, "user_id"),
                           body.value("expires_in").toInteger(3600));
    }

    const std::lock_guard lock(mutex_);
    if (method == "POST" && path == "/test/id_token") {
        // Replaces the provider's earlier check as a whole: a field left out becomes empty and
        // does not keep its old value.
        checks_[text(body, "provider", "google")] = {text(body, "audience"), text(body, "issuer"),
                                                     text(body, "public_key"),
                                                     text(body, "jwks_url")};
        return done;
    }
    if (method == "POST" && path == "/test/fail") {
        const QString contentType = body.value("content_type").toString("application/json");
        failures_.push_back({text(body, "method"), text(body, "path"),
                             Reply{body.value("status").toInt(500), text(body, "body"),
                                   contentType.toStdString()},
                             body.value("times").toInt(1)});
        return done;
    }
    if (method == "POST" && path == "/test/hold") {
        holds_.push_back({text(body, "method"), text(body, "path"), body.value("skip").toInt(0)});
        return done;
    }
    if (method == "GET" && path == "/test/held")
        return json(200, {{"held", held_}});
    if (method == "POST" && path == "/test/release") {
        // Under the mutex, clearing the holds and raising the count are one step for intercept: a
        // request either already waits and is let go, or finds no hold.
        holds_.clear();
        ++releases_;
        released_.notify_all();
        return done;
    }
    if (method == "GET" && path == "/test/requests")
        return {200, QJsonDocument(log_).toJson(QJsonDocument::Compact).toStdString()};
    if (method == "DELETE" && path == "/test/requests") {
        log_ = QJsonArray();
        return done;
    }
    return {404, {}, {}};
}

} // namespace moxiwell::peer
