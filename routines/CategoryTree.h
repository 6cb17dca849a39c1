#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>


namespace zq {
class Db;
}

namespace zq::core {

// Category trees of the master-data browsers: coded tables (two characters a
// level, "01" a top category, "0101" its child) or flat lists of names.
class CategoryTree {
public:
    struct Row {
        QString code;
        QString name;
    };
    struct Node {
        QString code;
        QString name;
        QString text;            // "[code]name" in a coded tree, the name in a flat one
        QList<Node> children;
    };

    // Text of the root node that stands for every category.
    static QString allText();
    static QString nodeText(const QString &code, const QString &name, bool hierarchical);
    // The code between the first "[" and the first "]" after it; empty when the
    // text holds no bracketed code.
    static QString codeOfNodeText(const QString &text);

    // The nodes beside the root "全部", built from rows in any order. Coded: rows
    // are taken in code order and each hangs under the nearest node whose code
    // is a leading part of its own at a whole level (so "010101" without "0101"
    // hangs under "01", and a code without any such node is a top-level node).
    // Flat: one top-level node per row, in code order.
    static QList<Node> buildNodes(QList<Row> rows, bool hierarchical);

    // Rows (code, name) of a category table in code order. Table and columns
    // must be in the catalogue; filter is an optional condition written by the
    // calling code (never user text) with its bound values.
    static bool loadRows(Db &db, const QString &table, const QString &codeColumn, const QString &nameColumn,
                         const QString &filter, const QVariantList &filterParams, QList<Row> &rows,
                         QString *error = nullptr);
    // Aut_IDs of the category of code and of its whole sub-tree.
    static QList<qint64> subtreeIds(Db &db, const QString &table, const QString &code, bool *ok = nullptr);
    // Filter text for a chosen node: "全部" -> empty; a text without "[" -> the
    // text itself; a coded node -> "<table>Aut_ID=<id>" terms joined by " or ",
    // one per row of the node's sub-tree (empty when none).
    static QString codeToAutIdFilter(Db &db, const QString &nodeText, const QString &table);
    // Identity for a chosen node: "全部" -> "全部"; otherwise the Aut_ID of the
    // first row whose keyColumn equals the node's code (or whole text when it
    // has no brackets); empty without keyColumn or without a row.
    static QString treeNodeToAutId(Db &db, const QString &nodeText, const QString &table,
                                   const QString &keyColumn);

    // Deleting one category by its code (column ID).
    enum class DeleteResult { Deleted, NotFound, HasChildren, HasItems, Refused, Failed };
    static DeleteResult deleteCategory(Db &db, const QString &table, const QString &code,
                                       QString *error = nullptr);
    // Asks "是否要删除所选择的数据，请确认！" through the messenger and deletes on yes;
    // a category with sub-categories or items is refused with a message.
    static bool confirmDeleteById(Db &db, const QString &table, const QString &code);

    // --- the category editor ("内容编辑") ------------------------------------------
    // The columns dit_Base shows for a table, in isOrder order: the first is the
    // code, the second the name.
    struct EditorColumns {
        QStringList fields;
        QStringList captions;     // the column's name where dit_Base has none
        QList<bool> numeric;      // integer or decimal: an empty cell is stored as 0
    };
    // The shown columns of table; on the table's first use dit_Base gets one row
    // per column (the identity hidden). False when the table has no Aut_ID or ID,
    // on a database error, or when fewer than two columns are shown.
    static bool editorColumns(Db &db, const QString &table, EditorColumns *columns);
    // A row of the editor: its Aut_ID (0 for a new one) and the texts of the shown columns.
    struct EditorRow {
        qint64 autId = 0;
        QStringList texts;
    };
    // The rows of table by code (only those whose ID is code when one is given).
    static bool editorRows(Db &db, const QString &table, const QStringList &fields, const QString &code,
                           QList<EditorRow> *rows, QString *error = nullptr);
    // Writes rows in one transaction, new ones appended, texts trimmed. A code
    // that another row already has refuses the whole save (*refusedRow is its
    // index in rows).
    enum class EditorSave { Saved, CodeTaken, Failed };
    static EditorSave saveEditorRows(Db &db, const QString &table, const EditorColumns &columns,
                                     const QList<EditorRow> &rows, int *refusedRow = nullptr,
                                     QString *error = nullptr);

    // Item tables whose rows point at a category of table through fkColumn;
    // deleting a category they still use is refused. The dish and set-meal
    // categories are known; other modules add theirs.
    static void registerItemTable(const QString &table, const QString &itemTable, const QString &fkColumn);
};

} // namespace zq::core
