/*
 * Checks the category strip at three levels: the functions that choose the shown categories and
 * the next filter, the model that joins a Store with a PanelState, and the QML strip clicked in an
 * offscreen window. The filter is kept in the PanelState, so the tests set it there and read the
 * result of a click or a deletion back from there. A category is shown while it has an open task
 * or is the filter itself, which is why finishing a task and clearing the filter can both change
 * the strip.
 */
#include "panel/filter/category_filter.h"

#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/render.h"
#include "support/tasks.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Keeps the order of the list, so a comparison checks the sequence as well as the members.
QStringList idsOf(const QList<Project>& projects)
{
    QStringList out;
    for (const Project& p : projects)
        out.append(p.id);
    return out;
}

// The id serves as the name too, and colour and icon are the same for all, so a case can refer to
// a category by one word.
Project category(const QString& id) { return {id, id, QStringLiteral("#3B82F6"), QStringLiteral("folder")}; }

} // namespace

TEST(CategoryFilter, ShownCategories)
{
    // The results follow this order, work, home, sport, whatever order the tasks come in.
    const QList<Project> projects{category("work"), category("home"), category("sport")};
    struct Case {
        const char* name;
        QList<TaskItem> tasks;
        std::optional<QString> filter;
        QStringList shown;
    };
    // An id counts only if it is in the projects above. In the second row the tasks name sport
    // first, yet the result is "work sport"; in the last two rows "gone" is not a project, so
    // neither a filter nor an open task brings up a chip for it.
    const Case cases[] = {
        {"no open task, no filter: empty", {doneTask("a", 5)}, {}, {}},
        {"store order, not task order",
         {inCategory(openTask("a"), "sport"), inCategory(openTask("b"), "work")}, {},
         words("work sport")},
        {"done tasks do not count",
         {inCategory(doneTask("a", 5), "home"), inCategory(openTask("b"), "work")}, {},
         words("work")},
        {"any list counts: overdue, upcoming, ideas",
         {inCategory(openTask("a", 1), "home"), inCategory(openTask("b", 9'999'999'999'999), "work"),
          inCategory(openTask("c"), "sport")},
         {}, words("work home sport")},
        {"the filter keeps its chip after its last task is done",
         {inCategory(doneTask("a", 5), "home")}, QStringLiteral("home"), words("home")},
        {"a filter on a deleted category has no chip", {}, QStringLiteral("gone"), {}},
        {"tasks of a deleted category show nothing", {inCategory(openTask("a"), "gone")}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(shownCategories(c.tasks, projects, c.filter)), c.shown);
    }
}

// The next filter depends on the current one and the tapped id: tapping the active category clears
// it, and tapping another one moves the filter there in a single step.
TEST(CategoryFilter, TapTogglesOrMovesTheFilter)
{
    EXPECT_EQ(toggledFilter(std::nullopt, "work"), QString("work"));
    EXPECT_EQ(toggledFilter(QString("work"), "work"), std::nullopt);
    EXPECT_EQ(toggledFilter(QString("home"), "work"), QString("work"));
}

// A filter is kept while its category is still in the list. An empty list therefore clears it, and
// no filter stays no filter.
TEST(CategoryFilter, FilterAfterCategories)
{
    const QList<Project> projects{category("work"), category("home")};
    EXPECT_EQ(filterAfterCategories(QString("home"), projects), QString("home"));
    EXPECT_EQ(filterAfterCategories(QString("gone"), projects), std::nullopt);
    EXPECT_EQ(filterAfterCategories(QString("home"), {}), std::nullopt);
    EXPECT_EQ(filterAfterCategories(std::nullopt, projects), std::nullopt);
}

// Deleting the filtered category (as the categories sheet does) clears the filter, so the
// lists show every task again; deleting another category leaves the filter alone.
TEST(CategoryFilter, DeletingTheFilteredCategoryClearsTheFilter)
{
    Store store(QStringLiteral(":memory:"));
    PanelState state(std::nullopt, nowMs());
    // The positions rely on the categories a new store starts with: 0 and 3 have to exist and
    // differ.
    const Project work = store.projects().at(0);
    const Project home = store.projects().at(3);
    Capture c;
    c.title = QStringLiteral("Звіт");
    c.projectId = work.id;
    const QString report = store.addTask(c).value();
    // The store is never given the panel state, so the model is the link that carries a deletion
    // over to the filter. It needs both before the first deletion.
    CategoryFilterModel model;
    model.setStore(&store);
    model.setPanelState(&state);

    state.setProjectFilter(work.id);
    // Deleted first, to show that a change of the categories does not by itself clear the filter.
    store.deleteProject(home.id);
    EXPECT_EQ(state.projectFilter(), work.id);
    EXPECT_EQ(model.activeId(), work.id);

    store.deleteProject(work.id);
    EXPECT_EQ(state.projectFilter(), std::nullopt);
    EXPECT_EQ(model.activeId(), QString());
    EXPECT_TRUE(model.chips().isEmpty()); // the task stays, without a category
    EXPECT_EQ(store.tasks().at(0).id, report);
    EXPECT_FALSE(store.tasks().at(0).projectId.has_value());
}

TEST(CategoryFilter, StripFollowsTheStoreAndTogglesTheFilter)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 15, 10);
    Store store(QStringLiteral(":memory:"), cal, [now] { return now; });
    PanelState state(std::nullopt, now);
    const Project work = store.projects().at(0);
    const Project home = store.projects().at(3);
    Capture c;
    c.title = QStringLiteral("Звіт");
    c.projectId = work.id;
    const QString report = store.addTask(c).value();
    c.title = QStringLiteral("Полити квіти 🌱");
    c.projectId = home.id;
    store.addTask(c);

    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // The palette is one shared instance, so it is switched before the strip is loaded and
        // painted.
        Palette::instance()->setLight(light);
        // The store and the state serve both rounds, so each one begins by clearing the filter.
        state.setProjectFilter(std::nullopt);
        OffscreenView view(QSize(360, 50));
        QQuickItem* root = view.load(R"(
            import QtQuick
            import Moxiwell.App.Theme
            import Moxiwell.App.Window
            import Moxiwell.Panel.Filter
            Rectangle {
                required property Store store
                required property PanelState panelState
                color: AppPalette.background
                width: 360; height: 50
                CategoryFilter {
                    objectName: "filter"
                    x: 8; y: 8; width: 344; height: 34
                    store: parent.store
                    state: parent.panelState
                }
            })",
                                     {{"store", QVariant::fromValue(&store)},
                                      {"panelState", QVariant::fromValue(&state)}});
        // The chips are looked up after a render, when their layout has settled and their
        // rectangles can be compared.
        ASSERT_TRUE(root && view.render());
        QQuickItem* workChip = view.find("chip:" + work.id);
        QQuickItem* homeChip = view.find("chip:" + home.id);
        ASSERT_TRUE(workChip && homeChip);
        EXPECT_EQ(workChip->height(), 34);
        // Work stands left of home, as in the store. The rectangles have floating-point edges,
        // where right() is left plus width, so the 6 is the plain gap between the chips.
        EXPECT_EQ(view.rectOf(homeChip).left(), view.rectOf(workChip).right() + 6);

        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, view.rectOf(homeChip).center().toPoint());
        EXPECT_EQ(state.projectFilter(), home.id);
        ASSERT_TRUE(view.render());
        // The same pointer means that the item survived the tap. This has to be an ASSERT, since
        // homeChip is used again below and would dangle after a rebuild.
        ASSERT_EQ(view.find("chip:" + home.id), homeChip) << "a tap does not rebuild the strip";
        EXPECT_TRUE(homeChip->property("active").toBool());
        EXPECT_TRUE(view.writePng(light ? "category-filter-light" : "category-filter-dark"));
        QTest::mouseClick(&view.window(), Qt::LeftButton, {}, view.rectOf(homeChip).center().toPoint());
        EXPECT_EQ(state.projectFilter(), std::nullopt);
    }
    // The palette outlives this test, so it is set back to dark for tests that run later in the
    // same process.
    Palette::instance()->setLight(false);

    // Completing the last task of a category removes its chip unless it is the filter.
    CategoryFilterModel model;
    model.setStore(&store);
    model.setPanelState(&state);
    // Both tasks are still open and no filter is set, so both categories have a chip.
    EXPECT_EQ(model.chips().size(), 2);
    state.setProjectFilter(work.id);
    // Work now has no open task and keeps its chip only as the filter. Clearing the filter below
    // takes the count from 2 to 1 without another store change, so the model has to follow the
    // panel state as well as the store.
    store.setDone(report, true);
    ASSERT_EQ(model.chips().size(), 2);
    EXPECT_EQ(model.activeId(), work.id);
    state.setProjectFilter(std::nullopt);
    ASSERT_EQ(model.chips().size(), 1);
    EXPECT_EQ(model.chips().at(0).toMap().value("id").toString(), home.id);
}
