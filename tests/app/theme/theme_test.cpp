/*
 * Checks colour parsing, the shared palette and the mapping from stored icon names to glyphs.
 * Colours are compared with what colorFromHex returns, so its own table of cases underlies the
 * palette test. The last test opens the installed icon font to see that every mapped glyph exists.
 */
#include "app/theme/color.h"
#include "app/theme/icons.h"
#include "app/theme/palette.h"

#include <QRawFont>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(ColorFromHex, ReadsTheTextAfterItsFirstCharacter)
{
    struct Case {
        const char* text;
        QRgb rgb;
    };
    // Whatever follows the first character is read as one hexadecimal number, of which the low 24
    // bits count. "#FFF" is therefore 0x000FFF and not a shorthand for white. Text that doesn't
    // parse gives opaque black.
    const Case cases[] = {
        {"#3B82F6", qRgb(0x3B, 0x82, 0xF6)},
        {"#3b82f6", qRgb(0x3B, 0x82, 0xF6)},
        {"#FF3B82F6", qRgb(0x3B, 0x82, 0xF6)}, // bits above 23 are ignored
        {"3B82F6", qRgb(0x0B, 0x82, 0xF6)},    // the first character is dropped whatever it is
        {"#+3B82F6", qRgb(0x3B, 0x82, 0xF6)},  // a leading plus sign is accepted
        {"#FFF", qRgb(0x00, 0x0F, 0xFF)},
        {"", qRgb(0, 0, 0)},
        {"#", qRgb(0, 0, 0)},
        {"#3B82G6", qRgb(0, 0, 0)},
        {"# 3B82F6", qRgb(0, 0, 0)},
        {"#1FFFFFFFF", qRgb(0, 0, 0)}, // beyond 32 bits
        {"#++1", qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor color = colorFromHex(QString::fromUtf8(c.text));
        EXPECT_EQ(color.rgba(), c.rgb);
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(Palette, FollowsTheAppearance)
{
    Palette* p = Palette::instance();
    // Set before the spy is attached, so a change left by an earlier test isn't counted.
    p->setLight(false);
    QSignalSpy changed(p, &Palette::lightChanged);

    EXPECT_EQ(p->background(), colorFromHex(u"#050506"));
    EXPECT_EQ(p->shadow().rgba(), qRgb(0, 0, 0)) << "the dark colour is opaque";

    p->setLight(true);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(p->background(), colorFromHex(u"#EEEEF1"));
    EXPECT_EQ(p->text(), colorFromHex(u"#121214"));
    EXPECT_EQ(p->shadow().rgb(), qRgb(0x2A, 0x2A, 0x33));
    // The tolerance is wider than one step of an 8-bit alpha, 1/255 or about 0.004, so rounding
    // cannot fail it.
    EXPECT_NEAR(p->shadow().alphaF(), 0.35, 0.005);
    EXPECT_EQ(p->onAccent(), colorFromHex(u"#050506")) << "fixed colours ignore the appearance";

    p->setLight(true);
    EXPECT_EQ(changed.size(), 1) << "no signal without a change";
    // The instance outlives this test, so the dark appearance is put back.
    p->setLight(false);
}

TEST(CategoryIcons, StoredNamesMapOntoTheIconFont)
{
    EXPECT_EQ(iconFace("folder.fill").text, QString(QChar(0xe2c7)));
    EXPECT_FALSE(iconFace("folder.fill").emoji);
    EXPECT_EQ(iconFace("no.such.symbol").text, fallbackGlyph());
    EXPECT_EQ(iconFace("").text, fallbackGlyph());

    const IconFace emoji = iconFace(QString::fromUtf8("emoji:🍎"));
    EXPECT_TRUE(emoji.emoji);
    EXPECT_EQ(emoji.text, QString::fromUtf8("🍎"));
    // The prefix alone decides that it is an emoji; an empty rest stays empty and doesn't turn
    // into the fallback glyph.
    EXPECT_EQ(iconFace("emoji:").text, "");
}

// Every mapped glyph (and the fallback) exists in the installed icon font, so no symbol
// draws as an empty box.
TEST(CategoryIcons, EveryGlyphIsInTheInstalledFont)
{
    // Loaded straight from the file, so no other font can stand in for a missing glyph.
    const QRawFont font(
        QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
        16);
    ASSERT_TRUE(font.isValid()) << "fonts-material-design-icons-iconfont is not installed";
    EXPECT_EQ(font.familyName(), Palette::iconFamily());
    QStringList names = knownSymbols();
    names << "fallback";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Looks at the first UTF-16 unit only, so each glyph must be non-empty and fit in one
        // unit, as 0xe2c7 does.
        EXPECT_TRUE(font.supportsCharacter(symbolGlyph(name).at(0)));
    }
}
