// Times the dine-in routines on a restaurant's year of data:
//   bench_dinein [--engine sqlite|pg] [--db PATH|CONNINFO] [--scale F] [--runs N] [--reuse]
// SQLite: PATH is the database file (default /tmp/bench_dinein.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// zq_bench_dinein is dropped and made again unless --reuse.
#include "BillNumbers.h"
#include "BillRecalc.h"
#include "CheckoutCloseBench.h"
#include "Clock.h"
#include "Db.h"
#include "Generator.h"
#include "KitchenQueue.h"
#include "OrderSaveBench.h"
#include "OpenTable.h"
#include "Options.h"
#include "SchemaInstaller.h"
#include "TableStates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zq;
using namespace zq::core;

namespace {

const QString kPgDatabase = QStringLiteral("zq_bench_dinein");

struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    double scale = 1.0;
    int runs = 500;
    bool reuse = false;
};

bool parseArgs(const QStringList &argv, Args &a)
{
    for (int i = 1; i < argv.size(); ++i) {
        const QString &k = argv.at(i);
        auto next = [&]() { return i + 1 < argv.size() ? argv.at(++i) : QString(); };
        if (k == QLatin1String("--engine")) {
            const QString v = next();
            if (v == QLatin1String("sqlite"))
                a.engine = Engine::SQLite;
            else if (v == QLatin1String("pg"))
                a.engine = Engine::PostgreSQL;
            else
                return false;
        } else if (k == QLatin1String("--db")) {
            a.target = next();
        } else if (k == QLatin1String("--scale")) {
            a.scale = next().toDouble();
        } else if (k == QLatin1String("--runs")) {
            a.runs = next().toInt();
        } else if (k == QLatin1String("--reuse")) {
            a.reuse = true;
        } else {
            return false;
        }
    }
    if (a.target.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_dinein.db")
                                              : qEnvironmentVariable("ZQ_TEST_PG");
    return a.scale > 0 && a.runs > 0 && !a.target.isEmpty();
}

bool prepareDatabase(const Args &a, Db &db, QString *error)
{
    ConnectionParams p;
    if (a.engine == Engine::SQLite) {
        p.engine = Engine::SQLite;
        p.file = a.target;
        if (!a.reuse)
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(a.target + QLatin1String(suffix));
    } else {
        p = ConnectionParams::fromConnInfo(a.target, kPgDatabase);
        if (!a.reuse) {
            Db admin;
            if (!admin.open(ConnectionParams::fromConnInfo(a.target, QStringLiteral("postgres")))
                || !admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kPgDatabase))
                || !admin.execRaw(
                    QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(kPgDatabase))) {
                *error = admin.lastError();
                return false;
            }
        }
    }
    if (!db.open(p)) {
        *error = db.lastError();
        return false;
    }
    if (!a.reuse && !SchemaInstaller::install(db, false, error))
        return false;
    return true;
}

struct Timing {
    QString name;
    std::vector<qint64> ns;
    int failures = 0;
    QString firstError;
};

double ms(qint64 ns)
{
    return ns / 1e6;
}

void report(Timing &t)
{
    std::sort(t.ns.begin(), t.ns.end());
    const size_t n = t.ns.size();
    const qint64 median = t.ns[n / 2];
    const qint64 p95 = t.ns[std::min(n - 1, size_t(double(n) * 0.95))];
    std::printf("%-32s runs %5zu  median %8.3f ms  p95 %8.3f ms  max %8.3f ms%s\n", qPrintable(t.name), n, ms(median),
                ms(p95), ms(t.ns.back()),
                t.failures ? qPrintable(QStringLiteral("  failures %1 (%2)").arg(t.failures).arg(t.firstError)) : "");
}

Timing measure(const QString &name, int runs, const std::function<QString(int)> &once)
{
    Timing t;
    t.name = name;
    t.ns.reserve(size_t(runs));
    for (int i = 0; i < 5; ++i) // warm the caches
        once(runs + i);
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        const QString error = once(i);
        t.ns.push_back(timer.nsecsElapsed());
        if (!error.isEmpty() && t.failures++ == 0)
            t.firstError = error;
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Args a;
    if (!parseArgs(app.arguments(), a)) {
        std::fprintf(stderr, "usage: bench_dinein [--engine sqlite|pg] [--db PATH|CONNINFO] [--scale F] [--runs N]"
                             " [--reuse]\n");
        return 2;
    }

    Db db;
    QString error;
    if (!prepareDatabase(a, db, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    const Clock &clock = Clock::system();

    if (!a.reuse) {
        bench::Sizes s;
        s.closedBills = qMax<qint64>(1, qint64(s.closedBills * a.scale));
        std::fprintf(stderr, "generating %lld closed bills with %lld lines on %s...\n", s.closedBills,
                     s.closedBills * s.linesPerClosedBill, a.engine == Engine::SQLite ? "SQLite" : "PostgreSQL");
        QElapsedTimer gen;
        gen.start();
        if (!bench::Generator(db, s, clock.now()).run(&error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        db.execRaw(QStringLiteral("ANALYZE"));
        std::printf("generation: %.1f s\n", gen.elapsed() / 1000.0);
    }

    bench::Workload w;
    if (!bench::Generator::loadWorkload(db, w, &error)) {
        std::fprintf(stderr, "workload: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 bills = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).value_or(0).toLongLong();
    const qint64 lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).value_or(0).toLongLong();
    std::printf("data: %lld bills, %lld lines, %lld tables; %d runs per routine\n", bills, lines,
                qint64(w.tableCodes.size()), a.runs);

    Options options;
    options.MoLinMode = RoundingMode::RoundToTenth;
    options.RoomTime = 3;
    const QString op = QStringLiteral("001");

    std::vector<Timing> results;
    results.push_back(measure(QStringLiteral("SetTableState"), a.runs, [&](int i) {
        const int t = i % int(w.tableCodes.size());
        // Alternate each table between "ordered" and "all served".
        const int state = (i / int(w.tableCodes.size())) % 2 ? TableOrdered : TableAllServed;
        const auto r = TableStates::SetTableState(db, clock, w.tableCodes.at(t), OpSetState, state,
                                                  w.openBills.value(t));
        return r.ok() ? QString() : r.error;
    }));
    results.push_back(measure(QStringLiteral("NextBillNumber"), a.runs, [&](int) {
        const auto r = BillNumbers::NextBillNumber(db, clock, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0, op);
        return r.ok ? QString() : r.error;
    }));
    BillRecalc recalc(db, clock, options, op);
    results.push_back(measure(QStringLiteral("RecalcBill (20 lines)"), a.runs, [&](int i) {
        const auto r = recalc.RecalcBill(w.openBills.at(i % int(w.openBills.size())));
        return r.ok && r.written ? QString() : (r.error.isEmpty() ? QStringLiteral("not written") : r.error);
    }));
    KitchenQueue queue(db, clock, options, op);
    results.push_back(measure(QStringLiteral("QueueKitchenChange"), a.runs, [&](int i) {
        const auto r = queue.QueueKitchenChange(w.changeLines.at(i % int(w.changeLines.size())), Money::fromInt(3),
                                                Money::fromInt(1), QStringLiteral("退菜"));
        return r.ok && r.queued ? QString() : (r.error.isEmpty() ? QStringLiteral("not queued") : r.error);
    }));

    // Opening a table: idle tables of their own, each freed again (untimed) after it was opened.
    const int openTables = 20;
    for (int i = 0; i < 3 * openTables; ++i)
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType) SELECT ?, ?, 1 WHERE NOT EXISTS "
                               "(SELECT 1 FROM B_CRoom WHERE R_ID = ?)"),
                {QStringLiteral("BQ%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("宴%1").arg(i),
                 QStringLiteral("BQ%1").arg(i, 2, 10, QLatin1Char('0'))});
    db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = '', isGroup = 0, GR_ID = '' WHERE R_ID LIKE 'BQ%'"));
    auto timeOpening = [&](const QString &name, int tablesPerBill) {
        Timing t;
        t.name = name;
        QElapsedTimer timer;
        const dinein::OpenTableOperator who{op, QStringLiteral("bench")};
        for (int i = -5; i < a.runs; ++i) {
            const int first = ((i + 5) % openTables) * tablesPerBill % (3 * openTables);
            dinein::OpenTableRequest req;
            req.tableCode = QStringLiteral("BQ%1").arg(first, 2, 10, QLatin1Char('0'));
            req.seenState = TableIdle;
            req.guests = 4;
            for (int k = 0; tablesPerBill > 1 && k < tablesPerBill; ++k)
                req.rooms.append({QStringLiteral("BQ%1").arg(first + k, 2, 10, QLatin1Char('0')), QString(),
                                  QString(), k == 0, 0});
            timer.start();
            const auto r = dinein::OpenTable::openTable(db, clock, options, who, req);
            const qint64 ns = timer.nsecsElapsed();
            if (i >= 0) {
                t.ns.push_back(ns);
                if (!r.ok() && t.failures++ == 0)
                    t.firstError = r.error.isEmpty() ? r.messageId() : r.error;
            }
            TableStates::SetTableState(db, clock, req.tableCode, OpRelease, 0, r.billNo);
        }
        return t;
    };
    results.push_back(timeOpening(QStringLiteral("OpenTable (one table)"), 1));
    results.push_back(timeOpening(QStringLiteral("OpenTable (banquet of 3)"), 3));

    bench::OrderSaveBench orderSave(db, clock, options, w);
    results.push_back(measure(QStringLiteral("saveOrder (10 lines, released)"), a.runs,
                              [&](int i) { return orderSave.once(i); }));

    // Checkout and close: each run opens and orders a bill of its own (not timed).
    bench::CheckoutCloseBench checkout(db, clock, options);
    {
        Timing t;
        t.name = QStringLiteral("checkout+close (20 lines, 2 ways)");
        for (int i = -5; i < a.runs; ++i) {
            qint64 ns = 0;
            const QString error = checkout.once(i, &ns);
            if (i < 0)
                continue;
            t.ns.push_back(ns);
            if (!error.isEmpty() && t.failures++ == 0)
                t.firstError = error;
        }
        results.push_back(t);
    }

    for (Timing &t : results)
        report(t);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory (ru_maxrss): %.1f MiB\n", ru.ru_maxrss / 1024.0);
    return 0;
}
