/*
 * Checks how the single S_Option row becomes an Options object, and what loading writes back to
 * the database. Each test changes the stored row, calls OptionsLoader::load with a fixed date and
 * compares the fields. Loading has side effects: it moves a lapsed accounting period to the
 * current month and adds default rows to B_XF and disFA. The ids of those rows reach the fields
 * only at the following load, so defaultRows loads twice on the same database.
 */
#include "Clock.h"
#include "Dates.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

class TestOptions : public QObject {
    Q_OBJECT

    static Options load(TestDb &t, QDate today, bool sample = false)
    {
        // The date comes from the caller, so the period tests do not depend on the day they run.
        FixedClock clock(QDateTime(today, QTime(9, 0)));
        Options o;
        QString err;
        // A failure is only logged here; the test then fails at its own comparisons.
        // missingRowIsAnError calls the loader directly because it needs the return value.
        const bool ok = OptionsLoader::load(t.db(), clock, sample, o, &err);
        if (!ok)
            qWarning() << err;
        return o;
    }

private slots:
    void defaults_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("roomMinuter");
        QTest::newRow("zero") << 0 << 70 << 60 << 1;
        QTest::newRow("set") << 5 << 5 << 5 << 5;
        // Only 0 counts as not set. A negative number is taken over as it is, so the defaults are
        // no lower limit.
        QTest::newRow("negative stays") << -3 << -3 << -3 << -3;
    }
    void defaults()
    {
        QFETCH(int, stored);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // One number goes into all three columns, yet a stored 0 gives three different defaults:
        // 70, 60 and 1.
        QVERIFY(t.db().exec("UPDATE S_Option SET buttonWidth = ?, buttonHeight = ?, RoomMinuter = ?",
                            {stored, stored, stored}));
        const Options o = load(t, QDate(2026, 12, 17));
        QTEST(o.buttonWidth, "width");
        QTEST(o.buttonHeight, "height");
        QTEST(o.RoomMinuter, "roomMinuter");
        QCOMPARE(o.DateQuote, QStringLiteral("'"));
        QCOMPARE(o.ModuleFilter, QStringLiteral(" (iType=0)"));
    }

    void period_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("storedBegin");
        QTest::addColumn<QDate>("storedEnd");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        // Today lies after the stored end, so the period becomes the calendar month of today, from
        // its first to its last day.
        QTest::newRow("1 March after February") << QDate(2026, 3, 1) << QDate(2026, 2, 1) << QDate(2026, 2, 28)
                                                << QDate(2026, 3, 1) << QDate(2026, 3, 31);
        QTest::newRow("December") << QDate(2026, 12, 15) << QDate(2026, 11, 1) << QDate(2026, 11, 30)
                                  << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        // The last day has to follow the calendar: 2028 is a leap year, so February ends on the
        // 29th.
        QTest::newRow("leap February") << QDate(2028, 2, 10) << QDate(2028, 1, 1) << QDate(2028, 1, 31)
                                       << QDate(2028, 2, 1) << QDate(2028, 2, 29);
        // The edge case: on the end date itself the period still runs, and it is replaced only
        // from the next day on.
        QTest::newRow("on the last day: no change") << QDate(2026, 2, 28) << QDate(2026, 2, 1) << QDate(2026, 2, 28)
                                                    << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // Invalid dates stand for a period that was never set; it is filled in like a lapsed one.
        QTest::newRow("empty end") << QDate(2026, 7, 4) << QDate() << QDate()
                                   << QDate(2026, 7, 1) << QDate(2026, 7, 31);
    }
    void period()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, storedBegin);
        QFETCH(QDate, storedEnd);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("UPDATE S_Option SET BeginDate = ?, EndDate = ?",
                            {dates::toDb(storedBegin), dates::toDb(storedEnd)}));
        const Options o = load(t, today);
        QTEST(o.BeginDate, "begin");
        QTEST(o.EndDate, "end");
        // and written back
        QSqlQuery q;
        // Read from the table rather than from the Options object, since a loader that corrected
        // only its own fields would pass the checks above.
        QVERIFY(t.db().exec("SELECT BeginDate, EndDate FROM S_Option", {}, &q) && q.next());
        QTEST(dates::dateFromDb(q.value(0)), "begin");
        QTEST(dates::dateFromDb(q.value(1)), "end");
    }

    void defaultRows()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // This load finds B_XF and disFA without rows and adds one default to each.
        const Options first = load(t, QDate(2026, 12, 17));
        // The ids stored now reach the fields at the next load.
        QCOMPARE(first.XFAut_ID, 0);
        QSqlQuery q;
        QVERIFY(t.db().exec("SELECT Aut_ID, X_ID, XWay, XType FROM B_XF", {}, &q));
        QVERIFY(q.next());
        const int xf = q.value(0).toInt();
        QCOMPARE(q.value(1).toString(), QStringLiteral("00"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("默认消费"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("正常消费"));
        // Exactly one row: a second one would leave it open which id belongs in XFAut_ID.
        QVERIFY(!q.next());
        auto plan = t.db().scalar("SELECT Aut_ID FROM disFA WHERE disName = '不折扣' AND discount = 1");
        QVERIFY(plan && plan->isValid());
        const Options second = load(t, QDate(2026, 12, 17));
        QCOMPARE(second.XFAut_ID, xf);
        QCOMPARE(second.disFAAut_ID, plan->toInt());
        // The second load must find the defaults and not add them again.
        QCOMPARE(t.db().scalar("SELECT count(*) FROM B_XF")->toInt(), 1);
        QCOMPARE(t.db().scalar("SELECT count(*) FROM disFA")->toInt(), 1);
    }

    void nonEmptyConsumptionWaysLeftAlone()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // One way of the operator's own is enough: the loader then neither adds its default nor
        // stores an id in S_Option, where XFAut_ID stays NULL.
        QVERIFY(t.db().exec("INSERT INTO B_XF (X_ID, XWay) VALUES ('01', '包厢')"));
        load(t, QDate(2026, 12, 17));
        QCOMPARE(t.db().scalar("SELECT count(*) FROM B_XF")->toInt(), 1);
        QVERIFY(t.db().scalar("SELECT XFAut_ID FROM S_Option")->isNull());
    }

    void roundingModes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("none") << QStringLiteral("不抹零") << 0;
        QTest::newRow("round tenth") << QStringLiteral("四舍五入到角") << 1;
        QTest::newRow("cut tenth") << QStringLiteral("抹零到角") << 2;
        QTest::newRow("round unit") << QStringLiteral("四舍五入到元") << 3;
        QTest::newRow("cut unit") << QStringLiteral("抹零到元") << 4;
        // An unknown text falls back to mode 0, the same as no rounding, and is not an error.
        QTest::newRow("other") << QStringLiteral("xyz") << 0;
    }
    void roundingModes()
    {
        QFETCH(QString, text);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("UPDATE S_Option SET moLin = ?", {text}));
        QTEST(int(load(t, QDate(2026, 12, 17)).MoLinMode), "mode");
    }

    void pictureFolder()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("UPDATE S_Option SET imgFile = 'pics', orderHour = 1.5"));
        // Without the sample flag the stored folder is ignored and the fixed name img is used;
        // with it, pics comes through.
        QCOMPARE(load(t, QDate(2026, 12, 17), false).imgFile, QStringLiteral("img"));
        const Options o = load(t, QDate(2026, 12, 17), true);
        QCOMPARE(o.imgFile, QStringLiteral("pics"));
        // Money counts in ten-thousandths, so 1.5 is the raw value 15000.
        QCOMPARE(o.orderHour, Money::fromRaw(15000));
    }

    void missingRowIsAnError()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().exec("DELETE FROM S_Option"));
        // The date does not matter here, as there is no row to read a period from.
        FixedClock clock;
        Options o;
        QString err;
        QVERIFY(!OptionsLoader::load(t.db(), clock, false, o, &err));
        QVERIFY(!err.isEmpty());
    }
};

ZQ_TEST_MAIN(TestOptions)
#include "tst_db_options.moc"
