// The print server's window: the administrator gate, pausing, hiding, settings.
#include "Clock.h"
#include "FrmServer.h"
#include "IniFile.h"
#include "KitchenDialogs.h"
#include "KitchenRecorder.h"
#include "Messenger.h"
#include "PrintSettings.h"
#include "SpoolerWatch.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

using kitchentest::Recorder;

// Runs f on the next modal dialog that opens.
void onModal(std::function<void(QWidget *)> f)
{
    // The zero timer fires once an event loop runs, which is normally the loop of the dialog
    // itself. So onModal must be called before the action that opens the dialog, as that action
    // does not return until the dialog closes.
    QTimer::singleShot(0, [f] {
        QWidget *w = QApplication::activeModalWidget();
        // No dialog is up yet, so the same step is queued again. This repeats for as long as
        // events are processed and no modal window appears.
        if (!w) {
            onModal(f);
            return;
        }
        f(w);
    });
}

} // namespace

// Each test drives a real window against fake spooler and printer objects, with messages going to
// one recorder that is installed before the test and removed after it. QtTest runs all tests on
// the same object, so recorded texts carry over from test to test unless they are cleared.
class TstDbFrmServer : public QObject {
    Q_OBJECT
private slots:
    void init() { zq::core::Messenger::install(&rec); }
    void cleanup() { zq::core::Messenger::install(nullptr); }
    void settingsNeedTheGatePausingDoesNot();
    void closeHidesUnlessCloseChosen_data();
    void closeHidesUnlessCloseChosen();
    void settingsFile_data();
    void settingsFile();
    void chooserHidesFormatsForCategoryTickets();
    void windowAnswersWhileSpoolerHangs();
    void previewAndDesignNeedNoTemplateFile();

private:
    Recorder rec;
};

void TstDbFrmServer::settingsNeedTheGatePausingDoesNot()
{
    zqtest::TestDb t;
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    // The one account the gate can accept here: number 01 with the password "secret".
    QVERIFY(t.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES (?,?,?,?)"),
                        {"01", "经理", 1, "secret"}));
    FixedClock clock;
    FakeSpoolerWatch spooler;
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());

    // Pausing: no gate, and the cycles do nothing while paused.
    QTest::mouseClick(w.sbtStop, Qt::LeftButton);
    // The caption names what the next click will do, so it offers to continue while the server is
    // paused.
    QCOMPARE(w.sbtStop->text(), QStringLiteral("继续打印任务"));
    QVERIFY(w.isPaused());
    QTest::mouseClick(w.sbtStop, Qt::LeftButton);
    QCOMPARE(w.sbtStop->text(), QStringLiteral("暂停打印任务"));

    // A wrong password keeps the settings closed; the timers run again afterwards.
    QStringList seen;
    // The names of the opened dialogs are collected in order. Had the settings opened after the
    // wrong password, the list would differ from the single FrmUser expected below.
    onModal([&seen](QWidget *gate) {
        seen << gate->objectName();
        gate->findChild<QLineEdit *>(QStringLiteral("edtNumber"))->setText(QStringLiteral("01"));
        gate->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("wrong"));
        QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
        // A refused login leaves the gate open, so it has to be closed here or trigger() would
        // never return.
        QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    w.N15->trigger();
    QCOMPARE(seen, QStringList{QStringLiteral("FrmUser")});
    QVERIFY(rec.texts.contains(QStringLiteral("操作员编号\\口令出错，或你不是管理员组！")));
    QVERIFY(w.Timer2->isActive() && w.Timer3->isActive());

    // The right password opens the settings; saving re-arms the job timer.
    seen.clear();
    onModal([&seen](QWidget *gate) {
        seen << gate->objectName();
        gate->findChild<QLineEdit *>(QStringLiteral("edtNumber"))->setText(QStringLiteral("01"));
        gate->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("secret"));
        // Armed before the login click, because the settings dialog follows from that click and
        // its own loop then runs this step.
        onModal([&seen](QWidget *set) {
            seen << set->objectName();
            set->findChild<QSpinBox *>(QStringLiteral("bsSkinSpinEdit1"))->setValue(7);
            QTest::mouseClick(set->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
            QTest::mouseClick(set->findChild<QPushButton *>(QStringLiteral("btnExit")), Qt::LeftButton);
        });
        QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
    });
    w.N15->trigger();
    QCOMPARE(seen, (QStringList{QStringLiteral("FrmUser"), QStringLiteral("FrmSet")}));
    QVERIFY(rec.texts.contains(QStringLiteral("保存设置成功！")));
    QCOMPARE(PrintSettings::read(QStringLiteral("Refreshtime")), QStringLiteral("7"));
    // The 7 entered above is in seconds and the timer counts milliseconds, hence 7000. It applies
    // at once, without reopening the window.
    QCOMPARE(w.Timer2->interval(), 7000);
    QVERIFY(w.Timer2->isActive());
}

void TstDbFrmServer::closeHidesUnlessCloseChosen_data()
{
    QTest::addColumn<bool>("notificationArea");
    QTest::newRow("notification area: hidden behind its icon") << true;
    QTest::newRow("none: minimised, never out of reach") << false;
}

void TstDbFrmServer::closeHidesUnlessCloseChosen()
{
    QFETCH(bool, notificationArea);
    zqtest::TestDb t;
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    FixedClock clock;
    FakeSpoolerWatch spooler;
    spooler.setPrinters({QStringLiteral("Hot")});
    RecordingTicketPrinter printer;
    // The probe is a static member shared by all windows, so the value found here has to be put
    // back after the test.
    const auto probe = TFrmServer::notificationAreaAvailable;
    TFrmServer::notificationAreaAvailable = [notificationArea] { return notificationArea; };
    // A destructor does the restoring because a failed QVERIFY or QCOMPARE returns from the
    // function early. Declared before the window, it runs after the window is gone, so the window
    // sees the replaced probe for its whole life.
    struct Restore {
        std::function<bool()> probe;
        ~Restore() { TFrmServer::notificationAreaAvailable = probe; }
    } restore{probe};
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());
    QCOMPARE(w.hidesInNotificationArea(), notificationArea);
    // What "put away" means depends on the row: hidden entirely where an icon can bring the window
    // back, otherwise still visible but minimised.
    auto putAway = [&w, notificationArea] {
        if (notificationArea)
            return w.isHidden();
        return w.isVisible() && w.isMinimized();
    };
    w.show();
    QCOMPARE(w.ListView1->count(), 1);
    // close() returns false when the window refuses the close event, which shows that it was put
    // away and not closed.
    QVERIFY(!w.close());
    QVERIFY(putAway());
    w.showNormal();
    // This button has to put the window away just as the title bar's close does.
    QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
    QVERIFY(putAway());
    w.showNormal();
    // Minimising by hand hides only where the icon can bring the window back.
    w.showMinimized();
    // The reaction to minimising may be queued, so pending events are run before visibility is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(w.isVisible(), !notificationArea);
    w.showNormal();
    // Unlike the two ways above, this action hides the window in both rows and sets
    // ClosePermitted, so a following close is no longer refused.
    w.N8->trigger();
    QVERIFY(w.isHidden());
    QVERIFY(w.ClosePermitted);
}

void TstDbFrmServer::settingsFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("refresh");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("errorPolicy");
    QTest::addColumn<int>("noticePolicy");
    QTest::addColumn<int>("grouping");
    QTest::newRow("missing file") << QByteArray() << 30 << 60 << 0 << 0 << 0;
    // Errorone and errorThree are both true, and the later one gives policy 2. Policies count from
    // zero, so NoticeTwo alone gives 1.
    QTest::newRow("later true wins")
        << QByteArray("[Errorone]\nErrorone=true\n[errorThree]\nerrorThree=true\n[NoticeTwo]\nNoticeTwo=true\n"
                      "[ChuPinPrintType]\nChuPinPrintType=2\n[Refreshtime]\nRefreshtime=5\n[TimeOut]\nTimeOut=90\n")
        << 5 << 90 << 2 << 1 << 2;
    // Text that is no number, and an empty value, fall back to the same 30 and 60 as a missing
    // file.
    QTest::newRow("not numbers") << QByteArray("[Refreshtime]\nRefreshtime=abc\n[TimeOut]\nTimeOut=\n") << 30 << 60
                                 << 0 << 0 << 0;
    // Numbers outside the range are moved to its nearest end and not replaced by the default: 0
    // becomes 1 and 9999 becomes 300.
    QTest::newRow("out of range") << QByteArray("[Refreshtime]\nRefreshtime=0\n[TimeOut]\nTimeOut=9999\n") << 1 << 300
                                  << 0 << 0 << 0;
}

void TstDbFrmServer::settingsFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, refresh);
    QFETCH(int, timeout);
    QFETCH(int, errorPolicy);
    QFETCH(int, noticePolicy);
    QFETCH(int, grouping);
    zqtest::TestAppDir app;
    // The empty row writes nothing, so load() meets a folder without the file and not an empty
    // file.
    if (!ini.isEmpty())
        app.writeFile(QStringLiteral("printset.ini"), ini);
    PrintSettings s;
    s.load();
    QCOMPARE(s.refreshSeconds, refresh);
    QCOMPARE(s.timeoutValue, timeout);
    QCOMPARE(s.errorPolicy, errorPolicy);
    QCOMPARE(s.noticePolicy, noticePolicy);
    QCOMPARE(s.grouping, grouping);
}

void TstDbFrmServer::chooserHidesFormatsForCategoryTickets()
{
    zqtest::TestAppDir app;
    TFrmPrintModal byDish(0);
    byDish.show();
    QVERIFY(byDish.lstFormats->isVisible());
    QCOMPARE(byDish.lstFormats->rowCount(), 5);
    // Rows count from zero, so row 1 is the second format and yields the digit 2 in the file name.
    byDish.lstFormats->selectRow(1);
    QTest::mouseClick(byDish.btnOk2, Qt::LeftButton);
    QCOMPARE(byDish.templateFile(), QStringLiteral("2.rmf"));   // printmodel.ini missing: the digit

    // Built with 1 in place of 0, the dialog offers no format list and its first button leads to
    // one fixed template.
    TFrmPrintModal byCategory(1);
    byCategory.show();
    QVERIFY(!byCategory.lstFormats->isVisible());
    QTest::mouseClick(byCategory.btnOk1, Qt::LeftButton);
    QCOMPARE(byCategory.templateFile(), QStringLiteral("TNamePrint.rmf"));
    TFrmPrintModal errors(0);
    errors.show();
    // Choosing the error list hides the formats even in a dialog built with 0, and it has its own
    // template whatever format was selected.
    errors.rbError->setChecked(true);
    QVERIFY(!errors.lstFormats->isVisible());
    QTest::mouseClick(errors.btnOk1, Qt::LeftButton);
    QCOMPARE(errors.templateFile(), QStringLiteral("print3.rmf"));
}

void TstDbFrmServer::windowAnswersWhileSpoolerHangs()
{
    zqtest::TestDb t;
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    FixedClock clock;
    FakeSpoolerWatch spooler;
    spooler.setPrinters({QStringLiteral("Hot"), QStringLiteral("Cold")});
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    // Set before FormShow and far below the three seconds allowed further down, so a wait that
    // ignores this limit makes the test fail.
    w.server().spoolerTimeoutMs = 800;
    QVERIFY(w.FormShow());
    w.show();

    // "刷新打印机状态" while the hot kitchen's queue does not answer: the window
    // takes a click meanwhile, and the printer counts as failing.
    spooler.setHanging(QStringLiteral("Hot"), true);
    bool clickedWhileWaiting = false;
    // At 100 ms the timer falls well inside the 800 ms wait. It can fire then only if the waiting
    // code keeps processing events, and refreshRunning() confirms that the refresh had not ended
    // yet.
    QTimer::singleShot(100, &w, [&w, &clickedWhileWaiting] {
        QTest::mouseClick(w.sbtStop, Qt::LeftButton);
        clickedWhileWaiting = w.server().refreshRunning();
    });
    QElapsedTimer wall;
    wall.start();
    // The click returns only when the refresh is over, so the elapsed time covers the whole wait
    // for the hanging queue.
    QTest::mouseClick(w.bsSkinSpeedButton4, Qt::LeftButton);
    QVERIFY(wall.elapsed() < 3000);
    QVERIFY(clickedWhileWaiting);
    QCOMPARE(w.sbtStop->text(), QStringLiteral("继续打印任务"));
    QCOMPARE(w.ListView1->count(), 2);
    // One silent queue does not spoil the others: Hot is marked as failing while Cold, asked in
    // the same refresh, is ready.
    QCOMPARE(int(w.server().printers().at(0).mark), int(PrinterMark::Failing));
    QCOMPARE(int(w.server().printers().at(1).mark), int(PrinterMark::Ready));
    spooler.setHanging(QStringLiteral("Hot"), false);
}

void TstDbFrmServer::previewAndDesignNeedNoTemplateFile()
{
    // A fresh program folder without the ticket templates: the preview shows the
    // built-in default and the designer opens it as a file it can save.
    zqtest::TestDb t;
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    // With this file the chooser can turn a format into its named template. Without it the name
    // would be a bare digit, as in the chooser test, and the title check below would fail.
    QVERIFY(app.copyFromBuild(QStringLiteral("printmodel.ini")));
    QVERIFY(t.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES (?,?,?,?)"),
                        {"01", "经理", 1, "secret"}));
    QVERIFY(t.db().exec(QStringLiteral("INSERT INTO S_PrintList (CNo, C_Name, R_Name, PrintName, PrintModel, "
                                       "PrintType) VALUES (?,?,?,?,?,0)"),
                        {"A001", "清蒸鱼", "一号台", "Hot", "格式一"}));
    // Guards the starting point: were the template already there, neither the built-in default nor
    // the file check at the end would prove anything.
    QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("格式一.rmf"))));
    FixedClock clock;
    FakeSpoolerWatch spooler;
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());
    // Drops what earlier tests or the opening of the window recorded, since the loop demands that
    // no message at all appears.
    rec.texts.clear();

    // The preview goes first on purpose of the check: the designer leaves a template file behind,
    // and a preview after it would no longer run without one.
    for (QToolButton *button : {w.bsSkinSpeedButton7, w.bsSkinSpeedButton6}) {
        QStringList seen;
        // Three dialogs follow one another: gate, chooser, then preview or designer. Each step
        // arms the next before the click that leads to it, so the whole chain is ready before
        // button->click() blocks.
        onModal([&seen](QWidget *gate) {
            gate->findChild<QLineEdit *>(QStringLiteral("edtNumber"))->setText(QStringLiteral("01"));
            gate->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("secret"));
            onModal([&seen](QWidget *chooser) {
                seen << chooser->objectName();
                onModal([&seen](QWidget *shown) {
                    seen << shown->objectName() << shown->windowTitle();
                    // Rejecting ends the last dialog without saving anything, so the click returns
                    // and the file found after the loop comes from opening the designer alone.
                    qobject_cast<QDialog *>(shown)->reject();
                });
                QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("btnOk2")), Qt::LeftButton);
            });
            QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
        });
        button->click();
        const QString shown = button == w.bsSkinSpeedButton7 ? QStringLiteral("ReportPreviewDialog")
                                                             : QStringLiteral("FrmDesigner");
        // Entry 0 is the chooser, entry 1 the dialog it led to and entry 2 that dialog's title.
        // value() gives an empty string for a missing entry, so a chain that broke off fails the
        // comparison and does not read past the list.
        QCOMPARE(seen.value(0), QStringLiteral("FrmPrintModal"));
        QCOMPARE(seen.value(1), shown);
        QVERIFY2(seen.value(2).contains(QStringLiteral("格式一.rmf")), qPrintable(seen.value(2)));
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join(QLatin1Char('|'))));
    }
    // The designer's file is now in the program folder, ready to be changed.
    QVERIFY(QFileInfo::exists(app.file(QStringLiteral("格式一.rmf"))));
}

ZQ_TEST_MAIN(TstDbFrmServer)
#include "tst_db_frmserver.moc"
