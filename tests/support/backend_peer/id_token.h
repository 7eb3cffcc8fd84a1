#pragma once

#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <string>

namespace moxiwell::peer {

// How the peer checks a provider's identity tokens (RS256 JWTs): the provider's public key,
// given as PEM or as the URL of its JSON Web Key Set (read at each check, so a test may turn
// its keys over), the audience the token must name (the client id) and, when set, its
// issuer.
struct IdTokenCheck {
    std::string audience;
    std::string issuer{};
    std::string publicKeyPem{};
    std::string jwksUrl{};
};

// The claims of a token that passes the check: its signature, its audience and issuer, its
// expiry (`now`, seconds since 1970) and the nonce: a token that carries a nonce must come
// with the raw nonce whose SHA-256 (lowercase hexadecimal) it holds, and a raw nonce needs
// a token that carries one. Throws std::runtime_error with the reason otherwise.
QJsonObject verifyIdToken(const IdTokenCheck& check, const std::string& token,
                          const std::optional<std::string>& nonce, std::int64_t now);

} // namespace moxiwell::peer
