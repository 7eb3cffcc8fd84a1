/*
 * Checks the model behind the categories sheet without any QML. The store owns the categories and
 * tasks, and its changes show in the rows as soon as a store call returns, so no test has to wait.
 * The model adds one editor on top: edit opens it and fills in a draft, the setters change only
 * that draft, and save writes it to the store. Cancel or opening another editor drops the draft,
 * and remove has to be called twice before it deletes.
 */
#include "app/window/panel_state.h"
#include "model/store.h"
#include "sheets/categories/categories_sheet_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

// A fresh in-memory store (with its 15 default categories) and a sheet model over it.
class CategoriesSheetModelTest : public ::testing::Test {
protected:
    // The model only points at the store and the panel state, and both have to be set before a
    // test reads rows or closes the sheet.
    void SetUp() override
    {
        model.setStore(&store);
        model.setPanelState(&state);
    }

    // An unknown name gives an empty id. Passed to edit, that would open the editor for a new
    // category, so a misspelt name does not fail here.
    QString idOf(const QString& name) const
    {
        for (const Project& p : store.projects())
            if (p.name == name)
                return p.id;
        return {};
    }
    QVariant role(int row, int role) const { return model.data(model.index(row), role); }
    // Returns -1 when no row has the id; role() then reads an invalid index and gives an empty
    // value.
    int rowOf(const QString& id) const
    {
        for (int i = 0; i < model.rowCount(); ++i)
            if (role(i, CategoriesSheetModel::IdRole).toString() == id)
                return i;
        return -1;
    }
    QString task(const QString& title, const QString& projectId)
    {
        Capture c;
        c.title = title;
        c.projectId = projectId;
        return store.addTask(c).value();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // tester goes before the model, and the model before the state and store it points at.
    Store store{QStringLiteral(":memory:")};
    PanelState state{std::nullopt, 0};
    CategoriesSheetModel model;
    // Watches each change of the model from here on and aborts the run when its signals and rows
    // disagree.
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST_F(CategoriesSheetModelTest, RowsFollowTheStoreWithTheirOpenTasks)
{
    ASSERT_EQ(model.rowCount(), 15);
    EXPECT_EQ(model.subtitle(), "15 · ті самі, що в Moxiwell на телефоні");
    const QString work = idOf("Work");
    const QString a = task("a", work);
    task("b", work);
    Capture loose;
    loose.title = "без категорії";
    store.addTask(loose);
    const int row = rowOf(work);
    // Three tasks are open, but the one without a category belongs to no row, so Work has 2. A
    // count of zero gives empty text, not "0".
    EXPECT_EQ(role(row, CategoriesSheetModel::OpenCountRole).toInt(), 2);
    EXPECT_EQ(role(row, CategoriesSheetModel::CountTextRole).toString(), "2 відкр.");
    EXPECT_EQ(role(rowOf(idOf("Home")), CategoriesSheetModel::CountTextRole).toString(), "");

    store.setDone(a, true); // completed elsewhere: the count drops at once
    EXPECT_EQ(role(row, CategoriesSheetModel::CountTextRole).toString(), "1 відкр.");
}

TEST_F(CategoriesSheetModelTest, OneEditorAtATimeAndOpeningAnotherDiscardsTheTyping)
{
    const QString work = idOf("Work");
    const QString home = idOf("Home");
    QSignalSpy focus(&model, &CategoriesSheetModel::focusName);
    model.edit(work);
    EXPECT_EQ(model.editing(), work);
    EXPECT_EQ(model.name(), "Work");
    EXPECT_EQ(model.color(), "#3B82F6");
    EXPECT_EQ(model.icon(), "briefcase.fill");
    model.setName("Робота нова");

    model.edit(home);
    EXPECT_EQ(model.name(), "Home");
    EXPECT_EQ(model.color(), "#FF5B1F");
    EXPECT_EQ(focus.count(), 2) << "the name field takes the keyboard each time";
    // Counting over all rows shows that the old row has closed too, which a look at the new row
    // alone would miss.
    int open = 0;
    for (int i = 0; i < model.rowCount(); ++i)
        open += role(i, CategoriesSheetModel::EditingRole).toBool() ? 1 : 0;
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(role(rowOf(home), CategoriesSheetModel::EditingRole).toBool());
    EXPECT_EQ(store.project(work)->name, "Work") << "the discarded typing was not written";

    model.edit(""); // the add row
    EXPECT_TRUE(model.editingNew());
    EXPECT_FALSE(role(rowOf(home), CategoriesSheetModel::EditingRole).toBool());
    EXPECT_EQ(model.name(), "");
    EXPECT_EQ(model.color(), "#78716C") << "the one palette colour the defaults leave";
    EXPECT_EQ(model.icon(), "folder.fill");
}

TEST_F(CategoriesSheetModelTest, BlankNamesAreNotSavedAndTrimmedNamesAreListedLast)
{
    model.edit("");
    for (const char* blank : {"", "   ", "\t "}) {
        model.setName(QString::fromUtf8(blank));
        EXPECT_FALSE(model.canSave());
        model.save(); // Return in the field saves regardless
        EXPECT_TRUE(model.editingNew()) << "the editor stays open";
    }
    EXPECT_EQ(store.projects().size(), 15);

    // The same editor is still open after the refused saves, so the draft can simply be corrected
    // and saved.
    model.setName("  Сад  ");
    model.setColor("#14B8A6");
    model.setIcon("leaf.fill");
    EXPECT_TRUE(model.canSave());
    model.save();
    EXPECT_EQ(model.editing(), "");
    ASSERT_EQ(store.projects().size(), 16);
    const Project added = store.projects().last();
    EXPECT_EQ(added.name, "Сад");
    EXPECT_EQ(added.color, "#14B8A6");
    EXPECT_EQ(added.icon, "leaf.fill");
    // Rows count from 0, so row 15 is the sixteenth and last: new categories go after the 15
    // defaults.
    EXPECT_EQ(role(15, CategoriesSheetModel::NameRole).toString(), "Сад");
    EXPECT_EQ(model.subtitle().left(3), "16 ");

    // Renaming keeps the place; a 500-character name with markup is stored as typed.
    const QString odd = QStringLiteral("<b>жирний</b> &amp; ") + QString(480, QChar(u'ж'));
    model.edit(added.id);
    model.setName(odd);
    model.save();
    // The 20 characters at the start and the 480 letters make 500, and all come back with the
    // markup and "&amp;" unchanged.
    EXPECT_EQ(store.project(added.id)->name, odd);
    EXPECT_EQ(role(15, CategoriesSheetModel::NameRole).toString(), odd);
}

TEST_F(CategoriesSheetModelTest, DeleteNeedsASecondTapAndKeepsTheTasks)
{
    const QString work = idOf("Work");
    const QString t = task("звіт", work);
    model.edit(work);
    EXPECT_EQ(model.deleteText(), "Видалити");
    // The first call only arms the deletion and changes the button's text.
    model.remove();
    EXPECT_TRUE(model.confirmDelete());
    EXPECT_EQ(model.deleteText(), "Точно видалити? Задачі залишаться");
    EXPECT_TRUE(store.project(work)) << "the first tap deletes nothing";

    model.cancel(); // cancel after the first tap, then reopen: asks again
    EXPECT_EQ(model.editing(), "");
    model.edit(work);
    EXPECT_EQ(model.deleteText(), "Видалити");

    // Cancel has disarmed the deletion, so two calls are needed again: the first arms it, the
    // second deletes.
    model.remove();
    model.remove();
    EXPECT_FALSE(store.project(work));
    EXPECT_EQ(model.editing(), "");
    EXPECT_EQ(model.rowCount(), 14);
    ASSERT_EQ(store.tasks().size(), 1);
    EXPECT_EQ(store.tasks().first().id, t);
    // The task outlives its category and its link is cleared, so no task points at a category that
    // is gone.
    EXPECT_EQ(store.tasks().first().projectId, std::nullopt);

    model.edit(""); // a new category's editor offers no delete
    // There is no stored category behind this editor, so even two calls have nothing to delete.
    model.remove();
    model.remove();
    EXPECT_EQ(model.rowCount(), 14);
}

TEST_F(CategoriesSheetModelTest, NoCategoriesAndAnEditedCategoryThatVanishes)
{
    const QString work = idOf("Work");
    model.edit(work);
    model.setName("typed");
    // The loop runs over a copy because each deletion changes the store's own list.
    for (const Project& p : QList<Project>(store.projects())) // deleted elsewhere (a sync)
        store.deleteProject(p.id);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.subtitle().left(2), "0 ");
    model.edit(work); // its row is gone: nothing to open
    model.edit("");
    EXPECT_TRUE(model.editingNew());
    // The suggested colour depends on those in use: with the 15 defaults it was #78716C, and with
    // no categories it is #FF5B1F.
    EXPECT_EQ(model.color(), "#FF5B1F");
}

TEST_F(CategoriesSheetModelTest, CloseClearsTheSheet)
{
    // The sheet starts unset, so it has to be opened first or the check after close would pass
    // without any effect.
    state.setSheet(PanelSheet::Categories);
    model.close();
    EXPECT_EQ(state.sheet(), std::nullopt);
}
