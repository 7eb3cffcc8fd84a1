#include "model/calendar.h"
#include "model/records.h"

#include "support/kyiv.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::kyiv;
using moxiwell::test::local;

TEST(Records, RawValues)
{
    EXPECT_EQ(priorityFromRaw(1), Priority::Low);
    EXPECT_EQ(priorityFromRaw(3), Priority::High);
    for (qint64 bad : {0LL, 4LL, -1LL})
        EXPECT_FALSE(priorityFromRaw(bad).has_value()) << bad;
    EXPECT_EQ(tabFromRaw(0), Tab::All);
    EXPECT_EQ(tabFromRaw(4), Tab::Calendar);
    for (qint64 bad : {5LL, -1LL})
        EXPECT_FALSE(tabFromRaw(bad).has_value()) << bad;
    EXPECT_EQ(rawValue(allPriorities.front()), 1);
    EXPECT_EQ(rawValue(allTabs.back()), 4);
}

TEST(Records, MemberwiseEquality)
{
    TaskItem a{.id = "a", .title = "t", .subtasks = {{"s", "x", false}}};
    TaskItem b = a;
    EXPECT_EQ(a, b);
    b.subtasks[0].done = true;
    EXPECT_NE(a, b);
    b = a;
    b.remindBefore = 0;
    EXPECT_NE(a, b);
    EXPECT_EQ((TaskGroup{"g", "n", {"a", "b"}}), (TaskGroup{"g", "n", {"a", "b"}}));
    EXPECT_NE((TaskGroup{"g", "n", {"a", "b"}}), (TaskGroup{"g", "n", {"b", "a"}}));
}

TEST(Records, BlockIds)
{
    EXPECT_EQ(Block::ofTask(TaskItem{.id = "t1"}).id(), "t1");
    const TaskGroup g{"g7", "G", {"a1", "b2"}};
    EXPECT_EQ(Block::ofGroup(g, {TaskItem{.id = "a1"}, TaskItem{.id = "b2"}}).id(), "g:g7:a1");
    EXPECT_EQ(Block::ofGroup(g, {TaskItem{.id = "b2"}}).id(), "g:g7:b2");
    EXPECT_EQ(Block::ofGroup(g, {}).id(), "g:g7:");
}

TEST(Records, MillisecondConversionRoundsHalfAwayFromZero)
{
    struct Case { double seconds; qint64 ms; };
    const Case cases[] = {
        {1.0, 1000}, {1.0005, 1001}, {1.0004, 1000}, {-1.0005, -1001}, {0.0, 0},
        {1741939507.25, 1741939507250},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msFromSeconds(c.seconds), c.ms) << c.seconds;
    EXPECT_DOUBLE_EQ(secondsFromMs(1500), 1.5);
}

TEST(Records, IdsAreTimeThenRandomInBase36)
{
    EXPECT_EQ(base36(0), "0");
    EXPECT_EQ(base36(35), "z");
    EXPECT_EQ(base36(36), "10");
    // A random number of 0 gives the single digit 0; seven digits lose the last one.
    EXPECT_EQ(makeId(36, 0), "100");
    EXPECT_EQ(makeId(1, 0xFFFFFFFFu), "11z141z"); // 0xffffffff = "1z141z3"
    EXPECT_EQ(makeId(1, 35), "1z");
    const QString id = makeId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-z]{9,14}$").match(id).hasMatch()) << id.toStdString();
    const QString timePart = base36(static_cast<quint64>(nowMs())).left(6);
    EXPECT_TRUE(id.startsWith(timePart));
    // Same millisecond: same first part, different random part.
    EXPECT_EQ(makeId(1700000000000, 1).left(8), makeId(1700000000000, 2).left(8));
}

TEST(Records, HasTime)
{
    const Calendar cal = kyiv();
    const qint64 day = cal.dateFromYmd(2025, 3, 14);
    struct Case { qint64 ms; bool timed; };
    const Case cases[] = {
        {cal.addDays(day, 1) - 1, false},              // 23:59:59.999
        {cal.addDays(day, 1) - 2, true},               // 23:59:59.998
        {local(cal, 2025, 3, 14, 23, 59, 0) + 999, true},
        {day, true},                                   // 00:00:00.000
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasTime(c.ms, cal), c.timed) << c.ms;
    // A negative count never reads as date-only (truncating remainder).
    const Calendar utc(QStringLiteral("UTC"));
    EXPECT_TRUE(hasTime(-1, utc));
}

TEST(Records, MoveDue)
{
    const Calendar cal = kyiv();
    const qint64 due = local(cal, 2025, 3, 14, 14, 30, 45) + 500;
    const qint64 target = local(cal, 2025, 3, 16, 8);
    EXPECT_EQ(moveDue(due, target, cal), local(cal, 2025, 3, 16, 14, 30));
    // No due or a date-only one: the target day's last millisecond, also on a short day.
    const qint64 dst = local(cal, 2025, 3, 30, 12);
    const qint64 endOfDst = cal.dateFromYmd(2025, 3, 31) - 1;
    EXPECT_EQ(moveDue(std::nullopt, dst, cal), endOfDst);
    EXPECT_EQ(moveDue(cal.dateFromYmd(2025, 3, 15) - 1, dst, cal), endOfDst);
    EXPECT_FALSE(hasTime(endOfDst, cal));
    // 03:30 does not exist on 30 March in Kyiv: forward to 04:00.
    const qint64 early = local(cal, 2025, 3, 14, 3, 30);
    EXPECT_EQ(moveDue(early, dst, cal), local(cal, 2025, 3, 30, 4, 0));
}
