/*
 * Times saving a reservation with three tables and ten dishes. prepare() loads the table and dish
 * codes and, if C_Order is too small, fills it with a year of rows; it must run before once(),
 * which picks from those lists. A failure in prepare() that sets m_error is returned by every
 * later run.
 */
#include "ReservationSaveBench.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Options.h"
#include "Reservations.h"

#include <QSqlQuery>

namespace bench {

namespace {

constexpr int kYearDays = 365;
constexpr int kPerDay = 100;

} // namespace

ReservationSaveBench::ReservationSaveBench(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options)
    : m_db(db), m_clock(clock), m_options(options)
{
}

void ReservationSaveBench::prepare()
{
    m_tables.clear();
    m_dishIds.clear();
    m_dishCodes.clear();
    m_dishNames.clear();
    m_db.eachRow(QStringLiteral("SELECT R_ID FROM B_CRoom ORDER BY R_ID LIMIT 30"), {},
                 [this](const QSqlQuery &q) { m_tables << q.value(0).toString(); });
    m_db.eachRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name FROM B_ChuPin ORDER BY C_ID LIMIT 10"), {},
                 [this](const QSqlQuery &q) {
                     // The three dish lists are filled together and read with one index, so they
                     // must keep the same order and length.
                     m_dishIds << q.value(0).toLongLong();
                     m_dishCodes << q.value(1).toString();
                     m_dishNames << q.value(2).toString();
                 });
    if (m_tables.size() < 3 || m_dishIds.size() < 10) {
        m_error = QStringLiteral("fewer than 3 tables or 10 dishes");
        return;
    }
    const auto have = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_Order"));
    // Half of 365 * 100, that is 18250 rows, already counts as a full table, and nothing is added.
    // Below that the whole 36500 are inserted.
    if (!have || have->toInt() >= kYearDays * kPerDay / 2)
        return;
    // A year of reservations around today, 1 to 3 tables each, in large statements.
    zq::Transaction tx(m_db);
    // Starts 335 days back, so the 365 days end 29 days after today and the table holds past and
    // coming reservations.
    const QDate first = m_clock.today().addDays(-kYearDays + 30);
    for (int d = 0; d < kYearDays; ++d) {
        const QDate day = first.addDays(d);
        QString sql = QStringLiteral("INSERT INTO C_Order (CNo, CName, MNum, RNum, ODate, DDate, Status, isFinish, "
                                     "DPay) VALUES ");
        QVariantList values;
        // One statement per day: 100 rows of 9 placeholders, so 900 bound values, in the order of
        // the column list.
        for (int k = 0; k < kPerDay; ++k) {
            if (k)
                sql += QLatin1Char(',');
            sql += QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const bool past = day < m_clock.today();
            // The values vary with k so the rows differ. For k = 7: number ending in -007, MNum 4
            // + 7 = 11, RNum 1 + 1 = 2, arrival at 18:45, DPay 0; on a past day also Status 3 and
            // isFinish 1.
            values << QStringLiteral("BY%1-%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(k, 3, 10, QLatin1Char('0'))
                   << QStringLiteral("客人%1").arg(k) << 4 + k % 8 << 1 + k % 3
                   << zq::dates::toDb(QDateTime(day.addDays(-3), QTime(10, 0)))
                   << zq::dates::toDb(QDateTime(day, QTime(11 + k % 10, (k % 4) * 15))) << (past ? 3 : 0)
                   << (past && k % 2 ? 1 : 0) << (k % 5 ? 0 : 200);
        }
        if (!m_db.exec(sql, values)) {
            m_error = m_db.lastError();
            return;
        }
    }
    // Three passes give each reservation as many room rows as its RNum: all get the first table,
    // those with 2 or more the second, those with 3 the third. Per day that is 100 + 66 + 33 = 199
    // rows.
    if (!m_db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) SELECT Aut_ID, ?, '' "
                                  "FROM C_Order WHERE CNo LIKE 'BY%'"),
                   {m_tables.at(0)})
        || !m_db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) SELECT Aut_ID, ?, '' "
                                     "FROM C_Order WHERE CNo LIKE 'BY%' AND RNum >= 2"),
                      {m_tables.at(1)})
        || !m_db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) SELECT Aut_ID, ?, '' "
                                     "FROM C_Order WHERE CNo LIKE 'BY%' AND RNum >= 3"),
                      {m_tables.at(2)})) {
        m_error = m_db.lastError();
        return;
    }
    tx.commit();
    m_db.optimize();
}

QString ReservationSaveBench::once(int i, Meter &meter, Sample *sample)
{
    if (!m_error.isEmpty())
        return m_error;
    zq::dinein::Reservation r;
    // The run number, padded to six digits, keeps numbers apart within the same second. The BS
    // prefix keeps these reservations out of the LIKE 'BY%' used in prepare().
    r.CNo = QStringLiteral("BS%1-%2").arg(m_clock.now().toString(QStringLiteral("yyMMddHHmmss"))).arg(i, 6, 10,
                                                                                                      QLatin1Char('0'));
    r.CType = QStringLiteral("订台");
    r.CName = QStringLiteral("王先生");
    r.Tel = QStringLiteral("13800000000");
    r.MNum = 24;
    r.RNum = 3;
    r.ODate = m_clock.now();
    // Arrival moves from tomorrow to 20 days ahead, then starts over: run 19 gives day 20, run 20
    // gives day 1.
    r.DDate = QDateTime(m_clock.today().addDays(1 + i % 20), QTime(18, 30));
    r.DPay = zq::Money::fromInt(500);
    r.operatorName = QStringLiteral("bench");
    for (int t = 0; t < 3; ++t) {
        // Takes three neighbouring tables and wraps round: with 30 tables, run 9 uses indexes 27
        // to 29 and run 10 starts at 0. The minimum of 3 tables checked in prepare() keeps them
        // distinct.
        const QString code = m_tables.at((i * 3 + t) % int(m_tables.size()));
        r.rooms.append({code, code});
    }
    for (int d = 0; d < 10; ++d) {
        zq::dinein::ReservationDish dish;
        dish.B_ChuPinAut_ID = m_dishIds.at(d);
        dish.No = d + 1;
        dish.C_ID = m_dishCodes.at(d);
        dish.C_Name = m_dishNames.at(d);
        dish.Unit = QStringLiteral("例");
        dish.SPrice = zq::Money::fromInt(38);
        dish.Amount = zq::Money::fromInt(3);
        // Written out by hand as 38 * 3; change it together with SPrice or Amount.
        dish.Total = zq::Money::fromInt(114);
        dish.TypeName = QStringLiteral("点单");
        dish.XDate = m_clock.now();
        r.dishes.append(dish);
    }
    r.hosts.append({QStringLiteral("李总"), QString()});
    meter.start();
    const auto res = zq::dinein::Reservations::save(m_db, m_clock, m_options, r);
    *sample = meter.stop();
    return res.ok() ? QString() : (res.error.isEmpty() ? res.messageId() : res.error);
}

} // namespace bench
