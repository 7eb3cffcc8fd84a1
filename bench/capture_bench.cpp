// The capture parser runs on every keystroke. Target: under 20 µs a ten-word line with 15
// categories, under 40 µs with 200.
#include "model/calendar.h"
#include "model/capture.h"

#include <benchmark/benchmark.h>

using namespace moxiwell;

namespace {

QList<Project> makeCategories(int n)
{
    QList<Project> out;
    for (int i = 0; i < n; ++i)
        out.append({QString::number(i), QStringLiteral("Категорія %1").arg(i), "#3B82F6", "tag"});
    out.append({"work", "Робота", "#3B82F6", "briefcase"});
    return out;
}

void BM_ParseTenWords(benchmark::State& state)
{
    const Calendar cal(QStringLiteral("Europe/Kyiv"));
    const QList<Project> cats = makeCategories(static_cast<int>(state.range(0)) - 1);
    const QString line = QStringLiteral("купити хліб молоко завтра о 9 #роб ! для дому");
    const qint64 now = cal.setTime(cal.dateFromYmd(2025, 3, 15), 10, 0);
    for (auto _ : state) {
        Capture c = Capture::parse(line, cats, now, cal);
        benchmark::DoNotOptimize(c);
    }
}

} // namespace

BENCHMARK(BM_ParseTenWords)->Arg(15)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
