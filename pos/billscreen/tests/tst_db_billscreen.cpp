// The bill screen driven through its widgets on the learning set: the menu
// panels as the settings shape them, ringing up by touch and by code, the
// payment page, the service codes and what happens after a stored sale.
#include "BillScreenFixture.h"
#include "DbValues.h"
#include "TillScreens.h"
#include "ErrorBill.h"
#include "ButtonPanel.h"
#include "FrmBaseLogin.h"
#include "FrmBaseMemo.h"
#include "PosMenu.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ZqTest.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>

using namespace zq;
using namespace zq::pos;
using billtest::Screen;
using billtest::Station;
using zqtest::whenModal;

namespace {

qint64 storedBills(Station &s)
{
    return s.scalarInt(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1"));
}

// The printer: counts what would have been printed.
struct CountingOutput : zq::core::PrintOutput {
    int printed = 0;
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &, const QString &) override
    {
        ++printed;
        return true;
    }
};

void keypad(Screen &sc, const QStringList &keys)
{
    for (const QString &k : keys)
        QTest::mouseClick(sc.form.findChild<QPushButton *>(QStringLiteral("payKey_") + k), Qt::LeftButton);
}

// The plan 贵宾八五折 takes 15% off the category of 0101 (12 → 10.2).
bool addEightyFivePlan(Db &db)
{
    return db.exec("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, Discount) "
                   "SELECT f.Aut_ID, t.Aut_ID, 0.85 FROM disFA f, B_ChuPinType t "
                   "WHERE f.disName = ? AND t.ID = '01'",
                   {QStringLiteral("贵宾八五折")});
}

// Touches the plan button and gives the reason 老顾客优惠 in the note dialog;
// the dialog's reason kind, -1 when it did not open.
int choosePlan(Screen &sc, const QString &name)
{
    QPushButton *plan = zqtest::buttonNamed(sc.form.planButtons(), name);
    if (!plan)
        return -1;
    int kind = -1;
    whenModal<TFrmBaseMemo>([&kind](TFrmBaseMemo *m) {
        kind = m->ReasonKind;
        m->btnReason->click();
        QPushButton *reason = zqtest::buttonNamed(m->pnlList->buttons(), QStringLiteral("老顾客优惠"));
        if (reason)
            reason->click();
        else
            m->btnExit->click();   // the checks of the caller then fail without a dialog left open
    });
    QTest::mouseClick(plan, Qt::LeftButton);
    return kind;
}

} // namespace

class TestBillScreen : public QObject {
    Q_OBJECT

private slots:
    // The opening: caption, operator, the category strip of the two-character
    // codes left to right, every dish on the grid in the button size set up.
    void opening_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("size");
        QTest::newRow("set") << "110" << "70" << QSize(110, 70);
        QTest::newRow("zero gives the defaults") << "0" << "0" << QSize(92, 88);
    }
    void opening()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, size);
        Station s({{QStringLiteral("KCsetButtonWidth"), width}, {QStringLiteral("KCsetButtonHeight"), height}});
        QVERIFY(s.ok);
        Screen sc(s);
        QCOMPARE(sc.form.windowTitle(), QStringLiteral("开台点菜"));
        QCOMPARE(sc.form.bsSkinStatusPanel1->text(), QStringLiteral("操作员: 收银甲"));
        QStringList strip;
        for (QPushButton *b : sc.form.typeButtons())
            strip << b->property("hint").toString();
        QCOMPARE(strip, (QStringList{"01", "02", "03", "04", "05", "06"}));
        PosMenu menu(s.t.db());
        QCOMPARE(sc.form.dishButtons().size(), menu.dishesUnder(QStringLiteral(""), false)->size());
        QVERIFY(!sc.form.dishButtons().isEmpty());
        QCOMPARE(sc.form.dishButtons().first()->size(), size);
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 0);
        QCOMPARE(sc.form.bsSkinPageControl2->tabText(2), QStringLiteral("结账收银"));
    }

    // A top-level category shows its whole sub-tree; the set-meal key toggles.
    void categoryAndSetMeals()
    {
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        QPushButton *hot = nullptr;
        for (QPushButton *b : sc.form.typeButtons())
            if (b->property("hint").toString() == QLatin1String("02"))
                hot = b;
        QVERIFY(hot);
        QTest::mouseClick(hot, Qt::LeftButton);
        QVERIFY(sc.dish("0201"));   // category 0201, under 02
        QVERIFY(!sc.dish("0101"));
        QTest::mouseClick(sc.form.bsSkinSpeedButton23, Qt::LeftButton);
        QCOMPARE(sc.form.bsSkinSpeedButton23->text(), QStringLiteral("出品"));
        for (QPushButton *b : sc.form.dishButtons())
            QCOMPARE(b->property("tag").toLongLong(), qint64(-1));
        QTest::mouseClick(sc.form.bsSkinSpeedButton23, Qt::LeftButton);
        QCOMPARE(sc.form.bsSkinSpeedButton23->text(), QStringLiteral("套餐"));
        QVERIFY(sc.dish("0101"));
    }

    // The menu buttons show the pictures Picferry brings: img/chupin and
    // img/TalCan of the program folder, named by the record's Aut_ID.
    void picturesFromTheSharedFolders()
    {
        Station s;
        QVERIFY(s.ok);
        QCOMPARE(s.pub->imgFile, QStringLiteral("img"));
        const qint64 dish = s.scalarInt("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {QStringLiteral("0101")});
        QString meal;
        qint64 mealId = 0;
        QVERIFY(s.t.db().eachRow("SELECT T_ID, Aut_ID FROM B_TaoCan WHERE isStop = 0 ORDER BY Aut_ID LIMIT 1", {},
                                 [&](const QSqlQuery &q) {
                                     meal = q.value(0).toString();
                                     mealId = q.value(1).toLongLong();
                                 }));
        QVERIFY(dish > 0 && mealId > 0);
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::green);
        QVERIFY(QDir().mkpath(s.dir.file("img/chupin")) && QDir().mkpath(s.dir.file("img/TalCan")));
        QVERIFY(img.save(s.dir.file(QStringLiteral("img/chupin/%1.bmp").arg(dish)), "BMP"));
        QVERIFY(img.save(s.dir.file(QStringLiteral("img/TalCan/%1.bmp").arg(mealId)), "BMP"));
        Screen sc(s);
        QVERIFY(sc.dish("0101"));
        QVERIFY(!sc.dish("0101")->icon().isNull());
        QVERIFY(sc.dish("0102") && sc.dish("0102")->icon().isNull());   // no picture of its own
        QTest::mouseClick(sc.form.bsSkinSpeedButton23, Qt::LeftButton);
        QVERIFY(sc.dish(meal));
        QVERIFY(!sc.dish(meal)->icon().isNull());
    }

    // Touched dishes become lines and the receivable follows; a sold-out dish
    // is struck out and refused with its name.
    void touchAndSoldOut()
    {
        Station s;
        QVERIFY(s.ok);
        QVERIFY(s.t.db().exec("UPDATE B_ChuPin SET isGQ = 1 WHERE C_ID = ?", {QStringLiteral("0102")}));
        Screen sc(s);
        QVERIFY(sc.touch("0101"));
        QVERIFY(sc.touch("0105"));
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 2);
        QCOMPARE(sc.form.lblTotal1->text(), QStringLiteral("26"));   // 12 + 14
        QCOMPARE(sc.form.DBCtrlGrid1->currentRow(), 1);
        QTest::mouseClick(sc.form.sbtAdd, Qt::LeftButton);
        QCOMPARE(sc.form.lblTotal1->text(), QStringLiteral("40"));
        QVERIFY(!sc.form.lblBNo->text().isEmpty());

        QPushButton *gone = sc.dish("0102");
        QVERIFY(gone);
        QCOMPARE(gone->property("tag").toLongLong(), qint64(-9));
        QVERIFY(gone->font().strikeOut());
        QTest::mouseClick(gone, Qt::LeftButton);
        QCOMPARE(s.told, QStringList{QStringLiteral("【凉拌木耳】 已经沽清")});
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 2);
    }

    // Code mode: the keys type into the search box, the list follows it taken
    // literally; Enter with one row left adds it; a sold-out row is refused.
    void codeMode()
    {
        Station s;
        QVERIFY(s.ok);
        QVERIFY(s.t.db().exec("UPDATE B_ChuPin SET isGQ = 1 WHERE C_ID = ?", {QStringLiteral("0105")}));
        Screen sc(s);
        sc.form.bsSkinPageControl2->setCurrentIndex(1);
        for (const char *k : {"key_P", "key_H"})
            QTest::mouseClick(sc.form.findChild<QPushButton *>(QString::fromLatin1(k)), Qt::LeftButton);
        QCOMPARE(sc.form.edtKw->text(), QStringLiteral("PH"));
        QCOMPARE(sc.form.Grid->rowCount(), 1);
        QCOMPARE(sc.form.Grid->item(0, 1)->text(), QStringLiteral("拍黄瓜"));
        QTest::keyClick(sc.form.edtKw, Qt::Key_Return);
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 1);
        QVERIFY(sc.form.edtKw->text().isEmpty());

        sc.form.edtKw->setText(QStringLiteral("%"));
        QCOMPARE(sc.form.Grid->rowCount(), 0);
        sc.form.edtKw->setText(QStringLiteral("0105"));
        QCOMPARE(sc.form.Grid->rowCount(), 1);
        QTest::mouseClick(sc.form.bsSkinSpeedButton25, Qt::LeftButton);
        QCOMPARE(s.told, QStringList{QStringLiteral("【皮蛋豆腐】 已经沽清")});
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 1);
        QTest::keyClick(sc.form.edtKw, Qt::Key_Escape);
        QVERIFY(sc.form.edtKw->text().isEmpty());
    }

    // The payment page: entered with the receivable in the paid box, locked
    // columns; paid in cash with change the sale is stored once, the screen
    // starts a new bill and shows the last sale.
    void payCashWithChange()
    {
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        const qint64 before = storedBills(s);
        QVERIFY(sc.touch("0101"));
        QVERIFY(sc.touch("0108"));   // 12 + 28
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 2);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(sc.form.Edit1->text(), QStringLiteral("40"));
        QVERIFY(!sc.form.PLeft->isEnabled());
        QVERIFY(!sc.form.ptoolse->isEnabled());
        QVERIFY(!sc.form.sbtSave->isVisible());
        QVERIFY(!sc.form.payWayButtons().isEmpty());

        QTest::mouseClick(sc.form.findChild<QPushButton *>("payKey_50"), Qt::LeftButton);
        QCOMPARE(sc.form.Edit1->text(), QStringLiteral("50"));
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(storedBills(s), before + 1);
        const QString bno = sc.form.lastBillNumber();
        QVERIFY(!bno.isEmpty());
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID WHERE m.BNo = ?",
                             {bno}),
                 qint64(2));
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 0);
        QVERIFY(!sc.model().hasHead());
        QVERIFY(!sc.form.saving());
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 0);
        QCOMPARE(sc.form.bsSkinPageControl1->currentIndex(), 1);
        QCOMPARE(sc.form.lblLastGath->text(), QStringLiteral("50"));
        QCOMPARE(sc.form.lblLastTotal->text(), QStringLiteral("40"));
        QVERIFY(sc.form.PLeft->isEnabled());
        QVERIFY(sc.form.sbtSave->isVisible());

        // Nothing left to confirm: a second touch of 确定 stores nothing.
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QCOMPARE(storedBills(s), before + 1);
    }

    // Paid below the receivable, or a paid text that is no amount: refused,
    // nothing stored, the bill stays on the payment page.
    void refusedPayments_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::newRow("too little") << "5";
        QTest::newRow("not an amount") << "1.2.3";
    }
    void refusedPayments()
    {
        QFETCH(QString, paid);
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        const qint64 before = storedBills(s);
        QVERIFY(sc.touch("0101"));
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 2);
        sc.form.Edit1->setText(paid);
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QVERIFY(!s.told.isEmpty());
        QCOMPARE(storedBills(s), before);
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 1);
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 2);
        QVERIFY(!sc.form.saving());
        // 取消 goes back and unlocks the columns.
        QTest::mouseClick(sc.form.bsSkinSpeedButton29, Qt::LeftButton);
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 0);
        QVERIFY(sc.form.PLeft->isEnabled());
    }

    // A discount plan confirmed with a reason prices the lines by its factor;
    // the receivable on both columns follows.
    void discountPlan()
    {
        Station s;
        QVERIFY(s.ok);
        QVERIFY(addEightyFivePlan(s.t.db()));
        Screen sc(s);
        QVERIFY(sc.touch("0101"));   // 12
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QCOMPARE(choosePlan(sc, QStringLiteral("贵宾八五折")), 3);
        QCOMPARE(sc.model().bill().head.GathRemark, QStringLiteral("贵宾八五折"));
        QCOMPARE(sc.model().bill().head.disMemo, QStringLiteral("老顾客优惠"));
        QCOMPARE(sc.form.lblTotal->text(), QStringLiteral("10.2"));
        QCOMPARE(sc.form.lblTotal1->text(), QStringLiteral("10.2"));
    }

    // The paid box offers the receivable until the cashier types over it: after
    // a discount an untouched box offers the discounted amount and a touch of
    // 现金 takes that; an amount typed before (keypad or keyboard) stays.
    void paidBoxAfterDiscount_data()
    {
        QTest::addColumn<QString>("typed");     // keypad keys joined by ","; "kb:" types on the keyboard
        QTest::addColumn<QString>("paid");      // the box after the discount, what 现金 records
        QTest::addColumn<QString>("change");
        QTest::newRow("untouched") << "" << "10.2" << "0";
        QTest::newRow("keypad") << "2,0" << "20" << "9.8";
        QTest::newRow("keyboard") << "kb:15" << "15" << "4.8";
    }
    void paidBoxAfterDiscount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, paid);
        QFETCH(QString, change);
        Station s;
        QVERIFY(s.ok);
        QVERIFY(addEightyFivePlan(s.t.db()));
        Screen sc(s);
        QVERIFY(sc.touch("0101"));   // 12
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QCOMPARE(sc.form.Edit1->text(), QStringLiteral("12"));
        if (typed.startsWith("kb:"))
            QTest::keyClicks(sc.form.Edit1, typed.mid(3));
        else if (!typed.isEmpty())
            keypad(sc, typed.split(','));

        QCOMPARE(choosePlan(sc, QStringLiteral("贵宾八五折")), 3);
        QCOMPARE(sc.form.lblTotal->text(), QStringLiteral("10.2"));
        QCOMPARE(sc.form.Edit1->text(), paid);

        QPushButton *cash = zqtest::buttonNamed(sc.form.payWayButtons(), QStringLiteral("现金"));
        QVERIFY(cash);
        QTest::mouseClick(cash, Qt::LeftButton);
        QCOMPARE(sc.form.lblGath->text(), paid);
        QCOMPARE(sc.form.lblReturn->text(), change);
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        const QString bno = sc.form.lastBillNumber();
        QVERIFY(!bno.isEmpty());
        Db &db = s.t.db();
        QCOMPARE(zqtest::moneyOf(db, "SELECT Total FROM XFMaster WHERE BNo = ?", {bno}), zqtest::money("10.2"));
        QCOMPARE(zqtest::moneyOf(db, "SELECT GathTotal FROM XFMaster WHERE BNo = ?", {bno}), zqtest::money(paid));
        QCOMPARE(zqtest::moneyOf(db, "SELECT p.PTotal FROM XFPayList p JOIN XFMaster m ON m.Aut_ID = p.XFMasterAut_ID"
                                     " WHERE m.BNo = ? AND p.PName = '现金'",
                                 {bno}),
                 zqtest::money(paid));
    }

    // A drawer that cannot be opened after the commit is told, but the stored
    // bill leaves the screen and the saving flag drops.
    void drawerFailureAfterCommit()
    {
        Station s({{QStringLiteral("MoneyBox"), QStringLiteral("1")}});
        QVERIFY(s.ok);
        s.dir.writeFile("ports.ini", "[ports]\nLPT1=/dev/zq-no-such-lp\n");
        Screen sc(s);
        const qint64 before = storedBills(s);
        QVERIFY(sc.touch("0101"));
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QCOMPARE(storedBills(s), before + 1);
        QCOMPARE(s.told.size(), 1);   // the drawer's message
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 0);
        QVERIFY(!sc.form.saving());
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 0);
    }

    // Service codes typed into the paid box empty it first; the designer codes
    // need an administrator's login, which leaves the cashier logged in.
    void serviceCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("asksAdmin");
        QTest::addColumn<bool>("toldNotAvailable");
        QTest::newRow("..9 designer") << "..9" << true << false;
        QTest::newRow("..1 kitchen ticket") << "..1" << true << false;
        QTest::newRow("..4 void") << "..4" << false << true;
        QTest::newRow("..5 summary") << "..5" << false << true;
        QTest::newRow("..0 no sale yet") << "..0" << false << false;
    }
    void serviceCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, asksAdmin);
        QFETCH(bool, toldNotAvailable);
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        QVERIFY(sc.touch("0101"));
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        bool asked = false;
        whenModal<TFrmBaseLogin>([&](TFrmBaseLogin *l) {
            asked = l->AdminMode;
            l->bsSkinSpeedButton2->click();
        });
        sc.form.Edit1->setText(code);
        QVERIFY(sc.form.Edit1->text().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(asked, asksAdmin, asksAdmin ? 3000 : 200);
        QCOMPARE(s.pub->OperatorName, QStringLiteral("收银甲"));
        QCOMPARE(s.told.size(), toldNotAvailable ? 1 : 0);
        QVERIFY(!QFile::exists(s.dir.file("rep/Tillbay/189.rmf.bak")));
    }

    // With the forms installed, the void button and the codes "..4" and "..5"
    // open them (the void form authorises its own manager).
    void installedFormsOpen()
    {
        Station s;
        QVERIFY(s.ok);
        QStringList opened;
        auto maker = [&opened](const QString &name) {
            return [&opened, name](TCanYinPublic &, QWidget *) -> QDialog * {
                opened << name;
                return nullptr;
            };
        };
        TillScreens::voidForm() = maker(QStringLiteral("void"));
        TillScreens::summaryForm() = maker(QStringLiteral("summary"));
        {
            Screen sc(s);
            QTest::mouseClick(sc.form.sbtZuoFei, Qt::LeftButton);
            QVERIFY(sc.touch("0101"));
            QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
            sc.form.Edit1->setText(QStringLiteral("..4"));
            sc.form.Edit1->setText(QStringLiteral("..5"));
        }
        TillScreens::voidForm() = nullptr;
        TillScreens::summaryForm() = nullptr;
        QCOMPARE(opened, (QStringList{"void", "void", "summary"}));
        QVERIFY(s.told.isEmpty());
    }

    // A code typed on the payment keypad acts like one typed on a keyboard.
    void serviceCodeOnKeypad()
    {
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        QVERIFY(sc.touch("0101"));
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        keypad(sc, {".", ".", "4"});
        QCOMPARE(s.told, QStringList{s.pub->GetLanguageText("china", "1760")});
        QVERIFY(sc.form.Edit1->text().isEmpty());
    }

    // A bill left in error files comes back by its number, is paid and stored
    // once; "..0" then prints its receipt again.
    void restoreThenSaveOnce()
    {
        Station s({{QStringLiteral("print"), QStringLiteral("1")}});
        QVERIFY(s.ok);
        CountingOutput out;
        zq::core::PrintOutput::install(&out);
        Screen sc(s);
        QVERIFY(sc.touch("0101"));
        QVERIFY(sc.touch("0105"));
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        // As a failed save leaves it.
        const QString number = sc.model().bill().head.BNo;
        QStringList written;
        QVERIFY(ErrorBill::write(ErrorBill::folder(s.pub->AppPath), sc.model().bill(), QStringLiteral("A7"), &written));
        QTest::mouseClick(sc.form.bsSkinSpeedButton29, Qt::LeftButton);
        sc.model().clear();
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 0);

        whenModal<QInputDialog>([number](QInputDialog *d) {
            d->setTextValue(number);
            d->accept();
        });
        QTest::mouseDClick(sc.form.bsSkinStatusPanel2, Qt::LeftButton);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 2);
        QCOMPARE(sc.form.Edit2->text(), QStringLiteral("A7"));
        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);
        QCOMPARE(sc.form.Edit1->text(), QStringLiteral("26"));
        QTest::mouseClick(sc.form.bsSkinSpeedButton30, Qt::LeftButton);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFMaster WHERE BNo = ?", {number}), qint64(1));
        QVERIFY(QFile::exists(ErrorBill::folder(s.pub->AppPath) + "/saved/" + number + ".xml"));
        QCOMPARE(out.printed, 1);

        QTest::mouseClick(sc.form.sbtSave, Qt::LeftButton);   // no lines: stays on page 0
        QCOMPARE(sc.form.bsSkinPageControl2->currentIndex(), 0);
        sc.form.bsSkinPageControl2->setCurrentIndex(2);
        sc.form.Edit1->setText(QStringLiteral("..0"));
        QCOMPARE(out.printed, 2);
        zq::core::PrintOutput::install(nullptr);
    }

    // The restore of the clock panel takes only plain bill numbers and tells
    // when there are no files; nothing reaches the bill.
    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("path") << "../../etc/passwd";
        QTest::newRow("missing") << "NO-SUCH-1";
    }
    void restoreRefusals()
    {
        QFETCH(QString, number);
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        whenModal<QInputDialog>([number](QInputDialog *d) {
            d->setTextValue(number);
            d->accept();
        });
        QTest::mouseDClick(sc.form.bsSkinStatusPanel2, Qt::LeftButton);
        QCOMPARE(s.told.size(), 1);
        QVERIFY(!sc.model().hasHead());
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 0);
    }

    // 退出 asks first and closes only on OK.
    void closing()
    {
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        QString text;
        billtest::takeDialog(&text, false);
        QTest::mouseClick(sc.form.sbtClose, Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("是否要退出开单收银操作？"));
        QVERIFY(sc.form.isVisible());
        billtest::takeDialog(&text, true);
        QTest::mouseClick(sc.form.sbtClose, Qt::LeftButton);
        QVERIFY(!sc.form.isVisible());
    }
};

ZQ_TEST_MAIN(TestBillScreen)
#include "tst_db_billscreen.moc"
