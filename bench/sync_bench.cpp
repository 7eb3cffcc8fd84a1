// A first sync hands the store every remote row at once. Target: a 10,000-row first sync,
// and the same rows applied again, within 4x of raw SQLite inserting the same rows in one
// transaction (BM_RawInsert).
#include "model/store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace moxiwell;

namespace {

// 100 categories, 4,000 tasks, 5,500 subtasks and 400 groups: 10,000 rows.
const SyncRows& remoteRows()
{
    // Built once, on the first call, and then shared by the benchmarks below. Each of them fetches
    // the reference before its loop, so building the rows is never timed.
    static const SyncRows rows = [] {
        SyncRows r;
        // A fixed base time instead of the clock makes the rows identical from run to run.
        const qint64 t0 = 1'740'000'000'000;
        for (int i = 0; i < 100; ++i) {
            r["projects"].append({{"id", QStringLiteral("p%1").arg(i)},
                                  {"name", QStringLiteral("Категорія %1").arg(i)},
                                  {"color", QStringLiteral("#3B82F6")},
                                  {"icon", QStringLiteral("folder.fill")},
                                  {"species", QStringLiteral("oak")},
                                  {"created_at", t0 + i},
                                  {"updated_at", t0 + i}});
        }
        for (int i = 0; i < 4000; ++i) {
            const bool done = i % 3 == 0;
            // The times of a task keep a plausible order: task 3 is created at t0 + 3, completed
            // at t0 + 5003 and updated at t0 + 9003.
            SyncRow task{{"id", QStringLiteral("t%1").arg(i)},
                         {"project_id", QStringLiteral("p%1").arg(i % 100)},
                         {"title", QStringLiteral("Завдання %1").arg(i)},
                         {"notes", QString()},
                         {"effort", 1.0},
                         {"priority", 2.0},
                         {"created_at", double(t0 + i)},
                         {"due_at", std::monostate{}},
                         {"remind_before", std::monostate{}},
                         {"repeat", std::monostate{}},
                         {"updated_at", double(t0 + 9000 + i)},
                         {"synced_at", QStringLiteral("2025-03-01T10:00:00Z")}};
            // An open task still carries the completed_at key, with an empty value, so all task
            // rows have the same set of fields.
            if (done)
                task.insert("completed_at", double(t0 + 5000 + i));
            else
                task.insert("completed_at", std::monostate{});
            r["tasks"].append(task);
        }
        for (int i = 0; i < 5500; ++i) {
            // 5,500 subtasks over 4,000 tasks give the first 1,500 tasks two and the others one.
            // The integer division i / 4000 sets the position: s0 and s4000 both belong to t0, at
            // positions 0 and 1.
            r["subtasks"].append({{"id", QStringLiteral("s%1").arg(i)},
                                  {"task_id", QStringLiteral("t%1").arg(i % 4000)},
                                  {"title", QStringLiteral("Крок %1").arg(i)},
                                  {"done", i % 2 == 0},
                                  {"position", double(i / 4000)},
                                  {"updated_at", double(t0 + i)}});
        }
        for (int i = 0; i < 400; ++i) {
            // Each group takes the next two tasks, g0 holding t0 and t1 and g399 holding t798 and
            // t799, so no task is in two groups.
            r["task_groups"].append(
                {{"id", QStringLiteral("g%1").arg(i)},
                 {"name", QStringLiteral("Група %1").arg(i)},
                 {"task_ids", encodeIds({QStringLiteral("t%1").arg(2 * i),
                                         QStringLiteral("t%1").arg(2 * i + 1)})},
                 {"created_at", double(t0 + i)},
                 {"updated_at", double(t0 + i)}});
        }
        return r;
    }();
    return rows;
}

// dir has to stay declared before store: it is initialized first, so its path exists when the
// store opens its file, and destroyed last, after the store is gone.
struct Fresh {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    Fresh() : store(std::make_unique<Store>(dir.filePath("sync.db"))) {}
};

void BM_ApplyFirstSync(benchmark::State& state)
{
    const SyncRows& rows = remoteRows();
    for (auto _ : state) {
        // Each pass needs an empty database, because a second apply to the same one is the
        // different case measured by BM_ApplyAgain. Creating the store and its directory stays off
        // the clock.
        state.PauseTiming();
        auto fresh = std::make_unique<Fresh>();
        state.ResumeTiming();
        bool changed = true;
        const auto result = fresh->store->applyRemote(true, rows, changed);
        // Skipped rows count as a failure too, since a pass that left rows out would look faster
        // than the full work.
        if (result.error || result.skippedRows)
            state.SkipWithError("apply failed");
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    // 100 + 4,000 + 5,500 + 400 rows, the sum of the loops in remoteRows().
    state.counters["rows"] = 10'000;
}

void BM_ApplyAgain(benchmark::State& state)
{
    const SyncRows& rows = remoteRows();
    Fresh fresh;
    bool changed = true;
    // The first apply fills the database before the clock starts, so the loop meets only rows that
    // are already there.
    fresh.store->applyRemote(true, rows, changed);
    for (auto _ : state) {
        // Set back on every pass: the flag goes in by reference, and the true it was given for the
        // first apply would otherwise trip the check below.
        changed = false;
        fresh.store->applyRemote(false, rows, changed);
        if (changed)
            state.SkipWithError("the second apply changed something");
    }
}

// Raw SQLite: the same rows inserted in one transaction with one prepared statement per
// table, into the same tables without their triggers.
void BM_RawInsert(benchmark::State& state)
{
    const SyncRows& rows = remoteRows();
    for (auto _ : state) {
        state.PauseTiming();
        // Opening a Store creates the tables, so the raw inserts go into the program's own schema.
        auto fresh = std::make_unique<Fresh>();
        sqlite3* db = fresh->store->handle();
        // Trigger names are the table name plus an ending, such as tasks_ins for a table called
        // tasks. They are dropped so that only the inserts themselves are timed.
        for (const QString& table : Store::syncedTables()) {
            for (const char* ending : {"_ins", "_upd", "_del"})
                sqlite3_exec(db, ("DROP TRIGGER " + table.toUtf8() + ending).constData(), nullptr,
                             nullptr, nullptr);
        }
        // Empties projects of anything a new store put there, so that only the remote rows fill
        // it. Done after the drops, so no delete trigger fires.
        sqlite3_exec(db, "DELETE FROM projects", nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const QString& table : Store::syncedTables()) {
            const QList<QString>& columns = Store::syncColumns()[table];
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks.append("?");
            // For columns a and b of a table x this gives INSERT INTO x (a, b, dirty) VALUES (?,
            // ?, 0). dirty is written as a literal, so the parameters match the columns one to
            // one.
            const QByteArray sql = ("INSERT INTO " + table + " (" + columns.join(", ")
                                    + ", dirty) VALUES (" + marks.join(", ") + ", 0)")
                                       .toUtf8();
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
            for (const SyncRow& row : rows[table]) {
                // A statement that has been stepped must be reset before it can be bound again.
                // Reset keeps the old bindings, but the loop below binds every column, so nothing
                // carries over from the previous row.
                sqlite3_reset(stmt);
                for (int i = 0; i < columns.size(); ++i) {
                    const SyncValue v = row.value(columns[i]);
                    if (const auto* s = std::get_if<QString>(&v)) {
                        const QByteArray utf8 = s->toUtf8();
                        // SQLite numbers parameters from 1, hence i + 1. SQLITE_TRANSIENT makes it
                        // copy the bytes, which is needed because utf8 is destroyed at the end of
                        // this block, before the step.
                        sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()),
                                          SQLITE_TRANSIENT);
                    } else if (const auto n = int64Value(&v)) {
                        sqlite3_bind_int64(stmt, i + 1, *n);
                    } else {
                        sqlite3_bind_null(stmt, i + 1);
                    }
                }
                if (sqlite3_step(stmt) != SQLITE_DONE)
                    state.SkipWithError(sqlite3_errmsg(db));
            }
            // Finalized before the next table takes a new statement and before the store closes
            // the connection.
            sqlite3_finalize(stmt);
        }
        // The commit is inside the timed part, so the cost of writing the transaction out counts
        // in the baseline.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

} // namespace

// None of the three takes an Arg, because the row set has one fixed size. All report milliseconds,
// so the first two can be divided by BM_RawInsert directly.
BENCHMARK(BM_ApplyFirstSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
// main: store_bench_main.cpp (the program's allocator settings).
