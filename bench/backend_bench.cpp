// The hosted backend's side of a sync push: 10,000 new task rows written by the push's upsert,
// as the loopback peer runs it (the signed-in user's role and claims, row-level security,
// the synced_at trigger, the pull index). The unit that sync benchmarks over the peer are
// measured against. Needs PostgreSQL:
//
//   scripts/with-postgres build/bench/backend_bench
#include "auth.h"
#include "database.h"
#include "rest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace moxiwell::peer;

namespace {

constexpr int rowCount = 10'000;

std::string taskRows()
{
    QJsonArray rows;
    const qint64 t0 = 1'740'000'000'000;
    for (int i = 0; i < rowCount; ++i)
        rows.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)},
                                {"project_id", QStringLiteral("p%1").arg(i % 100)},
                                {"title", QStringLiteral("Завдання %1").arg(i)},
                                {"notes", QString()},
                                {"effort", 1},
                                {"priority", 2},
                                {"created_at", t0 + i},
                                {"completed_at", i % 3 == 0 ? QJsonValue(t0 + i + 60'000) : QJsonValue()},
                                {"due_at", i % 2 == 0 ? QJsonValue(t0 + 86'400'000) : QJsonValue()},
                                {"remind_before", QJsonValue()},
                                {"repeat", QJsonValue()},
                                {"updated_at", t0 + i},
                                {"deleted_at", QJsonValue()}});
    return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString();
}

void BM_InsertTenThousandTasks(benchmark::State& state)
{
    const ScratchDatabase database(MOXIWELL_BACKEND_SCHEMA);
    Connection db(database.conninfo());
    const std::string userId = userFor(db, "google", "bench-user", "bench@example.org", "Bench");
    const Caller caller{"authenticated",
                        R"({"role":"authenticated","sub":")" + userId + R"("})"};
    Request request;
    request.method = "POST";
    request.query = {{"on_conflict", "user_id,id"}};
    request.prefer = "resolution=merge-duplicates,return=minimal";
    request.body = taskRows();
    for (auto _ : state) {
        const Reply reply = rest(db, caller, "POST", "/tasks", request);
        if (reply.status != 201) {
            state.SkipWithError(reply.body.c_str());
            break;
        }
        state.PauseTiming();
        db.script("truncate public.tasks");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_InsertTenThousandTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
