// Kitchen slips: the bytes (GBK, widths in bytes, CR LF, the empty lines after
// the slip) and their way to the port named in the settings, read back from a
// pseudo-terminal.
#include "Gbk.h"
#include "KitchenSlip.h"
#include "MonitorCompletion.h"
#include "MonitorFixture.h"
#include "Ports.h"
#include "PtyPair.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::monitor;
using montest::Shop;

namespace {
// Expected text stays readable in the tests and is turned into GBK bytes here, since widths count
// bytes: 张三 is two characters but four bytes.
QByteArray g(const QString &text)
{
    return gbk::encode(text);
}
} // namespace

class TestSlip : public QObject {
    Q_OBJECT
private slots:
    // The rows pin two rules. The cook's name is padded on the left to five bytes: 张三 takes four
    // and gets one space, Li takes two and gets three, 欧阳小明 takes eight and is not cut. The number
    // of empty lines is printRow + 1 but not below zero: 0 gives 1, 10 gives 11, -1 and -5 give 0.
    void bytes_data()
    {
        QTest::addColumn<QString>("cook");
        QTest::addColumn<int>("printRow");
        QTest::addColumn<QByteArray>("cookField");
        QTest::addColumn<int>("emptyLines");
        QTest::newRow("two characters padded to 5 bytes") << "张三" << 0 << QByteArray(" ") + g("张三") << 1;
        QTest::newRow("ascii padded") << "Li" << 2 << QByteArray("   Li") << 3;
        QTest::newRow("longer kept whole") << "欧阳小明" << 10 << g("欧阳小明") << 11;
        QTest::newRow("no cook") << "" << -1 << QByteArray("     ") << 0;
        QTest::newRow("negative rows") << "王五" << -5 << QByteArray(" ") + g("王五") << 0;
    }
    void bytes()
    {
        QFETCH(QString, cook);
        QFETCH(int, printRow);
        QFETCH(QByteArray, cookField);
        QFETCH(int, emptyLines);
        const SlipData slip{"A08", cook, "鱼香肉丝", "微辣"};
        // The last text line ends with its own CR LF, so emptyLines counts just the blank lines
        // after it.
        const QByteArray expected = g("房 台 号: A08") + g("  厨师: ") + cookField + "\r\n" + g("出品部门:  热菜") + "\r\n"
            + g("出品名称:  鱼香肉丝(微辣)") + "\r\n" + QByteArray("\r\n").repeated(emptyLines);
        QCOMPARE(slipBytes(slip, "热菜", printRow), expected);
    }

    // The monitor's port names map as the drawer's, one ports.ini for both.
    void ports_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::newRow("LTP1") << "LTP1" << "/dev/lp0";
        // The ini marker is replaced in ports() by the path written to ports.ini; both spellings,
        // LTP2 and LPT2, must find the one lpt2 entry.
        QTest::newRow("LTP2 from ports.ini") << "LTP2" << "<ini>";
        QTest::newRow("LPT2 from ports.ini") << "LPT2" << "<ini>";
        QTest::newRow("Com1") << "Com1" << "/dev/ttyS0";
        QTest::newRow("Com2") << "Com2" << "/dev/ttyS1";
        QTest::newRow("COM3") << "COM3" << "/dev/ttyS2";
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("no port") << "USB" << "";
    }
    void ports()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        zqtest::TestAppDir dir;
        dir.writeFile("ports.ini", "[ports]\nlpt2=/tmp/second\n");
        QCOMPARE(ports::deviceFor(dir.path(), port), device == "<ini>" ? QString("/tmp/second") : device);
    }

    // A completed dish's slip arrives whole on the serial port; a station that
    // does not print sends nothing; a port that cannot be opened is reported.
    void printsOnThePort()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        zqtest::PtyPair pty;
        QVERIFY2(pty.ok(), qPrintable(pty.error()));
        // The key is upper case here and lower case in ports(), while the setting says Com2, so
        // the lookup must not depend on case.
        shop.dir.writeFile("ports.ini", "[ports]\nCOM2=" + pty.portPath().toUtf8() + "\n");
        const qint64 k = shop.department("热菜");
        const qint64 l = shop.line(shop.bill("B1", "VIP号包房甲乙"), shop.dish(k, "鱼"), "鱼", "1,0,0,0", 0, 0, "清蒸");
        // The dish is confirmed first because printKitchenSlip is given no cook: the 张三 expected
        // below has to come from the line.
        QVERIFY(confirmDish(shop.db(), l, "张三").completed());

        MonitorSettings s = Shop::kitchen(k);
        s.departmentCaption = "热菜";
        s.printPort = "Com2";
        s.printRow = 1;
        // Printing is off while the port already works, so the silence comes from the setting. The
        // empty message tells this case from a failed print.
        s.print = false;
        SlipResult off = printKitchenSlip(shop.db(), shop.dir.path(), s, l);
        QVERIFY(!off.printed);
        QVERIFY(off.message.isEmpty());
        QVERIFY(pty.readAll(200).isEmpty());

        s.print = true;
        const SlipResult on = printKitchenSlip(shop.db(), shop.dir.path(), s, l);
        QVERIFY2(on.printed, qPrintable(on.message));
        // bytes() checks slipBytes itself; here it supplies the reference for what travels through
        // the port.
        const QByteArray expected = slipBytes({"VIP号包房甲乙", "张三", "鱼", "清蒸"}, "热菜", 1);
        QCOMPARE(pty.read(int(expected.size())), expected);

        s.printPort = "LTP2";
        shop.dir.writeFile("ports.ini", "[ports]\nLPT2=/dev/zq-no-such-port\n");
        const SlipResult missing = printKitchenSlip(shop.db(), shop.dir.path(), s, l, 1000);
        QVERIFY(!missing.printed);
        QCOMPARE(missing.message, QString("无法送出数据打印"));
    }
};

ZQ_TEST_MAIN(TestSlip)
#include "tst_db_slip.moc"
