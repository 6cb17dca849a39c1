#pragma once
#include "FrmBase.h"
#include "ItemTableModel.h"
#include "RepCenter.h"
#include "RepCentreParts.h"
#include "ReportRunner.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmBaseRepTmpFrm;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// The report centre of one category: the tree of its RepCenter rows, query
// reports run read-only for a period into a grid that the filter bar narrows in
// memory, the chart, print, export, the drill-down into the bill behind a row,
// and the fixed analyses embedded in place of the grid.
class TFrmBaseRepCenter : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseRepCenter(zq::Db &db, const QString &categoryPrefix, QWidget *parent = nullptr);
    ~TFrmBaseRepCenter() override;

    // Opens the bill of a row (checkout through its rights check); tests replace it.
    static std::function<void(QWidget *parent, const QString &billNo)> openBill;
    // The definitions editor; tests replace it. Default: TFrmBaseRepSet behind the administrator gate.
    static std::function<void(QWidget *parent)> openDefinitions;
    // The main window's navigation panel: hidden while the centre is active, put
    // back as its check box says when the centre closes. Unset: nothing.
    static std::function<void()> hideNavPanel;
    static std::function<void()> restoreNavPanel;

    QString CategoryPrefix;
    // The report shown.
    QString ReportName, ReportSql, ReportGroupBy, ReportOrderBy, LayoutKey, DateColumn, DetailKey;
    QString FilterDescription;

    QTreeWidget *TV;
    QGroupBox *GroupBox1;
    QWidget *pnlFilter;
    QPushButton *btnFind;
    QTabWidget *PageControl1;
    zq::widgets::DataGrid *DBGrid1;
    zq::widgets::ItemTableModel *Rows;      // the rows read
    zq::members::RowFilterProxy *RowsView;  // ... as the filter and sort show them
    zq::members::RepChartPage *Chart;
    zq::members::PeriodBar Period;
    QWidget *pnlTools;
    QPushButton *sbtPrint, *sbtSet, *sbtField, *sbtDetail, *sbtExport, *sbtClose;
    QMenu *mnuExport;
    QWidget *pnlEmbed;

    // The filter bar's controls in their order.
    struct FilterControl {
        zq::reports::RepQueryRow row;
        QWidget *widget = nullptr;
    };
    const QList<FilterControl> &filterControls() const { return m_filters; }
    // The fixed analysis embedded now, or nullptr.
    TFrmBaseRepTmpFrm *embedded() const;
    // The columns of the last result.
    QStringList resultColumns() const { return m_columns; }

    void LoadReportTree();
    void TVClick(QTreeWidgetItem *item);
    void ShowQueryReport(const QString &id);
    void RunReportQuery();
    zq::reports::RowFilter BuildFilterText();
    void bClick();
    void FillChartFieldLists();
    void OpenBillDetail();
    void ShowFixedReport(const QString &id, const QString &name, const QString &layoutKey);
    void ReleaseEmbeddedForms();
    void sbtPrintClick();
    void sbtFieldClick();
    void EXCEL1Click(int kind);
    void sbtSetClick();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *e) override;

private:
    void showError(const QString &error);
    void clearRows();

    zq::Db &m_db;
    zq::reports::ReportRunner m_runner;
    QList<FilterControl> m_filters;
    QStringList m_columns;
    bool m_shown = false;
};

// The five category windows.
class TFrmBaseRepCenterBook : public TFrmBaseRepCenter {
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterBook(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 4101;
};
class TFrmBaseRepCenterOpen : public TFrmBaseRepCenter {
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterOpen(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 4102;
};
class TFrmBaseRepCenterCaiWu : public TFrmBaseRepCenter {
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterCaiWu(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 4103;
};
class TFrmBaseRepCenterJYAnalyse : public TFrmBaseRepCenter {
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterJYAnalyse(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 4104;
};
class TFrmBaseRepCenterVIP : public TFrmBaseRepCenter {
    Q_OBJECT
public:
    explicit TFrmBaseRepCenterVIP(zq::Db &db, QWidget *parent = nullptr);
    static constexpr int ModuleTag = 4105;
};
