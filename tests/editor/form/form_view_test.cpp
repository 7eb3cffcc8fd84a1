/*
 * Loads the real QML form into an offscreen window and checks it from outside, by item geometry,
 * by properties and by what reaches the store. The fixture fills a store with one task that uses
 * nearly every field, and open() puts a scene around it and renders once so that positions are
 * settled. Tests then look items up by objectName, and the interactive one sends mouse and key
 * events through the window and reads the task back from the store. The palette is shared by the
 * whole process, so tests that switch it to light rely on TearDown to switch it back.
 */
#include "app/window/staging.h"
#include "app/theme/palette.h"
#include "editor/form/form_look.h"
#include "model/store.h"
#include "support/render.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;
using moxiwell::test::OffscreenView;

namespace {

// The form about as wide as the panel shows it (600 points), on the panel's background.
const QByteArray editorScene = R"(
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Editor.Form
Rectangle {
    id: scene
    required property Store store
    required property Staging staging
    required property string taskId
    property bool withPin: false
    property string pinned
    property real formWidth: 600
    width: 640; height: 560
    color: AppPalette.background
    TaskEditor {
        objectName: "form"
        x: 20; y: 20; width: scene.formWidth
        store: scene.store
        staging: scene.staging
        taskId: scene.taskId
        pinToDesk: scene.withPin ? (id) => { scene.pinned = id } : null
    }
})";

// Hosts TaskFields directly, with a compose draft made inside the scene, so there is no taskId to
// pass. A pin action is handed down on purpose: the pin button has to stay hidden because of
// compose, not because the action is missing.
const QByteArray composeScene = R"(
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Editor.Draft
import Moxiwell.Editor.Form
Rectangle {
    id: scene
    required property Store store
    required property Staging staging
    property real formWidth: 600
    width: 640; height: 400
    color: AppPalette.background
    TaskFields {
        objectName: "form"
        x: 20; y: 20; width: scene.formWidth
        store: scene.store
        staging: scene.staging
        draft: TaskDraft { compose: true }
        pinToDesk: (id) => {}
    }
})";

// Shared state for the scenes: the store and staging they are given, the id of the single task,
// and the view now open.
struct FormView : ::testing::Test {
    Store store{QStringLiteral(":memory:")};
    Staging staging;
    QString id;
    // Declared after the store and staging so that it is destroyed before them, as the QML objects
    // in it hold pointers to both.
    std::unique_ptr<OffscreenView> view;

    void SetUp() override
    {
        id = *store.addTask(Capture{.title = "Підготувати звіт", .priority = 3});
        TaskItem t = store.tasks().first();
        t.notes = "Цифри за березень\nі графік";
        t.projectId = store.projects().at(1).id;
        const Calendar& cal = store.calendar();
        // Set at an exact time of day, so the test that moves the task to tomorrow can compare the
        // due time exactly.
        t.dueAt = cal.setTime(cal.startOfDay(nowMs()), 10, 0, 0); // today at 10:00
        t.remindBefore = 15;
        // One done and one open, in this order: the lookups by name expect to meet the done row
        // first.
        t.subtasks = {{"s1", "Зібрати дані", true}, {"s2", "Написати висновки", false}};
        store.update(t);
    }
    // Runs after failed tests too, so a light palette cannot leak into the next test.
    void TearDown() override { Palette::instance()->setLight(false); }

    // Replaces the current view with a new one showing the scene. The store and staging are added
    // here because the scenes declare them as required properties, which must have values at
    // creation. Other required ones, such as taskId, come in through extra. Rendering once lets
    // the layouts settle before a test measures them. It uses EXPECT because gtest's ASSERT macros
    // only work in functions that return void.
    QQuickItem* open(const QByteArray& scene, QVariantMap extra = {})
    {
        view = std::make_unique<OffscreenView>(QSize(640, 560));
        extra.insert("store", QVariant::fromValue(&store));
        extra.insert("staging", QVariant::fromValue(&staging));
        QQuickItem* root = view->load(scene, extra);
        EXPECT_TRUE(root);
        EXPECT_TRUE(view->render());
        return root;
    }
    // Searches the current scene afresh on each call and names the missing item when there is
    // none. Pointers obtained before another open() belong to the old view and must not be used
    // after it.
    QQuickItem* find(const char* name) const
    {
        QQuickItem* item = findItem(view->root(), QString::fromUtf8(name));
        EXPECT_TRUE(item) << name;
        return item;
    }
    QRectF rect(const char* name) const { return view->rectOf(find(name)); }
    // A copy of the fixture's single task. It needs that task to exist, so checks after a delete
    // look at the list itself.
    [[nodiscard]] TaskItem stored() const { return store.tasks().first(); }
};

} // namespace

TEST_F(FormView, EditorLayoutInBothAppearances)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        open(editorScene, {{"taskId", id}});

        const QRectF form = rect("form");
        EXPECT_EQ(form.width(), 600);
        const QRectF title = rect("titleField");
        EXPECT_EQ(title.left() - form.left(), 14);
        EXPECT_EQ(title.top() - form.top(), 14);
        // The form keeps a margin of 14 on both sides, hence the 28 taken off its width here and
        // in later tests.
        EXPECT_EQ(title.width(), 600 - 28);
        EXPECT_EQ(rect("notesField").top(), title.bottom() + 10);
        EXPECT_EQ(rect("dateRow").height(), 28);
        EXPECT_EQ(rect("subtaskCheck").size(), QSizeF(18, 18));
        // Several rows carry this name, and the lookup gives the first of them.
        QQuickItem* doneTitle = find("subtaskTitle"); // the first subtask is done
        EXPECT_TRUE(doneTitle->property("font").value<QFont>().strikeOut());
        EXPECT_EQ(doneTitle->property("color").value<QColor>(),
                  Palette::instance()->tertiaryText());

        const QRectF actions = rect("actionRow");
        EXPECT_EQ(form.bottom() - actions.bottom(), 14); // grid closed: the row is last
        EXPECT_EQ(rect("categoryButton").height(), 28);
        EXPECT_EQ(rect("categoryButton").left(), actions.left());
        EXPECT_EQ(rect("priority:2").height(), 28);
        EXPECT_EQ(rect("priorityPicker").left(), rect("categoryButton").right() + 8);
        EXPECT_EQ(rect("deleteButton").size(), QSizeF(30, 30));
        EXPECT_EQ(rect("deleteButton").right(), actions.right());
        EXPECT_FALSE(find("pinButton")->isVisible()); // no pin action handed down
        EXPECT_FALSE(find("categoryGrid")->isVisible());
        view->writePng(light ? "form-editor-light" : "form-editor-dark");
    }
}

TEST_F(FormView, StagedCategoriesOpenTheGridAtOnce)
{
    // Set before the form is created, since that is when the form reads it. Setting it after
    // open() would leave the grid closed.
    staging.setSnapshotCategoriesOpen(true);
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        open(editorScene, {{"taskId", id}, {"withPin", true}});
        QQuickItem* grid = find("categoryGrid");
        EXPECT_TRUE(grid->isVisible());
        EXPECT_EQ(rect("categoryGrid").top(), rect("actionRow").bottom() + 10);
        EXPECT_EQ(rect("chip:0").height(), 32);
        // The content is 600 - 28 = 572 wide. Three columns fit, as four would need 4 * 140 + 18 =
        // 578, and each is (572 - 12) / 3, about 186.67.
        const GridColumns columns = gridColumns(600 - 28, 140, 6);
        ASSERT_EQ(columns.count, 3);
        EXPECT_DOUBLE_EQ(rect("chip:1").left() - rect("chip:0").left(), columns.width + 6);
        // With three columns, chip 3 is the first of the second row, straight below chip 0.
        EXPECT_EQ(rect("chip:3").top(), rect("chip:0").bottom() + 6);
        EXPECT_EQ(rect("pinButton").right() + 8, rect("deleteButton").left());
        EXPECT_EQ(rect("form").bottom(), rect("categoryGrid").bottom() + 14);
        view->writePng(light ? "form-editor-categories-light" : "form-editor-categories-dark");
    }
    staging.setSnapshotCategoriesOpen(false); // read once, when the form is created
    EXPECT_TRUE(find("categoryGrid")->isVisible());
    EXPECT_EQ(find("categoryGrid")->opacity(), 1);
}

TEST_F(FormView, ComposeHasNoTitleNoPinNoDelete)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        open(composeScene);
        EXPECT_FALSE(find("titleField")->isVisible());
        EXPECT_FALSE(find("pinButton")->isVisible());
        EXPECT_FALSE(find("deleteButton")->isVisible());
        // The hidden title leaves no gap behind: the notes move up to the top margin.
        EXPECT_EQ(rect("notesField").top() - rect("form").top(), 14);
        // no category yet, normal priority
        const Palette* p = Palette::instance();
        EXPECT_EQ(find("categoryName")->property("text").toString(), "Без категорії");
        EXPECT_EQ(find("categoryName")->property("color").value<QColor>(), p->secondaryText());
        EXPECT_EQ(find("categoryButton")->property("color").value<QColor>(), p->surface());
        EXPECT_EQ(find("priority:2")->property("color").value<QColor>(), p->accent());
        // A priority that is not chosen shows its own colour as a faint tint. Comparing rgba()
        // uses eight bits a channel, so tiny rounding differences in the alpha do not count.
        QColor low = p->success();
        low.setAlphaF(0.13f);
        EXPECT_EQ(find("priority:1")->property("color").value<QColor>().rgba(), low.rgba());
        view->writePng(light ? "form-compose-light" : "form-compose-dark");
    }
}

// Where the row is too narrow for everything (the editor of a list row is 464 wide), the
// category button gives way and its name elides; the picker keeps its size and nothing
// overlaps. The compose width is the panel's content width.
TEST_F(FormView, ActionRowFitsNarrowWidths)
{
    TaskItem t = stored();
    t.priority = Priority::High;
    store.update(t);
    // Renames the category the fixture's task is in, passing its colour and icon back unchanged,
    // so the button has a label too long for the row.
    store.saveProject(store.projects().at(1).id, "Дуже довга назва категорії для перевірки",
                      store.projects().at(1).color, store.projects().at(1).icon);
    // The scene is held by pointer, and its address later tells editor cases from compose cases.
    struct Case {
        const char* name;
        const QByteArray* scene;
        qreal width;
        bool withPin;
    };
    const Case cases[] = {
        {"editor-464", &editorScene, 464, true},
        {"editor-464-nopin", &editorScene, 464, false},
        {"editor-600", &editorScene, 600, true},
        {"compose-464", &composeScene, 464, false},
        {"compose-668", &composeScene, 668, false},
    };
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (light ? " light" : " dark"));
            // Drops the old window before the next is built. Assigning in open() alone would keep
            // both alive for a moment.
            view.reset();
            const bool editor = c.scene == &editorScene;
            open(*c.scene, editor ? QVariantMap{{"taskId", id}, {"withPin", c.withPin}, {"formWidth", c.width}}
                                  : QVariantMap{{"formWidth", c.width}});
            const QRectF row = rect("actionRow");
            EXPECT_EQ(row.width(), c.width - 28);
            QQuickItem* picker = find("priorityPicker");
            // Equal to the implicit width means the row did not squeeze the picker.
            EXPECT_EQ(picker->width(), picker->implicitWidth());
            QList<std::pair<const char*, QRectF>> parts;
            for (const char* name : {"categoryButton", "priorityPicker", "pinButton", "deleteButton"}) {
                // Hidden buttons take no part in the layout, so their rectangles would only
                // confuse the overlap check.
                if (find(name)->isVisible())
                    parts.append({name, rect(name)});
            }
            // The category button and picker show in every case, the editor adds delete, and a pin
            // action adds the pin: 4, 3 or 2 parts. The count keeps the loops below from passing
            // on too few items.
            EXPECT_EQ(parts.size(), 2 + int(editor) + int(editor && c.withPin));
            // Each part must lie inside the row, and starting j at i + 1 compares each pair once.
            // Rectangles that only share an edge do not count as intersecting.
            for (qsizetype i = 0; i < parts.size(); ++i) {
                EXPECT_TRUE(row.contains(parts[i].second)) << parts[i].first;
                for (qsizetype j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(parts[i].second.intersects(parts[j].second))
                        << parts[i].first << " over " << parts[j].first;
            }
            // The long name does not fit any of these widths: it elides, the button keeps
            // its icon and chevron and ends 8 before the picker.
            if (editor) {
                // Only the editor's task has the long category. The compose draft has none and
                // shows the short label for no category.
                EXPECT_TRUE(find("categoryName")->property("truncated").toBool());
            }
            EXPECT_GE(rect("categoryButton").width(), 50);
            EXPECT_EQ(rect("priorityPicker").left(), rect("categoryButton").right() + 8);
            view->writePng(QString("form-actions-%1-%2").arg(c.name, light ? "light" : "dark"));
        }
    }
}

// Works through the controls in one session, with each step building on the state the last one
// left.
TEST_F(FormView, ControlsWriteThroughTheDraft)
{
    QQuickItem* root = open(editorScene, {{"taskId", id}, {"withPin", true}});
    // The position is read at the moment of the click, so a control that moved since the last step
    // is still hit in its centre.
    auto click = [&](const char* name) {
        const QRectF r = rect(name);
        QTest::mouseClick(&view->window(), Qt::LeftButton, {}, r.center().toPoint());
    };

    click("priority:1");
    EXPECT_EQ(stored().priority, Priority::Low);

    click("categoryButton");
    // The grid fades in, and the wait runs the event loop until it is fully shown, so that the
    // chip is ready for the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("categoryGrid")->opacity() == 1; }));
    click("chip:0");
    // Choosing no category reaches the store as an absent value, not as an empty id.
    EXPECT_FALSE(stored().projectId.has_value());
    // Picking a chip also closes the grid, which takes a moment, so this waits too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find("categoryGrid")->isVisible(); }));

    click("subtaskCheck"); // the first subtask, done: now open
    EXPECT_FALSE(stored().subtasks.at(0).done);

    click("dateTomorrow"); // the date row writes through the draft too
    const Calendar& cal = store.calendar();
    EXPECT_EQ(stored().dueAt, cal.setTime(cal.addDays(cal.startOfDay(nowMs()), 1), 10, 0));
    // Moving the day keeps the reminder the fixture set.
    EXPECT_EQ(stored().remindBefore, 15);
    click("dateClear");
    EXPECT_FALSE(stored().dueAt.has_value());

    click("pinButton");
    // The scene's pin function writes the id it receives into this property, which shows that the
    // button passes the task's own id.
    EXPECT_EQ(root->property("pinned").toString(), id);

    // Keys go to the item with focus, and End puts the cursor behind the last letter so that the
    // text is appended.
    find("titleInput")->forceActiveFocus();
    QTest::keyClick(&view->window(), Qt::Key_End);
    for (const char c : {' ', '!'})
        QTest::keyClick(&view->window(), c);
    // After the space alone the store holds the title trimmed, while the field keeps the space.
    // Were the trimmed copy taken back, the result would lack the space before the exclamation
    // mark.
    EXPECT_EQ(stored().title, "Підготувати звіт !");

    find("notesInput")->forceActiveFocus();
    // The notes have two lines, and End alone would stop at the end of the current one.
    QTest::keyClick(&view->window(), Qt::Key_End, Qt::ControlModifier);
    for (const char c : {'a', 'b', 'c'})
        QTest::keyClick(&view->window(), c);
    EXPECT_TRUE(stored().notes.endsWith("abc"));

    // Comes last, since the steps above need the task.
    click("deleteButton");
    EXPECT_TRUE(store.tasks().isEmpty());
}

// Fields the user leaves alone show what reaches the store meanwhile; the notes grow to six
// lines and then scroll.
TEST_F(FormView, FollowsTheStoreAndCapsTheNotesAtSixLines)
{
    open(editorScene, {{"taskId", id}});
    // Taken from the fixture's two-line text, so the test does not depend on the font's line
    // height.
    const qreal oneLine = rect("notesField").height() / 2; // the notes hold two lines
    TaskItem t = stored();
    t.notes = "1\n2\n3\n4\n5\n6\n7\n8\n9";
    store.update(t);
    EXPECT_EQ(find("notesInput")->property("text").toString(), t.notes);
    // The text follows the store at once, but the field's new height is measured only after
    // another render.
    ASSERT_TRUE(view->render());
    // Nine lines are cut to six. The tolerance of 1 allows for rounding in the measured line.
    EXPECT_NEAR(rect("notesField").height(), 6 * oneLine, 1);
}

// Files that import QtQuick.Controls before Moxiwell get the form's check box.
TEST_F(FormView, CheckBoxIsTheModulesAfterTheControls)
{
    // When two imports offer the same type name, QML takes the later one. The control of that name
    // has no done or size property, so the scene would not even load with it. The store and
    // staging are declared only because open() passes them to each scene.
    QQuickItem* root = open(R"(
import QtQuick
import QtQuick.Controls
import Moxiwell.App.Window
import Moxiwell.Editor.Form
Item {
    required property Store store
    required property Staging staging
    width: 40; height: 40
    CheckBox { objectName: "box"; done: true; size: 24 }
})");
    ASSERT_TRUE(root);
    EXPECT_EQ(rect("box").size(), QSizeF(24, 24));
    EXPECT_TRUE(find("box")->property("done").toBool());
}

TEST_F(FormView, CheckBoxMeasures)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        // Two boxes at the default size are measured. The two at 64 have no name and appear only
        // in the picture.
        open(R"(
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Editor.Form
Rectangle {
    required property Store store
    required property Staging staging
    width: 200; height: 90
    color: AppPalette.raised
    Row {
        x: 10; y: 10; spacing: 10
        CheckBox { objectName: "open"; done: false }
        CheckBox { objectName: "done"; done: true }
        CheckBox { done: false; size: 64 }
        CheckBox { done: true; size: 64 }
    }
})");
        // From here on this local name hides the fixture's open(), so the scene has to be loaded
        // above it.
        QQuickItem* open = find("open");
        QQuickItem* done = find("done");
        EXPECT_EQ(rect("open").size(), QSizeF(18, 18));
        // Searched from the box itself, because each box has parts with these same names.
        QQuickItem* outline = findItem(open, "outline");
        EXPECT_DOUBLE_EQ(outline->property("radius").toReal(), 6.12);
        EXPECT_EQ(outline->opacity(), 1);
        EXPECT_FALSE(findItem(open, "tick")->isVisible());
        EXPECT_FALSE(findItem(open, "fill")->isVisible());

        EXPECT_TRUE(findItem(done, "fill")->isVisible());
        // The outline of a done box is faded out rather than made invisible, so its opacity is
        // what to check.
        EXPECT_EQ(findItem(done, "outline")->opacity(), 0);
        QQuickItem* tick = findItem(done, "tick");
        EXPECT_TRUE(tick->isVisible());
        EXPECT_DOUBLE_EQ(tick->property("lineWidth").toReal(), 2.7);
        // Moves the tick into the box's own coordinates, so the box's place in the row drops out.
        const QRectF tickRect = view->rectOf(tick).translated(-view->rectOf(done).topLeft());
        // Adding and taking off the box's offset can leave a tiny floating-point error, hence the
        // tolerance.
        EXPECT_NEAR(tickRect.left(), 4.68, 1e-9);
        EXPECT_NEAR(tickRect.width(), 8.64, 1e-9);
        view->writePng(light ? "form-checkbox-light" : "form-checkbox-dark");
    }
}

// The way an expanded row hosts the editor: created by a Loader when the row expands.
TEST_F(FormView, EditorInALoader)
{
    // The Loader has a width but no height: it stretches the editor to 600 and takes its height
    // from the editor's implicit height.
    open(R"(
import QtQuick
import Moxiwell.App.Window
import Moxiwell.Editor.Form
Item {
    id: scene
    required property Store store
    required property Staging staging
    required property string taskId
    width: 640; height: 560
    Loader {
        objectName: "slot"
        width: 600
        sourceComponent: TaskEditor {
            store: scene.store
            staging: scene.staging
            taskId: scene.taskId
        }
    }
})",
         {{"taskId", id}});
    EXPECT_EQ(find("titleInput")->property("text").toString(), "Підготувати звіт");
    EXPECT_EQ(rect("slot").width(), 600);
    // An expanding row can only make room if the editor reports a height of its own. The bound is
    // loose, so small layout changes do not break it.
    EXPECT_GT(find("slot")->property("implicitHeight").toReal(), 200);
}
