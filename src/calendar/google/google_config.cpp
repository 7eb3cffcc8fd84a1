/*
 * Builds the client's configuration in two layers, build-time values first and stored user
 * defaults on top, and derives from the base addresses the endpoints that requests go to.
 * Overrides are taken over unchecked; problem() is where an empty client id or a refused base
 * address shows up, as a message and not an exception. isSafeEndpoint holds the address rule for
 * problem() and also for sendToGoogle, which applies it to the address of each request.
 */
#include "calendar/google/google_config.h"

#include "calendar/google/google_mapping.h"
#include "platform/defaults.h"

#include <QHostAddress>
#include <QSettings>

namespace moxiwell {

namespace {

QUrl joined(const QUrl& base, QStringView path)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(u'/'))
        text.chop(1);
    return QUrl(text + path.toString(), QUrl::StrictMode);
}

} // namespace

GoogleConfig GoogleConfig::builtIn()
{
    return {QUrl(QStringLiteral(MOXIWELL_GOOGLE_ACCOUNTS_BASE)),
            QUrl(QStringLiteral(MOXIWELL_GOOGLE_OAUTH_BASE)),
            QUrl(QStringLiteral(MOXIWELL_GOOGLE_API_BASE)),
            QStringLiteral(MOXIWELL_GOOGLE_CLIENT_ID),
            QStringLiteral(MOXIWELL_GOOGLE_CLIENT_SECRET),
            QString::fromLatin1(GoogleMapping::googleGroupDomain)};
}

GoogleConfig GoogleConfig::fromSettings(const QSettings& defaults)
{
    GoogleConfig config = builtIn();
    const auto text = [&](const char* key) { return storedString(defaults, QString::fromLatin1(key)); };
    if (auto v = text("googleAccountsBase"))
        config.accountsBase = QUrl(*v);
    if (auto v = text("googleOAuthBase"))
        config.oauthBase = QUrl(*v);
    if (auto v = text("googleApiBase"))
        config.apiBase = QUrl(*v);
    if (auto v = text("googleClientId"))
        config.clientId = *v;
    if (auto v = text("googleClientSecret"))
        config.clientSecret = *v;
    if (auto v = text("googleGroupCalendarDomain"))
        config.groupCalendarDomain = *v;
    return config;
}

QUrl GoogleConfig::authEndpoint() const { return joined(accountsBase, u"/o/oauth2/v2/auth"); }
QUrl GoogleConfig::tokenEndpoint() const { return joined(oauthBase, u"/token"); }
QUrl GoogleConfig::revokeEndpoint() const { return joined(oauthBase, u"/revoke"); }
QUrl GoogleConfig::calendarBase() const { return joined(apiBase, u"/calendar/v3"); }

std::optional<QString> GoogleConfig::problem() const
{
    if (clientId.trimmed().isEmpty())
        return QStringLiteral("Google client id is not configured");
    for (const QUrl& base : {accountsBase, oauthBase, apiBase}) {
        if (!isSafeEndpoint(base))
            return QStringLiteral("Google endpoints must be https, or http to 127.0.0.1");
    }
    return std::nullopt;
}

bool isSafeEndpoint(const QUrl& url)
{
    // A relative address has no host and stops here, whatever its scheme.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && QHostAddress(url.host()).isLoopback();
}

} // namespace moxiwell
