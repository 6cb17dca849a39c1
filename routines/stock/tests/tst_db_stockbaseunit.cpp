#include "Clock.h"
#include "Db.h"
#include "Procedures.h"
#include "StockBills.h"
#include "StockViews.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::stock;
using zqtest::TestDb;

namespace {

Money m(const QString &text)
{
    return text.isEmpty() ? Money() : *Money::parse(text);
}

qint64 idOf(Db &db, const QString &sql, const QString &code)
{
    const auto v = db.scalar(sql, {code});
    if (!v || v->isNull())
        qFatal("learning set lacks %s", qPrintable(code));
    return v->toLongLong();
}

QString joined(std::initializer_list<QVariant> values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << Money::fromDb(v).toPlainString();
    return out.join('|');
}

// "Amount1|Amount2|Amount3" of the stock row; "" when there is none.
QString stockRow(Db &db, qint64 store, qint64 goods)
{
    const auto r = db.firstRow("SELECT Amount1, Amount2, Amount3 FROM S_StoreSum WHERE B_StoreAut_ID = ? AND B_GoodsAut_ID = ?",
                               {store, goods});
    if (!r || r->isEmpty())
        return {};
    return joined({r->value(0), r->value(1), r->value(2)});
}

// "Amount_1|Amount_2|Amount_3|Amount" of the one row of a goods in a store.
QString listed(const ViewRows &rows, qint64 store, qint64 goods, const char *a1 = "Amount_1", const char *a2 = "Amount_2",
               const char *a3 = "Amount_3", const char *amount = "Amount")
{
    QStringList found;
    for (int r = 0; r < rows.rows.size(); ++r)
        if (rows.value(r, "B_StoreAut_ID").toLongLong() == store && rows.value(r, "B_GoodsAut_ID").toLongLong() == goods)
            found << joined({rows.value(r, a1), rows.value(r, a2), rows.value(r, a3), rows.value(r, amount)});
    return found.join(';');
}

const auto allRights = [](int) { return 0xFFFF; };

} // namespace

// Quantities entered in a goods' larger unit reach stock, the stock views, the
// count sheet and the stock-take in the base unit. On the learning set, whose
// raw materials come in 克 with 斤 at 500 (黄瓜 also 箱 at 10000).
class TestStockBaseUnit : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30))};

private slots:
    void receiptAndCountInBaseUnits_data()
    {
        QTest::addColumn<QString>("goods");       // learning-set code
        QTest::addColumn<QString>("store");
        QTest::addColumn<QStringList>("received"); // quantities in units 1, 2, 3
        QTest::addColumn<QString>("stock");       // base units after the receipt
        QTest::addColumn<QStringList>("counted");  // counts in units 1, 2, 3
        QTest::addColumn<QString>("difference");  // base units
        QTest::addColumn<QString>("afterCount");
        // 干辣椒 has its base unit only and no stock yet.
        QTest::newRow("base unit") << "9007" << "01" << QStringList{"800", "0", "0"} << "800"
                                   << QStringList{"750", "0", "0"} << "-50" << "750";
        // 花生米, no stock yet: 4 斤 in, counted 3 斤.
        QTest::newRow("second unit") << "9006" << "01" << QStringList{"0", "4", "0"} << "2000"
                                     << QStringList{"0", "3", "0"} << "-500" << "1500";
        // 黄瓜 in the kitchen store holds 5 斤 from the learning set; a 箱 comes
        // in and the count mixes units.
        QTest::newRow("third unit") << "9001" << "02" << QStringList{"0", "0", "1"} << "12500"
                                    << QStringList{"100", "24", "0"} << "-400" << "12100";
        // 鸡胸肉 holds 6 斤 in the main store; 5000 克 come in: 8000 克, not
        // "5000 克 and 6 斤"; a count of 7800 克 is 200 克 short, not +2800 克 and -6 斤.
        QTest::newRow("learning set 鸡胸肉") << "9002" << "01" << QStringList{"5000", "0", "0"} << "8000"
                                            << QStringList{"7800", "0", "0"} << "-200" << "7800";
    }
    void receiptAndCountInBaseUnits()
    {
        QFETCH(QString, goods);
        QFETCH(QString, store);
        QFETCH(QStringList, received);
        QFETCH(QString, stock);
        QFETCH(QStringList, counted);
        QFETCH(QString, difference);
        QFETCH(QString, afterCount);
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 goodsId = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", goods);
        const qint64 storeId = idOf(db, "SELECT Aut_ID FROM B_Store WHERE S_ID = ?", store);
        StockBills svc(db, clock);
        const StockGoods g = *svc.goodsById(goodsId);

        // A goods receipt as the editor makes it: the line keeps what was typed.
        StockBill receipt = svc.newBill(2, "op");
        receipt.storeId = storeId;
        QVERIFY(!StockBills::AddGoodsLine(receipt, g, m(received[0]), m(received[1]), m(received[2]), false));
        QVERIFY2(svc.save(receipt, RightSave, "1").ok, qPrintable(svc.error()));
        PostResult p = svc.post(receipt.bno, 1, "op", allRights);
        QVERIFY2(p.posted(), qPrintable(p.text));
        const auto line = svc.load(receipt.bno)->lines.value(0);
        QCOMPARE(line.amount2, m(received[1]));
        QCOMPARE(line.amount3, m(received[2]));

        const QString inBase = QStringLiteral("%1|0|0|%1").arg(stock);
        QCOMPARE(stockRow(db, storeId, goodsId), inBase.section('|', 0, 2));
        StockViews views(db);
        ViewRows rows;
        QVERIFY2(views.goodsStock(&rows), qPrintable(views.error()));
        QCOMPARE(listed(rows, storeId, goodsId), inBase);
        QVERIFY2(views.countSheet(&rows), qPrintable(views.error()));
        QCOMPARE(listed(rows, storeId, goodsId), inBase);
        QVERIFY2(views.storeSums({}, &rows), qPrintable(views.error()));
        QCOMPARE(listed(rows, storeId, goodsId, "Amount1", "Amount2", "Amount3", "BaseAmount"), inBase);
        // The history of the goods in the store adds up to its stock, unit by unit.
        HistoryQuery year;
        year.from = QDate(2026, 1, 1);
        year.to = QDate(2026, 12, 31);
        QVERIFY2(views.history(year, &rows), qPrintable(views.error()));
        std::array<Money, 4> moved;
        for (int r = 0; r < rows.rows.size(); ++r)
            if (rows.value(r, "B_StoreAut_ID").toLongLong() == storeId && rows.value(r, "C_ID").toString() == goods)
                for (int k = 0; k < 4; ++k)
                    moved[k] += Money::fromDb(rows.value(r, k < 3 ? QStringLiteral("Amount_%1").arg(k + 1) : QStringLiteral("Amount")));
        QCOMPARE(joined({moved[0].toDb(), moved[1].toDb(), moved[2].toDb(), moved[3].toDb()}), inBase);

        // The stock-take books the stock in the base unit; the difference is one
        // base quantity however the goods was counted.
        StockBill take = svc.newBill(8, "op");
        take.storeId = storeId;
        QVERIFY(svc.addGoodsLine(take, g, {}, {}, {}, false).ok);
        StockBillLine &l = take.lines[0];
        QCOMPARE(l.uPrice1, m(stock));
        QCOMPARE(l.uPrice2, Money());
        l.total1 = m(counted[0]);
        StockBills::RecalcLine(l, LineField::Total1, 8);
        l.total2 = m(counted[1]);
        StockBills::RecalcLine(l, LineField::Total2, 8);
        l.total3 = m(counted[2]);
        StockBills::RecalcLine(l, LineField::Total3, 8);
        QCOMPARE(joined({l.amount1.toDb(), l.amount2.toDb(), l.amount3.toDb(), l.amount.toDb()}),
                 QStringLiteral("%1|0|0|%1").arg(difference));
        QCOMPARE(l.yTotal, m(stock));
        QCOMPARE(l.total, m(afterCount));
        QVERIFY2(svc.save(take, RightSave, "1").ok, qPrintable(svc.error()));
        p = svc.post(take.bno, 1, "op", allRights);
        QVERIFY2(p.posted(), qPrintable(p.text));
        QCOMPARE(stockRow(db, storeId, goodsId), afterCount + "|0|0");
    }

    // A stock row still kept partly in a larger unit (as older data holds it) is
    // read in the base unit by every view and the stock-take's book, and posting
    // brings it into the base unit; a unit whose rate is gone keeps its quantity.
    void olderRowKeptInLargerUnit_data()
    {
        QTest::addColumn<QString>("rate2");
        QTest::addColumn<QString>("shown");     // Amount_1|Amount_2|Amount_3|Amount as listed
        QTest::addColumn<QString>("posted");    // Amount1|Amount2|Amount3 after a receipt of 100 克
        QTest::newRow("rate known") << "500" << "8000|0|0|8000" << "8100|0|0";
        QTest::newRow("rate gone") << "0" << "5000|6|0|5000" << "5100|6|0";
    }
    void olderRowKeptInLargerUnit()
    {
        QFETCH(QString, rate2);
        QFETCH(QString, shown);
        QFETCH(QString, posted);
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 goodsId = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", "9002");
        const qint64 storeId = idOf(db, "SELECT Aut_ID FROM B_Store WHERE S_ID = ?", "01");
        QVERIFY(db.exec("UPDATE S_StoreSum SET Amount1 = 5000, Amount2 = 6, Amount3 = 0 "
                        "WHERE B_StoreAut_ID = ? AND B_GoodsAut_ID = ?",
                        {storeId, goodsId}));
        QVERIFY(db.exec("UPDATE B_ChuPin SET Rate2 = ? WHERE Aut_ID = ?", {m(rate2).toDb(), goodsId}));

        StockViews views(db);
        ViewRows rows;
        QVERIFY2(views.goodsStock(&rows), qPrintable(views.error()));
        QCOMPARE(listed(rows, storeId, goodsId), shown);
        QVERIFY2(views.countSheet(&rows), qPrintable(views.error()));
        QCOMPARE(listed(rows, storeId, goodsId), shown);
        QVERIFY2(views.storeSums({}, &rows), qPrintable(views.error()));
        QCOMPARE(listed(rows, storeId, goodsId, "Amount1", "Amount2", "Amount3", "BaseAmount"), shown);
        QVariantList book;
        QString error;
        QVERIFY2(Procedures::call(db, "MP_StoreSum", {goodsId, storeId}, &book, &error), qPrintable(error));
        QCOMPARE(joined({book.value(0), book.value(1), book.value(2)}), shown.section('|', 0, 2));

        StockBills svc(db, clock);
        StockBill receipt = svc.newBill(2, "op");
        receipt.storeId = storeId;
        QVERIFY(!StockBills::AddGoodsLine(receipt, *svc.goodsById(goodsId), m("100"), {}, {}, false));
        QVERIFY2(svc.save(receipt, RightSave, "1").ok, qPrintable(svc.error()));
        QVERIFY(svc.post(receipt.bno, 1, "op", allRights).posted());
        QCOMPARE(stockRow(db, storeId, goodsId), posted);
    }
};

ZQ_TEST_MAIN(TestStockBaseUnit)
#include "tst_db_stockbaseunit.moc"
