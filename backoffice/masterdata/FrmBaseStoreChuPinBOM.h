#pragma once
#include "FrmBase.h"
#include "StockUsage.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSortFilterProxyModel>

#include <functional>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// The rows of a report page as text: a month of usage is tens of thousands of
// rows, too many for an item per cell.
class UsageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    UsageTableModel(const QStringList &fields, QObject *parent) : QAbstractTableModel(parent), m_fields(fields) {}
    void setRows(QList<QStringList> rows);
    const QString &text(int row, int column) const { return m_rows.at(row).at(column); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_fields.size());
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_fields;
    QList<QStringList> m_rows;
};

// The rows of a report page that the window's one filter keeps.
class UsageRowFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setPredicate(std::function<bool(int sourceRow)> keep);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    std::function<bool(int)> m_keep;
};

// What the three usage report windows share: the filter tree with the dates,
// pages of read-only grids with footers, print (right 32) and export (right 128).
class TFrmBaseStoreUsage : public TFrmBase {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        bool sum = false;
        bool hidden = false;
    };
    struct Page {
        QWidget *tab = nullptr;
        zq::widgets::DataGrid *grid = nullptr;
        UsageTableModel *model = nullptr;
        UsageRowFilter *filter = nullptr;
        QStringList fields;
    };

    TFrmBaseStoreUsage(zq::Db &db, const QString &caption, const QString &treeCaption, QWidget *parent = nullptr);

    QGroupBox *gbFilter;           // 类别过滤
    QLabel *lblTree;
    QTreeWidget *tvTree;
    QDateEdit *dtpBegin;           // 开始日期
    QDateEdit *dtpEnd;             // 结束日期
    QPushButton *btnRefresh;       // 刷新数据
    QTabWidget *pcMain;
    QPushButton *btnPrint, *btnClose, *btnHelp, *btnExport;
    QMenu *pmExport;
    QList<Page> Pages;

    // Runs the window's queries; false on a database error (shown).
    virtual bool RefreshData() = 0;
    bool isOpen() const { return m_open; }
    // A click on a tree node as the user makes it.
    void clickNode(QTreeWidgetItem *item);
    void printClick();
    void exportClick(int kind);
    // The grid the print takes and the one the export writes.
    virtual zq::widgets::DataGrid *printGrid() const;
    virtual zq::widgets::DataGrid *exportGrid() const;
    // Rows a page shows (after the filter).
    int shownRows(int page) const;
    QString shownText(int page, int row, const QString &field) const;

    // The export's file name for a kind (empty: cancelled); default a save dialog.
    static std::function<QString(QWidget *, int kind)> exportFileName;

protected:
    Page &addPage(const QString &caption, const QString &name, const QList<Column> &columns);
    void setRows(Page &p, const QList<QStringList> &rows);
    virtual void nodeClicked(QTreeWidgetItem *item) = 0;
    // Fills the kitchen tree: "全部" and one "[code]name" node a kitchen.
    void fillKitchenTree();
    // The kitchen name of a node ("" for the root: every kitchen).
    static QString kitchenOfNode(const QTreeWidgetItem *item);
    void showError(const QString &error);

    zq::Db &m_db;
    zq::stock::StockUsage m_svc;
    bool m_open = false;
};

// Dish material usage ("出品用料报表", 9005).
class TFrmBaseStoreChuPinBOM : public TFrmBaseStoreUsage {
    Q_OBJECT
public:
    explicit TFrmBaseStoreChuPinBOM(zq::Db &db, QWidget *parent = nullptr);
    QLineEdit *edtCode;            // 出品编号
    QPushButton *btnQuery;         // 查询
    bool RefreshData() override;
    bool Query();
    zq::widgets::DataGrid *exportGrid() const override;

protected:
    TFrmBaseStoreChuPinBOM(zq::Db &db, const QString &caption, bool byKitchen, QWidget *parent);
    void nodeClicked(QTreeWidgetItem *item) override;
    bool run(const QString &dishCode);
    bool m_byKitchen = false;
    QSet<qint64> m_types;          // category filter; empty with m_allTypes
    bool m_allTypes = true;
    QString m_kitchen;             // kitchen filter; empty: all
};

// Usage by kitchen ("出品部门用料情况", 9006).
class TFrmBaseStoreChuPinDepartmentBOM : public TFrmBaseStoreChuPinBOM {
    Q_OBJECT
public:
    explicit TFrmBaseStoreChuPinDepartmentBOM(zq::Db &db, QWidget *parent = nullptr);
    zq::widgets::DataGrid *printGrid() const override;
    zq::widgets::DataGrid *exportGrid() const override;
};

// Requisitions against use, shortage and overflow ("综合分析报表", 9007).
class TFrmBaseStoreChuPinAnalyse : public TFrmBaseStoreUsage {
    Q_OBJECT
public:
    explicit TFrmBaseStoreChuPinAnalyse(zq::Db &db, QWidget *parent = nullptr);
    QLineEdit *edtGoods;           // material code
    bool RefreshData() override;

protected:
    void nodeClicked(QTreeWidgetItem *item) override;
    void applyFilter();
    QString m_kitchen;
    bool m_kitchenSet = false;
};
