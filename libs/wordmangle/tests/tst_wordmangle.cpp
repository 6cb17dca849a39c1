/*
 * Checks the password scrambler against texts worked out by hand, then its handling of malformed
 * texts, its key file rules and its C exports. An ini file with a key of its own is written before
 * the first call, since the library reads its key once per process. Tests that pass a key, or name
 * an ini file, don't depend on that one; the others run under it.
 */
#include "TestAppDir.h"
#include "Wordmangle.h"
#include "ZqTest.h"

#include <QDir>
#include <QSet>

#include <string>

using namespace std::string_literals;

namespace {
// Both helpers pass the length along, so a zero byte inside the data doesn't cut it short.
QByteArray qb(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }
std::string sb(const QByteArray &b) { return std::string(b.constData(), size_t(b.size())); }
}

class TestWordmangle : public QObject {
    Q_OBJECT

    // A private program folder with its own key, set before the library reads the key.
    zqtest::TestAppDir m_app;

private slots:
    void initTestCase()
    {
        // Must happen before any call that uses the current key. The file also tests the reader: a
        // well-formed key in a foreign section must be passed over, and the blanks around "=" must
        // be dropped.
        m_app.writeFile(QStringLiteral("wordmangle.ini"),
                        "; installation key\r\n[Other]\r\nKey=zzzzzzzz0000\r\n[Wordmangle]\r\nKey = qwertyui7531\r\n");
    }

    // Expected texts are worked out by hand from the algorithm, not by the code under test.
    void knownVectors_data()
    {
        // In the sums below, the first term is the value of the pair written just before, or the
        // seed for the first byte. A wrong byte therefore also changes the pairs after it.
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("seed");
        QTest::addColumn<QByteArray>("text");
        const QByteArray def = "tallydes2026";

        // (0 + 0x41) mod 255 = 0x41, xor 't' (0x74) = 0x35
        QTest::newRow("seed 0") << QByteArray("A") << def << 0 << QByteArray("0035");
        // (255 + 0x61) mod 255 = 0x61, xor 0x74 = 0x15
        QTest::newRow("seed 255") << QByteArray("a") << def << 255 << QByteArray("FF15");
        // (200 + 100) mod 255 = 45 = 0x2D, xor 0x74 = 0x59
        QTest::newRow("sum wraps") << QByteArray("d") << def << 200 << QByteArray("C859");
        // GBK 0xD6 0xD0: (0x10 + 0xD6) = 0xE6, xor 0x74 = 0x92;
        // (0x92 + 0xD0) = 354 mod 255 = 0x63, xor 'a' (0x61) = 0x02
        QTest::newRow("gbk bytes") << QByteArray("\xD6\xD0") << def << 0x10 << QByteArray("109202");
        // 0x7F+0x31=0xB0 ^'a'=D1; 0xD1+0x32=259%255=4 ^'b'=66; 0x66+0x33=0x99 ^'c'=FA;
        // 0xFA+0x34=302%255=0x2F ^'d'=4B
        QTest::newRow("other key") << QByteArray("1234") << QByteArray("abcdefgh1234") << 0x7F
                                   << QByteArray("7FD166FA4B");
        // 14 bytes: 0x61^0x74=15; 15+61=76^'a'=17; 17+61=78^'l'=14 ... the twelfth pair is 11,
        // then the key starts over: 0x11+0x61=0x72 ^'t'=06; 0x06+0x61=0x67 ^'a'=06
        QTest::newRow("key reused after 12") << QByteArray("aaaaaaaaaaaaaa") << def << 0
                                             << QByteArray("0015171419030004164596C5110606");
        // No bytes leave only the seed pair: 2 + 2 x 0 characters.
        QTest::newRow("empty password") << QByteArray() << def << 0xAB << QByteArray("AB");
        // (255 + 255) mod 255 = 0, xor 0x74 = 0x74
        QTest::newRow("byte 255 after 255") << QByteArray("\xFF") << def << 255 << QByteArray("FF74");
    }

    void knownVectors()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, key);
        QFETCH(int, seed);
        QFETCH(QByteArray, text);
        QCOMPARE(qb(wordmangle::scramble(sb(password), sb(key), seed)), text);
        // The way back is checked with the same rows. 0 and 255 leave the same remainder modulo
        // 255, so the last row also fixes that 255 comes back and not 0.
        QCOMPARE(qb(wordmangle::unscramble(sb(text), sb(key))), password);
        // Output is upper case, but reading must accept lower-case hex as well.
        QCOMPARE(qb(wordmangle::unscramble(sb(text.toLower()), sb(key))), password);
    }

    void unscrambleOddTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // An unreadable seed pair means that the text was never scrambled, so it comes back whole.
        QTest::newRow("first pair not hex") << QByteArray("G10035") << QByteArray("G10035");
        QTest::newRow("second char not hex") << QByteArray("1G35") << QByteArray("1G35");
        QTest::newRow("one char, not hex") << QByteArray("Z") << QByteArray("Z");
        QTest::newRow("one char, hex") << QByteArray("A") << QByteArray();
        QTest::newRow("seed pair only") << QByteArray("ab") << QByteArray();
        // Three characters: the third is read alone, 0x0A ^ 0x74 = 0x7E > 0
        QTest::newRow("three chars") << QByteArray("00A") << QByteArray("~");
        // A single character left over after a full pair is dropped, unlike the lone third
        // character in the row above.
        QTest::newRow("odd tail ignored") << QByteArray("0035Z") << QByteArray("A");
        QTest::newRow("odd tail hex ignored") << QByteArray("00357") << QByteArray("A");
        // Reading ends at "ZZ" and doesn't skip it: the valid pair "15" behind it adds nothing.
        QTest::newRow("stops at bad pair") << QByteArray("0035ZZ15") << QByteArray("A");
        QTest::newRow("bad second pair") << QByteArray("00zz") << QByteArray();
    }

    void unscrambleOddTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(qb(wordmangle::unscramble(sb(text), wordmangle::defaultKey)), expected);
    }

    void lengthRule_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("scrambled");
        // Ten characters must give (10 - 2) / 2 = 4 bytes, and they do.
        QTest::newRow("scrambler output") << QByteArray("0040055DE3") << true;
        // Two characters must give 0 bytes, so a bare seed pair counts as a scrambled empty
        // password.
        QTest::newRow("empty password") << QByteArray("7C") << true;
        // "s" is not hex, so all 6 bytes come back where the rule expects 2.
        QTest::newRow("plain word") << QByteArray("secret") << false;
        // Six characters would have to give 2 bytes, but reading stops at "zz" with none.
        QTest::newRow("hex start, bad pair") << QByteArray("00zz12") << false;
        // An odd length fails the rule, although this text does unscramble to one byte.
        QTest::newRow("three chars") << QByteArray("00A") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void lengthRule()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, scrambled);
        QCOMPARE(wordmangle::looksScrambled(sb(text)), scrambled);
    }

    void randomSeed()
    {
        const std::string pw = "\xD6\xD0pass"s;
        QSet<QByteArray> seeds;
        for (int i = 0; i < 64; ++i) {
            const QByteArray t = qb(wordmangle::scramble(pw));
            // The password has 6 bytes, two of them GBK, so each text has 14 characters.
            QCOMPARE(t.size(), 2 + 2 * qsizetype(pw.size()));
            for (char ch : t)
                QVERIFY2((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'), t.constData());
            QCOMPARE(wordmangle::unscramble(sb(t)), pw);
            // The first pair is the seed, so the set counts how many different seeds were drawn.
            seeds.insert(t.left(2));
        }
        // 64 draws of 0..255 all equal is a broken generator, not bad luck.
        QVERIFY(seeds.size() > 8);
    }

    void keyFromSettings()
    {
        // Shows that the key came from the [Wordmangle] section written in initTestCase, not from
        // [Other] or the default.
        QCOMPARE(QString::fromStdString(wordmangle::currentKey()), QStringLiteral("qwertyui7531"));
        // "1234" under that key, seed 0: 0x31^'q'=40; 0x40+0x32=0x72^'w'=05;
        // 0x05+0x33=0x38^'e'=5D; 0x5D+0x34=0x91^'r'=E3
        QCOMPARE(QByteArray(UncrypKeydll("0040055DE3")), QByteArray("1234"));
    }

    void keyFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("key");
        const QByteArray def = "tallydes2026";
        QTest::newRow("valid") << QByteArray("[Wordmangle]\nKey=abcdefgh0123\n") << QByteArray("abcdefgh0123");
        QTest::newRow("names any case, bom")
            << QByteArray("\xEF\xBB\xBF[wordMANGLE]\r\nkey=abcdefgh0123\r\n") << QByteArray("abcdefgh0123");
        // The rows from here on break one rule each: letter case, length, order of letters and
        // digits, section, presence. Every one must give the whole default key, never a repaired
        // one.
        QTest::newRow("upper-case letters") << QByteArray("[Wordmangle]\nKey=ABCDEFGH0123\n") << def;
        QTest::newRow("too short") << QByteArray("[Wordmangle]\nKey=abcdefg0123\n") << def;
        QTest::newRow("digits first") << QByteArray("[Wordmangle]\nKey=0123abcdefgh\n") << def;
        QTest::newRow("other section") << QByteArray("[Other]\nKey=abcdefgh0123\n") << def;
        QTest::newRow("empty file") << QByteArray() << def;
    }

    void keyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, key);
        // A separate file, read by path, so the key this process already uses is not touched.
        m_app.writeFile(QStringLiteral("k.ini"), content);
        QCOMPARE(qb(wordmangle::keyFromIni(m_app.file(QStringLiteral("k.ini")).toStdString())), key);
        QCOMPARE(qb(wordmangle::keyFromIni(m_app.file(QStringLiteral("none.ini")).toStdString())),
                 QByteArray("tallydes2026"));
    }

    void cExports()
    {
        // The literal is split because a hex escape takes in every hex digit that follows:
        // unsplit, "abc" would become part of \xA5.
        const char *gbk = "\xB2\xCB\xB5\xA5" "abc";   // GBK bytes and ASCII
        // Copied into a QByteArray at once, because the next call on this thread, to either
        // function, reuses the buffer.
        const QByteArray text(EncrypKeydll(gbk));
        QCOMPARE(text.size(), 2 + 2 * 7);
        QCOMPARE(QByteArray(UncrypKeydll(text.constData())), QByteArray(gbk));
        QCOMPARE(QByteArray(EncrypKeydll("")).size(), 2);
        QCOMPARE(QByteArray(UncrypKeydll("plain")), QByteArray("plain"));
        // Null is treated as an empty text: nothing comes back here, and scrambling it gives just
        // the seed pair.
        QCOMPARE(QByteArray(UncrypKeydll(nullptr)), QByteArray());
        QCOMPARE(QByteArray(EncrypKeydll(nullptr)).size(), 2);
    }
};

ZQ_TEST_MAIN(TestWordmangle)
#include "tst_wordmangle.moc"
