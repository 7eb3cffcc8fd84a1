#pragma once
// A store on a temporary file pinned to Kyiv at 10:00 on 15 March 2025, with helpers that
// add tasks due today (in the order of their hours), undated and done tasks.

#include "app/window/panel_state.h"
#include "model/store_fixture.h"
#include "support/tasks.h"

#include <QStringList>

namespace moxiwell::test {

class ListTest : public StoreTest {
protected:
    // An open task due today at the hour (11:00 and later sort after one another).
    QString dated(const QString& title, int hour, int minute = 0)
    {
        Capture c;
        c.title = title;
        c.dueAt = local(cal, 2025, 3, 15, hour, minute);
        return store->addTask(c).value();
    }
    QString undated(const QString& title) { return add(title); }
    QString done(const QString& title)
    {
        const QString id = add(title);
        store->setDone(id, true);
        return id;
    }
    QString groupOf(const QStringList& ids)
    {
        return store->group(ids).id;
    }
    std::optional<TaskGroup> group(const QString& id) const
    {
        for (const TaskGroup& g : store->groups())
            if (g.id == id)
                return g;
        return std::nullopt;
    }
    std::optional<TaskGroup> groupHolding(const QString& taskId) const
    {
        for (const TaskGroup& g : store->groups())
            if (g.taskIds.contains(taskId))
                return g;
        return std::nullopt;
    }

    PanelState state{std::nullopt, 0};
};

} // namespace moxiwell::test
