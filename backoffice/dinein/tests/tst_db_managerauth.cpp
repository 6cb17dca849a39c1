// Manager authorisation: who may consent (card, finger, number and password),
// the refusals and their texts, the password wait, and the window's ways to a
// result text of the manager's name followed by the reason.
#include "CanYinPublic.h"
#include "CardReader.h"
#include "CardText.h"
#include "Clock.h"
#include "DM.h"
#include "Db.h"
#include "Fingerprint.h"
#include "FrmBaseSelTSMemo.h"
#include "IniFile.h"
#include "LoginService.h"
#include "ManagerAuth.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "Passwords.h"
#include "Stations.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using zq::dinein::ManagerAuth;

namespace {
const QString CardKey = QStringLiteral("k3y!x");

// One station (card reader and finger sensor files in its program folder) whose
// employee cards are written with CardKey.
struct Station : zqtest::Station {
    Station() { pub.empCardPWD = CardKey; }

    // An employee; the password is stored as given (a hash or an older plain value).
    void addEmployee(const QString &number, const QString &name, bool manager, bool stopped = false,
                     const QString &storedPwd = {}, const QString &readCard = {}, const QString &finger = {})
    {
        QVERIFY(db().exec("INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, isStop, PWD, ReadCard, Hand2) "
                          "VALUES (?, ?, '男', ?, ?, ?, ?, ?)",
                          {number, name, manager ? 1 : 0, stopped ? 1 : 0, storedPwd, readCard,
                           finger.isEmpty() ? QString() : SimulatedFingerprint::templateFor(finger)}));
    }
    void addReason(const QString &kind, const QString &memo)
    {
        QVERIFY(db().exec("INSERT INTO B_Memo (mType, Memo) VALUES (?, ?)", {kind, memo}));
    }
    // The staff most cases use: two managers, a waiter, a stopped manager.
    void addStaff()
    {
        addEmployee("01", "王经理", true, false, passwords::hash("w1"), "CARD-W", "left thumb");
        addEmployee("02", "赵经理", true, false, "plain2", "CARD-Z");
        addEmployee("03", "小李", false, false, passwords::hash("l3"), "CARD-L", "right index");
        addEmployee("04", "钱经理", true, true, passwords::hash("q4"), "CARD-Q", "left index");
        addReason("赠送", "老客户");
        addReason("赠送", "生日");
        addReason("退菜", "口味不对");
        addReason("折扣", "店庆");
    }
    // Lays a Mifare card carrying text (written with the card key) on an attached reader.
    void layCard(const QString &text)
    {
        SimulatedCardReader sim(dir.path());
        QVERIFY(sim.writeCardFile("emp.card", cardtext::key(CardKey), cardtext::encodeText(text)));
        QVERIFY(sim.setReader(true, "emp.card"));
    }
    void attachFingerReader()
    {
        IniFile ini(dir.file("devices.ini"));
        ini.setValue("Fingerprint", "Present", "1");
        QVERIFY(ini.save());
    }
};

// Shows the window and makes it active, so that its F4 shortcut answers.
bool showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

QString reasonAt(QTableWidget *g, int row) { return g->item(row, 1)->text(); }
} // namespace

class TestDbManagerAuth : public zqtest::MessengerTest {
    Q_OBJECT

public:
    TestDbManagerAuth() : MessengerTest(zqtest::RecordingMessenger::QuestionsAmongMessages) {}

private slots:
    void init()
    {
        rec.reset();
        TFrmBaseSelTSMemo::passwordPrompt = nullptr;
    }

    // A card names exactly one active manager, or is refused with the reason why.
    void byCard_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("manager") << "CARD-W" << int(ManagerAuth::Outcome::Ok) << "王经理" << "";
        QTest::newRow("waiter") << "CARD-L" << int(ManagerAuth::Outcome::NotManager) << ""
                                << "该员工不是经理，不能授权！";
        QTest::newRow("stopped manager") << "CARD-Q" << int(ManagerAuth::Outcome::Stopped) << ""
                                         << "该经理已停职，不能授权！";
        QTest::newRow("unknown") << "CARD-X" << int(ManagerAuth::Outcome::Unknown) << "" << "没有找到对应的员工！";
        QTest::newRow("empty text") << "" << int(ManagerAuth::Outcome::Unknown) << "" << "没有找到对应的员工！";
        QTest::newRow("two managers") << "CARD-2" << int(ManagerAuth::Outcome::Ambiguous) << ""
                                      << "对应多个经理，请重新登记！";
        QTest::newRow("quote in text") << "x' OR '1'='1" << int(ManagerAuth::Outcome::Unknown) << ""
                                       << "没有找到对应的员工！";
    }
    void byCard()
    {
        QFETCH(QString, card);
        QFETCH(int, outcome);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        s.addEmployee("05", "孙经理", true, false, {}, "CARD-2");
        s.addEmployee("06", "周经理", true, false, {}, "CARD-2");
        // An employee without a card must not be found by an empty text.
        s.addEmployee("07", "吴经理", true);
        ManagerAuth auth(s.db(), s.clock);
        const ManagerAuth::Result r = auth.byCard(card);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.manager.name, name);
        QCOMPARE(r.message(), message);
    }

    // Number and password: the right password passes, an older plain value once
    // and then as a hash; wrong passwords, waiters and stopped managers are refused.
    void byPassword()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        ManagerAuth auth(s.db(), s.clock);

        ManagerAuth::Result r = auth.byPassword("01", "w1");
        QVERIFY(r.ok());
        QCOMPARE(r.manager.name, QStringLiteral("王经理"));

        r = auth.byPassword("01", "W1");
        QCOMPARE(r.outcome, ManagerAuth::Outcome::WrongPassword);
        QCOMPARE(r.message(), QStringLiteral("经理口令不正确！"));
        QVERIFY(r.manager.name.isEmpty());

        QVERIFY(auth.byPassword("02", "plain2").ok());
        const QString stored = s.db().scalar("SELECT PWD FROM B_Employee WHERE E_ID = '02'")->toString();
        QCOMPARE(passwords::classify(stored), passwords::StoredKind::Hash);
        QVERIFY(auth.byPassword("02", "plain2").ok());

        QCOMPARE(auth.byPassword("03", "l3").outcome, ManagerAuth::Outcome::NotManager);
        QCOMPARE(auth.byPassword("04", "q4").outcome, ManagerAuth::Outcome::Stopped);
        QCOMPARE(auth.byPassword("99", "x").outcome, ManagerAuth::Outcome::Unknown);
    }

    // Five wrong passwords make the number wait 30 seconds, even for the right
    // password; other numbers are not held up; after the wait it may try again.
    void lockedNumberWaits()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        ManagerAuth auth(s.db(), s.clock);
        for (int i = 0; i < LoginThrottle::MaxFailures; ++i)
            QCOMPARE(auth.byPassword("01", "bad").outcome, ManagerAuth::Outcome::WrongPassword);
        ManagerAuth::Result r = auth.byPassword("01", "w1");
        QCOMPARE(r.outcome, ManagerAuth::Outcome::Locked);
        QCOMPARE(r.waitSeconds, LoginThrottle::WaitSeconds);
        QCOMPARE(r.message(), LoginService::waitText(LoginThrottle::WaitSeconds));
        QVERIFY(auth.byPassword("02", "plain2").ok());
        s.clock.advance(LoginThrottle::WaitSeconds - 1);
        QCOMPARE(auth.byPassword("01", "w1").outcome, ManagerAuth::Outcome::Locked);
        s.clock.advance(1);
        QVERIFY(auth.byPassword("01", "w1").ok());
    }

    // The reasons of a mode's kind; a mode outside 0-3 lists them all.
    void reasonsByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("memos");
        QTest::newRow("gift") << 0 << QStringList{"老客户", "生日"};
        QTest::newRow("return") << 1 << QStringList{"口味不对"};
        QTest::newRow("void") << 2 << QStringList{};
        QTest::newRow("discount") << 3 << QStringList{"店庆"};
        QTest::newRow("other") << 7 << QStringList{"老客户", "生日", "口味不对", "店庆"};
    }
    void reasonsByMode()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, memos);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        f.ReasonMode = mode;
        f.show();
        QStringList shown;
        for (int r = 0; r < f.dbgMemo->rowCount(); ++r)
            shown << reasonAt(f.dbgMemo, r);
        QCOMPARE(shown, memos);
        // Only active managers are offered.
        QCOMPARE(f.dbgManager->rowCount(), 2);
        QCOMPARE(f.PageControl2->currentWidget(), f.tsMemo);
    }

    // All options off: a reason alone, or a manager's name alone.
    void optionsOff()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        {
            TFrmBaseSelTSMemo f(s.db(), s.clock);
            f.show();
            f.dbgMemo->setCurrentCell(1, 1);
            QTest::mouseClick(f.btnOk, Qt::LeftButton);
            QVERIFY(f.Accepted);
            QCOMPARE(f.ResultText, QStringLiteral("生日"));
            QVERIFY(!f.Timer1->isActive());
        }
        {
            TFrmBaseSelTSMemo f(s.db(), s.clock);
            f.show();
            f.PageControl2->setCurrentWidget(f.tsManager);
            f.dbgManager->setCurrentCell(1, 0);
            f.dbgManager->setFocus();
            QTest::keyClick(f.dbgManager, Qt::Key_Return);
            QVERIFY(f.Accepted);
            QCOMPARE(f.ResultText, QStringLiteral("赵经理"));
        }
        {
            TFrmBaseSelTSMemo f(s.db(), s.clock);
            f.show();
            QTest::keyClick(&f, Qt::Key_Escape);
            QVERIFY(!f.Accepted);
            QVERIFY(f.ResultText.isEmpty());
        }
        QVERIFY(rec.messages.isEmpty());
    }

    // "特权备注需经理": the reason first, shown in the caption, then the manager;
    // a manager without a reason is not taken.
    void reasonThenManager()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        s.pub.TCMangerMIRemark = true;
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        QVERIFY(showActive(f));
        f.PageControl2->setCurrentWidget(f.tsManager);
        QTest::keyClick(&f, Qt::Key_F4);
        QVERIFY(!f.Accepted);
        QCOMPARE(rec.messages, QStringList{"请先选择特权原因！"});
        QCOMPARE(f.PageControl2->currentWidget(), f.tsMemo);

        f.dbgMemo->setCurrentCell(1, 1);
        QTest::keyClick(&f, Qt::Key_F4);
        QVERIFY(!f.Accepted);
        QVERIFY(f.isVisible());
        QCOMPARE(f.windowTitle(), QStringLiteral("生日"));
        QCOMPARE(f.PageControl2->currentWidget(), f.tsManager);
        f.dbgManager->setCurrentCell(0, 0);
        QTest::keyClick(&f, Qt::Key_F4);
        QVERIFY(f.Accepted);
        QCOMPARE(f.ResultText, QStringLiteral("王经理生日"));
    }

    // "经理需输密码": the chosen manager's password decides; a wrong one keeps the
    // window open with its message, five of them make the number wait.
    void managerPassword()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        s.pub.MangerMIMA = true;
        QString typed;
        QStringList asked;
        TFrmBaseSelTSMemo::passwordPrompt = [&](QWidget *, const QString &name) -> std::optional<QString> {
            asked << name;
            if (typed == "<cancel>")
                return std::nullopt;
            return typed;
        };
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        QVERIFY(showActive(f));
        // Without 特权备注需经理 a reason alone closes, no password asked.
        QTest::keyClick(&f, Qt::Key_F4);
        QVERIFY(f.Accepted);
        QVERIFY(asked.isEmpty());

        TFrmBaseSelTSMemo g(s.db(), s.clock);
        g.show();
        g.PageControl2->setCurrentWidget(g.tsManager);
        g.dbgManager->setCurrentCell(0, 0);
        typed = "<cancel>";
        QTest::mouseClick(g.btnOk, Qt::LeftButton);
        QVERIFY(!g.Accepted);
        QVERIFY(rec.messages.isEmpty());
        typed = "nope";
        for (int i = 0; i < LoginThrottle::MaxFailures; ++i)
            QTest::mouseClick(g.btnOk, Qt::LeftButton);
        QVERIFY(!g.Accepted);
        QVERIFY(g.isVisible());
        QCOMPARE(rec.messages.size(), LoginThrottle::MaxFailures);
        QCOMPARE(rec.messages.first(), QStringLiteral("经理口令不正确！"));
        typed = "w1";
        QTest::mouseClick(g.btnOk, Qt::LeftButton);
        QVERIFY(!g.Accepted);
        QCOMPARE(rec.messages.last(), LoginService::waitText(LoginThrottle::WaitSeconds));
        s.clock.advance(LoginThrottle::WaitSeconds);
        QTest::mouseClick(g.btnOk, Qt::LeftButton);
        QVERIFY(g.Accepted);
        QCOMPARE(g.ResultText, QStringLiteral("王经理"));
        QCOMPARE(asked.last(), QStringLiteral("王经理"));
    }

    // "特权使用卡确认": no managers tab, no 确定; a manager's Mifare card, read by
    // the one-second poll, gives his name and the current reason.
    void cardOnReader()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        s.pub.TCReadCard = true;
        s.layCard("CARD-L");   // a waiter's card first
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        f.show();
        QVERIFY(!f.PageControl2->isTabVisible(f.PageControl2->indexOf(f.tsManager)));
        QVERIFY(!f.btnOk->isVisible());
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(rec.messages, QStringList{"该员工不是经理，不能授权！"}, 3000);
        // The refused card lying on the reader is not reported at every tick.
        f.Timer1Timer();
        f.Timer1Timer();
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(!f.Accepted);

        s.layCard("CARD-W");
        QTRY_VERIFY_WITH_TIMEOUT(f.Accepted, 3000);
        QCOMPARE(f.ResultText, QStringLiteral("王经理老客户"));
        QVERIFY(!f.Timer1->isActive());
    }

    // A card number typed by a keyboard-wedge reader: refused numbers are cleared
    // with their message, a manager's closes with name and the chosen reason.
    void typedCardNumber_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << "CARD-X" << "没有找到对应的员工！";
        QTest::newRow("waiter") << "CARD-L" << "该员工不是经理，不能授权！";
        QTest::newRow("stopped") << "CARD-Q" << "该经理已停职，不能授权！";
    }
    void typedCardNumber()
    {
        QFETCH(QString, card);
        QFETCH(QString, message);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        f.ReasonMode = 0;
        f.show();
        f.dbgMemo->setCurrentCell(1, 1);
        QTest::keyClicks(f.edtCard, card);
        QTest::keyClick(f.edtCard, Qt::Key_Return);
        QVERIFY(!f.Accepted);
        QVERIFY(f.edtCard->text().isEmpty());
        QCOMPARE(rec.messages, QStringList{message});
        QTest::keyClicks(f.edtCard, "CARD-Z");
        QTest::keyClick(f.edtCard, Qt::Key_Return);
        QVERIFY(f.Accepted);
        QCOMPARE(f.ResultText, QStringLiteral("赵经理生日"));
    }

    // A finger: unknown fingers and fingers of non-managers or stopped managers
    // are refused; a manager's gives his name and the current reason.
    void fingerprint()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        s.attachFingerReader();
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        f.ReasonMode = 3;
        f.show();
        QVERIFY(f.fingerprintOn());
        QVERIFY(f.imgFinger->isVisible());
        auto *engine = qobject_cast<SimulatedFingerprint *>(f.ZKFPEngX);
        QVERIFY(engine);
        engine->press("little finger");
        engine->press("right index");   // the waiter
        engine->press("left index");    // the stopped manager
        QVERIFY(!f.Accepted);
        QCOMPARE(rec.messages, (QStringList{"指纹不匹配，不可以登陆！", "该员工不是经理，不能授权！",
                                            "该经理已停职，不能授权！"}));
        engine->press("left thumb");
        QVERIFY(f.Accepted);
        QCOMPARE(f.ResultText, QStringLiteral("王经理店庆"));
    }

    // "特权备注需经理" with no reason of the kind: a manager's card is not enough.
    void cardNeedsReasonWhenRequired()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        s.pub.TCMangerMIRemark = true;
        TFrmBaseSelTSMemo f(s.db(), s.clock);
        f.ReasonMode = 2;   // no void reasons
        f.show();
        QTest::keyClicks(f.edtCard, "CARD-W");
        QTest::keyClick(f.edtCard, Qt::Key_Return);
        QVERIFY(!f.Accepted);
        QCOMPARE(rec.messages, QStringList{"请先选择特权原因！"});
        // The same card lying on the reader is told once, not at every tick.
        s.layCard("CARD-W");
        for (int i = 0; i < 3; ++i)
            f.Timer1Timer();
        QVERIFY(!f.Accepted);
        QCOMPARE(rec.messages, (QStringList{"请先选择特权原因！", "请先选择特权原因！"}));
    }

    // The caller's entry: the data module's connection, modal, the text or nothing.
    void authoriseForCaller()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.addStaff();
        QTimer::singleShot(0, [] {
            auto *f = qobject_cast<TFrmBaseSelTSMemo *>(QApplication::activeModalWidget());
            QVERIFY(f);
            QCOMPARE(f->ReasonMode, 1);
            QTest::keyClicks(f->edtCard, "CARD-W");
            QTest::keyClick(f->edtCard, Qt::Key_Return);
        });
        QCOMPARE(TFrmBaseSelTSMemo::Authorise(1), std::optional<QString>(QStringLiteral("王经理口味不对")));
        QTimer::singleShot(0, [] {
            auto *f = qobject_cast<TFrmBaseSelTSMemo *>(QApplication::activeModalWidget());
            QVERIFY(f);
            QTest::mouseClick(f->btnClose, Qt::LeftButton);
        });
        QCOMPARE(TFrmBaseSelTSMemo::Authorise(1), std::nullopt);
    }
};

ZQ_TEST_MAIN(TestDbManagerAuth)
#include "tst_db_managerauth.moc"
