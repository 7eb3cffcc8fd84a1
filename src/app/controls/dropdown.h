#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace moxiwell {

class PanelPlatform;

// Space between the anchor and the dropdown's content, and the transparent padding around
// the content inside the dropdown window.
inline constexpr qreal dropdownGap = 6;
inline constexpr qreal dropdownMargin = 2;

// Top-left corner of a dropdown window of `size` (margin included) for an anchor rectangle,
// all in screen coordinates (y grows downwards). The content's top edge sits `dropdownGap`
// below the anchor; when the window would stick out below the visible area it goes above
// instead, its content's bottom edge `dropdownGap` above the anchor (the top is not clamped).
// The content's left edge lines up with the anchor's, clamped into the visible area (the
// right edge wins when the window is wider). Without a visible area nothing is clamped.
[[nodiscard]] QPointF dropdownPosition(const QRectF& anchor, const QSizeF& size,
                                       const std::optional<QRectF>& visible);

// The one dropdown window of the process: a frameless child window that shows a QML
// component next to an anchor item and closes on a click anywhere else (in this program's
// windows, or on the desktop and in other programs as the desktop reports them), on Escape
// (which goes no further), on request, when the next dropdown opens, or when the window it
// belongs to goes away. The program losing the keyboard does not close it.
class Dropdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    static Dropdown& shared();
    static Dropdown* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Closes any open dropdown (with its onClose), then shows `content` under (or above)
    // `anchor`. An anchor that is not in a window opens nothing.
    void show(QQmlComponent* content, QQuickItem* anchor, std::function<void()> onClose);
    Q_INVOKABLE void show(QQmlComponent* content, QQuickItem* anchor, const QJSValue& onClose);
    // Closes the open dropdown, if any, and calls its onClose; onClose runs at most once.
    Q_INVOKABLE void close();
    // A mouse button went down outside this application (reported by the desktop-wide
    // pointer monitor): the dropdown closes.
    Q_INVOKABLE void outsideClick();
    // The desktop whose presses in other programs close an open dropdown; it is watched only
    // while a dropdown is open. Null: none.
    void setDesktop(PanelPlatform* desktop);

    [[nodiscard]] bool isOpen() const { return window_ != nullptr; }
    [[nodiscard]] QQuickWindow* window() const { return window_; }

signals:
    void openChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dropdown();
    ~Dropdown() override;

    // close(); returnKeyboard: a dropdown holding the keyboard hands it to its window.
    void dismiss(bool returnKeyboard);

    QPointer<QQuickWindow> window_;
    std::function<void()> onClose_;
    QPointer<PanelPlatform> desktop_;
    QMetaObject::Connection outsidePress_;
    QMetaObject::Connection parentHidden_;
};

} // namespace moxiwell
