#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;

namespace moxiwell {

class PanelController;
class Scheduler;

// The shortest decimal form of a double that reads back the same, a whole number keeping
// one decimal zero ("88.0", "0.5").
[[nodiscard]] QString shortestDouble(double value);
// The smallest rectangle with whole-number coordinates containing r, as "(x, y, w, h)".
[[nodiscard]] QString integralRectText(const QRectF& r);

// "panel frame (x, y, w, h) visible … open … world … page …".
[[nodiscard]] QString panelCheckLine(const QRectF& frame, bool visible, bool open, bool world,
                                     bool page);

// The item tree below root, one line per item down to depth 2 (deeper only for web views):
// two blanks per level, the type name, its frame in its parent, alpha and hidden.
[[nodiscard]] QStringList dumpItemTree(const QQuickItem* root);

// The panel self-check: rebuilds the window, shows the panel, opens the world 2 s later
// when asked, and 2 s after that prints the report line and the item tree. exit gets 0
// when the panel is visible and open (and the world open when asked), else 1.
void runPanelCheck(PanelController& panel, Scheduler& scheduler, bool world,
                   std::function<void(int)> exit);

} // namespace moxiwell
