// Times card payments on the head office's card server: --tills stations pay at
// once, each on a connection and thread of its own, as the branch role, over the
// local socket of a throwaway PostgreSQL cluster with password logins.
//
//   bench_cardserver [--members N] [--ledger N] [--tills N] [--payments N] [--repeat PERCENT]
//
// Defaults: 10,000 members, 1,000,000 ledger rows, 10 tills, 500 payments a
// till, 5 % of them sent twice with the same key (a save retried). The bound is
// a p95 of 25 ms a payment. Afterwards every member's balance must equal the sum
// of his ledger, and each key must stand charged once.
#include "CardServer.h"
#include "Db.h"
#include "PgCluster.h"
#include "SchemaInstaller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

// After parsing, members, tills and payments are at least 1 and repeatPercent lies between 0 and
// 100. The ledger may be 0, which loads no history.
struct Options {
    int members = 10000;
    int ledger = 1000000;
    int tills = 10;
    int payments = 500;
    int repeatPercent = 5;
};

// Reads name and value in pairs, so a name without a value fails, as do unknown names, negative
// numbers and text. Values out of range are pulled in rather than refused: --tills 0 gives 1 and
// --repeat 250 gives 100.
bool parse(const QStringList &args, Options *o)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (i + 1 >= args.size())
            return false;
        bool ok = false;
        const int v = args.at(++i).toInt(&ok);
        if (!ok || v < 0)
            return false;
        if (a == QLatin1String("--members"))
            o->members = qMax(1, v);
        else if (a == QLatin1String("--ledger"))
            o->ledger = v;
        else if (a == QLatin1String("--tills"))
            o->tills = qMax(1, v);
        else if (a == QLatin1String("--payments"))
            o->payments = qMax(1, v);
        else if (a == QLatin1String("--repeat"))
            o->repeatPercent = qMin(100, v);
        else
            return false;
    }
    return true;
}

// Runs one setup statement or script and prints how long it took. Callers chain the calls with ||,
// so the first failure ends the setup. The flush makes progress visible at once when the output
// goes to a pipe.
bool step(zq::Db &db, const QString &sql, const char *what)
{
    QElapsedTimer t;
    t.start();
    if (!db.execRaw(sql)) {
        std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(db.lastError()));
        return false;
    }
    std::printf("  %-40s %8.1f s\n", what, t.elapsed() / 1000.0);
    std::fflush(stdout);
    return true;
}

// The tally of one till, and in main the sum over all of them. ns holds a sample for each payment
// sent, whatever its outcome, and stays empty if the till never connected.
struct TillResult {
    std::vector<qint64> ns;
    int ok = 0;
    int repeated = 0;
    int refused = 0;
    int failed = 0;
};

// One paying station. The CardServer is created inside run(), so its connection belongs to the
// thread that uses it. result has no lock: the thread fills it, and main reads it only after
// wait().
class Till : public QThread {
public:
    Till(int number, const Options &o, const zq::pos::CardServerSettings &s, QString socket)
        : m_number(number), m_options(o), m_settings(s), m_socket(std::move(socket))
    {
    }
    TillResult result;

protected:
    void run() override
    {
        const QString sock = m_socket;
        // The callback ignores its arguments and always answers with the cluster's socket
        // directory, so resolving leads to the throwaway server. Resolve has to come before
        // connect.
        zq::pos::CardServer server(m_settings, [sock](const QString &, const QString &, const QString &) { return sock; });
        server.ResolveCardServer();
        if (!server.ConnectCardServer()) {
            // Without a connection all the till's payments count as failed. Otherwise it would add
            // no samples and no failures, and the run could pass without it.
            result.failed = m_options.payments;
            return;
        }
        // A fixed seed for each till: cards, amounts and repeats are the same in every run but
        // differ between tills. How the threads interleave still varies.
        QRandomGenerator rnd(quint32(1000 + m_number));
        result.ns.reserve(m_options.payments);
        QString lastKey, lastCard;
        zq::Money lastAmount;
        for (int n = 0; n < m_options.payments; ++n) {
            QString key, card;
            zq::Money amount;
            // bounded(100) gives 0 to 99, so 5 percent means the values 0 to 4. The first payment
            // has no predecessor and is never a repeat. A repeat can itself be repeated, since the
            // last key is kept.
            if (!lastKey.isEmpty() && int(rnd.bounded(100)) < m_options.repeatPercent) {
                key = lastKey;
                card = lastCard;
                amount = lastAmount;
            } else {
                // Till 3, payment 12 gives T03B00000012. Till and counter together keep the bills
                // apart, so two tills never send the same key by chance.
                const QString bill = QStringLiteral("T%1B%2").arg(m_number, 2, 10, QLatin1Char('0')).arg(n, 8, 10, QLatin1Char('0'));
                key = zq::pos::CardServer::PaymentKey(bill, 1);
                // The number is padded to six digits, as in the CCIP of the loaded members, and
                // runs from 0 to members - 1 like their series. Any card drawn thus exists, and
                // tills may hit the same card at once.
                card = QStringLiteral("C%1").arg(rnd.bounded(m_options.members), 6, 10, QLatin1Char('0'));
                // With the default sizes a card starts with three top-ups of 1000 and 97 spends of
                // at most 6.50, so more than 2300 is left to cover these small amounts.
                amount = zq::Money::fromRaw(qint64(100 + rnd.bounded(50000))); // 0.01 to 5.01
            }
            // Started once key, card and amount are ready, so only the payment call is timed.
            QElapsedTimer t;
            t.start();
            // The fourth argument is cut from the key, not taken from the bill, because a repeat
            // builds no bill of its own and must send the same value as the first time.
            const zq::pos::CardCharge c =
                server.PayWithKey(card, key, amount, key.left(key.size() - 2), QStringLiteral("收银员"));
            result.ns.push_back(t.nsecsElapsed());
            // A repeat answered with the earlier charge is counted apart: ok must match the number
            // of ledger rows written, and a repeat may not add one.
            if (c.outcome == zq::pos::CardServerOutcome::Ok)
                (c.repeated ? result.repeated : result.ok)++;
            else if (c.outcome == zq::pos::CardServerOutcome::Refused)
                result.refused++;
            else
                result.failed++;
            lastKey = key;
            lastCard = card;
            lastAmount = amount;
        }
    }

private:
    int m_number;
    Options m_options;
    zq::pos::CardServerSettings m_settings;
    QString m_socket;
};

double ms(qint64 ns)
{
    return ns / 1e6;
}

} // namespace

// Sets up the cluster, loads members and history, lets the tills pay, then checks the books.
// Returns 0 when both speed and ledger pass, 1 when setup or a check fails and 2 for bad
// arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), &o)) {
        std::fprintf(stderr, "usage: bench_cardserver [--members N] [--ledger N] [--tills N] [--payments N] "
                             "[--repeat PERCENT]\n");
        return 2;
    }
    if (zqtest::PgCluster::binDir().isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL server programs installed\n");
        return 1;
    }
    // Declared before the admin connection, so that connection is closed before the cluster goes
    // away.
    zqtest::PgCluster cluster;
    QString error;
    // With synchronous_commit on, a commit waits until its log record is flushed, so the latencies
    // include that write. The connection limit has to cover all tills plus the admin connection.
    if (!cluster.start(&error, {QStringLiteral("max_connections=200"), QStringLiteral("synchronous_commit=on")})) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("card server: %d members, %d ledger rows, %d tills x %d payments (%d %% repeated)\n", o.members,
                o.ledger, o.tills, o.payments, o.repeatPercent);
    const QString branchPwd = QStringLiteral("bench-branch-pw");
    {
        zq::Db postgres;
        // A database has to be created from a connection to another one, and outside a
        // transaction, so each statement is sent by itself. template0 allows the encoding to be
        // chosen freely. The block closes this connection when done.
        if (!postgres.open(cluster.superParams(QStringLiteral("postgres")))
            || !postgres.execRaw(QStringLiteral("CREATE DATABASE \"VaskDB101\" ENCODING 'UTF8' TEMPLATE template0"))
            || !postgres.execRaw(QStringLiteral("CREATE ROLE branch01 LOGIN PASSWORD '%1'").arg(branchPwd))) {
            std::fprintf(stderr, "%s\n", qPrintable(postgres.lastError()));
            return 1;
        }
    }
    // The superuser connection for schema, bulk load and final checks. The tills do not use it.
    zq::Db admin;
    if (!admin.open(cluster.superParams(QStringLiteral("VaskDB101")))
        || !zq::SchemaInstaller::install(admin, false, &error)) {
        // Either the open or the schema install may have failed, and each reports in its own
        // place, so both texts are printed.
        std::fprintf(stderr, "%s %s\n", qPrintable(admin.lastError()), qPrintable(error));
        return 1;
    }
    QFile script(QStringLiteral(ZQ_CARDSERVER_SQL));
    if (!script.open(QIODevice::ReadOnly) || !step(admin, QString::fromUtf8(script.readAll()), "card server script")
        || !step(admin, QStringLiteral("CALL cardserver_grant_branch('branch01', '01', '一分店')"), "branch role"))
        return 1;
    // The members and their history, loaded in bulk: the balance is summed once
    // afterwards rather than by the trigger row by row.
    if (!step(admin,
              QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType, YMoney) "
                             "SELECT 'M' || lpad(i::TEXT, 6, '0'), '会员' || i, 'C' || lpad(i::TEXT, 6, '0'), 3, 0 "
                             "FROM generate_series(0, %1) AS i")
                  .arg(o.members - 1),
              "members")
        || !step(admin, QStringLiteral("ALTER TABLE P_VIPMoney DISABLE TRIGGER TR_P_VIPMoney_Balance"), "trigger off")
        || !step(admin,
                 QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, MDate, XFID, Operator) "
                                "SELECT 'M' || lpad((i % %1)::TEXT, 6, '0'), 'M' || lpad((i % %1)::TEXT, 6, '0'), "
                                "'总店', '00', 'H' || i, CASE WHEN i < %1 * 3 THEN '充值' ELSE '消费' END, "
                                "CASE WHEN i < %1 * 3 THEN 1000 ELSE -((i % 7) + 0.5) END, "
                                "TIMESTAMP '2026-01-01' + (i || ' seconds')::INTERVAL, 'H' || i, '收银员' "
                                "FROM generate_series(0, %2) AS i")
                     .arg(o.members)
                     .arg(o.ledger - 1),
                 "ledger rows")
        || !step(admin,
                 QStringLiteral("UPDATE B_Client c SET YMoney = s.total FROM (SELECT VIP, SUM(CMoney) AS total FROM "
                                "P_VIPMoney GROUP BY VIP) s WHERE s.VIP = c.C_ID"),
                 "balances")
        || !step(admin, QStringLiteral("ALTER TABLE P_VIPMoney ENABLE TRIGGER TR_P_VIPMoney_Balance"), "trigger on")
        || !step(admin, QStringLiteral("ANALYZE"), "analyze"))
        return 1;

    // The tills log in as the branch role, so payments run with its rights and not the
    // superuser's. The port matters even on a local socket, because it is part of the socket
    // file's name.
    zq::pos::CardServerSettings settings;
    settings.user = QStringLiteral("branch01");
    settings.password = branchPwd;
    settings.port = QString::number(cluster.port());
    std::vector<std::unique_ptr<Till>> tills;
    for (int i = 0; i < o.tills; ++i)
        tills.push_back(std::make_unique<Till>(i, o, settings, cluster.socketDir()));
    // The wall time includes starting the threads and connecting, so the payments per second come
    // out a little lower than the paying alone would give.
    QElapsedTimer wall;
    wall.start();
    // All threads are started before the first wait; waiting inside this loop would make the tills
    // pay one after another.
    for (auto &t : tills)
        t->start();
    for (auto &t : tills)
        t->wait();
    const qint64 wallMs = wall.elapsed();

    // The samples of all tills are pooled before sorting, so the percentiles describe single
    // payments and are not averages of each till's own.
    std::vector<qint64> all;
    TillResult sum;
    for (auto &t : tills) {
        all.insert(all.end(), t->result.ns.begin(), t->result.ns.end());
        sum.ok += t->result.ok;
        sum.repeated += t->result.repeated;
        sum.refused += t->result.refused;
        sum.failed += t->result.failed;
    }
    std::sort(all.begin(), all.end());
    // Picks the sample at position p * size of the sorted list: for 5000 payments p50 is index
    // 2500. The min keeps the index inside the list, and an empty list gives 0.
    auto pct = [&](double p) { return all.empty() ? 0 : all[std::min(all.size() - 1, size_t(p * all.size()))]; };
    std::printf("payments: %zu in %.1f s (%.0f a second); charged %d, repeated %d, refused %d, failed %d\n",
                all.size(), wallMs / 1000.0, all.size() * 1000.0 / qMax<qint64>(1, wallMs), sum.ok, sum.repeated,
                sum.refused, sum.failed);
    std::printf("latency ms: p50 %.2f  p95 %.2f  p99 %.2f  max %.2f\n", ms(pct(0.50)), ms(pct(0.95)), ms(pct(0.99)),
                all.empty() ? 0.0 : ms(all.back()));

    // Counts members whose balance differs from the sum of their ledger; COALESCE makes that sum 0
    // for a member without rows. A query that fails yields -1, which is not 0 and so fails the
    // check as well.
    const int wrong = admin.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM B_Client c WHERE c.YMoney <> (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney v "
        "WHERE v.VIP = c.C_ID)")).value_or(QVariant(-1)).toInt();
    // The bulk load sets no MSeq, so MSeq > 0 selects the tills' rows. A group has at least one
    // row, so this finds keys charged more than once; a charge that is missing shows in the row
    // count below.
    const int twice = admin.scalar(QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT M_ID FROM P_VIPMoney WHERE MSeq > 0 GROUP BY F_ID, M_ID HAVING COUNT(*) <> 1) k"))
                          .value_or(QVariant(-1)).toInt();
    // Has to equal the new charges the tills counted: of 5000 payments with 250 repeats and no
    // refusals, 4750 rows.
    const int rows = admin.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE MSeq > 0"))
                         .value_or(QVariant(-1)).toInt();
    std::printf("check: balances off the ledger %d, keys charged other than once %d, branch rows %d (charged %d)\n",
                wrong, twice, rows, sum.ok);
    // With no samples p95 is 0 and this holds, so a run in which no till connected fails through
    // sum.failed instead.
    const bool within = ms(pct(0.95)) <= 25.0;
    // Refused payments are printed but do not fail the run; failed ones do, even when the ledger
    // adds up.
    const bool sound = wrong == 0 && twice == 0 && rows == sum.ok && sum.failed == 0;
    std::printf("%s: p95 %.2f ms against 25 ms; %s\n", within && sound ? "PASS" : "FAIL", ms(pct(0.95)),
                sound ? "ledger sound" : "LEDGER NOT SOUND");
    return within && sound ? 0 : 1;
}
