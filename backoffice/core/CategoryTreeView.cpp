/*
 * Loads category rows, builds nodes from them and shows these as tree items. The arguments of the
 * last successful load are stored as dynamic properties on the widget itself, so the class has no
 * state of its own and refill can repeat the load from the tree alone. A tree must therefore go
 * through fill before refill.
 */
#include "CategoryTreeView.h"

#include "Db.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

namespace zq::core {

namespace {

// Property names shared by fill, which writes them, and refill and tableOf, which read them.
const char *const kTable = "zqCategoryTable";
const char *const kCodeColumn = "zqCategoryCodeColumn";
const char *const kNameColumn = "zqCategoryNameColumn";
const char *const kHierarchical = "zqCategoryHierarchical";
const char *const kFilter = "zqCategoryFilter";
const char *const kFilterParams = "zqCategoryFilterParams";

// Recurses depth first. A null parent puts the nodes at the top level of the tree; deeper calls
// pass the item just made.
void addItems(QTreeWidgetItem *parent, QTreeWidget *tree, const QList<CategoryTree::Node> &nodes,
              const QIcon &icon)
{
    for (const CategoryTree::Node &n : nodes) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, n.code);
        item->setIcon(0, icon);
        addItems(item, tree, n.children, icon);
    }
}

} // namespace

bool CategoryTreeView::fill(Db &db, QTreeWidget *tree, const QString &table, const QString &codeColumn,
                        const QString &nameColumn, bool hierarchical, const QString &filter,
                        const QVariantList &filterParams, QString *error)
{
    if (!tree)
        return false;
    QList<CategoryTree::Row> rows;
    if (!CategoryTree::loadRows(db, table, codeColumn, nameColumn, filter, filterParams, rows, error))
        return false;

    // Reached only after the rows were loaded, so a failed load leaves both the shown items and
    // the remembered arguments as they were.
    tree->setProperty(kTable, table);
    tree->setProperty(kCodeColumn, codeColumn);
    tree->setProperty(kNameColumn, nameColumn);
    tree->setProperty(kHierarchical, hierarchical);
    tree->setProperty(kFilter, filter);
    tree->setProperty(kFilterParams, filterParams);

    tree->clear();
    QStyle *style = tree->style() ? tree->style() : QApplication::style();
    // This item gets no Qt::UserRole value, so its code reads as an empty string. The categories
    // are added beside it, not below it, since addItems gets a null parent.
    auto *root = new QTreeWidgetItem(tree);
    root->setText(0, CategoryTree::allText());
    root->setIcon(0, style->standardIcon(QStyle::SP_DirHomeIcon));
    addItems(nullptr, tree, CategoryTree::buildNodes(rows, hierarchical), style->standardIcon(QStyle::SP_DirIcon));
    return true;
}

bool CategoryTreeView::refill(Db &db, QTreeWidget *tree, const QString &codeColumn, const QString &nameColumn,
                          QString *error)
{
    if (!tree || tableOf(tree).isEmpty()) {
        if (error)
            *error = QStringLiteral("the tree was never filled");
        return false;
    }
    // An empty column name takes the remembered one. Because fill stores what it is given, a
    // replacement column also applies to later refills.
    return fill(db, tree, tableOf(tree),
                codeColumn.isEmpty() ? tree->property(kCodeColumn).toString() : codeColumn,
                nameColumn.isEmpty() ? tree->property(kNameColumn).toString() : nameColumn,
                tree->property(kHierarchical).toBool(), tree->property(kFilter).toString(),
                tree->property(kFilterParams).toList(), error);
}

QString CategoryTreeView::tableOf(const QTreeWidget *tree)
{
    return tree ? tree->property(kTable).toString() : QString();
}

} // namespace zq::core
