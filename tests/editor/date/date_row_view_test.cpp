/*
 * Runs the date row's QML on a draft of a stored task and follows each gesture down to the store.
 * A Stored object owns the store, the task and the draft; the row edits the draft, the draft saves
 * into the store, and the checks read the task back from there. The reminder menu is searched for
 * in the test window's own item tree, whereas the date dropdown is a separate window reached
 * through the shared Dropdown. The palette and that Dropdown are shared by the tests, so a test
 * that changes the appearance sets it back to dark at its end.
 */
#include "app/controls/dropdown.h"
#include "app/theme/palette.h"
#include "editor/date/date_models.h"
#include "editor/draft/task_draft.h"
#include "model/records.h"
#include "model/store.h"
#include "support/render.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The row as the task form holds it: on the draft of a stored task, which saves every edit.
QByteArray scene()
{
    return R"(
        import QtQuick
        import Moxiwell.App.Theme
        import Moxiwell.Editor.Date
        import Moxiwell.Editor.Draft
        Rectangle {
            id: root
            width: 560; height: 60
            color: AppPalette.background
            required property TaskDraft draft
            DateRow {
                objectName: "row"
                x: 12; y: 16
                draft: root.draft
            }
        })";
}

// A stored task with a due and a reminder offset, and an editor's draft on it.
struct Stored {
    // The task is added first, because its id is needed to point the draft at it; the draft gets
    // its store before that id.
    explicit Stored(Due due, Minutes remind)
    {
        id = *store.addTask(Capture{.title = QStringLiteral("Звіт"),
                                    .dueAt = due,
                                    .remindBefore = remind});
        // Set after the task is added, so `saves` counts from the first edit on. The lambda holds
        // `this`, so a Stored must stay where it was built and not be copied or moved.
        store.onEdit = [this] { ++saves; };
        draft.setStore(&store);
        draft.setTaskId(id);
    }
    // Reads the store again on each call and returns a copy, so a check sees what was saved rather
    // than what the draft holds. The task must exist, since the result is dereferenced.
    [[nodiscard]] TaskItem task() const { return *store.task(id); }
    // Hands QML a pointer to the member draft, so the Stored has to outlive the view; the tests
    // declare it first for that reason.
    [[nodiscard]] QVariantMap properties() { return {{"draft", QVariant::fromValue(&draft)}}; }

    // Each Stored has its own in-memory database, so cases share no tasks. The store is declared
    // before the draft and is therefore destroyed after it.
    Store store{QStringLiteral(":memory:")};
    QString id;
    int saves = 0;
    TaskDraft draft;
};

void click(OffscreenView& view, const QString& name)
{
    QQuickItem* item = view.find(name);
    // Names the item that was not found. The assertion returns from this helper only, not from the
    // test.
    ASSERT_TRUE(item) << name.toStdString();
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

qint64 todayAt(int hour, int minute)
{
    const Calendar cal;
    return cal.setTime(nowMs(), hour, minute);
}

// The menu line with that text, in the window's visual tree (menus live in its overlay).
QQuickItem* lineOf(QQuickItem* from, const QString& text)
{
    // The class is compared by name because Qt Quick's menu item has no public C++ header. It also
    // keeps out other items that carry the same text.
    if (from->inherits("QQuickMenuItem") && from->property("text").toString() == text)
        return from;
    // Searches depth first and returns the first match, or null when no line has the text, which
    // lets a caller poll until the menu exists.
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = lineOf(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(DateRowView, PillsAndTheReminderMenuFollowTheDraft)
{
    struct Case {
        const char* shot;
        bool light;
        Due due;
        Minutes remind;
        bool today, chip, noDate, reminder;
    };
    // A due of today lights the "today" pill and not the chip; without a due the "no date" pill is
    // lit and the reminder capsule is hidden.
    const Case cases[] = {
        {"date-row-empty-dark", false, std::nullopt, std::nullopt, false, false, true, false},
        {"date-row-today-light", true, todayAt(10, 0), 15, true, false, false, true},
        {"date-row-today-dark", false, todayAt(10, 0), 15, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        // Set before the view is loaded, so the scene is built in the appearance its picture is
        // named after.
        Palette::instance()->setLight(c.light);
        Stored task(c.due, c.remind);
        OffscreenView view(QSize(560, 60));
        ASSERT_TRUE(view.load(scene(), task.properties()));
        ASSERT_TRUE(view.render());
        EXPECT_EQ(view.find("dateToday")->property("on").toBool(), c.today);
        EXPECT_EQ(view.find("dateChip")->property("on").toBool(), c.chip);
        EXPECT_EQ(view.find("dateClear")->property("on").toBool(), c.noDate);
        EXPECT_EQ(view.find("dateReminder")->isVisible(), c.reminder);
        EXPECT_EQ(view.find("dateChip")->height(), 28);
        // The label is compared only where the capsule is shown; the empty case has no offset to
        // describe.
        if (c.reminder) {
            EXPECT_EQ(view.find("dateReminderText")->property("text").toString(),
                      QString::fromUtf8("За 15 хв"));
        }
        EXPECT_TRUE(view.writePng(c.shot));
    }
    Palette::instance()->setLight(false);
}

// The reminder menu in the panel's look (the palette's raised card, Inter) in both
// appearances. Opened from a capsule near the bottom of the window's click area (the panel's
// card), it turns above the capsule and stays inside that area; a line sets the offset.
TEST(DateRowView, TheReminderMenuOpensInThePanelsLookInsideTheClickArea)
{
    // The same scene as above, but taller and with the row at y 300, so there is too little room
    // for the menu below the capsule.
    const QByteArray low = R"(
        import QtQuick
        import Moxiwell.App.Theme
        import Moxiwell.Editor.Date
        import Moxiwell.Editor.Draft
        Rectangle {
            id: root
            width: 560; height: 420
            color: AppPalette.background
            required property TaskDraft draft
            DateRow {
                objectName: "row"
                x: 12; y: 300
                draft: root.draft
            }
        })";
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        Palette::instance()->setLight(light);
        Stored task(todayAt(10, 0), 15);
        OffscreenView view(QSize(560, 420));
        // The area covers y 40 to 340. A 28-high capsule starting at 300 ends at 328, which leaves
        // 12 below it and 260 above it.
        const QRectF area(0, 40, 560, 300); // the capsule ends 12 above its bottom edge
        view.window().setProperty("clickArea", area);
        ASSERT_TRUE(view.load(low, task.properties()));
        ASSERT_TRUE(view.render());
        click(view, "dateReminder");
        QQuickItem* line = nullptr;
        // The menu appears some time after the click, so each poll renders and searches again; the
        // line counts as ready only once it is visible and has a width.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            view.render();
            line = lineOf(view.window().contentItem(), QString::fromUtf8("За 1 день"));
            return line && line->isVisible() && line->width() > 0;
        }));
        QTest::qWait(300); // the menu settles
        ASSERT_TRUE(view.render());
        // Climbs from the line to the popup's root item, whose rectangle covers the whole menu,
        // background included.
        QQuickItem* menu = line->parentItem();
        while (menu && !menu->inherits("QQuickPopupItem"))
            menu = menu->parentItem();
        ASSERT_TRUE(menu);
        // Mapped to scene coordinates, the same space in which the click area and the capsule's
        // rectangle are given.
        const QRectF drawn = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
        const QRectF capsule = view.rectOf(view.find("dateReminder"));
        EXPECT_TRUE(area.contains(drawn)) << drawn.y() << " + " << drawn.height();
        EXPECT_LE(drawn.bottom(), capsule.top());
        // The palette's raised card and Inter.
        const QQuickItem* background = menu->property("background").value<QQuickItem*>();
        ASSERT_TRUE(background);
        EXPECT_EQ(background->property("color").value<QColor>(), Palette::instance()->raised());
        const QQuickItem* label = line->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->property("font").value<QFont>().family(), "Inter");
        EXPECT_EQ(label->property("color").value<QColor>(), Palette::instance()->text());
        EXPECT_TRUE(view.window().grabWindow().save(
            QDir(shotsDir()).filePath(light ? "date-reminder-menu-light.png"
                                            : "date-reminder-menu-dark.png")));

        // The picture is taken before this click, while the menu is still open.
        QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                          line->mapToScene(QPointF(line->width() / 2, line->height() / 2)).toPoint());
        // One day is 24 × 60 = 1440 minutes, the unit in which the offset is stored.
        EXPECT_EQ(task.task().remindBefore, 1440);
    }
    Palette::instance()->setLight(false);
}

// Every gesture on the row and in its dropdown reaches the store, each as one save.
TEST(DateRowView, GesturesReachTheStoreAndTheChipOpensTheDropdown)
{
    Stored task(todayAt(10, 0), 15);
    OffscreenView view(QSize(560, 60));
    ASSERT_TRUE(view.load(scene(), task.properties()));
    ASSERT_TRUE(view.render());

    click(view, "dateTomorrow");
    const Calendar cal;
    // Only the date moves: the due stays at 10:00, one calendar day later, and the 15-minute
    // offset is kept.
    EXPECT_EQ(task.task().dueAt, cal.addDays(todayAt(10, 0), 1));
    EXPECT_EQ(task.task().remindBefore, 15);

    click(view, "dateChip");
    auto* model = view.find("row")->property("model").value<DateRowModel*>();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->picking());
    ASSERT_TRUE(Dropdown::shared().isOpen());
    EXPECT_TRUE(view.find("dateChip")->property("on").toBool()) << "lit while picking";

    // In the dropdown: the first day of its last row, then an hour in view.
    QQuickWindow* dropdown = Dropdown::shared().window();
    // The dropdown is a window of its own, so it has to be on screen before mouse events are sent
    // to it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dropdown));
    QList<QQuickItem*> days;
    // A std::function, because the lambda calls itself. Cells are gathered in the order of the
    // item tree.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("datePopDay"))
            days.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child);
    };
    collect(dropdown->contentItem());
    ASSERT_EQ(days.size(), 42);
    QQuickItem* title = findItem(dropdown->contentItem(), QStringLiteral("datePopTitle"));
    ASSERT_TRUE(title);
    const QString month = title->property("text").toString();
    // Index 35 is 5 × 7, the first cell of the sixth week.
    QQuickItem* day = days.at(35);
    const qint64 picked = qint64(day->property("day").toDouble());
    QTest::mouseClick(dropdown, Qt::LeftButton, {},
                      day->mapToScene(QPointF(day->width() / 2, day->height() / 2)).toPoint());
    EXPECT_EQ(task.task().dueAt, cal.setTime(picked, 10, 0));
    EXPECT_EQ(title->property("text").toString(), month) << "the dropdown keeps its month";
    // `number12` is looked up inside the hours column, which keeps the search away from the minute
    // cells.
    QQuickItem* hour = findItem(findItem(dropdown->contentItem(), QStringLiteral("datePopHours")),
                                QStringLiteral("number12"));
    ASSERT_TRUE(hour);
    QTest::mouseClick(dropdown, Qt::LeftButton, {},
                      hour->mapToScene(QPointF(hour->width() / 2, hour->height() / 2)).toPoint());
    EXPECT_EQ(task.task().dueAt, cal.setTime(picked, 12, 0));

    click(view, "dateChip"); // a press on the chip while it is open closes it
    // Closing ends the picking state too, so the chip is no longer lit on that account.
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_FALSE(model->picking());

    click(view, "dateClear");
    EXPECT_FALSE(task.task().dueAt);
    EXPECT_FALSE(task.task().remindBefore);
    EXPECT_FALSE(view.find("dateReminder")->isVisible());
    // Tomorrow, the day, the hour and the clearing make four saves; opening and closing the
    // dropdown add none.
    EXPECT_EQ(task.saves, 4);
}
