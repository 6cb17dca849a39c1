// The usage reports over one month: the dish report and the kitchen report
// (detail and summary) and the analysis with its shortage and overflow lists.
// Data: 5 kitchens and stores, 300 dishes of three materials each out of 500,
// two months of sales (25,000 sold lines a month, 75,000 recipe rows), two
// requisitions and a return a kitchen a day, stock rows with limits.
#include "BenchDatabase.h"
#include "BenchParts.h"
#include "Dates.h"
#include "Db.h"
#include "StockUsage.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zq;
using namespace zq::stock;

namespace bench {

namespace {

// The constant false lets a caller print and return in one statement; runUsageBench uses the comma
// operator to turn it into exit code 1.
bool failed(const char *what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(error));
    return false;
}

// Rows go out a hundred to a statement.
class BatchInsert {
public:
    // Keeps a reference to db, which must outlive the batch. The number of columns must match both
    // the list in head and the length of the rows added, since the placeholders are built from it.
    BatchInsert(Db &db, QString head, int columns) : m_db(db), m_head(std::move(head)), m_columns(columns) {}
    // Returns false only when this row filled the batch and sending it failed; the message has
    // been printed by then. Up to 99 rows can stay waiting, and nothing sends them on destruction,
    // so the owner has to call flush() at the end.
    bool add(const QVariantList &row)
    {
        m_values += row;
        if (++m_rows == 100)
            return flush();
        return true;
    }
    bool flush()
    {
        if (m_rows == 0)
            return true;
        // Builds one group of placeholders and repeats it for each row: three rows of two columns
        // end in VALUES (?,?),(?,?),(?,?). The widest table here has 14 columns, so a full
        // statement binds 1,400 values.
        const QString one = QLatin1Char('(') + QStringList(m_columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        const QString sql = m_head + QStringLiteral(" VALUES ") + QStringList(m_rows, one).join(QLatin1Char(','));
        const bool ok = m_db.exec(sql, m_values);
        // The batch is emptied even when the insert failed, so a later flush does not send the
        // same rows again.
        m_values.clear();
        m_rows = 0;
        return ok || failed("insert", m_db.lastError());
    }

private:
    Db &m_db;
    QString m_head;
    int m_columns;
    QVariantList m_values;
    int m_rows = 0;
};

// The ids and the modulo arithmetic in fill() build on these counts: dishes are shared out among
// the kitchens and recipes wrap round the materials.
constexpr int kKitchens = 5, kMaterials = 500, kDishes = 300, kLinesPerMonth = 25000;
const QDate kMonth(2026, 11, 1);

// Writes everything in one transaction and commits only after the last batch has gone out. Ids are
// set explicitly (kitchens from 1, stores from 1001, materials from 100001), so later rows can
// refer to them without reading them back.
bool fill(Db &db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return failed("begin", db.lastError());
    QRandomGenerator rng(11);
    for (int k = 1; k <= kKitchens; ++k) {
        if (!db.exec("INSERT INTO B_Store (Aut_ID, S_ID, S_Name) VALUES (?, ?, ?)",
                     {1000 + k, QStringLiteral("B%1").arg(k), QStringLiteral("仓库%1").arg(k)})
            || !db.exec("INSERT INTO B_DepartMentChuPin (Aut_ID, DepC_ID, DepCName, B_StoreAut_ID) VALUES (?, ?, ?, ?)",
                        {k, QStringLiteral("K%1").arg(k), QStringLiteral("厨部%1").arg(k), 1000 + k}))
            return failed("kitchens", db.lastError());
    }
    BatchInsert goods(db, "INSERT INTO B_ChuPin (Aut_ID, C_ID, C_Name, Unit1, Unit2, Rate2, Price, isStore, isMertic, "
                          "MinStoreSum, MaxStoreSum)", 11);
    // Every third material gets a minimum of 0 and every fourth a maximum of 0, the rest 50 and
    // 400; material 12 has 0 for both. The limit lists thus meet goods with and without such
    // values.
    for (int g = 1; g <= kMaterials; ++g)
        if (!goods.add({100000 + g, QStringLiteral("M%1").arg(g, 4, 10, QLatin1Char('0')), QStringLiteral("物料%1").arg(g),
                        QStringLiteral("斤"), QStringLiteral("箱"), Money::fromInt(10).toDb(),
                        Money::fromRaw(10000 + g * 100).toDb(), 1, 1, Money::fromInt(g % 3 ? 50 : 0).toDb(),
                        Money::fromInt(g % 4 ? 400 : 0).toDb()}))
            return false;
    // 500 materials make exactly five full batches, so nothing is left to send here; with a count
    // that is no multiple of 100 this call writes the remainder.
    if (!goods.flush())
        return false;
    BatchInsert stock(db, "INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3)", 5);
    for (int k = 1; k <= kKitchens; ++k)
        for (int g = 1; g <= kMaterials; ++g)
            if (!stock.add({1000 + k, 100000 + g, Money::fromInt(rng.bounded(200)).toDb(),
                            Money::fromInt(rng.bounded(40)).toDb(), Money().toDb()}))
                return false;
    if (!stock.flush())
        return false;

    BatchInsert lines(db, "INSERT INTO XFDetail (Aut_ID, SPrice, Amount, Total)", 4);
    BatchInsert bom(db, "INSERT INTO tmpBOMStore (BillAut_ID, B_ChuPinTypeAut_ID, CC_ID, CC_Name, Unit, CAmount, X_Date, "
                        "GAut_ID, G_ID, G_Name, G_Unit, GAmount, B_DepartMentChuPinAut_ID, isCal)", 14);
    // Runs on through both months so that ids do not repeat: the first month takes 1 to 25,000,
    // the second 25,001 to 50,000. The recipe rows carry the same id as their sold line.
    qint64 lineId = 0;
    // Month -1 is October, month 0 the November that is measured. The earlier month gives the
    // reports rows outside their date range to leave out.
    for (int month = -1; month <= 0; ++month) {
        const QDate first = kMonth.addMonths(month);
        const int days = first.daysInMonth();
        for (int i = 0; i < kLinesPerMonth; ++i) {
            // Deals the lines out to the days in turn, 833 or 834 a day in a month of 30 days, at
            // times from 10:00 to 21:59.
            const QDateTime at(first.addDays(i % days), QTime(10 + int(rng.bounded(12)), int(rng.bounded(60))));
            const int dish = int(rng.bounded(kDishes));
            // Depends on the dish alone, so a dish is always made in the same kitchen.
            const int kitchen = 1 + dish % kKitchens;
            const Money qty = Money::fromInt(1 + rng.bounded(3));
            ++lineId;
            if (!lines.add({lineId, Money::fromInt(20).toDb(), qty.toDb(), (qty * 20).toDb()}))
                return false;
            for (int r = 0; r < 3; ++r) {
                // Dish 0 uses materials 1, 2 and 3; dish 166 uses 499, 500 and then 1, where the
                // modulo wraps. From there on materials are shared between dishes.
                const int g = 1 + (dish * 3 + r) % kMaterials;
                // The sold quantity is repeated on the three recipe rows of a line, and the
                // material amount grows with it.
                if (!bom.add({lineId, 1 + dish % 10, QStringLiteral("D%1").arg(dish, 3, 10, QLatin1Char('0')),
                              QStringLiteral("菜品%1").arg(dish), QStringLiteral("份"), qty.toDb(), dates::toDb(at),
                              100000 + g, QStringLiteral("M%1").arg(g, 4, 10, QLatin1Char('0')),
                              QStringLiteral("物料%1").arg(g), QStringLiteral("斤"),
                              qty.mul(Money::fromRaw(2500)).toDb(), kitchen, 1}))
                    return false;
            }
        }
        // Two requisitions and a return a kitchen a day, twenty lines each.
        BatchInsert heads(db, "INSERT INTO BillMaster (BNo, BillType, BDate, B_DepMentChuPinAut_ID, isShenHe, isRed, IOType)", 7);
        BatchInsert details(db, "INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Amount_1, "
                                "Amount_2, Rate_2)", 9);
        for (int d = 0; d < days; ++d)
            for (int k = 1; k <= kKitchens; ++k)
                for (int b = 0; b < 3; ++b) {
                    // Bills 0 and 1 of the day are the requisitions, kind 10; bill 2 is the
                    // return, kind 11.
                    const int kind = b < 2 ? 10 : 11;
                    // Month, two-digit day, kitchen and bill make the number unique: the second
                    // bill of kitchen 2 on the fifth day of the measured month is U10421.
                    const QString bno = QStringLiteral("U%1%2%3%4").arg(month + 1).arg(d, 2, 10, QLatin1Char('0')).arg(k).arg(b);
                    if (!heads.add({bno, kind, dates::toDb(QDateTime(first.addDays(d), QTime(8 + b, 0))), k, 1, 0, -1}))
                        return false;
                    for (int l = 0; l < 20; ++l) {
                        // Kitchen 1 draws on materials 61 to 120, kitchen 2 on 121 to 180 and so
                        // on. Steps of three offset by b keep the day's three bills apart: 61, 64,
                        // 67 against 62, 65, 68.
                        const int g = 1 + (k * 60 + l * 3 + b) % kMaterials;
                        if (!details.add({bno, kind, 100000 + g, QStringLiteral("M%1").arg(g, 4, 10, QLatin1Char('0')),
                                          QStringLiteral("物料%1").arg(g), QStringLiteral("斤"),
                                          Money::fromInt(1 + l % 5).toDb(), Money::fromInt(l % 2).toDb(),
                                          Money::fromInt(10).toDb()}))
                            return false;
                    }
                }
        // Both batches end with this pass of the loop, so their remainder must go out now: 450
        // bill heads in a month of 30 days leave 50 unsent.
        if (!heads.flush() || !details.flush())
            return false;
    }
    if (!lines.flush() || !bom.flush())
        return false;
    if (!tx.commit())
        return failed("commit", db.lastError());
    // Runs after the commit so that the planner's statistics describe the filled tables before
    // anything is timed.
    if (!db.execRaw(QStringLiteral("ANALYZE")))
        return failed("analyze", db.lastError());
    return true;
}

} // namespace

// Returns 0 when the three p95 figures are within 500 ms, 1 when opening, filling or a query
// fails, and 2 when a figure is over the limit.
int runUsageBench(const StockBenchArgs &args)
{
    Db db;
    QString error;
    // A database of its own, so that the other parts' data stays as they left it.
    const QString target = args.engine == Engine::SQLite ? args.target + QStringLiteral(".usage") : args.target;
    if (!openBenchDatabase(args.engine, target, args.pgName + QStringLiteral("_usage"), false, db, &error)) {
        failed("open", error);
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!fill(db))
        return 1;
    std::printf("engine %s: %d sold lines a month, %d recipe rows a month (filled in %.1f s)\n",
                args.engine == Engine::SQLite ? "sqlite" : "pg", kLinesPerMonth, kLinesPerMonth * 3, t.elapsed() / 1000.0);

    StockUsage svc(db);
    // The range ends on the last day of the month, 30 November, not on the first of the next.
    const QDate from = kMonth, to = kMonth.addDays(kMonth.daysInMonth() - 1);
    // With 20 runs or fewer the p95 index is the last one, so a single run over 500 ms is enough
    // to miss the limit.
    const int runs = std::min(args.runs, 20);
    std::vector<qint64> dish, kitchen, analysis;
    int detailRows = 0, analysisRows = 0;
    for (int r = 0; r < runs; ++r) {
        // The query and the summing up are timed together, as the report needs both.
        t.start();
        const QList<UsageRow> d = svc.detail({from, to, QString()});
        const QList<UsageRow> s = StockUsage::summarize(d, false);
        dish.push_back(t.nsecsElapsed());
        if (!svc.error().isEmpty())
            return failed("detail", svc.error()), 1;
        detailRows = d.size();
        t.start();
        // Queries again instead of reusing d, so that the kitchen figure carries the full cost of
        // its report.
        const QList<UsageRow> d2 = svc.detail({from, to, QString()});
        const QList<UsageRow> s2 = StockUsage::summarize(d2, true);
        kitchen.push_back(t.nsecsElapsed());
        t.start();
        // The analysis and the two limit lists share one timing, and so one limit.
        const QList<AnalysisRow> a = svc.analysis(from, to);
        const QList<StockLimitRow> low = svc.shortages();
        const QList<StockLimitRow> high = svc.overflows();
        analysis.push_back(t.nsecsElapsed());
        if (!svc.error().isEmpty())
            return failed("analysis", svc.error()), 1;
        analysisRows = a.size();
    }
    bool ok = true;
    const auto report = [&](const char *what, const std::vector<qint64> &ns, int rows) {
        const Figures f = figures(ns);
        std::printf("%s: median %.1f ms, p95 %.1f ms (%d runs, %d rows; limit p95 500 ms)\n", what, f.medianMs, f.p95Ms,
                    int(ns.size()), rows);
        // Once false, ok stays false, but the remaining reports are still printed before the exit
        // code is chosen.
        ok = ok && f.p95Ms <= 500;
    };
    // Both usage reports show the number of detail rows read, not of the summarized rows.
    report("dish usage report over a month", dish, detailRows);
    report("kitchen usage report over a month", kitchen, detailRows);
    report("analysis with shortage and overflow over a month", analysis, analysisRows);
    return ok ? 0 : 2;
}

} // namespace bench
