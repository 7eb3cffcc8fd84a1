/*
 * Starting only sets the flag that started() returns; a check only writes one log line.
 */
#include "platform/updater.h"

#include <QLoggingCategory>

namespace moxiwell {

namespace {
Q_LOGGING_CATEGORY(lcUpdater, "moxiwell.updater")
}

void Updater::start()
{
    started_ = true;
}

void Updater::checkForUpdates()
{
    qCInfo(lcUpdater) << "update check: this installation is updated by its installer";
}

} // namespace moxiwell
