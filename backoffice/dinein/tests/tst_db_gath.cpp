// The checkout window on a real bill: what opening writes (and, for a closed
// bill, does not), the commit and what may only follow it, failures that must
// leave the bill as it was and the message each refusal shows, line discounts,
// clearing, coupons (also one used by another bill meanwhile), a cash drawer
// that does not answer, and the rights test of the one entry point.
#include "Dates.h"
#include "DbValues.h"
#include "FrmGath.h"
#include "Modules.h"
#include "OrderFixture.h"
#include "RecordingMessenger.h"
#include "Stations.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include "DataGrid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::OpeningStation;
using zqtest::textOf;

namespace {

// Short name for the function that turns a text into Money, so expected amounts such as M("6.8")
// are written as decimals and not as floating-point values.
constexpr auto M = &zqtest::money;

// Everything checkout could touch, as text.
QString snapshot(Db &db)
{
    QStringList out;
    for (const char *table : {"XFMaster", "XFDetail", "XFPayList", "S_Log", "B_CRoom", "XFTicket", "XFlwList",
                              "XFTime", "B_Client"}) {
        // A missing table is left out instead of counting as an error. The database failure test
        // depends on this, because it drops XFTicket before taking its snapshot.
        if (!db.tableExists(QLatin1String(table)))
            continue;
        // Sorted by the first column, so two snapshots of unchanged data come out in the same
        // order. A query that fails puts its error text in place of the data, which shows in the
        // failed comparison.
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)), {}, &q))
            return QStringLiteral("<error> ") + db.lastError();
        while (q.next()) {
            // The table's name leads every row, so a failed comparison tells at once where
            // something was written.
            QStringList row{QLatin1String(table)};
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Table A01 ordered, bill B001: 宫保鸡丁 28 and seven beers at 10 (full price),
// receivable 98 under a plain mode and plan; payment ways cash, card, dollars.
struct Bill : OpeningStation {
    orderfix::Ids ids;
    qint64 mode = 0, plan = 0, memberPlan = 0, chickenLine = 0, beerLine = 0;

    // Fills the sample bill and returns false if any step failed. The callers then print the last
    // database error.
    bool build()
    {
        Db &d = db();
        // The new local variable hides the member of the same name even in its own initializer, so
        // the inherited flag has to be reached through this.
        bool ok = this->ok && orderfix::seed(d, ids);
        // State 4 is the ordered table from which the tests start: a close takes it to 6 or 1, a
        // bill request to 8, and a refusal has to leave it at 4.
        ok = ok && d.exec("UPDATE B_CRoom SET iType = 4 WHERE R_ID = 'A01'");
        mode = orderfix::insertId(d, "INSERT INTO B_XF (XWay, XType) VALUES ('堂食', '正常消费')", {});
        plan = orderfix::insertId(d, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)", {});
        memberPlan = orderfix::insertId(d, "INSERT INTO disFA (disName, discount) VALUES ('会员价', 0.9)", {});
        // The rates of cash and card are 1, so the amount typed is the amount credited. Dollars
        // count 6.8 each, so 10 typed there gives 68.
        ok = ok && d.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '储值卡', 1),"
                          " ('03', '美元', 6.8)");
        ok = ok && d.exec("UPDATE XFMaster SET B_XFAut_ID = ?, disFAAut_ID = ? WHERE Aut_ID = ?",
                          {mode, plan, ids.bill});
        // One portion at 28 with isZJ 0, which is the line that accepts a discount.
        chickenLine = orderfix::insertId(
            d,
            "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, DYPrice, YPrice, SPrice,"
            " Amount, disCount, YTotal, Total, isZJ) VALUES (?, 1, ?, 'D01', '宫保鸡丁', '份', 28, 28, 28, 1, 1, 28, 28, 0)",
            {ids.bill, ids.chicken});
        // Seven at 10 make 70, and 28 + 70 gives the 98 used throughout. isZJ is 1 here, and the
        // line discount is refused on this line.
        beerLine = orderfix::insertId(
            d,
            "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, DYPrice, YPrice, SPrice,"
            " Amount, disCount, YTotal, Total, isZJ) VALUES (?, 2, ?, 'D02', '啤酒', '瓶', 10, 10, 10, 7, 1, 70, 70, 1)",
            {ids.bill, ids.beer});
        // Plan and mode also become the defaults of the settings. The clearing test expects the
        // bill to fall back to this plan.
        pub.disFAAut_ID = int(plan);
        pub.XFAut_ID = int(mode);
        // The ids are part of the result: a zero from one of the inserts fails the build even
        // though ok itself is not touched by them.
        return ok && mode && plan && memberPlan && chickenLine && beerLine;
    }

    // The bill number is set before show(), because the window reads, and for an open bill also
    // writes, when it is shown. The caller owns the window, and destroying it ends the visit.
    std::unique_ptr<TFrmGath> open(const QString &billNo = QStringLiteral("B001"))
    {
        auto w = std::make_unique<TFrmGath>(db(), clock, pub);
        w->BillNo = billNo;
        w->show();
        return w;
    }

    // Reads the stored total, not the one on the screen. Tests compare it with receivable() to see
    // that window and database agree.
    Money total() { return moneyOf(db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {ids.bill}); }
};
} // namespace

// Every test builds a fresh Bill and drives a real TFrmGath on it. What would need a person or a
// device goes through static hooks of the window, answered from the members below; afterwards the
// tests compare the stored rows, the labels and the recorded messages.
class TestDbGath : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    // Kept apart from rec, which receives the free texts, so a test can demand that a refusal came
    // by number and not as text, or the reverse.
    QStringList ids;          // numbered messages shown
    bool confirmAnswer = true;
    int authorisations = 0;
    // Without a value the manager has refused or the dialog was closed. init() puts a reason in,
    // so tests that want a refusal reset it themselves.
    std::optional<QString> reasonGiven;
    // No value means that the input was closed, an empty text that it was confirmed empty. The
    // line discount treats the two differently: the first changes nothing, the second counts as 1.
    std::optional<QString> typed;   // what the one-line input answers
    QString keypad;                 // what the soft keypad answers

    // Puts the static hooks into a known state before each test. Tests install lambdas that refer
    // to their own locals, and those must not stay in place for the next test.
    void resetHooks()
    {
        // Counts every request but gives the reason only for mode 3. A command that asked in
        // another mode would be counted and still refused.
        TFrmGath::authorise = [this](QWidget *, int mode) -> std::optional<QString> {
            ++authorisations;
            return mode == 3 ? reasonGiven : std::nullopt;
        };
        TFrmGath::inputText = [this](QWidget *, const QString &, const QString &, const QString &) { return typed; };
        TFrmGath::softKeypad = [this](QWidget *, const QString &) -> std::optional<QString> {
            return keypad.isEmpty() ? std::nullopt : std::optional<QString>(keypad);
        };
        TFrmGath::swipeMemberCard = nullptr;
        TFrmGath::selectClient = nullptr;
        TFrmGath::openPrintDesigner = nullptr;
        TFrmGath::printWithDefaultTemplate = nullptr;
        TFrmGath::refreshTableMap = nullptr;
        TFrmGath::drawerTimeoutMs = CashDrawer::DefaultTimeoutMs;
    }

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Only a question gets the prepared answer; a plain message returns true. Setting
        // confirmAnswer to false therefore turns down confirmations without disturbing notices.
        ModuleDispatcher::showMessage = [this](const QString &id, bool confirm) {
            ids << id;
            return confirm ? confirmAnswer : true;
        };
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // resetHooks drops what the last test installed but sets three lambdas that capture this
        // object again, so those three are emptied after it and not before.
        resetHooks();
        TFrmGath::authorise = nullptr;
        TFrmGath::inputText = nullptr;
        TFrmGath::softKeypad = nullptr;
    }
    // Runs before each test and each data row, so counters, answers and hooks start the same way
    // whichever row ran before.
    void init()
    {
        rec.reset();
        ids.clear();
        confirmAnswer = true;
        authorisations = 0;
        reasonGiven = QStringLiteral("经理甲老顾客");
        typed.reset();
        keypad.clear();
        resetHooks();
    }

    // A closed bill is shown as it was closed and nothing can change it; a
    // charged bill, which has no payment rows, does not get any.
    void closedBillOpensReadOnly_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::newRow("paid") << true;
        QTest::newRow("charged") << false;
    }
    void closedBillOpensReadOnly()
    {
        QFETCH(bool, paid);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // The paid row holds 100 received and 2 returned. The charged row has isGD 1 with nothing
        // received and nothing returned, and it gets no payment row either.
        QVERIFY(db.exec("UPDATE XFMaster SET isFinish = 1, isGD = ?, Total = 98, GathTotal = ?, Return = ?, NoGath = 0,"
                        " GathName = '收银员' WHERE Aut_ID = ?",
                        {paid ? 0 : 1, paid ? 100 : 0, paid ? 2 : 0, b.ids.bill}));
        if (paid)
            QVERIFY(db.exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) VALUES"
                            " (?, '01', '现金', 1, 100, 100)",
                            {b.ids.bill}));
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 6 WHERE R_ID = 'A01'"));
        // Taken before the window opens. Opening an open bill recalculates it and creates payment
        // rows, so equality after opening proves that both are left out for a closed bill.
        const QString before = snapshot(db);

        auto w = b.open();
        QVERIFY(w->billFound());
        QVERIFY(w->isClosed());
        QCOMPARE(snapshot(db), before);
        QVERIFY(w->lblFinished->isVisible());
        QCOMPARE(w->lblReceivable->text(), QStringLiteral("98.00"));
        QCOMPARE(w->lblReceived->text(), paid ? QStringLiteral("100.00") : QStringLiteral("0.00"));
        QCOMPARE(w->lblChange->text(), paid ? QStringLiteral("2.00") : QStringLiteral("0.00"));
        // One button for the one stored payment, or none for the charged bill. An open bill would
        // show three, one for each payment way.
        QCOMPARE(w->payButtons.size(), paid ? 1 : 0);
        QVERIFY(!w->planButtons.isEmpty());
        QVERIFY(!w->modeButtons.isEmpty());
        const QList<QWidget *> editing{w->cbtGath,  w->bsSkinSpeedButton10, w->sbtZS,     w->sbtML,
                                       w->sbtXF,    w->gbWaivers,           w->gbCard,    w->cbPlan,
                                       w->cbMode,   w->sbtClient,           w->gbClient,  w->edtTicketNo,
                                       w->edtGathRemark, w->edtGathTotal,   w->bsSkinSpeedButton12};
        for (QWidget *c : editing)
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        for (QPushButton *c : w->payButtons + w->planButtons + w->modeButtons)
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));

        // Pressing the commands anyway writes nothing.
        typed = QStringLiteral("50");
        // click() on a disabled button does nothing in Qt, so these presses test the state of the
        // buttons.
        for (QPushButton *pay : w->payButtons)
            pay->click();
        w->cbtGath->click();
        w->planButtons.last()->click();
        // Called as a method, past the disabled button, so the handler itself has to refuse. The
        // same holds for the next call.
        w->sbtGuaZhangClick();
        w->bsSkinSpeedButton10Click();
        QCOMPARE(snapshot(db), before);
        // The manager was not asked either: a closed bill is turned away before any authorisation
        // starts.
        QCOMPARE(authorisations, 0);
    }

    // The payment rows come with the first opening, one per way, and only once.
    void firstOpeningCreatesPaymentRows()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        {
            // The block ends the first window before the rows are counted and the bill is opened
            // again.
            auto w = b.open();
            QCOMPARE(w->payButtons.size(), 3);
            w->sbtQuit->click();
        }
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {b.ids.bill}), 3);
        QCOMPARE(textOf(db, "SELECT PName FROM XFPayList WHERE XFMasterAut_ID = ? AND P_ID = '03'", {b.ids.bill}),
                 QStringLiteral("美元"));
        // The rate is copied into the payment row when the row is created. A test that needs
        // another rate must therefore change B_PayWay before it opens the window.
        QCOMPARE(moneyOf(db, "SELECT Rate FROM XFPayList WHERE XFMasterAut_ID = ? AND P_ID = '03'", {b.ids.bill}),
                 M("6.8"));
        QCOMPARE(b.total(), M("98")); // opening an open bill recalculates and writes it
        QVERIFY(zq::dates::fromDb(db.scalar("SELECT GathDate FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}).value_or(QVariant()))
                    .isValid());
        {
            // Opened again by another cashier: the same rows, and the cashier is recorded.
            TFrmGath again(db, b.clock, b.pub);
            // Opened by hand instead of through open(), because the operator's name also has to be
            // set before show().
            again.BillNo = QStringLiteral("B001");
            again.OperatorName = QStringLiteral("收银员乙");
            again.show();
        }
        // Still three, not six: the second opening finds the rows and adds none.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {b.ids.bill}), 3);
        QCOMPARE(textOf(db, "SELECT disE_Name FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QStringLiteral("收银员乙"));
    }

    // Cash 100 on 98 in change mode: change 2, the tables checked out (and
    // released with isClearRoom); drawer and receipt only after the commit.
    void cashClosesWithChange_data()
    {
        QTest::addColumn<bool>("clearRoom");
        QTest::addColumn<int>("stateAfter");
        QTest::newRow("checked out") << false << 6;
        QTest::newRow("released") << true << 1;
    }
    void cashClosesWithChange()
    {
        QFETCH(bool, clearRoom);
        QFETCH(int, stateAfter);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // ports.ini sends LPT1 to an ordinary file in the test directory. The existence of that
        // file then tells whether the drawer was pulsed, and its content what was sent.
        const QString drawer = b.dir.file(QStringLiteral("drawer.bin"));
        b.dir.writeFile(QStringLiteral("ports.ini"), QStringLiteral("[ports]\nLPT1=%1\n").arg(drawer).toUtf8());
        b.pub.OpenBox = QStringLiteral("有钱箱接打印机");
        b.pub.isClearRoom = clearRoom;

        // These are set inside the print hook, because the question is what was already true at
        // the moment of printing, which cannot be seen afterwards.
        int receipts = 0, refreshed = 0;
        bool closedWhenPrinted = false, drawerWhenPrinted = false;
        TFrmGath::printWithDefaultTemplate = [&](QWidget *parent, int tag) {
            ++receipts;
            auto *w = qobject_cast<TFrmGath *>(parent);
            // At this moment the window must show the bill as closed, the database must have
            // isFinish 1, and the master model must hold its one row for the receipt to read from.
            closedWhenPrinted = tag == 999 && w && w->isClosed()
                                && intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}) == 1
                                && w->masterModel()->rowCount() == 1;
            // The drawer file exists already, which fixes the order: commit, drawer, receipt.
            drawerWhenPrinted = QFile::exists(drawer);
            return true;
        };
        TFrmGath::refreshTableMap = [&] { ++refreshed; };

        auto w = b.open();
        QCOMPARE(w->receivable(), M("98"));
        typed = QStringLiteral("100");
        QTest::mouseClick(buttonNamed(w->payButtons, QStringLiteral("现金")), Qt::LeftButton);
        QCOMPARE(w->received(), M("100"));
        // 100 received less 98 receivable leaves 2. Entering the amount must not open the drawer,
        // as the next check shows.
        QCOMPARE(w->lblChange->text(), QStringLiteral("2.00"));
        QVERIFY(!QFile::exists(drawer));
        QTest::mouseClick(w->cbtGath, Qt::LeftButton);
        // No message at all may appear on the good path. If one does, both kinds are printed.
        QVERIFY2(ids.isEmpty(), qPrintable(ids.join(',') + rec.messages.join(',')));

        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 1);
        // GathTotal keeps the full 100 handed over, and the change stands separately in Return.
        // NoGath is 0 because nothing was written off.
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), M("100"));
        QCOMPARE(moneyOf(db, "SELECT Return FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), M("2"));
        QCOMPARE(moneyOf(db, "SELECT NoGath FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), M("0"));
        QCOMPARE(textOf(db, "SELECT GathName FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QStringLiteral("收银员"));
        QCOMPARE(moneyOf(db, "SELECT PTotal FROM XFPayList WHERE XFMasterAut_ID = ? AND P_ID = '01'", {b.ids.bill}),
                 M("100"));
        // State 6 when the table is just checked out, 1 when isClearRoom releases it in the same
        // close.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), stateAfter);
        QCOMPARE(receipts, 1);
        QVERIFY(closedWhenPrinted);
        QVERIFY(drawerWhenPrinted);
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end.
        QCOMPARE(b.dir.readFile(QStringLiteral("drawer.bin")), QByteArray("\x1B\x70\x00\x3C\xF0", 5));
        QVERIFY(refreshed >= 1);
        // The window now shows the closed bill.
        QVERIFY(w->isClosed());
        QVERIFY(!w->cbtGath->isEnabled());
        QCOMPARE(w->lblReceived->text(), QStringLiteral("100.00"));
    }

    // A close that does not commit leaves the bill open and unchanged: no table
    // change, no drawer, no receipt; the entered amounts stay in the window.
    void failedCloseChangesNothing_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("breakDb");
        QTest::addColumn<QString>("message");
        // 90 does not cover 98, so change mode cannot close.
        QTest::newRow("short in change mode") << "90" << 0 << false << "1077";
        // Mode 1 writes off a remainder. With 100 on 98 there is none but an excess of 2, and that
        // is refused under the same number.
        QTest::newRow("written-off mode overpaid") << "100" << 1 << false << "1077";
        // The payment itself is in order here, so only the failing write can stop the close, and
        // the message has another number.
        QTest::newRow("database failure") << "100" << 0 << true << "1037";
    }
    void failedCloseChangesNothing()
    {
        QFETCH(QString, cash);
        QFETCH(int, mode);
        QFETCH(bool, breakDb);
        QFETCH(QString, message);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        const QString drawer = b.dir.file(QStringLiteral("drawer.bin"));
        b.dir.writeFile(QStringLiteral("ports.ini"), QStringLiteral("[ports]\nLPT1=%1\n").arg(drawer).toUtf8());
        b.pub.OpenBox = QStringLiteral("有钱箱接打印机");
        int receipts = 0;
        // Counts the call and returns true, since the counter is above zero after the increment.
        TFrmGath::printWithDefaultTemplate = [&](QWidget *, int) { return ++receipts > 0; };

        auto w = b.open();
        typed = cash;
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        if (mode == 1)
            w->sbtML->click();
        QCOMPARE(w->changeMode(), mode);
        // The commit writes the coupon rows last but one: without their table it fails midway.
        if (breakDb)
            QVERIFY2(db.execRaw("DROP TABLE XFTicket"), qPrintable(db.lastError()));
        // Taken after the change of mode, which writes a log entry, and after the table was
        // dropped. What differs later can only come from the close.
        const QString before = snapshot(db);
        ids.clear();
        w->cbtGath->click();

        QCOMPARE(ids, QStringList{message});
        // For the database failure this is the proof of the rollback: statements that ran before
        // the failing one must have left no trace.
        QCOMPARE(snapshot(db), before);
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 0);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 4);
        QCOMPARE(receipts, 0);
        QVERIFY(!QFile::exists(drawer));
        QVERIFY(!w->isClosed());
        QVERIFY(w->cbtGath->isEnabled());
        // The cashier can correct the amount and try again, because 90 or 100 is still entered.
        QCOMPARE(w->received(), *Money::parse(cash));
    }

    // "单品折扣": manager's reason, factor at most 1, never on a full-price line.
    void lineDiscount_data()
    {
        QTest::addColumn<bool>("beer");
        QTest::addColumn<QString>("answer"); // "<cancel>" closes the input
        QTest::addColumn<QString>("factor"); // empty: nothing changes
        QTest::addColumn<QString>("total");
        // The factor is cut to 1, so the total stays 98, yet the line is still marked and logged
        // as discounted by hand.
        QTest::newRow("above 1 becomes 1") << false << "1.5" << "1" << "98";
        // 28 × 0.8 = 22.4, and with the 70 of the beer line the total is 92.4.
        QTest::newRow("0.8") << false << "0.8" << "0.8" << "92.4";
        QTest::newRow("empty answer counts as 1") << false << "" << "1" << "98";
        QTest::newRow("not a number") << false << "八折" << "" << "98";
        QTest::newRow("input closed") << false << "<cancel>" << "" << "98";
        QTest::newRow("full-price line refused") << true << "0.5" << "" << "98";
    }
    void lineDiscount()
    {
        QFETCH(bool, beer);
        QFETCH(QString, answer);
        QFETCH(QString, factor);
        QFETCH(QString, total);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        auto w = b.open();
        // The same button serves several pages and takes its caption from the current one. The
        // pages are set first, and the caption confirms that the click will mean the line
        // discount.
        w->PageControl1->setCurrentIndex(TFrmGath::PageContent);
        w->PageControl2->setCurrentIndex(0);
        QCOMPARE(w->bsSkinSpeedButton10->text(), QStringLiteral("单品折扣"));
        // The command works on the current row. The lines stand in the order of their No, so row 0
        // is the dish at 28 and row 1 the beer.
        w->DBGrid1->setCurrentIndex(w->detailModel()->index(beer ? 1 : 0, 0));
        // For the closed input typed keeps the empty state that init() gave it, which the hook
        // returns as no answer.
        if (answer != QLatin1String("<cancel>"))
            typed = answer;
        // Counted after opening, so entries made by the opening do not disturb the comparison.
        const int logBefore = intOf(db, "SELECT COUNT(*) FROM S_Log WHERE BNo = 'B001'");

        QTest::mouseClick(w->bsSkinSpeedButton10, Qt::LeftButton);

        const qint64 line = beer ? b.beerLine : b.chickenLine;
        // The full-price line is refused before the manager is asked. On the other line the
        // manager comes first and the input second, so even a closed input has cost one
        // authorisation.
        QCOMPARE(authorisations, beer ? 0 : 1);
        QCOMPARE(b.total(), *Money::parse(total));
        QCOMPARE(w->receivable(), *Money::parse(total));
        // Nothing may have changed: factor 1, no isTJ mark and no log entry. Of these rows only
        // the text that is not a number brings a message.
        if (factor.isEmpty()) {
            QCOMPARE(moneyOf(db, "SELECT disCount FROM XFDetail WHERE Aut_ID = ?", {line}), M("1"));
            QCOMPARE(intOf(db, "SELECT isTJ FROM XFDetail WHERE Aut_ID = ?", {line}), 0);
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_Log WHERE BNo = 'B001'"), logBefore);
            if (answer == QStringLiteral("八折"))
                QCOMPARE(rec.messages.size(), 1);
            return;
        }
        QCOMPARE(moneyOf(db, "SELECT disCount FROM XFDetail WHERE Aut_ID = ?", {line}), *Money::parse(factor));
        QCOMPARE(intOf(db, "SELECT isTJ FROM XFDetail WHERE Aut_ID = ?", {line}), 1);
        QCOMPARE(textOf(db, "SELECT disMemo FROM XFDetail WHERE Aut_ID = ?", {line}), *reasonGiven);
        // Sorted newest first, so the entry read is the one this command has just written. The
        // factor in it is the one applied, 1 for an answer of 1.5.
        QCOMPARE(textOf(db, "SELECT Log FROM S_Log WHERE BNo = 'B001' ORDER BY Aut_ID DESC"),
                 QStringLiteral("宫保鸡丁修改折扣为: %1 操作").arg(factor));
        QCOMPARE(w->logModel()->rowCount(), logBefore + 1);
    }

    // "清除" on the member and charge pages takes the member or client off the
    // bill and goes back to the default plan.
    void clearRestoresDefaultPlan_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("charge page") << int(TFrmGath::PageCharge);
        QTest::newRow("member page") << int(TFrmGath::PageMember);
    }
    void clearRestoresDefaultPlan()
    {
        QFETCH(int, page);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // The client may charge and carries the 0.9 plan, so a bill that falls back to the default
        // plan can be told from one left as it was.
        const qint64 client = orderfix::insertId(
            db, "INSERT INTO B_Client (C_ID, C_Name, isGZ, disFAAut_ID) VALUES ('K01', '华丰公司', 1, ?)", {b.memberPlan});
        QVERIFY(db.exec("UPDATE XFMaster SET CAut_ID = ?, V_ID = 'K01', C_Name = '华丰公司', disFAAut_ID = ?"
                        " WHERE Aut_ID = ?",
                        {client, b.memberPlan, b.ids.bill}));
        auto w = b.open();
        QCOMPARE(w->lblClientName->text(), QStringLiteral("华丰公司"));
        QCOMPARE(w->lblMemberCode->text(), QStringLiteral("K01"));
        // isHidden() and not isVisible(): the button may sit on a page that is not in front, where
        // isVisible() would be false without anyone having hidden it.
        QVERIFY(!w->sbtGuaZhang->isHidden());
        w->PageControl1->setCurrentIndex(page);
        QCOMPARE(w->bsSkinSpeedButton10->text(), QStringLiteral("清除"));

        QTest::mouseClick(w->bsSkinSpeedButton10, Qt::LeftButton);

        // The plan comes from the settings, where build() entered it, and the lookup on the screen
        // has to follow.
        QCOMPARE(intOf(db, "SELECT disFAAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(b.plan));
        QCOMPARE(w->cbPlan->currentText(), QStringLiteral("无折扣"));
        QCOMPARE(textOf(db, "SELECT C_Name FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QString());
        // The two pages undo different links. The charge page sets CAut_ID to 0 and leaves V_ID
        // alone, and with the client gone the charge button hides. The member page sets V_ID to
        // NULL and keeps CAut_ID. C_Name is emptied by both.
        if (page == TFrmGath::PageCharge) {
            QCOMPARE(intOf(db, "SELECT CAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 0);
            QCOMPARE(textOf(db, "SELECT V_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QStringLiteral("K01"));
            QCOMPARE(w->lblClientName->text(), QString());
            QVERIFY(w->sbtGuaZhang->isHidden());
        } else {
            QVERIFY(db.scalar("SELECT V_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill})->isNull());
            QCOMPARE(intOf(db, "SELECT CAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(client));
            QCOMPARE(w->lblMemberCode->text(), QString());
        }
    }

    // A coupon lowers the receivable at once and clears the amounts entered; it
    // is written only by the commit; removing it raises the receivable again.
    void couponRedeemAndRemove()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        const QDate today = b.clock.today();
        // Today is the last day of the coupon, so the test also covers that the end date itself is
        // still valid.
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES ('Q1', '十元券', 10, ?, ?)",
                        {today.addDays(-1), today}));
        b.pub.TicketNum = 2;
        auto w = b.open();
        typed = QStringLiteral("100");
        // A payment is entered before the coupon on purpose, to show that it does not survive the
        // change of the receivable.
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        QCOMPARE(w->received(), M("100"));

        keypad = QStringLiteral("Q1");
        QTest::mouseClick(w->bsSkinSpeedButton12, Qt::LeftButton);
        QCOMPARE(w->coupons().size(), 1);
        // 98 - 10 = 88, and the stored total follows at once. The amount received falls back to 0
        // and has to be entered anew.
        QCOMPARE(w->receivable(), M("88"));
        QCOMPARE(b.total(), M("88"));
        QCOMPARE(w->received(), M("0"));
        QCOMPARE(w->payments().first().pTotal, M("0"));
        // Until the commit the coupon lives in the window alone, so a cashier who leaves without
        // closing has not used it up.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket"), 0);

        // The same number again is taken once, silently.
        QTest::mouseClick(w->bsSkinSpeedButton12, Qt::LeftButton);
        QCOMPARE(w->coupons().size(), 1);
        QVERIFY(ids.isEmpty());

        // Removal needs no keypad. The receivable goes back to the full 98 in the window and in
        // the stored total.
        QTest::mouseClick(w->bsSkinSpeedButton11, Qt::LeftButton);
        QVERIFY(w->coupons().isEmpty());
        QCOMPARE(w->receivable(), M("98"));
        QCOMPARE(b.total(), M("98"));

        // Redeemed again and paid: the commit writes the coupon and uses it up.
        QTest::mouseClick(w->bsSkinSpeedButton12, Qt::LeftButton);
        // The answer changes from 100 to 88, exactly the reduced receivable, so the close has no
        // change to give.
        typed = QStringLiteral("88");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        w->cbtGath->click();
        QVERIFY2(w->isClosed(), qPrintable(ids.join(',') + rec.messages.join(',')));
        // The close writes one coupon row for the bill and sets isUse, the flag that turns another
        // bill away from the same coupon.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket WHERE BNo = 'B001' AND T_ID = 'Q1'"), 1);
        QCOMPARE(intOf(db, "SELECT isUse FROM B_Ticket WHERE TID = 'Q1'"), 1);
    }

    // The stored-value card: the member goes onto the bill (with his plan), the
    // bill is recalculated (amounts entered before are cleared), and the card
    // pays the receivable or, when its balance is lower, the balance.
    void cardPayment_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QStringList>("messages");
        // The expected 98 is the full receivable: joining the member's plan, whose discount is
        // 0.9, does not lower it on these lines.
        QTest::newRow("enough on the card") << "200" << "98" << QStringList{};
        // With 50 on the card only 50 is paid, message 1180 tells the cashier, and 48 remain open.
        QTest::newRow("balance below") << "50" << "50" << QStringList{QStringLiteral("1180")};
    }
    void cardPayment()
    {
        QFETCH(QString, balance);
        QFETCH(QString, paid);
        QFETCH(QStringList, messages);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, disFAAut_ID, YMoney) VALUES ('M01', '张三', 'CARD-1', ?, ?)",
                        {b.memberPlan, balance}));
        // The balance is entered twice, in the client's YMoney and as a deposit in P_VIPMoney, so
        // that the two agree.
        QVERIFY(db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, CZTT, CMoney) VALUES ('M01', 'CARD-1', '充值', ?)", {balance}));
        QList<QList<bool>> swipes;
        // Records the three flags of each swipe. The check afterwards fixes both their values and
        // that one payment asks for the card once.
        TFrmGath::swipeMemberCard = [&](QWidget *, bool known, bool local, bool password) {
            swipes << QList<bool>{known, local, password};
            return QStringLiteral("CARD-1");
        };
        auto w = b.open();
        typed = QStringLiteral("20");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        QCOMPARE(w->received(), M("20"));

        buttonNamed(w->payButtons, QStringLiteral("储值卡"))->click();
        QCOMPARE(swipes, (QList<QList<bool>>{{true, false, true}}));
        QCOMPARE(ids, messages);
        QCOMPARE(textOf(db, "SELECT V_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QStringLiteral("M01"));
        QCOMPARE(textOf(db, "SELECT C_Name FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QStringLiteral("张三"));
        QCOMPARE(intOf(db, "SELECT disFAAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(b.memberPlan));
        QCOMPARE(w->lblMemberName->text(), QStringLiteral("张三"));
        QCOMPARE(w->received(), *Money::parse(paid));
        // Putting the member on the bill recalculates it, and that clears the 20 in cash. Without
        // it the received amount would be 118 and not 98.
        QCOMPARE(w->payments().first().pTotal, M("0")); // the cash entered before is gone
        // The payment rows follow the ways in their order, so the card is the second. Its remark
        // keeps the member's code, which the close needs to find the account.
        const PaymentRow card = w->payments().at(1);
        QCOMPARE(card.pTotal, *Money::parse(paid));
        QCOMPARE(card.remark, QStringLiteral("M01"));
        // The row with too little on the card ends here, since 50 of 98 cannot be closed.
        if (!messages.isEmpty())
            return;
        w->cbtGath->click();
        QVERIFY2(w->isClosed(), qPrintable(ids.join(',') + rec.messages.join(',')));
        // The close books the payment as a negative entry beside the deposit: 200 - 98 = 102.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = 'M01'"), M("102"));
    }

    // A plan needs a manager's reason, a consumption mode does not; both are
    // written, recalculated and logged at once.
    void planAndModeButtons()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // Inserted before the window opens, so that a button for the mode exists. FWL 10 is a
        // service charge of ten percent.
        const qint64 room = orderfix::insertId(db, "INSERT INTO B_XF (XWay, FWL) VALUES ('包间', 10)", {});
        auto w = b.open();
        const int logs = intOf(db, "SELECT COUNT(*) FROM S_Log WHERE BNo = 'B001'");

        // Neither the button nor the lookup changes the plan without a reason.
        reasonGiven.reset();
        buttonNamed(w->planButtons, QStringLiteral("会员价"))->click();
        w->cbPlan->setCurrentIndex(1);
        // Setting the index in code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is sent by hand.
        emit w->cbPlan->activated(1);
        // The button and the lookup have each asked once. After the refusal the lookup has to jump
        // back to the plan the bill still has.
        QCOMPARE(authorisations, 2);
        QCOMPARE(intOf(db, "SELECT disFAAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(b.plan));
        QCOMPARE(w->cbPlan->currentText(), QStringLiteral("无折扣"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_Log WHERE BNo = 'B001'"), logs);

        reasonGiven = QStringLiteral("经理甲熟客");
        buttonNamed(w->planButtons, QStringLiteral("会员价"))->click();
        QCOMPARE(intOf(db, "SELECT disFAAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(b.memberPlan));
        QCOMPARE(textOf(db, "SELECT disMemo FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), *reasonGiven);
        QCOMPARE(w->cbPlan->currentText(), QStringLiteral("会员价"));
        QCOMPARE(textOf(db, "SELECT Log FROM S_Log WHERE BNo = 'B001' ORDER BY Aut_ID DESC"),
                 QStringLiteral("修改折扣为: 会员价 操作"));

        // Remembered so that the next comparison shows that the change of mode did not ask a
        // manager.
        const int asked = authorisations;
        buttonNamed(w->modeButtons, QStringLiteral("包间"))->click();
        QCOMPARE(authorisations, asked);
        QCOMPARE(intOf(db, "SELECT B_XFAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(room));
        QCOMPARE(moneyOf(db, "SELECT serverRate FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), M("10"));
        // Ten percent of 98 is 9.8, together 107.8. The base is the full 98 although the 0.9 plan
        // is now on the bill.
        QCOMPARE(b.total(), M("107.8"));
        QCOMPARE(w->receivable(), M("107.8"));
        QCOMPARE(textOf(db, "SELECT sType FROM S_Log WHERE BNo = 'B001' ORDER BY Aut_ID DESC"), QStringLiteral("消费方式"));
        // Exactly two new entries, one for the plan and one for the mode. The two refused attempts
        // left none.
        QCOMPARE(w->logModel()->rowCount(), logs + 2);
    }

    // "收差抹零" only with a manager's reason, which the commit keeps as GathRemark.
    void writeOffNeedsReason()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // Only the prices are changed, not the stored line totals. The opening has to recalculate
        // to arrive at 28.5 + 70 = 98.5.
        QVERIFY(db.exec("UPDATE XFDetail SET DYPrice = 28.5, YPrice = 28.5, SPrice = 28.5 WHERE Aut_ID = ?",
                        {b.chickenLine}));
        auto w = b.open();
        QCOMPARE(w->receivable(), M("98.5"));
        typed = QStringLiteral("98");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();

        reasonGiven.reset();
        // The button may switch itself on when clicked. After the refusal both buttons must show
        // change mode again, or the screen would contradict the mode in force.
        w->sbtML->click();
        QCOMPARE(w->changeMode(), 0);
        QVERIFY(w->sbtZS->isChecked());
        QVERIFY(!w->sbtML->isChecked());

        reasonGiven = QStringLiteral("经理甲零头");
        w->sbtML->click();
        QCOMPARE(w->changeMode(), 1);
        // 98.5 receivable less 98 received leaves 0.5 to write off.
        QCOMPARE(w->lblWrittenOff->text(), QStringLiteral("0.50"));
        QCOMPARE(w->edtGathRemark->text(), *reasonGiven);
        QCOMPARE(textOf(db, "SELECT Log FROM S_Log WHERE BNo = 'B001' ORDER BY Aut_ID DESC"),
                 QStringLiteral("收差抹零操作"));
        // Held in the window until the commit.
        QCOMPARE(intOf(db, "SELECT iGathType FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 0);

        // In change mode this payment would be short and refused. The mode chosen above is what
        // lets the close go through and puts the 0.5 into NoGath.
        w->cbtGath->click();
        QVERIFY2(w->isClosed(), qPrintable(ids.join(',') + rec.messages.join(',')));
        QCOMPARE(moneyOf(db, "SELECT NoGath FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), M("0.5"));
        QCOMPARE(intOf(db, "SELECT iGathType FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 1);
        QCOMPARE(textOf(db, "SELECT GathRemark FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), *reasonGiven);
    }

    // Amounts are typed as text: one that is not a number is refused with a message.
    void paymentNotANumber()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        auto w = b.open();
        typed = QStringLiteral("一百");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        // One text message and nothing credited: the entry is refused, not read as zero or as part
        // of a number.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(w->received(), M("0"));
        typed = QStringLiteral("10");
        buttonNamed(w->payButtons, QStringLiteral("美元"))->click();
        // Ten dollars at 6.8 are 68, so a typed amount is in the currency of its payment way while
        // received() is in that of the bill.
        QCOMPARE(w->received(), M("68"));

        w->edtTicketTotal->setText(QStringLiteral("五十"));
        // 68 + 30 = 98 pays the bill exactly. The only thing left to stop the close is the text in
        // edtTicketTotal.
        typed = QStringLiteral("30");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        rec.messages.clear();
        w->cbtGath->click();
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(!w->isClosed());
        QCOMPARE(intOf(b.db(), "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 0);
    }

    // With GathMD the first press of an ordered table only asks for the bill;
    // the table then shows "bill requested" and the next opening pays.
    void requestBillFirst()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        // Set before the window opens, since the caption of the button is already decided when the
        // window appears.
        b.pub.GathMD = true;
        int refreshed = 0;
        TFrmGath::refreshTableMap = [&] { ++refreshed; };
        {
            auto w = b.open();
            QCOMPARE(w->cbtGath->text(), QStringLiteral("买单"));
            QTest::mouseClick(w->cbtGath, Qt::LeftButton);
            QCOMPARE(ids, QStringList{QStringLiteral("1162")});
            // State 8 is what the second opening recognises. The bill itself is still open, and
            // the button is disabled so that the same window cannot go on to pay.
            QCOMPARE(intOf(b.db(), "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 8);
            QCOMPARE(intOf(b.db(), "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 0);
            QVERIFY(!w->cbtGath->isEnabled());
            QCOMPARE(refreshed, 1);
        }
        // A new window on the same bill finds the table in state 8 and offers the close, although
        // GathMD is still set.
        auto w = b.open();
        QCOMPARE(w->cbtGath->text(), QStringLiteral("结账"));
        typed = QStringLiteral("98");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        w->cbtGath->click();
        QVERIFY(w->isClosed());
        QCOMPARE(intOf(b.db(), "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 6);
    }

    // "挂账": the invoice typed in the window goes to the ledger with the charge.
    void chargeToClient()
    {
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        const qint64 client = orderfix::insertId(db, "INSERT INTO B_Client (C_ID, C_Name, isGZ) VALUES ('K01', '华丰公司', 1)", {});
        // Stands for the client list and returns the client inserted above, by value, so the hook
        // does not depend on locals of this test.
        TFrmGath::selectClient = [client](QWidget *, int) -> std::optional<ClientChoice> {
            return ClientChoice{int(client), QStringLiteral("K01"), QStringLiteral("华丰公司")};
        };
        auto w = b.open();
        // Without a client on the bill there is nobody to charge, so the button stays hidden until
        // one is chosen.
        QVERIFY(w->sbtGuaZhang->isHidden());
        w->PageControl1->setCurrentIndex(TFrmGath::PageCharge);
        w->sbtClient->click();
        QCOMPARE(intOf(db, "SELECT CAut_ID FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), int(client));
        QVERIFY(!w->sbtGuaZhang->isHidden());
        w->edtTicketNo->setText(QStringLiteral("FP9"));

        // The first press is turned down at question 1062. Neither a ledger row nor the invoice
        // number may be stored then: the number is written together with the charge.
        confirmAnswer = false;
        w->sbtGuaZhang->click();
        QCOMPARE(ids, QStringList{QStringLiteral("1062")});
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang"), 0);
        QCOMPARE(textOf(db, "SELECT TicketNo FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), QString());

        confirmAnswer = true;
        w->sbtGuaZhang->click();
        // A charged bill has both flags set, isFinish and isGD, hence the sum of 2. A paid one has
        // isFinish alone.
        QCOMPARE(intOf(db, "SELECT isFinish + isGD FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 2);
        QCOMPARE(moneyOf(db, "SELECT IMoney FROM C_GuaZhang WHERE BNo = 'B001'"), M("98"));
        QCOMPARE(textOf(db, "SELECT Ticket FROM C_GuaZhang WHERE BNo = 'B001'"), QStringLiteral("FP9"));
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 6);
        QVERIFY(w->isClosed());
        QCOMPARE(w->gridLedger->model()->rowCount(), 1);
    }

    // Every refusal of "结账" and "挂账" shows why; the bill stays open (unless it
    // was closed elsewhere, which the window then shows) and its table occupied.
    void refusalsSayWhy_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("press"); // close or charge
        QTest::addColumn<QStringList>("shown");
        // With the rate -1 the card counts negatively, and the cash entered later makes up the
        // difference. The amounts balance, so the sign of the card payment is the only ground for
        // refusal.
        QTest::newRow("card payment negative") << "card rate -1" << "close" << QStringList{"1322"};
        QTest::newRow("card member unknown at the close") << "member code twice" << "close" << QStringList{"1323"};
        QTest::newRow("card member unknown at the swipe") << "card text twice" << "card" << QStringList{"1323"};
        QTest::newRow("bill gone, close") << "bill deleted" << "close" << QStringList{"1324"};
        // On the charge side the question 1062 comes first and is answered yes; the state of the
        // bill is examined after it.
        QTest::newRow("bill gone, charge") << "bill deleted" << "charge" << QStringList{"1062", "1324"};
        QTest::newRow("closed elsewhere, close") << "bill closed" << "close" << QStringList{"1325"};
        QTest::newRow("closed elsewhere, charge") << "bill closed" << "charge" << QStringList{"1062", "1325"};
        QTest::newRow("client may not charge") << "client stopped" << "charge" << QStringList{"1062", "1326"};
        QTest::newRow("shift required, close") << "no shift" << "close" << QStringList{"1156"};
        // No 1062 here: the missing shift is noticed before the cashier is asked to confirm.
        QTest::newRow("shift required, charge") << "no shift" << "charge" << QStringList{"1156"};
    }
    void refusalsSayWhy()
    {
        QFETCH(QString, situation);
        QFETCH(QString, press);
        QFETCH(QStringList, shown);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // One person serves as card holder and as client to charge, and the 500 on the card cover
        // the bill, so no row fails for want of money.
        const qint64 client = orderfix::insertId(
            db, "INSERT INTO B_Client (C_ID, C_Name, isGZ, CCIP) VALUES ('M01', '张三', 1, 'CARD-1')", {});
        QVERIFY(db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, CZTT, CMoney) VALUES ('M01', 'CARD-1', '充值', 500)"));
        if (situation == "card rate -1")
            QVERIFY(db.exec("UPDATE B_PayWay SET Rate = -1 WHERE PName = '储值卡'"));
        // Data from before card texts were unique may still hold a text twice.
        if (situation == "card text twice")
            QVERIFY(db.execRaw("DROP INDEX UX_B_Client_CCIP")
                    && db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('M02', '李四', 'CARD-1')"));
        if (situation == "no shift")
            b.pub.GathClass = true;
        TFrmGath::swipeMemberCard = [](QWidget *, bool, bool, bool) { return QStringLiteral("CARD-1"); };
        TFrmGath::selectClient = [client](QWidget *, int) -> std::optional<ClientChoice> {
            return ClientChoice{int(client), QStringLiteral("M01"), QStringLiteral("张三")};
        };
        // The rate, the doubled card text and the shift setting have to be in place by now: the
        // rate is copied into the payment rows on opening.
        auto w = b.open();

        if (press == "charge") {
            w->PageControl1->setCurrentIndex(TFrmGath::PageCharge);
            w->sbtClient->click();
            QVERIFY(!w->sbtGuaZhang->isHidden());
        } else if (press == "close") {
            buttonNamed(w->payButtons, QStringLiteral("储值卡"))->click();
            // Whatever the card left open is paid in cash, so the close cannot be refused as
            // short. With the normal rate the card pays all 98 and this amount is 0.
            typed = (w->receivable() - w->received()).toPlainString();
            buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
            QCOMPARE(w->received(), w->receivable());
        }
        // Preparing the payment or the client must not bring any message. From here on the data is
        // changed behind the open window, which still holds the earlier state.
        QCOMPARE(ids, QStringList());
        // Data from before client codes were unique may still hold a code twice.
        if (situation == "member code twice")
            QVERIFY(db.execRaw("DROP INDEX UX_B_Client_C_ID")
                    && db.exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('M01', '同号客户')"));
        if (situation == "bill deleted")
            QVERIFY(db.exec("DELETE FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}));
        if (situation == "bill closed")
            QVERIFY(db.exec("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?", {b.ids.bill}));
        if (situation == "client stopped")
            QVERIFY(db.exec("UPDATE B_Client SET isGZ = 0 WHERE Aut_ID = ?", {client}));
        // Taken after the interference, so the comparison covers the refused command and nothing
        // else.
        const QString before = snapshot(db);
        rec.messages.clear();

        if (press == "close")
            QTest::mouseClick(w->cbtGath, Qt::LeftButton);
        else if (press == "charge")
            QTest::mouseClick(w->sbtGuaZhang, Qt::LeftButton);
        else
            QTest::mouseClick(buttonNamed(w->payButtons, QStringLiteral("储值卡")), Qt::LeftButton);

        QCOMPARE(ids, shown);
        // Each of these refusals has a number, so no free text may appear beside it.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join(',')));
        QCOMPARE(snapshot(db), before);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 4);
        // After the refusal the window has to show what it learned: a deleted bill is no longer
        // found, one closed elsewhere appears as closed, and in the other cases the cashier can
        // try again.
        if (situation == "bill deleted") {
            QVERIFY(!w->billFound());
        } else if (situation == "bill closed") {
            QVERIFY(w->isClosed());
        } else {
            QVERIFY(!w->isClosed());
            QVERIFY(w->cbtGath->isEnabled());
        }
        if (press == "card")
            QCOMPARE(w->received(), Money());
    }

    // A coupon another bill has used meanwhile: the close (or charge) is refused
    // whole, the cashier is told which coupon, and the bill is recalculated
    // without it; paid again, it closes without the coupon.
    void couponUsedByAnotherBill_data()
    {
        QTest::addColumn<bool>("charge");
        QTest::newRow("close") << false;
        QTest::newRow("charge") << true;
    }
    void couponUsedByAnotherBill()
    {
        QFETCH(bool, charge);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        const QDate today = b.clock.today();
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate) VALUES ('Q1', '十元券', 10, ?, ?)",
                        {today, today}));
        const qint64 client = orderfix::insertId(db, "INSERT INTO B_Client (C_ID, C_Name, isGZ) VALUES ('K01', '华丰公司', 1)", {});
        TFrmGath::selectClient = [client](QWidget *, int) -> std::optional<ClientChoice> {
            return ClientChoice{int(client), QStringLiteral("K01"), QStringLiteral("华丰公司")};
        };
        b.pub.TicketNum = 2;
        QVERIFY(b.dir.copyFromBuild(QStringLiteral("language.ini")));
        auto w = b.open();
        keypad = QStringLiteral("Q1");
        QTest::mouseClick(w->bsSkinSpeedButton12, Qt::LeftButton);
        // The window has accepted the coupon while it was still free: 98 - 10 = 88.
        QCOMPARE(w->receivable(), M("88"));
        if (charge) {
            w->PageControl1->setCurrentIndex(TFrmGath::PageCharge);
            w->sbtClient->click();
        } else {
            typed = QStringLiteral("88");
            buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        }
        // Another bill's close uses the coupon.
        QVERIFY(db.exec("UPDATE B_Ticket SET isUse = 1 WHERE TID = 'Q1'"));
        // Emptied so that what follows belongs to the refused command alone.
        rec.messages.clear();
        ids.clear();

        QTest::mouseClick(charge ? w->sbtGuaZhang : w->cbtGath, Qt::LeftButton);

        QCOMPARE(ids, charge ? QStringList{"1062"} : QStringList{});
        // This refusal is a text and not a number, because it names the coupon.
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY2(rec.messages.first().startsWith(QStringLiteral("现金券Q1已被其他账单使用")),
                 qPrintable(rec.messages.first()));
        // Neither flag is set, and with no coupon row and no ledger row the refusal has left
        // nothing half done.
        QCOMPARE(intOf(db, "SELECT isFinish + isGD FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket"), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang"), 0);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 4);
        QVERIFY(w->coupons().isEmpty());
        // The coupon is taken out of the window and the receivable returns from 88 to 98. The 88
        // entered no longer fit and are cleared.
        QCOMPARE(w->receivable(), M("98"));
        QCOMPARE(b.total(), M("98"));
        QCOMPARE(w->received(), Money());

        // Both rows end with a cash payment of 98, the charge row too, although its client is
        // still on the bill.
        typed = QStringLiteral("98");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        w->cbtGath->click();
        QVERIFY2(w->isClosed(), qPrintable(ids.join(',') + rec.messages.join(',')));
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), M("98"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFTicket"), 0);
    }

    // A drawer port that is missing or does not answer: the cashier is told,
    // the window is held no longer than the time-out, and the close stays
    // committed with its tables and receipt.
    void drawerPortFails_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<QString>("shown");
        QTest::newRow("port does not answer") << true << "数据端口没有响应:LPT1";
        QTest::newRow("port missing") << false << "无法打开数据端口:LPT1";
    }
    void drawerPortFails()
    {
        QFETCH(bool, stuck);
        QFETCH(QString, shown);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        // A named pipe without a reader: opening it for writing blocks until somebody opens it for
        // reading. That imitates a printer port that hangs, without a device.
        const QByteArray fifo = QFile::encodeName(b.dir.file(QStringLiteral("lpt1.fifo")));
        if (stuck)
            QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        // The other row names a directory that does not exist, so opening the port fails at once
        // instead of hanging.
        b.dir.writeFile(QStringLiteral("ports.ini"),
                        "[ports]\nLPT1=" + (stuck ? fifo : QByteArray("/nonexistent-dir/lp0")) + "\n");
        b.pub.OpenBox = QStringLiteral("有钱箱接打印机");
        // A short limit keeps the test quick. It is set after init(), which puts the default back
        // before the next row.
        TFrmGath::drawerTimeoutMs = 300;
        int receipts = 0;
        TFrmGath::printWithDefaultTemplate = [&](QWidget *, int) { return ++receipts > 0; };

        auto w = b.open();
        typed = QStringLiteral("98");
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        QElapsedTimer held;
        held.start();
        QTest::mouseClick(w->cbtGath, Qt::LeftButton);
        // Ten times the limit of 300 ms, to allow for a slow machine. A close that waited for the
        // port itself would not come back at all.
        QVERIFY2(held.elapsed() < 3000, qPrintable(QString::number(held.elapsed())));

        // One message that names the port, and no numbered one. The bill is closed, the table in
        // state 6 and the receipt printed, because the drawer comes after the commit.
        QCOMPARE(rec.messages, QStringList{shown});
        QVERIFY(ids.isEmpty());
        QVERIFY(w->isClosed());
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {b.ids.bill}), 1);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 6);
        QCOMPARE(receipts, 1);

        // "开钱箱" on the same port says the same, at once while the pulse still hangs.
        rec.messages.clear();
        held.restart();
        QTest::mouseClick(w->bsSkinSpeedButton4, Qt::LeftButton);
        // The earlier pulse is still blocked in the background here. A second attempt on the same
        // port must not wait behind it without end.
        QVERIFY2(held.elapsed() < 3000, qPrintable(QString::number(held.elapsed())));
        QCOMPARE(rec.messages, QStringList{shown});

        if (stuck) {
            // Let the hanging pulse go; it writes nothing.
            const int reader = ::open(fifo.constData(), O_RDONLY);
            // Opening the reading end releases the writer that has been waiting since the close.
            QVERIFY(reader >= 0);
            char buffer[8];
            // Zero bytes mean end of file: the writer has closed the pipe without sending
            // anything, so a late pulse cannot open the drawer.
            QCOMPARE(int(::read(reader, buffer, sizeof buffer)), 0);
            ::close(reader);
        }
    }

    // Wherever checkout is opened from, the operator needs the Save right of 3102.
    void openCheckedNeedsSaveRight_data()
    {
        QTest::addColumn<int>("save");
        QTest::addColumn<bool>("opens");
        QTest::newRow("browse only") << 0 << false;
        QTest::newRow("save right") << 1 << true;
    }
    void openCheckedNeedsSaveRight()
    {
        QFETCH(int, save);
        QFETCH(bool, opens);
        Bill b;
        QVERIFY2(b.build(), qPrintable(b.db().lastError()));
        Db &db = b.db();
        b.pub.OperatorId = QStringLiteral("5");
        // The module is registered with isRight 1, and its generated BID is returned for the
        // rights row. A failed insert gives 0, which the next check catches.
        const qint64 module = db.scalar("INSERT INTO B_Model (Tag, BMName, isRight) VALUES (3102, '点菜收银', 1)"
                                        " RETURNING BID")
                                  .value_or(QVariant())
                                  .toLongLong();
        QVERIFY(module != 0);
        // The right to browse is granted in both rows and only bSave differs, so the result
        // depends on that right alone.
        QVERIFY(db.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower, bSave) VALUES (5, ?, 1, ?)", {module, save}));
        const QString before = snapshot(db);

        QString shownBill;
        int mask = 0;
        // openChecked shows the window modally and does not return while it is open. The timer
        // runs inside that event loop, looks for the window every 10 ms, notes what it shows and
        // closes it.
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [&] {
            if (auto *w = qobject_cast<TFrmGath *>(QApplication::activeModalWidget())) {
                shownBill = w->billNo();
                mask = w->RightsMask;
                w->sbtQuit->click();
            }
        });
        timer->start(10);
        // No bill number is passed, only the table. In the permitted case the window must find
        // B001 through A01.
        TFrmGath::openChecked(nullptr, QString(), QStringLiteral("A01"));
        // The callback refers to locals of this test, so the timer is stopped and deleted as soon
        // as the call is back.
        timer->stop();
        delete timer;

        if (opens) {
            QVERIFY(ids.isEmpty());
            QCOMPARE(shownBill, QStringLiteral("B001"));
            QVERIFY(mask & ModuleDispatcher::Save);
        } else {
            // The refusal is number 1064. The unchanged snapshot shows that the bill was not even
            // opened, since opening would have recalculated it and created payment rows.
            QCOMPARE(ids, QStringList{QStringLiteral("1064")});
            QVERIFY(shownBill.isEmpty());
            QCOMPARE(snapshot(db), before);
        }
    }
};

ZQ_TEST_MAIN(TestDbGath)
#include "tst_db_gath.moc"
