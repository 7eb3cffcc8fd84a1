/*
 * Shows a small window while a sign-in runs in the browser and reports at most once that the user
 * gave it up. A prompt object creates the window, keeps a guarded pointer to it and takes it down
 * when the prompt is destroyed. Both the Cancel button and the title bar's close lead to the same
 * close event, which hands out the stored callback. Emptying that callback first is what makes a
 * close silent.
 */
#include "platform/browser_signin/browser_signin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace moxiwell {

SignInLook SignInLook::dark()
{
    return {QColor(0x14, 0x14, 0x16), QColor(0xF5, 0xF5, 0xF7), QColor(0x8D, 0x8D, 0x95),
            QColor(0x1E, 0x1E, 0x21)};
}

SignInLook SignInLook::light()
{
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0x12, 0x12, 0x14), QColor(0x76, 0x75, 0x7E),
            QColor(0xE4, 0xE4, 0xE9)};
}

namespace {

// A plain titled window, 460 × 140: the request to finish in the browser and Cancel.
class SignInWindow final : public QWidget {
public:
    SignInWindow(const QString& title, const SignInLook& look, std::function<void()> cancelled)
        : cancelled_(std::move(cancelled))
    {
        setObjectName(QStringLiteral("signInWindow"));
        setWindowTitle(title);
        setFixedSize(460, 140);
        QPalette palette;
        palette.setColor(QPalette::Window, look.background);
        palette.setColor(QPalette::WindowText, look.text);
        palette.setColor(QPalette::Button, look.button);
        palette.setColor(QPalette::ButtonText, look.text);
        palette.setColor(QPalette::Text, look.text);
        setPalette(palette);
        setAutoFillBackground(true);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(14);
        setFont(font);

        auto* message = new QLabel(QStringLiteral("Заверши вхід у браузері"), this);
        message->setObjectName(QStringLiteral("message"));
        message->setTextFormat(Qt::PlainText);
        message->setAlignment(Qt::AlignCenter);
        QFont strong = font;
        strong.setPixelSize(15);
        strong.setWeight(QFont::DemiBold);
        message->setFont(strong);

        auto* cancel = new QPushButton(QStringLiteral("Скасувати"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setMinimumSize(120, 32);
        // The button only closes the window; the report is left to closeEvent(), so a click and a
        // close from the title bar cannot report twice.
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addStretch();
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 16);
        column->addStretch();
        column->addWidget(message);
        column->addStretch();
        column->addLayout(buttons);
    }

    // Closes without reporting a cancellation (the sign-in ended by itself).
    void dismiss()
    {
        // Must come before close(): closeEvent() runs inside that call and would otherwise report
        // a cancellation.
        cancelled_ = nullptr;
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The member is emptied before the call, so a callback that closes the window again, or
        // destroys the prompt and so reaches dismiss(), finds nothing left to report.
        if (auto cancelled = std::exchange(cancelled_, nullptr))
            cancelled();
        QWidget::closeEvent(event);
    }

private:
    std::function<void()> cancelled_;
};

class WidgetPrompt final : public SignInPrompt {
public:
    ~WidgetPrompt() override
    {
        // Null when show() was never called or the window is already gone.
        if (window_) {
            window_->dismiss();
            window_->deleteLater(); // may be inside its own close event
        }
    }

    void show(const QString& title, const SignInLook& look,
              std::function<void()> cancelled) override
    {
        window_ = new SignInWindow(title, look, std::move(cancelled));
        // Both centres are relative to their own rectangles, and their difference is the top left
        // corner: an available area of 1920 × 1040 at the origin has its centre at (959, 519), the
        // window at (229, 69), so it moves to (730, 450). Without a screen the placement is left
        // to the system.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

private:
    QPointer<SignInWindow> window_;
};

} // namespace

std::unique_ptr<SignInPrompt> makeSignInWindow()
{
    // Widgets need a QApplication; with a plain core or GUI application, or none at all, the
    // caller gets null and has to do without a window.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<WidgetPrompt>();
}

} // namespace moxiwell
