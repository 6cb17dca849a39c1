// The Cookboard frame driven as staff use it: the command box, the bill windows,
// the quantity pad and the cook picker, on a floor and on a kitchen station.
#include "Clock.h"
#include "Contrast.h"
#include "DM.h"
#include "DbValues.h"
#include "FrmBaseSelCS.h"
#include "FrmHelp.h"
#include "FrmLinkDB.h"
#include "FrmInput.h"
#include "FrmMain.h"
#include "FrmSysOption.h"
#include "FrmTable.h"
#include "Gbk.h"
#include "Messages.h"
#include "Messenger.h"
#include "MonitorBoard.h"
#include "MonitorSettings.h"
#include "PtyPair.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using zq::cookboard::TFrmInput;
using zq::cookboard::TFrmMain;
using zq::cookboard::TFrmTable;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(19, 30));

// A monitor station: its own program folder with CBSysOption.ini, the data
// module on the test database, and the frame's clock.
struct Station {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    zq::core::TDM dm;
    zqtest::RecordingMessenger messages;
    zq::FixedClock clock{kNow};
    bool ok = false;

    explicit Station(const QByteArray &settings)
    {
        ok = t.ok() && dm.DBCon.open(t.params()) && dir.copyFromBuild(QStringLiteral("language.ini"));
        dir.writeFile(QStringLiteral("CBSysOption.ini"), "[CBSysOption]\n" + settings);
        zq::core::DM = &dm;
        zq::core::Messenger::install(&messages);
    }
    ~Station()
    {
        zq::core::Messenger::install(nullptr);
        zq::core::DM = nullptr;
    }
    zq::Db &db() { return dm.DBCon; }

    // An open bill at its table (state 4), with its Aut_ID.
    qint64 bill(const QString &table, const QString &billNo)
    {
        db().exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, 4, ?)", {table, table, billNo});
        return zqtest::insertId(db(), "INSERT INTO XFMaster (BNo, R_ID, R_Name) VALUES (?, ?, ?)", {billNo, table, table});
    }
    qint64 line(qint64 bill, int no, const QString &name, const char *amount, qint64 dish = 0)
    {
        return zqtest::insertId(db(),
                                "INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, JGWay, XDate, B_ChuPinAut_ID)"
                                " VALUES (?, ?, ?, ?, '份', ?, '清蒸', ?, ?)",
                                {bill, no, QStringLiteral("D%1").arg(no), name, amount,
                                 QStringLiteral("2026-03-02 19:05:00"), dish ? QVariant(dish) : QVariant()});
    }
    int tableState(const QString &table) { return intOf(db(), "SELECT iType FROM B_CRoom WHERE R_ID = ?", {table}); }

    // Types a command into the box and presses Enter.
    static void type(TFrmMain &frame, const QString &command)
    {
        frame.Edit1->setFocus();
        QTest::keyClicks(frame.Edit1, command);
        QTest::keyClick(frame.Edit1, Qt::Key_Return);
    }
};

// The frame started on a station, its timer held so the test gives the ticks.
struct Frame {
    TFrmMain frame;
    bool started = false;
    explicit Frame(Station &s) : frame(s.dm.DBCon, s.dm.OEMCon, s.clock)
    {
        frame.endProgram = [] {};
        frame.show();
        started = QTest::qWaitForWindowExposed(&frame) && frame.FormShow();
        frame.Timer1->stop();
    }
    TFrmTable *table(int n) { return frame.table(n); }
    QString tableCode(int n) { return frame.board()->window(n).tableCode; }
    QStringList names(int n)
    {
        QStringList out;
        QTableWidget *list = table(n)->ListView1;
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->item(r, 2)->text() + QLatin1Char(' ') + list->item(r, 3)->text();
        return out;
    }
};

// Answers the pad once with text and "确定"; reports what the pad showed.
void answerPad(const QString &text, QString *maximum, bool *stayed = nullptr)
{
    zqtest::whenModal<TFrmInput>([text, maximum, stayed](TFrmInput *pad) {
        *maximum = pad->Maximum.toPlainString();
        for (const QChar c : text)
            QTest::mouseClick(pad->key(QString(c)), Qt::LeftButton);
        QTest::mouseClick(pad->btnOK, Qt::LeftButton);
        if (stayed)
            *stayed = pad->isVisible();
        if (pad->isVisible())
            QTest::mouseClick(pad->btnClose, Qt::LeftButton);
    });
}

} // namespace

class TestCookboard : public QObject {
    Q_OBJECT

private slots:
    // Five open bills at a floor station: four windows and one waiting table; the
    // runner brings the fifth forward, serves by the pad and empties a window.
    void floorStation()
    {
        Station s("RefreshTime=10\nCBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        const qint64 b1 = s.bill("101", "B1");
        const qint64 fish = s.line(b1, 1, QStringLiteral("鱼"), "3");
        const qint64 soup = s.line(b1, 2, QStringLiteral("汤"), "1");
        for (int i = 2; i <= 5; ++i) {
            const qint64 b = s.bill(QString::number(100 + i), QStringLiteral("B%1").arg(i));
            s.line(b, 1, QStringLiteral("茶"), "1");
        }
        Frame f(s);
        QVERIFY(f.started);
        QCOMPARE(f.frame.windowTitle().isEmpty(), false);
        QCOMPARE(f.tableCode(1), QStringLiteral("101"));
        QCOMPARE(f.tableCode(4), QStringLiteral("104"));
        QCOMPARE(f.names(1), (QStringList{QStringLiteral("鱼 3"), QStringLiteral("汤 1")}));
        QCOMPARE(f.table(1)->lblTable->text(), QStringLiteral("台号：101"));
        QCOMPARE(f.frame.pendingButtons().size(), 1);
        QCOMPARE(f.frame.pendingButtons().first()->text(), QStringLiteral("105"));

        // "/105": the fifth bill into window 4; 104 waits instead.
        Station::type(f.frame, QStringLiteral("/105"));
        QVERIFY(f.frame.Edit1->text().isEmpty());
        QCOMPARE(f.tableCode(4), QStringLiteral("105"));
        QCOMPARE(f.table(4)->lblTable->text(), QStringLiteral("台号：105"));
        QCOMPARE(f.frame.pendingButtons().size(), 1);
        QCOMPARE(f.frame.pendingButtons().first()->text(), QStringLiteral("104"));

        // A waiting table's button does the same: 104 back into window 4.
        QTest::mouseClick(f.frame.pendingButtons().first(), Qt::LeftButton);
        QCOMPARE(f.tableCode(4), QStringLiteral("104"));
        QCOMPARE(f.frame.pendingButtons().first()->text(), QStringLiteral("105"));
        QVERIFY(f.frame.Edit1->text().isEmpty());

        // "-1" before any window is chosen only empties the box.
        Station::type(f.frame, QStringLiteral("-1"));
        QVERIFY(f.frame.Edit1->text().isEmpty());
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("0"));

        Station::type(f.frame, QStringLiteral("*1"));
        QCOMPARE(f.frame.targetWindow(), 1);
        QVERIFY(f.table(1)->isHighlighted());
        QVERIFY(!f.table(2)->isHighlighted());
        // "*5": no such window; every window loses the mark.
        Station::type(f.frame, QStringLiteral("*5"));
        QVERIFY(!f.table(1)->isHighlighted());
        Station::type(f.frame, QStringLiteral("*1"));
        QVERIFY(f.table(1)->isHighlighted());

        // "+2" selects the soup: the message line names it.
        Station::type(f.frame, QStringLiteral("+2"));
        QCOMPARE(f.table(1)->selectedRow(), 2);
        QVERIFY2(f.frame.lblMessage->text().startsWith(QStringLiteral("101(B1)【2】 汤 03-02 19:05")),
                 qPrintable(f.frame.lblMessage->text()));

        // "-1": 3 left opens the pad at 3; 4 is refused and the pad stays; 2 leaves 1.
        QString maximum;
        bool stayed = false;
        answerPad(QStringLiteral("4"), &maximum, &stayed);
        Station::type(f.frame, QStringLiteral("-1"));
        QCOMPARE(maximum, QStringLiteral("3"));
        QVERIFY(stayed);
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("0"));
        answerPad(QStringLiteral("2"), &maximum);
        Station::type(f.frame, QStringLiteral("-1"));
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("2"));
        QCOMPARE(moneyOf(s.db(), "SELECT NoCPAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("1"));
        QCOMPARE(f.names(1), (QStringList{QStringLiteral("鱼 1"), QStringLiteral("汤 1")}));

        // "-1" again: the last portion goes without the pad.
        Station::type(f.frame, QStringLiteral("-1"));
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("3"));
        QCOMPARE(f.names(1), QStringList{QStringLiteral("汤 1")});
        QCOMPARE(s.tableState("101"), 4);

        // "--" serves the rest: the window empties and its table is all served.
        Station::type(f.frame, QStringLiteral("--"));
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {soup}), money("1"));
        QCOMPARE(f.frame.board()->billOf(1), qint64(-1));
        QCOMPARE(f.table(1)->rowCount(), 0);
        QVERIFY(f.frame.lblMessage->text().isEmpty());
        QCOMPARE(s.tableState("101"), 5);
        QVERIFY(s.messages.messages.isEmpty());

        // The next refresh moves the waiting table into the empty window.
        for (int i = 0; i < 10; ++i)
            f.frame.Timer1Timer();
        QCOMPARE(f.tableCode(1), QStringLiteral("105"));
        QVERIFY(f.frame.pendingButtons().isEmpty());
    }

    // The program starts on the stand-alone file with its branding; without a
    // database it ends (the link dialog closed unlinked, or no file to open).
    void startUp_data()
    {
        QTest::addColumn<bool>("net");
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<bool>("started");
        QTest::newRow("stand-alone") << false << true << true;
        QTest::newRow("stand-alone without its file") << false << false << false;
        QTest::newRow("network without a login") << true << true << false;
    }
    void startUp()
    {
        QFETCH(bool, net);
        QFETCH(bool, withTemplate);
        QFETCH(bool, started);
        Station s("CBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        s.db().close();
        QVERIFY(s.dir.copyFromBuild(QStringLiteral("tmp")));
        if (withTemplate)
            QVERIFY(s.dir.copyFromBuild(QStringLiteral("Template")));
        if (net)
            s.dir.touch(QStringLiteral("net"));
        s.dir.writeFile(QStringLiteral("registry.ini"), QByteArray());
        bool linkShown = false;
        if (net)
            zqtest::whenModal<TFrmLinkDB>([&linkShown](TFrmLinkDB *dlg) {
                linkShown = true;
                QTest::mouseClick(dlg->bsSkinSpeedButton2, Qt::LeftButton);
            });
        TFrmMain frame(s.dm.DBCon, s.dm.OEMCon, s.clock);
        frame.show();
        QCOMPARE(frame.FormShow(), started);
        frame.Timer1->stop();
        QCOMPARE(linkShown, net);
        QCOMPARE(s.messages.messages.size(), !net && !started ? 1 : 0);
        if (started) {
            QVERIFY2(frame.windowTitle().contains(QStringLiteral(" ver:")), qPrintable(frame.windowTitle()));
            QVERIFY(frame.table(4));
            QCOMPARE(frame.bsSkinStatusPanel2->text(), QStringLiteral("2026-03-02 19:30:00"));
        }
        s.dm.OEMCon.close();
    }

    // "..2" opens the help; Enter closes it.
    void help()
    {
        Station s("CBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        Frame f(s);
        QVERIFY(f.started);
        QStringList shown;
        zqtest::whenModal<zq::cookboard::TFrmHelp>([&shown](zq::cookboard::TFrmHelp *dlg) {
            shown = dlg->lblText->text().split(QLatin1Char('\n'));
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        Station::type(f.frame, QStringLiteral("..2"));
        QCOMPARE(shown.value(0), QStringLiteral("操作帮助:"));
        QCOMPARE(shown.value(4), QStringLiteral("选择未显示的台到第4窗体:  / 房台号 回车"));
        QVERIFY(f.frame.Edit1->text().isEmpty());
    }

    // Another station serves the last portion first: nothing is written twice,
    // a message says so and the window shows what is left.
    void floorLostRace()
    {
        Station s("CBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        const qint64 b = s.bill("101", "B1");
        const qint64 fish = s.line(b, 1, QStringLiteral("鱼"), "1");
        s.line(b, 2, QStringLiteral("汤"), "1");
        Frame f(s);
        QVERIFY(f.started);
        auto other = s.t.openAnother();
        QVERIFY(other->exec("UPDATE XFDetail SET ChuPinAmount = 1, NoCPAmount = 0 WHERE Aut_ID = ?", {fish}));

        Station::type(f.frame, QStringLiteral("*1"));
        Station::type(f.frame, QStringLiteral("-1"));
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("1"));
        QCOMPARE(s.messages.messages.size(), 1);
        QCOMPARE(f.names(1), QStringList{QStringLiteral("汤 1")});
    }

    // "单品完成" completes the selected row of the target window; "整单完成" the whole
    // window; without a target both only empty the box.
    void completionButtons()
    {
        Station s("CBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        const qint64 b = s.bill("101", "B1");
        const qint64 fish = s.line(b, 1, QStringLiteral("鱼"), "1");
        const qint64 soup = s.line(b, 2, QStringLiteral("汤"), "0.5");
        Frame f(s);
        QVERIFY(f.started);
        f.frame.Edit1->setText(QStringLiteral("x"));
        QTest::mouseClick(f.frame.bsSkinSpeedButton4, Qt::LeftButton);
        QVERIFY(f.frame.Edit1->text().isEmpty());
        QCOMPARE(f.table(1)->rowCount(), 2);

        // A click into the list chooses the window and the row.
        QTableWidget *list = f.table(1)->ListView1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 2)).center());
        QCOMPARE(f.frame.targetWindow(), 1);
        QCOMPARE(f.table(1)->selectedRow(), 2);
        QTest::mouseClick(f.frame.bsSkinSpeedButton3, Qt::LeftButton);
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {soup}), money("0.5"));
        QCOMPARE(f.names(1), QStringList{QStringLiteral("鱼 1")});

        QTest::mouseClick(f.frame.bsSkinSpeedButton4, Qt::LeftButton);
        QCOMPARE(moneyOf(s.db(), "SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?", {fish}), money("1"));
        QCOMPARE(f.frame.board()->billOf(1), qint64(-1));
        QCOMPARE(s.tableState("101"), 5);
    }

    // A kitchen station lists its department's dishes; a cook names himself by
    // number and the slip arrives on the port.
    void kitchenStation()
    {
        zqtest::PtyPair pty;
        QVERIFY2(pty.ok(), qPrintable(pty.error()));
        Station s("CBType=1\nCBName=1\nCBCaption=热菜间\nCBPrint=true\nCBPrintPort=Com1\nCBPrintRow=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        s.dir.writeFile(QStringLiteral("ports.ini"), "[ports]\nCOM1=" + pty.portPath().toUtf8() + "\n");
        QVERIFY(s.db().exec("INSERT INTO B_DepartMentChuPin (Aut_ID, DepCName) VALUES (1, '热菜间'), (2, '凉菜间')"));
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (Aut_ID, C_ID, C_Name, B_DepartMentChuPinAut_ID) VALUES"
                            " (1, 'D1', '鱼', 1), (2, 'D2', '拍黄瓜', 2)"));
        QVERIFY(s.db().exec("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES ('7', '张师傅', 1), ('8', '李师傅', 1)"));
        const qint64 b = s.bill("101", "B1");
        const qint64 fish = s.line(b, 1, QStringLiteral("鱼"), "2", 1);
        s.line(b, 2, QStringLiteral("拍黄瓜"), "1", 2);
        Frame f(s);
        QVERIFY(f.started);
        QCOMPARE(f.names(1), QStringList{QStringLiteral("鱼 2")});
        QCOMPARE(f.table(1)->ListView1->item(0, 4)->text(), QStringLiteral("清蒸"));

        // "--" does nothing at a kitchen station.
        Station::type(f.frame, QStringLiteral("*1"));
        Station::type(f.frame, QStringLiteral("--"));
        QCOMPARE(intOf(s.db(), "SELECT isChuPin FROM XFDetail WHERE Aut_ID = ?", {fish}), 0);

        QString heading;
        zqtest::whenModal<TFrmBaseSelCS>([&heading](TFrmBaseSelCS *picker) {
            heading = picker->lblHeading->text();
            QTest::keyClicks(picker->edtCode, QStringLiteral("8"));
            QTest::keyClick(picker->edtCode, Qt::Key_Return);
        });
        Station::type(f.frame, QStringLiteral("-1"));
        QCOMPARE(heading, QStringLiteral("鱼"));
        QCOMPARE(intOf(s.db(), "SELECT isChuPin FROM XFDetail WHERE Aut_ID = ?", {fish}), 1);
        QCOMPARE(textOf(s.db(), "SELECT CPCS FROM XFDetail WHERE Aut_ID = ?", {fish}), QStringLiteral("李师傅"));
        QCOMPARE(f.frame.board()->billOf(1), qint64(-1));
        QCOMPARE(s.tableState("101"), 4);   // the kitchen leaves the table alone

        const QByteArray slip = pty.readAll();
        QVERIFY2(slip.startsWith(zq::gbk::encode(QStringLiteral("房 台 号: 101  厨师: 李师傅"))), slip.toHex().constData());
        QVERIFY(slip.contains(zq::gbk::encode(QStringLiteral("出品部门:  热菜间\r\n"))));
        QVERIFY(slip.endsWith(zq::gbk::encode(QStringLiteral("出品名称:  鱼(清蒸)\r\n\r\n"))));
        QVERIFY(s.messages.messages.isEmpty());
    }

    // The cook picker opens over the kitchen's dark bill window and keeps its
    // own light look: its heading and labels stay readable (4.5:1 at least).
    void cookPickerIsReadable()
    {
        Station s("CBType=1\nCBName=1\nCBCaption=热菜间\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (Aut_ID, C_ID, C_Name, B_DepartMentChuPinAut_ID) VALUES (1, 'D1', '鱼', 1)"));
        QVERIFY(s.db().exec("INSERT INTO B_DepartMentChuPin (Aut_ID, DepCName) VALUES (1, '热菜间')"));
        QVERIFY(s.db().exec("INSERT INTO B_Employee (E_ID, E_Name, isCS) VALUES ('8', '李师傅', 1)"));
        s.line(s.bill("101", "B1"), 1, QStringLiteral("鱼"), "1", 1);
        Frame f(s);
        QVERIFY(f.started);
        QStringList bad;
        bool seenHeading = false;
        zqtest::whenModal<TFrmBaseSelCS>([&](TFrmBaseSelCS *picker) {
            for (const auto &t : zqtest::textsOnGround(picker))
                seenHeading |= t.where == QLatin1String("QLabel#lblHeading");
            bad = zqtest::unreadable(zqtest::textsOnGround(picker));
            picker->reject();
        });
        Station::type(f.frame, QStringLiteral("*1"));
        Station::type(f.frame, QStringLiteral("-1"));
        QVERIFY(seenHeading);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    }

    // A refresh that fails says so in the message line, with no message box, and
    // the next tick tries again.
    void refreshErrorInMessageLine()
    {
        Station s("CBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        Frame f(s);
        QVERIFY(f.started);
        s.db().close();   // the server went away
        f.frame.Timer1Timer();   // the period has not passed: nothing read
        for (int i = 0; i < 9; ++i)
            f.frame.Timer1Timer();
        QVERIFY(!f.frame.lblMessage->text().isEmpty());
        QVERIFY(s.messages.messages.isEmpty());

        QVERIFY(s.db().open(s.t.params()));
        const qint64 b = s.bill("101", "B1");
        s.line(b, 1, QStringLiteral("茶"), "1");
        f.frame.Timer1Timer();
        QCOMPARE(f.tableCode(1), QStringLiteral("101"));
        QVERIFY(f.frame.lblMessage->text().isEmpty());
        QVERIFY(s.messages.messages.isEmpty());
    }

    // The settings dialog refuses a kitchen station without a department, writes
    // the file on "确定" and ends the program.
    void settingsDialog()
    {
        Station s("RefreshTime=30\nCBType=0\nCBPrintPort=LPT9\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        QVERIFY(s.db().exec("INSERT INTO B_DepartMentChuPin (Aut_ID, DepCName) VALUES (4, '面点间')"));
        Frame f(s);
        QVERIFY(f.started);
        bool ended = false;
        f.frame.endProgram = [&ended] { ended = true; };
        zqtest::whenModal<zq::cookboard::TFrmSysOption>([](zq::cookboard::TFrmSysOption *dlg) {
            QCOMPARE(dlg->speRefreshTime->value(), 30);
            QCOMPARE(dlg->cbPort->currentIndex(), -1);   // a stored port outside the list
            QCOMPARE(dlg->cbDepartment->currentText(), QStringLiteral("面点间"));
            QCOMPARE(dlg->speRows->value(), 0);
            dlg->rbKitchen->setChecked(true);
            dlg->chkPrint->setChecked(true);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);   // no port
            QVERIFY(dlg->isVisible());
            dlg->cbPort->setCurrentIndex(2);
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        });
        Station::type(f.frame, QStringLiteral("..1"));
        QVERIFY(f.frame.Edit1->text().isEmpty());
        QVERIFY(ended);
        QCOMPARE(s.messages.messages,
                 (QStringList{QStringLiteral("打印端口不可以为空！"), QStringLiteral("保存成功！系统退出，请重新启动软件！")}));
        const auto saved = zq::monitor::MonitorSettings::load(s.dir.path());
        QVERIFY(saved.isKitchen());
        QCOMPARE(saved.department, QStringLiteral("4"));
        QCOMPARE(saved.departmentCaption, QStringLiteral("面点间"));
        QCOMPARE(saved.printPort, QStringLiteral("Com1"));
        QVERIFY(saved.print);
    }

    // A second station on the computer, started with "--settings": its dialog
    // shows and saves its own file; the first station's file stays as it was.
    void secondStationOwnSettings()
    {
        Station s("RefreshTime=30\nCBType=0\n");
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        QVERIFY(s.db().exec("INSERT INTO B_DepartMentChuPin (Aut_ID, DepCName) VALUES (4, '面点间')"));
        const QByteArray floor = s.dir.readFile(QStringLiteral("CBSysOption.ini"));
        s.dir.writeFile(QStringLiteral("CBSysOption-kitchen.ini"), "[CBSysOption]\nRefreshTime=45\nCBType=0\n");
        zq::monitor::MonitorSettings::useFile(zq::monitor::MonitorSettings::fileFromArguments(
            {QStringLiteral("Cookboard"), QStringLiteral("--settings"), QStringLiteral("CBSysOption-kitchen.ini")}));
        {
            Frame f(s);
            QVERIFY(f.started);
            f.frame.endProgram = [] {};
            int shownRefresh = 0;
            zqtest::whenModal<zq::cookboard::TFrmSysOption>([&shownRefresh](zq::cookboard::TFrmSysOption *dlg) {
                shownRefresh = dlg->speRefreshTime->value();
                dlg->rbKitchen->setChecked(true);
                QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
            });
            Station::type(f.frame, QStringLiteral("..1"));
            QCOMPARE(shownRefresh, 45);
        }
        const auto kitchen = zq::monitor::MonitorSettings::load(s.dir.path());
        zq::monitor::MonitorSettings::useFile(QString());
        QVERIFY(kitchen.isKitchen());
        QCOMPARE(kitchen.department, QStringLiteral("4"));
        QCOMPARE(s.dir.readFile(QStringLiteral("CBSysOption.ini")), floor);
        QVERIFY(!zq::monitor::MonitorSettings::load(s.dir.path()).isKitchen());
    }
};

ZQ_TEST_MAIN(TestCookboard)
#include "tst_db_cookboard.moc"
