// A till with one monitor and the advertising screen ticked: the screen would
// cover the till, so it stays off and the start says so once.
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

#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::pos;

// Starts the till's main window on a single screen with the station option set to "true" and
// checks that no customer screen is made. The order matters: the files and database come first,
// then the ini setting, the global pointers and the message recorder, and the window last. The
// globals are taken back after the window is gone.
class TestAdOneMonitor : public QObject {
    Q_OBJECT

private slots:
    void staysOffAndSaysSoOnce()
    {
        QCOMPARE(QGuiApplication::screens().size(), 1);
        zqtest::TestAppDir dir;
        zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
        QVERIFY(t.ok());
        QVERIFY(dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini") && dir.copyFromBuild("skins"));
        {
            IniFile ini(dir.file("PosSet.ini"));
            ini.load();
            ini.setValue("KCset", "bsSkinCheckRadioBox7", "true");
            QVERIFY(ini.save());
        }
        TDM dm;
        zqtest::NumberedRecorder rec;
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
        int made = 0;
        // The factory counts its calls, so a screen that was made and closed again would still
        // show up in the check.
        CustomerScreen::maker() = [&made]() -> QWidget * {
            ++made;
            return new QWidget;
        };
        FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
        {
            // This scope ends the window while the data module, clock, database and recorder it
            // uses still exist.
            TFrmMainKC frame(dm, clock);
            frame.endProgram = [] {};
            frame.openDatabase = [&t](Db &db, const QString &, QString *) { return db.open(t.params()); };
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QVERIFY(frame.FormShow());
            // The second start is what tests "once": the recorder must still hold the single id
            // 1980 afterwards.
            QVERIFY(frame.FormShow());
            frame.Timer2->stop();
            QCOMPARE(made, 0);
            QCOMPARE(CustomerScreen::current(), nullptr);
            QCOMPARE(rec.ids, QStringList{QStringLiteral("1980")});
            QVERIFY(frame.isVisible());
        }
        CustomerScreen::maker() = nullptr;
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
};

ZQ_TEST_MAIN(TestAdOneMonitor)
#include "tst_db_adonemonitor.moc"
