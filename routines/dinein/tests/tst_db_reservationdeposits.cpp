/*
 * Checks how a reservation's deposit is refunded, from finding the reservation to undoing the
 * refund. A refund runs in two steps: draftRefund checks the reservation and takes a serial, and
 * saveRefund checks again, writes a refund row with IOType -1 into C_Order and sets isReturn on
 * the reservation. undoRefund deletes that row and clears the flag, so flag and row have to agree
 * after every step. The tests read both straight from the table, and the last one runs the steps
 * over two connections to show which station wins.
 */
#include "Clock.h"
#include "Db.h"
#include "ReservationDeposits.h"
#include "ReservationFixture.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::dinein;
using namespace resvfix;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::TestDb;
using Outcome = DepositResult::Outcome;

namespace {

// Saved refunds have to carry this name and this user id, so both are compared with the row
// written.
const DepositOperator kOp{7, QStringLiteral("收银员小李")};

QDateTime at(int day, int h, int m = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(h, m));
}

// The reservations every search case looks at.
void seedSearch(Db &db)
{
    // One Reservation serves all the rows. The lambda sets each field that differs between them on
    // every call, so nothing carries over from the row before; only the arrival is shared, and the
    // searches go by the entered time instead.
    Reservation r;
    r.arrival = at(20, 19);
    auto add = [&](const QString &cno, const QString &name, const QString &hand, const QString &tel,
                   const QString &deposit, const QDateTime &entered, int payGath = 0, int isReturn = 0,
                   std::optional<int> io = std::nullopt) {
        r.cno = cno;
        r.name = name;
        r.handNo = hand;
        r.tel = tel;
        r.deposit = deposit;
        r.entered = entered;
        r.isPayGath = payGath;
        r.isReturn = isReturn;
        r.ioType = io;
        QVERIFY(addReservation(db, r) > 0);
    };
    add("C001", "王先生", "H1", "13800001111", "200", at(10, 9));
    add("C002", "李%女士", "H_2", "021-555", "100", at(15, 23, 30));    // late on the to-day
    add("C003", "赵先生", "H3", "", "300", at(12, 10), 1);              // counts toward the bill
    add("C004", "钱先生", "H4", "", "300", at(12, 10), 0, 1);           // refunded
    add("C005", "王先生", "", "", "200", at(12, 11), 0, 1, -1);         // a refund row
    // Entered at midnight sharp, the first moment after the 15th. Together with C002 at 23:30 it
    // pins the end of a to-day from both sides.
    add("C006", "张先生", "H6", "", "0", at(16, 0));                    // no deposit, the next day
}

// Counts over the whole table, which works because every test has a database of its own.
int refundRows(Db &db)
{
    return intOf(db, "SELECT COUNT(*) FROM C_Order WHERE IOType = -1");
}

int isReturn(Db &db, qint64 id)
{
    return intOf(db, "SELECT isReturn FROM C_Order WHERE Aut_ID = ?", {id});
}

// Makes the second station give up quickly when the first holds the write lock.
void shortLockWait(Db &db)
{
    // Both settings belong to one connection, so only the station passed in gives up early. SQLite
    // takes 50 milliseconds, the other engine 200.
    if (db.engine() == Engine::SQLite)
        QVERIFY(db.execRaw(QStringLiteral("PRAGMA busy_timeout = 50")));
    else
        QVERIFY(db.execRaw(QStringLiteral("SET lock_timeout = '200ms'")));
}

} // namespace

// The clock is a member, so a test that moves it changes the time for the tests and data rows that
// run after it. Its start, 15 December 18:05, gives the serials their date part 261215.
class TestReservationDeposits : public QObject {
    Q_OBJECT

    FixedClock clock{at(15, 18, 5)};

private slots:
    void searchReservations_data()
    {
        QTest::addColumn<QString>("cno");
        QTest::addColumn<QString>("hand");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("found");
        const QDate d1(2026, 12, 1), d15(2026, 12, 15), d16(2026, 12, 16);
        // Five reservations were entered by the 15th, but C003 counts toward the bill, C004 is
        // refunded already and C005 is itself a refund row, which leaves C001 and C002.
        QTest::newRow("refundable only") << "" << "" << "" << "" << d1 << d15 << "C001,C002";
        QTest::newRow("to-day counts whole") << "" << "" << "" << "" << d15 << d15 << "C002";
        QTest::newRow("zero deposit listed") << "" << "" << "" << "" << d16 << d16 << "C006";
        QTest::newRow("serial, any case") << "c00" << "" << "" << "" << d1 << d16 << "C001,C002,C006";
        // If % reached the database as a wildcard, C001 and C006 would match too. Only the name of
        // C002 contains a real percent sign, and the next row does the same for the underscore in
        // its H_2.
        QTest::newRow("% typed is a percent sign") << "" << "" << "%" << "" << d1 << d16 << "C002";
        QTest::newRow("_ typed is an underscore") << "" << "_" << "" << "" << d1 << d16 << "C002";
        QTest::newRow("telephone part") << "" << "" << "" << "0000" << d1 << d16 << "C001";
        // Filters narrow each other: a row has to satisfy all of them, and an empty one, as in the
        // rows above, restricts nothing.
        QTest::newRow("all filters together") << "C00" << "H" << "王" << "138" << d1 << d16 << "C001";
        QTest::newRow("quote is plain text") << "'" << "" << "" << "" << d1 << d16 << "";
    }
    void searchReservations()
    {
        QFETCH(QString, cno);
        QFETCH(QString, hand);
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, found);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        seedSearch(t.db());
        QString error;
        // The criteria are filled by position, four strings in a row with hand before name. Two of
        // them swapped would still compile and would search the wrong columns.
        const auto rows = ReservationDeposits::searchReservations(t.db(), {cno, hand, name, tel, from, to}, &error);
        QVERIFY2(rows, qPrintable(error));
        QStringList got;
        for (const RefundableReservation &r : *rows)
            got << r.cno;
        QCOMPARE(got.join(','), found);
    }

    // Saving a refund of a 200 deposit: the amount and the reservation's state decide.
    void saveRefund_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("payGath");
        QTest::addColumn<int>("returned");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("whole deposit") << "200" << 0 << 0 << int(Outcome::Done) << "1029";
        // A refund of a part closes the deposit as a whole: the reservation gets isReturn 1 just
        // as for the full 200, so the rest cannot be refunded afterwards.
        QTest::newRow("part of it") << "80.5" << 0 << 0 << int(Outcome::Done) << "1029";
        QTest::newRow("zero") << "0" << 0 << 0 << int(Outcome::Refused) << "1148";
        QTest::newRow("negative") << "-5" << 0 << 0 << int(Outcome::Refused) << "1460";
        // One ten-thousandth above the deposit is already too much, while the equal amount in the
        // first row passes. Negative and excessive amounts share message 1460; zero has its own.
        QTest::newRow("above the deposit") << "200.0001" << 0 << 0 << int(Outcome::Refused) << "1460";
        QTest::newRow("counts toward the bill") << "200" << 1 << 0 << int(Outcome::Refused) << "1461";
        // The amount of 50 would be fine by itself, so the refusal can come only from the
        // reservation's state.
        QTest::newRow("already refunded") << "50" << 0 << 1 << int(Outcome::Refused) << "1461";
    }
    void saveRefund()
    {
        QFETCH(QString, amount);
        QFETCH(int, payGath);
        QFETCH(int, returned);
        QFETCH(int, outcome);
        QFETCH(QString, messageId);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Reservation r;
        r.arrival = at(20, 19);
        r.cno = "YD001";
        r.deposit = "200";
        r.tel = "138";
        r.status = 1;
        const qint64 id = addReservation(db, r);
        QVERIFY(id > 0);
        // The draft is taken while the deposit is still refundable, and the flags of the data row
        // are written after it. That way a refusal shows that saveRefund reads the stored
        // reservation again and does not rely on the draft.
        const DepositResult draft = ReservationDeposits::draftRefund(db, clock, id, kOp);
        QVERIFY2(draft.ok(), qPrintable(draft.error + draft.messageId));
        QCOMPARE(draft.refund.amount, money("200"));
        QCOMPARE(draft.refund.refundOf, QString("YD001"));
        QVERIFY(draft.refund.cno.startsWith("YD261215"));
        QVERIFY(db.exec("UPDATE C_Order SET isPayGath = ?, isReturn = ? WHERE Aut_ID = ?", {payGath, returned, id}));

        DepositResult attempt;
        DepositRefund refund = draft.refund;
        refund.amount = money(amount);
        refund.handNo = "H9";
        refund.remark = "客人改期";
        // One minute passes between draft and save, so the row's ODate tells the two apart: it
        // must be 18:06, the time of saving, and not 18:05.
        clock.advance(60);
        const DepositResult res = ReservationDeposits::saveRefund(db, clock, refund, kOp);
        QVERIFY2(int(res.outcome) == outcome, qPrintable(res.error + res.messageId));
        QCOMPARE(res.messageId, messageId);
        // A finished refund sets the flag to 1; a refused one has to leave the value the data row
        // put there, which is 1 for the reservation refunded before.
        QCOMPARE(isReturn(db, id), outcome == int(Outcome::Done) ? 1 : returned);
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE Aut_ID = ?", {id}), 1);
        QCOMPARE(moneyOf(db, "SELECT DPay FROM C_Order WHERE Aut_ID = ?", {id}), money("200"));
        if (outcome != int(Outcome::Done)) {
            QCOMPARE(refundRows(db), 0);
            return;
        }
        // Reading by the new id together with IOType -1 shows that the id handed back belongs to
        // the refund row and not to the reservation. The comparisons below go by column position,
        // so a column added in the middle of the SELECT shifts them.
        const auto row = db.firstRow("SELECT CType, isReturn, CBNo, DPay, CName, Tel, C_ID, Remark, ODate, DDate,"
                                     " operator, GathUID, GathName, CNo FROM C_Order WHERE Aut_ID = ? AND IOType = -1",
                                     {res.refund.id});
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(0).toString(), QString("退订"));
        QCOMPARE(row->value(1).toInt(), 1);
        QCOMPARE(row->value(2).toString(), QString("YD001"));
        QCOMPARE(Money::fromDb(row->value(3)), money(amount));
        QCOMPARE(row->value(4).toString(), r.name);
        QCOMPARE(row->value(5).toString(), QString("138"));
        QCOMPARE(row->value(6).toString(), QString("H9"));
        QCOMPARE(row->value(7).toString(), QString("客人改期"));
        QCOMPARE(dates::fromDb(row->value(8)), at(15, 18, 6));
        // DDate is not the time of the refund but noon of its day.
        QCOMPARE(dates::fromDb(row->value(9)), at(15, 12));
        QCOMPARE(row->value(10).toString(), kOp.name);
        QCOMPARE(row->value(11).toLongLong(), kOp.userId);
        QCOMPARE(row->value(13).toString(), draft.refund.cno);
        // Takes back the minute added above, as the clock outlives this data row.
        clock.set(at(15, 18, 5));
    }

    void draftRefused_data()
    {
        QTest::addColumn<QString>("cno");
        QTest::addColumn<int>("payGath");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("no serial") << "" << 0 << "1462";
        QTest::newRow("counts toward the bill") << "YD1" << 1 << "1461";
    }
    void draftRefused()
    {
        QFETCH(QString, cno);
        QFETCH(int, payGath);
        QFETCH(QString, messageId);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Reservation r;
        r.arrival = at(20, 19);
        r.cno = cno;
        r.deposit = "100";
        r.isPayGath = payGath;
        const qint64 id = addReservation(t.db(), r);
        // LastID in D_BID is the last serial handed out for C_Order. It has to be the same after
        // the call: a refused draft must not use up a number.
        const int lastId = intOf(t.db(), "SELECT LastID FROM D_BID WHERE BillType = 'C_Order'");
        const DepositResult d = ReservationDeposits::draftRefund(t.db(), clock, id, kOp);
        QCOMPARE(int(d.outcome), int(Outcome::Refused));
        QCOMPARE(d.messageId, messageId);
        QCOMPARE(intOf(t.db(), "SELECT LastID FROM D_BID WHERE BillType = 'C_Order'"), lastId);
    }

    // Undo deletes the refund and reopens the deposit; an undo of a refund that
    // is gone writes nothing, even when the deposit was refunded again since.
    void undoRefund()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Reservation r;
        r.arrival = at(20, 19);
        r.cno = "YD002";
        r.deposit = "300";
        const qint64 id = addReservation(db, r);
        auto refundOnce = [&] {
            const DepositResult d = ReservationDeposits::draftRefund(db, clock, id, kOp);
            return ReservationDeposits::saveRefund(db, clock, d.refund, kOp);
        };
        const DepositResult first = refundOnce();
        QVERIFY(first.ok());
        QVERIFY(ReservationDeposits::undoRefund(db, first.refund.id).ok());
        QCOMPARE(refundRows(db), 0);
        QCOMPARE(isReturn(db, id), 0);

        const DepositResult second = refundOnce();
        QVERIFY(second.ok());
        // The first refund's row is gone, but the reservation is marked refunded again by the
        // second. An undo that cleared the flag without finding its own row would reopen a deposit
        // that still has a refund row.
        const DepositResult stale = ReservationDeposits::undoRefund(db, first.refund.id);
        QCOMPARE(int(stale.outcome), int(Outcome::Refused));
        QCOMPARE(stale.messageId, QString("1463"));
        QCOMPARE(isReturn(db, id), 1);
        QCOMPARE(refundRows(db), 1);
        // Only refund rows are undone: the reservation itself is never deleted.
        QCOMPARE(int(ReservationDeposits::undoRefund(db, id).outcome), int(Outcome::Refused));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE Aut_ID = ?", {id}), 1);
    }

    // Refund rows between two dates (the to-day whole), newest first.
    void searchRefunds()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QStringList cnos;
        // The refunds fall on the 14th, 15th and 16th, each at 23:59, by moving the clock before
        // the draft. A search up to the 15th must still find the second, late as it is, and leave
        // out YD102.
        for (int i = 0; i < 3; ++i) {
            Reservation r;
            r.arrival = at(20, 19);
            r.cno = QStringLiteral("YD10%1").arg(i);
            r.deposit = "50";
            const qint64 id = addReservation(db, r);
            clock.set(at(14 + i, 23, 59));
            const DepositResult d = ReservationDeposits::draftRefund(db, clock, id, kOp);
            QVERIFY(ReservationDeposits::saveRefund(db, clock, d.refund, kOp).ok());
            cnos << d.refund.refundOf;
        }
        clock.set(at(15, 18, 5));
        const auto rows = ReservationDeposits::searchRefunds(db, QDate(2026, 12, 14), QDate(2026, 12, 15));
        QVERIFY(rows);
        QStringList got;
        for (const DepositRefund &r : *rows)
            got << r.refundOf;
        QCOMPARE(got, (QStringList{"YD101", "YD100"}));
        QCOMPARE(rows->first().amount, money("50"));
        QCOMPARE(rows->first().operatorName, kOp.name);
    }

    // Two stations refund the same deposit: one refund row, whoever comes second
    // is refused, and a station blocked by the other's write writes nothing.
    void twoStationsRefund()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &a = t.db();
        Reservation r;
        r.arrival = at(20, 19);
        r.cno = "YD003";
        r.deposit = "200";
        const qint64 id = addReservation(a, r);
        auto bConn = t.openAnother();
        QVERIFY(bConn && bConn->isOpen());
        Db &b = *bConn;
        shortLockWait(b);
        // Both drafts succeed because a draft does not mark the deposit as taken. Each uses its
        // own serial, so the two stations could not collide on CNo, and saveRefund has to stop the
        // second refund.
        const DepositResult draftA = ReservationDeposits::draftRefund(a, clock, id, kOp);
        const DepositResult draftB = ReservationDeposits::draftRefund(b, clock, id, {8, "小张"});
        QVERIFY(draftA.ok() && draftB.ok());
        QVERIFY(draftA.refund.cno != draftB.refund.cno);
        {
            // The outer transaction keeps the first station's write uncommitted and its lock held.
            // Without it that save would be committed at once, and the other station would be
            // refused instead of blocked.
            Transaction txA(a);
            QVERIFY(ReservationDeposits::saveRefund(a, clock, draftA.refund, kOp).ok());
            const DepositResult blocked = ReservationDeposits::saveRefund(b, clock, draftB.refund, {8, "小张"});
            // Blocked means Failed with 1030, not Refused: the station could not do its work and
            // may try again. The depth of 0 shows that it left no transaction open behind it.
            QCOMPARE(int(blocked.outcome), int(Outcome::Failed));
            QCOMPARE(blocked.messageId, QString("1030"));
            QCOMPARE(b.transactionDepth(), 0);
            QVERIFY(txA.commit());
        }
        // The same draft is tried again after the commit. Now the lock is free, the stored flag
        // can be read, and the answer is about the state of the deposit, 1461.
        const DepositResult late = ReservationDeposits::saveRefund(b, clock, draftB.refund, {8, "小张"});
        QCOMPARE(int(late.outcome), int(Outcome::Refused));
        QCOMPARE(late.messageId, QString("1461"));
        QCOMPARE(refundRows(a), 1);
        QCOMPARE(intOf(a, "SELECT COUNT(*) FROM C_Order WHERE IOType = -1 AND CNo = ?", {draftA.refund.cno}), 1);

        // Two undos of that refund: the second finds it gone.
        const qint64 refundId = intOf(a, "SELECT Aut_ID FROM C_Order WHERE IOType = -1");
        QVERIFY(ReservationDeposits::undoRefund(a, refundId).ok());
        QCOMPARE(ReservationDeposits::undoRefund(b, refundId).messageId, QString("1463"));
        QCOMPARE(isReturn(a, id), 0);
    }
};

ZQ_TEST_MAIN(TestReservationDeposits)
#include "tst_db_reservationdeposits.moc"
