// Opening a reserved table: the reservation's dishes go onto the bill and the
// limited ones among them count against their limits.
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "OpenTable.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using Outcome = OpenTableResult::Outcome;
using zqtest::insertId;
using zqtest::moneyOf;

namespace {

// The reservation is due at exactly this moment and was made a day earlier.
const QDateTime kNow(QDate(2024, 5, 6), QTime(18, 0));

} // namespace

// The clock is shared by all rows, which is harmless because it never moves.
class TestDbOpenTable : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // Dishes in order: rice (not limited), duck, duck again, rice. The duck may
    // sell 5; a line over what is left is not counted, and the copy goes on.
    void reservedDishesCounted_data()
    {
        QTest::addColumn<QString>("soldBefore");
        QTest::addColumn<QString>("soldAfter");
        QTest::addColumn<int>("soldOut");   // isGQ afterwards
        // 1 + 2 = 3, then 3 + 2 = 5. The second line lands exactly on the limit, so it still
        // counts and sets isGQ.
        QTest::newRow("both duck lines, the limit reached") << "1" << "5" << 1;
        // 2 + 2 = 4 fits, but 4 + 2 = 6 is above 5. The second line is left out whole, so the
        // count stays at 4 and isGQ is not set.
        QTest::newRow("second duck line over the limit") << "2" << "4" << 0;
        // Neither duck line fits, so nothing is counted. isGQ stays as it was seeded, since only a
        // count that reaches the limit sets it.
        QTest::newRow("sold out before") << "5" << "5" << 0;
    }
    void reservedDishesCounted()
    {
        QFETCH(QString, soldBefore);
        QFETCH(QString, soldAfter);
        QFETCH(int, soldOut);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 res = insertId(db, "INSERT INTO C_Order (CNo, CName, MNum, DDate, ODate, Status) VALUES"
                                        " ('YD01', '薛先生', 6, ?, ?, 1)",
                                    {kNow, kNow.addDays(-1)});
        QVERIFY(res);
        // While a table is reserved, its BNo holds the reservation's row id as text, not a bill
        // number.
        QVERIFY(db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A04', 'A04台', 3, ?)",
                        {QString::number(res)}));
        // XlAmount is the limit, ysAmount what has been sold towards it, and isXL says whether the
        // limit applies.
        QVERIFY(db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, isXL, XlAmount, ysAmount) VALUES"
                        " ('R01', '米饭', '碗', 2, 0, 0, 0), ('L01', '烤鸭', '只', 98, 1, 5, ?)",
                        {zqtest::money(soldBefore).toDb()}));
        QVERIFY(db.exec("INSERT INTO C_OrderMenu (C_OrderAut_ID, No, C_ID, C_Name, Unit, SPrice, Amount, Total) VALUES"
                        " (?, 1, 'R01', '米饭', '碗', 2, 6, 12), (?, 2, 'L01', '烤鸭', '只', 98, 2, 196),"
                        " (?, 3, 'L01', '烤鸭', '只', 98, 2, 196), (?, 4, 'R01', '米饭', '碗', 2, 1, 2)",
                        {res, res, res, res}));

        OpenTableRequest req;
        req.tableCode = QStringLiteral("A04");
        // Both states match the iType 3 stored for the table above.
        req.seenState = 3;
        req.tableState = 3;
        req.reservationId = res;
        const auto r = OpenTable::openTable(db, clock, core::Options{}, {"1", "收银员"}, req);
        QVERIFY2(r.outcome == Outcome::Opened, qPrintable(r.error));
        // All four lines are copied in every row of the table, also when a duck line was not
        // counted.
        QCOMPARE(r.linesCopied, 4);
        QSqlQuery q;
        // Sorting by Aut_ID gives the order of insertion, so this also proves that the dishes kept
        // their order and that equal dishes were not merged.
        QVERIFY(db.exec("SELECT C_ID, Amount FROM XFDetail WHERE XFMasterAut_ID = ? ORDER BY Aut_ID", {r.billId}, &q));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString() + " " + Money::fromDb(q.value(1)).toPlainString();
        QCOMPARE(lines, (QStringList{"R01 6", "L01 2", "L01 2", "R01 1"}));
        QCOMPARE(moneyOf(db, "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L01'"), zqtest::money(soldAfter));
        // Seven bowls of rice went onto the bill, yet the count stays 0 because the dish is not
        // limited.
        QCOMPARE(moneyOf(db, "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'R01'"), Money());
        // Reaching the limit marks the dish sold out.
        QCOMPARE(zqtest::intOf(db, "SELECT isGQ FROM B_ChuPin WHERE C_ID = 'L01'"), soldOut);
    }
};

ZQ_TEST_MAIN(TestDbOpenTable)
#include "tst_db_opentable.moc"
