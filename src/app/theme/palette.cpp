/*
 * Supplies the colours and fonts of the interface from one shared object. Each two-appearance
 * colour is worked out from its pair of texts on every read, using the current light flag, so
 * nothing needs refreshing when the appearance changes. A change of the flag emits one signal,
 * which makes QML bindings read those colours again.
 */
#include "app/theme/palette.h"

#include "app/theme/color.h"

#include <QQmlEngine>

namespace moxiwell {

Palette* Palette::instance()
{
    static Palette* const palette = new Palette; // kept for the whole process
    return palette;
}

Palette* Palette::create(QQmlEngine*, QJSEngine*)
{
    Palette* p = instance();
    // Without this the QML engine would own the singleton and delete it on shutdown, although C++
    // code still uses it.
    QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}

void Palette::setLight(bool light)
{
    if (light_ == light)
        return;
    // Stored before the signal, since the bindings it wakes read the colours at once.
    light_ = light;
    emit lightChanged();
}

QColor Palette::pick(QStringView dark, QStringView light, double lightAlpha) const
{
    return dynamicColor(dark, light, lightAlpha, light_);
}

QColor Palette::background() const { return pick(u"#050506", u"#EEEEF1"); }
QColor Palette::surface() const { return pick(u"#141416", u"#FFFFFF"); }
QColor Palette::raised() const { return pick(u"#1E1E21", u"#E4E4E9"); }
QColor Palette::text() const { return pick(u"#F5F5F7", u"#121214"); }
QColor Palette::secondaryText() const { return pick(u"#8D8D95", u"#76757E"); }
QColor Palette::tertiaryText() const { return pick(u"#4E4E55", u"#B0AFB7"); }
QColor Palette::accent() const { return pick(u"#FFC233", u"#E08600"); }
QColor Palette::success() const { return pick(u"#3DD68C", u"#22B566"); }
QColor Palette::danger() const { return pick(u"#FF5A5F", u"#E5484D"); }
// The opacity applies to the light colour only; the dark shadow is fully opaque.
QColor Palette::shadow() const { return pick(u"#000000", u"#2A2A33", 0.35); }

QColor Palette::onAccent() { return colorFromHex(u"#050506"); }
QColor Palette::accentSoft() { return colorFromHex(u"#FFB547"); }
QColor Palette::accentGradientStart() { return colorFromHex(u"#FFD45C"); }
QColor Palette::accentGradientEnd() { return colorFromHex(u"#FF9A3D"); }

QFont Palette::monoFont()
{
    QFont f(QStringLiteral("JetBrains Mono"));
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    // Steers Qt to another fixed-width font when the named one is not installed.
    f.setStyleHint(QFont::Monospace);
    return f;
}

QString Palette::fontFamily() { return QStringLiteral("Inter"); }
QString Palette::emojiFamily() { return QStringLiteral("Noto Color Emoji"); }
QString Palette::iconFamily() { return QStringLiteral("Material Icons"); }

QColor Palette::hex(const QString& text)
{
    return colorFromHex(text);
}

} // namespace moxiwell
