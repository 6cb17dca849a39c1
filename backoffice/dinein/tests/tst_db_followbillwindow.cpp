// The follow bill and the kitchen notice window on the learning set, driven as
// the staff would: a return authorised by a manager (line, log, kitchen ticket
// and return notice), a dish remark sent to the kitchen, the release of a held
// line, and the refusals of the opener.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DbValues.h"
#include "DM.h"
#include "FrmBaseInput.h"
#include "FrmBaseMMemo.h"
#include "FrmBaseSelTSMemo.h"
#include "FrmFollowBill.h"
#include "FrmKitchenNotice.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "OrderEntry.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// Finds the first row whose cell in the given column has exactly this text. Cells without an item
// are skipped, and -1 means not found; callers that pass the result straight to a grid then fail
// on a later check.
int rowWithText(QTableWidget *grid, int column, const QString &text)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, column) && grid->item(r, column)->text() == text)
            return r;
    return -1;
}

// A logged-in station with table A01 opened and ordered: 3 宫保鸡丁 released to
// the kitchen and 1 麻婆豆腐 held back.
struct Station {
    // The database comes before the station in the struct, so it is built first and destroyed
    // last. The constructor relies on this order when it logs the station in to it.
    zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
    zqtest::RoadStation s;
    QString billNo;
    qint64 billId = 0;
    // Stays false until every step of the constructor has succeeded. A test first checks the
    // database with ZQ_REQUIRE_DB and then this flag, because QVERIFY inside the constructor would
    // only leave the constructor.
    bool ok = false;

    Station()
    {
        if (!t.ok() || !s.logIn(t))
            return;
        Db &db = s.dm.DBCon;
        // A reason and then a manager from the list, no password; tickets and
        // notices for returns.
        if (!db.exec("UPDATE S_Option SET TCMangerMIRemark = 1, MangerMIMA = 0, TCReadCard = 0, ZFZHCB = 1, BFTDL = 1")
            || !golPub->LoadOptions())
            return;
        // The options are stored and loaded into golPub before the table is opened, so the
        // opening, the orders and the windows made later all work with the same settings.
        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.guests = 4;
        const OpenTableResult opened =
            OpenTable::openTable(db, golPub->clock(), *golPub, {golPub->OperatorId, golPub->OperatorName}, req);
        if (opened.outcome != OpenTableResult::Outcome::Opened)
            return;
        billNo = opened.billNo;
        billId = opened.billId;
        // The second order is tried only if the first was saved. The last argument makes the
        // difference the tests need: 0207 goes out with its three portions, 0209 stays held.
        ok = order("0207", 3, true) && order("0209", 1, false);
    }
    Db &db() { return s.dm.DBCon; }
    // Builds a list with a single line and saves it to the open bill. An unknown dish code returns
    // false before anything is written; otherwise the result of the save decides.
    bool order(const QString &code, int amount, bool release)
    {
        OrderList list;
        list.billAutId = billId;
        list.operatorName = golPub->OperatorName;
        list.now = [] { return golPub->clock().now(); };
        const auto dish = OrderEntry::findDish(db(), code);
        if (!dish)
            return false;
        // The dish is entered in its first unit at that unit's price. The returned index addresses
        // the new line when the amount is set.
        const int i = list.addDish(*dish, dish->Unit1, dish->UPrice1, dish->UPrice1);
        list.setAmount(i, Money::fromInt(amount));
        const SaveResult r = OrderEntry::saveOrder(db(), golPub->clock(), *golPub, golPub->OperatorName,
                                                   {billId, billNo}, list.lines, release);
        return r.ok;
    }
    // Shows the window directly, without the checks of openFollowBill. Table and bill are filled
    // in before show(), so whatever the window reads on showing finds them. The caller owns the
    // window.
    std::unique_ptr<TFrmBaseMGenDan> followBill()
    {
        auto f = std::make_unique<TFrmBaseMGenDan>(db(), golPub->clock(), *golPub, golPub->OperatorName);
        f->TableCode = QStringLiteral("A01");
        f->BillNo = billNo;
        f->show();
        return f;
    }
};

} // namespace

// Each test builds its own Station, drives the window's buttons and menu actions, and then
// compares the database and the grid. Numbered messages land in ids through the showMessage hook,
// the others in rec.
class TestFollowBillWindow : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec;
    QStringList ids;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // The hook answers true to everything, so a question counts as confirmed. It captures this
        // object, which is why cleanupTestCase takes it out again.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            ids << id;
            return true;
        };
    }
    void init()
    {
        rec.reset();
        ids.clear();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        golPub = nullptr;
        DM = nullptr;
    }

    void returnWithManager()
    {
        Station st;
        ZQ_REQUIRE_DB(st.t);
        QVERIFY(st.ok);
        auto f = st.followBill();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        const int row = rowWithText(f->DBGrid1, 2, QStringLiteral("宫保鸡丁"));
        QVERIFY(row >= 0);
        f->selectLine(row);

        // Filled by reference inside the input handler, which runs during the click below while
        // this variable still exists.
        QString offered;
        // One dialog with two pages and one OK button: the first press accepts the reason, the
        // second the manager. Both rows are looked up by text.
        whenModal<TFrmBaseSelTSMemo>([](TFrmBaseSelTSMemo *auth) {
            auth->dbgMemo->setCurrentCell(rowWithText(auth->dbgMemo, 1, QStringLiteral("上错菜")), 1);
            auth->btnOk->click();   // the reason; the manager's page follows
            auth->dbgManager->setCurrentCell(rowWithText(auth->dbgManager, 1, QStringLiteral("王经理")), 1);
            auth->btnOk->click();
        });
        whenModal<TFrmBaseInput>([&offered](TFrmBaseInput *input) {
            offered = input->toolTip();   // the maximum travels in the hint
            input->edtInput->setText(QStringLiteral("2"));
            input->btnOk->click();
        });
        // This click runs both dialogs, the authorisation and then the amount, and returns when
        // the return has been processed. The two handlers must therefore be waiting beforehand.
        QTest::mouseClick(f->bsSkinSpeedButton2, Qt::LeftButton);
        QVERIFY2(ids.isEmpty(), qPrintable(ids.join(',')));
        QCOMPARE(offered, QStringLiteral("3"));

        Db &db = st.db();
        const auto line = db.firstRow("SELECT Aut_ID, TuiAmount, Remark1 FROM XFDetail WHERE C_ID = '0207'");
        QVERIFY(line && !line->isEmpty());
        // Two of the three portions are returned. TuiAmount holds the returned part, and the
        // remark joins the manager's name and the reason without a separator.
        QCOMPARE(Money::fromDb(line->value("TuiAmount")), Money::fromInt(2));
        QCOMPARE(line->value("Remark1").toString(), QStringLiteral("王经理上错菜"));
        QCOMPARE(textOf(db, "SELECT Log FROM S_Log WHERE sType = '退菜'"),
                 QStringLiteral("出品 宫保鸡丁 原数量 3 退菜数量为: 2 操作"));
        // The kitchen's change ticket and the floor's return notice.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PrintList WHERE PrintModel = 'StopBill' AND B_ChuPinAut_ID ="
                           " (SELECT Aut_ID FROM B_ChuPin WHERE C_ID = '0207')"),
                 1);
        // The notice row, PrintType 4, carries the returned amount 2, not the 3 that were ordered,
        // and repeats the remark of the line.
        QCOMPARE(moneyOf(db, "SELECT Amount FROM S_PrintList WHERE PrintType = 4"), Money::fromInt(2));
        QCOMPARE(textOf(db, "SELECT Remark FROM S_PrintList WHERE PrintType = 4"), QStringLiteral("王经理上错菜"));
        // The window shows the line as stored now.
        QCOMPARE(f->DBGrid1->item(row, 9)->text(), QStringLiteral("2"));
    }

    void noticeWithDishRemark()
    {
        Station st;
        ZQ_REQUIRE_DB(st.t);
        QVERIFY(st.ok);
        auto f = st.followBill();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));

        bool sent = false;
        // The dish must be in the notice list before its remark is asked for. The memo's handler
        // is registered inside this one, immediately before the button that opens the memo,
        // because that dialog is nested in this one.
        whenModal<TFrmBaseGHChuBu>([&sent](TFrmBaseGHChuBu *n) {
            n->DBGrid1->setCurrentCell(rowWithText(n->DBGrid1, 2, QStringLiteral("宫保鸡丁")), 2);
            n->bsSkinSpeedButton3->click();   // 增加
            whenModal<TFrmBaseMMemo>([](TFrmBaseMMemo *memo) {
                memo->Edit1->setText(QStringLiteral("少辣"));
                memo->btnOk->click();
            });
            n->bsSkinSpeedButton2->click();   // 新品注
            n->edtMRemark->setText(QStringLiteral("催菜"));
            // Kept in a variable and checked after the window has closed: a failing QVERIFY in
            // here would leave only the lambda, and the window would stay open.
            sent = n->noticeList().size() == 1 && n->noticeList().first().remark == QStringLiteral("少辣");
            n->bsZH->click();
        });
        QTest::mouseClick(f->bsSkinSpeedButton4, Qt::LeftButton);
        QVERIFY2(sent, qPrintable(ids.join(',')));
        QVERIFY2(ids.isEmpty(), qPrintable(ids.join(',')));

        Db &db = st.db();
        QCOMPARE(textOf(db, "SELECT MRemark FROM XFMaster WHERE BNo = ?", {st.billNo}), QStringLiteral("催菜"));
        // The listed dish 0207 gets PrintType 1 and the remark. Dish 0209, on the same bill but
        // not listed, must keep 0.
        QCOMPARE(intOf(db, "SELECT PrintType FROM XFDetail WHERE C_ID = '0207'"), 1);
        QCOMPARE(textOf(db, "SELECT Remark FROM XFDetail WHERE C_ID = '0207'"), QStringLiteral("少辣"));
        QCOMPARE(intOf(db, "SELECT PrintType FROM XFDetail WHERE C_ID = '0209'"), 0);
        // With a dish listed the line carries the notice: no remark row.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PrintList"), 0);
        // The follow bill reloaded: the new remark shows.
        QCOMPARE(f->DBGrid1->item(rowWithText(f->DBGrid1, 2, QStringLiteral("宫保鸡丁")), 16)->text(),
                 QStringLiteral("少辣"));
    }

    // The release button follows the selected line: hidden on the released 0207, shown on the held
    // 0209. After the click it disappears without a new selection, so the window has taken over
    // the stored state.
    void releaseHeldLine()
    {
        Station st;
        ZQ_REQUIRE_DB(st.t);
        QVERIFY(st.ok);
        auto f = st.followBill();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->selectLine(rowWithText(f->DBGrid1, 2, QStringLiteral("宫保鸡丁")));
        QVERIFY(!f->sbtCFPrint->isVisible());
        f->selectLine(rowWithText(f->DBGrid1, 2, QStringLiteral("麻婆豆腐")));
        QVERIFY(f->sbtCFPrint->isVisible());
        QTest::mouseClick(f->sbtCFPrint, Qt::LeftButton);
        QCOMPARE(intOf(st.db(), "SELECT isPrint FROM XFDetail WHERE C_ID = '0209'"), 1);
        QCOMPARE(textOf(st.db(), "SELECT sType FROM S_Log WHERE BNo = ?", {st.billNo}), QStringLiteral("厨打"));
        QVERIFY(!f->sbtCFPrint->isVisible());
    }

    // Refusals that say why: a unit price on a dish without a price of its own,
    // a move while no move window is wired.
    void refusalsSayWhy()
    {
        Station st;
        ZQ_REQUIRE_DB(st.t);
        QVERIFY(st.ok);
        // The hook is static and is emptied explicitly, so the result does not depend on what
        // another test left in it.
        TFrmBaseMGenDan::moveWholeBill = nullptr;
        auto f = st.followBill();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->selectLine(rowWithText(f->DBGrid1, 2, QStringLiteral("宫保鸡丁")));
        f->N1->trigger();
        QCOMPARE(ids, QStringList{"1440"});
        f->MenuItem1->trigger();
        // This refusal arrives as a plain text in the recorder, while the one for the price is
        // number 1440. The empty log afterwards shows that neither command wrote an entry.
        QCOMPARE(rec.infos.size(), 1);
        QCOMPARE(intOf(st.db(), "SELECT COUNT(*) FROM S_Log WHERE BNo = ?", {st.billNo}), 0);
    }

    // After a move the lines are reopened; a bill left without lines closes the window.
    void moveAwayEverythingCloses()
    {
        Station st;
        ZQ_REQUIRE_DB(st.t);
        QVERIFY(st.ok);
        QStringList calls;
        // Takes the place of the move window. Setting XFMasterAut_ID to 0 detaches both lines, so
        // the reload after the hook returns true finds an empty bill.
        TFrmBaseMGenDan::moveLines = [&](QWidget *, const QString &table, const QString &bill) {
            calls << table + " " + bill;
            return st.db().exec("UPDATE XFDetail SET XFMasterAut_ID = 0 WHERE XFMasterAut_ID = ?", {st.billId});
        };
        auto f = st.followBill();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->MenuItem3->trigger();
        // Emptied before the checks: a failed check returns from the test at once, and the hook
        // would keep references to locals that are gone.
        TFrmBaseMGenDan::moveLines = nullptr;
        QCOMPARE(calls, QStringList{"A01 " + st.billNo});
        QVERIFY(!f->isVisible());
    }

    void openerRefusesClosedBill()
    {
        Station st;
        ZQ_REQUIRE_DB(st.t);
        QVERIFY(st.ok);
        QVERIFY(st.db().exec("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?", {st.billId}));
        QVERIFY(!TFrmBaseMGenDan::openFollowBill(nullptr, "A01", st.billNo));
        QVERIFY(!TFrmBaseMGenDan::openFollowBill(nullptr, "A01", "NOSUCHBILL"));
        // The numbers stand in the order of the calls: 1404 for the bill with isFinish set, 1403
        // for a number that does not exist.
        QCOMPARE(ids, (QStringList{"1404", "1403"}));
    }
};

ZQ_TEST_MAIN(TestFollowBillWindow)
#include "tst_db_followbillwindow.moc"
