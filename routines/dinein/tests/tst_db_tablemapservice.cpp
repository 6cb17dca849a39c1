// The table map's reads and clearing where the map window does not show it:
// what a "清台" of an opened table leaves behind, the legend colours an
// installation keeps, the occupations around a reservation time, and the
// bill lines as the line grid shows them.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "TableMapService.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::dinein;

namespace {

const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 0));

int intOf(Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? v->toInt() : -1;
}

bool addTable(Db &db, const QString &code, int state, const QString &bill)
{
    return db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, ?, ?)"),
                   {code, code, state, bill});
}

bool addBill(Db &db, const QString &bill, const QString &table, int finished)
{
    return db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, isFinish) VALUES (?, ?, ?, ?)"),
                   {bill, kNow, table, finished});
}

} // namespace

class TestDbTableMapService : public QObject {
    Q_OBJECT

private slots:
    // Each opened table in its own situation; the map saw every one as opened (2).
    void clearOpenedTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("billsLeft");      // XFMaster rows of the bill
        QTest::addColumn<int>("secondaryAfter"); // state of T02, the banquet secondary of B01

        QTest::newRow("empty banquet bill goes with its tables")
            << "T01" << "B01" << int(ClearResult::Released) << 1 << 0 << 1;
        QTest::newRow("closed bill stays, table freed") << "T03" << "B03" << int(ClearResult::Released) << 1 << 1 << 7;
        QTest::newRow("open seating refuses") << "T04" << "B04" << int(ClearResult::HasSeatings) << 2 << 1 << 7;
        QTest::newRow("opened without bill") << "T05" << "" << int(ClearResult::Released) << 1 << 0 << 7;
        QTest::newRow("changed meanwhile: bill kept") << "T06" << "B06" << int(ClearResult::Stale) << 4 << 1 << 7;
    }
    void clearOpenedTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, bill);
        QFETCH(int, result);
        QFETCH(int, stateAfter);
        QFETCH(int, billsLeft);
        QFETCH(int, secondaryAfter);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        bool ok = addTable(db, "T01", 2, "B01") && addTable(db, "T02", 7, "B01") && addBill(db, "B01", "T01", 0)
            && db.exec("INSERT INTO XFRoom (BNo, R_ID, isMaster) VALUES ('B01', 'T01', 1), ('B01', 'T02', 0)");
        ok = ok && addTable(db, "T03", 2, "B03") && addBill(db, "B03", "T03", 1);
        ok = ok && addTable(db, "T04", 2, "B04") && addBill(db, "B04", "T04", 0)
            && db.exec("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType, isFinish) "
                       "VALUES ('T04', 'T04-A', 'B14', 'B04', 2, 0)");
        ok = ok && addTable(db, "T05", 2, "");
        ok = ok && addTable(db, "T06", 4, "B06") && addBill(db, "B06", "T06", 0);
        QVERIFY(ok);

        FixedClock clock(kNow);
        TableMapService svc(db, clock);
        QCOMPARE(int(svc.clearTable(code, 2, bill)), result);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = ?", {code}), stateAfter);
        if (!bill.isEmpty())
            QCOMPARE(intOf(db, "SELECT count(*) FROM XFMaster WHERE BNo = ?", {bill}), billsLeft);
        // The banquet's tables and XFRoom rows go only with its own bill.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'T02'"), secondaryAfter);
        QCOMPARE(intOf(db, "SELECT count(*) FROM XFRoom WHERE BNo = 'B01'"), code == "T01" ? 0 : 2);
    }

    // A table still naming a bill that is closed (a close cut off before its
    // table step) is freed by "清台" from whatever occupied state the map shows,
    // with the banquet tables of that bill; the bill itself is kept. A table
    // whose bill is open is not touched that way.
    void clearTableOfClosedBill_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<int>("secondaryAfter");
        const int released = int(ClearResult::Released);
        QTest::newRow("ordered") << 4 << 1 << released << 1 << 1;
        QTest::newRow("all served") << 5 << 1 << released << 1 << 1;
        QTest::newRow("bill requested") << 8 << 1 << released << 1 << 1;
        QTest::newRow("opened") << 2 << 1 << released << 1 << 1;
        QTest::newRow("ordered, bill open") << 4 << 0 << int(ClearResult::Stale) << 4 << 7;
        QTest::newRow("opened, bill open with lines") << 2 << 0 << int(ClearResult::NotEmpty) << 2 << 7;
    }
    void clearTableOfClosedBill()
    {
        QFETCH(int, state);
        QFETCH(int, finished);
        QFETCH(int, result);
        QFETCH(int, stateAfter);
        QFETCH(int, secondaryAfter);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTable(db, "T01", state, "B01") && addTable(db, "T02", 7, "B01") && addBill(db, "B01", "T01", finished));
        QVERIFY(db.exec("UPDATE B_CRoom SET isGroup = 1, GR_ID = 'T01' WHERE R_ID = 'T02'"));
        QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Amount)"
                        " SELECT Aut_ID, 1, 'D01', '宫保鸡丁', 1 FROM XFMaster WHERE BNo = 'B01'"));
        FixedClock clock(kNow);
        TableMapService svc(db, clock);
        QCOMPARE(int(svc.clearTable("T01", state, "B01")), result);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'T01'"), stateAfter);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'T02'"), secondaryAfter);
        QCOMPARE(intOf(db, "SELECT count(*) FROM B_CRoom WHERE BNo = 'B01'"), stateAfter == 1 ? 0 : 2);
        QCOMPARE(intOf(db, "SELECT count(*) FROM XFMaster WHERE BNo = 'B01' AND isFinish = ?", {finished}), 1);
        QCOMPARE(intOf(db, "SELECT count(*) FROM XFDetail"), 1);
        QCOMPARE(db.transactionDepth(), 0);
    }

    // RoomColor rows in Aut_ID order (at most eight), a missing default is no
    // colour (not black), and a choice lands on its state's row.
    void storedLegendColours()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        FixedClock clock(kNow);
        TableMapService svc(db, clock);
        // A new database holds the map's built-in colours, no user choice.
        const QList<StoredStateColour> seeded = svc.stateColours();
        QCOMPARE(seeded.size(), 8);
        for (const StoredStateColour &s : seeded) {
            QCOMPARE(s.user, qint64(0));
            QVERIFY(s.preset);
        }
        QCOMPARE(*seeded[0].preset, qint64(0x8AD18F));

        QVERIFY(db.exec("DELETE FROM RoomColor"));
        QVERIFY(db.exec("INSERT INTO RoomColor (Aut_ID, PName, UColor, DColor) VALUES "
                        "(103, 'P3', 0, 16711680), (101, 'P1', 0, NULL), (102, 'P2', 255, 65280)"));
        QList<StoredStateColour> c = svc.stateColours();
        QCOMPARE(c.size(), 3);
        QCOMPARE(c[0].user, qint64(0));
        QVERIFY(!c[0].preset);
        QCOMPARE(c[1].user, qint64(255));
        QCOMPARE(c[1].preset, std::optional<qint64>(65280));
        QCOMPARE(c[2].preset, std::optional<qint64>(16711680));

        QVERIFY(svc.setUserColour(3, 0x123456));
        c = svc.stateColours();
        QCOMPARE(c[2].user, qint64(0x123456));
        QCOMPARE(c[0].user, qint64(0));
        QCOMPARE(c[1].user, qint64(255));
    }

    // With a reservation time the state is the occupation within the hours
    // either side (boundaries included), a banquet row as 2. A table with several
    // occupations is never free; a cancelled or void reservation holds nothing.
    void occupationsAroundReservation()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const QStringList codes{"A01", "A02", "A03", "A04", "A05", "A06", "A07"};
        for (const QString &c : codes)
            QVERIFY(addTable(db, c, 4, "B1"));
        const QDateTime at(QDate(2024, 5, 6), QTime(18, 0));
        const Money hours = *Money::parse(QStringLiteral("1.5"));   // 16:30 .. 19:30

        auto states = [&] {
            QList<int> out;
            const auto tables = readTablesAround(db, at, hours);
            if (tables)
                for (const RoomStatus &r : *tables)
                    out << r.state;
            return out;
        };
        // Without occupations nothing is occupied, whatever the tables' states.
        QCOMPARE(states(), (QList<int>{0, 0, 0, 0, 0, 0, 0}));

        // The view's rows stand in a table of the same name here.
        const QString dateType = db.dialect().dateTimeType();
        QVERIFY(db.execRaw(QStringLiteral("DROP VIEW vwm_StatusRoom")));
        QVERIFY(db.execRaw(QStringLiteral("CREATE TABLE vwm_StatusRoom (R_ID VARCHAR(30), CNo VARCHAR(30), "
                                          "IType INTEGER, DDate %1)").arg(dateType)));
        const struct { const char *code; int type; QTime time; } rows[] = {
            {"a01", 3, QTime(19, 30)},   // on the boundary; codes match in any case
            {"A02", 7, QTime(18, 0)},    // banquet
            {"A03", 3, QTime(16, 29)},   // just before the window
            {"A04", 3, QTime(17, 0)},    // two rows: still reserved
            {"A04", 3, QTime(19, 0)},
            {"A05", 6, QTime(18, 0)},    // cancelled: free
            {"A06", 5, QTime(16, 30)},
            {"A07", 6, QTime(17, 0)},    // several kinds: the strongest
            {"A07", 4, QTime(18, 0)},
            {"A07", 3, QTime(18, 30)},
        };
        for (const auto &r : rows)
            QVERIFY(db.exec("INSERT INTO vwm_StatusRoom (R_ID, CNo, IType, DDate) VALUES (?, 'C', ?, ?)",
                            {QString::fromLatin1(r.code), r.type, dates::toDb(QDateTime(at.date(), r.time))}));
        QCOMPARE(states(), (QList<int>{3, 2, 0, 3, 0, 5, 4}));
    }

    // Amounts as two-decimal text, the order time as HH:mm, and the set-meal marks.
    void billLinesAsShown()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addBill(db, "B01", "A01", 0));
        const int bill = intOf(db, "SELECT Aut_ID FROM XFMaster WHERE BNo = 'B01'");
        QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, SPrice, Amount, TuiAmount, "
                        "XDate, isTaoCan, B_TaoCanAut_ID) VALUES "
                        "(?, 1, '0101', '白切鸡', '例', 48.5, 2, 1, ?, 0, NULL), "
                        "(?, 2, '0900', '商务套餐', '套', 0, 1, 0, ?, 1, 0), "
                        "(?, 3, '0102', '老火汤', '位', 0, 1, 0, ?, 0, 9)",
                        {bill, QDateTime(kNow.date(), QTime(11, 35)), bill, kNow, bill, kNow}));
        FixedClock clock(kNow);
        TableMapService svc(db, clock);
        const auto lines = svc.billLines(bill);
        QVERIFY(lines);
        QCOMPARE(lines->size(), 3);
        const BillLineRow &dish = lines->at(0);
        QCOMPARE(dish.cells.size(), 19);
        QCOMPARE(dish.cells[2], QStringLiteral("白切鸡"));
        QCOMPARE(dish.cells[4], QStringLiteral("48.50"));
        QCOMPARE(dish.cells[7], QStringLiteral("2.00"));
        QCOMPARE(dish.cells[9], QStringLiteral("1.00"));
        QCOMPARE(dish.cells[14], QStringLiteral("11:35"));
        QVERIFY(!dish.inSet && !dish.setLine);
        QVERIFY(lines->at(1).setLine && !lines->at(1).inSet);   // the set meal itself
        QVERIFY(lines->at(2).inSet && !lines->at(2).setLine);   // a dish inside a set meal
        QVERIFY(svc.billLines(0)->isEmpty());
    }
};

ZQ_TEST_MAIN(TestDbTableMapService)
#include "tst_db_tablemapservice.moc"
