// Times the fast-food till on a shop's year of data:
//   bench_snaptill [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--scale F] [--runs N] [--reuse]
// SQLite: PATH is the database file (default /tmp/bench_snaptill.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_snaptill) is dropped and made again unless --reuse.
// Scale 1 is 500,000 bills of five lines, 300 dishes and 5,000 members with
// ledgers. It times SaleSave of a five-line bill (one limited dish) paid in
// cash and from a member's stored value, the dish click, a month's period
// summary and the caller-number look-up among 200,000 delivery rows, and
// prints median, p95 and worst.
#include "BenchDatabase.h"
#include "Clock.h"
#include "ClickBench.h"
#include "Db.h"
#include "DeliveryOrders.h"
#include "FastFoodYear.h"
#include "PeriodSummary.h"
#include "SaleSave.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zq;
using namespace zq::pos;

namespace {

struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    QString pgName = QStringLiteral("zq_bench_snaptill");
    double scale = 1.0;
    int runs = 500;
    bool reuse = false;
};

struct Figures {
    double medianMs = 0, p95Ms = 0, worstMs = 0;
};

Figures figures(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    Figures f;
    if (ns.empty())
        return f;
    f.medianMs = ns[ns.size() / 2] / 1e6;
    f.p95Ms = ns[std::min(ns.size() - 1, size_t(double(ns.size()) * 0.95))] / 1e6;
    f.worstMs = ns.back() / 1e6;
    return f;
}

// The bill the screen hands to the save: five lines (the last a limited dish),
// every payment way, cash and a member's card taken.
PosBill saleBill(const snaptill::Workload &w, const QString &number, const QDateTime &now, QRandomGenerator &rng)
{
    PosBill b;
    b.hasHead = true;
    b.head.BNo = number;
    b.head.X_Date = now;
    b.head.R_ID = b.head.R_Name = QStringLiteral("No.1");
    Money total;
    for (int j = 0; j < 5; ++j) {
        PosBillLine l;
        l.No = j + 1;
        l.B_ChuPinAut_ID = 1 + j;
        l.C_ID = j == 4 ? w.limitedDish : w.dishCodes.at(int(rng.bounded(int(w.dishCodes.size()))));
        l.C_Name = QStringLiteral("快餐");
        l.Unit = QStringLiteral("份");
        l.DYPrice = l.YPrice = l.SPrice = Money::fromRaw(125000);
        l.Amount = Money::fromInt(1 + j % 2);
        l.YTotal = l.Total = l.SPrice.mul(l.Amount);
        l.TypeName = QStringLiteral("点单");
        l.isPrint = true;
        l.XDate = now;
        l.Operator = QStringLiteral("收银员");
        total += l.Total;
        b.lines << l;
    }
    b.head.YTotal = b.head.Total = total;
    const QString member = w.memberCodes.at(int(rng.bounded(int(w.memberCodes.size()))));
    const char *ways[][2] = {{"01", "现金"}, {"02", "储值卡"}, {"03", "微信"}, {"04", "支付宝"}};
    for (int p = 0; p < 4; ++p) {
        PosPayRow r;
        r.P_ID = QString::fromUtf8(ways[p][0]);
        r.PName = QString::fromUtf8(ways[p][1]);
        b.payments << r;
    }
    // 20 from the card, the rest and some change in cash.
    b.payments[1].taken = true;
    b.payments[1].YTotal = b.payments[1].PTotal = Money::fromInt(20);
    b.payments[1].Remark = member;
    b.payments[0].taken = true;
    b.payments[0].YTotal = b.payments[0].PTotal = total - Money::fromInt(20) + Money::fromInt(5);
    return b;
}

// 200,000 delivery rows over 40,000 numbers (five each), in batches.
bool fillDeliveries(Db &db, QString *error)
{
    const auto there = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFSongCan"));
    if (there && there->toLongLong() >= 200000)
        return true;
    constexpr int kRows = 200000, kBatch = 500;
    Transaction tx(db);
    for (int first = 0; first < kRows; first += kBatch) {
        QString sql = QStringLiteral("INSERT INTO XFSongCan (XFMasterAut_ID, BNo, CName, Tel, Address) VALUES ");
        QVariantList values;
        for (int i = first; i < first + kBatch; ++i) {
            sql += i == first ? QStringLiteral("(?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?)");
            values << i + 1 << QStringLiteral("SC%1").arg(i, 7, 10, QLatin1Char('0')) << QStringLiteral("客%1").arg(i)
                   << QStringLiteral("139%1").arg(i % 40000, 8, 10, QLatin1Char('0'))
                   << QStringLiteral("幸福小区%1栋").arg(i % 300);
        }
        if (!db.exec(sql, values)) {
            *error = db.lastError();
            return false;
        }
    }
    if (!tx.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The dish click is timed on an offscreen bill screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Args a;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &k = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (k == QLatin1String("--engine") && (v == QLatin1String("pg") || v == QLatin1String("sqlite"))) {
            a.engine = v == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
            ++i;
        } else if (k == QLatin1String("--db")) {
            a.target = v;
            ++i;
        } else if (k == QLatin1String("--pgname")) {
            a.pgName = v;
            ++i;
        } else if (k == QLatin1String("--scale") && v.toDouble() > 0) {
            a.scale = v.toDouble();
            ++i;
        } else if (k == QLatin1String("--runs")) {
            a.runs = std::max(1, v.toInt());
            ++i;
        } else if (k == QLatin1String("--reuse")) {
            a.reuse = true;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(k));
            return 2;
        }
    }
    if (a.target.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_snaptill.db") : qEnvironmentVariable("ZQ_TEST_PG");

    Db db;
    QString error;
    if (!bench::openBenchDatabase(a.engine, a.target, a.pgName, a.reuse, db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QDateTime start(QDate(2026, 6, 1), QTime(9, 0));
    snaptill::Year year;
    year.bills = std::max<qint64>(1, qint64(double(year.bills) * a.scale));
    QElapsedTimer filling;
    filling.start();
    if (!a.reuse && !snaptill::fillYear(db, year, start, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    snaptill::Workload w;
    if (!snaptill::loadWorkload(db, w, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("engine %s, scale %.3g: %lld bills of %d lines, %d dishes, %d members (filled in %.1f s)\n",
                a.engine == Engine::SQLite ? "SQLite" : "PostgreSQL", a.scale, static_cast<long long>(year.bills),
                year.linesPerBill, year.dishes, year.members, filling.elapsed() / 1000.0);

    // SaleSave: the save of the payment page's "确定".
    QTemporaryDir appDir;
    SaleContext context;
    context.operatorId = QStringLiteral("1");
    context.operatorName = QStringLiteral("收银员");
    context.shiftId = 1;
    context.appPath = appDir.path();
    FixedClock clock(start);
    QRandomGenerator rng(22);
    std::vector<qint64> saves;
    for (int run = 0; run < a.runs; ++run) {
        clock.set(clock.now().addSecs(1));
        PosBill bill = saleBill(w, w.billPrefix + QString::number(run + 1), clock.now(), rng);
        QElapsedTimer t;
        t.start();
        const SaleSaveResult r = SaleSave::SaveSale(db, clock, bill, context);
        saves.push_back(t.nsecsElapsed());
        if (!r.stored()) {
            std::fprintf(stderr, "SaleSave: %s %s %s\n", qPrintable(r.message), qPrintable(r.messageId),
                         qPrintable(r.error));
            return 1;
        }
    }
    const Figures sf = figures(saves);
    std::printf("SaleSave, 5 lines, cash and local card: median %.2f ms, p95 %.2f ms, worst %.2f ms (%d runs; limit p95 30 ms)\n",
                sf.medianMs, sf.p95Ms, sf.worstMs, a.runs);
    bool ok = sf.p95Ms <= 30;

    // The period summary ("营业汇总") of a whole month, each month of the year in turn.
    {
        const QDate firstDay = start.date().addDays(-365);
        const int summaryRuns = std::max(12, std::min(a.runs, 48));
        std::vector<qint64> months;
        int bills = 0;
        for (int run = 0; run < summaryRuns; ++run) {
            const QDate from = QDate(firstDay.year(), firstDay.month(), 1).addMonths(1 + run % 12);
            const QDateTime begin(from, QTime(0, 0)), end(from.addMonths(1).addDays(-1), QTime(23, 59, 59));
            QElapsedTimer t;
            t.start();
            const auto f = PeriodSummary::Figures(db, begin, end, &error);
            months.push_back(t.nsecsElapsed());
            if (!f) {
                std::fprintf(stderr, "PeriodSummary: %s\n", qPrintable(error));
                return 1;
            }
            bills = std::max(bills, f->billCount);
        }
        const Figures pf = figures(months);
        std::printf("period summary of a month (up to %d bills): median %.2f ms, p95 %.2f ms, worst %.2f ms"
                    " (%d runs; limit p95 300 ms)\n",
                    bills, pf.medianMs, pf.p95Ms, pf.worstMs, summaryRuns);
        ok = ok && pf.p95Ms <= 300;
    }

    // The dish click on the offscreen bill screen (see ClickBench.h).
    snaptill::ClickFigures click;
    if (snaptill::clickBench(db, w, a.runs, click, &error)) {
        std::printf("dish click until line and receivable show: median %.2f ms, p95 %.2f ms, worst %.2f ms"
                    " (%d runs; limit p95 16 ms)\n",
                    click.medianMs, click.p95Ms, click.worstMs, click.runs);
        ok = ok && click.p95Ms <= 16;
    } else {
        std::printf("dish click: not timed (%s)\n", qPrintable(error));
    }
    // The caller look-up of the bill screen: the newest delivery of a number,
    // known or new, among 200,000 rows.
    if (!fillDeliveries(db, &error)) {
        std::fprintf(stderr, "deliveries: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<qint64> lookups;
    for (int run = 0; run < a.runs; ++run) {
        const int n = int(rng.bounded(50000));   // a fifth of them new numbers
        const QString phone = QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0'));
        QElapsedTimer t;
        t.start();
        const QString name = DeliveryOrders::callerName(db, phone);
        lookups.push_back(t.nsecsElapsed());
        if (n < 40000 && name.isEmpty()) {
            std::fprintf(stderr, "caller look-up: no name for %s\n", qPrintable(phone));
            return 1;
        }
    }
    const Figures lf = figures(lookups);
    std::printf("caller-number look-up among 200,000 delivery rows: median %.2f ms, p95 %.2f ms, worst %.2f ms"
                " (%d runs; limit p95 20 ms)\n",
                lf.medianMs, lf.p95Ms, lf.worstMs, a.runs);
    ok = ok && lf.p95Ms <= 20;
    std::printf("%s\n", ok ? "within limits" : "OVER LIMITS");
    return ok ? 0 : 3;
}
