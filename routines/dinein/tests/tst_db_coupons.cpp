// Cash coupons at checkout: which coupons can be redeemed, and that they are
// marked used exactly when the bill's close or charge commits. Gifts.
#include "ChargeAccount.h"
#include "CheckoutClose.h"
#include "Clock.h"
#include "Coupons.h"
#include "Db.h"
#include "DbValues.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;
using zqtest::intOf;

namespace {

// Drives the coupon and gift code against a real database and judges it by the returned status
// and, for coupons, by what the tables hold afterwards. A coupon's path has two stages: redeeming
// only checks a typed number against B_Ticket and the coupons already on the bill, while the later
// write stores the bill's rows and marks the coupons inside the transaction that closes or charges
// the bill. Each test opens its own TestDb and fills it before the call under test; coupon dates
// and the clock come from the same fixed moment. The two-station test adds a second connection to
// show how a coupon held by two bills is settled.
constexpr auto M = &zqtest::money;

// Noon is a deliberate choice of hour: a check comparing the full time with an end date taken as
// midnight would refuse a coupon on its last day, and the "ends today" row would then fail.
const QDateTime kNow(QDate(2026, 5, 4), QTime(12, 0));
const QDate kToday = kNow.date();

// Coupons around today; an open bill B200 of a client who may charge.
struct Fixture {
    // Zero means not inserted; build tests both ids against it.
    qint64 bill = 0, client = 0;

    // Returns false when any insert failed, so callers stop and print the database's last error.
    // The offsets are days from 4 May: Q01 runs from 24 April to 4 May, Q06 stopped on 3 May. Only
    // Q01, Q02 and Q07 can be redeemed; each of the other four has exactly one reason against it,
    // so a refusal points to a single rule.
    bool build(Db &db)
    {
        // TID, money, begin offset, end offset, isUse, isOver
        const struct { const char *id; int money, begin, end, use, over; } coupons[] = {
            {"Q01", 50, -10, 0, 0, 0},  // ends today
            {"Q02", 20, 0, 30, 0, 0},   // starts today
            {"Q03", 30, -10, 10, 1, 0}, // used
            {"Q04", 30, -10, 10, 0, 1}, // void
            {"Q05", 30, 1, 10, 0, 0},   // starts tomorrow
            {"Q06", 30, -10, -1, 0, 0}, // ended yesterday
            {"Q07", 10, -10, 10, 0, 0},
        };
        bool ok = true;
        // After the first failure the && chain skips the remaining coupons.
        for (const auto &c : coupons)
            ok = ok && db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, isUse, isOver)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?)",
                               {c.id, QStringLiteral("券%1").arg(c.money), c.money, kToday.addDays(c.begin),
                                kToday.addDays(c.end), c.use, c.over});
        client = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, isGZ) VALUES ('K01', '华丰公司', 1)", {});
        // The bill is tied to the client through CAut_ID, and its total of 40 is what the refused
        // charge is measured against.
        bill = insertId(db, "INSERT INTO XFMaster (BNo, X_Date, CAut_ID, C_Name, Total) VALUES ('B200', ?, ?, '华丰公司', 40)",
                        {kNow, client});
        return ok && client != 0 && bill != 0;
    }
};

// Stands in for the coupons already on a bill. Names and amounts are fillers, because the redeem
// cases turn on the ids and the number of rows.
QVector<CouponRow> held(const QStringList &ids)
{
    QVector<CouponRow> rows;
    for (const auto &id : ids)
        rows.append(CouponRow{id, QString(), Money::fromInt(1)});
    return rows;
}

// Q01 and Q02 with the names and amounts build gives them; together they are worth 70, the total
// expected after a commit.
QVector<CouponRow> redeemed()
{
    return {CouponRow{"Q01", "券50", M("50")}, CouponRow{"Q02", "券20", M("20")}};
}

// A failed query yields an empty list. That cannot pass for "nothing marked", since the fixture
// has Q03 used from the start and every expected list contains it.
QStringList usedCoupons(Db &db)
{
    QSqlQuery q;
    QStringList ids;
    if (db.exec("SELECT TID FROM B_Ticket WHERE isUse = 1 ORDER BY TID", {}, &q))
        while (q.next())
            ids << q.value(0).toString();
    return ids;
}

} // namespace

// Qt Test calls each private slot as a test and repeats it for every row of the slot with the same
// name plus _data. The clock is the only state the tests share, and it stands still.
class TestDbCoupons : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // Each row gives the limit, the coupons already on the bill and the typed number, then the
    // outcome. An empty messageId means that the outcome comes without a message number.
    void redeem_data()
    {
        QTest::addColumn<int>("ticketNum");
        QTest::addColumn<QStringList>("onBill");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("messageId");

        using S = Coupons::RedeemStatus;
        QTest::newRow("ends today") << 5 << QStringList{} << "Q01" << int(S::Accepted) << "";
        QTest::newRow("starts today") << 5 << QStringList{"Q01"} << "Q02" << int(S::Accepted) << "";
        QTest::newRow("used") << 5 << QStringList{} << "Q03" << int(S::NotUsable) << "1097";
        QTest::newRow("void") << 5 << QStringList{} << "Q04" << int(S::NotUsable) << "1097";
        QTest::newRow("starts tomorrow") << 5 << QStringList{} << "Q05" << int(S::NotUsable) << "1097";
        QTest::newRow("ended yesterday") << 5 << QStringList{} << "Q06" << int(S::NotUsable) << "1097";
        QTest::newRow("not on file") << 5 << QStringList{} << "Q99" << int(S::NotUsable) << "1097";
        // Pasted into SQL text, this number would turn the condition into one that is true for
        // every coupon. It has to be compared as one whole value, and so ends like a number not on
        // file.
        QTest::newRow("quote in the number") << 5 << QStringList{} << "Q01' OR '1'='1" << int(S::NotUsable) << "1097";
        QTest::newRow("already on the bill") << 5 << QStringList{"Q01"} << "Q01" << int(S::AlreadyOnBill) << "";
        // A limit of 0 means no coupons at all, not an unlimited number.
        QTest::newRow("TicketNum 0") << 0 << QStringList{} << "Q01" << int(S::LimitReached) << "1098";
        // The limit counts coupons already held: with two of two on the bill a third is refused,
        // while the next row, with one of two, still has room.
        QTest::newRow("TicketNum reached") << 2 << QStringList{"Q07", "Q02"} << "Q01" << int(S::LimitReached) << "1098";
        QTest::newRow("below TicketNum") << 2 << QStringList{"Q07"} << "Q01" << int(S::Accepted) << "";
        QTest::newRow("nothing typed") << 5 << QStringList{} << "" << int(S::Empty) << "";
    }

    // Redeem gets the bill's coupons from the caller rather than from XFTicket, so these cases
    // need no stored rows.
    void redeem()
    {
        QFETCH(int, ticketNum);
        QFETCH(QStringList, onBill);
        QFETCH(QString, number);
        QFETCH(int, status);
        QFETCH(QString, messageId);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY2(f.build(t.db()), qPrintable(t.db().lastError()));

        const auto r = Coupons::Redeem(t.db(), clock, ticketNum, held(onBill), number);
        // A refusal is not an error: the reason is in status and messageId, and error stays empty.
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.messageId, messageId);
        // Only Q01 and Q02 are accepted in the rows above, so a choice between two values covers
        // name and money. Both must come from B_Ticket, as the call passes just the number.
        if (r.status == Coupons::RedeemStatus::Accepted) {
            QCOMPARE(r.row.id, number);
            QCOMPARE(r.row.name, number == "Q01" ? QString("券50") : QString("券20"));
            QCOMPARE(r.row.money, number == "Q01" ? M("50") : M("20"));
        }
        QVERIFY(usedCoupons(t.db()) == QStringList{"Q03"}); // redeeming marks nothing
    }

    // The closing transaction of a paid bill or a charge writes the coupon rows
    // and marks the coupons used; a close that rolls back leaves both untouched.
    void markedWithTheClose_data()
    {
        QTest::addColumn<QString>("close");
        // For "pay" this decides whether the test commits; for the charges it says whether Charge
        // is expected to go through.
        QTest::addColumn<bool>("commit");
        QTest::newRow("paid bill") << "pay" << true;
        QTest::newRow("paid bill rolled back") << "pay" << false;
        QTest::newRow("charge") << "charge" << true;
        QTest::newRow("charge, stored rows") << "charge-stored" << true;
        QTest::newRow("charge refused") << "charge-refused" << false;
    }

    // The paid bill is played step by step in a transaction of the test's own, while the charge
    // cases call the whole ChargeAccount::Charge. Both end in the same checks on the tables.
    void markedWithTheClose()
    {
        QFETCH(QString, close);
        QFETCH(bool, commit);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));

        if (close == "pay") {
            Transaction tx(db);
            QVERIFY(tx.isActive());
            QVERIFY(db.exec("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?", {f.bill}));
            // The write joins the caller's transaction and leaves the commit to it, which is why a
            // rollback can undo rows and marks together.
            const auto m = Coupons::WriteBillCoupons(db, tx, f.bill, "B200", redeemed());
            QVERIFY2(m.ok, qPrintable(m.error));
            QCOMPARE(m.marked, 2);
            if (commit)
                QVERIFY(tx.commit());
            // else the guard rolls back, as the close does on an error
        } else {
            ChargeAccount::Request req;
            req.billId = f.bill;
            // The request's coupon list stays empty here, so the charge has to find the coupons to
            // mark in the rows already stored for the bill.
            if (close == "charge-stored") {
                for (const auto &c : redeemed())
                    QVERIFY(db.exec("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, T_Name, Money) VALUES"
                                    " ('B200', ?, ?, ?, ?)",
                                    {f.bill, c.id, c.name, c.money.toDb()}));
            } else {
                req.coupons = redeemed();
            }
            // The limit is one below the bill's 40, and OverLimit is expected even though the
            // request carries coupons worth 70.
            if (close == "charge-refused")
                QVERIFY(db.exec("UPDATE B_Client SET GZMoney = 39 WHERE Aut_ID = ?", {f.client}));
            const auto r = ChargeAccount::Charge(db, clock, req);
            QCOMPARE(r.status, commit ? ChargeAccount::Status::Charged : ChargeAccount::Status::OverLimit);
        }
        // No transaction may be left open, or the reads below could show changes that are not yet
        // final.
        QCOMPARE(db.transactionDepth(), 0);

        // Q03 appears in both lists because the fixture creates it as used.
        const QStringList expectUsed = commit ? QStringList{"Q01", "Q02", "Q03"} : QStringList{"Q03"};
        QCOMPARE(usedCoupons(db), expectUsed);
        const auto stored = Coupons::LoadBillCoupons(db, QStringLiteral("B200"));
        QVERIFY(stored);
        const int expectRows = (commit || close == "charge-stored") ? 2 : 0;
        QCOMPARE(stored->size(), expectRows);
        if (expectRows) {
            QCOMPARE(stored->at(0).id, QString("Q01"));
            QCOMPARE(Coupons::Total(*stored), M("70"));
        }
    }

    // Writing the rows again replaces them; a coupon voided meanwhile is passed
    // over and reported; one used meanwhile (by another bill) fails the write,
    // naming it, so the caller cannot commit; outside a transaction nothing is written.
    void rewriteAndPassOver()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        // An older row for Q07, which the next successful write has to replace.
        QVERIFY(db.exec("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, T_Name, Money) VALUES ('B200', ?, 'Q07', '券10', 10)",
                        {f.bill}));

        {
            // Rolled back at once, the guard still exists but is no longer active, and the write
            // must refuse it.
            Transaction outside(db);
            outside.rollback();
            const auto m = Coupons::WriteBillCoupons(db, outside, f.bill, "B200", redeemed());
            QVERIFY(!m.ok);
        }
        // Still the one old row: the refused call neither removed it nor added the new ones.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket", {}), 1);

        QVERIFY(db.exec("UPDATE B_Ticket SET isOver = 1 WHERE TID = 'Q02'"));
        {
            Transaction tx(db);
            const auto m = Coupons::WriteBillCoupons(db, tx, f.bill, "B200", redeemed());
            QVERIFY2(m.ok, qPrintable(m.error));
            // Only Q01 is marked. Q02 was voided just before, which does not fail the write, so
            // the commit below is allowed.
            QCOMPARE(m.marked, 1);
            QCOMPARE(m.passedOver, QStringList{"Q02"});
            QVERIFY(m.usedElsewhere.isEmpty());
            QVERIFY(tx.commit());
        }
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE T_ID = 'Q07'", {}), 0);
        // Two rows against one marked coupon: the passed-over Q02 is still recorded on the bill.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE XFMasterAut_ID = ?", {f.bill}), 2);
        // A coupon whose row is replaced without having been marked stays free for another bill.
        QCOMPARE(intOf(db, "SELECT isUse FROM B_Ticket WHERE TID = 'Q07'", {}), 0);

        // Q03 is used already: the write fails whole, even after marking Q07.
        {
            // There is no commit in this block, so leaving it rolls back whatever the failed write
            // had done.
            Transaction tx(db);
            const QVector<CouponRow> rows{CouponRow{"Q07", "券10", M("10")}, CouponRow{"Q03", "券30", M("30")}};
            const auto m = Coupons::WriteBillCoupons(db, tx, f.bill, "B200", rows);
            QVERIFY(!m.ok);
            QCOMPARE(m.usedElsewhere, QStringList{"Q03"});
            QVERIFY(m.passedOver.isEmpty());
        }
        QCOMPARE(db.transactionDepth(), 0);
        // Q07 is missing because its mark was undone, and the two rows counted next are those of
        // the earlier commit, Q01 and Q02.
        QCOMPARE(usedCoupons(db), (QStringList{"Q01", "Q03"}));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE XFMasterAut_ID = ?", {f.bill}), 2);
        QCOMPARE(Coupons::usedElsewhereMessageId(), QString("1321"));
    }

    // The database itself refuses a second coupon with the same number. Blank numbers are exempt:
    // the first statement stores two of them.
    void uniqueCouponNumber()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, Money) VALUES ('A1', 5), ('', 5), ('', 6)"));
        QVERIFY(!db.exec("INSERT INTO B_Ticket (TID, Money) VALUES ('A1', 7)"));
    }

    // Two stations close two bills that both hold coupon Q01. The first has
    // marked it and not yet committed when the second gets to it; the second
    // waits, then finds it used and is refused whole: exactly one bill carries
    // the coupon. The second station closes or charges.
    void oneCouponTwoStations_data()
    {
        QTest::addColumn<bool>("charge");
        QTest::newRow("second station closes") << false;
        QTest::newRow("second station charges") << true;
    }
    // The second station runs in its own thread because it is expected to block inside the
    // database while this thread holds the first transaction open.
    void oneCouponTwoStations()
    {
        QFETCH(bool, charge);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY2(f.build(db), qPrintable(db.lastError()));
        const qint64 plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)", {});
        const qint64 mode = insertId(db, "INSERT INTO B_XF (XWay) VALUES ('大厅')", {});
        QVERIFY(plan && mode && db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1)"));
        // Numbers and tables match the loop below: its first pass creates B301 at A1, its second
        // B302 at A2. Both tables start with iType 4.
        QVERIFY(db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A1', 'A1', 4, 'B301'),"
                        " ('A2', 'A2', 4, 'B302')"));
        qint64 bills[2] = {};
        for (int i = 0; i < 2; ++i) {
            bills[i] = insertId(db, "INSERT INTO XFMaster (BNo, R_ID, X_Date, B_XFAut_ID, disFAAut_ID, CAut_ID, C_Name,"
                                    " Total) VALUES (?, ?, ?, ?, ?, ?, '华丰公司', 40)",
                                {QStringLiteral("B30%1").arg(i + 1), QStringLiteral("A%1").arg(i + 1), kNow, mode,
                                 plan, f.client});
            // closeRequest loads these payment rows and fills in the first, so they must exist
            // beforehand. Created before the first transaction starts, they are also visible to
            // the second connection.
            QVERIFY(bills[i] && CheckoutClose::EnsurePaymentRows(db, bills[i]));
        }
        const QVector<CouponRow> coupon{CouponRow{"Q01", "券50", M("50")}};
        // The connection is a parameter because each station must read through its own. The
        // entered 40 equals the bill's total.
        auto closeRequest = [&](Db &on, qint64 bill) {
            CheckoutClose::CloseRequest req;
            req.billId = bill;
            req.payments = *CheckoutClose::LoadPaymentRows(on, bill);
            CheckoutClose::EnterAmount(req.payments[0], QStringLiteral("40"));
            req.coupons = coupon;
            return req;
        };

        // Station one: closed, inside a transaction it has not committed yet.
        Transaction first(db);
        QVERIFY(first.isActive());
        // Close succeeds inside the outer transaction, so its changes and the locks on them last
        // until first.commit().
        const auto one = CheckoutClose::Close(db, clock, closeRequest(db, bills[0]));
        QVERIFY2(one.ok(), qPrintable(one.error));

        // Station two, on its own connection and thread.
        std::atomic<bool> done{false};
        // These plain variables are written by the second thread and read only after join, which
        // makes them visible here; done is read earlier and is therefore atomic.
        int status = -1;
        QString messageId, error;
        QStringList used;
        std::thread second([&] {
            // Opened inside the thread, since a Qt SQL connection may be used only by the thread
            // that created it.
            zq::Db other;
            if (other.open(t.params())) {
                if (charge) {
                    ChargeAccount::Request req;
                    req.billId = bills[1];
                    req.coupons = coupon;
                    const auto r = ChargeAccount::Charge(other, clock, req);
                    status = int(r.status);
                    messageId = r.messageId;
                    used = r.couponsUsedElsewhere;
                    error = r.error;
                } else {
                    const auto r = CheckoutClose::Close(other, clock, closeRequest(other, bills[1]));
                    status = int(r.status);
                    messageId = r.messageId;
                    used = r.couponsUsedElsewhere;
                    error = r.error;
                }
            } else {
                error = other.lastError();
            }
            // Set on every path, a failed open included, so a station that never reached the
            // coupon is not taken for one that waited.
            done = true;
        });
        QThread::msleep(400);
        // Sampled before the commit, because the commit is what lets the second station go on and
        // finish.
        const bool waited = !done;
        QVERIFY(first.commit());
        second.join();
        QVERIFY(waited);
        // A refusal over a used coupon may carry an error text too, so a text counts as a failure
        // only when no coupon is named.
        QVERIFY2(error.isEmpty() || !used.isEmpty(), qPrintable(error));
        QCOMPARE(status, charge ? int(ChargeAccount::Status::CouponUsed) : int(CheckoutClose::Status::CouponUsed));
        QCOMPARE(messageId, QStringLiteral("1321"));
        QCOMPARE(used, QStringList{"Q01"});

        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE T_ID = 'Q01'", {}), 1);
        // The single remaining row must belong to the station that marked the coupon first.
        QCOMPARE(intOf(db, "SELECT XFMasterAut_ID FROM XFTicket WHERE T_ID = 'Q01'", {}), int(bills[0]));
        QCOMPARE(intOf(db, "SELECT isUse FROM B_Ticket WHERE TID = 'Q01'", {}), 1);
        // The second bill: nothing written, its table still occupied.
        QCOMPARE(intOf(db, "SELECT isFinish + isGD FROM XFMaster WHERE Aut_ID = ?", {bills[1]}), 0);
        // The payment rows made during setup remain; what must be absent is an amount in them.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ? AND PTotal IS NOT NULL",
                       {bills[1]}),
                 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang", {}), 0);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A2'", {}), 4);
        // The first bill's close did reach its table, taking A1 from 4 to 6, while A2 above keeps
        // its 4.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A1'", {}), 6);
    }

    // The gift is worth 200, so 200 is just enough and 199.99 is not. The first row is refused
    // despite a receivable of 500: an open bill fails before its amount can help, unless gathLW is
    // set.
    void giveGift_data()
    {
        QTest::addColumn<bool>("gathLW");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("messageId");

        using S = Coupons::GiftStatus;
        QTest::newRow("open bill without GathLW") << false << false << "500" << int(S::NotPaid) << "1096";
        QTest::newRow("open bill with GathLW") << true << false << "200" << int(S::Added) << "";
        QTest::newRow("closed bill") << false << true << "200" << int(S::Added) << "";
        QTest::newRow("receivable below the gift") << false << true << "199.99" << int(S::BelowValue) << "1079";
    }

    void giveGift()
    {
        QFETCH(bool, gathLW);
        QFETCH(bool, closed);
        QFETCH(QString, receivable);
        QFETCH(int, status);
        QFETCH(QString, messageId);

        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 gift = insertId(db, "INSERT INTO B_LW (L_ID, L_Name, Total) VALUES ('L1', '红酒', 200)", {});
        QVERIFY(gift != 0);

        // The bill's state and receivable are passed in as values, so no bill has to exist in the
        // database.
        const auto r = Coupons::GiveGift(db, clock, gathLW, closed, M(receivable), gift, "B200");
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.messageId, messageId);
        if (r.status == Coupons::GiftStatus::Added) {
            QCOMPARE(r.row.giftId, gift);
            QCOMPARE(r.row.name, QString("红酒"));
            QCOMPARE(r.row.amount, Money::fromInt(1));
            QCOMPARE(r.row.billNo, QString("B200"));
            QCOMPARE(r.row.made, kNow);
            // Giving a gift only prepares a row with quantity 1 and the clock's time; SaveGifts is
            // what stores it.
            QVERIFY(!r.row.saved());
        }
    }

    // "确认发放" inserts new rows, deletes removed ones; a saved row keeps its quantity.
    void saveGifts()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // Totals of 0 let every gift pass with a receivable of nothing. The third has isStop set
        // and must not be listed, hence the two expected below.
        QVERIFY(db.exec("INSERT INTO B_LW (L_ID, L_Name, Total, isStop) VALUES ('L1', '红酒', 0, 0), ('L2', '鲜花', 0, 0),"
                        " ('L3', '停用', 0, 1)"));
        const auto gifts = Coupons::GiftList(db);
        QVERIFY(gifts);
        QCOMPARE(gifts->size(), 2);

        QVector<GiftRow> rows;
        for (const auto &g : *gifts) {
            const auto r = Coupons::GiveGift(db, clock, true, false, Money(), g.id, "B200");
            QCOMPARE(r.status, Coupons::GiftStatus::Added);
            rows.append(r.row);
        }
        QVERIFY(Coupons::SetGiftQuantity(rows[1], "3"));
        // The quantity must be written in digits; a Chinese numeral is refused and the 3 set
        // before stays.
        QVERIFY(!Coupons::SetGiftQuantity(rows[1], "三"));
        QString error;
        QVERIFY2(Coupons::SaveGifts(db, "B200", rows, &error), qPrintable(error));
        // SaveGifts updates the caller's rows in place, and from then on their quantity is fixed.
        QVERIFY(rows[0].saved() && rows[1].saved());
        QVERIFY(!Coupons::SetGiftQuantity(rows[1], "5"));

        // Dropping the saved 红酒 row from the list is what tells the next save to delete it. The
        // same gift is then added as a new row, so one save has to delete, keep and insert.
        rows.removeFirst();
        rows.append(Coupons::GiveGift(db, clock, true, false, Money(), gifts->at(0).id, "B200").row);
        QVERIFY2(Coupons::SaveGifts(db, "B200", rows, &error), qPrintable(error));

        const auto stored = Coupons::LoadGifts(db, "B200");
        QVERIFY(stored);
        QCOMPARE(stored->size(), 2);
        // The kept row now comes first, still with quantity 3, and the new 红酒 row follows under
        // the id that the save gave it.
        QCOMPARE(stored->at(0).name, QString("鲜花"));
        QCOMPARE(stored->at(0).amount, M("3"));
        QCOMPARE(stored->at(1).name, QString("红酒"));
        QCOMPARE(stored->at(1).id, rows[1].id);
        QCOMPARE(stored->at(1).made, kNow);
    }
};

ZQ_TEST_MAIN(TestDbCoupons)
#include "tst_db_coupons.moc"
