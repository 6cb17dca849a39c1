#include "BenchParts.h"

#include <cstdio>

namespace bench {

int runRecipeBench(const StockBenchArgs &)
{
    std::fprintf(stderr, "not built yet\n");
    return 1;
}

} // namespace bench
