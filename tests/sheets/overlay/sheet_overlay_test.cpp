// The overlay that shows the sheet PanelState.sheet names, over a store on a temporary file.
#include "app/settings/app_settings.h"
#include "app/window/panel_state.h"
#include "app/window/staging.h"
#include "model/store.h"
#include "support/render.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::findItem;
using moxiwell::test::OffscreenView;

namespace {

} // namespace

TEST(SheetOverlay, ShowsTheNamedSheetAnewEachTimeAndFadesItOut)
{
    QTemporaryDir dir;
    Store store(dir.filePath("orbel.db"));
    PanelState state(std::nullopt, 0);
    Staging staging;
    OffscreenView view(QSize(700, 620));
    ASSERT_TRUE(view.load(R"(
        import QtQuick
        import Moxiwell.App.Settings
        import Moxiwell.App.Theme
        import Moxiwell.App.Window
        import Moxiwell.Sheets.Overlay
        Item {
            width: 700; height: 620
            required property Store store
            required property PanelState state
            required property AppSettings settings
            required property Staging staging
            property alias overlay: overlay
            Rectangle {
                id: content
                anchors.fill: parent
                color: AppPalette.background
                Repeater {
                    model: 12
                    Text { required property int index; x: 24; y: 20 + index * 48
                           text: "Задача під аркушем " + index; font.pixelSize: 22
                           color: AppPalette.text }
                }
            }
            SheetOverlay {
                id: overlay
                anchors.fill: parent
                store: parent.store; state: parent.state
                settings: parent.settings; staging: parent.staging
                behind: content
            }
        })",
                          {{"store", QVariant::fromValue(&store)},
                           {"state", QVariant::fromValue(&state)},
                           {"settings", QVariant::fromValue<AppSettings*>(nullptr)},
                           {"staging", QVariant::fromValue(&staging)}}));
    ASSERT_TRUE(view.render());
    auto* overlay = view.root()->property("overlay").value<QQuickItem*>();
    const auto find = [&](const char* name) { return findItem(overlay, name); };
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(find("sheetBlur"), nullptr) << "no frosted glass without a sheet";

    state.setSheet(PanelSheet::Categories);
    ASSERT_NE(find("categoriesCard"), nullptr);
    EXPECT_NE(find("sheetBlur"), nullptr) << "the frosted glass under the sheet";
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->opacity() == 1; }, 1000));
    ASSERT_TRUE(view.render());
    EXPECT_TRUE(view.writePng("sheet_overlay_categories_dark"));

    // An editor open when the sheet closes is gone when it opens again.
    auto* model = find("categoriesCard")->parentItem()->findChild<QAbstractItemModel*>();
    ASSERT_NE(model, nullptr);
    QMetaObject::invokeMethod(model, "edit", Q_ARG(QString, QString()));
    model->setProperty("name", "draft");
    EXPECT_TRUE(model->property("editingNew").toBool());

    state.setSheet(std::nullopt);
    EXPECT_NE(find("categoriesCard"), nullptr) << "still there while it fades out";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, 1000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(find("categoriesCard"), nullptr);
    EXPECT_EQ(find("sheetBlur"), nullptr) << "the frosted glass released with the sheet";

    state.setSheet(PanelSheet::Categories);
    model = find("categoriesCard")->parentItem()->findChild<QAbstractItemModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->property("editing").toString(), "") << "a sheet shown anew starts afresh";

    // Settings straight from categories: no moment with neither or both.
    state.setSheet(PanelSheet::Settings);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(find("settingsCard"), nullptr);
    EXPECT_EQ(find("categoriesCard"), nullptr);
    EXPECT_TRUE(overlay->isVisible());
    state.setSheet(PanelSheet::History);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(find("historyCard"), nullptr);
}
