#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QKeyEvent;

namespace moxiwell {

// The standard editing commands and their keys, sent to whichever text field has focus.
// The program shows no menu bar; this object is the application-wide key handling that
// gives every text field in every window the same commands.
class EditMenu : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString title;      // empty: a separator
        QByteArray action;  // the invokable called on the focused text item
        QKeySequence key;
    };

    static inline const QString title = QStringLiteral("Правка");
    [[nodiscard]] static const QList<Entry>& entries();

    // Handles a key press that matches an entry by calling its action on the focused text
    // item. Returns true when it did.
    bool performKeyEquivalent(const QKeyEvent& event, QObject* focus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs the edit commands on the application once; later calls do nothing.
EditMenu* installEditMenu();

// The edit self-check: Control+A then Control+C in a focused text field of an
// off-screen panel window must copy its whole text. Prints one line and restores the
// clipboard's text. Needs a QGuiApplication.
bool editCheck();

} // namespace moxiwell
