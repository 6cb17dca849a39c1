// Payment amounts as typed, the card amount of a bill, and the cash drawer
// through the port layer (a plain file stands in for the printer port, a FIFO
// nobody reads for a printer that does not answer).
#include "CheckoutClose.h"
#include "DbValues.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zq;
using namespace zq::dinein;

namespace {

constexpr auto M = &zqtest::money;

} // namespace

class TestCheckoutClose : public QObject {
    Q_OBJECT

private slots:
    void enterAmount_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("yTotal");
        QTest::addColumn<QString>("pTotal");

        QTest::newRow("6.8 x 10") << "6.8" << "10" << true << "10" << "68";
        QTest::newRow("half a cent goes up") << "1" << "0.125" << true << "0.125" << "0.13";
        QTest::newRow("below half a cent") << "6.8" << "0.0007" << true << "0.0007" << "0";
        // 6.8 x 0.0125 = 0.085 exactly: half up to 0.09, not to even.
        QTest::newRow("exact product, one rounding") << "6.8" << "0.0125" << true << "0.0125" << "0.09";
        QTest::newRow("negative, half away from zero") << "1" << "-0.125" << true << "-0.125" << "-0.13";
        QTest::newRow("blanks around") << "1" << " 12.5 " << true << "12.5" << "12.5";
        QTest::newRow("not a number") << "1" << "12a" << false << "" << "";
        QTest::newRow("empty") << "1" << "" << false << "" << "";
    }

    void enterAmount()
    {
        QFETCH(QString, rate);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, yTotal);
        QFETCH(QString, pTotal);

        PaymentRow row;
        row.rate = M(rate);
        row.yTotal = M("1");
        row.pTotal = M("2");
        row.remark = QStringLiteral("old");
        QCOMPARE(CheckoutClose::EnterAmount(row, text, QStringLiteral("V1")), accepted);
        if (!accepted) {
            QCOMPARE(row.yTotal, M("1"));
            QCOMPARE(row.pTotal, M("2"));
            QCOMPARE(row.remark, QString("old"));
            return;
        }
        QCOMPARE(row.yTotal, M(yTotal));
        QCOMPARE(row.pTotal, M(pTotal));
        QCOMPARE(row.remark, QString("V1"));
    }

    void receivedAndCleared()
    {
        QVector<PaymentRow> rows(3);
        QVERIFY(CheckoutClose::EnterAmount(rows[0], "10"));
        rows[1].rate = M("6.8");
        QVERIFY(CheckoutClose::EnterAmount(rows[1], "10"));
        QVERIFY(CheckoutClose::EnterAmount(rows[2], "2.5", "V1"));
        QCOMPARE(CheckoutClose::Received(rows), M("80.5"));
        CheckoutClose::ClearAmounts(rows);
        QCOMPARE(CheckoutClose::Received(rows), Money());
        for (const auto &r : rows) {
            QCOMPARE(r.yTotal, Money());
            QVERIFY(r.remark.isEmpty()); // a cleared card row pays nothing by card
        }
    }

    void cardAmount_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("below");
        QTest::newRow("enough") << "500" << "98" << "98" << false;
        QTest::newRow("exactly") << "98" << "98" << "98" << false;
        QTest::newRow("short") << "60" << "98" << "60" << true;
        QTest::newRow("empty card") << "0" << "98" << "0" << true;
        QTest::newRow("overdrawn card") << "-5" << "98" << "0" << true;
        QTest::newRow("coupons above the bill") << "100" << "-3" << "0" << false;
    }

    void cardAmount()
    {
        QFETCH(QString, balance);
        QFETCH(QString, receivable);
        QFETCH(QString, amount);
        QFETCH(bool, below);
        bool isBelow = !below;
        QCOMPARE(CheckoutClose::CardAmount(M(balance), M(receivable), &isBelow), M(amount));
        QCOMPARE(isBelow, below);
    }

    void portDevice()
    {
        zqtest::TestAppDir dir;
        QCOMPARE(CashDrawer::PortDevice(dir.path(), "LPT1"), QString("/dev/lp0"));
        QCOMPARE(CashDrawer::PortDevice(dir.path(), "COM3"), QString("/dev/ttyS2"));
        dir.writeFile("ports.ini", "[ports]\nLPT1=/tmp/drawer\n");
        QCOMPARE(CashDrawer::PortDevice(dir.path(), "LPT1"), QString("/tmp/drawer"));
        QCOMPARE(CashDrawer::PortDevice(dir.path(), "LPT2"), QString("/dev/lp1"));
    }

    void drawerPulse()
    {
        zqtest::TestAppDir dir;
        const QString port = dir.file("lpt1.out");
        dir.writeFile("ports.ini", "[ports]\nLPT1=" + port.toUtf8() + "\n");
        QString message = QStringLiteral("stale");
        QVERIFY(CashDrawer::Open(dir.path(), QStringLiteral("有钱箱接打印机"), QString(), &message));
        QVERIFY(message.isEmpty());
        QCOMPARE(dir.readFile("lpt1.out"), QByteArray("\x1B\x70\x00\x3C\xF0", 5));
    }

    void drawerPortFails_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot open") << "/nonexistent-dir/lp0" << "无法打开数据端口:LPT1";
        // A missing device is a missing port: it must not be made into a file.
        QTest::newRow("no such device") << "/dev/zq-no-such-lp" << "无法打开数据端口:LPT1";
        if (QFile::exists("/dev/full"))
            QTest::newRow("cannot write") << "/dev/full" << "无法数据";
    }

    void drawerPortFails()
    {
        QFETCH(QString, device);
        QFETCH(QString, message);
        zqtest::TestAppDir dir;
        dir.writeFile("ports.ini", "[ports]\nLPT1=" + device.toUtf8() + "\n");
        QString got;
        QVERIFY(!CashDrawer::Open(dir.path(), QStringLiteral("有钱箱接打印机"), QString(), &got));
        QCOMPARE(got, message);
        QVERIFY(device == QLatin1String("/dev/full") || !QFile::exists(device));
    }

    // A port that does not answer holds the caller for the time-out only, and
    // its timers keep running meanwhile; a second pulse is refused at once while
    // the first still hangs; the pulse given up never reaches the port when it
    // wakes up later; and once it is through, the port works again.
    void drawerPortStuck()
    {
        zqtest::TestAppDir dir;
        const QString fifo = dir.file("lpt1.fifo");
        const QByteArray fifoPath = QFile::encodeName(fifo);
        QVERIFY(::mkfifo(fifoPath.constData(), 0600) == 0);
        dir.writeFile("ports.ini", "[ports]\nLPT1=" + fifoPath + "\n");
        const QString mode = QStringLiteral("有钱箱接打印机");

        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();
        QElapsedTimer waited;
        waited.start();
        QString got;
        QVERIFY(!CashDrawer::Open(dir.path(), mode, QString(), &got, 400));
        const qint64 first = waited.elapsed();
        timer.stop();
        QCOMPARE(got, QStringLiteral("数据端口没有响应:LPT1"));
        QVERIFY2(first >= 350 && first < 3000, qPrintable(QString::number(first)));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));

        waited.restart();
        got.clear();
        QVERIFY(!CashDrawer::Open(dir.path(), mode, QString(), &got, 5000));
        QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(got, QStringLiteral("数据端口没有响应:LPT1"));

        // The port wakes up: the hanging pulse gets it open, but writes nothing.
        const int reader = ::open(fifoPath.constData(), O_RDONLY);
        QVERIFY(reader >= 0);
        char buffer[16];
        ssize_t n;
        do {
            n = ::read(reader, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        ::close(reader);
        QCOMPARE(int(n), 0);

        // Working again: a reader takes the next pulse whole.
        QByteArray received;
        std::thread port([&] {
            const int fd = ::open(fifoPath.constData(), O_RDONLY);
            if (fd < 0)
                return;
            char b[16];
            ssize_t r;
            while ((r = ::read(fd, b, sizeof b)) > 0 || (r < 0 && errno == EINTR))
                if (r > 0)
                    received.append(b, int(r));
            ::close(fd);
        });
        bool written = false;
        QDeadlineTimer deadline(5000);
        while (!written && !deadline.hasExpired()) {
            written = CashDrawer::Open(dir.path(), mode, QString(), &got, 2000);
            if (!written)
                QThread::msleep(20); // the hanging pulse may still be finishing
        }
        port.join();
        QVERIFY2(written, qPrintable(got));
        QCOMPARE(received, QByteArray("\x1B\x70\x00\x3C\xF0", 5));
    }

    // Other settings touch no port and start nothing.
    void drawerOtherModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("none") << "无";
        QTest::newRow("empty") << "";
        QTest::newRow("program without a file") << "外部程序";
    }

    void drawerOtherModes()
    {
        QFETCH(QString, mode);
        zqtest::TestAppDir dir;
        const QString port = dir.file("lpt1.out");
        dir.writeFile("ports.ini", "[ports]\nLPT1=" + port.toUtf8() + "\n");
        QString message;
        QVERIFY(CashDrawer::Open(dir.path(), mode, QString(), &message));
        QVERIFY(message.isEmpty());
        QVERIFY(!QFile::exists(port));
    }

    // The setting is the program itself: a path with a blank and a shell
    // character is started as it stands, without a shell.
    void drawerProgram()
    {
        zqtest::TestAppDir dir;
        const QString marker = dir.file("started");
        const QString program = dir.file("open drawer;x.sh");
        dir.writeFile("open drawer;x.sh", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(CashDrawer::Open(dir.path(), QStringLiteral("外部程序"), program));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        QVERIFY(!CashDrawer::Open(dir.path(), QStringLiteral("外部程序"), dir.file("missing")));
    }
};

ZQ_TEST_MAIN(TestCheckoutClose)
#include "tst_checkoutclose.moc"
