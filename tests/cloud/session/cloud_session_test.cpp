// The session record: made from token replies, its keychain JSON, its usable time, and its
// keychain item over an in-memory keychain.
#include "cloud/session/cloud_session.h"
#include "cloud/session/session_keychain.h"
#include "support/fake_secrets.h"
#include "support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::FakeSecrets;
using moxiwell::test::runTask;

namespace {

// The half second shows that times keep their fraction. It is exact in binary, so the sums and the
// JSON round trip can be compared with plain equality.
constexpr double now = 1'700'000'000.5;

QJsonObject reply(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Both tokens and a textual user id are required, and without one of them there is no session. The
// rest is forgiving: an e-mail of the wrong type is dropped, and an unusable expires_in falls back
// to 3600 seconds.
TEST(CloudSession, FromTokenReplies)
{
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<QString> nameArgument;
        // Nothing means that the reply must be refused.
        std::optional<CloudSession> expected;
    };
    const QByteArray full = R"({"access_token":"A","refresh_token":"R","expires_in":7200,
        "user":{"id":"u1","email":"a@b.c","user_metadata":{"full_name":"Оля"}}})";
    const Case cases[] = {
        {"everything", full, std::nullopt,
         CloudSession{"A", "R", now + 7200, "u1", "a@b.c", "Оля", "google"}},
        {"a given name wins over the reply's", full, QString("Ганна"),
         CloudSession{"A", "R", now + 7200, "u1", "a@b.c", "Ганна", "google"}},
        {"no expires_in: an hour", R"({"access_token":"A","refresh_token":"R","user":{"id":"u1"}})",
         std::nullopt, CloudSession{"A", "R", now + 3600, "u1", std::nullopt, std::nullopt, "google"}},
        {"expires_in not a number: an hour",
         R"({"access_token":"A","refresh_token":"R","expires_in":"60","user":{"id":"u1","email":5}})",
         std::nullopt, CloudSession{"A", "R", now + 3600, "u1", std::nullopt, std::nullopt, "google"}},
        {"expires_in 0", R"({"access_token":"A","refresh_token":"R","expires_in":0,"user":{"id":"u1"}})",
         std::nullopt, CloudSession{"A", "R", now, "u1", std::nullopt, std::nullopt, "google"}},
        {"no refresh token", R"({"access_token":"A","user":{"id":"u1"}})", std::nullopt, std::nullopt},
        {"no access token", R"({"refresh_token":"R","user":{"id":"u1"}})", std::nullopt, std::nullopt},
        {"no user", R"({"access_token":"A","refresh_token":"R"})", std::nullopt, std::nullopt},
        {"a user id that is not text", R"({"access_token":"A","refresh_token":"R","user":{"id":7}})",
         std::nullopt, std::nullopt},
        {"an access token that is not text", R"({"access_token":1,"refresh_token":"R","user":{"id":"u1"}})",
         std::nullopt, std::nullopt},
        {"empty", "{}", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudSession::fromReply(QJsonValue(reply(c.reply)), "google", c.nameArgument, now),
                  c.expected);
    }
    // No reply at all and a reply that is not an object are refused in the same way as an
    // incomplete one, without an error being thrown.
    EXPECT_EQ(CloudSession::fromReply(std::nullopt, "google", std::nullopt, now), std::nullopt);
    EXPECT_EQ(CloudSession::fromReply(QJsonValue(QJsonArray()), "google", std::nullopt, now),
              std::nullopt);
}

// The margin is strict: a token with exactly 60 seconds left already counts as used up, so a
// request started with a usable token has more than a minute to finish.
TEST(CloudSession, UsableUntilSixtySecondsBeforeExpiry)
{
    const CloudSession session{"A", "R", now + 60, "u1", std::nullopt, std::nullopt, "google"};
    EXPECT_TRUE(session.usableAt(now - 1));  // 61 s left
    EXPECT_FALSE(session.usableAt(now));     // 60 s left
    EXPECT_FALSE(session.usableAt(now + 1)); // 59 s left
}

TEST(CloudSession, KeychainJson)
{
    const CloudSession bare{"A", "R", now, "u1", std::nullopt, std::nullopt, "google"};
    const QJsonObject written = reply(bare.toJson());
    // Absent optional values leave no key behind, rather than a null. QJsonObject keeps its keys
    // sorted, hence the alphabetical list.
    EXPECT_EQ(written.keys(), (QStringList{"access", "expires", "provider", "refresh", "userId"}));
    EXPECT_EQ(CloudSession::fromJson(bare.toJson()), bare);
    const CloudSession full{"A", "R", now, "u1", "a@b.c", "Оля \"О\"", "apple"};
    EXPECT_EQ(CloudSession::fromJson(full.toJson()), full);

    struct Case {
        const char* name;
        QByteArray json;
        bool reads;
    };
    // Reading back is stricter than reading a reply: a name of the wrong type spoils the whole
    // record here, though a null still counts as absent and unknown keys do no harm. Five keys
    // must be there with the right types.
    const Case cases[] = {
        {"unknown keys ignored, null e-mail absent",
         R"({"access":"A","refresh":"R","expires":1,"userId":"u","provider":"google","x":1,"email":null})", true},
        {"no provider", R"({"access":"A","refresh":"R","expires":1,"userId":"u"})", false},
        {"expires as text", R"({"access":"A","refresh":"R","expires":"1","userId":"u","provider":"google"})", false},
        {"a name that is not text",
         R"({"access":"A","refresh":"R","expires":1,"userId":"u","provider":"google","name":3})", false},
        {"Google's tokens", R"({"refresh":"R","access":"A","expires":1,"email":"e"})", false},
        {"not JSON", "secret", false},
        {"an array", "[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloudSession::fromJson(c.json).has_value(), c.reads);
    }
}

TEST(SessionKeychain, SavesRunInOrderAndAFailedWriteKeepsTheItem)
{
    FakeSecrets secrets;
    SessionKeychain keychain(&secrets);
    EXPECT_EQ(runTask(keychain.load()).status, SecretStatus::Missing);

    const CloudSession a{"A", "R1", now, "u1", std::nullopt, std::nullopt, "google"};
    // The three sessions differ only in their refresh token, which is enough to tell which save
    // reached the item last.
    CloudSession b = a;
    b.refresh = "R2";
    CloudSession c = a;
    c.refresh = "R3";
    // A burst: the item ends as the last save asked; the saves asked while the first was
    // being written go as one.
    auto first = keychain.save(a);
    auto second = keychain.save(b);
    auto third = keychain.save(c);
    // The second save is waited for before the first, which shows that a save proceeds without its
    // caller waiting for it and that each caller gets its own result.
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_TRUE(runTask(std::move(third)));
    // Three saves need two writes: session a at once, then c for both waiting callers. Session b
    // was overtaken before its turn and is never written, yet its save reports success.
    EXPECT_EQ(secrets.writes, 2);
    EXPECT_EQ(CloudSession::fromJson(secrets.items.value("session")), c);
    const SessionKeychain::Read read = runTask(keychain.load());
    EXPECT_EQ(read.status, SecretStatus::Ok);
    EXPECT_EQ(read.session, c);

    // A refused write and a refused removal both report false, and the item still holds c, so a
    // failure does not lose the last good session.
    secrets.writesFail = true;
    EXPECT_FALSE(runTask(keychain.save(a)));
    EXPECT_FALSE(runTask(keychain.save(std::nullopt)));
    EXPECT_EQ(CloudSession::fromJson(secrets.items.value("session")), c);

    secrets.writesFail = false;
    // Saving nothing is how the item is removed.
    EXPECT_TRUE(runTask(keychain.save(std::nullopt)));
    EXPECT_FALSE(secrets.items.contains("session"));

    // An item that can be read but makes no sense gives status Ok with no session. That keeps it
    // apart from Missing, where there is no item, and from Unavailable, where the keychain could
    // not be read; callers have to look at both members.
    secrets.items.insert("session", "not a session");
    const SessionKeychain::Read junk = runTask(keychain.load());
    EXPECT_EQ(junk.status, SecretStatus::Ok);
    EXPECT_EQ(junk.session, std::nullopt);
    secrets.readsFail = true;
    EXPECT_EQ(runTask(keychain.load()).status, SecretStatus::Unavailable);
}
