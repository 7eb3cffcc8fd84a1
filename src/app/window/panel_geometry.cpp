/*
 * Computes from screen rectangles and sizes where the window, the card and the input areas lie,
 * and judges hovers, outside clicks and cards drawn too narrow. Screen frames and the card's
 * rectangle use bottom-left coordinates with y up, while openWorldFrame() and panelInputRects()
 * use the window's top-left with y down; flipRect() and pointerToPanel() convert desktop
 * coordinates. The functions keep no state, so results depend on the arguments alone.
 */
#include "app/window/panel_geometry.h"

#include <algorithm>
#include <cmath>

namespace moxiwell {

namespace {

constexpr double hoverBand = 3;
constexpr double noNotchHalfWidth = 100;
constexpr double frozeFraction = 0.6;

// Half the camera housing's width, or 100 when the screen does not report both strips.
double hoverHalfWidth(const ScreenInfo& s)
{
    // Both strips are needed: a 1512 wide screen with strips of 650 leaves a housing of 212, so
    // 106 on each side of the centre.
    if (s.auxiliaryTopLeftArea && s.auxiliaryTopRightArea)
        return (s.frame.width() - s.auxiliaryTopLeftArea->width()
                - s.auxiliaryTopRightArea->width())
            / 2;
    return noNotchHalfWidth;
}

QString number(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

PanelGeometry PanelGeometry::fromScreen(const std::optional<ScreenInfo>& screen)
{
    if (!screen)
        return {};
    // Both bottom() values are top edges, so this is the height of the top bar alone; a dock along
    // the bottom does not enter. With a bar of 25 and a safe area of 32, topInset becomes 32.
    const double menuBar = screen->frame.bottom() - screen->visibleFrame.bottom();
    PanelGeometry g;
    g.topInset = std::max({24.0, menuBar, screen->safeAreaTop});
    if (screen->auxiliaryTopLeftArea && screen->auxiliaryTopRightArea)
        g.notchWidth = screen->frame.width() - screen->auxiliaryTopLeftArea->width()
            - screen->auxiliaryTopRightArea->width();
    g.screenSize = screen->frame.size();
    g.wide = false;
    return g;
}

// QRectF's bottom() is y + height: in these bottom-left coordinates that is the top edge
// (maxY), and top() is the bottom edge (minY).
bool frameContains(const QRectF& rect, QPointF p)
{
    // QRectF::contains() would accept all edges. Here a point at x = 1440 belongs to the screen
    // starting there, not to the one ending there.
    return p.x() >= rect.left() && p.x() < rect.left() + rect.width() && p.y() >= rect.top()
        && p.y() < rect.top() + rect.height();
}

QRectF compactFrame(const QRectF& screenFrame)
{
    // Centred and flush with the top edge: on a 1440 × 900 screen at the origin the window starts
    // at x 88, y 248.
    const QSizeF size = compactPanelSize;
    return {screenFrame.center().x() - size.width() / 2, screenFrame.bottom() - size.height(),
            size.width(), size.height()};
}

QRectF wideFrame(const QRectF& screenFrame, QSizeF screenSize)
{
    return {screenFrame.center().x() - screenSize.width() / 2,
            screenFrame.bottom() - screenSize.height(), screenSize.width(), screenSize.height()};
}

std::optional<ScreenInfo> screenUnderPointer(const QList<ScreenInfo>& screens,
                                             const std::optional<ScreenInfo>& main,
                                             QPointF pointer)
{
    const auto it = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& s) {
        return frameContains(s.frame, pointer);
    });
    if (it != screens.end())
        return *it;
    return main;
}

bool inHoverZone(const QList<ScreenInfo>& screens, QPointF pointer)
{
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) {
        // The band is the screen's own top strip: a pointer on a screen stacked above
        // this one is not in it.
        return pointer.y() >= s.frame.bottom() - hoverBand && pointer.y() <= s.frame.bottom()
            && std::abs(pointer.x() - s.frame.center().x()) <= hoverHalfWidth(s);
    });
}

QRectF cardRectIn(const QRectF& windowFrame, QSizeF screenSize, bool wide)
{
    const double midX = windowFrame.center().x();
    const double maxY = windowFrame.bottom();
    if (!wide)
        return {midX - 350, maxY - 620, 700, 620};
    // Leaves room for the column: at 1440 × 900 the card is 1142 wide and spans x 24 to 1166, the
    // column follows from 1180 to 1416, and 24 remain on the right.
    const double width = screenSize.width() - 48 - 14 - 236;
    const double height = screenSize.height() - 24;
    return {midX - wideCardShift - width / 2, maxY - height, width, height};
}

QSizeF expectedCardSize(const PanelGeometry& g)
{
    if (g.wide) {
        // W − 48 − 14 − 236: 24 pt margins on both sides, the gap and the column.
        return {g.screenSize.width() - 298, g.screenSize.height() - 24};
    }
    // Must agree with the sizes in cardRectIn(), or dragging and the draw check would work with
    // different cards.
    return {700, 620};
}

QRectF openWorldFrame(QSizeF window)
{
    return {16, 0, window.width() - 32, window.height() - 16};
}

QList<QRectF> panelInputRects(QSizeF window, const PanelGeometry& g, bool open, bool worldOpen,
                              QSizeF cardDrawn, const std::optional<QSizeF>& columnDrawn)
{
    if (worldOpen)
        return {openWorldFrame(window)};
    const double midX = window.width() / 2;
    if (!open)
        return {QRectF(midX - g.notchWidth / 2, 0, g.notchWidth, g.topInset)};
    const QSizeF openSize = expectedCardSize(g);
    // While the card is still growing only its drawn part takes the pointer; a zero width or
    // height counts as not drawn.
    const QSizeF card = cardDrawn.isEmpty() ? openSize : cardDrawn;
    const double centre = g.wide ? midX - wideCardShift : midX;
    QList<QRectF> rects{QRectF(centre - card.width() / 2, 0, card.width(), card.height())};
    // Placed from the open size, not the drawn one, so the column does not move while the card
    // grows. In the compact 1264 × 652 window with topInset 32 it starts at 996, 38.
    const QPointF columnAt(centre + openSize.width() / 2 + widgetColumnGap,
                           g.topInset + widgetColumnTopGap);
    // The clamp keeps the height from going negative in a very short window. A column reported as
    // empty adds no rectangle.
    const QSizeF column = columnDrawn.value_or(
        QSizeF(widgetColumnWidth, std::max(0.0, window.height() - columnAt.y())));
    if (!column.isEmpty())
        rects.append(QRectF(columnAt, column));
    return rects;
}

bool cardFroze(QSizeF drawn, QSizeF expected)
{
    // Only the width decides: of an expected 700, a card drawn 400 wide counts as frozen and one
    // 500 wide does not.
    return drawn.width() < frozeFraction * expected.width();
}

bool isOutsideClick(QPointF point, const QList<QRectF>& ownWindows)
{
    // With no windows in the list, every point is outside.
    return std::none_of(ownWindows.begin(), ownWindows.end(),
                        [&](const QRectF& r) { return frameContains(r, point); });
}

QString rectText(const QRectF& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

} // namespace moxiwell

namespace moxiwell {

QRectF flipRect(const QRectF& r, double flipY)
{
    // The lower edge in Qt's coordinates becomes the new y: with flipY 900, a bar at y 0 of height
    // 25 lands at y 875. Applying it twice gives the rectangle back.
    return {r.x(), flipY - (r.y() + r.height()), r.width(), r.height()};
}

QPointF pointerToPanel(QPoint pixel, double flipY)
{
    // With flipY 900, pixel row 0 maps to 899.5. Without the half pixel it would map to 900, which
    // frameContains() puts outside the screen.
    return {pixel.x() + 0.5, flipY - pixel.y() - 0.5};
}

} // namespace moxiwell
