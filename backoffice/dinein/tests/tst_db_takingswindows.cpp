// "收银金额统计" and "营业开市" driven through their widgets: the period, shift
// menu and cashier of the summary, its figures, payment ways and bill filter,
// the checkout hook, printing with the figures as report variables and the
// export, each behind its right; the day opening's refusal while a bill is open
// and its run with the progress bar.
#include "Clock.h"
#include "DataGrid.h"
#include "Db.h"
#include "DbValues.h"
#include "FrmBaseYYKS.h"
#include "FrmGathCollect.h"
#include "Messages.h"
#include "Messenger.h"
#include "RecordingMessenger.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <memory>

using namespace zq;
using namespace zq::core;
using zqtest::insertId;
using zqtest::intOf;

namespace {

// The summary is queried over a few known bills and compared with figures that can be added up by
// hand, and the day opening is taken from its refusals to a full run. Each test builds a Fixture,
// which seeds the data, installs the recording messenger and points the summary's static hooks at
// its own lists, so checkouts and print calls are recorded instead of opened. Windows use the
// fixture's database, so they are created after it and destroyed before it. Seeded times count
// back from this fixed 20:00 and stay on the day the summary starts with.
const QDateTime kNow(QDate(2026, 5, 4), QTime(20, 0));

// Expected messages are looked up by id in the language file that Fixture copies, so rewording a
// text there does not break a check.
QString text(const QString &id)
{
    return Messages::getLanguageText(QStringLiteral("china"), id);
}

// C1 and T1 both cost 98 and were paid with 100 to 张三, but the 2 left over is change in C1 and a
// tip in T1 (iGathType 2). K1 is 150 by card to 李四, O1 is open with 40, and 张三 also took a deposit
// of 300.
struct Fixture {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    FixedClock clock{kNow};
    zqtest::RecordingMessenger rec;
    QStringList checkouts;
    QList<int> printed;
    QString exportFile;
    QTemporaryDir tmp;
    bool ok = false;

    Fixture()
    {
        dir.copyFromBuild(QStringLiteral("language.ini"));
        Messenger::install(&rec);
        // The hooks are static and capture this, so each new Fixture has to set them again for its
        // own lists.
        TFrmBaseGathCollect::openCheckout = [this](QWidget *, const QString &billNo, const QString &room) {
            checkouts << billNo + "@" + room;
        };
        TFrmBaseGathCollect::openPrintDesigner = [this](QWidget *, int tag, int mask) { printed << tag << mask; };
        // Reads exportFile when called, so a test can set the path after its window is open.
        TFrmBaseGathCollect::chooseExportFile = [this](QWidget *) { return exportFile; };
        TFrmBaseGathCollect::showNavPanel = nullptr;
        Db &db = t.db();
        ok = t.ok() && db.exec("INSERT INTO B_User (UserID, UName) VALUES ('01', '张三'), ('02', '李四')");
        const QString zhang = QString::number(intOf(db, "SELECT U_ID FROM B_User WHERE UName = '张三'"));
        const QString li = QString::number(intOf(db, "SELECT U_ID FROM B_User WHERE UName = '李四'"));
        // The bills go in first because XFPayList refers to them as 1, 2 and 3, the ids that C1,
        // T1 and K1 get in an empty table.
        ok = ok
            && db.exec("INSERT INTO XFMaster (BNo, R_ID, X_Date, isFinish, Total, GathTotal, Return, iGathType, GathUID,"
                       " GathName, GathDate) VALUES"
                       " ('C1', 'A01', ?, 1, 98, 100, 2, 0, ?, '张三', ?),"
                       " ('T1', 'A02', ?, 1, 98, 100, 2, 2, ?, '张三', ?),"
                       " ('K1', 'A03', ?, 1, 150, 150, 0, 0, ?, '李四', ?)",
                       {kNow.addSecs(-7200), zhang, kNow.addSecs(-3600), kNow.addSecs(-7200), zhang,
                        kNow.addSecs(-3500), kNow.addSecs(-7200), li, kNow.addSecs(-3400)})
            && db.exec("INSERT INTO XFMaster (BNo, R_ID, X_Date, Total) VALUES ('O1', 'A04', ?, 40)", {kNow})
            && db.exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) VALUES"
                       " (1, '01', '现金', 1, 100, 100), (2, '01', '现金', 1, 100, 100), (3, '02', '银行卡', 1, 150, 150)")
            && db.exec("INSERT INTO C_Order (CNo, CName, ODate, DPay, GathUID, GathName) VALUES ('D-1', '王', ?, 300, ?, '')",
                       {kNow.addSecs(-600), zhang.toInt()});
    }
    ~Fixture() { Messenger::install(nullptr); }

    // 4095 has the twelve lowest bits set; tests take a right away by clearing its bit.
    std::unique_ptr<TFrmBaseGathCollect> open(int mask = 4095)
    {
        auto w = std::make_unique<TFrmBaseGathCollect>(t.db(), clock);
        w->RightsMask = mask;
        w->resize(1100, 600);
        w->show();
        return w;
    }
};

// Entry n of the list is label n + 1, so the expected lists read in label order.
QStringList figures(const TFrmBaseGathCollect &w)
{
    QStringList out;
    for (QLabel *l : {w.label1, w.label2, w.label3, w.label4, w.label5, w.label6, w.label7, w.label8, w.label9,
                      w.label10, w.label11})
        out << l->text();
    return out;
}

QStringList column(const zq::widgets::DataGrid *grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->cellText(r, col);
    return out;
}

// Compares the whole caption, brackets and spaces included, and gives nullptr when none matches.
// The tests trigger the result directly, so a changed caption has to be changed there as well.
QAction *menuItem(QMenu *menu, const QString &caption)
{
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace

class TestDbTakingsWindows : public QObject {
    Q_OBJECT

private slots:
    void summary()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open();
        // Today, the whole day, no cashier.
        QCOMPARE(w->bsSkinDateEdit1->date(), kNow.date());
        QCOMPARE(w->bsSkinDateEdit2->date(), kNow.date());
        QCOMPARE(w->Time1->time(), QTime(0, 0, 0));
        QCOMPARE(w->Time2->time(), QTime(23, 59, 59));
        QCOMPARE(w->bsSkinDBLookupComboBox1->currentText(), QString());

        QTest::mouseClick(w->btnQuery, Qt::LeftButton);
        // Four bills, three paid and one open; 300 is the deposit, 346 is 98 + 98 + 150, 40 is O1
        // and 2 is the tip of T1. The total is 346 + 2 + 300 = 648, without the open bill.
        QCOMPARE(figures(*w), (QStringList{"4", "3", "1", "300", "346", "40", "0", "2", "0", "0", "648"}));
        QCOMPARE(w->lblMsg->text(), QStringLiteral("日期:[2026-05-04]到[2026-05-04] 时间:00:00:00--23:59:59 "));
        // Cash less the change of C1; the tip stays.
        QCOMPARE(column(w->GridPay, 0), (QStringList{"现金", "银行卡"}));
        // Cash is 100 + 100 - 2 = 198, and with 150 by card the footer gives 348.
        QCOMPARE(column(w->GridPay, 3), (QStringList{"198", "150"}));
        QCOMPARE(w->GridPay->footerText(3), QStringLiteral("348"));
        QCOMPARE(column(w->GridBills, 9), (QStringList{"C1", "T1", "K1", "O1"}));

        // The filter keeps the figures.
        w->cbFilter->setCurrentIndex(w->cbFilter->findText("小费"));
        QCOMPARE(column(w->GridBills, 9), QStringList{"T1"});
        w->cbFilter->setCurrentIndex(w->cbFilter->findText("未结"));
        QCOMPARE(column(w->GridBills, 9), QStringList{"O1"});
        QCOMPARE(w->label11->text(), QStringLiteral("648"));

        // "明细", double click and Enter open checkout of the current bill.
        w->pcMain->setCurrentWidget(w->tsBills);
        // The filter still shows O1 alone, so that is the bill opened. Index 0 then brings back
        // the full list, where row 2 is K1.
        QTest::mouseClick(w->btnDetail, Qt::LeftButton);
        w->cbFilter->setCurrentIndex(0);
        w->GridBills->setCurrentIndex(w->qryBill->index(2, 0));
        QTest::keyClick(w->GridBills, Qt::Key_Return);
        QCOMPARE(f.checkouts, (QStringList{"O1@A04", "K1@A03"}));

        // One cashier: his bills and the deposits he took.
        w->bsSkinDBLookupComboBox1->setCurrentIndex(w->bsSkinDBLookupComboBox1->findText("李四"));
        QTest::mouseClick(w->btnQuery, Qt::LeftButton);
        // K1 alone remains: O1 has no cashier yet and the deposit was taken by 张三, so the total is
        // 150.
        QCOMPARE(figures(*w), (QStringList{"1", "1", "0", "0", "150", "0", "0", "0", "0", "0", "150"}));
        QVERIFY(w->lblMsg->text().endsWith(QStringLiteral("收银员:李四")));
        QCOMPARE(column(w->GridBills, 9), QStringList{"K1"});
        QVERIFY(f.rec.messages.isEmpty());
    }

    void detailNeedsAList()
    {
        Fixture f;
        QVERIFY(f.ok);
        auto w = f.open();
        // No query has been run, so there is no bill to open and the click must do nothing.
        QTest::mouseClick(w->btnDetail, Qt::LeftButton);
        QVERIFY(f.checkouts.isEmpty());
    }

    // "收银班次": captions from the business shifts; a shift ending the next day
    // moves the end date. Without shifts the fixed items change nothing.
    void shiftMenu()
    {
        Fixture f;
        QVERIFY(f.ok);
        {
            // This window closes with its block; the second one is opened after the shifts are
            // inserted and builds its menu from them.
            auto w = f.open();
            QCOMPARE(w->shiftCaptions(), (QStringList{"早班", "中班", "晚班", "整天"}));
            menuItem(w->mnuShift, "晚班")->trigger();
            QCOMPARE(w->Time1->time(), QTime(0, 0, 0));
            QCOMPARE(w->bsSkinDateEdit2->date(), kNow.date());
        }
        // Day zero of Delphi and OLE dates, which stands for a time without a day. What the window
        // takes from these values is the time.
        const QDate base(1899, 12, 30);
        QVERIFY(f.t.db().exec("INSERT INTO B_BC (B_Name, BeginDate, EndDate, B_Type) VALUES ('午市', ?, ?, '当天'),"
                              " ('夜宵', ?, ?, '次日')",
                              {QDateTime(base, QTime(10, 30, 40)), QDateTime(base, QTime(14, 0)),
                               QDateTime(base, QTime(21, 0)), QDateTime(base, QTime(2, 0))}));
        auto w = f.open();
        QCOMPARE(w->shiftCaptions(), (QStringList{"【 午市 】", "【 夜宵 】"}));
        menuItem(w->mnuShift, "【 夜宵 】")->trigger();
        QCOMPARE(w->Time1->time(), QTime(21, 0, 0));
        QCOMPARE(w->Time2->time(), QTime(2, 0, 0));
        // 21:00 to 02:00 is marked 次日, so the end date moves from 4 May to 5 May.
        QCOMPARE(w->bsSkinDateEdit2->date(), kNow.date().addDays(1));
        // Chosen after the overnight shift to show that the end date comes back to 4 May. The
        // start of 10:30:40 also loses its seconds.
        menuItem(w->mnuShift, "【 午市 】")->trigger();
        QCOMPARE(w->Time1->time(), QTime(10, 30, 0));
        QCOMPARE(w->bsSkinDateEdit2->date(), kNow.date());
    }

    // Printing and exporting need their rights; the print formats get the
    // figures, the heading and the cashier.
    void printAndExport()
    {
        Fixture f;
        QVERIFY(f.ok);
        // Both rights are missing at once, so the print click and the export each answer with
        // message 1064.
        auto w = f.open(4095 & ~32 & ~128);
        QTest::mouseClick(w->btnQuery, Qt::LeftButton);
        QTest::mouseClick(w->btnPrint, Qt::LeftButton);
        // The path is set before the refused export, so a missing file shows the refusal and not a
        // missing name.
        f.exportFile = f.tmp.filePath("bills");
        menuItem(w->mnuExport, "导出文本")->trigger();
        QCOMPARE(f.rec.messages, (QStringList{text("1064"), text("1064")}));
        QVERIFY(f.printed.isEmpty());
        QVERIFY(!QFile::exists(f.exportFile + ".txt"));

        // The mask changes while the window is open, so it has to be read at the click and not
        // just on opening.
        w->RightsMask = 4095;
        w->bsSkinDBLookupComboBox1->setCurrentIndex(w->bsSkinDBLookupComboBox1->findText("张三"));
        QTest::mouseClick(w->btnQuery, Qt::LeftButton);
        QTest::mouseClick(w->btnPrint, Qt::LeftButton);
        QCOMPARE(f.printed, (QList<int>{3105, 4095}));
        const QVariantMap vars = w->property("reportVariables").toMap();
        QCOMPARE(vars.value("label2").toString(), QStringLiteral("2"));
        // For 张三 the total is 98 + 98 + 2 + 300 = 498, from the two bills counted in label2, the
        // tip and the deposit.
        QCOMPARE(vars.value("label11").toString(), QStringLiteral("498"));
        QCOMPARE(vars.value("gathman").toString(), QStringLiteral("张三"));
        QCOMPARE(vars.value("FindTime").toString(), w->lblMsg->text());

        menuItem(w->mnuExport, "导出文本")->trigger();
        // The chosen path has no suffix; each export format adds its own.
        QFile out(f.exportFile + ".txt");
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(out.readAll());
        // The file follows the cashier's list, so K1 of 李四 must be absent.
        QVERIFY(content.contains("C1") && content.contains("T1") && !content.contains("K1"));
        menuItem(w->mnuExport, "导出EXCEL")->trigger();
        QVERIFY(QFile::exists(f.exportFile + ".xlsx"));
    }

    // "营业开市": the right, the question, the refusal with an open bill, the run.
    void dayOpening()
    {
        Fixture f;
        QVERIFY(f.ok);
        Db &db = f.t.db();
        // The dish gets non-zero amounts and isGQ 1, and the print list one row, so the run has
        // something to clear and a refusal something to leave alone.
        QVERIFY(db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount, isGQ) VALUES ('D1', '烤鸭', 1, 5, 5, 1)"));
        QVERIFY(db.exec("INSERT INTO S_PrintList (PrintType) VALUES (0)"));

        TFrmBaseYYKS w(db);
        // Without bit 2048 the refusal comes before the question, hence no confirmation is
        // recorded.
        w.RightsMask = 4095 & ~2048;
        w.show();
        QCOMPARE(w.lblLine1->text(), QStringLiteral("开市会首先对以前开的单据进行检查是否有未结账的单！"));
        QTest::mouseClick(w.btnRun, Qt::LeftButton);
        QCOMPARE(f.rec.messages, QStringList{text("1064")});
        QVERIFY(f.rec.confirmations.isEmpty());

        w.RightsMask = 4095;
        f.rec.reset();
        // Set after reset(), because the next run gets past the question with nothing but a
        // reset() before it.
        f.rec.answer = false;
        QTest::mouseClick(w.btnRun, Qt::LeftButton);
        QCOMPARE(f.rec.confirmations, QStringList{text("1111")});
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PrintList"), 1);

        // O1 is still open.
        f.rec.reset();
        QTest::mouseClick(w.btnRun, Qt::LeftButton);
        QCOMPARE(f.rec.messages, QStringList{text("1112")});
        // The check for open bills comes before any clearing: the amount is still 5 and the bar
        // has not moved.
        QCOMPARE(zqtest::moneyOf(db, "SELECT ysAmount FROM B_ChuPin"), zqtest::money("5"));
        QCOMPARE(w.ProgressBar1->value(), 0);
        QVERIFY(w.isVisible());

        // O1 was the one open bill, so finishing it lets the same window run through.
        QVERIFY(db.exec("UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'O1'"));
        f.rec.reset();
        QTest::mouseClick(w.btnRun, Qt::LeftButton);
        QCOMPARE(f.rec.messages, QStringList{text("1115")});
        QCOMPARE(w.ProgressBar1->value(), 100);
        QCOMPARE(zqtest::moneyOf(db, "SELECT ysAmount FROM B_ChuPin"), zqtest::money("0"));
        QCOMPARE(intOf(db, "SELECT isGQ FROM B_ChuPin"), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PrintList"), 0);
        // A completed run closes the window as accepted, while the refusal above left it open for
        // another try.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
};

ZQ_TEST_MAIN(TestDbTakingsWindows)
#include "tst_db_takingswindows.moc"
