// The main() of the benchmark programs: freed memory kept for reuse (as the program does),
// then Google Benchmark's usual run; for the programs that need a Qt application, the
// offscreen platform unless one is chosen and the application made in between.
#pragma once

#include "model/memory.h"

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace moxiwell::bench {

// Google Benchmark's usual run, once the allocator (and any application) is set up.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// App is QGuiApplication, or QApplication for views that need widgets.
template <typename App>
int runQtBenchmarks(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return runBenchmarks(argc, argv);
}

} // namespace moxiwell::bench
