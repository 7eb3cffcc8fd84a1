#pragma once

#include "platform/secrets/secrets.h"

#include <QMap>
#include <QTest>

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

    // Lets the calls still running end first: they run on in the event loop.
    ~FakeSecrets() override
    {
        held_ = false;
        (void)QTest::qWaitFor([this] { return running_ == 0; }, 5000);
    }

    void hold() { held_ = true; }
    void release() { held_ = false; }

    QCoro::Task<SecretResult> read(QString account) override
    {
        ++reads;
        const Running running(running_);
        // The answer is what the keychain held when asked.
        const bool found = items.contains(account);
        const QByteArray data = items.value(account);
        co_await answerLater();
        while (held_)
            co_await answerLater();
        if (readsFail)
            co_return SecretResult{SecretStatus::Unavailable, {}, QStringLiteral("The keyring is locked")};
        if (!found)
            co_return SecretResult{SecretStatus::Missing, {}, {}};
        co_return SecretResult{SecretStatus::Ok, data, {}};
    }

    QCoro::Task<SecretResult> write(QString account, QByteArray data) override
    {
        ++writes;
        const Running running(running_);
        co_await answerLater();
        if (writesFail)
            co_return SecretResult{SecretStatus::Unavailable, {}, QStringLiteral("The keyring is locked")};
        items.insert(account, data);
        co_return SecretResult{SecretStatus::Ok, {}, {}};
    }

    QCoro::Task<SecretResult> remove(QString account) override
    {
        ++removes;
        const Running running(running_);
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
        co_await QCoro::sleepFor(1ms);
    }

    // Counts a call from its start to its answer.
    struct Running {
        explicit Running(int& count) : count_(count) { ++count_; }
        ~Running() { --count_; }
        int& count_;
    };

    bool held_ = false;
    int running_ = 0;
};

} // namespace moxiwell::test
