// The entry of the store benchmarks: the allocator is set up as the program sets it, so the
// figures are the ones the program sees.
#include "model/memory.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    moxiwell::keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
