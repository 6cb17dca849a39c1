// What the opening dialog reads back: a bill's opening data and card number,
// the reservations it took over, and a chosen client.
#include "Dates.h"
#include "Db.h"
#include "OpenTable.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::dinein;

// A lookup has three outcomes that must stay distinct: found, not there with an empty error, and
// failed with an error text. The dialog's data is checked for all three.
class TestDbOpeningData : public QObject {
    Q_OBJECT

private slots:
    void billAndClient()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // The odd 30 seconds would expose a time cut to whole minutes on its way through the
        // database.
        const QDateTime opened(QDate(2026, 5, 4), QTime(18, 5, 30));
        // Client 5 has NULL for employee and plan, to show how missing references read back.
        QVERIFY(db.exec("INSERT INTO B_Client (Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID) VALUES"
                        " (4, 'V004', '李先生', 6, 3), (5, 'V005', '王女士', NULL, NULL)"));
        // B1 fills every field that is checked, with different numbers where possible; B2 has no
        // card number at all.
        QVERIFY(db.exec("INSERT INTO XFMaster (BNo, X_Date, X_ID, C_Name, CAut_ID, tcB_EmployeeAut_ID, V_ID, MNum,"
                        " Remark, disFAAut_ID) VALUES ('B1', ?, 'K12', '李先生', 4, 6, 'V004', 8, '靠窗', 3),"
                        " ('B2', ?, NULL, '', 0, NULL, '', 0, '', NULL)",
                        {dates::toDb(opened), dates::toDb(opened)}));

        QString error;
        const auto bill = OpenTable::findBill(db, "B1", &error);
        QVERIFY(bill);
        QCOMPARE(bill->X_Date, opened);
        QCOMPARE(bill->X_ID, QStringLiteral("K12"));
        QCOMPARE(bill->C_Name, QStringLiteral("李先生"));
        QCOMPARE(bill->CAut_ID, 4);
        QCOMPARE(bill->tcB_EmployeeAut_ID, 6);
        QCOMPARE(bill->V_ID, QStringLiteral("V004"));
        QCOMPARE(bill->MNum, 8);
        QCOMPARE(bill->Remark, QStringLiteral("靠窗"));
        QCOMPARE(bill->disFAAut_ID, 3);
        // A bill that does not exist gives no value and leaves error empty, so a caller can tell
        // it from a failed query.
        QVERIFY(!OpenTable::findBill(db, "B9", &error));
        QVERIFY(error.isEmpty());

        // A bill without a card number, or no bill at all, reads as an empty number.
        const QString none = QStringLiteral("(failed)");
        // value_or(none) separates the two kinds of nothing: a failed lookup would turn into
        // "(failed)", while a missing number has to arrive as an empty string.
        QCOMPARE(OpenTable::billCardNo(db, "B1").value_or(none), QStringLiteral("K12"));
        QCOMPARE(OpenTable::billCardNo(db, "B2").value_or(none), QString());
        QCOMPARE(OpenTable::billCardNo(db, "B9").value_or(none), QString());

        const auto client = OpenTable::findClient(db, 4, &error);
        QVERIFY(client);
        QCOMPARE(client->C_ID, QStringLiteral("V004"));
        QCOMPARE(client->C_Name, QStringLiteral("李先生"));
        QCOMPARE(client->employeeId, 6);
        QCOMPARE(client->planId, 3);
        // A NULL plan reads as 0.
        QCOMPARE(OpenTable::findClient(db, 5)->planId, 0);
        QVERIFY(!OpenTable::findClient(db, 99, &error));
        QVERIFY(error.isEmpty());

        // Closing the connection makes every later lookup fail, so this part has to stay last.
        db.close();
        QVERIFY(!OpenTable::findBill(db, "B1", &error));
        QVERIFY(!error.isEmpty());
        // Cleared so that the next check cannot pass on the message left by findBill.
        error.clear();
        QVERIFY(!OpenTable::findClient(db, 4, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!OpenTable::billCardNo(db, "B1"));
    }

    // The reservations a bill took over, by row; a refund row of the same bill is none.
    void billReservations()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // R1 has IOType NULL and R3 has 1, and both count as taken over. R4 is left out for its
        // -1, R2 for belonging to another bill.
        QVERIFY(db.exec("INSERT INTO C_Order (CNo, CName, MNum, BNo, IOType) VALUES"
                        " ('R1', '张', 4, 'B1', NULL), ('R2', '李', 2, 'B2', NULL), ('R3', '王', 6, 'B1', 1),"
                        " ('R4', '退', 0, 'B1', -1)"));
        QStringList seen;
        for (const OpenTableReservation &r : OpenTable::billReservations(db, "B1"))
            seen << QStringLiteral("%1 %2 %3").arg(r.CNo, r.CName).arg(r.MNum);
        // Compares the order as well: R1 was inserted before R3.
        QCOMPARE(seen, (QStringList{"R1 张 4", "R3 王 6"}));
        QVERIFY(OpenTable::billReservations(db, "B9").isEmpty());
    }
};

ZQ_TEST_MAIN(TestDbOpeningData)
#include "tst_db_openingdata.moc"
