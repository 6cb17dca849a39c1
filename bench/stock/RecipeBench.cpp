// The recipe run over the last month of bench_dinein's year (about 25,000 closed
// bills of ten lines): every dish has three recipe lines, one of them in the
// material's second unit; every kitchen draws from a store of its own. The
// bills before the month count as done. Timed: the whole run (limit 5 s on
// SQLite) and its longest batch, the time a front-desk save may wait.
// ZQ_BENCH_REUSE=1 runs again on the database a former run left.
#include "BenchDatabase.h"
#include "BenchParts.h"
#include "Clock.h"
#include "Db.h"
#include "Generator.h"
#include "Money.h"
#include "RecipeRun.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace zq;

namespace bench {

namespace {

constexpr int kMaterials = 300;

bool fail(const QString &what, const QString &error)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(what), qPrintable(error));
    return false;
}

// Stores for the generator's kitchens, materials with stock in every store,
// three recipe lines a dish.
bool addStock(Db &db)
{
    Transaction tx(db);
    if (!tx.isActive())
        return fail("begin", db.lastError());
    QList<qint64> kitchens;
    db.eachRow("SELECT Aut_ID FROM B_DepartMentChuPin ORDER BY Aut_ID", {},
               [&kitchens](const QSqlQuery &q) { kitchens << q.value(0).toLongLong(); });
    for (int k = 0; k < kitchens.size(); ++k) {
        const auto store = db.firstRow("INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?) RETURNING Aut_ID",
                                       {QString("S%1").arg(k + 1), QString("厨房仓%1").arg(k + 1)});
        if (!store || store->isEmpty()
            || !db.exec("UPDATE B_DepartMentChuPin SET B_StoreAut_ID = ? WHERE Aut_ID = ?", {store->value(0), kitchens.at(k)}))
            return fail("stores", db.lastError());
    }
    const auto type = db.firstRow("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES ('99', '原料', 1) RETURNING Aut_ID");
    if (!type || type->isEmpty())
        return fail("material type", db.lastError());
    QList<qint64> materials;
    for (int i = 0; i < kMaterials; ++i) {
        const auto r = db.firstRow("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, Unit1, Unit2, Rate2, Price, isMertic,"
                                   " isStore) VALUES (?, ?, ?, '克', '斤', 500, ?, 1, 1) RETURNING Aut_ID",
                                   {QString("M%1").arg(i + 1, 4, 10, QChar('0')), QString("原料%1").arg(i + 1), type->value(0),
                                    Money::fromRaw(10 + i).toDb()});
        if (!r || r->isEmpty())
            return fail("materials", db.lastError());
        materials << r->value(0).toLongLong();
    }
    QList<qint64> dishes;
    db.eachRow("SELECT Aut_ID FROM B_ChuPin WHERE isMertic = 0 ORDER BY Aut_ID", {},
               [&dishes](const QSqlQuery &q) { dishes << q.value(0).toLongLong(); });
    for (int d = 0; d < dishes.size(); ++d)
        for (int k = 0; k < 3; ++k) {
            const int m = (d * 7 + k * 101) % kMaterials;
            const bool inJin = k == 2;
            if (!db.exec("INSERT INTO B_ChuPinBOM (CAut_ID, B_ChuPinAut_ID, G_ID, G_Name, G_Unit, Amount) VALUES (?, ?, ?, ?, ?, ?)",
                         {dishes.at(d), materials.at(m), QString("M%1").arg(m + 1, 4, 10, QChar('0')), QString("原料%1").arg(m + 1),
                          inJin ? QString("斤") : QString("克"), inJin ? Money::fromRaw(2500).toDb() : Money::fromInt(50 + k * 25).toDb()}))
                return fail("recipes", db.lastError());
        }
    if (!db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, Amount2, Amount3)"
                 " SELECT s.Aut_ID, s.S_ID, s.S_Name, g.Aut_ID, g.C_ID, g.C_Name, g.Unit1, 1000000, 0, 0"
                 " FROM B_Store s, B_ChuPin g WHERE g.isMertic = 1"))
        return fail("stock", db.lastError());
    return tx.commit() || fail("commit", db.lastError());
}

} // namespace

int runRecipeBench(const StockBenchArgs &args)
{
    Db db;
    QString error;
    // ZQ_BENCH_REUSE=1: the database of an earlier run, set back to before its run.
    const bool reuse = qEnvironmentVariable("ZQ_BENCH_REUSE") == QLatin1String("1");
    if (!openBenchDatabase(args.engine, args.target, args.pgName, reuse, db, &error))
        return fail("open", error) ? 0 : 1;
    const QDateTime now(QDate(2026, 12, 16), QTime(9, 0));
    Sizes sizes;
    // The run reads no reservations: as few as the generator allows.
    sizes.reservationDays = 1;
    sizes.reservationsPerDay = 1;
    sizes.reservationTables = 1;
    sizes.dueToday = 1;
    QElapsedTimer fill;
    fill.start();
    const QDate monthStart = now.date().addMonths(-1);
    const auto stores = reuse ? db.scalar("SELECT COUNT(*) FROM B_Store") : std::optional<QVariant>();
    if (stores && stores->toInt() == 0) {
        // A year whose filling stopped before the stock: add it now.
        if (!addStock(db))
            return 1;
    } else if (reuse) {
        // The month as before its run: uncounted, no rows, no costs, full stores.
        if (!db.exec("UPDATE XFMaster SET isCal = 0 WHERE X_Date >= ?", {monthStart.toString("yyyy-MM-dd")})
            || !db.exec("UPDATE XFDetail SET Price = 0 WHERE XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE isCal = 0)")
            || !db.exec("DELETE FROM tmpBOMStore") || !db.exec("UPDATE S_StoreSum SET Amount1 = 1000000"))
            return fail("reset", db.lastError()) ? 0 : 1;
    } else {
        Generator gen(db, sizes, now);
        if (!gen.run(&error))
            return fail("generate", error) ? 0 : 1;
        if (!addStock(db))
            return 1;
    }
    // The year before the month was counted by earlier runs.
    if (!db.exec("UPDATE XFMaster SET isCal = 1 WHERE X_Date < ?", {monthStart.toString("yyyy-MM-dd")}))
        return fail("earlier months", db.lastError()) ? 0 : 1;
    db.optimize();
    // The filling's log written back now, not during the timed run.
    if (db.engine() == Engine::SQLite && !db.execRaw("PRAGMA wal_checkpoint(TRUNCATE)"))
        return fail("checkpoint", db.lastError()) ? 0 : 1;
    if (db.engine() == Engine::PostgreSQL && !db.execRaw("ANALYZE"))
        return fail("analyze", db.lastError()) ? 0 : 1;
    const auto pending = db.scalar("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1 AND isCal = 0 AND KType <> 1");
    std::printf("engine %s: %lld closed bills of the year, %lld pending since %s, %d dishes with 3 recipe lines, "
                "%d materials (filled in %.1f s)\n",
                args.engine == Engine::SQLite ? "sqlite" : "pg", qint64(sizes.closedBills),
                pending ? pending->toLongLong() : -1LL, qPrintable(monthStart.toString("yyyy-MM-dd")), sizes.dishes,
                kMaterials, fill.elapsed() / 1000.0);

    FixedClock clock(now);
    stock::RecipeRun run(db, clock);
    QElapsedTimer total, batch;
    qint64 longestBatch = 0;
    run.setProgress([&](const stock::RecipeProgress &p) {
        if (p.rowsTotal == 0) {
            if (p.billsDone > 0)
                longestBatch = std::max(longestBatch, batch.nsecsElapsed());
            batch.start();
        }
    });
    const auto before = db.counters();
    total.start();
    const stock::RecipeRunResult r = run.run(0xFFFF);
    const double seconds = total.nsecsElapsed() / 1e9;
    if (!r.ok())
        return fail("recipe run", r.messageId + " " + r.error) ? 0 : 1;
    const auto after = db.counters();
    const double limit = 5.0;
    std::printf("recipe run: %.2f s for %d bills, %d rows (batches of %d bills, longest %.0f ms; %lld statements; "
                "limit %.0f s on SQLite)\n",
                seconds, r.billsCounted, r.rowsWritten, stock::RecipeRun::DefaultBatchBills, longestBatch / 1e6,
                after.statements - before.statements, limit);
    return args.engine == Engine::PostgreSQL || seconds <= limit ? 0 : 2;
}

} // namespace bench
