// Ledgerlens's gate and its four tabs, driven through their widgets offscreen.
#include "FrmSheetwise.h"
#include "ReportTransfer.h"

#include "Clock.h"
#include "MessengerTest.h"
#include "Passwords.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::reptransfer;
using zqtest::TestDb;

namespace {

// Counts the checked boxes in column 1, where fillReports puts them; each comparison adds 0 or 1.
int ticked(QTableWidget *g)
{
    int n = 0;
    for (int r = 0; r < g->rowCount(); ++r)
        n += g->item(r, 1)->checkState() == Qt::Checked;
    return n;
}

// Finds a row by the exact text in column 0, or returns -1. Looking rows up by text keeps the
// tests independent of the list's order.
int rowOf(QTableWidget *g, const QString &text)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 0)->text() == text)
            return r;
    return -1;
}

} // namespace

// Each test drives real dialogs against test databases, while the inherited rec records messages
// and answers confirmations in place of message boxes.
class TestLedgerlens : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    // Only an administrator passes, with the login's lockout after five failures.
    void gate()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // Both users share the same password and differ in RType, so the refusal of C1 with "pw"
        // can only come from the group check.
        QVERIFY(t.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES "
                                           "('A1', '店长', 1, ?), ('C1', '收银', 3, ?)"),
                            {passwords::hash(QStringLiteral("pw")), passwords::hash(QStringLiteral("pw"))}));
        // A fixed clock lets the lockout run out by advancing time instead of waiting.
        FixedClock clock(QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
        const QString refused = QStringLiteral("操作员编号\\口令出错，或你不是管理员组！");
        struct Case {
            const char *number, *password;
            bool accepted;
            QString message;
        };
        // The first two rows expect the identical text for a wrong password and for a
        // non-administrator. The two with an empty field expect a prompt instead.
        const Case cases[] = {
            {"A1", "x", false, refused},
            {"C1", "pw", false, refused},
            {"", "pw", false, QStringLiteral("请输入操作员编号")},
            {"A1", "", false, QStringLiteral("请输入操作员口令")},
            {"A1", "pw", true, QString()},
        };
        for (const Case &c : cases) {
            rec.reset();
            rec.messages.clear();
            // A fresh dialog per case, so that no result or field content carries over. It is
            // never shown; its result starts as Rejected and changes only through accept().
            TFrmUser gate(t.db(), clock);
            gate.edtNumber->setText(QLatin1String(c.number));
            gate.edtPassword->setText(QLatin1String(c.password));
            QTest::mouseClick(gate.btnOk, Qt::LeftButton);
            QCOMPARE(gate.result() == QDialog::Accepted, c.accepted);
            // Compares the whole list, so an accepted login must produce no message at all.
            QCOMPARE(rec.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
            if (c.accepted)
                QCOMPARE(gate.operatorName, QStringLiteral("店长"));
        }
        TFrmUser gate(t.db(), clock);
        gate.edtNumber->setText(QStringLiteral("A1"));
        for (int i = 0; i < 5; ++i) {
            // Must be set again in each round, because confirm() clears the box after a check; an
            // empty box would bring the prompt and not count as a failed attempt.
            gate.edtPassword->setText(QStringLiteral("bad"));
            QTest::mouseClick(gate.btnOk, Qt::LeftButton);
        }
        // Drops the messages of the five failures, so that the size check below sees only the
        // answer to the next click.
        rec.messages.clear();
        // The password is now correct, so a refusal here proves the lockout and not a bad login.
        gate.edtPassword->setText(QStringLiteral("pw"));
        QTest::mouseClick(gate.btnOk, Qt::LeftButton);
        QVERIFY(gate.result() != QDialog::Accepted);
        QCOMPARE(rec.messages.size(), 1);
        // The lockout text has to contain the wait of 30, the same amount the clock is advanced by
        // next.
        QVERIFY(rec.messages.first().contains(QStringLiteral("30")));
        clock.advance(30);
        gate.edtPassword->setText(QStringLiteral("pw"));
        QTest::mouseClick(gate.btnOk, Qt::LeftButton);
        QCOMPARE(gate.result(), int(QDialog::Accepted));
    }

    // Export from one database, import into another, reset a password and
    // finish an open bill, all through the window.
    void fourTabs()
    {
        zqtest::TestAppDir app;
        // exportReports builds its file from the template in the application directory, so the
        // template has to be there first.
        QVERIFY(app.copyFromBuild(QStringLiteral("REPtemplate")));
        // Written before any window exists, because the constructor fills the password box just
        // once.
        QVERIFY(Registry::write(defaultResetPasswordSetting(), QStringLiteral("456")));
        TestDb src, dst;
        ZQ_REQUIRE_DB(src);
        ZQ_REQUIRE_DB(dst);
        FixedClock clock;
        // Marks two reports in the target with the name 'old', so that a later change shows which
        // of them the import replaced.
        QVERIFY(dst.db().exec(QStringLiteral("UPDATE S_Rep SET RName = 'old' WHERE RID IN ('R8001', 'R8002')")));
        QVERIFY(dst.db().exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES ('C1', '收银', 3, 'x')")));
        // B1 is open and B2 already finished, so the bill list should show B1 alone.
        QVERIFY(dst.db().exec(QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, isFinish, KType, Total) VALUES "
                                             "('B1', 'T1', 0, 1, 9.5), ('B2', 'T2', 1, 1, 3)")));

        // 导出报表: nothing ticked at start; two ticked go to one file.
        TFrmSheetwise out(src.db(), clock, QStringLiteral("店长"));
        out.show();
        QVERIFY(QTest::qWaitForWindowExposed(&out));
        QCOMPARE(out.tabs->count(), 4);
        QCOMPARE(out.tabs->tabText(1), QStringLiteral("导出报表"));
        const int reports = out.grdDb->rowCount();
        QCOMPARE(reports, src.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_Rep"))->toInt());
        QCOMPARE(ticked(out.grdDb), 0);
        out.tabs->setCurrentIndex(1);
        QTest::mouseClick(out.btnDbAll, Qt::LeftButton);
        QCOMPARE(ticked(out.grdDb), reports);
        QTest::mouseClick(out.btnDbNone, Qt::LeftButton);
        QCOMPARE(ticked(out.grdDb), 0);
        out.grdDb->item(rowOf(out.grdDb, QStringLiteral("营业流水账")), 1)->setCheckState(Qt::Checked);
        out.grdDb->item(rowOf(out.grdDb, QStringLiteral("收款明细")), 1)->setCheckState(Qt::Checked);
        // The name has no extension on purpose; the check for two.crp below proves that the export
        // adds it.
        out.chooseSaveFile = [&] { return app.file(QStringLiteral("two")); };
        QTest::mouseClick(out.btnExport, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("导出完成！")});
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("two.crp"))));

        // 导入报表: the file's reports come ticked; the import replaces both.
        rec.messages.clear();
        TFrmSheetwise in(dst.db(), clock, QStringLiteral("店长"));
        in.show();
        QVERIFY(QTest::qWaitForWindowExposed(&in));
        QCOMPARE(in.tabs->currentIndex(), 0);
        in.chooseOpenFile = [&] { return app.file(QStringLiteral("two.crp")); };
        QTest::mouseClick(in.btnChooseFile, Qt::LeftButton);
        // Opening a valid file is silent, so any message here would mean an error.
        QCOMPARE(rec.messages, QStringList());
        QCOMPARE(in.edtFile->text(), app.file(QStringLiteral("two.crp")));
        QCOMPARE(in.grdFile->rowCount(), 2);
        QCOMPARE(ticked(in.grdFile), 2);
        QTest::mouseClick(in.btnFileNone, Qt::LeftButton);
        QCOMPARE(ticked(in.grdFile), 0);
        QTest::mouseClick(in.btnFileAll, Qt::LeftButton);
        // Leaves only the first row ticked. That is R8001, as the next checks show: its name is
        // replaced while R8002 keeps 'old'.
        in.grdFile->item(1, 1)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(in.btnImport, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("导出完成！")});
        QCOMPARE(dst.db().scalar(QStringLiteral("SELECT RName FROM S_Rep WHERE RID = 'R8001'"))->toString(),
                 QStringLiteral("营业流水账"));
        QCOMPARE(dst.db().scalar(QStringLiteral("SELECT RName FROM S_Rep WHERE RID = 'R8002'"))->toString(),
                 QStringLiteral("old"));
        // This grid showed 'old' when the window was built, so finding the new name proves that
        // the import reloaded it.
        QVERIFY(rowOf(in.grdDb, QStringLiteral("营业流水账")) >= 0);
        // A file that is no report file is refused with its text.
        rec.messages.clear();
        app.writeFile(QStringLiteral("junk.crp"), "junk");
        in.chooseOpenFile = [&] { return app.file(QStringLiteral("junk.crp")); };
        QTest::mouseClick(in.btnChooseFile, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("无法打开文件，无法导入！")});

        // 操作员管理: the box starts with the setting; an empty box is refused.
        in.tabs->setCurrentIndex(2);
        QCOMPARE(in.edtPassword->text(), QStringLiteral("456"));
        // resetPassword works on the current row, and selectRow makes this row current.
        in.grdUsers->selectRow(rowOf(in.grdUsers, QStringLiteral("C1")));
        rec.messages.clear();
        in.edtPassword->clear();
        QTest::mouseClick(in.btnReset, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{QStringLiteral("请输入密码")});
        in.edtPassword->setText(QStringLiteral("789"));
        QTest::mouseClick(in.btnReset, Qt::LeftButton);
        // Looks at the last entry only, since the prompt for the empty box is still in the list.
        QCOMPARE(rec.messages.last(), QStringLiteral("密码恢复成功！"));
        const QString stored = dst.db().scalar(QStringLiteral("SELECT P_WD FROM B_User WHERE UserID = 'C1'"))->toString();
        // Checked with verify() instead of comparing text, because the database holds a hash.
        QVERIFY(passwords::verify(stored, QStringLiteral("789")).ok);
        // The logged operator must be the actor given to the window's constructor, not the user
        // whose password was reset.
        QCOMPARE(dst.db().scalar(QStringLiteral("SELECT Operator FROM S_Log WHERE sType = '操作员管理'"))->toString(),
                 QStringLiteral("店长"));

        // 单据检查工具: hidden until the label is double-clicked; asks first.
        QVERIFY(!in.tabs->isTabVisible(3));
        // The label sits on the first tab, so that tab has to be in front before it can be
        // double-clicked.
        in.tabs->setCurrentIndex(0);
        QTest::mouseDClick(in.lblFile, Qt::LeftButton);
        QVERIFY(in.tabs->isTabVisible(3));
        in.tabs->setCurrentIndex(3);
        QCOMPARE(in.grdBills->rowCount(), 1);
        QCOMPARE(in.grdBills->item(0, 0)->text(), QStringLiteral("B1"));
        in.grdBills->selectRow(0);
        // With the answer set to no, the question is asked once and isFinish must stay 0.
        rec.answer = false;
        QTest::mouseClick(in.btnFinish, Qt::LeftButton);
        QCOMPARE(rec.confirmations.size(), 1);
        QCOMPARE(dst.db().scalar(QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = 'B1'"))->toInt(), 0);
        rec.answer = true;
        // The row needs no new selection: a refused confirmation returns before the list is
        // reloaded.
        QTest::mouseClick(in.btnFinish, Qt::LeftButton);
        QCOMPARE(dst.db().scalar(QStringLiteral("SELECT isFinish FROM XFMaster WHERE BNo = 'B1'"))->toInt(), 1);
        // The finished bill must drop out of the list, which shows that finishBill reloaded it.
        QCOMPARE(in.grdBills->rowCount(), 0);
        in.tabs->setCurrentIndex(0);
        // A second double-click hides the tab again, so the gesture works both ways.
        QTest::mouseDClick(in.lblFile, Qt::LeftButton);
        QVERIFY(!in.tabs->isTabVisible(3));
    }
};

ZQ_TEST_MAIN(TestLedgerlens)
#include "tst_db_ledgerlens.moc"
