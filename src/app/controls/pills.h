#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

// A pill's count badge: shown only for a count of at least 1 (0 and no count look alike).
[[nodiscard]] bool showsCount(std::optional<int> count);
// The digit of a pill's keyboard shortcut: position + 1 while shortcuts are on. Positions past
// the ninth get none, since a shortcut takes one digit key.
[[nodiscard]] std::optional<int> shortcutDigit(int index, bool shortcuts);
// The key sequence of that shortcut ("Ctrl+1"), or empty without one.
[[nodiscard]] QString shortcutSequence(int index, bool shortcuts);
// Whether a point (in the item's own coordinates) lies inside the capsule that fills a
// rectangle of the given size: ends rounded by half the shorter side. A square gives a circle.
[[nodiscard]] bool capsuleContains(QSizeF size, QPointF point);

// The pill rules for QML. Counts arrive from QML as a number, or undefined/null for none.
class PillRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] static bool showsCount(const QVariant& count);
    Q_INVOKABLE [[nodiscard]] static QString countText(const QVariant& count);
    Q_INVOKABLE [[nodiscard]] static QString shortcut(int index, bool shortcuts);
    [[nodiscard]] static std::optional<int> count(const QVariant& value);
};

// The hit area of a capsule or circle for an item's containmentMask:
//   containmentMask: CapsuleMask { width: item.width; height: item.height }
class CapsuleMask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width MEMBER width_ NOTIFY sizeChanged)
    Q_PROPERTY(qreal height MEMBER height_ NOTIFY sizeChanged)

public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] bool contains(const QPointF& point) const;

signals:
    void sizeChanged();

private:
    qreal width_ = 0;
    qreal height_ = 0;
};

} // namespace moxiwell
