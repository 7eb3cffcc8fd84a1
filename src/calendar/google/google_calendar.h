#pragma once

#include "calendar/google/google_config.h"
#include "calendar/google/google_failure.h"
#include "calendar/google/google_mapping.h"
#include "calendar/google/google_tokens.h"
#include "model/calendar.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace moxiwell {

class BrowserSignIn;
class Secrets;

// The client of Google Calendar: connecting an account (OAuth 2.0 with PKCE in the system
// browser, redirect to a loopback listener), its tokens in the keychain item
// "google-calendar", a valid access token on demand (refreshed 60 s before expiry),
// disconnecting with revocation, the authenticated request layer of the Calendar API, and the
// calendar operations on top of it (the calendar list, the events to import, the events the
// export wrote, and writing an export plan). The JSON conversions are GoogleMapping's.
//
// One client lives as long as the program. Its own background reads and writes of the
// keychain end quietly if it goes away; a call of it that is still awaited must not outlive it.
//
// The tokens are read from the keychain asynchronously. Until the keychain has answered
// (or while it cannot: locked, not yet on the bus) the state is Unknown: no e-mail is
// published, calls fail with "Google keychain unavailable" and each call asks again.
class GoogleCalendar : public QObject, public GoogleMapping {
    Q_OBJECT
    Q_PROPERTY(QString email READ emailLabel NOTIFY emailChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
    enum class State { Unknown, Disconnected, Connected };
    Q_ENUM(State)

    using Tokens = GoogleTokens;
    using Failure = GoogleFailure;
    using Query = QMap<QString, QString>;
    using Clock = std::function<qint64()>;              // ms since 1970
    using RandomBytes = std::function<QByteArray(int)>; // secure random bytes

    // Starts reading the tokens from the keychain. The network manager is the client's own
    // when none is given.
    GoogleCalendar(GoogleConfig config, Secrets& secrets, BrowserSignIn& signIn,
                   QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~GoogleCalendar() override;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setRandom(RandomBytes random) { random_ = std::move(random); }
    // The local calendar and time zone of the operations' days and written zone (default:
    // the user's).
    void setCalendar(Calendar calendar) { calendar_ = std::move(calendar); }

    // The account label; set exactly while connected. Republished on every change of the
    // tokens, also when its value stays.
    [[nodiscard]] const std::optional<QString>& email() const { return email_; }
    [[nodiscard]] QString emailLabel() const { return email_.value_or(QString()); }
    [[nodiscard]] const std::optional<Tokens>& tokens() const { return tokens_; }
    [[nodiscard]] State state() const { return state_; }

    // Returns once the keychain has answered the first read (whatever it answered).
    QCoro::Task<> loaded();

    // Signs in in the browser and stores the tokens. True when connected; false when the
    // user cancelled (Cancel, the window closed, or a newer connect()). Throws
    // GoogleFailure; the tokens held before stay.
    QCoro::Task<bool> connect();
    // Forgets the tokens (the keychain item is deleted) and revokes the grant. Never fails.
    QCoro::Task<> disconnect();
    // A valid access token, refreshed when it expires within 60 s.
    QCoro::Task<QString> accessToken();
    // One form POST to the token endpoint, with the client's id (and secret) added.
    QCoro::Task<QJsonObject> tokenRequest(QList<QPair<QString, QString>> params);

    // One authenticated Calendar API call: the path (percent-encoded by the caller) after
    // "/calendar/v3", the query, an optional JSON body. 204, and 404 or 410 to a DELETE,
    // give the empty object; another status outside 2xx throws "Google Calendar <status>:
    // <body>"; a 2xx body that is not an object gives the empty object. A path holding a "."
    // or ".." segment (also spelt "%2E") is refused before anything is sent: the network
    // layer would resolve it to another resource.
    QCoro::Task<QJsonObject> request(QString method, QString path, Query query,
                                     std::optional<QJsonObject> body = std::nullopt);
    // Every page of a list: the `items` of each page in order (an item that is no object is
    // skipped), following `nextPageToken`.
    // A page token that was already sent fails the read (Google would repeat forever).
    QCoro::Task<QList<QJsonObject>> getAll(QString path, Query query);
    // The query of a call: names and values percent-encoded so that they read back the same
    // ("&", "=", "%" and "+" included).
    [[nodiscard]] static QString queryText(const Query& query);

    // --- the calendar operations; sources are "g:" + Google's calendar id. Each request
    // waits for the one before it.

    // The connected account's calendars, readable or better, in Google's order; empty
    // without a request while no account is connected.
    QCoro::Task<QList<CalendarSource>> calendars();
    // The events of the Google calendars among sources (other ids are skipped) from the
    // start of from's local day to the start of the date `days` dates later, mapped for
    // import. A calendar that fails is logged ("google calendar skipped: …") and adds
    // nothing while the account stays connected; once it is not (Google refused the grant),
    // the whole read fails.
    QCoro::Task<QList<CalendarEvent>> events(QStringList sources, qint64 from, int days,
                                             QString defaultTitle);
    // The events the export wrote into the calendar, as Google lists them for [from, to)
    // (ms), without those that began before from.
    QCoro::Task<QList<CalendarExport::OwnEvent>> ownEvents(QString calendar, qint64 from,
                                                           qint64 to);
    // Writes a plan: the creates, then the updates, then the deletes, one by one. The first
    // failure ends it (what was sent before stays); a delete of an event already gone counts
    // as done. An update without an event id fails it before anything is sent.
    QCoro::Task<> push(QString calendar, QList<CalendarExport::Draft> creates,
                       QList<CalendarExport::Draft> updates, QStringList deletes);

    // The authorisation page for one sign-in.
    [[nodiscard]] static QUrl authorizationUrl(const GoogleConfig& config, const QUrl& redirect,
                                               const QString& challenge, const QString& state);

    // The keychain account of the tokens.
    static QString keychainAccount() { return QStringLiteral("google-calendar"); }

signals:
    void emailChanged();
    void stateChanged();
    // The keychain answered a read (internal: what loaded() and concurrent calls wait for).
    void keychainAnswered();

private:
    class WriteGate;

    QCoro::Task<> ensureLoaded();
    QCoro::Task<bool> save(std::optional<Tokens> value);
    void setTokens(std::optional<Tokens> value);
    void keep(std::optional<Tokens> value);
    [[nodiscard]] double nowSeconds() const;
    void revoke(const QString& token);

    GoogleConfig config_;
    Secrets& secrets_;
    BrowserSignIn& signIn_;
    QNetworkAccessManager* network_;
    std::unique_ptr<QNetworkAccessManager> ownNetwork_;
    Clock clock_;
    RandomBytes random_;
    Calendar calendar_;

    std::optional<Tokens> tokens_; // secret: never logged
    std::optional<QString> email_;
    State state_ = State::Unknown;
    quint64 generation_ = 0; // counts assignments of tokens_
    bool reading_ = false;
    bool answered_ = false;
    std::shared_ptr<WriteGate> lastWrite_;
};

} // namespace moxiwell
