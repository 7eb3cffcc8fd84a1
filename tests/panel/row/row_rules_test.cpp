#include "panel/row/row_rules.h"

#include "app/theme/formatters.h"
#include "row_fixture.h"
#include "support/tasks.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

TEST(RowMeta, DueTextsAndOverdue)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 15, 10);
    auto dated = [&](std::optional<qint64> due) { return openTask("t", due); };
    const qint64 yesterday = local(cal, 2025, 3, 14);
    const qint64 today = local(cal, 2025, 3, 15);
    TaskItem doneLastWeek = doneTask("d", now - 1, dateOnlyDue(local(cal, 2025, 3, 8), cal));
    TaskItem reminded = dated(local(cal, 2025, 3, 16, 9));
    reminded.remindBefore = 15;
    TaskItem remindedUndated = dated(std::nullopt);
    remindedUndated.remindBefore = 15;

    struct Case {
        const char* name;
        TaskItem task;
        bool timeOnly;
        std::optional<MetaDue> due;
    };
    const Case cases[] = {
        {"date-only yesterday is overdue", dated(dateOnlyDue(yesterday, cal)), false,
         MetaDue{"вчора", false, true}},
        {"earlier today is not overdue", dated(local(cal, 2025, 3, 15, 9)), false,
         MetaDue{"09:00", false, false}},
        {"date-only today", dated(dateOnlyDue(today, cal)), false,
         MetaDue{"сьогодні", false, false}},
        {"timed tomorrow, with a reminder: bell", reminded, false,
         MetaDue{"завтра 09:00", true, false}},
        {"later", dated(local(cal, 2025, 3, 20, 18, 30)), false,
         MetaDue{formatDate(DateFormat::ShortDate, local(cal, 2025, 3, 20), cal) + " 18:30", false,
                 false}},
        {"done last week is never overdue", doneLastWeek, false,
         MetaDue{formatDate(DateFormat::ShortDate, local(cal, 2025, 3, 8), cal), false, false}},
        {"no due, reminder or not: no due part", remindedUndated, false, std::nullopt},
        {"day sheet: time only", dated(local(cal, 2025, 3, 15, 14, 5)), true,
         MetaDue{"14:05", false, false}},
        {"day sheet: date-only today", dated(dateOnlyDue(today, cal)), true,
         MetaDue{"сьогодні", false, false}},
        {"day sheet: timed another day keeps the bare time", dated(local(cal, 2025, 3, 20, 7)), true,
         MetaDue{"07:00", false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(metaLine(c.task, std::nullopt, c.timeOnly, now, cal).due, c.due);
    }
}

TEST(RowMeta, CategorySubtasksAndNotes)
{
    const Calendar cal = kyiv();
    const Project home{"home", "Дім", "#FF5B1F", "house.fill"};
    TaskItem t = openTask("t");
    MetaLine empty = metaLine(t, std::nullopt, false, 0, cal);
    EXPECT_EQ(empty, MetaLine{});

    t.subtasks = subtasks(5, 2);
    t.notes = " "; // a single space still counts as notes
    const MetaLine line = metaLine(t, home, false, 0, cal);
    EXPECT_EQ(line.subtasks, "2/5");
    EXPECT_TRUE(line.notes);
    EXPECT_EQ(line.project, home);
}

TEST(RowPeek, FirstThreeAndCounter)
{
    struct Case {
        int count;
        int lines;
        QString more;
    };
    for (const Case& c : {Case{0, 0, ""}, Case{1, 1, ""}, Case{3, 3, ""}, Case{4, 3, "+1 ще"},
                          Case{7, 3, "+4 ще"}}) {
        SCOPED_TRACE(c.count);
        const SubtaskPeek peek = subtaskPeek(subtasks(c.count));
        EXPECT_EQ(peek.lines.size(), c.lines);
        EXPECT_EQ(peek.more, c.more);
        if (c.lines > 0) {
            EXPECT_EQ(peek.lines.first().id, "s0");
        }
    }
}

TEST(RowPeek, ToggleFlipsOnlyThatSubtask)
{
    TaskItem t = openTask("t");
    t.subtasks = subtasks(3, 1);
    const std::optional<TaskItem> flipped = withSubtaskToggled(t, "s1");
    ASSERT_TRUE(flipped);
    EXPECT_TRUE(flipped->subtasks[0].done);
    EXPECT_TRUE(flipped->subtasks[1].done);
    EXPECT_FALSE(flipped->subtasks[2].done);
    TaskItem rest = *flipped;
    rest.subtasks[1].done = false;
    EXPECT_EQ(rest, t) << "nothing else changes";
    EXPECT_FALSE(withSubtaskToggled(t, "gone"));
}

TEST(RowCopy, Texts)
{
    TaskItem plain = openTask("t");
    plain.title = " Купити хліб ";
    TaskItem letter = plain;
    letter.notes = "x";
    TaskItem full = plain;
    full.notes = "на розі\n";
    full.subtasks = {{"a", "житній", true}, {"b", "батон", false}};
    TaskItem listOnly = plain;
    listOnly.subtasks = {{"a", "житній", false}};

    struct Case {
        const char* name;
        TaskItem task;
        bool offered;
        QString text;
    };
    const Case cases[] = {
        {"no notes, no subtasks: not offered", plain, false, " Купити хліб "},
        {"one-letter notes", letter, true, " Купити хліб \n\nx"},
        {"notes and subtasks, nothing trimmed", full, true,
         " Купити хліб \n\nна розі\n\n\n\u2713 житній\n\u2022 батон"},
        {"subtasks only", listOnly, true, " Купити хліб \n\n\u2022 житній"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offersDetailsCopy(c.task), c.offered);
        EXPECT_EQ(copyText(c.task), c.text);
    }
}

TEST(RowControls, TrailingControlsAndTaps)
{
    struct Case {
        const char* name;
        bool linkable, open, hovering, selecting, linking;
        Trailing trailing;
    };
    const Case cases[] = {
        {"list row at rest", true, true, false, false, false, {}},
        {"hovered", true, true, true, false, false, {true, true, true}},
        {"linking after the pointer left", true, true, false, false, true, {true, true, true}},
        {"selecting: box without handle, hovered or not", true, true, false, true, false,
         {true, false, true}},
        {"selecting and hovered", true, true, true, true, false, {true, false, true}},
        {"done row: nothing, even hovered or selecting", true, false, true, true, false, {}},
        {"day sheet row: nothing", false, true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trailingControls(c.linkable, c.open, c.hovering, c.selecting, c.linking),
                  c.trailing);
    }
    EXPECT_TRUE(isSelecting(true, true));
    EXPECT_FALSE(isSelecting(false, true)) << "rows without a link handler never select";
    EXPECT_FALSE(isSelecting(true, false));
    EXPECT_EQ(rowTap(true), RowTap::ToggleSelection);
    EXPECT_EQ(rowTap(false), RowTap::ToggleExpanded);
    EXPECT_TRUE(dragsAct(openTask("o")));
    EXPECT_FALSE(dragsAct(doneTask("d", 1)));
}
