// The start screen opens the advertising screen at start only when the
// station asks for it, and keeps it open beside itself.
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
#include "ZqTest.h"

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
} // namespace

class TestAdStart : public QObject {
    Q_OBJECT

private slots:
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
        zqtest::TestAppDir dir;
        zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
        QVERIFY(t.ok());
        QVERIFY(dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini") && dir.copyFromBuild("skins"));
        {
            IniFile ini(dir.file("PosSet.ini"));
            ini.load();
            ini.setValue("KCset", "bsSkinCheckRadioBox7", check);
            QVERIFY(ini.save());
        }
        TDM dm;
        zqtest::RecordingMessenger rec;
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
        FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
        CustomerScreen::maker() = [&dir]() -> QWidget * {
            return new TFrmBaseAD(dir.path(), std::make_unique<QuietPlayer>());
        };
        {
            TFrmMainKC frame(dm, clock);
            frame.endProgram = [] {};
            frame.openDatabase = [&t](Db &db, const QString &, QString *) { return db.open(t.params()); };
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QVERIFY(frame.FormShow());
            frame.Timer2->stop();
            auto *ad = dynamic_cast<TFrmBaseAD *>(CustomerScreen::current());
            QCOMPARE(ad != nullptr, opened);
            if (ad) {
                QVERIFY(ad->isVisible());
                QVERIFY(!ad->isModal());
            }
        }
        // The screen ends with the program.
        QCOMPARE(CustomerScreen::current(), nullptr);
        CustomerScreen::maker() = nullptr;
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
};

ZQ_TEST_MAIN(TestAdStart)
#include "tst_db_adstart.moc"
