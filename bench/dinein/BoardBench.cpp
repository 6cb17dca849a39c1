/*
 * Fills a database that has no orders with reservations around today, then loads the board for one
 * day and meal per call. prepare() writes the orders first, reads back their generated ids and
 * adds tables and dishes under those ids, all in one transaction. once() works through a board
 * object on the same database and clock, so it sees what prepare() stored and agrees with it about
 * today. Both return an empty string on success and an error text otherwise.
 */
#include "BoardBench.h"

#include "Clock.h"
#include "Dates.h"
#include "Money.h"

#include <QHash>
#include <QSqlQuery>

namespace bench {

namespace {

// Days -300 to 65 make 366 with today, so 100 a day come to 36,600 orders.
constexpr int kPastDays = 300;
constexpr int kFutureDays = 65;
constexpr int kPerDay = 100;
constexpr int kDueToday = 36;

} // namespace

BoardBench::BoardBench(zq::Db &db, const zq::Clock &clock) : m_db(db), m_clock(clock), m_board(db, clock) {}

QString BoardBench::prepare()
{
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM C_Order")).value_or(0).toLongLong() > 0)
        return QString();
    QStringList tables, dishes;
    m_db.eachRow(QStringLiteral("SELECT R_ID FROM B_CRoom ORDER BY R_ID"), {},
                 [&](const QSqlQuery &q) { tables << q.value(0).toString(); });
    m_db.eachRow(QStringLiteral("SELECT C_ID, C_Name FROM B_ChuPin ORDER BY C_ID LIMIT 40"), {},
                 [&](const QSqlQuery &q) { dishes << q.value(0).toString() + QLatin1Char('\t') + q.value(1).toString(); });
    if (tables.isEmpty() || dishes.isEmpty())
        return QStringLiteral("no tables or dishes to reserve");

    zq::Transaction tx(m_db);
    const QDate today = m_clock.today();
    BatchInsert orders(m_db, QStringLiteral("C_Order"),
                       {QStringLiteral("CNo"), QStringLiteral("CName"), QStringLiteral("Tel"), QStringLiteral("MNum"),
                        QStringLiteral("RNum"), QStringLiteral("ODate"), QStringLiteral("DDate"),
                        QStringLiteral("DPay"), QStringLiteral("Status"), QStringLiteral("isFinish")},
                       100);
    // The order's id is known only after the insert, so CNo is kept to find it again and
    // tableCount to create as many room rows.
    struct Planned {
        QString cno;
        int tableCount;
    };
    QList<Planned> planned;
    // A fixed seed gives the same draws on each run, so runs on the same tables, dishes and day
    // get the same data. The sequence is shared, so adding or moving a call of next() changes
    // everything drawn after it.
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    for (int d = -kPastDays; d <= kFutureDays; ++d) {
        const QDate day = today.addDays(d);
        for (int k = 0; k < kPerDay; ++k) {
            const QString cno = QStringLiteral("BR%1%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(k, 3, 10, QLatin1Char('0'));
            // Lunch and dinner mostly, every quarter of an hour from 10:00 to 21:45.
            const QDateTime arrival(day, QTime(10, 0).addSecs(60 * 15 * next(48)));
            const int tableCount = 1 + next(3);
            int status = 0, finished = 0;
            if (d < 0) {
                // About eight in ten past orders are finished with status 1; the others keep
                // isFinish 0 and get status 3. Orders of later days stay at 0 for both.
                finished = next(10) < 8 ? 1 : 0;
                status = finished ? 1 : 3;
            } else if (d == 0 && k >= kDueToday) {
                status = 3;   // the day's others were cancelled
            }
            if (!orders.add({cno, QStringLiteral("客人%1").arg(k), QStringLiteral("1390000%1").arg(k, 4, 10, QLatin1Char('0')),
                             2 + next(10), tableCount, zq::dates::toDb(arrival.addDays(-3)), zq::dates::toDb(arrival),
                             zq::Money::fromInt(next(4) * 100).toDb(), status, finished}))
                return orders.error();
            planned.append({cno, tableCount});
        }
    }
    // The query below has to find every order, so the last rows are flushed first.
    if (!orders.flush())
        return orders.error();
    QHash<QString, qint64> ids;
    m_db.eachRow(QStringLiteral("SELECT Aut_ID, CNo FROM C_Order"), {},
                 [&](const QSqlQuery &q) { ids.insert(q.value(1).toString(), q.value(0).toLongLong()); });
    BatchInsert rooms(m_db, QStringLiteral("C_OrderRoom"),
                      {QStringLiteral("C_OrderAut_ID"), QStringLiteral("R_ID"), QStringLiteral("R_Name")}, 200);
    BatchInsert menu(m_db, QStringLiteral("C_OrderMenu"),
                     {QStringLiteral("C_OrderAut_ID"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                      QStringLiteral("Unit"), QStringLiteral("JGWay"), QStringLiteral("Amount"), QStringLiteral("SPrice")},
                     200);
    for (const Planned &p : planned) {
        const qint64 id = ids.value(p.cno);
        // Takes neighbouring tables and wraps at the end: of 10 tables, first 9 and a count of 3
        // give indexes 9, 0 and 1. They differ as long as there are at least three tables.
        const int first = next(int(tables.size()));
        for (int t = 0; t < p.tableCount; ++t) {
            const QString code = tables.at((first + t) % tables.size());
            if (!rooms.add({id, code, code}))
                return rooms.error();
        }
        for (int m = 0; m < 3; ++m) {
            const QStringList dish = dishes.at(next(int(dishes.size()))).split(QLatin1Char('\t'));
            if (!menu.add({id, dish.value(0), dish.value(1), QStringLiteral("例"), m == 2 ? QStringLiteral("少辣") : QString(),
                           zq::Money::fromInt(p.tableCount).toDb(), zq::Money::fromInt(38).toDb()}))
                return menu.error();
        }
    }
    if (!rooms.flush())
        return rooms.error();
    if (!menu.flush())
        return menu.error();
    if (!tx.commit())
        return m_db.lastError();
    m_db.optimize();
    return QString();
}

QString BoardBench::once(int i)
{
    static const QList<zq::dinein::MealPeriod> meals = zq::dinein::mealPeriods();
    // i must not be negative. The day moves with each call and the meal after 14: i = 0 is seven
    // days ago with meal 0, i = 13 is six days ahead, i = 14 is seven days ago with meal 1, and
    // after 56 calls it starts over.
    const QDate day = m_clock.today().addDays(i % 14 - 7);
    const zq::dinein::MealPeriod &meal = meals.at((i / 14) % 4);
    const auto w = zq::dinein::BoardWindow::onDay(day, meal.from, meal.to);
    const auto cells = m_board.cells(w);
    if (!cells)
        return m_board.lastError();
    const auto list = m_board.reservations(w);
    const auto dishes = m_board.dishes(w);
    if (!list || !dishes)
        return m_board.lastError();
    // These results are not used; the calls are made for the work they cause.
    int all = 0;
    m_board.tableStateCounts(&all);
    m_board.legendColours();
    return cells->isEmpty() ? QStringLiteral("no cells") : QString();
}

} // namespace bench
