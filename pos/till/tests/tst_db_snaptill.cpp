// Snaptill's start screen driven as staff use it, on a program folder with the
// learning set: the four ways in, the refusals, the lock-out shown, the
// administrator's way to the station settings, and the start-up rules.
#include "CardReader.h"
#include "CardText.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "Fingerprint.h"
#include "FrmBaseDLG.h"
#include "FrmBaseLogin.h"
#include "FrmBasePosSet.h"
#include "FrmMainKC.h"
#include "CanYinPublic.h"
#include "IniFile.h"
#include "LoginService.h"
#include "Messenger.h"
#include "Passwords.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillDM.h"
#include "TillScreens.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::pos;
using zqtest::whenModal;

namespace {

const QString CardKey = QStringLiteral("k3y!x");

// A till's program folder on the test database, with the bill screen and the
// shift form replaced by recorders.
struct Station {
    zqtest::TestAppDir dir;
    zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
    TDM dm;
    zqtest::RecordingMessenger rec;
    FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
    QStringList opened;   // "bill:<operator>" / "shift:<operator>"
    bool ok = false;

    Station()
    {
        ok = t.ok() && dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini")
            && dir.copyFromBuild("skins");
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
        zq::core::LoginThrottle::instance().clear();
        auto recorder = [this](const QString &what) {
            return [this, what](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
                opened << what + QLatin1Char(':') + pub.OperatorName;
                auto *d = new QDialog(parent);
                QTimer::singleShot(0, d, &QDialog::accept);
                return d;
            };
        };
        TillScreens::billScreen() = recorder("bill");
        TillScreens::shiftForm() = recorder("shift");
        if (ok) {
            Db &db = t.db();
            ok = db.exec("UPDATE S_Option SET empCardPWD = ?", {CardKey})
                && addOperator("001", "店长", 1, "admin", 3) && addOperator("020", "收银甲", 3, "pw", 3, "M-7781", "right index")
                && addOperator("021", "只收款", 3, "pw", 2, "R-2", "left thumb");
        }
    }
    ~Station()
    {
        TillScreens::billScreen() = nullptr;
        TillScreens::shiftForm() = nullptr;
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
    bool addOperator(const QString &number, const QString &name, int rtype, const QString &password, int posRight,
                     const QString &readCard = {}, const QString &finger = {})
    {
        t.db().exec("DELETE FROM B_User WHERE UserID = ?", {number});
        return t.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight, ReadCard, Hand1) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {number, name, rtype, passwords::hash(password), posRight, readCard,
                            finger.isEmpty() ? QString() : SimulatedFingerprint::templateFor(finger)});
    }
    void attachReader(const QString &cardText)
    {
        SimulatedCardReader sim(dir.path());
        QVERIFY(sim.writeCardFile("op.card", cardtext::key(CardKey), cardtext::encodeText(cardText)));
        QVERIFY(sim.setReader(true, "op.card"));
    }
    void attachFingerprint()
    {
        IniFile ini(dir.file("devices.ini"));
        ini.load();
        ini.setValue("Fingerprint", "Present", "1");
        QVERIFY(ini.save());
    }
};

// The start screen on the station, connected to the test database.
struct Frame {
    TFrmMainKC frame;
    bool started = false;
    bool ended = false;
    explicit Frame(Station &s, bool useTestDb = true) : frame(s.dm, s.clock)
    {
        frame.endProgram = [this] { ended = true; };
        if (useTestDb)
            frame.openDatabase = [&s](Db &db, const QString &, QString *) { return db.open(s.t.params()); };
    }
    bool start()
    {
        frame.show();
        started = QTest::qWaitForWindowExposed(&frame) && frame.FormShow();
        frame.Timer2->stop();   // the test gives the polls
        return started;
    }
};

// Types number and password into the login window and presses 确定.
void typeLogin(TFrmBaseLogin *l, const QString &number, const QString &password)
{
    QTest::keyClicks(l->Edit1, number);
    QTest::keyClick(l->Edit1, Qt::Key_Return);
    QTest::keyClicks(l->Edit2, password);
    QTest::keyClick(l->Edit2, Qt::Key_Return);
}

// Closes the next message dialog and keeps its text.
void takeDialog(QString *text)
{
    whenModal<TFrmBaseDLG>([text](TFrmBaseDLG *d) {
        *text = d->lblMsg->text();
        d->sbtClose->click();
    });
}

} // namespace

class TestSnaptill : public QObject {
    Q_OBJECT

private slots:
    // 登陆点菜: a cashier's number and password open the bill screen; refusals
    // empty both edits and keep the login open, without a message.
    void passwordLogin_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("opened");
        QTest::newRow("cashier") << "020" << "pw" << "bill:收银甲";
        QTest::newRow("wrong password") << "020" << "bad" << "";
        QTest::newRow("injection") << "002' or '1'='1" << "x' or '1'='1" << "";
    }
    void passwordLogin()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(QString, opened);
        Station s;
        QVERIFY(s.ok);
        Frame f(s);
        QVERIFY(f.start());
        QVERIFY(f.frame.bsSkinSpeedButton1->isVisible());
        bool leftOpen = false, emptied = false;
        whenModal<TFrmBaseLogin>([&](TFrmBaseLogin *l) {
            QCOMPARE(l->windowTitle(), QStringLiteral("操作员登陆"));
            typeLogin(l, number, password);
            if (l->isVisible()) {
                leftOpen = true;
                emptied = l->Edit1->text().isEmpty() && l->Edit2->text().isEmpty();
                l->bsSkinSpeedButton2->click();
            }
        });
        QTest::mouseClick(f.frame.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(s.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(leftOpen, opened.isEmpty());
        QCOMPARE(emptied, opened.isEmpty());
        QVERIFY(s.rec.messages.isEmpty());
        if (!opened.isEmpty())
            QCOMPARE(f.frame.pub().OperatorName, QStringLiteral("收银甲"));
    }

    // The sixth try after five failures is refused with the wait shown; an
    // operator without the use bit is told so and stays at the login.
    void passwordRefusalsShown()
    {
        Station s;
        QVERIFY(s.ok);
        Frame f(s);
        QVERIFY(f.start());
        QString waitText, rightText;
        whenModal<TFrmBaseLogin>([&](TFrmBaseLogin *l) {
            for (int i = 0; i < zq::core::LoginThrottle::MaxFailures; ++i)
                typeLogin(l, "020", "bad");
            takeDialog(&waitText);
            typeLogin(l, "020", "pw");
            takeDialog(&rightText);
            typeLogin(l, "021", "pw");
            QVERIFY(l->isVisible());
            l->bsSkinSpeedButton2->click();
        });
        QTest::mouseClick(f.frame.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(waitText, zq::core::LoginService::waitText(30));
        QCOMPARE(rightText, QStringLiteral("你没有操作此功能的权限！"));
        QVERIFY(s.opened.isEmpty());
        QCOMPARE(f.frame.pub().OperatorName, QStringLiteral("只收款"));
    }

    // 参数设置 lets only an administrator in; a setting saved there takes effect
    // on the start screen at once.
    void administratorSavesSetting()
    {
        Station s;
        QVERIFY(s.ok);
        Frame f(s);
        QVERIFY(f.start());
        QCOMPARE(f.frame.bsSkinSpeedButton1->text(), QStringLiteral("登陆点菜"));
        bool cashierRefused = false, settingsShown = false;
        whenModal<TFrmBaseLogin>([&](TFrmBaseLogin *l) {
            QVERIFY(l->AdminMode);
            typeLogin(l, "020", "pw");   // a cashier with the right password
            cashierRefused = l->isVisible() && !l->LoginOk;
            whenModal<TFrmBasePosSet>([&](TFrmBasePosSet *p) {
                settingsShown = true;
                p->cbCBLX->setChecked(true);
                p->bsSkinSpeedButton1->click();
            });
            typeLogin(l, "001", "admin");
        });
        QTest::mouseClick(f.frame.bsSkinSpeedButton2, Qt::LeftButton);
        QVERIFY(cashierRefused);
        QVERIFY(settingsShown);
        QCOMPARE(IniFile::read(s.dir.file("PosSet.ini"), "KCset", "CBLX"), QStringLiteral("true"));
        QVERIFY(f.frame.pub().PracticeMode);
        QCOMPARE(f.frame.bsSkinSpeedButton1->text(), QStringLiteral("练习模式"));
        QCOMPARE(f.frame.databaseName(), QStringLiteral("VaskDBSample"));
        QVERIFY(s.dm.DBCon.isOpen());
        QVERIFY(s.opened.isEmpty());
    }

    // The keyboard-wedge reader types into the one-pixel box; one operator with
    // the use bit opens the bill screen, anything else opens nothing.
    void wedgeCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("operator's card") << "M-7781" << "bill:收银甲" << "";
        QTest::newRow("unknown card") << "M-0000" << "" << "";
        QTest::newRow("injection") << "x' or '1'='1" << "" << "";
        QTest::newRow("no use bit") << "R-2" << "" << "你没有操作此功能的权限！";
    }
    void wedgeCard()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        QFETCH(QString, dialog);
        Station s;
        QVERIFY(s.ok);
        Frame f(s);
        QVERIFY(f.start());
        QString shown;
        if (!dialog.isEmpty())
            takeDialog(&shown);
        QTest::keyClicks(f.frame.Edit1, text);
        QTest::keyClick(f.frame.Edit1, Qt::Key_Return);
        QCOMPARE(s.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(shown, dialog);
        QVERIFY(f.frame.Edit1->text().isEmpty());
        QVERIFY(!f.frame.busy());
    }

    // With a reader attached the password buttons go and the poll logs in the
    // operator whose UserID the card carries.
    void mifareCard()
    {
        Station s;
        QVERIFY(s.ok);
        s.attachReader("020");
        Frame f(s);
        QVERIFY(f.start());
        QVERIFY(!f.frame.bsSkinSpeedButton1->isVisible());
        QVERIFY(!f.frame.bsSkinSpeedButton2->isVisible());
        f.frame.Timer2Timer();
        QCOMPARE(s.opened, QStringList{"bill:收银甲"});
        s.attachReader("020' or '1'='1");
        f.frame.Timer2Timer();
        QCOMPARE(s.opened.size(), 1);
        SimulatedCardReader(s.dir.path()).setReader(true, QString());   // card taken away
        f.frame.Timer2Timer();
        QCOMPARE(s.opened.size(), 1);
        QVERIFY(s.rec.messages.isEmpty());
    }

    // Without an operator card key no card can be read: said once, and the poll stops.
    void mifareWithoutKey()
    {
        Station s;
        QVERIFY(s.ok);
        QVERIFY(s.t.db().exec("UPDATE S_Option SET empCardPWD = ''"));
        s.attachReader("020");
        Frame f(s);
        QVERIFY(f.start());
        f.frame.Timer2->start();
        QString shown;
        takeDialog(&shown);
        f.frame.Timer2Timer();
        QCOMPARE(shown, QStringLiteral("读卡密码错误，请检查"));
        QVERIFY(!f.frame.Timer2->isActive());
        QVERIFY(s.opened.isEmpty());
    }

    // A finger on the sensor is identified among the operators' templates.
    void finger_data()
    {
        QTest::addColumn<QString>("finger");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("cashier's finger") << "right index" << "bill:收银甲" << "";
        QTest::newRow("unknown finger") << "little toe" << "" << "指纹不匹配，不可以登陆！";
        QTest::newRow("no use bit") << "left thumb" << "" << "你没有操作此功能的权限！";
    }
    void finger()
    {
        QFETCH(QString, finger);
        QFETCH(QString, opened);
        QFETCH(QString, dialog);
        Station s;
        QVERIFY(s.ok);
        s.attachFingerprint();
        Frame f(s);
        QVERIFY(f.start());
        QVERIFY(f.frame.fingerLogin());
        QVERIFY(!f.frame.bsSkinSpeedButton1->isVisible());
        auto *engine = qobject_cast<SimulatedFingerprint *>(f.frame.ZKFPEngX1);
        QVERIFY(engine);
        QString shown;
        if (!dialog.isEmpty())
            takeDialog(&shown);
        engine->press(finger);
        QTRY_COMPARE(s.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        QTRY_COMPARE(shown, dialog);
    }

    // Which way in the start screen offers, by marker, devices and option.
    void loginWaysOffered_data()
    {
        QTest::addColumn<bool>("noCard");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("fingerprint");
        QTest::addColumn<bool>("cardOnly");
        QTest::addColumn<bool>("passwordOffered");
        QTest::addColumn<bool>("polling");
        QTest::newRow("nothing attached") << false << false << false << false << true << false;
        QTest::newRow("reader") << false << true << false << false << false << true;
        QTest::newRow("fingerprint") << false << false << true << false << false << false;
        QTest::newRow("noCard keeps the password") << true << true << true << false << true << false;
        QTest::newRow("card-only option") << true << false << false << true << false << false;
    }
    void loginWaysOffered()
    {
        QFETCH(bool, noCard);
        QFETCH(bool, reader);
        QFETCH(bool, fingerprint);
        QFETCH(bool, cardOnly);
        QFETCH(bool, passwordOffered);
        QFETCH(bool, polling);
        Station s;
        QVERIFY(s.ok);
        if (noCard)
            s.dir.touch("noCard");
        if (reader)
            s.attachReader("020");
        if (fingerprint)
            s.attachFingerprint();
        QVERIFY(s.t.db().exec("UPDATE S_Option SET readCarLogin = ?", {cardOnly ? 1 : 0}));
        Frame f(s);
        f.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame));
        QVERIFY(f.frame.FormShow());
        QCOMPARE(f.frame.Timer2->isActive(), polling);
        f.frame.Timer2->stop();
        QCOMPARE(f.frame.bsSkinSpeedButton1->isVisible(), passwordOffered);
        QCOMPARE(f.frame.bsSkinSpeedButton2->isVisible(), passwordOffered);
        QCOMPARE(f.frame.fingerLogin(), fingerprint && !noCard);
    }

    // 当班交班 is there only with cashier shifts, and opens the shift form after a login.
    void shiftButton()
    {
        Station s;
        QVERIFY(s.ok);
        QVERIFY(s.t.db().exec("UPDATE S_Option SET GathClass = 1"));
        Frame f(s);
        QVERIFY(f.start());
        QVERIFY(f.frame.sbtClass->isVisible());
        whenModal<TFrmBaseLogin>([](TFrmBaseLogin *l) { typeLogin(l, "020", "pw"); });
        QTest::mouseClick(f.frame.sbtClass, Qt::LeftButton);
        QCOMPARE(s.opened, QStringList{"shift:收银甲"});

        // Without a maker the cashier is told the window is not there.
        TillScreens::shiftForm() = nullptr;
        QString shown;
        whenModal<TFrmBaseLogin>([&](TFrmBaseLogin *l) {
            takeDialog(&shown);
            typeLogin(l, "020", "pw");
        });
        QTest::mouseClick(f.frame.sbtClass, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("本机尚未安装当班交班界面"));

        Station t;
        QVERIFY(t.ok);
        QVERIFY(t.t.db().exec("UPDATE S_Option SET GathClass = 0"));
        Frame g(t);
        QVERIFY(g.start());
        QVERIFY(!g.frame.sbtClass->isVisible());
    }

    // Branding, the learning-set mark, and the look from PosSet.ini.
    void brandingAndLook()
    {
        Station s;
        QVERIFY(s.ok);
        s.dir.touch("sample");
        s.dir.writeFile("PosSet.ini", "[KCset]\ntitle=4\npanel1=255\npanel2=16777215\n");
        Frame f(s);
        QVERIFY(f.start());
        const QString title = f.frame.Label1->text();
        QVERIFY(title.endsWith(QStringLiteral("-[学习帐套]")));
        // 参数设置 reconnects and writes the brand's title again; the mark stays, once.
        whenModal<TFrmBaseLogin>([&](TFrmBaseLogin *l) {
            whenModal<TFrmBasePosSet>([](TFrmBasePosSet *p) { p->sbtClose->click(); });
            typeLogin(l, "001", "admin");
        });
        QTest::mouseClick(f.frame.bsSkinSpeedButton2, Qt::LeftButton);
        QCOMPARE(f.frame.Label1->text(), title);
        QCOMPARE(f.frame.pub().ButtonColor, 255);
        QCOMPARE(f.frame.pub().ButtonFontColor, 16777215);
        QVERIFY(f.frame.bsSkinSpeedButton3->styleSheet().contains("rgb(255,0,0)"));
        QCOMPARE(f.frame.databaseName(), QStringLiteral("VaskDBSample"));
        for (int i = 0; i < 5; ++i)
            QTest::mouseDClick(f.frame.bsSkinGroupBox1, Qt::LeftButton);
        QCOMPARE(f.frame.skinCounter(), 1);   // 2, 3, 4, 5, then 1 again
        QCOMPARE(f.frame.bsSkinGroupBox1->title(), QStringLiteral("1"));
    }

    // A branch whose members live on the card server looks its address up at
    // start with the branch's account; the head office and a branch with its
    // own cards do not.
    void cardServerLookedUpAtStart_data()
    {
        QTest::addColumn<bool>("headOffice");
        QTest::addColumn<int>("ownCards");
        QTest::addColumn<bool>("looked");
        QTest::newRow("branch on the card server") << false << 0 << true;
        QTest::newRow("branch with its own cards") << false << 1 << false;
        QTest::newRow("head office") << true << 0 << false;
    }
    void cardServerLookedUpAtStart()
    {
        QFETCH(bool, headOffice);
        QFETCH(int, ownCards);
        QFETCH(bool, looked);
        Station s;
        QVERIFY(s.ok);
        if (headOffice)
            s.dir.touch("Master");
        QVERIFY(s.t.db().exec("UPDATE P_VIPSet SET DServer = 'chain', DUser = 'branch01', DPwd = 'pw', isFDSelf = ?",
                              {ownCards}));
        QStringList asked;
        TCanYinPublic::cardServerResolver = [&asked](const QString &company, const QString &user, const QString &) {
            asked << company + QLatin1Char('/') + user;
            return QStringLiteral("10.0.0.7");
        };
        Frame f(s);
        const bool started = f.start();
        TCanYinPublic::cardServerResolver = nullptr;
        QVERIFY(started);
        QCOMPARE(asked, looked ? QStringList{"chain/branch01"} : QStringList{});
        QCOMPARE(f.frame.pub().CardServerAddress(), looked ? QStringLiteral("10.0.0.7") : QString());
        QCOMPARE(bool(f.frame.pub().CardServerClient), looked);
    }

    // The stand-alone till only opens a database that is there: it never
    // copies one from the templates.
    void standaloneNeverAttaches()
    {
        if (zqtest::engine() != "sqlite")
            QSKIP("the stand-alone edition works on a file");
        Station s;
        QVERIFY(s.ok);
        {
            Frame f(s, false);
            QVERIFY(s.dir.copyFromBuild("Template"));
            QVERIFY(!f.start());
            QVERIFY(f.ended);
            QCOMPARE(s.rec.errors, QStringList{"无法连接数据库，请向启动软件后台或服务器！"});
            QVERIFY(!QFileInfo::exists(s.dir.file("Data/VaskDB101")));
        }
        // The learning database, once installed, is opened in practice mode.
        s.rec.reset();
        QVERIFY(QDir().mkpath(s.dir.file("Data")));
        QVERIFY(QFile::copy(s.dir.file("Template/Sample"), s.dir.file("Data/VaskDBSample")));
        IniFile::write(s.dir.file("PosSet.ini"), "KCset", "CBLX", "true");
        Frame f(s, false);
        QVERIFY(f.start());
        QVERIFY(s.rec.errors.isEmpty());
        QCOMPARE(f.frame.bsSkinSpeedButton1->text(), QStringLiteral("练习模式"));
        QVERIFY(!QFileInfo::exists(s.dir.file("Data/VaskDB101")));
    }

    // An error that names the address "000000" is logged and ends the program.
    void fatalError()
    {
        Station s;
        QVERIFY(s.ok);
        Frame f(s);
        QVERIFY(f.start());
        f.frame.ApplicationEvents1Exception("Access violation at address 00000000");
        QVERIFY(f.ended);
        QCOMPARE(s.rec.messages.last(), QStringLiteral("系统内存地址冲突，系统退出，请重新启动软件！"));
        IniFile log(s.dir.file("errorlog.ini"));
        QVERIFY(log.load());
        QCOMPARE(log.keys("SnaptillLog").size(), 1);
    }
};

ZQ_TEST_MAIN(TestSnaptill)
#include "tst_db_snaptill.moc"
