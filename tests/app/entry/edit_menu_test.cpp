/*
 * Checks the edit commands as a table of entries, as a printed self-check, as direct calls to the
 * key handler and as a key event sent to a real window. The window case loads a QML text field,
 * gives it focus and sends the event to the window rather than to the field, so the command has to
 * find its own way to the focused item. The clipboard is shared by the whole process, so the tests
 * that read it set it first.
 */
#include "app/entry/edit_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

using namespace moxiwell;

TEST(EditMenu, EntriesAndKeys)
{
    const auto& e = EditMenu::entries();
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
    // Runs once with text to give back and once with none; the second leaves the cleared clipboard
    // alone, so the restore must end in an empty text instead of the check's own.
    for (const QString& before : {QStringLiteral("what the user had"), QString()}) {
        SCOPED_TRACE(before.toStdString());
        clipboard->clear();
        if (!before.isEmpty())
            clipboard->setText(before);
        testing::internal::CaptureStdout();
        const bool ok = editCheck();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, "edit check: Ctrl+A+Ctrl+C handled true, pasteboard \"Moxiwell copy check\"\n");
        EXPECT_EQ(clipboard->text(), before);
    }
}

TEST(EditMenu, KeysPressedInAWindowReachTheFocusedField)
{
    installEditMenu();
    QQuickWindow window;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextInput { anchors.fill: parent }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* field = qobject_cast<QQuickItem*>(object.get());
    ASSERT_TRUE(field);
    // Only places the field in the scene; the unique_ptr still owns it and, declared after the
    // window, destroys it first.
    field->setParentItem(window.contentItem());
    window.show();
    window.requestActivate();
    field->forceActiveFocus();
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

    // The text field has no key of its own for "paste as text"; only the edit commands do.
    QKeyEvent pasteAsText(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier
                          | Qt::ShiftModifier);
    QCoreApplication::sendEvent(&window, &pasteAsText);
    EXPECT_EQ(field->property("text").toString(), "pasted");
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
