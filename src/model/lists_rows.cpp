// Manual order and the grouping of a list into rows.
#include "model/lists.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace moxiwell {

QHash<QString, qsizetype> Lists::orderIndex(const IdOrder& order)
{
    QHash<QString, qsizetype> index;
    index.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        if (!index.contains(order[i]))
            index.insert(order[i], i);
    return index;
}

QList<TaskItem> Lists::ordered(const QList<TaskItem>& tasks, const IdOrder& order)
{
    if (order.isEmpty())
        return tasks;
    const QHash<QString, qsizetype> index = orderIndex(order);
    QList<TaskItem> out;
    out.reserve(tasks.size());
    std::vector<std::pair<qsizetype, const TaskItem*>> placed;
    for (const TaskItem& t : tasks) {
        const auto it = index.constFind(t.id);
        if (it == index.cend())
            out.append(t); // never placed by hand: on top, in input order
        else
            placed.emplace_back(*it, &t);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, task] : placed)
        out.append(*task);
    return out;
}

IdOrder Lists::move(const IdOrder& order, const QString& id, qsizetype position)
{
    IdOrder out = order;
    out.removeAll(id);
    out.insert(std::clamp<qsizetype>(position, 0, out.size()), id);
    return out;
}

IdOrder Lists::mergeOrder(const IdOrder& first, const IdOrder& second)
{
    const QSet<QString> seen(first.cbegin(), first.cend());
    IdOrder out = first;
    for (const QString& id : second)
        if (!seen.contains(id))
            out.append(id);
    return out;
}

QHash<QString, QList<TaskItem>> Lists::membersByGroup(const QList<TaskItem>& tasks,
                                                      const QHash<QString, TaskGroup>& groupOf)
{
    QHash<QString, QList<TaskItem>> members;
    for (const TaskItem& t : tasks) {
        const auto it = groupOf.constFind(t.id);
        if (it != groupOf.cend())
            members[it->id].append(t);
    }
    return members;
}

QList<Block> Lists::blocks(const QList<TaskItem>& tasks, const QList<TaskGroup>& groups)
{
    // A task id belongs to the first group that lists it.
    QHash<QString, qsizetype> groupIndex;
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const QString& id : groups[g].taskIds)
            if (!groupIndex.contains(id))
                groupIndex.insert(id, g);

    QList<TaskItem> grouped;
    QHash<QString, TaskGroup> groupOf;
    if (!groupIndex.isEmpty()) {
        for (const TaskItem& t : tasks) {
            const auto it = groupIndex.constFind(t.id);
            if (it != groupIndex.cend()) {
                grouped.append(t);
                groupOf.insert(t.id, groups[*it]);
            }
        }
    }
    const QHash<QString, QList<TaskItem>> members = membersByGroup(grouped, groupOf);

    QList<Block> out;
    out.reserve(tasks.size());
    QSet<QString> placed;
    for (const TaskItem& t : tasks) {
        const auto g = groupOf.constFind(t.id);
        const auto m = g == groupOf.cend() ? members.cend() : members.constFind(g->id);
        // A group with one visible member is no block here; the stored group is untouched.
        if (m == members.cend() || m->size() < 2) {
            out.append(Block::ofTask(t));
        } else if (!placed.contains(g->id)) {
            placed.insert(g->id);
            out.append(Block::ofGroup(*g, *m));
        }
    }
    return out;
}

} // namespace moxiwell
