// The learning set installs on both engines and holds a usable restaurant.
#include "Clock.h"
#include "Db.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "Options.h"
#include "TableMap.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QLabel>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::core;

// Loads the learning set into a test database and judges it twice: first with queries on its
// tables, then through the table map window. The queries mostly count either what must be present
// or the rows that break a rule, which must come to zero. For the window, a lunch service is
// written straight into the tables before it opens: occupied tables, their bills, and the dishes
// of one bill. Both tests make their own database, so the rows one adds do not disturb the counts
// of the other.
class TestDbSample : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    void installs()
    {
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // The result is dereferenced at once, so pass only queries that yield a value, as count(*)
        // does even over no rows.
        auto count = [&db](const char *sql) { return db.scalar(QString::fromUtf8(sql))->toInt(); };
        QCOMPARE(count("SELECT count(*) FROM B_CRoom"), 22);
        // The same 22 as the total: no table may start with another state, a bill number or a
        // group.
        QCOMPARE(count("SELECT count(*) FROM B_CRoom WHERE iType = 1 AND BNo = '' AND GR_ID = ''"), 22);
        QCOMPARE(count("SELECT count(*) FROM B_CRoom WHERE TAut_ID IS NULL OR fAut_ID IS NULL"), 0);
        QCOMPARE(count("SELECT count(*) FROM B_XFTime"), 2);
        // A lower bound, so dishes can be added without touching this test; the other totals are
        // exact.
        QVERIFY(count("SELECT count(*) FROM B_ChuPin") >= 60);
        // Every dish sold is complete; raw materials have no price or kitchen.
        QCOMPARE(count("SELECT count(*) FROM B_ChuPin WHERE isMertic = 0 AND (B_ChuPinTypeAut_ID IS NULL OR JianPin = '' "
                       "OR UPrice1 <= 0 OR B_DepartMentChuPinAut_ID IS NULL)"), 0);
        // No isMertic filter here, so raw materials too must have a type and a JianPin.
        QCOMPARE(count("SELECT count(*) FROM B_ChuPin WHERE B_ChuPinTypeAut_ID IS NULL OR JianPin = ''"), 0);
        QCOMPARE(count("SELECT count(*) FROM B_TaoCanBOM WHERE B_ChuPinAut_ID IS NULL"), 0);
        // The check before also passes on an empty table; this total rules that out.
        QCOMPARE(count("SELECT count(*) FROM B_TaoCanBOM"), 19);
        QCOMPARE(count("SELECT count(*) FROM B_ChupinJGWay"), 12);
        // The inner join drops an employee whose department does not exist, so 8 also proves the
        // links.
        QCOMPARE(count("SELECT count(*) FROM B_Employee E JOIN B_Department D ON D.Aut_ID = E.B_DepartMentChuPinAut_ID"), 8);
        QCOMPARE(count("SELECT count(*) FROM B_PayWay"), 7);
        QCOMPARE(count("SELECT count(*) FROM B_MRTJ WHERE B_ChuPinAut_ID IS NOT NULL"), 2);
        // The table map opens only with both default schemes set.
        QCOMPARE(count("SELECT count(*) FROM S_Option O JOIN B_XF X ON X.Aut_ID = O.XFAut_ID "
                       "JOIN disFA F ON F.Aut_ID = O.disFAAut_ID"), 1);
        // New rows still get fresh numbers after the learning set.
        QVERIFY(db.exec("INSERT INTO B_CRoom (R_ID, TZContent) VALUES ('Z99', 'x')"));
        // The insert names no Aut_ID, so the engine supplies it; a counter left behind the loaded
        // rows would hand out a number already in use.
        QVERIFY(db.exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('9999', 'x')"));
    }

    // The table map on the learning set with a lunch service under way; with
    // ZQ_TABLEMAP_PNG set, the window is also saved as a picture there.
    void tableMapOnSample()
    {
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        Db &db = t.db();
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 30)));
        // Table code, iType and bill number, all as text. V05 and V06 share XF0105.
        const char *busy[][3] = {{"A02", "4", "XF0002"}, {"A03", "5", "XF0003"}, {"A05", "2", "XF0005"},
                                 {"A07", "6", "XF0007"}, {"A10", "8", "XF0010"}, {"V01", "4", "XF0101"},
                                 {"V02", "3", "12"},     {"V05", "2", "XF0105"}, {"V06", "7", "XF0105"},
                                 {"K02", "4", "XF0202"}};
        for (auto &b : busy) {
            QVERIFY(db.exec("UPDATE B_CRoom SET iType = ?, BNo = ? WHERE R_ID = ?",
                            {QString(b[1]).toInt(), QString::fromUtf8(b[2]), QString::fromUtf8(b[0])}));
            // States 3 and 7 get no bill of their own. V06 would otherwise add a second XF0105
            // beside the one of V05, so ten tables give eight bills.
            if (QString(b[1]) != "3" && QString(b[1]) != "7")
                QVERIFY(db.exec("INSERT INTO XFMaster (BNo, X_Date, R_ID, C_Name, MNum, X_ID, OpenUser) "
                                "VALUES (?, ?, ?, '散客', 4, '', '周敏')",
                                {QString::fromUtf8(b[2]), clock.now().addSecs(-2400), QString::fromUtf8(b[0])}));
        }
        QVERIFY(db.exec("UPDATE B_CRoom SET isGroup = 1 WHERE R_ID IN ('V05', 'V06')"));
        QVERIFY(db.exec("UPDATE B_CRoom SET GR_ID = 'V05' WHERE R_ID = 'V06'"));
        // Pairs the one bill XF0101 with six dishes, giving six lines with unit and price taken
        // from the dish. A code absent from the learning set would silently give fewer lines.
        QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, SPrice, Amount, TypeName, XDate, Operator) "
                        "SELECT M.Aut_ID, C.Aut_ID, C.C_ID, C.C_Name, C.Unit1, C.UPrice1, 1, '热菜', ?, '李小红' "
                        "FROM XFMaster M, B_ChuPin C WHERE M.BNo = 'XF0101' AND C.C_ID IN ('0103', '0201', '0211', '0221', '0301', '0501')",
                        {clock.now().addSecs(-1800)}));
        Options opts;
        opts.buttonWidth = 96;
        opts.buttonHeight = 72;
        opts.PosPY = true;
        TFrmBaseRoomPos w(db, clock, opts);
        w.RightsMask = 4093;
        w.Tag = 3102;
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.tables().size(), 22);
        // Looks V01 up by code, so the test does not depend on the order of the tables.
        const int i = [&w] {
            for (int k = 0; k < w.tables().size(); ++k)
                if (w.tables().at(k).code == QLatin1String("V01"))
                    return k;
            return -1;
        }();
        const int cols = w.StringGrid1->columnCount();
        QVERIFY(cols > 0);
        // The grid is filled row by row: with 8 columns, index 10 would be row 1, column 2. Moving
        // the current cell is enough to load the details, without a click.
        w.StringGrid1->setCurrentCell(i / cols, i % cols);
        QCOMPARE(w.DetailModel->rowCount(), 6);
        QCOMPARE(w.lblXWay->text(), QStringLiteral("包间消费"));
        const QString png = qEnvironmentVariable("ZQ_TABLEMAP_PNG");
        if (!png.isEmpty())
            QVERIFY(w.grab().save(png));
    }
};

ZQ_TEST_MAIN(TestDbSample)
#include "tst_db_sample.moc"
