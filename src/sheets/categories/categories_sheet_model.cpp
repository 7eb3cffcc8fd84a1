/*
 * Turns the store's projects and tasks into list rows and holds the state of one editor. Changes
 * in the store reach reload(), which updates the rows in place or resets the list. Edits travel
 * the other way: edit() fills the name, colour and icon, the setters take what is typed, and
 * save() or remove() hands the result to the store. Neither of these two touches the rows itself;
 * the rows follow when the store signals.
 */
#include "sheets/categories/categories_sheet_model.h"

#include "app/controls/rebind.h"
#include "app/window/panel_state.h"
#include "model/store.h"
#include "sheets/categories/category_rules.h"

#include <algorithm>

namespace moxiwell {

CategoriesSheetModel::CategoriesSheetModel(QObject* parent) : QAbstractListModel(parent) {}

int CategoriesSheetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CategoriesSheetModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case IdRole:
        return row.project.id;
    case Qt::DisplayRole:
    case NameRole:
        return row.project.name;
    case ColorRole:
        return row.project.color;
    case IconRole:
        return row.project.icon;
    case OpenCountRole:
        return row.open;
    case CountTextRole:
        return openCountText(row.open);
    case EditingRole:
        // The empty check keeps a closed editor from matching a row whose id is empty. While a new
        // category is edited, editing_ holds the key "new" instead of a stored id.
        return !editing_.isEmpty() && editing_ == row.project.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoriesSheetModel::roleNames() const
{
    return {{IdRole, "categoryId"},       {NameRole, "name"},
            {ColorRole, "color"},         {IconRole, "icon"},
            {OpenCountRole, "openCount"}, {CountTextRole, "countText"},
            {EditingRole, "editing"}};
}

void CategoriesSheetModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        connect(store_, &Store::projectsChanged, this, &CategoriesSheetModel::reload);
        connect(store_, &Store::tasksChanged, this, &CategoriesSheetModel::reload);
    }
    // Runs for a null store as well, which then leaves the list empty.
    reload();
    emit storeChanged();
}

void CategoriesSheetModel::setPanelState(PanelState* state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit panelStateChanged();
}

// Same categories in the same order: the rows keep their delegates (an open editor keeps
// its field and focus) and only their values change. Otherwise the list is rebuilt.
void CategoriesSheetModel::reload()
{
    QList<Row> rows;
    if (store_) {
        // openCounts() has no entry for a category without open tasks, so the lookup below falls
        // back to 0.
        const QHash<QString, int> counts = openCounts(store_->tasks());
        for (const Project& p : store_->projects())
            rows.append({p, counts.value(p.id, 0)});
    }
    // Only ids and their order are compared; a new name, colour, icon or count still counts as the
    // same list. The four-iterator form also returns false when the lengths differ.
    const bool sameIds = std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                                    [](const Row& a, const Row& b) {
                                        return a.project.id == b.project.id;
                                    });
    if (sameIds) {
        rows_ = rows;
        // Two empty lists compare equal and land here too; without this check the range would end
        // at row -1.
        if (!rows_.isEmpty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
    } else {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    // Emitted on both paths because count and subtitle are plain properties that the model's own
    // signals do not refresh.
    emit rowsChanged();
}

QString CategoriesSheetModel::subtitle() const
{
    return categoriesSubtitle(rows_.size());
}

bool CategoriesSheetModel::editingNew() const
{
    return editing_ == newCategoryKey;
}

void CategoriesSheetModel::setName(const QString& name)
{
    if (name_ == name)
        return;
    name_ = name;
    emit nameChanged();
}

void CategoriesSheetModel::setColor(const QString& color)
{
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
}

void CategoriesSheetModel::setIcon(const QString& icon)
{
    if (icon_ == icon)
        return;
    icon_ = icon;
    emit iconChanged();
}

bool CategoriesSheetModel::canSave() const
{
    return canSaveName(name_);
}

QString CategoriesSheetModel::deleteText() const
{
    return confirmDelete_ ? QStringLiteral("Точно видалити? Задачі залишаться")
                          : QStringLiteral("Видалити");
}

QStringList CategoriesSheetModel::colors() const
{
    return categoryColors();
}

QStringList CategoriesSheetModel::icons() const
{
    return categoryIcons();
}

void CategoriesSheetModel::setEditing(const QString& editing)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    // Both the row that loses the editor and the one that gains it must re-read EditingRole, so
    // the whole range is announced, limited to that role.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {EditingRole});
    emit editingChanged();
}

void CategoriesSheetModel::setConfirmDelete(bool on)
{
    if (confirmDelete_ == on)
        return;
    confirmDelete_ = on;
    emit confirmDeleteChanged();
}

void CategoriesSheetModel::edit(const QString& id)
{
    const QList<Project> projects = store_ ? store_->projects() : QList<Project>{};
    std::optional<Project> category;
    if (!id.isEmpty() && id != newCategoryKey) {
        category = store_ ? store_->project(id) : std::nullopt;
        if (!category)
            return; // gone meanwhile: nothing to edit
    }
    // The values are set before setEditing(), so whoever reacts to editingChanged already reads
    // the new category's fields. Calling edit() again for the category being edited puts its
    // stored values back over the typed ones.
    const EditorStart start = editorStart(category, projects);
    setName(start.name);
    setColor(start.color);
    setIcon(start.icon);
    // Disarms the delete button, so a first click made on one category cannot count as the
    // confirmation for the next one opened.
    setConfirmDelete(false);
    setEditing(start.editing);
    emit focusName();
}

void CategoriesSheetModel::save()
{
    if (editing_.isEmpty() || !store_)
        return;
    // No id tells the store that the category is new; otherwise the edited id is passed along.
    const std::optional<QString> id =
        editingNew() ? std::nullopt : std::optional<QString>(editing_);
    // The editor closes only when the store reports success, so a refused save keeps the typed
    // values.
    if (store_->saveProject(id, name_, color_, icon_))
        setEditing(QString());
}

void CategoriesSheetModel::cancel()
{
    setEditing(QString());
}

void CategoriesSheetModel::remove()
{
    if (editing_.isEmpty() || editingNew() || !store_)
        return;
    if (!confirmDelete_) {
        setConfirmDelete(true);
        return;
    }
    const QString id = editing_;
    store_->deleteProject(id);
    setEditing(QString());
}

void CategoriesSheetModel::close()
{
    if (state_)
        state_->setSheet(std::nullopt);
}

qreal CategoriesSheetModel::iconCellSide(qreal width)
{
    // The full side of 34 is reached from a width of 14 * 34 + 13 * 6 = 554; below that the cells
    // shrink.
    return gridCellSide(width, 14, 6, 34);
}

} // namespace moxiwell
