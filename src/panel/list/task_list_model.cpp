#include "task_list_model.h"

#include "app/controls/rebind.h"
#include "model/id_index.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace moxiwell {

namespace {

using Item = TaskListModel::Item;
using Kind = TaskListModel::Kind;
using Place = TaskListModel::Place;

Item rowItem(const TaskItem* task, int section, Place place = Place::Alone,
             std::shared_ptr<const TaskListModel::Label> block = {})
{
    Item it;
    it.task = task;
    it.section = section;
    it.place = place;
    it.label = std::move(block);
    return it;
}

Item textItem(Kind kind, const QString& key, const QString& text, const QString& symbol = {})
{
    Item it;
    it.kind = kind;
    it.label = std::make_shared<const TaskListModel::Label>(
        TaskListModel::Label{.key = key, .text = text, .symbol = symbol});
    return it;
}

// "Без дати · 3" → "БЕЗ ДАТИ · 3": full case mapping, the dot and digits unchanged.
QString headerTitle(const QString& title, qsizetype count)
{
    return (title + QString::number(count)).toUpper();
}

// Positions (into `seq`) of one longest strictly increasing subsequence.
std::vector<bool> longestIncreasing(const std::vector<qsizetype>& seq)
{
    std::vector<qsizetype> tails;      // index into seq of the smallest tail per length
    std::vector<qsizetype> prev(seq.size(), -1);
    for (qsizetype i = 0; i < static_cast<qsizetype>(seq.size()); ++i) {
        const auto it = std::lower_bound(tails.begin(), tails.end(), i, [&](qsizetype a, qsizetype) {
            return seq[static_cast<size_t>(a)] < seq[static_cast<size_t>(i)];
        });
        if (it != tails.begin())
            prev[static_cast<size_t>(i)] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> in(seq.size(), false);
    for (qsizetype i = tails.empty() ? -1 : tails.back(); i >= 0; i = prev[static_cast<size_t>(i)])
        in[static_cast<size_t>(i)] = true;
    return in;
}

// The same identity. A row's key is its task id: ids hold no ":", every other key does.
bool sameKey(const Item& a, const Item& b)
{
    return IdIndex::same(a.key(), b.key());
}

// Two rows with the same key show the same thing. A member row shows its block, not the
// group's name, which its block's header shows.
bool sameContent(const Item& a, const Item& b)
{
    if (a.kind != b.kind || a.section != b.section || a.count != b.count || a.place != b.place)
        return false;
    if (a.label == b.label)
        return true;
    if (!a.label || !b.label)
        return false;
    if (a.kind == Kind::Row)
        return a.label->groupId == b.label->groupId && a.label->blockId == b.label->blockId;
    return *a.label == *b.label;
}

// The ids of a section's rows, in display order.
QStringList idsOf(const QList<Item>& items, int section)
{
    QStringList out;
    for (const Item& it : items)
        if (it.kind == Kind::Row && it.section == section)
            out.append(it.key());
    return out;
}

} // namespace

bool operator==(const Item& a, const Item& b)
{
    return sameKey(a, b) && sameContent(a, b);
}

const QString& Item::field(QString Label::*member) const
{
    static const QString none;
    return label && member ? (*label).*member : none;
}

TaskListModel::TaskListModel(QObject* parent) : QAbstractListModel(parent) {}

void TaskListModel::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        // A reload announces tasks, groups and orders in turn, orders last; a saved order
        // announces only orders. One rebuild per change: tasks and groups mark the list stale
        // and the orders signal (or, should it not come, the event loop) rebuilds it.
        const auto stale = [this] {
            if (pending_)
                return;
            pending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { if (pending_) refresh(); }, Qt::QueuedConnection);
        };
        connect(store_, &Store::tasksChanged, this, stale);
        connect(store_, &Store::groupsChanged, this, stale);
        connect(store_, &Store::ordersChanged, this, &TaskListModel::refresh);
    }
    emit storeChanged();
    refresh();
}

void TaskListModel::setTab(int tab)
{
    const std::optional<Tab> t = tabFromRaw(tab);
    if (!t || *t == tab_)
        return;
    tab_ = *t;
    emit tabChanged();
    refresh();
}

void TaskListModel::setProjectFilter(const QString& id)
{
    if (filter_ == id)
        return;
    filter_ = id;
    emit projectFilterChanged();
    refresh();
}

int TaskListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& it = items_[index.row()];
    switch (role) {
    case KindRole:
        return static_cast<int>(it.kind);
    case KeyRole:
        return it.key();
    case TextRole:
        return it.text();
    case SymbolRole:
        return it.symbol();
    case TaskIdRole:
        return it.task ? it.task->id : QString();
    case SectionKeyRole:
        return it.section >= 0 ? sections_[it.section].key : QString();
    case GroupIdRole:
        return it.groupId();
    case BlockIdRole:
        return it.blockId();
    case CountRole:
        return it.count;
    case PlaceRole:
        return static_cast<int>(it.place);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskListModel::roleNames() const
{
    return {{KindRole, "kind"},       {KeyRole, "key"},           {TextRole, "text"},
            {SymbolRole, "symbol"},   {TaskIdRole, "taskId"},
            {SectionKeyRole, "sectionKey"}, {GroupIdRole, "groupId"},
            {BlockIdRole, "blockId"}, {CountRole, "count"},       {PlaceRole, "place"}};
}

QStringList TaskListModel::sectionIds(const QString& key) const
{
    if (key.isEmpty())
        return {};
    for (qsizetype s = 0; s < sections_.size(); ++s)
        if (sections_[s].key == key)
            return idsOf(items_, static_cast<int>(s));
    return {};
}

int TaskListModel::indexOfTask(const QString& id) const
{
    if (id.isEmpty())
        return -1;
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i].task && items_[i].task->id == id)
            return static_cast<int>(i);
    return -1;
}

Lists TaskListModel::currentLists() const
{
    std::optional<QString> filter;
    if (!filter_.isEmpty())
        filter = filter_;
    if (lists_)
        return Lists(store_->tasks(), store_->now(), store_->calendar(), filter, *lists_);
    return Lists(store_->tasks(), store_->now(), store_->calendar(), filter);
}

QStringList TaskListModel::orderedIds(const QString& key) const
{
    if (!store_)
        return {};
    const Lists lists = currentLists();
    QList<TaskItem> tasks = lists.tasksFor(Tab::Today);
    if (key == QLatin1String("all"))
        tasks.append(lists.tasksFor(Tab::Upcoming));
    QStringList out;
    for (const TaskItem& t : Lists::ordered(std::move(tasks), store_->orders().value(key)))
        out.append(t.id);
    return out;
}

QStringList TaskListModel::allSectionIds() const
{
    if (!store_)
        return {};
    const QList<Item> items = build(currentLists(), Tab::All, store_->orders(), store_->groups());
    // The "all" section comes first.
    return idsOf(items, 0);
}

QList<TaskListModel::Item> TaskListModel::build(const Lists& lists, Tab tab,
                                                const Store::Orders& orders,
                                                const QList<TaskGroup>& groups,
                                                QList<Section>* sectionsOut)
{
    QList<Item> out;
    // Rows, group headers, three headers, the empty state and the history button.
    out.reserve(lists.tasks().size() + groups.size() * 2 + 5);
    QList<Section> sections;
    // A section's rows, read through pointers into the lists' tasks: no task is copied.
    const auto addRows = [&](const Lists::RowRefs& refs, const QString& key) {
        const int index = static_cast<int>(sections.size());
        for (const Lists::RowRefs::Row& r : refs.rows) {
            const TaskItem* first = refs.tasks[size_t(r.first)];
            if (r.group < 0) {
                out.append(rowItem(first, index));
                continue;
            }
            const TaskGroup& group = groups[r.group];
            // The block's identity, as Block::id() gives it.
            const QString blockId = QStringLiteral("g:") + group.id + QLatin1Char(':') + first->id;
            Item head;
            head.kind = Kind::GroupHeader;
            head.section = index;
            head.count = static_cast<int>(r.count);
            head.label = std::make_shared<const Label>(Label{
                .key = blockId, .text = group.name, .groupId = group.id, .blockId = blockId});
            out.append(head);
            for (qsizetype m = 0; m < r.count; ++m)
                out.append(rowItem(refs.tasks[size_t(r.first + m)], index,
                                   m + 1 == r.count ? Place::LastMember : Place::Member,
                                   head.label));
        }
        sections.append(Section{key});
    };
    // The rows of tabs' lists joined into one section under the saved order of `key`.
    const auto rowsOf = [&](std::initializer_list<Tab> tabs, const QString& key) {
        return lists.rowRefs(tabs, orders.value(key), groups);
    };

    if (tab == Tab::Calendar) {
        if (sectionsOut)
            sectionsOut->clear();
        return out;
    }
    if (tab == Tab::Today) {
        const Lists::RowRefs today = rowsOf({Tab::Today}, QStringLiteral("today"));
        addRows(today, QStringLiteral("today"));
        if (today.tasks.empty())
            out.append(textItem(Kind::Empty, QStringLiteral("e:today"),
                                QStringLiteral("На сьогодні все чисто"), QStringLiteral("sun.max")));
    } else {
        const Lists::RowRefs dated = rowsOf({Tab::Today, Tab::Upcoming}, QStringLiteral("all"));
        const bool noDated = dated.tasks.empty();
        addRows(dated, QStringLiteral("all"));
        const Lists::RowRefs ideas = rowsOf({Tab::Ideas}, QStringLiteral("ideas"));
        if (!ideas.tasks.empty()) {
            out.append(textItem(Kind::Header, QStringLiteral("s:ideas"),
                                headerTitle(QStringLiteral("Без дати · "),
                                            qsizetype(ideas.tasks.size()))));
            addRows(ideas, QStringLiteral("ideas"));
        } else if (noDated) {
            out.append(textItem(Kind::Empty, QStringLiteral("e:all"),
                                QStringLiteral("Задач немає. Напиши першу вгорі"),
                                QStringLiteral("tray")));
        }
    }

    const Lists::RowRefs done = lists.doneRefs(tab, groups);
    if (!done.tasks.empty()) {
        out.append(textItem(Kind::Header, QStringLiteral("s:done"),
                            headerTitle(QStringLiteral("Виконано сьогодні · "),
                                        qsizetype(done.tasks.size()))));
        addRows(done, QString());
    }
    out.append(textItem(Kind::History, QStringLiteral("x:history"),
                        QStringLiteral("Історія виконаних"),
                        QStringLiteral("clock.arrow.circlepath")));
    if (sectionsOut)
        *sectionsOut = std::move(sections);
    return out;
}

void TaskListModel::componentComplete()
{
    completing_ = false;
    refresh();
}

void TaskListModel::refresh()
{
    pending_ = false;
    if (completing_)
        return;
    QList<Section> sections;
    QList<Item> next;
    std::optional<Lists> lists;
    if (store_) {
        lists.emplace(currentLists());
        next = build(*lists, tab_, store_->orders(), store_->groups(), &sections);
    }
    // The sections first: rows read their section's key, which the diff compares by index.
    sections_ = std::move(sections);
    following_ = lists ? &*lists : nullptr;
    apply(std::move(next));
    following_ = nullptr;
    // The rows point into the new lists' tasks now. The old tasks (the store has let go of
    // them) are freed once the views have taken the change: freeing 10,000 tasks takes
    // longer than the rest of a refresh.
    std::swap(lists_, lists);
    if (lists)
        QMetaObject::invokeMethod(this, [old = std::move(*lists)] {}, Qt::QueuedConnection);
}

// While a refresh applies new rows, a row of the old rows and one of the new are the same
// row when the new lists know the new row's task as the old row's task (no need to read
// the ids again, which are cold by then), else when their keys are equal.
bool TaskListModel::sameRow(const Item& current, const Item& next) const
{
    if (following_ && current.task && next.task && following_->successor(current.task) == next.task)
        return true;
    return sameKey(current, next);
}

void TaskListModel::apply(QList<Item> next)
{
    const qsizetype oldSize = items_.size();
    const qsizetype newSize = next.size();
    qsizetype head = 0;
    while (head < oldSize && head < newSize && sameRow(items_[head], next[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < oldSize - head && tail < newSize - head
           && sameRow(items_[oldSize - 1 - tail], next[newSize - 1 - tail]))
        ++tail;
    const bool moved = head < oldSize - tail || head < newSize - tail;
    if (moved)
        applyWindow(head, next, newSize - tail);

    // Same rows in the same places now. The new rows replace the old ones wholesale (the
    // old ones point into the old lists); those whose content changed are announced.
    std::vector<std::pair<qsizetype, qsizetype>> changed;
    for (qsizetype i = 0; i < newSize; ++i) {
        if (sameContent(items_[i], next[i]))
            continue;
        if (!changed.empty() && changed.back().second == i)
            changed.back().second = i + 1;
        else
            changed.emplace_back(i, i + 1);
    }
    items_ = std::move(next);
    for (const auto& [first, end] : changed)
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(end - 1)));
    if (moved || !changed.empty())
        emit refreshed();
}

// The common case of a hand-made reorder: the window (which starts and ends where the lists
// differ) is one row that went from its first place to its last or the other way round.
bool TaskListModel::moveOne(qsizetype from, const QList<Item>& next, qsizetype nextEnd)
{
    const qsizetype oldEnd = items_.size() - (next.size() - nextEnd);
    const qsizetype n = oldEnd - from;
    if (n < 2 || n != nextEnd - from)
        return false;
    const auto shifted = [&](qsizetype oldStart, qsizetype newStart) {
        for (qsizetype k = 0; k < n - 1; ++k)
            if (!sameRow(items_[oldStart + k], next[newStart + k]))
                return false;
        return true;
    };
    if (sameRow(items_[from], next[nextEnd - 1]) && shifted(from + 1, from)) {
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {},
                      static_cast<int>(oldEnd));
        items_.move(from, oldEnd - 1);
        endMoveRows();
        return true;
    }
    if (sameRow(items_[oldEnd - 1], next[from]) && shifted(from, from + 1)) {
        beginMoveRows({}, static_cast<int>(oldEnd - 1), static_cast<int>(oldEnd - 1), {},
                      static_cast<int>(from));
        items_.move(oldEnd - 1, from);
        endMoveRows();
        return true;
    }
    return false;
}

// Turns items_[from, end of the old window) into next[from, nextEnd): removals, then moves
// of the rows outside one longest run that kept its order, then insertions. The rows past
// the window are equal by key in both lists and stay where they are.
void TaskListModel::applyWindow(qsizetype from, const QList<Item>& next, qsizetype nextEnd)
{
    const qsizetype suffix = next.size() - nextEnd;
    const qsizetype oldEnd = items_.size() - suffix;
    // Only new rows (the first build, rows added in one place) or only gone ones.
    if (oldEnd == from) {
        beginInsertRows({}, static_cast<int>(from), static_cast<int>(nextEnd - 1));
        items_.insert(from, nextEnd - from, Item{});
        std::copy(next.begin() + from, next.begin() + nextEnd, items_.begin() + from);
        endInsertRows();
        return;
    }
    if (nextEnd == from) {
        beginRemoveRows({}, static_cast<int>(from), static_cast<int>(oldEnd - 1));
        items_.remove(from, oldEnd - from);
        endRemoveRows();
        return;
    }
    if (moveOne(from, next, nextEnd))
        return;
    // The new window's keys → their position in `next` (whose window stays in place until
    // the insertions).
    IdIndex nextIndex(nextEnd - from);
    for (qsizetype i = from; i < nextEnd; ++i)
        nextIndex.insert(next[i].key(), i);

    // 1. Removals, in runs, from the back.
    for (qsizetype i = oldEnd - 1; i >= from;) {
        if (nextIndex.find(items_[i].key()) >= 0) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first - 1 >= from && nextIndex.find(items_[first - 1].key()) < 0)
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(i));
        items_.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // 2. Moves. `kept` is the target order of the rows that stay (as positions in `next`);
    //    the rows on one longest run of increasing old positions keep their place, every
    //    other row moves once, to just after the row that precedes it in the target order.
    qsizetype curEnd = items_.size() - suffix;
    std::vector<qsizetype> oldPos(size_t(nextEnd - from), -1); // by position in `next`
    for (qsizetype i = from; i < curEnd; ++i)
        oldPos[size_t(nextIndex.find(items_[i].key()) - from)] = i;
    std::vector<qsizetype> kept;
    std::vector<qsizetype> positions;
    for (qsizetype i = from; i < nextEnd; ++i)
        if (const qsizetype at = oldPos[size_t(i - from)]; at >= 0) {
            kept.push_back(i);
            positions.push_back(at);
        }
    const std::vector<bool> stays = longestIncreasing(positions);
    const auto find = [&](qsizetype nextAt) {
        for (qsizetype i = from; i < curEnd; ++i)
            if (sameRow(items_[i], next[nextAt]))
                return i;
        return qsizetype(-1);
    };
    for (size_t k = 0; k < kept.size(); ++k) {
        if (stays[k])
            continue;
        const qsizetype at = find(kept[k]);
        const qsizetype dest = k == 0 ? from : find(kept[k - 1]) + 1;
        if (dest == at || dest == at + 1)
            continue;
        beginMoveRows({}, static_cast<int>(at), static_cast<int>(at), {}, static_cast<int>(dest));
        items_.move(at, dest > at ? dest - 1 : dest);
        endMoveRows();
    }

    // 3. Insertions: every key out of place now is a new row.
    for (qsizetype i = from; i < nextEnd;) {
        if (i < curEnd && sameRow(items_[i], next[i])) {
            ++i;
            continue;
        }
        qsizetype last = i;
        while (last + 1 < nextEnd && oldPos[size_t(last + 1 - from)] < 0)
            ++last;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(last));
        items_.insert(i, last - i + 1, Item{});
        for (qsizetype j = i; j <= last; ++j)
            items_[j] = next[j];
        endInsertRows();
        curEnd += last - i + 1;
        i = last + 1;
    }
}

} // namespace moxiwell
