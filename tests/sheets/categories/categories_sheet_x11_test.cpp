// The categories sheet in a real window on an X server (run under xvfb-run), driven with
// xdotool as a user would: the side button opens it, then a category is added, renamed and
// deleted, each step read back from the database file by the sqlite3 program.
#include "app/window/panel_state.h"
#include "model/store.h"
#include "support/render.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::OffscreenView;

namespace {

void xdotool(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
    QTest::qWait(150);
}

// The panel's card (700 × 620) with the sheet overlay over its content, and the side
// buttons beside it, as the panel lays them out.
const QByteArray scene = R"(
    import QtQuick
    import Moxiwell.App.Theme
    import Moxiwell.App.Window
    import Moxiwell.Sheets.Frame
    import Moxiwell.Sheets.Overlay
    Rectangle {
        width: 964; height: 640
        color: "black"
        required property Store store
        required property PanelState panel
        Rectangle {
            id: card
            width: 700; height: 620
            color: AppPalette.background
            Item {
                id: tasks
                anchors.fill: parent
                Column {
                    x: 24; y: 24
                    spacing: 18
                    Repeater {
                        model: 14
                        Text { required property int index; text: "Задача під аркушем " + index
                               font.pixelSize: 20; color: AppPalette.text }
                    }
                }
            }
            SheetOverlay {
                anchors.fill: parent
                store: parent.parent.store; state: parent.parent.panel
                settings: null; staging: null
                behind: tasks
            }
        }
        SideButtons { x: 714; y: 6; width: 236; state: parent.panel }
    })";

class CategoriesSheetX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with xcb";
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("orbel.db");
        store = std::make_unique<Store>(path);
        ASSERT_TRUE(view.load(scene, {{"store", QVariant::fromValue(store.get())},
                                      {"panel", QVariant::fromValue(&state)}}));
        view.window().setPosition(0, 0);
        ASSERT_TRUE(view.render());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.window()));
        view.window().requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.window().isActive(); }, 3000));
    }

    // One value (the first column of the first row) read by another process from the file.
    QString sql(const QString& query) const
    {
        QProcess p;
        p.start("sqlite3", {"-readonly", path, query});
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    void click(const QString& name)
    {
        QQuickItem* item = view.find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        const QPointF at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        xdotool({"mousemove", QString::number(int(at.x())), QString::number(int(at.y())),
                 "click", "1"});
    }

    // Turns the wheel over the list until the item lies wholly inside it.
    void scrollTo(const QString& name)
    {
        QQuickItem* list = view.find("categoriesScroll");
        ASSERT_NE(list, nullptr);
        const QPointF over = list->mapToGlobal(QPointF(list->width() / 2, list->height() / 2));
        xdotool({"mousemove", QString::number(int(over.x())), QString::number(int(over.y()))});
        for (int i = 0; i < 60; ++i) {
            QQuickItem* item = view.find(name);
            ASSERT_NE(item, nullptr) << name.toStdString();
            const qreal bottom = item->mapToItem(list, QPointF(0, item->height())).y();
            if (bottom <= list->height())
                return;
            xdotool({"click", "5"});
        }
        FAIL() << "could not scroll to " << name.toStdString();
    }

    void type(const QString& text) { xdotool({"type", "--delay", "30", text}); }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> store;
    PanelState state{std::nullopt, 0};
    OffscreenView view{QSize(964, 640)};
};

} // namespace

TEST_F(CategoriesSheetX11, AddRenameAndDeleteACategoryFromTheSideButton)
{
    click("categoriesButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("categoryAddRow") != nullptr; }, 2000));
    EXPECT_EQ(state.sheet(), PanelSheet::Categories);
    QTest::qWait(300); // the fade
    EXPECT_TRUE(view.writePng("categories_sheet_x11")); // with the glow the offscreen renders lack

    // Add: the name field has the keyboard as soon as the editor opens.
    click("categoryAddRow");
    type("Sad <b>1</b>");
    xdotool({"key", "Return"});
    const QString added = "SELECT id FROM projects WHERE name = 'Sad <b>1</b>'";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sql(added).isEmpty(); }, 3000));
    const QString id = sql(added);
    EXPECT_EQ(sql("SELECT color || ' ' || icon FROM projects WHERE id = '" + id + "'"),
              "#78716C folder.fill");
    EXPECT_EQ(sql("SELECT id FROM projects ORDER BY created_at DESC LIMIT 1"), id)
        << "the newest category";
    Capture task;
    task.title = "полити";
    task.projectId = id;
    const QString taskId = store->addTask(task).value();

    // Rename: the new row is last; its editor opens in its place.
    scrollTo("category_" + id);
    click("category_" + id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("categoryEditor") != nullptr; }, 2000));
    xdotool({"key", "ctrl+a"});
    type("Garden");
    xdotool({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sql("SELECT name FROM projects WHERE id = '" + id + "'") == "Garden"; },
        3000));

    // Delete: the first click arms, the second deletes; the task stays, without a category.
    click("category_" + id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.find("categoryEditor") != nullptr; }, 2000));
    scrollTo("categoryDelete");
    click("categoryDelete");
    EXPECT_EQ(sql("SELECT count(*) FROM projects WHERE id = '" + id + "'"), "1");
    click("categoryDelete");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sql("SELECT count(*) FROM projects WHERE id = '" + id + "'") == "0"; },
        3000));
    EXPECT_EQ(sql("SELECT coalesce(project_id, 'none') FROM tasks WHERE id = '" + taskId + "'"),
              "none");

    // The side button again closes the sheet.
    click("categoriesButton");
    EXPECT_EQ(state.sheet(), std::nullopt);
}
