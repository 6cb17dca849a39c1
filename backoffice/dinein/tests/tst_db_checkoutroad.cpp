// The end of the dine-in road on the learning set: log in, open a table, order,
// check out with cash and the member's stored-value card (typed into the swipe
// dialog: the learning set's card, or one made in the client file without an
// inner code), and see the bill closed, the table checked out (or free again),
// the card's ledger and the receipt.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DbValues.h"
#include "DM.h"
#include "DineIn.h"
#include "FrmGath.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseVIPSK.h"
#include "FrmLogin.h"
#include "FrmSelUnit.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "RoadFixture.h"
#include "StoredValue.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {
// The printer: every printed report becomes a PDF file in the folder.
struct PdfOutput : PrintOutput {
    // Set by the caller before the first print, since the output path is built from it.
    QString folder;
    QStringList files;
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &r, const QString &) override
    {
        // The number comes from the exports that succeeded so far: with an empty list the first
        // file is receipt1.pdf, the next receipt2.pdf. A failed export adds nothing to the list,
        // so the next attempt reuses its number.
        const QString f = folder + QStringLiteral("/receipt%1.pdf").arg(files.size() + 1);
        if (!r.exportPdf(f))
            return false;
        files << f;
        return true;
    }
};

// Converts the PDF with the external pdftotext tool, where the last "-" sends the text to standard
// output. If the tool cannot start, the result is empty and the contains() checks on it fail.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestCheckoutRoad : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    // Numbers of the messages raised through ModuleDispatcher, in order; emptied at the start of
    // each data row.
    QStringList ids;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Answering true accepts every question, so the checkout runs on without a person at the
        // screen.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            ids << id;
            return true;
        };
    }
    void cleanupTestCase()
    {
        // The recorder and the lambda's captured pointer belong to this object, so the global
        // hooks are cleared before it goes away.
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        PrintOutput::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }

    // The first two rows differ only in isClearRoom, which decides whether A01 ends in state 6 or
    // state 1. The third repeats the first with a member that the test creates itself.
    void cashAndMemberCard_data()
    {
        QTest::addColumn<bool>("clearRoom");
        QTest::addColumn<int>("tableAfter");
        QTest::addColumn<QString>("card"); // typed; also the member's code
        QTest::addColumn<bool>("madeInClientFile");
        QTest::newRow("table checked out") << false << 6 << "80000001" << false;
        QTest::newRow("table cleared at once") << true << 1 << "80000001" << false;
        QTest::newRow("card made in the client file") << false << 6 << "8990001" << true;
    }
    void cashAndMemberCard()
    {
        QFETCH(bool, clearRoom);
        QFETCH(int, tableAfter);
        QFETCH(QString, card);
        QFETCH(bool, madeInClientFile);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        // The recorder and the list are shared by the data rows, and the exact comparison of ids
        // below would fail on leftovers.
        rec.messages.clear();
        ids.clear();

        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("rep/999")));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        QVERIFY(db.exec("UPDATE S_Option SET isClearRoom = ?", {clearRoom ? 1 : 0}));
        // The option was changed directly in the table, so golPub has to read it again before the
        // windows use it.
        QVERIFY(golPub->LoadOptions());
        // Both branches leave 50 on the card, the figure the cash amount and the ledger checks
        // rely on. The new member starts from nothing and gets 50; the sample member's 500 is
        // reduced by a ledger row of -450.
        if (madeInClientFile) {
            // As the client file writes a member (no inner code), on the same plan,
            // recharged with 50.
            QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, UseState, isCZ, disFAAut_ID)"
                            " SELECT ?, '郑会员', 3, '使用', 1, disFAAut_ID FROM B_Client WHERE C_ID = '80000001'",
                            {card}));
            RechargeRequest recharge;
            recharge.memberCode = card;
            recharge.amount = Money::fromInt(50);
            recharge.operatorName = golPub->OperatorName;
            QVERIFY(StoredValue::Recharge(db, recharge, golPub->clock().now()).ok());
        } else {
            // The member has spent most of her card: 50 left.
            QVERIFY(db.exec("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, MDate, Operator)"
                            " VALUES ('80000001', '80000001', '20240301120000-1', '消费', -450, ?, '系统管理员')",
                            {golPub->clock().now()}));
        }
        registerDineInModules();

        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.guests = 4;
        const OpenTableResult opened = OpenTable::openTable(db, golPub->clock(), *golPub,
                                                            {golPub->OperatorId, golPub->OperatorName}, req);
        QCOMPARE(int(opened.outcome), int(OpenTableResult::Outcome::Opened));
        {
            // The inner block destroys the order window before the till is opened on the same
            // bill.
            TFrmBaseSelChuPin f(db, golPub->clock(), *golPub, golPub->OperatorName);
            f.BillAutId = int(opened.billId);
            f.BillNo = opened.billNo;
            f.TableCode = QStringLiteral("A01");
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            if (f.cbBillMan->isVisible())
                f.cbBillMan->setCurrentIndex(1);
            // Armed before the dishes are added, because a modal unit picker would hold up
            // addDishByCode until its button is clicked.
            whenModal<TFrmSelUnit>([](TFrmSelUnit *picker) { picker->Button2->click(); });
            QVERIFY(f.addDishByCode(QStringLiteral("0104")));
            QVERIFY(f.addDishByCode(QStringLiteral("0204")));
            QTest::mouseClick(f.btnSave, Qt::LeftButton);
            QVERIFY2(f.Saved, qPrintable(rec.messages.join(" | ")));
        }
        // State 4 is the table's state once the order is saved, and the starting point for the
        // change checked after payment.
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), 4);

        // The folder is deleted with this object, so it has to live until the receipt text has
        // been read.
        QTemporaryDir pdfDir;
        PdfOutput out;
        out.folder = pdfDir.path();
        PrintOutput::install(&out);

        // At the till: the card first (it takes what it holds), cash for the rest.
        TFrmGath::swipeMemberCard = [](QWidget *parent, bool known, bool local, bool ask) {
            // Forwards to the real swipe dialog instead of returning a prepared card, so the
            // typing below goes through the lookup that staff use.
            return SwipeMemberCard(parent, known, local, ask);
        };
        // These four are filled by the handlers while openChecked is running and are read only
        // after it returns.
        QString swipeLabel;
        Money receivable;
        QString cashTyped;
        bool closed = false;
        // Has to be armed before openChecked, which stays in the till's modal loop until sbtQuit
        // is clicked.
        whenModal<TFrmGath>([&](TFrmGath *w) {
            // cashTyped is captured by reference, so the answer is the amount held when the cash
            // button asks for it, not the empty text it has here.
            TFrmGath::inputText = [&](QWidget *, const QString &, const QString &, const QString &) {
                return std::optional<QString>(cashTyped);
            };
            whenModal<TFrmBaseVIPSK>([&](TFrmBaseVIPSK *f) {
                QTest::keyClicks(f->Edit1, card);
                QTest::keyClick(f->Edit1, Qt::Key_Return);
                // Kept for the failure message, since the dialog is gone by the time the checks
                // run.
                swipeLabel = f->Label1->text();
                // A dialog still open after Return would block the card button's click for good,
                // so it is closed and the test fails at its checks instead.
                if (f->isVisible())
                    f->btnClose->click();
            });
            buttonNamed(w->payButtons, QStringLiteral("储值卡"))->click();
            // Read after the card button returns, when the member's discount is already in the
            // amount due.
            receivable = w->receivable();
            // The card covers 50 and cash the remainder: an amount due of 90 would give 40 to
            // type.
            cashTyped = (receivable - Money::fromInt(50)).toString();
            buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
            w->cbtGath->click();
            // Taken before quitting, while the window is still there to ask.
            closed = w->isClosed();
            w->sbtQuit->click();
        });
        TFrmGath::openChecked(nullptr, opened.billNo, QStringLiteral("A01"));
        // Uninstalled before the first check, because a failing check returns at once and would
        // leave the global pointer on a local object.
        PrintOutput::install(nullptr);
        QVERIFY2(closed, qPrintable(swipeLabel + " | " + ids.join(',') + " | " + rec.messages.join(" | ")));
        QCOMPARE(ids, QStringList{QStringLiteral("1180")}); // the card held less than the bill

        // The member's plan took ten percent off; the bill is closed with both payments.
        QVERIFY(receivable > Money::fromInt(50));
        QCOMPARE(intOf(db, "SELECT isFinish FROM XFMaster WHERE Aut_ID = ?", {opened.billId}), 1);
        QCOMPARE(moneyOf(db, "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {opened.billId}), receivable);
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM XFMaster WHERE Aut_ID = ?", {opened.billId}), receivable);
        QCOMPARE(moneyOf(db, "SELECT SUM(PTotal) FROM XFPayList WHERE XFMasterAut_ID = ?", {opened.billId}), receivable);
        QCOMPARE(moneyOf(db, "SELECT PTotal FROM XFPayList WHERE XFMasterAut_ID = ? AND PName = '储值卡'",
                         {opened.billId}),
                 Money::fromInt(50));
        // The 50 left on the card less the 50 paid gives zero. The ledger sum and the balance
        // stored on the member are checked separately because they are kept in two tables.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = ?", {card}), Money());
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = ?", {card}), Money());
        // The member's spending counts the whole bill, including the part paid in cash, not just
        // the 50 from the card.
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE C_ID = ?", {card}), receivable);
        QCOMPARE(intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = 'A01'"), tableAfter);

        // The receipt went out once, after the close, with the lines and the totals.
        QCOMPARE(out.files.size(), 1);
        const QString text = pdfText(out.files.first());
        QVERIFY2(text.contains(QStringLiteral("收款单")), qPrintable(text));
        QVERIFY2(text.contains(opened.billNo), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("卤水拼盘")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("椒盐濑尿虾")), qPrintable(text));
        QVERIFY2(text.contains(receivable.toString()), qPrintable(receivable.toString() + "\n" + text));
    }
};

ZQ_TEST_MAIN(TestCheckoutRoad)
#include "tst_db_checkoutroad.moc"
