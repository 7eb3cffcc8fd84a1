// The settings' calendar rows over a stand-in controller that publishes the controller's
// properties: subtitles with and without a last run, the chips, an export grid of read-only
// calendars, the permission row naming the folder, the Google subtitle's order, and the rows
// rendered connected, not connected and refused, in both appearances.
#include "app/theme/palette.h"
#include "calendar/calendarsync.h"
#include "sheets/settings/calendar_rows.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"
#include "support/render.h"

#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

class FakeGoogle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email MEMBER email NOTIFY emailChanged)
public:
    QString email;
signals:
    void emailChanged();
};

// The calendar controller's published surface, recording what the rows ask of it.
class FakeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled MEMBER enabled NOTIFY enabledChanged)
    Q_PROPERTY(QStringList selected READ selectedList WRITE setSelectedList NOTIFY selectedChanged)
    Q_PROPERTY(bool exporting MEMBER exporting NOTIFY exportingChanged)
    Q_PROPERTY(QString target MEMBER target NOTIFY targetChanged)
    Q_PROPERTY(QString status MEMBER status NOTIFY statusChanged)
    Q_PROPERTY(QVariantList sources MEMBER sources NOTIFY sourcesChanged)
    Q_PROPERTY(QVariant lastRun MEMBER lastRun NOTIFY lastRunChanged)
    Q_PROPERTY(QString message MEMBER message NOTIFY messageChanged)
    Q_PROPERTY(QObject* google READ googlePtr CONSTANT)
public:
    bool enabled = false;
    QStringList selected;
    bool exporting = false;
    QString target;
    QString status = "full";
    QVariantList sources;
    QVariant lastRun;
    QString message;
    FakeGoogle google;
    int saves = 0;
    QStringList targets;
    int connects = 0;
    int disconnects = 0;

    QStringList selectedList() const { return selected; }
    void setSelectedList(const QStringList& ids)
    {
        selected = ids;
        ++saves; // the controller's setter saves and syncs
        emit selectedChanged();
    }
    QObject* googlePtr() { return &google; }
    Q_INVOKABLE void setTarget(const QString& id) { targets.append(id); }
    Q_INVOKABLE void connectGoogle() { ++connects; }
    Q_INVOKABLE void disconnectGoogle() { ++disconnects; }

    void publish()
    {
        emit enabledChanged();
        emit exportingChanged();
        emit sourcesChanged();
        emit statusChanged();
        emit lastRunChanged();
        emit messageChanged();
        emit targetChanged();
    }
signals:
    void enabledChanged();
    void selectedChanged();
    void exportingChanged();
    void targetChanged();
    void statusChanged();
    void sourcesChanged();
    void lastRunChanged();
    void messageChanged();
};

QVariantMap source(const QString& id, const QString& title, bool writable)
{
    return {{"id", id}, {"title", title}, {"source", "Локальні"}, {"color", "#3B82F6"},
            {"writable", writable}};
}

QStringList chipIds(const QVariantList& chips, bool onOnly = false)
{
    QStringList out;
    for (const QVariant& c : chips)
        if (!onOnly || c.toMap().value("on").toBool())
            out.append(c.toMap().value("id").toString());
    return out;
}

class CalendarRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setTimeCalendar(cal);
        model.setController(&controller);
        model.setFolder("/home/u/.local/share/calendars");
    }
    void TearDown() override { Palette::instance()->setLight(false); }

    Calendar cal = kyiv();
    FakeController controller;
    CalendarRowsModel model;
};

} // namespace

TEST_F(CalendarRowsTest, SubtitlesWithAndWithoutALastRun)
{
    EXPECT_EQ(model.importSubtitle(), "події з календарів комп'ютера (і Google) стають задачами");
    EXPECT_EQ(model.exportSubtitle(), "задачі з датою з'являються в календарі");
    controller.enabled = true;
    controller.exporting = true;
    controller.publish();
    EXPECT_EQ(model.importSubtitle(), "події на 30 днів уперед стають задачами");
    EXPECT_EQ(model.exportSubtitle(), "задачі з датою на 60 днів з'являються в обраному календарі");
    controller.lastRun = local(cal, 2026, 3, 12, 9, 5);
    controller.publish();
    EXPECT_EQ(model.importSubtitle(), "події на 30 днів уперед стають задачами · оновлено о 09:05");
    EXPECT_EQ(model.exportSubtitle(),
              "задачі з датою на 60 днів з'являються в обраному календарі · оновлено о 09:05");
}

TEST_F(CalendarRowsTest, ChipsFollowTheSelectionAndTheTarget)
{
    controller.sources = {source("home", "Дім", true), source("holidays", "Свята", false),
                          source("work", "Робота", true)};
    controller.selected = {"holidays"};
    controller.target = "work";
    EXPECT_FALSE(model.importChipsShown());
    EXPECT_FALSE(model.exportChipsShown());
    controller.enabled = true;
    controller.exporting = true;
    controller.publish();
    ASSERT_TRUE(model.importChipsShown());
    EXPECT_EQ(chipIds(model.importChips()), QStringList({"home", "holidays", "work"}));
    EXPECT_EQ(chipIds(model.importChips(), true), QStringList({"holidays"}));
    EXPECT_EQ(chipIds(model.exportChips()), QStringList({"home", "work"}));
    EXPECT_EQ(chipIds(model.exportChips(), true), QStringList({"work"}));

    // Two clicks on one chip: the selection is as before, saved twice.
    model.toggleSource("home");
    EXPECT_EQ(chipIds(model.importChips(), true), QStringList({"home", "holidays"}));
    model.toggleSource("home");
    EXPECT_EQ(controller.selected, QStringList({"holidays"}));
    EXPECT_EQ(controller.saves, 2);
    model.pickTarget("home");
    EXPECT_EQ(controller.targets, QStringList({"home"}));
    // No target: every export chip off.
    controller.target.clear();
    controller.publish();
    EXPECT_TRUE(chipIds(model.exportChips(), true).isEmpty());
}

TEST_F(CalendarRowsTest, ReadOnlyCalendarsLeaveAnEmptyExportGridAndNoSourcesNoImportGrid)
{
    controller.enabled = true;
    controller.exporting = true;
    controller.publish();
    EXPECT_FALSE(model.importChipsShown());
    EXPECT_FALSE(model.exportChipsShown());
    controller.sources = {source("holidays", "Свята", false)};
    controller.publish();
    EXPECT_TRUE(model.exportChipsShown());
    EXPECT_TRUE(model.exportChips().isEmpty());
}

TEST_F(CalendarRowsTest, PermissionRowNamesTheFolderWhileASwitchIsOn)
{
    controller.status = "denied";
    controller.publish();
    EXPECT_FALSE(model.permissionShown());
    controller.exporting = true;
    controller.publish();
    EXPECT_TRUE(model.permissionShown());
    EXPECT_EQ(model.permissionSubtitle(),
              "не вдається прочитати теку /home/u/.local/share/calendars; Google працює й без цього");
    controller.status = "full";
    controller.publish();
    EXPECT_FALSE(model.permissionShown());
}

TEST_F(CalendarRowsTest, GoogleSubtitleAccountThenMessageThenInvitation)
{
    EXPECT_EQ(model.googleSubtitle(), "календарі Google прямо в Moxiwell");
    controller.message = "Не вдалося підключити Google. Спробуй ще раз.";
    controller.publish();
    EXPECT_EQ(model.googleSubtitle(), "Не вдалося підключити Google. Спробуй ще раз.");
    controller.google.email = "me@example.com";
    emit controller.google.emailChanged();
    EXPECT_TRUE(model.googleConnected());
    EXPECT_EQ(model.googleSubtitle(), "me@example.com");
    model.disconnectGoogle();
    model.connectGoogle();
    EXPECT_EQ(controller.disconnects, 1);
    EXPECT_EQ(controller.connects, 1);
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
    controller.sources = {source("home", "Дім", true), source("holidays", "Свята <b>2026</b>", false),
                          source("work", "Робота", true)};
    controller.selected = {"home"};
    controller.target = "work";
    struct State {
        const char* name;
        QString email;
        bool on;
        QString status;
    };
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        for (const State& s : {State{"connected", "me@example.com", true, "full"},
                               State{"not-connected", "", false, "full"},
                               State{"denied", "", true, "denied"}}) {
            SCOPED_TRACE(s.name);
            controller.google.email = s.email;
            controller.enabled = s.on;
            controller.exporting = s.on;
            controller.status = s.status;
            controller.lastRun = s.on ? QVariant(local(cal, 2026, 3, 12, 9, 5)) : QVariant();
            OffscreenView view(QSize(600, 520));
            ASSERT_TRUE(view.load(scene));
            auto* rows = view.find("calendarRows")->property("model").value<CalendarRowsModel*>();
            ASSERT_TRUE(rows);
            rows->setTimeCalendar(cal);
            rows->setFolder("/home/u/.local/share/calendars");
            rows->setController(&controller);
            ASSERT_TRUE(view.render());
            QTest::qWait(300); // the switches' knobs slide
            ASSERT_TRUE(view.render());
            EXPECT_EQ(view.find("calendarImportSwitch")->property("checked").toBool(), s.on);
            EXPECT_EQ(view.find("googleDisconnect") != nullptr, !s.email.isEmpty());
            EXPECT_EQ(view.find("calendarImportChips")->isVisible(), s.on);
            EXPECT_EQ(view.find("calendarPermissionRow")->isVisible(), s.status == "denied");
            if (s.on) {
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
    controller.google.email = "me@example.com";
    OffscreenView view(QSize(600, 520));
    ASSERT_TRUE(view.load(scene));
    auto* rows = view.find("calendarRows")->property("model").value<CalendarRowsModel*>();
    rows->setController(&controller);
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
    EXPECT_EQ(controller.disconnects, 0);
    // Asked again and confirmed, the disconnection is queued once.
    click("googleDisconnect");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("googleDisconnectConfirm"); }, 2000));
    ASSERT_TRUE(view.render());
    click("googleDisconnectConfirm");
    EXPECT_EQ(controller.disconnects, 1);
    EXPECT_FALSE(tab->property("confirm").toBool());
}

#include "calendar_rows_test.moc"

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

// The rows reach the controller by the names it publishes to QML (tested above against a
// stand-in): the real controller and its Google client publish every one of them.
TEST(CalendarRowsNames, TheControllerPublishesEveryNameTheRowsRead)
{
    const QMetaObject& controller = CalendarSync::staticMetaObject;
    for (const char* name : {"google", "lastRun", "enabled", "exporting", "selected", "target",
                             "sources", "status", "message"}) {
        SCOPED_TRACE(name);
        EXPECT_GE(controller.indexOfProperty(name), 0);
    }
    for (const char* method : {"setTarget(QString)", "connectGoogle()", "disconnectGoogle()"}) {
        SCOPED_TRACE(method);
        EXPECT_GE(controller.indexOfMethod(method), 0);
    }
    EXPECT_GE(GoogleCalendar::staticMetaObject.indexOfProperty("email"), 0);
}
