#pragma once

#include "app/window/panel_state.h"
#include "model/records.h"
#include "model/store.h"
#include "panel/row/row_rules.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// A task row's view-model: the row's task (looked up by id in the store's published tasks;
// the last value seen is kept if the task goes), what the row draws, and what its taps,
// check box, subtask toggles, context menu and drag do. The row's QML only lays it out.
//
// Inputs: store, state, taskId, timeOnly (day sheet), linkable (the list's link handler
// is present), linking (a link drag from this row is in progress), hovering.
class TaskRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(moxiwell::PanelState* state READ panelState WRITE setPanelState NOTIFY
                   inputsChanged)
    Q_PROPERTY(QString taskId READ taskId WRITE setTaskId NOTIFY inputsChanged)
    Q_PROPERTY(bool timeOnly READ timeOnly WRITE setTimeOnly NOTIFY inputsChanged)
    Q_PROPERTY(bool linkable READ linkable WRITE setLinkable NOTIFY inputsChanged)
    Q_PROPERTY(bool linking READ linking WRITE setLinking NOTIFY inputsChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY inputsChanged)

    Q_PROPERTY(bool found READ found NOTIFY taskChanged)
    Q_PROPERTY(QString title READ title NOTIFY taskChanged)
    Q_PROPERTY(bool open READ open NOTIFY taskChanged)
    Q_PROPERTY(bool highPriority READ highPriority NOTIFY taskChanged)
    Q_PROPERTY(QColor categoryColor READ categoryColor NOTIFY taskChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY rowChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY rowChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY rowChanged)
    Q_PROPERTY(bool trailingShown READ trailingShown NOTIFY rowChanged)
    Q_PROPERTY(bool linkHandleShown READ linkHandleShown NOTIFY rowChanged)
    Q_PROPERTY(bool selectBoxShown READ selectBoxShown NOTIFY rowChanged)
    Q_PROPERTY(bool peekShown READ peekShown NOTIFY rowChanged)
    // [{ id, title, done }] for the first three subtasks, and the "+n ще" counter or "".
    Q_PROPERTY(QVariantList peekLines READ peekLines NOTIFY taskChanged)
    Q_PROPERTY(QString peekMore READ peekMore NOTIFY taskChanged)
    Q_PROPERTY(bool detailsCopyOffered READ detailsCopyOffered NOTIFY taskChanged)
    // The meta line.
    Q_PROPERTY(bool dueShown READ dueShown NOTIFY taskChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY taskChanged)
    Q_PROPERTY(QString dueIcon READ dueIcon NOTIFY taskChanged)
    Q_PROPERTY(bool overdue READ overdue NOTIFY taskChanged)
    Q_PROPERTY(bool projectShown READ projectShown NOTIFY taskChanged)
    Q_PROPERTY(QString projectName READ projectName NOTIFY taskChanged)
    Q_PROPERTY(QString projectIcon READ projectIcon NOTIFY taskChanged)
    Q_PROPERTY(QColor projectColor READ projectColor NOTIFY taskChanged)
    Q_PROPERTY(QString subtasksText READ subtasksText NOTIFY taskChanged)
    Q_PROPERTY(bool notesShown READ notesShown NOTIFY taskChanged)

public:
    explicit TaskRowModel(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);
    [[nodiscard]] QString taskId() const { return taskId_; }
    void setTaskId(const QString& id);
    [[nodiscard]] bool timeOnly() const { return timeOnly_; }
    void setTimeOnly(bool v);
    [[nodiscard]] bool linkable() const { return linkable_; }
    void setLinkable(bool v);
    [[nodiscard]] bool linking() const { return linking_; }
    void setLinking(bool v);
    [[nodiscard]] bool hovering() const { return hovering_; }
    void setHovering(bool v);

    [[nodiscard]] const TaskItem& task() const { return task_; }
    [[nodiscard]] bool found() const { return found_; }
    [[nodiscard]] QString title() const { return task_.title; }
    [[nodiscard]] bool open() const { return task_.isOpen(); }
    [[nodiscard]] bool highPriority() const { return task_.priority == Priority::High; }
    [[nodiscard]] QColor categoryColor() const;
    [[nodiscard]] bool expanded() const;
    [[nodiscard]] bool selecting() const;
    [[nodiscard]] bool selected() const;
    [[nodiscard]] Trailing trailing() const;
    [[nodiscard]] bool trailingShown() const { return trailing().shown; }
    [[nodiscard]] bool linkHandleShown() const { return trailing().linkHandle; }
    [[nodiscard]] bool selectBoxShown() const { return trailing().selectBox; }
    [[nodiscard]] bool peekShown() const { return !expanded() && !task_.subtasks.isEmpty(); }
    [[nodiscard]] QVariantList peekLines() const;
    [[nodiscard]] QString peekMore() const { return subtaskPeek(task_.subtasks).more; }
    [[nodiscard]] bool detailsCopyOffered() const { return offersDetailsCopy(task_); }
    [[nodiscard]] const MetaLine& meta() const { return meta_; }
    [[nodiscard]] bool dueShown() const { return meta_.due.has_value(); }
    [[nodiscard]] QString dueText() const { return meta_.due ? meta_.due->text : QString(); }
    [[nodiscard]] QString dueIcon() const;
    [[nodiscard]] bool overdue() const { return meta_.due && meta_.due->overdue; }
    [[nodiscard]] bool projectShown() const { return meta_.project.has_value(); }
    [[nodiscard]] QString projectName() const { return meta_.project ? meta_.project->name : QString(); }
    [[nodiscard]] QString projectIcon() const { return meta_.project ? meta_.project->icon : QString(); }
    [[nodiscard]] QColor projectColor() const;
    [[nodiscard]] QString subtasksText() const { return meta_.subtasks; }
    [[nodiscard]] bool notesShown() const { return meta_.notes; }

    // A single tap on the row line: toggles the selection while selecting, else expands the
    // row (closing any other) or collapses it.
    Q_INVOKABLE void tap();
    // The check box: completes an open task (and makes it the panel's just-done task) or
    // reopens a done one, through the store.
    Q_INVOKABLE void toggleDone();
    Q_INVOKABLE void toggleSelection();
    // A subtask toggle of the peek: flips that subtask and saves the task; an id that is no
    // longer in the task does nothing.
    Q_INVOKABLE void toggleSubtask(const QString& subtaskId);
    // The context menu: the title, or the title with notes and subtasks, onto the clipboard.
    Q_INVOKABLE void copyTitle() const;
    Q_INVOKABLE void copyDetails() const;
    // One step of the row's drag, in the list's coordinates. For an open task: on a change
    // the panel controller hears first (dragTask), then the list (reorder); at the end the
    // list first, then the controller. A done task's drag does nothing.
    Q_INVOKABLE void drag(QPointF start, QPointF location, QPointF translation, bool ended);

signals:
    void inputsChanged();
    // What the task itself gives (title, look, peek, meta): only when the task, its category
    // or the appearance changed.
    void taskChanged();
    // What the panel's state and the row's inputs give (expanded, selection, controls).
    void rowChanged();
    // The list's reorder handler.
    void reorder(QPointF start, QPointF location, QPointF translation, bool ended);

private:
    void refresh();
    // Sets an input; `lookUp` when the task must be looked up again.
    template <typename T> void setInput(T& field, const T& value, bool lookUp)
    {
        if (field == value)
            return;
        field = value;
        emit inputsChanged();
        if (lookUp)
            refresh();
        else
            emit rowChanged();
    }

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QString taskId_;
    bool timeOnly_ = false;
    bool linkable_ = false;
    bool linking_ = false;
    bool hovering_ = false;

    TaskItem task_;
    bool found_ = false;
    std::optional<Project> project_;
    MetaLine meta_;
};

} // namespace moxiwell
