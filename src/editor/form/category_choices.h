#pragma once

#include "editor/draft/task_draft.h"
#include "model/records.h"
#include "model/store.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The form's category button and grid: the draft's current category, and the chips of the
// grid (first "no category", then every category of the store in its order), with the one
// equal to the draft's category selected. A category id that names no category of the store
// shows as no category on the button and selects no chip.
class CategoryChoices : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::TaskDraft* draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentChanged)
    Q_PROPERTY(QString currentIcon READ currentIcon NOTIFY currentChanged)
    // the category's colour; only meaningful while hasCurrent
    Q_PROPERTY(QColor currentColor READ currentColor NOTIFY currentChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        IconRole,
        ColorRole,
        IsNoneRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit CategoryChoices(QObject* parent = nullptr);

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] TaskDraft* draft() const { return draft_; }
    void setDraft(TaskDraft* draft);

    [[nodiscard]] bool hasCurrent() const { return current_.has_value(); }
    [[nodiscard]] QString currentName() const;
    [[nodiscard]] QString currentIcon() const;
    [[nodiscard]] QColor currentColor() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The chip's action: the draft takes the row's category (none for the first row).
    Q_INVOKABLE void pick(int row);

    static inline const QString noneName = QStringLiteral("Без категорії");

signals:
    void storeChanged();
    void draftChanged();
    void currentChanged();

private:
    void reloadProjects();
    void refreshSelection();
    void refreshCurrent();
    [[nodiscard]] std::optional<QString> draftProject() const;

    QPointer<Store> store_;
    QPointer<TaskDraft> draft_;
    QList<Project> projects_;
    std::optional<QString> selected_; // the draft's category id
    std::optional<Project> current_;  // its category, when the store has it
};

} // namespace moxiwell
