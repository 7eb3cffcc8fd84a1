/*
 * Turns the frames that rows report and the pointer positions of two gestures into drop feedback,
 * and on release into store changes. Frames collect in one live map; the first move of a row drag
 * copies it, and the drop index, row shifts and target block are worked out from that copy, while
 * the link drag reads the live map. Cached results are renewed before the change signal goes out,
 * as listeners read them straight away. A drop writes to the store while the drag is still set,
 * and only then clears it. Each row's watcher recomputes on those signals and passes on only real
 * changes.
 */
#include "drag_controller.h"

#include "app/controls/rebind.h"
#include "app/window/staging.h"
#include "app/window/panel_state.h"
#include "model/lists.h"
#include "task_list_model.h"

namespace moxiwell {

namespace {

// Keeps block frames apart from task ids, as both are keys of the same map.
const QString framePrefix = QStringLiteral("frame:");

// Half-open, as a pointer on the shared edge of two rows belongs to the lower one.
bool holds(const QRectF& r, const QPointF& p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// The ids listed by any group.
QSet<QString> groupedIds(const QList<TaskGroup>& groups)
{
    QSet<QString> out;
    for (const TaskGroup& g : groups)
        for (const QString& id : g.taskIds)
            out.insert(id);
    return out;
}

// The frame of a group block: the union of the pieces its header and members drew.
QRectF unitedPieces(const std::map<QString, QRectF>& pieces)
{
    QRectF all;
    for (const auto& [name, r] : pieces)
        all = all.isNull() ? r : all.united(r);
    return all;
}

} // namespace

DragController::DragController(QObject* parent) : QObject(parent) {}

void DragController::setStore(Store* store)
{
    if (!rebind(store_, store, this))
        return;
    if (store_) {
        // The lifted copy needs the task, the highlight its group, the link target an open
        // task: all of them follow the store's tasks and groups.
        const auto refresh = [this] {
            // The drop index is not measured again here: it depends on the pointer and the frames
            // at the start, not on the store. The link target does depend on the tasks, so it is
            // searched anew.
            if (drag_)
                emit dragChanged();
            if (link_)
                announceLink();
        };
        connect(store_, &Store::tasksChanged, this, refresh);
        connect(store_, &Store::groupsChanged, this, refresh);
    }
    emit storeChanged();
}

void DragController::setState(PanelState* state)
{
    if (!rebind(state_, state, this))
        return;
    if (state_)
        connect(state_, &PanelState::dragOutsideChanged, this, [this] {
            if (!drag_)
                return;
            // Measured before the signal, because dropIndex() returns the cached value. Coming
            // back inside restores the index from the last known y.
            measure();
            emit dragChanged();
        });
    emit stateChanged();
}

void DragController::setStaging(Staging* staging)
{
    if (staging_ == staging)
        return;
    staging_ = staging;
    emit stagingChanged();
}

void DragController::setModel(TaskListModel* model)
{
    if (model_ == model)
        return;
    // Nothing is connected to the model; its section lists are read when a gesture or a staged
    // scene asks for them.
    model_ = model;
    emit modelChanged();
}

bool DragController::outside() const
{
    return state_ && state_->dragOutside();
}

// --- frames ---

void DragController::reportFrame(const QString& key, const QRectF& rect)
{
    const auto it = frames_.find(key);
    // An unchanged frame stops here, so repeated layout reports neither search for the link target
    // again nor signal.
    if (it != frames_.end() && it->second == rect)
        return;
    frames_[key] = rect;
    framesUpdated();
}

void DragController::forgetFrame(const QString& key)
{
    if (frames_.erase(key) > 0)
        framesUpdated();
}

void DragController::reportPiece(const QString& blockId, const QString& piece, const QRectF& rect)
{
    // The first piece of a block creates its entry. Pieces at 0 to 30 and 30 to 80 give a block
    // frame from 0 to 80.
    auto& pieces = pieces_[blockId];
    pieces[piece] = rect;
    reportFrame(framePrefix + blockId, unitedPieces(pieces));
}

void DragController::forgetPiece(const QString& blockId, const QString& piece)
{
    const auto block = pieces_.find(blockId);
    if (block == pieces_.end() || block->second.erase(piece) == 0)
        return;
    // With the last piece gone the frame is removed too, as the union of no pieces would leave a
    // null rectangle at the origin.
    if (block->second.empty()) {
        pieces_.erase(block);
        forgetFrame(framePrefix + blockId);
        return;
    }
    reportFrame(framePrefix + blockId, unitedPieces(block->second));
}

// A link in progress gets its target again, since a row may have moved under a still pointer. A
// row drag needs nothing here because it measures against its own copy of the frames.
void DragController::framesUpdated()
{
    emit framesChanged();
    if (link_)
        announceLink();
    stageLink();
}

// --- the reorder drag ---

void DragController::setDrag(std::optional<Drag> drag)
{
    // Compared before drag_ is overwritten. Plain pointer moves keep id and section, so the
    // lookups below are built once per drag and not on each move.
    const bool newSection =
        drag && (!drag_ || drag_->id != drag->id || drag_->section != drag->section);
    drag_ = std::move(drag);
    if (newSection) {
        placeWithout_.clear();
        sectionSet_.clear();
        // Becomes -1 when the section does not list the id; rowOffset() then shifts no row.
        from_ = drag_->section.indexOf(drag_->id);
        // For the section a, b, c with b dragged, from_ is 1 and the places are a 0 and c 1.
        qsizetype place = 0;
        for (const QString& id : drag_->section) {
            sectionSet_.insert(id);
            if (id != drag_->id && !placeWithout_.contains(id))
                placeWithout_.insert(id, place);
            if (id != drag_->id)
                ++place;
        }
    }
    measure();
    emit dragChanged();
}

// Counts the other rows of the section whose centre at the start lies above the pointer. With
// centres a 20, b 66 and c 112, dragging a to y 70 counts only b, so the index is 1. A row without
// a frame is not counted, nor is one whose centre equals y.
void DragController::measure()
{
    drop_.reset();
    if (!drag_ || outside())
        return;
    int count = 0;
    for (const QString& id : drag_->section) {
        if (id == drag_->id)
            continue;
        const auto it = dragFrames_.find(id);
        if (it != dragFrames_.end() && it->second.center().y() < drag_->y)
            ++count;
    }
    drop_ = count;
}

void DragController::reorderDrag(const QString& id, const QStringList& section, const QString& key,
                                 qreal y, qreal dy, bool ended)
{
    // The release uses the index measured at the last move; its own y and dy are not read. A
    // release with no drag in progress changes nothing.
    if (ended) {
        endDrag(id, section, key);
        return;
    }
    // Copied on the first move only and before setDrag(), which measures against it.
    if (!drag_)
        dragFrames_ = frames_;
    setDrag(Drag{id, section, key, y, dy});
}

void DragController::reorder(const QString& id, const QString& key, qreal y, qreal dy, bool ended)
{
    reorderDrag(id, model_ ? model_->sectionIds(key) : QStringList(), key, y, dy, ended);
}

std::optional<int> DragController::dropIndex() const
{
    return drag_ && !outside() ? drop_ : std::nullopt;
}

qreal DragController::rowOffset(const QString& id) const
{
    if (!drag_ || id == drag_->id)
        return 0;
    const std::optional<int> t = dropIndex();
    const qsizetype f = from_;
    const auto frame = dragFrames_.find(drag_->id);
    const auto place = placeWithout_.constFind(id);
    if (!t || f < 0 || frame == dragFrames_.end() || place == placeWithout_.cend())
        return 0;
    // Place and drop index both count the section without the dragged row, so they can be compared
    // directly.
    const qsizetype i = *place;
    // Rows make room for the dragged row, so the step is its height and not their own: 40 high
    // gives 46.
    const qreal step = frame->second.height() + rowSpacing;
    // Dragging down: the rows between the old and the new place close the gap. With from 0 and
    // index 1, the row at place 0 moves up and the one at place 1 stays.
    if (f < *t && f <= i && i < *t)
        return -step;
    // Dragging up: with from 2 and index 0, the rows at places 0 and 1 move down one step.
    if (*t < f && *t <= i && i < f)
        return step;
    return 0;
}

std::optional<QString> DragController::groupBlock(qreal y, const QStringList& section) const
{
    // During a drag the list passed in is usually the drag's own, recognised by its shared data
    // without comparing ids; the set then replaces a linear search for each block. Another list
    // takes the slower path with the same meaning.
    const bool dragSection = drag_ && section.constData() == drag_->section.constData();
    for (const auto& [key, rect] : dragFrames_) {
        if (!key.startsWith(framePrefix))
            continue;
        // A usable key has exactly four parts, such as "frame:x:g1:t3": the third is the group and
        // the last an id that must be in the section. Keys of any other shape are passed over.
        const QStringList parts = key.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() != 4)
            continue;
        const bool inSection =
            dragSection ? sectionSet_.contains(parts[3]) : section.contains(parts[3]);
        if (inSection && rect.top() <= y && y <= rect.bottom())
            return key.mid(framePrefix.size());
    }
    return std::nullopt;
}

std::optional<QString> DragController::dropTargetKey() const
{
    if (!drag_ || outside())
        return std::nullopt;
    return groupBlock(drag_->y, drag_->section);
}

std::optional<QString> DragController::groupOfBlock(const std::optional<QString>& blockId) const
{
    if (!blockId)
        return std::nullopt;
    // The block id has lost its "frame:" prefix, so the group is now the second part: "x:g1:t3"
    // gives "g1".
    const QStringList parts = blockId->split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return std::nullopt;
    return parts[1];
}

bool DragController::dropping(const QString& blockId) const
{
    if (!drag_ || blockId.isEmpty() || dropTargetKey() != blockId)
        return false;
    const std::optional<QString> group = groupOfBlock(blockId);
    // A member sees no highlight in its own group. Without a store, or when it does not list the
    // group, the block still counts as a target.
    if (store_)
        for (const TaskGroup& g : store_->groups())
            if (g.id == group)
                return !g.taskIds.contains(drag_->id);
    return true;
}

bool DragController::hidden(const QString& id) const
{
    return drag_ && drag_->id == id && !outside();
}

bool DragController::previewShown() const
{
    return drag_ && !outside() && store_ && dragFrames_.contains(drag_->id)
        && store_->findTask(drag_->id) != nullptr;
}

QRectF DragController::previewRect() const
{
    if (!drag_)
        return {};
    const auto it = dragFrames_.find(drag_->id);
    // Only the vertical travel is applied, so the copy stays in its column.
    return it == dragFrames_.end() ? QRectF() : it->second.translated(0, drag_->dy);
}

void DragController::endDrag(const QString& id, const QStringList& section, const QString& key)
{
    if (outside() || !store_) {
        setDrag(std::nullopt);
        return;
    }
    // Read while drag_ is still set: the index and the target block below both come back empty
    // once it is cleared.
    const std::optional<int> t = dropIndex();
    if (!t) {
        setDrag(std::nullopt);
        return;
    }
    // The order first, so that one drop can both reorder the section and change the group.
    const QStringList moved = Lists::move(section, id, *t);
    if (moved != section)
        store_->setOrder(key, Lists::mergeOrder(moved, store_->orders().value(key)));

    // Still judged by the frames at the start, so the new order just written cannot change the
    // target.
    const std::optional<QString> target = groupOfBlock(dropTargetKey());
    std::optional<QString> current;
    // The present group is the block that spanned the row's centre at the start, not a lookup in
    // the store. Without a start frame it stays empty, and a drop outside every block then
    // ungroups nothing.
    if (const auto r = dragFrames_.find(id); r != dragFrames_.end())
        current = groupOfBlock(groupBlock(r->second.center().y(), section));
    // A row from g1 dropped in g1 only reorders, in g2 it changes group, and outside every block
    // it leaves g1.
    if (target && current != target)
        store_->group({id}, target);
    else if (!target && current)
        store_->ungroup({id});
    setDrag(std::nullopt);
}

// --- the link drag ---

void DragController::linkDrag(const QString& from, const QPointF& start, const QPointF& at,
                              bool ended)
{
    // Replaced on the release as well, so the target is searched at the final pointer position.
    link_ = Link{from, start, at};
    announceLink();
    if (!ended)
        return;
    // The target is copied, because store signals during the grouping would run announceLink() and
    // rewrite linkTarget_.
    if (const std::optional<QString> target = linkTarget(); target && store_) {
        const Store::GroupResult result = store_->group({from, *target});
        if (result.created && state_)
            state_->setRenamingGroup(result.id);
    }
    // Without a link the search finds nothing, so announcing once more also clears the target.
    link_.reset();
    announceLink();
}

// The target is found once per change of the link, the frames or the tasks: the overlay
// reads it through several properties on every pointer move.
void DragController::announceLink()
{
    linkTarget_ = findLinkTarget();
    emit linkChanged();
}

std::optional<QString> DragController::findLinkTarget() const
{
    if (!link_ || !store_)
        return std::nullopt;
    // Holds the keys of all frames under the pointer, whether their tasks are open or not, so that
    // the pass over the tasks has few ids to test. The source row is left out and cannot be its
    // own target.
    QSet<QString> open;
    for (const auto& [key, rect] : frames_)
        if (key != link_->from && holds(rect, link_->at))
            open.insert(key);
    if (open.isEmpty())
        return std::nullopt;
    // Only open tasks are targets; block frames are no task ids and never match.
    QSet<QString> isOpen;
    for (const TaskItem& t : store_->tasks())
        if (t.isOpen() && open.contains(t.id))
            isOpen.insert(t.id);
    // Walked in key order, so where frames overlap the smallest key wins.
    for (const auto& [key, rect] : frames_)
        if (isOpen.contains(key) && key != link_->from && holds(rect, link_->at))
            return key;
    return std::nullopt;
}

bool DragController::linkTargetShown() const
{
    const std::optional<QString> target = linkTarget();
    return target && frames_.contains(*target);
}

QRectF DragController::linkTargetRect() const
{
    const std::optional<QString> target = linkTarget();
    if (!target)
        return {};
    const auto it = frames_.find(*target);
    return it == frames_.end() ? QRectF() : it->second;
}

// --- staged scenes ---

void DragController::stageLink()
{
    // The link set below makes later calls stop here, so frame changes do not restart the scene
    // while it stands.
    if (!staging_ || !staging_->snapshotLink() || link_ || !model_ || !store_)
        return;
    const QSet<QString> grouped = groupedIds(store_->groups());
    for (const QString& id : model_->orderedIds(QStringLiteral("all"))) {
        if (grouped.contains(id))
            continue;
        const auto r = frames_.find(id);
        // The first ungrouped row has no frame yet: wait for the next frame change instead of
        // settling for a later row.
        if (r == frames_.end())
            return;
        const QRectF& f = r->second;
        // For a row with right edge 300 and centre y 20, the link runs from (244, 20) to (180,
        // 160).
        link_ = Link{id, QPointF(f.right() - 56, f.center().y()),
                     QPointF(f.right() - 120, f.center().y() + 140)};
        announceLink();
        return;
    }
}

void DragController::stageDelayed()
{
    if (!staging_ || !model_ || !store_)
        return;
    if (staging_->snapshotDropGroup()) {
        const QStringList section = model_->allSectionIds();
        const QSet<QString> grouped = groupedIds(store_->groups());
        for (const QString& id : section) {
            if (grouped.contains(id))
                continue;
            const auto r = frames_.find(id);
            // Only the loop is left here, so the reorder scene below still gets its turn.
            if (r == frames_.end())
                break;
            const auto b = std::find_if(frames_.begin(), frames_.end(), [](const auto& e) {
                return e.first.startsWith(framePrefix);
            });
            if (b == frames_.end())
                break;
            const qreal y = b->second.top() + 70;
            // The scenes bypass reorderDrag(), so they must copy the frames themselves before
            // setDrag() measures.
            dragFrames_ = frames_;
            // The travel is chosen so that the lifted copy is centred on the pointer: a row centre
            // at 20 and y 270 give 250.
            setDrag(Drag{id, section, QStringLiteral("all"), y, y - r->second.center().y()});
            break;
        }
    }
    // When both scenes are asked for, this drag replaces the one above.
    if (staging_->snapshotReorder()) {
        const QStringList ids = model_->orderedIds(QStringLiteral("today"));
        if (ids.isEmpty())
            return;
        const auto r = frames_.find(ids.first());
        if (r == frames_.end())
            return;
        dragFrames_ = frames_;
        setDrag(Drag{ids.first(), ids, QStringLiteral("today"), r->second.center().y() + 120, 120});
    }
}

// --- DragWatch ---

void DragWatch::setController(DragController* controller)
{
    if (!rebind(controller_, controller, this))
        return;
    if (controller_) {
        connect(controller_, &DragController::dragChanged, this, &DragWatch::update);
        connect(controller_, &DragController::linkChanged, this, &DragWatch::update);
    }
    emit controllerChanged();
    update();
}

void DragWatch::setTaskId(const QString& id)
{
    if (taskId_ == id)
        return;
    taskId_ = id;
    update();
}

void DragWatch::setBlockId(const QString& id)
{
    if (blockId_ == id)
        return;
    blockId_ = id;
    update();
}

// Asks the controller for all four values and signals once if one differs, so a pointer move
// leaves unaffected rows quiet. Without a controller or an id the values fall back to zero and
// false.
void DragWatch::update()
{
    const DragController* c = controller_;
    const bool hasTask = c && !taskId_.isEmpty();
    const qreal offset = hasTask ? c->rowOffset(taskId_) : 0;
    const bool hidden = hasTask && c->hidden(taskId_);
    const bool dropping = c && !blockId_.isEmpty() && c->dropping(blockId_);
    // The check for a task id matters: linkFrom() is empty when no link exists and would equal an
    // empty id.
    const bool linking = hasTask && c->linkFrom() == taskId_;
    if (offset == offset_ && hidden == hidden_ && dropping == dropping_ && linking == linking_)
        return;
    offset_ = offset;
    hidden_ = hidden;
    dropping_ = dropping;
    linking_ = linking;
    emit changed();
}

} // namespace moxiwell
