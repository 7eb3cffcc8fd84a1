/*
 * Turns a new subtask list into the narrowest model signals that fit, so delegates of unchanged
 * rows stay alive. set() tries equal ids first, then a single inserted or removed row, and resets
 * the model only when neither fits. A last pass settles values that changed along with an
 * insertion or removal. Each path leaves rows_ equal to the given list before countChanged goes
 * out.
 */
#include "editor/draft/subtask_model.h"

namespace moxiwell {

int SubtaskModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SubtaskModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Subtask& s = rows_.at(index.row());
    switch (role) {
    case IdRole:
        return s.id;
    case TitleRole:
        return s.title;
    case DoneRole:
        return s.done;
    default:
        return {};
    }
}

QHash<int, QByteArray> SubtaskModel::roleNames() const
{
    return {{IdRole, "subtaskId"}, {TitleRole, "title"}, {DoneRole, "done"}};
}

namespace {

bool sameIds(const QList<Subtask>& a, const QList<Subtask>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).id != b.at(i).id)
            return false;
    }
    return true;
}

// The one index where `longer` holds an element `shorter` lacks, when that is the only
// difference of their ids; -1 otherwise.
qsizetype oneExtra(const QList<Subtask>& longer, const QList<Subtask>& shorter)
{
    // With longer a, b, c and shorter a, c, the first loop stops at i = 1 and the second finds c
    // against c, so the result is 1. An element appended at the end gives shorter.size(). A
    // reordering or a replaced id gives -1.
    if (longer.size() != shorter.size() + 1)
        return -1;
    qsizetype i = 0;
    while (i < shorter.size() && longer.at(i).id == shorter.at(i).id)
        ++i;
    for (qsizetype j = i; j < shorter.size(); ++j) {
        if (longer.at(j + 1).id != shorter.at(j).id)
            return -1;
    }
    return i;
}

} // namespace

void SubtaskModel::set(const QList<Subtask>& rows)
{
    if (rows == rows_)
        return;
    const int before = count();
    if (sameIds(rows, rows_)) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == rows_.at(i))
                continue;
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    // The arguments are swapped for the removal: the index then counts in rows_, where the row
    // still stands.
    if (const qsizetype at = oneExtra(rows, rows_); at >= 0) {
        beginInsertRows({}, int(at), int(at));
        rows_.insert(at, rows.at(at));
        endInsertRows();
    } else if (const qsizetype gone = oneExtra(rows_, rows); gone >= 0) {
        beginRemoveRows({}, int(gone), int(gone));
        rows_.removeAt(gone);
        endRemoveRows();
    } else {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    // Does nothing after a reset. After an insertion or removal the ids already line up, so
    // comparing index by index is enough.
    if (rows_ != rows) {
        // an insertion or removal that also changed other rows' values
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == rows_.at(i))
                continue;
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (count() != before)
        emit countChanged();
}

} // namespace moxiwell
