// Windows that list a day's bills fill their grids in one go: 50,000 bills of one
// day reach the table map's bill list and the bill audit in one model reset, not
// a row at a time, and the footer sums every bill.
#include "Clock.h"
#include "DataGrid.h"
#include "Db.h"
#include "FrmBillAudit.h"
#include "Messenger.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "TableMap.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAbstractItemModel>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTimeEdit>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {

constexpr int kBills = 50000;
const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 0));

// kBills bills opened at 10:00 of the day, totals 0.25 to 99.25.
bool fillDay(Db &db)
{
    return db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                   "INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, C_Name, MNum, X_ID, OpenUser, isFinish, YTotal, Total) "
                   "SELECT 'B' || CAST(i AS VARCHAR(10)), ?, 'A01', '', '', 2, '', '001', 1, "
                   "CAST(i % 100 AS NUMERIC(19,4)) + 0.25, CAST(i % 100 AS NUMERIC(19,4)) + 0.25 FROM n",
                   {kBills, QDateTime(kNow.date(), QTime(10, 0))});
}

// Counts what a model tells its views while a window fills it.
struct FillWatch {
    QSignalSpy inserted, resets;
    explicit FillWatch(QAbstractItemModel *m)
        : inserted(m, &QAbstractItemModel::rowsInserted), resets(m, &QAbstractItemModel::modelReset)
    {
    }
};

} // namespace

class TestDbLargeFills : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec;

private slots:
    void initTestCase() { Messenger::install(&rec); }
    void cleanupTestCase() { Messenger::install(nullptr); }

    void dayOfBillsInOneReset_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("table map bill list") << "map";
        QTest::newRow("bill audit") << "audit";
    }
    void dayOfBillsInOneReset()
    {
        QFETCH(QString, window);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        FixedClock clock(kNow);
        Options opts;
        Db &db = t.db();
        QVERIFY(fillDay(db));
        const Money total = *Money::parse(db.scalar("SELECT SUM(Total) FROM XFMaster")->toString());
        TFrmBaseOpenBillCollect::showNavPanel = nullptr;
        TFrmBaseOpenBillCollect::refreshTableMap = nullptr;

        if (window == "map") {
            TFrmBaseRoomPos w(db, clock, opts);
            w.show();
            w.FDate->setDate(kNow.date());
            w.beginTime->setTime(QTime(0, 0));
            w.endTime->setTime(QTime(23, 59));
            FillWatch watch(w.GridUnit->model());
            w.loadBills();
            QCOMPARE(w.GridUnit->model()->rowCount(), kBills);
            QCOMPARE(watch.inserted.count(), 0);
            QCOMPARE(watch.resets.count(), 1);
            QCOMPARE(w.GridUnit->footerSum(9), total);   // Total "应收金额"
        } else {
            TFrmBaseOpenBillCollect w(db, clock, opts);
            w.show();
            w.Date1->setDate(kNow.date());
            w.Date2->setDate(kNow.date());
            w.Time1->setTime(QTime(0, 0));
            w.Time2->setTime(QTime(23, 59, 59));
            FillWatch watch(w.GridBills->model());
            w.LoadBills();
            QCOMPARE(w.GridBills->model()->rowCount(), kBills);
            QCOMPARE(watch.inserted.count(), 0);
            QCOMPARE(watch.resets.count(), 1);
            QCOMPARE(w.shownBills().last().billNo, QStringLiteral("B%1").arg(kBills));
        }
    }
};

ZQ_TEST_MAIN(TestDbLargeFills)
#include "tst_db_largefills.moc"
