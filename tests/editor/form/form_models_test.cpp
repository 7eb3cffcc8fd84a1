/*
 * Pins the form's arithmetic and its list models to exact values without loading a QML scene. The
 * geometry functions depend only on their arguments, so a call and a worked number are enough. The
 * models run under QAbstractItemModelTester in fatal mode, which aborts on a signal or index that
 * breaks Qt's model rules even where no expectation looks. CategoryChoices takes its rows from the
 * store and its selection from the draft, and pick() writes back to that draft, so both are set
 * before a chip is picked.
 */
#include "app/theme/palette.h"
#include "editor/form/category_choices.h"
#include "editor/form/form_look.h"
#include "editor/draft/subtask_model.h"
#include "editor/draft/task_draft.h"
#include "model/store.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(Tick, RunsThroughItsThreePoints)
{
    EXPECT_EQ(tickPoints(QRectF(0, 0, 100, 100)),
              (QList<QPointF>{{0, 55}, {38, 92}, {100, 10}}));
    // Unequal sides and an origin away from zero show that x and y scale separately: 10 + 0.38 *
    // 50 = 29 and 20 + 0.92 * 10 = 29.2.
    EXPECT_EQ(tickPoints(QRectF(10, 20, 50, 10)),
              (QList<QPointF>{{10, 25.5}, {29, 29.2}, {60, 21}}));
}

TEST(CheckBoxLook, MeasuresAtSize18)
{
    // As shares of the size these are 0.34, 0.15 and 0.26. An inset of 4.68 on both sides leaves
    // the tick 18 - 2 * 4.68 = 8.64 wide.
    EXPECT_DOUBLE_EQ(FormLook::checkRadius(18), 6.12);
    EXPECT_DOUBLE_EQ(FormLook::tickWidth(18), 2.7);
    EXPECT_DOUBLE_EQ(FormLook::tickInset(18), 4.68);
}

TEST(CategoryGridColumns, Cases)
{
    struct Case {
        qreal width;
        GridColumns expected;
    };
    // Columns of at least 140 with gaps of 6 need 2 * 140 + 6 = 286 for two and 3 * 140 + 12 = 432
    // for three. Spare width is shared out, so 392 gives (392 - 6) / 2 = 193 each.
    const Case cases[] = {
        {100, {1, 100}},   // narrower than one column: one column anyway
        {140, {1, 140}},
        {285, {1, 285}},   // two would need 286
        {286, {2, 140}},
        {392, {2, 193}},
        {432, {3, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(gridColumns(c.width, 140, 6), c.expected);
    }
}

TEST(NotesHeight, BetweenOneAndSixLines)
{
    // The arguments are the height of the text and of one line. Empty text still takes a line, and
    // 400 is cut to 6 * 17 = 102.
    EXPECT_EQ(FormLook::notesHeight(0, 17), 17);
    EXPECT_EQ(FormLook::notesHeight(51, 17), 51);
    EXPECT_EQ(FormLook::notesHeight(400, 17), 102);
}

TEST(CategoryButtonWidth, GivesWayDownToItsMinimum)
{
    EXPECT_EQ(FormLook::categoryButtonWidth(120, 300, 52), 120); // room to spare
    EXPECT_EQ(FormLook::categoryButtonWidth(120, 80, 52), 80);   // the name elides
    // The minimum wins over the space on offer, so the result may be wider than what is left.
    EXPECT_EQ(FormLook::categoryButtonWidth(120, 30, 52), 52);   // icon and chevron stay
}

TEST(PriorityOptions, LowToHighWithTheirColours)
{
    PriorityOptions options;
    QAbstractItemModelTester tester(&options,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(options.rowCount(), 3);
    const Palette* p = Palette::instance();
    const struct {
        int priority;
        const char* label;
        QColor color;
    } rows[] = {{1, "Низький", p->success()}, {2, "Звичайний", p->accent()},
                {3, "Важливо", p->danger()}};
    for (int i = 0; i < 3; ++i) {
        const QModelIndex at = options.index(i);
        EXPECT_EQ(at.data(PriorityOptions::PriorityRole).toInt(), rows[i].priority);
        EXPECT_EQ(at.data(PriorityOptions::LabelRole).toString(),
                  QString::fromUtf8(rows[i].label));
        EXPECT_EQ(at.data(PriorityOptions::ColorRole).value<QColor>(), rows[i].color);
    }
}

TEST(CategoryChoices, ButtonAndChipsFollowTheDraftsCategory)
{
    Store store(QStringLiteral(":memory:"));
    TaskDraft draft;
    draft.setCompose(true);
    CategoryChoices choices;
    QAbstractItemModelTester tester(&choices,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    choices.setStore(&store);
    choices.setDraft(&draft);
    // A reference into the store, which holds because this test leaves the projects alone. Row 0
    // is the chip for no category, so project i sits in row i + 1.
    const QList<Project>& projects = store.projects();
    ASSERT_FALSE(projects.isEmpty());
    ASSERT_EQ(choices.rowCount(), projects.size() + 1);

    const auto selectedRows = [&] {
        QList<int> rows;
        for (int i = 0; i < choices.rowCount(); ++i) {
            if (choices.index(i).data(CategoryChoices::SelectedRole).toBool())
                rows.append(i);
        }
        return rows;
    };

    // no category
    EXPECT_FALSE(choices.hasCurrent());
    EXPECT_EQ(choices.currentName(), "Без категорії");
    EXPECT_EQ(choices.currentIcon(), "folder");
    EXPECT_EQ(choices.index(0).data(CategoryChoices::IconRole).toString(), "circle.slash");
    EXPECT_EQ(selectedRows(), QList<int>{0});

    // a category of the store; typing elsewhere in the form leaves the chips alone
    QSignalSpy current(&choices, &CategoryChoices::currentChanged);
    QSignalSpy chips(&choices, &CategoryChoices::dataChanged);
    draft.setTitle("купити хліб");
    EXPECT_TRUE(chips.isEmpty());
    choices.pick(2);
    EXPECT_EQ(draft.projectId(), projects.at(1).id);
    EXPECT_EQ(current.size(), 1);
    // A single signal has to cover both the chip that loses the selection and the one that gains
    // it.
    EXPECT_EQ(chips.size(), 1);
    EXPECT_EQ(choices.currentName(), projects.at(1).name);
    EXPECT_EQ(choices.currentIcon(), projects.at(1).icon);
    EXPECT_EQ(choices.currentColor(), Palette::hex(projects.at(1).color));
    EXPECT_EQ(selectedRows(), QList<int>{2});

    // an id that names no category: shown as none, and no chip selected
    draft.setProjectId("gone");
    // Row 0 stands for an empty id only, so an unknown id leaves it unselected although the button
    // shows the same name.
    EXPECT_FALSE(choices.hasCurrent());
    EXPECT_EQ(choices.currentName(), "Без категорії");
    EXPECT_TRUE(selectedRows().isEmpty());

    choices.pick(0);
    EXPECT_EQ(draft.projectId(), "");
    EXPECT_EQ(selectedRows(), QList<int>{0});
}

TEST(CategoryChoices, AnEmptyStoreOffersOnlyNoCategory)
{
    Store store(QStringLiteral(":memory:"));
    // The loop runs over a copy, because deleting a project changes the store's own list.
    for (const Project& p : QList<Project>(store.projects()))
        store.deleteProject(p.id);
    CategoryChoices choices;
    choices.setStore(&store);
    EXPECT_EQ(choices.rowCount(), 1);
    EXPECT_TRUE(choices.index(0).data(CategoryChoices::IsNoneRole).toBool());
}

// Rows change in place where they can, so a title field being typed in keeps its delegate.
TEST(SubtaskModel, UpdatesInPlace)
{
    SubtaskModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Subtask a{"a", "перша", false}, b{"b", "друга", false}, c{"c", "третя", false};
    // Filled before the spies exist, so this first set() is not counted.
    model.set({a, b});
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);

    // In turn: a changed title and tick, a row added at the end, a row removed from the front.
    // Each gives one signal of its own kind and no reset.
    model.set({a, {"b", "друга!", true}});
    model.set({a, {"b", "друга!", true}, c});
    model.set({{"b", "друга!", true}, c});
    EXPECT_EQ(data.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(model.rows(), (QList<Subtask>{{"b", "друга!", true}, c}));
    // From b, c to c, a both the order and the members change in one call, and here the model
    // falls back to a reset.
    model.set({c, a});
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rows(), (QList<Subtask>{c, a}));
}
