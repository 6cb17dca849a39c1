#pragma once
#include "CategoryTree.h"

#include <QString>
#include <QVariantList>

class QTreeWidget;

namespace zq {
class Db;
}

namespace zq::core {

// A category tree shown in a QTreeWidget, filled from CategoryTree's rows.
class CategoryTreeView {
public:
    // Fills the tree: clears it, adds "全部" and the nodes of the table's rows.
    // Table and columns must be in the catalogue. filter is an optional
    // condition written by the calling code (never user text) with its bound
    // values. The tree remembers table, columns and filter for refill().
    // Each item keeps its code in Qt::UserRole.
    static bool fill(zq::Db &db, QTreeWidget *tree, const QString &table, const QString &codeColumn,
                     const QString &nameColumn, bool hierarchical, const QString &filter = QString(),
                     const QVariantList &filterParams = {}, QString *error = nullptr);
    // Fills again as last filled; with codeColumn/nameColumn given they replace
    // the remembered ones.
    static bool refill(zq::Db &db, QTreeWidget *tree, const QString &codeColumn = QString(),
                       const QString &nameColumn = QString(), QString *error = nullptr);
    // The table the tree was filled from (empty when never filled).
    static QString tableOf(const QTreeWidget *tree);

};

} // namespace zq::core
