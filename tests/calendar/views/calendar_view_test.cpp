// The calendar tab rendered offscreen in both appearances: the week grid with lanes and a
// done block, the month grid with an overflow count, the editor over the day sheet; a double
// click that makes a task; and event titles that stay plain text.
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "app/window/staging.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"
#include "support/render.h"

#include <QTcpServer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The scene takes its three objects as required properties, so their names must match those passed
// by load(). The root measures 740 × 620 like the test windows, which leaves the calendar 708 ×
// 596 after the margins.
const QByteArray scene = R"(
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Calendar.Views
Rectangle {
    id: root
    required property Store store
    required property PanelState state
    required property Staging staging
    width: 740
    height: 620
    color: AppPalette.background
    CalendarView {
        objectName: "calendarView"
        x: 16; y: 12
        width: root.width - 32
        height: root.height - 24
        store: root.store
        state: root.state
        staging: root.staging
    }
}
)";

// The items named `name` at or under `from`, through the visual item tree.
int countItems(QQuickItem* from, const QString& name)
{
    // Counts by object name alone, hidden items included. The item passed in counts too if it
    // bears the name.
    int n = from->objectName() == name ? 1 : 0;
    for (QQuickItem* child : from->childItems())
        n += countItems(child, name);
    return n;
}

// Each test gets a fresh store in memory, panel state and staging, with two projects already
// saved. The tests change the store and the state directly and then look at what the rendered
// scene made of them.
class CalendarView : public ::testing::Test {
protected:
    void SetUp() override
    {
        blue = *store.saveProject(std::nullopt, "Робота", "#3B82F6", "briefcase");
        green = *store.saveProject(std::nullopt, "Дім", "#22C55E", "house");
    }
    // The palette is one instance for the whole process, so a test that ends in the light
    // appearance would otherwise hand it on to the next.
    void TearDown() override { Palette::instance()->setLight(false); }

    qint64 at(int y, int mo, int d, int h = 0, int mi = 0) const { return local(cal, y, mo, d, h, mi); }
    // Builds the Capture directly, without the quick-add's parsing, so the title is stored word
    // for word. Returns the new task's id, which tests compare with the one being edited.
    QString add(const QString& title, std::optional<qint64> due,
                std::optional<QString> project = std::nullopt)
    {
        return *store.addTask(Capture{.title = title, .dueAt = due, .projectId = project});
    }

    // The scene gets pointers to the fixture's members, not copies. They outlive the view, which
    // each test keeps as a local, and a later change to the store or state reaches the scene
    // already loaded.
    QQuickItem* load(OffscreenView& view)
    {
        return view.load(scene, {{"store", QVariant::fromValue(&store)},
                                 {"state", QVariant::fromValue(&state)},
                                 {"staging", QVariant::fromValue(&staging)}});
    }

    // Six tasks in the week of 15 December, one block each. Tuesday's three form a chain: a block
    // is 28 high at 40 per hour, so it covers 42 minutes. 10:20 overlaps 10:00 and 10:50 overlaps
    // 10:20, but 10:50 starts clear of 10:00 and can take its lane again, so two lanes are enough.
    void busyWeek()
    {
        add("Стендап", at(2025, 12, 16, 10, 0), blue);
        add("Ревʼю коду", at(2025, 12, 16, 10, 20), blue);
        add("Обід з командою", at(2025, 12, 16, 10, 50), green);
        store.setDone(add("Тренування", at(2025, 12, 17, 8, 0), green), true);
        add("Звіт за рік", cal.endOfDay(at(2025, 12, 18)));
        add("Лікар", at(2025, 12, 19, 16, 30));
    }

    Calendar cal = kyiv();
    // A fixed Wednesday afternoon, which makes the week shown, the now marker's column and the
    // titles the same on whatever day the tests run. It must stay declared before the store and
    // the state, since the state is built from it and the store's clock reads it.
    qint64 now = local(cal, 2025, 12, 17, 15, 20);
    Store store{QStringLiteral(":memory:"), cal, [this] { return now; }};
    PanelState state{std::nullopt, now};
    Staging staging;
    QString blue;
    QString green;
};

} // namespace

TEST_F(CalendarView, WeekWithLanesAndADoneBlock)
{
    busyWeek();
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(740, 620));
        ASSERT_TRUE(load(view));
        ASSERT_TRUE(view.render());
        QQuickItem* body = view.find("weekBody");
        ASSERT_TRUE(body);
        // 40 of the body's width lies outside the day columns, and the seven days share the rest.
        const double colW = (body->width() - 40) / 7;
        QList<QQuickItem*> blocks = view.findAll("weekBlock");
        ASSERT_EQ(blocks.size(), 6);
        int halfWidth = 0;
        for (QQuickItem* b : blocks) {
            EXPECT_EQ(b->height(), 28);
            // The width of a block in one of two lanes. Three lanes would make Tuesday's blocks
            // narrower and fail the count below, so this also checks that the third block reuses a
            // lane.
            if (qAbs(b->width() - ((colW - 4) / 2 - 2)) < 0.01)
                ++halfWidth;
            // Too short for two lines: the time follows the title on its line, whole and
            // inside the block.
            const QRectF block = view.rectOf(b);
            QQuickItem* title = findItem(b, "weekBlockTitle");
            QQuickItem* time = findItem(b, "weekBlockTime");
            ASSERT_TRUE(title && time);
            const QRectF t = view.rectOf(title);
            const QRectF h = view.rectOf(time);
            EXPECT_FALSE(time->property("text").toString().isEmpty());
            EXPECT_GT(time->opacity(), 0);
            EXPECT_LE(h.bottom(), block.bottom() - 4 + 0.01);
            EXPECT_GE(h.left(), t.right());
            EXPECT_LE(h.right(), block.right() - 6 + 0.01);
            // The baselines are compared rather than the tops, because texts of different sizes on
            // one line share a baseline but not a top edge.
            EXPECT_NEAR(h.y() + time->baselineOffset(), t.y() + title->baselineOffset(), 0.5);
            EXPECT_LE(t.bottom(), block.bottom() - 4 + 0.01);
        }
        EXPECT_EQ(halfWidth, 3); // the three blocks of Tuesday's cluster
        // The now marker stands in Wednesday's column, its circle 2 left of the column's edge.
        QQuickItem* marker = view.find("weekNow");
        EXPECT_TRUE(marker->isVisible());
        // The columns run from Monday at 0, so 2 is Wednesday, the day of the fixture's fixed
        // time.
        const QRectF wednesday = view.rectOf(view.findAll("weekColumn").at(2));
        EXPECT_NEAR(view.rectOf(marker).x(), wednesday.x() - 2 - 2, 0.01);
        EXPECT_EQ(view.find("calendarTitle")->property("text").toString(), "15 груд. – 21 груд.");
        // The grid opens scrolled to 07:00.
        EXPECT_EQ(view.find("weekScroll")->property("contentY").toDouble(), 7 * 40);
        EXPECT_TRUE(view.writePng(light ? "calendar-week-light" : "calendar-week-dark"));
    }
}

TEST_F(CalendarView, WideWeekBlocksShowTheTimeUnderTheTitle)
{
    busyWeek();
    // The wide flag alone switches the layout, as the window keeps its 740 × 620. Blocks become
    // 41.5 high, which is past the 35 needed for a time line of its own but short of the 49 for a
    // second title line.
    PanelGeometry geometry = state.geometry();
    geometry.wide = true;
    state.setGeometry(geometry);
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(740, 620));
        ASSERT_TRUE(load(view));
        ASSERT_TRUE(view.render());
        const QList<QQuickItem*> blocks = view.findAll("weekBlock");
        ASSERT_EQ(blocks.size(), 6);
        for (QQuickItem* b : blocks) {
            EXPECT_EQ(b->height(), 41.5);
            const QRectF block = view.rectOf(b);
            const QRectF t = view.rectOf(findItem(b, "weekBlockTitle"));
            const QRectF h = view.rectOf(findItem(b, "weekBlockTime"));
            EXPECT_EQ(h.left(), t.left());
            EXPECT_GE(h.top(), t.bottom());
            EXPECT_LE(h.bottom(), block.bottom() - 4 + 0.01);
        }
        EXPECT_TRUE(view.writePng(light ? "calendar-week-wide-light" : "calendar-week-wide-dark"));
    }
}

TEST_F(CalendarView, MonthWithOverflow)
{
    busyWeek();
    // Six tasks on 10 December, a day busyWeek() leaves empty, so the count in that cell is known
    // exactly.
    for (int i = 0; i < 6; ++i)
        add(QString("Справа %1").arg(i + 1), at(2025, 12, 10, 9 + i, 0), i % 2 ? blue : green);
    // Falls in the grid's trailing days: 42 cells from Monday 1 December reach 11 January, while
    // the title still names December.
    add("Новий рік", at(2026, 1, 1, 0, 0));
    state.setCalendarMonth(true);
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(740, 620));
        ASSERT_TRUE(load(view));
        ASSERT_TRUE(view.render());
        EXPECT_FALSE(view.find("weekGrid")->isVisible());
        EXPECT_EQ(view.find("calendarTitle")->property("text").toString(), "Грудень 2025\u202FР.");
        const QList<QQuickItem*> cells = view.findAll("monthCell");
        ASSERT_EQ(cells.size(), 42);
        // December 2025 begins on a Monday, so cell 0 is the 1st and cell 9 is the 10th.
        QQuickItem* overflow = findItem(cells.at(9), "monthOverflow");
        ASSERT_TRUE(overflow);
        EXPECT_TRUE(overflow->isVisible());
        // How many titles fit follows from the cell's height, so the test counts those made
        // instead of fixing a number. If three are there, the mark must read +3.
        const int shown = countItems(cells.at(9), "monthTitle");
        EXPECT_GE(shown, 1);
        EXPECT_EQ(overflow->property("text").toString(), QString("+%1").arg(6 - shown));
        EXPECT_TRUE(view.writePng(light ? "calendar-month-light" : "calendar-month-dark"));
    }
}

TEST_F(CalendarView, EditorOverTheDaySheet)
{
    busyWeek();
    // Together with busyWeek()'s task at 16:30 this makes two on the 19th, the number the sheet's
    // subtitle shows. Both have the same title, so the id is what tells them apart.
    const QString id = add("Лікар", at(2025, 12, 19, 9, 0), green);
    state.setCalendarDay(at(2025, 12, 19));
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(740, 620));
        ASSERT_TRUE(load(view));
        // The state outlives the view of each pass, so the editor is closed explicitly before the
        // day sheet is looked at by itself.
        state.setCalendarEditing(std::nullopt);
        ASSERT_TRUE(view.render());
        ASSERT_TRUE(view.find("daySheet"));
        EXPECT_EQ(view.find("daySheetSubtitle")->property("text").toString(), "задач: 2");
        EXPECT_TRUE(view.writePng(light ? "calendar-day-light" : "calendar-day-dark"));
        state.setCalendarEditing(id);
        ASSERT_TRUE(view.render());
        QQuickItem* editor = view.find("calendarEditor");
        ASSERT_TRUE(editor);
        // The editor lies over the day sheet: its layer comes later among the tab's children.
        QQuickItem* dayLayer = view.find("daySheetLayer");
        QQuickItem* editorLayer = view.find("editorLayer");
        // Siblings are painted in child order unless a z value says otherwise, so the later index
        // is what puts the editor on top.
        const QList<QQuickItem*> layers = dayLayer->parentItem()->childItems();
        EXPECT_LT(layers.indexOf(dayLayer), layers.indexOf(editorLayer));
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(view.writePng(light ? "calendar-editor-light" : "calendar-editor-dark"));
        // Closing the editor leaves the day sheet.
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          view.rectOf(view.find("calendarEditorClose")).center().toPoint());
        EXPECT_FALSE(state.calendarEditing());
        // The state changes with the click, but the editor's item is looked up again only after
        // another render has let the scene follow.
        ASSERT_TRUE(view.render());
        EXPECT_FALSE(view.find("calendarEditor"));
        EXPECT_TRUE(view.find("daySheet"));
    }
}

TEST_F(CalendarView, DoubleClickOnWednesdayMakesATaskAndOpensTheEditor)
{
    OffscreenView view(QSize(740, 620));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    QQuickItem* body = view.find("weekBody");
    const QRectF column = view.rectOf(view.findAll("weekColumn").at(2));
    // 10:30–10:59 of Wednesday; the body's top is 00:00.
    const QPointF point(column.center().x(), view.rectOf(body).top() + 10.5 * 40 + 8);
    QTest::mouseDClick(&view.window(), Qt::LeftButton, {}, point.toPoint());
    // The new task's id is known only through the state, so this must hold before the id is read
    // below.
    ASSERT_TRUE(state.calendarEditing());
    const TaskItem t = *store.task(*state.calendarEditing());
    EXPECT_EQ(t.title, "Нова задача");
    EXPECT_EQ(text(cal, *t.dueAt), "2025-12-17 10:30:00.000");
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.find("calendarEditor"));
}

TEST_F(CalendarView, TapsOpenTheEditorOrTheDay)
{
    const QString id = add("Лікар", at(2025, 12, 19, 9, 0), green);
    OffscreenView view(QSize(740, 620));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    // Clicks the item's centre, or a point measured from its top left corner if an offset is
    // given. A zero offset counts as none, so the corner itself cannot be asked for. The short
    // wait lets the event loop deal with what the click set off.
    const auto tap = [&](QQuickItem* item, QPointF offset = {}) {
        const QRectF r = view.rectOf(item);
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          (offset.isNull() ? r.center() : r.topLeft() + offset).toPoint());
        QTest::qWait(20);
    };
    // The week: a block opens the editor, a day header the day sheet.
    tap(view.find("weekBlock"));
    EXPECT_EQ(state.calendarEditing(), id);
    EXPECT_FALSE(state.calendarDay());
    // Cleared between the taps, so that each check sees what its own tap did and not what an
    // earlier one left open.
    state.setCalendarEditing(std::nullopt);
    tap(view.findAll("weekDayHeader").at(4));
    EXPECT_EQ(state.calendarDay(), at(2025, 12, 19));
    state.setCalendarDay(std::nullopt);

    // The month: a title opens the editor only, the cell's empty part the day sheet.
    state.setCalendarMonth(true);
    ASSERT_TRUE(view.render());
    tap(view.find("monthTitle"));
    EXPECT_EQ(state.calendarEditing(), id);
    EXPECT_FALSE(state.calendarDay());
    state.setCalendarEditing(std::nullopt);
    ASSERT_TRUE(view.render());
    // Cell 18 is 19 December, counted from Monday the 1st at 0.
    QQuickItem* cell = view.findAll("monthCell").at(18);
    // Eight in from the bottom right corner is clear of the cell's single title, so the tap
    // reaches the cell itself.
    tap(cell, QPointF(cell->width() - 8, cell->height() - 8));
    EXPECT_EQ(state.calendarDay(), at(2025, 12, 19));
    EXPECT_FALSE(state.calendarEditing());
}

TEST_F(CalendarView, DaySheetFieldEmptiesAfterAnAddAndKeepsABlankLine)
{
    state.setCalendarDay(at(2025, 12, 19));
    OffscreenView view(QSize(740, 620));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    QQuickItem* field = view.find("daySheetField");
    ASSERT_TRUE(field);
    // The keys below go to the item with focus, so the field has to take it first.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, view.rectOf(field).center().toPoint());
    ASSERT_TRUE(field->hasActiveFocus());
    // Going over a std::string leaves out the closing null that a plain literal would add as a
    // further key. The text stays ASCII because each key is sent as one char.
    for (const char c : std::string("Call 10:00"))
        QTest::keyClick(&view.window(), c);
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(view.find("daySheetSubtitle")->property("text").toString(), "задач: 1");
    // A line of spaces is no task: Return adds nothing, and the field keeps the three spaces
    // instead of emptying as it did after a real add.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&view.window(), ' ');
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_EQ(field->property("text").toString(), "   ");
    EXPECT_EQ(store.tasks().size(), 1);
}

TEST_F(CalendarView, TitlesFromOutsideStayPlainText)
{
    // The title is markup for an image at this local listener. If some view showed it as rich
    // text, loading the image would open a connection, and the counter would show it.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] { ++requests; });
    // The system picks the port during listen(), so the title can be put together only afterwards.
    const QString title = QString("<img src=http://127.0.0.1:%1/x>").arg(listener.serverPort());
    add(title, at(2025, 12, 17, 11, 0));
    // With the day open as well, the title is shown by the week's block and by the day sheet at
    // once, and later by the month.
    state.setCalendarDay(at(2025, 12, 17));
    OffscreenView view(QSize(740, 620));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    // The week's block while the week shows (hidden, the week grid lets its blocks go).
    QQuickItem* blockTitle = view.find("weekBlockTitle");
    ASSERT_TRUE(blockTitle);
    EXPECT_EQ(blockTitle->property("text").toString(), title);
    EXPECT_EQ(blockTitle->property("textFormat").toInt(), Qt::PlainText);
    state.setCalendarMonth(true);
    ASSERT_TRUE(view.render());
    // Connections are noticed only while the event loop runs, so without this wait the count could
    // be zero merely because nothing had been handled yet.
    QTest::qWait(300);
    EXPECT_EQ(requests, 0);
}

TEST_F(CalendarView, HiddenGridFollowsNoChangeAndCatchesUpWhenShown)
{
    add("Stand-up", at(2025, 12, 16, 10, 0));
    OffscreenView view(QSize(740, 620));
    ASSERT_TRUE(load(view));
    ASSERT_TRUE(view.render());
    // The same model is kept across the switches below, so its row count before and after can be
    // compared. It has one row for each placed task.
    auto* week = view.find("weekGrid")->property("model").value<QAbstractItemModel*>();
    auto* month = view.find("monthGrid")->property("model").value<QObject*>();
    ASSERT_TRUE(week && month);
    EXPECT_EQ(week->rowCount(), 1);

    // The month shows: the week grid's model builds nothing on a store change.
    state.setCalendarMonth(true);
    ASSERT_TRUE(view.render());
    // The spy is attached after the switch to the month, so rows the switch itself might cause are
    // not counted.
    QSignalSpy weekRows(week, &QAbstractItemModel::rowsInserted);
    add("Review", at(2025, 12, 18, 15, 0));
    EXPECT_EQ(weekRows.count(), 0);

    // Back to the week: both tasks are placed.
    state.setCalendarMonth(false);
    ASSERT_TRUE(view.render());
    // One row from before the switch and one for the task added while the week was hidden, so
    // showing the grid must bring its model up to date.
    EXPECT_EQ(week->rowCount(), 2);
}
