/*
 * Lays out a designer window for report definitions: its widgets are public pointers that start as
 * null, while the working data stays private. Definitions and filters sit in lists beside
 * originals of the same type, with separate lists of 64-bit numbers for deletions. The database
 * and the report runner are held by reference, so both have to outlive the window. DataGrid and
 * ReportResultModel are just forward declared here, so code that uses their members must include
 * their headers itself.
 */
#pragma once
#include "FrmBase.h"
#include "ReportDefinitions.h"

#include <QList>

#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QComboBox;
class QTabWidget;
class QTableWidget;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}
namespace zq::reports {
class ReportResultModel;
}

// "报表设计": writes and tests the database-defined reports and carries them
// in exchange files. Every run goes through the read-only report connection.
class TFrmRepDesign : public TFrmBase {
    Q_OBJECT
public:
    // db: the station's database; layoutDb: the station's grid file (may be
    // null); runner: the read-only report connection; templateFile: CYREP.RP.
    TFrmRepDesign(zq::Db &db, zq::Db *layoutDb, zq::reports::ReportRunner &runner, const QString &templateFile,
                  QWidget *parent = nullptr);
    ~TFrmRepDesign() override;

    // File choices of export and import (empty: cancelled); default: file dialogs.
    static std::function<QString(QWidget *parent, const QString &proposed)> saveFileName;
    // Static like saveFileName: a replacement holds for the whole program, not for one window.
    static std::function<QString(QWidget *parent)> openFileName;

    QTabWidget *PageControl = nullptr;     // "报表列表", "报表内容", "报表查询字段"
    QTableWidget *GridRep = nullptr;
    QPushButton *btnAdd = nullptr, *btnDelete = nullptr;
    QLineEdit *edtFilterClass = nullptr;   // 过滤: 归类
    QCheckBox *chkFilterProce = nullptr;   // 过滤: 存储过程
    QPushButton *btnFilter = nullptr;      // "过滤"
    QComboBox *cbTables = nullptr;         // 表名
    QPlainTextEdit *MemoSQL = nullptr;
    QPushButton *btnExecSQL = nullptr;     // "执行SQL"

    QLineEdit *edtTag = nullptr, *edtRID = nullptr, *edtRName = nullptr, *edtFrmName = nullptr,
              *edtDate = nullptr, *edtClass = nullptr;
    QCheckBox *chkProce = nullptr;         // "是否存储过程"
    QPlainTextEdit *MemoSQL0 = nullptr, *MemoWhere = nullptr, *MemoOrder = nullptr;
    // The index does not equal the number in the name, because iVer1 has no box: chkVer[0] is
    // iVer0, chkVer[1] is iVer2, and chkVer[5] is iVer6.
    QCheckBox *chkVer[6] = {};             // iVer0, iVer2 .. iVer6
    QDateEdit *BeginDate = nullptr, *EndDate = nullptr;
    QPushButton *btnTime = nullptr;
    QMenu *PMTime = nullptr;
    QPushButton *btnSave = nullptr, *btnRun = nullptr, *btnColumns = nullptr, *btnSaveWidths = nullptr,
                *btnUpload = nullptr, *btnDownload = nullptr, *btnExport = nullptr, *btnImport = nullptr;

    QTableWidget *GridFilter = nullptr;
    QPushButton *btnAddFilter = nullptr, *btnDeleteFilter = nullptr, *btnSaveFilter = nullptr,
                *btnPreview = nullptr, *btnRunFilter = nullptr;
    QGroupBox *GBQuery = nullptr;          // "查询内容"

    QTabWidget *ResultPages = nullptr;     // "执行结果", "出错日志"
    zq::widgets::DataGrid *Grid = nullptr;
    QPlainTextEdit *MemoCondition = nullptr;
    QLabel *lblLimit = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QPushButton *btnClose = nullptr;

    // Hands out the form's own pointer, which is null until a model has been set, so test it
    // before use.
    zq::reports::ReportResultModel *result() const { return m_result; }
    // The grid key of the last run (the result grid's hint).
    QString runKey() const { return m_runKey; }
    bool hasPendingChanges();

    void LoadList();
    void FillTableNames();
    bool SaveDefinitions();
    bool SaveFilters();
    void RunReport(const zq::reports::Condition &condition);
    void PreviewFilterBar();
    zq::reports::Condition FilterCondition();
    void ExportReport();
    void ImportReport();
    void ExecSQL();
    void setPeriodByTag(int tag);
    void selectDefinition(int row);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    // Two full copies of one definition, so an edited entry can be compared with the state it
    // started from.
    struct Entry {
        zq::reports::RepDefinition def;
        zq::reports::RepDefinition original;
    };
    void storeBoxes();
    void showBoxes();
    zq::reports::RepDefinition shownDefinition() const;
    void refreshList();
    void loadFilters();
    void storeFilters();
    void showFilters();
    void showResult(zq::reports::ReportResult r, bool truncated);
    void logError(const QString &text);
    void updateLayoutButtons();
    void applyListFilter();

    zq::Db &m_db;
    // May be null, unlike the two references around it, so each use needs a check first.
    zq::Db *m_layoutDb;
    zq::reports::ReportRunner &m_runner;
    QString m_template;
    zq::reports::ReportResultModel *m_result = nullptr;
    QList<Entry> m_entries;
    QList<qint64> m_deleted;
    // Starts at -1, which is no valid list index; check the range before using it as one.
    int m_cur = -1;
    QList<zq::reports::ReportFilter> m_filters, m_filtersOriginal;
    QList<qint64> m_filtersDeleted;
    QList<zq::reports::ReportFilter> m_previewFilters;
    // The list holds plain pointers and does not own the widgets: deleting a control elsewhere
    // leaves a dangling entry here.
    QList<QWidget *> m_previewControls;
    QString m_runKey;
    bool m_loading = false;
};
