/*
 * Drives the panel through a timed self-check and writes the outcome to standard output as UTF-8
 * lines. The panel is rebuilt and shown at once; the world, if asked for, is opened by a first
 * timer, and a second timer started from it reads the state, prints it and hands the exit status
 * to the caller. Numbers pass through shortestDouble and rectangles through integralRectText, so
 * the report line and the item tree share one format.
 */
#include "app/panelcheck.h"

#include "app/panelcontroller.h"
#include "app/panelwindow.h"

#include <QQuickItem>

#include <cmath>
#include <cstdio>

namespace moxiwell {

namespace {

QString flag(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

void dump(const QQuickItem* item, int depth, QStringList& out)
{
    const QString name = QString::fromLatin1(item->metaObject()->className());
    // Items that fail this test are skipped in the output, yet their children are still visited,
    // because a web view may sit at any depth.
    if (depth < 3 || name.contains(QLatin1String("WebEngine"))) {
        const QRectF frame(item->x(), item->y(), item->width(), item->height());
        out.append(QString(depth * 2, QLatin1Char(' ')) + name + QLatin1Char(' ')
                   + integralRectText(frame) + QStringLiteral(" alpha ")
                   + shortestDouble(item->opacity()) + QStringLiteral(" hidden ")
                   + flag(!item->isVisible()));
    }
    for (const QQuickItem* child : item->childItems())
        dump(child, depth + 1, out);
}

} // namespace

QString shortestDouble(double value)
{
    // This 17-digit text is the fallback: NaN never compares equal to itself, so the loop below
    // ends without a match and leaves it in place.
    QString text = QString::number(value, 'g', 17);
    // The shortest form that reads back to the same double.
    for (int precision = 1; precision <= 17; ++precision) {
        // Precision grows until the text parses back to the same value. For 88, one digit gives
        // "9e+01", which reads as 90 and is rejected; two digits give "88", which matches.
        const QString candidate = QString::number(value, 'g', precision);
        if (candidate.toDouble() == value) {
            text = candidate;
            break;
        }
    }
    // Only a bare run of digits gets the suffix, turning "88" into "88.0"; after an exponent,
    // "inf" or "nan" it would spoil the text.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))
        && !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

QString integralRectText(const QRectF& r)
{
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    // Right and bottom are rounded up as edges, not as sizes: y 0.5 with height 3 spans 0 to 4, so
    // the height printed is 4 and the whole rectangle stays covered.
    const double x1 = std::ceil(r.right());
    const double y1 = std::ceil(r.bottom());
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(shortestDouble(x0), shortestDouble(y0), shortestDouble(x1 - x0),
             shortestDouble(y1 - y0));
}

QString panelCheckLine(const QRectF& frame, bool visible, bool open, bool world, bool page)
{
    return QStringLiteral("panel frame ") + integralRectText(frame) + QStringLiteral(" visible ")
        + flag(visible) + QStringLiteral(" open ") + flag(open) + QStringLiteral(" world ")
        + flag(world) + QStringLiteral(" page ") + flag(page);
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
    scheduler.after(2000, [&panel, &scheduler, world, exit = std::move(exit)] {
        if (world)
            panel.openWorld();
        // The inner callback copies exit, since the captures of the enclosing lambda are const and
        // cannot be moved from. It reads the window afresh here instead of keeping a pointer
        // across the wait.
        scheduler.after(2000, [&panel, world, exit] {
            PanelWindowPort* window = panel.panel();
            const bool visible = window && window->shown();
            PanelState& state = panel.state();
            printLine(panelCheckLine(window ? window->frame() : QRectF(), visible,
                                     state.isOpen(), state.worldOpen(), state.worldPage()));
            // A null window or another kind of port fails the cast, which leaves out the tree
            // without changing the result.
            if (auto* quick = dynamic_cast<PanelWindow*>(window)) {
                for (const QString& line : dumpItemTree(quick->contentItem()))
                    printLine(line);
            }
            // Standard output may be buffered, as it is into a pipe, so the report is pushed out
            // before exit takes control.
            std::fflush(stdout);
            const bool ok = visible && state.isOpen() && (!world || state.worldOpen());
            exit(ok ? 0 : 1);
        });
    });
}

} // namespace moxiwell
