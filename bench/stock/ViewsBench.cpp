// The stock views over 2,000 goods in 5 stores: the store stock view, the goods
// stock quantities and the count sheet (every stock row each), and the in/out
// history over one month of a year of 20,000 audited bills of 1 to 20 lines and
// 120,000 sales consumption rows; median, p95 and worst.
#include "BenchDatabase.h"
#include "BenchParts.h"
#include "Dates.h"
#include "Db.h"
#include "Money.h"
#include "StockBillKinds.h"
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

constexpr int kGoods = 2000, kStores = 5, kBills = 20000, kSales = 120000;
const QDate kFirstDay(2025, 12, 16);

bool fail(const char *what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(error));
    return false;
}

bool fill(Db &db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return fail("begin", db.lastError());
    for (int s = 1; s <= kStores; ++s)
        if (!db.exec("INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {QString("S%1").arg(s), QString("仓库%1").arg(s)}))
            return fail("store", db.lastError());
    for (int c = 1; c <= 20; ++c)
        if (!db.exec("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, 1)",
                     {QString("%1").arg(c, 2, 10, QChar('0')), QString("类别%1").arg(c)}))
            return fail("category", db.lastError());
    for (int g = 1; g <= kGoods; ++g)
        if (!db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, CodeBar, B_ChuPinTypeAut_ID, Unit1, Unit2, Rate2, Price, isStore) "
                     "VALUES (?, ?, ?, ?, '个', '箱', 12, ?, 1)",
                     {QString("G%1").arg(g, 5, 10, QChar('0')), QString("货品%1").arg(g),
                      QString("69%1").arg(g, 11, 10, QChar('0')), 1 + g % 20, Money::fromRaw(10000 + g).toDb()}))
            return fail("goods", db.lastError());
    QRandomGenerator rng(26);
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};
    const QString head = "INSERT INTO BillMaster (BNo, BDate, Operator, SheMan, B_StoreAut_ID, B_StoreAut_ID_O, BillType, "
                         "IOType, isShenHe) VALUES (?, ?, '管理员', '管理员', ?, ?, ?, ?, 1)";
    const QString line = "INSERT INTO BillDetail (BillType, BNo, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Rate_1, UPrice_1, "
                         "Amount_1, Total_1, Amount_2, Amount, YTotal, Total) "
                         "VALUES (?, ?, ?, ?, ?, '个', 1, 1, ?, ?, ?, ?, ?, ?)";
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
            if (!db.exec(line, {kind, bno, g, QString("G%1").arg(g, 5, 10, QChar('0')), QString("货品%1").arg(g), q, q,
                                Money::fromInt(l % 3).toDb(), q, q, q}))
                return fail("line", db.lastError());
        }
    }
    const QString sale = "INSERT INTO tmpBOMStore (BillAut_ID, X_Date, GAut_ID, G_Unit, GAmount, B_StoreAut_ID, isCal) "
                         "VALUES (?, ?, ?, '个', ?, ?, 1)";
    for (int s = 0; s < kSales; ++s) {
        const QDateTime when(kFirstDay.addDays(s * 365 / kSales), QTime(11 + s % 10, s % 60));
        if (!db.exec(sale, {s + 1, dates::toDb(when), 1 + int(rng.bounded(kGoods)), Money::fromRaw(2500).toDb(),
                            1 + int(rng.bounded(kStores))}))
            return fail("sale", db.lastError());
    }
    if (!db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, Amount2, Amount3) "
                 "SELECT s.Aut_ID, s.S_ID, s.S_Name, g.Aut_ID, g.C_ID, g.C_Name, g.Unit1, 100, 3, 0 FROM B_Store s, B_ChuPin g WHERE 1 = 1"))
        return fail("stock", db.lastError());
    if (!tx.commit())
        return fail("commit", db.lastError());
    db.optimize();
    if (db.engine() == Engine::PostgreSQL && !db.execRaw("ANALYZE"))
        return fail("analyze", db.lastError());
    return true;
}

} // namespace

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
    const int runs = std::min(args.runs, 100);
    for (int r = 0; r < runs; ++r) {
        ViewRows rows;
        t.start();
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
        q.from = kFirstDay.addDays(int(rng.bounded(330)));
        q.to = q.from.addMonths(1).addDays(-1);
        t.start();
        if (!views.history(q, &rows) || rows.rows.isEmpty())
            return fail("history", views.error()) ? 0 : 1;
        history.push_back(t.nsecsElapsed());
        historyRows += size_t(rows.rows.size());
    }
    bool ok = true;
    const auto report = [&](const char *what, std::vector<qint64> ns, double limit) {
        std::sort(ns.begin(), ns.end());
        const double median = ns[ns.size() / 2] / 1e6;
        const double p95 = ns[std::min(ns.size() - 1, size_t(double(ns.size()) * 0.95))] / 1e6;
        std::printf("%s: median %.2f ms, p95 %.2f ms, worst %.2f ms (%d runs; limit p95 %.0f ms)\n", what, median, p95,
                    ns.back() / 1e6, int(ns.size()), limit);
        ok = ok && p95 <= limit;
    };
    report("store stock view, 10,000 rows", store, 200);
    report("goods stock quantities, 10,000 rows", stock, 200);
    report("count sheet, 10,000 rows", sheet, 200);
    std::printf("history: %.0f rows a month on average\n", double(historyRows) / runs);
    report("in/out history over a month", history, 500);
    return ok ? 0 : 2;
}

} // namespace bench
