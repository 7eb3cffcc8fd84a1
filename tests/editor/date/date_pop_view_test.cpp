#include "app/theme/palette.h"
#include "editor/date/date_models.h"
#include "model/records.h"
#include "support/render.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(MoxiwellPlugin)

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The dropdown as the date chip shows it, on a 520×420 stage.
QByteArray scene()
{
    return R"(
        import QtQuick
        import Moxiwell
        Item {
            width: 520; height: 420
            property var due: null
            property var edits: []
            property int closes: 0
            DatePop {
                objectName: "pop"
                x: 43; y: 50
                initialDue: parent.due
                onDueEdited: d => parent.edits = parent.edits.concat([d])
                onCloseRequested: parent.closes += 1
            }
        })";
}

QVariant todayAt(int hour, int minute)
{
    const Calendar cal;
    return double(cal.setTime(nowMs(), hour, minute));
}

} // namespace

TEST(DatePopView, SizesAndPicturesInTheDarkAppearance)
{
    Palette::instance()->setLight(false);
    const QList<std::pair<QString, QVariant>> shots = {{"date-pop-due", todayAt(18, 30)},
                                                       {"date-pop-empty", QVariant()}};
    for (const auto& [name, due] : shots) {
        SCOPED_TRACE(name.toStdString());
        OffscreenView view(QSize(520, 420));
        ASSERT_TRUE(view.load(scene(), {{"due", due}}));
        ASSERT_TRUE(view.render());
        QQuickItem* pop = view.find("pop");
        ASSERT_TRUE(pop);
        EXPECT_EQ(pop->implicitWidth(), 434);
        EXPECT_EQ(view.rectOf(view.find("datePopMonth")).width(), 236);
        EXPECT_EQ(view.rectOf(view.find("datePopGrid")).size(), QSizeF(236, 210));
        EXPECT_EQ(view.rectOf(view.find("datePopTime")).width(), 148);
        EXPECT_EQ(view.rectOf(view.find("datePopHours")).size(), QSizeF(71, 212));
        EXPECT_EQ(view.rectOf(view.find("datePopMonth")).left() - view.rectOf(pop).left(), 16);
        const auto days = view.findAll("datePopDay");
        EXPECT_EQ(days.size(), 42);
        EXPECT_EQ(view.find("datePopNoTime")->property("on").toBool(), !due.isValid());
        EXPECT_TRUE(view.writePng(name));
    }
}

TEST(DatePopView, ClickingADayReportsTheDueAndDoneCloses)
{
    OffscreenView view(QSize(520, 420));
    ASSERT_TRUE(view.load(scene(), {{"due", todayAt(18, 30)}}));
    ASSERT_TRUE(view.render());
    ASSERT_NE(view.find("pop"), nullptr);
    const auto days = view.findAll("datePopDay");
    ASSERT_EQ(days.size(), 42);
    // The first cell of the last row: a day of the next month (or of this one's end).
    QQuickItem* cell = days.at(35);
    const qint64 day = qint64(cell->property("day").toDouble());
    const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, centre.toPoint());
    const QVariantList edits = view.root()->property("edits").toList();
    ASSERT_EQ(edits.size(), 1);
    const Calendar cal;
    EXPECT_EQ(qint64(edits.at(0).toDouble()), cal.setTime(day, 18, 30));
    EXPECT_EQ(view.root()->property("closes").toInt(), 0);

    QQuickItem* done = view.find("datePopDone");
    QTest::mouseClick(&view.window(), Qt::LeftButton, {},
                      done->mapToScene(QPointF(done->width() / 2, 14)).toPoint());
    EXPECT_EQ(view.root()->property("closes").toInt(), 1);
    EXPECT_EQ(view.root()->property("edits").toList().size(), 1) << "Готово changes nothing";
}
