#pragma once

#include "database.h"
#include "http.h"
#include "id_token.h"

#include <QJsonObject>

#include <cstdint>
#include <map>

namespace moxiwell::peer {

// The session an access token belongs to.
struct Session {
    std::string id;
    std::string userId;
    std::string email;
};

enum class TokenState { valid, expired, unknown };

// Looks an access token up; `session` is filled when it is known.
TokenState findSession(Connection& db, const std::string& accessToken, Session& session);

// The auth interface (`path` after "/auth/v1"): POST /token with grant_type refresh_token
// (each refresh token works once and is replaced) or id_token (checked by the provider's
// check; link_identity with a user's token adds the identity to that user, and only when
// `manualLinking` is on: otherwise it is refused with 404 "manual_linking_disabled", as
// the hosted service refuses it while the project's "manual linking" setting is off, its
// default; an identity linked already is refused with 422 "identity_already_exists"), GET and PUT /user (PUT changes only "data", the user metadata), POST /logout
// (scope global, local or others).
Reply auth(Connection& db, const std::map<std::string, IdTokenCheck>& checks,
           const std::string& path, const Request& request, bool manualLinking);

// The user of a provider's identity, made with that identity when there is none yet.
std::string userFor(Connection& db, const std::string& provider, const std::string& subject,
                    const std::string& email, const std::string& name);
// A new session of the user, as the token endpoint answers it; its access token lasts
// `expiresIn` seconds.
Reply openSession(Connection& db, const std::string& userId, std::int64_t expiresIn);

} // namespace moxiwell::peer
