// The card, fingerprint, read-only card, card check and employee password
// dialogs, and the touch keypad's employee mode.
#include "MessengerTest.h"
#include "Stations.h"

#include "CardReader.h"
#include "CardRoutines.h"
#include "CardText.h"
#include "Fingerprint.h"
#include "FrmBaseKeyBoard.h"
#include "FrmOperatorCards.h"
#include "IniFile.h"
#include "Passwords.h"
#include "PersonCards.h"
#include "ZqTest.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QLabel>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;
using zqtest::Station;

namespace {
// The card tests set this as the option empCardPWD and also pass it to CardRoutines themselves, so
// that what a dialog put on a card can be read back without the dialog.
const QString CardKey = QStringLiteral("emp42");

// Enters an operator with an empty password and returns the generated U_ID, found again through
// UserID; use a number once per database, or the lookup is ambiguous. The card and finger dialogs
// take this U_ID, as text, in PersonId.
int addOperator(Db &db, const QString &number, const QString &name)
{
    db.exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES (?, ?, 3, '')", {number, name});
    return db.scalar("SELECT U_ID FROM B_User WHERE UserID = ?", {number})->toInt();
}

// Returns the generated Aut_ID. The card and finger dialogs want the E_ID in PersonId, while the
// password dialog and the keypad want this Aut_ID. pwd goes into PWD exactly as passed, so a
// caller can store either a typed password or a finished hash.
int addEmployee(Db &db, const QString &eId, const QString &name, const QString &pwd = {})
{
    db.exec("INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, PWD) VALUES (?, ?, '男', 1, ?)", {eId, name, pwd});
    return db.scalar("SELECT Aut_ID FROM B_Employee WHERE E_ID = ?", {eId})->toInt();
}

// Table and column names cannot be bound as SQL parameters, so they are pasted into the text and
// must be literals from the tests; the value compared is bound. The result is dereferenced at
// once, so the query has to succeed.
QVariant col(Db &db, const QString &table, const QString &column, const QString &where, const QVariant &v)
{
    return *db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, table, where), {v});
}
} // namespace

// Each test works on a Station of its own, with a separate database, options object and directory
// for the simulated devices. The inherited rec takes down messages and confirmation questions and
// answers the questions with rec.answer. Many checks compare the whole list of messages, so a
// surplus message fails a test just as a missing one does.
class TestOperatorCards : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    // Initialise a blank card with the options' key, make it the operator's card:
    // the login's card poll then finds the operator by UserID.
    void operatorCard()
    {
        Station s;
        QVERIFY(s.ok);
        const int uId = addOperator(s.db(), "0815", "张三");
        // Has to be set before the dialog is shown, because the dialog offers this key in
        // edtNewKey.
        s.pub.empCardPWD = CardKey;
        SimulatedCardReader sim(s.dir.path());
        QVERIFY(sim.setReader(true, "blank.card"));
        TFrmBaseOperatorCard dlg;
        dlg.PersonId = QString::number(uId);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.windowTitle().endsWith(QStringLiteral("【张三】")));
        QCOMPARE(dlg.edtNewKey->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.edtOldKey->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg.edtNewKey->text(), CardKey);
        QTest::mouseClick(dlg.btnInit, Qt::LeftButton);
        // Comparing the whole list also shows that nothing was reported while the dialog opened.
        QCOMPARE(rec.messages, QStringList{"1123"});
        QTest::mouseClick(dlg.btnMake, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QStringLiteral("1125"));
        QVERIFY(rec.confirmations.isEmpty());
        QCOMPARE(col(s.db(), "B_User", "isCard", "U_ID", uId).toInt(), 1);
        // Reads past the dialog, straight from the simulated card. The text is the UserID "0815"
        // with its leading zero, not the numeric U_ID, and the login lookup below needs it in that
        // form.
        const QString text = CardRoutines::ReadCardText(CardKey);
        QCOMPARE(text, QStringLiteral("0815"));
        QCOMPARE(LoginService::byUserId(s.db(), text).op.UName, QStringLiteral("张三"));

        // A second card for the same operator asks first; declining writes nothing.
        rec.answer = false;
        // The same file now holds a different text. Had it kept "0815", a write after the declined
        // question would leave the card looking the same and go unnoticed.
        QVERIFY(sim.writeCardFile("blank.card", cardtext::key(CardKey), cardtext::encodeText("other")));
        QTest::mouseClick(dlg.btnMake, Qt::LeftButton);
        QCOMPARE(rec.confirmations, QStringList{"1124"});
        QCOMPARE(CardRoutines::ReadCardText(CardKey), QStringLiteral("other"));
    }

    // An employee's card keeps its own text, copied into ReadCard; isCard stays.
    void employeeCard()
    {
        Station s;
        QVERIFY(s.ok);
        const int autId = addEmployee(s.db(), "E7", "王经理");
        s.pub.empCardPWD = CardKey;
        SimulatedCardReader sim(s.dir.path());
        // The card needs a text before the dialog opens, since for an employee the dialog reads
        // the card instead of writing it.
        QVERIFY(sim.writeCardFile("e.card", cardtext::key(CardKey), cardtext::encodeText("CARD-9")));
        QVERIFY(sim.setReader(true, "e.card"));
        TFrmBaseOperatorCard dlg;
        dlg.IsEmployee = true;
        dlg.PersonId = "E7";
        dlg.show();
        QTest::mouseClick(dlg.btnMake, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"1125"});
        QCOMPARE(col(s.db(), "B_Employee", "ReadCard", "Aut_ID", autId).toString(), QStringLiteral("CARD-9"));
        QCOMPARE(col(s.db(), "B_Employee", "isCard", "Aut_ID", autId).toInt(), 0);
        QCOMPARE(CardRoutines::ReadCardText(CardKey), QStringLiteral("CARD-9"));   // the card is unchanged
    }

    // Both rows look for person "404" in a fresh database; the flag decides which kind of person
    // is searched and so which message appears.
    void personNotFound_data()
    {
        QTest::addColumn<bool>("employee");
        QTest::addColumn<QString>("message");
        QTest::newRow("operator") << false << "操作员没找到，请重新操作";
        QTest::newRow("employee") << true << "员工没找到，请重新操作";
    }
    void personNotFound()
    {
        QFETCH(bool, employee);
        QFETCH(QString, message);
        Station s;
        QVERIFY(s.ok);
        TFrmBaseOperatorReadCard dlg;
        dlg.IsEmployee = employee;
        dlg.PersonId = "404";
        dlg.show();
        QCOMPARE(rec.messages, QStringList{message});
        // Keeps the event loop running until the window is hidden or the wait times out, so a
        // close that takes effect after show() has returned still counts.
        QTRY_VERIFY(!dlg.isVisible());
    }

    // Enrolling finger 2: three presses store its template; enrolling it again
    // asks "1129" first, and declining leaves the template.
    void enrolFinger()
    {
        Station s;
        QVERIFY(s.ok);
        const int autId = addEmployee(s.db(), "E1", "李");
        IniFile ini(s.dir.file("devices.ini"));
        // Makes the simulated fingerprint device present. It must be saved before the dialog is
        // created; noFingerprintDevice leaves this entry out and finds the enrol button disabled.
        ini.setValue("Fingerprint", "Present", "1");
        QVERIFY(ini.save());
        TFrmBaseOperatorHand dlg;
        dlg.IsEmployee = true;
        dlg.PersonId = "E1";
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.btnEnroll->isEnabled());
        // The dialog creates its engine itself. The cast gives null if the engine is of another
        // class, which is checked before the first press.
        auto *engine = qobject_cast<SimulatedFingerprint *>(dlg.ZKFPEngX);
        QVERIFY(engine);
        // The radio buttons count from 0 and the fingers from 1: index 1 is finger 2, stored in
        // isHand2 and Hand2.
        dlg.rbFinger[1]->setChecked(true);
        QTest::mouseClick(dlg.btnEnroll, Qt::LeftButton);
        // One button both starts and cancels: it reads "取消" while an enrolment runs and returns to
        // "开始登记" once the third press completes it.
        QCOMPARE(dlg.btnEnroll->text(), QStringLiteral("取消"));
        QCOMPARE(rec.messages.last(), QStringLiteral("请把手指2按在指纹器里，操作过程见状态栏提示！"));
        engine->press("ring");
        QCOMPARE(dlg.StatusBar1->text(), QStringLiteral("手指离开指纹仪"));
        engine->press("ring");
        engine->press("ring");
        QCOMPARE(rec.messages.last(), QStringLiteral("手指2登记成功！"));
        QCOMPARE(dlg.btnEnroll->text(), QStringLiteral("开始登记"));
        QCOMPARE(col(s.db(), "B_Employee", "isHand2", "Aut_ID", autId).toInt(), 1);
        QCOMPARE(col(s.db(), "B_Employee", "Hand2", "Aut_ID", autId).toString(), SimulatedFingerprint::templateFor("ring"));

        // Finger 2 now has a template, so the next click asks first. After the refusal the engine
        // must not be left in enrolment mode, or a later press would be taken as part of one.
        rec.answer = false;
        QTest::mouseClick(dlg.btnEnroll, Qt::LeftButton);
        QCOMPARE(rec.confirmations, QStringList{"1129"});
        QCOMPARE(dlg.btnEnroll->text(), QStringLiteral("开始登记"));
        QVERIFY(!engine->isRegister());
        QCOMPARE(col(s.db(), "B_Employee", "Hand2", "Aut_ID", autId).toString(), SimulatedFingerprint::templateFor("ring"));
    }

    void noFingerprintDevice()
    {
        Station s;
        QVERIFY(s.ok);
        const int uId = addOperator(s.db(), "1", "x");
        TFrmBaseOperatorHand dlg;
        dlg.PersonId = QString::number(uId);
        dlg.show();
        QCOMPARE(rec.messages, QStringList{"没有指纹设备，不可以操作"});
        QVERIFY(!dlg.btnEnroll->isEnabled());
    }

    void readOnlyCard()
    {
        Station s;
        QVERIFY(s.ok);
        const int uId = addOperator(s.db(), "1", "x");
        TFrmBaseOperatorReadCard dlg;
        dlg.PersonId = QString::number(uId);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);   // empty: nothing
        QVERIFY(dlg.isVisible());
        // The message list checked below holds one entry, which also proves that Return on the
        // empty field reported nothing.
        QTest::keyClicks(dlg.Edit1, "RO-55");
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        QCOMPARE(rec.messages, QStringList{"只读卡登记成功！"});
        QVERIFY(!dlg.isVisible());
        // The number is stored where the login looks for read-only cards, so the operator can be
        // found by it at once.
        QCOMPARE(LoginService::byReadCard(s.db(), "RO-55").op.U_ID, uId);
    }

    // The card check narrows both lists by a read-only card; "清除登记信息"
    // needs the delete right, asks, and leaves the person without any means.
    void cardCheckAndClear()
    {
        Station s;
        QVERIFY(s.ok);
        const int autId = addEmployee(s.db(), "E1", "李");
        addEmployee(s.db(), "E2", "赵");
        // Gives the first employee a read-only card, a card flag and a finger with template and
        // FID1, so that clearing can be checked column by column. The second employee has none of
        // these and must drop out of the filtered list.
        QVERIFY(s.db().exec("UPDATE B_Employee SET ReadCard = 'RC', isCard = 1, isHand1 = 1, Hand1 = 'T', FID1 = 1 "
                            "WHERE Aut_ID = ?", {autId}));
        TFrmBaseCarCheck dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.gridEmp->rowCount(), 2);
        QCOMPARE(dlg.gridUser->rowCount(), 1);   // operator 1 of the fresh database
        QVERIFY(!dlg.Timer1->isActive());        // without the option TCReadCard
        QTest::keyClicks(dlg.Edit1, "RC");
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        QCOMPARE(dlg.gridEmp->rowCount(), 1);
        QCOMPARE(dlg.gridEmp->item(0, 1)->text(), QStringLiteral("李"));
        QCOMPARE(dlg.gridUser->rowCount(), 0);

        dlg.actClearEmp->trigger();              // no delete right
        // The refusal comes before the question: 1064 is shown and no confirmation has been asked.
        QCOMPARE(rec.messages, QStringList{"1064"});
        QVERIFY(rec.confirmations.isEmpty());
        // With this mask the action gets past the right check and reaches the question. The answer
        // is no at first, so the stored card must still be there afterwards.
        dlg.RightsMask = 2 | 16;
        rec.answer = false;
        dlg.actClearEmp->trigger();
        QCOMPARE(rec.confirmations.size(), 1);
        QCOMPARE(LoginService::byReadCard(s.db(), "RC").outcome, LoginService::Outcome::NoMatch);  // operators only
        QCOMPARE(col(s.db(), "B_Employee", "ReadCard", "Aut_ID", autId).toString(), QStringLiteral("RC"));
        rec.answer = true;
        dlg.actClearEmp->trigger();
        QSqlQuery q;
        // A column may be cleared to NULL or to 0 or an empty string; toInt() and the comparison
        // with QString() accept either.
        QVERIFY(s.db().exec("SELECT isCard, ReadCard, isHand1, Hand1, FID1 FROM B_Employee WHERE Aut_ID = ?", {autId}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toString(), QString());
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toString(), QString());
        QCOMPARE(q.value(4).toInt(), 0);
        // The list of fingerprints must agree with the columns. value(0) gives an empty row if
        // there is none, so it does not matter whether a person without templates is listed or
        // left out.
        const auto rows = PersonCards::fingerprintRows(s.db(), PersonCards::Kind::Employee);
        QVERIFY(rows.value(0).hands.join(QString()).isEmpty());
    }

    // A stored value beginning with "hash:" is a marker for the test below, which hashes the rest
    // before storing it. In "wrong old" the typed "12" is a beginning of the stored "123", so a
    // match on part of the password would be caught.
    void employeePassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("confirmPw");
        QTest::addColumn<QString>("message");
        QTest::newRow("as typed") << "123" << "123" << "456" << "456" << "口令修改成功！";
        QTest::newRow("hashed") << "hash:123" << "123" << "456" << "456" << "口令修改成功！";
        QTest::newRow("empty stored") << "" << "" << "456" << "456" << "口令修改成功！";
        QTest::newRow("wrong old") << "123" << "12" << "456" << "456" << "员工旧口令不正确！";
        QTest::newRow("empty new") << "123" << "123" << "" << "" << "口令不能为空！";
        QTest::newRow("mismatch") << "123" << "123" << "456" << "457" << "员工新口令不一致！";
    }
    void employeePassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, confirmPw);
        QFETCH(QString, message);
        Station s;
        QVERIFY(s.ok);
        // mid(5) cuts off the five characters of the marker: "hash:123" stores the hash of "123".
        // The value is kept so that a refused change can be compared with exactly what was stored.
        const QString value = stored.startsWith("hash:") ? passwords::hash(stored.mid(5)) : stored;
        const int autId = addEmployee(s.db(), "E1", "李", value);
        TFrmBaseEmpPWD dlg;
        dlg.EmployeeAutId = autId;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClicks(dlg.edtOld, oldPw);
        // Ten extra digits fill the field whatever newPw is: "456" makes 13 characters, of which
        // 10 remain, and an empty newPw makes exactly 10. The real password replaces them before
        // OK is clicked.
        QTest::keyClicks(dlg.edtNew, newPw + "0123456789");   // the field stops at 10
        QCOMPARE(dlg.edtNew->text().size(), 10);
        dlg.edtNew->setText(newPw);
        QTest::keyClicks(dlg.edtConfirm, confirmPw);
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{message});
        // The expected message also decides the rest: after this text the dialog must report Saved
        // and the password must have changed, after another text neither.
        const bool ok = message == QStringLiteral("口令修改成功！");
        QCOMPARE(dlg.Saved, ok);
        const QString now = col(s.db(), "B_Employee", "PWD", "Aut_ID", autId).toString();
        if (!ok) {
            // A refused change must not even convert the old value, so a password stored as typed
            // stays as typed.
            QCOMPARE(now, value);
            return;
        }
        // Whatever form the old password had, the new one is stored as a hash. It is therefore
        // verified through the password check and not by comparing texts.
        QCOMPARE(int(passwords::classify(now)), int(passwords::StoredKind::Hash));
        QVERIFY(PersonCards::checkEmployeePassword(s.db(), autId, newPw));
    }

    void employeePasswordUnknownEmployee()
    {
        Station s;
        QVERIFY(s.ok);
        TFrmBaseEmpPWD dlg;
        // No employee was added to this database, so the number finds nobody and OK must stay
        // disabled.
        dlg.EmployeeAutId = 999;
        dlg.show();
        QCOMPARE(rec.messages, QStringList{"无法找到对应员工！"});
        QVERIFY(!dlg.btnOk->isEnabled());
    }

    // The keypad in employee mode: a wrong password empties the edit and stays,
    // the employee's password (as typed in older data) ends it with a result.
    void keypadConfirmsEmployee()
    {
        Station s;
        QVERIFY(s.ok);
        const int autId = addEmployee(s.db(), "E1", "李", "12a");
        TFrmBaseKeyBoard kb;
        kb.EmployeeMode = true;
        kb.EmployeeAutId = autId;
        kb.EmployeeName = "李";
        kb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kb));
        QCOMPARE(kb.windowTitle(), QStringLiteral("【李】确认操作"));
        QCOMPARE(kb.Edit1->echoMode(), QLineEdit::Password);
        // Digit and letter buttons are both clicked below without another change of page. They are
        // looked up by object name.
        kb.PageControl1->setCurrentIndex(1);
        // A single "1" against the stored "12a": wrong, but not empty.
        QTest::mouseClick(kb.findChild<QPushButton *>("btnNum_1"), Qt::LeftButton);
        QTest::mouseClick(kb.btnOk, Qt::LeftButton);
        QVERIFY(!kb.ResultOk);
        QVERIFY(kb.Edit1->text().isEmpty());
        QVERIFY(kb.isVisible());
        // The four clicks enter "12ab"; the back button then removes the "b" and leaves the right
        // password "12a".
        for (const char *k : {"btnNum_1", "btnNum_2", "btnKey_a", "btnKey_b"})
            QTest::mouseClick(kb.findChild<QPushButton *>(k), Qt::LeftButton);
        QTest::mouseClick(kb.btnBack, Qt::LeftButton);
        QCOMPARE(kb.Edit1->text(), QStringLiteral("12a"));
        QTest::mouseClick(kb.btnOk, Qt::LeftButton);
        QVERIFY(kb.ResultOk);
        QVERIFY(!kb.isVisible());
        // The older value was replaced by a hash.
        QCOMPARE(int(passwords::classify(col(s.db(), "B_Employee", "PWD", "Aut_ID", autId).toString())),
                 int(passwords::StoredKind::Hash));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below it; without
// that include the meta-object code would be missing when linking.
ZQ_TEST_MAIN(TestOperatorCards)
#include "tst_db_operatorcards.moc"
