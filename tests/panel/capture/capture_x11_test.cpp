// The capture field in a window of its own on an X server (run under xvfb-run), typed into
// with xdotool like a user would: real key presses, Cyrillic included, then Enter.
#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "model/calendar.h"
#include "model/store.h"
#include "panel/capture/capture_model.h"
#include "support/render.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;

namespace {

// Waits until xdotool has ended, and the test's event loop stands still meanwhile, so callers must
// wait for the effect of the keys with qWaitFor. ASSERT leaves only this helper: after a failure
// here the calling test goes on and fails at its next wait.
void xdotool(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

} // namespace

TEST(CaptureFieldX11, TypedLineShowsChipsAndEnterStoresTheTask)
{
    // xdotool sends its keys through the X server, so a window of another platform plugin, such as
    // offscreen, would not get them.
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with xcb";
    // The letters must be on the keyboard before xdotool types, since it looks each of them up
    // there.
    ASSERT_EQ(QProcess::execute(QStringLiteral(CYRILLIC_KEYS), {}), 0);
    QTemporaryDir dir;
    Store store(dir.filePath(QStringLiteral("orbel.db")));
    PanelState state(std::nullopt, store.now());
    Staging staging;

    // Declared after the store, state and staging, so that the QML objects holding pointers to
    // them are destroyed first.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Moxiwell.App.Theme
        import Moxiwell.App.Window
        import Moxiwell.Panel.Capture
        Window {
            id: window
            required property Store store
            required property PanelState panelState
            required property Staging staging
            width: 700
            height: 160
            visible: true
            color: AppPalette.background
            CaptureField {
                objectName: "field"
                x: 20
                y: 20
                width: 660
                store: window.store
                state: window.panelState
                staging: window.staging
            }
        })",
                      QUrl(QStringLiteral("qrc:/test/CaptureWindow.qml")));
    // The three properties are required, so creation fails without them. Given as initial
    // properties, they are set before the bindings of the field read them.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"store", QVariant::fromValue(&store)},
         {"panelState", QVariant::fromValue(&state)},
         {"staging", QVariant::fromValue(&staging)}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_TRUE(window);
    window->requestActivate();
    // The keys go to whichever window has the input focus, so nothing is typed until this one is
    // active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isExposed() && window->isActive(); }));

    QQuickItem* root = window->contentItem();
    QQuickItem* line = findItem(root, QStringLiteral("line"));
    ASSERT_TRUE(line);
    // No click is sent: the line has to take the focus by itself once the window is active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasActiveFocus(); }));

    const QString typed = QStringLiteral("Купити молоко завтра 9:30 #Personal !");
    xdotool({"type", "--delay", "40", typed});
    // Comparing the whole line makes a lost or doubled key fail here, with the text printed, and
    // not in a later check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->property("text").toString() == typed; }))
        << line->property("text").toString().toStdString();

    QStringList chips;
    for (int i = 0; i < 3; ++i) {
        QQuickItem* chip = findItem(root, QStringLiteral("chip%1").arg(i));
        // Finding an item does not mean it is shown, so its visibility is checked too.
        ASSERT_TRUE(chip && chip->isVisible()) << i;
        chips.append(findItem(chip, QStringLiteral("chipText"))->property("text").toString());
    }
    EXPECT_EQ(chips, (QStringList{QStringLiteral("завтра 09:30"), QStringLiteral("Personal"),
                                  QStringLiteral("важливо")}));

    xdotool({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.tasks().size() == 1; }));
    const TaskItem task = store.tasks().first();
    const Calendar& cal = store.calendar();
    EXPECT_EQ(task.title, QStringLiteral("Купити молоко"));
    // This store is given no fixed clock, so the expected due is worked out from its own now():
    // the start of today, one calendar day on, at 9:30. Setting the time on the calendar day stays
    // right across a clock change, where adding a fixed number of hours would not.
    EXPECT_EQ(task.dueAt, cal.setTime(cal.addDays(cal.startOfDay(store.now()), 1), 9, 30, 0));
    EXPECT_EQ(store.project(task.projectId)->name, QStringLiteral("Personal"));
    EXPECT_EQ(task.priority, Priority::High);
    EXPECT_EQ(line->property("text").toString(), QString());
    // The item is still there after Enter and is only hidden, as the line is empty again.
    EXPECT_FALSE(findItem(root, QStringLiteral("chips"))->isVisible());
}
