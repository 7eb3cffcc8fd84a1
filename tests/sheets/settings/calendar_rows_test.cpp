// The settings' calendar rows over the real calendar controller (the desktop's calendars in
// memory, the Google client against the fake Google): subtitles with and without a last run,
// and over the real calendar store without its file reader, the chips, an export grid of
// read-only calendars, the permission row naming the folder, the Google subtitle's order, and
// the rows rendered connected, not connected and refused, in both appearances.
#include "app/theme/palette.h"
#include "calendar/local/local_calendar.h"
#include "calendar/sync_fixture.h"
#include "sheets/settings/calendar_rows.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"
#include "support/render.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

CalendarSource source(const QString& id, const QString& title, bool writable)
{
    return {id, title, "Локальні", "#3B82F6", false, writable, false};
}

QStringList chipIds(const QVariantList& chips, bool onOnly = false)
{
    QStringList out;
    for (const QVariant& c : chips)
        if (!onOnly || c.toMap().value("on").toBool())
            out.append(c.toMap().value("id").toString());
    return out;
}

// The rows over a controller that is not attached to a store until a test attaches it: no
// sync runs before, and the clock stands at 09:05 on 12 March 2026 in Kyiv.
class CalendarRowsTest : public SyncTest {
protected:
    CalendarRowsTest()
    {
        start = moxiwell::test::local(cal, 2026, 3, 12, 9, 5);
        fake.setEmail("me@example.com");
    }
    void SetUp() override
    {
        make();
        model.setTimeCalendar(cal);
        model.setController(sync.get());
        model.setFolder("/home/u/.local/share/calendars");
    }
    void TearDown() override { Palette::instance()->setLight(false); }

    // The switches as the user sets them, with the work they start done.
    void switches(bool import, bool exporting)
    {
        sync->setEnabled(import);
        sync->setExporting(exporting);
        settle();
    }
    // The browser sign-in (or its failure) ended, as did the work that followed it.
    void awaitGoogle(const std::function<bool()>& ended)
    {
        ASSERT_TRUE(QTest::qWaitFor(ended, 5000));
        settle();
    }
    // The local calendars now read as these, with this access.
    void calendars(QList<CalendarSource> listed, const QString& status = "full")
    {
        local.calendars = std::move(listed);
        local.status = status;
        sync->refreshSources();
    }

    Calendar cal = kyiv();
    CalendarRowsModel model;
};

} // namespace

TEST_F(CalendarRowsTest, SubtitlesWithAndWithoutALastRun)
{
    EXPECT_EQ(model.importSubtitle(), "події з календарів комп'ютера (і Google) стають задачами");
    EXPECT_EQ(model.exportSubtitle(), "задачі з датою з'являються в календарі");
    local.calendars = {source("A", "Робота", true)};
    switches(true, true);
    ASSERT_FALSE(sync->lastRun());
    EXPECT_EQ(model.importSubtitle(), "події на 30 днів уперед стають задачами");
    EXPECT_EQ(model.exportSubtitle(), "задачі з датою на 60 днів з'являються в обраному календарі");
    // The first run once a store is attached.
    sync->attach(*store, {"moxiwell"});
    settle();
    ASSERT_TRUE(sync->lastRun());
    EXPECT_EQ(model.importSubtitle(), "події на 30 днів уперед стають задачами · оновлено о 09:05");
    EXPECT_EQ(model.exportSubtitle(),
              "задачі з датою на 60 днів з'являються в обраному календарі · оновлено о 09:05");

    // The export calendar is gone, and no other is there: the export row says so.
    local.calendars = {source("ro", "Свята", false)};
    sync->sync();
    settle();
    EXPECT_EQ(model.exportSubtitle(), "задачі з датою на 60 днів з'являються в обраному календарі"
                                      " · немає календаря, куди записувати задачі");
}

// The calendar files cannot be read (the file reader is not there): neither row says it was
// updated, both say what failed.
TEST_F(CalendarRowsTest, SubtitlesSayTheCalendarsCouldNotBeRead)
{
    QTemporaryDir folders;
    ASSERT_TRUE(QDir().mkpath(folders.filePath("home")));
    QFile event(folders.filePath("home/meeting.ics"));
    ASSERT_TRUE(event.open(QIODevice::WriteOnly));
    event.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                "UID:meeting\r\nDTSTAMP:20260301T080000Z\r\nDTSTART:20260313T080000Z\r\n"
                "DTEND:20260313T090000Z\r\nSUMMARY:Нарада\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    event.close();
    LocalCalendarStore files([&] { return LocalCalendarConfig{folders.path(), {}}; }, cal,
                             [this] { return now(); }, folders.filePath("no-such-reader"));
    sync = std::make_unique<CalendarSync>(CalendarSync::Services{.defaults = defaults.get(),
                                                                 .local = &files,
                                                                 .google = client.get(),
                                                                 .clock = [this] { return now(); },
                                                                 .scheduler = &scheduler,
                                                                 .calendar = cal});
    // The controller goes before the store it reads.
    const auto done = qScopeGuard([&] {
        settle();
        sync.reset();
    });
    model.setController(sync.get());
    sync->setSelected({"home"});
    sync->saveTarget("home");
    switches(true, true);
    sync->attach(*store, {"moxiwell"});
    settle();
    EXPECT_FALSE(sync->lastRun());
    EXPECT_EQ(model.importSubtitle(),
              "події на 30 днів уперед стають задачами · не вдалося прочитати календарі на комп'ютері");
    EXPECT_EQ(model.exportSubtitle(), "задачі з датою на 60 днів з'являються в обраному календарі"
                                      " · не вдалося прочитати календарі на комп'ютері");
}

// The views bind to the rows' values: each change the controller or its Google client
// announces redraws them.
TEST_F(CalendarRowsTest, EveryChangeOfTheControllerRedrawsTheRows)
{
    QSignalSpy redrawn(&model, &CalendarRowsModel::changed);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"enabled", [&] { emit sync->enabledChanged(); }},
        {"selected", [&] { emit sync->selectedChanged(); }},
        {"exporting", [&] { emit sync->exportingChanged(); }},
        {"target", [&] { emit sync->targetChanged(); }},
        {"status", [&] { emit sync->statusChanged(); }},
        {"sources", [&] { emit sync->sourcesChanged(); }},
        {"lastRun", [&] { emit sync->lastRunChanged(); }},
        {"message", [&] { emit sync->messageChanged(); }},
        {"importMessage", [&] { emit sync->importMessageChanged(); }},
        {"exportMessage", [&] { emit sync->exportMessageChanged(); }},
        {"email", [&] { emit sync->google().emailChanged(); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        redrawn.clear();
        change();
        EXPECT_EQ(redrawn.count(), 1);
    }
    // Another controller: the first one is no longer followed.
    CalendarSync other(CalendarSync::Services{.defaults = defaults.get(), .local = &local,
                                              .google = client.get()});
    model.setController(&other);
    redrawn.clear();
    emit sync->lastRunChanged();
    EXPECT_EQ(redrawn.count(), 0);
    model.setController(nullptr);
    EXPECT_FALSE(model.enabled());
    EXPECT_TRUE(model.importChips().isEmpty());
}

TEST_F(CalendarRowsTest, ChipsFollowTheSelectionAndTheTarget)
{
    calendars({source("home", "Дім", true), source("holidays", "Свята", false),
               source("work", "Робота", true)});
    sync->setSelected({"holidays"});
    sync->saveTarget("work");
    EXPECT_FALSE(model.importChipsShown());
    EXPECT_FALSE(model.exportChipsShown());
    switches(true, true);
    ASSERT_TRUE(model.importChipsShown());
    EXPECT_EQ(chipIds(model.importChips()), QStringList({"home", "holidays", "work"}));
    EXPECT_EQ(chipIds(model.importChips(), true), QStringList({"holidays"}));
    EXPECT_EQ(chipIds(model.exportChips()), QStringList({"home", "work"}));
    EXPECT_EQ(chipIds(model.exportChips(), true), QStringList({"work"}));

    // Two clicks on one chip: the selection is as before, saved twice.
    QSignalSpy saves(sync.get(), &CalendarSync::selectedChanged);
    model.toggleSource("home");
    EXPECT_EQ(chipIds(model.importChips(), true), QStringList({"home", "holidays"}));
    model.toggleSource("home");
    EXPECT_EQ(chipIds(model.importChips(), true), QStringList({"holidays"}));
    EXPECT_EQ(defaults->value("calendarIds").toStringList(), QStringList({"holidays"}));
    EXPECT_EQ(saves.count(), 2);
    model.pickTarget("home");
    settle();
    EXPECT_EQ(sync->targetText(), "home");
    EXPECT_EQ(chipIds(model.exportChips(), true), QStringList({"home"}));
    // No target: every export chip off.
    sync->saveTarget(std::nullopt);
    EXPECT_TRUE(chipIds(model.exportChips(), true).isEmpty());
}

TEST_F(CalendarRowsTest, ReadOnlyCalendarsLeaveAnEmptyExportGridAndNoSourcesNoImportGrid)
{
    switches(true, true);
    EXPECT_FALSE(model.importChipsShown());
    EXPECT_FALSE(model.exportChipsShown());
    calendars({source("holidays", "Свята", false)});
    EXPECT_TRUE(model.exportChipsShown());
    EXPECT_TRUE(model.exportChips().isEmpty());
}

TEST_F(CalendarRowsTest, PermissionRowNamesTheFolderWhileASwitchIsOn)
{
    calendars({}, "denied");
    EXPECT_FALSE(model.permissionShown());
    switches(false, true);
    EXPECT_TRUE(model.permissionShown());
    EXPECT_EQ(model.permissionSubtitle(),
              "не вдається прочитати теку /home/u/.local/share/calendars; Google працює й без цього");
    calendars({}, "full");
    EXPECT_FALSE(model.permissionShown());
}

TEST_F(CalendarRowsTest, GoogleSubtitleAccountThenMessageThenInvitation)
{
    EXPECT_EQ(model.googleSubtitle(), "календарі Google прямо в Moxiwell");
    fake.failNext("/token", FakeGoogle::Reply{500, R"({"error":"server_error"})"});
    model.connectGoogle();
    awaitGoogle([&] { return sync->message().has_value(); });
    EXPECT_FALSE(model.googleConnected());
    EXPECT_EQ(model.googleSubtitle(), "Не вдалося підключити Google. Спробуй ще раз.");
    model.connectGoogle();
    awaitGoogle([&] { return model.googleConnected(); });
    EXPECT_EQ(model.googleSubtitle(), "me@example.com");
    model.disconnectGoogle();
    awaitGoogle([&] { return !model.googleConnected(); });
    EXPECT_FALSE(model.googleConnected());
    EXPECT_EQ(model.googleSubtitle(), "календарі Google прямо в Moxiwell");
}

namespace {

const QByteArray scene = R"(
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Sheets.Settings
Rectangle {
    width: 600
    height: 520
    color: AppPalette.background
    CalendarRows {
        objectName: "calendarRows"
        x: 18; y: 18
        width: 564
        settings: null
    }
}
)";

} // namespace

TEST_F(CalendarRowsTest, RowsConnectedNotConnectedAndRefused)
{
    calendars({source("home", "Дім", true), source("holidays", "Свята <b>2026</b>", false),
               source("work", "Робота", true)});
    sync->setSelected({"home"});
    sync->saveTarget("work");
    // The last run at 09:05: the first run once a store is attached.
    switches(true, true);
    sync->attach(*store, {"moxiwell"});
    settle();
    ASSERT_TRUE(sync->lastRun());
    struct State {
        const char* name;
        bool connected;
        bool on;
        QString status;
    };
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        for (const State& s : {State{"connected", true, true, "full"},
                               State{"not-connected", false, false, "full"},
                               State{"denied", false, true, "denied"}}) {
            SCOPED_TRACE(s.name);
            if (s.connected != model.googleConnected()) {
                s.connected ? model.connectGoogle() : model.disconnectGoogle();
                awaitGoogle([&] { return model.googleConnected() == s.connected; });
            }
            local.status = s.status;
            switches(s.on, s.on);
            // Every state shows the same export calendar: a refused folder leaves none valid.
            sync->saveTarget("work");
            OffscreenView view(QSize(600, 520));
            ASSERT_TRUE(view.load(scene));
            auto* rows = view.find("calendarRows")->property("model").value<CalendarRowsModel*>();
            ASSERT_TRUE(rows);
            rows->setTimeCalendar(cal);
            rows->setFolder("/home/u/.local/share/calendars");
            rows->setController(sync.get());
            ASSERT_TRUE(view.render());
            QTest::qWait(300); // the switches' knobs slide
            ASSERT_TRUE(view.render());
            EXPECT_EQ(view.find("calendarImportSwitch")->property("checked").toBool(), s.on);
            EXPECT_EQ(view.find("googleDisconnect") != nullptr, s.connected);
            // A refused folder offers no calendars of its own (and Google is not connected).
            const bool listed = s.status == "full";
            EXPECT_EQ(view.find("calendarImportChips")->isVisible(), s.on && listed);
            EXPECT_EQ(view.find("calendarPermissionRow")->isVisible(), s.status == "denied");
            if (s.on && listed) {
                // Two writable calendars in the export grid; the read-only one only imports.
                const QList<QQuickItem*> chips = view.find("calendarExportChips")->childItems();
                EXPECT_EQ(std::count_if(chips.begin(), chips.end(),
                                        [](QQuickItem* i) { return i->objectName() == "calendarChip"; }),
                          2);
            }
            const QString name = QString("calendar-rows-%1-%2").arg(s.name, light ? "light" : "dark");
            EXPECT_TRUE(view.writePng(name));
        }
    }
}

TEST_F(CalendarRowsTest, DisconnectAsksFirstAndEscapeCancels)
{
    model.connectGoogle();
    awaitGoogle([&] { return model.googleConnected(); });
    OffscreenView view(QSize(600, 520));
    ASSERT_TRUE(view.load(scene));
    auto* rows = view.find("calendarRows")->property("model").value<CalendarRowsModel*>();
    rows->setController(sync.get());
    ASSERT_TRUE(view.render());
    QQuickItem* tab = view.find("calendarRows");
    const auto click = [&](const char* name) {
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          view.rectOf(view.find(name)).center().toPoint());
    };
    click("googleDisconnect");
    EXPECT_TRUE(tab->property("confirm").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("googleDisconnectConfirm"); }, 2000));
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tab->property("confirm").toBool(); }, 2000));
    settle();
    EXPECT_TRUE(model.googleConnected());
    // Asked again and confirmed, the disconnection is queued.
    click("googleDisconnect");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("googleDisconnectConfirm"); }, 2000));
    ASSERT_TRUE(view.render());
    click("googleDisconnectConfirm");
    EXPECT_FALSE(tab->property("confirm").toBool());
    awaitGoogle([&] { return !model.googleConnected(); });
}

// The folder named and shown is the one of the settings the rows were given (the screenshot
// mode gives scratch settings), not the one of the process's own defaults.
TEST(CalendarRowsFolder, TheRowsNameTheFolderOfTheirSettings)
{
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("d.conf"), QSettings::IniFormat);
    const QString folder = dir.filePath("мої календарі");
    defaults.setValue("calendarFolder", folder);
    AppSettings settings(AppSettings::Services{
        .defaults = &defaults,
        .loginItem = Autostart(dir.filePath("autostart"), "moxiwell.desktop", "/usr/bin/moxiwell")});
    CalendarRowsModel model;
    model.setSettings(&settings);
    EXPECT_EQ(model.permissionSubtitle(),
              QString("не вдається прочитати теку %1; Google працює й без цього").arg(folder));
}
