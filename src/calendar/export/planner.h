#pragma once
// The export planner: which events of the export calendar to create, update and remove so
// that every open, dated task of the window has one event carrying its title and due.

#include "calendar/export/records.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

namespace moxiwell {
class Store;
}

namespace moxiwell::CalendarExport {

// tasks: the store's tasks with a due in [from, to); own: the own events read from the
// export calendar; tombstones: ids of tasks deleted here that no export has cleared yet.
//
// Own events are taken in uid order (canonically equivalent uids are equal, order by code
// point), the first of a task handled and its others removed; own events with the event id
// of one taken before are the same event and are passed over. Each handled event is left
// alone when it carries a newer version than its task or its task is unknown; removed when
// its task is a tombstone, done, undated, outside the window or imported ("cal…"); updated
// when the title or the due's whole second differs. An own event that could not be read
// (`unread`) comes after the read ones of its task and is never updated, but is removed as
// the others are: the calendar logs what it cannot do. Tasks without an own event (read or
// not) that are open, dated in the window and not imported are created. Titles are compared
// as calendar files keep them (eventTitle), in NFC.
[[nodiscard]] Plan plan(const QList<TaskInfo>& tasks, const QList<OwnEvent>& own, qint64 from,
                        qint64 to, const QSet<QString>& tombstones, const Store& store);

// Deleted when the id is a tombstone (the store is not read); else the store's task, or
// Unknown when it has none. The store's read ignores the window.
[[nodiscard]] Known known(const QString& taskId, const QSet<QString>& deleted,
                          const Store& store);

// The plan as compact JSON text: {"create": [drafts], "update": [drafts], "remove": [ids]},
// all three always present.
[[nodiscard]] QByteArray planJSON(const QList<Draft>& create, const QList<Draft>& update,
                                  const QList<QString>& remove);

} // namespace moxiwell::CalendarExport
