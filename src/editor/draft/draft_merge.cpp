/*
 * Merges a draft with a task that may have changed elsewhere, given the base both started from.
 * For each field a change flagged here wins, then a change made elsewhere, then the draft's value.
 * Subtasks are matched by id, and their title and done mark are merged separately. withEdits()
 * serves the step before: it carries into the draft only what an edit altered.
 */
#include "editor/draft/draft_merge.h"

#include <QHash>

namespace moxiwell {

bool DraftChanges::any() const
{
    // A new kind of change must be added here too, or a draft holding only that change counts as
    // unchanged.
    return title || notes || priority || project || due || remindBefore ||
           !subtaskTitles.isEmpty() || !subtaskDone.isEmpty() || !subtasksRemoved.isEmpty();
}

namespace {

template <typename T>
T pick(bool changedHere, const T& base, const T& draft, const T& theirs)
{
    // With base A and theirs B, an unflagged field becomes B; flagged with draft C, it stays C.
    if (changedHere)
        return draft;
    return theirs != base ? theirs : draft;
}

QHash<QString, const Subtask*> byId(const QList<Subtask>& list)
{
    QHash<QString, const Subtask*> out;
    for (const Subtask& s : list) {
        // The first of duplicate ids wins. The pointers lead into the given list, which must
        // outlive the map unchanged.
        if (!out.contains(s.id))
            out.insert(s.id, &s);
    }
    return out;
}

QList<Subtask> mergeSubtasks(const QList<Subtask>& base, const QList<Subtask>& draft,
                             const QList<Subtask>& theirs, const DraftChanges& changes)
{
    const auto baseIds = byId(base);
    const auto draftIds = byId(draft);
    const auto theirIds = byId(theirs);

    QList<Subtask> out;
    QSet<QString> placed;
    // The order of theirs is the backbone. Subtasks removed here stay out, and a repeated id is
    // taken once.
    for (const Subtask& t : theirs) {
        if (changes.subtasksRemoved.contains(t.id) || placed.contains(t.id))
            continue;
        placed.insert(t.id);
        const Subtask* d = draftIds.value(t.id);
        if (!d) {
            out.append(t); // new from elsewhere
            continue;
        }
        const Subtask* b = baseIds.value(t.id);
        Subtask merged = t;
        // A title edited here and a tick made elsewhere both survive. Without a base entry or a
        // flag, theirs wins.
        merged.title = changes.subtaskTitles.contains(t.id) || (b && b->title == t.title)
                           ? d->title
                           : t.title;
        merged.done = changes.subtaskDone.contains(t.id) || (b && b->done == t.done) ? d->done
                                                                                      : t.done;
        out.append(merged);
    }

    // Subtasks only the draft holds: added here, or kept out of the store (a blank title).
    QString previous; // id of the draft's previous subtask, empty before the first
    for (const Subtask& d : draft) {
        const QString id = d.id;
        const bool pending = changes.subtaskTitles.contains(id) || changes.subtaskDone.contains(id);
        // A subtask in the base but gone from theirs was deleted elsewhere: it is dropped unless
        // it has a change pending here. One unknown to the base is kept as new.
        const bool keep = !theirIds.contains(id) && !placed.contains(id) &&
                          !changes.subtasksRemoved.contains(id) &&
                          (pending || !baseIds.contains(id));
        if (keep) {
            // Goes right after its nearest earlier neighbour in the draft, or to the front without
            // one: theirs a, b and draft a, x, b give a, x, b.
            qsizetype at = 0;
            if (!previous.isEmpty()) {
                for (qsizetype i = 0; i < out.size(); ++i) {
                    if (out.at(i).id == previous) {
                        at = i + 1;
                        break;
                    }
                }
            }
            out.insert(at, d);
            placed.insert(id);
        }
        // Only ids present in the result become the anchor, so the search above finds it.
        if (placed.contains(id))
            previous = id;
    }
    return out;
}

} // namespace

TaskItem mergeDraft(const TaskItem& base, const TaskItem& draft, const TaskItem& theirs,
                    const DraftChanges& changes)
{
    // Fields not merged below keep their value from theirs.
    TaskItem out = theirs;
    out.title = pick(changes.title, base.title, draft.title, theirs.title);
    out.notes = pick(changes.notes, base.notes, draft.notes, theirs.notes);
    out.priority = pick(changes.priority, base.priority, draft.priority, theirs.priority);
    out.projectId = pick(changes.project, base.projectId, draft.projectId, theirs.projectId);
    out.dueAt = pick(changes.due, base.dueAt, draft.dueAt, theirs.dueAt);
    out.remindBefore =
        pick(changes.remindBefore, base.remindBefore, draft.remindBefore, theirs.remindBefore);
    out.subtasks = mergeSubtasks(base.subtasks, draft.subtasks, theirs.subtasks, changes);
    return out;
}

TaskItem withEdits(const TaskItem& draft, const TaskItem& shown, const TaskItem& edited)
{
    // Edits are measured against what was shown, not against the draft. Where the two differ, a
    // field the user left alone keeps the draft's own value.
    TaskItem next = draft;
    if (edited.title != shown.title)
        next.title = edited.title;
    if (edited.notes != shown.notes)
        next.notes = edited.notes;
    if (edited.priority != shown.priority)
        next.priority = edited.priority;
    if (edited.projectId != shown.projectId)
        next.projectId = edited.projectId;
    if (edited.dueAt != shown.dueAt)
        next.dueAt = edited.dueAt;
    if (edited.remindBefore != shown.remindBefore)
        next.remindBefore = edited.remindBefore;
    // The list is replaced as a whole, not merged by id.
    if (edited.subtasks != shown.subtasks)
        next.subtasks = edited.subtasks;
    return next;
}

} // namespace moxiwell
