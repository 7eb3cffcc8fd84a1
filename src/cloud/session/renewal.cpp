/*
 * Trades a session's refresh token for a new session. Failures the backend reports with a refusing
 * status become an outcome, and the rest reach the caller as exceptions.
 */
#include "cloud/session/renewal.h"

#include <QJsonObject>

#include <exception>

namespace moxiwell {

bool refusesToken(int status)
{
    // So 400 and 401 refuse, while 408, 429 and 503 do not.
    return status >= 400 && status <= 499 && status != 408 && status != 429;
}

QCoro::Task<Renewal> renewSession(const Supabase& backend, CloudSession old,
                                  std::function<double()> nowSeconds)
{
    QString method = QStringLiteral("POST");
    QString path = QStringLiteral("/auth/v1/token");
    Supabase::Query query{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}};
    std::optional<QJsonValue> body = QJsonValue(QJsonObject{{QStringLiteral("refresh_token"), old.refresh}});
    std::optional<QJsonValue> reply;
    try {
        reply = co_await backend.request(std::move(method), std::move(path), std::move(query),
                                         std::move(body));
    } catch (const Supabase::Failure& failure) {
        if (!refusesToken(failure.status()))
            throw;
        co_return Renewal{Renewal::Outcome::Refused, std::nullopt};
    }
    // The clock is read after the await: if the request runs from 1000 to 1005, a lifetime of 3600
    // ends at 4605, not 4600.
    std::optional<CloudSession> renewed =
        CloudSession::fromReply(reply, old.provider, old.name, nowSeconds());
    if (!renewed)
        co_return Renewal{Renewal::Outcome::NoSession, std::nullopt};
    co_return Renewal{Renewal::Outcome::Renewed, std::move(renewed)};
}

} // namespace moxiwell
