/*
 * Loads, edits and stores the daily specials of B_MRTJ for a caller that holds them as a list of
 * rows. load fills that list, findDish supplies the dish that chooseDish and chooseUnit copy onto
 * a row, and save writes the list back in one transaction. Nothing is kept here between calls: the
 * state lives in the caller's rows, where id 0 means insert and the changed mark means update. The
 * column list, readRow, values and the two write statements in save share one column order, so a
 * new column has to go into all of them.
 */
#include "DailySpecials.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>

namespace zq::members {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// readRow picks these up by position: Week1 is index 12, isDiscount 19 and Memo 20. A column
// inserted in the middle shifts every index after it.
const QString kColumns = QStringLiteral(
    "Aut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, EndDate, BeginTime, EndTime, isForever, "
    "Week1, Week2, Week3, Week4, Week5, Week6, Week7, isDiscount, Memo");

// Leaves changed at its default false, so a row just loaded is skipped by save until something
// marks it.
DailySpecialRow readRow(const QSqlQuery &q)
{
    DailySpecialRow r;
    r.id = q.value(0).toLongLong();
    r.dishId = q.value(1).toLongLong();
    r.code = q.value(2).toString();
    r.name = q.value(3).toString();
    r.unit = q.value(4).toString();
    r.sPrice = Money::fromDb(q.value(5));
    r.tPrice = Money::fromDb(q.value(6));
    r.beginDate = dates::dateFromDb(q.value(7));
    r.endDate = dates::dateFromDb(q.value(8));
    r.beginTime = dates::fromDb(q.value(9)).time();
    r.endTime = dates::fromDb(q.value(10)).time();
    r.isForever = q.value(11).toInt() != 0;
    // Index 0 is Week1 (column 12, Monday) and index 6 is Week7 (column 18, Sunday).
    for (int i = 0; i < 7; ++i)
        r.weeks[size_t(i)] = q.value(12 + i).toInt() != 0;
    r.isDiscount = q.value(19).toInt() != 0;
    r.memo = q.value(20).toString();
    return r;
}

// Times of day on day zero, the way the readers take them.
QVariant timeValue(const QTime &t)
{
    // Milliseconds are dropped, so 06:00 is stored as day zero 06:00:00. An invalid time becomes a
    // null value instead of midnight, which would be a real time of day.
    return t.isValid() ? dates::toDb(QDateTime(DailySpecials::dayZero(), QTime(t.hour(), t.minute(), t.second())))
                       : QVariant(QMetaType(QMetaType::QString));
}

// Text columns are NOT NULL: an untouched box is stored empty.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Gives 20 values in the column order of both the INSERT and the UPDATE in save. The id is not
// among them; the UPDATE appends it as the 21st for its WHERE.
QVariantList values(const DailySpecialRow &r)
{
    // A row with no dish stores NULL, not 0. readRow turns NULL back into 0, so the round trip
    // keeps the meaning.
    QVariantList v{r.dishId ? QVariant(r.dishId) : QVariant(QMetaType(QMetaType::LongLong)),
                   text(r.code),
                   text(r.name),
                   text(r.unit),
                   r.sPrice.toDb(),
                   r.tPrice.toDb(),
                   dates::toDb(r.beginDate),
                   dates::toDb(r.endDate),
                   timeValue(r.beginTime),
                   timeValue(r.endTime),
                   r.isForever ? 1 : 0};
    for (bool w : r.weeks)
        v << (w ? 1 : 0);
    v << (r.isDiscount ? 1 : 0) << text(r.memo);
    return v;
}

} // namespace

// The row has no dish, code or unit yet. Its id 0 is what makes save insert it.
DailySpecialRow DailySpecials::newRow(const Clock &clock)
{
    DailySpecialRow r;
    const QDate today = clock.today();
    r.beginDate = today;
    r.endDate = today.addDays(7);
    r.beginTime = QTime(6, 0);
    r.endTime = QTime(23, 59);
    r.changed = true;
    return r;
}

// Valid and Invalid do not add up to All: a row in force that ended before ref, or one switched
// off that still runs on ref, shows only under All. A special ending on ref itself counts as
// Valid. On success error is left as it was, unlike in findDish.
std::optional<QList<DailySpecialRow>> DailySpecials::load(Db &db, List list, const QDate &ref, QString *error)
{
    QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM B_MRTJ");
    QVariantList params;
    const QString endDate = db.dialect().datePart(QStringLiteral("EndDate"));
    if (list == List::Valid) {
        sql += QStringLiteral(" WHERE isForever = 1 AND ") + endDate + QStringLiteral(" >= ?");
        params << dates::toDbText(ref);
    } else if (list == List::Invalid) {
        sql += QStringLiteral(" WHERE isForever = 0 AND ") + endDate + QStringLiteral(" < ?");
        params << dates::toDbText(ref);
    }
    sql += QStringLiteral(" ORDER BY Aut_ID");
    QList<DailySpecialRow> rows;
    if (!db.eachRow(sql, params, [&rows](const QSqlQuery &q) { rows << readRow(q); })) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    return rows;
}

// Returns nullopt both for a database failure and when no dish, or more than one, has the code.
// error tells them apart: it is cleared first and filled only on a failure.
std::optional<DishUnits> DailySpecials::findDish(Db &db, const QString &code, QString *error)
{
    setError(error, QString());
    QList<DishUnits> found;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3 "
                                   "FROM B_ChuPin WHERE C_ID = ?"),
                    {code}, [&found](const QSqlQuery &q) {
                        DishUnits d;
                        d.id = q.value(0).toLongLong();
                        d.code = q.value(1).toString();
                        d.name = q.value(2).toString();
                        for (int i = 0; i < 3; ++i) {
                            d.units[size_t(i)] = q.value(3 + i).toString();
                            // Unit i sits in column 3 + i and its price in column 6 + i, so Unit3
                            // (5) pairs with UPrice3 (8).
                            d.prices[size_t(i)] = Money::fromDb(q.value(6 + i));
                        }
                        found << d;
                    })) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

// Blank units are left out, so a position in this list is not an index into dish.units. With units
// "a", "", "b" the entry at 1 is units[2]; look prices up by name through unitPrice.
QStringList DailySpecials::unitList(const DishUnits &dish)
{
    QStringList list;
    for (const QString &u : dish.units)
        if (!u.isEmpty())
            list << u;
    return list;
}

Money DailySpecials::unitPrice(const DishUnits &dish, const QString &unit)
{
    Money price;
    // The empty check keeps an empty unit name from matching an unused slot and taking its price.
    // There is no break, so when units 1 and 3 share a name, price 3 is returned.
    for (size_t i = 0; i < 3; ++i)
        if (!unit.isEmpty() && dish.units[i] == unit)
            price = dish.prices[i];
    return price;
}

// Marks the row changed even when the same dish is chosen again. tPrice, the dates and the
// weekdays keep their values.
void DailySpecials::chooseDish(DailySpecialRow &row, const DishUnits &dish)
{
    row.code = dish.code;
    row.name = dish.name;
    row.dishId = dish.id;
    row.unit = dish.units[0];
    row.sPrice = dish.prices[0];
    row.changed = true;
}

void DailySpecials::chooseUnit(DailySpecialRow &row, const DishUnits &dish, const QString &unit)
{
    if (row.unit != unit) {
        row.unit = unit;
        row.changed = true;
    }
    // Compared even when the unit stayed the same, so choosing it again picks up a price the dish
    // has changed since. A unit the dish does not have sets sPrice to 0.
    const Money price = unitPrice(dish, unit);
    if (row.sPrice != price) {
        row.sPrice = price;
        row.changed = true;
    }
}

// Deletes first, then walks the rows in order. An early return leaves tx uncommitted and rows
// untouched, so the caller can try again with the same list.
bool DailySpecials::save(Db &db, QList<DailySpecialRow> &rows, const QList<qint64> &deleted, QString *error)
{
    setError(error, QString());
    Transaction tx(db);
    auto fail = [&] {
        setError(error, db.lastError());
        return false;
    };
    if (!tx.isActive())
        return fail();
    for (qint64 id : deleted)
        if (!db.exec(QStringLiteral("DELETE FROM B_MRTJ WHERE Aut_ID = ?"), {id}))
            return fail();
    // New ids wait here by row position until the commit. Written straight into rows, they would
    // survive a failed save, and the next try would update rows that do not exist.
    QHash<int, qint64> newIds;
    for (int i = 0; i < rows.size(); ++i) {
        const DailySpecialRow &r = rows.at(i);
        // Tested before changed, so an unsaved row is inserted whatever its mark says.
        if (r.id == 0) {
            const auto id = db.scalar(
                QStringLiteral("INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, "
                               "EndDate, BeginTime, EndTime, isForever, Week1, Week2, Week3, Week4, Week5, Week6, "
                               "Week7, isDiscount, Memo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?) RETURNING Aut_ID"),
                values(r));
            if (!id || id->isNull())
                return fail();
            newIds.insert(i, id->toLongLong());
        } else if (r.changed) {
            if (!db.exec(QStringLiteral("UPDATE B_MRTJ SET B_ChuPinAut_ID = ?, C_ID = ?, C_Name = ?, Unit = ?, "
                                        "SPrice = ?, TPrice = ?, BeginDate = ?, EndDate = ?, BeginTime = ?, "
                                        "EndTime = ?, isForever = ?, Week1 = ?, Week2 = ?, Week3 = ?, Week4 = ?, "
                                        "Week5 = ?, Week6 = ?, Week7 = ?, isDiscount = ?, Memo = ? WHERE Aut_ID = ?"),
                         values(r) << r.id))
                return fail();
        }
    }
    if (!tx.commit())
        return fail();
    // Only a committed save touches the rows the window holds.
    for (auto it = newIds.cbegin(); it != newIds.cend(); ++it)
        rows[it.key()].id = it.value();
    for (auto &r : rows)
        r.changed = false;
    return true;
}

// Takes effect at once, without the transaction that save puts around its own deletions. The
// caller's list is not touched.
bool DailySpecials::remove(Db &db, qint64 id, QString *error)
{
    setError(error, QString());
    if (!db.exec(QStringLiteral("DELETE FROM B_MRTJ WHERE Aut_ID = ?"), {id})) {
        setError(error, db.lastError());
        return false;
    }
    return true;
}

// Both texts must match, so a code of "1" and a name of "soup" finds only rows holding both. The
// results are positions in rows, not ids, and hold only until the list changes.
QList<int> DailySpecials::search(const QList<DailySpecialRow> &rows, const QString &code, const QString &name)
{
    QList<int> hits;
    for (int i = 0; i < rows.size(); ++i) {
        const auto &r = rows.at(i);
        if ((code.isEmpty() || r.code.contains(code, Qt::CaseInsensitive))
            && (name.isEmpty() || r.name.contains(name, Qt::CaseInsensitive)))
            hits << i;
    }
    return hits;
}

} // namespace zq::members
