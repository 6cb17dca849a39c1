// A second start of a single-instance program: the running copy's window comes
// to the front (from the notification area or minimised); only a copy that does
// not answer leaves the second start with "程序已运行".
#include "Messenger.h"
#include "SecondStart.h"
#include "SingleInstance.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QStringList>
#include <QWidget>

using zq::SingleInstance;

namespace {
struct Told : zq::core::Messenger {
    QStringList infos;
    void error(const QString &text, const QString &) override { infos << text; }
    void info(const QString &text, const QString &) override { infos << text; }
    bool confirm(const QString &, const QString &) override { return false; }
};

QString uniqueName(const QString &tag)
{
    return QStringLiteral("zqtest-second-%1-%2").arg(tag).arg(QCoreApplication::applicationPid());
}
} // namespace

class TestSecondStart : public QObject {
    Q_OBJECT

private slots:
    void init() { zq::core::Messenger::install(&told); }
    void cleanup()
    {
        zq::core::Messenger::install(nullptr);
        told.infos.clear();
    }

    void runningWindowComesToFront_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("hidden in the notification area") << "hidden";
        QTest::newRow("minimised") << "minimised";
    }
    void runningWindowComesToFront()
    {
        QFETCH(QString, state);
        const QString name = uniqueName(state);
        SingleInstance first(name);
        QVERIFY(zq::widgets::startOnce(first));
        QWidget window;
        zq::widgets::comeToFrontOnSecondStart(first, &window);
        if (state == QLatin1String("minimised")) {
            window.showMinimized();
            QTRY_VERIFY(window.isMinimized());
        }

        SingleInstance second(name);
        QVERIFY(!zq::widgets::startOnce(second));
        QTRY_VERIFY(window.isVisible());
        QTRY_VERIFY(!window.isMinimized());
        QVERIFY(told.infos.isEmpty());
    }

    void copyThatDoesNotAnswer()
    {
        const QString name = uniqueName(QStringLiteral("mute"));
        // The lock is held, but nobody listens (a copy still starting, or hung).
        QLockFile held(SingleInstance::lockFilePath(name));
        QVERIFY(held.tryLock(0));
        SingleInstance second(name);
        QVERIFY(!zq::widgets::startOnce(second));
        QCOMPARE(told.infos, QStringList{QStringLiteral("程序已运行")});
    }

private:
    Told told;
};

ZQ_TEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
