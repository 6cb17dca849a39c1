// The till's member look-up, detail view and card swipe on real widgets.
#include "CardServer.h"
#include "Db.h"
#include "FrmBaseSelVIP.h"
#include "FrmBaseVIPInf.h"
#include "FrmBaseVIPSK.h"
#include "PosSwipe.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using zq::pos::PosDialogEnv;
using zq::pos::TFrmBaseSelVIP;
using zq::pos::TFrmBaseVIPInf;

namespace {

// The rows collide on purpose: 1001 is the code of 张三 and the identity number of 李四, and 555 is
// the telephone of 赵六 and the mobile of 钱七. 赵六 and 钱七 have an empty CCIP, so they can be found by
// number but not by inner code.
void addClients(zq::Db &db)
{
    struct C { const char *code, *name, *carNo, *tel, *mobile, *card; };
    for (const C &c : {C{"1001", "张三", "", "13800000000", "", "CARD1"},
                       C{"1002", "李四", "1001", "", "13900000000", "CARD2"},
                       C{"2002", "王五", "ID-9", "", "", "CARD3"},
                       C{"3003", "赵六", "", "555", "", ""},
                       C{"3004", "钱七", "", "", "555", ""}})
        db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CarNo, Tel, Mobile, CCIP) VALUES (?, ?, ?, ?, ?, ?)"),
                {QString::fromUtf8(c.code), QString::fromUtf8(c.name), QString::fromUtf8(c.carNo),
                 QString::fromUtf8(c.tel), QString::fromUtf8(c.mobile), QString::fromUtf8(c.card)});
}

// Runs act on the swipe dialog once it is shown (it runs modally).
void onSwipeDialog(std::function<void(zq::dinein::TFrmBaseVIPSK *)> act)
{
    // Has to be called before the dialog is opened: exec blocks the caller, and only its event
    // loop lets this timer fire. The timer has no parent and deletes itself once the dialog was
    // found; until then it keeps polling.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *f = qobject_cast<zq::dinein::TFrmBaseVIPSK *>(w);
            // The dialog exists before it is shown, and typing into it makes sense only once it is
            // visible.
            if (f && f->isVisible()) {
                // Stopped before act runs, so that events handled inside act cannot start it a
                // second time.
                timer->stop();
                timer->deleteLater();
                act(f);
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace

// Each test fills its own TestDb. The look-up tests replace the message and the swipe by lambdas
// that record what they were given, while the last test runs the real swipe dialog.
class TestDbPosMembers : public QObject {
    Q_OBJECT

private slots:
    // A code is matched against C_ID and CarNo, a phone against Tel and Mobile, and exactly one
    // client must come out of it.
    void lookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("found"); // C_ID, empty: none
        QTest::addColumn<QStringList>("shown");
        const QStringList wrong{"号码有误，请检查！"};
        QTest::newRow("code") << "2002" << "" << "2002" << QStringList{};
        QTest::newRow("identity number") << "ID-9" << "" << "2002" << QStringList{};
        QTest::newRow("both empty: nothing happens") << "" << "" << "" << QStringList{};
        // Two clients match 1001, so the look-up is refused; the code gets no preference over the
        // identity number.
        QTest::newRow("code of one, identity number of another") << "1001" << "" << "" << wrong;
        QTest::newRow("phone") << "" << "13800000000" << "1001" << QStringList{};
        QTest::newRow("mobile") << "" << "13900000000" << "1002" << QStringList{};
        // The code alone would give 2002; with a phone present it is not used.
        QTest::newRow("phone wins over code") << "2002" << "13900000000" << "1002" << QStringList{};
        // One client has the number as telephone, the other as mobile, so neither is taken.
        QTest::newRow("phone of two clients") << "" << "555" << "" << wrong;
        QTest::newRow("nobody") << "9999" << "" << "" << wrong;
        QTest::newRow("quote trick") << "' OR '1'='1" << "" << "" << wrong;
        QTest::newRow("quote trick on the phone") << "" << "x' OR Tel<>'" << "" << wrong;
    }
    void lookup()
    {
        QFETCH(QString, code);
        QFETCH(QString, phone);
        QFETCH(QString, found);
        QFETCH(QStringList, shown);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        addClients(t.db());
        QStringList texts;
        PosDialogEnv env;
        env.showDialogText = [&](QWidget *, const QString &text) { texts << text; };
        TFrmBaseSelVIP f(t.db(), env);
        f.show();
        f.edtKw->setText(code);
        f.Edit1->setText(phone);
        QTest::mouseClick(f.btnOk, Qt::LeftButton);
        // Acceptance and closing go together: after a failed look-up the window stays open for
        // another try.
        QCOMPARE(f.Accepted, !found.isEmpty());
        QCOMPARE(f.isVisible(), found.isEmpty());
        if (code.isEmpty() && phone.isEmpty())
            QVERIFY(f.isVisible());
        QCOMPARE(f.Client.code, found);
        // Also covers the row with both edits empty, which must produce no message at all.
        QCOMPARE(texts, shown);
        if (!found.isEmpty())
            QVERIFY(f.Client.autId > 0);
    }

    // Keys type into the edit last entered; a wholly selected text is replaced;
    // a click into one edit empties the other; 取消 empties the current one.
    void keypad()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        TFrmBaseSelVIP f(t.db(), PosDialogEnv());
        f.show();
        // The keys depend on which edit has the focus, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Finds a key by its tooltip. An unknown hint clicks nothing and shows up only in the text
        // compared afterwards.
        auto key = [&](const QString &hint) {
            for (QPushButton *k : f.keys)
                if (k->toolTip() == hint)
                    QTest::mouseClick(k, Qt::LeftButton);
        };
        key(QStringLiteral("1"));
        key(QStringLiteral("00"));
        QCOMPARE(f.edtKw->text(), QStringLiteral("100"));
        QTest::mouseClick(f.Edit1, Qt::LeftButton);
        // Makes sure Edit1 is the edit last entered, whatever the simulated click does to the
        // focus.
        f.Edit1->setFocus();
        key(QStringLiteral("5"));
        key(QStringLiteral("."));
        QCOMPARE(f.Edit1->text(), QStringLiteral("5."));
        QCOMPARE(f.edtKw->text(), QString());
        f.Edit1->selectAll();
        key(QStringLiteral("7"));
        // With the text wholly selected, the key replaces 5. by 7; appending would have given 5.7.
        QCOMPARE(f.Edit1->text(), QStringLiteral("7"));
        QTest::mouseClick(f.edtKw, Qt::LeftButton);
        QCOMPARE(f.Edit1->text(), QString());
        f.edtKw->setFocus();
        QTest::mouseClick(f.btnCancel, Qt::LeftButton);
        QCOMPARE(f.edtKw->text(), QString());
    }

    // A swiped card of one client looks him up by his code; any other card
    // leaves the edits as they were.
    void swipe_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("found");
        QTest::newRow("client's card") << "CARD3" << "2002";
        QTest::newRow("unknown card") << "NOPE" << "";
        QTest::newRow("closed without card") << "" << "";
    }
    void swipe()
    {
        QFETCH(QString, card);
        QFETCH(QString, found);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        addClients(t.db());
        QList<QList<bool>> asked;
        PosDialogEnv env;
        // Stands in for the swipe dialog: it notes the three flags and returns the row's card,
        // where an empty text means closed without a card.
        env.swipeMemberCard = [&](QWidget *, bool known, bool local, bool pwd) {
            asked << QList<bool>{known, local, pwd};
            return card;
        };
        TFrmBaseSelVIP f(t.db(), env);
        f.show();
        // Neither text belongs to a client of addClients; after a failed swipe both must still be
        // there.
        f.edtKw->setText(QStringLiteral("77"));
        f.Edit1->setText(QStringLiteral("88"));
        QTest::mouseClick(f.btnSwipe, Qt::LeftButton);
        // One swipe only, asking for a known card, looked up locally and without a password.
        QCOMPARE(asked, (QList<QList<bool>>{{true, true, false}}));
        QCOMPARE(f.Client.code, found);
        QCOMPARE(f.Accepted, !found.isEmpty());
        if (found.isEmpty()) {
            QCOMPARE(f.edtKw->text(), QStringLiteral("77"));
            QCOMPARE(f.Edit1->text(), QStringLiteral("88"));
        }
    }

    void details()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('会员九折', 0.9)")));
        const int plan = db.scalar(QStringLiteral("SELECT MAX(Aut_ID) FROM disFA"))->toInt();
        // The test inserts no card kind, so 金卡 has to come with the test database.
        const int kind = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_VType WHERE VTName = '金卡'"))->toInt();
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, Sex, VAut_ID, disFAAut_ID, GZMoney, YMoney, "
                                       "RecordTotal, Mobile) VALUES ('V01', '孙八', '女', ?, ?, 500, 123.45, 88, '137')"),
                        {kind, plan}));
        const int id = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = 'V01'"))->toInt();
        TFrmBaseVIPInf f(db, PosDialogEnv());
        f.AutId = id;
        f.show();
        // The kind and the plan were stored as ids but are expected by name. Amounts show two
        // decimals, so 500 becomes 500.00, while the points stay a plain 88.
        const QList<std::pair<QString, QString>> expected = {
            {"编号", "V01"}, {"客户名称", "孙八"}, {"性别", "女"}, {"类型", "金卡"}, {"手机", "137"},
            {"折扣方案", "会员九折"}, {"信用金额", "500.00"}, {"总积分", "88"}, {"储值余额", "123.45"}};
        for (const auto &[caption, value] : expected)
            QCOMPARE(f.fields.value(caption)->text(), value);
        QVERIFY(f.fields.value(QStringLiteral("编号"))->isReadOnly());
        // Another client's view starts empty.
        f.hide();
        // Far above the id just inserted, so it names no client.
        f.AutId = id + 1000;
        f.show();
        QCOMPARE(f.fields.value(QStringLiteral("编号"))->text(), QString());
    }

    // In card-server mode the member look-up still checks the card locally,
    // the card payment on the card server; an unreachable server fails the
    // payment's swipe.
    void cardServerModeSwipe_data()
    {
        QTest::addColumn<bool>("cardServerMode");
        QTest::addColumn<bool>("localOnly");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("label");
        // Succeeds although no server can be reached, because a local-only swipe never asks it.
        QTest::newRow("member look-up, card server mode") << true << true << "CARD1" << "CARD1" << "请刷卡....";
        // CARD1 is in the local database, yet the payment must not fall back to it when the server
        // fails.
        QTest::newRow("payment, card server mode") << true << false << "CARD1" << "" << "无法连接储值卡服务器";
        QTest::newRow("payment, no card server") << false << false << "CARD1" << "CARD1" << "请刷卡....";
        // A card without an inner code pays by its number; the look-up goes by inner code.
        QTest::newRow("payment, number of a card without inner code")
            << false << false << "3003" << "3003" << "请刷卡....";
        // Both rows with 3003 search locally and differ only in PayingCard: true for the payment,
        // which accepts the client's code, and false here, where only the inner code counts and 赵六
        // has none.
        QTest::newRow("member look-up, that number") << false << true << "3003" << "" << "卡无效，请重新刷卡.";
    }
    void cardServerModeSwipe()
    {
        QFETCH(bool, cardServerMode);
        QFETCH(bool, localOnly);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(QString, label);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        addClients(t.db());
        zq::pos::CardServerSettings s;
        s.user = QStringLiteral("branch01");
        s.password = QStringLiteral("x");
        // A socket folder where no server listens: the card server cannot be reached.
        zq::pos::CardServer server(s, [](const QString &, const QString &, const QString &) {
            return QStringLiteral("/nonexistent-zq-card-server");
        });
        server.ResolveCardServer();
        QString seenLabel;
        // Registered first, since SwipeMemberCard returns only when the dialog has closed. The
        // locals captured by reference are still alive when the action runs.
        onSwipeDialog([&](zq::dinein::TFrmBaseVIPSK *f) {
            f->Timer1->stop();
            QTest::keyClicks(f->Edit1, typed);
            QTest::keyClick(f->Edit1, Qt::Key_Return);
            // Read here because the dialog is a local of SwipeMemberCard and is gone once that
            // returns.
            seenLabel = f->Label1->text();
            // An accepted card closes the dialog by itself; after a refused one it stays open, and
            // without this click the call would never return.
            if (f->isVisible())
                QTest::mouseClick(f->btnClose, Qt::LeftButton);
        });
        // The reader callback returns no card, so the typed text is the only input.
        // requireKnownCard is fixed to true, which makes localOnly alone decide between payment
        // and look-up.
        const QString card = zq::pos::SwipeMemberCard(nullptr, t.db(), &server, cardServerMode, true, localOnly, false,
                                                      [](const QString &) { return QString(); });
        QCOMPARE(card, result);
        QCOMPARE(seenLabel, label);
    }
};

ZQ_TEST_MAIN(TestDbPosMembers)
#include "tst_db_posmembers.moc"
