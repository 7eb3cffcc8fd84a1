/*
 * Checks the plain functions behind the categories sheet without a window or a database file:
 * values go in, and the returned counts, colours, texts and sizes are compared with fixed answers.
 * The store's built-in category list serves as input too, so changing its colours or icons can
 * break expectations here.
 */
#include "app/theme/icons.h"
#include "model/store.h"
#include "sheets/categories/category_rules.h"
#include "support/tasks.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The ids p0, p1 and so on come from the list's size before each append, so they stay distinct
// even when colours repeat.
QList<Project> withColors(const QStringList& colors)
{
    QList<Project> projects;
    for (const QString& color : colors)
        projects.append({.id = "p" + QString::number(projects.size()), .name = "x",
                         .color = color, .icon = "folder.fill"});
    return projects;
}

} // namespace

TEST(CategoryRules, OpenCountsLeaveOutDoneTasksAndKeyUncategorisedUnderEmpty)
{
    // The open a and b give 2 under work and the open e gives 1 under the empty key; the done c, d
    // and f add nothing.
    const QList<TaskItem> tasks{
        inCategory(openTask("a"), "work"), inCategory(openTask("b"), "work"),
        inCategory(doneTask("c", 5), "work"), inCategory(doneTask("d", 5), "home"),
        openTask("e"), doneTask("f", 5),
    };
    const QHash<QString, int> counts = openCounts(tasks);
    EXPECT_EQ(counts, (QHash<QString, int>{{"work", 2}, {"", 1}}));
    EXPECT_FALSE(counts.contains("home")) << "a category with only done tasks has no entry";
    EXPECT_TRUE(openCounts({}).isEmpty());
    EXPECT_EQ(openCountText(0), "");
    EXPECT_EQ(openCountText(1), "1 відкр.");
    EXPECT_EQ(openCountText(12), "12 відкр.");
}

TEST(CategoryRules, NewCategoryTakesTheFirstUnusedColourElseCountsRoundThePalette)
{
    QStringList defaults;
    for (const DefaultCategory& c : Store::defaultCategories)
        defaults << QString::fromUtf8(c.color);
    // The four extras raise the count to 16 while no palette colour is free, so the pick is index
    // 16 − 12 = 4.
    QStringList allTwelve = categoryColors();
    allTwelve << "#000000" << "#111111" << "#222222" << "#333333"; // 16 categories

    struct Case {
        const char* what;
        QStringList colors;
        const char* expected;
    };
    // Colours are compared as exact text, and the order of the categories does not matter: the
    // palette's first two are given in reverse, and the next free one is still picked.
    const Case cases[] = {
        {"no categories", {}, "#FF5B1F"},
        {"the store's 15 defaults use 11 of the 12", defaults, "#78716C"},
        {"16 using all 12: index 16 mod 12", allTwelve, "#EC4899"},
        {"a lower-case spelling uses up nothing", {"#ff5b1f"}, "#FF5B1F"},
        {"the first two taken", {"#2FA84F", "#FF5B1F"}, "#3B82F6"},
        {"12 exactly: index 0", categoryColors(), "#FF5B1F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(newCategoryColor(withColors(c.colors)), QString::fromLatin1(c.expected));
    }
}

TEST(CategoryRules, EditorStartsWithTheCategoryOrWithNewDefaults)
{
    const Project work{.id = "w1", .name = "Робота", .color = "#3B82F6", .icon = "emoji:💼"};
    EXPECT_EQ(editorStart(work, {work}),
              (EditorStart{"w1", "Робота", "#3B82F6", "emoji:💼"}));
    EXPECT_EQ(editorStart(std::nullopt, {work}),
              (EditorStart{"new", "", "#FF5B1F", "folder.fill"}));
}

TEST(CategoryRules, ANameNeedsMoreThanSpacesAndTabs)
{
    struct Case {
        const char* name;
        bool ok;
    };
    // No-break and em spaces count as blank too, but a lone line break passes, so a test built on
    // QString::trimmed() would wrongly refuse it.
    const Case cases[] = {
        {"", false},       {"   ", false},    {"\t \t", false},   {"\u00A0\u2003", false},
        {"  Дім  ", true}, {"<b>x</b>", true}, {"\n", true}, // line breaks are text here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canSaveName(QString::fromUtf8(c.name)), c.ok);
    }
    EXPECT_EQ(categoriesSubtitle(0), "0 · ті самі, що в Moxiwell на телефоні");
}

TEST(CategoryRules, SixtyFourDistinctIconsEachWithItsOwnGlyph)
{
    const QStringList& icons = categoryIcons();
    ASSERT_EQ(icons.size(), 64);
    EXPECT_EQ(QSet<QString>(icons.begin(), icons.end()).size(), 64);
    // The grid opens with the store's default icons in the same order; index 15, checked next, is
    // the icon a new category starts with.
    for (size_t i = 0; i < Store::defaultCategories.size(); ++i)
        EXPECT_EQ(icons.at(qsizetype(i)), QString::fromUtf8(Store::defaultCategories[i].icon));
    EXPECT_EQ(icons.at(15), "folder.fill");
    EXPECT_EQ(icons.last(), "hands.sparkles.fill");
    QSet<QString> glyphs;
    for (const QString& icon : icons) {
        SCOPED_TRACE(icon.toStdString());
        EXPECT_NE(symbolGlyph(icon), fallbackGlyph()) << "drawn as the fallback";
        glyphs.insert(symbolGlyph(icon));
    }
    EXPECT_EQ(glyphs.size(), 64) << "two cells of the grid would look alike";
    EXPECT_EQ(categoryColors().size(), 12);
}

TEST(CategoryRules, IconCellsShrinkOnlyWhenFourteenDoNotFit)
{
    EXPECT_EQ(gridCellSide(554, 14, 6, 34), 34); // 14 × 34 + 13 × 6
    EXPECT_EQ(gridCellSide(800, 14, 6, 34), 34);
    // The 13 gaps take 78 of the 536, leaving 458 for 14 cells, about 32.7 each. With a width of
    // 10 the remainder is negative and the side stops at 0.
    EXPECT_NEAR(gridCellSide(536, 14, 6, 34), 458.0 / 14, 1e-9);
    EXPECT_EQ(gridCellSide(10, 14, 6, 34), 0);
}
