// The client file and the member card windows driven as the staff would: log
// in, add a member, bind a typed card through the swipe dialog, make ten batch
// cards, and pay a bill at checkout with one of them.
#include "CanYinPublic.h"
#include "CardReader.h"
#include "CardRoutines.h"
#include "CardText.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "DbValues.h"
#include "DineIn.h"
#include "FrmBaseClient.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseVIPSK.h"
#include "FrmGath.h"
#include "FrmMemberCards.h"
#include "FrmSelUnit.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "Passwords.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "Stations.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::textOf;
using zqtest::whenModal;

namespace {

// Stands in for the message boxes and keeps the message numbers in order, so a test can compare
// the exact list. Texts and questions are recorded by the base class.
struct IdMessenger : zqtest::RecordingMessenger {
    QStringList ids;
    bool numbered(const QString &id, bool withConfirm, QWidget *) override
    {
        ids << id;
        // A question gets the answer set in the base class; a plain notice gives false, since
        // nothing was confirmed.
        return withConfirm && answer;
    }
};

// Lets checkout run without a printer: a preview shows nothing and a print reports success, so
// closing a bill is not held up by the receipt.
struct NoPrinter : PrintOutput {
    void preview(zq::printing::Report &, const QString &, QWidget *) override {}
    bool print(zq::printing::Report &, const QString &) override { return true; }
};

// The low sixteen bits set, which grants the rights the windows ask for. A test that needs a right
// missing clears its bit from this mask.
constexpr int kAllRights = 0xFFFF;

// Types a card text into the swipe dialog and presses Enter.
void swipeTyped(const QString &text)
{
    // This only arms the typing and has to be called before the click that opens the dialog,
    // because that click does not return until the dialog closes. The text is captured by value
    // since the handler runs after this function has ended.
    whenModal<TFrmBaseVIPSK>([text](TFrmBaseVIPSK *d) {
        QTest::keyClicks(d->Edit1, text);
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
}

} // namespace

class TestClientWindow : public QObject {
    Q_OBJECT
    IdMessenger rec;

private slots:
    void init()
    {
        // The recorder is shared by the tests of this class. It is replaced with an empty one
        // before each test, so that no message number carries over.
        rec = IdMessenger();
        Messenger::install(&rec);
        // With no reader reported, binding and reading a card go through the dialog, where the
        // test can type the card text.
        TFrmBaseClient::readerPresent = [] { return false; };
        // The checkout window's own numbered messages.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            // Checkout's messages go into the same list as those of the other windows. Returning
            // true answers a question with yes, so the flow goes on.
            rec.ids << id;
            return true;
        };
    }
    void cleanup()
    {
        // These are process-wide pointers and hooks, and some of them point to objects local to a
        // test. They are cleared here so that the next test does not reach something already
        // destroyed, also when a check failed halfway.
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        PrintOutput::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }

    void memberCardsRoad()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        // Logging in has to come before the windows are made: golPub, read below for the plan, the
        // operator and the clock, belongs to a logged-in station.
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;

        // A new member on the member page.
        TFrmBaseClient f(db);
        f.RightsMask = kAllRights;
        f.DefaultPlan = golPub->disFAAut_ID;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.PageControl1->currentIndex(), int(TFrmBaseClient::PageMember));
        // The sample data already holds members, so the test counts from here and expects one more
        // after the save.
        const int before = int(f.shown().size());
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        QTest::keyClicks(qobject_cast<QLineEdit *>(f.field("C_ID")), QStringLiteral("M9001"));
        f.setField("C_Name", QStringLiteral("测试会员"));   // typed Chinese: set as the input method would
        QTest::keyClicks(qobject_cast<QLineEdit *>(f.field("Mobile")), QStringLiteral("13912345678"));
        // A second new client while the first is unsaved is refused.
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        // The second click on Add gives message 1168 and starts no new row. The save that follows
        // therefore still concerns M9001 and adds one client, not two.
        QCOMPARE(rec.ids, QStringList{"1168"});
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QCOMPARE(rec.ids.last(), QStringLiteral("1029"));
        QCOMPARE(int(f.shown().size()), before + 1);
        const qint64 member = intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = 'M9001'");
        QVERIFY(member > 0);
        QCOMPARE(intOf(db, "SELECT iType FROM B_Client WHERE Aut_ID = ?", {member}), 3);
        QCOMPARE(textOf(db, "SELECT Mobile FROM B_Client WHERE Aut_ID = ?", {member}), QStringLiteral("13912345678"));
        // A new member's first card password is his own number in scrambled form. Passing false
        // turns the scrambling back, which gives M9001.
        QCOMPARE(CardRoutines::ScramblePassword(textOf(db, "SELECT CardPWD FROM B_Client WHERE Aut_ID = ?", {member}), false),
                 QStringLiteral("M9001"));
        // Neither the card password nor the photograph is a list column.
        const auto *grid = f.grids[TFrmBaseClient::PageMember];
        // -1 means that the grid has no such column.
        QCOMPARE(grid->columnForField("CardPWD"), -1);
        QCOMPARE(grid->columnForField("photoimg"), -1);

        // A typed card bound through the swipe dialog; the name typed meanwhile
        // waits for 保存.
        QVERIFY(f.selectClient(member));
        f.setField("C_Name", QStringLiteral("测试会员甲"));
        rec.ids.clear();
        // The answer to the dialog is armed first; the click on the next line opens it and comes
        // back when the card has been read.
        swipeTyped(QStringLiteral("mc-9001"));
        QTest::mouseClick(f.btnBind, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1175"});
        // Binding writes the card text and sets isShenHe at once, on its own. The name in the
        // database is still the old one and the edit is still pending, so a bind does not save
        // other changes along the way.
        QCOMPARE(textOf(db, "SELECT CCIP FROM B_Client WHERE Aut_ID = ?", {member}), QStringLiteral("mc-9001"));
        QCOMPARE(intOf(db, "SELECT isShenHe FROM B_Client WHERE Aut_ID = ?", {member}), 1);
        QCOMPARE(textOf(db, "SELECT C_Name FROM B_Client WHERE Aut_ID = ?", {member}), QStringLiteral("测试会员"));
        QVERIFY(f.hasPending());
        // Drops the name typed above, so that the steps that follow start from a list with nothing
        // pending.
        QTest::mouseClick(f.btnCancel, Qt::LeftButton);

        // The same card, in capitals, for the sample member: refused untouched.
        QVERIFY(f.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = '80000001'")));
        rec.ids.clear();
        swipeTyped(QStringLiteral("MC-9001"));
        QTest::mouseClick(f.btnBind, Qt::LeftButton);
        // Card texts are compared without regard to case: MC-9001 counts as the mc-9001 bound
        // above. The sample member keeps the card he had.
        QCOMPARE(rec.ids, QStringList{"1173"});
        QCOMPARE(textOf(db, "SELECT CCIP FROM B_Client WHERE C_ID = '80000001'"), QStringLiteral("80000001"));

        // 读卡 finds the member by his card.
        QVERIFY(f.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = '80000001'")));
        swipeTyped(QStringLiteral("mc-9001"));
        QTest::mouseClick(f.btnReadCard, Qt::LeftButton);
        // With no current row the expression gives 0, which is no client's id, so the comparison
        // fails cleanly and does not index the list with -1.
        QCOMPARE(f.currentRow() >= 0 ? f.rows()[f.currentRow()].v.value("Aut_ID").toLongLong() : 0, member);
        f.close();

        // Ten stored-value cards of 100 in one batch.
        TFrmBaseCreateVIP b(db);
        b.RightsMask = kAllRights;
        b.OperatorName = golPub->OperatorName;
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        b.edtPrefix->setText(QStringLiteral("866"));
        rec.ids.clear();
        QTest::mouseClick(b.btnGenerate, Qt::LeftButton);
        // With just the prefix filled in, generating is refused with 1163. The type, the plan and
        // the face value are set after that.
        QCOMPARE(rec.ids, QStringList{"1163"});
        b.cbVType->setCurrentIndex(0);
        b.cbPlan->setCurrentIndex(b.cbPlan->findText(QStringLiteral("不打折")));
        // A click is used and not setChecked, because a click also sends the clicked signal that a
        // user's click would send.
        b.chkCZ->click();
        b.edtFace->setText(QStringLiteral("100"));
        QTest::mouseClick(b.btnGenerate, Qt::LeftButton);
        // The test does not set the number of cards, so ten is what the window offers by itself.
        // The cards are pending at this point and reach the database with the save.
        QCOMPARE(b.pending().size(), 10);
        QCOMPARE(b.Cards->rowCount(), 10);
        // The code is the prefix and a running number of five digits: 866 and 00001.
        QCOMPARE(b.pending().first().code, QStringLiteral("86600001"));
        QTest::mouseClick(b.btnSave, Qt::LeftButton);
        QCOMPARE(rec.ids.last(), QStringLiteral("1029"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client WHERE C_ID LIKE '866%'"), 10);
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = '86600003'"), Money::fromInt(100));
        // Each card's face value is booked in the card history as well as on the client: ten times
        // 100 makes 1000.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP LIKE '866%' AND CZTT = '制卡面值'"),
                 Money::fromInt(1000));

        // One of them gets a typed card in the client file.
        TFrmBaseClient f2(db);
        f2.RightsMask = kAllRights;
        f2.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f2));
        // Card 86600003 gets a card text unlike its number. At checkout the text is what is
        // swiped, so the payment has to find the client through the binding.
        QVERIFY(f2.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = '86600003'")));
        rec.ids.clear();
        swipeTyped(QStringLiteral("CARD-866-3"));
        QTest::mouseClick(f2.btnBind, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1175"});
        f2.close();

        // At checkout the new card pays what it holds, cash the rest.
        registerDineInModules();
        NoPrinter printer;
        PrintOutput::install(&printer);
        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.guests = 2;
        // Opening the table creates the bill. Its id and number tie together the ordering window,
        // the checkout and the payment rows read at the end.
        const OpenTableResult opened = OpenTable::openTable(db, golPub->clock(), *golPub,
                                                            {golPub->OperatorId, golPub->OperatorName}, req);
        QCOMPARE(int(opened.outcome), int(OpenTableResult::Outcome::Opened));
        {
            TFrmBaseSelChuPin o(db, golPub->clock(), *golPub, golPub->OperatorName);
            o.BillAutId = int(opened.billId);
            o.BillNo = opened.billNo;
            o.TableCode = QStringLiteral("A01");
            o.show();
            QVERIFY(QTest::qWaitForWindowExposed(&o));
            if (o.cbBillMan->isVisible())
                o.cbBillMan->setCurrentIndex(1);
            // The unit picker may open while a dish is being added and would block there, so its
            // answer is armed before the two adds.
            whenModal<TFrmSelUnit>([](TFrmSelUnit *picker) { picker->Button2->click(); });
            QVERIFY(o.addDishByCode(QStringLiteral("0104")));
            QVERIFY(o.addDishByCode(QStringLiteral("0204")));
            QTest::mouseClick(o.btnSave, Qt::LeftButton);
            // On a failure the recorded message texts are printed, since the window itself is gone
            // by the time someone reads the result.
            QVERIFY2(o.Saved, qPrintable(rec.messages.join(" | ")));
        }
        // Replaces the swipe at checkout and returns the text bound to 86600003, so no dialog
        // opens there.
        TFrmGath::swipeMemberCard = [](QWidget *, bool, bool, bool) { return QStringLiteral("CARD-866-3"); };
        Money receivable;
        QString cashTyped;
        bool closed = false;
        whenModal<TFrmGath>([&](TFrmGath *w) {
            // The amount is captured by reference because it is not known yet: the cash to pay is
            // worked out after the card has paid, and the hook reads it when the cash button asks.
            TFrmGath::inputText = [&](QWidget *, const QString &, const QString &, const QString &) {
                return std::optional<QString>(cashTyped);
            };
            buttonNamed(w->payButtons, QStringLiteral("储值卡"))->click();
            // The receivable is the whole bill and does not drop by what the card has paid, so the
            // cash is that figure less 100. For a bill of 130 the card gives 100 and the cash
            // typed is 30.
            receivable = w->receivable();
            cashTyped = (receivable - Money::fromInt(100)).toString();
            buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
            w->cbtGath->click();
            // The state is read before Quit, while the window is still there. Quit then ends the
            // modal window, so that openChecked below can return.
            closed = w->isClosed();
            w->sbtQuit->click();
        });
        rec.ids.clear();
        TFrmGath::openChecked(nullptr, opened.billNo, QStringLiteral("A01"));
        TFrmGath::swipeMemberCard = nullptr;
        // This hook refers to locals of this test and must not stay behind once they are gone.
        TFrmGath::inputText = nullptr;
        QVERIFY2(closed, qPrintable(rec.ids.join(',') + " | " + rec.messages.join(" | ")));
        QCOMPARE(rec.ids, QStringList{"1180"});   // the card held less than the bill
        // The two dishes have to cost more than the card holds. Otherwise the card would cover the
        // bill and the shared payment would not be tested.
        QVERIFY(receivable > Money::fromInt(100));
        QCOMPARE(moneyOf(db, "SELECT PTotal FROM XFPayList WHERE XFMasterAut_ID = ? AND PName = '储值卡'", {opened.billId}),
                 Money::fromInt(100));
        // The face value of 100 and the payment of 100 cancel out, so the history adds up to zero
        // and agrees with the balance on the client row.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE VIP = '86600003'"), Money());
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = '86600003'"), Money());
    }

    // The card password change: the old one checked against the stored form
    // (scrambled first password or hash), the new one typed twice alike.
    void cardPasswordChange_data()
    {
        QTest::addColumn<bool>("hashed");
        QTest::addColumn<QString>("oldTyped");
        QTest::addColumn<QString>("newTyped");
        QTest::addColumn<QString>("confirmTyped");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("oldLeft");
        QTest::newRow("first password, right") << false << "M01" << "8888" << "8888" << true << "修改储值卡密码" << "M01";
        // After a wrong old password its field is emptied for another try. When the new ones
        // differ, in the next row, the old one stays, so the user need not type it again.
        QTest::newRow("wrong old") << false << "M02" << "8888" << "8888" << false << "旧密码错误，请重新输入！" << "";
        QTest::newRow("new typed twice unlike") << true << "1234" << "8888" << "8889" << false
                                                << "新密码输入不一致，请重新输入！" << "1234";
        QTest::newRow("hashed, right") << true << "1234" << "5678" << "5678" << true << "修改储值卡密码" << "1234";
    }
    void cardPasswordChange()
    {
        QFETCH(bool, hashed);
        QFETCH(QString, oldTyped);
        QFETCH(QString, newTyped);
        QFETCH(QString, confirmTyped);
        QFETCH(bool, accepted);
        QFETCH(QString, label);
        QFETCH(QString, oldLeft);
        TFrmBaseVIPEditPWD d;
        // The window gets the stored password through Hint, in one of the two forms. M01 is
        // scrambled as a first password would be, and 1234 is hashed as a changed one.
        d.Hint = hashed ? passwords::hash(QStringLiteral("1234")) : CardRoutines::ScramblePassword(QStringLiteral("M01"), true);
        d.show();
        // The window has to be active and not merely visible, because the checks on the keyboard
        // focus below depend on it.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::keyClicks(d.edtOld, oldTyped);
        QTest::keyClick(d.edtOld, Qt::Key_Return);
        // Enter moves on even when the old password is wrong, as the second data row also passes
        // here. The check comes with Enter in the last field.
        QVERIFY(d.edtNew->hasFocus());
        QTest::keyClicks(d.edtNew, newTyped);
        QTest::keyClick(d.edtNew, Qt::Key_Return);
        QTest::keyClicks(d.edtConfirm, confirmTyped);
        QTest::keyClick(d.edtConfirm, Qt::Key_Return);
        QCOMPARE(d.Accepted, accepted);
        QCOMPARE(d.Label1->text(), label);
        QCOMPARE(d.edtOld->text(), oldLeft);
        // The new password can be read from the window just after an accepted change. After a
        // refusal it is empty, so a caller cannot store a password that failed the check.
        QCOMPARE(d.newPassword(), accepted ? newTyped : QString());
        // An accepted change closes the window; a refusal keeps it open with the reason in the
        // label.
        QCOMPARE(d.isVisible(), !accepted);
    }

    // Writing a member card: refused before the card is touched while another
    // client holds the text it would carry; otherwise written and bound.
    void cardWriting()
    {
        zqtest::DataStation st;
        QVERIFY(st.ok);
        Db &db = st.db();
        const QString key = QStringLiteral("k3y!");
        QVERIFY(db.exec("UPDATE P_VIPSet SET CardPWD = ?", {key}));
        const qint64 a = zqtest::insertId(db, "INSERT INTO B_Client (C_ID, C_Name) VALUES ('M01', '张三')");
        // The card for M01 will carry his row id as text. Giving M02 that same text as his card
        // sets up the clash: if the id of M01 is 5, M02 already holds card "5".
        const qint64 b = zqtest::insertId(db, "INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('M02', '李四', ?)",
                                          {QString::number(a)});
        SimulatedCardReader sim(st.dir.path());
        // The simulated reader keeps its card as a file in the station's temporary folder, so the
        // window and the test work on the same card.
        QVERIFY(sim.setReader(true, QStringLiteral("member.card")));

        TFrmBaseOpeVIPCard d(db);
        d.ClientCode = QStringLiteral("M01");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("制造会员卡 卡号【M01】"));
        QCOMPARE(d.edtNewKey->echoMode(), QLineEdit::Password);
        QTest::mouseClick(d.btnInit, Qt::LeftButton);   // a blank card gets the members' key
        QCOMPARE(rec.ids, QStringList{"1123"});
        QByteArray before;
        // The card can be read with the members' key after the setup, and its bytes are kept to
        // compare with. A result of 0 means the read worked.
        QCOMPARE(sim.read(cardtext::key(key), &before), 0);

        rec.ids.clear();
        QTest::mouseClick(d.btnMake, Qt::LeftButton);
        // The clash is found before the write: the bytes on the card are as before, Written is
        // false and M01 has no card text. A check after the write would leave a card that opens
        // another client.
        QCOMPARE(rec.ids, QStringList{"1173"});
        QByteArray after;
        QCOMPARE(sim.read(cardtext::key(key), &after), 0);
        QCOMPARE(after, before);
        QVERIFY(!d.Written);
        QCOMPARE(textOf(db, "SELECT COALESCE(CCIP, '') FROM B_Client WHERE Aut_ID = ?", {a}), QString());

        // Once M02 gives up the text, the same click goes through in the same window, so the clash
        // is looked up anew for each attempt.
        QVERIFY(db.exec("UPDATE B_Client SET CCIP = '' WHERE Aut_ID = ?", {b}));
        rec.ids.clear();
        QTest::mouseClick(d.btnMake, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1125"});
        QVERIFY(d.Written);
        // The database and the card have to agree: the row id is bound to M01 and the same text
        // can be read back from the card.
        QCOMPARE(textOf(db, "SELECT CCIP FROM B_Client WHERE Aut_ID = ?", {a}), QString::number(a));
        QCOMPARE(sim.read(cardtext::key(key), &after), 0);
        QCOMPARE(cardtext::decodeText(after), QString::number(a));
    }

    // Deleting writes the deletion alone; a client with ledger rows stays.
    void deleteWritesOnlyItself()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // This client has no ledger rows, so he can be deleted. He is inserted before the window
        // is made, because the window works on the rows it has loaded.
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('M7001', '待删', 3)"));
        TFrmBaseClient f(db);
        f.RightsMask = kAllRights;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A pending rename of the sample member, then deleting another client.
        QVERIFY(f.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = '89900002'")));
        // The typed number stays pending when another client is selected. The delete that follows
        // has to leave it unsaved in the database and still pending in the window.
        QTest::keyClicks(qobject_cast<QLineEdit *>(f.field("Tel")), QStringLiteral("020-9"));
        QVERIFY(f.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = 'M7001'")));
        QTest::mouseClick(f.btnDelete, Qt::LeftButton);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client WHERE C_ID = 'M7001'"), 0);
        QCOMPARE(textOf(db, "SELECT COALESCE(Tel, '') FROM B_Client WHERE C_ID = '89900002'"), QString());
        QVERIFY(f.hasPending());
        // The member with ledger rows is kept, with the message to stop him instead.
        QVERIFY(f.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = '80000001'")));
        rec.ids.clear();
        QTest::mouseClick(f.btnDelete, Qt::LeftButton);
        // The question 1665 comes first and is answered with yes; then the ledger rows stop the
        // deletion with 1660. The row is counted to show that he is still there.
        QCOMPARE(rec.ids, (QStringList{"1665", "1660"}));   // asked, then refused
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client WHERE C_ID = '80000001'"), 1);
        // Without the delete right nothing is asked or written.
        f.RightsMask = kAllRights & ~Rights::Delete;
        rec.ids.clear();
        rec.confirmations.clear();
        QTest::mouseClick(f.btnDelete, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1064"});
    }

    // Pages, search and the use-state filter work on the loaded rows.
    void pagesAndFilters()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        TFrmBaseClient f(db);
        f.RightsMask = kAllRights;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The expected counts come from the database and not from fixed figures, so the sample
        // data can grow without breaking these checks.
        const int members = intOf(db, "SELECT COUNT(*) FROM B_Client WHERE iType = 3");
        QCOMPARE(int(f.shown().size()), members);
        QTest::mouseClick(f.btnLost, Qt::LeftButton);
        QCOMPARE(int(f.shown().size()), intOf(db, "SELECT COUNT(*) FROM B_Client WHERE iType = 3 AND UseState = '挂失'"));
        // Going back to the full list has to lift the filter on lost cards before the search, or
        // the search would look among the lost ones.
        QTest::mouseClick(f.btnAll, Qt::LeftButton);
        QCOMPARE(int(f.shown().size()), members);
        // The first index is the page, 0 for members, and the query button with the same index
        // starts that page's search. One sample member matches this name.
        f.search[0][1]->setText(QStringLiteral("吴"));
        QTest::mouseClick(f.btnQuery[0], Qt::LeftButton);
        QCOMPARE(int(f.shown().size()), 1);
        // The group page: the group's persons and its agreement.
        f.PageControl1->setCurrentIndex(TFrmBaseClient::PageGroup);
        QCOMPARE(int(f.shown().size()), intOf(db, "SELECT COUNT(*) FROM B_Client WHERE iType = 2"));
        QVERIFY(f.selectClient(intOf(db, "SELECT Aut_ID FROM B_Client WHERE C_ID = 'T001'")));
        // The sample group has two persons, so the added one is at row index 2. If the sample
        // changes, the index in the next step has to follow.
        QCOMPARE(f.Persons->rowCount(), 2);
        QTest::mouseClick(f.btnPAdd, Qt::LeftButton);
        f.Persons->item(2, 0)->setText(QStringLiteral("新团员"));
        rec.ids.clear();
        QTest::mouseClick(f.btnPSave, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1029"});
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ClientList WHERE MName = '新团员'"), 1);
        // The agreement opens as a modal window, so its closing is armed before the click. The
        // empty list afterwards shows that it opened without a refusal or an error message.
        whenModal<TFrmBase>([](TFrmBase *d) { d->accept(); });
        rec.ids.clear();
        QTest::mouseClick(f.btnAgreement, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList());
    }
};

ZQ_TEST_MAIN(TestClientWindow)
#include "tst_db_clientwindow.moc"
