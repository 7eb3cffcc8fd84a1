/*
 * Exercises the edit commands at three points: the fixed list of menu entries, the self-check that
 * runs select-all and copy and prints one line, and the key handler given targets that cannot act.
 * The self-check goes through the clipboard of the running Qt application, so a QGuiApplication
 * must exist before these tests run.
 */
#include "app/edit_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(EditMenu, EntriesAndKeys)
{
    const auto& e = EditMenu::entries();
    // Stops here on a wrong size, since the checks below index up to e[7]; separators count as
    // entries.
    ASSERT_EQ(e.size(), 8);
    EXPECT_EQ(EditMenu::title, "Правка");
    EXPECT_EQ(e[0].title, "Скасувати");
    EXPECT_TRUE(e[2].title.isEmpty()); // separator
    EXPECT_EQ(e[6].key, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V));
    EXPECT_EQ(e[7].title, "Виділити все");
    EXPECT_EQ(e[7].key, QKeySequence(Qt::CTRL | Qt::Key_A));
}

TEST(EditMenu, SelfCheckCopiesAndRestoresClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("what the user had"));
    testing::internal::CaptureStdout();
    const bool ok = editCheck();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "edit check: ⌘A+⌘C handled true, pasteboard \"Moxiwell copy check\"\n");
    EXPECT_EQ(clipboard->text(), "what the user had");
}

TEST(EditMenu, UnknownKeysAndNoFocusAreNotHandled)
{
    EditMenu menu;
    QObject plain;
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, "b");
    EXPECT_FALSE(menu.performKeyEquivalent(selectAll, nullptr));
    EXPECT_FALSE(menu.performKeyEquivalent(selectAll, &plain)); // no selectAll() on it
    EXPECT_FALSE(menu.performKeyEquivalent(other, &plain));
}
