// Batch member cards: the numbering, and the one save of cards and opening
// ledger rows (the balance is the ledger's sum).
#include "CardBatch.h"
#include "CardRoutines.h"
#include "Dates.h"
#include "DbValues.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QElapsedTimer>

// Qt needs this declaration before a CardBatchRequest can be a test data column or be fetched with
// QFETCH. It has to stand outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(zq::members::CardBatchRequest)

using namespace zq;
using namespace zq::members;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::TestDb;
using zqtest::textOf;

namespace {

// Builds a request that passes the checks unless a test spoils a field. The start is text because
// its length sets the padding: "00001" numbers with five digits, "1" without zeros. The two
// exclusion texts are filled in even when exclude is false, where they must have no effect.
CardBatchRequest order(const QString &prefix, const QString &start, const QString &count, bool exclude = false,
                   const QString &ex1 = QStringLiteral("4"), const QString &ex2 = QStringLiteral("7"))
{
    CardBatchRequest s;
    s.prefix = prefix;
    s.start = start;
    s.count = count;
    s.exclude = exclude;
    s.exclude1 = ex1;
    s.exclude2 = ex2;
    s.memberType = 1;
    s.plan = 1;
    s.expiry = QDate(2025, 5, 6);
    return s;
}

QStringList codes(const QList<BatchCard> &cards)
{
    QStringList out;
    for (const BatchCard &c : cards)
        out << c.code;
    return out;
}

// The expected codes: prefix 899, number 7 and width 5 give 89900007. The width is a minimum, so a
// longer number is written in full.
QStringList numbered(const QString &prefix, const QList<int> &ns, int width)
{
    QStringList out;
    for (int n : ns)
        out << prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    return out;
}

} // namespace

class TestCardBatch : public QObject {
    Q_OBJECT

private slots:
    // An empty message means the numbering succeeds; each refused row also expects that no cards
    // come back at all.
    void numbering_data()
    {
        QTest::addColumn<CardBatchRequest>("s");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("consecutive") << order("899", "00001", "10") << ""
                                     << numbered("899", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5);
        // The count is the number of cards wanted, not the range walked: skipping 4 and 7 makes
        // ten cards run from 1 to 12.
        QTest::newRow("4 and 7 excluded, not counted")
            << order("899", "00001", "10", true) << "" << numbered("899", {1, 2, 3, 5, 6, 8, 9, 10, 11, 12}, 5);
        // The start has one digit, so 8 and 9 are followed by 10 and 11 and the codes grow from
        // four to five characters.
        QTest::newRow("start 1: no leading zeros, more digits later")
            << order("899", "8", "4") << "" << QStringList{"8998", "8999", "89910", "89911"};
        // Every text contains the empty string, so an empty exclusion taken literally would reject
        // each number. Only 2 is skipped here.
        QTest::newRow("an empty exclusion excludes nothing")
            << order("", "1", "3", true, "", "2") << "" << QStringList{"1", "3", "4"};
        // The prefix itself holds a 4, so no number could make an allowed code, and the request is
        // refused at once.
        QTest::newRow("exclusion inside the prefix") << order("849", "1", "3", true) << "1661" << QStringList{};
        // Every ten-digit number from this start on begins with the excluded 9, so the search has
        // to give up and not run on. The start is also larger than a 32-bit int can hold.
        QTest::newRow("every number of the width excluded")
            << order("", "9000000000", "1", true, "9", "") << "1661" << QStringList{};
        // The first code has 25 + 5 = 30 characters, and the second, with 100000, has 31. The
        // batch is refused as a whole, without returning the first card.
        QTest::newRow("number longer than the code column")
            << order(QString(25, QLatin1Char('8')), "99999", "2") << "1662" << QStringList{};
        CardBatchRequest noType = order("8", "1", "1");
        noType.memberType = 0;
        CardBatchRequest noPlan = order("8", "1", "1");
        noPlan.plan = 0;
        QTest::newRow("no member type") << noType << "1163" << QStringList{};
        QTest::newRow("no plan") << noPlan << "1164" << QStringList{};
        QTest::newRow("count not a number") << order("8", "1", "x") << "1165" << QStringList{};
        QTest::newRow("start not a number") << order("8", "1a", "2") << "1166" << QStringList{};
    }
    void numbering()
    {
        QFETCH(CardBatchRequest, s);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        const BatchResult r = CardBatch::generate(s);
        QCOMPARE(r.messageId, message);
        QCOMPARE(codes(r.cards), expected);
    }

    // Stored-value cards start at their face value: one opening row each, the
    // balance the ledger's sum; other cards have neither.
    void saveWithFaceValue()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        CardBatchRequest s = order("899", "001", "3");
        s.storedValue = true;
        s.faceValue = Money::fromInt(100);
        s.chargeable = true;
        s.useState = QStringLiteral("挂失");
        QList<BatchCard> cards = CardBatch::generate(s).cards;
        // The second batch, 899900 to 899902, still carries the face value of 100 in its request,
        // but with storedValue off it must start at a balance of 0 and without a ledger row.
        s.storedValue = false;
        s.start = QStringLiteral("900");
        cards += CardBatch::generate(s).cards;
        QCOMPARE(cards.size(), 6);
        const QDateTime now(QDate(2024, 5, 6), QTime(10, 0));
        int lastDone = 0;
        // The callback's result decides whether saving goes on. A total other than 6 would cancel
        // the save, and the check for 1029 below would fail.
        const BatchResult r = CardBatch::save(db, cards, QStringLiteral("收银员"), now, [&](int done, int total) {
            lastDone = done;
            return total == 6;
        });
        QCOMPARE(r.messageId, QStringLiteral("1029"));
        QCOMPARE(lastDone, 6);
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = '899001'"), Money::fromInt(100));
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = '899900'"), Money());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '制卡面值' AND CMoney = 100"), 3);
        // Counts the clients whose balance differs from the sum of their ledger rows. COALESCE
        // gives cards without any row a sum of 0, so the second batch is compared too.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client c WHERE YMoney <> (SELECT COALESCE(SUM(CMoney), 0)"
                           " FROM P_VIPMoney WHERE VIP = c.C_ID)"),
                 0);
        QCOMPARE(textOf(db, "SELECT Operator || '/' || M_ID || '/' || XFID FROM P_VIPMoney WHERE VIP = '899002'"),
                 QStringLiteral("收银员/899002/899002"));
        const auto row = db.firstRow("SELECT C_Name, CCIP, iType, UseState, isGZ, isCZ, CardPWD, dqDate FROM B_Client"
                                     " WHERE C_ID = '899003'");
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(0).toString(), QString());
        QCOMPARE(row->value(1).toString(), QString());
        QCOMPARE(row->value(2).toInt(), 3);
        QCOMPARE(row->value(3).toString(), QStringLiteral("挂失"));
        QCOMPARE(row->value(4).toInt(), 1);
        QCOMPARE(row->value(5).toInt(), 1);
        // Passing false undoes the scrambling, so this shows that a new card's first password is
        // its own code.
        QCOMPARE(core::CardRoutines::ScramblePassword(row->value(6).toString(), false), QStringLiteral("899003"));
        QCOMPARE(zq::dates::dateFromDb(row->value(7)), QDate(2025, 5, 6));
    }

    // A taken number, a cancelled progress or a failing write leave nothing behind.
    void saveWritesAllOrNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // A taken number is reported by a text naming the code, with no message id; the other two
        // failures give 1030 and no text.
        QTest::newRow("a number exists") << "taken" << "" << "卡号 899002 已经存在";
        QTest::newRow("cancelled") << "cancel" << "1030" << "";
        QTest::newRow("ledger write fails") << "ledger" << "1030" << "";
    }
    void saveWritesAllOrNothing()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        QFETCH(QString, text);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // This client exists before the save and must survive it. The final count is therefore 1,
        // or 2 when the taken card was inserted as well.
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('X', '旧客户')"));
        if (how == "taken")
            QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name) VALUES ('899002', '旧卡')"));
        // Without its table the opening ledger row cannot be written, so the save fails although
        // the client rows themselves are valid.
        if (how == "ledger")
            QVERIFY(db.execRaw("DROP TABLE P_VIPMoney"));
        // More than 64 cards are needed because the cancelling callback below agrees until 64 are
        // done. The stop then comes when part of the batch has already been handled.
        CardBatchRequest s = order("899", "001", "70");
        s.storedValue = true;
        s.faceValue = Money::fromInt(50);
        const auto cards = CardBatch::generate(s).cards;
        const BatchResult r = CardBatch::save(db, cards, QStringLiteral("op"), QDateTime(QDate(2024, 5, 6), QTime(9, 0)),
                                              [&](int done, int) { return how != "cancel" || done < 64; });
        QCOMPARE(r.messageId, message);
        QCOMPARE(r.text, text);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client"), how == "taken" ? 2 : 1);
    }

    // Ten thousand cards in one transaction, in reasonable time on either engine.
    void tenThousand()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        CardBatchRequest s = order("8", "00001", "10000");
        s.storedValue = true;
        s.faceValue = Money::fromInt(100);
        const BatchResult g = CardBatch::generate(s);
        QCOMPARE(g.cards.size(), 10000);
        // Started after the numbering, so the limit of 60000 ms covers the save and the checking
        // queries before the final comparison.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(CardBatch::save(db, g.cards, QStringLiteral("op"), QDateTime(QDate(2024, 5, 6), QTime(9, 0))).messageId,
                 QStringLiteral("1029"));
        qInfo("10000 cards saved in %lld ms", timer.elapsed());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Client"), 10000);
        // 10000 cards at 100 each make 1000000. Together with the distinct M_ID count below, this
        // shows that no card was lost and no ledger number used twice.
        QCOMPARE(moneyOf(db, "SELECT SUM(YMoney) FROM B_Client"), Money::fromInt(1000000));
        QCOMPARE(intOf(db, "SELECT COUNT(DISTINCT M_ID) FROM P_VIPMoney"), 10000);
        QVERIFY2(timer.elapsed() < 60000, "10000 cards took a minute");
    }
};

ZQ_TEST_MAIN(TestCardBatch)
#include "tst_db_cardbatch.moc"
