#pragma once
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

// One row of B_Model as the menu builders read it.
struct ModuleRow {
    int bid = 0;
    std::optional<int> tag;   // empty on title and group rows
    QString name;             // BMName
    int node = 0;             // iNode
    int parentNode = 0;       // iParentNode
    bool isMenuShow = false;
    bool isNav = false;
    int imageIndex = 0;       // TImgIndex
    bool isToolBar = false;
    int width = 0;            // tWidth
    int layout = 0;           // tLayout
};

// The main menu as a tree: items[roots[i]] are the menu-bar entries.
struct MenuItem {
    QString caption;
    int node = 0;            // kept as the item's hint
    bool clickable = false;  // has the module handler (a tag was given)
    int tag = 0;             // > 0 only when the row's tag is
    int parent = -1;         // index into MenuTree::items
    QList<int> children;
};

struct NavItem {
    QString caption;
    int tag = 0;
    int imageIndex = 0;
};

struct NavSection {
    QString caption;
    int node = 0;
    QList<NavItem> items;
};

struct MenuTree {
    QList<MenuItem> items;
    QList<int> roots;
    QList<NavSection> sections;
};

// Builds the menu and the navigation bar from the operator's module rows, in the
// order the query gave them. progress(n) is called once per row.
MenuTree buildMenuTree(const QList<ModuleRow> &rows, const std::function<void(int)> &progress = {});

// Reads the operator's menu rows (their rights rows joined with B_Model).
bool loadMenuRows(Db &db, const QString &operatorId, const QString &moduleFilter, QList<ModuleRow> *rows,
                  QString *error = nullptr);

// A toolbar button.
struct ToolButtonDef {
    QString caption;
    int tag = 0;
    int imageIndex = 0;
    int width = 80;
    bool alignRight = false;
};

// Every toolbar module (not filtered by rights: they are tested on click).
bool loadToolbar(Db &db, const QString &moduleFilter, QList<ToolButtonDef> *buttons, QString *error = nullptr);

// BMName of a module tag; fallback when there is no B_Model, no row of the tag or
// an empty name.
QString moduleName(Db &db, int tag, const QString &fallback);

// A report definition of S_Rep as the report centre passes it on.
struct ReportDef {
    int autId = 0;
    QString iClass, RName;
    int iTag = 0;
    QString FrmName, RID, SQL0, sDate, sWhere, sOrder;
    bool isProce = false;
};

struct ReportItem {
    QString caption;
    int tag = 0;
    int imageIndex = 0;
};

struct ReportSection {
    QString caption;
    QList<ReportItem> items;
};

// Shown reports of this edition (isShow = 1 and iVer<edition> = 1).
bool loadReports(Db &db, int editionNo, QList<ReportDef> *reports, QString *error = nullptr);
// Groups by iClass in the order the classes first appear; image indexes run from 1
// over the whole bar.
QList<ReportSection> buildReportCentre(const QList<ReportDef> &reports);

} // namespace zq::core
