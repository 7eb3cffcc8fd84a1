/*
 * Builds the values a Google sign-in needs before and after the browser step. make() draws the
 * PKCE pair and the nonce from the caller's random source, and googleSignInUrl() puts only their
 * derived forms, challenge and hashed nonce, into the page address. googleReplyErrorText() reduces
 * a failed token reply to its error texts. Nothing here keeps state between calls.
 */
#include "cloud/account/google_signin.h"

#include "calendar/google/google_config.h"
#include "calendar/google/google_http.h"
#include "calendar/google/google_tokens.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUuid>

namespace moxiwell {

GoogleSignInSecrets GoogleSignInSecrets::make(const std::function<QByteArray(int)>& random)
{
    const Pkce pkce = pkceFrom(random(32));
    // A version 4 UUID from the same generator.
    QByteArray bytes = random(16);
    // Sets the version and variant bits and keeps the other random bits: a byte 6 of 0xFF becomes
    // 0x4F, a byte 8 of 0xFF becomes 0xBF.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    // The case is fixed before hashing, because the hash covers this exact spelling; changing it
    // afterwards would break the match.
    const QString raw = QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
    return {pkce.verifier, pkce.challenge, raw, hashNonce(raw)};
}

QString hashNonce(const QString& rawNonce)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(rawNonce.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QUrl googleSignInUrl(const GoogleConfig& config, const QUrl& redirect, const QString& challenge,
                     const QString& hashedNonce, const QString& state)
{
    const QByteArray query =
        formBody({{QStringLiteral("client_id"), config.clientId},
                  {QStringLiteral("redirect_uri"), redirect.toString()},
                  {QStringLiteral("response_type"), QStringLiteral("code")},
                  {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                  {QStringLiteral("code_challenge"), challenge},
                  {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                  {QStringLiteral("nonce"), hashedNonce},
                  {QStringLiteral("prompt"), QStringLiteral("select_account")},
                  {QStringLiteral("state"), state}});
    QUrl url = config.authEndpoint();
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString googleReplyErrorText(const QJsonObject& reply)
{
    QJsonObject kept;
    for (const QLatin1String name : {QLatin1String("error"), QLatin1String("error_description")}) {
        const QJsonValue value = reply.value(name);
        if (value.isString())
            kept.insert(name, value);
    }
    // Returns an empty text here, as an empty object would otherwise be written as {}.
    if (kept.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

} // namespace moxiwell
