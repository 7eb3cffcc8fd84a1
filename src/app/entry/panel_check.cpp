/*
 * Shows the panel, waits, then prints its state and item tree as text and reports a pass or fail
 * through a callback. The run is a chain of two scheduler timers, the second started from inside
 * the first, so the panel has time to settle after each request. The text helpers build on one
 * another: the report line and the tree both format rectangles through integralRectText, which
 * formats each number through shortestDouble.
 */
#include "app/entry/panel_check.h"

#include "model/app_log.h"
#include "app/window/panel_controller.h"
#include "app/window/panel_window.h"

#include <QLocale>
#include <QQuickItem>

#include <cmath>

namespace moxiwell {

namespace {

void dump(const QQuickItem* item, int depth, QStringList& out)
{
    const QString name = QString::fromLatin1(item->metaObject()->className());
    // The limit governs printing only; the walk below goes on through unprinted items, so a web
    // view nested deeper is still found and listed with the indent of its real depth.
    if (depth < 3 || name.contains(QLatin1String("WebEngine"))) {
        const QRectF frame(item->x(), item->y(), item->width(), item->height());
        out.append(QString(depth * 2, QLatin1Char(' ')) + name + QLatin1Char(' ')
                   + integralRectText(frame) + QStringLiteral(" alpha ")
                   + shortestDouble(item->opacity()) + QStringLiteral(" hidden ")
                   + boolText(!item->isVisible()));
    }
    for (const QQuickItem* child : item->childItems())
        dump(child, depth + 1, out);
}

} // namespace

QString shortestDouble(double value)
{
    // Plain decimals in the everyday range (frames, alpha); an exponent only for the very
    // large and the very small, as "1e+16" and "1e-05".
    const double magnitude = std::fabs(value);
    const bool plain = !std::isfinite(value) || value == 0
        || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
    QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
    // Whole numbers come out of the conversion without a point, so 88 becomes "88.0" and 0 becomes
    // "0.0". Infinities and NaN also take the plain branch but must not get the suffix.
    if (plain && std::isfinite(value) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString integralRectText(const QRectF& r)
{
    // The edges are rounded outwards and the size is taken from them. For x 2.5 and width 4 the
    // edges become 2 and 7, giving width 5; rounding the width by itself would leave 4 and cut off
    // the right edge.
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right());
    const double y1 = std::ceil(r.bottom());
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(shortestDouble(x0), shortestDouble(y0), shortestDouble(x1 - x0),
             shortestDouble(y1 - y0));
}

QString panelCheckLine(const QRectF& frame, bool visible, bool open, bool world, bool page)
{
    return QStringLiteral("panel frame ") + integralRectText(frame) + QStringLiteral(" visible ")
        + boolText(visible) + QStringLiteral(" open ") + boolText(open) + QStringLiteral(" world ")
        + boolText(world) + QStringLiteral(" page ") + boolText(page);
}

QStringList dumpItemTree(const QQuickItem* root)
{
    QStringList out;
    if (root)
        dump(root, 0, out);
    return out;
}

void runPanelCheck(PanelController& panel, Scheduler& scheduler, bool world,
                   std::function<void(int)> exit)
{
    panel.rebuildWindows(QStringLiteral("panel check"));
    panel.show();
    // Both callbacks hold panel by reference, and the first also scheduler, so these must outlive
    // the waits.
    scheduler.after(2000, [&panel, &scheduler, world, exit = std::move(exit)] {
        if (world)
            panel.openWorld();
        scheduler.after(2000, [&panel, world, exit] {
            PanelWindowPort* window = panel.panel();
            const bool visible = window && window->shown();
            PanelState& state = panel.state();
            // Without a window the line reports an empty frame and visible false, and the check
            // ends with 1. The page value is printed but does not affect the result.
            printLine(panelCheckLine(window ? window->frame() : QRectF(), visible,
                                     state.isOpen(), state.worldOpen(), state.worldPage()));
            if (auto* quick = dynamic_cast<PanelWindow*>(window)) {
                for (const QString& line : dumpItemTree(quick->contentItem()))
                    printLine(line);
            }
            const bool ok = visible && state.isOpen() && (!world || state.worldOpen());
            exit(ok ? 0 : 1);
        });
    });
}

} // namespace moxiwell
