// The till's shift form, void form and period summary driven through their
// widgets on the learning set: start with a float, hand over with the slip,
// the supervisor's way to another cashier's shift, a void under authorisation
// and the summary previewed through its template.
#include "CanYinPublic.h"
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "FrmBasePosClass.h"
#include "FrmBaseYJCollect.h"
#include "ButtonPanel.h"
#include "FrmBaseDLG.h"
#include "FrmBaseKeyBoard.h"
#include "FrmBaseMemo.h"
#include "FrmBaseZuoFeiBill.h"
#include "IniFile.h"
#include "LoginService.h"
#include "Messenger.h"
#include "Passwords.h"
#include "PosSettings.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Registry.h"
#include "Report.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillDM.h"
#include "TillSlips.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zq;
using namespace zq::pos;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// Serves both as the identity the shift form is given and as the PosID the queries look for, so
// the tests do not depend on the machine they run on.
const QString kStation = QStringLiteral("10.1.1.5");
// The frozen time of every test. Station::bill() dates its bills one hour earlier, and both the
// slip's handover time and the default day of the summary come from it.
const QDateTime kNow(QDate(2026, 5, 20), QTime(18, 0, 0));

// Every slip becomes a PDF file, printed or previewed.
struct PdfOutput : zq::core::PrintOutput {
    // Must be set before the first slip is written, as it is the start of each file path.
    QString folder;
    QStringList printed, previewed;
    // The number of slips so far goes into the file name, so two slips with the same title do not
    // overwrite each other. An empty result means the export failed.
    QString write(zq::printing::Report &r, const QString &title)
    {
        const QString f = folder + QStringLiteral("/%1-%2.pdf").arg(title).arg(printed.size() + previewed.size());
        return r.exportPdf(f) ? f : QString();
    }
    void preview(zq::printing::Report &r, const QString &title, QWidget *) override { previewed << write(r, title); }
    bool print(zq::printing::Report &r, const QString &title) override
    {
        // The slip is noted even when the export failed; the empty name then makes print() report
        // false.
        printed << write(r, title);
        return !printed.last().isEmpty();
    }
};

// "-layout" keeps the arrangement of the page and the final "-" sends the text to standard output.
// If the tool does not start or gives nothing within 20 seconds, the text is empty or incomplete,
// and the caller's contains() checks fail.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The whole till for one test: database, clock, message and print outputs, and the logged-in
// cashier. Members are destroyed in reverse order, so pub goes before the clock and the database
// it was built on; keep it declared after them.
struct Station {
    zqtest::TestAppDir dir;
    zqtest::TestDb t{zqtest::TestDb::Schema::WithSample};
    TDM dm;
    zqtest::RecordingMessenger rec;
    FixedClock clock{kNow};
    std::unique_ptr<TCanYinPublic> pub;
    QTemporaryDir pdfDir;
    PdfOutput out;
    // Tests clear this before a step to see only that step's messages, in the order shown.
    QStringList ids;        // numbered messages shown
    // Returned for every numbered message, so false stands for declining a question such as the
    // handover's 1161.
    bool answer = true;     // to questions
    // Stays false if the database, a template or the options fail. Tests check it first, because
    // pub may then be null.
    bool ok = false;

    Station()
    {
        // PosClass.rmf is the template of the shift slip and PosYYCollect.rmf that of the summary;
        // both must be in place before a form prints.
        ok = t.ok() && dir.copyFromBuild("PosClass.rmf") && dir.copyFromBuild("PosYYCollect.rmf");
        zq::core::Messenger::install(&rec);
        out.folder = pdfDir.path();
        zq::core::PrintOutput::install(&out);
        TFrmBasePosClass::stationIdentity = [] { return kStation; };
        // Notes the number and answers at once, so no message box blocks the test.
        TFrmBasePosClass::showMessage = [this](const QString &id, bool, QWidget *) {
            ids << id;
            return answer;
        };
        if (!ok)
            return;
        pub = std::make_unique<TCanYinPublic>(t.db(), clock);
        // The global only borrows the object that pub owns, which is why the destructor clears it.
        golPub = pub.get();
        ok = pub->LoadOptions();
        // The slash is added so that a file name can be appended directly.
        pub->AppPath = dir.path() + QLatin1Char('/');
        logIn("1", "收银甲");
    }
    // The body runs before any member is destroyed, so the globals are cleared while the objects
    // they point to still exist.
    ~Station()
    {
        golPub = nullptr;
        zq::core::PrintOutput::install(nullptr);
        zq::core::Messenger::install(nullptr);
    }
    // Changes the cashier directly, without a login or password. Every cashier gets the same
    // PosRight, so differences between them in the tests come from the id and name.
    void logIn(const QString &id, const QString &name)
    {
        pub->OperatorId = id;
        pub->OperatorName = name;
        pub->PosRight = 3;
    }
    Db &db() { return t.db(); }
    // A bill of the shift: what was paid per way, the change, its state.
    void bill(int shift, const QString &no, const QList<QPair<QString, QString>> &pays, const char *change,
              int kType = 0)
    {
        // GathTotal is the sum paid before change; the change is stored apart in Return. For 100
        // paid with 10 back the row holds 100 and 10.
        Money gath;
        for (const auto &p : pays)
            gath += *Money::parse(p.second);
        // A non-zero kType writes 0 for both takings and change but still adds the payment rows
        // below, as a voided bill keeps them. No dish lines are written, so these bills have
        // payment figures only.
        const qint64 id = zqtest::insertId(
            db(), "INSERT INTO XFMaster (BNo, X_Date, ClassID, KType, isFinish, GathTotal, Return)"
                  " VALUES (?, ?, ?, ?, 1, ?, ?)",
            {no, dates::toDb(kNow.addSecs(-3600)), shift, kType, kType ? Money().toDb() : gath.toDb(),
             kType ? Money().toDb() : Money::parse(QString::fromLatin1(change))->toDb()});
        // QVERIFY returns from this helper only: the calling test is marked as failed but runs on.
        QVERIFY(id > 0);
        for (const auto &p : pays) {
            const QStringList way = p.first.split(' ');
            QVERIFY(db().exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) VALUES (?, ?, ?, ?)",
                              {id, way.at(0), way.at(1), Money::parse(p.second)->toDb()}));
        }
    }
};

// Starts a shift through the form with the given float; the ids shown.
QStringList startShift(Station &s, const QString &typed, bool chooseShift = true)
{
    // Cleared so that the returned list holds nothing but the messages of this attempt.
    s.ids.clear();
    TFrmBasePosClass w(*s.pub);
    w.show();
    // QVERIFY cannot be used in a function that returns a value, so the failure is passed back as
    // a text that matches no expected number.
    if (!QTest::qWaitForWindowExposed(&w))
        return {"not shown"};
    if (chooseShift)
        w.ComClass->setCurrentIndex(0);
    w.edtMoney->setText(typed);
    // The same button starts a shift or hands it over, depending on which of the two the form was
    // opened for.
    QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
    return s.ids;
}

} // namespace

// Each test builds its own Station, but the forms' hooks are static and outlast it. Tests that
// install hooks capturing their own local variables therefore put the former value or null back.
class TestTillShiftWindows : public QObject {
    Q_OBJECT

private slots:
    // Start: the refusals by number, then a float of 200 typed on the pad.
    void startRefusals_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("ids");
        // The float is valid here, so the missing business shift is the only possible cause of the
        // refusal.
        QTest::newRow("no business shift") << false << "200" << QStringList{"1152"};
        QTest::newRow("no float") << true << "" << QStringList{"1153"};
        // The letter o in the middle checks that the whole text must be a number, not just its
        // beginning.
        QTest::newRow("float not a number") << true << "2o0" << QStringList{"1153"};
        QTest::newRow("negative float") << true << "-5" << QStringList{"1153"};
    }
    void startRefusals()
    {
        QFETCH(bool, choose);
        QFETCH(QString, typed);
        QFETCH(QStringList, ids);
        Station s;
        QVERIFY(s.ok);
        QCOMPARE(startShift(s, typed, choose), ids);
        // A refusal must also leave the table alone: no open shift may exist for this station.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM S_PosClass WHERE isFinish = 0 AND PosID = ?", {kStation}), 0);
    }

    void startAndHandOver()
    {
        // The printed slip is checked through its extracted text, so without the tool the test is
        // skipped instead of failing.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        Station s;
        QVERIFY(s.ok);
        int shift = 0;
        {
            // The inner block destroys this first form before the later ones open; only the
            // shift's number is carried out of it.
            s.ids.clear();
            TFrmBasePosClass w(*s.pub);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.windowTitle(), QStringLiteral("收银员当班 当前收银员【收银甲】"));
            QCOMPARE(w.lblIP->text(), kStation);
            // Tab 0 is for starting a shift and tab 1 for handing over. With no open shift only
            // the first is offered.
            QVERIFY(w.bsSkinPageControl1->isTabVisible(0) && !w.bsSkinPageControl1->isTabVisible(1));
            w.ComClass->setCurrentIndex(1);
            // Typing 2, 0, 0, 9 and then going back one leaves 200, which tests the digit keys and
            // the back key together.
            for (const char *d : {"2", "0", "0", "9"})
                buttonNamed(w.digitButtons, QString::fromLatin1(d))->click();
            w.btnBack->click();
            QCOMPARE(w.edtMoney->text(), QStringLiteral("200"));
            QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
            QCOMPARE(s.ids, QStringList{"1154"});
            shift = s.pub->ShiftId;
        }
        QVERIFY(shift > 0);
        // The open shift's number is also kept in the registry; after the handover it must read
        // "0" again.
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QString::number(shift));
        QCOMPARE(moneyOf(s.db(), "SELECT InMoney FROM S_PosClass WHERE Aut_ID = ?", {shift}), Money::fromInt(200));

        // A second cashier on this station is refused while the shift is open.
        s.logIn("2", "收银乙");
        // The shift belongs to the station as well as to the cashier, so another cashier gets 1159
        // even with a valid float.
        QCOMPARE(startShift(s, "100"), QStringList{"1159"});
        // The form offers the handover only to the cashier who started the shift, so the first one
        // has to be logged in again.
        s.logIn("1", "收银甲");

        // Cash 100 with 10 back, a card 50 with cash 20, a voided bill.
        s.bill(shift, "KC0001", {{"01 现金", "100"}}, "10");
        s.bill(shift, "KC0002", {{"01 现金", "20"}, {"04 银行卡", "50"}}, "0");
        s.bill(shift, "KC0003", {{"01 现金", "30"}}, "0", 1);

        TFrmBasePosClass w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.bsSkinPageControl1->isTabVisible(0) && w.bsSkinPageControl1->isTabVisible(1));
        QCOMPARE(w.bsSkinSpeedButton1->text(), QStringLiteral("交班确认"));
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("收单总数:  3\n收单总额:  160\n \n------收款明细------\n"
                                                        "现金:    110\n银行卡:    50"));
        // The float of 200 plus the takings of 160; the card payment is included.
        QCOMPARE(w.lblMoney->text(), QStringLiteral("360"));

        // Not confirmed: nothing written.
        s.ids.clear();
        // Declining 1161 must leave the shift open, which lets the same form be used again below.
        s.answer = false;
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(s.ids, QStringList{"1161"});
        QCOMPARE(intOf(s.db(), "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {shift}), 0);
        s.answer = true;

        // A bill closed while the form is open is still counted.
        s.bill(shift, "KC0004", {{"01 现金", "40"}}, "0");
        s.ids.clear();
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        // The question comes first and the confirmation after it, so the order of the list counts.
        QCOMPARE(s.ids, (QStringList{"1161", "1158"}));
        QVERIFY(w.HandedOver);
        QCOMPARE(intOf(s.db(), "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {shift}), 1);
        QCOMPARE(moneyOf(s.db(), "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {shift}), Money::fromInt(200));
        QCOMPARE(Registry::read(QStringLiteral("HDClass")), QStringLiteral("0"));
        QCOMPARE(s.pub->ShiftId, 0);

        QCOMPARE(s.out.printed.size(), 1);
        const QString text = pdfText(s.out.printed.first());
        // Labels and amounts are partly searched apart because the layout may put blanks between
        // them. The amount due is 200 + 200 = 400, and cash is 90 + 20 + 40 = 150.
        for (const QString &line : {QStringLiteral("班 次 号:%1").arg(shift), QStringLiteral("收 银 员:[1]收银甲"),
                                    QStringLiteral("当班机器:") + kStation, QStringLiteral("当班金额:200"),
                                    QStringLiteral("应交金额:400"), QStringLiteral("交班时间:2026-05-20 18:00:00"),
                                    QStringLiteral("收单总数:"), QStringLiteral("现金:"), QStringLiteral("150"),
                                    QStringLiteral("银行卡:")})
            QVERIFY2(text.contains(line), qPrintable(line + "\n" + text));
    }

    // The supervisor: behind the administrator login, a shift by its number,
    // handed over here only when it was started here; a shift without bills
    // is handed over with no takings.
    void supervisorHandover()
    {
        Station s;
        QVERIFY(s.ok);
        QCOMPARE(startShift(s, "50"), QStringList{"1154"});
        const int mine = s.pub->ShiftId;
        // Another station's shift of another cashier.
        const qint64 other = zqtest::insertId(s.db(), "INSERT INTO S_PosClass (U_ID, UName, ClassName, PosID, InMoney,"
                                                      " BeginDate, isFinish) VALUES (9, '收银丙', '晚市', '10.1.1.9', 0, ?, 0)",
                                              {dates::toDb(kNow)});
        QVERIFY(other > 0);

        s.logIn("2", "收银乙");
        // Captured by reference, so changing it later changes the answer of the gate already
        // installed.
        bool gate = false;
        TFrmBasePosClass::adminGate = [&gate](TCanYinPublic &, QWidget *) { return gate; };
        TFrmBasePosClass w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // This station does have an open shift, but it is the first cashier's, so the second one
        // does not get it without the supervisor's way.
        QVERIFY(!w.Shift);
        // Double-clicking the address label asks the gate; while that refuses, the number box must
        // stay hidden.
        QTest::mouseDClick(w.lblIP, Qt::LeftButton);
        QVERIFY(w.Edit1->isHidden());
        gate = true;
        QTest::mouseDClick(w.lblIP, Qt::LeftButton);
        QVERIFY(w.Edit1->isVisible());

        // Only a number is looked up.
        s.ids.clear();
        // The text begins with a valid shift number, so reading just the leading digits or pasting
        // it into the query would find a shift. It must give 1490 and load nothing.
        w.Edit1->setText(QStringLiteral("%1 OR 1=1").arg(mine));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        QCOMPARE(s.ids, QStringList{"1490"});
        QVERIFY(!w.Shift);
        QVERIFY(w.bsSkinPageControl1->isTabVisible(0));

        QTest::mouseDClick(w.lblIP, Qt::LeftButton);
        w.Edit1->setText(QString::number(other));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        // A shift of another station may be looked up and shown; only its handover is refused,
        // with 1160.
        QVERIFY(w.Shift && w.Shift->id == other);
        s.ids.clear();
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(s.ids, QStringList{"1160"});
        QCOMPARE(intOf(s.db(), "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {other}), 0);

        // The second cashier is still logged in, so this handover works because the shift was
        // started on this station, not because of who started it.
        w.Edit1->setText(QString::number(mine));
        QTest::keyClick(w.Edit1, Qt::Key_Return);
        QVERIFY(w.Shift && w.Shift->id == mine);
        // Without bills the total is left empty and not shown as 0, and no payment lines follow
        // the heading.
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("收单总数:  0\n收单总额:  \n \n------收款明细------"));
        // Just the float, as there are no takings to add.
        QCOMPARE(w.lblMoney->text(), QStringLiteral("50"));
        s.ids.clear();
        QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
        QCOMPARE(s.ids, (QStringList{"1161", "1158"}));
        QCOMPARE(intOf(s.db(), "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {mine}), 1);
        // A shift without bills stores NULL as its takings, which differs from a real sum of 0.
        QVERIFY(s.db().scalar("SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {mine})->isNull());
        // The hook refers to the local gate, so it must not outlive this test.
        TFrmBasePosClass::adminGate = nullptr;
    }

    // The slip's designer gets the template (made when missing) and the slip text.
    void designSlip()
    {
        Station s;
        QVERIFY(s.ok);
        QString designed, content;
        // Takes the place of the real designer window and notes what it would have been given.
        TillSlips::openDesigner = [&](QWidget *, const QString &file, const QString &text) {
            designed = file;
            content = text;
        };
        TFrmBasePosClass w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Station copied the template in, so it is removed first; the click then has to create it
        // before the designer is called.
        QVERIFY(QFile::remove(w.slipFile()));
        w.cbPrint->click();
        QCOMPARE(designed, w.slipFile());
        QVERIFY(QFileInfo::exists(w.slipFile()));
        TillSlips::openDesigner = nullptr;
    }

    // Closing the manager's keypad is no attempt at his password: nothing is
    // said, nothing counts towards his lock-out, and he still authorises the void.
    void keypadClosedIsNoAttempt()
    {
        Station s;
        QVERIFY(s.ok);
        // Stored as a hash, since the typed password is compared with a hash; "m1" is what the
        // last round types.
        QVERIFY(s.db().exec("UPDATE B_Employee SET PWD = ? WHERE E_Name = '王经理'", {passwords::hash("m1")}));
        QVERIFY(s.db().exec("UPDATE S_Option SET MangerMIMA = 1, TCReadCard = 0"));
        // The changed option row takes effect only once the options are loaded again into pub.
        QVERIFY(s.pub->LoadOptions());
        // The throttle is shared by the whole process, so failures counted earlier could lock the
        // manager out here.
        zq::core::LoginThrottle::instance().clear();
        s.bill(0, "KC0001", {{"01 现金", "10"}}, "0");
        // told collects the void form's own messages and shown the text of message boxes; the
        // first must end with one entry and the second with none.
        QStringList told, shown;
        const auto tellBefore = TFrmBaseZuoFeiBill::tell;
        TFrmBaseZuoFeiBill::tell = [&told](const QString &text, QWidget *) { told << text; };
        // Every message box of the till is noted and closed.
        QTimer boxes;
        // The timer also fires inside the event loop of a modal dialog, so an unexpected box is
        // noted and closed instead of blocking the test.
        boxes.setInterval(10);
        connect(&boxes, &QTimer::timeout, [&shown] {
            if (auto *d = qobject_cast<TFrmBaseDLG *>(QApplication::activeModalWidget())) {
                shown << d->lblMsg->text();
                d->sbtClose->click();
            }
        });
        boxes.start();
        TFrmBaseZuoFeiBill w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // One more than the permitted failures: if closing the keypad counted as a failure, the
        // manager would be locked out before the last round.
        const int closes = zq::core::LoginThrottle::MaxFailures + 1;
        bool stillOpen = true;
        // Set up before the button is clicked, because that click does not return until the
        // authorisation dialog has closed.
        zqtest::whenModal<TFrmBaseMemo>([&](TFrmBaseMemo *m) {
            QPushButton *manager = buttonNamed(m->pnlList->buttons(), QStringLiteral("王经理"));
            // Runs closes + 1 times: the keypad is closed in all rounds but the last, which types
            // the right password. If the manager's button is missing, the loop does not run.
            for (int i = 0; manager && i <= closes; ++i) {
                const bool last = i == closes;
                // Again set up before the click that opens the keypad, once per round.
                zqtest::whenModal<TFrmBaseKeyBoard>([last](TFrmBaseKeyBoard *k) {
                    if (!last) {
                        k->btnClose->click();
                        return;
                    }
                    QTest::keyClicks(k->Edit1, QStringLiteral("m1"));
                    k->btnOk->click();
                });
                QTest::mouseClick(manager, Qt::LeftButton);
                // Not checked in the last round, where the accepted password may close the dialog.
                if (!last)
                    stillOpen = stillOpen && m->isVisible();
            }
            // If the authorisation did not go through, the dialog is closed here; otherwise the
            // click on btnVoid would never return.
            if (m->isVisible())
                m->btnExit->click();
        });
        QTest::mouseClick(w.btnVoid, Qt::LeftButton);
        // Restored before the checks, since a failing check leaves the function at once and the
        // hook refers to the local list.
        TFrmBaseZuoFeiBill::tell = tellBefore;
        QVERIFY(stillOpen);
        QCOMPARE(shown, QStringList());
        QCOMPARE(told, QStringList{"KC0001 单已经作废！"});
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE BNo = 'KC0001'"), 1);
        // The remark begins with the manager's name, which shows who authorised the void.
        QVERIFY(textOf(s.db(), "SELECT GathRemark FROM XFMaster WHERE BNo = 'KC0001'").startsWith(QStringLiteral("王经理")));
    }

    // The void form's manager dialog is painted in the station's colours like
    // the bill screen's dialogs: its own keys in panel1/panel2, the manager and
    // reason buttons in panel11/panel12.
    void voidAuthorisationColours()
    {
        Station s;
        QVERIFY(s.ok);
        s.bill(0, "KC0001", {{"01 现金", "10"}}, "0");
        // Four different colours, so a style that took its colour from the wrong panel cannot
        // match by chance.
        const QMap<int, QColor> colours = {{1, QColor(200, 0, 0)}, {2, QColor(255, 255, 0)},
                                           {11, QColor(0, 0, 160)}, {12, QColor(0, 255, 255)}};
        // Written before the form is created and without loading the options again, so the dialog
        // has to take its colours from the file.
        for (auto it = colours.begin(); it != colours.end(); ++it)
            QVERIFY(IniFile::write(s.dir.file("PosSet.ini"), PosSettings::section(), QStringLiteral("panel%1").arg(it.key()),
                                   QString::number(ColourValue::toInt(it->red(), it->green(), it->blue()))));
        // The styles are copied out while the dialog is open, because its widgets may be gone by
        // the time they are checked.
        QString keyStyle, listStyle;
        zqtest::whenModal<TFrmBaseMemo>([&](TFrmBaseMemo *m) {
            keyStyle = m->btnExit->styleSheet();
            const auto list = m->pnlList->buttons();
            // first() must not be called on an empty list; this text makes the later check fail
            // with a readable reason.
            listStyle = list.isEmpty() ? QStringLiteral("no buttons") : list.first()->styleSheet();
            m->btnExit->click();
        });
        TFrmBaseZuoFeiBill w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.btnVoid, Qt::LeftButton);
        // name() gives the "#rrggbb" form, so QColor(200, 0, 0) is looked for as "#c80000".
        QVERIFY2(keyStyle.contains(colours[1].name()) && keyStyle.contains(colours[2].name()), qPrintable(keyStyle));
        QVERIFY2(listStyle.contains(colours[11].name()) && listStyle.contains(colours[12].name()), qPrintable(listStyle));
        // The dialog was left through its exit button, so the bill must still be a normal one.
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE BNo = 'KC0001'"), 0);
    }

    // Void: the five newest, a cancelled authorisation does nothing, an authorised
    // one voids the selected bill and closes.
    void voidForm()
    {
        Station s;
        QVERIFY(s.ok);
        // Makes KC0001 to KC0006, one more than the list shows. All carry the same X_Date, so the
        // date alone cannot put KC0006 first.
        for (int i = 1; i <= 6; ++i)
            s.bill(0, QStringLiteral("KC%1").arg(i, 4, 10, QLatin1Char('0')), {{"01 现金", "10"}}, "0");
        // Has three states: nullopt for a cancelled authorisation, an empty text for one without a
        // reason, and a text for a granted one.
        std::optional<QString> reason;
        QStringList told;
        const auto authoriseBefore = TFrmBaseZuoFeiBill::authorise;
        const auto tellBefore = TFrmBaseZuoFeiBill::tell;
        // Holds the variable by reference, so each assignment below decides what the next click on
        // btnVoid receives.
        TFrmBaseZuoFeiBill::authorise = [&reason](TCanYinPublic &, QWidget *) { return reason; };
        TFrmBaseZuoFeiBill::tell = [&told](const QString &text, QWidget *) { told << text; };
        TFrmBaseZuoFeiBill w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.lvBills->count(), 5);
        QCOMPARE(w.lvBills->item(0)->text(), QStringLiteral("KC0006"));

        // "002" occurs only in KC0002, so the search leaves one bill, and it matches inside the
        // number, not just at its start.
        for (const char *k : {"0", "0", "2"})
            buttonNamed(w.keys, QString::fromLatin1(k))->click();
        QTest::mouseClick(w.btnFind, Qt::LeftButton);
        QCOMPARE(w.lvBills->count(), 1);
        QCOMPARE(w.lvBills->item(0)->text(), QStringLiteral("KC0002"));

        QTest::mouseClick(w.btnVoid, Qt::LeftButton);   // cancelled
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE BNo = 'KC0002'"), 0);
        reason = QStringLiteral("");                    // no reason given
        QTest::mouseClick(w.btnVoid, Qt::LeftButton);
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE BNo = 'KC0002'"), 0);
        // Neither the cancelled nor the empty authorisation may show a message.
        QVERIFY(told.isEmpty());

        reason = QStringLiteral("经理甲顾客退单");
        QTest::mouseClick(w.btnVoid, Qt::LeftButton);
        QCOMPARE(told, QStringList{"KC0002 单已经作废！"});
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE BNo = 'KC0002'"), 1);
        QCOMPARE(textOf(s.db(), "SELECT GathRemark FROM XFMaster WHERE BNo = 'KC0002'"), QStringLiteral("经理甲顾客退单"));
        // The form closes itself after a successful void; after the two attempts without effect it
        // stayed open for the next click.
        QVERIFY(w.isHidden());
        TFrmBaseZuoFeiBill::authorise = authoriseBefore;
        TFrmBaseZuoFeiBill::tell = tellBefore;
    }

    // Summary: bad boxes refused, the memo from the data, previewed through PosYYCollect.rmf.
    void summaryForm()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        Station s;
        QVERIFY(s.ok);
        // Two bills in the count but takings only from the first: 100 - 10 = 90, an average of 90
        // / 2 = 45. The voided 30 must not appear under cash.
        s.bill(0, "KC0001", {{"01 现金", "100"}}, "10");
        s.bill(0, "KC0002", {{"01 现金", "30"}}, "0", 1);
        QStringList ids;
        TFrmBaseYJCollect::tellNumbered = [&ids](const QString &id, QWidget *) { ids << id; };
        TFrmBaseYJCollect w(*s.pub);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The boxes are preset to the whole day of the station's fixed clock, not to the real
        // date.
        QCOMPARE(w.beginDate->text(), QStringLiteral("2026-05-20"));
        QCOMPARE(w.beginTime->text(), QStringLiteral("00:00:00"));
        QCOMPARE(w.endTime->text(), QStringLiteral("23:59:59"));

        // Printing an empty memo does nothing.
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        // No template is opened before a query has filled the memo.
        QVERIFY(s.out.previewed.isEmpty());

        // An hour of 25 is refused with 1822, and the memo stays empty instead of showing figures
        // for some other period.
        w.endTime->setText(QStringLiteral("25:00:00"));
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        QCOMPARE(ids, QStringList{"1822"});
        QVERIFY(w.Memo1->toPlainText().isEmpty());

        w.endTime->setText(QStringLiteral("23:59:59"));
        QTest::mouseClick(w.btnQuery, Qt::LeftButton);
        const QString memo = w.Memo1->toPlainText();
        QVERIFY2(memo.contains(QStringLiteral("收单总数:  2\n收单总额:  90\n每单平均消费:  45\n")), qPrintable(memo));
        QVERIFY2(memo.contains(QStringLiteral("-收款明细-\n现金:    90\n")), qPrintable(memo));
        QVERIFY2(memo.contains(QStringLiteral("查询操作员:收银甲")), qPrintable(memo));

        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        // The summary goes to the preview only; nothing may reach the list of printed slips.
        QCOMPARE(s.out.previewed.size(), 1);
        QVERIFY(s.out.printed.isEmpty());
        const QString text = pdfText(s.out.previewed.first());
        QVERIFY2(text.contains(QStringLiteral("每单平均消费:")) && text.contains(QStringLiteral("45")), qPrintable(text));
        TFrmBaseYJCollect::tellNumbered = nullptr;
    }
};

// As the test class is defined in this source file, its moc output has to be included below.
ZQ_TEST_MAIN(TestTillShiftWindows)
#include "tst_db_tillshiftwindows.moc"
