/*
 * Checks how settings become a GoogleConfig, which endpoints it accepts, and how the sign-in
 * address and form bodies are encoded. The functions are called directly, with no server or
 * browser. The settings test changes one settings file step by step, so its later expectations
 * rest on values written earlier.
 */
#include "calendar/google/google_calendar.h"
#include "calendar/google/google_config.h"
#include "calendar/google/google_http.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace moxiwell;

TEST(GoogleConfig, EndpointsAreHttpsOrLoopbackHttp)
{
    const struct {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://oauth2.googleapis.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:8080", true},
        {"http://oauth2.googleapis.com", false},
        {"http://192.168.1.5", false},
        {"http://localhost.evil.example", false},
        {"ftp://127.0.0.1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isSafeEndpoint(QUrl(QString::fromLatin1(c.url))), c.safe);
    }
}

TEST(GoogleConfig, SettingsOverrideTheBuildsValues)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // The settings file is still empty here, so these values are the fallbacks.
    const GoogleConfig built = GoogleConfig::fromSettings(settings);
    EXPECT_EQ(built.tokenEndpoint(), GoogleConfig::builtIn().tokenEndpoint());
    EXPECT_EQ(built.clientId, GoogleConfig::builtIn().clientId);
    EXPECT_EQ(built.groupCalendarDomain, QStringLiteral("group.v.calendar.google.com"));

    settings.setValue(QStringLiteral("googleOAuthBase"), QStringLiteral("http://127.0.0.1:9/"));
    settings.setValue(QStringLiteral("googleClientId"), QStringLiteral("7-x.apps.googleusercontent.com"));
    settings.setValue(QStringLiteral("googleGroupCalendarDomain"), QStringLiteral("groups.example"));
    const GoogleConfig config = GoogleConfig::fromSettings(settings);
    EXPECT_EQ(config.tokenEndpoint(), QUrl(QStringLiteral("http://127.0.0.1:9/token")));
    EXPECT_EQ(config.revokeEndpoint(), QUrl(QStringLiteral("http://127.0.0.1:9/revoke")));
    EXPECT_EQ(config.clientId, QStringLiteral("7-x.apps.googleusercontent.com"));
    EXPECT_EQ(config.groupCalendarDomain, QStringLiteral("groups.example"));
    // The sign-in page's address does not follow the OAuth base; overriding that base moves only
    // the token and revoke endpoints.
    EXPECT_EQ(config.authEndpoint(), GoogleConfig::builtIn().authEndpoint());
    EXPECT_EQ(config.problem(), std::nullopt);

    settings.setValue(QStringLiteral("googleApiBase"), QStringLiteral("http://calendar.example"));
    EXPECT_EQ(GoogleConfig::fromSettings(settings).problem(),
              QStringLiteral("Google endpoints must be https, or http to 127.0.0.1"));
    // The bad API base is still set, so both problems exist now and the missing client id is the
    // one reported.
    settings.setValue(QStringLiteral("googleClientId"), QString());
    EXPECT_EQ(GoogleConfig::fromSettings(settings).problem(),
              QStringLiteral("Google client id is not configured"));
}

TEST(GoogleAuthorizationUrl, CarriesItsItemsInOrderWithTheState)
{
    GoogleConfig config = GoogleConfig::builtIn();
    config.clientId = QStringLiteral("12-abc.apps.googleusercontent.com");
    const QUrl url = GoogleCalendar::authorizationUrl(
        config, QUrl(QStringLiteral("http://127.0.0.1:4711/oauth2redirect")),
        QStringLiteral("challenge"), QStringLiteral("st+/="));
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), config.authEndpoint().toString());
    // A list keeps order and duplicates, which a map would hide. The state's "+", "/" and "=" must
    // come back unchanged, or the redirect's state would not match the one sent.
    QList<QPair<QString, QString>> items;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        items.append({name, value});
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("client_id"), config.clientId},
        {QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:4711/oauth2redirect")},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"),
         QStringLiteral("openid email https://www.googleapis.com/auth/calendar.calendarlist.readonly "
                        "https://www.googleapis.com/auth/calendar.events")},
        {QStringLiteral("code_challenge"), QStringLiteral("challenge")},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent select_account")},
        {QStringLiteral("state"), QStringLiteral("st+/=")},
    };
    EXPECT_EQ(items, expected);
}

TEST(GoogleForm, EncodesEverythingButUnreservedCharacters)
{
    // Names are encoded as well as values, so the "&" in "x&y" cannot split the pair. A space
    // becomes %20 and a real plus %2B, which keeps them apart. The letter ї is written as its two
    // UTF-8 bytes, %D1%97.
    EXPECT_EQ(formBody({{QStringLiteral("refresh_token"), QStringLiteral("1//a+b c")},
                        {QStringLiteral("x&y"), QStringLiteral("=%ї~._-")}}),
              QByteArray("refresh_token=1%2F%2Fa%2Bb%20c&x%26y=%3D%25%D1%97~._-"));
}
