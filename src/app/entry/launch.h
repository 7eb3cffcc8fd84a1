#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace moxiwell {

// What the command line and the environment ask the process to do, decided before any
// window or database exists. The modes are tried in this order: screenshots, the world
// check, the single-instance rule, the edit check, then the interactive program.
struct LaunchPlan {
    enum class Mode { Snapshot, WorldCheck, EditCheck, Interactive };

    Mode mode = Mode::Interactive;
    QString path{};              // the directory or file that Snapshot and WorldCheck write
    bool singleInstance = true;  // false when MOXIWELL_DB_PATH is set, whatever its value
    bool openAtLaunch = true;    // no "--" argument and not launched at login
    std::optional<bool> panelCheck{}; // present with "--panel-check": whether "world" follows

    // arguments: the whole list, the program path first.
    [[nodiscard]] static LaunchPlan decide(const QStringList& arguments, bool dbPathSet,
                                           bool loginLaunch);
};

} // namespace moxiwell
