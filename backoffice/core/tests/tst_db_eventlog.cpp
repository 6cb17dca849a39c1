// Writing the event log and the log browser's filter and deletion.
#include "MessengerTest.h"
#include "Stations.h"

#include "DataGrid.h"
#include "Dates.h"
#include "EventLog.h"
#include "FrmBaseSysLog.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>

using namespace zq;
using namespace zq::core;
using zqtest::Station;

namespace {
// Inserts by plain SQL instead of through EventLog so that the caller chooses LDate. A failed
// QVERIFY returns from this helper only: the test is marked failed, but the calling slot runs on.
void logAt(Db &db, const QDateTime &when, const QString &op, const QString &module, const QString &kind)
{
    QVERIFY(db.exec("INSERT INTO S_Log (LDate, Operator, FrmName, sType, Log) VALUES (?, ?, ?, ?, 'x')",
                    {dates::toDb(when), op, module, kind}));
}
// Counts the whole table without a filter, so a test can compare what is stored with what the grid
// shows.
int rows(Db &db)
{
    return db.scalar("SELECT COUNT(*) FROM S_Log")->toInt();
}
} // namespace

// Messages and questions raised by the code under test land in rec, which comes from the base
// class; rec.answer is the reply given to a question.
class TestEventLog : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    void formatText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("placeholder") << "%1登录系统" << "张三登录系统";
        QTest::newRow("older %s") << "%s登录" << "张三登录";
        QTest::newRow("no placeholder") << "登录" << "登录";
        // Only %s takes the argument. The other specifiers come out as written, which would fail
        // if the format were handed to a printf-style function.
        QTest::newRow("stray specifiers stay text") << "%d%n%s%x" << "%d%n张三%x";
        QTest::newRow("argument with %1 not expanded twice") << "[%1]" << "[张三]";
    }
    void formatText()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(EventLog::FormatText(format, "张三"), text);
    }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sType");
        // The two named kinds fit language entry 101 + kind: -1 gives 100 (登录) and 3 gives 104
        // (打开). The other two would need 112 and 99, which the test's language.ini does not hold,
        // and their sType stays empty while the row is still written.
        QTest::newRow("-1") << -1 << "登录";
        QTest::newRow("3") << 3 << "打开";
        QTest::newRow("11 none") << 11 << "";
        QTest::newRow("-2 none") << -2 << "";
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, sType);
        Station s;
        QVERIFY(s.ok);
        s.dir.writeFile("language.ini", "[china]\n100=登录\n104=打开\n89002=打开%1\n");
        // Each argument is traced to its column below: 1005 to Tag, 事件日志 to FrmName, 二 to Log1.
        // Log is built from entry 89002, "打开%1", with 模块 put in, giving 打开模块.
        QVERIFY(EventLog::WriteEventLog(s.db(), s.clock, true, "张三", 1005, kind, "事件日志", "模块", "89002", "二"));
        QSqlQuery q;
        QVERIFY(s.db().exec("SELECT sType, Log, Log1, Tag, FrmName, Operator FROM S_Log", {}, &q) && q.next());
        QCOMPARE(q.value(0).toString(), sType);
        QCOMPARE(q.value(1).toString(), QStringLiteral("打开模块"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("二"));
        QCOMPARE(q.value(3).toInt(), 1005);
        QCOMPARE(q.value(4).toString(), QStringLiteral("事件日志"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("张三"));
    }

    // isLog off: events are not written, table and bill operations still are.
    void isLogOff()
    {
        Station s;
        QVERIFY(s.ok);
        // Returns true although nothing is stored: a switched-off log is not an error to the
        // caller. WriteLogRow below takes no such switch.
        QVERIFY(EventLog::WriteEventLog(s.db(), s.clock, false, "张三", 0, -1, "登录系统", "张三", "89001"));
        QCOMPARE(rows(s.db()), 0);
        QVERIFY(EventLog::WriteLogRow(s.db(), s.clock, "张三", "A01", "B0001", "转台", "A01->A02"));
        QSqlQuery q;
        QVERIFY(s.db().exec("SELECT R_ID, BNo, sType, Log, LDate FROM S_Log", {}, &q) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("A01"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("B0001"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("转台"));
        // The time is the station's clock, not the system's, so the comparison can be exact.
        QCOMPARE(dates::fromDb(q.value(4)), s.clock.now());
    }

    // Rows without an explicit time get the time of writing from the default.
    void defaultTime()
    {
        Station s;
        QVERIFY(s.ok);
        // Two seconds of tolerance on each side keep a rounded or slightly offset database time
        // from failing the test.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QVERIFY(s.db().exec("INSERT INTO S_Log (Operator) VALUES ('x')"));
        const QDateTime at = dates::fromDb(*s.db().scalar("SELECT LDate FROM S_Log"));
        QVERIFY2(at >= before && at <= QDateTime::currentDateTime().addSecs(2), qPrintable(at.toString(Qt::ISODate)));
    }

    // The browser: the end date includes its whole day, texts match as plain
    // substrings, one date alone is ignored; deleting asks and needs bit 16.
    void browser()
    {
        Station s;
        QVERIFY(s.ok);
        Db &db = s.db();
        // Four rows chosen for the filters below. The second and third lie 30 seconds apart around
        // midnight, to test the end of a day, and the last operator's name contains both SQL LIKE
        // wildcards.
        logAt(db, QDateTime(QDate(2024, 5, 1), QTime(9, 0)), "张三丰", "桌台", "转台");
        logAt(db, QDateTime(QDate(2024, 5, 3), QTime(23, 59, 30)), "张三", "结账", "折扣");
        logAt(db, QDateTime(QDate(2024, 5, 4), QTime(0, 0)), "李四", "结账", "折扣");
        logAt(db, QDateTime(QDate(2024, 5, 2), QTime(12, 0)), "王_五%", "结账", "退菜");
        TFrmBaseSysLog w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.Model->rowCount(), 4);
        QCOMPARE(w.Model->item(0, 0)->text(), QStringLiteral("2024-05-01 09:00:00"));

        // Fills all five filter fields, clicks the find button and returns the number of rows
        // shown. An invalid QDate stands for "no date" and sets the edit to its minimum date.
        // Since every field is set on each call, nothing carries over from the search before.
        auto find = [&](QDate from, QDate to, const QString &op, const QString &module, const QString &kind) {
            w.dtFrom->setDate(from.isValid() ? from : w.dtFrom->minimumDate());
            w.dtTo->setDate(to.isValid() ? to : w.dtTo->minimumDate());
            w.edtOperator->setText(op);
            w.edtModule->setText(module);
            w.edtKind->setText(kind);
            QTest::mouseClick(w.btnFind, Qt::LeftButton);
            return w.Model->rowCount();
        };
        // Matches May 2 at 12:00 and May 3 at 23:59:30. Comparing with May 3 at 00:00 would lose
        // the second, and including May 4 at 00:00 would give 3.
        QCOMPARE(find(QDate(2024, 5, 2), QDate(2024, 5, 3), "", "", ""), 2);
        QCOMPARE(find(QDate(2024, 5, 2), QDate(), "", "", ""), 4);   // one date: ignored
        QCOMPARE(find(QDate(), QDate(), "张三", "", ""), 2);
        // Only 王_五% contains an underscore; taken as a LIKE wildcard it would match all four rows.
        QCOMPARE(find(QDate(), QDate(), "_", "", ""), 1);            // plain substring, no wildcard
        QCOMPARE(find(QDate(), QDate(), "%", "", ""), 1);
        QCOMPARE(find(QDate(), QDate(), "", "结账", "折扣"), 2);

        // Delete: without the right "1064"; with it, a question first.
        w.chkAll->setChecked(true);
        // RightsMask has not been set yet, so the click yields only the message and the table
        // keeps its 4 rows.
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"1064"});
        QCOMPARE(rows(db), 4);
        w.RightsMask = 2 | 16;
        rec.answer = false;
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        // One question after two clicks: the click without the right asked nothing.
        QCOMPARE(rec.confirmations.size(), 1);
        QCOMPARE(rows(db), 4);
        // Narrowed rows only, even after the fields were changed without "查找".
        rec.answer = true;
        // The last search was 结账 with 折扣, two rows. Deletion must use that applied filter: going
        // by the fields as they now stand, 结账 alone would match three rows and leave 1 instead of
        // 2.
        w.edtKind->clear();
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(rows(db), 2);
        QCOMPARE(w.Model->rowCount(), 0);
        // One row: the current one.
        w.chkAll->setChecked(false);
        QCOMPARE(find(QDate(), QDate(), "", "", ""), 2);
        // The rows left are 张三丰 (May 1) and 王_五% (May 2). Row 1 is the later one, so 张三丰 must
        // remain.
        w.DBGrid1->setCurrentIndex(w.Model->index(1, 0));
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(rows(db), 1);
        QCOMPARE(*db.scalar("SELECT Operator FROM S_Log"), QVariant(QStringLiteral("张三丰")));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
ZQ_TEST_MAIN(TestEventLog)
#include "tst_db_eventlog.moc"
