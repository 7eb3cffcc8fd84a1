// The categories sheet rendered offscreen over a store on a temporary file: the list, an
// open editor, clicks and typing as a user makes them, PNGs in both appearances.
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "support/render.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;
using moxiwell::test::OffscreenView;

namespace {

// The root's two required properties have no default, so both have to be passed in when the scene
// is loaded. The root has the size of the offscreen view, so item positions match window
// positions.
const QByteArray scene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Sheets.Categories
    Rectangle {
        width: 700; height: 620
        color: AppPalette.background
        required property Store store
        required property PanelState panel
        CategoriesSheet { anchors.fill: parent; store: parent.store; state: parent.panel }
    })";

// Each test gets its own store, seeded with a few tasks, and a rendered scene over it. Tests find
// items by object name, act on them through window events, and then read both the items and the
// store.
class CategoriesSheetView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<Store>(dir.filePath("orbel.db"));
        for (const Project& p : QList<Project>(store->projects())) { // each add reloads
            Capture c;
            c.title = "задача";
            c.projectId = p.id;
            // Work passes this check and the next one, so it gets two tasks while Home and
            // Shopping get one each: 4 in all, a total that the deletion test relies on.
            if (p.name == "Work" || p.name == "Home" || p.name == "Shopping")
                store->addTask(c);
            if (p.name == "Work")
                store->addTask(c);
        }
        ASSERT_TRUE(view.load(scene, {{"store", QVariant::fromValue(store.get())},
                                      {"panel", QVariant::fromValue(&state)}}));
        // Items have their final places only after a render, and clicks are aimed by those places.
        ASSERT_TRUE(view.render());
    }
    // The palette is shared by the whole process, so a test that stops while it is light must not
    // leave it so for the next one.
    void TearDown() override { Palette::instance()->setLight(false); }

    QString idOf(const QString& name) const
    {
        for (const Project& p : store->projects())
            if (p.name == name)
                return p.id;
        return {};
    }
    // Clicks the middle of an item through the window, so the event takes the normal path and a
    // disabled item ignores it. A failed assertion here leaves only this helper, and the test goes
    // on.
    void click(const QString& name)
    {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          view.rectOf(item).center().toPoint());
        settle();
    }
    // Renders, after deleting the items a Loader let go of (they would still be found).
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(view.render());
    }
    // Writes the scene once dark and once light. Each switch needs a new render before the picture
    // shows it, and the last one brings back the dark look for the checks that follow.
    void shoot(const QString& name)
    {
        EXPECT_TRUE(view.writePng(name + "_dark"));
        Palette::instance()->setLight(true);
        ASSERT_TRUE(view.render());
        EXPECT_TRUE(view.writePng(name + "_light"));
        Palette::instance()->setLight(false);
        ASSERT_TRUE(view.render());
    }
    // Types the text into the focused item, one character at a time, as a keyboard would.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // The key code is 0 and the character travels as the event's text, so Cyrillic needs
            // no keyboard layout. Characters beyond 16 bits would be split into two events here.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(&view.window(), &press);
            QGuiApplication::sendEvent(&view.window(), &release);
        }
    }
    QQuickItem* find(const QString& name) const { return findItem(view.root(), name); }
    QQuickItem* rowOf(const QString& name) { return find("category_" + idOf(name)); }
    QQuickItem* editor() { return find("categoryEditor"); }

    // Members are destroyed in reverse order: the view first, while the store and state its items
    // use still exist, and the directory last, after the store has closed its file.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    PanelState state{std::nullopt, 0};
    OffscreenView view{QSize(700, 620)};
};

} // namespace

TEST_F(CategoriesSheetView, ListsCategoriesWithOpenCounts)
{
    EXPECT_EQ(find("sheetSubtitle")->property("text").toString(),
              "15 · ті самі, що в Moxiwell на телефоні");
    // Each row has an item called "categoryCount", so the search starts at the row and not at the
    // root.
    const auto count = [&](const QString& name) {
        return findItem(rowOf(name), "categoryCount")->property("text").toString();
    };
    EXPECT_EQ(count("Work"), "2 відкр.");
    EXPECT_EQ(count("Home"), "1 відкр.");
    EXPECT_EQ(count("Travel"), "");
    // The list scrolls inside its 440 points; the card itself fits.
    EXPECT_EQ(find("categoriesScroll")->height(), 440);
    EXPECT_FALSE(find("categoriesCard")->property("scrolls").toBool());
    const QRectF add = view.rectOf(find("categoryAddRow"));
    const QRectF first = view.rectOf(rowOf("Work"));
    // Work is the first category, and its row starts 6 points below the row that adds a new one.
    EXPECT_EQ(first.top(), add.bottom() + 6);
    EXPECT_EQ(add.width(), 564);
    shoot("categories_list");
}

TEST_F(CategoriesSheetView, EditorOpensInPlaceAndFollowsTheChosenColourAndIcon)
{
    click("category_" + idOf("Work")); // the first row: its editor stays in view
    ASSERT_NE(editor(), nullptr);
    auto* field = find("categoryNameField");
    EXPECT_EQ(field->property("text").toString(), "Work");
    // The field has the focus without a click, so typing can start at once; the tests that type
    // rely on this.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(find("categoryDelete")->isVisible());

    click("swatch#A855F7");
    click("iconCell_star.fill");
    EXPECT_EQ(find("iconCell_house.fill")->property("color").value<QColor>(), Palette::instance()->raised());
    auto* badge = find("editorBadge");
    EXPECT_EQ(badge->property("tint").value<QColor>(), QColor("#A855F7"));
    EXPECT_EQ(find("iconCell_star.fill")->property("color").value<QColor>(),
              QColor("#A855F7"));
    // Briefcase was the category's own icon. Its plain background shows that the choice moved to
    // the star and that the two are not both marked.
    EXPECT_EQ(find("iconCell_briefcase.fill")->property("color").value<QColor>(),
              Palette::instance()->raised());
    // The 14 icon columns fit the editor.
    const QRectF grid = view.rectOf(find("iconCell_star.fill")->parentItem());
    EXPECT_LE(grid.right(), view.rectOf(editor()).right() - 14);
    shoot("categories_editor");

    // By now the draft has a new colour and icon, so the store check below would notice if either
    // had been written before saving.
    click("categoryCancel");
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(store->project(idOf("Work"))->color, "#3B82F6") << "cancel writes nothing";
}

TEST_F(CategoriesSheetView, LongAndMarkupNamesLayOutAndSaveAsTyped)
{
    click("categoryAddRow");
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(find("categorySave")->isEnabled()) << "empty name";
    const QString name = QStringLiteral("<b>Жирно</b> <i>&amp;</i> ") + QString(474, QChar(u'я'));
    // The markup at the start has 26 characters, and 474 letters bring it to 500.
    ASSERT_EQ(name.size(), 500);
    type(name);
    EXPECT_TRUE(find("categorySave")->isEnabled());
    // Return goes to the focused name field and saves without the button. The key press does not
    // pass through click(), so settle() has to be called here to clear away the closed editor.
    QTest::keyClick(&view.window(), Qt::Key_Return);
    settle();
    EXPECT_EQ(editor(), nullptr);
    ASSERT_EQ(store->projects().size(), 16);
    EXPECT_EQ(store->projects().last().name, name);

    QQuickItem* row = find("category_" + store->projects().last().id);
    ASSERT_NE(row, nullptr);
    auto* label = findItem(row, "categoryName");
    EXPECT_EQ(label->property("text").toString(), name);
    // As plain text the tags show as typed; with automatic format detection the label could render
    // them as bold and italic.
    EXPECT_EQ(label->property("textFormat").toInt(), 0) << "Text.PlainText";
    EXPECT_EQ(row->height(), rowOf("Work")->height()) << "one line, like every row";
    EXPECT_LE(view.rectOf(label).right(), view.rectOf(row).right());
    // The name is far wider than the row, so the label has to cut it short to stay on one line.
    EXPECT_TRUE(label->property("truncated").toBool());
    QQuickItem* scroll = find("categoriesScroll");
    // The new category is last in the list and out of sight. Content height minus visible height
    // is the furthest scroll position, which brings the end of the list into the picture.
    scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("categories_long_name_dark"));
}

TEST_F(CategoriesSheetView, BlankNameKeepsTheEditorAndDeleteTakesTwoTaps)
{
    click("categoryAddRow");
    type("   ");
    click("categorySave"); // disabled: ignored
    // Return does not depend on the button being enabled, so the blank name has to be refused by
    // the save itself.
    QTest::keyClick(&view.window(), Qt::Key_Return);
    settle();
    EXPECT_NE(editor(), nullptr);
    EXPECT_EQ(store->projects().size(), 15);

    const QString work = idOf("Work");
    // Clicking another row closes the add editor and drops its blank draft without asking.
    click("category_" + work); // moves the editor
    click("categoryDelete");
    // The label is found as the first child of the button, so a new item placed before it in the
    // QML would break this check.
    auto* text = find("categoryDelete")->childItems().first();
    EXPECT_EQ(text->property("text").toString(), "Точно видалити? Задачі залишаться");
    EXPECT_TRUE(store->project(work));
    click("categoryDelete");
    EXPECT_FALSE(store->project(work));
    EXPECT_EQ(editor(), nullptr);
    // The seeded total is 2 for Work, 1 for Home and 1 for Shopping, and it is still 4 after Work
    // is deleted.
    EXPECT_EQ(store->tasks().size(), 4) << "its two tasks stay";

    // The state starts with no sheet, so one is set here to give the close button something to
    // clear.
    state.setSheet(PanelSheet::Categories);
    click("sheetClose");
    EXPECT_EQ(state.sheet(), std::nullopt);
}
