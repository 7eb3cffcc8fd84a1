/*
 * Defines the shared log category, prints flushed lines, and reads a stored exception by
 * rethrowing it, which requires a non-null pointer.
 */
#include "model/app_log.h"

#include <cstdio>

namespace moxiwell {

Q_LOGGING_CATEGORY(appLog, "app.orbel.mac.panel")

QString failureText(const std::exception_ptr& error, const QString& unknown)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknown;
    }
}

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace moxiwell
