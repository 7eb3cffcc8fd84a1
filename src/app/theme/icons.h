#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// How a stored icon name is drawn. Categories store a symbol name ("folder.fill") or
// "emoji:" followed by an emoji; the names are kept as stored and only mapped here, onto
// glyphs of the Material Icons font. A name without a glyph draws the fallback glyph.
struct IconFace {
    bool emoji = false; // draw `text` in the emoji font rather than the icon font
    QString text{};     // the emoji, or the icon font's glyph
};

[[nodiscard]] IconFace iconFace(const QString& icon);
// The icon-font glyph of a symbol name, or of the fallback for a name without one.
[[nodiscard]] QString symbolGlyph(const QString& name);
// The glyph drawn for names the map does not know.
[[nodiscard]] QString fallbackGlyph();
// Every symbol name the map knows (for checks against the installed font).
[[nodiscard]] QStringList knownSymbols();

// QML access to the icon map, used by CategoryIcon.qml.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] static bool isEmoji(const QString& icon);
    Q_INVOKABLE [[nodiscard]] static QString glyph(const QString& icon);
};

} // namespace moxiwell
