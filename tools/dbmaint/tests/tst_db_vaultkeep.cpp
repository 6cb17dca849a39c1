// Vaultkeep's windows driven offscreen: the gate before every operation, the
// backup and restore windows, the data maintenance tabs and the exit backup.
#include "Clock.h"
#include "DbLock.h"
#include "FrmBaseLearnAccount.h"
#include "Passwords.h"
#include "PgTools.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "VaultkeepForms.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <memory>

using namespace zq::dbmaint;
using zq::core::Messenger;

namespace {

// Tells which engine the tests run on. It decides whether Tool works on database files in its
// folder or on two server databases, and how another program's connection is imitated.
bool sqlite() { return zqtest::engine() == "sqlite"; }

// A clock that moves only when a test sets at. The starting day decides the name of the exit
// backup that the closing test looks for.
class FixedClock : public zq::Clock {
public:
    QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(23, 10, 0));
    QDateTime now() const override { return at; }
};

// A program folder and the tool's main window started on it.
struct Tool {
    // Members go in reverse order, so the folder declared first outlives the server that works in
    // it. The clock stands before the server for the same reason: TFrmServer keeps a reference to
    // it.
    zqtest::TestAppDir dir;
    std::unique_ptr<zqtest::TestDb> pgLive, pgSample;
    zq::vault::Site site;
    FixedClock clock;
    std::unique_ptr<TFrmServer> server;
    zqtest::RecordingMessenger messages;
    // Counts the calls of endProgram, which here stand for the end of the program.
    int ended = 0;
    // True when the start-up succeeded and the administrator's password was stored. REQUIRE_TOOL
    // checks it, as a constructor cannot fail a test itself.
    bool ok = false;

    // Brings the tool to the state after a normal start. The messenger goes in first, so that
    // whatever FormShow reports is recorded and can be printed by REQUIRE_TOOL.
    Tool()
    {
        Messenger::install(&messages);
        site.appDir = dir.path();
        site.databaseName = QStringLiteral("VaskDB101");
        dir.copyFromBuild(QStringLiteral("Template"));
        if (!sqlite()) {
            pgLive = std::make_unique<zqtest::TestDb>();
            pgSample = std::make_unique<zqtest::TestDb>();
            site.network = true;
            site.server = zqtest::TestDb::pgServer();
            // Both names point at the same test database, while the learning set gets a database
            // of its own.
            site.databaseName = site.liveDatabase = pgLive->params().database;
            site.sampleDatabase = pgSample->params().database;
            // The tool's own connection is the only one on its databases.
            pgLive->db().close();
            pgSample->db().close();
        }
        server = std::make_unique<TFrmServer>(site, clock);
        // Replaced before FormShow and before any action is triggered, so that no path of a test
        // can end the test process.
        server->endProgram = [this] { ++ended; };
        ok = server->FormShow();
        // The administrator 001 with a password.
        ok = ok && server->Con.exec(QStringLiteral("UPDATE B_User SET P_WD = ? WHERE UserID = '001'"),
                                    {zq::passwords::hash(QStringLiteral("secret"))});
    }
    // The server goes first, which closes its connection and leaves nobody to send messages. Only
    // then is the messenger uninstalled, since it is a member that dies with this object.
    ~Tool()
    {
        const QString file = site.databaseFile();
        server.reset();
        Messenger::install(nullptr);
        if (!sqlite()) {
            zq::Db admin;
            if (admin.open(zq::vault::pgtools::admin(site.server))) {
                // Finds the databases made beside the live one during the test. The backslash
                // makes the joining underscore literal: for a live database "t1" the name "t1_old"
                // matches, "t1x" does not.
                const QStringList extra = admin.rows(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                                     {site.liveDatabase + QStringLiteral("\\_%")},
                                                     [](const QSqlQuery &q) { return q.value(0).toString(); });
                for (const QString &d : extra)
                    admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(zq::vault::pgtools::quotedName(d)));
            }
        }
    }
    // Reads the name the backup test uses as its marker. When the query gives nothing, the
    // connection's error text is returned instead, so a failing comparison prints the cause.
    QString company()
    {
        const auto v = server->Con.scalar(QStringLiteral("SELECT CompanyName FROM S_Option ORDER BY Aut_ID LIMIT 1"));
        return v ? v->toString() : server->Con.lastError();
    }
    bool setCompany(const QString &c) { return server->Con.exec(QStringLiteral("UPDATE S_Option SET CompanyName = ?"), {c}); }
    // Answers the next gate with number and password.
    static void answerGate(const QString &number, const QString &password, bool thenClose = false)
    {
        // Has to be called before the action that opens the gate, because the modal window blocks
        // the caller. The lambda copies its values, as this function has returned by the time it
        // runs.
        zqtest::whenModal<TFrmUser>([=](TFrmUser *g) {
            g->edtNumber->setText(number);
            g->edtPassword->setText(password);
            g->btnLogin->click();
            // A refused login leaves the gate open, and the blocked caller would then wait
            // forever. After a successful login the window is already gone and is left alone.
            if (thenClose && g->isVisible())
                g->btnClose->click();
        });
    }
};

// A macro and not a function, because QVERIFY2 returns from the function it stands in: a failed
// start must leave the test itself. The text joins the recorded messages and the last database
// error.
#define REQUIRE_TOOL(t) QVERIFY2((t).ok, qPrintable((t).messages.messages.join(QLatin1Char('\n')) + (t).server->Con.lastError()))

} // namespace

// Each test builds its own Tool, so none sees the data, messages or windows of another. The class
// is declared in a .cpp file, which is why the .moc file is included at the end.
class VaultkeepTest : public QObject {
    Q_OBJECT
private slots:
    void theGateLetsOnlyAnAdministratorWithHisPasswordThrough_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passes");
        // The first line of the expected message; an empty one means that the message is not
        // checked.
        QTest::addColumn<QString>("shown");
        QTest::newRow("administrator") << "001" << "secret" << true << QString();
        QTest::newRow("wrong password") << "001" << "nope" << false << QStringLiteral("操作员编号\\口令出错，或你不是管理员组！");
        // The password of 777 is right, so this row fails on the user's group alone. The text is
        // the same as for a wrong password and does not tell which of the two was at fault.
        QTest::newRow("not an administrator") << "777" << "x" << false << QStringLiteral("操作员编号\\口令出错，或你不是管理员组！");
        QTest::newRow("no number") << "" << "secret" << false << QStringLiteral("请输入操作员编号");
        QTest::newRow("no password") << "001" << "" << false << QStringLiteral("请输入操作员口令");
    }
    void theGateLetsOnlyAnAdministratorWithHisPasswordThrough()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(bool, passes);
        QFETCH(QString, shown);
        Tool t;
        REQUIRE_TOOL(t);
        // Adds the user of the third row, with a valid password hash but RType 2.
        QVERIFY(t.server->Con.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('777', '收银', 2, ?)"),
                                   {zq::passwords::hash(QStringLiteral("x"))}));
        // Asks for closing as well, since all rows but the first leave the gate open.
        Tool::answerGate(number, password, true);
        QCOMPARE(t.server->gate(), passes);
        if (!shown.isEmpty())
            QCOMPARE(t.messages.messages.value(0).split(QLatin1Char('\n')).value(0), shown);
    }

    void backupThenRestoreThroughTheWindows()
    {
        Tool t;
        REQUIRE_TOOL(t);
        // The company name marks the state of the data: 备份时 goes into the backup, 之后 is written
        // afterwards, and a true restore has to bring 备份时 back.
        QVERIFY(t.setCompany(QStringLiteral("备份时")));
        const QString file = t.dir.file(QStringLiteral("BackUp/day"));   // no dot: .cbt is added
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
        zqtest::whenModal<TFrmBackUp>([&](TFrmBackUp *w) {
            w->edtFile->setText(file);
            w->btnAction->click();
            w->btnClose->click();
        });
        t.server->actBackup->trigger();
        QCOMPARE(t.messages.infos, QStringList{QStringLiteral(": 备份成功！")});
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".cbt")));

        QVERIFY(t.setCompany(QStringLiteral("之后")));
        // Drops the messages of the backup, so that the exact comparisons below see those of the
        // restore only.
        t.messages.reset();
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
        zqtest::whenModal<TFrmReStroe>([&](TFrmReStroe *w) {
            QCOMPARE(w->btnAction->text(), QStringLiteral("恢复数据"));
            w->edtFile->setText(file + QStringLiteral(".cbt"));
            w->btnAction->click();
            w->btnClose->click();
        });
        t.server->actRestore->trigger();
        QCOMPARE(t.messages.confirmations, QStringList{QStringLiteral("确信要恢复数据吗？此操作是不可逆操作？")});
        QCOMPARE(t.messages.infos, QStringList{QStringLiteral(": 恢复成功！")});
        // Reads through the tool's own connection, which shows that Con works again after the
        // restore and sees the restored data.
        QCOMPARE(t.company(), QStringLiteral("备份时"));
    }

    void aRefusedGateOpensNoWindow()
    {
        Tool t;
        REQUIRE_TOOL(t);
        bool opened = false;
        zqtest::whenModal<TFrmBackUp>([&](TFrmBackUp *w) {
            opened = true;
            // Closes the window if it does appear, so that a failure ends in the assertion below
            // and not in a blocked test.
            w->close();
        });
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("wrong"), true);
        t.server->actBackup->trigger();
        // Gives a window that opens with a delay the time to show up before its absence is
        // asserted.
        QTest::qWait(50);
        QVERIFY(!opened);
    }

    void theRestoreWindowIsNotOpenedWhileAnotherProgramIsConnected()
    {
        Tool t;
        REQUIRE_TOOL(t);
        // Stands for the other program: a shared lock on the database file, or a second connection
        // on the server. Both are held to the end of the test, past the attempt to restore.
        std::unique_ptr<zq::core::DbLock::Shared> lock;
        std::unique_ptr<zq::Db> other;
        if (sqlite())
            lock = std::make_unique<zq::core::DbLock::Shared>(t.site.databaseFile());
        else
            other = t.pgLive->openAnother();
        bool opened = false;
        zqtest::whenModal<TFrmReStroe>([&](TFrmReStroe *w) {
            opened = true;
            w->close();
        });
        // The gate is passed with the right password, so what stops the window is the database
        // being in use.
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
        t.server->actRestore->trigger();
        QTest::qWait(50);
        QVERIFY(!opened);
        QCOMPARE(t.messages.infos, QStringList{QStringLiteral(": 数据库帐套正在被其它的程序使用，请关闭其它程序！")});
    }

    void theMaintenanceWindowClearsBehindTheGateAgain()
    {
        Tool t;
        REQUIRE_TOOL(t);
        // Puts every room into a state that clearing has to undo: iType back to 1 and BNo back to
        // empty, as the count at the end checks.
        QVERIFY(t.server->Con.exec(QStringLiteral("UPDATE B_CRoom SET iType = 4, BNo = 'B1'")));
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
        bool learnTabShown = false;
        int tabs = 0;
        zqtest::whenModal<TFrmDataUpgrade>([&](TFrmDataUpgrade *w) {
            tabs = w->bsSkinPageControl1->count();
            learnTabShown = w->bsSkinPageControl1->isTabVisible(2);
            // The second gate: refused first, nothing is cleared.
            Tool::answerGate(QStringLiteral("001"), QStringLiteral("wrong"), true);
            // This click meets the refused gate. The answer for the next click is registered only
            // after it returns, so each gate gets its own answer.
            w->btnClear->click();
            Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
            w->btnClear->click();
            w->btnClose->click();
        });
        t.server->actMaint->trigger();
        QCOMPARE(tabs, 3);
        QVERIFY(learnTabShown);
        QCOMPARE(t.messages.confirmations, QStringList());   // no question beyond the gate
        QCOMPARE(t.messages.infos.last(), QStringLiteral("提示: 数据清空完成！"));
        QCOMPARE(t.server->Con.scalar(QStringLiteral("SELECT count(*) FROM B_CRoom WHERE iType <> 1 OR BNo <> ''"))->toInt(), 0);
    }

    // While the repair carries the tables over, the window says in Chinese what
    // it is carrying, never a table's name.
    void theRepairSaysWhatItCarriesInChinese()
    {
        if (!sqlite())
            QSKIP("the repair runs on the stand-alone edition only; the network edition refuses it");
        Tool t;
        REQUIRE_TOOL(t);
        QStringList shown;
        // Records the label's text at each paint, which is what a user really gets to see; a text
        // set but never painted is not counted. Repeated paints of the same text give one entry.
        struct Watch : QObject {
            QStringList *shown = nullptr;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Paint) {
                    const QString text = static_cast<QLabel *>(o)->text();
                    if (!text.isEmpty() && (shown->isEmpty() || shown->last() != text))
                        *shown << text;
                }
                // Passes the event on; returning true would keep the label from painting.
                return false;
            }
        } watch;
        watch.shown = &shown;
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
        zqtest::whenModal<TFrmDataUpgrade>([&](TFrmDataUpgrade *w) {
            w->lblTable->installEventFilter(&watch);
            Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
            w->btnRepair->click();
            w->lblTable->removeEventFilter(&watch);
            w->btnClose->click();
        });
        t.server->actMaint->trigger();
        QCOMPARE(t.ended, 1);   // repaired: the program ends
        QVERIFY2(shown.size() > 10, qPrintable(shown.join(u'|')));
        // Two Latin letters or underscores in a row count as a table's name: "B_User" matches, a
        // single letter between Chinese words does not.
        const QRegularExpression tableName(QStringLiteral("[A-Za-z_]{2,}"));
        for (const QString &text : std::as_const(shown)) {
            QVERIFY2(!tableName.match(text).hasMatch(), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("其他资料")), "a carried table without a Chinese name");
        }
        QVERIFY(shown.contains(QStringLiteral("正在转移：菜品")));
    }

    void theLearningSetChooserAsksForAChoice()
    {
        Tool t;
        REQUIRE_TOOL(t);
        t.dir.writeFile(QStringLiteral("Account.ini"), "[Account]\nCount=0\n");
        Tool::answerGate(QStringLiteral("001"), QStringLiteral("secret"));
        zqtest::whenModal<TFrmBaseLearnAccount>([&](TFrmBaseLearnAccount *w) {
            // Presses the button without choosing anything; the window then has to be closed by
            // hand, as the refusal leaves it open.
            w->btnOk->click();
            w->btnClose->click();
        });
        t.server->actLearn->trigger();
        QCOMPARE(t.messages.infos, QStringList{QStringLiteral("提示: 请选择学习帐套类别！")});
    }

    void closingHidesTheWindowAndOnlyTheMenuEndsWithABackup()
    {
        Tool t;
        REQUIRE_TOOL(t);
        t.server->show();
        t.server->actHide->trigger();
        QVERIFY(!t.server->isVisible());
        QCOMPARE(t.ended, 0);
        // The name is month, year, day: 14 December 2026 gives 12, 26, 14 and so 122614.
        const QString exitFile = t.dir.file(QStringLiteral("ABackUp/122614.cbt"));
        // Hiding the window must not write the backup; the same file has to exist after actExit.
        QVERIFY(!QFileInfo::exists(exitFile));
        t.server->show();
        t.server->actExit->trigger();
        QCOMPARE(t.ended, 1);
        QVERIFY(QFileInfo::exists(exitFile));
        QCOMPARE(exitBackupFile(t.dir.path(), QDate(2026, 12, 14)), exitFile);
    }

    void theStatusBarShowsTheClockOfTheTool()
    {
        Tool t;
        REQUIRE_TOOL(t);
        // Changes the time under the running window. Calling clockTick directly spares the test
        // waiting for the timer, and the one-digit values show the padding with zeros.
        t.clock.at = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        t.server->clockTick();
        QCOMPARE(t.server->StatusPanel1->text(), QStringLiteral("2026年01月02日 03:04:05"));
        QCOMPARE(t.server->lstComputers->count(), 1);
    }
};

ZQ_TEST_MAIN(VaultkeepTest)
#include "tst_db_vaultkeep.moc"
