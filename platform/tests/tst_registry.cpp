/*
 * Exercises the settings file behind Registry: plain values, scrambled secrets, refused names and
 * values, and the owner-only file mode. Each test makes its own TestAppDir and so starts without a
 * registry file; the path follows that folder unless ZQ_REGISTRY names another file. Secrets are
 * tested both as a round trip through writeSecret and readSecret and by reading stored text that
 * was put there by hand.
 */
#include "IniFile.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QDir>
#include <QRegularExpression>

#include <sys/stat.h>

using zq::Registry;

namespace {
// Gives the permission bits with the file type masked off, or -1 when stat fails; no real mode
// equals -1, so a missing file fails the comparison.
int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
} // namespace

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void init() { qunsetenv("ZQ_REGISTRY"); }
    void cleanup() { qunsetenv("ZQ_REGISTRY"); }

    void readWriteOwnerOnly()
    {
        zqtest::TestAppDir app;
        const QString path = app.file(QStringLiteral("registry.ini"));
        QCOMPARE(Registry::filePath(), path);
        QCOMPARE(Registry::read(QStringLiteral("DBServer")), QString());   // no file yet

        QVERIFY(Registry::write(QStringLiteral("DBServer"), QStringLiteral("10.0.0.5:5432")));
        QCOMPARE(fileMode(path), 0600);
        QVERIFY(Registry::write(QStringLiteral("HDClass"), QStringLiteral("17")));
        QCOMPARE(Registry::read(QStringLiteral("DBServer")), QStringLiteral("10.0.0.5:5432"));
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QStringLiteral("17"));
        QCOMPARE(Registry::read(QStringLiteral("DBUser")), QString());
        QVERIFY(app.readFile(QStringLiteral("registry.ini")).startsWith("[zq]\n"));

        // Someone loosened the mode: the next write restores it.
        ::chmod(QFile::encodeName(path).constData(), 0644);
        QVERIFY(Registry::write(QStringLiteral("HDClass"), QStringLiteral("0")));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QStringLiteral("0"));
    }

    void pathFromEnvironment()
    {
        zqtest::TestAppDir app;
        const QString path = app.file(QStringLiteral("machine/zq.ini"));
        // The folder must exist first, because write does not create it; unwritableFileFails
        // relies on that.
        QDir().mkpath(app.file(QStringLiteral("machine")));
        qputenv("ZQ_REGISTRY", QFile::encodeName(path));
        QVERIFY(Registry::write(QStringLiteral("Navigartion"), QStringLiteral("true")));
        QCOMPARE(zq::IniFile::read(path, QStringLiteral("zq"), QStringLiteral("Navigartion")), QStringLiteral("true"));
        QVERIFY(!QFile::exists(app.file(QStringLiteral("registry.ini"))));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Written as it is, this value would add a second line that reads as a DBPWD entry.
        QTest::newRow("line break in value") << QStringLiteral("DBUser") << QStringLiteral("sa\nDBPWD=x");
        QTest::newRow("name with =") << QStringLiteral("a=b") << QStringLiteral("1");
        QTest::newRow("name with bracket") << QStringLiteral("[zq]") << QStringLiteral("1");
        QTest::newRow("empty name") << QString() << QStringLiteral("1");
    }

    void refusedWrites()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        zqtest::TestAppDir app;
        QVERIFY(!Registry::write(name, value));
        QVERIFY(!QFile::exists(Registry::filePath()));
    }

    void unwritableFileFails()
    {
        zqtest::TestAppDir app;
        // The folder is never made, so the file cannot be created whatever rights the user has.
        qputenv("ZQ_REGISTRY", QFile::encodeName(app.file(QStringLiteral("missing/registry.ini"))));
        QVERIFY(!Registry::write(QStringLiteral("DBUser"), QStringLiteral("sa")));
        QCOMPARE(Registry::read(QStringLiteral("DBUser")), QString());
    }

    void secretRoundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("gbkBytes");
        QTest::newRow("ascii") << QStringLiteral("Pg#2026!pass") << 12;
        // Two Chinese characters take two GBK bytes each, plus two letters: 2 * 2 + 2 = 6.
        QTest::newRow("chinese") << QStringLiteral("密码ab") << 6;
        QTest::newRow("longer than key") << QStringLiteral("abcdefghijklmnopq") << 17;
        QTest::newRow("empty") << QString() << 0;
    }

    void secretRoundTrip()
    {
        QFETCH(QString, password);
        QFETCH(int, gbkBytes);
        zqtest::TestAppDir app;
        QVERIFY(Registry::writeSecret(QStringLiteral("DBPWD"), password));
        const QString stored = Registry::read(QStringLiteral("DBPWD"));
        // Two hex digits for the seed and two for each GBK byte: 6 bytes give 14 characters, and
        // an empty password still gives 2.
        QCOMPARE(stored.size(), 2 + 2 * gbkBytes);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(stored).hasMatch());
        // Any text contains the empty string, so the check makes sense only for a real password.
        if (!password.isEmpty())
            QVERIFY(!app.readFile(QStringLiteral("registry.ini")).contains(password.toUtf8()));
        QCOMPARE(Registry::readSecret(QStringLiteral("DBPWD")), password);
    }

    void secretStoredForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        // Scrambler text of "A" with seed 0 and the default key: (0 + 0x41) xor 't' = 0x35
        QTest::newRow("scrambled") << QStringLiteral("0035") << QStringLiteral("A");
        // 0x15 xor 't' = 0x61, and a seed of 0xFF adds nothing modulo 255: 0xFF + 0x61 = 352, and
        // 352 - 255 = 97, the letter a.
        QTest::newRow("lower-case scrambled") << QStringLiteral("ff15") << QStringLiteral("a");
        QTest::newRow("plain") << QStringLiteral("secret") << QStringLiteral("secret");
        // Starts with a valid hex pair, but zz breaks the pattern, so the whole text comes back
        // unchanged.
        QTest::newRow("hex start, bad pair") << QStringLiteral("00zz12") << QStringLiteral("00zz12");
        QTest::newRow("plain chinese") << QStringLiteral("口令") << QStringLiteral("口令");
        QTest::newRow("missing") << QString() << QString();
    }

    void secretStoredForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        zqtest::TestAppDir app;
        // The missing row writes nothing, so it reads a key that is not there rather than an empty
        // value.
        if (!stored.isEmpty())
            QVERIFY(Registry::write(QStringLiteral("DBPWD"), stored));
        QCOMPARE(Registry::readSecret(QStringLiteral("DBPWD")), expected);
    }

    void secretOutsideGbkRefused()
    {
        zqtest::TestAppDir app;
        // The emoji has no GBK code; the write is refused and must leave nothing stored.
        QVERIFY(!Registry::writeSecret(QStringLiteral("DBPWD"), QStringLiteral("pw\U0001F600")));
        QCOMPARE(Registry::read(QStringLiteral("DBPWD")), QString());
    }

};

ZQ_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
