// The receipt a cashier hands over, on the learning set: printed after the close
// on an 80 mm roll with the shop, the bill, each line's real unit price, the
// totals, every payment way used and the change. Without a printer the cashier
// is told so in Chinese and gets the preview, and "打印收款单" saves it as PDF.
#include "CanYinPublic.h"
#include "DM.h"
#include "DineIn.h"
#include "FrmBaseSelChuPin.h"
#include "FrmGath.h"
#include "FrmPrintDesign.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "PrintHelpers.h"
#include "QuantityEdit.h"
#include "Report.h"
#include "RecordingMessenger.h"
#include "ReportPreview.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::RoadStation;
using zqtest::whenModal;
using zqtest::TestDb;

namespace {
// Questions are answered yes and kept among the messages.
struct Recorder : zqtest::RecordingMessenger {
    Recorder() : RecordingMessenger(QuestionsAmongMessages) {}
};

// The printer of the till: every printed report becomes a PDF; the preview is
// recorded. Without a printer (hasPrinter false) nothing may be printed.
struct TillOutput : PrintOutput {
    QString folder;
    bool printer = true;
    QStringList printed;   // PDF files
    QStringList previewed; // PDF files of what the preview showed
    void preview(zq::printing::Report &r, const QString &, QWidget *) override
    {
        const QString f = folder + QStringLiteral("/preview%1.pdf").arg(previewed.size() + 1);
        if (r.exportPdf(f))
            previewed << f;
    }
    bool print(zq::printing::Report &r, const QString &) override
    {
        if (!printer)
            return false;
        const QString f = folder + QStringLiteral("/receipt%1.pdf").arg(printed.size() + 1);
        if (!r.exportPdf(f))
            return false;
        printed << f;
        return true;
    }
    bool hasPrinter() const override { return printer; }
};

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &file)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// Page width in millimetres, from pdfinfo's "Page size: w x h pts".
double pageWidthMm(const QString &file)
{
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    return m.hasMatch() ? m.captured(1).toDouble() * 25.4 / 72.0 : -1;
}

QPushButton *buttonNamed(const QList<QPushButton *> &buttons, const QString &text)
{
    for (QPushButton *b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// The line of the text holding all the parts, in that order.
bool hasLine(const QString &text, const QStringList &parts)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        int at = 0;
        bool all = true;
        for (const QString &p : parts) {
            at = line.indexOf(p, at);
            if (at < 0) {
                all = false;
                break;
            }
            at += p.size();
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace

class TestReceipt : public QObject {
    Q_OBJECT
    Recorder rec;
    QStringList ids;

    // The learning set: A01 for 4, two 拍黄瓜 at 12 and one 椒盐濑尿虾 at 138, with 8
    // tea (2 a guest): 170 to pay. Returns the bill number; the bill's Aut_ID in *billId.
    QString orderAtA01(RoadStation &s, qint64 *billId)
    {
        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.guests = 4;
        const OpenTableResult opened = OpenTable::openTable(s.dm.DBCon, golPub->clock(), *golPub,
                                                            {golPub->OperatorId, golPub->OperatorName}, req);
        if (opened.outcome != OpenTableResult::Outcome::Opened)
            return QString();
        TFrmBaseSelChuPin f(s.dm.DBCon, golPub->clock(), *golPub, golPub->OperatorName);
        f.BillAutId = int(opened.billId);
        f.BillNo = opened.billNo;
        f.TableCode = QStringLiteral("A01");
        f.show();
        if (!QTest::qWaitForWindowExposed(&f))
            return QString();
        if (f.cbBillMan->isVisible())
            f.cbBillMan->setCurrentIndex(1);
        if (!f.addDishByCode(QStringLiteral("0101")) || !f.addDishByCode(QStringLiteral("0204")))
            return QString();
        f.setCurrentLine(0);
        f.edtAmount->setText(QStringLiteral("2"));
        QTest::keyClick(f.edtAmount, Qt::Key_Return);
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        if (!f.Saved)
            return QString();
        *billId = opened.billId;
        return opened.billNo;
    }

    // Pays 100 by bank card and the rest plus 20.50 in cash, and closes.
    static void payAndClose(TFrmGath *w, bool *closed)
    {
        QString typed;
        TFrmGath::inputText = [&typed](QWidget *, const QString &, const QString &, const QString &) {
            return std::optional<QString>(typed);
        };
        typed = QStringLiteral("100");
        buttonNamed(w->payButtons, QStringLiteral("银行卡"))->click();
        typed = (w->receivable() - Money::fromInt(100) + *Money::parse(u"20.5")).toPlainString();
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        w->cbtGath->click();
        *closed = w->isClosed();
    }

    // What every receipt of the bill shows.
    void checkReceipt(const QString &file, const QString &billNo)
    {
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        // For a look by eye: ZQ_RECEIPT_PDF names where to keep a copy.
        if (!qEnvironmentVariableIsEmpty("ZQ_RECEIPT_PDF")) {
            QFile::remove(qEnvironmentVariable("ZQ_RECEIPT_PDF"));
            QFile::copy(file, qEnvironmentVariable("ZQ_RECEIPT_PDF"));
        }
        QCOMPARE(qRound(pageWidthMm(file)), 80);
        const QString text = pdfText(file);
        for (const QString &part : {QStringLiteral("好再来酒楼"), QStringLiteral("收款单"), billNo,
                                    QStringLiteral("A01"), QStringLiteral("系统管理员")})
            QVERIFY2(text.contains(part), qPrintable(part + "\n" + text));
        // Each line: name, then quantity, unit, its real unit price and amount.
        QVERIFY2(text.contains(QStringLiteral("拍黄瓜")), qPrintable(text));
        QVERIFY2(hasLine(text, {"2", "例", "12.00", "24.00"}), qPrintable(text));
        QVERIFY2(hasLine(text, {"1", "斤", "138.00", "138.00"}), qPrintable(text));
        // Totals, the ways paid (and no way left at nought), the change.
        QVERIFY2(hasLine(text, {"茶位费", "8.00"}), qPrintable(text));
        QVERIFY2(hasLine(text, {"应收金额", "170.00"}), qPrintable(text));
        QVERIFY2(hasLine(text, {"银行卡", "100.00"}), qPrintable(text));
        QVERIFY2(hasLine(text, {"现金", "90.50"}), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("支付宝")), qPrintable(text));
        QVERIFY2(hasLine(text, {"实收", "190.50", "找赎", "20.50"}), qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("poppler-utils is not installed");
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            ids << id;
            return true;
        };
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        PrintOutput::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }

    void printedAfterTheClose()
    {
        rec.messages.clear();
        ids.clear();
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("rep/999")));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        registerDineInModules();
        qint64 billId = 0;
        const QString billNo = orderAtA01(s, &billId);
        QVERIFY2(!billNo.isEmpty(), qPrintable(rec.messages.join(" | ")));

        QTemporaryDir pdfDir;
        TillOutput out;
        out.folder = pdfDir.path();
        PrintOutput::install(&out);
        bool closed = false;
        whenModal<TFrmGath>([&](TFrmGath *w) {
            payAndClose(w, &closed);
            w->sbtQuit->click();
        });
        TFrmGath::openChecked(nullptr, billNo, QStringLiteral("A01"));
        PrintOutput::install(nullptr);
        QVERIFY2(closed, qPrintable(ids.join(',') + " | " + rec.messages.join(" | ")));
        QCOMPARE(out.printed.size(), 1);
        QVERIFY(out.previewed.isEmpty());
        checkReceipt(out.printed.first(), billNo);
    }

    void withoutPrinterPreviewAndPdf()
    {
        rec.messages.clear();
        ids.clear();
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("rep/999")));
        QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        registerDineInModules();
        qint64 billId = 0;
        const QString billNo = orderAtA01(s, &billId);
        QVERIFY2(!billNo.isEmpty(), qPrintable(rec.messages.join(" | ")));

        QTemporaryDir pdfDir;
        TillOutput out;
        out.folder = pdfDir.path();
        out.printer = false;
        PrintOutput::install(&out);
        const QString saved = pdfDir.filePath(QStringLiteral("saved.pdf"));
        bool closed = false;
        QStringList printDialogMessages;
        whenModal<TFrmGath>([&](TFrmGath *w) {
            payAndClose(w, &closed);
            // "打印收款单": the print dialog previews the receipt; printing says there is
            // no printer and keeps the dialog; the preview saves the PDF.
            whenModal<TFrmPrintDesign>([&](TFrmPrintDesign *d) {
                const int before = int(rec.messages.size());
                QTest::mouseClick(d->btnPrint, Qt::LeftButton);
                printDialogMessages = rec.messages.mid(before);
                const bool stillOpen = d->isVisible();
                whenModal<QFileDialog>([&](QFileDialog *fd) {
                    fd->selectFile(saved);
                    static_cast<QDialog *>(fd)->accept();
                });
                QTest::mouseClick(d->Preview->btnPdf, Qt::LeftButton);
                if (stillOpen)
                    d->reject();
            });
            QTest::mouseClick(w->bsSkinSpeedButton1, Qt::LeftButton);
            w->sbtQuit->click();
        });
        TFrmGath::openChecked(nullptr, billNo, QStringLiteral("A01"));
        PrintOutput::install(nullptr);
        QVERIFY2(closed, qPrintable(ids.join(',') + " | " + rec.messages.join(" | ")));

        // After the close: the Chinese message, then the preview of the receipt.
        const QString noPrinter = Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1354"));
        QVERIFY(noPrinter.contains(QStringLiteral("打印机")));
        QVERIFY2(rec.messages.contains(noPrinter), qPrintable(rec.messages.join(" | ")));
        QVERIFY(out.printed.isEmpty());
        QCOMPARE(out.previewed.size(), 1);
        checkReceipt(out.previewed.first(), billNo);

        // The print dialog told why it could not print, and its preview gave the PDF.
        const QString cannotPrint = Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1355"));
        QCOMPARE(printDialogMessages, QStringList{cannotPrint});
        checkReceipt(saved, billNo);
    }
};

ZQ_TEST_MAIN(TestReceipt)
#include "tst_db_receipt.moc"
