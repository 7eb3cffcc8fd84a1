/*
 * Checks the parts of Google sign-in that are plain computation, with no network, browser or
 * keyring: deriving the PKCE pair from given bytes, reading the email out of an ID token, and
 * writing and reading the stored tokens as JSON. The two readers treat bad input differently: the
 * email falls back to a fixed label, while stored tokens are refused as a whole. The tests share
 * no state and can run in any order.
 */
#include "calendar/google/google_tokens.h"

#include <gtest/gtest.h>

using namespace moxiwell;

TEST(GooglePkce, MatchesTheVectorOfRfc7636)
{
    // 32 bytes are 256 bits, which make 43 base64url characters without padding. The challenge has
    // the same length because it encodes a SHA-256 digest, also 32 bytes, taken over the
    // verifier's text and not over these bytes.
    const unsigned char bytes[] = {116, 24,  223, 180, 151, 153, 224, 37, 79,  250, 96,
                                   125, 216, 173, 187, 186, 22,  212, 37, 77,  105, 214,
                                   191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    const Pkce pkce = pkceFrom(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes));
    EXPECT_EQ(pkce.verifier, QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
    EXPECT_EQ(pkce.challenge, QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(GoogleTokens, EmailFromIdToken)
{
    // Encodes a payload the way an ID token carries it, in the URL alphabet and without the
    // trailing "=", so the reader has to cope with both.
    const auto b64 = [](const char* json) {
        return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding
                                                             | QByteArray::OmitTrailingEquals));
    };
    const struct {
        const char* name;
        std::optional<QString> token;
        QString email;
    } cases[] = {
        {"no token", std::nullopt, QStringLiteral("Google")},
        {"no payload", QStringLiteral("header"), QStringLiteral("Google")},
        {"empty pieces dropped", QStringLiteral("..") + b64(R"({"email":"a@b.c"})"), QStringLiteral("Google")},
        {"payload not base64", QStringLiteral("h.@@@@.s"), QStringLiteral("Google")},
        {"no email claim", QStringLiteral("h.") + b64(R"({"sub":"1"})") + QStringLiteral(".s"), QStringLiteral("Google")},
        {"email not text", QStringLiteral("h.") + b64(R"({"email":5})") + QStringLiteral(".s"), QStringLiteral("Google")},
        // 20 bytes of JSON: 27 base64 characters, padded to 28 before decoding
        {"padding added", QStringLiteral("h.") + b64(R"({"email":"ab@cd.ef"})"), QStringLiteral("ab@cd.ef")},
        {"url alphabet -", QStringLiteral("h.") + b64(R"({"email":"x>?@y.z"})") + QStringLiteral(".s"), QStringLiteral("x>?@y.z")},
        {"url alphabet _", QStringLiteral("h.") + b64("{\"email\":\"x?\?>@y.z\"}") + QStringLiteral(".s"), QStringLiteral("x?\?>@y.z")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(emailFromIdToken(c.token), c.email);
    }
}

TEST(GoogleTokens, JsonNeedsAllFourMembersInAnyOrder)
{
    // A quarter of a second is exact in binary, so the expiry survives the trip through JSON and
    // can be compared for equality.
    const GoogleTokens tokens{QStringLiteral("1//r"), QStringLiteral("ya29.a"), 1750000000.25,
                              QStringLiteral("a@b.c")};
    EXPECT_EQ(GoogleTokens::fromJson(tokens.toJson()), tokens);
    // A missing member, a number given as text, a null or an array at the top each make the whole
    // record unreadable, so the caller gets no tokens instead of half-filled ones.
    const struct {
        const char* json;
        bool reads;
    } cases[] = {
        {R"({"email":"e","expires":5,"access":"a","refresh":"r"})", true},
        {R"({"refresh":"r","access":"a","expires":5})", false},
        {R"({"refresh":"r","access":"a","expires":"5","email":"e"})", false},
        {R"({"refresh":"r","access":null,"expires":5,"email":"e"})", false},
        {R"(["r","a",5,"e"])", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(GoogleTokens::fromJson(c.json).has_value(), c.reads);
    }
}
