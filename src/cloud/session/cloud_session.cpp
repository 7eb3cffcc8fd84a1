/*
 * Builds a session from either of two JSON forms, the backend's token reply or the stored item,
 * and writes the stored form. Both readers test the required members' types before they fill a
 * session, so a caller gets a complete one or nothing. The reply gives a lifetime, which becomes a
 * point in time here; the stored form keeps that point as it is. The writer and the reader of the
 * stored form must agree on key names and types, or saved sessions stop loading.
 */
#include "cloud/session/cloud_session.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace moxiwell {

namespace {

constexpr double defaultLifetimeSeconds = 3600;

// An optional text member: absent (or null) gives none; another type than text fails.
bool readOptionalText(const QJsonObject& object, QLatin1String key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    // On failure `out` keeps what it held; fromJson then gives up the whole session.
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

std::optional<CloudSession> CloudSession::fromReply(const std::optional<QJsonValue>& reply,
                                                    const QString& provider,
                                                    const std::optional<QString>& name,
                                                    double nowSeconds)
{
    if (!reply || !reply->isObject())
        return std::nullopt;
    const QJsonObject object = reply->toObject();
    const QJsonValue access = object.value(QLatin1String("access_token"));
    const QJsonValue refresh = object.value(QLatin1String("refresh_token"));
    const QJsonValue user = object.value(QLatin1String("user"));
    // An absent key reads as undefined and fails these type tests, so presence needs no test of
    // its own. Only types count: an empty text passes.
    if (!access.isString() || !refresh.isString() || !user.isObject())
        return std::nullopt;
    const QJsonObject userObject = user.toObject();
    const QJsonValue id = userObject.value(QLatin1String("id"));
    if (!id.isString())
        return std::nullopt;

    CloudSession session;
    session.access = access.toString();
    session.refresh = refresh.toString();
    const QJsonValue expiresIn = object.value(QLatin1String("expires_in"));
    // With `nowSeconds` 1000, an `expires_in` of 600 gives 1600; the text "600" is no number and
    // gives 4600.
    session.expires = nowSeconds + (expiresIn.isDouble() ? expiresIn.toDouble() : defaultLifetimeSeconds);
    session.userId = id.toString();
    // Unlike in fromJson, an email of another type is just left out and the session still stands.
    const QJsonValue email = userObject.value(QLatin1String("email"));
    if (email.isString())
        session.email = email.toString();
    if (name) {
        session.name = name;
    } else {
        // toObject() turns a missing or non-object `user_metadata` into an empty object, so the
        // lookup ends in undefined and the name stays unset.
        const QJsonValue fullName = userObject.value(QLatin1String("user_metadata"))
                                        .toObject()
                                        .value(QLatin1String("full_name"));
        if (fullName.isString())
            session.name = fullName.toString();
    }
    session.provider = provider;
    return session;
}

QByteArray CloudSession::toJson() const
{
    QJsonObject object{{QStringLiteral("access"), access},
                       {QStringLiteral("refresh"), refresh},
                       {QStringLiteral("expires"), expires},
                       {QStringLiteral("userId"), userId},
                       {QStringLiteral("provider"), provider}};
    if (email)
        object.insert(QStringLiteral("email"), *email);
    if (name)
        object.insert(QStringLiteral("name"), *name);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CloudSession> CloudSession::fromJson(const QByteArray& json)
{
    // Text that does not parse gives a null document, which leaves by the same exit as a top-level
    // array.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue access = object.value(QLatin1String("access"));
    const QJsonValue refresh = object.value(QLatin1String("refresh"));
    const QJsonValue expires = object.value(QLatin1String("expires"));
    const QJsonValue userId = object.value(QLatin1String("userId"));
    const QJsonValue provider = object.value(QLatin1String("provider"));
    if (!access.isString() || !refresh.isString() || !expires.isDouble() || !userId.isString()
        || !provider.isString())
        return std::nullopt;
    // The values are matched to the fields by position, and several share the type QString, so
    // reordering the struct's fields would mix them up without a compile error.
    CloudSession session{access.toString(), refresh.toString(), expires.toDouble(),
                         userId.toString(), std::nullopt, std::nullopt, provider.toString()};
    if (!readOptionalText(object, QLatin1String("email"), session.email)
        || !readOptionalText(object, QLatin1String("name"), session.name))
        return std::nullopt;
    return session;
}

} // namespace moxiwell
