#pragma once

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace moxiwell {

class Store;

// Coordinates here are the panel's: origin at the bottom left of the primary screen, y
// growing upwards. A pin is the top-left corner of a widget window, (left, top) with top the
// larger y. Only the window layer converts to the desktop's top-left origin.

// One desk widget window (or the drag ghost), as DeskWidgets drives it.
class DeskWindowPort {
public:
    virtual ~DeskWindowPort() = default;

    // The size the window's content asks for: the 280-point card and its 30-point margin.
    [[nodiscard]] virtual QSizeF fittingSize() const = 0;
    [[nodiscard]] virtual QRectF frame() const = 0;
    // Places the window; a widget window reports the move through onMoved.
    virtual void setFrame(const QRectF& frame) = 0;
    // Shows the window without taking the focus, fading in over 0.2 s when asked.
    virtual void orderFront(bool fadeIn) = 0;
    // Hides the window at once.
    virtual void orderOut() = 0;
    // Fades the window out over 0.25 s, then hides it; the port may be destroyed meanwhile.
    virtual void fadeOut() = 0;

    std::function<void()> onMoved;  // the window moved (by the user or by setFrame)
    std::function<void()> onClose;  // the card's close button
    std::function<void()> onResize; // the card expanded or collapsed
};

// The desktop the widgets live on.
class DeskPlatform {
public:
    virtual ~DeskPlatform() = default;
    // A new hidden window showing the card of the task: a widget, or the drag ghost.
    [[nodiscard]] virtual std::unique_ptr<DeskWindowPort> makeWindow(const QString& id,
                                                                     bool ghost) = 0;
    // The visible frame (without the desktop's bars and docks) of the screen under the
    // pointer, else of the main screen; none when no screen is attached.
    [[nodiscard]] virtual std::optional<QRectF> pinScreen() const = 0;
};

// Tasks pinned to the desktop as small widgets: one window per pinned task, the ghost that
// follows the pointer while a task row is dragged out of the panel, and the pins (each
// widget's top-left corner) kept under the settings key "deskPins" as a map of task id to
// [x, y]. Every change of the pins rewrites the whole map and every reader loads it afresh.
// A widget closes by itself when its task is completed or deleted anywhere.
//
// Without a desktop attached (tests of its callers, the offscreen platform) the windows are
// plain records on one 1440 × 900 screen and the pins live in memory.
class DeskWidgets : public QObject {
    Q_OBJECT

public:
    struct Ghost {
        QString id{};
        QPointF topLeft{};
        bool visible = false;
    };

    static constexpr double cardWidth = 280;
    static constexpr int fadeInMs = 200;
    static constexpr int fadeOutMs = 250;

    explicit DeskWidgets(Store* store = nullptr, QObject* parent = nullptr);
    ~DeskWidgets() override;

    // The desktop and the settings holding "deskPins" (either may be null: records, memory).
    void attach(DeskPlatform* platform, QSettings* defaults);

    // Launch: reopens the widget of every pin whose task is open; other pins are dropped.
    void restore();
    // After a change of screens: every window goes at once and each pin opens afresh at its
    // stored point, whether or not a screen shows that point now.
    void rebuild();
    // A move of a task-row drag: the ghost's top-left corner goes to (x − 140, y + 24) and it
    // shows while the pointer is outside the panel card.
    void drag(const QString& id, bool outside, QPointF at);
    // The drag ends: the ghost goes and, unless cancelled, the task's widget opens (or moves)
    // where the ghost stood.
    void endDrag(bool cancel);
    // Pins a task at the cascade point near the top-right corner of the screen under the
    // pointer; a task that has a widget already moves there.
    void pin(const QString& id);
    // Opens the task's widget with its top-left corner at the point, or moves the open one.
    void show(const QString& id, QPointF topLeft);
    // The card's close button: the widget fades out and its pin is dropped.
    void remove(const QString& id);

    // The stored pins, read afresh, and their conversion from and to the stored form.
    [[nodiscard]] QMap<QString, QPointF> pins() const;
    [[nodiscard]] static QMap<QString, QPointF> pinsFrom(const QVariant& stored);
    [[nodiscard]] static QVariantMap pinsTo(const QMap<QString, QPointF>& pins);

    [[nodiscard]] const std::optional<Ghost>& ghost() const { return ghost_; }
    [[nodiscard]] QList<QString> openIds() const { return windows_.keys(); }
    [[nodiscard]] DeskWindowPort* window(const QString& id) const;
    [[nodiscard]] DeskWindowPort* ghostWindow() const { return ghostWindow_.get(); }
    [[nodiscard]] int rebuildCount() const { return rebuilds_; }

signals:
    void pinsChanged();

private:
    void savePins(const QMap<QString, QPointF>& pins);
    void dropPin(const QString& id);
    void moved(const QString& id);
    void refit(const QString& id);
    void tasksChanged();
    void closeMissing(const QSet<QString>& open);
    // The id is taken by value: it may live in the window's callback that closing clears.
    void close(QString id);
    [[nodiscard]] QSet<QString> openTaskIds() const;
    [[nodiscard]] DeskPlatform& platform() const;

    Store* store_ = nullptr;
    DeskPlatform* platform_ = nullptr;
    std::unique_ptr<DeskPlatform> headless_;
    QSettings* defaults_ = nullptr;
    QVariant memoryPins_{};
    QMap<QString, std::shared_ptr<DeskWindowPort>> windows_{};
    std::optional<Ghost> ghost_{};
    std::unique_ptr<DeskWindowPort> ghostWindow_;
    // Windows fading out; each is released once hidden.
    QList<std::shared_ptr<DeskWindowPort>> closing_{};
    int rebuilds_ = 0;
};

} // namespace moxiwell
