#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace moxiwell {

// The tokens of the connected Google account, kept in the keychain item "google-calendar"
// as one JSON object with exactly these four members.
struct GoogleTokens {
    QString refresh;
    QString access;
    double expires = 0; // seconds since 1970-01-01 UTC, fractional
    QString email;      // the account label: the ID token's e-mail, or "Google"

    [[nodiscard]] QByteArray toJson() const;
    // Nothing unless the text is an object holding all four members with their types.
    [[nodiscard]] static std::optional<GoogleTokens> fromJson(const QByteArray& json);

    friend bool operator==(const GoogleTokens&, const GoogleTokens&) = default;
};

// The account label in an ID token: its payload's `email` claim, else "Google". Neither the
// signature nor any other claim is looked at; the value only labels the account.
[[nodiscard]] QString emailFromIdToken(const std::optional<QString>& idToken);

// A PKCE pair: the verifier is the random bytes in base64url without padding, the challenge
// the same encoding of the SHA-256 of the verifier (method "S256").
struct Pkce {
    QString verifier;
    QString challenge;
};
[[nodiscard]] Pkce pkceFrom(const QByteArray& randomBytes);

} // namespace moxiwell
