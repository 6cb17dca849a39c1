// The front desk's dish lists and stored drinks driven as staff would: a dish
// marked sold out is refused by order entry and comes back with "可销售"; a
// limit edited and saved, a bad value refused, an edit closed away; a guest's
// account opened, a drink stored and taken out, and an account that still
// holds a drink kept.
#include "FrmBaseSelChuPin.h"
#include "FrmDishStatus.h"
#include "FrmStoredDrinks.h"
#include "MessengerTest.h"
#include "OrderFixture.h"

#include "Clock.h"
#include "DataGrid.h"
#include "Dates.h"
#include "Messages.h"
#include "Options.h"
#include "Rights.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 0));
constexpr int kAll = core::Rights::UncontrolledMask;
constexpr int kBrowseOnly = core::Rights::Browse;

QStringList column(QTableWidget *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

int rowOf(QTableWidget *grid, const QString &code)
{
    return int(column(grid, 0).indexOf(code));
}

QStringList visibleCodes(TFrmDishListBase &f)
{
    QStringList out;
    for (int r = 0; r < f.DishModel->rowCount(); ++r)
        if (!f.DBGrid1->isRowHidden(r))
            out << f.DishModel->item(r, 0)->text();
    return out;
}

// Types text into a cell of the list as the keyboard would.
void typeInto(TFrmDishListBase &f, int row, int col, const QString &text)
{
    const QModelIndex idx = f.DishModel->index(row, col);
    f.DBGrid1->setCurrentIndex(idx);
    f.DBGrid1->edit(idx);
    QList<QLineEdit *> editors;
    for (QLineEdit *e : f.DBGrid1->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())   // closed editors linger until deleted later
            editors << e;
    QCOMPARE(editors.size(), 1);
    QLineEdit *line = editors.first();
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();   // the delegate commits on a queued call
    QCOMPARE(f.DishModel->item(row, col)->text(), text);
}

// Chinese text arrives from the input method as a committed string.
void typeChinese(QLineEdit *edit, const QString &text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

} // namespace

class TestDishStatusWindows : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    void soldOutRefusedByOrderEntry()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        FixedClock clock(kNow);

        TFrmBaseGQChuPin f(t.db(), clock);
        f.RightsMask = kBrowseOnly;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(column(f.gridTypes, 1), (QStringList{"热菜", "酒水"}));
        QCOMPARE(column(f.gridSoldOut, 0), (QStringList{"D04"}));
        QCOMPARE(column(f.gridDishes, 0), (QStringList{"D01", "D02", "D03", "D05"}));

        // Without the save right nothing changes.
        f.gridDishes->setCurrentCell(0, 0);
        QTest::mouseClick(f.btnSoldOut, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"1064"});
        QCOMPARE(intOf(t.db(), "SELECT isGQ FROM B_ChuPin WHERE C_ID = 'D01'"), 0);

        // Marked sold out: it moves to the left with its time.
        f.RightsMask = kAll;
        f.gridDishes->setCurrentCell(rowOf(f.gridDishes, "D01"), 0);
        QTest::mouseClick(f.btnSoldOut, Qt::LeftButton);
        QCOMPARE(column(f.gridSoldOut, 0), (QStringList{"D01", "D04"}));
        QCOMPARE(f.gridSoldOut->item(0, 3)->text(), QStringLiteral("2024-05-06 12:00:00"));
        QCOMPARE(column(f.gridDishes, 0), (QStringList{"D02", "D03", "D05"}));

        // Order entry refuses it.
        rec.messages.clear();
        core::Options options;
        options.isBillMan = true;
        {
            TFrmBaseSelChuPin order(t.db(), clock, options, QStringLiteral("收银"));
            order.BillAutId = int(ids.bill);
            order.BillNo = QStringLiteral("B001");
            order.TableCode = QStringLiteral("A01");
            order.show();
            QVERIFY(QTest::qWaitForWindowExposed(&order));
            QVERIFY(!order.addDishByCode(QStringLiteral("D01")));
            QCOMPARE(rec.messages, QStringList{"1085"});
            QVERIFY(order.addDishByCode(QStringLiteral("D03")));
            order.close();
        }

        // "可销售" by a double click: back with an empty time; order entry takes it again.
        f.gridSoldOut->setCurrentCell(rowOf(f.gridSoldOut, "D01"), 0);
        emit f.gridSoldOut->cellDoubleClicked(f.gridSoldOut->currentRow(), 0);
        QCOMPARE(column(f.gridSoldOut, 0), (QStringList{"D04"}));
        QVERIFY(column(f.gridDishes, 0).contains("D01"));
        QCOMPARE(textOf(t.db(), "SELECT COALESCE(CAST(GQTime AS VARCHAR(30)), '') FROM B_ChuPin WHERE C_ID = 'D01'"),
                 QString());
        QCOMPARE(OrderEntry::availability(t.db(), QStringLiteral("D01")), OrderEntry::Availability::Ok);

        // "清空沽清" empties the list.
        QTest::mouseClick(f.btnClearAll, Qt::LeftButton);
        QCOMPARE(f.gridSoldOut->rowCount(), 0);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_ChuPin WHERE isGQ = 1"), 0);
    }

    void limitListEdits()
    {
        zqtest::TestAppDir dir;
        dir.copyFromBuild(QStringLiteral("language.ini"));
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        QVERIFY(t.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, isStop) VALUES "
                            "('X15', '停售限量', 1, 3, 1), ('A105', '限量甲', 1, 8, 0)"));

        // An edit closed away leaves the database as it was.
        {
            TFrmBaseXLSale f(t.db());
            f.RightsMask = kAll;
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QCOMPARE(visibleCodes(f), (QStringList{"A105", "D05"}));   // the withdrawn one is not listed
            typeInto(f, f.rowOf("D05"), f.columnOf("XlAmount"), "9");
            QCOMPARE(f.pendingEdits().size(), 1);
            QTest::mouseClick(f.btnClose, Qt::LeftButton);
        }
        QCOMPARE(moneyOf(t.db(), "SELECT XlAmount FROM B_ChuPin WHERE C_ID = 'D05'"), Money::fromInt(5));

        TFrmBaseXLSale f(t.db());
        f.RightsMask = kAll;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The filter is a plain substring of the code.
        QTest::keyClicks(f.edtCode, QStringLiteral("05"));
        QCOMPARE(visibleCodes(f), (QStringList{"A105", "D05"}));
        f.edtCode->setText(QStringLiteral("D_5"));
        QCOMPARE(visibleCodes(f), QStringList{});
        f.edtCode->setText(QStringLiteral("d0"));
        QCOMPARE(visibleCodes(f), QStringList{"D05"});
        f.edtCode->clear();

        // A sold count written meanwhile by order entry survives the save.
        QVERIFY(t.db().exec("UPDATE B_ChuPin SET ysAmount = 4 WHERE C_ID = 'D05'"));
        typeInto(f, f.rowOf("D05"), f.columnOf("XlAmount"), "-2");
        typeInto(f, f.rowOf("A105"), f.columnOf("XlAmount"), "6");
        rec.reset();
        QTest::keyClick(&f, Qt::Key_F4);
        QCOMPARE(rec.errors.size(), 1);
        QVERIFY2(rec.errors[0].contains(QStringLiteral("烤鸭")) && rec.errors[0].contains(QStringLiteral("限制数量")),
                 qPrintable(rec.errors[0]));
        QCOMPARE(moneyOf(t.db(), "SELECT XlAmount FROM B_ChuPin WHERE C_ID = 'A105'"), Money::fromInt(8));

        typeInto(f, f.rowOf("D05"), f.columnOf("XlAmount"), "12");
        rec.reset();
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{core::Messages::getLanguageText(QStringLiteral("china"), "1029")});
        QCOMPARE(moneyOf(t.db(), "SELECT XlAmount FROM B_ChuPin WHERE C_ID = 'D05'"), Money::fromInt(12));
        QCOMPARE(moneyOf(t.db(), "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'D05'"), Money::fromInt(4));
        QCOMPARE(moneyOf(t.db(), "SELECT XlAmount FROM B_ChuPin WHERE C_ID = 'A105'"), Money::fromInt(6));
        // The reloaded list shows the sale.
        QCOMPARE(f.DishModel->item(f.rowOf("D05"), f.columnOf("ysAmount"))->text(), QStringLiteral("4"));
        QVERIFY(f.pendingEdits().isEmpty());
        // Read-only columns stay so.
        QVERIFY(!(f.DishModel->item(0, f.columnOf("ysAmount"))->flags() & Qt::ItemIsEditable));
    }

    void drinkStoredAndTakenOut()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(kNow);

        TFrmBaseFSCF f(t.db(), clock);
        f.RightsMask = kAll;
        f.OperatorId = QStringLiteral("1");
        f.OperatorName = QStringLiteral("前台小周");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.Master->rowCount(), 0);

        // New account: numbered at once; an item cannot go under it before it is saved.
        QTest::mouseClick(f.btnAddMaster, Qt::LeftButton);
        QCOMPARE(f.edtJID->text(), QStringLiteral("CJ2405060001"));
        typeChinese(f.edtJMan, QStringLiteral("王先生"));
        QTest::keyClicks(f.edtTel, QStringLiteral("13900001111"));
        QTest::mouseClick(f.btnAddDetail, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"1068"});
        QTest::mouseClick(f.btnSaveMaster, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QStringLiteral("1029"));
        QCOMPARE(textOf(t.db(), "SELECT JMan FROM C_JSCF"), QStringLiteral("王先生"));
        QCOMPARE(textOf(t.db(), "SELECT operator FROM C_JSCF"), QStringLiteral("前台小周"));

        // A drink stored: bad days refused, then saved.
        QTest::mouseClick(f.btnAddDetail, Qt::LeftButton);
        QCOMPARE(f.edtKDateNum->text(), QStringLiteral("15"));
        typeChinese(f.edtJSContent, QStringLiteral("茅台 半瓶"));
        typeChinese(f.edtCOperator, QStringLiteral("小李"));
        f.edtKDateNum->selectAll();
        QTest::keyClicks(f.edtKDateNum, QStringLiteral("1.5"));
        QTest::mouseClick(f.btnSaveDetail, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QStringLiteral("1513"));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM C_JSCFDetail"), 0);
        f.edtKDateNum->selectAll();
        QTest::keyClicks(f.edtKDateNum, QStringLiteral("30"));
        QTest::mouseClick(f.btnSaveDetail, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QStringLiteral("1029"));
        QCOMPARE(f.items().size(), 1);
        QCOMPARE(textOf(t.db(), "SELECT JSContent FROM C_JSCFDetail"), QStringLiteral("茅台 半瓶"));
        QCOMPARE(intOf(t.db(), "SELECT KDateNum FROM C_JSCFDetail"), 30);

        // The account still holds it: deleting is refused at the save, and "取消" brings it back.
        QTest::mouseClick(f.btnDeleteMaster, Qt::LeftButton);
        QCOMPARE(f.Master->rowCount(), 0);
        QTest::mouseClick(f.btnSaveMaster, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QStringLiteral("1512"));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM C_JSCF"), 1);
        QTest::mouseClick(f.btnCancelMaster, Qt::LeftButton);
        QCOMPARE(f.Master->rowCount(), 1);
        QCOMPARE(f.items().size(), 1);

        // Taken out through the take-out window.
        clock.advance(3600);
        f.selectItem(0);
        TFrmBaseFSCF::runTakeOut = [](TFrmBaseFSCFGet &dlg) {
            dlg.show();
            typeChinese(dlg.edtQOperator, QStringLiteral("吧台小王"));
            typeChinese(dlg.edtRemark, QStringLiteral("客人取走"));
            QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
        };
        QTest::mouseClick(f.btnTakeOut, Qt::LeftButton);
        QCOMPARE(f.items().at(0).row.Status, QStringLiteral("已取"));
        QCOMPARE(f.items().at(0).row.QOperator, QStringLiteral("吧台小王"));
        QCOMPARE(f.items().at(0).row.QZDate, kNow.addSecs(3600));
        QCOMPARE(f.Detail->item(0, 4)->text(), QStringLiteral("已取"));

        // A second take-out does nothing now; the account may go, with its item.
        bool opened = false;
        TFrmBaseFSCF::runTakeOut = [&opened](TFrmBaseFSCFGet &) { opened = true; };
        QTest::mouseClick(f.btnTakeOut, Qt::LeftButton);
        QVERIFY(!opened);
        QTest::mouseClick(f.btnDeleteMaster, Qt::LeftButton);
        QTest::mouseClick(f.btnSaveMaster, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QStringLiteral("1029"));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM C_JSCF"), 0);
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM C_JSCFDetail"), 0);
        TFrmBaseFSCF::runTakeOut = [](TFrmBaseFSCFGet &dlg) { dlg.exec(); };
    }

    // Another station took the drink out while this one still showed it stored.
    void takeOutLostToAnotherStation()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(kNow);
        const qint64 account = zqtest::insertId(t.db(), "INSERT INTO C_JSCF (JID, JMan) VALUES ('CJ1', '李女士')");
        const qint64 item = zqtest::insertId(t.db(), "INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, Status) "
                                                     "VALUES (?, '干红', '存放')",
                                             {account});
        QVERIFY(account && item);
        TFrmBaseFSCF f(t.db(), clock);
        f.RightsMask = kAll;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.items().size(), 1);

        auto other = t.openAnother();
        QVERIFY(other && StoredDrinks(*other, clock).takeOut(item, QStringLiteral("另一站"), QString()).ok());

        TFrmBaseFSCF::runTakeOut = [](TFrmBaseFSCFGet &dlg) {
            dlg.show();
            typeChinese(dlg.edtQOperator, QStringLiteral("本站"));
            QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
            QVERIFY(!dlg.Saved);
        };
        QTest::mouseClick(f.btnTakeOut, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"1511"});
        QCOMPARE(textOf(t.db(), "SELECT QOperator FROM C_JSCFDetail"), QStringLiteral("另一站"));
        QCOMPARE(f.items().at(0).row.Status, QStringLiteral("已取"));   // the list shows it as it is now
        TFrmBaseFSCF::runTakeOut = [](TFrmBaseFSCFGet &dlg) { dlg.exec(); };
    }
};

ZQ_TEST_MAIN(TestDishStatusWindows)
#include "tst_db_dishstatuswindows.moc"
