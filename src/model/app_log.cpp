#include "model/app_log.h"

#include <cstdio>

namespace moxiwell {

Q_LOGGING_CATEGORY(appLog, "app.orbel.mac.panel")

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace moxiwell
