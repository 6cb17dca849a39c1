// The other master data as the staff use it, on the learning set: an employee
// added as a waiter under a department (the card buttons want it saved first)
// shows in the waiter picker; the kitchen's printer list; the set-up windows'
// pages saved and cancelled; node and row deletes refused while in use.
#include "CanYinPublic.h"
#include "CategoryTree.h"
#include "DataGrid.h"
#include "DM.h"
#include "FrmBaseChuPinDepartmentSet.h"
#include "FrmOperatorCards.h"
#include "FrmOtherMasterEdits.h"
#include "FrmOtherMasterLists.h"
#include "FrmSetupLists.h"
#include "FrmWaiterPicker.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordSetGrid.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

using Recorder = zqtest::NumberedRecorder;

// Returns the first node at any depth whose text equals the given one, or nullptr.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// Scrolling comes first so that the node's rectangle lies inside the viewport when the click is
// sent to its centre.
void clickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    tree->setCurrentItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Types text into a cell of the grid as a user would.
void typeCell(RecordSetGrid *g, int row, int column, const QString &text)
{
    // editItem opens the cell's editor as a child of the viewport. The caller must have the grid's
    // page in front, because the search below accepts only a visible editor.
    g->setCurrentCell(row, column);
    g->editItem(g->item(row, column));
    QLineEdit *editor = nullptr;
    // An editor closed earlier may still be waiting for its deletion, so hidden ones are passed
    // over.
    for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    // A failed check here leaves only typeCell; the calling test carries on with its next line.
    QVERIFY2(editor, qPrintable(QStringLiteral("%1 %2,%3").arg(g->objectName()).arg(row).arg(column)));
    editor->setText(text);
    // Return commits the text to the cell and closes the editor; the comparison at the end reads
    // it back from the item.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view closes its editor later
    QCOMPARE(g->item(row, column)->text(), text);
}

// Gives the first value of a query as a number, and -1 when there is none, so a query without a
// result cannot pass for a count of 0. It also serves to look up a single id.
qint64 count(Db &db, const QString &sql, const QVariantList &p = {})
{
    const auto v = db.scalar(sql, p);
    return v ? v->toLongLong() : -1;
}

} // namespace

// The tests are independent of each other: each has its own directory, database and station, and
// most build their window directly with a rights mask set by hand. What they share is the
// recorder, whose ids, messages and answer carry over from one step to the next, so they are
// cleared or set before they matter. Handlers for modal dialogs are armed before the click that
// opens the dialog.
class TestDbOtherRoad : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Numbered messages of the dispatcher are noted in the same list as the others and
        // answered with true, so none of them stops the run.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        // The recorder is a member of this object, so both ways to it are cut before it is
        // destroyed; the globals are reset because the stations were locals of the tests.
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        golPub = nullptr;
        DM = nullptr;
    }

    // Log in, open "员工资料", add a waiter under "楼面部": the card button
    // refuses with "1149" until the employee is saved; the waiter picker then
    // offers the new employee.
    void employeeAsWaiter()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        golPub->OpenModule(TFrmBaseListEmployee::ModuleTag);
        auto *list = qobject_cast<TFrmBaseListEmployee *>(ModuleDispatcher::openWindow(TFrmBaseListEmployee::ModuleTag));
        QVERIFY2(list, qPrintable(rec.ids.join(' ')));
        QVERIFY(QTest::qWaitForWindowExposed(list));
        const int staff = list->Query->rowCount();
        QVERIFY(staff >= 8);
        clickNode(list->TV, findNode(list->TV, "楼面部"));
        // Clicking the department must narrow the list. The filter stays on while the employee is
        // added and looked up again below.
        QVERIFY(list->Query->rowCount() < staff);

        QString department, sex;
        QStringList refused;
        whenModal<TFrmBaseEditListEmployee>([&](TFrmBaseEditListEmployee *e) {
            // Department and sex are read before anything is typed, so they show what a new
            // employee starts with: the clicked node and 女.
            department = static_cast<QComboBox *>(e->Fields["B_DepartMentChuPinAut_ID"])->currentText();
            sex = static_cast<QComboBox *>(e->Fields["Sex"])->currentText();
            rec.ids.clear();
            e->btnCard->click();
            e->btnReadCard->click();
            // Both card buttons are clicked before the save and the numbers copied at once,
            // because saving may add messages of its own. Two clicks give "1149" twice.
            refused = rec.ids;
            e->bsSkinDBEdit1->setText("901");
            e->bsSkinDBEdit2->setText("新服务员");
            static_cast<QCheckBox *>(e->Fields["isServer"])->setChecked(true);
            e->RBContent->setChecked(false);
            e->cbtSave->click();
        });
        list->sbtNew->click();
        QCOMPARE(department, QString("楼面部"));
        QCOMPARE(sex, QString("女"));
        QCOMPARE(refused, (QStringList{"1149", "1149"}));
        // Despite its name, the column B_DepartMentChuPinAut_ID of an employee refers to
        // B_Department, not to the kitchens, as this join shows.
        const auto row = db.firstRow("SELECT E.isServer, D.DepName, E.PWD FROM B_Employee E JOIN B_Department D "
                                     "ON D.Aut_ID = E.B_DepartMentChuPinAut_ID WHERE E.E_ID = '901'");
        QVERIFY2(row && !row->isEmpty(), qPrintable(rec.ids.join(' ') + rec.messages.join(' ')));
        QCOMPARE(row->value(0).toInt(), 1);
        QCOMPARE(row->value(1).toString(), QString("楼面部"));
        // A NULL password and an empty one both pass, since each reads as an empty string.
        QVERIFY(row->value(2).toString().isEmpty());

        // Saved, the card button opens the card dialog for that employee.
        list->Grid->setFocus();
        // The view row is looked up by Aut_ID, so the test does not depend on where the list puts
        // the new employee.
        const int at = list->Query->viewRowOfId(count(db, "SELECT Aut_ID FROM B_Employee WHERE E_ID = '901'"));
        QVERIFY(at >= 0);
        selectGridRow(list->Grid, at);
        QString person;
        // Two handlers are nested: sbtEnter opens the edit dialog, and its card button opens the
        // card dialog on top. Each handler closes its own dialog; otherwise the click that opened
        // it would not return.
        whenModal<TFrmBaseEditListEmployee>([&](TFrmBaseEditListEmployee *e) {
            whenModal<TFrmBaseOperatorReadCard>([&](TFrmBaseOperatorReadCard *c) {
                person = c->PersonId;
                c->reject();
            });
            e->btnReadCard->click();
            e->cbtClose->click();
        });
        list->sbtEnter->click();
        // The card dialog is given the employee's E_ID, whereas the password dialog below works
        // with the Aut_ID.
        QCOMPARE(person, QString("901"));

        // "修改密码" works on the current employee; with an empty list it does nothing.
        int pwdFor = 0;
        whenModal<TFrmBaseEmpPWD>([&](TFrmBaseEmpPWD *d) {
            pwdFor = d->EmployeeAutId;
            d->reject();
        });
        list->btnPwd->click();
        QCOMPARE(qint64(pwdFor), list->currentId());
        zq::masterdata::RowFilter nobody;
        // No employee has this E_ID, so the filter empties the list without deleting anything.
        nobody.anyOf << zq::masterdata::RowTerm{QStringLiteral("E_ID"), zq::masterdata::RowTerm::Equals, QStringLiteral("nobody"), {}};
        list->Query->setFilter(nobody);
        QCOMPARE(list->Query->rowCount(), 0);
        pwdFor = 0;
        list->btnPwd->click();
        // The short wait gives a dialog that was opened through the event loop time to appear
        // before the checks.
        QTest::qWait(50);
        QCOMPARE(pwdFor, 0);
        QVERIFY(!QApplication::activeModalWidget());
        list->close();

        TFrmBaseSelServerMan picker(db);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The picker is set to servers only, so finding the new name depends on the isServer tick
        // made above.
        picker.rbServer->click();
        // Names are in column 1 of the picker's model. Exactly one hit is expected, so a doubled
        // row would fail as well.
        const auto found = picker.Model->findItems("新服务员", Qt::MatchExactly, 1);
        QCOMPARE(found.size(), 1);
    }

    // The kitchen's hidden printer field lists the installed printers; none
    // installed gives an empty list. "设置出品" needs right 4.
    void kitchenPrinters()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // The hook is static and shared by the program, so the original is kept and put back after
        // the loop.
        const auto saved = TFrmBaseEditListDepartMentChuPin::installedPrinters;
        for (const QStringList &printers : {QStringList{"厨房打印机", "吧台打印机"}, QStringList{}}) {
            // The list is captured by value, so the hook does not depend on the loop variable.
            TFrmBaseEditListDepartMentChuPin::installedPrinters = [printers] { return printers; };
            TFrmBaseEditListDepartMentChuPin e(db);
            e.IsNew = true;
            e.RightsMask = 2 | 4 | 8;
            e.show();
            QVERIFY(QTest::qWaitForWindowExposed(&e));
            auto *box = qobject_cast<QComboBox *>(e.Fields.value("MPrint"));
            QVERIFY(box && !box->isVisible());
            QStringList offered;
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
            // The lists are compared in order and in full: with no printers the box must hold no
            // entry at all, not even a blank one.
            QCOMPARE(offered, printers);
        }
        TFrmBaseEditListDepartMentChuPin::installedPrinters = saved;

        TFrmBaseListDepartMentChuPin list(db);
        // With mask 2 the button gives "1064" and no window. With 2 | 4, set below on the same
        // list, it opens the kitchen window.
        list.RightsMask = 2;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        rec.ids.clear();
        list.btnChuPinSet->click();
        QCOMPARE(rec.ids, QStringList{"1064"});
        list.RightsMask = 2 | 4;
        bool opened = false;
        whenModal<TFrmBaseChuPinDepartmentSet>([&](TFrmBaseChuPinDepartmentSet *w) {
            // The flag proves that the handler ran; without it, a button that did nothing would
            // pass unnoticed.
            opened = true;
            w->reject();
        });
        list.btnChuPinSet->click();
        QVERIFY(opened);
        // Every kitchen of the learning set draws from a store.
        QCOMPARE(count(db, "SELECT count(*) FROM B_DepartMentChuPin WHERE B_StoreAut_ID IS NULL"), 0);
    }

    // "其他设置": changes typed on the three pages go with one cancel; typed
    // again they go in with one save ("1029").
    void otherSettingsPages()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // The counts are taken before any typing, so the checks after cancel and save do not
        // depend on how many rows the learning set has.
        const qint64 ways = count(db, "SELECT count(*) FROM B_PayWay");
        const qint64 addresses = count(db, "SELECT count(*) FROM B_Address");
        TFrmBaseQTSet w(db);
        w.RightsMask = 2 | 4 | 8 | 16;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.GridPay->rowCount(), int(ways));

        // The same entries are typed twice, once to be cancelled and once to be saved. The first
        // two pages get a new row each, while the third has an existing row changed, so cancel
        // must both drop rows and restore a value.
        auto typeAll = [&] {
            w.PageControl->setCurrentWidget(w.GridPay);
            // btnNew serves whichever page is in front, so the page is set before each click.
            w.btnNew->click();
            const int pay = w.GridPay->currentRow();
            // A new way of payment starts with "1" in column 2. Nothing is typed there, and the
            // saved row is expected to have Rate = 1.
            QCOMPARE(w.GridPay->item(pay, 2)->text(), QString("1"));
            typeCell(w.GridPay, pay, 0, "08");
            typeCell(w.GridPay, pay, 1, "港币");
            w.PageControl->setCurrentWidget(w.GridAddress);
            w.btnNew->click();
            typeCell(w.GridAddress, w.GridAddress->currentRow(), 0, "新地址大厦");
            w.PageControl->setCurrentWidget(w.GridTel);
            typeCell(w.GridTel, 0, 0, "13911112222");
        };
        typeAll();
        // The key is sent to the window while the third page is in front, yet the first two pages
        // must lose their new rows too.
        QTest::keyClick(&w, Qt::Key_F5); // cancel, on the third page
        QCOMPARE(w.GridPay->rowCount(), int(ways));
        QCOMPARE(w.GridAddress->rowCount(), int(addresses));
        QCOMPARE(w.GridTel->item(0, 0)->text(), QString("13900000001"));
        rec.ids.clear();
        // Saving straight after the cancel shows that nothing was left pending: the table must
        // have as many rows as before.
        w.btnSave->click();
        QCOMPARE(count(db, "SELECT count(*) FROM B_PayWay"), ways);

        typeAll();
        rec.ids.clear();
        // A single save from the third page must write all three tables, and it reports success
        // with "1029" just once.
        w.btnSave->click();
        QCOMPARE(rec.ids, QStringList{"1029"});
        QCOMPARE(count(db, "SELECT count(*) FROM B_PayWay WHERE PName = '港币' AND Rate = 1"), 1);
        QCOMPARE(count(db, "SELECT count(*) FROM B_Address WHERE CAddress = '新地址大厦'"), 1);
        QCOMPARE(count(db, "SELECT count(*) FROM B_AddressTel WHERE CTel = '13911112222'"), 1);
    }

    // "出品备注" and "单据备注": a group with ways is refused with "1072"; a
    // phrase added under "退菜" is a 退菜 phrase.
    void remarksAndWays()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        {
            // The inner block destroys this window before the next one is built on the same
            // database.
            TFrmBaseJGWay w(db);
            w.RightsMask = 2 | 4 | 8 | 16;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.GridGroup->rowCount() >= 3);
            // Making a group current fills the grid of ways and the label, which the next checks
            // read.
            w.GridGroup->setCurrentCell(0, 0);
            QVERIFY(w.GridWay->rowCount() > 0);
            QCOMPARE(w.lblGroup->text(), QString("口味"));
            rec.ids.clear();
            w.btnDelete->click();
            QCOMPARE(rec.ids, QStringList{"1072"});
            // The group must still be in the database after the refusal, not only on the screen.
            QCOMPARE(count(db, "SELECT count(*) FROM B_JG WHERE JGTYPE = '口味'"), 1);

            // A way typed for one group is not dropped silently on moving to
            // another: "1801" asks; no discards it, yes saves it.
            for (const bool keep : {false, true}) {
                // Each round starts again at group 0, since the round before ended on group 1.
                // Page 1 holds the ways, and the typed way is left unsaved on purpose before going
                // back to page 0.
                w.GridGroup->setCurrentCell(0, 0);
                w.PageControl->setCurrentIndex(1);
                w.btnNew->click();
                typeCell(w.GridWay, w.GridWay->currentRow(), 1, keep ? "保留的做法" : "放弃的做法");
                w.PageControl->setCurrentIndex(0);
                rec.ids.clear();
                // The answer is set before the move, because changing the current cell asks the
                // question straight away.
                rec.answer = keep;
                w.GridGroup->setCurrentCell(1, 0);
                // Only the first number is checked, as a yes also saves and may report more. The
                // label shows that the move to the next group goes through with either answer.
                QCOMPARE(rec.ids.value(0), QString("1801"));
                QCOMPARE(w.lblGroup->text(), QString("做法"));
            }
            // The recorder is shared with later tests, so its answer goes back to yes.
            rec.answer = true;
            QCOMPARE(count(db, "SELECT count(*) FROM B_JGWay WHERE JGWay = '放弃的做法'"), 0);
            // The kept way must belong to 口味, the group that was left, and not to 做法, which was
            // current by the time the move ended.
            QCOMPARE(count(db, "SELECT count(*) FROM B_JGWay w JOIN B_JG g ON g.Aut_ID = w.B_JGAut_ID "
                               "WHERE w.JGWay = '保留的做法' AND g.JGTYPE = '口味'"), 1);
        }
        TFrmBaseRemarkBill w(db);
        w.RightsMask = 2 | 4 | 8 | 16;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.PageControl->setCurrentIndex(1);
        clickNode(w.TVKind, findNode(w.TVKind, "退菜"));
        const int shown = w.GridMemo->rowCount();
        // The grid must show exactly the phrases of the clicked kind, so its row count is compared
        // with the database.
        QCOMPARE(qint64(shown), count(db, "SELECT count(*) FROM B_Memo WHERE mType = '退菜'"));
        w.btnNew->click();
        QCOMPARE(w.GridMemo->rowCount(), shown + 1);
        const int row = w.GridMemo->currentRow();
        // The kind in column 0 is a combo box placed in the cell, so it is read through
        // cellWidget. It must already show the clicked node's kind before anything is typed.
        QCOMPARE(qobject_cast<QComboBox *>(w.GridMemo->cellWidget(row, 0))->currentText(), QString("退菜"));
        typeCell(w.GridMemo, row, 1, "菜品有异物");
        rec.ids.clear();
        w.btnSave->click();
        QCOMPARE(rec.ids, QStringList{"1029"});
        QCOMPARE(count(db, "SELECT count(*) FROM B_Memo WHERE mType = '退菜' AND Memo = '菜品有异物'"), 1);
    }

    // Vendors: a category node holding vendors cannot go, nor a department
    // still used by employees.
    void refusedDeletes()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // Questions are answered with yes here, so a delete that still does not happen was stopped
        // by the data in use and not by the answer.
        rec.answer = true;
        TFrmBaseListVendor vendors(db);
        vendors.RightsMask = 2 | 4 | 8 | 16;
        vendors.show();
        QVERIFY(QTest::qWaitForWindowExposed(&vendors));
        clickNode(vendors.TV, findNode(vendors.TV, "[01]蔬菜"));
        QCOMPARE(vendors.Query->rowCount(), 1);
        rec.messages.clear();
        vendors.btnDelete->click();
        // The refusal must be the only message, and the node must still be in the tree afterwards.
        QCOMPARE(rec.messages, QStringList{"有数据关联不可以删除！"});
        QVERIFY(findNode(vendors.TV, "[01]蔬菜"));
        // This choice makes the same tree show areas instead of categories, so an area node can
        // now be found in it.
        vendors.RBArea->click();
        QVERIFY(findNode(vendors.TV, "[0101]城区"));

        TFrmBaseListDepartMent deps(db);
        deps.RightsMask = 2 | 4 | 8 | 16;
        deps.show();
        QVERIFY(QTest::qWaitForWindowExposed(&deps));
        // The department window has no visible tree, so the delete is tried on a row of the grid
        // instead of a node.
        QVERIFY(!deps.TV->isVisible());
        selectGridRow(deps.Grid, 0);
        rec.messages.clear();
        deps.sbtDelete->click();
        QCOMPARE(rec.messages, QStringList{"有数据关联不可以删除！"});
        // All three departments of the learning set must still be in the table after the refused
        // delete.
        QCOMPARE(count(db, "SELECT count(*) FROM B_Department"), 3);
    }
};

ZQ_TEST_MAIN(TestDbOtherRoad)
#include "tst_db_otherroad.moc"
