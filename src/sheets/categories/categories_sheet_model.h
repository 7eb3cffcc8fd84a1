#pragma once

#include "app/window/panel_state.h"
#include "model/records.h"
#include "model/store.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace moxiwell {

// The categories sheet's view-model: the store's categories in their order, each with its
// open tasks, as rows; and the one editor the sheet may have open, with the values typed
// into it. A sheet makes its own model when it appears, so every opening starts with no
// editor open. Rows follow every change the store publishes.
class CategoriesSheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::Store* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(moxiwell::PanelState* panelState READ panelState WRITE setPanelState NOTIFY
                   panelStateChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    // The editor: the id of the category it edits, "new", or empty while none is open.
    Q_PROPERTY(QString editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(bool editingNew READ editingNew NOTIFY editingChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY nameChanged)
    Q_PROPERTY(bool confirmDelete READ confirmDelete NOTIFY confirmDeleteChanged)
    Q_PROPERTY(QString deleteText READ deleteText NOTIFY confirmDeleteChanged)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ColorRole,
        IconRole,
        OpenCountRole,
        CountTextRole,
        EditingRole, // this row's editor is open
    };
    Q_ENUM(Role)

    explicit CategoriesSheetModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] Store* store() const { return store_; }
    void setStore(Store* store);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);

    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] int count() const { return int(rows_.size()); }
    [[nodiscard]] QString editing() const { return editing_; }
    [[nodiscard]] bool editingNew() const;
    [[nodiscard]] QString name() const { return name_; }
    void setName(const QString& name);
    [[nodiscard]] QString color() const { return color_; }
    void setColor(const QString& color);
    [[nodiscard]] QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    [[nodiscard]] bool canSave() const;
    [[nodiscard]] bool confirmDelete() const { return confirmDelete_; }
    [[nodiscard]] QString deleteText() const;
    [[nodiscard]] QStringList colors() const;
    [[nodiscard]] QStringList icons() const;

    // Opens the editor of the category with this id, or of a new category for an empty id
    // or "new"; an editor open elsewhere closes without writing. The name field then takes
    // the keyboard (focusName).
    Q_INVOKABLE void edit(const QString& id);
    // Writes the editor's values through the store and closes the editor; a blank name
    // writes nothing and leaves the editor open.
    Q_INVOKABLE void save();
    // Closes the editor without writing.
    Q_INVOKABLE void cancel();
    // First call arms, the second deletes the edited category; its tasks stay, without a
    // category.
    Q_INVOKABLE void remove();
    // Closes the sheet.
    Q_INVOKABLE void close();
    // The icon grid's cell side for a grid this wide (14 columns, 6 apart, at most 34).
    Q_INVOKABLE [[nodiscard]] static qreal iconCellSide(qreal width);

signals:
    void storeChanged();
    void panelStateChanged();
    void rowsChanged();
    void editingChanged();
    void nameChanged();
    void colorChanged();
    void iconChanged();
    void confirmDeleteChanged();
    void focusName();

private:
    struct Row {
        Project project;
        int open = 0;
    };
    void reload();
    void setEditing(const QString& editing);
    void setConfirmDelete(bool on);

    QPointer<Store> store_;
    QPointer<PanelState> state_;
    QList<Row> rows_;
    QString editing_{};
    QString name_{};
    QString color_ = QStringLiteral("#FF5B1F");
    QString icon_ = QStringLiteral("folder.fill");
    bool confirmDelete_ = false;
};

} // namespace moxiwell
