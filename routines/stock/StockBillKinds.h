#pragma once
#include <QList>
#include <QString>

namespace zq::stock {

// Rights bits a stock-bill window tests before an action (refused with "1064").
enum StockRight : int {
    RightNew = 4,
    RightSave = 8,        // also deleting a line
    RightDelete = 16,
    RightPrint = 32,
    RightPrintDesign = 64,
    RightExport = 128,
    RightAudit = 256,
    RightReversal = 512,
};

// BNo of a bill that lives only in memory.
inline constexpr const char *UnsavedBillNo = "999999999";

// One lookup of an editor's header: a BillMaster column holding the Aut_ID of a
// party row (or a date), with its optional code box.
struct StockHeaderField {
    QString label;        // "供货商："
    QString column;       // BillMaster column, e.g. "B_VendorAut_ID"
    QString table;        // party table, empty for a date box
    QString nameColumn;   // name column shown in the lookup
    QString codeColumn;   // code column of the paired code box; empty: no code box
    QString findId;       // find id for ShowFindDialog; empty: no find dialog
    bool required = false;    // Tag 999: must hold a value at audit
    QString hint;         // named in the required message; may be empty
    bool oneClick = false;    // the code box opens the find dialog on one click
    bool isDate() const { return table.isEmpty(); }
};

// One kind of stock bill: its forms, numbering, direction and parties.
struct StockBillKind {
    int kind = 0;                 // BillType
    QString caption;              // "购货入库"
    QString browserClass;         // "TFrmBaseBillYSRK"
    int moduleTag = 0;            // 3003
    QString editorClass;          // "TFrmBaseEditBillYSRK"
    int editorNumber = 0;         // 2003; print tag is "99" + this
    int ioType = 0;               // IOType written on new bills
    QString procedure;            // "MP_AddStoreSum" or "MP_LXAddStoreSum"
    // Party tree of the browser.
    QString treeCaption;
    QString treeTable, treeNameColumn, treeCodeColumn;
    QString treeFkField;          // BillMaster column the tree filters
    QList<StockHeaderField> fields;   // header lookups in screen order (remark not included)

    QString ruleKey() const { return QStringLiteral("BillMaster%1").arg(kind); }
    bool isKitchen() const { return kind == 10 || kind == 11; }
    bool isStockTake() const { return kind == 8; }
    int printTag() const { return QStringLiteral("99%1").arg(editorNumber).toInt(); }
    const StockHeaderField *field(const QString &column) const;
};

class StockBillKinds {
public:
    // The eleven kinds in the order 0..8, 10, 11.
    static const QList<StockBillKind> &all();
    static const StockBillKind *byKind(int kind);
    static const StockBillKind *byModuleTag(int tag);
    static const StockBillKind *byEditorNumber(int editorNumber);
    // The kinds each posting procedure serves.
    static bool servedBy(const QString &procedure, int kind);
    // The party tables and columns the header lookups may name (identifiers
    // from code; anything else is refused by the lookups).
    static bool knownLookup(const QString &table, const QString &column);
};

} // namespace zq::stock
