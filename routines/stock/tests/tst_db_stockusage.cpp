/*
 * Checks the StockUsage reports against rows written straight into the tables, without going
 * through the billing code. The helper sold writes a sale with the materials its recipe used, and
 * kitchenBill writes what a kitchen drew or gave back; analysis sets the two against each other by
 * day, kitchen and material. The dish report comes from detail, whose rows summarize then groups
 * in memory, while shortages and overflows compare stock with the goods' limits. Query failures
 * show in error(), so the tests look there before they judge the rows. The last test uses the
 * sample data instead of the fixture.
 */
#include "Dates.h"
#include "Db.h"
#include "StockUsage.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::stock;
using zqtest::TestDb;

namespace {

// Blank text gives a default Money; anything else must be a number that parses.
Money m(const QString &text)
{
    return text.isEmpty() ? Money() : *Money::parse(text);
}

// The table must have an Aut_ID column, whose new value is returned; a failed insert ends the run
// at once.
qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// The text must match the pattern to the minute. Seconds are therefore 0, which is why the report
// later shows 11:00:00.
QVariant at(const QString &dateTime)
{
    return dates::toDb(QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd HH:mm")));
}

// Two kitchens, two materials (flour by the jin; oil by the bottle and the
// case of 12) and the sold lines the recipe run left behind.
struct Fixture {
    qint64 hot = 0, cold = 0, flour = 0, oil = 0, typeA = 0;
    // Counts the kitchen bills made so far and supplies their numbers, so kitchenBill needs the
    // fixture by non-const reference.
    int bills = 0;
};

Fixture seed(Db &db)
{
    Fixture f;
    f.hot = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES (?, ?)", {"01", "热菜"});
    f.cold = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES (?, ?)", {"02", "凉菜"});
    f.typeA = insertId(db, "INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?)", {"01", "主食"});
    // The price of 2.5 is the one behind the flour costs checked later, such as 0.5 × 2.5 = 1.25.
    f.flour = insertId(db, "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Price, isStore, isMertic) VALUES (?, ?, ?, ?, 1, 1)",
                       {"M01", "面粉", "斤", "2.5"});
    f.oil = insertId(db,
                     "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Unit2, Rate2, Price, isStore, isMertic) "
                     "VALUES (?, ?, ?, ?, ?, ?, 1, 1)",
                     {"M02", "菜油", "瓶", "箱", "12", "10"});
    return f;
}

// One sold line and its recipe rows: (material, quantity) pairs.
void sold(Db &db, const Fixture &f, qint64 kitchen, const QString &when, const QString &dishCode, const QString &dishName,
          const QString &qty, const QString &price, QList<QPair<qint64, QString>> use)
{
    const Money q = m(qty), p = m(price);
    // Price and total are stored once for the sale, here 2 × 8.5 = 17, and the recipe rows point
    // back to it through BillAut_ID.
    const qint64 line = insertId(db, "INSERT INTO XFDetail (SPrice, Amount, Total) VALUES (?, ?, ?)",
                                 {p.toDb(), q.toDb(), q.mul(p).toDb()});
    // Every material row repeats the full sold quantity of the dish. A dish with two materials
    // thus carries it twice, which the summary footer below depends on.
    for (const auto &u : use) {
        // Whatever is not flour is written with the code, name and unit of oil, so only these two
        // materials may be passed in.
        const bool flour = u.first == f.flour;
        QVERIFY2(db.exec("INSERT INTO tmpBOMStore (BillAut_ID, B_ChuPinTypeAut_ID, CC_ID, CC_Name, Unit, CAmount, X_Date, "
                         "GAut_ID, G_ID, G_Name, G_Unit, GAmount, B_DepartMentChuPinAut_ID, isCal) "
                         "VALUES (?, ?, ?, ?, '份', ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                         {line, f.typeA, dishCode, dishName, q.toDb(), at(when), u.first, flour ? "M01" : "M02",
                          flour ? "面粉" : "菜油", flour ? "斤" : "瓶", m(u.second).toDb(), kitchen}),
                 qPrintable(db.lastError()));
    }
}

// A kitchen requisition (10) or return (11): flags, then material and amounts.
void kitchenBill(Db &db, Fixture &f, int kind, qint64 kitchen, const QString &when, bool audited, bool reversed,
                 qint64 goods, const QString &a1, const QString &a2)
{
    // Gives LX1, LX2 and so on. The number has to be new for each bill, since it ties the detail
    // row to its header.
    const QString bno = QStringLiteral("LX%1").arg(++f.bills);
    // IOType is -1 for requisitions and returns alike and the amounts are passed as positive
    // numbers, so the minus of a return has to come from its type, 11.
    QVERIFY2(db.exec("INSERT INTO BillMaster (BNo, BillType, BDate, B_DepMentChuPinAut_ID, isShenHe, isRed, IOType) "
                     "VALUES (?, ?, ?, ?, ?, ?, -1)",
                     {bno, kind, at(when), kitchen, audited ? 1 : 0, reversed ? 1 : 0}),
             qPrintable(db.lastError()));
    const bool oil = goods == f.oil;
    // A blank second amount is stored as NULL, not as zero, and only oil gets a rate.
    QVERIFY2(db.exec("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Amount_1, Amount_2, Rate_2) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {bno, kind, goods, oil ? "M02" : "M01", oil ? "菜油" : "面粉", oil ? "瓶" : "斤", m(a1).toDb(),
                      a2.isEmpty() ? QVariant() : m(a2).toDb(), oil ? m("12").toDb() : QVariant()}),
             qPrintable(db.lastError()));
}

} // namespace

class TestStockUsage : public QObject {
    Q_OBJECT

private slots:
    // What the kitchen drew against what its dishes used, per day and material.
    void analysisSigns_data()
    {
        // Each bill needs all five fields. The closing comma in "10,1,0,5," stands for an empty
        // amount_2, which the test reads as p[4].
        QTest::addColumn<QString>("bills");   // kind,audited,reversed,amount_1,amount_2 separated by ';'
        QTest::addColumn<int>("rows");
        // bAmount is what was drawn less what was returned, gAmount what the dishes used, and
        // sAmount the first minus the second.
        QTest::addColumn<QString>("bAmount");
        QTest::addColumn<QString>("gAmount");
        QTest::addColumn<QString>("sAmount");
        // 5 drawn and 1 + 2 = 3 used leave 2.
        QTest::newRow("requisition counts +") << "10,1,0,5," << 1 << "5" << "3" << "2";
        QTest::newRow("return counts -") << "10,1,0,5,;11,1,0,2," << 1 << "3" << "3" << "0";
        // The net draw is 0, but the requisition still gives the usage something to join to, so
        // the row stays and shows 0 - 3 = -3.
        QTest::newRow("returned in full") << "10,1,0,5,;11,1,0,5," << 1 << "0" << "3" << "-3";
        QTest::newRow("reversed ignored") << "10,1,0,5,;10,1,1,4," << 1 << "5" << "3" << "2";
        QTest::newRow("unaudited ignored") << "10,1,0,5,;11,0,0,4," << 1 << "5" << "3" << "2";
        // 1 bottle and 2 cases make 1 + 2 × 12 = 25, less the 3 used leaves 22.
        QTest::newRow("second unit by its rate") << "10,1,0,1,2" << 1 << "25" << "3" << "22";
        // The usage joins to requisitions: sales alone show nothing.
        QTest::newRow("sales without requisition") << "" << 0 << "" << "" << "";
        // A reversed bill does not count as a requisition, so the usage has nothing to join to and
        // no row appears.
        QTest::newRow("only a reversed requisition") << "10,1,1,5," << 0 << "" << "" << "";
    }
    void analysisSigns()
    {
        QFETCH(QString, bills);
        QFETCH(int, rows);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f = seed(db);
        // Oil used by the hot kitchen on the 10th: 3; on the 11th and by the cold
        // kitchen on the 10th: other amounts that must not join.
        sold(db, f, f.hot, "2026-12-10 12:00", "D01", "红烧肉", "1", "38", {{f.oil, "1"}});
        // The noon and evening sales belong to one day and have to be added up, 1 + 2, rather than
        // give two rows.
        sold(db, f, f.hot, "2026-12-10 19:30", "D01", "红烧肉", "2", "38", {{f.oil, "2"}});
        sold(db, f, f.hot, "2026-12-11 12:00", "D01", "红烧肉", "7", "38", {{f.oil, "7"}});
        sold(db, f, f.cold, "2026-12-10 12:00", "D02", "拌黄瓜", "4", "12", {{f.oil, "4"}});
        // Skipping empty parts matters for the row without bills: an empty text would otherwise
        // yield one blank entry with no further fields to read.
        for (const QString &b : bills.split(';', Qt::SkipEmptyParts)) {
            // Here the empty parts are kept, so a blank second amount still has its place in the
            // list.
            const QStringList p = b.split(',');
            kitchenBill(db, f, p[0].toInt(), f.hot, "2026-12-10 09:00", p[1] == "1", p[2] == "1", f.oil, p[3], p[4]);
        }
        // Outside the range: ignored.
        kitchenBill(db, f, 10, f.hot, "2026-12-09 23:59", true, false, f.oil, "50", "");
        StockUsage svc(db);
        // The same date at both ends means that whole day, from the 09:00 bill to the 19:30 sale.
        const QList<AnalysisRow> got = svc.analysis(QDate(2026, 12, 10), QDate(2026, 12, 10));
        // Some rows expect an empty list, and a failed query must not pass for one.
        QVERIFY2(svc.error().isEmpty(), qPrintable(svc.error()));
        QCOMPARE(got.size(), rows);
        if (rows == 0)
            return;
        const AnalysisRow &a = got.first();
        QCOMPARE(a.kitchen, QString("热菜"));
        QCOMPARE(a.day, QString("2026-12-10"));
        QCOMPARE(a.gId, QString("M02"));
        QFETCH(QString, bAmount);
        QFETCH(QString, gAmount);
        QFETCH(QString, sAmount);
        QCOMPARE(a.bAmount, m(bAmount));
        QCOMPARE(a.gAmount, m(gAmount));
        QCOMPARE(a.sAmount, m(sAmount));
    }

    // The dish report: range with the whole end day, the dish-code prefix taken
    // literally, the dish columns only on rows with a dish name.
    void usageDetailAndSummary()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f = seed(db);
        sold(db, f, f.hot, "2026-12-10 11:00", "01_1", "葱油饼", "2", "8.5", {{f.flour, "0.5"}, {f.oil, "0.1"}});
        // The last minute of the end day still counts; the sale at 00:00 on the 12th is the first
        // one outside.
        sold(db, f, f.hot, "2026-12-11 23:59", "01_1", "葱油饼", "1", "9", {{f.flour, "0.25"}, {f.oil, "0.05"}});
        sold(db, f, f.cold, "2026-12-11 18:00", "0101", "凉面", "3", "10", {{f.flour, "0.6"}});
        sold(db, f, f.cold, "2026-12-12 00:00", "0101", "凉面", "5", "10", {{f.flour, "1"}});
        sold(db, f, f.cold, "2026-12-09 23:59", "0101", "凉面", "5", "10", {{f.flour, "1"}});
        // A row without a dish name keeps only its material.
        sold(db, f, f.cold, "2026-12-11 10:00", "0102", "", "1", "4", {{f.oil, "0.2"}});
        StockUsage svc(db);

        UsageQuery q{QDate(2026, 12, 10), QDate(2026, 12, 11), QString()};
        const QList<UsageRow> all = svc.detail(q);
        QVERIFY2(svc.error().isEmpty(), qPrintable(svc.error()));
        // The two cake sales give two rows each, the noodles on the 11th one and the nameless dish
        // one; the sales on the 9th and 12th are left out.
        QCOMPARE(all.size(), 6);
        QCOMPARE(all.first().ccName, QString("葱油饼"));
        QCOMPARE(all.first().gAmount, m("0.5"));
        QCOMPARE(all.first().cTotal, m("1.25"));       // 0.5 × 2.5
        QCOMPARE(all.first().kitchen, QString("热菜"));
        QCOMPARE(all.first().xDate, QString("2026-12-10 11:00:00"));
        QCOMPARE(all.last().xDate, QString("2026-12-11 23:59:00"));
        // Rows run by time, so this one follows the two materials of the 11:00 sale on the 10th.
        const UsageRow &nameless = all.at(2);   // 12-11 10:00
        QCOMPARE(nameless.gId, QString("M02"));
        // The dish values are absent, not zero, although the sale was stored with quantity 1 and
        // price 4.
        QVERIFY(nameless.ccId.isEmpty() && !nameless.cAmount && !nameless.sPrice && !nameless.total);
        // The material keeps its cost: 0.2 × 10 = 2.
        QCOMPARE(nameless.cTotal, m("2"));

        // Read as a wildcard, "_" would let "01_" match 0101 and 0102 as well and give 6 rows
        // instead of 4, and "%" would match every dish. "010" finds 2 because the nameless row is
        // still filtered by its stored code, 0102, even though the report hides it.
        const struct {
            const char *code;
            int rows;
        } codes[] = {{"01_", 4}, {"010", 2}, {"01%", 0}, {"0101", 1}};
        for (const auto &c : codes) {
            q.dishCode = QString::fromUtf8(c.code);
            QCOMPARE(svc.detail(q).size(), c.rows);
        }

        // Summary: one row per dish and material; each shows the dish's sold
        // quantity, so the footer over the rows counts a dish once per material.
        q.dishCode.clear();
        // Works on the rows already fetched and asks the database nothing; false leaves the
        // kitchen out of the grouping.
        const QList<UsageRow> sum = StockUsage::summarize(all, false);
        // Cake with flour, cake with oil, noodles with flour, and the nameless row with oil.
        QCOMPARE(sum.size(), 4);
        QCOMPARE(sum.at(0).ccName, QString("葱油饼"));   // dish name descending
        Money footer, footerG;
        for (const UsageRow &r : sum) {
            // The nameless row has no dish quantity and adds nothing here, while its 0.2 of oil
            // does go into the other sum.
            footer += r.cAmount.value_or(Money());
            footerG += r.gAmount;
        }
        QCOMPARE(footer, m("9"));      // 3 + 3 (two materials) + 3
        // 0.75 + 0.15 + 0.6 + 0.2, the nameless row included.
        QCOMPARE(footerG, m("1.7"));
        const UsageRow *cake = nullptr;
        for (const UsageRow &r : sum)
            if (r.ccName == "葱油饼" && r.gId == "M01")
                cake = &r;
        QVERIFY(cake);
        QCOMPARE(cake->cAmount.value_or(Money()), m("3"));
        // The plain average of the two sale prices, (8.5 + 9) / 2, not weighted by quantity: 26 /
        // 3 would be about 8.67.
        QCOMPARE(cake->sPrice.value_or(Money()), m("8.75"));
        // The sum of the sale totals, 2 × 8.5 + 1 × 9.
        QCOMPARE(cake->total.value_or(Money()), m("26"));
        QCOMPARE(cake->gAmount, m("0.75"));
        QCOMPARE(cake->cTotal, m("1.875"));
        QCOMPARE(cake->price, m("2.5"));

        // By kitchen: the same dish in two kitchens is two rows.
        sold(db, f, f.cold, "2026-12-10 13:00", "01_1", "葱油饼", "1", "8", {{f.flour, "0.25"}});
        // The detail has to be read again, since the rows in all were fetched before the sale just
        // added.
        const QList<UsageRow> byKitchen = StockUsage::summarize(svc.detail(q), true);
        int cakes = 0;
        for (const UsageRow &r : byKitchen)
            cakes += r.ccName == "葱油饼" && r.gId == "M01";
        // The hot kitchen's sales on two days fall into one row and the cold kitchen's sale makes
        // the other.
        QCOMPARE(cakes, 2);
    }

    // Stock against the goods' minimum and maximum, in base units.
    void stockLimits_data()
    {
        // A limit of 0 means there is none, so a stock of 100 with maximum 0 is no overflow.
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("amount1");
        QTest::addColumn<QString>("amount2");   // cases of 12
        QTest::addColumn<QString>("shortage");  // empty: not listed
        QTest::addColumn<QString>("overflow");
        QTest::newRow("below minimum") << "10" << "0" << "5" << "0" << "5" << "";
        // Stock equal to the minimum is enough; only less than that is a shortage.
        QTest::newRow("at minimum") << "10" << "0" << "10" << "0" << "" << "";
        QTest::newRow("maximum without minimum") << "0" << "20" << "25" << "0" << "" << "5";
        QTest::newRow("minimum without maximum") << "5" << "0" << "100" << "0" << "" << "";
        QTest::newRow("no limits") << "0" << "0" << "0" << "0" << "" << "";
        // 2 cases make 24 bottles, 4 over the maximum of 20.
        QTest::newRow("cases count by their rate") << "0" << "20" << "0" << "2" << "" << "4";
        // 1 + 12 = 13 lies between 10 and 30. Looking at the loose bottle alone would report a
        // shortage.
        QTest::newRow("cases keep it above minimum") << "10" << "30" << "1" << "1" << "" << "";
        // Stock below zero widens the gap: 1 - (-2) = 3.
        QTest::newRow("negative stock") << "1" << "0" << "-2" << "0" << "3" << "";
    }
    void stockLimits()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QString, amount1);
        QFETCH(QString, amount2);
        QFETCH(QString, shortage);
        QFETCH(QString, overflow);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f = seed(db);
        const qint64 store = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"91", "总仓"});
        // Only oil gets limits and a stock row here, so neither list can hold more than one row.
        QVERIFY(db.exec("UPDATE B_ChuPin SET MinStoreSum = ?, MaxStoreSum = ? WHERE Aut_ID = ?",
                        {m(minimum).toDb(), m(maximum).toDb(), f.oil}));
        QVERIFY(db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3) VALUES (?, ?, ?, ?, 0)",
                        {store, f.oil, m(amount1).toDb(), m(amount2).toDb()}));
        StockUsage svc(db);
        const QList<StockLimitRow> low = svc.shortages();
        const QList<StockLimitRow> high = svc.overflows();
        QVERIFY2(svc.error().isEmpty(), qPrintable(svc.error()));
        QCOMPARE(low.size(), shortage.isEmpty() ? 0 : 1);
        QCOMPARE(high.size(), overflow.isEmpty() ? 0 : 1);
        if (!low.isEmpty()) {
            // Differences are positive in both lists: limit minus stock for a shortage, stock
            // minus limit for an overflow.
            QCOMPARE(low.first().difference, m(shortage));
            QCOMPARE(low.first().sName, QString("总仓"));
            QCOMPARE(low.first().limit, m(minimum));
        }
        if (!high.isEmpty()) {
            QCOMPARE(high.first().difference, m(overflow));
            QCOMPARE(high.first().gId, QString("M02"));
        }
    }

    // The learning set's limits show in both lists, and its kitchen requisition
    // in the analysis of its day.
    void learningSet()
    {
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        StockUsage svc(t.db());
        QStringList low, high;
        // Store, goods and difference are joined into one text, so a single comparison covers the
        // values, the number of rows and their order.
        for (const StockLimitRow &r : svc.shortages())
            low << r.sId + ":" + r.gId + ":" + r.difference.toString(0);
        for (const StockLimitRow &r : svc.overflows())
            high << r.sId + ":" + r.gId + ":" + r.difference.toString(0);
        // Goods 9001 is listed for both stores, each with its own gap: the limit is held against
        // each store's stock, not against the sum of all stores.
        QCOMPARE(low, (QStringList{"01:9001:2500", "01:9004:20", "02:9001:7500"}));
        QCOMPARE(high, QStringList{"01:9005:25000"});
        // The set's stock bills are dated from the day it is made.
        const QDate req = t.db().scalar("SELECT BDate FROM BillMaster WHERE BNo LIKE 'LL%'")->toDate();
        QVERIFY(req.isValid());
        const QList<AnalysisRow> a = svc.analysis(req, req);
        QVERIFY2(svc.error().isEmpty(), qPrintable(svc.error()));
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.first().gId, QString("9002"));
        QCOMPARE(a.first().bAmount, Money::fromInt(2000));   // 4 jin of 500 g
    }
};

ZQ_TEST_MAIN(TestStockUsage)
#include "tst_db_stockusage.moc"
