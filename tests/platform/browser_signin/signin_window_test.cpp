/*
 * Opens the real sign-in window in both looks, checks its texts and size, saves a picture of it
 * and counts the calls to the cancel callback. The callback has to run once when the user presses
 * Cancel or closes the window, and not when the prompt is destroyed.
 */
#include "platform/browser_signin/browser_signin.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace moxiwell;

namespace {

QWidget* shownWindow()
{
    // Hidden windows are passed over, so null means that none is on screen, even if a widget still
    // waits for its deletion.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"signInWindow" && w->isVisible())
            return w;
    }
    return nullptr;
}

QString shotsDir()
{
    // The environment variable wins over the folder set at build time.
    const QString dir = qEnvironmentVariable("MOXIWELL_SHOTS_DIR", QStringLiteral(MOXIWELL_DEFAULT_SHOTS_DIR));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST(SignInWindow, ShowsTheRequestAndCancelInBothAppearances)
{
    const struct {
        const char* name;
        SignInLook look;
    } looks[] = {{"dark", SignInLook::dark()}, {"light", SignInLook::light()}};
    for (const auto& l : looks) {
        SCOPED_TRACE(l.name);
        int cancelled = 0;
        auto prompt = makeSignInWindow();
        ASSERT_TRUE(prompt);
        prompt->show(QStringLiteral("Google Calendar"), l.look, [&] { ++cancelled; });
        QWidget* window = shownWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Google Calendar"));
        EXPECT_EQ(window->size(), QSize(460, 140));
        auto* message = window->findChild<QLabel*>(QStringLiteral("message"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), QStringLiteral("Заверши вхід у браузері"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cancel"));
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("Скасувати"));
        EXPECT_TRUE(window->rect().contains(cancel->geometry()));
        EXPECT_TRUE(window->grab().save(shotsDir() + QStringLiteral("/signin_window_%1.png").arg(QLatin1String(l.name))));

        // The click is delivered before mouseClick returns, so the callback must have run and the
        // window must be hidden while prompt still exists.
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_EQ(cancelled, 1);
        EXPECT_FALSE(shownWindow());
    }
}

TEST(SignInWindow, ClosingItCancelsAndDestroyingThePromptDoesNot)
{
    int cancelled = 0;
    auto prompt = makeSignInWindow();
    prompt->show(QStringLiteral("Вхід у Moxiwell"), SignInLook::dark(), [&] { ++cancelled; });
    ASSERT_TRUE(shownWindow());
    shownWindow()->close();
    EXPECT_EQ(cancelled, 1);

    // The counter carries over: it stands at 1 from the first window and has to stay there.
    auto quiet = makeSignInWindow();
    quiet->show(QStringLiteral("Вхід у Moxiwell"), SignInLook::dark(), [&] { ++cancelled; });
    ASSERT_TRUE(shownWindow());
    quiet.reset(); // the sign-in ended by itself
    // A widget released with deleteLater lives on until its event is handled. Handling it here
    // means that a callback run by the deletion would still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(shownWindow());
}
