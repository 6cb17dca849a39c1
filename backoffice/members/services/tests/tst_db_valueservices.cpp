// The member value services: the recharge from typed text, bonus rules saved
// as one batch, the card history, settings and the card key, the card password;
// repayments and adjustments of a charge account with the balance taken under
// the client's lock, the statement's periods; points rules and adjustments.
#include "CardRoutines.h"
#include "ChargeLedger.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "MemberPoints.h"
#include "Passwords.h"
#include "StoredValueDesk.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>
#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::members;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// Shorthand for the test helper that turns text into Money, so amounts read as typed decimals such
// as M("12.5") and no binary fraction gets into a comparison.
constexpr auto M = &zqtest::money;
// The moment most tests run at, through a FixedClock. Its seconds matter: document numbers are
// built from it, so the points tests can expect exactly R20260504101530.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 15, 30));

// Inserts a member-type client (iType 3) with charging allowed, the card text "Card-" plus the
// code and an empty card password, and returns the new row's id. A test that needs a password or a
// points total sets it afterwards with its own UPDATE.
qint64 addClient(Db &db, const QString &code)
{
    return insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, isGZ, CardPWD) VALUES (?, ?, 3, ?, 1, '')",
                    {code, "客户" + code, "Card-" + code});
}

// A charge-account entry written straight, as checkout writes a charge.
bool addEntry(Db &db, qint64 client, const QString &kind, const QString &in, const QString &out,
              const QDateTime &when)
{
    // The new balance is the sum of the client's entries so far plus this one, so it has to be
    // read before the insert or this entry would count twice. With no entries COALESCE gives 0. A
    // charge of 50 after one of 300 gives 300 + 50 - 0 = 350. The sum ignores dates, so callers
    // add a client's entries in time order.
    const Money balance = moneyOf(db, "SELECT COALESCE(SUM(IMoney), 0) - COALESCE(SUM(OMoney), 0) FROM C_GuaZhang"
                                      " WHERE B_ClientAut_ID = ?",
                                  {client})
        + M(in) - M(out);
    // The entry keeps its running balance in SMoney and the client row takes the same figure in
    // GZTotal. The && skips the client update when the insert fails, so the two are not set apart
    // by half a write.
    return db.exec("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney)"
                   " VALUES (?, 'C', ?, ?, ?, ?, ?, ?, ?)",
                   {client, QString("N%1").arg(when.toString("yyyyMMddHHmmss")), when, when, kind, M(in).toDb(),
                    M(out).toDb(), balance.toDb()})
        && db.exec("UPDATE B_Client SET GZTotal = ? WHERE Aut_ID = ?", {balance.toDb(), client});
}

// Builds a request that passes both the repayment and the adjustment checks with its defaults. A
// test then spoils one field at a time, so the message it gets belongs to that field.
ChargeLedger::EntryRequest entry(qint64 client, const QString &amount, const QString &way = "现金",
                                 const QString &memo = "说明")
{
    ChargeLedger::EntryRequest r;
    r.clientId = client;
    r.amountText = amount;
    r.way = way;
    r.memo = memo;
    r.person = "付款人";
    r.operatorName = "甲";
    r.operatorId = "001";
    return r;
}

} // namespace

class TestValueServices : public QObject {
    Q_OBJECT

private slots:
    // The card starts at 20 and the balance column is what it must hold afterwards. A refused
    // amount therefore expects 20 again, which shows that nothing was booked.
    void rechargeFromText_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("balance");
        // 500 reaches all three thresholds, but the bonuses do not add up: the highest rule
        // reached gives its 80, so 20 + 500 + 80 = 600.
        QTest::newRow("with bonus") << "500" << "1179" << "600";
        // Below the lowest threshold of 100 there is no bonus, and the cents survive: 20 + 12.5 =
        // 32.5.
        QTest::newRow("cents, no bonus") << "12.5" << "1179" << "32.5";
        // The text is trimmed before it is read. A threshold counts when it is met exactly: 20 +
        // 300 + 40 = 360.
        QTest::newRow("spaces around") << " 300 " << "1179" << "360";
        QTest::newRow("empty") << "" << "1177" << "20";
        QTest::newRow("zero") << "0" << "1177" << "20";
        QTest::newRow("zero with decimals") << "0.00" << "1177" << "20";
        // Text that is no number has a message of its own, apart from the one shared by empty and
        // zero amounts. A negative number is read correctly and then refused with a third message.
        QTest::newRow("not a number") << "12a" << "1092" << "20";
        QTest::newRow("negative") << "-100" << "1680" << "20";
    }
    void rechargeFromText()
    {
        QFETCH(QString, amount);
        QFETCH(QString, messageId);
        QFETCH(QString, balance);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addClient(db, "V1"));
        // Opening the card books its 20 in the card history a day before the recharge. That is why
        // the sum of the history can be compared with the stored balance even in the rows where
        // the recharge is refused.
        QVERIFY(dinein::StoredValue::OpenCards(db, {{"V1", "Card-V1", M("20")}}, kNow.addDays(-1), "甲"));
        // An id of 0 marks a rule to insert. The last argument lists the ids to delete and is
        // empty here.
        QVERIFY(StoredValueDesk::SaveBonusRules(db, {{0, "满100送10", M("100"), M("10"), ""},
                                                     {0, "满300送40", M("300"), M("40"), ""},
                                                     {0, "满500送80", M("500"), M("80"), ""}},
                                                {}));
        FixedClock clock(kNow);
        const auto r = StoredValueDesk::Recharge(db, clock, "V1", amount, "备注", "甲");
        QCOMPARE(r.messageId, messageId);
        // The balance is kept twice, on the client row and as the sum of the card's history. Both
        // are compared, since a recharge that wrote one of them alone would still look right from
        // the other side.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), M(balance));
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = 'V1'"), M(balance));
    }

    void rechargeUnknownCard()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(kNow);
        // A card number with no client is refused with its own message, and the count below shows
        // that no history row was left behind for a card nobody holds.
        QCOMPARE(StoredValueDesk::Recharge(t.db(), clock, "NOPE", "10", "", "甲").messageId, QString("1682"));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM P_VIPMoney"), 0);
    }

    // The batch of rule changes goes in whole or not at all.
    void bonusRulesBatch()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(StoredValueDesk::SaveBonusRules(db, {{0, "A", M("100"), M("10"), ""}, {0, "B", M("300"), M("40"), ""}},
                                                {}));
        auto rules = StoredValueDesk::BonusRules(db);
        QVERIFY(rules && rules->size() == 2);
        // The ids come back from a fresh read because the save does not hand them out. The later
        // steps use them to change the first rule and to delete the second.
        const qint64 a = rules->at(0).id, b = rules->at(1).id;

        int bad = -1;
        // The first row is a valid change and the delete of b is valid too, but the second row has
        // no name. The index of the failing row comes back in bad, counted from 0, so it is 1. If
        // the valid parts were written before the check, the count and the name read below would
        // give it away.
        QVERIFY(!StoredValueDesk::SaveBonusRules(db, {{a, "A2", M("100"), M("11"), ""}, {0, "", M("5"), M("1"), ""}},
                                                 {b}, &bad));
        QCOMPARE(bad, 1);
        // A negative threshold is refused as well. The index moves back to 0, which shows that bad
        // is set anew by a failing save and does not keep the 1 from the call before.
        QVERIFY(!StoredValueDesk::SaveBonusRules(db, {{0, "neg", M("-1"), M("1"), ""}}, {}, &bad));
        QCOMPARE(bad, 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoneyCL"), 2);
        QCOMPARE(textOf(db, "SELECT CLName FROM P_VIPMoneyCL WHERE Aut_ID = ?", {a}), QString("A"));

        // The same save with a proper second row does three things at once: it updates a, inserts
        // C and deletes b. Two rules remain, so the size alone would not prove it and the names
        // are compared too.
        QVERIFY(StoredValueDesk::SaveBonusRules(db, {{a, "A2", M("100"), M("11"), ""}, {0, "C", M("500"), M("80"), ""}},
                                                {b}));
        rules = StoredValueDesk::BonusRules(db);
        QVERIFY(rules && rules->size() == 2);
        QCOMPARE(rules->at(0).name, QString("A2"));
        QCOMPARE(rules->at(0).bonus, M("11"));
        QCOMPARE(rules->at(1).name, QString("C"));
    }

    void historyNewestFirstWithSum()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addClient(db, "V1") && addClient(db, "V2"));
        QVERIFY(dinein::StoredValue::OpenCards(db, {{"V1", "c", M("100")}, {"V2", "d", M("7")}}, kNow, "甲"));
        // The three entries of V1 are ten seconds apart, so newest first has one possible order:
        // the spending, the recharge, then the opening value.
        FixedClock clock(kNow.addSecs(10));
        QVERIFY(StoredValueDesk::Recharge(db, clock, "V1", "50", "", "甲").ok());
        // A spending is posted as a negative amount. The total is 100 + 50 - 30.5 = 119.5; no
        // bonus rule was saved in this test, so the 50 adds just 50. The 7 on V2 would show up
        // here if the history were not limited to the one card.
        QVERIFY(dinein::StoredValue::Post(db, {{"V1", M("-30.5")}}, "消费", "B1", kNow.addSecs(20), "乙"));
        const auto h = StoredValueDesk::CardHistory(db, "V1");
        QVERIFY(h);
        QCOMPARE(h->rows.size(), 3);
        QCOMPARE(h->rows.first().kind, QString("消费"));
        QCOMPARE(h->rows.first().reference, QString("B1"));
        QCOMPARE(h->rows.last().kind, QString("制卡面值"));
        QCOMPARE(h->total, M("119.5"));
        // The total of the history has to agree with the balance held on the client row, which
        // other screens read without adding up the entries.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), h->total);
    }

    void settingsAndCardKey()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        auto s = StoredValueDesk::Settings(db);
        QVERIFY(s);
        QVERIFY(!s->hasCardKey);
        s->cardType = "磁卡";
        s->printReceipt = true;
        s->serverPassword = "srv-secret";
        // The last argument decides about the server password. With false the password in the
        // settings is written, so srv-secret is stored.
        QVERIFY(StoredValueDesk::SaveSettings(db, *s, false));
        s->serverPassword = "ignored";
        s->rechargeNeedsCard = true;
        // With true the stored server password stays as it was while the other settings are still
        // saved. The text "ignored" must not come back, but rechargeNeedsCard must.
        QVERIFY(StoredValueDesk::SaveSettings(db, *s, true));
        const auto back = StoredValueDesk::Settings(db);
        QVERIFY(back);
        QCOMPARE(back->cardType, QString("磁卡"));
        QVERIFY(back->printReceipt && back->rechargeNeedsCard);
        QCOMPARE(back->serverPassword, QString("srv-secret"));

        // The key itself is never in the history; saving it twice leaves one row.
        QVERIFY(!StoredValueDesk::SaveCardKey(db, ""));
        QVERIFY(StoredValueDesk::SaveCardKey(db, "Key-123"));
        QVERIFY(StoredValueDesk::SaveCardKey(db, "Key-123"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_CardPwdHistory"), 1);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_CardPwdHistory WHERE epwd LIKE '%Key-123%' OR ctype LIKE '%Key%'"),
                 0);
        QCOMPARE(textOf(db, "SELECT CardPWD FROM P_VIPSet"), QString("Key-123"));
        // The settings tell whether a key is set by a flag. It was false on the new database and
        // turns true once a key has been saved.
        QVERIFY(StoredValueDesk::Settings(db)->hasCardKey);
    }

    // The outcome travels as an int because a test data column needs a type known to Qt's
    // meta-object system. In the mismatch and empty rows the old password is right, so the check
    // on the new one is what refuses.
    void cardPassword_data()
    {
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("newPwd");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("outcome");
        QTest::newRow("changed") << "V1" << "8642" << "8642" << int(passwords::Change::Ok);
        QTest::newRow("wrong old") << "V2" << "8642" << "8642" << int(passwords::Change::WrongOld);
        QTest::newRow("mismatch") << "V1" << "8642" << "8643" << int(passwords::Change::Mismatch);
        QTest::newRow("empty new") << "V1" << "" << "" << int(passwords::Change::EmptyNew);
    }
    void cardPassword()
    {
        QFETCH(QString, oldPwd);
        QFETCH(QString, newPwd);
        QFETCH(QString, confirm);
        QFETCH(int, outcome);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 id = addClient(db, "V1");
        // The initial password is the card number in its scrambled form.
        QVERIFY(db.exec("UPDATE B_Client SET CardPWD = ? WHERE Aut_ID = ?",
                        {core::CardRoutines::ScramblePassword("V1", true), id}));
        // The change is asked for with the typed texts, and what follows reads the stored row
        // again. A refusal has to leave the scrambled V1 in place, not just report an error.
        QCOMPARE(int(StoredValueDesk::ChangeCardPassword(db, id, oldPwd, newPwd, confirm)), outcome);
        const QString stored = textOf(db, "SELECT CardPWD FROM B_Client WHERE Aut_ID = ?", {id});
        // Each comparison has the expected outcome on its right side, so one line covers both
        // cases: after a change the new password must verify, and after a refusal it must not.
        QCOMPARE(passwords::verify(stored, newPwd).ok, outcome == int(passwords::Change::Ok));
        // A successful change also moves the stored form from scrambled to hash. A refused one
        // leaves it scrambled, since the row is not rewritten.
        QCOMPARE(passwords::classify(stored) == passwords::StoredKind::Hash, outcome == int(passwords::Change::Ok));
        // A changed password sets isShenHe to 1, and a refusal leaves it at 0. The test on 0
        // relies on Change::Ok having that value.
        QCOMPARE(intOf(db, "SELECT isShenHe FROM B_Client WHERE Aut_ID = ?", {id}), outcome == 0 ? 1 : 0);
    }

    // Repayments and adjustments: the balance from the entries, under the lock.
    void repaymentAndAdjustment()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 c = addClient(db, "G1");
        QVERIFY(addEntry(db, c, "挂账", "300", "0", kNow.addDays(-3)) && addEntry(db, c, "挂账", "50", "0", kNow.addDays(-2)));
        // A GZTotal gone stale does not count: the entries do.
        QVERIFY(db.exec("UPDATE B_Client SET GZTotal = 999 WHERE Aut_ID = ?", {c}));
        FixedClock clock(kNow);
        // The entries add up to 300 + 50 = 350, and that is the balance before. After the
        // repayment of 100 both the entry and the client row hold 250, so the 999 is overwritten
        // by the figure worked out from the entries.
        const auto repaid = ChargeLedger::Repay(db, clock, entry(c, "100"));
        QCOMPARE(repaid.messageId, QString("1029"));
        QCOMPARE(repaid.balanceBefore, M("350"));
        QCOMPARE(moneyOf(db, "SELECT SMoney FROM C_GuaZhang WHERE Aut_ID = ?", {repaid.entryId}), M("250"));
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {c}), M("250"));
        QVERIFY(repaid.number.startsWith("GZ"));
        // Three columns are joined into one text so that the kind, the way of payment and the
        // payer are checked in a single read. The kind is set by Repay; the other two come from
        // the request.
        QCOMPARE(textOf(db, "SELECT GType || '|' || Way || '|' || GMan FROM C_GuaZhang WHERE Aut_ID = ?", {repaid.entryId}),
                 QString("回款|现金|付款人"));

        // An adjustment takes a signed amount, unlike a repayment: -50 lowers the debt from 250 to
        // 200.
        const auto adjusted = ChargeLedger::Adjust(db, clock, entry(c, "-50"));
        QVERIFY2(adjusted.ok(), qPrintable(adjusted.error));
        QCOMPARE(moneyOf(db, "SELECT SMoney FROM C_GuaZhang WHERE Aut_ID = ?", {adjusted.entryId}), M("200"));
        // The clock stands still, so both entries are made in the same second. Their numbers must
        // differ all the same, and a number taken from the time alone would not.
        QVERIFY(adjusted.number != repaid.number);
        // More than owed is taken: the account goes below zero.
        QVERIFY(ChargeLedger::Repay(db, clock, entry(c, "260")).ok());
        // 200 - 260 = -60. The overpayment is kept as a credit, not cut off at zero, and Balance
        // gives the same figure as the client row.
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {c}), M("-60"));
        QCOMPARE(*ChargeLedger::Balance(db, c), M("-60"));
    }

    // Each row breaks one rule and names the message for it. The first column picks the method,
    // since Repay and Adjust have different rules: a repayment needs a way of payment and an
    // amount above zero, an adjustment needs a note.
    void entryRefusals_data()
    {
        QTest::addColumn<bool>("repayment");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("ticketMoney");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("repay without way") << true << "10" << "" << "x" << "" << "1108";
        QTest::newRow("repay zero") << true << "0" << "现金" << "" << "" << "1683";
        QTest::newRow("repay negative") << true << "-10" << "现金" << "" << "" << "1683";
        QTest::newRow("repay text") << true << "abc" << "现金" << "" << "" << "1683";
        QTest::newRow("repay bad invoice") << true << "10" << "现金" << "" << "x" << "1684";
        // A note of one space counts as no note, so the text is trimmed before the check. The
        // amount is a good one, which leaves the note as the reason for the refusal.
        QTest::newRow("adjust without note") << false << "10" << "" << " " << "" << "1181";
        // The amount is a digit one followed by the letter o, a likely slip for 10. It must be
        // refused as a whole and not read as 1.
        QTest::newRow("adjust text") << false << "1o" << "" << "x" << "" << "1685";
        QTest::newRow("adjust empty") << false << "" << "" << "x" << "" << "1685";
    }
    void entryRefusals()
    {
        QFETCH(bool, repayment);
        QFETCH(QString, amount);
        QFETCH(QString, way);
        QFETCH(QString, memo);
        QFETCH(QString, ticketMoney);
        QFETCH(QString, messageId);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 c = addClient(db, "G1");
        FixedClock clock(kNow);
        auto req = entry(c, amount, way, memo);
        // The invoice amount is optional: the helper leaves it unset, and the tests that go
        // through use it that way. It is looked at once there is text in it, as in the row with
        // "x".
        req.ticketMoneyText = ticketMoney;
        const auto r = repayment ? ChargeLedger::Repay(db, clock, req) : ChargeLedger::Adjust(db, clock, req);
        QCOMPARE(r.messageId, messageId);
        // The refusal has to come before the first write: no entry in the ledger and the client's
        // total still at zero.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang"), 0);
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client"), M("0"));
    }

    // Two stations repaying one account at once: both count, the last balance
    // is the entries' sum.
    void twoStationsRepay()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        const qint64 c = addClient(t.db(), "G1");
        QVERIFY(addEntry(t.db(), c, "挂账", "1000", "0", kNow.addDays(-1)));
        // Counts the stations that have their connection open. Both threads wait for it to reach
        // 2, so that the repayments overlap; otherwise the first could be through before the
        // second has connected.
        std::atomic<int> ready{0};
        // One list for each thread, so they can write without a lock. The lists are read after
        // both threads have ended.
        QStringList failures[2];
        QList<QThread *> threads;
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop changes it while the threads run.
            // The rest is captured by reference, so the locals have to outlive the threads, which
            // the wait below sees to.
            threads << QThread::create([&, i] {
                // A Qt database connection may be used only in the thread that opened it, so each
                // station opens its own from the same parameters.
                Db own;
                if (!own.open(t.params()))
                    return;
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                // Both stations stand at the same second through all their repayments, which makes
                // clashes over document numbers as likely as clashes over the balance.
                FixedClock clock(kNow);
                for (int n = 0; n < 8; ++n) {
                    const auto r = ChargeLedger::Repay(own, clock, entry(c, "10"));
                    if (!r.ok())
                        failures[i] << r.messageId + r.error;
                }
            });
            threads.last()->start();
        }
        for (QThread *th : threads) {
            // A thread stuck on a lock makes the test fail after a minute and not hang.
            QVERIFY(th->wait(60000));
            delete th;
        }
        QCOMPARE(failures[0] + failures[1], QStringList());
        Db &db = t.db();
        // Two stations with eight repayments of 10 each take off 160, so 1000 becomes 840. A lost
        // update would leave more.
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {c}), M("840"));
        // The balances run 990, 980 and so on down to 840, sixteen different values. If two
        // repayments had read the same balance before writing, a value would appear twice and the
        // count would fall short, even if the final total were right.
        QCOMPARE(intOf(db, "SELECT COUNT(DISTINCT SMoney) FROM C_GuaZhang WHERE GType = '回款'"), 16);
    }

    void statementPeriods_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("rows"); // kind:balance, ...
        // Entries: charge 300 on 05-01 10:00, charge 200 on 05-02 00:00,
        // repayment 150 on 05-02 18:00, adjustment 10 on 05-04 00:00.
        QTest::newRow("opening from before") << QDate(2026, 5, 3) << QDate(2026, 5, 3) << "期初:350";
        // The charge at 00:00 on 05-02 belongs to that day. The opening is therefore 300, not 500,
        // and the charge must not appear in both places.
        QTest::newRow("midnight of B is in the period only")
            << QDate(2026, 5, 2) << QDate(2026, 5, 2) << "期初:300,挂账:500,回款:350";
        // The period ends before 00:00 of the day after E, so the adjustment on 05-04 stays out.
        // Nothing lies before 05-01, and then there is no opening row either, not one with zero.
        QTest::newRow("midnight after E is out") << QDate(2026, 5, 1) << QDate(2026, 5, 3) << "挂账:300,挂账:500,回款:350";
        QTest::newRow("E's own midnight is in") << QDate(2026, 5, 3) << QDate(2026, 5, 4) << "期初:350,调整:360";
        QTest::newRow("nothing before") << QDate(2026, 4, 1) << QDate(2026, 4, 30) << "";
    }
    void statementPeriods()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, rows);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 c = addClient(db, "G1"), other = addClient(db, "G2");
        // The entries go in by time because the helper builds its balance from what is already
        // there. The 77 of the second client lies inside the period, so it would change the rows
        // if the statement took in other accounts.
        QVERIFY(addEntry(db, c, "挂账", "300", "0", QDateTime(QDate(2026, 5, 1), QTime(10, 0)))
                && addEntry(db, c, "挂账", "200", "0", QDateTime(QDate(2026, 5, 2), QTime(0, 0)))
                && addEntry(db, other, "挂账", "77", "0", QDateTime(QDate(2026, 5, 2), QTime(1, 0)))
                && addEntry(db, c, "回款", "0", "150", QDateTime(QDate(2026, 5, 2), QTime(18, 0)))
                && addEntry(db, c, "调整", "10", "0", QDateTime(QDate(2026, 5, 4), QTime(0, 0))));
        const auto s = ChargeLedger::Statement(db, c, begin, end);
        QVERIFY(s);
        QStringList got;
        for (const auto &e : *s) {
            // Each row becomes kind and balance without decimals, and the joined text is compared
            // in one go. That checks the order, the number of rows and the running balance
            // together.
            got << e.kind + ":" + e.balance.toString(0);
            if (e.kind == "期初")
                QVERIFY(e.in.isZero() && e.out.isZero());
        }
        QCOMPARE(got.join(","), rows);
    }

    void pointsRule()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 p3 = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('九折', 0.9)");
        int bad = -1;
        // A rule without any level is refused. bad is not looked at here, since no row is at
        // fault.
        QCOMPARE(MemberPoints::SaveRule(db, {M("100"), M("1")}, {}, {}, &bad), QString("1102"));
        // The first level is complete and the second has no points threshold, so bad is 1, the
        // second row counted from 0.
        QCOMPARE(MemberPoints::SaveRule(db, {M("100"), M("1")}, {{0, M("100"), p3, "", {}, ""}, {0, {}, p3, "", {}, ""}},
                                        {}, &bad),
                 QString("1102"));
        QCOMPARE(bad, 1);
        // A level must name a discount plan; the id 0 stands for none chosen and has its own
        // message.
        QCOMPARE(MemberPoints::SaveRule(db, {M("100"), M("1")}, {{0, M("100"), 0, "", {}, ""}}, {}, &bad),
                 QString("1103"));
        // Refused saves wrote nothing, the rule included.
        QCOMPARE(moneyOf(db, "SELECT Total FROM B_ClientRecordRule"), M("1"));
        QCOMPARE(MemberPoints::SaveRule(db, {M("100"), M("2")}, {{0, M("500"), p3, "", {}, "金"}}, {}), QString("1029"));
        const auto levels = MemberPoints::Levels(db);
        QVERIFY(levels && levels->size() == 1);
        // The level was saved with an empty plan name and no discount. Both come back filled from
        // the plan row through its id, so they are not stored with the level's input.
        QCOMPARE(levels->first().planName, QString("九折"));
        QCOMPARE(levels->first().discount, M("0.9"));
        QCOMPARE(MemberPoints::Rule(db)->points, M("2"));
        // The new level and the deletion of the old one go in with the same call. What remains is
        // a single level with the threshold 50, so the delete hit the old row and not the new one.
        QCOMPARE(MemberPoints::SaveRule(db, {M("100"), M("2")}, {{0, M("50"), p3, "", {}, ""}}, {levels->first().id}),
                 QString("1029"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ClientRecordRuleDetail"), 1);
        QCOMPARE(moneyOf(db, "SELECT Record FROM B_ClientRecordRuleDetail"), M("50"));
    }

    void pointsAdjustment_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("after");
        // The member starts with 10 points. Taking off 30 is allowed and gives 10 - 30 = -20, so
        // there is no floor at zero.
        QTest::newRow("take off below zero") << "-30" << "兑换" << "1029" << "-20";
        QTest::newRow("add") << "15" << "补录" << "1029" << "25";
        QTest::newRow("zero") << "0" << "x" << "1189" << "10";
        // A reason of blanks counts as missing, and the points stay at 10.
        QTest::newRow("no reason") << "5" << "  " << "1190" << "10";
        // Points are whole numbers: 1.5 is refused and not rounded.
        QTest::newRow("not whole") << "1.5" << "x" << "1686" << "10";
    }
    void pointsAdjustment()
    {
        QFETCH(QString, points);
        QFETCH(QString, reason);
        QFETCH(QString, messageId);
        QFETCH(QString, after);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 c = addClient(db, "V1");
        QVERIFY(db.exec("UPDATE B_Client SET RecordTotal = 10 WHERE Aut_ID = ?", {c}));
        FixedClock clock(kNow);
        const auto r = MemberPoints::Adjust(db, clock, c, points, reason, "甲");
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE Aut_ID = ?", {c}), M(after));
        // The adjustment list gets a row just when the total changes, so a refusal leaves neither.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ClientRecordUse"), r.ok() ? 1 : 0);
        // The number is R followed by the date and time to the second: 2026-05-04 10:15:30 becomes
        // R20260504101530.
        if (r.ok())
            QCOMPARE(r.number, QString("R20260504101530"));
    }

    // Same second, and the same clock time a month later: numbers stay apart.
    void adjustmentNumbersUnique()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 c = addClient(db, "V1");
        FixedClock clock(kNow);
        QCOMPARE(MemberPoints::Adjust(db, clock, c, "1", "a", "甲").number, QString("R20260504101530"));
        // The number for 10:15:30 is taken, so the second adjustment gets the next free second,
        // 31, although the clock has not moved.
        QCOMPARE(MemberPoints::Adjust(db, clock, c, "1", "b", "甲").number, QString("R20260504101531"));
        clock.set(kNow.addMonths(1));
        // A month later the clock time is the same but the date in the number differs, so it
        // starts from the plain second 30 again and is not pushed on.
        QCOMPARE(MemberPoints::Adjust(db, clock, c, "1", "c", "甲").number, QString("R20260604101530"));
        const auto list = MemberPoints::Adjustments(db, c);
        QVERIFY(list && list->size() == 3);
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE Aut_ID = ?", {c}), M("3"));
    }
};

// The test class is declared in a .cpp file, so the code that moc generates for its Q_OBJECT has
// to be included here, after the class. Without it the test would not link.
ZQ_TEST_MAIN(TestValueServices)
#include "tst_db_valueservices.moc"
