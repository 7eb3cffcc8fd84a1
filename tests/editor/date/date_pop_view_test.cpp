/*
 * Loads the date dropdown's QML on an offscreen stage and drives it with real mouse and wheel
 * events. Each test starts a DatePopModel on a due, passes it to the scene as the required
 * property `pop`, renders, and then reads item geometry and properties back by object name. Clicks
 * travel from the QML cells into the model, where a signal spy on `edited` counts them, while the
 * scene's own `closes` counter records close requests. The view is rendered again after an edit,
 * before the items are read or clicked again.
 */
#include "app/theme/formatters.h"
#include "app/theme/palette.h"
#include "editor/date/date_models.h"
#include "model/records.h"
#include "support/render.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The dropdown as the date chip shows it, on a 520×420 stage, showing `pop`.
QByteArray scene()
{
    return R"(
        import QtQuick
        import Moxiwell.Editor.Date
        Item {
            id: root
            width: 520; height: 420
            required property DatePopModel pop
            property int closes: 0
            DatePop {
                objectName: "pop"
                x: 43; y: 50
                model: root.pop
                onCloseRequested: root.closes += 1
            }
        })";
}

// Clicks the centre of the item, converted to window coordinates. A failed assertion leaves only
// this helper, so the calling test goes on and its own checks fail next.
void click(OffscreenView& view, QQuickItem* item)
{
    ASSERT_TRUE(item);
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// The cell of a value in the hour or the minute column.
QQuickItem* cell(OffscreenView& view, const char* column, int value)
{
    // The lookup starts inside the named column because hours and minutes share cell names:
    // `number10` can be an hour or a minute.
    return findItem(view.find(QString::fromLatin1(column)), QStringLiteral("number%1").arg(value));
}

// Uses a default Calendar, not the Kyiv one, because the models in these tests are not given a
// clock or calendar of their own.
Due todayAt(int hour, int minute)
{
    const Calendar cal;
    return cal.setTime(nowMs(), hour, minute);
}

} // namespace

TEST(DatePopView, SizesAndPicturesInTheDarkAppearance)
{
    Palette::instance()->setLight(false);
    const QList<std::pair<QString, Due>> shots = {{"date-pop-due", todayAt(18, 30)},
                                                  {"date-pop-empty", std::nullopt}};
    for (const auto& [name, due] : shots) {
        SCOPED_TRACE(name.toStdString());
        DatePopModel model;
        model.begin(due);
        // Declared after the model, so the view and its bindings are destroyed first, while the
        // model they point to still exists.
        OffscreenView view(QSize(520, 420));
        ASSERT_TRUE(view.load(scene(), {{"pop", QVariant::fromValue(&model)}}));
        ASSERT_TRUE(view.render());
        QQuickItem* pop = view.find("pop");
        ASSERT_TRUE(pop);
        // The month (236) and the time part (148) take 384 of the 434, which leaves 50 for the
        // margins and the gap; 16 of that is the left margin checked below.
        EXPECT_EQ(pop->implicitWidth(), 434);
        EXPECT_EQ(view.rectOf(view.find("datePopMonth")).width(), 236);
        EXPECT_EQ(view.rectOf(view.find("datePopGrid")).size(), QSizeF(236, 210));
        EXPECT_EQ(view.rectOf(view.find("datePopTime")).width(), 148);
        EXPECT_EQ(view.rectOf(view.find("datePopHours")).size(), QSizeF(71, 212));
        EXPECT_EQ(view.rectOf(view.find("datePopMonth")).left() - view.rectOf(pop).left(), 16);
        const auto days = view.findAll("datePopDay");
        EXPECT_EQ(days.size(), 42);
        // The "no time" control is lit for the empty due and unlit for 18:30.
        EXPECT_EQ(view.find("datePopNoTime")->property("on").toBool(), !due);
        EXPECT_TRUE(view.writePng(name));
    }
}

TEST(DatePopView, ClickingADayReportsTheDueAndDoneCloses)
{
    DatePopModel pop;
    pop.begin(todayAt(18, 30));
    QSignalSpy edited(&pop, &DatePopModel::edited);
    OffscreenView view(QSize(520, 420));
    ASSERT_TRUE(view.load(scene(), {{"pop", QVariant::fromValue(&pop)}}));
    ASSERT_TRUE(view.render());
    ASSERT_NE(view.find("pop"), nullptr);
    const QString title = view.find("datePopTitle")->property("text").toString();
    const auto days = view.findAll("datePopDay");
    ASSERT_EQ(days.size(), 42);
    // The first cell of the last row: a day of the next month (or of this one's end).
    QQuickItem* day = days.at(35);
    // QML hands the day over as a double, which holds a millisecond timestamp exactly, so the cast
    // back loses nothing.
    const qint64 picked = qint64(day->property("day").toDouble());
    click(view, day);
    ASSERT_EQ(edited.size(), 1);
    const Calendar cal;
    // Picking a day replaces only the date: the 18:30 the dropdown opened with is carried over to
    // the picked day.
    EXPECT_EQ(pop.state().due(), cal.setTime(picked, 18, 30));
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.find("datePopTitle")->property("text").toString(), title)
        << "the grid stays on its month";
    // Picking a day leaves the dropdown open; only the button clicked next asks for closing.
    EXPECT_EQ(view.root()->property("closes").toInt(), 0);

    click(view, view.find("datePopDone"));
    EXPECT_EQ(view.root()->property("closes").toInt(), 1);
    EXPECT_EQ(edited.size(), 1) << "Готово changes nothing";
}

// An hour, then a minute: each column calls its own pick. A stored minute off the
// five-minute steps is listed, lit and scrolled to the middle of its column.
TEST(DatePopView, AnHourThenAMinute)
{
    DatePopModel pop;
    pop.begin(todayAt(10, 22));
    QSignalSpy edited(&pop, &DatePopModel::edited);
    OffscreenView view(QSize(520, 420));
    ASSERT_TRUE(view.load(scene(), {{"pop", QVariant::fromValue(&pop)}}));
    ASSERT_TRUE(view.render());

    // Minute 22 is the sixth of thirteen entries (0, 5, 10, 15, 20, 22, 25 and so on), far enough
    // from both ends for the column to centre it.
    const QRectF column = view.rectOf(view.find("datePopMinutes"));
    QQuickItem* stored = cell(view, "datePopMinutes", 22);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->property("lit").toBool());
    EXPECT_NEAR(view.rectOf(stored).center().y(), column.center().y(), 1) << "in the middle";
    EXPECT_TRUE(cell(view, "datePopHours", 10)->property("lit").toBool());

    // Hour 12 lies two rows below the 10 the column opened on: 64 from the middle of a 212-high
    // column, so the cell is in view and can be clicked without scrolling.
    click(view, cell(view, "datePopHours", 12));
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(pop.state().due(), todayAt(12, 22));
    ASSERT_TRUE(view.render());
    click(view, cell(view, "datePopMinutes", 30));
    ASSERT_EQ(edited.size(), 2);
    EXPECT_EQ(pop.state().due(), todayAt(12, 30));
    ASSERT_TRUE(view.render());
    EXPECT_EQ(view.find("datePopFooterText")->property("text").toString(),
              dueLabel(*todayAt(12, 30), Calendar()));
}

// One notch of the mouse wheel moves the hour column by one row (32: a cell and its gap),
// either way, and no further than its ends.
TEST(DatePopView, AWheelNotchMovesTheHourColumnByOneRow)
{
    DatePopModel pop;
    // Noon leaves rows on both sides, so the first notch has room to move either way.
    pop.begin(todayAt(12, 0));
    OffscreenView view(QSize(520, 420));
    ASSERT_TRUE(view.load(scene(), {{"pop", QVariant::fromValue(&pop)}}));
    ASSERT_TRUE(view.render());
    QQuickItem* hours = findItem(view.find("datePopHours"), "numbers");
    ASSERT_TRUE(hours);
    const QPointF at = hours->mapToScene(QPointF(hours->width() / 2, hours->height() / 2));
    const auto turn = [&](int delta) {
        // The pixel delta is empty and only the angle delta is set, as a plain mouse wheel reports
        // it; 120 is one notch, and a negative value moves towards later hours.
        QWheelEvent event(at, view.window().mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view.window(), &event);
        view.render();
        return hours->property("contentY").toReal();
    };
    const qreal start = hours->property("contentY").toReal();
    EXPECT_EQ(turn(-120), start + 32);
    EXPECT_EQ(turn(120), start);
    EXPECT_EQ(turn(120), start - 32);
    // Thirty notches of 32 make 960, more than the 768 that 24 rows take up, so the list is sure
    // to reach its top.
    for (int i = 0; i < 30; ++i)
        turn(120);
    // With a top margin, the upper limit of a Flickable's contentY is the origin minus that
    // margin, not zero.
    EXPECT_EQ(hours->property("contentY").toReal(),
              hours->property("originY").toReal() - hours->property("topMargin").toReal());
}
