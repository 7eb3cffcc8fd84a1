#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace moxiwell {

// How a browser sign-in ended.
struct SignInOutcome {
    enum class Kind {
        Redirected, // the browser came back with the expected state: `items` holds its query
        Cancelled,  // Cancel, the window closed, cancel(), or a newer sign-in
        Failed,     // no listener could be opened, or no browser started: see `error`
    };
    Kind kind = Kind::Cancelled;
    QList<QPair<QString, QString>> items;
    QString error;

    // The first query item of that name.
    [[nodiscard]] std::optional<QString> item(const QString& name) const;
};

// The colours of the small window shown while the browser is out.
struct SignInLook {
    QColor background;
    QColor text;
    QColor secondaryText;
    QColor button;
    static SignInLook dark();
    static SignInLook light();
};

// The small window shown while the user signs in in the browser: a line asking to finish
// there and a Cancel button. Closing it counts as Cancel; destroying it closes it quietly.
class SignInPrompt {
public:
    virtual ~SignInPrompt() = default;
    virtual void show(const QString& title, const SignInLook& look,
                      std::function<void()> cancelled) = 0;
};

// The widget window (needs a QApplication).
std::unique_ptr<SignInPrompt> makeSignInWindow();

// A sign-in in the system browser with a loopback redirect: a one-shot listener on
// 127.0.0.1 for "/oauth2redirect", the authorisation page opened in the browser, and the
// prompt window until the browser comes back. The `state` (32 random bytes, base64url) is
// made here and checked by the listener, so only the page this sign-in opened can end it.
// One sign-in at a time: a new one cancels the one under way.
class BrowserSignIn : public QObject {
    Q_OBJECT

public:
    // Builds the authorisation URL from the redirect URI and the state.
    using UrlBuilder = std::function<QUrl(const QUrl& redirectUri, const QString& state)>;

    struct Hooks {
        // Opens the URL in a browser; false when none could be started. Default:
        // QDesktopServices (xdg-open, which honours $BROWSER outside a desktop session).
        std::function<bool(const QUrl&)> open;
        // The prompt window; none shown when this gives nothing. Default: the widget window
        // when the application is a QApplication.
        std::function<std::unique_ptr<SignInPrompt>()> prompt;
        // Secure random bytes. Default: the system's generator.
        std::function<QByteArray(int)> random;
    };

    explicit BrowserSignIn(QObject* parent = nullptr);
    explicit BrowserSignIn(Hooks hooks, QObject* parent = nullptr);
    ~BrowserSignIn() override;

    // Runs one sign-in; the prompt window carries the title.
    QCoro::Task<SignInOutcome> signIn(QString title, UrlBuilder url);
    // Ends the sign-in under way as cancelled; nothing when none runs.
    void cancel();
    [[nodiscard]] bool running() const { return run_ != nullptr; }
    // The listener's port while a sign-in runs, else 0.
    [[nodiscard]] quint16 port() const;

    void setLook(const SignInLook& look) { look_ = look; }

private:
    class Run;
    Hooks hooks_;
    SignInLook look_ = SignInLook::dark();
    std::shared_ptr<Run> run_;
};

// Base64url without padding of the bytes.
[[nodiscard]] QString base64Url(const QByteArray& bytes);
// `count` bytes from the system's secure random generator.
[[nodiscard]] QByteArray secureRandomBytes(int count);

} // namespace moxiwell
