// The road of a dine-in bill after ordering on the learning set, as the staff
// would walk it from one station: order at A01, a line discount and a return
// with a manager, a kitchen notice, two dishes moved to A02, A02 moved to an
// idle table, everything served, paid by the member's card, reopened in the bill
// audit and paid again. The card is charged and the points counted once.
#include "CanYinPublic.h"
#include "DbValues.h"
#include "DM.h"
#include "DineIn.h"
#include "FrmBaseInput.h"
#include "FrmBaseMMemo.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseSelTSMemo.h"
#include "FrmBaseVIPSK.h"
#include "FrmBillAudit.h"
#include "FrmFollowBill.h"
#include "FrmGath.h"
#include "FrmKitchenNotice.h"
#include "FrmServing.h"
#include "FrmTableBill.h"
#include "FrmTableMoves.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "PrintHelpers.h"
#include "QuantityEdit.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// Typed into the swipe dialog and used as the key of the card's rows in B_Client and P_VIPMoney.
const QString kMember = QStringLiteral("80000001");

// Receipts go nowhere: this walk looks at the database.
struct NoPrinter : PrintOutput {
    // Does nothing, while print reports success, so the windows carry on as if the paper had come
    // out.
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &, const QString &) override { return true; }
};

// Finds the first row whose text in the column matches exactly, skipping cells without an item; -1
// when there is none.
int rowWithText(QTableWidget *grid, int column, const QString &text)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, column) && grid->item(r, column)->text() == text)
            return r;
    return -1;
}

// Sends a real mouse click, where setCurrentCell would only move the current cell. visualRect is
// in viewport coordinates, so the click goes to the viewport and the cell has to be scrolled into
// view.
void clickCell(QTableWidget *grid, int row, int column)
{
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Answers the manager authorisation: the reason of its kind, then 王经理.
void authoriseWith(const QString &reason)
{
    // Only arms the answer, so it has to be called before the action that opens the dialog. The
    // same OK button is pressed twice, first for the reason and then for the manager. The reason
    // is captured by value because the handler runs after this function has returned.
    whenModal<TFrmBaseSelTSMemo>([reason](TFrmBaseSelTSMemo *auth) {
        auth->dbgMemo->setCurrentCell(rowWithText(auth->dbgMemo, 1, reason), 1);
        QTest::mouseClick(auth->btnOk, Qt::LeftButton);
        auth->dbgManager->setCurrentCell(rowWithText(auth->dbgManager, 1, QStringLiteral("王经理")), 1);
        QTest::mouseClick(auth->btnOk, Qt::LeftButton);
    });
}

} // namespace

// One long walk in a single slot, with two records of what the program said: ids takes the message
// ids passed to ModuleDispatcher::showMessage, rec the texts sent through the Messenger. ids is
// never emptied, so each check that it is empty covers all the steps before it.
class TestAfterOrderRoad : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    QStringList ids;
    NoPrinter printer;

    // Both records in one line, used as the failure text of the checks.
    QString shown() const { return ids.join(',') + " | " + rec.messages.join(" | "); }

    // At the till: the member's card typed into the swipe dialog pays it all.
    bool payByCard(const QString &billNo, const QString &table, Money *receivable)
    {
        // Stays false if the till never comes up, which makes the caller's check fail.
        bool closed = false;
        // Captures locals by reference, which works only because openChecked does not return until
        // the till has been dealt with. The swipe handler is armed inside, just before the button
        // that opens the swipe dialog.
        whenModal<TFrmGath>([&](TFrmGath *w) {
            whenModal<TFrmBaseVIPSK>([](TFrmBaseVIPSK *swipe) {
                QTest::keyClicks(swipe->Edit1, kMember);
                QTest::keyClick(swipe->Edit1, Qt::Key_Return);
            });
            QTest::mouseClick(buttonNamed(w->payButtons, QStringLiteral("储值卡")), Qt::LeftButton);
            *receivable = w->receivable();
            QTest::mouseClick(w->cbtGath, Qt::LeftButton);
            // Read before the quit click, while the till window is still there to ask.
            closed = w->isClosed();
            QTest::mouseClick(w->sbtQuit, Qt::LeftButton);
        });
        TFrmGath::openChecked(nullptr, billNo, table);
        return closed;
    }

private slots:
    void initTestCase()
    {
        // Installed before any window exists, so that no message box or printout can hold up the
        // walk. rec and printer are members and therefore outlive the test slot.
        Messenger::install(&rec);
        PrintOutput::install(&printer);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            ids << id;
            return true;
        };
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        PrintOutput::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // Both globals point into the station, a local of the test slot that is gone by now, also
        // when a check ended the slot early.
        golPub = nullptr;
        DM = nullptr;
    }

    // Each stage builds on the rows the one before has left, so their order is fixed, and the
    // first failing check ends the walk. Four dishes go on A01; two stay there, and two move to
    // A02's bill, which then moves to A03 and is served, paid, reopened and paid again.
    void orderChangeMoveServePayReopenPay()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        zqtest::RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // A reason and a manager from the list, no password; tickets and notices for returns.
        QVERIFY(db.exec("UPDATE S_Option SET TCMangerMIRemark = 1, MangerMIMA = 0, TCReadCard = 0, ZFZHCB = 1, BFTDL = 1"));
        // logIn has already loaded the options, so they are read again to pick up the UPDATE
        // above.
        QVERIFY(golPub->LoadOptions());
        registerDineInModules();
        const OpenTableOperator op{golPub->OperatorId, golPub->OperatorName};

        // ---- A01 opened, four dishes ordered and released.
        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.guests = 4;
        const OpenTableResult a01 = OpenTable::openTable(db, golPub->clock(), *golPub, op, req);
        QCOMPARE(int(a01.outcome), int(OpenTableResult::Outcome::Opened));
        {
            TFrmBaseSelChuPin f(db, golPub->clock(), *golPub, golPub->OperatorName);
            f.BillAutId = int(a01.billId);
            f.BillNo = a01.billNo;
            f.TableCode = QStringLiteral("A01");
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            // The choice of a bill man is made only if the window shows the box.
            if (f.cbBillMan->isVisible())
                f.cbBillMan->setCurrentIndex(1);
            QVERIFY(f.addDishByCode(QStringLiteral("0207")));   // 宫保鸡丁 ×2
            // The quantity is typed while 宫保鸡丁 is the dish just added, before the others follow;
            // the Amount check below proves that it reached that line.
            f.edtAmount->setFocus();
            f.edtAmount->setText(QStringLiteral("2"));
            QTest::keyClick(f.edtAmount, Qt::Key_Return);
            for (const char *code : {"0209", "0101", "0213"})   // 麻婆豆腐, 拍黄瓜, 清炒时蔬
                QVERIFY(f.addDishByCode(QLatin1String(code)));
            QTest::mouseClick(f.btnSave, Qt::LeftButton);
            QVERIFY2(f.Saved, qPrintable(shown()));
        }
        // Searches by dish code alone, not by bill, so it needs a database with a single line for
        // each dish asked for.
        const auto lineOf = [&](const char *code) {
            return qint64(intOf(db, "SELECT Aut_ID FROM XFDetail WHERE C_ID = ?", {QLatin1String(code)}));
        };
        QCOMPARE(moneyOf(db, "SELECT Amount FROM XFDetail WHERE Aut_ID = ?", {lineOf("0207")}), Money::fromInt(2));
        // All four lines, not just the first, must be marked as printed after saving.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND isPrint = 1", {a01.billId}), 4);

        // ---- Table bill: 麻婆豆腐 at 80 % with the manager's word.
        {
            TFrmBaseXFPos w(db, golPub->clock(), *golPub, golPub->OperatorName);
            w.RightsMask = ModuleDispatcher::UncontrolledMask;
            w.TableCode = QStringLiteral("A01");
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const qint64 tofu = lineOf("0209");
            // The grid keeps each line's Aut_ID as user data in column 0, so the row is found by
            // id and not by its position. The check after the loop confirms that the window took
            // over the selection.
            for (int r = 0; r < w.gridLines->rowCount(); ++r)
                if (w.gridLines->item(r, 0)->data(Qt::UserRole).toLongLong() == tofu)
                    w.gridLines->setCurrentCell(r, 1);
            QCOMPARE(w.currentLineId(), tofu);
            // Both handlers are armed before the action runs. Each waits for a window of its own
            // type, so it does not matter which dialog comes first.
            authoriseWith(QStringLiteral("老顾客优惠"));
            whenModal<TFrmBaseXFPosDiscount>([](TFrmBaseXFPosDiscount *d) {
                d->edtDiscount->setText(QStringLiteral("0.8"));
                d->edtMemo->setText(QStringLiteral("老客"));
                QTest::mouseClick(d->btnSave, Qt::LeftButton);
            });
            w.actDiscount->trigger();
            QVERIFY2(ids.isEmpty(), qPrintable(shown()));
            // 17.6 is 80 % of 22, the line's full price.
            QCOMPARE(moneyOf(db, "SELECT Total FROM XFDetail WHERE Aut_ID = ?", {tofu}), zqtest::money("17.6"));
            QCOMPARE(intOf(db, "SELECT isTJ FROM XFDetail WHERE Aut_ID = ?", {tofu}), 1);
            // The log joins the manager's name and the chosen reason in one field.
            QCOMPARE(textOf(db, "SELECT Log1 FROM S_Log WHERE sType = ? AND BNo = ?", {QStringLiteral("指定折扣"), a01.billNo}),
                     QStringLiteral("王经理老顾客优惠"));
        }

        // ---- Follow bill: one 宫保鸡丁 returned with a manager, then a notice to the kitchen.
        auto follow = std::make_unique<TFrmBaseMGenDan>(db, golPub->clock(), *golPub, golPub->OperatorName);
        follow->TableCode = QStringLiteral("A01");
        follow->BillNo = a01.billNo;
        follow->show();
        QVERIFY(QTest::qWaitForWindowExposed(follow.get()));
        follow->selectLine(rowWithText(follow->DBGrid1, 2, QStringLiteral("宫保鸡丁")));
        // Three things are prepared for one click: the manager's authorisation, the reason, and
        // the quantity 1 to return.
        authoriseWith(QStringLiteral("上错菜"));
        whenModal<TFrmBaseInput>([](TFrmBaseInput *input) {
            input->edtInput->setText(QStringLiteral("1"));
            QTest::mouseClick(input->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(follow->bsSkinSpeedButton2, Qt::LeftButton);
        QVERIFY2(ids.isEmpty(), qPrintable(shown()));
        const qint64 chicken = lineOf("0207");
        // The return is counted in TuiAmount on the same line; the line itself stays, which is why
        // A01 still has four lines to move from.
        QCOMPARE(moneyOf(db, "SELECT TuiAmount FROM XFDetail WHERE Aut_ID = ?", {chicken}), Money::fromInt(1));
        QCOMPARE(textOf(db, "SELECT Log FROM S_Log WHERE sType = ? AND BNo = ?", {QStringLiteral("退菜"), a01.billNo}),
                 QStringLiteral("出品 宫保鸡丁 原数量 2 退菜数量为: 1 操作"));
        // Exactly one StopBill ticket may exist for the dish; a second would tell the kitchen
        // twice.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PrintList WHERE PrintModel = ? AND B_ChuPinAut_ID ="
                           " (SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?)",
                       {"StopBill", "0207"}),
                 1);
        // Asks by PrintType alone, so this return has to be the only row of that type in the
        // table.
        QCOMPARE(moneyOf(db, "SELECT Amount FROM S_PrintList WHERE PrintType = 4"), Money::fromInt(1));
        QCOMPARE(textOf(db, "SELECT Remark FROM S_PrintList WHERE PrintType = 4"), QStringLiteral("王经理上错菜"));

        // Set inside the dialog's handler and read after the click that opens the dialog has
        // returned.
        bool listed = false;
        whenModal<TFrmBaseGHChuBu>([&listed](TFrmBaseGHChuBu *n) {
            n->DBGrid1->setCurrentCell(rowWithText(n->DBGrid1, 2, QStringLiteral("麻婆豆腐")), 2);
            QTest::mouseClick(n->bsSkinSpeedButton3, Qt::LeftButton);   // 增加
            // Armed only now, since the memo dialog opens from the button clicked next, on top of
            // the notice dialog.
            whenModal<TFrmBaseMMemo>([](TFrmBaseMMemo *memo) {
                memo->Edit1->setText(QStringLiteral("少辣"));
                QTest::mouseClick(memo->btnOk, Qt::LeftButton);
            });
            QTest::mouseClick(n->bsSkinSpeedButton2, Qt::LeftButton);   // 新品注
            // Counted before the last button is pressed, while the dialog still holds its list.
            listed = n->noticeList().size() == 1;
            QTest::mouseClick(n->bsZH, Qt::LeftButton);
        });
        QTest::mouseClick(follow->bsSkinSpeedButton4, Qt::LeftButton);
        QVERIFY2(listed && ids.isEmpty(), qPrintable(shown()));
        // Type and remark are joined so that one comparison checks both: PrintType 1 followed by
        // the memo text.
        QCOMPARE(textOf(db, "SELECT CAST(PrintType AS VARCHAR(2)) || Remark FROM XFDetail WHERE Aut_ID = ?", {lineOf("0209")}),
                 QStringLiteral("1少辣"));

        // ---- A02 opened; 拍黄瓜 and 清炒时蔬 moved into its bill with the line-move dialog.
        req.tableCode = QStringLiteral("A02");
        req.guests = 2;
        const OpenTableResult a02 = OpenTable::openTable(db, golPub->clock(), *golPub, op, req);
        QCOMPARE(int(a02.outcome), int(OpenTableResult::Outcome::Opened));
        bool moved = false;
        whenModal<TFrmBaseLinkRoom>([&moved](TFrmBaseLinkRoom *d) {
            // The row is looked up again for each dish, so the second search is right even if the
            // first move has shifted the rows.
            for (const QString &dish : {QStringLiteral("拍黄瓜"), QStringLiteral("清炒时蔬")}) {
                d->grdSource->setCurrentCell(rowWithText(d->grdSource, 1, dish), 1);
                QTest::mouseClick(d->btnOne, Qt::LeftButton);
            }
            clickCell(d->grdTables, rowWithText(d->grdTables, 0, QStringLiteral("A02")), 0);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            // Done and TargetTable are read here because the dialog may be gone once the action
            // returns.
            moved = d->Done && d->TargetTable == QStringLiteral("A02");
        });
        follow->MenuItem3->trigger();   // 单品移
        QVERIFY2(moved, qPrintable(shown()));
        QVERIFY(follow->isVisible());
        // Four lines less the two moved; the open window has to show this without being opened
        // again.
        QCOMPARE(follow->DBGrid1->rowCount(), 2);
        follow.reset();
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND C_ID IN ('0101', '0213')",
                       {a02.billId}),
                 2);
        // Together with the check above this shows that the lines were moved and not copied: two
        // on each bill.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {a01.billId}), 2);

        // ---- A02's bill moved to the idle A03 with the transfer dialog.
        follow = std::make_unique<TFrmBaseMGenDan>(db, golPub->clock(), *golPub, golPub->OperatorName);
        follow->TableCode = QStringLiteral("A02");
        follow->BillNo = a02.billNo;
        follow->show();
        QVERIFY(QTest::qWaitForWindowExposed(follow.get()));
        // Reset because the flag is still true from the line move and would hide a failure here.
        moved = false;
        whenModal<TFrmBaseChangeRoom>([&moved](TFrmBaseChangeRoom *d) {
            const QList<RoomStatus> &idle = d->shownTables();
            int i = 0;
            while (i < idle.size() && idle.at(i).code != QStringLiteral("A03"))
                ++i;
            // Without A03 on offer the dialog is rejected, so the walk ends with moved still false
            // and does not hang in an open dialog.
            if (i == idle.size())
                return d->reject();
            // The grid fills row by row with six tables to a row: index 8 is row 1, column 2.
            clickCell(d->grdRooms, i / 6, i % 6);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            moved = d->Done && d->TargetTable == QStringLiteral("A03");
        });
        follow->MenuItem1->trigger();   // 整台移
        QVERIFY2(moved, qPrintable(shown()));
        follow.reset();
        // The bill keeps its id and only its table changes. A03 takes over state 4, ordered, along
        // with the bill number, and A02 falls back to 1, idle.
        QCOMPARE(textOf(db, "SELECT R_ID FROM XFMaster WHERE Aut_ID = ?", {a02.billId}), QStringLiteral("A03"));
        QCOMPARE(textOf(db, "SELECT CAST(iType AS VARCHAR(2)) || BNo FROM B_CRoom WHERE R_ID = ?", {"A03"}), "4" + a02.billNo);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = ?", {"A02"}), 1);

        // ---- Serving tracker: every dish of that bill picked and served; A03 is all served.
        {
            TFrmBaseDLChuanCai tracker(db, golPub->clock(), *golPub);
            tracker.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tracker));
            // Panels and bills() run in parallel, so the position of the bill is also that of its
            // panel.
            int index = -1;
            for (int i = 0; i < tracker.bills().size(); ++i)
                if (tracker.bills().at(i).billNo == a02.billNo)
                    index = i;
            QVERIFY(index >= 0 && index < tracker.Panels.size());
            QTest::mouseClick(tracker.Panels.at(index), Qt::LeftButton);
            QCOMPARE(tracker.currentIndex(), index);
            int picked = 0;
            whenModal<TFrmBaseDLChuanCaiMX>([&picked](TFrmBaseDLChuanCaiMX *d) {
                // Picks the top row until the list is empty. The limit of 10 ends the loop if a
                // click fails to take a row away.
                while (d->DBGrid1->rowCount() > 0 && picked < 10) {
                    d->DBGrid1->setCurrentCell(0, 2);
                    QTest::mouseClick(d->btnAdd, Qt::LeftButton);
                    ++picked;
                }
                QTest::mouseClick(d->btnConfirm, Qt::LeftButton);
            });
            QTest::mouseClick(tracker.btnServe, Qt::LeftButton);
            // Exactly the two dishes moved into this bill.
            QCOMPARE(picked, 2);
            QVERIFY2(ids.isEmpty(), qPrintable(shown()));
        }
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND ChuPinAmount = Amount", {a02.billId}), 2);
        // With every line served in full the table goes to 5, all served, while A01 stays at 4
        // because its own dishes are still open.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = ?", {"A03"}), 5);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = ?", {"A01"}), 4);

        // ---- Paid by the member's card.
        const Money balanceBefore = moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {kMember});
        const Money spentBefore = moneyOf(db, "SELECT XFTotal FROM B_Client WHERE C_ID = ?", {kMember});
        const Money pointsBefore = moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = ?", {kMember});
        Money receivable;
        QVERIFY2(payByCard(a02.billNo, QStringLiteral("A03"), &receivable), qPrintable(shown()));
        const Money total = moneyOf(db, "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {a02.billId});
        QCOMPARE(total, receivable);
        // With a total of zero the balance checks would pass without any charge.
        QVERIFY(total > Money());
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {a02.billId}), 1);
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {kMember}), balanceBefore - total);
        // Kept for the second payment, which has to end at this same figure and not add the points
        // again.
        const Money pointsOnce = moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = ?", {kMember});
        QVERIFY(pointsOnce > pointsBefore);

        // ---- Reopened in the bill audit: the card gets its money back, the points go.
        {
            TFrmBaseOpenBillCollect audit(db, golPub->clock(), *golPub);
            audit.RightsMask = 4095;
            audit.OperatorName = golPub->OperatorName;
            audit.show();
            QVERIFY(QTest::qWaitForWindowExposed(&audit));
            QVERIFY(audit.selectBill(a02.billNo));
            bool noted = false;
            // noted proves that the reopening asked for a reason; without the dialog it stays
            // false.
            whenModal<TFrmBaseSelPDMemo>([&noted](TFrmBaseSelPDMemo *d) {
                d->Memo1->insertPlainText(QStringLiteral("客人要加菜"));
                QTest::mouseClick(d->btnOK, Qt::LeftButton);
                noted = true;
            });
            rec.messages.clear();
            QTest::mouseClick(audit.btnReopen, Qt::LeftButton);
            QVERIFY(noted);
        }
        // The table, still checked out with this bill, is ordered again.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = ?", {"A03"}), 4);
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {a02.billId}), 0);
        // The text typed into the memo has to arrive in the log unchanged.
        QCOMPARE(textOf(db, "SELECT Log FROM S_Log WHERE BNo = ? AND sType = ?", {a02.billNo, QStringLiteral("结单补救")}),
                 QStringLiteral("客人要加菜"));
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {kMember}), balanceBefore);
        // The bill's card entries must cancel out, for example -T and +T. COALESCE makes an empty
        // set count as zero too, since SUM over no rows gives NULL.
        QCOMPARE(moneyOf(db, "SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE XFID = ?", {a02.billNo}), Money());
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = ?", {kMember}), pointsBefore);

        // ---- Closed again by card: one net charge, the points once.
        rec.messages.clear();
        QVERIFY2(payByCard(a02.billNo, QStringLiteral("A03"), &receivable), qPrintable(shown()));
        // Reopening and closing again without a new dish must not change the amount due.
        QCOMPARE(receivable, total);
        QCOMPARE(moneyOf(db, "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {a02.billId}), total);
        // Charge, refund and charge add up to -T + T - T = -T, so the card has paid once.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE XFID = ?", {a02.billNo}), -total);
        // Sums every entry of the card, not just this bill's. It has to match the balance held in
        // B_Client, which also requires that the two agreed in the sample beforehand.
        const Money ledger = moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = ?", {kMember});
        QCOMPARE(ledger, balanceBefore - total);
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {kMember}), ledger);
        // Spending goes up by one total although the bill was closed twice.
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE C_ID = ?", {kMember}), spentBefore + total);
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE C_ID = ?", {kMember}), pointsOnce);
        // Payments left over from the first closing would make this sum twice the total.
        QCOMPARE(moneyOf(db, "SELECT SUM(PTotal) FROM XFPayList WHERE XFMasterAut_ID = ?", {a02.billId}), total);
        // A01 was never touched by any of it.
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {a01.billId}), 0);
    }
};

ZQ_TEST_MAIN(TestAfterOrderRoad)
#include "tst_db_afterorderroad.moc"
