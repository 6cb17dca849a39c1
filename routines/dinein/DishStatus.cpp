/*
 * Lists dishes by status and writes their sold-out marks, prices, limits and commissions to
 * B_ChuPin. The dish lists share one SELECT and one row reader and differ only in their WHERE
 * condition. Marking a dish sold out is a single conditional statement, while unmarking several
 * dishes and saving edited cells each run in a transaction. Edits arrive as typed text and go
 * through two passes: the first checks and converts them all, the second writes them, so a refused
 * value never reaches the database.
 */
#include "DishStatus.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "ReadRows.h"

#include <QSqlQuery>

namespace zq::dinein {

namespace {

// The order is fixed by readDish, which reads these 17 columns by index 0 to 16. Add a new column
// at the end, or renumber the reader with it.
const QString kColumns = QStringLiteral(
    "Aut_ID, C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, isStop, isGQ, GQTime, Unit1, Unit2, Unit3, "
    "UPrice1, UPrice2, UPrice3, XlAmount, ysAmount, TCTotal");

StatusDish readDish(const QSqlQuery &q)
{
    StatusDish d;
    d.id = q.value(0).toLongLong();
    d.C_ID = q.value(1).toString();
    d.C_Name = q.value(2).toString();
    d.JianPin = q.value(3).toString();
    d.typeId = q.value(4).toLongLong();
    // A NULL flag reads as 0 and so as false, in line with the COALESCE(..., 0) conditions in the
    // queries below.
    d.isStop = q.value(5).toInt() == 1;
    d.isGQ = q.value(6).toInt() == 1;
    d.GQTime = dates::fromDb(q.value(7));
    d.Unit1 = q.value(8).toString();
    d.Unit2 = q.value(9).toString();
    d.Unit3 = q.value(10).toString();
    d.UPrice1 = Money::fromDb(q.value(11));
    d.UPrice2 = Money::fromDb(q.value(12));
    d.UPrice3 = Money::fromDb(q.value(13));
    d.XlAmount = Money::fromDb(q.value(14));
    d.ysAmount = Money::fromDb(q.value(15));
    d.TCTotal = Money::fromDb(q.value(16));
    return d;
}

// The condition becomes part of the SQL text, so pass only fixed text there and put values into
// params behind a "?". The Aut_ID in the sort keeps dishes with equal codes in a stable order.
std::optional<QList<StatusDish>> dishes(Db &db, const QString &where, const QVariantList &params, QString *error)
{
    return readRows<StatusDish>(db, QStringLiteral("SELECT %1 FROM B_ChuPin WHERE %2 ORDER BY C_ID, Aut_ID").arg(kColumns, where),
                                params, error, readDish);
}

// Starts from a fresh result, so a count gathered before the failure is not reported for rows that
// are rolled back.
DishStatusResult failed(Db &db)
{
    DishStatusResult r;
    r.status = DishStatusResult::Status::DbError;
    r.error = db.lastError();
    return r;
}

} // namespace

std::optional<QList<StatusDish>> DishStatus::soldOutDishes(Db &db, QString *error)
{
    return dishes(db, QStringLiteral("isGQ = 1"), {}, error);
}

std::optional<QList<DishCategory>> DishStatus::categories(Db &db, QString *error)
{
    return readRows<DishCategory>(db, QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType ORDER BY ID, Aut_ID"),
                                  {}, error, [](const QSqlQuery &q) {
                                      return DishCategory{q.value(0).toLongLong(), q.value(1).toString(),
                                                          q.value(2).toString()};
                                  });
}

std::optional<QList<StatusDish>> DishStatus::sellableDishes(Db &db, qint64 categoryId, QString *error)
{
    // A NULL isGQ counts as not sold out. Withdrawn dishes are not filtered out here; their isStop
    // tells them apart.
    return dishes(db, QStringLiteral("B_ChuPinTypeAut_ID = ? AND COALESCE(isGQ, 0) = 0"), {categoryId}, error);
}

std::optional<QList<StatusDish>> DishStatus::listDishes(Db &db, DishList list, QString *error)
{
    // Each case supplies the first half of the condition and the shared isStop test is appended to
    // it. A new DishList value needs a case here, or the SQL would begin with AND.
    QString where;
    switch (list) {
    case DishList::MarketPrice: where = QStringLiteral("isSJ = 1"); break;
    case DishList::Limit: where = QStringLiteral("isXL = 1"); break;
    case DishList::Commission: where = QStringLiteral("isTC = 1"); break;
    }
    return dishes(db, where + QStringLiteral(" AND COALESCE(isStop, 0) = 0"), {}, error);
}

DishStatusResult DishStatus::markSoldOut(Db &db, const Clock &clock, qint64 dishId)
{
    // Conditional: a dish another station (or the limited-sale counter) marked
    // first keeps the time it was marked.
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("UPDATE B_ChuPin SET isGQ = 1, GQTime = ? WHERE Aut_ID = ? AND COALESCE(isGQ, 0) = 0"),
                 {dates::toDb(clock.now()), dishId}, &q))
        return failed(db);
    DishStatusResult r;
    r.status = DishStatusResult::Status::Done;
    // No row is touched when the dish is already sold out or its id is unknown. Both still give
    // Done, with changed 0.
    r.changed = q.numRowsAffected() > 0 ? 1 : 0;
    return r;
}

DishStatusResult DishStatus::markSellable(Db &db, const QList<qint64> &dishIds)
{
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db);
    DishStatusResult r;
    for (qint64 id : dishIds) {
        QSqlQuery q = db.newQuery();
        // Because of the isGQ = 1 condition only marks really taken off are counted: the ids 7, 7,
        // 9 with both dishes sold out give changed 2, as the second 7 finds nothing to do.
        if (!db.exec(QStringLiteral("UPDATE B_ChuPin SET isGQ = 0, GQTime = NULL WHERE Aut_ID = ? AND isGQ = 1"), {id},
                     &q))
            return failed(db);
        r.changed += q.numRowsAffected() > 0 ? 1 : 0;
    }
    if (!tx.commit())
        return failed(db);
    r.status = DishStatusResult::Status::Done;
    return r;
}

// The match may start anywhere in the code: "a1" finds "BA12".
bool DishStatus::codeMatches(const QString &code, const QString &text)
{
    return text.isEmpty() || code.contains(text, Qt::CaseInsensitive);
}

// saveEdits uses this list to refuse foreign columns: an UPrice1 edit sent with DishList::Limit
// writes nothing.
QList<DishField> DishStatus::editableFields(DishList list)
{
    switch (list) {
    case DishList::MarketPrice: return {DishField::UPrice1, DishField::UPrice2, DishField::UPrice3};
    case DishList::Limit: return {DishField::XlAmount};
    case DishList::Commission: return {DishField::TCTotal};
    }
    return {};
}

// These names go straight into the UPDATE of saveEdits, so they must be the exact column names of
// B_ChuPin.
QString DishStatus::fieldName(DishField field)
{
    switch (field) {
    case DishField::UPrice1: return QStringLiteral("UPrice1");
    case DishField::UPrice2: return QStringLiteral("UPrice2");
    case DishField::UPrice3: return QStringLiteral("UPrice3");
    case DishField::XlAmount: return QStringLiteral("XlAmount");
    case DishField::TCTotal: return QStringLiteral("TCTotal");
    }
    return QString();
}

// Zero is accepted: "0" gives a value, while "-0.5" and text that does not parse give nullopt.
std::optional<Money> DishStatus::parseAmount(const QString &text)
{
    const auto m = Money::parse(text);
    if (!m || *m < Money())
        return std::nullopt;
    return m;
}

DishStatusResult DishStatus::saveEdits(Db &db, DishList list, const QList<DishEdit> &edits)
{
    // Every value is checked before anything is written.
    const QList<DishField> allowed = editableFields(list);
    // Runs parallel to edits: values[i] belongs to edits[i], which holds because the loop either
    // appends one value per edit or returns.
    QList<Money> values;
    for (const DishEdit &e : edits) {
        const auto v = parseAmount(e.text);
        // The first bad edit ends the check and is the one named in the result; later ones are not
        // looked at.
        if (!allowed.contains(e.field) || !v) {
            DishStatusResult r;
            r.status = DishStatusResult::Status::Refused;
            r.messageId = QStringLiteral("1510");
            r.dishName = e.dishName;
            r.field = e.field;
            return r;
        }
        values << *v;
    }
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db);
    // Edits are written in list order, so if one cell occurs twice the later text stays.
    for (int i = 0; i < edits.size(); ++i) {
        // The column name comes from the closed list above, never from the caller's text.
        const QString sql =
            QStringLiteral("UPDATE B_ChuPin SET %1 = ? WHERE Aut_ID = ?").arg(fieldName(edits[i].field));
        if (!db.exec(sql, {values[i].toDb(), edits[i].dishId}))
            return failed(db);
    }
    if (!tx.commit())
        return failed(db);
    DishStatusResult r;
    r.status = DishStatusResult::Status::Done;
    r.changed = int(edits.size());
    return r;
}

} // namespace zq::dinein
