/*
 * Builds category trees from database tables and reads, edits and deletes the categories in them.
 * Rows from loadRows become nodes in buildNodes, and the "[code]name" text of a node leads back to
 * table rows through codeOfNodeText. Table and column names go into the SQL as plain text, so the
 * columnOk checks have to come before the statements, while values are bound. Deleting and its
 * confirmation share one check, which looks up item tables in a map that registerItemTable can
 * extend. The editor gets its column list from dit_Base, and saveEditorRows relies on the first
 * column of that list being the code.
 */
#include "CategoryTree.h"

#include "DataRoutines.h"
#include "Db.h"
#include "Messenger.h"

#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::core {

namespace {

// An item table and its column that points at a category. The column is compared with Aut_ID
// values, not with codes.
struct ItemRef {
    QString table;
    QString fkColumn;
};

// Item tables by category table, built on first use so that registerItemTable can be called at any
// time. Keys are lower case, so a lookup must lower the table name first. One item table may stand
// under several keys, as B_Vendor does.
QHash<QString, QList<ItemRef>> &itemTables()
{
    static QHash<QString, QList<ItemRef>> map{
        {QStringLiteral("b_chupintype"), {{QStringLiteral("B_ChuPin"), QStringLiteral("B_ChuPinTypeAut_ID")}}},
        {QStringLiteral("b_taocantype"), {{QStringLiteral("B_TaoCan"), QStringLiteral("B_TaoCanTypeAut_ID")}}},
        {QStringLiteral("b_vendortype"), {{QStringLiteral("B_Vendor"), QStringLiteral("B_VendorTypeAut_ID")}}},
        {QStringLiteral("b_area"), {{QStringLiteral("B_Vendor"), QStringLiteral("B_AreaAut_ID")}}},
    };
    return map;
}

// Copies one node and fills its children depth first; kids holds indexes into flat. The recursion
// ends because buildNodes hangs a node only under one with a smaller index, so there can be no
// cycle.
CategoryTree::Node assemble(int index, const QList<CategoryTree::Node> &flat, const QList<QList<int>> &kids)
{
    CategoryTree::Node n = flat.at(index);
    for (int k : kids.at(index))
        n.children << assemble(k, flat, kids);
    return n;
}

// Column types the PostgreSQL driver reports for integers, decimals and flags.
bool isNumericType(QMetaType t)
{
    // Flags count as numbers here, so an empty flag cell is saved as 0 and not as empty text.
    static const QList<int> numeric{QMetaType::Int, QMetaType::UInt, QMetaType::LongLong, QMetaType::ULongLong,
                                    QMetaType::Short, QMetaType::UShort, QMetaType::Double, QMetaType::Float,
                                    QMetaType::Bool};
    return numeric.contains(t.id());
}

// Whether each column of a checked table holds numbers, by lower-case name.
// SQLite's driver reports declared types such as SMALLINT or NUMERIC as text,
// so the table itself is asked there.
QHash<QString, bool> numericColumns(Db &db, const QString &table)
{
    QHash<QString, bool> numeric;
    if (db.engine() == Engine::SQLite) {
        QSqlQuery info;
        if (db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table), {}, &info))
            while (info.next()) {
                const QString type = info.value(2).toString().toUpper();
                numeric.insert(info.value(1).toString().toLower(),
                               type.contains(QLatin1String("INT")) || type.contains(QLatin1String("NUM"))
                                   || type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("DOUB"))
                                   || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DEC")));
            }
    } else {
        // PostgreSQL folds unquoted names to lower case, so the record is asked for by the
        // lower-case name.
        const QSqlRecord rec = db.database().record(table.toLower());
        for (int i = 0; i < rec.count(); ++i)
            numeric.insert(rec.fieldName(i).toLower(), isNumericType(rec.field(i).metaType()));
    }
    return numeric;
}

// The first of fields that table lacks, as a message; empty when all are there.
QString missingColumn(Db &db, const QString &table, const QStringList &fields)
{
    for (const QString &f : fields)
        if (!DataRoutines::columnOk(db, table, f))
            return QStringLiteral("unknown category table or column: %1 (%2)").arg(table, f);
    return QString();
}

// ID holds the category code and Aut_ID the identity that item rows point at. The sub-tree, delete
// and editor routines name both columns directly in their SQL, so they test for them here first.
bool hasIdAndKey(Db &db, const QString &table)
{
    return DataRoutines::columnOk(db, table, QStringLiteral("ID"))
        && DataRoutines::columnOk(db, table, QStringLiteral("Aut_ID"));
}

} // namespace

QString CategoryTree::allText()
{
    return QStringLiteral("全部");
}

QString CategoryTree::nodeText(const QString &code, const QString &name, bool hierarchical)
{
    return hierarchical ? QStringLiteral("[%1]%2").arg(code, name) : name;
}

// For "[0101]Tea" the brackets are at 0 and 5, so mid(1, 4) gives "0101". Only the first pair
// counts, so brackets in the name do no harm.
QString CategoryTree::codeOfNodeText(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return QString();
    const int close = text.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

// Works in three steps: sort the rows, find a parent index for each, then assemble the nested
// nodes from the top ones. Sorting by code puts "01" before "0101", so a parent is already in
// byCode when its children are reached. The sort is stable, so rows with equal codes keep the
// order they came in.
QList<CategoryTree::Node> CategoryTree::buildNodes(QList<Row> rows, bool hierarchical)
{
    // Our own order, so that the tree does not depend on the engine's collation.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return QString::compare(a.code, b.code, Qt::CaseSensitive) < 0;
    });

    QList<Node> flat;
    flat.reserve(rows.size());
    for (const Row &r : rows)
        flat << Node{r.code, r.name, nodeText(r.code, r.name, hierarchical), {}};

    QList<int> top;
    QList<QList<int>> kids(flat.size());
    QHash<QString, int> byCode;   // last node made for each code
    for (int i = 0; i < flat.size(); ++i) {
        int parent = -1;
        if (hierarchical) {
            // "010101" has six characters, so the search starts at level 2 with "0101" and then
            // tries level 1 with "01". "01" itself starts at level 0, the loop does not run, and
            // it becomes a top node.
            const QString &code = flat.at(i).code;
            // The nearest ancestor at a whole level: a parent code that was not
            // seen (a gap in the levels) is skipped, never a stranger's node.
            for (int level = code.size() / 2 - 1; level >= 1 && parent < 0; --level)
                parent = byCode.value(code.left(level * 2), -1);
            // Entered after the search, so a node cannot find itself. When two rows share a code,
            // both become nodes, but later children hang under the second.
            byCode.insert(code, i);
        }
        if (parent < 0)
            top << i;
        else
            kids[parent] << i;
    }

    QList<Node> out;
    out.reserve(top.size());
    for (int t : top)
        out << assemble(t, flat, kids);
    return out;
}

// DISTINCT drops repeated pairs, but a code with two different names still gives two rows. On
// failure rows keeps its former content, because it is cleared only after the query has succeeded.
bool CategoryTree::loadRows(Db &db, const QString &table, const QString &codeColumn, const QString &nameColumn,
                            const QString &filter, const QVariantList &filterParams, QList<Row> &rows,
                            QString *error)
{
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    if (!DataRoutines::columnOk(db, table, codeColumn) || !DataRoutines::columnOk(db, table, nameColumn))
        return fail(QStringLiteral("unknown category table or column: %1 (%2, %3)").arg(table, codeColumn, nameColumn));
    // The filter is joined to the statement as text, so a semicolon, which could start a second
    // statement, is refused even inside a quoted literal. Bind such a value through filterParams
    // instead.
    if (filter.contains(QLatin1Char(';')))
        return fail(QStringLiteral("invalid category filter"));

    QString sql = QStringLiteral("SELECT DISTINCT %1, %2 FROM %3").arg(codeColumn, nameColumn, table);
    if (!filter.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + filter;
    sql += QStringLiteral(" ORDER BY %1").arg(codeColumn);
    QSqlQuery q;
    if (!db.exec(sql, filterParams, &q))
        return fail(db.lastError());
    rows.clear();
    while (q.next())
        rows << Row{q.value(0).toString(), q.value(1).toString()};
    return true;
}

// Finds the sub-tree by prefix: "01" matches "01", "0101" and "010101". An empty code would match
// the whole table, so it is turned away with ok left false. Only ok tells a failure from a code
// without rows, since both return an empty list.
QList<qint64> CategoryTree::subtreeIds(Db &db, const QString &table, const QString &code, bool *ok)
{
    QList<qint64> ids;
    if (ok)
        *ok = false;
    if (code.isEmpty() || !hasIdAndKey(db, table))
        return ids;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, ID FROM %1 WHERE ID LIKE ? ESCAPE '\\' ORDER BY ID, Aut_ID").arg(table),
                 {DataRoutines::escapeLike(code) + QLatin1Char('%')}, &q))
        return ids;
    while (q.next()) {
        // SQLite's LIKE ignores case; a code is compared exactly.
        if (q.value(1).toString().startsWith(code, Qt::CaseSensitive))
            ids << q.value(0).toLongLong();
    }
    if (ok)
        *ok = true;
    return ids;
}

// With rows 3 and 7 in the sub-tree of a B_Area node the result is "B_AreaAut_ID=3 or
// B_AreaAut_ID=7". The terms have no brackets around them, so a caller that adds an "and"
// condition must put them in brackets itself.
QString CategoryTree::codeToAutIdFilter(Db &db, const QString &nodeText, const QString &table)
{
    if (!nodeText.contains(QLatin1Char('[')))
        return nodeText == allText() ? QString() : nodeText;
    const QList<qint64> ids = subtreeIds(db, table, codeOfNodeText(nodeText));
    QStringList terms;
    for (qint64 id : ids)
        terms << QStringLiteral("%1Aut_ID=%2").arg(table).arg(id);
    return terms.join(QStringLiteral(" or "));
}

// Unlike codeToAutIdFilter this looks up the one category and not its sub-tree. If several rows
// match, the lowest Aut_ID is taken, so the answer is the same on every call.
QString CategoryTree::treeNodeToAutId(Db &db, const QString &nodeText, const QString &table,
                                      const QString &keyColumn)
{
    if (nodeText == allText())
        return allText();
    if (keyColumn.isEmpty() || !DataRoutines::columnOk(db, table, keyColumn)
        || !DataRoutines::columnOk(db, table, QStringLiteral("Aut_ID")))
        return QString();
    const QString code = nodeText.contains(QLatin1Char('[')) ? codeOfNodeText(nodeText) : nodeText;
    const auto v = db.scalar(QStringLiteral("SELECT Aut_ID FROM %1 WHERE %2 = ? ORDER BY Aut_ID LIMIT 1")
                                 .arg(table, keyColumn),
                             {code});
    // A failed query, a missing row and a null identity all end as empty text; the caller cannot
    // tell them apart.
    if (!v || !v->isValid() || v->isNull())
        return QString();
    return QString::number(v->toLongLong());
}

namespace {

// Decides whether a category may go, without changing anything: Deleted here means only that
// nothing stands in the way. The tests run from refused names over a missing row and
// sub-categories to items, and the first that applies is the answer. Only Failed sets the error
// text.
CategoryTree::DeleteResult checkDeletable(Db &db, const QString &table, const QString &code,
                                          QList<qint64> *ownIds, QString *error)
{
    using R = CategoryTree::DeleteResult;
    if (code.isEmpty() || !hasIdAndKey(db, table))
        return R::Refused;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID FROM %1 WHERE ID = ?").arg(table), {code}, &q)) {
        if (error)
            *error = db.lastError();
        return R::Failed;
    }
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    if (ids.isEmpty())
        return R::NotFound;
    if (ownIds)
        *ownIds = ids;

    // For code "01" the pattern is "01%" and the row "01" itself is left out, so a count above 0
    // means that something like "0101" exists. The code is escaped so that a "%" or "_" in it is
    // taken literally.
    const auto kids = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE ID LIKE ? ESCAPE '\\' AND ID <> ?").arg(table),
                                {DataRoutines::escapeLike(code) + QLatin1Char('%'), code});
    if (!kids) {
        if (error)
            *error = db.lastError();
        return R::Failed;
    }
    if (kids->toLongLong() > 0)
        return R::HasChildren;

    for (const ItemRef &ref : itemTables().value(table.toLower())) {
        // An item table that this database does not have cannot hold items, so it is passed over
        // and does not block the delete.
        if (!DataRoutines::columnOk(db, ref.table, ref.fkColumn))
            continue;
        QStringList marks;
        QVariantList params;
        // Several rows can carry the same code and the delete removes them all, so the items of
        // every one are counted. Identities 4 and 9 give "IN (?,?)" with both values bound.
        for (qint64 id : ids) {
            marks << QStringLiteral("?");
            params << id;
        }
        const auto used = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (%3)")
                                        .arg(ref.table, ref.fkColumn, marks.join(QLatin1Char(','))),
                                    params);
        if (!used) {
            if (error)
                *error = db.lastError();
            return R::Failed;
        }
        if (used->toLongLong() > 0)
            return R::HasItems;
    }
    return R::Deleted;
}

} // namespace

// The transaction starts before the check, so that check and delete belong together. When the
// check gives another result the method returns without a commit, and nothing has been written by
// then.
CategoryTree::DeleteResult CategoryTree::deleteCategory(Db &db, const QString &table, const QString &code,
                                                        QString *error)
{
    Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return DeleteResult::Failed;
    }
    const DeleteResult check = checkDeletable(db, table, code, nullptr, error);
    if (check != DeleteResult::Deleted)
        return check;
    // The check has already verified the table name that is put into this statement. Deleted is
    // reported only once the commit has succeeded too.
    if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(table), {code}) || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return DeleteResult::Failed;
    }
    return DeleteResult::Deleted;
}

bool CategoryTree::confirmDeleteById(Db &db, const QString &table, const QString &code)
{
    Messenger &m = Messenger::current();
    // NotFound, Refused and Deleted show no message, so the caller learns of them only through the
    // return value.
    auto explain = [&m](DeleteResult r, const QString &error) {
        switch (r) {
        case DeleteResult::HasChildren:
            m.info(QStringLiteral("有下级类别不可以删除！"));
            break;
        case DeleteResult::HasItems:
            m.info(QStringLiteral("有数据关联不可以删除！"));
            break;
        case DeleteResult::Failed:
            m.error(QStringLiteral("删除数据出错！") + (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
            break;
        default:
            break;
        }
    };
    QString error;
    // Refuse before asking; the delete checks again inside its transaction.
    const DeleteResult pre = checkDeletable(db, table, code, nullptr, &error);
    if (pre != DeleteResult::Deleted) {
        explain(pre, error);
        return false;
    }
    if (!m.confirm(QStringLiteral("是否要删除所选择的数据，请确认！")))
        return false;
    const DeleteResult r = deleteCategory(db, table, code, &error);
    explain(r, error);
    return r == DeleteResult::Deleted;
}

// Reads the column setup from dit_Base and fills the three lists of columns in step, so one index
// serves all of them. The output is reset first, so old columns never remain; on false it may
// still hold a single column.
bool CategoryTree::editorColumns(Db &db, const QString &table, EditorColumns *columns)
{
    *columns = EditorColumns();
    if (!hasIdAndKey(db, table))
        return false;
    auto count = db.scalar(QStringLiteral("SELECT count(*) FROM dit_Base WHERE TableName = ?"), {table});
    if (!count)
        return false;
    if (count->toInt() == 0) {
        // First use of the table: one row per column; the identity stays hidden.
        const QStringList cols = db.columns(table);
        // All rows are committed together. A partial set would make the count above differ from 0,
        // and the remaining columns would never be added by a later call.
        Transaction tx(db);
        bool ok = tx.isActive();
        for (int i = 0; ok && i < cols.size(); ++i) {
            const bool identity = cols.at(i).compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0;
            ok = db.exec(QStringLiteral("INSERT INTO dit_Base (TableName, Fileld, Caption, isShow, isOrder) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {table, cols.at(i), cols.at(i), identity ? 0 : 1, i});
        }
        if (!ok || !tx.commit())
            return false;
    }
    const QHash<QString, bool> numeric = numericColumns(db, table);
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Fileld, Caption FROM dit_Base WHERE TableName = ? AND isShow = 1 "
                                "ORDER BY isOrder, Aut_ID"),
                 {table}, &q))
        return false;
    // Read every row first: a forward-only PostgreSQL result is dropped by the next statement.
    QList<std::pair<QString, QString>> shown;
    while (q.next())
        shown.append({q.value(0).toString(), q.value(1).toString()});
    // A dit_Base row may name a column the table does not have, which would break the later SQL,
    // so it is skipped. Aut_ID is skipped even when marked as shown, because the editor carries it
    // in EditorRow::autId and must not write it as a cell.
    for (const auto &[f, cap] : std::as_const(shown)) {
        if (!DataRoutines::columnOk(db, table, f) || f.compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
            continue;
        columns->fields << f;
        columns->captions << (cap.isEmpty() ? f : cap);
        columns->numeric << numeric.value(f.toLower(), false);
    }
    return columns->fields.size() >= 2;
}

// Fills rows with the given columns as text, in the order of fields, as saveEditorRows expects
// them. A given code selects by equality, so sub-categories are not included. After a failure rows
// is empty.
bool CategoryTree::editorRows(Db &db, const QString &table, const QStringList &fields, const QString &code,
                              QList<EditorRow> *rows, QString *error)
{
    rows->clear();
    if (const QString missing = missingColumn(db, table, fields); !missing.isEmpty()) {
        if (error)
            *error = missing;
        return false;
    }
    QString sql = QStringLiteral("SELECT Aut_ID, %1 FROM %2").arg(fields.join(QStringLiteral(", ")), table);
    QVariantList params;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" WHERE ID = ?");
        params << code;
    }
    sql += QStringLiteral(" ORDER BY ID, Aut_ID");
    QSqlQuery q;
    if (!db.exec(sql, params, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        EditorRow row{q.value(0).toLongLong(), {}};
        // Field 0 of the result is Aut_ID, so column c of the editor is found at c + 1.
        for (int c = 0; c < fields.size(); ++c)
            row.texts << q.value(c + 1).toString();
        rows->append(row);
    }
    return true;
}

// Checks and writes the rows one after the other in a single transaction, so each check already
// sees the rows written before it. If two new rows both carry "05", the first is inserted, the
// second finds it and the save ends with CodeTaken and index 1, without a commit.
CategoryTree::EditorSave CategoryTree::saveEditorRows(Db &db, const QString &table, const EditorColumns &columns,
                                                      const QList<EditorRow> &rows, int *refusedRow,
                                                      QString *error)
{
    const QStringList &fields = columns.fields;
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return EditorSave::Failed;
    };
    if (fields.isEmpty())
        return failed(QStringLiteral("no category columns: %1").arg(table));
    if (const QString missing = missingColumn(db, table, fields); !missing.isEmpty())
        return failed(missing);
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db.lastError());
    for (int i = 0; i < rows.size(); ++i) {
        const EditorRow &row = rows.at(i);
        // The first shown column is the code. It is trimmed as the stored value is, so " 05" and
        // "05" count as the same code.
        const QString code = row.texts.value(0).trimmed();
        // A code names one category: the tree, the filters and the delete all rely on it.
        const auto taken = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND Aut_ID <> ?")
                                         .arg(table, fields.at(0)),
                                     {code, row.autId > 0 ? row.autId : qint64(-1)});
        if (!taken)
            return failed(db.lastError());
        if (taken->toInt() > 0) {
            if (refusedRow)
                *refusedRow = i;
            return EditorSave::CodeTaken;
        }
        QVariantList values;
        for (int c = 0; c < fields.size(); ++c) {
            // An empty cell is written as 0 or as empty text, never as NULL: a null QString would
            // be bound as NULL, so a non-null empty one is built here.
            const QString v = row.texts.value(c).trimmed();
            if (v.isEmpty())
                values << (columns.numeric.value(c) ? QVariant(0) : QVariant(QString("")));
            else
                values << v;
        }
        bool ok = false;
        // An Aut_ID above 0 marks an existing row. Both statements take the values in the order of
        // fields; the update adds the identity last for its WHERE, and the insert leaves Aut_ID to
        // the database.
        if (row.autId > 0) {
            QStringList sets;
            for (const QString &f : fields)
                sets << f + QStringLiteral(" = ?");
            ok = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Aut_ID = ?").arg(table, sets.join(QStringLiteral(", "))),
                         values + QVariantList{row.autId});
        } else {
            ok = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, fields.join(QStringLiteral(", ")),
                                  QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                         values);
        }
        if (!ok)
            return failed(db.lastError());
    }
    return tx.commit() ? EditorSave::Saved : failed(db.lastError());
}

// Adding the same pair again, in whatever case, changes nothing, so a module may register more
// than once. The names are not checked here; checkDeletable does that when it uses them.
void CategoryTree::registerItemTable(const QString &table, const QString &itemTable, const QString &fkColumn)
{
    QList<ItemRef> &refs = itemTables()[table.toLower()];
    for (const ItemRef &r : refs)
        if (r.table.compare(itemTable, Qt::CaseInsensitive) == 0
            && r.fkColumn.compare(fkColumn, Qt::CaseInsensitive) == 0)
            return;
    refs << ItemRef{itemTable, fkColumn};
}

} // namespace zq::core
