#pragma once
#include "FrmBase.h"
#include "RepCenter.h"
#include "ReportRunner.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTableWidget;

namespace zq {
class Db;
}

// "报表设置": the report centre's definitions (RepCenter) and their filter
// fields (RepQuery), each row written when it is posted; "执行SQL" tries the
// statement on the read-only report connection.
class TFrmBaseRepSet : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseRepSet(zq::Db &db, QWidget *parent = nullptr);

    QTableWidget *grdReports;      // 编号, 表名, 报表名称
    QPlainTextEdit *memSQL;        // 报表SQL语句
    QLineEdit *edtMinXiType, *edtMinXiKey, *edtDateField, *edtGroupBy, *edtOrderBy;
    QCheckBox *chkIsDate, *chkIsFrm;
    QPushButton *btnAdd, *btnPost, *btnDelete;
    QTableWidget *grdQuery;        // 查询字段
    QPushButton *btnQAdd, *btnQPost, *btnQDelete;
    QPushButton *btnExec;          // 执行SQL
    QTableView *grdTest;
    QStandardItemModel *TestRows;
    QPlainTextEdit *memMessage;

    void LoadReports();
    void PostReport();
    void AddReport();
    void DeleteReport();
    void AddQuery();
    void PostQuery();
    void DeleteQuery();
    void ExecSql();
    int currentReport() const;

private:
    void showReport(int row);
    void loadQuery();
    zq::Db &m_db;
    zq::reports::ReportRunner m_runner;
    QList<zq::reports::RepCenterRow> m_rows;
    QList<zq::reports::RepQueryRow> m_query;
    bool m_filling = false;
};
