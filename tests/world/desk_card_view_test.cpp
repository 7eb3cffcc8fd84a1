/*
 * Renders a desk card offscreen through a small QML scene and checks which of its parts show,
 * where they sit and what a click does. The fixture fills a store with one detailed task and one
 * that has only a title; a test hands the store and a task id to load, renders, and only then
 * looks items up by object name. Input goes the other way as well: a click on a subtask row is
 * checked by reading the task back from the store.
 */
#include "app/theme/palette.h"
#include "model/capture.h"
#include "model/store.h"
#include "support/render.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Returns a copy, so edits to it reach the store only through update, and a later change in the
// store needs a new call. An unknown id gives a default-constructed TaskItem.
TaskItem byId(const Store& store, const QString& id)
{
    for (const TaskItem& t : store.tasks()) {
        if (t.id == id)
            return t;
    }
    return {};
}

// The widget is sized to its own implicit size and the scene copies that, so a taller card shows
// up as a larger implicitHeight. The two required properties have to be supplied when the scene is
// loaded.
const QByteArray scene = R"(
import QtQuick
import Moxiwell.App.Window
import Moxiwell.World.Desk
Rectangle {
    id: scene
    required property Store store
    required property string taskId
    property bool ghost: false
    property bool expanded: false
    width: widget.implicitWidth
    height: widget.implicitHeight
    color: Qt.rgba(0.35, 0.35, 0.35, 1)
    DeskWidgetView {
        id: widget
        objectName: "widget"
        store: scene.store
        taskId: scene.taskId
        ghost: scene.ghost
        startExpanded: scene.expanded
        width: implicitWidth
        height: implicitHeight
    }
}
)";

class DeskCardViewTest : public ::testing::Test {
protected:
    DeskCardViewTest() : store(QStringLiteral(":memory:"))
    {
        // Stays empty if no project is called "Work"; the task is then added with an empty
        // projectId.
        std::optional<QString> work;
        for (const Project& p : store.projects()) {
            if (p.name == QStringLiteral("Work"))
                work = p.id;
        }
        // Due 3 * 3600 * 1000 = 10,800,000 ms from now, so the countdown has time left whenever
        // the test runs.
        report = *store.addTask(Capture{.title = QStringLiteral("Звіт для клієнта по редизайну"),
                                        .dueAt = nowMs() + 3 * 3600 * 1000,
                                        .remindBefore = 15,
                                        .projectId = work,
                                        .priority = 3});
        TaskItem t = byId(store, report);
        t.notes = QStringLiteral("Додати порівняння до/після і таблицю конверсій");
        // The subtask at index 1 starts undone, so the click test can tell that its row was really
        // ticked.
        t.subtasks = {{QStringLiteral("s1"), QStringLiteral("Скріни головної"), true},
                      {QStringLiteral("s2"), QStringLiteral("Метрики з GA"), false},
                      {QStringLiteral("s3"), QStringLiteral("Висновки"), false}};
        store.update(t);
        plain = *store.addTask(Capture{.title = QStringLiteral("Купити хліб")});
    }
    // The palette is one instance shared by the tests. Resetting it here also covers a test that a
    // failed ASSERT ends while the light appearance is on.
    ~DeskCardViewTest() override { Palette::instance()->setLight(false); }

    // The scene gets a pointer to the fixture's own store, which is why a change made by the card
    // is visible through byId.
    QQuickItem* load(OffscreenView& view, const QString& id, bool expanded, bool ghost = false)
    {
        return view.load(scene, {{"store", QVariant::fromValue(&store)},
                                 {"taskId", id},
                                 {"expanded", expanded},
                                 {"ghost", ghost}});
    }

    Store store;
    QString report;
    QString plain;
};

} // namespace

TEST_F(DeskCardViewTest, CollapsedAndExpandedInBothAppearances)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light);
        Palette::instance()->setLight(light);
        const QString suffix = light ? QStringLiteral("-light") : QString();
        // Filled by the collapsed pass, which runs first, and compared in the expanded pass; each
        // appearance starts again from 0.
        double collapsedHeight = 0;
        for (const bool expanded : {false, true}) {
            OffscreenView view(QSize(340, 470));
            ASSERT_TRUE(load(view, report, expanded));
            ASSERT_TRUE(view.render());
            QQuickItem* widget = view.find(QStringLiteral("widget"));
            QQuickItem* card = view.find(QStringLiteral("deskCard"));
            ASSERT_TRUE(widget && card);
            EXPECT_EQ(widget->implicitWidth(), 340);
            // The card is inset by 30 on both sides: 340 - 2 * 30 = 280. Its height is taken from
            // the card itself, so only position and width are fixed here.
            EXPECT_EQ(view.rectOf(card), QRectF(30, 30, 280, card->height()));
            EXPECT_TRUE(view.find(QStringLiteral("deskChip"))->isVisible());
            EXPECT_FALSE(view.find(QStringLiteral("deskLabel"))->isVisible());
            EXPECT_TRUE(view.find(QStringLiteral("deskHigh"))->isVisible());
            EXPECT_TRUE(view.find(QStringLiteral("deskCountdown"))->isVisible());
            EXPECT_EQ(view.findAll(QStringLiteral("deskSegment")).size(), 3);
            EXPECT_TRUE(view.find(QStringLiteral("deskExpand"))->isVisible());
            EXPECT_FALSE(view.find(QStringLiteral("deskClose"))->isVisible()); // no hover
            EXPECT_EQ(view.find(QStringLiteral("deskNotes"))->isVisible(), expanded);
            if (!expanded)
                collapsedHeight = widget->implicitHeight();
            else
                EXPECT_GT(widget->implicitHeight(), collapsedHeight + 60);
            // The four passes write four separate pictures: desk-card, desk-card-open,
            // desk-card-light and desk-card-open-light.
            EXPECT_TRUE(view.writePng(QStringLiteral("desk-card%1%2")
                                          .arg(expanded ? QStringLiteral("-open") : QString(),
                                               suffix)));
        }
    }
}

TEST_F(DeskCardViewTest, PlainTaskAndTheGhost)
{
    OffscreenView view(QSize(340, 300));
    ASSERT_TRUE(load(view, plain, false, true));
    ASSERT_TRUE(view.render());
    QQuickItem* card = view.find(QStringLiteral("deskCard"));
    // The label takes the place of the chip when the task has no project.
    EXPECT_TRUE(view.find(QStringLiteral("deskLabel"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("deskChip"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("deskDue"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("deskProgress"))->isVisible());
    EXPECT_FALSE(view.find(QStringLiteral("deskExpand"))->isVisible());
    // Only the ghost look is tilted and slightly transparent; a negative QML rotation turns
    // counterclockwise.
    EXPECT_DOUBLE_EQ(card->rotation(), -2);
    EXPECT_DOUBLE_EQ(card->opacity(), 0.92);
    EXPECT_TRUE(view.writePng(QStringLiteral("desk-card-ghost")));

    // A subtask row ticks the subtask in the store.
    OffscreenView open(QSize(340, 470));
    ASSERT_TRUE(load(open, report, true));
    ASSERT_TRUE(open.render());
    const QList<QQuickItem*> rows = open.findAll(QStringLiteral("deskSubtask"));
    ASSERT_EQ(rows.size(), 3);
    // The click needs window coordinates, so the middle of the row is mapped from the row's own
    // system to the scene.
    const QPointF centre = rows[1]->mapToScene(QPointF(rows[1]->width() / 2, rows[1]->height() / 2));
    QTest::mouseClick(&open.window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(byId(store, report).subtasks[1].done);
}
