// The anomaly window and the deposit refund window, driven as the staff would.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DineIn.h"
#include "FrmBaseAlater.h"
#include "FrmBaseCOrderMoney.h"
#include "FrmMain.h"
#include "InputDialogs.h"
#include "RecordingMessenger.h"
#include "ReservationFixture.h"
#include "ReservationSweep.h"
#include "TableMap.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using namespace resvfix;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::TestDb;

namespace {

// Keeps the numbered messages by id and answers questions with `answer`.
struct IdMessenger : zqtest::RecordingMessenger {
    QStringList ids;
    bool numbered(const QString &id, bool withConfirm, QWidget *) override
    {
        ids << id;
        return withConfirm && answer;
    }
};

QDateTime at(int h, int m)
{
    return QDateTime(QDate(2026, 12, 15), QTime(h, m));
}

// The program's connection and common object on a test database, with the clock given.
struct Station {
    TDM dm;
    std::unique_ptr<TCanYinPublic> pub;
    bool open(TestDb &t, const Clock &clock)
    {
        if (!dm.DBCon.open(t.params()))
            return false;
        DM = &dm;
        pub = std::make_unique<TCanYinPublic>(&dm, &clock);
        golPub = pub.get();
        if (!golPub->LoadOptions())
            return false;
        golPub->orderHour = Money::fromInt(2);
        golPub->orderOverMinuter = Money::fromInt(30);
        golPub->OperatorId = QStringLiteral("1");
        golPub->OperatorName = QStringLiteral("管理员");
        return true;
    }
    ~Station()
    {
        if (auto *w = TFrmBaseAlater::current())
            delete w;
        golPub = nullptr;
        DM = nullptr;
    }
};

int conflictRows(Db &db)
{
    return intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom");
}

} // namespace

class TestReservationWindows : public QObject {
    Q_OBJECT

    IdMessenger rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        registerDineInModules();
    }
    void cleanupTestCase() { Messenger::install(nullptr); }
    void init() { rec.reset(), rec.ids.clear(); }

    // A sweep from the main window's command box meets three occupied tables:
    // the window slides up on "矛盾房台"; a conflict another station records
    // meanwhile survives its closing, the three it showed do not.
    void sweepBringsUpConflicts()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(at(18, 0));
        Station s;
        QVERIFY(s.open(t, clock));
        Db &db = s.dm.DBCon;
        for (const char *code : {"A01", "A02", "A03"}) {
            QVERIFY(addTable(db, code, 4, QStringLiteral("XF-") + code));
            QVERIFY(addReservation(db, booking(at(19, 30), {code})) > 0);
        }
        QVERIFY(addTable(db, "A04"));
        const qint64 held = addReservation(db, booking(at(19, 0), {"A04"}));

        TFrmMain::sweepReservations();
        TFrmBaseAlater *w = TFrmBaseAlater::current();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!w->isModal());
        QCOMPARE(w->PageControl->currentIndex(), 1);
        QCOMPARE(w->PageControl->tabText(1), QString("矛盾房台"));
        QCOMPARE(w->GridRoom->rowCount(), 3);
        QCOMPARE(w->GridRoom->item(0, 0)->text(), QString("A01"));
        QCOMPARE(w->GridRoom->item(0, 1)->text(), QString("12-15 19:30"));
        QCOMPARE(w->GridRoom->item(0, 2)->text(), QString("使用中"));
        QCOMPARE(w->GridRoom->item(0, 3)->text(), QString("预订安排房台矛盾"));
        QCOMPARE(statusOf(db, held), 1);
        QCOMPARE(table(db, "A04").state, 3);

        // It slides up to rest 20 pixels above the bottom right corner.
        const QRect area = w->screen()->availableGeometry();
        QCOMPARE(w->frameGeometry().right(), area.right());
        QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry().bottom(), area.bottom() - 20, 10000);

        // A second sweep finds the same conflicts: no new rows, the same window.
        TFrmMain::sweepReservations();
        QCOMPARE(TFrmBaseAlater::current(), w);
        QCOMPARE(conflictRows(db), 3);

        // Another station's conflict, recorded after this window last read.
        QVERIFY(db.exec("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, BNo) VALUES (?, 'B09', ?, '999')",
                        {dates::toDb(at(18, 1)), dates::toDb(at(20, 0))}));
        QTest::mouseClick(w->btnClose, Qt::LeftButton);
        QVERIFY(!TFrmBaseAlater::current());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = '999'"), 1);
        QCOMPARE(conflictRows(db), 1);
    }

    // One window: a further request refreshes it and turns to the page asked
    // when that page has rows; a request for an empty page shows nothing and
    // empties nothing.
    void oneWindowManyRequests()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(at(18, 0));
        Station s;
        QVERIFY(s.open(t, clock));
        Db &db = s.dm.DBCon;
        QVERIFY(db.exec("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, BNo) VALUES (?, 'A01', ?, '1')",
                        {dates::toDb(at(18, 0)), dates::toDb(at(19, 30))}));

        // No duplicated dish codes: nothing shows, the conflict row stays.
        TFrmMain::showAnomalyWindow(0);
        QVERIFY(!TFrmBaseAlater::current());
        QCOMPARE(conflictRows(db), 1);

        InputDialogs::ShowAnomalyWindow(1);
        TFrmBaseAlater *w = TFrmBaseAlater::current();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->PageControl->currentIndex(), 1);

        // Two dishes share 0101: "ALATER" turns the open window to them.
        QVERIFY(db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin) VALUES ('0101', '拍黄瓜', 'PHG'),"
                        " ('0101', '凉拌黄瓜', 'LBHG'), ('0102', '皮蛋豆腐', 'PDDF')"));
        QVERIFY(db.exec("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, BNo) VALUES (?, 'A02', ?, '2')",
                        {dates::toDb(at(18, 5)), dates::toDb(at(19, 45))}));
        TFrmMain::showAnomalyWindow(0);
        QCOMPARE(TFrmBaseAlater::current(), w);
        QCOMPARE(w->PageControl->currentIndex(), 0);
        QCOMPARE(w->GridDish->rowCount(), 2);
        QCOMPARE(w->GridDish->item(1, 0)->text(), QString("凉拌黄瓜"));
        QCOMPARE(w->GridDish->item(1, 1)->text(), QString("LBHG"));
        QCOMPARE(w->GridRoom->rowCount(), 2);   // refreshed too

        // Escape ends it like "关闭": both rows it showed go.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!TFrmBaseAlater::current());
        QCOMPARE(conflictRows(db), 0);
    }

    // A deposit of 200 refunded in part, then the refund undone; a refund above
    // the deposit or without an amount writes nothing.
    void refundWindow()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(at(18, 0));
        Station s;
        QVERIFY(s.open(t, clock));
        Db &db = s.dm.DBCon;
        Reservation r = booking(at(19, 30), {"A01"});
        r.cno = "YD0001";
        r.name = "周女士";
        r.tel = "13900002222";
        r.deposit = "200";
        r.entered = at(9, 0);
        const qint64 id = addReservation(db, r);
        r.cno = "YD0002";
        r.name = "吴先生";
        r.isPayGath = 1;   // counts toward the bill: never offered
        QVERIFY(addReservation(db, r) > 0);

        TFrmBaseCOrderMoney w(db, clock, {1, "管理员"});
        w.BeginDate = QDate(2026, 12, 1);
        w.EndDate = QDate(2026, 12, 15);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.btnDelete->isVisible());
        QCOMPARE(w.dtTo->date(), QDate(2026, 12, 15));
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        QCOMPARE(w.GridOrder->rowCount(), 1);
        QCOMPARE(w.GridOrder->item(0, 0)->text(), QString("200.00"));
        QCOMPARE(w.GridOrder->item(0, 3)->text(), QString("周女士"));

        QTest::mouseClick(w.btnChoose, Qt::LeftButton);
        QVERIFY(w.hasDraft());
        QCOMPARE(w.edtCBNo->text(), QString("YD0001"));
        QCOMPARE(w.edtAmount->text(), QString("200"));
        QVERIFY(w.edtRefundCNo->text().startsWith("YD261215"));

        struct Try {
            const char *amount;
            const char *id;
        };
        for (const Try &bad : {Try{"", "1148"}, Try{"0", "1148"}, Try{"abc", "1148"}, Try{"200.01", "1460"}}) {
            rec.ids.clear();
            w.edtAmount->setText(QLatin1String(bad.amount));
            QTest::mouseClick(w.btnSave, Qt::LeftButton);
            QCOMPARE(rec.ids, QStringList{QLatin1String(bad.id)});
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE IOType = -1"), 0);
            QVERIFY(w.hasDraft());
        }

        rec.ids.clear();
        w.edtAmount->setText("100");
        w.edtHandNo->setText("H-77");
        QTest::keyClick(&w, Qt::Key_F4);
        QCOMPARE(rec.ids, QStringList{"1029"});
        QVERIFY(!w.hasDraft());
        QCOMPARE(intOf(db, "SELECT isReturn FROM C_Order WHERE Aut_ID = ?", {id}), 1);
        QCOMPARE(moneyOf(db, "SELECT DPay FROM C_Order WHERE IOType = -1 AND CBNo = 'YD0001'"), money("100"));
        QCOMPARE(w.GridOrder->rowCount(), 0);            // no longer refundable
        QCOMPARE(w.PageControl->currentIndex(), 1);      // the refund list
        QVERIFY(w.btnDelete->isVisible());
        QCOMPARE(w.GridRefund->rowCount(), 1);
        QCOMPARE(w.GridRefund->item(0, 0)->text(), QString("100.00"));
        QCOMPARE(w.GridRefund->item(0, 4)->text(), QString("H-77"));

        // Undo: asked first; "cancel" keeps it, OK removes it.
        rec.answer = false;
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE IOType = -1"), 1);
        rec.answer = true;
        rec.ids.clear();
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1043"});
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE IOType = -1"), 0);
        QCOMPARE(intOf(db, "SELECT isReturn FROM C_Order WHERE Aut_ID = ?", {id}), 0);
        QCOMPARE(w.GridRefund->rowCount(), 0);
        QCOMPARE(w.GridOrder->rowCount(), 1);
    }
};

ZQ_TEST_MAIN(TestReservationWindows)
#include "tst_db_reservationwindows.moc"
