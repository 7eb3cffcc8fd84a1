/*
 * Sends raw HTTP requests to a listener on a real local port and checks its answers, its signal
 * and when it closes. A refusal leaves it listening, so one listener can serve a whole table of
 * them, while the accepted redirect emits its query items and closes the port. A marker planted in
 * the requests shows whether an answer repeats its input.
 */
#include "platform/browser_signin/redirect_listener.h"

#include "http_probe.h"

#include <QNetworkInterface>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Holds only characters that need no percent-encoding, so it can stand in a query as it is.
const QString state = QStringLiteral("s7-Ab_cd");
const QByteArray echo = QByteArrayLiteral("ECHO-MARK");

} // namespace

TEST(RedirectListener, AnswersOnlyItsRedirectWithTheRightStateAndEchoesNothing)
{
    RedirectListener listener(state);
    ASSERT_TRUE(listener.listen());
    // Attached before the first request, so its count covers the refusals too.
    QSignalSpy redirected(&listener, &RedirectListener::redirected);
    EXPECT_EQ(listener.redirectUri().toString(),
              QStringLiteral("http://127.0.0.1:%1/oauth2redirect").arg(listener.port()));

    struct Case {
        const char* request;
        int status;
    };
    // A wrong path or method gives 404 even with the right state. Once both fit, a state that is
    // missing, empty, different or one character short gives 400.
    const Case refused[] = {
        {"GET /?state=s7-Ab_cd&code=ECHO-MARK HTTP/1.1", 404},
        {"GET /oauth2redirect/x?state=s7-Ab_cd&code=ECHO-MARK HTTP/1.1", 404},
        {"POST /oauth2redirect?state=s7-Ab_cd&code=ECHO-MARK HTTP/1.1", 404},
        {"HEAD /oauth2redirect?state=s7-Ab_cd HTTP/1.1", 404},
        {"GET /oauth2redirect?code=ECHO-MARK HTTP/1.1", 400},
        {"GET /oauth2redirect?state=ECHO-MARK&code=x HTTP/1.1", 400},
        {"GET /oauth2redirect?state=s7-Ab_c&code=ECHO-MARK HTTP/1.1", 400},
        {"GET /oauth2redirect?state=&code=ECHO-MARK HTTP/1.1", 400},
        {"garbage", 404},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.request);
        const RawAnswer answer = rawRequest(QHostAddress(QHostAddress::LocalHost), listener.port(),
                                            QByteArray(c.request) + "\r\nHost: x\r\n\r\n");
        EXPECT_EQ(answer.status, c.status);
        EXPECT_FALSE(answer.body.contains(echo));
        EXPECT_FALSE(answer.head.contains(echo));
        EXPECT_TRUE(listener.listening()) << "the sign-in keeps waiting";
    }
    EXPECT_EQ(redirected.count(), 0);

    // The values have to arrive decoded: %2F as a slash, + as a space and %2B as a plus, so
    // a+b%2Bc becomes "a b+c".
    const RawAnswer done =
        rawGet(listener.port(), "/oauth2redirect?code=4%2F0A-ECHO-MARK&scope=a+b%2Bc&state=s7-Ab_cd");
    EXPECT_EQ(done.status, 200);
    EXPECT_FALSE(done.body.contains(echo));
    // An assertion, because at(0) below needs a recorded signal.
    ASSERT_EQ(redirected.count(), 1);
    const auto items = redirected.at(0).at(0).value<RedirectListener::Items>();
    const RedirectListener::Items expected{{QStringLiteral("code"), QStringLiteral("4/0A-ECHO-MARK")},
                                           {QStringLiteral("scope"), QStringLiteral("a b+c")},
                                           {QStringLiteral("state"), state}};
    EXPECT_EQ(items, expected);

    // One shot: the port is closed now, and a late second redirect reaches nobody.
    EXPECT_FALSE(listener.listening());
    EXPECT_EQ(rawGet(listener.port(), "/oauth2redirect?state=s7-Ab_cd&code=y").status, -1);
    EXPECT_EQ(redirected.count(), 1);
}

TEST(RedirectListener, RefusesAnOversizedRequest)
{
    RedirectListener listener(state);
    ASSERT_TRUE(listener.listen());
    // The state alone is as long as the limit and the 26 characters before it come on top. No line
    // end is sent, so the listener has to refuse by size without waiting for a complete request.
    const QByteArray huge = "GET /oauth2redirect?state=" + QByteArray(RedirectListener::maxRequestBytes, 'a');
    const RawAnswer answer =
        rawRequest(QHostAddress(QHostAddress::LocalHost), listener.port(), huge);
    EXPECT_EQ(answer.status, 431);
    EXPECT_TRUE(listener.listening());
}

TEST(RedirectListener, AcceptsOnLoopbackOnlyAndNotOnTheMachinesOtherAddresses)
{
    RedirectListener listener(state);
    ASSERT_TRUE(listener.listen());
    EXPECT_EQ(rawGet(listener.port(), "/").status, 404) << "127.0.0.1 answers";

    QList<QHostAddress> others{QHostAddress(QHostAddress::LocalHostIPv6)};
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && !address.isLinkLocal())
            others.append(address);
    }
    for (const QHostAddress& address : others) {
        SCOPED_TRACE(address.toString().toStdString());
        // A timeout gives -1 as well, so an address that drops the connection attempt passes after
        // five seconds.
        EXPECT_EQ(rawRequest(address, listener.port(), "GET / HTTP/1.1\r\n\r\n").status, -1);
    }
    if (others.size() == 1)
        std::cout << "only ::1 to try: this machine has no other address\n";
}
