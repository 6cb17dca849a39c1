// Daily specials and cash coupons as the back office sets them up: defaults,
// unit prices, lists, the batch saves (all or nothing), coupon series and
// numbers, distribution and the in-memory searches.
#include "CashCoupons.h"
#include "Clock.h"
#include "DailySpecials.h"
#include "Dates.h"
#include "DbValues.h"
#include "OrderEntry.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

// QTest::addColumn and QFETCH carry a CouponSearch inside a QVariant, so the meta-type system has
// to know the type before couponSearch_data uses it. The macro has to stand at global scope, ahead
// of the using directives' namespace code below.
Q_DECLARE_METATYPE(zq::members::CouponSearch)

using namespace zq;
using namespace zq::members;
using zqtest::intOf;
using zqtest::TestDb;
using zqtest::textOf;

namespace {

// The parsed value is taken without a check, so the text must be a valid amount. Amounts that are
// meant not to parse go through the text field of a series request instead.
Money M(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A dish in three units, the last two sharing a name so the last match shows.
qint64 addDish(Db &db, const QString &code = QStringLiteral("D01"))
{
    // RETURNING hands back the new id from the insert itself. A failed insert gives 0, which lets
    // callers wrap the call in QVERIFY. The two prices under 半只 differ, 36 and 34, so that a test
    // can tell which of them was taken.
    const auto id = db.scalar(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Unit2, Unit3, UPrice1, "
                                             "UPrice2, UPrice3) VALUES (?, '烤鸡', '只', '半只', '半只', 68, 36, "
                                             "34) RETURNING Aut_ID"),
                              {code});
    return id ? id->toLongLong() : 0;
}

// Row order is kept, so comparing the result with a list also checks the order in which load
// returns the rows.
QStringList codesOf(const QList<DailySpecialRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.code;
    return out;
}

QStringList numbersOf(Db &db)
{
    QStringList out;
    db.eachRow(QStringLiteral("SELECT TID FROM B_Ticket ORDER BY TID"), {},
               [&out](const QSqlQuery &q) { out << q.value(0).toString(); });
    return out;
}

// Start, end and amount stay text, as typed into the boxes, so the refusal tests can pass empty or
// non-numeric input. The remaining fields are fixed and are looked up again in seriesNumbering.
CashCoupons::SeriesRequest series(const QString &start, const QString &end, const QString &amount = "10")
{
    CashCoupons::SeriesRequest s;
    s.prefix = QStringLiteral("A");
    s.start = start;
    s.end = end;
    s.amount = amount;
    s.beginDate = QDate(2026, 12, 1);
    s.endDate = QDate(2026, 12, 31);
    s.title = QStringLiteral("十元券");
    s.remark = QStringLiteral("开业");
    return s;
}

} // namespace

// QTest runs a slot once for each row of the slot with the same name plus _data. The tests that
// need a database open their own TestDb, so the exact row counts they check depend on nothing an
// earlier row or test has written.
class TestSpecialsCoupons : public QObject {
    Q_OBJECT

private slots:
    // A new special saved as it comes prices the dish in order entry from 06:00
    // to 23:59 for a week, every weekday, and not outside that.
    void newSpecialReachesOrderEntry_data()
    {
        // 30 is the special price and 68 the ordinary one. Both ends of the period count: 17
        // December plus 7 days is the 24th, still special, while plus 8 is the 25th and back to
        // 68. The same holds for the hours, where 06:00 is in and 05:59 is out.
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("price");
        const QDate today(2026, 12, 17);
        QTest::newRow("first minute") << QDateTime(today, QTime(6, 0)) << "30";
        QTest::newRow("before the window") << QDateTime(today, QTime(5, 59)) << "68";
        QTest::newRow("last minute") << QDateTime(today, QTime(23, 59)) << "30";
        QTest::newRow("a week on") << QDateTime(today.addDays(7), QTime(12, 0)) << "30";
        QTest::newRow("the day after") << QDateTime(today.addDays(8), QTime(12, 0)) << "68";
    }
    void newSpecialReachesOrderEntry()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, price);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addDish(db));
        // The clock gives the new row its dates only. It stands at 09:30, yet the row must begin
        // at 06:00, and the moment being priced comes from the data row's own time.
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));

        DailySpecialRow row = DailySpecials::newRow(clock);
        QCOMPARE(row.beginDate, QDate(2026, 12, 17));
        QCOMPARE(row.endDate, QDate(2026, 12, 24));
        QCOMPARE(row.beginTime, QTime(6, 0));
        QCOMPARE(row.endTime, QTime(23, 59));
        QVERIFY(row.isForever && !row.isDiscount);
        for (bool w : row.weeks)
            QVERIFY(w);

        const auto dish = DailySpecials::findDish(db, "D01");
        QVERIFY(dish);
        // This gives the row the dish's code and first unit, which the price query at the end
        // looks up as D01 and 只.
        DailySpecials::chooseDish(row, *dish);
        row.tPrice = M("30");
        // save works on the caller's list: it writes the new id into the row and clears its
        // changed flag. The row therefore has to be read back from rows, since the local copy
        // named row stays as it was.
        QList<DailySpecialRow> rows{row};
        QString error;
        QVERIFY2(DailySpecials::save(db, rows, {}, &error), qPrintable(error));
        QVERIFY(rows.first().id > 0);
        QVERIFY(!rows.first().changed);
        // The time of day lies on day zero, as the readers take it.
        QCOMPARE(dates::fromDb(db.scalar("SELECT BeginTime FROM B_MRTJ")->toString()),
                 QDateTime(QDate(1899, 12, 30), QTime(6, 0)));

        // The ordinary price passed in comes back when no special applies. That is no failure, so
        // ok must be true in the rows expecting 68 as well as in those expecting 30.
        bool ok = false;
        const Money got = dinein::OrderEntry::dailySpecialPrice(db, at, "D01", "只", M("68"), &ok);
        QVERIFY(ok);
        QCOMPARE(got, M(price.toLatin1().constData()));
    }

    // The unit list holds the dish's non-empty units; a unit's price is that of
    // the last unit of its name, 0 for a name the dish does not have.
    void unitPrices_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::newRow("first unit") << "只" << "68";
        QTest::newRow("name twice: the last wins") << "半只" << "34";
        QTest::newRow("none of the dish's units") << "盘" << "0";
        QTest::newRow("empty") << "" << "0";
    }
    void unitPrices()
    {
        QFETCH(QString, unit);
        QFETCH(QString, price);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addDish(t.db()));
        // This dish fills just one unit, so its list must hold one entry, with nothing for the two
        // left out.
        QVERIFY(t.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, UPrice1) VALUES ('D02', '米饭', '碗', 2)"));

        const auto dish = DailySpecials::findDish(t.db(), "D01");
        QVERIFY(dish);
        // The list keeps a doubled name twice, although a price lookup by that name can reach only
        // the last of the two.
        QCOMPARE(DailySpecials::unitList(*dish), (QStringList{"只", "半只", "半只"}));
        QCOMPARE(DailySpecials::unitList(*DailySpecials::findDish(t.db(), "D02")), QStringList{"碗"});

        DailySpecialRow row;
        DailySpecials::chooseDish(row, *dish);
        // Clearing the flag here makes the check at the end show what chooseUnit did, apart from
        // what chooseDish did before it.
        row.changed = false;
        row.tPrice = M("50");
        DailySpecials::chooseUnit(row, *dish, unit);
        QCOMPARE(row.unit, unit);
        // For 半只 both the second unit at 36 and the third at 34 match, and 34 stands. An unknown
        // or empty name is still put into the row, with a price of 0.
        QCOMPARE(row.sPrice, M(price.toLatin1().constData()));
        QCOMPARE(row.tPrice, M("50")); // never changed by the unit
        // chooseDish has already set 只, so choosing it again is no edit and leaves the row clean.
        // A different name marks the row for saving.
        QCOMPARE(row.changed, unit != "只");
    }

    // A code that matches no dish, or more than one, gives none.
    void dishMustBeOne()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The table accepts the same code twice, so it falls to findDish to give no dish instead
        // of picking one of the two.
        QVERIFY(addDish(t.db(), "D01"));
        QVERIFY(addDish(t.db(), "D01"));
        QVERIFY(!DailySpecials::findDish(t.db(), "D01"));
        QVERIFY(!DailySpecials::findDish(t.db(), "D9"));
        QVERIFY(!DailySpecials::findDish(t.db(), "D%"));
    }

    void lists_data()
    {
        // The list kind travels as an int and is cast back in the test, which spares registering
        // the enum as a meta-type.
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("codes");
        using L = DailySpecials::List;
        // The expected order is that of insertion. Sorted by code, the off- rows would come before
        // the on- rows.
        QTest::newRow("all") << int(L::All) << QStringList{"on-ended", "on-running", "off-ended", "off-running"};
        QTest::newRow("valid: in force, not ended") << int(L::Valid) << QStringList{"on-running"};
        // Switched off but not yet ended shows only under all.
        QTest::newRow("invalid: off and ended") << int(L::Invalid) << QStringList{"off-ended"};
    }
    void lists()
    {
        QFETCH(int, list);
        QFETCH(QStringList, codes);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // A special still counts as running on its end date. With this reference day, an end of 16
        // December is over and one of 17 December is not.
        const QDate ref(2026, 12, 17);
        QVERIFY(t.db().exec("INSERT INTO B_MRTJ (C_ID, Unit, BeginDate, EndDate, isForever) VALUES "
                            "('on-ended', '只', '2026-12-01', '2026-12-16', 1), "
                            "('on-running', '只', '2026-12-01', '2026-12-17', 1), "
                            "('off-ended', '只', '2026-12-01', '2026-12-16', 0), "
                            "('off-running', '只', '2026-12-01', '2026-12-17', 0)"));
        const auto rows = DailySpecials::load(t.db(), DailySpecials::List(list), ref);
        QVERIFY(rows);
        QCOMPARE(codesOf(*rows), codes);
    }

    // A batch that the database refuses writes nothing and keeps the edits; the
    // next save of the corrected batch writes them all.
    void batchSaveIsOneTransaction()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
        // The descriptions differ, because the unique index created next would fail on rows that
        // already share one.
        QVERIFY(db.exec("INSERT INTO B_MRTJ (C_ID, Unit, Memo) VALUES ('OLD', '只', 'old'), ('GONE', '只', 'gone')"));
        // Makes a doubled description a refusal, on both engines.
        QVERIFY2(db.execRaw("CREATE UNIQUE INDEX UX_Test_MRTJ_Memo ON B_MRTJ (Memo)"), qPrintable(db.lastError()));
        auto rows = *DailySpecials::load(db, DailySpecials::List::All, clock.today());
        QCOMPARE(rows.size(), 2);
        // A deletion is told to save by id: the row leaves the list and its id goes into the
        // separate argument. Taking the last row relies on load returning GONE after OLD.
        const qint64 gone = rows.takeLast().id;
        rows[0].tPrice = M("9");
        rows[0].changed = true;
        // Both new rows carry the same description, so the second breaks the unique index whatever
        // was accepted before it. The batch thus mixes an edit, a deletion, a good insert and a
        // bad one.
        for (const char *memo : {"a", "a"}) {
            auto r = DailySpecials::newRow(clock);
            r.code = QStringLiteral("NEW");
            r.memo = QString::fromLatin1(memo);
            rows << r;
        }

        QString error;
        QVERIFY(!DailySpecials::save(db, rows, {gone}, &error));
        QVERIFY(!error.isEmpty());
        // Two rows means that GONE is still there and neither new row stayed. The next check shows
        // that the edit of OLD to 9 was taken back as well.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_MRTJ"), 2);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_MRTJ WHERE TPrice > 0"), 0);
        // This row's own insert had nothing wrong with it, but its id must be 0 again. An id kept
        // from a rolled-back insert would point at a row that does not exist.
        QCOMPARE(rows.at(1).id, 0);
        QCOMPARE(rows.at(2).id, 0);
        QVERIFY(rows.at(0).changed && rows.at(2).changed);

        // The same deletion is passed a second time because the failed save undid it. The count
        // then goes from 2, less one deleted, plus two new, to 3.
        rows[2].memo = QStringLiteral("b");
        QVERIFY2(DailySpecials::save(db, rows, {gone}, &error), qPrintable(error));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_MRTJ"), 3);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_MRTJ WHERE C_ID = 'GONE'"), 0);
        QCOMPARE(zqtest::moneyOf(db, "SELECT TPrice FROM B_MRTJ WHERE C_ID = 'OLD'"), M("9"));
        QVERIFY(rows.at(1).id > 0 && rows.at(2).id > 0);
    }

    // Deleting one special writes only that deletion: pending edits of other
    // rows stay pending.
    void removeWritesOnlyItsDeletion()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(db.exec("INSERT INTO B_MRTJ (C_ID, Unit, TPrice) VALUES ('A', '只', 5), ('B', '只', 6)"));
        // The date does not matter here, since List::All takes rows whether they have ended or
        // not.
        auto rows = *DailySpecials::load(db, DailySpecials::List::All, QDate(2026, 1, 1));
        rows[0].tPrice = M("1");
        rows[0].changed = true;
        // remove is given an id and not the rows, so it has no way to see the pending edit. The
        // price of A stays at 5 in the table while the list holds 1.
        QVERIFY(DailySpecials::remove(db, rows.at(1).id));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_MRTJ"), 1);
        QCOMPARE(zqtest::moneyOf(db, "SELECT TPrice FROM B_MRTJ WHERE C_ID = 'A'"), M("5"));
    }

    // The search boxes take text literally.
    void specialsSearchIsLiteral_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Hits are positions in the list searched, not codes or ids.
        QTest::addColumn<QList<int>>("hits");
        QTest::newRow("both empty") << "" << "" << QList<int>{0, 1, 2};
        // As a wildcard, the underscore would match all three codes. Taken literally, it is found
        // in A_1 alone.
        QTest::newRow("underscore is no wildcard") << "_" << "" << QList<int>{0};
        QTest::newRow("percent is no wildcard") << "" << "%" << QList<int>{1};
        QTest::newRow("quote") << "" << "'" << QList<int>{2};
        // The code box alone would match both A_1 and AB1. The name box narrows that to the first
        // row.
        QTest::newRow("both must hold") << "a" << "鸡" << QList<int>{0};
        QTest::newRow("case ignored") << "ab" << "" << QList<int>{1};
    }
    void specialsSearchIsLiteral()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QList<int>, hits);
        QList<DailySpecialRow> rows(3);
        rows[0].code = "A_1", rows[0].name = "烤鸡";
        rows[1].code = "AB1", rows[1].name = "五折%";
        rows[2].code = "C1", rows[2].name = "O'Neil";
        QCOMPARE(DailySpecials::search(rows, code, name), hits);
    }

    // prefix + n, zeros filled to the length of the end number as typed.
    void seriesNumbering_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("numbers"); // all, or first and last with the count
        QTest::addColumn<int>("count");
        QTest::newRow("1 to 100") << "1" << "100" << QStringList{"A001", "A100"} << 100;
        QTest::newRow("end typed with a zero") << "1" << "0100" << QStringList{"A0001", "A0100"} << 100;
        // The width comes from the end number: 12 has two digits, so 0008 is read as 8 and written
        // as A08. From 8 to 12 makes five coupons.
        QTest::newRow("start longer than end is not cut") << "0008" << "12" << QStringList{"A08", "A12"} << 5;
        QTest::newRow("wider than the end") << "98" << "9" << QStringList{} << 0;
        QTest::newRow("end below start") << "5" << "3" << QStringList{} << 0;
        QTest::newRow("one coupon") << "7" << "7" << QStringList{"A7", "A7"} << 1;
        // Blanks must go before the width is measured. Counted with its blank, the end number
        // would be three wide and the first coupon would be A009.
        QTest::newRow("blanks around") << " 9" << "10 " << QStringList{"A09", "A10"} << 2;
    }
    void seriesNumbering()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, numbers);
        QFETCH(int, count);
        const auto got = CashCoupons::seriesNumbers("A", start, end);
        // An end below the start is an empty series and not an error. The result holds a value
        // with no numbers in it, and generate likewise reports ok with 0 written.
        QVERIFY(got);
        QCOMPARE(got->size(), count);
        if (count) {
            QCOMPARE(got->first(), numbers.first());
            QCOMPARE(got->last(), numbers.last());
        }

        TestDb t;
        ZQ_REQUIRE_DB(t);
        const auto r = CashCoupons::generate(t.db(), series(start, end));
        // A refusal may come as a database error or as a message id, so both are joined for the
        // failure text.
        QVERIFY2(r.ok, qPrintable(r.error + r.messageId));
        QCOMPARE(r.written, count);
        // The table is read in text order and the series is in counting order. The two agree
        // because the filled zeros make the numbers of one series equally long.
        QCOMPARE(numbersOf(t.db()), *got);
        if (count)
            QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Ticket WHERE TName = '十元券' AND Money = 10 AND "
                                   "Remark = '开业' AND isUse = 0 AND isOver = 0 AND isFH = 0"),
                     count);
    }

    // Each refusal writes nothing, not even the coupons before the one refused.
    void seriesRefusals_data()
    {
        // An unreadable start or end gives 1091, an amount that is missing, not a number or not
        // above zero gives 1092, and a number already on file gives 1920. The last one also names
        // the coupon.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("number");
        QTest::newRow("start not an integer") << "1.5" << "10" << "10" << "1091" << "";
        QTest::newRow("end empty") << "1" << "" << "10" << "1091" << "";
        QTest::newRow("end not a number") << "1" << "1O" << "10" << "1091" << "";
        QTest::newRow("amount empty") << "1" << "10" << "" << "1092" << "";
        QTest::newRow("amount zero") << "1" << "10" << "0" << "1092" << "";
        QTest::newRow("amount negative") << "1" << "10" << "-5" << "1092" << "";
        QTest::newRow("amount text") << "1" << "10" << "十" << "1092" << "";
        // The series runs from A01 to A10, so four numbers come before the one on file. The table
        // must still hold A05 alone afterwards.
        QTest::newRow("a number present") << "1" << "10" << "10" << "1920" << "A05";
    }
    void seriesRefusals()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, amount);
        QFETCH(QString, messageId);
        QFETCH(QString, number);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("INSERT INTO B_Ticket (TID, Money) VALUES ('A05', 5)"));
        const auto r = CashCoupons::generate(t.db(), series(start, end, amount));
        QVERIFY(!r.ok);
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(r.number, number);
        QCOMPARE(numbersOf(t.db()), QStringList{"A05"});
    }

    // Cancelling half-way takes back what was written.
    void seriesCancel()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QList<int> seen;
        // The callback is asked before the first coupon, with 0 done, and then after each one.
        // Returning false stops the run, here at 4 done. Testing the total too means that a wrong
        // total would let the series finish and fail the test.
        const auto r = CashCoupons::generate(t.db(), series("1", "10"), [&seen](int done, int total) {
            seen << done;
            return !(done == 4 && total == 10);
        });
        QVERIFY(!r.ok);
        QVERIFY(r.cancelled);
        // A cancel is reported through its own flag, so a caller has no message to show for it.
        QVERIFY(r.messageId.isEmpty());
        QCOMPARE(seen, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_Ticket"), 0);
        // An open transaction left behind would swallow whatever is written next on this
        // connection.
        QCOMPARE(t.db().transactionDepth(), 0);
    }

    // Hand entry: the number comes from rule B_Ticket; a number present or
    // doubled in the batch, or an amount not above zero, refuses the whole save.
    void handEntryRefusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("money");
        // An equals sign here asks for a second coupon with the first one's number, which is known
        // only once the rule has given it. The test replaces the sign in the expected name in the
        // same way.
        QTest::addColumn<QString>("secondNumber"); // a second new coupon, when not empty
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("named");
        QTest::newRow("saved") << "" << "20" << "" << "" << "";
        QTest::newRow("number on file") << "Q8" << "20" << "" << "1920" << "Q8";
        QTest::newRow("number twice in the batch") << "" << "20" << "=" << "1920" << "=";
        QTest::newRow("amount zero") << "" << "0" << "" << "1092" << "QJ000002";
        QTest::newRow("amount negative") << "" << "-1" << "" << "1092" << "QJ000002";
    }
    void handEntryRefusals()
    {
        QFETCH(QString, number);
        QFETCH(QString, money);
        QFETCH(QString, secondNumber);
        QFETCH(QString, messageId);
        QFETCH(QString, named);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
        // QJ000001 is on file so that the number rule has to step past it to QJ000002. Q7 is the
        // coupon whose pending edit shows whether a refused save wrote anything.
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, Money) VALUES ('Q7', 5), ('QJ000001', 5)"));
        // The list is read before Q8 is inserted and so does not hold it. Refusing Q8 therefore
        // takes a look at the table and not just at the rows passed in.
        auto rows = *CashCoupons::load(db, CashCoupons::List::All);
        rows[0].title = QStringLiteral("改过");
        rows[0].changed = true;
        // Another station's coupon, written after this list was read.
        QVERIFY(db.exec("INSERT INTO B_Ticket (TID, Money) VALUES ('Q8', 5)"));

        QString error;
        CouponRecord c = CashCoupons::newCoupon(db, clock, QString(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(c.number, QStringLiteral("QJ000002")); // the rule passes over numbers present
        QCOMPARE(c.beginDate, QDate(2026, 12, 17));
        // The end lies 30 days after the start: 14 days to the end of December and 16 into
        // January.
        QCOMPARE(c.endDate, QDate(2027, 1, 16));
        if (!number.isEmpty())
            c.number = number;
        c.money = M(money.toLatin1().constData());
        rows << c;
        if (secondNumber == "=") {
            CouponRecord twin = c;
            rows << twin;
            named = c.number;
        }

        const auto r = CashCoupons::save(db, rows, {});
        // An empty message id in the data row stands for a save that should succeed.
        QCOMPARE(r.ok, messageId.isEmpty());
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(r.number, named);
        if (r.ok) {
            QVERIFY(rows.last().id > 0);
            QCOMPARE(textOf(db, "SELECT TName FROM B_Ticket WHERE TID = 'Q7'"), QStringLiteral("改过"));
            // Three coupons were put in directly, Q7, QJ000001 and Q8, and the saved one makes
            // four. After a refusal there must still be three.
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket"), 4);
        } else {
            // Nothing written, the edits kept for the next try.
            QCOMPARE(textOf(db, "SELECT TName FROM B_Ticket WHERE TID = 'Q7'"), QString());
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_Ticket"), 3);
            QCOMPARE(rows.last().id, 0);
            QVERIFY(rows.first().changed);
        }
    }

    // A coupon may take over the number of one deleted in the same save.
    void numberFreedInTheSameSave()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("INSERT INTO B_Ticket (TID, Money) VALUES ('Q7', 5)"));
        auto rows = *CashCoupons::load(t.db(), CashCoupons::List::All);
        const qint64 old = rows.takeFirst().id;
        CouponRecord c;
        c.number = "Q7";
        c.money = M("8");
        // A record built by hand, without newCoupon, is flagged here as having something to save.
        c.changed = true;
        rows << c;
        // The deletion has to count before the number check, or the old Q7 would still be on file
        // and refuse the new one. The amount of 8 instead of 5 shows that the new coupon is the
        // one left.
        const auto r = CashCoupons::save(t.db(), rows, {old});
        QVERIFY2(r.ok, qPrintable(r.error + r.messageId));
        QCOMPARE(zqtest::moneyOf(t.db(), "SELECT Money FROM B_Ticket WHERE TID = 'Q7'"), M("8"));
    }

    // Distribution marks the chosen coupons only, with the time of the clock.
    void distribute()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(CashCoupons::generate(db, series("1", "5")).ok);
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(14, 5, 6)));
        auto available = *CashCoupons::available(db);
        QCOMPARE(available.size(), 5);
        // The prefix is matched from the start of the number and without regard to case: a3 finds
        // A3, while 3 finds nothing although A3 contains it.
        QCOMPARE(CashCoupons::withPrefix(available, "A").size(), 5);
        QCOMPARE(CashCoupons::withPrefix(available, "a3").size(), 1);
        QCOMPARE(CashCoupons::withPrefix(available, "3").size(), 0);
        // Positions 1 and 3 of A1 to A5 are A2 and A4. Neighbours on both sides stay unchosen, so
        // marking a whole range would show up in the counts.
        const auto r = CashCoupons::distribute(db, clock, {available.at(1).id, available.at(3).id});
        QVERIFY2(r.ok, qPrintable(r.error));
        const auto given = *CashCoupons::load(db, CashCoupons::List::Distributed);
        QCOMPARE(given.size(), 2);
        QCOMPARE(given.at(0).number, QStringLiteral("A2"));
        // The clock's time has seconds in it, so this also checks that they survive storing and
        // reading back.
        QCOMPARE(given.at(1).fhDate, clock.now());
        QCOMPARE(CashCoupons::load(db, CashCoupons::List::NotDistributed)->size(), 3);
        QCOMPARE(CashCoupons::available(db)->size(), 3);
        // Nothing chosen: nothing changes.
        QVERIFY(CashCoupons::distribute(db, clock, {}).ok);
        QCOMPARE(CashCoupons::available(db)->size(), 3);
    }

    void couponSearch_data()
    {
        // One search value is reused for the rows. It is reset to a fresh CouponSearch where
        // conditions set earlier must not carry over.
        QTest::addColumn<CouponSearch>("search");
        QTest::addColumn<QStringList>("numbers");
        const QDate today(2026, 12, 17);
        CouponSearch s;
        // With nothing filled in, the void coupon V and the used coupon U stay out. They appear
        // only when their own flag is asked for.
        QTest::newRow("empty boxes: neither void nor used") << s << QStringList{"A_1", "B%2", "C3"};
        s.beginBy = today;
        // The limit is 1 January 2027 and counts as inside: B%2 ends on that very day and is
        // found, while C3 ends on 31 December and is not.
        s.endFrom = today.addDays(15);
        QTest::newRow("window defaults") << s << QStringList{"A_1", "B%2"};
        s = CouponSearch{};
        s.number = "_";
        QTest::newRow("underscore literal") << s << QStringList{"A_1"};
        s.number = "%";
        QTest::newRow("percent literal") << s << QStringList{"B%2"};
        s = CouponSearch{};
        s.amount = M("20");
        QTest::newRow("amount") << s << QStringList{"B%2"};
        s = CouponSearch{};
        s.isOver = true;
        QTest::newRow("void") << s << QStringList{"V"};
        s = CouponSearch{};
        s.isUse = true;
        s.title = "'";
        QTest::newRow("used with a quote") << s << QStringList{"U"};
    }
    void couponSearch()
    {
        QFETCH(CouponSearch, search);
        QFETCH(QStringList, numbers);
        // endIn counts days from 17 December, the same day the search window is built on. Titles
        // are read as UTF-8 because they hold Chinese text, while M needs no more than Latin-1.
        auto make = [](const char *no, const char *title, const char *money, int endIn, bool over, bool use) {
            CouponRecord c;
            c.number = QString::fromUtf8(no);
            c.title = QString::fromUtf8(title);
            c.money = M(money);
            c.beginDate = QDate(2026, 12, 1);
            c.endDate = QDate(2026, 12, 17).addDays(endIn);
            c.isOver = over;
            c.isUse = use;
            return c;
        };
        const QList<CouponRecord> rows{make("A_1", "十元", "10", 30, false, false),
                                       make("B%2", "二十", "20", 15, false, false),
                                       make("C3", "十元", "10", 14, false, false),
                                       make("V", "十元", "10", 30, true, false),
                                       make("U", "O'Neil", "10", 30, false, true)};
        QStringList got;
        for (const auto &c : rows)
            if (CashCoupons::matches(c, search))
                got << c.number;
        QCOMPARE(got, numbers);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc code has to be included here, after the
// full class definition.
ZQ_TEST_MAIN(TestSpecialsCoupons)
#include "tst_db_specialscoupons.moc"
