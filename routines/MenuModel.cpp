/*
 * Turns rows of B_Model and S_Rep into plain structures: a menu tree with its navigation bar,
 * toolbar buttons and a report centre. The loaders clear the caller's list, fill it through Db,
 * and on failure return false with a text in error. buildMenuTree and buildReportCentre then work
 * on such lists without touching the database. Row order carries meaning between the two steps,
 * because a menu row is hung under a parent only if that parent was placed before it.
 */
#include "MenuModel.h"
#include "Rights.h"

#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::core {

namespace {

// Null reads as false, and so does text that is not a number, since toInt gives 0 for it.
bool flag(const QVariant &v)
{
    return !v.isNull() && v.toInt() != 0;
}

// Keeps "no tag" apart from tag 0: null or blank gives an empty optional, while "0" gives 0.
// buildMenuTree makes an item clickable by this difference.
std::optional<int> optionalInt(const QVariant &v)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    return v.toInt();
}

// Depth first, menu-bar entries first: the first item whose hint is node.
int findItem(const MenuTree &tree, const QList<int> &level, int node)
{
    for (int i : level) {
        if (tree.items[i].node == node)
            return i;
        // A whole branch is searched before the next sibling, so with duplicate node numbers the
        // earlier branch wins even when its match lies deeper.
        const int found = findItem(tree, tree.items[i].children, node);
        if (found >= 0)
            return found;
    }
    return -1;
}

// Keeps the SQL valid after "AND" when there is no filter. The text is put into the statement as
// it stands, so a filter containing OR needs its own brackets.
QString moduleFilterOr(const QString &filter)
{
    return filter.trimmed().isEmpty() ? QStringLiteral("1=1") : filter;
}

} // namespace

MenuTree buildMenuTree(const QList<ModuleRow> &rows, const std::function<void(int)> &progress)
{
    MenuTree tree;
    int section = -1;   // kept from the last row shown in the menu
    int step = 0;
    for (const ModuleRow &row : rows) {
        // A top-level row needs at least one row naming it as parent. All rows count here,
        // including those not shown in the menu, so a group with only navigation rows is kept.
        if (row.parentNode == 0) {
            bool hasChild = false;
            for (const ModuleRow &other : rows)
                if (other.parentNode == row.node) {
                    hasChild = true;
                    break;
                }
            if (!hasChild) {
                // Skipped rows count as a step too, so the last number equals the number of rows.
                if (progress)
                    progress(++step);
                continue;   // an empty group does not appear
            }
        }
        if (progress)
            progress(++step);

        if (row.isMenuShow) {
            MenuItem item;
            item.caption = row.name;
            item.node = row.node;
            // A tag of 0 or below still makes the item clickable but is stored as 0; only a
            // missing tag makes it a plain title.
            item.clickable = row.tag.has_value();
            item.tag = row.tag.value_or(0) > 0 ? *row.tag : 0;
            // Only items already placed are found. A row whose parent comes later, or is not shown
            // in the menu, gets -1 and lands on the menu bar.
            const int parent = findItem(tree, tree.roots, row.parentNode);
            item.parent = parent;
            // Taken before the append, so it is the new item's own position. Links are indexes
            // because appending may move the items in memory.
            const int index = int(tree.items.size());
            tree.items.append(item);
            if (parent >= 0)
                tree.items[parent].children.append(index);
            else
                tree.roots.append(index);

            // Finds the section opened by this row's parent. Example: node 10 under 0 finds none
            // and, if isNav, opens a section with node 10; node 11 under 10 then finds that
            // section and becomes an entry in it.
            section = -1;
            for (int i = 0; i < tree.sections.size(); ++i)
                if (tree.sections[i].node == row.parentNode) {
                    section = i;
                    break;
                }
        }
        // A navigation row that is not shown in the menu skips the search above and uses the
        // section left by the last menu row.
        if (row.isNav) {
            if (section >= 0) {
                tree.sections[section].items.append({row.name, row.tag.value_or(0), row.imageIndex});
            } else {
                NavSection s;
                s.caption = row.name;
                s.node = row.node;
                tree.sections.append(s);
            }
        }
    }
    return tree;
}

// ShowOrder sorts before iNode, so a parent needs a ShowOrder no higher than its children's to
// reach buildMenuTree first. The inner join drops rights rows whose module no longer exists.
bool loadMenuRows(Db &db, const QString &operatorId, const QString &moduleFilter, QList<ModuleRow> *rows,
                  QString *error)
{
    rows->clear();
    bool ok = false;
    const int op = operatorId.trimmed().toInt(&ok);
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT M.* FROM B_UMRight R INNER JOIN B_Model M ON R.BID = M.BID "
                                "WHERE R.U_ID = ? AND ((M.isMenuShow = 1) OR M.iTitle = 1 OR M.isRight = 0) AND %1 "
                                "ORDER BY M.ShowOrder, M.iNode, M.iParentNode")
                     .arg(moduleFilterOr(moduleFilter)),
                 {ok ? op : -1}, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        const QSqlRecord r = q.record();
        ModuleRow row;
        row.bid = r.value(QStringLiteral("BID")).toInt();
        row.tag = optionalInt(r.value(QStringLiteral("Tag")));
        row.name = r.value(QStringLiteral("BMName")).toString();
        row.node = r.value(QStringLiteral("iNode")).toInt();
        row.parentNode = r.value(QStringLiteral("iParentNode")).toInt();
        row.isMenuShow = flag(r.value(QStringLiteral("isMenuShow")));
        row.isNav = flag(r.value(QStringLiteral("isNav")));
        row.imageIndex = r.value(QStringLiteral("TImgIndex")).toInt();
        row.isToolBar = flag(r.value(QStringLiteral("isToolBar")));
        row.width = r.value(QStringLiteral("tWidth")).toInt();
        row.layout = r.value(QStringLiteral("tLayout")).toInt();
        rows->append(row);
    }
    return true;
}

bool loadToolbar(Db &db, const QString &moduleFilter, QList<ToolButtonDef> *buttons, QString *error)
{
    buttons->clear();
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT BMName, Tag, TImgIndex, tWidth, tLayout FROM B_Model "
                                "WHERE isToolBar = 1 AND %1 ORDER BY iNode")
                     .arg(moduleFilterOr(moduleFilter)),
                 {}, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Values are read by position, so the column list of the SELECT and these indexes must change
    // together.
    while (q.next()) {
        ToolButtonDef b;
        b.caption = q.value(0).toString();
        b.tag = q.value(1).toInt();
        b.imageIndex = q.value(2).toInt();
        const int width = q.value(3).toInt();
        // A null width reads as 0 and so gets 80 as well, the default of ToolButtonDef.
        b.width = width < 1 ? 80 : width;
        b.alignRight = q.value(4).toInt() == 1;
        buttons->append(b);
    }
    return true;
}

QString moduleName(Db &db, int tag, const QString &fallback)
{
    // A missing table or row reads as empty.
    const QString name = Rights::moduleName(db, tag);
    return name.isEmpty() ? fallback : name;
}

bool loadReports(Db &db, int editionNo, QList<ReportDef> *reports, QString *error)
{
    reports->clear();
    // Edition 3 reads column iVer3. A column name cannot be a bound parameter, so it is built into
    // the text and checked first; a missing one is reported by name.
    const QString column = QStringLiteral("iVer%1").arg(editionNo);
    if (!db.columnExists(QStringLiteral("S_Rep"), column)) {
        if (error)
            *error = QStringLiteral("S_Rep.%1").arg(column);
        return false;
    }
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, iClass, RName, iTag, FrmName, RID, SQL0, sDate, sWhere, sOrder, "
                                "isProce FROM S_Rep WHERE isShow = 1 AND %1 = 1 ORDER BY Aut_ID")
                     .arg(column),
                 {}, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        ReportDef r;
        r.autId = q.value(0).toInt();
        r.iClass = q.value(1).toString();
        r.RName = q.value(2).toString();
        r.iTag = q.value(3).toInt();
        r.FrmName = q.value(4).toString();
        r.RID = q.value(5).toString();
        r.SQL0 = q.value(6).toString();
        r.sDate = q.value(7).toString();
        r.sWhere = q.value(8).toString();
        r.sOrder = q.value(9).toString();
        r.isProce = flag(q.value(10));
        reports->append(r);
    }
    return true;
}

// The first pass collects the classes, the second fills them. Classes A, B, A give sections A and
// B; both A reports get images 1 and 2, and B gets 3, although B came second in the list.
QList<ReportSection> buildReportCentre(const QList<ReportDef> &reports)
{
    QList<ReportSection> sections;
    for (const ReportDef &r : reports) {
        bool known = false;
        for (const ReportSection &s : sections)
            if (s.caption == r.iClass) {
                known = true;
                break;
            }
        if (!known)
            sections.append({r.iClass, {}});
    }
    int image = 1;
    for (ReportSection &s : sections)
        for (const ReportDef &r : reports)
            if (r.iClass == s.caption)
                s.items.append({r.RName, r.iTag, image++});
    return sections;
}

} // namespace zq::core
