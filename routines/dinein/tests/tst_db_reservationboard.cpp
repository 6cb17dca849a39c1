// The reservation board's reads over a window of time: which occupation each
// table shows (bounds, several occupations, expiry by the clock, void and
// finished reservations, open bills), the reservation list and its filters,
// the dish summary, and the legend colours.
#include "BoardFixture.h"
#include "Clock.h"
#include "Db.h"
#include "ReservationBoard.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::dinein;
using namespace zqtest;

namespace {

// "A01=3:C001 A02=1 ..." : each cell as code=state, with its number when it has one.
QString cellText(const QList<BoardCell> &cells)
{
    // Cells are joined in the order the board returns them, so a comparison checks the order of
    // the tables and of the occupations within one table, not just the states. A cell without a
    // number has no colon part, as in "A02=1".
    QStringList out;
    for (const BoardCell &c : cells)
        out << (c.cno.isEmpty() ? QStringLiteral("%1=%2").arg(c.code).arg(c.state)
                                : QStringLiteral("%1=%2:%3").arg(c.code).arg(c.state).arg(c.cno));
    return out.join(QLatin1Char(' '));
}

// Filtering happens here, on a list already read: passesFilter decides row by row and the list's
// order is kept, so one read of the board can be checked under several filters.
QString numbers(const QList<BoardReservation> &list, ReservationFilter f = ReservationFilter::All)
{
    QStringList out;
    for (const BoardReservation &r : list)
        if (passesFilter(r, f))
            out << r.cno;
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each test builds its own TestDb and gives the board a FixedClock, so what counts as past depends
// on the time the test sets and not on the machine's. Except for the legend colours, the tests
// start from the restaurant that fillBoardRestaurant writes.
class TestDbReservationBoard : public QObject {
    Q_OBJECT

private slots:
    void cells_data()
    {
        // The clock is set to now, which decides what has expired, while from and to bound the
        // arrivals looked at. A typeId of 0 covers all the tables; 2 leaves those whose codes
        // start with B or V.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("expected");

        const QDateTime six = boardAt(18, 0);
        QTest::newRow("whole day: one cell per occupation, never free when occupied")
            << six << boardAt(0, 0) << boardAt(23, 59) << 0
            << "A01=3:C001 A02=5:C002 A02=6:C008 A03=4:C003 A04=6:C004 A05=3:C006 A05=4:C007 "
               "B01=2:XF01 B02=2:XF01 V01=7:C005 V02=1";
        QTest::newRow("both bounds belong to the window")
            << six << boardAt(19, 30) << boardAt(19, 30) << 0
            << "A01=3:C001 A02=1 A03=1 A04=1 A05=1 B01=1 B02=1 V01=1 V02=1";
        QTest::newRow("a second after the arrival leaves it out")
            << six << boardAt(19, 30, 1) << boardAt(23, 59) << 0
            << "A01=1 A02=1 A03=1 A04=1 A05=3:C006 A05=4:C007 B01=1 B02=1 V01=1 V02=1";
        // An inverted window is no error: the read succeeds, finds no occupation, and still gives
        // one cell in state 1 for every table.
        QTest::newRow("to-time before from-time lists nothing")
            << six << boardAt(20, 0) << boardAt(19, 0) << 0
            << "A01=1 A02=1 A03=1 A04=1 A05=1 B01=1 B02=1 V01=1 V02=1";
        QTest::newRow("at the arrival itself the reservation is not yet past")
            << boardAt(19, 30) << boardAt(19, 0) << boardAt(20, 0) << 0
            << "A01=3:C001 A02=1 A03=1 A04=6:C004 A05=3:C006 B01=1 B02=1 V01=1 V02=1";
        // C001 arrives at 19:30:00. In the row above the clock stands at exactly that time and the
        // cell is 3; here it is one second further and the cell is 5, so equality still counts as
        // on time.
        QTest::newRow("a second later it shows as expired; the arranged one does not")
            << boardAt(19, 30, 1) << boardAt(19, 0) << boardAt(21, 0) << 0
            << "A01=5:C001 A02=1 A03=1 A04=6:C004 A05=3:C006 A05=4:C007 B01=1 B02=1 V01=1 V02=1";
        QTest::newRow("type tab narrows to its tables")
            << six << boardAt(0, 0) << boardAt(23, 59) << 2 << "B01=2:XF01 B02=2:XF01 V01=7:C005 V02=1";
    }
    void cells()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, typeId);
        QFETCH(QString, expected);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillBoardRestaurant(t.db()));
        FixedClock clock(now);
        ReservationBoard board(t.db(), clock);
        const auto cells = board.cells({from, to}, typeId);
        QVERIFY2(cells, qPrintable(board.lastError()));
        QCOMPARE(cellText(*cells), expected);
    }

    // The reservation list takes every status but never a refund row; the
    // dish summary counts void reservations too.
    void listAndDishes_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("dishes");

        // Dishes are added up per code, name and way: 白切鸡 is 2 from C001 plus 1 from C004, so
        // 3.00, while 炒青菜 keeps a line of its own for 少辣. The 5 on C009 belong to the next day and
        // stay out.
        QTest::newRow("whole day") << boardAt(0, 0) << boardAt(23, 59) << "C005 C003 C002 C008 C004 C001 C006 C007"
                                   << "0101 白切鸡  3.00|0102 炒青菜  1.00|0102 炒青菜 少辣 3.00";
        QTest::newRow("one meal, both bounds in") << boardAt(19, 0) << boardAt(19, 30) << "C004 C001"
                                                  << "0101 白切鸡  3.00|0102 炒青菜  1.00|0102 炒青菜 少辣 3.00";
        QTest::newRow("only the arrival minute") << boardAt(19, 30) << boardAt(19, 30) << "C001"
                                                 << "0101 白切鸡  2.00|0102 炒青菜  1.00";
        QTest::newRow("to-time before from-time") << boardAt(20, 0) << boardAt(19, 0) << "" << "";
    }
    void listAndDishes()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QString, listed);
        QFETCH(QString, dishes);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(fillBoardRestaurant(db));
        // The result of scalar is dereferenced unchecked, so the serial passed in has to be one
        // that fillBoardRestaurant has written.
        const auto idOf = [&](const char *cno) {
            return db.scalar("SELECT Aut_ID FROM C_Order WHERE CNo = ?", {QString::fromUtf8(cno)})->toLongLong();
        };
        QVERIFY(addBoardDish(db, idOf("C001"), "0101", "白切鸡", "", "2"));
        QVERIFY(addBoardDish(db, idOf("C001"), "0102", "炒青菜", "", "1"));
        QVERIFY(addBoardDish(db, idOf("C004"), "0101", "白切鸡", "", "1"));     // cancelled
        QVERIFY(addBoardDish(db, idOf("C004"), "0102", "炒青菜", "少辣", "3"));
        QVERIFY(addBoardDish(db, idOf("C009"), "0101", "白切鸡", "", "5"));     // tomorrow

        FixedClock clock(boardAt(18, 0));
        ReservationBoard board(db, clock);
        const auto list = board.reservations({from, to});
        QVERIFY2(list, qPrintable(board.lastError()));
        QCOMPARE(numbers(*list), listed);
        const auto totals = board.dishes({from, to});
        QVERIFY2(totals, qPrintable(board.lastError()));
        // A dish without a way still joins its empty field, which is why the expected texts have
        // two spaces before the quantity, as in "0101 白切鸡  3.00".
        QStringList shown;
        for (const DishTotal &d : *totals)
            shown << QStringList{d.code, d.name, d.way, d.quantity.toString()}.join(QLatin1Char(' '));
        QCOMPARE(shown.join(QLatin1Char('|')), dishes);
    }

    // What the list's status filters and "定位客人" find among the whole day.
    void filtersAndLocate()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillBoardRestaurant(t.db()));
        FixedClock clock(boardAt(18, 0));
        ReservationBoard board(t.db(), clock);
        const auto list = board.reservations({boardAt(0, 0), boardAt(23, 59)});
        QVERIFY(list);
        // The three filters split the eight listed reservations without overlap, 2 + 3 + 3. C002
        // shows as state 5 on the board at 18:00 but still counts as unarranged here, because the
        // filter does not treat expiry as a status of its own.
        QCOMPARE(numbers(*list, ReservationFilter::Arranged), QStringLiteral("C003 C007"));
        QCOMPARE(numbers(*list, ReservationFilter::Unarranged), QStringLiteral("C002 C001 C006"));
        QCOMPARE(numbers(*list, ReservationFilter::Void), QStringLiteral("C005 C008 C004"));
        const BoardReservation &lei = list->last();
        QCOMPARE(lei.tables, QStringLiteral("A05"));
        QCOMPARE(lei.arrival, boardAt(21, 0));
        QCOMPARE(lei.deposit.toString(), QStringLiteral("200.00"));

        // from is the list index where the search starts and expected the index found, or -1. "li
        // lei" is C007 at index 7, whatever its case and outer spaces. 王女士 sits at index 2, so a
        // search from 3 fails: it does not wrap round. An empty name or only a part of one, like
        // 王, matches nothing.
        struct Case { const char *name; int from; int expected; };
        const Case cases[] = {{"li lei", 0, 7}, {" LI LEI ", 0, 7}, {"王女士", 0, 2}, {"王女士", 3, -1},
                              {"", 0, -1}, {"王", 0, -1}};
        for (const Case &c : cases)
            QVERIFY2(locateGuest(*list, QString::fromUtf8(c.name), c.from) == c.expected, c.name);
    }

    // Panels P1..P7 show the user's colour, else the installation's; a chosen
    // colour is kept on its own panel's row only.
    void legendColours()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        FixedClock clock(boardAt(18, 0));
        ReservationBoard board(db, clock);
        // Panel Pn is at index n - 1, so colours[4] is P5. A panel without a colour holds no
        // value, and value_or(-1) turns that into a failed comparison instead of a bad
        // dereference.
        auto colours = board.legendColours();
        QCOMPARE(colours[0].value_or(-1), 9097615);
        QCOMPARE(colours[4].value_or(-1), 15244233);
        QCOMPARE(colours[6].value_or(-1), 13150455);

        // setLegendColour takes the panel number, not the index. The choice goes to UColor and
        // leaves DColor as it was, so the installation's colour is still there to fall back on.
        QVERIFY(board.setLegendColour(5, 0x3366CC));
        colours = board.legendColours();
        QCOMPARE(colours[4].value_or(-1), 0x3366CC);
        QCOMPARE(colours[3].value_or(-1), 5999858);
        QCOMPARE(intOf(db, "SELECT count(*) FROM RoomColor WHERE UColor <> 0"), 1);
        QCOMPARE(intOf(db, "SELECT DColor FROM RoomColor WHERE PName = 'P5'"), 15244233);

        // The board has seven panels; P8 belongs to the table map alone.
        QVERIFY(!board.setLegendColour(8, 0x123456));
        // Zero lies just below the first panel and would be index -1. The count after it shows
        // that neither refused call has written a colour: P5 is still the one row with a choice.
        QVERIFY(!board.setLegendColour(0, 0x123456));
        QCOMPARE(intOf(db, "SELECT count(*) FROM RoomColor WHERE UColor <> 0"), 1);

        // Without a default and without a choice a panel keeps the window's own colour.
        QVERIFY(db.exec("UPDATE RoomColor SET DColor = NULL WHERE PName = 'P2'"));
        QVERIFY(!board.legendColours()[1]);
    }

    void currentStateCounts()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillBoardRestaurant(t.db()));
        FixedClock clock(boardAt(18, 0));
        ReservationBoard board(t.db(), clock);
        int all = 0;
        const QVector<int> counts = board.tableStateCounts(&all);
        // The board's legend describes the tables as they are now, not the window:
        // V02 (bill requested, 8) counts among all tables but in no panel.
        QCOMPARE(all, 9);
        // The seven panels add up to 8, one less than all, and the missing table is V02.
        QCOMPARE(counts, (QVector<int>{3, 1, 2, 0, 0, 1, 1}));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it for
// the test to link.
ZQ_TEST_MAIN(TestDbReservationBoard)
#include "tst_db_reservationboard.moc"
