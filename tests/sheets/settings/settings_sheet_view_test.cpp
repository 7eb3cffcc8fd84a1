// The settings sheet inside the sheet overlay, rendered offscreen over real settings on a
// temporary defaults file and autostart folder: the start tab, the switches as a user
// clicks them, the notification row, the desktop buttons, quit, the calendar rows while the
// calendar files cannot be read, and PNGs of both tabs in both appearances.
#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/theme/palette.h"
#include "calendar/calendarsync.h"
#include "calendar/local/local_calendar.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "platform/notifications.h"
#include "sheets/settings/calendar_rows.h"
#include "sheets/settings/settings_sheet.h"
#include "support/fake_secrets.h"
#include "support/render.h"
#include "support/run_task.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;
using moxiwell::test::OffscreenView;
using moxiwell::test::ScopedEnv;

namespace {

// A notification service whose answer arrives when the test gives it.
class PendingNotifications : public NotificationService {
public:
    int checks = 0;
    std::function<void(bool)> waiting;

    void show(const Notification&) override {}
    void checkAvailable(std::function<void(bool)> done) override
    {
        ++checks;
        waiting = std::move(done);
    }
    void answer(bool allowed)
    {
        if (auto done = std::exchange(waiting, {}))
            done(allowed);
    }
};

const QByteArray scene = R"(
    import QtQuick
    import Moxiwell.App.Settings
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Sheets.Overlay
    Rectangle {
        width: 700; height: 800
        color: AppPalette.background
        required property Store store
        required property PanelState panel
        required property AppSettings settings
        required property Staging staging
        SheetOverlay {
            anchors.fill: parent
            store: parent.store; state: parent.panel
            settings: parent.settings; staging: parent.staging
        }
    })";

class SettingsSheetView : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { Palette::instance()->setLight(false); }

    // The settings as the application makes them, with launch at login in `autostartDir`
    // (default: a writable folder), then the overlay over them.
    void build(QString autostartDir = {})
    {
        if (autostartDir.isEmpty())
            autostartDir = dir.filePath("autostart");
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.conf"), QSettings::IniFormat);
        defaults->setValue("backendUrl", "http://127.0.0.1:9"); // a sign-out's request: nowhere
        settings = std::make_unique<AppSettings>(AppSettings::Services{
            .defaults = defaults.get(),
            .loginItem = Autostart(autostartDir, "moxiwell.desktop", "/usr/bin/moxiwell"),
            .notifications = &notifications,
            .appearance = nullptr,
            .arguments = {"moxiwell"},
            .secrets = &secrets,
        });
        settings->beep = [this] { ++beeps; };
        settings->onHoverChange = [this](bool on) { hoverReports << on; };
        ASSERT_TRUE(view.load(scene, {{"store", QVariant::fromValue(&store)},
                                      {"panel", QVariant::fromValue(&state)},
                                      {"settings", QVariant::fromValue(settings.get())},
                                      {"staging", QVariant::fromValue(&staging)}}));
        ASSERT_TRUE(view.render());
    }
    void open()
    {
        state.setSheet(PanelSheet::Settings);
        settle();
    }
    void closeAndWait()
    {
        state.setSheet(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return find("settingsCard") == nullptr; }, 2000));
    }
    // Renders, after deleting the items a Loader let go of (they would still be found).
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(view.render());
    }
    // The sheet in both appearances, the light one through the setting itself (so a switch
    // shows on); the colours and the knob ease over 0.2 s.
    void shoot(const QString& name)
    {
        QTest::qWait(300);
        settle();
        EXPECT_TRUE(view.writePng(name + "_dark"));
        settings->setLightTheme(true);
        QTest::qWait(300);
        settle();
        EXPECT_TRUE(view.writePng(name + "_light"));
        settings->setLightTheme(false);
        QTest::qWait(300);
        settle();
    }
    void click(const QString& name)
    {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          view.rectOf(item).center().toPoint());
        settle();
    }
    bool checked(const QString& name) { return find(name)->property("checked").toBool(); }
    QString subtitleOf(const QString& row)
    {
        QQuickItem* label = findItem(find(row), "settingSubtitle");
        return label ? label->property("text").toString() : QString();
    }
    GeneralTabModel* generalModel()
    {
        QQuickItem* tab = find("generalTab");
        return tab ? tab->findChild<GeneralTabModel*>() : nullptr;
    }
    QQuickItem* find(const QString& name) const { return findItem(view.root(), name); }
    // The words of another platform that a text of the sheet shows, if any.
    static QStringList platformWords(const QQuickItem* from)
    {
        QStringList found;
        const QString text = from->property("text").toString();
        for (const char* word : {"iPhone", "Mac", "Finder", "менюбар"})
            if (text.contains(QString::fromUtf8(word)))
                found.append(text);
        for (const QQuickItem* child : from->childItems())
            found += platformWords(child);
        return found;
    }
    // The text of the tooltip on screen, if one is (attached tooltips share one, which
    // belongs to the engine).
    QString shownToolTip()
    {
        for (QObject* o : view.engine().findChildren<QObject*>()) {
            if (QByteArray(o->metaObject()->className()).contains("ToolTip")
                && o->property("visible").toBool())
                return o->property("text").toString();
        }
        return {};
    }

    QTemporaryDir dir;
    Store store{":memory:"};
    PanelState state{std::nullopt, 0};
    Staging staging;
    PendingNotifications notifications;
    test::FakeSecrets secrets;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<AppSettings> settings;
    int beeps = 0;
    QList<bool> hoverReports;
    OffscreenView view{QSize(700, 800)};
};

} // namespace

TEST_F(SettingsSheetView, StartsOnTheStagedTabAndSetsItBackOnAppearing)
{
    build();
    staging.setSettingsStartTab(2);
    open();
    EXPECT_NE(find("profileTab"), nullptr);
    EXPECT_EQ(find("generalTab"), nullptr);
    EXPECT_EQ(staging.settingsStartTab(), 0) << "appearing resets the start tab";
    EXPECT_EQ(notifications.checks, 1) << "appearing asks for the notification permission";

    closeAndWait();
    open();
    EXPECT_NE(find("generalTab"), nullptr) << "the next sheet starts on the general tab";
    EXPECT_EQ(notifications.checks, 2);

    // The pills switch tabs; the close button closes the sheet.
    click("pill1");
    EXPECT_NE(find("profileTab"), nullptr);
    EXPECT_EQ(find("settingsTabs")->property("selection").toInt(), 1);
    click("pill0");
    EXPECT_NE(find("generalTab"), nullptr);
    EXPECT_EQ(find("settingsTabs")->property("selection").toInt(), 0);
    click("sheetClose");
    EXPECT_EQ(state.sheet(), std::nullopt);
}

TEST_F(SettingsSheetView, LoginSwitchShowsTheAutostartEntryAndSpringsBackWhenItCannotBeWritten)
{
    struct Case {
        const char* name;
        bool readOnly;  // the config folder cannot take the entry
        bool on;        // the switch after a click
        int beeps;
    };
    const Case cases[] = {
        {"writable config folder", false, true, 0},
        // Tests run as root, who may write anywhere: a folder under a regular file cannot
        // be made by anybody.
        {"read-only config folder", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        QString autostart = here.filePath("autostart");
        if (c.readOnly) {
            QFile blocker(here.filePath("config"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            autostart = here.filePath("config/autostart");
        }
        beeps = 0;
        build(autostart);
        open();
        ASSERT_FALSE(checked("loginSwitch"));
        click("loginSwitch");
        EXPECT_EQ(checked("loginSwitch"), c.on);
        EXPECT_EQ(settings->launchAtLogin(), c.on);
        EXPECT_EQ(QFile::exists(autostart + "/moxiwell.desktop"), c.on);
        EXPECT_EQ(beeps, c.beeps);
        closeAndWait();
    }
}

TEST_F(SettingsSheetView, ReopeningReadsTheAutostartEntryAgain)
{
    build();
    open();
    EXPECT_FALSE(checked("loginSwitch"));
    closeAndWait();
    // Turned on elsewhere (the desktop's own startup settings) while the sheet was closed.
    QDir().mkpath(dir.filePath("autostart"));
    QFile entry(dir.filePath("autostart/moxiwell.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=moxiwell --autostart\n");
    entry.close();
    open();
    EXPECT_TRUE(checked("loginSwitch"));
    click("loginSwitch");
    EXPECT_FALSE(checked("loginSwitch"));
    EXPECT_FALSE(entry.exists());
}

TEST_F(SettingsSheetView, ThemeAndHoverSwitchesActThroughTheSettings)
{
    build();
    open();
    EXPECT_FALSE(checked("lightThemeSwitch"));
    click("lightThemeSwitch");
    EXPECT_TRUE(checked("lightThemeSwitch"));
    EXPECT_TRUE(Palette::instance()->light()) << "the appearance changes at once";
    EXPECT_TRUE(QSettings(dir.filePath("defaults.conf"), QSettings::IniFormat)
                    .value("lightTheme").toBool()) << "and is kept";

    EXPECT_TRUE(checked("hoverSwitch"));
    click("hoverSwitch");
    EXPECT_FALSE(checked("hoverSwitch"));
    EXPECT_EQ(hoverReports, QList<bool>{false}) << "the controller hears of it";
    click("hoverSwitch");
    EXPECT_EQ(hoverReports, (QList<bool>{false, true}));
    EXPECT_TRUE(defaults->value("hoverOpens").toBool());
}

TEST_F(SettingsSheetView, NotificationSubtitleFollowsThePermission)
{
    const QString allowedText = "нагадування про задачі з часом";
    const QString refusedText = "вимкнені: нагадування не прийдуть";
    struct Case {
        const char* name;
        std::optional<bool> answer; // none: the service never answers
        QString subtitle;
    };
    const Case cases[] = {
        {"allowed", true, allowedText},
        {"unknown", std::nullopt, allowedText},
        {"refused", false, refusedText},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        EXPECT_EQ(subtitleOf("notificationsRow"), allowedText) << "before the answer";
        if (c.answer)
            notifications.answer(*c.answer);
        settle();
        EXPECT_EQ(subtitleOf("notificationsRow"), c.subtitle);
        EXPECT_TRUE(find("notificationSettingsButton")->isVisible()) << "shown in every state";
        closeAndWait();
        notifications.waiting = {};
    }
    EXPECT_EQ(notificationSubtitle(std::nullopt), allowedText);
}

TEST_F(SettingsSheetView, NotificationSettingsOpenTheDesktopsProgramOrSayWhyNot)
{
    // A desktop without a known settings program: the button is disabled and says why.
    {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "Hyprland");
        build();
        open();
        EXPECT_FALSE(find("notificationSettingsButton")->isEnabled());
        ASSERT_NE(generalModel(), nullptr);
        const QString tip = generalModel()->notificationSettingsTip();
        EXPECT_TRUE(tip.contains("GNOME")) << tip.toStdString();
        // The pointer over the disabled button shows the reason.
        QTest::mouseMove(&view.window(),
                         view.rectOf(find("notificationSettingsButton")).center().toPoint());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownToolTip() == tip; }, 3000));
        closeAndWait();
    }
    // Xfce with its settings program on the PATH (a stand-in that notes its arguments).
    QTemporaryDir bin;
    const QString marker = bin.filePath("started");
    const QString program = bin.filePath("xfce4-notifyd-config");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"started $#\" > '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "XFCE");
    ScopedEnv path("PATH", bin.path().toUtf8() + ":" + qgetenv("PATH"));
    open();
    EXPECT_TRUE(find("notificationSettingsButton")->isEnabled());
    EXPECT_EQ(generalModel()->notificationSettingsTip(), "");
    click("notificationSettingsButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    QFile started(marker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() > 0; }, 5000));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), "started 0");
}

TEST_F(SettingsSheetView, QuitEndsTheProgram)
{
    build();
    open();
    const QPoint at = view.rectOf(find("quitButton")).center().toPoint();
    QTimer::singleShot(0, [&] { QTest::mouseClick(&view.window(), Qt::LeftButton, {}, at); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(3); }); // not quit: a failure
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(SettingsSheetView, RendersBothTabsInBothAppearances)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "");
    build();
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.root()->childItems().first()->opacity() == 1; },
                                2000));
    settle();

    // The general tab: its rows 6 apart in order (the calendar rows between the notifications
    // and the data row; no chips or permission row without calendars), the footer 8 further
    // down, all inside the 600-point card, which scrolls here.
    const QStringList rows{"lightThemeRow", "hoverRow", "hotKeyRow", "loginRow",
                           "notificationsRow", "googleRow", "calendarImportRow",
                           "calendarExportRow", "dataRow"};
    const QRectF card = view.rectOf(find("sheetCard"));
    EXPECT_EQ(card.width(), 600);
    QRectF previous;
    for (const QString& name : rows) {
        SCOPED_TRACE(name.toStdString());
        const QRectF r = view.rectOf(find(name));
        EXPECT_EQ(r.width(), 564);
        EXPECT_EQ(r.left(), card.left() + 18);
        if (!previous.isNull()) {
            EXPECT_EQ(r.top(), previous.bottom() + 6);
        }
        previous = r;
    }
    const QRectF quit = view.rectOf(find("quitButton"));
    EXPECT_EQ(quit.top(), previous.bottom() + 6 + 8);
    EXPECT_EQ(quit.right(), card.right() - 18);
    EXPECT_TRUE(find("settingsCard")->property("scrolls").toBool());
    EXPECT_EQ(find("hotKeyCaps")->property("keys").toString(), "Ctrl+Alt+T");
    EXPECT_EQ(find("versionText")->property("text").toString(), "Moxiwell для Linux · 0.1");
    // A long title wraps beside the switch instead of running under it.
    const QRectF hoverSwitch = view.rectOf(find("hoverSwitch"));
    EXPECT_LE(view.rectOf(findItem(find("hoverRow"), "settingLabel")).right() + 8,
              hoverSwitch.left());

    shoot("settings_general");
    EXPECT_EQ(platformWords(find("generalTab")).join(" | ").toStdString(), "");
    EXPECT_EQ(find("lightThemeRow")->property("subtitle").toString().toStdString(),
              "світлі картки замість темних, як на телефоні");

    click("pill1");
    ASSERT_NE(find("profileTab"), nullptr);
    EXPECT_EQ(find("accountName")->property("text").toString(), "Гість");
    EXPECT_EQ(view.rectOf(find("accountCard")).width(), 564);
    EXPECT_EQ(view.rectOf(find("syncRow")).top(), view.rectOf(find("accountCard")).bottom() + 10);
    EXPECT_EQ(view.rectOf(find("featureCard")).top(), view.rectOf(find("syncRow")).bottom() + 10);
    shoot("settings_profile");
    EXPECT_EQ(platformWords(find("profileTab")).join(" | ").toStdString(), "");
}

// The calendar files cannot be read (the file reader is not there): the general tab's
// calendar rows say so where the time of the last update would stand.
TEST_F(SettingsSheetView, CalendarRowsSayTheCalendarsCouldNotBeRead)
{
    const QString folder = dir.filePath("calendars");
    ASSERT_TRUE(QDir().mkpath(folder + "/home"));
    QFile event(folder + "/home/meeting.ics");
    ASSERT_TRUE(event.open(QIODevice::WriteOnly));
    event.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                "UID:meeting\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260313T080000Z\r\n"
                "DTEND:20260313T090000Z\r\nSUMMARY:Нарада\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    event.close();
    LocalCalendarStore files([&] { return LocalCalendarConfig{folder, {}}; }, Calendar(), {},
                             dir.filePath("no-such-reader"));
    QSettings calendarDefaults(dir.filePath("calendar.conf"), QSettings::IniFormat);
    calendarDefaults.setValue("calendarImport", true);
    calendarDefaults.setValue("calendarIds", QStringList{"home"});
    calendarDefaults.setValue("calendarExport", true);
    calendarDefaults.setValue("calendarTarget", "home");
    CalendarSync calendar(CalendarSync::Services{
        .defaults = &calendarDefaults, .local = &files, .secrets = &secrets});

    build();
    open();
    auto* rows = find("calendarRows")->property("model").value<CalendarRowsModel*>();
    ASSERT_NE(rows, nullptr);
    rows->setController(&calendar);
    calendar.attach(store, {"moxiwell"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !calendar.importMessageText().isEmpty()
                   && !calendar.exportMessageText().isEmpty() && !calendar.importing()
                   && calendar.chainLength() == 0;
        },
        10000));
    settle();
    EXPECT_EQ(subtitleOf("calendarImportRow").toStdString(),
              "події на 30 днів уперед стають задачами · не вдалося прочитати календарі на комп'ютері");
    EXPECT_EQ(subtitleOf("calendarExportRow").toStdString(),
              "задачі з датою на 60 днів з'являються в обраному календарі · не вдалося прочитати "
              "календарі на комп'ютері");
    shoot("settings_calendar_unreadable");
}

TEST_F(SettingsSheetView, ProfileTabSignedOutAndSignedIn)
{
    staging.setSettingsStartTab(2);
    build();
    open();
    ASSERT_NE(find("profileTab"), nullptr);
    const auto visible = [&](const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    };
    const auto text = [&](const QString& name) { return find(name)->property("text").toString(); };

    // A guest: what an account brings and the sign-in; "Moxiwell" without a session asks to
    // sign in below, and the message wraps under the button.
    EXPECT_EQ(text("accountName"), "Гість");
    EXPECT_TRUE(visible("featureCard"));
    EXPECT_TRUE(visible("googleSignIn"));
    EXPECT_FALSE(visible("accountRow"));
    EXPECT_FALSE(visible("deleteAccountButton"));
    EXPECT_FALSE(visible("profileMessage"));
    EXPECT_TRUE(find("mode_off")->property("on").toBool());
    click("mode_cloud");
    EXPECT_TRUE(find("mode_cloud")->property("on").toBool());
    EXPECT_FALSE(find("mode_off")->property("on").toBool());
    EXPECT_EQ(subtitleOf("syncRow"), "хмара Moxiwell · увійдіть нижче");
    EXPECT_EQ(text("profileMessage"), "Увійдіть через Google, щоб синхронізувати.");
    const QRectF button = view.rectOf(find("googleSignIn"));
    EXPECT_EQ(button.height(), 42);
    EXPECT_EQ(button.width(), 564);
    EXPECT_EQ(view.rectOf(find("profileMessage")).top(), button.bottom() + 10);
    shoot("settings_profile_signed_out");

    // Signed in: the user, the provider row, the account row and the delete button.
    test::runTask(settings->account().setSession(
        CloudSession{"A", "R", 4e9, "u1", "olia@example.com", "Оля", "google"}));
    settle();
    EXPECT_EQ(text("accountName"), "Оля");
    EXPECT_EQ(text("avatarLetter"), "О");
    EXPECT_EQ(text("accountLine"), "olia@example.com · Google");
    EXPECT_EQ(subtitleOf("syncRow"), "хмара Moxiwell · з'єднуємо…");
    EXPECT_FALSE(visible("featureCard"));
    EXPECT_FALSE(visible("googleSignIn"));
    EXPECT_TRUE(visible("accountRow"));
    EXPECT_TRUE(visible("deleteAccountButton"));
    EXPECT_TRUE(visible("linkButton"));
    EXPECT_FALSE(visible("linkedMark"));
    settings->account().setLinked({"google"});
    settings->account().setMessage(Account::deleteFailedText);
    settle();
    EXPECT_FALSE(visible("linkButton"));
    EXPECT_TRUE(visible("linkedMark"));
    EXPECT_EQ(subtitleOf("provider_google"), "можна входити на будь-якому пристрої");
    EXPECT_EQ(text("profileMessage"), Account::deleteFailedText);
    shoot("settings_profile_signed_in");

    // The delete confirmation over the window: its question, cancel and the destructive
    // button, nothing more.
    click("deleteAccountButton");
    const auto inWindow = [&](const QString& name) {
        return findItem(view.window().contentItem(), name);
    };
    QQuickItem* dialog = inWindow("deleteDialogContent");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 2000));
    QStringList buttons;
    for (QObject* item : dialog->findChildren<QObject*>()) {
        if (item->inherits("QQuickAbstractButton"))
            buttons << item->property("text").toString();
    }
    EXPECT_EQ(buttons, (QStringList{"Скасувати", "Видалити назавжди"}));
    // The dialog's card holds its question and buttons.
    EXPECT_EQ(dialog->parentItem()->height(), dialog->height() + 2 * 18);
    EXPECT_EQ(inWindow("deleteDialogTitle")->property("text").toString(),
              "Видалити акаунт, усі задачі й світ на всіх пристроях і в хмарі?");
    QTest::qWait(300);
    settle();
    // The dialog lies over the whole window, outside the sheet's own item.
    QSharedPointer<QQuickItemGrabResult> shot = view.window().contentItem()->grabToImage();
    ASSERT_TRUE(shot);
    QSignalSpy grabbed(shot.data(), &QQuickItemGrabResult::ready);
    ASSERT_TRUE(!shot->image().isNull() || grabbed.wait(2000));
    EXPECT_TRUE(shot->image().save(QDir(test::shotsDir()).filePath("settings_profile_delete_dark.png")));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      view.rectOf(inWindow("deleteCancel")).center().toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 2000));
    EXPECT_TRUE(settings->account().hasSession());

    // Signing out in "cloud" mode: the guest's layout with "Вимк." on.
    click("signOutButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("accountName") == "Гість"; }, 5000));
    settle();
    EXPECT_TRUE(find("mode_off")->property("on").toBool());
    EXPECT_TRUE(visible("googleSignIn"));
    EXPECT_FALSE(secrets.items.contains("session"));
}
