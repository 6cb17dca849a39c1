// Charging a bill to a client account: credit limit against the ledger balance,
// what is written, and that a failure leaves nothing behind.
#include "ChargeAccount.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "Takings.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;

namespace {

// Amounts are written as text and turned into Money here, so a value like 100.01 is compared as an
// exact decimal.
constexpr auto M = &zqtest::money;

// The clock handed to Charge() stands still at this moment, so stored dates can be compared for
// equality. Other dates are offsets from it.
const QDateTime kNow(QDate(2026, 5, 4), QTime(21, 30));

// A client (limit: empty text = NULL) with ledger rows given as "in/out" pairs,
// each carrying its running balance, and an open bill B100 for it.
struct Fixture {
    // Row ids filled in by build(); 0 means the row was not inserted.
    qint64 client = 0, bill = 0;

    // Returns false once an insert has failed, and the callers then print db.lastError(). The
    // client's total and the last ledger balance agree when it is done, so a difference seen later
    // comes from the charge.
    bool build(Db &db, const QString &limit, bool mayCharge, const QStringList &ledger, const QString &total)
    {
        // mayCharge goes to isGZ and the limit to GZMoney. An empty limit is bound as NULL,
        // because charge_data() tests NULL and 0 as separate cases.
        client = insertId(db,
                          "INSERT INTO B_Client (C_ID, C_Name, iType, isGZ, GZMoney, GZTotal) VALUES (?, ?, 1, ?, ?, 0)",
                          {"K01", "华丰公司", mayCharge ? 1 : 0, limit.isEmpty() ? QVariant() : QVariant(limit)});
        bool ok = client != 0;
        Money balance;
        for (const auto &pair : ledger) {
            const auto parts = pair.split('/');
            const Money in = M(parts.at(0)), out = M(parts.at(1));
            // The balance rises with what is charged and falls with what is repaid: "300/0",
            // "0/100", "80/0", "0/130" give 300, 200, 280 and 150.
            balance += in - out;
            // The rows share one GDate, so only the insertion order tells which balance is the
            // latest. A pair with nothing in its second half is entered as a charge, otherwise as
            // a repayment.
            ok = ok && db.exec("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, GDate, GType, IMoney, OMoney, SMoney)"
                               " VALUES (?, 'K01', ?, ?, ?, ?, ?)",
                               {client, kNow.addDays(-3), out.isZero() ? "挂账" : "回款", in.toDb(), out.toDb(),
                                balance.toDb()});
        }
        // GZTotal started at 0 and is brought level with the ledger here; with an empty ledger it
        // stays 0.
        ok = ok && db.exec("UPDATE B_Client SET GZTotal = ? WHERE Aut_ID = ?", {balance.toDb(), client});
        // The bill's member code M9 differs from the client's code K01 so that a test can tell
        // which of them reaches the ledger. The opening time lies an hour before kNow for the same
        // reason: the bill date and the charge date must not be interchangeable.
        bill = insertId(db,
                        "INSERT INTO XFMaster (BNo, X_Date, R_ID, C_Name, CAut_ID, V_ID, Total, Remark, TicketNo,"
                        " TicketTotal) VALUES ('B100', ?, 'A01', '华丰公司', ?, 'M9', ?, '少辣', 'FP7', 50)",
                        {kNow.addSecs(-3600), client, M(total).toDb()});
        return ok && bill != 0;
    }
};

// Operator id and shift are both 7, one as text and one as a number; the tests find them again in
// GathUID and ClassID. Coupons keep their default, and failureLeavesNothing() is the test that
// sets them.
ChargeAccount::Request request(qint64 bill)
{
    ChargeAccount::Request r;
    r.billId = bill;
    r.operatorId = QStringLiteral("7");
    r.operatorName = QStringLiteral("张三");
    r.shiftId = 7;
    return r;
}

} // namespace

// Each test opens its own TestDb and builds its own fixture, so no rows carry over and counts over
// a whole table are exact. Only the clock is shared, and it does not move.
class TestDbChargeAccount : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // An empty "after" marks a refusal and sends charge() down its other branch, so a row with a
    // refusing status must leave it empty.
    void charge_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<bool>("mayCharge");
        QTest::addColumn<QStringList>("ledger");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("after"); // new balance, or empty when refused

        // The statuses travel as int, and charge() casts the result in the same way before
        // comparing.
        const int ok = int(ChargeAccount::Status::Charged);
        const int over = int(ChargeAccount::Status::OverLimit);
        const int refused = int(ChargeAccount::Status::NotAllowed);
        // 900 + 100 = 1000 is equal to the limit and still allowed.
        QTest::newRow("limit reached exactly") << "1000" << true << QStringList{"900/0"} << "100" << ok << "1000";
        // One cent more, 1000.01 against 1000, is refused.
        QTest::newRow("above the limit") << "1000" << true << QStringList{"900/0"} << "100.01" << over << "";
        // A limit of 0 means no limit, not that nothing may be charged: 5000 + 100 = 5100 goes
        // through. The next row expects the same of NULL.
        QTest::newRow("limit 0 is none") << "0" << true << QStringList{"5000/0"} << "100" << ok << "5100";
        QTest::newRow("empty limit is none") << "" << true << QStringList{"5000/0"} << "100" << ok << "5100";
        // Without ledger rows the balance counts as 0, so the new balance is the bill itself.
        QTest::newRow("empty ledger") << "500" << true << QStringList{} << "88" << ok << "88";
        // 300 charged, 100 repaid, 80 charged, 130 repaid: balance 150.
        const QStringList several{"300/0", "0/100", "80/0", "0/130"};
        // 150 + 150 = 300 just meets the limit. Adding up the charges alone would give 380 + 150
        // and refuse it, so repayments must be deducted.
        QTest::newRow("several rows within") << "300" << true << several << "150" << ok << "300";
        QTest::newRow("several rows above") << "299.99" << true << several << "150" << over << "";
        // Limit 0 would let the amount through, so this refusal can only come from the client's
        // isGZ flag.
        QTest::newRow("client may not charge") << "0" << false << QStringList{} << "100" << refused << "";
    }

    void charge()
    {
        QFETCH(QString, limit);
        QFETCH(bool, mayCharge);
        QFETCH(QStringList, ledger);
        QFETCH(QString, total);
        QFETCH(int, status);
        QFETCH(QString, after);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, limit, mayCharge, ledger, total), qPrintable(db.lastError()));
        // Taken before the charge, so that a refusal can be shown to leave the client's total as
        // it was.
        const Money before = moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {f.client});

        const auto r = ChargeAccount::Charge(db, clock, request(f.bill));
        QCOMPARE(int(r.status), status);
        // Counted once for both outcomes: a refusal must leave the ledger at its old size, a
        // charge must add exactly one row.
        const int rows = intOf(db, "SELECT COUNT(*) FROM C_GuaZhang WHERE B_ClientAut_ID = ?", {f.client});

        if (after.isEmpty()) {
            // The two kinds of refusal carry different message ids: 1099 for the limit, 1326 for a
            // client who may not charge.
            QCOMPARE(r.messageId, status == int(ChargeAccount::Status::OverLimit) ? QString("1099") : QString("1326"));
            QCOMPARE(rows, ledger.size());
            QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {f.client}), before);
            // Adding the two flags checks them together: the sum is 0 only while the bill is
            // neither finished nor marked isGD.
            QCOMPARE(intOf(db, "SELECT isFinish + isGD FROM XFMaster WHERE Aut_ID = ?", {f.bill}), 0);
            return;
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(rows, ledger.size() + 1);
        // The new balance must be the same in four places: the result, the new ledger row,
        // Balance() and the client's GZTotal. If one of them drifts, later limit checks and the
        // ledger no longer agree.
        QCOMPARE(r.balanceAfter, M(after));
        QCOMPARE(moneyOf(db, "SELECT SMoney FROM C_GuaZhang WHERE Aut_ID = ?", {r.entryId}), M(after));
        QCOMPARE(*ChargeAccount::Balance(db, f.client), M(after));
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {f.client}), M(after));
        // The new entry must have the client's highest Aut_ID, which makes it the last ledger row
        // even if dates are equal.
        QCOMPARE(intOf(db, "SELECT MAX(Aut_ID) FROM C_GuaZhang WHERE B_ClientAut_ID = ?", {f.client}), int(r.entryId));
    }

    // Every column of the charge entry and of the closed header.
    void writesEntryAndHeader()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        // No limit and an empty ledger, so the balance after the charge equals the bill total of
        // 256.5.
        QVERIFY2(f.build(db, "0", true, {}, "256.5"), qPrintable(db.lastError()));
        // Gives the two columns values other than 0, so that the zeros expected further down prove
        // that the charge clears them.
        db.exec("UPDATE XFMaster SET GathTotal = 9, Return = 1 WHERE Aut_ID = ?", {f.bill});

        const auto r = ChargeAccount::Charge(db, clock, request(f.bill));
        QVERIFY2(r.status == ChargeAccount::Status::Charged, qPrintable(r.error));

        QSqlQuery q;
        QVERIFY(db.exec("SELECT B_ClientAut_ID, C_ID, BillAut_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney,"
                        " Ticket, TicketMoney, GMan, Operator, Memo, Way FROM C_GuaZhang WHERE Aut_ID = ?",
                        {r.entryId}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value("B_ClientAut_ID").toLongLong(), f.client);
        QCOMPARE(q.value("C_ID").toString(), QString("M9")); // the member code of the bill
        QCOMPARE(q.value("BillAut_ID").toLongLong(), f.bill);
        QCOMPARE(q.value("BNo").toString(), QString("B100"));
        // BDate is the opening time of the bill, 20:30, while GDate is the time of the charge,
        // 21:30.
        QCOMPARE(dates::fromDb(q.value("BDate")), kNow.addSecs(-3600));
        QCOMPARE(dates::fromDb(q.value("GDate")), kNow);
        QCOMPARE(q.value("GType").toString(), QString("挂账"));
        // A charge goes into IMoney and leaves OMoney at zero; a repayment is the other way round.
        // SMoney is the balance including this row, here 0 + 256.5.
        QCOMPARE(Money::fromDb(q.value("IMoney")), M("256.5"));
        QCOMPARE(Money::fromDb(q.value("OMoney")), Money());
        QCOMPARE(Money::fromDb(q.value("SMoney")), M("256.5"));
        // Ticket and TicketMoney are taken from the bill's TicketNo and TicketTotal.
        QCOMPARE(q.value("Ticket").toString(), QString("FP7"));
        QCOMPARE(Money::fromDb(q.value("TicketMoney")), M("50"));
        QCOMPARE(q.value("GMan").toString(), QString("华丰公司"));
        QCOMPARE(q.value("Operator").toString(), QString("张三"));
        QCOMPARE(q.value("Memo").toString(), QString("少辣"));

        QVERIFY(db.exec("SELECT isFinish, isGD, GathTotal, Return, ClassID FROM XFMaster WHERE Aut_ID = ?", {f.bill},
                        &q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 1);
        // A charged bill has received no money, so the 9 and the 1 set above must be gone.
        QCOMPARE(Money::fromDb(q.value(2)), Money());
        QCOMPARE(Money::fromDb(q.value(3)), Money());
        // ClassID takes the shift id of the request.
        QCOMPARE(q.value(4).toInt(), 7);

        const auto ledger = ChargeAccount::Ledger(db, f.client);
        QVERIFY(ledger);
        QCOMPARE(ledger->size(), 1);
        QCOMPARE(ledger->last().balance, M("256.5"));

        // A second charge of the same bill is refused and writes nothing.
        const auto again = ChargeAccount::Charge(db, clock, request(f.bill));
        // Depends on the first charge having closed the header. Without this refusal the bill
        // would be entered twice and the client's total would become 513.
        QCOMPARE(again.status, ChargeAccount::Status::BillClosed);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang", {}), 1);
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {f.client}), M("256.5"));
    }

    // A charge closes the bill on its day under its cashier, as a paid close
    // does: takings and handovers find it there, not by the opening time.
    void chargeCountsOnItsDayUnderItsCashier()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "0", true, {}, "256.5"), qPrintable(db.lastError()));
        // Opened the evening before, charged today.
        QVERIFY(db.exec("UPDATE XFMaster SET X_Date = ? WHERE Aut_ID = ?", {dates::toDb(kNow.addDays(-1)), f.bill}));

        const auto r = ChargeAccount::Charge(db, clock, request(f.bill));
        QVERIFY2(r.status == ChargeAccount::Status::Charged, qPrintable(r.error));
        QSqlQuery q;
        // The charge fills the same cashier columns that the takings are filtered by: id, name and
        // the time on the clock.
        QVERIFY(db.exec("SELECT GathUID, GathName, GathDate FROM XFMaster WHERE Aut_ID = ?", {f.bill}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("7"));
        QCOMPARE(q.value(1).toString(), QString("张三"));
        QCOMPARE(dates::fromDb(q.value(2)), kNow);

        // Runs the takings over one whole day, for one cashier or, with nullopt, for everybody. A
        // failed run yields -1, which no check expects, so it cannot pass for a day with zero
        // takings.
        const auto takings = [&](const QDate &day, std::optional<TakingsCashier> cashier) {
            TakingsQuery tq{QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59)), cashier};
            QString error;
            const auto s = Takings::Run(db, tq, &error);
            return s ? s->figures.chargedTotal : M("-1");
        };
        QCOMPARE(takings(kNow.date(), std::nullopt), M("256.5"));
        QCOMPARE(takings(kNow.date(), TakingsCashier{7, QString("张三")}), M("256.5"));
        // Another cashier on the same day gets nothing, which shows that the filter works and the
        // amount is not counted for everyone.
        QCOMPARE(takings(kNow.date(), TakingsCashier{8, QString("李四")}), Money());
        // The day the bill was opened stays empty; if takings went by X_Date, the 256.5 would turn
        // up here.
        QCOMPARE(takings(kNow.date().addDays(-1), std::nullopt), Money());
    }

    // A bill can lack a client in two ways: CAut_ID is 0, or it holds an id that matches no client
    // row. Both must end in the same refusal.
    void refusesWithoutClient_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("no client on the bill") << false;
        QTest::newRow("client no longer on file") << true;
    }

    void refusesWithoutClient()
    {
        QFETCH(bool, dangling);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "0", true, {}, "10"), qPrintable(db.lastError()));
        // The fixture has a single client, so its id + 100 is sure to match nothing. That client
        // may charge and has no limit, which leaves the missing link as the only reason to refuse.
        QVERIFY(db.exec("UPDATE XFMaster SET CAut_ID = ? WHERE Aut_ID = ?", {dangling ? f.client + 100 : 0, f.bill}));

        const auto r = ChargeAccount::Charge(db, clock, request(f.bill));
        QCOMPARE(r.status, ChargeAccount::Status::NoClient);
        QCOMPARE(r.message, QString("请选择挂账客户！"));
        // The fixture was built with an empty ledger, so a count over the whole table must be 0.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang", {}), 0);
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {f.bill}), 0);
    }

    // A failure at the last write (the coupon rows) takes back the header, the
    // ledger row and the client's total.
    void failureLeavesNothing()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        // The ledger starts with one row of 40, so undoing the charge has to restore real values;
        // a charge that went through would leave two rows and a total of 100.
        QVERIFY2(f.build(db, "0", true, {"40/0"}, "60"), qPrintable(db.lastError()));
        // Dropped after the fixture is built, so the charge itself is the first to run into the
        // missing table.
        QVERIFY(db.execRaw("DROP TABLE XFTicket"));

        auto req = request(f.bill);
        // The list is set although it is empty, so that the charge has coupon rows to deal with
        // and reaches the dropped table.
        req.coupons = QVector<CouponRow>{};
        const auto r = ChargeAccount::Charge(db, clock, req);
        QCOMPARE(r.status, ChargeAccount::Status::DbError);
        QVERIFY(!r.error.isEmpty());
        // The failed charge must also end its transaction; one left open would take in whatever is
        // written next on this connection.
        QCOMPARE(db.transactionDepth(), 0);

        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang", {}), 1);
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {f.client}), M("40"));
        // A single sum covers both flags and the shift. A leftover shift id alone would make it 7.
        QCOMPARE(intOf(db, "SELECT isFinish + isGD + ClassID FROM XFMaster WHERE Aut_ID = ?", {f.bill}), 0);
    }
};

ZQ_TEST_MAIN(TestDbChargeAccount)
#include "tst_db_chargeaccount.moc"
