/*
 * Returns the fixed name and the version macro's text to QML.
 */
#include "app/entry/app_info.h"

namespace moxiwell {

QString AppInfo::name() const
{
    return QStringLiteral("Moxiwell");
}

QString AppInfo::version() const
{
    return QStringLiteral(MOXIWELL_VERSION);
}

} // namespace moxiwell
