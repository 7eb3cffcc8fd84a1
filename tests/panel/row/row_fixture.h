#pragma once

#include "app/window/panel_state.h"
#include "model/store.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <functional>
#include <memory>

namespace moxiwell::test {

// An in-memory store pinned to Kyiv at 10:00 on 15 March 2025, and a panel state.
struct RowWorld {
    Calendar cal = kyiv();
    qint64 now = local(cal, 2025, 3, 15, 10);
    Store store{QStringLiteral(":memory:"), cal, [this] { return now; }};
    PanelState state{std::nullopt, now};

    // Adds a task titled `title`, then lets `edit` change its fields (written with update).
    QString add(const QString& title, const std::function<void(TaskItem&)>& edit = {})
    {
        Capture c;
        c.title = title;
        const QString id = store.addTask(c).value();
        if (edit) {
            TaskItem t = task(id);
            edit(t);
            store.update(t);
        }
        return id;
    }
    TaskItem task(const QString& id) const
    {
        for (const TaskItem& t : store.tasks()) {
            if (t.id == id)
                return t;
        }
        return {};
    }
    const Project& category(int i) const { return store.projects().at(i); }
};

inline QList<Subtask> subtasks(int count, int done = 0)
{
    QList<Subtask> out;
    for (int i = 0; i < count; ++i)
        out.append({QStringLiteral("s%1").arg(i), QStringLiteral("Крок %1").arg(i + 1), i < done});
    return out;
}

} // namespace moxiwell::test
