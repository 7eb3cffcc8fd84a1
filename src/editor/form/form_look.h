#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The tick inside a check box: an open path of two straight segments, in a rectangle whose
// y grows downwards.
[[nodiscard]] QList<QPointF> tickPoints(const QRectF& rect);

// Columns of the category grid: as many columns of at least `minWidth` as fit with `spacing`
// between them (at least one), sharing the width equally.
struct GridColumns {
    int count = 1;
    qreal width = 0;
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};
[[nodiscard]] GridColumns gridColumns(qreal width, qreal minWidth, qreal spacing);

// Measures of the task form's small parts for QML.
class FormLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Check box of side `size`: corner radius, tick line width and the tick's inset.
    Q_INVOKABLE [[nodiscard]] static qreal checkRadius(qreal size) { return 0.34 * size; }
    Q_INVOKABLE [[nodiscard]] static qreal tickWidth(qreal size) { return 0.15 * size; }
    Q_INVOKABLE [[nodiscard]] static qreal tickInset(qreal size) { return 0.26 * size; }
    Q_INVOKABLE [[nodiscard]] static QList<QPointF> tick(qreal width, qreal height);
    // The category grid: 140 points at least per column, 6 between columns.
    Q_INVOKABLE [[nodiscard]] static int gridColumnCount(qreal width);
    Q_INVOKABLE [[nodiscard]] static qreal gridColumnWidth(qreal width);
    // The notes field's height: its text's height, between one and six lines.
    Q_INVOKABLE [[nodiscard]] static qreal notesHeight(qreal contentHeight, qreal lineHeight);
    // The category button's width in the action row: its natural width, or the room the
    // priority picker and the trailing buttons leave it when that is less (its name then
    // elides), but never less than `minimum` (icon and chevron alone).
    Q_INVOKABLE [[nodiscard]] static qreal categoryButtonWidth(qreal natural, qreal room,
                                                               qreal minimum);

    static constexpr qreal gridMinColumn = 140;
    static constexpr qreal gridSpacing = 6;
};

// The priority picker's capsules, low to high: label and colour (the palette's success,
// accent and danger, following the appearance).
class PriorityOptions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { PriorityRole = Qt::UserRole + 1, LabelRole, ColorRole };
    Q_ENUM(Role)

    explicit PriorityOptions(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] static QString label(int priority);
    [[nodiscard]] static QColor color(int priority);
};

} // namespace moxiwell
