#pragma once

#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

namespace moxiwell {

class Store;

// Tasks pinned to the desktop as small widgets. This holds the pins and the drag ghost; the
// widget windows themselves come later and follow these records.
class DeskWidgets : public QObject {
    Q_OBJECT

public:
    struct Ghost {
        QString id{};
        QPointF topLeft{};
        bool visible = false;
    };

    explicit DeskWidgets(Store* store = nullptr, QObject* parent = nullptr);

    // Reopens the widgets of the stored pins.
    void restore();
    // Forgets every open widget and opens the stored pins afresh (after a wake or a screen
    // change).
    void rebuild();
    // Moves the ghost of a dragged task: top-left at (x − 140, y + 24), shown while outside.
    void drag(const QString& id, bool outside, QPointF at);
    // Ends a drag: the ghost goes and, unless cancelled, the task is pinned where it was.
    void endDrag(bool cancel);
    // Pins a task at the default place.
    void pin(const QString& id);

    [[nodiscard]] const std::optional<Ghost>& ghost() const { return m_ghost; }
    // Pinned task ids with the top-left corner of each widget.
    [[nodiscard]] const QMap<QString, QPointF>& pins() const { return m_pins; }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }

signals:
    void pinsChanged();

private:
    Store* m_store = nullptr;
    std::optional<Ghost> m_ghost{};
    QMap<QString, QPointF> m_pins{};
    int m_rebuilds = 0;
};

} // namespace moxiwell
