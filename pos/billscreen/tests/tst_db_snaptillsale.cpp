// One sale through the whole till, as a cashier makes it: Snaptill's start
// screen on the learning set, the login, three dishes (one a set meal with a
// choice) touched on the bill screen, cash with change. Then everything the
// sale leaves behind: the stored rows, the receipt, the customer display's last
// words on a pseudo-terminal, the drawer's bytes, and the kitchen jobs the
// print server makes of the lines.
#include "CanYinPublic.h"
#include "Clock.h"
#include "Db.h"
#include "FrmBaseLogin.h"
#include "FrmBasePosBill.h"
#include "FrmBaseTaoCanBOM.h"
#include "FrmMainKC.h"
#include "IniFile.h"
#include "LoginService.h"
#include "Messenger.h"
#include "Passwords.h"
#include "PrintHelpers.h"
#include "PrintServer.h"
#include "PtyPair.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "TillDM.h"
#include "TillScreens.h"
#include "WindowDriving.h"
#include "ZqTest.h"
#include "BillScreenCore.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using namespace zq;
using namespace zq::pos;
using zqtest::whenModal;

namespace {

// The printer: every printed report becomes a PDF file in the folder.
struct PdfOutput : zq::core::PrintOutput {
    // Has to be set before the first print, as every path starts with it.
    QString folder;
    QStringList files;
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &r, const QString &) override
    {
        // Numbers follow the exports that succeeded: with one file in the list the next is
        // print2.pdf.
        const QString f = folder + QStringLiteral("/print%1.pdf").arg(files.size() + 1);
        if (!r.exportPdf(f))
            return false;
        files << f;
        return true;
    }
};

// Reads a receipt back as text through pdftotext, whose "-" argument means standard output. The
// test skips itself when the tool is not installed.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Loads the whole file before changing one key of the KCset section, so the rest of the copied
// settings is written back too. Use it after PosSet.ini is copied and before the till starts.
void setting(zqtest::TestAppDir &dir, const QString &key, const QString &value)
{
    zq::IniFile ini(dir.file("PosSet.ini"));
    ini.load();
    ini.setValue("KCset", key, value);
    ini.save();
}

// Finds a dish by the code in its button's hint, not by its caption. The match is exact, so "03"
// does not hit "0302"; without a match the result is nullptr.
QPushButton *menuButton(TFrmBasePosBill *f, const QString &hint)
{
    for (QPushButton *b : f->dishButtons())
        if (b->property("hint").toString() == hint)
            return b;
    return nullptr;
}

} // namespace

class TestSnaptillSale : public QObject {
    Q_OBJECT

private slots:
    // The order matters: files, database and global hooks are prepared first, then the start
    // screen runs the sale inside nested modal dialogs, and only after it has closed are the
    // traces examined. The print server comes last because it works on the lines the sale stored.
    void cashSaleWithChange()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini") && dir.copyFromBuild("skins")
                && dir.copyFromBuild("rep"));
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        zqtest::PtyPair pty;
        QVERIFY2(pty.ok(), qPrintable(pty.error()));
        // COM1 leads to a pseudo-terminal whose other end the test reads, and LPT1 to an ordinary
        // file, so the output of display and drawer can be compared byte by byte.
        dir.writeFile("ports.ini", "[ports]\nCOM1=" + pty.portPath().toUtf8() + "\nLPT1="
                                       + dir.file("lpt1.out").toUtf8() + "\n");
        dir.touch("Money1.txt");
        setting(dir, "KMonitor", "7");
        setting(dir, "KMonitorPort", "0");
        setting(dir, "MoneyBox", "1");
        setting(dir, "print", "1");
        setting(dir, "PrintBill", "false");

        Db &db = t.db();
        QVERIFY(db.exec("UPDATE S_Option SET isCFPrint = 1"));
        // Clears any sample user with this id, so the cashier's name, password and rights are
        // exactly the ones inserted next.
        QVERIFY(db.exec("DELETE FROM B_User WHERE UserID = ?", {QStringLiteral("020")}));
        // The database gets the hash, while the login below types the plain password.
        QVERIFY(db.exec("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight) VALUES (?, ?, ?, ?, ?)",
                        {QStringLiteral("020"), QStringLiteral("收银甲"), 3, passwords::hash(QStringLiteral("pw")), 3}));

        TDM dm;
        // Two namespaces each keep their own pointer to the data module. Both must name the same
        // object, and both are reset at the end because it is local.
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zqtest::RecordingMessenger rec;
        zq::core::Messenger::install(&rec);
        // The throttle is one shared instance; clearing it keeps earlier login attempts from
        // holding up this one.
        zq::core::LoginThrottle::instance().clear();
        PdfOutput pdf;
        pdf.folder = dir.path();
        zq::core::PrintOutput::install(&pdf);
        // The start screen creates its bill screen through this replaceable factory, which here
        // supplies the real form.
        TillScreens::billScreen() = [](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
            return new TFrmBasePosBill(pub, parent);
        };
        // Noon today, given to both the start screen and the print server, so that sale and
        // kitchen jobs share one time.
        FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};

        QStringList told;
        QString billNo;
        bool sold = false;
        {
            TFrmMainKC frame(dm, clock);
            // Ending the program becomes a no-op, so the test process lives on to check the
            // results.
            frame.endProgram = [] {};
            // Whatever path the till passes, it gets the test database that the later queries
            // read.
            frame.openDatabase = [&t](Db &d, const QString &, QString *) { return d.open(t.params()); };
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QVERIFY(frame.FormShow());
            frame.Timer2->stop();

            // Both answers are registered before the click on the start screen, because that
            // single click runs login and sale to their end before it returns.
            whenModal<TFrmBaseLogin>([](TFrmBaseLogin *l) {
                QTest::keyClicks(l->Edit1, QStringLiteral("020"));
                QTest::keyClick(l->Edit1, Qt::Key_Return);
                QTest::keyClicks(l->Edit2, QStringLiteral("pw"));
                QTest::keyClick(l->Edit2, Qt::Key_Return);
            });
            whenModal<TFrmBasePosBill>([&](TFrmBasePosBill *f) {
                // Messages are collected instead of shown, as a message box would halt the sale.
                // The list has to be empty afterwards.
                f->core().tellUser = [&told](const QString &text, QWidget *) { told << text; };
                QTest::mouseClick(menuButton(f, "0602"), Qt::LeftButton);   // 劲脆鸡排堡 19
                QTest::mouseClick(menuButton(f, "0607"), Qt::LeftButton);   // 薯条 11
                QTest::mouseClick(f->bsSkinSpeedButton23, Qt::LeftButton);  // 套餐
                // Registered before the set meal is touched, since that touch opens the dialog.
                whenModal<TFrmBaseTaoCanBOM>([](TFrmBaseTaoCanBOM *d) {
                    // The burger and fries come with it; the drink is the choice.
                    for (int i = 0; i < 200 && d->grdChosen->rowCount() == 0; ++i)
                        QTest::qWait(10);
                    for (int r = 0; r < d->grdItems->rowCount(); ++r)
                        if (d->grdItems->item(r, 1) && d->grdItems->item(r, 1)->text().contains(QStringLiteral("冰雪碧")))
                            d->grdItems->setCurrentCell(r, 0);
                    d->btnSelect->click();
                    d->btnOrder->click();
                });
                QTest::mouseClick(menuButton(f, "03"), Qt::LeftButton);     // 香辣鸡腿堡套餐 32
                // 19 + 11 + 32 = 62; the chosen drink adds nothing to the price of the set meal.
                QCOMPARE(f->lblTotal1->text(), QStringLiteral("62"));
                QTest::mouseClick(f->sbtSave, Qt::LeftButton);
                QCOMPARE(f->bsSkinPageControl2->currentIndex(), 2);
                // The 100 key pays a bill of 62, which leaves 38 as change.
                QTest::mouseClick(f->findChild<QPushButton *>("payKey_100"), Qt::LeftButton);
                QTest::mouseClick(f->bsSkinSpeedButton30, Qt::LeftButton);
                // Number and outcome are copied out while the form exists; accept() then closes it
                // and lets the outer click return.
                billNo = f->lastBillNumber();
                sold = f->DBCtrlGrid1->count() == 0 && !billNo.isEmpty();
                f->accept();
            });
            QTest::mouseClick(frame.bsSkinSpeedButton1, Qt::LeftButton);
        }
        TillScreens::billScreen() = nullptr;
        zq::core::PrintOutput::install(nullptr);
        QVERIFY2(sold, qPrintable(told.join('|') + rec.messages.join('|')));
        QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));

        // Stored: the head paid with change, its lines (set-meal head and members), every payment way.
        const auto head = db.firstRow("SELECT Aut_ID, Total, GathTotal, Return, X_ID, isFinish FROM XFMaster WHERE BNo = ?",
                                      {billNo});
        QVERIFY(head);
        QCOMPARE(Money::fromDb(head->value(1)), Money::fromInt(62));
        QCOMPARE(Money::fromDb(head->value(2)), Money::fromInt(100));
        QCOMPARE(Money::fromDb(head->value(3)), Money::fromInt(38));
        QCOMPARE(head->value(4).toString(), QStringLiteral("前台快餐"));
        const qint64 id = head->value(0).toLongLong();
        // Two single dishes, the set-meal head and its three members (burger, fries, drink) make
        // six lines.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {id})->toInt(), 6);
        // Each way of paying gets a row, but only the one used carries an amount.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ? AND PTotal IS NOT NULL", {id})->toInt(), 1);
        QVERIFY(db.scalar("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {id})->toInt()
                == db.scalar("SELECT COUNT(*) FROM B_PayWay")->toInt());

        // The receipt: number, the cashier, dishes, total.
        QCOMPARE(pdf.files.size(), 1);
        const QString receipt = pdfText(pdf.files.first());
        QVERIFY2(receipt.contains(billNo), qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("收银:收银甲")), qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("劲脆鸡排堡")) && receipt.contains(QStringLiteral("香辣鸡腿堡套餐")),
                 qPrintable(receipt));
        QVERIFY2(receipt.contains(QStringLiteral("62")), qPrintable(receipt));

        // The display's last words: the change.
        const QByteArray shown = pty.readAll(500);
        // Earlier prices were sent to the same terminal, so just the end of the output is
        // compared.
        QVERIFY2(shown.endsWith(QByteArray("\x1B\x51\x42") + "Return: 38.00\r"), shown.toHex(' ').constData());

        // The drawer got the bytes of Money1.txt.
        QCOMPARE(dir.readFile("lpt1.out"), QByteArray("\x1B\x70\x00\x3C\xFF", 5));

        // The print server turns the released lines into kitchen jobs.
        zq::kitchenprint::FakeSpoolerWatch spooler;
        // The server is given a printer list from memory and a recording printer, so no real
        // spooler or device takes part.
        spooler.setPrinters({QStringLiteral("PDF")});
        zq::kitchenprint::RecordingTicketPrinter printer;
        zq::kitchenprint::PrintServer server(db, clock, spooler, printer);
        server.readSetting = [](const QString &) { return QString(); };
        server.ArrangeKitchenJobs();
        QStringList jobs;
        db.eachRow("SELECT C_Name FROM S_PrintList ORDER BY Aut_ID", {}, [&](const QSqlQuery &q) {
            jobs << q.value(0).toString();
        });
        // Looks for the two single dishes wherever they stand, leaving room for the jobs of the
        // set meal.
        QVERIFY2(jobs.contains(QStringLiteral("劲脆鸡排堡")), qPrintable(jobs.join('|')));
        QVERIFY2(jobs.contains(QStringLiteral("薯条")), qPrintable(jobs.join('|')));

        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
};

ZQ_TEST_MAIN(TestSnaptillSale)
#include "tst_db_snaptillsale.moc"
