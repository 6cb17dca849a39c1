// The bill screen's takeaway side: the telephone box's calls show the caller's
// last name, "送餐" stores the bill unpaid through the address form (plate or
// "送餐" in X_ID), an empty bill opens dispatch and settlement.
#include "BillScreenFixture.h"
#include "DeliveryForms.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocalSocket>

#include <thread>

using namespace zq::pos;
using billtest::Screen;
using billtest::Station;

namespace {

void sendLines(const QString &socket, const QList<QByteArray> &lines)
{
    std::thread writer([&] {
        QLocalSocket s;
        s.connectToServer(socket);
        if (!s.waitForConnected(5000))
            return;
        for (const QByteArray &l : lines)
            s.write(l);
        s.flush();
        s.waitForBytesWritten(5000);
        s.disconnectFromServer();
    });
    writer.join();
}

bool storeDelivery(Station &s, const QString &number, const QString &phone, const QString &name)
{
    PosBill b;
    b.hasHead = true;
    b.head.BNo = number;
    PosBillLine l;
    l.C_ID = QStringLiteral("X");
    l.C_Name = QStringLiteral("X");
    b.lines << l;
    DeliveryContext c;
    c.appPath = s.dir.path();
    return DeliveryOrders::SaveDeliveryOrder(s.t.db(), s.clock, b, c, name, QStringLiteral("地址"), phone).stored();
}

} // namespace

class TestBillScreenDelivery : public QObject {
    Q_OBJECT

private slots:
    void callerEvents()
    {
        Station s;
        QVERIFY(s.ok);
        const QString socket = QStringLiteral("zq-billscreen-caller-%1").arg(QCoreApplication::applicationPid());
        s.dir.writeFile("devices.ini", ("[CallerId]\nSocket=" + socket + "\n").toUtf8());
        QVERIFY(storeDelivery(s, "SC1", "13800000001", "李女士"));
        QVERIFY(storeDelivery(s, "SC2", "13800000001", "王先生"));
        Screen sc(s);

        sendLines(socket, {"5\t11\t0\t0\t0\t0\n", "5\t21\t13800000001\tA\tB\t0\n", "5\t22\t#\t0\t0\t0\n"});
        QTRY_COMPARE(sc.form.bsSkinStatusPanel3->text(), QString("UBOX_HANDLE->5++eventID->22+35+0+0+0"));
        QCOMPARE(sc.form.bsSkinEdit1->text(), QString("13800000001"));
        QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString("王先生"));

        // A new number empties the name.
        sendLines(socket, {"5\t21\t13912345678\t\t\t0\n"});
        QTRY_COMPARE(sc.form.bsSkinEdit1->text(), QString("13912345678"));
        QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString());
        // Typed by hand: the same look-up.
        sc.form.bsSkinEdit1->setText("13800000001");
        QCOMPARE(sc.form.bsSkinStatusPanel4->text(), QString("王先生"));
    }

    void deliveryThroughAddressForm_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("xId");
        QTest::newRow("no plate") << "" << "送餐";
        QTest::newRow("plate 18") << "18" << "18";
    }
    void deliveryThroughAddressForm()
    {
        QFETCH(QString, plate);
        QFETCH(QString, xId);
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        sc.form.bsSkinEdit1->setText("13600000000");
        QVERIFY(sc.touch("0101"));
        QVERIFY(sc.touch("0105"));
        const zq::Money total = sc.model().receivable();
        QVERIFY(total.sign() > 0);
        sc.form.Edit2->setText(plate);
        bool shown = false;
        zqtest::whenModal<TFrmBaseSongCan>([&](TFrmBaseSongCan *f) {
            shown = f->Edit1->text() == QLatin1String("13600000000");
            f->Edit2->setText("滨江花园5栋");
            f->Edit3->setText("周先生");
            f->btnOk->click();
        });
        sc.form.sbtSongCan->click();
        QVERIFY(shown);
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join('|')));
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFSongCan WHERE Tel = '13600000000' AND CName = '周先生'"), 1);
        const auto h = s.t.db().firstRow("SELECT X_ID, isFinish, Total, XFTotal FROM XFMaster WHERE Aut_ID ="
                                         " (SELECT XFMasterAut_ID FROM XFSongCan WHERE Tel = '13600000000')");
        QVERIFY(h && !h->isEmpty());
        QCOMPARE(h->value(0).toString(), xId);
        QCOMPARE(h->value(1).toInt(), 0);
        QCOMPARE(zq::Money::fromDb(h->value(2)), total);
        QCOMPARE(zq::Money::fromDb(h->value(3)), total);
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID ="
                             " (SELECT XFMasterAut_ID FROM XFSongCan WHERE Tel = '13600000000')"),
                 0);
        QVERIFY(sc.model().bill().lines.isEmpty());
        QCOMPARE(sc.form.bsSkinEdit1->text(), QString());
    }

    void emptyBillOpensDispatch()
    {
        Station s;
        QVERIFY(s.ok);
        Screen sc(s);
        bool opened = false;
        zqtest::whenModal<TFrmBaseSongCanJS>([&](TFrmBaseSongCanJS *f) {
            opened = true;
            f->btnExit->click();
        });
        sc.form.sbtSongCan->click();
        QVERIFY(opened);
    }

    void withoutPaymentRightRefused()
    {
        Station s;
        QVERIFY(s.ok);
        s.pub->PosRight = 1;
        Screen sc(s);
        QVERIFY(sc.touch("0101"));
        sc.form.sbtSongCan->click();
        QCOMPARE(s.told, QStringList{"你没有操作此功能的权限！"});
        QCOMPARE(s.scalarInt("SELECT COUNT(*) FROM XFSongCan"), 0);
    }
};

ZQ_TEST_MAIN(TestBillScreenDelivery)
#include "tst_db_billscreendelivery.moc"
