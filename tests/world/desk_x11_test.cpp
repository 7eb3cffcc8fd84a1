// The desk widget windows on a real X server (Xvfb, 1440×900, no window manager): a pinned
// task's window carries the below and sticky states and sits where its pin says.
#include "model/capture.h"
#include "model/store.h"
#include "world/desk/desk_x11.h"
#include "world/desk_widgets.h"

#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

QString xprop(WId window, const char* property)
{
    QProcess p;
    p.start(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(property)});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

class DeskX11Test : public ::testing::Test {
protected:
    DeskX11Test()
        : settings(dir.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat),
          store(QStringLiteral(":memory:")), platform(engine, &store), desk(&store)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        desk.attach(&platform, &settings);
        id = *store.addTask(Capture{.title = QStringLiteral("Звіт для клієнта")});
    }

    QTemporaryDir dir;
    QSettings settings;
    Store store;
    QQmlEngine engine;
    X11Desk platform;
    DeskWidgets desk;
    QString id;
};

} // namespace

TEST_F(DeskX11Test, APinnedTaskIsABelowStickyWindowAtItsPin)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    desk.pin(id);
    auto* window = dynamic_cast<DeskWindow*>(desk.window(id));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QString state = xprop(window->winId(), "_NET_WM_STATE");
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_BELOW"))) << qPrintable(state);
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_STICKY"))) << qPrintable(state);
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << qPrintable(state);
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))) << qPrintable(state);
    EXPECT_TRUE(xprop(window->winId(), "_NET_WM_DESKTOP").contains(QStringLiteral("4294967295")));

    // The pin is the card's place near the top-right corner (y up); X11 has it 32 from the top.
    EXPECT_EQ(desk.pins().value(id), QPointF(1440 - 312, 900 - 32));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry().topLeft() == QPoint(1128, 32); }))
        << window->geometry().x() << "," << window->geometry().y();
    EXPECT_EQ(window->width(), 340);
    EXPECT_GT(window->height(), 100);

    // Moved on the desktop (as a drag of the card moves it): the new place is the pin.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowmove"),
                                                  QString::number(window->winId()),
                                                  QStringLiteral("200"), QStringLiteral("300")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.pins().value(id) == QPointF(200, 900 - 300); }));

    // Completing the task through the store closes the window: it fades out, then the desk
    // deletes it.
    const QPointer<DeskWindow> closing(window);
    store.setDone(id, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !closing || !closing->isVisible(); }));
    EXPECT_TRUE(desk.pins().isEmpty());
}

TEST_F(DeskX11Test, TheGhostFollowsTheDragAndLetsThePointerThrough)
{
    desk.drag(id, true, QPointF(400, 500));
    auto* ghost = dynamic_cast<DeskWindow*>(desk.ghostWindow());
    ASSERT_TRUE(ghost);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ghost));
    EXPECT_TRUE(ghost->flags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(ghost->geometry().topLeft(), QPoint(260, 900 - 524));
    desk.drag(id, false, QPointF(700, 500));
    EXPECT_FALSE(ghost->isVisible());
    desk.drag(id, true, QPointF(300, 500));
    desk.endDrag(false);
    auto* widget = dynamic_cast<DeskWindow*>(desk.window(id));
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->geometry().topLeft(), QPoint(160, 900 - 524));
}

namespace {

// The window's size on the X server: "width height".
QSize xSize(WId window)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    p.waitForFinished(5000);
    QSize size;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n')) {
        const QString l = line.trimmed();
        if (l.startsWith(QStringLiteral("Width:")))
            size.setWidth(l.section(' ', 1, 1).toInt());
        if (l.startsWith(QStringLiteral("Height:")))
            size.setHeight(l.section(' ', 1, 1).toInt());
    }
    return size;
}

void click(const QQuickItem* item)
{
    const QPoint at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

// Expanding a card with a one-line note and collapsing it again: each time the X window
// takes the card's new size, its top-left corner kept, with the expand button inside it.
TEST_F(DeskX11Test, TheWindowFollowsTheCardAsItExpandsAndCollapses)
{
    TaskItem task = store.tasks().front();
    task.notes = QStringLiteral("Одна лінія нотаток");
    store.update(task);
    desk.pin(id);
    auto* window = dynamic_cast<DeskWindow*>(desk.window(id));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* card = window->card();
    auto* expand = card->findChild<QQuickItem*>(QStringLiteral("deskExpand"));
    ASSERT_TRUE(expand);
    const QPoint corner = window->geometry().topLeft();
    const auto fits = [&] {
        return xSize(window->winId()) == QSize(340, int(card->implicitHeight()));
    };
    ASSERT_TRUE(QTest::qWaitFor(fits));
    const int collapsed = xSize(window->winId()).height();

    for (const bool expanded : {true, false}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        const qreal before = card->implicitHeight();
        click(expand);
        // The card is laid out anew (taller or shorter), then the window follows it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->implicitHeight() != before; }));
        EXPECT_TRUE(QTest::qWaitFor(fits, 3000))
            << xSize(window->winId()).height() << " high, the card " << card->implicitHeight();
        const int height = xSize(window->winId()).height();
        if (expanded) {
            EXPECT_GT(height, collapsed);
        } else {
            EXPECT_EQ(height, collapsed);
        }
        EXPECT_EQ(window->geometry().topLeft(), corner);
        const QRectF button = expand->mapRectToScene(QRectF(0, 0, expand->width(), expand->height()));
        EXPECT_LE(button.bottom(), height);
    }
}
