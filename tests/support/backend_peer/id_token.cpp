/*
 * Checks an ID token, a JWT signed with RS256, and returns its claims. verifyIdToken decodes the
 * three parts, gets the possible keys from candidateKeys, needs one of them to pass signedBy and
 * only then judges the claims. The keys come from a configured PEM text or are fetched from the
 * key set's address. A failed check throws through refuse, so claims that are returned have passed
 * all of them.
 */
#include "id_token.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <httplib.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace moxiwell::peer {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// idTokenGrant puts this text into its reply, so the client sees the reason. Being noreturn, it
// lets a caller go on below as if its check had passed.
[[noreturn]] void refuse(const std::string& reason)
{
    throw std::runtime_error(reason);
}

// Without the abort option Qt skips invalid characters and decodes the rest, and a damaged token
// would go on as different bytes.
QByteArray base64Url(const QByteArray& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        refuse("the token is not base64url");
    return *decoded;
}

// Invalid JSON gives a null document, so it is refused just like an array. `what` opens the error
// sentence.
QJsonObject jsonObject(const QByteArray& text, const char* what)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        refuse(std::string(what) + " is not a JSON object");
    return document.object();
}

// Expects the "PUBLIC KEY" form of PEM; a certificate is refused. The BIO reads straight from
// `pem`, which must stay alive until the key has been parsed.
Key pemKey(const std::string& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                  &BIO_free);
    Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key)
        refuse("the configured public key cannot be read");
    return key;
}

// An RSA public key from a JSON Web Key's modulus and exponent.
Key jwkKey(const QJsonObject& jwk)
{
    // Both numbers are base64url of big-endian bytes, as BN_bin2bn reads them: the common exponent
    // "AQAB" is 01 00 01, or 65537.
    const QByteArray n = base64Url(jwk.value("n").toString().toLatin1());
    const QByteArray e = base64Url(jwk.value("e").toString().toLatin1());
    std::unique_ptr<BIGNUM, decltype(&BN_free)> modulus(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), int(n.size()), nullptr),
        &BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> exponent(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), int(e.size()), nullptr),
        &BN_free);
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                          &OSSL_PARAM_BLD_free);
    // The builder only refers to the two numbers until OSSL_PARAM_BLD_to_param copies them, so
    // they must not be freed earlier.
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get());
    OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get());
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(build.get()), &OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1
        || EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        refuse("a key of the key set cannot be read");
    return Key(key, &EVP_PKEY_free);
}

// The keys that may have signed a token with this key id: the configured PEM key, or the
// RSA keys of the key set with that id (all of them when the token names none).
std::vector<Key> candidateKeys(const IdTokenCheck& check, const QString& kid)
{
    std::vector<Key> keys;
    // A configured PEM key wins: the key set is not fetched and the token's key id is not looked
    // at.
    if (!check.publicKeyPem.empty()) {
        keys.push_back(pemKey(check.publicKeyPem));
        return keys;
    }
    const size_t slash = check.jwksUrl.find('/', check.jwksUrl.find("://") + 3);
    httplib::Client client(check.jwksUrl.substr(0, slash));
    client.set_connection_timeout(5);
    // Nothing is cached: each check without a PEM key makes this request, and a failure refuses
    // the token.
    const auto reply = client.Get(slash == std::string::npos ? "/" : check.jwksUrl.substr(slash));
    if (!reply || reply->status != 200)
        refuse("the key set cannot be fetched");
    const QJsonArray set = jsonObject(QByteArray::fromStdString(reply->body), "the key set")
                               .value("keys")
                               .toArray();
    for (const QJsonValue& entry : set) {
        const QJsonObject jwk = entry.toObject();
        // Other key types are skipped, since jwkKey reads only RSA numbers. An RSA key that
        // matches but cannot be read refuses the token, even if another key would fit.
        if (jwk.value("kty").toString() == "RSA" && (kid.isEmpty() || jwk.value("kid") == kid))
            keys.push_back(jwkKey(jwk));
    }
    return keys;
}

// SHA-256 with OpenSSL's default RSA padding is what RS256 means. A mismatch gives 0 and an error
// may give a negative number, so only 1 counts as a match.
bool signedBy(const EVP_PKEY* key, const QByteArray& data, const QByteArray& signature)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr,
                                const_cast<EVP_PKEY*>(key))
        == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(data.data()), size_t(data.size()))
        == 1;
}

// A JWT may name one audience as a string or several as an array. A missing claim reads as an
// empty array and does not match.
bool namesAudience(const QJsonValue& aud, const QString& audience)
{
    if (aud.isString())
        return aud.toString() == audience;
    const QJsonArray list = aud.toArray();
    return std::any_of(list.begin(), list.end(),
                       [&](const QJsonValue& v) { return v.toString() == audience; });
}

} // namespace

QJsonObject verifyIdToken(const IdTokenCheck& check, const std::string& token,
                          const std::optional<std::string>& nonce, std::int64_t now)
{
    const QList<QByteArray> parts = QByteArray::fromStdString(token).split('.');
    if (parts.size() != 3)
        refuse("the token is not a JWT");
    const QJsonObject header = jsonObject(base64Url(parts[0]), "the token's header");
    const QJsonObject claims = jsonObject(base64Url(parts[1]), "the token's claims");
    // Checked before a key is looked up: the algorithm is fixed by this code and not chosen by the
    // token.
    if (header.value("alg").toString() != "RS256")
        refuse("the token is not signed with RS256");

    // The signature covers the encoded text as sent; encoding the parsed JSON again could give
    // other bytes.
    const QByteArray signedPart = parts[0] + '.' + parts[1];
    const QByteArray signature = base64Url(parts[2]);
    const std::vector<Key> keys = candidateKeys(check, header.value("kid").toString());
    // With no candidate key none_of is true, so a key id that the set lacks is refused here as
    // well.
    if (std::none_of(keys.begin(), keys.end(),
                     [&](const Key& key) { return signedBy(key.get(), signedPart, signature); }))
        refuse("the token's signature does not match");

    // The audience has to match in all cases, the issuer only when one is configured.
    if (!namesAudience(claims.value("aud"), QString::fromStdString(check.audience)))
        refuse("the token is for another audience");
    if (!check.issuer.empty() && claims.value("iss").toString().toStdString() != check.issuer)
        refuse("the token comes from another issuer");
    // There is no leeway: with now at 1000 an exp of 1000 is refused and 1001 passes. A missing or
    // non-numeric exp counts as expired.
    if (!claims.value("exp").isDouble() || claims.value("exp").toDouble() <= double(now))
        refuse("the token has expired");
    if (claims.value("sub").toString().isEmpty())
        refuse("the token names no subject");

    // Token and request must both have a nonce or both have none; one alone is refused.
    const bool carriesNonce = claims.contains("nonce");
    if (carriesNonce != nonce.has_value())
        refuse("the nonce is missing on one side");
    if (nonce) {
        // The request carries the plain nonce and the token its SHA-256 in hex. The comparison is
        // exact, so the claim has to use lower-case digits.
        const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(*nonce),
                                                         QCryptographicHash::Sha256)
                                    .toHex();
        if (claims.value("nonce").toString().toLatin1() != hash)
            refuse("the nonce does not match the token");
    }
    return claims;
}

} // namespace moxiwell::peer
