/*
 * Keeps the pins and the drag ghost as records in memory: drag() creates or moves the ghost, and
 * endDrag() turns it into a pin unless cancelled.
 */
#include "world/deskwidgets.h"

namespace moxiwell {

DeskWidgets::DeskWidgets(Store* store, QObject* parent) : QObject(parent), m_store(store) {}

void DeskWidgets::restore() {}

void DeskWidgets::rebuild()
{
    ++m_rebuilds;
}

void DeskWidgets::drag(const QString& id, bool outside, QPointF at)
{
    if (!m_ghost || m_ghost->id != id)
        m_ghost = Ghost{.id = id};
    m_ghost->topLeft = QPointF(at.x() - 140, at.y() + 24);
    m_ghost->visible = outside;
}

void DeskWidgets::endDrag(bool cancel)
{
    if (!m_ghost)
        return;
    const Ghost ghost = *m_ghost;
    m_ghost.reset();
    if (cancel)
        return;
    m_pins.insert(ghost.id, ghost.topLeft);
    emit pinsChanged();
}

void DeskWidgets::pin(const QString& id)
{
    // An existing pin keeps its point; a new id gets the default QPointF, (0, 0).
    m_pins.insert(id, m_pins.value(id));
    emit pinsChanged();
}

} // namespace moxiwell
