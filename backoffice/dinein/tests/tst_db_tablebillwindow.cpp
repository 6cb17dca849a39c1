// The table bill window driven as a cashier would: an empty table, a closed
// bill, live totals and the header save, the line menu with its rights and the
// manager, the line editor and the discount dialog.
#include "FrmTableBill.h"

#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {

// Drives the bill window with clicks, shortcut keys and menu actions against a test database, then
// compares the labels and grid with the stored rows. A test builds its own Fixture, opens the
// window on a table code and reads the numbered messages and manager requests collected in the
// test object, which init() empties beforehand. Calls that would leave the window (map refresh,
// ordering, checkout, manager approval) go to static hooks that the tests fill. Dialogs block the
// action that opens them, so their handler has to be registered first. Bill times are offsets from
// this fixed moment.
const QDateTime kNow(QDate(2026, 5, 4), QTime(19, 30));

// Numbered messages by their number, everything else as text.
struct IdRecorder : zqtest::RecordingMessenger {
    // Filled from two sides, by numbered() and by the dispatcher hook set in initTestCase(), so a
    // test sees one list in the order the messages came.
    QStringList ids;
    // Answers false to every numbered message, so a step that waits for a yes does not go ahead in
    // these tests.
    bool numbered(const QString &id, bool, QWidget *) override
    {
        ids << id;
        return false;
    }
};

// The returned row id also serves as the success flag: callers treat 0 as a failed insert.
qint64 insert(Db &db, const QString &sql, const QVariantList &values = {})
{
    return zqtest::insertId(db, sql, values);
}

// Bill B100 at A01 as in the worked example: 300 of lines (a released fish line
// of 240, rice of 60 held back), 4 guests at 5, service 10 %, deposit 50,
// minimum 500. A closed bill B300 at A03, an empty table A09.
struct Fixture {
    zqtest::TestDb t;
    FixedClock clock{kNow};
    Options options;
    qint64 bill = 0, fish = 0, rice = 0, employee = 0;
    // Has to stay the last data member. build() runs as its initialiser and writes the ids above;
    // declared earlier, it would have them set back to 0 by their own initialisers, and t would
    // not be constructed yet.
    bool ok = build();

    Db &db() { return t.db(); }
    bool build()
    {
        if (!t.ok())
            return false;
        // Two units with their own prices, 碗 at 2 and 桶 at 15, so that the line editor test can
        // switch the unit and see the price change.
        const qint64 dish = insert(db(), QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, Unit2, UPrice2)"
                                                        " VALUES ('D02', '米饭', '碗', 2, '桶', 15)"));
        employee = insert(db(), QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name) VALUES ('07', '小李')"));
        // BNo ties a table to its bill and is empty for A09. The iType values matter to the
        // clearing tests: A03 must go from 6 to 1, the value of the empty table, while A01 must
        // keep its 4.
        bool good = db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A01', '一号台', 4, 'B100'),"
                                             " ('A03', '三号台', 6, 'B300'), ('A09', '九号台', 1, '')"));
        // Guests, rates, minimum and deposit are fixed in the text; the six placeholders take
        // number, table code, table name, time, the finished flag and the stored total.
        const QString billSql = QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, X_Date, serverRate, TeaRate,"
                                               " ZDXFMoney, Pay, X_ID, isFinish, Total) VALUES (?, ?, ?, 4, ?, 10, 5, 500, 50, 'K1', ?, ?)");
        // The stored total is left at 0, so the 450.00 expected in the window can only come from a
        // calculation.
        bill = insert(db(), billSql, {"B100", "A01", QStringLiteral("一号台"), kNow.addSecs(-3600), 0, 0});
        // The stored total of 321 deliberately disagrees with the single line of 6 added below,
        // which shows that a closed bill displays its stored figure instead of a new calculation.
        const qint64 closed = insert(db(), billSql, {"B300", "A03", QStringLiteral("三号台"), kNow.addSecs(-7200), 1, 321});
        // A discount of 1 is the full price. The last placeholder is isPrint: 1 for a released
        // line, 0 for one held back.
        const QString lineSql = QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit,"
                                               " SPrice, Amount, disCount, Total, TypeName, isPrint) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, '点单', ?)");
        fish = insert(db(), lineSql, {bill, 1, 0, "D01", QStringLiteral("清蒸鲈鱼"), QStringLiteral("条"), 120, 2, 240, 1});
        rice = insert(db(), lineSql, {bill, 2, dish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 2, 30, 60, 0});
        const qint64 closedLine = insert(db(), lineSql, {closed, 1, dish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 2, 3, 6, 1});
        // One insert without an id fails the whole fixture, so a test stops at its first check
        // instead of running on half the data.
        return good && dish && employee && bill && closed && fish && rice && closedLine;
    }
    // Rights and table code are set before show(), so they are in place when the window appears.
    // Tests declare the fixture before the window; the window is therefore destroyed first, while
    // the database, clock and options it was given still exist.
    std::unique_ptr<TFrmBaseXFPos> open(const QString &table, int mask = ModuleDispatcher::UncontrolledMask)
    {
        auto w = std::make_unique<TFrmBaseXFPos>(db(), clock, options, QStringLiteral("收银员"));
        w->RightsMask = mask;
        w->TableCode = table;
        w->show();
        // The keys are window shortcuts: the window must be the active one.
        QApplication::setActiveWindow(w.get());
        // An inactive window only gives a warning, since clicks and triggered actions do not need
        // activation. The tests that press F4 or F7 do, and this warning explains their failure.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("table bill window not active");
        return w;
    }
    // Reads one integer, which may be a plain column value such as iType or isPrint as well as a
    // COUNT.
    int count(const QString &sql, const QVariantList &v = {}) { return zqtest::intOf(db(), sql, v); }
};

// Finds the row by the line id kept as user data in column 0, because row numbers can shift when
// the grid is reloaded. With no match the current cell stays as it was and nothing is reported.
void selectLine(TFrmBaseXFPos &w, qint64 lineId)
{
    for (int r = 0; r < w.gridLines->rowCount(); ++r)
        if (w.gridLines->item(r, 0)->data(Qt::UserRole).toLongLong() == lineId)
            w.gridLines->setCurrentCell(r, 1);
}

} // namespace

class TestDbTableBillWindow : public QObject {
    Q_OBJECT
    IdRecorder rec;
    QStringList authorisations;         // modes asked
    // What the manager hook returns: a text is the approval with its reason, an empty optional
    // means the manager did not agree.
    std::optional<QString> managerSays;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Numbers sent through the dispatcher join the same list as those sent through the
        // messenger, with the same answer of false.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return false;
        };
        // Takes the place of the manager's prompt and returns at once. The modes the tests expect
        // are 1 for a return, 2 for deleting a released line and 3 for a discount.
        TFrmBaseXFPos::authorise = [this](QWidget *, int mode) {
            authorisations << QString::number(mode);
            return managerSays;
        };
    }
    void cleanupTestCase() { Messenger::install(nullptr); }
    // Qt Test calls this before each test function and each data row.
    void init()
    {
        rec.reset();
        // Cleared separately because ids belongs to IdRecorder and the inherited reset() does not
        // know it.
        rec.ids.clear();
        authorisations.clear();
        managerSays = QStringLiteral("王经理同意");
        // The hooks are static, and the lambdas put in them capture locals of a test by reference.
        // One left installed would refer to variables that are gone by the next test.
        TFrmBaseXFPos::refreshTableMap = nullptr;
        TFrmBaseXFPos::orderEntry = nullptr;
        TFrmBaseXFPos::checkout = nullptr;
    }

    void emptyTableRefusesBillActions()
    {
        Fixture f;
        QVERIFY(f.ok);
        QStringList calls;
        TFrmBaseXFPos::orderEntry = [&](QWidget *, qint64, const QString &, const QString &) { calls << "order"; return false; };
        TFrmBaseXFPos::checkout = [&](QWidget *, const QString &, const QString &) { calls << "checkout"; };
        auto w = f.open(QStringLiteral("A09"));
        QVERIFY(!w->view().hasBill());
        QVERIFY(!w->pnlHeader->isEnabled());
        QCOMPARE(w->gridLines->rowCount(), 0);
        // Each button must answer "1087" by itself, and neither the order hook nor the checkout
        // hook may be reached.
        for (QPushButton *b : {w->btnOrder, w->btnCheckout, w->btnClear})
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(rec.ids, (QStringList{"1087", "1087", "1087"}));
        QVERIFY(calls.isEmpty());
    }

    void closedBillShowsFinishedAndClears()
    {
        Fixture f;
        QVERIFY(f.ok);
        int refreshed = 0;
        TFrmBaseXFPos::refreshTableMap = [&] { ++refreshed; };
        auto w = f.open(QStringLiteral("A03"));
        QVERIFY(w->lblFinished->isVisible());
        QVERIFY(!w->btnOrder->isEnabled());
        QVERIFY(!w->btnSave->isEnabled());
        QVERIFY(!w->btnOpen->isEnabled());
        QVERIFY(!w->pnlHeader->isEnabled());
        QCOMPARE(w->lblTotal->text(), QStringLiteral("321.00"));
        // Lines of a closed bill stay as they are.
        w->actDelete->trigger();
        QCOMPARE(rec.ids, QStringList{"1404"});
        // Amount = 3 singles out the closed bill's line; the rice on B100 has the same dish code
        // but an amount of 30.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE C_ID = 'D02' AND Amount = 3")), 1);

        // F7 frees the table: iType drops from 6 to 1, the map is refreshed exactly once and the
        // window lets go of the bill.
        QTest::keyClick(w.get(), Qt::Key_F7);
        QCOMPARE(f.count(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A03'")), 1);
        QCOMPARE(refreshed, 1);
        QVERIFY(!w->view().hasBill());
    }

    void openBillCannotBeCleared()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open(QStringLiteral("A01"));
        QTest::mouseClick(w->btnClear, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1088"});
        QCOMPARE(f.count(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")), 4);
    }

    // 300 + 30 + 20 = 350 is below 500: 500 less the deposit.
    void liveTotalsAndHeaderSave()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open(QStringLiteral("A01"));
        QCOMPARE(w->lblTotal->text(), QStringLiteral("450.00"));
        QCOMPARE(w->lblServerMoney->text(), QStringLiteral("30.00"));
        QCOMPARE(w->lblTeaMoney->text(), QStringLiteral("20.00"));
        // Typed keys are added to what the field holds, so the old 4 has to go first.
        w->edtMNum->clear();
        QTest::keyClicks(w->edtMNum, QStringLiteral("50"));
        // 50 guests at 5, shown while typing and before anything is saved.
        QCOMPARE(w->lblTeaMoney->text(), QStringLiteral("250.00"));
        // 300 + 30 + 250 = 580 - 50.
        QCOMPARE(w->lblTotal->text(), QStringLiteral("530.00"));

        // Another station puts a member on the bill meanwhile; the save leaves him.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFMaster SET V_ID = 'M01', C_Name = '王先生' WHERE Aut_ID = ?"), {f.bill}));
        w->edtXID->setText(QStringLiteral("K7"));
        // The window loaded the bill before the member was added, so this save must write its own
        // header fields without putting the old empty member back.
        QTest::keyClick(w.get(), Qt::Key_F4);
        QCOMPARE(rec.ids, QStringList{"1036"});
        QCOMPARE(zqtest::textOf(f.db(), QStringLiteral("SELECT X_ID FROM XFMaster WHERE BNo = 'B100'")), QStringLiteral("K7"));
        QCOMPARE(f.count(QStringLiteral("SELECT MNum FROM XFMaster WHERE BNo = 'B100'")), 50);
        QCOMPARE(zqtest::textOf(f.db(), QStringLiteral("SELECT V_ID FROM XFMaster WHERE BNo = 'B100'")), QStringLiteral("M01"));
        // The stored total is the amount still due, with the deposit of 50 already taken off.
        QCOMPARE(zqtest::moneyOf(f.db(), QStringLiteral("SELECT Total FROM XFMaster WHERE BNo = 'B100'")), zqtest::money("530"));
        QCOMPARE(w->edtCName->text(), QStringLiteral("王先生"));   // reloaded

        rec.ids.clear();
        // A guest count that is not a number is refused with "1450", and the 50 saved before
        // stays.
        w->edtMNum->setText(QStringLiteral("很多"));
        QTest::mouseClick(w->btnSave, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1450"});
        QCOMPARE(f.count(QStringLiteral("SELECT MNum FROM XFMaster WHERE BNo = 'B100'")), 50);
    }

    // Each line action asks for right 2048 first.
    void lineMenuNeedsItsRight_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("release") << "厨房打印";
        QTest::newRow("edit") << "修改";
        QTest::newRow("delete") << "取消删除";
        QTest::newRow("discount") << "指定折扣";
    }
    void lineMenuNeedsItsRight()
    {
        QFETCH(QString, action);
        Fixture f;
        QVERIFY(f.ok);
        // Removes the one right and keeps the others, so a refusal can only be due to it.
        auto w = f.open(QStringLiteral("A01"), ModuleDispatcher::UncontrolledMask & ~ModuleDispatcher::Execute);
        selectLine(*w, f.rice);
        // Looks the action up by its menu text. A renamed entry triggers nothing, and the missing
        // "1064" then fails the test.
        for (QAction *a : w->PopupMenu1->actions())
            if (a->text() == action)
                a->trigger();
        QCOMPARE(rec.ids, QStringList{"1064"});
        // One check for two kinds of damage: the count falls to 0 if the line was deleted and also
        // if it was released.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Aut_ID = ? AND isPrint = 0"), {f.rice}), 1);
    }

    // A released line goes only with a manager; the one who walks away keeps it.
    void deleteReleasedLineAsksManager()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open(QStringLiteral("A01"));
        selectLine(*w, f.fish);
        managerSays.reset();
        w->actDelete->trigger();
        QCOMPARE(authorisations, QStringList{"2"});
        QCOMPARE(w->gridLines->rowCount(), 2);

        managerSays = QStringLiteral("王经理客人不要了");
        // Selected again by id, so the second attempt does not depend on where the first one left
        // the selection.
        selectLine(*w, f.fish);
        w->actDelete->trigger();
        QCOMPARE(w->gridLines->rowCount(), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Aut_ID = ?"), {f.fish}), 0);
        // 60 + 6 + 20 = 86 below the minimum.
        QCOMPARE(w->lblTotal->text(), QStringLiteral("450.00"));
        QVERIFY(rec.ids.isEmpty());

        // A held line needs nobody.
        authorisations.clear();
        // The rice is the only line left on the bill; releasing turns its isPrint from 0 to 1.
        w->actPrint->trigger();   // released first
        QCOMPARE(f.count(QStringLiteral("SELECT isPrint FROM XFDetail WHERE Aut_ID = ?"), {f.rice}), 1);
    }

    // Double click opens the editor: a new unit takes its price, the saved line
    // shows in the grid.
    void lineEditorByDoubleClick()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open(QStringLiteral("A01"));
        selectLine(*w, f.rice);
        bool seen = false;
        // Registered before the double click, which does not return until the dialog closes. The
        // seen flag proves that the dialog opened; otherwise the checks inside would be skipped
        // unnoticed.
        zqtest::whenModal<TFrmBaseXFPosChuPin>([&](TFrmBaseXFPosChuPin *d) {
            seen = true;
            QCOMPARE(d->cbKind->currentText(), QStringLiteral("点单"));
            QVERIFY(!d->edtPrice->isEnabled());   // not a priced-by-hand dish
            d->cbUnit->setCurrentText(QStringLiteral("桶"));
            // The second unit brings its own price of 15, and 2 of them make the 30.00 checked
            // below.
            QCOMPARE(d->edtPrice->text(), QStringLiteral("15"));
            d->edtAmount->setText(QStringLiteral("2"));
            d->cbSales->setCurrentText(QStringLiteral("小李"));
            QCOMPARE(d->lblTotal->text(), QStringLiteral("30.00"));
            d->btnSave->click();
        });
        const int row = w->gridLines->currentRow();
        // Emits the grid's signal directly, so no cell position has to be worked out for a real
        // double click.
        emit w->gridLines->cellDoubleClicked(row, 1);
        QVERIFY(seen);
        QCOMPARE(zqtest::textOf(f.db(), QStringLiteral("SELECT TCEName FROM XFDetail WHERE Aut_ID = ?"), {f.rice}), QStringLiteral("小李"));
        QCOMPARE(zqtest::moneyOf(f.db(), QStringLiteral("SELECT Total FROM XFDetail WHERE Aut_ID = ?"), {f.rice}), zqtest::money("30"));
        selectLine(*w, f.rice);
        QCOMPARE(w->gridLines->item(w->gridLines->currentRow(), 2)->text(), QStringLiteral("桶"));
    }

    // A set meal's quantity is changed on its head, and its members follow;
    // a member's own quantity stays locked.
    void lineEditorSetMealQuantity()
    {
        Fixture f;
        QVERIFY(f.ok);
        const QString sql = QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit,"
                                           " SPrice, Amount, disCount, Total, TypeName, isTaoCan, B_TaoCanAut_ID, TNo)"
                                           " VALUES (?, ?, 7, ?, ?, ?, ?, ?, 1, ?, '点单', ?, ?, 1)");
        // The head carries isTaoCan 1 and no set meal id. The member below has isTaoCan 0 and
        // points with 7 at the head's B_ChuPinAut_ID; both share TNo 1. The rows must exist before
        // the window is opened, since it loads the bill then.
        const qint64 head = insert(f.db(), sql, {f.bill, QVariant(), "T01", QStringLiteral("商务套餐[套餐]"),
                                                 QStringLiteral("套"), 88, 1, 88, 1, QVariant()});
        const qint64 member = insert(f.db(), sql, {f.bill, 3, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 0, 2, 0,
                                                   0, 7});
        QVERIFY(head && member);
        auto w = f.open(QStringLiteral("A01"));
        selectLine(*w, member);
        zqtest::whenModal<TFrmBaseXFPosChuPin>([](TFrmBaseXFPosChuPin *d) {
            QVERIFY(!d->edtAmount->isEnabled());
            d->btnClose->click();
        });
        w->actEdit->trigger();
        selectLine(*w, head);
        // 3 meals at 88 make 264. The member stood at 2 for one meal and must end at 2 x 3 = 6,
        // both in its row and in the grid.
        zqtest::whenModal<TFrmBaseXFPosChuPin>([](TFrmBaseXFPosChuPin *d) {
            QVERIFY(d->edtAmount->isEnabled());
            QVERIFY(!d->cbUnit->isEnabled());
            d->edtAmount->setText(QStringLiteral("3"));
            QCOMPARE(d->lblTotal->text(), QStringLiteral("264.00"));
            d->btnSave->click();
        });
        w->actEdit->trigger();
        QVERIFY(rec.ids.isEmpty());
        QCOMPARE(zqtest::moneyOf(f.db(), QStringLiteral("SELECT Amount FROM XFDetail WHERE Aut_ID = ?"), {member}),
                 zqtest::money("6"));
        selectLine(*w, member);
        QCOMPARE(w->gridLines->item(w->gridLines->currentRow(), 3)->text(), QStringLiteral("6"));
    }

    // "退单" in the editor returns the whole rest with a manager's word.
    void lineEditorReturnsWholeRest()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open(QStringLiteral("A01"));
        selectLine(*w, f.rice);
        // Choosing "退单" locks the quantity, so the return covers the full 30. The line stays on
        // the bill, with the 30 in TuiAmount and its kind changed in the grid.
        zqtest::whenModal<TFrmBaseXFPosChuPin>([](TFrmBaseXFPosChuPin *d) {
            d->cbKind->setCurrentText(QStringLiteral("退单"));
            QVERIFY(!d->edtAmount->isEnabled());
            d->btnSave->click();
        });
        w->actEdit->trigger();
        QCOMPARE(authorisations, QStringList{"1"});
        QCOMPARE(zqtest::moneyOf(f.db(), QStringLiteral("SELECT TuiAmount FROM XFDetail WHERE Aut_ID = ?"), {f.rice}),
                 zqtest::money("30"));
        selectLine(*w, f.rice);
        QCOMPARE(w->gridLines->item(w->gridLines->currentRow(), 9)->text(), QStringLiteral("退单"));
    }

    // An empty explanation keeps the dialog open with "1066"; then the discount is written.
    void discountDialog()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open(QStringLiteral("A01"));
        selectLine(*w, f.rice);
        QStringList steps;
        // Three saves in one open dialog: 0.5 without an explanation gives "1066", 1.5 with one
        // gives "1452", and 0.5 with one is accepted. The steps list notes that the dialog was
        // still visible after each of the two refusals.
        zqtest::whenModal<TFrmBaseXFPosDiscount>([&](TFrmBaseXFPosDiscount *d) {
            d->edtDiscount->setText(QStringLiteral("0.5"));
            QCOMPARE(d->lblTotal->text(), QStringLiteral("30.00"));
            d->btnSave->click();
            steps << QStringLiteral("visible %1").arg(d->isVisible());
            d->edtDiscount->setText(QStringLiteral("1.5"));
            d->edtMemo->setText(QStringLiteral("老客"));
            d->btnSave->click();
            steps << QStringLiteral("visible %1").arg(d->isVisible());
            d->edtDiscount->setText(QStringLiteral("0.5"));
            d->btnSave->click();
        });
        w->actDiscount->trigger();
        QCOMPARE(steps, (QStringList{"visible 1", "visible 1"}));
        QCOMPARE(rec.ids, (QStringList{"1066", "1452"}));
        // One approval for the whole dialog, in spite of three clicks on save.
        QCOMPARE(authorisations, QStringList{"3"});
        // 60 at a discount of 0.5 leaves 30, and the line is marked with isTJ.
        QCOMPARE(zqtest::moneyOf(f.db(), QStringLiteral("SELECT Total FROM XFDetail WHERE Aut_ID = ?"), {f.rice}), zqtest::money("30"));
        QCOMPARE(f.count(QStringLiteral("SELECT isTJ FROM XFDetail WHERE Aut_ID = ?"), {f.rice}), 1);
    }
};

// A class with Q_OBJECT defined in a source file needs its generated moc code included in that
// same file, after the class.
ZQ_TEST_MAIN(TestDbTableBillWindow)
#include "tst_db_tablebillwindow.moc"
