/*
 * Serves completed tasks to the view as one list in which day headers and tasks are both rows.
 * load() copies tasks from the store into items_, rowsOf() derives rows_ from that copy, and
 * data() answers from rows_, asking the store only for category fields. restore() shortens both
 * lists together, so rows_ stays what rowsOf() gives for items_. Until load() runs, setting a
 * store brings in no rows.
 */
#include "sheets/history/history_sheet_model.h"

#include "app/controls/rebind.h"
#include "app/theme/formatters.h"
#include "app/window/panel_state.h"
#include "model/lists.h"
#include "model/store.h"

#include <QDateTime>
#include <QSet>

namespace moxiwell {

HistorySheetModel::HistorySheetModel(QObject* parent) : QAbstractListModel(parent) {}

// restore() matches old rows to new ones by this key. A header's key leaves out its count, so a
// day that loses one of several tasks is still the same row.
QString HistorySheetModel::Row::key() const
{
    return kind == Kind::Day ? QStringLiteral("day:%1").arg(day) : task.id;
}

int HistorySheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant HistorySheetModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid and out-of-range indexes as well as children of a row, so rows_.at() below
    // has a row to return.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_.at(index.row());
    const bool day = row.kind == Kind::Day;
    // A lambda, so that only the category roles pay for the store lookup. Headers and a missing
    // store give no project, which the roles turn into an empty string.
    const auto category = [&] {
        return day || !store_ ? std::optional<Project>() : store_->project(row.task.projectId);
    };
    switch (role) {
    case KindRole:
        return int(row.kind);
    case KeyRole:
        return row.key();
    case Qt::DisplayRole:
    case TextRole:
        return day ? dayHeader(row.day, row.count, now(), calendar) : row.task.title;
    case TimeRole:
        return day || !row.task.completedAt
                   ? QString()
                   : formatDate(DateFormat::Time, *row.task.completedAt, calendar);
    case CategoryNameRole: {
        const auto p = category();
        return p ? p->name : QString();
    }
    case CategoryIconRole: {
        const auto p = category();
        return p ? p->icon : QString();
    }
    case CategoryColorRole: {
        const auto p = category();
        return p ? p->color : QString();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> HistorySheetModel::roleNames() const
{
    return {{KindRole, "kind"},
            {KeyRole, "key"},
            {TextRole, "text"},
            {TimeRole, "timeText"},
            {CategoryNameRole, "categoryName"},
            {CategoryIconRole, "categoryIcon"},
            {CategoryColorRole, "categoryColor"}};
}

void HistorySheetModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    // The list keeps its tasks while open, but a category's name, icon and colour are
    // looked up as drawn.
    if (store_)
        connect(store_, &Store::projectsChanged, this, [this] {
            // With no rows the last index would be row -1, which is not a valid index to announce.
            if (!rows_.isEmpty())
                emit dataChanged(index(0), index(int(rows_.size()) - 1),
                                 {CategoryNameRole, CategoryIconRole, CategoryColorRole});
        });
    emit storeChanged();
}

void HistorySheetModel::setPanelState(PanelState* state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit panelStateChanged();
}

QString HistorySheetModel::subtitle() const
{
    return subtitle(items_.size());
}

QString HistorySheetModel::subtitle(qsizetype count)
{
    if (count == 0)
        return QStringLiteral("поки порожньо");
    return taskCountText(count) + QStringLiteral(" · кожна посадила дерево");
}

QString HistorySheetModel::dayTitle(qint64 dayMs, qint64 nowMs, const Calendar& calendar)
{
    // Counts calendar days, not elapsed time: from 23:50 to 00:10 is 20 minutes but gives 1,
    // "Вчора". A day in the future gives a negative number and falls through to the full date.
    const qint64 days = calendar.dayNumber(nowMs) - calendar.dayNumber(dayMs);
    if (days == 0)
        return QStringLiteral("Сьогодні");
    if (days == 1)
        return QStringLiteral("Вчора");
    return formatDate(DateFormat::LongDay, dayMs, calendar);
}

QString HistorySheetModel::dayHeader(qint64 dayMs, qsizetype count, qint64 nowMs,
                                     const Calendar& calendar)
{
    return dayTitle(dayMs, nowMs, calendar).toUpper() + QStringLiteral(" · ") +
           QString::number(count);
}

qint64 HistorySheetModel::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

QList<HistorySheetModel::Row> HistorySheetModel::rowsOf(const QList<TaskItem>& items) const
{
    QList<Row> rows;
    for (const DayTasks& section : Lists::history(items, calendar)) {
        // The header row carries its day's count, so data() need not scan the rows below it. Two
        // days with 2 and 1 tasks become five rows: header, task, task, header, task.
        rows.append(Row{Kind::Day, section.day, section.tasks.size(), {}});
        for (const TaskItem& t : section.tasks)
            rows.append(Row{Kind::Task, section.day, 0, t});
    }
    return rows;
}

void HistorySheetModel::load()
{
    beginResetModel();
    // Both lists change inside the reset, and itemsChanged follows it, so readers of count and
    // subtitle find the new list. Without a store the list becomes empty.
    items_ = store_ ? store_->history(limit) : QList<TaskItem>();
    rows_ = rowsOf(items_);
    endResetModel();
    emit itemsChanged();
}

void HistorySheetModel::restore(const QString& id)
{
    if (store_)
        store_->setDone(id, false);
    items_.removeIf([&](const TaskItem& t) { return t.id == id; });
    // With rows day A, a1, day B, b1, restoring b1 gives day A, a1 here; the loop below then
    // removes row 3 and row 2. An id that is not listed removes nothing.
    QList<Row> next = rowsOf(items_);
    QSet<QString> kept;
    for (const Row& row : next)
        kept.insert(row.key());
    // Only removals: the rows left keep their order, so removing the missing ones from the
    // back leaves exactly the new list.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (kept.contains(rows_.at(i).key()))
            continue;
        // Each removal is announced on its own while rows_ still holds the row, as the begin and
        // end calls require.
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    // Both lists now have the same keys in the same order, so no row signal is due. The assignment
    // brings in the new header counts, and the dataChanged below makes the view read them, for
    // example 2 where 3 stood.
    rows_ = std::move(next);
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {TextRole, Qt::DisplayRole});
    emit itemsChanged();
}

void HistorySheetModel::close()
{
    if (state_)
        state_->setSheet(std::nullopt);
}

} // namespace moxiwell
