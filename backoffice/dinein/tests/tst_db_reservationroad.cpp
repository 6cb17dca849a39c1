// The reservation road on the learning set, walked from one station as the
// staff would, with the program's clock in the test's hands: the board opened
// from the menu, a reservation entered through its pickers, its tables held by
// the map's sweep once the guests are near, one of them opened from the
// reservation, another guest's deposit refunded in part, and a reservation
// whose table is in use shown in the anomaly window, which empties only the
// conflicts it showed.
#include "CanYinPublic.h"
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "DineIn.h"
#include "FrmBaseAlater.h"
#include "FrmBaseCOrder.h"
#include "FrmBaseCOrderMoney.h"
#include "FrmBaseOpenBill.h"
#include "FrmBaseRoom.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseSelSName.h"
#include "FrmTablePicker.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "Reservations.h"
#include "RoadFixture.h"
#include "TableMap.h"
#include "TableStates.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// Numbered messages by their ids; questions answered yes.
struct IdMessenger : zqtest::RecordingMessenger {
    QStringList ids;
    bool numbered(const QString &id, bool withConfirm, QWidget *) override
    {
        ids << id;
        return withConfirm && answer;
    }
};

// Typed as the keyboard gives it.
void setText(QLineEdit *e, const QString &text)
{
    e->selectAll();
    QTest::keyClicks(e, text);
}

QStringList column(QTableWidget *g, int col)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, col) ? g->item(r, col)->text() : QString());
    return out;
}

// The board list's status text of a reservation; empty when it is not listed.
QString boardStatus(const TFrmBaseRoom &w, const QString &cno)
{
    for (int r = 0; r < w.QueryOrder->rowCount(); ++r)
        if (w.QueryOrder->item(r, 0)->text() == cno)
            return w.QueryOrder->item(r, 10)->text();
    return QString();
}

// The states of a table's cells on the board, in order.
QList<int> boardStates(const TFrmBaseRoom &w, const QString &code)
{
    QList<int> out;
    for (const BoardCell &c : w.cells())
        if (c.code == code)
            out << c.state;
    return out;
}

const RoomStatus *mapTable(const TFrmBaseRoomPos &w, const QString &code)
{
    for (const RoomStatus &t : w.tables())
        if (t.code == code)
            return &t;
    return nullptr;
}

bool clickMapTable(TFrmBaseRoomPos &w, const QString &code)
{
    for (int i = 0; i < w.tables().size(); ++i)
        if (w.tables().at(i).code == code) {
            const int cols = w.StringGrid1->columnCount();
            const QRect r = w.StringGrid1->visualRect(w.StringGrid1->model()->index(i / cols, i % cols));
            QTest::mouseClick(w.StringGrid1->viewport(), Qt::LeftButton, {}, r.center());
            return w.selectedIndex() == i;
        }
    return false;
}

} // namespace

class TestReservationRoad : public QObject {
    Q_OBJECT
    IdMessenger rec;
    QStringList dispatcherIds;

    QString shown() const
    {
        return dispatcherIds.join(',') + " | " + rec.ids.join(',') + " | " + rec.messages.join(" | ");
    }

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            dispatcherIds << id;
            return true;
        };
        registerDineInModules();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
    }

    void bookHoldOpenRefundConflict()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        // A day clear of the learning set's own reservations (made around today).
        const QDate day = QDate::currentDate().addDays(10);
        const auto at = [day](int h, int m) { return QDateTime(day, QTime(h, m)); };
        FixedClock clock(at(12, 0));
        zqtest::RoadStation s;
        QVERIFY(s.logIn(t, &clock));
        Db &db = s.dm.DBCon;
        QCOMPARE(golPub->orderHour, Money::fromInt(2));
        // Windows the road leaves open are closed before the station goes.
        struct Closer {
            ~Closer()
            {
                delete TFrmBaseAlater::current();
                if (TFrmBaseRoomPos *m = TFrmBaseRoomPos::current())
                    delete m;
                if (TFrmBaseRoom *b = TFrmBaseRoom::current())
                    delete b;
                golPub = nullptr;
                DM = nullptr;
            }
        } closer;

        // Bookings another station enters, numbered as the window numbers them.
        const ReservationOperator op{golPub->OperatorId.toLongLong(), golPub->OperatorName};
        const auto fresh = [&] {
            const ReservationNewResult n = Reservations::newReservation(db, clock, op);
            return n.reservation;
        };
        // Another guest booked tomorrow with a deposit of 300, entered this morning.
        Reservation other = fresh();
        other.CName = QStringLiteral("周女士");
        other.DDate = at(19, 0).addDays(1);
        other.DPay = Money::fromInt(300);
        other.rooms = {{QStringLiteral("V01"), QStringLiteral("牡丹厅")}};
        QVERIFY(Reservations::save(db, clock, *golPub, other).ok());
        QVERIFY(!other.CNo.isEmpty());

        // ---- The board, from the menu.
        golPub->OpenModule(TFrmBaseRoom::ModuleTag);
        TFrmBaseRoom *board = TFrmBaseRoom::current();
        QVERIFY2(board, qPrintable(shown()));
        QVERIFY(QTest::qWaitForWindowExposed(board));

        // ---- "预订定台": 王先生, six guests at A01 and A02 at dinner, two dishes, a host, 200 deposit.
        QString cno, caption;
        QStringList rooms, dishes;
        bool saved = false;
        whenModal<TFrmBaseCOrder>([&](TFrmBaseCOrder *f) {
            cno = f->edtCNo->text();
            whenModal<TFrmBaseSelSName>([](TFrmBaseSelSName *d) {
                QTest::keyClicks(d->edtPY, QStringLiteral("W"));
                d->btnMr->click();
            });
            f->btnSurname->click();
            setText(f->edtMNum, QStringLiteral("6"));
            setText(f->edtRNum, QStringLiteral("2"));
            setText(f->edtDPay, QStringLiteral("200"));
            f->dtDDate->setDate(day);
            for (QAction *a : f->mnuMeal->actions())
                if (a->text() == QStringLiteral("晚餐"))
                    a->trigger();
            whenModal<TFrmBaseSelRoom>([&caption](TFrmBaseSelRoom *p) {
                caption = p->windowTitle();
                for (int i = 0; i < p->lstRooms->count(); ++i) {
                    QListWidgetItem *item = p->lstRooms->item(i);
                    if (item->text().startsWith(QStringLiteral("A01 ")) || item->text().startsWith(QStringLiteral("A02 ")))
                        item->setCheckState(Qt::Checked);
                }
                p->btnOk->click();
            });
            f->btnArrange->click();
            rooms = column(f->gridRooms, 0);
            whenModal<TFrmBaseSelChuPin>([](TFrmBaseSelChuPin *w) {
                if (w->cbBillMan->isVisible())
                    w->cbBillMan->setCurrentIndex(1);
                w->addDishByCode(QStringLiteral("0101"));
                w->addDishByCode(QStringLiteral("0102"));
                QTest::mouseClick(w->btnSave, Qt::LeftButton);
            });
            f->btnDishes->click();
            dishes = column(f->gridDishes, 1);
            f->btnHostInsert->click();
            if (auto *editor = f->gridHosts->viewport()->findChild<QLineEdit *>())
                editor->setText(QStringLiteral("李总"));
            QTest::mouseClick(f->btnSave, Qt::LeftButton);
            saved = !f->hasChanges();
            f->btnClose->click();
        });
        QTest::mouseClick(board->btnNew, Qt::LeftButton);
        QVERIFY2(saved && rec.ids.contains(QStringLiteral("1029")), qPrintable(shown()));
        QVERIFY2(caption.endsWith(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 19:00:00")),
                 qPrintable(caption));
        QCOMPARE(rooms, (QStringList{"A01", "A02"}));
        QCOMPARE(dishes, (QStringList{"拍黄瓜", "凉拌木耳"}));

        const qint64 resId = intOf(db, "SELECT Aut_ID FROM C_Order WHERE CNo = ?", {cno});
        QVERIFY(resId > 0);
        QCOMPARE(textOf(db, "SELECT CName FROM C_Order WHERE Aut_ID = ?", {resId}), QStringLiteral("王先生"));
        QCOMPARE(moneyOf(db, "SELECT DPay FROM C_Order WHERE Aut_ID = ?", {resId}), Money::fromInt(200));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_OrderMenu WHERE C_OrderAut_ID = ?", {resId}), 2);
        QCOMPARE(textOf(db, "SELECT BName FROM C_OrderMan WHERE C_OrderAut_ID = ?", {resId}), QStringLiteral("李总"));
        // On the board at once, waiting for its tables.
        QCOMPARE(boardStatus(*board, cno), QStringLiteral("未安排"));
        QCOMPARE(boardStates(*board, "A01"), QList<int>{3});

        // ---- The map opens just before the two hours ahead: nothing is held yet.
        clock.set(at(16, 59));
        golPub->OpenModule(3102);
        TFrmBaseRoomPos *map = TFrmBaseRoomPos::current();
        QVERIFY2(map, qPrintable(shown()));
        QVERIFY(QTest::qWaitForWindowExposed(map));
        for (const char *code : {"A01", "A02"})
            QCOMPARE(mapTable(*map, QLatin1String(code))->state, int(TableIdle));

        // Half an hour later the map's refresh sweeps: both tables show "预订" for it.
        clock.set(at(17, 30));
        map->timerTick();
        for (const char *code : {"A01", "A02"}) {
            const RoomStatus *tbl = mapTable(*map, QLatin1String(code));
            QVERIFY(tbl);
            QCOMPARE(tableStateText(tbl->state), QStringLiteral("预订"));
            QCOMPARE(tbl->billNo, QString::number(resId));
        }
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE Aut_ID = ?", {resId}), 1);
        QVERIFY2(!TFrmBaseAlater::current(), "no conflict: no anomaly window");
        QCOMPARE(boardStates(*board, "A01"), QList<int>{4});   // the board follows the map

        // ---- The guests come: A01 opened from the reservation through the map.
        QStringList offered, banquet;
        whenModal<TFrmBaseOpenBill>([&](TFrmBaseOpenBill *d) {
            offered = column(d->grdReservation, 1);
            banquet = column(d->grdRooms, 0);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QVERIFY(clickMapTable(*map, QStringLiteral("A01")));
        QTest::mouseClick(map->btnOpen, Qt::LeftButton);
        QCOMPARE(offered, QStringList{"王先生"});
        QCOMPARE(banquet, (QStringList{"A01", "A02"}));
        const QString billNo = textOf(db, "SELECT BNo FROM C_Order WHERE Aut_ID = ?", {resId});
        QVERIFY2(!billNo.isEmpty(), qPrintable(shown()));
        QCOMPARE(intOf(db, "SELECT isFinish FROM C_Order WHERE Aut_ID = ?", {resId}), 1);
        const qint64 billId = intOf(db, "SELECT Aut_ID FROM XFMaster WHERE BNo = ?", {billNo});
        QCOMPARE(textOf(db, "SELECT R_ID FROM XFMaster WHERE Aut_ID = ?", {billId}), QStringLiteral("A01"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND C_ID IN ('0101', '0102')", {billId}),
                 2);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {billId}), 2);
        QCOMPARE(mapTable(*map, "A01")->state, int(TableOrdered));
        QCOMPARE(mapTable(*map, "A02")->state, int(TableBanquetSecondary));
        QCOMPARE(mapTable(*map, "A02")->billNo, billNo);
        QTest::mouseClick(board->btnRefresh, Qt::LeftButton);
        QCOMPARE(boardStatus(*board, cno), QStringLiteral("完成"));
        QVERIFY(boardStates(*board, "A01").contains(7));

        // ---- 100 of the other guest's 300 refunded from the board's "订金退订".
        int found = -1;
        bool drafted = false, kept = true;
        whenModal<TFrmBaseCOrderMoney>([&](TFrmBaseCOrderMoney *w) {
            w->dtFrom->setDate(day);
            w->dtTo->setDate(day);
            setText(w->edtCNo, other.CNo);
            QTest::mouseClick(w->btnQuery, Qt::LeftButton);
            found = w->GridOrder->rowCount();
            QTest::mouseClick(w->btnChoose, Qt::LeftButton);
            drafted = w->hasDraft();
            setText(w->edtAmount, QStringLiteral("100"));
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            kept = w->hasDraft();
            QTest::mouseClick(w->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(board->btnRefund, Qt::LeftButton);
        QCOMPARE(found, 1);
        QVERIFY2(drafted && !kept, qPrintable(shown()));
        QCOMPARE(intOf(db, "SELECT isReturn FROM C_Order WHERE Aut_ID = ?", {other.autId}), 1);
        QCOMPARE(moneyOf(db, "SELECT DPay FROM C_Order WHERE IOType = -1 AND CBNo = ?", {other.CNo}), Money::fromInt(100));
        QCOMPARE(moneyOf(db, "SELECT DPay FROM C_Order WHERE Aut_ID = ?", {other.autId}), Money::fromInt(300));
        QCOMPARE(intOf(db, "SELECT isReturn FROM C_Order WHERE Aut_ID = ?", {resId}), 0);

        // ---- Another booking for A02 at 19:30, made elsewhere, falls due while the
        // party sits there: the map's sweep brings up "矛盾房台".
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom"), 0);
        Reservation late = fresh();
        late.CName = QStringLiteral("钱先生");
        late.DDate = at(19, 30);
        late.rooms = {{QStringLiteral("A02"), QString()}};
        QVERIFY(Reservations::save(db, clock, *golPub, late).ok());
        map->timerTick();
        TFrmBaseAlater *alarm = TFrmBaseAlater::current();
        QVERIFY(alarm);
        QVERIFY(QTest::qWaitForWindowExposed(alarm));
        QCOMPARE(alarm->PageControl->currentIndex(), 1);
        QCOMPARE(alarm->PageControl->tabText(1), QStringLiteral("矛盾房台"));
        QCOMPARE(column(alarm->GridRoom, 0), QStringList{"A02"});
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom WHERE R_ID = 'A02' AND BNo = ?", {QString::number(late.autId)}), 1);
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE Aut_ID = ?", {late.autId}), 0);
        QCOMPARE(mapTable(*map, "A02")->state, int(TableBanquetSecondary));
        QCOMPARE(mapTable(*map, "A02")->billNo, billNo);

        // Another station records a conflict after this window read its list: closing
        // empties what the window showed, and only that.
        QVERIFY(db.exec("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, BNo) VALUES (?, 'B09', ?, '999')",
                        {dates::toDb(at(17, 31)), dates::toDb(at(20, 0))}));
        QTest::mouseClick(alarm->btnClose, Qt::LeftButton);
        QVERIFY(!TFrmBaseAlater::current());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = ?", {QString::number(late.autId)}), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = '999'"), 1);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom"), 1);
    }
};

ZQ_TEST_MAIN(TestReservationRoad)
#include "tst_db_reservationroad.moc"
