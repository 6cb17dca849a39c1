/*
 * Drives the main window as an operator would and checks its menus, navigation panel, command box,
 * timers and exit question. Before each test init() makes a new program folder and database;
 * login() then builds DM, golPub and the frame on them, and cleanup() takes them down in the
 * reverse order. Static hooks set once in initTestCase() replace the follow-up actions with
 * counters and lists, which init() empties. Settings and rights have to be written before login(),
 * because the frame reads them while it starts.
 */
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBG.h"
#include "FrmBaseSkin.h"
#include "FrmCDate.h"
#include "FrmMain.h"
#include "FrmTX.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "Skins.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>

#include <memory>

using namespace zq;
using namespace zq::core;

namespace {
// Keeps the order and the & marks of the captions, so one comparison checks the content, sequence
// and shortcut letters of a menu.
QStringList menuCaptions(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << a->text();
    return out;
}

QStringList toolBoxCaptions(const QToolBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Closes the next modal dialog that opens.
void closeNextModal()
{
    // Has to be called before the command that opens the dialog. That command blocks, and the
    // queued timer then fires inside the dialog's own event loop; if no modal window is open by
    // then, nothing is closed.
    QTimer::singleShot(0, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    // Message numbers from the dispatcher, such as a refused right. They are kept apart from
    // rec.messages, which holds texts and questions.
    QStringList messages;
    int sweeps = 0;
    QList<int> anomalyPages;
    int clears = 0;
    // The answer of the administrator gate. The hook reads it at the moment of the question, so a
    // test can change it halfway.
    bool gate = true;
    int designers = 0;
    QList<ReportDef> reportsOpened;

    // Held by pointers so that each test gets new ones and cleanup() can choose the order in which
    // they go.
    std::unique_ptr<zqtest::TestDb> db;
    std::unique_ptr<zqtest::TestAppDir> dir;
    std::unique_ptr<TFrmMain> main;

    // The frame after the login of operator op.
    bool login(int op, const QString &name, bool admin, bool captionCapture = false)
    {
        // The globals come before the frame, which is built on them. On a failure they stay
        // allocated, and cleanup() deletes them.
        DM = new TDM;
        if (!DM->DBCon.open(db->params()))
            return false;
        golPub = new TCanYinPublic(DM);
        if (!golPub->LoadOptions())
            return false;
        golPub->AppPath = dir->path();
        // The operator and the capture flag have to be in place before FinishStartup(), because
        // the menus are built from them.
        golPub->OperatorId = QString::number(op);
        golPub->OperatorName = name;
        golPub->IsAdmin = admin;
        golPub->CaptionCapture = captionCapture;
        main = std::make_unique<TFrmMain>();
        return main->FinishStartup();
    }
    // Adds operator 2 without administrator rights and one rights row for each given node. The
    // list holds node numbers, which the INSERT turns into the BID of B_Model: {3, 3101} gives a
    // row for a group and one for a module. An empty list makes an operator with no rows at all.
    bool addClerk(const QList<int> &tags, bool browse = true)
    {
        Db &d = db->db();
        if (!d.exec("INSERT INTO B_User (U_ID, UserID, UName, RType) VALUES (2, '002', '收银员', 2)"))
            return false;
        for (int node : tags)
            if (!d.exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) SELECT 2, BID, ? FROM B_Model WHERE iNode = ?",
                        {browse ? 1 : 0, node}))
                return false;
        return true;
    }
    void type(const QString &text)
    {
        // The text goes in beside whatever the box still holds, since nothing is cleared first.
        // After a command that leaves text behind, the test has to empty the box itself.
        main->edtOrder->setFocus();
        QTest::keyClicks(main->edtOrder, text);
        QTest::keyClick(main->edtOrder, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            messages << id;
            return false;
        };
        ModuleDispatcher::adminGate = [this](QWidget *) { return gate; };
        // Hands out a plain new widget in place of the menu designer, so opening it can be counted
        // without the real window.
        ModuleDispatcher::menuDesignerFactory = [this]() -> QWidget * {
            ++designers;
            return new QWidget;
        };
        TFrmMain::sweepReservations = [this] { ++sweeps; };
        TFrmMain::showAnomalyWindow = [this](int page) { anomalyPages << page; };
        TFrmMain::clearAccount = [this] { ++clears; };
        TFrmMain::openReport = [this](const ReportDef &r, QWidget *) { reportsOpened << r; };
    }
    void cleanupTestCase() { Messenger::install(nullptr); }
    void init()
    {
        rec.reset();
        messages.clear();
        // The hooks are set once for the whole class, so their counts have to be emptied here or
        // they would run on from test to test.
        sweeps = clears = designers = 0;
        anomalyPages.clear();
        reportsOpened.clear();
        gate = true;
        dir = std::make_unique<zqtest::TestAppDir>();
        db = std::make_unique<zqtest::TestDb>();
    }
    void cleanup()
    {
        // A test may end while questions are answered with no; this keeps that answer from
        // reaching the next one.
        rec.answer = true;
        // Qt Test calls cleanup() after a failed or skipped test too, so these pointers may be
        // null, which reset() and delete accept. The frame goes first, then golPub, then DM with
        // its connection, and only then the database and the folder they used.
        main.reset();
        delete golPub;
        golPub = nullptr;
        delete DM;
        DM = nullptr;
        db.reset();
        dir.reset();
    }

    void administratorSeesEveryGroup()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true));
        // Ten groups in menu order; the checks below rely on it, with index 2 being 营业收银.
        QCOMPARE(menuCaptions(main->menuBar()->actions()),
                 (QStringList{"系统(&A)", "营业设置(&B)", "营业收银(&C)", "营业分析(&D)", "促销管理(&E)",
                              "会员管理(&F)", "库存管理(&G)", "吧厨出品(&H)", "常用工具(&J)", "关于"}));
        QMenu *cash = main->menuBar()->actions()[2]->menu();
        QVERIFY(cash);
        QVERIFY(menuCaptions(cash->actions()).contains("点菜收银"));
        // The navigation box shows four of the ten groups, so it is not a plain copy of the menu.
        QCOMPARE(toolBoxCaptions(main->bsSkinButtonsBar1),
                 (QStringList{"营业设置(&B)", "营业收银(&C)", "会员管理(&F)", "库存管理(&G)"}));
        QVERIFY(main->bsSkinButtonsBar1->findChild<QToolButton *>("nav3102"));
        // The same 11 is expected for operators with few rights or none, because the toolbar does
        // not depend on the rights.
        QCOMPARE(main->toolButtons().size(), 11);
        QVERIFY(main->bsSkinToolBar1->findChild<QToolButton *>("tb3102"));
        QCOMPARE(toolBoxCaptions(main->ButtonsBarRep), (QStringList{"营业报表", "出品报表", "台位报表"}));
        QVERIFY(!main->PNav->isHidden());
        QVERIFY(main->splitterVisible());
        // The navigation page stays active although its tab is hidden.
        QCOMPARE(main->navPage(), 0);
        QVERIFY(!main->bsSkinPageTabs->isTabVisible(0));
        QVERIFY(rec.messages.isEmpty());
    }

    void restrictedOperatorSeesTheModulesOfItsRows()
    {
        ZQ_REQUIRE_DB(*db);
        // The group row of 营业收银 and two of its modules; 点菜收银 without browse.
        QVERIFY(addClerk({3, 3101}));
        // This row exists but has browse set to 0, which separates two rules: the row puts the
        // module into the menu, the flag allows it to open.
        QVERIFY(db->db().exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) VALUES (2, 3102, 0)"));
        QVERIFY(login(2, "收银员", false));
        QCOMPARE(menuCaptions(main->menuBar()->actions()), QStringList{"营业收银(&C)"});
        QMenu *cash = main->menuBar()->actions()[0]->menu();
        QCOMPARE(menuCaptions(cash->actions()), (QStringList{"接待预订", "点菜收银"}));
        QCOMPARE(toolBoxCaptions(main->bsSkinButtonsBar1), QStringList{"营业收银(&C)"});
        // The toolbar holds every toolbar module: rights are tested on the click.
        QCOMPARE(main->toolButtons().size(), 11);

        // The refusal shows as number 1064 and no child window opens. The toolbar button of a
        // module without a row gives the same number further down.
        cash->actions()[1]->trigger();   // 点菜收银: the row lacks browse
        QCOMPARE(messages, QStringList{"1064"});
        QVERIFY(main->mdiArea->subWindowList().isEmpty());
        messages.clear();
        main->bsSkinToolBar1->findChild<QToolButton *>("tb2004")->click();   // no row at all
        QCOMPARE(messages, QStringList{"1064"});
    }

    void operatorWithoutRowsHasAnEmptyMenu()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(addClerk({}));
        QVERIFY(login(2, "收银员", false));
        QVERIFY(main->menuBar()->actions().isEmpty());
        QCOMPARE(main->bsSkinButtonsBar1->count(), 0);
        // With no group to show, the navigation box and its splitter disappear, while the toolbar
        // stays filled.
        QVERIFY(main->bsSkinButtonsBar1->isHidden());
        QVERIFY(!main->splitterVisible());
        QCOMPARE(main->toolButtons().size(), 11);
    }

    void captionCaptureKeepsTheDesignedMenu()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true, true));
        const QStringList groups = menuCaptions(main->menuBar()->actions());
        // One group fewer than the ten the administrator otherwise sees: with the capture flag the
        // frame keeps its built-in menu and fills neither the toolbar nor the navigation boxes.
        QCOMPARE(groups.size(), 9);
        QCOMPARE(groups.first(), QStringLiteral("系统(&A)"));
        QCOMPARE(groups.last(), QStringLiteral("关于"));
        QVERIFY(main->toolButtons().isEmpty());
        QCOMPARE(main->bsSkinToolBar1->actions().size(), 0);
        QCOMPARE(main->bsSkinButtonsBar1->count(), 0);
        QCOMPARE(main->ButtonsBarRep->count(), 0);
    }

    void stationSettingsOfThePanel()
    {
        ZQ_REQUIRE_DB(*db);
        // Written before login(), since the frame takes the panel state and the navigation page
        // from these settings as it starts.
        QVERIFY(Registry::write("Navigartion", "false"));
        QVERIFY(Registry::write("CYNavIndex", "1"));
        QVERIFY(login(1, "系统管理员", true));
        QVERIFY(!main->bsSkinCheckRadioBox1->isChecked());
        QVERIFY(main->PNav->isHidden());
        QCOMPARE(main->navPage(), 1);
        main->show();
        // The click aims near the left edge at half height, where the check mark sits; the middle
        // of a wide check box can lie outside the part that reacts.
        QTest::mouseClick(main->bsSkinCheckRadioBox1, Qt::LeftButton, {}, QPoint(8, main->bsSkinCheckRadioBox1->height() / 2));
        // The click works both ways at once: it stores the new state for the next start and shows
        // the panel.
        QCOMPARE(Registry::read("Navigartion"), QStringLiteral("true"));
        QVERIFY(!main->PNav->isHidden());
        QVERIFY(main->ReportCentreShown);
    }

    void reportCentre()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(addClerk({}));
        // Bars this operator from one report. Reports follow another rule than modules: a row
        // without browse refuses with 0011, but a missing row leaves the report open, while a
        // missing row closes a module.
        QVERIFY(db->db().exec("INSERT INTO B_UMRRight (U_ID, BID, bBrower) VALUES (2, 1, 0)"));
        QVERIFY(login(2, "收银员", false));
        main->ButtonsBarRep->findChild<QToolButton *>("rep8001")->click();
        QCOMPARE(messages, QStringList{"0011"});
        QVERIFY(reportsOpened.isEmpty());
        main->ButtonsBarRep->findChild<QToolButton *>("rep8003")->click();   // no rights row: open
        QCOMPARE(reportsOpened.size(), 1);
        QCOMPARE(reportsOpened[0].RName, QStringLiteral("出品销售明细"));
        QCOMPARE(reportsOpened[0].FrmName, QStringLiteral("FrmRep8003"));
    }

    void noReportsHideThePanel()
    {
        ZQ_REQUIRE_DB(*db);
        // Hides each report before the login. Even the administrator then gets no panel, and the
        // check box that would bring it back is hidden too.
        QVERIFY(db->db().exec("UPDATE S_Rep SET isShow = 0"));
        QVERIFY(login(1, "系统管理员", true));
        QVERIFY(main->PNav->isHidden());
        QVERIFY(main->bsSkinCheckRadioBox1->isHidden());
        QVERIFY(!main->splitterVisible());
    }

    void commandWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("CHECKORDER") << "CHECKORDER";
        // Shows that the command box ignores upper and lower case; both rows have to start the
        // same sweep.
        QTest::newRow("lower case") << "checkorder";
    }
    void commandWords()
    {
        ZQ_REQUIRE_DB(*db);
        QFETCH(QString, word);
        QVERIFY(login(1, "系统管理员", true));
        type(word);
        QCOMPARE(sweeps, 1);
        QVERIFY(main->edtOrder->text().isEmpty());
    }

    void commandBox()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true));
        main->show();
        // Called directly after show(), yet just one anomaly page is expected, so the two together
        // must not open it twice.
        main->FormShow();
        QCOMPARE(anomalyPages, QList<int>{0});
        QVERIFY(FrmBG);

        // Toolbar and navigation commands are switches, so each is typed twice to see both states
        // and to leave the frame as it was.
        type("TOOLBAR");
        QVERIFY(main->bsSkinToolBar1->isHidden());
        type("TOOLBAR");
        QVERIFY(!main->bsSkinToolBar1->isHidden());

        // In contrast to TOOLBAR, a single MENUBAR leaves the menu bar visible.
        type("MENUBAR");
        QVERIFY(!main->menuBar()->isHidden());

        type("NAVBAR");
        QVERIFY(main->PNav->isHidden());
        QVERIFY(!main->splitterVisible());
        type("NAVBAR");
        QVERIFY(!main->PNav->isHidden());

        type("ALATER");
        QCOMPARE(anomalyPages, (QList<int>{0, 0}));

        type("INF");
        // The pointer turns null when the reminder is deleted. Deletion may follow the close only
        // after a turn of the event loop, hence the waiting check below.
        QPointer<TFrmTX> tx = FrmTX;
        QVERIFY(tx);
        QVERIFY(tx->isVisible());
        tx->close();
        QTRY_VERIFY(!tx);

        closeNextModal();
        type("SKIN");
        QVERIFY(!QApplication::activeModalWidget());

        // The digits after TIME become the interval in milliseconds, so TIME5000 gives 5000. Text
        // that is not a number leaves the old value, and setting the interval does not start the
        // timer.
        type("TIME5000");
        QCOMPARE(FrmBG->Timer1->interval(), 5000);
        type("xTIMEabc");   // not a number: ignored
        QCOMPARE(FrmBG->Timer1->interval(), 5000);
        QVERIFY(!FrmBG->Timer1->isActive());

        type("1901");   // the calendar, a child window
        QVERIFY(FrmCDate);
        QCOMPARE(main->mdiArea->subWindowList().size(), 1);
        QCOMPARE(main->TabC->count(), 1);
        QCOMPARE(main->TabC->tabText(0), QStringLiteral("万年历"));
        // Typing the number again finds the open calendar, so there is still one child window
        // instead of a second.
        type("1901");
        QCOMPARE(main->mdiArea->subWindowList().size(), 1);

        // An unknown word is dropped without a message. The checks that follow cover the whole
        // test: none of the commands above reported anything or started a sweep.
        type("abc");
        QVERIFY(messages.isEmpty());
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(sweeps, 0);
    }

    void guardedCommands()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true));

        // With the gate shut, the three commands do nothing except empty the box. That no
        // confirmation was recorded shows that CLEARACCOUNT asks the gate before it asks the user.
        gate = false;
        type("DESIGNMENU");
        type("INIT");
        type("CLEARACCOUNT");
        QCOMPARE(designers, 0);
        QVERIFY(!golPub->CaptionCapture);
        QVERIFY(main->edtOrder->text().isEmpty());
        QCOMPARE(rec.confirmations.size(), 0);
        QCOMPARE(clears, 0);

        gate = true;
        type("DESIGNMENU");
        QCOMPARE(designers, 1);
        // INIT flips the capture flag and writes the new state into the box, so the first call
        // shows true and the second false.
        type("init");
        QVERIFY(golPub->CaptionCapture);
        QCOMPARE(main->edtOrder->text(), QStringLiteral("true"));
        // The box still holds the answer of the last command; without clearing it, the next word
        // would be typed beside that text and not be recognised.
        main->edtOrder->clear();
        type("INIT");
        QVERIFY(!golPub->CaptionCapture);
        QCOMPARE(main->edtOrder->text(), QStringLiteral("false"));
        main->edtOrder->clear();

        // Gate open, user says no: the question is counted but nothing is cleared. The second try
        // with yes brings the totals to two questions and one clearing.
        rec.answer = false;
        type("CLEARACCOUNT");
        QCOMPARE(rec.confirmations.size(), 1);
        QCOMPARE(clears, 0);
        rec.answer = true;
        type("CLEARACCOUNT");
        QCOMPARE(rec.confirmations.size(), 2);
        QCOMPARE(clears, 1);
    }

    void shellWindows()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true));
        // The about box (a modal module) closes on any key.
        QString caption;
        // Queued before the command because the about box blocks type() until it closes. The timer
        // therefore runs while caption is still in scope, and reads the title before the key
        // closes the box.
        QTimer::singleShot(0, [&caption] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                caption = w->windowTitle();
                QTest::keyClick(w, Qt::Key_A);
            }
        });
        type("2901");
        QVERIFY(caption.startsWith(QStringLiteral("关于--")));
        QVERIFY(!QApplication::activeModalWidget());

        // The reminder climbs 20 pixels a tick and closes itself after 13 s.
        QPointer<TFrmTX> tx = new TFrmTX;
        // With the timer stopped, ticks come only from the direct calls below, so the count does
        // not depend on the speed of the machine.
        tx->Timer1->stop();
        tx->show();
        const int start = tx->y();
        tx->Timer1Timer();
        // Screen coordinates grow downwards, so climbing means that y becomes smaller.
        QCOMPARE(tx->y(), start - 20);
        // Starts at 1 because one tick has already been made: 1 + 129 = 130 ticks leave the
        // reminder open, and the next one closes it.
        for (int i = 1; i < 130; ++i)
            tx->Timer1Timer();
        QVERIFY(tx && tx->isVisible());
        tx->Timer1Timer();   // the 131st tick
        QTRY_VERIFY(!tx);
        QVERIFY(!FrmTX);
    }

    void sweepEvery301Ticks()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true));
        // After 300 ticks nothing has happened yet; tick 301 sweeps and sets the counter to 0. The
        // second round shows that the count starts again in full, with the next sweep at tick 602.
        for (int i = 0; i < 300; ++i)
            main->Timer1Timer();
        QCOMPARE(sweeps, 0);
        main->Timer1Timer();   // the 301st tick
        QCOMPARE(sweeps, 1);
        QCOMPARE(main->SweepTicks, 0);
        for (int i = 0; i < 300; ++i)
            main->Timer1Timer();
        QCOMPARE(sweeps, 1);
        main->Timer1Timer();
        QCOMPARE(sweeps, 2);
        QVERIFY(!main->bsSkinStatusPanel3->text().isEmpty());
    }

    void exitQuestion()
    {
        ZQ_REQUIRE_DB(*db);
        QVERIFY(login(1, "系统管理员", true));
        main->show();
        rec.answer = false;
        // close() returns false when the window refuses the close event, which here follows from
        // the answer no.
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());
        // The recorder was set up to list questions among the messages, so the exit question is
        // found here as the last entry.
        QCOMPARE(rec.messages.last(), QStringLiteral("是否要退出程序?"));
        rec.answer = true;
        QVERIFY(main->close());
    }

    // Offscreen pictures of the frame after login, for a look by eye; written when
    // ZQ_SCREENSHOT_DIR names a folder.
    void screenshot()
    {
        const QString out = qEnvironmentVariable("ZQ_SCREENSHOT_DIR");
        if (out.isEmpty() || zqtest::engine() != "sqlite")
            QSKIP("set ZQ_SCREENSHOT_DIR to write the pictures");
        ZQ_REQUIRE_DB(*db);
        // The skins have to be in the program folder before one is applied, and the skin is
        // applied before the frame is built.
        QVERIFY(dir->copyFromBuild("skins"));
        Skins::apply(1);
        QVERIFY(login(1, "系统管理员", true));
        main->setWindowTitle(QStringLiteral("餐饮管理系统 ver:6.5"));
        main->bsSkinStatusPanel4->setText(QStringLiteral("Ver:6.5"));
        main->bsSkinStatusPanel1->setText(QStringLiteral("当前操作员:    [系统管理员]"));
        QApplication::setApplicationDisplayName(QStringLiteral("餐饮管理系统"));
        main->FormShow();
        main->showNormal();
        main->resize(1366, 768);
        main->Timer1Timer();
        // Gives the event loop time to finish layout and painting before the picture is taken.
        QTest::qWait(50);
        QVERIFY(main->grab().save(QDir(out).filePath("mainwindow.png")));
        // Sends the signal of a click on the second tab, so the frame changes to the report page
        // without a mouse position.
        main->bsSkinPageTabs->tabBarClicked(1);
        type("1901");
        QTest::qWait(50);
        QVERIFY(main->grab().save(QDir(out).filePath("mainwindow-reports.png")));
        // The style sheet belongs to the application and would outlast this test, so it is emptied
        // at the end.
        qApp->setStyleSheet(QString());
    }
};

// The class above is declared in a source file, so the moc output has to be included after it for
// its signals, slots and test functions to be known.
ZQ_TEST_MAIN(TestMainWindow)
#include "tst_db_mainwindow.moc"
