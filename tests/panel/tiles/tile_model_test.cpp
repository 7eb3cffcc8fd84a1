/*
 * Checks the numbers, texts and colours behind the panel's tiles: what is left today, the next
 * timed task, and a grid of completions by day. Most tests hand small task lists or timestamps
 * straight to the summary functions, with the clock fixed at 10:00 on Thursday 12 March 2026, so
 * every expected value can be worked out by hand. The last test puts an in-memory store under the
 * model and follows one task from added to done, then a change of appearance. The palette is
 * shared by the whole process, so the fixture puts it back to dark after each test.
 */
#include "panel/tiles/tile_model.h"

#include "app/theme/palette.h"
#include "support/kyiv.h"
#include "support/tasks.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

class Tiles : public ::testing::Test {
protected:
    // The palette outlives the fixture, so a test that ends in light would otherwise pass that on
    // to the next one.
    void TearDown() override { Palette::instance()->setLight(false); }

    Calendar cal = kyiv();
    // A Thursday.
    qint64 now = local(cal, 2026, 3, 12, 10, 0);
    qint64 today(int h, int m = 0) const { return local(cal, 2026, 3, 12, h, m); }
};

} // namespace

TEST_F(Tiles, TodayCountsLeftAndDoneAcrossEveryCategory)
{
    struct Case {
        QList<TaskItem> tasks;
        qsizetype remaining, done;
        double progress;
        const char* caption;
        const char* ring;
    };
    // In the busy case "a" (due 9:00, already past), "b" and "overdue" are left, while "later" and
    // the undated "idea" don't count. With one done that is 1 / (3 + 1) = 0.25. In the last case a
    // completion at 00:01 counts for today and yesterday's doesn't. The empty list must give
    // progress 0, not a division by zero.
    const Case cases[] = {
        {{}, 0, 0, 0.0, "все зроблено", "0/0"},
        {{openTask("a", today(9)), inCategory(openTask("b", today(12)), "work"),
          openTask("overdue", now - 86'400'000), doneTask("d", now - 60'000),
          openTask("later", local(cal, 2026, 3, 14, 9, 0)), openTask("idea")},
         3, 1, 0.25, "залишилось", "1/4"},
        {{doneTask("a", now - 1), doneTask("b", today(0, 1)),
          doneTask("yesterday", now - 86'400'000)},
         0, 2, 1.0, "все зроблено", "2/2"},
    };
    for (const Case& c : cases) {
        // The panel's category filter never reaches the tile: the column builds its lists
        // without one.
        const TodaySummary s = todaySummary(Lists(c.tasks, now, cal));
        EXPECT_EQ(s.remaining, c.remaining);
        EXPECT_EQ(s.done, c.done);
        EXPECT_DOUBLE_EQ(s.progress(), c.progress);
        EXPECT_EQ(s.caption(), c.caption);
        EXPECT_EQ(s.ringLabel(), c.ring);
    }
}

TEST_F(Tiles, NextShowsTheTimedTaskInItsCategorysColour)
{
    TaskItem task = inCategory(openTask("call", today(14, 30)), "work");
    task.title = QStringLiteral("Подзвонити");
    const Project work{.id = "work", .name = "Робота", .color = "#3B82F6", .icon = "briefcase"};

    // From 10:00 to 14:30 is four and a half hours, and the countdown names just the 4 hours.
    const NextSummary s = nextSummary(task, work, now, cal);
    EXPECT_TRUE(s.hasTask);
    EXPECT_EQ(s.time, "14:30");
    EXPECT_EQ(s.countdown, "через 4 год");
    EXPECT_EQ(s.title, "Подзвонити");
    EXPECT_EQ(s.color, "#3B82F6");

    // Without a category the summary leaves the colour unset, and an undated task counts as no
    // next task at all.
    EXPECT_EQ(nextSummary(task, std::nullopt, now, cal).color, std::nullopt);
    EXPECT_FALSE(nextSummary(std::nullopt, std::nullopt, now, cal).hasTask);
    EXPECT_FALSE(nextSummary(openTask("undated"), std::nullopt, now, cal).hasTask);
}

TEST_F(Tiles, TreesTakeTheirPluralForm)
{
    // Ukrainian picks the form by the last digit (1, then 2 to 4, then the rest), except that 11
    // to 14 take the last form. That is why 21 goes with 1, but 111 and 112 go with 5.
    const std::pair<int, const char*> cases[] = {
        {0, "дерев"}, {1, "дерево"}, {2, "дерева"}, {4, "дерева"}, {5, "дерев"},
        {11, "дерев"}, {12, "дерев"}, {14, "дерев"}, {21, "дерево"}, {22, "дерева"},
        {111, "дерев"}, {112, "дерев"}};
    for (auto [count, noun] : cases)
        EXPECT_EQ(treeNoun(count), QString::fromUtf8(noun)) << count;
    ForestSummary f;
    f.week = 21;
    EXPECT_EQ(f.weekText(), "21 дерево цього тижня");
}

TEST_F(Tiles, ForestGridStreakAndThisWeek)
{
    const qint64 monday = local(cal, 2026, 3, 9, 12, 0);
    const qint64 lastSunday = local(cal, 2026, 3, 8, 12, 0);
    const QList<qint64> completions{monday, monday + 1, today(8), today(9), today(9, 30),
                                    lastSunday, local(cal, 2026, 3, 11, 20, 0)};
    const ForestSummary f = forestSummary(completions, now, cal);
    ASSERT_EQ(f.grid.size(), 14);
    const HeatWeek& week = f.grid.last();
    // Weeks run from Monday: two completions on Monday, none on Tuesday, one on Wednesday, three
    // today, and the days to come are unset, not zero. The week's total is 2 + 0 + 1 + 3 = 6, and
    // the empty Tuesday ends the streak at two.
    EXPECT_EQ(week, (HeatWeek{2, 0, 1, 3, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(f.week, 6);
    EXPECT_EQ(f.streak, 2); // Wednesday and Thursday
    EXPECT_EQ(f.streakText(), "2 дн. поспіль");
    EXPECT_EQ(f.grid.at(12).at(6), 1); // last Sunday

    const ForestSummary empty = forestSummary({}, now, cal);
    // A streak of zero has no text, while the week's text is still given for zero.
    EXPECT_EQ(empty.streakText(), std::nullopt);
    EXPECT_EQ(empty.weekText(), "0 дерев цього тижня");
}

TEST_F(Tiles, CellColoursByLevelInBothAppearances)
{
    for (bool light : {false, true}) {
        Palette::instance()->setLight(light);
        const Palette& p = *Palette::instance();
        QColor full = p.success();
        auto at = [&](double alpha) {
            QColor c = full;
            c.setAlphaF(float(alpha));
            return c;
        };
        // A future day takes the tile's background, so it differs from a past day with nothing
        // done. From three completions up the colour stays at full strength.
        EXPECT_EQ(forestCellColor(std::nullopt, p), p.background()) << light;
        EXPECT_EQ(forestCellColor(0, p), p.raised());
        EXPECT_EQ(forestCellColor(1, p), at(0.35));
        EXPECT_EQ(forestCellColor(2, p), at(0.6));
        EXPECT_EQ(forestCellColor(3, p), full);
        EXPECT_EQ(forestCellColor(10, p), full);
    }
}

TEST_F(Tiles, ModelFollowsTheStoreAndTheAppearance)
{
    // The store asks for the time through the fixture's clock, so its "today" is the same day the
    // tests count with.
    Store store(QStringLiteral(":memory:"), cal, [this] { return now; });
    TileModel model;
    model.setStore(&store);
    EXPECT_EQ(model.todayRemaining(), 0);
    EXPECT_FALSE(model.nextHasTask());
    // 14 weeks of 7 days in one flat list, so a cell's index is week * 7 + day, with Monday as 0.
    EXPECT_EQ(model.forestLevels().size(), 98);
    EXPECT_EQ(model.forestColors().size(), 98);
    EXPECT_EQ(model.forestLevels().at(13 * 7 + 4), -1); // Friday of this week: the future

    QSignalSpy changed(&model, &TileModel::changed);
    const QString id = *store.addTask(Capture{.title = "Тест", .dueAt = today(11)});
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.todayRemaining(), 1);
    EXPECT_EQ(model.nextTime(), "11:00");
    // The task has no category, so the model falls back to the accent colour.
    EXPECT_EQ(model.nextColor(), Palette::instance()->accent());

    store.setDone(id, true);
    EXPECT_EQ(model.todayRing(), "1/1");
    // Completion is stamped with the fixed clock, so it lands on Thursday of the last week: 13 * 7
    // + 3 = 94.
    EXPECT_EQ(model.forestLevels().at(13 * 7 + 3), 1);
    EXPECT_EQ(model.forestTrailing(), "1 дн. поспіль");

    // Drops the signals from the store changes, so that the count below belongs to the appearance
    // alone.
    changed.clear();
    Palette::instance()->setLight(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.forestColors().at(13 * 7 + 4).value<QColor>(), Palette::instance()->background());
}
