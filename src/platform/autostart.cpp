/*
 * Switches launch at login on and off through a desktop entry file. The on/off state lives in the
 * file itself: isEnabled() reads it, enable() rewrites it and disable() deletes it. enable() takes
 * the start command from execLine(), which appends the argument that isLoginLaunch() later looks
 * for.
 */
#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace moxiwell {

Autostart::Autostart(QString dir, QString fileName, QString executable)
    : dir_(std::move(dir)), fileName_(std::move(fileName)), executable_(std::move(executable))
{
}

Autostart Autostart::forThisProgram()
{
    return Autostart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/autostart"),
                     QStringLiteral("moxiwell.desktop"), QCoreApplication::applicationFilePath());
}

bool Autostart::isLoginLaunch(const QStringList& arguments)
{
    return arguments.contains(QLatin1String(launchArgument));
}

QString Autostart::path() const
{
    return dir_ + QLatin1Char('/') + fileName_;
}

QString Autostart::execLine(const QString& executable)
{
    // Desktop Entry quoting: inside double quotes, '"', '`', '$' and '\' take a backslash;
    // '%' is doubled (field codes); then the value's own escaping doubles every backslash.
    QString quoted;
    for (QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        if (c == u'%')
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // Must follow the loop, so that the backslashes added there are doubled too: a dollar sign
    // ends up behind two backslashes, and a single backslash becomes four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" ") + QLatin1String(launchArgument);
}

bool Autostart::isEnabled() const
{
    QFile file(path());
    // A missing or unreadable entry counts as disabled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line == u"Hidden=true" || line == u"X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool Autostart::enable() const
{
    // A line break in the path cannot be written into a desktop entry.
    if (executable_.isEmpty() || executable_.contains(QLatin1Char('\n'))
        || executable_.contains(QLatin1Char('\r')))
        return false;
    if (!QDir().mkpath(dir_))
        return false;
    // The single arg() call fills the one marker, so percent signs in the inserted path are not
    // taken for further markers.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Moxiwell\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execLine(executable_));
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write() need not be tested: QSaveFile remembers a write error, and commit()
    // then returns false and leaves an earlier entry untouched.
    file.write(text.toUtf8());
    return file.commit();
}

bool Autostart::disable() const
{
    QFile file(path());
    // A missing file is already the wanted state, so disabling twice succeeds.
    return !file.exists() || file.remove();
}

} // namespace moxiwell
