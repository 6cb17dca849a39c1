// What the kitchen is told of lines changed after ordering: a ticket carries
// what is left to cook, return and void tickets and notices say which they are
// and where the dish came from, and more dishes on a line go out as a new
// order's would. Tickets are rendered to PDF with the shipped templates.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "LineTakeOff.h"
#include "Money.h"
#include "Options.h"
#include "PrintServer.h"
#include "Report.h"
#include "TableBill.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

// Every ticket as a PDF, kept as the text pdftotext reads from it.
struct PdfTicketPrinter : TicketPrinter {
    struct Ticket {
        QString printer, templateFile, text;
    };
    QString folder;
    QList<Ticket> tickets;

    bool print(printing::Report &report, const QString &printer, QString *error, QString *) override
    {
        const QString pdf = folder + QStringLiteral("/ticket%1.pdf").arg(tickets.size());
        if (!report.exportPdf(pdf)) {
            if (error)
                *error = report.errorString();
            return false;
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        tickets.append({printer, QFileInfo(report.fileName()).fileName(), QString::fromUtf8(p.readAllStandardOutput())});
        return true;
    }
    Ticket of(const QString &templateFile) const
    {
        for (const Ticket &t : tickets)
            if (t.templateFile == templateFile)
                return t;
        return {};
    }
};

// A fish cooked by the hot kitchen (slot 1, printer "Hot", numbers "H…") and
// the cold kitchen (slot 3, "Cold", its counter at 6); bill B1 at table A01
// with two fish released to the kitchen. The floor printer is "Floor".
struct Kitchen {
    zqtest::TestDb t;
    zqtest::TestAppDir app;
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
    FakeSpoolerWatch spooler;
    PdfTicketPrinter printer;
    core::Options options;
    std::unique_ptr<PrintServer> server;
    qint64 hot = 0, cold = 0, fish = 0, bill = 0, line = 0;

    Db &db() { return t.db(); }
    qint64 insert(const char *sql, const QVariantList &values)
    {
        return zqtest::insertId(db(), QString::fromUtf8(sql), values);
    }
    bool setUp()
    {
        if (!t.ok())
            return false;
        printer.folder = app.path();
        spooler.setPrinters({QStringLiteral("Hot"), QStringLiteral("Cold"), QStringLiteral("Floor")});
        server = std::make_unique<PrintServer>(db(), clock, spooler, printer);
        server->readSetting = [](const QString &k) {
            return k == QLatin1String("DLPrint") ? QStringLiteral("Floor") : QString();
        };
        hot = insert("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo, PPrex) VALUES (?,?,?,?,?)",
                     {"热菜", "Hot", "Cold", 0, "H"});
        cold = insert("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo, PPrex) VALUES (?,?,?,?,?)",
                      {"凉菜", "Cold", "Hot", 6, ""});
        const qint64 category = insert("INSERT INTO B_ChuPinType (ID, TName) VALUES (?,?)", {"01", "主菜"});
        fish = insert("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID) VALUES (?,?,?)",
                      {"001", "清蒸鱼", category});
        const qint64 strategy = insert(
            "INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID, MName, MRmark, MPrint, TB_Aut_ID, TName, "
            "TRmark, TPrint) VALUES (?,?,?,?,?,?,?,?,?,?)",
            {fish, "001", hot, "热菜", "走快", "格式一", cold, "凉菜", "配料", "格式二"});
        bill = insert("INSERT INTO XFMaster (BNo, R_ID, R_Name, Remark, OpenUser, X_ID, X_Date) VALUES (?,?,?,?,?,?,?)",
                      {"B1", "A01", "一号台", "不要辣", "王", "88", dates::toDb(clock.now())});
        line = insert("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, SPrice, "
                      "YPrice, Total, TypeName, isPrint, PrintType, XDate, Operator) "
                      "VALUES (?,?,?,?,?,?,?,?,?,?,?,1,0,?,?)",
                      {bill, 1, fish, "001", "清蒸鱼", "份", "2", "50", "50", "100", "点单", dates::toDb(clock.now()),
                       "李"});
        return hot > 0 && cold > 0 && category > 0 && fish > 0 && strategy > 0 && bill > 0 && line > 0;
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return db().scalar(sql, values).value_or(QVariant());
    }
    // The jobs of the line as the kitchen reads them, in queue order.
    QList<QSqlRecord> jobs()
    {
        QList<QSqlRecord> out;
        db().eachRow(QStringLiteral("SELECT * FROM S_PrintList WHERE XFMasterAut_ID = ? AND SelPrint = 0 "
                                    "ORDER BY Aut_ID"),
                     {bill}, [&out](const QSqlQuery &q) { out << q.record(); });
        return out;
    }
};

bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

class TstDbKitchenChanges : public QObject {
    Q_OBJECT
private slots:
    // A ticket made after part of the line was returned or voided carries what
    // is left to cook; a line sent back whole makes no ticket and takes no number.
    void ticketCarriesWhatIsLeftToCook_data()
    {
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QString>("voided");
        QTest::addColumn<QString>("toCook");   // empty: no ticket
        QTest::newRow("untouched") << "0" << "0" << "2";
        QTest::newRow("partly returned") << "1" << "0" << "1";
        QTest::newRow("partly voided") << "0" << "0.5" << "1.5";
        QTest::newRow("returned and voided") << "0.5" << "1" << "0.5";
        QTest::newRow("returned whole") << "2" << "0" << "";
        QTest::newRow("voided whole") << "0" << "2" << "";
    }
    void ticketCarriesWhatIsLeftToCook()
    {
        QFETCH(QString, returned);
        QFETCH(QString, voided);
        QFETCH(QString, toCook);
        Kitchen k;
        QVERIFY(k.setUp());
        QVERIFY(k.db().exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = ?, FeiAmount = ? WHERE Aut_ID = ?"),
                            {zqtest::money(returned).toDb(), zqtest::money(voided).toDb(), k.line}));
        k.server->ArrangeKitchenJobs();

        // Arranged either way: it is not picked up again.
        QCOMPARE(k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {k.line}).toInt(), 3);
        const QList<QSqlRecord> jobs = k.jobs();
        if (toCook.isEmpty()) {
            QVERIFY(jobs.isEmpty());
            QCOMPARE(k.scalar(QStringLiteral("SELECT CBNo FROM B_DepartMentChuPin WHERE Aut_ID = ?"), {k.cold}).toInt(), 6);
            QVERIFY(k.scalar(QStringLiteral("SELECT CNo FROM XFDetail WHERE Aut_ID = ?"), {k.line}).toString().isEmpty());
            return;
        }
        QCOMPARE(jobs.size(), 2);   // hot and cold kitchen
        for (const QSqlRecord &j : jobs)
            QCOMPARE(Money::fromDb(j.value(QStringLiteral("Amount"))), zqtest::money(toCook));
    }

    // Return and void reach the dish's kitchen (change ticket) and the floor
    // (notice), each headed by its word, with the table, the bill number and
    // the line's kitchen ticket numbers.
    void changeTicketsSayWhatHappened_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("other");   // the other word: never on these tickets
        QTest::newRow("return") << int(dinein::TakeOffKind::Return) << QStringLiteral("退菜") << QStringLiteral("作废");
        QTest::newRow("void") << int(dinein::TakeOffKind::Void) << QStringLiteral("作废") << QStringLiteral("退菜");
    }
    void changeTicketsSayWhatHappened()
    {
        QFETCH(int, kind);
        QFETCH(QString, word);
        QFETCH(QString, other);
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        Kitchen k;
        QVERIFY(k.setUp());
        k.server->ArrangeKitchenJobs();
        // The kitchen tickets were printed: only the change is left to print.
        QVERIFY(k.db().exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 2")));
        k.options.ZFZHCB = true;
        k.options.BFTDL = true;
        dinein::TakeOffRequest req;
        req.billId = k.bill;
        req.lineId = k.line;
        req.kind = dinein::TakeOffKind(kind);
        req.quantity = Money::fromInt(1);
        req.reason = QStringLiteral("经理同意");
        req.operatorName = QStringLiteral("收银员");
        const dinein::TakeOffResult r = dinein::LineTakeOff::Apply(k.db(), k.clock, k.options, req);
        QVERIFY2(r.ok() && r.ticketQueued && r.noticeQueued, qPrintable(r.error + r.messageId));

        k.server->RunJobCycle();
        const auto change = k.printer.of(QStringLiteral("StopBill.rmf"));
        const auto notice = k.printer.of(QStringLiteral("DLTCPrint.rmf"));
        QCOMPARE(change.printer, QStringLiteral("Hot"));
        QCOMPARE(notice.printer, QStringLiteral("Floor"));
        for (const QString &text : {change.text, notice.text}) {
            QVERIFY2(text.contains(word), qPrintable(text));
            QVERIFY2(!text.contains(other), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("A01")) && text.contains(QStringLiteral("一号台")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("B1")), qPrintable(text));
            // The line's kitchen ticket numbers: hot H001, cold 007.
            QVERIFY2(text.contains(QStringLiteral("H001;007")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("清蒸鱼")), qPrintable(text));
        }
    }

    // More fish in the table bill's line editor after the tickets were made:
    // the increase is cooked as a new order is, by both kitchens.
    void raisedLineIsCookedLikeANewOrder()
    {
        Kitchen k;
        QVERIFY(k.setUp());
        k.server->ArrangeKitchenJobs();
        const QList<QSqlRecord> ordered = k.jobs();
        QCOMPARE(ordered.size(), 2);

        dinein::TableBillService service(k.db(), k.clock, k.options, QStringLiteral("收银员"));
        const dinein::TableBillResult r =
            service.saveLine({k.bill, k.line, QStringLiteral("份"), QStringLiteral("3"), QString(), QString(), 0, QString()});
        QVERIFY2(r.ok(), qPrintable(r.error + r.messageId));
        QCOMPARE(r.ticketsQueued, 2);
        // The print server has nothing more to arrange for the line.
        k.server->ArrangeKitchenJobs();
        const QList<QSqlRecord> all = k.jobs();
        QCOMPARE(all.size(), 4);
        for (int i = 0; i < 2; ++i) {
            const QSqlRecord &was = ordered.at(i);
            const QSqlRecord &more = all.at(i + 2);
            for (const char *c : {"B_ChuPinAut_ID", "No", "R_ID", "R_Name", "C_ID", "C_Name", "Unit", "SPrice", "YPrice",
                                  "BNo", "TName", "fjRemark", "SelPrint", "X_ID", "OpenUser", "Operator", "JGWay",
                                  "Remark", "PrintName", "SPrintName", "PrintModel", "PrintType", "Printorder"})
                QVERIFY2(was.value(QLatin1String(c)) == more.value(QLatin1String(c)),
                         qPrintable(QStringLiteral("%1: %2 / %3")
                                        .arg(QLatin1String(c), was.value(QLatin1String(c)).toString(),
                                             more.value(QLatin1String(c)).toString())));
            QCOMPARE(Money::fromDb(more.value(QStringLiteral("Amount"))), Money::fromInt(1));
        }
        // Numbered on from each kitchen's counter, added to the line's numbers.
        QCOMPARE(all.at(2).value(QStringLiteral("CNo")).toString(), QStringLiteral("H002"));
        QCOMPARE(all.at(3).value(QStringLiteral("CNo")).toString(), QStringLiteral("008"));
        QCOMPARE(k.scalar(QStringLiteral("SELECT CNo FROM XFDetail WHERE Aut_ID = ?"), {k.line}).toString(),
                 QStringLiteral("H001;007;H002;008;"));
    }
};

ZQ_TEST_MAIN(TstDbKitchenChanges)
#include "tst_db_kitchenchanges.moc"
