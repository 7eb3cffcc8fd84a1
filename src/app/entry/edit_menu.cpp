/*
 * Gives the focused text field the usual edit shortcuts. An application-wide event filter takes
 * key presses sent to windows, looks them up in the entries() table and calls the method named
 * there on the focus object. installEditMenu() sets the filter up once, and editCheck() sends
 * made-up key events through the same lookup to see whether a copy reaches the clipboard.
 */
#include "app/entry/edit_menu.h"

#include "model/app_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace moxiwell {

const QList<EditMenu::Entry>& EditMenu::entries()
{
    static const QList<Entry> table{
        {QStringLiteral("Скасувати"), "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {QStringLiteral("Повторити"), "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {QString(), {}, {}},
        {QStringLiteral("Вирізати"), "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {QStringLiteral("Копіювати"), "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {QStringLiteral("Вставити"), "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        // Text fields paste plain text only, so "paste as text" is paste.
        {QStringLiteral("Вставити як текст"), "paste",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V)},
        {QStringLiteral("Виділити все"), "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    return table;
}

bool EditMenu::performKeyEquivalent(const QKeyEvent& event, QObject* focus) const
{
    if (!focus)
        return false;
    // The keypad flag is dropped so that it cannot spoil a match. The rest must be equal as a
    // whole: Ctrl+Shift+Z matches redo and not undo's Ctrl+Z.
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier,
                                  static_cast<Qt::Key>(event.key()));
    for (const Entry& e : entries()) {
        if (e.title.isEmpty() || e.key[0] != pressed)
            continue;
        const QMetaObject* meta = focus->metaObject();
        // A focus object without this method leaves the key unhandled, and the filter passes the
        // event on as usual.
        if (meta->indexOfMethod(e.action + "()") < 0)
            return false;
        return QMetaObject::invokeMethod(focus, e.action.constData());
    }
    return false;
}

bool EditMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses sent to a window; the focused item then gets the command.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true ends the event here, so the field does not act on the same key a second
        // time.
        if (performKeyEquivalent(*key, QGuiApplication::focusObject()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

EditMenu* installEditMenu()
{
    // Later calls return the same filter; a second one is not installed. The application object
    // must exist by now, as it becomes the owner.
    static EditMenu* menu = nullptr;
    if (!menu) {
        menu = new EditMenu;
        menu->setParent(qApp);
        qApp->installEventFilter(menu);
    }
    return menu;
}

bool editCheck()
{
    const QString text = QStringLiteral("Moxiwell copy check");
    EditMenu* menu = installEditMenu();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString saved = clipboard->text();
    const bool hadText = !saved.isNull() && !saved.isEmpty();

    QQuickWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setGeometry(-10000, -10000, 200, 60);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nTextEdit { anchors.fill: parent }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    auto* field = qobject_cast<QQuickItem*>(object.get());
    bool handled = false;
    if (field) {
        field->setParentItem(window.contentItem());
        field->setProperty("text", text);
        window.show();
        window.requestActivate();
        field->forceActiveFocus();
        QCoreApplication::processEvents();
        // The commands go where the keyboard focus is, as typed keys would.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        // Copy is tried only after select-all was handled, because it needs a selection to put
        // anything on the clipboard.
        if (menu->performKeyEquivalent(selectAll, QGuiApplication::focusObject())) {
            QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
            handled = menu->performKeyEquivalent(copy, QGuiApplication::focusObject());
        }
    }
    QCoreApplication::processEvents();
    const QString copied = clipboard->text();
    const bool hasCopy = !copied.isEmpty();

    // Clearing first removes the check's own text even when there was no earlier text to put back.
    clipboard->clear();
    if (hadText)
        clipboard->setText(saved);

    const QString line = QStringLiteral("edit check: Ctrl+A+Ctrl+C handled ")
        + boolText(handled)
        + QStringLiteral(", pasteboard ")
        + (hasCopy ? QLatin1Char('"') + copied + QLatin1Char('"') : QStringLiteral("nil"));
    printLine(line);
    // Comparing with the field's text keeps older clipboard content from passing as a successful
    // copy.
    return handled && hasCopy && copied == text;
}

} // namespace moxiwell
