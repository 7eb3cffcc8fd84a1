/*
 * Drives DeskWidgets against a fake platform whose windows only record what they are told, so
 * pinning, dragging, restoring and closing can be checked without real windows. The desk asks the
 * platform for windows and moves or hides them; the tests play the user by calling setFrame,
 * onClose or onResize. A pin is the top-left corner of a window with y growing upward, while a
 * frame starts at its lower edge, so the two differ by the height. A widget whose task is
 * completed or deleted closes only once the event loop runs, which is what settle is for.
 */
#include "world/desk_widgets.h"

#include "model/capture.h"
#include "model/store.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

// The two fakes refer to each other, so the window members that touch the desk's counters are
// defined after both types.
struct FakeDesk;

// Windows as records: frame, shown, faded out; the content's size can change (a refit).
struct FakeWindow final : DeskWindowPort {
    explicit FakeWindow(FakeDesk& desk);
    ~FakeWindow() override;
    // The window counts itself in and out here, so the FakeDesk has to outlive its windows.
    FakeDesk& desk;
    QString id;
    bool ghost = false;
    // The size the content asks for. Changing it does nothing until onResize is called.
    QSizeF fitting{340, 200};
    QRectF placed{};
    bool visible = false;
    bool fadedIn = false;
    bool fadedOut = false;

    QSizeF fittingSize() const override { return fitting; }
    QRectF frame() const override { return placed; }
    void setFrame(const QRectF& frame) override
    {
        // This compares the lower-left corner, since y grows upward. Growing downward from 200 to
        // 420 under a top edge at 5200 moves that corner from 5000 to 4780 and so reports a move,
        // though the pin stays the same. The new frame is stored before the callback so that a
        // handler reading frame() sees it.
        const bool moved = frame.topLeft() != placed.topLeft();
        placed = frame;
        if (moved && onMoved)
            onMoved();
    }
    void orderFront(bool fadeIn) override
    {
        visible = true;
        fadedIn = fadeIn;
    }
    void orderOut() override;
    // Finishes at once and leaves orderedOut alone, so the counter tells windows hidden outright
    // from those faded out.
    void fadeOut() override
    {
        fadedOut = true;
        visible = false;
    }
    // The upper edge is the origin plus the height: a frame at y 300 with height 200 has its
    // corner at 500.
    QPointF topLeft() const { return {placed.left(), placed.top() + placed.height()}; }
};

struct FakeDesk final : DeskPlatform {
    std::optional<QRectF> screen = QRectF(0, 0, 1440, 875); // visible frame
    // Its size counts windows ever made, while alive counts those that still exist; a test that
    // expects a window to be reused or released compares these.
    QList<FakeWindow*> made; // pointers of every window made (released ones dangle)
    int alive = 0;
    int orderedOut = 0;

    std::unique_ptr<DeskWindowPort> makeWindow(const QString& id, bool ghost) override
    {
        auto w = std::make_unique<FakeWindow>(*this);
        w->id = id;
        w->ghost = ghost;
        // The raw pointer is noted before ownership passes to the caller.
        made.append(w.get());
        return w;
    }
    std::optional<QRectF> pinScreen() const override { return screen; }
};

FakeWindow::FakeWindow(FakeDesk& d) : desk(d)
{
    ++desk.alive;
}

FakeWindow::~FakeWindow()
{
    --desk.alive;
}

void FakeWindow::orderOut()
{
    visible = false;
    ++desk.orderedOut;
}

// Runs three passes, so that work queued during one pass gets its turn in a later one.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class DeskWidgetsTest : public ::testing::Test {
protected:
    DeskWidgetsTest()
        : settings(dir.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat),
          store(QStringLiteral(":memory:"))
    {
        // Five tasks, because the cascade has four steps and the fifth pin is needed to see it
        // start over.
        for (const char* title : {"Звіт", "Йога", "Подзвонити мамі", "Павербанк", "Пошта"})
            ids.append(*store.addTask(Capture{.title = QString::fromUtf8(title)}));
        desk = std::make_unique<DeskWidgets>(&store);
        desk->attach(&platform, &settings);
    }

    FakeWindow* window(const QString& id) const
    {
        // The cast holds because the attached platform makes nothing but FakeWindow; a null result
        // stays null.
        return static_cast<FakeWindow*>(desk->window(id));
    }

    // The order of these members matters. The settings need the directory's path at construction,
    // and destruction runs in reverse, so the desk and its windows go before the platform, the
    // store and the settings they use.
    QTemporaryDir dir;
    QSettings settings;
    Store store;
    QList<QString> ids;
    FakeDesk platform;
    std::unique_ptr<DeskWidgets> desk;
};

} // namespace

TEST(DeskPins, StoredFormReadsAsTheMapSays)
{
    using L = QVariantList;
    struct Case {
        const char* name;
        QVariant stored;
        QMap<QString, QPointF> pins;
    };
    // Two kinds of bad data are told apart: a list with the wrong count of numbers loses only its
    // own entry, while a value of the wrong type empties the whole result.
    const Case cases[] = {
        {"absent", QVariant(), {}},
        {"not a map", QVariant(L{1.0, 2.0}), {}},
        {"two points", QVariantMap{{"a", L{10.5, 20}}, {"b", L{-3, 900}}},
         {{"a", {10.5, 20}}, {"b", {-3, 900}}}},
        {"one or three numbers drop their entry",
         QVariantMap{{"a", L{1}}, {"b", L{1, 2, 3}}, {"c", L{5, 6}}}, {{"c", {5, 6}}}},
        {"a string spoils every pin", QVariantMap{{"a", L{1, 2}}, {"b", QStringLiteral("x")}}, {}},
        {"a string inside a list spoils every pin",
         QVariantMap{{"a", L{1, 2}}, {"b", L{1, QStringLiteral("2")}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeskWidgets::pinsFrom(c.stored), c.pins);
    }
    const QMap<QString, QPointF> pins{{"t1", {12.25, 640}}};
    EXPECT_EQ(DeskWidgets::pinsFrom(DeskWidgets::pinsTo(pins)), pins);
}

TEST_F(DeskWidgetsTest, PinsSurviveARestartAndReopenAtTheirPlaces)
{
    desk->pin(ids[0]);
    desk->pin(ids[1]);
    // Top-right corner of the visible frame, the second one 24 further in.
    EXPECT_EQ(desk->pins().value(ids[0]), QPointF(1440 - 280 - 32, 875 - 32));
    // The corner is worked out from the card's width of 280, not the window's 340. The second pin
    // lies 32 + 24 = 56 in from both edges.
    EXPECT_EQ(desk->pins().value(ids[1]), QPointF(1440 - 280 - 56, 875 - 56));
    ASSERT_TRUE(window(ids[0]));
    EXPECT_TRUE(window(ids[0])->visible);
    EXPECT_TRUE(window(ids[0])->fadedIn);
    // The top edge is at 875 - 32 = 843, so the frame starts 200 lower, at 643.
    EXPECT_EQ(window(ids[0])->placed, QRectF(1128, 843 - 200, 340, 200));

    // The user drags the second widget; the move is stored.
    window(ids[1])->setFrame(QRectF(QPointF(100, 300), QSizeF(340, 200)));
    EXPECT_EQ(desk->pins().value(ids[1]), QPointF(100, 500));

    // The restart is played by a second QSettings on the same file, with a new platform and a new
    // desk over the same store.
    settings.sync();
    QSettings reread(settings.fileName(), QSettings::IniFormat);
    FakeDesk nextPlatform;
    DeskWidgets next(&store);
    next.attach(&nextPlatform, &reread);
    next.restore();
    EXPECT_EQ(next.openIds().size(), 2);
    ASSERT_EQ(nextPlatform.made.size(), 2);
    ASSERT_TRUE(next.window(ids[1]));
    EXPECT_EQ(static_cast<FakeWindow*>(next.window(ids[1]))->topLeft(), QPointF(100, 500));
}

TEST_F(DeskWidgetsTest, RestoreDropsThePinsOfTasksNoLongerOpen)
{
    // Written straight to the settings, because pin would not take a completed task. The desk is
    // already attached, so restore has to read the value when it is called.
    settings.setValue(QStringLiteral("deskPins"),
                      DeskWidgets::pinsTo({{ids[0], {10, 500}}, {ids[1], {20, 600}},
                                           {QStringLiteral("gone"), {30, 700}}}));
    store.setDone(ids[1], true);
    desk->restore();
    EXPECT_EQ(desk->openIds(), QList<QString>{ids[0]});
    EXPECT_EQ(desk->pins().keys(), QList<QString>{ids[0]});
    // The two dropped pins never had a window made for them.
    EXPECT_EQ(platform.made.size(), 1);
}

TEST_F(DeskWidgetsTest, AWidgetClosesWhenItsTaskIsCompletedOrDeleted)
{
    desk->pin(ids[0]);
    desk->pin(ids[1]);
    desk->pin(ids[2]);
    // Fetched now because the desk stops returning a window once it closes. The checks after
    // settle still read these pointers, so the desk must keep a fading window alive until then.
    FakeWindow* done = window(ids[0]);
    FakeWindow* deleted = window(ids[1]);

    store.setDone(ids[0], true);
    store.deleteTask(ids[1]);
    // Not at once: one turn of the event loop after the store publishes.
    EXPECT_TRUE(desk->window(ids[0]));
    settle();
    EXPECT_EQ(desk->openIds(), QList<QString>{ids[2]});
    EXPECT_EQ(desk->pins().keys(), QList<QString>{ids[2]});
    EXPECT_TRUE(done->fadedOut);
    EXPECT_TRUE(deleted->fadedOut);

    // Undoing the completion reopens the task but not its widget.
    store.setDone(ids[0], false);
    // Gives a queued change the chance to reopen the widget before its absence is checked.
    settle();
    EXPECT_FALSE(desk->window(ids[0]));
}

TEST_F(DeskWidgetsTest, PinningCascadesAndMovesAnOpenWidget)
{
    for (int i = 0; i < 5; ++i)
        desk->pin(ids[i]);
    // The offset is 24 times the number of open widgets modulo 4, so the fifth pin, with four
    // open, lands on the first one's place.
    const double offsets[] = {0, 24, 48, 72, 0};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(desk->pins().value(ids[i]),
                  QPointF(1440 - 312 - offsets[i], 875 - 32 - offsets[i]));
    }
    // Five open: pinning the first again moves it to offset 5 % 4 = 1; no second window.
    desk->pin(ids[0]);
    EXPECT_EQ(platform.made.size(), 5);
    // One step of 24 from the first corner: 1128 - 24 = 1104 and 843 - 24 = 819. Window and stored
    // pin have to agree.
    EXPECT_EQ(window(ids[0])->topLeft(), QPointF(1440 - 336, 875 - 56));
    EXPECT_EQ(desk->pins().value(ids[0]), QPointF(1440 - 336, 875 - 56));

    // The card closes itself: its pin goes; a second close does nothing.
    window(ids[2])->onClose();
    EXPECT_FALSE(desk->pins().contains(ids[2]));
    desk->remove(ids[2]);
    EXPECT_EQ(desk->pins().size(), 4);

    // A window still fading out goes with the desk.
    desk.reset();
    EXPECT_EQ(platform.alive, 0);
}

TEST_F(DeskWidgetsTest, TheGhostFollowsADragAndDropsAWidgetOnlyOutside)
{
    // The flags have opposite senses: drag takes true when the pointer is outside the card,
    // endDrag takes true when it is released over it.
    desk->drag(ids[0], false, QPointF(700, 500));
    ASSERT_TRUE(desk->ghostWindow());
    auto* ghost = static_cast<FakeWindow*>(desk->ghostWindow());
    EXPECT_TRUE(ghost->ghost);
    EXPECT_FALSE(ghost->visible); // over the card
    desk->drag(ids[0], true, QPointF(200, 300));
    EXPECT_TRUE(ghost->visible);
    // The pointer holds the ghost at the middle of its 280 wide card, 24 below the top: 200 - 140
    // = 60 and 300 + 24 = 324.
    EXPECT_EQ(ghost->topLeft(), QPointF(60, 324));
    EXPECT_EQ(platform.made.size(), 1); // reused

    // The last drag was outside, yet nothing opens: the flag given at release decides.
    desk->endDrag(true); // released over the card
    EXPECT_FALSE(desk->ghost());
    EXPECT_FALSE(desk->ghostWindow());
    EXPECT_TRUE(desk->openIds().isEmpty());
    EXPECT_TRUE(desk->pins().isEmpty());

    // A drag of another task replaces the ghost; released outside, the widget opens there.
    desk->drag(ids[0], true, QPointF(300, 300));
    // Earlier steps may have raised the counter, so only the difference is checked.
    const int orderedOut = platform.orderedOut;
    desk->drag(ids[1], true, QPointF(400, 400));
    EXPECT_EQ(platform.orderedOut, orderedOut + 1); // the first ghost hidden and released
    EXPECT_EQ(platform.alive, 1);
    EXPECT_EQ(desk->ghost()->id, ids[1]);
    desk->endDrag(false);
    EXPECT_EQ(desk->openIds(), QList<QString>{ids[1]});
    // The widget takes the ghost's place: 400 - 140 = 260 and 400 + 24 = 424.
    EXPECT_EQ(desk->pins().value(ids[1]), QPointF(260, 424));
}

TEST_F(DeskWidgetsTest, RebuildReopensEveryPinAndRefitKeepsTheTopLeftCorner)
{
    desk->pin(ids[0]);
    // Reported through onMoved and stored as (5000, 5000 + 200). Rebuild has to reopen it there
    // and not pull it back onto the screen.
    window(ids[0])->setFrame(QRectF(QPointF(5000, 5000), QSizeF(340, 200))); // on no screen
    desk->rebuild();
    EXPECT_EQ(platform.orderedOut, 1);
    EXPECT_EQ(platform.made.size(), 2);
    EXPECT_EQ(platform.alive, 1); // the old window is released
    ASSERT_TRUE(window(ids[0]));
    EXPECT_EQ(window(ids[0])->topLeft(), QPointF(5000, 5200));

    window(ids[0])->fitting = QSizeF(340, 420); // the card expanded
    window(ids[0])->onResize();
    // The top edge stays at 5200 and the window grows downward, so its origin drops to 4780.
    EXPECT_EQ(window(ids[0])->placed, QRectF(5000, 5200 - 420, 340, 420));
    EXPECT_EQ(desk->pins().value(ids[0]), QPointF(5000, 5200));
}

TEST_F(DeskWidgetsTest, WithoutAScreenPinningOpensNothing)
{
    // Without a visible frame there is no corner to place a pin from, so neither a window nor a
    // pin may be left behind.
    platform.screen.reset();
    desk->pin(ids[0]);
    EXPECT_TRUE(desk->openIds().isEmpty());
    EXPECT_TRUE(desk->pins().isEmpty());
}

// A completed task (listed under "Виконано сьогодні") is not pinned.
TEST_F(DeskWidgetsTest, OnlyAnOpenTaskIsPinned)
{
    // There is no settle here on purpose of the check: pin itself has to see that the task is
    // done, without waiting for a queued change.
    store.setDone(ids[0], true);
    desk->pin(ids[0]);
    EXPECT_TRUE(desk->openIds().isEmpty());
    EXPECT_TRUE(desk->pins().isEmpty());
    desk->pin(ids[1]);
    EXPECT_EQ(desk->openIds(), QStringList{ids[1]});
}
