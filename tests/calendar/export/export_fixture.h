#pragma once
// A store in memory whose task rows a test writes as it needs them (version, due, done), for
// the export planner, which reads tasks through the store.

#include "calendar/export/planner.h"
#include "model/store.h"

#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <memory>

namespace moxiwell::test {

struct ExportTask {
    QString id;
    QString title;
    std::optional<qint64> due;
    bool done = false;
    qint64 updatedAt = 0;
};

class ExportStore {
public:
    explicit ExportStore(const Calendar& calendar)
        : store_(std::make_unique<Store>(QStringLiteral(":memory:"), calendar))
    {
    }

    [[nodiscard]] Store& store() const { return *store_; }

    void add(const ExportTask& t)
    {
        store_->run("INSERT INTO tasks (id, title, effort, created_at, due_at, completed_at) "
                    "VALUES (?, ?, 1, 0, ?, ?)",
                    {t.id, t.title, sqlOptional(t.due), t.done ? SqlValue(qint64(1)) : sqlNull()});
        // The database stamps updated_at with its own clock; the tests choose versions.
        store_->run("UPDATE tasks SET updated_at = ? WHERE id = ?", {t.updatedAt, t.id});
    }

private:
    std::unique_ptr<Store> store_;
};

} // namespace moxiwell::test

namespace moxiwell::CalendarExport {
// Drafts in failed assertions as their fields.
inline void PrintTo(const Draft& d, std::ostream* os)
{
    *os << "{" << d.eventId.value_or("-").toStdString() << " " << d.taskId.toStdString() << " v"
        << d.v << " " << d.title.toStdString() << " " << d.due << "}";
}
} // namespace moxiwell::CalendarExport
