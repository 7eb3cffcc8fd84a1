#pragma once

#include "platform/secrets/secrets.h"

namespace moxiwell {

// Secrets in the Secret Service (GNOME Keyring, KWallet's bridge, KeePassXC) through
// QtKeychain: generic-password items of the service, one per account, holding UTF-8 text.
class KeychainSecrets final : public Secrets {
public:
    explicit KeychainSecrets(QString service = secretsService());

    QCoro::Task<SecretResult> read(QString account) override;
    QCoro::Task<SecretResult> write(QString account, QByteArray data) override;
    QCoro::Task<SecretResult> remove(QString account) override;

private:
    QString service_;
};

} // namespace moxiwell
