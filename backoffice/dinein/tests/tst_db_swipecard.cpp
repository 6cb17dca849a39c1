// The member-card swipe dialog and the card password prompt: typed and read
// cards in both modes, the password rule, "关闭", and the failures that must not
// hand back a card text.
#include "CardReader.h"
#include "CardRoutines.h"
#include "CardText.h"
#include "DM.h"
#include "Db.h"
#include "FrmBaseVIPSK.h"
#include "Messenger.h"
#include "Modules.h"
#include "Passwords.h"
#include "RecordingMessenger.h"
#include "Stations.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace zq;
using namespace zq::core;
using zq::dinein::TFrmBaseVIPSK;
using zq::dinein::TFrmVIPPWD;

namespace {
const QString CardKey = QStringLiteral("m3mb!");
const QString SwipeText = QStringLiteral("请刷卡....");
const QString InvalidText = QStringLiteral("卡无效，请重新刷卡.");

// One station: program folder (card reader files), database and data module.
// Two members: 张三 with a hashed password on card "8001", and 李四 on card
// "8002" with an older row's password, the scrambled card number.
struct Station : zqtest::DataStation {
    Station()
    {
        if (!ok)
            return;
        ok = db().exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD) VALUES (?, ?, ?, ?)",
                       {"1001", "张三", "8001", passwords::hash("246810")})
             && db().exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD) VALUES (?, ?, ?, ?)",
                          {"1002", "李四", "8002", CardRoutines::ScramblePassword("1002", true)})
             && settings(CardKey, false);
    }

    bool settings(const QString &key, bool askPassword)
    {
        return db().exec("UPDATE P_VIPSet SET CardPWD = ?, isUMIMa = ?", {key, askPassword ? 1 : 0});
    }
    // Lays a card carrying text, written with key, on an attached reader.
    void layCard(const QString &text, const QString &key = CardKey)
    {
        SimulatedCardReader sim(dir.path());
        QVERIFY(sim.writeCardFile("member.card", cardtext::key(key), cardtext::encodeText(text)));
        QVERIFY(sim.setReader(true, "member.card"));
    }
    void attachEmptyReader() { QVERIFY(SimulatedCardReader(dir.path()).setReader(true, "")); }
    QString storedPassword(const QString &clientCode)
    {
        return db().scalar("SELECT CardPWD FROM B_Client WHERE C_ID = ?", {clientCode})->toString();
    }
};

template <class T>
QList<T *> visibleWindows()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            found << t;
    return found;
}
template <class T>
T *visibleWindow()
{
    return visibleWindows<T>().value(0);
}

// Answers every card password prompt that opens while it lives: runs `during`,
// types each answer followed by Enter, notes the field after each answer that
// left the prompt open, and leaves with "退出" when the prompt is still open.
class PromptAnswerer : public QObject {
public:
    explicit PromptAnswerer(QStringList answers = {}) : answers(std::move(answers))
    {
        connect(&m_poll, &QTimer::timeout, this, &PromptAnswerer::poll);
        // A timer does not fire while its own handler runs: a second prompt
        // opened from within the answer needs a timer of its own.
        connect(&m_extra, &QTimer::timeout, this, &PromptAnswerer::leaveExtraPrompts);
        m_poll.start(5);
        m_extra.start(5);
    }

    QStringList answers;
    std::function<void()> during;
    int prompts = 0;
    QStringList fieldAfter;

private:
    // A second prompt over the one being answered is counted and left at once.
    void leaveExtraPrompts()
    {
        if (!m_current)
            return;
        for (TFrmVIPPWD *p : visibleWindows<TFrmVIPPWD>())
            if (p != m_current) {
                ++prompts;
                p->reject();
            }
    }
    void poll()
    {
        const auto open = visibleWindows<TFrmVIPPWD>();
        if (m_current || open.isEmpty())
            return;
        TFrmVIPPWD *p = open.first();
        m_current = p;
        ++prompts;
        if (during)
            during();
        for (const QString &a : answers) {
            if (!p->isVisible())
                break;
            QTest::keyClicks(p->Edit1, a);
            QTest::keyClick(p->Edit1, Qt::Key_Return);
            if (p->isVisible())
                fieldAfter << p->Edit1->text();
        }
        if (p->isVisible())
            QTest::mouseClick(p->btnExit, Qt::LeftButton);
        m_current = nullptr;
    }

    QTimer m_poll;
    QTimer m_extra;
    TFrmVIPPWD *m_current = nullptr;
};

void typeCard(TFrmBaseVIPSK &f, const QString &text)
{
    QTest::keyClicks(f.Edit1, text);
    QTest::keyClick(f.Edit1, Qt::Key_Return);
}

// The card text the caller gets: the dialog's result, after "关闭" when it is still open.
QString finalResult(TFrmBaseVIPSK &f)
{
    if (f.isVisible())
        QTest::mouseClick(f.btnClose, Qt::LeftButton);
    return f.CardText;
}
} // namespace

class TestDbSwipeCard : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec{zqtest::RecordingMessenger::QuestionsAmongMessages};
    QStringList numbered;
    std::function<bool(const QString &, bool)> oldShowMessage;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        oldShowMessage = ModuleDispatcher::showMessage;
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            numbered << id;
            return true;
        };
    }
    void cleanupTestCase()
    {
        ModuleDispatcher::showMessage = oldShowMessage;
        Messenger::install(nullptr);
    }
    void init()
    {
        rec.reset();
        numbered.clear();
    }

    // A typed card (or a keyboard-wedge reader): known-card mode takes a
    // client's card and keeps waiting after any other; new-card mode takes an
    // unknown card and answers "1183" for a client's.
    void typedCard_data()
    {
        QTest::addColumn<bool>("requireKnown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("edit");   // while still open
        QTest::newRow("known mode, client's card") << true << "8001" << true << "8001" << QStringList{} << SwipeText << "";
        QTest::newRow("known mode, unknown card") << true << "9999" << false << "" << QStringList{} << InvalidText << "";
        QTest::newRow("known mode, quote in text")
            << true << "x' OR '1'='1" << false << "" << QStringList{} << InvalidText << "";
        QTest::newRow("new mode, unknown card") << false << "9999" << true << "9999" << QStringList{} << InvalidText << "";
        QTest::newRow("new mode, client's card")
            << false << "8002" << false << "" << QStringList{"1183"} << SwipeText << "8002";
    }
    void typedCard()
    {
        QFETCH(bool, requireKnown);
        QFETCH(QString, typed);
        QFETCH(bool, closes);
        QFETCH(QString, result);
        QFETCH(QStringList, messages);
        QFETCH(QString, label);
        QFETCH(QString, edit);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        TFrmBaseVIPSK f(s.db());
        f.RequireKnownCard = requireKnown;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("刷卡"));
        QCOMPARE(f.Label1->text(), SwipeText);
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 1000);
        // Enter on an empty field looks nothing up (clients without a card have an empty CCIP).
        QTest::keyClick(f.Edit1, Qt::Key_Return);
        QVERIFY(f.isVisible());
        QCOMPARE(f.Label1->text(), SwipeText);

        typeCard(f, typed);
        QCOMPARE(!f.isVisible(), closes);
        QCOMPARE(numbered, messages);
        QCOMPARE(f.Label1->text(), label);
        if (!closes) {
            QCOMPARE(f.Edit1->text(), edit);
            QVERIFY(f.Timer1->isActive());
        } else {
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        QCOMPARE(finalResult(f), result);
        QVERIFY(rec.messages.isEmpty());
    }

    // A card that is to pay (checkout's call) is also found by the number of a
    // card without an inner code (one made in the client file), and a stopped or
    // lost card is refused with the label saying so; other swipes go by the
    // inner code only and take any client's card.
    void payingCard_data()
    {
        QTest::addColumn<bool>("paying");
        QTest::addColumn<bool>("requireKnown");
        QTest::addColumn<bool>("onReader");  // false: typed
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("label");
        const QString stopped = QStringLiteral("此卡已停用，不能使用.");
        const QString lost = QStringLiteral("此卡已挂失，不能使用.");
        QTest::newRow("number, no inner code") << true << true << false << "8990001" << true << "8990001" << SwipeText;
        QTest::newRow("number, not paying") << false << true << false << "8990001" << false << "" << InvalidText;
        QTest::newRow("number of a card with an inner code")
            << true << true << false << "1001" << false << "" << InvalidText;
        QTest::newRow("inner code") << true << true << false << "8001" << true << "8001" << SwipeText;
        QTest::newRow("stopped card") << true << true << false << "8003" << false << "" << stopped;
        QTest::newRow("stopped card on the reader") << true << true << true << "8003" << false << "" << stopped;
        QTest::newRow("lost card by its number") << true << true << false << "8990002" << false << "" << lost;
        QTest::newRow("stopped card, not paying") << false << true << false << "8003" << true << "8003" << SwipeText;
        // Binding a card: a client's own number is no client's card yet.
        QTest::newRow("new card, a client's number") << false << false << false << "8990001" << true << "8990001"
                                                     << InvalidText;
    }
    void payingCard()
    {
        QFETCH(bool, paying);
        QFETCH(bool, requireKnown);
        QFETCH(bool, onReader);
        QFETCH(QString, text);
        QFETCH(bool, closes);
        QFETCH(QString, result);
        QFETCH(QString, label);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, UseState) VALUES ('8990001', '孙八', '', '使用'),"
                            " ('1003', '周九', '8003', '停用'), ('8990002', '吴十', '', '挂失')"));
        if (onReader)
            s.layCard(text);
        TFrmBaseVIPSK f(s.db());
        f.RequireKnownCard = requireKnown;
        f.LocalLookupOnly = !paying;
        f.PayingCard = paying;
        f.show();
        if (onReader)
            f.Timer1Timer();
        else
            typeCard(f, text);
        QCOMPARE(!f.isVisible(), closes);
        QCOMPARE(f.Label1->text(), label);
        if (!closes) {
            QCOMPARE(f.Edit1->text(), QString());
            QVERIFY(f.Timer1->isActive());
        }
        QCOMPARE(finalResult(f), result);
        QVERIFY(numbered.isEmpty());
        QVERIFY(rec.messages.isEmpty());
    }

    // A card read on the reader: whatever belongs to no client closes the dialog
    // with its text in either mode (the caller tells such cards apart); a
    // client's card in new-card mode answers "1183" and polling goes on.
    void readerCard_data()
    {
        QTest::addColumn<bool>("requireKnown");
        QTest::addColumn<int>("reader");     // 0 none attached, 1 attached without a card, 2 card
        QTest::addColumn<QString>("onCard");
        QTest::addColumn<QString>("writeKey");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("numberedMessages");
        QTest::addColumn<QStringList>("readerMessages");
        QTest::addColumn<QString>("edit");
        QTest::newRow("known mode, client's card")
            << true << 2 << "8001" << CardKey << true << "8001" << QStringList{} << QStringList{} << "";
        QTest::newRow("known mode, unknown card")
            << true << 2 << "9999" << CardKey << true << "9999" << QStringList{} << QStringList{} << "";
        QTest::newRow("new mode, unknown card")
            << false << 2 << "9999" << CardKey << true << "9999" << QStringList{} << QStringList{} << "";
        QTest::newRow("new mode, client's card")
            << false << 2 << "8001" << CardKey << false << "" << QStringList{"1183"} << QStringList{} << "";
        QTest::newRow("card of another key")
            << true << 2 << "8001" << "other" << false << "" << QStringList{}
            << QStringList{card::statusText(card::AuthError)} << "12";
        QTest::newRow("reader without a card")
            << true << 1 << "" << CardKey << false << "" << QStringList{} << QStringList{} << "12";
        QTest::newRow("no reader") << true << 0 << "" << CardKey << false << "" << QStringList{} << QStringList{} << "12";
    }
    void readerCard()
    {
        QFETCH(bool, requireKnown);
        QFETCH(int, reader);
        QFETCH(QString, onCard);
        QFETCH(QString, writeKey);
        QFETCH(bool, closes);
        QFETCH(QString, result);
        QFETCH(QStringList, numberedMessages);
        QFETCH(QStringList, readerMessages);
        QFETCH(QString, edit);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        if (reader == 1)
            s.attachEmptyReader();
        else if (reader == 2)
            s.layCard(onCard, writeKey);
        TFrmBaseVIPSK f(s.db());
        f.RequireKnownCard = requireKnown;
        f.show();
        QCOMPARE(f.CardKeyText, CardKey);
        QTest::keyClicks(f.Edit1, "12");   // half-typed text, no Enter
        const bool labelShown = !f.Label1->isHidden();
        f.Timer1Timer();
        QCOMPARE(!f.isVisible(), closes);
        QCOMPARE(numbered, numberedMessages);
        QCOMPARE(rec.messages, readerMessages);
        if (!closes) {
            QCOMPARE(f.Edit1->text(), edit);
            QCOMPARE(f.Label1->isHidden(), labelShown);   // the label blinks
            QVERIFY(f.Timer1->isActive());                // polling goes on
        }
        QCOMPARE(finalResult(f), result);
    }

    // Without a card key no card can be read: the reader's complaint comes once,
    // not at every tick, and typed cards still work.
    void missingCardKeyReportedOnce()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.settings("", false));
        s.layCard("8001");
        TFrmBaseVIPSK f(s.db());
        f.show();
        f.Timer1Timer();
        f.Timer1Timer();
        f.Timer1Timer();
        QCOMPARE(rec.messages, QStringList{"读卡密码错误，请检查"});
        QVERIFY(f.isVisible());
        QVERIFY(f.Timer1->isActive());
        typeCard(f, "8001");
        QVERIFY(!f.isVisible());
        QCOMPARE(f.CardText, QStringLiteral("8001"));
    }

    // The password is asked only when the settings and the caller both want it;
    // a wrong one empties the field and the prompt waits; leaving it refuses the
    // card. An older scrambled password (the card number) passes once and is
    // then stored as a hash.
    void cardPassword_data()
    {
        QTest::addColumn<bool>("isUMIMa");
        QTest::addColumn<bool>("askPassword");
        QTest::addColumn<QString>("onCard");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<QStringList>("fieldAfter");
        QTest::addColumn<QString>("result");
        QTest::newRow("right password") << true << true << "8001" << QStringList{"246810"} << 1 << QStringList{} << "8001";
        QTest::newRow("wrong, then 退出") << true << true << "8001" << QStringList{"24681"} << 1 << QStringList{""} << "";
        QTest::newRow("wrong, then right")
            << true << true << "8001" << QStringList{"111", "246810"} << 1 << QStringList{""} << "8001";
        QTest::newRow("older password, card number")
            << true << true << "8002" << QStringList{"1002"} << 1 << QStringList{} << "8002";
        QTest::newRow("older password, wrong") << true << true << "8002" << QStringList{"8002"} << 1 << QStringList{""} << "";
        QTest::newRow("setting off") << false << true << "8001" << QStringList{} << 0 << QStringList{} << "8001";
        QTest::newRow("caller does not ask") << true << false << "8001" << QStringList{} << 0 << QStringList{} << "8001";
        QTest::newRow("unknown card, no prompt") << true << true << "9999" << QStringList{} << 0 << QStringList{} << "9999";
    }
    void cardPassword()
    {
        QFETCH(bool, isUMIMa);
        QFETCH(bool, askPassword);
        QFETCH(QString, onCard);
        QFETCH(QStringList, answers);
        QFETCH(int, prompts);
        QFETCH(QStringList, fieldAfter);
        QFETCH(QString, result);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.settings(CardKey, isUMIMa));
        s.layCard(onCard);
        const QString before = s.storedPassword("1002");
        TFrmBaseVIPSK f(s.db());
        f.AskPassword = askPassword;
        f.show();
        PromptAnswerer answer(answers);
        f.Timer1Timer();
        QVERIFY(!f.isVisible());
        QCOMPARE(answer.prompts, prompts);
        QCOMPARE(answer.fieldAfter, fieldAfter);
        QCOMPARE(f.CardText, result);
        QVERIFY(rec.messages.isEmpty());

        const QString after = s.storedPassword("1002");
        if (onCard == "8002" && !result.isEmpty()) {
            QCOMPARE(passwords::classify(after), passwords::StoredKind::Hash);
            QVERIFY(passwords::verify(after, "1002").ok);
        } else {
            QCOMPARE(after, before);
        }
    }

    // The prompt on its own: caption, masked field, and a stored value that is
    // empty accepts no password at all.
    void promptAlone()
    {
        TFrmVIPPWD p;
        p.Hint = passwords::hash("77");
        p.show();
        QCOMPARE(p.windowTitle(), QStringLiteral("会员卡密码"));
        QCOMPARE(p.Label1->text(), QStringLiteral("请会员输入储值卡密码"));
        QCOMPARE(p.Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(p.btnExit->text(), QStringLiteral("退出"));
        QTest::keyClick(p.Edit1, Qt::Key_Return);   // empty: nothing happens
        QVERIFY(p.isVisible());
        QTest::keyClick(p.Edit1, Qt::Key_Escape);
        QVERIFY(!p.isVisible());
        QVERIFY(!p.Accepted);

        TFrmVIPPWD empty;
        empty.show();
        QTest::keyClicks(empty.Edit1, "0");
        QTest::keyClick(empty.Edit1, Qt::Key_Return);
        QVERIFY(empty.isVisible());
        QVERIFY(!empty.Accepted);
        QVERIFY(empty.toolTip().isEmpty());
    }

    // The routine checkout calls (known card, card server not restricted, ask the
    // password): a typed card whose password is refused keeps the dialog open for
    // another try; "关闭" and Esc give an empty text.
    void swipeMemberCard()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.settings(CardKey, true));

        bool stayedOpen = false;
        QString editAfterRefusal, labelAfterRefusal;
        PromptAnswerer answer({"bad"});
        QTimer::singleShot(0, [&] {
            TFrmBaseVIPSK *f = visibleWindow<TFrmBaseVIPSK>();
            if (!f)
                return;
            typeCard(*f, "8001");
            stayedOpen = f->isVisible();
            editAfterRefusal = f->Edit1->text();
            labelAfterRefusal = f->Label1->text();
            answer.answers = QStringList{"246810"};
            typeCard(*f, "8001");
            if (f->isVisible())
                QTest::mouseClick(f->btnClose, Qt::LeftButton);
        });
        QCOMPARE(zq::dinein::SwipeMemberCard(nullptr, true, false, true), QStringLiteral("8001"));
        QVERIFY(stayedOpen);
        QCOMPARE(editAfterRefusal, QString());
        QCOMPARE(labelAfterRefusal, SwipeText);
        QCOMPARE(answer.prompts, 2);

        // "关闭" after a client's card in new-card mode: the text seen is not handed back.
        QTimer::singleShot(0, [&] {
            if (TFrmBaseVIPSK *f = visibleWindow<TFrmBaseVIPSK>()) {
                typeCard(*f, "8002");
                QTest::mouseClick(f->btnClose, Qt::LeftButton);
            }
        });
        QCOMPARE(zq::dinein::SwipeMemberCard(nullptr, false, true, false), QString());
        QCOMPARE(numbered, QStringList{"1183"});

        QTimer::singleShot(0, [&] {
            if (TFrmBaseVIPSK *f = visibleWindow<TFrmBaseVIPSK>()) {
                QTest::keyClicks(f->Edit1, "8001");
                QTest::keyClick(f->Edit1, Qt::Key_Escape);
            }
        });
        QCOMPARE(zq::dinein::SwipeMemberCard(nullptr, true, true, false), QString());
        QVERIFY(visibleWindow<TFrmBaseVIPSK>() == nullptr);

        // Checkout's call takes the number of a card made in the client file.
        QVERIFY(s.db().exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('8990001', '孙八')"));
        QVERIFY(s.settings(CardKey, false));
        QTimer::singleShot(0, [&] {
            if (TFrmBaseVIPSK *f = visibleWindow<TFrmBaseVIPSK>()) {
                typeCard(*f, "8990001");
                if (f->isVisible())
                    QTest::mouseClick(f->btnClose, Qt::LeftButton);
            }
        });
        QCOMPARE(zq::dinein::SwipeMemberCard(nullptr, true, false, true), QStringLiteral("8990001"));
    }

    // A tick while the password prompt of a typed card is open must not read the
    // card lying on the reader and open a second prompt over the first.
    void tickDuringPromptWaits()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.settings(CardKey, true));
        s.layCard("8002");
        TFrmBaseVIPSK f(s.db());
        f.AskPassword = true;
        f.show();
        f.Timer1->stop();
        PromptAnswerer answer({"246810"});
        int promptsDuring = 0;
        answer.during = [&] {
            f.Timer1Timer();
            promptsDuring = answer.prompts;
        };
        typeCard(f, "8001");
        QCOMPARE(promptsDuring, 1);
        QCOMPARE(answer.prompts, 1);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.CardText, QStringLiteral("8001"));
    }

    // When the client file cannot be read, a card is neither known nor new: the
    // error is shown and no text comes back, even in new-card mode.
    void lookupFailureHandsBackNothing()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        TFrmBaseVIPSK f(s.db());
        f.RequireKnownCard = false;
        f.show();
        s.db().close();
        typeCard(f, "9999");
        QVERIFY(f.isVisible());
        QCOMPARE(f.CardText, QString());
        QCOMPARE(f.Edit1->text(), QString());
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(numbered.isEmpty());
        QCOMPARE(finalResult(f), QString());
    }
};

ZQ_TEST_MAIN(TestDbSwipeCard)
#include "tst_db_swipecard.moc"
