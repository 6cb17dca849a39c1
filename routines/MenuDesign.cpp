/*
 * Maintains the menu modules in B_Model and the report list in S_Rep, and turns both into SQL
 * scripts on disk. Two column tables drive loading, checking and saving, so a row travels as a map
 * from column name to value. Rows are identified by BID, but the hierarchy links node numbers
 * (iNode, iParentNode), with parent 0 as the top level. Changes to the hierarchy open a
 * transaction, lock the table, read the links, test for a loop and only then write. Failures come
 * back as an outcome with a detail: the database's text or the title of the offending column.
 */
#include "MenuDesign.h"

#include "Db.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::core {

namespace {

using K = MenuDesign::Kind;

// The names go into the SQL text as they stand, so each must be a real column of B_Model. The kind
// decides how a value is checked and bound, and the title is what a BadValue result reports.
const QList<MenuDesign::Column> kGrid = {
    {"iParentNode", "父点", K::Int}, {"iNode", "顺点", K::Int},     {"BModel", "窗体", K::Text},
    {"BMName", "标题", K::Text},     {"ShowOrder", "顺序", K::Int}, {"isRight", "控权", K::Flag},
    {"MiRight", "权限", K::Int},     {"isNav", "导航", K::Flag},    {"isToolBar", "工具", K::Flag},
    {"isMenuShow", "菜单", K::Flag}, {"TImgIndex", "图序", K::Int}, {"iTitle", "级数", K::Flag},
    {"iType", "类别", K::Int},       {"Tag", "标识", K::Int},       {"isPrint", "打印", K::Flag},
    {"tLayout", "层次", K::Int},     {"tWidth", "宽度", K::Int},
};

// Loaded and saved together with the grid columns, but as plain text that needs no check before
// saving.
const QList<MenuDesign::Column> kRightCaptions = {
    {"bAdd", "新增", K::Text},   {"bSave", "保存", K::Text},  {"bDelete", "删除", K::Text},
    {"bPrint", "打印", K::Text}, {"bEditPrint", "修改打印", K::Text}, {"bExcel", "导出", K::Text},
    {"bShenHe", "审核", K::Text}, {"bRed", "冲红", K::Text},  {"bStop", "作废", K::Text},
    {"bExec", "运行", K::Text},
};

// Returning false lets callers report and leave in one expression, such as "ok || fail(...)",
// where fail runs only if ok is false.
bool fail(QString *error, const QString &msg)
{
    if (error)
        *error = msg;
    return false;
}

MenuDesign::Result dbError(Db &db)
{
    return {MenuDesign::Outcome::DbError, db.lastError()};
}

// Two stations designing at once must not both take a node number or both
// re-parent into a loop: the checks and the write share one write lock.
bool lockModules(Db &db)
{
    // This lock mode excludes other writers and itself while plain reads go on. It lasts until the
    // transaction ends, so it must be taken inside the open transaction and before the first
    // check. Other engines get no extra statement here.
    return db.engine() != Engine::PostgreSQL
        || db.execRaw(QStringLiteral("LOCK TABLE B_Model IN SHARE ROW EXCLUSIVE MODE"));
}

// Parent node of every node number (the first row of a number wins, as in the tree).
bool readLinks(Db &db, QHash<int, int> *parentOf)
{
    return db.eachRow(QStringLiteral("SELECT iNode, iParentNode FROM B_Model ORDER BY BID"), {},
                      [&](const QSqlQuery &q) {
                          const int node = q.value(0).toInt();
                          if (!parentOf->contains(node))
                              parentOf->insert(node, q.value(1).toInt());
                      });
}

// Putting node under newParent makes a loop when newParent is node itself or
// lies below it (walking up from newParent reaches node).
MenuDesign::Outcome loopCheck(const QHash<int, int> &parentOf, int node, int newParent)
{
    if (newParent == 0)
        return MenuDesign::Outcome::Ok;
    if (newParent == node)
        return MenuDesign::Outcome::OntoItself;
    // Stops the walk if the stored links already contain a loop that does not pass through node;
    // without it the walk would not end. Example: with 2 under 1 and 3 under 2, putting 1 under 3
    // walks 3, 2, 1 and reports OntoDescendant. A number without a row counts as having parent 0.
    QSet<int> seen;
    for (int n = newParent; n != 0 && !seen.contains(n); n = parentOf.value(n, 0)) {
        if (n == node)
            return MenuDesign::Outcome::OntoDescendant;
        seen.insert(n);
    }
    return MenuDesign::Outcome::Ok;
}

QVariant bindValue(const MenuDesign::Column &c, const QVariant &v)
{
    switch (c.kind) {
    case K::Text:
        return v.isNull() ? QString() : v.toString();
    case K::Flag:
        // The || binds before the ?:, so the whole test picks 1 or 0 and nothing else reaches a
        // flag column.
        return v.toBool() || v.toString() == QLatin1String("1") ? 1 : 0;
    case K::Int:
        // An empty cell is stored as NULL rather than 0. Text that is no number would turn into 0
        // below, which is why saveRow runs wholeOrEmpty first.
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return QVariant(QMetaType(QMetaType::Int));
        return v.toString().trimmed().toInt();
    }
    return v;
}

// Accepts what bindValue can store faithfully: empty, null or a whole number in int range. "12"
// and " 12 " pass, "1.5" and "x" do not.
bool wholeOrEmpty(const QVariant &v)
{
    const QString t = v.toString().trimmed();
    if (v.isNull() || t.isEmpty())
        return true;
    bool ok = false;
    t.toInt(&ok);
    return ok;
}

} // namespace

QString MenuDesign::Result::messageId() const
{
    // Each outcome is listed and there is no default, so a compiler can warn when a new one is
    // added. Ok and DbError have no message number; DbError brings its own text.
    switch (outcome) {
    case Outcome::NotFound: return QStringLiteral("1568");
    case Outcome::OntoItself: return QStringLiteral("1569");
    case Outcome::OntoDescendant: return QStringLiteral("1570");
    case Outcome::DuplicateNode: return QStringLiteral("1571");
    case Outcome::BadValue: return QStringLiteral("1572");
    case Outcome::Ok:
    case Outcome::DbError: break;
    }
    return QString();
}

const QList<MenuDesign::Column> &MenuDesign::gridColumns()
{
    return kGrid;
}

const QList<MenuDesign::Column> &MenuDesign::rightCaptionColumns()
{
    return kRightCaptions;
}

bool MenuDesign::load(Db &db, bool rightsOnly, QList<Row> *rows, QString *error)
{
    // BID comes first, so position i in cols is also position i in the result row; the loop below
    // relies on that.
    QStringList cols{QStringLiteral("BID")};
    for (const Column &c : kGrid)
        cols << QLatin1String(c.name);
    for (const Column &c : kRightCaptions)
        cols << QLatin1String(c.name);
    // The 0 in front of %2 is the iType value: the condition reads "iType = 0" or "iType = 0 AND
    // isRight = 1".
    const QString sql = QStringLiteral("SELECT %1 FROM B_Model WHERE iType = 0%2 ORDER BY iNode, BID")
                            .arg(cols.join(QStringLiteral(", ")),
                                 rightsOnly ? QStringLiteral(" AND isRight = 1") : QString());
    rows->clear();
    const bool ok = db.eachRow(sql, {}, [&](const QSqlQuery &q) {
        Row r;
        r.bid = q.value(0).toInt();
        for (int i = 1; i < cols.size(); ++i)
            r.values.insert(cols[i], q.value(i));
        rows->append(r);
    });
    return ok || fail(error, db.lastError());
}

QList<MenuDesign::TreeNode> MenuDesign::buildTree(QList<Row> rows)
{
    // Sorting by parent and then node gives siblings their order; the stable sort keeps rows equal
    // in both in the order they came.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.parentNode() != b.parentNode() ? a.parentNode() < b.parentNode() : a.node() < b.node();
    });
    QList<TreeNode> out;
    for (const Row &r : rows) {
        TreeNode n{r.bid, r.node(), r.name(), -1};
        // Looks only among the nodes already placed, so a parent index points backwards and a
        // caller can build the tree in one pass. Nodes 1 (parent 0) and 2 (parent 1) get the
        // parents -1 and 0. Of several rows with the same number the first becomes the parent.
        for (int i = 0; i < out.size(); ++i) {
            if (out[i].node == r.parentNode()) {
                n.parent = i;
                break;
            }
        }
        out.append(n);
    }
    return out;
}

// Hangs a module below another, or at the top level when targetBid is 0 or less. Both BIDs are
// first translated into node numbers, because the links are kept in those.
MenuDesign::Result MenuDesign::move(Db &db, int bid, int targetBid)
{
    Transaction tx(db);
    if (!tx.isActive() || !lockModules(db))
        return dbError(db);
    // An empty optional is a database error, a null value a missing row; the two must be tested in
    // this order.
    const auto node = db.scalar(QStringLiteral("SELECT iNode FROM B_Model WHERE BID = ?"), {bid});
    if (!node)
        return dbError(db);
    if (node->isNull())
        return {Outcome::NotFound, QString()};
    int parent = 0;
    if (targetBid > 0) {
        if (targetBid == bid)
            return {Outcome::OntoItself, QString()};
        const auto t = db.scalar(QStringLiteral("SELECT iNode FROM B_Model WHERE BID = ?"), {targetBid});
        if (!t)
            return dbError(db);
        if (t->isNull())
            return {Outcome::NotFound, QString()};
        parent = t->toInt();
    }
    QHash<int, int> links;
    if (!readLinks(db, &links))
        return dbError(db);
    // Nothing has been written up to here, so a refusal can simply return without a commit.
    const Outcome loop = loopCheck(links, node->toInt(), parent);
    if (loop != Outcome::Ok)
        return {loop, QString()};
    if (!db.exec(QStringLiteral("UPDATE B_Model SET iParentNode = ? WHERE BID = ?"), {parent, bid}) || !tx.commit())
        return dbError(db);
    return {};
}

MenuDesign::Result MenuDesign::saveRow(Db &db, Row *row)
{
    // Checks that need no database come first, before the lock is taken. A column missing from the
    // row counts as empty and passes.
    for (const Column &c : kGrid) {
        const QVariant v = row->values.value(QLatin1String(c.name));
        if (c.kind == Kind::Int && !wholeOrEmpty(v))
            return {Outcome::BadValue, QString::fromUtf8(c.title)};
    }
    const int node = row->node();
    // Zero is reserved for the top level, so no module may carry it as its own number.
    if (node <= 0)
        return {Outcome::BadValue, QStringLiteral("顺点")};
    if (row->parentNode() < 0)
        return {Outcome::BadValue, QStringLiteral("父点")};

    Transaction tx(db);
    if (!tx.isActive() || !lockModules(db))
        return dbError(db);
    // The BID condition lets a row keep its own number when it is saved again.
    const auto taken = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Model WHERE iNode = ? AND BID <> ?"),
                                 {node, row->bid});
    if (!taken)
        return dbError(db);
    if (taken->toInt() > 0)
        return {Outcome::DuplicateNode, QString()};

    QHash<int, int> links;
    if (!readLinks(db, &links))
        return dbError(db);
    // Stays 0 for a new row, which turns off the renumbering of children further down.
    int oldNode = 0;
    if (row->bid > 0) {
        // The row's own old number no longer stands for it.
        const auto old = db.scalar(QStringLiteral("SELECT iNode FROM B_Model WHERE BID = ?"), {row->bid});
        if (!old)
            return dbError(db);
        if (old->isNull())
            return {Outcome::NotFound, QString()};
        oldNode = old->toInt();
        // Children keep pointing at the old number: rename it in the walk too.
        if (old->toInt() != node) {
            // Example: 5 becomes 8 while 6 hangs below 5. The renamed links have 6 below 8, so
            // choosing 6 as the new parent walks 6, 8 and is refused. With the old links the walk
            // would miss it.
            QHash<int, int> renamed;
            for (auto it = links.cbegin(); it != links.cend(); ++it) {
                const int k = it.key() == old->toInt() ? node : it.key();
                const int p = it.value() == old->toInt() ? node : it.value();
                renamed.insert(k, p);
            }
            links = renamed;
        }
    }
    // Matters for new rows too: existing rows may already name the new number as their parent, and
    // the walk then reaches it.
    const Outcome loop = loopCheck(links, node, row->parentNode());
    if (loop != Outcome::Ok)
        return {loop, QString()};

    QStringList cols;
    QVariantList values;
    for (const QList<Column> *set : {&kGrid, &kRightCaptions}) {
        for (const Column &c : *set) {
            const QString name = QLatin1String(c.name);
            // Columns the row does not carry are left out, so an update keeps their stored values.
            // Names and values grow in step because the question marks are filled by position.
            if (!row->values.contains(name))
                continue;
            cols << name;
            values << bindValue(c, row->values.value(name));
        }
    }
    if (row->bid > 0) {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        // Appended last, to match the question mark of the WHERE clause after those of the
        // columns.
        values << row->bid;
        if (!db.exec(QStringLiteral("UPDATE B_Model SET %1 WHERE BID = ?").arg(sets.join(QStringLiteral(", "))), values))
            return dbError(db);
        // The modules below follow their renumbered parent instead of falling
        // out of its menu.
        if (oldNode > 0 && oldNode != node
            && !db.exec(QStringLiteral("UPDATE B_Model SET iParentNode = ? WHERE iParentNode = ? AND BID <> ?"),
                        {node, oldNode, row->bid}))
            return dbError(db);
    } else {
        const QString marks = QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        const auto id = db.scalar(QStringLiteral("INSERT INTO B_Model (%1) VALUES (%2) RETURNING BID")
                                      .arg(cols.join(QStringLiteral(", ")), marks),
                                  values);
        if (!id)
            return dbError(db);
        // Hands the new BID to the caller's row, so saving the same row later updates it instead
        // of inserting it again.
        row->bid = id->toInt();
    }
    if (!tx.commit())
        return dbError(db);
    return {};
}

MenuDesign::Result MenuDesign::remove(Db &db, int bid)
{
    Transaction tx(db);
    if (!tx.isActive())
        return dbError(db);
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Model WHERE BID = ?"), {bid});
    if (!n)
        return dbError(db);
    if (n->toInt() == 0)
        return {Outcome::NotFound, QString()};
    // The rights that refer to the module by BID go in the same transaction, so a module and its
    // rights disappear together.
    if (!db.exec(QStringLiteral("DELETE FROM B_GMRight WHERE BID = ?"), {bid})
        || !db.exec(QStringLiteral("DELETE FROM B_UMRight WHERE BID = ?"), {bid})
        || !db.exec(QStringLiteral("DELETE FROM B_Model WHERE BID = ?"), {bid}) || !tx.commit())
        return dbError(db);
    return {};
}

MenuDesign::Result MenuDesign::setMiRight(Db &db, int bid, int miRight)
{
    // Ten boxes use the bits from 2 to 1024, which add up to 2046. Bit 0 belongs to no box, so odd
    // values are refused.
    if (miRight < 0 || miRight > 2046 || (miRight & 1))
        return {Outcome::BadValue, QStringLiteral("权限")};
    QSqlQuery q;
    if (!db.exec(QStringLiteral("UPDATE B_Model SET MiRight = ? WHERE BID = ?"), {miRight, bid}, &q))
        return dbError(db);
    if (q.numRowsAffected() == 0)
        return {Outcome::NotFound, QString()};
    return {};
}

// The mask records what is not ticked: box i adds 2 << i when it is off. With only boxes 0 and 2
// off the result is 2 + 8 = 10; with all ticked it is 0. Entries missing from a short list count
// as off, so an empty list gives 2046.
int MenuDesign::miRightFromBoxes(const QList<bool> &ticked)
{
    int mi = 0;
    for (int i = 0; i < 10; ++i)
        if (!ticked.value(i, false))
            mi += 2 << i;
    return mi;
}

// The reverse of miRightFromBoxes: 10 gives ten entries with 0 and 2 off and the others on. Bits
// outside the ten are ignored.
QList<bool> MenuDesign::boxesFromMiRight(int miRight)
{
    QList<bool> out;
    for (int i = 0; i < 10; ++i)
        out << !(miRight & (2 << i));
    return out;
}

// Keeps the node and its direct children in their given order; deeper levels are not followed.
QList<MenuDesign::Row> MenuDesign::filterByNode(const QList<Row> &rows, int node)
{
    QList<Row> out;
    for (const Row &r : rows)
        if (r.node() == node || r.parentNode() == node)
            out << r;
    return out;
}

bool MenuDesign::loadReports(Db &db, QList<Report> *reports, QString *error)
{
    // The rows come back as the return value, so an empty list may just mean no reports; only this
    // text tells a failure apart.
    QString err;
    *reports = db.rows(QStringLiteral("SELECT Aut_ID, RName, isShow FROM S_Rep ORDER BY Aut_ID"), {},
                       [](const QSqlQuery &q) {
                           return Report{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt() != 0};
                       },
                       &err);
    return err.isEmpty() || fail(error, err);
}

bool MenuDesign::setReportShown(Db &db, int autId, bool shown, QString *error)
{
    if (!db.exec(QStringLiteral("UPDATE S_Rep SET isShow = ? WHERE Aut_ID = ?"), {shown ? 1 : 0, autId}))
        return fail(error, db.lastError());
    return true;
}

QStringList MenuDesign::menuScript(const QList<Row> &rows)
{
    QStringList lines;
    auto flag = [](const Row &r, const char *col) {
        // Reduces a stored value to 1 or 0; a column missing from the row gives 0.
        return r.values.value(QLatin1String(col)).toInt() != 0 ? 1 : 0;
    };
    // Only numbers from the rows reach the text; each statement sets values, so
    // running it again changes nothing more.
    for (const Row &r : rows)
        lines << QStringLiteral("UPDATE B_Model SET isMenuShow=%1, isRight=%2, isToolBar=%3, isNav=%4 WHERE BID=%5;")
                     .arg(flag(r, "isMenuShow"))
                     .arg(flag(r, "isRight"))
                     .arg(flag(r, "isToolBar"))
                     .arg(flag(r, "isNav"))
                     .arg(r.bid);
    return lines;
}

QStringList MenuDesign::reportScript(const QList<Report> &reports)
{
    QStringList lines;
    for (const Report &r : reports)
        lines << QStringLiteral("UPDATE S_Rep SET isShow=%1 WHERE Aut_ID=%2;").arg(r.shown ? 1 : 0).arg(r.autId);
    return lines;
}

bool MenuDesign::writeScript(const QString &path, const QStringList &lines, QString *error)
{
    // Creates missing parent folders too, and succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(error, QStringLiteral("%1: 无法建立目录").arg(QFileInfo(path).absolutePath()));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure on
    // the way leaves an existing script as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(error, f.errorString());
    // The whole text is built first, so a single comparison of sizes detects a short write.
    // Without text mode the line ends stay a single "\n" on each platform.
    QByteArray text;
    for (const QString &l : lines)
        text += l.toUtf8() + "\n";
    if (f.write(text) != text.size()) {
        f.cancelWriting();
        return fail(error, f.errorString());
    }
    if (!f.commit())
        return fail(error, f.errorString());
    return true;
}

QString MenuDesign::menuScriptPath(const QString &appDir, int edition)
{
    // Edition 3 gives Template/ver3 below appDir, without a file extension; writeScript creates
    // the folder when needed.
    return QDir(appDir).filePath(QStringLiteral("Template/ver%1").arg(edition));
}

QString MenuDesign::reportScriptPath(const QString &appDir, int edition)
{
    // Differs from the menu script only in the name, so both scripts of an edition lie side by
    // side.
    return QDir(appDir).filePath(QStringLiteral("Template/Rep%1").arg(edition));
}

} // namespace zq::core
