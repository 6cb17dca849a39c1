// The order window driven as a waiter would: dishes by pinyin, code and button,
// the unit picker, refusals, a set meal, then the save.
#include "FrmBaseSelChuPin.h"
#include "FrmSelUnit.h"
#include "MessengerTest.h"
#include "OrderFixture.h"
#include "WindowDriving.h"

#include "Clock.h"
#include "Messenger.h"
#include "Options.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::dinein;

namespace {

// Takes the second unit in the unit picker as soon as it runs modally.
void chooseSecondUnitWhenAsked()
{
    zqtest::whenModal<TFrmSelUnit>([](TFrmSelUnit *picker) { picker->Button2->click(); });
}

} // namespace

class TestOrderWindow : public zqtest::MessengerTest {
    Q_OBJECT

public:
    TestOrderWindow() : MessengerTest(zqtest::RecordingMessenger::QuestionsAmongMessages) {}

private slots:
    void orderThreeDishesAndSave()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;
        options.isBillMan = true;
        options.isCFPrint = true;

        TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
        f.BillAutId = int(ids.bill);
        f.BillNo = QStringLiteral("B001");
        f.TableCode = QStringLiteral("A01");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.cbBillMan->isVisible());
        QCOMPARE(f.lblWeek->text(), QStringLiteral("星期一"));
        QCOMPARE(f.sbtNumTag, 4);
        QCOMPARE(f.gridSpecials->rowCount(), 1);

        // Pinyin initials, then Enter twice: to the list, and add.
        QTest::keyClicks(f.edtFilter, QStringLiteral("gbjd"));
        QCOMPARE(f.gridDishes->rowCount(), 1);
        QTest::keyClick(f.edtFilter, Qt::Key_Return);
        QTest::keyClick(f.gridDishes, Qt::Key_Return);
        QCOMPARE(f.order().lines.size(), 1);
        QCOMPARE(f.order().lines.at(0).C_ID, QStringLiteral("D01"));

        // A dish found by its generated initials (none stored), added by button.
        f.edtFilter->clear();
        QTest::keyClicks(f.edtFilter, QStringLiteral("qzly"));
        QCOMPARE(f.gridDishes->rowCount(), 1);
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        QCOMPARE(f.order().lines.size(), 2);
        QCOMPARE(f.order().lines.at(1).C_ID, QStringLiteral("D03"));
        QVERIFY(f.edtPrice->isEnabled());   // isPrice

        // Two units: the picker opens; its second button takes the case, at Monday noon's special.
        f.edtFilter->clear();
        QTest::keyClicks(f.edtFilter, QStringLiteral("D02"));
        chooseSecondUnitWhenAsked();
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        QCOMPARE(f.order().lines.size(), 3);
        const OrderLine beer = f.order().lines.at(2);
        QCOMPARE(beer.Unit, QStringLiteral("箱"));
        QCOMPARE(beer.DYPrice, Money::fromInt(100));
        QCOMPARE(beer.SPrice, Money::fromInt(90));
        QVERIFY(beer.isTJ);

        // Refusals: the same dish again, a sold-out dish.
        rec.messages.clear();
        f.edtFilter->clear();
        QTest::keyClicks(f.edtFilter, QStringLiteral("D01"));
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        f.edtFilter->clear();
        QTest::keyClicks(f.edtFilter, QStringLiteral("D04"));
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        QCOMPARE(rec.messages, (QStringList{"1094", "1085"}));
        QCOMPARE(f.order().lines.size(), 3);

        // The set meal: the compulsory item is chosen already; take the optional one.
        f.PageDishes->setCurrentIndex(1);
        QCOMPARE(f.gridChosen->rowCount(), 1);
        QCOMPARE(f.gridChoices->rowCount(), 1);
        QTest::mouseClick(f.btnAddSetMeal, Qt::LeftButton);   // 1 of 2: refused
        QCOMPARE(rec.messages.last(), QStringLiteral("1073"));
        f.gridChoices->setCurrentCell(0, 0);
        QTest::mouseClick(f.btnAddChosen, Qt::LeftButton);
        QCOMPARE(f.gridChoices->rowCount(), 0);
        QTest::mouseClick(f.btnAddSetMeal, Qt::LeftButton);
        QCOMPARE(f.order().lines.size(), 6);
        QVERIFY(f.order().lines.at(3).isHead());

        // A member line cannot be deleted alone.
        f.setCurrentLine(4);
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(&f, Qt::Key_F8);
        QCOMPARE(rec.messages.last(), QStringLiteral("1143"));
        QCOMPARE(f.order().lines.size(), 6);

        if (!qEnvironmentVariableIsEmpty("ZQ_ORDERENTRY_PNG"))
            f.grab().save(qEnvironmentVariable("ZQ_ORDERENTRY_PNG"));

        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QVERIFY(f.Saved);
        QVERIFY(!f.isVisible());
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM XFDetail WHERE isPrint = 1 AND PrintType = 0")->toInt(), 6);
        QCOMPARE(t.db().scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")->toInt(), 4);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM XFDetail WHERE TNo = 1")->toInt(), 3);
    }

    void orderTakerRequired()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;   // isBillMan off: "点菜人" must be chosen
        TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
        f.BillAutId = int(ids.bill);
        f.BillNo = QStringLiteral("B001");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.cbBillMan->isVisible());
        rec.messages.clear();
        QVERIFY(!f.addDishByCode(QStringLiteral("D01")));
        QCOMPARE(rec.messages, QStringList{"1089"});
        f.cbBillMan->setCurrentIndex(1);
        QVERIFY(f.addDishByCode(QStringLiteral("D01")));
        QCOMPARE(f.order().lines.at(0).TCEName, QStringLiteral("小王"));
        // Esc closes without saving.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.Saved);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM XFDetail")->toInt(), 0);
    }
};

ZQ_TEST_MAIN(TestOrderWindow)
#include "tst_db_orderwindow.moc"
