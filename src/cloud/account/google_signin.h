#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace moxiwell {

struct GoogleConfig;

// The secrets of one Google sign-in, made for it and kept only while it runs: the PKCE
// pair (the verifier is 32 random bytes in base64url, 43 characters; the challenge the
// same encoding of its SHA-256), and the nonce, raw (a random UUID in upper case, 36
// characters) and hashed (hashNonce). Google gets the challenge and the hashed nonce; the
// token exchange (exchangeAuthorizationCode) the verifier; the backend the raw nonce, which
// it checks against the hash that Google put into the identity token.
struct GoogleSignInSecrets {
    QString verifier;
    QString challenge;
    QString rawNonce;
    QString hashedNonce;

    // `random` gives that many secure random bytes.
    [[nodiscard]] static GoogleSignInSecrets make(const std::function<QByteArray(int)>& random);
};

// The SHA-256 of the nonce's UTF-8 bytes as 64 lowercase hexadecimal digits.
[[nodiscard]] QString hashNonce(const QString& rawNonce);

// Google's authorisation page for a sign-in: client_id, redirect_uri, response_type "code",
// scope "openid email profile", code_challenge, code_challenge_method "S256", nonce (the
// hashed one), prompt "select_account" and state, in this order.
[[nodiscard]] QUrl googleSignInUrl(const GoogleConfig& config, const QUrl& redirect,
                                   const QString& challenge, const QString& hashedNonce,
                                   const QString& state);

// What of a token reply without an identity token may be shown and logged: its `error`
// and `error_description` texts, as compact JSON; an empty text when it has neither. Every
// other member (an access or refresh token among them) is left out.
[[nodiscard]] QString googleReplyErrorText(const QJsonObject& reply);

} // namespace moxiwell
