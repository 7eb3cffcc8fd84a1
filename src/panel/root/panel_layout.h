#pragma once

#include "app/controls/springs.h"
#include "app/window/panel_geometry.h"
#include "app/window/panel_state.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {


// Every number of the panel's root view for one state of the panel: the card's size,
// corner radius, place and effects, the widget column's place, and the world frame's
// rectangle. Positions are in the root's coordinates (the whole panel window, origin at
// its top left); the card is centred horizontally in the root before its shift.
struct PanelLayout {
    Q_GADGET
    QML_VALUE_TYPE(panelLayout)
    Q_PROPERTY(double cardX MEMBER cardX CONSTANT)
    Q_PROPERTY(double cardWidth MEMBER cardWidth CONSTANT)
    Q_PROPERTY(double cardHeight MEMBER cardHeight CONSTANT)
    Q_PROPERTY(double cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(double cardShift MEMBER cardShift CONSTANT)
    Q_PROPERTY(double openWidth MEMBER openWidth CONSTANT)
    Q_PROPERTY(double openHeight MEMBER openHeight CONSTANT)
    Q_PROPERTY(double contentOpacity MEMBER contentOpacity CONSTANT)
    Q_PROPERTY(double contentBlur MEMBER contentBlur CONSTANT)
    Q_PROPERTY(double shadowOpacity MEMBER shadowOpacity CONSTANT)
    Q_PROPERTY(double cardOpacity MEMBER cardOpacity CONSTANT)
    Q_PROPERTY(double cardScale MEMBER cardScale CONSTANT)
    Q_PROPERTY(double columnX MEMBER columnX CONSTANT)
    Q_PROPERTY(double columnOffset MEMBER columnOffset CONSTANT)
    Q_PROPERTY(double columnY MEMBER columnY CONSTANT)
    Q_PROPERTY(double columnWidth MEMBER columnWidth CONSTANT)
    Q_PROPERTY(double columnOpacity MEMBER columnOpacity CONSTANT)
    Q_PROPERTY(QRectF worldFull MEMBER worldFull CONSTANT)
    Q_PROPERTY(double worldOpacity MEMBER worldOpacity CONSTANT)

public:
    // The open card's size, the wide shift and the column's size and gaps are the panel
    // window's (app/window/panel_geometry.h): the window takes the pointer where they draw.
    static constexpr double openRadius = 32;
    static constexpr double closedRadius = 12;
    static constexpr double columnClosedShift = -28;
    static constexpr double closedBlur = 10;
    static constexpr double openShadowOpacity = 0.45;
    static constexpr double worldCardScale = 0.97;

    // The card.
    double cardX = 0;
    double cardWidth = 0;
    double cardHeight = 0;
    double cardRadius = closedRadius;
    double cardShift = 0;     // offset of the card's centre from the root's: −125 while open and wide
    double openWidth = 0;     // the open size, whatever the open flag: the content's size
    double openHeight = 0;
    double contentOpacity = 0;
    double contentBlur = closedBlur;
    double shadowOpacity = 0;
    double cardOpacity = 1;   // 0 while the world is open
    double cardScale = 1;     // 0.97 while the world is open, anchored at the top centre
    // The widget column; its offset is its left edge from the root's horizontal centre (the
    // root animates offsets, so that a new window size moves nothing by itself).
    double columnX = 0;
    double columnOffset = 0;
    double columnY = 0;
    double columnWidth = widgetColumnWidth;
    double columnOpacity = 0;
    // The world's full rectangle (16 in from the sides, 16 above the bottom).
    QRectF worldFull{};
    double worldOpacity = 0;

    // The layout for a panel geometry and state in a root of the given size.
    [[nodiscard]] static PanelLayout compute(const PanelGeometry& geometry, bool open,
                                             bool worldOpen, QSizeF root);
    // The world frame: the full rectangle while the world is open, else the forest tile's
    // last reported frame in the root's coordinates (zero before any), never smaller than
    // 1 by 1. Apart from compute() because the tile's frame follows the column's place.
    [[nodiscard]] static QRectF worldFrame(QSizeF root, bool worldOpen, QRectF tileRect);

    friend bool operator==(const PanelLayout&, const PanelLayout&) = default;
};

// QML's access to the layout.
class PanelLayouts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE [[nodiscard]] static moxiwell::PanelLayout
    layout(const moxiwell::PanelGeometry& geometry, bool open, bool worldOpen, double width,
           double height);
    Q_INVOKABLE [[nodiscard]] static QRectF worldFrame(double width, double height,
                                                       bool worldOpen, const QRectF& tileRect);
};

// Which spring moves the card and the column: the one of the last change of the panel
// state, as the controller makes it (opening, closing, the wide switch, the world).
// On opening and closing the column has a spring of its own, delayed when opening.
class PanelMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(moxiwell::SpringParameters card READ card NOTIFY cardChanged)
    Q_PROPERTY(moxiwell::SpringParameters column READ column NOTIFY columnChanged)

public:
    explicit PanelMotion(QObject* parent = nullptr);

    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);
    [[nodiscard]] SpringParameters card() const { return card_; }
    [[nodiscard]] SpringParameters column() const { return column_; }

    static SpringParameters opening();
    static SpringParameters closing();
    static SpringParameters wideSwitch();
    static SpringParameters world();
    static SpringParameters columnIn();
    static SpringParameters columnOut();

signals:
    void stateChanged();
    void cardChanged();
    void columnChanged();

private:
    void setCard(SpringParameters s);
    void setColumn(SpringParameters s);

    QPointer<PanelState> state_;
    SpringParameters card_ = opening();
    SpringParameters column_ = columnIn();
    bool wide_ = false;
};

} // namespace moxiwell
