// The account without a backend: what it reads at start from the defaults and an in-memory
// keychain, the user it shows for a session, and its sync mode's observer.
#include "cloud/account/account.h"
#include "support/fake_secrets.h"
#include "support/run_task.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::FakeSecrets;
using moxiwell::test::runTask;

namespace {

// The tests share this one session; those that need another copy it and change single fields.
const CloudSession stored{"A", "R", 4'000'000'000.0, "u1", "a@b.c", "Оля", "google"};

// Declared before the account in each test, so it is destroyed after it: the account is given
// plain pointers to defaults and secrets. Within it dir comes first, because defaults keeps its
// file in that directory and may still write to it when destroyed.
struct Start {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("d.conf"), QSettings::IniFormat};
    FakeSecrets secrets;

    std::unique_ptr<Account> account()
    {
        return std::make_unique<Account>(Account::Services{.defaults = &defaults, .secrets = &secrets});
    }
};

} // namespace

TEST(AccountStart, ModeAndSessionFromTheDefaultsAndTheKeychain)
{
    struct Case {
        const char* name;
        std::optional<QString> mode;     // stored "syncMode"
        std::optional<QByteArray> item;  // the keychain's "session"
        const char* expectedMode;
        std::optional<QString> written;  // "syncMode" afterwards
        bool signedIn;
    };
    const Case cases[] = {
        {"first run", std::nullopt, std::nullopt, "off", std::nullopt, false},
        {"a session without a mode", std::nullopt, stored.toJson(), "cloud", "cloud", true},
        {"a stored mode wins over the session", "off", stored.toJson(), "off", "off", true},
        {"another stored mode", "private", std::nullopt, "private", "private", false},
        {"an item that is not a session", std::nullopt, "secret", "off", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start s;
        if (c.mode)
            s.defaults.setValue("syncMode", *c.mode);
        if (c.item)
            s.secrets.items.insert("session", *c.item);
        // Built only once the defaults and the keychain are filled, because the account starts
        // reading when it is constructed.
        const auto account = s.account();
        int changes = 0;
        account->onSyncModeChange = [&] { ++changes; };
        runTask(account->load());
        EXPECT_TRUE(account->loaded());
        EXPECT_EQ(account->syncMode(), c.expectedMode);
        EXPECT_EQ(account->user().has_value(), c.signedIn);
        EXPECT_EQ(account->session(), c.signedIn ? std::optional(stored) : std::nullopt);
        const QVariant mode = s.defaults.value("syncMode");
        // A missing key gives an invalid QVariant, which keeps "not stored" apart from a stored
        // empty string.
        EXPECT_EQ(mode.isValid() ? std::optional(mode.toString()) : std::nullopt, c.written);
        // The callback is due only when load derives a mode and stores it. The second row has no
        // mode but ends with "cloud", so 1; the third ends with "off", which was there before, so
        // 0.
        EXPECT_EQ(changes, c.written && !c.mode ? 1 : 0);
        // Reading never writes the keychain.
        EXPECT_EQ(s.secrets.writes + s.secrets.removes, 0);
    }
}

TEST(AccountStart, AKeychainThatCannotAnswerIsAskedAgainAndNeverWritten)
{
    Start s;
    s.secrets.items.insert("session", stored.toJson());
    s.secrets.readsFail = true; // locked
    const auto account = s.account();
    int loadedChanges = 0;
    QObject::connect(account.get(), &Account::loadedChanged, [&] { ++loadedChanges; });
    runTask(account->load());
    EXPECT_FALSE(account->loaded());
    EXPECT_FALSE(account->user());
    // With no session known this call reads the keychain again, which is what brings the read
    // count to at least two.
    EXPECT_EQ(runTask(account->validAccessToken()), std::nullopt);
    EXPECT_EQ(account->syncMode(), "off");
    EXPECT_FALSE(s.defaults.contains("syncMode"));
    EXPECT_EQ(s.secrets.writes + s.secrets.removes, 0);
    EXPECT_TRUE(s.secrets.items.contains("session"));
    // The count before unlocking is the baseline: the next load adds one read, and the load after
    // it adds none.
    const int asked = s.secrets.reads;
    EXPECT_GE(asked, 2) << "every call asks again";

    s.secrets.readsFail = false; // unlocked
    runTask(account->load());
    EXPECT_TRUE(account->loaded());
    // The failed load must not have emitted the signal, so only the successful one counts.
    EXPECT_EQ(loadedChanges, 1);
    EXPECT_EQ(account->user(), AccountUser::of(stored));
    EXPECT_EQ(account->syncMode(), "cloud");
    runTask(account->load());
    EXPECT_EQ(s.secrets.reads, asked + 1) << "a known session is not read again";
}

TEST(AccountStart, ASessionSetWhileTheKeychainReadsIsNotUndone)
{
    Start s;
    // Must come before the account exists, or the read it starts would finish at once. The
    // keychain is empty here, so the late answer is "no session", which must not replace the newer
    // one.
    s.secrets.hold();
    const auto account = s.account(); // its read waits
    CloudSession newer = stored;
    newer.access = "B";
    auto setting = account->setSession(newer);
    s.secrets.release();
    runTask(std::move(setting));
    // Waits for the initial read as well, so that both checks below see the state after its answer
    // has arrived.
    runTask(account->load());
    EXPECT_EQ(account->session(), newer);
    EXPECT_EQ(CloudSession::fromJson(s.secrets.items.value("session")), newer);
}

TEST(AccountUser, FromTheSession)
{
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        QString provider;
        AccountUser expected;
    };
    // A missing name becomes "Moxiwell" and a missing email an empty string, while a name that is
    // present but empty stays empty. "google" and "apple" get a display form; "github" passes
    // through unchanged.
    const Case cases[] = {
        {"Оля", "a@b.c", "google", {"Оля", "a@b.c", "Google"}},
        {std::nullopt, std::nullopt, "apple", {"Moxiwell", "", "Apple"}},
        {"", "", "github", {"", "", "github"}},
    };
    for (const Case& c : cases) {
        CloudSession session = stored;
        session.name = c.name;
        session.email = c.email;
        session.provider = c.provider;
        EXPECT_EQ(AccountUser::of(session), c.expected) << c.provider.toStdString();
    }
}

TEST(AccountStart, EveryModeAssignmentStoresClearsTheLastSyncAndCallsBack)
{
    Start s;
    s.defaults.setValue("syncMode", "cloud");
    const auto account = s.account();
    runTask(account->load());
    int changes = 0;
    account->onSyncModeChange = [&] { ++changes; };
    // "cloud" is assigned while it is already the mode, then once more, to show that an equal
    // value is handled like a change. Removing the key and setting a last sync first gives each
    // round something to restore and to clear.
    for (const char* mode : {"cloud", "cloud", "off"}) {
        s.defaults.remove("syncMode");
        account->setLastSync(1000);
        account->setSyncMode(mode);
        EXPECT_EQ(s.defaults.value("syncMode").toString(), mode);
        EXPECT_EQ(account->lastSync(), std::nullopt);
    }
    EXPECT_EQ(changes, 3);
    // Loading the stored "cloud" does not count as an assignment; only the three calls in the loop
    // do.
    EXPECT_EQ(account->syncModeAssignments(), 3u);
}
