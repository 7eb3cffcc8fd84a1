// The calendar tab's view-models over an in-memory store: the week grid's blocks, geometry,
// now marker, row changes and double click; the month cells; the day sheet; the header and
// the editor's task.
#include "calendar/views/calendar_tab_model.h"
#include "calendar/views/day_sheet_model.h"
#include "calendar/views/month_grid_model.h"
#include "calendar/views/week_grid_model.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Gives each test a fresh in-memory store, a panel state and a clock it can set. The tests create
// their view-models as locals, so these are destroyed before the store and state they point to.
class CalendarModels : public ::testing::Test {
protected:
    // Milliseconds of a wall time in the fixture's calendar; without hour and minute it is the
    // day's midnight.
    qint64 at(int y, int mo, int d, int h = 0, int mi = 0) const { return local(cal, y, mo, d, h, mi); }

    // Returns the new task's id. Leaving out the due gives an undated task, and leaving out the
    // project passes none on to the store.
    QString add(const QString& title, std::optional<qint64> due,
                std::optional<QString> project = std::nullopt)
    {
        return *store.addTask(Capture{.title = title, .dueAt = due, .projectId = project});
    }

    // Changes one flag on a copy of the current geometry, so the other panel measures stay as they
    // were.
    void wide(bool on)
    {
        PanelGeometry g = state.geometry();
        g.wide = on;
        state.setGeometry(g);
    }

    // The pointer leads into the model's own list and may dangle once the blocks change, so look
    // the block up again after a change. It is null when the id has no block in the shown week.
    const WeekGridModel::Block* block(const WeekGridModel& m, const QString& id)
    {
        for (const auto& b : m.blocks())
            if (b.id == id)
                return &b;
        return nullptr;
    }

    // The order of these members matters: now is computed with cal, the store takes cal, and the
    // state starts from now.
    Calendar cal = kyiv();
    // Wednesday 17 December 2025, 15:20.
    qint64 now = local(cal, 2025, 12, 17, 15, 20);
    // The lambda reads now at each call, so assigning to now moves the store's clock without
    // rebuilding anything.
    Store store{QStringLiteral(":memory:"), cal, [this] { return now; }};
    PanelState state{std::nullopt, now};
};

} // namespace

// In the narrow layout an hour is 40 high, so 10:00 gives 10 × 40 + 1 = 401; in the wide one it is
// 58, giving 581 and a full day of 24 × 58 = 1392. The heights 28 and 41.5 both fit 45 minutes of
// grid less 2.
TEST_F(CalendarModels, WeekBlocksStandAtTheirTimeInBothLayouts)
{
    const QString id = add("Зустріч", at(2025, 12, 17, 10, 0));
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    m.setWidth(40 + 7 * 100); // columns of 100
    ASSERT_EQ(m.rowCount(), 1);
    QRectF r = m.rectOf(*block(m, id));
    // Wednesday is column 2: 40 before the first column, 2 × 100 for the columns passed, and an
    // inset of 2. The width is 100 − 4 − 2 = 94.
    EXPECT_EQ(r, QRectF(40 + 2 + 200, 401, 94, 28));
    EXPECT_EQ(m.data(m.index(0), WeekGridModel::YRole).toDouble(), 401);
    EXPECT_TRUE(m.timeInline()) << "the time follows the title on its one line";
    wide(true);
    r = m.rectOf(*block(m, id));
    EXPECT_EQ(r.y(), 581);
    EXPECT_EQ(r.height(), 41.5);
    EXPECT_FALSE(m.timeInline());
    EXPECT_EQ(m.titleLines(), 1);
    EXPECT_EQ(m.gridHeight(), 1392);
    EXPECT_EQ(block(m, id)->timeText, "10:00");
}

// With blocks 45 minutes long, a (10:00) and c (10:50) do not meet, so c reuses the first lane.
// Both overlap b (10:20), so the three share a column split in two, not in three.
TEST_F(CalendarModels, WeekLanesSplitTheColumn)
{
    const QString a = add("a", at(2025, 12, 16, 10, 0));
    const QString b = add("b", at(2025, 12, 16, 10, 20));
    const QString c = add("c", at(2025, 12, 16, 10, 50));
    // The end of the day marks a due without a time. Its block starts at minute 1395, which is
    // 23:15, and so ends with the day instead of running past the grid.
    const QString dated = add("dated", cal.endOfDay(at(2025, 12, 16)));
    const QString other = add("other", at(2025, 12, 18, 10, 20));
    store.setDone(other, true);
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    m.setWidth(40 + 7 * 100);
    const QRectF ra = m.rectOf(*block(m, a));
    const QRectF rb = m.rectOf(*block(m, b));
    const QRectF rc = m.rectOf(*block(m, c));
    EXPECT_EQ(ra.width(), 46); // (100 − 4) / 2 − 2
    EXPECT_EQ(rb.width(), 46);
    EXPECT_EQ(rb.x() - ra.x(), 48);
    EXPECT_EQ(rc.x(), ra.x());
    EXPECT_EQ(rc.width(), 46);
    // A date-only due stands in the last slot and says so; another day keeps its full width.
    EXPECT_EQ(block(m, dated)->minute, 1395);
    EXPECT_EQ(block(m, dated)->timeText, "без часу");
    EXPECT_EQ(m.rectOf(*block(m, other)).width(), 94);
    EXPECT_TRUE(block(m, other)->done);
}

TEST_F(CalendarModels, WeekColoursFollowTheCategory)
{
    const QString blue = *store.saveProject(std::nullopt, "Робота", "#3B82F6", "briefcase");
    const QString gone = *store.saveProject(std::nullopt, "Старе", "#FF0000", "star");
    const QString inBlue = add("blue", at(2025, 12, 16, 9, 0), blue);
    const QString inGone = add("gone", at(2025, 12, 16, 12, 0), gone);
    // The project goes after its task was made. The task keeps its block in the week, which merely
    // loses its colour.
    store.deleteProject(gone);
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    EXPECT_EQ(block(m, inBlue)->color, QColor("#3B82F6"));
    ASSERT_TRUE(block(m, inGone));
    EXPECT_FALSE(block(m, inGone)->color.has_value()); // the accent colour
}

// The marker's height follows the clock, while its visibility depends on whether the anchor's week
// holds today. At 15:20 it stands at 920 / 60 × 40 − 4, about 609.3.
TEST_F(CalendarModels, NowMarkerOnlyInTodaysWeekAndItFollowsTheClock)
{
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    m.setWidth(40 + 7 * 100);
    ASSERT_TRUE(m.nowShown());
    EXPECT_EQ(m.nowX(), 40 + 2 * 100 - 2); // Wednesday
    EXPECT_EQ(m.nowY(), (15 * 60 + 20) / 60.0 * 40 - 4);
    QSignalSpy moved(&m, &WeekGridModel::nowChanged);
    // Moving the clock sends no signal, so the model has to be told to read it again. One minute
    // shifts the marker by 40 / 60 of a unit.
    now += 60'000;
    m.refreshNow();
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(m.nowY(), (15 * 60 + 21) / 60.0 * 40 - 4);
    state.setCalendarAnchor(at(2025, 12, 24, 12, 0));
    EXPECT_FALSE(m.nowShown());
    // Weeks run from Monday to Sunday, so late on Sunday the 21st still belongs to the week of
    // Wednesday the 17th.
    state.setCalendarAnchor(at(2025, 12, 21, 23, 0)); // Sunday of today's week
    EXPECT_TRUE(m.nowShown());
    // The day headers mark today.
    const QVariantList days = m.days();
    ASSERT_EQ(days.size(), 7);
    EXPECT_TRUE(days.at(2).toMap().value("today").toBool());
    EXPECT_FALSE(days.at(3).toMap().value("today").toBool());
    EXPECT_EQ(days.at(0).toMap().value("number").toInt(), 15);
}

TEST_F(CalendarModels, AStoreChangeTouchesOnlyItsBlock)
{
    const QString a = add("a", at(2025, 12, 16, 9, 0));
    add("b", at(2025, 12, 17, 9, 0));
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    // The spies are attached after the model has its store and state, so the signals of the first
    // fill are not counted.
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);

    TaskItem t = *store.task(a);
    t.title = "a2";
    store.update(t);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    // The task is read again so that the second update starts from the stored state. Its new time
    // still comes before b's, so the row order does not change.
    t = *store.task(a);
    t.dueAt = at(2025, 12, 16, 11, 45);
    store.update(t);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(block(m, a)->timeText, "11:45");
    add("next week", at(2025, 12, 23, 9, 0)); // outside the week: no row change
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(inserted.size(), 0);
    add("c", at(2025, 12, 19, 9, 0));
    EXPECT_EQ(inserted.size(), 1);
    store.deleteTask(a);
    EXPECT_EQ(removed.size(), 1);
    // Views keep their items through all these steps because the model reports single rows and
    // does not reset. The two rows left are b and c; next week's task has none.
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(m.rowCount(), 2);
}

// The height is turned into a time and rounded down to the half hour: 10.5 × 40 + 5 = 425 is about
// 10:37, which gives 10:30. The task takes the category of the current filter, and its id goes
// into the state as the one being edited.
TEST_F(CalendarModels, DoubleClickMakesATaskAtTheHalfHourAndOpensIt)
{
    const QString work = *store.saveProject(std::nullopt, "Робота", "#3B82F6", "briefcase");
    state.setProjectFilter(work);
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    // Wednesday, a tap inside 10:30–10:59.
    const QString id = m.createTask(2, 10.5 * 40 + 5);
    ASSERT_FALSE(id.isEmpty());
    const TaskItem t = *store.task(id);
    EXPECT_EQ(t.title, "Нова задача");
    EXPECT_EQ(text(cal, *t.dueAt), "2025-12-17 10:30:00.000");
    EXPECT_EQ(t.remindBefore, 0);
    EXPECT_EQ(t.projectId, work);
    EXPECT_EQ(t.priority, Priority::Normal);
    EXPECT_EQ(state.calendarEditing(), id);
    // The top and the bottom edge of Sunday stay on Sunday.
    EXPECT_EQ(text(cal, *store.task(m.createTask(6, 0))->dueAt), "2025-12-21 00:00:00.000");
    // A height of 960 is 24 × 40, which read plainly would be Monday's midnight; the last slot,
    // 23:30, is used instead.
    EXPECT_EQ(text(cal, *store.task(m.createTask(6, 960))->dueAt), "2025-12-21 23:30:00.000");
    wide(true);
    // In the wide layout 523 / 58 is just past nine. With the narrow scale the same height would
    // land at 13:00, so this shows that the current layout is used.
    EXPECT_EQ(text(cal, *store.task(m.createTask(0, 58 * 9 + 1))->dueAt), "2025-12-15 09:00:00.000");
}

// In Kyiv the clock skips from 03:00 to 04:00 on 30 March 2025 and goes back from 04:00 to 03:00
// on 26 October. Adding elapsed hours to midnight would give 06:00 for the 5:00 row in March and
// 03:00 for the 4:00 row in October.
TEST_F(CalendarModels, DoubleClickOnChangeDaysTakesTheRowsWallTime)
{
    state.setCalendarAnchor(at(2025, 3, 30, 12, 0));
    WeekGridModel m;
    m.setStore(&store);
    m.setState(&state);
    EXPECT_EQ(text(cal, *store.task(m.createTask(6, 5 * 40))->dueAt), "2025-03-30 05:00:00.000");
    EXPECT_EQ(text(cal, *store.task(m.createTask(6, 959))->dueAt), "2025-03-30 23:30:00.000");
    state.setCalendarAnchor(at(2025, 10, 26, 12, 0));
    EXPECT_EQ(text(cal, *store.task(m.createTask(6, 4 * 40))->dueAt), "2025-10-26 04:00:00.000");
}

TEST_F(CalendarModels, MonthCellsShowWhatFitsAndCountTheRest)
{
    // December 2025: the grid runs from Monday 1 December to Sunday 11 January.
    for (int i = 0; i < 5; ++i)
        add(QString("busy %1").arg(i), at(2025, 12, 10, 9 + i, 0));
    add("two a", at(2025, 12, 11, 9, 0));
    // Due earlier than "two a" but done, so sorting by time alone would put it first and fail the
    // check below.
    const QString twoB = add("two b", at(2025, 12, 11, 8, 0));
    store.setDone(twoB, true);
    add("next month", at(2026, 1, 5, 9, 0));
    add("undated", std::nullopt);
    MonthGridModel m;
    m.setStore(&store);
    m.setState(&state);
    m.setHeight(464); // two titles a cell
    // Six full weeks of seven days. As 1 December is a Monday, cell i is that date plus i days:
    // cell 9 is the 10th and cell 35 is 5 January.
    ASSERT_EQ(m.rowCount(), 42);
    const auto& cells = m.cells();
    EXPECT_EQ(cells.at(0).date, at(2025, 12, 1));
    const auto& busy = cells.at(9);
    EXPECT_EQ(busy.number, 10);
    ASSERT_EQ(busy.titles.size(), 2);
    EXPECT_EQ(busy.titles.at(0).title, "busy 0");
    // Five tasks less the two titles shown; with a single title the remainder grows to 4.
    EXPECT_EQ(busy.overflow, 3);
    const auto& two = cells.at(10);
    ASSERT_EQ(two.titles.size(), 2);
    EXPECT_EQ(two.titles.at(0).title, "two a"); // open first
    EXPECT_TRUE(two.titles.at(1).done);
    EXPECT_EQ(two.overflow, 0);
    // The next month's days show their tasks, faded.
    EXPECT_FALSE(cells.at(35).inMonth);
    EXPECT_EQ(cells.at(35).titles.size(), 1);
    EXPECT_TRUE(cells.at(16).today);
    // A tiny grid still shows one title.
    m.setHeight(40);
    EXPECT_EQ(m.cells().at(9).titles.size(), 1);
    EXPECT_EQ(m.cells().at(9).overflow, 4);
    m.openDay(9);
    EXPECT_EQ(state.calendarDay(), at(2025, 12, 10));
}

TEST_F(CalendarModels, TodaysBadgeAlsoOutsideTheAnchorMonth)
{
    state.setCalendarAnchor(at(2025, 11, 10));
    MonthGridModel m;
    m.setStore(&store);
    m.setState(&state);
    // November 2025's grid ends on Sunday 7 December; 17 December is not in it.
    EXPECT_EQ(std::count_if(m.cells().begin(), m.cells().end(), [](auto& c) { return c.today; }), 0);
    // The grid of November starts on 27 October, so 3 December falls in it at cell 37. The clock
    // change reaches the model only through the rebuild call.
    now = at(2025, 12, 3, 9, 0);
    m.rebuild();
    const auto today = std::find_if(m.cells().begin(), m.cells().end(), [](auto& c) { return c.today; });
    ASSERT_NE(today, m.cells().end());
    EXPECT_EQ(today->number, 3);
    EXPECT_FALSE(today->inMonth);
}

TEST_F(CalendarModels, DaySheetListsCountsAndAdds)
{
    // "Personal" is one of the store's first categories.
    const QString personal = [&] {
        for (const Project& p : store.projects())
            if (p.name == "Personal")
                return p.id;
        return QString();
    }();
    ASSERT_FALSE(personal.isEmpty());
    const qint64 day = at(2025, 12, 19);
    add("open", at(2025, 12, 19, 12, 0));
    store.setDone(add("done 1", at(2025, 12, 19, 8, 0)), true);
    store.setDone(add("done 2", at(2025, 12, 19, 9, 0)), true);
    // The sheet takes its day from the state, so the day is set before the model is connected.
    state.setCalendarDay(day);
    DaySheetModel m;
    m.setStore(&store);
    m.setState(&state);
    // Done tasks count too: one open and two done.
    EXPECT_EQ(m.subtitle(), "задач: 3");
    EXPECT_EQ(m.taskIds().size(), 3);
    EXPECT_EQ(m.title(), "Пʼятниця, 19 грудня");

    QSignalSpy rebuilt(&m, &DaySheetModel::taskIdsChanged);
    // The line is split into a title, a time and a category after the hash sign, while the date
    // comes from the sheet's day. The new task leads the list, since 10:00 is before the open one
    // at 12:00 and done tasks come last.
    EXPECT_TRUE(m.submit("Зустріч 10:00 #Personal"));
    ASSERT_EQ(m.taskIds().size(), 4);
    EXPECT_EQ(rebuilt.count(), 1);
    const TaskItem t = *store.task(m.taskIds().at(0));
    EXPECT_EQ(t.title, "Зустріч");
    EXPECT_EQ(text(cal, *t.dueAt), "2025-12-19 10:00:00.000");
    EXPECT_EQ(t.projectId, personal);
    // A line of blanks is refused and adds no task.
    EXPECT_FALSE(m.submit("   "));
    EXPECT_EQ(m.taskIds().size(), 4);
    // A change that leaves the day's list as it was keeps its rows.
    add("another day", at(2025, 12, 20, 9, 0));
    EXPECT_EQ(rebuilt.count(), 1);

    // Moves the anchor to the sheet's day, switches to the week and clears the day. The sheet is
    // then left without a day, hence the text for an empty one.
    m.showWeek();
    EXPECT_EQ(state.calendarAnchor(), day);
    EXPECT_FALSE(state.calendarMonth());
    EXPECT_FALSE(state.calendarDay());
    EXPECT_EQ(m.subtitle(), "нічого не заплановано");
}

TEST_F(CalendarModels, HeaderStepsSwitchesAndFindsTheEditorsTask)
{
    CalendarTabModel tab;
    tab.setStore(&store);
    tab.setState(&state);
    state.setCalendarAnchor(at(2025, 12, 17, 15, 20));
    EXPECT_EQ(tab.title(), "15 груд. – 21 груд.");
    tab.step(1);
    // In week mode a step is seven days and keeps the wall time; the mode chosen next changes the
    // title to the month.
    EXPECT_EQ(text(cal, state.calendarAnchor()), "2025-12-24 15:20:00.000");
    tab.chooseMode(1);
    EXPECT_EQ(tab.modeIndex(), 1);
    // The space after the year is the narrow no-break U+202F, so an ordinary space in its place
    // would fail the comparison.
    EXPECT_EQ(tab.title(), "Грудень 2025\u202FР.");
    state.setCalendarAnchor(at(2026, 3, 2));
    // Going to today keeps the chosen mode and sets the anchor to the current moment, not to the
    // day's midnight.
    tab.showToday();
    EXPECT_TRUE(state.calendarMonth());
    EXPECT_EQ(state.calendarAnchor(), now);
    tab.chooseMode(0);
    EXPECT_FALSE(state.calendarMonth());

    // The editor finds a task of another category than the filtered one, and lets a deleted
    // task go.
    const QString work = *store.saveProject(std::nullopt, "Робота", "#3B82F6", "briefcase");
    const QString id = add("elsewhere", std::nullopt);
    state.setProjectFilter(work);
    state.setCalendarEditing(id);
    EXPECT_EQ(tab.editorTaskId(), id);
    store.deleteTask(id);
    // The model checks the id against the store and gives an empty one for a deleted task, while
    // the state still holds the old id until the editor is closed.
    EXPECT_EQ(tab.editorTaskId(), "");
    EXPECT_EQ(state.calendarEditing(), id);
    tab.closeEditor();
    EXPECT_FALSE(state.calendarEditing());
}
