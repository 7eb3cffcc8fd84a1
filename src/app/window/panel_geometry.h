#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

// One screen as the panel sees it. Every rectangle here has its origin at the bottom left
// of the primary screen with y growing upwards; the window layer converts to and from
// Qt's top-left coordinates.
struct ScreenInfo {
    QRectF frame{};
    QRectF visibleFrame{}; // the frame without the desktop's top bar and docks
    double safeAreaTop = 0;
    // The strips left and right of a camera housing, when the screen has one.
    std::optional<QRectF> auxiliaryTopLeftArea{};
    std::optional<QRectF> auxiliaryTopRightArea{};

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The measurements of the screen the panel drops from, and the wide-layout flag.
struct PanelGeometry {
    Q_GADGET
    QML_VALUE_TYPE(panelGeometry)
    Q_PROPERTY(double topInset MEMBER topInset CONSTANT)
    Q_PROPERTY(double notchWidth MEMBER notchWidth CONSTANT)
    Q_PROPERTY(QSizeF screenSize MEMBER screenSize)
    Q_PROPERTY(bool wide MEMBER wide)

public:
    double topInset = 32;    // the covered strip at the top, never less than 24
    double notchWidth = 200; // width of the camera housing; 200 without one
    QSizeF screenSize{1440, 900};
    bool wide = false;

    // The geometry of a screen (compact); without a screen, 32 / 200 / 1440 × 900.
    [[nodiscard]] static PanelGeometry fromScreen(const std::optional<ScreenInfo>& screen);

    friend bool operator==(const PanelGeometry&, const PanelGeometry&) = default;
};

// The side sheets shown over the card; QML names them PanelSheet.Categories and so on, and
// PanelSheet.None is its value of an absent sheet (C++ uses an empty optional).
namespace PanelSheets {
Q_NAMESPACE
QML_NAMED_ELEMENT(PanelSheet)
enum class Sheet : int { None = -1, Categories = 0, Settings = 1, History = 2 };
Q_ENUM_NS(Sheet)
} // namespace PanelSheets
using PanelSheet = PanelSheets::Sheet;

// The task completed last: its id and its title at that moment.
struct JustDone {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)

public:
    QString id{};
    QString title{};

    friend bool operator==(const JustDone&, const JustDone&) = default;
};

// Rectangle containment as the panel's rules count it: the lower and left edges are
// inside, the upper and right edges are not.
[[nodiscard]] bool frameContains(const QRectF& rect, QPointF point);

// The window frames of the panel on a screen frame.
inline constexpr QSizeF compactPanelSize{1264, 652};
[[nodiscard]] QRectF compactFrame(const QRectF& screenFrame);
[[nodiscard]] QRectF wideFrame(const QRectF& screenFrame, QSizeF screenSize);

// The screen the panel opens on: the first whose frame holds the pointer, else the main
// screen, else none.
[[nodiscard]] std::optional<ScreenInfo> screenUnderPointer(const QList<ScreenInfo>& screens,
                                                           const std::optional<ScreenInfo>& main,
                                                           QPointF pointer);

// True when the pointer rests in the hover zone of some screen: the top 3 points of the
// screen, within half the camera housing's width (100 without one) of its centre.
[[nodiscard]] bool inHoverZone(const QList<ScreenInfo>& screens, QPointF pointer);

// The card's rectangle inside a window frame, for the compact or the wide layout.
[[nodiscard]] QRectF cardRectIn(const QRectF& windowFrame, QSizeF screenSize, bool wide);

// The card size the panel root should draw for a geometry.
[[nodiscard]] QSizeF expectedCardSize(const PanelGeometry& geometry);

// True when a drawn card is too narrow: less than 0.6 times the expected width.
[[nodiscard]] bool cardFroze(QSizeF drawn, QSizeF expected);

// The widget column beside the open card (a fixed width, a gap to the card, and its top a
// little below the covered strip).
inline constexpr double widgetColumnWidth = 236;
inline constexpr double widgetColumnGap = 14;
inline constexpr double widgetColumnTopGap = 6;
// In the wide layout the open card's centre sits this far left of the window's centre, which
// leaves room for the column on its right.
inline constexpr double wideCardShift = 125;

// The world's frame while it is open, in a window of the given size (origin top left): 16 in
// from the sides and 16 above the bottom.
[[nodiscard]] QRectF openWorldFrame(QSizeF window);

// What of the panel window takes the pointer, in window coordinates (origin top left, y
// down): what the window draws. Open: the card and the widget column beside it; closed: the
// card at the notch; with the world open: the world's frame. The rest of the window is
// transparent and lets presses through to the windows below it, where they count as clicks
// outside the panel.
// cardDrawn: the card's size as last drawn (empty: not drawn yet, and the open size counts);
// columnDrawn: the column's size as last drawn, absent when the view reports none, and then
// its whole box down to the window's bottom counts.
[[nodiscard]] QList<QRectF> panelInputRects(QSizeF window, const PanelGeometry& geometry,
                                            bool open, bool worldOpen, QSizeF cardDrawn,
                                            const std::optional<QSizeF>& columnDrawn);

// True when a mouse-down at the point lies outside every window of this application, that is
// it went to another application.
[[nodiscard]] bool isOutsideClick(QPointF point, const QList<QRectF>& ownWindows);

// A rectangle as "{{x, y}, {w, h}}", the way the diagnostic log lines write frames.
[[nodiscard]] QString rectText(const QRectF& rect);

} // namespace moxiwell

namespace moxiwell {

// Conversions between Qt's desktop coordinates (origin top left, y down) and the panel's
// (origin at the bottom left of the primary screen, y up). flipY is the bottom edge of the
// primary screen in Qt coordinates (top + height). Rectangles map edge to edge; a pointer
// pixel maps to its centre, so the top row of a screen lies inside its frame.
[[nodiscard]] QRectF flipRect(const QRectF& rect, double flipY);
[[nodiscard]] QPointF pointerToPanel(QPoint pixel, double flipY);

} // namespace moxiwell
