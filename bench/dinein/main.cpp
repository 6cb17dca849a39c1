// Times the dine-in routines on a restaurant's year of data, and (SQLite) the
// backup, checked restore and repair of the whole file:
//   bench_dinein [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--scale F] [--runs N]
//                [--latency MS] [--stats-wait SECONDS] [--reuse]
//   bench_dinein --writers N [--db PATH] [--runs R]   (N stations writing one SQLite file; WritersBench.h)
// SQLite: PATH is the database file (default /tmp/bench_dinein.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_dinein) is dropped and made again unless --reuse.
// --latency MS (PostgreSQL) runs the routines through a relay in this process that
// adds MS to every round trip, half on the way out and half on the way back; 0
// adds nothing but still counts the round trips.
// Statistics are what the programs would have; the bench runs no ANALYZE. SQLite:
// PRAGMA optimize after the data went in, and again after an earlier session of
// the routines, as a station closes. PostgreSQL: autovacuum, waited for (180 s or
// --stats-wait at most). The output names the engine, its settings, scale and
// added latency.
#include "BillAudit.h"
#include "BillNumbers.h"
#include "BillRecalc.h"
#include "BoardBench.h"
#include "CheckoutCloseBench.h"
#include "BenchDatabase.h"
#include "Clock.h"
#include "Db.h"
#include "DelayProxy.h"
#include "Generator.h"
#include "KitchenQueue.h"
#include "LineTakeOff.h"
#include "MaintenanceBench.h"
#include "Meter.h"
#include "MonitorBench.h"
#include "OrderSaveBench.h"
#include "ReservationSaveBench.h"
#include "ReservationBench.h"
#include "OpenTable.h"
#include "Serving.h"
#include "ShiftBench.h"
#include "TableBill.h"
#include "TableMoves.h"
#include "TakingsBench.h"
#include "WritersBench.h"
#include "Options.h"
#include "SchemaInstaller.h"
#include "TableStates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace zq;
using namespace zq::core;
using bench::DelayProxy;
using bench::Meter;
using bench::Sample;

namespace {

// The tables a year of data makes large: their statistics decide the plans.
const QStringList kLargeTables{QStringLiteral("XFMaster"), QStringLiteral("XFDetail"), QStringLiteral("XFPayList")};

// What the command line can set, with the defaults. target has none here because it depends on the
// engine: parseArgs fills it in once all words are read.
struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    QString pgName = QStringLiteral("zq_bench_dinein");
    double scale = 1.0;
    int runs = 500;
    double latencyMs = -1; // below zero: no relay
    int statsWaitSecs = 180; // how long to wait for autovacuum at most
    bool reuse = false;
};

// Goes through the words once; false leads to the usage text and exit code 2. An option without
// its value reads as empty text: for --scale and --runs that converts to 0, which the check at the
// end refuses, and for --db it ends in the engine's default.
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
        } else if (k == QLatin1String("--stats-wait")) {
            bool ok = false;
            a.statsWaitSecs = next().toInt(&ok);
            if (!ok || a.statsWaitSecs < 0)
                return false;
        } else if (k == QLatin1String("--pgname")) {
            a.pgName = next();
        } else if (k == QLatin1String("--latency")) {
            // ok tells a written 0, which is valid and starts the relay, from text that is no
            // number and would convert to 0 as well.
            bool ok = false;
            a.latencyMs = next().toDouble(&ok);
            if (!ok || a.latencyMs < 0)
                return false;
        } else {
            return false;
        }
    }
    if (a.target.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_dinein.db")
                                              : qEnvironmentVariable("ZQ_TEST_PG");
    // The name goes into DROP DATABASE as it stands: a plain identifier only.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // report() divides by the number of runs and reads the last sample, so at least one run is
    // needed. A latency is refused for SQLite, which has no network connection that a relay could
    // carry.
    return a.scale > 0 && a.runs > 0 && !a.target.isEmpty() && plainName.match(a.pgName).hasMatch()
        && (a.latencyMs < 0 || a.engine == Engine::PostgreSQL);
}

bool prepareDatabase(const Args &a, Db &db, QString *error)
{
    return bench::openBenchDatabase(a.engine, a.target, a.pgName, a.reuse, db, error);
}

// The results of one routine over its timed runs. The times are kept one by one for the median and
// the p95, the counts only as sums. A failed run goes into both like the others, and only the
// first error text is kept.
struct Timing {
    QString name;
    std::vector<qint64> ns;
    qint64 statements = 0, prepares = 0, roundTrips = 0;
    int failures = 0;
    QString firstError;

    void add(const Sample &s, const QString &error)
    {
        ns.push_back(s.ns);
        statements += s.statements;
        prepares += s.prepares;
        roundTrips += s.roundTrips;
        if (!error.isEmpty() && failures++ == 0)
            firstError = error;
    }
};

double ms(qint64 ns)
{
    return ns / 1e6;
}

void printTableHead()
{
    std::printf("%-34s %5s %9s %9s %9s %7s %7s %7s  %s\n", "routine (ms)", "runs", "median", "p95", "max", "stmts",
                "prep", "rt", "[engine, settings, added latency, scale]");
}

// Sorts t.ns in place, so the order of the runs is lost afterwards. The times are picked by index,
// without averaging: 500 runs give index 250 for the median and 475 for the p95, a single run
// gives index 0 for both. Counts are printed as the mean per run; rt shows a dash without a relay,
// as nothing counted round trips then.
void report(Timing &t, bool relay, const QString &label)
{
    std::sort(t.ns.begin(), t.ns.end());
    const size_t n = t.ns.size();
    const qint64 median = t.ns[n / 2];
    const qint64 p95 = t.ns[std::min(n - 1, size_t(double(n) * 0.95))];
    const double runs = double(n);
    const QString rt = relay ? QString::number(t.roundTrips / runs, 'f', 1) : QStringLiteral("-");
    std::printf("%-34s %5zu %9.3f %9.3f %9.3f %7.1f %7.1f %7s  [%s]%s\n", qPrintable(t.name), n, ms(median), ms(p95),
                ms(t.ns.back()), t.statements / runs, t.prepares / runs, qPrintable(rt), qPrintable(label),
                t.failures ? qPrintable(QStringLiteral("  failures %1 (%2)").arg(t.failures).arg(t.firstError)) : "");
}

// One routine as the bench runs it: the i-th call, its timed part measured into
// *sample; returns an empty text or what went wrong.
struct Routine {
    QString name;
    // i picks the data a run works on, in many routines as a remainder of the number of tables,
    // bills or lines, so it may be larger than what there is. The call fills in the sample itself,
    // which lets it do untimed work before and after the timed part.
    std::function<QString(int i, Sample *sample)> once;
    std::function<void()> prepare = [] {}; // untimed, right before the routine's runs
};

constexpr int kWarmUps = 5;

// prepare runs once for the routine, not before each run. The warm-up calls take the indexes after
// the timed ones, 500 to 504 with 500 runs, and their samples and errors are dropped; the timed
// calls are 0 to 499.
Timing measure(const Routine &r, int runs)
{
    Timing t;
    t.name = r.name;
    t.ns.reserve(size_t(runs));
    Sample sample;
    r.prepare();
    for (int i = 0; i < kWarmUps; ++i) // warm the caches
        r.once(runs + i, &sample);
    for (int i = 0; i < runs; ++i) {
        const QString error = r.once(i, &sample);
        t.add(sample, error);
    }
    return t;
}

QString text(Db &db, const QString &sql)
{
    return db.scalar(sql).value_or(QVariant()).toString();
}

// A PostgreSQL server setting (SHOW cannot be prepared).
QString serverSetting(Db &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT current_setting(?)"), {name}).value_or(QVariant()).toString();
}

// The engine and the settings that decide what a write costs.
struct Setting {
    QString full;  // printed above the table
    QString label; // beside every figure
};

// relay is null when the routines go straight to the database. In SQLite, synchronous belongs to
// the connection and not to the file, so it has to be asked on the connection that the routines
// use.
Setting describeEngine(Db &db, const Args &a, const DelayProxy *relay)
{
    Setting s;
    if (db.engine() == Engine::SQLite) {
        static const char *const syncNames[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
        const int sync = db.scalar(QStringLiteral("PRAGMA synchronous")).value_or(-1).toInt();
        const QString syncName = sync >= 0 && sync < 4 ? QLatin1String(syncNames[sync]) : QStringLiteral("?");
        const QString journal = text(db, QStringLiteral("PRAGMA journal_mode"));
        // The texts go in with a single arg call, which fills all places in one pass: a path that
        // happens to hold %3 stays as it is, where chained calls would put the next value there.
        s.full = QStringLiteral("SQLite %1, file %2; PRAGMA synchronous=%3, journal_mode=%4")
                     .arg(text(db, QStringLiteral("SELECT sqlite_version()")), a.target, syncName, journal);
        s.label = QStringLiteral("SQLite synchronous=%1 journal=%2 scale %3").arg(syncName, journal).arg(a.scale);
        return s;
    }
    const QString fsync = serverSetting(db, QStringLiteral("fsync"));
    const QString commit = serverSetting(db, QStringLiteral("synchronous_commit"));
    const QString version = serverSetting(db, QStringLiteral("server_version"));
    const QString added = relay ? QStringLiteral("+%1 ms/rt").arg(a.latencyMs, 0, 'f', 3) : QStringLiteral("direct");
    s.full = QStringLiteral("PostgreSQL %1, database %2; fsync=%3, synchronous_commit=%4; %5")
                 .arg(version, a.pgName, fsync, commit,
                      relay ? QStringLiteral("through the delay relay on 127.0.0.1:%1 to %2, adding %3 ms per round"
                                             " trip (%4 ms each way)")
                                  .arg(relay->port())
                                  .arg(relay->upstream().describe())
                                  .arg(a.latencyMs, 0, 'f', 3)
                                  .arg(a.latencyMs / 2, 0, 'f', 3)
                            : QStringLiteral("direct to the server, no relay, no added latency"));
    s.label = QStringLiteral("PostgreSQL %1 fsync=%2 synchronous_commit=%3 %4 scale %5")
                  .arg(version.section(QLatin1Char(' '), 0, 0), fsync, commit, added)
                  .arg(a.scale);
    return s;
}

// SQLite: which large tables PRAGMA optimize left statistics for.
QString sqliteStatistics(Db &db)
{
    if (!db.tableExists(QStringLiteral("sqlite_stat1")))
        return QStringLiteral("no statistics (no sqlite_stat1)");
    QStringList with, without;
    for (const QString &table : kLargeTables) {
        const qint64 rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE lower(tbl) = lower(?)"),
                                      {table})
                                .value_or(0)
                                .toLongLong();
        (rows > 0 ? with : without) << table;
    }
    QString out = QStringLiteral("sqlite_stat1 has");
    if (!with.isEmpty())
        out += QStringLiteral(" statistics for %1").arg(with.join(QStringLiteral(", ")));
    if (!without.isEmpty())
        out += QStringLiteral("%1 none for %2").arg(with.isEmpty() ? QString() : QStringLiteral(";"),
                                                    without.join(QStringLiteral(", ")));
    return out;
}

// PostgreSQL: waits (bounded) until autovacuum has analyzed the large tables and
// has nothing left to analyze there, as on a server that ran for a while.
QString waitForAutovacuum(Db &db, int maxSecs)
{
    // The returned text tells how the wait ended: analyzed, time up, switched off or not readable.
    // The bench goes on in each case and prints the text above the figures, so a reader can tell
    // whether the plans had fresh statistics.
    const QString autovacuum = serverSetting(db, QStringLiteral("autovacuum"));
    if (autovacuum.isEmpty())
        return QStringLiteral("could not read the autovacuum setting: %1").arg(db.lastError());
    if (autovacuum != QLatin1String("on"))
        return QStringLiteral("autovacuum is off on this server: no statistics");
    const QString naptime = serverSetting(db, QStringLiteral("autovacuum_naptime"));
    // With these two the loop applies autovacuum's own rule: a table is due when its changed rows
    // exceed threshold + factor x rows. With a threshold of 50 and a factor of 0.1, a table of
    // 100,000 rows is due after more than 10,050 changes.
    const double threshold = serverSetting(db, QStringLiteral("autovacuum_analyze_threshold")).toDouble();
    const double factor = serverSetting(db, QStringLiteral("autovacuum_analyze_scale_factor")).toDouble();
    // Our own inserts reach the shared statistics now rather than in a few seconds.
    db.scalar(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    QElapsedTimer waited;
    waited.start();
    qint64 lastNote = 0;
    for (;;) {
        // Starts full on every turn and loses the tables that are done, so one without a row in
        // the statistics view stays pending rather than passing as analyzed.
        QStringList pending = kLargeTables;
        const bool ok = db.eachRow(
            QStringLiteral("SELECT lower(s.relname), s.last_autoanalyze IS NOT NULL, s.n_mod_since_analyze, c.reltuples"
                           " FROM pg_stat_user_tables s INNER JOIN pg_class c ON c.oid = s.relid"
                           " WHERE s.schemaname = current_schema() AND lower(s.relname) IN (?, ?, ?)"),
            {kLargeTables.at(0).toLower(), kLargeTables.at(1).toLower(), kLargeTables.at(2).toLower()},
            [&](const QSqlQuery &q) {
                const bool analyzed = q.value(1).toBool();
                const double changed = q.value(2).toDouble();
                // reltuples can be -1 for a table that was never vacuumed or analyzed; taken as it
                // is, it would lower the limit.
                const double rows = qMax(0.0, q.value(3).toDouble());
                // What autovacuum would analyze again: it has not finished there.
                if (analyzed && changed <= threshold + factor * rows)
                    for (int i = 0; i < pending.size(); ++i)
                        if (pending.at(i).toLower() == q.value(0).toString())
                            pending.removeAt(i--);
            });
        const double secs = waited.elapsed() / 1000.0;
        if (!ok)
            return QStringLiteral("could not read pg_stat_user_tables: %1").arg(db.lastError());
        if (pending.isEmpty())
            return QStringLiteral("autovacuum analyzed %1 (waited %2 s; autovacuum_naptime %3)")
                .arg(kLargeTables.join(QStringLiteral(", ")))
                .arg(secs, 0, 'f', 0)
                .arg(naptime);
        // Checked after the query, so a limit of 0 still looks once and returns without sleeping.
        if (secs >= maxSecs)
            return QStringLiteral("autovacuum had NOT analyzed %1 since the data went in (waited %2 s;"
                                  " autovacuum_naptime %3): statistics missing or stale there")
                .arg(pending.join(QStringLiteral(", ")))
                .arg(maxSecs)
                .arg(naptime);
        // The first turn that has to wait prints at once, later ones when ten seconds have passed
        // since the last note. lastNote is kept at 1 or more because 0 stands for no note yet.
        if (waited.elapsed() - lastNote >= 10000 || lastNote == 0) {
            lastNote = qMax<qint64>(1, waited.elapsed());
            std::fprintf(stderr, "waiting for autovacuum to analyze %s (%.0f s of at most %d s, naptime %s)...\n",
                         qPrintable(pending.join(QStringLiteral(", "))), secs, maxSecs, qPrintable(naptime));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}

// The machine's load: the figures, above all those behind the relay, grow with it.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

QString dataSize(Db &db, const Args &a)
{
    const qint64 bills = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).value_or(0).toLongLong();
    const qint64 lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).value_or(0).toLongLong();
    const qint64 pays = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFPayList")).value_or(0).toLongLong();
    const qint64 tables = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_CRoom")).value_or(0).toLongLong();
    // In WAL mode committed pages can still be in the -wal file and not yet in the database file,
    // so both sizes are added; a missing -wal file counts as 0.
    qint64 bytes = 0;
    if (db.engine() == Engine::SQLite)
        bytes = QFileInfo(a.target).size() + QFileInfo(a.target + QStringLiteral("-wal")).size();
    else
        bytes = db.scalar(QStringLiteral("SELECT pg_database_size(current_database())")).value_or(0).toLongLong();
    return QStringLiteral("scale %1: %2 bills, %3 lines, %4 payment rows, %5 tables; %6 MiB on disk")
        .arg(a.scale)
        .arg(bills)
        .arg(lines)
        .arg(pays)
        .arg(tables)
        .arg(bytes / 1048576.0, 0, 'f', 0);
}

} // namespace

// Sets up in a fixed order: database, data, statistics, relay, workload, routines; then it
// measures, prints the table and runs the cash office and maintenance parts. runWritersBench sees
// the arguments first, because parseArgs refuses its options; -1 from it means to go on here. Exit
// code 2 is a wrong command line and 1 a failed step of the setup; a routine that fails shows in
// its line of the table, and the code stays 0.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Many stations on one stand-alone file (their own arguments).
    if (const int rc = bench::runWritersBench(app.arguments()); rc >= 0)
        return rc;
    Args a;
    if (!parseArgs(app.arguments(), a)) {
        std::fprintf(stderr, "usage: bench_dinein [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--scale F]"
                             " [--runs N] [--latency MS (pg only)] [--stats-wait SECONDS] [--reuse]\n");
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
        // Only the number of closed bills follows the scale here, cut to a whole number; at least
        // one is kept, so that a tiny scale does not come to none.
        s.closedBills = qMax<qint64>(1, qint64(s.closedBills * a.scale));
        std::fprintf(stderr, "generating %lld closed bills with %lld lines on %s...\n", s.closedBills,
                     s.closedBills * s.linesPerClosedBill, a.engine == Engine::SQLite ? "SQLite" : "PostgreSQL");
        QElapsedTimer gen;
        gen.start();
        if (!bench::Generator(db, s, clock.now()).run(&error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        // What the programs do after a large change (on PostgreSQL: nothing, autovacuum does it).
        db.optimize();
        std::printf("generation: %.1f s\n", gen.elapsed() / 1000.0);
        // Standard output is buffered when it goes to a file or a pipe. The wait for autovacuum
        // that may follow writes to standard error, and the flush keeps the two in order.
        std::fflush(stdout);
    }
    // Found out before the relay is in place, so the polling is neither delayed nor counted as
    // round trips.
    QString statistics = a.engine == Engine::SQLite
        ? QStringLiteral("%1: %2").arg(a.reuse ? QStringLiteral("at the start") : QStringLiteral("after generation and its PRAGMA optimize"), sqliteStatistics(db))
        : waitForAutovacuum(db, a.statsWaitSecs);

    // The routines' connection: through the relay when latency is asked for.
    std::unique_ptr<bench::DelayProxy> relay;
    if (a.latencyMs >= 0) {
        // Copied before db is opened again. The relay gets the real host and port from it, and
        // viaRelay takes over everything else, so the same database is reached.
        const ConnectionParams direct = db.params();
        // The relay is given the delay for one way: a latency of 5 ms makes 5 x 1e6 / 2 =
        // 2,500,000 ns out and as much back.
        relay = std::make_unique<bench::DelayProxy>(
            bench::DelayProxy::Upstream::postgres(direct.host, direct.port),
            std::chrono::nanoseconds(qint64(a.latencyMs * 1e6 / 2)));
        if (!relay->start(&error)) {
            std::fprintf(stderr, "relay: %s\n", qPrintable(error));
            return 1;
        }
        ConnectionParams viaRelay = direct;
        viaRelay.host = QStringLiteral("127.0.0.1");
        viaRelay.port = relay->port();
        // The same db object is opened again, so whatever is built on it from here on goes through
        // the relay without having to know of it.
        if (!db.open(viaRelay)) {
            std::fprintf(stderr, "database through the relay: %s\n", qPrintable(db.lastError()));
            return 1;
        }
    }

    bench::Workload w;
    if (!bench::Generator::loadWorkload(db, w, &error)) {
        std::fprintf(stderr, "workload: %s\n", qPrintable(error));
        return 1;
    }
    const QString size = dataSize(db, a);
    Options options;
    options.MoLinMode = RoundingMode::RoundToTenth;
    options.RoomTime = 3;
    const QString op = QStringLiteral("001");
    Meter meter(db, relay.get());
    // A routine timed as a whole.
    auto whole = [&meter](const std::function<QString(int)> &call) {
        // call is captured by value, because the std::function passed in is gone once whole()
        // returns; meter lives in main and outlasts the runs. The whole call is timed, including
        // the making of an error text.
        return [&meter, call](int i, Sample *sample) {
            meter.start();
            const QString error = call(i);
            *sample = meter.stop();
            return error;
        };
    };

    // The order counts: the routines run one after another on the same database, each finding what
    // the ones before it left, and the table prints them in this order. Their lambdas refer to
    // locals of main, so the objects they use must stay alive until the last measure().
    std::vector<Routine> routines;
    routines.push_back({QStringLiteral("SetTableState"), whole([&](int i) {
                            // With 60 tables, runs 0 to 59 set each table to all served and runs
                            // 60 to 119 set it back to ordered, so successive rounds ask for a
                            // change of state.
                            const int t = i % int(w.tableCodes.size());
                            // Alternate each table between "ordered" and "all served".
                            const int state = (i / int(w.tableCodes.size())) % 2 ? TableOrdered : TableAllServed;
                            const auto r = TableStates::SetTableState(db, clock, w.tableCodes.at(t), OpSetState,
                                                                      state, w.openBills.value(t));
                            return r.ok() ? QString() : r.error;
                        })});
    routines.push_back({QStringLiteral("NextBillNumber"), whole([&](int) {
                            const auto r = BillNumbers::NextBillNumber(db, clock, QStringLiteral("XFMaster"),
                                                                       QStringLiteral("BNo"), 0, op);
                            return r.ok ? QString() : r.error;
                        })});
    BillRecalc recalc(db, clock, options, op);
    routines.push_back({QStringLiteral("RecalcBill (20 lines)"), whole([&](int i) {
                            // A call that is ok but wrote nothing did less than what is to be
                            // timed, so it counts as a failure too; the kitchen queue below is
                            // held to the same.
                            const auto r = recalc.RecalcBill(w.openBills.at(i % int(w.openBills.size())));
                            return r.ok && r.written ? QString()
                                                     : (r.error.isEmpty() ? QStringLiteral("not written") : r.error);
                        })});
    KitchenQueue queue(db, clock, options, op);
    routines.push_back({QStringLiteral("QueueKitchenChange"), whole([&](int i) {
                            const auto r = queue.QueueKitchenChange(w.changeLines.at(i % int(w.changeLines.size())),
                                                                    Money::fromInt(3), Money::fromInt(1),
                                                                    QStringLiteral("退菜"));
                            return r.ok && r.queued ? QString()
                                                    : (r.error.isEmpty() ? QStringLiteral("not queued") : r.error);
                        })});

    // Opening a table: idle tables of their own, each freed again (untimed) after it was opened.
    const int openTables = 20;
    // Makes BQ00 to BQ59, enough for 20 openings of three tables. The insert passes over tables
    // that exist already, from an earlier routine or a reused database, and the update then puts
    // all of them back to the same starting values.
    auto idleTables = [&] {
        for (int i = 0; i < 3 * openTables; ++i)
            db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType) SELECT ?, ?, 1 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM B_CRoom WHERE R_ID = ?)"),
                    {QStringLiteral("BQ%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("宴%1").arg(i),
                     QStringLiteral("BQ%1").arg(i, 2, 10, QLatin1Char('0'))});
        db.exec(
            QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = '', isGroup = 0, GR_ID = '' WHERE R_ID LIKE 'BQ%'"));
    };
    auto opening = [&](int tablesPerBill) {
        return [&, tablesPerBill](int i, Sample *sample) {
            const dinein::OpenTableOperator who{op, QStringLiteral("bench")};
            // Run 19 of the banquet starts at 19 x 3 = 57 and takes BQ57 to BQ59; run 20 is back
            // at BQ00. With one table per bill the runs use BQ00 to BQ19. So 20 runs in a row have
            // tables of their own.
            const int first = (i % openTables) * tablesPerBill % (3 * openTables);
            dinein::OpenTableRequest req;
            req.tableCode = QStringLiteral("BQ%1").arg(first, 2, 10, QLatin1Char('0'));
            req.seenState = TableIdle;
            req.guests = 4;
            // rooms stays empty for a single table. For a banquet it lists all tables of the bill;
            // the first is the one named in tableCode and the only one marked true.
            for (int k = 0; tablesPerBill > 1 && k < tablesPerBill; ++k)
                req.rooms.append({QStringLiteral("BQ%1").arg(first + k, 2, 10, QLatin1Char('0')), QString(),
                                  QString(), k == 0, 0});
            meter.start();
            const auto r = dinein::OpenTable::openTable(db, clock, options, who, req);
            *sample = meter.stop();
            // The same table is requested as idle again 20 runs later, so it is released here,
            // after the sample has been taken.
            TableStates::SetTableState(db, clock, req.tableCode, OpRelease, 0, r.billNo);
            return r.ok() ? QString() : (r.error.isEmpty() ? r.messageId() : r.error);
        };
    };
    routines.push_back({QStringLiteral("OpenTable (one table)"), opening(1), idleTables});
    routines.push_back({QStringLiteral("OpenTable (banquet of 3)"), opening(3), idleTables});

    // The reservation sweep, as every five minutes: one reservation newly due
    // (put back, untimed, before each run); a sweep that finds nothing new; and
    // the first sweep of a day, taking all of today's due at once.
    bench::ReservationBench reservations(db, clock);
    // The reset is made again in every run, because the timed sweep takes what is due and would
    // leave the next run nothing to do. It comes before meter.start(), and its error ends the run
    // without a sweep.
    auto sweepTaking = [&](int count) {
        return [&, count](int, Sample *sample) {
            const QString reset = reservations.reset(count);
            if (!reset.isEmpty())
                return reset;
            meter.start();
            const QString error = reservations.sweep(true);
            *sample = meter.stop();
            return error;
        };
    };
    // Puts back what is due and sweeps it once, so the three sweep routines start alike whatever
    // the one before them left. Without it, the first sweep meant to find nothing new could find
    // work.
    auto allHeld = [&] {
        reservations.reset(-1);
        reservations.sweep(false);
    };
    routines.push_back({QStringLiteral("sweep (one newly due)"), sweepTaking(1), allHeld});
    routines.push_back({QStringLiteral("sweep (nothing new)"), whole([&](int) { return reservations.sweep(false); }),
                        allHeld});
    routines.push_back({QStringLiteral("sweep (all of today's due)"), sweepTaking(-1), allHeld});

    bench::OrderSaveBench orderSave(db, clock, options, w);
    routines.push_back(
        {QStringLiteral("saveOrder (10 lines, released)"),
         [&](int i, Sample *sample) { return orderSave.once(i, meter, sample); }});

    bench::ReservationSaveBench reservationSave(db, clock, options);
    routines.push_back({QStringLiteral("reservation (3 tables, 10 dishes)"),
                        [&](int i, Sample *sample) { return reservationSave.once(i, meter, sample); },
                        [&] { reservationSave.prepare(); }});

    // Checkout and close: each run opens and orders a bill of its own (not timed).
    bench::CheckoutCloseBench checkout(db, clock, options);
    // checkout gets the meter and times its own part; whole() would also time the opening and
    // ordering of the bill.
    routines.push_back({QStringLiteral("checkout+close (20 lines, 2 ways)"),
                        [&](int i, Sample *sample) { return checkout.once(i, meter, sample); }});

    // A cashier's shift of 300 bills: the figures shown, and the handover that sums them again.
    bench::ShiftBench shift(db, clock);
    routines.push_back({QStringLiteral("shift figures (300 bills)"),
                        [&](int, Sample *sample) { return shift.figures(meter, sample); }});
    routines.push_back({QStringLiteral("shift handover (300 bills)"),
                        [&](int, Sample *sample) { return shift.handover(meter, sample); }});

    // After ordering: moves, a return with its ticket and notice, the table bill,
    // the serving tracker. Each run puts back (untimed) what it changed.
    Options after = options;
    // Switched on in a copy, so they hold for the moves and the return only; the routines above
    // and the table bill keep the plain options.
    after.ZDTDL = true;
    after.ZFZHCB = true;
    after.BFTDL = true;
    dinein::TableMoves moves(db, clock, after, op);
    const int tables = int(w.tableCodes.size());
    auto spareTable = [](int i) { return QStringLiteral("MV%1").arg(i % 20, 2, 10, QLatin1Char('0')); };
    auto spareTables = [&] {
        for (int i = 0; i < 20; ++i)
            db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType) SELECT ?, ?, 1 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM B_CRoom WHERE R_ID = ?)"),
                    {spareTable(i), QStringLiteral("移%1").arg(i), spareTable(i)});
        db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = '' WHERE R_ID LIKE 'MV%'"));
    };
    routines.push_back({QStringLiteral("transfer a whole table"),
                        [&](int i, Sample *sample) {
                            // Moves the bill to a spare table under the meter and back outside it,
                            // so the pairs of table and bill number in w still hold for the next
                            // run and the routines after it. A way back that fails makes the run a
                            // failure too.
                            const int t = i % tables;
                            meter.start();
                            const auto r = moves.transferTable(w.tableCodes.at(t), w.openBills.value(t),
                                                               spareTable(i), QString());
                            *sample = meter.stop();
                            if (!r.ok())
                                return r.error.isEmpty() ? r.messageId + r.text : r.error;
                            const auto back = moves.transferTable(spareTable(i), w.openBills.value(t),
                                                                  w.tableCodes.at(t), QString());
                            return back.ok() ? QString() : QStringLiteral("back: ") + back.error + back.messageId;
                        },
                        spareTables});
    // Picks the two lowest line ids of a bill, leaving out rows with isTaoCan set or a
    // B_TaoCanAut_ID. The merge uses these ids in both directions, so it relies on the lines
    // keeping their Aut_ID when they change bills.
    auto firstLines = [&](const QString &billNo) {
        QList<qint64> ids;
        db.eachRow(QStringLiteral("SELECT D.Aut_ID FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                                  " WHERE M.BNo = ? AND D.isTaoCan = 0 AND D.B_TaoCanAut_ID IS NULL ORDER BY D.Aut_ID"
                                  " LIMIT 2"),
                   {billNo}, [&ids](const QSqlQuery &q) { ids << q.value(0).toLongLong(); });
        return ids;
    };
    routines.push_back({QStringLiteral("merge 2 lines into another bill"), [&](int i, Sample *sample) {
                            const int from = i % tables;
                            // The next table in the list, and the first one after the last: with
                            // 60 tables, 59 merges into 0. A list of one table would give the same
                            // bill twice.
                            const int to = (i + 1) % tables;
                            const QList<qint64> ids = firstLines(w.openBills.value(from));
                            meter.start();
                            const auto r = moves.moveLines(w.tableCodes.at(from), w.openBills.value(from),
                                                           w.tableCodes.at(to), ids);
                            *sample = meter.stop();
                            if (!r.ok() || !r.merged)
                                return r.error.isEmpty() ? QStringLiteral("not merged ") + r.messageId + r.text : r.error;
                            const auto back = moves.moveLines(w.tableCodes.at(to), w.openBills.value(to),
                                                              w.tableCodes.at(from), ids);
                            return back.ok() ? QString() : QStringLiteral("back: ") + back.error + back.messageId;
                        }});
    routines.push_back({QStringLiteral("return with ticket and notice"), [&](int i, Sample *sample) {
                            const qint64 line = w.changeLines.at(i % int(w.changeLines.size()));
                            // The same lines come up again once i passes the end of changeLines.
                            // Setting the three amounts to zero first gives each run a line
                            // without earlier returns; otherwise it would start from what the last
                            // run took off.
                            db.exec(QStringLiteral("UPDATE XFDetail SET SongAmount = 0, TuiAmount = 0, FeiAmount = 0"
                                                   " WHERE Aut_ID = ?"),
                                    {line});
                            const qint64 bill = db.scalar(QStringLiteral("SELECT XFMasterAut_ID FROM XFDetail WHERE Aut_ID = ?"),
                                                          {line})
                                                    .value_or(QVariant())
                                                    .toLongLong();
                            dinein::TakeOffRequest req;
                            req.billId = bill;
                            req.lineId = line;
                            req.kind = dinein::TakeOffKind::Return;
                            req.quantity = Money::fromInt(1);
                            req.reason = QStringLiteral("经理 客人退菜");
                            req.operatorName = op;
                            meter.start();
                            const auto r = dinein::LineTakeOff::Apply(db, clock, after, req);
                            *sample = meter.stop();
                            // Done alone is not enough: without the queued notice the run did less
                            // than the routine is there to time, so it counts as failed.
                            if (r.status != dinein::TakeOffResult::Status::Done || !r.noticeQueued)
                                return r.error.isEmpty() ? QStringLiteral("not done ") + r.messageId : r.error;
                            return QString();
                        }});
    dinein::TableBillService tableBill(db, clock, options, op);
    routines.push_back({QStringLiteral("load the table bill (20 lines)"), whole([&](int i) {
                            const auto v = tableBill.loadByTable(w.tableCodes.at(i % tables));
                            return !v.ok() ? v.error : v.hasBill() ? QString() : QStringLiteral("no bill");
                        })});
    // As at the start of a business day: the day opening has marked the lines of
    // closed bills (here: those the checkout routine closed) served.
    auto dayOpened = [&] {
        // Sets ChuPinAmount to what is left of the line: an Amount of 3 with 0 in FeiAmount and 1
        // in TuiAmount gives 2. The inner query finds the finished bills that have something left
        // on a row with isTaoCan = 0, and then all lines of those bills are updated, so a second
        // call finds none. Rounding to 4 places keeps tiny floating-point remainders from counting
        // as something left.
        db.exec(QStringLiteral("UPDATE XFDetail SET ChuPinAmount = COALESCE(Amount, 0) - COALESCE(FeiAmount, 0)"
                               " - COALESCE(TuiAmount, 0), NoCPAmount = 0 WHERE XFMasterAut_ID IN"
                               " (SELECT Aut_ID FROM XFMaster WHERE isFinish = 1 AND Aut_ID IN (SELECT XFMasterAut_ID"
                               " FROM XFDetail WHERE ROUND(COALESCE(Amount, 0) - COALESCE(FeiAmount, 0)"
                               " - COALESCE(TuiAmount, 0) - COALESCE(ChuPinAmount, 0), 4) > 0 AND isTaoCan = 0))"));
    };
    routines.push_back({QStringLiteral("serving tracker (60 open bills)"), whole([&](int) {
                            QString error;
                            // The list must hold as many bills as the workload has tables. That
                            // also checks the routines before it: an extra bill left open shows up
                            // as a failure with the number found, such as 61 bills with 60 tables.
                            const auto list = dinein::Serving::bills(db, dinein::Serving::BillList::Unfinished, &error);
                            return !list ? error
                                         : list->size() == tables ? QString()
                                                                  : QStringLiteral("%1 bills").arg(list->size());
                        }),
                        dayOpened});
    // The kitchen and floor monitor: refreshes of both stations, a completion of each.
    bench::MonitorBench monitor(db, clock, meter, w);
    for (const bench::MonitorRoutine &r : monitor.routines())
        routines.push_back({r.name, r.once, r.prepare});

    bench::BoardBench board(db, clock);
    routines.push_back({QStringLiteral("reservation board (one meal)"), whole([&](int i) { return board.once(i); }),
                        [&] {
                            // A prepare step has no way to report into the table, so its error
                            // goes to standard error and the runs go ahead.
                            const QString e = board.prepare();
                            if (!e.isEmpty())
                                std::fprintf(stderr, "reservations: %s\n", qPrintable(e));
                        }});

    // Reopening a closed bill paid by a member's card: the ledger row given back,
    // the points taken back. Closed again (untimed, without a new charge) for the
    // next round when the bench has fewer card bills than runs.
    routines.push_back({QStringLiteral("reopen a card-paid bill"), [&](int i, Sample *sample) {
                            // Without this check the remainder below would divide by zero. On a
                            // database without such bills the routine is still listed, with every
                            // run failed.
                            if (w.cardBills.isEmpty())
                                return QStringLiteral("no card bills");
                            const QString billNo = w.cardBills.at(i % int(w.cardBills.size()));
                            const qint64 bill = db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = ?"),
                                                          {billNo})
                                                    .value_or(QVariant())
                                                    .toLongLong();
                            dinein::BillAudit::Request req;
                            req.billId = bill;
                            req.action = dinein::BillAudit::Action::Reopen;
                            req.note = QStringLiteral("收银员结错账");
                            req.operatorName = op;
                            meter.start();
                            const auto r = dinein::BillAudit::Apply(db, clock, req);
                            *sample = meter.stop();
                            // Sets the flag straight on the bill, not through the checkout, and
                            // does so whether or not the reopening worked, so the next round
                            // starts from a closed bill.
                            db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?"), {bill});
                            // The reopening took the bill's table back where it was idle
                            // (the checkout routine's tables on a reused database): free it
                            // again, or that routine finds it occupied next time.
                            const QString table = db.scalar(QStringLiteral("SELECT R_ID FROM XFMaster WHERE Aut_ID = ?"),
                                                            {bill})
                                                      .value_or(QVariant())
                                                      .toString();
                            if (r.ok() && !table.isEmpty())
                                TableStates::SetTableState(db, clock, table, OpRelease, 0, billNo);
                            return r.ok() ? QString() : (r.error.isEmpty() ? r.messageId + r.message : r.error);
                        }});

    // A station that ran these routines before and closed: on SQLite its
    // PRAGMA optimize analyzes what their statements used, as on any database
    // the programs have worked on for a while.
    if (db.engine() == Engine::SQLite) {
        // Uses the indexes after the warm-ups of measure(): with 500 runs 505 to 509. It has to be
        // this same connection, because SQLite's optimize goes by the queries its own connection
        // has made. Errors are dropped here; a routine that keeps failing shows it when it is
        // measured.
        Sample unused;
        for (const Routine &r : routines) {
            r.prepare();
            for (int i = 0; i < kWarmUps; ++i)
                r.once(a.runs + kWarmUps + i, &unused);
        }
        db.optimize();
        statistics += QStringLiteral("; after an earlier session of the routines (%1 runs each) and its PRAGMA optimize: %2")
                          .arg(kWarmUps)
                          .arg(sqliteStatistics(db));
    }

    const Setting setting = describeEngine(db, a, relay.get());
    const QString header =
        QStringLiteral("engine: %1\ndata: %2\nstatistics: %3\nruns: %4 per routine after %5 to warm up; stmts and prep:"
                       " statements and prepares Db sent per run (statements on queries a routine prepares itself are"
                       " not counted); rt: round trips per run as the relay saw them%6")
            .arg(setting.full, size, statistics)
            .arg(a.runs)
            .arg(kWarmUps)
            .arg(relay ? QString() : QStringLiteral(" (no relay: -)"));

    // Read before the first run and, in the printf below, once more after the last, so a machine
    // that became busy in between shows.
    const QString loadBefore = loadAverage();
    std::vector<Timing> results;
    for (const Routine &r : routines)
        results.push_back(measure(r, a.runs));

    std::printf("%s\nhost: %d CPUs, load average %s before the runs, %s after\n", qPrintable(header),
                QThread::idealThreadCount(), qPrintable(loadBefore), qPrintable(loadAverage()));
    printTableHead();
    for (Timing &t : results)
        report(t, relay != nullptr, setting.label);
    // Runs when all routines are measured and printed, so what it does to the database cannot
    // reach their figures. A failure is printed and the rest goes on.
    if (QString takingsError; !bench::TakingsBench(db, meter).run(setting.label, &takingsError))
        std::printf("cash office: failed: %s\n", qPrintable(takingsError));
    // Backup, restore and repair of the whole file: the stand-alone edition only.
    if (QString maintenanceError; db.engine() == Engine::SQLite && !bench::MaintenanceBench::run(a.target, &maintenanceError))
        std::printf("maintenance: failed: %s\n", qPrintable(maintenanceError));
    if (relay) {
        // The relay's counters run from its start, so they take in the loading of the workload,
        // the warm-ups and the untimed steps, not only the timed runs. lateNs is a sum over the
        // chunks: 5,000,000 ns for 1,000 chunks prints as 5.0 µs. Without a chunk the average
        // prints as 0.
        const qint64 chunks = relay->clientChunks() + relay->serverChunks();
        std::printf("relay: %lld connection(s); %lld round trips, %lld chunks to the server, %lld back; each chunk"
                    " went on %.1f µs after its time on average\n",
                    relay->connections(), relay->roundTrips(), relay->clientChunks(), relay->serverChunks(),
                    chunks ? relay->lateNs() / 1e3 / double(chunks) : 0.0);
    }
    rusage ru{};
    // Linux gives ru_maxrss in KiB, so dividing by 1024 makes MiB: 204,800 prints as 200.0. It
    // covers this process, with the SQLite library working inside it, but not a PostgreSQL server.
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak memory (ru_maxrss): %.1f MiB\n", ru.ru_maxrss / 1024.0);
    // Closed while the relay is still up: relay is declared after db and so destroyed before it,
    // and a connection left open until then would have lost its way to the server.
    db.close();
    return 0;
}
