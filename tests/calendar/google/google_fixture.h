#pragma once

#include "calendar/google/google_calendar.h"
#include "platform/browser_signin/browser_signin.h"
#include "support/run_task.h"
#include "support/fake_google/fake_google.h"
#include "support/fake_secrets.h"
#include "support/print_qstring.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace moxiwell::test {

// Every message of every logging category while it lives.
class AllLogs {
public:
    AllLogs()
    {
        lines_ = &collected_;
        previous_ = qInstallMessageHandler(&AllLogs::handle);
    }
    ~AllLogs()
    {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    [[nodiscard]] QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return collected_;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        std::lock_guard lock(mutex_);
        if (lines_)
            lines_->append(QString::fromUtf8(context.category ? context.category : "") + u' ' + message);
    }
    QStringList collected_;
    QtMessageHandler previous_ = nullptr;
    static inline std::mutex mutex_;
    static inline QStringList* lines_ = nullptr;
};

// A network that knows how many of its requests have not finished yet.
class CountingNetwork : public QNetworkAccessManager {
public:
    [[nodiscard]] int running() const { return int(running_->size()); }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* data) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        running_->insert(reply);
        // Connected before whoever made the request: it is done once they had the answer.
        // The set is shared, as replies may go after the network.
        const auto done = [running = running_, reply] { running->remove(reply); };
        connect(reply, &QNetworkReply::finished, done);
        connect(reply, &QObject::destroyed, done);
        return reply;
    }

private:
    std::shared_ptr<QSet<QNetworkReply*>> running_ = std::make_shared<QSet<QNetworkReply*>>();
};

// The client against the fake Google and an in-memory keychain, with a browser that
// follows the authorisation page's redirect at once (unless `browse` is off) and a clock
// the test sets.
class GoogleTest : public ::testing::Test {
protected:
    GoogleTest() { client = makeClient(); }
    ~GoogleTest() override
    {
        // A request the client sent and does not wait for (the revoke after a disconnect)
        // ends before the client goes: cut off, it would never finish.
        (void)QTest::qWaitFor([&] { return network.running() == 0; }, 10000);
        client.reset();
        network.clearConnectionCache();
        browser.clearConnectionCache();
    }

    std::unique_ptr<GoogleCalendar> makeClient(GoogleConfig config)
    {
        auto made = std::make_unique<GoogleCalendar>(config, secrets, signIn, &network);
        made->setClock([this] { return nowMs; });
        return made;
    }
    std::unique_ptr<GoogleCalendar> makeClient() { return makeClient(fake.config()); }

    // Connects and checks that it worked.
    void connectAccount()
    {
        const auto connected = await(client->connect());
        ASSERT_TRUE(connected.done);
        ASSERT_FALSE(connected.error) << failureText(connected.error).toStdString();
        ASSERT_EQ(connected.value, true);
    }

    static QString failureText(const std::exception_ptr& error)
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const GoogleFailure& f) {
            return f.message();
        } catch (...) {
            return QStringLiteral("<not a GoogleFailure>");
        }
    }

    template<typename T>
    static QString failureOf(const Awaited<T>& awaited)
    {
        return failureText(awaited.error);
    }

    [[nodiscard]] std::optional<GoogleTokens> stored() const
    {
        if (!secrets.items.contains(GoogleCalendar::keychainAccount()))
            return std::nullopt;
        return GoogleTokens::fromJson(secrets.items.value(GoogleCalendar::keychainAccount()));
    }

    FakeGoogle fake;
    FakeSecrets secrets;
    qint64 nowMs = 1'750'000'000'000;
    bool browse = true;
    QList<QUrl> opened;
    QNetworkAccessManager browser; // follows redirects, as a browser does
    BrowserSignIn signIn{BrowserSignIn::Hooks{
        [this](const QUrl& url) {
            opened.append(url);
            if (browse) {
                QNetworkReply* reply = browser.get(QNetworkRequest(url));
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            }
            return true;
        },
        [] { return std::unique_ptr<SignInPrompt>(); },
        {}}};
    CountingNetwork network; // the client's
    std::unique_ptr<GoogleCalendar> client;
};

} // namespace moxiwell::test
