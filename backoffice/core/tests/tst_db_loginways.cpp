// The four ways of logging in, the waits after failed passwords, the event log
// entry of a login and the login window's keyboard and caption-capture rules.
#include "MessengerTest.h"
#include "Stations.h"

#include "CardReader.h"
#include "CardText.h"
#include "Dates.h"
#include "EventLog.h"
#include "Fingerprint.h"
#include "FrmBaseKeyBoard.h"
#include "FrmLogin.h"
#include "IniFile.h"
#include "Passwords.h"
#include "ZqTest.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using zqtest::Station;

namespace {
const QString CardKey = QStringLiteral("k3y!x");

// An operator: UserID, name, group, password (hashed), read-only card, finger on Hand2.
void addOperator(Db &db, const QString &number, const QString &name, int rtype, const QString &password,
                 const QString &readCard = {}, const QString &finger = {})
{
    QVERIFY(db.exec("INSERT INTO B_User (UserID, UName, RType, P_WD, ReadCard, Hand2) VALUES (?, ?, ?, ?, ?, ?)",
                    {number, name, rtype, passwords::hash(password), readCard,
                     finger.isEmpty() ? QString() : SimulatedFingerprint::templateFor(finger)}));
}

// A number held twice, as data from before numbers were kept unique may: the
// login refuses it.
void addDuplicateNumber(Db &db, const QString &number)
{
    QVERIFY(db.execRaw("DROP INDEX UX_B_User_UserID"));
    addOperator(db, number, "甲", 3, "pw");
    addOperator(db, number, "乙", 3, "pw");
}

// Lays a Mifare card carrying text (written with CardKey) on an attached reader.
void layCard(const Station &s, const QString &text)
{
    SimulatedCardReader sim(s.dir.path());
    QVERIFY(sim.writeCardFile("op.card", cardtext::key(CardKey), cardtext::encodeText(text)));
    QVERIFY(sim.setReader(true, "op.card"));
}

void attachFingerprintReader(const Station &s)
{
    IniFile ini(s.dir.file("devices.ini"));
    ini.setValue("Fingerprint", "Present", "1");
    QVERIFY(ini.save());
}

int logRows(Db &db)
{
    return db.scalar("SELECT COUNT(*) FROM S_Log")->toInt();
}
} // namespace

class TestLoginWays : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    // Number and password: each refusal gives the one failure message, empties
    // both edits and leaves the window open.
    void passwordRefusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "9" << "nope";
        QTest::newRow("unknown number") << "99" << "pw";
        QTest::newRow("duplicate number") << "5" << "pw";
        QTest::newRow("apostrophe") << "9' OR '1'='1" << "pw";
    }
    void passwordRefusals()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw");
        addDuplicateNumber(s.db(), "5");
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QTest::keyClicks(login.bsSkinEdit1, number);
        QTest::keyClick(login.bsSkinEdit1, Qt::Key_Return);
        QTest::keyClicks(login.bsSkinPasswordEdit1, password);
        QTest::keyClick(login.bsSkinPasswordEdit1, Qt::Key_Return);
        QVERIFY(!login.LoginOk);
        QCOMPARE(rec.messages, QStringList{LoginService::failureText()});
        QVERIFY(login.bsSkinEdit1->text().isEmpty());
        QVERIFY(login.bsSkinPasswordEdit1->text().isEmpty());
        QVERIFY(login.isVisible());
        QVERIFY(s.pub.OperatorName.isEmpty());
    }

    // Five failures make the number wait 30 s, even for the right password; the
    // wait is shown; other numbers are not affected; after the wait it may try.
    void lockedOutNumberWaits()
    {
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw");
        addOperator(s.db(), "8", "王五", 3, "pw");
        TFrmLogin login;
        login.clock = &s.clock;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        auto attempt = [&](const QString &number, const QString &password) {
            login.bsSkinEdit1->setText(number);
            login.bsSkinPasswordEdit1->setText(password);
            QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
        };
        for (int i = 0; i < LoginThrottle::MaxFailures; ++i) {
            attempt("9", "bad");
            s.clock.advance(1);
        }
        QCOMPARE(rec.messages.size(), 5);
        QVERIFY(rec.messages.last() == LoginService::failureText());
        attempt("9", "pw");
        QVERIFY(!login.LoginOk);
        QCOMPARE(rec.messages.last(), LoginService::waitText(29));
        s.clock.advance(29);
        attempt("9", "bad");   // the wait is over: one more try, which fails and waits again
        QCOMPARE(rec.messages.last(), LoginService::failureText());
        attempt("9", "pw");
        QCOMPARE(rec.messages.last(), LoginService::waitText(30));
        attempt("8", "pw");    // another number logs in
        QVERIFY(login.LoginOk);
        QCOMPARE(s.pub.OperatorName, QStringLiteral("王五"));
    }

    void lockoutClearsAfterWait()
    {
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw");
        for (int i = 0; i < LoginThrottle::MaxFailures; ++i)
            QCOMPARE(LoginService::byPassword(s.db(), "9", "x", s.clock).outcome, LoginService::Outcome::NoMatch);
        QCOMPARE(LoginService::byPassword(s.db(), "9", "pw", s.clock).outcome, LoginService::Outcome::Locked);
        s.clock.advance(LoginThrottle::WaitSeconds);
        QCOMPARE(LoginService::byPassword(s.db(), "9", "pw", s.clock).outcome, LoginService::Outcome::Ok);
        // A success clears the count: one failure does not lock again.
        QCOMPARE(LoginService::byPassword(s.db(), "9", "x", s.clock).outcome, LoginService::Outcome::NoMatch);
        QCOMPARE(LoginService::byPassword(s.db(), "9", "pw", s.clock).outcome, LoginService::Outcome::Ok);
    }

    // A Mifare card whose text is an operator number logs that operator in at a
    // poll tick; the group is hidden while a reader is attached.
    void mifareCard_data()
    {
        QTest::addColumn<QString>("cardText");
        QTest::addColumn<bool>("noCardMarker");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("operator card") << "9" << false << true;
        QTest::newRow("unregistered card") << "77" << false << false;
        QTest::newRow("duplicate number") << "5" << false << false;
        QTest::newRow("noCard marker keeps group, card works") << "9" << true << true;
    }
    void mifareCard()
    {
        QFETCH(QString, cardText);
        QFETCH(bool, noCardMarker);
        QFETCH(bool, loggedIn);
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 1, "pw");
        addDuplicateNumber(s.db(), "5");
        s.pub.empCardPWD = CardKey;
        layCard(s, cardText);
        if (noCardMarker)
            s.dir.touch("noCard");
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QCOMPARE(login.bsSkinGroupBox1->isVisible(), noCardMarker);
        QVERIFY(login.Timer1->isActive());
        login.Timer1Timer();
        QCOMPARE(login.LoginOk, loggedIn);
        QVERIFY(rec.messages.isEmpty());   // a card of nobody says nothing
        if (loggedIn) {
            QCOMPARE(s.pub.OperatorName, QStringLiteral("李四"));
            QVERIFY(s.pub.IsAdmin);
            QVERIFY(!login.Timer1->isActive());
        } else {
            QVERIFY(login.Timer1->isActive());
        }
    }

    // A card written with another key is not read: the reader's message, no login.
    void mifareCardWithOtherKey()
    {
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw");
        layCard(s, "9");
        s.pub.empCardPWD = "other";
        TFrmLogin login;
        login.show();
        login.Timer1Timer();
        QVERIFY(!login.LoginOk);
        QCOMPARE(rec.messages, QStringList{card::statusText(card::AuthError)});
    }

    // Card-only login: the group is hidden, the card edit has the focus; Enter
    // there logs in, a card of nobody empties the edit without a message.
    void readOnlyCard()
    {
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw", "RC-1");
        s.pub.readCarLogin = true;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QVERIFY(!login.bsSkinGroupBox1->isVisible());
        QVERIFY(login.Edit1->hasFocus());
        QTest::keyClicks(login.Edit1, "RC-2");
        QTest::keyClick(login.Edit1, Qt::Key_Return);
        QVERIFY(!login.LoginOk);
        QVERIFY(login.Edit1->text().isEmpty());
        QVERIFY(rec.messages.isEmpty());
        QTest::keyClicks(login.Edit1, "RC-1");
        QTest::keyClick(login.Edit1, Qt::Key_Return);
        QVERIFY(login.LoginOk);
        QCOMPARE(s.pub.OperatorName, QStringLiteral("李四"));
        QCOMPARE(s.pub.OperatorId, QString::number(login.LoggedIn.U_ID));
    }

    // Ctrl+Alt+F1 brings the hidden group back for administrators only.
    void hiddenGroupAdmitsAdministratorsOnly()
    {
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw");
        addOperator(s.db(), "1a", "管理", 1, "root");
        s.pub.readCarLogin = true;
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QTest::keyClick(&login, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(login.bsSkinGroupBox1->isVisible());
        QVERIFY(login.adminOnlyGroup());
        login.bsSkinEdit1->setText("9");
        login.bsSkinPasswordEdit1->setText("pw");
        QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
        QVERIFY(!login.LoginOk);
        QCOMPARE(rec.messages, QStringList{LoginService::failureText()});
        login.bsSkinEdit1->setText("1a");
        login.bsSkinPasswordEdit1->setText("root");
        QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
        QVERIFY(login.LoginOk);
        QVERIFY(s.pub.IsAdmin);
    }

    // A finger enrolled on an operator logs in; an unknown finger is refused.
    void fingerprint()
    {
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", 3, "pw", {}, "right index");
        attachFingerprintReader(s);
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QVERIFY(login.fingerprintOn());
        QVERIFY(!login.bsSkinGroupBox1->isVisible());
        auto *engine = qobject_cast<SimulatedFingerprint *>(login.ZKFPEngX);
        QVERIFY(engine);
        engine->press("left thumb");
        QVERIFY(!login.LoginOk);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("指纹不匹配，不可以登陆！")});
        engine->press("right index");
        QVERIFY(login.LoginOk);
        QCOMPARE(s.pub.OperatorName, QStringLiteral("李四"));
    }

    // The login is logged with the option isLog, and only with it.
    void loginIsLoggedWithIsLog_data()
    {
        QTest::addColumn<bool>("isLog");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void loginIsLoggedWithIsLog()
    {
        QFETCH(bool, isLog);
        Station s;
        QVERIFY(s.ok);
        s.dir.writeFile("language.ini", "[china]\n89001=%1登录系统\n100=登录\n");
        addOperator(s.db(), "9", "李四", 3, "pw", "RC-1");
        s.pub.isLog = isLog;
        TFrmLogin login;
        login.show();
        login.Edit1->setText("RC-1");
        login.Edit1Enter();
        QVERIFY(login.LoginOk);
        QCOMPARE(logRows(s.db()), isLog ? 1 : 0);
        if (!isLog)
            return;
        QSqlQuery q;
        QVERIFY(s.db().exec("SELECT Operator, sType, Log, FrmName, LDate FROM S_Log", {}, &q) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("李四"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("登录"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("李四登录系统"));
        QVERIFY(q.value(3).toString().startsWith(QStringLiteral("登录系统")));
        QCOMPARE(dates::fromDb(q.value(4)), s.clock.now());
    }

    // The hint label's double click starts caption capture only for an administrator.
    void captionCaptureNeedsAdministrator_data()
    {
        QTest::addColumn<int>("rtype");
        QTest::addColumn<bool>("capture");
        QTest::newRow("administrator") << 1 << true;
        QTest::newRow("cashier") << 3 << false;
    }
    void captionCaptureNeedsAdministrator()
    {
        QFETCH(int, rtype);
        QFETCH(bool, capture);
        Station s;
        QVERIFY(s.ok);
        addOperator(s.db(), "9", "李四", rtype, "pw");
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QTest::mouseDClick(login.lblHint, Qt::LeftButton);
        QVERIFY(!s.pub.CaptionCapture);
        login.bsSkinEdit1->setText("9");
        login.bsSkinPasswordEdit1->setText("pw");
        QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
        QVERIFY(login.LoginOk);
        QCOMPARE(s.pub.CaptionCapture, capture);
    }

    // A click into an edit opens the keyboard at the window's top left, typing
    // into that edit; a click into the other edit replaces it; closing clears it.
    void loginKeyboard()
    {
        Station s;
        QVERIFY(s.ok);
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QTest::mouseClick(login.bsSkinEdit1, Qt::LeftButton);
        QPointer<TFrmInKeyBoard> first = FrmInKeyBoard;
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), &login);
        QCOMPARE(first->pos(), QPoint(0, 0));
        QTest::mouseClick(first->findChild<QPushButton *>("btnKey_a"), Qt::LeftButton);
        first->PageControl1->setCurrentIndex(1);
        QTest::mouseClick(first->findChild<QPushButton *>("btnNum_7"), Qt::LeftButton);
        QTest::mouseClick(first->findChild<QPushButton *>("btnKey_Space"), Qt::LeftButton);
        QCOMPARE(login.bsSkinEdit1->text(), QStringLiteral("a7 "));
        QTest::mouseClick(first->btnDelete, Qt::LeftButton);
        QCOMPARE(login.bsSkinEdit1->text(), QStringLiteral("a7"));
        QCOMPARE(login.bsSkinEdit1->cursorPosition(), 2);

        QTest::mouseClick(login.bsSkinPasswordEdit1, Qt::LeftButton);
        QVERIFY(!first);
        QVERIFY(FrmInKeyBoard);
        QTest::mouseClick(FrmInKeyBoard->findChild<QPushButton *>("btnKey_z"), Qt::LeftButton);
        QCOMPARE(login.bsSkinPasswordEdit1->text(), QStringLiteral("z"));
        QCOMPARE(login.bsSkinEdit1->text(), QStringLiteral("a7"));
        QTest::mouseClick(FrmInKeyBoard->btnClearAll, Qt::LeftButton);
        QVERIFY(login.bsSkinPasswordEdit1->text().isEmpty());
        QTest::mouseClick(FrmInKeyBoard->btnClose, Qt::LeftButton);
        QTRY_VERIFY(!FrmInKeyBoard);
    }
};

ZQ_TEST_MAIN(TestLoginWays)
#include "tst_db_loginways.moc"
