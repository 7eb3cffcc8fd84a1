/*
 * Answers the auth requests of the test backend from rows in PostgreSQL. A request enters through
 * auth, which trades a refresh token or an ID token for new tokens, or finds the caller's session
 * by its bearer token before it serves the user or a sign-out. Both grants end in issueTokens,
 * which stores digests and puts the plain tokens only in the reply. Refusals come back as ordinary
 * replies, while database errors leave as DatabaseError exceptions. Connection::transaction does
 * not nest, so the functions that open one must not be called from inside another.
 */
#include "auth.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <ctime>

namespace moxiwell::peer {

namespace {

// In seconds. The same number goes to the client as expires_in and to the database as an interval.
constexpr std::int64_t accessLifetime = 3600;

// The token tables hold this value, 64 lower-case hex digits, instead of the token. A lookup
// therefore has to hash the presented token in the same way before it compares.
std::string digest(const std::string& token)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// 32 random bytes come out as 43 characters of base64url without padding, which fit a header or a
// query without escaping.
std::string newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // The count is in 32-bit words, 32 / 4 = 8. Passing the byte count would write 128 bytes into
    // a buffer of 32.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Does not fail: text that is no JSON, or JSON that is no object, gives an empty object. A
// malformed request body is then refused for its missing fields further on.
QJsonObject parseObject(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

Param textOrNull(const std::string& text)
{
    return text.empty() ? Param() : Param(text);
}

// Tokens for a session: a new access token and a new refresh token. Runs inside the
// caller's transaction.
Reply issueTokens(Connection& db, const std::string& sessionId, const std::string& userId,
                  std::int64_t expiresIn)
{
    // Nothing can recover these two strings later, since the inserts below keep only their
    // digests.
    const std::string access = newToken();
    const std::string refresh = newToken();
    // The database clock sets the expiry, and findSession compares with the same clock.
    // clock_timestamp() moves on during a transaction, where now() would stay at its start. With
    // expiresIn 0 the access token is expired by its first use while the refresh token still
    // works.
    db.exec("insert into auth.access_tokens (token_hash, session_id, expires_at) "
            "values ($1, $2, clock_timestamp() + $3::bigint * interval '1 second')",
            {digest(access), sessionId, std::to_string(expiresIn)});
    db.exec("insert into auth.refresh_tokens (token_hash, session_id) values ($1, $2)",
            {digest(refresh), sessionId});
    const QJsonObject user = parseObject(db.exec("select peer.user_json($1)::text", {userId}).text(0, 0));
    // expires_at is for the client and uses this process's clock in Unix seconds: at 1000 with a
    // lifetime of 3600 it reads 4600. The stored time decides whether the token is accepted, and
    // the two may differ slightly.
    const QJsonObject body{{"access_token", QString::fromStdString(access)},
                           {"token_type", "bearer"},
                           {"expires_in", qint64(expiresIn)},
                           {"expires_at", qint64(std::time(nullptr) + expiresIn)},
                           {"refresh_token", QString::fromStdString(refresh)},
                           {"user", user}};
    return {200, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()};
}

// Revokes the presented token and issues its successor for the same session in one transaction.
// The refusals inside return normally, so they commit a transaction that changed nothing.
Reply refreshGrant(Connection& db, const QJsonObject& body)
{
    const QString refresh = body.value("refresh_token").toString();
    if (refresh.isEmpty())
        return authError(400, "validation_failed", "refresh_token is required");
    return db.transaction([&] {
        // The row lock settles two requests with the same token: at PostgreSQL's default isolation
        // the second waits for the first to commit, then reads revoked as true and is refused.
        const Result token = db.exec("select session_id, revoked from auth.refresh_tokens "
                                     "where token_hash = $1 for update",
                                     {digest(refresh.toStdString())});
        if (token.rows() == 0)
            return authError(400, "refresh_token_not_found",
                             "Invalid Refresh Token: Refresh Token Not Found");
        // "t" is PostgreSQL's text form of true; Result hands out booleans as text.
        if (token.text(0, 1) == "t")
            return authError(400, "refresh_token_already_used",
                             "Invalid Refresh Token: Already Used");
        const std::string sessionId = token.text(0, 0);
        // If issueTokens throws later, the rollback undoes this too and the client can try the old
        // token again. Access tokens issued earlier are not touched here and run until their own
        // expiry.
        db.exec("update auth.refresh_tokens set revoked = true where token_hash = $1",
                {digest(refresh.toStdString())});
        const std::string userId =
            db.exec("select user_id from auth.sessions where id = $1", {sessionId}).text(0, 0);
        return issueTokens(db, sessionId, userId, accessLifetime);
    });
}

// Verifies the ID token, then either signs in the user of its identity or, with link_identity,
// adds the identity to the user of the bearer token. Both ways answer with a new session.
Reply idTokenGrant(Connection& db, const std::map<std::string, IdTokenCheck>& checks,
                   const QJsonObject& body, const std::string& authorization, bool manualLinking)
{
    const std::string provider = body.value("provider").toString().toStdString();
    const std::string token = body.value("id_token").toString().toStdString();
    if (provider.empty() || token.empty())
        return authError(400, "validation_failed", "provider and id_token are required");
    // Comes before verification, so with linking off even a bad ID token gets the 404.
    if (body.value("link_identity").toBool() && !manualLinking)
        return authError(404, "manual_linking_disabled", "Manual linking is disabled");
    const auto check = checks.find(provider);
    if (check == checks.end())
        return authError(400, "provider_disabled", "Provider " + provider + " is not enabled");
    // Presence counts, not content: "nonce": "" is passed on as an empty nonce, and only a body
    // without the key gives nullopt. verifyIdToken refuses a nonce that just one side has.
    const std::optional<std::string> nonce = body.contains("nonce")
        ? std::optional(body.value("nonce").toString().toStdString())
        : std::nullopt;
    QJsonObject claims;
    // The refusals of verifyIdToken are exceptions; here they become a 400 that carries their
    // reason.
    try {
        claims = verifyIdToken(check->second, token, nonce, std::time(nullptr));
    } catch (const std::exception& e) {
        return authError(400, "bad_oidc_token", std::string("Bad ID token: ") + e.what());
    }
    const std::string subject = claims.value("sub").toString().toStdString();
    const std::string email = claims.value("email").toString().toStdString();
    const std::string name = claims.value("name").toString().toStdString();

    // userFor commits before openSession begins its own transaction, so a new user remains even if
    // opening the session fails.
    if (!body.value("link_identity").toBool())
        return openSession(db, userFor(db, provider, subject, email, name), accessLifetime);

    Session session;
    // An expired token is refused like an unknown one, although findSession fills the session for
    // it.
    if (findSession(db, bearerToken(authorization), session) != TokenState::valid)
        return authError(401, "no_authorization", "Linking an identity needs a signed-in user");
    const Result owner = db.exec(
        "select user_id from auth.identities where provider = $1 and provider_id = $2",
        {provider, subject});
    // The service refuses an identity that is linked already, to this user or another.
    if (owner.rows() > 0)
        return authError(422, "identity_already_exists",
                         owner.text(0, 0) == session.userId
                             ? "Identity is already linked"
                             : "Identity is already linked to another user");
    const QJsonObject data{{"sub", QString::fromStdString(subject)},
                           {"email", QString::fromStdString(email)},
                           {"name", QString::fromStdString(name)}};
    db.exec("insert into auth.identities (user_id, provider, provider_id, identity_data) "
            "values ($1, $2, $3, $4::jsonb)",
            {session.userId, provider, subject,
             QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString()});
    // The caller's earlier session is not ended here; the reply brings a further one.
    return openSession(db, session.userId, accessLifetime);
}

// Reads the user anew, so the answer to a PUT shows the row after its update.
Reply userReply(Connection& db, const std::string& userId)
{
    return {200, db.exec("select peer.user_json($1)::text", {userId}).text(0, 0)};
}

} // namespace

// An expired token fills `session` as well, so callers must look at the returned state before they
// use it. An unknown token leaves it unchanged.
TokenState findSession(Connection& db, const std::string& accessToken, Session& session)
{
    if (accessToken.empty())
        return TokenState::unknown;
    // The joins make a token unknown once its session or user is gone; this is how a sign-out
    // stops access tokens. A user without an email reads as an empty string.
    const Result row = db.exec(
        "select s.id, s.user_id, coalesce(u.email, ''), a.expires_at > clock_timestamp() "
        "from auth.access_tokens a join auth.sessions s on s.id = a.session_id "
        "join auth.users u on u.id = s.user_id where a.token_hash = $1",
        {digest(accessToken)});
    if (row.rows() == 0)
        return TokenState::unknown;
    session = {row.text(0, 0), row.text(0, 1), row.text(0, 2)};
    return row.text(0, 3) == "t" ? TokenState::valid : TokenState::expired;
}

// Provider and subject alone decide who the user is; the email plays no part in the lookup. A
// known user is returned unchanged, even when the token brings a new email or name.
std::string userFor(Connection& db, const std::string& provider, const std::string& subject,
                    const std::string& email, const std::string& name)
{
    // User and identity are stored together or not at all. A user left without an identity could
    // not be found by the next sign-in.
    return db.transaction([&] {
        const Result known = db.exec(
            "select user_id from auth.identities where provider = $1 and provider_id = $2",
            {provider, subject});
        if (known.rows() > 0)
            return known.text(0, 0);
        QJsonObject metadata{{"sub", QString::fromStdString(subject)},
                             {"provider_id", QString::fromStdString(subject)}};
        // Missing claims leave their keys out of the metadata instead of storing empty strings.
        if (!email.empty())
            metadata.insert("email", QString::fromStdString(email));
        if (!name.empty()) {
            metadata.insert("name", QString::fromStdString(name));
            metadata.insert("full_name", QString::fromStdString(name));
        }
        const std::string json = QJsonDocument(metadata).toJson(QJsonDocument::Compact).toStdString();
        // The cast on $3 is needed: jsonb_build_object accepts values of differing types, so
        // PostgreSQL could not infer one for a bare parameter.
        const std::string userId =
            db.exec("insert into auth.users (email, raw_user_meta_data, raw_app_meta_data) "
                    "values ($1, $2::jsonb, jsonb_build_object('provider', $3::text)) returning id",
                    {textOrNull(email), json, provider})
                .text(0, 0);
        db.exec("insert into auth.identities (user_id, provider, provider_id, identity_data) "
                "values ($1, $2, $3, $4::jsonb)",
                {userId, provider, subject, json});
        return userId;
    });
}

// The transaction keeps a session from being stored without its tokens.
Reply openSession(Connection& db, const std::string& userId, std::int64_t expiresIn)
{
    return db.transaction([&] {
        const std::string sessionId =
            db.exec("insert into auth.sessions (user_id) values ($1) returning id", {userId})
                .text(0, 0);
        return issueTokens(db, sessionId, userId, expiresIn);
    });
}

// Checks run in the order path, token, method: DELETE /user without a token gets 401, and with a
// valid one 405.
Reply auth(Connection& db, const std::map<std::string, IdTokenCheck>& checks,
           const std::string& path, const Request& request, bool manualLinking)
{
    const QJsonObject body = parseObject(request.body);
    if (path == "/token" && request.method == "POST") {
        const std::string grant = request.param("grant_type");
        if (grant == "refresh_token")
            return refreshGrant(db, body);
        if (grant == "id_token")
            return idTokenGrant(db, checks, body, request.authorization, manualLinking);
        return authError(400, "unsupported_grant_type", "unsupported grant_type " + grant);
    }
    // A /token request with a method other than POST ends here too, as 404.
    if (path != "/user" && path != "/logout")
        return authError(404, "not_found", "no such endpoint");

    Session session;
    switch (findSession(db, bearerToken(request.authorization), session)) {
    case TokenState::expired:
        return authError(401, "bad_jwt", "invalid JWT: token is expired");
    case TokenState::unknown:
        return authError(401, "bad_jwt", "invalid JWT: unknown token");
    case TokenState::valid:
        break;
    }
    if (path == "/logout" && request.method == "POST") {
        // Only "local" and "others" are told apart; a missing or unknown scope signs the user out
        // everywhere. "others" keeps the session that made the request.
        const std::string scope = request.param("scope");
        if (scope == "local")
            db.exec("delete from auth.sessions where id = $1", {session.id});
        else if (scope == "others")
            db.exec("delete from auth.sessions where user_id = $1 and id <> $2",
                    {session.userId, session.id});
        else
            db.exec("delete from auth.sessions where user_id = $1", {session.userId});
        // The second {} empties the content type, which would otherwise default to JSON for a
        // reply without a body.
        return {204, {}, {}};
    }
    if (path == "/user" && request.method == "GET")
        return userReply(db, session.userId);
    if (path == "/user" && request.method == "PUT") {
        // The body must be exactly {"data": {…}}; a further key is refused, not ignored.
        if (body.size() != 1 || !body.value("data").isObject())
            return authError(422, "validation_failed", "the test peer changes only data");
        // || merges the top level only: {"a":1,"b":2} with {"b":3} becomes {"a":1,"b":3}. A nested
        // object is replaced whole, and a null is stored as null and does not remove its key.
        db.exec("update auth.users set raw_user_meta_data = raw_user_meta_data || $2::jsonb, "
                "updated_at = now() where id = $1",
                {session.userId,
                 QJsonDocument(body.value("data").toObject()).toJson(QJsonDocument::Compact)
                     .toStdString()});
        return userReply(db, session.userId);
    }
    return authError(405, "method_not_allowed", "method not allowed");
}

} // namespace moxiwell::peer
