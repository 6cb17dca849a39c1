#pragma once
#include "FixedReports.h"
#include "FrmBase.h"
#include "RepCentreParts.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItemModel;
class QTabWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// The base of the six fixed sales analyses that the report centre embeds: a
// grid of Rep_Tmp rows built in memory (nothing is written), the chart, the
// period bar, print, columns and export. Print and export need the rights 32
// and 128 of the centre's mask.
class TFrmBaseRepTmpFrm : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrm(zq::Db &db, QWidget *parent = nullptr);
    ~TFrmBaseRepTmpFrm() override;

    // The form of a fixed analysis number (206, 207, 214, 302, 303, 304); nullptr for any other.
    static TFrmBaseRepTmpFrm *create(int number, zq::Db &db, QWidget *parent);

    QString LayoutKey;   // set by the centre before showing

    QGroupBox *GroupBox1;
    QWidget *pnlTop;
    QPushButton *btnQuery;
    QTabWidget *PageControl1;
    zq::widgets::DataGrid *DBGrid1;
    QStandardItemModel *RepTmp;       // the rows, with Rep_Tmp's columns
    zq::members::RowFilterProxy *RepView;
    zq::members::RepChartPage *Chart;
    zq::members::PeriodBar Period;
    QWidget *pnlTools;
    QPushButton *btnPrint, *btnField, *btnExport;
    QMenu *mnuExport;

    // Builds the rows again; each analysis fills it.
    virtual void RefreshReport() {}
    void FillChartFieldLists();
    void Print();
    void Columns();
    void Export(int kind);

protected:
    void FormShow() override;
    // The grid shows these rows; the columns of the analysis only.
    void setRows(const QList<zq::reports::RepTmpRow> &rows);
    virtual QStringList usedColumns() const;
    // Header of the printed grid.
    virtual QString printHeader() const;
    // A database error: the report's name and the error.
    void showError(const QString &error);
    zq::reports::Period period() const;
    void keyPressEvent(QKeyEvent *e) override;

    zq::Db &m_db;
    bool m_shown = false;
};

// 206 "时间段营业分析": the buckets of one day.
class TFrmBaseRepTmpFrmTimeSale : public TFrmBaseRepTmpFrm {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmTimeSale(zq::Db &db, QWidget *parent = nullptr);
    QSpinBox *edtStep;   // 时间段, hours
    QDateEdit *dtpDay;   // 日期
    void RefreshReport() override;

protected:
    QStringList usedColumns() const override;
    QString printHeader() const override;
};

// 207 "日营业收入分析": one row per day.
class TFrmBaseRepTmpFrmDateSale : public TFrmBaseRepTmpFrm {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmDateSale(zq::Db &db, QWidget *parent = nullptr);
    QComboBox *cbDay;   // 当天 / 次日
    void RefreshReport() override;

protected:
    QStringList usedColumns() const override;
};

// 214 "月营业收入分析": one row per month; opens on the current year.
class TFrmBaseRepTmpFrmMonthSale : public TFrmBaseRepTmpFrm {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmMonthSale(zq::Db &db, QWidget *parent = nullptr);
    void RefreshReport() override;

protected:
    void FormShow() override;
    QStringList usedColumns() const override;
};

// 302 "营业汇总报表": nine summary rows beside the department and category sums.
class TFrmBaseRepTmpFrmSaleCollect : public TFrmBaseRepTmpFrm {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmSaleCollect(zq::Db &db, QWidget *parent = nullptr);
    QGroupBox *gbDepartment, *gbCategory;
    zq::widgets::DataGrid *grdDepartment, *grdCategory;
    QStandardItemModel *Departments, *Categories;
    QPushButton *btnPrintDepartment, *btnPrintCategory;
    void RefreshReport() override;

protected:
    QStringList usedColumns() const override;
    QString printHeader() const override;
};

// 303 "销售统计报表": per dish, by category or by department.
class TFrmBaseRepTmpFrmSaleTJRep : public TFrmBaseRepTmpFrm {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmSaleTJRep(zq::Db &db, QWidget *parent = nullptr);
    QRadioButton *rbDish, *rbCategory, *rbDepartment;
    zq::reports::SaleTJBy by() const;
    void RefreshReport() override;
};

// 304 "出品销售评估": each dish's shares; 查询 filters the rows shown.
class TFrmBaseRepTmpFrmChupinPG : public TFrmBaseRepTmpFrm {
    Q_OBJECT
public:
    explicit TFrmBaseRepTmpFrmChupinPG(zq::Db &db, QWidget *parent = nullptr);
    QLineEdit *edtCode, *edtName;
    void RefreshReport() override;
    void Query();
};
