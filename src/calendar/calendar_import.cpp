/*
 * Decides what one import run does to the tasks, leaving the store itself unchanged. reconcile()
 * carries over the recent seen entries, then compares each event's fingerprint with its old entry
 * and the task's state, which makes it an insert, an update or neither. The returned seen map has
 * to be saved along with the two lists, since the next run judges by it.
 */
#include "calendar/calendar_import.h"

#include "model/store.h"

#include <QSet>


namespace moxiwell::CalendarImport {

QString fingerprint(const CalendarEvent& event)
{
    return QString::number(event.due) + QLatin1Char('|') + event.title;
}

qint64 seenNumber(const QString& value)
{
    // The first non-empty part: "|5|x" reads 5.
    qsizetype start = 0;
    while (start < value.size() && value.at(start) == QLatin1Char('|'))
        ++start;
    qsizetype end = value.indexOf(QLatin1Char('|'), start);
    if (end < 0)
        end = value.size();
    if (start == end)
        return 0;
    // Strictly a whole 64-bit number: toLongLong would also let surrounding blanks pass.
    const QStringView part = QStringView(value).sliced(start, end - start);
    if (part.front().isSpace() || part.back().isSpace())
        return 0;
    bool ok = false;
    const qint64 n = part.toLongLong(&ok);
    return ok ? n : 0;
}

Reconciled reconcile(const QList<CalendarEvent>& events, const QHash<QString, QString>& seen,
                     qint64 now, const Store& store)
{
    Reconciled out;
    const qint64 cutoff = now - seenKeepMs;
    out.seen.reserve(seen.size() + events.size());
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        // A value with no readable number counts as 0 and so expires. The loop below looks events
        // up in the old map, so an entry dropped here still counts in this run.
        if (seenNumber(it.value()) >= cutoff)
            out.seen.insert(it.key(), it.value());
    }

    QSet<QString> handled;
    handled.reserve(events.size());
    for (const CalendarEvent& event : events) {
        if (handled.contains(event.id))
            continue;
        handled.insert(event.id);
        QString print = fingerprint(event);
        const std::optional<TaskInfo> task = store.importState(event.id);
        const auto old = seen.constFind(event.id);
        // An old entry rules out an insert even when its task is gone, so a deleted import does
        // not come back.
        if (old != seen.constEnd()) {
            // On a tie the task wins: updatedAt 100 against changed 100 gives no update.
            if (*old != print && task && !task->done && task->updatedAt < event.changed)
                out.updates.append(event);
            if (old->endsWith(QLatin1Char('|')) && !task)
                print = *old; // the user deleted the task: the mark stays
        } else if (!task) {
            out.inserts.append(event);
        }
        out.seen.insert(event.id, print);
    }
    return out;
}

} // namespace moxiwell::CalendarImport
