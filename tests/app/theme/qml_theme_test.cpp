/*
 * Creates a small QML component from a string and reads its properties back, to prove that the
 * theme module's CategoryIcon and AppPalette work from QML and follow the C++ palette.
 */
#include "app/theme/icons.h"
#include "app/theme/palette.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace moxiwell;

// Views reach the palette and the icon map through the QML module.
TEST(QmlTheme, CategoryIconAndPaletteFromQml)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // Qt 6.4 does not add it itself
    QQmlComponent component(&engine);
    // The aliases expose the two inner icons as properties of the root, where C++ can read them
    // without searching the object tree.
    component.setData(R"(
        import QtQuick
        import Moxiwell.App.Theme
        Item {
            property alias symbol: symbol
            property alias emoji: emoji
            property color background: AppPalette.background
            CategoryIcon { id: symbol; icon: "folder.fill"; size: 10 }
            CategoryIcon { id: emoji; icon: "emoji:🍎"; size: 9 }
        })",
                      QUrl("qrc:/test/Theme.qml"));
    // The palette is shared by the whole process, so the dark appearance is set before the
    // component reads its first colour.
    Palette::instance()->setLight(false);
    // Declared after the engine so that it is destroyed before it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    auto* symbol = root->property("symbol").value<QQuickItem*>();
    auto* emoji = root->property("emoji").value<QQuickItem*>();
    EXPECT_EQ(symbol->property("text").toString(), symbolGlyph("folder.fill"));
    // Each kind of icon needs its own font: symbols are glyphs of the icon font, emoji come from a
    // colour font.
    EXPECT_EQ(symbol->property("font").value<QFont>().family(), "Material Icons");
    EXPECT_EQ(emoji->property("text").toString(), QString::fromUtf8("🍎"));
    EXPECT_EQ(emoji->property("font").value<QFont>().family(), "Noto Color Emoji");
    EXPECT_EQ(emoji->property("textFormat").toInt(), 0) << "Text.PlainText";

    EXPECT_EQ(root->property("background").value<QColor>(), QColor(0x05, 0x05, 0x06));
    Palette::instance()->setLight(true);
    // The background is a binding, so it must change with the palette without the component being
    // created again.
    EXPECT_EQ(root->property("background").value<QColor>(), QColor(0xEE, 0xEE, 0xF1));
    // Back to dark, so that later tests in the same process don't inherit the light palette.
    Palette::instance()->setLight(false);
}
