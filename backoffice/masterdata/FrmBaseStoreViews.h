#pragma once
#include "Browser.h"
#include "FrmBase.h"
#include "GridFormat.h"
#include "StockViews.h"

#include <QList>
#include <QString>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// Prints what a stock view's grid shows as a table titled with the window's
// caption; fitToPage lays it on a landscape page with the text shrunk so that
// every column fits the page's width. Needs the print right (32) and rows.
void printStockGrid(zq::widgets::DataGrid &grid, const zq::masterdata::RecordView &rows, const QString &title,
                    int rightsMask, bool fitToPage, QWidget *parent);

// Loads view rows into a browser's table.
void loadViewRows(zq::masterdata::RecordTable &table, const zq::stock::ViewRows &rows);

// The read-only stock lists with a goods category tree ("类别过滤") above a
// store tree: goods stock quantities, the count sheet and the in/out history.
class TFrmBaseStoreView : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseStoreView(zq::Db &db, QWidget *parent = nullptr);

    QLabel *PanelCategory;           // 类别过滤; a double click shows every category
    QTreeWidget *TVType;             // goods categories
    QTreeWidget *TVStore;            // stores
    QWidget *PanelTop;
    QLineEdit *edtFind;              // 查找内容
    QGroupBox *GBList;
    QTabWidget *PageList;
    zq::widgets::DataGrid *Grid;
    zq::masterdata::RecordTable *Table;
    zq::masterdata::RecordView *Query;
    QPushButton *cbtPrint, *cbtExcel, *sptHelp, *sbtClose;
    bool ListOpen = false;
    bool CategoriesRestricted = true;

    // Fills the category tree (raw-material and stocked categories, or all).
    void fillCategoryTree(bool restricted);
    void fillStoreTree();
    // The category ids of a category node's sub-tree; nullopt for the root.
    std::optional<QList<qint64>> categoryIdsOf(const QString &nodeText);

public slots:
    void cbtPrintClick();
    bool exportAs(int kind);
    void storeClick();
    virtual void categoryClick() = 0;
    virtual void categoryPanelDoubleClick();

protected:
    struct Column {
        QString field;
        QString title;
        zq::widgets::FooterKind footer = zq::widgets::FooterKind::None;
    };
    // Shown columns in order; every other column of the rows is hidden.
    virtual QList<Column> columns() const = 0;
    virtual bool fitToPage() const { return false; }
    // Puts rows into the grid with the fixed titles and footers.
    void showRows(const zq::stock::ViewRows &rows);
    void sortBy(int column);
    bool eventFilter(QObject *o, QEvent *e) override;
    zq::Db &m_db;
    zq::stock::StockViews m_views;

private:
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// 货品库存量 (9001): the stock sums of every store with their value.
class TFrmBaseStoreTotalSum : public TFrmBaseStoreView {
    Q_OBJECT
public:
    TFrmBaseStoreTotalSum(zq::Db &db, QWidget *parent = nullptr);
    // Fills the trees, opens the list and applies the find text.
    void ShowStoreTotalSum();
    bool OpenList();

public slots:
    void findChanged();
    void categoryClick() override;
    void categoryPanelDoubleClick() override;

protected:
    QList<Column> columns() const override;
    virtual bool readRows(zq::stock::ViewRows *rows);
    bool m_withJianPin = true;
};

// 盘点货品打印: the count sheet, the stock with empty columns for the counts,
// printed scaled to the page.
class TFrmBaseStoreToolSumPrint : public TFrmBaseStoreTotalSum {
    Q_OBJECT
public:
    TFrmBaseStoreToolSumPrint(zq::Db &db, QWidget *parent = nullptr);

protected:
    QList<Column> columns() const override;
    bool readRows(zq::stock::ViewRows *rows) override;
    bool fitToPage() const override { return true; }
};

// 货品进出历史 (9002): what posting moved and what sales consumed.
class TFrmBaseStoreInOutHistory : public TFrmBaseStoreView {
    Q_OBJECT
public:
    TFrmBaseStoreInOutHistory(zq::Db &db, QWidget *parent = nullptr);
    QDateEdit *dtStart;              // 时间期间
    QDateEdit *dtEnd;                // 到
    QPushButton *sbtFind;            // 查找

    // Dates today - 6 to today, both trees; the list stays closed.
    void ShowHistory();
    bool LoadHistory(const zq::stock::HistoryQuery &conditions);

public slots:
    void sbtFindClick();
    void categoryClick() override;

protected:
    QList<Column> columns() const override;
};
