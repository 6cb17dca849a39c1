#pragma once
#include "BillAudit.h"
#include "FrmBase.h"
#include "ItemTableModel.h"

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTimeEdit;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}
namespace zq::widgets {
class DataGrid;
}

// "跑单说明" / "补救说明": the written note a walk-out, void or reopening needs.
class TFrmBaseSelPDMemo : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelPDMemo(QWidget *parent = nullptr);

    int Mode = 0;           // 0 walk-out or void, 1 reopening: which message an empty note gets
    bool Confirmed = false; // true after "确定" with a note

    QLabel *lblMemo;
    QPlainTextEdit *Memo1;  // 说明
    QPushButton *btnOK, *btnClose;

    QString note() const;

protected:
    void FormShow() override;

private:
    void confirm();
};

// "单据核查": the dine-in bills of a period, coloured by state, with the content
// filter, the checkout window of a bill, and walk-out, void and reopening.
class TFrmBaseOpenBillCollect : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseOpenBillCollect(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                            QWidget *parent = nullptr);

    static constexpr int ModuleTag = 6106;

    // Set by the opener.
    QString OperatorName;         // of the log rows and ledger entries
    zq::Db *LayoutDb = nullptr;   // grid layouts (the station file)
    bool IsAdmin = false;         // may open the grid column dialog

    // Wired by the program; tests replace them.
    // "单据明细": checkout of a bill (default: TFrmGath::openChecked).
    static std::function<void(QWidget *parent, const QString &billNo, const QString &roomId)> openCheckout;
    // After a change of tables (default: the table map refreshes when open).
    static std::function<void()> refreshTableMap;
    // The main window's navigation panel (hidden while this window is active).
    static std::function<void(bool show)> showNavPanel;

    void LoadBills();
    void ApplyFilter();

    // Components
    QDateEdit *Date1, *Date2;
    QTimeEdit *Time1, *Time2;
    QPushButton *btnRefresh, *btnShift;
    QMenu *mnuShift;
    QLineEdit *edtBNo, *edtXID, *edtCName, *edtVID;
    QComboBox *cbState;           // 全部 / 结账 / 未结
    QCheckBox *chkGD;             // 挂账
    QPushButton *btnFilter;       // 内容查询
    QPushButton *btnDetail, *btnWalkOut, *btnReopen, *btnVoid, *btnClose;
    zq::widgets::DataGrid *GridBills;
    zq::widgets::ItemTableModel *BillModel;
    QWidget *pnlBottom;
    QLabel *lblLegend;

    // The bills shown, in grid order; the current one or nullptr.
    const QList<zq::dinein::AuditBill> &shownBills() const { return m_shown; }
    const zq::dinein::AuditBill *currentBill() const;
    // Selects the row of bill number billNo; false when it is not shown.
    bool selectBill(const QString &billNo);

protected:
    void FormShow() override;
    void done(int r) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void fillGrid();
    void shiftChosen(int shiftId);
    void openDetail();
    void runAction(zq::dinein::BillAudit::Action action);
    void showOutcome(const QString &messageId, const QString &message);
    void columnDialog();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    QList<zq::dinein::AuditBill> m_loaded;
    QList<zq::dinein::AuditBill> m_shown;
    bool m_layoutApplied = false;
};

namespace zq::dinein {
// Registers module 6106 and the hooks of the bill audit.
void registerBillAudit();
} // namespace zq::dinein
