// The fake Google as a program, for the end-to-end tests of the real program: it serves on
// 127.0.0.1, connects an account through its own sign-in page and stores the tokens in the
// session's keychain (as the program would after a sign-in), then keeps the events of its
// calendar "work" in DIR/work.json, rewritten whenever they change.
//   fake_google_peer DIR [EVENT_START_ISO EVENT_END_ISO TITLE]
// Prints "port N" once the account is connected; "connect failed: …" and status 1 otherwise.
#include "calendar/google/google_calendar.h"
#include "platform/browser_signin/browser_signin.h"
#include "platform/secrets/keychain_secrets.h"
#include "support/fake_google/fake_google.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

QCoro::Task<QString> connectAccount(GoogleCalendar& client)
{
    try {
        QCoro::Task<> loading = client.loaded();
        co_await std::move(loading);
        QCoro::Task<bool> connecting = client.connect();
        const bool connected = co_await std::move(connecting);
        co_return connected ? QString() : QStringLiteral("cancelled");
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: fake_google_peer DIR [START END TITLE]\n");
        return 2;
    }
    const QString dir = args.at(1);
    FakeGoogle fake;
    fake.addCalendar("work");
    fake.onApi("GET", "/users/me/calendarList", [](const FakeGoogle::Request&) {
        return FakeGoogle::Reply{
            200, R"({"items":[{"id":"work","summary":"Робота","accessRole":"owner","primary":true}]})"};
    });
    if (args.size() >= 5) {
        fake.putEvent("work", QJsonObject{{"id", "google-event-1"},
                                          {"summary", args.at(4)},
                                          {"updated", "2020-01-01T00:00:00.000Z"},
                                          {"start", QJsonObject{{"dateTime", args.at(2)}}},
                                          {"end", QJsonObject{{"dateTime", args.at(3)}}}});
    }

    QNetworkAccessManager network;
    QNetworkAccessManager browser; // follows the page's redirect, as a browser does
    BrowserSignIn signIn(BrowserSignIn::Hooks{
        [&browser](const QUrl& url) {
            QNetworkReply* reply = browser.get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            return true;
        },
        [] { return std::unique_ptr<SignInPrompt>(); },
        {}});
    KeychainSecrets keychain;
    GoogleCalendar client(fake.config(), keychain, signIn, &network);
    QCoro::Task<QString> connecting = connectAccount(client);
    const QString failure = QCoro::waitFor(std::move(connecting));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "connect failed: %s\n", qUtf8Printable(failure));
        return 1;
    }
    std::printf("port %d\n", fake.port());
    std::fflush(stdout);

    QByteArray written;
    QTimer dump;
    QObject::connect(&dump, &QTimer::timeout, [&] {
        QJsonArray events;
        for (const QJsonObject& e : fake.events("work"))
            events.append(e);
        const QByteArray text = QJsonDocument(events).toJson(QJsonDocument::Compact);
        if (text == written)
            return;
        QSaveFile file(dir + QStringLiteral("/work.json"));
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
            written = text;
    });
    dump.start(100);
    return app.exec();
}
