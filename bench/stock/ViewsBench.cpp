// The stock views over 2,000 goods in 5 stores: the store stock view, the goods
// stock quantities and the count sheet (every stock row each), and the in/out
// history over one month of a year of 20,000 audited bills of 1 to 20 lines and
// 120,000 sales consumption rows; median, p95 and worst.
#include "BenchDatabase.h"
#include "BenchParts.h"
#include "Dates.h"
#include "Db.h"
#include "Money.h"
#include "StockViews.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zq;
using namespace zq::stock;

namespace bench {

namespace {

// The first three follow the constants fillStockYear() fills by, so the row counts checked below
// stay in step with the data.
constexpr int kGoods = kYearGoods, kStores = kYearStores, kBills = kYearBills, kSales = 120000;
const QDate kFirstDay(2025, 12, 16);

// Always returns false, so the callers' "fail(...) ? 0 : 1" always yields 1.
bool fail(const char *what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(error));
    return false;
}

// Wraps the shared year and the sales rows in one transaction, so the views are not timed on a
// part of the data.
bool fill(Db &db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return fail("begin", db.lastError());
    QString error;
    if (!fillStockYear(db, kFirstDay, &error))
        return fail("fill", error);
    QRandomGenerator rng(27);
    const QString sale = "INSERT INTO tmpBOMStore (BillAut_ID, X_Date, GAut_ID, G_Unit, GAmount, B_StoreAut_ID, isCal) "
                         "VALUES (?, ?, ?, '个', ?, ?, 1)";
    for (int s = 0; s < kSales; ++s) {
        // Sales run in date order from day 0 to day 364. Hour and minute both come from s: sale 75
        // is at 16:15 on the first day.
        const QDateTime when(kFirstDay.addDays(s * 365 / kSales), QTime(11 + s % 10, s % 60));
        if (!db.exec(sale, {s + 1, dates::toDb(when), 1 + int(rng.bounded(kGoods)), Money::fromRaw(2500).toDb(),
                            1 + int(rng.bounded(kStores))}))
            return fail("sale", db.lastError());
    }
    if (!tx.commit())
        return fail("commit", db.lastError());
    db.optimize();
    // PostgreSQL gets its planner statistics here, after the commit, so that they cover the new
    // rows before the timing starts.
    if (db.engine() == Engine::PostgreSQL && !db.execRaw("ANALYZE"))
        return fail("analyze", db.lastError());
    return true;
}

} // namespace

// Returns 0 when the p95 figures keep their limits, 1 on a failure and 2 when a limit is missed.
// The timings include building the rows in memory, as the views fill a ViewRows.
int runViewsBench(const StockBenchArgs &args)
{
    Db db;
    QString error;
    if (!openBenchDatabase(args.engine, args.target, args.pgName, false, db, &error))
        return fail("open", error) ? 0 : 1;
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fill(db))
        return 1;
    std::printf("engine %s: %d goods in %d stores, %d bills, %d sales rows (filled in %.1f s)\n",
                args.engine == Engine::SQLite ? "sqlite" : "pg", kGoods, kStores, kBills, kSales,
                fillTimer.elapsed() / 1000.0);

    StockViews views(db);
    std::vector<qint64> store, stock, sheet, history;
    size_t historyRows = 0;
    QRandomGenerator rng(9);
    QElapsedTimer t;
    // At 100 runs p95 is the 96th smallest time, so four slower runs do not affect the verdict.
    const int runs = std::min(args.runs, 100);
    for (int r = 0; r < runs; ++r) {
        ViewRows rows;
        t.start();
        // Expects 2,000 times 5, or 10,000 rows; a view that drops or doubles rows ends the run
        // instead of passing with a good time.
        if (!views.storeSums({}, &rows) || rows.rows.size() != kGoods * kStores)
            return fail("store stock", views.error()) ? 0 : 1;
        store.push_back(t.nsecsElapsed());
        t.start();
        if (!views.goodsStock(&rows) || rows.rows.size() != kGoods * kStores)
            return fail("goods stock", views.error()) ? 0 : 1;
        stock.push_back(t.nsecsElapsed());
        t.start();
        if (!views.countSheet(&rows) || rows.rows.size() != kGoods * kStores)
            return fail("count sheet", views.error()) ? 0 : 1;
        sheet.push_back(t.nsecsElapsed());
        HistoryQuery q;
        // Starts at most 329 days in, so a month of up to 31 days ends by day 359, inside the
        // filled year. A start on 16 December gives an end on 15 January.
        q.from = kFirstDay.addDays(int(rng.bounded(330)));
        q.to = q.from.addMonths(1).addDays(-1);
        t.start();
        // The bills and sales cover the whole year, so an empty month counts as a failure.
        if (!views.history(q, &rows) || rows.rows.isEmpty())
            return fail("history", views.error()) ? 0 : 1;
        history.push_back(t.nsecsElapsed());
        historyRows += size_t(rows.rows.size());
    }
    bool ok = true;
    const auto report = [&](const char *what, const std::vector<qint64> &ns, double limit) {
        const Figures f = figures(ns);
        std::printf("%s: median %.2f ms, p95 %.2f ms, worst %.2f ms (%d runs; limit p95 %.0f ms)\n", what, f.medianMs,
                    f.p95Ms, f.worstMs, int(ns.size()), limit);
        // Each view is held to its own limit; one miss sets the exit code, yet the later figures
        // are still printed.
        ok = ok && f.p95Ms <= limit;
    };
    report("store stock view, 10,000 rows", store, 200);
    report("goods stock quantities, 10,000 rows", stock, 200);
    report("count sheet, 10,000 rows", sheet, 200);
    // main() keeps runs at 1 or more, so the divisor is not zero.
    std::printf("history: %.0f rows a month on average\n", double(historyRows) / runs);
    report("in/out history over a month", history, 500);
    return ok ? 0 : 2;
}

} // namespace bench
