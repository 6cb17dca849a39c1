// Times the stored-value ledger on a large member file:
//   bench_members [--engine sqlite|pg] [--db PATH|CONNINFO] [--pgname NAME] [--clients N] [--rows N]
//                 [--runs N] [--reuse]
// SQLite: PATH is the database file (default /tmp/bench_members.db). PostgreSQL:
// CONNINFO as "host=... port=... user=..." (default: $ZQ_TEST_PG); the database
// NAME (default zq_bench_members) is dropped and made again unless --reuse.
// Defaults: 20,000 clients and 1,000,000 ledger rows. It times a recharge with
// its bonus (the one ledger routine, in its own transaction) and reading one
// card's history, and prints the median, p95 and worst of each; then the
// opening of the client file's member page (its list and one photograph).
#include "BenchDatabase.h"
#include "ClientFile.h"
#include "Dates.h"
#include "Db.h"
#include "StoredValue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zq;
using zq::dinein::StoredValue;

namespace {

// An empty target means that none was given; main fills it in once the engine is known.
struct Args {
    Engine engine = Engine::SQLite;
    QString target;
    QString pgName = QStringLiteral("zq_bench_members");
    int clients = 20000;
    int rows = 1000000;
    int runs = 300;
    bool reuse = false;
};

// Pads to seven digits after a leading 9: 12 gives "90000012". The fill and the timed loops both
// build codes here, so a change in the format reaches the stored rows and the lookups together.
QString memberCode(int i)
{
    return QStringLiteral("9%1").arg(i, 7, 10, QLatin1Char('0'));
}

// Works in one transaction and in a fixed order: clients, ledger rows, then the balances summed
// from those rows. On failure error names the step and adds the database's message.
bool fill(Db &db, const Args &a, QString *error)
{
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    // Reads db.lastError() when called, so it has to follow the failed statement directly, with no
    // other database call between.
    auto fail = [&](const QString &what) {
        *error = what + QStringLiteral(": ") + db.lastError();
        return false;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // Rows per INSERT. A ledger row binds 7 values, so a full statement carries 3,500 of them;
    // databases cap this number, which matters when raising the constant or adding placeholders.
    constexpr int kPerStatement = 500;
    for (int first = 0; first < a.clients; first += kPerStatement) {
        QStringList marks;
        QVariantList values;
        // The minimum cuts the last batch short when the number of clients is no multiple of 500.
        for (int i = first; i < std::min(a.clients, first + kPerStatement); ++i) {
            marks << QStringLiteral("(?, ?, 3, ?)");
            values << memberCode(i) << QStringLiteral("会员%1").arg(i) << memberCode(i);
        }
        if (!db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP) VALUES ") + marks.join(u','),
                     values))
            return fail(QStringLiteral("B_Client"));
    }
    // Each row its own entry number, spread over a year and over the cards.
    for (int first = 0; first < a.rows; first += kPerStatement) {
        QStringList marks;
        QVariantList values;
        for (int r = first; r < std::min(a.rows, first + kPerStatement); ++r) {
            // Deals the rows out to the cards in turn: the defaults give each card 1,000,000 /
            // 20,000 = 50 rows. Of every four rows in sequence one is a recharge of 100 and three
            // are payments of 30.
            const QString code = memberCode(r % a.clients);
            const bool payment = r % 4 != 0;
            marks << QStringLiteral("(?, ?, '', '', ?, ?, ?, ?, ?, '001')");
            // The order of these values must follow the placeholders above. Rows lie 30 seconds
            // apart, so a million of them span about 347 days. The cast comes before the
            // multiplication because an int would overflow beyond some 71 million rows.
            values << code << code << QStringLiteral("B%1").arg(r) << (payment ? QStringLiteral("消费") : QStringLiteral("充值"))
                   << (payment ? QStringLiteral("-30") : QStringLiteral("100")) << QStringLiteral("X%1").arg(r)
                   << dates::toDbText(start.addSecs(qint64(r) * 30));
        }
        if (!db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, XFID, MDate,"
                                    " Operator) VALUES ")
                         + marks.join(u','),
                     values))
            return fail(QStringLiteral("P_VIPMoney"));
    }
    // Has to run after the ledger is filled, as it derives each balance from it. COALESCE gives 0
    // to clients without rows, which occur when --rows is smaller than --clients.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney"
                                " WHERE VIP = B_Client.C_ID)")))
        return fail(QStringLiteral("YMoney"));
    // The recharge timed in main is 500, the amount of the last of these rows.
    if (!db.exec(QStringLiteral("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney) VALUES ('充100送10', 100, 10),"
                                " ('充300送40', 300, 40), ('充500送80', 500, 80)")))
        return fail(QStringLiteral("P_VIPMoneyCL"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    // Statistics as the programs keep them: SQLite's bounded optimize after large
    // changes; PostgreSQL's autovacuum.
    db.optimize();
    return true;
}

struct Figures {
    double medianMs = 0, p95Ms = 0, worstMs = 0;
};

// Takes the samples by value, so sorting leaves the caller's order alone. For 300 samples the
// median is index 150 and p95 index 285. With few samples p95 falls on the worst one: for 15 it is
// index 14, the last. No samples give zeros.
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Args a;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // Each option with a value skips one word further below; a value missing at the end of the
        // line is read as an empty string.
        const QString &k = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (k == QLatin1String("--engine")) {
            a.engine = v == QLatin1String("pg") ? Engine::PostgreSQL : Engine::SQLite;
            ++i;
        } else if (k == QLatin1String("--db")) {
            a.target = v;
            ++i;
        } else if (k == QLatin1String("--pgname")) {
            a.pgName = v;
            ++i;
        } else if (k == QLatin1String("--clients")) {
            // At least 1, because the count is the divisor in fill and the bound of the random
            // draws. Text that is no number converts to 0 and so becomes 1.
            a.clients = std::max(1, v.toInt());
            ++i;
        } else if (k == QLatin1String("--rows")) {
            a.rows = std::max(0, v.toInt());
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
    // Chosen only after the loop, since the default depends on the engine and --engine may come
    // after other options.
    if (a.target.isEmpty())
        a.target = a.engine == Engine::SQLite ? QStringLiteral("/tmp/bench_members.db") : qEnvironmentVariable("ZQ_TEST_PG");
    Db db;
    QString error;
    if (!bench::openBenchDatabase(a.engine, a.target, a.pgName, a.reuse, db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // With --reuse nothing is filled, and the counts printed below are the arguments, not what the
    // database holds. --clients should then not exceed the number it was filled with, or codes are
    // drawn that have no client.
    QElapsedTimer filling;
    filling.start();
    if (!a.reuse && !fill(db, a, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("engine %s, %d clients, %d ledger rows (filled in %.1f s)\n",
                a.engine == Engine::SQLite ? "SQLite" : "PostgreSQL", a.clients, a.rows, filling.elapsed() / 1000.0);

    auto *rng = QRandomGenerator::global();
    std::vector<qint64> recharge, history;
    // Lies after the last ledger row of a default fill, and moves on a second per run so that no
    // two recharges share a time.
    QDateTime when(QDate(2026, 6, 1), QTime(9, 0));
    for (int run = 0; run < a.runs; ++run) {
        const QString code = memberCode(int(rng->bounded(a.clients)));
        QElapsedTimer t;
        t.start();
        const auto r = StoredValue::Recharge(db, {code, Money::fromInt(500), QString(), QStringLiteral("bench")}, when);
        // The clock is read before the result is checked, so the check is not part of the figure.
        recharge.push_back(t.nsecsElapsed());
        if (!r.ok()) {
            std::fprintf(stderr, "recharge: %s\n", qPrintable(r.error));
            return 1;
        }
        when = when.addSecs(1);

        const QString other = memberCode(int(rng->bounded(a.clients)));
        t.start();
        int rows = 0;
        Money sum;
        // The timing covers fetching each row and converting its amount, not just running the
        // query. The callback reads CMoney by position, so index 4 must follow any change to the
        // select list.
        if (!db.eachRow(QStringLiteral("SELECT Aut_ID, M_ID, MDate, CZTT, CMoney, Operator, XFID, Remark FROM P_VIPMoney"
                                       " WHERE VIP = ? ORDER BY Aut_ID DESC"),
                        {other}, [&](const QSqlQuery &q) {
                            ++rows;
                            sum += Money::fromDb(q.value(4));
                        })) {
            std::fprintf(stderr, "history: %s\n", qPrintable(db.lastError()));
            return 1;
        }
        history.push_back(t.nsecsElapsed());
    }
    std::vector<qint64> page;
    // A twentieth of the runs but at least five: the default 300 gives 15.
    for (int run = 0; run < std::max(5, a.runs / 20); ++run) {
        QElapsedTimer t;
        t.start();
        QString error;
        const auto p = zq::members::ClientFile::openPage(db, zq::members::ClientKind::Member, &error);
        page.push_back(t.nsecsElapsed());
        if (!p) {
            std::fprintf(stderr, "member page: %s\n", qPrintable(error));
            return 1;
        }
    }
    const Figures pf = figures(page);
    const Figures rf = figures(recharge), hf = figures(history);
    std::printf("recharge with bonus: median %.2f ms, p95 %.2f ms, worst %.2f ms (%d runs; limit p95 50 ms)\n",
                rf.medianMs, rf.p95Ms, rf.worstMs, a.runs);
    std::printf("card history: median %.2f ms, p95 %.2f ms, worst %.2f ms (%d runs; limit 100 ms)\n", hf.medianMs,
                hf.p95Ms, hf.worstMs, a.runs);
    std::printf("member page: median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu runs; limit 1 s)\n", pf.medianMs,
                pf.p95Ms, pf.worstMs, page.size());
    // The recharge is judged by its p95, so a few slow runs pass, while history and member page
    // are judged by their worst run. Exit code 3 marks a missed limit, 1 a database failure and 2
    // a wrong argument.
    const bool ok = rf.p95Ms <= 50 && hf.worstMs <= 100 && pf.worstMs <= 1000;
    std::printf("%s\n", ok ? "within limits" : "OVER LIMITS");
    return ok ? 0 : 3;
}
