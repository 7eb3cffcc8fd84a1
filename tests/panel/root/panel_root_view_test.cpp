// The panel root rendered offscreen with a small store, in both appearances: the card's and
// the column's geometry through the item tree, the tiles' texts, and PNGs to look at.
#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "panel/root/panel_root.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/render.h"
#include "world/world_model.h"
#include "world/world_web.h"

#include <QJSValue>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

const QUrl rootUrl = moxiwell::panelRootUrl();

// Stands in for the world's web view as a pointer sees it: an item that takes hover, moves,
// presses and the wheel, and counts what reaches it.
class PointerSink final : public QQuickItem {
public:
    PointerSink()
    {
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::AllButtons);
        setFlag(ItemIsFocusScope);
        setActiveFocusOnTab(true);
    }

    int events = 0;

protected:
    void hoverEnterEvent(QHoverEvent*) override { ++events; }
    void hoverMoveEvent(QHoverEvent*) override { ++events; }
    void mousePressEvent(QMouseEvent*) override { ++events; }
    void mouseMoveEvent(QMouseEvent*) override { ++events; }
    void mouseReleaseEvent(QMouseEvent*) override { ++events; }
    void wheelEvent(QWheelEvent*) override { ++events; }
};

// A world view made of the sink, filling its host as the real one does.
class SinkWeb final : public WorldWeb {
public:
    explicit SinkWeb(PointerSink& sink) : sink_(sink) {}
    QObject* item() override { return &sink_; }
    void place(QObject* host) override
    {
        auto* item = qobject_cast<QQuickItem*>(host);
        sink_.setParentItem(item);
        if (item)
            sink_.setSize(item->size());
    }
    [[nodiscard]] QUrl url() const override { return {}; }
    void run(const QString&) override {}
    void run(const QString&, std::function<void(const QVariant&)> done) override
    {
        if (done)
            done(QVariant());
    }
    void reload() override {}

private:
    PointerSink& sink_;
};

class PanelRootView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A few tasks: two left today (one at 14:30 in a blue category), one done today,
        // one next week, an idea; completions on some earlier days.
        const QString blue = *store.saveProject(std::nullopt, "Робота", "#3B82F6", "briefcase");
        store.addTask(Capture{.title = "Подзвонити мамі", .dueAt = at(2026, 3, 12, 14, 30),
                              .projectId = blue});
        store.addTask(Capture{.title = "Купити молоко", .dueAt = at(2026, 3, 12, 18, 0)});
        store.addTask(Capture{.title = "Звіт", .dueAt = at(2026, 3, 19, 9, 0)});
        store.addTask(Capture{.title = "Ідея <b>без</b> дати"});
        const QString done = *store.addTask(Capture{.title = "Зарядка"});
        store.setDone(done, true);
        store.addDemoHistory(30);
        store.reload(now);
    }

    qint64 at(int y, int mo, int d, int h, int mi) const { return local(cal, y, mo, d, h, mi); }

    // Loads the root in a window of the panel's size; the geometry is set before.
    QQuickItem* load(OffscreenView& view)
    {
        return view.loadUrl(rootUrl, {{"store", QVariant::fromValue(&store)},
                                      {"state", QVariant::fromValue(&state)},
                                      {"settings", QVariant::fromValue(&settings)},
                                      {"staging", QVariant::fromValue(&staging)},
                                      {"world", QVariant::fromValue(&world)}});
    }

    // Waits until the springs have settled on the rectangle.
    static bool settlesAt(OffscreenView& view, const char* name, const QRectF& rect)
    {
        return QTest::qWaitFor([&] { return view.rectOf(view.find(name)) == rect; }, 3000);
    }

    static QString text(OffscreenView& view, const char* name)
    {
        QQuickItem* item = view.find(name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }

    void TearDown() override { Palette::instance()->setLight(false); }

    Calendar cal = kyiv();
    qint64 now = local(cal, 2026, 3, 12, 10, 0);
    Store store{QStringLiteral(":memory:"), cal, [this] { return now; }};
    PanelState state{std::nullopt, now};
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.conf"), QSettings::IniFormat};
    AppSettings settings{AppSettings::Services{
        .defaults = &defaults,
        .loginItem = Autostart(dir.filePath("autostart"), "moxiwell.desktop", "/usr/bin/moxiwell")}};
    Staging staging;
    WorldModel world{&store};
};

} // namespace

TEST_F(PanelRootView, ClosedCardIsTheNotchAndTheColumnIsHidden)
{
    OffscreenView view(QSize(1264, 652));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.rectOf(view.find("card")), QRectF(532, 0, 200, 32));
    EXPECT_EQ(view.find("cardContent")->opacity(), 0);
    EXPECT_EQ(view.find("column")->opacity(), 0);
    EXPECT_EQ(view.rectOf(view.find("column")).x(), 996 - 28);
    // The card reports its drawn size from its first layout on.
    EXPECT_EQ(state.cardDrawn(), QSizeF(200, 32));
    EXPECT_FALSE(view.find("worldFrame")->isVisible());
    EXPECT_TRUE(view.writePng("panel-root-closed"));
}

TEST_F(PanelRootView, OpenPanelInBothAppearances)
{
    for (bool light : {false, true}) {
        SCOPED_TRACE(light);
        Palette::instance()->setLight(light);
        state.setIsOpen(false);
        OffscreenView view(QSize(1264, 652));
        ASSERT_TRUE(load(view));
        ASSERT_TRUE(view.render());
        state.setIsOpen(true);

        ASSERT_TRUE(settlesAt(view, "card", QRectF(282, 0, 700, 620)));
        ASSERT_TRUE(settlesAt(view, "column", QRectF(996, 38, 236, 546)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.find("column")->opacity() == 1; }, 3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.find("cardContent")->opacity() == 1; }, 3000));
        EXPECT_EQ(state.cardDrawn(), QSizeF(700, 620));

        // The content: the strip in the band of the top inset, the capture field and the
        // placeholders below it.
        EXPECT_EQ(view.rectOf(view.find("topStrip")), QRectF(282, 0, 700, 32));
        EXPECT_EQ(view.rectOf(view.find("captureField")), QRectF(298, 38, 668, 50));
        for (const char* name : {"tabPills", "categoryFilter", "taskList", "sheetOverlay",
                                 "sideButtons"})
            EXPECT_NE(view.find(name), nullptr) << name;
        EXPECT_FALSE(view.find("selectionBar")->isVisible());
        EXPECT_FALSE(view.find("undoToast")->isVisible());
        EXPECT_FALSE(view.find("sheetOverlay")->isVisible());

        // The tiles: two left today and one done; the next task at 14:30; the forest.
        EXPECT_EQ(view.rectOf(view.find("todayTile")), QRectF(996, 88, 236, 150));
        EXPECT_EQ(view.rectOf(view.find("nextTile")), QRectF(996, 248, 236, 150));
        EXPECT_EQ(view.rectOf(view.find("forestTile")), QRectF(996, 408, 236, 176));
        EXPECT_EQ(text(view, "todayRemaining"), "2");
        EXPECT_EQ(text(view, "todayCaption"), "залишилось");
        EXPECT_EQ(view.find("todayRing")->property("label").toString(), "1/3");
        EXPECT_EQ(text(view, "nextTime"), "14:30");
        EXPECT_EQ(text(view, "nextCountdown"), "через 4 год");
        EXPECT_EQ(text(view, "nextTitle"), "Подзвонити мамі");
        EXPECT_EQ(view.find("nextTime")->property("color").value<QColor>(), QColor("#3B82F6"));
        EXPECT_EQ(view.find("forestGrid")->size(), QSizeF(179, 88));

        ASSERT_TRUE(view.render());
        EXPECT_TRUE(view.writePng(light ? "panel-root-light" : "panel-root-dark"));
    }
}

TEST_F(PanelRootView, WideLayoutShiftsTheCardOnlyWhileOpen)
{
    PanelGeometry wide = state.geometry();
    wide.wide = true;
    state.setGeometry(wide);
    OffscreenView view(QSize(1440, 900));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.rectOf(view.find("card")), QRectF(620, 0, 200, 32));

    state.setIsOpen(true);
    ASSERT_TRUE(settlesAt(view, "card", QRectF(24, 0, 1142, 876)));
    ASSERT_TRUE(settlesAt(view, "column", QRectF(1180, 38, 236, 546)));
    EXPECT_EQ(state.cardDrawn(), QSizeF(1142, 876)); // every change of the size is reported
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("panel-root-wide"));
}

TEST_F(PanelRootView, BottomBarAndSheetFollowTheState)
{
    OffscreenView view(QSize(1264, 652));
    ASSERT_TRUE(load(view));
    state.setIsOpen(true);
    ASSERT_TRUE(view.render());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("cardContent")->opacity() == 1; }, 3000));
    const auto shown = [&](const char* name) {
        return QTest::qWaitFor([&] { return view.find(name)->isVisible()
                                            && view.rectOf(view.find(name)).bottom() == 620 - 18; },
                               3000);
    };
    const auto gone = [&](const char* name) {
        return QTest::qWaitFor([&] { return !view.find(name)->isVisible(); }, 3000);
    };
    state.setJustDone(JustDone{.id = "x", .title = "x"});
    EXPECT_TRUE(shown("undoToast"));
    state.setSelected({QStringLiteral("x")});
    EXPECT_TRUE(shown("selectionBar"));
    EXPECT_TRUE(gone("undoToast"));
    // The toast pushed away by a selection clears justDone, so it does not come back.
    EXPECT_FALSE(state.justDone().has_value());
    state.setSelected({});
    EXPECT_TRUE(gone("selectionBar"));
    EXPECT_TRUE(gone("undoToast"));
    state.setSheet(PanelSheet::History);
    EXPECT_TRUE(view.find("sheetOverlay")->isVisible());
    state.setTab(Tab::Calendar);
    EXPECT_FALSE(view.find("taskList")->isVisible());
}

TEST_F(PanelRootView, WorldFrameGrowsOutOfTheForestTile)
{
    OffscreenView view(QSize(1264, 652));
    ASSERT_TRUE(load(view));
    state.setIsOpen(true);
    ASSERT_TRUE(view.render());
    ASSERT_TRUE(settlesAt(view, "column", QRectF(996, 38, 236, 546)));
    // Closed world: the frame stands on the forest tile, unseen.
    EXPECT_TRUE(settlesAt(view, "worldFrame", QRectF(996, 408, 236, 176)));
    EXPECT_FALSE(view.find("worldFrame")->isVisible());

    state.setWorldOpen(true);
    ASSERT_TRUE(settlesAt(view, "worldFrame", QRectF(16, 0, 1232, 636)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.find("card")->opacity() == 0; }, 3000));
    EXPECT_TRUE(view.find("worldLoading")->isVisible()); // "Світ росте…" until ready
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("panel-root-world"));
}

// Made once and then kept in its slot, the world's view takes no pointer event of any kind
// while the world page is off: hover, moves, presses and the wheel reach the panel under it
// as before the world was first opened. The keyboard goes back to the capture line as the
// page goes off.
TEST_F(PanelRootView, WorldViewKeepsOutOfThePanelWhileOff)
{
    PointerSink sink;
    world.setWebFactory([&](const WorldWebOptions&) { return std::make_unique<SinkWeb>(sink); });
    OffscreenView view(QSize(1264, 652));
    ASSERT_TRUE(load(view));
    state.setIsOpen(true);
    ASSERT_TRUE(view.render());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("cardContent")->opacity() == 1; }, 3000));
    ASSERT_TRUE(world.webView(false, 1232, 636));
    ASSERT_EQ(sink.parentItem(), view.find("worldWebView"));

    const QList<QQuickItem*> lines = view.findAll("rowLine");
    ASSERT_GE(lines.size(), 2); // the two left today first
    const auto hovering = [](QQuickItem* line) {
        return line->parentItem()->parentItem()->property("hovering").toBool();
    };
    const auto centre = [&](QQuickItem* line) {
        return view.rectOf(line).center().toPoint();
    };
    const auto wheel = [&](QPoint at) {
        QWheelEvent event(at, view.window().mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view.window(), &event);
    };
    QQuickItem* line = view.find("line");
    ASSERT_TRUE(line);

    // Off before, while and after the world page shows: hover, moves, a wheel and a click
    // reach the rows and nothing reaches the view.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sink.events = 0;
        QTest::mouseMove(&view.window(), centre(lines[0]));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hovering(lines[0]); }, 3000));
        wheel(centre(lines[0]));
        QTest::mouseMove(&view.window(), centre(lines[1]));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hovering(lines[1]) && !hovering(lines[0]); },
                                    3000));
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre(lines[1]));
        EXPECT_TRUE(QTest::qWaitFor([&] { return state.expanded().has_value(); }, 3000));
        state.setExpanded(std::nullopt);
        EXPECT_EQ(sink.events, 0);
        EXPECT_TRUE(line->hasActiveFocus());

        // The page shows: it takes the pointer (and, as the real view does, the keyboard).
        state.setWorldOpen(true);
        state.setWorldPage(true);
        ASSERT_TRUE(view.render());
        QTest::mouseMove(&view.window(), centre(lines[0]) + QPoint(5, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sink.events > 0; }, 3000));
        EXPECT_FALSE(hovering(lines[0]));
        sink.forceActiveFocus();
        ASSERT_FALSE(line->hasActiveFocus());

        // Closed: the keyboard is the capture line's again.
        state.setWorldPage(false);
        state.setWorldOpen(false);
        ASSERT_TRUE(view.render());
        EXPECT_TRUE(line->hasActiveFocus());
        QTest::mouseMove(&view.window(), QPoint(10, 640));
    }
}

TEST_F(PanelRootView, PinToDeskReachesTheControllersPinAction)
{
    QStringList pinned;
    state.pinTask = [&](const QString& id) { pinned.append(id); };
    OffscreenView view(QSize(1264, 652));
    QQuickItem* root = load(view);
    ASSERT_TRUE(root);
    // The root hands the action to the content, where the task form takes it.
    QJSValue pin = view.find("content")->property("pinToDesk").value<QJSValue>();
    ASSERT_TRUE(pin.isCallable());
    pin.call({QJSValue(QStringLiteral("t1"))});
    EXPECT_EQ(pinned, QStringList{"t1"});
}

// Without a pin action (the snapshot mode has no panel controller) no view is handed one.
TEST_F(PanelRootView, WithoutAPinActionNoViewOffersPinning)
{
    OffscreenView view(QSize(1264, 652));
    ASSERT_TRUE(load(view));
    EXPECT_FALSE(view.find("content")->property("pinToDesk").value<QJSValue>().isCallable());
}

TEST_F(PanelRootView, CalendarTabIsMadeWhenFirstChosenAndKept)
{
    OffscreenView view(QSize(1264, 652));
    ASSERT_TRUE(load(view));
    state.setIsOpen(true);
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.find("calendarView"), nullptr);

    state.setTab(Tab::Calendar);
    ASSERT_TRUE(view.render());
    QQuickItem* calendar = view.find("calendarView");
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(view.rectOf(calendar), view.rectOf(view.find("taskList")));

    // Back to the list: the tab is hidden, not made again on the next choice.
    state.setTab(Tab::All);
    ASSERT_TRUE(view.render());
    EXPECT_FALSE(calendar->isVisible());
    state.setTab(Tab::Calendar);
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.find("calendarView"), calendar);
}
