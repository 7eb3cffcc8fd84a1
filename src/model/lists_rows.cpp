// Manual order and the grouping of a list into rows.
#include "model/lists.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace moxiwell {

QHash<QString, qsizetype> Lists::orderIndex(const IdOrder& order)
{
    QHash<QString, qsizetype> index;
    index.reserve(order.size());
    // Walking backwards, each id's first position is the last one written.
    for (qsizetype i = order.size() - 1; i >= 0; --i)
        index.insert(order[i], i);
    return index;
}

QList<TaskItem> Lists::ordered(const QList<TaskItem>& tasks, const IdOrder& order)
{
    return ordered(QList<TaskItem>(tasks), order);
}

QList<TaskItem> Lists::ordered(QList<TaskItem>&& tasks, const IdOrder& order)
{
    if (order.isEmpty())
        return std::move(tasks);
    const QHash<QString, qsizetype> index = orderIndex(order);
    QList<TaskItem> out;
    out.reserve(tasks.size());
    // Placed tasks go to their order position by a counting sort, which is stable: tasks
    // that share an id keep their input order.
    std::vector<qsizetype> positionOf(static_cast<size_t>(tasks.size()), -1);
    std::vector<qsizetype> starts(static_cast<size_t>(order.size()) + 1, 0);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const auto it = index.constFind(tasks[i].id);
        if (it == index.cend()) {
            out.append(std::move(tasks[i])); // never placed by hand: on top, in input order
        } else {
            positionOf[static_cast<size_t>(i)] = *it;
            ++starts[static_cast<size_t>(*it) + 1];
        }
    }
    const qsizetype unplaced = out.size();
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<qsizetype> placed(static_cast<size_t>(tasks.size() - unplaced));
    for (qsizetype i = 0; i < tasks.size(); ++i)
        if (const qsizetype p = positionOf[static_cast<size_t>(i)]; p >= 0)
            placed[static_cast<size_t>(starts[static_cast<size_t>(p)]++)] = i;
    for (const qsizetype i : placed)
        out.append(std::move(tasks[i]));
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
    return blocks(QList<TaskItem>(tasks), groups);
}

QList<Block> Lists::blocks(QList<TaskItem>&& tasks, const QList<TaskGroup>& groups)
{
    // A task id belongs to the first group that lists it.
    QHash<QString, qsizetype> groupIndex;
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const QString& id : groups[g].taskIds)
            if (!groupIndex.contains(id))
                groupIndex.insert(id, g);

    // The group of each listed task (-1: none), looked up once.
    std::vector<qsizetype> groupAt(static_cast<size_t>(tasks.size()), -1);
    QList<TaskItem> grouped;
    QHash<QString, TaskGroup> groupOf;
    if (!groupIndex.isEmpty()) {
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            const TaskItem& t = tasks[i];
            const auto it = groupIndex.constFind(t.id);
            if (it != groupIndex.cend()) {
                groupAt[static_cast<size_t>(i)] = *it;
                grouped.append(t);
                groupOf.insert(t.id, groups[*it]);
            }
        }
    }
    const QHash<QString, QList<TaskItem>> members = membersByGroup(grouped, groupOf);

    QList<Block> out;
    out.reserve(tasks.size());
    QSet<qsizetype> placed;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const qsizetype g = groupAt[static_cast<size_t>(i)];
        const auto m = g < 0 ? members.cend() : members.constFind(groups[g].id);
        // A group with one visible member is no block here; the stored group is untouched.
        if (m == members.cend() || m->size() < 2) {
            out.emplaceBack().task = std::move(tasks[i]); // a task block, built in place
        } else if (!placed.contains(g)) {
            placed.insert(g);
            out.append(Block::ofGroup(groups[g], *m));
        }
    }
    return out;
}

} // namespace moxiwell
