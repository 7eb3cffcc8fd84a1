#include "calendar/export/planner.h"

#include "calendar/export/helpers.h"
#include "model/store.h"
#include "model/text_order.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <numeric>
#include <vector>

namespace moxiwell::CalendarExport {

namespace {

bool exportable(const TaskInfo& t, qint64 from, qint64 to)
{
    return !t.done && t.due && *t.due >= from && *t.due < to
        && !t.id.startsWith(QLatin1String("cal"));
}

// Dues compare by whole seconds, truncated toward zero.
bool sameSecond(qint64 a, qint64 b)
{
    return a / 1000 == b / 1000;
}

Draft draftFor(const TaskInfo& t, std::optional<QString> eventId)
{
    return {std::move(eventId), t.id, t.updatedAt, t.title, t.due.value_or(0)};
}

// The own events' indexes in uid order (NFC once per uid, code point order, stable), the
// events that could not be read after all others: a task's event that was read is the one
// kept.
std::vector<qsizetype> byUid(const QList<OwnEvent>& own)
{
    std::vector<QString> keys;
    keys.reserve(size_t(own.size()));
    for (const OwnEvent& e : own)
        keys.push_back(nfc(e.uid));
    std::vector<qsizetype> order(size_t(own.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (own[a].unread != own[b].unread)
            return own[b].unread;
        return compareCodePoints(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    return order;
}

} // namespace

Known known(const QString& taskId, const QSet<QString>& deleted, const Store& store)
{
    if (deleted.contains(taskId))
        return {Known::Kind::Deleted, {}};
    std::optional<TaskInfo> task = store.exportTask(taskId);
    if (!task)
        return {Known::Kind::Unknown, {}};
    return {Known::Kind::Task, std::move(*task)};
}

Plan plan(const QList<TaskInfo>& tasks, const QList<OwnEvent>& own, qint64 from, qint64 to,
          const QSet<QString>& tombstones, const Store& store)
{
    Plan out;
    QSet<QString> seen;
    seen.reserve(own.size());
    // Own events that share an event id are one event (the occurrences of a series that
    // another program made of an exported event): the first is handled, and an update or a
    // removal of it takes in the others. Removing them one by one would remove the first too.
    QSet<QString> events;
    events.reserve(own.size());
    for (const qsizetype i : byUid(own)) {
        const OwnEvent& e = own[i];
        if (events.contains(e.eventId)) {
            seen.insert(e.taskId);
            continue;
        }
        events.insert(e.eventId);
        if (seen.contains(e.taskId)) {
            out.remove.append(e.eventId);
            continue;
        }
        seen.insert(e.taskId);
        const Known k = known(e.taskId, tombstones, store);
        if (k.kind == Known::Kind::Deleted) {
            out.remove.append(e.eventId);
            continue;
        }
        if (k.kind == Known::Kind::Unknown)
            continue;
        const TaskInfo& t = k.task;
        // An event written from a newer version of the task than this store holds is left
        // alone, whatever the local task looks like.
        if (t.updatedAt < e.v)
            continue;
        if (!exportable(t, from, to)) {
            out.remove.append(e.eventId);
            continue;
        }
        // An event that could not be read: what it holds is unknown, so it is not updated;
        // its task is not created again either.
        if (e.unread)
            continue;
        if (!sameSecond(*t.due, e.due) || nfc(eventTitle(t.title)) != nfc(eventTitle(e.title)))
            out.update.append(draftFor(t, e.eventId));
    }
    for (const TaskInfo& t : tasks) {
        if (!seen.contains(t.id) && exportable(t, from, to))
            out.create.append(draftFor(t, std::nullopt));
    }
    return out;
}

QByteArray planJSON(const QList<Draft>& create, const QList<Draft>& update,
                    const QList<QString>& remove)
{
    const auto drafts = [](const QList<Draft>& list) {
        QJsonArray items;
        for (const Draft& d : list)
            items.append(toJson(d));
        return items;
    };
    const QJsonObject plan{{QStringLiteral("create"), drafts(create)},
                           {QStringLiteral("update"), drafts(update)},
                           {QStringLiteral("remove"), QJsonArray::fromStringList(remove)}};
    return QJsonDocument(plan).toJson(QJsonDocument::Compact);
}

} // namespace moxiwell::CalendarExport
