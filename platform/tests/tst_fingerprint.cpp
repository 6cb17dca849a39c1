/*
 * Tests the simulated fingerprint engine and the identification helper built on it. A sensor
 * counts as attached through devices.ini, which has to be written before initEngine is called;
 * after that, presses come from press or from the Press key in that file. While an enrolment runs,
 * presses count towards it, and otherwise each one yields a capture. Identification is tested with
 * a recording subclass that notes what reaches the engine and then lets the simulated one do the
 * work. The last test swaps the factory that creates engines.
 */
#include "Fingerprint.h"
#include "IniFile.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QPainter>
#include <QSignalSpy>

#include <thread>

using zq::FingerprintRow;
using zq::SimulatedFingerprint;

namespace {

// Call it before initEngine: without a present sensor initEngine returns non-zero and presses have
// no effect.
void attachSensor(zqtest::TestAppDir &app)
{
    app.writeFile(QStringLiteral("devices.ini"), "[Fingerprint]\nPresent=1\nSensorSN=FP-42\n");
}

// Records what identification hands to the engine.
class RecordingEngine : public SimulatedFingerprint {
public:
    using SimulatedFingerprint::SimulatedFingerprint;
    QList<QPair<int, QString>> added;
    // Starts at a value that is never passed in, so a check against it also shows that the
    // override ran.
    int entryScore = -1;
    int created = 0;
    int freed = 0;
    void addRegTemplateStrToFPCacheDB(int cache, int id, const QString &templ) override
    {
        added.append({id, templ});
        SimulatedFingerprint::addRegTemplateStrToFPCacheDB(cache, id, templ);
    }
    int identificationFromStrInFPCacheDB(int cache, const QString &templ, int *score, int *processed) override
    {
        // score goes in with the caller's value and may come back changed, so it is noted before
        // the base class runs.
        entryScore = *score;
        return SimulatedFingerprint::identificationFromStrInFPCacheDB(cache, templ, score, processed);
    }
    int createFPCacheDB() override
    {
        created = SimulatedFingerprint::createFPCacheDB();
        return created;
    }
    void freeFPCacheDB(int cache) override
    {
        freed = cache;
        SimulatedFingerprint::freeFPCacheDB(cache);
    }
};

} // namespace

class TestFingerprint : public QObject {
    Q_OBJECT

private slots:
    void absentEngineIsHarmless_data()
    {
        QTest::addColumn<QByteArray>("devicesIni");
        QTest::newRow("no file") << QByteArray();
        // Press is already set here, so a poll running in spite of the absent sensor would cause a
        // touch.
        QTest::newRow("absent") << QByteArray("[Fingerprint]\nPresent=0\nPress=thumb\n");
    }
    void absentEngineIsHarmless()
    {
        QFETCH(QByteArray, devicesIni);
        zqtest::TestAppDir app;
        if (!devicesIni.isEmpty())
            app.writeFile(QStringLiteral("devices.ini"), devicesIni);
        QObject window;
        zq::FingerprintEngine *engine = zq::createFingerprintEngine(&window);
        // Callers get an engine even without a sensor, owned by the parent they passed; only
        // initEngine tells them that nothing is attached.
        QVERIFY(engine);
        QCOMPARE(engine->parent(), &window);
        QVERIFY(engine->initEngine() != 0);
        engine->setImageDirection(true);
        engine->beginEnroll();
        QVERIFY(!engine->isRegister());

        QSignalSpy touching(engine, &zq::FingerprintEngine::fingerTouching);
        QSignalSpy captured(engine, &zq::FingerprintEngine::captured);
        // The cast relies on the default factory, which makes a SimulatedFingerprint.
        static_cast<SimulatedFingerprint *>(engine)->press(QStringLiteral("thumb"));
        QTest::qWait(400);   // the devices.ini poll does not run either
        QCOMPARE(touching.count(), 0);
        QCOMPARE(captured.count(), 0);
        QVERIFY(engine->getTemplateAsString().isEmpty());
        QImage none(10, 10, QImage::Format_RGB32);
        QPainter p(&none);
        // Nothing was captured, so there is no image; the call only has to return without harm.
        engine->printImageAt(&p, 0, 0, 10, 10);
    }

    void enrolTakesThreePresses()
    {
        zqtest::TestAppDir app;
        attachSensor(app);
        SimulatedFingerprint fp;
        QCOMPARE(fp.initEngine(), 0);
        QCOMPARE(fp.sensorSN(), QStringLiteral("FP-42"));
        fp.setImageDirection(true);

        QList<int> stillNeeded;
        QList<int> qualities;
        // The signal comes after the press has been counted but before the enrolment is closed, so
        // isRegister is still true even on the last press. enrollIndex() - 1 is then the number of
        // good presses still to come.
        connect(&fp, &SimulatedFingerprint::featureInfo, this, [&](int quality) {
            QVERIFY(fp.isRegister());
            qualities.append(quality);
            stillNeeded.append(fp.enrollIndex() - 1);
        });
        QSignalSpy enrolled(&fp, &SimulatedFingerprint::enrolled);
        QSignalSpy captured(&fp, &SimulatedFingerprint::captured);

        fp.beginEnroll();
        QVERIFY(fp.isRegister());
        // The index starts one above the three presses needed. The first good press takes it to 3,
        // leaving 2 to go.
        QCOMPARE(fp.enrollIndex(), 4);
        fp.press(QStringLiteral("right index"));
        fp.press(QString());                         // a poor press does not count
        fp.press(QStringLiteral("right index"));
        QCOMPARE(enrolled.count(), 0);
        fp.press(QStringLiteral("right index"));

        // Quality 0 is a good press and 1 a poor one. The poor second press leaves the count at 2,
        // and the next two bring it to 1 and 0.
        QCOMPARE(qualities, (QList<int>{0, 1, 0, 0}));
        QCOMPARE(stillNeeded, (QList<int>{2, 2, 1, 0}));
        QCOMPARE(enrolled.count(), 1);
        QCOMPARE(enrolled.at(0).at(0).toBool(), true);
        // Presses used up by an enrolment are not reported as captures as well.
        QCOMPARE(captured.count(), 0);
        QVERIFY(!fp.isRegister());
        const QString templ = fp.getTemplateAsString();
        QCOMPARE(templ, SimulatedFingerprint::templateFor(QStringLiteral("right index")));

        // Afterwards a press is a capture of the same finger: same template.
        fp.press(QStringLiteral("right index"));
        QCOMPARE(captured.count(), 1);
        QCOMPARE(fp.getTemplateAsString(), templ);
        QVERIFY(SimulatedFingerprint::templateFor(QStringLiteral("left index")) != templ);
    }

    void enrolFailsOrIsCancelled()
    {
        zqtest::TestAppDir app;
        attachSensor(app);
        SimulatedFingerprint fp;
        QCOMPARE(fp.initEngine(), 0);
        QSignalSpy enrolled(&fp, &SimulatedFingerprint::enrolled);
        QSignalSpy captured(&fp, &SimulatedFingerprint::captured);

        fp.beginEnroll();
        fp.press(QStringLiteral("a"));
        // A different finger does not end the enrolment at once. The result comes with the third
        // press, as a single enrolled(false), and no template is left behind.
        fp.press(QStringLiteral("b"));
        fp.press(QStringLiteral("a"));
        QCOMPARE(enrolled.count(), 1);
        QCOMPARE(enrolled.at(0).at(0).toBool(), false);
        QVERIFY(fp.getTemplateAsString().isEmpty());

        fp.beginEnroll();
        fp.press(QStringLiteral("a"));
        fp.cancelEnroll();
        QVERIFY(!fp.isRegister());
        // After the cancel this press is an ordinary capture, so enrolled stays at the one failure
        // from above and captured goes to 1.
        fp.press(QStringLiteral("a"));
        QCOMPARE(enrolled.count(), 1);
        QCOMPARE(captured.count(), 1);
    }

    void pressEventsAndImage()
    {
        zqtest::TestAppDir app;
        attachSensor(app);
        SimulatedFingerprint fp;
        QCOMPARE(fp.initEngine(), 0);
        QStringList order;
        connect(&fp, &SimulatedFingerprint::fingerTouching, this, [&] { order << QStringLiteral("touch"); });
        connect(&fp, &SimulatedFingerprint::imageReceived, this, [&] { order << QStringLiteral("image"); });
        connect(&fp, &SimulatedFingerprint::captured, this, [&](bool ok, const QString &t) {
            order << (ok ? QStringLiteral("capture") : QStringLiteral("bad"));
            // The template must already be stored when the signal goes out, so that a receiver may
            // ask the engine for it.
            QCOMPARE(t, fp.getTemplateAsString());
        });
        connect(&fp, &SimulatedFingerprint::fingerLeaving, this, [&] { order << QStringLiteral("leave"); });
        fp.press(QStringLiteral("thumb"));
        // An empty finger name makes a poor press. It passes through the same four steps, with the
        // capture reported as not ok.
        fp.press(QString());
        QCOMPARE(order, (QStringList{QStringLiteral("touch"), QStringLiteral("image"), QStringLiteral("capture"),
                                     QStringLiteral("leave"), QStringLiteral("touch"), QStringLiteral("image"),
                                     QStringLiteral("bad"), QStringLiteral("leave")}));

        // The last press was the poor one, so press once more to have the image of a good finger
        // to draw.
        fp.press(QStringLiteral("thumb"));
        QImage drawn(76, 100, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter p(&drawn);
        fp.printImageAt(&p, 0, 0, drawn.width(), drawn.height());
        p.end();
        bool inked = false;
        // The ground is white, 255, so one pixel darker than 128 proves that something was drawn.
        // Both loops stop at the first hit.
        for (int y = 0; y < drawn.height() && !inked; ++y)
            for (int x = 0; x < drawn.width() && !inked; ++x)
                inked = qGray(drawn.pixel(x, y)) < 128;
        QVERIFY(inked);
    }

    // Ids 1, 2, 3 ... across rows, Hand1..Hand3 within a row, empty templates skipped.
    void identifyMapsIdsToRowKeys_data()
    {
        QTest::addColumn<QString>("finger");
        QTest::addColumn<QString>("key");   // empty: no match
        QTest::newRow("hand2 of first row") << QStringLiteral("ann-2") << QStringLiteral("001");
        QTest::newRow("hand1 of second row") << QStringLiteral("bob-1") << QStringLiteral("002");
        QTest::newRow("hand3 of second row") << QStringLiteral("bob-3") << QStringLiteral("002");
        QTest::newRow("fourth row") << QStringLiteral("dan-1") << QStringLiteral("004");
        QTest::newRow("unknown finger") << QStringLiteral("eve-1") << QString();
    }
    void identifyMapsIdsToRowKeys()
    {
        QFETCH(QString, finger);
        QFETCH(QString, key);
        zqtest::TestAppDir app;
        attachSensor(app);
        RecordingEngine fp;
        QCOMPARE(fp.initEngine(), 0);
        auto t = [](const char *f) { return SimulatedFingerprint::templateFor(QString::fromLatin1(f)); };
        // Row 003 has no templates and therefore uses up no id, and row 004 lists one template
        // instead of three. A row's position is thus not its id, and the helper has to remember
        // which key each id belongs to.
        const QList<FingerprintRow> rows{
            {QStringLiteral("001"), {QString(), t("ann-2"), QString()}},
            {QStringLiteral("002"), {t("bob-1"), QString(), t("bob-3")}},
            {QStringLiteral("003"), {QString(), QString(), QString()}},
            {QStringLiteral("004"), {t("dan-1")}},
        };
        fp.press(finger);
        const std::optional<QString> found = zq::identifyFingerprint(fp, rows, fp.getTemplateAsString());
        QCOMPARE(found.has_value(), !key.isEmpty());
        if (found)
            QCOMPARE(*found, key);
        // For "bob-3" the engine answers id 3, which leads back to row 002; "dan-1" has id 4 and
        // leads to 004. All templates are added whichever finger is sought.
        QCOMPARE(fp.added, (QList<QPair<int, QString>>{{1, t("ann-2")}, {2, t("bob-1")}, {3, t("bob-3")},
                                                      {4, t("dan-1")}}));
        // The helper passes 8 in as the score when it calls the engine.
        QCOMPARE(fp.entryScore, 8);
        QVERIFY(fp.created > 0);
        // The cache must be given back when no row matches too, which the "unknown finger" row
        // covers.
        QCOMPARE(fp.freed, fp.created);
    }

    void cacheIdentification()
    {
        // No sensor is attached and initEngine is not called: the caches work without either.
        SimulatedFingerprint fp;
        const int a = fp.createFPCacheDB();
        const int b = fp.createFPCacheDB();
        QVERIFY(a > 0 && b > 0 && a != b);
        fp.addRegTemplateStrToFPCacheDB(a, 7, QStringLiteral("T1"));
        fp.addRegTemplateStrToFPCacheDB(a, 9, QStringLiteral("T2"));
        int score = 8;
        int processed = 0;
        // The answer is the id given when the template was added, not its position. processed is 2
        // for the two templates in the cache.
        QCOMPARE(fp.identificationFromStrInFPCacheDB(a, QStringLiteral("T2"), &score, &processed), 9);
        QCOMPARE(processed, 2);
        // Cache b is empty, and what was added to a must not be found through it; -1 stands for no
        // match.
        QCOMPARE(fp.identificationFromStrInFPCacheDB(b, QStringLiteral("T2"), &score, &processed), -1);
        QCOMPARE(fp.identificationFromStrInFPCacheDB(a, QString(), &score, &processed), -1);
        fp.freeFPCacheDB(a);
        // A freed cache number is still accepted and answers like an empty cache.
        QCOMPARE(fp.identificationFromStrInFPCacheDB(a, QStringLiteral("T2"), &score, &processed), -1);
    }

    // A finger laid on the simulated sensor through devices.ini, and a press from
    // another thread, both arrive on the engine's thread.
    void pressesFromOutside()
    {
        zqtest::TestAppDir app;
        attachSensor(app);
        SimulatedFingerprint fp;
        QCOMPARE(fp.initEngine(), 0);
        QList<QThread *> threads;
        QStringList templates;
        connect(&fp, &SimulatedFingerprint::captured, this, [&](bool, const QString &t) {
            threads << QThread::currentThread();
            templates << t;
        });

        // Written after initEngine, so the running engine has to notice the change by polling.
        zq::IniFile::write(app.file(QStringLiteral("devices.ini")), QStringLiteral("Fingerprint"),
                           QStringLiteral("Press"), QStringLiteral("left thumb"));
        QTRY_COMPARE(templates.size(), 1);
        QCOMPARE(templates.at(0), SimulatedFingerprint::templateFor(QStringLiteral("left thumb")));
        // The engine removes the key once it has taken the press; left in place, it would be read
        // as a new press at the next poll.
        QVERIFY(!zq::IniFile(app.file(QStringLiteral("devices.ini")))
                     .contains(QStringLiteral("Fingerprint"), QStringLiteral("Press")));
        // Gives the poll time to come round again before the count is checked.
        QTest::qWait(700);
        QCOMPARE(templates.size(), 1);   // taken once

        // join waits only for the call to press. The capture is handled on this thread once its
        // event loop runs, hence the waiting compare below.
        std::thread([&fp] { fp.press(QStringLiteral("other")); }).join();
        QTRY_COMPARE(templates.size(), 2);
        QCOMPARE(threads, (QList<QThread *>{QThread::currentThread(), QThread::currentThread()}));
    }

    void factoryReplacesEngine()
    {
        QObject window;
        RecordingEngine *made = nullptr;
        // The lambda refers to the local variable made, so the old factory has to be back in place
        // before this method ends.
        auto old = zq::setFingerprintEngineFactory([&made](QObject *parent) {
            made = new RecordingEngine(parent);
            return made;
        });
        zq::FingerprintEngine *engine = zq::createFingerprintEngine(&window);
        QCOMPARE(engine, made);
        zq::setFingerprintEngineFactory(old);
        // With the old factory back, a new engine is a simulated one again.
        QVERIFY(qobject_cast<SimulatedFingerprint *>(zq::createFingerprintEngine(&window)));
    }
};

ZQ_TEST_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
