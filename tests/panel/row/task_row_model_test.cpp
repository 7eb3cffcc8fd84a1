#include "panel/row/task_row_model.h"

#include "app/theme/palette.h"
#include "row_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

struct Row {
    TaskRowModel model;
    Row(RowWorld& w, const QString& id, bool linkable = true)
    {
        model.setStore(&w.store);
        model.setPanelState(&w.state);
        model.setTaskId(id);
        model.setLinkable(linkable);
    }
};

} // namespace

TEST(TaskRowModel, CompletingSetsJustDoneAndReopeningLeavesIt)
{
    RowWorld w;
    const QString a = w.add("Звіт");
    const QString b = w.add("Лист");
    Row rowA(w, a), rowB(w, b);

    rowA.model.toggleDone();
    EXPECT_FALSE(rowA.model.open());
    EXPECT_TRUE(w.task(a).completedAt.has_value());
    ASSERT_TRUE(w.state.justDone());
    EXPECT_EQ(*w.state.justDone(), (JustDone{a, "Звіт"}));

    rowB.model.toggleDone();
    rowA.model.toggleDone(); // reopening
    EXPECT_TRUE(rowA.model.open());
    EXPECT_EQ(w.state.justDone()->id, b);
}

TEST(TaskRowModel, TapExpandsOneRowOrTogglesTheSelection)
{
    RowWorld w;
    const QString a = w.add("A");
    const QString b = w.add("B");
    const QString done = w.add("C");
    w.store.setDone(done, true);
    Row rowA(w, a), rowB(w, b), rowDone(w, done);
    Row sheetRow(w, b, /*linkable=*/false);

    rowA.model.tap();
    EXPECT_EQ(w.state.expanded(), a);
    EXPECT_TRUE(rowA.model.expanded());
    rowB.model.tap();
    EXPECT_EQ(w.state.expanded(), b) << "expanding one row closes the other";
    EXPECT_FALSE(rowA.model.expanded());
    rowB.model.tap();
    EXPECT_EQ(w.state.expanded(), std::nullopt);
    rowDone.model.tap();
    EXPECT_EQ(w.state.expanded(), done) << "a done row still expands";
    w.state.setExpanded(std::nullopt);

    // With one task selected, a tap on a list row selects it too, done or not.
    rowA.model.toggleSelection();
    EXPECT_TRUE(rowB.model.selecting());
    rowB.model.tap();
    rowDone.model.tap();
    EXPECT_EQ(w.state.selected(), (QSet<QString>{a, b, done}));
    EXPECT_EQ(w.state.expanded(), std::nullopt);
    EXPECT_TRUE(rowB.model.selectBoxShown());
    EXPECT_FALSE(rowB.model.linkHandleShown());
    EXPECT_FALSE(rowDone.model.selectBoxShown());
    rowB.model.tap();
    EXPECT_EQ(w.state.selected(), (QSet<QString>{a, done}));

    // A day-sheet row (no link handler) expands instead.
    EXPECT_FALSE(sheetRow.model.selecting());
    sheetRow.model.tap();
    EXPECT_EQ(w.state.expanded(), b);
}

TEST(TaskRowModel, DragReportsInOrderAndDoneRowsAreInert)
{
    RowWorld w;
    const QString open = w.add("Open");
    const QString done = w.add("Done");
    w.store.setDone(done, true);
    QStringList calls;
    w.state.dragTask = [&](const QString& id, bool ended) {
        calls.append(QStringLiteral("dragTask %1 %2").arg(id == open ? "open" : id).arg(ended));
    };
    for (const QString& id : {open, done}) {
        Row row(w, id);
        QObject::connect(&row.model, &TaskRowModel::reorder,
                         [&](QPointF start, QPointF at, QPointF by, bool ended) {
                             calls.append(QStringLiteral("reorder %1,%2 %3,%4 %5,%6 %7")
                                              .arg(start.x()).arg(start.y()).arg(at.x()).arg(at.y())
                                              .arg(by.x()).arg(by.y()).arg(ended));
                         });
        row.model.drag({10, 20}, {10, 30}, {0, 10}, false);
        row.model.drag({10, 20}, {12, 40}, {2, 20}, true);
    }
    EXPECT_EQ(calls, (QStringList{"dragTask open 0", "reorder 10,20 10,30 0,10 0",
                                  "reorder 10,20 12,40 2,20 1", "dragTask open 1"}));
}

TEST(TaskRowModel, SubtaskToggleSavesAndCopiesReachTheClipboard)
{
    RowWorld w;
    const QString id = w.add("Покупки", [](TaskItem& t) {
        t.notes = "x";
        t.subtasks = subtasks(4, 1);
    });
    Row row(w, id);
    EXPECT_TRUE(row.model.peekShown());
    EXPECT_EQ(row.model.peekLines().size(), 3);
    EXPECT_EQ(row.model.peekMore(), "+1 ще");
    EXPECT_EQ(row.model.subtasksText(), "1/4");

    row.model.toggleSubtask("s2");
    EXPECT_TRUE(w.task(id).subtasks[2].done);
    EXPECT_EQ(row.model.subtasksText(), "2/4");
    const QList<TaskItem> before = w.store.tasks();
    row.model.toggleSubtask("gone");
    EXPECT_EQ(w.store.tasks(), before);

    row.model.copyTitle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Покупки");
    row.model.copyDetails();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Покупки\n\nx\n\n\u2713 Крок 1\n\u2022 Крок 2\n\u2713 Крок 3\n\u2022 Крок 4");

    // Expanded: the editor replaces the peek.
    row.model.tap();
    EXPECT_FALSE(row.model.peekShown());
}

TEST(TaskRowModel, CategoryColourAndMeta)
{
    RowWorld w;
    const Project home = w.category(3);
    const QString plain = w.add("Без категорії");
    const QString filed = w.add("Полити квіти", [&](TaskItem& t) { t.projectId = home.id; });
    Row rowPlain(w, plain), rowFiled(w, filed);
    EXPECT_EQ(rowPlain.model.categoryColor(), Palette::instance()->accent());
    EXPECT_FALSE(rowPlain.model.projectShown());
    EXPECT_EQ(rowFiled.model.categoryColor(), Palette::hex(home.color));
    EXPECT_EQ(rowFiled.model.projectName(), home.name);

    // A deleted category: accent colour, no category part.
    w.store.deleteProject(home.id);
    EXPECT_EQ(rowFiled.model.categoryColor(), Palette::instance()->accent());
    EXPECT_FALSE(rowFiled.model.projectShown());

    // Hovering shows the trailing controls of an open list row; linking keeps them.
    EXPECT_FALSE(rowPlain.model.trailingShown());
    QSignalSpy taskChanges(&rowPlain.model, &TaskRowModel::taskChanged);
    rowPlain.model.setHovering(true);
    EXPECT_EQ(taskChanges.count(), 0) << "hovering redraws the controls, not the task's parts";
    EXPECT_TRUE(rowPlain.model.trailingShown());
    EXPECT_TRUE(rowPlain.model.linkHandleShown());
    rowPlain.model.setHovering(false);
    rowPlain.model.setLinking(true);
    EXPECT_TRUE(rowPlain.model.trailingShown());
}
