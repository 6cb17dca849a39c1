/*
 * Sums up the takings of a period from the database and lists the bills behind them. Run turns the
 * query into one half-open time range, reuses it with the optional cashier condition in a series
 * of statements, and fills a summary with figures, payment ways and bills; the first statement
 * that fails ends it without a result. Bill rows go through billFrom, which leans on LocalTimes to
 * turn date texts into local times cheaply. The filter and heading work on data already in hand,
 * while the shift and cashier lists are separate reads that supply choices for a query.
 */
#include "Takings.h"

#include "Dates.h"
#include "Db.h"
#include "ReadRows.h"

#include <QHash>
#include <QSqlQuery>

namespace zq::dinein {

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kTime = QStringLiteral("HH:mm:ss");

// The cashier part of every statement; the values follow the period's.
QString cashierPart(const TakingsQuery &q, const QString &alias = QString())
{
    // Without a cashier the condition is empty, and withCashier then adds no values, so
    // placeholders and values stay equal in number.
    if (!q.cashier)
        return QString();
    // Two placeholders, id first and name second, in the order withCashier appends them. The
    // alias, such as "X.", goes before both columns where a join needs it.
    return QStringLiteral(" AND (%1GathUID = ? OR %1GathName = ?)").arg(alias);
}

// XFMaster.GathUID is text, C_Order.GathUID a number.
QVariantList withCashier(QVariantList values, const TakingsQuery &q, bool numericId)
{
    if (q.cashier) {
        if (numericId)
            values << q.cashier->userId;
        else
            values << QString::number(q.cashier->userId);
        values << q.cashier->name;
    }
    // Taking and returning the list by value lets calls be nested, as the bill list does for its
    // two SELECTs.
    return values;
}

Money money(const QSqlQuery &q, int column)
{
    return Money::fromDb(q.value(column)); // NULL reads as 0
}

// The local times of a long bill list. Every local QDateTime made from a date
// and a time asks the C library twice for the zone, and each ask stats
// /etc/localtime: that was most of a month's reading. Within a local hour whose
// offset from UTC holds from an hour before to an hour after it, a time is one
// instant at that offset, made with a single ask. Anything else (a change of
// offset near, a text not "yyyy-MM-dd HH:mm:ss", a driver's own QDateTime)
// goes the ordinary way.
class LocalTimes {
public:
    // Fast path by example: "14:23:45" at UTC+8 gives a wall value of 14:23:45 read as UTC. Taking
    // off 1425 seconds leaves the 14:00 key, whose offset is 28800, so the instant is 06:23:45
    // UTC.
    QDateTime read(const QVariant &v)
    {
        if (v.typeId() != QMetaType::QString || v.isNull())
            return dates::fromDb(v);
        const QString text = v.toString();
        const QStringView s(text);
        if (s.size() != 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':' || s[16] != u':')
            return dates::fromDb(v);
        const QDate date(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
        const int h = digits(s, 11, 2), m = digits(s, 14, 2), sec = digits(s, 17, 2);
        if (!date.isValid() || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
            return dates::fromDb(v);
        const QTime time(h, m, sec);
        const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        const std::optional<int> offset = offsetOfHour(date, h, wall - (m * 60 + sec) * 1000);
        if (offset) {
            const QDateTime dt = QDateTime::fromMSecsSinceEpoch(wall - qint64(*offset) * 1000, Qt::LocalTime);
            // The result must read back as the same date and time; otherwise the ordinary
            // constructor below decides.
            if (dt.date() == date && dt.time() == time)
                return dt;
        }
        return QDateTime(date, time);
    }

private:
    // Reads a fixed-width number. A character that is not a digit gives -1, which fails the lower
    // bounds read sets for hour, minute and second.
    static int digits(QStringView s, qsizetype pos, int count)
    {
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = s[pos + i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    }

    // The hour's offset in seconds, or none when it changes near the hour.
    std::optional<int> offsetOfHour(QDate date, int hour, qint64 wallHour)
    {
        // A stored empty optional is also a hit: it records that this hour must go the ordinary
        // way, so the zone is not probed again for it.
        const auto it = m_hours.constFind(wallHour);
        if (it != m_hours.constEnd())
            return *it;
        std::optional<int> offset;
        const QDateTime start(date, QTime(hour, 0));
        // An hour skipped by a clock change has no such start, so it comes back invalid or shifted
        // and gets no offset.
        if (start.isValid() && start.time() == QTime(hour, 0)) {
            const qint64 utc = start.toMSecsSinceEpoch();
            const int off = start.offsetFromUtc();
            const auto offsetAt = [](qint64 ms) {
                return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
            };
            // The probes lie one hour before the start and one hour after the end: for 14:00 they
            // are 13:00 and 16:00. All three offsets must agree before the hour counts as steady.
            if (wallHour - qint64(off) * 1000 == utc && offsetAt(utc - 3600 * 1000) == off
                && offsetAt(utc + 2 * 3600 * 1000) == off)
                offset = off;
        }
        m_hours.insert(wallHour, offset);
        return offset;
    }

    // Grows by one entry per distinct hour met, so many bills in the same hour share one set of
    // probes.
    QHash<qint64, std::optional<int>> m_hours; // by the hour's wall clock read as UTC
};

// Reads by position: the order here must match kBillColumns one for one, and a column added in the
// middle of one must be added at the same place in the other. Each c++ stands in its own
// statement, which fixes the order of the reads.
TakingsBill billFrom(const QSqlQuery &q, LocalTimes &times)
{
    TakingsBill b;
    int c = 0;
    b.id = q.value(c++).toLongLong();
    b.finished = q.value(c++).toInt() != 0;
    b.manualNo = q.value(c++).toString();
    b.opened = times.read(q.value(c++));
    b.xfTotal = money(q, c++);
    b.total = money(q, c++);
    b.paidAt = times.read(q.value(c++));
    b.gathTotal = money(q, c++);
    b.noGath = money(q, c++);
    b.change = money(q, c++);
    b.billNo = q.value(c++).toString();
    b.charged = q.value(c++).toInt() != 0;
    b.pay = money(q, c++);
    b.serverMoney = money(q, c++);
    b.teaMoney = money(q, c++);
    b.jgMoney = money(q, c++);
    b.zdxfMoney = money(q, c++);
    b.roomTotal = money(q, c++);
    b.freeTea = q.value(c++).toInt() != 0;
    b.freeServer = q.value(c++).toInt() != 0;
    b.freeJG = q.value(c++).toInt() != 0;
    b.freeZDXF = q.value(c++).toInt() != 0;
    b.gathRemark = q.value(c++).toString();
    b.tableCode = q.value(c++).toString();
    b.kType = q.value(c++).toInt();
    b.changeMode = q.value(c++).toInt();
    return b;
}

const QString kBillColumns = QStringLiteral(
    "Aut_ID, isFinish, X_ID, X_Date, XFTotal, Total, GathDate, GathTotal, NoGath, Return, BNo, isGD, Pay,"
    " ServerMoney, TeaMoney, JGMoney, ZDXFMoney, RoomTotal, isMTea, isMServer, isMJG, isMZDXF, GathRemark, R_ID,"
    " KType, iGathType");

} // namespace

QVariantMap TakingsFigures::reportVariables() const
{
    // Amounts go in as plain text, while the three counts stay numbers.
    auto m = [](const Money &v) { return v.toPlainString(); };
    return {
        {QStringLiteral("label1"), allBills},      {QStringLiteral("label2"), closedBills},
        {QStringLiteral("label3"), openBills},     {QStringLiteral("label4"), m(deposits)},
        {QStringLiteral("label5"), m(closedTotal)}, {QStringLiteral("label6"), m(openTotal)},
        {QStringLiteral("label7"), m(chargedTotal)}, {QStringLiteral("label8"), m(tips)},
        {QStringLiteral("label9"), m(givenUp)},    {QStringLiteral("label10"), m(voided)},
        {QStringLiteral("label11"), m(takings)},
    };
}

std::optional<TakingsSummary> Takings::Run(Db &db, const TakingsQuery &query, QString *error)
{
    // Puts the table name before the database's last error and returns the empty result. A caller
    // that passed no error pointer still gets the empty result.
    auto fail = [&](const QString &what) -> std::optional<TakingsSummary> {
        if (error)
            *error = what + QStringLiteral(": ") + db.lastError();
        return std::nullopt;
    };
    // Whole seconds; the end's own second counts.
    const QDateTime from = QDateTime(query.from.date(), QTime(query.from.time().hour(), query.from.time().minute(),
                                                              query.from.time().second()));
    const QDateTime toSecond = QDateTime(query.to.date(), QTime(query.to.time().hour(), query.to.time().minute(),
                                                                query.to.time().second()));
    // The upper bound is exclusive and one second past the end: an end of 23:59:59 becomes "before
    // 00:00:00 of the next day", so anything within that last second still counts.
    const QVariantList period{dates::toDb(from), dates::toDb(toSecond.addSecs(1))};
    const QString who = cashierPart(query);
    TakingsSummary s;
    TakingsFigures &f = s.figures;

    // Everything paid in the period, in one pass over its bills.
    Money changeGiven;
    {
        QSqlQuery q = db.newQuery();
        // Put in for each %1, so the closed-bill figures share one condition. The charged and
        // voided sums have their own, as a voided bill has KType 1 and could not meet this one.
        const QString closed = QStringLiteral("KType = 0 AND isFinish = 1");
        if (!db.exec(QStringLiteral("SELECT"
                                    " COALESCE(SUM(CASE WHEN %1 THEN 1 ELSE 0 END), 0),"
                                    " COALESCE(SUM(CASE WHEN %1 THEN Total END), 0),"
                                    " COALESCE(SUM(CASE WHEN %1 THEN GathTotal - Return END), 0),"
                                    " COALESCE(SUM(CASE WHEN %1 THEN NoGath END), 0),"
                                    " COALESCE(SUM(CASE WHEN %1 AND iGathType = 2 THEN Return END), 0),"
                                    " COALESCE(SUM(CASE WHEN %1 AND iGathType <> 2 THEN Return END), 0),"
                                    " COALESCE(SUM(CASE WHEN KType = 0 AND isGD = 1 THEN Total END), 0),"
                                    " COALESCE(SUM(CASE WHEN KType = 1 THEN Total END), 0)"
                                    " FROM XFMaster WHERE GathDate >= ? AND GathDate < ?")
                         .arg(closed)
                         + who,
                     withCashier(period, query, false), &q)
            || !q.next())
            return fail(QStringLiteral("XFMaster"));
        f.closedBills = q.value(0).toInt();
        f.closedTotal = money(q, 1);
        const Money received = money(q, 2);
        f.givenUp = money(q, 3);
        f.tips = money(q, 4);
        changeGiven = money(q, 5);
        f.chargedTotal = money(q, 6);
        f.voided = money(q, 7);
        f.takings = received;
    }
    // Open bills by their opening time.
    {
        // Selected by X_Date rather than GathDate, since an open bill is counted by when it was
        // opened.
        QSqlQuery q = db.newQuery();
        if (!db.exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(Total), 0) FROM XFMaster"
                                    " WHERE X_Date >= ? AND X_Date < ? AND KType = 0 AND isFinish = 0")
                         + who,
                     withCashier(period, query, false), &q)
            || !q.next())
            return fail(QStringLiteral("XFMaster"));
        f.openBills = q.value(0).toInt();
        f.openTotal = money(q, 1);
    }
    // Deposits taken, refunds (IOType -1) counted against them.
    {
        // A missing IOType counts as a deposit taken: 200 with no type and a refund of 50 with -1
        // sum to 150. GathUID is a number in this table, hence the true passed to withCashier.
        QSqlQuery q = db.newQuery();
        if (!db.exec(QStringLiteral("SELECT COALESCE(SUM(COALESCE(IOType, 1) * DPay), 0) FROM C_Order"
                                    " WHERE ODate >= ? AND ODate < ?")
                         + who,
                     withCashier(period, query, true), &q)
            || !q.next())
            return fail(QStringLiteral("C_Order"));
        f.deposits = money(q, 0);
    }
    f.allBills = f.closedBills + f.openBills;
    // The received sum already has every Return taken off, so tips are added back. With 100 handed
    // over on a bill of 95, the 5 kept as a tip gives 95 + 5 = 100; handed back as change, it
    // leaves 95.
    f.takings = f.takings + f.tips + f.deposits;

    // The payment ways of the same closed bills.
    const auto ways = readRows<TakingsPayment>(
        db,
        QStringLiteral("SELECT P.P_ID, P.PName, P.Rate, COALESCE(SUM(P.YTotal), 0), COALESCE(SUM(P.PTotal), 0)"
                       " FROM XFMaster X INNER JOIN XFPayList P ON P.XFMasterAut_ID = X.Aut_ID"
                       " WHERE X.GathDate >= ? AND X.GathDate < ? AND X.KType = 0 AND X.isFinish <> 0")
            + cashierPart(query, QStringLiteral("X."))
            + QStringLiteral(" AND P.PTotal > 0 GROUP BY P.P_ID, P.PName, P.Rate ORDER BY P.P_ID, P.PName"),
        withCashier(period, query, false), error, [](const QSqlQuery &q) {
            TakingsPayment p;
            p.wayId = q.value(0).toString();
            p.name = q.value(1).toString();
            p.rate = money(q, 2);
            p.yTotal = money(q, 3);
            p.pTotal = money(q, 4);
            return p;
        });
    if (!ways) {
        if (error)
            *error = QStringLiteral("XFPayList: ") + *error;
        return std::nullopt;
    }
    s.payments = *ways;
    // The change handed back left the drawer from the first way.
    if (!s.payments.isEmpty()) {
        // The first entry is the lowest P_ID because the query sorts by it; changing that ORDER BY
        // would move the deduction to another way.
        s.payments.first().yTotal = s.payments.first().yTotal - changeGiven;
        s.payments.first().pTotal = s.payments.first().pTotal - changeGiven;
    }

    // The bills paid in the period, then those opened in it and never paid.
    const auto bills = readRows<TakingsBill>(
        db,
        QStringLiteral("SELECT %1 FROM XFMaster WHERE GathDate >= ? AND GathDate < ?%2"
                       " UNION ALL SELECT %1 FROM XFMaster WHERE X_Date >= ? AND X_Date < ? AND GathDate IS NULL%2"
                       " ORDER BY 4, 1")
            .arg(kBillColumns, who),
        withCashier(withCashier(period, query, false) + period, query, false), error,
        [times = LocalTimes()](const QSqlQuery &q) mutable { return billFrom(q, times); });
    // The two SELECTs cannot return the same bill, as one needs a GathDate in the period and the
    // other needs it NULL, so UNION ALL adds no duplicates. ORDER BY 4, 1 means X_Date, then
    // Aut_ID, by position in kBillColumns. With a cashier eight values are bound, four per SELECT;
    // without one, four in all.
    if (!bills) {
        if (error)
            *error = QStringLiteral("XFMaster: ") + *error;
        return std::nullopt;
    }
    s.bills = *bills;
    return s;
}

// Filters overlap, since each looks at its own field: a finished bill with changeMode 2 matches
// All, Closed and Tip.
bool Takings::Matches(const TakingsBill &b, BillFilter filter)
{
    switch (filter) {
    case BillFilter::All: return true;
    case BillFilter::Closed: return b.finished;
    case BillFilter::Open: return !b.finished;
    case BillFilter::Charged: return b.charged;
    case BillFilter::Voided: return b.kType == 1;
    case BillFilter::Tip: return b.changeMode == 2;
    // Leaves the switch for the final return, which accepts every bill whose changeMode is not 2,
    // including the default 0.
    case BillFilter::Change: break;
    }
    return b.changeMode != 2;
}

// Keeps the order of the given list and leaves that list unchanged.
QList<TakingsBill> Takings::Filter(const QList<TakingsBill> &bills, BillFilter filter)
{
    QList<TakingsBill> out;
    for (const TakingsBill &b : bills)
        if (Matches(b, filter))
            out << b;
    return out;
}

QString Takings::Heading(const TakingsQuery &q)
{
    // The text ends in a space even without a cashier, so the cashier's part can be joined on
    // directly.
    QString h = QStringLiteral("日期:[") + q.from.date().toString(kDay) + QStringLiteral("]到[")
        + q.to.date().toString(kDay) + QStringLiteral("] 时间:") + q.from.time().toString(kTime)
        + QStringLiteral("--") + q.to.time().toString(kTime) + QStringLiteral(" ");
    if (q.cashier)
        h += QStringLiteral("收银员:") + q.cashier->name;
    return h;
}

std::optional<QList<TakingsShift>> Takings::Shifts(Db &db, QString *error)
{
    return readRows<TakingsShift>(
        db, QStringLiteral("SELECT Aut_ID, B_Name, BeginDate, EndDate, B_Type FROM B_BC ORDER BY Aut_ID"), {}, error,
        [](const QSqlQuery &q) {
            TakingsShift s;
            s.id = q.value(0).toInt();
            s.name = q.value(1).toString();
            // Only the time of day is kept from the stored value; its date plays no part in the
            // shift.
            const QTime b = dates::fromDb(q.value(2)).time();
            const QTime e = dates::fromDb(q.value(3)).time();
            // Shown to the minute.
            s.begin = b.isValid() ? QTime(b.hour(), b.minute()) : QTime(0, 0);
            // A time that cannot be read becomes midnight, and seconds are dropped, so 09:30:45
            // shows as 09:30.
            s.end = e.isValid() ? QTime(e.hour(), e.minute()) : QTime(0, 0);
            // Spaces around the text are ignored; any other value, or none, means the shift ends
            // on the same day.
            s.nextDay = q.value(4).toString().trimmed() == QStringLiteral("次日");
            return s;
        });
}

std::optional<QList<TakingsCashier>> Takings::Cashiers(Db &db, QString *error)
{
    return readRows<TakingsCashier>(db, QStringLiteral("SELECT U_ID, UName FROM B_User ORDER BY U_ID"), {}, error,
                                    [](const QSqlQuery &q) {
                                        // The id and name pair is what TakingsQuery::cashier
                                        // holds, so a chosen entry can be put into a query as it
                                        // is.
                                        return TakingsCashier{q.value(0).toLongLong(), q.value(1).toString()};
                                    });
}

} // namespace zq::dinein
