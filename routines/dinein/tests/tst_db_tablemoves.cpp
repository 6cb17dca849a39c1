// Moving guests: a whole bill to an idle table, some or all lines into another
// table's open bill. What each move carries along (state, remarks, deposit,
// banquet tables, seatings, set meals), what it refuses, and that a refused or
// failed move writes nothing.
#include "Clock.h"
#include "DbValues.h"
#include "Options.h"
#include "TableMoves.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlRecord>
#include <QTest>

#include <algorithm>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// Builds a small restaurant in a test database, moves bills and lines in it through TableMoves,
// and reads the outcome back from the rows with SQL. The test functions construct a Shop of their
// own, so they share no object and need no order among themselves. Within a test the order
// matters: require the database, check that seeding worked, set options or extra rows, take a
// snapshot where nothing may change, then move. A fresh TableMoves serves a call to moves(), so
// what links two moves in one test is the database content. Expected states, log counts and
// deposits follow from the numbers seeded in Shop.
const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 0));
const QString kMergeFailed = QStringLiteral("并入保存出错！");
// Some moveLines refusals carry this text with an empty messageId, so mergeRefused compares both
// fields. transferTable reports a taken target by the id 1104 instead.
const QString kTargetTaken = QStringLiteral("此房号不存在或在已经在使用中，不可以转台");

// Hall tables A01-A06, rooms V01-V04 (V01 a banquet over V02 and V03), and two
// shared tables: S01 with two seatings, S02 with three.
struct Shop {
    zqtest::TestDb t;
    FixedClock clock{kNow};
    // Set an option before calling moves() or transfer(), since those hand opts to a newly built
    // TableMoves.
    core::Options opts;
    qint64 employee = 0;
    // Bill number to the Aut_ID of its XFMaster row, filled by bill(). Lines and payments hang on
    // this id and not on the number, so the tests need it to find them.
    QHash<QString, qint64> bills;
    QList<qint64> b01Lines;   // five dishes of B01
    // Stays false when the database could not be opened and when a checked seeding step failed.
    // Tests look at it after ZQ_REQUIRE_DB, which deals with the first case.
    bool ok = false;

    // Seeding is left out without a usable database, so that ZQ_REQUIRE_DB can report that case
    // before a test looks at ok.
    Shop()
    {
        if (t.ok())
            ok = seed();
    }
    Db &db() { return t.db(); }
    // The operator name given here differs from the OpenUser of the bills, 小张, which lets
    // kitchenNotice tell which of the two lands in the queue row.
    TableMoves moves() { return TableMoves(db(), clock, opts, QStringLiteral("收银员")); }
    MoveResult transfer(const QString &from, const QString &bill, const QString &to, const QString &remark = QString())
    {
        return moves().transferTable(from, bill, to, remark);
    }

    // Type is the Aut_ID of a B_CRoomType row, 1 for the hall and 2 for the rooms. isGroup becomes
    // 1 for a table with a group and for V01, the head of the banquet, which has no group of its
    // own: V02 with group V01 gives 1, V01 gives 1, A01 gives 0. A null group is written as an
    // empty string because a null QString would be bound as NULL.
    bool table(const QString &code, int type, int state, const QString &bill, const QString &group = QString())
    {
        return db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, isGroup, GR_ID)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                         {code, code + QStringLiteral("台"), type, state, bill, group.isEmpty() && code != "V01" ? 0 : 1,
                          group.isNull() ? QStringLiteral("") : group});
    }
    // Inserts a bill opened one hour before kNow and remembers its id. Both remarks start empty,
    // so a text found there later comes from the move. Total and XFTotal are a fixed 10 whatever
    // lines follow; the voiding check in moveLines relies on their not being 0 from the start.
    qint64 bill(const QString &no, const QString &table, int pay = 0, int finished = 0)
    {
        const qint64 id = zqtest::insertId(db(), QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, X_ID, OpenUser,"
                                                                " Remark, MRemark, Pay, isFinish, V_ID, Total, XFTotal)"
                                                                " VALUES (?, ?, ?, ?, ?, '小张', '', '', ?, ?, '', 10, 10)"),
                                           {no, table, table + QStringLiteral("台"), kNow.addSecs(-3600), no, pay, finished});
        bills.insert(no, id);
        return id;
    }
    // One portion, so price and total are the same number. Lines sharing a setNo (TNo) on a bill
    // form one set meal, and head = 1 marks the meal itself. Without the optional arguments TNo
    // and B_TaoCanAut_ID are NULL, an ordinary dish.
    qint64 line(qint64 bill, const QString &name, int total, QVariant setNo = QVariant(), int head = 0,
                QVariant setId = QVariant())
    {
        return zqtest::insertId(db(), QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, SPrice, Total,"
                                                     " TypeName, TNo, isTaoCan, B_TaoCanAut_ID) VALUES (?, ?, ?, 1, ?, ?, '点单', ?, ?, ?)"),
                                {bill, name, name, total, total, setNo, head, setId});
    }
    // The local ok hides the member of that name; the constructor stores the returned value. The
    // && chains stop at the first failing statement, so the error logged at the end may belong to
    // an earlier step than the last one run.
    bool seed()
    {
        // The ids are given explicitly because table() refers to the types as 1 and 2.
        bool ok = db().exec("INSERT INTO B_CRoomType (Aut_ID, TypeID, TName) VALUES (1, '01', '大厅'), (2, '02', '包间')");
        employee = zqtest::insertId(db(), "INSERT INTO B_Employee (E_ID, E_Name) VALUES ('01', '小李')");
        // States as the tests use them: 1 idle, 2 opened, 3 reserved, 4 ordered, 6 checked out, 7
        // banquet secondary. A05 is reserved and its BNo "7" matches no XFMaster row. V02 and V03
        // name the bill of V01, and S01 and S02 name the main bill of their seatings.
        ok = ok && table("A01", 1, 4, "B01") && table("A02", 1, 2, "B02") && table("A03", 1, 1, "")
            && table("A04", 1, 6, "B04") && table("A05", 1, 3, "7") && table("A06", 1, 1, "")
            && table("V01", 2, 4, "B10") && table("V02", 2, 7, "B10", "V01") && table("V03", 2, 7, "B10", "V01")
            && table("V04", 2, 1, "") && table("S01", 1, 4, "B20") && table("S02", 1, 4, "B30");
        // The 100 is the deposit (Pay). Together with the 50 on B02 it makes the 150 that
        // moveLines expects once B01 has been emptied into B02.
        const qint64 b01 = bill("B01", "A01", 100);
        // Member and employee are set on B01 to follow them separately: the member stays with the
        // bill, while the employee must show up on lines merged into another bill.
        ok = ok && db().exec("UPDATE XFMaster SET V_ID = 'M01', tcB_EmployeeAut_ID = ? WHERE Aut_ID = ?", {employee, b01});
        // Names run from 菜1 to 菜5 and totals from 10 to 50. The shared first character is what the
        // log pattern in moveLines matches on.
        for (int i = 1; i <= 5; ++i)
            b01Lines << line(b01, QStringLiteral("菜%1").arg(i), i * 10);
        // A payment row without an amount does not hold the bill back.
        ok = ok && db().exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, PTotal) VALUES (?, '01', '现金', 0)", {b01});
        line(bill("B02", "A02", 50), QStringLiteral("汤"), 8);
        // Closed bill on a table still in state 6: as a source it is refused with 1404, as a
        // target with 1431.
        bill("B04", "A04", 0, 1);
        const qint64 b10 = bill("B10", "V01");
        line(b10, QStringLiteral("宴席菜"), 300);
        // The banquet is recorded twice, here and in the isGroup and GR_ID columns of B_CRoom. A
        // move has to change both, and banquetTablesFollowTheBill checks both.
        ok = ok && db().exec("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, TName, R_Name, isMaster) VALUES "
                             "(?, 'B10', 'V01', '包间', 'V01台', 1), (?, 'B10', 'V02', '包间', 'V02台', 0),"
                             " (?, 'B10', 'V03', '包间', 'V03台', 0)",
                             {b10, b10, b10});
        line(bill("B20", "S01"), QStringLiteral("主单菜"), 10);
        line(bill("B21", "S01"), QStringLiteral("搭台菜"), 20);
        // A row per seating: BNo is the seating's own bill, MBNo the main bill of the shared
        // table, and iType the seating's own state. B21 has 2 while S01 as a whole shows 4, so a
        // test can see which of the two states a move takes along.
        ok = ok && db().exec("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType) VALUES "
                             "('S01', 'S01-A', 'B20', 'B20', 'B20', 4), ('S01', 'S01-B', 'B21', 'B20', 'B21', 2)");
        for (const char *no : {"B30", "B31", "B32"})
            line(bill(QString::fromLatin1(no), "S02"), QStringLiteral("菜"), 10);
        // Three different states, 4, 2 and 5, so that the state found on a table after a move
        // tells which seating it came from.
        ok = ok && db().exec("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType) VALUES "
                             "('S02', 'S02-A', 'B30', 'B30', 'B30', 4), ('S02', 'S02-B', 'B31', 'B30', 'B31', 2),"
                             " ('S02', 'S02-C', 'B32', 'B30', 'B32', 5)");
        if (!ok)
            qWarning() << "seed:" << db().lastError();
        // A 0 from insertId counts as a failed insert. Five line ids are demanded because tests
        // pick them by position.
        return ok && employee && b01Lines.size() == 5 && !b01Lines.contains(0);
    }

    int state(const QString &code) { return intOf(db(), "SELECT iType FROM B_CRoom WHERE R_ID = ?", {code}); }
    QString billOn(const QString &code) { return textOf(db(), "SELECT BNo FROM B_CRoom WHERE R_ID = ?", {code}); }
    // The column name is put into the SQL text, since a placeholder can stand for a value but not
    // for a name. Callers pass literals.
    QString billValue(const QString &no, const QString &column)
    {
        return textOf(db(), QStringLiteral("SELECT %1 FROM XFMaster WHERE BNo = ?").arg(column), {no});
    }
    int count(const QString &sql, const QVariantList &values = {}) { return intOf(db(), sql, values); }
    // Seeding writes its rows directly and logs nothing, so tests can expect absolute numbers such
    // as 1 or 7. A logging call added to seed() would shift them.
    int logs() { return count("SELECT COUNT(*) FROM S_Log"); }
    // Everything a move may write, to show that a refusal wrote nothing.
    QString snapshot()
    {
        // Queries have an ORDER BY or return a single count, so two snapshots differ by content
        // and not by the order the engine returns rows in. For the log and the print queue the
        // number of rows is enough, as a move adds rows there.
        QStringList out;
        for (const char *sql : {"SELECT R_ID, iType, BNo, isGroup, GR_ID FROM B_CRoom ORDER BY R_ID",
                                "SELECT BNo, R_ID, Remark, MRemark, Pay, isFinish, KType FROM XFMaster ORDER BY BNo",
                                "SELECT Aut_ID, XFMasterAut_ID, TNo, Remark FROM XFDetail ORDER BY Aut_ID",
                                "SELECT NR_ID, BNo, MBNo, iType FROM XFDTRoom ORDER BY NR_ID",
                                "SELECT BNo, R_ID FROM XFRoom ORDER BY Aut_ID", "SELECT COUNT(*) FROM S_Log",
                                "SELECT COUNT(*) FROM S_PrintList"})
            db().eachRow(QString::fromLatin1(sql), {}, [&out](const QSqlQuery &q) {
                // The column count is read from the record because the queries differ in width.
                // NULL and an empty string both come out as an empty cell.
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(QLatin1Char('|'));
            });
        return out.join(QLatin1Char('\n'));
    }
    // Every insert into the kitchen queue fails.
    bool breakQueue()
    {
        // SQLite takes the failing statement inside the trigger, while PostgreSQL needs a function
        // for the trigger to call. Both raise the same text, which noticeFailureRollsBack looks
        // for in the error.
        if (t.engine() == Engine::SQLite)
            return db().execRaw("CREATE TRIGGER no_queue BEFORE INSERT ON S_PrintList BEGIN SELECT RAISE(ABORT, 'queue down'); END");
        return db().execRaw("CREATE FUNCTION no_queue() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'queue down'; END $$ LANGUAGE plpgsql")
            && db().execRaw("CREATE TRIGGER no_queue BEFORE INSERT ON S_PrintList FOR EACH ROW EXECUTE FUNCTION no_queue()");
    }
};

} // namespace

// In the data-driven tests inputs are read with QFETCH, while most expected values go straight
// into QTEST by column name. A renamed column must therefore be changed in the string as well,
// since the compiler does not notice it.
class TestDbTableMoves : public QObject {
    Q_OBJECT

private slots:
    // The whole bill to an idle table: the target takes the bill and the state
    // the bill had, the source is left as the bills still there need it.
    void transfer_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("expectedRemark");
        QTest::addColumn<int>("targetState");
        QTest::addColumn<int>("sourceState");
        QTest::addColumn<QString>("sourceBill");

        // Written with the source code in capitals as stored. The same text serves as the remark
        // when none was typed.
        const QString fromA01 = QStringLiteral("由 [A01]转台转入");
        // A typed remark goes into Remark, but MRemark and the log still name the source table,
        // which transfer() checks for every row.
        QTest::newRow("ordered table, typed remark") << "A01" << "B01" << "A03" << "三号台" << "三号台" << 4 << 1 << "";
        // The lower-case code must find A03, and results are compared with the stored spelling.
        QTest::newRow("empty remark names the source") << "A01" << "B01" << "a03" << "" << fromA01 << 4 << 1 << "";
        QTest::newRow("banquet main table") << "V01" << "B10" << "V04" << "" << "由 [V01]转台转入" << 4 << 1 << "";
        // S01 shows 4, yet B21 arrives on A06 with 2, the state of its own seating. B20 is then
        // alone on S01, which keeps 4.
        QTest::newRow("second seating takes its own state; the table returns to one bill")
            << "S01" << "B21" << "A06" << "" << "由 [S01]转台转入" << 2 << 4 << "B20";
        // B20 takes its 4 along, and S01 changes to the remaining bill B21 and to that seating's
        // state 2.
        QTest::newRow("main bill leaves a table the other seating keeps")
            << "S01" << "B20" << "A06" << "" << "由 [S01]转台转入" << 4 << 2 << "B21";
        // B31 and B32 remain. The table's bill becomes B31, and its state 2 replaces the 4; the 5
        // of B32 does not count here.
        QTest::newRow("main bill leaves two seatings: the first takes the table")
            << "S02" << "B30" << "A06" << "" << "由 [S02]转台转入" << 4 << 2 << "B31";
    }
    void transfer()
    {
        QFETCH(QString, from);
        QFETCH(QString, bill);
        QFETCH(QString, to);
        QFETCH(QString, remark);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const MoveResult r = s.transfer(from, bill, to, remark);
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.text + r.error));
        // The rows give the target in either case; table codes in the database are in capitals.
        const QString target = to.toUpper();
        QCOMPARE(r.targetTable, target);
        QCOMPARE(s.billOn(target), bill);
        QTEST(s.state(target), "targetState");
        QTEST(s.state(from), "sourceState");
        QTEST(s.billOn(from), "sourceBill");
        QCOMPARE(s.billValue(bill, "R_ID"), target);
        // The bill also carries the table's name, which must change with its code. Seeded names
        // are the code followed by 台.
        QCOMPARE(s.billValue(bill, "R_Name"), target + QStringLiteral("台"));
        QTEST(s.billValue(bill, "Remark"), "expectedRemark");
        const QString moved = QStringLiteral("由 [%1]转台转入").arg(from);
        QCOMPARE(s.billValue(bill, "MRemark"), moved);
        // The log row is filed under the new table, with the old one named in its text.
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_Log WHERE R_ID = ? AND BNo = ? AND sType = '转台' AND Log = ?",
                         {target, bill, moved}),
                 1);
        // One row in all, so the move logs nothing besides the row just found.
        QCOMPARE(s.logs(), 1);
        // The moved bill now has a table to itself, so its seating row must be gone. For bills
        // that had no seating this holds from the start.
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDTRoom WHERE BNo = ?", {bill}), 0);
        // Nothing of the bill stays behind: lines, deposit, member, payment rows.
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {s.bills.value(bill)}),
                 bill == "B01" ? 5 : 1);
        if (bill == "B01") {
            // Compared as a number, so it does not matter whether the engine returns 100 or
            // 100.00.
            QCOMPARE(s.billValue(bill, "Pay").toDouble(), 100.0);
            QCOMPARE(s.billValue(bill, "V_ID"), QStringLiteral("M01"));
            QCOMPARE(s.count("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {s.bills.value(bill)}), 1);
        }
    }

    // V02 and V03 stay where they are and keep state 7; what changes is the main table they point
    // to, from V01 to V04.
    void banquetTablesFollowTheBill()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.transfer("V01", "B10", "V04").ok());
        for (const char *code : {"V02", "V03"}) {
            QCOMPARE(s.state(code), 7);
            QCOMPARE(textOf(s.db(), "SELECT GR_ID FROM B_CRoom WHERE R_ID = ?", {code}), QStringLiteral("V04"));
        }
        QCOMPARE(intOf(s.db(), "SELECT isGroup FROM B_CRoom WHERE R_ID = 'V04'"), 1);
        QCOMPARE(intOf(s.db(), "SELECT isGroup FROM B_CRoom WHERE R_ID = 'V01'"), 0);
        // The main row is rewritten with code and name of the new table, and the next check makes
        // sure no row for V01 is left beside it.
        QCOMPARE(textOf(s.db(), "SELECT R_ID || '/' || R_Name FROM XFRoom WHERE isMaster = 1"), QStringLiteral("V04/V04台"));
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFRoom WHERE R_ID = 'V01'"), 0);
        // Checking out later releases the secondaries from the new main table.
        QVERIFY(s.db().exec("UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B10'"));
        // Released through V04 on purpose: V02 and V03 become idle only if the links moved from
        // V01 to V04 hold together.
        QVERIFY(core::TableStates::SetTableState(s.db(), s.clock, "V04", core::OpRelease, 0, "B10").ok());
        QCOMPARE(s.state("V02"), 1);
        QCOMPARE(s.state("V03"), 1);
    }

    // Takes S02 from three bills to two and then to one, since seating rows must survive the first
    // step and vanish after the second.
    void seatingsAfterTheMainBillLeft()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.transfer("S02", "B30", "A06").ok());
        // Two bills still share S02: their rows stay, with the new main bill.
        QCOMPARE(textOf(s.db(), "SELECT MIN(MBNo) || MAX(MBNo) FROM XFDTRoom WHERE R_ID = 'S02'"), QStringLiteral("B31B31"));
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = 'S02'"), 2);
        // And when one of them leaves, the last one has the table alone.
        QVERIFY(s.transfer("S02", "B32", "A03").ok());
        // 5 is the state of the seating of B32, while the table it left showed 2.
        QCOMPARE(s.state("A03"), 5);
        QCOMPARE(s.billOn("S02"), QStringLiteral("B31"));
        QCOMPARE(s.state("S02"), 2);
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDTRoom"), 2);   // S01's
    }

    // Refusals write nothing at all.
    void transferRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("messageId");

        // Two spaces count as no target, not as an unknown table.
        QTest::newRow("no target") << "A01" << "B01" << "  " << "1057";
        QTest::newRow("target in use") << "A01" << "B01" << "A02" << "1104";
        QTest::newRow("target reserved") << "A01" << "B01" << "A05" << "1104";
        QTest::newRow("unknown target") << "A01" << "B01" << "Z99" << "1104";
        // A01 is itself in use, yet the answer is 1432 and not 1104: the comparison with the
        // source, made regardless of case, has to win over the check for a free target.
        QTest::newRow("same table") << "A01" << "B01" << "a01" << "1432";
        QTest::newRow("closed bill") << "A04" << "B04" << "A03" << "1404";
        QTest::newRow("no such bill") << "A01" << "B99" << "A03" << "1403";
        // B01 is open, but on A01. The source the caller names is checked against the database, so
        // an outdated screen cannot move a bill from elsewhere.
        QTest::newRow("bill is no longer on that table") << "A02" << "B01" << "A03" << "1430";
    }
    void transferRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, bill);
        QFETCH(QString, to);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // With the notice switched on, a refusal coming after the kitchen row was queued would
        // show up in the snapshot, which counts S_PrintList.
        s.opts.ZDTDL = true;
        const QString before = s.snapshot();
        const MoveResult r = s.transfer(from, bill, to);
        QCOMPARE(r.status, MoveResult::Status::Refused);
        QTEST(r.messageId, "messageId");
        QCOMPARE(s.snapshot(), before);
    }

    void kitchenNotice_data()
    {
        QTest::addColumn<bool>("option");
        QTest::newRow("ZDTDL on") << true;
        QTest::newRow("ZDTDL off") << false;
    }
    void kitchenNotice()
    {
        QFETCH(bool, option);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.opts.ZDTDL = option;
        const MoveResult r = s.transfer("A01", "B01", "A03");
        QVERIFY(r.ok());
        QCOMPARE(r.noticeQueued, option);
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_PrintList"), option ? 1 : 0);
        // The row names the new table, and its remark the old one. Both OpenUser and Operator hold
        // 小张, who opened the bill, not the operator name passed to TableMoves.
        if (option)
            QCOMPARE(s.count("SELECT COUNT(*) FROM S_PrintList WHERE XFMasterAut_ID = ? AND Remark1 = 'B01' AND R_ID = 'A03'"
                             " AND R_Name = 'A03台' AND SelPrint = 1 AND PrintType = 5 AND PrintName = '@allPrint'"
                             " AND Remark = '由 [A01]转台转入' AND OpenUser = '小张' AND Operator = '小张'",
                             {s.bills.value("B01")}),
                     1);
    }

    // The kitchen must learn of the move, or the move does not happen.
    void noticeFailureRollsBack()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // Needed for the failure: with the option off nothing is inserted into the queue, and the
        // move would succeed.
        s.opts.ZDTDL = true;
        QVERIFY(s.breakQueue());
        const QString before = s.snapshot();
        const MoveResult r = s.transfer("A01", "B01", "A03");
        // Failed, not Refused: the rules allowed the move and the database stopped it. The caller
        // gets 1434 together with the database's own message.
        QCOMPARE(r.status, MoveResult::Status::Failed);
        QCOMPARE(r.messageId, QStringLiteral("1434"));
        QVERIFY(r.error.contains("queue down"));
        QCOMPARE(s.snapshot(), before);
    }

    // Both stations saw A03 idle; the second to move there is refused.
    void idleTargetRace()
    {
        // A second connection plays the other station. The idle list read first is not passed on,
        // so the later refusal can come only from reading the table's state again at the time of
        // the move.
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        auto other = s.t.openAnother();
        QVERIFY(other);
        const auto idle = s.moves().idleTables();
        QVERIFY(idle);
        QVERIFY(std::any_of(idle->begin(), idle->end(), [](const RoomStatus &t) { return t.code == "A03"; }));
        TableMoves station2(*other, s.clock, s.opts, QStringLiteral("二号站"));
        // This changes two tables: A03 is taken by B02 and A02 becomes idle. The last move of the
        // test depends on the second effect.
        QVERIFY(station2.transferTable("A02", "B02", "A03", QString()).ok());
        const QString before = s.snapshot();
        const MoveResult r = s.transfer("A01", "B01", "A03");
        QCOMPARE(r.messageId, QStringLiteral("1104"));
        QCOMPARE(s.snapshot(), before);
        // The lines dialog's whole-bill move meets the same check.
        const MoveResult lines = s.moves().moveLines("A01", "B01", "A02", s.b01Lines);
        QVERIFY(lines.ok());   // A02 was freed by station 2: an idle target takes the whole bill
        QCOMPARE(s.billOn("A02"), QStringLiteral("B01"));
    }

    // Lines into the open bill of A02.
    void moveLines_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("sourceLines");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<int>("sourceState");
        QTest::addColumn<QString>("targetPay");
        QTest::addColumn<QString>("sourcePay");
        QTest::addColumn<int>("logRows");

        // Deposits stay as they were, 50 and 100, because the source bill lives on. The two log
        // rows are one per moved line.
        QTest::newRow("two of five: source stays open with its deposit") << 2 << 3 << false << 4 << "50" << "100" << 2;
        // The target ends with 50 + 100 = 150 and the source with 0, so the deposit is not counted
        // twice. Seven log rows: five for the lines, one for the voided bill and one for the
        // deposit.
        QTest::newRow("all five: source voided, deposit added") << 5 << 0 << true << 1 << "150" << "0" << 7;
    }
    void moveLines()
    {
        QFETCH(int, moved);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const QList<qint64> ids = s.b01Lines.mid(0, moved);
        const MoveResult r = s.moves().moveLines("A01", "B01", "A02", ids);
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.text + r.error));
        QVERIFY(r.merged);
        QCOMPARE(r.targetBillNo, QStringLiteral("B02"));
        const qint64 b01 = s.bills.value("B01"), b02 = s.bills.value("B02");
        QTEST(s.count("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {b01}), "sourceLines");
        // Moved lines record where they came from and the employee of the source bill. The dish
        // B02 had before carries no such remark and is not counted.
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND Remark = 'A01 并入' AND tcEAut_ID = ?"
                         " AND TCEName = '小李'",
                         {b02, s.employee}),
                 moved);
        QTEST(r.sourceVoided, "voided");
        QTEST(s.state("A01"), "sourceState");
        QCOMPARE(s.state("A02"), 4);   // had nothing ordered; now it has
        QTEST(moneyOf(s.db(), "SELECT Pay FROM XFMaster WHERE BNo = 'B02'").toPlainString(), "targetPay");
        QTEST(moneyOf(s.db(), "SELECT Pay FROM XFMaster WHERE BNo = 'B01'").toPlainString(), "sourcePay");
        QTEST(s.logs(), "logRows");
        // The row joins both sides: R_ID is the table the line left, BNo the bill that received
        // it.
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_Log WHERE R_ID = 'A01' AND BNo = 'B02' AND sType = '并台'"
                         " AND Log LIKE '出品 菜% 由 A01 并入'"),
                 moved);
        // The member and the payment rows stay with the source bill in every case.
        QCOMPARE(s.billValue("B01", "V_ID"), QStringLiteral("M01"));
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {b01}), 1);
        QFETCH(bool, voided);
        if (voided) {
            // A voided bill is kept as a closed one, with KType 1 and its totals brought down from
            // the seeded 10 to 0, and says where its lines went.
            QCOMPARE(s.count("SELECT COUNT(*) FROM XFMaster WHERE BNo = 'B01' AND isFinish = 1 AND KType = 1 AND Total = 0"
                             " AND XFTotal = 0 AND GathTotal = 0 AND GathRemark = '并出到 A02 此单作废！！！'"),
                     1);
            QCOMPARE(s.billOn("A01"), QString());
            QCOMPARE(s.count("SELECT COUNT(*) FROM S_Log WHERE R_ID = 'A01' AND BNo = 'B01'"
                             " AND Log = '全部出品已经并入 A02 此单作废！！！'"),
                     1);
            // The deposit's move is logged under the receiving bill, the voiding under the source
            // bill.
            QCOMPARE(s.count("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B02' AND Log LIKE '订金 100%'"), 1);
        } else {
            QCOMPARE(s.billValue("B01", "isFinish"), QStringLiteral("0"));
        }
    }

    // Emptied sources give their tables back, however they held them.
    void emptiedSourceReleasesItsTables_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QStringList>("freed");
        QTest::addColumn<QString>("stillOn");   // table: bill it keeps

        // All three tables of the banquet must become idle, though only V01 is named as the
        // source.
        QTest::newRow("banquet") << "V01" << "B10" << QStringList{"V01", "V02", "V03"} << "";
        // S01 is not freed, as B20 still sits there. It goes back to being a table with one bill.
        QTest::newRow("second seating") << "S01" << "B21" << QStringList{} << "S01:B20";
        QTest::newRow("main seating") << "S01" << "B20" << QStringList{} << "S01:B21";
    }
    void emptiedSourceReleasesItsTables()
    {
        QFETCH(QString, from);
        QFETCH(QString, bill);
        QFETCH(QStringList, freed);
        QFETCH(QString, stillOn);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // Seeding keeps line ids for B01 alone, so those of the other bills are read through the
        // service, as a caller would get them.
        const auto lines = s.moves().billLines(from, bill);
        QVERIFY(lines && !lines->isEmpty());
        QList<qint64> ids;
        for (const MoveLine &l : *lines)
            ids << l.autId;
        const MoveResult r = s.moves().moveLines(from, bill, "A02", ids);
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.text + r.error));
        QVERIFY(r.sourceVoided);
        for (const QString &code : freed) {
            QCOMPARE(s.state(code), 1);
            QCOMPARE(s.billOn(code), QString());
        }
        if (!stillOn.isEmpty()) {
            const QStringList parts = stillOn.split(':');
            QCOMPARE(s.billOn(parts[0]), parts[1]);
            // With one bill left the table is no longer shared, so the seating row of the
            // remaining bill must go too.
            QCOMPARE(s.count("SELECT COUNT(*) FROM XFDTRoom WHERE R_ID = ?", {parts[0]}), 0);
        }
    }

    void mergeRefused_data()
    {
        // Setup is an SQL statement run on the seeded data; an empty one changes nothing. Of
        // messageId and text the rows expect exactly one to be filled.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("lines");   // how many of B01's lines; -1: a line of another bill
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("text");

        // Choosing all five lines would void B01 while money is booked on it. Seeding creates a
        // single payment row, so the UPDATE needs no condition.
        QTest::newRow("all lines of a bill with a payment")
            << "UPDATE XFPayList SET PTotal = 30" << "A02" << 5 << "1433" << "";
        QTest::newRow("all lines of a bill with a coupon")
            << "INSERT INTO XFTicket (BNo, T_ID, Money) VALUES ('B01', 'Q1', 20)" << "A02" << 5 << "1433" << "";
        QTest::newRow("checked-out target") << "" << "A04" << 2 << "1431" << "";
        // A02 still shows state 2 here, so the table's state alone is not enough; the bill it
        // names must be open as well.
        QTest::newRow("target names a closed bill") << "UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B02'" << "A02" << 2
                                                    << "1431" << "";
        QTest::newRow("reserved target") << "" << "A05" << 2 << "" << kTargetTaken;
        QTest::newRow("banquet secondary target") << "" << "V02" << 2 << "" << kTargetTaken;
        QTest::newRow("no line chosen") << "" << "A02" << 0 << "1435" << "";
        // Stands in for a line that another station has moved: it exists, but belongs to B02 and
        // not to the source bill.
        QTest::newRow("line moved away meanwhile") << "" << "A02" << -1 << "1406" << "";
        QTest::newRow("source closed meanwhile") << "UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B01'" << "A02" << 2
                                                 << "1404" << "";
        QTest::newRow("no target") << "" << "" << 2 << "" << "请选择目标房台号！";
        // An unknown table gives 1057 here, while transferTable answers 1104 for the same code.
        QTest::newRow("unknown target") << "" << "Z99" << 2 << "1057" << "";
    }
    void mergeRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, to);
        QFETCH(int, lines);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        if (!setup.isEmpty())
            QVERIFY(s.db().exec(setup));
        // B02 has one seeded line, so the query can return no other id. Other values take the
        // first lines of B01, and 0 gives an empty list.
        QList<qint64> ids = lines < 0 ? QList<qint64>{intOf(s.db(), "SELECT Aut_ID FROM XFDetail WHERE XFMasterAut_ID = ?",
                                                            {s.bills.value("B02")})}
                                      : s.b01Lines.mid(0, lines);
        // Taken after the setup statement, so its changes are not mistaken for something the
        // refused move wrote.
        const QString before = s.snapshot();
        const MoveResult r = s.moves().moveLines("A01", "B01", to, ids);
        QCOMPARE(r.status, MoveResult::Status::Refused);
        QTEST(r.messageId, "messageId");
        QTEST(r.text, "text");
        QCOMPARE(s.snapshot(), before);
    }

    // A payment row stays on the source when some lines leave: that is allowed.
    void partialMoveOfAPaidBill()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("UPDATE XFPayList SET PTotal = 30"));
        // Four of the five lines leave. The fifth keeps B01 open, so the payment of 30 still has a
        // bill to belong to; with all five the same payment leads to 1433.
        QVERIFY(s.moves().moveLines("A01", "B01", "A02", s.b01Lines.mid(0, 4)).ok());
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ? AND PTotal = 30", {s.bills.value("B01")}), 1);
    }

    // A set meal moves whole, under the next free group number of the target.
    void setMealMovesWhole()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const qint64 b01 = s.bills.value("B01"), b02 = s.bills.value("B02");
        // Head and two members share TNo 1; a second meal on the same bill has TNo 2 and must stay
        // untouched.
        const qint64 head = s.line(b01, "商务套餐[套餐]", 88, 1, 1);
        const qint64 member = s.line(b01, "套餐鸡", 0, 1, 0, 7);
        s.line(b01, "套餐鱼", 0, 1, 0, 7);
        const qint64 otherSet = s.line(b01, "家庭套餐[套餐]", 128, 2, 1);
        // The target already has set meals 1 and 2.
        s.line(b02, "旧套餐[套餐]", 60, 1, 1);
        s.line(b02, "旧套餐二[套餐]", 60, 2, 1);
        // One member is chosen, neither the head nor the fish, plus an ordinary dish. The member
        // brings in the other two lines of its meal, so four lines move.
        const MoveResult r = s.moves().moveLines("A01", "B01", "A02", {member, s.b01Lines.first()});
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.text + r.error));
        QVERIFY(!r.sourceVoided);
        // Numbers 1 and 2 are taken on B02, so the meal becomes 3. Keeping its old number would
        // mix it with the target's own meal 1.
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND TNo = 3", {b02}), 3);
        QCOMPARE(intOf(s.db(), "SELECT XFMasterAut_ID FROM XFDetail WHERE Aut_ID = ?", {head}), int(b02));
        QCOMPARE(intOf(s.db(), "SELECT XFMasterAut_ID FROM XFDetail WHERE Aut_ID = ?", {otherSet}), int(b01));
        // The meal left behind keeps number 2; the source is not renumbered to close the gap.
        QCOMPARE(intOf(s.db(), "SELECT TNo FROM XFDetail WHERE Aut_ID = ?", {otherSet}), 2);
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_Log"), 4);   // a row per moved line
    }

    // No open bill on the target: the whole bill goes there, whatever lines were chosen.
    void linesToAnIdleTableMoveTheBill()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        s.opts.ZDTDL = true;
        // Unlike in transfer(), MRemark is not empty beforehand. It must keep 少辣, while the empty
        // Remark receives the text naming the source.
        QVERIFY(s.db().exec("UPDATE XFMaster SET MRemark = '少辣' WHERE BNo = 'B01'"));
        const MoveResult r = s.moves().moveLines("A01", "B01", "A03", s.b01Lines.mid(0, 1));
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.text + r.error));
        // Tells the caller that the bill was moved and not merged, so B01 keeps its number on the
        // new table.
        QVERIFY(!r.merged);
        QCOMPARE(s.billOn("A03"), QStringLiteral("B01"));
        QCOMPARE(s.state("A03"), 4);
        QCOMPARE(s.state("A01"), 1);
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {s.bills.value("B01")}), 5);
        QCOMPARE(s.billValue("B01", "Remark"), QStringLiteral("由 [A01]转台转入"));
        QCOMPARE(s.billValue("B01", "MRemark"), QStringLiteral("少辣"));
        // Taking the way over the line selection still queues the kitchen notice, one for the bill
        // under its new table.
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_PrintList WHERE R_ID = 'A03'"), 1);
    }

    void targetList()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // An empty type name means tables of every type; the second call limits the list to one
        // type.
        const auto all = s.moves().targetTables("A01", QString());
        QVERIFY(all);
        QStringList codes;
        int lastState = 0;
        for (const RoomStatus &t : *all) {
            codes << t.code;
            QVERIFY(t.state >= lastState);
            lastState = t.state;
        }
        // Idle first, then those with an open bill; not the source, checked-out, reserved or secondary tables.
        QCOMPARE(codes, (QStringList{"A03", "A06", "V04", "A02", "S01", "S02", "V01"}));
        const auto rooms = s.moves().targetTables("A01", QStringLiteral("包间"));
        QVERIFY(rooms);
        // V04 is idle and V01 has an open bill; the two secondaries are left out here as well.
        QCOMPARE(rooms->size(), 2);
        QCOMPARE(TableMoves::stateText(1), QStringLiteral("空闲"));
        QCOMPARE(TableMoves::stateText(5), QStringLiteral("使用"));
        QCOMPARE(TableMoves::stateText(7), QStringLiteral("开席"));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output included below must be part of
// this same source; without it the class's meta-object code is missing at link time.
ZQ_TEST_MAIN(TestDbTableMoves)
#include "tst_db_tablemoves.moc"
