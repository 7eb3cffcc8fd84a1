#include "app/window/staging.h"
#include "app/theme/palette.h"
#include "list_fixture.h"
#include "panel/capture/capture_model.h"
#include "panel/list/drag_controller.h"
#include "support/render.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QTest>

#include <algorithm>

namespace moxiwell::test {
namespace {

// The task list on the panel's background, and whatever `extra` adds beside it.
QByteArray listScene(const QByteArray& extra = {})
{
    return R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Panel.List
    Rectangle {
        id: scene
        required property Store store
        required property PanelState panelState
        required property Staging staging
        width: 520
        height: 640
        color: AppPalette.background
        TaskList {
            objectName: "list"
            anchors.fill: parent
            anchors.margins: 16
            store: scene.store
            state: scene.panelState
            staging: scene.staging
        }
)" + extra + "\n    }";
}

const QByteArray scene = listScene();

const QByteArray barScene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Panel.List
    Rectangle {
        id: scene
        required property Store store
        required property PanelState panelState
        width: 420
        height: 90
        color: AppPalette.background
        SelectionBar {
            objectName: "bar"
            anchors.centerIn: parent
            store: scene.store
            state: scene.panelState
        }
    })";

class TaskListViewTest : public ListTest {
protected:
    void TearDown() override { Palette::instance()->setLight(false); }

    // Two dated tasks, a group of two, two ideas and one task done today.
    void fill()
    {
        a = dated("Зателефонувати майстру", 11);
        dated("Купити фарбу <b>не жирну</b>", 12);
        const QString g1 = dated("Зняти шпалери", 13), g2 = dated("Прогрунтувати стіни", 14);
        store->renameGroup(groupOf({g1, g2}), "Ремонт");
        undated("Прочитати книгу");
        undated("Записатися на курси");
        done("Винести сміття");
    }
    // The scene's compile errors, empty when it compiles (creating a component with errors
    // would crash in Qt 6.4).
    static QString errorsOf(OffscreenView& view, const QByteArray& qml)
    {
        QQmlComponent component(&view.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Check.qml")));
        return component.isError() ? component.errorString() : QString();
    }
    QQuickItem* show(OffscreenView& view)
    {
        if (const QString errors = errorsOf(view, scene); !errors.isEmpty()) {
            ADD_FAILURE() << errors.toStdString();
            return nullptr;
        }
        QQuickItem* root = view.load(scene, {{"store", QVariant::fromValue(store.get())},
                                             {"panelState", QVariant::fromValue(&state)},
                                             {"staging", QVariant::fromValue(&staging)}});
        if (root)
            view.render();
        return root;
    }
    DragController* controller(OffscreenView& view)
    {
        return view.find("list")->property("controller").value<DragController*>();
    }
    // What the list draws, top to bottom: every header, task card and the history button,
    // in the scene's coordinates.
    static QList<std::pair<QRectF, QString>> drawn(const OffscreenView& view)
    {
        QList<std::pair<QRectF, QString>> out;
        for (const char* name : {"sectionHeader", "emptyState", "taskRow", "historyButton"})
            for (QQuickItem* item : view.findAll(name))
                if (item->isVisible())
                    out.append({view.rectOf(item), QString::fromLatin1(name)});
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a.first.top() < b.first.top(); });
        return out;
    }
    static QString describe(const std::pair<QRectF, QString>& d)
    {
        return QStringLiteral("%1 %2..%3").arg(d.second).arg(d.first.top()).arg(d.first.bottom());
    }
    // Where what the list draws overlaps, "" when nothing does: each item stands clear of the
    // next, and every subtask peek lies inside its card.
    static QString overlaps(const OffscreenView& view)
    {
        const QList<std::pair<QRectF, QString>> items = drawn(view);
        for (qsizetype i = 0; i + 1 < items.size(); ++i)
            if (items[i].first.bottom() > items[i + 1].first.top())
                return describe(items[i]) + QStringLiteral(" over ") + describe(items[i + 1]);
        for (QQuickItem* peek : view.findAll("peek")) {
            QQuickItem* card = peek->parentItem();
            while (card && card->objectName() != QLatin1String("taskRow"))
                card = card->parentItem();
            if (peek->isVisible() && card && view.rectOf(peek).bottom() > view.rectOf(card).bottom())
                return describe({view.rectOf(peek), "peek"}) + QStringLiteral(" out of ")
                       + describe({view.rectOf(card), "taskRow"});
        }
        return {};
    }
    // Waits until the list has taken the store's change and its rows have stopped moving
    // (the same frames for 0.6 s, longer than a row's move), then checks that they stand
    // clear of one another.
    static void expectStacked(const OffscreenView& view)
    {
        QStringList frames;
        QElapsedTimer still;
        still.start();
        const bool settled = QTest::qWaitFor([&] {
            QStringList now;
            for (const auto& d : drawn(view))
                now.append(describe(d));
            if (now != frames) {
                frames = now;
                still.restart();
            }
            return still.elapsed() > 600;
        }, 10'000);
        EXPECT_TRUE(settled) << frames.join(", ").toStdString();
        EXPECT_EQ(overlaps(view), "");
    }

    Staging staging;
    QString a;
};

TEST_F(TaskListViewTest, DrawsSectionsGroupsAndTheDonePartInBothAppearances)
{
    fill();
    state.setTab(Tab::All);
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(520, 640));
        ASSERT_TRUE(show(view));
        DragController* drag = controller(view);
        ASSERT_TRUE(drag);
        // Every built row and the group block report their frames in the list's space.
        int blocks = 0;
        for (const auto& [key, rect] : drag->frames())
            blocks += key.startsWith("frame:g:") ? 1 : 0;
        EXPECT_EQ(blocks, 1);
        ASSERT_TRUE(drag->frames().contains(a));
        const QRectF first = drag->frames().at(a);
        EXPECT_EQ(first.topLeft(), QPointF(0, 0));
        EXPECT_EQ(first.width(), 520 - 32);
        QQuickItem* header = view.find("sectionHeader");
        ASSERT_TRUE(header);
        EXPECT_EQ(header->property("text").toString(), "БЕЗ ДАТИ · 2");
        ASSERT_TRUE(view.find("historyButton"));
        EXPECT_TRUE(view.writePng(light ? "tasklist-light" : "tasklist-dark"));
    }
}

// The expanded task's row scrolls to the top; the history button opens the history sheet.
TEST_F(TaskListViewTest, ScrollsToTheExpandedRowAndOpensTheHistory)
{
    QStringList ids;
    for (int i = 0; i < 20; ++i)
        ids.append(dated(QStringLiteral("Задача %1").arg(i), 11, i));
    const QString target = ids[8]; // far enough from the end to reach the top
    OffscreenView view(QSize(520, 640));
    ASSERT_TRUE(show(view));
    QQuickItem* list = view.find("taskListView");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("contentY").toReal(), 0);

    state.setExpanded(target);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toReal() > 0; }));
    DragController* drag = controller(view);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return list->property("contentY").toReal() == drag->frames().at(target).top();
    }));

    state.setExpanded(std::nullopt); // clearing does not scroll
    const qreal y = list->property("contentY").toReal();
    QTest::qWait(100);
    EXPECT_EQ(list->property("contentY").toReal(), y);

    list->setProperty("contentY", list->property("contentHeight").toReal());
    view.render();
    QQuickItem* history = view.find("historyButton");
    ASSERT_TRUE(history);
    EXPECT_TRUE(QTest::qWaitFor([&] { return history->isVisible(); }));
    view.render();
    const QPointF centre = view.rectOf(history).center();
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(state.sheet(), PanelSheet::History);
}

// The last rows of a short list: the scroll waits for the editor's height, so the expanded
// row stands at the top as far as the list can scroll, and its editor's action row is on
// screen whole.
TEST_F(TaskListViewTest, ExpandingOneOfTheLastRowsShowsItsWholeEditor)
{
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids.append(dated(QStringLiteral("Задача %1").arg(i), 11 + i));
    for (const int viewHeight : {640, 420}) {
        SCOPED_TRACE(viewHeight);
        state.setExpanded(std::nullopt);
        OffscreenView view(QSize(520, viewHeight));
        ASSERT_TRUE(show(view));
        view.root()->setHeight(viewHeight);
        QQuickItem* list = view.find("taskListView");
        ASSERT_TRUE(list);
        view.render();

        state.setExpanded(ids.last());
        QQuickItem* actions = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (actions = view.find("actionRow")) != nullptr; }));
        QTest::qWait(900); // the editor's growth (350 ms) and the scroll (450 ms)
        view.render();
        const qreal top = controller(view)->frames().at(ids.last()).top();
        const qreal furthest = list->property("originY").toReal()
                               + list->property("contentHeight").toReal()
                               + list->property("bottomMargin").toReal() - list->height();
        EXPECT_EQ(list->property("contentY").toReal(), std::min(top, furthest));
        const QRectF shown = view.rectOf(list);
        const QRectF row = view.rectOf(actions);
        EXPECT_GE(row.top(), shown.top());
        EXPECT_LE(row.bottom(), shown.bottom());
        EXPECT_TRUE(view.writePng(QStringLiteral("tasklist-last-expanded-%1").arg(viewHeight)));
    }
}

// The editor of an expanded row offers the pin button only when the panel has a pin action
// and the task is open (not for a task done today).
TEST_F(TaskListViewTest, ThePinButtonShowsOnlyWithAPinActionForAnOpenTask)
{
    const QString open = dated("Полити квіти", 11), finished = done("Винести сміття");
    QStringList pinned;
    const struct {
        const char* name;
        bool action;
        QString task;
        bool shown;
    } cases[] = {
        {"open task, pin action", true, open, true},
        {"open task, no pin action", false, open, false},
        {"done task, pin action", true, finished, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.pinTask = nullptr;
        if (c.action)
            state.pinTask = [&](const QString& id) { pinned.append(id); };
        state.setExpanded(c.task);
        OffscreenView view(QSize(520, 640));
        ASSERT_TRUE(show(view));
        QQuickItem* actions = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (actions = view.find("actionRow")) != nullptr; }));
        view.render();
        QQuickItem* pin = view.find("pinButton");
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->isVisible(), c.shown);
        if (c.shown) {
            QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                              view.rectOf(pin).center().toPoint());
            EXPECT_EQ(pinned, QStringList{c.task});
        }
    }
    state.pinTask = nullptr;
}

// A task captured through the composer with a subtask gets a row as tall as its peek, and
// the rows and the history button below stand clear of it: in an empty list, above an older
// idea, and in a list made afresh over the stored tasks once the tab shows them.
TEST_F(TaskListViewTest, ATaskCapturedWithSubtasksIsNotCoveredByTheRowsBelow)
{
    const struct {
        const char* name;
        const char* shot;
        QStringList before; // titles captured first, without the composer
    } cases[] = {
        {"into an empty list", "tasklist-composed-alone", {}},
        {"above an older idea", "tasklist-composed-above-idea", {QStringLiteral("idea old")}},
    };
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        const QString appearance = light ? QStringLiteral("light") : QStringLiteral("dark");
        for (const auto& c : cases) {
            SCOPED_TRACE(appearance.toStdString() + ", " + c.name);
            path = dir.filePath(QStringLiteral("%1-%2.db").arg(c.shot, appearance));
            open();
            state.setTab(Tab::Today);
            {
                CaptureModel capture;
                capture.setStore(store.get());
                capture.setState(&state);
                OffscreenView view(QSize(520, 640));
                ASSERT_TRUE(show(view));
                for (const QString& title : c.before) {
                    clockMs += 60'000;
                    capture.setText(title);
                    ASSERT_TRUE(capture.submit());
                    expectStacked(view);
                }
                // The composer: the title in the line, one subtask in the draft, Enter.
                clockMs += 60'000;
                capture.toggleCompose();
                ASSERT_TRUE(capture.draft()->addSubtask(QStringLiteral("step one")));
                capture.setText(QStringLiteral("test compose"));
                ASSERT_TRUE(capture.submit());
                expectStacked(view);
                EXPECT_EQ(view.findAll("peekLine").size(), 1);
                EXPECT_TRUE(view.writePng(QStringLiteral("%1-%2").arg(c.shot, appearance)));
            }
            // After a restart the panel shows the today tab (empty here) until the all tab is
            // chosen.
            SCOPED_TRACE("after a restart");
            open();
            state.setTab(Tab::Today);
            OffscreenView view(QSize(520, 640));
            ASSERT_TRUE(show(view));
            expectStacked(view);
            state.setTab(Tab::All);
            expectStacked(view);
            EXPECT_TRUE(view.writePng(QStringLiteral("%1-restarted-%2").arg(c.shot, appearance)));
        }
    }
}

// A row that grows in the same store change that moves it above others (as a sync may bring
// a new due and subtasks at once): the rows moved aside for it end below its full height.
TEST_F(TaskListViewTest, ARowThatGrowsAsItMovesIsNotCovered)
{
    dated("Зателефонувати майстру", 11);
    dated("Купити фарбу", 12);
    const QString moved = dated("Зняти шпалери", 13);
    OffscreenView view(QSize(520, 640));
    ASSERT_TRUE(show(view));
    expectStacked(view);

    TaskItem task = *this->task(moved);
    task.dueAt = local(cal, 2025, 3, 15, 10, 30);
    task.subtasks = {{QStringLiteral("s1"), QStringLiteral("Шпатель"), false},
                     {QStringLiteral("s2"), QStringLiteral("Відро"), false}};
    store->update(task);
    ASSERT_EQ(controller(view)->model()->indexOfTask(moved), 0);
    expectStacked(view);
    EXPECT_EQ(view.findAll("peekLine").size(), 2);
}

TEST_F(TaskListViewTest, EmptyTodayTab)
{
    OffscreenView view(QSize(520, 300));
    ASSERT_TRUE(show(view));
    QQuickItem* empty = view.find("emptyState");
    ASSERT_TRUE(empty);
    EXPECT_GT(empty->height(), 64);
    EXPECT_TRUE(view.writePng("tasklist-empty-today"));
}

TEST_F(TaskListViewTest, StagedScenesDrawTheDragTheDropAndTheLink)
{
    fill();
    state.setTab(Tab::All);
    // What each scene stages: a today row dragged down past others, a row of the whole list
    // over a group block, a link from a row towards another.
    const struct {
        const char* name;
        void (Staging::*set)(bool);
        bool (*staged)(const DragController&);
    } scenes[] = {
        {"tasklist-staged-reorder", &Staging::setSnapshotReorder,
         [](const DragController& d) {
             return d.dragging() && !d.linking() && d.drag()->key == "today"
                 && d.dropIndexValue() > 0;
         }},
        {"tasklist-staged-drop-group", &Staging::setSnapshotDropGroup,
         [](const DragController& d) {
             return d.dragging() && !d.linking() && d.drag()->key == "all"
                 && !d.dropTargetKeyValue().isEmpty();
         }},
        {"tasklist-staged-link", &Staging::setSnapshotLink,
         [](const DragController& d) { return d.linking() && !d.dragging(); }},
    };
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.name);
        staging.reset();
        (staging.*s.set)(true);
        OffscreenView view(QSize(520, 640));
        ASSERT_TRUE(show(view));
        DragController* drag = controller(view);
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.staged(*drag); }, 5000));
        view.render();
        EXPECT_TRUE(view.writePng(s.name));
    }
    staging.reset();
}

TEST_F(TaskListViewTest, AGroupsNameOpensForEditingWithItsName)
{
    fill();
    state.setTab(Tab::All);
    OffscreenView view(QSize(520, 640));
    ASSERT_TRUE(show(view));
    state.setRenamingGroup(store->groups().first().id);
    view.render();
    QQuickItem* field = view.find("groupNameField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "Ремонт");
    EXPECT_TRUE(field->hasActiveFocus());
    QTest::keyClick(&view.window(), Qt::Key_Backspace);
    for (const QChar ch : QStringLiteral("ок"))
        QTest::sendKeyEvent(QTest::Click, &view.window(), Qt::Key_unknown, ch, Qt::NoModifier);
    view.render();
    EXPECT_TRUE(view.writePng("tasklist-group-rename"));
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_EQ(store->groups().first().name, "Ремонок");
    EXPECT_FALSE(state.renamingGroup());
}

// "Згрупувати" in the selection bar: the new group's frame opens with its name in a field
// that has the keyboard, so typing renames it.
TEST_F(TaskListViewTest, ANewGroupOpensInRenameMode)
{
    const QString a = dated("Купити фарбу", 11), b = dated("Пофарбувати стіни", 12);
    dated("Винести сміття", 13);
    const QByteArray both = listScene(R"(
        SelectionBar {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            visible: scene.panelState.selected.length > 0
            store: scene.store
            state: scene.panelState
        })");
    OffscreenView view(QSize(520, 640));
    ASSERT_EQ(errorsOf(view, both), "");
    ASSERT_TRUE(view.load(both, {{"store", QVariant::fromValue(store.get())},
                                 {"panelState", QVariant::fromValue(&state)},
                                 {"staging", QVariant::fromValue(&staging)}}));
    state.setSelected({a, b});
    view.render();
    QQuickItem* button = view.find("groupSelected");
    ASSERT_TRUE(button);
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      view.rectOf(button).center().toPoint());
    ASSERT_EQ(store->groups().size(), 1);
    const QString group = store->groups().first().id;
    QTest::qWait(500); // the rows settle
    view.render();

    EXPECT_EQ(state.renamingGroup(), group);
    QQuickItem* field = view.find("groupNameField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), "Нова група");
    QQuickItem* count = view.find("groupCount");
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->isVisible());

    QTest::keyClick(&view.window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar ch : QStringLiteral("Ремонт"))
        QTest::sendKeyEvent(QTest::Click, &view.window(), Qt::Key_unknown, ch, Qt::NoModifier);
    QTest::keyClick(&view.window(), Qt::Key_Return);
    EXPECT_EQ(store->groups().first().name, "Ремонт");
    EXPECT_FALSE(state.renamingGroup());
}

TEST_F(TaskListViewTest, SelectionBarInBothAppearances)
{
    const QString a = undated("a"), b = undated("b");
    groupOf({a, b});
    state.setSelected({a, b});
    for (const bool light : {false, true}) {
        Palette::instance()->setLight(light);
        OffscreenView view(QSize(420, 90));
        ASSERT_EQ(errorsOf(view, barScene), "");
        QQuickItem* root = view.load(barScene, {{"store", QVariant::fromValue(store.get())},
                                                {"panelState", QVariant::fromValue(&state)}});
        ASSERT_TRUE(root);
        view.render();
        EXPECT_EQ(view.find("selectionCount")->property("text").toString(), "Вибрано 2");
        EXPECT_TRUE(view.find("groupSelected")->isVisible());
        EXPECT_TRUE(view.find("ungroupSelected")->isVisible());
        EXPECT_TRUE(view.writePng(light ? "selectionbar-light" : "selectionbar-dark"));
    }
}

} // namespace
} // namespace moxiwell::test
