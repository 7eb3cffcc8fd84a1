#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace moxiwell {

// The signed-in user's hold on the hosted backend: the access token and the refresh token
// that renews it, when the access token expires, and a few facts about the user. Secret:
// never logged or shown.
struct CloudSession {
    QString access;
    QString refresh;
    double expires = 0; // seconds since 1970-01-01 UTC
    QString userId;
    std::optional<QString> email;
    std::optional<QString> name;
    QString provider; // "apple" or "google": the sign-in that made the session

    // A session from the backend's token reply: an object holding the texts `access_token`
    // and `refresh_token` and an object `user` with a text `id`; nothing otherwise. It
    // expires `expires_in` seconds (3600 when that is not a number) after `nowSeconds`. The
    // name is `name` when given, else the user's `user_metadata.full_name`.
    [[nodiscard]] static std::optional<CloudSession>
    fromReply(const std::optional<QJsonValue>& reply, const QString& provider,
              const std::optional<QString>& name, double nowSeconds);

    // Whether the access token can be used as it is: it expires more than 60 s after `now`.
    [[nodiscard]] bool usableAt(double nowSeconds) const { return expires - 60 > nowSeconds; }

    // The keychain's form: one JSON object with `access`, `refresh`, `expires` (a number),
    // `userId`, `provider`, and `email` and `name` only when present.
    [[nodiscard]] QByteArray toJson() const;
    // Nothing unless the five required members are there with their types; unknown members
    // are ignored, and `email` or `name` of another type than text spoil the whole item.
    [[nodiscard]] static std::optional<CloudSession> fromJson(const QByteArray& json);

    friend bool operator==(const CloudSession&, const CloudSession&) = default;
};

} // namespace moxiwell
