// Member cards at the swipe dialog: whose card a text is, and that an older
// stored password is replaced by a hash only while it is still the one checked.
#include "Db.h"
#include "MemberCards.h"
#include "Passwords.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace zq;
using namespace zq::dinein;

namespace {

qint64 insertClient(Db &db, const QString &code, const QString &card, const QString &password)
{
    QSqlQuery q;
    if (!db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, CardPWD) VALUES (?, ?, ?, ?) RETURNING Aut_ID",
                 {code, code, card, password}, &q)
        || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

QString storedPassword(Db &db, qint64 client)
{
    return db.scalar("SELECT CardPWD FROM B_Client WHERE Aut_ID = ?", {client}).value_or(QVariant()).toString();
}

} // namespace

class TestDbMemberCards : public QObject {
    Q_OBJECT
    std::unique_ptr<zqtest::TestDb> t;
    qint64 holder = 0;   // V1, card 8001, older password "1001"

private slots:
    void init()
    {
        t = std::make_unique<zqtest::TestDb>();
        ZQ_REQUIRE_DB(*t);
        holder = insertClient(t->db(), "V1", "8001", "1001");
        QVERIFY(holder);
    }
    void cleanup() { t.reset(); }

    // Two clients with the same card: the earlier row is the holder.
    void findHolder()
    {
        Db &db = t->db();
        // Data from before card texts were unique may hold one twice.
        QVERIFY(db.execRaw("DROP INDEX UX_B_Client_CCIP"));
        QVERIFY(insertClient(db, "V2", "8001", "2002"));
        CardHolderLookup r = MemberCards::findHolder(db, "8001");
        QCOMPARE(r.outcome, CardHolderLookup::Outcome::Found);
        QCOMPARE(r.clientId, holder);
        QCOMPARE(r.storedPassword, QStringLiteral("1001"));

        QCOMPARE(MemberCards::findHolder(db, "9999").outcome, CardHolderLookup::Outcome::Unknown);

        db.close();
        r = MemberCards::findHolder(db, "8001");
        QCOMPARE(r.outcome, CardHolderLookup::Outcome::Failed);
        QVERIFY(!r.error.isEmpty());
        QString error;
        QVERIFY(!MemberCards::settings(db, &error));
        QVERIFY(!error.isEmpty());
    }

    // A paying card: its inner code, else the number of a card without one; a
    // card that has an inner code is never taken by its number, and an inner
    // code wins over another card's number. Other swipes go by inner code only.
    void paymentCard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("paying");
        QTest::addColumn<QString>("holder"); // C_ID, empty: unknown
        QTest::newRow("inner code") << "8001" << true << "V1";
        QTest::newRow("inner code, not paying") << "8001" << false << "V1";
        QTest::newRow("number, no inner code") << "8990001" << true << "8990001";
        QTest::newRow("number, inner code NULL") << "8990003" << true << "8990003";
        QTest::newRow("number, not paying") << "8990001" << false << "";
        QTest::newRow("number of a card with an inner code") << "V1" << true << "";
        QTest::newRow("inner code over another card's number") << "5005" << true << "V5";
        QTest::newRow("empty text") << "" << true << "";
        QTest::newRow("quote in text") << "x' OR '1'='1" << true << "";
    }
    void paymentCard()
    {
        QFETCH(QString, text);
        QFETCH(bool, paying);
        QFETCH(QString, holder);
        Db &db = t->db();
        QVERIFY(insertClient(db, "8990001", "", "p1"));
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, CCIP, UseState) VALUES ('8990003', 'x', NULL, '挂失')"));
        QVERIFY(insertClient(db, "5005", "", "p2"));
        QVERIFY(insertClient(db, "V5", "5005", "p3"));
        const CardHolderLookup r = MemberCards::findHolder(db, text, paying);
        QCOMPARE(r.outcome, holder.isEmpty() ? CardHolderLookup::Outcome::Unknown : CardHolderLookup::Outcome::Found);
        if (holder.isEmpty())
            return;
        QCOMPARE(db.scalar("SELECT C_ID FROM B_Client WHERE Aut_ID = ?", {r.clientId})->toString(), holder);
        QCOMPARE(r.useState, holder == "8990003" ? QStringLiteral("挂失") : QStringLiteral("使用"));
    }

    // The value checked is replaced by a hash of what was typed; a password
    // changed at another station since the check stays.
    void replaceOldPassword()
    {
        Db &db = t->db();
        QVERIFY(MemberCards::replaceOldPassword(db, holder, "1001", "1001"));
        const QString hashed = storedPassword(db, holder);
        QCOMPARE(passwords::classify(hashed), passwords::StoredKind::Hash);
        QVERIFY(passwords::verify(hashed, "1001").ok);

        QVERIFY(db.exec("UPDATE B_Client SET CardPWD = '3003' WHERE Aut_ID = ?", {holder}));
        QVERIFY(MemberCards::replaceOldPassword(db, holder, "1001", "1001"));
        QCOMPARE(storedPassword(db, holder), QStringLiteral("3003"));
    }
};

ZQ_TEST_MAIN(TestDbMemberCards)
#include "tst_db_membercards.moc"
