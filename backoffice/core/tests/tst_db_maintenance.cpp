// The maintenance windows driven as the administrator would: back up, close a
// bill, restore; clearing; the learning-set chooser.
#include "AdminModules.h"
#include "CanYinPublic.h"
#include "CheckoutClose.h"
#include "Clock.h"
#include "DM.h"
#include "DatabaseOpener.h"
#include "DbLock.h"
#include "FrmBaseDataBR.h"
#include "FrmBaseLearnAccount.h"
#include "FrmDataUpgrade.h"
#include "FrmMain.h"
#include "Messenger.h"
#include "Modules.h"
#include "Money.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

using namespace zq;
using namespace zq::core;

namespace {

// Splits the scenarios by edition: true runs a stand-alone program folder with database files,
// false runs the network edition on PostgreSQL.
bool sqlite() { return zqtest::engine() == "sqlite"; }

// Reads one value through a connection of its own, so a test can look into a file that the program
// does not have open. Failures come back as marker text rather than as an empty value; toInt()
// turns such text into 0, so a check that expects 1 fails instead of passing by accident.
QVariant valueIn(const QString &file, const QString &sql)
{
    Db db;
    ConnectionParams p;
    p.file = file;
    if (!db.open(p))
        return QStringLiteral("<cannot open>");
    const auto v = db.scalar(sql);
    return v ? *v : QVariant(QStringLiteral("<error>"));
}

} // namespace

class TestMaintenanceWindows : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec;
    // Both maintenance windows add to this one counter through their endProgram hooks, and init()
    // sets it back to 0 for the next test.
    int ends = 0;
    int gates = 0;
    QStringList numbered;   // numbered messages of the rights test

    // The back office on the learning data: stand-alone in a program folder of
    // its own, or on the test's PostgreSQL database as the network edition.
    struct Office {
        // The member order matters, because destruction runs backwards: pub goes before the dm it
        // points to, dm before the PostgreSQL test database it is connected to, and the folder
        // last of all.
        zqtest::TestAppDir dir;
        std::unique_ptr<zqtest::TestDb> pg;
        TDM dm;
        std::unique_ptr<TCanYinPublic> pub;
        // Stays false on each early return of the constructor. A test has to check it before using
        // the globals, because DM and golPub are set only after the databases are open.
        bool ok = false;
        QString error;

        Office()
        {
            if (!dir.copyFromBuild(QStringLiteral("Template")) || !dir.copyFromBuild(QStringLiteral("language.ini"))) {
                error = QStringLiteral("program folder");
                return;
            }
            if (sqlite()) {
                QDir().mkpath(dir.file(QStringLiteral("Data")));
                // The live and the learning database start as copies of the same template file, so
                // a difference found between them later was made by the test.
                for (const char *name : {"VaskDB101", "VaskDBSample"})
                    QFile::copy(dir.file(QStringLiteral("Template/Sample")), dir.file(QStringLiteral("Data/") + QLatin1String(name)));
                // Opens the live copy, not the sample. The destructor gives back the shared lock
                // on this same path.
                if (!DatabaseOpener::openStandalone(dm.DBCon, dir.path(), DatabaseOpener::liveName())) {
                    error = dm.DBCon.lastError();
                    return;
                }
            } else {
                dir.touch(QStringLiteral("net"));
                pg = std::make_unique<zqtest::TestDb>(zqtest::TestDb::Schema::WithSampleBills);
                if (!pg->ok() || !dm.DBCon.open(pg->params())) {
                    error = pg->error();
                    return;
                }
            }
            ConnectionParams station;
            station.file = dir.file(QStringLiteral("tmp/Temp.db"));
            // The folder has to exist before the open below: SQLite can create a missing database
            // file, but not a missing directory.
            QDir().mkpath(dir.file(QStringLiteral("tmp")));
            if (!dm.OEMCon.open(station)) {
                error = dm.OEMCon.lastError();
                return;
            }
            // From here on the globals point into this object, and openModule() reaches the
            // database through DM. Two Office objects at a time would overwrite each other's
            // globals.
            DM = &dm;
            pub = std::make_unique<TCanYinPublic>(&dm);
            golPub = pub.get();
            golPub->AppPath = dir.path();
            golPub->NetEdition = !sqlite();
            golPub->DatabaseName = sqlite() ? DatabaseOpener::liveName() : QString();
            golPub->OperatorId = QStringLiteral("1");
            golPub->IsAdmin = true;
            // Loading the options comes last, because it works on the database set up above; its
            // result decides whether the whole set-up counts as good.
            ok = golPub->LoadOptions(&error);
        }
        // Also runs after a failed set-up, since the constructor returns instead of throwing. The
        // globals are cleared first so that they do not point at dying members, and the connection
        // is closed before its file lock is released. The folder path is still valid here, because
        // members are destroyed after this body.
        ~Office()
        {
            golPub = nullptr;
            DM = nullptr;
            dm.DBCon.close();
            DbLock::releaseShared(dir.file(QStringLiteral("Data/VaskDB101")));
        }
        QString live() const { return dir.file(QStringLiteral("Data/VaskDB101")); }
        // Gives 0 for an open bill and 1 for a closed one. A missing bill or a failed query gives
        // -1, so it cannot be mistaken for an open bill.
        int finished(const QString &billNo)
        {
            const auto v = dm.DBCon.scalar(QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = ?"), {billNo});
            return v ? v->toInt() : -1;
        }
    };

    // Opens module tag through the dispatcher; act drives its window, then it is closed.
    template <typename T>
    void openModule(int tag, std::function<void(T *)> act)
    {
        // Set only when the window really came up; without it, a module that opened nothing would
        // let the test pass with act never run.
        bool driven = false;
        // Has to be armed before OpenModule(), which does not come back while the modal window is
        // open. A check that fails inside act returns from act alone, so the window is still
        // closed and the dispatcher can go on.
        zqtest::whenModal<T>([&](T *w) {
            act(w);
            driven = true;
            w->close();
        });
        ModuleDispatcher dispatcher(DM->DBCon, QStringLiteral("1"), true);
        dispatcher.OpenModule(tag);
        QVERIFY(driven);
    }

    // Closes a bill without the checkout window: finds its key by bill number, has the payment
    // rows made, puts the whole total on the first row and closes. An unknown bill or an empty
    // list of payment rows gives false before anything is closed.
    static bool closeBill(Db &db, const QString &billNo)
    {
        const auto row = db.firstRow(QStringLiteral("SELECT Aut_ID, Total FROM XFMaster WHERE BNo = ?"), {billNo});
        if (!row || row->isEmpty())
            return false;
        dinein::CheckoutClose::CloseRequest req;
        req.billId = row->value(0).toLongLong();
        const auto rows = dinein::CheckoutClose::EnsurePaymentRows(db, req.billId);
        if (!rows || rows->isEmpty())
            return false;
        req.payments = *rows;
        // One payment row carries the full total, so the payments match the bill and the other
        // rows can stay as they came.
        dinein::CheckoutClose::EnterAmount(req.payments[0], Money::fromDb(row->value(1)).toPlainString());
        req.operatorId = QStringLiteral("1");
        req.operatorName = QStringLiteral("系统管理员");
        const auto r = dinein::CheckoutClose::Close(db, Clock::system(), req);
        // The caller sees only true or false, so the reason for a refusal goes to the test log
        // here.
        if (!r.ok())
            qWarning() << "close:" << int(r.status) << r.messageId << r.message << r.error;
        return r.ok();
    }

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Has to come before the first openModule() call, which asks the dispatcher for the
        // modules 1003 and 1006.
        registerMaintenanceModules();
        // Backup and restore finish by ending the program. Counting the request instead keeps the
        // test process alive, so the state afterwards can be examined.
        TFrmBaseDataBR::endProgram = [this] { ++ends; };
        TFrmDataUpgrade::endProgram = [this] { ++ends; };
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            numbered << id;
            return false;
        };
        // Lets everyone through and counts the questions, so a test can tell which operations ask
        // for the administrator.
        ModuleDispatcher::adminGate = [this](QWidget *) {
            ++gates;
            return true;
        };
    }
    // The recorder is a member of this test object, so it is taken out before the object goes
    // away.
    void cleanupTestCase() { Messenger::install(nullptr); }
    void init()
    {
        rec.reset();
        ends = 0;
        gates = 0;
        numbered.clear();
    }

    void backUpCloseABillRestoreAndTheBillIsOpenAgain()
    {
        Office o;
        QVERIFY2(o.ok, qPrintable(o.error));
        const QString file = o.dir.file(QStringLiteral("BackUp/lunch"));
        if (!sqlite()) {
            // The network edition keeps its data on the server.
            openModule<TFrmBaseDataBR>(1003, [&](TFrmBaseDataBR *w) {
                // The name is given without an extension; the window adds .cbt, as the file check
                // after the backup shows.
                w->edtFile->setText(file);
                QTest::mouseClick(w->btnAction, Qt::LeftButton);
            });
            QCOMPARE(rec.infos, QStringList{QStringLiteral("提示: 网络版不可以使用此功能，请在数据服务器里进行数据备份，恢复操作！")});
            QCOMPARE(ends, 0);
            QVERIFY(!QFileInfo::exists(file + QStringLiteral(".cbt")));
            return;
        }
        // The starting point of the story: the bill is open, so the 0 at the end can only mean
        // that the restore undid the closing.
        QCOMPARE(o.finished(QStringLiteral("LX0001")), 0);
        openModule<TFrmBaseDataBR>(1003, [&](TFrmBaseDataBR *w) {
            QCOMPARE(w->btnAction->text(), QStringLiteral("备份数据"));
            w->edtFile->setText(file);
            QTest::mouseClick(w->btnAction, Qt::LeftButton);
        });
        QCOMPARE(rec.infos, QStringList{QStringLiteral("提示: 数据备份成功！程序退出，请重新启动软件！")});
        QCOMPARE(ends, 1);
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".cbt")));

        // The end of the program was merely counted, so the same connection goes on and changes
        // the live data after the backup.
        QVERIFY(closeBill(o.dm.DBCon, QStringLiteral("LX0001")));
        QCOMPARE(o.finished(QStringLiteral("LX0001")), 1);

        // Empties the recorded messages so that the next comparisons see the restore alone. The
        // counter ends is left as it is, which is why 2 is expected below: one for the backup, one
        // for the restore.
        rec.reset();
        openModule<TFrmBaseDataBR>(1003, [&](TFrmBaseDataBR *w) {
            // The second tab turns the same button from backup into restore, so the tab has to be
            // chosen before the click.
            w->bsSkinTabControl1->setCurrentIndex(1);
            QCOMPARE(w->btnAction->text(), QStringLiteral("恢复数据"));
            w->edtFile->setText(file + QStringLiteral(".cbt"));
            QTest::mouseClick(w->btnAction, Qt::LeftButton);
        });
        // The count covers both operations: the backup went through without the gate and the
        // restore asked it once.
        QCOMPARE(gates, 1);
        QCOMPARE(rec.confirmations, QStringList{QStringLiteral("确信要恢复数据吗？此操作是不可逆操作？")});
        QCOMPARE(rec.infos, QStringList{QStringLiteral("提示: 数据恢复成功！程序退出，请重新启动软件！")});
        QCOMPARE(ends, 2);
        // The bill closed after the backup is open again; the closed state lies in BackUp/.
        QVERIFY(o.dm.DBCon.isOpen());
        QCOMPARE(o.finished(QStringLiteral("LX0001")), 0);
        // The restore keeps the replaced live file under a name that starts with VaskDB101-. The
        // backup lunch.cbt lies in the same folder but does not match the filter, so exactly one
        // entry is expected.
        const QStringList kept = QDir(o.dir.file(QStringLiteral("BackUp"))).entryList({QStringLiteral("VaskDB101-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(valueIn(o.dir.file(QStringLiteral("BackUp/")) + kept.first(),
                         QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = 'LX0001'")).toInt(), 1);
    }

    void aRestoreAsksTheGateAndTheUserFirst()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Office o;
        QVERIFY2(o.ok, qPrintable(o.error));
        const QString file = o.dir.file(QStringLiteral("BackUp/x.cbt"));
        // Made directly through the vault instead of the window, so no message is recorded and no
        // program end is counted before the part under test.
        QVERIFY(vault::Vault(vault::Site{o.dir.path(), DatabaseOpener::liveName(), false}).backup(file, false).ok());
        // Changes the live data after the backup, so a restore that ran in spite of the refusal
        // would show as 0 instead of 1.
        QVERIFY(closeBill(o.dm.DBCon, QStringLiteral("LX0002")));
        rec.answer = false;
        openModule<TFrmBaseDataBR>(1003, [&](TFrmBaseDataBR *w) {
            w->bsSkinTabControl1->setCurrentIndex(1);
            w->edtFile->setText(file);
            QTest::mouseClick(w->btnAction, Qt::LeftButton);
        });
        QCOMPARE(rec.confirmations.size(), 1);
        QCOMPARE(ends, 0);
        QCOMPARE(o.finished(QStringLiteral("LX0002")), 1);
        // Without the save right nothing is asked at all.
        rec.reset();
        TFrmBaseDataBR w;
        // This window is built without the dispatcher, so the test itself supplies the site and
        // the rights, here browse without save.
        w.Site = vault::Site{o.dir.path(), DatabaseOpener::liveName(), false};
        w.RightsMask = ModuleDispatcher::Browse;
        w.edtFile->setText(file);
        QTest::mouseClick(w.btnAction, Qt::LeftButton);
        QCOMPARE(numbered, QStringList{QStringLiteral("1064")});
        QVERIFY(rec.confirmations.isEmpty());
        // A restore would have left the replaced live file here; the empty list shows that neither
        // attempt touched the data.
        QVERIFY(QDir(o.dir.file(QStringLiteral("BackUp"))).entryList({QStringLiteral("VaskDB101-*")}).isEmpty());
    }

    void clearingSaysWhatGoesAndKeepsTheBaseData()
    {
        Office o;
        QVERIFY2(o.ok, qPrintable(o.error));
        // Counted before the clearing, so the later comparison proves that no dish was lost, not
        // just that some are left.
        const auto dishes = o.dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM B_ChuPin"))->toInt();
        QVERIFY(dishes > 0);
        openModule<TFrmDataUpgrade>(1006, [&](TFrmDataUpgrade *w) {
            // The third page is offered in the stand-alone edition only.
            QCOMPARE(w->bsSkinPageControl1->isTabVisible(2), sqlite());
            w->bsSkinPageControl1->setCurrentIndex(1);
            // The box for the base data starts unchecked, and the test leaves it so; this is the
            // case in which dishes and rooms have to survive.
            QVERIFY(!w->chkBaseData->isChecked());
            QTest::mouseClick(w->btnClear, Qt::LeftButton);
        });
        QCOMPARE(gates, 1);
        QCOMPARE(rec.confirmations.size(), 1);
        QVERIFY(rec.confirmations.first().contains(QStringLiteral("基本资料（菜品、套餐、房台、部门、员工、会员、付款方式等）保留")));
        QCOMPARE(rec.infos, QStringList{QStringLiteral("提示: 数据清除完成！")});
        QCOMPARE(o.dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM XFMaster"))->toInt(), 0);
        QCOMPARE(o.dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM B_ChuPin"))->toInt(), dishes);
        // Rooms are base data and stay, but with the bills gone none may keep another state, so
        // each iType has to be 1 again.
        QCOMPARE(o.dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM B_CRoom WHERE iType <> 1"))->toInt(), 0);
        // Unlike backup and restore, clearing leaves the program running.
        QCOMPARE(ends, 0);
    }

    void theMainWindowsClearingCommandUsesTheSameClearing()
    {
        Office o;
        QVERIFY2(o.ok, qPrintable(o.error));
        // No line of this class assigns the hook, so it is checked before the call.
        QVERIFY(TFrmMain::clearAccount);
        TFrmMain::clearAccount();
        QCOMPARE(o.dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM XFDetail"))->toInt(), 0);
        QVERIFY(o.dm.DBCon.scalar(QStringLiteral("SELECT count(*) FROM B_ChuPin"))->toInt() > 0);
        QCOMPARE(rec.infos, QStringList{QStringLiteral("提示: 数据清除完成！")});
    }

    void theChooserWithTwoSetsRestoresTheSecond()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Office o;
        QVERIFY2(o.ok, qPrintable(o.error));
        // Two learning sets told apart by the company name.
        vault::Vault v(vault::Site{o.dir.path(), DatabaseOpener::liveName(), false});
        // The order of updates and backups makes the two sets: a.cbt is written while the name is
        // 中餐馆, b.cbt after it has become 火锅店.
        QVERIFY(o.dm.DBCon.exec(QStringLiteral("UPDATE S_Option SET CompanyName = '中餐馆'")));
        QVERIFY(v.backup(o.dir.file(QStringLiteral("Learn/a.cbt")), false).ok());
        QVERIFY(o.dm.DBCon.exec(QStringLiteral("UPDATE S_Option SET CompanyName = '火锅店'")));
        QVERIFY(v.backup(o.dir.file(QStringLiteral("Learn/b.cbt")), false).ok());
        // The list names two sets in the sections 0 and 1. Each has a caption for its radio
        // button, a backup file and an image name.
        o.dir.writeFile(QStringLiteral("Account.ini"),
                        "[Account]\nCount=2\n[0]\nName=中餐\nfile=a.cbt\nimage=img\n[1]\nName=火锅\nfile=b.cbt\nimage=img2\n");

        TFrmBaseLearnAccount dlg;
        // The chooser works on the sample database, while the two backups were taken from the live
        // one. The result is therefore read from VaskDBSample below.
        dlg.Site = vault::Site{o.dir.path(), DatabaseOpener::sampleName(), false};
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QList<QAbstractButton *> sets = dlg.RadioButtons->buttons();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets.at(0)->text(), QStringLiteral("中餐"));
        // The first set is chosen from the start, so the test has to pick the second; otherwise a
        // dialog that ignored the choice could not be told from a correct one.
        QVERIFY(sets.at(0)->isChecked());
        // Two clicks show that the setting is written at once in both directions, before OK is
        // pressed.
        QTest::mouseClick(dlg.chkNoShow, Qt::LeftButton);
        QCOMPARE(Registry::read(QStringLiteral("LearnAccountNotRun")), QStringLiteral("true"));
        QTest::mouseClick(dlg.chkNoShow, Qt::LeftButton);
        QCOMPARE(Registry::read(QStringLiteral("LearnAccountNotRun")), QStringLiteral("false"));
        sets.at(1)->click();
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        QVERIFY2(dlg.Restored, qPrintable(rec.messages.join(u'\n')));
        QVERIFY(!dlg.isVisible());
        const QString sample = o.dir.file(QStringLiteral("Data/VaskDBSample"));
        QCOMPARE(valueIn(sample, QStringLiteral("SELECT CompanyName FROM S_Option")).toString(), QStringLiteral("火锅店"));
        // The test put no image name into the backups, so img2 has to come from section 1 of the
        // list.
        QCOMPARE(valueIn(sample, QStringLiteral("SELECT imgFile FROM S_Option")).toString(), QStringLiteral("img2"));
    }

    void theChooserComesAtStartOnTheLearningDatabaseUnlessSwitchedOff_data()
    {
        QTest::addColumn<QString>("notRun");
        QTest::addColumn<bool>("shown");
        // A null string means that the setting is not written at all, which differs from writing
        // "false"; both cases have to show the chooser.
        QTest::newRow("never set") << QString() << true;
        QTest::newRow("false") << "false" << true;
        QTest::newRow("true") << "true" << false;
    }
    void theChooserComesAtStartOnTheLearningDatabaseUnlessSwitchedOff()
    {
        if (!sqlite())
            QSKIP("stand-alone edition: SQLite");
        QFETCH(QString, notRun);
        QFETCH(bool, shown);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("Template")));
        QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
        // With this file in the folder the main window opens VaskDBSample, as the path check after
        // FormCreate() confirms.
        dir.touch(QStringLiteral("sample"));
        if (!notRun.isNull())
            QVERIFY(Registry::write(QStringLiteral("LearnAccountNotRun"), notRun));
        bool seen = false;
        if (shown)
            zqtest::whenModal<TFrmBaseLearnAccount>([&](TFrmBaseLearnAccount *w) {
                seen = true;
                QCOMPARE(w->Site.databaseName, DatabaseOpener::sampleName());
                w->close();
            });
        // Stands in for the login window and signs in operator 1 as administrator. It uses golPub,
        // so that object has to exist by the time the login is reached.
        TFrmMain::loginOverride = [](QWidget *) {
            golPub->OperatorId = QStringLiteral("1");
            golPub->IsAdmin = true;
            return true;
        };
        {
            // The inner block destroys the frame before golPub and DM are deleted below.
            TFrmMain main;
            QVERIFY(main.FormCreate());
            QCOMPARE(seen, shown);
            QCOMPARE(DM->DBCon.params().file, dir.file(QStringLiteral("Data/VaskDBSample")));
        }
        TFrmMain::loginOverride = nullptr;
        // Here the start-up made the globals on the heap, unlike Office, where they point to
        // members, so the test deletes them. golPub goes before DM, and the file lock is released
        // once the connection is gone.
        delete golPub;
        golPub = nullptr;
        delete DM;
        DM = nullptr;
        DbLock::releaseShared(dir.file(QStringLiteral("Data/VaskDBSample")));
    }

    void theChooserWithoutAListShowsWhyAndRefusesOk()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
        TFrmBaseLearnAccount dlg;
        dlg.Site = vault::Site{dir.path(), DatabaseOpener::sampleName(), false};
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The folder has no Account.ini, so showing the dialog reports one error and leaves it
        // without choices.
        QCOMPARE(rec.errors.size(), 1);
        QVERIFY(dlg.RadioButtons->buttons().isEmpty());
        // With nothing to choose, OK asks for a choice and restores nothing.
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        QCOMPARE(rec.infos, QStringList{QStringLiteral("提示: 请选择学习帐套类别！")});
        QVERIFY(!dlg.Restored);
    }
};

// The test class is declared in this source file, so its generated moc code has to be included
// here as well; without it the program would not link.
ZQ_TEST_MAIN(TestMaintenanceWindows)
#include "tst_db_maintenance.moc"
