/*
 * Checks the error log by appending entries and reading them back through IniFile. An entry is a
 * key in the section the caller names, with the time to the second as the key and the message as
 * the value. Each test works in an application folder of its own, and append reports failure
 * through its return value.
 */
#include "ErrorLog.h"
#include "IniFile.h"
#include "TestAppDir.h"
#include "ZqTest.h"

using zq::ErrorLog;

class TestErrorLog : public QObject {
    Q_OBJECT

private slots:
    void entriesPerSectionNeverOverwritten()
    {
        zqtest::TestAppDir app;
        app.writeFile(QStringLiteral("errorlog.ini"), "[SnaptillLog]\n2026-03-01 09:00:00=old\n");
        // The same second as the entry already in the file, so the first append collides at once:
        // "second" gets the suffix (2) and "third" gets (3). The other section has no such key yet
        // and uses the bare time.
        const QDateTime t(QDate(2026, 3, 1), QTime(9, 0, 0));

        QVERIFY(ErrorLog::append(QStringLiteral("SnaptillLog"), QStringLiteral("second"), t));
        QVERIFY(ErrorLog::append(QStringLiteral("SnaptillLog"), QStringLiteral("third"), t));
        QVERIFY(ErrorLog::append(QStringLiteral("SnaptillSaveLog"), QStringLiteral("保存失败"), t));
        QVERIFY(ErrorLog::append(QStringLiteral("SnaptillLog"), QStringLiteral("later"), t.addSecs(1)));

        zq::IniFile ini(ErrorLog::filePath());
        QCOMPARE(ini.keys(QStringLiteral("SnaptillLog")),
                 (QStringList{QStringLiteral("2026-03-01 09:00:00"), QStringLiteral("2026-03-01 09:00:00 (2)"),
                              QStringLiteral("2026-03-01 09:00:00 (3)"), QStringLiteral("2026-03-01 09:00:01")}));
        QCOMPARE(ini.value(QStringLiteral("SnaptillLog"), QStringLiteral("2026-03-01 09:00:00")), QStringLiteral("old"));
        QCOMPARE(ini.value(QStringLiteral("SnaptillLog"), QStringLiteral("2026-03-01 09:00:00 (3)")), QStringLiteral("third"));
        QCOMPARE(ini.value(QStringLiteral("SnaptillSaveLog"), QStringLiteral("2026-03-01 09:00:00")),
                 QStringLiteral("保存失败"));
    }

    void messageKeptOnOneLine()
    {
        zqtest::TestAppDir app;
        const QDateTime t(QDate(2026, 3, 1), QTime(23, 59, 59));
        QVERIFY(ErrorLog::append(QStringLiteral("PGalleyjetLog"),
                                 QStringLiteral("connection lost\r\n[Fake]\nKey=1"), t));
        zq::IniFile ini(ErrorLog::filePath());
        // Had the line breaks been kept, "[Fake]" would show up here as a second section. Each
        // break, CR LF included, becomes one blank.
        QCOMPARE(ini.sections(), QStringList{QStringLiteral("PGalleyjetLog")});
        QCOMPARE(ini.value(QStringLiteral("PGalleyjetLog"), QStringLiteral("2026-03-01 23:59:59")),
                 QStringLiteral("connection lost [Fake] Key=1"));
    }

    void failuresReported()
    {
        zqtest::TestAppDir app;
        // The ']' would end the section header early, so the name is refused, and no file is
        // created for it.
        QVERIFY(!ErrorLog::append(QStringLiteral("Bad]Section"), QStringLiteral("x")));
        QVERIFY(!QFile::exists(ErrorLog::filePath()));
        // Points the application folder at one that does not exist; append must fail and not claim
        // success.
        qputenv("ZQ_APPDIR", QFile::encodeName(app.file(QStringLiteral("missing"))));
        QVERIFY(!ErrorLog::append(QStringLiteral("SnaptillLog"), QStringLiteral("x")));
    }
};

ZQ_TEST_MAIN(TestErrorLog)
#include "tst_errorlog.moc"
