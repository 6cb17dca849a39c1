#pragma once
#include "EventLog.h"
#include "FrmBase.h"
#include "ItemTableModel.h"

#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace zq::widgets {
class DataGrid;
}

// "事件日志": browses, narrows, deletes, prints and exports S_Log.
class TFrmBaseSysLog : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSysLog(QWidget *parent = nullptr);
    ~TFrmBaseSysLog() override;

    QGroupBox *gbQuery;          // 查询
    QDateEdit *dtFrom;           // 时间从 (blank = not filled)
    QDateEdit *dtTo;             // 到
    QLineEdit *edtOperator;      // 操作员
    QLineEdit *edtModule;        // 模块
    QLineEdit *edtKind;          // 操作类别
    QPushButton *btnFind;        // 查找
    QPushButton *btnDelete;      // 删除
    QCheckBox *chkAll;           // 全部删除
    QPushButton *btnPrint;       // 打印 (menu: 预览, 打印 (Ctrl+P))
    QAction *actPreview;
    QAction *actPrint;
    QPushButton *btnExport;      // 导出 (menu: EXCEL, WORD, 网页, 文本)
    QPushButton *btnClose;       // 关闭
    zq::widgets::DataGrid *DBGrid1;
    zq::widgets::ItemTableModel *Model;

    // The condition of the query group as it stands.
    zq::core::EventLog::Filter filter() const;
    // A date edit showing blank counts as not filled.
    static QDate dateOf(const QDateEdit *edit);

    // Print routines of the common object (print designer, default template);
    // set by the program. Unset: printing does nothing.
    static std::function<void(QWidget *form, int tag, int rightsMask)> openPrintDesigner;
    static std::function<void(QWidget *form, int tag)> printWithDefaultTemplate;

public slots:
    void btnFindClick();
    void btnDeleteClick();
    void exportAs(int kind);
    void previewClick();
    void printClick();

protected:
    void FormShow() override;

private:
    void load(const zq::core::EventLog::Filter &f);
    zq::core::EventLog::Filter m_shown;   // the condition of the rows listed
};

namespace zq::core {
// The open event log window (cleared when it closes).
extern QPointer<TFrmBaseSysLog> FrmBaseSysLog;
// Registers the windows of the event log (1005) and the password change (1007)
// with the module dispatcher.
void registerSecurityModules();
} // namespace zq::core
