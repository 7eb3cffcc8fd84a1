#pragma once

#include "model/store.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace moxiwell::test {

// A store in a fresh temporary folder, pinned to Kyiv, with a clock the test sets.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : cal(kyiv()), clockMs(local(cal, 2025, 3, 15, 10, 0)) {}

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("orbel.db"));
        open();
    }

    // Deletions are noted for the calendar export, as while it is on.
    void open()
    {
        store = std::make_unique<Store>(path, cal, [this] { return clockMs; });
        store->setExportDeletionNotes(true);
    }

    // The first column of the first row, 0 when there is none.
    qint64 intOf(QByteArrayView sql, std::initializer_list<SqlValue> values = {}) const
    {
        Statement q = store->prepare(sql, values);
        return q.next() ? q.integer(0) : 0;
    }
    QString textOf(QByteArrayView sql, std::initializer_list<SqlValue> values = {}) const
    {
        Statement q = store->prepare(sql, values);
        return q.next() ? q.text(0) : QStringLiteral("<no row>");
    }
    QList<QString> column(QByteArrayView sql, std::initializer_list<SqlValue> values = {}) const
    {
        QList<QString> out;
        Statement q = store->prepare(sql, values);
        while (q.next())
            out.append(q.text(0));
        return out;
    }

    QString add(const QString& title, std::optional<QString> projectId = {})
    {
        Capture c;
        c.title = title;
        c.projectId = std::move(projectId);
        return store->addTask(c).value();
    }
    std::optional<TaskItem> task(const QString& id) const
    {
        for (const TaskItem& t : store->tasks()) {
            if (t.id == id)
                return t;
        }
        return std::nullopt;
    }

    Calendar cal;
    qint64 clockMs;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Store> store;
};

} // namespace moxiwell::test
