// The reservation window driven as the staff would on the learning set: a new
// reservation entered through its pickers and saved; a refused save keeps what
// was entered; finished, void and refunded reservations lock what they must.
#include "Clock.h"
#include "DbValues.h"
#include "FrmBaseCOrder.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseSelSName.h"
#include "FrmTablePicker.h"
#include "FrmWaiterPicker.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "ZqTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// Numbered messages by their ids, answered with `answer`.
struct IdMessenger : zqtest::RecordingMessenger {
    QStringList ids;
    // A plain notice returns false whatever `answer` says. Only a question (withConfirm true)
    // returns `answer`, so a test sets that to press yes or no, and the id is kept either way.
    bool numbered(const QString &id, bool withConfirm, QWidget *) override
    {
        ids << id;
        return withConfirm && answer;
    }
};

// The low sixteen bits all set. A test takes a right away by clearing its bit: 0xFFFF & ~8 gives
// 0xFFF7, which refusedSaveKeepsRows uses to withhold saving.
constexpr int kAllRights = 0xFFFF;

// Reads top to bottom. A cell without an item gives an empty string, so the list is as long as the
// grid has rows and a comparison with it checks the row count too.
QStringList column(QTableWidget *g, int col)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, col) ? g->item(r, col)->text() : QString());
    return out;
}

// Typed digits and Latin letters, as the keyboard gives them.
void setText(QLineEdit *e, const QString &text)
{
    // Selecting first makes the first key replace the old content; otherwise the keys would be
    // added to what the field already holds. An empty text types nothing and so leaves the field
    // as it is.
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

// Each test makes its own sample database, station and window, so none depends on rows another one
// left. The recorder is the one member they share.
class TestReservationWindow : public QObject {
    Q_OBJECT

    IdMessenger rec;

private slots:
    void init()
    {
        // Qt Test calls init() before every test function and every data row. Assigning a new
        // recorder empties the ids and puts `answer` back to its default, so a "no" from one test
        // does not reach the next.
        rec = IdMessenger();
        Messenger::install(&rec);
    }
    // Runs even when a failed check has left the test early, so the recorder does not stay
    // installed between tests.
    void cleanup() { Messenger::install(nullptr); }

    // Surname, a salesman, two tables by the picker, two dishes, a host and a
    // deposit of 200: all of it stored by one save.
    void enterAndSave()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // Declared after the database and the station, so it is destroyed before them, while the
        // connection it refers to still exists.
        TFrmBaseCOrder f(db, golPub->clock(), *golPub,
                         ReservationOperator{golPub->OperatorId.toLongLong(), golPub->OperatorName});
        f.RightsMask = kAllRights;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // A new reservation has its number before it is saved. It is kept here because the stored
        // row is looked up by it later.
        const QString cno = f.edtCNo->text();
        QVERIFY(!cno.isEmpty());
        // A child of a hidden window is never visible, so this check means something only after
        // show().
        QVERIFY(!f.lblFinish->isVisible() && !f.lblVoid->isVisible());

        // The handler is set up before the click, because the click opens a modal dialog and does
        // not return until that is closed. The other pickers below follow the same order.
        whenModal<TFrmBaseSelSName>([](TFrmBaseSelSName *d) {
            QTest::keyClicks(d->edtPY, QStringLiteral("W"));
            d->btnMr->click();
        });
        f.btnSurname->click();
        QCOMPARE(f.edtCName->text(), QStringLiteral("王先生"));

        setText(f.edtMNum, QStringLiteral("10"));
        setText(f.edtRNum, QStringLiteral("2"));
        setText(f.edtDPay, QStringLiteral("200"));
        // Taken from the station's clock, the same one the window was given, and not from the
        // system date.
        const QDate tomorrow = golPub->clock().today().addDays(1);
        f.dtDDate->setDate(tomorrow);
        for (QAction *a : f.mnuMeal->actions())
            if (a->text() == QStringLiteral("晚餐"))
                a->trigger();
        // The date was set first and the meal second: "晚餐" brings the time to 19:00 and leaves the
        // date alone. Had no menu entry matched the text, this would fail.
        QCOMPARE(f.dtDDate->dateTime(), QDateTime(tomorrow, QTime(19, 0)));

        qint64 salesmanId = 0;
        whenModal<TFrmBaseSelServerMan>([&salesmanId](TFrmBaseSelServerMan *d) {
            d->edtName->setText(QStringLiteral("张丽"));
            // Read before OK is clicked, while the dialog is still open; it is compared with
            // B_EmployeeAut_ID after the save.
            salesmanId = d->current().value(QStringLiteral("Aut_ID")).toLongLong();
            d->btnOk->click();
        });
        f.btnSalesman->click();
        QCOMPARE(f.edtEName->text(), QStringLiteral("张丽"));

        // The picker opens at the arrival time with the count preset to the tables wanted.
        QString caption;
        whenModal<TFrmBaseSelRoom>([&caption](TFrmBaseSelRoom *p) {
            // A failed check inside the lambda leaves only the lambda, so the title is carried out
            // and checked in the test itself.
            caption = p->windowTitle();
            QCOMPARE(p->edtCount->text(), QStringLiteral("2"));
            // Picks as many tables as the count asks for: with 2 it takes A01 and A02.
            p->btnAuto->click();
            p->btnOk->click();
        });
        f.btnArrange->click();
        QVERIFY2(caption.endsWith(tomorrow.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 19:00:00")),
                 qPrintable(caption));
        QCOMPARE(column(f.gridRooms, 0), (QStringList{"A01", "A02"}));
        QCOMPARE(column(f.gridRooms, 1), (QStringList{"大厅1号", "大厅2号"}));
        // Chosen again, a table stays listed once.
        f.addTables({QStringLiteral("a01"), QStringLiteral("A02")});
        // "a01" is taken for the listed A01, so codes are matched without regard to case.
        QCOMPARE(f.gridRooms->rowCount(), 2);

        whenModal<TFrmBaseSelChuPin>([](TFrmBaseSelChuPin *w) {
            QVERIFY(w->ReservationMode);
            QCOMPARE(w->sbtNum->text(), QStringLiteral("订台数"));
            QCOMPARE(w->Tag, 2);
            if (w->cbBillMan->isVisible())
                w->cbBillMan->setCurrentIndex(1);
            QVERIFY(w->addDishByCode(QStringLiteral("0101")));
            QVERIFY(w->addDishByCode(QStringLiteral("0102")));
            // The dish added last, 0102, is the current line. With two tables its quantity becomes
            // 2, while 0101 keeps 1.
            w->sbtNum->click();   // the current line: as many as tables
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
        });
        f.btnDishes->click();
        QCOMPARE(column(f.gridDishes, 1), (QStringList{"拍黄瓜", "凉拌木耳"}));
        QCOMPARE(column(f.gridDishes, 3), (QStringList{"1.00", "2.00"}));

        f.btnHostInsert->click();
        // The insert button opens an editor inside the grid, found as a child of the viewport. It
        // is null if no cell went into editing, hence the check before it is used.
        auto *editor = f.gridHosts->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // The name is still in the open editor when save is clicked; the BName check below shows
        // that it is stored all the same.
        editor->setText(QStringLiteral("李总"));
        QVERIFY(f.hasChanges());

        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        // 1029 is the message of a save that went through. The ids and messages are printed on
        // failure to tell which refusal came instead.
        QVERIFY2(rec.ids.contains(QStringLiteral("1029")), qPrintable(rec.ids.join(',') + rec.messages.join('|')));
        QVERIFY(!f.hasChanges());

        // The tables, dishes and hosts are tied to the reservation by this key, not by its number.
        const int id = intOf(db, "SELECT Aut_ID FROM C_Order WHERE CNo = ?", {cno});
        QCOMPARE(textOf(db, "SELECT CName FROM C_Order WHERE CNo = ?", {cno}), QStringLiteral("王先生"));
        QCOMPARE(moneyOf(db, "SELECT DPay FROM C_Order WHERE CNo = ?", {cno}), Money::fromInt(200));
        QCOMPARE(intOf(db, "SELECT MNum FROM C_Order WHERE CNo = ?", {cno}), 10);
        QCOMPARE(intOf(db, "SELECT B_EmployeeAut_ID FROM C_Order WHERE CNo = ?", {cno}), int(salesmanId));
        QCOMPARE(textOf(db, "SELECT E_Name FROM C_Order WHERE CNo = ?", {cno}), QStringLiteral("张丽"));
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE CNo = ?", {cno}), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = ?", {id}), 2);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_OrderMenu WHERE C_OrderAut_ID = ?", {id}), 2);
        // One of the first dish and two of the second: 1 + 2 = 3.
        QCOMPARE(moneyOf(db, "SELECT SUM(Amount) FROM C_OrderMenu WHERE C_OrderAut_ID = ?", {id}), Money::fromInt(3));
        QCOMPARE(textOf(db, "SELECT BName FROM C_OrderMan WHERE C_OrderAut_ID = ?", {id}), QStringLiteral("李总"));
        // The tables are held by the sweep later, not by the save.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 1);

        // A change left unsaved asks before closing; "cancel" keeps the window.
        setText(f.edtRemark, QStringLiteral("VIP"));
        rec.answer = false;
        f.btnClose->click();
        QCOMPARE(rec.ids.last(), QStringLiteral("1120"));
        QVERIFY(f.isVisible());
        rec.answer = true;
        f.btnClose->click();
        QVERIFY(!f.isVisible());
        // Answering yes closes the window without saving, so the remark never reaches the table.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE Remark = 'VIP'"), 0);
    }

    // Refusals leave the window as it was: the guest, the dishes and the number
    // stay, and nothing is written.
    void refusedSaveKeepsRows()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        TFrmBaseCOrder f(db, golPub->clock(), *golPub, ReservationOperator{1, golPub->OperatorName});
        f.RightsMask = kAllRights;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        const QString cno = f.edtCNo->text();
        f.edtCName->setText(QStringLiteral("林小姐"));
        // A day ahead is far enough for the save to accept, so the missing table is what gets
        // refused first. Each step below likewise puts the last fault right before bringing in the
        // next.
        f.dtDDate->setDateTime(golPub->clock().now().addDays(1));

        // No table yet.
        QVERIFY(!f.save());
        QCOMPARE(rec.ids.last(), QStringLiteral("1119"));
        // A deposit that is no number.
        f.addTables({QStringLiteral("V01")});
        // setText goes past any validator on the field, so the text reaches save() whatever the
        // keyboard would allow.
        f.edtDPay->setText(QStringLiteral("二百"));
        QVERIFY(!f.save());
        QCOMPARE(rec.ids.last(), QStringLiteral("1470"));
        // An arrival too soon.
        setText(f.edtDPay, QStringLiteral("0"));
        // 600 seconds is ten minutes ahead, less notice than the save accepts.
        f.dtDDate->setDateTime(golPub->clock().now().addSecs(600));
        QVERIFY(!f.save());
        QCOMPARE(rec.ids.last(), QStringLiteral("1118"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE CNo = ?", {cno}), 0);
        QCOMPARE(f.edtCName->text(), QStringLiteral("林小姐"));
        QCOMPARE(column(f.gridRooms, 0), QStringList{"V01"});
        // A refused save does not use up the number; the save that succeeds at the end is stored
        // under it.
        QCOMPARE(f.edtCNo->text(), cno);

        // Without the right to save, the save is refused before anything is checked.
        f.RightsMask = kAllRights & ~8;
        f.dtDDate->setDateTime(golPub->clock().now().addDays(1));
        bool refusedBox = false;
        // This refusal comes as a modal box that holds up save() until it is closed, so the
        // closing is arranged beforehand.
        zqtest::onNextModal([&refusedBox](QWidget *box) {
            refusedBox = true;
            box->close();
        });
        QVERIFY(!f.save());
        QVERIFY(refusedBox);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE CNo = ?", {cno}), 0);
        f.RightsMask = kAllRights;
        // The same window saves once the right is back, with nothing entered again, so the
        // refusals left its content complete.
        QVERIFY(f.save());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE CNo = ?", {cno}), 1);
    }

    // A stored reservation opens as it is; finished and void ones are read only,
    // and a refunded deposit can be neither changed nor put on the bill.
    void lockedStates_data()
    {
        // Column assignments for the stored C_Order row, parted by commas when there are several.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("finishMark");
        QTest::addColumn<bool>("voidMark");
        QTest::addColumn<bool>("depositEditable");
        QTest::newRow("unarranged") << "Status = 0" << true << false << false << true;
        QTest::newRow("arranged") << "Status = 1" << true << false << false << true;
        QTest::newRow("void") << "Status = 2" << false << false << true << false;
        QTest::newRow("cancelled") << "Status = 3" << false << false << true << false;
        // Finished wins over cancelled: with both set, the finish mark shows and the void mark
        // does not.
        QTest::newRow("finished though cancelled") << "Status = 3, isFinish = 1" << false << true << false << false;
        // The one row where the two kinds of editing differ: the reservation stays open to changes
        // but its deposit is locked.
        QTest::newRow("deposit refunded") << "isReturn = 1" << true << false << false << false;
    }
    void lockedStates()
    {
        // QFETCH finds the value by name and type, so both must match the addColumn calls.
        QFETCH(QString, stored);
        QFETCH(bool, editable);
        QFETCH(bool, finishMark);
        QFETCH(bool, voidMark);
        QFETCH(bool, depositEditable);
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        Reservation r;
        r.CNo = QStringLiteral("YDT001");
        r.CName = QStringLiteral("赵先生");
        r.DDate = golPub->clock().now().addDays(2);
        r.DPay = Money::fromInt(300);
        r.rooms = {{QStringLiteral("V02"), QStringLiteral("芙蓉厅")}};
        // The save also fills in r.autId, which the next step needs to find the row.
        QVERIFY(Reservations::save(db, golPub->clock(), *golPub, r).ok());
        // The state is written straight into the row, before the window is opened on it, so the
        // window meets it as stored data.
        QVERIFY(zqtest::setColumns(db, "C_Order", r.autId, stored));

        TFrmBaseCOrder f(db, golPub->clock(), *golPub, ReservationOperator{1, golPub->OperatorName});
        f.RightsMask = kAllRights;
        // Set before show(), so the window opens this reservation; without it, it starts a new
        // one, as in enterAndSave.
        f.OpenCNo = r.CNo;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(f.edtCName->text(), QStringLiteral("赵先生"));
        QCOMPARE(column(f.gridRooms, 0), QStringList{"V02"});
        QCOMPARE(f.btnSave->isEnabled(), editable);
        QCOMPARE(f.btnArrange->isEnabled(), editable);
        QCOMPARE(f.edtCName->isEnabled(), editable);
        QCOMPARE(f.lblFinish->isVisible(), finishMark);
        QCOMPARE(f.lblVoid->isVisible(), voidMark);
        QCOMPARE(f.edtDPay->isEnabled(), depositEditable);
        QCOMPARE(f.chkPayGath->isEnabled(), depositEditable);
    }

    // "删除(F8)" asks first and removes the whole reservation; the lists' "删除"
    // only takes the row out of the window until the next save.
    void deleting()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        Reservation r;
        r.CNo = QStringLiteral("YDT002");
        r.CName = QStringLiteral("钱女士");
        r.DDate = golPub->clock().now().addDays(2);
        // Two tables, so that one is left to see after the other is taken out.
        r.rooms = {{QStringLiteral("V03"), QString()}, {QStringLiteral("V04"), QString()}};
        QVERIFY(Reservations::save(db, golPub->clock(), *golPub, r).ok());

        TFrmBaseCOrder f(db, golPub->clock(), *golPub, ReservationOperator{1, golPub->OperatorName});
        f.RightsMask = kAllRights;
        f.OpenCNo = r.CNo;
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The action works on the current row, so row 0 is made current: V03 goes and V04 stays.
        f.gridRooms->setCurrentCell(0, 0);
        f.actDeleteRoom->trigger();
        QCOMPARE(column(f.gridRooms, 0), QStringList{"V04"});
        // Still two in the database, though the grid shows one.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = ?", {r.autId}), 2);

        rec.answer = false;
        f.btnDelete->click();
        QCOMPARE(rec.ids.last(), QStringLiteral("1031"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE Aut_ID = ?", {r.autId}), 1);
        rec.answer = true;
        f.btnDelete->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE Aut_ID = ?", {r.autId}), 0);
        // The table rows go with the reservation, including V03, which had only been taken out of
        // the grid.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_OrderRoom WHERE C_OrderAut_ID = ?", {r.autId}), 0);
    }
};

ZQ_TEST_MAIN(TestReservationWindow)
#include "tst_db_reservationwindow.moc"
