#pragma once

#include "model/records.h"

#include <QStringList>

#include <optional>

namespace moxiwell::test {

// An open task; optional fields left out stay absent.
inline TaskItem openTask(const QString& id, std::optional<qint64> due = std::nullopt,
                         Priority priority = Priority::Normal, qint64 createdAt = 0)
{
    return TaskItem{.id = id, .title = id, .priority = priority, .createdAt = createdAt,
                    .dueAt = due};
}

inline TaskItem doneTask(const QString& id, qint64 completedAt,
                         std::optional<qint64> due = std::nullopt)
{
    TaskItem t = openTask(id, due);
    t.completedAt = completedAt;
    return t;
}

inline TaskItem inCategory(TaskItem t, const QString& projectId)
{
    t.projectId = projectId;
    return t;
}

inline QStringList ids(const QList<TaskItem>& tasks)
{
    QStringList out;
    for (const TaskItem& t : tasks)
        out.append(t.id);
    return out;
}

// "a b c" → {"a", "b", "c"}; the empty text gives an empty list.
inline QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace moxiwell::test
