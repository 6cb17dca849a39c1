#include "BenchParts.h"

#include <cstdio>

namespace bench {

int runUsageBench(const StockBenchArgs &)
{
    std::fprintf(stderr, "not built yet\n");
    return 1;
}

} // namespace bench
