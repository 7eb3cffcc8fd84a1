/*
 * Checks how the list model turns a store's tasks into rows: headers, group blocks, task rows, an
 * empty state and the history button. The first tests write the rows out as short strings and
 * compare them for a tab, a saved order, groups and a filter. The later ones look at how a change
 * of the store reaches the view, as moves, inserts and data changes instead of a reset. The random
 * test ties both together by comparing the updated rows with TaskListModel::build(), which makes
 * them from nothing.
 */
#include "list_fixture.h"
#include "panel/list/task_list_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace moxiwell::test {
namespace {

using Kind = TaskListModel::Kind;
using Place = TaskListModel::Place;

// A QAbstractItemModelTester is attached before a tab is chosen, so it follows every change of the
// model, and in Fatal mode a broken signal aborts the run. It is declared after the model and so
// destroyed before it.
class TaskListModelTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        model.setStore(store.get());
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // One line per row: "row:title", "member:title", "last:title" (a group's last member),
    // "group:name:count", "header:TEXT", "empty:text", "history".
    QStringList rows() const
    {
        QStringList out;
        for (const TaskListModel::Item& it : model.items()) {
            switch (it.kind) {
            case Kind::Header:
                out.append("header:" + it.text());
                break;
            case Kind::Empty:
                out.append("empty:" + it.text());
                break;
            case Kind::GroupHeader:
                out.append(QStringLiteral("group:%1:%2").arg(it.text()).arg(it.count));
                break;
            case Kind::Row:
                // A row item holds the task's id and not its title, so the title is looked up in
                // the store. "?" marks a row whose task is not there. A place that is neither
                // Alone nor Member is written as "last:".
                out.append((it.place == Place::Alone    ? "row:"
                            : it.place == Place::Member ? "member:"
                                                        : "last:")
                           + (task(it.key()) ? task(it.key())->title : "?"));
                break;
            case Kind::History:
                out.append("history");
                break;
            }
        }
        return out;
    }
    QStringList titles(const QStringList& ids) const
    {
        QStringList out;
        // Keeps the id of an unknown task in the output, so that a failed comparison shows which
        // one it was.
        for (const QString& id : ids)
            out.append(task(id) ? task(id)->title : "?" + id);
        return out;
    }

    TaskListModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(TaskListModelTest, TodayTabShowsItsEmptyStateThenTheDoneTasksAndTheHistoryButton)
{
    undated("idea");
    done("x");
    model.setTab(rawValue(Tab::Today));
    // The idea has no date and stays out of this tab. The empty state speaks of open tasks only,
    // so it appears together with the done part.
    EXPECT_EQ(rows(), words("")
                          << "empty:На сьогодні все чисто"
                          << "header:ВИКОНАНО СЬОГОДНІ · 1"
                          << "row:x"
                          << "history");
    EXPECT_EQ(model.items().first().symbol(), "sun.max");
    // Done rows have no order key, so they cannot be reordered.
    const QModelIndex doneRow = model.index(2);
    // Row 2 is x, after the empty state and the header.
    EXPECT_EQ(model.data(doneRow, TaskListModel::SectionKeyRole).toString(), "");
    EXPECT_EQ(model.data(doneRow, TaskListModel::TaskIdRole).toString(), model.items()[2].key());
}

TEST_F(TaskListModelTest, AllTabListsDatedTasksThenTheUndatedOnesUnderTheirHeader)
{
    model.setTab(rawValue(Tab::All));
    EXPECT_EQ(rows(), words("") << "empty:Задач немає. Напиши першу вгорі"
                                << "history");
    EXPECT_EQ(model.items().first().symbol(), "tray");

    // A single undated task is enough to remove the empty state, even with no dated ones.
    undated("i1");
    undated("i2");
    EXPECT_EQ(rows(), words("") << "header:БЕЗ ДАТИ · 2"
                                << "row:i1" << "row:i2" // created at one moment: as stored
                                << "history");

    // Added in the wrong order on purpose: with no saved order the dated tasks stand by due time.
    dated("late", 15);
    dated("early", 11);
    EXPECT_EQ(rows(), words("") << "row:early" << "row:late"
                                << "header:БЕЗ ДАТИ · 2"
                                << "row:i1" << "row:i2"
                                << "history");

    model.setTab(rawValue(Tab::Calendar));
    // The calendar tab has no rows here, not even the history button.
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TaskListModelTest, SectionsFollowTheSavedOrderWithNewTasksOnTopAndGroupsAsBlocks)
{
    const QString a = dated("a", 11), b = dated("b", 12), c = dated("c", 13), d = dated("d", 14);
    // The reverse of the due times, so a result sorted by time cannot pass for the saved order.
    store->setOrder("all", {d, c, b, a});
    const QString e = dated("e", 15); // not in the saved order: on top
    groupOf({b, d});
    model.setTab(rawValue(Tab::All));
    // The block stands where its first member stands, its members in list order.
    EXPECT_EQ(rows(), words("") << "row:e"
                                << "group:Нова група:2" << "member:d" << "last:b"
                                << "row:c" << "row:a" << "history");
    // Saved order with e on top: e, d, c, b, a. The block stands at d and pulls b up to it, which
    // gives e, d, b, c, a. The ids of a section follow the rows as shown, blocks included.
    EXPECT_EQ(titles(model.sectionIds("all")), words("e d b c a"));
    EXPECT_TRUE(model.sectionIds("ideas").isEmpty());

    const TaskListModel::Item& head = model.items()[1];
    // A block is named by its group and its first member in the list, here d, although b was given
    // first when grouping.
    EXPECT_EQ(head.blockId(), "g:" + head.groupId() + ":" + d);
    EXPECT_EQ(model.items()[2].blockId(), head.blockId());
    // The index counts all rows: e, the group's header, d, then b.
    EXPECT_EQ(model.indexOfTask(b), 3);

    // The today tab keeps an order of its own.
    model.setTab(rawValue(Tab::Today));
    // Only "all" has a saved order, so this tab starts from the due times a, b, c, d, e, and the
    // block at b pulls d up before c.
    EXPECT_EQ(titles(model.sectionIds("today")), words("a b d c e"));
    EXPECT_EQ(rows(), words("") << "row:a"
                                << "group:Нова група:2" << "member:b" << "last:d"
                                << "row:c" << "row:e" << "history");
}

TEST_F(TaskListModelTest, AGroupWithOneVisibleMemberIsAPlainRowAndOneGroupCanFormTwoBlocks)
{
    const QString a = dated("a", 11), b = dated("b", 12);
    const QString i = undated("i"), j = undated("j");
    // One group across the dated and the undated section. A block never crosses a section, so each
    // gets its own, and its header counts the two members shown there, not all four.
    groupOf({a, b, i, j});
    model.setTab(rawValue(Tab::All));
    EXPECT_EQ(rows(), words("") << "group:Нова група:2" << "member:a" << "last:b"
                                << "header:БЕЗ ДАТИ · 2"
                                << "group:Нова група:2" << "member:i" << "last:j"
                                << "history");
    // The group is the same, so the ids differ by the first member: a in one, i in the other.
    EXPECT_NE(model.items()[0].blockId(), model.items()[4].blockId());

    // Only a is left of the group among the dated tasks, and b stands alone in the done part, so
    // both become plain rows. The undated block is not affected.
    store->setDone(b, true);
    EXPECT_EQ(rows(), words("") << "row:a"
                                << "header:БЕЗ ДАТИ · 2"
                                << "group:Нова група:2" << "member:i" << "last:j"
                                << "header:ВИКОНАНО СЬОГОДНІ · 1" << "row:b"
                                << "history");
}

TEST_F(TaskListModelTest, TheCategoryFilterNarrowsEverySection)
{
    const QString cat = store->projects().first().id;
    store->addTask(Capture{.title = "mine", .projectId = cat});
    undated("other");
    model.setTab(rawValue(Tab::All));
    // The filter is set after the tab, on rows already built, and the header's count follows it.
    model.setProjectFilter(cat);
    EXPECT_EQ(rows(), words("") << "header:БЕЗ ДАТИ · 1" << "row:mine" << "history");
}

// A publish changes only what changed: a saved order moves one row, a new title changes one
// row's data, completing a task moves its row to the done part; the list is never reset.
TEST_F(TaskListModelTest, PublishesArriveAsFineGrainedChanges)
{
    QStringList ids;
    for (int h = 11; h < 21; ++h)
        ids.append(dated(QString::number(h), h));
    model.setTab(rawValue(Tab::All));
    // The spies start after setTab(), so the first filling of the list is not counted.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QStringList order = ids;
    // The last of ten rows goes to the top. Seen row by row every place changes, but it has to
    // arrive as one move.
    order.move(9, 0);
    store->setOrder("all", order);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(inserted.count() + removed.count() + changed.count(), 0);
    EXPECT_EQ(model.items().first().key(), ids[9]);

    // A new title is the row's own business (it follows its task): nothing to announce.
    moved.clear();
    TaskItem t = *task(ids[4]);
    t.title = "renamed";
    store->update(t);
    EXPECT_EQ(moved.count() + inserted.count() + removed.count() + changed.count(), 0);

    // Two rows grouped: a header arrives and the two rows change their place in the block.
    const QString g = store->group({ids[5], ids[6]}).id;
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    // One signal covers both rows as a range. The indexes are those after the header's insertion:
    // ids[5] is at row 7, below ids[9], ids[0] to ids[4] and the header.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), model.indexOfTask(ids[5]));
    EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), model.indexOfTask(ids[6]));
    inserted.clear();
    changed.clear();
    store->renameGroup(g, "Дім");
    EXPECT_EQ(changed.count(), 1); // the header's name
    EXPECT_EQ(moved.count() + inserted.count() + removed.count(), 0);

    changed.clear();
    // The row is moved, not removed and inserted again, so the view can keep its delegate.
    store->setDone(ids[0], true);
    EXPECT_EQ(moved.count(), 1);    // the row, to the done part
    EXPECT_EQ(inserted.count(), 1); // the done part's header
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(model.items()[model.indexOfTask(ids[0])].section, 1);
    EXPECT_EQ(reset.count(), 0);
}

// Whatever the store publishes, the rows after applying the changes are the rows a fresh
// build gives (the model tester checks every signal on the way).
TEST_F(TaskListModelTest, RandomPublishesAlwaysLeaveTheRowsOfAFreshBuild)
{
    // A fixed seed, so a failing step can be met again with the same build.
    QRandomGenerator rng(17);
    QStringList ids;
    // Every third task is undated. The hours run from 12 to 19 and some repeat, such as 12 for
    // tasks 1 and 10, so equal due times are covered too.
    for (int i = 0; i < 12; ++i)
        ids.append(i % 3 == 0 ? undated(QString::number(i)) : dated(QString::number(i), 11 + i % 9));
    model.setTab(rawValue(Tab::All));
    // Picks may repeat within one call. No step deletes a task, so an id from here can be looked
    // up and dereferenced below.
    const auto pick = [&] { return ids[rng.bounded(static_cast<int>(ids.size()))]; };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        switch (rng.bounded(8)) {
        case 0: {
            QStringList order = ids;
            // A shuffle from the end: each place k swaps with a random one from 0 to k.
            for (qsizetype k = order.size() - 1; k > 0; --k)
                order.swapItemsAt(k, rng.bounded(static_cast<int>(k + 1)));
            // Between 0 and 12 ids are kept, so orders that miss some tasks are tried, as well as
            // an order for a tab that may not be showing.
            store->setOrder(rng.bounded(2) ? "all" : "today", order.mid(0, rng.bounded(13)));
            break;
        }
        case 1:
            store->group({pick(), pick(), pick()});
            break;
        case 2:
            store->ungroup({pick()});
            break;
        case 3:
            store->setDone(pick(), rng.bounded(2) == 0);
            break;
        case 4:
            // The new id joins the pool, so later steps can group, complete or rename it.
            ids.append(rng.bounded(2) ? undated("n") : dated("n", 11 + rng.bounded(9)));
            break;
        case 5:
            model.setTab(rawValue(allTabs[rng.bounded(4)]));
            break;
        case 6: {
            // Another category for a task, or the list filtered by one (or by none).
            const QString category = store->projects().first().id;
            if (rng.bounded(2) == 0) {
                TaskItem t = *task(pick());
                // Switches the category on or off, which can bring a task into a filtered list or
                // take it out.
                t.projectId = t.projectId ? std::nullopt : std::optional<QString>(category);
                store->update(t);
            } else {
                model.setProjectFilter(rng.bounded(2) ? category : QString());
            }
            break;
        }
        // The remaining value, 7: a change of title, which leaves the row items as they are.
        default: {
            TaskItem t = *task(pick());
            t.title += "!";
            store->update(t);
            break;
        }
        }
        std::optional<QString> filter;
        // The model tells "no filter" by an empty string, Lists by nullopt, so it is translated
        // here.
        if (!model.projectFilter().isEmpty())
            filter = model.projectFilter();
        const Lists lists(store->tasks(), store->now(), store->calendar(), filter);
        // Built from the store's present state with the model's own tab and filter, so only the
        // way the rows were reached can differ.
        const auto fresh = TaskListModel::build(lists, static_cast<Tab>(model.tab()),
                                                store->orders(), store->groups());
        // Stops at the first difference: the steps after it would start from rows that are already
        // wrong. SCOPED_TRACE gives the step's number.
        ASSERT_EQ(model.items(), fresh);
    }
}

} // namespace
} // namespace moxiwell::test
