// The due's road through the date row's model: the row's actions and the dropdown's picks go
// into the draft the row is given, and from there into the store.
#include "editor/date/date_models.h"
#include "editor/draft/task_draft.h"
#include "model/store.h"
#include "support/kyiv.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

class DateRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = *store.addTask(Capture{.title = QStringLiteral("Звіт"),
                                    .dueAt = local(cal, 2026, 1, 30, 10, 30),
                                    .remindBefore = 15});
        store.onEdit = [this] { ++saves; };
        draft.setStore(&store);
        draft.setTaskId(id);
        row.setClock([this] { return now; }, cal);
        row.setDraft(&draft);
    }

    [[nodiscard]] TaskItem stored() const { return *store.task(id); }

    Calendar cal = kyiv();
    qint64 now = local(cal, 2026, 1, 15, 9, 0);
    Store store{QStringLiteral(":memory:"), cal, [this] { return now; }};
    QString id;
    int saves = 0;
    TaskDraft draft;
    DateRowModel row;
    QAbstractItemModelTester days{row.pop()->days(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

// A day, an hour, a minute, "Без часу" and "Без дати" picked in the dropdown each reach the
// store at once. The dropdown keeps its own state the whole time it is open: its month stays
// even when the day picked belongs to the next month, and its time columns keep the scroll
// targets they opened with.
TEST_F(DateRoad, DropdownPicksReachTheStoreAndTheDropdownKeepsItsState)
{
    row.openPop();
    DatePopModel& pop = *row.pop();
    EXPECT_TRUE(row.picking());
    const qint64 month = pop.state().month();
    EXPECT_EQ(pop.hourScrollTarget(), 10);
    EXPECT_EQ(pop.minuteScrollTarget(), 30);
    EXPECT_EQ(saves, 0) << "opening writes nothing";

    // The grid of January 2026 ends on Sunday 8 February.
    pop.selectDay(double(local(cal, 2026, 2, 2)));
    EXPECT_EQ(stored().dueAt, local(cal, 2026, 2, 2, 10, 30));
    EXPECT_EQ(stored().remindBefore, 15);
    EXPECT_EQ(pop.state().month(), month) << "the grid stays on its month";

    pop.pickHour(14);
    EXPECT_EQ(stored().dueAt, local(cal, 2026, 2, 2, 14, 30));
    pop.pickMinute(5);
    EXPECT_EQ(stored().dueAt, local(cal, 2026, 2, 2, 14, 5));
    EXPECT_EQ(pop.hourScrollTarget(), 10) << "later picks do not scroll";
    EXPECT_EQ(pop.minuteScrollTarget(), 30);
    EXPECT_EQ(pop.state().month(), month);
    EXPECT_EQ(saves, 3);

    // A date without a time of day takes the reminder with it.
    pop.clearTime();
    EXPECT_EQ(stored().dueAt, dateOnlyDue(local(cal, 2026, 2, 2), cal));
    EXPECT_FALSE(stored().remindBefore);

    QSignalSpy close(&pop, &DatePopModel::closeRequested);
    pop.clearDate();
    EXPECT_FALSE(stored().dueAt);
    EXPECT_EQ(close.size(), 1);
    EXPECT_TRUE(row.noDateOn());
    row.popClosed();
    EXPECT_FALSE(row.picking());
}

// Each opening starts the dropdown afresh from the draft's due as it is then.
TEST_F(DateRoad, EachOpeningStartsFromTheDraft)
{
    row.openPop();
    row.pop()->shiftMonth(3);
    row.popClosed();
    row.setDueDay(1); // "Завтра": the due's time on tomorrow
    EXPECT_EQ(stored().dueAt, local(cal, 2026, 1, 16, 10, 30));

    row.openPop();
    EXPECT_EQ(row.pop()->state().due(), local(cal, 2026, 1, 16, 10, 30));
    EXPECT_EQ(cal.fields(row.pop()->state().month()).month, 1);
}

// The minute column: a stored minute off the five-minute steps is listed, lit and scrolled
// to; picking an hour keeps it, and picking a minute afterwards keeps the hour.
TEST(DatePopModel, AnHourThenAMinute)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2026, 3, 10, 8, 0);
    DatePopModel pop;
    QAbstractItemModelTester days{pop.days(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    pop.setClock([now] { return now; }, cal);
    pop.begin(local(cal, 2026, 3, 14, 10, 7));
    EXPECT_EQ(pop.minutes().size(), 13);
    EXPECT_TRUE(pop.minutes().contains(7));
    EXPECT_EQ(pop.selectedMinute(), 7);
    EXPECT_EQ(pop.minuteScrollTarget(), 7);
    EXPECT_EQ(pop.hourScrollTarget(), 10);

    QSignalSpy edited(&pop, &DatePopModel::edited);
    pop.pickHour(14);
    EXPECT_EQ(pop.state().due(), local(cal, 2026, 3, 14, 14, 7));
    pop.pickMinute(25);
    EXPECT_EQ(pop.state().due(), local(cal, 2026, 3, 14, 14, 25));
    EXPECT_EQ(pop.selectedHour(), 14);
    EXPECT_EQ(edited.size(), 2);
}
