// The Google client with real peers: gnome-keyring on a private session bus, the system
// browser stand-in ($BROWSER through xdg-open, a script that follows the page's redirect),
// and the fake Google on 127.0.0.1. Run by tests/support/with_keyring.sh under Xvfb.
#include "google_fixture.h"

#include "platform/secrets/keychain_secrets.h"

using namespace moxiwell;
using namespace moxiwell::test;

TEST(GoogleRealPeers, ConnectRefreshAndDisconnectThroughTheBrowserAndTheKeyring)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("BROWSER"));
    AllLogs logs;
    FakeGoogle fake;
    qint64 nowMs = 1'750'000'000'000;
    QNetworkAccessManager network;
    KeychainSecrets keychain;
    BrowserSignIn signIn; // the system browser and the sign-in window
    {
        GoogleCalendar client(fake.config(), keychain, signIn, &network);
        client.setClock([&] { return nowMs; });
        await(client.loaded());
        ASSERT_EQ(client.state(), GoogleCalendar::State::Disconnected);
        const auto connected = await(client.connect(), 30000);
        ASSERT_TRUE(connected.done);
        ASSERT_EQ(connected.value, true) << connected.failure<GoogleFailure>().value_or(GoogleFailure({})).message().toStdString();
        EXPECT_EQ(client.email(), QStringLiteral("tester@example.com"));
    }

    // A new start reads the account back from the keyring.
    GoogleCalendar client(fake.config(), keychain, signIn, &network);
    client.setClock([&] { return nowMs; });
    await(client.loaded());
    ASSERT_EQ(client.state(), GoogleCalendar::State::Connected);
    EXPECT_EQ(client.email(), QStringLiteral("tester@example.com"));
    const GoogleTokens first = *client.tokens();

    // After expiry the token is refreshed, used, and the keyring keeps the new one.
    fake.onApi("GET", "/users/me/calendarList", [](const FakeGoogle::Request&) {
        return FakeGoogle::Reply{200, R"({"items":[{"id":"primary"}]})"};
    });
    nowMs = qRound64(first.expires * 1000) + 1;
    fake.expireAccessTokens();
    const auto list = await(client.getAll(QStringLiteral("/users/me/calendarList"), {}));
    ASSERT_TRUE(list.value);
    EXPECT_EQ(list.value->size(), 1);
    EXPECT_NE(client.tokens()->access, first.access);
    KeychainSecrets reader;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto item = await(reader.read(GoogleCalendar::keychainAccount()));
        return item.value && GoogleTokens::fromJson(item.value->data) == client.tokens();
    }, 5000));

    // Disconnect: the grant is revoked and the item is gone.
    await(client.disconnect());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake.revoked().empty(); }, 5000));
    EXPECT_EQ(fake.revoked(), std::vector<std::string>{first.refresh.toStdString()});
    EXPECT_EQ(await(reader.read(GoogleCalendar::keychainAccount())).value->status, SecretStatus::Missing);

    network.clearConnectionCache();
    // No log line holds a code, a verifier, a token or the client's secret.
    std::vector<std::string> secrets = fake.secrets();
    secrets.emplace_back(FakeGoogle::clientSecret);
    ASSERT_GE(secrets.size(), 5u);
    for (const QString& line : logs.lines()) {
        for (const std::string& secret : secrets)
            EXPECT_FALSE(line.contains(QString::fromStdString(secret))) << line.toStdString();
    }
}
