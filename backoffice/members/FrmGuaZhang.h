#pragma once
#include "ChargeLedger.h"
#include "FrmBase.h"
#include "ItemTableModel.h"

#include <QDateTime>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;

namespace zq {
class Db;
class Clock;
} // namespace zq
namespace zq::widgets {
class DataGrid;
}

// "挂账管理" (6103): the clients who owe, the statement of the current one for
// a period, repayments and adjustments.
class TFrmBaseGuaZhang : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 6103;
    explicit TFrmBaseGuaZhang(zq::Db &db, QWidget *parent = nullptr);

    enum ClientColumn { ClId, ClCode, ClName, ClBalance, ClLimit, ClLinkMan, ClTel, ClMobile, ClColumns };
    enum StatementColumn {
        StId, StNumber, StDate, StKind, StIn, StOut, StBalance, StTicket, StTicketMoney, StPerson, StWay, StOperator,
        StMemo, StColumns
    };

    QLineEdit *edtName = nullptr, *edtCode = nullptr; // "客户名称", "编号"
    QPushButton *btnFindClient = nullptr;             // "查询"
    zq::widgets::DataGrid *grdClients = nullptr;
    QDateEdit *dtBegin = nullptr, *dtEnd = nullptr;   // "期间从" … "至"
    QPushButton *btnQuery = nullptr;                  // "查询"
    zq::widgets::DataGrid *grdStatement = nullptr;
    QPushButton *btnAdjust = nullptr, *btnRepay = nullptr, *btnDetail = nullptr, *btnPrint = nullptr,
                *btnExport = nullptr, *cbtClose = nullptr;
    QStandardItemModel *clients() const { return m_clients; }
    QStandardItemModel *statement() const { return m_statement; }

    // The export file chosen for a kind (empty: cancelled); default: a file dialog.
    static std::function<QString(QWidget *parent, int kind)> exportFileName;

public slots:
    void btnFindClientClick();
    void btnQueryClick();
    void btnRepayClick();
    void btnAdjustClick();
    void btnDetailClick();
    void previewClick();
    void printClick();
    void exportClick(int kind);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool loadClients();
    void loadStatement();
    qint64 currentClientId() const;
    zq::Db &m_db;
    zq::widgets::ItemTableModel *m_clients = nullptr;
    zq::widgets::ItemTableModel *m_statement = nullptr;
    QString m_nameFilter, m_codeFilter;
};

// The entry dialogs' common part: the number, time, operator and note; "保存"
// while the entry is new, "打印" once it is written.
class TFrmBaseChargeEntry : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseChargeEntry(zq::Db &db, bool repayment, QWidget *parent);

    // State set before showing.
    int EntryId = -1;
    int ClientId = -1;
    QString ClientName, ClientCode;
    bool Saved = false;

    QLabel *lblNumber = nullptr, *lblTime = nullptr, *lblOperator = nullptr;
    QLineEdit *edtAmount = nullptr; // "回款金额：" / "调整金额："
    QLineEdit *edtMemo = nullptr;   // "说明："
    QPushButton *btnSave = nullptr, *btnPreview = nullptr, *btnPrint = nullptr, *cbtClose = nullptr;
    // The entry shown, one row named "Entry" for the print templates.
    QStandardItemModel *entryRow() const { return m_entry; }

public slots:
    virtual void btnSaveClick() = 0;
    void btnPreviewClick();
    void btnPrintClick();

protected:
    void FormShow() override;
    // Shows the stored entry (EntryId) or a new one; then the buttons.
    virtual void showEntry(const zq::members::ChargeEntry &e);
    void showStored(qint64 id);
    void setButtons();
    zq::members::ChargeLedger::EntryRequest baseRequest() const;
    void afterSave(const zq::members::ChargeLedger::EntryResult &r);
    zq::Db &m_db;
    bool m_repayment;
    QWidget *m_fields = nullptr;
    class QFormLayout *m_form = nullptr;
    qint64 m_storedId = 0;
    QDateTime m_started;
    QStandardItemModel *m_entry = nullptr;
};

// "回款" (777): a repayment of the account.
class TFrmBaseHuikuan : public TFrmBaseChargeEntry {
    Q_OBJECT
public:
    static constexpr int PrintTag = 777;
    explicit TFrmBaseHuikuan(zq::Db &db, QWidget *parent = nullptr);
    QComboBox *cmbWay = nullptr;     // "收款方式："
    QLineEdit *edtTicket = nullptr;  // "发票号："
    QLineEdit *edtTicketMoney = nullptr; // "发票金额："
    QLineEdit *edtPerson = nullptr;  // "回款人："

public slots:
    void btnSaveClick() override;

protected:
    void showEntry(const zq::members::ChargeEntry &e) override;
};

// "调整" (776): an adjustment of the account (may be negative).
class TFrmBaseTiaoZheng : public TFrmBaseChargeEntry {
    Q_OBJECT
public:
    static constexpr int PrintTag = 776;
    explicit TFrmBaseTiaoZheng(zq::Db &db, QWidget *parent = nullptr);

public slots:
    void btnSaveClick() override;
};
