// The bill screen's takeaway side: the telephone box's calls show the caller's
// last name, "送餐" stores the bill unpaid through the address form (plate or
// "送餐" in X_ID), an empty bill opens dispatch and settlement.
#include "BillScreenFixture.h"
#include "DeliveryForms.h"
#include "ErrorBill.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QInputDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>

#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "Registry.h"

using namespace zq::pos;
using billtest::Screen;
using billtest::Station;

namespace {

// Plays the telephone box: a client on its own thread connects to the named local socket and
// writes the lines in order. The calling thread waits for it, so the receiving form handles the
// data only when the test next runs its event loop, which is why callers follow up with
// QTRY_COMPARE. A failed connection is silent here and shows up as that comparison timing out.
void sendLines(const QString &socket, const QList<QByteArray> &lines)
{
    std::thread writer([&] {
        QLocalSocket s;
        s.connectToServer(socket);
        if (!s.waitForConnected(5000))
            return;
        for (const QByteArray &l : lines)
            s.write(l);
        s.flush();
        // flush() may leave bytes buffered, and this thread has no event loop to send them later,
        // so the wait finishes the job before the socket closes.
        s.waitForBytesWritten(5000);
        s.disconnectFromServer();
    });
    // The thread holds references to both parameters, so it must end before this function returns.
    writer.join();
}

// Puts an earlier delivery into the database without any form, as the history that the caller
// look-up searches. The bill has just a head number and one placeholder line; name and phone are
// what the tests read back. The result is whether the order was stored, so callers can stop at
// once.
bool storeDelivery(Station &s, const QString &number, const QString &phone, const QString &name)
{
    PosBill b;
    b.hasHead = true;
    b.head.BNo = number;
    PosBillLine l;
    l.C_ID = QStringLiteral("X");
    l.C_Name = QStringLiteral("X");
    b.lines << l;
    DeliveryContext c;
    c.appPath = s.dir.path();
    return DeliveryOrders::SaveDeliveryOrder(s.t.db(), s.clock, b, c, name, QStringLiteral("地址"), phone).stored();
}

// Makes every insert into the delivery table fail, on either engine, until undone.
bool breakDeliveryTable(zq::Db &db, bool broken)
{
    const bool lite = db.engine() == zq::Engine::SQLite;
    // SQLite drops a trigger by name alone, while PostgreSQL also wants its table.
    if (!broken)
        return db.execRaw(lite ? QStringLiteral("DROP TRIGGER provoked") : QStringLiteral("DROP TRIGGER provoked ON XFSongCan"));
    // ABORT turns the insert into an error that the saving code receives like any other database
    // failure.
    if (lite)
        return db.execRaw(QStringLiteral("CREATE TRIGGER provoked BEFORE INSERT ON XFSongCan BEGIN"
                                         " SELECT RAISE(ABORT, 'provoked'); END"));
    // A PostgreSQL trigger can only call a function, so the function has to exist first. Undoing
    // drops the trigger and leaves the function, which OR REPLACE allows to be created again.
    return db.execRaw(QStringLiteral("CREATE OR REPLACE FUNCTION provoked_fail() RETURNS trigger LANGUAGE plpgsql"
                                     " AS $$ BEGIN RAISE EXCEPTION 'provoked'; END $$"))
        && db.execRaw(QStringLiteral("CREATE TRIGGER provoked BEFORE INSERT ON XFSongCan FOR EACH ROW EXECUTE FUNCTION"
                                     " provoked_fail()"));
}

// The printer: every printed report becomes a PDF file in the folder.
struct PdfOutput : zq::core::PrintOutput {
    // Set this before installing the object, since print() builds its paths from it.
    QString folder;
    // Paths of the reports exported so far, in print order. Its size both numbers the next file
    // and tells a test how many receipts came out.
    QStringList files;
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &r, const QString &) override
    {
        // The first report becomes print1.pdf, the second print2.pdf. A failed export is not added
        // to the list, so its number is used again.
        const QString f = folder + QStringLiteral("/print%1.pdf").arg(files.size() + 1);
        if (!r.exportPdf(f))
            return false;
        files << f;
        return true;
    }
};

// The final "-" sends the text to standard output, where it is read as UTF-8. If the tool does not
// run, the result is empty and the caller's contains() checks fail.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Answers the address form with a customer.
void addressNext()
{
    // Call this before the click that opens the form: the click does not return until the modal
    // form has closed, so the answer has to be waiting already.
    zqtest::whenModal<TFrmBaseSongCan>([](TFrmBaseSongCan *f) {
        f->Edit1->setText("13500000000");
        f->Edit2->setText("新华书店");
        f->Edit3->setText("吴女士");
        f->btnOk->click();
    });
}

} // namespace

class TestBillScreenDelivery : public QObject {
    Q_OBJECT

private slots:
    void callerEvents()
    {
        Station s;
        QVERIFY(s.ok);
        // The process id keeps test runs going on at the same time from sharing one socket.
        const QString socket = QStringLiteral("zq-billscreen-caller-%1").arg(QCoreApplication::applicationPid());
        s.dir.writeFile("devices.ini", ("[CallerId]\nSocket=" + socket + "\n").toUtf8());
        QVERIFY(storeDelivery(s, "SC1", "13800000001", "李女士"));
        // Same number as SC1 but a later order under another name, so the look-up has to pick the
        // most recent one.
        QVERIFY(storeDelivery(s, "SC2", "13800000001", "王先生"));
        Screen sc(s);

        sendLines(socket, {"5\t11\t0\t0\t0\t0\n", "5\t21\t13800000001\tA\tB\t0\n", "5\t22\t#\t0\t0\t0\n"});
        QTRY_COMPARE(sc.form.bsSkinStatusPanel3->text(), QString("UBOX_HANDLE->5++eventID->22+35+0+0+0"));
        QCOMPARE(sc.form.bsSkinEdit1->text(), QString("13800000001"));
        QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString("王先生"));

        // A new number empties the name.
        sendLines(socket, {"5\t21\t13912345678\t\t\t0\n"});
        // Only the number is waited for. The name panel is compared straight away, so the look-up
        // has to happen together with the change of text.
        QTRY_COMPARE(sc.form.bsSkinEdit1->text(), QString("13912345678"));
        QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString());
        // Typed by hand: the same look-up.
        sc.form.bsSkinEdit1->setText("13800000001");
        QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString("王先生"));
    }

    // A voice modem chosen in the settings, on a port of ports.ini (a socat
    // pty pair): its caller lines show the number and the last name.
    void modemCaller()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        Station s;
        QVERIFY(s.ok);
        const QString modemSide = s.dir.file("modem-side");
        const QString port = s.dir.file("modem-port");
        QProcess socat;
        // socat joins two pseudo-terminals: what the test writes to modem-side, the till reads
        // from modem-port. Raw mode without echo keeps the line endings unchanged and sends
        // nothing back.
        socat.start(QStringLiteral("socat"), {"pty,raw,echo=0,link=" + modemSide, "pty,raw,echo=0,link=" + port});
        QVERIFY(socat.waitForStarted(3000));
        // A started process has not necessarily created its links yet, so opening the modem side
        // waits for both.
        QTRY_VERIFY(QFile::exists(modemSide) && QFile::exists(port));
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        const int fd = ::open(QFile::encodeName(modemSide).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        // The setting names COM7, and ports.ini turns that into the pseudo-terminal's path. Both
        // are in place before the Screen is built.
        QVERIFY(zq::Registry::write("CallerId", "modem") && zq::Registry::write("CallerIdPort", "COM7"));
        s.dir.writeFile("ports.ini", ("[ports]\nCOM7=" + port + "\n").toUtf8());
        QVERIFY(storeDelivery(s, "SC1", "13800000001", "王先生"));
        {
            // The inner block destroys the Screen before the descriptor is closed and socat is
            // stopped, so the form never sees its line vanish.
            Screen sc(s);
            // The modem reports its own NAME, WANG, yet the panel must show the name from the
            // stored delivery with this number.
            const QByteArray call = "RING\r\nDATE = 1218\r\nTIME = 1057\r\nNMBR = 13800000001\r\nNAME = WANG\r\n";
            QVERIFY(::write(fd, call.constData(), size_t(call.size())) == call.size());
            QTRY_COMPARE(sc.form.bsSkinEdit1->text(), QString("13800000001"));
            QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString("王先生"));
        }
        ::close(fd);
        socat.terminate();
        socat.waitForFinished(3000);
    }

    void deliveryThroughAddressForm_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("xId");
        QTest::newRow("no plate") << "" << "送餐";
        QTest::newRow("plate 18") << "18" << "18";
    }
    void deliveryThroughAddressForm()
    {
        QFETCH(QString, plate);
        QFETCH(QString, xId);
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        // Typed before the order so that the address form has a number to take over.
        sc.form.bsSkinEdit1->setText("13600000000");
        QVERIFY(sc.touch("0101"));
        QVERIFY(sc.touch("0105"));
        // Read now, because storing the delivery empties the bill.
        const zq::Money total = sc.model().receivable();
        QVERIFY(total.sign() > 0);
        sc.form.Edit2->setText(plate);
        // Stays false both when the form never opens and when it opens without the caller's
        // number.
        bool shown = false;
        zqtest::whenModal<TFrmBaseSongCan>([&](TFrmBaseSongCan *f) {
            shown = f->Edit1->text() == QLatin1String("13600000000");
            f->Edit2->setText("滨江花园5栋");
            f->Edit3->setText("周先生");
            f->btnOk->click();
        });
        sc.form.sbtSongCan->click();
        QVERIFY(shown);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFSongCan WHERE Tel = '13600000000' AND CName = '周先生'"), 1);
        // The test does not know the bill number, so it reaches the head through the telephone
        // number. The count of 1 just checked makes the inner query give a single row.
        const auto h = s.t.db().firstRow("SELECT X_ID, isFinish, Total, XFTotal FROM XFMaster WHERE Aut_ID ="
                                         " (SELECT XFMasterAut_ID FROM XFSongCan WHERE Tel = '13600000000')");
        QVERIFY(h && !h->isEmpty());
        QCOMPARE(h->value(0).toString(), xId);
        QCOMPARE(h->value(1).toInt(), 0);
        QCOMPARE(zq::Money::fromDb(h->value(2)), total);
        QCOMPARE(zq::Money::fromDb(h->value(3)), total);
        // Unpaid means more than isFinish 0: no payment rows may exist either.
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID ="
                             " (SELECT XFMasterAut_ID FROM XFSongCan WHERE Tel = '13600000000')"),
                 0);
        // A stored delivery leaves the screen ready for the next customer, with neither lines nor
        // number.
        QVERIFY(sc.model().bill().lines.isEmpty());
        QCOMPARE(sc.form.bsSkinEdit1->text(), QString());
    }

    // The delivery receipt, one per bill or one per line, tells the rider whom
    // to bring it to and names the cashier who took the order.
    void deliveryReceiptNamesTheCustomer_data()
    {
        QTest::addColumn<QString>("printBill");
        QTest::addColumn<int>("receipts");
        QTest::newRow("one per bill") << "false" << 1;
        // Two dishes are touched below, hence two receipts when each line gets its own.
        QTest::newRow("one per line") << "true" << 2;
    }
    void deliveryReceiptNamesTheCustomer()
    {
        QFETCH(QString, printBill);
        QFETCH(int, receipts);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        Station s({{QStringLiteral("print"), QStringLiteral("1")}, {QStringLiteral("PrintBill"), printBill}});
        QVERIFY(s.ok);
        PdfOutput pdf;
        pdf.folder = s.dir.path();
        zq::core::PrintOutput::install(&pdf);
        {
            Screen sc(s);
            sc.form.bsSkinEdit1->setText("13600000000");
            QVERIFY(sc.touch("0101"));
            QVERIFY(sc.touch("0105"));
            zqtest::whenModal<TFrmBaseSongCan>([](TFrmBaseSongCan *f) {
                f->Edit2->setText("滨江花园5栋");
                f->Edit3->setText("周先生");
                f->btnOk->click();
            });
            sc.form.sbtSongCan->click();
            QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        }
        // The hook points at a local object. The Screen is gone by now, so no further receipt can
        // arrive.
        zq::core::PrintOutput::install(nullptr);
        QCOMPARE(pdf.files.size(), receipts);
        for (const QString &file : std::as_const(pdf.files)) {
            const QString text = pdfText(file);
            for (const QString &part : {QStringLiteral("客户:周先生"), QStringLiteral("电话:13600000000"),
                                        QStringLiteral("地址:滨江花园5栋"), QStringLiteral("收银:收银甲")})
                QVERIFY2(text.contains(part), qPrintable(part + "\n" + text));
        }
    }

    // A delivery whose save fails stays on screen and leaves two error files;
    // once the fault is gone the clock panel brings the bill back from them
    // and "送餐" stores it.
    void failedDeliveryRestored()
    {
        Station s;
        QVERIFY(s.ok);
        QString number;
        zq::Money total;
        const QDir folder(ErrorBill::folder(s.dir.path()));
        QVERIFY(breakDeliveryTable(s.t.db(), true));
        {
            Screen sc(s);
            QVERIFY(sc.touch("0101"));
            QVERIFY(sc.touch("0105"));
            // Number and amount are taken while the bill is open; they later identify the error
            // files and prove that the restored bill is the same one.
            number = sc.model().bill().head.BNo;
            total = sc.model().receivable();
            addressNext();
            sc.form.sbtSongCan->click();
            QCOMPARE(s.told, QStringList{"保存收款时，程序出错！"});
            QCOMPARE(sc.form.DBCtrlGrid1->count(), 2);
        }
        // The folder lists names in order, and "." sorts before "D", so the head file comes first.
        QCOMPARE(folder.entryList(QDir::Files), (QStringList{number + ".xml", number + "Detail.xml"}));
        // The trigger blocks only XFSongCan, so a missing XFMaster row shows that the head is not
        // kept when the delivery row fails.
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFMaster WHERE BNo = ?", {number}), 0);

        QVERIFY(breakDeliveryTable(s.t.db(), false));
        // The earlier error message would otherwise fail the checks that nothing was reported.
        s.told.clear();
        // A new Screen knows nothing of the old bill, so its lines can come only from the error
        // files.
        Screen sc(s);
        zqtest::whenModal<QInputDialog>([number](QInputDialog *d) {
            d->setTextValue(number);
            d->accept();
        });
        QTest::mouseDClick(sc.form.bsSkinStatusPanel2, Qt::LeftButton);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(sc.form.DBCtrlGrid1->count(), 2);
        QCOMPARE(sc.model().receivable(), total);
        addressNext();
        sc.form.sbtSongCan->click();
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFSongCan WHERE BNo = ? AND CName = '吴女士'", {number}), 1);
        const auto h = s.t.db().firstRow("SELECT X_ID, isFinish, Total FROM XFMaster WHERE BNo = ?", {number});
        QVERIFY(h && !h->isEmpty());
        QCOMPARE(h->value(0).toString(), QString("送餐"));
        QCOMPARE(h->value(1).toInt(), 0);
        QCOMPARE(zq::Money::fromDb(h->value(2)), total);
        // Once the restored bill is stored its error files must be gone, or it could be brought
        // back a second time.
        QVERIFY(folder.entryList(QDir::Files).isEmpty());
    }

    // With no dish touched, the same button opens the dispatch form instead of the address form.
    // The callback only notes that it came up and leaves it again.
    void emptyBillOpensDispatch()
    {
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        bool opened = false;
        zqtest::whenModal<TFrmBaseSongCanJS>([&](TFrmBaseSongCanJS *f) {
            opened = true;
            f->btnExit->click();
        });
        sc.form.sbtSongCan->click();
        QVERIFY(opened);
    }

    void withoutPaymentRightRefused()
    {
        Station s;
        QVERIFY(s.ok);
        // This right still lets dishes be touched; the refusal comes at the delivery button,
        // before a row is written.
        s.pub->PosRight = 1;
        Screen sc(s);
        QVERIFY(sc.touch("0101"));
        sc.form.sbtSongCan->click();
        QCOMPARE(s.told, QStringList{"你没有操作此功能的权限！"});
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFSongCan"), 0);
    }
};

ZQ_TEST_MAIN(TestBillScreenDelivery)
#include "tst_db_billscreendelivery.moc"
