// The till's receipts and kitchen tickets, printed as PDF from a stored bill:
// one receipt per bill or per line, the ways paid by, ticket numbers running
// over lines, templates and portions, nothing in practice mode, the reprint of
// the last bill, failures reported and logged, and the template designer that
// rewrites only the template it opens.
#include "Db.h"
#include "DbValues.h"
#include "Options.h"
#include "PosReceipts.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace zq;
using namespace zq::pos;
using zqtest::money;

namespace {

// Every printed report becomes a PDF; a printer that is off refuses.
struct PdfOutput : core::PrintOutput {
    // Shop sets this before it installs the output, so the PDFs land in the test's program folder.
    QString folder;
    // False makes print refuse before anything is exported, so a refused report leaves neither a
    // file nor a title behind.
    bool printerOn = true;
    // Grows together with titles, one entry per successful export and in printing order;
    // kitchenTickets compares that order too.
    QStringList files;
    QStringList titles;
    void preview(printing::Report &, const QString &, QWidget *) override {}
    bool print(printing::Report &r, const QString &title) override
    {
        if (!printerOn)
            return false;
        // The number follows from the files kept so far, padded to three digits: out001.pdf, then
        // out002.pdf. A failed export adds nothing to files, so the next report takes the same
        // number again.
        const QString f = folder + QStringLiteral("/out%1.pdf").arg(files.size() + 1, 3, 10, QLatin1Char('0'));
        if (!r.exportPdf(f))
            return false;
        files << f;
        titles << title;
        return true;
    }
};

// Runs pdftotext with "-" as its target, which sends the text to stdout, and waits up to 30
// seconds. -layout keeps the printed arrangement, so words on one row come out together. If the
// tool cannot start the result is empty, which is why tests that read text ask havePdfText first.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Tests that read printed text skip without the tool; those that only count files or check results
// run either way.
bool havePdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// One dish of a test sale. Amount and price are decimal texts parsed by money(), so a part portion
// such as "0.5" can be given.
struct Line {
    QString name;
    QString amount;
    QString price;
    // Stored as XFDetail.isKCPrint. 1 keeps the line out of the kitchen: kitchenTickets stores 可乐
    // with 1 and expects no ticket that names it.
    int kcPrint;
};

Money lineTotal(const Line &l)
{
    // Both raw values carry the factor Scale, so their product carries it twice and one division
    // takes it out again: 2 portions at 9 give 18, 0.5 at 7 gives 3.5.
    return Money::fromRaw(money(l.amount).raw() * money(l.price).raw() / Money::Scale);
}

// A stored sale on the shop's database, the shipped templates in the program folder.
struct Shop {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    PdfOutput out;
    core::Options options;
    ReceiptSettings settings;

    Shop()
    {
        // QFile::copy creates no folders, so the path has to exist first. The tests delete and
        // overwrite these copies, never the shipped templates.
        QDir().mkpath(dir.file("rep/Tillbay"));
        for (int n = 188; n <= 192; ++n) {
            const QString name = QStringLiteral("/%1.rmf").arg(n);
            QFile::copy(QStringLiteral(ZQ_TILLBAY_TEMPLATES) + name, dir.file("rep/Tillbay") + name);
        }
        out.folder = dir.path();
        core::PrintOutput::install(&out);
        options.CompanyName = QStringLiteral("好味快餐店");
        // Receipts are on by default; kitchen tickets stay off until a test sets a chupin flag.
        settings.print = QStringLiteral("1");
    }
    // Runs before the members are destroyed, so no pointer to a dead PdfOutput stays installed.
    ~Shop() { core::PrintOutput::install(nullptr); }
    Db &db() { return t.db(); }

    // Stores a finished bill with its lines and payment rows and returns the XFMaster key. The
    // customer hands over 5 more than the total, so a bill of 49.50 has GathTotal 54.50 and Return
    // 5.00. The member can be given by client key, by code or not at all; an empty code is stored
    // as NULL.
    qint64 sale(const QString &billNo, const QList<Line> &lines, qint64 clientId = 0, const QString &memberCode = {})
    {
        // The head row carries the total, so the lines are summed before any row is inserted.
        Money total;
        for (const Line &l : lines)
            total += lineTotal(l);
        const qint64 id = zqtest::insertId(
            db(),
            "INSERT INTO XFMaster (BNo, X_Date, OpenUser, X_ID, Total, XFTotal, GathTotal, Return, isFinish, CAut_ID,"
            " V_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)",
            {billNo, QDateTime(QDate(2026, 12, 17), QTime(12, 30)), QStringLiteral("张三"), QStringLiteral("A18"),
             total.toDb(), total.toDb(), (total + Money::fromInt(5)).toDb(), Money::fromInt(5).toDb(), clientId,
             memberCode.isEmpty() ? QVariant() : QVariant(memberCode)});
        int no = 0;
        for (const Line &l : lines) {
            // Braced values are evaluated from left to right, so ++no has taken effect when the
            // dish code is built: the first line gets No 1 and code D1.
            zqtest::insertId(db(),
                             "INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, SPrice, Price,"
                             " Total, isKCPrint, XDate) VALUES (?, ?, ?, ?, '份', ?, ?, ?, ?, ?, ?)",
                             {id, ++no, QStringLiteral("D%1").arg(no), l.name, money(l.amount).toDb(),
                              money(l.price).toDb(), money(l.price).toDb(), lineTotal(l).toDb(), l.kcPrint,
                              QDateTime(QDate(2026, 12, 17), QTime(12, 30))});
        }
        // The cash row holds what was handed over, change included, at rate 1: 54.50 for a bill of
        // 49.50.
        zqtest::insertId(db(),
                         "INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                         "VALUES (?, '01', '现金', 1, ?, ?)",
                         {id, (total + Money::fromInt(5)).toDb(), (total + Money::fromInt(5)).toDb()});
        // A way of paying that was not used has NULL in both amounts. receiptPerBill checks that
        // its name stays off the paper.
        zqtest::insertId(db(),
                         "INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                         "VALUES (?, '02', '微信支付', 1, NULL, NULL)",
                         {id});
        return id;
    }

    // Text of each PDF in printing order. Every call runs pdftotext again for each file, so a test
    // that needs several texts should keep the list.
    QStringList texts() const
    {
        QStringList t;
        for (const QString &f : out.files)
            t << pdfText(f);
        return t;
    }
};

// The lines come to 18, 2 x 9 = 18, 6 and 7.50, together 49.50. No name contains another, which
// receiptPerLine needs to tell the receipts apart.
const QList<Line> kFour{{"香辣鸡腿堡", "1", "18", 0}, {"薯条", "2", "9", 0}, {"可乐", "1", "6", 0}, {"蛋挞", "1", "7.5", 0}};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data, if there is one. Each test makes its own Shop, so settings and the list of
// printed files do not carry over. Q_OBJECT in a .cpp file needs the .moc include after the class.
class TestPosReceipts : public QObject {
    Q_OBJECT
private slots:
    // One receipt for the bill: number, plate, dishes, total, the way paid by
    // (not the ways not taken) and the change.
    void receiptPerBill()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        if (!havePdfText())
            QSKIP("pdftotext is not installed");
        const qint64 id = s.sale("KC0001", kFour);
        const ReceiptResult r = PosReceipts::printSale(s.db(), s.dir.path(), id, s.options, s.settings);
        QVERIFY2(r.ok, qPrintable(r.errors.join("; ")));
        QCOMPARE(r.receipts, 1);
        QCOMPARE(r.tickets, 0);
        QCOMPARE(s.out.files.size(), 1);
        const QString text = s.texts().value(0);
        // 49.50 is the total, 54.50 the cash handed over and 5.00 the change.
        for (const char *part : {"好味快餐店", "KC0001", "A18", "香辣鸡腿堡", "薯条", "可乐", "蛋挞", "49.50",
                                 "现金", "54.50", "5.00"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(QString::fromUtf8(part) + "\n" + text));
        QVERIFY2(!text.contains("微信支付"), qPrintable(text));
    }

    // With PrintBill a bill of four lines prints four receipts, each of its line.
    void receiptPerLine()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        if (!havePdfText())
            QSKIP("pdftotext is not installed");
        s.settings.printBill = true;
        const qint64 id = s.sale("KC0002", kFour);
        const ReceiptResult r = PosReceipts::printSale(s.db(), s.dir.path(), id, s.options, s.settings);
        QVERIFY2(r.ok, qPrintable(r.errors.join("; ")));
        QCOMPARE(r.receipts, 4);
        const QStringList texts = s.texts();
        QCOMPARE(texts.size(), 4);
        // Receipt i must name dish i and none of the other three. Checking all 16 pairs catches a
        // missing dish as well as one that slips onto another line's receipt.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                QVERIFY2(texts[i].contains(kFour[j].name) == (i == j), qPrintable(texts[i]));
    }

    // Ticket numbers: the counter runs over every line (a line that is not
    // printed in the kitchen included), on through the enabled templates and
    // the copies of a line; a part portion still gets its ticket.
    void kitchenTickets_data()
    {
        QTest::addColumn<int>("templates");
        QTest::addColumn<bool>("perPortion");
        QTest::addColumn<QStringList>("tickets");   // template suffix : number
        // The sale in kitchenTickets has 可乐 (not for the kitchen), 薯条 x 2 and 蛋挞 x 0.5. 可乐 uses up
        // number 1, so 薯条 gets 2 and 蛋挞 gets 3.
        QTest::newRow("one printer") << 1 << false << QStringList{"一:2", "一:3"};
        // Without tickets per portion the templates share the number of the line: 薯条 is 2 on all
        // three, 蛋挞 is 3.
        QTest::newRow("three printers") << 3 << false << QStringList{"一:2", "二:2", "三:2", "一:3", "二:3", "三:3"};
        // The two portions of 薯条 take 2 and 3; the half portion of 蛋挞 counts as one ticket and
        // takes 4.
        QTest::newRow("one printer per portion") << 1 << true << QStringList{"一:2", "一:3", "一:4"};
        // Each further copy adds one, but the next template starts at the number the previous one
        // ended on. 薯条 runs 2, 3 on the first, 3, 4 on the second and 4, 5 on the third. The next
        // line moves on to 6, which the single ticket of 蛋挞 has on all three.
        QTest::newRow("three printers per portion")
            << 3 << true << QStringList{"一:2", "一:3", "二:3", "二:4", "三:4", "三:5", "一:6", "二:6", "三:6"};
    }

    void kitchenTickets()
    {
        QFETCH(int, templates);
        QFETCH(bool, perPortion);
        QFETCH(QStringList, tickets);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        if (!havePdfText())
            QSKIP("pdftotext is not installed");
        // With the receipt off, each PDF is a kitchen ticket and both patterns below must match in
        // every text.
        s.settings.print = QStringLiteral("0");
        s.settings.chupin1 = true;
        s.settings.chupin2 = templates >= 2;
        s.settings.chupin3 = templates >= 3;
        s.settings.perPortion = perPortion;
        const qint64 id = s.sale("KC0003", {{"可乐", "1", "6", 1}, {"薯条", "2", "9", 0}, {"蛋挞", "0.5", "7", 0}});
        const ReceiptResult r = PosReceipts::printSale(s.db(), s.dir.path(), id, s.options, s.settings);
        QVERIFY2(r.ok, qPrintable(r.errors.join("; ")));
        QCOMPARE(r.receipts, 0);
        QCOMPARE(r.tickets, int(tickets.size()));
        QStringList got;
        // Captures the one character in brackets that tells the templates apart: 一, 二 or 三.
        const QRegularExpression head(QStringLiteral("厨房单\\((.)\\)"));
        const QRegularExpression number(QStringLiteral("第\\s*(\\d+)\\s*张/共\\s*([0-9.]+)\\s*份"));
        for (const QString &text : s.texts()) {
            const auto h = head.match(text);
            const auto n = number.match(text);
            QVERIFY2(h.hasMatch() && n.hasMatch(), qPrintable(text));
            // 1 + 2 + 0.5 = 3.5: the portions of 可乐 count in the total although it gets no ticket.
            QCOMPARE(n.captured(2), QString("3.5"));
            QVERIFY2(!text.contains("可乐"), qPrintable(text));
            got << h.captured(1) + ":" + n.captured(1);
        }
        // A list comparison, so the order counts as well: by line, then by template, then by copy.
        QCOMPARE(got, tickets);
    }

    // Nothing is printed in practice mode; "print" 0 or empty leaves only the
    // receipt out.
    void whatPrints_data()
    {
        QTest::addColumn<QString>("print");
        QTest::addColumn<bool>("practice");
        QTest::addColumn<int>("receipts");
        QTest::addColumn<int>("tickets");
        // The sale has three lines and one kitchen template is on, hence three tickets beside the
        // one receipt.
        QTest::newRow("all") << "1" << false << 1 << 3;
        QTest::newRow("practice mode") << "1" << true << 0 << 0;
        QTest::newRow("no receipt") << "0" << false << 0 << 3;
        QTest::newRow("empty setting") << "" << false << 0 << 3;
    }

    void whatPrints()
    {
        QFETCH(QString, print);
        QFETCH(bool, practice);
        QFETCH(int, receipts);
        QFETCH(int, tickets);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.settings.print = print;
        s.settings.practiceMode = practice;
        s.settings.chupin1 = true;
        const qint64 id = s.sale("KC0004", {{"薯条", "1", "9", 0}, {"可乐", "1", "6", 0}, {"蛋挞", "1", "7", 0}});
        const ReceiptResult r = PosReceipts::printSale(s.db(), s.dir.path(), id, s.options, s.settings);
        QVERIFY(r.ok);
        QCOMPARE(r.receipts, receipts);
        QCOMPARE(r.tickets, tickets);
        // Compares the reported counts with the PDFs really made, so a report that is printed but
        // not counted fails here.
        QCOMPARE(int(s.out.files.size()), receipts + tickets);
    }

    // The reprint finds the bill by its number and prints only its receipt,
    // with its own payment rows.
    void reprintLast()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        if (!havePdfText())
            QSKIP("pdftotext is not installed");
        // Turned on so that a reprint which also made kitchen tickets would show in the counts.
        s.settings.chupin1 = true;
        s.sale("KC0005", {{"薯条", "1", "9", 0}});
        s.sale("KC0006", {{"蛋挞", "2", "7", 0}});
        // KC0005 is not the newest bill, so a reprint that took the latest row instead of the
        // number would fail.
        ReceiptResult r = PosReceipts::reprintLast(s.db(), s.dir.path(), "KC0005", s.options, s.settings);
        QVERIFY(r.ok);
        QCOMPARE(r.receipts, 1);
        QCOMPARE(r.tickets, 0);
        const QString text = s.texts().value(0);
        // 14.00 is the cash handed over for KC0005: 9 plus 5.
        QVERIFY2(text.contains("KC0005") && text.contains("薯条") && text.contains("14.00"), qPrintable(text));
        QVERIFY2(!text.contains("蛋挞"), qPrintable(text));

        // No number, an unknown one, and a text that would match bills only if it became part of
        // the SQL. Each is an ordinary outcome: ok stays true and nothing is printed.
        for (const QString &none : {QString(), QStringLiteral("KC9999"), QStringLiteral("x' OR '1'='1")}) {
            r = PosReceipts::reprintLast(s.db(), s.dir.path(), none, s.options, s.settings);
            QVERIFY(r.ok);
            QCOMPARE(r.receipts, 0);
        }
        s.settings.practiceMode = true;
        QCOMPARE(PosReceipts::reprintLast(s.db(), s.dir.path(), "KC0006", s.options, s.settings).receipts, 0);
        // Still the one PDF of the first reprint; the calls after it added none.
        QCOMPARE(s.out.files.size(), 1);
    }

    // The member of the sale by client key or by member code; none: empty.
    void memberOfTheSale()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        const qint64 client = zqtest::insertId(s.db(), "INSERT INTO B_Client (C_ID, C_Name) VALUES ('V001', '李四')");
        // This bill points to the client by key in CAut_ID; the next one has key 0 and names the
        // client by the code in V_ID.
        const qint64 byId = s.sale("KC0007", {{"薯条", "1", "9", 0}}, client);
        const qint64 byCode = s.sale("KC0008", {{"薯条", "1", "9", 0}}, 0, "V001");
        const qint64 none = s.sale("KC0009", {{"薯条", "1", "9", 0}});
        for (const qint64 id : {byId, byCode, none}) {
            ReceiptData d;
            QVERIFY(PosReceipts::load(s.db(), id, d));
            QVERIFY(d.found);
            const auto vip = d.dataSets.value(PosReceipts::vipSet());
            QCOMPARE(vip.rowCount(), id == none ? 0 : 1);
            if (id != none)
                QCOMPARE(vip.value(0, "C_Name").toString(), QString("李四"));
            // Checked for the sale without a member too: the data set has no rows then but keeps
            // its columns.
            QVERIFY(vip.hasColumn("C_Name"));
        }
        ReceiptData missing;
        // The result is true because the reading itself worked; only found tells that there is no
        // such bill.
        QVERIFY(PosReceipts::load(s.db(), 424242, missing));
        QVERIFY(!missing.found);
    }

    // After the sale is stored a printer that is off, a missing template or a
    // missing bill give a message and a log line; nothing is thrown.
    void failures()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.settings.chupin1 = true;
        const qint64 id = s.sale("KC0010", {{"薯条", "1", "9", 0}});
        s.out.printerOn = false;
        ReceiptResult r = PosReceipts::printSale(s.db(), s.dir.path(), id, s.options, s.settings);
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(QStringLiteral("打印失败")));
        QCOMPARE(r.receipts + r.tickets, 0);

        s.out.printerOn = true;
        // printBill is off, so the receipt needs 189, while the ticket's template is still in
        // place.
        QFile::remove(s.dir.file("rep/Tillbay/189.rmf"));
        r = PosReceipts::printSale(s.db(), s.dir.path(), id, s.options, s.settings);
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(r.receipts, 0);
        QCOMPARE(r.tickets, 1);   // the tickets still print

        r = PosReceipts::printSale(s.db(), s.dir.path(), 424242, s.options, s.settings);
        QVERIFY(!r.ok);
        QVERIFY(!r.message.isEmpty());
        // The log has gathered all three calls: the missing template appears by file name, the
        // missing bill by its key.
        const QString log = QString::fromUtf8(s.dir.readFile("errorlog.ini"));
        QVERIFY2(log.contains("[SnaptillLog]") && log.contains("189.rmf") && log.contains("424242"), qPrintable(log));
    }

    // "..9" opens 189 and writes it back; 188 stays as it was. A missing ticket
    // template is created; one that cannot be read is left alone.
    void designer()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QCOMPARE(PosReceipts::templateForServiceCode("9"), 189);
        QCOMPARE(PosReceipts::templateForServiceCode("8"), 188);
        QCOMPARE(PosReceipts::templateForServiceCode("1"), 190);
        QCOMPARE(PosReceipts::templateForServiceCode("0"), 0);
        const QString t189 = s.dir.file("rep/Tillbay/189.rmf");
        // 189 written compactly: writing it back changes its bytes, not its content.
        printing::Report compact;
        QVERIFY(compact.load(t189));
        s.dir.writeFile("rep/Tillbay/189.rmf", compact.reportTemplate().toXml().replace('\n', ""));
        const QByteArray before188 = s.dir.readFile("rep/Tillbay/188.rmf");
        const QByteArray before189 = s.dir.readFile("rep/Tillbay/189.rmf");
        const qint64 id = s.sale("KC0011", kFour);

        QString message;
        auto *d = PosReceipts::openDesigner(s.db(), s.dir.path(), PosReceipts::templateForServiceCode("9"), s.options,
                                            id, nullptr, &message);
        QVERIFY2(d, qPrintable(message));
        QVERIFY(d->isVisible());
        QCOMPARE(d->report().reportTemplate().bands.size(), compact.reportTemplate().bands.size());
        QCOMPARE(s.dir.readFile("rep/Tillbay/188.rmf"), before188);
        // Opening alone has to write the file, since nothing was edited or closed before this
        // read.
        QVERIFY(s.dir.readFile("rep/Tillbay/189.rmf") != before189);
        printing::Report again;
        QVERIFY(again.load(t189));
        // Both sides are produced by toXml from a loaded template, so line breaks in the files
        // play no part.
        QCOMPARE(again.reportTemplate().toXml(), compact.reportTemplate().toXml());
        // The designer was opened without a parent, so the test deletes it itself.
        delete d;

        QFile::remove(s.dir.file("rep/Tillbay/190.rmf"));
        d = PosReceipts::openDesigner(s.db(), s.dir.path(), 190, s.options, 0, nullptr, &message);
        QVERIFY2(d, qPrintable(message));
        QVERIFY(QFile::exists(s.dir.file("rep/Tillbay/190.rmf")));
        delete d;

        s.dir.writeFile("rep/Tillbay/191.rmf", "not a template");
        d = PosReceipts::openDesigner(s.db(), s.dir.path(), 191, s.options, 0, nullptr, &message);
        QVERIFY(!d);
        QVERIFY(!message.isEmpty());
        // An unreadable file must keep its bytes and not be replaced by a new template.
        QCOMPARE(s.dir.readFile("rep/Tillbay/191.rmf"), QByteArray("not a template"));
        QVERIFY(!PosReceipts::openDesigner(s.db(), s.dir.path(), 5, s.options, 0, nullptr, &message));
    }
};

ZQ_TEST_MAIN(TestPosReceipts)
#include "tst_db_posreceipts.moc"
