/*
 * Checks that one copy of a program holds the lock for a name, that a later copy is refused and
 * can wake the holder, and that a socket file left by a dead copy does not block a start. The
 * copies are separate objects in this one process, so signal counts are awaited with QTRY_COMPARE,
 * which keeps the event loop running meanwhile.
 */
#include "SingleInstance.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

using zq::SingleInstance;

class TestSingleInstance : public QObject {
    Q_OBJECT

    // Unique per run so parallel test runs never meet.
    static QString uniqueName(const char *tag)
    {
        return QStringLiteral("zqtest-%1-%2").arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid());
    }

private slots:
    void secondCopyRefusedAndNotifiesFirst()
    {
        const QString name = uniqueName("a");
        // Held by pointer so the test can end this copy while the second one still exists.
        auto first = std::make_unique<SingleInstance>(name);
        QVERIFY(!SingleInstance::notifyRunning(name));   // nobody listening yet
        QVERIFY(first->tryAcquire());
        QVERIFY(first->tryAcquire());                     // holding it already
        QVERIFY(QFile::exists(SingleInstance::lockFilePath(name)));
        QVERIFY(SingleInstance::lockFilePath(name).startsWith(QDir::tempPath()));

        SingleInstance second(name);
        QVERIFY(!second.tryAcquire());
        QVERIFY(!second.isAcquired());

        QSignalSpy activated(first.get(), &SingleInstance::activationRequested);
        // The refused copy must stay silent; only the holder of the lock is asked to come forward.
        QSignalSpy notActivated(&second, &SingleInstance::activationRequested);
        QVERIFY(SingleInstance::notifyRunning(name));
        QTRY_COMPARE(activated.count(), 1);
        // A second call shows that the holder keeps listening after it has served one.
        QVERIFY(SingleInstance::notifyRunning(name));
        QTRY_COMPARE(activated.count(), 2);
        QCOMPARE(notActivated.count(), 0);

        // Another program name is independent.
        SingleInstance other(uniqueName("b"));
        QVERIFY(other.tryAcquire());

        // The first copy ends: the lock is free for the next start.
        first.reset();
        QVERIFY(!QFile::exists(SingleInstance::lockFilePath(name)));
        QVERIFY(!SingleInstance::notifyRunning(name));
        QVERIFY(second.tryAcquire());
    }

    void socketLeftByCrashedCopyIsReplaced()
    {
        const QString name = uniqueName("c");
        // A dead copy's socket file lingers at the server's path.
        const QString socketPath = QDir::tempPath() + QLatin1Char('/') + SingleInstance::serverName(name);
        // An ordinary file is enough to occupy the path the server needs.
        QFile stale(socketPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        SingleInstance inst(name);
        QVERIFY(inst.tryAcquire());
        QSignalSpy activated(&inst, &SingleInstance::activationRequested);
        QVERIFY(SingleInstance::notifyRunning(name));
        QTRY_COMPARE(activated.count(), 1);
    }
};

ZQ_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
