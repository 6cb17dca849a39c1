// The road of a dine-in order on the learning set, as the staff would walk it:
// log in, open a table for four guests, order three dishes (one in its second
// unit, one with a processing way, one set meal), save and release.
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseMMemo.h"
#include "FrmBaseSelChuPin.h"
#include "FrmLogin.h"
#include "FrmSelUnit.h"
#include "Messenger.h"
#include "OpenTable.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {
// Reads one integer from the database. A query that yields no value gives -1, which none of the
// counts and states compared below expects, so a failed read cannot pass for a result.
int scalarInt(Db &db, const QString &sql, const QVariantList &values = {})
{
    auto v = db.scalar(sql, values);
    return v ? v->toInt() : -1;
}
} // namespace

// Both tests walk the same steps: a sample database, a logged-in station, tables opened through
// OpenTable, then the stored rows read back with plain SQL. The recorder takes the messages, so a
// failed check can print what the windows said.
class TestEndToEnd : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};

private slots:
    void initTestCase() { Messenger::install(&rec); }
    // The recorder is a member of this object, so it is uninstalled before the object goes; the
    // two globals are cleared along with it.
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }
    void init() { rec.reset(); }

    void openOrderSaveRelease()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        // Declared after the database object and therefore destroyed before it, so the station
        // does not outlive the database it is logged in to.
        RoadStation s;
        QVERIFY(s.logIn(t));
        QCOMPARE(golPub->OperatorName, QStringLiteral("系统管理员"));

        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.guests = 4;
        const OpenTableResult opened = OpenTable::openTable(s.dm.DBCon, golPub->clock(), *golPub,
                                                            {golPub->OperatorId, golPub->OperatorName}, req);
        QCOMPARE(int(opened.outcome), int(OpenTableResult::Outcome::Opened));
        // Opening moves the table to state 2; the save at the end of this test moves it on to 4.
        QCOMPARE(scalarInt(s.dm.DBCon, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 2);
        QCOMPARE(scalarInt(s.dm.DBCon, "SELECT MNum FROM XFMaster WHERE BNo = ?", {opened.billNo}), 4);

        TFrmBaseSelChuPin f(s.dm.DBCon, golPub->clock(), *golPub, golPub->OperatorName);
        f.BillAutId = int(opened.billId);
        f.BillNo = opened.billNo;
        f.TableCode = QStringLiteral("A01");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (f.cbBillMan->isVisible())
            f.cbBillMan->setCurrentIndex(1);

        // 卤水拼盘 in its second unit.
        whenModal<TFrmSelUnit>([](TFrmSelUnit *picker) { picker->Button2->click(); });
        // The call does not come back until the unit picker is closed, so the handler that presses
        // the picker's second button has to be registered first.
        QVERIFY(f.addDishByCode(QStringLiteral("0104")));
        QCOMPARE(f.order().lines.last().Unit, QStringLiteral("大份"));

        // 椒盐濑尿虾 with a processing way that costs extra.
        QVERIFY(f.addDishByCode(QStringLiteral("0204")));
        whenModal<TFrmBaseMMemo>([](TFrmBaseMMemo *memo) {
            const QList<TFrmBaseMMemo::Way> ways = memo->shownWays();
            // The way is looked up by its text, so the order of the rows does not matter. If it is
            // not offered, the memo is still confirmed and closes, and the check on JGWay after
            // the click fails.
            for (int row = 0; row < ways.size(); ++row) {
                if (ways.at(row).JGWay == QStringLiteral("红烧")) {
                    memo->DBGrid1->setCurrentCell(row, 0);
                    memo->pickCurrent();
                }
            }
            memo->confirm();
        });
        QTest::mouseClick(f.btnWays, Qt::LeftButton);
        QVERIFY(f.order().lines.last().JGWay.contains(QStringLiteral("红烧")));

        // The set meal 商务午餐A with one vegetable of its choice group.
        f.PageDishes->setCurrentIndex(1);
        f.gridSetMeals->setCurrentCell(0, 0);
        QVERIFY(f.gridChoices->rowCount() > 0);
        f.gridChoices->setCurrentCell(0, 0);
        QTest::mouseClick(f.btnAddChosen, Qt::LeftButton);
        QTest::mouseClick(f.btnAddSetMeal, Qt::LeftButton);
        // A lower bound of seven lines for the whole order, not an exact count. On a shortfall the
        // recorded messages are printed, since a refused set meal would show its reason there.
        QVERIFY2(f.order().lines.size() >= 3 + 4, qPrintable(rec.messages.join(" | ")));

        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QVERIFY2(f.Saved, qPrintable(rec.messages.join(" | ")));

        Db &db = s.dm.DBCon;
        const int billId = int(opened.billId);
        // The stored lines are compared with the window's own list, so a line lost in the save
        // shows up as well as one written twice.
        const int lines = scalarInt(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {billId});
        QCOMPARE(lines, f.order().lines.size());
        // Released to the kitchen: every line waits for its ticket.
        QCOMPARE(scalarInt(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND isPrint = 1 AND PrintType = 0",
                           {billId}),
                 lines);
        QCOMPARE(scalarInt(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND Unit = '大份'", {billId}), 1);
        QCOMPARE(scalarInt(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND JGWay LIKE '%红烧%'", {billId}), 1);
        // The filter drops lines without a positive TNo. One distinct value among the rest means
        // that the lines of the set meal share a single number.
        QVERIFY(scalarInt(db, "SELECT COUNT(DISTINCT TNo) FROM XFDetail WHERE XFMasterAut_ID = ? AND TNo > 0", {billId}) == 1);
        QCOMPARE(scalarInt(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 4);
    }

    void banquetOverThreeTables()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        OpenTableRequest req;
        req.tableCode = QStringLiteral("V01");
        req.guests = 30;
        // Three rooms go into one request, and the comparison with V01 makes exactly that one the
        // master.
        for (const char *code : {"V01", "V02", "V03"}) {
            OpenTableRoom room;
            room.R_ID = QLatin1String(code);
            room.isMaster = room.R_ID == QLatin1String("V01");
            req.rooms << room;
        }
        const OpenTableResult opened = OpenTable::openTable(s.dm.DBCon, golPub->clock(), *golPub,
                                                            {golPub->OperatorId, golPub->OperatorName}, req);
        QCOMPARE(int(opened.outcome), int(OpenTableResult::Outcome::Opened));
        QSqlQuery q;
        QVERIFY(s.dm.DBCon.exec("SELECT R_ID, iType, GR_ID, BNo FROM B_CRoom WHERE R_ID IN ('V01','V02','V03') ORDER BY R_ID",
                                {}, &q));
        QStringList got;
        while (q.next())
            got << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString()).arg(q.value(1).toInt())
                       .arg(q.value(2).toString(), q.value(3).toString() == opened.billNo ? "bill" : "-");
        // The master V01 is in state 2 with an empty GR_ID. V02 and V03 are in state 7 and name
        // V01 as their group, and all three carry the number of the one bill. ORDER BY R_ID makes
        // the list comparable.
        QCOMPARE(got, (QStringList{"V01:2::bill", "V02:7:V01:bill", "V03:7:V01:bill"}));
        QCOMPARE(scalarInt(s.dm.DBCon, "SELECT COUNT(*) FROM XFRoom WHERE XFMasterAut_ID = ?", {int(opened.billId)}), 3);
    }
};

ZQ_TEST_MAIN(TestEndToEnd)
#include "tst_db_endtoend.moc"
