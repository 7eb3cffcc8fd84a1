#include "editor/form/category_choices.h"
#include "editor/draft/task_draft.h"
#include "model/store.h"
#include "support/db_file.h"
#include "support/print_qstring.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace moxiwell;

namespace {

// An in-memory store with one task, and an editor's draft on it; `saves` counts the store's
// edits (every saved change ends with onEdit).
struct Editor : ::testing::Test {
    Store store{QStringLiteral(":memory:")};
    QString id;
    TaskDraft draft;
    int saves = 0;

    void SetUp() override
    {
        id = *store.addTask(Capture{.title = "Купити хліб"});
        store.onEdit = [this] { ++saves; };
        draft.setStore(&store);
        draft.setTaskId(id);
    }

    [[nodiscard]] TaskItem stored() const
    {
        for (const TaskItem& t : store.tasks()) {
            if (t.id == id)
                return t;
        }
        ADD_FAILURE() << "task gone";
        return {};
    }

    // A change of the task made elsewhere (a sync pull, the list, a desk widget).
    template <typename F> void elsewhere(F&& change)
    {
        TaskItem t = stored();
        change(t);
        store.update(t);
    }

    void addSubtasks(std::initializer_list<const char*> titles)
    {
        for (const char* t : titles)
            ASSERT_TRUE(draft.addSubtask(QString::fromUtf8(t)));
    }
};

} // namespace

TEST_F(Editor, StartsFromTheStoresCopy)
{
    EXPECT_EQ(draft.title(), "Купити хліб");
    EXPECT_EQ(draft.priority(), 2);
    EXPECT_FALSE(draft.hasDue());
    EXPECT_EQ(saves, 0);
}

TEST_F(Editor, EveryKeystrokeSavesOnce)
{
    for (const char* text : {"м", "мо", "мол"})
        draft.setNotes(QString::fromUtf8(text));
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(stored().notes, "мол");
}

TEST_F(Editor, ABlankTitleSavesNothingUntilATitleReturns)
{
    draft.setTitle("");
    draft.setNotes("нотатка");
    draft.setPriority(3);
    draft.setTitle("   ");
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(stored().title, "Купити хліб");
    EXPECT_EQ(stored().notes, "");

    draft.setTitle("К");
    EXPECT_EQ(saves, 1);
    const TaskItem t = stored();
    EXPECT_EQ(t.title, "К");
    EXPECT_EQ(t.notes, "нотатка");
    EXPECT_EQ(t.priority, Priority::High);
}

TEST_F(Editor, AChangeThatLeavesTheDraftEqualSavesNothing)
{
    const QString project = store.projects().first().id;
    draft.setProjectId(project);
    ASSERT_EQ(saves, 1);
    CategoryChoices choices;
    choices.setStore(&store);
    choices.setDraft(&draft);
    choices.pick(1); // the chip of the category already chosen
    draft.setPriority(2);
    draft.setNotes("");
    draft.renameSubtask("missing", "x");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored().projectId, project);
}

// A change that reached the store while the editor is open survives the next keystroke.
TEST_F(Editor, KeepsChangesMadeElsewhere)
{
    QSignalSpy edited(&draft, &TaskDraft::edited);
    elsewhere([](TaskItem& t) { t.notes = "з іншого пристрою"; });
    EXPECT_EQ(draft.notes(), "з іншого пристрою"); // untouched fields follow the store
    EXPECT_EQ(edited.size(), 0);
    draft.setTitle("Купити хліб і молоко");
    EXPECT_EQ(stored().title, "Купити хліб і молоко");
    EXPECT_EQ(stored().notes, "з іншого пристрою");

    // The title, saved here, follows the store again once someone else changes it.
    elsewhere([](TaskItem& t) { t.title = "Хліб"; });
    EXPECT_EQ(draft.title(), "Хліб");
    draft.setNotes("інша нотатка");
    EXPECT_EQ(stored().title, "Хліб");
}

TEST_F(Editor, KeepsASubtaskTickedElsewhereWhileAnotherIsRenamed)
{
    addSubtasks({"хліб", "молоко"});
    const QString first = draft.task().subtasks.at(0).id;
    const QString second = draft.task().subtasks.at(1).id;
    elsewhere([](TaskItem& t) { t.subtasks[0].done = true; }); // ticked on a desk widget
    draft.renameSubtask(second, "молоко 2%");
    const TaskItem t = stored();
    ASSERT_EQ(t.subtasks.size(), 2);
    EXPECT_EQ(t.subtasks.at(0).id, first);
    EXPECT_TRUE(t.subtasks.at(0).done);
    EXPECT_EQ(t.subtasks.at(1).title, "молоко 2%");
    EXPECT_TRUE(draft.task().subtasks.at(0).done);
}

// While the title is blank nothing is saved, yet changes from elsewhere still show and are
// kept when the title returns.
TEST_F(Editor, ChangesElsewhereWhileTheTitleIsBlank)
{
    draft.setTitle("");
    draft.setPriority(1);
    elsewhere([](TaskItem& t) { t.notes = "синхронізовано"; });
    EXPECT_EQ(draft.notes(), "синхронізовано");
    EXPECT_EQ(draft.title(), "");
    draft.setTitle("Б");
    const TaskItem t = stored();
    EXPECT_EQ(t.title, "Б");
    EXPECT_EQ(t.notes, "синхронізовано");
    EXPECT_EQ(t.priority, Priority::Low);
}

// The store trims titles; the form keeps what is being typed (a trailing space between
// words) rather than taking the trimmed copy back.
TEST_F(Editor, KeepsTheTypedTitleWhileTheStoreTrimsIt)
{
    draft.setTitle("Купити ");
    EXPECT_EQ(stored().title, "Купити");
    EXPECT_EQ(draft.title(), "Купити ");
    draft.setTitle("Купити сир");
    EXPECT_EQ(stored().title, "Купити сир");
}

TEST_F(Editor, Subtasks)
{
    EXPECT_FALSE(draft.addSubtask(" \t "));
    EXPECT_EQ(saves, 0);
    addSubtasks({"  один ", "два", "три"});
    EXPECT_EQ(saves, 3);
    QList<Subtask> s = stored().subtasks;
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s.at(0).title, "один");
    EXPECT_FALSE(s.at(0).done);
    EXPECT_EQ(draft.subtasks()->count(), 3);

    draft.toggleSubtask(s.at(2).id);
    EXPECT_TRUE(stored().subtasks.at(2).done);
    draft.toggleSubtask(s.at(2).id);
    EXPECT_FALSE(stored().subtasks.at(2).done);

    draft.renameSubtask(s.at(0).id, "перший");
    EXPECT_EQ(stored().subtasks.at(0).title, "перший");

    draft.removeSubtask(s.at(1).id);
    s = stored().subtasks;
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s.at(0).title, "перший");
    EXPECT_EQ(s.at(1).title, "три");

    // Erased to blanks: the store leaves it out, the form keeps the row.
    draft.renameSubtask(s.at(1).id, " ");
    EXPECT_EQ(stored().subtasks.size(), 1);
    EXPECT_EQ(draft.subtasks()->count(), 2);
    draft.setNotes("інше");
    EXPECT_EQ(draft.subtasks()->count(), 2);
    draft.renameSubtask(s.at(1).id, "три");
    ASSERT_EQ(stored().subtasks.size(), 2);
    EXPECT_EQ(stored().subtasks.at(1).title, "три");
}

TEST_F(Editor, ScheduleChangesAreOneSaveEach)
{
    draft.setDueAt(1'700'000'000'000);
    draft.setRemindBefore(15);
    draft.clearReminder();
    draft.setSchedule(1'700'000'100'000, 5);
    draft.setSchedule(1'700'000'200'000, std::nullopt);
    EXPECT_EQ(draft.dueAt(), 1'700'000'200'000);
    EXPECT_FALSE(draft.shown().remindBefore);
    EXPECT_EQ(stored().dueAt, 1'700'000'200'000);
    EXPECT_FALSE(stored().remindBefore.has_value());
    draft.clearDue();
    EXPECT_EQ(saves, 6);
    EXPECT_FALSE(stored().dueAt.has_value());
    EXPECT_FALSE(stored().remindBefore.has_value());
}

TEST_F(Editor, TakesAnotherTaskWhenTheIdChanges)
{
    draft.setTitle("");
    const QString other = *store.addTask(Capture{.title = "Інша"});
    draft.setTaskId(other);
    EXPECT_EQ(draft.title(), "Інша");
    EXPECT_FALSE(draft.pending().any());
    draft.setNotes("н");
    EXPECT_EQ(stored().title, "Купити хліб"); // the first task is left as it was
    EXPECT_EQ(stored().notes, "");
}

TEST_F(Editor, DeleteRemovesTheTaskAtOnce)
{
    draft.deleteTask();
    EXPECT_TRUE(store.tasks().isEmpty());
    draft.setNotes("після"); // the editor may outlive its task for a moment
    EXPECT_TRUE(store.tasks().isEmpty());
}

TEST(ComposeDraft, NeverTouchesTheStore)
{
    Store store(QStringLiteral(":memory:"));
    int edits = 0;
    store.onEdit = [&] { ++edits; };
    TaskDraft draft;
    draft.setCompose(true);
    draft.setStore(&store);
    draft.setNotes("нотатки");
    draft.setPriority(3);
    ASSERT_TRUE(draft.addSubtask("підзадача"));
    draft.setDueAt(1'700'000'000'000);
    draft.deleteTask();
    EXPECT_EQ(edits, 0);
    EXPECT_TRUE(store.tasks().isEmpty());
    EXPECT_EQ(draft.task().notes, "нотатки");
    EXPECT_EQ(draft.task().subtasks.size(), 1);
}

// The capture line's values show over the compose draft; an edit stores only what it
// changed into the draft, so what the line names never sticks in it.
TEST(ComposeDraft, ShowsTheCaptureOverTheDraft)
{
    TaskDraft draft;
    draft.setCompose(true);
    draft.setSchedule(1'000, 30);
    QSignalSpy changed(&draft, &TaskDraft::changed);
    draft.setCapture(Capture{.title = "Лист", .dueAt = 2'000, .remindBefore = 0,
                             .priority = rawValue(Priority::High)});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(draft.title(), "Лист");
    EXPECT_EQ(draft.dueAt(), 2'000);
    EXPECT_EQ(draft.remindBefore(), 0);
    EXPECT_EQ(draft.priority(), 3);
    EXPECT_EQ(draft.task().dueAt, 1'000);

    QSignalSpy edited(&draft, &TaskDraft::edited);
    draft.setNotes("н");
    EXPECT_EQ(edited.size(), 1); // the user's edit, not the capture laid over the draft
    EXPECT_EQ(draft.task().notes, "н");
    EXPECT_EQ(draft.task().dueAt, 1'000) << "the line's due does not stick";
    EXPECT_EQ(draft.task().priority, Priority::Normal);
    draft.setCapture(std::nullopt);
    EXPECT_EQ(draft.dueAt(), 1'000);
    EXPECT_EQ(draft.notes(), "н");

    // A field the user changes while the line names it is the user's once the line lets go.
    draft.setCapture(Capture{.title = "Лист", .dueAt = 2'000});
    draft.setSchedule(3'000, 30);
    EXPECT_EQ(draft.task().dueAt, 3'000);
}

// A host may drop the editor from inside the store's callbacks (the task's row leaving its
// list after the edit); the save must not touch the draft afterwards.
TEST(EditorDraft, MayBeDestroyedByItsOwnSave)
{
    Store store(QStringLiteral(":memory:"));
    const QString id = *store.addTask(Capture{.title = "Задача"});
    auto* draft = new TaskDraft;
    draft->setStore(&store);
    draft->setTaskId(id);
    QPointer<TaskDraft> watch(draft);
    store.onEdit = [&] { delete watch.data(); };
    draft->setNotes("н");
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(store.tasks().first().notes, "н");
}

// Each edit made in the editor is in the database file when the setter returns, before the
// event loop turns again (so before the next frame): a crash right after it loses nothing.
TEST(EditorDraft, EachEditIsInTheFileWhenTheSetterReturns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("orbel.db"));
    Store store(path);
    const QString id = *store.addTask(Capture{.title = "Задача"});
    TaskDraft draft;
    draft.setStore(&store);
    draft.setTaskId(id);
    const QByteArray where = " FROM tasks WHERE id = '" + id.toUtf8() + "'";

    struct Case {
        const char* name;
        std::function<void()> edit;
        QByteArray column;
        QString stored;
    };
    const Case cases[] = {
        {"title", [&] { draft.setTitle("Задача на завтра"); }, "title", "Задача на завтра"},
        {"notes", [&] { draft.setNotes("купити хліб"); }, "notes", "купити хліб"},
        {"priority", [&] { draft.setPriority(3); }, "priority", "3"},
        {"due", [&] { draft.setDueAt(1'000'000); }, "due_at", "1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        EXPECT_EQ(test::readColumn(path, "SELECT " + c.column + where), QStringList{c.stored});
    }
    ASSERT_TRUE(draft.addSubtask("молоко"));
    EXPECT_EQ(test::readColumn(path, "SELECT title FROM subtasks WHERE task_id = '" + id.toUtf8() + "'"),
              QStringList{"молоко"});
}
