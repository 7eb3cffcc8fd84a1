#include "app/window/staging.h"
#include "app/theme/palette.h"
#include "row_fixture.h"
#include "support/render.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// A column of list rows, 480 wide, named "row:<key>".
constexpr auto scene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Panel.Row
    Rectangle {
        id: scene
        required property Store store
        required property PanelState panelState
        required property Staging staging
        required property var rows   // [[key, taskId], ...]
        property var reorders: []
        property var links: []
        property string linkFrom: ""
        color: AppPalette.background
        width: 520
        height: list.height + 40
        Column {
            id: list
            objectName: "list"
            x: 20; y: 20
            width: 480
            spacing: 8
            Repeater {
                model: scene.rows
                TaskRow {
                    required property var modelData
                    objectName: "row:" + modelData[0]
                    width: list.width
                    store: scene.store
                    state: scene.panelState
                    staging: scene.staging
                    taskId: modelData[1]
                    linkable: true
                    linking: scene.linkFrom === modelData[1]
                    dragSpace: list
                    onReorder: (start, at, by, ended) => scene.reorders = scene.reorders.concat([[at.y, ended]])
                    onLink: (start, at, by, ended) => {
                        scene.linkFrom = ended ? "" : modelData[1];
                        scene.links = scene.links.concat([[at.y, ended]]);
                    }
                }
            }
        }
    })";

struct Scene {
    RowWorld w;
    Staging staging;
    QVariantList rows;
    std::unique_ptr<OffscreenView> view;
    QQuickItem* root = nullptr;

    void addRow(const QString& key, const QString& id) { rows.append(QVariant(QStringList{key, id})); }
    // Makes the scene without drawing it (no layout pass has run yet).
    bool make(int height = 1000)
    {
        view = std::make_unique<OffscreenView>(QSize(520, height));
        root = view->load(scene, {{"store", QVariant::fromValue(&w.store)},
                                  {"panelState", QVariant::fromValue(&w.state)},
                                  {"staging", QVariant::fromValue(&staging)},
                                  {"rows", rows}});
        return root != nullptr;
    }
    bool load(int height = 1000) { return make(height) && view->render(); }
    QQuickItem* row(const QString& key) const { return findItem(root, "row:" + key); }
    QQuickItem* in(const QString& key, const QString& name) const
    {
        return findItem(row(key), name);
    }
    QRectF rect(const QString& key, const QString& name) const
    {
        return in(key, name)->mapRectToItem(row(key), QRectF(0, 0, in(key, name)->width(),
                                                              in(key, name)->height()));
    }
    QPoint centre(QQuickItem* item) const { return view->rectOf(item).center().toPoint(); }
};

// The rows the row's look depends on, each named by what it shows.
void addShowcase(Scene& s)
{
    RowWorld& w = s.w;
    const Project work = w.category(0);
    s.addRow("open", w.add("Підготувати звіт", [&](TaskItem& t) {
        t.projectId = work.id;
        t.dueAt = local(w.cal, 2025, 3, 15, 16);
        t.remindBefore = 15;
    }));
    const QString done = w.add("Оплатити рахунок", [](TaskItem& t) { t.notes = "IBAN"; });
    w.store.setDone(done, true);
    s.addRow("done", done);
    s.addRow("high", w.add("Подзвонити лікарю", [](TaskItem& t) { t.priority = Priority::High; }));
    s.addRow("subtasks", w.add("Покупки", [&](TaskItem& t) {
        t.subtasks = subtasks(4, 1);
        t.projectId = w.category(2).id;
    }));
    s.addRow("overdue", w.add("Подати декларацію", [&](TaskItem& t) {
        t.dueAt = dateOnlyDue(local(w.cal, 2025, 3, 13), w.cal);
    }));
    s.addRow("rtl", w.add(QString::fromUtf8("שלום עולם, מה שלומך היום؟ مرحبا بالعالم")));
    s.addRow("emoji", w.add(QString::fromUtf8("🎉🎂🥳 День народження 👨‍👩‍👧‍👦 🇺🇦")));
    s.addRow("long", w.add(QString(10'000, QLatin1Char('x'))));
}

} // namespace

TEST(TaskRowView, RowsInBothAppearances)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        Scene s;
        addShowcase(s);
        ASSERT_TRUE(s.load(1400));
        const Palette& p = *Palette::instance();

        // Hover the "high" row: its trailing controls appear. (A move to where the pointer
        // already is would be dropped, so it comes from a corner first.)
        QTest::mouseMove(&s.view->window(), QPoint(1, 1));
        QTest::mouseMove(&s.view->window(), s.centre(s.row("high")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.in("high", "trailing")->isVisible(); }));
        ASSERT_TRUE(s.view->render());
        // The picture stops above the 10,000-character row, which is written on its own.
        const QImage all = s.view->grab();
        const int cut = int(s.view->rectOf(s.row("long")).top());
        const QString name = light ? "task-rows-light" : "task-rows-dark";
        EXPECT_TRUE(all.copy(0, 0, all.width(), cut).save(QDir(shotsDir()).filePath(name + ".png")));
        EXPECT_TRUE(all.copy(0, cut, all.width(), 600).save(QDir(shotsDir()).filePath(name + "-long.png")));

        for (const QString key : {"open", "done", "high", "subtasks", "overdue", "long", "rtl", "emoji"}) {
            SCOPED_TRACE(key.toStdString());
            QQuickItem* row = s.row(key);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->width(), 480);
            EXPECT_EQ(row->property("radius").toReal(), 18);
            EXPECT_EQ(s.rect(key, "check"), QRectF(14, 12, 22, 38));
            EXPECT_EQ(s.in(key, "checkButton")->size(), QSizeF(22, 22));
            const QRectF text = s.rect(key, "textColumn");
            EXPECT_EQ(text.left(), 14 + 22 + 12);
            EXPECT_EQ(text.top(), 12);
            EXPECT_LE(text.right(), 480 - 14);
            QQuickItem* title = s.in(key, "title");
            EXPECT_LE(title->property("contentWidth").toReal(), title->width() + 0.5);
            EXPECT_EQ(s.rect(key, "rowLine").height(), s.in(key, "textColumn")->height() > 38
                                                           ? s.in(key, "textColumn")->height() + 24
                                                           : 38 + 24);
        }

        // Open and done looks.
        EXPECT_EQ(s.in("open", "checkCircle")->property("color").value<QColor>().alpha(), 0);
        EXPECT_EQ(s.in("open", "title")->property("color").value<QColor>(), p.text());
        EXPECT_EQ(s.in("done", "checkCircle")->property("color").value<QColor>(), p.success());
        EXPECT_EQ(s.in("done", "title")->property("color").value<QColor>(), p.tertiaryText());
        EXPECT_TRUE(s.in("done", "title")->property("font").value<QFont>().strikeOut());
        EXPECT_EQ(s.in("open", "title")->property("font").value<QFont>().pixelSize(), 14);

        // The meta line: due with its colour, the overdue one in danger.
        QQuickItem* due = s.in("overdue", "metaDue");
        EXPECT_TRUE(due->isVisible());
        EXPECT_EQ(due->property("color").value<QColor>(), p.danger());
        EXPECT_EQ(s.in("open", "metaDue")->property("color").value<QColor>(), p.secondaryText());
        EXPECT_TRUE(s.in("open", "metaCategory")->isVisible());
        EXPECT_FALSE(s.in("high", "metaDue")->isVisible());

        // Priority mark and trailing controls of the hovered row, at the row's end.
        EXPECT_TRUE(s.in("high", "priority")->isVisible());
        EXPECT_FALSE(s.in("open", "priority")->isVisible());
        const QRectF trailing = s.rect("high", "trailing");
        EXPECT_EQ(trailing.right(), 480 - 14);
        EXPECT_EQ(trailing.height(), 38);
        EXPECT_EQ(s.rect("high", "priority").right() + 12, trailing.left());
        EXPECT_EQ(s.in("high", "linkHandle")->size(), QSizeF(24, 24));
        EXPECT_EQ(s.in("high", "selectBox")->size(), QSizeF(22, 22));
        EXPECT_FALSE(s.in("open", "trailing")->isVisible());

        // The peek: three lines and the counter, below the meta line.
        EXPECT_TRUE(s.in("subtasks", "peek")->isVisible());
        EXPECT_EQ(s.in("subtasks", "peekMore")->property("text").toString(), "+1 ще");
        EXPECT_FALSE(s.in("open", "peek")->isVisible());

        // A 10,000-character title wraps inside the row; RTL and emoji keep to one line.
        EXPECT_GT(s.in("long", "title")->property("lineCount").toInt(), 10);
        EXPECT_EQ(s.in("rtl", "title")->property("lineCount").toInt(), 1);
        EXPECT_EQ(s.in("emoji", "title")->property("lineCount").toInt(), 1);
    }
    Palette::instance()->setLight(false);
}

// A row is as tall when it is made as once it is drawn (wrapped title, meta line, subtask
// peek, the mark and the controls at its end): a list places a new row, and aims the rows it
// moves aside, at the height the row has when made.
TEST(TaskRowView, ARowIsAsTallWhenMadeAsOnceDrawn)
{
    for (const bool selecting : {false, true}) {
        SCOPED_TRACE(selecting ? "selecting" : "not selecting");
        Scene s;
        addShowcase(s);
        if (selecting) // the select box at the end of every open row
            s.w.state.setSelected({s.rows.first().toStringList().at(1)});
        ASSERT_TRUE(s.make(1400));
        QHash<QString, qreal> made;
        for (const QVariant& r : std::as_const(s.rows)) {
            const QString key = r.toStringList().first();
            made[key] = s.row(key)->height();
        }
        ASSERT_TRUE(s.view->render());
        for (const auto& [key, height] : made.asKeyValueRange())
            EXPECT_EQ(height, s.row(key)->height()) << key.toStdString();
        EXPECT_GT(made["subtasks"], made["open"]);
        EXPECT_GT(made["long"], made["subtasks"]);
    }
}

TEST(TaskRowView, SelectionModeAndExpandedRow)
{
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        Scene s;
        const QString a = s.w.add("Перша");
        const QString b = s.w.add("Друга", [](TaskItem& t) { t.subtasks = subtasks(2, 1); });
        const QString c = s.w.add("Третя");
        s.w.store.setDone(c, true);
        s.addRow("a", a);
        s.addRow("b", b);
        s.addRow("c", c);
        ASSERT_TRUE(s.load(900));
        const Palette& p = *Palette::instance();

        // A click on a row line expands it; the editor's place replaces the peek.
        QTest::mouseClick(&s.view->window(), Qt::LeftButton, {}, s.centre(s.in("b", "title")));
        ASSERT_TRUE(s.view->render());
        EXPECT_EQ(s.w.state.expanded(), b);
        EXPECT_FALSE(s.in("b", "peek")->isVisible());
        QQuickItem* editor = findItem(s.row("b"), "taskEditor");
        ASSERT_TRUE(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return s.row("b")->height() == s.rect("b", "rowLine").height() + editor->height() + 8;
        }));
        EXPECT_EQ(s.view->rectOf(editor).left() - s.view->rectOf(s.row("b")).left(), 8);
        EXPECT_EQ(editor->width(), 480 - 16);
        EXPECT_EQ(s.rect("b", "editorArea").top(), s.rect("b", "rowLine").bottom());
        ASSERT_TRUE(s.view->render());
        EXPECT_TRUE(s.view->writePng(light ? "task-row-expanded-light" : "task-row-expanded-dark"));
        QTest::mouseClick(&s.view->window(), Qt::LeftButton, {}, s.centre(s.in("b", "title")));
        EXPECT_EQ(s.w.state.expanded(), std::nullopt);

        // The select box starts a selection; then taps select, done rows too.
        s.w.state.setSelected({a});
        ASSERT_TRUE(s.view->render());
        EXPECT_EQ(s.row("a")->property("color").value<QColor>(), p.raised());
        EXPECT_EQ(s.row("b")->property("color").value<QColor>(), p.surface());
        EXPECT_TRUE(s.in("b", "selectBox")->isVisible());
        EXPECT_FALSE(s.in("b", "linkHandle")->isVisible());
        EXPECT_FALSE(s.in("c", "trailing")->isVisible());
        // The editor's place has shrunk away before the picture is taken.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.in("b", "editorArea")->isVisible(); }));
        ASSERT_TRUE(s.view->render());
        EXPECT_TRUE(s.view->writePng(light ? "task-rows-selecting-light" : "task-rows-selecting-dark"));
        QTest::mouseClick(&s.view->window(), Qt::LeftButton, {}, s.centre(s.in("b", "title")));
        QTest::mouseClick(&s.view->window(), Qt::LeftButton, {}, s.centre(s.in("c", "title")));
        EXPECT_EQ(s.w.state.selected(), (QSet<QString>{a, b, c}));
        QTest::mouseClick(&s.view->window(), Qt::LeftButton, {}, s.centre(s.in("a", "selectBox")));
        EXPECT_EQ(s.w.state.selected(), (QSet<QString>{b, c}));
        EXPECT_EQ(s.w.state.expanded(), std::nullopt);
    }
    Palette::instance()->setLight(false);
}

TEST(TaskRowView, ControlsTakeTheirOwnClicks)
{
    Scene s;
    const QString a = s.w.add("Задача", [](TaskItem& t) {
        t.subtasks = subtasks(1);
        t.notes = "нотатка";
    });
    s.addRow("a", a);
    ASSERT_TRUE(s.load(200));
    QQuickWindow* window = &s.view->window();

    // The subtask toggle saves the subtask and does not expand the row.
    QTest::mouseClick(window, Qt::LeftButton, {}, s.centre(s.in("a", "peekToggle")));
    EXPECT_TRUE(s.w.task(a).subtasks[0].done);
    EXPECT_EQ(s.w.state.expanded(), std::nullopt);

    // The check completes the task and makes it the just-done one.
    QTest::mouseClick(window, Qt::LeftButton, {}, s.centre(s.in("a", "checkButton")));
    EXPECT_TRUE(s.w.task(a).completedAt.has_value());
    EXPECT_EQ(s.w.state.justDone()->id, a);
    EXPECT_EQ(s.w.state.expanded(), std::nullopt);

    // The context menu copies the title, and the details.
    QTest::mouseClick(window, Qt::RightButton, {}, s.centre(s.in("a", "title")));
    ASSERT_TRUE(s.view->render());
    QQuickItem* copyDetails = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        copyDetails = findItem(window->contentItem(), "copyDetails");
        return copyDetails && copyDetails->isVisible() && copyDetails->width() > 0;
    }));
    ASSERT_TRUE(s.view->render());
    // The menu lives in the window's overlay, outside the scene's root item.
    EXPECT_TRUE(window->grabWindow().save(QDir(shotsDir()).filePath("task-row-menu-dark.png")));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      copyDetails->mapToScene(QPointF(copyDetails->width() / 2, 10)).toPoint());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Задача\n\nнотатка\n\n\u2713 Крок 1");
}

TEST(TaskRowView, RowDragAndLinkDragReportInListCoordinates)
{
    Scene s;
    const QString a = s.w.add("Перша");
    const QString b = s.w.add("Друга");
    s.addRow("a", a);
    s.addRow("b", b);
    ASSERT_TRUE(s.load(300));
    QQuickWindow* window = &s.view->window();
    QStringList calls;
    s.w.state.dragTask = [&](const QString& id, bool ended) {
        calls.append(QStringLiteral("%1 %2").arg(id == a ? "a" : "b").arg(ended));
    };

    // A drag on the row line: 4 points is no drag, 6 and more is.
    const QPoint from = s.centre(s.in("a", "title")) + QPoint(120, 0);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(0, 4));
    EXPECT_TRUE(calls.isEmpty());
    QTest::mouseMove(window, from + QPoint(0, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, 40)); // moves, then ends
    EXPECT_EQ(calls, (QStringList{"a 0", "a 0", "a 1"}));
    const QVariantList reorders = s.root->property("reorders").toList();
    ASSERT_EQ(reorders.size(), 3);
    EXPECT_EQ(reorders[0].toList()[0].toReal(), from.y() + 30 - 20) << "list coordinates";
    EXPECT_FALSE(reorders[1].toList()[1].toBool());
    EXPECT_EQ(reorders[2].toList()[0].toReal(), from.y() + 40 - 20);
    EXPECT_TRUE(reorders[2].toList()[1].toBool());
    EXPECT_EQ(s.w.state.expanded(), std::nullopt) << "a drag is no tap";

    // The link handle's drag is its own, not the row's.
    QTest::mouseMove(window, s.centre(s.row("b")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.in("b", "linkHandle")->isVisible(); }));
    ASSERT_TRUE(s.view->render());
    const QPoint handle = s.centre(s.in("b", "linkHandle"));
    calls.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, handle);
    QTest::mouseMove(window, handle - QPoint(0, 3));
    QTest::mouseMove(window, handle - QPoint(0, 50));
    QTest::mouseRelease(window, Qt::LeftButton, {}, handle - QPoint(0, 50));
    EXPECT_TRUE(calls.isEmpty());
    // The handle outlives the pointer leaving its row (the list marks the row as linking),
    // so the drag ends where the button is released, once.
    const QVariantList links = s.root->property("links").toList();
    ASSERT_GE(links.size(), 2);
    int ends = 0;
    for (const QVariant& link : links)
        ends += link.toList()[1].toBool() ? 1 : 0;
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(links.last().toList()[1].toBool());
    EXPECT_EQ(links.last().toList()[0].toReal(), handle.y() - 50 - 20);
    EXPECT_EQ(s.root->property("reorders").toList().size(), 3);
}
