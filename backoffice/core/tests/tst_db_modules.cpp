/*
 * Tests how ModuleDispatcher works out rights and opens modules, using a new test database for
 * each case. Its static hooks are replaced once by lambdas that append to the fixture's lists, so
 * a test calls the dispatcher and then reads what was recorded. Window factories and the main
 * frame are static too: a test sets them before opening a module, and cleanup() takes them back.
 * Further tests cover report rights and check that the seeded module and rights rows match the
 * dispatcher's table.
 */
#include "FrmBase.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSqlQuery>
#include <QTimer>

using namespace zq;
using namespace zq::core;

namespace {
// The order matters: the flag at index i stands for bit i + 1 of the rights mask. So bBrower is 2,
// bAdd is 4, bPrint at index 4 is 32 and bExec at index 10 is 2048.
const QStringList kFlags = {"bBrower", "bAdd", "bSave", "bDelete", "bPrint", "bEditPrint",
                            "bExcel", "bShenHe", "bRed", "bStop", "bExec"};
} // namespace

// Messages arrive by two ways. Those with a number come through the dispatcher's showMessage hook
// into messages, and plain texts come through the Messenger into rec.messages. A test that expects
// silence may have to look at both.
class TestModules : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    QStringList messages;                 // numbered messages shown
    QList<ModuleLogEntry> log;
    QStringList documents, programs;
    // One entry for each factory call, so its size tells how many windows were really created.
    QList<ModuleContext> created;

    // An operator 2 of group 2 with no rights rows.
    static bool addClerk(Db &db)
    {
        // The second insert is skipped when the first fails, and the caller sees one result for
        // both.
        return db.exec("INSERT INTO B_UGroup (R_ID, UGroup) VALUES (2, '收银组')")
            && db.exec("INSERT INTO B_User (U_ID, UserID, UName, RType) VALUES (2, '002', '收银员', 2)");
    }
    // Adds one rights row, with the module given by its tag and the BID looked up in B_Model. The
    // named flags are set to 1 and the others keep the column default. For {"bBrower"} the columns
    // are U_ID, BID, bBrower and the values ?, the subselect, 1. Flag names become part of the SQL
    // text, since column names cannot be bound, so pass only names from kFlags.
    static bool addRight(Db &db, int op, int tag, const QStringList &flags)
    {
        QStringList cols{"U_ID", "BID"};
        QStringList marks{"?", "(SELECT BID FROM B_Model WHERE Tag = ?)"};
        for (const QString &f : flags) {
            cols << f;
            marks << "1";
        }
        return db.exec(QStringLiteral("INSERT INTO B_UMRight (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')),
                       {op, tag});
    }
    // A base-form window factory that records what it was given.
    ModuleFactory recordingFactory(bool closeAtOnce = false)
    {
        // The lambda keeps a pointer to this fixture and writes to created, so a registered
        // factory must not be called after the fixture is gone.
        return [this, closeAtOnce](const ModuleContext &ctx) -> QWidget * {
            created << ctx;
            auto *w = new TFrmBase;
            // Mask and tag are copied to the window, where a test can read what the dispatcher
            // passed on.
            w->RightsMask = ctx.rightsMask;
            w->Tag = ctx.tag;
            w->setWindowTitle(QStringLiteral("模块%1").arg(ctx.tag));
            // A modal window would block the test. The zero timer fires as soon as its event loop
            // runs and closes it. With w as context the call is dropped if the window has gone
            // before.
            if (closeAtOnce)
                QTimer::singleShot(0, w, &QDialog::reject);
            return w;
        };
    }

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Records the number and answers false at once, so no message box waits for a click.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            messages << id;
            return false;
        };
        ModuleDispatcher::eventLog = [this](const ModuleLogEntry &e) { log << e; };
        // This hook and the next only record what they are given and report success, so no
        // browser, viewer or program starts during the tests.
        ModuleDispatcher::openDocument = [this](const QString &d) {
            documents << d;
            return true;
        };
        ModuleDispatcher::startProgram = [this](const QString &p) {
            programs << p;
            return true;
        };
    }
    // rec is a member of this object, so the messenger must let go of it before the object is
    // destroyed.
    void cleanupTestCase() { Messenger::install(nullptr); }
    // Qt Test runs this before every test and also before every data row, so the lists hold only
    // what the current case caused.
    void init()
    {
        rec.reset();
        messages.clear();
        log.clear();
        documents.clear();
        programs.clear();
        created.clear();
    }
    void cleanup()
    {
        // Runs after a failed check too, so a factory never reaches the next test. The list must
        // hold each tag that a test here registers.
        for (int tag : {1001, 2004, 2006, 3102})
            ModuleDispatcher::unregisterModule(tag);
        // The frame is a local variable of its test, so the static pointers to it and its area
        // must not stay set.
        ModuleDispatcher::setFrame(nullptr, nullptr);
    }

    void rightsMask_data()
    {
        QTest::addColumn<int>("tag");
        // Each inner list is one rights row, given by the flags it grants. An empty outer list
        // means no row at all.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("lookupFails");
        QTest::addColumn<int>("mask");
        // Everything except bBrower, which is the first flag. Without it the other rights count
        // for nothing and the mask is 0.
        const QStringList allButBrowse = kFlags.mid(1);
        QTest::newRow("controlled module, no row") << 2004 << QList<QStringList>{} << false << 0;
        QTest::newRow("one row without browse") << 2004 << QList<QStringList>{allButBrowse} << false << 0;
        QTest::newRow("browse only") << 2004 << QList<QStringList>{{"bBrower"}} << false << 2;
        // Flag indexes 0, 1, 4 and 10 give bits 1, 2, 5 and 11, so the mask is 2 + 4 + 32 + 2048 =
        // 2086.
        QTest::newRow("browse, add, print, execute")
            << 2004 << QList<QStringList>{{"bBrower", "bAdd", "bPrint", "bExec"}} << false << (2 + 4 + 32 + 2048);
        // All eleven flags give 2 + 4 + 8 and so on up to 2048, which is 4094.
        QTest::newRow("every flag") << 2004 << QList<QStringList>{kFlags} << false << 4094;
        // Two rows for one module are ambiguous and give no rights, even though both grant
        // everything.
        QTest::newRow("two rows") << 2004 << QList<QStringList>{kFlags, kFlags} << false << 0;
        // A module outside rights control gets the fixed mask 4093 and its rights row is ignored.
        // That is 4095 - 2, bits 0 to 11 without bit 1, so it differs from the 4094 of a full
        // rights row.
        QTest::newRow("module not rights-controlled") << 2901 << QList<QStringList>{{"bBrower"}} << false << 4093;
        QTest::newRow("tag without a module row") << 4242 << QList<QStringList>{} << false << 4093;
        QTest::newRow("lookup fails") << 2004 << QList<QStringList>{kFlags} << true << 0;
        // A failed lookup gives 0 here too, where a working one would give 4093: an error never
        // grants anything.
        QTest::newRow("lookup fails, uncontrolled module") << 2901 << QList<QStringList>{} << true << 0;
    }
    void rightsMask()
    {
        QFETCH(int, tag);
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, lookupFails);
        QFETCH(int, mask);
        // Each data row has its own database, so a dropped index or renamed table does not affect
        // the next one.
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addClerk(t.db()));
        if (rows.size() > 1)   // two rows of a module, as data from before they were kept unique may hold
            QVERIFY(t.db().execRaw("DROP INDEX UX_B_UMRight"));
        for (const QStringList &flags : rows)
            QVERIFY2(addRight(t.db(), 2, tag, flags), qPrintable(t.db().lastError()));
        // Renaming the table makes the query fail, which is not the same as finding no row. It
        // must come after the inserts above, which need the table.
        if (lookupFails)
            QVERIFY(t.db().execRaw("ALTER TABLE B_UMRight RENAME TO B_UMRight_gone"));
        ModuleDispatcher d(t.db(), "2", false, "收银员");
        QCOMPARE(d.GetRightsMask(tag), mask);
        // A granted rights row is logged (89002) with the module's name.
        const bool logged = !log.isEmpty() && log.last().messageId == "89002";
        // 0 means refused and 4093 means that no rights row was used, so neither is logged. The
        // other expected masks come from a single granted row.
        QCOMPARE(logged, mask != 0 && mask != 4093);
        // The name can be fixed because every data row that expects an entry uses tag 2004.
        if (logged)
            QCOMPARE(log.last().moduleName, QStringLiteral("出品资料"));
    }

    void refusedModuleShows1064AndOpensNothing()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addClerk(t.db()));
        QVERIFY(addRight(t.db(), 2, 2004, kFlags.mid(1)));   // everything but browse
        // A factory is registered, so an empty created list shows that the rights stopped the
        // opening, not a missing window.
        ModuleDispatcher::registerModule(2004, recordingFactory());
        ModuleDispatcher d(t.db(), "2", false, "收银员");
        d.OpenModule(2004);
        QCOMPARE(messages, QStringList{"1064"});
        QVERIFY(created.isEmpty());
        QVERIFY(log.isEmpty());          // no opening entry
        // The tag of the current module is left alone by a refused opening.
        QCOMPARE(d.ModuleTag, 0);
        QVERIFY(!ModuleDispatcher::openWindow(2004));
    }

    void childWindowIsSingleInstance()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QMainWindow frame;
        auto *area = new QMdiArea(&frame);
        frame.setCentralWidget(area);
        frame.show();
        // The frame and its area must be known before the module is opened, as its window becomes
        // a child of that area.
        ModuleDispatcher::setFrame(&frame, area);
        ModuleDispatcher::registerModule(2004, recordingFactory());
        ModuleDispatcher d(t.db(), "1", true, "系统管理员");

        d.OpenModule(2004);
        d.OpenModule(2004);
        // The second opening finds the existing window and does not call the factory again.
        QCOMPARE(created.size(), 1);
        QCOMPARE(area->subWindowList().size(), 1);
        auto *w = qobject_cast<TFrmBase *>(ModuleDispatcher::openWindow(2004));
        QVERIFY(w);
        QCOMPARE(w->RightsMask, 4094);   // the administrator holds every right
        QCOMPARE(w->Tag, 2004);
        QCOMPARE(d.ModuleTag, 2004);
        // Each opening is logged (89001) with the operator's name.
        int openings = 0;
        // The log may hold other entries as well, so only the opening entries are counted.
        for (const ModuleLogEntry &e : log)
            if (e.messageId == "89001") {
                ++openings;
                QCOMPARE(e.argument, QStringLiteral("系统管理员"));
                QCOMPARE(e.moduleName, QStringLiteral("出品资料"));
            }
        // Two openings with one window created: showing the existing window again is logged like a
        // first opening.
        QCOMPARE(openings, 2);

        // Closed, it is created anew at the next opening.
        QPointer<QWidget> first = w;
        w->close();
        // The window is deleted later, from the event loop, so the check has to wait. QPointer
        // turns null once the object is gone.
        QTRY_VERIFY(!first);
        QTRY_COMPARE(area->subWindowList().size(), 0);
        d.OpenModule(2004);
        QCOMPARE(created.size(), 2);
        QCOMPARE(area->subWindowList().size(), 1);
    }

    void modalModuleIsNewEachTime()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        // The factory closes its window at once, otherwise OpenModule() would wait in the modal
        // loop.
        ModuleDispatcher::registerModule(2006, recordingFactory(true));
        ModuleDispatcher d(t.db(), "1", true, "系统管理员");
        d.OpenModule(2006);
        d.OpenModule(2006);
        QCOMPARE(created.size(), 2);
        // A modal window is not kept as open after it closes, which is why the second call created
        // another.
        QVERIFY(!ModuleDispatcher::openWindow(2006));
    }

    void unavailableAndUnknownModules()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        ModuleDispatcher d(t.db(), "1", true, "系统管理员");
        d.OpenModule(2005);   // in the table, no window yet
        // This notice is a text with the module's name, not a number, so it arrives in
        // rec.messages.
        QCOMPARE(rec.messages, QStringList{ModuleDispatcher::notAvailableText("套餐资料")});
        // Both lists are emptied by hand, because init() does not run between the two halves of a
        // test.
        rec.messages.clear();
        log.clear();
        d.OpenModule(4242);   // outside the table: logged, nothing shown
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(messages.isEmpty());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].tag, 4242);
    }

    void programsAndDocuments_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("homePage");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("document");
        // An empty program or document column means that nothing of that kind may be started.
        QTest::newRow("calculator") << 1902 << QString() << "calc" << QString();
        QTest::newRow("report tool") << 1903 << QString() << "Ledgerlens" << QString();
        QTest::newRow("web site, https") << 2902 << "https://example.com/cy" << QString() << "https://example.com/cy";
        QTest::newRow("web site, http") << 2902 << "http://example.com" << QString() << "http://example.com";
        // Only http and https addresses are passed on. A file address, a bare path or an empty
        // setting opens nothing.
        QTest::newRow("web site, a local file") << 2902 << "file:///bin/sh" << QString() << QString();
        QTest::newRow("web site, a bare path") << 2902 << "/usr/bin/xterm" << QString() << QString();
        QTest::newRow("web site, empty") << 2902 << QString() << QString() << QString();
        QTest::newRow("help file missing") << 2903 << QString() << QString() << QString();
    }
    void programsAndDocuments()
    {
        QFETCH(int, tag);
        QFETCH(QString, homePage);
        QFETCH(QString, program);
        QFETCH(QString, document);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        // Gives the case its own application directory, where no help file exists unless the test
        // writes one.
        zqtest::TestAppDir dir;
        // The home page is static, so it is set for each row, even to empty, or the previous row's
        // address would remain.
        ModuleDispatcher::setHomePage(homePage);
        ModuleDispatcher d(t.db(), "1", true, "系统管理员");
        d.OpenModule(tag);
        QCOMPARE(programs, program.isEmpty() ? QStringList() : QStringList{program});
        QCOMPARE(documents, document.isEmpty() ? QStringList() : QStringList{document});
        // A rejected address or a missing help file is passed over without a message.
        QVERIFY(rec.messages.isEmpty());
    }

    void helpFileOpensWhenPresent()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zqtest::TestAppDir dir;
        // The file must exist before the module is opened. The expected document is its full path
        // in the test directory.
        dir.writeFile("hlp.chm", "help");
        ModuleDispatcher d(t.db(), "1", true, "系统管理员");
        d.OpenModule(2903);
        QCOMPARE(documents, QStringList{dir.file("hlp.chm")});
    }

    void tableMapNeedsTheDefaultScheme()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        ModuleDispatcher::registerModule(1001, recordingFactory(true));
        ModuleDispatcher::registerModule(3102, recordingFactory(true));
        ModuleDispatcher d(t.db(), "1", true, "系统管理员");

        // Clears both scheme settings. Opening 3102 then shows message 1122 and leads to module
        // 1001 on page 3 instead.
        QVERIFY(t.db().exec("UPDATE S_Option SET disFAAut_ID = NULL, XFAut_ID = NULL"));
        d.OpenModule(3102);
        QCOMPARE(messages, QStringList{"1122"});
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0].tag, 1001);
        QCOMPARE(created[0].page, 3);
        QCOMPARE(created[0].rightsMask, 4094);

        // Emptied by hand, so that the checks below see only the second opening.
        created.clear();
        messages.clear();
        // With both settings filled, the same call opens 3102 itself and shows no message.
        QVERIFY(t.db().exec("UPDATE S_Option SET disFAAut_ID = 1, XFAut_ID = 1"));
        d.OpenModule(3102);
        QVERIFY(messages.isEmpty());
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0].tag, 3102);
    }

    void reportRight()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addClerk(t.db()));
        ModuleDispatcher clerk(t.db(), "2", false);
        QVERIFY(clerk.GetReportRight(8001));   // no rights row: allowed
        // The row for BID 1 with browsing off blocks report 8001 only. Report 8002 has no row and
        // stays allowed.
        QVERIFY(t.db().exec("INSERT INTO B_UMRRight (U_ID, BID, bBrower) VALUES (2, 1, 0)"));
        QVERIFY(!clerk.GetReportRight(8001));
        QVERIFY(clerk.GetReportRight(8002));
        // The same row with the flag turned on allows the report again, so it is the flag that
        // decides and not the row's presence.
        QVERIFY(t.db().exec("UPDATE B_UMRRight SET bBrower = 1 WHERE U_ID = 2"));
        QVERIFY(clerk.GetReportRight(8001));
        ModuleDispatcher admin(t.db(), "1", true);
        QVERIFY(admin.GetReportRight(8001));
    }

    // The fresh database holds a module row for every tag the dispatcher knows, and
    // the administrator may open each of them.
    void seedCoversTheDispatchTable()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        ModuleDispatcher admin(t.db(), "1", true);
        for (const ModuleInfo &m : ModuleDispatcher::moduleTable()) {
            const auto n = t.db().scalar("SELECT COUNT(*) FROM B_Model WHERE Tag = ?", {m.tag});
            // The query may give no value, so this is checked before n is read below.
            QVERIFY(n);
            // Exactly one row is needed: a missing and a duplicated tag both fail, and the message
            // names the tag.
            QVERIFY2(n->toInt() == 1, qPrintable(QString::number(m.tag)));
            QVERIFY2(admin.GetRightsMask(m.tag) != 0, qPrintable(QString::number(m.tag)));
        }
        // Group and operator rights rows for every module.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM B_Model")->toInt(),
                 t.db().scalar("SELECT COUNT(*) FROM B_UMRight WHERE U_ID = 1")->toInt());
        // Comparing the counts avoids a fixed number that would need changing with each new
        // module.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM B_Model")->toInt(),
                 t.db().scalar("SELECT COUNT(*) FROM B_GMRight WHERE R_ID = 1")->toInt());
        // A new module row gets the next free BID on both engines.
        QVERIFY(t.db().exec("INSERT INTO B_Model (BMName, iNode) VALUES ('新模块', 99999)"));
        // The insert gives no BID, so the database assigns it. A value above 9008 shows that
        // counting goes on after the seeded rows.
        QVERIFY(t.db().scalar("SELECT BID FROM B_Model WHERE iNode = 99999")->toInt() > 9008);
    }
};

ZQ_TEST_MAIN(TestModules)
#include "tst_db_modules.moc"
