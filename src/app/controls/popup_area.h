#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

namespace moxiwell {

// How far a popup keeps from each edge of its window.
struct PopupMargins {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    friend bool operator==(const PopupMargins&, const PopupMargins&) = default;
};

// The margins that keep a popup inside the part of its window that takes the pointer (`area`,
// in the window's coordinates, clipped to the window), and `gap` in from that part's edges;
// without such a part, `gap` in from the window's edges.
[[nodiscard]] PopupMargins popupMargins(QSizeF window, const std::optional<QRectF>& area,
                                        qreal gap);

// Where a popup of the given height opens against an anchor that spans [anchorTop,
// anchorBottom] (window coordinates), `gap` away from it, inside an area that spans [areaTop,
// areaBottom]: below the anchor when it fits there, else above it when it fits there, else
// below (and the popup's margins then push it up inside the area). The result is the popup's
// top relative to the anchor's top.
[[nodiscard]] qreal dropOffset(qreal anchorTop, qreal anchorBottom, qreal height, qreal areaTop,
                               qreal areaBottom, qreal gap);

// A popup's margins for QML, from the window its `item` is in. A window that takes the pointer
// only in a part of itself names that part in its property "clickArea" (a rectangle in window
// coordinates); the panel window names its card. The popup calls refresh() as it opens.
//   PopupArea { id: area; item: menu.parent }
//   onAboutToShow: area.refresh()
//   topMargin: area.top   (and leftMargin, rightMargin, bottomMargin alike)
class PopupArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(qreal left READ left NOTIFY marginsChanged)
    Q_PROPERTY(qreal top READ top NOTIFY marginsChanged)
    Q_PROPERTY(qreal right READ right NOTIFY marginsChanged)
    Q_PROPERTY(qreal bottom READ bottom NOTIFY marginsChanged)

public:
    static constexpr qreal gap = 4;

    using QObject::QObject;

    [[nodiscard]] QQuickItem* item() const;
    void setItem(QQuickItem* item);
    [[nodiscard]] qreal left() const { return margins_.left; }
    [[nodiscard]] qreal top() const { return margins_.top; }
    [[nodiscard]] qreal right() const { return margins_.right; }
    [[nodiscard]] qreal bottom() const { return margins_.bottom; }

    // Reads the window's size and its click area now.
    Q_INVOKABLE void refresh();
    // The top (in the anchor's coordinates) of a popup of that height that drops from the
    // anchor: below it, or above it where there is no room below (dropOffset).
    Q_INVOKABLE [[nodiscard]] qreal dropY(QQuickItem* anchor, qreal height);

signals:
    void itemChanged();
    void marginsChanged();

private:
    QPointer<QQuickItem> item_;
    PopupMargins margins_{gap, gap, gap, gap};
};

} // namespace moxiwell
