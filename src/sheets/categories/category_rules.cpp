/*
 * Plain functions behind the categories sheet, without state apart from two lists built on first
 * use. They count open tasks, supply the colours and icons on offer, pick an editor's starting
 * values and format the sheet's texts. editorStart() relies on newCategoryColor(), which in turn
 * walks categoryColors() in order, so reordering that list changes which colour a new category
 * gets.
 */
#include "sheets/categories/category_rules.h"

#include "model/store.h"

#include <algorithm>

namespace moxiwell {

QHash<QString, int> openCounts(const QList<TaskItem>& tasks)
{
    QHash<QString, int> counts;
    for (const TaskItem& task : tasks) {
        // Operator [] inserts a zero on first sight of an id, so the increment works without a
        // separate check.
        if (!task.completedAt)
            ++counts[task.projectId.value_or(QString())];
    }
    return counts;
}

const QStringList& categoryColors()
{
    static const QStringList colors{
        QStringLiteral("#FF5B1F"), QStringLiteral("#2FA84F"), QStringLiteral("#3B82F6"),
        QStringLiteral("#A855F7"), QStringLiteral("#EC4899"), QStringLiteral("#F59E0B"),
        QStringLiteral("#14B8A6"), QStringLiteral("#EF4444"), QStringLiteral("#6366F1"),
        QStringLiteral("#84CC16"), QStringLiteral("#0EA5E9"), QStringLiteral("#78716C"),
    };
    return colors;
}

const QStringList& categoryIcons()
{
    // The lambda runs once, on the first call; later calls return a reference to the same list.
    static const QStringList icons = [] {
        QStringList list;
        for (const DefaultCategory& c : Store::defaultCategories)
            list << QString::fromUtf8(c.icon);
        for (const char* name :
             {"folder.fill", "star.fill", "flag.fill", "bolt.fill", "leaf.fill", "tree.fill",
              "sun.max.fill", "moon.fill", "cloud.fill", "drop.fill", "flame.fill", "gift.fill",
              "bag.fill", "basket.fill", "tag.fill", "cup.and.saucer.fill",
              "birthday.cake.fill", "carrot.fill", "dumbbell.fill", "bicycle", "figure.hiking",
              "figure.yoga", "bed.double.fill", "pills.fill", "stethoscope",
              "graduationcap.fill", "pencil", "laptopcomputer", "phone.fill", "envelope.fill",
              "calendar", "clock.fill", "music.note", "gamecontroller.fill", "camera.fill",
              "film.fill", "paintbrush.fill", "hammer.fill", "wrench.and.screwdriver.fill",
              "building.2.fill", "tram.fill", "map.fill", "globe.europe.africa.fill",
              "banknote.fill", "chart.line.uptrend.xyaxis", "lightbulb.fill", "sparkles",
              "heart.text.square.fill", "hands.sparkles.fill"})
            list << QString::fromLatin1(name);
        return list;
    }();
    return icons;
}

QString newCategoryColor(const QList<Project>& projects)
{
    const QStringList& colors = categoryColors();
    for (const QString& color : colors) {
        // The comparison is case-sensitive, so a project storing "#ff5b1f" does not mark "#FF5B1F"
        // as used.
        const bool used = std::any_of(projects.begin(), projects.end(),
                                      [&](const Project& p) { return p.color == color; });
        if (!used)
            return color;
    }
    // Reached only when each colour is taken, which needs at least 12 projects. With 14 projects
    // the index is 14 % 12 = 2, giving "#3B82F6".
    return colors.at(projects.size() % colors.size());
}

EditorStart editorStart(const std::optional<Project>& category, const QList<Project>& projects)
{
    if (category)
        return {category->id, category->name, category->color, category->icon};
    return {newCategoryKey.toString(), QString(), newCategoryColor(projects),
            QStringLiteral("folder.fill")};
}

bool canSaveName(const QString& name)
{
    return !trimSpaces(name).isEmpty();
}

QString categoriesSubtitle(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" · ті самі, що в Moxiwell на телефоні");
}

QString openCountText(int count)
{
    return count >= 1 ? QString::number(count) + QStringLiteral(" відкр.") : QString();
}

qreal gridCellSide(qreal width, int columns, qreal spacing, qreal largest)
{
    if (columns < 1)
        return 0;
    // There is one gap fewer than there are columns. For a width of 400, 14 columns and a spacing
    // of 6 this is (400 - 78) / 14 = 23.
    const qreal fit = (width - spacing * (columns - 1)) / columns;
    // A width smaller than the gaps alone makes fit negative, and the clamp turns it into 0.
    // largest must not be below 0, as std::clamp requires ordered bounds.
    return std::clamp<qreal>(fit, 0, largest);
}

} // namespace moxiwell
