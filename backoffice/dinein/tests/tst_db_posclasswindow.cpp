// A cashier's shift on the learning set, driven through the windows: start it
// with a float of 500, close bills through checkout (one of them while the
// handover window is already open), hand over, and read the printed ticket.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DbValues.h"
#include "DM.h"
#include "DineIn.h"
#include "FrmBasePosClass.h"
#include "FrmBaseSelChuPin.h"
#include "FrmGath.h"
#include "FrmSelUnit.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "Report.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// A fixed station address, returned by the stationIdentity hook, so that the label, the stored
// PosID and the ticket can be compared without depending on the machine's own address.
const QString kStation = QStringLiteral("10.1.1.5");

// The printer: every ticket becomes a PDF file.
struct PdfOutput : PrintOutput {
    // Must be set before the first print, since the file names are built from it.
    QString folder;
    QStringList files;
    // Counts print calls, failed ones included, and goes into the file name so that two prints
    // with the same title do not overwrite each other.
    int printed = 0;
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &r, const QString &title) override
    {
        // Receipts of the closes go by; the tickets are kept.
        const QString f = folder + QStringLiteral("/%1-%2.pdf").arg(title).arg(++printed);
        if (!r.exportPdf(f))
            return false;
        // Only handover tickets are listed, so files.size() counts tickets however many other
        // documents were printed.
        if (title == QStringLiteral("交班小票"))
            files << f;
        return true;
    }
};

// Runs pdftotext with "-" as the target, which sends the text to standard output. If the program
// cannot start, the result is empty and the text checks of the caller fail.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Opens a table and orders two dishes through the order window; the bill's number.
QString orderAt(Db &db, const QString &table)
{
    // golPub must be set, so a test logs in before calling this. Any step that fails gives an
    // empty string, which the callers check instead of a separate flag.
    OpenTableRequest req;
    req.tableCode = table;
    req.guests = 2;
    const OpenTableResult opened =
        OpenTable::openTable(db, golPub->clock(), *golPub, {golPub->OperatorId, golPub->OperatorName}, req);
    if (opened.outcome != OpenTableResult::Outcome::Opened)
        return QString();
    TFrmBaseSelChuPin f(db, golPub->clock(), *golPub, golPub->OperatorName);
    // The order window is tied to the bill just opened by id, number and table before it is shown.
    f.BillAutId = int(opened.billId);
    f.BillNo = opened.billNo;
    f.TableCode = table;
    f.show();
    if (!QTest::qWaitForWindowExposed(&f))
        return QString();
    if (f.cbBillMan->isVisible())
        f.cbBillMan->setCurrentIndex(1);
    // Adding a dish may bring up the modal unit picker, which would block inside addDishByCode, so
    // its answer is prepared beforehand.
    whenModal<TFrmSelUnit>([](TFrmSelUnit *picker) { picker->Button2->click(); });
    if (!f.addDishByCode(QStringLiteral("0104")) || !f.addDishByCode(QStringLiteral("0204")))
        return QString();
    QTest::mouseClick(f.btnSave, Qt::LeftButton);
    // The bill exists from openTable on, but its number is returned only when the order itself was
    // saved.
    return f.Saved ? opened.billNo : QString();
}

// Pays the bill at the till with one way; cash may be more than the bill
// (overpaid, the change goes back). What was received and what went back.
struct Paid {
    // Stays false unless the till window reports the bill closed, so a refused payment needs no
    // special result.
    bool closed = false;
    // received is receivable plus change: a bill of 80 paid with 20 over gives 100 received and 20
    // change.
    Money receivable, received, change;
};
Paid payAt(const QString &billNo, const QString &table, const QString &way, Money over = Money())
{
    Paid p;
    // Prepared before openChecked, which runs the modal till window. The lambda fills p by
    // reference while that call is still blocking.
    whenModal<TFrmGath>([&](TFrmGath *w) {
        p.receivable = w->receivable();
        p.received = p.receivable + over;
        p.change = over;
        // Stands in for the amount prompt and types the sum received, so an overpayment reaches
        // the till as if the cashier had entered it.
        TFrmGath::inputText = [&](QWidget *, const QString &, const QString &, const QString &) {
            return std::optional<QString>(p.received.toPlainString());
        };
        buttonNamed(w->payButtons, way)->click();
        w->cbtGath->click();
        // Read before the quit button is clicked, while the window is still open with the outcome
        // of the payment.
        p.closed = w->isClosed();
        w->sbtQuit->click();
    });
    TFrmGath::openChecked(nullptr, billNo, table);
    return p;
}

} // namespace

class TestPosClassWindow : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    // Message ids in the order shown, collected by the showMessage hook. The list is shared by the
    // tests, so it is cleared before a step whose ids are compared exactly.
    QStringList ids;
    // The answer of the administrator gate. The hook reads it at each call, so a test can close
    // and reopen the gate midway.
    bool gateOpens = true;

private slots:
    void initTestCase()
    {
        // These hooks are static and apply to the windows of both tests, so they are set once
        // before either runs.
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            ids << id;
            return true;   // every question answered yes
        };
        ModuleDispatcher::adminGate = [this](QWidget *) { return gateOpens; };
        TFrmBasePosClass::stationIdentity = [] { return kStation; };
        // Receipts are not what these tests read.
        TFrmGath::printWithDefaultTemplate = [](QWidget *, int) { return true; };
    }
    void cleanupTestCase()
    {
        // The messenger and the message hook refer to this object or its members, and golPub and
        // DM to a login that has ended, so none of them may stay set.
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        PrintOutput::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }

    // One shift from start to handover. The steps build on each other: the bill refused at first
    // is paid once the shift is open, and the final totals are compared with the amounts collected
    // on the way.
    void startCloseAndHandOver()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        ids.clear();
        rec.messages.clear();
        zqtest::TestAppDir dir;
        // The ticket is printed from this template in the program folder, which the windows below
        // are pointed to.
        QVERIFY(dir.copyFromBuild(QStringLiteral("PosClass.rmf")));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // Payments need the shift to be open on this station.
        QVERIFY(db.exec("UPDATE S_Option SET GathClass = 1"));
        // The login came before the change in S_Option, so the options are read again to bring the
        // new value into golPub.
        QVERIFY(golPub->LoadOptions());
        registerDineInModules();
        QTemporaryDir pdfDir;
        PdfOutput out;
        out.folder = pdfDir.path();
        PrintOutput::install(&out);

        // Without a shift the till refuses.
        const QString bill0 = orderAt(db, QStringLiteral("A01"));
        QVERIFY2(!bill0.isEmpty(), qPrintable(rec.messages.join(" | ")));
        // The refused payment must leave the bill open, because the same bill0 is paid later in
        // the shift.
        QVERIFY(!payAt(bill0, QStringLiteral("A01"), QStringLiteral("现金")).closed);
        QVERIFY(ids.contains(QStringLiteral("1156")));

        // Start: business shift, float typed on the digit pad.
        int shiftId = 0;
        {
            // This window lives in its own block and is gone before the handover window is
            // created. shiftId is declared outside to carry the new shift over.
            TFrmBasePosClass w(db, golPub->clock(), *golPub);
            w.OperatorId = golPub->OperatorId;
            w.OperatorName = golPub->OperatorName;
            w.ProgramFolder = dir.path();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.lblIP->text(), kStation);
            // The first tab is for starting and the second for handing over. With no shift open,
            // only the first is shown.
            QVERIFY(w.bsSkinPageControl1->isTabVisible(0));
            QVERIFY(!w.bsSkinPageControl1->isTabVisible(1));
            QCOMPARE(w.bsSkinSpeedButton1->text(), QStringLiteral("开始当班"));
            ids.clear();
            // Nothing has been chosen or typed yet, so the click must stop with a message and
            // start no shift.
            QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
            QCOMPARE(ids, QStringList{"1152"});
            const int lunch = w.ComClass->findText(QStringLiteral("午班"));
            QVERIFY(lunch >= 0);
            w.ComClass->setCurrentIndex(lunch);
            // The digits give 5000 and the back button removes the last one, which leaves the
            // float of 500 and tests both kinds of key.
            for (const char *d : {"5", "0", "0", "0"})
                buttonNamed(w.digitButtons, QString::fromLatin1(d))->click();
            w.btnBack->click();
            QCOMPARE(w.edtMoney->text(), QStringLiteral("500"));
            ids.clear();
            QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
            QCOMPARE(ids, QStringList{"1154"});
            QVERIFY(w.Started);
            shiftId = golPub->ShiftId;
        }
        QVERIFY(shiftId > 0);
        // The running shift is kept in three places: the registry, golPub->ShiftId and the
        // S_PosClass row. They must agree after the start and are checked again after the
        // handover.
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QString::number(shiftId));
        QCOMPARE(textOf(db, "SELECT PosID FROM S_PosClass WHERE Aut_ID = ?", {shiftId}), kStation);
        QCOMPARE(moneyOf(db, "SELECT InMoney FROM S_PosClass WHERE Aut_ID = ?", {shiftId}), Money::fromInt(500));

        // Two bills: cash with 20 back, then a bank card.
        const Paid first = payAt(bill0, QStringLiteral("A01"), QStringLiteral("现金"), Money::fromInt(20));
        QVERIFY2(first.closed, qPrintable(ids.join(',') + " | " + rec.messages.join(" | ")));
        const QString bill1 = orderAt(db, QStringLiteral("A02"));
        QVERIFY(!bill1.isEmpty());
        // No overpayment is passed, so received equals receivable and the card has no change.
        const Paid second = payAt(bill1, QStringLiteral("A02"), QStringLiteral("银行卡"));
        QVERIFY(second.closed);
        // The change is stored with the bill itself, which is what lets the cash total be reduced
        // by it later.
        QCOMPARE(moneyOf(db, "SELECT Return FROM XFMaster WHERE BNo = ?", {bill0}), Money::fromInt(20));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE ClassID = ?", {shiftId}), 2);

        // The handover window shows the two; a third bill is closed while it is open.
        const QString bill2 = orderAt(db, QStringLiteral("A03"));
        QVERIFY(!bill2.isEmpty());
        TFrmBasePosClass w(db, golPub->clock(), *golPub);
        w.OperatorId = golPub->OperatorId;
        w.OperatorName = golPub->OperatorName;
        w.ProgramFolder = dir.path();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The same window class as at the start, but with a shift running it shows the second tab
        // instead.
        QVERIFY(!w.bsSkinPageControl1->isTabVisible(0));
        QVERIFY(w.bsSkinPageControl1->isTabVisible(1));
        QCOMPARE(w.bsSkinPageControl1->tabText(1), QStringLiteral("   【交班】     午班"));
        QCOMPARE(w.bsSkinSpeedButton1->text(), QStringLiteral("交班确认"));
        QCOMPARE(w.dbAut_ID->text(), QString::number(shiftId));
        const Money twoBills = first.receivable + second.receivable;
        QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("收单总数:  2")));
        // The amount to hand over includes the float: with two bills of 80 each it would be 500 +
        // 160 = 660.
        QCOMPARE(w.lblMoney->text(), (Money::fromInt(500) + twoBills).toPlainString());

        // Closed behind the open window, whose figures were just checked with two bills. The
        // handover has to count it all the same.
        const Paid third = payAt(bill2, QStringLiteral("A03"), QStringLiteral("现金"));
        QVERIFY(third.closed);
        const Money takings = twoBills + third.receivable;

        ids.clear();
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        // Exactly these two messages in this order; the showMessage hook answers yes to both.
        QCOMPARE(ids, (QStringList{"1161", "1158"}));
        QVERIFY(w.HandedOver);

        // Stored: all three bills, the shift ended, the station's shift gone.
        QCOMPARE(intOf(db, "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {shiftId}), 1);
        // The stored total covers three bills, so it must be worked out at confirmation and not
        // taken from the figures shown when the window opened.
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {shiftId}), takings);
        // Zero stands for no shift, in the registry as text and in golPub as a number.
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QStringLiteral("0"));
        QCOMPARE(golPub->ShiftId, 0);

        // The ticket, printed once after the commit, holds the committed figures.
        QCOMPARE(out.files.size(), 1);
        const QString text = pdfText(out.files.first());
        QVERIFY2(text.contains(QStringLiteral("收银交班单")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("班 次 号:%1").arg(shiftId)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("当班机器:") + kStation), qPrintable(text));
        // Text extracted from a PDF can differ in spacing, so one or two spaces before the count
        // are accepted.
        QVERIFY2(text.contains(QStringLiteral("收单总数: 3")) || text.contains(QStringLiteral("收单总数:  3")),
                 qPrintable(text));
        QVERIFY2(text.contains(takings.toPlainString()), qPrintable(takings.toPlainString() + "\n" + text));
        QVERIFY2(text.contains(QStringLiteral("应交金额:") + (Money::fromInt(500) + takings).toPlainString()),
                 qPrintable(text));
        // Cash less the 20 given back, the card as paid.
        const Money cash = first.received - first.change + third.receivable;
        QVERIFY2(text.contains(QStringLiteral("现金:")) && text.contains(cash.toPlainString()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("银行卡:")) && text.contains(second.receivable.toPlainString()),
                 qPrintable(text));
    }

    // The lookup by number behind the administrator gate: a shift handed over
    // before is shown, and its confirmation only prints the ticket again.
    void handedOverShiftOnlyReprints()
    {
        // Left over from the other test otherwise, and the first comparison below expects a single
        // id.
        ids.clear();
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("PosClass.rmf")));
        TestDb t(TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        QTemporaryDir pdfDir;
        PdfOutput out;
        out.folder = pdfDir.path();
        PrintOutput::install(&out);
        // A marker for the station's own running shift. Reprinting an old shift must not reset it,
        // unlike a real handover, which writes 0.
        QVERIFY(Registry::write(QStringLiteral("HDClass"), QStringLiteral("77")));
        // The learning set's morning shift, handed over with the card-paid bill.
        const int done = intOf(db, "SELECT MIN(Aut_ID) FROM S_PosClass WHERE isFinish = 1");
        QVERIFY(done > 0);
        // The end time is compared as text with the value read after the reprint, so a rewritten
        // date shows up. The total is kept for the same purpose.
        const QString endBefore = textOf(db, "SELECT CAST(EndDate AS VARCHAR(30)) FROM S_PosClass WHERE Aut_ID = ?", {done});
        const Money gathBefore = moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {done});
        // A bill stamped with it since: a rewrite would show.
        QVERIFY(db.exec("UPDATE XFMaster SET ClassID = ?, GathTotal = 999, isFinish = 1 WHERE BNo = 'LX0001'", {done}));

        TFrmBasePosClass w(db, golPub->clock(), *golPub);
        w.OperatorId = golPub->OperatorId;
        w.OperatorName = golPub->OperatorName;
        w.ProgramFolder = dir.path();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // No shift is loaded at first, so the one found later can only come from the lookup by
        // number.
        QVERIFY(!w.Shift);

        // Closed gate: nothing opens.
        gateOpens = false;
        // Double-clicking the station label asks the gate, and the number box stays hidden while
        // the gate says no.
        QTest::mouseDClick(w.lblIP, Qt::LeftButton);
        QVERIFY(w.Edit1->isHidden());
        gateOpens = true;
        QTest::mouseDClick(w.lblIP, Qt::LeftButton);
        QVERIFY(w.Edit1->isVisible());
        QVERIFY(w.bsSkinPageControl1->isTabVisible(1));

        // A number without a shift gives a message and leaves Shift empty, so the window stays
        // ready for another try.
        w.Edit1->setText(QStringLiteral("4711"));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        QCOMPARE(ids, QStringList{"1490"});
        QVERIFY(!w.Shift);

        w.Edit1->setText(QString::number(done));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        QVERIFY(w.Shift && w.Shift->finished);
        QCOMPARE(w.bsSkinSpeedButton1->text(), QStringLiteral("交班确认"));
        // The station comes from the stored shift, not from kStation, so a reprint names the till
        // where the shift was worked.
        QCOMPARE(w.dbPosID->text(), QStringLiteral("192.168.1.10"));

        ids.clear();
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        QVERIFY(ids.isEmpty());   // no question, no "handed over"
        // Confirming a finished shift must not report a handover, or a caller would take the
        // station's running shift as ended.
        QVERIFY(!w.HandedOver);
        QCOMPARE(out.files.size(), 1);
        QCOMPARE(textOf(db, "SELECT CAST(EndDate AS VARCHAR(30)) FROM S_PosClass WHERE Aut_ID = ?", {done}), endBefore);
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {done}), gathBefore);
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QStringLiteral("77"));

        // The designer gets the template (made when missing) and the ticket text.
        QString designed, shownText;
        // Replaces the designer window and records what it would receive: the template path and
        // the ticket text of the loaded shift.
        TFrmBasePosClass::openDesigner = [&](QWidget *, const QString &file, const QString &ticket) {
            designed = file;
            shownText = ticket;
        };
        // The template copied at the start is deleted, so the file found after the click must have
        // been made by the window.
        QVERIFY(QFile::remove(w.ticketFile()));
        w.cbPrint->click();
        QCOMPARE(designed, w.ticketFile());
        QVERIFY(QFileInfo::exists(w.ticketFile()));
        QVERIFY(shownText.contains(QStringLiteral("班 次 号:%1").arg(done)));
        // out is a local object, so it is uninstalled before it goes out of scope.
        PrintOutput::install(nullptr);
    }
};

ZQ_TEST_MAIN(TestPosClassWindow)
#include "tst_db_posclasswindow.moc"
