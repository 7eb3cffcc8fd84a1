/*
 * Offers the store's categories as rows and tracks which one the draft has. Row 0 stands for no
 * category, so row n maps to projects_ at n - 1. Store changes enter through reloadProjects() and
 * draft changes through refreshSelection(); both end in refreshCurrent(), which looks up the
 * category for the button. pick() writes only to the draft, and the selection comes back through
 * the draft's changed signal.
 */
#include "editor/form/category_choices.h"

#include "app/controls/rebind.h"
#include "app/theme/palette.h"
#include "editor/draft/task_draft.h"
#include "model/store.h"

namespace moxiwell {

CategoryChoices::CategoryChoices(QObject* parent) : QAbstractListModel(parent) {}

void CategoryChoices::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_)
        connect(store_, &Store::projectsChanged, this, &CategoryChoices::reloadProjects);
    emit storeChanged();
    reloadProjects();
}

void CategoryChoices::setDraft(TaskDraft* draft)
{
    if (!rebind(draft_, draft, this))
        return;
    if (draft_)
        connect(draft_, &TaskDraft::changed, this, &CategoryChoices::refreshSelection);
    emit draftChanged();
    refreshSelection();
}

std::optional<QString> CategoryChoices::draftProject() const
{
    if (!draft_)
        return std::nullopt;
    return draft_->shown().projectId;
}

void CategoryChoices::reloadProjects()
{
    // Without a store the list is empty and just the "no category" row remains.
    const QList<Project> projects = store_ ? store_->projects() : QList<Project>();
    if (projects != projects_) {
        beginResetModel();
        projects_ = projects;
        endResetModel();
    }
    // Needed even though the selected id is the same: the category may have been renamed,
    // recoloured, added or deleted.
    refreshCurrent();
}

// The draft changes with every keystroke in the form; the chips are told only when its
// category changed.
void CategoryChoices::refreshSelection()
{
    const std::optional<QString> id = draftProject();
    if (id == selected_)
        return;
    selected_ = id;
    // Covers all rows because both the chip losing the selection and the one gaining it must
    // repaint. The range is valid even without categories, as row 0 exists regardless.
    emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    refreshCurrent();
}

void CategoryChoices::refreshCurrent()
{
    std::optional<Project> current;
    if (selected_) {
        for (const Project& p : std::as_const(projects_)) {
            if (p.id == *selected_) {
                current = p;
                break;
            }
        }
    }
    // Compares whole records, not ids, so a new name, icon or colour of the same category also
    // reaches the button.
    if (current != current_) {
        current_ = current;
        emit currentChanged();
    }
}

QString CategoryChoices::currentName() const
{
    return current_ ? current_->name : noneName;
}

QString CategoryChoices::currentIcon() const
{
    return current_ ? current_->icon : QStringLiteral("folder");
}

QColor CategoryChoices::currentColor() const
{
    return current_ ? Palette::hex(current_->color) : QColor();
}

int CategoryChoices::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(projects_.size()) + 1;
}

QVariant CategoryChoices::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const bool none = index.row() == 0;
    // Null for row 0, which is why each role below tests none before it reads p.
    const Project* p = none ? nullptr : &projects_.at(index.row() - 1);
    switch (role) {
    case IdRole:
        return none ? QString() : p->id;
    case NameRole:
        return none ? noneName : p->name;
    case IconRole:
        return none ? QStringLiteral("circle.slash") : p->icon;
    case ColorRole:
        return none ? QColor() : Palette::hex(p->color);
    case IsNoneRole:
        return none;
    case SelectedRole:
        // Row 0 is selected only when the draft has no id at all. With categories a and b and a
        // draft id of x, no row matches: row 0 sees a value, and neither a nor b equals it.
        return none ? !selected_.has_value() : selected_ == p->id;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryChoices::roleNames() const
{
    return {{IdRole, "categoryId"}, {NameRole, "name"},   {IconRole, "icon"},
            {ColorRole, "chipColor"}, {IsNoneRole, "isNone"}, {SelectedRole, "selected"}};
}

void CategoryChoices::pick(int row)
{
    // The upper bound counts row 0: with three categories, rows 0 to 3 are accepted and row 3
    // picks projects_ at 2.
    if (!draft_ || row < 0 || row >= rowCount())
        return;
    draft_->setProject(row == 0 ? std::nullopt
                                : std::optional<QString>(projects_.at(row - 1).id));
}

} // namespace moxiwell
