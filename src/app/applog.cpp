/*
 * Defines the logging category behind appLog().
 */
#include "app/applog.h"

namespace moxiwell {

// Qt's logging filter rules match this string, not appLog.
Q_LOGGING_CATEGORY(appLog, "app.orbel.mac.panel")

} // namespace moxiwell
