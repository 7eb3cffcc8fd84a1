/*
 * Checks the diagnostic text about the panel and the run that prints it. The frame line and the
 * item tree show rectangles in the same form, rounded outwards to whole numbers and written with a
 * decimal point. The last test drives a PanelController on a fake platform and a manual scheduler,
 * where time moves through advance(), so the show, an optional disturbance and the report come in
 * a fixed order.
 */
#include "app/entry/panel_check.h"
#include "app/window/fake_panel_platform.h"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <limits>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// An item whose type name marks it as part of a web view: listed at any depth.
class DeepWebEngineView : public QQuickItem {
    Q_OBJECT
};

} // namespace

TEST(PanelCheck, NumbersInTheirShortestDecimalForm)
{
    // Whole values keep a ".0" and others get the fewest digits that still read back as the same
    // double; 0.0001 stays plain, but 1e-5 and 1e16 switch to an exponent of at least two digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {88, "88.0"},         {1440, "1440.0"},   {200, "200.0"},     {-10000, "-10000.0"},
        {0, "0.0"},           {1, "1.0"},         {0.5, "0.5"},       {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},          {0.0001, "0.0001"}, {1e-5, "1e-05"},
        {1e16, "1e+16"},      {123456789, "123456789.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shortestDouble(c.value), c.text);
    }
}

TEST(PanelCheck, FramesAreMadeIntegralOutwards)
{
    // Left and top round down, right and bottom round up, and the size follows from the edges: x
    // 0.5 with width 10 ends at 10.5, so 0 to 11 gives 11; y 1.2 ends at 11.2, so 1 to 12 gives
    // 11.
    const struct {
        QRectF rect;
        const char* text;
    } cases[] = {
        {{88, 248, 1264, 652}, "(88.0, 248.0, 1264.0, 652.0)"},
        {{0.5, 1.2, 10, 10}, "(0.0, 1.0, 11.0, 11.0)"},
        {{-10000, -10000, 200, 60}, "(-10000.0, -10000.0, 200.0, 60.0)"},
        {{-0.5, 0, 1, 0.25}, "(-1.0, 0.0, 2.0, 1.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(integralRectText(c.rect), c.text);
    }
    EXPECT_EQ(panelCheckLine({88, 248, 1264, 652}, true, true, false, false),
              "panel frame (88.0, 248.0, 1264.0, 652.0) visible true open true world false "
              "page false");
}

TEST(PanelCheck, TreeDumpStopsBelowDepthTwoExceptForWebViews)
{
    QQuickItem root;
    root.setSize({300, 200});
    QQuickItem child;
    child.setParentItem(&root);
    child.setPosition({10.5, 20});
    child.setSize({100, 50});
    child.setOpacity(0.5);
    QQuickItem grandchild;
    grandchild.setParentItem(&child);
    grandchild.setVisible(false);
    QQuickItem deep;
    deep.setParentItem(&grandchild);
    DeepWebEngineView web;
    web.setParentItem(&deep);

    // The item at depth 3 gets no line, yet the web view below it is printed with the indent of
    // its real depth, 4 x 2 spaces. Hidden is inherited from the invisible grandchild, while alpha
    // is the item's own: the grandchild shows 1.0 under a parent at 0.5.
    EXPECT_EQ(dumpItemTree(&root),
              (QStringList{
                  "QQuickItem (0.0, 0.0, 300.0, 200.0) alpha 1.0 hidden false",
                  "  QQuickItem (10.0, 20.0, 101.0, 50.0) alpha 0.5 hidden false",
                  "    QQuickItem (0.0, 0.0, 0.0, 0.0) alpha 1.0 hidden true",
                  "        DeepWebEngineView (0.0, 0.0, 0.0, 0.0) alpha 1.0 hidden true",
              }));
    EXPECT_TRUE(dumpItemTree(nullptr).isEmpty());
}

TEST(PanelCheck, ReportsTheWindowAndFailsWhenThePanelIsNotShown)
{
    const struct {
        const char* name;
        bool world;
        void (PanelController::*meanwhile)(); // at 3 s, between the show and the report
        int status;
        // Null where only the start of the line is checked.
        const char* line;
    } cases[] = {
        {"panel", false, nullptr, 0,
         "panel frame (88.0, 248.0, 1264.0, 652.0) visible true open true world false page false"},
        {"world", true, nullptr, 0,
         "panel frame (0.0, 0.0, 1440.0, 900.0) visible true open true world true page true"},
        {"hidden again", false, &PanelController::hide, 1,
         "panel frame (88.0, 248.0, 1264.0, 652.0) visible false open false world false page false"},
        {"world closed again", true, &PanelController::closeWorld, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualScheduler scheduler;
        FakePanelPlatform platform;
        platform.screenList = {plainScreen(QRectF(0, 0, 1440, 900))};
        platform.main = platform.screenList.first();
        platform.pointerAt = {700, 500};
        PanelController controller(platform, scheduler, nullptr);

        std::optional<int> status;
        testing::internal::CaptureStdout();
        runPanelCheck(controller, scheduler, c.world, [&](int s) { status = s; });
        scheduler.advance(3000);
        if (c.meanwhile)
            (controller.*c.meanwhile)();
        EXPECT_FALSE(status.has_value()); // the report comes 4 s after the start
        scheduler.advance(1000);
        const QString line = QString::fromStdString(testing::internal::GetCapturedStdout())
                                 .section(QLatin1Char('\n'), 0, 0);
        // An optional compared with an int, so this also fails if the callback never ran.
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(line.startsWith(QLatin1String("panel frame ("))) << line.toStdString();
        if (c.line) {
            EXPECT_EQ(line, c.line);
        }
        scheduler.advance(60'000); // the controller's own steps end before it does
    }
}

#include "panel_check_test.moc"
