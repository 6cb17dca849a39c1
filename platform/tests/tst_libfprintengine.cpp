// The libfprint engine against libfprint's virtual reader with identification
// (FP_VIRTUAL_DEVICE_STORAGE), driven through its socket: enrolment in the
// reader's presses, a poor press, identification among stored templates as the
// windows do it, a finger not recognised, an enrolment that times out.
#include "LibfprintEngine.h"
#include "ZqTest.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

using zq::FingerprintRow;
using zq::LibfprintEngine;

namespace {

// Before the QApplication: GLib's main context is the reader's.
const bool qtWithoutGlib = qputenv("QT_NO_GLIB", "1");

QTemporaryDir &socketDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString socketPath()
{
    return socketDir().filePath(QStringLiteral("fp.sock"));
}

// One command on the virtual reader's socket (it reads one a connection).
bool command(const QByteArray &text)
{
    QLocalSocket s;
    s.connectToServer(socketPath());
    if (!s.waitForConnected(2000))
        return false;
    s.write(text);
    if (!s.waitForBytesWritten(2000))
        return false;
    s.waitForDisconnected(500);
    QTest::qWait(30);
    return true;
}

bool waitFor(QSignalSpy &spy, int count, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (spy.count() < count && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    return spy.count() >= count;
}

} // namespace

class TestLibfprintEngine : public QObject {
    Q_OBJECT

    QString m_alice;
    QString m_bob;

    // Enrols one finger; its template.
    QString enrol(LibfprintEngine &engine, const QByteArray &finger)
    {
        QSignalSpy done(&engine, &LibfprintEngine::enrolled);
        QSignalSpy presses(&engine, &LibfprintEngine::featureInfo);
        engine.beginEnroll();
        const int stages = engine.enrollIndex() - 1;
        for (int i = 0; i < stages; ++i) {
            if (!command("SCAN " + finger))
                return {};
            waitFor(presses, i + 1, 3000);
        }
        if (!waitFor(done, 1) || !done.at(0).at(0).toBool())
            return {};
        return engine.getTemplateAsString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(socketDir().isValid());
        // The reader is chosen when libfprint starts, once for the process.
        qputenv("FP_VIRTUAL_DEVICE_STORAGE", QFile::encodeName(socketPath()));
        LibfprintEngine probe(nullptr, QStringLiteral("virtual"));
        if (probe.initEngine() != 0)
            QSKIP("libfprint's virtual reader is not available");
        QVERIFY(probe.sensorSN().contains(QStringLiteral("Virtual"), Qt::CaseInsensitive));
    }

    void enrolAndIdentify()
    {
        LibfprintEngine engine(nullptr, QStringLiteral("virtual"));
        QCOMPARE(engine.initEngine(), 0);
        QVERIFY(!engine.isRegister());

        // A press of another finger in the middle of an enrolment is a poor press.
        QSignalSpy presses(&engine, &LibfprintEngine::featureInfo);
        QSignalSpy done(&engine, &LibfprintEngine::enrolled);
        engine.beginEnroll();
        QVERIFY(engine.isRegister());
        const int stages = engine.enrollIndex() - 1;
        QVERIFY(stages > 1);
        QVERIFY(command("SCAN alice"));
        QVERIFY(waitFor(presses, 1));
        QCOMPARE(engine.enrollIndex(), stages);
        QVERIFY(command("SCAN mallory"));
        QVERIFY(waitFor(presses, 2));
        QCOMPARE(presses.at(1).at(0).toInt(), 1);
        QCOMPARE(engine.enrollIndex(), stages);
        for (int i = 1; i < stages; ++i) {
            QVERIFY(command("SCAN alice"));
            QVERIFY(waitFor(presses, i + 2));
        }
        QVERIFY(waitFor(done, 1));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY(!engine.isRegister());
        m_alice = engine.getTemplateAsString();
        QVERIFY(m_alice.startsWith(QStringLiteral("FP2:")));

        m_bob = enrol(engine, "bob");
        QVERIFY(!m_bob.isEmpty());
        QVERIFY(m_bob != m_alice);
        const int pressesSoFar = int(presses.count());

        // A window: the stored rows are offered, a finger comes, the rows are searched.
        LibfprintEngine window(nullptr, QStringLiteral("virtual"));
        QCOMPARE(window.initEngine(), 0);
        const QList<FingerprintRow> rows{{QStringLiteral("007"), {QString(), m_alice, QString()}},
                                         {QStringLiteral("009"), {m_bob, QString(), QString()}}};
        zq::offerFingerprintRows(window, rows);
        QSignalSpy captured(&window, &LibfprintEngine::captured);
        struct Case {
            QByteArray finger;
            std::optional<QString> key;
        };
        const QList<Case> cases{{"bob", QStringLiteral("009")}, {"alice", QStringLiteral("007")},
                                {"carol", std::nullopt}};
        for (const Case &c : cases) {
            const int before = int(captured.count());
            QVERIFY(command("SCAN " + c.finger));
            QVERIFY2(waitFor(captured, before + 1), c.finger.constData());
            QCOMPARE(zq::identifyFingerprint(window, rows, window.getTemplateAsString()), c.key);
        }
        // The enrolling engine, below the window, hears nothing meanwhile.
        QCOMPARE(int(presses.count()), pressesSoFar);
    }

    // No finger comes: the enrolment fails, and the reader identifies again.
    void enrolmentTimesOut()
    {
        if (m_alice.isEmpty())
            QSKIP("needs the enrolment above");
        LibfprintEngine engine(nullptr, QStringLiteral("virtual"));
        QCOMPARE(engine.initEngine(), 0);
        engine.setCandidateTemplates({m_alice});
        engine.setEnrolTimeout(300);
        QSignalSpy done(&engine, &LibfprintEngine::enrolled);
        QSignalSpy captured(&engine, &LibfprintEngine::captured);
        engine.beginEnroll();
        QVERIFY(waitFor(done, 1, 3000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(!engine.isRegister());
        QVERIFY(command("SCAN alice"));
        QVERIFY(waitFor(captured, 1));
        QCOMPARE(engine.getTemplateAsString(), m_alice);
    }

    // Cancelling an enrolment returns the reader to identification.
    void cancelledEnrolmentIdentifiesAgain()
    {
        if (m_alice.isEmpty())
            QSKIP("needs the enrolment above");
        LibfprintEngine engine(nullptr, QStringLiteral("virtual"));
        QCOMPARE(engine.initEngine(), 0);
        engine.setCandidateTemplates({m_alice});
        QSignalSpy captured(&engine, &LibfprintEngine::captured);
        QSignalSpy done(&engine, &LibfprintEngine::enrolled);
        engine.beginEnroll();
        engine.cancelEnroll();
        QVERIFY(!engine.isRegister());
        QVERIFY(command("SCAN alice"));
        QVERIFY(waitFor(captured, 1));
        QCOMPARE(engine.getTemplateAsString(), m_alice);
        QCOMPARE(done.count(), 0);
    }
};

ZQ_TEST_MAIN(TestLibfprintEngine)
#include "tst_libfprintengine.moc"
