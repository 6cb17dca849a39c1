/*
 * Checks the conversions between Qt dates and the text kept in the database, the month and day
 * bounds, and the fixed and system clocks. QtTest runs initTestCase() first, which pins local time
 * to eight hours ahead of UTC; the expected values for inputs in another zone count on that. A
 * function ending in _data supplies rows, and QtTest runs the function of the same name once for
 * each row. Unreadable input is expected to come back as an invalid value.
 */
#include "Clock.h"
#include "Dates.h"
#include "ZqTest.h"

#include <QByteArray>
#include <QObject>
#include <QTime>
#include <QVariant>

#include <ctime>

using namespace zq;

class DatesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A fixed zone eight hours ahead of UTC without daylight saving, so that
        // conversions to local time show and do not depend on the machine.
        qputenv("TZ", "CST-8");
        // The C library may already have read the zone, so it is told to read TZ again. The sign
        // in TZ is the POSIX one, where minus means east of UTC; the check below confirms the
        // offset.
        tzset();
        QCOMPARE(QDateTime(QDate(2024, 3, 5), QTime(0, 0)).offsetFromUtc(), 8 * 3600);
    }

    void toDbText()
    {
        // The 999 milliseconds show that the fraction is cut: rounding would give 07:08:10.
        const QDateTime dt(QDate(2024, 3, 5), QTime(7, 8, 9, 999));
        QCOMPARE(dates::toDbText(dt), QStringLiteral("2024-03-05 07:08:09"));
        QCOMPARE(dates::toDbText(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
        // Another zone is written as local time.
        const QDateTime utc(QDate(2024, 12, 31), QTime(20, 0), Qt::UTC);
        // 20:00 UTC plus eight hours is 04:00 the next day, which here also moves the month and
        // the year.
        QCOMPARE(dates::toDbText(utc), QStringLiteral("2025-01-01 04:00:00"));

        QCOMPARE(dates::toDb(dt), QVariant(QStringLiteral("2024-03-05 07:08:09")));
        QCOMPARE(dates::toDb(QDate(2024, 3, 5)), QVariant(QStringLiteral("2024-03-05")));
    }

    void invalidGoesToNull()
    {
        QVERIFY(dates::toDbText(QDateTime()).isEmpty());
        QVERIFY(dates::toDbText(QDate()).isEmpty());
        // An invalid date must become a null that still has the string type, not a QVariant
        // without a type.
        for (const QVariant &v : {dates::toDb(QDateTime()), dates::toDb(QDate())}) {
            QVERIFY(v.isNull());
            QCOMPARE(v.typeId(), int(QMetaType::QString));
        }
    }

    void fromDb_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected"); // local time; invalid when unreadable

        const QDate d(2024, 3, 5);
        const QDateTime full(d, QTime(7, 8, 9));
        auto text = [](const char *s) { return QVariant(QString::fromLatin1(s)); };

        QTest::newRow("SQLite text") << text("2024-03-05 07:08:09") << full;
        QTest::newRow("date only") << text("2024-03-05") << QDateTime(d, QTime(0, 0));
        QTest::newRow("ISO T") << text("2024-03-05T07:08:09") << full;
        QTest::newRow("milliseconds") << text("2024-03-05 07:08:09.123")
                                      << QDateTime(d, QTime(7, 8, 9, 123));
        // Digits after the third are dropped: rounding .123999 would give 124 milliseconds.
        QTest::newRow("microseconds cut") << text("2024-03-05 07:08:09.123999")
                                          << QDateTime(d, QTime(7, 8, 9, 123));
        // A fraction is read by its place value, so .5 is 500 milliseconds and not 5.
        QTest::newRow("one fraction digit") << text("2024-03-05 07:08:09.5")
                                            << QDateTime(d, QTime(7, 8, 9, 500));
        QTest::newRow("no seconds") << text("2024-03-05 07:08") << QDateTime(d, QTime(7, 8));
        QTest::newRow("blanks around") << text("  2024-03-05 07:08:09 ") << full;
        QTest::newRow("bytes") << QVariant(QByteArray("2024-03-05 07:08:09")) << full;
        // 23:08:09 UTC on 4 March plus eight hours is 07:08:09 on 5 March, the same moment as
        // full.
        QTest::newRow("UTC text") << text("2024-03-04T23:08:09Z") << full;
        // The offset equals the local one, so the clock time stays as written.
        QTest::newRow("same offset") << text("2024-03-05 07:08:09+08") << full;
        QTest::newRow("offset with colon") << text("2024-03-04 23:08:09+00:00") << full;
        // 18:38:09 at four and a half hours behind UTC is 23:08:09 UTC, and eight hours more give
        // 07:08:09 the next day.
        QTest::newRow("negative offset") << text("2024-03-04 18:38:09-0430") << full;
        QTest::newRow("PostgreSQL QDateTime") << QVariant(full) << full;
        QTest::newRow("UTC QDateTime") << QVariant(QDateTime(QDate(2024, 3, 4), QTime(23, 8, 9), Qt::UTC))
                                       << full;
        QTest::newRow("QDate") << QVariant(d) << QDateTime(d, QTime(0, 0));
        QTest::newRow("leap day") << text("2024-02-29 23:59:59")
                                  << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));

        QTest::newRow("NULL") << QVariant() << QDateTime();
        // This variant has the type QString but holds a null, unlike the one above, which has no
        // type at all.
        QTest::newRow("typed NULL") << QVariant(QMetaType::fromType<QString>()) << QDateTime();
        QTest::newRow("empty") << text("") << QDateTime();
        QTest::newRow("garbage") << text("yesterday") << QDateTime();
        // 2023 is not a leap year: the text has the right form, but the day must still be checked
        // against the calendar.
        QTest::newRow("no such day") << text("2023-02-29") << QDateTime();
        QTest::newRow("hour 25") << text("2024-03-05 25:00:00") << QDateTime();
        QTest::newRow("bad separator") << text("2024-03-05X07:08:09") << QDateTime();
        QTest::newRow("slashes") << text("2024/03/05") << QDateTime();
        // What follows a readable date and time must be valid as well; the good part is not kept
        // on its own.
        QTest::newRow("trailing text") << text("2024-03-05 07:08:09 abc") << QDateTime();
        QTest::newRow("empty fraction") << text("2024-03-05 07:08:09.") << QDateTime();
        QTest::newRow("bad offset") << text("2024-03-05 07:08:09+8") << QDateTime();
        // An integer whose digits look like a date is not taken for one.
        QTest::newRow("number") << QVariant(20240305) << QDateTime();
        QTest::newRow("invalid QDateTime") << QVariant(QDateTime()) << QDateTime();
    }
    void fromDb()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);

        const QDateTime actual = dates::fromDb(value);
        QCOMPARE(actual.isValid(), expected.isValid());
        if (!expected.isValid()) {
            // Both readers must agree on what is unreadable. The return leaves out the comparisons
            // below, which are meant for valid values.
            QVERIFY(!dates::dateFromDb(value).isValid());
            return;
        }
        // Two QDateTime values can be equal as moments while their zones differ, so the zone, the
        // date and the clock time are checked one by one.
        QCOMPARE(actual.timeSpec(), Qt::LocalTime);
        QCOMPARE(actual.date(), expected.date());
        QCOMPARE(actual.time(), expected.time());
        QCOMPARE(dates::dateFromDb(value), expected.date());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QDateTime>("dt");
        QTest::newRow("ordinary") << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
        QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0));
        QTest::newRow("last second of the year") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59));
        QTest::newRow("leap day") << QDateTime(QDate(2000, 2, 29), QTime(12, 30, 1));
    }
    void roundTrip()
    {
        QFETCH(QDateTime, dt);
        QCOMPARE(dates::fromDb(dates::toDb(dt)), dt);
        // A plain date goes through the shorter text without a time and must come back as the same
        // day.
        QCOMPARE(dates::dateFromDb(dates::toDb(dt.date())), dt.date());
        // Milliseconds do not survive: the columns hold whole seconds.
        QCOMPARE(dates::fromDb(dates::toDb(dt.addMSecs(456))), dt);
    }

    void monthEnds_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("leap February") << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("February") << QDate(2023, 2, 10) << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        // 2100 divides by 100 but not by 400, so February has 28 days; 2000 in the next row
        // divides by 400 and has 29.
        QTest::newRow("century, not leap") << QDate(2100, 2, 1) << QDate(2100, 2, 1) << QDate(2100, 2, 28);
        QTest::newRow("400 years, leap") << QDate(2000, 2, 15) << QDate(2000, 2, 1) << QDate(2000, 2, 29);
        QTest::newRow("December") << QDate(2024, 12, 31) << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("January") << QDate(2025, 1, 1) << QDate(2025, 1, 1) << QDate(2025, 1, 31);
        QTest::newRow("30 days") << QDate(2024, 4, 30) << QDate(2024, 4, 1) << QDate(2024, 4, 30);
        // An invalid day must give invalid bounds, and two invalid QDate values compare equal.
        QTest::newRow("invalid") << QDate() << QDate() << QDate();
    }
    void monthEnds()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QCOMPARE(dates::firstOfMonth(day), first);
        QCOMPARE(dates::lastOfMonth(day), last);
    }

    void dayBounds()
    {
        const QDate d(2024, 2, 29);
        QCOMPARE(dates::startOfDay(d), QDateTime(d, QTime(0, 0)));
        // The end of the day is its last whole second, without 999 milliseconds, which matches the
        // precision of the stored text below.
        QCOMPARE(dates::endOfDay(d), QDateTime(d, QTime(23, 59, 59)));
        QCOMPARE(dates::toDbText(dates::endOfDay(d)), QStringLiteral("2024-02-29 23:59:59"));
        QVERIFY(!dates::startOfDay(QDate()).isValid());
        QVERIFY(!dates::endOfDay(QDate()).isValid());
    }

    void fixedClock()
    {
        FixedClock clock(QDateTime(QDate(2024, 2, 28), QTime(23, 59, 30)));
        // The clock is changed through clock and read through the base class reference, as code
        // that is handed a Clock would read it.
        const Clock &c = clock;
        QCOMPARE(c.now(), QDateTime(QDate(2024, 2, 28), QTime(23, 59, 30)));
        QCOMPARE(c.today(), QDate(2024, 2, 28));
        // 23:59:30 plus 30 seconds is exactly midnight, so today() must move to 29 February.
        clock.advance(30);
        QCOMPARE(c.today(), QDate(2024, 2, 29));
        // Going back 31 seconds from midnight crosses the day again and ends at 23:59:29.
        clock.advance(-31);
        QCOMPARE(c.now(), QDateTime(QDate(2024, 2, 28), QTime(23, 59, 29)));
        clock.set(QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
        QCOMPARE(c.today(), QDate(2025, 1, 1));
    }

    void systemClock()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = Clock::system().now();
        const QDateTime after = QDateTime::currentDateTime();
        // The exact time cannot be known beforehand, so the reading has to lie between two taken
        // around it.
        QVERIFY(before <= now && now <= after);
        QCOMPARE(now.timeSpec(), Qt::LocalTime);
        // Both calls must return a reference to the same object, not to a new clock.
        QCOMPARE(&Clock::system(), &Clock::system());
    }
};

ZQ_TEST_MAIN(DatesTest)
#include "tst_dates.moc"
