#pragma once
#include "ReportChart.h"

#include <QSortFilterProxyModel>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QAbstractItemModel;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QMenu;

class QChartView;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

namespace zq::members {

// The chart page of the report centre and the fixed analyses: "图形类型" (bar,
// line, pie), "X轴内容" (label column) and "Y轴内容" (value column), drawn from
// the rows the grid shows. The lists hold the layout key's database dit_Grid
// rows offered in the column dialog: DataType 1 or 3 for X, 2 for Y.
class RepChartPage : public QWidget {
    Q_OBJECT
public:
    explicit RepChartPage(QWidget *parent = nullptr);

    QGroupBox *rgChartType;
    QRadioButton *rbBar, *rbLine, *rbPie;
    ReportChart *chart;          // the series over the rows
    QComboBox *cbX, *cbY;        // chart's "X轴" and "Y轴"
    QChartView *chartView;

    // Fills the lists for key (empty key: empty lists) and starts them on their
    // first entries; model is what the chart draws.
    void FillChartFieldLists(zq::Db &db, const QString &key, QAbstractItemModel *model);
    // Draws again from the model (after a refresh or a filter).
    void redraw();
    // The series kind in use: 0 bar, 1 line, 2 pie.
    int chartType() const;
    // Points drawn: the value of each row.
    int pointCount() const;
};

// The period bar: "期间" date and time "到" date and time, "刷新(F&5)".
struct PeriodBar {
    QWidget *bar = nullptr;
    QDateEdit *dtpBegin = nullptr, *dtpEnd = nullptr;
    QTimeEdit *tmBegin = nullptr, *tmEnd = nullptr;
    QPushButton *btnRefresh = nullptr;
    // Builds the controls into a new widget of parent; extra widgets may be
    // added to its layout later (addWidget).
    void build(QWidget *parent);
    void addWidget(QWidget *w);
    QDateTime begin() const;
    QDateTime end() const;
    // "日期：" + first date and time + " 至 " + second date and time.
    QString headerDates(bool withTimes) const;
};

// The rows of a model that a predicate keeps, sortable by column.
class RowFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // nullptr keeps every row.
    void setPredicate(std::function<bool(int sourceRow)> keep);
    bool hasPredicate() const { return bool(m_keep); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &a, const QModelIndex &b) const override;

private:
    std::function<bool(int)> m_keep;
};

// Shared steps of the report windows.
namespace repui {
// Applies the layout of key to grid: the station's rows, which are first copied
// from the database (or made from the grid) when the station has none.
void applyLayout(zq::widgets::DataGrid &grid, const QString &key);
void saveLayout(zq::widgets::DataGrid &grid, const QString &key);
// The column dialog of key; the layout is applied again when it was saved.
void columnDialog(zq::widgets::DataGrid &grid, const QString &key, QWidget *parent);
// The grid as a grid report on A4 with the title and the header lines, in the
// print preview.
void printGrid(zq::widgets::DataGrid &grid, const QString &title, const QString &header, QWidget *parent);
// Asks for a file name (the hook below when set) and exports the grid in kind.
bool exportGrid(zq::widgets::DataGrid &grid, int kind, QWidget *parent);
// Tests replace the file dialog.
extern std::function<QString(QWidget *parent, int kind)> exportFileName;
} // namespace repui

} // namespace zq::members
