#pragma once

#include "model/records.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The subtasks of a draft as rows for the form. Updated in place where it can be (a changed
// title or tick, one added, one removed), so that a field being typed in keeps its focus.
class SubtaskModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A draft owns its subtask rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, DoneRole };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(rows_.size()); }
    [[nodiscard]] const QList<Subtask>& rows() const { return rows_; }

    void set(const QList<Subtask>& rows);

signals:
    void countChanged();

private:
    QList<Subtask> rows_;
};

} // namespace moxiwell
