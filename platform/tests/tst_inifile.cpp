/*
 * Checks IniFile against files written as raw bytes into a test folder, so line ends, comments and
 * blank lines matter as much as values. Edits are judged by what save() leaves on disk, and the
 * static write() by its result and the file's permission bits. Each test makes its own TestAppDir
 * and needs nothing from the others.
 */
#include "IniFile.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <sys/stat.h>

using zq::IniFile;

namespace {
int fileMode(const QString &path)
{
    struct stat st {};
    // The mask drops the file type bits. A failed stat gives -1, which matches no mode, so a
    // missing file cannot pass for 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void readsAsProfileRoutinesDo()
    {
        zqtest::TestAppDir app;
        // A byte order mark, CRLF ends and spaces around key and value must all vanish from what
        // is read: "  Port = COM2  " gives COM2.
        app.writeFile(QStringLiteral("a.ini"),
                      "\xEF\xBB\xBF; comment\r\n[Print]\r\n  Port = COM2  \r\nName=厨房\r\n\r\n[other]\r\nPort=9\r\n");
        IniFile ini(app.file(QStringLiteral("a.ini")));
        QCOMPARE(ini.value(QStringLiteral("print"), QStringLiteral("PORT")), QStringLiteral("COM2"));
        QCOMPARE(ini.value(QStringLiteral("Print"), QStringLiteral("Name")), QStringLiteral("厨房"));
        QCOMPARE(ini.value(QStringLiteral("Other"), QStringLiteral("port")), QStringLiteral("9"));
        QCOMPARE(ini.value(QStringLiteral("Print"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
        // Lookups ignore case, but listings keep the spelling in the file: "other" stays lower
        // case.
        QCOMPARE(ini.sections(), (QStringList{QStringLiteral("Print"), QStringLiteral("other")}));
        QCOMPARE(ini.keys(QStringLiteral("PRINT")), (QStringList{QStringLiteral("Port"), QStringLiteral("Name")}));
        QVERIFY(!ini.contains(QStringLiteral("Nope"), QStringLiteral("Port")));

        IniFile missing(app.file(QStringLiteral("none.ini")));
        QVERIFY(!missing.load());
        QVERIFY(missing.sections().isEmpty());
    }

    void editKeepsOrderAndComments()
    {
        zqtest::TestAppDir app;
        app.writeFile(QStringLiteral("a.ini"), "; head\n[A]\nx=1\n; note\ny=2\n\n[B]\nz=3\n");
        IniFile ini(app.file(QStringLiteral("a.ini")));
        ini.setValue(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10"));   // existing key, any case
        ini.setValue(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("4"));    // new key before the blank line
        ini.setValue(QStringLiteral("C"), QStringLiteral("v"), QStringLiteral("5"));    // new section at the end
        // Removing the last key leaves its header, so [B] stands empty in the bytes expected
        // below.
        ini.removeKey(QStringLiteral("B"), QStringLiteral("z"));
        QVERIFY(ini.save());
        QCOMPARE(app.readFile(QStringLiteral("a.ini")),
                 QByteArray("; head\n[A]\nx=10\n; note\ny=2\nw=4\n\n[B]\n[C]\nv=5\n"));

        ini.removeSection(QStringLiteral("b"));
        QVERIFY(ini.save());
        // A fresh IniFile reads the path again, so this sees the disk and not the edited object.
        QVERIFY(IniFile(ini.path()).sections() == (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    }

    void savePermissions()
    {
        zqtest::TestAppDir app;
        const QString path = app.file(QStringLiteral("p.ini"));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(IniFile::write(path, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), owner));
        QCOMPARE(fileMode(path), 0600);
        ::chmod(QFile::encodeName(path).constData(), 0644);
        // The mode was loosened to 0644 just before, so this proves that the permissions are
        // applied to an existing file too.
        QVERIFY(IniFile::write(path, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("w"), owner));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(IniFile::read(path, QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("w"));
    }

    void saveFailsInMissingFolder()
    {
        zqtest::TestAppDir app;
        // Parent folders are not created; the write reports failure instead.
        QVERIFY(!IniFile::write(app.file(QStringLiteral("no/such/x.ini")), QStringLiteral("s"),
                                QStringLiteral("k"), QStringLiteral("v")));
    }
};

ZQ_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
