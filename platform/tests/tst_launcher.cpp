/*
 * Checks which names Launcher agrees to start, open or bring to the front. Programs are shell
 * scripts written into a test folder that leave a file behind as proof of the start. Documents go
 * to a recorder registered as URL handler, and the running copy is a SingleInstance held by the
 * test process itself.
 */
#include "Launcher.h"
#include "SingleInstance.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

using zq::Launcher;

// Stands in for the desktop's handlers so no real viewer starts.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name "open" given to setUrlHandler, so it must stay a
    // slot taking a QUrl.
    void open(const QUrl &url) { opened << url; }
};

class TestLauncher : public QObject {
    Q_OBJECT

    static void writeProgram(zqtest::TestAppDir &app, const QString &name)
    {
        // Records its argument count and working folder.
        app.writeFile(name, "#!/bin/sh\necho \"$#\" > started.tmp\npwd >> started.tmp\nmv started.tmp started\n");
        // The execute bit is what sets this script apart from the refused readme.txt.
        QFile::setPermissions(app.file(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private slots:
    void startsProgramOfTheFolder()
    {
        zqtest::TestAppDir app;
        writeProgram(app, QStringLiteral("Picferry"));
        QVERIFY(Launcher::startProgram(QStringLiteral("Picferry")));
        // The script renames started.tmp to started as its last step, so once the file exists both
        // of its lines are complete.
        QTRY_VERIFY(QFile::exists(app.file(QStringLiteral("started"))));
        const QList<QByteArray> lines = app.readFile(QStringLiteral("started")).split('\n');
        QCOMPARE(lines.value(0), QByteArray("0"));
        // Both sides are made canonical because pwd and the test folder may spell one folder
        // differently through symbolic links.
        QCOMPARE(QDir(QString::fromLocal8Bit(lines.value(1))).canonicalPath(), QDir(app.path()).canonicalPath());
    }

    void refusesWhatIsNotAProgramOfTheFolder_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("missing") << QStringLiteral("Snaptill");
        // A shell of this name can be found through PATH, yet the folder holds none, so PATH must
        // not be searched.
        QTest::newRow("only on the search path") << QStringLiteral("sh");
        QTest::newRow("absolute path") << QStringLiteral("/bin/sh");
        QTest::newRow("outside the folder") << QStringLiteral("../Picferry");
        QTest::newRow("not executable") << QStringLiteral("readme.txt");
        QTest::newRow("folder") << QStringLiteral("Template");
        QTest::newRow("empty") << QString();
    }

    void refusesWhatIsNotAProgramOfTheFolder()
    {
        QFETCH(QString, fileName);
        zqtest::TestAppDir app;
        app.writeFile(QStringLiteral("readme.txt"), "text");
        QDir().mkpath(app.file(QStringLiteral("Template")));
        QVERIFY(!Launcher::startProgram(fileName));
    }

    void opensAbsolutePathsAndUrlsOnly()
    {
        UrlRecorder rec;
        // Handlers are registered for the whole process and point at the local recorder, hence the
        // unsetting below before it goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &rec, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &rec, "open");

        QVERIFY(Launcher::openDocument(QStringLiteral("/tmp/zq/../zq/report.pdf")));
        QVERIFY(Launcher::openDocument(QStringLiteral("https://example.org/help.htm")));
        QVERIFY(!Launcher::openDocument(QStringLiteral("report.pdf")));
        QVERIFY(!Launcher::openDocument(QStringLiteral("./rep/report.pdf")));
        QVERIFY(!Launcher::openDocument(QStringLiteral("rep/report.pdf")));
        // A scheme alone is not enough: the path behind it is still relative.
        QVERIFY(!Launcher::openDocument(QStringLiteral("file:report.pdf")));
        QVERIFY(!Launcher::openDocument(QString()));

        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Comparing the whole list also shows that no refused name reached the recorder, and that
        // /tmp/zq/../zq was reduced to /tmp/zq.
        QCOMPARE(rec.opened, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/zq/report.pdf")),
                                          QUrl(QStringLiteral("https://example.org/help.htm"))}));
    }

    void bringToFrontReachesRunningCopy()
    {
        // The process id keeps test runs at the same time from finding each other's instance.
        const QString name = QStringLiteral("zqtest-front-%1").arg(QCoreApplication::applicationPid());
        QVERIFY(!Launcher::bringToFront(name));
        zq::SingleInstance running(name);
        QVERIFY(running.tryAcquire());
        // The spy must be listening before bringToFront, or the request could pass unrecorded.
        QSignalSpy activated(&running, &zq::SingleInstance::activationRequested);
        QVERIFY(Launcher::bringToFront(name));
        QTRY_COMPARE(activated.count(), 1);
    }
};

ZQ_TEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
