// The report window driven as the staff would: opened from the main window's
// report bar, filtered, grouped, charted, exported and drilled into; and what it
// does with errors, empty statements and layouts it has not seen before.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "Dates.h"
#include "FrmGath.h"
#include "FrmMain.h"
#include "FrmRep.h"
#include "GridLayoutStore.h"
#include "MemberModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "ReportChart.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QToolBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

using namespace zq;
using namespace zq::core;
using zq::widgets::DataGrid;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

// Installed by init() in place of the real print output, so a preview is only counted and no paper
// or dialog appears. One instance serves the whole test object and init() does not reset the
// count. The check for exactly one preview therefore relies on no earlier test having previewed
// anything.
struct NoPrinter : PrintOutput {
    int previews = 0;
    void preview(zq::printing::Report &, const QString &, QWidget *) override { ++previews; }
    // Reports success without touching the counter, so previews counts previews alone.
    bool print(zq::printing::Report &, const QString &) override { return true; }
};

// Closed bills of March 2026 (the last paid in its last second) and one paid
// on the first of April.
bool addBills(Db &db)
{
    // Totals are kept as text, so 300.25 reaches the database as written instead of passing
    // through a double.
    struct Bill {
        const char *bno, *rid, *rname;
        int guests;
        const char *total;
        const char *cashier;
        QDateTime paid;
    };
    // The first three bills add up to 480.75 and 12 guests, the figures the footers are checked
    // against. All four numbers contain 260315, so a filter on that text cannot drop the April
    // bill; only the period can.
    const Bill bills[] = {
        {"R26031501", "A01", "大厅一", 4, "100.5", "张三", QDateTime(QDate(2026, 3, 5), QTime(12, 0))},
        {"R26031502", "A01", "大厅一", 2, "80", "李四", QDateTime(QDate(2026, 3, 10), QTime(19, 0))},
        {"R26031503", "B01", "包间一", 6, "300.25", "张三", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))},
        {"R26031504", "B01", "包间一", 3, "55", "张三", QDateTime(QDate(2026, 4, 1), QTime(0, 0))},
    };
    for (const Bill &b : bills) {
        // The opening time X_Date is set one hour before the payment time, so the April bill opens
        // on 31 March at 23:00 and is paid at midnight. isFinish is 1 to satisfy the report's
        // fixed condition. The first insert that fails ends the loop and makes start() fail.
        if (!db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, Total, YTotal, XFTotal, isFinish, "
                                    "GathName, X_Date, GathDate) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)"),
                     {QString::fromUtf8(b.bno), QString::fromUtf8(b.rid), QString::fromUtf8(b.rname), b.guests,
                      QString::fromLatin1(b.total), QString::fromLatin1(b.total), QString::fromLatin1(b.total),
                      QString::fromUtf8(b.cashier), dates::toDb(b.paid.addSecs(-3600)), dates::toDb(b.paid)}))
            return false;
    }
    return true;
}

// Lets the external unzip program write one entry of the archive to its standard output and
// returns those bytes. It waits at most ten seconds. If the program cannot start, the result is
// empty, so the caller first looks whether it is installed.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

} // namespace

// init() installs the global hooks before each test, start() builds the database, station and
// report connection when a test asks for them, and cleanup() takes everything down again. The
// hooks are static and point into this object, which is why they are cleared after each test.
class TestReportWindow : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec;
    NoPrinter printer;
    std::unique_ptr<zqtest::TestAppDir> dir;
    std::unique_ptr<TestDb> tdb;
    std::unique_ptr<RoadStation> station;
    // The 15th of March 2026 is a Sunday. The default period and the period menu are checked
    // against this day, so moving it changes the dates expected in several tests.
    FixedClock clock{QDateTime(QDate(2026, 3, 15), QTime(10, 0))};
    std::unique_ptr<zq::reports::ReportRunner> runner;

    // A station logged in, with its grid file, the bills and the report connection.
    bool start()
    {
        tdb = std::make_unique<TestDb>(TestDb::Schema::WithSample);
        if (!tdb->ok())
            return false;
        // The station gets the address of the clock member, which outlives it because cleanup()
        // destroys the station while the test object still exists.
        station = std::make_unique<RoadStation>();
        if (!station->logIn(*tdb, &clock))
            return false;
        // cleanup() leaves golPub null, so the steps above must have set it again before this line
        // dereferences it.
        golPub->AppPath = dir->path();
        QString error;
        // The station's own grid file goes into the test's temporary directory, so layouts saved
        // by one test do not turn up in the next.
        if (!DatabaseOpener::openStationFile(station->dm.ConDit, dir->file(QStringLiteral("Report/sysDit.db")),
                                             QStringLiteral("21_gridlayouts.sql"), QStringLiteral("dit_Grid"), &error)) {
            qWarning() << error;
            return false;
        }
        // The bills are written over the station's connection, so this has to come after the
        // login.
        if (!addBills(station->dm.DBCon))
            return false;
        runner = std::make_unique<zq::reports::ReportRunner>();
        return runner->open(tdb->params());
    }

    // A report window on the seeded day book (or another definition), prepared
    // as its opener does and shown.
    std::unique_ptr<TFrmRep> window(const QString &sql0 = QString())
    {
        // The runner is dereferenced here, so start() must have succeeded. The caller keeps the
        // window in a local variable; it is gone before cleanup() closes the connections it was
        // given.
        auto w = std::make_unique<TFrmRep>(station->dm.DBCon, &station->dm.ConDit, *runner);
        w->FrmName = QStringLiteral("FrmRep8001");
        w->RName = QStringLiteral("营业流水账");
        w->setWindowTitle(w->RName);
        w->RID = QStringLiteral("R8001");
        // The default statement yields nine columns, the number of layout rows expected once the
        // window has closed. Conditions and order are not part of it; they are given separately
        // below.
        w->SQL0 = sql0.isEmpty() ? QStringLiteral("select BNo, X_Date, R_ID, R_Name, MNum, Total, Pay, GathName, GathDate from XFMaster")
                                 : sql0;
        // The period is measured on the payment time. Measured on X_Date, the bill opened on 31
        // March at 23:00 and paid in April would count as March.
        w->sDate = QStringLiteral("GathDate");
        w->sWhere = QStringLiteral("isFinish=1");
        w->sOrder = QStringLiteral("order by GathDate");
        w->isProce = false;
        // The definition must be complete before the window prepares itself. SQL0 can still be
        // replaced afterwards: the next run takes the new text, which errorsNameTheReport() and
        // emptyStatementEmptiesTheGrid() use.
        w->prepareReport();
        w->show();
        return w;
    }

    // Bill numbers in the order of the result rows, so comparing this list checks the sorting by
    // payment time as well as the selection.
    QStringList bills(const TFrmRep &w)
    {
        QStringList out;
        for (int r = 0; r < w.result()->rowCount(); ++r)
            out << w.result()->value(r, QStringLiteral("BNo")).toString();
        return out;
    }

private slots:
    void init()
    {
        // Assigning a new value empties the recorder but leaves it at the same address, so the
        // pointer installed next stays valid for the whole test.
        rec = zqtest::RecordingMessenger();
        Messenger::install(&rec);
        PrintOutput::install(&printer);
        // Messages shown by id are only recorded, and the caller is told they were shown, so no
        // message box blocks a test.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.messages << id;
            return true;
        };
        dir = std::make_unique<zqtest::TestAppDir>();
    }
    void cleanup()
    {
        // The report connections are closed first, then the hooks are cleared, then the station
        // goes, and the database and directory they worked on go last.
        zq::reports::closeStationReportRunner();
        runner.reset();
        Messenger::install(nullptr);
        PrintOutput::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // These are static members; a function left in them would still be called by the next
        // test, with captures from this one.
        TFrmMain::openReport = nullptr;
        TFrmRep::exportFileName = nullptr;
        station.reset();
        golPub = nullptr;
        DM = nullptr;
        tdb.reset();
        dir.reset();
    }

    // The click at the end blocks while the report window is modal, so the checks are handed to
    // whenModal beforehand and run inside that click. A failed check in there leaves only the
    // lambda, which is why a flag is tested after the click.
    void reportFromTheReportBar()
    {
        QVERIFY(start());
        zq::members::registerReportWindows();
        TFrmMain main;
        QVERIFY(main.FinishStartup());
        // The name has no extension; the export adds .xlsx, as the check for the file shows.
        const QString xlsx = dir->file(QStringLiteral("流水"));
        TFrmRep::exportFileName = [xlsx](QWidget *, int) { return xlsx; };

        bool drove = false;
        QString drilled;
        whenModal<TFrmRep>([&](TFrmRep *w) {
            // Closes the window however the lambda ends. Without it, a failed check would leave
            // the modal loop running and the click would never return.
            const auto done = qScopeGuard([w] { w->close(); });
            // Nothing ran; the shared layout came to the station and shows at once.
            QVERIFY(!w->result()->isOpen());
            // With the clock on 15 March, the period offered is the whole of that month.
            QCOMPARE(w->BeginDate->date(), QDate(2026, 3, 1));
            QCOMPARE(w->EndDate->date(), QDate(2026, 3, 31));
            DataGrid *g = w->DBGrid;
            const int total = g->columnForField(QStringLiteral("Total"));
            QVERIFY(total >= 0);
            QVERIFY(!g->isColumnHidden(total));
            QCOMPARE(g->columnTitle(total), QStringLiteral("应收金额"));
            QCOMPARE(w->filterControls().size(), 4);

            // Filter on the bill number; the period ends with its last second.
            auto *number = qobject_cast<QLineEdit *>(w->filterControls().at(0));
            // Typed in lower case on purpose: the filter has to find R260315 all the same.
            QTest::keyClicks(number, QStringLiteral("r260315"));
            QTest::mouseClick(w->btnFindContent, Qt::LeftButton);
            QVERIFY2(rec.errors.isEmpty(), qPrintable(rec.errors.join('\n')));
            QCOMPARE(bills(*w), (QStringList{"R26031501", "R26031502", "R26031503"}));
            QCOMPARE(g->footerText(total), QStringLiteral("￥480.75"));
            // The footer of the bill number counts rows, while that of the guests adds them: 4 + 2
            // + 6 = 12.
            QCOMPARE(g->footerText(g->columnForField(QStringLiteral("BNo"))), QStringLiteral("3"));
            QCOMPARE(g->footerText(g->columnForField(QStringLiteral("MNum"))), QStringLiteral("12"));

            // Grouped by table: each group closes with its sums.
            w->cbGroup->setCurrentIndex(w->cbGroup->findData(QStringLiteral("R_ID"), Qt::UserRole, Qt::MatchFixedString));
            QCOMPARE(g->groupCount(), 2);
            QCOMPARE(g->groupValue(0).toString(), QStringLiteral("A01"));
            // Table A01 has 100.5 + 80 = 180.5; B01 has the single bill of 300.25.
            QCOMPARE(g->groupSum(0, total), Money::parse(u"180.5").value());
            QCOMPARE(g->groupSum(1, total), Money::parse(u"300.25").value());
            // Three bills and two group footers. Rows 0 and 1 are the bills of A01, row 2 its
            // footer, row 3 the bill of B01 and row 4 its footer. The grand total checked next
            // must not count the footers again.
            QCOMPARE(g->model()->rowCount(), 5);
            QCOMPARE(g->footerText(total), QStringLiteral("￥480.75"));

            // The chart page shows the first entries of both lists at once.
            w->PageControl->setCurrentIndex(1);
            QTest::mouseClick(w->btnVBar, Qt::LeftButton);
            QCOMPARE(w->Chart->cbX->currentText(), QStringLiteral("账单号"));
            QCOMPARE(w->Chart->cbY->currentText(), QStringLiteral("人数"));
            QCOMPARE(w->Chart->seriesCount(), 1);
            QCOMPARE(w->Chart->labels(), (QStringList{"R26031501", "R26031502", "R26031503"}));
            // The guest numbers of the three bills, since the value list starts on 人数 before
            // another column is picked.
            QCOMPARE(w->Chart->values(), (QList<double>{4, 2, 6}));
            w->Chart->cbY->setCurrentIndex(w->Chart->cbY->findText(QStringLiteral("应收金额")));
            QCOMPARE(w->Chart->values(), (QList<double>{100.5, 80, 300.25}));
            QTest::mouseClick(w->btnPie, Qt::LeftButton);
            QVERIFY(w->Chart->kind() == zq::members::ReportChart::Kind::Pie);

            // The classic grid goes to a real workbook: numbers stay numbers.
            w->PageControl->setCurrentIndex(2);
            w->findChild<QAction *>(QStringLiteral("PMExport5"))->trigger();
            QVERIFY(QFile::exists(xlsx + QStringLiteral(".xlsx")));
            // Without unzip on the machine, only the existence of the workbook is checked.
            if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
                const QString sheet = QString::fromUtf8(unzipEntry(xlsx + QStringLiteral(".xlsx"),
                                                                   QStringLiteral("xl/worksheets/sheet1.xml")));
                // Looks in row 2, the first under the headings, for a cell with a style but no
                // type attribute. In a worksheet that means a number; a text cell would carry a t
                // attribute and not match.
                QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"[A-Z]+2\" s=\"\\d+\"><v>100.5</v></c>"))),
                         qPrintable(sheet.left(2000)));
                // The total may stand in any row, so only its value and numeric form are checked.
                QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"[A-Z]+\\d+\" s=\"\\d+\"><v>480.75</v></c>"))));
                const QString styles = QString::fromUtf8(unzipEntry(xlsx + QStringLiteral(".xlsx"), QStringLiteral("xl/styles.xml")));
                QVERIFY(styles.contains(QStringLiteral("0.00")));
            }

            // Print previews the data grid.
            QTest::mouseClick(w->btnPrint, Qt::LeftButton);
            QCOMPARE(printer.previews, 1);

            // Double click on a bill's row opens its checkout; its group footer row opens nothing.
            w->PageControl->setCurrentIndex(0);
            // The handler has to be in place before the double click, which blocks while the
            // checkout is open.
            whenModal<TFrmGath>([&](TFrmGath *gath) {
                drilled = gath->BillNo;
                gath->close();
            });
            const QModelIndex first = g->model()->index(0, total);
            g->setCurrentIndex(first);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(first).center());
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(first).center());
            QCOMPARE(drilled, QStringLiteral("R26031501"));
            // Row 2 is the footer of group A01. No handler waits for a second checkout, and the
            // bill number noted before must still be the same at the end.
            g->setCurrentIndex(g->model()->index(2, total));
            w->OpenBillOfRow();
            drove = true;
        });
        main.ButtonsBarRep->findChild<QToolButton *>(QStringLiteral("rep8001"))->click();
        // Fails if the window never opened or a check inside the lambda ended it early.
        QVERIFY(drove);
        QCOMPARE(drilled, QStringLiteral("R26031501"));

        // Closing kept the columns' positions on the station.
        QList<zq::widgets::GridLayoutRow> rows;
        // Read only after the window has closed, because closing is what saves the positions: one
        // row for each of the nine columns.
        QVERIFY(zq::widgets::GridLayoutStore(station->dm.ConDit).load(QStringLiteral("FrmRep8001"), &rows));
        QCOMPARE(rows.size(), 9);
    }

    // A report's error names the report; the window stays and runs again.
    void errorsNameTheReport()
    {
        QVERIFY(start());
        // The unknown column makes the database reject the statement, which leaves the result
        // closed and without rows.
        auto w = window(QStringLiteral("select BNo, NoSuchColumn from XFMaster"));
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        QCOMPARE(rec.errors.size(), 1);
        QVERIFY(rec.errors.first().contains(QStringLiteral("营业流水账")));
        QVERIFY(!w->result()->isOpen());
        QCOMPARE(w->result()->rowCount(), 0);

        // A number filter that is no number: a message, no run.
        w->SQL0 = QStringLiteral("select BNo, MNum, Total from XFMaster");
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        QCOMPARE(w->result()->rowCount(), 3);
        // The fourth filter is the guest number. Put into the statement as typed, this text would
        // match every bill, so it has to be refused before anything runs.
        QTest::keyClicks(qobject_cast<QLineEdit *>(w->filterControls().at(3)), QStringLiteral("4 or 1=1"));
        QTest::mouseClick(w->btnFindContent, Qt::LeftButton);
        QCOMPARE(rec.errors.size(), 2);
        QVERIFY(rec.errors.last().contains(QStringLiteral("人数")));
        // The rows of the previous run stay, because this time no statement was started.
        QCOMPARE(w->result()->rowCount(), 3);

        // A statement that writes is refused, and nothing changed.
        w->SQL0 = QStringLiteral("delete from XFMaster");
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        QCOMPARE(rec.errors.size(), 3);
        QVERIFY(rec.errors.last().contains(QStringLiteral("营业流水账")));
        QCOMPARE(station->dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM XFMaster WHERE BNo LIKE 'R2603%'"))->toInt(), 4);
    }

    // 查找 ignores the filter bar; an unticked check box still filters.
    void findIgnoresTheFilters()
    {
        QVERIFY(start());
        // Must be written before the window is prepared, since the filter bar is built then. Order
        // 9 places it behind the four existing filters, so it is found at index 4, as a check box.
        QVERIFY(station->dm.DBCon.exec(QStringLiteral("INSERT INTO S_RepFilter (RID, iOrder, FieldName, FieldTitle, DataType) "
                                                      "VALUES ('R8001', 9, 'isGD', '挂单', 6)")));
        QVERIFY(station->dm.DBCon.exec(QStringLiteral("UPDATE XFMaster SET isGD = 1 WHERE BNo = 'R26031502'")));
        auto w = window();
        // No bill number contains this text, so if 查找 used the filter, the list would be empty.
        QTest::keyClicks(qobject_cast<QLineEdit *>(w->filterControls().at(0)), QStringLiteral("nothing"));
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        QCOMPARE(bills(*w), (QStringList{"R26031501", "R26031502", "R26031503"}));
        // The text has to go, as the next button does apply the filters and would find nothing.
        qobject_cast<QLineEdit *>(w->filterControls().at(0))->clear();
        QTest::mouseClick(w->btnFindContent, Qt::LeftButton);
        // The unticked box asks for isGD = 0 and so drops the second bill, the one marked above.
        // Ticked, it leaves only that one.
        QCOMPARE(bills(*w), (QStringList{"R26031501", "R26031503"}));
        QVERIFY(w->MemoFilter->toPlainText().contains(QStringLiteral("isGD = 0")));
        qobject_cast<QCheckBox *>(w->filterControls().at(4))->setChecked(true);
        QTest::mouseClick(w->btnFindContent, Qt::LeftButton);
        QCOMPARE(bills(*w), QStringList{"R26031502"});
    }

    // An empty statement empties the grid instead of keeping the last rows.
    void emptyStatementEmptiesTheGrid()
    {
        QVERIFY(start());
        auto w = window();
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        QCOMPARE(w->result()->rowCount(), 3);
        w->SQL0.clear();
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        // Both the result and the grid's own model must be empty, and no error may be reported: an
        // empty statement is not treated as a failure.
        QCOMPARE(w->result()->rowCount(), 0);
        QCOMPARE(w->DBGrid->model()->rowCount(), 0);
        QVERIFY(rec.errors.isEmpty());
    }

    // A report without any layout: the first run writes one and shows its columns at once.
    void firstRunWithoutLayout()
    {
        QVERIFY(start());
        // The shared layout is deleted before the window is prepared, as it would otherwise be
        // brought over to the station.
        QVERIFY(station->dm.DBCon.exec(QStringLiteral("DELETE FROM dit_Grid WHERE TableName = 'FrmRep8001'")));
        auto w = window(QStringLiteral("select BNo, R_ID, Total from XFMaster"));
        QCOMPARE(w->result()->columnCount(), 0);
        QTest::mouseClick(w->btnFind, Qt::LeftButton);
        QList<zq::widgets::GridLayoutRow> rows;
        QVERIFY(zq::widgets::GridLayoutStore(station->dm.ConDit).load(QStringLiteral("FrmRep8001"), &rows));
        QCOMPARE(rows.size(), 3);
        // Positions count from zero, so the third column has order 2.
        QCOMPARE(rows.at(2).order, 2);
        for (int c = 0; c < 3; ++c)
            QVERIFY(!w->DBGrid->isColumnHidden(c));
        // Total is the only amount among the three columns, so the chart offers it as its value.
        // The name is lowered because only the field matters here, not its spelling.
        QCOMPARE(w->Chart->cbY->currentData().toString().toLower(), QStringLiteral("total"));
        QCOMPARE(w->result()->rowCount(), 3);
    }

    void periodMenuOnTheClock()
    {
        QVERIFY(start());
        auto w = window();
        w->Time1->setTime(QTime(6, 0));
        w->findChild<QAction *>(QStringLiteral("PMTime4"))->trigger();   // 上一周
        // Weeks run from Sunday to Saturday. The clock stands on Sunday the 15th, which already
        // opens a new week, so the previous one is the 8th to the 14th.
        QCOMPARE(w->BeginDate->date(), QDate(2026, 3, 8));
        QCOMPARE(w->EndDate->date(), QDate(2026, 3, 14));
        // The menu changes the dates but keeps the time of day set by hand.
        QCOMPARE(w->Time1->time(), QTime(6, 0));
        w->findChild<QAction *>(QStringLiteral("PMTime5"))->trigger();   // 上一月
        QCOMPARE(w->BeginDate->date(), QDate(2026, 2, 1));
        QCOMPARE(w->EndDate->date(), QDate(2026, 2, 28));
    }
};

ZQ_TEST_MAIN(TestReportWindow)
#include "tst_db_reportwindow.moc"
