#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace moxiwell {

// The application's colours. Each dynamic entry has a dark and a light colour and shows the
// one of the current appearance; `light` is the appearance, set by AppSettings from its
// "lightTheme" setting. One process-wide instance, shared by C++ and QML. QML knows it as
// AppPalette: QtQuick's own Palette type shadows the name even when Moxiwell is imported last.
class Palette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppPalette)
    QML_SINGLETON
    Q_PROPERTY(bool light READ light NOTIFY lightChanged)
    Q_PROPERTY(QColor background READ background NOTIFY lightChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY lightChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY lightChanged)
    Q_PROPERTY(QColor text READ text NOTIFY lightChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY lightChanged)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY lightChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY lightChanged)
    Q_PROPERTY(QColor success READ success NOTIFY lightChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY lightChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY lightChanged)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor accentSoft READ accentSoft CONSTANT)
    // The accent gradient runs from the top-left corner (start) to the bottom-right (end).
    Q_PROPERTY(QColor accentGradientStart READ accentGradientStart CONSTANT)
    Q_PROPERTY(QColor accentGradientEnd READ accentGradientEnd CONSTANT)
    Q_PROPERTY(QFont monoFont READ monoFont CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString emojiFamily READ emojiFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)

public:
    // The process-wide palette (created on first use, lives until the process ends).
    static Palette* instance();
    static Palette* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] bool light() const { return light_; }
    void setLight(bool light);

    [[nodiscard]] QColor background() const;
    [[nodiscard]] QColor surface() const;
    [[nodiscard]] QColor raised() const;
    [[nodiscard]] QColor text() const;
    [[nodiscard]] QColor secondaryText() const;
    [[nodiscard]] QColor tertiaryText() const;
    [[nodiscard]] QColor accent() const;
    [[nodiscard]] QColor success() const;
    [[nodiscard]] QColor danger() const;
    [[nodiscard]] QColor shadow() const;
    [[nodiscard]] static QColor onAccent();
    [[nodiscard]] static QColor accentSoft();
    [[nodiscard]] static QColor accentGradientStart();
    [[nodiscard]] static QColor accentGradientEnd();
    [[nodiscard]] static QFont monoFont();
    [[nodiscard]] static QString fontFamily();
    [[nodiscard]] static QString emojiFamily();
    [[nodiscard]] static QString iconFamily();

    // A category's stored colour text as a colour (the same rule as every palette entry).
    Q_INVOKABLE [[nodiscard]] static QColor hex(const QString& text);

signals:
    void lightChanged();

private:
    // Private, so that QML takes the one instance through create() (Qt 6.4 prefers a
    // default constructor when there is one).
    Palette() = default;
    [[nodiscard]] QColor pick(QStringView dark, QStringView light, double lightAlpha = 1.0) const;

    bool light_ = false;
};

} // namespace moxiwell
