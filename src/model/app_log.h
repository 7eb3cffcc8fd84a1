#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace moxiwell {

// The shared logger (category "app.orbel.mac.panel"): the panel, the world, sync, the
// calendar link and the desk widgets write their events and failures here.
Q_DECLARE_LOGGING_CATEGORY(appLog)

} // namespace moxiwell

namespace moxiwell {

// A Boolean as the log lines write it.
inline QString boolText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// The text a failure is logged with: what() of a standard exception (the backend's and
// Google's failures carry their description there too), else `unknown`.
QString failureText(const std::exception_ptr& error,
                    const QString& unknown = QStringLiteral("unknown error"));

// The diagnostic modes print their results to standard output, one line at a time.
void printLine(const QString& line);

} // namespace moxiwell
