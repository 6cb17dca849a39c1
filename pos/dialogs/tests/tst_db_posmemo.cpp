// The till's manager authorisation: the list, the password, the card (reader
// and keyboard wedge) and the finger under the three options; a stopped
// manager is never listed nor accepted.
#include "ButtonPanel.h"
#include "Clock.h"
#include "Db.h"
#include "Fingerprint.h"
#include "FrmBaseMemo.h"
#include "IniFile.h"
#include "Passwords.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using zq::pos::ButtonPanel;
using zq::pos::PosDialogEnv;
using zq::pos::TFrmBaseMemo;

namespace {

// The state that drives a test: the form reaches the dialogs, the card reader and the keyboard
// only through env, whose callbacks read and write the fields here at the moment they are called.
// A test can therefore change typedPassword or cardOnReader between two clicks. The callbacks hold
// this, so a Fixture must stay where it was built and outlive the form using it.
struct Fixture {
    zqtest::TestAppDir dir;
    zqtest::TestDb t;
    QStringList shown;         // texts of the till's message dialog
    QString cardOnReader;      // what the Mifare reader yields
    QString typedPassword;     // what the masked keyboard returns ("" = closed)
    PosDialogEnv env;

    Fixture()
    {
        env.showDialogText = [this](QWidget *, const QString &text) { shown << text; };
        // A card comes back only for the key "emp-key"; with another key the reader looks empty.
        // The reader steps thus also prove that the form passes on its empCardPWD.
        env.readCardText = [this](const QString &key) { return key == QLatin1String("emp-key") ? cardOnReader : QString(); };
        // An empty typedPassword stands for a keyboard closed without an entry and gives nullopt,
        // so an empty password cannot be simulated as typed input.
        env.passwordPrompt = [this](QWidget *, const QString &) -> std::optional<QString> {
            if (typedPassword.isEmpty())
                return std::nullopt;
            return typedPassword;
        };
        if (!t.ok())
            return;
        // The two numbers are the manager flag and then the stopped flag, easily swapped by
        // mistake. The password is stored hashed and the finger as a template, so the plain values
        // below are what a test types or presses.
        auto emp = [this](const char *no, const char *name, int manager, int stopped, const char *pwd,
                          const char *card, const char *finger) {
            t.db().exec(QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name, Sex, isManger, isStop, PWD, ReadCard, Hand1) "
                                       "VALUES (?, ?, '男', ?, ?, ?, ?, ?)"),
                        {QString::fromUtf8(no), QString::fromUtf8(name), manager, stopped,
                         zq::passwords::hash(QString::fromUtf8(pwd)), QString::fromUtf8(card),
                         zq::SimulatedFingerprint::templateFor(QString::fromUtf8(finger))});
        };
        // One working manager, one waiter and one stopped manager. Each has a password, a card and
        // a finger of their own, so a refusal of the last two comes from their flags and not from
        // missing credentials.
        emp("01", "王经理", 1, 0, "w1", "CARD-W", "left thumb");
        emp("02", "小李", 0, 0, "l2", "CARD-L", "right index");
        emp("03", "钱经理", 1, 1, "q3", "CARD-Q", "left index");
        // These two belong to the kind the tests reach with ReasonKind 0, the one below to
        // ReasonKind 2. The insertion order matters, as the captions are compared in this order.
        for (const char *memo : {"老客户", "生日"})
            t.db().exec(QStringLiteral("INSERT INTO B_Memo (mType, Memo) VALUES ('赠送', ?)"), {QString::fromUtf8(memo)});
        t.db().exec(QStringLiteral("INSERT INTO B_Memo (mType, Memo) VALUES ('作废', '点错')"));
        zq::IniFile ini(dir.file(QStringLiteral("devices.ini")));
        ini.setValue(QStringLiteral("Fingerprint"), QStringLiteral("Present"), QStringLiteral("1"));
        ini.save();
    }
};

QStringList captions(ButtonPanel *p)
{
    QStringList out;
    for (QPushButton *b : p->buttons())
        out << b->text();
    return out;
}

// Presses the first button with this caption, as a cashier would, so the form's own click handling
// runs.
void click(ButtonPanel *p, const QString &caption)
{
    for (QPushButton *b : p->buttons()) {
        if (b->text() == caption) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    // QFAIL returns from this helper only. The calling test carries on with its next statement,
    // though it is already marked as failed.
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(caption)));
}

} // namespace

class TestDbPosMemo : public QObject {
    Q_OBJECT

private slots:
    // Each step is "reason:<memo>", "manager:<name>", "wedge:<card>",
    // "reader:<card>", "finger:<name>" or "password:<text>" (what the next
    // manager's keyboard gives).
    void authorisation_data()
    {
        QTest::addColumn<bool>("readCard");
        QTest::addColumn<bool>("remarkNeedsManager");
        QTest::addColumn<bool>("managerPassword");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text"); // the result, or the reason so far while open
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("list: manager alone") << false << false << false << QStringList{"manager:王经理"} << true
                                             << "王经理" << QStringList{};
        QTest::newRow("list: reason alone") << false << false << false << QStringList{"reason", "reason:生日"} << true
                                            << "生日" << QStringList{};
        // A bare "reason" opens the list of reasons, while "reason:" with a memo picks one from
        // it. The expected text is the manager's name directly followed by the memo, whichever was
        // chosen first.
        QTest::newRow("list: reason then manager") << false << true << false
                                                   << QStringList{"reason", "reason:生日", "manager:王经理"} << true
                                                   << "王经理生日" << QStringList{};
        // The password step has to precede the manager step, because the prompt is answered during
        // the click on the manager.
        QTest::newRow("password: right") << false << true << true
                                         << QStringList{"reason", "reason:老客户", "password:w1", "manager:王经理"}
                                         << true << "王经理老客户" << QStringList{};
        QTest::newRow("password: wrong stays open")
            << false << false << true << QStringList{"password:w2", "manager:王经理"} << false << ""
            << QStringList{"经理口令不正确！"};
        // Without a password step typedPassword stays empty, so the prompt counts as closed:
        // nothing is accepted, and unlike a wrong password no message appears.
        QTest::newRow("password: keyboard closed") << false << false << true << QStringList{"manager:王经理"} << false
                                                   << "" << QStringList{};
        // With cards in use the form opens on the reasons, so these rows pick a memo without the
        // bare "reason" step first.
        QTest::newRow("card: reason closes without manager")
            << true << false << false << QStringList{"reason:生日"} << true << "生日" << QStringList{};
        QTest::newRow("card: manager card first") << true << false << false << QStringList{"wedge:CARD-W"} << true
                                                  << "王经理" << QStringList{};
        QTest::newRow("card: reason waits for the card")
            << true << true << false << QStringList{"reason:老客户", "reader:CARD-W"} << true << "王经理老客户"
            << QStringList{};
        QTest::newRow("card: waiter and stopped manager change nothing")
            << true << true << false << QStringList{"reason:老客户", "wedge:CARD-L", "wedge:CARD-Q", "reader:CARD-Q"}
            << false << "老客户" << QStringList{};
        // Exactly one message is expected for three presses: the first finger matches nobody and
        // is reported, the stopped manager's is refused without a word, and the third completes
        // the reason already chosen.
        QTest::newRow("finger: unknown told, stopped silent, manager passes")
            << true << true << false
            << QStringList{"reason:生日", "finger:little finger", "finger:left index", "finger:left thumb"} << true
            << "王经理生日" << QStringList{"指纹不匹配，不可以登陆！"};
    }
    void authorisation()
    {
        QFETCH(bool, readCard);
        QFETCH(bool, remarkNeedsManager);
        QFETCH(bool, managerPassword);
        QFETCH(QStringList, steps);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        Fixture fx;
        ZQ_REQUIRE_DB(fx.t);
        TFrmBaseMemo f(fx.t.db(), zq::Clock::system(), fx.env);
        // The options are set before show(), since the checks right after it already depend on
        // them.
        f.ReasonKind = 0;
        f.TCReadCard = readCard;
        f.TCMangerMIRemark = remarkNeedsManager;
        f.MangerMIMA = managerPassword;
        f.empCardPWD = QStringLiteral("emp-key");
        f.show();
        // The stopped manager is never offered.
        if (!readCard)
            QCOMPARE(captions(f.pnlList), QStringList{"王经理"});
        QCOMPARE(f.btnManager->isHidden(), readCard);
        QCOMPARE(f.btnReason->isHidden(), readCard);
        // Compares two booleans, so it checks both directions: reasons first with cards, and not
        // reasons first without them.
        QCOMPARE(f.mode() == TFrmBaseMemo::Mode::Reasons, readCard);
        // The polled reader is read by the timer; the test ticks it by hand.
        f.Timer1->stop();
        for (const QString &step : steps) {
            // Splits at the first colon. "wedge:CARD-W" gives "wedge" and "CARD-W"; a bare
            // "reason" gives an empty arg, which the first branch relies on.
            const QString what = step.section(QLatin1Char(':'), 0, 0);
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (what == QLatin1String("reason") && arg.isEmpty()) {
                QTest::mouseClick(f.btnReason, Qt::LeftButton);
                QCOMPARE(captions(f.pnlList), (QStringList{"老客户", "生日"}));
            } else if (what == QLatin1String("reason") || what == QLatin1String("manager")) {
                click(f.pnlList, arg);
            } else if (what == QLatin1String("password")) {
                fx.typedPassword = arg;
            } else if (what == QLatin1String("wedge")) {
                QTest::keyClicks(f.edtCard, arg);
                QTest::keyClick(f.edtCard, Qt::Key_Return);
                // A refused card must leave the field empty, or the next one would be appended to
                // it: CARD-L followed by CARD-Q would read as CARD-LCARD-Q.
                if (!f.Accepted)
                    QCOMPARE(f.edtCard->text(), QString());
            } else if (what == QLatin1String("reader")) {
                fx.cardOnReader = arg;
                f.Timer1Timer();
                f.Timer1Timer(); // a card left on the reader is judged once
            } else if (what == QLatin1String("finger")) {
                auto *engine = qobject_cast<zq::SimulatedFingerprint *>(f.ZKFPEngX);
                QVERIFY(engine);
                engine->press(arg);
            }
            // When a remark needs a manager, picking the reason is only half the way: the window
            // stays open with the memo as its title, and in list mode the managers come up next.
            if (remarkNeedsManager && what == QLatin1String("reason") && !arg.isEmpty()) {
                QVERIFY(!f.Accepted);
                QCOMPARE(f.windowTitle(), arg);
                if (!readCard)
                    QCOMPARE(f.mode(), TFrmBaseMemo::Mode::Managers);
            }
        }
        QCOMPARE(f.Accepted, accepted);
        QCOMPARE(f.isVisible(), !accepted);
        QCOMPARE(f.ReasonText, text);
        QCOMPARE(fx.shown, shown);
    }

    // A manager stopped while the window is open authorises nothing.
    void managerStoppedAfterListing()
    {
        Fixture fx;
        ZQ_REQUIRE_DB(fx.t);
        TFrmBaseMemo f(fx.t.db(), zq::Clock::system(), fx.env);
        f.show();
        QCOMPARE(captions(f.pnlList), QStringList{"王经理"});
        // The button is already on screen when the flag changes, so the click can be refused only
        // if the form looks at the employee again instead of trusting its list.
        QVERIFY(fx.t.db().exec(QStringLiteral("UPDATE B_Employee SET isStop = 1 WHERE E_ID = '01'")));
        click(f.pnlList, QStringLiteral("王经理"));
        QVERIFY(!f.Accepted);
        QCOMPARE(fx.shown, QStringList{"该经理已停职，不能授权！"});
    }

    // The reasons are those of the kind asked for.
    void reasonsOfTheKind()
    {
        Fixture fx;
        ZQ_REQUIRE_DB(fx.t);
        TFrmBaseMemo f(fx.t.db(), zq::Clock::system(), fx.env);
        f.ReasonKind = 2;
        f.show();
        QTest::mouseClick(f.btnReason, Qt::LeftButton);
        QCOMPARE(captions(f.pnlList), QStringList{"点错"});
        // Going back to the managers must replace the reasons in the same panel, not add to them.
        QTest::mouseClick(f.btnManager, Qt::LeftButton);
        QCOMPARE(captions(f.pnlList), QStringList{"王经理"});
        QTest::mouseClick(f.btnExit, Qt::LeftButton);
        QVERIFY(!f.Accepted);
        QVERIFY(f.ReasonText.isEmpty());
    }
};

ZQ_TEST_MAIN(TestDbPosMemo)
#include "tst_db_posmemo.moc"
