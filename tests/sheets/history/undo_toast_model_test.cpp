// The undo toast's logic over a real store, with the panel's bottom-bar rule deciding when it
// is on screen and a manual scheduler standing in for the 5-second wait.
#include "app/window/panel_state.h"
#include "model/store_fixture.h"
#include "panel/root/panel_content_model.h"
#include "sheets/history/undo_toast_model.h"
#include "support/manual_scheduler.h"

#include <QSignalSpy>

using namespace moxiwell;
using moxiwell::test::ManualScheduler;

namespace {

class UndoToastTest : public moxiwell::test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        toast = std::make_unique<UndoToastModel>();
        toast->setScheduler(&scheduler);
        toast->setStore(store.get());
        toast->setPanelState(&state);
        // As the panel content hosts it: `done` follows justDone, and the toast is on
        // screen while the bottom bar shows it (justDone set, no selection).
        const auto follow = [this] {
            toast->setDone(state.justDone());
            toast->setShown(PanelContentModel::bottomBar(state) ==
                            PanelContentModel::BottomBar::UndoToast);
        };
        QObject::connect(&state, &PanelState::justDoneChanged, follow);
        QObject::connect(&state, &PanelState::selectedChanged, follow);
    }
    void TearDown() override
    {
        toast.reset(); // before the scheduler it uses
    }

    // What a task row does on completion.
    void complete(const QString& id)
    {
        store->setDone(id, true);
        state.setJustDone(JustDone{id, task(id)->title});
    }
    bool completed(const QString& id) const
    {
        return intOf("SELECT completed_at IS NOT NULL FROM tasks WHERE id = ?", {id}) == 1;
    }
    std::optional<QString> shownId() const
    {
        return state.justDone() ? std::optional(state.justDone()->id) : std::nullopt;
    }

    ManualScheduler scheduler;
    PanelState state{std::nullopt, 0};
    std::unique_ptr<UndoToastModel> toast;
};

TEST_F(UndoToastTest, LeftAloneItGoesFiveSecondsAfterItWasShownAndTheTaskStaysDone)
{
    const QString id = add("Зателефонувати Олені");
    complete(id);
    ASSERT_TRUE(toast->shown());
    EXPECT_EQ(toast->title(), "Зателефонувати Олені");
    scheduler.advance(4999);
    EXPECT_EQ(shownId(), id);
    scheduler.advance(1);
    EXPECT_EQ(shownId(), std::nullopt);
    EXPECT_FALSE(toast->shown());
    EXPECT_TRUE(completed(id));
    EXPECT_EQ(toast->title(), "Зателефонувати Олені") << "a leaving toast still names it";
}

TEST_F(UndoToastTest, UndoJustBeforeTheEndReopensTheTaskAndNothingFollows)
{
    const QString id = add("Купити хліб");
    complete(id);
    scheduler.advance(4990);
    QSignalSpy changes(&state, &PanelState::justDoneChanged);
    toast->undo();
    EXPECT_FALSE(completed(id));
    ASSERT_TRUE(task(id).has_value());
    EXPECT_FALSE(task(id)->completedAt.has_value()) << "the store reloaded";
    EXPECT_EQ(shownId(), std::nullopt);
    EXPECT_FALSE(toast->waiting()) << "the wait ended with the toast";
    scheduler.advance(60'000);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(completed(id));
}

TEST_F(UndoToastTest, ASecondCompletionTakesTheToastWithAFreshFiveSeconds)
{
    const QString first = add("Перша");
    const QString second = add("Друга");
    complete(first);
    scheduler.advance(3000);
    complete(second);
    EXPECT_EQ(toast->title(), "Друга");
    scheduler.advance(2000); // the first wait would have ended here
    EXPECT_EQ(shownId(), second);
    scheduler.advance(2999);
    EXPECT_EQ(shownId(), second);
    scheduler.advance(1);
    EXPECT_EQ(shownId(), std::nullopt);
    EXPECT_TRUE(completed(first));
    EXPECT_TRUE(completed(second));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(UndoToastTest, CompletingAgainAfterAnUndoShowsAFreshToast)
{
    const QString id = add("Полити квіти");
    complete(id);
    scheduler.advance(4000);
    toast->undo();
    complete(id);
    EXPECT_TRUE(toast->shown());
    scheduler.advance(4999);
    EXPECT_EQ(shownId(), id);
    scheduler.advance(1);
    EXPECT_EQ(shownId(), std::nullopt);
    EXPECT_TRUE(completed(id));
}

TEST_F(UndoToastTest, ASelectionTakesTheToastAwayForGood)
{
    const QString id = add("Прибрати");
    complete(id);
    scheduler.advance(1000);
    state.setSelected({id});
    EXPECT_FALSE(toast->shown());
    EXPECT_EQ(shownId(), std::nullopt) << "cleared at once";
    state.setSelected({});
    EXPECT_FALSE(toast->shown()) << "no toast when the selection ends";
    EXPECT_TRUE(completed(id));
}

TEST_F(UndoToastTest, AWaitEndingLeavesJustDoneThatNamesAnotherCompletion)
{
    // Driven by hand here: the toast keeps its task while justDone moves on.
    QObject::disconnect(&state, nullptr, nullptr, nullptr);
    toast->setDone(JustDone{"a", "A"});
    toast->setShown(true);
    state.setJustDone(JustDone{"b", "B"});
    toast->setShown(false); // ended early
    EXPECT_EQ(shownId(), "b");

    // Same id with another title is another completion as well.
    state.setJustDone(JustDone{"a", "A renamed"});
    toast->setShown(true);
    scheduler.advance(5000); // ended in full
    ASSERT_TRUE(state.justDone().has_value());
    EXPECT_EQ(state.justDone()->title, "A renamed");
}

TEST_F(UndoToastTest, UndoOfATaskDeletedMeanwhileChangesNoRowAndStillClears)
{
    const QString id = add("Видалена");
    const QString other = add("Інша");
    complete(id);
    store->deleteTask(id);
    QSignalSpy reloads(store.get(), &Store::tasksChanged);
    toast->undo();
    EXPECT_EQ(reloads.count(), 1) << "the store still reloads";
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tasks WHERE id = ?", {id}), 0) << "no row made";
    EXPECT_EQ(shownId(), std::nullopt);
    EXPECT_TRUE(task(other).has_value());
    scheduler.advance(5000);
    EXPECT_EQ(shownId(), std::nullopt);
}

TEST_F(UndoToastTest, TheToastGoingAwayWithItsWaitRunningEndsTheWait)
{
    const QString id = add("Книга");
    complete(id);
    ASSERT_TRUE(toast->waiting());
    QObject::disconnect(&state, nullptr, nullptr, nullptr); // the host goes with it
    toast.reset(); // the panel's view tree rebuilt
    EXPECT_EQ(shownId(), std::nullopt);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
