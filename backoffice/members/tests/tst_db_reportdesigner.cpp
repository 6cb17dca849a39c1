// The report designer driven as an administrator would: through the gate from
// the status bar, a select report with a filter written, tested, saved,
// exported, deleted, imported back and opened from the report bar.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "Dates.h"
#include "FrmAdminGate.h"
#include "FrmMain.h"
#include "FrmRep.h"
#include "FrmRepDesign.h"
#include "MemberModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "Passwords.h"
#include "RecordingMessenger.h"
#include "ReportResultModel.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QToolBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

// Adds four finished bills whose payment times sit on the edges of March 2026, and stops at the
// first insert that fails.
bool addBills(Db &db)
{
    struct Bill {
        const char *bno, *rid;
        int guests;
        QDateTime paid;
    };
    // D003 is paid in the last second of 31 March and D004 at midnight of 1 April, so a March
    // period must take the first and leave the second.
    const Bill bills[] = {
        {"D001", "A01", 4, QDateTime(QDate(2026, 3, 5), QTime(12, 0))},
        {"D002", "B01", 2, QDateTime(QDate(2026, 3, 10), QTime(19, 0))},
        {"D003", "B01", 6, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))},
        {"D004", "B01", 3, QDateTime(QDate(2026, 4, 1), QTime(0, 0))},
    };
    for (const Bill &b : bills) {
        // The bill opens an hour before it is paid. D004 therefore has X_Date 31 March 23:00 but
        // GathDate 1 April 00:00, and a period applied to the wrong date field would show it.
        if (!db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, Total, isFinish, X_Date, GathDate) "
                                    "VALUES (?, ?, '', ?, 10, 1, ?, ?)"),
                     {QString::fromLatin1(b.bno), QString::fromLatin1(b.rid), b.guests,
                      dates::toDb(b.paid.addSecs(-3600)), dates::toDb(b.paid)}))
            return false;
    }
    return true;
}

// Reads one field of each result row as text, in row order, so one comparison checks both the rows
// and their sorting. The model must not be null.
QStringList column(const zq::reports::ReportResultModel *m, const QString &field)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->value(r, field).toString();
    return out;
}

void setCell(QTableWidget *t, int row, int col, const QString &text)
{
    // The table takes ownership of the new item and drops the one it replaces, so this also works
    // on a cell that has no item yet.
    t->setItem(row, col, new QTableWidgetItem(text));
}

int reportCount(Db &db, const QString &name)
{
    const auto n = db.scalar(QStringLiteral("SELECT count(*) FROM S_Rep WHERE RName = ?"), {name});
    // A query that gives no value counts as -1, so a failure cannot pass for "no such report"
    // where 0 is expected.
    return n ? n->toInt() : -1;
}

} // namespace

// Drives the designer, the gate and the main window through nested modal loops. Each dialog's
// answers are registered before the click that opens it, because that click returns only when the
// dialog is closed. The database, station and application folder are rebuilt for each test and
// released in a fixed order.
class TestReportDesigner : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec;
    std::unique_ptr<zqtest::TestAppDir> dir;
    std::unique_ptr<TestDb> tdb;
    std::unique_ptr<RoadStation> station;
    // The station and the gate get this clock by address, so it must outlive both.
    FixedClock clock{QDateTime(QDate(2026, 3, 15), QTime(10, 0))};

    // Builds database, station, layout file, bills and gate user in that order. On false the parts
    // already built stay in the members for cleanup() to release.
    bool start()
    {
        tdb = std::make_unique<TestDb>(TestDb::Schema::WithSample);
        if (!tdb->ok())
            return false;
        station = std::make_unique<RoadStation>();
        if (!station->logIn(*tdb, &clock))
            return false;
        // Nothing in start() assigns golPub and cleanup() leaves it null, so this line may only
        // follow the station and its login.
        golPub->AppPath = dir->path();
        QString error;
        if (!DatabaseOpener::openStationFile(station->dm.ConDit, dir->file(QStringLiteral("Report/sysDit.db")),
                                             QStringLiteral("21_gridlayouts.sql"), QStringLiteral("dit_Grid"), &error))
            return false;
        // An administrator with a password for the gate.
        return addBills(station->dm.DBCon)
               && station->dm.DBCon.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) "
                                                        "VALUES ('A9', '经理', 1, ?)"),
                                         {passwords::hash(QStringLiteral("pw9"))});
    }

    // Answers the gate with number and password; closes it when refused.
    void answerGate(const QString &number, const QString &password, bool *refused)
    {
        // The answers run after this method has returned, so number and password are captured by
        // copy. The caller's flag is reached through a pointer and must still exist when the gate
        // opens.
        whenModal<TFrmUser1>([=, this](TFrmUser1 *gate) {
            gate->clock = &clock;
            QTest::keyClicks(gate->edtNumber, number);
            QTest::keyClicks(gate->edtPassword, password);
            QTest::mouseClick(gate->btnLogin, Qt::LeftButton);
            // A gate that did not confirm stays open. Without the close its modal loop would go on
            // and the caller's double click would not return.
            if (!gate->Confirmed) {
                *refused = true;
                gate->close();
            }
        });
    }

private slots:
    void init()
    {
        // Messages of an earlier test must not count in this one, since the checks read entries by
        // position.
        rec = zqtest::RecordingMessenger();
        Messenger::install(&rec);
        dir = std::make_unique<zqtest::TestAppDir>();
        QVERIFY(dir->copyFromBuild(QStringLiteral("CYREP.RP")));
    }
    // Runs after a failed test as well. Whatever uses the station is closed first, then the
    // station goes while its database and folder still exist.
    void cleanup()
    {
        zq::reports::closeStationReportRunner();
        Messenger::install(nullptr);
        TFrmMain::openReport = nullptr;
        TFrmMain::openReportDesigner = nullptr;
        // These hooks are static and would otherwise carry this test's file names into the next
        // one.
        TFrmRepDesign::saveFileName = nullptr;
        TFrmRepDesign::openFileName = nullptr;
        station.reset();
        // Both globals are raw pointers, so they are cleared once the station is gone.
        golPub = nullptr;
        DM = nullptr;
        tdb.reset();
        dir.reset();
    }

    // Two main windows are used: the first leads through the gate to the designer, the second
    // shows that the imported report is found at startup.
    void designAReportFromTheStatusBar()
    {
        QVERIFY(start());
        zq::members::registerReportWindows();
        Db &db = station->dm.DBCon;
        const QString exchange = dir->file(QStringLiteral("台号账单"));
        const QString written = exchange + QStringLiteral(".CRF");
        // The name is given without an extension, while the check below looks for the .CRF file,
        // so the export has to add it. Any other proposed name gets an empty answer, and that file
        // would then be missing.
        TFrmRepDesign::saveFileName = [exchange](QWidget *, const QString &proposed) {
            return proposed == QStringLiteral("台号账单") ? exchange : QString();
        };
        TFrmRepDesign::openFileName = [written](QWidget *) { return written; };

        // A failed check inside the callback returns only from the callback. The flag, set on its
        // last line, lets the test itself notice that the steps were not completed.
        bool drove = false;
        whenModal<TFrmRepDesign>([&](TFrmRepDesign *w) {
            // Closes the designer on every way out, also when a check fails halfway; otherwise the
            // modal loop would hold the test.
            const auto done = qScopeGuard([w] { w->close(); });
            QVERIFY(w->GridRep->rowCount() >= 5);
            // MatchFixedString ignores case, which matters because PostgreSQL reports the table
            // name in lower case.
            QVERIFY(w->cbTables->findText(QStringLiteral("XFMaster"), Qt::MatchFixedString) >= 0);

            // A new select report, tested before it is saved.
            QTest::mouseClick(w->btnAdd, Qt::LeftButton);
            QCOMPARE(w->PageControl->currentIndex(), 1);
            QTest::keyClicks(w->edtTag, QStringLiteral("8120"));
            QTest::keyClicks(w->edtRID, QStringLiteral("R8120"));
            w->edtRName->setText(QStringLiteral("台号账单"));
            QTest::keyClicks(w->edtDate, QStringLiteral("GathDate"));
            w->edtClass->setText(QStringLiteral("测试"));
            w->MemoSQL0->setPlainText(QStringLiteral("select BNo, R_ID, MNum from XFMaster"));
            // The condition is written without its "where", while the order text below brings its
            // own "order by".
            w->MemoWhere->setPlainText(QStringLiteral("isFinish=1"));
            w->MemoOrder->setPlainText(QStringLiteral("order by BNo"));
            w->BeginDate->setDate(QDate(2026, 3, 1));
            w->EndDate->setDate(QDate(2026, 3, 31));

            // Saving without the form name is refused with its text; nothing written.
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            // value(0) gives an empty string when nothing was recorded, so a missing message fails
            // the comparison instead of reading past the list.
            QCOMPARE(rec.errors.value(0), QStringLiteral("窗体名称不能为空！"));
            QCOMPARE(reportCount(db, QStringLiteral("台号账单")), 0);
            QTest::keyClicks(w->edtFrmName, QStringLiteral("FrmRep8120"));

            // The layout buttons wait for a run of this grid key.
            QVERIFY(!w->btnSaveWidths->isEnabled());
            QTest::mouseClick(w->btnRun, Qt::LeftButton);
            QVERIFY2(w->MemoLog->toPlainText().isEmpty(), qPrintable(w->MemoLog->toPlainText()));
            // The last second of the last day is in the test, as in the report window.
            QCOMPARE(column(w->result(), QStringLiteral("BNo")), (QStringList{"D001", "D002", "D003"}));
            QVERIFY(w->btnSaveWidths->isEnabled());
            // One more letter makes the key FrmRep8120X, which has not been run. Taking it back
            // restores the key that was run, and the buttons return without a new run.
            QTest::keyClicks(w->edtFrmName, QStringLiteral("X"));
            QVERIFY(!w->btnSaveWidths->isEnabled());
            QTest::keyClick(w->edtFrmName, Qt::Key_Backspace);
            QVERIFY(w->btnSaveWidths->isEnabled());

            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            QCOMPARE(reportCount(db, QStringLiteral("台号账单")), 1);

            // A filter row on the table code, previewed and used.
            w->PageControl->setCurrentIndex(2);
            QTest::mouseClick(w->btnAddFilter, Qt::LeftButton);
            // The report is new, so the added filter is row 0.
            setCell(w->GridFilter, 0, 1, QStringLiteral("R_ID"));
            setCell(w->GridFilter, 0, 2, QStringLiteral("台号"));
            setCell(w->GridFilter, 0, 3, QStringLiteral("1"));
            QTest::mouseClick(w->btnSaveFilter, Qt::LeftButton);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM S_RepFilter WHERE RID = 'R8120'"))->toInt(), 1);
            QTest::mouseClick(w->btnPreview, Qt::LeftButton);
            // The preview creates the filter's edit box under this object name, so it can be
            // looked up only after the click above.
            auto *code = w->GBQuery->findChild<QLineEdit *>(QStringLiteral("Filter0"));
            QVERIFY(code);
            QTest::keyClicks(code, QStringLiteral("b01"));
            QTest::mouseClick(w->btnRunFilter, Qt::LeftButton);
            // The lower-case b01 finds table B01. D001 falls out by its table and D004 still by
            // the period.
            QCOMPARE(column(w->result(), QStringLiteral("BNo")), (QStringList{"D002", "D003"}));
            QVERIFY(w->MemoCondition->toPlainText().contains(QStringLiteral("b01")));

            // A statement that writes never runs from the SQL memo; its error goes to the log.
            w->MemoSQL->setPlainText(QStringLiteral("delete from XFMaster"));
            QTest::mouseClick(w->btnExecSQL, Qt::LeftButton);
            QVERIFY(!w->MemoLog->toPlainText().isEmpty());
            QCOMPARE(w->ResultPages->currentIndex(), 1);
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM XFMaster"))->toInt(), 4);

            // Out to a file, deleted, and back in.
            w->PageControl->setCurrentIndex(1);
            rec.reset();
            QTest::mouseClick(w->btnExport, Qt::LeftButton);
            QVERIFY2(rec.errors.isEmpty(), qPrintable(rec.errors.join('\n')));
            QVERIFY(QFile::exists(written));
            QVERIFY(rec.infos.value(0).contains(QStringLiteral("导出报表成功！ ")));

            QTest::mouseClick(w->btnDelete, Qt::LeftButton);
            // The report has to be gone before the import, which refuses a name that already
            // exists.
            QTest::mouseClick(w->btnSave, Qt::LeftButton);
            QCOMPARE(reportCount(db, QStringLiteral("台号账单")), 0);

            rec.reset();
            QTest::mouseClick(w->btnImport, Qt::LeftButton);
            QVERIFY2(rec.errors.isEmpty(), qPrintable(rec.errors.join('\n')));
            // The import asks once, and the question shows the SQL text that is about to come in.
            QCOMPARE(rec.confirmations.size(), 1);
            QVERIFY(rec.confirmations.first().contains(QStringLiteral("select BNo, R_ID, MNum from XFMaster")));
            QCOMPARE(reportCount(db, QStringLiteral("台号账单")), 1);
            // The filter row travels in the file together with its report.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM S_RepFilter WHERE RID = 'R8120'"))->toInt(), 1);
            QVERIFY(!w->GridRep->findItems(QStringLiteral("台号账单"), Qt::MatchExactly).isEmpty());

            // The same file again is refused naming the report.
            rec.reset();
            QTest::mouseClick(w->btnImport, Qt::LeftButton);
            QCOMPARE(rec.errors.value(0), QStringLiteral("台号账单 已经存在！"));
            // The refusal comes before the question, so nothing is asked for a report that cannot
            // be imported.
            QVERIFY(rec.confirmations.isEmpty());
            drove = true;
        });

        {
            // The inner block destroys this window before the second one is created.
            TFrmMain main;
            QVERIFY(main.FinishStartup());
            // A refused gate opens nothing.
            bool refused = false;
            // Registered before the double click, which blocks until the gate is closed.
            answerGate(QStringLiteral("A9"), QStringLiteral("wrong"), &refused);
            QTest::mouseDClick(main.bsSkinStatusPanel5, Qt::LeftButton);
            QVERIFY(refused);
            QVERIFY(!drove);
            // The gate is asked every time.
            refused = false;
            answerGate(QStringLiteral("A9"), QStringLiteral("pw9"), &refused);
            QTest::mouseDClick(main.bsSkinStatusPanel5, Qt::LeftButton);
            QVERIFY(!refused);
            QVERIFY(drove);
        }

        // The imported report on the report bar of a fresh main window.
        TFrmMain main;
        QVERIFY(main.FinishStartup());
        auto *item = main.ButtonsBarRep->findChild<QToolButton *>(QStringLiteral("rep8120"));
        QVERIFY(item);
        bool opened = false;
        whenModal<TFrmRep>([&](TFrmRep *w) {
            const auto done = qScopeGuard([w] { w->close(); });
            QCOMPARE(w->filterControls().size(), 1);
            QTest::mouseClick(w->btnFind, Qt::LeftButton);
            // The filter is left empty and no dates are set here, so the window's own period must
            // cover March up to its last second.
            QCOMPARE(column(w->result(), QStringLiteral("BNo")), (QStringList{"D001", "D002", "D003"}));
            opened = true;
        });
        // Returns only after the report window is closed, so the flag can be checked directly
        // afterwards.
        item->click();
        QVERIFY(opened);
    }
};

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included below it.
ZQ_TEST_MAIN(TestReportDesigner)
#include "tst_db_reportdesigner.moc"
