// The undo toast and the history sheet rendered offscreen over a store on a temporary file:
// sizes and places through the item tree, clicks as a user makes them, PNGs in both
// appearances.
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "support/render.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;
using moxiwell::test::OffscreenView;

namespace {

// Renders the toast and the history sheet from short QML scenes and drives them through the
// window, checking both the item tree and the store. Each test completes tasks with doneAt(),
// passes the store and the panel state to the scene, and looks items up by objectName. Clicks go
// to an item's centre on screen, and their effect is read back from the store or the panel state.
// The palette is one shared instance, so it is returned to dark after use.
class HistoryViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The clock is read through the fixture at each call, which lets doneAt() move the time of
        // a single completion.
        store = std::make_unique<Store>(dir.filePath("orbel.db"), cal, [this] { return clockMs; });
    }
    // A failed assertion in shoot() can return while the light appearance is on; without this the
    // next test would start in it.
    void TearDown() override { Palette::instance()->setLight(false); }

    QString doneAt(const QString& title, qint64 at, std::optional<QString> projectId = {})
    {
        Capture c;
        c.title = title;
        c.projectId = std::move(projectId);
        const QString id = store->addTask(c).value();
        const qint64 keep = clockMs;
        clockMs = at;
        store->setDone(id, true);
        clockMs = keep;
        return id;
    }
    // Reads the store's loaded list. A task missing from it counts as not open, so a lost task
    // can't pass for a restored one.
    bool open(const QString& id) const
    {
        for (const TaskItem& t : store->tasks())
            if (t.id == id)
                return !t.completedAt;
        return false;
    }
    // The event goes to the window, not to the item, so an item that is covered or misplaced fails
    // to react as it would for a user. Rendering afterwards lets the scene catch up before the
    // next check.
    void click(OffscreenView& view, QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, view.rectOf(item).center().toPoint());
        ASSERT_TRUE(view.render());
    }
    void shoot(OffscreenView& view, const QString& name)
    {
        ASSERT_TRUE(view.render());
        EXPECT_TRUE(view.writePng(name + "_dark"));
        Palette::instance()->setLight(true);
        ASSERT_TRUE(view.render());
        EXPECT_TRUE(view.writePng(name + "_light"));
        // Back to dark and drawn once more, so that later checks see the scene as it was before
        // the pictures.
        Palette::instance()->setLight(false);
        ASSERT_TRUE(view.render());
    }
    static QString text(OffscreenView& view, const QString& name)
    {
        QQuickItem* item = view.find(name);
        // A missing item gives a visible marker, so it can't be mistaken for an item with empty
        // text.
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    Calendar cal{};
    // Starts at the real time, and tests place their days relative to it, so no expected text may
    // hold a fixed date.
    qint64 clockMs = QDateTime::currentMSecsSinceEpoch();
    // Declared before the store, so it is destroyed after it: the database is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    PanelState state{std::nullopt, 0};
};

// Both done and shown are bound to the panel's justDone, so a test shows, changes or hides the
// toast through the panel state alone.
const QByteArray toastScene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Sheets.History
    Rectangle {
        width: 620; height: 120
        color: AppPalette.background
        required property Store store
        required property PanelState panel
        UndoToast {
            objectName: "toast"
            anchors.centerIn: parent
            store: parent.store
            state: parent.panel
            done: parent.panel.justDone
            shown: parent.panel.justDone !== null
        }
    })";

TEST_F(HistoryViews, ToastNamesTheTaskOnOneLineAndUndoReopensIt)
{
    OffscreenView view(QSize(620, 120));
    // Loaded before any completion, so the toast has to appear through its bindings and not from
    // its initial values.
    ASSERT_TRUE(view.load(toastScene, {{"store", QVariant::fromValue(store.get())},
                                       {"panel", QVariant::fromValue(&state)}}));
    const QString id = doneAt("Зателефонувати Олені", clockMs);
    state.setJustDone(JustDone{id, "Зателефонувати Олені"});
    ASSERT_TRUE(view.render());
    QQuickItem* toast = view.find("toast");
    EXPECT_EQ(toast->height(), 40);
    // The capsule shrinks to fit a short title; 460 is its cap, reached by the long one below.
    EXPECT_LT(toast->width(), 460);
    EXPECT_EQ(text(view, "toastTitle"), "Зателефонувати Олені");
    EXPECT_FALSE(view.find("toastTitle")->property("truncated").toBool());
    EXPECT_EQ(view.find("toastTitle")->property("textFormat").toInt(), 0) << "Text.PlainText";
    // Badge 10 from the left edge, the button 6 from the right one.
    const QRectF capsule = view.rectOf(toast);
    EXPECT_EQ(view.rectOf(view.find("toastBadge")).left(), capsule.left() + 10);
    EXPECT_EQ(view.rectOf(view.find("toastUndo")).right(), capsule.right() - 6);
    EXPECT_EQ(text(view, "toastUndo"), "Скасувати");
    shoot(view, "undo_toast");

    // A long title (with markup, shown as typed) is cut; the capsule stays at 460 × 40.
    const QString longTitle = "<b>Дуже</b> " + QString(200, QChar(u'ж'));
    const QString other = doneAt(longTitle, clockMs);
    state.setJustDone(JustDone{other, longTitle});
    ASSERT_TRUE(view.render());
    // Centred in a scene 620 wide, a capsule of 460 leaves 80 on each side, so it is the cap that
    // stops it and not the window.
    EXPECT_EQ(toast->width(), 460);
    EXPECT_EQ(toast->height(), 40);
    EXPECT_TRUE(view.find("toastTitle")->property("truncated").toBool());
    EXPECT_LE(view.rectOf(view.find("toastUndo")).right(), capsule.left() + 460);
    shoot(view, "undo_toast_long");

    click(view, view.find("toastUndo"));
    // Undo acts on the completion the toast names now. The first task, whose toast was replaced,
    // stays done.
    EXPECT_TRUE(open(other));
    EXPECT_FALSE(open(id));
    EXPECT_FALSE(state.justDone().has_value());
}

// The bindings say parent.store because a bare store would resolve to the sheet's own property and
// bind it to itself.
const QByteArray sheetScene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Sheets.History
    Rectangle {
        width: 700; height: 620
        color: AppPalette.background
        required property Store store
        required property PanelState panel
        HistorySheet { anchors.fill: parent; store: parent.store; state: parent.panel }
    })";

TEST_F(HistoryViews, SheetListsDaysAndARestoredRowLeavesWithItsDay)
{
    const qint64 now = clockMs;
    const Project work = store->projects().first();
    // Counted forward from midnight: a minute or two back from now would fall on yesterday in a
    // run just after midnight.
    const qint64 midnight = cal.startOfDay(now); // today whatever the hour of the run
    const QString today1 = doneAt("Зателефонувати Олені", midnight + 120'000, work.id);
    const QString today2 = doneAt("Купити хліб", midnight + 60'000);
    // Calendar days, not multiples of 24 hours, keep these on the intended dates across a clock
    // change.
    const QString yesterday = doneAt("Полити квіти", cal.addDays(now, -1));
    const QString older = doneAt("<i>Звіт</i> за березень", cal.addDays(now, -3), work.id);

    // Created after the four completions, since the sheet reads its list when shown and doesn't
    // follow the store.
    OffscreenView view(QSize(700, 620));
    ASSERT_TRUE(view.load(sheetScene, {{"store", QVariant::fromValue(store.get())},
                                       {"panel", QVariant::fromValue(&state)}}));
    ASSERT_TRUE(view.render());
    EXPECT_EQ(text(view, "sheetTitle"), "Історія виконаних");
    EXPECT_EQ(text(view, "sheetSubtitle"), "4 задачі · кожна посадила дерево");
    EXPECT_FALSE(view.find("historyEmpty")->isVisible());

    // Rebuilds the key the model gives a header, "day:" and the instant the day starts, which the
    // item's objectName ends with.
    const QString todayKey = QStringLiteral("day:%1").arg(cal.startOfDay(now));
    const QString yesterdayKey = QStringLiteral("day:%1").arg(cal.startOfDay(cal.addDays(now, -1)));
    QQuickItem* todayHeader = view.find("historyDay_" + todayKey);
    ASSERT_NE(todayHeader, nullptr);
    // Searched within this header, because the inner names repeat in every header and row.
    EXPECT_EQ(findItem(todayHeader, "historyDayText")->property("text").toString(), "СЬОГОДНІ · 2");
    QQuickItem* first = view.find("historyTask_" + today1);
    QQuickItem* second = view.find("historyTask_" + today2);
    ASSERT_TRUE(first && second);
    // Completed at 00:02 against 00:01, the first task is the later one and so stands on top, with
    // 6 between the rows.
    EXPECT_EQ(view.rectOf(second).top(), view.rectOf(first).bottom() + 6);
    EXPECT_EQ(view.rectOf(first).width(), 564);
    EXPECT_TRUE(view.find("historyTask_" + older) != nullptr);
    // The title is struck through; a category shows only where the task has one.
    QQuickItem* title = findItem(first, "historyTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("font").value<QFont>().strikeOut());
    EXPECT_TRUE(findItem(first, "historyCategory")->isVisible());
    EXPECT_FALSE(findItem(second, "historyCategory")->isVisible());
    shoot(view, "history_sheet");

    // Yesterday's only task: its row and its day's header leave.
    click(view, findItem(view.find("historyTask_" + yesterday), "historyRestore"));
    EXPECT_TRUE(open(yesterday));
    // The count changes at once, while the removed items may linger in the tree; hence the wait
    // that follows.
    EXPECT_EQ(text(view, "sheetSubtitle"), "3 задачі · кожна посадила дерево");
    // Polls for up to 3 seconds. Deferred deletions are delivered by hand, so that items already
    // released leave the tree and the lookups come back empty.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !view.find("historyTask_" + yesterday) && !view.find("historyDay_" + yesterdayKey);
    }, 3000));

    for (const QString& id : {today1, today2, older}) {
        // The click's point is worked out once from the row's place, so a row still moving could
        // slip from under it.
        QTest::qWait(700); // the rows below a restored one move up with their spring
        click(view, findItem(view.find("historyTask_" + id), "historyRestore"));
    }
    EXPECT_TRUE(open(today1) && open(today2) && open(older));
    EXPECT_EQ(text(view, "sheetSubtitle"), "поки порожньо");
    // The placeholder, hidden while there were tasks, takes over once the last one is restored.
    EXPECT_TRUE(view.find("historyEmpty")->isVisible());
    EXPECT_EQ(text(view, "historyEmpty"), "Тут з'являтимуться виконані задачі");
    QTest::qWait(400); // the last rows fade out
    shoot(view, "history_sheet_empty");

    click(view, view.find("sheetClose"));
    EXPECT_EQ(state.sheet(), std::nullopt);
}

} // namespace
