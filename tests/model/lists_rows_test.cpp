/*
 * Checks how a task list becomes the rows on screen: tasks are put in a stored order, then the
 * members of a group are folded into one block. The first tests pin each step with small tables in
 * which tasks, orders and blocks are written as short strings. The last two use random data from
 * fixed seeds: one compares the direct row functions with the steps run one after another, the
 * other compares lists that reuse earlier lists with lists built from nothing. Rows given as
 * references are copied out into blocks first, so that both forms go through the same comparison.
 */
#include "model/lists.h"

#include "support/kyiv.h"
#include "support/tasks.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Gives one open task per word in the order of the text, which makes the input order of a case
// readable from its string.
QList<TaskItem> tasksNamed(const char* text)
{
    QList<TaskItem> out;
    for (const QString& id : words(text))
        out.append(openTask(id));
    return out;
}

// "A [g1:B,D] C": task blocks by id, group blocks by group id and members.
QString render(const QList<Block>& blocks)
{
    QStringList out;
    for (const Block& b : blocks) {
        if (b.kind == Block::Kind::Task)
            out.append(b.task.id);
        else
            out.append(QStringLiteral("[%1:%2]").arg(b.group.id, ids(b.members).join(',')));
    }
    return out.join(' ');
}

// The blocks that row references stand for, copied out.
QList<Block> blocksOf(const Lists::RowRefs& refs, const QList<TaskGroup>& groups)
{
    QList<Block> out;
    // A row is a run of r.count entries of refs.tasks starting at r.first. A negative r.group
    // marks a plain task; otherwise it is an index into groups, so the caller must pass the same
    // groups in the same order as when the references were made.
    for (const Lists::RowRefs::Row& r : refs.rows) {
        QList<TaskItem> tasks;
        for (qsizetype k = 0; k < r.count; ++k)
            tasks.append(*refs.tasks[size_t(r.first + k)]);
        out.append(r.group < 0 ? Block::ofTask(tasks.first())
                               : Block::ofGroup(groups[r.group], tasks));
    }
    return out;
}

// Compares the text first, since it shows a wrong order at a glance, and then the fields, since
// the text holds just ids. The size assertion returns from this helper and keeps the index in
// range, but the calling test carries on.
void expectSameBlocks(const QList<Block>& got, const QList<Block>& expected)
{
    EXPECT_EQ(render(got), render(expected));
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].task, expected[i].task);
        EXPECT_EQ(got[i].members, expected[i].members);
        EXPECT_EQ(got[i].group, expected[i].group);
    }
}

} // namespace

TEST(ListOrder, OrderedPutsUnplacedTasksFirstThenFollowsTheOrder)
{
    struct Case {
        const char* tasks;
        const char* order;
        const char* expected;
    };
    // With tasks A B C and the order C A, B has no place and comes first, then C and A follow the
    // order. In the fourth case A stands at positions 1 and 3; taking the later one would give C B
    // A instead of C A B.
    const Case cases[] = {
        {"A B C", "C A", "B C A"},
        {"A B C", "", "A B C"},
        {"A B C", "C B A", "C B A"},
        {"A B C", "C A B A", "C A B"}, // A's first position counts
        {"A B C", "B A C A", "B A C"},
        {"A B C D", "X D Y B", "A C D B"}, // unknown ids are harmless
        {"", "A B", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tasks) + " by " + c.order);
        EXPECT_EQ(ids(Lists::ordered(tasksNamed(c.tasks), words(c.order))), words(c.expected));
    }
}

TEST(ListOrder, OrderedKeepsTasksWithOneIdInInputOrder)
{
    // Enough copies that an unstable sort would reorder them.
    QList<TaskItem> tasks;
    // The titles tell the copies apart, because all but one of the tasks share the id A.
    QStringList titles;
    for (int i = 0; i < 40; ++i) {
        TaskItem t = openTask("A");
        t.title = QString::number(i);
        tasks.append(t);
        titles.append(t.title);
        if (i == 20)
            tasks.append(openTask("B"));
    }
    // B was added after the copy numbered 20 and must come out first, with the 40 copies of A
    // behind it still numbered 0 to 39.
    const QList<TaskItem> out = Lists::ordered(tasks, words("B A"));
    ASSERT_EQ(out.size(), 41);
    EXPECT_EQ(out[0].id, "B");
    QStringList outTitles;
    for (qsizetype i = 1; i < out.size(); ++i)
        outTitles.append(out[i].title);
    EXPECT_EQ(outTitles, titles);
}

TEST(ListOrder, OrderIndexKeepsFirstPosition)
{
    // The repeated A at position 2 adds no entry but still takes up its place, so C maps to 3 and
    // not to 2. The values are positions in the order, not ranks among distinct ids.
    const QHash<QString, qsizetype> index = Lists::orderIndex(words("A B A C"));
    EXPECT_EQ(index.size(), 3);
    EXPECT_EQ(index.value("A"), 0);
    EXPECT_EQ(index.value("B"), 1);
    EXPECT_EQ(index.value("C"), 3);
}

TEST(ListOrder, MoveRemovesEveryOccurrenceAndClampsThePosition)
{
    struct Case {
        const char* order;
        const char* id;
        qsizetype to;
        const char* expected;
    };
    // The position counts in the list that is left once the id is removed. Moving A to 1 in A B A
    // C A first leaves B C, then gives B A C. Moving B to 2 in A B C puts it after C, because A C
    // has just two entries. An id the order lacks, such as D, is simply inserted.
    const Case cases[] = {
        {"A B C", "B", 0, "B A C"},
        {"A B C", "B", 10, "A C B"},
        {"A B C", "B", -3, "B A C"},
        {"A B C", "B", 2, "A C B"}, // the end of the remaining list
        {"A B C", "D", 1, "A D B C"},
        {"A B A C A", "A", 1, "B A C"},
        {"A B C", "A", 0, "A B C"},
        {"", "X", 5, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " to " + std::to_string(c.to) + " in " + c.order);
        EXPECT_EQ(Lists::move(words(c.order), c.id, c.to), words(c.expected));
    }
}

TEST(ListOrder, MergeAppendsTheIdsTheFirstOrderLacks)
{
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    // Each id of the second order is looked up in the first order alone, not in the result so far.
    // That is why X, missing from A, is appended both times.
    const Case cases[] = {
        {"B A", "C A D", "B A C D"},
        {"", "C A", "C A"},
        {"A B", "", "A B"},
        {"A A", "B A", "A A B"}, // the first order stays as it is
        {"A", "X B X", "A X B X"}, // an id twice in the second only is appended twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " with " + c.second);
        EXPECT_EQ(Lists::mergeOrder(words(c.first), words(c.second)), words(c.expected));
    }
}

TEST(ListBlocks, GroupsBecomeOneBlockAtTheirTopmostVisibleMember)
{
    struct Case {
        const char* what;
        const char* tasks;
        QList<TaskGroup> groups;
        const char* expected;
    };
    // A task is claimed by the first group that lists it, and members are counted after that. A
    // block needs at least two visible members. With g1 holding A X and g2 holding A B, g1 claims
    // A but X is not visible, and g2 is left with B alone, so neither forms a block and all tasks
    // stay plain.
    const Case cases[] = {
        {"no groups", "A B", {}, "A B"},
        {"members in list order at the topmost member", "A B C D",
         {{"g1", "G", words("D B")}}, "A [g1:B,D] C"},
        {"interleaved plain tasks", "A B C D E", {{"g1", "G", words("E C A")}},
         "[g1:A,C,E] B D"},
        {"one visible member is no block", "A B C", {{"g1", "G", words("B X")}}, "A B C"},
        {"no visible member", "A B", {{"g1", "G", words("X Y")}}, "A B"},
        {"two groups interleaved", "A B C D",
         {{"g1", "G", words("A C")}, {"g2", "H", words("B D")}}, "[g1:A,C] [g2:B,D]"},
        {"a task listed twice belongs to the first group", "A B C D",
         {{"g1", "G", words("A B")}, {"g2", "H", words("B C D")}}, "[g1:A,B] [g2:C,D]"},
        {"the second group left with one member dissolves", "A B C D",
         {{"g1", "G", words("A B")}, {"g2", "H", words("B C")}}, "[g1:A,B] C D"},
        {"the first group left with one member does not give it back", "A B C",
         {{"g1", "G", words("A X")}, {"g2", "H", words("A B")}}, "A B C"},
        {"an id listed twice in one group", "A B", {{"g1", "G", words("A A B")}}, "[g1:A,B]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(render(Lists::blocks(tasksNamed(c.tasks), c.groups)), c.expected);
    }
}

TEST(ListBlocks, GroupBlockCarriesTheStoredGroupAndRowIdentity)
{
    // The stored member order differs from the list order and one member has no task, so the
    // checks can tell the stored group from what is shown.
    const TaskGroup g{"g7", "Покупки", words("b2 a1 gone")};
    const QList<Block> blocks = Lists::blocks(tasksNamed("a1 b2"), {g});
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].group, g);
    // The identity ends in a1, the topmost visible member, although the group stores b2 first.
    EXPECT_EQ(blocks[0].id(), "g:g7:a1");
}

TEST(ListBlocks, MembersByGroupKeepsListOrder)
{
    const TaskGroup g1{"g1", "G", words("C A")};
    const TaskGroup g2{"g2", "H", words("B")};
    // The map goes from task id to group, so g1 appears under both of its members.
    const QHash<QString, TaskGroup> groupOf{{"A", g1}, {"B", g2}, {"C", g1}};
    const auto members = Lists::membersByGroup(tasksNamed("A B C"), groupOf);
    EXPECT_EQ(members.size(), 2);
    // The group stores C before A; the result follows the task list instead.
    EXPECT_EQ(ids(members.value("g1")), words("A C"));
    EXPECT_EQ(ids(members.value("g2")), words("B"));
}

// rows() is the composition of the three steps, for every tab, with repeated ids, ties of
// due and priority, category filters, orders naming gone and repeated ids, and groups that
// share members.
TEST(ListRows, RowsEqualBlocksOfTheOrderedTabList)
{
    // The fixed seed makes every run draw the same sequence, so a failing round can be repeated.
    QRandomGenerator rng(12);
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 15, 10);
    for (int round = 0; round < 40; ++round) {
        QList<TaskItem> tasks;
        const int n = int(rng.bounded(60));
        for (int i = 0; i < n; ++i) {
            // Ids are drawn from n + 1 values for n tasks, so repeats are likely and some ids have
            // no task.
            TaskItem t = openTask(QStringLiteral("t%1").arg(rng.bounded(n + 1)));
            t.priority = static_cast<Priority>(1 + rng.bounded(3));
            t.createdAt = rng.bounded(5);
            // About a third of the tasks stay undated. The others fall on steps of 12 hours from
            // 24 hours before now to 36 hours after it, which gives many equal dues on both sides
            // of tomorrow's start.
            if (rng.bounded(3) != 0)
                t.dueAt = now + (qint64(rng.bounded(6)) - 2) * 12 * 3'600'000;
            if (rng.bounded(5) == 0)
                t.completedAt = now;
            if (rng.bounded(2) == 0)
                t.projectId = QStringLiteral("p");
            tasks.append(t);
        }
        IdOrder order;
        // The order can be empty or longer than the task list, and its ids reach up to n + 2 while
        // task ids stop at n, so it can name tasks that do not exist.
        for (int i = int(rng.bounded(n + 5)); i > 0; --i)
            order.append(QStringLiteral("t%1").arg(rng.bounded(n + 3)));
        QList<TaskGroup> groups;
        for (int g = int(rng.bounded(5)); g > 0; --g) {
            TaskGroup group{.id = QStringLiteral("g%1").arg(g)};
            // Members are drawn separately for each group, so groups can share tasks, repeat one,
            // or name missing ones.
            for (int m = int(rng.bounded(5)); m > 0; --m)
                group.taskIds.append(QStringLiteral("t%1").arg(rng.bounded(n + 1)));
            groups.append(group);
        }
        const std::optional<QString> filters[] = {std::nullopt, QStringLiteral("p")};
        for (const std::optional<QString>& filter : filters) {
            const Lists lists(tasks, now, cal, filter);
            for (const Tab tab : allTabs) {
                SCOPED_TRACE(testing::Message() << "round " << round << " tab " << int(tab));
                // The expected value runs the steps one by one, each of which has its own tests
                // above. The direct functions must agree with it in every field.
                const QList<Block> expected =
                    Lists::blocks(Lists::ordered(lists.tasksFor(tab), order), groups);
                const QList<Block> got = lists.rows(tab, order, groups);
                EXPECT_EQ(render(got), render(expected));
                ASSERT_EQ(got.size(), expected.size());
                for (qsizetype i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].task, expected[i].task);
                    EXPECT_EQ(got[i].members, expected[i].members);
                    EXPECT_EQ(got[i].group, expected[i].group);
                }
                expectSameBlocks(blocksOf(lists.rowRefs({tab}, order, groups), groups), expected);
            }
            // The all tab's one section of today's and upcoming tasks under one order, as
            // blocks and as references; and the references of a list given as it is.
            SCOPED_TRACE(testing::Message() << "round " << round << " today and upcoming");
            // Unplaced tasks keep their input order, so today's tasks must be appended before the
            // upcoming ones to match the order of the tabs in the call below.
            QList<TaskItem> dated = lists.tasksFor(Tab::Today);
            dated.append(lists.tasksFor(Tab::Upcoming));
            const QList<Block> expected = Lists::blocks(Lists::ordered(dated, order), groups);
            expectSameBlocks(lists.rows({Tab::Today, Tab::Upcoming}, order, groups), expected);
            expectSameBlocks(
                blocksOf(lists.rowRefs({Tab::Today, Tab::Upcoming}, order, groups), groups),
                expected);
            // This uses the raw tasks, with no filter, tab or order applied, so repeated ids and
            // completed tasks reach the grouping too.
            expectSameBlocks(blocksOf(Lists::blockRefs(tasks, groups), groups),
                             Lists::blocks(tasks, groups));
        }
    }
}

// Lists built after previous lists (reusing their sorting and their id indexes) are the
// lists built afresh, over publishes of the kinds a store makes: one task completed,
// reopened, moved to another day or priority, moved in the array (the store reads tasks in
// no set order), added, deleted or given another category; many changed at once; the same
// array again; a new day; orders and groups changed or published again unchanged.
TEST(ListRows, ListsFollowingPreviousListsEqualListsBuiltAfresh)
{
    QRandomGenerator rng(31);
    const Calendar cal = kyiv();
    const qint64 start = local(cal, 2025, 3, 15, 10);
    qint64 now = start;
    int made = 0;
    const auto task = [&] {
        // The running number gives each new task an id of its own, also when one is inserted
        // later. Unlike in the test above, ids do not repeat here.
        TaskItem t = openTask(QStringLiteral("t%1").arg(made++));
        t.priority = static_cast<Priority>(1 + rng.bounded(3));
        t.createdAt = rng.bounded(4);
        if (rng.bounded(3) != 0)
            t.dueAt = start + (qint64(rng.bounded(8)) - 2) * 12 * 3'600'000;
        if (rng.bounded(6) == 0)
            t.completedAt = start - rng.bounded(3) * 3'600'000;
        if (rng.bounded(2) == 0)
            t.projectId = QStringLiteral("p");
        return t;
    };
    QList<TaskItem> tasks;
    for (int i = 0; i < 300; ++i)
        tasks.append(task());
    // Draws an index into tasks. It also fits next, which has the same length until the step
    // changes it.
    const auto pick = [&] { return rng.bounded(int(tasks.size())); };
    const auto someIds = [&](int count) {
        IdOrder out;
        for (int i = 0; i < count; ++i)
            out.append(tasks[pick()].id);
        return out;
    };
    IdOrder order = someIds(150);
    QList<TaskGroup> groups = {{"g1", "G1", someIds(3)}, {"g2", "G2", someIds(4)}};

    const std::optional<QString> filters[] = {std::nullopt, QStringLiteral("p")};
    for (const std::optional<QString>& filter : filters) {
        // Starts empty for each filter, so lists are never built from previous lists with another
        // filter. The tasks, the time, the order and the groups carry over from the first run to
        // the second.
        std::optional<Lists> previous;
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step << (filter ? " filtered" : ""));
            // The copy shares its array with tasks until it is written to. Steps that edit a task
            // therefore hand over a new array, while the others hand over the same one, and reuse
            // has to be right for both.
            QList<TaskItem> next = tasks;
            switch (rng.bounded(10)) {
            case 0:
                next[pick()].completedAt = now;
                break;
            case 1:
                next[pick()].completedAt.reset();
                break;
            case 2: {
                TaskItem& t = next[pick()];
                // A quarter of the draws clear the due. The others fall within about 28 hours of
                // 10:00 on the starting day, so a task can move between the today, upcoming and
                // ideas lists.
                t.dueAt = rng.bounded(4) == 0 ? std::nullopt
                                              : std::optional<qint64>(start + rng.bounded(100'000'000));
                t.priority = static_cast<Priority>(1 + rng.bounded(3));
                break;
            }
            case 3:
                next.move(pick(), pick());
                break;
            case 4:
                next.insert(pick(), task());
                break;
            case 5:
                next.removeAt(pick());
                break;
            case 6:
                next[pick()].projectId = rng.bounded(2) ? std::optional<QString>() : QStringLiteral("p");
                break;
            case 7:
                // The same task can be drawn more than once, so at most 80 tasks change in this
                // step.
                for (int k = 0; k < 80; ++k)
                    next[pick()].createdAt = rng.bounded(4);
                break;
            case 8:
                next = tasks; // the same array, shared
                order = rng.bounded(2) ? someIds(150) : order;
                groups[0].taskIds = someIds(3);
                break;
            default:
                // Moves the time by 0, 12 or 24 hours. With 0 nothing changes at all; otherwise
                // the tasks stay the same, but the start of tomorrow may move, and dues and
                // completions can change lists with it.
                now += rng.bounded(3) * 12 * 3'600'000;
                break;
            }
            tasks = next;
            // Built without previous lists, this is the reference for everything checked in the
            // step.
            const Lists fresh(tasks, now, cal, filter);
            const Lists lists = previous ? Lists(tasks, now, cal, filter, *previous)
                                         : Lists(tasks, now, cal, filter);
            for (const Tab tab : allTabs) {
                EXPECT_EQ(lists.tasksFor(tab), fresh.tasksFor(tab)) << int(tab);
                EXPECT_EQ(lists.doneFor(tab), fresh.doneFor(tab)) << int(tab);
            }
            // References from the reusing lists are compared with blocks from the fresh ones, so a
            // stale id index or a reference to an old task would show as a difference.
            expectSameBlocks(
                blocksOf(lists.rowRefs({Tab::Today, Tab::Upcoming}, order, groups), groups),
                fresh.rows({Tab::Today, Tab::Upcoming}, order, groups));
            expectSameBlocks(blocksOf(lists.rowRefs({Tab::Ideas}, {}, groups), groups),
                             fresh.rows(Tab::Ideas, {}, groups));
            expectSameBlocks(blocksOf(lists.doneRefs(Tab::All, groups), groups),
                             Lists::blocks(fresh.doneFor(Tab::All), groups));
            // The next step builds on this result rather than on the fresh one, so a mistake in
            // reuse would carry forward through the chain.
            previous = lists;
        }
    }
}
