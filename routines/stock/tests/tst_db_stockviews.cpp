/*
 * Checks the lists that StockViews builds against stock movements that the test itself causes.
 * Except in goodsCategories, a test seeds stores and goods, saves and posts bills through the
 * stock procedures, and then compares the returned rows, sums or codes with worked-out values. The
 * ids made by seed go into the Fixture and from there into bill and consumption, so seed has to
 * run first. The tests work on a TestDb of their own; billCounter is the one changing value they
 * share.
 */
#include "CategoryTree.h"
#include "Db.h"
#include "Money.h"
#include "Procedures.h"
#include "StockViews.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSet>

using namespace zq;
using namespace zq::stock;
using zqtest::TestDb;

namespace {

// Adds RETURNING to the INSERT, so the new Aut_ID comes back from the same statement and no second
// query is needed. The sql must therefore end where that clause may follow. A failed insert ends
// the whole program through qFatal, since later steps would otherwise go on with an id that points
// to nothing.
qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// Two stores; categories 01 raw material with 0101 under it, 02 holding a
// stocked goods, 03 neither; a goods in three units (bottle, case of 12, pallet
// of 240) and a goods with its base unit only.
struct Fixture {
    qint64 storeA = 0, storeB = 0, typeRaw = 0, typeVeg = 0, typeDrink = 0, typeDish = 0;
    qint64 cola = 0, flour = 0, dish = 0;
};

// The category codes used are 81, 8101 below it, 82 and 83. Category 81 alone has isMertic = 1;
// cola has isStore = 1, flour has 0, and the dish leaves that column to its default.
// goodsCategories depends on exactly these flags, so a change here changes what it must expect.
Fixture seed(Db &db)
{
    Fixture f;
    f.storeA = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"91", "总仓"});
    f.storeB = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"92", "厨房仓"});
    f.typeRaw = insertId(db, "INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, 1)", {"81", "原料"});
    f.typeVeg = insertId(db, "INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, 0)", {"8101", "蔬菜"});
    f.typeDrink = insertId(db, "INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, 0)", {"82", "酒水"});
    f.typeDish = insertId(db, "INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, 0)", {"83", "热菜"});
    // Both rates count base units, not the next smaller unit: one 托 is 240 瓶, not 240 箱.
    f.cola = insertId(db,
                      "INSERT INTO B_ChuPin (C_ID, C_Name, CodeBar, JianPin, B_ChuPinTypeAut_ID, Unit1, Unit2, Rate2, "
                      "Unit3, Rate3, Price, isStore) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                      {"G01", "可乐", "6900000000011", "KL", f.typeDrink, "瓶", "箱", "12", "托", "240", "2.5"});
    // The name ends in the two LIKE wildcards, which lets historyGoodsConditions tell literal text
    // from a pattern. The second and third unit are left out, so this is the goods with a base
    // unit only.
    f.flour = insertId(db,
                       "INSERT INTO B_ChuPin (C_ID, C_Name, CodeBar, JianPin, B_ChuPinTypeAut_ID, Unit1, Price, isStore) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                       {"G02", "青菜_%", "6900000000021", "QC", f.typeVeg, "斤", "3"});
    f.dish = insertId(db,
                      "INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, Unit1, Price) VALUES (?, ?, ?, ?, ?)",
                      {"D01", "宫保鸡丁", f.typeDish, "份", "28"});
    return f;
}

// Keeps growing through the whole run, so two bills of one test cannot get the same number.
int billCounter = 0;

// A bill of kind with one line per goods (quantities in the three units),
// posted as asked: 0 saved only, 1 audited, 2 audited and reversed.
QString bill(Db &db, int kind, qint64 first, qint64 second, const QString &date,
             const QList<std::tuple<qint64, QString, QString, QString>> &lines, int state)
{
    // The IOType saved with a bill. value() gives 0 for a kind missing here, such as 9, without
    // any error, so a new kind that moves stock one way needs its own entry.
    static const QMap<int, int> io{{0, 0}, {1, 0}, {2, 1}, {3, -1}, {4, 0}, {5, 0},
                                   {6, 0}, {7, -1}, {8, 1}, {10, -1}, {11, -1}};
    const QString bno = QStringLiteral("T%1").arg(++billCounter, 6, 10, QLatin1Char('0'));
    // A second store of 0 is saved as NULL, for bills that concern one store only.
    insertId(db,
             "INSERT INTO BillMaster (BNo, BDate, Operator, B_StoreAut_ID, B_StoreAut_ID_O, BillType, IOType) "
             "VALUES (?, ?, ?, ?, ?, ?, ?)",
             {bno, date, "tester", first, second ? QVariant(second) : QVariant(), kind, io.value(kind)});
    for (const auto &[goods, a1, a2, a3] : lines)
        insertId(db,
                 "INSERT INTO BillDetail (BillType, BNo, B_GoodsAut_ID, Amount_1, Amount_2, Amount_3) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {kind, bno, goods, a1, a2, a3});
    // Kinds 10 and 11 are posted by a different procedure, which takes the same three arguments.
    const QString proc = kind >= 10 ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum");
    // The modes run in order because a reversal follows an audit: state 0 skips the loop, 1 calls
    // mode 1, and 2 calls mode 1 and then mode 2. Success means no error and no returned row; a
    // row counts as a refusal and its first value is printed as the reason.
    for (int mode = 1; mode <= state; ++mode) {
        QVariantList row;
        QString error;
        if (!Procedures::call(db, proc, {bno, QStringLiteral("tester"), mode}, &row, &error) || !row.isEmpty())
            qFatal("posting %s mode %d failed: %s %s", qPrintable(bno), mode, qPrintable(error),
                   qPrintable(row.value(0).toString()));
    }
    return bno;
}

// Writes the row directly, without a bill or a posting call. The amount is given as a positive
// quantity, and the history is expected to show it as negative. isCal is 1 for consumption already
// deducted from stock and 0 for consumption still waiting.
void consumption(Db &db, const Fixture &f, qint64 store, qint64 goods, const QString &when, const QString &amount,
                 int isCal)
{
    insertId(db,
             "INSERT INTO tmpBOMStore (BillAut_ID, B_ChuPinAut_ID, X_Date, GAut_ID, GAmount, G_Unit, B_StoreAut_ID, "
             "isCal) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {77, f.dish, when, goods, amount, "瓶", store, isCal});
}

// "store|caption|date|code|a1|a2|a3|amount" of every row, sorted.
QStringList rowsOf(const ViewRows &rows)
{
    // Turning rows into text lets one comparison check the whole list, and sorting makes it
    // independent of the order the view returns. Amounts are compared as text too, so a value of
    // 10 must not come back as 10.0000.
    QStringList out;
    for (int r = 0; r < rows.rows.size(); ++r)
        out << QStringList{rows.value(r, "S_Name").toString(), rows.value(r, "Caption").toString(),
                           rows.value(r, "BDate").toDateTime().toString("yyyy-MM-dd HH:mm"),
                           rows.value(r, "C_ID").toString(), rows.value(r, "Amount_1").toString(),
                           rows.value(r, "Amount_2").toString(), rows.value(r, "Amount_3").toString(),
                           rows.value(r, "Amount").toString()}
                   .join('|');
    out.sort();
    return out;
}

// Both bounds are plain dates without a time; historyDateRange checks that the last day still
// counts in full.
HistoryQuery december()
{
    HistoryQuery q;
    q.from = QDate(2026, 12, 1);
    q.to = QDate(2026, 12, 31);
    return q;
}

} // namespace

// Qt Test calls the slot with the suffix _data first to fill a table and then runs the slot of the
// same name once for each row. Slots without such a partner run once.
class TestStockViews : public QObject {
    Q_OBJECT

private slots:
    // ---- in/out history: what posting moved ----
    void historyOfKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("state");          // 0 saved, 1 audited, 2 reversed
        QTest::addColumn<QStringList>("rows");   // with the first store 总仓, the second 厨房仓
        const QString day = "2026-12-10 00:00";
        // The amount fills two places, Amount_1 and Amount, because the tested bills use the base
        // unit only and the two are then equal. The sign is part of the text.
        auto row = [&](const char *store, const char *caption, const char *a1) {
            return QStringLiteral("%1|%2|%3|G01|%4|0|0|%4").arg(store, caption, day, a1);
        };
        QTest::newRow("receipt audited") << 2 << 1 << QStringList{row("总仓", "购货入库", "10")};
        // A reversal removes the movement from the list; it does not add a second row with the
        // opposite sign.
        QTest::newRow("receipt reversed") << 2 << 2 << QStringList{};
        QTest::newRow("receipt unaudited") << 2 << 0 << QStringList{};
        QTest::newRow("purchase order moves nothing") << 1 << 1 << QStringList{};
        QTest::newRow("return to vendor") << 3 << 1 << QStringList{row("总仓", "退货出库", "-10")};
        QTest::newRow("loss") << 7 << 1 << QStringList{row("总仓", "货品报损", "-10")};
        // Goods leave the first store and arrive in the second.
        QTest::newRow("store transfer, two rows") << 4 << 1
                                                  << QStringList{row("厨房仓", "仓库调拨", "10"), row("总仓", "仓库调拨", "-10")};
        // The direction is the opposite of a store transfer: here the first store receives and the
        // second one gives.
        QTest::newRow("department transfer, two rows")
            << 5 << 1 << QStringList{row("厨房仓", "部门调拨", "-10"), row("总仓", "部门调拨", "10")};
        // The bill names a second store like the others, but only the first store gets a row.
        QTest::newRow("department return, one row") << 6 << 1 << QStringList{row("总仓", "部门退货", "10")};
        QTest::newRow("requisition, two rows")
            << 10 << 1 << QStringList{row("厨房仓", "厨部领料单", "10"), row("总仓", "厨部领料单", "-10")};
        QTest::newRow("requisition unaudited") << 10 << 0 << QStringList{};
        QTest::newRow("requisition reversed") << 10 << 2 << QStringList{};
        // A kitchen return moves from the first store to the second, just like a requisition. The
        // store that hands goods back therefore has to be passed first, as historyAddsUpToStock
        // does.
        QTest::newRow("kitchen return, two rows")
            << 11 << 1 << QStringList{row("厨房仓", "厨部退料单", "10"), row("总仓", "厨部退料单", "-10")};
    }
    void historyOfKinds()
    {
        QFETCH(int, kind);
        QFETCH(int, state);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        // Stock to move from, dated outside the month asked for.
        bill(db, 2, f.storeA, 0, "2026-11-01 00:00:00", {{f.cola, "50", "0", "0"}}, 1);
        // Both stores need stock, because the giving side depends on the kind: 4, 10 and 11 take
        // from the first store, 5 takes from the second.
        bill(db, 2, f.storeB, 0, "2026-11-01 00:00:00", {{f.cola, "50", "0", "0"}}, 1);
        bill(db, kind, f.storeA, f.storeB, "2026-12-10 00:00:00", {{f.cola, "10", "0", "0"}}, state);
        StockViews views(db);
        ViewRows listed;
        QVERIFY2(views.history(december(), &listed), qPrintable(views.error()));
        QFETCH(QStringList, rows);
        // rowsOf sorts its result, so the expected rows need the same order.
        rows.sort();
        QCOMPARE(rowsOf(listed), rows);
    }

    // The stock-take's difference, a line's larger units in the base unit, a goods
    // without further units, and sales consumption whether deducted or not.
    void historyQuantities()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        // A stock-take line holds the difference itself, not the counted quantity, so -2 is listed
        // as -2.
        bill(db, 8, f.storeA, 0, "2026-12-03 00:00:00", {{f.flour, "-2", "0", "0"}}, 1);
        // In base units this is 3 + 2 x 12 + 1 x 240 = 267. The list puts the whole quantity in
        // Amount_1 and leaves 0 in the two larger units.
        bill(db, 2, f.storeA, 0, "2026-12-04 00:00:00", {{f.cola, "3", "2", "1"}}, 1);
        // The time of day is dropped in the list: 18:30 is expected back as 00:00 of the same day.
        consumption(db, f, f.storeB, f.cola, "2026-12-05 18:30:00", "1.5", 1);
        consumption(db, f, f.storeB, f.cola, "2026-12-05 19:00:00", "1.5", 0);   // equal row, not yet deducted
        StockViews views(db);
        ViewRows rows;
        QVERIFY2(views.history(december(), &rows), qPrintable(views.error()));
        // The first two strings are equal and both must stay. A query that merges equal rows, as
        // UNION does without ALL, would lose one of the sales.
        QStringList expected{
            "厨房仓|销售消耗|2026-12-05 00:00|G01|-1.5|0|0|-1.5",
            "厨房仓|销售消耗|2026-12-05 00:00|G01|-1.5|0|0|-1.5",
            "总仓|货品盘点|2026-12-03 00:00|G02|-2|0|0|-2",
            "总仓|购货入库|2026-12-04 00:00|G01|267|0|0|267",
        };
        expected.sort();
        QCOMPARE(rowsOf(rows), expected);
        // A goods without a second or third unit: empty names.
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, "C_ID") == "G02")
                QVERIFY(rows.value(r, "Unit2").toString().isEmpty() && rows.value(r, "Unit3").toString().isEmpty());
    }

    // Both ends of the range count whole days, whatever time a row carries.
    void historyDateRange_data()
    {
        // The rows sit tightly around both bounds. Comparing with the last day at midnight would
        // lose 23:59:59 of that day, while an inclusive bound one day later would let in
        // 2027-01-01 00:00:00.
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("listed");
        QTest::newRow("day before start") << "2026-11-30 23:59:59" << false;
        QTest::newRow("start day midnight") << "2026-12-01 00:00:00" << true;
        QTest::newRow("end day midnight") << "2026-12-31 00:00:00" << true;
        QTest::newRow("end day evening") << "2026-12-31 23:59:59" << true;
        QTest::newRow("day after end") << "2027-01-01 00:00:00" << false;
    }
    void historyDateRange()
    {
        QFETCH(QString, when);
        QFETCH(bool, listed);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        // The same moment goes into a posted bill and into a consumption row, so the bounds are
        // tested on both sources of the history.
        bill(db, 2, f.storeA, 0, when, {{f.cola, "1", "0", "0"}}, 1);
        consumption(db, f, f.storeA, f.cola, when, "1", 0);
        StockViews views(db);
        ViewRows rows;
        QVERIFY2(views.history(december(), &rows), qPrintable(views.error()));
        QCOMPARE(rows.rows.size(), listed ? 2 : 0);
    }

    // Posting every kind in and out of both stores: each store's history adds
    // up to its stock sums.
    void historyAddsUpToStock()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        const QString d = "2026-12-02 00:00:00";
        // Cola comes to 100 + 5 x 12 + 1 x 240 = 400 in the base unit.
        bill(db, 2, f.storeA, 0, d, {{f.cola, "100", "5", "1"}, {f.flour, "40", "0", "0"}}, 1);
        // Moves 20 + 12 = 32 cola from store A to store B.
        bill(db, 4, f.storeA, f.storeB, d, {{f.cola, "20", "1", "0"}}, 1);
        // Store B is the first store and so receives the 3 flour; store A gives them.
        bill(db, 5, f.storeB, f.storeA, d, {{f.flour, "3", "0", "0"}}, 1);
        bill(db, 6, f.storeB, 0, d, {{f.flour, "2", "0", "0"}}, 1);
        bill(db, 10, f.storeA, f.storeB, d, {{f.flour, "10", "0", "0"}}, 1);
        bill(db, 11, f.storeB, f.storeA, d, {{f.flour, "1", "0", "0"}}, 1);
        // Audited and then reversed, so it must change neither the history nor the stock.
        bill(db, 7, f.storeB, 0, d, {{f.cola, "4", "0", "0"}}, 2);
        bill(db, 8, f.storeA, 0, d, {{f.cola, "-7", "0", "0"}}, 1);
        // Saved but not posted, so it must not count on either side.
        bill(db, 3, f.storeA, 0, d, {{f.flour, "5", "0", "0"}}, 0);
        // With the directions of historyOfKinds, store A ends at 400 - 32 - 7 = 361 cola and 40 -
        // 3 - 10 + 1 = 28 flour, and store B at 32 cola and 3 + 2 + 10 - 1 = 14 flour.
        StockViews views(db);
        ViewRows rows;
        QVERIFY2(views.history(december(), &rows), qPrintable(views.error()));
        // Grouped by store id and goods code, with one sum for each of the three units.
        QMap<QPair<qint64, QString>, std::array<Money, 3>> sums;
        for (int r = 0; r < rows.rows.size(); ++r) {
            auto &s = sums[{rows.value(r, "B_StoreAut_ID").toLongLong(), rows.value(r, "C_ID").toString()}];
            for (int k = 0; k < 3; ++k)
                s[k] += Money::fromDb(rows.value(r, QStringLiteral("Amount_%1").arg(k + 1)));
        }
        int stockRows = 0;
        QVERIFY(db.eachRow("SELECT B_StoreAut_ID, C_ID, Amount1, Amount2, Amount3 FROM S_StoreSum", {},
                           [&](const QSqlQuery &q) {
                               ++stockRows;
                               // A stock row without any history is compared with default amounts
                               // instead of being skipped.
                               const auto s = sums.value({q.value(0).toLongLong(), q.value(1).toString()});
                               for (int k = 0; k < 3; ++k)
                                   QCOMPARE(s[k], Money::fromDb(q.value(k + 2)));
                           }));
        // The loop above goes from stock rows to history only. Equal counts also catch a history
        // group that has no stock row.
        QCOMPARE(stockRows, sums.size());
    }

    // Goods conditions: typed text is a value, never part of the statement.
    void historyGoodsConditions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");   // node code, "" none, "全部" the root
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("everything") << "" << "" << QStringList{"G01", "G02"};
        // The code is G01, so the lower-case text shows that case does not matter.
        QTest::newRow("code") << "g01" << "" << QStringList{"G01"};
        QTest::newRow("name part") << "青菜" << "" << QStringList{"G02"};
        QTest::newRow("barcode part") << "00000011" << "" << QStringList{"G01"};
        // As a pattern this would match both goods; as plain text it occurs only in the name 青菜_%.
        QTest::newRow("wildcards are text") << "_%" << "" << QStringList{"G02"};
        // As a pattern this would match the 01 in G01; as plain text it occurs in neither goods.
        QTest::newRow("underscore alone is text") << "0_" << "" << QStringList{};
        QTest::newRow("quote is text") << "x' OR '1'='1" << "" << QStringList{};
        // Flour belongs to 8101, so it is found under 81 only if the categories below are searched
        // too.
        QTest::newRow("category sub-tree") << "" << "81" << QStringList{"G02"};
        QTest::newRow("leaf category") << "" << "82" << QStringList{"G01"};
        // Category 83 holds just the dish, which is on no bill here.
        QTest::newRow("empty category") << "" << "83" << QStringList{};
    }
    void historyGoodsConditions()
    {
        QFETCH(QString, text);
        QFETCH(QString, category);
        QFETCH(QStringList, codes);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        bill(db, 2, f.storeA, 0, "2026-12-02 00:00:00", {{f.cola, "1", "0", "0"}, {f.flour, "1", "0", "0"}}, 1);
        // An empty category leaves categoryIds as it was, which means no restriction rather than
        // an empty list.
        HistoryQuery q = december();
        q.goodsText = text;
        if (!category.isEmpty())
            q.categoryIds = zq::core::CategoryTree::subtreeIds(db, "B_ChuPinType", category);
        StockViews views(db);
        ViewRows rows;
        QVERIFY2(views.history(q, &rows), qPrintable(views.error()));
        QStringList got;
        for (int r = 0; r < rows.rows.size(); ++r)
            got << rows.value(r, "C_ID").toString();
        got.sort();
        // Only the result is sorted, so the data rows must name their codes in ascending order.
        QCOMPARE(got, codes);
    }

    // ---- stock sums: goods stock quantities, count sheet, store view ----
    void stockSums()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const Fixture f = seed(db);
        bill(db, 2, f.storeA, 0, "2026-12-02 00:00:00", {{f.cola, "3", "2", "1"}, {f.flour, "1.5", "0", "0"}}, 1);
        // Takes one bottle from the 267 of the receipt, which leaves 266 in store A and 1 in store
        // B.
        bill(db, 4, f.storeA, f.storeB, "2026-12-02 00:00:00", {{f.cola, "1", "0", "0"}}, 1);
        // A store renamed after posting: lists show its current name.
        QVERIFY(db.exec("UPDATE B_Store SET S_Name = ? WHERE Aut_ID = ?", {"后厨仓", f.storeB}));
        StockViews views(db);

        ViewRows stock;
        QVERIFY2(views.goodsStock(&stock), qPrintable(views.error()));
        // These rows are not sorted, so their order by store and then goods is checked as well.
        // The flour is worth 1.5 x 3 = 4.5 and has an empty second unit; the moved bottle is worth
        // 1 x 2.5 = 2.5.
        QStringList got;
        for (int r = 0; r < stock.rows.size(); ++r)
            got << QStringList{stock.value(r, "S_Name").toString(), stock.value(r, "C_ID").toString(),
                               stock.value(r, "Unit2").toString(), stock.value(r, "Amount_1").toString(),
                               stock.value(r, "Amount_2").toString(), stock.value(r, "Amount").toString(),
                               stock.value(r, "Total").toString()}
                       .join('|');
        // 2 + 2 x 12 + 1 x 240 = 266 bottles at 2.5.
        QCOMPARE(got, (QStringList{"总仓|G01|箱|266|0|266|665", "总仓|G02||1.5|0|1.5|4.5", "后厨仓|G01|箱|1|0|1|2.5"}));

        ViewRows sheet;
        QVERIFY2(views.countSheet(&sheet), qPrintable(views.error()));
        QCOMPARE(sheet.rows.size(), 3);
        // column() answers -1 for a name the list does not have, so this proves the sheet carries
        // no value column.
        QCOMPARE(sheet.column("Total"), -1);
        // These columns have to exist and be null, not 0, in every row of the sheet.
        for (const char *empty : {"A1", "A2", "A3", "A"}) {
            QVERIFY(sheet.column(empty) >= 0);
            for (int r = 0; r < sheet.rows.size(); ++r)
                QVERIFY(sheet.value(r, empty).isNull());
        }
        QCOMPARE(sheet.value(0, "Amount").toString(), QString("266"));

        // An empty condition means no restriction. This view spells its columns without the
        // underscore, Amount1 instead of Amount_1, so its rows cannot be read with the names used
        // above.
        ViewRows view;
        QVERIFY2(views.storeSums({}, &view), qPrintable(views.error()));
        QCOMPARE(view.rows.size(), 3);
        for (const char *c : {"B_StoreAut_ID", "B_GoodsTypeAut_ID", "S_Name", "C_ID", "C_Name", "Unit1", "Amount1",
                              "Amount2", "Amount3", "BaseAmount", "Price", "Total"})
            QVERIFY2(view.column(c) >= 0, c);
        QCOMPARE(view.value(0, "C_ID").toString(), QString("G01"));
        QCOMPARE(Money::fromDb(view.value(0, "BaseAmount")), Money::fromInt(266));
        QCOMPARE(Money::fromDb(view.value(0, "Total")), Money::fromInt(665));
        QCOMPARE(view.value(0, "B_GoodsTypeAut_ID").toLongLong(), f.typeDrink);
        QCOMPARE(view.value(2, "S_Name").toString(), QString("后厨仓"));

        zq::core::SqlCondition byStore;
        // The fragment comes without WHERE, and its placeholder is filled from params.
        byStore.sql = " B_StoreAut_ID = ?";
        byStore.params = {f.storeB};
        QVERIFY2(views.storeSums(byStore, &view), qPrintable(views.error()));
        QCOMPARE(view.rows.size(), 1);
        zq::core::SqlCondition refused;
        // A condition that is marked as failed must make storeSums return false and pass its own
        // error text on through views.error().
        refused.ok = false;
        refused.error = "bad fragment";
        QVERIFY(!views.storeSums(refused, &view));
        QCOMPARE(views.error(), QString("bad fragment"));
    }

    // Categories of the goods trees: raw material, or holding a stocked goods.
    void goodsCategories()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        seed(db);
        QList<zq::core::CategoryTree::Row> rows;
        // 81 qualifies by its own isMertic flag and 82 through the stocked cola. 8101 has neither,
        // because flour is not stocked and the flag of the parent does not pass down; 83 holds
        // only the dish.
        QVERIFY(zq::core::CategoryTree::loadRows(db, "B_ChuPinType", "ID", "TName",
                                                 StockViews::goodsCategoryRestriction(), {}, rows));
        QStringList codes;
        // The prefix limits the check to the seeded categories, whatever else the table holds.
        for (const auto &r : rows)
            if (r.code.startsWith('8'))
                codes << r.code;
        QCOMPARE(codes, (QStringList{"81", "82"}));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same file.
ZQ_TEST_MAIN(TestStockViews)
#include "tst_db_stockviews.moc"
