#pragma once

#include "app/window/panel_geometry.h"
#include "app/window/panel_state.h"
#include "model/store.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace moxiwell {

class Scheduler;

// The undo toast's logic. The toast names the task just completed (`done`, bound to
// PanelState.justDone) and clears justDone itself: at once on undo, or 5 s after it was
// shown when justDone still names its task.
//
// The wait belongs to the toast being on screen: it starts when `shown` turns true, starts
// again when `done` changes to another task while shown, and ends early when the toast
// leaves the screen (another bar takes its place, or justDone was cleared). Every end of a
// wait, early or not, clears justDone when it still equals this toast's `done`, so a toast
// pushed away by a selection does not come back when the selection ends.
//
// Main thread only.
class UndoToastModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* panelState READ panelState WRITE setPanelState NOTIFY
                   panelStateChanged)
    // A JustDone, or null. Null keeps the last task, so a leaving toast still names it.
    Q_PROPERTY(QVariant done READ doneValue WRITE setDoneValue NOTIFY doneChanged)
    Q_PROPERTY(QString title READ title NOTIFY doneChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    static constexpr int dismissAfterMs = 5000;

    explicit UndoToastModel(QObject* parent = nullptr);
    ~UndoToastModel() override;

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);

    [[nodiscard]] std::optional<JustDone> done() const { return done_; }
    void setDone(const std::optional<JustDone>& done);
    [[nodiscard]] QVariant doneValue() const;
    void setDoneValue(const QVariant& value);
    [[nodiscard]] QString title() const { return done_ ? done_->title : QString(); }

    [[nodiscard]] bool shown() const { return shown_; }
    void setShown(bool shown);

    // Reopens the task through the store (a task deleted meanwhile changes no row; the
    // store still reloads), then clears justDone.
    Q_INVOKABLE void undo();

    // Whether a wait runs. Tests drive the wait through their own scheduler (the model
    // does not own it; it must outlive the model).
    [[nodiscard]] bool waiting() const { return token_.has_value(); }
    void setScheduler(Scheduler* scheduler);

signals:
    void storeChanged();
    void panelStateChanged();
    void doneChanged();
    void shownChanged();

private:
    void startWait();
    // Ends a running wait early; that end counts as its end (dismiss).
    void endWait();
    // The end of a wait: clears justDone when it still names this toast's task.
    void dismiss();

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    std::optional<JustDone> done_{};
    bool shown_ = false;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_ = nullptr;
    std::optional<quint64> token_{};
};

} // namespace moxiwell
