/*
 * Generates an RSA key pair and hands out its public half in two forms, together with tokens
 * signed by its private half. Each object makes a new key, so a token verifies only against the
 * PEM or web key taken from the same object. The binary parts of the web key and all three parts
 * of a token go through one base64url encoder.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace moxiwell::test {

// An RSA key of the test's own, standing in for an identity provider's: its public key as
// PEM and as a JSON web key, and RS256-signed tokens.
class SigningKey {
public:
    SigningKey() : key_(EVP_RSA_gen(2048), &EVP_PKEY_free) {}

    [[nodiscard]] QString publicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key_.get());
        char* data = nullptr;
        // The pointer leads into the BIO's own buffer, so the text is copied into the QString
        // before the BIO is freed on return.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QString::fromLatin1(data, size);
    }

    [[nodiscard]] QJsonObject jwk(const QString& kid) const
    {
        return {{"kty", "RSA"}, {"alg", "RS256"}, {"use", "sig"}, {"kid", kid},
                {"n", number(OSSL_PKEY_PARAM_RSA_N)}, {"e", number(OSSL_PKEY_PARAM_RSA_E)}};
    }

    // header.claims.signature, the header naming kid when one is given.
    [[nodiscard]] QString sign(const QJsonObject& claims, const QString& kid = {}) const
    {
        QJsonObject header{{"alg", "RS256"}, {"typ", "JWT"}};
        if (!kid.isEmpty())
            header.insert("kid", kid);
        // The signature covers exactly these encoded bytes, and the same bytes open the token.
        // Serializing the JSON a second time could order or space it differently and break
        // verification.
        const QByteArray input = encode(QJsonDocument(header).toJson(QJsonDocument::Compact))
            + '.' + encode(QJsonDocument(claims).toJson(QJsonDocument::Compact));
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
        size_t size = 0;
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
        // The first call, with no buffer, only reports the largest signature size: 256 bytes for a
        // 2048-bit key. The second call signs and sets the size really written, to which the
        // buffer is then cut.
        EVP_DigestSign(context.get(), nullptr, &size,
                       reinterpret_cast<const unsigned char*>(input.data()), size_t(input.size()));
        QByteArray signature(qsizetype(size), Qt::Uninitialized);
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(input.data()), size_t(input.size()));
        return QString::fromLatin1(input + '.' + encode(signature.left(qsizetype(size))));
    }

private:
    static QByteArray encode(const QByteArray& bytes)
    {
        // Tokens and web keys use the URL-safe alphabet without "=" padding.
        return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }
    [[nodiscard]] QString number(const char* name) const
    {
        // Starting from null makes OpenSSL allocate the number, so it is freed below. The bytes
        // are big-endian without leading zeros: an exponent of 65537 becomes 01 00 01, encoded as
        // "AQAB".
        BIGNUM* value = nullptr;
        EVP_PKEY_get_bn_param(key_.get(), name, &value);
        QByteArray bytes(BN_num_bytes(value), Qt::Uninitialized);
        BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(value);
        return QString::fromLatin1(encode(bytes));
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

} // namespace moxiwell::test
