#pragma once
#include "Db.h"

#include <QString>

namespace bench {

struct StockBenchArgs {
    zq::Engine engine = zq::Engine::SQLite;
    QString target;   // SQLite file or PostgreSQL conninfo
    QString pgName;   // PostgreSQL database made afresh
    int runs = 200;
};

// Each returns 0 when every figure is within its limit, 2 when one is not, 1 on failure.
int runRecipeBench(const StockBenchArgs &args);   // RecipeBench.cpp
int runViewsBench(const StockBenchArgs &args);    // ViewsBench.cpp
int runUsageBench(const StockBenchArgs &args);    // UsageBench.cpp

} // namespace bench
