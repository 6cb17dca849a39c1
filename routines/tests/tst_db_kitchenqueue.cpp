/*
 * Checks the rows KitchenQueue puts into S_PrintList: change tickets for the kitchen when a dish
 * is returned or voided, and notices for the floor printer. Apart from ticketNumbers, each test
 * opens its own TestDb, fills it through Fixture::make, builds a KitchenQueue from the clock and
 * options in Env, calls it once and reads the queue back with queued and onlyRow. The fixture
 * gives similar columns different values, so a value taken from the wrong column or table shows
 * up. The result's ok and queued are checked separately, because having nothing to print is a
 * success.
 */
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "KitchenQueue.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

namespace {

// The order time of all lines and the anchor for the other times: the bill opens ten minutes
// earlier, at 18:20, and the test clock stands at 18:45.
const QDateTime kOrdered(QDate(2026, 5, 1), QTime(18, 30));

constexpr auto m = &zqtest::money;

constexpr auto insert = &zqtest::insertId;

// Without a value from the query the count is -1, which matches no expected count, so a failed
// query cannot pass as an empty queue.
int queued(Db &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")).value_or(-1).toInt();
}

// Returns the first row without checking that it is the only one; that is what queued is for. If
// the query fails or the queue is empty, the record has no fields and its values read as invalid.
QSqlRecord onlyRow(Db &db)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT * FROM S_PrintList"), {}, &q) || !q.next())
        return {};
    return q.record();
}

// Three kitchen departments; dish 1 is cooked by all three (main: the hot
// kitchen), dish 2 has no print strategy, dish 3's strategy names a department
// that does not exist. One bill at table A01 with a line of each.
struct Fixture {
    // The keys stay 0 until make has run, so a test must check make's result before using them.
    qint64 bill = 0, line1 = 0, line2 = 0, line3 = 0;

    // Inserts parents before children, since the later rows carry the keys of the earlier ones.
    // Returns false if any insert gave no key or the ticket numbers could not be set.
    bool make(Db &db)
    {
        const QString depSql = QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint)"
                                              " VALUES (?, ?, ?, ?)");
        const qint64 hot = insert(db, depSql, {"01", QStringLiteral("热菜部"), "HotMain", "HotBackup"});
        const qint64 cold = insert(db, depSql, {"02", QStringLiteral("凉菜部"), "ColdMain", "ColdBackup"});
        const qint64 bar = insert(db, depSql, {"03", QStringLiteral("水吧"), "BarMain", "BarBackup"});
        const QString dishSql = QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1) VALUES (?, ?, ?)");
        const qint64 d1 = insert(db, dishSql, {"001", QStringLiteral("水煮鱼"), QStringLiteral("份")});
        const qint64 d2 = insert(db, dishSql, {"002", QStringLiteral("米饭"), QStringLiteral("碗")});
        const qint64 d3 = insert(db, dishSql, {"003", QStringLiteral("果盘"), QStringLiteral("份")});
        const QString printSql = QStringLiteral(
            "INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, SB_Aut_ID, SName, TB_Aut_ID,"
            " TName, MPrint) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // One strategy row names three departments: hot as main, cold as second, bar as third. A
        // change ticket must pick only the main one.
        const qint64 p1 = insert(db, printSql, {d1, "001", QStringLiteral("水煮鱼"), hot, QStringLiteral("热菜部"), cold,
                                                QStringLiteral("凉菜部"), bar, QStringLiteral("水吧"),
                                                QStringLiteral("格式一")});
        // No department has the key bar + 100. The row still carries a department name, so a
        // lookup that trusted the name instead of the key would go unnoticed without this dish.
        const qint64 p3 = insert(db, printSql, {d3, "003", QStringLiteral("果盘"), bar + 100, QStringLiteral("旧部门"),
                                                QVariant(), QString(), QVariant(), QString(), QStringLiteral("格式一")});
        // The bill's opener differs from the operator of its lines, and Remark differs from
        // MRemark, so the tests can tell which one a queue row took.
        bill = insert(db, QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, OpenUser, X_Date, Remark,"
                                         " MRemark) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {"B100", "A01", QStringLiteral("大厅一号"), "K12", QStringLiteral("张三"), kOrdered.addSecs(-600),
                       QStringLiteral("靠窗"), QStringLiteral("客人赶时间")});
        // Lines are stored with PrintType 3, a value none of the expected queue rows has; a type
        // copied from the line would therefore fail the checks.
        const QString lineSql = QStringLiteral(
            "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount, TuiAmount, FeiAmount,"
            " XDate, Operator, JGWay, Remark1, isPrint, PrintType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 3)");
        // Of 3 portions, 2 are returned and 0.5 voided. The two differ so that the void notice's
        // 2.5 can only be their sum.
        line1 = insert(db, lineSql, {bill, 1, d1, "001", QStringLiteral("水煮鱼"), QStringLiteral("份"), m("3").toDb(),
                                     m("2").toDb(), m("0.5").toDb(), kOrdered, QStringLiteral("李四"),
                                     QStringLiteral("少辣"), QStringLiteral("经理王五上错菜")});
        line2 = insert(db, lineSql, {bill, 2, d2, "002", QStringLiteral("米饭"), QStringLiteral("碗"), m("4").toDb(),
                                     m("1").toDb(), m("0").toDb(), kOrdered, QStringLiteral("李四"), QString(), QString()});
        line3 = insert(db, lineSql, {bill, 3, d3, "003", QStringLiteral("果盘"), QStringLiteral("份"), m("1").toDb(),
                                     m("1").toDb(), m("0").toDb(), kOrdered, QStringLiteral("李四"), QString(), QString()});
        // The fish's kitchen tickets were made: hot A001, cold 007, bar B012.
        const bool numbered = db.exec(QStringLiteral("UPDATE XFDetail SET CNo = 'A001;007;B012;' WHERE Aut_ID = ?"),
                                      {line1});
        return hot && cold && bar && d1 && d2 && d3 && p1 && p3 && bill && line1 && line2 && line3 && numbered;
    }
};

// What a KitchenQueue needs besides the database. The clock is fixed 15 minutes after the order,
// so a ticket stamped with the current time would not match the expected order time.
struct Env {
    FixedClock clock{kOrdered.addSecs(900)};
    Options options;
};

} // namespace

// The tests share no rows: each database starts with an empty queue, which is why the counts can
// be compared with exact numbers.
class TestKitchenQueue : public QObject {
    Q_OBJECT

private slots:
    void changeTicket_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("changed");
        QTest::newRow("return") << QStringLiteral("退菜") << "2";
        QTest::newRow("void") << QStringLiteral("作废") << "0.5";
    }
    void changeTicket()
    {
        QFETCH(QString, word);
        QFETCH(QString, changed);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        Env e;
        KitchenQueue kq(t.db(), e.clock, e.options, QStringLiteral("收银员"));
        // The arguments are the line, the quantity before the change, the quantity changed and the
        // word that heads the ticket. The original 3 ends up only in the remark.
        const auto r = kq.QueueKitchenChange(f.line1, m("3"), *Money::parse(changed), word);
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.queued);
        QCOMPARE(r.printName, QStringLiteral("HotMain"));
        QCOMPARE(r.sPrintName, QStringLiteral("HotBackup"));

        // One ticket only, for the main department, though the dish has three.
        QCOMPARE(queued(t.db()), 1);
        // Read after the count has shown exactly one row, so this is the row the call made.
        const QSqlRecord row = onlyRow(t.db());
        QCOMPARE(row.value("Aut_ID").toLongLong(), r.rowId);
        QCOMPARE(row.value("XFMasterAut_ID").toLongLong(), f.bill);
        QCOMPARE(row.value("No").toInt(), 1);
        QCOMPARE(row.value("R_ID").toString(), QStringLiteral("A01"));
        QCOMPARE(row.value("R_Name").toString(), QStringLiteral("大厅一号"));
        QCOMPARE(row.value("C_ID").toString(), QStringLiteral("001"));
        QCOMPARE(row.value("C_Name").toString(), QStringLiteral("水煮鱼"));
        QCOMPARE(row.value("Unit").toString(), QStringLiteral("份"));
        // The ticket carries the changed quantity; the remark names both.
        QCOMPARE(Money::fromDb(row.value("Amount")).toPlainString(), changed);
        // The remark starts with a space and joins original quantity, word and changed quantity;
        // for the return row it reads " 原数量 3 退菜 数量 2".
        QCOMPARE(row.value("Remark").toString(), QStringLiteral(" 原数量 3 ") + word + QStringLiteral(" 数量 ") + changed);
        QCOMPARE(row.value("fjRemark").toString(), word);
        // The ticket keeps the time the dish was ordered, 18:30, not the clock's 18:45.
        QCOMPARE(dates::fromDb(row.value("XDate")), kOrdered);
        QCOMPARE(row.value("SelPrint").toInt(), 0);
        QCOMPARE(row.value("PrintType").toInt(), 0);
        QCOMPARE(row.value("Printorder").toInt(), 2);
        QCOMPARE(row.value("X_ID").toString(), QStringLiteral("K12"));
        QCOMPARE(row.value("OpenUser").toString(), QStringLiteral("张三"));
        QCOMPARE(row.value("Operator").toString(), QStringLiteral("李四"));
        QCOMPARE(row.value("JGWay").toString(), QStringLiteral("少辣"));
        // Both printer names come from the main department's record, MPrint and SPrint, not from
        // the strategy row, whose own MPrint holds a format name.
        QCOMPARE(row.value("PrintName").toString(), QStringLiteral("HotMain"));
        QCOMPARE(row.value("SPrintName").toString(), QStringLiteral("HotBackup"));
        QCOMPARE(row.value("PrintModel").toString(), QStringLiteral("StopBill"));
        // Where the dish came from: the bill and the line's kitchen ticket numbers.
        QCOMPARE(row.value("BNo").toString(), QStringLiteral("B100"));
        // The line stores "A001;007;B012;"; the closing separator is dropped on the ticket.
        QCOMPARE(row.value("CNo").toString(), QStringLiteral("A001;007;B012"));
    }

    // A line's numbers as a ticket shows them: the first that fit the queue's
    // column (a longer text is refused by PostgreSQL).
    void ticketNumbers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "" << "";
        QTest::newRow("one") << "A001;" << "A001";
        // This text is exactly 20 characters and stays whole, including the short last number.
        QTest::newRow("exactly the width") << "A1001;A1002;A1003;12" << "A1001;A1002;A1003;12";
        // All four numbers would take 23 characters, so the fourth is left out entirely rather
        // than cut, leaving 17.
        QTest::newRow("the first that fit") << "A1001;A1002;A1003;A1004;" << "A1001;A1002;A1003";
    }
    void ticketNumbers()
    {
        QFETCH(QString, line);
        QTEST(KitchenQueue::ticketNumbers(line), "shown");
    }

    void nothingQueued_data()
    {
        // Picks the fixture line: 2 and 3 are real lines, and 0 stands for a key that no line has.
        QTest::addColumn<int>("which");
        QTest::newRow("dish without print strategy") << 2;
        QTest::newRow("main department missing") << 3;
        QTest::newRow("line gone") << 0;
    }
    void nothingQueued()
    {
        QFETCH(int, which);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        const qint64 line = which == 2 ? f.line2 : which == 3 ? f.line3 : f.line3 + 1000;
        Env e;
        const auto r = KitchenQueue(t.db(), e.clock, e.options, QString())
                           .QueueKitchenChange(line, m("1"), m("1"), QStringLiteral("退菜"));
        // Having nowhere to print is not an error: ok stays true and only queued is false, so a
        // caller need not abandon its own change.
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(!r.queued);
        QCOMPARE(queued(t.db()), 0);
        // The early exits must not leave a transaction open on the connection.
        QCOMPARE(t.db().transactionDepth(), 0);
    }

    // The change ticket goes to the main department of the first print strategy
    // row of the dish's code that names an existing department.
    void mainDepartmentOfFirstRow_data()
    {
        QTest::addColumn<QString>("code");       // a strategy row added for this dish code...
        QTest::addColumn<QString>("department"); // ...naming this department
        QTest::addColumn<int>("which");          // the line changed
        QTest::addColumn<QString>("printer");
        // Dish 001 already has a valid first row for the hot kitchen, so the added row must change
        // nothing. Dish 003's first row names a missing department, so there the added row
        // decides.
        QTest::newRow("later row of the same dish") << "001" << "ColdMain" << 1 << "HotMain";
        QTest::newRow("row without department passed over") << "003" << "ColdMain" << 3 << "ColdMain";
        QTest::newRow("later row with another department") << "003" << "BarMain" << 3 << "BarMain";
    }
    void mainDepartmentOfFirstRow()
    {
        QFETCH(QString, code);
        QFETCH(QString, department);
        QFETCH(int, which);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        const auto dep = t.db().scalar(QStringLiteral("SELECT Aut_ID FROM B_DepartMentChuPin WHERE MPrint = ?"),
                                       {department});
        const auto dish = t.db().scalar(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?"), {code});
        // Both lookups must have found a key before they are dereferenced in the insert below.
        QVERIFY(dep && dish);
        // Only the dish, its code and the main department are filled; such a sparse strategy row
        // is still enough to route a ticket.
        QVERIFY(insert(t.db(), QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, MB_Aut_ID) VALUES (?, ?, ?)"),
                       {*dish, code, *dep}));
        Env e;
        const auto r = KitchenQueue(t.db(), e.clock, e.options, QString())
                           .QueueKitchenChange(which == 1 ? f.line1 : f.line3, m("1"), m("1"), QStringLiteral("退菜"));
        QVERIFY2(r.ok && r.queued, qPrintable(r.error));
        QTEST(r.printName, "printer");
        QCOMPARE(queued(t.db()), 1);
        QTEST(onlyRow(t.db()).value("PrintName").toString(), "printer");
        // The ticket carries the code of the changed line, whichever department received it.
        QCOMPARE(onlyRow(t.db()).value("C_ID").toString(), which == 1 ? QStringLiteral("001") : QStringLiteral("003"));
    }

    // The change is posted in the caller's transaction: rolled back, the kitchen hears nothing.
    void rollbackSendsNothing()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        Env e;
        {
            // The inner block ends the transaction's life before the checks that follow, so they
            // read the settled state.
            Transaction tx(t.db());
            QVERIFY(tx.isActive());
            // Raises the returned quantity from 2 to 3 in the same transaction, to show that line
            // and ticket are undone together.
            QVERIFY(t.db().exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = ? WHERE Aut_ID = ?"),
                                {m("3").toDb(), f.line1}));
            const auto r = KitchenQueue(t.db(), e.clock, e.options, QString())
                               .QueueKitchenChange(f.line1, m("3"), m("3"), QStringLiteral("退菜"));
            QVERIFY(r.ok && r.queued);
            // Queueing must neither commit nor roll back the transaction it was called in;
            // otherwise the caller could no longer undo the ticket.
            QVERIFY(tx.isActive());
            // The row is already visible on this connection, so the later count of 0 proves the
            // rollback removed it.
            QCOMPARE(queued(t.db()), 1);
            tx.rollback();
        }
        QCOMPARE(queued(t.db()), 0);
        QCOMPARE(Money::fromDb(*t.db().scalar(QStringLiteral("SELECT TuiAmount FROM XFDetail WHERE Aut_ID = ?"),
                                              {f.line1})),
                 m("2"));
    }

    // An older queue without X_ID, OpenUser and Operator still gets the row.
    void queueWithoutOptionalColumns()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        // The columns go before the KitchenQueue is built, so it meets the narrower table from the
        // start.
        for (const char *c : {"X_ID", "OpenUser", "Operator"})
            QVERIFY2(t.db().execRaw(QStringLiteral("ALTER TABLE S_PrintList DROP COLUMN %1").arg(QLatin1String(c))),
                     qPrintable(t.db().lastError()));
        Env e;
        const auto r = KitchenQueue(t.db(), e.clock, e.options, QStringLiteral("收银员"))
                           .QueueKitchenChange(f.line1, m("3"), m("1"), QStringLiteral("作废"));
        QVERIFY2(r.ok && r.queued, qPrintable(r.error));
        const QSqlRecord row = onlyRow(t.db());
        QCOMPARE(row.value("PrintName").toString(), QStringLiteral("HotMain"));
        // Confirms the column is really gone; otherwise the test would pass without exercising the
        // narrower table.
        QVERIFY(row.indexOf("Operator") < 0);
    }

    // The notices for the floor printer.
    void notices_data()
    {
        // Selects the call: 0 for the return notice, 1 for the remark notice, 2 for the table
        // change notice. The other columns hold the expected queue row.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("printType");
        QTest::addColumn<int>("printOrder");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("fjRemark");
        QTest::addColumn<QString>("remark1");
        QTest::addColumn<QString>("jgWay");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("rName");
        QTest::addColumn<QString>("bNo");
        QTest::addColumn<QString>("cNo");
        // Return (here void) notice: returned plus voided quantity, the reason,
        // headed by its word, with the bill and the line's ticket numbers.
        QTest::newRow("void notice") << 0 << 4 << 0 << "2.5" << QStringLiteral("经理王五上错菜")
                                     << QStringLiteral("作废") << QString() << QStringLiteral("少辣")
                                     << QStringLiteral("李四") << QStringLiteral("大厅一号") << "B100"
                                     << "A001;007;B012";
        // Bill remark: the remark twice, the logged-in operator.
        QTest::newRow("remark notice") << 1 << 5 << 2 << "0" << QStringLiteral("客人赶时间")
                                       << QStringLiteral("客人赶时间") << QString() << QString()
                                       << QStringLiteral("收银员") << QString() << "" << "";
        // Table change: bill number in Remark1, the bill's remarks, the opener.
        QTest::newRow("table change notice") << 2 << 5 << 0 << "0" << QStringLiteral("客人赶时间") << QString()
                                             << QStringLiteral("B100") << QStringLiteral("靠窗")
                                             << QStringLiteral("张三") << QStringLiteral("大厅一号") << "" << "";
    }
    void notices()
    {
        QFETCH(int, kind);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        Env e;
        KitchenQueue kq(t.db(), e.clock, e.options, QStringLiteral("收银员"));
        // The return notice starts from a line, the other two from the bill.
        const auto r = kind == 0 ? kq.QueueReturnNotice(f.line1, QStringLiteral("作废"))
                                 : kind == 1 ? kq.QueueRemarkNotice(f.bill) : kq.QueueTableChangeNotice(f.bill);
        QVERIFY2(r.ok && r.queued, qPrintable(r.error));
        QCOMPARE(queued(t.db()), 1);
        const QSqlRecord row = onlyRow(t.db());
        QCOMPARE(row.value("XFMasterAut_ID").toLongLong(), f.bill);
        // Notices carry SelPrint 1 and the fixed printer name "@allPrint", where a change ticket
        // has 0 and a department's printer.
        QCOMPARE(row.value("SelPrint").toInt(), 1);
        QCOMPARE(row.value("PrintName").toString(), QStringLiteral("@allPrint"));
        QCOMPARE(row.value("R_ID").toString(), QStringLiteral("A01"));
        // QTEST compares with the named column of the current data row, so these columns need no
        // QFETCH of their own.
        QTEST(row.value("PrintType").toInt(), "printType");
        QTEST(row.value("Printorder").toInt(), "printOrder");
        QTEST(Money::fromDb(row.value("Amount")).toPlainString(), "amount");
        QTEST(row.value("Remark").toString(), "remark");
        QTEST(row.value("fjRemark").toString(), "fjRemark");
        QTEST(row.value("Remark1").toString(), "remark1");
        QTEST(row.value("JGWay").toString(), "jgWay");
        QTEST(row.value("Operator").toString(), "operatorName");
        QTEST(row.value("R_Name").toString(), "rName");
        QTEST(row.value("BNo").toString(), "bNo");
        QTEST(row.value("CNo").toString(), "cNo");
        // A notice names no print model, unlike the change ticket with its "StopBill".
        QVERIFY(row.value("PrintModel").toString().isEmpty());
    }

    void remarkNoticeNeedsARemark()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        // Clears only MRemark; the bill's other remark stays filled, so the test also shows that
        // Remark does not stand in for it. No WHERE is needed with a single bill.
        QVERIFY(t.db().exec(QStringLiteral("UPDATE XFMaster SET MRemark = ''")));
        Env e;
        const auto r = KitchenQueue(t.db(), e.clock, e.options, QString()).QueueRemarkNotice(f.bill);
        // As with a dish that has no printer, an empty remark is a success with nothing queued.
        QVERIFY(r.ok);
        QVERIFY(!r.queued);
        QCOMPARE(queued(t.db()), 0);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
ZQ_TEST_MAIN(TestKitchenQueue)
#include "tst_db_kitchenqueue.moc"
