#include "panel/capture/capture_model.h"

#include "app/controls/nullable.h"
#include "app/controls/rebind.h"
#include "app/dictation/dictation.h"
#include "app/entry/staging.h"
#include "app/theme/formatters.h"
#include "app/theme/palette.h"
#include "app/window/panel_state.h"
#include "model/calendar.h"
#include "model/lists.h"
#include "model/store.h"

#include <QQmlEngine>
#include <QScopedValueRollback>
#include <QVariantMap>

namespace moxiwell {

QList<CaptureChip> captureChips(const Capture& capture, const std::optional<Project>& project,
                                qint64 now, const Calendar& calendar)
{
    const Palette& palette = *Palette::instance();
    QList<CaptureChip> chips;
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
    formDraft_.setCompose(true);
    QQmlEngine::setObjectOwnership(&formDraft_, QQmlEngine::CppOwnership); // a member
    connect(this, &CaptureModel::composedChanged, this, &CaptureModel::showInForm);
    connect(&formDraft_, &TaskDraft::changed, this, &CaptureModel::takeFromForm);
    // Chip colours follow the appearance.
    connect(Palette::instance(), &Palette::lightChanged, this, &CaptureModel::reparse);
    reparse();
}

CaptureModel::~CaptureModel() = default;

void CaptureModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    formDraft_.setStore(store);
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
    if (staging_ && !startChosen_) {
        startChosen_ = true;
        setComposing(staging_->snapshotCompose());
    }
    emit stagingChanged();
}

Dictation* CaptureModel::dictation()
{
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
    if (ownDictation_)
        delete dictation_.data();
    ownDictation_ = false;
    dictation_ = dictation;
    emit dictationChanged();
}

void CaptureModel::setText(const QString& text)
{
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
        const qint64 now = store_->now();
        capture_ = Capture::parse(text_, store_->projects(), now, store_->calendar());
        chips_ = captureChips(capture_, store_->project(capture_.projectId), now,
                              store_->calendar());
    } else {
        capture_ = Capture{};
        chips_.clear();
    }
    emit chipsChanged();
    if (composing_)
        emit composedChanged();
}

void CaptureModel::setComposing(bool on)
{
    if (composing_ == on)
        return;
    composing_ = on;
    emit composingChanged();
    emit chipsChanged(); // shown only while the composer is closed
    emit composedChanged();
}

void CaptureModel::setDraft(const TaskItem& draft)
{
    if (draft_ == draft)
        return;
    draft_ = draft;
    emit composedChanged();
}

QString CaptureModel::composeSymbol() const
{
    return composing_ ? QStringLiteral("chevron.up") : QStringLiteral("slider.horizontal.3");
}

TaskItem CaptureModel::composed() const
{
    return capture_.applied(draft_);
}

void CaptureModel::editDraft(const TaskItem& edited)
{
    const TaskItem shown = composed();
    TaskItem next = draft_;
    if (edited.title != shown.title)
        next.title = edited.title;
    if (edited.notes != shown.notes)
        next.notes = edited.notes;
    if (edited.priority != shown.priority)
        next.priority = edited.priority;
    if (edited.projectId != shown.projectId)
        next.projectId = edited.projectId;
    if (edited.dueAt != shown.dueAt)
        next.dueAt = edited.dueAt;
    if (edited.remindBefore != shown.remindBefore)
        next.remindBefore = edited.remindBefore;
    if (edited.subtasks != shown.subtasks)
        next.subtasks = edited.subtasks;
    setDraft(next);
}

void CaptureModel::setDraftField(const QString& name, const QVariant& value)
{
    TaskItem edited = composed();
    if (name == u"notes") {
        edited.notes = value.toString();
    } else if (name == u"priority") {
        if (const auto p = priorityFromRaw(value.toLongLong()))
            edited.priority = *p;
    } else if (name == u"projectId") {
        const QString id = value.toString();
        edited.projectId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    } else if (name == u"dueAt") {
        edited.dueAt = fromNullable<qint64>(value);
    } else if (name == u"remindBefore") {
        edited.remindBefore = fromNullable<qint64>(value);
    } else if (name == u"subtasks") {
        edited.subtasks.clear();
        for (const QVariant& v : value.toList()) {
            const QVariantMap m = v.toMap();
            edited.subtasks.append({m.value(QStringLiteral("id")).toString(),
                                    m.value(QStringLiteral("title")).toString(),
                                    m.value(QStringLiteral("done")).toBool()});
        }
    } else {
        return;
    }
    editDraft(edited);
}

void CaptureModel::showInForm()
{
    if (syncingForm_ || formDraft_.task() == composed())
        return;
    QScopedValueRollback guard(syncingForm_, true);
    formDraft_.setTask(composed());
}

// The form's draft holds what it showed with the user's one change applied; editDraft keeps
// only that change.
void CaptureModel::takeFromForm()
{
    if (syncingForm_)
        return;
    editDraft(formDraft_.task());
    showInForm(); // the line may still override what the user changed
}

QVariantMap CaptureModel::composedMap() const
{
    const TaskItem item = composed();
    QVariantList subtasks;
    for (const Subtask& s : item.subtasks)
        subtasks.append(QVariantMap{{QStringLiteral("id"), s.id},
                                    {QStringLiteral("title"), s.title},
                                    {QStringLiteral("done"), s.done}});
    return {
        {QStringLiteral("title"), item.title},
        {QStringLiteral("notes"), item.notes},
        {QStringLiteral("priority"), rawValue(item.priority)},
        {QStringLiteral("projectId"), item.projectId.value_or(QString())},
        {QStringLiteral("dueAt"), nullable(item.dueAt)},
        {QStringLiteral("remindBefore"), nullable(item.remindBefore)},
        {QStringLiteral("subtasks"), subtasks},
    };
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
    if (dictation_)
        dictation_->stop(Dictation::StopMode::Discard);
    if (!store_)
        return false;

    const Calendar& calendar = store_->calendar();
    const Capture parsed = Capture::parse(text_, store_->projects(), store_->now(), calendar);
    Capture record = parsed;
    TaskItem item;
    if (composing_) {
        item = parsed.applied(draft_);
        record = Capture{
            .title = item.title,
            .dueAt = item.dueAt,
            .remindBefore = item.dueAt ? item.remindBefore : std::nullopt,
            .projectId = item.projectId,
            .priority = rawValue(item.priority),
        };
    }

    const std::optional<QString> id = store_->addTask(record);
    if (!id)
        return false;

    if (composing_ && (!item.notes.isEmpty() || !item.subtasks.isEmpty())) {
        if (std::optional<TaskItem> stored = store_->task(*id)) {
            stored->notes = item.notes;
            stored->subtasks = item.subtasks;
            store_->update(*stored);
        }
    }

    setText(QString());
    setComposing(false);
    if (state_ && state_->tab() == Tab::Today
        && Lists::tabForDue(record.dueAt, store_->now(), calendar) != Tab::Today)
        state_->setTab(Tab::All);
    return true;
}

void CaptureModel::toggleCompose()
{
    if (!composing_)
        setDraft(emptyDraft(state_ ? state_->projectFilter() : std::nullopt));
    setComposing(!composing_);
    emit focusRequested();
}

void CaptureModel::toggleDictation()
{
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
    return micLook(listening(), dictation_ && dictation_->blocked());
}

} // namespace moxiwell
