// Times the stock bills on a year of them:
//   bench_stock [--part bills|recipe|views|usage] [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--runs N]
// --part picks the figures (default bills); the other parts live in their own files.
// SQLite: PATH is the database file (default /tmp/bench_stock.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_stock) is dropped and made again.
// The year: 2,000 goods, 5 stores, 20,000 audited bills of 1 to 20 lines over the
// eleven kinds. Timed: saving a new 50-line bill, its audit and its reversal,
// and the browser's list of receipts over two days; median, p95 and worst.
#include "BenchDatabase.h"
#include "BenchParts.h"
#include "Clock.h"
#include "Db.h"
#include "StockBills.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

using namespace zq;
using namespace zq::stock;

namespace {

bool fail(const QString &what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(error));
    return false;
}

const QDate kFirstDay(2025, 12, 16);

bool fillYear(Db &db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return fail("begin", db.lastError());
    QString error;
    if (!bench::fillStockYear(db, kFirstDay, &error))
        return fail("fill", error);
    if (!tx.commit())
        return fail("commit", db.lastError());
    db.optimize();
    // A live server's autovacuum would have analysed the year by now.
    if (db.engine() == Engine::PostgreSQL && !db.execRaw("ANALYZE"))
        return fail("analyze", db.lastError());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Engine engine = Engine::SQLite;
    QString target, pgName = QStringLiteral("zq_bench_stock"), part = QStringLiteral("bills");
    int runs = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString k = args.at(i), v = args.at(i + 1);
        if (k == "--engine")
            engine = v == "pg" ? Engine::PostgreSQL : Engine::SQLite;
        else if (k == "--db")
            target = v;
        else if (k == "--pgname")
            pgName = v;
        else if (k == "--runs")
            runs = qMax(1, v.toInt());
        else if (k == "--part")
            part = v;
    }
    if (target.isEmpty())
        target = engine == Engine::SQLite ? QStringLiteral("/tmp/bench_stock.db") : qEnvironmentVariable("ZQ_TEST_PG");
    const bench::StockBenchArgs partArgs{engine, target, pgName, runs};
    if (part == QLatin1String("recipe"))
        return bench::runRecipeBench(partArgs);
    if (part == QLatin1String("views"))
        return bench::runViewsBench(partArgs);
    if (part == QLatin1String("usage"))
        return bench::runUsageBench(partArgs);

    Db db;
    QString error;
    if (!bench::openBenchDatabase(engine, target, pgName, false, db, &error))
        return fail("open", error) ? 0 : 1;
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fillYear(db))
        return 1;
    std::printf("engine %s: %d goods, %d stores, %d bills (filled in %.1f s)\n",
                engine == Engine::SQLite ? "sqlite" : "pg", bench::kYearGoods, bench::kYearStores, bench::kYearBills, fillTimer.elapsed() / 1000.0);

    FixedClock clock(QDateTime(kFirstDay.addDays(365), QTime(9, 0)));
    StockBills svc(db, clock);
    const QList<StockGoods> goods = svc.goodsForBills();
    const auto rights = [](int) { return 0xFFFF; };
    std::vector<qint64> saves, audits, reversals, lists;
    QRandomGenerator rng(7);
    QElapsedTimer t;
    for (int r = 0; r < runs; ++r) {
        StockBill b = svc.newBill(r % 2 ? 4 : 2, QStringLiteral("管理员"));
        b.storeId = 1;
        b.storeIdO = 2;
        const int start = int(rng.bounded(goods.size() - 50));
        for (int l = 0; l < 50; ++l)
            StockBills::AddGoodsLine(b, goods.at(start + l), Money::fromInt(1 + l % 7), Money::fromInt(l % 3), Money(), false);
        t.start();
        const StockResult s = svc.save(b, RightSave, QStringLiteral("1"));
        saves.push_back(t.nsecsElapsed());
        if (!s.ok)
            return fail("save", s.messageId + " " + s.text) ? 0 : 1;
        t.start();
        PostResult p = svc.post(b.bno, 1, QStringLiteral("管理员"), rights);
        audits.push_back(t.nsecsElapsed());
        if (!p.posted())
            return fail("audit", p.text) ? 0 : 1;
        t.start();
        p = svc.post(b.bno, 2, QStringLiteral("管理员"), rights);
        reversals.push_back(t.nsecsElapsed());
        if (!p.posted())
            return fail("reversal", p.text) ? 0 : 1;
        const QDate to = kFirstDay.addDays(1 + int(rng.bounded(360)));
        t.start();
        const auto rows = svc.list(2, to.addDays(-1), to);
        lists.push_back(t.nsecsElapsed());
        if (rows.isEmpty() && !svc.error().isEmpty())
            return fail("list", svc.error()) ? 0 : 1;
    }
    bool ok = true;
    const auto report = [&](const char *what, const std::vector<qint64> &ns, double limit) {
        const bench::Figures f = bench::figures(ns);
        std::printf("%s: median %.2f ms, p95 %.2f ms, worst %.2f ms (%d runs; limit p95 %.0f ms)\n", what, f.medianMs,
                    f.p95Ms, f.worstMs, int(ns.size()), limit);
        ok = ok && f.p95Ms <= limit;
    };
    report("save of a new 50-line bill", saves, 50);
    report("audit of a 50-line bill", audits, 50);
    report("reversal of a 50-line bill", reversals, 50);
    report("browser list over two days", lists, 200);
    return ok ? 0 : 2;
}
