/*
 * Turns the quick-add line into a live parse, its chips and finally a stored task. A change of
 * text, store, categories or palette ends in reparse(), which refreshes capture_, chips_ and the
 * draft's overlay together. submit() parses once more with the current clock, writes the task and
 * clears the line only after the store has accepted it. The store, panel state, staging and
 * dictation are held by QPointer and can become null at any time, so they are tested before use.
 */
#include "panel/capture/capture_model.h"

#include "app/controls/rebind.h"
#include "app/dictation/dictation.h"
#include "app/window/staging.h"
#include "app/theme/formatters.h"
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/calendar.h"
#include "model/lists.h"
#include "model/store.h"

#include <QQmlEngine>
#include <QVariantMap>

namespace moxiwell {

QList<CaptureChip> captureChips(const Capture& capture, const std::optional<Project>& project,
                                qint64 now, const Calendar& calendar)
{
    const Palette& palette = *Palette::instance();
    QList<CaptureChip> chips;
    // remindBefore is tested for presence, not for its value: a due with a remindBefore of 0 still
    // gets the Time chip, and a due without one gets the Day chip.
    if (!capture.dueAt) {
        chips.append({CaptureChip::Kind::Idea, QStringLiteral("lightbulb.fill"),
                      QStringLiteral("ідея"), palette.secondaryText()});
    } else if (!capture.remindBefore) {
        chips.append({CaptureChip::Kind::Day, QStringLiteral("calendar"),
                      formatDate(DateFormat::ShortDate, *capture.dueAt, calendar),
                      palette.secondaryText()});
    } else {
        chips.append({CaptureChip::Kind::Time, QStringLiteral("bell.fill"),
                      relativeDueText(*capture.dueAt, now, calendar), palette.secondaryText()});
    }
    if (project)
        chips.append({CaptureChip::Kind::Category, project->icon, project->name,
                      Palette::hex(project->color)});
    if (capture.priority == rawValue(Priority::High))
        chips.append({CaptureChip::Kind::Priority, QStringLiteral("exclamationmark"),
                      QStringLiteral("важливо"), palette.danger()});
    return chips;
}

MicLook micLook(bool listening, bool blocked)
{
    // The two flags are never set together; the help asks about blocked first all the same.
    MicLook look;
    if (listening) {
        look.symbol = QStringLiteral("waveform");
        look.accent = true;
    } else if (blocked) {
        look.symbol = QStringLiteral("mic.slash");
    } else {
        look.symbol = QStringLiteral("mic.fill");
    }
    if (blocked)
        look.help = QStringLiteral(
            "Дозволь мікрофон і розпізнавання мовлення: вкажи програму розпізнавання в "
            "налаштуванні speechCommand (~/.config/Moxiwell/Moxiwell.conf)");
    else if (listening)
        look.help = QStringLiteral("Зупинити");
    else
        look.help = QStringLiteral("Надиктувати задачу");
    return look;
}

TaskItem emptyDraft(const std::optional<QString>& projectId)
{
    TaskItem t;
    t.projectId = projectId;
    return t;
}

CaptureModel::CaptureModel(QObject* parent) : QObject(parent)
{
    draft_.setCompose(true);
    // Keeps the QML garbage collector from deleting draft_, whose memory is part of this object
    // and not an allocation of its own.
    QQmlEngine::setObjectOwnership(&draft_, QQmlEngine::CppOwnership); // a member
    // Chip colours follow the appearance.
    connect(Palette::instance(), &Palette::lightChanged, this, &CaptureModel::reparse);
    // There is no store yet, so this gives the draft an empty capture to start from.
    reparse();
}

CaptureModel::~CaptureModel() = default;

void CaptureModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    draft_.setStore(store);
    // A renamed or recoloured category changes the chips of the same line.
    if (store_)
        connect(store_, &Store::projectsChanged, this, &CaptureModel::reparse);
    emit storeChanged();
    reparse();
}

void CaptureModel::setState(PanelState* state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged();
}

void CaptureModel::setStaging(Staging* staging)
{
    if (staging_ == staging)
        return;
    staging_ = staging;
    // A null staging does not use up the one-time choice, and once startChosen_ is set a later
    // staging leaves the composer as it is. Opening this way goes straight to setComposing(), so
    // unlike toggleCompose() it keeps the draft's present task and does not ask for focus.
    if (staging_ && !startChosen_) {
        startChosen_ = true;
        setComposing(staging_->snapshotCompose());
    }
    emit stagingChanged();
}

Dictation* CaptureModel::dictation()
{
    // A handed-in dictation that has since been destroyed also reads as null here and is replaced
    // by one of the model's own. ownDictation_ records that setDictation() has to delete it.
    if (!dictation_) {
        dictation_ = new Dictation(this);
        ownDictation_ = true;
    }
    return dictation_;
}

void CaptureModel::setDictation(Dictation* dictation)
{
    if (dictation_ == dictation)
        return;
    // Only an instance made by dictation() is deleted; one handed in stays with its owner. The
    // delete has to come before dictation_ is overwritten, as the old pointer is lost after that.
    // Passing null is allowed: the next dictation() call makes a new instance.
    if (ownDictation_)
        delete dictation_.data();
    ownDictation_ = false;
    dictation_ = dictation;
    emit dictationChanged();
}

void CaptureModel::setText(const QString& text)
{
    // A view that writes the same text back causes no second parse and no further signal.
    if (text_ == text)
        return;
    text_ = text;
    emit textChanged();
    reparse();
}

// The keystroke path: the parser over the store's published categories (whose lowered
// names the parser keeps between calls) and the chips. Nothing here reads the database.
void CaptureModel::reparse()
{
    if (store_) {
        // One clock reading serves both the parse and the chips, so a relative due is worded from
        // the same moment it was parsed at.
        const qint64 now = store_->now();
        capture_ = Capture::parse(text_, store_->projects(), now, store_->calendar());
        chips_ = captureChips(capture_, store_->project(capture_.projectId), now,
                              store_->calendar());
    } else {
        // text_ is kept, so the line is parsed again in full when setStore() brings a store.
        capture_ = Capture{};
        chips_.clear();
    }
    draft_.setCapture(capture_);
    // Emitted even when the chips are the same, because showChips shares this signal and also
    // depends on whether text_ is empty.
    emit chipsChanged();
}

void CaptureModel::setComposing(bool on)
{
    if (composing_ == on)
        return;
    composing_ = on;
    emit composingChanged();
    emit chipsChanged(); // shown only while the composer is closed
}

QString CaptureModel::composeSymbol() const
{
    return composing_ ? QStringLiteral("chevron.up") : QStringLiteral("slider.horizontal.3");
}

QVariantList CaptureModel::chipList() const
{
    QVariantList out;
    if (!showChips())
        return out;
    for (const CaptureChip& c : chips_)
        out.append(QVariantMap{{QStringLiteral("icon"), c.icon},
                               {QStringLiteral("text"), c.text},
                               {QStringLiteral("color"), c.color}});
    return out;
}

bool CaptureModel::submit()
{
    // Stopped before the line is emptied, since a result delivered afterwards would refill it
    // through the callback of toggleDictation(). Testing dictation_ directly avoids creating a
    // dictation just to stop it.
    if (dictation_)
        dictation_->stop(Dictation::StopMode::Discard);
    if (!store_)
        return false;

    const Calendar& calendar = store_->calendar();
    // capture_ was parsed with the clock of the last reparse(), which may be long past, for
    // example when the line was typed before midnight and is sent after it.
    const Capture parsed = Capture::parse(text_, store_->projects(), store_->now(), calendar);
    Capture record = parsed;
    TaskItem item;
    if (composing_) {
        // The parsed line is laid over the draft, and the record is rebuilt from the merged task
        // so that edits made in the form reach the store. A remindBefore without a due is dropped.
        // With the composer closed, item stays a default task and adds no notes or subtasks of its
        // own.
        item = parsed.applied(draft_.task());
        record = Capture{
            .title = item.title,
            .dueAt = item.dueAt,
            .remindBefore = item.dueAt ? item.remindBefore : std::nullopt,
            .projectId = item.projectId,
            .priority = rawValue(item.priority),
        };
    }

    // The composer's notes and subtasks are written with the task.
    if (!store_->addTask(record, item.notes, item.subtasks))
        return false;

    // Emptying the line runs reparse() and resets capture_, but record is a local copy, so its due
    // can still be read for the tab choice below.
    setText(QString());
    setComposing(false);
    // The switch happens only from the Today tab; a user on another tab stays there.
    if (state_ && state_->tab() == Tab::Today
        && Lists::tabForDue(record.dueAt, store_->now(), calendar) != Tab::Today)
        state_->setTab(Tab::All);
    return true;
}

void CaptureModel::toggleCompose()
{
    // The last reparse() laid capture_ over the previous draft task, so it is handed over again
    // after setTask(). Both steps precede setComposing(), so the form opens on the fresh draft.
    // Closing leaves the draft alone.
    if (!composing_) {
        draft_.setTask(emptyDraft(state_ ? state_->projectFilter() : std::nullopt));
        draft_.setCapture(capture_);
    }
    setComposing(!composing_);
    emit focusRequested();
}

void CaptureModel::toggleDictation()
{
    // The dictation may have been handed in and so may outlive this model; the QPointer turns a
    // late result into a no-op.
    dictation()->toggle([self = QPointer(this)](const QString& text) {
        if (self)
            self->setText(text);
    });
}

void MicButtonLook::setDictation(Dictation* dictation)
{
    if (!rebind(dictation_, dictation, this))
        return;
    if (dictation_) {
        connect(dictation_, &Dictation::listeningChanged, this, &MicButtonLook::changed);
        connect(dictation_, &Dictation::blockedChanged, this, &MicButtonLook::changed);
    }
    emit changed();
}

bool MicButtonLook::listening() const
{
    return dictation_ && dictation_->listening();
}

MicLook MicButtonLook::look() const
{
    // A null dictation counts as neither listening nor blocked, which gives the idle look.
    return micLook(listening(), dictation_ && dictation_->blocked());
}

} // namespace moxiwell
