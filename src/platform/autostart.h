#pragma once

#include <QString>
#include <QStringList>

namespace moxiwell {

// Launch at login through an XDG autostart entry (a .desktop file in ~/.config/autostart).
// The entry starts the program with `launchArgument`, by which a login launch is recognised.
class Autostart {
public:
    // `dir` is the autostart folder, `executable` the program the entry starts.
    Autostart(QString dir, QString fileName, QString executable);
    // ~/.config/autostart/moxiwell.desktop starting this process's executable.
    static Autostart forThisProgram();

    static constexpr const char* launchArgument = "--autostart";
    [[nodiscard]] static bool isLoginLaunch(const QStringList& arguments);

    // True when the entry exists and is not switched off (Hidden, or GNOME's own switch).
    [[nodiscard]] bool isEnabled() const;
    // Writes the entry (atomically); false when it could not be written.
    [[nodiscard]] bool enable() const;
    // Removes the entry; false when it exists and could not be removed.
    [[nodiscard]] bool disable() const;

    [[nodiscard]] QString path() const;
    // The Exec value: the quoted executable and the launch argument.
    [[nodiscard]] static QString execLine(const QString& executable);

private:
    QString dir_;
    QString fileName_;
    QString executable_;
};

} // namespace moxiwell
