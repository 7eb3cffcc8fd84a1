#pragma once
// How an open editor's draft and the store's copy of the same task come together.
//
// The editor keeps three values: `base`, the store's copy as it last saw it; `draft`, what
// the form shows; and the set of changes the user made in the form that the store does not
// hold yet. Another writer (a sync pull, a subtask ticked in the list or on a desk widget,
// a calendar import) may change the store's copy meanwhile (`theirs`). The merge keeps
// every pending change of the user and takes every other field from the store where the
// store changed it since `base`; where it did not, the draft's value stays (it may differ
// only in what the store normalises, such as a title's trailing space while typing).
//
// The same merge gives what the form shows when the store publishes and what a save
// writes, so a save never writes back a field the user did not change.

#include "model/records.h"

#include <QSet>
#include <QString>

namespace moxiwell {

struct DraftChanges {
    bool title = false;
    bool notes = false;
    bool priority = false;
    bool project = false;
    bool due = false;
    bool remindBefore = false;
    QSet<QString> subtaskTitles{}; // subtask ids whose title the user edited
    QSet<QString> subtaskDone{};   // subtask ids the user ticked or unticked
    QSet<QString> subtasksRemoved{};

    [[nodiscard]] bool any() const;
    friend bool operator==(const DraftChanges&, const DraftChanges&) = default;
};

// Scalar fields: the draft's value when the user changed it, else the store's when the store
// changed it since base, else the draft's. Id, creation and completion come from the store.
// Subtasks, by id: the store's order; a subtask the user removed stays out; the title and
// the done flag of each follow the same rule as a scalar field; a subtask only the draft has
// is kept unless the store had it at base and lost it since while the user left it alone
// (deleted elsewhere), and sits after the subtask that precedes it in the draft (first when
// none does).
[[nodiscard]] TaskItem mergeDraft(const TaskItem& base, const TaskItem& draft,
                                  const TaskItem& theirs, const DraftChanges& changes);

// The composer's draft under the parsed line: the form showed `shown` (the line laid over
// the draft) and the user's edit made it `edited`. Only the fields the edit changed go into
// the draft, so what the line names never sticks in it and goes when the line stops naming
// it.
[[nodiscard]] TaskItem withEdits(const TaskItem& draft, const TaskItem& shown,
                                 const TaskItem& edited);

} // namespace moxiwell
