#pragma once
#include "GridFormat.h"

#include <QList>
#include <QString>

namespace zq {
class Db;
}

namespace zq::widgets {

class DataGrid;

// One row of dit_Grid: the layout of one column of one grid. Defaults are those
// of the table.
struct GridLayoutRow {
    qint64 autId = 0;          // Aut_ID; 0 for a row not stored yet
    QString tableName;         // TableName: the grid key
    QString field;             // Fileld: field name of the grid column
    int dataType = 1;          // DataType: 2 numeric (may carry a sum), 1 other
    QString caption;           // Caption
    QString eCaption;          // ECaption
    QString fCaption;          // FCaption
    QString customCaption;     // CusterCaption: replaces Caption when not empty
    bool isShow = true;        // isShow
    int order = 0;             // isOrder: position in the grid, 0 = first
    int width = 80;            // iWidth, pixels
    bool isMoney = false;      // isMoney: "￥#0.00"
    bool isGridMoney = false;  // isGridMoney: ledger style
    bool isFoot = false;       // isFoot
    bool isLabel = false;      // isLable: footer "合计"
    bool isSum = false;        // isSum
    bool isCount = false;      // isCount
    bool isCursor = true;      // isCursor: tab stop
    bool isSet = true;         // isSet: offered in the column dialog
    bool isReadOnly = false;   // isReadOnly

    // Title shown for the column: CusterCaption, else Caption.
    QString title() const { return customCaption.isEmpty() ? caption : customCaption; }
    // Footer this row asks for: None unless isFoot; count over sum over label.
    FooterKind footerKind() const;

    bool operator==(const GridLayoutRow &) const = default;
};

// The grid layouts of one dit_Grid table: the station file Report/sysDit.db or
// the database's copy. Keys and field names are always bound values. Every
// method returns false on a database error, kept in lastError().
class GridLayoutStore {
public:
    explicit GridLayoutStore(zq::Db &db);

    zq::Db &db() const { return m_db; }
    QString lastError() const { return m_error; }

    // The rows of key ordered by isOrder (then Aut_ID).
    bool load(const QString &key, QList<GridLayoutRow> *rows);
    // Appends rows (autId is set on each); one transaction.
    bool insert(QList<GridLayoutRow> *rows);
    // Writes all columns of rows that have an autId, appends the others and
    // deletes deletedIds, in one transaction.
    bool saveEdits(QList<GridLayoutRow> *rows, const QList<qint64> &deletedIds = {});
    // Writes isOrder and iWidth of stored rows.
    bool savePositions(const QList<GridLayoutRow> &rows);

    // Restores key on grid; when key has no rows yet, stores one row per grid
    // column (in the grid's current order) and leaves the grid as it is. Either
    // way, columns left without a caption are hidden (DataGrid::hideUncaptioned).
    bool apply(DataGrid &grid, const QString &key);
    // Writes the grid's current column positions and widths back to the rows of key.
    bool save(const DataGrid &grid, const QString &key);

    // Copies the rows of key that have a caption from source to target: a target
    // row with the same field name (any case) is overwritten, else one is
    // appended; other target rows stay. Aut_ID is never copied.
    static bool copy(zq::Db &source, zq::Db &target, const QString &key, QString *error = nullptr);

private:
    bool fail();
    bool insertOne(GridLayoutRow &row);
    bool updateOne(const GridLayoutRow &row);

    zq::Db &m_db;
    QString m_error;
};

} // namespace zq::widgets
