/*
 * Drives a CaptureModel through its text, draft and toggles, and checks what submit leaves in the
 * store, the open tab and the line. Most tests build a fresh CaptureRig whose clock stands at 15
 * March 2025 10:00, so "завтра" without a time is 16 March 9:00. The line and the composer's draft
 * both feed one task: the line's values are laid over the draft when it is read, and submit writes
 * the merged result in one go. The last test uses a real database file instead of the rig, to
 * check that the write is finished when submit returns.
 */
#include "capture_test_support.h"

#include "app/theme/palette.h"
#include "support/db_file.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Reduces the chips to their kinds in display order, so that one comparison catches a missing,
// extra or misplaced chip.
std::vector<CaptureChip::Kind> kinds(const QList<CaptureChip>& chips)
{
    std::vector<CaptureChip::Kind> out;
    for (const CaptureChip& c : chips)
        out.push_back(c.kind);
    return out;
}

} // namespace

TEST(CaptureModel, StartsEmptyClosedAndWithAPlainDraft)
{
    CaptureRig rig;
    EXPECT_EQ(rig.model.text(), QString());
    EXPECT_FALSE(rig.model.composing());
    EXPECT_EQ(rig.model.draft()->task().priority, Priority::Normal);
    EXPECT_FALSE(rig.model.draft()->task().projectId);
    // Comparing the whole task also catches a stray default in a field that the checks above do
    // not name.
    EXPECT_EQ(rig.model.draft()->task(), emptyDraft());

    // The screenshot mode's staged composer starts open; only the first staging counts.
    Staging staged;
    // Set before the hand-over, so that the model finds the flag already up when setStaging runs.
    staged.setSnapshotCompose(true);
    CaptureModel model;
    model.setStaging(&staged);
    EXPECT_TRUE(model.composing());
    // The rig's staging does not ask for an open composer, so a model that followed each staging
    // in turn would close here.
    model.setStaging(&rig.staging);
    EXPECT_TRUE(model.composing());

    // Without one handed in, the model makes its dictation once and keeps it.
    CaptureModel own;
    Dictation* first = own.dictation();
    // Two null results would pass the comparison below, so the test stops here on null.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(own.dictation(), first);
}

// Submit switches to All when Today is open and would not list the new task. From Today, a task
// due tomorrow and one without a due both go to All, while All, Upcoming and Ideas keep their tab.
TEST(CaptureModel, SubmitLeavesTheTodayTabForTasksNotListedThere)
{
    struct Case {
        const char* line;
        Tab from;
        Tab to;
    };
    // At the rig's 10:00, 18:00 is still ahead and 9:00 has passed, but both fall on the 15th, so
    // the day decides and not the hour.
    const Case cases[] = {
        {"Купити молоко завтра", Tab::Today, Tab::All},
        {"Купити молоко завтра", Tab::All, Tab::All},
        {"Купити молоко завтра", Tab::Upcoming, Tab::Upcoming},
        {"Купити молоко", Tab::Today, Tab::All}, // an idea
        {"Купити молоко", Tab::Ideas, Tab::Ideas},
        {"Купити молоко сьогодні", Tab::Today, Tab::Today},
        {"Купити молоко 18:00", Tab::Today, Tab::Today},
        {"Купити молоко сьогодні 9:00", Tab::Today, Tab::Today}, // past, still today
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new rig for each row: only() gives a task just while the store holds exactly one, and
        // the tab has to start at c.from rather than where the row before left it.
        CaptureRig rig;
        rig.state.setTab(c.from);
        rig.model.setText(QString::fromUtf8(c.line));
        EXPECT_TRUE(rig.model.submit());
        // Checked with ASSERT because the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(rig.only());
        EXPECT_EQ(rig.only()->title, QStringLiteral("Купити молоко"));
        EXPECT_EQ(rig.state.tab(), c.to);
        EXPECT_EQ(rig.model.text(), QString());
    }
}

// The day, time, category and priority words are taken out of the line, and what remains becomes
// the title. Here "завтра 9:30" turns into 16 March 9:30, "#Personal" into a category id and "!"
// into High.
TEST(CaptureModel, SubmitStoresWhatTheLineSays)
{
    CaptureRig rig;
    rig.model.setText(QStringLiteral("Купити молоко завтра 9:30 #Personal !"));
    ASSERT_TRUE(rig.model.submit());
    ASSERT_TRUE(rig.only());
    const TaskItem t = *rig.only();
    EXPECT_EQ(t.title, QStringLiteral("Купити молоко"));
    EXPECT_EQ(t.dueAt, rig.at(16, 9, 30));
    // Zero is a reminder that is set, not a missing one. A line that names a time gets it; a line
    // that names only a day leaves the optional empty.
    EXPECT_EQ(t.remindBefore, 0);
    EXPECT_EQ(t.projectId, rig.projectId(QStringLiteral("Personal")));
    EXPECT_EQ(t.priority, Priority::High);
}

TEST(CaptureModel, BlankLineAddsNothingAndChangesNothingButStopsDictation)
{
    // The last two carry a day, time, priority or category but leave no title, so they are refused
    // just like the empty ones.
    for (const char* line : {"", "   ", "! завтра 9:30", "#Work"}) {
        SCOPED_TRACE(line);
        CaptureRig rig;
        rig.model.toggleDictation();
        // Listening has to be on before submit, or the last check of the loop would pass without
        // submit having stopped anything.
        ASSERT_TRUE(rig.dictation.listening());
        rig.model.setText(QString::fromUtf8(line));
        EXPECT_FALSE(rig.model.submit());
        EXPECT_TRUE(rig.store.tasks().isEmpty());
        EXPECT_EQ(rig.model.text(), QString::fromUtf8(line));
        EXPECT_EQ(rig.state.tab(), Tab::Today);
        EXPECT_FALSE(rig.model.composing());
        EXPECT_FALSE(rig.dictation.listening());
    }

    // With the composer open and notes typed, "!" alone adds nothing and keeps them.
    CaptureRig rig;
    // The composer is opened before the notes are set, because opening starts a fresh draft and
    // would drop notes typed earlier.
    rig.model.toggleCompose();
    rig.model.draft()->setNotes(QStringLiteral("нотатка"));
    rig.model.setText(QStringLiteral("!"));
    EXPECT_FALSE(rig.model.submit());
    EXPECT_TRUE(rig.store.tasks().isEmpty());
    EXPECT_TRUE(rig.model.composing());
    EXPECT_EQ(rig.model.draft()->task().notes, QStringLiteral("нотатка"));
    EXPECT_EQ(rig.model.text(), QStringLiteral("!"));
}

TEST(CaptureModel, DictationFillsTheLineAndSubmitDiscardsWhatIsStillToCome)
{
    CaptureRig rig;
    rig.model.toggleDictation();
    ASSERT_TRUE(rig.dictation.listening());
    ASSERT_TRUE(rig.recognizer->last);
    rig.recognizer->last->say(QStringLiteral("Купити"));
    // Each report carries the whole transcription so far, so it replaces the line. Appending would
    // give "Купити Купити хліб".
    rig.recognizer->last->say(QStringLiteral("Купити хліб"));
    EXPECT_EQ(rig.model.text(), QStringLiteral("Купити хліб"));

    // A QPointer, because submit may delete the recognition, and the pointer then turns null
    // instead of dangling.
    QPointer<ScriptedTask> task = rig.recognizer->last;
    ASSERT_TRUE(rig.model.submit());
    EXPECT_FALSE(rig.dictation.listening());
    // If the recognition outlives submit, its late final result must be ignored, or the old words
    // would return to the line that submit has just emptied.
    if (task)
        task->say(QStringLiteral("Купити хліб завтра"), true);
    EXPECT_EQ(rig.model.text(), QString());
    ASSERT_TRUE(rig.only());
    EXPECT_EQ(rig.only()->title, QStringLiteral("Купити хліб"));

    // Refused permissions block the mic button until a later start succeeds.
    rig.permissions->allow = false;
    // The permission fake answers inside the request, so the blocked state can be read on the next
    // line without running the event loop.
    rig.model.toggleDictation();
    EXPECT_TRUE(rig.dictation.blocked());
    EXPECT_EQ(micLook(false, true).symbol, QStringLiteral("mic.slash"));
    rig.permissions->allow = true;
    rig.model.toggleDictation();
    EXPECT_FALSE(rig.dictation.blocked());
    EXPECT_TRUE(rig.dictation.listening());
}

// micLook takes listening first and blocked second, and needs no model or dictation, so the states
// are checked with plain values. The accent is on for listening and off for idle and blocked.
TEST(CaptureModel, MicLook)
{
    const MicLook listening = micLook(true, false);
    EXPECT_EQ(listening.symbol, QStringLiteral("waveform"));
    EXPECT_TRUE(listening.accent);
    EXPECT_EQ(listening.help, QStringLiteral("Зупинити"));
    const MicLook idle = micLook(false, false);
    EXPECT_EQ(idle.symbol, QStringLiteral("mic.fill"));
    EXPECT_FALSE(idle.accent);
    EXPECT_EQ(idle.help, QStringLiteral("Надиктувати задачу"));
    // Blocked: the help names this system's remedy, the recogniser program setting.
    const MicLook blocked = micLook(false, true);
    EXPECT_EQ(blocked.symbol, QStringLiteral("mic.slash"));
    EXPECT_FALSE(blocked.accent);
    EXPECT_TRUE(blocked.help.contains(QStringLiteral("speechCommand")));
    // Sending the user to the system settings would not help here, as the remedy is the
    // speechCommand setting.
    EXPECT_FALSE(blocked.help.contains(QStringLiteral("Системні параметри")));
}

// The composer's draft keeps only the fields the user changed: what the line names is laid
// over the draft when it is read, and goes away with the word.
TEST(CaptureModel, LineValuesNeverStickInTheDraft)
{
    CaptureRig rig;
    rig.model.toggleCompose();
    rig.model.setText(QStringLiteral("Купити завтра #Work !"));
    // shown() is the draft with the line laid over it, and task() is the draft alone. Reading both
    // tells a value that is merely displayed from one that is kept.
    const TaskItem shown = rig.model.draft()->shown();
    EXPECT_EQ(shown.dueAt, rig.at(16, 9));
    EXPECT_EQ(shown.projectId, rig.projectId(QStringLiteral("Work")));
    EXPECT_EQ(shown.priority, Priority::High);

    // An edit is the moment when the line's values could leak: writing shown() back together with
    // the new notes would also store the due, category and priority.
    rig.model.draft()->setNotes(QStringLiteral("2 літри"));
    EXPECT_FALSE(rig.model.draft()->task().dueAt);
    EXPECT_FALSE(rig.model.draft()->task().projectId);
    EXPECT_EQ(rig.model.draft()->task().priority, Priority::Normal);

    // Had the edit copied the due, 16 March 9:00 would survive the removal of "завтра" and be
    // submitted below.
    rig.model.setText(QStringLiteral("Купити"));
    EXPECT_FALSE(rig.model.draft()->shown().dueAt);
    ASSERT_TRUE(rig.model.submit());
    ASSERT_TRUE(rig.only());
    const TaskItem t = *rig.only();
    EXPECT_EQ(t.title, QStringLiteral("Купити"));
    EXPECT_FALSE(t.dueAt);
    EXPECT_FALSE(t.remindBefore);
    EXPECT_FALSE(t.projectId);
    EXPECT_EQ(t.priority, Priority::Normal);
    EXPECT_EQ(t.notes, QStringLiteral("2 літри"));
    // A submit that succeeds closes the composer, while a refused one leaves it open with its
    // notes.
    EXPECT_FALSE(rig.model.composing());
}

// The composer's form on that draft: it shows the line over the draft, and an edit in it
// brings only the changed field into the draft.
TEST(CaptureModel, TheComposerFormShowsTheLineAndKeepsOnlyItsOwnEdits)
{
    CaptureRig rig;
    // This pointer is kept across a submit and a second opening, so the test relies on the model
    // resetting its draft in place and not replacing the object.
    TaskDraft* form = rig.model.draft();
    ASSERT_TRUE(form->compose());
    // compose() was already true above, before this opening, so it does not tell whether the
    // composer is open.
    rig.model.toggleCompose();
    rig.model.setText(QStringLiteral("Купити завтра"));
    EXPECT_EQ(form->title(), QStringLiteral("Купити"));
    EXPECT_EQ(form->dueAt(), rig.at(16, 9));

    form->setNotes(QStringLiteral("молоко"));
    form->setPriority(rawValue(Priority::Low));
    EXPECT_EQ(rig.model.draft()->task().notes, QStringLiteral("молоко"));
    EXPECT_EQ(rig.model.draft()->task().priority, Priority::Low);
    EXPECT_FALSE(rig.model.draft()->task().dueAt);
    EXPECT_TRUE(form->addSubtask(QStringLiteral("2 літри")));
    EXPECT_EQ(rig.model.draft()->task().subtasks.size(), 1);

    // Removing the day word takes back only what the line gave: the due goes, the notes, priority
    // and subtask from the form stay.
    rig.model.setText(QStringLiteral("Купити"));
    EXPECT_FALSE(form->hasDue());
    EXPECT_EQ(form->notes(), QStringLiteral("молоко"));
    ASSERT_TRUE(rig.model.submit());
    ASSERT_TRUE(rig.only());
    EXPECT_FALSE(rig.only()->dueAt);
    EXPECT_EQ(rig.only()->notes, QStringLiteral("молоко"));
    EXPECT_EQ(rig.only()->priority, Priority::Low);
    ASSERT_EQ(rig.only()->subtasks.size(), 1);
    EXPECT_EQ(rig.only()->subtasks.first().title, QStringLiteral("2 літри"));

    // A due set in the form while the line names a day shows the line's, and comes back
    // once the day word goes.
    rig.model.toggleCompose();
    rig.model.setText(QStringLiteral("Звіт завтра"));
    // The draft stores 20 March 14:00 although the getter goes on answering 16 March 9:00, so
    // reading a due back right after setting it does not show whether it was kept.
    form->setSchedule(rig.at(20, 14), std::nullopt);
    EXPECT_EQ(form->dueAt(), rig.at(16, 9));
    rig.model.setText(QStringLiteral("Звіт"));
    EXPECT_EQ(form->dueAt(), rig.at(20, 14));
}

// Due and reminder are taken as a pair from one side. When the line gives a due, the form's
// reminder is dropped along with the form's due, so the 15 chosen for 20 March is not applied to
// 16 March.
TEST(CaptureModel, ComposerDueAndReminderAgainstTheLine)
{
    struct Case {
        const char* line;
        std::optional<qint64> due;
        std::optional<qint64> remind;
    };
    CaptureRig times; // for the instants only
    // These instants can be compared with those of the rigs in the loop, because each CaptureRig
    // uses the same calendar and at() counts in the same month.
    const Case cases[] = {
        // The line names no day or time: the form's due and reminder.
        {"Зустріч", times.at(20, 14), 15},
        // The line names a day: its due wins and its (absent) reminder replaces the form's.
        {"Зустріч завтра", times.at(16, 9), std::nullopt},
        // The line names a time: its due and its reminder 0.
        {"Зустріч завтра 18:30", times.at(16, 18, 30), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CaptureRig rig;
        rig.model.toggleCompose();
        // Set after opening, which would reset it, and before the line, so that the line arrives
        // last and must still yield when it names no day or time.
        rig.model.draft()->setSchedule(rig.at(20, 14), 15);
        rig.model.setText(QString::fromUtf8(c.line));
        ASSERT_TRUE(rig.model.submit());
        ASSERT_TRUE(rig.only());
        EXPECT_EQ(rig.only()->dueAt, c.due);
        EXPECT_EQ(rig.only()->remindBefore, c.remind);
    }

    // A reminder without a due is not stored.
    CaptureRig rig;
    rig.model.toggleCompose();
    rig.model.draft()->setSchedule(std::nullopt, 15);
    // This line names no day or time either, so neither side supplies a due for the 15 to count
    // from.
    rig.model.setText(QStringLiteral("Ідея"));
    ASSERT_TRUE(rig.model.submit());
    EXPECT_FALSE(rig.only()->remindBefore);
}

// The composer's notes and subtasks are written with the new task: one write, one reload.
TEST(CaptureModel, ANewTaskIsWrittenOnce)
{
    struct Case {
        const char* name;
        QString notes;
        QStringList subtasks;
    };
    const Case cases[] = {
        {"neither", QString(), {}},
        {"notes", QStringLiteral("2 літри"), {}},
        {"subtasks", QString(), {QStringLiteral("хліб"), QStringLiteral("молоко")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRig rig;
        int changes = 0;
        // Both counters are attached after the rig is built, so whatever its setup does to the
        // store is not counted.
        rig.store.onChange = [&](const QList<TaskItem>&) { ++changes; };
        QSignalSpy reloads(&rig.store, &Store::tasksChanged);
        rig.model.toggleCompose();
        rig.model.draft()->setNotes(c.notes);
        for (const QString& title : c.subtasks)
            ASSERT_TRUE(rig.model.draft()->addSubtask(title));
        // "#Shop" is only the beginning of a category name and still resolves to Shopping, as the
        // last check of the loop confirms.
        rig.model.setText(QStringLiteral("Купити #Shop"));
        ASSERT_TRUE(rig.model.submit());
        // Adding the task first and its notes or subtasks afterwards would give 2 or more here.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(reloads.size(), 1);
        const std::optional<TaskItem> task = rig.only();
        ASSERT_TRUE(task);
        EXPECT_EQ(task->notes, c.notes);
        QStringList titles;
        for (const Subtask& s : task->subtasks)
            titles.append(s.title);
        // Comparing the lists checks the order too: subtasks are stored in the order in which they
        // were added.
        EXPECT_EQ(titles, c.subtasks);
        EXPECT_EQ(task->projectId, rig.projectId(QStringLiteral("Shopping")));
    }
}

TEST(CaptureModel, ComposerOpensWithAFreshDraftInTheFilteredCategory)
{
    CaptureRig rig;
    QSignalSpy focus(&rig.model, &CaptureModel::focusRequested);
    rig.model.toggleCompose();
    rig.model.draft()->setNotes(QStringLiteral("old"));
    rig.model.toggleCompose(); // closed: the draft stays
    EXPECT_FALSE(rig.model.composing());
    EXPECT_EQ(rig.model.draft()->task().notes, QStringLiteral("old"));

    const QString home = rig.projectId(QStringLiteral("Home"));
    // Set while the composer is closed, since opening is the moment when the new draft takes its
    // category from the filter.
    rig.state.setProjectFilter(home);
    rig.model.toggleCompose();
    EXPECT_TRUE(rig.model.composing());
    // The notes "old" are gone only now: closing keeps the draft, and the next opening discards
    // it.
    EXPECT_EQ(rig.model.draft()->task(), emptyDraft(home));
    // Three toggles, the closing one included, and three focus requests in all.
    EXPECT_EQ(focus.size(), 3);
    EXPECT_EQ(rig.model.composeSymbol(), QStringLiteral("chevron.up"));
}

TEST(CaptureModel, ChipsShowWhatTheLineWillBecome)
{
    using K = CaptureChip::Kind;
    CaptureRig rig;
    const Palette& palette = *Palette::instance();
    struct Case {
        const char* line;
        std::vector<K> kinds;
        const char* dayText;
    };
    // A line without a day or time starts with an idea chip, otherwise with a day or time chip. A
    // day alone reads as a date, "16 бер.", but together with a time as "завтра 09:30". A category
    // word that matches nothing adds no chip. The last row must stay last, because the checks
    // after the loop read the chips it leaves in the shared rig.
    const Case cases[] = {
        {"x", {K::Idea}, "ідея"},
        {"#Personal", {K::Idea, K::Category}, "ідея"},
        {"!", {K::Idea, K::Priority}, "ідея"},
        {"x #nomatch", {K::Idea}, "ідея"},
        {"x завтра", {K::Day}, "16 бер."},
        {"x 18:30", {K::Time}, "18:30"},
        {"x ! завтра 9:30 #Personal", {K::Time, K::Category, K::Priority}, "завтра 09:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        rig.model.setText(QString::fromUtf8(c.line));
        const QList<CaptureChip>& chips = rig.model.chips();
        EXPECT_EQ(kinds(chips), c.kinds);
        // Calling first() on an empty list is invalid, so the test stops here if there are no
        // chips.
        ASSERT_FALSE(chips.isEmpty());
        EXPECT_EQ(chips.first().text, QString::fromUtf8(c.dayText));
        EXPECT_EQ(chips.first().color, palette.secondaryText());
        EXPECT_TRUE(rig.model.showChips());
    }
    // These are the chips of "x ! завтра 9:30 #Personal". They stand as time, category, priority,
    // although the line names the priority first.
    const QList<CaptureChip>& chips = rig.model.chips();
    EXPECT_EQ(chips[0].icon, QStringLiteral("bell.fill"));
    EXPECT_EQ(chips[1], (CaptureChip{K::Category, QStringLiteral("person.fill"),
                                     QStringLiteral("Personal"), QColor(0xA8, 0x55, 0xF7)}));
    EXPECT_EQ(chips[2], (CaptureChip{K::Priority, QStringLiteral("exclamationmark"),
                                     QStringLiteral("важливо"), palette.danger()}));
    rig.model.setText(QStringLiteral("x завтра"));
    EXPECT_EQ(rig.model.chips()[0].icon, QStringLiteral("calendar"));
    rig.model.setText(QStringLiteral("x"));
    EXPECT_EQ(rig.model.chips()[0].icon, QStringLiteral("lightbulb.fill"));

    // A category drawn as an emoji, in the category's colour; a renamed category changes
    // the chips of the same line.
    const auto coffee = rig.store.saveProject(std::nullopt, QStringLiteral("Кава"),
                                              QStringLiteral("#112233"),
                                              QStringLiteral("emoji:☕"));
    // "#кав" finds "Кава" by its beginning and regardless of case.
    rig.model.setText(QStringLiteral("x #кав"));
    ASSERT_EQ(rig.model.chips().size(), 2);
    EXPECT_EQ(rig.model.chips()[1].icon, QStringLiteral("emoji:☕"));
    EXPECT_EQ(rig.model.chips()[1].color, QColor(0x11, 0x22, 0x33));
    // Passing the returned id changes that category, where nullopt above added one. The line is
    // not touched, so the drop to one chip shows that a store change alone makes the model work
    // out the chips again: "кав" no longer matches "Чай".
    rig.store.saveProject(coffee, QStringLiteral("Чай"), QStringLiteral("#112233"),
                          QStringLiteral("emoji:☕"));
    EXPECT_EQ(rig.model.chips().size(), 1);

    // Hidden for an empty line and while the composer is open.
    EXPECT_FALSE(rig.model.chipList().isEmpty());
    rig.model.toggleCompose();
    // The text is still there, so it is the open composer that hides the chips, and chipList()
    // empties together with showChips().
    EXPECT_FALSE(rig.model.showChips());
    EXPECT_TRUE(rig.model.chipList().isEmpty());
    rig.model.toggleCompose();
    // The composer is closed again by now, so the empty line alone has to hide the chips.
    rig.model.setText(QString());
    EXPECT_FALSE(rig.model.showChips());
}

// A typed line submitted with Enter is in the database file when submit returns, before the
// event loop turns again (so before the next frame): a crash right after it loses nothing.
TEST(CaptureModel, SubmittedTaskIsInTheFileWhenSubmitReturns)
{
    // Declared first and so destroyed last: the directory is removed only after the model and the
    // store on its file are gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("orbel.db"));
    Store store(path);
    CaptureModel model;
    // The store is all that is handed in. Submitting has to work without a panel state, staging or
    // dictation.
    model.setStore(&store);
    model.setText(QStringLiteral("Купити молоко !"));
    // No event loop runs between submit and the read below, so a write put off to a timer or a
    // queued call would be missing.
    ASSERT_TRUE(model.submit());
    // The 3 is the stored form of Priority::High, which "!" gives.
    EXPECT_EQ(test::readColumn(path, "SELECT title || ' ' || priority FROM tasks"),
              QStringList{"Купити молоко 3"});

    // Composed with notes.
    model.toggleCompose();
    model.draft()->setNotes(QStringLiteral("адреса"));
    model.setText(QStringLiteral("Лист"));
    ASSERT_TRUE(model.submit());
    // Selected by title, because the first task is still in the same table.
    EXPECT_EQ(test::readColumn(path, "SELECT notes FROM tasks WHERE title = 'Лист'"),
              QStringList{"адреса"});
}
