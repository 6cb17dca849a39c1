#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::masterdata {

// One party lookup of a bill header: a BillMaster column listing a party table
// by its name column, with an optional code box that finds by code or opens the
// find dialog.
struct StockHeaderField {
    QString label;          // "供货商："
    QString column;         // BillMaster column
    QString table;          // party table (empty: a date box)
    QString nameColumn;
    QString codeColumn;     // empty: no code box
    QString findId;
    bool required = false;
    QString hint;           // text before "内容不可以为空！"
    bool oneClick = false;  // the code box opens the dialog on a single click
    bool isDate() const { return table.isEmpty(); }
};

// What the windows of one bill kind show: captions, tags, party tree, header.
struct StockBillForm {
    int kind = 0;
    QString caption;
    int moduleTag = 0;
    int editorNumber = 0;
    int ioType = 0;
    QString browserClass;
    QString editorClass;
    bool kitchen = false;   // posted through the kitchen procedure
    // Party tree of the browser.
    QString treeCaption, treeTable, treeNameColumn, treeCodeColumn, treeFkField;
    QList<StockHeaderField> fields;
};

const QList<StockBillForm> &stockBillForms();
const StockBillForm *stockFormOfKind(int kind);
const StockBillForm *stockFormOfEditor(int editorNumber);
const StockBillForm *stockFormOfModule(int moduleTag);

// The columns of a bill line, as the editor keeps them.
const QStringList &stockLineColumns();
const QStringList &stockHeaderColumns();

// Keeps a line's sums consistent after field changed: quantity or price
// changes recompute the unit totals, the base amount and Total = YTotal (which
// drops a discount); a change of disCount or YTotal applies the discount.
// Empty values count as 0, an empty disCount as 1. Stock-take lines (kind 8)
// are left alone.
void recalcStockLine(QVariantMap &line, const QString &field, int billKind);

// A goods row (B_ChuPin) put into a line, with the quantities of its units.
void fillStockLine(QVariantMap &line, const QVariantMap &goods, const QString &q1, const QString &q2, const QString &q3);


// Reading and writing one bill for the editor and the browser. Every value is
// bound; save and delete act on the stored state.
class StockBillStore {
public:
    enum class Outcome {
        Ok,
        NoLines,        // "1052": nothing written, the drawn number stays
        NoNumber,       // numbering rule off: nothing written
        StateChanged,   // audited, reversed or printed elsewhere since loaded
        Audited,        // "1138"
        Reversed,       // "1139"
        Missing,
        DbError,
    };
    struct Result {
        Outcome outcome = Outcome::Ok;
        QString number;
        QString error;
    };

    static bool load(Db &db, const QString &bno, QVariantMap &header, QList<QVariantMap> &lines, QString *error);
    // A new bill ("999999999") draws its number (rule "BillMaster" + kind) and
    // drops lines without goods; an existing one is rewritten under its number.
    static Result save(Db &db, const Clock &clock, const QString &operatorId, QVariantMap &header,
                       QList<QVariantMap> &lines);
    static Result remove(Db &db, const QString &bno);
    // Runs the kind's posting procedure (mode 1 audit, 2 reversal) in one
    // transaction. refusal gets the procedure's first result text, if any.
    static Result post(Db &db, const QString &bno, const QString &operatorName, int mode, bool kitchen,
                       QString *refusal);
};

} // namespace zq::masterdata
