/*
 * Tests logging in by operator number and password, first by calling LoginService::byPassword on a
 * test database, then by driving the TFrmLogin window with simulated keys and clicks. The service
 * tests put a B_User row in place and check the outcome and what P_WD holds afterwards. The window
 * tests read LoginOk and the operator data that a login leaves in the station's pub. Messages are
 * caught by one recorder installed for the whole run. The recorder and the login throttle outlive
 * a single test, so both are emptied before each one.
 */
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmLogin.h"
#include "LoginService.h"
#include "Messenger.h"
#include "Passwords.h"
#include "RecordingMessenger.h"
#include "Stations.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "Wordmangle.h"
#include "ZqTest.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

class TestLogin : public QObject {
    Q_OBJECT

    zqtest::RecordingMessenger rec;

    // Gives the P_WD content for a password in the wanted form. Any kind other than "hash" or
    // "scrambled", such as "plain", returns the password unchanged.
    static QString storedFor(const QString &kind, const QString &password)
    {
        if (kind == "hash")
            return passwords::hash(password);
        if (kind == "scrambled")
            return QString::fromStdString(wordmangle::scramble(password.toStdString(), wordmangle::currentKey(), 42));
        return password;
    }

private slots:
    void initTestCase()
    {
        // Drops a ZQ_APPDIR inherited from the environment before any test creates its station, so
        // that results do not depend on the caller's shell.
        qunsetenv("ZQ_APPDIR");
        Messenger::install(&rec);
    }
    void cleanupTestCase() { Messenger::install(nullptr); }
    void init()
    {
        rec.reset();
        // The throttle is a single instance counting failures per number. Several data rows fail
        // on purpose with 007, and without this their failures would add up and could make a
        // later, correct login wait.
        LoginThrottle::instance().clear();
    }

    void byPassword_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("hash") << "hash" << "s3cret" << "007" << "s3cret" << true;
        QTest::newRow("hash wrong") << "hash" << "s3cret" << "007" << "s3cre" << false;
        QTest::newRow("scrambled") << "scrambled" << "1234" << "007" << "1234" << true;
        // The scrambled text is known only at run time, so <stored> is a marker that byPassword
        // replaces. The row checks that the content of P_WD is not itself accepted as the
        // password.
        QTest::newRow("scrambled typed as stored") << "scrambled" << "1234" << "007" << "<stored>" << false;
        QTest::newRow("plain non-hex") << "plain" << "xy99" << "007" << "xy99" << true;
        QTest::newRow("empty accepts empty") << "plain" << "" << "007" << "" << true;
        QTest::newRow("empty refuses text") << "plain" << "" << "007" << "a" << false;
        QTest::newRow("unknown number") << "plain" << "xy99" << "008" << "xy99" << false;
        // User 007 exists and the password is right. Pasted into the SQL text, this number would
        // select that row; bound as a value it matches nobody.
        QTest::newRow("apostrophe number") << "plain" << "xy99" << "007' OR '1'='1" << "xy99" << false;
    }
    void byPassword()
    {
        QFETCH(QString, kind);
        QFETCH(QString, storedPassword);
        QFETCH(QString, number);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const QString stored = storedFor(kind, storedPassword);
        if (typed == "<stored>")
            typed = stored;
        QVERIFY(t.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('007', '张三', 2, ?)", {stored}));
        const auto r = LoginService::byPassword(t.db(), number, typed);
        // Compares only success or not, so a refusal of any kind satisfies the rows with ok false.
        QCOMPARE(r.outcome == LoginService::Outcome::Ok, ok);
        if (!ok)
            return;
        QCOMPARE(r.op.UName, QStringLiteral("张三"));
        QCOMPARE(r.op.RType, 2);
        // Whatever was stored, a hash is stored now, and it takes the same password.
        const QString now = t.db().scalar("SELECT P_WD FROM B_User WHERE UserID = '007'")->toString();
        QCOMPARE(int(passwords::classify(now)), int(passwords::StoredKind::Hash));
        // The second login runs against the hash that the first one stored, proving that the
        // conversion kept the password. This includes the empty one.
        QCOMPARE(LoginService::byPassword(t.db(), number, typed).outcome, LoginService::Outcome::Ok);
    }

    void ambiguousNumberIsRefused()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // A number held twice, as data from before numbers were kept unique may.
        QVERIFY(t.db().execRaw("DROP INDEX UX_B_User_UserID"));
        // Both rows hold the same password, so it fits whichever is looked at. The refusal can
        // only come from the number being held twice.
        QVERIFY(t.db().exec("INSERT INTO B_User (UserID, UName, P_WD) VALUES ('5', 'a', 'pw'), ('5', 'b', 'pw')"));
        QCOMPARE(LoginService::byPassword(t.db(), "5", "pw").outcome, LoginService::Outcome::NoMatch);
    }

    // The window: Enter moves from number to password, Enter there logs in.
    void windowLogsIn_data()
    {
        QTest::addColumn<int>("rtype");
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << 1 << true;
        QTest::newRow("cashier") << 3 << false;
    }
    void windowLogsIn()
    {
        QFETCH(int, rtype);
        QFETCH(bool, admin);
        zqtest::Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('9', '李四', ?, ?)",
                            {rtype, passwords::hash("pw")}));

        TFrmLogin login;
        login.show();
        // Focus and visibility are checked below, and neither is dependable before the window is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // The hint names the first operator's number and nothing else.
        QVERIFY(login.lblHint->text().contains("001"));
        QVERIFY(login.bsSkinGroupBox1->isVisible());
        QTest::keyClicks(login.bsSkinEdit1, "9");
        // Return in the number edit must only move the focus; the login itself is triggered by
        // Return in the password edit.
        QTest::keyClick(login.bsSkinEdit1, Qt::Key_Return);
        QVERIFY(login.bsSkinPasswordEdit1->hasFocus());
        QTest::keyClicks(login.bsSkinPasswordEdit1, "pw");
        QTest::keyClick(login.bsSkinPasswordEdit1, Qt::Key_Return);
        QVERIFY(login.LoginOk);
        QVERIFY(!login.isVisible());
        QCOMPARE(s.pub.OperatorName, QStringLiteral("李四"));
        // Follows the RType of the inserted row: 1 makes an administrator, 3 does not.
        QCOMPARE(s.pub.IsAdmin, admin);
        QVERIFY(rec.messages.isEmpty());
    }

    void windowRefusesWrongPassword()
    {
        zqtest::Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // Three failures stay below LoginThrottle::MaxFailures, so the correct login after the
        // loop is not made to wait.
        for (int attempt = 0; attempt < 3; ++attempt) {   // no limit on attempts
            login.bsSkinEdit1->setText("001");
            login.bsSkinPasswordEdit1->setText("wrong");
            QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
            QVERIFY(!login.LoginOk);
            // value() returns an empty string for a missing index, so an attempt without its
            // message fails the comparison instead of reading past the end.
            QCOMPARE(rec.messages.value(attempt), QStringLiteral("用户编号或者密码输入错误，请重新输入"));
            QVERIFY(login.bsSkinEdit1->text().isEmpty());
            QVERIFY(login.bsSkinPasswordEdit1->text().isEmpty());
            QVERIFY(login.bsSkinEdit1->hasFocus());
        }
        // The administrator of a fresh database has an empty password.
        login.bsSkinEdit1->setText("001");
        // Only the number is filled in, because the last refusal has already emptied the password
        // edit.
        QTest::mouseClick(login.bsSkinSpeedButton1, Qt::LeftButton);
        QVERIFY(login.LoginOk);
        QVERIFY(s.pub.IsAdmin);
    }

    void escapeEndsWithoutLogin()
    {
        zqtest::Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        TFrmLogin login;
        // exec() blocks, so the key press must be queued first. The zero timer fires once the
        // dialog's own event loop runs; without it exec() would not return.
        QTimer::singleShot(0, &login, [&] { QTest::keyClick(&login, Qt::Key_Escape); });
        login.exec();
        QVERIFY(!login.LoginOk);
        QVERIFY(s.pub.OperatorName.isEmpty());
    }
};

ZQ_TEST_MAIN(TestLogin)
#include "tst_db_login.moc"
