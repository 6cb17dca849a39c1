// The order window driven as a waiter would: dishes by pinyin, code and button,
// the unit picker, refusals, a set meal, then the save.
#include "FrmBaseSelChuPin.h"
#include "FrmBaseGridCol.h"
#include "FrmSelUnit.h"
#include "MessengerTest.h"
#include "OrderFixture.h"
#include "QuantityEdit.h"
#include "WindowDriving.h"

#include "Clock.h"
#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "GridLayoutStore.h"
#include "Messenger.h"
#include "Options.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TextFit.h"
#include "Skins.h"
#include "ZqTest.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace zq;
using namespace zq::dinein;

namespace {

// Takes the second unit in the unit picker as soon as it runs modally.
void chooseSecondUnitWhenAsked()
{
    // Must be called before the click that opens the picker, because that click does not return
    // until the picker is closed.
    zqtest::whenModal<TFrmSelUnit>([](TFrmSelUnit *picker) { picker->Button2->click(); });
}

// Runs action on the first modal window of type T that comes up within a few seconds.
template <typename T>
void whenModal(std::function<void(T *)> action)
{
    // The timer has no parent and outlives this function; it deletes itself once it has found the
    // window or given up.
    auto *timer = new QTimer;
    // 500 tries at 10 ms make about five seconds. The counter is shared through a pointer because
    // the lambda's own copies are read-only and this function has returned by the time it runs.
    auto tries = std::make_shared<int>(500);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, tries] {
        // The cast gives null for a modal window of another type, so the search goes on until the
        // wanted one is in front.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (w || --*tries <= 0) {
            // Stopped before the action runs, since the action may spin an event loop in which the
            // timer would fire again.
            timer->stop();
            timer->deleteLater();
            // Running out of tries is silent. Callers notice it because the action's effect is
            // missing, as when key stays empty in layoutLookAndWholeNames().
            if (w)
                action(w);
        }
    });
    timer->start();
}

} // namespace

// Each test that opens the window builds its own directory, database and seed data, so line counts
// start at zero. The recorded messages are cleared before the steps that compare the whole list.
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
        // 6 May 2024 is a Monday. Both the weekday label and the noon special of dish D02 depend
        // on this moment.
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;
        // With this on, the box for the order taker is hidden and dishes can be added without
        // choosing one; orderTakerRequired() tests the opposite.
        options.isBillMan = true;
        options.isCFPrint = true;

        TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
        // The window is told its bill and table before it is shown, as it would be by its caller.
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
        // The filter has to leave exactly one dish, because the keys that follow add whichever row
        // is current.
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
        // DYPrice keeps the list price of 100 while SPrice takes the special price of 90, and isTJ
        // marks the line as a special.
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
        // The order of the messages shows which refusal belongs to which dish: 1094 for D01,
        // already ordered, and 1085 for D04, sold out.
        QCOMPARE(rec.messages, (QStringList{"1094", "1085"}));
        QCOMPARE(f.order().lines.size(), 3);

        // The set meal: the compulsory item is chosen already; take the optional one.
        f.PageDishes->setCurrentIndex(1);
        QCOMPARE(f.gridChosen->rowCount(), 1);
        QCOMPARE(f.gridChoices->rowCount(), 1);
        QTest::mouseClick(f.btnAddSetMeal, Qt::LeftButton);   // 1 of 2: refused
        QCOMPARE(rec.messages.last(), QStringLiteral("1073"));
        // The row is made current first, since the button moves the current choice over to the
        // chosen list.
        f.gridChoices->setCurrentCell(0, 0);
        QTest::mouseClick(f.btnAddChosen, Qt::LeftButton);
        QCOMPARE(f.gridChoices->rowCount(), 0);
        // A double click in the chosen list takes an entry back, but never a compulsory one.
        // As a real double click comes: a click, then the second press.
        const auto dblClick = [](QTableWidget *g, int row) {
            // Column 1 is clicked where there is one, otherwise column 0. The position is relative
            // to the viewport, which is also the widget that receives the mouse events of a table.
            const QPoint at = g->visualRect(g->model()->index(row, 1 % g->columnCount())).center();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        };
        const auto dblClickChosen = [&](int row) { dblClick(f.gridChosen, row); };
        QCOMPARE(f.gridChosen->rowCount(), 2);
        // Row 0 is the compulsory item, so the count stays at 2; row 1 is the optional one and
        // goes back to the choices.
        dblClickChosen(0);
        QCOMPARE(f.gridChosen->rowCount(), 2);
        dblClickChosen(1);
        QCOMPARE(f.gridChosen->rowCount(), 1);
        QCOMPARE(f.gridChoices->rowCount(), 1);
        QCOMPARE(f.gridChosen->item(0, 0)->text(), QStringLiteral("√"));
        dblClick(f.gridChoices, 0);
        QCOMPARE(f.gridChosen->rowCount(), 2);
        QTest::mouseClick(f.btnAddSetMeal, Qt::LeftButton);
        // The three single dishes are followed by the meal's head line at index 3 and its two
        // members at 4 and 5, six lines in all.
        QCOMPARE(f.order().lines.size(), 6);
        QVERIFY(f.order().lines.at(3).isHead());

        // A member line cannot be deleted alone.
        f.setCurrentLine(4);
        // Qt gives keyboard focus and shortcuts to the active window, so the key press has to wait
        // until this one is active.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(&f, Qt::Key_F8);
        QCOMPARE(rec.messages.last(), QStringLiteral("1143"));
        QCOMPARE(f.order().lines.size(), 6);

        // A picture of the filled window is stored if this environment variable names a file. It
        // has to be taken before saving closes the window.
        if (!qEnvironmentVariableIsEmpty("ZQ_ORDERENTRY_PNG"))
            f.grab().save(qEnvironmentVariable("ZQ_ORDERENTRY_PNG"));

        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QVERIFY(f.Saved);
        QVERIFY(!f.isVisible());
        // Six rows match the six lines of the window: head and members of the set meal are stored
        // as rows of their own.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM XFDetail WHERE isPrint = 1 AND PrintType = 0")->toInt(), 6);
        // Saving moves the table on to state 4, the state of a table with dishes ordered.
        QCOMPARE(t.db().scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")->toInt(), 4);
        // Three rows carry group number 1, as many as the set meal has lines with its head.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM XFDetail WHERE TNo = 1")->toInt(), 3);
    }

    // Enter walks the line's editors: unit, processing ways, quantity, price (only
    // where the dish takes one), responsible employee, and back to the filter box.
    void enterWalksTheLineEditors()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;
        options.isBillMan = true;
        TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
        f.BillAutId = int(ids.bill);
        f.BillNo = QStringLiteral("B001");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // hasFocus() is true just in the active window, so without this wait the focus checks
        // below could fail although the order of the editors is right.
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // The list is compared with empty at the end: the whole walk has to pass without a
        // message.
        rec.messages.clear();
        QVERIFY(f.addDishByCode(QStringLiteral("D03")));   // price may be changed
        QVERIFY(f.addDishByCode(QStringLiteral("D01")));

        f.setCurrentLine(0);
        f.cbUnit->setFocus();
        QTest::keyClick(f.cbUnit, Qt::Key_Return);
        QVERIFY(f.edtWays->hasFocus());
        f.edtWays->setText(QStringLiteral("少盐"));
        QTest::keyClick(f.edtWays, Qt::Key_Return);
        QVERIFY(f.edtAmount->hasFocus());
        // The text was put in without being confirmed; it is Enter that has to carry it into the
        // order line.
        QCOMPARE(f.order().lines.at(0).JGWay, QStringLiteral("少盐"));
        QTest::keyClick(f.edtAmount, Qt::Key_Up);   // the arrows step by one
        QCOMPARE(f.order().lines.at(0).Amount, Money::fromInt(2));
        f.edtAmount->setText(QStringLiteral("3"));
        QTest::keyClick(f.edtAmount, Qt::Key_Return);
        QVERIFY(f.edtPrice->hasFocus());
        // Enter takes the typed 3 over into the line and recalculates it: 3 x 68 = 204.
        QCOMPARE(f.order().lines.at(0).Total, Money::fromInt(3 * 68));
        QTest::keyClick(f.edtPrice, Qt::Key_Return);
        QVERIFY(f.cbEmployee->hasFocus());
        QTest::keyClick(f.cbEmployee, Qt::Key_Return);
        QVERIFY(f.edtFilter->hasFocus());

        // A dish at its list price: the quantity goes straight on to the employee.
        f.setCurrentLine(1);
        // A disabled editor cannot take the focus, so Enter in the quantity has to skip the price
        // here.
        QVERIFY(!f.edtPrice->isEnabled());
        f.edtAmount->setFocus();
        QTest::keyClick(f.edtAmount, Qt::Key_Down);   // never below 1
        QCOMPARE(f.order().lines.at(1).Amount, Money::fromInt(1));
        QTest::keyClick(f.edtAmount, Qt::Key_Return);
        QVERIFY(f.cbEmployee->hasFocus());
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join(" | ")));
    }

    // A quantity the line cannot take is refused with its reason, never cut
    // down; the line keeps its quantity and the cursor stays in the editor.
    void quantityRefusedWithReason_data()
    {
        // Each row gives the text entered, the message expected and the quantity the line should
        // hold afterwards. Empty message text means that the quantity is accepted.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("amount");
        QTest::newRow("zero") << "0" << "1351" << "1";
        QTest::newRow("negative") << "-3" << "1351" << "1";
        // With five decimals the entry is refused and not rounded to 1.2346; the line stays at 1.
        QTest::newRow("fifth decimal") << "1.23456" << "1353" << "1";
        QTest::newRow("beyond any column") << "99999999999999999999" << "1352" << "1";
        // The price is 28, so this quantity would make a total of 2,800,000,000,000,000. The total
        // is checked as well as the quantity.
        QTest::newRow("total beyond its column") << "100000000000000" << "1352" << "1";
        QTest::newRow("more than the old spin box held") << "5000" << "" << "5000";
        QTest::newRow("a half") << "2.5" << "" << "2.5";
    }
    void quantityRefusedWithReason()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, amount);
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;
        options.isBillMan = true;
        TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
        f.BillAutId = int(ids.bill);
        f.BillNo = QStringLiteral("B001");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QVERIFY(f.addDishByCode(QStringLiteral("D01")));
        f.setCurrentLine(0);
        f.edtAmount->setFocus();
        // Key clicks pass through the editor's filter, which drops the letter, so the text stays
        // at the starting quantity of 1.
        QTest::keyClicks(f.edtAmount, QStringLiteral("x"));   // letters never get in
        QCOMPARE(f.edtAmount->text(), QStringLiteral("1"));
        rec.messages.clear();
        // Set as a whole, the text is not held back key by key as the letter was, so the refusal
        // on Enter is what gets tested.
        f.edtAmount->setText(typed);
        QTest::keyClick(f.edtAmount, Qt::Key_Return);
        QCOMPARE(rec.messages, message.isEmpty() ? QStringList() : QStringList{message});
        // Compared as plain decimal text, so that rounding or a changed number of decimals would
        // show.
        QCOMPARE(f.order().lines.at(0).Amount.toPlainString(), amount);
        QCOMPARE(f.edtAmount->text(), amount);
        // The focus tells the outcome: a refused quantity keeps the cursor here, an accepted one
        // lets Enter move on.
        QCOMPARE(f.edtAmount->hasFocus(), !message.isEmpty());
        // An accepted 2.5 gives 28 x 2.5 = 70; after a refusal the quantity is still 1 and the
        // total 28.
        QCOMPARE(f.order().lines.at(0).Total, Money::fromInt(28).mul(*Money::parse(amount)));

        // What the window holds is what is stored.
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QVERIFY(f.Saved);
        QCOMPARE(Money::fromDb(*t.db().scalar("SELECT Amount FROM XFDetail WHERE C_ID = 'D01'")).toPlainString(),
                 amount);
    }

    // The order list keeps its column layout under the window's name, every grid
    // takes the option look, and names are shown whole.
    void layoutLookAndWholeNames()
    {
        zqtest::TestAppDir dir;
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        const QString longName = QStringLiteral("秘制黑椒牛仔骨配时令蔬菜及手工面包（双人份）");
        QVERIFY(orderfix::dish(t.db(), QStringLiteral("D09"), longName, QStringLiteral("MZHJ"), QStringLiteral("份"), 168));
        // Layouts are kept in a database of their own, apart from the orders. It is declared
        // outside the two blocks because both windows hold a pointer to it.
        Db local;
        QString error;
        QVERIFY2(core::DatabaseOpener::openStationFile(local, dir.file("Report/sysDit.db"), "21_gridlayouts.sql",
                                                       "dit_Grid", &error),
                 qPrintable(error));
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;
        options.isBillMan = true;
        options.RowHeight = 30;
        // The colour is written as red, green, blue: FF, F0, E0, in the same order as the QColor
        // it is compared with below.
        options.DoubleColor = 0xFFF0E0;
        options.FixColor = 0x2040A0;
        // Column numbers of the order list as the model counts them. They stay the same when the
        // user moves a column.
        const int price = 4, ways = 6;
        {
            // The first window lives in its own block so that it is gone before the second is
            // built. What the second shows can then come from the stored layout alone.
            TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
            f.BillAutId = int(ids.bill);
            f.BillNo = QStringLiteral("B001");
            f.LayoutDb = &local;
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            // The element type is spelled out because the grids are not all of one class and are
            // handled here through their common base.
            for (QTableView *g : std::initializer_list<QTableView *>{f.gridDishes, f.gridSetMeals, f.gridOrder,
                                                                     f.gridSpecials, f.gridRecommended}) {
                QCOMPARE(g->verticalHeader()->defaultSectionSize(), 30);
                QVERIFY(g->alternatingRowColors());
                QCOMPARE(g->palette().color(QPalette::AlternateBase), QColor(0xFF, 0xF0, 0xE0));
                QVERIFY(g->horizontalHeader()->styleSheet().contains(QStringLiteral("#2040a0")));
            }
            // The first showing seeded the layout: one row per column of the order list.
            QList<widgets::GridLayoutRow> rows;
            QVERIFY(widgets::GridLayoutStore(local).load(QStringLiteral("FrmBaseSelChuPin"), &rows));
            QCOMPARE(rows.size(), 8);

            const int wide = f.gridOrder->fontMetrics().horizontalAdvance(longName);
            // The dish list has the long name from the start, whereas the order list gets it with
            // addDishByCode(), so its width is checked after that.
            QVERIFY(f.gridDishes->columnWidth(1) >= f.gridDishes->fontMetrics().horizontalAdvance(longName));
            QVERIFY(f.addDishByCode(QStringLiteral("D09")));
            QVERIFY(f.gridOrder->columnWidth(1) >= wide);
            QCOMPARE(f.edtName->text(), longName);

            f.gridOrder->moveColumnTo(price, 0);
            f.gridOrder->setColumnWidth(ways, 150);
            // Esc leaves the window without saving the order, yet the moved column and the new
            // width have to be kept.
            QTest::keyClick(&f, Qt::Key_Escape);
        }
        {
            TFrmBaseSelChuPin g(t.db(), clock, options, QStringLiteral("收银"));
            g.BillAutId = int(ids.bill);
            g.BillNo = QStringLiteral("B001");
            g.LayoutDb = &local;
            g.show();
            QVERIFY(QTest::qWaitForWindowExposed(&g));
            // columnPosition() gives the place on screen for a model column: column 4 was dragged
            // to the front and has to be there again.
            QCOMPARE(g.gridOrder->columnPosition(price), 0);
            QCOMPARE(g.gridOrder->columnWidth(ways), 150);
            QCOMPARE(g.gridOrder->columnTitle(price), QStringLiteral("售价"));

            // A double click on the line panel opens the column dialog in caption-capture mode only.
            QString key;
            // Has to be started before the double click, which does not return while the dialog is
            // open. The action notes the grid's key and closes the dialog at once.
            auto watch = [&key] {
                whenModal<TFrmBaseGridCol>([&key](TFrmBaseGridCol *d) {
                    key = d->GridKey;
                    d->reject();
                });
            };
            // The provider is static and shared by all windows, so the one found here is put back
            // right after the double click.
            const auto keepCapture = TFrmBase::captionCaptureProvider;
            g.IsAdmin = true;
            TFrmBase::captionCaptureProvider = [] { return true; };
            watch();
            QTest::mouseDClick(g.GroupOrder, Qt::LeftButton);
            TFrmBase::captionCaptureProvider = keepCapture;
            // The key is the name under which the layout was loaded above. It would be empty had
            // no dialog come up.
            QCOMPARE(key, QStringLiteral("FrmBaseSelChuPin"));
        }
    }

    // At both screen sizes, in the back office's look, nothing on the window is
    // cut off: the quantity box shows a quantity with decimals whole.
    void screenSizes_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize &s : zqtest::screenSizes())
            QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()))) << s;
    }
    void screenSizes()
    {
        QFETCH(QSize, size);
        zqtest::TestAppDir dir;
        // The style files are copied into the test's own directory before a skin is applied.
        QVERIFY(dir.copyFromBuild("skins"));
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        orderfix::Ids ids;
        QVERIFY(orderfix::seed(t.db(), ids));
        core::Skins::apply(1);
        // The style sheet belongs to the whole application. The destructor resets it even when a
        // failed check leaves the slot early, so that later tests start without it.
        struct Plain {
            ~Plain() { qApp->setStyleSheet(QString()); }
        } plain;
        FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        core::Options options;
        options.isBillMan = true;
        TFrmBaseSelChuPin f(t.db(), clock, options, QStringLiteral("收银"));
        f.BillAutId = int(ids.bill);
        f.BillNo = QStringLiteral("B001");
        zqtest::showAtSize(&f, size);
        QVERIFY(f.addDishByCode(QStringLiteral("D01")));
        // A long quantity with a decimal is put in on purpose: a box that fits "1" might still cut
        // this one off.
        f.edtAmount->setText(QStringLiteral("1234.5"));
        // Pending layout and paint events have to be handled first, or the measurement would use
        // outdated sizes.
        QApplication::processEvents();
        const QStringList clipped = zqtest::clippedTexts(&f);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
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
        // Anything reported while the window was opening is dropped, so that the refusal can be
        // compared as the whole list.
        rec.messages.clear();
        QVERIFY(!f.addDishByCode(QStringLiteral("D01")));
        QCOMPARE(rec.messages, QStringList{"1089"});
        // Index 1 is 小王 in the seeded data; the name chosen here is written to the lines added
        // from now on.
        f.cbBillMan->setCurrentIndex(1);
        QVERIFY(f.addDishByCode(QStringLiteral("D01")));
        QCOMPARE(f.order().lines.at(0).TCEName, QStringLiteral("小王"));
        // Esc closes without saving.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(!f.Saved);
        // The order had one line when Esc was pressed, so an empty table shows that lines reach
        // the database on saving and not while they are being added.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM XFDetail")->toInt(), 0);
    }
};

ZQ_TEST_MAIN(TestOrderWindow)
#include "tst_db_orderwindow.moc"
