// Sync mode "icloud" over the SQLite zone stand-in. Targets: a first push of 10,000 tasks
// (BM_FirstPush), and a full fetch of 10,000 records with their apply into a fresh store
// (BM_FullFetch), each within 4x of raw SQLite inserting the same rows in one transaction
// (BM_RawInsert). Each reports the longest time the event loop waited during it
// (longest_stall_ms): the main thread's longest stall.
#include "cloud/icloud/icloud_pass.h"
#include "cloud/icloud/icloud_rows.h"
#include "model/store.h"
#include "platform/cloud_database/sqlite_cloud_database.h"
#include "qt_bench_main.h"
#include "support/loop_watch.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace moxiwell;

namespace {

// Times moving one fixed set of task rows between a throwaway store and its zone, with a plain
// SQLite insert as the yardstick. The rows are written straight into the store's database by
// insertRaw(), after dropTriggers(), and a pass then pushes them to the zone or pulls them into
// another store. Each iteration gets a new Device, built and destroyed with the timer paused, so
// only the insert, push or pull is measured. runWatched() drives the asynchronous passes and keeps
// the worst event loop wait.
constexpr int kTasks = 10'000;

const QList<SyncRow>& taskRows()
{
    // Built on first use and shared from then on, so every benchmark works with identical rows.
    // Indexes divisible by 3 are completed, which makes 3,334 completed tasks and 6,666 open ones;
    // BM_FullFetch relies on that split.
    static const QList<SyncRow> rows = [] {
        QList<SyncRow> r;
        const qint64 t0 = 1'740'000'000'000;
        for (int i = 0; i < kTasks; ++i) {
            SyncRow task{{"id", QStringLiteral("t%1").arg(i)},
                         {"project_id", std::monostate{}},
                         {"title", QStringLiteral("Завдання %1").arg(i)},
                         {"notes", QStringLiteral("нотатка")},
                         {"effort", qint64(1)},
                         {"priority", qint64(2)},
                         {"created_at", t0 + i},
                         {"completed_at", i % 3 == 0 ? SyncValue(t0 + 5000 + i) : SyncValue()},
                         {"due_at", std::monostate{}},
                         {"remind_before", std::monostate{}},
                         {"repeat", std::monostate{}},
                         {"updated_at", t0 + 9000 + i}};
            r.append(task);
        }
        return r;
    }();
    return rows;
}

// Inserts the rows into `tasks` in one transaction; `dirty` as given.
void insertRaw(sqlite3* db, int dirty)
{
    // The column list comes from the store, so the statement follows its synced columns; a column
    // the row lacks is bound as null.
    const QList<QString>& columns = Store::syncColumns()[QStringLiteral("tasks")];
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append("?");
    const QByteArray sql = ("INSERT INTO tasks (" + columns.join(", ") + ", dirty) VALUES ("
                            + marks.join(", ") + ", " + QString::number(dirty) + ")")
                               .toUtf8();
    // One transaction means one commit for the whole set instead of one for each row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    for (const SyncRow& row : taskRows()) {
        // A reset keeps the old bindings, so the loop below binds every column again, nulls
        // included; otherwise a completed_at could carry over to the next row.
        sqlite3_reset(stmt);
        for (int i = 0; i < columns.size(); ++i) {
            const SyncValue v = row.value(columns[i]);
            if (const auto* s = std::get_if<QString>(&v)) {
                const QByteArray utf8 = s->toUtf8();
                // SQLite has to take its own copy, because `utf8` is gone before the statement is
                // stepped. Parameters count from 1, hence i + 1.
                sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            } else if (const auto n = int64Value(&v)) {
                sqlite3_bind_int64(stmt, i + 1, *n);
            } else {
                sqlite3_bind_null(stmt, i + 1);
            }
        }
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void dropTriggers(sqlite3* db)
{
    // Without the triggers, an insert does nothing beyond what insertRaw() writes, and `dirty`
    // keeps the value given there.
    for (const char* ending : {"_ins", "_upd", "_del"})
        sqlite3_exec(db, ("DROP TRIGGER tasks" + QByteArray(ending)).constData(), nullptr, nullptr,
                     nullptr);
}

// The longest wait of the event loop while `task` runs to its end.
template <typename T> double runWatched(QCoro::Task<T> task, double& longestMs)
{
    test::LoopWatch watch;
    // Turns the event loop until the task ends, which is what lets the watch see the gaps.
    QCoro::waitFor(std::move(task));
    const double longest = watch.longestMs();
    // Keeps the worst wait over all iterations: runs of 12, 30 and 18 ms leave 30. The return
    // value is for this run alone.
    longestMs = std::max(longestMs, longest);
    return longest;
}

// A store and a zone of their own in a fresh folder.
struct Device {
    // Declared first so that it is destroyed last: the folder must outlive the store and the zone
    // file inside it.
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    SqliteCloudDatabase zone;
    ICloudRows rows;
    ICloudPass pass;
    // With no argument the device has a zone of its own; given a file, it shares another device's
    // zone. The lambda copies `zoneFile`, since the reference may not outlive the constructor.
    explicit Device(const QString& zoneFile = {})
        : store(std::make_unique<Store>(dir.filePath("orbel.db"))),
          zone([this, zoneFile] { return zoneFile.isEmpty() ? dir.filePath("zone.db") : zoneFile; }),
          rows(zone),
          pass(*store, rows)
    {
        QCoro::waitFor(zone.saveZone());
    }
};

void BM_RawInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Device>();
        dropTriggers(fresh->store->handle());
        state.ResumeTiming();
        insertRaw(fresh->store->handle(), 0);
        state.PauseTiming();
        // Destroyed while the timer is paused, so closing the store and deleting the folder are
        // not counted.
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kTasks;
}

void BM_FirstPush(benchmark::State& state)
{
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Device>();
        sqlite3* db = fresh->store->handle();
        // Leaves the tasks as the rows to push, so that the time compares with BM_RawInsert.
        sqlite3_exec(db, "UPDATE projects SET dirty = 0", nullptr, nullptr, nullptr);
        dropTriggers(db);
        insertRaw(db, 1);
        state.ResumeTiming();
        runWatched(fresh->pass.push(), longest);
        state.PauseTiming();
        // Checked off the clock: a push that left work behind is reported as an error, not as a
        // fast result.
        if (!fresh->store->dirtyRows(QStringLiteral("tasks")).isEmpty())
            state.SkipWithError("rows left dirty");
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kTasks;
    state.counters["longest_stall_ms"] = longest;
}

void BM_FullFetch(benchmark::State& state)
{
    // One zone of 10,000 task records, fetched in full into a fresh store each time.
    Device source;
    sqlite3* db = source.store->handle();
    dropTriggers(db);
    insertRaw(db, 1);
    QCoro::waitFor(source.pass.push());
    const QString zoneFile = source.dir.filePath("zone.db");
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new store on the shared zone has fetched nothing yet, so each pull starts from the
        // beginning. Its triggers stay in place here, unlike in the source.
        auto fresh = std::make_unique<Device>(zoneFile);
        state.ResumeTiming();
        runWatched(fresh->pass.pull(), longest);
        state.PauseTiming();
        // The bound is 20,000 / 3 = 6,666 in integer division, exactly the number of open tasks,
        // so a single missing one fails the run.
        if (fresh->store->tasks().size() < kTasks * 2 / 3) // the open ones are published
            state.SkipWithError("rows missing after the fetch");
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kTasks;
    state.counters["longest_stall_ms"] = longest;
}

} // namespace

BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFetch)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // No window is needed, but waiting for a task turns an event loop, which requires an
    // application object.
    return bench::runQtBenchmarks<QCoreApplication>(argc, argv);
}
