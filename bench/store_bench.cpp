// The store reloads everything after every change. Targets on this machine: a change with
// its reload under 5 ms at 1,000 tasks (200 open) and under 30 ms at 10,000 tasks with
// 20,000 subtasks; the store within 3x of raw SQLite doing the same rows (the Raw* runs).
#include "model/store.h"

#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

using namespace moxiwell;

namespace {

// The data set steps back and forth in exact 24-hour units. Real day limits, such as the cutoffs
// in rawReload, come from the Calendar, since a local day can last 23 or 25 hours.
constexpr qint64 dayMs = 86'400'000; // only to spread test data; never a day boundary

// Members are destroyed in reverse order, so the store goes before the directory that holds its
// database file. Keep dir declared above store.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    // Taken once, so that the generated dates and the reloads that are passed d->now agree on the
    // same instant.
    qint64 now = nowMs();
    QString openTask;
};

// tasks rows, one in five open (1,000 → 200), two subtasks per task in the large set;
// completions spread over the past 200 days.
std::unique_ptr<Data> makeData(int tasks)
{
    auto d = std::make_unique<Data>();
    d->store = std::make_unique<Store>(d->dir.filePath("bench.db"));
    Store& s = *d->store;
    // 10,000 tasks give 20,000 subtasks; 1,000 tasks give 1,000.
    const int subtasksPerTask = tasks >= 10'000 ? 2 : 1;
    // One transaction around the whole fill. Without it SQLite would commit each insert
    // separately, and the setup would take far longer than the runs.
    s.exec("BEGIN");
    for (int i = 0; i < tasks; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        const bool open = i % 5 == 0;
        // Task 0 is open and due now. Task 33 is completed 33 days and one second ago and due in
        // 33 % 30 = 3 days. An index divisible by 200 is also divisible by 5 and so open, which
        // puts completions 1 to 199 days back, after the creation date 300 days ago.
        s.run("INSERT INTO tasks (id, title, effort, created_at, completed_at, due_at, notes) "
              "VALUES (?, ?, 1, ?, ?, ?, ?)",
              {id, QStringLiteral("Задача номер %1").arg(i), d->now - 300 * dayMs,
               open ? sqlNull() : SqlValue(d->now - (i % 200) * dayMs - 1000),
               i % 3 == 0 ? SqlValue(d->now + (i % 30) * dayMs) : sqlNull(),
               QStringLiteral("нотатки")});
        for (int k = 0; k < subtasksPerTask; ++k) {
            s.run("INSERT INTO subtasks (id, task_id, title, done, position) "
                  "VALUES (?, ?, ?, 0, ?)",
                  {QStringLiteral("s%1-%2").arg(i).arg(k), id, QStringLiteral("Крок %1").arg(k),
                   qint64(k)});
        }
    }
    s.exec("COMMIT");
    d->openTask = QStringLiteral("t0");
    // The rows were written with plain SQL, so the store's lists are filled from them here, before
    // a benchmark reads tasks() or starts its clock.
    s.reload(d->now);
    return d;
}

// Raw SQLite: the same five queries read into the same records, no store around them.
struct RawState {
    QList<Project> projects;
    QList<TaskItem> tasks;
    QList<TaskGroup> groups;
    QList<qint64> completions;
    QHash<QString, QList<QString>> orders;
};

// SQLite owns the returned buffer only until the next step or finalize, so the text is copied into
// a QString at once. A NULL column has no buffer and zero bytes and gives a null QString.
QString columnText(sqlite3_stmt* s, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
}

// sqlite3_column_int64 returns 0 for NULL, which would turn an open task into one completed at
// time 0. The type is therefore asked first, before any read that could convert the value.
std::optional<qint64> columnOpt(sqlite3_stmt* s, int i)
{
    if (sqlite3_column_type(s, i) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(s, i);
}

// The caller owns the statement and has to finalize it; an unfinalized one keeps the connection
// from closing.
sqlite3_stmt* rawPrepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    return s;
}

// Fills out from the database in one pass per table or setting. The same RawState is reused
// between iterations, so each container is cleared before it is refilled; otherwise the rows of
// earlier passes would pile up.
void rawReload(sqlite3* db, const Calendar& cal, qint64 now, RawState& out)
{
    sqlite3_stmt* s =
        rawPrepare(db, "SELECT id, name, color, icon FROM projects ORDER BY created_at");
    out.projects.clear();
    while (sqlite3_step(s) == SQLITE_ROW)
        out.projects.append(
            {columnText(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3)});
    sqlite3_finalize(s);

    // Subtasks are read before tasks and gathered by task id, so each task below finds its own
    // with one hash lookup instead of a query per task. Reading in position order leaves each
    // gathered list already sorted.
    QHash<QString, QList<Subtask>> subtasks;
    s = rawPrepare(db, "SELECT task_id, id, title, done FROM subtasks ORDER BY position");
    while (sqlite3_step(s) == SQLITE_ROW)
        subtasks[columnText(s, 0)].append(
            {columnText(s, 1), columnText(s, 2), sqlite3_column_int64(s, 3) == 1});
    sqlite3_finalize(s);

    s = rawPrepare(db, "SELECT id, title, notes, priority, project_id, created_at, completed_at, "
                       "due_at, remind_before FROM tasks "
                       "WHERE completed_at IS NULL OR completed_at >= ?");
    // The cutoff is the start of yesterday, so open tasks and those completed yesterday or today
    // are loaded. With 1,000 tasks that is the 200 open ones and normally the five whose index
    // leaves 1 when divided by 200, not the whole table.
    sqlite3_bind_int64(s, 1, cal.addDays(cal.startOfDay(now), -1));
    out.tasks.clear();
    while (sqlite3_step(s) == SQLITE_ROW) {
        TaskItem t;
        t.id = columnText(s, 0);
        t.title = columnText(s, 1);
        t.notes = columnText(s, 2);
        // A stored number that is no known priority falls back to Normal, so the row is still
        // loaded.
        t.priority = priorityFromRaw(sqlite3_column_int64(s, 3)).value_or(Priority::Normal);
        if (sqlite3_column_type(s, 4) != SQLITE_NULL)
            t.projectId = columnText(s, 4);
        t.createdAt = sqlite3_column_int64(s, 5);
        t.completedAt = columnOpt(s, 6);
        t.dueAt = columnOpt(s, 7);
        t.remindBefore = columnOpt(s, 8);
        // A task without subtasks gets an empty list, because value() returns a default and adds
        // nothing to the hash.
        t.subtasks = subtasks.value(t.id);
        out.tasks.append(t);
    }
    sqlite3_finalize(s);

    s = rawPrepare(db, "SELECT id, name, task_ids FROM task_groups ORDER BY created_at");
    out.groups.clear();
    while (sqlite3_step(s) == SQLITE_ROW)
        out.groups.append({columnText(s, 0), columnText(s, 1), decodeIds(columnText(s, 2))});
    sqlite3_finalize(s);

    s = rawPrepare(db, "SELECT completed_at FROM tasks WHERE completed_at >= ?");
    // Completions reach back 126 days, much further than the task query above, so this needs its
    // own scan. About 500 of 1,000 generated tasks fall inside it.
    sqlite3_bind_int64(s, 1, cal.addDays(now, -126));
    out.completions.clear();
    while (sqlite3_step(s) == SQLITE_ROW)
        out.completions.append(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);

    // The prefix "order:" is six characters long, and mid(6) drops it: "order:today" is stored
    // under "today".
    s = rawPrepare(db, "SELECT key, value FROM settings WHERE key LIKE 'order:%'");
    out.orders.clear();
    while (sqlite3_step(s) == SQLITE_ROW)
        out.orders.insert(columnText(s, 0).mid(6), decodeIds(columnText(s, 1)));
    sqlite3_finalize(s);
}

// Prepares, binds, steps and finalizes on each call, so compiling the SQL is part of the raw
// figure. One step is enough because the statements passed here return no rows. The span points
// into the caller's braced list, which lives until the call ends.
void rawRun(sqlite3* db, const char* sql, std::initializer_list<SqlValue> values)
{
    sqlite3_stmt* s = rawPrepare(db, sql);
    (void)bindValues(s, std::span<const SqlValue>(values.begin(), values.size()));
    sqlite3_step(s);
    sqlite3_finalize(s);
}

// The library may call this function several times while it settles on an iteration count, and
// each call builds a new database before its timed loop. The same d->now is passed every time, so
// the date limits don't move between passes.
void BM_StoreReload(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    for (auto _ : state)
        d->store->reload(d->now);
    state.counters["tasks loaded"] = double(d->store->tasks().size());
}

// Uses the store's own connection and calendar, so both reloads read the same database with the
// same day rules. The counter lets a reader check that they loaded equally many tasks.
void BM_RawReload(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    RawState raw;
    for (auto _ : state)
        rawReload(d->store->handle(), d->store->calendar(), d->now, raw);
    state.counters["tasks loaded"] = double(raw.tasks.size());
}

void BM_StoreAddTask(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    Capture c;
    c.title = QStringLiteral("Нове завдання на завтра");
    c.dueAt = d->now + dayMs;
    for (auto _ : state) {
        const QString id = *d->store->addTask(c);
        // The added row is removed off the clock, so the table doesn't grow and each pass inserts
        // into a set of the same size.
        state.PauseTiming();
        d->store->run("DELETE FROM tasks WHERE id = ?", {id});
        state.ResumeTiming();
    }
}

void BM_RawAddTask(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    sqlite3* db = d->store->handle();
    RawState raw;
    for (auto _ : state) {
        const QString id = makeId();
        rawRun(db,
               "INSERT INTO tasks (id, project_id, title, effort, priority, due_at, "
               "remind_before, created_at) VALUES (?, ?, ?, 1, ?, ?, ?, ?)",
               {id, sqlNull(), QStringLiteral("Нове завдання на завтра"), qint64(2),
                d->now + dayMs, sqlNull(), nowMs()});
        // The reload is timed together with the insert, to match a store change, which includes
        // its reload.
        rawReload(db, d->store->calendar(), nowMs(), raw);
        state.PauseTiming();
        rawRun(db, "DELETE FROM tasks WHERE id = ?", {id});
        state.ResumeTiming();
    }
}

// Copies the loaded open task, so its other fields are those in the database, and swaps its
// subtasks for ten new ones, u0 to u9, the five even ones done. The store's own list is left as it
// was.
TaskItem taskWithTenSubtasks(const Data& d)
{
    TaskItem t;
    for (const TaskItem& candidate : d.store->tasks()) {
        if (candidate.id == d.openTask)
            t = candidate;
    }
    t.subtasks.clear();
    for (int k = 0; k < 10; ++k)
        t.subtasks.append(
            {QStringLiteral("u%1").arg(k), QStringLiteral("Крок %1").arg(k), k % 2 == 0});
    return t;
}

void BM_StoreUpdate10Subtasks(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    TaskItem t = taskWithTenSubtasks(*d);
    int n = 0;
    for (auto _ : state) {
        // The counter makes each title differ from the one stored by the pass before, so each
        // update has a real change to write.
        t.title = QStringLiteral("Редагую %1").arg(++n);
        d->store->update(t);
    }
}

void BM_RawUpdate10Subtasks(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    const TaskItem t = taskWithTenSubtasks(*d);
    sqlite3* db = d->store->handle();
    RawState raw;
    int n = 0;
    for (auto _ : state) {
        // One update, one delete and ten inserts share a transaction, so a pass pays for one
        // commit instead of twelve.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        rawRun(db,
               "UPDATE tasks SET title = ?, notes = ?, priority = ?, project_id = ?, due_at = ?, "
               "remind_before = ? WHERE id = ?",
               {QStringLiteral("Редагую %1").arg(++n), t.notes, qint64(2), sqlNull(),
                sqlOptional(t.dueAt), sqlNull(), t.id});
        // The old subtasks go first: the same ten ids are inserted on every pass and would
        // otherwise meet the rows of the pass before.
        rawRun(db, "DELETE FROM subtasks WHERE task_id = ?", {t.id});
        for (qsizetype k = 0; k < t.subtasks.size(); ++k) {
            const Subtask& s = t.subtasks[k];
            rawRun(db,
                   "INSERT INTO subtasks (id, task_id, title, done, position) "
                   "VALUES (?, ?, ?, ?, ?)",
                   {s.id, t.id, s.title, qint64(s.done), qint64(k)});
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        rawReload(db, d->store->calendar(), nowMs(), raw);
    }
}

void BM_StoreSetDone(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    // Flips on each pass: the first completes the task, the second reopens it, so the figure
    // averages both directions and no pass repeats the state already stored.
    bool done = false;
    for (auto _ : state)
        d->store->setDone(d->openTask, done = !done);
}

void BM_RawSetDone(benchmark::State& state)
{
    auto d = makeData(int(state.range(0)));
    sqlite3* db = d->store->handle();
    RawState raw;
    bool done = false;
    for (auto _ : state) {
        done = !done;
        // Completing writes the current time and reopening writes NULL. Either way the task passes
        // the filter in rawReload, so the number of tasks loaded stays the same.
        rawRun(db, "UPDATE tasks SET completed_at = ? WHERE id = ?",
               {done ? SqlValue(nowMs()) : sqlNull(), d->openTask});
        rawReload(db, d->store->calendar(), nowMs(), raw);
    }
}

} // namespace

// Arg becomes state.range(0), the task count given to makeData. Each store run is registered right
// before its raw twin, so the two figures to compare are printed next to each other.
BENCHMARK(BM_StoreReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAddTask)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawAddTask)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreUpdate10Subtasks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdate10Subtasks)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSetDone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSetDone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// main: store_bench_main.cpp (the program's allocator settings).
