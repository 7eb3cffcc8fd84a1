/*
 * Turns one task of the store into what its desk card shows and passes the card's clicks back to
 * the store. New inputs, the store's signals and a timer all lead to refresh(), which builds the
 * content anew through deskCardContent() and announces it only when it differs. Clicks leave the
 * content alone: complete() and toggleSubtask() change the store, and the card follows the store's
 * signals.
 */
#include "world/desk/deskcard.h"

#include "app/theme/color.h"
#include "app/theme/formatters.h"
#include "model/store.h"
#include "panel/row/row_rules.h"

#include <QPointer>

namespace moxiwell {

DeskCardContent deskCardContent(const TaskItem* task, const std::optional<Project>& project,
                                qint64 nowMs, const Calendar& calendar)
{
    DeskCardContent c;
    if (!task)
        return c;
    c.found = true;
    c.title = task->title;
    c.notes = task->notes;
    // The project must carry the id the task names; a missing or different one leaves the card
    // without a category.
    if (task->projectId && project && project->id == *task->projectId) {
        c.hasCategory = true;
        c.categoryName = project->name;
        c.categoryIcon = project->icon;
        c.color = colorFromHex(project->color);
    }
    c.high = task->priority == Priority::High;
    if (task->dueAt) {
        const qint64 due = *task->dueAt;
        c.hasDue = true;
        // A due time equal to now is not overdue yet, so it can still get a countdown.
        c.overdue = due < nowMs;
        c.dueIcon = task->remindBefore ? QStringLiteral("bell.fill") : QStringLiteral("calendar");
        c.dueText = relativeDueText(due, nowMs, calendar);
        if (!c.overdue && hasTime(due, calendar))
            c.countdown = QStringLiteral("· ") + countdownText(due, nowMs);
    }
    c.subtasks = task->subtasks;
    int done = 0;
    for (const Subtask& s : task->subtasks) {
        c.segments.append(s.done);
        done += s.done ? 1 : 0;
    }
    // Two of three done gives 2/3; without subtasks the text stays empty instead of 0/0.
    if (!task->subtasks.isEmpty())
        c.progress = QStringLiteral("%1/%2").arg(done).arg(task->subtasks.size());
    c.expandable = !task->notes.isEmpty() || !task->subtasks.isEmpty();
    return c;
}

DeskCardModel::DeskCardModel(QObject* parent) : QObject(parent)
{
    // Due text and countdown age without any change in the store, so the content is rebuilt twice
    // a minute.
    m_minute.setInterval(30'000);
    connect(&m_minute, &QTimer::timeout, this, &DeskCardModel::refresh);
    m_minute.start();
}

void DeskCardModel::setStore(Store* store)
{
    if (m_store == store)
        return;
    disconnect(m_storeTasks);
    disconnect(m_storeProjects);
    m_store = store;
    if (m_store) {
        m_storeTasks = connect(m_store, &Store::tasksChanged, this, &DeskCardModel::refresh);
        m_storeProjects = connect(m_store, &Store::projectsChanged, this, &DeskCardModel::refresh);
    }
    emit inputsChanged();
    refresh();
}

void DeskCardModel::setTaskId(const QString& id)
{
    if (m_taskId == id)
        return;
    m_taskId = id;
    emit inputsChanged();
    refresh();
}

void DeskCardModel::setGhost(bool ghost)
{
    if (m_ghost == ghost)
        return;
    m_ghost = ghost;
    emit inputsChanged();
    emit finishingChanged();
}

void DeskCardModel::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

// Null without a store or when no task has the id. A result that is not null thus proves m_store
// is set, which refresh() and toggleSubtask() rely on.
const TaskItem* DeskCardModel::task() const
{
    if (!m_store)
        return nullptr;
    for (const TaskItem& t : m_store->tasks()) {
        if (t.id == m_taskId)
            return &t;
    }
    return nullptr;
}

void DeskCardModel::refresh()
{
    DeskCardContent content;
    if (const TaskItem* t = task())
        content = deskCardContent(t, m_store->project(t->projectId), m_store->now(),
                                  m_store->calendar());
    // Equal content stops here, so the timer and changes to other tasks send no signal.
    if (content == m_content)
        return;
    m_content = std::move(content);
    emit contentChanged();
}

QVariantList DeskCardModel::segments() const
{
    QVariantList list;
    for (bool done : m_content.segments)
        list.append(done);
    return list;
}

QVariantList DeskCardModel::subtasks() const
{
    QVariantList list;
    for (const Subtask& s : m_content.subtasks)
        list.append(QVariantMap{{QStringLiteral("id"), s.id},
                                {QStringLiteral("title"), s.title},
                                {QStringLiteral("done"), s.done}});
    return list;
}

void DeskCardModel::complete()
{
    if (!canComplete())
        return;
    m_finishing = true;
    emit finishingChanged();
    // Held by the store, not by the card: a widget closed meanwhile still completes its task.
    const QPointer<Store> store(m_store);
    // Copied, so giving the card another task during the delay does not change which one is
    // completed.
    const QString id = m_taskId;
    if (!store)
        return;
    QTimer::singleShot(m_finishDelay, store.data(), [store, id] {
        if (store)
            store->setDone(id, true);
    });
}

void DeskCardModel::toggleExpanded()
{
    setExpanded(!m_expanded);
    // Waits for the next turn of the event loop, so that direct handlers of expandedChanged have
    // run before the window is measured again.
    QTimer::singleShot(0, this, &DeskCardModel::resizeRequested);
}

void DeskCardModel::toggleSubtask(const QString& subtaskId)
{
    const TaskItem* t = task();
    if (!t)
        return;
    if (const std::optional<TaskItem> changed = withSubtaskToggled(*t, subtaskId))
        m_store->update(*changed);
}

} // namespace moxiwell
