#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QSettings;

namespace moxiwell {

// Where the Google client talks to and as whom. The defaults come from the build
// (CMake cache variables MOXIWELL_GOOGLE_*); each can be overridden by a user default of
// the same meaning: "googleClientId", "googleClientSecret", "googleAccountsBase",
// "googleOAuthBase", "googleApiBase", "googleGroupCalendarDomain".
struct GoogleConfig {
    QUrl accountsBase; // the authorisation page: accountsBase + "/o/oauth2/v2/auth"
    QUrl oauthBase;    // oauthBase + "/token" and "/revoke"
    QUrl apiBase;      // apiBase + "/calendar/v3"
    QString clientId;
    // Google gives desktop clients a secret that is sent to the token endpoint; it is part
    // of the installed program and protects nothing, but it is never logged.
    QString clientSecret;
    // The domain of Google's built-in group calendars (holidays, birthdays, week numbers),
    // which are offered for import but not suggested.
    QString groupCalendarDomain;

    [[nodiscard]] static GoogleConfig builtIn();
    [[nodiscard]] static GoogleConfig fromSettings(const QSettings& defaults);

    [[nodiscard]] QUrl authEndpoint() const;
    [[nodiscard]] QUrl tokenEndpoint() const;
    [[nodiscard]] QUrl revokeEndpoint() const;
    [[nodiscard]] QUrl calendarBase() const;

    // Why the client cannot sign in with this configuration, or nothing.
    [[nodiscard]] std::optional<QString> problem() const;
};

// https, or http to this machine's loopback address: no token travels in the clear.
[[nodiscard]] bool isSafeEndpoint(const QUrl& url);

} // namespace moxiwell
