// Times the kitchen print server, in two parts:
//  1. From the release of bill lines to their jobs being queued, with 50
//     stations releasing an order each per round. The bound is one polling
//     interval plus 200 ms.
//  2. From releasing a 10-line order on the learning set (opened at a table and
//     released through the front desk's services) to its last ticket printed,
//     for each ticket grouping (one dish, one category, one bill a ticket), at
//     the cycle of the shipped printset.ini and at the default 30 s. The order
//     is released half a cycle after a tick, the average wait.
//   bench_galleyjet [--engine sqlite|pg] [--db PATH|CONNINFO] [--interval S] [--rounds N] [--lines N]
//                   [--tickets CYCLES|none] [--queue none]
// CYCLES is a comma list of seconds, or "shipped" for the learning set's; the
// default is "shipped,30" (the 30 s runs take about five minutes per engine).
//   bench_galleyjet --place TABLE --db PATH|CONNINFO [--engine pg]
// only places the three-dish order of a newcomer's first try on that learning
// database (opened at TABLE and released, through the front desk's services).
// The job cycle runs on its timer as in the program (print pass, then the
// arrangement) against a fake spooler and a stand-in printer that renders each
// ticket and accepts it at once.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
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
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "../../kitchenprint/tests/LearningOrder.h"

using namespace zq;
using namespace zq::kitchenprint;

namespace {

const int kStations = 50;

bool exec(Db &db, const QString &sql, const QVariantList &v = {}, qint64 *id = nullptr)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(id ? sql + QStringLiteral(" RETURNING Aut_ID") : sql, v, &q)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(db.lastError()));
        return false;
    }
    if (id) {
        q.next();
        *id = q.value(0).toLongLong();
    }
    return true;
}

// A fresh database of the engine: the file given, a new one in the program
// folder, or a database created afresh on the PostgreSQL server.
bool openFresh(Db &db, Engine engine, const QString &target, const QString &name, const QTemporaryDir &appDir,
               bool withSample)
{
    ConnectionParams p;
    if (engine == Engine::SQLite) {
        p.file = target.isEmpty() ? appDir.filePath(name + QStringLiteral(".db")) : target;
        QFile::remove(p.file);
    } else {
        const QString conn = target.isEmpty() ? qEnvironmentVariable("ZQ_TEST_PG") : target;
        p = ConnectionParams::fromConnInfo(conn, QStringLiteral("postgres"));
        Db admin;
        if (!admin.open(p)) {
            std::fprintf(stderr, "%s\n", qPrintable(admin.lastError()));
            return false;
        }
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        admin.execRaw(QStringLiteral("CREATE DATABASE %1").arg(name));
        admin.close();
        p.database = name;
    }
    if (!db.open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return false;
    }
    QString error;
    if (!SchemaInstaller::install(db, withSample, &error)) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

const char *engineName(Engine engine)
{
    return engine == Engine::SQLite ? "sqlite" : "pg";
}

// Part 1: release -> queued, many stations at once.
int queueLatency(QCoreApplication &app, Engine engine, const QString &target, const QTemporaryDir &appDir,
                 double interval, int rounds, int linesPerOrder)
{
    Db db;
    if (!openFresh(db, engine, target, QStringLiteral("zq_bench_galleyjet"), appDir, false))
        return 1;

    // Four kitchens, 40 dishes with strategies (some in two kitchens).
    const QStringList printers = {QStringLiteral("Hot"), QStringLiteral("Cold"), QStringLiteral("Noodle"),
                                  QStringLiteral("Bar")};
    QList<qint64> deps, dishes;
    for (int d = 0; d < printers.size(); ++d) {
        qint64 id = 0;
        if (!exec(db, QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint) VALUES (?,?,?)"),
                  {printers[d], printers[d], printers[(d + 1) % printers.size()]}, &id))
            return 1;
        deps << id;
    }
    for (int i = 0; i < 40; ++i) {
        qint64 id = 0;
        exec(db, QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES (?,?)"),
             {QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("菜%1").arg(i)}, &id);
        dishes << id;
        const int d = i % deps.size();
        exec(db, QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, MB_Aut_ID, MName, MPrint, SB_Aut_ID, "
                                "SName, SPrint) VALUES (?,?,?,?,?,?,?)"),
             {id, deps[d], printers[d], QStringLiteral("格式一"), i % 5 == 0 ? QVariant(deps[(d + 1) % 4]) : QVariant(),
              i % 5 == 0 ? printers[(d + 1) % 4] : QString(), QStringLiteral("格式一")});
    }

    FixedClock clock(QDateTime::currentDateTime());
    FakeSpoolerWatch spooler;
    spooler.setPrinters(printers);
    RecordingTicketPrinter ticketPrinter;
    PrintServer server(db, clock, spooler, ticketPrinter);
    server.settings.refreshSeconds = int(interval);

    QElapsedTimer wall;
    wall.start();
    QHash<qint64, qint64> releasedAt;   // line -> ms
    QList<qint64> latencies;
    qint64 worstArrangement = 0;
    server.lineArranged = [&](qint64 line) {
        if (releasedAt.contains(line))
            latencies << wall.elapsed() - releasedAt.take(line);
    };

    QTimer cycle;
    cycle.setInterval(int(interval * 1000));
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
        worstArrangement = std::max(worstArrangement, t.elapsed());
    });
    cycle.start();

    int round = 0;
    int billNo = 0;
    std::function<void()> release = [&] {
        // Every station sends one order: the bill and its lines in one transaction.
        for (int s = 0; s < kStations; ++s) {
            Transaction tx(db);
            qint64 bill = 0;
            exec(db, QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date) VALUES (?,?,?,?)"),
                 {QStringLiteral("B%1").arg(++billNo), QStringLiteral("T%1").arg(s), QStringLiteral("台%1").arg(s),
                  dates::toDb(clock.now())},
                 &bill);
            QList<qint64> ids;
            for (int l = 0; l < linesPerOrder; ++l) {
                qint64 id = 0;
                exec(db, QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_Name, Unit, "
                                        "Amount, isPrint, XDate) VALUES (?,?,?,?,?,?,1,?)"),
                     {bill, l + 1, dishes[QRandomGenerator::global()->bounded(int(dishes.size()))],
                      QStringLiteral("菜"), QStringLiteral("份"), 1, dates::toDb(clock.now())},
                     &id);
                ids << id;
            }
            tx.commit();
            const qint64 now = wall.elapsed();
            for (qint64 id : ids)
                releasedAt.insert(id, now);
        }
        if (++round < rounds)
            QTimer::singleShot(int(interval * 1000 * 1.5) + QRandomGenerator::global()->bounded(int(interval * 1000)),
                               release);
    };
    QTimer::singleShot(int(interval * 500), release);
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (round >= rounds && releasedAt.isEmpty())
            app.quit();
    });
    done.start(50);
    // A timer of this part only, so it cannot end the next part's loop.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &app, &QCoreApplication::quit);
    deadline.start(int(interval * 1000 * (rounds * 3 + 5)));
    app.exec();

    std::sort(latencies.begin(), latencies.end());
    const qint64 bound = qint64(interval * 1000) + 200;
    const qint64 worst = latencies.isEmpty() ? -1 : latencies.last();
    std::printf("== release -> queued: engine %s, %d stations x %d lines, %d rounds, interval %.1f s\n",
                engineName(engine), kStations, linesPerOrder, rounds, interval);
    std::printf("lines queued: %lld (not queued: %lld)\n", qlonglong(latencies.size()), qlonglong(releasedAt.size()));
    if (!latencies.isEmpty())
        std::printf("release -> queued: median %lld ms, worst %lld ms (bound %lld ms)\n",
                    qlonglong(latencies.at(latencies.size() / 2)), qlonglong(worst), qlonglong(bound));
    std::printf("longest job cycle (print pass + arrangement): %lld ms\n", qlonglong(worstArrangement));
    std::printf("tickets rendered: %lld\n", qlonglong(ticketPrinter.tickets.size()));
    const bool ok = releasedAt.isEmpty() && worst >= 0 && worst <= bound;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

// Part 2: release of one 10-line order -> its last ticket printed.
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

int ticketLatency(QCoreApplication &app, Engine engine, const QString &target, const QTemporaryDir &appDir,
                  const QList<int> &cycles, int shippedCycle)
{
    Db db;
    if (!openFresh(db, engine, target, QStringLiteral("zq_bench_galleyjet_tickets"), appDir, true))
        return 1;
    QStringList tables;
    {
        QSqlQuery q = db.newQuery();
        if (!db.exec(QStringLiteral("SELECT R_ID FROM B_CRoom WHERE iType = 1 ORDER BY R_ID"), {}, &q))
            return 1;
        while (q.next())
            tables << q.value(0).toString();
    }
    const char *groupings[3] = {"one dish a ticket", "one category a ticket", "one bill a ticket"};
    std::printf("== release -> last ticket: engine %s, learning set, 10-line order, one printer (PDF), "
                "released half a cycle after a tick\n",
                engineName(engine));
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
            std::printf("cycle %3d s%s, %-22s: %s release -> queued %6lld ms, -> last ticket %7lld ms "
                        "(%d tickets, %d cycles)\n",
                        seconds, seconds == shippedCycle ? " (learning set)" : "               ", groupings[g],
                        ok ? "   " : "NOT", qlonglong(run.toQueuedMs), qlonglong(run.toLastTicketMs), run.tickets,
                        run.cycles);
            std::fflush(stdout);
            if (!ok)
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Engine engine = Engine::SQLite;
    QString target;
    double interval = 1.0;
    int rounds = 5, linesPerOrder = 6;
    QString tickets = QStringLiteral("shipped,30");
    bool queue = true;
    QString place;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        auto next = [&] { return i + 1 < args.size() ? args.at(++i) : QString(); };
        if (args[i] == QLatin1String("--engine"))
            engine = next() == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
        else if (args[i] == QLatin1String("--db"))
            target = next();
        else if (args[i] == QLatin1String("--interval"))
            interval = next().toDouble();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = next().toInt();
        else if (args[i] == QLatin1String("--lines"))
            linesPerOrder = next().toInt();
        else if (args[i] == QLatin1String("--tickets"))
            tickets = next();
        else if (args[i] == QLatin1String("--queue"))
            queue = next() != QLatin1String("none");
        else if (args[i] == QLatin1String("--place"))
            place = next();
        else {
            std::fprintf(stderr, "usage: bench_galleyjet [--engine sqlite|pg] [--db PATH|CONNINFO] [--interval S] "
                                 "[--rounds N] [--lines N] [--tickets CYCLES|none] [--queue none]\n");
            return 2;
        }
    }

    if (!place.isEmpty()) {
        Db db;
        const ConnectionParams p = engine == Engine::SQLite ? [&] {
            ConnectionParams f;
            f.file = target;
            return f;
        }()
                                                            : ConnectionParams::fromConnInfo(target);
        if (target.isEmpty() || !db.open(p)) {
            std::fprintf(stderr, "--place needs --db: %s\n", qPrintable(db.lastError()));
            return 2;
        }
        const kitchentest::PlacedOrder order = kitchentest::placeOrder(
            db, Clock::system(), place, {QStringLiteral("0101"), QStringLiteral("0207"), QStringLiteral("0401")});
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

    int rc = 0;
    if (queue)
        rc |= queueLatency(app, engine, target, appDir, interval, rounds, linesPerOrder);
    if (tickets != QLatin1String("none")) {
        PrintSettings shipped;
        shipped.load();
        QList<int> cycles;
        for (const QString &c : tickets.split(QLatin1Char(','), Qt::SkipEmptyParts))
            cycles << (c == QLatin1String("shipped") ? shipped.refreshSeconds : c.toInt());
        std::printf("shipped printset.ini: Refreshtime %d s, TimeOut %d, ChuPinPrintType %d\n", shipped.refreshSeconds,
                    shipped.timeoutValue, shipped.grouping);
        rc |= ticketLatency(app, engine, queue ? QString() : target, appDir, cycles, shipped.refreshSeconds);
    }
    return rc;
}
