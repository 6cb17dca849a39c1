// The simulated telephone box: events written to its socket from another
// thread reach the receiver on the GUI thread, queued, in order; lines that are
// no event are dropped; no socket configured means no box.
#include "CallerId.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QThread>

#include <thread>

using zq::CallerEvent;
using zq::SimulatedCallerId;


// Tests the simulated box on two levels: single lines go straight into the static parser, and a
// whole stream goes through a local socket into an open box. The parser test is table-driven, each
// row giving a raw line and the event expected from it. The stream test names its socket in
// devices.ini before it opens the box, then compares what the receiver collected with lists
// computed by the same every-tenth rule the writer uses.
class TestCallerId : public QObject {
    Q_OBJECT

private slots:
    void parseLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("p1");
        QTest::addColumn<QString>("number");
        QTest::newRow("ring") << QByteArray("7\t11\t0\t0\t0\t0\n") << true << 7 << 11 << qint64(0) << "";
        // For event 21 the third field is text, so the number is expected in text[0] while p[0]
        // reads 0. The line ends in CR LF, and neither may stick to a field.
        QTest::newRow("caller number") << QByteArray("7\t21\t13800000001\t20260520\t1830\t0\r\n") << true << 7 << 21
                                       << qint64(0) << "13800000001";
        // A key event takes its key either as the character or as its decimal code: "#" gives 35,
        // and "53" in the next row gives the key '5'.
        QTest::newRow("key as typed") << QByteArray("7\t22\t#\n") << true << 7 << 22 << qint64('#') << "";
        QTest::newRow("key as code") << QByteArray("7\t22\t53\n") << true << 7 << 22 << qint64('5') << "";
        QTest::newRow("handle over 16 bits") << QByteArray("70000\t11\n") << false << 0 << 0 << qint64(0) << "";
        QTest::newRow("id not a number") << QByteArray("7\tring\n") << false << 0 << 0 << qint64(0) << "";
        QTest::newRow("text where a number goes") << QByteArray("7\t11\tabc\n") << false << 0 << 0 << qint64(0) << "";
        // Seven fields, one more than the six of a full line; the rows above show that fewer than
        // six are accepted.
        QTest::newRow("too many fields") << QByteArray("1\t2\t3\t4\t5\t6\t7\n") << false << 0 << 0 << qint64(0) << "";
        QTest::newRow("empty") << QByteArray("\n") << false << 0 << 0 << qint64(0) << "";
    }
    void parseLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        QFETCH(int, handle);
        QFETCH(int, id);
        QFETCH(qint64, p1);
        QFETCH(QString, number);
        CallerEvent e;
        QCOMPARE(SimulatedCallerId::parseLine(line, &e), ok);
        // For a refused line only the return value counts; the zeros in those rows are fillers and
        // are not compared.
        if (!ok)
            return;
        QCOMPARE(int(e.handle), handle);
        QCOMPARE(e.id, id);
        QCOMPARE(e.p[0], p1);
        QCOMPARE(e.text[0], number);
    }

    void noSocketNoBox()
    {
        zqtest::TestAppDir app;
        SimulatedCallerId box(app.path());
        QVERIFY(!box.open());
        QVERIFY(!box.isOpen());
        box.close();   // harmless
    }

    // Many events from a writer thread: all arrive on the GUI thread, in order,
    // a bad line among them dropped.
    void eventsFromAnotherThreadInOrder()
    {
        zqtest::TestAppDir app;
        // The process id keeps the socket names of two test runs at the same time apart.
        const QString name = QStringLiteral("zq-callerid-test-%1").arg(QCoreApplication::applicationPid());
        app.writeFile(QStringLiteral("devices.ini"), ("[CallerId]\nSocket=" + name + "\n").toUtf8());
        SimulatedCallerId box(app.path());
        QVERIFY(box.open());
        QList<int> ids;
        QStringList numbers;
        bool allOnGuiThread = true;
        connect(&box, &zq::CallerId::phoneEvent, this, [&](const CallerEvent &e) {
            allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
            // The writer puts its running number into the fourth field, which is p[1], so the ids
            // show both order and gaps.
            ids << int(e.p[1]);
            if (e.id == 21)
                numbers << e.text[0];
        });
        constexpr int kEvents = 200;
        std::thread writer([&] {
            QLocalSocket s;
            s.connectToServer(name);
            if (!s.waitForConnected(5000))
                return;
            for (int i = 0; i < kEvents; ++i) {
                // Sent just before event 50. Were it passed on as an event, ids would hold one
                // entry too many.
                if (i == 50)
                    s.write("not an event\n");
                // Events 0, 10, 20 and so on are caller numbers, the others plain rings. Event 30
                // sends the number 138000030, event 31 only its running number.
                const QByteArray line = i % 10 == 0
                    ? QByteArray("3\t21\t1380000") + QByteArray::number(i) + "\t" + QByteArray::number(i) + "\tx\n"
                    : QByteArray("3\t11\t0\t") + QByteArray::number(i) + "\n";
                s.write(line);
                if (i % 17 == 0)
                    s.flush();
            }
            s.flush();
            s.waitForBytesWritten(5000);
            s.disconnectFromServer();
        });
        // Queued events are delivered only while this thread runs its event loop, which the
        // waiting macro does.
        QTRY_COMPARE_WITH_TIMEOUT(int(ids.size()), kEvents, 10000);
        writer.join();
        QVERIFY(allOnGuiThread);
        QList<int> expected;
        QStringList expectedNumbers;
        for (int i = 0; i < kEvents; ++i) {
            // Event 21 carries its texts; its p2 is a text too and reads 0.
            expected << (i % 10 == 0 ? 0 : i);
            if (i % 10 == 0)
                expectedNumbers << QStringLiteral("1380000%1").arg(i);
        }
        QCOMPARE(ids, expected);
        QCOMPARE(numbers, expectedNumbers);
        QCOMPARE(int(box.lastHandle()), 3);
        box.close();
        QVERIFY(!box.isOpen());
    }
};

ZQ_TEST_MAIN(TestCallerId)
#include "tst_callerid.moc"
