#pragma once

#include "model/calendar.h"
#include "model/records.h"
#include "model/store.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace moxiwell {

// What a desk widget card shows of one task at a moment.
struct DeskCardContent {
    bool found = false;
    bool open = false; // found and not completed
    QString title{};
    QString notes{};
    // The category chip, or the program's label when the task has no category the store finds.
    bool hasCategory = false;
    QString categoryName{};
    QString categoryIcon{};
    std::optional<QColor> color{}; // the category's colour; none: the palette's accent
    bool high = false;
    // The due line: icon, relative day, and the countdown ("· in 2 h") for a timed due still
    // ahead.
    bool hasDue = false;
    bool overdue = false;
    QString dueIcon{};
    QString dueText{};
    QString countdown{};
    // The subtasks' rows, one segment per subtask (done or not) and "done/all".
    QList<Subtask> subtasks{};
    QList<bool> segments{};
    QString progress{};
    // Notes (even blank ones) or subtasks make the card expandable.
    bool expandable = false;

    friend bool operator==(const DeskCardContent&, const DeskCardContent&) = default;
};

[[nodiscard]] DeskCardContent deskCardContent(const TaskItem* task,
                                              const std::optional<Project>& project,
                                              qint64 nowMs, const Calendar& calendar);

// The desk widget card's view-model: the task `taskId` as the store publishes it, the
// expanded and finishing states, and the card's actions. The content is worked out afresh on
// every store publication and every half minute (the countdown), and announced only when it
// changed, so the card's rows are not rebuilt for a change elsewhere.
class DeskCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY inputsChanged)
    Q_PROPERTY(bool ghost READ ghost WRITE setGhost NOTIFY inputsChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)
    Q_PROPERTY(int finishDelay MEMBER finishDelay_)

    Q_PROPERTY(bool found READ found NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY contentChanged)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY contentChanged)
    Q_PROPERTY(bool hasCategory READ hasCategory NOTIFY contentChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY contentChanged)
    Q_PROPERTY(QString categoryIcon READ categoryIcon NOTIFY contentChanged)
    Q_PROPERTY(bool hasColor READ hasColor NOTIFY contentChanged)
    Q_PROPERTY(QColor color READ color NOTIFY contentChanged)
    Q_PROPERTY(bool high READ high NOTIFY contentChanged)
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY contentChanged)
    Q_PROPERTY(bool overdue READ overdue NOTIFY contentChanged)
    Q_PROPERTY(QString dueIcon READ dueIcon NOTIFY contentChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY contentChanged)
    Q_PROPERTY(QString countdown READ countdown NOTIFY contentChanged)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY contentChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY contentChanged)
    Q_PROPERTY(QVariantList subtasks READ subtasks NOTIFY contentChanged)
    Q_PROPERTY(bool expandable READ expandable NOTIFY contentChanged)
    // The done button works: a card of an open task, not a ghost, not finishing already.
    Q_PROPERTY(bool canComplete READ canComplete NOTIFY canCompleteChanged)

public:
    explicit DeskCardModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] QString taskId() const { return taskId_; }
    void setTaskId(const QString& id);
    [[nodiscard]] bool ghost() const { return ghost_; }
    void setGhost(bool ghost);
    [[nodiscard]] bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    [[nodiscard]] bool finishing() const { return finishing_; }

    [[nodiscard]] bool found() const { return content_.found; }
    [[nodiscard]] QString title() const { return content_.title; }
    [[nodiscard]] QString notes() const { return content_.notes; }
    [[nodiscard]] bool hasNotes() const { return !content_.notes.isEmpty(); }
    [[nodiscard]] bool hasCategory() const { return content_.hasCategory; }
    [[nodiscard]] QString categoryName() const { return content_.categoryName; }
    [[nodiscard]] QString categoryIcon() const { return content_.categoryIcon; }
    [[nodiscard]] bool hasColor() const { return content_.color.has_value(); }
    [[nodiscard]] QColor color() const { return content_.color.value_or(QColor()); }
    [[nodiscard]] bool high() const { return content_.high; }
    [[nodiscard]] bool hasDue() const { return content_.hasDue; }
    [[nodiscard]] bool overdue() const { return content_.overdue; }
    [[nodiscard]] QString dueIcon() const { return content_.dueIcon; }
    [[nodiscard]] QString dueText() const { return content_.dueText; }
    [[nodiscard]] QString countdown() const { return content_.countdown; }
    [[nodiscard]] QVariantList segments() const;
    [[nodiscard]] QString progress() const { return content_.progress; }
    [[nodiscard]] QVariantList subtasks() const;
    [[nodiscard]] bool expandable() const { return content_.expandable; }
    [[nodiscard]] bool canComplete() const { return !ghost_ && !finishing_ && content_.open; }

    // The done button: the finishing look at once, the store told 0.9 s later (also when the
    // card is gone by then) unless the task was completed meanwhile. Does nothing on a ghost,
    // a second time, or for a task that is not open.
    Q_INVOKABLE void complete();
    // The expand button: inverts expanded and asks the window to refit on the next turn.
    Q_INVOKABLE void toggleExpanded();
    // A subtask row: writes the task with that subtask's tick inverted.
    Q_INVOKABLE void toggleSubtask(const QString& subtaskId);

signals:
    void inputsChanged();
    void expandedChanged();
    void finishingChanged();
    void canCompleteChanged();
    void contentChanged();
    // The card's size changed; the window follows.
    void resizeRequested();

private:
    void refresh();
    [[nodiscard]] const TaskItem* task() const;

    Store* store_ = nullptr;
    QString taskId_{};
    bool ghost_ = false;
    bool expanded_ = false;
    bool finishing_ = false;
    int finishDelay_ = 900;
    DeskCardContent content_{};
    QMetaObject::Connection storeTasks_;
    QMetaObject::Connection storeProjects_;
    QTimer minute_; // the countdown follows the clock
};

} // namespace moxiwell
