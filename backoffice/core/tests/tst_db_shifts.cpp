/*
 * Drives the limited-sale counter, the business-shift lookup and menu, and the cashier-shift rules
 * against a database. Each database test opens its own TestDb, inserts rows with plain SQL, calls
 * the code under test and compares both the returned value and, for dish sales, the row left in
 * B_ChuPin. The tests share no state, so their order does not matter. The machine checks at the
 * end need no database.
 */
#include "BusinessShiftMenu.h"
#include "BusinessShifts.h"
#include "CashierShifts.h"
#include "Db.h"
#include "DbValues.h"
#include "LimitedSale.h"
#include "Money.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAction>
#include <QMenu>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;
using SaleOutcome = LimitedSaleResult::Outcome;

// Lets the outcome travel through QVariant in addColumn and QFETCH. The macro has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(zq::core::LimitedSaleResult::Outcome)

namespace {

constexpr auto m = &zqtest::money;

// Uses the code as both id and name. A failing QVERIFY2 returns from this helper only, so the
// calling test would run on without the dish.
void addDish(Db &db, const QString &code, int limited, const char *limit, const char *sold)
{
    QVERIFY2(db.exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES (?, ?, ?, ?, ?)"),
                     {code, code, limited, m(limit).toDb(), m(sold).toDb()}),
             qPrintable(db.lastError()));
}

} // namespace

class TestShifts : public QObject {
    Q_OBJECT

private slots:
    void limitedSale_data()
    {
        QTest::addColumn<int>("limited");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("sold");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<SaleOutcome>("outcome");
        QTest::addColumn<QString>("qtyAfter");
        QTest::addColumn<QString>("soldAfter");
        QTest::addColumn<int>("soldOut");
        // 7 + 3 = 10 meets the limit exactly: the sale is accepted and the dish is marked sold
        // out.
        QTest::newRow("fits to the limit") << 1 << "10" << "7" << "D1" << "3" << SaleOutcome::Accepted << "3" << "10" << 1;
        QTest::newRow("fits below") << 1 << "10" << "7" << "D1" << "2.5" << SaleOutcome::Accepted << "2.5" << "9.5" << 0;
        // 7 + 4 = 11 is over 10. The refusal returns the 3 portions still left and leaves the
        // counter at 7.
        QTest::newRow("exceeds") << 1 << "10" << "7" << "D1" << "4" << SaleOutcome::Refused << "3" << "7" << 0;
        // A refusal does not set the sold-out mark, even with nothing left; the accepted zero
        // quantity in the next row does.
        QTest::newRow("limit reached") << 1 << "10" << "10" << "D1" << "1" << SaleOutcome::Refused << "0" << "10" << 0;
        QTest::newRow("zero at limit") << 1 << "10" << "10" << "D1" << "0" << SaleOutcome::Accepted << "0" << "10" << 1;
        QTest::newRow("not limited") << 0 << "10" << "10" << "D1" << "5" << SaleOutcome::Accepted << "5" << "10" << 0;
        // Codes matching no dish or two dishes are accepted uncounted. For these rows the test
        // skips the D1 comparison, so their last two columns are not read.
        QTest::newRow("unknown code") << 1 << "10" << "7" << "D9" << "5" << SaleOutcome::Accepted << "5" << "7" << 0;
        QTest::newRow("shared code") << 1 << "10" << "7" << "DUP" << "5" << SaleOutcome::Accepted << "5" << "7" << 0;
    }
    void limitedSale()
    {
        QFETCH(int, limited);
        QFETCH(QString, limit);
        QFETCH(QString, sold);
        QFETCH(QString, code);
        QFETCH(QString, qty);
        QFETCH(SaleOutcome, outcome);
        QFETCH(QString, qtyAfter);
        QFETCH(QString, soldAfter);
        QFETCH(int, soldOut);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // Named locals keep the bytes alive for the char pointers handed to addDish.
        const QByteArray l = limit.toLatin1(), s = sold.toLatin1();
        addDish(t.db(), "D1", limited, l.constData(), s.constData());
        addDish(t.db(), "DUP", 1, "10", "7");
        addDish(t.db(), "DUP", 1, "10", "7");
        const auto r = LimitedSale::CheckLimitedSale(t.db(), code, *Money::parse(qty));
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.quantity, *Money::parse(qtyAfter));
        if (code == "D1") {
            QCOMPARE(Money::fromDb(*t.db().scalar("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'D1'")), *Money::parse(soldAfter));
            QCOMPARE(t.db().scalar("SELECT isGQ FROM B_ChuPin WHERE C_ID = 'D1'")->toInt(), soldOut);
        }
        // Both DUP rows must still hold 7 each, whichever code was sold.
        QCOMPARE(Money::fromDb(*t.db().scalar("SELECT SUM(ysAmount) FROM B_ChuPin WHERE C_ID = 'DUP'")), m("14"));
    }

    // The second station ordering the last portions sees what the first took.
    void limitedSaleTwoStations()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addDish(t.db(), "D1", 1, "10", "7");
        auto b = t.openAnother();
        QVERIFY(b && b->isOpen());
        // Both connections run on this one thread, so the second would wait for a lock that the
        // first cannot release meanwhile. A short timeout turns that wait into a quick failure.
        if (b->engine() == Engine::SQLite)
            QVERIFY(b->execRaw("PRAGMA busy_timeout = 50"));
        else
            QVERIFY(b->execRaw("SET lock_timeout = '200ms'"));
        {
            Transaction txA(t.db());
            QCOMPARE(LimitedSale::CheckLimitedSale(t.db(), "D1", m("2")).outcome, SaleOutcome::Accepted);
            // Failed, not Refused: the open transaction blocks the row, so nothing is known yet
            // about the portions left.
            QCOMPARE(LimitedSale::CheckLimitedSale(*b, "D1", m("2")).outcome, SaleOutcome::Failed);
            QVERIFY(txA.commit());
        }
        // After the commit the counter is 9, and 9 + 2 exceeds 10, so one portion is offered.
        const auto r = LimitedSale::CheckLimitedSale(*b, "D1", m("2"));
        QCOMPARE(r.outcome, SaleOutcome::Refused);
        QCOMPARE(r.quantity, m("1"));
    }

    void businessShifts()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("INSERT INTO B_BC (B_Name, BeginDate, EndDate, OrderDate) VALUES (?, ?, ?, ?)",
                            {QStringLiteral("午市"), QDateTime(QDate(1900, 1, 1), QTime(10, 0)),
                             QDateTime(QDate(1900, 1, 1), QTime(14, 30)), QDateTime(QDate(1900, 1, 1), QTime(11, 0))}));
        QVERIFY(t.db().exec("INSERT INTO B_BC (B_Name) VALUES (?)", {QStringLiteral("晚市")}));
        const int id = t.db().scalar("SELECT MIN(Aut_ID) FROM B_BC")->toInt();

        // Filled with junk so that the comparisons prove all three were overwritten; the 1900 date
        // must not show in the results.
        QString b = "x", e = "y", o = "z";
        QVERIFY(BusinessShifts::GetBusinessShiftTimes(t.db(), id, b, e, o));
        QCOMPARE(b, QString("10:00:00"));
        QCOMPARE(e, QString("14:30:00"));
        QCOMPARE(o, QString("11:00:00"));
        b = "x";
        // An unknown id returns false and leaves the caller's text as it was.
        QVERIFY(!BusinessShifts::GetBusinessShiftTimes(t.db(), 9999, b, e, o));
        QCOMPARE(b, QString("x"));

        QMenu menu;
        menu.addAction("keep");
        int clicked = 0;
        QVERIFY(BusinessShiftMenu::FillBusinessShiftMenu(t.db(), &menu, [&](int autId) { clicked = autId; }));
        const auto actions = menu.actions();
        // The existing entry stays first and the two shifts follow it.
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[1]->text(), QStringLiteral("午市"));
        QCOMPARE(actions[1]->data().toInt(), id);
        actions[2]->trigger();
        // Relies on the two inserts having received consecutive ids.
        QCOMPARE(clicked, id + 1);
    }

    void openShift()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("INSERT INTO S_PosClass (U_ID, PosID, isFinish) VALUES (5, 'P1', 1)"));
        QVERIFY(t.db().exec("INSERT INTO S_PosClass (U_ID, PosID, isFinish) VALUES (5, 'P2', 0)"));
        const int open = t.db().scalar("SELECT Aut_ID FROM S_PosClass WHERE isFinish = 0")->toInt();
        // The finished shift at P1 is passed over. Without an open shift the result is 0, also for
        // an operator id that is not a number, rather than an empty optional.
        QCOMPARE(CashierShifts::LoadOpenShift(t.db(), "5"), std::optional<int>(open));
        QCOMPARE(CashierShifts::LoadOpenShift(t.db(), "6"), std::optional<int>(0));
        QCOMPARE(CashierShifts::LoadOpenShift(t.db(), "x"), std::optional<int>(0));

        // One open shift per station and per cashier, whoever inserts it.
        QVERIFY(!t.db().exec("INSERT INTO S_PosClass (U_ID, PosID, isFinish) VALUES (7, 'P2', 0)"));
        // P3 is free, but cashier 5 is still open at P2.
        QVERIFY(!t.db().exec("INSERT INTO S_PosClass (U_ID, PosID, isFinish) VALUES (5, 'P3', 0)"));
        // P1 holds only a finished shift, which does not block a new one.
        QVERIFY(t.db().exec("INSERT INTO S_PosClass (U_ID, PosID, isFinish) VALUES (7, 'P1', 0)"));
    }

    void shiftOnThisMachine_data()
    {
        QTest::addColumn<bool>("gathClass");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("hdClass");
        QTest::addColumn<bool>("allowed");
        // With the option off, neither the shift nor the stored text matters.
        QTest::newRow("option off, no shift") << false << 0 << "" << true;
        QTest::newRow("started here") << true << 12 << "12" << true;
        QTest::newRow("started elsewhere") << true << 12 << "0" << false;
        QTest::newRow("other shift here") << true << 12 << "13" << false;
        QTest::newRow("never started here") << true << 12 << "" << false;
        // Shift 0 is refused even though the stored text is equal to it.
        QTest::newRow("no shift") << true << 0 << "0" << false;
    }
    void shiftOnThisMachine()
    {
        QFETCH(bool, gathClass);
        QFETCH(int, shift);
        QFETCH(QString, hdClass);
        QFETCH(bool, allowed);
        QCOMPARE(CashierShifts::IsShiftOnThisMachine(gathClass, shift, hdClass), allowed);
    }

    void machineCode()
    {
        // The expected text matches the last five hex digits of the first value, 206A7, followed
        // by digits four to six of the second, BFB.
        QCOMPARE(CashierShifts::MachineCodeFrom(0x000206A7, 0xBFEBFBFF), QString("206A7BFB"));
        // The real code differs between machines, so only its length can be checked.
        QCOMPARE(CashierShifts::MachineCode().size(), 8);
        QVERIFY(!CashierShifts::StationIdentity().isEmpty());
    }
};

ZQ_TEST_MAIN(TestShifts)
#include "tst_db_shifts.moc"
