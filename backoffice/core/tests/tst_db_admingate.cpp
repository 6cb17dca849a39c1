// The administrator gate and the operator's password change.
#include "MessengerTest.h"
#include "Stations.h"

#include "AdminGate.h"
#include "FrmAdminGate.h"
#include "FrmBaseSysLog.h"
#include "Modules.h"
#include "Passwords.h"
#include "Wordmangle.h"
#include "ZqTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using zqtest::Station;

namespace {
// Produces the older scrambled storage form, so that tests can insert rows as they were kept
// before hashing.
QString scrambled(const QString &password)
{
    return QString::fromStdString(wordmangle::scramble(password.toStdString()));
}
} // namespace

// Tests run against real rows in B_User. Messages land in rec instead of in dialogs, so expected
// texts can be compared without anything blocking.
class TestAdminGate : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    // A1, A2 and A3 differ only in how the password is stored. A wrong password, a cashier with
    // the right password and an unknown number share one refusal text, so the message does not
    // tell which check failed; empty fields have their own texts.
    void gate_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("操作员编号\\口令出错，或你不是管理员组！");
        QTest::newRow("hashed administrator") << "A1" << "hashpw" << true << "";
        QTest::newRow("plain administrator") << "A2" << "plainpw" << true << "";
        QTest::newRow("scrambled administrator") << "A3" << "scr" << true << "";
        QTest::newRow("wrong password") << "A1" << "x" << false << refused;
        QTest::newRow("not an administrator") << "C1" << "cashpw" << false << refused;
        QTest::newRow("unknown number") << "Z9" << "hashpw" << false << refused;
        QTest::newRow("empty number") << "" << "hashpw" << false << "请输入操作员编号";
        QTest::newRow("empty password") << "A1" << "" << false << "请输入操作员口令";
    }
    void gate()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(bool, confirmed);
        QFETCH(QString, message);
        Station s;
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES "
                            "('A1', 'a1', 1, ?), ('A2', 'a2', 1, 'plainpw'), ('A3', 'a3', 1, ?), ('C1', 'c1', 3, ?)",
                            {passwords::hash("hashpw"), scrambled("scr"), passwords::hash("cashpw")}));
        TFrmUser1 gate;
        // The gate takes the station's clock, so its timing does not depend on real time.
        gate.clock = &s.clock;
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        QTest::keyClicks(gate.edtNumber, number);
        QTest::keyClicks(gate.edtPassword, password);
        QTest::mouseClick(gate.btnLogin, Qt::LeftButton);
        QCOMPARE(gate.Confirmed, confirmed);
        // Success closes the window by itself; a refusal leaves it open for another try.
        QCOMPARE(gate.isVisible(), !confirmed);
        // value(0) yields an empty string when nothing was recorded, which matches the empty
        // message column of the confirmed rows.
        QCOMPARE(rec.messages.value(0), message);
        // This shows the upgrade for A2 and A3; A1 was stored as a hash from the start.
        if (confirmed) {
            // An older value was replaced by a hash that takes the same password.
            const QString now = s.db().scalar("SELECT P_WD FROM B_User WHERE UserID = ?", {number})->toString();
            QCOMPARE(int(passwords::classify(now)), int(passwords::StoredKind::Hash));
        }
    }

    void gateWaitsAfterFiveFailures()
    {
        Station s;
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('A1', 'a1', 1, ?)",
                            {passwords::hash("pw")}));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(AdminGate::check(s.db(), "A1", "bad", s.clock).outcome, AdminGate::Outcome::Refused);
        // The sixth attempt has the right password and is still turned away, so the lock takes
        // precedence over a correct password.
        const auto r = AdminGate::check(s.db(), "A1", "pw", s.clock);
        QCOMPARE(r.outcome, AdminGate::Outcome::Locked);
        QVERIFY(AdminGate::text(r).contains("30"));
        // Advancing by exactly 30 is enough: the wait has ended at the limit, not one step after
        // it.
        s.clock.advance(30);
        QCOMPARE(AdminGate::check(s.db(), "A1", "pw", s.clock).outcome, AdminGate::Outcome::Ok);
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("stored");     // "hash:" / "scr:" prefix or plain
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirmPw");
        QTest::addColumn<QString>("message");
        QTest::newRow("hashed") << "hash:old" << "old" << "new1" << "new1" << "口令修改成功！";
        QTest::newRow("scrambled") << "scr:old" << "old" << "new1" << "new1" << "口令修改成功！";
        QTest::newRow("plain") << "old" << "old" << "new1" << "new1" << "口令修改成功！";
        // Differs from the stored password only in the case of one letter, so the comparison must
        // be case-sensitive.
        QTest::newRow("wrong old") << "hash:old" << "olD" << "new1" << "new1" << "用户旧口令不正确！";
        // Typing the stored scrambled text itself must fail; otherwise anyone able to read the
        // column could use its content as the password.
        QTest::newRow("scrambled typed as stored") << "scr:old" << "<stored>" << "n" << "n" << "用户旧口令不正确！";
        QTest::newRow("empty new") << "hash:old" << "old" << "" << "" << "口令不能为空！";
        QTest::newRow("mismatch") << "hash:old" << "old" << "new1" << "new2" << "用户新口令不一致！";
    }
    void passwordChange()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirmPw);
        QFETCH(QString, message);
        Station s;
        QVERIFY(s.ok);
        QString value = stored;
        // The prefix selects the storage form and is cut off: "hash:old" and "scr:old" both stand
        // for the password "old". A value without a prefix is stored as it is.
        if (stored.startsWith("hash:"))
            value = passwords::hash(stored.mid(5));
        else if (stored.startsWith("scr:"))
            value = scrambled(stored.mid(4));
        // Can be filled in only here, once the stored form has been computed.
        if (oldPw == "<stored>")
            oldPw = value;
        QVERIFY(s.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('7', 'x', 3, ?)", {value}));
        // OperatorId holds the row's U_ID, not the number '7' typed at login. It is read back
        // because the insert does not set it.
        s.pub.OperatorId = s.db().scalar("SELECT U_ID FROM B_User WHERE UserID = '7'")->toString();
        TFrmPwd dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The limit also cuts text given through setText, so new passwords in the data rows must
        // stay within ten characters.
        QCOMPARE(dlg.edtNew->maxLength(), 10);
        QCOMPARE(dlg.edtOld->echoMode(), QLineEdit::Password);
        dlg.edtOld->setText(oldPw);
        dlg.edtNew->setText(newPw);
        dlg.edtConfirm->setText(confirmPw);
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        // Compares the whole list, so a second message would fail the row as well.
        QCOMPARE(rec.messages, QStringList{message});
        const bool ok = message == QStringLiteral("口令修改成功！");
        QCOMPARE(dlg.Saved, ok);
        const QString now = s.db().scalar("SELECT P_WD FROM B_User WHERE UserID = '7'")->toString();
        if (!ok) {
            // A refused change must leave the stored value exactly as it was, without even
            // converting an older form to a hash.
            QCOMPARE(now, value);
            return;
        }
        QCOMPARE(int(passwords::classify(now)), int(passwords::StoredKind::Hash));
        QCOMPARE(LoginService::byPassword(s.db(), "7", newPw, s.clock).outcome, LoginService::Outcome::Ok);
        // The literal "old" is enough because each row that succeeds starts from that password.
        QCOMPARE(LoginService::byPassword(s.db(), "7", "old", s.clock).outcome, LoginService::Outcome::NoMatch);
    }

    // A fresh database: operator 001 has no password, so the gate refuses him;
    // logged in with the empty password he sets one under 系统 → 修改口令 (module
    // 1007), and from then on the gate takes him.
    void freshInstallAdministratorSetsPassword()
    {
        Station s;
        QVERIFY(s.ok);
        // The same empty password gets a separate outcome at the gate, while the ordinary login
        // below accepts it.
        QCOMPARE(AdminGate::check(s.db(), "001", "", s.clock).outcome, AdminGate::Outcome::EmptyPassword);
        const LoginService::Result login = LoginService::byPassword(s.db(), "001", "", s.clock);
        QCOMPARE(login.outcome, LoginService::Outcome::Ok);
        s.pub.OperatorId = QString::number(login.op.U_ID);
        s.pub.IsAdmin = true;

        // The factories must be registered before OpenModule, which finds the window for 1007 by
        // its tag.
        registerSecurityModules();
        ModuleDispatcher modules(s.db(), s.pub.OperatorId, true, QStringLiteral("系统管理员"));
        bool shown = false;
        // Queued before OpenModule because the modal dialog blocks that call; the timer fires
        // inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<TFrmPwd *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            shown = true;
            // The old password field stays empty, since that is the operator's current password.
            dlg->edtNew->setText("Adm1n");
            dlg->edtConfirm->setText("Adm1n");
            QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
            // If the change was refused the dialog is still open; rejecting it lets OpenModule
            // return, and the checks below then fail instead of the test hanging.
            if (dlg->isVisible())
                dlg->reject();
        });
        modules.OpenModule(1007);
        // Stays false when no password dialog was the active modal window, for example when the
        // operator's rights did not open the module.
        QVERIFY(shown);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("口令修改成功！")});
        QCOMPARE(AdminGate::check(s.db(), "001", "Adm1n", s.clock).outcome, AdminGate::Outcome::Ok);
    }
};

ZQ_TEST_MAIN(TestAdminGate)
#include "tst_db_admingate.moc"
