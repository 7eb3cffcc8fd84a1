#pragma once
// The import's comparison of this run's events with the events seen before.

#include "model/calendar_link.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace moxiwell {

class Store;

namespace CalendarImport {

// Seen entries whose leading number is older than this before now are dropped.
inline constexpr qint64 seenKeepMs = 2'592'000'000; // 30 days

struct Reconciled {
    QList<CalendarEvent> inserts{};
    QList<CalendarEvent> updates{};
    QHash<QString, QString> seen{};
};

// The seen map's value for an event: its due in decimal, "|", its title.
[[nodiscard]] QString fingerprint(const CalendarEvent& event);

// The number an entry's value starts with (the first non-empty part between "|"s), or 0 when
// there is none or it is no decimal 64-bit integer.
[[nodiscard]] qint64 seenNumber(const QString& value);

// Only the first event of an id counts. A new event whose task does not exist is inserted;
// an event whose fingerprint changed updates its open task when the task changed before the
// event did; a deletion mark ("number|") stays while its task does not exist. Every event's
// entry is written; other entries stay until their number is older than now − 30 days.
// Reads the store only through importState().
[[nodiscard]] Reconciled reconcile(const QList<CalendarEvent>& events,
                                   const QHash<QString, QString>& seen, qint64 now,
                                   const Store& store);

} // namespace CalendarImport

} // namespace moxiwell
