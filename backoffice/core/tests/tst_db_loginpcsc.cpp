// Tallydesk's card login with the PC/SC reader chosen in the machine settings,
// against a private pcscd whose virtual reader holds the test's Mifare card:
// an operator's card logs in at a poll tick, a card with another key or none
// does not.
#include "Stations.h"

#include "CardReader.h"
#include "CardText.h"
#include "FrmLogin.h"
#include "Passwords.h"
#include "PcscCardReader.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "VirtualPcsc.h"
#include "ZqTest.h"

#include <QGroupBox>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;

namespace {
const QString CardKey = QStringLiteral("k3y!x");
}

class TestLoginPcsc : public QObject {
    Q_OBJECT

    zqtest::VirtualPcsc m_pcsc;
    zqtest::RecordingMessenger m_rec;

private slots:
    void initTestCase()
    {
        if (!m_pcsc.start()) {
            if (!m_pcsc.skipReason().isEmpty())
                QSKIP(qPrintable(m_pcsc.skipReason()));
            QFAIL(qPrintable(m_pcsc.error()));
        }
        Messenger::install(&m_rec);
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        setCardReader(nullptr);
    }

    void cardLogin_data()
    {
        QTest::addColumn<bool>("cardOn");
        QTest::addColumn<QString>("cardKey");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("operator card") << true << CardKey << true << QStringList{};
        QTest::newRow("card of another key") << true << "other" << false
                                             << QStringList{card::statusText(card::AuthError)};
        QTest::newRow("no card") << false << CardKey << false << QStringList{};
    }
    void cardLogin()
    {
        QFETCH(bool, cardOn);
        QFETCH(QString, cardKey);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, messages);
        zqtest::Station s;
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES (?, ?, ?, ?)",
                            {"9", "李四", 1, passwords::hash("pw")}));
        s.pub.empCardPWD = CardKey;
        // The reader comes from the settings, as in a program started afresh.
        QVERIFY(Registry::write("CardReader", "pcsc"));
        setCardReader(nullptr);
        QVERIFY(dynamic_cast<PcscCardReader *>(&cardReader()));

        zqtest::MifareEmulator &card = m_pcsc.card();
        card.pull();
        card.keyA = cardtext::key(cardKey);
        card.data = cardtext::encodeText("9");
        if (cardOn)
            QVERIFY(card.insert(m_pcsc.port()));
        m_rec.reset();

        TFrmLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // A reader is attached: the password group gives way to the card.
        QVERIFY(!login.bsSkinGroupBox1->isVisible());
        login.Timer1Timer();
        QCOMPARE(login.LoginOk, loggedIn);
        QCOMPARE(m_rec.messages, messages);
        if (loggedIn)
            QCOMPARE(s.pub.OperatorName, QStringLiteral("李四"));
    }
};

ZQ_TEST_MAIN(TestLoginPcsc)
#include "tst_db_loginpcsc.moc"
