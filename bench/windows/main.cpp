// Times the back office's big windows offscreen on bench_dinein's restaurant year:
//   bench_windows [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--scale F] [--runs N]
//                 [--latency MS (pg only)] [--reuse]
// SQLite: PATH is the database file (default /tmp/bench_windows.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_windows) is dropped and made again unless --reuse.
// The year has 280 tables (160 dining tables and 120 of the reservations).
// Figures, each from the window's construction until it has been shown and its
// events handled, median of --runs runs (default 3): 收银金额统计 over the last
// month; the report centre's opening (its first report over the last month) and
// its refresh; the takings and bill audit lists over two months (about 50,000
// bills at scale 1); the table map's opening and redraw.
#include "BenchDatabase.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "DelayProxy.h"
#include "FrmBaseRepCenter.h"
#include "FrmBillAudit.h"
#include "FrmGathCollect.h"
#include "Generator.h"
#include "Messenger.h"
#include "Options.h"
#include "ReservationSweep.h"
#include "TableMap.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zq;
using namespace zq::core;

namespace {

struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    QString pgName = QStringLiteral("zq_bench_windows");
    double scale = 1.0;
    int runs = 3;
    double latencyMs = -1;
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
        } else if (k == QLatin1String("--pgname")) {
            a.pgName = next();
        } else if (k == QLatin1String("--scale")) {
            a.scale = next().toDouble();
        } else if (k == QLatin1String("--runs")) {
            a.runs = next().toInt();
        } else if (k == QLatin1String("--latency")) {
            a.latencyMs = next().toDouble();
        } else if (k == QLatin1String("--reuse")) {
            a.reuse = true;
        } else {
            return false;
        }
    }
    if (a.target.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_windows.db") : qEnvironmentVariable("ZQ_TEST_PG");
    if (a.latencyMs >= 0 && a.engine != Engine::PostgreSQL)
        return false;
    // The name goes into DROP DATABASE as it stands: a plain identifier only.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return a.scale > 0 && a.runs > 0 && !a.target.isEmpty() && plainName.match(a.pgName).hasMatch();
}

// Errors of the windows go to stderr; nothing waits for an answer.
struct QuietMessenger : Messenger {
    void error(const QString &text, const QString &) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    void info(const QString &text, const QString &) override { std::fprintf(stderr, "info: %s\n", qPrintable(text)); }
    bool confirm(const QString &, const QString &) override { return false; }
    bool numbered(const QString &id, bool, QWidget *) override
    {
        std::fprintf(stderr, "message %s\n", qPrintable(id));
        return false;
    }
};

// Median milliseconds of runs; each run returns the rows it showed (-1: failed).
void timeIt(const char *name, int runs, double limitMs, const std::function<qint64()> &run)
{
    std::vector<double> ms;
    qint64 rows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rows = run();
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (rows < 0) {
            std::printf("%-46s FAILED\n", name);
            std::fflush(stdout);
            return;
        }
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("%-46s %9.1f ms  max %9.1f ms  %7lld rows  (limit %.0f ms: %s)\n", name, median, ms.back(), rows,
                limitMs, median <= limitMs ? "ok" : "OVER");
    std::fflush(stdout);
}

// Lets the window lay itself out and paint, as it would on the screen.
void settle(QWidget *w)
{
    QApplication::processEvents();
    w->grab();
}

qint64 rowsOf(const QAbstractItemModel *m)
{
    return m ? m->rowCount() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Args a;
    if (!parseArgs(app.arguments(), a)) {
        std::fprintf(stderr, "usage: bench_windows [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] "
                             "[--scale F] [--runs N] [--latency MS (pg only)] [--reuse]\n");
        return 2;
    }
    TDM dm;
    Db &db = dm.DBCon;
    QString error;
    if (!bench::openBenchDatabase(a.engine, a.target, a.pgName, a.reuse, db, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    const Clock &clock = Clock::system();
    if (!a.reuse) {
        bench::Sizes s;
        s.tables = 280 - s.reservationTables;
        s.closedBills = qMax<qint64>(1, qint64(s.closedBills * a.scale));
        std::fprintf(stderr, "generating %lld closed bills with %lld lines...\n", s.closedBills,
                     s.closedBills * s.linesPerClosedBill);
        if (!bench::Generator(db, s, clock.now()).run(&error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        db.optimize();
    }

    // The windows' connection: through the relay when latency is asked for.
    std::unique_ptr<bench::DelayProxy> relay;
    if (a.latencyMs >= 0) {
        const ConnectionParams direct = db.params();
        relay = std::make_unique<bench::DelayProxy>(bench::DelayProxy::Upstream::postgres(direct.host, direct.port),
                                                    std::chrono::nanoseconds(qint64(a.latencyMs * 1e6 / 2)));
        if (!relay->start(&error)) {
            std::fprintf(stderr, "relay: %s\n", qPrintable(error));
            return 1;
        }
        ConnectionParams viaRelay = direct;
        viaRelay.host = QStringLiteral("127.0.0.1");
        viaRelay.port = relay->port();
        if (!db.open(viaRelay)) {
            std::fprintf(stderr, "database through the relay: %s\n", qPrintable(db.lastError()));
            return 1;
        }
    }

    QuietMessenger messenger;
    Messenger::install(&messenger);
    DM = &dm;
    TCanYinPublic pub(&dm, &clock);
    golPub = &pub;
    const QDate today = clock.now().date();
    const QDate monthAgo = today.addMonths(-1);
    const QDate twoMonthsAgo = today.addMonths(-2);
    pub.OperatorId = QStringLiteral("001");
    pub.OperatorName = QStringLiteral("系统管理员");
    pub.BeginDate = monthAgo;
    pub.EndDate = today;
    Options options;

    const qint64 bills = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).value_or(0).toLongLong();
    const qint64 lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).value_or(0).toLongLong();
    const qint64 tables = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_CRoom")).value_or(0).toLongLong();
    std::printf("bench_windows on %s%s: scale %g, %lld bills, %lld lines, %lld tables; median of %d runs\n",
                a.engine == Engine::SQLite ? "SQLite" : "PostgreSQL",
                relay ? qPrintable(QStringLiteral(" through a relay of %1 ms a round trip").arg(a.latencyMs)) : "",
                a.scale, bills, lines, tables, a.runs);
    std::fflush(stdout);

    auto takings = [&](const QDate &from) -> qint64 {
        TFrmBaseGathCollect w(db, clock);
        w.resize(1366, 768);
        w.show();
        w.bsSkinDateEdit1->setDate(from);
        w.bsSkinDateEdit2->setDate(today);
        w.RunSummary();
        settle(&w);
        return rowsOf(w.GridBills->model());
    };
    timeIt("收银金额统计, last month", a.runs, 2000, [&] { return takings(monthAgo); });
    timeIt("收银金额统计, two months (bill list)", a.runs, 2000, [&] { return takings(twoMonthsAgo); });

    timeIt("bill audit, two months", a.runs, 2000, [&]() -> qint64 {
        TFrmBaseOpenBillCollect w(db, clock, options);
        w.resize(1366, 768);
        w.show();
        w.Date1->setDate(twoMonthsAgo);
        w.Date2->setDate(today);
        w.LoadBills();
        settle(&w);
        return w.shownBills().size();
    });

    std::unique_ptr<TFrmBaseRepCenterOpen> centre;
    timeIt("report centre, opening (last month)", a.runs, 1000, [&]() -> qint64 {
        centre.reset();
        centre = std::make_unique<TFrmBaseRepCenterOpen>(db);
        centre->RightsMask = 4094;
        centre->resize(1366, 768);
        centre->show();
        settle(centre.get());
        return rowsOf(centre->DBGrid1->model());
    });
    timeIt("report centre, refresh (last month)", a.runs, 3000, [&]() -> qint64 {
        centre->RunReportQuery();
        settle(centre.get());
        return rowsOf(centre->DBGrid1->model());
    });
    centre.reset();

    options.buttonWidth = 70;
    options.buttonHeight = 60;
    // The map's sweep as the program wires it, without the anomaly window.
    TFrmBaseRoomPos::sweepReservations = [&] {
        const auto r = SweepReservations(db, clock, pub.orderHour, pub.orderOverMinuter);
        if (!r.ok)
            std::fprintf(stderr, "reservation sweep: %s\n", qPrintable(r.error));
    };
    std::unique_ptr<TFrmBaseRoomPos> map;
    timeIt("table map, opening", a.runs, 300, [&]() -> qint64 {
        map.reset();
        map = std::make_unique<TFrmBaseRoomPos>(db, clock, options);
        map->RightsMask = 4093;
        map->resize(1366, 768);
        map->show();
        settle(map.get());
        return map->tables().size();
    });
    timeIt("table map, redraw", a.runs, 300, [&]() -> qint64 {
        map->RefreshTables();
        settle(map.get());
        return map->tables().size();
    });
    timeIt("table map, refresh timer (sweep and redraw)", a.runs, 300, [&]() -> qint64 {
        map->timerTick();
        settle(map.get());
        return map->tables().size();
    });
    map.reset();

    golPub = nullptr;
    DM = nullptr;
    Messenger::install(nullptr);
    // Closed while the relay still carries the connection.
    db.close();
    return 0;
}
