#pragma once
// The quick-add line at the top of the panel: what the typed line will become (its chips),
// the composer's draft, and adding the task on Enter. The QML view (CaptureField.qml) only
// lays out the row and binds to this object.

#include "app/dictation/dictation.h"
#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "editor/draft/task_draft.h"
#include "model/capture.h"
#include "model/records.h"
#include "model/store.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

class Calendar;

// One capsule of the parsed line: the day or time, the category, the high priority.
struct CaptureChip {
    enum class Kind { Idea, Day, Time, Category, Priority };
    Kind kind = Kind::Idea;
    QString icon{}; // a symbol name, or "emoji:" followed by the emoji
    QString text{};
    QColor color{};

    friend bool operator==(const CaptureChip&, const CaptureChip&) = default;
};

// The chips of a parsed line, in their order: the day chip always (an idea without a due, the
// short date for a day without a time, the relative due once a time is named), the category
// chip when the line names one, the priority chip for "!". Colours from the palette's
// current appearance.
[[nodiscard]] QList<CaptureChip> captureChips(const Capture& capture,
                                              const std::optional<Project>& project,
                                              qint64 now, const Calendar& calendar);

// How the mic button looks: the first state that holds of listening, blocked, idle.
struct MicLook {
    QString symbol{};
    bool accent = false; // the accent-filled circle (listening) rather than the raised one
    QString help{};

    friend bool operator==(const MicLook&, const MicLook&) = default;
};
[[nodiscard]] MicLook micLook(bool listening, bool blocked);

// The empty task the composer starts from.
[[nodiscard]] TaskItem emptyDraft(const std::optional<QString>& projectId = std::nullopt);

class CaptureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(moxiwell::Staging* staging READ staging WRITE setStaging NOTIFY stagingChanged)
    // The dictation into the line: the one handed in, or one of the model's own, made the
    // first time it is asked for.
    Q_PROPERTY(moxiwell::Dictation* dictation READ dictation WRITE setDictation NOTIFY
                   dictationChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool composing READ composing NOTIFY composingChanged)
    Q_PROPERTY(bool showChips READ showChips NOTIFY chipsChanged)
    // Each chip as {icon, text, color}.
    Q_PROPERTY(QVariantList chips READ chipList NOTIFY chipsChanged)
    Q_PROPERTY(QString composeSymbol READ composeSymbol NOTIFY composingChanged)
    // The composer's draft, which its task form edits (compose mode). The parsed line lies
    // over it: the form shows the line's title, due, category and "!" over the draft, and an
    // edit in the form keeps only the fields it changed.
    Q_PROPERTY(moxiwell::TaskDraft* draft READ draft CONSTANT)

public:
    explicit CaptureModel(QObject* parent = nullptr);
    ~CaptureModel() override;

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* state() const { return state_; }
    void setState(PanelState* state);
    [[nodiscard]] Staging* staging() const { return staging_; }
    // The first staging object handed in decides whether the composer starts open.
    void setStaging(Staging* staging);
    [[nodiscard]] Dictation* dictation();
    void setDictation(Dictation* dictation);

    [[nodiscard]] QString text() const { return text_; }
    void setText(const QString& text);
    [[nodiscard]] bool composing() const { return composing_; }
    [[nodiscard]] const Capture& capture() const { return capture_; }
    [[nodiscard]] const QList<CaptureChip>& chips() const { return chips_; }
    [[nodiscard]] bool showChips() const { return !text_.isEmpty() && !composing_; }
    // The chips as the view shows them: none while hidden.
    [[nodiscard]] QVariantList chipList() const;
    [[nodiscard]] QString composeSymbol() const;

    [[nodiscard]] TaskDraft* draft() { return &draft_; }

    // Enter in the line: stops dictation, adds the task (with the composer's notes and
    // subtasks when it is open, in one write), empties the line, closes the composer and
    // leaves the today tab when the task is not listed there. Returns false, changing
    // nothing, for a line whose title is blank.
    Q_INVOKABLE bool submit();
    // The composer button: opening starts a fresh draft in the filtered category.
    Q_INVOKABLE void toggleCompose();
    // The mic button: starts or stops dictation; each result replaces the line.
    Q_INVOKABLE void toggleDictation();

signals:
    void storeChanged();
    void stateChanged();
    void stagingChanged();
    void dictationChanged();
    void textChanged();
    void composingChanged();
    void chipsChanged();
    // The line should take the keyboard focus.
    void focusRequested();

private:
    void reparse();
    void setComposing(bool on);

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QPointer<Staging> staging_;
    QPointer<Dictation> dictation_;
    bool ownDictation_ = false;
    bool startChosen_ = false;
    QString text_{};
    bool composing_ = false;
    Capture capture_{};
    QList<CaptureChip> chips_{};
    TaskDraft draft_;
};

// The mic button's look, following a dictation's flags.
class MicButtonLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Dictation* dictation READ dictation WRITE setDictation NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(bool accent READ accent NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] Dictation* dictation() const { return dictation_; }
    void setDictation(Dictation* dictation);
    [[nodiscard]] QString symbol() const { return look().symbol; }
    [[nodiscard]] bool accent() const { return look().accent; }
    [[nodiscard]] bool listening() const;
    [[nodiscard]] QString help() const { return look().help; }

signals:
    void changed();

private:
    [[nodiscard]] MicLook look() const;

    QPointer<Dictation> dictation_;
};

} // namespace moxiwell
