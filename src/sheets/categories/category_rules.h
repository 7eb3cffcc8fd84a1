#pragma once
// The categories sheet's rules: open tasks per category, the 12 colours and 64 icons the
// editor offers, and the values an editor starts with.

#include "model/records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace moxiwell {

// The id `editing` holds while the editor of a new category is open.
inline constexpr QStringView newCategoryKey = u"new";

// Open tasks per category id; open tasks without a category count under the empty text.
// Completed tasks are not counted, and a category without open tasks has no entry.
[[nodiscard]] QHash<QString, int> openCounts(const QList<TaskItem>& tasks);

// The 12 colours of the editor, in the order it shows them.
[[nodiscard]] const QStringList& categoryColors();
// The 64 symbols of the editor's icon grid: the store's default categories' icons in that
// table's order, then 49 more; all distinct.
[[nodiscard]] const QStringList& categoryIcons();

// A new category's colour: the first of the 12 that no category uses (exact text), or,
// when all are taken, the one at (number of categories) mod 12.
[[nodiscard]] QString newCategoryColor(const QList<Project>& projects);

// What the editor opens with: an existing category's own values, or for a new one (no
// category) an empty name, the colour above and "folder.fill".
struct EditorStart {
    QString editing{}; // the category's id, or "new"
    QString name{};
    QString color{};
    QString icon{};
    friend bool operator==(const EditorStart&, const EditorStart&) = default;
};
[[nodiscard]] EditorStart editorStart(const std::optional<Project>& category,
                                      const QList<Project>& projects);

// The save button takes clicks only while the name holds more than spaces and tabs (the
// store's own trimming: line breaks count as text).
[[nodiscard]] bool canSaveName(const QString& name);

// The sheet's subtitle: the number of categories and the reminder that they are shared.
[[nodiscard]] QString categoriesSubtitle(qsizetype count);

// A row's count text: "3 відкр."; empty for no open task.
[[nodiscard]] QString openCountText(int count);

// The side of a square cell when `columns` cells `spacing` apart share `width`: `largest`
// when they fit at that size, smaller when the row would not fit otherwise.
[[nodiscard]] qreal gridCellSide(qreal width, int columns, qreal spacing, qreal largest);

} // namespace moxiwell
