// The daily specials and cash coupon windows on real widgets: a coupon series
// generated, some handed out, one redeemed at checkout; a special added through
// the dish picker and seen at its price in order entry; rights refusals.
#include "DataGrid.h"
#include "DbValues.h"
#include "FrmBOMSelChuPin.h"
#include "FrmBaseSelChuPin.h"
#include "FrmGath.h"
#include "FrmSpecials.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "OrderEntry.h"
#include "OrderFixture.h"
#include "RecordingMessenger.h"
#include "Stations.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::whenModal;

namespace {

constexpr auto M = &zqtest::money;
// The tests take away the save right by clearing the bit of value 8, which turns 4094 into 4086
// and leaves the other rights as they were.
constexpr int kAll = 4094;

// Expected texts come from the message table by id, so rewording a message does not break these
// tests.
QString text(const char *id)
{
    return core::Messages::getLanguageText(QStringLiteral("china"), QString::fromLatin1(id));
}

// Message id's text shown naming what.
bool names(const QString &shown, const char *id, const QString &what)
{
    // Compares the part of the message before its first %1 and looks for the name anywhere in the
    // shown text. A message that begins with %1 has an empty first part, so there only the name
    // decides.
    return shown.startsWith(text(id).section(QStringLiteral("%1"), 0, 0)) && shown.contains(what);
}

// Monday 6 May 2024, 18:00; bill B001 on A01: 宫保鸡丁 28 and seven beers at
// 10, receivable 98; cash among the payment ways.
struct Desk : zqtest::OpeningStation {
    zqtest::RecordingMessenger messages;
    orderfix::Ids ids;
    // Tests check this first; it is true only if all the statements of the constructor worked.
    bool built = false;

    Desk()
    {
        core::Messenger::install(&messages);
        Db &d = db();
        // Once a step has failed, the later statements joined with && are skipped. The two inserts
        // that return ids run regardless, so their ids are tested for zero at the end.
        bool good = ok && orderfix::seed(d, ids);
        good = good && d.exec("UPDATE B_CRoom SET iType = 4 WHERE R_ID = 'A01'");
        const qint64 mode = orderfix::insertId(d, "INSERT INTO B_XF (XWay, XType) VALUES ('堂食', '正常消费')", {});
        const qint64 plan = orderfix::insertId(d, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)", {});
        good = good && d.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1)");
        // The bill must point to the consumption type and discount plan just created; the same two
        // ids go into the station's settings below.
        good = good && d.exec("UPDATE XFMaster SET B_XFAut_ID = ?, disFAAut_ID = ? WHERE Aut_ID = ?",
                              {mode, plan, ids.bill});
        // One dish at 28 and seven beers at 10 make 28 + 70 = 98, the amount the checkout starts
        // from.
        good = good && d.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, DYPrice,"
                              " YPrice, SPrice, Amount, disCount, YTotal, Total, isZJ) VALUES"
                              " (?, 1, ?, 'D01', '宫保鸡丁', '份', 28, 28, 28, 1, 1, 28, 28, 0),"
                              " (?, 2, ?, 'D02', '啤酒', '瓶', 10, 10, 10, 7, 1, 70, 70, 1)",
                              {ids.bill, ids.chicken, ids.bill, ids.beer});
        pub.disFAAut_ID = int(plan);
        pub.XFAut_ID = int(mode);
        built = good && mode && plan;
    }
    // Runs before the members are destroyed, so the messenger is never left pointing at a recorder
    // that is gone.
    ~Desk() { core::Messenger::install(nullptr); }
};

// Each row must have an item in the asked column, as its text is read directly.
QStringList column(QStandardItemModel *m, int col)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->item(r, col)->text();
    return out;
}

} // namespace

// Each test builds its own Desk and so starts from freshly seeded data. The maintenance window
// lives in an inner block and is gone before checkout or order entry opens on the same database,
// so what they show was read from the tables.
class TestSpecialsWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The messenger is looked up on each call, so one hook for the whole class reaches the
        // recorder of whichever Desk is alive. The title given here is why the tests expect
        // recorded texts to begin with 提示.
        core::ModuleDispatcher::showMessage = [](const QString &id, bool) {
            core::Messenger::current().info(text(id.toLatin1().constData()), QStringLiteral("提示"));
            return true;
        };
    }
    void cleanupTestCase() { core::ModuleDispatcher::showMessage = nullptr; }
    // Runs after a failed test too, so the canned keypad answers do not reach the next one.
    void cleanup()
    {
        TFrmGath::softKeypad = nullptr;
        TFrmGath::softKeypadCode = nullptr;
        TFrmGath::inputText = nullptr;
    }

    // Follows coupons through their whole life in one database: generated, handed out, then
    // redeemed. Each part builds on the rows the one before it left.
    void seriesDistributeRedeem()
    {
        Desk d;
        QVERIFY2(d.built, qPrintable(d.db().lastError()));
        Db &db = d.db();
        {
            TFrmBaseTicket w(db);
            w.RightsMask = kAll;
            w.show();
            QCOMPARE(w.list()->rowCount(), 0);

            // A start that is no integer is cleared with "1091"; then the series.
            bool cleared = false;
            // The dialog is driven from this handler while the click on the series button below is
            // still blocked.
            whenModal<TFrmBaseTicketPl>([&](TFrmBaseTicketPl *p) {
                QCOMPARE(p->dtBegin->date(), QDate(2024, 5, 6));
                // The offered period is one month with both ends counted, 6 May to 5 June,
                // starting from the clock's day.
                QCOMPARE(p->dtEnd->date(), QDate(2024, 6, 5));
                p->edtStart->setFocus();
                QTest::keyClicks(p->edtStart, "1.5");
                QTest::keyClick(p->edtStart, Qt::Key_Return);
                cleared = p->edtStart->text().isEmpty();
                p->edtPrefix->setText("A");
                p->edtStart->setText("1");
                p->edtEnd->setText("10");
                p->edtMoney->setText("10");
                p->edtTitle->setText("十元券");
                // A successful run closes the dialog by itself, so nothing else is clicked. The
                // numbers are padded to the width of the end number, giving A01 to A10.
                p->btnGenerate->click();
            });
            w.cbtSeries->click();
            QVERIFY(cleared);
            QVERIFY(d.messages.infos.contains("提示: " + text("1091")));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket"), 10);
            QCOMPARE(w.list()->rowCount(), 10);
            QCOMPARE(w.availableList()->rowCount(), 10);

            // A second series over the same numbers is refused whole, naming the first taken.
            whenModal<TFrmBaseTicketPl>([](TFrmBaseTicketPl *p) {
                p->edtPrefix->setText("A");
                p->edtStart->setText("9");
                p->edtEnd->setText("12");
                p->edtMoney->setText("10");
                p->btnGenerate->click();
                // After a refusal the dialog stays open and has to be closed by hand, or the click
                // that opened it would not return.
                p->btnClose->click();
            });
            w.cbtSeries->click();
            QVERIFY2(names(d.messages.errors.last(), "1920", "A09"), qPrintable(d.messages.errors.last()));
            // A09 and A10 exist already while A11 and A12 are free. The count stays at 10, so the
            // free numbers were not written either.
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket"), 10);

            // Two handed out: chosen by prefix, each leaving the available list.
            w.pages->setCurrentIndex(1);
            QTest::keyClicks(w.edtPrefix, "A0");
            // The prefix A0 fits A01 to A09 but not A10.
            QCOMPARE(w.availableList()->rowCount(), 9);
            for (int i = 0; i < 2; ++i) {
                // Taking the first row twice picks two different coupons, because A01 leaves the
                // list and A02 moves up.
                w.grdAvailable->setCurrentIndex(w.availableList()->index(0, 0));
                QTest::mouseClick(w.btnAddChosen, Qt::LeftButton);
            }
            QCOMPARE(column(w.chosenList(), 0), (QStringList{"A01", "A02"}));
            QCOMPARE(w.availableList()->rowCount(), 7);
            QCOMPARE(w.lblChosenSum->text(), QStringLiteral("合计 20.00"));
            // Handing out is a write: without the save right nothing changes.
            w.RightsMask = kAll & ~8;
            QTest::mouseClick(w.btnDistribute, Qt::LeftButton);
            QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket WHERE isFH = 1"), 0);
            w.RightsMask = kAll;
            QTest::mouseClick(w.btnDistribute, Qt::LeftButton);
            QCOMPARE(d.messages.infos.last(), "提示: " + text("1029"));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket WHERE isFH = 1 AND TID IN ('A01', 'A02')"), 2);
            QCOMPARE(w.chosenList()->rowCount(), 0);
            w.rbFH->click();
            QCOMPARE(column(w.list(), 0), (QStringList{"A01", "A02"}));

            // A hand-entered coupon with a number on file is refused, the edit kept.
            w.rbAll->click();
            w.pages->setCurrentIndex(0);
            QTest::mouseClick(w.cbtAdd, Qt::LeftButton);
            // A number is proposed for a coupon entered by hand; the test overwrites it with one
            // from the series to provoke the refusal.
            QCOMPARE(w.edtNumber->text(), QStringLiteral("QJ000001"));
            w.edtNumber->setText("A05");
            w.edtMoney->setText("20");
            QTest::mouseClick(w.cbtSave, Qt::LeftButton);
            QVERIFY2(names(d.messages.errors.last(), "1920", "A05"), qPrintable(d.messages.errors.last()));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket"), 10);
            // The refused coupon is still the last entry, so correcting its number and saving
            // again is enough, without a new add.
            QCOMPARE(w.coupons().last().number, QStringLiteral("A05"));
            w.edtNumber->setText("QJ000001");
            QTest::mouseClick(w.cbtSave, Qt::LeftButton);
            QCOMPARE(d.messages.infos.last(), "提示: " + text("1029"));
            QCOMPARE(moneyOf(db, "SELECT Money FROM B_Ticket WHERE TID = 'QJ000001'"), M("20"));
            w.close();
        }

        // A01 redeemed at checkout: the bill closes and the coupon is used.
        TFrmGath::softKeypad = [](QWidget *, const QString &) { return std::optional<QString>("A01"); };
        TFrmGath::softKeypadCode = TFrmGath::softKeypad;
        // Answers whatever amount is asked for with 88, exactly what the bill comes to after the
        // coupon.
        TFrmGath::inputText = [](QWidget *, const QString &, const QString &, const QString &) {
            return std::optional<QString>("88");
        };
        d.pub.TicketNum = 2;
        TFrmGath g(db, d.clock, d.pub);
        g.BillNo = QStringLiteral("B001");
        g.show();
        QTest::mouseClick(g.bsSkinSpeedButton12, Qt::LeftButton);
        QCOMPARE(g.coupons().size(), 1);
        // 98 less the coupon's 10.
        QCOMPARE(g.receivable(), M("88"));
        zqtest::buttonNamed(g.payButtons, QStringLiteral("现金"))->click();
        g.cbtGath->click();
        // On failure the recorded messages are printed, since they tell why the bill stayed open.
        QVERIFY2(g.isClosed(), qPrintable(d.messages.messages.join(',')));
        QCOMPARE(intOf(db, "SELECT isUse FROM B_Ticket WHERE TID = 'A01'"), 1);
        // The coupon is not only marked as used but also recorded against the bill that took it.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE BNo = 'B001' AND T_ID = 'A01'"), 1);
    }

    void addSpecialSeenInOrderEntry()
    {
        Desk d;
        QVERIFY2(d.built, qPrintable(d.db().lastError()));
        Db &db = d.db();
        // The seeded data already holds specials, so later counts are compared with this number
        // rather than with fixed ones.
        const int before = intOf(db, "SELECT COUNT(*) FROM B_MRTJ");
        {
            TFrmBaseMRTJ w(db);
            w.RightsMask = kAll;
            w.show();
            QCOMPARE(w.list()->rowCount(), before);
            QTest::mouseClick(w.cbtAdd, Qt::LeftButton);
            QCOMPARE(w.dtBegin->date(), QDate(2024, 5, 6));
            // A new special is offered for seven days beyond the clock's day, 6 to 13 May.
            QCOMPARE(w.dtEnd->date(), QDate(2024, 5, 13));
            QCOMPARE(w.tmBegin->time(), QTime(6, 0));
            QCOMPARE(w.tmEnd->time(), QTime(23, 59));
            QVERIFY(w.chkForever->isChecked() && w.chkWeek[0]->isChecked() && w.chkWeek[6]->isChecked());
            // Return in the search field runs the search, and Return in the grid takes the current
            // dish and closes the picker.
            whenModal<TFrmBOMSelChuPin>([](TFrmBOMSelChuPin *p) {
                p->txtFind->setText("宫保");
                QTest::keyClick(p->txtFind, Qt::Key_Return);
                QTest::keyClick(p->Grid, Qt::Key_Return);
            });
            QTest::mouseClick(w.btnDish, Qt::LeftButton);
            QCOMPARE(w.edtCode->text(), QStringLiteral("D01"));
            QCOMPARE(w.lblName->text(), QStringLiteral("宫保鸡丁"));
            QCOMPARE(w.cmbUnit->currentText(), QStringLiteral("份"));
            // The normal price comes from the chosen dish and is shown beside the special price
            // still to be typed.
            QCOMPARE(w.lblSPrice->text(), QStringLiteral("28.00"));
            w.edtTPrice->setFocus();
            w.edtTPrice->clear();
            QTest::keyClicks(w.edtTPrice, "18");
            QTest::keyClick(w.edtTPrice, Qt::Key_Return);
            w.edtMemo->setText("限时特价");
            QTest::keyClick(w.edtMemo, Qt::Key_Return);

            // Without the save right nothing is written; with it, all at once.
            w.RightsMask = kAll & ~8;
            // The refusal keeps the entry as typed, so the second click saves the same special
            // without entering it again.
            QTest::mouseClick(w.cbtSave, Qt::LeftButton);
            QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_MRTJ"), before);
            w.RightsMask = kAll;
            QTest::mouseClick(w.cbtSave, Qt::LeftButton);
            QCOMPARE(d.messages.infos.last(), "提示: " + text("1029"));
            // The search includes isForever because D01 already has another special on file.
            QCOMPARE(moneyOf(db, "SELECT TPrice FROM B_MRTJ WHERE C_ID = 'D01' AND isForever = 1"), M("18"));
            QCOMPARE(db.scalar("SELECT Memo FROM B_MRTJ WHERE C_ID = 'D01' AND isForever = 1")->toString(),
                     QStringLiteral("限时特价"));

            // The lists: the switched-off special of May is neither valid nor ended on 6 May.
            w.rbValid->click();
            // The seeded special at 90 and the new one at 18 are both in force on 6 May.
            QCOMPARE(column(w.list(), TFrmBaseMRTJ::CTPrice), (QStringList{"90.00", "18.00"}));
            w.rbInvalid->click();
            QCOMPARE(w.list()->rowCount(), 0);
            // Seen from 1 June, the special of May has ended. The new one has an end date of 13
            // May but is marked as forever, so it is not listed.
            w.dtRef->setDate(QDate(2024, 6, 1));
            QCOMPARE(column(w.list(), TFrmBaseMRTJ::CCode), QStringList{"D01"});
            w.rbAll->click();
            QCOMPARE(w.list()->rowCount(), before + 1);
            w.close();
        }

        // Order entry lists it and sells the dish at the special price.
        core::Options options;
        // Order entry reads the same clock, Monday at 18:00, which lies within the special's hours
        // of 06:00 to 23:59 and on a ticked weekday.
        TFrmBaseSelChuPin order(db, d.clock, options, QStringLiteral("收银"));
        order.BillAutId = int(d.ids.bill);
        order.BillNo = QStringLiteral("B001");
        order.TableCode = QStringLiteral("A01");
        order.show();
        QVERIFY(QTest::qWaitForWindowExposed(&order));
        // The list holds other specials too, so all rows are searched; code and price must agree
        // in the same row.
        bool listed = false;
        for (int r = 0; r < order.gridSpecials->rowCount(); ++r)
            listed = listed
                     || (order.gridSpecials->item(r, 0)->text() == "D01"
                         && order.gridSpecials->item(r, 4)->text() == "18.00");
        QVERIFY(listed);
        // Asks the pricing code directly, apart from what the window displays. It is given the
        // normal price of 28 and must answer with 18.
        QCOMPARE(dinein::OrderEntry::dailySpecialPrice(db, d.clock.now(), "D01", "份", M("28")), M("18"));
    }
};

ZQ_TEST_MAIN(TestSpecialsWindows)
#include "tst_db_specialswindows.moc"
