// The Secret Service through QtKeychain, against gnome-keyring on a private session bus
// (run by tests/support/with_keyring.sh).
#include "platform/secrets/keychain_secrets.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::await;

namespace {

SecretResult wait(QCoro::Task<SecretResult>&& task)
{
    auto awaited = await(std::move(task));
    EXPECT_TRUE(awaited.done);
    return awaited.value.value_or(SecretResult{});
}

} // namespace

TEST(KeychainSecrets, WritesReplaceReadsAnswerAndRemoveDeletes)
{
    KeychainSecrets secrets(QStringLiteral("app.moxiwell.test"));
    const QString account = QStringLiteral("google-calendar");

    EXPECT_EQ(wait(secrets.read(account)).status, SecretStatus::Missing);
    EXPECT_TRUE(wait(secrets.write(account, R"({"n":1})")).ok());
    EXPECT_TRUE(wait(secrets.write(account, R"({"n":"ї 2"})")).ok());

    // A new instance (a new start of the program) reads what the last write left.
    KeychainSecrets again(QStringLiteral("app.moxiwell.test"));
    const SecretResult read = wait(again.read(account));
    EXPECT_EQ(read.status, SecretStatus::Ok);
    EXPECT_EQ(read.data, QByteArray(R"({"n":"ї 2"})"));
    // Items are per account and per service.
    EXPECT_EQ(wait(again.read(QStringLiteral("session"))).status, SecretStatus::Missing);
    EXPECT_EQ(wait(KeychainSecrets(QStringLiteral("other.service")).read(account)).status,
              SecretStatus::Missing);

    EXPECT_TRUE(wait(again.remove(account)).ok());
    EXPECT_EQ(wait(secrets.read(account)).status, SecretStatus::Missing);
    EXPECT_TRUE(wait(secrets.remove(account)).ok()) << "nothing to delete is not a failure";
}

TEST(KeychainSecrets, WithoutASecretServiceEveryCallIsUnavailable)
{
    // Run with a session bus address that leads nowhere (login before the bus is up): the
    // keychain cannot answer, which is not "no item".
    KeychainSecrets secrets(QStringLiteral("app.moxiwell.test"));
    EXPECT_EQ(wait(secrets.read(QStringLiteral("google-calendar"))).status, SecretStatus::Unavailable);
    EXPECT_EQ(wait(secrets.write(QStringLiteral("google-calendar"), "x")).status,
              SecretStatus::Unavailable);
}
