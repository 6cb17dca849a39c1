/*
 * Starts the main form in throw-away program folders and checks what start-up leaves behind:
 * database files, window texts, globals, stored settings and messages. A test fills a TestAppDir,
 * then start() puts a canned answer in place of the login window and runs FormCreate. The outcome
 * is read from the form, from the globals golPub and DM, and from rec, the messenger that stays
 * installed for the whole run. Those globals outlive the form, so shutDown() has to run before a
 * second start. Each test belongs either to the stand-alone SQLite edition or to the PostgreSQL
 * network edition, and skips itself on the other engine.
 */
#include "CanYinPublic.h"
#include "DM.h"
#include "DatabaseOpener.h"
#include "FrmLinkDB.h"
#include "FrmMain.h"
#include "Messenger.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "SchemaInstaller.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QDir>

using namespace zq;
using namespace zq::core;

// rec keeps questions among its messages as well as in its confirmations, so one question raises
// both counts. Checks on rec.messages.size() therefore cover everything the user would have seen.
class TestStartup : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};

    // One start of the program on the current folder; login succeeds as operator 1.
    bool start(TFrmMain &main, bool loginOk = true)
    {
        // The hook is static and outlives this call, so loginOk is captured by value. golPub is
        // written here without a check: the form must have it in place before it asks for the
        // login.
        TFrmMain::loginOverride = [loginOk](QWidget *) {
            if (loginOk) {
                golPub->OperatorName = QStringLiteral("系统管理员");
                golPub->OperatorId = QStringLiteral("1");
                golPub->IsAdmin = true;
            }
            return loginOk;
        };
        return main.FormCreate();
    }
    // Setting both pointers to null makes a second call harmless. That matters because tests call
    // this between two starts and cleanup() calls it again.
    void shutDown()
    {
        delete golPub;
        golPub = nullptr;
        delete DM;
        DM = nullptr;
    }
    // Reads the number through a connection of its own, so it sees what is in the file, not what
    // the running program holds. The answer is -1 when the file cannot be opened or the query
    // yields no value.
    static int ticketNum(const QString &file)
    {
        Db db;
        ConnectionParams p;
        p.file = file;
        if (!db.open(p))
            return -1;
        auto v = db.scalar("SELECT TicketNum FROM S_Option");
        return v ? v->toInt() : -1;
    }
    static bool sqliteOnly()
    {
        return zqtest::engine() == "sqlite";
    }

private slots:
    void initTestCase() { Messenger::install(&rec); }
    void cleanupTestCase()
    {
        // The messenger is a member of this object, so the global hook has to let go of it before
        // the object is destroyed.
        Messenger::install(nullptr);
        TFrmMain::loginOverride = nullptr;
    }
    // Runs before each data row too, so message counts start from zero there as well.
    void init() { rec.reset(); }
    // Qt Test also calls this after a failed test, so a QVERIFY that returns early does not hand
    // its globals on to the next one.
    void cleanup() { shutDown(); }

    // The first start finds nothing but the Template folder and has to create the data, temporary
    // and report files. The second start finds them in place and must leave the live one alone.
    void standaloneFirstAndSecondStart()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        {
            // The inner block destroys the form before shutDown() deletes the globals it worked
            // with.
            TFrmMain main;
            QVERIFY(start(main));
            QVERIFY(QFileInfo::exists(dir.file("Data/VaskDB101")));
            QVERIFY(QFileInfo::exists(dir.file("Data/VaskDBSample")));
            QVERIFY(QFileInfo::exists(dir.file("tmp/Temp.db")));
            QVERIFY(QFileInfo::exists(dir.file("Report/sysDit.db")));
            QCOMPARE(golPub->DatabaseName, QStringLiteral("VaskDB101"));
            QVERIFY(main.windowTitle().contains(" ver:"));
            // The suffix marks the learning set; learningSet() checks the opposite case.
            QVERIFY(!main.windowTitle().endsWith("--[学习帐套]"));
            QVERIFY(main.bsSkinStatusPanel4->text().startsWith("Ver:"));
            QCOMPARE(main.bsSkinStatusPanel1->text(), QStringLiteral("当前操作员:    [系统管理员]"));
            QCOMPARE(golPub->buttonWidth, 70);
            QVERIFY(golPub->EndDate.isValid());
            QVERIFY(main.Timer1->isActive());
            QVERIFY(rec.messages.isEmpty());
            // A mark in the live file, written through the program's own connection. If the next
            // start copied the template over the file, the name would not be there to read back.
            QVERIFY(DM->DBCon.exec("UPDATE S_Option SET CompanyName = '老店'"));
            QVERIFY(!main.sbCKPos->isVisible());
        }
        shutDown();
        {   // the second start attaches nothing: the live file keeps its data
            TFrmMain main;
            QVERIFY(start(main));
            QCOMPARE(DM->DBCon.scalar("SELECT CompanyName FROM S_Option")->toString(), QStringLiteral("老店"));
        }
    }

    void existingDataFileIsNotOverwritten()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        // The live file is put in place before the first start, while the sample file is left out.
        // The start has to decide for each file separately: keep the one, create the other.
        QDir().mkpath(dir.file("Data"));
        QVERIFY(QFile::copy(dir.file("Template/Template"), dir.file("Data/VaskDB101")));
        {
            // The block ends the seeding connection before the program opens the same file.
            Db db;
            ConnectionParams p;
            p.file = dir.file("Data/VaskDB101");
            QVERIFY(db.open(p));
            QVERIFY(db.exec("UPDATE S_Option SET TicketNum = 7"));
        }
        TFrmMain main;
        QVERIFY(start(main));
        // The value 7 was written before the start, so reading anything else means the file was
        // replaced or changed on the way.
        QCOMPARE(ticketNum(dir.file("Data/VaskDB101")), 7);
        QVERIFY(QFileInfo::exists(dir.file("Data/VaskDBSample")));
    }

    void learningSet()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        // This marker file in the program folder is all that differs from an ordinary first start.
        // It switches the database name, the window title and the file that is opened.
        dir.touch("sample");
        TFrmMain main;
        QVERIFY(start(main));
        QCOMPARE(golPub->DatabaseName, QStringLiteral("VaskDBSample"));
        QVERIFY(main.windowTitle().endsWith("--[学习帐套]"));
        QCOMPARE(DM->DBCon.params().file, dir.file("Data/VaskDBSample"));
    }

    void scriptFilesRunAtEveryStartWholeOrNot()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        // Adds one at each start, so the final number tells how often the script ran.
        dir.writeFile("Template/ver0", "Update S_Option set TicketNum=TicketNum+1\r\n");
        // A failing script is rolled back whole and reported; start-up goes on.
        dir.writeFile("Template/Rep0", "Update S_Option set TicketNum=100\r\nUpdate S_Rep_Missing set isShow=1 where Aut_ID=1\r\n");
        // rec is not reset between the runs and each start adds one message about Rep0, so the
        // count equals the run number.
        for (int run = 1; run <= 2; ++run) {
            TFrmMain main;
            QVERIFY(start(main));
            QCOMPARE(rec.messages.size(), run);
            QVERIFY(rec.messages.last().contains("Rep0"));
            shutDown();
        }
        // The number starts at 1 and ver0 adds one in each of two starts, giving 3. Had the first
        // statement of Rep0 survived its failing second one, the number would be 100 or more.
        QCOMPARE(ticketNum(dir.file("Data/VaskDB101")), 1 + 2);
        // The script stays in the folder after it has run, which is why the second start finds it
        // again.
        QVERIFY(QFileInfo::exists(dir.file("Template/ver0")));
    }

    // The folder stays empty, so there is nothing to create a database from and FormCreate has to
    // return false.
    void missingTemplateStops()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        TFrmMain main;
        QVERIFY(!start(main));
        // value(0) gives an empty string when no message came, so the comparison fails cleanly
        // where an index would run out of range.
        QCOMPARE(rec.messages.value(0), QStringLiteral("无法连接数据库，系统退出！请检查是否安装数据库！"));
    }

    void refusedLoginStops()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        TFrmMain main;
        // Everything but the login is in order here, so the false result comes from the refusal
        // alone.
        QVERIFY(!start(main, false));
    }

    void exitQuestion()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        TFrmMain main;
        QVERIFY(start(main));
        main.show();
        rec.answer = false;
        // close() returns false when the form turns the close event down, which is how a "no" to
        // the question shows.
        QVERIFY(!main.close());
        QVERIFY(main.isVisible());
        QCOMPARE(rec.messages.last(), QStringLiteral("是否要退出程序?"));
        rec.answer = true;
        QVERIFY(main.close());
        // One question for each of the two close attempts; the start itself asked none.
        QCOMPARE(rec.confirmations.size(), 2);
    }

    // A stand-alone database of another schema version: the program says so
    // before the login and offers the repair for an older one; it never goes on.
    void aDatabaseOfAnotherVersionStopsTheStart_data()
    {
        // The newer database carries the answer "yes" and still opens no repair: no question is
        // asked in that case, so the answer is not used.
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("repairOpened");
        QTest::newRow("older, repair now") << -1 << true << true;
        QTest::newRow("older, not now") << -1 << false << false;
        QTest::newRow("newer") << 1 << true << false;
    }
    void aDatabaseOfAnotherVersionStopsTheStart()
    {
        if (!sqliteOnly())
            QSKIP("stand-alone edition: SQLite only");
        QFETCH(int, shift);
        QFETCH(bool, answer);
        QFETCH(bool, repairOpened);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        QVERIFY(dir.copyFromBuild("language.ini"));
        QString error;
        // Creates the data files without starting the program, so that the version can be shifted
        // before the form sees them.
        QVERIFY(DatabaseOpener::attachStandalone(dir.path(), &error));
        {
            Db db;
            ConnectionParams p;
            p.file = dir.file("Data/VaskDB101");
            QVERIFY(db.open(p));
            QVERIFY(db.exec("UPDATE S_DBVersion SET Version = Version + ?", {shift}));
        }
        bool opened = false;
        // Records the state of the connection, not just the call: opened becomes true only if the
        // hook runs while the database is still open.
        TFrmMain::repairOlderDatabase = [&](QWidget *) { opened = DM->DBCon.isOpen(); };
        bool loginAsked = false;
        // The assignment is also the return value, so a login that is asked for by mistake is
        // noted and succeeds.
        TFrmMain::loginOverride = [&](QWidget *) { return loginAsked = true; };
        rec.answer = answer;
        {
            TFrmMain main;
            QVERIFY(!main.FormCreate());
            // The connection that was open for the repair has to be closed again when the start
            // gives up.
            QVERIFY(!DM->DBCon.isOpen());
        }
        TFrmMain::repairOlderDatabase = nullptr;
        QVERIFY(!loginAsked);
        QCOMPARE(opened, repairOpened);
        QCOMPARE(rec.messages.size(), 1);
        const QString shown = rec.messages.first();
        // A shift of -1 must lead to the text about repairing the data, a shift of 1 to the one
        // about updating the program. Only the first is a question, hence one confirmation against
        // none.
        QVERIFY2(shown.contains(shift < 0 ? QStringLiteral("修复数据") : QStringLiteral("请更新程序")), qPrintable(shown));
        QCOMPARE(rec.confirmations.size(), shift < 0 ? 1 : 0);
    }

    // Network edition: an older database on the server is refused with what to
    // do there, without the connection dialog.
    void anOlderServerDatabaseIsRefused()
    {
        if (sqliteOnly())
            QSKIP("network edition: PostgreSQL only");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("language.ini"));
        dir.touch("net");
        const ConnectionParams server = zqtest::TestDb::pgServer();
        const QString dbServer = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        // The settings are stored beforehand, so the start has a server to try and no reason to
        // ask for one.
        Registry::write("DBServer", dbServer);
        Registry::write("DBUser", server.user);
        Registry::writeSecret("DBPWD", server.password);
        Db admin;
        ConnectionParams p = server;
        // PostgreSQL does not drop a database from a session connected to it, so the
        // administration connection uses another one. FORCE ends sessions that are still open on
        // the target.
        p.database = "postgres";
        QVERIFY(admin.open(p));
        QVERIFY(admin.execRaw("DROP DATABASE IF EXISTS vaskdb101 WITH (FORCE)"));
        {
            Db db;
            QString error;
            QVERIFY2(DatabaseOpener::openNetwork(db, dbServer, server.user, server.password, DatabaseOpener::liveName(),
                                                 &error, true, false),
                     qPrintable(error));
            // Without its version table the database counts as an older one, which is the state
            // under test.
            QVERIFY(db.execRaw("DROP TABLE S_DBVersion"));
        }
        bool loginAsked = false;
        TFrmMain::loginOverride = [&](QWidget *) { return loginAsked = true; };
        {
            TFrmMain main;
            QVERIFY(!main.FormCreate());
        }
        QVERIFY(!loginAsked);
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY2(rec.messages.first().contains(QStringLiteral("服务器维护程序")), qPrintable(rec.messages.first()));
        QVERIFY(admin.execRaw("DROP DATABASE IF EXISTS vaskdb101 WITH (FORCE)"));
    }

    // Network edition against the test server: the stored login connects, an
    // empty database receives the schema; an empty DBServer shows the dialog first.
    void networkEdition()
    {
        if (sqliteOnly())
            QSKIP("network edition: PostgreSQL only");
        zqtest::TestAppDir dir;
        dir.touch("net");
        const ConnectionParams server = zqtest::TestDb::pgServer();
        const QString dbServer = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
        // Used before and after the test: the first call makes sure the program meets no database
        // of that name, the last leaves none on the server.
        auto dropLive = [&] {
            Db admin;
            ConnectionParams p = server;
            p.database = "postgres";
            QVERIFY(admin.open(p));
            QVERIFY(admin.execRaw("DROP DATABASE IF EXISTS vaskdb101 WITH (FORCE)"));
        };
        dropLive();

        // Empty DBServer: the connection dialog comes before any attempt.
        bool dialogSeen = false;
        // The timer must be set before start(), which does not return while the dialog is open. It
        // fires inside the dialog's own event loop; if no connection dialog is active then,
        // dialogSeen stays false.
        QTimer::singleShot(50, this, [&] {
            auto *dlg = qobject_cast<TFrmLinkDB *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dialogSeen = true;
            dlg->bsSkinEdit1->setText(dbServer);
            dlg->bsSkinEdit2->setText(server.user);
            // A distinctive text, so that the settings file can be searched for it below.
            dlg->bsSkinPasswordEdit1->setText("pw-ignored-by-trust");
            QTest::mouseClick(dlg->bsSkinSpeedButton1, Qt::LeftButton);
        });
        {
            TFrmMain main;
            QVERIFY(start(main));
            QVERIFY(dialogSeen);
            // The database was dropped above, so tables found here were installed by this start.
            QVERIFY(!SchemaInstaller::isEmpty(DM->DBCon));
            QVERIFY(golPub->DatabaseName.isEmpty());
        }
        shutDown();
        // What was typed in the dialog must have been stored, since the second start relies on it.
        QCOMPARE(Registry::read("DBServer"), dbServer);
        QCOMPARE(Registry::readSecret("DBPWD"), QStringLiteral("pw-ignored-by-trust"));
        {
            QFile f(Registry::filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The password has to come back through readSecret, yet must not stand in the file as
            // plain text. The file must not be readable for group or others either.
            QVERIFY(!f.readAll().contains("pw-ignored-by-trust"));
            QCOMPARE(int(f.permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
        }
        {   // the stored settings connect without the dialog
            TFrmMain main;
            QVERIFY(start(main));
            QVERIFY(DM->DBCon.isOpen());
            QVERIFY(rec.messages.isEmpty());
        }
        // Deleting DM first releases the program's connection before the database is dropped.
        shutDown();
        dropLive();
    }
};

ZQ_TEST_MAIN(TestStartup)
#include "tst_db_startup.moc"
