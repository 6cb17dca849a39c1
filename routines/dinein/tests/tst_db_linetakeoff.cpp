/*
 * Exercises taking quantities off a bill line as gift, return or void: the upper limit of each
 * kind, and what one change writes. Apart from the pure calculation of the limit, each test
 * creates its own database, fills it through Fixture and passes a TakeOffRequest to
 * LineTakeOff::Apply with a fixed clock and a set of options. It then rereads the line, the log
 * table and the print queue and compares them with the returned status and message id. Quantities
 * in a request are new totals for their column, not additions, which decides most of the expected
 * numbers.
 */
#include "Clock.h"
#include "DbValues.h"
#include "LineTakeOff.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace zq;
using namespace zq::dinein;
using zqtest::TestDb;

namespace {

// A function pointer carries no default arguments, so calls through these names pass every
// argument, even an empty value list.
constexpr auto m = &zqtest::money;
constexpr auto insert = &zqtest::insertId;
const QDateTime kNow(QDate(2026, 5, 1), QTime(19, 0));

// One open bill at A01 with a fish line: 4 ordered, 1 already returned, prices
// 20 (sale and list), surcharge 2, extra 1; the dish prints in the hot kitchen.
struct Fixture {
    // Ids stay 0 until make() has run. The second bill has an identical line, which lets a test
    // pair one bill with the line of the other.
    qint64 bill = 0, line = 0, otherBill = 0, otherLine = 0;
    bool make(Db &db)
    {
        // Department and dish come first because the print row refers to both of their ids.
        const qint64 dep = insert(db, QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint)"
                                                     " VALUES ('01', '热菜部', 'HotMain', '')"), {});
        const qint64 dish = insert(db, QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1) VALUES ('001', '水煮鱼', '份')"), {});
        const qint64 print = insert(db, QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID,"
                                                       " MName) VALUES (?, '001', '水煮鱼', ?, '热菜部')"),
                                    {dish, dep});
        const QString billSql = QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, isFinish)"
                                               " VALUES (?, ?, ?, ?, 0)");
        bill = insert(db, billSql, {"B100", "A01", QStringLiteral("一号台"), kNow.addSecs(-3600)});
        otherBill = insert(db, billSql, {"B101", "A02", QStringLiteral("二号台"), kNow.addSecs(-3600)});
        // With 4 ordered, 0 given, 1 returned and 0 voided, the limits are 4 - 1 - 0 = 3 for a
        // gift, 4 - 0 - 0 = 4 for a return and 4 - 0 - 1 = 3 for a void. The tables below rest on
        // these numbers.
        const QString lineSql = QStringLiteral(
            "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, SongAmount, TuiAmount,"
            " FeiAmount, SPrice, YPrice, JPrice, AddPrice, Total, XDate, isPrint, PrintType)"
            " VALUES (?, 1, ?, '001', '水煮鱼', '份', 4, 0, 1, 0, 20, 20, 2, 1, 80, ?, 1, 3)");
        line = insert(db, lineSql, {bill, dish, kNow.addSecs(-3000)});
        otherLine = insert(db, lineSql, {otherBill, dish, kNow.addSecs(-3000)});
        // Any insert that failed left a 0, which makes the whole setup count as failed.
        return dep && dish && print && bill && otherBill && line && otherLine;
    }
};

// Returns an empty record when the query fails or the line is gone. The record is a copy and stays
// valid after the query object ends.
QSqlRecord lineRow(Db &db, qint64 id)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT * FROM XFDetail WHERE Aut_ID = ?"), {id}, &q) || !q.next())
        return {};
    return q.record();
}

Money col(const QSqlRecord &r, const char *name)
{
    return Money::fromDb(r.value(QLatin1String(name)));
}

int count(Db &db, const char *table)
{
    // A table name cannot be a bound value, so it is put into the SQL text itself; callers pass
    // literals only.
    return zqtest::intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
}

// With both options on, a return or void that grows queues two rows, the ticket and the notice. A
// default Options object queues neither, as optionsOffQueueNothing shows.
core::Options bothOn()
{
    core::Options o;
    o.ZFZHCB = true;
    o.BFTDL = true;
    return o;
}

} // namespace

class TestLineTakeOff : public QObject {
    Q_OBJECT

private slots:
    void maximumLeavesTheOtherTwo_data()
    {
        // The kind travels as an int and is cast back in the test, so the column needs no
        // registered enum type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // Amount 5, given 1, returned 1.5, voided 3: the others can exceed the amount.
        QTest::newRow("gift") << int(TakeOffKind::Gift) << "0.5";
        // Each limit is the amount less the other two columns, and the kind's own column does not
        // count: return 5 - 1 - 3 = 1, void 5 - 1 - 1.5 = 2.5, gift 5 - 1.5 - 3 = 0.5.
        QTest::newRow("return") << int(TakeOffKind::Return) << "1";
        QTest::newRow("void") << int(TakeOffKind::Void) << "2.5";
    }
    void maximumLeavesTheOtherTwo()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(LineTakeOff::maximum(m("5"), m("1"), m("1.5"), m("3"), TakeOffKind(kind)).toPlainString(), expected);
        // Nothing left is a maximum of 0, never below.
        QCOMPARE(LineTakeOff::maximum(m("1"), m("1"), m("1"), m("1"), TakeOffKind(kind)), Money());
    }

    void applyTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");       // empty: the whole rest
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("stored");      // the column afterwards
        QTest::addColumn<bool>("pricesZeroed");
        QTest::addColumn<int>("queued");          // S_PrintList rows
        QTest::addColumn<QString>("ticketAmount"); // the change ticket's quantity
        using S = TakeOffResult::Status;
        // One of the 3 possible is given, so dishes remain to be billed and the prices stay. Gifts
        // queue nothing even with both options on.
        QTest::newRow("gift part") << int(TakeOffKind::Gift) << "1" << int(S::Done) << "" << "1" << false << 0 << "";
        // An empty entry takes the limit, 4 - 1 = 3. Nothing is left to bill on the line, so its
        // prices become zero.
        QTest::newRow("gift whole rest") << int(TakeOffKind::Gift) << "" << int(S::Done) << "" << "3" << true << 0 << "";
        // The ticket carries what was added to the return (2), the notice returned + voided.
        QTest::newRow("return grows") << int(TakeOffKind::Return) << "3" << int(S::Done) << "" << "3" << false << 2 << "2";
        // The void column starts at 0, so the whole 3 is new and the ticket shows 3.
        QTest::newRow("void whole rest") << int(TakeOffKind::Void) << "" << int(S::Done) << "" << "3" << true << 2 << "3";
        // Going from 1 back to 0 is a real change and is logged, but nothing was added to the
        // return, so the kitchen gets no print row.
        QTest::newRow("return lowered") << int(TakeOffKind::Return) << "0" << int(S::Done) << "" << "0" << false << 0 << "";
        // The entry equals the stored value: no log row, no reason on the line and no print row.
        QTest::newRow("return unchanged") << int(TakeOffKind::Return) << "1" << int(S::Unchanged) << "" << "1" << false << 0 << "";
        // 3.5 is above the gift limit of 3. Refusing leaves the column at its old 0; the entry is
        // not cut down to the limit.
        QTest::newRow("above maximum") << int(TakeOffKind::Gift) << "3.5" << int(S::Refused) << "1081" << "0" << false << 0 << "";
        QTest::newRow("negative") << int(TakeOffKind::Void) << "-1" << int(S::Refused) << "1081" << "0" << false << 0 << "";
    }
    void applyTable()
    {
        QFETCH(int, kind);
        QFETCH(QString, entry);
        QFETCH(int, status);
        QFETCH(QString, messageId);
        QFETCH(QString, stored);
        QFETCH(bool, pricesZeroed);
        QFETCH(int, queued);
        QFETCH(QString, ticketAmount);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        FixedClock clock(kNow);
        TakeOffRequest req;
        req.billId = f.bill;
        req.lineId = f.line;
        req.kind = TakeOffKind(kind);
        // Left unset, quantity means the whole rest; this is how an empty entry reaches Apply.
        if (!entry.isEmpty())
            req.quantity = m(entry);
        req.reason = QStringLiteral("王经理 客人不要了");
        req.operatorName = QStringLiteral("收银员");
        const auto r = LineTakeOff::Apply(t.db(), clock, bothOn(), req);
        QVERIFY2(int(r.status) == status, qPrintable(r.error + r.messageId));
        QCOMPARE(r.messageId, messageId);

        const QSqlRecord l = lineRow(t.db(), f.line);
        // The temporary byte array lives until the end of the full expression, so the pointer is
        // valid while col() uses it.
        QCOMPARE(col(l, LineTakeOff::columnName(TakeOffKind(kind)).toLatin1().constData()).toPlainString(), stored);
        // The four prices go to zero together or not at all.
        QCOMPARE(col(l, "SPrice").isZero(), pricesZeroed);
        QCOMPARE(col(l, "YPrice").isZero(), pricesZeroed);
        QCOMPARE(col(l, "JPrice").isZero(), pricesZeroed);
        QCOMPARE(col(l, "AddPrice").isZero(), pricesZeroed);
        // The line total is left to the next recalculation.
        QCOMPARE(col(l, "Total"), m("80"));
        QCOMPARE(count(t.db(), "S_PrintList"), queued);
        // Only Done leaves a log row and the reason on the line; Unchanged and Refused must leave
        // neither.
        const bool written = status == int(TakeOffResult::Status::Done);
        QCOMPARE(count(t.db(), "S_Log"), written ? 1 : 0);
        QCOMPARE(l.value("Remark1").toString(), written ? req.reason : QString());
        // Tells the two queued rows apart: the ticket by its PrintModel, the notice by SelPrint 1,
        // which must match exactly one kind of row with PrintType 4.
        if (!ticketAmount.isEmpty()) {
            QCOMPARE(zqtest::moneyOf(t.db(), QStringLiteral("SELECT Amount FROM S_PrintList WHERE PrintModel = 'StopBill'")),
                     m(ticketAmount));
            QCOMPARE(zqtest::intOf(t.db(), QStringLiteral("SELECT PrintType FROM S_PrintList WHERE SelPrint = 1")), 4);
        }
        if (written) {
            // Relies on the enum values 0 gift, 1 return and 2 void.
            const QString word = kind == 0 ? QStringLiteral("赠送") : kind == 1 ? QStringLiteral("退菜") : QStringLiteral("作废");
            QCOMPARE(zqtest::textOf(t.db(), QStringLiteral("SELECT sType FROM S_Log")), word);
            // The log names the new total of the column, not the difference. A return going from 1
            // to 3 is logged with 3, while its ticket shows 2.
            QCOMPARE(zqtest::textOf(t.db(), QStringLiteral("SELECT Log FROM S_Log")),
                     QStringLiteral("出品 水煮鱼 原数量 4 ") + word + QStringLiteral("数量为: ") + stored + QStringLiteral(" 操作"));
            QCOMPARE(zqtest::textOf(t.db(), QStringLiteral("SELECT R_ID FROM S_Log")), QStringLiteral("A01"));
            QCOMPARE(zqtest::textOf(t.db(), QStringLiteral("SELECT BNo FROM S_Log")), QStringLiteral("B100"));
        }
    }

    void zeroedLineCannotBeLowered()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        FixedClock clock(kNow);
        // nullopt voids the whole rest, 4 - 0 - 1 = 3, which also sets the prices to zero.
        TakeOffRequest req{f.bill, f.line, TakeOffKind::Void, std::nullopt, QStringLiteral("经理"), QStringLiteral("收银员")};
        QVERIFY(LineTakeOff::Apply(t.db(), clock, core::Options(), req).status == TakeOffResult::Status::Done);
        // Giving dishes back now would bill them at no price.
        req.quantity = m("1");
        const auto r = LineTakeOff::Apply(t.db(), clock, core::Options(), req);
        QCOMPARE(r.messageId, QStringLiteral("1407"));
        QCOMPARE(col(lineRow(t.db(), f.line), "FeiAmount"), m("3"));
    }

    void optionsOffQueueNothing()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        FixedClock clock(kNow);
        // Raises the return from 1 to 2, an increase that would queue rows if the options were on.
        const TakeOffRequest req{f.bill, f.line, TakeOffKind::Return, m("2"), QStringLiteral("经理"), QStringLiteral("收银员")};
        const auto r = LineTakeOff::Apply(t.db(), clock, core::Options(), req);
        QVERIFY(r.status == TakeOffResult::Status::Done);
        QVERIFY(!r.ticketQueued && !r.noticeQueued);
        QCOMPARE(count(t.db(), "S_PrintList"), 0);
    }

    void refusedOnAClosedBillOrAForeignLine_data()
    {
        QTest::addColumn<bool>("closeBill");
        QTest::addColumn<bool>("foreignLine");
        QTest::addColumn<QString>("messageId");
        // Each row breaks one condition only, so the message id shows which check refused.
        QTest::newRow("closed meanwhile") << true << false << "1404";
        QTest::newRow("line of another bill") << false << true << "1406";
    }
    void refusedOnAClosedBillOrAForeignLine()
    {
        QFETCH(bool, closeBill);
        QFETCH(bool, foreignLine);
        QFETCH(QString, messageId);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        if (closeBill)
            QVERIFY(t.db().exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?"), {f.bill}));
        FixedClock clock(kNow);
        const TakeOffRequest req{f.bill, foreignLine ? f.otherLine : f.line, TakeOffKind::Return, m("2"),
                                 QStringLiteral("经理"), QStringLiteral("收银员")};
        const auto r = LineTakeOff::Apply(t.db(), clock, bothOn(), req);
        QVERIFY(r.status == TakeOffResult::Status::Refused);
        QCOMPARE(r.messageId, messageId);
        // Both lines are read, because a mix-up of bill and line could write to either one.
        QCOMPARE(col(lineRow(t.db(), f.line), "TuiAmount"), m("1"));
        QCOMPARE(col(lineRow(t.db(), f.otherLine), "TuiAmount"), m("1"));
        // Neither count can be negative, so a sum of 0 means that both tables are empty.
        QCOMPARE(count(t.db(), "S_Log") + count(t.db(), "S_PrintList"), 0);
    }

    // Another station returned dishes after this one loaded the line: the gift
    // is measured against the line as it is now.
    void decidedOnTheLineAsLocked()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        auto other = t.openAnother();
        QVERIFY(other);
        FixedClock clock(kNow);
        // The limit as a dialog would have worked it out from the loaded line: 4 - 1 - 0 = 3.
        const Money loadedMax = LineTakeOff::maximum(m("4"), m("0"), m("1"), m("0"), TakeOffKind::Gift);
        QCOMPARE(loadedMax, m("3"));
        const TakeOffRequest ret{f.bill, f.line, TakeOffKind::Return, m("3"), QStringLiteral("经理甲"), QStringLiteral("甲")};
        // The other connection raises the return to 3, which lowers the gift limit to 4 - 3 - 0 =
        // 1. The gift of 3 below is then refused, although it was within the limit when loaded.
        QVERIFY(LineTakeOff::Apply(*other, clock, core::Options(), ret).status == TakeOffResult::Status::Done);
        const TakeOffRequest gift{f.bill, f.line, TakeOffKind::Gift, loadedMax, QStringLiteral("经理乙"), QStringLiteral("乙")};
        const auto r = LineTakeOff::Apply(t.db(), clock, core::Options(), gift);
        QCOMPARE(r.messageId, QStringLiteral("1081"));
        const QSqlRecord l = lineRow(t.db(), f.line);
        QCOMPARE(col(l, "SongAmount"), Money());
        QCOMPARE(col(l, "TuiAmount"), m("3"));
    }

    // A ticket that cannot be queued takes the change back with it.
    void queueFailureRollsBack()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        // Must come after make() and before Apply, so that the line is complete and only queueing
        // fails.
        QVERIFY(t.db().execRaw(QStringLiteral("ALTER TABLE S_PrintList RENAME TO S_PrintListGone")));
        FixedClock clock(kNow);
        // Voiding the whole rest changes the quantity and the prices, so the checks below can see
        // both being undone, along with the log row.
        const TakeOffRequest req{f.bill, f.line, TakeOffKind::Void, std::nullopt, QStringLiteral("经理"), QStringLiteral("收银员")};
        const auto r = LineTakeOff::Apply(t.db(), clock, bothOn(), req);
        QVERIFY(r.status == TakeOffResult::Status::DbError);
        QCOMPARE(r.messageId, QStringLiteral("1037"));
        const QSqlRecord l = lineRow(t.db(), f.line);
        QCOMPARE(col(l, "FeiAmount"), Money());
        QCOMPARE(col(l, "SPrice"), m("20"));
        QCOMPARE(count(t.db(), "S_Log"), 0);
    }
};

ZQ_TEST_MAIN(TestLineTakeOff)
#include "tst_db_linetakeoff.moc"
