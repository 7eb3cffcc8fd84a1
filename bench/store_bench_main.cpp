// The entry of the store benchmarks: the allocator is set up as the program sets it, so the
// figures are the ones the program sees.
#include "qt_bench_main.h"

int main(int argc, char** argv)
{
    moxiwell::keepFreedMemoryForReuse();
    return moxiwell::bench::runBenchmarks(argc, argv);
}
