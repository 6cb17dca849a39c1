// The customer display: the bytes each model puts on its serial port, read back
// through a pseudo-terminal pair; the upper line of the LCD model cut at 20 GBK
// bytes; WAKE only before the first text after opening; the port's speed; and
// failures that come back as results and log lines, never stopping the caller.
#include "CustomerDisplay.h"
#include "ErrorLog.h"
#include "Gbk.h"
#include "PtyPair.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace zq;
using namespace zq::pos;
namespace B = zq::pos::DisplayBytes;

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

QByteArray g(const QString &s)
{
    return gbk::encode(s);
}

QByteArray lineA(const QString &s)
{
    return B::LineA + g(s) + B::Cr;
}

QByteArray lineB(const QString &s)
{
    return B::LineB + g(s) + B::Cr;
}

// A program folder whose COM1 is one end of a pseudo-terminal pair.
struct Station {
    zqtest::TestAppDir dir;
    zqtest::PtyPair pty;
    Station() { dir.writeFile("ports.ini", "[ports]\nCOM1=" + pty.portPath().toUtf8() + "\n"); }
};

// What arrives on the pair: as many bytes as expected, then anything more
// that follows at once.
QByteArray take(zqtest::PtyPair &pty, const QByteArray &expected)
{
    QByteArray got = expected.isEmpty() ? QByteArray() : pty.read(int(expected.size()));
    return got + pty.readAll(expected.isEmpty() ? 300 : 100);
}

// Output speed of the pseudo-terminal as the display port left it.
speed_t portSpeed(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    termios t{};
    const speed_t s = ::tcgetattr(fd, &t) == 0 ? ::cfgetospeed(&t) : 0;
    ::close(fd);
    return s;
}

} // namespace

class TestCustomerDisplay : public QObject {
    Q_OBJECT
private slots:
    void amounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << "12.00";
        QTest::newRow("below one") << "0.5" << ".50";
        QTest::newRow("zero") << "0" << ".00";
        QTest::newRow("negative below one") << "-0.5" << "-.50";
        QTest::newRow("four decimals rounded") << "3.3350" << "3.34";
        QTest::newRow("not a number") << "abc" << "abc";
        QTest::newRow("empty") << "" << "";
    }

    void amounts()
    {
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QCOMPARE(CustomerDisplay::formatAmount(amount), shown);
    }

    void portNames_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("port");
        QTest::newRow("empty is the first") << "" << "COM1";
        QTest::newRow("0") << "0" << "COM1";
        QTest::newRow("3") << "3" << "COM4";
        QTest::newRow("4 is no port") << "4" << "";
        QTest::newRow("negative") << "-1" << "";
        QTest::newRow("text") << "COM2" << "";
    }

    void portNames()
    {
        QFETCH(QString, setting);
        QFETCH(QString, port);
        QCOMPARE(CustomerDisplay::portName(setting), port);
    }

    // What the set-up puts on the port; the drivers that hold their port keep
    // it at the model's speed (the others give the port back as they found it).
    void openBytes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("baud");
        QTest::newRow("1 LED") << "1" << B::Init << 2400;
        QTest::newRow("2 VFD") << "2" << B::Init << 2400;
        QTest::newRow("3 raw driver") << "3" << QByteArray() << 2400;
        QTest::newRow("4 file display") << "4" << B::Init << 9600;
        QTest::newRow("5 lamps") << "5" << B::Init << 2400;
        QTest::newRow("6 two lines") << "6" << B::Clear + lineA("欢迎光临...") + lineB("0.00") << 9600;
        QTest::newRow("7 English") << "7" << B::Init << 9600;
        QTest::newRow("8 lamps") << "8" << B::Init << 2400;
        QTest::newRow("9 LCD") << "9"
                                << B::Clear + B::cursor(2, 1) + g("--欢迎光临--") + B::cursor(2, 2) + "0.00"
                                << 9600;
    }

    void openBytes()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, bytes);
        QFETCH(int, baud);
        Station s;
        QVERIFY2(s.pty.ok(), qPrintable(s.pty.error()));
        CustomerDisplay d(s.dir.path(), model, "0");
        const DeviceResult r = d.open();
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(take(s.pty, bytes), bytes);
        if (model == "3" || model == "6" || model == "9")
            QCOMPARE(portSpeed(s.pty.portPath()), baud == 2400 ? speed_t(B2400) : speed_t(B9600));
    }

    // One text per model after the set-up: caption and amount, the first line's
    // caption and amount.
    void showBytes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("call");
        QTest::addColumn<QByteArray>("bytes");
        const QStringList dish{"合计:", "12", "5", "可乐"};
        const QStringList change{"找赎:", "3.5", "", "欢迎光临"};
        QTest::newRow("1 first text wakes") << "1" << dish << B::Wake + B::Init + B::Clear + lineA("12.00");
        QTest::newRow("2 first text wakes") << "2" << change << B::Wake + B::Init + B::Clear + lineA("3.50");
        QTest::newRow("other model as 1") << "12" << dish << B::Wake + B::Init + B::Clear + lineA("12.00");
        QTest::newRow("3 total lamp") << "3" << dish << B::lamp(2) + lineA("12.00");
        QTest::newRow("3 subtotal lamp") << "3" << QStringList{"小计:", "0.5", "", "欢迎光临"}
                                         << B::lamp(2) + lineA(".50");
        QTest::newRow("5 total lamp") << "5" << dish << B::Init + B::Clear + lineA("12.00") + B::lamp(2);
        QTest::newRow("5 no subtotal lamp") << "5" << QStringList{"小计:", "1", "", "欢迎光临"}
                                            << B::Init + B::Clear + lineA("1.00");
        QTest::newRow("8 paid lamp") << "8" << QStringList{"实收:", "20", "", "欢迎光临"}
                                     << B::Init + B::Clear + lineA("20.00") + B::lamp(3);
        QTest::newRow("8 change lamp") << "8" << change << B::Init + B::Clear + lineA("3.50") + B::lamp(4);
        QTest::newRow("8 unit price lamp") << "8" << QStringList{"单价:", "5", "", ""}
                                           << B::Init + B::Clear + lineA("5.00") + B::lamp(1);
        QTest::newRow("6 both lines") << "6" << dish << lineA("可乐5") + lineB("合计:12.00");
        QTest::newRow("7 dish") << "7" << dish << B::Clear + lineA("Price: 5") + lineB("Total: 12.00");
        QTest::newRow("7 change") << "7" << change << B::Clear + lineA("Wellcome....") + lineB("Return: 3.50");
        QTest::newRow("7 paid") << "7" << QStringList{"实收:", "50", "", "欢迎光临"}
                                << B::Clear + lineA("Wellcome....") + lineB("Gath: 50.00");
        QTest::newRow("9 short name") << "9" << dish
                                      << B::Clear + B::cursor(1, 1) + g("可乐￥5") + B::cursor(2, 2) + g("合计:12.00");
        // 18 bytes of name + "￥" fill the 20 bytes: the price is cut off.
        QTest::newRow("9 long name") << "9" << QStringList{"合计:", "25", "25", "宫保鸡丁盖浇饭大份"}
                                     << B::Clear + B::cursor(1, 1) + g("宫保鸡丁盖浇饭大份￥") + B::cursor(2, 2)
                                            + g("合计:25.00");
        // 19 bytes of name: "￥" would cross the limit and is left out whole.
        QTest::newRow("9 no half character") << "9" << QStringList{"合计:", "25", "25", "A宫保鸡丁盖浇饭大份"}
                                             << B::Clear + B::cursor(1, 1) + g("A宫保鸡丁盖浇饭大份") + B::cursor(2, 2)
                                                    + g("合计:25.00");
        QTest::newRow("0 nothing") << "0" << dish << QByteArray();
        QTest::newRow("no model index: nothing") << "KMonitor" << dish << QByteArray();
        QTest::newRow("4 nothing on the port") << "4" << dish << QByteArray();
    }

    void showBytes()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, call);
        QFETCH(QByteArray, bytes);
        Station s;
        QVERIFY2(s.pty.ok(), qPrintable(s.pty.error()));
        CustomerDisplay d(s.dir.path(), model, "0");
        QStringList heard;
        d.setListener([&heard](const QString &c, const QString &a) { heard << c + a; });
        QVERIFY(d.open().ok);
        s.pty.readAll(200);
        const DeviceResult r = d.show(call[0], call[1], call[2], call[3]);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(take(s.pty, bytes), bytes);
        QCOMPARE(heard, QStringList{call[0] + CustomerDisplay::formatAmount(call[1])});
    }

    // The file display gets INIT and CLEAR in the file "com" of the program folder.
    void fileDisplay()
    {
        Station s;
        CustomerDisplay d(s.dir.path(), "4", "0");
        QVERIFY(d.open().ok);
        QVERIFY(!d.initialised());
        QVERIFY(d.showTotal(Money::fromInt(8)).ok);
        QCOMPARE(s.dir.readFile("com"), B::Init + B::Clear);
        QVERIFY(d.initialised());
    }

    // WAKE goes out before the first text only, until the screen opens again;
    // the bill screen's callers send their captions.
    void wakeOnce()
    {
        Station s;
        QVERIFY2(s.pty.ok(), qPrintable(s.pty.error()));
        CustomerDisplay d(s.dir.path(), "1", "0");
        QVERIFY(d.open().ok);
        s.pty.readAll(200);
        QVERIFY(d.showTotalAndLine(Money::fromInt(12), "可乐", Money::fromInt(5)).ok);
        QCOMPARE(s.pty.readAll(300), B::Wake + B::Init + B::Clear + lineA("12.00"));
        QVERIFY(d.showPaid(Money::fromInt(20)).ok);
        QCOMPARE(s.pty.readAll(300), B::Clear + lineA("20.00"));
        QVERIFY(d.open().ok);
        s.pty.readAll(200);
        QVERIFY(d.showChange(Money::fromRaw(80000)).ok);
        QCOMPARE(s.pty.readAll(300), B::Wake + B::Init + B::Clear + lineA("8.00"));
    }

    // The LCD is cleared when the screen closes and lets go of its port.
    void lcdClose()
    {
        Station s;
        QVERIFY2(s.pty.ok(), qPrintable(s.pty.error()));
        CustomerDisplay d(s.dir.path(), "9", "0");
        QVERIFY(d.open().ok);
        s.pty.readAll(200);
        QVERIFY(d.close().ok);
        QCOMPARE(take(s.pty, B::Clear), B::Clear);
        const DeviceResult after = d.show("合计:", "1", "", "欢迎光临");
        QVERIFY(!after.ok);
    }

    // A missing port: the set-up says so once, every later text fails quickly
    // with a log line, and nothing is thrown at the caller.
    void missingPort_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("openMessage");
        QTest::newRow("own protocol") << "1" << "0" << "无法打开串口";
        QTest::newRow("English") << "7" << "0" << "无法打开串口";
        QTest::newRow("raw driver") << "3" << "0" << "无法打开连接客显串口";
        QTest::newRow("two-line driver") << "6" << "0" << "无法打开连接客显串口";
        QTest::newRow("LCD") << "9" << "0" << "无法打开连接客显串口";
        QTest::newRow("LCD without port") << "9" << "5" << "无法打开连接客显串口";
    }

    void missingPort()
    {
        QFETCH(QString, model);
        QFETCH(QString, port);
        QFETCH(QString, openMessage);
        zqtest::TestAppDir dir;
        dir.writeFile("ports.ini", "[ports]\nCOM1=/dev/zq-no-such-tty\n");
        CustomerDisplay d(dir.path(), model, port);
        const DeviceResult opened = d.open();
        QVERIFY(!opened.ok);
        QCOMPARE(opened.message, openMessage);
        QElapsedTimer t;
        t.start();
        const DeviceResult shown = d.showTotalAndLine(Money::fromInt(3), "茶", Money::fromInt(3));
        QVERIFY(!shown.ok);
        QVERIFY(!shown.message.isEmpty());
        QVERIFY(t.elapsed() < 2000);
        const QString log = QString::fromUtf8(dir.readFile("errorlog.ini"));
        QVERIFY2(log.contains("[SnaptillLog]") && log.contains(openMessage), qPrintable(log));
        QVERIFY(!QFile::exists("/dev/zq-no-such-tty"));
    }
};

ZQ_TEST_MAIN(TestCustomerDisplay)
#include "tst_customerdisplay.moc"
