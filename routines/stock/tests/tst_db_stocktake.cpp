/*
 * Drives stock-take bills (type 8) through StockBills against a test database and reads S_StoreSum
 * back to see what the audit moved. Each test seeds its own TestDb, builds an unsaved bill with
 * takeOf, adds goods lines, types counts with count, then saves and posts. The store has to be set
 * before a line is added, since the line takes its book quantity from that store, and the save has
 * to come before the post, which finds the bill by its number. The later tests change the store or
 * let a second connection audit the bill in between.
 */
#include "Clock.h"
#include "Db.h"
#include "StockBills.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::stock;
using zqtest::TestDb;

namespace {

// Empty text gives a default Money, so a table cell may be left blank; any other text has to parse
// as a number.
Money m(const QString &text)
{
    return text.isEmpty() ? Money() : *Money::parse(text);
}

// Appends the RETURNING clause itself, so the SQL must be one INSERT without a closing semicolon,
// into a table that has Aut_ID. A failure ends the whole run through qFatal, because QVERIFY2
// returns without a value and cannot stand in a function that returns one.
qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// Two stores; a goods sold by the piece and by the case of 12.
struct Fixture {
    // Holds the Aut_ID keys, not the visible codes; plain is a goods with no second unit.
    qint64 storeA = 0, storeB = 0, goods = 0, plain = 0, dept = 0, employee = 0;
};

Fixture seed(Db &db)
{
    Fixture f;
    f.storeA = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"91", "总仓"});
    f.storeB = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"92", "厨房仓"});
    // The rate of 12 is what turns 5 bottles and 1 case into 17 in the tests below.
    f.goods = insertId(db,
                       "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Unit2, Rate2, Price, isStore) VALUES (?, ?, ?, ?, ?, ?, 1)",
                       {"T01", "啤酒", "瓶", "箱", "12", "3"});
    f.plain = insertId(db, "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Price, isStore) VALUES (?, ?, ?, ?, 1)",
                       {"T02", "大米", "斤", "2"});
    f.dept = insertId(db, "INSERT INTO B_Department (DepID, DepName) VALUES (?, ?)", {"D1", "厨房部"});
    f.employee = insertId(db, "INSERT INTO B_Employee (E_ID, E_Name) VALUES (?, ?)", {"E1", "张三"});
    // Plain numbers, the same every day.
    if (!db.exec("UPDATE D_BID SET isYear = 0, isDate = 0, isPerDate = 0 WHERE BillType LIKE 'BillMaster%'"))
        qFatal("numbering: %s", qPrintable(db.lastError()));
    return f;
}

// Inserts a row rather than updating one, so call it once for a store and goods. A failing
// QVERIFY2 here leaves only this helper; the calling test runs on.
void setStock(Db &db, qint64 store, qint64 goods, const QString &a1, const QString &a2)
{
    QVERIFY2(db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3) VALUES (?, ?, ?, ?, 0)",
                     {store, goods, m(a1).toDb(), m(a2).toDb()}),
             qPrintable(db.lastError()));
}

// No row and a failed read both come back as three default amounts.
std::array<Money, 3> stockOf(Db &db, qint64 store, qint64 goods)
{
    const auto r = db.firstRow("SELECT Amount1, Amount2, Amount3 FROM S_StoreSum WHERE B_StoreAut_ID = ? AND B_GoodsAut_ID = ?",
                               {store, goods});
    if (!r || r->isEmpty())
        return {};
    return {Money::fromDb(r->value(0)), Money::fromDb(r->value(1)), Money::fromDb(r->value(2))};
}

StockBill takeOf(StockBills &svc, const Fixture &f, qint64 store)
{
    // The bill exists only in memory until a test saves it, and its lines read their book from the
    // store set next.
    StockBill b = svc.newBill(8, QStringLiteral("op"));
    b.storeId = store;
    b.depmentId = f.dept;
    b.employeeId = f.employee;
    return b;
}

// Types the counts as the grid does: each one recalculates the line.
void count(StockBillLine &l, const QString &t1, const QString &t2)
{
    // After this first recalculation the line still holds the old second count; it is complete
    // only after the second one. With 4 and 1 typed for the beer, the end result is 4 + 1 × 12 =
    // 16 pieces.
    l.total1 = m(t1);
    StockBills::RecalcLine(l, LineField::Total1, 8);
    l.total2 = m(t2);
    StockBills::RecalcLine(l, LineField::Total2, 8);
}

// Grants all sixteen low bits whatever it is asked about, so a refused post in these tests is not
// a matter of rights.
const auto allRights = [](int) { return 0xFFFF; };

} // namespace

class TestStockTake : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30))};

private slots:
    // Book quantities read at count time, the line maths, and what the audit moves.
    void countAndAudit_data()
    {
        QTest::addColumn<QString>("book1");     // stock row of the store; "none": no row
        QTest::addColumn<QString>("book2");
        QTest::addColumn<QString>("count1");
        QTest::addColumn<QString>("count2");
        QTest::addColumn<QString>("movedAfter");  // pieces received between count and audit
        // The differences are count minus book, so a loss is negative: 8 counted against 10 gives
        // -2. yTotal is the book and total the count, both in pieces.
        QTest::addColumn<QString>("amount1");
        QTest::addColumn<QString>("amount2");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("yTotal");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("after1");     // stock after the audit
        QTest::addColumn<QString>("after2");
        QTest::newRow("counted less") << "10" << "0" << "8" << "0" << "" << "-2" << "0" << "-2" << "10" << "8" << "8" << "0";
        // A stock row kept partly in cases is booked in pieces.
        QTest::newRow("cases counted as pieces") << "5" << "1" << "17" << "0" << "" << "0" << "0" << "0" << "17" << "17"
                                                 << "17" << "0";
        // With no stock row the book is 0, so the whole count of 4 + 12 = 16 is the difference,
        // and the audit has to bring the row into being.
        QTest::newRow("never stocked") << "none" << "" << "4" << "1" << "" << "16" << "0" << "16" << "0" << "16" << "16" << "0";
        // Stock moved after the count stays counted: the audit adds the difference.
        QTest::newRow("receipt after count") << "10" << "0" << "8" << "0" << "6" << "-2" << "0" << "-2" << "10" << "8" << "14"
                                             << "0";
    }
    void countAndAudit()
    {
        QFETCH(QString, book1);
        QFETCH(QString, book2);
        QFETCH(QString, count1);
        QFETCH(QString, count2);
        QFETCH(QString, movedAfter);
        QFETCH(QString, amount1);
        QFETCH(QString, amount2);
        QFETCH(QString, amount);
        QFETCH(QString, yTotal);
        QFETCH(QString, total);
        QFETCH(QString, after1);
        QFETCH(QString, after2);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        // "none" leaves the store without any row, which is a different case from a row holding
        // zeros.
        if (book1 != "none")
            setStock(db, f.storeA, f.goods, book1, book2);
        StockBills svc(db, clock);
        StockBill b = takeOf(svc, f, f.storeA);
        const StockResult added = svc.addGoodsLine(b, *svc.goodsById(f.goods), {}, {}, {}, false);
        QVERIFY2(added.ok, qPrintable(added.messageId + added.text));
        QCOMPARE(b.lines.size(), 1);
        // Refers into b.lines and is used only up to the save, which may reload the bill and
        // replace its lines.
        StockBillLine &l = b.lines[0];
        // The book is read in the base unit.
        QCOMPARE(l.uPrice1, m(yTotal));
        // Cases are folded into the piece count, so the second unit has no book of its own: 5
        // pieces and 1 case are read as 17 and nothing.
        QCOMPARE(l.uPrice2, Money());
        QCOMPARE(l.rate2.value_or(Money()), Money::fromInt(12));
        count(l, count1, count2);
        QCOMPARE(l.amount1, m(amount1));
        QCOMPARE(l.amount2, m(amount2));
        QCOMPARE(l.amount, m(amount));
        QCOMPARE(l.yTotal, m(yTotal));
        QCOMPARE(l.total, m(total));
        QCOMPARE(l.amount, l.total - l.yTotal);
        QVERIFY(svc.save(b, RightSave, "1").ok);
        // Changes the table directly after the save, so the bill keeps its book of 10. The audit
        // then gives 10 + 6 - 2 = 14; writing the count over the stock would leave 8 and lose the
        // receipt.
        if (!movedAfter.isEmpty())
            QVERIFY(db.exec("UPDATE S_StoreSum SET Amount1 = Amount1 + ? WHERE B_StoreAut_ID = ? AND B_GoodsAut_ID = ?",
                            {m(movedAfter).toDb(), f.storeA, f.goods}));
        const PostResult p = svc.post(b.bno, 1, "op", allRights, b.flags);
        QVERIFY2(p.posted(), qPrintable(p.messageId + p.text));
        const auto after = stockOf(db, f.storeA, f.goods);
        QCOMPARE(after[0], m(after1));
        // In the row with cases the difference is 0, yet the stock goes from 5 and 1 to 17 and 0.
        // The audit therefore cannot skip a line just because its difference is zero.
        QCOMPARE(after[1], m(after2));
    }

    // Each line is measured against the whole book. With 10 booked and 5 and 3 counted on two
    // lines, they would move -5 and -7 instead of -2, so a stock-take refuses the second line even
    // when the caller allows duplicates.
    void secondLineOfOneGoodsRefused_data()
    {
        QTest::addColumn<bool>("allowDuplicates");
        QTest::newRow("one line a goods") << false;
        QTest::newRow("many lines allowed elsewhere") << true;
    }
    void secondLineOfOneGoodsRefused()
    {
        QFETCH(bool, allowDuplicates);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const Fixture f = seed(t.db());
        StockBills svc(t.db(), clock);
        StockBill b = takeOf(svc, f, f.storeA);
        const StockGoods g = *svc.goodsById(f.goods);
        QVERIFY(svc.addGoodsLine(b, g, {}, {}, {}, allowDuplicates).ok);
        const StockResult again = svc.addGoodsLine(b, g, {}, {}, {}, allowDuplicates);
        QVERIFY(!again.ok);
        QCOMPARE(again.messageId, QString("1141"));
        QCOMPARE(b.lines.size(), 1);
        // The line being edited may take the same goods again.
        QVERIFY(svc.addGoodsLine(b, g, {}, {}, {}, allowDuplicates, 0).ok);
        // The last argument is the index of the line being edited; that line is refilled in place
        // and the list does not grow.
        QCOMPARE(b.lines.size(), 1);
    }

    // Changing the counted store reads every line's book quantities again; a
    // counted line's difference follows, an uncounted one stays uncounted.
    void changingStoreRereadsBook()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        setStock(db, f.storeA, f.goods, "10", "0");
        setStock(db, f.storeB, f.goods, "3", "2");
        // Only A has a row for the rice, so after the change to B its book has to fall from 7 to
        // 0.
        setStock(db, f.storeA, f.plain, "7", "0");
        StockBills svc(db, clock);
        StockBill b = takeOf(svc, f, f.storeA);
        QVERIFY(svc.addGoodsLine(b, *svc.goodsById(f.goods), {}, {}, {}, false).ok);
        QVERIFY(svc.addGoodsLine(b, *svc.goodsById(f.plain), {}, {}, {}, false).ok);
        count(b.lines[0], "8", "0");
        QCOMPARE(b.lines[0].amount, m("-2"));
        // A plain assignment: the lines keep A's book until rereadBookQuantities runs.
        b.storeId = f.storeB;
        QVERIFY(svc.rereadBookQuantities(b));
        const StockBillLine &c = b.lines[0];
        // B holds 3 pieces and 2 cases: booked as 27 pieces.
        QCOMPARE(c.uPrice1, m("27"));
        QCOMPARE(c.uPrice2, m("0"));
        // The typed count of 8 is kept and set against the new book: 8 - 27 = -19.
        QCOMPARE(c.amount1, m("-19"));
        QCOMPARE(c.amount2, m("0"));
        QCOMPARE(c.yTotal, m("27"));
        QCOMPARE(c.amount, m("-19"));
        // Never stocked in B and not counted: book 0, nothing to move.
        const StockBillLine &u = b.lines[1];
        QCOMPARE(u.uPrice1, Money());
        QCOMPARE(u.amount1, Money());
        QCOMPARE(u.amount, Money());
        // Saved and audited in B: A is untouched.
        QVERIFY(svc.save(b, RightSave, "1").ok);
        QVERIFY(svc.post(b.bno, 1, "op", allRights, b.flags).posted());
        // 27 - 19 = 8, now held in pieces only, with the two cases gone from the second amount.
        QCOMPARE(stockOf(db, f.storeB, f.goods)[0], m("8"));
        QCOMPARE(stockOf(db, f.storeB, f.goods)[1], m("0"));
        QCOMPARE(stockOf(db, f.storeA, f.goods)[0], m("10"));
        QCOMPARE(stockOf(db, f.storeA, f.plain)[0], m("7"));
    }

    // A stock-take that another station audited meanwhile is neither saved over
    // nor audited twice.
    void staleStockTakeRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("save") << "save";
        QTest::newRow("audit") << "audit";
    }
    void staleStockTakeRefused()
    {
        QFETCH(QString, action);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        setStock(db, f.storeA, f.plain, "10", "0");
        StockBills svc(db, clock);
        StockBill b = takeOf(svc, f, f.storeA);
        QVERIFY(svc.addGoodsLine(b, *svc.goodsById(f.plain), {}, {}, {}, false).ok);
        count(b.lines[0], "8", "");
        QVERIFY(svc.save(b, RightSave, "1").ok);
        // A second connection to the same database plays the other station, while b here still
        // holds the bill as it was before the audit.
        auto other = t.openAnother();
        StockBills otherSvc(*other, clock);
        QVERIFY(otherSvc.post(b.bno, 1, "other", allRights).posted());
        if (action == "save") {
            count(b.lines[0], "2", "");
            const StockResult r = svc.save(b, RightSave, "1");
            QCOMPARE(r.messageId, QString("1861"));
            QVERIFY(r.reload);
            // The refused save has reloaded the bill into b, so the 2 just typed is gone and the
            // saved count of 8 is back.
            QCOMPARE(b.lines[0].total1, m("8"));
        } else {
            QCOMPARE(svc.post(b.bno, 1, "op", allRights, b.flags).messageId, QString("1861"));
        }
        // The count applied once.
        QCOMPARE(stockOf(db, f.storeA, f.plain)[0], m("8"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
ZQ_TEST_MAIN(TestStockTake)
#include "tst_db_stocktake.moc"
