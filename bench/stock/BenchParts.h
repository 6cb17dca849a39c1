#pragma once
#include "Db.h"

#include <QDate>
#include <QString>

#include <vector>

namespace bench {

struct StockBenchArgs {
    zq::Engine engine = zq::Engine::SQLite;
    QString target;   // SQLite file or PostgreSQL conninfo
    QString pgName;   // PostgreSQL database made afresh
    int runs = 200;
};

// Median, 95th percentile and worst of timings in nanoseconds, in milliseconds.
struct Figures {
    double medianMs = 0, p95Ms = 0, worstMs = 0;
};
Figures figures(std::vector<qint64> ns);

// The stock year both the bills and the views figures read: 2,000 goods in 20
// categories, 5 stores, 20,000 audited bills of 1 to 20 lines over the eleven
// kinds from firstDay on, and stock of every goods in every store.
constexpr int kYearGoods = 2000, kYearStores = 5, kYearBills = 20000;
bool fillStockYear(zq::Db &db, const QDate &firstDay, QString *error);

// Each returns 0 when every figure is within its limit, 2 when one is not, 1 on failure.
int runRecipeBench(const StockBenchArgs &args);   // RecipeBench.cpp
int runViewsBench(const StockBenchArgs &args);    // ViewsBench.cpp
int runUsageBench(const StockBenchArgs &args);    // UsageBench.cpp

} // namespace bench
