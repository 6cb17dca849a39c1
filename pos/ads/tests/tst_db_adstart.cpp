// The start screen opens the advertising screen at start only when the
// station asks for it, on the customers' monitor, and keeps it open beside
// itself; with the real media player, a video and a broken file in ADimage
// leave the till running. Runs with two offscreen monitors (see main).
#include "Clock.h"
#include "CustomerScreen.h"
#include "Db.h"
#include "FrmBaseAD.h"
#include "FrmMainKC.h"
#include "IniFile.h"
#include "Messenger.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillDM.h"
#include "TinyAvi.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::pos;

namespace {
struct QuietPlayer : AdVideoPlayer {
    QWidget *takeVideoWidget() override { return new QWidget; }
    void play(const QString &) override {}
    void stop() override {}
    int volume() const override { return 0; }
    void setVolume(int) override {}
};

// A station with the advertising screen ticked, started on the learning set.
struct Start {
    zqtest::TestAppDir dir;
    zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
    TDM dm;
    zqtest::RecordingMessenger rec;
    FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
    bool ok = false;

    explicit Start(const QString &check, const QString &adKeys = QString())
    {
        if (!t.ok() || !dir.copyFromBuild("language.ini") || !dir.copyFromBuild("PosSet.ini")
            || !dir.copyFromBuild("skins"))
            return;
        IniFile ini(dir.file("PosSet.ini"));
        ini.load();
        ini.setValue("KCset", "bsSkinCheckRadioBox7", check);
        for (const QString &kv : adKeys.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ini.setValue("KCset", kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        ok = ini.save();
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
    }
    ~Start()
    {
        CustomerScreen::maker() = nullptr;
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
    bool run(TFrmMainKC &frame)
    {
        frame.endProgram = [] {};
        frame.openDatabase = [this](Db &db, const QString &, QString *) { return db.open(t.params()); };
        // The till on the primary monitor, as a desktop places it.
        QScreen *primary = QGuiApplication::primaryScreen();
        frame.setScreen(primary);
        frame.move(primary->geometry().topLeft());
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame) || !frame.FormShow())
            return false;
        frame.Timer2->stop();
        return true;
    }
};
} // namespace

class TestAdStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void openedAtStart_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("opened");
        QTest::newRow("on") << "true" << true;
        QTest::newRow("off") << "false" << false;
        QTest::newRow("anything else is off") << "1" << false;
    }
    void openedAtStart()
    {
        QFETCH(QString, check);
        QFETCH(bool, opened);
        Start s(check);
        QVERIFY(s.ok);
        CustomerScreen::maker() = [&s]() -> QWidget * {
            return new TFrmBaseAD(s.dir.path(), std::make_unique<QuietPlayer>());
        };
        {
            TFrmMainKC frame(s.dm, s.clock);
            QVERIFY(s.run(frame));
            auto *ad = dynamic_cast<TFrmBaseAD *>(CustomerScreen::current());
            QCOMPARE(ad != nullptr, opened);
            if (ad) {
                QVERIFY(ad->isVisible());
                QVERIFY(!ad->isModal());
                // On the customers' monitor, never over the till.
                QTRY_COMPARE(ad->screen(), TFrmBaseAD::customerMonitor());
                QCOMPARE(frame.screen(), QGuiApplication::primaryScreen());
                QVERIFY(ad->screen() != frame.screen());
                QVERIFY(ad->screen()->geometry().contains(ad->geometry().center()));
            }
            QVERIFY(s.rec.messages.isEmpty());
        }
        // The screen ends with the program.
        QCOMPARE(CustomerScreen::current(), nullptr);
    }

    // The real player: a short video, then a file that is no video. The till
    // keeps running and the screen ends up with its pictures.
    void realPlayerWithABrokenFile()
    {
        Start s("true", "ADIndex=1\nADTime=1\n");
        QVERIFY(s.ok);
        QVERIFY(QDir().mkpath(s.dir.file("ADimage")));
        QVERIFY(adtest::writeTinyAvi(s.dir.file("ADimage/a.avi")));
        s.dir.writeFile("ADimage/b.avi", QByteArray(4096, '\x5a'));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(s.dir.file("ADimage/p.jpg"), "JPG"));
        CustomerScreen::maker() = [&s]() -> QWidget * { return new TFrmBaseAD(s.dir.path()); };
        {
            TFrmMainKC frame(s.dm, s.clock);
            QVERIFY(s.run(frame));
            auto *ad = dynamic_cast<TFrmBaseAD *>(CustomerScreen::current());
            QVERIFY(ad);
            QTRY_VERIFY_WITH_TIMEOUT(ad->videoFailed(), 20000);
            QVERIFY(ad->PageControl->isTabVisible(0));
            QCOMPARE(QFileInfo(ad->shownPicture()).fileName(), QString("p.jpg"));
            QVERIFY(frame.isVisible());
            QVERIFY(ad->isVisible());
        }
        QCOMPARE(CustomerScreen::current(), nullptr);
    }
};

// Two offscreen monitors: the till's and the customers'.
int main(int argc, char *argv[])
{
    if (zqtest::pgRequestedButMissing()) {
        std::fprintf(stdout, "SKIP: ZQ_TEST_PG names no PostgreSQL server\n");
        return 77;
    }
    QTemporaryFile screens(QDir::temp().filePath(QStringLiteral("zq-screens-XXXXXX.json")));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        if (!screens.open())
            return 1;
        screens.write(R"({"screens":[{"name":"one","x":0,"y":0,"width":1366,"height":768},)"
                      R"({"name":"two","x":1366,"y":0,"width":1024,"height":768}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    zq::core::BoxMessenger::useAsDefault();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestAdStart tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_db_adstart.moc"
