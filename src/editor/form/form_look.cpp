/*
 * Computes the geometry of the form's small parts and lists the priorities with their labels and
 * colours. The FormLook functions keep no state: they derive a result from the sizes passed in,
 * the grid ones through gridColumns() so that count and width agree. PriorityOptions takes its
 * colours from the shared palette on each read and only has to announce when they change.
 */
#include "editor/form/form_look.h"

#include "app/theme/palette.h"
#include "model/records.h"

#include <algorithm>
#include <cmath>

namespace moxiwell {

QList<QPointF> tickPoints(const QRectF& r)
{
    // A 10 by 10 rectangle at the origin gives (0, 5.5), (3.8, 9.2) and (10, 1): down to the low
    // corner, then up to the right.
    return {
        {r.left(), r.top() + 0.55 * r.height()},
        {r.left() + 0.38 * r.width(), r.bottom() - 0.08 * r.height()},
        {r.right(), r.top() + 0.1 * r.height()},
    };
}

GridColumns gridColumns(qreal width, qreal minWidth, qreal spacing)
{
    // n columns need n * minWidth + (n - 1) * spacing, hence the spacing added to the width. For
    // 300, 140 and 6, 306 / 146 gives 2 columns of 147; at 285 it gives 1 column of 285. A width
    // of 0 still yields one column, of width 0.
    const int count = std::max(1, int(std::floor((width + spacing) / (minWidth + spacing))));
    return {count, std::max<qreal>(0, (width - spacing * (count - 1)) / count)};
}

QList<QPointF> FormLook::tick(qreal width, qreal height)
{
    return tickPoints(QRectF(0, 0, width, height));
}

int FormLook::gridColumnCount(qreal width)
{
    return gridColumns(width, gridMinColumn, gridSpacing).count;
}

qreal FormLook::gridColumnWidth(qreal width)
{
    return gridColumns(width, gridMinColumn, gridSpacing).width;
}

qreal FormLook::notesHeight(qreal contentHeight, qreal lineHeight)
{
    // lineHeight must not be negative, as std::clamp needs its lower bound at or below the upper
    // one. Lines of 20 give a height from 20 to 120.
    return std::clamp(contentHeight, lineHeight, 6 * lineHeight);
}

qreal FormLook::categoryButtonWidth(qreal natural, qreal room, qreal minimum)
{
    // The minimum is applied last so that it wins over the room: natural 160 and minimum 44 give
    // 90 in a room of 90, but 44 in a room of 30.
    return std::max(minimum, std::min(natural, room));
}

PriorityOptions::PriorityOptions(QObject* parent) : QAbstractListModel(parent)
{
    // Views cache role values, so a switch of appearance must be announced; labels and priorities
    // do not depend on it.
    connect(Palette::instance(), &Palette::lightChanged, this,
            [this] { emit dataChanged(index(0), index(rowCount() - 1), {ColorRole}); });
}

int PriorityOptions::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(allPriorities.size());
}

QString PriorityOptions::label(int priority)
{
    switch (priority) {
    case 1:
        return QStringLiteral("Низький");
    case 3:
        return QStringLiteral("Важливо");
    default:
        return QStringLiteral("Звичайний");
    }
}

QColor PriorityOptions::color(int priority)
{
    const Palette* p = Palette::instance();
    switch (priority) {
    case 1:
        return p->success();
    case 3:
        return p->danger();
    default:
        return p->accent();
    }
}

QVariant PriorityOptions::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row is only a position in allPriorities; labels and colours are chosen by the raw value.
    const int priority = rawValue(allPriorities.at(index.row()));
    switch (role) {
    case PriorityRole:
        return priority;
    case LabelRole:
        return label(priority);
    case ColorRole:
        return color(priority);
    default:
        return {};
    }
}

QHash<int, QByteArray> PriorityOptions::roleNames() const
{
    return {{PriorityRole, "priority"}, {LabelRole, "label"}, {ColorRole, "optionColor"}};
}

} // namespace moxiwell
