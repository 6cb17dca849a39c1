// Times the kitchen print server on a restaurant's year of data (the year of
// bench_dinein, with the kitchen's own history added: the year's printed jobs in
// the print list, floor and table tickets printed, and what the programs leave
// pending for good: released lines of dishes kept off fast-food kitchen tickets
// without a print strategy, lines of dishes kept off floor and table tickets).
//
//   bench_galleyjet [--engine sqlite|pg] [--db PATH|CONNINFO] [--scale F] [--reuse]
//                   [--cycles N] [--orders N] [--lines N] [--grouping 0|1|2]
//                   [--interval S] [--rounds N] [--queue none] [--analyze-wait S]
//                   [--window] [--tickets CYCLES]
//
// SQLite: PATH is the database file (default /tmp/bench_galleyjet.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// zq_bench_galleyjet is dropped and made again unless --reuse.
//
// Parts:
//  1. The job cycle with every ticket kind configured (kitchen tickets, floor and
//     table tickets, return and table-change notices): before each cycle --orders
//     orders of --lines lines are released; the cycle (print pass, arrangement,
//     floor/table tickets, notices) and the time-out cycle are timed, with the
//     statements and prepares each sends. Run as loaded, then again with the
//     statistics the programs keep (SQLite: PRAGMA optimize as the server loop
//     runs it; PostgreSQL: autovacuum's analyze, waited for up to --analyze-wait
//     seconds). The bench runs no ANALYZE of its own.
//  2. Release -> queued: 50 stations release an order each per round (on a
//     connection and thread of their own, as other programs do), the job cycle
//     on its timer every --interval seconds; the bound is one interval plus
//     200 ms.
//  W. (--window) the print server's window on the year: start-up, then idle job
//     cycles as its timer drives them; CPU time per cycle and resident memory.
//  3. (--tickets CYCLES) release of a 10-line order on the learning set -> its
//     last ticket printed, for each ticket grouping, at each cycle length given
//     (comma list of seconds, "shipped" for the learning set's).
//   bench_galleyjet --place TABLE --db PATH|CONNINFO [--engine pg]
// only places the three-dish order of a newcomer's first try on that learning
// database (opened at TABLE and released, through the front desk's services).
// The print server runs against a fake spooler and a stand-in printer that
// renders each ticket and accepts it at once.
#include "BenchDatabase.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "FrmServer.h"
#include "Generator.h"
#include "PrintServer.h"
#include "PrintSettings.h"
#include "SchemaInstaller.h"
#include "SpoolerWatch.h"
#include "TicketPrinter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSet>
#include <QThread>
#include <QTableView>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "../../kitchenprint/tests/LearningOrder.h"

using namespace zq;
using namespace zq::kitchenprint;

namespace {

const QString kPgDatabase = QStringLiteral("zq_bench_galleyjet");
const int kStations = 50;

struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    double scale = 1.0;
    bool reuse = false;
    int cycles = 300;
    int orders = 1;
    int lines = 8;
    int grouping = 2;
    double interval = 1.0;
    int rounds = 5;
    int stationLines = 6;
    bool queue = true;
    int analyzeWait = 300;
    bool window = false;
    bool profile = false;
    QString tickets = QStringLiteral("none");
    QString place;
};

const char *engineName(Engine engine)
{
    return engine == Engine::SQLite ? "sqlite" : "pg";
}

// --- output ----------------------------------------------------------------------------

// Engine, scale and durability settings: the head of every figure line.
QString g_label;

QString settingsLabel(Db &db, const QString &data)
{
    QString settings;
    if (db.engine() == Engine::SQLite) {
        static const char *levels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
        const int sync = db.scalar(QStringLiteral("PRAGMA synchronous")).value_or(-1).toInt();
        const QString journal = db.scalar(QStringLiteral("PRAGMA journal_mode")).value_or(QString()).toString();
        settings = QStringLiteral("synchronous=%1 journal=%2")
                       .arg(sync >= 0 && sync < 4 ? QLatin1String(levels[sync]) : QLatin1String("?"), journal);
    } else {
        settings = QStringLiteral("fsync=%1 synchronous_commit=%2")
                       .arg(db.scalar(QStringLiteral("SELECT current_setting('fsync')")).value_or(QString()).toString(),
                            db.scalar(QStringLiteral("SELECT current_setting('synchronous_commit')"))
                                .value_or(QString())
                                .toString());
    }
    return QStringLiteral("[%1 %2 %3]").arg(QLatin1String(engineName(db.engine())), data, settings);
}

// The planner's statistics of the big tables, as the programs have left them.
QString statisticsLabel(Db &db)
{
    if (db.engine() == Engine::SQLite) {
        if (!db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'")).value_or(QVariant()).isValid())
            return QStringLiteral("stats: none");
        QStringList tables;
        db.eachRow(QStringLiteral("SELECT DISTINCT tbl FROM sqlite_stat1 WHERE tbl IN ('XFMaster', 'XFDetail', "
                                  "'S_PrintList') ORDER BY tbl"),
                   {}, [&](const QSqlQuery &q) { tables << q.value(0).toString(); });
        return tables.isEmpty() ? QStringLiteral("stats: none") : QStringLiteral("stats: %1").arg(tables.join(','));
    }
    // And the dead rows autovacuum has not cleared yet: their index entries are
    // still read past.
    QStringList tables, dead;
    db.eachRow(QStringLiteral("SELECT relname, last_autoanalyze IS NOT NULL OR last_analyze IS NOT NULL, n_dead_tup "
                              "FROM pg_stat_user_tables WHERE relname IN ('xfmaster', 'xfdetail', 's_printlist') "
                              "ORDER BY relname"),
               {}, [&](const QSqlQuery &q) {
                   if (q.value(1).toBool())
                       tables << q.value(0).toString();
                   dead << QStringLiteral("%1 %2").arg(q.value(0).toString()).arg(q.value(2).toLongLong());
               });
    return QStringLiteral("stats: %1; dead rows: %2")
        .arg(tables.isEmpty() ? QStringLiteral("none") : tables.join(','), dead.join(QStringLiteral(", ")));
}

struct Series {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double at(double p)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
    }
    double max()
    {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    }
    double mean()
    {
        double s = 0;
        for (double x : v)
            s += x;
        return v.empty() ? 0 : s / double(v.size());
    }
};

bool execOrSay(Db &db, const QString &sql, const QVariantList &v = {})
{
    if (db.exec(sql, v))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(sql.left(300)), qPrintable(db.lastError()));
    return false;
}

// --- the year ----------------------------------------------------------------------------

bool openYear(const Args &a, Db &db, QString *error)
{
    return bench::openBenchDatabase(a.engine, a.target, kPgDatabase, a.reuse, db, error);
}

// What a year of the kitchen leaves behind, set-based on the generated bills:
// - dishes whose Aut_ID ends in 1 (the drinks) are kept off floor and table
//   tickets; every other line has had both tickets printed;
// - a released line of a dish without a print strategy was listed in the error
//   list in its day (PrintType 3, the list emptied since by the day opening),
//   unless the dish is kept off fast-food kitchen tickets: then it stays pending
//   (PrintType 0) for good;
// - every arranged line has its jobs in the print list, printed (PrintType 2).
bool kitchenHistory(Db &db)
{
    {
        Transaction tx(db);
        if (!execOrSay(db, QStringLiteral("UPDATE B_ChuPin SET isDLPrint = 1, isPBPrint = 1 WHERE Aut_ID % 10 = 1"))
            || !execOrSay(db, QStringLiteral("UPDATE XFDetail SET "
                                             "isDLPrint = CASE WHEN B_ChuPinAut_ID % 10 = 1 THEN 0 ELSE 1 END, "
                                             "isPBPrint = CASE WHEN B_ChuPinAut_ID % 10 = 1 THEN 0 ELSE 1 END, "
                                             "PrintType = CASE WHEN EXISTS (SELECT 1 FROM B_ChuPinPrint p WHERE "
                                             "p.B_ChuPinAut_ID = XFDetail.B_ChuPinAut_ID) THEN PrintType WHEN EXISTS "
                                             "(SELECT 1 FROM B_ChuPin c WHERE c.Aut_ID = XFDetail.B_ChuPinAut_ID AND "
                                             "c.isKCPrint = 1) THEN 0 ELSE 3 END"))
            || !tx.commit())
            return false;
    }
    Transaction tx(db);
    return execOrSay(db, QStringLiteral(
                             "INSERT INTO S_PrintList (XFMasterAut_ID, B_ChuPinAut_ID, No, R_ID, R_Name, C_ID, C_Name, "
                             "Unit, Amount, SPrice, YPrice, XDate, BNo, TName, fjRemark, SelPrint, X_ID, OpenUser, "
                             "Operator, CNo, PrintName, SPrintName, PrintModel, PrintType, PrintTime) "
                             "SELECT d.XFMasterAut_ID, d.B_ChuPinAut_ID, d.No, m.R_ID, m.R_Name, d.C_ID, d.C_Name, "
                             "d.Unit, d.Amount, d.SPrice, d.YPrice, d.XDate, m.BNo, t.TName, p.MRmark, 0, m.X_ID, "
                             "m.OpenUser, d.Operator, '', k.MPrint, k.SPrint, p.MPrint, 2, d.XDate "
                             "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                             "JOIN B_ChuPinPrint p ON p.B_ChuPinAut_ID = d.B_ChuPinAut_ID "
                             "JOIN B_DepartMentChuPin k ON k.Aut_ID = p.MB_Aut_ID "
                             "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
                             "LEFT JOIN B_ChuPinType t ON t.Aut_ID = c.B_ChuPinTypeAut_ID "
                             "WHERE d.PrintType = 3 ORDER BY d.Aut_ID"))
           && execOrSay(db, QStringLiteral("UPDATE B_DepartMentChuPin SET CBNo = 100000"))
           && tx.commit();
}

// PostgreSQL: waits (bounded) until autovacuum has analyzed the big tables since
// their last large change. Says what it found.
void waitForAutoAnalyze(Db &db, int seconds)
{
    QElapsedTimer t;
    t.start();
    const QString sql = QStringLiteral(
        "SELECT relname, n_live_tup, n_mod_since_analyze, last_autoanalyze IS NOT NULL OR last_analyze IS NOT NULL, "
        "n_dead_tup FROM pg_stat_user_tables WHERE relname IN ('xfmaster', 'xfdetail', 's_printlist') "
        "ORDER BY relname");
    QString state;
    for (;;) {
        QStringList pending, seen;
        db.eachRow(sql, {}, [&](const QSqlQuery &q) {
            const qint64 live = q.value(1).toLongLong(), changed = q.value(2).toLongLong();
            const bool analyzed = q.value(3).toBool();
            seen << QStringLiteral("%1 %2 rows, %3 changed since analyze%4, %5 dead")
                        .arg(q.value(0).toString())
                        .arg(live)
                        .arg(changed)
                        .arg(analyzed ? QString() : QStringLiteral(", never analyzed"))
                        .arg(q.value(4).toLongLong());
            if (!analyzed || changed > live / 10 + 50)
                pending << q.value(0).toString();
        });
        state = seen.join(QStringLiteral("; "));
        if (pending.isEmpty()) {
            std::printf("%s autovacuum analyzed the big tables after %.0f s (%s)\n", qPrintable(g_label),
                        t.elapsed() / 1000.0, qPrintable(state));
            return;
        }
        if (t.elapsed() > qint64(seconds) * 1000) {
            std::printf("%s autovacuum did NOT analyze %s within %d s (%s)\n", qPrintable(g_label),
                        qPrintable(pending.join(',')), seconds, qPrintable(state));
            return;
        }
        QThread::sleep(5);
    }
}

// --- the restaurant at work --------------------------------------------------------------

struct Dish {
    qint64 id;
    QString code, name;
};

// Releases orders as the front desk does: a bill and its lines in one
// transaction, each line released (isPrint 1, PrintType 0).
class Orders {
public:
    explicit Orders(Db &db, const QString &tag = QString()) : m_db(db)
    {
        db.eachRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name FROM B_ChuPin ORDER BY Aut_ID"), {},
                   [&](const QSqlQuery &q) { m_dishes.append({q.value(0).toLongLong(), q.value(1).toString(),
                                                              q.value(2).toString()}); });
        db.eachRow(QStringLiteral("SELECT R_ID FROM B_CRoom ORDER BY R_ID"), {},
                   [&](const QSqlQuery &q) { m_tables << q.value(0).toString(); });
        m_prefix = QStringLiteral("GJ%1%2-").arg(tag).arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    }
    bool ok() const { return !m_dishes.isEmpty() && !m_tables.isEmpty(); }

    // The new lines' ids, or empty on failure.
    QList<qint64> release(int lines, const QDateTime &now)
    {
        QList<qint64> ids;
        for (const auto &[line, dish] : releaseWithDishes(lines, now))
            ids << line;
        return ids;
    }
    // The new lines with their dishes.
    QList<QPair<qint64, qint64>> releaseWithDishes(int lines, const QDateTime &now)
    {
        QList<QPair<qint64, qint64>> out;
        Transaction tx(m_db);
        const int table = int(m_next % m_tables.size());
        const auto bill = m_db.scalar(
            QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, OpenUser, X_ID) VALUES (?,?,?,?,?,?) "
                           "RETURNING Aut_ID"),
            {m_prefix + QString::number(++m_next), m_tables.at(table), QStringLiteral("%1号台").arg(table + 1),
             dates::toDb(now), QStringLiteral("001"), QString()});
        if (!bill || bill->isNull()) {
            std::fprintf(stderr, "bill: %s\n", qPrintable(m_db.lastError()));
            return out;
        }
        QStringList rows;
        QVariantList values;
        QList<qint64> dishes;
        for (int l = 0; l < lines; ++l) {
            const Dish &d = m_dishes.at(QRandomGenerator::global()->bounded(int(m_dishes.size())));
            rows << QStringLiteral("(?,?,?,?,?,?,?,1,0,?,?)");
            values << *bill << l + 1 << d.id << d.code << d.name << QStringLiteral("份") << 1 << dates::toDb(now)
                   << QStringLiteral("001");
            dishes << d.id;
        }
        if (!m_db.eachRow(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, "
                                         "Unit, Amount, isPrint, PrintType, XDate, Operator) VALUES %1 RETURNING "
                                         "Aut_ID, B_ChuPinAut_ID")
                              .arg(rows.join(QLatin1Char(','))),
                          values, [&](const QSqlQuery &q) { out.append({q.value(0).toLongLong(), q.value(1).toLongLong()}); })
            || !tx.commit()) {
            std::fprintf(stderr, "lines: %s\n", qPrintable(m_db.lastError()));
            out.clear();
        }
        return out;
    }

    // A return notice and a table-change notice as the front desk queues them.
    bool notice(int state)
    {
        return execOrSay(m_db,
                         QStringLiteral("INSERT INTO S_PrintList (C_Name, R_Name, Remark1, PrintName, SelPrint, "
                                        "PrintType, Printorder) VALUES (?,?,?,'@allPrint',1,?,2)"),
                         {QStringLiteral("退菜"), QStringLiteral("一号台"), m_prefix, state});
    }

private:
    Db &m_db;
    QList<Dish> m_dishes;
    QStringList m_tables;
    QString m_prefix;
    qint64 m_next = 0;
};

// The stand-in printer, timed: rendering is the print server's own work.
class TimedPrinter : public TicketPrinter {
public:
    bool print(printing::Report &report, const QString &printer, QString *error, QString *detail) override
    {
        QElapsedTimer t;
        t.start();
        const bool ok = inner.print(report, printer, error, detail);
        ns += t.nsecsElapsed();
        ++count;
        if (printed && !inner.tickets.isEmpty())
            printed(inner.tickets.last());
        inner.tickets.clear();
        return ok;
    }
    RecordingTicketPrinter inner;
    qint64 ns = 0;
    int count = 0;
    std::function<void(const RecordingTicketPrinter::Ticket &)> printed;
};

// Every printer the year's departments name, and the floor and table printers.
QStringList yearPrinters(Db &db)
{
    QStringList names;
    db.eachRow(QStringLiteral("SELECT MPrint, SPrint FROM B_DepartMentChuPin ORDER BY Aut_ID"), {},
               [&](const QSqlQuery &q) {
                   for (int i = 0; i < 2; ++i)
                       if (!q.value(i).toString().isEmpty() && !names.contains(q.value(i).toString()))
                           names << q.value(i).toString();
               });
    return names << QStringLiteral("Floor") << QStringLiteral("Table");
}

void configure(PrintServer &server, const Args &a)
{
    server.settings.grouping = a.grouping;
    server.settings.refreshSeconds = std::max(1, int(a.interval));
    server.readSetting = [](const QString &key) {
        return key == QLatin1String("DLPrint")   ? QStringLiteral("Floor")
               : key == QLatin1String("PBPrint") ? QStringLiteral("Table")
                                                  : QString();
    };
}

// Where a cycle's time goes: the time from one statement to the next is put
// down to the first (with the work on its rows and any commit after it).
class StatementProfile {
public:
    explicit StatementProfile(Db &db, bool on) : m_db(db), m_on(on)
    {
        if (on)
            db.setStatementObserver([this](const QString &sql, const QVariantList &) { mark(sql); });
    }
    ~StatementProfile()
    {
        if (m_on)
            m_db.setStatementObserver({});
    }
    void start()
    {
        m_last.clear();
        m_timer.start();
    }
    void stop() { mark(QString()); }
    void print(int cycles)
    {
        if (!m_on)
            return;
        QList<QPair<qint64, QString>> order;
        for (auto it = m_ns.cbegin(); it != m_ns.cend(); ++it)
            order.append({it.value(), it.key()});
        std::sort(order.begin(), order.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
        for (int i = 0; i < std::min<int>(12, int(order.size())); ++i)
            std::printf("%s   %8.3f ms a cycle  %6.1f a cycle  %s\n", qPrintable(g_label),
                        order.at(i).first / 1e6 / cycles, double(m_count.value(order.at(i).second)) / cycles,
                        qPrintable(order.at(i).second.simplified().left(150)));
    }

private:
    void mark(const QString &sql)
    {
        if (!m_timer.isValid())
            return;
        const qint64 now = m_timer.nsecsElapsed();
        const QString key = m_last.isEmpty() ? QStringLiteral("(before the first statement)") : m_last;
        m_ns[key] += now - m_at;
        m_count[key] += m_last.isEmpty() ? 0 : 1;
        m_at = now;
        m_last = sql;
    }
    Db &m_db;
    bool m_on;
    QElapsedTimer m_timer;
    qint64 m_at = 0;
    QString m_last;
    QHash<QString, qint64> m_ns;
    QHash<QString, int> m_count;
};

// Each part starts on an empty queue: what an earlier part or run left waiting
// counts as printed.
bool emptyQueue(Db &db)
{
    return execOrSay(db, QStringLiteral("UPDATE S_PrintList SET PrintType = CASE WHEN PrintType IN (4, 5) THEN 6 "
                                        "ELSE 2 END WHERE PrintType IN (0, 3, 4, 5)"));
}

// Part 1: the job cycle, synchronously, one batch of orders before each.
int cycleTimes(Db &db, const Args &a, const QString &phase)
{
    if (!emptyQueue(db))
        return 1;
    Orders orders(db);
    if (!orders.ok()) {
        std::fprintf(stderr, "the database holds no year (generate it first)\n");
        return 1;
    }
    const Clock &clock = Clock::system();
    FakeSpoolerWatch spooler;
    spooler.setPrinters(yearPrinters(db));
    TimedPrinter printer;
    PrintServer server(db, clock, spooler, printer);
    configure(server, a);
    int arranged = 0;
    server.lineArranged = [&](qint64) { ++arranged; };

    const qint64 backlog = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isPrint = 1 AND "
                                                    "PrintType < 2")).value_or(0).toLongLong();
    const qint64 jobs = db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).value_or(0).toLongLong();
    const qint64 bills = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).value_or(0).toLongLong();
    const qint64 lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).value_or(0).toLongLong();
    const QString stats = statisticsLabel(db);
    std::printf("%s == job cycle, %s (%s): %lld bills, %lld lines (%lld released and never arranged), %lld jobs in "
                "the print list; %d cycles, %d order(s) of %d lines released before each, grouping %d, every ticket "
                "kind on\n",
                qPrintable(g_label), qPrintable(phase), qPrintable(stats), bills, lines, backlog, jobs, a.cycles,
                a.orders, a.lines, a.grouping);
    std::fflush(stdout);

    Series cycleMs, renderMs, statements, prepares, timeoutMs, timeoutStatements, timeoutPrepares;
    StatementProfile profile(db, a.profile);
    int failedReleases = 0, tickets = 0;
    // A few cycles to warm the caches and settle what the first cycle finds.
    for (int i = -5; i < a.cycles; ++i) {
        for (int o = 0; o < a.orders; ++o)
            if (orders.release(a.lines, clock.now()).isEmpty())
                ++failedReleases;
        if (i % 5 == 0)
            orders.notice(ReturnNoticePending);
        if (i % 10 == 0)
            orders.notice(FloorNoticePending);
        printer.ns = 0;
        printer.count = 0;
        const Db::Counters before = db.counters();
        QElapsedTimer t;
        t.start();
        if (i >= 0)
            profile.start();
        server.RunJobCycle();
        const qint64 ns = t.nsecsElapsed();
        if (i >= 0)
            profile.stop();
        const Db::Counters after = db.counters();
        const Db::Counters beforeTimeout = after;
        t.start();
        server.CheckPrintTimeouts();
        const qint64 tns = t.nsecsElapsed();
        const Db::Counters afterTimeout = db.counters();
        if (i < 0)
            continue;
        cycleMs.add(ns / 1e6);
        renderMs.add(printer.ns / 1e6);
        tickets += printer.count;
        statements.add(double(after.statements - before.statements));
        prepares.add(double(after.prepares - before.prepares));
        timeoutMs.add(tns / 1e6);
        timeoutStatements.add(double(afterTimeout.statements - beforeTimeout.statements));
        timeoutPrepares.add(double(afterTimeout.prepares - beforeTimeout.prepares));
    }
    const qint64 waiting = db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintType IN (0, 1, 4, 5)"))
                               .value_or(-1)
                               .toLongLong();
    std::printf("%s job cycle (%s): median %.1f ms  p95 %.1f ms  max %.1f ms; of it rendering tickets: mean %.1f ms; "
                "round trips a cycle: statements median %.0f p95 %.0f, prepares median %.0f p95 %.0f\n",
                qPrintable(g_label), qPrintable(phase), cycleMs.at(0.5), cycleMs.at(0.95), cycleMs.max(),
                renderMs.mean(), statements.at(0.5), statements.at(0.95), prepares.at(0.5), prepares.at(0.95));
    std::printf("%s time-out cycle (%s): median %.2f ms  p95 %.2f ms; statements median %.0f, prepares median %.0f\n",
                qPrintable(g_label), qPrintable(phase), timeoutMs.at(0.5), timeoutMs.at(0.95),
                timeoutStatements.at(0.5), timeoutPrepares.at(0.5));
    std::printf("%s %d lines arranged, %d tickets printed, %lld jobs and notices left waiting, %d releases failed; "
                "target p95 <= 100 ms: %s\n",
                qPrintable(g_label), arranged, tickets, waiting, failedReleases,
                cycleMs.at(0.95) <= 100 ? "met" : "NOT met");
    profile.print(a.cycles);
    std::fflush(stdout);
    return failedReleases == 0 ? 0 : 1;
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resident memory now (not the peak: the year's generation came before).
double rssMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

struct Spread {
    double median = 0, p95 = 0, max = 0;
};

Spread spread(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    s.max = v.back();
    return s;
}

// The window as it runs for days (--window): started on the year, then idle job
// cycles (nothing released, nothing to print) driven as its timer would, each
// with the print pass, the arrangement and the lists' refresh. CPU time per
// cycle and resident memory; then a cycle after a job was printed.
int windowCycles(QCoreApplication &app, Db &db, const Args &a)
{
    if (!emptyQueue(db))
        return 1;
    const qint64 printed =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintType = 2")).value_or(0).toLongLong();
    const Clock &clock = Clock::system();
    FakeSpoolerWatch spooler;
    spooler.setPrinters(yearPrinters(db));
    RecordingTicketPrinter printer;
    const double rssBefore = rssMiB();
    TFrmServer w(db, clock, spooler, printer);
    configure(w.server(), a);
    QElapsedTimer wall;
    wall.start();
    double cpu = cpuMs();
    if (!w.FormShow()) {
        std::fprintf(stderr, "window: no start\n");
        return 1;
    }
    // The cycles are driven here, one after another.
    w.Timer1->stop();
    w.Timer2->stop();
    w.Timer3->stop();
    std::printf("%s window start on %lld printed jobs: %.1f ms (CPU %.1f ms); lists: queued %d, error %d, done %d, "
                "printing %d\n",
                qPrintable(g_label), printed, wall.nsecsElapsed() / 1e6, cpuMs() - cpu,
                w.grdQueue->model()->rowCount(), w.grdError->model()->rowCount(), w.grdDone->model()->rowCount(),
                w.grdPrinting->model()->rowCount());
    for (int i = 0; i < 5; ++i)
        w.Timer2Timer();
    app.processEvents();
    const int cycles = std::max(100, a.cycles);
    std::vector<double> cycle, refresh, pass, arrangement;
    {
        StatementProfile profile(db, a.profile);
        for (int i = 0; i < cycles; ++i) {
            profile.start();
            cpu = cpuMs();
            w.Timer2Timer();
            cycle.push_back(cpuMs() - cpu);
            profile.stop();
            app.processEvents();
        }
        profile.print(cycles);
    }
    // Its parts, each on its own.
    for (int i = 0; i < cycles; ++i) {
        cpu = cpuMs();
        w.server().RunPrintRound();
        pass.push_back(cpuMs() - cpu);
        cpu = cpuMs();
        w.server().ArrangeKitchenJobs();
        arrangement.push_back(cpuMs() - cpu);
        cpu = cpuMs();
        w.RefreshQueueViews();
        refresh.push_back(cpuMs() - cpu);
        app.processEvents();
    }
    const Spread c = spread(cycle), p = spread(pass), ar = spread(arrangement), r = spread(refresh);
    std::printf("%s window idle job cycle (%d): CPU median %.2f ms, p95 %.2f ms, max %.2f ms; of it (medians) print "
                "pass %.2f ms, arrangement with floor/table tickets and notices %.2f ms, lists' refresh %.3f ms "
                "(max %.3f ms)\n",
                qPrintable(g_label), cycles, c.median, c.p95, c.max, p.median, ar.median, r.median, r.max);
    // One job printed meanwhile: the done list takes it at its end.
    db.exec(QStringLiteral("INSERT INTO S_PrintList (C_Name, PrintName, XDate, PrintTime, PrintType) "
                           "VALUES ('bench', 'Hot', ?, ?, 2)"),
            {dates::toDb(clock.now()), dates::toDb(clock.now())});
    cpu = cpuMs();
    w.Timer2Timer();
    std::printf("%s window cycle after a job printed: CPU %.2f ms; done list %d rows\n", qPrintable(g_label),
                cpuMs() - cpu, w.grdDone->model()->rowCount());
    std::printf("%s window memory: resident %.1f MiB (%.1f MiB before the window)\n", qPrintable(g_label), rssMiB(),
                rssBefore);
    std::fflush(stdout);
    return 0;
}

// Part 2: release -> queued. The stations release on a connection and thread of
// their own, as other programs do, while the job cycle runs on its timer.
class Stations : public QThread {
public:
    Stations(const ConnectionParams &params, const Args &a, const QElapsedTimer &wall)
        : m_params(params), m_args(a), m_wall(wall)
    {
    }
    std::mutex mutex;
    QHash<qint64, qint64> releasedAt;   // line -> ms; lines of dishes with a print strategy
    qint64 released = 0, unroutable = 0;
    QString error;

protected:
    void run() override
    {
        Db db;
        if (!db.open(m_params)) {
            std::lock_guard lock(mutex);
            error = db.lastError();
            return;
        }
        QSet<qint64> routable;
        db.eachRow(QStringLiteral("SELECT DISTINCT B_ChuPinAut_ID FROM B_ChuPinPrint"), {},
                   [&](const QSqlQuery &q) { routable.insert(q.value(0).toLongLong()); });
        Orders orders(db, QStringLiteral("S"));
        const Clock &clock = Clock::system();
        qint64 next = qint64(m_args.interval * 500);
        for (int round = 0; round < m_args.rounds; ++round) {
            const qint64 wait = next - m_wall.elapsed();
            if (wait > 0)
                QThread::msleep(quint64(wait));
            for (int s = 0; s < kStations; ++s) {
                const QList<QPair<qint64, qint64>> lines = orders.releaseWithDishes(m_args.stationLines, clock.now());
                const qint64 now = m_wall.elapsed();
                std::lock_guard lock(mutex);
                if (lines.isEmpty() && error.isEmpty())
                    error = db.lastError();
                for (const auto &[line, dish] : lines) {
                    ++released;
                    if (routable.contains(dish))
                        releasedAt.insert(line, now);
                    else
                        ++unroutable;
                }
            }
            next += qint64(m_args.interval * 1000 * 1.5)
                    + QRandomGenerator::global()->bounded(int(m_args.interval * 1000));
        }
    }

private:
    ConnectionParams m_params;
    Args m_args;
    const QElapsedTimer &m_wall;
};

int queueLatency(QCoreApplication &app, Db &db, const Args &a)
{
    if (!emptyQueue(db))
        return 1;
    const Clock &clock = Clock::system();
    FakeSpoolerWatch spooler;
    spooler.setPrinters(yearPrinters(db));
    TimedPrinter printer;
    PrintServer server(db, clock, spooler, printer);
    configure(server, a);

    QElapsedTimer wall;
    wall.start();
    Stations stations(db.params(), a, wall);
    QList<qint64> latencies;
    Series cycleMs;
    server.lineArranged = [&](qint64 line) {
        const qint64 now = wall.elapsed();
        std::lock_guard lock(stations.mutex);
        const auto it = stations.releasedAt.find(line);
        if (it != stations.releasedAt.end()) {
            latencies << now - it.value();
            stations.releasedAt.erase(it);
        }
    };
    QTimer cycle;
    cycle.setInterval(int(a.interval * 1000));
    server.jobTimerControl = [&cycle](bool run) {
        if (run)
            cycle.start();
        else
            cycle.stop();
    };
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        server.RunJobCycle();
        cycleMs.add(t.nsecsElapsed() / 1e6);
    });
    cycle.start();
    stations.start();
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        std::lock_guard lock(stations.mutex);
        if (stations.isFinished() && stations.releasedAt.isEmpty())
            app.quit();
    });
    done.start(50);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, &QCoreApplication::quit);
    deadline.start(int(a.interval * 1000 * (a.rounds * 3 + 5)));
    app.exec();
    cycle.stop();
    stations.wait();

    std::sort(latencies.begin(), latencies.end());
    const qint64 bound = qint64(a.interval * 1000) + 200;
    const qint64 worst = latencies.isEmpty() ? -1 : latencies.last();
    const qint64 missing = stations.releasedAt.size();
    std::printf("%s == release -> queued: %d stations x %d lines, %d rounds released on a connection of their own, "
                "cycle every %.1f s (%s)\n",
                qPrintable(g_label), kStations, a.stationLines, a.rounds, a.interval, qPrintable(statisticsLabel(db)));
    std::printf("%s lines released: %lld, queued: %lld, not queued in time: %lld; without a print strategy (never "
                "queued): %lld%s\n",
                qPrintable(g_label), stations.released, qlonglong(latencies.size()), missing, stations.unroutable,
                stations.error.isEmpty() ? "" : qPrintable(QStringLiteral("; release failed: ") + stations.error));
    if (!latencies.isEmpty())
        std::printf("%s release -> queued: median %lld ms, p95 %lld ms, worst %lld ms (bound %lld ms); job cycle "
                    "median %.1f ms, max %.1f ms\n",
                    qPrintable(g_label), qlonglong(latencies.at(latencies.size() / 2)),
                    qlonglong(latencies.at(std::min<qsizetype>(latencies.size() - 1, latencies.size() * 95 / 100))),
                    qlonglong(worst), qlonglong(bound), cycleMs.at(0.5), cycleMs.max());
    const bool ok = missing == 0 && stations.error.isEmpty() && worst >= 0 && worst <= bound
                    && stations.released == qint64(kStations) * a.rounds * a.stationLines;
    std::printf("%s release -> queued: %s\n", qPrintable(g_label), ok ? "PASS" : "FAIL");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// --- part 3: the learning set ----------------------------------------------------------

// A fresh learning database of the engine, in the program folder or on the server.
bool openLearningSet(Db &db, Engine engine, const QString &target, const QTemporaryDir &appDir)
{
    const QString name = QStringLiteral("zq_bench_galleyjet_tickets");
    ConnectionParams p;
    if (engine == Engine::SQLite) {
        p.file = appDir.filePath(name + QStringLiteral(".db"));
        QFile::remove(p.file);
    } else {
        p = ConnectionParams::fromConnInfo(target, QStringLiteral("postgres"));
        Db admin;
        if (!admin.open(p)) {
            std::fprintf(stderr, "%s\n", qPrintable(admin.lastError()));
            return false;
        }
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        admin.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
        admin.close();
        p.database = name;
    }
    if (!db.open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return false;
    }
    QString error;
    if (!SchemaInstaller::install(db, true, &error)) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Release of one 10-line order -> its last ticket printed.
struct TicketRun {
    int cycleSeconds = 0;
    int grouping = 0;
    qint64 toLastTicketMs = -1;   // -1: not all printed in time
    qint64 toQueuedMs = -1;       // until its jobs were made
    int tickets = 0;
    int cycles = 0;               // job cycles from the release to the last ticket
};

bool ticketRun(QCoreApplication &app, Db &db, const QString &table, TicketRun &run)
{
    // Ten dishes of four kitchens and six categories; every kitchen prints on the
    // learning set's printer, so one printer takes every ticket, one a pass.
    const QStringList dishes = {QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0207"),
                                QStringLiteral("0208"), QStringLiteral("0209"), QStringLiteral("0301"),
                                QStringLiteral("0401"), QStringLiteral("0404"), QStringLiteral("0501"),
                                QStringLiteral("0507")};
    const Clock &clock = Clock::system();
    FakeSpoolerWatch spooler;
    spooler.setPrinters({QStringLiteral("PDF")});
    RecordingTicketPrinter printer;
    // Each run starts on an empty queue.
    if (!db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 2 WHERE PrintType IN (0, 3)")))
        return false;
    PrintServer server(db, clock, spooler, printer);
    server.settings.load();
    server.settings.refreshSeconds = run.cycleSeconds;
    server.settings.grouping = run.grouping;

    QElapsedTimer wall;
    qint64 releasedAt = -1, lastTicket = -1, queuedAt = -1;
    int cyclesAfterRelease = 0, lastTicketCycle = 0;
    qint64 bill = 0;
    QList<qint64> lines;
    int ticketsAfterRelease = 0;
    printer.printed = [&](const RecordingTicketPrinter::Ticket &) {
        if (releasedAt >= 0) {
            lastTicket = wall.elapsed();
            lastTicketCycle = cyclesAfterRelease;
            ++ticketsAfterRelease;
        }
    };
    server.lineArranged = [&](qint64 line) {
        if (lines.contains(line))
            queuedAt = wall.elapsed();
    };
    auto pending = [&] {
        const auto jobs = db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE XFMasterAut_ID = ? AND "
                                                   "PrintType = 0"),
                                    {bill});
        const auto open = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND "
                                                   "PrintType < 2 AND isPrint = 1"),
                                    {bill});
        return !jobs || !open || jobs->toInt() + open->toInt() > 0;
    };

    QTimer cycle;
    cycle.setInterval(run.cycleSeconds * 1000);
    server.jobTimerControl = [&cycle](bool on) {
        if (on)
            cycle.start();
        else
            cycle.stop();
    };
    bool finished = false;
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        if (releasedAt >= 0)
            ++cyclesAfterRelease;
        server.RunJobCycle();
        if (releasedAt >= 0 && bill > 0 && !pending()) {
            finished = true;
            app.quit();
        }
    });
    // Timers of this run only: none may fire into the next run.
    QTimer releaseTimer, deadline;
    releaseTimer.setSingleShot(true);
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, &QCoreApplication::quit);
    wall.start();
    cycle.start();
    deadline.start(run.cycleSeconds * 1000 * 30);
    releaseTimer.start(run.cycleSeconds * 500);
    QObject::connect(&releaseTimer, &QTimer::timeout, [&] {
        releasedAt = wall.elapsed();
        const kitchentest::PlacedOrder order = kitchentest::placeOrder(db, clock, table, dishes);
        if (!order.ok) {
            std::fprintf(stderr, "order: %s\n", qPrintable(order.error));
            app.quit();
            return;
        }
        bill = order.billId;
        lines = order.lineIds;
    });
    app.exec();
    if (!finished)
        return false;
    run.toLastTicketMs = lastTicket - releasedAt;
    run.toQueuedMs = queuedAt - releasedAt;
    run.tickets = ticketsAfterRelease;
    run.cycles = lastTicketCycle;
    return true;
}

int ticketLatency(QCoreApplication &app, const Args &a, const QTemporaryDir &appDir, const QList<int> &cycles,
                  int shippedCycle)
{
    Db db;
    if (!openLearningSet(db, a.engine, a.target, appDir))
        return 1;
    QStringList tables;
    db.eachRow(QStringLiteral("SELECT R_ID FROM B_CRoom WHERE iType = 1 ORDER BY R_ID"), {},
               [&](const QSqlQuery &q) { tables << q.value(0).toString(); });
    const char *groupings[3] = {"one dish a ticket", "one category a ticket", "one bill a ticket"};
    const QString label = settingsLabel(db, QStringLiteral("learning set"));
    std::printf("%s == release -> last ticket: learning set, 10-line order, one printer (PDF), released half a "
                "cycle after a tick\n",
                qPrintable(label));
    int failures = 0;
    for (int seconds : cycles) {
        for (int g = 0; g < 3; ++g) {
            if (tables.isEmpty()) {
                std::fprintf(stderr, "no free table left\n");
                return 1;
            }
            TicketRun run;
            run.cycleSeconds = seconds;
            run.grouping = g;
            const bool ok = ticketRun(app, db, tables.takeFirst(), run);
            std::printf("%s cycle %3d s%s, %-22s: %s release -> queued %6lld ms, -> last ticket %7lld ms "
                        "(%d tickets, %d cycles)\n",
                        qPrintable(label), seconds, seconds == shippedCycle ? " (learning set)" : "               ",
                        groupings[g], ok ? "   " : "NOT", qlonglong(run.toQueuedMs), qlonglong(run.toLastTicketMs),
                        run.tickets, run.cycles);
            std::fflush(stdout);
            if (!ok)
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

bool parseArgs(const QStringList &argv, Args &a)
{
    for (int i = 1; i < argv.size(); ++i) {
        const QString &k = argv.at(i);
        auto next = [&] { return i + 1 < argv.size() ? argv.at(++i) : QString(); };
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
        } else if (k == QLatin1String("--reuse")) {
            a.reuse = true;
        } else if (k == QLatin1String("--cycles")) {
            a.cycles = next().toInt();
        } else if (k == QLatin1String("--orders")) {
            a.orders = next().toInt();
        } else if (k == QLatin1String("--lines")) {
            a.lines = next().toInt();
        } else if (k == QLatin1String("--grouping")) {
            a.grouping = next().toInt();
        } else if (k == QLatin1String("--interval")) {
            a.interval = next().toDouble();
        } else if (k == QLatin1String("--rounds")) {
            a.rounds = next().toInt();
        } else if (k == QLatin1String("--queue")) {
            a.queue = next() != QLatin1String("none");
        } else if (k == QLatin1String("--analyze-wait")) {
            a.analyzeWait = next().toInt();
        } else if (k == QLatin1String("--window")) {
            a.window = true;
        } else if (k == QLatin1String("--profile")) {
            a.profile = true;
        } else if (k == QLatin1String("--tickets")) {
            a.tickets = next();
        } else if (k == QLatin1String("--place")) {
            a.place = next();
        } else {
            return false;
        }
    }
    if (a.target.isEmpty() && a.place.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_galleyjet.db")
                                              : qEnvironmentVariable("ZQ_TEST_PG");
    return a.scale > 0 && a.cycles > 0 && a.orders >= 0 && a.lines > 0 && a.grouping >= 0 && a.grouping <= 2
           && a.interval > 0 && (!a.target.isEmpty() || !a.place.isEmpty());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Args a;
    if (!parseArgs(app.arguments(), a)) {
        std::fprintf(stderr,
                     "usage: bench_galleyjet [--engine sqlite|pg] [--db PATH|CONNINFO] [--scale F] [--reuse] "
                     "[--cycles N] [--orders N] [--lines N] [--grouping 0|1|2] [--interval S] [--rounds N] "
                     "[--queue none] [--analyze-wait S] [--window] [--profile] [--tickets CYCLES]\n"
                     "       bench_galleyjet --place TABLE --db PATH|CONNINFO [--engine pg]\n");
        return 2;
    }

    if (!a.place.isEmpty()) {
        Db db;
        ConnectionParams p;
        if (a.engine == Engine::SQLite)
            p.file = a.target;
        else
            p = ConnectionParams::fromConnInfo(a.target);
        if (a.target.isEmpty() || !db.open(p)) {
            std::fprintf(stderr, "--place needs --db: %s\n", qPrintable(db.lastError()));
            return 2;
        }
        const kitchentest::PlacedOrder order = kitchentest::placeOrder(
            db, Clock::system(), a.place, {QStringLiteral("0101"), QStringLiteral("0207"), QStringLiteral("0401")});
        std::printf("%s %s\n", order.ok ? "released bill" : "failed:",
                    qPrintable(order.ok ? order.billNo : order.error));
        return order.ok ? 0 : 1;
    }

    // A private program folder with the ticket templates and the shipped settings.
    QTemporaryDir appDir;
    qputenv("ZQ_APPDIR", appDir.path().toUtf8());
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    for (const QString &f : QDir(built).entryList({QStringLiteral("*.rmf"), QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(built + QLatin1Char('/') + f, appDir.filePath(f));

    Db db;
    QString error;
    if (!openYear(a, db, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    // A database used again is labelled with the scale it holds.
    const double scale =
        a.reuse ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1")).value_or(0).toDouble()
                      / double(bench::Sizes().closedBills)
                : a.scale;
    g_label = settingsLabel(db, QStringLiteral("scale %1%2").arg(scale, 0, 'g', 3)
                                    .arg(a.reuse ? QStringLiteral(" (reused)") : QString()));
    if (!a.reuse) {
        bench::Sizes s;
        s.closedBills = qMax<qint64>(1, qint64(s.closedBills * a.scale));
        std::fprintf(stderr, "generating %lld closed bills with %lld lines on %s...\n", s.closedBills,
                     s.closedBills * s.linesPerClosedBill, engineName(a.engine));
        QElapsedTimer gen;
        gen.start();
        if (!bench::Generator(db, s, QDateTime::currentDateTime()).run(&error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        const double bills = gen.elapsed() / 1000.0;
        if (!kitchenHistory(db)) {
            std::fprintf(stderr, "kitchen history failed\n");
            return 1;
        }
        // What the programs do after a large change; on PostgreSQL nothing.
        db.optimize();
        std::printf("%s generation: bills %.1f s, kitchen history %.1f s\n", qPrintable(g_label), bills,
                    gen.elapsed() / 1000.0 - bills);
    }
    std::fflush(stdout);

    int rc = cycleTimes(db, a, QStringLiteral("as loaded"));
    // Then with the statistics the programs keep.
    if (a.engine == Engine::SQLite) {
        QElapsedTimer t;
        t.start();
        db.optimize();
        std::printf("%s PRAGMA optimize as the server loop runs it: %.1f ms\n", qPrintable(g_label),
                    t.nsecsElapsed() / 1e6);
    } else {
        waitForAutoAnalyze(db, a.analyzeWait);
    }
    rc |= cycleTimes(db, a, QStringLiteral("statistics as the programs keep them"));
    if (a.window)
        rc |= windowCycles(app, db, a);
    if (a.queue)
        rc |= queueLatency(app, db, a);

    if (a.tickets != QLatin1String("none")) {
        PrintSettings shipped;
        shipped.load();
        QList<int> cycles;
        for (const QString &c : a.tickets.split(QLatin1Char(','), Qt::SkipEmptyParts))
            cycles << (c == QLatin1String("shipped") ? shipped.refreshSeconds : c.toInt());
        std::printf("shipped printset.ini: Refreshtime %d s, TimeOut %d, ChuPinPrintType %d\n", shipped.refreshSeconds,
                    shipped.timeoutValue, shipped.grouping);
        rc |= ticketLatency(app, a, appDir, cycles, shipped.refreshSeconds);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%s peak memory (ru_maxrss): %.1f MiB\n", qPrintable(g_label), ru.ru_maxrss / 1024.0);
    return rc;
}
