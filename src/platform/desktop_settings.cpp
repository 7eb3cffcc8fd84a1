/*
 * Matches the session's desktop names against a fixed table and takes the first listed program
 * that the lookup finds. The lookup is passed in, so choose depends only on its arguments, while
 * forThisSession supplies the environment variable and the PATH search. The result holds either a
 * call that startProgram can launch or a text telling the user why there is none.
 */
#include "platform/desktop_settings.h"

#include <QProcess>
#include <QStandardPaths>

namespace moxiwell {

namespace {

struct Candidate {
    const char* desktop;  // an entry of XDG_CURRENT_DESKTOP
    const char* program;  // tried in the table's order
    QStringList arguments;
};

// Plasma 6 calls its program systemsettings, Plasma 5 systemsettings5.
const Candidate kCandidates[] = {
    {"GNOME", "gnome-control-center", {QStringLiteral("notifications")}},
    {"KDE", "systemsettings", {QStringLiteral("kcm_notifications")}},
    {"KDE", "systemsettings5", {QStringLiteral("kcm_notifications")}},
    {"XFCE", "xfce4-notifyd-config", {}},
};

} // namespace

NotificationSettings NotificationSettings::choose(const QString& currentDesktop,
                                                  const FindProgram& find)
{
    // "ubuntu:GNOME" splits into two names and matches the GNOME row; an unset variable gives no
    // names and ends at the last message.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto runs = [&](const char* desktop) {
        return desktops.contains(QLatin1String(desktop), Qt::CaseInsensitive);
    };
    QString missing;
    for (const Candidate& c : kCandidates) {
        if (!runs(c.desktop))
            continue;
        const QString path = find(QString::fromLatin1(c.program));
        if (!path.isEmpty())
            return {.call = {.program = path, .arguments = c.arguments}, .whyNot = {}};
        // Keeps only the first program not found: on KDE with neither version present, the message
        // names systemsettings.
        if (missing.isEmpty())
            missing = QString::fromLatin1(c.program);
    }
    if (!missing.isEmpty())
        return {.call = {},
                .whyNot = QStringLiteral("Програму налаштувань %1 не встановлено: відкрий "
                                         "налаштування сповіщень свого робочого столу вручну")
                              .arg(missing)};
    return {.call = {},
            .whyNot = QStringLiteral("Налаштування сповіщень відкриваються звідси лише в GNOME, "
                                     "KDE Plasma і Xfce: відкрий їх у налаштуваннях свого "
                                     "робочого столу")};
}

NotificationSettings NotificationSettings::forThisSession()
{
    return choose(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                  [](const QString& name) { return QStandardPaths::findExecutable(name); });
}

bool startProgram(const ProgramCall& call)
{
    // A result without a program carries an empty call, which is refused here before QProcess sees
    // it.
    if (call.program.isEmpty())
        return false;
    return QProcess::startDetached(call.program, call.arguments);
}

} // namespace moxiwell
