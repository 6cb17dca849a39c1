#pragma once
#include "FrmBase.h"
#include "ReportTransfer.h"

#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zq {
class Clock;
class Db;
}

namespace zq::reptransfer {

// The administrator gate in front of Ledgerlens: number and password of an
// operator of the administrators' group, with the login's lockout.
class TFrmUser : public TFrmBase {
    Q_OBJECT
public:
    TFrmUser(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    QLineEdit *edtNumber = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // After acceptance: the administrator's name, for the log.
    QString operatorName;

private:
    void confirm();

    zq::Db &m_db;
    const zq::Clock &m_clock;
};

// "报表工具": import and export of report files, password reset, open-bill fix.
class TFrmSheetwise : public TFrmBase {
    Q_OBJECT
public:
    TFrmSheetwise(zq::Db &db, const zq::Clock &clock, const QString &actor, QWidget *parent = nullptr);
    ~TFrmSheetwise() override;

    // The file dialogs; tests put their own chooser here.
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;

    QTabWidget *tabs = nullptr;
    // 导入报表
    QLabel *lblFile = nullptr;
    QLineEdit *edtFile = nullptr;
    QPushButton *btnChooseFile = nullptr;
    QTableWidget *grdFile = nullptr;
    QPushButton *btnFileAll = nullptr;
    QPushButton *btnFileNone = nullptr;
    QPushButton *btnImport = nullptr;
    QProgressBar *pbImport = nullptr;
    // 导出报表
    QTableWidget *grdDb = nullptr;
    QPushButton *btnDbAll = nullptr;
    QPushButton *btnDbNone = nullptr;
    QPushButton *btnExport = nullptr;
    QProgressBar *pbExport = nullptr;
    // 操作员管理
    QTableWidget *grdUsers = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnReset = nullptr;
    // 单据检查工具
    QTableWidget *grdBills = nullptr;
    QPushButton *btnFinish = nullptr;

    void reloadDatabaseReports();
    void reloadOperators();
    void reloadBills();
    // Opens an exchange file and lists its reports, all ticked.
    bool openFile(const QString &path);
    void toggleBillTab();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void importReports();
    void exportReports();
    void resetPassword();
    void finishBill();
    static void fillReports(QTableWidget *grid, const QList<ReportEntry> &rows);
    static QStringList tickedRids(QTableWidget *grid);
    static void tickAll(QTableWidget *grid, bool on);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    QString m_actor;
    std::unique_ptr<zq::Db> m_file;
};

} // namespace zq::reptransfer
