/*
 * Exercises stock bills from the arithmetic of one line up to several stations working at once.
 * The line and header checks run on plain structs. The database tests open their own TestDb, and
 * most seed it, build a bill with fullBill, save it and then post or remove it, reading the stock
 * back through stockAt. Saving comes first because posting finds a bill by the number that save
 * wrote into it. The service takes its time from a fixed clock, so bill dates can be compared as
 * constants, while the learning set is dated from the real day. Other stations are played by
 * further connections, some in their own threads.
 */
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Procedures.h"
#include "StockBills.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QMap>
#include <QSet>
#include <atomic>
#include <mutex>
#include <thread>

using namespace zq;
using namespace zq::stock;
using zqtest::TestDb;

namespace {

// Dereferences the parse result without a check, so the text must be a valid number written in
// plain Latin characters.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Two stores, a goods with two units (a case of 12, cost 2.5 a unit), a
// single-unit goods, and one party of each kind the headers name.
struct Fixture {
    // Row ids given by the database, zero until seed has filled them.
    qint64 storeA = 0, storeB = 0, goodsCase = 0, goodsPlain = 0;
    // The kitchen belongs to dept and keeps its goods in storeB. dept2 and storeA are the values
    // that are not the kitchen's, and kitchenPresets needs that difference to tell a replaced
    // value from a kept one.
    qint64 dept = 0, dept2 = 0, kitchen = 0, vendor = 0, employee = 0;
};

// Appends the RETURNING clause itself, so the statement must be a plain INSERT into a table that
// has an Aut_ID column. A failure ends the whole program, since no later check means anything
// without the fixture, and QVERIFY cannot be used in a function that returns a value.
qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// The order matters in one place: the kitchen row stores the ids of its department and its store,
// so both must be inserted before it.
Fixture seed(Db &db)
{
    Fixture f;
    f.storeA = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"91", "总仓"});
    f.storeB = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"92", "厨房仓"});
    // Only the bottle's price is given. The line tests expect the case price to be derived from
    // it: 12 x 2.5 = 30.
    f.goodsCase = insertId(db,
                           "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Unit2, Rate2, Price, isStore) "
                           "VALUES (?, ?, ?, ?, ?, ?, 1)",
                           {"G01", "可乐", "瓶", "箱", "12", "2.5"});
    // The bar code differs from the goods code, so a search can be shown to find the goods by
    // either one. No second unit is given, which makes this the single-unit goods.
    f.goodsPlain = insertId(db, "INSERT INTO B_ChuPin (C_ID, C_Name, CodeBar, Unit1, Price, isStore) VALUES (?, ?, ?, ?, ?, 1)",
                            {"G02", "面粉", "6900000000021", "斤", "3"});
    f.dept = insertId(db, "INSERT INTO B_Department (DepID, DepName) VALUES (?, ?)", {"D1", "厨房部"});
    f.dept2 = insertId(db, "INSERT INTO B_Department (DepID, DepName) VALUES (?, ?)", {"D2", "吧台"});
    f.kitchen = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, B_DepartMentAut_ID, B_StoreAut_ID) "
                             "VALUES (?, ?, ?, ?)",
                         {"K1", "热菜", f.dept, f.storeB});
    f.vendor = insertId(db, "INSERT INTO B_Vendor (V_ID, V_Name) VALUES (?, ?)", {"V1", "供应商甲"});
    f.employee = insertId(db, "INSERT INTO B_Employee (E_ID, E_Name) VALUES (?, ?)", {"E1", "张三"});
    return f;
}

// A bill of a kind with every party filled and one line of the two-unit goods:
// 3 bottles and 2 cases.
StockBill fullBill(StockBills &svc, const Fixture &f, int kind)
{
    // The apostrophe would end a string literal if the name were pasted into SQL text, so a save
    // or reload that did so would fail on each bill built here.
    StockBill b = svc.newBill(kind, QStringLiteral("O'Brien"));
    // All parties are set because the kinds use them differently: a store transfer takes from
    // storeId and adds to storeIdO, a department transfer goes the other way, and a receipt moves
    // storeId alone.
    b.vendorId = f.vendor;
    b.depmentId = f.dept;
    b.depmentId0 = f.dept2;
    b.kitchenId = f.kitchen;
    b.storeId = f.storeA;
    b.storeIdO = f.storeB;
    b.employeeId = f.employee;
    auto g = svc.goodsById(f.goodsCase);
    if (!g)
        qFatal("goods missing");
    // The result can be ignored because the bill is still empty, so the goods cannot be there
    // already. The line comes to 3 + 2 x 12 = 27 bottles, worth 27 x 2.5 = 67.5, and later tests
    // rely on both numbers.
    StockBills::AddGoodsLine(b, *g, m("3"), m("2"), Money(), false);
    return b;
}

// One stock row as stored. exists tells a row that is absent from one that holds zero, which the
// amounts alone cannot do.
struct Stock {
    bool exists = false;
    Money a1, a2, a3;
    QString sId, cName, unit1;
};

// Reads the row for one store and one goods. When there is none, the amounts keep their defaults
// and exists stays false.
Stock stockAt(Db &db, qint64 store, qint64 goods)
{
    Stock s;
    const auto r = db.firstRow("SELECT Amount1, Amount2, Amount3, S_ID, C_Name, Unit1 FROM S_StoreSum "
                               "WHERE B_StoreAut_ID = ? AND B_GoodsAut_ID = ?",
                               {store, goods});
    if (r && !r->isEmpty()) {
        s.exists = true;
        s.a1 = Money::fromDb(r->value(0));
        s.a2 = Money::fromDb(r->value(1));
        s.a3 = Money::fromDb(r->value(2));
        s.sId = r->value(3).toString();
        s.cName = r->value(4).toString();
        s.unit1 = r->value(5).toString();
    }
    return s;
}

// Answers post's question about a module's rights with the low sixteen bits set, whatever module
// tag it is asked about.
const auto allRights = [](int) { return 0xFFFF; };

// Has to run before the first save, because that is when a number is drawn. The LIKE pattern
// reaches the rules of the different kinds together, which are stored as BillMaster followed by
// the kind. A failed QVERIFY here leaves this helper only: the test is marked as failed but runs
// on.
void allowNumbers(Db &db)
{
    // Plain numbers, the same every day, so tests can foresee them.
    QVERIFY(db.exec("UPDATE D_BID SET isYear = 0, isDate = 0, isPerDate = 0 WHERE BillType LIKE 'BillMaster%'"));
}

} // namespace

// A slot whose name ends in _data supplies rows to the slot of the same name, which runs once for
// each row. The database slots build their own data, so none depends on what an earlier one left
// behind.
class TestStockBills : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30))};

private slots:
    // ---- line maths ----
    void lineMaths_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("steps");   // field=value;... applied in order
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("yTotal");
        QTest::addColumn<QString>("total");
        // Goods with a case of 12 at 2.5 a unit: the case costs 30.
        QTest::newRow("two units") << 2 << "Amount_1=3;Amount_2=2" << "27" << "67.5" << "67.5";
        // 40 x 2.5 = 100 before the discount, and 100 x 0.9 = 90 after it. The quantity is not
        // touched by the discount.
        QTest::newRow("discount") << 2 << "Amount_1=40;disCount=0.9" << "40" << "100" << "90";
        // Changing the quantity afterwards takes the discount out of the total: 20 x 2.5 = 50 both
        // before and after discount, not 45.
        QTest::newRow("discount reset by quantity") << 2 << "Amount_1=40;disCount=0.9;Amount_1=20" << "20" << "50" << "50";
        // The quantity edit leaves the 0.5 on the line although the total ignores it at that
        // point. Entering YTotal applies it again: 10 x 0.5 = 5. Clearing the discount on a
        // quantity edit would give 10 here.
        QTest::newRow("discount reapplied on YTotal") << 2 << "disCount=0.5;Amount_1=4;YTotal=10" << "4" << "10" << "5";
        // The case price counts by itself and is not worked out again from the bottle: one case is
        // still 12 bottles, but it costs 29.99 and not 12 x 2.5 = 30.
        QTest::newRow("price change") << 7 << "Amount_2=1;UPrice_2=29.99" << "12" << "29.99" << "29.99";
        // 0.333 x 0.3333 = 0.1109889, which rounds to 0.1110 and prints as 0.111 without the
        // trailing zero.
        QTest::newRow("rounded to four places") << 2 << "Amount_1=0.333;UPrice_1=0.3333" << "0.333" << "0.111" << "0.111";
        // Stock-take: book 5 bottles, 1 case; counted 7 bottles, 0 cases.
        QTest::newRow("stock-take") << 8 << "UPrice_1=5;UPrice_2=1;Total_1=7;Total_2=0" << "-10" << "17" << "7";
        // A typed quantity has no effect on a stock-take, because the amount is always the count
        // less the book: 4 - 0 = 4, not 100.
        QTest::newRow("stock-take ignores quantities") << 8 << "UPrice_1=0;UPrice_2=0;Total_1=4;Amount_1=100" << "4" << "0" << "4";
    }
    // Replays a series of edits on one line. After each one RecalcLine is told which field
    // changed, since that decides what is worked out again. The order of the steps is therefore
    // part of each case.
    void lineMaths()
    {
        QFETCH(int, kind);
        QFETCH(QString, steps);
        StockGoods g;
        g.autId = 1;
        g.unit1 = "瓶";
        g.unit2 = "箱";
        g.rate2 = m("12");
        g.price = m("2.5");
        StockBillLine l;
        // Starts with no quantities, so that only the prices and rates come from the goods and the
        // steps supply the rest.
        StockBills::fillLine(l, g, Money(), Money(), Money(), kind);
        // A stock-take line keeps book quantities in these fields, so it has no case price of 30
        // to compare.
        if (kind != 8)
            QCOMPARE(l.uPrice2, m("30"));
        for (const QString &step : steps.split(';')) {
            const QString field = step.section('=', 0, 0);
            const Money v = *Money::parse(step.section('=', 1));
            // Other is just a starting value. Each known name replaces it, and an unknown name
            // fails the row, so a misspelt step cannot pass unnoticed.
            LineField f = LineField::Other;
            if (field == "Amount_1") l.amount1 = v, f = LineField::Amount1;
            else if (field == "Amount_2") l.amount2 = v, f = LineField::Amount2;
            else if (field == "UPrice_1") l.uPrice1 = v, f = LineField::UPrice1;
            else if (field == "UPrice_2") l.uPrice2 = v, f = LineField::UPrice2;
            else if (field == "Total_1") l.total1 = v, f = LineField::Total1;
            else if (field == "Total_2") l.total2 = v, f = LineField::Total2;
            else if (field == "disCount") l.disCount = v, f = LineField::DisCount;
            else if (field == "YTotal") l.yTotal = v, f = LineField::YTotal;
            else QFAIL(qPrintable(field));
            StockBills::RecalcLine(l, f, kind);
        }
        // The comparison is made on text, so it also covers how many decimals are kept: 67.50
        // would not match 67.5.
        QTEST(l.amount.toPlainString(), "amount");
        QTEST(l.yTotal.toPlainString(), "yTotal");
        QTEST(l.total.toPlainString(), "total");
    }

    void singleUnitGoodsLeavesOtherUnitsEmpty()
    {
        StockGoods g;
        g.autId = 5;
        g.unit1 = "斤";
        g.price = m("3");
        StockBillLine l;
        // The quantities of 9 are for units this goods does not have and must not be counted: the
        // amount stays 4 and the total is 4 x 3 = 12.
        StockBills::fillLine(l, g, m("4"), m("9"), m("9"), 2);
        QVERIFY(l.unit2.isEmpty() && l.unit3.isEmpty());
        // The rates of absent units are unset, which is different from a stored zero.
        QVERIFY(!l.rate2 && !l.rate3);
        QCOMPARE(l.amount, m("4"));
        QCOMPARE(l.total, m("12"));
    }

    // AddGoodsLine returns true when the goods is already on the bill and it has added nothing, so
    // that the caller can ask first. Passing true as the last argument adds the second line
    // anyway, and the result is then false.
    void addGoodsLineDuplicates()
    {
        StockBill b;
        StockGoods g;
        g.autId = 7;
        QVERIFY(!StockBills::AddGoodsLine(b, g, Money(), Money(), Money(), false));
        QVERIFY(StockBills::AddGoodsLine(b, g, Money(), Money(), Money(), false));
        QCOMPARE(b.lines.size(), 1);
        QVERIFY(!StockBills::AddGoodsLine(b, g, Money(), Money(), Money(), true));
        QCOMPARE(b.lines.size(), 2);
    }

    // ---- required header fields ----
    void requiredHeader_data()
    {
        // Each kind has its own required party, and the same column can be required by several
        // kinds under different captions.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("clear");      // column emptied on a full bill
        QTest::addColumn<QString>("message");    // empty: accepted
        QTest::newRow("0 nothing required") << 0 << "B_EmployeeAut_ID" << "";
        QTest::newRow("1 vendor") << 1 << "B_VendorAut_ID" << "供货商内容不可以为空！";
        // The message is the caption that the kind gives the field, followed by a fixed ending.
        // The same column is thus named differently for a receipt here and for the stock-take of
        // kind 8.
        QTest::newRow("2 store") << 2 << "B_StoreAut_ID" << "入库仓库内容不可以为空！";
        QTest::newRow("3 employee optional") << 3 << "B_EmployeeAut_ID" << "";
        QTest::newRow("4 receiving store") << 4 << "B_StoreAut_ID_O" << "入库仓库内容不可以为空！";
        QTest::newRow("5 sending department") << 5 << "B_DepmentAut_ID_0" << "调出部门内容不可以为空！";
        // Kind 6 has no caption for its required field, so the message is the fixed ending alone.
        QTest::newRow("6 employee, empty hint") << 6 << "B_EmployeeAut_ID" << "内容不可以为空！";
        QTest::newRow("7 department") << 7 << "B_DepmentAut_ID" << "报损部门内容不可以为空！";
        QTest::newRow("8 store") << 8 << "B_StoreAut_ID" << "盘点仓库内容不可以为空！";
        QTest::newRow("10 kitchen") << 10 << "B_DepMentChuPinAut_ID" << "领料厨部内容不可以为空！";
        QTest::newRow("11 employee") << 11 << "B_EmployeeAut_ID" << "经办人内容不可以为空！";
    }
    // Fills all seven party columns, then empties one. The check in between shows that the full
    // header passes, so a refusal afterwards can come only from the emptied column.
    void requiredHeader()
    {
        QFETCH(int, kind);
        QFETCH(QString, clear);
        QFETCH(QString, message);
        StockBill b;
        b.billType = kind;
        // The value 1 need not belong to a real row: CheckRequiredHeader is static and gets
        // nothing but the bill, so it can only see whether a field is filled.
        for (const char *c : {"B_VendorAut_ID", "B_DepmentAut_ID", "B_DepMentChuPinAut_ID", "B_StoreAut_ID",
                              "B_StoreAut_ID_O", "B_EmployeeAut_ID", "B_DepmentAut_ID_0"})
            QVERIFY(b.setValue(c, 1));
        QVERIFY(!StockBills::CheckRequiredHeader(b));
        QVERIFY(b.setValue(clear, QVariant()));
        const auto refused = StockBills::CheckRequiredHeader(b);
        // An accepted bill gives no value at all. Turning that into an empty string lets it be
        // compared with the empty message in the data.
        QCOMPARE(refused.value_or(QString()), message);
    }

    void kindsTable()
    {
        // The kinds used throughout are 0 to 8, 10 and 11, which makes eleven; there is no 9.
        QCOMPARE(StockBillKinds::all().size(), 11);
        QSet<int> tags, editors;
        for (const StockBillKind &k : StockBillKinds::all()) {
            tags << k.moduleTag;
            editors << k.editorNumber;
            // Compares addresses, so byModuleTag has to return the entry of the table itself and
            // not a copy. It also fails if two kinds share a tag, because the second would find
            // the first.
            QVERIFY(StockBillKinds::byModuleTag(k.moduleTag) == &k);
            QCOMPARE(k.procedure, k.isKitchen() ? QString("MP_LXAddStoreSum") : QString("MP_AddStoreSum"));
        }
        // Sets drop duplicates, so eleven entries here mean that no two kinds share a module tag
        // or an editor number.
        QCOMPARE(tags.size(), 11);
        QCOMPARE(editors.size(), 11);
        QCOMPARE(StockBillKinds::byKind(2)->printTag(), 992003);
        // Table and column names cannot be bound as values in SQL, so they are accepted only when
        // they match a known pair. The match ignores case, as the next check shows.
        QVERIFY(!StockBillKinds::knownLookup("B_Store; DROP TABLE x", "S_ID"));
        QVERIFY(StockBillKinds::knownLookup("b_store", "s_id"));
    }

    // ---- saving and numbering ----
    void saveNewBillNumbersItAndReloads()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = fullBill(svc, f, 2);
        b.lines.append(StockBillLine{});   // no goods: dropped on the first save
        // The quote and the comment marks would change the statement if the remark were pasted
        // into it. It must come back exactly as typed.
        b.mRemark = "备注'; DROP TABLE BillMaster; --";
        // save takes the bill by reference and writes the number, the id and the reloaded lines
        // back into it, so the checks below read what was stored.
        const StockResult r = svc.save(b, RightSave, "1");
        QVERIFY2(r.ok, qPrintable(r.text));
        QCOMPARE(r.messageId, QString("1029"));
        QVERIFY(b.bno.startsWith("RK"));
        QVERIFY(b.autId > 0);
        QCOMPARE(b.lines.size(), 1);
        QCOMPARE(b.mRemark, QString("备注'; DROP TABLE BillMaster; --"));
        QCOMPARE(b.operatorName, QString("O'Brien"));
        QCOMPARE(b.lines.first().amount, m("27"));
        QCOMPARE(b.lines.first().total, m("67.5"));
        QCOMPARE(b.lines.first().rate2.value_or(Money()), m("12"));
        // The clock stands at 10:30, but a bill carries the day alone, so the time is midnight.
        QCOMPARE(b.bDate, QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
        QCOMPARE(b.ioType, 1);

        // Saved again: same number, a goods-less line is now kept.
        const QString number = b.bno;
        b.lines.append(StockBillLine{});
        // Setting the field changes nothing else on the line. RecalcLine has to follow, and gives
        // 5 + 2 x 12 = 29.
        b.lines[0].amount1 = m("5");
        StockBills::RecalcLine(b.lines[0], LineField::Amount1, 2);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        QCOMPARE(b.bno, number);
        QCOMPARE(b.lines.size(), 2);
        QCOMPARE(b.lines.first().amount, m("29"));
        // Still one row: the second save updated the bill and did not insert another.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillMaster")->toInt(), 1);
    }

    void saveNumberingCases_data()
    {
        QTest::addColumn<QString>("kase");
        QTest::newRow("no goods: 1052 keeps the drawn number") << "nolines";
        QTest::newRow("rule switched off") << "ruleoff";
        QTest::newRow("number taken: drawn again") << "collision";
    }
    // Each case starts from a store transfer that could be saved as it stands, then spoils one
    // thing about its lines or its numbering.
    void saveNumberingCases()
    {
        QFETCH(QString, kase);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = fullBill(svc, f, 4);
        if (kase == "nolines") {
            // A first save drops lines without goods, so this bill ends up with none and is
            // refused.
            b.lines = {StockBillLine{}};
            StockResult r = svc.save(b, RightSave, "1");
            QCOMPARE(r.messageId, QString("1052"));
            QVERIFY(!r.ok);
            // The number stays in the bill although nothing was stored, so that the next attempt
            // can use it.
            const QString drawn = b.bno;
            QVERIFY(drawn.startsWith("CD"));
            QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillMaster")->toInt(), 0);
            QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillDetail")->toInt(), 0);
            auto g = svc.goodsById(f.goodsPlain);
            StockBills::AddGoodsLine(b, *g, m("1"), Money(), Money(), false);
            r = svc.save(b, RightSave, "1");
            QVERIFY2(r.ok, qPrintable(r.text));
            QCOMPARE(b.bno, drawn);
            // Two saves but one step of the counter: the second save took the number already
            // drawn. Drawing afresh each time would leave 2 here and a gap in the numbers.
            QCOMPARE(t.db().scalar("SELECT LastID FROM D_BID WHERE BillType = 'BillMaster4'")->toInt(), 1);
        } else if (kase == "ruleoff") {
            QVERIFY(t.db().exec("UPDATE D_BID SET isUse = 0 WHERE BillType = 'BillMaster4'"));
            const StockResult r = svc.save(b, RightSave, "1");
            QCOMPARE(r.messageId, QString("1860"));
            // With its rule switched off no number can be drawn, so the bill must remain new and
            // leave no row behind.
            QVERIFY(b.isNew());
            QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillMaster")->toInt(), 0);
        } else {
            // Another station stored CD0001 without moving the counter; the bill
            // whose number collides at insert time draws again.
            b.bno = "CD0001";
            // The row is written directly, past the counter, so the clash shows up only when save
            // inserts the bill.
            QVERIFY(t.db().exec("INSERT INTO BillMaster (BNo, BillType) VALUES ('CD0001', 4)"));
            const StockResult r = svc.save(b, RightSave, "1");
            QVERIFY2(r.ok, qPrintable(r.text));
            QVERIFY(b.bno != "CD0001");
            QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillMaster")->toInt(), 2);
            // The detail lines must follow the bill to its new number. Lines left under CD0001
            // would belong to the other station's bill.
            QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillDetail WHERE BNo = 'CD0001'")->toInt(), 0);
        }
    }

    // ---- audit and reversal per kind ----
    void posting_data()
    {
        // The signs multiply the 27 bottles of the bill. Zero means that auditing this kind leaves
        // the store's row untouched.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("signA");   // move at the first store per audit
        QTest::addColumn<int>("signB");   // move at the second store
        QTest::newRow("0 request") << 0 << 0 << 0;
        QTest::newRow("1 order") << 1 << 0 << 0;
        QTest::newRow("2 receipt") << 2 << 1 << 0;
        QTest::newRow("3 return") << 3 << -1 << 0;
        QTest::newRow("4 store transfer") << 4 << -1 << 1;
        // Goods go the opposite way to a store transfer: the second store gives and the first one
        // receives.
        QTest::newRow("5 department transfer") << 5 << 1 << -1;
        QTest::newRow("6 department return") << 6 << 1 << 0;
        QTest::newRow("7 loss") << 7 << -1 << 0;
        // A stock-take adds its difference, which is positive here because more was counted than
        // the book shows.
        QTest::newRow("8 stock-take") << 8 << 1 << 0;
        QTest::newRow("10 kitchen requisition") << 10 << -1 << 1;
        // Both kitchen kinds take from storeId and add to storeIdO. They differ in which of the
        // two is filled from the kitchen, as kitchenPresets shows.
        QTest::newRow("11 kitchen return") << 11 << -1 << 1;
    }
    // Takes one bill of each kind through its whole life: saved, audited, refused a second audit,
    // reversed, then refused both. Stock is read after each step, so a refusal that still moved
    // something would show.
    void posting()
    {
        QFETCH(int, kind);
        QFETCH(int, signA);
        QFETCH(int, signB);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        // Stock already held at A: 1 bottle, 1 case; nothing at B yet.
        QVERIFY(t.db().exec("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, "
                            "Amount1, Amount2, Amount3) VALUES (?, '91', '总仓', ?, 'G01', '可乐', '瓶', 1, 1, 0)",
                            {f.storeA, f.goodsCase}));
        StockBill b = fullBill(svc, f, kind);
        if (kind == 8) {
            // Counted 3 bottles and 2 cases over an empty book: the difference.
            b.lines[0].uPrice1 = Money();
            b.lines[0].uPrice2 = Money();
            b.lines[0].total1 = m("3");
            b.lines[0].total2 = m("2");
            // One call is enough after setting all four fields, because the difference is taken
            // from all of them: 3 + 2 x 12 - 0 = 27. The stock-take then moves as much as the
            // other kinds.
            StockBills::RecalcLine(b.lines[0], LineField::Total1, 8);
        }
        QVERIFY2(svc.save(b, RightSave, "1").ok, qPrintable(svc.error()));

        // Mode 1 audits and mode 2 reverses. post is given only the number, so it works on the
        // stored bill and not on the one held here.
        PostResult p = svc.post(b.bno, 1, "O'Brien", allRights);
        QVERIFY2(p.posted(), qPrintable(p.text));
        QCOMPARE(p.messageId, QString("1053"));
        auto loaded = svc.load(b.bno);
        QVERIFY(loaded && loaded->flags.isShenHe && !loaded->flags.isRed);
        QCOMPARE(loaded->sheMan, QString("O'Brien"));

        // Stock moves in bottles: 3 + 2 x 12 = 27 a bill; the row it moves is
        // kept in bottles (1 + 1 x 12 = 13 before), one it does not move stays.
        const Stock a = stockAt(t.db(), f.storeA, f.goodsCase);
        // A receipt gives 13 + 27 = 40, a loss 13 - 27 = -14. Stock may go below zero, and the
        // posting is not refused for it.
        QCOMPARE(a.a1, signA ? m("13") + m("27") * signA : m("1"));
        QCOMPARE(a.a2, signA ? Money() : m("1"));
        QCOMPARE(a.a3, Money());
        const Stock sb = stockAt(t.db(), f.storeB, f.goodsCase);
        // An audit must not leave an empty row at a store that the bill does not move.
        QCOMPARE(sb.exists, signB != 0);
        if (signB) {
            // A missing row is made with the store's and goods' codes and names.
            QCOMPARE(sb.a1, m("27") * signB);
            QCOMPARE(sb.a2, Money());
            QCOMPARE(sb.sId, QString("92"));
            QCOMPARE(sb.cName, QString("可乐"));
            QCOMPARE(sb.unit1, QString("瓶"));
        }

        // A second audit is refused and moves nothing.
        p = svc.post(b.bno, 1, "x", allRights);
        QCOMPARE(p.outcome, PostResult::Outcome::Refused);
        QCOMPARE(p.messageId, QString("1054"));
        QVERIFY(!p.text.isEmpty());
        QCOMPARE(stockAt(t.db(), f.storeA, f.goodsCase).a1, a.a1);

        // Reversal: the exact inverse.
        p = svc.post(b.bno, 2, "李'四", allRights);
        QVERIFY2(p.posted(), qPrintable(p.text));
        QCOMPARE(p.messageId, QString("1055"));
        const Stock back = stockAt(t.db(), f.storeA, f.goodsCase);
        // Reversal restores the quantity but not its split into units: the row holds 13 bottles
        // afterwards, not the 1 bottle and 1 case it began with.
        QCOMPARE(back.a1, signA ? m("13") : m("1"));
        QCOMPARE(back.a2, signA ? Money() : m("1"));
        // The row created at the second store stays and goes back to zero; it is not deleted.
        if (signB)
            QCOMPARE(stockAt(t.db(), f.storeB, f.goodsCase).a1, Money());
        loaded = svc.load(b.bno);
        QVERIFY(loaded && loaded->flags.isRed);
        QCOMPARE(loaded->redMan, QString("李'四"));
        // Neither audit nor reversal again.
        QCOMPARE(svc.post(b.bno, 1, "x", allRights).outcome, PostResult::Outcome::Refused);
        QCOMPARE(svc.post(b.bno, 2, "x", allRights).outcome, PostResult::Outcome::Refused);
        QCOMPARE(stockAt(t.db(), f.storeA, f.goodsCase).a1, back.a1);
    }

    void procedureRefusals_data()
    {
        QTest::addColumn<QString>("kase");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<int>("mode");
        // Each row names a procedure and a mode that do not fit the bill, or a bill that cannot be
        // posted.
        QTest::newRow("missing bill") << "missing" << "MP_AddStoreSum" << 1;
        QTest::newRow("kitchen kind through the common procedure") << "kind10" << "MP_AddStoreSum" << 1;
        QTest::newRow("receipt through the kitchen procedure") << "kind2" << "MP_LXAddStoreSum" << 1;
        QTest::newRow("store that does not exist") << "nostore" << "MP_AddStoreSum" << 1;
        QTest::newRow("reversal of an unaudited bill") << "kind2" << "MP_AddStoreSum" << 2;
        QTest::newRow("unknown mode") << "kind2" << "MP_AddStoreSum" << 3;
    }
    // Calls the procedures directly instead of through post, so the refusal has to come from the
    // procedure itself and not from a check made before it.
    void procedureRefusals()
    {
        QFETCH(QString, kase);
        QFETCH(QString, procedure);
        QFETCH(int, mode);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        QString bno = "NOPE";
        if (kase != "missing") {
            StockBill b = fullBill(svc, f, kase == "kind10" ? 10 : 2);
            if (kase == "nostore")
                b.storeId = 999999;
            QVERIFY(svc.save(b, RightSave, "1").ok);
            bno = b.bno;
        }
        QVariantList row;
        QString error;
        // A refusal is not a database error. The call succeeds and returns one row with one
        // column, the reason as text.
        QVERIFY2(Procedures::call(t.db(), procedure, {bno, "op", mode}, &row, &error), qPrintable(error));
        QCOMPARE(row.size(), 1);
        QVERIFY(!row.first().toString().isEmpty());
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillMaster WHERE isShenHe <> 0 OR isRed <> 0")->toInt(), 0);
        // The seed puts nothing into stock, so any row found here would have come from the refused
        // posting.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM S_StoreSum")->toInt(), 0);
    }

    // A database error inside the posting rolls everything back and is reported
    // with its text, never as success.
    void postingErrorRollsBack()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = fullBill(svc, f, 2);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        // Renaming the table after the save lets the posting begin normally and fail when it
        // reaches the stock.
        QVERIFY(t.db().execRaw("ALTER TABLE S_StoreSum RENAME TO S_StoreSum_gone"));
        const PostResult p = svc.post(b.bno, 1, "op", allRights);
        // Failed stands for a database error and Refused for a rule that said no. Both carry
        // message 1054, so the outcome is what tells them apart.
        QCOMPARE(p.outcome, PostResult::Outcome::Failed);
        QCOMPARE(p.messageId, QString("1054"));
        QVERIFY(!p.text.isEmpty());
        // The audited flag must go back together with the stock. Otherwise the bill would count as
        // posted without having moved anything.
        QCOMPARE(svc.storedFlags(b.bno)->isShenHe, false);
    }

    void storeSumProcedure()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        // The nines show that storeSum overwrites its outputs with zero when there is no stock
        // row, and does not leave them as they were.
        Money a1 = m("9"), a2 = m("9"), a3 = m("9");
        QVERIFY(svc.storeSum(f.goodsCase, f.storeA, &a1, &a2, &a3));
        QCOMPARE(a1, Money());
        QCOMPARE(a2, Money());
        QVERIFY(t.db().exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3) "
                            "VALUES (?, ?, 1.25, 2, 3)",
                            {f.storeA, f.goodsCase}));
        // The book is in bottles: 2 cases of 12 count in; the third unit, which
        // the goods does not have, keeps its quantity.
        QVERIFY(svc.storeSum(f.goodsCase, f.storeA, &a1, &a2, &a3));
        // 1.25 + 2 x 12 = 25.25, with the cases folded into the bottles.
        QCOMPARE(a1, m("25.25"));
        QCOMPARE(a2, Money());
        QCOMPARE(a3, m("3"));
    }

    // ---- locks: what another station did since the bill was loaded ----
    void lockMatrix_data()
    {
        QTest::addColumn<QString>("change");   // applied by the other station
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("audited, save") << "isShenHe" << "save" << "1861";
        QTest::newRow("reversed, save") << "isRed" << "save" << "1861";
        QTest::newRow("printed, save") << "isPrint" << "save" << "1861";
        QTest::newRow("deleted, save") << "delete" << "save" << "1862";
        // Removing a bill has its own messages for audited and reversed ones, while a printed bill
        // gets the general 1861.
        QTest::newRow("audited, delete") << "isShenHe" << "delete" << "1138";
        QTest::newRow("reversed, delete") << "isRed" << "delete" << "1139";
        QTest::newRow("printed, delete") << "isPrint" << "delete" << "1861";
        QTest::newRow("printed, audit") << "isPrint" << "audit" << "1861";
        // The flags from the earlier load are passed along here, so the difference is noticed
        // first and gives 1861. The second audit in posting passes no flags and gets 1054.
        QTest::newRow("audited, audit") << "isShenHe" << "audit" << "1861";
        QTest::newRow("untouched, save") << "" << "save" << "1029";
        // A successful removal has no message id, so the expected text is empty.
        QTest::newRow("untouched, delete") << "" << "delete" << "";
        // Nothing changed in between, but the bill was never audited, so there is nothing to
        // reverse.
        QTest::newRow("untouched, reversal") << "" << "reversal" << "1140";
    }
    // b keeps the flags it had when saved while a second connection changes the stored row. The
    // action must go by what is stored now and not by what b still believes.
    void lockMatrix()
    {
        QFETCH(QString, change);
        QFETCH(QString, action);
        QFETCH(QString, messageId);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = fullBill(svc, f, 2);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        auto other = t.openAnother();
        // A reversed bill has been audited as well, so that case sets both flags. The other
        // changes are column names taken from the data rows and put into the text, since a column
        // name cannot be bound.
        if (change == "delete")
            QVERIFY(other->exec("DELETE FROM BillMaster WHERE BNo = ?", {b.bno}));
        else if (!change.isEmpty())
            QVERIFY(other->exec(QString("UPDATE BillMaster SET %1 WHERE BNo = ?")
                                    .arg(change == "isRed" ? "isRed = 1, isShenHe = 1" : change + " = 1"),
                                {b.bno}));
        QString got;
        if (action == "save") {
            b.mRemark = "changed";
            const StockResult r = svc.save(b, RightSave, "1");
            got = r.messageId;
            // reload tells the caller to show the bill afresh, and here it must be set exactly
            // when the save was refused.
            QCOMPARE(r.reload, !r.ok);
        } else if (action == "delete") {
            got = svc.remove(b.bno, RightDelete, b.flags).messageId;
        } else {
            got = svc.post(b.bno, action == "audit" ? 1 : 2, "op", allRights, b.flags).messageId;
        }
        QCOMPARE(got, messageId);
        // Left out are the cases where the remark may be stored and those where no row remains to
        // read.
        if (messageId != "1029" && !messageId.isEmpty() && change != "delete")
            QVERIFY(t.db().scalar("SELECT MRemark FROM BillMaster WHERE BNo = ?", {b.bno})->toString() != "changed");
        // A refused save hands the bill back as the other station left it.
        if (action == "save" && messageId == "1861") {
            QVERIFY(b.flags.locked());
            QVERIFY(b.mRemark != "changed");
        }
    }

    void lockedAsLoadedRefusesSave()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = fullBill(svc, f, 2);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        QVERIFY(svc.post(b.bno, 1, "op", allRights).posted());
        // Here the lock is already known when the bill is loaded and nothing changes afterwards,
        // so save has to refuse because of the bill's own state.
        b = *svc.load(b.bno);
        b.lines[0].amount1 = m("100");
        QCOMPARE(svc.save(b, RightSave, "1").messageId, QString("1861"));
        // The edit to 100 stayed in memory; the stored line still has its 3 bottles.
        QCOMPARE(svc.load(b.bno)->lines[0].amount1, m("3"));
    }

    // ---- rights ----
    void rights_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("missing");
        QTest::newRow("save") << "save" << int(RightSave);
        QTest::newRow("delete") << "delete" << int(RightDelete);
        QTest::newRow("audit") << "audit" << int(RightAudit);
        QTest::newRow("reversal") << "reversal" << int(RightReversal);
    }
    void rights()
    {
        QFETCH(QString, action);
        QFETCH(int, missing);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        // The kitchen requisition is used so that the module tag asked for can be told from that
        // of a plain receipt.
        StockBill b = fullBill(svc, f, 10);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        // A reversal needs an audited bill. Without this step it could be refused for that reason
        // and not for the missing right.
        if (action == "reversal")
            QVERIFY(svc.post(b.bno, 1, "op", allRights).posted());
        // Takes away one right and leaves the others, so a refusal can only be due to that one.
        const int mask = 0xFFFF & ~missing;
        int askedTag = 0;
        // post does not get a mask but a function, because the module depends on the kind of the
        // stored bill. Keeping the tag shows which module it asked about.
        auto rightsOf = [&](int tag) {
            askedTag = tag;
            return mask;
        };
        QString got;
        if (action == "save")
            got = svc.save(b, mask, "1").messageId;
        else if (action == "delete")
            got = svc.remove(b.bno, mask).messageId;
        else
            got = svc.post(b.bno, action == "audit" ? 1 : 2, "op", rightsOf).messageId;
        QCOMPARE(got, QString("1064"));
        if (action == "audit" || action == "reversal")
            QCOMPARE(askedTag, 9003);   // the kitchen requisition's module
        QCOMPARE(svc.storedFlags(b.bno)->isRed, false);
        // The bill is audited only where the test itself did so beforehand; the refused action
        // changed neither flag.
        QCOMPARE(svc.storedFlags(b.bno)->isShenHe, action == "reversal");
    }

    // ---- kinds 0, 10 and 11 ----
    void kitchenPresets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("preset");    // the column starts filled
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expect");  // "kitchen": the kitchen's, "kept": the earlier value
        // A request always takes the department of the chosen kitchen, even over one already set.
        // Kinds 10 and 11 fill their store only when it is empty, so a choice made earlier
        // survives.
        QTest::newRow("0 department replaced") << 0 << true << "B_DepmentAut_ID" << "kitchen";
        QTest::newRow("10 empty receiving store") << 10 << false << "B_StoreAut_ID_O" << "kitchen";
        QTest::newRow("10 receiving store kept") << 10 << true << "B_StoreAut_ID_O" << "kept";
        QTest::newRow("11 empty return store") << 11 << false << "B_StoreAut_ID" << "kitchen";
        QTest::newRow("11 return store kept") << 11 << true << "B_StoreAut_ID" << "kept";
    }
    void kitchenPresets()
    {
        QFETCH(int, kind);
        QFETCH(bool, preset);
        QFETCH(QString, column);
        QFETCH(QString, expect);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = svc.newBill(kind, "op");
        // The earlier value must differ from the kitchen's, or a kept value and a replaced one
        // would look the same.
        const qint64 earlier = column == "B_DepmentAut_ID" ? f.dept2 : f.storeA;
        b.setValue(column, preset ? QVariant(earlier) : QVariant());
        b.kitchenId = f.kitchen;
        svc.applyKitchenChoice(b);
        const qint64 kitchens = column == "B_DepmentAut_ID" ? f.dept : f.storeB;
        QCOMPARE(b.value(column).toLongLong(), expect == "kitchen" ? kitchens : earlier);
        // Emptying the kitchen leaves what was set.
        b.kitchenId.reset();
        // Without a kitchen there is nothing to apply, so the call returns false and takes back
        // nothing it filled in before.
        QVERIFY(!svc.applyKitchenChoice(b));
        QCOMPARE(b.value(column).toLongLong(), expect == "kitchen" ? kitchens : earlier);
    }

    void lookups()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        QCOMPARE(svc.lookupByCode("B_Store", "S_ID", "92").value_or(0), f.storeB);
        // If the code were pasted into the query, this text would match every store. As a bound
        // value it matches none.
        QVERIFY(!svc.lookupByCode("B_Store", "S_ID", "92' OR '1'='1"));
        QVERIFY(!svc.lookupByCode("B_Store", "S_Name", "总仓"));   // not a code column
        QCOMPARE(svc.codeOf("B_Vendor", "V_ID", f.vendor), QString("V1"));
        QVERIFY(!svc.parties("B_Employee", "E_Name", "E_ID").isEmpty());
        QCOMPARE(svc.goodsByCodeOrBar("6900000000021").size(), 1);
        QCOMPARE(svc.goodsByCodeOrBar("G01").size(), 1);
        // An empty code finds nothing, although one of the goods was stored without a bar code.
        QCOMPARE(svc.goodsByCodeOrBar("").size(), 0);
        // The percent sign is taken literally. Read as a pattern it would find both G01 and G02.
        QCOMPARE(svc.goodsByCodeOrBar("G0%").size(), 0);
    }

    // ---- the browser's list ----
    void listWholeEndDay()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const auto add = [&](const char *bno, int kind, const char *date) {
            QVERIFY(t.db().exec("INSERT INTO BillMaster (BNo, BillType, BDate) VALUES (?, ?, ?)", {bno, kind, date}));
        };
        // The rows sit one second either side of the limits: A just before the first day, B at its
        // start, C at the end of the last day and D at the next midnight. E lies inside the range
        // but is of another kind.
        add("A", 2, "2026-12-13 23:59:59");
        add("B", 2, "2026-12-14 00:00:00");
        add("C", 2, "2026-12-15 23:59:59");
        add("D", 2, "2026-12-16 00:00:00");
        add("E", 3, "2026-12-15 08:00:00");
        StockBills svc(t.db(), clock);
        QStringList got;
        // Both days are given without a time, and the last one counts in full. A limit at its
        // midnight would lose C.
        for (const QSqlRecord &r : svc.list(2, QDate(2026, 12, 14), QDate(2026, 12, 15)))
            got << r.value("BNo").toString();
        QCOMPARE(got, QStringList({"B", "C"}));
        got.clear();
        // The extra condition narrows the kind and the dates and does not replace them; otherwise
        // A, D and E would appear too.
        for (const QSqlRecord &r : svc.list(2, QDate(2026, 12, 14), QDate(2026, 12, 15), "BNo <> ?", {"B"}))
            got << r.value("BNo").toString();
        QCOMPARE(got, QStringList({"C"}));
    }

    // The learning set's stock bills are dated, and numbered, relative to the day
    // the set is made, before its four weeks of sales, as its sales are.
    void learningSetBillsDatedFromTheDayItIsMade()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        // The learning set is made with the real date, so the fixed clock of the other tests is of
        // no use here.
        const QDate today = QDate::currentDate();
        // Maps the first two letters of a number to the day expected. An unknown prefix yields an
        // invalid date, which then fails the comparison.
        QMap<QString, QDate> expected{{"RK", today.addDays(-30)}, {"CD", today.addDays(-29)}, {"LL", today.addDays(-29)}};
        QStringList got;
        QVERIFY(t.db().eachRow("SELECT BNo, BDate FROM BillMaster ORDER BY BNo", {}, [&](const QSqlQuery &q) {
            const QString bno = q.value(0).toString();
            const QDateTime when = zq::dates::fromDb(q.value(1));
            got << bno;
            QCOMPARE(when.date(), expected.value(bno.left(2)));
            // A number here is two letters, the day as yyMMdd and four digits, so characters 2 to
            // 7 must repeat the bill's own date.
            QCOMPARE(bno.mid(2, 6), when.date().toString("yyMMdd"));
        }));
        const QString rk = "RK" + today.addDays(-30).toString("yyMMdd");
        const QString day29 = today.addDays(-29).toString("yyMMdd");
        // The last four digits count within a kind and a day: the two receipts of one day get 0001
        // and 0002, while the other two kinds each begin at 0001.
        QCOMPARE(got, QStringList({"CD" + day29 + "0001", "LL" + day29 + "0001", rk + "0001", rk + "0002"}));
        // Every line still belongs to its bill.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillDetail d WHERE NOT EXISTS "
                               "(SELECT 1 FROM BillMaster m WHERE m.BNo = d.BNo)")->toInt(), 0);
        // The check for lines without a bill would also pass on an empty table, so the number of
        // lines is fixed as well.
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillDetail")->toInt(), 7);
    }

    // The learning set's stock is what its audited bills posted: reversing them
    // all, newest first, leaves every stock row at zero.
    void learningSetStockMatchesItsBills()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        StockBills svc(t.db(), clock);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM S_StoreSum")->toInt(), 7);
        QCOMPARE(t.db().scalar("SELECT COUNT(*) FROM BillMaster WHERE isShenHe = 1")->toInt(), 4);
        // The numbers are gathered first and reversed afterwards, so no query is still reading
        // bills while the postings change them.
        QStringList newestFirst;
        t.db().eachRow("SELECT BNo FROM BillMaster ORDER BY BDate DESC, BNo DESC", {},
                       [&newestFirst](const QSqlQuery &q) { newestFirst << q.value(0).toString(); });
        QCOMPARE(newestFirst.size(), 4);
        for (const QString &bno : std::as_const(newestFirst)) {
            const PostResult p = svc.post(bno, 2, "op", allRights);
            QVERIFY2(p.posted(), qPrintable(QString("%1: %2").arg(bno, p.text)));
        }
        t.db().eachRow("SELECT C_Name, S_Name, Amount1, Amount2, Amount3 FROM S_StoreSum", {}, [](const QSqlQuery &q) {
            // Columns 2 to 4 are the three unit quantities. The rows themselves remain after the
            // reversals, and each must be zero in all three.
            for (int k = 2; k <= 4; ++k)
                QVERIFY2(Money::fromDb(q.value(k)).isZero(),
                         qPrintable(q.value(0).toString() + " " + q.value(1).toString()));
        });
    }

    // ---- several stations ----
    void twoConnectionsAuditOneBill()
    {
        // Two threads audit the same bill at about the same time. Whichever comes second has to
        // find it audited and be refused, with no database error and no second movement.
        TestDb t;
        ZQ_REQUIRE_DB(t);
        allowNumbers(t.db());
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = fullBill(svc, f, 2);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        // The threads only count their outcomes, and the checks are made after both have been
        // joined. The counters are atomic, while the list of errors needs the mutex.
        std::atomic<int> posted{0}, refused{0}, failed{0};
        QStringList errors;
        std::mutex mx;
        auto station = [&] {
            // A Qt database connection may be used only in the thread that opened it, so each
            // station opens its own.
            Db db;
            if (!db.open(t.params())) {
                ++failed;
                return;
            }
            StockBills s(db, clock);
            const PostResult p = s.post(b.bno, 1, "op", allRights);
            if (p.posted())
                ++posted;
            else if (p.outcome == PostResult::Outcome::Refused)
                ++refused;
            else {
                ++failed;
                std::lock_guard g(mx);
                errors << p.text;
            }
        };
        std::thread one(station), two(station);
        one.join();
        two.join();
        QVERIFY2(failed == 0, qPrintable(errors.join("; ")));
        QCOMPARE(posted.load(), 1);
        QCOMPARE(refused.load(), 1);
        // 27 and not 54: the bill was posted once.
        QCOMPARE(stockAt(t.db(), f.storeA, f.goodsCase).a1, m("27"));
        QCOMPARE(stockAt(t.db(), f.storeA, f.goodsCase).a2, Money());
    }

    void manyStationsNumberDistinctly()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const Fixture f = seed(t.db());
        // 20 x 50 = 1000 saves compete for the same counter.
        constexpr int stations = 20, billsEach = 50;
        QStringList numbers, errors;
        std::mutex mx;
        std::vector<std::thread> threads;
        // The station's number is captured by value, because the loop variable goes on changing
        // while the threads run. The rest is shared by reference and outlives them, as they are
        // joined before the checks.
        for (int s = 0; s < stations; ++s)
            threads.emplace_back([&, s] {
                Db db;
                if (!db.open(t.params())) {
                    std::lock_guard g(mx);
                    errors << db.lastError();
                    return;
                }
                // Twenty stations hammering one file: wait for the lock rather
                // than give up after the usual five seconds.
                if (db.engine() == Engine::SQLite)
                    db.execRaw("PRAGMA busy_timeout = 120000");
                StockBills svc(db, clock);
                const auto goods = svc.goodsById(f.goodsPlain);
                for (int i = 0; i < billsEach; ++i) {
                    StockBill b = svc.newBill(2, QStringLiteral("站%1").arg(s));
                    StockBills::AddGoodsLine(b, *goods, Money::fromInt(1), Money(), Money(), false);
                    const StockResult r = svc.save(b, RightSave, QString::number(s));
                    // The lock is taken after the save, so the saves themselves overlap and only
                    // the shared lists are guarded. Taking it earlier would line the stations up
                    // and test nothing.
                    std::lock_guard g(mx);
                    if (r.ok)
                        numbers << b.bno;
                    else
                        errors << r.messageId + " " + r.text;
                }
            });
        for (auto &th : threads)
            th.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("; ")));
        QCOMPARE(numbers.size(), stations * billsEach);
        // The set drops duplicates, so a number given twice would leave fewer than 1000.
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), stations * billsEach);
        // Counts the numbers on the stored lines too, which shows that each bill's line was saved
        // under its own number.
        QCOMPARE(t.db().scalar("SELECT COUNT(DISTINCT BNo) FROM BillDetail")->toInt(), stations * billsEach);
    }
};

ZQ_TEST_MAIN(TestStockBills)
#include "tst_db_stockbills.moc"
