// The station's card server client against a head office server of its own: a
// throwaway PostgreSQL cluster with password logins, the head office's schema,
// the card server script and one branch role.
#include "CardServer.h"
#include "Db.h"
#include "Passwords.h"
#include "PgCluster.h"
#include "SchemaInstaller.h"
#include "ZqTest.h"

#include <QFile>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using zq::Money;
using zq::pos::CardServer;
using zq::pos::CardServerOutcome;
using zq::pos::CardServerSettings;

// Lets QTest store the enum in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(zq::pos::CardServerOutcome)

namespace {

// The role and database names appear again as literals in the SQL of initTestCase, so a change
// here has to be made there too.
const QString Branch = QStringLiteral("branch01");
const QString BranchPwd = QStringLiteral("Branch-pw-01");
const QString HeadOffice = QStringLiteral("VaskDB101");

// Reads the text without checking the result, so it is meant for literals known to be valid money.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

// Runs the client against a real PostgreSQL cluster that is set up once for all tests. Members and
// balances carry over from one test to the next, so tests compare with a balance read at their
// start or add a member of their own.
class TestCardServer : public QObject {
    Q_OBJECT

    std::unique_ptr<zqtest::PgCluster> m_cluster;
    // Declared after the cluster, so it is destroyed before it, and the connection closes while
    // the server still runs.
    std::unique_ptr<zq::Db> m_admin; // superuser on the head office database

    // The defaults give the one valid branch account; tests replace single values to get a wrong
    // account or another database.
    CardServerSettings settings(const QString &user = Branch, const QString &pwd = BranchPwd,
                                const QString &database = HeadOffice) const
    {
        CardServerSettings s;
        s.company = QStringLiteral("HQ");
        s.user = user;
        s.password = pwd;
        s.port = QString::number(m_cluster->port());
        s.database = database;
        return s;
    }
    // A client whose address lookup answers the cluster's socket folder.
    std::unique_ptr<CardServer> client(const CardServerSettings &s) const
    {
        // Copied into a local so that the resolver can hold it by value and does not depend on
        // this object.
        const QString sock = m_cluster->socketDir();
        auto c = std::make_unique<CardServer>(s, [sock](const QString &, const QString &, const QString &) { return sock; });
        // Without this first lookup the address would be empty and the first ConnectCardServer
        // would return false even for a valid account.
        c->ResolveCardServer();
        return c;
    }
    std::unique_ptr<CardServer> client() const { return client(settings()); }

    // QVERIFY2 returns only from this helper. After a failure the test is marked as failed but the
    // calling code goes on.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QVERIFY2(m_admin->exec(sql, values), qPrintable(m_admin->lastError()));
    }
    // Reads the balance as superuser straight from the table, so the result does not depend on the
    // client being tested.
    Money balanceOf(const QString &code)
    {
        return Money::fromDb(m_admin->scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = ?"), {code})
                                 .value_or(QVariant()));
    }
    // Adds up the member's ledger rows, found by code. COALESCE gives 0 for a member without rows,
    // where SUM alone would give NULL.
    Money ledgerSum(const QString &code)
    {
        return Money::fromDb(
            m_admin->scalar(QStringLiteral("SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = ?"), {code})
                .value_or(QVariant()));
    }
    // Counts every row under the key, cancellations included: a charge that was cancelled counts
    // as 2.
    int ledgerRows(const QString &key)
    {
        return m_admin->scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE M_ID = ?"), {key})
            .value_or(QVariant())
            .toInt();
    }
    // A member with an opening balance written as a ledger row.
    void addMember(const QString &code, const QString &card, const char *opening, const QString &password = {})
    {
        // YMoney is not set here. The opening amount goes in as a ledger row below, and the tests
        // expect the member's balance to follow from it. An empty password is stored as empty text
        // and is not hashed.
        exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD, iType) VALUES (?, ?, ?, ?, 3)"),
             {code, QStringLiteral("会员") + code, card, password.isEmpty() ? QString() : zq::passwords::hash(password)});
        exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, CZTT, CMoney, MDate) VALUES (?, ?, '充值', ?, "
                            "CURRENT_TIMESTAMP)"),
             {code, code, m(opening).toDb()});
    }

private slots:
    // The order matters: databases and roles first, then the schema, then the card server script,
    // then the grant that names the branch role, and the members last.
    void initTestCase()
    {
        // A skip in initTestCase skips all tests of the class, so a machine without PostgreSQL
        // reports no failures.
        if (zqtest::PgCluster::binDir().isEmpty())
            QSKIP("no PostgreSQL server programs installed: the card server needs one");
        m_cluster = std::make_unique<zqtest::PgCluster>();
        QString error;
        QVERIFY2(m_cluster->start(&error), qPrintable(error));
        {
            // This connection to the maintenance database lives only in this block; the later work
            // needs one to the new head office database.
            zq::Db postgres;
            QVERIFY2(postgres.open(m_cluster->superParams(QStringLiteral("postgres"))), qPrintable(postgres.lastError()));
            // The quotes keep the capitals, because PostgreSQL folds unquoted names to lower case
            // and the client asks for the name as written. A database with an encoding of its own
            // has to be made from template0.
            QVERIFY(postgres.execRaw(QStringLiteral("CREATE DATABASE \"VaskDB101\" ENCODING 'UTF8' TEMPLATE template0")));
            QVERIFY(postgres.execRaw(QStringLiteral("CREATE DATABASE badserver ENCODING 'UTF8' TEMPLATE template0")));
            QVERIFY(postgres.execRaw(QStringLiteral("CREATE ROLE branch01 LOGIN PASSWORD '%1'").arg(BranchPwd)));
            // A role of the head office's own programs, there before the script.
            QVERIFY(postgres.execRaw(QStringLiteral("CREATE ROLE office LOGIN")));
        }
        m_admin = std::make_unique<zq::Db>();
        QVERIFY2(m_admin->open(m_cluster->superParams(HeadOffice)), qPrintable(m_admin->lastError()));
        QVERIFY2(zq::SchemaInstaller::install(*m_admin, false, &error), qPrintable(error));
        // The macro holds the path of the script and is set by the build.
        QFile script(QStringLiteral(ZQ_CARDSERVER_SQL));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY2(m_admin->execRaw(QString::fromUtf8(script.readAll())), qPrintable(m_admin->lastError()));
        // Ties the role to branch number 01 and its name. The client never sends either, yet
        // keyedPaymentsChargeOnce expects both in the ledger row.
        QVERIFY2(m_admin->execRaw(QStringLiteral("CALL cardserver_grant_branch('branch01', '01', '一分店')")),
                 qPrintable(m_admin->lastError()));
        addMember(QStringLiteral("M001"), QStringLiteral("CARD-A"), "100", QStringLiteral("1234"));
        addMember(QStringLiteral("M002"), QStringLiteral("CARD-B"), "50");
        // Two members on one card text (a head office's data from before card
        // texts were unique): the card names nobody in particular.
        QVERIFY(m_admin->execRaw(QStringLiteral("DROP INDEX UX_B_Client_CCIP")));
        addMember(QStringLiteral("M003"), QStringLiteral("CARD-TWICE"), "30");
        addMember(QStringLiteral("M004"), QStringLiteral("CARD-TWICE"), "30");
        // Cards made in the client file have no inner code; two cards not in use.
        addMember(QStringLiteral("M006"), QString(), "60");
        // This member has an inner code and the next one has none, so refusal for the use state is
        // tested for both ways of finding a card.
        addMember(QStringLiteral("M007"), QStringLiteral("CARD-G"), "60");
        addMember(QStringLiteral("M008"), QString(), "60");
        exec(QStringLiteral("UPDATE B_Client SET UseState = '停用' WHERE C_ID = 'M007'"));
        exec(QStringLiteral("UPDATE B_Client SET UseState = '挂失' WHERE C_ID = 'M008'"));
    }

    // Rows with a remote host lie on both sides of the "require" limit; rows with a local host
    // show that a weak mode stays and that unknown text becomes "prefer".
    void sslModeOffTheMachine_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("used");
        QTest::newRow("remote, nothing set") << "10.1.2.3" << "" << "require";
        QTest::newRow("remote, disable raised") << "hq.example.com" << "disable" << "require";
        QTest::newRow("remote, prefer raised") << "10.1.2.3" << "prefer" << "require";
        QTest::newRow("remote, verify-full kept") << "hq.example.com" << "verify-full" << "verify-full";
        // The leading slash makes this a socket folder, so "disable" is kept. The other tests
        // reach their server in the same way.
        QTest::newRow("socket folder") << "/tmp/sock" << "disable" << "disable";
        QTest::newRow("loopback") << "127.0.0.1" << "" << "prefer";
        QTest::newRow("localhost, unknown text") << "localhost" << "nonsense" << "prefer";
        QTest::newRow("remote, unknown text") << "10.1.2.3" << "nonsense" << "require";
    }
    // Calls the static method alone and opens no connection.
    void sslModeOffTheMachine()
    {
        QFETCH(QString, host);
        QFETCH(QString, configured);
        QFETCH(QString, used);
        QCOMPARE(CardServer::SslModeFor(host, configured), used);
    }

    // Each row differs from the valid account in the password, the role or both, so a refusal has
    // to come from the server's login check.
    void wrongAccountIsRefusedByTheServer_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << Branch << "wrong";
        QTest::newRow("empty password") << Branch << "";
        QTest::newRow("unknown role") << "branch99" << BranchPwd;
        QTest::newRow("superuser without its password") << "postgres" << "";
    }
    void wrongAccountIsRefusedByTheServer()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        auto c = client(settings(user, password));
        QVERIFY(!c->ConnectCardServer());
        // The lookup tries to connect twice and must still end as NotReachable; a rejected login
        // must not look like an unknown card.
        QCOMPARE(c->FindMember(QStringLiteral("CARD-A")).outcome, CardServerOutcome::NotReachable);
        QCOMPARE(c->PayWithKey(QStringLiteral("CARD-A"), QStringLiteral("W-1"), m("1"), QStringLiteral("W"),
                               QStringLiteral("op"))
                     .outcome,
                 CardServerOutcome::NotReachable);
        // Asked through the superuser connection, since the client under test could not log in.
        QCOMPARE(ledgerRows(QStringLiteral("W-1")), 0);
    }

    // The resolver's first answer is no address and its second is the real socket folder, so the
    // test shows when a lookup happens and which connect uses its result.
    void failedConnectLooksTheAddressUpAgain()
    {
        const QString sock = m_cluster->socketDir();
        int lookups = 0;
        QStringList asked;
        // Captures by reference so that the test can read the counter and the list afterwards;
        // both outlive c because they are declared before it.
        CardServer c(settings(), [&](const QString &company, const QString &user, const QString &) -> QString {
            ++lookups;
            asked << company + QLatin1Char('/') + user;
            return lookups == 1 ? QStringLiteral("无法连接服务器") : sock;
        });
        QCOMPARE(c.ResolveCardServer(), QStringLiteral("无法连接服务器"));
        // This attempt fails with the first answer and fetches the second, but it does not use it
        // yet and returns false.
        QVERIFY(!c.ConnectCardServer());
        QCOMPARE(lookups, 2);
        QCOMPARE(c.CardServerAddress(), sock);
        // Connects with the address fetched by the failed attempt. The count stays at 2, because a
        // successful connect asks for no address.
        QVERIFY(c.ConnectCardServer());
        QCOMPARE(lookups, 2);
        QCOMPARE(asked, QStringList({QStringLiteral("HQ/branch01"), QStringLiteral("HQ/branch01")}));
    }

    // Each row is one statement run directly as the branch role. Only the first may succeed; the
    // others touch columns, tables or routines the branch has no right to.
    void branchRoleCannotGoBeyondItsGrants_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        // The same nine columns that FindMember selects. If the client reads a further column,
        // both this row and the grant in the script need it.
        QTest::newRow("member columns the till reads")
            << "SELECT Aut_ID, C_ID, C_Name, CCIP, CardPWD, UseState, B_EmployeeAut_ID, disFAAut_ID, YMoney FROM B_Client"
            << true;
        QTest::newRow("other member columns") << "SELECT Tel, Addr FROM B_Client" << false;
        QTest::newRow("every member column") << "SELECT * FROM B_Client" << false;
        QTest::newRow("read the ledger") << "SELECT * FROM P_VIPMoney" << false;
        QTest::newRow("write the ledger")
            << "INSERT INTO P_VIPMoney (VIP, CCIP, F_ID, CZTT, CMoney) VALUES ('M002','M002','01','充值',1000)" << false;
        QTest::newRow("change a balance") << "UPDATE B_Client SET YMoney = 99999" << false;
        QTest::newRow("remove members") << "DELETE FROM B_Client" << false;
        QTest::newRow("branch table") << "SELECT * FROM CardServerBranch" << false;
        QTest::newRow("move itself to another branch") << "CALL cardserver_grant_branch('branch01', '02', 'x')" << false;
        QTest::newRow("other tables") << "SELECT * FROM B_Employee" << false;
        QTest::newRow("create a table") << "CREATE TABLE public.mine (i INTEGER)" << false;
        QTest::newRow("create a temporary table") << "CREATE TEMP TABLE mine (i INTEGER)" << false;
        QTest::newRow("pay through the trigger routine") << "SELECT cardserver_keep_balance()" << false;
    }
    void branchRoleCannotGoBeyondItsGrants()
    {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        zq::Db branch;
        // Opens a plain database connection as the branch role, because CardServer offers no way
        // to send SQL of one's own.
        QVERIFY2(branch.open(m_cluster->params(Branch, BranchPwd, HeadOffice)), qPrintable(branch.lastError()));
        const Money before = balanceOf(QStringLiteral("M002"));
        QCOMPARE(branch.execRaw(sql), allowed);
        // Checked after allowed and refused statements alike, so a balance change would show even
        // if the statement reported an error.
        QCOMPARE(balanceOf(QStringLiteral("M002")), before);
        // At least 4 members must be left; this would catch a delete that went through.
        QVERIFY(m_admin->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client"))->toInt() >= 4);
    }

    // Covers the three outcomes of a lookup on a working server. The last rows hold texts written
    // like SQL or patterns, which must be compared as plain values and therefore match nobody.
    void memberLookup_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<CardServerOutcome>("outcome");
        QTest::addColumn<QString>("code");
        QTest::newRow("one member") << "CARD-A" << CardServerOutcome::Ok << "M001";
        QTest::newRow("number of a card without inner code") << "M006" << CardServerOutcome::Ok << "M006";
        // M001 has the inner code CARD-A, so its number alone must not find it. M006 above has no
        // inner code and is found by its number.
        QTest::newRow("number of a card with an inner code") << "M001" << CardServerOutcome::NoMember << "";
        QTest::newRow("stopped card: found, the caller judges") << "CARD-G" << CardServerOutcome::Ok << "M007";
        QTest::newRow("nobody") << "CARD-NONE" << CardServerOutcome::NoMember << "";
        QTest::newRow("empty text") << "" << CardServerOutcome::NoMember << "";
        QTest::newRow("two members") << "CARD-TWICE" << CardServerOutcome::SeveralMembers << "";
        QTest::newRow("quote trick") << "CARD-A' OR '1'='1" << CardServerOutcome::NoMember << "";
        QTest::newRow("stacked statement") << "x'; DELETE FROM B_Client; --" << CardServerOutcome::NoMember << "";
        QTest::newRow("wildcard") << "%" << CardServerOutcome::NoMember << "";
        QTest::newRow("backslash quote") << "\\' OR 1=1 --" << CardServerOutcome::NoMember << "";
    }
    void memberLookup()
    {
        QFETCH(QString, card);
        QFETCH(CardServerOutcome, outcome);
        QFETCH(QString, code);
        // Counted before the client is used, so that the comparison below shows whether the lookup
        // removed or added members.
        const int members = m_admin->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client"))->toInt();
        auto c = client();
        const zq::pos::CardLookup found = c->FindMember(card);
        QCOMPARE(found.outcome, outcome);
        if (outcome == CardServerOutcome::Ok) {
            QCOMPARE(found.member.code, code);
            // The balance that travelled through the client as text must equal the one read
            // directly from the table.
            QCOMPARE(found.member.balance, balanceOf(code));
            QCOMPARE(found.member.useState,
                     m_admin->scalar(QStringLiteral("SELECT UseState FROM B_Client WHERE C_ID = ?"), {code})->toString());
        }
        // Only the CARD-A row expects this code. The row that types M001 as the card text expects
        // nobody and leaves the code empty.
        if (code == QLatin1String("M001")) {
            QCOMPARE(found.member.cardText, card);
            QVERIFY(CardServer::CheckCardPassword(found.member, QStringLiteral("1234")));
            QVERIFY(!CardServer::CheckCardPassword(found.member, QStringLiteral("4321")));
            QVERIFY(!CardServer::CheckCardPassword(found.member, QString()));
            // The stored value must not contain the typed password in readable form.
            QVERIFY(!found.member.passwordHash.contains(QStringLiteral("1234")));
        }
        // Whatever the text, the members stay.
        QCOMPARE(m_admin->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client"))->toInt(), members);
        // A payment with such a text pays nothing.
        if (outcome != CardServerOutcome::Ok) {
            // Cut to 20 characters, because a longer key would be refused for its length and the
            // card text would not be tested. "INJ-number of a card with an inner code" becomes
            // "INJ-number of a card".
            const QString key = QStringLiteral("INJ-%1").arg(QTest::currentDataTag()).left(20);
            QVERIFY(c->PayWithKey(card, key, m("1"), QStringLiteral("INJ"), QStringLiteral("op")).outcome
                    != CardServerOutcome::Ok);
            QCOMPARE(ledgerRows(key), 0);
        }
    }

    // One key stands for one charge: repeated, cancelled and charged anew.
    void keyedPaymentsChargeOnce()
    {
        // Walks one key through its whole life in a fixed order; each step depends on the state
        // left by the one before, so steps cannot be moved or left out.
        auto c = client();
        const QString code = QStringLiteral("M002");
        const QString key = CardServer::PaymentKey(QStringLiteral("KC000001"), 1);
        QCOMPARE(key, QStringLiteral("KC000001-1"));
        // The changes in the table count from this balance and not from the previous step.
        // Starting at 50, the balances are 37.5 three times, then 50 twice, then 42.75 twice.
        const Money start = balanceOf(code);

        struct Step {
            const char *what;
            bool cancel;
            const char *amount;
            CardServerOutcome outcome;
            bool repeated;
            const char *balanceChange; // from start
            int rows;                  // ledger rows of the key
        };
        // The row count grows only when something is booked: 1 after the charge, 2 after the
        // opposite row of the cancel and 3 after the new charge. Repeated and refused steps leave
        // it as it was.
        const Step steps[] = {
            {"charge", false, "12.5", CardServerOutcome::Ok, false, "-12.5", 1},
            {"the same charge again", false, "12.5", CardServerOutcome::Ok, true, "-12.5", 1},
            {"the key with another amount", false, "3", CardServerOutcome::Refused, false, "-12.5", 1},
            {"cancel", true, "0", CardServerOutcome::Ok, false, "0", 2},
            {"cancel again", true, "0", CardServerOutcome::Ok, true, "0", 2},
            {"charge the cancelled key anew", false, "7.25", CardServerOutcome::Ok, false, "-7.25", 3},
            {"and once more", false, "7.25", CardServerOutcome::Ok, true, "-7.25", 3},
        };
        for (const Step &s : steps) {
            const zq::pos::CardCharge r = s.cancel ? c->CancelKey(key, QStringLiteral("收银员"))
                                                   : c->PayWithKey(QStringLiteral("CARD-B"), key, m(s.amount),
                                                                   QStringLiteral("KC000001"), QStringLiteral("收银员"));
            // QVERIFY2 with the step's text names the failing step, which a plain comparison
            // inside a loop would not show.
            QVERIFY2(r.outcome == s.outcome, s.what);
            QVERIFY2(r.repeated == s.repeated, s.what);
            const Money expected = start + m(s.balanceChange);
            QVERIFY2(balanceOf(code) == expected, s.what);
            // A refused charge carries no balance, so the reply is compared only when the outcome
            // is Ok.
            if (r.outcome == CardServerOutcome::Ok)
                QVERIFY2(r.balance == expected, s.what);
            QVERIFY2(ledgerRows(key) == s.rows, s.what);
            // The member's balance must equal the sum of the ledger after every step, so neither
            // may change without the other.
            QVERIFY2(ledgerSum(code) == balanceOf(code), s.what);
        }
        // The branch comes from the role, the rest from the payment.
        const auto row = m_admin->firstRow(QStringLiteral(
            "SELECT F_ID, F_Name, VIP, CCIP, CZTT, XFID, Operator FROM P_VIPMoney WHERE M_ID = ? AND MSeq = 1"),
            {key});
        // The first part catches a failed query and the second a query that found no row; the
        // value() calls below need both to hold.
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(0).toString(), QStringLiteral("01"));
        QCOMPARE(row->value(1).toString(), QStringLiteral("一分店"));
        QCOMPARE(row->value(2).toString(), code);
        // The ledger's CCIP column holds the member's code here, not the CARD-B text the payment
        // was made with.
        QCOMPARE(row->value(3).toString(), code);
        QCOMPARE(row->value(4).toString(), QStringLiteral("消费"));
        QCOMPARE(row->value(5).toString(), QStringLiteral("KC000001"));
        QCOMPARE(row->value(6).toString(), QStringLiteral("收银员"));
    }

    // The pay function finds the card as the till does and refuses a card that
    // is stopped or reported lost, whichever way it was found.
    void paymentByCardAndUseState_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("code");
        QTest::addColumn<CardServerOutcome>("outcome");
        QTest::addColumn<QString>("error");
        QTest::newRow("number of a card without inner code") << "M006" << "M006" << CardServerOutcome::Ok << "";
        QTest::newRow("number of a card with an inner code")
            << "M001" << "M001" << CardServerOutcome::NoMember << "nomember";
        QTest::newRow("stopped card") << "CARD-G" << "M007" << CardServerOutcome::Refused << "notinuse";
        QTest::newRow("lost card by its number") << "M008" << "M008" << CardServerOutcome::Refused << "notinuse";
    }
    // Compares the outcome, the reason, the ledger and the balance together, so a refusal that
    // still booked something would fail.
    void paymentByCardAndUseState()
    {
        QFETCH(QString, card);
        QFETCH(QString, code);
        QFETCH(CardServerOutcome, outcome);
        QFETCH(QString, error);
        auto c = client();
        const Money before = balanceOf(code);
        // Built from the card, so each row has its own key and none can meet a charge left by
        // another row.
        const QString key = QStringLiteral("US-%1").arg(card);
        const zq::pos::CardCharge r = c->PayWithKey(card, key, m("5"), QStringLiteral("US"), QStringLiteral("op"));
        QCOMPARE(r.outcome, outcome);
        // The server's word stays in the error for a refusal or an unknown card, and the text is
        // empty after a successful payment.
        QCOMPARE(r.error, error);
        const bool paid = outcome == CardServerOutcome::Ok;
        QCOMPARE(ledgerRows(key), paid ? 1 : 0);
        QCOMPARE(balanceOf(code), paid ? before - m("5") : before);
        if (paid)
            QCOMPARE(m_admin->scalar(QStringLiteral("SELECT VIP FROM P_VIPMoney WHERE M_ID = ?"), {key})->toString(), code);
    }

    // A card stopped after a charge: the charge still answers as standing (the
    // till's retry must not take it for a refusal), a new key is refused.
    void stoppedCardAnswersItsStandingCharge()
    {
        // Uses a member of its own, because the card is reported lost during the test and would
        // then be useless to the others.
        addMember(QStringLiteral("M009"), QStringLiteral("CARD-I"), "40");
        auto c = client();
        QCOMPARE(c->PayWithKey(QStringLiteral("CARD-I"), QStringLiteral("ST-1"), m("10"), QStringLiteral("ST"),
                               QStringLiteral("op"))
                     .outcome,
                 CardServerOutcome::Ok);
        exec(QStringLiteral("UPDATE B_Client SET UseState = '挂失' WHERE C_ID = 'M009'"));
        // Same card, key and amount as the first payment. With another amount the server would
        // refuse the key, as keyedPaymentsChargeOnce shows.
        const zq::pos::CardCharge again = c->PayWithKey(QStringLiteral("CARD-I"), QStringLiteral("ST-1"), m("10"),
                                                        QStringLiteral("ST"), QStringLiteral("op"));
        QCOMPARE(again.outcome, CardServerOutcome::Ok);
        QVERIFY(again.repeated);
        // Only the key differs from the call before, so the refusal comes from the card's state
        // and not from the amount or the balance.
        const zq::pos::CardCharge next = c->PayWithKey(QStringLiteral("CARD-I"), QStringLiteral("ST-2"), m("10"),
                                                       QStringLiteral("ST"), QStringLiteral("op"));
        QCOMPARE(next.outcome, CardServerOutcome::Refused);
        QCOMPARE(next.error, QStringLiteral("notinuse"));
        // 40 less one charge of 10 leaves 30; a second booking under either key would leave 20.
        QCOMPARE(balanceOf(QStringLiteral("M009")), m("30"));
    }

    // Temporary tables: the branch has no right to them, also after the script
    // runs again; the head office's role that had the right keeps it.
    void temporaryTablesOnlyForTheHeadOffice()
    {
        // Returns one text for each role so that all rights are compared at once. PostgreSQL
        // accepts "public" here as the name for everybody. A failed query also reads as ":no",
        // which the expected "office:yes" would reveal.
        auto rights = [&] {
            QStringList out;
            for (const QString role : {"public", "branch01", "office"}) {
                const auto may = m_admin->scalar(
                    QStringLiteral("SELECT has_database_privilege(CAST(? AS NAME), current_database(), 'TEMPORARY')"),
                    {role});
                out << role + (may && may->toBool() ? QStringLiteral(":yes") : QStringLiteral(":no"));
            }
            return out;
        };
        const QStringList expected{"public:no", "branch01:no", "office:yes"};
        QCOMPARE(rights(), expected);
        // Runs the script and the grant a second time on the same database; both have to bear
        // repetition and leave the rights as they were.
        QFile script(QStringLiteral(ZQ_CARDSERVER_SQL));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY2(m_admin->execRaw(QString::fromUtf8(script.readAll())), qPrintable(m_admin->lastError()));
        QVERIFY2(m_admin->execRaw(QStringLiteral("CALL cardserver_grant_branch('branch01', '01', '一分店')")),
                 qPrintable(m_admin->lastError()));
        QCOMPARE(rights(), expected);
    }

    // The rows share one member and build on each other. The first three must leave the 100
    // untouched, the fourth takes all of it, and the last then finds nothing left.
    void paymentAgainstTheBalance_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<CardServerOutcome>("outcome");
        QTest::newRow("a cent above") << "100.01" << CardServerOutcome::Refused;
        // Zero and negative amounts are refused by the client before it connects, while the row
        // above with 100.01 needs the server to compare it with the balance.
        QTest::newRow("zero") << "0" << CardServerOutcome::Refused;
        QTest::newRow("negative") << "-5" << CardServerOutcome::Refused;
        QTest::newRow("the whole balance") << "100" << CardServerOutcome::Ok;
        QTest::newRow("then anything") << "0.01" << CardServerOutcome::Refused;
    }
    void paymentAgainstTheBalance()
    {
        QFETCH(QString, amount);
        QFETCH(CardServerOutcome, outcome);
        // The test function runs once per data row. The static flag adds the member only the first
        // time, so the balance carries over from row to row.
        static bool made = false;
        if (!made) {
            addMember(QStringLiteral("M005"), QStringLiteral("CARD-E"), "100");
            made = true;
        }
        auto c = client();
        const Money before = balanceOf(QStringLiteral("M005"));
        // A key of its own for each row, cut to the allowed length: "BAL-the whole balance" has 21
        // characters and loses its last letter.
        const QString key = QStringLiteral("BAL-%1").arg(QTest::currentDataTag()).left(20);
        const zq::pos::CardCharge r =
            c->PayWithKey(QStringLiteral("CARD-E"), key, *Money::parse(amount), QStringLiteral("BAL"), QStringLiteral("op"));
        QCOMPARE(r.outcome, outcome);
        // A refused payment counts as 0, so the same comparison below serves both outcomes.
        const Money paid = outcome == CardServerOutcome::Ok ? *Money::parse(amount) : Money();
        QCOMPARE(balanceOf(QStringLiteral("M005")), before - paid);
        QCOMPARE(ledgerRows(key), outcome == CardServerOutcome::Ok ? 1 : 0);
        QVERIFY(balanceOf(QStringLiteral("M005")).sign() >= 0);
    }

    void keysThatDoNotFitAreRefused()
    {
        // The bill number has 18 characters, so "-1" brings the key to exactly 20, the longest
        // allowed. With "-12" on the next line it would be 21, and the result is empty.
        QCOMPARE(CardServer::PaymentKey(QStringLiteral("KC2026121700000001"), 1), QStringLiteral("KC2026121700000001-1"));
        QCOMPARE(CardServer::PaymentKey(QStringLiteral("KC2026121700000001"), 12), QString());
        QCOMPARE(CardServer::PaymentKey(QString(), 1), QString());
        auto c = client();
        // This key has 21 characters and is given directly, since PaymentKey would not produce it.
        // PayWithKey has to check the length itself.
        QCOMPARE(c->PayWithKey(QStringLiteral("CARD-A"), QStringLiteral("123456789012345678901"), m("1"),
                               QStringLiteral("X"), QStringLiteral("op"))
                     .outcome,
                 CardServerOutcome::Refused);
    }

    // The server drops the station's connection; the next call connects anew
    // and the key keeps the charge single.
    void droppedConnectionIsRetriedWithItsKey()
    {
        auto c = client();
        // Connects first, so that there is an open session for the server to end. Otherwise the
        // payment would simply make its first connection and no retry would be tested.
        QVERIFY(c->ConnectCardServer());
        const Money before = balanceOf(QStringLiteral("M001"));
        // Ends the sessions of the branch role from the server's side. The client is not told and
        // still takes its connection as open.
        auto dropBranch = [&] {
            // The call only signals the sessions to end and returns at once, hence the wait below.
            exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = ?"), {Branch});
            // The backend is gone once the view no longer lists it.
            for (int i = 0; i < 100; ++i) {
                if (m_admin->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = ?"), {Branch})
                        ->toInt()
                    == 0)
                    return;
                // With 100 rounds of 20 ms the wait lasts about two seconds at most and stops as
                // soon as no session is listed.
                QTest::qWait(20);
            }
        };
        const QString key = QStringLiteral("KC000777-1");
        dropBranch();
        // The first try fails on the dead connection, the client disconnects, and the second try
        // connects anew and books the charge.
        zq::pos::CardCharge r =
            c->PayWithKey(QStringLiteral("CARD-A"), key, m("20"), QStringLiteral("KC000777"), QStringLiteral("op"));
        QCOMPARE(r.outcome, CardServerOutcome::Ok);
        // The first try never reached a running session, so the charge is new and not a
        // repetition.
        QVERIFY(!r.repeated);
        // The till did not hear the answer and saves again after the drop.
        dropBranch();
        // Sent again with the same key after another drop. The server finds the standing charge
        // and answers "repeated", which the client reports as Ok.
        r = c->PayWithKey(QStringLiteral("CARD-A"), key, m("20"), QStringLiteral("KC000777"), QStringLiteral("op"));
        QCOMPARE(r.outcome, CardServerOutcome::Ok);
        QVERIFY(r.repeated);
        QCOMPARE(ledgerRows(key), 1);
        QCOMPARE(balanceOf(QStringLiteral("M001")), before - m("20"));
        // A repeated charge still reports the balance after the one booking, so the till can go on
        // as if it had heard the first answer.
        QCOMPARE(r.balance, before - m("20"));
    }

    // Tills racing with one key (a save retried on two paths at once): one
    // charge, the others see it as repeated.
    void sameKeyAtOnceChargesOnce()
    {
        const QString key = QStringLiteral("KC000999-1");
        const Money before = balanceOf(QStringLiteral("M002"));
        // Settings and socket folder are read before the threads start, so no thread needs the
        // test object.
        const CardServerSettings s = settings();
        const QString sock = m_cluster->socketDir();
        // The threads only count their results and the checks follow after the join. The counters
        // are atomic because several threads raise them at once.
        std::atomic<int> charged{0}, repeated{0}, other{0};
        std::vector<std::thread> tills;
        for (int i = 0; i < 6; ++i) {
            tills.emplace_back([&, s, sock] {
                // Each thread makes its own client, because a Qt database connection may be used
                // only in the thread that created it.
                CardServer c(s, [sock](const QString &, const QString &, const QString &) { return sock; });
                c.ResolveCardServer();
                const zq::pos::CardCharge r = c.PayWithKey(QStringLiteral("CARD-B"), key, m("4"),
                                                           QStringLiteral("KC000999"), QStringLiteral("op"));
                if (r.outcome != CardServerOutcome::Ok)
                    ++other;
                else if (r.repeated)
                    ++repeated;
                else
                    ++charged;
            });
        }
        // All threads must end before the counters are read, and before the locals they refer to
        // go out of scope.
        for (std::thread &t : tills)
            t.join();
        QCOMPARE(charged.load(), 1);
        // Of the 6 threads one books the charge and the other 5 must get Ok with repeated set;
        // neither an error nor a refusal is accepted.
        QCOMPARE(repeated.load(), 5);
        QCOMPARE(other.load(), 0);
        QCOMPARE(ledgerRows(key), 1);
        QCOMPARE(balanceOf(QStringLiteral("M002")), before - m("4"));
    }

    // A server that answers in a shape the station does not expect is treated as
    // one it cannot reach.
    void untrustedRepliesCountAsUnreachable_data()
    {
        // SQL that builds a small server giving one wrong answer. It runs in an empty schema, so
        // each row has to create whatever it needs.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("lookup"); // true: FindMember, false: PayWithKey
        // Here YMoney is a text column, so a value that is no exact decimal can reach the client.
        // The comma must make the whole member reply fail and must not be read as 12 or 1250.
        QTest::newRow("balance not money")
            << "CREATE TABLE B_Client (Aut_ID INTEGER, C_ID TEXT, C_Name TEXT, CCIP TEXT, CardPWD TEXT, UseState TEXT, "
               "B_EmployeeAut_ID INTEGER, disFAAut_ID INTEGER, YMoney TEXT); "
               "INSERT INTO B_Client VALUES (1, 'X1', 'x', 'CARD-A', '', '使用', NULL, NULL, '12,50')"
            << true;
        QTest::newRow("balance with an exponent")
            << "CREATE TABLE B_Client (Aut_ID INTEGER, C_ID TEXT, C_Name TEXT, CCIP TEXT, CardPWD TEXT, UseState TEXT, "
               "B_EmployeeAut_ID INTEGER, disFAAut_ID INTEGER, YMoney TEXT); "
               "INSERT INTO B_Client VALUES (1, 'X1', 'x', 'CARD-A', '', '使用', NULL, NULL, '1e3')"
            << true;
        // The id cannot be read as a number while the balance is fine, so this row tests the ok
        // flag of the conversions alone.
        QTest::newRow("id not a number")
            << "CREATE TABLE B_Client (Aut_ID TEXT, C_ID TEXT, C_Name TEXT, CCIP TEXT, CardPWD TEXT, UseState TEXT, "
               "B_EmployeeAut_ID INTEGER, disFAAut_ID INTEGER, YMoney NUMERIC); "
               "INSERT INTO B_Client VALUES ('one', 'X1', 'x', 'CARD-A', '', '使用', NULL, NULL, 5)"
            << true;
        // The word is not in the list that PayWithKey accepts, so it must not count as success
        // although a balance comes with it.
        QTest::newRow("unknown outcome")
            << "CREATE FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT) RETURNS TABLE (outcome TEXT, balance "
               "NUMERIC) LANGUAGE sql AS $$ SELECT 'fine'::TEXT, 1::NUMERIC $$"
            << false;
        // Success without a balance is rejected for a payment, although FindMember reads a NULL
        // balance as 0.
        QTest::newRow("ok without a balance")
            << "CREATE FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT) RETURNS TABLE (outcome TEXT, balance "
               "NUMERIC) LANGUAGE sql AS $$ SELECT 'ok'::TEXT, NULL::NUMERIC $$"
            << false;
        // More decimals than money can hold must be rejected and not rounded.
        QTest::newRow("balance of five decimals")
            << "CREATE FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT) RETURNS TABLE (outcome TEXT, balance "
               "NUMERIC) LANGUAGE sql AS $$ SELECT 'ok'::TEXT, 1.00001::NUMERIC $$"
            << false;
        // The client reads up to two rows, so the surplus row is noticed. Reading only one would
        // take this for a normal success.
        QTest::newRow("two rows")
            << "CREATE FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT) RETURNS TABLE (outcome TEXT, balance "
               "NUMERIC) LANGUAGE sql AS $$ SELECT 'ok'::TEXT, 1::NUMERIC UNION ALL SELECT 'ok', 2 $$"
            << false;
        QTest::newRow("no row")
            << "CREATE FUNCTION cardserver_pay(TEXT, TEXT, NUMERIC, TEXT, TEXT) RETURNS TABLE (outcome TEXT, balance "
               "NUMERIC) LANGUAGE sql AS $$ SELECT 'ok'::TEXT, 1::NUMERIC WHERE false $$"
            << false;
        // The setup creates nothing, so the statement itself fails on both tries. The other
        // payment rows fail later, when the reply is read.
        QTest::newRow("no such function") << "SELECT 1" << false;
    }
    void untrustedRepliesCountAsUnreachable()
    {
        QFETCH(QString, setup);
        QFETCH(bool, lookup);
        zq::Db bad;
        QVERIFY2(bad.open(m_cluster->superParams(QStringLiteral("badserver"))), qPrintable(bad.lastError()));
        // Clears whatever the previous row created; without it the second CREATE TABLE for
        // B_Client would fail.
        QVERIFY(bad.execRaw(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public")));
        QVERIFY2(bad.execRaw(setup), qPrintable(bad.lastError()));
        // The bad server lets the station in as its superuser: only the replies differ.
        auto c = client(settings(m_cluster->superuser(), m_cluster->superPassword(), QStringLiteral("badserver")));
        // The member rows are tested through the lookup and the function rows through a payment;
        // both must end in the same outcome.
        if (lookup)
            QCOMPARE(c->FindMember(QStringLiteral("CARD-A")).outcome, CardServerOutcome::NotReachable);
        else
            QCOMPARE(c->PayWithKey(QStringLiteral("CARD-A"), QStringLiteral("K-1"), m("1"), QStringLiteral("K"),
                                   QStringLiteral("op"))
                         .outcome,
                     CardServerOutcome::NotReachable);
    }

    void cleanupTestCase()
    {
        // The connection is closed before the cluster goes down. Resetting an empty pointer does
        // nothing, so this also holds if the setup never got that far.
        m_admin.reset();
        m_cluster.reset();
    }
};

ZQ_TEST_MAIN(TestCardServer)
#include "tst_cardserver.moc"
