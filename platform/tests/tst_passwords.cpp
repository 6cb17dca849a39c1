/*
 * Checks how stored passwords are classified and matched in three forms: scrambled text, plain
 * text and argon2id hashes. Each table row pairs a stored value with typed input, the expected
 * match and the expected kind, and the verify slot runs it through classify and then through the
 * namespace's verify. Hashes are tested apart, because their text differs from call to call and
 * cannot stand in a table.
 */
#include "Passwords.h"
#include "Wordmangle.h"
#include "ZqTest.h"

using namespace zq::passwords;

class TestPasswords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qunsetenv("ZQ_APPDIR");   // the built-in key
    }

    void verify_data()
    {
        const QString scrambledAbc = QString::fromStdString(wordmangle::scramble("abc", wordmangle::currentKey(), 77));
        const QString scrambledEmpty = QString::fromStdString(wordmangle::scramble("", wordmangle::currentKey(), 3));
        // GBK bytes of "密码" as the older programs scrambled them
        const QString scrambledGbk = QString::fromStdString(
            wordmangle::scramble("\xC3\xDC\xC2\xEB", wordmangle::currentKey(), 200));
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");

        QTest::newRow("scrambled right") << scrambledAbc << "abc" << true << int(StoredKind::Scrambled);
        QTest::newRow("scrambled wrong") << scrambledAbc << "abd" << false << int(StoredKind::Scrambled);
        // Typing the stored text itself must fail: scrambled text is matched only by the password
        // it hides.
        QTest::newRow("scrambled is not compared as stored") << scrambledAbc << scrambledAbc << false << int(StoredKind::Scrambled);
        QTest::newRow("scrambled GBK") << scrambledGbk << QStringLiteral("密码") << true << int(StoredKind::Scrambled);
        // Two characters: compared as stored (the empty password's seed pair too).
        QTest::newRow("two chars plain") << scrambledEmpty << scrambledEmpty << true << int(StoredKind::Plain);
        // An even number of characters, as scrambled text has, but z is no hex digit, so the text
        // is matched letter for letter.
        QTest::newRow("plain non-hex start") << "zz1234" << "zz1234" << true << int(StoredKind::Plain);
        QTest::newRow("plain wrong case") << "zz1234" << "ZZ1234" << false << int(StoredKind::Plain);
        QTest::newRow("plain chinese") << QStringLiteral("口令") << QStringLiteral("口令") << true << int(StoredKind::Plain);
        QTest::newRow("empty accepts empty") << "" << "" << true << int(StoredKind::Plain);
        QTest::newRow("empty refuses text") << "" << "x" << false << int(StoredKind::Plain);
        QTest::newRow("one char") << "7" << "7" << true << int(StoredKind::Plain);
    }
    void verify()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(int, kind);
        QCOMPARE(int(classify(stored)), kind);
        // The full name is needed because the slot of the same name hides the namespace's function
        // inside this class.
        const Check c = zq::passwords::verify(stored, typed);
        QCOMPARE(c.ok, ok);
        QCOMPARE(c.needsRehash, ok);   // anything but a hash is replaced once it matched
    }

    void hashes()
    {
        const QString h = hash(QStringLiteral("秘密pw"));
        QVERIFY(h.startsWith("$argon2id$"));
        QCOMPARE(int(classify(h)), int(StoredKind::Hash));
        QVERIFY(zq::passwords::verify(h, QStringLiteral("秘密pw")).ok);
        QVERIFY(!zq::passwords::verify(h, QStringLiteral("秘密pW")).ok);
        QVERIFY(!zq::passwords::verify(h, QStringLiteral("秘密pw")).needsRehash);
        // Equal passwords give different texts, so a hash can be matched only through verify, not
        // by comparing strings.
        QVERIFY(hash("a") != hash("a"));   // salted
        QVERIFY(zq::passwords::verify(hash(""), "").ok);
    }
};

ZQ_TEST_MAIN(TestPasswords)
#include "tst_passwords.moc"
