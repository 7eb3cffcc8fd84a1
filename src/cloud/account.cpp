/*
 * Settles the sync mode once, at construction: a stored mode wins even over a loaded session, and
 * without one the session decides.
 */
#include "cloud/account.h"

#include "platform/defaults.h"

namespace moxiwell {

Account::Account(QSettings& defaults, const SessionLoader& loadSession, QObject* parent)
    : QObject(parent)
{
    const std::optional<QString> stored = storedString(defaults, QStringLiteral("syncMode"));
    if (loadSession)
        session_ = loadSession();
    if (stored)
        syncMode_ = *stored;
    else
        syncMode_ = session_ ? QStringLiteral("cloud") : QStringLiteral("off");
}

} // namespace moxiwell
