// The main() of the benchmark programs that need a Qt application: freed memory kept for
// reuse (as the program does), the offscreen platform unless one is chosen, then Google
// Benchmark's usual run.
#pragma once

#include "model/memory.h"

#include <benchmark/benchmark.h>

namespace moxiwell::bench {

// App is QGuiApplication, or QApplication for views that need widgets.
template <typename App>
int runQtBenchmarks(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace moxiwell::bench
