// The bill audit: walk-out, void and reopening of a bill, each decided on the
// locked bill with its log row and tables; a reopening undoes the card, the
// points and the coupons of the close so a re-close counts them once; the
// period and the content filter of the list.
#include "BillAudit.h"
#include "CheckoutClose.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::dinein;
using Action = BillAudit::Action;
using Status = BillAudit::Status;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// Runs the bill audit against a test database and reads the outcome back with plain SQL.
// Fixture::build() lays down one open bill with its member, coupon and tables; close() pays it
// through CheckoutClose, and apply() sends it through BillAudit::Apply(). The tests chain these
// calls and then compare the bill, the tables, the log, and the member's card, points and coupon.
// build() has to come first, because the other two use the bill id it stores. precheck() and
// filter() work on AuditBill values in memory and need no database.
constexpr auto M = &zqtest::money;
// The seconds matter: the number of the card entry expected in reopenAndRecloseCountOnce() is made
// from this time plus one minute.
const QDateTime kNow(QDate(2026, 5, 4), QTime(21, 30, 15));

// Table A01 (ordered) holds open bill B100 of member M01 (ledger 500), Total
// 100; table A02 is the bill's banquet table (XFRoom); A03 is idle. Payment
// ways cash and stored-value card; points: 1 per 3 spent; coupon Q1 worth 10.
struct Fixture {
    // Filled by build(); zero means that the insert has not run or has failed.
    qint64 plan = 0, mode = 0, bill = 0, member = 0;
    // Positions in the list from EnsurePaymentRows(), which has to return way 01 before way 05 for
    // close() to fill in the right rows.
    enum { Cash, Card };

    // The table can be replaced by "@-@" for a bill without one. Returns false if any insert or
    // update fails.
    bool build(Db &db, const QString &table = QStringLiteral("A01"))
    {
        // The plan and the mode are inserted first because the bill row stores their ids.
        plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)");
        mode = insertId(db, "INSERT INTO B_XF (XWay) VALUES ('大厅')");
        // The balance of 500 is held twice, here in YMoney and as a ledger entry in P_VIPMoney.
        // Both must start equal, since verifyMember() checks both after every step.
        member = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, YMoney) VALUES ('M01', '会员甲', 3, 'CARD-M01', 500)");
        bool ok = plan && mode && member
            && db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('05', '储值卡', 1)")
            && db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, XFID, MDate) VALUES ('M01', 'M01', '', '充值', 500, '', ?)",
                       {kNow.addDays(-10)})
            && db.exec("UPDATE B_ClientRecordRule SET Total = 3, Record = 1")
            && db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES ('Q1', '十元券', 10, ?, ?)",
                       {kNow.date().addDays(-1), kNow.date().addDays(30)})
            && db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', '一号台', 4, 'B100'),"
                       " ('A02', '二号台', 7, 'B100'), ('A03', '三号台', 1, '')")
            && db.exec("UPDATE B_CRoom SET GR_ID = 'A01', isGroup = 1 WHERE R_ID = 'A02'");
        // The bill names member M01, which is how the close finds whose total and points to raise.
        bill = insertId(db,
                        "INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, Total, V_ID, X_ID, C_Name)"
                        " VALUES ('B100', ?, ?, '一号台', ?, ?, 100, 'M01', 'K-7', '王先生')",
                        {kNow.addSecs(-3600), table, mode, plan});
        // A02 belongs to the bill through this row. Its BNo in B_CRoom alone would not get it
        // checked out, as the cases without a table show.
        ok = ok && bill
            && db.exec("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, isMaster) VALUES (?, 'B100', 'A02', 0)", {bill});
        return ok;
    }

    // Pays 60 by card and 40 in cash, with coupon Q1.
    CheckoutClose::CloseResult close(Db &db, const Clock &clock) const
    {
        const auto rows = CheckoutClose::EnsurePaymentRows(db, bill);
        // Cash and Card index the list below, so any other number of rows has to stop here.
        if (!rows || rows->size() != 2)
            return {};
        CheckoutClose::CloseRequest r;
        r.billId = bill;
        r.payments = *rows;
        // At rate 1 the two amounts make up the bill's 100. The card part takes the ledger from
        // 500 to 440.
        CheckoutClose::EnterAmount(r.payments[Cash], "40");
        // The remark of the card row carries the member whose card pays.
        CheckoutClose::EnterAmount(r.payments[Card], "60", "M01");
        r.coupons = {CouponRow{"Q1", "十元券", M("10")}};
        r.operatorName = QStringLiteral("张三");
        return CheckoutClose::Close(db, clock, r);
    }

    // The operator differs from the one in close(), so a log row or card entry can be traced to
    // the audit and not to the payment.
    BillAudit::Result apply(Db &db, const Clock &clock, Action action, const QString &note = "客人跑了",
                            bool isClearRoom = false) const
    {
        return BillAudit::Apply(db, clock, {bill, action, note, QStringLiteral("李四"), isClearRoom});
    }
};

// Gives the state and the bill number as one text, such as "4/B100" for ordered, "6/B100" for
// checked out and "1/" for idle. COALESCE is needed because joining a NULL number would make the
// whole text NULL.
QString tableState(Db &db, const QString &code)
{
    return textOf(db, "SELECT CAST(iType AS VARCHAR(5)) || '/' || COALESCE(BNo, '') FROM B_CRoom WHERE R_ID = ?", {code});
}

// The card, points and coupon as a close leaves them (closed) or a reopening (not).
void verifyMember(Db &db, bool closed)
{
    // The ledger and the stored balance are compared separately, so a change that updates only one
    // of them is caught: 500 - 60 = 440 after a close, 500 again after a reopening.
    QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = 'M01'"), M(closed ? "440" : "500"));
    QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'M01'"), M(closed ? "440" : "500"));
    // The member's total counts the whole bill of 100, not just the 60 paid by card.
    QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE C_ID = 'M01'"), M(closed ? "100" : "0"));
    // 100 / 3 x 1, rounded once to four places.
    QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = 'M01'"), M(closed ? "33.3333" : "0"));
    QCOMPARE(intOf(db, "SELECT isUse FROM B_Ticket WHERE TID = 'Q1'"), closed ? 1 : 0);
}

} // namespace

class TestDbBillAudit : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // Every refusal writes nothing: no state change, no log row, no table change.
    void refusals_data()
    {
        // The statement must contain exactly one '?', as the test always binds the bill id to it.
        QTest::addColumn<QString>("setup"); // run on the fixture, bill id bound where '?' appears
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("message");

        // The test columns hold plain ints; the test casts them back to Action.
        const int walk = int(Action::WalkOut), voidIt = int(Action::Void), reopen = int(Action::Reopen);
        QTest::newRow("charged, walk-out") << "UPDATE XFMaster SET isGD = 1 WHERE Aut_ID = ?" << false << walk << "x"
                                           << int(Status::Charged) << "" << "挂账单不可以特殊处理！";
        // isFinish is set by hand here, so the refusal can come only from the charge and not from
        // the bill being open.
        QTest::newRow("charged, reopen") << "UPDATE XFMaster SET isGD = 1, isFinish = 1 WHERE Aut_ID = ?" << false
                                         << reopen << "x" << int(Status::Charged) << "" << "挂账单不可以补救！";
        QTest::newRow("costed, void") << "UPDATE XFMaster SET isCal = 1 WHERE Aut_ID = ?" << false << voidIt << "x"
                                      << int(Status::Costed) << "" << "账单已经很核算用料，不可以特殊处理！";
        // Closed first and costed afterwards: a bill in the right state for a reopening that is
        // still refused.
        QTest::newRow("costed, reopen") << "UPDATE XFMaster SET isCal = 1 WHERE Aut_ID = ?" << true << reopen << "x"
                                        << int(Status::Costed) << "" << "账单已经很核算用料，不可以补救！";
        // The state found on the locked bill decides. Walk-out and void need an open bill and
        // answer 1404; a reopening needs a closed one and answers 1405.
        QTest::newRow("closed bill, walk-out") << "" << true << walk << "x" << int(Status::LostRace) << "1404" << "";
        QTest::newRow("closed bill, void") << "" << true << voidIt << "x" << int(Status::LostRace) << "1404" << "";
        QTest::newRow("open bill, reopen") << "" << false << reopen << "x" << int(Status::LostRace) << "1405" << "";
        // A note of blanks counts as none. Walk-out and reopening have different message ids for
        // it.
        QTest::newRow("no note, walk-out") << "" << false << walk << "  " << int(Status::NoNote) << "1110" << "";
        QTest::newRow("no note, reopen") << "" << true << reopen << "" << int(Status::NoNote) << "1117" << "";
        // The bill disappears after it was picked, which has its own id, 1403, under the same
        // LostRace status.
        QTest::newRow("bill gone") << "DELETE FROM XFMaster WHERE Aut_ID = ?" << false << walk << "x"
                                   << int(Status::LostRace) << "1403" << "";
    }

    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(bool, closeFirst);
        QFETCH(int, action);
        QFETCH(QString, note);
        QFETCH(int, status);
        QFETCH(QString, messageId);
        QFETCH(QString, message);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        // The close comes before the setup statement, so that a mark such as isCal lands on a bill
        // that is already paid.
        if (closeFirst)
            QVERIFY(f.close(db, clock).ok());
        if (!setup.isEmpty())
            QVERIFY2(db.exec(setup, {f.bill}), qPrintable(db.lastError()));
        // Joins everything an audit action changes on the bill into one text, to be compared with
        // the same query after the refusal.
        const QString before = textOf(db, "SELECT CAST(isFinish AS VARCHAR(2)) || KType || isZF || COALESCE(GathRemark, '')"
                                          " FROM XFMaster WHERE Aut_ID = ?", {f.bill});
        const QString tables = tableState(db, "A01") + tableState(db, "A02");
        // Taken over the whole ledger, so an entry booked to any member or bill would show.
        const Money ledger = moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney");

        const auto r = f.apply(db, clock, Action(action), note);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(r.message, message);
        // A refusal must also end its transaction; one left open would keep the bill locked for
        // other stations.
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(textOf(db, "SELECT CAST(isFinish AS VARCHAR(2)) || KType || isZF || COALESCE(GathRemark, '')"
                            " FROM XFMaster WHERE Aut_ID = ?", {f.bill}),
                 before);
        QCOMPARE(tableState(db, "A01") + tableState(db, "A02"), tables);
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney"), ledger);
        // Restricted to the three audit types, so rows of other kinds do not count.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_Log WHERE sType IN ('跑单处理', '作废处理', '结单补救')"), 0);
    }

    // The window's check before it asks: the listed bill alone decides.
    void precheck_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("charged");
        QTest::addColumn<bool>("costed");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("message");
        QTest::newRow("open, walk-out") << false << false << false << int(Action::WalkOut) << "" << "";
        // Same situation as in refusals(), but with ids of its own: 1420 and 1421 speak of the
        // listed bill, 1404 and 1405 of the locked one.
        QTest::newRow("closed, void") << true << false << false << int(Action::Void) << "1420" << "";
        QTest::newRow("open, reopen") << false << false << false << int(Action::Reopen) << "1421" << "";
        QTest::newRow("closed, reopen") << true << false << false << int(Action::Reopen) << "" << "";
        // Charged comes before costed, and both before the state.
        QTest::newRow("charged and costed") << true << true << true << int(Action::WalkOut) << ""
                                            << "挂账单不可以特殊处理！";
        QTest::newRow("costed closed, walk-out") << true << false << true << int(Action::WalkOut) << ""
                                                 << "账单已经很核算用料，不可以特殊处理！";
    }

    void precheck()
    {
        QFETCH(bool, finished);
        QFETCH(bool, charged);
        QFETCH(bool, costed);
        QFETCH(int, action);
        QFETCH(QString, messageId);
        QFETCH(QString, message);
        AuditBill b;
        b.finished = finished;
        b.charged = charged;
        b.costed = costed;
        const auto r = BillAudit::Precheck(b, Action(action));
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(r.message, message);
        // The result is ok exactly when it carries neither an id nor a text.
        QCOMPARE(r.ok(), messageId.isEmpty() && message.isEmpty());
    }

    // Walk-out and void close the bill without payment and check out its tables.
    void walkOutAndVoid_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("isClearRoom");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("a01");
        QTest::addColumn<QString>("a02");

        // Without release the tables go to 6 and keep the bill number; with release they go
        // straight to 1 and lose it. A02 follows A01 because it is the banquet table of the bill.
        QTest::newRow("walk-out") << int(Action::WalkOut) << false << "A01" << "6/B100" << "6/B100";
        QTest::newRow("walk-out, released") << int(Action::WalkOut) << true << "A01" << "1/" << "1/";
        QTest::newRow("void") << int(Action::Void) << false << "A01" << "6/B100" << "6/B100";
        QTest::newRow("void, released") << int(Action::Void) << true << "A01" << "1/" << "1/";
        // A bill without table leaves every table as it was.
        QTest::newRow("no table, walk-out") << int(Action::WalkOut) << true << "@-@" << "4/B100" << "7/B100";
        // Both tables still carry B100 in BNo, and release is asked for, yet nothing changes:
        // tables are found through the bill and its XFRoom rows, not by searching B_CRoom for the
        // number.
        QTest::newRow("no table, void") << int(Action::Void) << true << "@-@" << "4/B100" << "7/B100";
    }

    void walkOutAndVoid()
    {
        QFETCH(int, action);
        QFETCH(bool, isClearRoom);
        QFETCH(QString, table);
        QFETCH(QString, a01);
        QFETCH(QString, a02);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db, table), qPrintable(db.lastError()));
        // With the XFRoom row left in place, A02 would still be found as a table of the bill.
        if (table == "@-@") // no banquet either
            QVERIFY(db.exec("DELETE FROM XFRoom"));

        const auto r = f.apply(db, clock, Action(action), "客人已离开", isClearRoom);
        QVERIFY2(r.ok(), qPrintable(r.error + r.messageId));
        const bool isVoid = Action(action) == Action::Void;
        // Reads isFinish, KType, isZF and the note. A void gives KType 1 and sets isZF; a walk-out
        // gives KType 2 and leaves isZF at 0. Both finish the bill.
        QCOMPARE(textOf(db, "SELECT CAST(isFinish AS VARCHAR(2)) || '/' || KType || '/' || isZF || '/' || GathRemark"
                            " FROM XFMaster WHERE Aut_ID = ?", {f.bill}),
                 QString(isVoid ? "1/1/1/客人已离开" : "1/2/0/客人已离开"));
        QCOMPARE(tableState(db, "A01"), a01);
        QCOMPARE(tableState(db, "A02"), a02);
        // A03 has nothing to do with the bill, so it shows an update that reaches too many tables.
        QCOMPARE(tableState(db, "A03"), QString("1/"));
        // Nothing paid: no payment, no card entry, no points.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE XFID = 'B100'"), 0);
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE C_ID = 'M01'"), M("0"));
        // The log row names the operator, the action text, the note, the bill and the table; for a
        // bill without table it keeps "@-@".
        QCOMPARE(textOf(db, "SELECT Operator || '|' || sType || '|' || Log || '|' || BNo || '|' || R_ID FROM S_Log"),
                 QString("李四|%1|客人已离开|B100|%2").arg(BillAudit::actionText(Action(action)), table));
    }

    // Reopening puts the table back to ordered while it is idle or still checked out with this bill.
    void reopenTable_data()
    {
        // An empty statement leaves A01 as the close did, checked out with B100.
        QTest::addColumn<QString>("tableNow");   // A01 after the close, set by the test
        QTest::addColumn<QString>("a01");
        QTest::addColumn<bool>("kept");
        QTest::newRow("idle") << "UPDATE B_CRoom SET iType = 1, BNo = '' WHERE R_ID = 'A01'" << "4/B100" << false;
        // The table has new guests. The bill still reopens, but the table stays with B200 and the
        // caller is told so through tableKept.
        QTest::newRow("another bill") << "UPDATE B_CRoom SET iType = 4, BNo = 'B200' WHERE R_ID = 'A01'"
                                      << "4/B200" << true;
        // Still checked out with this bill: back to ordered, or it could be cleared under the open bill.
        QTest::newRow("checked out with this bill") << "" << "4/B100" << false;
        // State 6 alone is not enough to take the table back; the bill number has to match as
        // well.
        QTest::newRow("checked out with another bill") << "UPDATE B_CRoom SET iType = 6, BNo = 'B200' WHERE R_ID = 'A01'"
                                                       << "6/B200" << true;
    }

    void reopenTable()
    {
        QFETCH(QString, tableNow);
        QFETCH(QString, a01);
        QFETCH(bool, kept);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        QVERIFY(f.close(db, clock).ok());
        if (!tableNow.isEmpty())
            QVERIFY(db.exec(tableNow));
        // A02 is idle and out of the group before the reopening, so a later "4/B100" there could
        // only come from the reopening itself.
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 1, BNo = '', GR_ID = '' WHERE R_ID = 'A02'"));

        const auto r = f.apply(db, clock, Action::Reopen, "收错了");
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.tableKept, kept);
        // 1422 is a notice on a successful result: ok() holds although messageId is set. Callers
        // must not take a filled id for a refusal.
        QCOMPARE(r.messageId, QString(kept ? "1422" : ""));
        QCOMPARE(tableState(db, "A01"), a01);
        // The other tables of the banquet are not touched.
        QCOMPARE(tableState(db, "A02"), QString("1/"));
        // KType returns to 0, and the note of the reopening takes its place in GathRemark.
        QCOMPARE(textOf(db, "SELECT CAST(isFinish AS VARCHAR(2)) || '/' || KType || '/' || GathRemark FROM XFMaster"
                            " WHERE Aut_ID = ?", {f.bill}),
                 QString("0/0/收错了"));
        QCOMPARE(textOf(db, "SELECT sType || '|' || Log FROM S_Log"), QString("结单补救|收错了"));
    }

    // A voided bill reopens as normal and stays marked void.
    void reopenVoided()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        // The void also releases the tables, so the reopening finds A01 idle and can take it
        // again.
        QVERIFY(f.apply(db, clock, Action::Void, "点错台", true).ok());
        QVERIFY(f.apply(db, clock, Action::Reopen, "恢复").ok());
        // isFinish and KType are back to 0, while isZF keeps its 1.
        QCOMPARE(textOf(db, "SELECT CAST(isFinish AS VARCHAR(2)) || KType || isZF FROM XFMaster WHERE Aut_ID = ?", {f.bill}),
                 QString("001"));
        QCOMPARE(tableState(db, "A01"), QString("4/B100"));
        // Nothing was paid, so nothing is given back.
        verifyMember(db, false);
        // A balance of 500 could also come from two entries that cancel out; the count shows that
        // none was written.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE XFID = 'B100'"), 0);
    }

    // Close, reopen, close again, walk out, reopen: the card is charged, the
    // points counted and the coupon used exactly as often as the bill is closed paid.
    void reopenAndRecloseCountOnce()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        QVERIFY(f.close(db, clock).ok());
        verifyMember(db, true);

        // The clock is a member shared by all tests and is never set back. The entry number
        // checked below holds only as long as no earlier test advances it.
        clock.advance(60);
        QVERIFY(f.apply(db, clock, Action::Reopen, "补录菜品").ok());
        verifyMember(db, false);
        // One opposite entry of its own, for the bill; payment rows and coupon rows stay.
        QCOMPARE(textOf(db, "SELECT CZTT || '|' || XFID || '|' || M_ID || '|' || Operator FROM P_VIPMoney WHERE CMoney > 0"
                            " AND XFID = 'B100'"),
                 QString("消费|B100|20260504213115-1|李四"));
        // What was paid stays on record although the bill is open again, so these rows do not show
        // whether it is closed.
        QCOMPARE(moneyOf(db, "SELECT SUM(PTotal) FROM XFPayList WHERE XFMasterAut_ID = ?", {f.bill}), M("100"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE XFMasterAut_ID = ?", {f.bill}), 1);

        // The coupon is free for the re-close, which charges the card once more.
        const auto again = f.close(db, clock);
        QVERIFY2(again.ok(), qPrintable(again.error + again.messageId));
        // The coupon row left from the first close belongs to this same bill and must not be taken
        // for a use elsewhere.
        QVERIFY(again.couponsUsedElsewhere.isEmpty());
        verifyMember(db, true);

        // A walked-out bill gave nothing; reopening it takes back only the card.
        clock.advance(60);
        // After this reopening the card is already even. The walk-out books nothing, so the
        // reopening that follows must not give the 60 back a second time.
        QVERIFY(f.apply(db, clock, Action::Reopen, "再次补救").ok());
        QVERIFY(f.apply(db, clock, Action::WalkOut, "跑单").ok());
        QVERIFY(f.apply(db, clock, Action::Reopen, "找回客人").ok());
        verifyMember(db, false);
        // -60 + 60 - 60 + 60 = 0. One more entry after the walk-out would leave 60 here.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE XFID = 'B100'"), M("0"));
        QVERIFY(f.close(db, clock).ok());
        verifyMember(db, true);
    }

    // A coupon another closed bill has taken meanwhile stays used.
    void reopenLeavesCouponOfAnotherBill()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        QVERIFY(f.close(db, clock).ok());
        // The other bill is inserted as finished and normal, because only a closed bill holds on
        // to a coupon.
        const qint64 other = insertId(db, "INSERT INTO XFMaster (BNo, X_Date, R_ID, isFinish, KType) VALUES ('B300', ?, 'A03', 1, 0)",
                                      {kNow});
        QVERIFY(db.exec("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, T_Name, Money) VALUES ('B300', ?, 'Q1', '十元券', 10)",
                        {other}));
        // B100 gives up its own claim to Q1, but B300 still has one, so isUse has to stay 1.
        QVERIFY(f.apply(db, clock, Action::Reopen, "补救").ok());
        QCOMPARE(intOf(db, "SELECT isUse FROM B_Ticket WHERE TID = 'Q1'"), 1);
    }

    // '%' and '_' are plain characters; charged bills only with "挂账".
    void filter_data()
    {
        QTest::addColumn<QString>("billNo");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("charged");
        QTest::addColumn<QString>("shown");

        // G9 is missing even here: without the charged option, charged bills are left out whatever
        // the other fields say.
        QTest::newRow("all") << "" << "" << 0 << false << "B_1 B%2 BX1 bx3";
        // As an SQL wildcard the underscore would match every number and not just B_1.
        QTest::newRow("underscore") << "_" << "" << 0 << false << "B_1";
        QTest::newRow("percent") << "%" << "" << 0 << false << "B%2";
        // The text may stand anywhere in the number, and upper and lower case are the same.
        QTest::newRow("letter case") << "bx" << "" << 0 << false << "BX1 bx3";
        // State 1 shows finished bills, 2 open ones and 0 both. G9 is finished too but stays
        // hidden as charged.
        QTest::newRow("closed") << "" << "" << 1 << false << "B%2";
        QTest::newRow("open") << "" << "" << 2 << false << "B_1 BX1 bx3";
        QTest::newRow("charged") << "" << "" << 0 << true << "G9";
        QTest::newRow("customer") << "" << "张" << 0 << false << "BX1";
    }

    void filter()
    {
        QFETCH(QString, billNo);
        QFETCH(QString, customer);
        QFETCH(int, state);
        QFETCH(bool, charged);
        QFETCH(QString, shown);

        // Takes only the fields the filter looks at; the customer stays empty unless a name is
        // given.
        auto bill = [](const QString &no, bool finished, bool gd, const QString &name = QString()) {
            AuditBill b;
            b.billNo = no;
            b.finished = finished;
            b.charged = gd;
            b.customer = name;
            return b;
        };
        const QList<AuditBill> bills{bill("B_1", false, false), bill("B%2", true, false), bill("BX1", false, false, "张三"),
                                     bill("bx3", false, false), bill("G9", true, true)};
        AuditFilter f;
        f.billNo = billNo;
        f.customer = customer;
        f.state = AuditFilter::State(state);
        f.charged = charged;
        QStringList got;
        for (const AuditBill &b : BillAudit::Filter(bills, f))
            got << b.billNo;
        // Joined into one text, so the order of the list is checked along with its content.
        QCOMPARE(got.join(' '), shown);
    }

    // The period: from its first second to the end of its last minute.
    void periodEnd()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const QDate day(2026, 5, 4);
        // Each time sits next to a limit: one second before the start, the start itself, the first
        // and last second of the final minute, and the first second after it.
        const QList<QPair<QString, QDateTime>> bills{
            {"before", QDateTime(day, QTime(7, 59, 59))},
            {"first", QDateTime(day, QTime(8, 0, 0))},
            {"lastMinute", QDateTime(day, QTime(23, 59, 0))},
            {"lastSecond", QDateTime(day, QTime(23, 59, 59))},
            {"nextDay", QDateTime(day.addDays(1), QTime(0, 0, 0))},
        };
        for (const auto &[no, when] : bills)
            QVERIFY(insertId(db, "INSERT INTO XFMaster (BNo, X_Date) VALUES (?, ?)", {no, when}));
        QString error;
        // The end is given as 23:59:00 but stands for the whole minute, so 23:59:59 is still
        // included and 00:00:00 is not.
        const auto got = BillAudit::Load(db, QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(23, 59, 0)), &error);
        QVERIFY2(got, qPrintable(error));
        QStringList numbers;
        for (const AuditBill &b : *got)
            numbers << b.billNo;
        QCOMPARE(numbers, (QStringList{"first", "lastMinute", "lastSecond"}));
    }

    // Two stations at once on a closed bill: two reopenings (one wins), or a
    // reopening and a re-close (the close wins only after the reopening). The
    // card and the points always agree with whether the bill ends closed.
    void race_data()
    {
        // The first station always reopens; this chooses what the second one does.
        QTest::addColumn<bool>("secondCloses");
        QTest::newRow("reopen against reopen") << false;
        QTest::newRow("reopen against re-close") << true;
    }

    void race()
    {
        QFETCH(bool, secondCloses);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        QVERIFY(f.close(db, clock).ok());
        const int rounds = 4;
        // A single run may happen to go one after the other. Repeating it gives the two stations
        // more chances to meet on the bill.
        for (int round = 0; round < rounds; ++round) {
            std::atomic<int> ready{0};
            std::atomic<int> done{0};
            QString errors;
            auto station = [&](bool closes) {
                // closes is copied because the thread outlives the call to station(). The rest is
                // captured by reference and lives until both threads have been waited for.
                return QThread::create([&, closes] {
                    // Qt ties an SQL connection to the thread that opened it, so a station cannot
                    // use the one of the test.
                    Db own;
                    if (!own.open(t.params())) {
                        errors += "open ";
                        return;
                    }
                    // Counted only once the connection is open. Both then wait for each other, so
                    // the time to connect does not decide who comes first.
                    ++ready;
                    while (ready < 2)
                        QThread::yieldCurrentThread();
                    if (closes) {
                        const auto r = f.close(own, clock);
                        // AlreadyClosed is a proper outcome: the close came before the reopening
                        // and found the bill still closed.
                        if (r.ok() || r.status == CheckoutClose::Status::AlreadyClosed)
                            ++done;
                        else
                            errors += r.error + r.messageId + " ";
                    } else {
                        const auto r = f.apply(own, clock, Action::Reopen, "抢");
                        // Adds 10 for a win and 1 for a lost race, so the sum tells the outcomes
                        // apart: 11 is one of each, 20 would be two wins and 2 two losses.
                        if (r.ok() || r.status == Status::LostRace)
                            done += r.ok() ? 10 : 1;
                        else
                            errors += r.error + r.messageId + " ";
                    }
                });
            };
            QThread *a = station(false);
            QThread *b = station(secondCloses);
            a->start();
            b->start();
            // The limit of 20 seconds turns two stations blocking each other into a failed test.
            QVERIFY(a->wait(20000));
            QVERIFY(b->wait(20000));
            delete a;
            delete b;
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            if (!secondCloses) // exactly one of the two reopened
                QCOMPARE(done.load(), 11);
            // Against a re-close either end is right: closed if the reopening came first, open if
            // the close did. What must hold is that the member's figures match the state found.
            const bool closed = intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {f.bill}) == 1;
            verifyMember(db, closed);
            // Every round starts from the closed bill.
            if (!closed)
                QVERIFY(f.close(db, clock).ok());
        }
    }
};

ZQ_TEST_MAIN(TestDbBillAudit)
#include "tst_db_billaudit.moc"
