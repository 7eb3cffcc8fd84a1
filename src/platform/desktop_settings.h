#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace moxiwell {

// A program to start, by its full path, with its arguments (never through a shell).
struct ProgramCall {
    QString program{};
    QStringList arguments{};
    friend bool operator==(const ProgramCall&, const ProgramCall&) = default;
};

// How the desktop's notification settings are opened: the settings program of GNOME, KDE
// Plasma or Xfce, chosen by the session's desktop; or, where none is known or installed,
// no program and the reason in the user's words.
struct NotificationSettings {
    ProgramCall call{};  // empty program: none
    QString whyNot{};    // set exactly when there is no program

    [[nodiscard]] bool available() const { return !call.program.isEmpty(); }

    // Finds a program's full path by its name; empty when it is not installed.
    using FindProgram = std::function<QString(const QString&)>;

    // `currentDesktop` is XDG_CURRENT_DESKTOP (a colon-separated list, matched without
    // regard to case).
    [[nodiscard]] static NotificationSettings choose(const QString& currentDesktop,
                                                     const FindProgram& find);
    // For this session: XDG_CURRENT_DESKTOP and the programs on the PATH.
    [[nodiscard]] static NotificationSettings forThisSession();
};

// Starts the program detached from this process; false when it could not be started.
bool startProgram(const ProgramCall& call);

} // namespace moxiwell
