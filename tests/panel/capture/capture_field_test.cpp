/*
 * Drives the capture field in an offscreen window with real key presses and mouse clicks, then
 * checks geometry, focus, the field's model and the tasks that reach the store. Each scene loads a
 * small QML document that is handed the rig's store, panel state, staging and dictation, so the
 * tests and the field work on the same objects. After a change, the view is rendered before items
 * are looked up, because chips and the composer's form come and go with the model. Light and dark
 * are a setting of the shared palette, which each scene sets on creation and returns to dark at
 * its end.
 */
#include "capture_test_support.h"

#include "app/theme/palette.h"
#include "support/render.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Types the text into the window's focused item, one character a key press.
void type(QWindow* window, const QString& text)
{
    // The inserted character comes from the event's text, so Cyrillic letters need no key code.
    // Each QChar is one press, and the window passes it to whichever item has focus, so callers
    // must set the focus first.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, c == u' ' ? Qt::Key_Space : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

// The field as the panel's content holds it: 660 wide at the top of a card-coloured scene.
struct FieldScene : CaptureRig {
    // As a member of the derived struct, the view is destroyed before the rig's objects, so the
    // QML scene does not outlive what it refers to.
    OffscreenView view{QSize(700, 400)};
    QQuickItem* field = nullptr;

    explicit FieldScene(bool light = false)
    {
        // Set before loading, so the scene is built in the right colours from the start.
        Palette::instance()->setLight(light);
        // Required properties have no default, so the four objects must be passed as initial
        // values or the scene cannot be created.
        field = view.load(R"(
            import QtQuick
            import Moxiwell.App.Dictation
            import Moxiwell.App.Theme
            import Moxiwell.App.Window
            import Moxiwell.Panel.Capture
            Rectangle {
                id: scene
                required property Store store
                required property PanelState panelState
                required property Staging staging
                required property Dictation dictation
                width: 700
                height: 400
                color: AppPalette.background
                CaptureField {
                    objectName: "field"
                    x: 20
                    y: 20
                    width: 660
                    store: scene.store
                    state: scene.panelState
                    staging: scene.staging
                    dictation: scene.dictation
                }
            })",
                          {{"store", QVariant::fromValue(&store)},
                           {"panelState", QVariant::fromValue(&state)},
                           {"staging", QVariant::fromValue(&staging)},
                           {"dictation", QVariant::fromValue(&dictation)}});
        view.render();
    }
    ~FieldScene() { Palette::instance()->setLight(false); }

    CaptureModel* fieldModel() const
    {
        return view.find(QStringLiteral("field"))
            ->property("model")
            .value<CaptureModel*>();
    }
    // The result can be null for an item that does not exist at the moment, so tests assert it
    // before asking for its rectangle.
    QQuickItem* item(const char* name) const { return view.find(QString::fromUtf8(name)); }
    QRectF rect(const char* name) const { return view.rectOf(item(name)); }
};

} // namespace

TEST(CaptureField, RowLayoutAndChipsInBothAppearances)
{
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        FieldScene scene(light);
        ASSERT_TRUE(scene.field);
        CaptureModel* model = scene.fieldModel();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->dictation(), &scene.dictation);
        EXPECT_TRUE(model->findChildren<Dictation*>().isEmpty()); // none of its own made
        EXPECT_TRUE(scene.item("placeholder")->isVisible());
        scene.view.render();
        // The pictures are for looking at; no check here reads them.
        scene.view.writePng(light ? QStringLiteral("capture_field_empty_light")
                                  : QStringLiteral("capture_field_empty_dark"));

        // The line holds "завтра 9:30", "#Personal" and "!", three marks that become the three
        // chips below.
        model->setText(QStringLiteral("Купити молоко завтра 9:30 #Personal !"));
        scene.view.render();
        scene.view.writePng(light ? QStringLiteral("capture_field_chips_light")
                                  : QStringLiteral("capture_field_chips_dark"));

        const QRectF row = scene.rect("captureRow");
        // The row spans x from 20 to 680. The plus mark starts at 30 and the compose button ends
        // at 670, an inset of 10 on either side.
        EXPECT_EQ(row, QRectF(20, 20, 660, 50));
        EXPECT_EQ(scene.rect("plusMark").size(), QSizeF(28, 28));
        EXPECT_EQ(scene.rect("plusMark").left(), 30);
        EXPECT_EQ(scene.rect("micButton").size(), QSizeF(30, 30));
        EXPECT_EQ(scene.rect("composeButton").size(), QSizeF(30, 30));
        EXPECT_EQ(scene.rect("composeButton").right(), 670);
        EXPECT_FALSE(scene.item("placeholder")->isVisible());

        // Three chips, 24 high, in order, between the line and the mic button.
        const QRectF line = scene.rect("line");
        // Starting from the line makes the first chip's check the same as the others: each chip
        // must begin at or after the right edge of what comes before it.
        QRectF previous = line;
        for (const char* name : {"chip0", "chip1", "chip2"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(scene.item(name));
            const QRectF chip = scene.rect(name);
            EXPECT_EQ(chip.height(), 24);
            EXPECT_GE(chip.left(), previous.right());
            EXPECT_NEAR(chip.center().y(), row.center().y(), 0.5);
            previous = chip;
        }
        EXPECT_LE(previous.right(), scene.rect("micButton").left());
        // The chips may narrow the line, but must leave it room to type.
        EXPECT_GT(line.width(), 100);
    }
}

TEST(CaptureField, TypingEnterAndFocusOnEveryOpening)
{
    FieldScene scene;
    QQuickItem* line = scene.item("line");
    ASSERT_TRUE(line);
    scene.view.window().requestActivate();
    // Activation arrives through the event loop, so the test waits for it; keys sent earlier would
    // not reach the line. The line takes the focus without being told to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasActiveFocus(); }));

    type(&scene.view.window(), QStringLiteral("Купити молоко завтра"));
    EXPECT_EQ(scene.fieldModel()->text(), QStringLiteral("Купити молоко завтра"));
    scene.view.render();
    ASSERT_TRUE(scene.item("chip0"));
    EXPECT_TRUE(scene.item("chip0")->isVisible());
    QTest::keyClick(&scene.view.window(), Qt::Key_Return);
    ASSERT_TRUE(scene.only());
    // The text names a day but no time, and the task still gets a full due time.
    EXPECT_EQ(scene.only()->dueAt, scene.at(16, 9));
    EXPECT_EQ(line->property("text").toString(), QString());
    EXPECT_EQ(scene.state.tab(), Tab::All);

    // Closing keeps the line; reopening gives it the focus back.
    type(&scene.view.window(), QStringLiteral("ще"));
    // The focus is moved away first, or the check after reopening would pass without anything
    // having happened.
    scene.item("composeButton")->forceActiveFocus();
    ASSERT_FALSE(line->hasActiveFocus());
    // An opening is announced by a higher count, so two openings in a row still differ. The focus
    // must be back at once, without waiting for events.
    scene.state.setOpenCount(scene.state.openCount() + 1);
    EXPECT_TRUE(line->hasActiveFocus());
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("ще"));
}

TEST(CaptureField, ComposerButtonOpensTheComposerAndHidesTheChips)
{
    for (bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        FieldScene scene(light);
        CaptureModel* model = scene.fieldModel();
        model->setText(QStringLiteral("Звіт #Work"));
        scene.view.render();
        EXPECT_TRUE(scene.item("chips")->isVisible());
        EXPECT_FALSE(scene.item("composer")->isVisible());

        QQuickItem* button = scene.item("composeButton");
        // The middle of the 30 by 30 button, in scene coordinates as the click needs them. It is
        // reused for closing, which relies on the button staying in place.
        const QPointF centre = button->mapToScene(QPointF(15, 15));
        QTest::mouseClick(&scene.view.window(), Qt::LeftButton, {}, centre.toPoint());
        EXPECT_TRUE(model->composing());
        QTest::qWait(300); // the composer's entrance
        scene.view.render();
        // The text still contains "#Work", so it is the open composer that hides the chips.
        EXPECT_FALSE(scene.item("chips")->isVisible());
        QQuickItem* composer = scene.item("composer");
        EXPECT_TRUE(composer->isVisible());
        EXPECT_EQ(composer->opacity(), 1.0);
        // The field's top, the row's height and a gap of 8 put the composer at 78.
        EXPECT_EQ(scene.rect("composer").top(), 20 + 50 + 8);
        // The task form in compose mode, as tall as the composer, without a title row.
        QQuickItem* form = scene.item("composerForm");
        ASSERT_TRUE(form);
        EXPECT_EQ(scene.rect("composerForm"), scene.rect("composer"));
        EXPECT_GT(form->height(), 50);
        // Passes whether the title field is missing or merely hidden; the null test has to come
        // first.
        EXPECT_FALSE(scene.item("titleField") && scene.item("titleField")->isVisible());
        // Opening by mouse leaves the focus in the line, so typing can go on.
        EXPECT_TRUE(scene.item("line")->hasActiveFocus());
        scene.view.writePng(light ? QStringLiteral("capture_field_composer_light")
                                  : QStringLiteral("capture_field_composer_dark"));

        // A corner of the button's square, outside its circle, does nothing.
        QTest::mouseClick(&scene.view.window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(1, 1)).toPoint());
        // Point (1, 1) is about 19.8 from the centre at (15, 15), beyond the circle's radius of
        // 15, so the composer stays open.
        EXPECT_TRUE(model->composing());
        QTest::mouseClick(&scene.view.window(), Qt::LeftButton, {}, centre.toPoint());
        EXPECT_FALSE(model->composing());
        // Closing takes time too; the composer is hidden once its exit has run.
        QTest::qWait(300);
        scene.view.render();
        EXPECT_FALSE(scene.item("composer")->isVisible());
        EXPECT_FALSE(scene.item("composerForm")); // made afresh on the next opening
    }
}

// Typing into the composer's notes reaches the draft; the line's day does not stick.
TEST(CaptureField, NotesTypedInTheComposer)
{
    FieldScene scene;
    scene.view.window().requestActivate();
    CaptureModel* model = scene.fieldModel();
    model->setText(QStringLiteral("Купити завтра"));
    model->toggleCompose();
    // The notes input belongs to the form made when the composer opens, so it can be found only
    // after that.
    scene.view.render();
    QQuickItem* notes = scene.item("notesInput");
    ASSERT_TRUE(notes);
    notes->forceActiveFocus();
    type(&scene.view.window(), QStringLiteral("молоко"));
    EXPECT_EQ(model->draft()->task().notes, QStringLiteral("молоко"));
    // The line says "завтра", but that day is not copied into the draft. Once the word is removed,
    // the submitted task has no due date.
    EXPECT_FALSE(model->draft()->task().dueAt);
    model->setText(QStringLiteral("Купити"));
    // Submitting joins the line's current text with the draft's notes into one task.
    ASSERT_TRUE(model->submit());
    ASSERT_TRUE(scene.only());
    EXPECT_FALSE(scene.only()->dueAt);
    EXPECT_EQ(scene.only()->notes, QStringLiteral("молоко"));
}
