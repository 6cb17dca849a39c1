// The one stored-value ledger: every writer leaves B_Client.YMoney equal to the
// card's ledger sum; recharge and bonus are one step whose row balances come from
// the locked balance; entry numbers are unique and a taken one moves to the next
// free second; a reversal never gives back more than the bill took; two stations
// writing one card at once lose nothing.
#include "Db.h"
#include "DbValues.h"
#include "StoredValue.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>
#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

constexpr auto M = &zqtest::money;
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 15, 30));

bool addMember(Db &db, const QString &code, const QString &opening = QString())
{
    if (!db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP) VALUES (?, '会员', 3, ?)", {code, "CARD-" + code}))
        return false;
    return opening.isEmpty() || StoredValue::OpenCards(db, {{code, "CARD-" + code, M(opening)}}, kNow.addDays(-1), "甲");
}

Money ymoney(Db &db, const QString &code)
{
    return moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {code});
}
Money ledger(Db &db, const QString &code)
{
    return moneyOf(db, "SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = ?", {code});
}

bool addRules(Db &db, const QStringList &rules)
{
    for (const QString &rule : rules) {
        const QStringList p = rule.split(QLatin1Char('>'));
        if (!db.exec("INSERT INTO P_VIPMoneyCL (CLName, CMoney, SMoney) VALUES (?, ?, ?)",
                     {"充" + p[0] + "送" + p[1], M(p[0]).toDb(), M(p[1]).toDb()}))
            return false;
    }
    return true;
}

} // namespace

class TestStoredValue : public QObject {
    Q_OBJECT

private slots:
    void bonusRules_data()
    {
        QTest::addColumn<QStringList>("rules"); // "threshold>bonus", in order of entry
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("bonusName");  // empty: no bonus row
        QTest::addColumn<QString>("bonus");
        QTest::newRow("largest reached") << QStringList{"100>10", "300>40", "500>80"} << "500" << "充500送80" << "80";
        QTest::newRow("between thresholds") << QStringList{"100>10", "300>40", "500>80"} << "499.99" << "充300送40" << "40";
        QTest::newRow("newest matching, not largest") << QStringList{"500>80", "100>10"} << "500" << "充100送10" << "10";
        QTest::newRow("below every rule") << QStringList{"100>10", "300>40"} << "99.99" << "" << "0";
        QTest::newRow("no rules") << QStringList{} << "500" << "" << "0";
    }
    void bonusRules()
    {
        QFETCH(QStringList, rules);
        QFETCH(QString, amount);
        QFETCH(QString, bonusName);
        QFETCH(QString, bonus);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY2(addMember(db, "V1", "20") && addRules(db, rules), qPrintable(db.lastError()));

        const auto r = StoredValue::Recharge(db, {"V1", M(amount), "现金充值", "乙"}, kNow);
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QString number = kNow.toString("yyyyMMddHHmmss");
        QCOMPARE(r.entryNumber, number);
        QCOMPARE(r.bonus, M(bonus));
        const Money afterRecharge = M("20") + M(amount);
        QCOMPARE(r.balanceAfter, afterRecharge + M(bonus));
        QCOMPARE(textOf(db, "SELECT CZTT || '|' || CCIP || '|' || Remark || '|' || Operator FROM P_VIPMoney WHERE M_ID = ?",
                        {number}),
                 QString("充值|CARD-V1|现金充值|乙"));
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM P_VIPMoney WHERE M_ID = ?", {number}), afterRecharge);
        if (bonusName.isEmpty()) {
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE VIP = 'V1'"), 2);
        } else {
            QCOMPARE(textOf(db, "SELECT CZTT || '|' || XFID || '|' || Remark FROM P_VIPMoney WHERE M_ID = ?",
                            {number + "-1"}),
                     bonusName + "|" + number + "|充值赠送");
            QCOMPARE(moneyOf(db, "SELECT CMoney FROM P_VIPMoney WHERE M_ID = ?", {number + "-1"}), M(bonus));
            QCOMPARE(moneyOf(db, "SELECT YMoney FROM P_VIPMoney WHERE M_ID = ?", {number + "-1"}), r.balanceAfter);
        }
        QCOMPARE(ymoney(db, "V1"), r.balanceAfter);
    }

    // The rows' balances come from the ledger, not from a YMoney another
    // program left stale.
    void rechargeBalanceFromLedger()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addMember(db, "V1", "100"));
        QVERIFY(db.exec("UPDATE B_Client SET YMoney = 7 WHERE C_ID = 'V1'"));
        const auto r = StoredValue::Recharge(db, {"V1", M("50"), "", "乙"}, kNow);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.balanceBefore, M("100"));
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM P_VIPMoney WHERE CZTT = '充值'"), M("150"));
        QCOMPARE(ymoney(db, "V1"), M("150"));
    }

    void rechargeRefusals_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("status");
        QTest::newRow("zero") << "V1" << "0" << int(RechargeResult::Status::BadAmount);
        QTest::newRow("negative") << "V1" << "-5" << int(RechargeResult::Status::BadAmount);
        QTest::newRow("unknown card") << "NOPE" << "10" << int(RechargeResult::Status::NoMember);
        QTest::newRow("empty card") << "" << "10" << int(RechargeResult::Status::NoMember);
        QTest::newRow("code held twice") << "DUP" << "10" << int(RechargeResult::Status::NoMember);
    }
    void rechargeRefusals()
    {
        QFETCH(QString, member);
        QFETCH(QString, amount);
        QFETCH(int, status);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // Data from before client codes and card texts were unique may hold one twice.
        QVERIFY(db.execRaw("DROP INDEX UX_B_Client_C_ID") && db.execRaw("DROP INDEX UX_B_Client_CCIP"));
        QVERIFY(addMember(db, "V1") && addMember(db, "DUP") && addMember(db, "DUP"));
        QVERIFY(addRules(db, {"0>5"}));
        const auto r = StoredValue::Recharge(db, {member, M(amount), "", "乙"}, kNow);
        QCOMPARE(int(r.status), status);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), 0);
    }

    // After every writer the balance is the ledger's sum, a batch card's face
    // value included.
    void balanceFollowsEveryWriter()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, iType, CCIP) VALUES ('C1', 3, 'T1'), ('C2', 3, 'T2')"));
        QVERIFY(addRules(db, {"100>10"}));
        QString error;

        QVERIFY2(StoredValue::OpenCards(db, {{"C1", "T1", M("100")}, {"C2", "T2", M("50")}}, kNow, "甲", &error),
                 qPrintable(error));
        QCOMPARE(ymoney(db, "C1"), M("100"));
        QCOMPARE(ymoney(db, "C2"), M("50"));
        QCOMPARE(textOf(db, "SELECT M_ID || '|' || XFID || '|' || CZTT FROM P_VIPMoney WHERE VIP = 'C1'"),
                 QString("C1|C1|制卡面值"));

        QVERIFY(StoredValue::Recharge(db, {"C1", M("100"), "", "甲"}, kNow).ok());
        QCOMPARE(ymoney(db, "C1"), M("210"));

        // One bill paid from both cards, then reopened.
        QVERIFY2(StoredValue::Post(db, {{"C1", M("-30")}, {"C2", M("-20")}, {"C1", M("-5")}}, "消费", "B1", kNow, "甲",
                                   &error),
                 qPrintable(error));
        QCOMPARE(ymoney(db, "C1"), M("175"));
        QCOMPARE(ymoney(db, "C2"), M("30"));
        const auto back = StoredValue::BillReversal(db, "B1");
        QVERIFY(back);
        QVERIFY(StoredValue::Post(db, *back, "消费", "B1", kNow.addSecs(60), "甲", &error));
        for (const QString code : {"C1", "C2"})
            QCOMPARE(ymoney(db, code), ledger(db, code));
        QCOMPARE(ymoney(db, "C1"), M("210"));
        QCOMPARE(ymoney(db, "C2"), M("50"));
        // Reopened twice without a close between: nothing more to give back.
        const auto again = StoredValue::BillReversal(db, "B1");
        QVERIFY(again && again->isEmpty());
    }

    // A reversal gives back what the bill took, whatever else carries the same
    // reference, and never turns into a charge.
    void reversalNeverMoreThanTaken()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addMember(db, "C1", "100") && addMember(db, "B7", "0"));
        QVERIFY(StoredValue::Post(db, {{"C1", M("-40")}}, "消费", "B7", kNow, "甲"));
        // An opening row whose reference equals the bill number, and a bill
        // whose rows already give back more than they took.
        QVERIFY(StoredValue::Post(db, {{"C1", M("15")}}, "消费", "B8", kNow, "甲"));
        const auto back7 = StoredValue::BillReversal(db, "B7");
        QVERIFY(back7);
        QCOMPARE(back7->size(), 1);
        QCOMPARE(back7->first().memberCode, QString("C1"));
        QCOMPARE(back7->first().amount, M("40"));
        const auto back8 = StoredValue::BillReversal(db, "B8");
        QVERIFY(back8 && back8->isEmpty());
    }

    // Numbers stay unique: a second recharge or bill in the same second moves
    // to the next free one; a card opened twice is refused as a whole.
    void numbersMoveToTheNextFreeSecond()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addMember(db, "C1", "100") && addMember(db, "C2"));
        QVERIFY(addRules(db, {"1>1"}));
        const QString s0 = kNow.toString("yyyyMMddHHmmss");
        const QString s1 = kNow.addSecs(1).toString("yyyyMMddHHmmss");
        const QString s2 = kNow.addSecs(2).toString("yyyyMMddHHmmss");
        QCOMPARE(StoredValue::Recharge(db, {"C1", M("10"), "", "甲"}, kNow).entryNumber, s0);
        QCOMPARE(StoredValue::Recharge(db, {"C2", M("10"), "", "甲"}, kNow).entryNumber, s1);
        // A bill's two rows keep one second: "-1" is taken at s0 and s1.
        QVERIFY(StoredValue::Post(db, {{"C1", M("-1")}, {"C1", M("-2")}}, "消费", "B1", kNow, "甲"));
        QCOMPARE(textOf(db, "SELECT MIN(M_ID) || '|' || MAX(M_ID) FROM P_VIPMoney WHERE XFID = 'B1'"),
                 s2 + "-1|" + s2 + "-2");
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), 1 + 4 + 2);

        QString error;
        QVERIFY(!StoredValue::OpenCards(db, {{"C2", "T", M("5")}, {"C1", "T", M("5")}}, kNow, "甲", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '制卡面值'"), 1);
        QCOMPARE(ymoney(db, "C2"), M("11"));
        // The index itself refuses a duplicate that bypasses the routine.
        QVERIFY(!db.exec("INSERT INTO P_VIPMoney (VIP, M_ID, CMoney) VALUES ('C2', ?, 1)", {s0}));
        QVERIFY(db.exec("INSERT INTO P_VIPMoney (VIP, M_ID, CMoney) VALUES ('C2', '', 0), ('C2', '', 0)"));
    }

    // Two stations, one recharging and one paying from the same card, at the
    // same moments: every movement is in the ledger once, the balance is its sum.
    void twoStationsOnOneCard()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addMember(t.db(), "C1", "1000"));
        QVERIFY(addRules(t.db(), {"10>1"}));
        constexpr int kRounds = 15;
        std::atomic<int> ready{0};
        QStringList failures[2];
        QList<QThread *> threads;
        for (int i = 0; i < 2; ++i) {
            threads << QThread::create([&, i] {
                Db own;
                if (!own.open(t.params())) {
                    failures[i] << own.lastError();
                    return;
                }
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                for (int n = 0; n < kRounds; ++n) {
                    QString error;
                    if (i == 0) {
                        const auto r = StoredValue::Recharge(own, {"C1", M("10"), "", "甲"}, kNow);
                        if (!r.ok())
                            failures[i] << r.error;
                    } else {
                        Transaction tx(own);
                        if (!StoredValue::Post(own, {{"C1", M("-3")}}, "消费", QString("P%1").arg(n), kNow, "乙", &error)
                            || !tx.commit())
                            failures[i] << error + own.lastError();
                    }
                }
            });
            threads.last()->start();
        }
        for (QThread *th : threads) {
            QVERIFY(th->wait(60000));
            delete th;
        }
        QCOMPARE(failures[0], QStringList());
        QCOMPARE(failures[1], QStringList());
        Db &db = t.db();
        const Money expected = M("1000") + Money::fromInt(kRounds) * 11 - Money::fromInt(kRounds) * 3;
        QCOMPARE(ledger(db, "C1"), expected);
        QCOMPARE(ymoney(db, "C1"), expected);
        QCOMPARE(intOf(db, "SELECT COUNT(DISTINCT M_ID) FROM P_VIPMoney"), intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"));
        // Each recharge row's balance is the ledger up to it: none read a
        // balance another station was changing.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney p WHERE CZTT = '充值' AND YMoney <>"
                           " (SELECT SUM(CMoney) FROM P_VIPMoney p2 WHERE p2.VIP = p.VIP AND p2.Aut_ID <= p.Aut_ID)"),
                 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '充值'"), kRounds);
    }
};

ZQ_TEST_MAIN(TestStoredValue)
#include "tst_db_storedvalue.moc"
