#pragma once

#include "platform/secrets/secrets.h"

#include <QMap>

#include <QCoroTimer>

#include <chrono>

namespace moxiwell::test {

// An in-memory keychain. Like the real one it answers on a later turn of the event loop.
// Reads or writes can be made to fail (a locked keyring), and reads held until release().
class FakeSecrets final : public Secrets {
public:
    QMap<QString, QByteArray> items;
    bool readsFail = false;
    bool writesFail = false;
    int reads = 0;
    int writes = 0;
    int removes = 0;

    void hold() { held_ = true; }
    void release() { held_ = false; }

    QCoro::Task<SecretResult> read(QString account) override
    {
        ++reads;
        co_await answerLater();
        if (readsFail)
            co_return SecretResult{SecretStatus::Unavailable, {}, QStringLiteral("The keyring is locked")};
        if (!items.contains(account))
            co_return SecretResult{SecretStatus::Missing, {}, {}};
        co_return SecretResult{SecretStatus::Ok, items.value(account), {}};
    }

    QCoro::Task<SecretResult> write(QString account, QByteArray data) override
    {
        ++writes;
        co_await answerLater();
        if (writesFail)
            co_return SecretResult{SecretStatus::Unavailable, {}, QStringLiteral("The keyring is locked")};
        items.insert(account, data);
        co_return SecretResult{SecretStatus::Ok, {}, {}};
    }

    QCoro::Task<SecretResult> remove(QString account) override
    {
        ++removes;
        co_await answerLater();
        if (writesFail)
            co_return SecretResult{SecretStatus::Unavailable, {}, QStringLiteral("The keyring is locked")};
        items.remove(account);
        co_return SecretResult{SecretStatus::Ok, {}, {}};
    }

private:
    QCoro::Task<> answerLater()
    {
        using namespace std::chrono_literals;
        do {
            co_await QCoro::sleepFor(1ms);
        } while (held_);
    }

    bool held_ = false;
};

} // namespace moxiwell::test
