/*
 * Keeps the column layouts of grids in the table dit_Grid, one record per column, grouped by a key
 * in TableName. apply() loads a layout into a grid, or stores the grid's own layout when the key
 * has no records yet; save() writes back order and width. The methods that change several records
 * work inside a transaction. insertOne() and updateOne() neither open one nor record an error:
 * their callers do both, through fail().
 */
#include "GridLayoutStore.h"

#include "DataGrid.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::widgets {

namespace {

// The columns written for a row, in the order of bind values().
const QString kColumns = QStringLiteral(
    "TableName, Fileld, DataType, Caption, ECaption, FCaption, CusterCaption, isShow, isOrder, iWidth, "
    "isMoney, isGridMoney, isFoot, isLable, isSum, isCount, isCursor, isSet, isReadOnly");

// The order must match kColumns and the column list in updateOne(), because the values are bound
// by position. A new column has to be added in all three places, with one more placeholder in
// insertOne().
QVariantList values(const GridLayoutRow &r)
{
    auto flag = [](bool b) { return QVariant(b ? 1 : 0); };
    return {r.tableName, r.field, r.dataType, r.caption, r.eCaption, r.fCaption, r.customCaption,
            flag(r.isShow), r.order, r.width, flag(r.isMoney), flag(r.isGridMoney), flag(r.isFoot),
            flag(r.isLabel), flag(r.isSum), flag(r.isCount), flag(r.isCursor), flag(r.isSet),
            flag(r.isReadOnly)};
}

// NULL and text that is no integer give the fallback; a stored 0 remains 0.
int intOr(const QVariant &v, int fallback)
{
    bool ok = false;
    const int i = v.toInt(&ok);
    return v.isNull() || !ok ? fallback : i;
}

// Any number other than 0 counts as set, -1 included.
bool flagOr(const QVariant &v, bool fallback)
{
    return intOr(v, fallback ? 1 : 0) != 0;
}

GridLayoutRow readRow(const QSqlQuery &q)
{
    // A default-constructed row supplies the fallbacks, so the defaults live only in the
    // GridLayoutRow type.
    const GridLayoutRow d;
    GridLayoutRow r;
    r.autId = q.value(QStringLiteral("Aut_ID")).toLongLong();
    r.tableName = q.value(QStringLiteral("TableName")).toString();
    r.field = q.value(QStringLiteral("Fileld")).toString();
    r.dataType = intOr(q.value(QStringLiteral("DataType")), d.dataType);
    r.caption = q.value(QStringLiteral("Caption")).toString();
    r.eCaption = q.value(QStringLiteral("ECaption")).toString();
    r.fCaption = q.value(QStringLiteral("FCaption")).toString();
    r.customCaption = q.value(QStringLiteral("CusterCaption")).toString();
    r.isShow = flagOr(q.value(QStringLiteral("isShow")), d.isShow);
    r.order = intOr(q.value(QStringLiteral("isOrder")), d.order);
    r.width = intOr(q.value(QStringLiteral("iWidth")), d.width);
    r.isMoney = flagOr(q.value(QStringLiteral("isMoney")), d.isMoney);
    r.isGridMoney = flagOr(q.value(QStringLiteral("isGridMoney")), d.isGridMoney);
    r.isFoot = flagOr(q.value(QStringLiteral("isFoot")), d.isFoot);
    r.isLabel = flagOr(q.value(QStringLiteral("isLable")), d.isLabel);
    r.isSum = flagOr(q.value(QStringLiteral("isSum")), d.isSum);
    r.isCount = flagOr(q.value(QStringLiteral("isCount")), d.isCount);
    r.isCursor = flagOr(q.value(QStringLiteral("isCursor")), d.isCursor);
    r.isSet = flagOr(q.value(QStringLiteral("isSet")), d.isSet);
    r.isReadOnly = flagOr(q.value(QStringLiteral("isReadOnly")), d.isReadOnly);
    return r;
}

} // namespace

FooterKind GridLayoutRow::footerKind() const
{
    // isFoot is the main switch: without it the other flags have no effect. When several are set,
    // count wins over sum and sum over label.
    if (!isFoot)
        return FooterKind::None;
    if (isCount)
        return FooterKind::Count;
    if (isSum)
        return FooterKind::Sum;
    if (isLabel)
        return FooterKind::Label;
    return FooterKind::None;
}

GridLayoutStore::GridLayoutStore(zq::Db &db) : m_db(db) {}

// Takes over the database's last error and returns false, so callers can write "return fail()". It
// has to run before another statement can replace that error.
bool GridLayoutStore::fail()
{
    m_error = m_db.lastError();
    return false;
}

bool GridLayoutStore::load(const QString &key, QList<GridLayoutRow> *rows)
{
    // Cleared first, so a failed load leaves an empty list. A key without records is a success
    // with an empty list, which apply() relies on. Aut_ID settles the order of columns with equal
    // isOrder.
    rows->clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, %1 FROM dit_Grid WHERE TableName = ? ORDER BY isOrder, Aut_ID")
                       .arg(kColumns),
                   {key}, &q))
        return fail();
    while (q.next())
        rows->append(readRow(q));
    return true;
}

bool GridLayoutStore::insertOne(GridLayoutRow &row)
{
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("INSERT INTO dit_Grid (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?) RETURNING Aut_ID")
                       .arg(kColumns),
                   values(row), &q))
        return false;
    // The new id goes back into the caller's row, so that a later save updates this record instead
    // of inserting another.
    if (q.next())
        row.autId = q.value(0).toLongLong();
    return true;
}

bool GridLayoutStore::updateOne(const GridLayoutRow &row)
{
    QVariantList v = values(row);
    // The id comes last, for the placeholder in the WHERE clause.
    v << row.autId;
    return m_db.exec(QStringLiteral("UPDATE dit_Grid SET TableName = ?, Fileld = ?, DataType = ?, Caption = ?, "
                                    "ECaption = ?, FCaption = ?, CusterCaption = ?, isShow = ?, isOrder = ?, "
                                    "iWidth = ?, isMoney = ?, isGridMoney = ?, isFoot = ?, isLable = ?, isSum = ?, "
                                    "isCount = ?, isCursor = ?, isSet = ?, isReadOnly = ? WHERE Aut_ID = ?"),
                     v);
}

bool GridLayoutStore::insert(QList<GridLayoutRow> *rows)
{
    zq::Transaction tx(m_db);
    if (!tx.isActive())
        return fail();
    for (GridLayoutRow &r : *rows)
        if (!insertOne(r))
            return fail();
    // commit() alone gives true; if it fails, fail() records the reason and supplies the false.
    return tx.commit() || fail();
}

bool GridLayoutStore::saveEdits(QList<GridLayoutRow> *rows, const QList<qint64> &deletedIds)
{
    zq::Transaction tx(m_db);
    if (!tx.isActive())
        return fail();
    // Deletions come first. Ids of 0 or below belong to rows that were never stored, so there is
    // nothing to delete.
    for (qint64 id : deletedIds)
        if (id > 0 && !m_db.exec(QStringLiteral("DELETE FROM dit_Grid WHERE Aut_ID = ?"), {id}))
            return fail();
    for (GridLayoutRow &r : *rows) {
        // The id decides: above 0 the record exists and is updated, otherwise it is inserted and
        // receives its id.
        if (!(r.autId > 0 ? updateOne(r) : insertOne(r)))
            return fail();
    }
    return tx.commit() || fail();
}

bool GridLayoutStore::savePositions(const QList<GridLayoutRow> &rows)
{
    zq::Transaction tx(m_db);
    if (!tx.isActive())
        return fail();
    for (const GridLayoutRow &r : rows) {
        // A row without an id has no record to update. Only order and width are written, so
        // captions and flags in the table keep their values.
        if (r.autId <= 0)
            continue;
        if (!m_db.exec(QStringLiteral("UPDATE dit_Grid SET isOrder = ?, iWidth = ? WHERE Aut_ID = ?"),
                       {r.order, r.width, r.autId}))
            return fail();
    }
    return tx.commit() || fail();
}

bool GridLayoutStore::apply(DataGrid &grid, const QString &key)
{
    QList<GridLayoutRow> rows;
    if (!load(key, &rows))
        return false;
    // First use of this key: the grid's present layout becomes the stored one. The grid already
    // looks that way, so nothing is applied to it, and uncaptioned columns are hidden even when
    // storing fails.
    if (rows.isEmpty()) {
        rows = grid.seedLayout(key);
        const bool ok = insert(&rows);
        grid.hideUncaptioned();
        return ok;
    }
    grid.applyLayout(rows);
    grid.hideUncaptioned();
    return true;
}

bool GridLayoutStore::save(const DataGrid &grid, const QString &key)
{
    // The stored rows are loaded first because they carry the ids under which savePositions()
    // writes the grid's current order and widths.
    QList<GridLayoutRow> rows;
    if (!load(key, &rows))
        return false;
    return savePositions(grid.currentPositions(rows));
}

// Brings the captioned columns of one layout from source to target. Target records are matched by
// field name without regard to case; those with no counterpart in the source remain untouched.
bool GridLayoutStore::copy(zq::Db &source, zq::Db &target, const QString &key, QString *error)
{
    GridLayoutStore from(source);
    GridLayoutStore to(target);
    auto failed = [error](const GridLayoutStore &s) {
        if (error)
            *error = s.lastError();
        return false;
    };
    QList<GridLayoutRow> src;
    if (!from.load(key, &src))
        return failed(from);
    // Opened before the target is read, so that the reading and all changes fall into the same
    // transaction.
    zq::Transaction tx(target);
    if (!tx.isActive()) {
        to.fail();
        return failed(to);
    }
    QList<GridLayoutRow> dst;
    if (!to.load(key, &dst))
        return failed(to);
    for (const GridLayoutRow &s : std::as_const(src)) {
        if (s.caption.isEmpty())
            continue;
        auto it = std::find_if(dst.begin(), dst.end(), [&](const GridLayoutRow &t) {
            return t.field.compare(s.field, Qt::CaseInsensitive) == 0;
        });
        GridLayoutRow row = s;
        if (it != dst.end()) {
            // Everything is taken from the source except the id, which must remain that of the
            // target's record.
            row.autId = it->autId;
            if (!to.updateOne(row)) {
                to.fail();
                return failed(to);
            }
            *it = row;
        } else {
            // The source's id means nothing in the target database; insertOne() fills in the new
            // one.
            row.autId = 0;
            if (!to.insertOne(row)) {
                to.fail();
                return failed(to);
            }
            // Remembered so that a second source row with the same field updates this record
            // instead of inserting a duplicate.
            dst << row;
        }
    }
    if (!tx.commit()) {
        to.fail();
        return failed(to);
    }
    return true;
}

} // namespace zq::widgets
