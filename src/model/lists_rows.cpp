// Manual order and the grouping of a list into rows.
#include "model/lists.h"

#include "model/id_index.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace moxiwell {

namespace {

// Each id of an order with the position of its first occurrence.
IdIndex orderIndexOf(const IdOrder& order)
{
    IdIndex index(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        index.insert(order[i], i);
    return index;
}

// The input positions of a list's tasks in manual order: first every task whose id the
// order does not name, in input order (never placed by hand: on top), then the named ones
// by the position of their id's first occurrence. A counting sort, so it is stable: tasks
// that share an id keep their input order. `index` is orderIndexOf(order).
template <typename IdAt, typename HashAt>
std::vector<qsizetype> orderedPositions(qsizetype n, IdAt idAt, HashAt hashAt,
                                        const IdOrder& order, const IdIndex& index)
{
    std::vector<qsizetype> out;
    out.reserve(size_t(n));
    std::vector<qsizetype> positionOf(size_t(n), -1);
    std::vector<qsizetype> starts(size_t(order.size()) + 1, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype p = index.find(idAt(i), hashAt(i));
        if (p < 0) {
            out.push_back(i);
        } else {
            positionOf[size_t(i)] = p;
            ++starts[size_t(p) + 1];
        }
    }
    const size_t unplaced = out.size();
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    out.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        if (const qsizetype p = positionOf[size_t(i)]; p >= 0)
            out[unplaced + size_t(starts[size_t(p)]++)] = i;
    return out;
}

// Each task id a group lists with the index of the first group that lists it.
IdIndex groupIndexOf(const QList<TaskGroup>& groups)
{
    qsizetype listed = 0;
    for (const TaskGroup& g : groups)
        listed += g.taskIds.size();
    IdIndex index(listed);
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (const QString& id : groups[g].taskIds)
            index.insert(id, g);
    return index;
}

// The rows of a list in display order, as positions into it. A task id belongs to the
// first group that lists it; a group with fewer than two tasks in this list is no block (its
// task stands alone, the stored group is untouched); a group's block stands where its
// topmost member stands and holds its members in list order. One walk places every task:
// a group's members get consecutive slots, reserved when its topmost member is met.
// `groupIndex` is groupIndexOf(groups).
template <typename IdAt, typename HashAt>
void layoutRows(qsizetype n, IdAt idAt, HashAt hashAt, const QList<TaskGroup>& groups,
                const IdIndex& groupIndex, std::vector<Lists::RowRefs::Row>& rows,
                std::vector<qsizetype>& positions)
{
    // The group of each task (-1: none), looked up once, and each group's visible count.
    std::vector<qsizetype> groupAt(size_t(n), -1);
    std::vector<qsizetype> visible(size_t(groups.size()), 0);
    if (!groupIndex.isEmpty()) {
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype g = groupIndex.find(idAt(i), hashAt(i));
            if (g >= 0) {
                groupAt[size_t(i)] = g;
                ++visible[size_t(g)];
            }
        }
    }

    std::vector<qsizetype> nextSlot(size_t(groups.size()), -1);
    rows.clear();
    rows.reserve(size_t(n));
    positions.assign(size_t(n), 0);
    qsizetype slot = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype g = groupAt[size_t(i)];
        if (g < 0 || visible[size_t(g)] < 2) {
            rows.push_back({-1, slot, 1});
            positions[size_t(slot++)] = i;
            continue;
        }
        qsizetype& at = nextSlot[size_t(g)];
        if (at < 0) {
            rows.push_back({g, slot, visible[size_t(g)]});
            at = slot;
            slot += visible[size_t(g)];
        }
        positions[size_t(at++)] = i;
    }
}

// Rows as blocks, taskAt(slot) giving the task of a display slot, once.
template <typename TaskAt>
QList<Block> blocksOfRows(const std::vector<Lists::RowRefs::Row>& rows,
                          const QList<TaskGroup>& groups, TaskAt taskAt)
{
    QList<Block> out;
    out.reserve(qsizetype(rows.size()));
    for (const Lists::RowRefs::Row& r : rows) {
        if (r.group < 0) {
            out.emplaceBack(Block::Kind::Task, taskAt(r.first));
            continue;
        }
        Block& block = out.emplaceBack();
        block.kind = Block::Kind::Group;
        block.group = groups[r.group];
        block.members.reserve(r.count);
        for (qsizetype k = 0; k < r.count; ++k)
            block.members.append(taskAt(r.first + k));
    }
    return out;
}

// The blocks of a list, take(i) handing over the task at position i, once.
template <typename IdAt, typename HashAt, typename Take>
QList<Block> buildBlocks(qsizetype n, IdAt idAt, HashAt hashAt, Take take,
                         const QList<TaskGroup>& groups)
{
    std::vector<Lists::RowRefs::Row> rows;
    std::vector<qsizetype> positions;
    layoutRows(n, idAt, hashAt, groups, groupIndexOf(groups), rows, positions);
    return blocksOfRows(rows, groups,
                        [&](qsizetype slot) { return take(positions[size_t(slot)]); });
}

// A list's tasks as pointers, each with its id's hash (computed once for both look-ups:
// its order position and its group).
struct Entry {
    const TaskItem* task;
    quint64 hash;
};

// The entries in manual order; `index` is orderIndexOf(order).
void applyOrder(std::vector<Entry>& tasks, const IdOrder& order, const IdIndex& index)
{
    if (order.isEmpty())
        return;
    const auto idAt = [&](qsizetype i) -> const QString& { return tasks[size_t(i)].task->id; };
    const auto hashAt = [&](qsizetype i) { return tasks[size_t(i)].hash; };
    const std::vector<qsizetype> positions =
        orderedPositions(qsizetype(tasks.size()), idAt, hashAt, order, index);
    std::vector<Entry> placed;
    placed.reserve(tasks.size());
    for (const qsizetype i : positions)
        placed.push_back(tasks[size_t(i)]);
    tasks.swap(placed);
}

// `groupIndex` is groupIndexOf(groups).
Lists::RowRefs refsOf(const std::vector<Entry>& tasks, const QList<TaskGroup>& groups,
                      const IdIndex& groupIndex)
{
    Lists::RowRefs out;
    std::vector<qsizetype> positions;
    layoutRows(
        qsizetype(tasks.size()),
        [&](qsizetype i) -> const QString& { return tasks[size_t(i)].task->id; },
        [&](qsizetype i) { return tasks[size_t(i)].hash; }, groups, groupIndex, out.rows,
        positions);
    out.tasks.reserve(positions.size());
    for (const qsizetype i : positions)
        out.tasks.push_back(tasks[size_t(i)].task);
    return out;
}

} // namespace

struct Lists::IdIndexes {
    struct Order {
        IdOrder order;
        IdIndex index;
    };
    struct Groups {
        QList<TaskGroup> groups;
        IdIndex index;
    };
    // The latest last; a list shows a few orders (today, all, ideas).
    std::vector<std::shared_ptr<const Order>> orders;
    std::shared_ptr<const Groups> groups;
};

void Lists::seedIndexes(const Lists& previous)
{
    if (previous.indexes_)
        indexes_ = std::make_shared<IdIndexes>(*previous.indexes_);
}

// An index is kept with a copy of its list that shares the list's data: the index points
// into that data, and a list given again shares it while the store has not changed it.
const IdIndex& Lists::indexOfOrder(const IdOrder& order) const
{
    if (!indexes_)
        indexes_ = std::make_shared<IdIndexes>();
    auto& orders = indexes_->orders;
    for (const auto& o : orders)
        if (o->order.isSharedWith(order))
            return o->index;
    constexpr size_t kept = 4;
    if (orders.size() >= kept)
        orders.erase(orders.begin());
    auto made = std::make_shared<IdIndexes::Order>(IdIndexes::Order{order, IdIndex(0)});
    made->index = orderIndexOf(made->order);
    orders.push_back(made);
    return made->index;
}

const IdIndex& Lists::indexOfGroups(const QList<TaskGroup>& groups) const
{
    if (!indexes_)
        indexes_ = std::make_shared<IdIndexes>();
    if (!indexes_->groups || !indexes_->groups->groups.isSharedWith(groups)) {
        auto made = std::make_shared<IdIndexes::Groups>(IdIndexes::Groups{groups, IdIndex(0)});
        made->index = groupIndexOf(made->groups);
        indexes_->groups = made;
    }
    return indexes_->groups->index;
}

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
    const auto idAt = [&](qsizetype i) -> const QString& { return tasks[i].id; };
    const auto hashAt = [&](qsizetype i) { return IdIndex::hash(tasks[i].id); };
    const std::vector<qsizetype> positions =
        orderedPositions(tasks.size(), idAt, hashAt, order, orderIndexOf(order));
    QList<TaskItem> out;
    out.reserve(tasks.size());
    for (const qsizetype i : positions)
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
    const auto idAt = [&](qsizetype i) -> const QString& { return tasks[i].id; };
    const auto hashAt = [&](qsizetype i) { return IdIndex::hash(tasks[i].id); };
    return buildBlocks(
        tasks.size(), idAt, hashAt, [&](qsizetype i) { return std::move(tasks[i]); }, groups);
}

QList<Block> Lists::rows(Tab tab, const IdOrder& order, const QList<TaskGroup>& groups) const
{
    return rows({tab}, order, groups);
}

QList<Block> Lists::rows(std::initializer_list<Tab> tabs, const IdOrder& order,
                         const QList<TaskGroup>& groups) const
{
    const RowRefs refs = rowRefs(tabs, order, groups);
    return blocksOfRows(refs.rows, groups,
                        [&](qsizetype slot) { return *refs.tasks[size_t(slot)]; });
}

Lists::RowRefs Lists::rowRefs(std::initializer_list<Tab> tabs, const IdOrder& order,
                              const QList<TaskGroup>& groups) const
{
    std::vector<Entry> tasks;
    for (const Tab tab : tabs) {
        const std::vector<const TaskItem*> listed = section(tab);
        tasks.reserve(tasks.size() + listed.size());
        for (const TaskItem* t : listed)
            tasks.push_back({t, idHash(t)});
    }
    if (!order.isEmpty())
        applyOrder(tasks, order, indexOfOrder(order));
    return refsOf(tasks, groups, indexOfGroups(groups));
}

Lists::RowRefs Lists::doneRefs(Tab tab, const QList<TaskGroup>& groups) const
{
    std::vector<Entry> entries;
    const std::vector<const TaskItem*> done = doneSection(tab);
    entries.reserve(done.size());
    for (const TaskItem* t : done)
        entries.push_back({t, idHash(t)});
    return refsOf(entries, groups, indexOfGroups(groups));
}

Lists::RowRefs Lists::blockRefs(const QList<TaskItem>& tasks, const QList<TaskGroup>& groups)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(tasks.size()));
    for (const TaskItem& t : tasks)
        entries.push_back({&t, IdIndex::hash(t.id)});
    return refsOf(entries, groups, groupIndexOf(groups));
}

} // namespace moxiwell
