#pragma once

#include "cloud/backend/supabase.h"
#include "cloud/session/cloud_session.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace moxiwell {

// What one renewal of a session came to.
struct Renewal {
    enum class Outcome {
        Renewed,   // `session` is the new session
        NoSession, // the reply held no session: the old one stays as it is
        Refused,   // the backend no longer accepts the refresh token
    };
    Outcome outcome = Outcome::NoSession;
    std::optional<CloudSession> session;
};

// Whether a refused renewal means the refresh token is no longer accepted: a status from
// 400 to 499, except 408 (request time-out) and 429 (too many requests), which pass.
[[nodiscard]] bool refusesToken(int status);

// Renews a session with its refresh token: POST /auth/v1/token with grant_type
// refresh_token and the publishable key. The new session keeps the old one's provider and
// name (the reply's full name only fills a missing name) and expires counted from
// `nowSeconds()` when the reply arrived. A refusal (see refusesToken) is an outcome; any
// other failure (transport, 5xx, 408, 429, an unreadable reply) is thrown as it came.
QCoro::Task<Renewal> renewSession(const Supabase& backend, CloudSession old,
                                  std::function<double()> nowSeconds);

} // namespace moxiwell
