#pragma once
#include "FrmBase.h"
#include "MenuModel.h"
#include "ReportConditions.h"
#include "ReportResultModel.h"

#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace zq {
class Db;
class Clock;
}
namespace zq::widgets {
class DataGrid;
struct GridLayoutRow;
}
namespace zq::members {
class ReportChart;
}

// The window of a database-defined report: its filter bar, its period, and the
// rows of a run as a data grid (footer sums, grouping), a chart and a classic
// grid (print, export). Runs go through the read-only report connection; no run
// happens at opening.
class TFrmRep : public TFrmBase {
    Q_OBJECT
public:
    // db: the station's database (filter rows, shared layouts); layoutDb: the
    // station's grid file; runner: the read-only report connection.
    TFrmRep(zq::Db &db, zq::Db *layoutDb, zq::reports::ReportRunner &runner, QWidget *parent = nullptr);
    ~TFrmRep() override;

    // Set by the opener from the report's S_Rep row.
    QString FrmName;   // grid key, also the window's name
    QString RID, SQL0, sDate, sWhere, sOrder;
    bool isProce = true;
    QString RName;     // for messages; the caption holds it too

    // The export file chosen for a kind (empty: cancelled); default: a file dialog.
    static std::function<QString(QWidget *parent, int kind)> exportFileName;

    // Controls.
    QPushButton *btnFind = nullptr;          // "查找"
    QPushButton *btnFindContent = nullptr;   // "按内容查询"
    QPushButton *btnRefresh = nullptr;       // "刷新"
    QPushButton *btnTime = nullptr;          // "时段" (menu PMTime)
    QMenu *PMTime = nullptr;
    QPushButton *btnToggleFilter = nullptr;  // "隐藏/显示查询栏"
    QPushButton *btnColumns = nullptr;       // "列设置"
    QPushButton *btnPrint = nullptr;         // "打印"
    QPushButton *btnExport = nullptr;        // "导出" (menu)
    QMenu *PMExport = nullptr;
    QPushButton *btnVBar = nullptr, *btnHBar = nullptr, *btnPie = nullptr;   // "竖型图", "横型图", "饼型图"
    QPushButton *btnClose = nullptr;         // "关闭"
    QGroupBox *GBTime = nullptr;             // "*按时间段查询"
    QDateEdit *BeginDate = nullptr, *EndDate = nullptr;
    QTimeEdit *Time1 = nullptr, *Time2 = nullptr;
    QWidget *PFilter = nullptr;              // the filter panel
    QSplitter *Splitter = nullptr;
    QGroupBox *GBFilter = nullptr;           // "内容查找列表"
    QPlainTextEdit *MemoFilter = nullptr;    // the condition of the last 按内容查询
    QComboBox *cbGroup = nullptr;            // "分组": grouping of the data grid
    QTabWidget *PageControl = nullptr;       // "数据内容", "图形内容", "传统"
    zq::widgets::DataGrid *DBGrid = nullptr; // the data grid
    zq::widgets::DataGrid *Grid = nullptr;   // the classic grid
    zq::members::ReportChart *Chart = nullptr;

    // The filter fields in the bar's order, and their input controls.
    const QList<zq::reports::ReportFilter> &filters() const { return m_filters; }
    QList<QWidget *> filterControls() const { return m_controls; }
    zq::reports::ReportResultModel *result() const { return m_result; }
    zq::reports::ReportPeriod period() const;

    // Prepares the window as ShowReport does, without showing it.
    void prepareReport();
    // Prepares, shows maximised and modal, returns when closed.
    void ShowReport();

    void BuildFilterBar();
    void BuildGridColumns(const QString &key);
    void SaveGridColumns(const QString &key);
    // Runs the report with the condition; false when it could not run (the
    // report's name and the reason were shown).
    bool RunReport(const zq::reports::Condition &condition);
    // The filter bar's condition; ok false (and a message shown) when a value
    // does not fit its field.
    zq::reports::Condition FilterCondition();
    void OpenBillOfRow();
    void setPeriodByTag(int tag);

public slots:
    void btnFindClick();
    void btnFindContentClick();
    void btnRefreshClick();
    void btnToggleFilterClick();
    void btnColumnsClick();
    void btnPrintClick();
    void exportClick(int kind);
    void CtrlF1Execute();

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;

private:
    zq::core::ReportDef definition() const;
    void fail(const QString &why);
    void applyDataLayout(const QList<zq::widgets::GridLayoutRow> &rows);
    void fillGroupList();
    bool loadStationRows(const QString &key, QList<zq::widgets::GridLayoutRow> *rows);
    const zq::Clock &clock() const;

    zq::Db &m_db;
    zq::Db *m_layoutDb;
    zq::reports::ReportRunner &m_runner;
    zq::reports::ReportResultModel *m_result = nullptr;
    QList<zq::reports::ReportFilter> m_filters;
    QList<QWidget *> m_controls;
    zq::reports::Condition m_lastCondition;
    bool m_layoutBuilt = false;
    bool m_saved = false;
};

// The filter bar's parts, shared by the report window and the designer's
// filter preview so that a preview behaves as the report will.
namespace zq::reports {
// The input box of one filter; a lookup that cannot be read leaves its list
// empty and puts the reason in error.
QWidget *makeFilterControl(ReportRunner &runner, const ReportFilter &f, QWidget *parent, QString *error);
// What the boxes hold, in their order.
QList<FilterValue> filterValuesOf(const QList<QWidget *> &controls);
// The condition as the memo shows it: the values in place of their names.
QString readableCondition(const Condition &c);
}
