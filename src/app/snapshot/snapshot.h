#pragma once
// The snapshot mode: staged scenes of the panel, the desk widget card and the date dropdown
// rendered offscreen into PNG files, from a demo store built in memory, with the renderer the
// program uses (OpenGL) where there is one.

#include "model/calendar.h"
#include "model/records.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace moxiwell {

class PanelState;
class Staging;
class Store;

namespace snapshot {

struct PanelShot {
    QString name{};
    Tab tab = Tab::Today;
    bool light = false;
    bool reportOpen = false; // the editor open on the report task
};

// The 29 panel shots, in the order they are rendered.
[[nodiscard]] const QList<PanelShot>& panelShots();

// The scene a shot stages: its name without "light-".
[[nodiscard]] QString sceneOf(const QString& name);

// The panel shots to render: all of them without SHOTS, else those named in its
// comma-separated list (empty pieces dropped, blanks kept, so " today" names nothing).
[[nodiscard]] QList<PanelShot> chosenShots(const std::optional<QString>& shotsVariable);

// The id of the first category with exactly that name.
[[nodiscard]] std::optional<QString> categoryId(const QString& name, const Store& store);

// The first task whose title begins with the text.
[[nodiscard]] const TaskItem* taskStartingWith(const QString& prefix, const Store& store);

// The demo store: the eleven demo tasks, the report's notes and subtasks, the trip group,
// one completed task and 120 days of history, all timed from one reading of the clock.
[[nodiscard]] std::unique_ptr<Store> demoStore(qint64 nowMs, const Calendar& calendar);

// Sets every panel-state and staging value a shot depends on (so nothing carries over from
// the shot before).
void stage(const PanelShot& shot, const Store& store, PanelState& state, Staging& staging,
           qint64 nowMs, const Calendar& calendar);

// The date dropdown's scene (properties `pop`, the dropdown's model, and `margin`): the dropdown with that empty
// margin around it on the grey background, centred on a transparent 520 × 420 stage.
[[nodiscard]] QByteArray dateScene();

// Picks the scene graph's renderer for the shots before any window exists: OpenGL (a graphics
// card's, or Mesa's software rasteriser) when a context can be made, which draws the blurs and
// glows; else the software renderer, which draws no shader effects. Says which, with the
// OpenGL renderer's name.
[[nodiscard]] QString chooseRenderer();

// Renders every shot into the folder (created with its parents). Returns the exit status:
// 0 when every file was written (and the folder line was printed), 1 otherwise (an empty
// folder path is refused).
[[nodiscard]] int run(const QString& folder);

} // namespace snapshot
} // namespace moxiwell
