#include "editor/draft/draft_merge.h"

#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

TaskItem task(std::initializer_list<Subtask> subtasks = {})
{
    return TaskItem{.id = "t", .title = "Назва", .notes = "нотатки", .subtasks = subtasks};
}

QStringList subtaskText(const TaskItem& t)
{
    QStringList out;
    for (const Subtask& s : t.subtasks)
        out.append(s.id + ":" + s.title + (s.done ? "+" : ""));
    return out;
}

} // namespace

// Each scalar field: the user's pending change wins; otherwise the store's change since the
// base wins; with neither, the draft's value stays (it may hold what the store trims).
TEST(MergeDraft, ScalarFieldsTakeTheUsersChangesAndFollowTheStoreOtherwise)
{
    const TaskItem base = task();
    TaskItem draft = base;
    draft.title = "Назва нова ";
    draft.priority = Priority::High;
    TaskItem theirs = base;
    theirs.notes = "з іншого пристрою";
    theirs.dueAt = 5000;
    theirs.completedAt = 7;
    theirs.priority = Priority::Low; // changed on both sides: the user's change wins

    DraftChanges changes;
    changes.title = true;
    changes.priority = true;
    const TaskItem merged = mergeDraft(base, draft, theirs, changes);
    EXPECT_EQ(merged.title, "Назва нова ");
    EXPECT_EQ(merged.priority, Priority::High);
    EXPECT_EQ(merged.notes, "з іншого пристрою");
    EXPECT_EQ(merged.dueAt, 5000);
    EXPECT_EQ(merged.completedAt, 7);

    // Nothing pending and nothing new in the store: the draft's text stays as typed.
    TaskItem typed = base;
    typed.title = "Назва ";
    EXPECT_EQ(mergeDraft(base, typed, base, {}).title, "Назва ");
}

TEST(MergeDraft, SubtasksMergeById)
{
    const Subtask a{"a", "перша", false}, b{"b", "друга", false}, c{"c", "третя", false};
    struct Case {
        const char* name;
        TaskItem draft;
        TaskItem theirs;
        DraftChanges changes;
        QStringList expected;
    };
    const TaskItem base = task({a, b, c});
    const auto with = [](TaskItem t, auto&& change) {
        change(t.subtasks);
        return t;
    };
    const Case cases[] = {
        {"ticked elsewhere while renamed here",
         with(base, [](QList<Subtask>& s) { s[0].title = "перша!"; }),
         with(base, [](QList<Subtask>& s) { s[0].done = true; }),
         DraftChanges{.subtaskTitles = {"a"}},
         {"a:перша!+", "b:друга", "c:третя"}},
        {"renamed elsewhere while ticked here",
         with(base, [](QList<Subtask>& s) { s[1].done = true; }),
         with(base, [](QList<Subtask>& s) { s[1].title = "нова"; }),
         DraftChanges{.subtaskDone = {"b"}},
         {"a:перша", "b:нова+", "c:третя"}},
        {"removed here, ticked elsewhere: stays removed",
         with(base, [](QList<Subtask>& s) { s.removeAt(1); }),
         with(base, [](QList<Subtask>& s) { s[1].done = true; }),
         DraftChanges{.subtasksRemoved = {"b"}},
         {"a:перша", "c:третя"}},
        {"added here and added elsewhere",
         with(base, [](QList<Subtask>& s) { s.append({"d", "моя", false}); }),
         with(base, [](QList<Subtask>& s) { s.append({"e", "чужа", false}); }),
         DraftChanges{.subtaskTitles = {"d"}},
         {"a:перша", "b:друга", "c:третя", "d:моя", "e:чужа"}},
        {"deleted elsewhere, untouched here: gone",
         base,
         with(base, [](QList<Subtask>& s) { s.removeAt(0); }),
         DraftChanges{},
         {"b:друга", "c:третя"}},
        {"deleted elsewhere, renamed here: kept in its place",
         with(base, [](QList<Subtask>& s) { s[1].title = "моя"; }),
         with(base, [](QList<Subtask>& s) { s.removeAt(1); }),
         DraftChanges{.subtaskTitles = {"b"}},
         {"a:перша", "b:моя", "c:третя"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subtaskText(mergeDraft(base, c.draft, c.theirs, c.changes)), c.expected);
    }
}

// A subtask whose title was erased never reaches the store (the store skips blank ones), so
// the store's copy lacks it; the form keeps the row until the user fills or removes it.
TEST(MergeDraft, ARowTheStoreNeverHeldStaysInTheDraft)
{
    const Subtask a{"a", "перша", false}, blank{"x", " ", false};
    const TaskItem stored = task({a});
    TaskItem draft = stored;
    draft.subtasks.prepend(blank);
    EXPECT_EQ(subtaskText(mergeDraft(stored, draft, stored, {})),
              (QStringList{"x: ", "a:перша"}));
}
