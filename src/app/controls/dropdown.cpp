#include "app/controls/dropdown.h"

#include "app/window/panel_platform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace moxiwell {

QPointF dropdownPosition(const QRectF& anchor, const QSizeF& size,
                         const std::optional<QRectF>& visible)
{
    qreal y = anchor.bottom() + dropdownGap - dropdownMargin;
    if (visible && y + size.height() > visible->bottom())
        y = anchor.top() - dropdownGap + dropdownMargin - size.height();
    qreal x = anchor.left() - dropdownMargin;
    if (visible) {
        x = std::max(x, visible->left());
        x = std::min(x, visible->right() - size.width());
    }
    return {x, y};
}

Dropdown& Dropdown::shared()
{
    static auto* instance = new Dropdown; // lives for the whole process
    return *instance;
}

Dropdown* Dropdown::create(QQmlEngine* /*qmlEngine*/, QJSEngine* /*jsEngine*/)
{
    Dropdown* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

Dropdown::Dropdown() = default;
Dropdown::~Dropdown() = default;

void Dropdown::show(QQmlComponent* content, QQuickItem* anchor, const QJSValue& onClose)
{
    show(content, anchor, [onClose]() mutable {
        if (onClose.isCallable())
            onClose.call();
    });
}

void Dropdown::show(QQmlComponent* content, QQuickItem* anchor, std::function<void()> onClose)
{
    close();
    if (!content || !anchor || !anchor->window())
        return;
    QQuickWindow* parentWindow = anchor->window();

    auto* window = new QQuickWindow;
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint);
    window->setColor(Qt::transparent);
    window->setTransientParent(parentWindow);

    QQmlContext* context = qmlContext(anchor);
    if (!context)
        context = content->creationContext();
    if (!context && content->engine())
        context = content->engine()->rootContext(); // a component made in C++
    if (!context) {
        delete window;
        return;
    }
    QObject* created = content->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        if (created)
            content->completeCreate();
        delete created;
        delete window;
        return;
    }
    item->setParentItem(window->contentItem());
    item->setParent(window->contentItem());
    content->completeCreate();

    const QSizeF fitting(item->implicitWidth() > 0 ? item->implicitWidth() : item->width(),
                         item->implicitHeight() > 0 ? item->implicitHeight() : item->height());
    item->setSize(fitting);
    item->setPosition({dropdownMargin, dropdownMargin});
    item->forceActiveFocus(); // keys typed in the dropdown go to its content
    const QSizeF size = fitting + QSizeF(2 * dropdownMargin, 2 * dropdownMargin);

    const QRectF anchorRect(anchor->mapToGlobal(QPointF(0, 0)), anchor->size());
    std::optional<QRectF> visible;
    if (QScreen* screen = parentWindow->screen() ? parentWindow->screen() : QGuiApplication::primaryScreen())
        visible = QRectF(screen->availableGeometry());
    const QPointF at = dropdownPosition(anchorRect, size, visible);
    window->setGeometry(QRectF(at, size).toRect());
    window->show();

    window_ = window;
    onClose_ = std::move(onClose);
    qApp->installEventFilter(this);
    // Presses in other programs and on the desktop.
    if (desktop_)
        outsidePress_ = connect(desktop_.data(), &PanelPlatform::mouseDownOutside, this,
                                &Dropdown::outsideClick);
    // A dropdown never outlives the window it belongs to (the panel closing, say).
    parentHidden_ = connect(parentWindow, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            close();
    });
    emit openChanged();
}

void Dropdown::close()
{
    dismiss(true);
}

void Dropdown::dismiss(bool returnKeyboard)
{
    qApp->removeEventFilter(this);
    disconnect(outsidePress_);
    disconnect(parentHidden_);
    if (QQuickWindow* window = window_.data()) {
        window_.clear();
        // A click in the dropdown gives it the keyboard; closing it hands the keyboard back
        // to the window it belongs to (without a window manager nobody else would, and the
        // panel would no longer hear Escape or typing). Not when a press elsewhere closes
        // it: the keyboard goes where that press went.
        QWindow* parent = window->transientParent();
        const bool hadKeyboard = returnKeyboard && QGuiApplication::focusWindow() == window;
        window->hide();
        window->setTransientParent(nullptr);
        window->deleteLater();
        if (hadKeyboard && parent && parent->isVisible())
            parent->requestActivate();
        emit openChanged();
    }
    if (auto callback = std::exchange(onClose_, nullptr))
        callback();
}

void Dropdown::outsideClick()
{
    dismiss(false);
}

void Dropdown::setDesktop(PanelPlatform* desktop)
{
    desktop_ = desktop;
}

bool Dropdown::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Seen once for the window and again for each item it reaches: act on the window.
        auto* window = qobject_cast<QWindow*>(watched);
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (window && window != window_ && (button == Qt::LeftButton || button == Qt::RightButton))
            dismiss(false);
        return false; // the click still reaches its window
    }
    case QEvent::ShortcutOverride:
        // Keep Escape from any shortcut so that it arrives as the key press handled below.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace moxiwell
