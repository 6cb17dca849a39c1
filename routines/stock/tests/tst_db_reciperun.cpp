// The recipe run on a small kitchen: what each kind of sold line takes from the
// kitchen's store and what cost it gets, the refusal when a dish has no store,
// bills that change while the run works, rows an interrupted run left behind.
#include "Clock.h"
#include "Db.h"
#include "RecipeRun.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QMap>

using namespace zq;
using namespace zq::stock;
using zqtest::TestDb;

namespace {

Money m(const QString &text)
{
    return *Money::parse(text);
}

qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// One kitchen store holding 1000 g of cucumber and nothing else; materials with
// second units (one without its rate); dishes of every kind the run tells apart.
struct Kitchen {
    qint64 store = 0, kitchen = 0, bareKitchen = 0;
    QMap<QString, qint64> goods;   // by code

    explicit Kitchen(Db &db)
    {
        store = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES ('02', '厨房仓')", {});
        insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES ('01', '总仓')", {});
        kitchen = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, B_StoreAut_ID) VALUES ('01', '热菜厨房', ?)",
                           {store});
        bareKitchen = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES ('02', '凉菜间')", {});
        const qint64 type = insertId(db, "INSERT INTO B_ChuPinType (ID, TName) VALUES ('02', '热菜')", {});
        struct G {
            const char *code, *name, *u1, *u2, *r2, *u3, *r3, *price;
            int isStore;
        };
        const G list[] = {
            {"M1", "黄瓜", "克", "斤", "500", "", "0", "0.006", 1},
            {"M2", "鸡胸肉", "克", "斤", "500", "", "0", "0.03", 1},
            {"M3", "豆腐", "块", "箱", "0", "", "0", "1.5", 1},       // a case without its rate
            {"DR", "宫保鸡丁", "例", "大份", "1.5", "小份", "0", "10", 0},
            {"DS", "啤酒", "瓶", "箱", "12", "", "0", "4", 1},
            {"DB", "卤蛋", "份", "", "0", "", "0", "2", 1},          // recipe and isStore
            {"DP", "米饭", "份", "大份", "2", "", "0", "8", 0},       // neither
            {"DT", "黄瓜条", "例", "", "0", "", "0", "5", 0},         // two equal recipe lines
            {"DM", "豆腐煲", "例", "", "0", "", "0", "6", 0},         // recipe in the material's case
            {"DK", "拍黄瓜", "例", "", "0", "", "0", "6", 0},         // kitchen without store
            {"DW", "凉拌黄瓜", "斤", "", "0", "", "0", "9", 0},       // sold by weight
        };
        for (const G &g : list) {
            const QString code = QString::fromUtf8(g.code);
            const bool inKitchen = code.startsWith('D');
            const QVariant kitchenId = code == "DK" ? QVariant(bareKitchen)
                                       : inKitchen   ? QVariant(kitchen)
                                                     : QVariant(QMetaType(QMetaType::LongLong));
            goods[code] = insertId(db,
                                   "INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID, Unit1, Unit2,"
                                   " Rate2, Unit3, Rate3, Price, isStore) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                   {code, QString::fromUtf8(g.name), type, kitchenId, QString::fromUtf8(g.u1),
                                    QString::fromUtf8(g.u2), QString::fromUtf8(g.r2), QString::fromUtf8(g.u3),
                                    QString::fromUtf8(g.r3), QString::fromUtf8(g.price), g.isStore});
        }
        auto bom = [&](const char *dish, const char *mat, const char *unit, const char *amount) {
            insertId(db, "INSERT INTO B_ChuPinBOM (CAut_ID, B_ChuPinAut_ID, G_ID, G_Name, G_Unit, Amount) VALUES (?, ?, ?, ?, ?, ?)",
                     {goods[dish], goods[mat], QString::fromUtf8(mat), QString::fromUtf8(mat), QString::fromUtf8(unit),
                      QString::fromUtf8(amount)});
        };
        bom("DR", "M1", "克", "300");
        bom("DR", "M2", "斤", "0.5");   // 250 g
        bom("DB", "M1", "克", "100");
        bom("DT", "M1", "克", "100");
        bom("DT", "M1", "克", "100");
        bom("DM", "M3", "箱", "1");
        bom("DK", "M1", "克", "50");
        bom("DW", "M1", "克", "12.5");
        if (!db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1)"
                     " VALUES (?, '02', '厨房仓', ?, 'M1', '黄瓜', '克', 1000)",
                     {store, goods["M1"]}))
            qFatal("stock: %s", qPrintable(db.lastError()));
    }
};

// Lines "DISH:unit:amount[:tui[:fei[:price]]]" separated by ';'.
struct Bill {
    qint64 id = 0;
    QList<qint64> lines;
};

Bill addBill(Db &db, const Kitchen &k, const QString &bno, const QString &lineTexts, int kType = 0, int finished = 1)
{
    Bill b;
    b.id = insertId(db, "INSERT INTO XFMaster (BNo, X_Date, isFinish, KType) VALUES (?, ?, ?, ?)",
                    {bno, QStringLiteral("2026-12-15 12:00:00"), finished, kType});
    for (const QString &line : lineTexts.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(':');
        b.lines << insertId(db,
                            "INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, Unit, Amount, TuiAmount, FeiAmount, Price)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                            {b.id, k.goods.value(f.at(0)), f.at(0), f.at(1), f.at(2), f.value(3, "0"), f.value(4, "0"),
                             f.value(5, "0")});
    }
    return b;
}

// "CODE=amount;..." of every stock row of the kitchen store, by goods code.
QString stockText(Db &db, const Kitchen &k)
{
    QStringList out;
    db.eachRow("SELECT C_ID, Amount1 FROM S_StoreSum WHERE B_StoreAut_ID = ? ORDER BY C_ID", {k.store},
               [&out](const QSqlQuery &q) { out << q.value(0).toString() + '=' + Money::fromDb(q.value(1)).toPlainString(); });
    return out.join(';');
}

QString pricesText(Db &db, const Bill &b)
{
    QStringList out;
    for (qint64 line : b.lines)
        out << Money::fromDb(*db.scalar("SELECT Price FROM XFDetail WHERE Aut_ID = ?", {line})).toPlainString();
    return out.join(';');
}

int scalarInt(Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? v->toInt() : -1;
}

constexpr int kAll = 0xFFFF;

} // namespace

class TestRecipeRun : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 0))};

private slots:
    // One bill per case: what the kitchen store holds after the run, the cost
    // per unit of each line, the rows written and whether the bill is counted.
    void consumption_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("kType");
        QTest::addColumn<int>("finished");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("prices");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("counted");
        // 2 × (300 g cucumber + 0.5 jin = 250 g chicken): 3.6 + 15 over two portions.
        QTest::newRow("recipe, base unit") << "DR:例:2" << 0 << 1 << "M1=400;M2=-500" << "9.3" << 2 << 1;
        QTest::newRow("dish's second unit") << "DR:大份:2" << 0 << 1 << "M1=100;M2=-750" << "13.95" << 2 << 1;
        QTest::newRow("dish's unit without rate") << "DR:小份:2" << 0 << 1 << "M1=1000;M2=0" << "0" << 2 << 1;
        QTest::newRow("material's case without rate") << "DM:例:2" << 0 << 1 << "M1=1000;M3=0" << "0" << 1 << 1;
        QTest::newRow("stock dish by the case") << "DS:箱:1" << 0 << 1 << "DS=-12;M1=1000" << "48" << 1 << 1;
        QTest::newRow("recipe plus isStore") << "DB:份:1" << 0 << 1 << "DB=-1;M1=900" << "2.6" << 2 << 1;
        QTest::newRow("two equal recipe lines") << "DT:例:1" << 0 << 1 << "M1=800" << "1.2" << 2 << 1;
        QTest::newRow("net quantity 0") << "DR:例:2:1:1:7" << 0 << 1 << "M1=1000;M2=0" << "0" << 2 << 1;
        QTest::newRow("no recipe: own cost") << "DP:份:1;DP:大份:1;DP:份:1:0:0:3;DP:份:1:1" << 0 << 1 << "M1=1000"
                                             << "8;16;3;0" << 0 << 1;
        // 12.5 g × 0.3333 = 4.16625: a half, to the even 4.1662; cost 0.025 over 0.3333.
        QTest::newRow("rounded half to even") << "DW:斤:0.3333" << 0 << 1 << "M1=995.8338" << "0.075" << 1 << 1;
        // A unit the dish does not name (as long as a bill line may hold) counts
        // as its first unit.
        QTest::newRow("unit the dish does not name") << "DR:" + QString(30, QChar(0x4efd)) + ":1" << 0 << 1
                                                     << "M1=700;M2=-250" << "9.3" << 2 << 1;
        QTest::newRow("walked out") << "DR:例:1" << 2 << 1 << "M1=700;M2=-250" << "9.3" << 2 << 1;
        QTest::newRow("void") << "DR:例:1;DP:份:1" << 1 << 1 << "M1=1000" << "0;0" << 0 << 0;
        QTest::newRow("open") << "DR:例:1;DP:份:1" << 0 << 0 << "M1=1000" << "0;0" << 0 << 0;
    }
    void consumption()
    {
        QFETCH(QString, lines);
        QFETCH(int, kType);
        QFETCH(int, finished);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        const Bill bill = addBill(t.db(), k, "B1", lines, kType, finished);

        RecipeRun run(t.db(), clock);
        const RecipeRunResult r = run.run(kAll);
        QVERIFY2(r.ok(), qPrintable(r.messageId + ' ' + r.error));
        QCOMPARE(r.messageId, QStringLiteral("1931"));
        QTEST(stockText(t.db(), k), "stock");
        QTEST(pricesText(t.db(), bill), "prices");
        QTEST(scalarInt(t.db(), "SELECT COUNT(*) FROM tmpBOMStore WHERE isCal = 1"), "rows");
        QTEST(scalarInt(t.db(), "SELECT isCal FROM XFMaster WHERE Aut_ID = ?", {bill.id}), "counted");
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM tmpBOMStore WHERE isCal = 0"), 0);
        // What left the store is what the rows say, material by material.
        t.db().eachRow("SELECT T.GAut_ID, SUM(T.GAmount), MIN(S.Amount1) FROM tmpBOMStore T JOIN S_StoreSum S"
                       " ON S.B_StoreAut_ID = T.B_StoreAut_ID AND S.B_GoodsAut_ID = T.GAut_ID GROUP BY T.GAut_ID",
                       {}, [&](const QSqlQuery &q) {
                           const Money start = q.value(0).toLongLong() == k.goods["M1"] ? Money::fromInt(1000) : Money();
                           QCOMPARE(start - Money::fromDb(q.value(1)), Money::fromDb(q.value(2)));
                       });

        // Again: nothing more is deducted or costed.
        const QString stock = stockText(t.db(), k), prices = pricesText(t.db(), bill);
        const RecipeRunResult again = run.run(kAll);
        QVERIFY(again.ok());
        QCOMPARE(again.billsCounted, 0);
        QCOMPARE(stockText(t.db(), k), stock);
        QCOMPARE(pricesText(t.db(), bill), prices);
    }

    // The rows carry the sale and the material in its base unit; a stock row
    // made by the run takes the store's texts and the material's first unit.
    void rowsAndNewStock()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        const Bill bill = addBill(t.db(), k, "B1", "DR:大份:2");
        RecipeRun run(t.db(), clock);
        QVERIFY(run.run(kAll).ok());
        const auto row = t.db().firstRow("SELECT BillAut_ID, B_ChuPinAut_ID, CC_ID, CC_Name, Unit, CAmount, X_Date, G_ID,"
                                         " G_Unit, GAmount, B_DepartMentChuPinAut_ID, B_StoreAut_ID, S_ID, S_Name"
                                         " FROM tmpBOMStore WHERE GAut_ID = ?",
                                         {k.goods["M2"]});
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value(0).toLongLong(), bill.lines.first());
        QCOMPARE(row->value(1).toLongLong(), k.goods["DR"]);
        QCOMPARE(row->value(2).toString(), QStringLiteral("DR"));
        QCOMPARE(row->value(3).toString(), QStringLiteral("宫保鸡丁"));
        QCOMPARE(row->value(4).toString(), QStringLiteral("大份"));
        QCOMPARE(Money::fromDb(row->value(5)), m("2"));
        QVERIFY(row->value(6).toString().startsWith("2026-12-15"));
        QCOMPARE(row->value(7).toString(), QStringLiteral("M2"));
        QCOMPARE(row->value(8).toString(), QStringLiteral("克"));
        QCOMPARE(Money::fromDb(row->value(9)), m("750"));
        QCOMPARE(row->value(10).toLongLong(), k.kitchen);
        QCOMPARE(row->value(11).toLongLong(), k.store);
        QCOMPARE(row->value(12).toString(), QStringLiteral("02"));
        QCOMPARE(row->value(13).toString(), QStringLiteral("厨房仓"));
        const auto stock = t.db().firstRow("SELECT S_ID, S_Name, C_ID, Unit1, Amount2, Amount3 FROM S_StoreSum WHERE B_GoodsAut_ID = ?",
                                           {k.goods["M2"]});
        QVERIFY(stock && !stock->isEmpty());
        QCOMPARE(stock->value(0).toString(), QStringLiteral("02"));
        QCOMPARE(stock->value(1).toString(), QStringLiteral("厨房仓"));
        QCOMPARE(stock->value(2).toString(), QStringLiteral("M2"));
        QCOMPARE(stock->value(3).toString(), QStringLiteral("克"));
        QCOMPARE(Money::fromDb(stock->value(4)), Money());
        QCOMPARE(Money::fromDb(stock->value(5)), Money());
    }

    // A dish that consumes stock without a store refuses the whole run: the list
    // names it and no bill, row, stock or cost changes.
    void refusedWithoutStore_data()
    {
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("dish");
        QTest::addColumn<QString>("kitchen");
        QTest::newRow("kitchen without store") << "" << "DK" << "凉菜间";
        QTest::newRow("dish without kitchen") << "UPDATE B_ChuPin SET B_DepartMentChuPinAut_ID = NULL WHERE C_ID = 'DR'"
                                              << "DR" << "";
        QTest::newRow("store deleted") << "DELETE FROM B_Store WHERE S_ID = '02'" << "DR" << "热菜厨房";
        QTest::newRow("stock dish without kitchen") << "UPDATE B_ChuPin SET B_DepartMentChuPinAut_ID = NULL WHERE C_ID = 'DS'"
                                                    << "DS" << "";
    }
    void refusedWithoutStore()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, dish);
        QFETCH(QString, kitchen);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        const Bill good = addBill(t.db(), k, "B1", "DR:例:1;DS:瓶:2;DP:份:1");
        const Bill bad = addBill(t.db(), k, "B2", dish + ":例:1;" + dish + ":例:2");
        if (!breakIt.isEmpty())
            QVERIFY(t.db().exec(breakIt));

        RecipeRun run(t.db(), clock);
        const RecipeRunResult r = run.run(kAll);
        QCOMPARE(int(r.outcome), int(RecipeRunResult::Outcome::Incomplete));
        QCOMPARE(r.messageId, QStringLiteral("1930"));
        QVERIFY(!r.incomplete.isEmpty());
        bool named = false;
        for (const RecipeCheckRow &row : r.incomplete)
            named = named || (row.cId == dish && row.depCName == kitchen && row.sId.isEmpty());
        QVERIFY2(named, qPrintable(r.incomplete.first().cId + '/' + r.incomplete.first().depCName));
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM XFMaster WHERE isCal <> 0"), 0);
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM tmpBOMStore"), 0);
        QCOMPARE(pricesText(t.db(), good), QStringLiteral("0;0;0"));
        QCOMPARE(pricesText(t.db(), bad), QStringLiteral("0;0"));
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM S_StoreSum"), 1);
    }

    // The usage reports list a day's rows in the order they were written: by
    // bill date, line, then the recipe's order (a stocked dish's own row last).
    void rowsComeInSaleOrder()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        const Bill later = addBill(t.db(), k, "B1", "DR:例:1;DT:例:1");
        const Bill earlier = addBill(t.db(), k, "B2", "DB:份:1");
        QVERIFY(t.db().exec("UPDATE XFMaster SET X_Date = '2026-12-15 11:00:00' WHERE Aut_ID = ?", {earlier.id}));
        RecipeRun run(t.db(), clock);
        QVERIFY(run.run(kAll).ok());
        QStringList rows;
        t.db().eachRow("SELECT BillAut_ID, G_ID FROM tmpBOMStore ORDER BY Aut_ID", {}, [&rows](const QSqlQuery &q) {
            rows << QString::number(q.value(0).toLongLong()) + ':' + q.value(1).toString();
        });
        const auto at = [](qint64 line, const char *goods) { return QString::number(line) + ':' + goods; };
        const QStringList expected{at(earlier.lines[0], "M1"), at(earlier.lines[0], "DB"), at(later.lines[0], "M1"),
                                   at(later.lines[0], "M2"),   at(later.lines[1], "M1"),  at(later.lines[1], "M1")};
        QCOMPARE(rows, expected);
    }

    // Only pending sales are checked: a dish without a store on an open or void
    // bill, or on materials never sold, does not hold the run up; once it is on
    // a closed bill the list holds exactly that sale, once per unit.
    void checksPendingSalesOnly()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        addBill(t.db(), k, "B1", "DR:例:1");
        addBill(t.db(), k, "B2", "DK:例:1", 0, 0);
        addBill(t.db(), k, "B3", "DK:例:1", 1);
        RecipeRun run(t.db(), clock);
        RecipeRunResult r = run.run(kAll);
        QCOMPARE(int(r.outcome), int(RecipeRunResult::Outcome::Done));
        QCOMPARE(r.billsCounted, 1);

        addBill(t.db(), k, "B4", "DK:例:1;DK:例:2");
        r = run.run(kAll);
        QCOMPARE(int(r.outcome), int(RecipeRunResult::Outcome::Incomplete));
        const QList<RecipeCheckRow> expected{{"DK", "拍黄瓜", "例", "凉菜间", "", ""}};
        QCOMPARE(r.incomplete, expected);
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM XFMaster WHERE isCal <> 0"), 1);
    }

    // Without the execute right of the module nothing happens.
    void needsExecuteRight()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        addBill(t.db(), k, "B1", "DR:例:1");
        RecipeRun run(t.db(), clock);
        const RecipeRunResult r = run.run(kAll & ~RecipeRun::ExecuteRight);
        QCOMPARE(int(r.outcome), int(RecipeRunResult::Outcome::NoRight));
        QCOMPARE(r.messageId, QStringLiteral("1064"));
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM XFMaster WHERE isCal <> 0"), 0);
        QCOMPARE(stockText(t.db(), k), QStringLiteral("M1=1000"));
    }

    // Bills worked one per batch; the second is reopened (or voided) by the front
    // desk while the first is counted: it is passed over, untouched, and
    // counted by a later run once closed again.
    void billChangedDuringRun_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("reopened") << "UPDATE XFMaster SET isFinish = 0 WHERE BNo = 'B2'";
        QTest::newRow("voided") << "UPDATE XFMaster SET KType = 1 WHERE BNo = 'B2'";
    }
    void billChangedDuringRun()
    {
        QFETCH(QString, change);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        const Bill first = addBill(t.db(), k, "B1", "DR:例:1");
        const Bill second = addBill(t.db(), k, "B2", "DR:例:1;DP:份:1");
        RecipeRun run(t.db(), clock);
        run.setBatchBills(1);
        int calls = 0;
        QString failure;
        run.setProgress([&](const RecipeProgress &p) {
            if (p.billsDone == 1 && p.rowsTotal == 0 && calls++ == 0) {
                if (t.db().transactionDepth() != 0)
                    failure = "progress reported inside a transaction";
                else if (!t.db().exec(change))
                    failure = t.db().lastError();
            }
        });
        const RecipeRunResult r = run.run(kAll);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(r.ok());
        QCOMPARE(r.billsCounted, 1);
        QCOMPARE(r.billsPassed, 1);
        QCOMPARE(scalarInt(t.db(), "SELECT isCal FROM XFMaster WHERE Aut_ID = ?", {first.id}), 1);
        QCOMPARE(scalarInt(t.db(), "SELECT isCal FROM XFMaster WHERE Aut_ID = ?", {second.id}), 0);
        QCOMPARE(pricesText(t.db(), second), QStringLiteral("0;0"));
        QCOMPARE(stockText(t.db(), k), QStringLiteral("M1=700;M2=-250"));

        // Closed again at the desk: the next run counts it.
        QVERIFY(t.db().exec("UPDATE XFMaster SET isFinish = 1, KType = 0 WHERE BNo = 'B2'"));
        QVERIFY(run.run(kAll).ok());
        QCOMPARE(stockText(t.db(), k), QStringLiteral("M1=400;M2=-500"));
        QCOMPARE(pricesText(t.db(), second), QStringLiteral("9.3;8"));
    }

    // Rows an interrupted run wrote and never deducted are deducted and costed
    // by the next one, once.
    void leftoverRows()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        const Bill old = addBill(t.db(), k, "B0", "DR:例:2");
        QVERIFY(t.db().exec("UPDATE XFMaster SET isCal = 1 WHERE Aut_ID = ?", {old.id}));
        QVERIFY(t.db().exec("INSERT INTO tmpBOMStore (BillAut_ID, B_ChuPinAut_ID, CAmount, GAut_ID, G_ID, G_Name, G_Unit, GAmount,"
                            " B_StoreAut_ID, S_ID, S_Name, isCal) VALUES (?, ?, 2, ?, 'M1', '黄瓜', '克', 50, ?, '02', '厨房仓', 0)",
                            {old.lines.first(), k.goods["DR"], k.goods["M1"], k.store}));
        const Bill fresh = addBill(t.db(), k, "B1", "DT:例:1");
        RecipeRun run(t.db(), clock);
        const RecipeRunResult r = run.run(kAll);
        QVERIFY(r.ok());
        QCOMPARE(r.leftoverRows, 1);
        // 50 g left over, 200 g for the new bill.
        QCOMPARE(stockText(t.db(), k), QStringLiteral("M1=750"));
        QCOMPARE(pricesText(t.db(), old), QStringLiteral("0.15"));
        QCOMPARE(pricesText(t.db(), fresh), QStringLiteral("1.2"));
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM tmpBOMStore WHERE isCal = 0"), 0);
        QVERIFY(run.run(kAll).ok());
        QCOMPARE(run.last().leftoverRows, 0);
        QCOMPARE(stockText(t.db(), k), QStringLiteral("M1=750"));
    }

    // Many bills over several batches come to the same as one batch; one bill
    // alone by its number counts that bill only.
    void batchesAndOneBill()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Kitchen k(t.db());
        QList<Bill> bills;
        for (int i = 0; i < 7; ++i)
            bills << addBill(t.db(), k, QStringLiteral("B%1").arg(i), i % 2 ? "DR:例:1;DS:瓶:2" : "DT:例:1;DP:大份:1");
        RecipeRun run(t.db(), clock);
        QVERIFY(!run.ExplodeSalesBill("B1"));
        QCOMPARE(scalarInt(t.db(), "SELECT COUNT(*) FROM XFMaster WHERE isCal = 1"), 1);
        QCOMPARE(stockText(t.db(), k), QStringLiteral("DS=-2;M1=700;M2=-250"));
        int reports = 0;
        run.setProgress([&](const RecipeProgress &p) {
            if (p.rowsTotal == 0)
                ++reports;
            QVERIFY(p.billsDone <= p.billsTotal);
        });
        run.setBatchBills(2);
        const RecipeRunResult r = run.run(kAll);
        QVERIFY(r.ok());
        QCOMPARE(r.billsCounted, 6);
        QCOMPARE(reports, 4);   // before the first batch and after each of three
        // Two more DR bills (2 × 300 g, 2 × 250 g, 2 × 2 bottles) and four DT bills (4 × 200 g).
        QCOMPARE(stockText(t.db(), k), QStringLiteral("DS=-6;M1=-700;M2=-750"));
        for (int i = 0; i < bills.size(); ++i)
            QCOMPARE(pricesText(t.db(), bills.at(i)), QString(i % 2 ? "9.3;4" : "1.2;16"));
    }
};

ZQ_TEST_MAIN(TestRecipeRun)
#include "tst_db_reciperun.moc"
