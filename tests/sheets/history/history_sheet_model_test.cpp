// The history sheet's view-model over a real store pinned to Kyiv: days of completion across
// midnight and the clock changes, the 1000 limit, restoring (the last row of a day too), and
// the category label.
#include "app/window/panel_state.h"
#include "model/store_fixture.h"
#include "sheets/history/history_sheet_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace moxiwell;
using moxiwell::test::local;

namespace {

using Role = HistorySheetModel::Role;

// Checks the history list's rows, texts and signals against a real store, with no view. The store
// and the model read the same calendar and the same clockMs, so a test sets "now" by assigning
// that field and then calls load(). Completions are made through doneAt(), and lines() flattens
// the resulting rows to text for comparison. Restoring goes through the model, and open() then
// confirms that it reached the store.
class HistorySheetTest : public moxiwell::test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        model.setStore(store.get());
        model.setPanelState(&state);
        model.calendar = cal;
        model.clock = [this] { return clockMs; };
    }

    // Adds a task and completes it at the instant.
    QString doneAt(const QString& title, qint64 at, std::optional<QString> projectId = {})
    {
        // The task is created at the present clockMs and only its completion is moved to the given
        // instant. Putting the clock back matters, as the model uses it to tell which day is
        // today.
        const QString id = add(title, std::move(projectId));
        const qint64 keep = clockMs;
        clockMs = at;
        store->setDone(id, true);
        clockMs = keep;
        return id;
    }
    QVariant at(int row, Role role) const { return model.data(model.index(row), role); }
    // The list as text: a day's header as it reads, a task as "  title HH:mm".
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i) {
            if (at(i, Role::KindRole).toInt() == int(HistorySheetModel::Kind::Day))
                out << at(i, Role::TextRole).toString();
            else
                out << "  " + at(i, Role::TextRole).toString() + " " +
                           at(i, Role::TimeRole).toString();
        }
        return out;
    }
    bool open(const QString& id) const
    {
        // Looks at both the database row and the store's loaded copy, so a change that reached
        // only one of them doesn't pass. An unknown id gives false.
        return intOf("SELECT completed_at IS NULL FROM tasks WHERE id = ?", {id}) == 1 &&
               task(id) && !task(id)->completedAt;
    }

    // Declared before the model that points to it, so it is destroyed after it; the tester below
    // comes last and goes first.
    PanelState state{std::nullopt, 0};
    HistorySheetModel model;
    // Follows the model's signals through every test and aborts on a broken promise, such as a row
    // count that disagrees with the announced removals.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST(HistorySheetText, SubtitleCountsWithThePluralOfTask)
{
    // 21 takes the singular like 1, but 11 takes the form of 5, so a rule on the last digit alone
    // would fail here.
    const QList<std::pair<int, QString>> cases{
        {0, "поки порожньо"},
        {1, "1 задача · кожна посадила дерево"},
        {2, "2 задачі · кожна посадила дерево"},
        {5, "5 задач · кожна посадила дерево"},
        {11, "11 задач · кожна посадила дерево"},
        {21, "21 задача · кожна посадила дерево"},
        {1000, "1000 задач · кожна посадила дерево"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(HistorySheetModel::subtitle(n), text) << n;
}

TEST_F(HistorySheetTest, NoCompletedTaskLeavesTheListEmpty)
{
    // An open task is present, so the empty list comes from the filter and not from an empty
    // store.
    add("відкрита");
    model.load();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.subtitle(), "поки порожньо");
}

TEST_F(HistorySheetTest, DaysSplitAtLocalMidnightAcrossTheClockChanges)
{
    // Spring: Kyiv skips 03:00-04:00 on 30 March 2025, a 23-hour day.
    doneAt("пізно", local(cal, 2025, 3, 29, 23, 59));
    // Two minutes after the one before, yet in another day: grouping goes by local date, not by
    // distance in time.
    doneAt("рано", local(cal, 2025, 3, 30, 0, 1));
    doneAt("після переходу", local(cal, 2025, 3, 30, 4, 30));
    doneAt("давно", local(cal, 2025, 3, 27, 9, 15));

    clockMs = local(cal, 2025, 3, 30, 12, 0);
    model.load();
    EXPECT_EQ(lines(), QStringList({"СЬОГОДНІ · 2", "  після переходу 04:30", "  рано 00:01",
                                    "ВЧОРА · 1", "  пізно 23:59",
                                    "ЧЕТВЕР, 27 БЕРЕЗНЯ · 1", "  давно 09:15"}));
    EXPECT_EQ(model.subtitle(), "4 задачі · кожна посадила дерево");

    // Half an hour into the next day, the short day is yesterday (a day is not 24 hours).
    clockMs = local(cal, 2025, 3, 31, 0, 30);
    // 24 hours before 00:30 on the 31st is 23:30 on the 29th, because the 30th had only 23 hours.
    // Finding yesterday by subtraction would skip the 30th.
    model.load();
    EXPECT_EQ(lines().mid(0, 4), QStringList({"ВЧОРА · 2", "  після переходу 04:30",
                                              "  рано 00:01", "СУБОТА, 29 БЕРЕЗНЯ · 1"}));
}

TEST_F(HistorySheetTest, TheRepeatedHourOfAutumnStaysInItsDay)
{
    // Autumn: 03:00-04:00 comes twice on 26 October 2025.
    const qint64 first = local(cal, 2025, 10, 26, 3, 30); // the first 03:30
    doneAt("перше", first);
    // One hour later the wall clock reads 03:30 again. The two rows show the same time, and only
    // their instants put the second above the first.
    doneAt("друге", first + 3'600'000); // the second 03:30
    // Exactly midnight belongs to the day that begins, not to the one that ends.
    doneAt("опівночі", local(cal, 2025, 10, 27, 0, 0));
    clockMs = local(cal, 2025, 10, 27, 0, 10);
    model.load();
    EXPECT_EQ(lines(), QStringList({"СЬОГОДНІ · 1", "  опівночі 00:00", "ВЧОРА · 2",
                                    "  друге 03:30", "  перше 03:30"}));
}

TEST_F(HistorySheetTest, OnlyTheThousandLatestCompletionsAreListedAndCounted)
{
    const qint64 base = local(cal, 2025, 3, 10, 8, 0);
    // Rows are written straight to the table, in one transaction, so that 1005 inserts don't each
    // cost a commit.
    store->exec("BEGIN");
    for (int i = 0; i < 1005; ++i)
        store->run("INSERT INTO tasks (id, title, effort, created_at, completed_at) "
                   "VALUES (?, ?, 1, ?, ?)",
                   {QStringLiteral("t%1").arg(i, 4, 10, QChar('0')), QStringLiteral("№%1").arg(i),
                    base, base + qint64(i) * 60'000});
    store->exec("COMMIT");
    model.load();
    EXPECT_EQ(model.count(), 1000);
    EXPECT_EQ(model.subtitle(), "1000 задач · кожна посадила дерево");
    // Completions lie a minute apart, with t1004 the latest. Keeping 1000 of 1005 drops the five
    // oldest, t0000 to t0004.
    EXPECT_EQ(model.items().first().id, "t1004");
    EXPECT_EQ(model.items().last().id, "t0005");
    // Task rows are counted apart from rowCount(), which includes headers: 1004 minutes after
    // 08:00 is 00:44 the next day, so the list spans two days.
    qsizetype listed = 0;
    for (int i = 0; i < model.rowCount(); ++i)
        listed += at(i, Role::KindRole).toInt() == int(HistorySheetModel::Kind::Task);
    EXPECT_EQ(listed, 1000);
}

TEST_F(HistorySheetTest, RestoringTheLastRowOfADayTakesItsHeaderAlong)
{
    const QString yesterday = doneAt("вчорашня", local(cal, 2025, 3, 14, 18, 0));
    const QString morning = doneAt("ранкова", local(cal, 2025, 3, 15, 8, 0));
    const QString later = doneAt("пізніша", local(cal, 2025, 3, 15, 9, 0));
    model.load();
    ASSERT_EQ(model.rowCount(), 5);

    QStringList removed;
    // Keys are read in the "about to" signal, while the rows still exist. The header sits above
    // its task, so the expected order, task key first, shows two separate removals rather than one
    // range.
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         for (int i = first; i <= last; ++i)
                             removed << at(i, Role::KeyRole).toString();
                     });
    model.restore(yesterday);
    EXPECT_TRUE(open(yesterday));
    EXPECT_EQ(removed, QStringList({yesterday, QStringLiteral("day:%1")
                                                   .arg(cal.startOfDay(local(cal, 2025, 3, 14)))}));
    EXPECT_EQ(lines(), QStringList({"СЬОГОДНІ · 2", "  пізніша 09:00", "  ранкова 08:00"}));
    EXPECT_EQ(model.subtitle(), "2 задачі · кожна посадила дерево");

    // The header stays in place when a day still has tasks, so its new count can reach a view only
    // through dataChanged.
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    model.restore(later);
    EXPECT_EQ(lines(), QStringList({"СЬОГОДНІ · 1", "  ранкова 08:00"}));
    EXPECT_GE(changedRows.count(), 1) << "the header's count is redrawn";

    model.restore(morning);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.subtitle(), "поки порожньо");
    EXPECT_TRUE(open(morning) && open(later));
}

TEST_F(HistorySheetTest, TheListIsReadWhenShownNotFollowed)
{
    const QString a = doneAt("перша", local(cal, 2025, 3, 15, 8, 0));
    model.load();
    doneAt("друга", local(cal, 2025, 3, 15, 9, 0));
    store->setDone(a, false); // the undo toast reopens it meanwhile
    // The loaded list still names a task that is open again and lacks the newer one; both changes
    // show only after a fresh load.
    EXPECT_EQ(lines(), QStringList({"СЬОГОДНІ · 1", "  перша 08:00"}));

    HistorySheetModel again; // the sheet opened anew
    again.setStore(store.get());
    again.calendar = cal;
    again.clock = [this] { return clockMs; };
    again.load();
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.items().first().title, "друга");
}

TEST_F(HistorySheetTest, CategoryLabelOnlyForACategoryThatExists)
{
    // The store must start with at least two projects, or the deleted category would be the kept
    // one.
    const Project work = store->projects().first();
    const Project gone = store->projects().last();
    doneAt("з категорією", local(cal, 2025, 3, 15, 9, 0), work.id);
    doneAt("без категорії", local(cal, 2025, 3, 15, 8, 0));
    doneAt("категорію видалено", local(cal, 2025, 3, 15, 7, 0), gone.id);
    // Deleted after the completion, so the task stays in the history and only its label goes: four
    // rows, a header and three tasks.
    store->deleteProject(gone.id);
    model.load();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(at(1, Role::CategoryNameRole).toString(), work.name);
    EXPECT_EQ(at(1, Role::CategoryIconRole).toString(), work.icon);
    EXPECT_EQ(at(1, Role::CategoryColorRole).toString(), work.color);
    EXPECT_EQ(at(2, Role::CategoryNameRole).toString(), "");
    EXPECT_EQ(at(3, Role::CategoryNameRole).toString(), "");
}

TEST_F(HistorySheetTest, CloseClearsTheSheet)
{
    // Set first, so that the nullopt below can only come from close().
    state.setSheet(PanelSheet::History);
    model.close();
    EXPECT_EQ(state.sheet(), std::nullopt);
}

} // namespace
