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
#include "Dates.h"
#include "Db.h"
#include "StockBills.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zq;
using namespace zq::stock;

namespace {

struct Figures {
    double medianMs = 0, p95Ms = 0, worstMs = 0;
};

Figures figures(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    Figures f;
    if (ns.empty())
        return f;
    f.medianMs = ns[ns.size() / 2] / 1e6;
    f.p95Ms = ns[std::min(ns.size() - 1, size_t(double(ns.size()) * 0.95))] / 1e6;
    f.worstMs = ns.back() / 1e6;
    return f;
}

bool fail(const QString &what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(error));
    return false;
}

constexpr int kGoods = 2000, kStores = 5, kBills = 20000;
const QDate kFirstDay(2025, 12, 16);

bool fillYear(Db &db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return fail("begin", db.lastError());
    for (int s = 1; s <= kStores; ++s)
        if (!db.exec("INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {QString("S%1").arg(s), QString("仓库%1").arg(s)}))
            return fail("store", db.lastError());
    for (int g = 1; g <= kGoods; ++g)
        if (!db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, CodeBar, Unit1, Unit2, Rate2, Price, isStore) "
                     "VALUES (?, ?, ?, '个', '箱', 12, ?, 1)",
                     {QString("G%1").arg(g, 5, 10, QChar('0')), QString("货品%1").arg(g), QString("69%1").arg(g, 11, 10, QChar('0')),
                      Money::fromRaw(10000 + g).toDb()}))
            return fail("goods", db.lastError());
    QRandomGenerator rng(26);
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
    const QString head = "INSERT INTO BillMaster (BNo, BDate, Operator, SheMan, B_StoreAut_ID, B_StoreAut_ID_O, BillType, "
                         "IOType, isShenHe) VALUES (?, ?, '管理员', '管理员', ?, ?, ?, ?, 1)";
    const QString line = "INSERT INTO BillDetail (BillType, BNo, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Rate_1, UPrice_1, "
                         "Amount_1, Total_1, Amount, YTotal, Total) VALUES (?, ?, ?, ?, ?, '个', 1, 1, ?, ?, ?, ?, ?)";
    for (int b = 0; b < kBills; ++b) {
        const int kind = kinds[b % 11];
        const QString bno = QString("Y%1").arg(b, 7, 10, QChar('0'));
        const QDate day = kFirstDay.addDays(b * 365 / kBills);
        const int store = 1 + int(rng.bounded(kStores));
        if (!db.exec(head, {bno, dates::toDb(QDateTime(day, QTime(0, 0))), store, 1 + store % kStores, kind,
                            StockBillKinds::byKind(kind)->ioType}))
            return fail("bill", db.lastError());
        const int lines = 1 + int(rng.bounded(20));
        for (int l = 0; l < lines; ++l) {
            const int g = 1 + int(rng.bounded(kGoods));
            const QVariant q = Money::fromInt(1 + l).toDb();
            if (!db.exec(line, {kind, bno, g, QString("G%1").arg(g, 5, 10, QChar('0')), QString("货品%1").arg(g), q, q, q, q, q}))
                return fail("line", db.lastError());
        }
    }
    // Stock of every goods in every store.
    if (!db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, Amount2, Amount3) "
                 "SELECT s.Aut_ID, s.S_ID, s.S_Name, g.Aut_ID, g.C_ID, g.C_Name, g.Unit1, 100, 0, 0 FROM B_Store s, B_ChuPin g WHERE 1 = 1"))
        return fail("stock", db.lastError());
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
                engine == Engine::SQLite ? "sqlite" : "pg", kGoods, kStores, kBills, fillTimer.elapsed() / 1000.0);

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
        const Figures f = figures(ns);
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
