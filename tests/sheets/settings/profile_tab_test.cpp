// The profile tab's rules and view-model over real settings with an in-memory keychain and a
// private database that answers when the test lets it.
#include "app/settings/app_settings.h"
#include "sheets/settings/profile_tab.h"
#include "support/fake_secrets.h"
#include "support/kyiv.h"
#include "support/run_task.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QCoroTimer>

#include <stdexcept>

using namespace moxiwell;
using moxiwell::test::FakeSecrets;
using moxiwell::test::kyiv;
using moxiwell::test::local;
using moxiwell::test::runTask;

namespace {

const CloudSession stored{"A", "R", 4'000'000'000.0, "u1", "a@b.c", "Оля", "google"};

// The private database's status, answered when released.
class PendingDatabase final : public PrivateDatabaseStatus {
public:
    QString word = QStringLiteral("noAccount");
    bool fails = false;
    bool held = false;
    int asked = 0;

    QCoro::Task<QString> accountStatus() override
    {
        ++asked;
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (fails)
            throw std::runtime_error("the database cannot tell");
        co_return word;
    }
};

class ProfileTab : public ::testing::Test {
protected:
    void build(bool signedIn)
    {
        if (signedIn)
            secrets.items.insert("session", stored.toJson());
        // The sign-out's request goes nowhere but a closed local port.
        defaults.setValue("backendUrl", "http://127.0.0.1:9");
        settings = std::make_unique<AppSettings>(AppSettings::Services{
            .defaults = &defaults, .secrets = &secrets, .privateDatabase = &database});
        runTask(account().load());
        account().onSyncModeChange = [this] { ++modeRuns; };
        model.setSettings(settings.get());
        model.setCalendar(kyiv());
    }
    Account& account() { return settings->account(); }

    QTemporaryDir dir;
    QSettings defaults{dir.filePath("d.conf"), QSettings::IniFormat};
    FakeSecrets secrets;
    PendingDatabase database;
    std::unique_ptr<AppSettings> settings;
    ProfileTabModel model;
    int modeRuns = 0;
};

} // namespace

TEST(ProfileRules, SyncSubtitle)
{
    const Calendar cal = kyiv();
    const qint64 at = local(cal, 2025, 7, 14, 9, 5);
    struct Case {
        const char* mode;
        bool session;
        std::optional<qint64> last;
        const char* subtitle;
    };
    const Case cases[] = {
        {"off", true, at, "вимкнено · задачі лише на цьому комп'ютері"},
        {"off", false, std::nullopt, "вимкнено · задачі лише на цьому комп'ютері"},
        {"private", true, at, "вимкнено · задачі лише на цьому комп'ютері"},
        {"cloud", false, at, "хмара Moxiwell · увійдіть нижче"},
        {"cloud", true, std::nullopt, "хмара Moxiwell · з'єднуємо…"},
        {"cloud", true, at, "хмара Moxiwell · оновлено о 09:05"},
        {"icloud", false, std::nullopt, "ваша приватна база, ми її не бачимо · з'єднуємо…"},
        {"icloud", true, at, "ваша приватна база, ми її не бачимо · оновлено о 09:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(syncSubtitle(c.mode, c.session, c.last, cal), QString(c.subtitle));
    }
}

TEST(ProfileRules, AccountCardTexts)
{
    EXPECT_EQ(accountLine(std::nullopt), "без акаунта · задачі лише на цьому комп'ютері");
    EXPECT_EQ(accountLine(AccountUser{"Оля", "a@b.c", "Google"}), "a@b.c · Google");
    EXPECT_EQ(accountLine(AccountUser{"Оля", "", "Google"}), " · Google");
    struct Case {
        QString name;
        QString letter;
    };
    const Case cases[] = {
        {"Оля", "О"},
        {"", ""},
        {QString::fromUtf8("e\u0301va"), QString::fromUtf8("e\u0301")},          // a combining accent
        {QString::fromUtf8("🇺🇦 Київ"), QString::fromUtf8("🇺🇦")},               // a flag: two code points
        {QString::fromUtf8("👩‍💻 Оля"), QString::fromUtf8("👩‍💻")},                  // a joined emoji
    };
    for (const Case& c : cases)
        EXPECT_EQ(avatarLetter(c.name), c.letter) << c.name.toStdString();
}

TEST_F(ProfileTab, WhoIsShown)
{
    build(false);
    EXPECT_FALSE(model.signedIn());
    EXPECT_EQ(model.name(), "Гість");
    EXPECT_EQ(model.avatarLetter(), "");

    build(true);
    QSignalSpy changes(&model, &ProfileTabModel::accountChanged);
    EXPECT_TRUE(model.signedIn());
    EXPECT_EQ(model.name(), "Оля");
    EXPECT_EQ(model.accountLine(), "a@b.c · Google");
    EXPECT_EQ(model.avatarLetter(), "О");
    const QVariantMap google = model.providers().value(0).toMap();
    EXPECT_EQ(model.providers().size(), 1);
    EXPECT_EQ(google.value("provider"), "google");
    EXPECT_EQ(google.value("linked"), false);
    EXPECT_EQ(google.value("subtitle"), "додай, щоб входити й так");
    account().setLinked({"google"});
    EXPECT_EQ(changes.count(), 1);
    const QVariantMap linked = model.providers().value(0).toMap();
    EXPECT_EQ(linked.value("linked"), true);
    EXPECT_EQ(linked.value("subtitle"), "можна входити на будь-якому пристрої");
}

TEST_F(ProfileTab, ChoosingAMode)
{
    struct Case {
        const char* name;
        bool session;
        const char* before;
        const char* chosen;
        const char* database; // the private database's word, or "throws"
        const char* after;
        std::optional<QString> message;
        int runs;
    };
    const Case cases[] = {
        {"off", true, "cloud", "off", "", "off", std::nullopt, 1},
        {"cloud without a session", false, "off", "cloud", "", "cloud", profile_texts::signInToSync, 1},
        {"cloud signed in", true, "off", "cloud", "", "cloud", std::nullopt, 1},
        {"the pill already on", true, "cloud", "cloud", "", "cloud", std::nullopt, 1},
        {"private database: none", true, "cloud", "icloud", "noAccount", "cloud",
         profile_texts::privateDatabaseMissing, 0},
        {"private database: restricted", false, "off", "icloud", "restricted", "off",
         profile_texts::privateDatabaseMissing, 0},
        {"private database: cannot tell", true, "off", "icloud", "throws", "off",
         profile_texts::privateDatabaseMissing, 0},
        {"private database available", false, "off", "icloud", "available", "icloud", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.items.clear();
        defaults.setValue("syncMode", c.before);
        build(c.session);
        database.word = c.database;
        database.fails = QString(c.database) == "throws";
        account().setLastSync(1000);
        account().setMessage("старе повідомлення");
        modeRuns = 0;
        model.choose(c.chosen);
        QTest::qWait(20); // the check's answer
        EXPECT_EQ(model.syncMode(), c.after);
        EXPECT_EQ(defaults.value("syncMode").toString(), c.after);
        EXPECT_EQ(account().message(), c.message);
        EXPECT_EQ(model.message(), c.message.value_or(QString()));
        EXPECT_EQ(modeRuns, c.runs);
        EXPECT_EQ(account().lastSync() == std::nullopt, c.runs == 1);
    }
}

TEST_F(ProfileTab, TheDatabaseCheckAppliesOnlyWhenNoModeWasChosenMeanwhile)
{
    defaults.setValue("syncMode", "off");
    build(true);
    database.word = "available";
    database.held = true;
    model.choose("icloud");
    QTest::qWait(20);
    EXPECT_EQ(model.syncMode(), "off") << "on only once the check has answered";
    database.held = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.syncMode() == "icloud"; }, 2000));
    EXPECT_EQ(model.syncSubtitle(), "ваша приватна база, ми її не бачимо · з'єднуємо…");

    // Another pill while the check runs: its late answer changes nothing.
    for (const char* word : {"available", "noAccount"}) {
        SCOPED_TRACE(word);
        database.word = word;
        database.held = true;
        model.choose("icloud");
        model.choose("cloud");
        database.held = false;
        const int asked = database.asked;
        QTest::qWait(50);
        EXPECT_EQ(database.asked, asked);
        EXPECT_EQ(model.syncMode(), "cloud");
        EXPECT_EQ(account().message(), std::nullopt);
        model.choose("off");
    }
}

TEST_F(ProfileTab, ActionsOnTheAccount)
{
    build(true);
    // Linking starts a Google flow, which takes the intent over; no Google client is set up
    // here, so the flow ends at once with the Google text.
    defaults.setValue("googleClientId", "");
    model.link("google");
    EXPECT_FALSE(account().linking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.message() == Account::googleFailedText; }, 2000));
    model.choose("off");
    EXPECT_EQ(model.message(), "");
    model.signInWithGoogle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.message() == Account::googleFailedText; }, 2000));
    model.link("apple");
    EXPECT_EQ(model.message(), Account::appleUnavailableText);

    QSignalSpy confirm(&model, &ProfileTabModel::confirmDeleteChanged);
    model.askDelete();
    EXPECT_TRUE(model.confirmDelete());
    model.dismissDelete();
    EXPECT_FALSE(model.confirmDelete());
    EXPECT_TRUE(account().hasSession());
    EXPECT_EQ(confirm.count(), 2);

    model.signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.signedIn(); }, 5000));
    EXPECT_EQ(model.name(), "Гість");
    // The sign-out runs on until the keychain has answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !account().ending(); }, 5000));
    EXPECT_FALSE(secrets.items.contains("session"));
}
