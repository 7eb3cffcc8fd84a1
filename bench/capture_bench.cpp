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

// A pasted line of 1,000 tags against 200 long names: each name's character boundaries are
// found once, not once per tag.
void BM_ParseThousandTags(benchmark::State& state)
{
    const Calendar cal(QStringLiteral("Europe/Kyiv"));
    QList<Project> cats;
    for (int i = 0; i < 200; ++i)
        cats.append({QString::number(i),
                     QStringLiteral("Довга назва категорії номер %1 ").arg(i).repeated(8),
                     "#3B82F6", "tag"});
    QStringList words;
    for (int i = 0; i < 1000; ++i)
        words.append(i % 2 ? QStringLiteral("#довга") : QStringLiteral("#немає%1").arg(i));
    const QString line = words.join(QLatin1Char(' '));
    const qint64 now = cal.setTime(cal.dateFromYmd(2025, 3, 15), 10, 0);
    for (auto _ : state) {
        Capture c = Capture::parse(line, cats, now, cal);
        benchmark::DoNotOptimize(c);
    }
}

} // namespace

BENCHMARK(BM_ParseTenWords)->Arg(15)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseThousandTags)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
