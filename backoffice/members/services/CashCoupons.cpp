/*
 * Reads and writes the coupon rows of B_Ticket for hand entry, numbered series and distribution,
 * and filters loaded rows in memory. The lists come from select, which fixes the column order and
 * sorts by Aut_ID. Each writer opens a Transaction, leaves through refused or dbFailed on trouble
 * and sets ok only after the commit, so an early return stores nothing. newCoupon draws a number
 * but inserts no coupon; save does that when it meets an id of 0.
 */
#include "CashCoupons.h"

#include "BillNumbers.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSet>
#include <QSqlQuery>

#include <limits>

namespace zq::members {

namespace {

const QString kMsgNotNumber = QStringLiteral("1091");
const QString kMsgAmount = QStringLiteral("1092");
const QString kMsgNumberTaken = QStringLiteral("1920");

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// select reads these columns by position, so a column added or moved here must be matched in its
// reader.
const QString kSelect = QStringLiteral("SELECT Aut_ID, TID, TName, Money, BeginDate, EndDate, isUse, UseDate, isOver, "
                                       "isFH, FHDate, Remark FROM B_Ticket");

// The where text is joined straight onto the statement and nothing is bound, so it must be fixed
// SQL beginning with a space. Null means the query failed; an empty list means no row matched.
std::optional<QList<CouponRecord>> select(Db &db, const QString &where, QString *error)
{
    QList<CouponRecord> rows;
    if (!db.eachRow(kSelect + where + QStringLiteral(" ORDER BY Aut_ID"), {}, [&rows](const QSqlQuery &q) {
            CouponRecord c;
            c.id = q.value(0).toLongLong();
            c.number = q.value(1).toString();
            c.title = q.value(2).toString();
            c.money = Money::fromDb(q.value(3));
            c.beginDate = dates::dateFromDb(q.value(4));
            c.endDate = dates::dateFromDb(q.value(5));
            c.isUse = q.value(6).toInt() != 0;
            c.useDate = dates::fromDb(q.value(7));
            c.isOver = q.value(8).toInt() != 0;
            c.isFH = q.value(9).toInt() != 0;
            c.fhDate = dates::fromDb(q.value(10));
            c.remark = q.value(11).toString();
            rows << c;
        })) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    return rows;
}

CashCoupons::Result refused(const QString &messageId, const QString &number = QString())
{
    CashCoupons::Result r;
    r.messageId = messageId;
    r.number = number;
    return r;
}

CashCoupons::Result dbFailed(Db &db)
{
    CashCoupons::Result r;
    r.error = db.lastError();
    return r;
}

// True when another row than `self` already has this number.
std::optional<bool> numberTaken(Db &db, const QString &number, qint64 self)
{
    // Leaving out the row's own id lets a coupon be saved again under its present number. Null
    // means the query failed, and callers must keep that apart from "not taken".
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = ? AND Aut_ID <> ?"),
                             {number, self});
    if (!n)
        return std::nullopt;
    return n->toInt() > 0;
}

// Text columns are NOT NULL: an untouched box is stored empty.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// A sign is accepted, so "-5" is a number here. Empty text, decimals and values beyond 64 bits
// give null.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace

std::optional<QList<CouponRecord>> CashCoupons::load(Db &db, List list, QString *error)
{
    switch (list) {
    case List::Distributed:
        return select(db, QStringLiteral(" WHERE isFH = 1"), error);
    case List::NotDistributed:
        return select(db, QStringLiteral(" WHERE isFH = 0"), error);
    case List::All:
        break;
    }
    return select(db, QString(), error);
}

std::optional<QList<CouponRecord>> CashCoupons::available(Db &db, QString *error)
{
    return select(db, QStringLiteral(" WHERE isFH = 0 AND isOver = 0"), error);
}

CouponRecord CashCoupons::newCoupon(Db &db, const Clock &clock, const QString &operatorId, QString *error)
{
    CouponRecord c;
    c.beginDate = clock.today();
    c.endDate = c.beginDate.addDays(30);
    c.changed = true;
    const auto number = core::BillNumbers::NextBillNumber(db, clock, QStringLiteral("B_Ticket"),
                                                          QStringLiteral("TID"), 0, operatorId);
    // Without a number the coupon is still returned, with its dates set and the number empty, so
    // the error text is what tells the caller. On success that text is cleared.
    if (number.ok)
        c.number = number.number;
    setError(error, number.ok ? QString() : number.error);
    return c;
}

CashCoupons::Result CashCoupons::save(Db &db, QList<CouponRecord> &rows, const QList<qint64> &deleted)
{
    // Checks that need no database first, so a refusal costs nothing.
    QSet<QString> seen;
    // Only rows about to be written, new or changed, are held to the amount rule; an untouched
    // stored row cannot block the save.
    for (const auto &c : std::as_const(rows)) {
        if (c.id != 0 && !c.changed)
            continue;
        if (c.money <= Money())
            return refused(kMsgAmount, c.number);
    }
    // Unchanged rows are included here, because a changed row may clash with one of them. Empty
    // numbers are exempt and may repeat.
    for (const auto &c : std::as_const(rows)) {
        if (c.number.isEmpty())
            continue;
        if (seen.contains(c.number))
            return refused(kMsgNumberTaken, c.number);
        seen.insert(c.number);
    }

    Transaction tx(db);
    if (!tx.isActive())
        return dbFailed(db);
    // Deletes go first, so a number freed by a deleted coupon can be given to another row in the
    // same save.
    for (qint64 id : deleted)
        if (!db.exec(QStringLiteral("DELETE FROM B_Ticket WHERE Aut_ID = ?"), {id}))
            return dbFailed(db);
    Result r;
    // New ids wait here, keyed by row index, because the caller's rows must stay as they were if a
    // later row fails.
    QHash<int, qint64> newIds;
    for (int i = 0; i < rows.size(); ++i) {
        const CouponRecord &c = rows.at(i);
        if (c.id != 0 && !c.changed)
            continue;
        if (!c.number.isEmpty()) {
            // Asked just before the row is written, so it also sees the deletes and the rows
            // written earlier in this transaction. It catches numbers held by coupons that are not
            // in the caller's list.
            const auto taken = numberTaken(db, c.number, c.id);
            if (!taken)
                return dbFailed(db);
            if (*taken)
                return refused(kMsgNumberTaken, c.number);
        }
        // The order serves both statements below; the UPDATE appends the id as a tenth value for
        // its WHERE. isUse and UseDate are left out, so a save never alters whether a coupon was
        // used.
        const QVariantList v{text(c.number),
                             text(c.title),
                             c.money.toDb(),
                             dates::toDb(c.beginDate),
                             dates::toDb(c.endDate),
                             c.isOver ? 1 : 0,
                             c.isFH ? 1 : 0,
                             dates::toDb(c.fhDate),
                             text(c.remark)};
        if (c.id == 0) {
            const auto id = db.scalar(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, "
                                                     "isOver, isFH, FHDate, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                                     "?) RETURNING Aut_ID"),
                                      v);
            if (!id || id->isNull())
                return dbFailed(db);
            newIds.insert(i, id->toLongLong());
        } else if (!db.exec(QStringLiteral("UPDATE B_Ticket SET TID = ?, TName = ?, Money = ?, BeginDate = ?, "
                                           "EndDate = ?, isOver = ?, isFH = ?, FHDate = ?, Remark = ? WHERE Aut_ID = ?"),
                            QVariantList(v) << c.id)) {
            return dbFailed(db);
        }
        ++r.written;
    }
    if (!tx.commit())
        return dbFailed(db);
    // Only now are the ids certain. Setting them and clearing the changed flags makes the next
    // save treat these rows as stored and skip them until they are edited.
    for (auto it = newIds.cbegin(); it != newIds.cend(); ++it)
        rows[it.key()].id = it.value();
    for (auto &c : rows)
        c.changed = false;
    r.ok = true;
    return r;
}

namespace {

// prefix + n, zero-filled to width characters; a longer number is not cut.
QString seriesNumber(const QString &prefix, int width, qint64 n)
{
    // The sign comes before the zeros and counts toward the width: -5 at width 3 becomes "-05".
    if (n < 0)
        return prefix + QLatin1Char('-') + QString::number(-n).rightJustified(width - 1, QLatin1Char('0'));
    return prefix + QString::number(n).rightJustified(width, QLatin1Char('0'));
}

} // namespace

std::optional<QStringList> CashCoupons::seriesNumbers(const QString &prefix, const QString &start, const QString &end)
{
    const auto from = wholeNumber(start);
    const auto to = wholeNumber(end);
    if (!from || !to)
        return std::nullopt;
    // The end text sets the width: prefix "A" from "8" to "010" gives A008, A009, A010. A start
    // above the end gives an empty list, not null.
    const int width = int(end.trimmed().size());
    QStringList numbers;
    for (qint64 n = *from; n <= *to; ++n)
        numbers << seriesNumber(prefix, width, n);
    return numbers;
}

CashCoupons::Result CashCoupons::generate(Db &db, const SeriesRequest &request,
                                          const std::function<bool(int, int)> &progress)
{
    const auto from = wholeNumber(request.start);
    const auto to = wholeNumber(request.end);
    if (!from || !to)
        return refused(kMsgNotNumber);
    const auto amount = Money::parse(request.amount.trimmed());
    if (!amount || *amount <= Money())
        return refused(kMsgAmount);
    const int width = int(request.end.trimmed().size());
    // Both ends are included, so 8 to 10 counts 3. A start above the end counts 0, and the run
    // then succeeds with nothing written. The total has to fit an int because progress and written
    // use one.
    const qint64 count = *to >= *from ? *to - *from + 1 : 0;
    if (count > std::numeric_limits<int>::max())
        return refused(kMsgNotNumber);
    const int total = int(count);

    Transaction tx(db);
    if (!tx.isActive())
        return dbFailed(db);
    Result r;
    for (qint64 n = *from; n <= *to; ++n) {
        // Asked before each row with the number already written: a series of three reports 0, 1
        // and 2 here, and 3 after the loop.
        if (progress && !progress(r.written, total)) {
            Result c; // cancelled: the guard takes back every row
            c.cancelled = true;
            return c;
        }
        const QString number = seriesNumber(request.prefix, width, n);
        // Id 0 stands for a row not yet stored. One taken number ends the run, and the coupons
        // inserted before it are undone as well.
        const auto taken = numberTaken(db, number, 0);
        if (!taken)
            return dbFailed(db);
        if (*taken)
            return refused(kMsgNumberTaken, number);
        // The columns not named here, such as isFH and isOver, take their database defaults.
        if (!db.exec(QStringLiteral("INSERT INTO B_Ticket (TID, TName, Money, BeginDate, EndDate, Remark) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {number, text(request.title), amount->toDb(), dates::toDb(request.beginDate),
                      dates::toDb(request.endDate), text(request.remark)}))
            return dbFailed(db);
        ++r.written;
    }
    // The last report comes before the commit, so a false answer still cancels the whole series
    // even though every row has been inserted.
    if (progress && !progress(r.written, total)) {
        Result c;
        c.cancelled = true;
        return c;
    }
    if (!tx.commit())
        return dbFailed(db);
    r.ok = true;
    return r;
}

CashCoupons::Result CashCoupons::distribute(Db &db, const Clock &clock, const QList<qint64> &ids)
{
    Transaction tx(db);
    if (!tx.isActive())
        return dbFailed(db);
    Result r;
    // Read once, so all coupons handed out together carry the same FHDate. The written count below
    // is one per id.
    const QVariant now = dates::toDb(clock.now());
    for (qint64 id : ids) {
        if (!db.exec(QStringLiteral("UPDATE B_Ticket SET isFH = 1, FHDate = ? WHERE Aut_ID = ?"), {now, id}))
            return dbFailed(db);
        ++r.written;
    }
    if (!tx.commit())
        return dbFailed(db);
    r.ok = true;
    return r;
}

bool CashCoupons::matches(const CouponRecord &c, const CouponSearch &s)
{
    // Once a date limit is set, a coupon without that date does not match, rather than passing as
    // unlimited.
    if (s.beginBy.isValid() && !(c.beginDate.isValid() && c.beginDate <= s.beginBy))
        return false;
    if (s.endFrom.isValid() && !(c.endDate.isValid() && c.endDate >= s.endFrom))
        return false;
    if (!s.number.isEmpty() && !c.number.contains(s.number, Qt::CaseInsensitive))
        return false;
    if (!s.title.isEmpty() && !c.title.contains(s.title, Qt::CaseInsensitive))
        return false;
    if (!s.amount.isZero() && c.money != s.amount)
        return false;
    // Both flags must be equal, not merely allowed: a default search finds only coupons that are
    // neither void nor used.
    return c.isOver == s.isOver && c.isUse == s.isUse;
}

QList<CouponRecord> CashCoupons::withPrefix(const QList<CouponRecord> &rows, const QString &prefix)
{
    // Keeps the order of the rows given and does not check their state, so the caller passes the
    // list to choose from, such as the one from available. An empty prefix keeps every row.
    QList<CouponRecord> out;
    for (const auto &c : rows)
        if (prefix.isEmpty() || c.number.startsWith(prefix, Qt::CaseInsensitive))
            out << c;
    return out;
}

} // namespace zq::members
