// Dish status lists: which dishes each list shows, sold-out marks, and saves of
// prices, limits and commissions that write only the edited column, so what
// order entry counted meanwhile survives; values that are not numbers >= 0
// write nothing.
#include "DishStatus.h"
#include "LimitedSale.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

constexpr auto M = &zqtest::money;
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 30, 0));

// Two categories. Hot dishes: H1 market price, H2 limited 10 with 7 sold, H3
// commissioned, H4 sold out since 09:00, H5 withdrawn but market-price,
// limited and commissioned, and sold out. Drinks: W1 limited and market price.
struct Dishes {
    qint64 hot = 0, drinks = 0;
    qint64 h1 = 0, h2 = 0, h3 = 0, h4 = 0, h5 = 0, w1 = 0;

    bool build(Db &db)
    {
        hot = insertId(db, "INSERT INTO B_ChuPinType (ID, TName) VALUES ('02', '热菜')");
        drinks = insertId(db, "INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '酒水')");
        auto dish = [&](const char *code, qint64 type, const QString &cols, const QVariantList &vals) {
            QString marks;
            for (int i = 0; i < vals.size(); ++i)
                marks += QStringLiteral(", ?");
            QVariantList all{QString::fromLatin1(code), QStringLiteral("菜") + QString::fromLatin1(code), type};
            all << vals;
            return insertId(db, QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID%1) VALUES (?, ?, ?%2)")
                                    .arg(cols.isEmpty() ? QString() : QStringLiteral(", ") + cols, marks),
                            all);
        };
        h1 = dish("H1", hot, "isSJ, UPrice1, UPrice2, UPrice3", {1, 30, 50, 80});
        h2 = dish("H2", hot, "isXL, XlAmount, ysAmount, UPrice1", {1, 10, 7, 20});
        h3 = dish("H3", hot, "isTC, TCTotal, UPrice1", {1, 2, 40});
        h4 = dish("H4", hot, "isGQ, GQTime", {1, dates::toDb(QDateTime(kNow.date(), QTime(9, 0)))});
        h5 = dish("H5", hot, "isStop, isSJ, isXL, isTC, isGQ, GQTime",
                  {1, 1, 1, 1, 1, dates::toDb(QDateTime(kNow.date(), QTime(8, 0)))});
        w1 = dish("W1", drinks, "isXL, isSJ, XlAmount", {1, 1, 24});
        return hot && drinks && h1 && h2 && h3 && h4 && h5 && w1;
    }
};

QStringList codes(const std::optional<QList<StatusDish>> &rows)
{
    if (!rows)
        return {QStringLiteral("<error>")};
    QStringList out;
    for (const StatusDish &d : *rows)
        out << d.C_ID;
    return out;
}

// Every status column of a dish, to see that a save touched only one.
QString snapshot(Db &db, qint64 id)
{
    const auto row = db.firstRow("SELECT UPrice1, UPrice2, UPrice3, XlAmount, ysAmount, TCTotal, isGQ, GQTime "
                                 "FROM B_ChuPin WHERE Aut_ID = ?",
                                 {id});
    if (!row || row->isEmpty())
        return QStringLiteral("<none>");
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << Money::fromDb(row->value(i)).toPlainString();
    parts << row->value(6).toString() << dates::toDbText(dates::fromDb(row->value(7)));
    return parts.join(u'|');
}

} // namespace

class TestDishStatus : public QObject {
    Q_OBJECT

private slots:
    // Which dishes each list offers: the withdrawn dish only on the sold-out
    // list, a sold-out dish never among the sellable ones.
    void listsShowTheirDishes()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Dishes d;
        QVERIFY(d.build(t.db()));
        Db &db = t.db();

        QCOMPARE(codes(DishStatus::soldOutDishes(db)), (QStringList{"H4", "H5"}));
        QCOMPARE(codes(DishStatus::listDishes(db, DishList::MarketPrice)), (QStringList{"H1", "W1"}));
        QCOMPARE(codes(DishStatus::listDishes(db, DishList::Limit)), (QStringList{"H2", "W1"}));
        QCOMPARE(codes(DishStatus::listDishes(db, DishList::Commission)), (QStringList{"H3"}));
        QCOMPARE(codes(DishStatus::sellableDishes(db, d.hot)), (QStringList{"H1", "H2", "H3"}));
        QCOMPARE(codes(DishStatus::sellableDishes(db, d.drinks)), (QStringList{"W1"}));

        const auto types = DishStatus::categories(db);
        QVERIFY(types);
        QCOMPARE(types->size(), 2);
        QCOMPARE(types->at(0).ID, QStringLiteral("01"));   // by code
        QCOMPARE(types->at(1).TName, QStringLiteral("热菜"));
    }

    // Marking sold out stamps the time once; a second mark (another station)
    // keeps it; "可销售" empties it; clearing nothing changes nothing.
    void soldOutMarks()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Dishes d;
        QVERIFY(d.build(t.db()));
        Db &db = t.db();
        FixedClock clock(kNow);

        QVERIFY(DishStatus::markSoldOut(db, clock, d.h1).ok());
        QCOMPARE(textOf(db, "SELECT isGQ FROM B_ChuPin WHERE Aut_ID = ?", {d.h1}), QStringLiteral("1"));
        QCOMPARE(dates::fromDb(*db.scalar("SELECT GQTime FROM B_ChuPin WHERE Aut_ID = ?", {d.h1})), kNow);
        QVERIFY(!codes(DishStatus::sellableDishes(db, d.hot)).contains("H1"));

        clock.advance(600);
        const auto again = DishStatus::markSoldOut(db, clock, d.h1);
        QVERIFY(again.ok());
        QCOMPARE(again.changed, 0);
        QCOMPARE(dates::fromDb(*db.scalar("SELECT GQTime FROM B_ChuPin WHERE Aut_ID = ?", {d.h1})), kNow);

        const auto back = DishStatus::markSellable(db, {d.h1, d.h4});
        QVERIFY(back.ok());
        QCOMPARE(back.changed, 2);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_ChuPin WHERE Aut_ID IN (?, ?) AND isGQ = 0 AND GQTime IS NULL",
                       {d.h1, d.h4}),
                 2);
        QCOMPARE(codes(DishStatus::soldOutDishes(db)), (QStringList{"H5"}));

        const QString before = snapshot(db, d.h5);
        QVERIFY(DishStatus::markSellable(db, {}).ok());
        QCOMPARE(snapshot(db, d.h5), before);
    }

    // The code filter is a plain substring: no wildcard is special.
    void codeFilter_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("empty shows all") << "D01" << "" << true;
        QTest::newRow("inside") << "A102B" << "10" << true;
        QTest::newRow("letter case") << "ab12" << "AB" << true;
        QTest::newRow("not contained") << "D01" << "02" << false;
        QTest::newRow("percent is a character") << "D01" << "%" << false;
        QTest::newRow("underscore is a character") << "D01" << "D_1" << false;
        QTest::newRow("underscore typed and present") << "D_1" << "_" << true;
        QTest::newRow("quote") << "O'1" << "'" << true;
    }
    void codeFilter()
    {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        QCOMPARE(DishStatus::codeMatches(code, typed), shown);
    }

    // A save with any bad value, or a column its list does not edit, writes
    // nothing at all; good values are written exactly.
    void saveChecksEveryValue_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const int price = int(DishList::MarketPrice), limit = int(DishList::Limit), tc = int(DishList::Commission);
        QTest::newRow("price") << price << int(DishField::UPrice2) << "58.5" << true;
        QTest::newRow("price zero") << price << int(DishField::UPrice3) << "0" << true;
        QTest::newRow("price four decimals") << price << int(DishField::UPrice1) << "12.3456" << true;
        QTest::newRow("price negative") << price << int(DishField::UPrice1) << "-1" << false;
        QTest::newRow("price text") << price << int(DishField::UPrice1) << "abc" << false;
        QTest::newRow("price empty") << price << int(DishField::UPrice1) << "" << false;
        QTest::newRow("price five decimals") << price << int(DishField::UPrice1) << "1.00001" << false;
        QTest::newRow("price exponent") << price << int(DishField::UPrice1) << "1e3" << false;
        QTest::newRow("limit") << limit << int(DishField::XlAmount) << "12" << true;
        QTest::newRow("limit negative") << limit << int(DishField::XlAmount) << "-0.5" << false;
        QTest::newRow("commission") << tc << int(DishField::TCTotal) << "3.5" << true;
        QTest::newRow("commission comma") << tc << int(DishField::TCTotal) << "3,5" << false;
        QTest::newRow("limit list may not set a price") << limit << int(DishField::UPrice1) << "10" << false;
        QTest::newRow("commission list may not set a limit") << tc << int(DishField::XlAmount) << "10" << false;
    }
    void saveChecksEveryValue()
    {
        QFETCH(int, list);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Dishes d;
        QVERIFY(d.build(t.db()));
        Db &db = t.db();
        const qint64 dish = list == int(DishList::MarketPrice) ? d.h1 : list == int(DishList::Limit) ? d.h2 : d.h3;
        const QString other = snapshot(db, d.w1);
        const QString before = snapshot(db, dish);

        // A good edit of another dish goes first: a refusal must take it back too.
        const DishField good = DishStatus::editableFields(DishList(list)).constFirst();
        const QList<DishEdit> edits{{d.w1, good, QStringLiteral("7"), QStringLiteral("菜W1")},
                                    {dish, DishField(field), text, QStringLiteral("菜X")}};
        const auto r = DishStatus::saveEdits(db, DishList(list), edits);
        if (!accepted) {
            QCOMPARE(int(r.status), int(DishStatusResult::Status::Refused));
            QCOMPARE(r.messageId, QStringLiteral("1510"));
            QCOMPARE(r.dishName, QStringLiteral("菜X"));
            QCOMPARE(int(r.field), field);
            QCOMPARE(snapshot(db, dish), before);
            QCOMPARE(snapshot(db, d.w1), other);
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QString column = DishStatus::fieldName(DishField(field));
        QCOMPARE(moneyOf(db, QStringLiteral("SELECT %1 FROM B_ChuPin WHERE Aut_ID = ?").arg(column), {dish}),
                 M(text));
        QCOMPARE(moneyOf(db, QStringLiteral("SELECT %1 FROM B_ChuPin WHERE Aut_ID = ?").arg(DishStatus::fieldName(good)),
                         {d.w1}),
                 M("7"));
    }

    // The limit list is loaded, order entry sells the last portions on another
    // station (sold count and sold-out mark), then the new limit is saved: the
    // sale survives. The same for a price saved over a sold-out mark.
    void saveKeepsWhatOrderEntryWroteMeanwhile()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Dishes d;
        QVERIFY(d.build(t.db()));
        Db &desk = t.db();
        auto station = t.openAnother();
        QVERIFY(station && station->isOpen());
        FixedClock clock(kNow);

        const auto loaded = DishStatus::listDishes(desk, DishList::Limit);
        QVERIFY(loaded);
        QCOMPARE(loaded->at(0).ysAmount, M("7"));

        // Another station orders the last three: sold 10 of 10, sold out.
        {
            Transaction tx(*station);
            QVERIFY(tx.isActive());
            const auto sale = core::LimitedSale::CheckLimitedSale(*station, QStringLiteral("H2"), M("3"));
            QCOMPARE(int(sale.outcome), int(core::LimitedSaleResult::Outcome::Accepted));
            QVERIFY(tx.commit());
        }
        QVERIFY(DishStatus::markSoldOut(*station, clock, d.h1).ok());

        const auto limit = DishStatus::saveEdits(desk, DishList::Limit,
                                                 {{d.h2, DishField::XlAmount, QStringLiteral("15"), QString()}});
        QVERIFY2(limit.ok(), qPrintable(limit.error));
        const auto price = DishStatus::saveEdits(desk, DishList::MarketPrice,
                                                 {{d.h1, DishField::UPrice1, QStringLiteral("33"), QString()}});
        QVERIFY2(price.ok(), qPrintable(price.error));

        QCOMPARE(snapshot(desk, d.h2), QStringLiteral("20|0|0|15|10|0|1|") + dates::toDbText(QDateTime()));
        QCOMPARE(moneyOf(desk, "SELECT UPrice1 FROM B_ChuPin WHERE Aut_ID = ?", {d.h1}), M("33"));
        QCOMPARE(intOf(desk, "SELECT isGQ FROM B_ChuPin WHERE Aut_ID = ?", {d.h1}), 1);
        QCOMPARE(dates::fromDb(*desk.scalar("SELECT GQTime FROM B_ChuPin WHERE Aut_ID = ?", {d.h1})), kNow);
    }
};

ZQ_TEST_MAIN(TestDishStatus)
#include "tst_db_dishstatus.moc"
