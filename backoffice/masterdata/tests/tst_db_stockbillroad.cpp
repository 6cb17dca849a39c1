// Stock bills as the staff use them, on the learning set: a goods receipt made
// in the editor with the goods picker and the barcode box, saved and audited;
// part of it moved to the kitchen store and the move reversed; the browser's
// colours and its refusal to delete an audited bill. Beside it the header checks
// of every kind and the editor's lock.
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmBaseBill.h"
#include "FrmBaseEditBill.h"
#include "FrmBaseSelGoods.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "StockBills.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

using Recorder = zqtest::NumberedRecorder;

// Runs a query with the code bound to its one placeholder and gives the single value as a number,
// or 0 when the query finds nothing. It serves for counts too: the receipt test passes a SELECT
// COUNT(*) and expects 1.
qint64 idOf(Db &db, const QString &sql, const QString &code)
{
    const auto v = db.scalar(sql, {code});
    return v ? v->toLongLong() : 0;
}

// Stock of a goods (by code) in a store (by code), unit k.
QString stockOf(Db &db, const QString &store, const QString &goods, int unit)
{
    // A column name cannot be a bound parameter, so the unit number is put into the text (unit 2
    // reads Amount2) while both codes are bound. min(Aut_ID) settles on one record for each code.
    const auto v = db.scalar(QStringLiteral("SELECT Amount%1 FROM S_StoreSum WHERE B_StoreAut_ID = "
                                            "(SELECT min(Aut_ID) FROM B_Store WHERE S_ID = ?) AND B_GoodsAut_ID = "
                                            "(SELECT min(Aut_ID) FROM B_ChuPin WHERE C_ID = ?)")
                                 .arg(unit),
                             {store, goods});
    // No row and a NULL amount both read as "0", so a store that never held the goods compares
    // equal to one that was emptied again.
    return v && !v->isNull() ? Money::fromDb(*v).toString(0) : QStringLiteral("0");
}

// Types a code into a header code box and presses Enter.
void typeCode(TFrmBaseEditBill *e, const QString &column, const QString &code)
{
    // A failed check here leaves only this helper. The calling test goes on, so its later checks
    // must not assume that the code was taken.
    TFrmBaseEditBill::Lookup *l = e->lookupOf(column);
    QVERIFY2(l && l->code, qPrintable(column));
    // Key clicks add to the text already in the box, so a preset code has to go first.
    l->code->clear();
    QTest::keyClicks(l->code, code);
    QTest::keyClick(l->code, Qt::Key_Return);
}

// Entry 0 of a lookup box is the empty choice, which requiredHeader uses to blank a field. The
// first real entry is therefore index 1, and the box needs more than one entry.
void chooseFirst(TFrmBaseEditBill *e, const QString &column)
{
    TFrmBaseEditBill::Lookup *l = e->lookupOf(column);
    QVERIFY2(l && l->box && l->box->count() > 1, qPrintable(column));
    l->box->setCurrentIndex(1);
}

// Picks the goods of code in the picker the editor opens modally on a double
// click below the lines (on an empty bill, anywhere in the grid).
void pickInPicker(TFrmBaseEditBill *e, const QString &code)
{
    // Has to be set up before the double click at the end: that click opens the picker modally and
    // does not return until this callback has picked or rejected.
    whenModal<TFrmBaseSelGoods>([code](TFrmBaseSelGoods *p) {
        for (int r = 0; r < p->Query->rowCount(); ++r)
            if (p->Query->value(r, QStringLiteral("C_ID")).toString() == code) {
                // The row found in Query is used directly as the grid row, so the two must keep
                // the same order.
                p->Grid->setCurrentIndex(p->Grid->model()->index(r, 0));
                p->pickCurrent();
                return;
            }
        // Without a match the picker still has to be closed, or the double click would never
        // return. The bill then simply lacks the line.
        p->reject();
    });
    QWidget *area = e->Grid->viewport();
    const QPoint below(10, area->height() - 4);
    // The point lies 4 pixels above the bottom edge of the grid. This makes sure that no line
    // reaches it, so the double click lands below the lines and not on one.
    QVERIFY(!e->Grid->indexAt(below).isValid());
    QTest::mouseDClick(area, Qt::LeftButton, {}, below);
}

TFrmBaseBill *openList(int tag)
{
    return zqtest::openModuleWindow<TFrmBaseBill>(tag);
}

} // namespace

// Each test builds its own folder, database and logged-in station. What the tests share is the
// recorder and the static hooks, so a test that changes a hook has to put it back itself.
class TestDbStockBillRoad : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        // Messages go to the recorder, so no message box waits for an answer, and the tests can
        // compare what was said.
        Messenger::install(&rec);
        // Numbered messages that come through the dispatcher end up in rec.ids and are answered
        // with true, so the step that asked goes on.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        // No print designer by default. rightsRefused installs its own hook for one call and sets
        // it back to null.
        TFrmBaseEditBill::openPrintDesigner = nullptr;
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // The stations were locals of the tests and are gone by now, so the globals are cleared
        // and nothing can reach one through them.
        golPub = nullptr;
        DM = nullptr;
    }
    void init()
    {
        // Runs before each data row as well as each test. The tests compare whole lists of
        // messages and ids, so a single leftover entry would fail the next one.
        rec.reset();
        rec.ids.clear();
    }

    // Receipt of cucumbers (picker, 2 jin) and chicken (barcode box, 300 g)
    // into the main store, audited; one jin moved to the kitchen store and the
    // move reversed.
    void receiptTransferReversal()
    {
        // Locals are destroyed in reverse order: the station goes first, then the database, then
        // the folder. Keep the declarations in this order.
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // The road starts from empty stores, whatever stock the learning set holds.
        QVERIFY(db.exec(QStringLiteral("DELETE FROM BillDetail")) && db.exec(QStringLiteral("DELETE FROM BillMaster"))
                && db.exec(QStringLiteral("DELETE FROM S_StoreSum")));

        TFrmBaseBill *receipts = openList(3003);
        QVERIFY2(receipts, qPrintable(rec.ids.join(' ')));
        // Taken before the editor opens; after it closes the list must have exactly one row more.
        const int before = receipts->Query->rowCount();
        QString receiptNo;
        bool audited = false, lockedAfter = false;
        QStringList shown;
        // Only sets up what to do in the editor; it runs inside the click on sbtNew below. Results
        // go into the captured locals and are checked after that click has returned.
        whenModal<TFrmBaseEditBill>([&](TFrmBaseEditBill *e) {
            chooseFirst(e, "B_VendorAut_ID");
            chooseFirst(e, "B_DepmentAut_ID");
            chooseFirst(e, "B_EmployeeAut_ID");
            typeCode(e, "B_StoreAut_ID", "01");
            pickInPicker(e, "9001");
            QTest::keyClicks(e->edtBar, "9002");
            QTest::keyClick(e->edtBar, Qt::Key_Return);
            // Cells are set only if both lines arrived. If one is missing, the bill is left as it
            // is and the stock checks after the click report it.
            if (e->bill().lines.size() == 2) {
                // Amount_2 is the amount in jin and Amount_1 the amount in grams: 2 jin at 500 g
                // each give the 1000 g checked below, while the 300 g of chicken need no
                // conversion.
                e->setCell(0, "Amount_2", "2");
                e->setCell(1, "Amount_1", "300");
            }
            // From here on only the ids of the save and the audit are collected, which the exact
            // list compared below relies on.
            rec.ids.clear();
            e->cbtSave->click();
            // The number is read between save and audit, so a receipt that was saved but not
            // audited still shows its number in the failure text.
            receiptNo = e->bill().bno;
            e->cbtShenHe->click();
            shown = rec.ids;
            audited = e->bill().flags.isShenHe;
            // Has to be read while the editor is open, because a label in a closed window is not
            // visible.
            lockedAfter = !e->PanelHeader->isEnabled() && !e->cbtSave->isEnabled() && e->edtBar->isReadOnly()
                && e->lblShenHe->isVisible();
            // Ends the modal editor, which lets the click on sbtNew return.
            e->close();
        });
        receipts->sbtNew->click();
        // If the editor never opened, receiptNo is still empty and this check fails first,
        // printing the ids and messages recorded so far.
        QVERIFY2(receiptNo.startsWith("RK"), qPrintable(receiptNo + ' ' + shown.join(' ') + rec.messages.join(' ')));
        // The whole list is compared in order, so an additional or missing message fails as well.
        QCOMPARE(shown, (QStringList{"1029", "1150", "1053"}));
        QVERIFY(audited);
        QVERIFY(lockedAfter);
        // Two jin of cucumbers are kept as 1000 g, the base unit.
        QCOMPARE(stockOf(db, "01", "9001", 1), QStringLiteral("1000"));
        QCOMPARE(stockOf(db, "01", "9001", 2), QStringLiteral("0"));
        QCOMPARE(stockOf(db, "01", "9002", 1), QStringLiteral("300"));
        // The list is not refreshed by hand here; the new row has to be there once the editor is
        // closed.
        QCOMPARE(receipts->Query->rowCount(), before + 1);
        // The row is found through the record id of the bill number, so the test does not depend
        // on where the list puts a new bill.
        const int row = receipts->Query->viewRowOfId(
            idOf(db, QStringLiteral("SELECT Aut_ID FROM BillMaster WHERE BNo = ?"), receiptNo));
        QVERIFY(row >= 0);
        QCOMPARE(receipts->rowColor(row), QColor(Qt::blue));

        // The audited receipt cannot be deleted from the list.
        selectGridRow(receipts->Grid, row);
        rec.ids.clear();
        receipts->sbtDelete->click();
        QCOMPARE(rec.ids, QStringList{"1138"});
        // The message alone does not prove the refusal; the record must still be in the table.
        QCOMPARE(idOf(db, QStringLiteral("SELECT COUNT(*) FROM BillMaster WHERE BNo = ?"), receiptNo), 1);

        // Transfer one jin of cucumbers from the main store to the kitchen store.
        TFrmBaseBill *transfers = openList(5001);
        QVERIFY(transfers);
        QString moveNo;
        // Index 0 holds the main store 01, index 1 the kitchen store 02.
        QString afterAudit[2], afterReverse[2];
        whenModal<TFrmBaseEditBill>([&](TFrmBaseEditBill *e) {
            // B_StoreAut_ID is the store that gives and B_StoreAut_ID_O the one that receives, as
            // the amounts checked below show.
            typeCode(e, "B_StoreAut_ID", "01");
            typeCode(e, "B_StoreAut_ID_O", "02");
            chooseFirst(e, "B_EmployeeAut_ID");
            pickInPicker(e, "9001");
            // One jin is 500 g, so the audit takes the main store from 1000 to 500 and the kitchen
            // store from 0 to 500.
            e->setCell(0, "Amount_2", "1");
            e->cbtSave->click();
            moveNo = e->bill().bno;
            e->cbtShenHe->click();
            // Both amounts must be read here, between audit and reversal, because the reversal
            // puts the stock back.
            afterAudit[0] = stockOf(db, "01", "9001", 1);
            afterAudit[1] = stockOf(db, "02", "9001", 1);
            e->cbtRed->click();
            afterReverse[0] = stockOf(db, "01", "9001", 1);
            afterReverse[1] = stockOf(db, "02", "9001", 1);
            e->close();
        });
        transfers->sbtNew->click();
        QVERIFY2(moveNo.startsWith("CD"), qPrintable(moveNo + ' ' + rec.ids.join(' ') + rec.messages.join(' ')));
        QCOMPARE(afterAudit[0], QStringLiteral("500"));
        QCOMPARE(afterAudit[1], QStringLiteral("500"));
        QCOMPARE(afterReverse[0], QStringLiteral("1000"));
        QCOMPARE(afterReverse[1], QStringLiteral("0"));
        // Reloads the list before the colour is read, so that it is judged on the bill's state
        // after the reversal.
        transfers->pmRefreshClick();
        const int moved = transfers->Query->viewRowOfId(
            idOf(db, QStringLiteral("SELECT Aut_ID FROM BillMaster WHERE BNo = ?"), moveNo));
        QVERIFY(moved >= 0);
        QCOMPARE(transfers->rowColor(moved), QColor(Qt::red));
        receipts->close();
        transfers->close();
    }

    // Audit names the first empty required lookup; a department return without
    // an employee says only "内容不可以为空！".
    void requiredHeader_data()
    {
        QTest::addColumn<int>("editor");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("message");
        // Each row holds the editor number, the one lookup left empty and the full message. The
        // wording belongs to the editor and not to the column: B_StoreAut_ID is named 入库仓库 in 2003
        // and 退货仓库 in 2004.
        const QList<std::tuple<int, const char *, const char *>> rows{
            {2002, "B_VendorAut_ID", "供货商内容不可以为空！"},
            {2003, "B_DepmentAut_ID", "采购部门内容不可以为空！"},
            {2003, "B_StoreAut_ID", "入库仓库内容不可以为空！"},
            {2004, "B_StoreAut_ID", "退货仓库内容不可以为空！"},
            {2005, "B_StoreAut_ID_O", "入库仓库内容不可以为空！"},
            {4001, "B_DepmentAut_ID_0", "调出部门内容不可以为空！"},
            {4002, "B_EmployeeAut_ID", "内容不可以为空！"},
            {2006, "B_DepmentAut_ID", "报损部门内容不可以为空！"},
            {2007, "B_EmployeeAut_ID", "经办人内容不可以为空！"},
            {9003, "B_DepMentChuPinAut_ID", "领料厨部内容不可以为空！"},
            {9004, "B_StoreAut_ID_O", "入料仓库内容不可以为空！"},
        };
        // The row name joins editor and column, because 2003 appears twice and its number alone
        // would not tell the rows apart.
        for (const auto &[editor, empty, message] : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(editor).arg(empty)))
                << editor << QString::fromLatin1(empty) << QString::fromUtf8(message);
    }
    void requiredHeader()
    {
        QFETCH(int, editor);
        QFETCH(QString, empty);
        QFETCH(QString, message);
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        TFrmBaseEditBill e(s.dm.DBCon, editor);
        // IsNew is set before OpenBill, which gets an empty number here because there is no stored
        // bill to open.
        e.IsNew = true;
        e.OpenBill(QString());
        // Every other required lookup is filled, so the one under test is the only one the check
        // can name.
        for (TFrmBaseEditBill::Lookup &l : e.Lookups)
            if (l.box && l.field.required && l.field.column != empty)
                l.box->setCurrentIndex(1);
        // Kitchen choices may preset a store: empty the field under test last.
        if (TFrmBaseEditBill::Lookup *l = e.lookupOf(empty))
            l->box->setCurrentIndex(0);
        // True means that something is missing and a message was given. The second call below
        // shows the other side: false and no message once the lookup is filled.
        QVERIFY(e.CheckRequiredHeader());
        QCOMPARE(rec.messages, QStringList{message});

        rec.reset();
        e.lookupOf(empty)->box->setCurrentIndex(1);
        QVERIFY(!e.CheckRequiredHeader());
        QVERIFY(rec.messages.isEmpty());
    }

    // A kitchen chosen on a request brings its department; on a requisition it
    // fills the empty receiving store and keeps one already chosen.
    void kitchenPresets()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // Record ids are given out by the database, so the expected ones are looked up by code and
        // not written into the test.
        const qint64 kitchenDep = idOf(db, QStringLiteral("SELECT min(Aut_ID) FROM B_Department WHERE DepID = ?"), "02");
        const qint64 bar = idOf(db, QStringLiteral("SELECT min(Aut_ID) FROM B_Store WHERE S_ID = ?"), "03");
        const qint64 kitchenStore = idOf(db, QStringLiteral("SELECT min(Aut_ID) FROM B_Store WHERE S_ID = ?"), "02");

        TFrmBaseEditBill request(db, 2001);
        request.IsNew = true;
        request.OpenBill(QString());
        typeCode(&request, "B_DepMentChuPinAut_ID", "01");
        // The bill's value and the box on screen are checked separately, since either could be set
        // without the other.
        QCOMPARE(request.bill().value("B_DepmentAut_ID").toLongLong(), kitchenDep);
        QCOMPARE(request.lookupOf("B_DepmentAut_ID")->box->currentData().toLongLong(), kitchenDep);

        TFrmBaseEditBill empty(db, 9003);
        empty.IsNew = true;
        empty.OpenBill(QString());
        typeCode(&empty, "B_DepMentChuPinAut_ID", "01");
        QCOMPARE(empty.bill().value("B_StoreAut_ID_O").toLongLong(), kitchenStore);
        // The code box must follow the preset too, not just the value in the bill.
        QCOMPARE(empty.lookupOf("B_StoreAut_ID_O")->code->text(), QStringLiteral("02"));

        TFrmBaseEditBill chosen(db, 9003);
        chosen.IsNew = true;
        chosen.OpenBill(QString());
        // The order is the point of this case: the store is chosen by hand before the kitchen, so
        // the kitchen's preset 02 meets a field that already holds 03.
        typeCode(&chosen, "B_StoreAut_ID_O", "03");
        typeCode(&chosen, "B_DepMentChuPinAut_ID", "01");
        QCOMPARE(chosen.bill().value("B_StoreAut_ID_O").toLongLong(), bar);
    }

    // Audited, reversed and printed bills open locked; audit and reversal stay.
    void lockMatrix_data()
    {
        // The flag is a column name of BillMaster; empty means that the bill is left as saved.
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("locked");
        QTest::newRow("plain") << QString() << false;
        QTest::newRow("audited") << QStringLiteral("isShenHe") << true;
        QTest::newRow("reversed") << QStringLiteral("isRed") << true;
        QTest::newRow("printed") << QStringLiteral("isPrint") << true;
    }
    void lockMatrix()
    {
        QFETCH(QString, flag);
        QFETCH(bool, locked);
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        zq::stock::StockBills svc(db, golPub->clock());
        zq::stock::StockBill b = svc.newBill(7, golPub->OperatorName);
        auto goods = svc.goodsByCodeOrBar("9004");
        // The code must match exactly one record, since first() below needs a list that is not
        // empty.
        QCOMPARE(goods.size(), 1);
        // One line of one base unit; the barcode check at the end counts from this single line.
        zq::stock::StockBills::AddGoodsLine(b, goods.first(), Money::fromInt(1), {}, {}, false);
        QVERIFY(svc.save(b, 0xFFFF, golPub->OperatorNumber).ok);
        // The flag is written straight into the table, so each row tests one flag by itself,
        // without the stock changes of a real audit or reversal. A column name cannot be bound,
        // hence the text argument.
        if (!flag.isEmpty())
            QVERIFY(db.exec(QStringLiteral("UPDATE BillMaster SET %1 = 1 WHERE BNo = ?").arg(flag), {b.bno}));

        TFrmBaseEditBill e(db, 2006);
        e.RightsMask = 0xFFFF;
        // Rights and bill key are set before OpenBill. IsNew is not set, so the stored bill is
        // opened.
        e.BillKey = b.bno;
        e.OpenBill(QString());
        QCOMPARE(e.locked(), locked);
        QCOMPARE(e.PanelHeader->isEnabled(), !locked);
        QCOMPARE(e.cbtSave->isEnabled(), !locked);
        QCOMPARE(e.cbtDelete->isEnabled(), !locked);
        QCOMPARE(e.edtBar->isReadOnly(), locked);
        // These four are checked without regard to the flag: they must stay usable in each row,
        // locked or not.
        QVERIFY(e.cbtShenHe->isEnabled());
        QVERIFY(e.cbtRed->isEnabled());
        QVERIFY(e.cbtPrint->isEnabled());
        QVERIFY(e.cbtNew->isEnabled());
        // The barcode box adds nothing to a locked bill.
        QTest::keyClicks(e.edtBar, "9005");
        QTest::keyClick(e.edtBar, Qt::Key_Return);
        // The line for 9004 is there from the start. An open bill takes 9005 as its second line, a
        // locked one stays at 1.
        QCOMPARE(e.bill().lines.size(), locked ? 1 : 2);
    }

    // Each refused right says "1064" and leaves the bill as it was.
    void rightsRefused_data()
    {
        // The number is the bit taken out of the rights mask. Saving and deleting a line depend on
        // the same bit, 8.
        QTest::addColumn<int>("missing");
        QTest::addColumn<QString>("action");
        QTest::newRow("new") << 4 << "new";
        QTest::newRow("save") << 8 << "save";
        QTest::newRow("line delete") << 8 << "deleteLine";
        QTest::newRow("print") << 32 << "print";
        QTest::newRow("audit") << 256 << "audit";
    }
    void rightsRefused()
    {
        QFETCH(int, missing);
        QFETCH(QString, action);
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        zq::stock::StockBills svc(db, golPub->clock());
        zq::stock::StockBill b = svc.newBill(7, golPub->OperatorName);
        zq::stock::StockBills::AddGoodsLine(b, svc.goodsByCodeOrBar("9004").first(), Money::fromInt(1), {}, {}, false);
        QVERIFY(svc.save(b, 0xFFFF, golPub->OperatorNumber).ok);

        TFrmBaseEditBill e(db, 2006);
        // Every right except the one under test stays: without 8, for example, the mask is 0xFFF7.
        // A refusal can then only come from that bit.
        e.RightsMask = 0xFFFF & ~missing;
        e.BillKey = b.bno;
        e.OpenBill(QString());
        e.Grid->setCurrentIndex(e.Grid->model()->index(0, 1));
        bool printed = false;
        // Raises the flag if printing gets past the refusal. The hook holds a reference to a local
        // variable, so it must not outlive this call.
        TFrmBaseEditBill::openPrintDesigner = [&](QWidget *, int, int) { printed = true; };
        // The changed amount makes the save case count: if the save went through, the stored line
        // would hold 5 instead of 1.
        if (action == "save")
            e.setCell(0, "Amount_1", "5");
        rec.ids.clear();
        if (action == "new")
            e.cbtNew->click();
        else if (action == "save")
            e.cbtSave->click();
        else if (action == "deleteLine")
            e.cbtDelete->click();
        else if (action == "print")
            e.actPreview->trigger();
        else
            e.cbtShenHe->click();
        // Cleared before the first check, because a failing check returns at once and would leave
        // the hook pointing to a dead local.
        TFrmBaseEditBill::openPrintDesigner = nullptr;
        QCOMPARE(rec.ids, QStringList{"1064"});
        QVERIFY(!printed);
        QCOMPARE(e.bill().bno, b.bno);
        QCOMPARE(e.bill().lines.size(), 1);
        // Read again from the database, because in the save case the editor itself still shows the
        // changed amount.
        const auto stored = svc.load(b.bno);
        QVERIFY(stored);
        QCOMPARE(stored->lines.first().amount1, Money::fromInt(1));
        QVERIFY(!stored->flags.isShenHe);
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
ZQ_TEST_MAIN(TestDbStockBillRoad)
#include "tst_db_stockbillroad.moc"
