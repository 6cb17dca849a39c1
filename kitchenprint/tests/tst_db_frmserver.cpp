// The print server's window: the administrator gate, pausing, hiding, settings.
#include "Clock.h"
#include "FrmServer.h"
#include "IniFile.h"
#include "KitchenDialogs.h"
#include "Messenger.h"
#include "PrintSettings.h"
#include "SpoolerWatch.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

struct Recorder : zq::core::Messenger {
    QStringList texts;
    void error(const QString &t, const QString &) override { texts << t; }
    void info(const QString &t, const QString &) override { texts << t; }
    bool confirm(const QString &t, const QString &) override
    {
        texts << t;
        return true;
    }
};

// Runs f on the next modal dialog that opens.
void onModal(std::function<void(QWidget *)> f)
{
    QTimer::singleShot(0, [f] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            onModal(f);
            return;
        }
        f(w);
    });
}

} // namespace

class TstDbFrmServer : public QObject {
    Q_OBJECT
private slots:
    void init() { zq::core::Messenger::install(&rec); }
    void cleanup() { zq::core::Messenger::install(nullptr); }
    void settingsNeedTheGatePausingDoesNot();
    void closeHidesUnlessCloseChosen();
    void settingsFile_data();
    void settingsFile();
    void chooserHidesFormatsForCategoryTickets();

private:
    Recorder rec;
};

void TstDbFrmServer::settingsNeedTheGatePausingDoesNot()
{
    zqtest::TestDb t;
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    QVERIFY(t.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES (?,?,?,?)"),
                        {"01", "经理", 1, "secret"}));
    FixedClock clock;
    FakeSpoolerWatch spooler;
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());

    // Pausing: no gate, and the cycles do nothing while paused.
    QTest::mouseClick(w.sbtStop, Qt::LeftButton);
    QCOMPARE(w.sbtStop->text(), QStringLiteral("继续打印任务"));
    QVERIFY(w.isPaused());
    QTest::mouseClick(w.sbtStop, Qt::LeftButton);
    QCOMPARE(w.sbtStop->text(), QStringLiteral("暂停打印任务"));

    // A wrong password keeps the settings closed; the timers run again afterwards.
    QStringList seen;
    onModal([&seen](QWidget *gate) {
        seen << gate->objectName();
        gate->findChild<QLineEdit *>(QStringLiteral("edtNumber"))->setText(QStringLiteral("01"));
        gate->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("wrong"));
        QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
        QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    w.N15->trigger();
    QCOMPARE(seen, QStringList{QStringLiteral("FrmUser")});
    QVERIFY(rec.texts.contains(QStringLiteral("操作员编号\\口令出错，或你不是管理员组！")));
    QVERIFY(w.Timer2->isActive() && w.Timer3->isActive());

    // The right password opens the settings; saving re-arms the job timer.
    seen.clear();
    onModal([&seen](QWidget *gate) {
        seen << gate->objectName();
        gate->findChild<QLineEdit *>(QStringLiteral("edtNumber"))->setText(QStringLiteral("01"));
        gate->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->setText(QStringLiteral("secret"));
        onModal([&seen](QWidget *set) {
            seen << set->objectName();
            set->findChild<QSpinBox *>(QStringLiteral("bsSkinSpinEdit1"))->setValue(7);
            QTest::mouseClick(set->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
            QTest::mouseClick(set->findChild<QPushButton *>(QStringLiteral("btnExit")), Qt::LeftButton);
        });
        QTest::mouseClick(gate->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
    });
    w.N15->trigger();
    QCOMPARE(seen, (QStringList{QStringLiteral("FrmUser"), QStringLiteral("FrmSet")}));
    QVERIFY(rec.texts.contains(QStringLiteral("保存设置成功！")));
    QCOMPARE(PrintSettings::read(QStringLiteral("Refreshtime")), QStringLiteral("7"));
    QCOMPARE(w.Timer2->interval(), 7000);
    QVERIFY(w.Timer2->isActive());
}

void TstDbFrmServer::closeHidesUnlessCloseChosen()
{
    zqtest::TestDb t;
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    FixedClock clock;
    FakeSpoolerWatch spooler;
    spooler.setPrinters({QStringLiteral("Hot")});
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());
    w.show();
    QCOMPARE(w.ListView1->count(), 1);
    QVERIFY(!w.close());
    QVERIFY(w.isHidden());
    w.show();
    QTest::mouseClick(w.bsSkinSpeedButton1, Qt::LeftButton);
    QVERIFY(w.isHidden());
    w.show();
    w.N8->trigger();
    QVERIFY(w.isHidden());
    QVERIFY(w.ClosePermitted);
}

void TstDbFrmServer::settingsFile_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("refresh");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("errorPolicy");
    QTest::addColumn<int>("noticePolicy");
    QTest::addColumn<int>("grouping");
    QTest::newRow("missing file") << QByteArray() << 30 << 60 << 0 << 0 << 0;
    QTest::newRow("later true wins")
        << QByteArray("[Errorone]\nErrorone=true\n[errorThree]\nerrorThree=true\n[NoticeTwo]\nNoticeTwo=true\n"
                      "[ChuPinPrintType]\nChuPinPrintType=2\n[Refreshtime]\nRefreshtime=5\n[TimeOut]\nTimeOut=90\n")
        << 5 << 90 << 2 << 1 << 2;
    QTest::newRow("not numbers") << QByteArray("[Refreshtime]\nRefreshtime=abc\n[TimeOut]\nTimeOut=\n") << 30 << 60
                                 << 0 << 0 << 0;
    QTest::newRow("out of range") << QByteArray("[Refreshtime]\nRefreshtime=0\n[TimeOut]\nTimeOut=9999\n") << 1 << 300
                                  << 0 << 0 << 0;
}

void TstDbFrmServer::settingsFile()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, refresh);
    QFETCH(int, timeout);
    QFETCH(int, errorPolicy);
    QFETCH(int, noticePolicy);
    QFETCH(int, grouping);
    zqtest::TestAppDir app;
    if (!ini.isEmpty())
        app.writeFile(QStringLiteral("printset.ini"), ini);
    PrintSettings s;
    s.load();
    QCOMPARE(s.refreshSeconds, refresh);
    QCOMPARE(s.timeoutValue, timeout);
    QCOMPARE(s.errorPolicy, errorPolicy);
    QCOMPARE(s.noticePolicy, noticePolicy);
    QCOMPARE(s.grouping, grouping);
}

void TstDbFrmServer::chooserHidesFormatsForCategoryTickets()
{
    zqtest::TestAppDir app;
    TFrmPrintModal byDish(0);
    byDish.show();
    QVERIFY(byDish.lstFormats->isVisible());
    QCOMPARE(byDish.lstFormats->rowCount(), 5);
    byDish.lstFormats->selectRow(1);
    QTest::mouseClick(byDish.btnOk2, Qt::LeftButton);
    QCOMPARE(byDish.templateFile(), QStringLiteral("2.rmf"));   // printmodel.ini missing: the digit

    TFrmPrintModal byCategory(1);
    byCategory.show();
    QVERIFY(!byCategory.lstFormats->isVisible());
    QTest::mouseClick(byCategory.btnOk1, Qt::LeftButton);
    QCOMPARE(byCategory.templateFile(), QStringLiteral("TNamePrint.rmf"));
    TFrmPrintModal errors(0);
    errors.show();
    errors.rbError->setChecked(true);
    QVERIFY(!errors.lstFormats->isVisible());
    QTest::mouseClick(errors.btnOk1, Qt::LeftButton);
    QCOMPARE(errors.templateFile(), QStringLiteral("print3.rmf"));
}

ZQ_TEST_MAIN(TstDbFrmServer)
#include "tst_db_frmserver.moc"
