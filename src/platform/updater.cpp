#include "platform/updater.h"

#include <QLoggingCategory>

namespace moxiwell {

namespace {
Q_LOGGING_CATEGORY(updaterLog, "app.moxiwell.updater")
}

void Updater::start()
{
    started_ = true;
}

void Updater::checkForUpdates()
{
    qCInfo(updaterLog) << "update check: this installation is updated by its installer";
}

} // namespace moxiwell
