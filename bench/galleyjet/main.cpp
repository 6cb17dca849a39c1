// Times the kitchen print server from the release of bill lines to their jobs
// being queued, with 50 stations releasing an order each per round:
//   bench_galleyjet [--engine sqlite|pg] [--db PATH|CONNINFO] [--interval S] [--rounds N] [--lines N]
// The job cycle runs on its timer as in the program (print pass, then the
// arrangement) against a fake spooler and a printer that renders the tickets
// without printing them. The bound is one polling interval plus 200 ms.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "PrintServer.h"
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
        else {
            std::fprintf(stderr, "usage: bench_galleyjet [--engine sqlite|pg] [--db PATH|CONNINFO] [--interval S] "
                                 "[--rounds N] [--lines N]\n");
            return 2;
        }
    }

    // A private program folder with the ticket templates.
    QTemporaryDir appDir;
    qputenv("ZQ_APPDIR", appDir.path().toUtf8());
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    for (const QString &f : QDir(built).entryList({QStringLiteral("*.rmf")}, QDir::Files))
        QFile::copy(built + QLatin1Char('/') + f, appDir.filePath(f));

    Db db;
    ConnectionParams p;
    if (engine == Engine::SQLite) {
        p.file = target.isEmpty() ? appDir.filePath(QStringLiteral("bench.db")) : target;
        QFile::remove(p.file);
    } else {
        const QString conn = target.isEmpty() ? qEnvironmentVariable("ZQ_TEST_PG") : target;
        p = ConnectionParams::fromConnInfo(conn, QStringLiteral("postgres"));
        Db admin;
        if (!admin.open(p)) {
            std::fprintf(stderr, "%s\n", qPrintable(admin.lastError()));
            return 1;
        }
        admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS zq_bench_galleyjet"));
        admin.execRaw(QStringLiteral("CREATE DATABASE zq_bench_galleyjet"));
        admin.close();
        p.database = QStringLiteral("zq_bench_galleyjet");
    }
    if (!db.open(p)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
        return 1;
    }
    QString error;
    if (!SchemaInstaller::install(db, false, &error)) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(error));
        return 1;
    }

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
    QTimer::singleShot(int(interval * 1000 * (rounds * 3 + 5)), &app, &QCoreApplication::quit);
    app.exec();

    std::sort(latencies.begin(), latencies.end());
    const qint64 bound = qint64(interval * 1000) + 200;
    const qint64 worst = latencies.isEmpty() ? -1 : latencies.last();
    std::printf("engine %s, %d stations x %d lines, %d rounds, interval %.1f s\n",
                engine == Engine::SQLite ? "sqlite" : "pg", kStations, linesPerOrder, rounds, interval);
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
