/*
 * Checks the staging of panel screenshots, from choosing shots by name to the values each one puts
 * on screen. One test covers the parsing of the shot list, another the tasks that demoStore
 * creates for a given now. The central test builds that store for every shot, fills PanelState and
 * Staging with wrong values, calls stage and reads them all back, so a value that stage forgets to
 * reset shows up. The last test loads the date dropdown's QML scene offscreen and measures its
 * layout.
 */
#include "app/snapshot/snapshot.h"

#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "editor/date/date_models.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/render.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::snapshot;
using namespace moxiwell::test;

namespace {

// Keeps the order of the shots, which the cases below rely on when they compare whole lists.
QStringList namesOf(const QList<PanelShot>& shots)
{
    QStringList names;
    for (const PanelShot& s : shots)
        names.append(s.name);
    return names;
}

const PanelShot& shot(const QString& name)
{
    for (const PanelShot& s : panelShots()) {
        if (s.name == name)
            return s;
    }
    // Static because the function returns a reference, which must outlive the call. An unknown
    // name yields this default shot, and the caller notices by comparing the name.
    static const PanelShot none;
    return none;
}

} // namespace

TEST(SnapshotShots, ShotsVariableChoosesPanelShots)
{
    // Adding a shot means changing this count and also adding a row to the staging table further
    // down, which is checked against the same list.
    EXPECT_EQ(panelShots().size(), 29);
    EXPECT_EQ(panelShots().front().name, "wide-calendar");
    EXPECT_EQ(panelShots().back().name, "light-compose");
    struct Case {
        const char* name;
        std::optional<QString> variable;
        QStringList shots;
    };
    // An unset variable and an empty one differ: the first takes all shots, the second none. Names
    // are matched exactly without trimming, so " light-all" with its leading blank finds nothing.
    const Case cases[] = {
        {"unset: all", std::nullopt, namesOf(panelShots())},
        {"two names, in the table's order", QStringLiteral("light-all,today"),
         {"today", "light-all"}},
        {"a blank after the comma names nothing", QStringLiteral("today, light-all"), {"today"}},
        {"set but empty: none", QStringLiteral(""), {}},
        {"empty pieces dropped", QStringLiteral(",,closed,"), {"closed"}},
        {"unknown names", QStringLiteral("nope"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(namesOf(chosenShots(c.variable)), c.shots);
    }
    // The scene is the shot's name without its "light-" prefix; later hyphens stay, as in
    // "calendar-week".
    EXPECT_EQ(sceneOf(QStringLiteral("light-groups")), "groups");
    EXPECT_EQ(sceneOf(QStringLiteral("light-calendar-week")), "calendar-week");
}

TEST(SnapshotDemo, TheDemoStoreHoldsTheStagedTasks)
{
    const Calendar cal = kyiv();
    // The demo dates are laid out around this instant: the report is due at 18:00 the same day and
    // the phone call at 20:00 the day before, which makes it overdue. Another now would shift the
    // expected values below.
    const qint64 now = local(cal, 2026, 3, 10, 12, 0);
    const std::unique_ptr<Store> store = demoStore(now, cal);
    qsizetype staged = 0; // the history's tasks are all called "demo"
    for (const TaskItem& t : store->tasks())
        staged += t.title != QStringLiteral("demo") ? 1 : 0;
    EXPECT_EQ(staged, 15);

    const TaskItem* report = taskStartingWith(QStringLiteral("Звіт"), *store);
    // The lookup gives a null pointer when no title starts with the text, so this must stop the
    // test before the fields are read.
    ASSERT_TRUE(report);
    EXPECT_EQ(report->dueAt, local(cal, 2026, 3, 10, 18, 0));
    EXPECT_EQ(report->remindBefore, 15);
    EXPECT_EQ(report->priority, Priority::High);
    EXPECT_EQ(report->projectId, categoryId(QStringLiteral("Work"), *store));
    EXPECT_EQ(report->notes, "Додати порівняння до/після і таблицю конверсій");
    ASSERT_EQ(report->subtasks.size(), 3);
    EXPECT_TRUE(report->subtasks[0].done);
    // Only the first of the three subtasks is done, so the report shows partial progress.
    EXPECT_FALSE(report->subtasks[1].done || report->subtasks[2].done);

    const TaskItem* mum = taskStartingWith(QStringLiteral("Подзвонити"), *store);
    ASSERT_TRUE(mum);
    EXPECT_EQ(mum->dueAt, local(cal, 2026, 3, 9, 20, 0));
    EXPECT_FALSE(mum->remindBefore);

    const TaskItem* flight = taskStartingWith(QStringLiteral("Виліт"), *store);
    ASSERT_TRUE(flight);
    ASSERT_EQ(flight->subtasks.size(), 4);
    int done = 0;
    for (const Subtask& s : flight->subtasks)
        done += s.done ? 1 : 0;
    EXPECT_EQ(done, 1);

    ASSERT_EQ(store->groups().size(), 1);
    EXPECT_EQ(store->groups().front().name, "Поїздка в Прагу");
    EXPECT_EQ(store->groups().front().taskIds.size(), 3);
    // The order of a group's tasks matters too: the flight leads the three tasks of the trip.
    EXPECT_EQ(store->groups().front().taskIds.front(), flight->id);

    const TaskItem* answered = taskStartingWith(QStringLiteral("Відповісти"), *store);
    ASSERT_TRUE(answered);
    // A completed task stays in the store, and the undo shot relies on finding this one by its
    // title.
    EXPECT_FALSE(answered->isOpen());
    EXPECT_FALSE(store->completions().isEmpty()); // the demo history
    // An unknown category gives an empty optional rather than some default id.
    EXPECT_FALSE(categoryId(QStringLiteral("Nope"), *store));
}

namespace {

// What a shot stages beyond its defaults (open, month view, nothing else set).
enum Staged : unsigned {
    // Each flag has a bit of its own so that a table row can combine them with |: Week | Wide is 8
    // + 131072 = 131080. A row of 0 expects the defaults alone.
    Report = 1u << 0,         // the editor open on the report task
    Closed = 1u << 1,         // the panel closed
    CategoriesOpen = 1u << 2, // the editor's category menu open
    Week = 1u << 3,           // the calendar's week view
    Day = 1u << 4,            // today's day in the calendar
    Compose = 1u << 5,
    Reorder = 1u << 6,
    Link = 1u << 7,
    DropGroup = 1u << 8,
    TravelFilter = 1u << 9,   // the category filter on Travel
    TwoSelected = 1u << 10,   // Йога and Оплатити selected
    CategoriesSheet = 1u << 11,
    SettingsSheet = 1u << 12,
    HistorySheet = 1u << 13,
    Undo = 1u << 14,          // the undo toast for the answered letters
    ProfileTab = 1u << 15,    // the settings sheet opening on its profile tab
    World = 1u << 16,
    Wide = 1u << 17,
};

} // namespace

// Each shot is staged after every value was set to something it must not keep, and every
// value is then read back.
TEST(SnapshotDemo, StagingSetsEveryValueForEveryShot)
{
    // Has to come before "using enum Tab" below: from there on, Calendar in this function names
    // the tab and hides the calendar class.
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2026, 3, 10, 12, 0);
    const std::unique_ptr<Store> store = demoStore(now, cal);
    const QString report = taskStartingWith(QStringLiteral("Звіт"), *store)->id;
    // Task ids are looked up by title because the titles are the fixed part of the demo data. The
    // set has no order, so the order of selection is not checked.
    const QSet<QString> twoSelected{taskStartingWith(QStringLiteral("Йога"), *store)->id,
                                    taskStartingWith(QStringLiteral("Оплатити"), *store)->id};
    struct Case {
        const char* name;
        Tab tab;
        unsigned staged;
    };
    using enum Tab;
    // One row per shot, giving the tab and whatever departs from the defaults. The light shots
    // repeat the flags of their dark counterparts, since the appearance is checked by name and not
    // by flag.
    const Case cases[] = {
        {"wide-calendar", Calendar, Week | Wide},
        {"world-open", Today, World},
        {"all", All, 0},
        {"reorder", Today, Reorder},
        {"history", Today, HistorySheet},
        {"undo", All, Undo},
        {"compose", Today, Compose},
        {"categories", Today, CategoriesOpen | CategoriesSheet},
        {"settings", Today, SettingsSheet},
        {"settings-profile", Today, SettingsSheet | ProfileTab},
        {"today", Today, 0},
        {"groups", All, TravelFilter},
        {"drop-group", All, DropGroup},
        {"light-drop-group", All, DropGroup},
        {"select", All, TwoSelected},
        {"link", All, Link},
        {"calendar-week", Calendar, Week},
        {"calendar-month", Calendar, 0},
        {"calendar-day", Calendar, Day},
        {"editor", Today, Report},
        {"editor-categories", Today, Report | CategoriesOpen},
        {"closed", Today, Closed},
        {"light-today", Today, 0},
        {"light-all", All, 0},
        {"light-groups", All, TravelFilter},
        {"light-settings", Today, SettingsSheet},
        {"light-calendar-week", Calendar, Week},
        {"light-editor", Today, Report},
        {"light-compose", Today, Compose},
    };
    // A shot added to the list without a row here fails at once instead of going unchecked.
    ASSERT_EQ(std::size(cases), panelShots().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const PanelShot& s = shot(name);
        // Catches a misspelt row, for which shot returns its nameless fallback.
        ASSERT_EQ(s.name, name);
        EXPECT_EQ(s.light, name.startsWith(QStringLiteral("light-")));
        const auto on = [&c](Staged flag) { return (c.staged & flag) != 0; };
        // The panel has room for one sheet at a time, so the three sheet flags collapse into a
        // single optional value, empty when none is set.
        std::optional<PanelSheet> sheet;
        if (on(CategoriesSheet))
            sheet = PanelSheet::Categories;
        else if (on(SettingsSheet))
            sheet = PanelSheet::Settings;
        else if (on(HistorySheet))
            sheet = PanelSheet::History;

        // Left over from a shot before: every value the opposite of what this one stages.
        PanelState state(std::nullopt, now);
        Staging staging;
        // Any tab other than the expected one will do: All in general, and Today for the rows that
        // expect All.
        state.setTab(c.tab == All ? Today : All);
        state.setExpanded(on(Report) ? std::nullopt : std::optional<QString>(report));
        // Reads like the expected value but is its opposite: the panel must end up open unless
        // Closed is set, so it starts closed in that case.
        state.setIsOpen(on(Closed));
        staging.setSnapshotCategoriesOpen(!on(CategoriesOpen));
        state.setCalendarMonth(on(Week));
        // Starts from an empty day when the shot should set one, and from a set day when the shot
        // should clear it. The same pattern serves the expanded task and the undo toast.
        state.setCalendarDay(on(Day) ? std::nullopt : std::optional<qint64>(now));
        staging.setSnapshotCompose(!on(Compose));
        staging.setSnapshotReorder(!on(Reorder));
        staging.setSnapshotLink(!on(Link));
        staging.setSnapshotDropGroup(!on(DropGroup));
        state.setProjectFilter(QStringLiteral("left over"));
        state.setSelected({QStringLiteral("left over")});
        // History is the wrong sheet for every row but the one expecting it, which starts from
        // Categories.
        state.setSheet(sheet == PanelSheet::History ? PanelSheet::Categories : PanelSheet::History);
        state.setJustDone(on(Undo) ? std::nullopt
                                   : std::optional<JustDone>(JustDone{QStringLiteral("y"),
                                                                      QStringLiteral("left over")}));
        // 1 is neither of the two values expected below, 0 by default and 2 for the profile tab,
        // so stage has to write it either way.
        staging.setSettingsStartTab(1);
        state.setWorldOpen(!on(World));
        // Changes one field of a copy and stores it back, which leaves the rest of the geometry as
        // it was.
        PanelGeometry geometry = state.geometry();
        geometry.wide = !on(Wide);
        state.setGeometry(geometry);

        stage(s, *store, state, staging, now, cal);
        EXPECT_EQ(state.tab(), c.tab);
        EXPECT_EQ(state.expanded(), on(Report) ? std::optional<QString>(report) : std::nullopt);
        EXPECT_EQ(state.isOpen(), !on(Closed));
        EXPECT_EQ(staging.snapshotCategoriesOpen(), on(CategoriesOpen));
        EXPECT_EQ(state.calendarMonth(), !on(Week));
        // stage is given noon but must store the start of that day in Kyiv.
        EXPECT_EQ(state.calendarDay(),
                  on(Day) ? std::optional<qint64>(cal.startOfDay(now)) : std::nullopt);
        EXPECT_EQ(staging.snapshotCompose(), on(Compose));
        EXPECT_EQ(staging.snapshotReorder(), on(Reorder));
        EXPECT_EQ(staging.snapshotLink(), on(Link));
        EXPECT_EQ(staging.snapshotDropGroup(), on(DropGroup));
        // Filters go by category id, so the expected value is looked up in the same store that
        // stage used.
        EXPECT_EQ(state.projectFilter(), on(TravelFilter)
                                             ? categoryId(QStringLiteral("Travel"), *store)
                                             : std::nullopt);
        EXPECT_EQ(state.selected(), on(TwoSelected) ? twoSelected : QSet<QString>());
        EXPECT_EQ(state.sheet(), sheet);
        EXPECT_EQ(state.justDone() ? state.justDone()->title : QString(),
                  on(Undo) ? QStringLiteral("Відповісти на листи") : QString());
        EXPECT_EQ(staging.settingsStartTab(), on(ProfileTab) ? 2 : 0);
        EXPECT_EQ(state.worldOpen(), on(World));
        EXPECT_EQ(state.geometry().wide, on(Wide));
    }
}

// The date dropdown's shots: the dropdown with its empty margin (2 or 28 points) on the grey
// background, centred on the stage; the rest of the stage is left unpainted.
TEST(SnapshotDateScene, KeepsTheShotsMarginAroundTheDropdown)
{
    // The dropdown is 434 wide, so the background measures 438 with the small margin and 490 with
    // the large one; both fit the stage width of 520.
    for (const double margin : {2.0, 28.0}) {
        SCOPED_TRACE(margin);
        OffscreenView view(QSize(520, 420));
        DatePopModel model;
        model.begin(std::nullopt);
        QQuickItem* stage = view.load(dateScene(), {{"pop", QVariant::fromValue(&model)},
                                                    {"margin", margin}});
        ASSERT_TRUE(stage);
        // Centring needs a sized stage: half of 520 by 420 gives the point (260, 210) expected
        // below.
        stage->setSize(QSizeF(520, 420));
        ASSERT_TRUE(view.render());
        const QRectF background = view.rectOf(view.find("dateBackground"));
        const QRectF pop = view.rectOf(view.find("datePop"));
        EXPECT_EQ(pop.width(), 434);
        // Negative offsets move the left and top edges outwards, so the background must exceed the
        // dropdown by the same margin on all four sides.
        EXPECT_EQ(background, pop.adjusted(-margin, -margin, margin, margin));
        EXPECT_EQ(background.center(), QPointF(260, 210));
        // The scene reports the painted rectangle itself, and it has to agree with the measured
        // background.
        EXPECT_EQ(stage->property("painted").toRectF(), background);
    }
}
