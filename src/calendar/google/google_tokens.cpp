/*
 * Converts the stored account tokens to and from JSON, reads the account label from an ID token
 * and derives the PKCE pair. The two JSON methods must keep the same member names and types, or
 * stored tokens no longer load.
 */
#include "calendar/google/google_tokens.h"

#include "platform/browser_signin/browser_signin.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace moxiwell {

QByteArray GoogleTokens::toJson() const
{
    const QJsonObject object{{QStringLiteral("refresh"), refresh},
                             {QStringLiteral("access"), access},
                             {QStringLiteral("expires"), expires},
                             {QStringLiteral("email"), email}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<GoogleTokens> GoogleTokens::fromJson(const QByteArray& json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue refresh = object.value(QLatin1String("refresh"));
    const QJsonValue access = object.value(QLatin1String("access"));
    const QJsonValue expires = object.value(QLatin1String("expires"));
    const QJsonValue email = object.value(QLatin1String("email"));
    // Text that does not parse gives an empty object, so it fails here like a missing member.
    // Empty strings pass.
    if (!refresh.isString() || !access.isString() || !expires.isDouble() || !email.isString())
        return std::nullopt;
    return GoogleTokens{refresh.toString(), access.toString(), expires.toDouble(),
                        email.toString()};
}

QString emailFromIdToken(const std::optional<QString>& idToken)
{
    const QString fallback = QStringLiteral("Google");
    if (!idToken)
        return fallback;
    // An ID token is header.payload.signature; two pieces are enough here, as the signature is not
    // read.
    const QStringList pieces = idToken->split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return fallback;
    QString payload = pieces.at(1);
    // Turns base64url into the standard alphabet and restores the padding: a payload of 10
    // characters gets two "=".
    payload.replace(u'-', u'+').replace(u'_', u'/');
    while (payload.size() % 4 != 0)
        payload.append(u'=');
    // With the abort option a stray character gives the fallback; by default Qt would skip it and
    // decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(
        payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fallback;
    const QJsonValue email = QJsonDocument::fromJson(*decoded).object().value(QLatin1String("email"));
    return email.isString() ? email.toString() : fallback;
}

Pkce pkceFrom(const QByteArray& randomBytes)
{
    // The hash covers the verifier's text, not the raw bytes, because the server hashes the text
    // it is sent. 32 random bytes give a verifier of 43 characters.
    const QString verifier = base64Url(randomBytes);
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return {verifier, base64Url(digest)};
}

} // namespace moxiwell
