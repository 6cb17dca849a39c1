// Times the fixed sales analyses on bench_dinein's restaurant year:
//   bench_reports [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--scale F] [--runs N] [--reuse]
// SQLite: PATH is the database file (default /tmp/bench_reports.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_reports) is dropped and made again unless --reuse.
// Figures: the day report and the month report over the whole year; the
// business summary, the sales statistics and the dish evaluation over the last
// month and over the year. Each is the median of --runs runs (default 5).
#include "BenchDatabase.h"
#include "Db.h"
#include "FixedReports.h"
#include "Generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zq;
using namespace zq::reports;

namespace {

// The scale multiplies only the number of closed bills to be generated, so it has no effect
// together with --reuse.
struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    QString pgName = QStringLiteral("zq_bench_reports");
    double scale = 1.0;
    int runs = 5;
    bool reuse = false;
};

// Returns false for an unknown option or a value out of range, and main then prints the usage and
// exits with 2.
bool parseArgs(const QStringList &argv, Args &a)
{
    for (int i = 1; i < argv.size(); ++i) {
        const QString &k = argv.at(i);
        // Moves the loop's own i on to the value, so the loop does not take it for an option. At
        // the end of the line it returns an empty string, which turns --scale or --runs into 0 and
        // is refused by the last check.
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
        } else if (k == QLatin1String("--reuse")) {
            a.reuse = true;
        } else {
            return false;
        }
    }
    // Without --db, PostgreSQL depends on the environment variable; if that is unset the target
    // stays empty and the return below refuses it.
    if (a.target.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_reports.db") : qEnvironmentVariable("ZQ_TEST_PG");
    // The name goes into DROP DATABASE as it stands: a plain identifier only.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    // At least one run is required because timeIt takes its median from the samples without
    // testing for none. The name is checked for SQLite too.
    return a.scale > 0 && a.runs > 0 && !a.target.isEmpty() && plainName.match(a.pgName).hasMatch();
}

// Median milliseconds of runs calls; false when a call failed.
bool timeIt(const char *name, int runs, const std::function<bool(QString *)> &call, double limitMs)
{
    // Stops at the first failed call and prints its error in place of a figure.
    std::vector<double> ms;
    QString error;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!call(&error)) {
            std::printf("%-44s FAILED: %s\n", name, qPrintable(error));
            return false;
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // The middle of the sorted times: index 2 of five runs. An even number takes the upper of the
    // two middle ones.
    const double median = ms[ms.size() / 2];
    // A limit of 0 means that none is set. Being over the limit changes only the printed word; the
    // function still returns true.
    if (limitMs > 0)
        std::printf("%-44s %9.1f ms  (limit %.0f ms: %s)\n", name, median, limitMs, median <= limitMs ? "ok" : "OVER");
    else
        std::printf("%-44s %9.1f ms\n", name, median);
    // Shows each figure as soon as it is measured, even when the output goes to a pipe or a file
    // and would be buffered.
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Args a;
    if (!parseArgs(app.arguments(), a)) {
        std::fprintf(stderr, "usage: bench_reports [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] "
                             "[--scale F] [--runs N] [--reuse]\n");
        return 2;
    }
    Db db;
    QString error;
    if (!bench::openBenchDatabase(a.engine, a.target, a.pgName, a.reuse, db, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    // Read once and used for both the generated data and the periods, so the two agree even if the
    // filling runs past midnight.
    const QDateTime now = QDateTime::currentDateTime();
    if (!a.reuse) {
        bench::Sizes s;
        // Cuts off the fraction but keeps at least one bill, so a tiny scale still generates
        // something.
        s.closedBills = qMax<qint64>(1, qint64(s.closedBills * a.scale));
        std::fprintf(stderr, "generating %lld closed bills with %lld lines...\n", s.closedBills,
                     s.closedBills * s.linesPerClosedBill);
        if (!bench::Generator(db, s, now).run(&error)) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
            return 1;
        }
        db.optimize();
    }
    // Counted in the database rather than taken from the sizes asked for, so the line also holds
    // with --reuse. A failed count shows as 0.
    const qint64 bills = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster")).value_or(0).toLongLong();
    const qint64 lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail")).value_or(0).toLongLong();
    std::printf("bench_reports on %s: %lld bills, %lld lines, median of %d runs\n",
                a.engine == Engine::SQLite ? "SQLite" : "PostgreSQL", bills, lines, a.runs);

    const QDate today = now.date();
    // Both ends count, so going back 365 days covers 366 calendar days, the number in the first
    // label. The periods start from today's date with --reuse as well, so an older database is
    // seen through a later window.
    const QDate yearAgo = today.addDays(-365);
    const QDate monthAgo = today.addMonths(-1);
    const QTime t0(0, 0), t1(23, 59, 59);
    // Runs from midnight on the first day to 23:59:59 today, so both days are included in full.
    const Period month{QDateTime(monthAgo, t0), QDateTime(today, t1)};
    const Period year{QDateTime(yearAgo, t0), QDateTime(today, t1)};
    // Hands the report's own error text to timeIt and passes its success flag through.
    auto ok = [](bool b, const QString &e, QString *error) {
        if (!b)
            *error = e;
        return b;
    };
    // Combined with &= rather than a short-circuiting &&, so after one failure the remaining
    // reports are still run and printed.
    bool good = true;
    good &= timeIt("day report, whole year (366 rows)", a.runs, [&](QString *e) {
        const auto r = FixedReports::dateSale(db, yearAgo, today, t0, t1, false);
        return ok(r.ok, r.error, e);
    }, 1000);
    good &= timeIt("month report, whole year", a.runs, [&](QString *e) {
        const auto r = FixedReports::monthSale(db, yearAgo, today, t0, t1);
        return ok(r.ok, r.error, e);
    }, 1000);
    // Takes yesterday because it is a complete day, whereas today has only run up to the present
    // hour.
    good &= timeIt("time buckets, one day, 1 hour", a.runs, [&](QString *e) {
        const auto r = FixedReports::timeSale(db, today.addDays(-1), 1);
        return ok(r.ok, r.error, e);
    }, 0);
    // This result keeps its success flag and error in its summary part, unlike the other reports
    // here.
    good &= timeIt("business summary, one month", a.runs, [&](QString *e) {
        const auto r = FixedReports::saleCollect(db, month);
        return ok(r.summary.ok, r.summary.error, e);
    }, 1000);
    good &= timeIt("sales statistics by dish, one month", a.runs, [&](QString *e) {
        const auto r = FixedReports::saleTJ(db, month, SaleTJBy::Dish);
        return ok(r.ok, r.error, e);
    }, 1000);
    good &= timeIt("sales statistics by category, one month", a.runs, [&](QString *e) {
        const auto r = FixedReports::saleTJ(db, month, SaleTJBy::Category);
        return ok(r.ok, r.error, e);
    }, 0);
    good &= timeIt("dish evaluation, one month", a.runs, [&](QString *e) {
        const auto r = FixedReports::chupinPG(db, month);
        return ok(r.ok, r.error, e);
    }, 0);
    // The whole-year runs repeat the one-month calls over the longer period and carry no limit, so
    // they are for comparison.
    good &= timeIt("business summary, whole year", a.runs, [&](QString *e) {
        const auto r = FixedReports::saleCollect(db, year);
        return ok(r.summary.ok, r.summary.error, e);
    }, 0);
    good &= timeIt("sales statistics by dish, whole year", a.runs, [&](QString *e) {
        const auto r = FixedReports::saleTJ(db, year, SaleTJBy::Dish);
        return ok(r.ok, r.error, e);
    }, 0);
    good &= timeIt("dish evaluation, whole year", a.runs, [&](QString *e) {
        const auto r = FixedReports::chupinPG(db, year);
        return ok(r.ok, r.error, e);
    }, 0);
    // Fails only when a report could not be run; a figure over its limit still gives 0.
    return good ? 0 : 1;
}
