/*
 * Checks the table of panel shots, how a comma-separated variable picks from it, the contents of
 * the demo store, and how each shot is staged. The store and staging tests fix the present at noon
 * on 10 March 2026 in the calendar from kyiv(), so due times can be compared exactly. The staging
 * test sends many shots through the same PanelState and Staging, since stage must also undo
 * whatever the shot before it had set.
 */
#include "world/snapshot/snapshot.h"

#include "app/entry/staging.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::snapshot;
using namespace moxiwell::test;

namespace {

// Keeps the order of the shots, so comparing two results checks the order as well as the choice.
QStringList namesOf(const QList<PanelShot>& shots)
{
    QStringList names;
    for (const PanelShot& s : shots)
        names.append(s.name);
    return names;
}

const PanelShot& shot(const QString& name)
{
    for (const PanelShot& s : panelShots()) {
        if (s.name == name)
            return s;
    }
    // The function returns a reference, so the fallback for an unknown name is static; a plain
    // local would be gone on return.
    static const PanelShot none;
    return none;
}

} // namespace

TEST(SnapshotShots, ShotsVariableChoosesPanelShots)
{
    // Adding or removing a shot changes this count, and the names at both ends notice a change of
    // order there.
    EXPECT_EQ(panelShots().size(), 29);
    EXPECT_EQ(panelShots().front().name, "wide-calendar");
    EXPECT_EQ(panelShots().back().name, "light-compose");
    struct Case {
        const char* name;
        // An empty optional stands for a variable that is not set and picks every shot; an empty
        // string is set and picks none.
        std::optional<QString> variable;
        QStringList shots;
    };
    // Pieces are compared exactly as they stand between commas: "today, light-all" yields "today"
    // and " light-all", and the second matches nothing because of its leading blank. The result
    // follows the table, whatever order the variable uses.
    const Case cases[] = {
        {"unset: all", std::nullopt, namesOf(panelShots())},
        {"two names, in the table's order", QStringLiteral("light-all,today"),
         {"today", "light-all"}},
        {"a blank after the comma names nothing", QStringLiteral("today, light-all"), {"today"}},
        {"set but empty: none", QStringLiteral(""), {}},
        {"empty pieces dropped", QStringLiteral(",,closed,"), {"closed"}},
        {"unknown names", QStringLiteral("nope"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(chosenShots(c.variable)), c.shots);
    }
    // Only the leading "light-" goes; later hyphens belong to the scene's name, as in
    // "calendar-week".
    EXPECT_EQ(sceneOf(QStringLiteral("light-groups")), "groups");
    EXPECT_EQ(sceneOf(QStringLiteral("light-calendar-week")), "calendar-week");
}

TEST(SnapshotDemo, TheDemoStoreHoldsTheStagedTasks)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2026, 3, 10, 12, 0);
    const std::unique_ptr<Store> store = demoStore(now, cal);
    qsizetype staged = 0; // the history's tasks are all called "demo"
    for (const TaskItem& t : store->tasks())
        staged += t.title != QStringLiteral("demo") ? 1 : 0;
    EXPECT_EQ(staged, 15);

    const TaskItem* report = taskStartingWith(QStringLiteral("Звіт"), *store);
    ASSERT_TRUE(report);
    // Six hours after the fixed present, so this task is still ahead.
    EXPECT_EQ(report->dueAt, local(cal, 2026, 3, 10, 18, 0));
    EXPECT_EQ(report->remindBefore, 15);
    EXPECT_EQ(report->priority, Priority::High);
    EXPECT_EQ(report->projectId, categoryId(QStringLiteral("Work"), *store));
    EXPECT_EQ(report->notes, "Додати порівняння до/після і таблицю конверсій");
    ASSERT_EQ(report->subtasks.size(), 3);
    EXPECT_TRUE(report->subtasks[0].done);
    EXPECT_FALSE(report->subtasks[1].done || report->subtasks[2].done);

    const TaskItem* mum = taskStartingWith(QStringLiteral("Подзвонити"), *store);
    ASSERT_TRUE(mum);
    // Eight in the evening of the day before, 16 hours before the present: this is the overdue
    // task, and it has no reminder.
    EXPECT_EQ(mum->dueAt, local(cal, 2026, 3, 9, 20, 0));
    EXPECT_FALSE(mum->remindBefore);

    const TaskItem* flight = taskStartingWith(QStringLiteral("Виліт"), *store);
    ASSERT_TRUE(flight);
    ASSERT_EQ(flight->subtasks.size(), 4);
    // Counts the finished subtasks without fixing which one it is.
    int done = 0;
    for (const Subtask& s : flight->subtasks)
        done += s.done ? 1 : 0;
    EXPECT_EQ(done, 1);

    ASSERT_EQ(store->groups().size(), 1);
    EXPECT_EQ(store->groups().front().name, "Поїздка в Прагу");
    EXPECT_EQ(store->groups().front().taskIds.size(), 3);
    // The flight has to come first in the group, so the order of taskIds matters here.
    EXPECT_EQ(store->groups().front().taskIds.front(), flight->id);

    const TaskItem* answered = taskStartingWith(QStringLiteral("Відповісти"), *store);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answered->isOpen());
    EXPECT_FALSE(store->completions().isEmpty()); // the demo history
    // An unknown category gives an empty result, which keeps the comparisons with categoryId for
    // "Work" and "Travel" from being met by a missing id only if those categories exist.
    EXPECT_FALSE(categoryId(QStringLiteral("Nope"), *store));
}

TEST(SnapshotDemo, StagingSetsEveryValueForEveryShot)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2026, 3, 10, 12, 0);
    const std::unique_ptr<Store> store = demoStore(now, cal);
    // Created once and passed to every call below, so a value that stage fails to reset carries
    // over into the next shot and is caught there.
    PanelState state(std::nullopt, now);
    Staging staging;

    stage(shot(QStringLiteral("settings-profile")), *store, state, staging, now, cal);
    EXPECT_EQ(state.sheet(), PanelSheet::Settings);
    EXPECT_EQ(staging.settingsStartTab(), 2);
    // A shot without settings has to close the sheet and also put the start tab back from 2 to 0.
    stage(shot(QStringLiteral("today")), *store, state, staging, now, cal);
    EXPECT_FALSE(state.sheet());
    EXPECT_EQ(staging.settingsStartTab(), 0);
    EXPECT_EQ(state.tab(), Tab::Today);
    EXPECT_TRUE(state.isOpen());

    stage(shot(QStringLiteral("light-groups")), *store, state, staging, now, cal);
    EXPECT_EQ(state.tab(), Tab::All);
    EXPECT_EQ(state.projectFilter(), categoryId(QStringLiteral("Travel"), *store));

    // The selection shot must drop the Travel filter left by the groups shot.
    stage(shot(QStringLiteral("select")), *store, state, staging, now, cal);
    EXPECT_FALSE(state.projectFilter());
    EXPECT_EQ(state.selected().size(), 2);

    // The two selected tasks must be gone before the editor opens on the report task.
    stage(shot(QStringLiteral("editor-categories")), *store, state, staging, now, cal);
    EXPECT_TRUE(state.selected().isEmpty());
    EXPECT_EQ(state.expanded(), taskStartingWith(QStringLiteral("Звіт"), *store)->id);
    EXPECT_TRUE(staging.snapshotCategoriesOpen());

    // Follows the editor shot, so this also checks that the expanded task is cleared.
    stage(shot(QStringLiteral("wide-calendar")), *store, state, staging, now, cal);
    EXPECT_TRUE(state.geometry().wide);
    EXPECT_FALSE(state.calendarMonth());
    EXPECT_FALSE(state.expanded());
    stage(shot(QStringLiteral("calendar-day")), *store, state, staging, now, cal);
    EXPECT_FALSE(state.geometry().wide);
    EXPECT_TRUE(state.calendarMonth());
    // The chosen day is held as its start, midnight of 10 March, not as the noon passed in.
    EXPECT_EQ(state.calendarDay(), cal.startOfDay(now));

    stage(shot(QStringLiteral("undo")), *store, state, staging, now, cal);
    ASSERT_TRUE(state.justDone());
    EXPECT_EQ(state.justDone()->title, "Відповісти на листи");
    // The finished task offered for undo must not linger in the next shot.
    stage(shot(QStringLiteral("drop-group")), *store, state, staging, now, cal);
    EXPECT_FALSE(state.justDone());
    EXPECT_TRUE(staging.snapshotDropGroup());
    stage(shot(QStringLiteral("closed")), *store, state, staging, now, cal);
    EXPECT_FALSE(staging.snapshotDropGroup());
    EXPECT_FALSE(state.isOpen());
    // The panel was closed by the shot before, so opening the world has to open the panel again
    // too.
    stage(shot(QStringLiteral("world-open")), *store, state, staging, now, cal);
    EXPECT_TRUE(state.worldOpen());
    EXPECT_TRUE(state.isOpen());
}
