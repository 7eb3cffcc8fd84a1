/*
 * Keeps one window per pinned task in step with the stored pins and the store's open tasks.
 * Restoring, rebuilding, pinning and dropping a dragged ghost all end in show(), which makes or
 * moves the window and sees the pin stored; afterwards the window's callbacks, holding only the
 * task id, lead back into moved(), refit() and close(). The pins are not cached: a change loads
 * the map, edits it and saves it whole. A closing window leaves windows_ first and lives in
 * closing_ until its fade is over.
 */
#include "world/desk_widgets.h"

#include "model/store.h"

#include <QPointer>
#include <QSettings>
#include <QTimer>

namespace moxiwell {

namespace {

const QString pinsKey = QStringLiteral("deskPins");

// Windows as plain records, on one 1440 × 900 screen: the desk without a desktop.
class RecordWindow final : public DeskWindowPort {
public:
    QSizeF fittingSize() const override { return {340, 200}; }
    QRectF frame() const override { return frame_; }
    void setFrame(const QRectF& frame) override
    {
        // In the panel's coordinates this is the lower left corner, so a new height under a fixed
        // top counts as a move too: with the top at 868, growing from 200 to 260 takes y from 668
        // to 608.
        const bool moved = frame.topLeft() != frame_.topLeft();
        frame_ = frame;
        if (moved && onMoved)
            onMoved();
    }
    void orderFront(bool) override {}
    void orderOut() override {}
    void fadeOut() override {}

private:
    QRectF frame_{};
};

class RecordDesk final : public DeskPlatform {
public:
    std::unique_ptr<DeskWindowPort> makeWindow(const QString&, bool) override
    {
        return std::make_unique<RecordWindow>();
    }
    std::optional<QRectF> pinScreen() const override { return QRectF(0, 0, 1440, 900); }
};

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A frame whose top-left corner (the larger y) is the point.
QRectF frameAt(QPointF topLeft, QSizeF size)
{
    // QRectF keeps the smaller y, here the bottom edge: the point (1128, 868) with size 340 × 200
    // gives y 668, and topLeftOf() adds the height back to reach 868.
    return {QPointF(topLeft.x(), topLeft.y() - size.height()), size};
}

QPointF topLeftOf(const QRectF& frame)
{
    return {frame.left(), frame.top() + frame.height()};
}

} // namespace

DeskWidgets::DeskWidgets(Store* store, QObject* parent)
    : QObject(parent), store_(store), headless_(std::make_unique<RecordDesk>())
{
    if (store_)
        connect(store_, &Store::tasksChanged, this, &DeskWidgets::tasksChanged);
}

DeskWidgets::~DeskWidgets() = default;

// Neither pointer is owned, so both must stay valid while in use here. Open windows and pins held
// in memory are not carried over, so this belongs before restore().
void DeskWidgets::attach(DeskPlatform* platform, QSettings* defaults)
{
    platform_ = platform;
    defaults_ = defaults;
}

DeskPlatform& DeskWidgets::platform() const
{
    return platform_ ? *platform_ : *headless_;
}

DeskWindowPort* DeskWidgets::window(const QString& id) const
{
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->get();
}

QMap<QString, QPointF> DeskWidgets::pinsFrom(const QVariant& stored)
{
    QMap<QString, QPointF> pins;
    if (stored.typeId() != QMetaType::QVariantMap)
        return pins;
    const QVariantMap map = stored.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // A value that is not a list of numbers spoils the whole map.
        if (it.value().typeId() != QMetaType::QVariantList)
            return {};
        const QVariantList numbers = it.value().toList();
        for (const QVariant& n : numbers) {
            if (!isNumber(n))
                return {};
        }
        // A list of numbers with any other length loses just its own entry; the rest of the map is
        // kept.
        if (numbers.size() == 2)
            pins.insert(it.key(), QPointF(numbers[0].toDouble(), numbers[1].toDouble()));
    }
    return pins;
}

QVariantMap DeskWidgets::pinsTo(const QMap<QString, QPointF>& pins)
{
    QVariantMap map;
    for (auto it = pins.begin(); it != pins.end(); ++it)
        map.insert(it.key(), QVariantList{it.value().x(), it.value().y()});
    return map;
}

QMap<QString, QPointF> DeskWidgets::pins() const
{
    return pinsFrom(defaults_ ? defaults_->value(pinsKey) : memoryPins_);
}

void DeskWidgets::savePins(const QMap<QString, QPointF>& pins)
{
    const QVariantMap stored = pinsTo(pins);
    if (defaults_)
        defaults_->setValue(pinsKey, stored);
    else
        memoryPins_ = stored;
    emit pinsChanged();
}

void DeskWidgets::dropPin(const QString& id)
{
    QMap<QString, QPointF> stored = pins();
    stored.remove(id);
    savePins(stored);
}

// Without a store the set is empty: restore() then drops every pin, whereas pin() skips its check.
QSet<QString> DeskWidgets::openTaskIds() const
{
    QSet<QString> open;
    if (!store_)
        return open;
    for (const TaskItem& task : store_->tasks()) {
        if (!task.completedAt)
            open.insert(task.id);
    }
    return open;
}

void DeskWidgets::restore()
{
    const QSet<QString> open = openTaskIds();
    // A copy, as show() and dropPin() both rewrite the stored map during the loop.
    const QMap<QString, QPointF> stored = pins();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (open.contains(it.key()))
            show(it.key(), it.value());
        else
            dropPin(it.key());
    }
}

void DeskWidgets::show(const QString& id, QPointF topLeft)
{
    if (DeskWindowPort* open = window(id)) {
        // The move reports itself, which stores the new pin.
        open->setFrame(frameAt(topLeft, open->frame().size()));
        return;
    }
    std::shared_ptr<DeskWindowPort> made = platform().makeWindow(id, false);
    if (!made)
        return;
    DeskWindowPort* w = made.get();
    const QPointer<DeskWidgets> self(this);
    w->onClose = [self, id] {
        if (self)
            self->remove(id);
    };
    w->onResize = [self, id] {
        if (self)
            self->refit(id);
    };
    // The first placement comes before onMoved is set and before windows_ holds the window, so it
    // reports nothing; the pin is written once, at the end.
    w->setFrame(frameAt(topLeft, w->fittingSize()));
    w->orderFront(true);
    windows_.insert(id, made);
    w->onMoved = [self, id] {
        if (self)
            self->moved(id);
    };
    QMap<QString, QPointF> stored = pins();
    stored.insert(id, topLeft);
    savePins(stored);
}

void DeskWidgets::moved(const QString& id)
{
    DeskWindowPort* w = window(id);
    if (!w)
        return;
    QMap<QString, QPointF> stored = pins();
    stored.insert(id, topLeftOf(w->frame()));
    savePins(stored);
}

void DeskWidgets::refit(const QString& id)
{
    DeskWindowPort* w = window(id);
    if (!w)
        return;
    // The top-left corner stays; the window grows or shrinks downwards.
    w->setFrame(frameAt(topLeftOf(w->frame()), w->fittingSize()));
}

void DeskWidgets::close(QString id)
{
    const std::shared_ptr<DeskWindowPort> w = windows_.take(id);
    if (!w)
        return;
    // The window has left windows_ by now, so the same task may get a new one during the fade.
    // These callbacks know only the id and would act on that new window.
    w->onMoved = nullptr;
    w->onClose = nullptr;
    w->onResize = nullptr;
    dropPin(id);
    w->fadeOut();
    closing_.append(w);
    // The list alone owns the window, so none outlives the desk.
    QTimer::singleShot(fadeOutMs + 50, this, [this, faded = w.get()] {
        closing_.removeIf([faded](const auto& closing) { return closing.get() == faded; });
    });
}

void DeskWidgets::remove(const QString& id)
{
    close(id);
}

void DeskWidgets::tasksChanged()
{
    if (windows_.isEmpty())
        return; // nothing to close: the open tasks are not worth collecting
    // The closing waits for the next turn of the event loop, after the store's publication.
    QTimer::singleShot(0, this, [this, open = openTaskIds()] { closeMissing(open); });
}

void DeskWidgets::closeMissing(const QSet<QString>& open)
{
    // A copy, since close() removes entries from windows_.
    const QList<QString> ids = windows_.keys();
    for (const QString& id : ids) {
        if (!open.contains(id))
            close(id);
    }
}

void DeskWidgets::rebuild()
{
    ++rebuilds_;
    // Read before the windows go; with their callbacks cleared, hiding them cannot alter a pin.
    // show() then finds windows_ empty and makes each one new.
    const QMap<QString, QPointF> stored = pins();
    for (const auto& w : std::as_const(windows_)) {
        w->onMoved = nullptr;
        w->onClose = nullptr;
        w->onResize = nullptr;
        w->orderOut();
    }
    windows_.clear();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        show(it.key(), it.value());
}

void DeskWidgets::pin(const QString& id)
{
    // Only an open task is pinned: a widget of a completed one would close at the next change
    // of the store, and its done button would complete the task a second time.
    if (store_ && !openTaskIds().contains(id))
        return;
    const std::optional<QRectF> screen = platform().pinScreen();
    if (!screen)
        return; // no display attached: nothing to pin onto
    // On a 1440 × 900 screen at the origin the first widget gets (1128, 868), the next with one
    // open (1104, 844), and with four open the offset is back at 0.
    const double offset = double(windows_.size() % 4) * 24;
    const QPointF point(screen->right() - cardWidth - 32 - offset,
                        screen->top() + screen->height() - 32 - offset);
    show(id, point);
}

void DeskWidgets::drag(const QString& id, bool outside, QPointF at)
{
    if (!ghost_ || ghost_->id != id) {
        if (ghostWindow_)
            ghostWindow_->orderOut();
        ghostWindow_ = platform().makeWindow(id, true);
        // Placed once at its fitting size, because the placement further down reuses the frame's
        // size. The ghost gets no onMoved, so dragging writes no pins.
        if (ghostWindow_)
            ghostWindow_->setFrame(frameAt(at, ghostWindow_->fittingSize()));
        ghost_ = Ghost{.id = id};
    }
    ghost_->topLeft = QPointF(at.x() - 140, at.y() + 24);
    ghost_->visible = outside;
    if (!ghostWindow_)
        return;
    ghostWindow_->setFrame(frameAt(ghost_->topLeft, ghostWindow_->frame().size()));
    if (outside)
        ghostWindow_->orderFront(false);
    else
        ghostWindow_->orderOut();
}

void DeskWidgets::endDrag(bool cancel)
{
    if (!ghost_)
        return;
    // Copied and cleared before show(), so listeners to pinsChanged find no ghost any more.
    const Ghost ghost = *ghost_;
    ghost_.reset();
    QPointF corner = ghost.topLeft;
    if (ghostWindow_) {
        // The window's actual position wins over the recorded point, which serves when there is no
        // window.
        corner = topLeftOf(ghostWindow_->frame());
        ghostWindow_->orderOut();
        ghostWindow_.reset();
    }
    if (!cancel)
        show(ghost.id, corner);
}

} // namespace moxiwell
