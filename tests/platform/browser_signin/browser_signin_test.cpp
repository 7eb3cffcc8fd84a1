/*
 * Runs whole sign-ins against a real local port, with the browser and the prompt window replaced
 * by recorders. Harness::start builds the page address from the redirect and state it is handed; a
 * test reads the state back from the recorded address and plays the browser with rawGet. Awaiting
 * the task then gives the outcome.
 */
#include "platform/browser_signin/browser_signin.h"

#include "http_probe.h"
#include "support/run_task.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// A prompt that only remembers how to cancel.
struct PromptLog {
    // shown only grows, while open falls again when a prompt is destroyed, so open tells whether a
    // window is still up.
    int shown = 0;
    int open = 0;
    QString title;
    // Kept in the log and not in the prompt, so the function survives even if calling it destroys
    // the prompt.
    std::function<void()> cancel;
};

class FakePrompt final : public SignInPrompt {
public:
    explicit FakePrompt(PromptLog& log) : log_(log) {}
    // A window closes by being destroyed, so the count falls here. It balances only for a prompt
    // that was shown once.
    ~FakePrompt() override { --log_.open; }
    void show(const QString& title, const SignInLook&, std::function<void()> cancelled) override
    {
        ++log_.shown;
        ++log_.open;
        log_.title = title;
        log_.cancel = std::move(cancelled);
    }

private:
    PromptLog& log_;
};

// A sign-in whose browser only records the page it was asked to open.
struct Harness {
    PromptLog prompt;
    QList<QUrl> opened;
    bool browserWorks = true;
    // Declared last and so destroyed first: a prompt it still holds counts down in the member
    // above. The hooks capture this, so a Harness has to stay where it was made.
    BrowserSignIn signIn{BrowserSignIn::Hooks{
        [this](const QUrl& url) {
            opened.append(url);
            return browserWorks;
        },
        [this] { return std::make_unique<FakePrompt>(prompt); },
        {}}};

    QCoro::Task<SignInOutcome> start()
    {
        return signIn.signIn(QStringLiteral("Google Calendar"),
                             [](const QUrl& redirect, const QString& state) {
                                 QUrl page(QStringLiteral("https://accounts.example/auth"));
                                 QUrlQuery query;
                                 query.addQueryItem(QStringLiteral("redirect_uri"), redirect.toString());
                                 query.addQueryItem(QStringLiteral("state"), state);
                                 page.setQuery(query);
                                 return page;
                             });
    }

    // A negative index means the page opened last. At least one page must have been opened before
    // the call.
    [[nodiscard]] QString sentState(int i = -1) const
    {
        return QUrlQuery(opened.at(i < 0 ? opened.size() - 1 : i)).queryItemValue(QStringLiteral("state"));
    }
};

} // namespace

TEST(BrowserSignIn, OpensThePageAndReturnsTheRedirectsItemsOnceItsStateIsBack)
{
    Harness h;
    auto task = h.start();
    // The page is already open when start returns, with no event loop run in between. The tests
    // rely on this to read the port and the state straight away.
    ASSERT_EQ(h.opened.size(), 1);
    EXPECT_TRUE(h.signIn.running());
    EXPECT_EQ(h.prompt.open, 1);
    EXPECT_EQ(h.prompt.title, QStringLiteral("Google Calendar"));
    const quint16 port = h.signIn.port();
    EXPECT_EQ(QUrlQuery(h.opened.at(0)).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              QStringLiteral("http://127.0.0.1:%1/oauth2redirect").arg(port));
    const QString state = h.sentState();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(state).hasMatch()) << state.toStdString();

    // A wrong state is refused without ending the sign-in: the same port still takes the right
    // redirect on the next line.
    EXPECT_EQ(rawGet(port, "/oauth2redirect?state=wrong&code=1").status, 400);
    EXPECT_EQ(rawGet(port, "/oauth2redirect?code=abc&state=" + state.toLatin1()).status, 200);
    const auto outcome = await(std::move(task));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->kind, SignInOutcome::Kind::Redirected);
    EXPECT_EQ(outcome.value->item(QStringLiteral("code")), QStringLiteral("abc"));
    EXPECT_FALSE(h.signIn.running());
    EXPECT_EQ(h.prompt.open, 0) << "the window closes";
    EXPECT_EQ(rawGet(port, "/").status, -1) << "the listener is closed";

    // Every sign-in sends a state of its own.
    auto again = h.start();
    EXPECT_NE(h.sentState(), state);
    h.signIn.cancel();
    // Lets the cancelled task finish while the Harness it works on still exists.
    await(std::move(again));
}

TEST(BrowserSignIn, CancelTheWindowOrANewSignInEndsTheOneUnderWayAndClosesItsPort)
{
    struct Case {
        const char* name;
        std::function<void(Harness&)> end;
    };
    // The last case drops the task it starts. That sign-in goes on without it, so running stays
    // true and its window stays open.
    const Case cases[] = {
        {"cancel()", [](Harness& h) { h.signIn.cancel(); }},
        {"the window's Cancel or close", [](Harness& h) { h.prompt.cancel(); }},
        {"a newer sign-in", [](Harness& h) { h.start(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        auto task = h.start();
        const quint16 port = h.signIn.port();
        const QString state = h.sentState();
        c.end(h);
        const auto outcome = await(std::move(task));
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(outcome.value->kind, SignInOutcome::Kind::Cancelled);
        EXPECT_EQ(rawGet(port, "/oauth2redirect?code=1&state=" + state.toLatin1()).status, -1);
        // Only a newer sign-in is still running, with its own window.
        EXPECT_EQ(h.signIn.running(), h.opened.size() == 2);
        EXPECT_EQ(h.prompt.open, h.opened.size() == 2 ? 1 : 0);
        // Ends the newer sign-in of the last case; in the others it is called with nothing
        // running.
        h.signIn.cancel();
    }
}

TEST(BrowserSignIn, ABrowserThatDoesNotStartFailsTheSignIn)
{
    Harness h;
    // The hook still records the page but reports that no browser started, so the sign-in has to
    // end by itself, with no redirect and no cancel.
    h.browserWorks = false;
    const auto outcome = await(h.start());
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->kind, SignInOutcome::Kind::Failed);
    EXPECT_EQ(outcome.value->error, QStringLiteral("could not open the sign-in page in a browser"));
    EXPECT_FALSE(h.signIn.running());
    EXPECT_EQ(h.prompt.open, 0);
}
