// Without a reader the libfprint engine answers "no device" and stays silent,
// so a window that holds it still opens.
#include "LibfprintEngine.h"
#include "ZqTest.h"

#include <QSignalSpy>

namespace {
const bool qtWithoutGlib = qputenv("QT_NO_GLIB", "1");
}

class TestLibfprintNoReader : public QObject {
    Q_OBJECT

private slots:
    void noReader()
    {
        qunsetenv("FP_VIRTUAL_DEVICE");
        qunsetenv("FP_VIRTUAL_DEVICE_STORAGE");
        qunsetenv("FP_VIRTUAL_IMAGE");
        zq::LibfprintEngine engine(nullptr, QStringLiteral("no such reader"));
        QSignalSpy captured(&engine, &zq::LibfprintEngine::captured);
        QSignalSpy enrolled(&engine, &zq::LibfprintEngine::enrolled);
        QCOMPARE(engine.initEngine(), zq::LibfprintEngine::NoDevice);
        engine.beginEnroll();
        QVERIFY(!engine.isRegister());
        QTest::qWait(200);
        QCOMPARE(captured.count() + enrolled.count(), 0);
    }
};

ZQ_TEST_MAIN(TestLibfprintNoReader)
#include "tst_libfprintnoreader.moc"
