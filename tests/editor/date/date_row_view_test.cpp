#include "app/controls/dropdown.h"
#include "app/theme/palette.h"
#include "editor/date/date_models.h"
#include "model/records.h"
#include "support/render.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The row as the task form holds it: bound to a draft, which takes back every edit.
QByteArray scene()
{
    return R"(
        import QtQuick
        import Moxiwell
        Rectangle {
            width: 560; height: 60
            color: AppPalette.background
            property var due: null
            property var remindBefore: null
            property int edits: 0
            DateRow {
                objectName: "row"
                x: 12; y: 16
                due: parent.due
                remindBefore: parent.remindBefore
                onEdited: (d, r) => { parent.due = d; parent.remindBefore = r; parent.edits += 1 }
            }
        })";
}

void click(OffscreenView& view, const QString& name)
{
    QQuickItem* item = view.find(name);
    ASSERT_TRUE(item) << name.toStdString();
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

double todayAt(int hour, int minute)
{
    const Calendar cal;
    return double(cal.setTime(nowMs(), hour, minute));
}

} // namespace

TEST(DateRowView, PillsAndTheReminderMenuFollowTheDraft)
{
    struct Case {
        const char* shot;
        bool light;
        QVariant due, remind;
        bool today, chip, noDate, reminder;
    };
    const Case cases[] = {
        {"date-row-empty-dark", false, QVariant(), QVariant(), false, false, true, false},
        {"date-row-today-light", true, todayAt(10, 0), 15, true, false, false, true},
        {"date-row-today-dark", false, todayAt(10, 0), 15, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        Palette::instance()->setLight(c.light);
        OffscreenView view(QSize(560, 60));
        ASSERT_TRUE(view.load(scene(), {{"due", c.due}, {"remindBefore", c.remind}}));
        ASSERT_TRUE(view.render());
        EXPECT_EQ(view.find("dateToday")->property("on").toBool(), c.today);
        EXPECT_EQ(view.find("dateChip")->property("on").toBool(), c.chip);
        EXPECT_EQ(view.find("dateClear")->property("on").toBool(), c.noDate);
        EXPECT_EQ(view.find("dateReminder")->isVisible(), c.reminder);
        EXPECT_EQ(view.find("dateChip")->height(), 28);
        if (c.reminder) {
            EXPECT_EQ(view.find("dateReminderText")->property("text").toString(),
                      QString::fromUtf8("За 15 хв"));
        }
        EXPECT_TRUE(view.writePng(c.shot));
    }
    Palette::instance()->setLight(false);
}

TEST(DateRowView, ActionsWriteTheDraftAndTheChipOpensTheDropdown)
{
    OffscreenView view(QSize(560, 60));
    ASSERT_TRUE(view.load(scene(), {{"due", todayAt(10, 0)}, {"remindBefore", 15}}));
    ASSERT_TRUE(view.render());
    QObject* root = view.root();

    click(view, "dateTomorrow");
    const Calendar cal;
    EXPECT_EQ(qint64(root->property("due").toDouble()),
              cal.addDays(qint64(todayAt(10, 0)), 1));
    EXPECT_EQ(root->property("remindBefore").toInt(), 15);

    click(view, "dateChip");
    auto* model = view.find("row")->property("model").value<DateRowModel*>();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->picking());
    EXPECT_TRUE(Dropdown::shared().isOpen());
    EXPECT_TRUE(view.find("dateChip")->property("on").toBool()) << "lit while picking";
    click(view, "dateChip"); // the second press closes it
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_FALSE(model->picking());

    click(view, "dateClear");
    EXPECT_TRUE(root->property("due").isNull() || !root->property("due").isValid());
    EXPECT_TRUE(root->property("remindBefore").isNull() ||
                !root->property("remindBefore").isValid());
    EXPECT_FALSE(view.find("dateReminder")->isVisible());
    EXPECT_EQ(root->property("edits").toInt(), 2);
}
