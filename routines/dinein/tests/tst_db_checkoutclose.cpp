// Closing a paid dine-in bill: the payment equation, what one close writes
// (header, payment rows, card ledger and balance, coupons, points), that every
// refusal and failure leaves nothing behind, and the tables afterwards.
#include "CheckoutClose.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using Status = CheckoutClose::Status;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// A pointer to the helper that turns amount text into Money. Deduction with auto needs
// zqtest::money to name a single function, so adding an overload would stop this line compiling.
constexpr auto M = &zqtest::money;

// The instant every test runs at. The seconds are not zero on purpose of the checks: the same
// moment comes back as GathDate, as MDate and as the digits 20260504213015 in the card ledger's
// M_ID.
const QDateTime kNow(QDate(2026, 5, 4), QTime(21, 30, 15));

// Payment ways in this order: cash, US dollars at 6.8, and two stored-value
// card ways (a bill can take two card payments). One open bill B100 on table
// A01 with a plan and a mode; members are added per test.
struct Fixture {
    // Row ids from insertId. 0 means "not inserted", and build tests for it.
    qint64 plan = 0, mode = 0, bill = 0;
    // The bill's payment rows as loaded before any amount is entered. request copies them, so one
    // fixture can serve several requests.
    QVector<PaymentRow> rows;
    // Positions in rows, not payment way ids. They have to follow the order in which build inserts
    // the ways, or a test would enter its amount in the wrong row.
    enum { Cash, Dollar, Card1, Card2 };

    // Returns false at the first thing that did not work, and the caller then reports
    // db.lastError(). The payment ways must be on file before EnsurePaymentRows runs, since the
    // rows are made from them.
    bool build(Db &db, const QString &total)
    {
        plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)");
        mode = insertId(db, "INSERT INTO B_XF (XWay) VALUES ('大厅')");
        // The chain stops at the first failure, but the bill below is inserted either way; the
        // combined test after it catches both cases.
        bool ok = plan && mode
            && db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '美元', 6.8),"
                       " ('05', '储值卡', 1), ('09', '储值卡', 1)")
            && db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', '一号台', 4, 'B100')");
        // The bill starts an hour before kNow and carries the same number, B100, as table A01,
        // which is how the table tests find the two belonging together.
        bill = insertId(db,
                        "INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, Total)"
                        " VALUES ('B100', ?, 'A01', '一号台', ?, ?, ?)",
                        {kNow.addSecs(-3600), mode, plan, M(total).toDb()});
        if (!ok || !bill)
            return false;
        // The rows come from the code under test, not from hand-written SQL, so their ids, rates
        // and order are what a real request would hold. Four ways must give four rows.
        const auto made = CheckoutClose::EnsurePaymentRows(db, bill);
        if (!made || made->size() != 4)
            return false;
        rows = *made;
        return true;
    }

    // A member with the given ledger amounts; YMoney as stored (may disagree).
    static qint64 member(Db &db, const QString &code, const QStringList &ledger, const QString &yMoney = "0")
    {
        // The card text in B_Client is the code with CARD- before it, while the ledger rows below
        // hold the bare code in both VIP and CCIP. A lookup by the wrong one of the two therefore
        // finds nothing.
        const qint64 id = insertId(db,
                                   "INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, YMoney) VALUES (?, ?, 3, ?, ?)",
                                   {code, QStringLiteral("会员") + code, QStringLiteral("CARD-") + code,
                                    M(yMoney).toDb()});
        // Each amount becomes one row of kind 充值, negative ones too, so {"100", "-60"} leaves a
        // balance of 40. Rows of kind 消费 can then come only from a close, which
        // verifyNothingWritten relies on. A failed insert returns 0, like a failed member.
        for (const QString &amount : ledger)
            if (!db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, MDate) VALUES (?, ?, '', '充值', ?, ?)",
                         {code, code, M(amount).toDb(), kNow.addDays(-10)}))
                return 0;
        return id;
    }

    // The window's rows with amounts entered: (way, amount text, member code).
    CheckoutClose::CloseRequest request(const QList<std::tuple<int, QString, QString>> &paid) const
    {
        CheckoutClose::CloseRequest r;
        r.billId = bill;
        // A copy: entering amounts here leaves the fixture's own rows untouched, so a second
        // request starts from unpaid rows again.
        r.payments = rows;
        // The first member of each tuple indexes the rows by the enum above. Ways that are not
        // listed stay as they were loaded.
        for (const auto &[way, text, member] : paid)
            CheckoutClose::EnterAmount(r.payments[way], text, member);
        // Operator and shift are read back from the header as GathUID, GathName and ClassID. The
        // shift is not 0 because 0 is what an unclosed bill shows.
        r.operatorId = QStringLiteral("007");
        r.operatorName = QStringLiteral("张三");
        r.shiftId = 12;
        return r;
    }
};

// What a refusal or failure must have left alone.
void verifyNothingWritten(Db &db, qint64 bill)
{
    // A failed QCOMPARE marks the test as failed but returns only from this helper, so the caller
    // goes on. The depth comes first because the reads below mean little while a transaction is
    // still open.
    QCOMPARE(db.transactionDepth(), 0);
    // Two columns in one check: a close sets isFinish to 1 and ClassID to the shift, 12 by
    // default, so the sum stays 0 only when neither was written.
    QCOMPARE(intOf(db, "SELECT isFinish + ClassID FROM XFMaster WHERE Aut_ID = ?", {bill}), 0);
    QCOMPARE(textOf(db, "SELECT COALESCE(GathUID, '') FROM XFMaster WHERE Aut_ID = ?", {bill}), QString());
    // A payment row counts as untouched while PTotal is NULL. A NULL Remark passes as well,
    // because NULL <> '' is not true in SQL.
    QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ? AND (PTotal IS NOT NULL OR Remark <> '')",
                   {bill}),
             0);
    // Only the spending kind is counted; the top-ups a test gave its members are meant to stay.
    QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '消费'"), 0);
    QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket"), 0);
    // This and the count before it say something only in tests that put a coupon in the request;
    // elsewhere both tables have nothing from the test in them.
    QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket WHERE isUse <> 0"), 0);
}

} // namespace

// Every test builds its own TestDb, and those that need a bill their own Fixture, so rows never
// pass from one test or data row to the next. The clock is the one thing they share: a test that
// moves it must set it back to kNow.
class TestDbCheckoutClose : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // Receivable = received - change + written off, by change mode.
    void equation_data()
    {
        // The mode numbers are 0 for change, 1 for write-off and 2 for tip. The last two columns
        // are read only when closes is true, so the refused rows leave them empty.
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("writtenOff");

        // 100 - 2 + 0 = 98, so the equation holds.
        QTest::newRow("98 by 100, change") << "98" << "100" << 0 << true << "2" << "0";
        // Write-off mode only makes up a shortfall. The 2 paid above the bill has nowhere to go,
        // and the close is refused.
        QTest::newRow("98 by 100, write-off mode") << "98" << "100" << 1 << false << "" << "";
        // A tip is reported and stored in the same place as change; only iGathType 2 in the header
        // tells the two apart.
        QTest::newRow("98 by 100, tip") << "98" << "100" << 2 << true << "2" << "0";
        // 98 - 0 + 0.5 = 98.5: the missing half is written off and lands in NoGath.
        QTest::newRow("98.5 by 98, written off") << "98.5" << "98" << 1 << true << "0" << "0.5";
        // 8 short, and neither this mode nor the tip mode of the next row writes a shortfall off.
        QTest::newRow("98 by 90, change mode") << "98" << "90" << 0 << false << "" << "";
        QTest::newRow("98 by 90, tip mode") << "98" << "90" << 2 << false << "" << "";
        QTest::newRow("exact") << "98" << "98" << 0 << true << "0" << "0";
    }

    // Closes one bill with cash alone and every optional header field filled, then either checks
    // that nothing was written or reads the header and the payment rows back column by column.
    void equation()
    {
        QFETCH(QString, total);
        QFETCH(QString, cash);
        QFETCH(int, mode);
        QFETCH(bool, closes);
        QFETCH(QString, change);
        QFETCH(QString, writtenOff);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, total), qPrintable(db.lastError()));

        auto req = f.request({{Fixture::Cash, cash, QString()}});
        req.changeMode = mode;
        req.gathRemark = QStringLiteral("老顾客");
        // These ticket fields go into the bill's own header columns. They have nothing to do with
        // the coupons, which travel in req.coupons and are stored in B_Ticket and XFTicket.
        req.isTicket = true;
        req.ticketNo = QStringLiteral("FP-9");
        req.ticketTotal = M("98");
        const auto r = CheckoutClose::Close(db, clock, req);
        // Receivable and received are compared before the split because a refused close must
        // report them too.
        QCOMPARE(r.receivable, M(total));
        QCOMPARE(r.received, M(cash));
        if (!closes) {
            QCOMPARE(r.status, Status::Unbalanced);
            QCOMPARE(r.messageId, QString("1077"));
            verifyNothingWritten(db, f.bill);
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.change, M(change));
        QCOMPARE(r.writtenOff, M(writtenOff));

        QSqlQuery q;
        // GathTotal is what was handed over, before change: for 98 paid with 100 it holds 100,
        // with 2 in Return and 0 in NoGath.
        QVERIFY(db.exec("SELECT isFinish, GathTotal, NoGath, Return, GathUID, GathName, ClassID, iGathType, GathRemark,"
                        " isTicket, TicketNo, TicketTotal, GathDate FROM XFMaster WHERE Aut_ID = ?",
                        {f.bill}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value("isFinish").toInt(), 1);
        QCOMPARE(Money::fromDb(q.value("GathTotal")), M(cash));
        QCOMPARE(Money::fromDb(q.value("NoGath")), M(writtenOff));
        QCOMPARE(Money::fromDb(q.value("Return")), M(change));
        QCOMPARE(q.value("GathUID").toString(), QString("007"));
        QCOMPARE(q.value("GathName").toString(), QString("张三"));
        QCOMPARE(q.value("ClassID").toInt(), 12);
        QCOMPARE(q.value("iGathType").toInt(), mode);
        QCOMPARE(q.value("GathRemark").toString(), QString("老顾客"));
        QCOMPARE(q.value("isTicket").toInt(), 1);
        QCOMPARE(q.value("TicketNo").toString(), QString("FP-9"));
        QCOMPARE(Money::fromDb(q.value("TicketTotal")), M("98"));
        QCOMPARE(dates::fromDb(q.value("GathDate")), kNow);

        // Every payment row as the window held it.
        QVERIFY(db.exec("SELECT YTotal, PTotal, Remark FROM XFPayList WHERE XFMasterAut_ID = ? ORDER BY Aut_ID",
                        {f.bill}, &q));
        QStringList stored;
        while (q.next())
            stored << Money::fromDb(q.value(0)).toPlainString() + "/" + Money::fromDb(q.value(1)).toPlainString() + "/"
                    + q.value(2).toString();
        // YTotal, PTotal and Remark of each row. Cash has rate 1, so its first two are equal, and
        // with no card member the remark is empty. The three ways without an entry read back as 0.
        QCOMPARE(stored, (QStringList{cash + "/" + cash + "/", "0/0/", "0/0/", "0/0/"}));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), 0);
    }

    // Plan, mode and shift come before the equation, in that order.
    void refusals_data()
    {
        QTest::addColumn<QString>("breakIt"); // SQL run on the fixture, :bill bound
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("cash");
        // The status travels as an int, which a data column and QCOMPARE handle without
        // registering the enum as a meta type.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("message");

        // A missing plan or mode is answered with a text and an empty message id, a missing shift
        // with id 1156 and an empty text. The rows check both fields so that the two styles are
        // not mixed.
        const QString noPlan = QStringLiteral("折扣为空，不可以结账");
        const QString noMode = QStringLiteral("消费为空，不可以结账");
        QTest::newRow("plan 0") << "UPDATE XFMaster SET disFAAut_ID = 0" << true << "98" << int(Status::NoPlan) << ""
                                << noPlan;
        // Four reasons to refuse at once. The plan must be the one reported, because it is checked
        // first.
        QTest::newRow("plan NULL, mode NULL, no shift, unbalanced")
            << "UPDATE XFMaster SET disFAAut_ID = NULL, B_XFAut_ID = NULL" << false << "1" << int(Status::NoPlan) << ""
            << noPlan;
        // The fixture's plan is the one the test put on file, and 50 above its id there is none. A
        // plan id that is merely not 0 is not enough; it has to be found.
        QTest::newRow("plan not on file") << "UPDATE XFMaster SET disFAAut_ID = disFAAut_ID + 50" << true << "98"
                                          << int(Status::NoPlan) << "" << noPlan;
        // Cash of 98 balances the bill, so only mode and shift compete here, and the mode wins.
        QTest::newRow("mode NULL, no shift") << "UPDATE XFMaster SET B_XFAut_ID = NULL" << false << "98"
                                             << int(Status::NoMode) << "" << noMode;
        // The bill keeps its mode id, but the row it points to is gone, which counts as no mode.
        QTest::newRow("mode not on file") << "DELETE FROM B_XF" << true << "98" << int(Status::NoMode) << "" << noMode;
        // Nothing is broken by SQL. 1 against 98 would be refused as unbalanced, so NoShift shows
        // that the shift is checked before the amounts.
        QTest::newRow("no shift, unbalanced") << "" << false << "1" << int(Status::NoShift) << "1156" << "";
    }

    void refusals()
    {
        QFETCH(QString, breakIt);
        QFETCH(bool, shift);
        QFETCH(QString, cash);
        QFETCH(int, status);
        QFETCH(QString, messageId);
        QFETCH(QString, message);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // An empty text means the fixture stays whole. The statements need no WHERE because the
        // database holds this one bill.
        if (!breakIt.isEmpty())
            QVERIFY2(db.exec(breakIt), qPrintable(db.lastError()));
        // The coupon is valid from yesterday to tomorrow, so if a refused close touched coupons at
        // all, this one would be marked used and the check at the end would see it.
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES ('Q1', '券', 10, ?, ?)",
                        {kNow.date().addDays(-1), kNow.date().addDays(1)}));

        auto req = f.request({{Fixture::Cash, cash, QString()}});
        req.shiftOnThisMachine = shift;
        req.coupons = {CouponRow{"Q1", "券", M("10")}};
        const auto r = CheckoutClose::Close(db, clock, req);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(r.message, message);
        verifyNothingWritten(db, f.bill);
    }

    // A second close of the same bill (another station got there first) writes nothing.
    void alreadyClosed()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        QVERIFY(Fixture::member(db, "V1", {"500"}, "500"));

        // 48 in cash and 50 by card make 98, so the first close writes to the header, the payment
        // rows, the ledger and the balance, and the second could disturb each of them.
        const auto req = f.request({{Fixture::Cash, "48", QString()}, {Fixture::Card1, "50", "V1"}});
        QVERIFY(CheckoutClose::Close(db, clock, req).ok());

        clock.advance(60);
        // Built from the rows loaded before the first close, as another station would still hold
        // them. Cash 100 and shift 99 differ from the first request, so a write by the second
        // close would show in GathTotal and ClassID.
        auto second = f.request({{Fixture::Cash, "100", QString()}});
        second.shiftId = 99;
        const auto again = CheckoutClose::Close(db, clock, second);
        // Set back before the comparisons: a failing QCOMPARE leaves the function at once, and
        // later tests would then run a minute late.
        clock.set(kNow);
        QCOMPARE(again.status, Status::AlreadyClosed);
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(intOf(db, "SELECT ClassID FROM XFMaster WHERE Aut_ID = ?", {f.bill}), 12);
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("98"));
        QCOMPARE(moneyOf(db, "SELECT PTotal FROM XFPayList WHERE Aut_ID = ?", {f.rows[Fixture::Cash].id}), M("48"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '消费'"), 1);
        // 500 - 50, taken off once.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), M("450"));
    }

    // A card pays at most what its ledger holds, counted over all the bill's
    // card rows of that member; a refusal leaves header, ledger and balance alone.
    void cardRefused_data()
    {
        QTest::addColumn<QStringList>("ledger");
        QTest::addColumn<QString>("card1");
        QTest::addColumn<QString>("card2");
        QTest::addColumn<int>("status");

        const int over = int(Status::CardOverBalance);
        QTest::newRow("one row above") << QStringList{"50"} << "60" << "" << over;
        // Each payment of 30 fits into 50 alone, but together they make 60. Checking row by row
        // would let this pass.
        QTest::newRow("two rows above together") << QStringList{"50"} << "30" << "30" << over;
        // The ledger gives 100 - 60 = 40, so 41 is too much by 1.
        QTest::newRow("spent before") << QStringList{"100", "-60"} << "41" << "" << over;
        // A ledger without rows counts as 0, whatever the stored YMoney says.
        QTest::newRow("empty ledger") << QStringList{} << "1" << "" << over;
        // The rest is paid in cash, 98 + 10 = 108, so the equation holds and only the rule against
        // negative card amounts can refuse this.
        QTest::newRow("negative card payment") << QStringList{"50"} << "-10" << "" << int(Status::CardNegative);
    }

    void cardRefused()
    {
        QFETCH(QStringList, ledger);
        QFETCH(QString, card1);
        QFETCH(QString, card2);
        QFETCH(int, status);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // The stored YMoney says more than the ledger: the ledger decides.
        QVERIFY(Fixture::member(db, "V1", ledger, "1000"));
        // The close must neither add to nor take from these rows, so the count is kept for the
        // end.
        const int ledgerRows = ledger.size();

        QList<std::tuple<int, QString, QString>> paid{{Fixture::Card1, card1, "V1"}};
        Money cardTotal = M(card1);
        if (!card2.isEmpty()) {
            paid.append({Fixture::Card2, card2, "V1"});
            cardTotal += M(card2);
        }
        // Cash fills the bill up to exactly 98, for example 38 beside a card payment of 60. The
        // equation is then satisfied, and the refusal can come only from the card checks.
        paid.append({Fixture::Cash, (M("98") - cardTotal).toPlainString(), QString()});
        const auto r = CheckoutClose::Close(db, clock, f.request(paid));
        QCOMPARE(int(r.status), status);
        // Over the balance and negative are told apart by their message ids, 1180 and 1322.
        QCOMPARE(r.messageId, status == int(Status::CardOverBalance) ? QString("1180") : QString("1322"));
        verifyNothingWritten(db, f.bill);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), ledgerRows);
        // The close does bring YMoney in line with the ledger, but only when it succeeds. After a
        // refusal the wrong 1000 must still stand.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), M("1000"));
    }

    // The payment always names V1; the rows vary who is on file. A code has to match exactly one
    // client, so none and two are refused in the same way.
    void cardUnknown_data()
    {
        QTest::addColumn<QStringList>("codes"); // members on file
        QTest::newRow("no such member") << QStringList{"V2"};
        QTest::newRow("two members share the code") << QStringList{"V1", "V1"};
    }

    void cardUnknown()
    {
        QFETCH(QStringList, codes);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // Data from before client codes were unique may hold one twice.
        QVERIFY(db.execRaw("DROP INDEX UX_B_Client_C_ID") && db.execRaw("DROP INDEX UX_B_Client_CCIP"));
        // Every member gets a ledger of 100 against a payment of 50, so the balance gives no
        // reason to refuse and only the lookup of the code can.
        for (const QString &code : codes)
            QVERIFY(Fixture::member(db, code, {"100"}));
        const auto r = CheckoutClose::Close(
            db, clock, f.request({{Fixture::Card1, "50", "V1"}, {Fixture::Cash, "48", QString()}}));
        QCOMPARE(r.status, Status::CardUnknown);
        QCOMPARE(r.messageId, QString("1323"));
        verifyNothingWritten(db, f.bill);
    }

    // Two card payments: one ledger row each, numbered over the bill with one
    // time part, and each card's YMoney put equal to its ledger sum.
    void twoCardPayments_data()
    {
        // The second card row belongs to V2 or again to V1. With V1 twice the ledger must still
        // get two rows, and the balance has to fall by both.
        QTest::addColumn<QString>("second"); // member of the second card row
        QTest::newRow("two members") << "V2";
        QTest::newRow("one member twice") << "V1";
    }

    void twoCardPayments()
    {
        QFETCH(QString, second);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // YMoney stored out of step with the ledger: the close brings it back.
        QVERIFY(Fixture::member(db, "V1", {"100", "20"}, "7"));
        // V2 is on file in both runs. When V1 pays twice, V2 is the bystander whose wrong balance
        // of 7 must not be corrected.
        QVERIFY(Fixture::member(db, "V2", {"50"}, "7"));

        auto req = f.request({{Fixture::Card1, "30", "V1"}, {Fixture::Card2, "40", second},
                              {Fixture::Dollar, "5", QString()}});
        // 30 + 40 + 5 dollars at 6.8 = 30 + 40 + 34 = 104, which is 6 more than the bill of 98.
        QCOMPARE(CheckoutClose::Received(req.payments), M("104"));
        // Changed from the fixture's name so that the Operator column is shown to come from this
        // request.
        req.operatorName = QStringLiteral("李四");
        const auto r = CheckoutClose::Close(db, clock, req);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.change, M("6"));

        QSqlQuery q;
        QVERIFY(db.exec("SELECT VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, XFID, MDate, Operator FROM P_VIPMoney"
                        " WHERE CZTT = '消费' ORDER BY Aut_ID",
                        {}, &q));
        QStringList got;
        while (q.next()) {
            // A ledger row carries the member code in CCIP too, not the card text CARD-V1.
            QCOMPARE(q.value("CCIP").toString(), q.value("VIP").toString());
            QCOMPARE(q.value("F_Name").toString() + q.value("F_ID").toString(), QString());
            QCOMPARE(q.value("XFID").toString(), QString("B100"));
            QCOMPARE(dates::fromDb(q.value("MDate")), kNow);
            QCOMPARE(q.value("Operator").toString(), QString("李四"));
            got << q.value("VIP").toString() + " " + q.value("M_ID").toString() + " "
                    + Money::fromDb(q.value("CMoney")).toPlainString();
        }
        // The M_ID is the closing time as year to second, a dash and the number of the card
        // payment within the bill. The number runs on across members, so the second row ends in -2
        // in both runs. Spending is stored as a negative amount.
        QCOMPARE(got, (QStringList{"V1 20260504213015-1 -30", second + " 20260504213015-2 -40"}));

        // Three figures must agree for each paying card: the ledger sum, the stored YMoney and
        // what CardBalance returns. With V1 as both payers the same check just runs twice.
        for (const QString &code : QStringList{"V1", second}) {
            const Money sum = moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = ?", {code});
            QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {code}), sum);
            QCOMPARE(*CheckoutClose::CardBalance(db, code), sum);
        }
        // V1 had 100 + 20 = 120. One payment leaves 120 - 30 = 90, both leave 120 - 30 - 40 = 50.
        // The stored 7 plays no part.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"),
                 second == "V1" ? M("50") : M("90"));
        // A member who paid nothing by card is left as he was.
        if (second == "V1")
            QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V2'"), M("7"));
        // The payment row remembers whose card paid by keeping the member code in its Remark.
        QCOMPARE(db.scalar("SELECT Remark FROM XFPayList WHERE Aut_ID = ?", {f.rows[Fixture::Card2].id})->toString(),
                 second);
        // PTotal is the converted amount, 5 x 6.8 = 34, not the 5 that was entered.
        QCOMPARE(moneyOf(db, "SELECT PTotal FROM XFPayList WHERE Aut_ID = ?", {f.rows[Fixture::Dollar].id}), M("34"));
    }

    // The coupons are used by the commit that closes the bill, and only by it.
    void coupons_data()
    {
        QTest::addColumn<bool>("fail"); // a card payment above the balance refuses the close late
        QTest::newRow("closed") << false;
        QTest::newRow("refused") << true;
    }

    void coupons()
    {
        QFETCH(bool, fail);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "80"), qPrintable(db.lastError()));
        QVERIFY(Fixture::member(db, "V1", {"30"}));
        // Both coupons begin and end on the day of the close. At 21:30 they must still be good, so
        // both ends of the range belong to it and only the date counts.
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES"
                        " ('Q1', '十元券', 10, ?, ?), ('Q2', '十元券', 10, ?, ?)",
                        {kNow.date(), kNow.date(), kNow.date(), kNow.date()}));

        // Both variants add up to 80, so the equation never refuses. 30 uses the whole balance of
        // 30 and is allowed, while 40 is above it.
        auto req = f.request({{Fixture::Card1, fail ? "40" : "30", "V1"}, {Fixture::Cash, fail ? "40" : "50", ""}});
        req.coupons = {CouponRow{"Q1", "十元券", M("10")}, CouponRow{"Q2", "十元券", M("10")}};
        const auto r = CheckoutClose::Close(db, clock, req);
        if (fail) {
            QCOMPARE(r.status, Status::CardOverBalance);
            verifyNothingWritten(db, f.bill);
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        // A coupon the close could not use would be listed here, so an empty list means that both
        // were taken.
        QVERIFY(r.couponsPassedOver.isEmpty());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket WHERE isUse = 1"), 2);
        // Each used coupon also gets a row tied to the bill, by number and by id.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE BNo = 'B100' AND XFMasterAut_ID = ?", {f.bill}), 2);
    }

    // Accrual: Record per Total of the bill, rounded once; levels raise a
    // client's plan to the greatest key reached, never lower it.
    void points_data()
    {
        QTest::addColumn<QString>("ruleTotal");
        QTest::addColumn<QString>("ruleRecord");
        QTest::addColumn<QString>("pointsBefore");
        QTest::addColumn<int>("planBefore"); // 0: none
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("pointsAfter");
        QTest::addColumn<int>("planAfter");

        // 250 x 1 / 100 = 2.5; parts of a point are kept.
        QTest::newRow("100 gives 1: 250 gives 2.5") << "100" << "1" << "0" << 0 << "250" << "2.5" << 0;
        // A rule total of 0 cannot be divided by. The 40 points stay, while the money spent is
        // still added up, as the check on XFTotal shows.
        QTest::newRow("rule total 0: no points") << "0" << "1" << "40" << 0 << "250" << "40" << 0;
        // 1 x 1 / 3, kept to four decimals.
        QTest::newRow("rounded once") << "3" << "1" << "0" << 0 << "1" << "0.3333" << 0;
        // 1 x 2 / 3 = 0.6667. Rounding 1 / 3 to 0.3333 first and then doubling it would give
        // 0.6666, so the multiplication has to come before the only rounding.
        QTest::newRow("rounded once, not twice") << "3" << "2" << "0" << 0 << "1" << "0.6667" << 0;
        // 40 + 60 = 100. Reaching the key exactly is enough, and plan 2 becomes plan 3.
        QTest::newRow("plan 2 reaches 100") << "1" << "1" << "40" << 2 << "60" << "100" << 3;
        // 40 + 470 = 510 is past both keys. The greater one, 500, decides and gives plan 5.
        QTest::newRow("plan 2 reaches 500") << "1" << "1" << "40" << 2 << "470" << "510" << 5;
        QTest::newRow("no plan reaches 100") << "1" << "1" << "0" << 0 << "100" << "100" << 3;
        // 400 + 100 = 500 would give plan 5, but the client already has 7 and keeps it.
        QTest::newRow("plan 7 stays at 500") << "1" << "1" << "400" << 7 << "100" << "500" << 7;
        // One hundredth under the lowest key, so no level applies and the plan stays.
        QTest::newRow("below every level") << "1" << "1" << "0" << 2 << "99.99" << "99.99" << 2;
    }

    // Calls AddMemberPoints directly with a client id and an amount, without a bill or a close, so
    // the arithmetic and the levels are tested alone. pointsOnClose covers how a close picks the
    // client.
    void points()
    {
        QFETCH(QString, ruleTotal);
        QFETCH(QString, ruleRecord);
        QFETCH(QString, pointsBefore);
        QFETCH(int, planBefore);
        QFETCH(QString, bill);
        QFETCH(QString, pointsAfter);
        QFETCH(int, planAfter);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // Changes the rule that a new database already brings; no row is added.
        QVERIFY(db.exec("UPDATE B_ClientRecordRule SET Total = ?, Record = ?",
                        {M(ruleTotal).toDb(), M(ruleRecord).toDb()}));
        // The keys are stored with the greater one first, so a lookup that took the last matching
        // row would give plan 3 at 510 points instead of 5.
        QVERIFY(db.exec("INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID) VALUES (500, 5), (100, 3)"));
        // XFTotal starts at 1000 to show that the bill is added to it and does not replace it. A
        // planBefore of 0 is bound as NULL, a client without a plan.
        const qint64 id = insertId(db,
                                   "INSERT INTO B_Client (C_ID, C_Name, RecordTotal, XFTotal, disFAAut_ID)"
                                   " VALUES ('V1', '会员', ?, 1000, ?)",
                                   {M(pointsBefore).toDb(), planBefore ? QVariant(planBefore) : QVariant()});
        QVERIFY(id);
        QString error;
        QVERIFY2(CheckoutClose::AddMemberPoints(db, clock, id, QString(), M(bill), &error), qPrintable(error));

        QSqlQuery q;
        QVERIFY(db.exec("SELECT RecordTotal, XFTotal, ZhXFDate, disFAAut_ID FROM B_Client WHERE Aut_ID = ?", {id}, &q));
        QVERIFY(q.next());
        QCOMPARE(Money::fromDb(q.value(0)), M(pointsAfter));
        QCOMPARE(Money::fromDb(q.value(1)), M("1000") + M(bill));
        QCOMPARE(dates::fromDb(q.value(2)), kNow);
        QCOMPARE(q.value(3).toInt(), planAfter);
        // toInt gives 0 for NULL as well, so the line above cannot tell them apart. A client who
        // reached no level must keep NULL and not be given plan 0.
        QCOMPARE(q.value(3).isNull(), planAfter == 0);
    }

    // The close finds the client by CAut_ID, else by the member code V_ID.
    void pointsOnClose_data()
    {
        QTest::addColumn<bool>("byId");
        QTest::addColumn<QString>("memberCode");
        QTest::addColumn<QString>("pointsOfV1");
        QTest::addColumn<QString>("pointsOfV2");
        // The bill names V1 by id and V2 by code. All 98 points go to V1, and V2 must get none, so
        // the two are alternatives and never both credited.
        QTest::newRow("client id wins") << true << "V2" << "98" << "0";
        QTest::newRow("member code") << false << "V2" << "0" << "98";
        // With neither on the bill the close still succeeds and simply credits nobody.
        QTest::newRow("neither") << false << "" << "0" << "0";
    }

    void pointsOnClose()
    {
        QFETCH(bool, byId);
        QFETCH(QString, memberCode);
        QFETCH(QString, pointsOfV1);
        QFETCH(QString, pointsOfV2);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        const qint64 v1 = Fixture::member(db, "V1", {});
        QVERIFY(v1 && Fixture::member(db, "V2", {}));
        // A client without a code must not be taken for a bill without one.
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('', '散客')"));
        // 0 in CAut_ID stands for no client, which sends the close on to the member code.
        QVERIFY(db.exec("UPDATE XFMaster SET CAut_ID = ?, V_ID = ? WHERE Aut_ID = ?",
                        {byId ? v1 : 0, memberCode, f.bill}));

        const auto r = CheckoutClose::Close(db, clock, f.request({{Fixture::Cash, "98", QString()}}));
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The rule is left as the database brings it, one point for each 1 of the bill, so 98
        // gives 98 points.
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = 'V1'"), M(pointsOfV1));
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = 'V2'"), M(pointsOfV2));
        // The client with the empty code would be found by a plain comparison with an empty V_ID,
        // and this total would then be 98.
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE C_ID = ''"), Money());
    }

    // A database failure at the last step takes back everything before it.
    void dbErrorRollsBack()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // Ledger and YMoney agree at 100 here, so a balance left at 60 by a half undone close
        // would be seen at the end.
        const qint64 v1 = Fixture::member(db, "V1", {"100"}, "100");
        QVERIFY(v1);
        // Without a client on the bill there would be no points to add, and the close would not
        // need the table dropped below.
        QVERIFY(db.exec("UPDATE XFMaster SET CAut_ID = ? WHERE Aut_ID = ?", {v1, f.bill}));
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES ('Q1', '券', 10, ?, ?)",
                        {kNow.date(), kNow.date()}));
        QVERIFY(db.execRaw("DROP TABLE B_ClientRecordRuleDetail")); // the points step needs it

        // 40 + 58 = 98, the card covers its 40 and the coupon is valid today, so every earlier
        // step has something to write before the failure comes.
        auto req = f.request({{Fixture::Card1, "40", "V1"}, {Fixture::Cash, "58", QString()}});
        req.coupons = {CouponRow{"Q1", "券", M("10")}};
        const auto r = CheckoutClose::Close(db, clock, req);
        QCOMPARE(r.status, Status::DbError);
        QCOMPARE(r.messageId, QString("1037"));
        QVERIFY(!r.error.isEmpty());
        verifyNothingWritten(db, f.bill);
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE Aut_ID = ?", {v1}), M("100"));
        QCOMPARE(moneyOf(db, "SELECT XFTotal + RecordTotal FROM B_Client WHERE Aut_ID = ?", {v1}), Money());
        // The one row is the member's top-up from the start.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), 1);
    }

    // A payment row that belongs to another bill is not written over.
    void foreignPaymentRow()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // This bill has no plan or mode and is never closed. It exists only to own payment rows.
        const qint64 other = insertId(db, "INSERT INTO XFMaster (BNo, Total) VALUES ('B200', 5)");
        const auto otherRows = CheckoutClose::EnsurePaymentRows(db, other);
        QVERIFY(otherRows && otherRows->size() == 4);

        auto req = f.request({{Fixture::Cash, "98", QString()}});
        // Only the row id is wrong; amounts and equation are right. The refusal therefore comes
        // from the row not belonging to the bill being closed.
        req.payments[Fixture::Cash].id = otherRows->first().id;
        const auto r = CheckoutClose::Close(db, clock, req);
        QCOMPARE(r.status, Status::DbError);
        verifyNothingWritten(db, f.bill);
        // Counted over all bills, because verifyNothingWritten looks only at the rows of f.bill
        // and would miss a write to the other bill's row.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFPayList WHERE PTotal IS NOT NULL"), 0);
    }

    // Rows are made once, one per payment way in entry order, with its rate.
    void paymentRows()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        QStringList got;
        // Way id, name, rate and card flag in one text per row. Both stored-value ways must count
        // as cards, as the fixture's Card1 and Card2 depend on it.
        for (const auto &row : f.rows)
            got << row.wayId + ":" + row.name + ":" + row.rate.toPlainString() + ":" + (row.isCard() ? "card" : "-");
        QCOMPARE(got, (QStringList{"01:现金:1:-", "02:美元:6.8:-", "05:储值卡:1:card", "09:储值卡:1:card"}));

        // A fifth way arrives after the bill has its rows. The next call must hand back the same
        // four, with the first id unchanged, and not add one for the new way.
        QVERIFY(db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('10', '支票', 1)"));
        const auto again = CheckoutClose::EnsurePaymentRows(db, f.bill);
        QVERIFY(again);
        QCOMPARE(again->size(), 4);
        QCOMPARE(again->first().id, f.rows.first().id);
        QCOMPARE(CheckoutClose::LoadPaymentRows(db, f.bill)->size(), 4);

        // A bill that does not exist gets none.
        const auto none = CheckoutClose::EnsurePaymentRows(db, f.bill + 100);
        // A result that is present but empty: a missing bill is not an error here, while a failed
        // query would give no result at all. The count after it shows that no stray rows were
        // made.
        QVERIFY(none && none->isEmpty());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFPayList"), 4);
    }

    // The member by card text: exactly one, with the balance its ledger gives.
    void findCardMember()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // 100 - 30.5 = 69.5 is the balance to be found; the stored 999 must not be returned.
        const qint64 v1 = Fixture::member(db, "V1", {"100", "-30.5"}, "999");
        QVERIFY(v1 && Fixture::member(db, "V2", {}) && Fixture::member(db, "V3", {}));
        // Data from before card texts were unique may hold one twice.
        QVERIFY(db.execRaw("DROP INDEX UX_B_Client_CCIP"));
        QVERIFY(db.exec("UPDATE B_Client SET CCIP = 'TWIN' WHERE C_ID IN ('V2', 'V3')"));
        QVERIFY(db.exec("UPDATE B_Client SET disFAAut_ID = 4, B_EmployeeAut_ID = 9 WHERE Aut_ID = ?", {v1}));
        // A client without a card, there to be hit if an empty search text were compared with
        // empty card texts.
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('K1', '无卡客户')"));

        const auto m = CheckoutClose::FindCardMember(db, "CARD-V1");
        QVERIFY(m);
        QCOMPARE(m->clientId, v1);
        QCOMPARE(m->code, QString("V1"));
        QCOMPARE(m->name, QString("会员V1"));
        QCOMPARE(m->planId, 4);
        QCOMPARE(m->employeeId, 9);
        QCOMPARE(m->balance, M("69.5"));
        // Two clients with the same card text give no member, rather than the first of them.
        QVERIFY(!CheckoutClose::FindCardMember(db, "TWIN"));
        QVERIFY(!CheckoutClose::FindCardMember(db, "CARD-V9"));
        QVERIFY(!CheckoutClose::FindCardMember(db, QString()));
        // Quotes in the search text are part of the text, so this matches no card.
        QVERIFY(!CheckoutClose::FindCardMember(db, "x' OR '1'='1"));

        // A card made in the client file has no inner code: its number finds it;
        // the number of a card that has one does not.
        const qint64 k2 = Fixture::member(db, "8990001", {"200"});
        QVERIFY(k2 && db.exec("UPDATE B_Client SET CCIP = '' WHERE Aut_ID = ?", {k2}));
        const auto byNumber = CheckoutClose::FindCardMember(db, "8990001");
        QVERIFY(byNumber);
        QCOMPARE(byNumber->clientId, k2);
        QCOMPARE(byNumber->balance, M("200"));
        // V1 is a real client number, but its card has the text CARD-V1, so only that text finds
        // it.
        QVERIFY(!CheckoutClose::FindCardMember(db, "V1"));
    }

    // After the close: the bill's tables to checked out, released with isClearRoom.
    void banquetTables_data()
    {
        QTest::addColumn<bool>("clearRoom");
        QTest::addColumn<QStringList>("expected");
        // Each entry is table, state and bill number. A checked-out table has state 6 and keeps
        // its bill number until it is released. A09 is not part of the bill and must not change.
        QTest::newRow("checked out") << false
                                     << QStringList{"A09:1:", "V01:6:B100", "V02:6:B100", "V03:6:B100"};
        // A released table goes back to state 1 and loses its bill number.
        QTest::newRow("released") << true << QStringList{"A09:1:", "V01:1:", "V02:1:", "V03:1:"};
    }

    void banquetTables()
    {
        QFETCH(bool, clearRoom);
        QFETCH(QStringList, expected);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // The fixture's A01 gives way to the banquet tables, so the list at the end holds just
        // these four.
        QVERIFY(db.exec("DELETE FROM B_CRoom"));
        QVERIFY(db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType) VALUES ('V01', '宴一', 1), ('V02', '宴二', 1),"
                        " ('V03', '宴三', 1), ('A09', '九号', 1)"));
        QVERIFY(db.exec("UPDATE XFMaster SET R_ID = 'V01' WHERE Aut_ID = ?", {f.bill}));
        const auto banquet = core::TableStates::OpenBanquetTables(db, "B100", "V01",
                                                                  {{"V01", true}, {"V02", false}, {"V03", false}});
        QVERIFY2(banquet.ok && banquet.taken.size() == 3, qPrintable(banquet.error));
        // V02 is written in lower case here but not in B_CRoom, so finding the bill's tables must
        // not depend on case.
        QVERIFY(db.exec("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (?, 'B100', 'V01', 1),"
                        " (?, 'B100', 'v02', 0), (?, 'B100', 'V03', 0)",
                        {f.bill, f.bill, f.bill}));

        // The request does not ask for a release, so in the released run the tables are freed by
        // the separate call below, after the bill is closed.
        QVERIFY(CheckoutClose::Close(db, clock, f.request({{Fixture::Cash, "98", QString()}})).ok());
        QString error;
        QVERIFY2(CheckoutClose::SetCheckedOutTables(db, clock, "B100", clearRoom, &error), qPrintable(error));

        QSqlQuery q;
        QVERIFY(db.exec("SELECT R_ID, iType, BNo FROM B_CRoom ORDER BY R_ID", {}, &q));
        QStringList got;
        while (q.next())
            got << QStringLiteral("%1:%2:%3").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toString());
        QCOMPARE(got, expected);
    }

    // The tables change inside the close: checked out, or released with
    // isClearRoom; when their step fails, last of all, nothing of the close stays.
    void tablesWithTheClose_data()
    {
        QTest::addColumn<bool>("clearRoom");
        QTest::addColumn<bool>("breakTables");
        QTest::addColumn<int>("stateAfter");
        QTest::newRow("checked out") << false << false << 6;
        QTest::newRow("released") << true << false << 1;
        // 4 is the state build gave the table, so it has to come back when the step fails.
        QTest::newRow("table step fails") << false << true << 4;
    }

    void tablesWithTheClose()
    {
        QFETCH(bool, clearRoom);
        QFETCH(bool, breakTables);
        QFETCH(int, stateAfter);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES ('Q1', '券', 10, ?, ?)",
                        {kNow.date(), kNow.date()}));
        if (breakTables) // the state change of a table looks at its seatings
            QVERIFY(db.execRaw("DROP TABLE XFDTRoom"));

        // Cash covers the bill and the coupon is valid today, so in the failing run the header,
        // the payment row and the coupon have all been written before the table step and must be
        // taken back.
        auto req = f.request({{Fixture::Cash, "98", QString()}});
        req.coupons = {CouponRow{"Q1", "券", M("10")}};
        req.isClearRoom = clearRoom;
        const auto r = CheckoutClose::Close(db, clock, req);
        QCOMPARE(db.transactionDepth(), 0);
        // Read outside the branch: success moves the table to 6 or 1, failure leaves it at 4.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), stateAfter);
        if (breakTables) {
            QCOMPARE(r.status, Status::DbError);
            QCOMPARE(r.messageId, QString("1037"));
            verifyNothingWritten(db, f.bill);
            // The table must still point to its bill, which is open again for another attempt.
            QCOMPARE(textOf(db, "SELECT BNo FROM B_CRoom WHERE R_ID = 'A01'"), QString("B100"));
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {f.bill}), 1);
        QCOMPARE(textOf(db, "SELECT BNo FROM B_CRoom WHERE R_ID = 'A01'"), clearRoom ? QString() : QString("B100"));
    }

    // "买单": the bill's table to state 8; the bill stays open.
    void requestBill()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, "98"), qPrintable(db.lastError()));
        // Takes the table and the bill number. The fixture has tied A01 to B100, so the two agree.
        const auto r = CheckoutClose::RequestBill(db, clock, "A01", "B100");
        QVERIFY(r.ok());
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), int(core::TableBillRequested));
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {f.bill}), 0);
    }
};

// Runs the class above as the test program. The include after it is needed because a class with
// Q_OBJECT defined in a source file has its moc code compiled in that same file.
ZQ_TEST_MAIN(TestDbCheckoutClose)
#include "tst_db_checkoutclose.moc"
