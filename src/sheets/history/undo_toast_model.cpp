#include "sheets/history/undo_toast_model.h"

#include "app/window/panel_state.h"
#include "model/scheduler.h"
#include "model/store.h"

namespace moxiwell {

UndoToastModel::UndoToastModel(QObject* parent)
    : QObject(parent), ownScheduler_(std::make_unique<QtScheduler>()),
      scheduler_(ownScheduler_.get())
{
}

UndoToastModel::~UndoToastModel()
{
    // A toast taken down with its wait still running ends that wait like any removal.
    endWait();
}

void UndoToastModel::setStore(Store* store)
{
    if (store_ == store)
        return;
    store_ = store;
    emit storeChanged();
}

void UndoToastModel::setPanelState(PanelState* state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit panelStateChanged();
}

void UndoToastModel::setScheduler(Scheduler* scheduler)
{
    if (token_)
        scheduler_->cancel(*token_);
    token_.reset();
    scheduler_ = scheduler ? scheduler : ownScheduler_.get();
    if (shown_)
        startWait();
}

void UndoToastModel::setDone(const std::optional<JustDone>& done)
{
    if (!done || done == done_)
        return;
    // Another task while on screen: the old wait ends first, for the old task (it finds
    // justDone moved on and leaves it); the new task gets its full time.
    if (shown_)
        endWait();
    done_ = done;
    emit doneChanged();
    if (shown_)
        startWait();
}

QVariant UndoToastModel::doneValue() const
{
    return done_ ? QVariant::fromValue(*done_) : QVariant();
}

void UndoToastModel::setDoneValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<JustDone>())
        setDone(value.value<JustDone>());
    else
        setDone(std::nullopt);
}

void UndoToastModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    if (shown_)
        startWait();
    else
        endWait();
    emit shownChanged();
}

void UndoToastModel::undo()
{
    if (!done_)
        return;
    if (store_)
        store_->setDone(done_->id, false);
    if (state_)
        state_->clearJustDone();
}

void UndoToastModel::startWait()
{
    if (token_)
        scheduler_->cancel(*token_);
    token_ = scheduler_->after(dismissAfterMs, [this] {
        token_.reset();
        dismiss();
    });
}

void UndoToastModel::endWait()
{
    if (!token_)
        return;
    scheduler_->cancel(*token_);
    token_.reset();
    dismiss();
}

void UndoToastModel::dismiss()
{
    if (state_ && done_ && state_->justDone() == done_)
        state_->clearJustDone();
}

} // namespace moxiwell
