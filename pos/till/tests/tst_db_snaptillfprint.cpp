// Snaptill's finger login with libfprint chosen in the machine settings and
// libfprint's virtual reader with identification attached: an enrolled
// cashier's finger opens the bill screen, a finger of nobody is refused.
#include "CanYinPublic.h"
#include "Db.h"
#include "FrmBaseDLG.h"
#include "FrmMainKC.h"
#include "LibfprintEngine.h"
#include "LoginService.h"
#include "Messenger.h"
#include "Passwords.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillDM.h"
#include "TillScreens.h"
#include "WindowDriving.h"
#include "ZqTest.h"
#include "Clock.h"

#include <QDialog>
#include <QLabel>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace zq;
using namespace zq::pos;

namespace {

// Before the QApplication: GLib's main context is the reader's (as Snaptill's
// main does when the settings choose libfprint).
const bool qtWithoutGlib = qputenv("QT_NO_GLIB", "1");

// Created at the first call and shared by every test here; the folder with its socket is removed
// when the program exits.
QTemporaryDir &socketDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString socketPath()
{
    return socketDir().filePath(QStringLiteral("fp.sock"));
}

// Puts one finger on the virtual reader. The name stands for the finger, so "cashier" sent at
// enrolment and again at login counts as the same one. False means only that no reader listened
// within two seconds; the closing wait lets the event loop deliver what the reader reports.
bool scan(const QByteArray &finger)
{
    QLocalSocket s;
    s.connectToServer(socketPath());
    if (!s.waitForConnected(2000))
        return false;
    s.write("SCAN " + finger);
    s.waitForBytesWritten(2000);
    s.waitForDisconnected(500);
    QTest::qWait(30);
    return true;
}

} // namespace

class TestSnaptillFprint : public QObject {
    Q_OBJECT

    QString m_template;

private slots:
    void initTestCase()
    {
        QVERIFY(socketDir().isValid());
        // The reader's socket path must be in the environment before an engine is initialised, as
        // libfprint's virtual driver takes it from there.
        qputenv("FP_VIRTUAL_DEVICE_STORAGE", QFile::encodeName(socketPath()));
        // The cashier's finger is enrolled once; its template goes to B_User.
        LibfprintEngine enrolment(nullptr, QStringLiteral("virtual"));
        // A skip in initTestCase skips the login rows too, so a machine without the virtual driver
        // reports no failure.
        if (enrolment.initEngine() != 0)
            QSKIP("libfprint's virtual reader is not available");
        QSignalSpy done(&enrolment, &LibfprintEngine::enrolled);
        QSignalSpy presses(&enrolment, &LibfprintEngine::featureInfo);
        enrolment.beginEnroll();
        // After beginEnroll the index stands one above the presses still wanted: an index of 6
        // would mean 5 scans.
        const int stages = enrolment.enrollIndex() - 1;
        for (int i = 0; i < stages; ++i) {
            QVERIFY(scan("cashier"));
            // Each press has to be reported before the next is sent; the scan with i = 0 waits for
            // a count of at least 1.
            QTRY_VERIFY(presses.count() > i);
        }
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(done.at(0).at(0).toBool());
        m_template = enrolment.getTemplateAsString();
    }

    void fingerLogin_data()
    {
        QTest::addColumn<QByteArray>("finger");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("cashier's finger") << QByteArray("cashier") << QStringList{"bill:收银甲"} << "";
        QTest::newRow("finger of nobody") << QByteArray("stranger") << QStringList{} << "指纹不匹配，不可以登陆！";
    }
    void fingerLogin()
    {
        QFETCH(QByteArray, finger);
        QFETCH(QStringList, opened);
        QFETCH(QString, dialog);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("language.ini") && dir.copyFromBuild("PosSet.ini") && dir.copyFromBuild("skins"));
        // The engine choice must be stored before the start screen is built and shown; the cast to
        // LibfprintEngine further down proves that it was followed.
        QVERIFY(Registry::write("Fingerprint", "libfprint") && Registry::write("FingerprintDevice", "virtual"));
        zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
        QVERIFY(t.ok());
        QVERIFY(t.db().exec("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight, Hand1) VALUES (?, ?, ?, ?, ?, ?)",
                            {"020", "收银甲", 3, passwords::hash("pw"), 3, m_template}));
        TDM dm;
        zqtest::RecordingMessenger rec;
        FixedClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
        zq::core::DM = &dm;
        zq::pos::DM = &dm;
        zq::core::Messenger::install(&rec);
        QStringList shown;
        // Stands in for the bill window: it notes who was logged in and returns a dialog that
        // accepts itself at the next event loop pass, so a modal call comes back without a user.
        TillScreens::billScreen() = [&shown](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
            shown << QStringLiteral("bill:") + pub.OperatorName;
            auto *d = new QDialog(parent);
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        };
        {
            // Lives in its own block so that the screen and its reader are gone before the data
            // module pointers and the messenger are taken back.
            TFrmMainKC frame(dm, clock);
            frame.endProgram = [] {};
            frame.openDatabase = [&t](Db &db, const QString &, QString *) { return db.open(t.params()); };
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame) && frame.FormShow());
            // Card polling is stopped so that only the finger can cause a login.
            frame.Timer2->stop();
            QVERIFY(frame.fingerLogin());
            QVERIFY(qobject_cast<LibfprintEngine *>(frame.ZKFPEngX1));
            // The closer for the refusal must be waiting before the scan, because the modal dialog
            // would otherwise hold the test.
            QString message;
            if (!dialog.isEmpty())
                zqtest::whenModal<TFrmBaseDLG>([&message](TFrmBaseDLG *d) {
                    message = d->lblMsg->text();
                    d->sbtClose->click();
                });
            QVERIFY(scan(finger));
            // Identification arrives through the event loop, hence the retrying compares. For the
            // stranger this one holds at once with an empty list, and it is the next that waits
            // for the refusal text.
            QTRY_COMPARE(shown, opened);
            QTRY_COMPARE(message, dialog);
        }
        // The recorder refers to the local list shown, so it must not outlive this function.
        TillScreens::billScreen() = nullptr;
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
        zq::pos::DM = nullptr;
    }
};

ZQ_TEST_MAIN(TestSnaptillFprint)
#include "tst_db_snaptillfprint.moc"
