// The table bill's changes: live totals, a header save that leaves what other
// stations changed, line actions under the bill's lock, and refusals that write
// nothing.
#include "TableBill.h"

#include "Clock.h"
#include "DbValues.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <functional>

using namespace zq;
using namespace zq::dinein;
using Status = TableBillResult::Status;

namespace {

// Expected figures are written as text in the tests and turned into Money through this pointer, so
// comparisons are between amounts and not between strings or doubles.
constexpr auto m = &zqtest::money;
// Gives back the id of the new row. Fixture::build() keeps these ids for later lookups and treats
// an id of 0 as a failed insert.
qint64 insert(Db &db, const QString &sql, const QVariantList &values = {})
{
    return zqtest::insertId(db, sql, values);
}
// One fixed moment for the whole fixture: the service reads it through FixedClock, the lines are
// dated 600 seconds before it and the bills 3600 seconds before it.
const QDateTime kNow(QDate(2026, 5, 4), QTime(19, 30));

// Every row of the bill tables, the queue and the log, as text.
QString snapshot(Db &db)
{
    QStringList out;
    // Table names cannot be bound as query values, so they are put into the SQL text from this
    // fixed list. A table left out of the list would escape the "nothing was written" checks.
    for (const char *table : {"XFMaster", "XFDetail", "S_PrintList", "S_Log", "B_CRoom"}) {
        QSqlQuery q;
        // Ordering by Aut_ID gives two snapshots of unchanged tables the same row order. Without
        // it a comparison could fail on order alone.
        if (!db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY Aut_ID").arg(QLatin1String(table)), {}, &q))
            return QStringLiteral("<error> ") + db.lastError();
        while (q.next()) {
            // Columns are taken by position from the record, so a column added to a table joins
            // the comparison without a change here.
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Bill B100 at table A01 (ordered): a fish line released to the kitchen (dish
// with a print strategy), a rice line held back, a set meal "商务套餐" with two
// members (TNo 1), and from a later order the same set meal again under TNo 1
// with one member. Bill B200 at A02 for lines to move to.
struct Fixture {
    // Declared first, because the members below are initialised in declaration order and build()
    // needs the database to be there already.
    zqtest::TestDb t;
    FixedClock clock{kNow};
    // Handed to each service that service() makes. A test that needs another setting changes it
    // before it calls service().
    core::Options options;
    // These ids must stay declared above ok: build() fills them while ok is being initialised, and
    // an id declared after ok would be set back to 0 by its own initialiser.
    qint64 bill = 0, other = 0, fish = 0, rice = 0, head = 0, member1 = 0, member2 = 0, head2 = 0, member3 = 0;
    qint64 fishDish = 0, riceDish = 0, setMeal = 0, employee = 0;
    // Seeds the database during construction. A constructor cannot return failure, so each test
    // checks this flag before it relies on the rows.
    bool ok = build();

    Db &db() { return t.db(); }
    // Returns a new service by value on each call, over the fixture's database, clock and options.
    // Tests that call it several times in a row keep one in a local variable.
    TableBillService service() { return TableBillService(db(), clock, options, QStringLiteral("收银员")); }
    // Reads one column of one bill line straight from the table, past the service, so the checks
    // see what was stored. The column name is spliced into the SQL because it cannot be bound;
    // when scalar() yields no value, the text "<error>" comes back and shows up in a failed text
    // comparison.
    QVariant line(qint64 id, const char *field)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM XFDetail WHERE Aut_ID = ?").arg(QLatin1String(field)), {id})
            .value_or(QStringLiteral("<error>"));
    }
    // The same for the header, but fixed to bill B100; no test reads the header of B200 through
    // it.
    QVariant header(const char *field)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM XFMaster WHERE Aut_ID = ?").arg(QLatin1String(field)), {bill})
            .value_or(QStringLiteral("<error>"));
    }
    int count(const QString &sql, const QVariantList &v = {}) { return zqtest::intOf(db(), sql, v); }

    // The list v must hold exactly 14 values in the order of the columns from No to isPrice,
    // leaving out disCount and TypeName, which are fixed in the SQL. The bill id goes in front and
    // the date behind, which makes the 16 bound values. Total is stored as given, not worked out
    // from price and amount.
    qint64 addLine(qint64 billId, const QVariantList &v)
    {
        return insert(db(), QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit,"
                                           " SPrice, Amount, disCount, Total, JPrice, TypeName, isPrint, isTaoCan,"
                                           " B_TaoCanAut_ID, TNo, isPrice, XDate)"
                                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, '点单', ?, ?, ?, ?, ?, ?)"),
                      QVariantList{billId} + v + QVariantList{kNow.addSecs(-600)});
    }

    // Order matters here: dishes, set meal and bills come before the rows that carry their ids. It
    // returns true when both multi-row statements succeeded and every stored id is non-zero.
    bool build()
    {
        if (!t.ok())
            return false;
        // These two printer names must turn up again as PrintName and SPrintName of a queued
        // ticket, see lineEditorRaiseGoesToTheKitchen().
        const qint64 dep = insert(db(), QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint)"
                                                       " VALUES ('01', '热菜部', 'HotMain', 'HotBackup')"));
        // isPrice = 1 lets the line editor take a price typed by hand for this dish. The rice
        // below does not set it, so the two dishes cover both cases.
        fishDish = insert(db(), QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, Unit2, UPrice2, isPrice)"
                                               " VALUES ('D01', '清蒸鲈鱼', '条', 68, '斤', 40, 1)"));
        // The second unit has its own price, so changing a line from bowl to bucket must also
        // change SPrice from 2 to 15.
        riceDish = insert(db(), QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1, Unit2, UPrice2)"
                                               " VALUES ('D02', '米饭', '碗', 2, '桶', 15)"));
        // The print strategy ties the fish to the department through dep and carries the ticket
        // format. The rice gets no such row, which is why raising a rice line queues nothing.
        const qint64 print = insert(db(), QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID,"
                                                         " MName, MPrint) VALUES (?, 'D01', '清蒸鲈鱼', ?, '热菜部', '格式一')"),
                                    {fishDish, dep});
        setMeal = insert(db(), QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount) VALUES ('T01', '商务套餐', 88, 2)"));
        employee = insert(db(), QStringLiteral("INSERT INTO B_Employee (E_ID, E_Name) VALUES ('07', '小李')"));
        // Surcharges per dish: two fish with the first way give a JPrice of 2 × 2 = 4.
        bool good = db().exec(QStringLiteral("INSERT INTO B_JGWay (J_ID, JGWay, JPrice) VALUES ('001', '加辣', 2), ('002', '打包', 1)"));
        // Both tables start in state 4 and point to their bill through BNo. This text link is what
        // loadByTable() has to follow, and what clearTable() has to cut.
        good = good && db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES"
                                                " ('A01', '一号台', 4, 'B100'), ('A02', '二号台', 4, 'B200')"));
        // The rates behind the totals in the tests: service 10 percent of the line totals, tea 5
        // for each of 4 guests, minimum spend 500, deposit 50. Changing one of them shifts the
        // expected figures in liveTotals_data() and in the header save test.
        const QString billSql = QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, MNum, X_Date, serverRate, TeaRate,"
                                               " ZDXFMoney, Pay, X_ID, Remark) VALUES (?, ?, ?, 4, ?, 10, 5, 500, 50, 'K1', '')");
        bill = insert(db(), billSql, {"B100", "A01", QStringLiteral("一号台"), kNow.addSecs(-3600)});
        other = insert(db(), billSql, {"B200", "A02", QStringLiteral("二号台"), kNow.addSecs(-3600)});
        // A null that still has an integer type, so it is bound as SQL NULL and not as 0. It marks
        // lines that belong to no set meal.
        const QVariant noSet(QMetaType(QMetaType::LongLong));
        // No, dish, code, name, unit, price, amount, total, jprice, isPrint, isTaoCan, set, TNo, isPrice
        fish = addLine(bill, {1, fishDish, "D01", QStringLiteral("清蒸鲈鱼"), QStringLiteral("条"), 68, 2, 136, 0, 1, 0,
                              noSet, noSet, 1});
        // isPrint is 0, so this line is held back: it can be deleted without a manager and is the
        // one that release() is tried on.
        rice = addLine(bill, {2, riceDish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 2, 3, 6, 0, 0, 0, noSet,
                              noSet, 0});
        // A head line keeps the set meal's id in the dish column, has isTaoCan = 1 and carries the
        // whole price; it has no line number of its own.
        head = addLine(bill, {QVariant(), setMeal, "T01", QStringLiteral("商务套餐[套餐]"), QStringLiteral("套"), 88, 1, 88,
                              0, 0, 1, noSet, 1, 0});
        // A member keeps the set meal's id in B_TaoCanAut_ID and costs 0, because the head already
        // bears the 88. Otherwise the set meal would count twice in the bill total.
        member1 = addLine(bill, {3, fishDish, "D01", QStringLiteral("清蒸鲈鱼"), QStringLiteral("条"), 0, 1, 0, 0, 0, 0,
                                 setMeal, 1, 0});
        member2 = addLine(bill, {4, riceDish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 0, 1, 0, 0, 0, 0,
                                 setMeal, 1, 0});
        // Inserted after the first set meal so that its ids are higher. Set meal and TNo are the
        // same in both groups, so only the rows' place in the bill shows which member belongs to
        // which head.
        head2 = addLine(bill, {QVariant(), setMeal, "T01", QStringLiteral("商务套餐[套餐]"), QStringLiteral("套"), 88, 1,
                               88, 0, 0, 1, noSet, 1, 0});
        member3 = addLine(bill, {5, riceDish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 0, 1, 0, 0, 0, 0,
                                 setMeal, 1, 0});
        return good && dep && fishDish && riceDish && print && setMeal && employee && bill && other && fish && rice
            && head && member1 && member2 && head2 && member3;
    }

    // Marks the bill closed directly in the table, without the service, so no log row is written
    // and the table stays assigned to the bill.
    bool close(qint64 billId) { return db().exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE Aut_ID = ?"), {billId}); }
};

} // namespace

// Qt Test runs each private slot as a test, once per row when a slot of the same name ending in
// _data exists. Each test builds its own Fixture, so edits to the rows are not undone afterwards.
// Refusals are checked with a snapshot before and after the call, which also catches a stray log
// row or ticket.
class TestDbTableBill : public QObject {
    Q_OBJECT

private slots:
    // The header's figures while the window is open: the minimum spend is
    // compared before the deposit comes off.
    void liveTotals_data()
    {
        QTest::addColumn<QString>("lineTotal");
        QTest::addColumn<QString>("surcharges");
        QTest::addColumn<QString>("waivers");   // isMServer, isMTea, isMJG, isMZDXF
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("tea");
        QTest::addColumn<QString>("processing");
        // 300 + 30 service + 20 tea = 350 below 500: 500 less the deposit 50.
        QTest::newRow("minimum before deposit") << "300" << "0" << "0000" << "450" << "30" << "20" << "0";
        // Without the minimum the deposit comes off the plain sum: 300 + 30 + 20 - 50 = 300.
        QTest::newRow("minimum waived") << "300" << "0" << "0001" << "300" << "30" << "20" << "0";
        // 440 + 44 + 20 = 504 over the minimum: 504 - 50.
        QTest::newRow("above the minimum") << "440" << "0" << "0000" << "454" << "44" << "20" << "0";
        // 460 + 46 + 20 = 526 before the deposit counts toward the minimum although 476 would not.
        QTest::newRow("minimum met before the deposit") << "460" << "0" << "0000" << "476" << "46" << "20" << "0";
        // The surcharge joins the sum but not the base for service, which stays 10 percent of 300:
        // 300 + 12 + 30 + 20 - 50 = 312.
        QTest::newRow("surcharges counted") << "300" << "12" << "0001" << "312" << "30" << "20" << "12";
        // A waived charge shows as 0 in its own field and drops out of the sum as well, leaving
        // 300 - 50 = 250.
        QTest::newRow("every charge waived") << "300" << "12" << "1111" << "250" << "0" << "0" << "0";
    }
    void liveTotals()
    {
        QFETCH(QString, lineTotal);
        QFETCH(QString, surcharges);
        QFETCH(QString, waivers);
        Fixture f;
        QVERIFY2(f.ok, qPrintable(f.db().lastError()));
        // Leaves B200 with no lines, so the single line added next is the whole base of the
        // calculation.
        QVERIFY(f.db().exec(QStringLiteral("DELETE FROM XFDetail WHERE XFMasterAut_ID = ?"), {f.other}));
        // Price and amount are both 1 while Total is the row's figure, for example 300. The
        // expected results therefore hold only if the stored Total is summed and not price times
        // amount.
        f.addLine(f.other, {1, f.riceDish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 1, 1, m(lineTotal).toDb(),
                            m(surcharges).toDb(), 0, 0, QVariant(), QVariant(), 0});
        // Each digit of the waiver text becomes one flag: "0001" waives nothing but the minimum
        // spend.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFMaster SET isMServer = ?, isMTea = ?, isMJG = ?, isMZDXF = ? WHERE Aut_ID = ?"),
                            {waivers.mid(0, 1).toInt(), waivers.mid(1, 1).toInt(), waivers.mid(2, 1).toInt(),
                             waivers.mid(3, 1).toInt(), f.other}));
        const TableBillView v = f.service().loadByBillNo(QStringLiteral("B200"));
        QVERIFY2(v.ok() && v.hasBill(), qPrintable(v.error));
        // The guest count is an argument of its own beside the header, so the figures can follow a
        // number not yet saved. Here it is 4, hence tea 4 × 5 = 20.
        const LiveTotals t = TableBillService::liveTotals(v.header, 4, v.lines);
        QFETCH(QString, total);
        QFETCH(QString, service);
        QFETCH(QString, tea);
        QFETCH(QString, processing);
        QCOMPARE(t.Total, m(total));
        QCOMPARE(t.ServerMoney, m(service));
        QCOMPARE(t.TeaMoney, m(tea));
        QCOMPARE(t.JGMoney, m(processing));
    }

    void loadByTableAndEmptyTable()
    {
        Fixture f;
        QVERIFY(f.ok);
        // A free table: state 1 and an empty BNo, in contrast to A01 and A02.
        QVERIFY(f.db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES ('A09', '九号台', 1, '')")));
        TableBillService s = f.service();
        const TableBillView v = s.loadByTable(QStringLiteral("A01"));
        QVERIFY(v.ok());
        QCOMPARE(v.billNo, QStringLiteral("B100"));
        QCOMPARE(v.tableState, 4);
        // All seven fixture lines of B100, with set meal heads and members counted as lines of
        // their own.
        QCOMPARE(v.lines.size(), 7);
        // A table without a bill is a normal answer and not an error: ok() holds, hasBill() does
        // not, and the line list is empty.
        const TableBillView empty = s.loadByTable(QStringLiteral("A09"));
        QVERIFY(empty.ok());
        QVERIFY(!empty.hasBill());
        QVERIFY(empty.lines.isEmpty());
    }

    // The header save writes only what this window changed, and the totals as
    // the lines stand under the lock.
    void headerSaveKeepsOtherStationsColumns()
    {
        Fixture f;
        QVERIFY(f.ok);
        // The service is made before the other station's edits, so the save must not depend on the
        // bill as it stood at that point.
        TableBillService s = f.service();
        // Another station meanwhile: a member, a plan and a mode on the bill, a line ordered.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFMaster SET V_ID = 'M01', C_Name = '王先生', disFAAut_ID = 3,"
                                           " B_XFAut_ID = 2, MRemark = '加急' WHERE Aut_ID = ?"),
                            {f.bill}));
        // Ordered after the window was opened. Its total of 2 has to reach the saved figures
        // although this window never loaded the line.
        f.addLine(f.bill, {9, f.riceDish, "D02", QStringLiteral("米饭"), QStringLiteral("碗"), 2, 1, 2, 0, 0, 0,
                           QVariant(), QVariant(), 0});
        // Three fields are set and the rest are left as constructed; a field that is left so must
        // not overwrite its column.
        HeaderChanges c;
        c.X_ID = QStringLiteral("K9");
        c.MNum = QStringLiteral("6");
        c.Remark = QStringLiteral("生日宴");
        const TableBillResult r = s.saveHeader(f.bill, c);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(f.header("X_ID").toString(), QStringLiteral("K9"));
        QCOMPARE(f.header("MNum").toInt(), 6);
        QCOMPARE(f.header("Remark").toString(), QStringLiteral("生日宴"));
        // From here to MRemark the values are those of the other station. Writing the whole header
        // back would have replaced them with older ones.
        QCOMPARE(f.header("V_ID").toString(), QStringLiteral("M01"));
        QCOMPARE(f.header("C_Name").toString(), QStringLiteral("王先生"));
        QCOMPARE(f.header("disFAAut_ID").toInt(), 3);
        QCOMPARE(f.header("B_XFAut_ID").toInt(), 2);
        QCOMPARE(f.header("MRemark").toString(), QStringLiteral("加急"));
        // Lines 136 + 6 + 88 + 88 + 2 = 320, service 32, tea 6 × 5 = 30: 382 < 500, less 50.
        QCOMPARE(Money::fromDb(f.header("TeaMoney")), m("30"));
        // This figure proves that the late line was counted: without its 2 the service would be
        // 31.8. The total alone would not show it, as the minimum spend lifts both sums to 500.
        QCOMPARE(Money::fromDb(f.header("ServerMoney")), m("32"));
        QCOMPARE(Money::fromDb(f.header("Total")), m("450"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B100' AND sType = '保存账单'")), 1);
    }

    void headerGuestsMustBeAWholeNumber_data()
    {
        QTest::addColumn<QString>("guests");
        // A Chinese numeral is text, not a number, and is refused like any other word.
        QTest::newRow("text") << "四";
        QTest::newRow("negative") << "-1";
        QTest::newRow("fraction") << "2.5";
        // An entry that was emptied is refused too; it is not read as "leave the guests as they
        // are".
        QTest::newRow("empty") << "";
    }
    void headerGuestsMustBeAWholeNumber()
    {
        QFETCH(QString, guests);
        Fixture f;
        QVERIFY(f.ok);
        const QString before = snapshot(f.db());
        HeaderChanges c;
        // A valid change goes along with the bad guest count, so a save that wrote the good field
        // before refusing would show in the snapshot.
        c.X_ID = QStringLiteral("K9");
        c.MNum = guests;
        const TableBillResult r = f.service().saveHeader(f.bill, c);
        QCOMPARE(r.status, Status::Refused);
        QCOMPARE(r.messageId, QStringLiteral("1450"));
        QCOMPARE(snapshot(f.db()), before);
    }

    // Nothing is written on a closed bill, whatever the action.
    void closedBillRefusesEveryChange_data()
    {
        // The number picks a branch of the switch in the test. A row whose number has no branch
        // would leave the result as constructed.
        QTest::addColumn<int>("action");
        QTest::newRow("header") << 0;
        QTest::newRow("release") << 1;
        QTest::newRow("delete") << 2;
        QTest::newRow("line editor") << 3;
        QTest::newRow("discount") << 4;
    }
    void closedBillRefusesEveryChange()
    {
        QFETCH(int, action);
        Fixture f;
        QVERIFY(f.ok);
        // Closing comes before the snapshot, since it changes the header itself.
        QVERIFY(f.close(f.bill));
        const QString before = snapshot(f.db());
        TableBillService s = f.service();
        TableBillResult r;
        switch (action) {
        case 0: {
            HeaderChanges c;
            c.X_ID = QStringLiteral("K9");
            r = s.saveHeader(f.bill, c);
            break;
        }
        case 1: r = s.release(f.bill, f.rice); break;
        // The arguments in these branches are valid and an authorisation is given where one is
        // accepted, so the closed bill is the one reason left for refusing.
        case 2: r = s.deleteLine(f.bill, f.rice, QStringLiteral("经理王同意")); break;
        case 3: r = s.saveLine({f.bill, f.rice, QStringLiteral("碗"), QStringLiteral("5"), QString(), QString(), 0, QString()}); break;
        case 4: r = s.discountLine(f.bill, f.rice, QStringLiteral("0.8"), QStringLiteral("老客"), QStringLiteral("经理王同意")); break;
        }
        QCOMPARE(r.status, Status::Refused);
        QCOMPARE(r.messageId, QStringLiteral("1404"));
        QCOMPARE(snapshot(f.db()), before);
    }

    // A line moved to another bill meanwhile is no longer this bill's.
    void lineMovedAwayMeanwhile_data()
    {
        // The numbers are those of closedBillRefusesEveryChange(). There is no 0, as a header save
        // concerns no line.
        QTest::addColumn<int>("action");
        QTest::newRow("release") << 1;
        QTest::newRow("delete") << 2;
        QTest::newRow("line editor") << 3;
        QTest::newRow("discount") << 4;
    }
    void lineMovedAwayMeanwhile()
    {
        QFETCH(int, action);
        Fixture f;
        QVERIFY(f.ok);
        // The line still exists and both bills are open. It is the pair of bill id and line id
        // that no longer fits, so looking the line up by its id alone would not be enough.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = ? WHERE Aut_ID = ?"), {f.other, f.rice}));
        const QString before = snapshot(f.db());
        TableBillService s = f.service();
        TableBillResult r;
        switch (action) {
        case 1: r = s.release(f.bill, f.rice); break;
        case 2: r = s.deleteLine(f.bill, f.rice, QStringLiteral("经理王同意")); break;
        case 3: r = s.saveLine({f.bill, f.rice, QStringLiteral("碗"), QStringLiteral("5"), QString(), QString(), 0, QString()}); break;
        case 4: r = s.discountLine(f.bill, f.rice, QStringLiteral("0.8"), QStringLiteral("老客"), QStringLiteral("经理王同意")); break;
        }
        QCOMPARE(r.status, Status::Refused);
        // Message 1406 and not 1404: the caller can tell a line that has gone from a bill that is
        // closed.
        QCOMPARE(r.messageId, QStringLiteral("1406"));
        QCOMPARE(snapshot(f.db()), before);
    }

    void releaseSetsPrintAndLogs()
    {
        Fixture f;
        QVERIFY(f.ok);
        const TableBillResult r = f.service().release(f.bill, f.rice);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The rice starts with isPrint 0, so a 1 here comes from the release.
        QCOMPARE(f.line(f.rice, "isPrint").toInt(), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B100' AND sType = '厨房打印'")), 1);
    }

    // A head line takes its own members, not those of the same set meal ordered
    // later under the same TNo; a member alone is refused.
    void deleteSetMeal()
    {
        Fixture f;
        QVERIFY(f.ok);
        TableBillService s = f.service();
        const QString before = snapshot(f.db());
        // No authorisation is passed, yet the answer is a refusal and not a request for a manager:
        // no approval would allow a member to be removed alone.
        TableBillResult r = s.deleteLine(f.bill, f.member2);
        QCOMPARE(r.status, Status::Refused);
        QCOMPARE(r.messageId, QStringLiteral("1143"));
        QCOMPARE(snapshot(f.db()), before);

        r = s.deleteLine(f.bill, f.head);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The head and its two members. The count covers deleted rows, not the one line that was
        // asked for.
        QCOMPARE(r.linesDeleted, 3);
        QStringList left;
        f.db().eachRow(QStringLiteral("SELECT Aut_ID FROM XFDetail WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {f.bill},
                       [&left](const QSqlQuery &q) { left << q.value(0).toString(); });
        // Deleting by set meal and TNo alone would have taken member3 as well, since it has the
        // same values as member1 and member2.
        QCOMPARE(left, (QStringList{QString::number(f.fish), QString::number(f.rice), QString::number(f.head2),
                                    QString::number(f.member3)}));
        // One log entry for the whole action, although three rows were removed.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM S_Log WHERE BNo = 'B100' AND sType = '取消删除'")), 1);
    }

    // A line already in the kitchen: a manager first, then a change ticket when
    // the option asks for one; the ticket goes with the delete or not at all.
    void deleteReleasedLine_data()
    {
        QTest::addColumn<bool>("ticketOption");
        QTest::newRow("change ticket") << true;
        QTest::newRow("no ticket") << false;
    }
    void deleteReleasedLine()
    {
        QFETCH(bool, ticketOption);
        Fixture f;
        QVERIFY(f.ok);
        // Must be set before service() is called on the next line, so that the service is built
        // with the option in place.
        f.options.ZFZHCB = ticketOption;
        TableBillService s = f.service();
        const QString before = snapshot(f.db());
        TableBillResult r = s.deleteLine(f.bill, f.fish);
        // A status apart from Refused: the same call may be repeated with an authorisation, as
        // happens below. Until then nothing may be written, not even a log row.
        QCOMPARE(r.status, Status::NeedsAuthorisation);
        QCOMPARE(snapshot(f.db()), before);

        r = s.deleteLine(f.bill, f.fish, QStringLiteral("王经理客人不要了"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Aut_ID = ?"), {f.fish}), 0);
        QCOMPARE(r.ticketsQueued, ticketOption ? 1 : 0);
        // The queue is counted as well as the result's own figure, so a reported ticket that was
        // not stored would be noticed.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), ticketOption ? 1 : 0);
        if (ticketOption)
            QVERIFY(zqtest::textOf(f.db(), QStringLiteral("SELECT Remark FROM S_PrintList")).contains(QStringLiteral("作废")));
        // The authorisation text is logged word for word. This is read before the rice is deleted,
        // while the fish is the one deletion that has been carried out.
        QCOMPARE(zqtest::textOf(f.db(), QStringLiteral("SELECT Log1 FROM S_Log WHERE sType = '取消删除'")),
                 QStringLiteral("王经理客人不要了"));

        // A held line goes without a manager.
        r = s.deleteLine(f.bill, f.rice);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }

    void discountBounds_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::addColumn<QString>("total");
        // Rice: 3 bowls at 2, one of them given away.
        QTest::newRow("eight tenths") << "0.8" << "老客" << "" << "3.2";
        // With 3 bowls ordered and 1 given away, 2 are charged: 2 × 2 × 1 = 4. Both bounds, 0 and
        // 1, are accepted.
        QTest::newRow("none off") << "1" << "老客" << "" << "4";
        QTest::newRow("free") << "0" << "老客" << "" << "0";
        // In the refused rows the total stays 6, the fixture's stored value for all three bowls.
        // The gift is set directly in the table and nothing recalculates the line until a discount
        // is accepted.
        QTest::newRow("above one") << "1.2" << "老客" << "1452" << "6";
        QTest::newRow("negative") << "-0.1" << "老客" << "1452" << "6";
        QTest::newRow("not a number") << "八折" << "老客" << "1452" << "6";
        // A memo made only of spaces counts as missing, with a message different from that of a
        // bad factor.
        QTest::newRow("no memo") << "0.8" << "  " << "1066" << "6";
    }
    void discountBounds()
    {
        QFETCH(QString, factor);
        QFETCH(QString, memo);
        QFETCH(QString, message);
        QFETCH(QString, total);
        Fixture f;
        QVERIFY(f.ok);
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET SongAmount = 1 WHERE Aut_ID = ?"), {f.rice}));
        const QString before = snapshot(f.db());
        // The authorisation is present in every row, so the factor and the memo alone decide the
        // outcome.
        const TableBillResult r = f.service().discountLine(f.bill, f.rice, factor, memo, QStringLiteral("王经理八折"));
        if (message.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.error));
            // The mark is set for each accepted factor, even for 1, which takes nothing off.
            QCOMPARE(f.line(f.rice, "isTJ").toInt(), 1);
            QCOMPARE(Money::fromDb(f.line(f.rice, "disCount")), m(factor));
            QCOMPARE(f.line(f.rice, "disMemo").toString(), memo);
        } else {
            QCOMPARE(r.status, Status::Refused);
            QCOMPARE(r.messageId, message);
            QCOMPARE(snapshot(f.db()), before);
        }
        // Checked after both branches: the new total for an accepted discount, the untouched one
        // for a refusal.
        QCOMPARE(Money::fromDb(f.line(f.rice, "Total")), m(total));
    }

    void discountNeedsManager()
    {
        Fixture f;
        QVERIFY(f.ok);
        const QString before = snapshot(f.db());
        // The rice is held back, and deleting it would need no manager; a discount needs one all
        // the same.
        const TableBillResult r = f.service().discountLine(f.bill, f.rice, QStringLiteral("0.8"), QStringLiteral("老客"), QString());
        QCOMPARE(r.status, Status::NeedsAuthorisation);
        QCOMPARE(snapshot(f.db()), before);
    }

    // The line editor: unit with its price, a price only where the dish takes
    // one, the way's surcharge per dish, the salesperson's name.
    void lineEditor_data()
    {
        QTest::addColumn<bool>("onFish");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("salePrice");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("jPrice");
        // An empty price means the list price of the chosen unit: 2 buckets × 15 = 30.
        QTest::newRow("rice by the bucket") << false << "桶" << "2" << "" << "" << "" << "15" << "30" << "0";
        // The typed 9 is dropped without a refusal because the rice has no isPrice; the line keeps
        // its list price of 2.
        QTest::newRow("price ignored without isPrice") << false << "碗" << "3" << "9" << "" << "" << "2" << "6" << "0";
        // The surcharge goes to JPrice and stays out of Total: 2 × 50 = 100 beside 2 × 2 = 4.
        QTest::newRow("fish priced by hand") << true << "条" << "2" << "50" << "加辣" << "" << "50" << "100" << "4";
        // In the refused rows the last three columns repeat the fixture's values, as the line must
        // be left unchanged.
        QTest::newRow("unknown unit") << false << "盘" << "3" << "" << "" << "1455" << "2" << "6" << "0";
        QTest::newRow("quantity zero") << false << "碗" << "0" << "" << "" << "1453" << "2" << "6" << "0";
        QTest::newRow("quantity text") << false << "碗" << "三" << "" << "" << "1453" << "2" << "6" << "0";
        // Tried on the fish, because a price typed for the rice is ignored and would never reach
        // this check.
        QTest::newRow("negative price") << true << "条" << "2" << "-1" << "" << "1454" << "68" << "136" << "0";
        // This way has no row in B_JGWay, as if it had been removed while the editor was open.
        QTest::newRow("way gone") << false << "碗" << "3" << "" << "红烧" << "1456" << "2" << "6" << "0";
    }
    void lineEditor()
    {
        QFETCH(bool, onFish);
        QFETCH(QString, unit);
        QFETCH(QString, amount);
        QFETCH(QString, price);
        QFETCH(QString, way);
        QFETCH(QString, message);
        QFETCH(QString, salePrice);
        QFETCH(QString, total);
        QFETCH(QString, jPrice);
        Fixture f;
        QVERIFY(f.ok);
        const qint64 line = onFish ? f.fish : f.rice;
        const QString before = snapshot(f.db());
        // The braces fill the edit by position: bill, line, unit, amount, price, way, employee,
        // remark. Several neighbours are all strings, so swapping two of them would still compile.
        const TableBillResult r =
            f.service().saveLine({f.bill, line, unit, amount, price, way, f.employee, QStringLiteral("少盐")});
        if (message.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(f.line(line, "Unit").toString(), unit);
            QCOMPARE(Money::fromDb(f.line(line, "Amount")), m(amount));
            // The edit carries the employee's id, and the line gets the name that belongs to it in
            // B_Employee.
            QCOMPARE(f.line(line, "TCEName").toString(), QStringLiteral("小李"));
            QCOMPARE(f.line(line, "Remark").toString(), QStringLiteral("少盐"));
        } else {
            QCOMPARE(r.status, Status::Refused);
            QCOMPARE(r.messageId, message);
            QCOMPARE(snapshot(f.db()), before);
        }
        QCOMPARE(Money::fromDb(f.line(line, "SPrice")), m(salePrice));
        QCOMPARE(Money::fromDb(f.line(line, "Total")), m(total));
        QCOMPARE(Money::fromDb(f.line(line, "JPrice")), m(jPrice));
    }

    void lineEditorKeepsTakenOffQuantities()
    {
        Fixture f;
        QVERIFY(f.ok);
        // One bowl given away and one returned: two of the three are already off the line.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET SongAmount = 1, TuiAmount = 1 WHERE Aut_ID = ?"), {f.rice}));
        TableBillService s = f.service();
        TableBillResult r = s.saveLine({f.bill, f.rice, QStringLiteral("碗"), QStringLiteral("1"), QString(), QString(), 0, QString()});
        // A quantity of 1 is less than the 2 taken off, which would leave -1 to charge. It gets
        // the same message as an invalid quantity.
        QCOMPARE(r.messageId, QStringLiteral("1453"));
        // Four bowls, two taken off: two charged.
        r = s.saveLine({f.bill, f.rice, QStringLiteral("碗"), QStringLiteral("4"), QString(), QString(), 0, QString()});
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(Money::fromDb(f.line(f.rice, "Total")), m("4"));
    }

    // More dishes on a line whose kitchen tickets were made reach the kitchen
    // as a new order's would; a line still waiting for its tickets, held back,
    // lowered or without print strategy queues nothing.
    void lineEditorRaiseGoesToTheKitchen_data()
    {
        QTest::addColumn<bool>("onFish");
        QTest::addColumn<int>("isPrint");
        // PrintType tells apart two released lines: 3 stands for tickets made, 0 for tickets still
        // to come. In the second case the later tickets can carry the new quantity, so an extra
        // one would cook the increase twice.
        QTest::addColumn<int>("printType");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("increase");   // empty: nothing queued
        // The fish starts at 2, so raising it to 3.5 sends 1.5 to the kitchen and not the full
        // 3.5.
        QTest::newRow("tickets made, raised") << true << 1 << 3 << "3.5" << "1.5";
        QTest::newRow("tickets made, lowered") << true << 1 << 3 << "1" << "";
        QTest::newRow("released, tickets not made yet") << true << 1 << 0 << "3" << "";
        QTest::newRow("held back") << true << 0 << 0 << "3" << "";
        // The rice goes from 3 to 5 with its tickets marked as made, so the missing print strategy
        // is the one thing that keeps the queue empty.
        QTest::newRow("dish without print strategy") << false << 1 << 3 << "5" << "";
    }
    void lineEditorRaiseGoesToTheKitchen()
    {
        QFETCH(bool, onFish);
        QFETCH(int, isPrint);
        QFETCH(int, printType);
        QFETCH(QString, amount);
        QFETCH(QString, increase);
        Fixture f;
        QVERIFY(f.ok);
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFMaster SET Remark = '赶时间' WHERE Aut_ID = ?"), {f.bill}));
        const qint64 line = onFish ? f.fish : f.rice;
        // CNo starts with an earlier ticket number, so the test can tell whether a new number is
        // added to the list or replaces it.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET isPrint = ?, PrintType = ?, CNo = 'A9;' WHERE Aut_ID = ?"),
                            {isPrint, printType, line}));
        const QString unit = onFish ? QStringLiteral("条") : QStringLiteral("碗");
        const TableBillResult r = f.service().saveLine({f.bill, line, unit, amount, QString(), QString(), 0, QString()});
        // A refusal carries a message id and a failure its error text; joined, they show the cause
        // in either case.
        QVERIFY2(r.ok(), qPrintable(r.error + r.messageId));
        QCOMPARE(Money::fromDb(f.line(line, "Amount")), m(amount));
        if (increase.isEmpty()) {
            QCOMPARE(r.ticketsQueued, 0);
            QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), 0);
            // With nothing queued, no ticket number may be added either.
            QCOMPARE(f.line(line, "CNo").toString(), QStringLiteral("A9;"));
            return;
        }
        // A kitchen ticket of the dish's department for the increase, numbered
        // by its counter, with the slot's format and the bill's remark.
        QCOMPARE(r.ticketsQueued, 1);
        QSqlQuery q;
        QVERIFY(f.db().exec(QStringLiteral("SELECT Amount, SelPrint, PrintType, PrintName, SPrintName, PrintModel, CNo,"
                                           " BNo, R_ID, C_Name, Remark, No FROM S_PrintList"),
                            {}, &q));
        QVERIFY(q.next());
        QCOMPARE(Money::fromDb(q.value(0)), m(increase));
        QCOMPARE(q.value(1).toInt(), 0);
        // The queue row has a PrintType of its own, which starts at 0 although the line's is 3.
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toString(), QStringLiteral("HotMain"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("HotBackup"));
        // The format comes from the dish's print strategy, while the two printer names come from
        // the department it points to.
        QCOMPARE(q.value(5).toString(), QStringLiteral("格式一"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("001"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("B100"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("A01"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("清蒸鲈鱼"));
        QCOMPARE(q.value(10).toString(), QStringLiteral("赶时间"));
        // The number of the ordered line, not of the ticket. It shows which line of the bill the
        // increase belongs to.
        QCOMPARE(q.value(11).toInt(), 1);
        // The fish has one print strategy, so a second row would mean the increase was cooked
        // twice.
        QVERIFY(!q.next());
        // The new number goes behind the old one, each closed by a semicolon, so the line still
        // leads to its earlier tickets.
        QCOMPARE(f.line(line, "CNo").toString(), QStringLiteral("A9;001;"));
    }

    // A set meal's quantity is its head's: the members follow in proportion (a
    // head at 0 counts as 1), the other set meal under the same TNo does not, and
    // a member whose tickets were made sends its increase to the kitchen.
    void setMealQuantityRescalesMembers_data()
    {
        QTest::addColumn<QString>("headBefore");
        QTest::addColumn<QString>("memberBefore");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("memberAfter");
        QTest::newRow("doubled") << "1" << "1" << "2" << "2";
        // The member is scaled by new over old quantity of the head: 1 × 3 / 2 = 1.5.
        QTest::newRow("two to three") << "2" << "1" << "3" << "1.5";
        // Scaling by the stored 0 would divide by zero. With 1 in its place the member becomes 1 ×
        // 2 / 1 = 2.
        QTest::newRow("head at zero") << "0" << "1" << "2" << "2";
        // 2 × 1 / 2 = 1 is less than before, so the kitchen gets no ticket.
        QTest::newRow("halved: nothing to cook") << "2" << "2" << "1" << "1";
    }
    void setMealQuantityRescalesMembers()
    {
        QFETCH(QString, headBefore);
        QFETCH(QString, memberBefore);
        QFETCH(QString, entry);
        QFETCH(QString, memberAfter);
        Fixture f;
        QVERIFY(f.ok);
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET Amount = ? WHERE Aut_ID = ?"), {m(headBefore).toDb(), f.head}));
        // Both members are marked as released with tickets made, the state in which a raise has to
        // be sent on. The rice member still queues nothing, as it has no print strategy.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET Amount = ?, isPrint = 1, PrintType = 3"
                                           " WHERE Aut_ID IN (?, ?)"),
                            {m(memberBefore).toDb(), f.member1, f.member2}));
        const TableBillResult r = f.service().saveLine(
            {f.bill, f.head, QStringLiteral("套"), entry, QString(), QString(), 0, QString()});
        QVERIFY2(r.ok(), qPrintable(r.error + r.messageId));
        QCOMPARE(Money::fromDb(f.line(f.head, "Amount")), m(entry));
        // The head alone carries the price, so its total follows the entry: 3 set meals cost 264.
        QCOMPARE(Money::fromDb(f.line(f.head, "Total")), m("88").mul(m(entry)));
        for (qint64 member : {f.member1, f.member2})
            QCOMPARE(Money::fromDb(f.line(member, "Amount")), m(memberAfter));
        // Same set meal and TNo but a later head, so its quantity stays at 1.
        QCOMPARE(Money::fromDb(f.line(f.member3, "Amount")), m("1"));
        // Only the fish has a print strategy.
        const Money increase = m(memberAfter) - m(memberBefore);
        const int tickets = increase.sign() > 0 ? 1 : 0;
        QCOMPARE(r.ticketsQueued, tickets);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM S_PrintList")), tickets);
        if (tickets)
            QCOMPARE(zqtest::moneyOf(f.db(), QStringLiteral("SELECT Amount FROM S_PrintList WHERE C_Name = '清蒸鲈鱼'"
                                                            " AND No = 3")),
                     increase);
    }

    void setMealQuantityKeepsMembersTakenOff()
    {
        Fixture f;
        QVERIFY(f.ok);
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET Amount = 2 WHERE Aut_ID IN (?, ?, ?)"),
                            {f.head, f.member1, f.member2}));
        // Both portions of this member were returned. Halving the set meal would bring it to 2 × 1
        // / 2 = 1, less than what was taken off.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET TuiAmount = 2 WHERE Aut_ID = ?"), {f.member2}));
        const QString before = snapshot(f.db());
        const TableBillResult r = f.service().saveLine(
            {f.bill, f.head, QStringLiteral("套"), QStringLiteral("1"), QString(), QString(), 0, QString()});
        QCOMPARE(r.status, Status::Refused);
        QCOMPARE(r.messageId, QStringLiteral("1453"));
        // The whole edit falls with one member: the head and member1, which could have been
        // lowered, must be unchanged too.
        QCOMPARE(snapshot(f.db()), before);
    }

    // "赠单" / "退单" take the whole rest of the line off through the follow
    // bill's routine; there is no way back to "点单".
    void kindChange_data()
    {
        QTest::addColumn<QString>("kind");
        // The column that has to receive the quantity, so one test body covers both kinds.
        QTest::addColumn<QString>("column");
        QTest::newRow("gift") << "赠单" << "SongAmount";
        QTest::newRow("return") << "退单" << "TuiAmount";
    }
    void kindChange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        Fixture f;
        QVERIFY(f.ok);
        // One of the three bowls is already voided, so "the rest" differs from the full amount and
        // the two cannot be confused.
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET FeiAmount = 1 WHERE Aut_ID = ?"), {f.rice}));
        TableBillService s = f.service();
        const QString before = snapshot(f.db());
        TableBillResult r = s.changeKind(f.bill, f.rice, kind, QString());
        QCOMPARE(r.status, Status::NeedsAuthorisation);
        QCOMPARE(snapshot(f.db()), before);

        r = s.changeKind(f.bill, f.rice, kind, QStringLiteral("王经理同意"));
        QVERIFY2(r.ok(), qPrintable(r.error + r.messageId));
        // Three ordered, one voided: the other two.
        QCOMPARE(Money::fromDb(f.line(f.rice, column.toLatin1().constData())), m("2"));
        // The ordered amount is kept; what was taken off is recorded in the other columns and
        // subtracted when the line is charged.
        QCOMPARE(Money::fromDb(f.line(f.rice, "Amount")), m("3"));
        // The editor now shows the kind, and will not go back.
        const TableBillView v = s.loadByBillNo(QStringLiteral("B100"));
        // Index 1 is the rice, the second line of the bill. The kind is read from the freshly
        // loaded line, so it has to follow from what was stored.
        QCOMPARE(TableBillService::lineKind(v.lines.at(1)), kind);
        // Asking for the kind the line already has succeeds and is not treated as an error.
        QCOMPARE(s.changeKind(f.bill, f.rice, kind, QStringLiteral("王经理同意")).status, Status::Done);
        // An authorisation does not help here: the way back is refused for everyone.
        QCOMPARE(s.changeKind(f.bill, f.rice, QStringLiteral("点单"), QStringLiteral("王经理")).messageId,
                 QStringLiteral("1451"));
    }

    void kindBackToOrderedRefused()
    {
        Fixture f;
        QVERIFY(f.ok);
        // The kind is written straight into the row, without any quantity taken off, so the
        // refusal must hold for lines that did not go through changeKind().
        QVERIFY(f.db().exec(QStringLiteral("UPDATE XFDetail SET TypeName = '赠单', Total = 0 WHERE Aut_ID = ?"), {f.rice}));
        const QString before = snapshot(f.db());
        const TableBillResult r = f.service().changeKind(f.bill, f.rice, QStringLiteral("点单"), QStringLiteral("王经理"));
        QCOMPARE(r.status, Status::Refused);
        QCOMPARE(r.messageId, QStringLiteral("1451"));
        QCOMPARE(snapshot(f.db()), before);
    }

    void clearTable_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("state");
        QTest::newRow("closed bill frees the table") << true << "" << 1;
        // While the bill is open, the table keeps its state 4 and its bill number.
        QTest::newRow("open bill") << false << "1088" << 4;
    }
    void clearTable()
    {
        QFETCH(bool, closed);
        QFETCH(QString, message);
        QFETCH(int, state);
        Fixture f;
        QVERIFY(f.ok);
        if (closed)
            QVERIFY(f.close(f.bill));
        // The bill is named by its number, the same text that B_CRoom holds in BNo. That is how
        // the table to be freed is found.
        const TableBillResult r = f.service().clearTable(QStringLiteral("B100"));
        QCOMPARE(r.messageId, message);
        // count() serves here to read one integer, the table's state, and not a number of rows.
        QCOMPARE(f.count(QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")), state);
        // A freed table must also lose the bill number; with state 1 alone, loading the table
        // could still lead to the old bill.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM B_CRoom WHERE R_ID = 'A01' AND BNo = 'B100'")), closed ? 0 : 1);
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so its moc output has to be included in
// this same file, after the class; without it the build fails.
ZQ_TEST_MAIN(TestDbTableBill)
#include "tst_db_tablebill.moc"
