/*
 * Runs a browser sign-in as a coroutine. signIn() creates a Run with a fresh state, starts its
 * listener, shows the prompt, opens the page and suspends until an outcome is stored. Redirect,
 * cancel and failure all go through Run::finish(), where the first result wins. run_ marks the
 * sign-in under way, while the coroutine's own reference keeps the outcome readable after run_ is
 * cleared.
 */
#include "platform/browser_signin/browser_signin.h"

#include "platform/browser_signin/redirect_listener.h"

#include <QDesktopServices>
#include <QPointer>
#include <QRandomGenerator>

#include <QCoroSignal>

namespace moxiwell {

std::optional<QString> SignInOutcome::item(const QString& name) const
{
    for (const auto& [key, value] : items) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// One sign-in: its listener, its prompt window and how it ended. Held by the coroutine
// that awaits it, so it lives until that coroutine has resumed.
class BrowserSignIn::Run : public QObject {
    Q_OBJECT

public:
    explicit Run(const QString& state) : listener(state, this) {}

    void finish(const SignInOutcome& result)
    {
        if (outcome)
            return;
        // Stored before anything is torn down, so a finish() set off by the steps below returns at
        // once and the resumed coroutine finds a result.
        outcome = result;
        listener.close();
        prompt.reset();
        emit ended();
    }

    RedirectListener listener;
    std::unique_ptr<SignInPrompt> prompt;
    std::optional<SignInOutcome> outcome;

signals:
    void ended();
};

BrowserSignIn::BrowserSignIn(QObject* parent) : BrowserSignIn(Hooks{}, parent) {}

BrowserSignIn::BrowserSignIn(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks))
{
    if (!hooks_.open)
        hooks_.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!hooks_.prompt)
        hooks_.prompt = &makeSignInWindow;
    if (!hooks_.random)
        hooks_.random = &secureRandomBytes;
}

BrowserSignIn::~BrowserSignIn()
{
    cancel();
}

quint16 BrowserSignIn::port() const
{
    return run_ ? run_->listener.port() : 0;
}

void BrowserSignIn::cancel()
{
    // run_ is emptied before finish() emits ended(), so code resumed by that signal sees no
    // sign-in under way. The local reference keeps the run alive through the call.
    if (auto run = std::exchange(run_, nullptr))
        run->finish({SignInOutcome::Kind::Cancelled, {}, {}});
}

QCoro::Task<SignInOutcome> BrowserSignIn::signIn(QString title, UrlBuilder url)
{
    cancel();
    const QString state = base64Url(hooks_.random(32));
    const auto run = std::make_shared<Run>(state);
    run_ = run;
    Run* const r = run.get();
    // The lambda holds a plain pointer: a shared one, stored in a connection of the run's own
    // listener, would keep the run alive through itself.
    connect(&r->listener, &RedirectListener::redirected, r,
            [r](const RedirectListener::Items& items) {
                r->finish({SignInOutcome::Kind::Redirected, items, {}});
            });
    if (!r->listener.listen()) {
        r->finish({SignInOutcome::Kind::Failed, {},
                   QStringLiteral("could not listen for the sign-in on 127.0.0.1")});
    } else {
        r->prompt = hooks_.prompt();
        if (r->prompt) {
            r->prompt->show(title, look_, [this, r] {
                // A late call from an old prompt must not cancel a newer sign-in that has taken
                // over run_.
                if (run_.get() == r)
                    cancel();
            });
        }
        if (!hooks_.open(url(r->listener.redirectUri(), state)))
            r->finish({SignInOutcome::Kind::Failed, {},
                       QStringLiteral("could not open the sign-in page in a browser")});
    }
    const QPointer<BrowserSignIn> self(this);
    // Set-up may already have failed or been cancelled. ended() has then been emitted, and waiting
    // for it would never finish.
    if (!r->outcome)
        co_await qCoro(r, &Run::ended);
    // This object may have been destroyed during the wait, and a newer sign-in may own run_ by
    // now; neither must be touched.
    if (self && self->run_ == run)
        self->run_.reset();
    co_return SignInOutcome(*r->outcome);
}

} // namespace moxiwell

#include "browser_signin.moc"
