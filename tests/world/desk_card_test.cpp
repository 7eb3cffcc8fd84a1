/*
 * Checks the desk card in two layers. The content tests call deskCardContent() with a hand-built
 * task, an optional category and a fixed moment, and compare the fields it returns. The model
 * tests bind a DeskCardModel to an in-memory store, act through the model, and then look at both
 * the store's tasks and the emitted signals. Delays and deferred signals need the event loop, so
 * those tests wait with qWait(), qWaitFor() or a spy.
 */
#include "world/desk/desk_card.h"

#include "app/theme/formatters.h"
#include "app/theme/palette.h"
#include "model/capture.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/render.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// These constants are initialized in the order written, and `now` is computed from `cal`, so `cal`
// has to stay first.
const Calendar cal = kyiv();
const qint64 now = local(cal, 2026, 3, 10, 12, 0);
const Project work{QStringLiteral("p1"), QStringLiteral("Work"), QStringLiteral("#3B82F6"),
                   QStringLiteral("briefcase.fill")};

// Every task made here has the same id "t", which is enough for the content tests because they
// never put it in a store.
TaskItem task(const char* title)
{
    return TaskItem{.id = QStringLiteral("t"), .title = QString::fromUtf8(title)};
}

} // namespace

TEST(DeskCardContent, ShowsWhatTheTaskHas)
{
    // Plain: the program's label, no due line, no progress, nothing to expand.
    const TaskItem plain = task("Купити хліб");
    DeskCardContent c = deskCardContent(&plain, std::nullopt, now, cal);
    EXPECT_TRUE(c.found);
    EXPECT_FALSE(c.hasCategory);
    EXPECT_FALSE(c.color);
    EXPECT_FALSE(c.high);
    EXPECT_FALSE(c.hasDue);
    EXPECT_TRUE(c.segments.isEmpty());
    EXPECT_FALSE(c.expandable);

    // A category the store finds tints the card; a high priority shows its mark.
    TaskItem filed = task("Звіт");
    // The content function does not look the category up: the caller passes the project it found,
    // or nothing, next to the task's own category id.
    filed.projectId = work.id;
    filed.priority = Priority::High;
    c = deskCardContent(&filed, work, now, cal);
    EXPECT_TRUE(c.hasCategory);
    EXPECT_EQ(c.categoryName, "Work");
    // The project's "#3B82F6" read as three hex pairs: 3B, 82, F6.
    EXPECT_EQ(c.color, QColor(0x3B, 0x82, 0xF6));
    EXPECT_TRUE(c.high);
    // A category id that names no category: the label and the accent.
    filed.projectId = QStringLiteral("gone");
    c = deskCardContent(&filed, std::nullopt, now, cal);
    EXPECT_FALSE(c.hasCategory);
    EXPECT_FALSE(c.color);

    // Missing task: nothing.
    EXPECT_FALSE(deskCardContent(nullptr, std::nullopt, now, cal).found);
}

TEST(DeskCardContent, DueLineAndCountdown)
{
    struct Case {
        const char* name;
        qint64 due;
        std::optional<qint64> remind;
        bool overdue;
        bool countdown;
        const char* icon;
    };
    // Noon on 10 March is `now`. 20:00 the day before has passed, so it is overdue; 18:00 the same
    // day is six hours ahead and counts down; the end of the day stands for a date without a time,
    // so it gets no countdown. Only the case with a reminder expects the bell.
    const Case cases[] = {
        {"yesterday: red, no countdown", local(cal, 2026, 3, 9, 20, 0), std::nullopt, true,
         false, "calendar"},
        {"later today at a time: countdown", local(cal, 2026, 3, 10, 18, 0), 15, false, true,
         "bell.fill"},
        {"date only: no countdown", cal.endOfDay(now), std::nullopt, false, false, "calendar"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TaskItem t = task("x");
        t.dueAt = k.due;
        t.remindBefore = k.remind;
        const DeskCardContent c = deskCardContent(&t, std::nullopt, now, cal);
        EXPECT_TRUE(c.hasDue);
        EXPECT_EQ(c.overdue, k.overdue);
        EXPECT_EQ(c.dueIcon, k.icon);
        // The expected texts come from the formatters themselves, so this checks which text the
        // card picks and leaves the wording to the formatters.
        EXPECT_EQ(c.dueText, relativeDueText(k.due, now, cal));
        EXPECT_EQ(c.countdown.isEmpty(), !k.countdown);
        if (k.countdown) {
            EXPECT_EQ(c.countdown, QStringLiteral("· ") + countdownText(k.due, now));
        }
    }
}

TEST(DeskCardContent, ProgressAndExpandable)
{
    TaskItem t = task("x");
    // Indexes 1 and 4 are done, so the segments keep the subtasks' order and the progress reads 2
    // of 5.
    for (int i = 0; i < 5; ++i)
        t.subtasks.append({QString::number(i), QStringLiteral("s"), i == 1 || i == 4});
    DeskCardContent c = deskCardContent(&t, std::nullopt, now, cal);
    EXPECT_EQ(c.segments, (QList<bool>{false, true, false, false, true}));
    EXPECT_EQ(c.progress, "2/5");
    EXPECT_TRUE(c.expandable);

    // Notes of blanks only still count.
    TaskItem blank = task("x");
    blank.notes = QStringLiteral("   ");
    EXPECT_TRUE(deskCardContent(&blank, std::nullopt, now, cal).expandable);
}

TEST(DeskCardModel, CompletesOnceAfterTheFinishingLook)
{
    Store store(QStringLiteral(":memory:"));
    const QString id = *store.addTask(Capture{.title = QStringLiteral("Звіт")});
    DeskCardModel model;
    model.setStore(&store);
    model.setTaskId(id);
    // The delay between complete() and the change in the store, in ms. It is shortened for the
    // test, yet stays long enough for the checks right after complete() to see the task still
    // open.
    model.setProperty("finishDelay", 100);
    // The spy is made after addTask(), so it counts only what completing the task publishes.
    QSignalSpy published(&store, &Store::tasksChanged);

    model.complete();
    EXPECT_TRUE(model.finishing());
    EXPECT_FALSE(model.canComplete());
    model.complete(); // the button is disabled now
    EXPECT_TRUE(store.tasks().front().isOpen()); // not yet
    // Polls while the event loop runs and stops as soon as the task is done; the 5000 ms are only
    // a limit for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.tasks().front().isOpen(); }, 5000));
    QCoreApplication::processEvents(); // a second completion would fall due with the first
    EXPECT_EQ(published.count(), 1);

    // A ghost never completes.
    const QString other = *store.addTask(Capture{.title = QStringLiteral("Йога")});
    DeskCardModel ghost;
    ghost.setStore(&store);
    ghost.setTaskId(other);
    ghost.setGhost(true);
    ghost.complete();
    // Not entering the finishing state is enough to check here, since this is the state in which a
    // card waits to complete its task.
    EXPECT_FALSE(ghost.finishing());
}

// The done button completes an open task only, and a task completed elsewhere while the card
// finishes keeps the moment it was completed.
TEST(DeskCardModel, CompletesOnlyAnOpenTask)
{
    Store store(QStringLiteral(":memory:"));
    const QString done = *store.addTask(Capture{.title = QStringLiteral("Звіт")});
    store.setDone(done, true);
    // Kept to compare at the end: the refused complete() below must not stamp the task anew.
    const qint64 completed = *store.tasks().front().completedAt;
    DeskCardModel card;
    card.setStore(&store);
    card.setTaskId(done);
    card.setProperty("finishDelay", 50);
    EXPECT_FALSE(card.canComplete());
    card.complete();
    EXPECT_FALSE(card.finishing());

    const QString open = *store.addTask(Capture{.title = QStringLiteral("Йога")});
    DeskCardModel racing;
    racing.setStore(&store);
    racing.setTaskId(open);
    racing.setProperty("finishDelay", 200);
    // Made before complete() so that it sees the button go from enabled to disabled, which must be
    // announced exactly once.
    QSignalSpy enabled(&racing, &DeskCardModel::canCompleteChanged);
    EXPECT_TRUE(racing.canComplete());
    racing.complete();
    EXPECT_FALSE(racing.canComplete());
    EXPECT_EQ(enabled.count(), 1);
    // A quarter of the 200 ms delay, so the change in the store below falls while the card is
    // still finishing.
    QTest::qWait(50);
    store.setDone(open, true); // completed in the panel meanwhile
    // Looks the task up by id, because the store holds two tasks by now and front() need not be
    // the one meant.
    const auto stamp = [&](const QString& id) {
        for (const TaskItem& t : store.tasks())
            if (t.id == id)
                return t.completedAt;
        return std::optional<qint64>();
    };
    const std::optional<qint64> first = stamp(open);
    // About 150 ms of the card's delay are left, so 400 ms carry the test past the moment it ends.
    // A second completion then would show as a changed time.
    QTest::qWait(400);
    EXPECT_EQ(stamp(open), first);
    EXPECT_EQ(stamp(done), completed);
}

TEST(DeskCardModel, TicksSubtasksThroughTheStoreAndAsksForARefit)
{
    Store store(QStringLiteral(":memory:"));
    const QString id = *store.addTask(Capture{.title = QStringLiteral("Звіт")});
    // addTask() is given only a title here, so the subtasks are put on a copy of the stored task
    // and written back with update() before the model is bound to it.
    TaskItem t = store.tasks().front();
    t.subtasks = {{QStringLiteral("s1"), QStringLiteral("Скріни"), true},
                  {QStringLiteral("s2"), QStringLiteral("Метрики"), false}};
    store.update(t);
    DeskCardModel model;
    model.setStore(&store);
    model.setTaskId(id);
    EXPECT_EQ(model.progress(), "1/2");

    // Ticking: only the named subtask flips, either way; an unknown id changes nothing.
    QSignalSpy content(&model, &DeskCardModel::contentChanged);
    model.toggleSubtask(QStringLiteral("s2"));
    // One tick must announce one change of content, even though it goes to the store and comes
    // back to the card from there.
    EXPECT_EQ(content.count(), 1);
    EXPECT_TRUE(store.tasks().front().subtasks[0].done);
    EXPECT_TRUE(store.tasks().front().subtasks[1].done);
    EXPECT_EQ(model.progress(), "2/2");
    EXPECT_EQ(model.subtasks().at(1).toMap().value(QStringLiteral("done")), true);
    model.toggleSubtask(QStringLiteral("s1"));
    EXPECT_FALSE(store.tasks().front().subtasks[0].done);
    EXPECT_TRUE(store.tasks().front().subtasks[1].done);
    // The whole task is compared, not only its subtasks, and the spy shows that the store did not
    // publish an unchanged list either.
    const TaskItem before = store.tasks().front();
    QSignalSpy published(&store, &Store::tasksChanged);
    model.toggleSubtask(QStringLiteral("none"));
    EXPECT_EQ(store.tasks().front(), before);
    EXPECT_EQ(published.count(), 0);

    // Another task's change leaves the card as it is.
    content.clear();
    store.addTask(Capture{.title = QStringLiteral("Йога")});
    // This is the spy from the unknown id above, still at zero until now. The store did publish
    // the new task, so the card's silence on the next line is not for lack of a signal.
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(content.count(), 0);

    QSignalSpy resize(&model, &DeskCardModel::resizeRequested);
    model.toggleExpanded();
    EXPECT_TRUE(model.expanded());
    EXPECT_EQ(resize.count(), 0); // on the next turn
    // wait() turns the event loop, which lets the deferred request come out.
    EXPECT_TRUE(resize.wait(500));
}

TEST(DeskCardModel, CountsDownOnTheStoresClock)
{
    // The store's clock always answers `now`, so the texts can be compared exactly. A model that
    // read the system time instead would count from another moment and show different texts for a
    // due time at 18:00 on that day.
    Store store(QStringLiteral(":memory:"), cal, [] { return now; });
    const qint64 due = local(cal, 2026, 3, 10, 18, 0);
    const QString id = *store.addTask(Capture{.title = QStringLiteral("Звіт"), .dueAt = due});
    DeskCardModel model;
    model.setStore(&store);
    model.setTaskId(id);
    EXPECT_FALSE(model.overdue());
    EXPECT_EQ(model.dueText(), relativeDueText(due, now, cal));
    EXPECT_EQ(model.countdown(), QStringLiteral("· ") + countdownText(due, now));
}
