#pragma once
#include "FrmBase.h"
#include "ReservationDeposits.h"

#include <QDate>
#include <QList>

#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq

// "订金退订": refunds of reservation deposits. The top lists the reservations
// whose deposit can be refunded; the left shows the refund voucher being made
// and the list of refunds, which can be undone.
class TFrmBaseCOrderMoney : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseCOrderMoney(zq::Db &db, const zq::Clock &clock, const zq::dinein::DepositOperator &op,
                        QWidget *parent = nullptr);

    // The accounting period: the first dates of all four date boxes.
    QDate BeginDate, EndDate;

    // Opens the window modally under the rights mask of its caller (the
    // reservation board).
    static void open(QWidget *parent, int rightsMask);
    // Print designer of a print tag; default: the common object's.
    static std::function<void(QWidget *parent, int tag, int rightsMask)> openPrintDesigner;

    // Top: reservations to refund
    QLineEdit *edtCNo, *edtCID, *edtCName, *edtTel;
    QDateEdit *dtFrom, *dtTo;
    QPushButton *btnQuery, *btnChoose;
    QTableWidget *GridOrder;
    // Left: the two pages
    QPushButton *btnPageVoucher, *btnPageList;
    QStackedWidget *PageControl;
    // 退订金单
    QLineEdit *edtRefundCNo, *edtODate, *edtCBNo, *edtHandNo, *edtAmount, *edtOperator;
    QLabel *lblCType;
    QPlainTextEdit *memRemark;
    // 退订金单列表
    QDateEdit *dtListFrom, *dtListTo;
    QPushButton *btnListQuery;
    QTableWidget *GridRefund;
    // Buttons
    QPushButton *btnSave, *btnCancel, *btnDelete, *btnPrint, *btnHelp, *btnClose;

    const QList<zq::dinein::RefundableReservation> &reservations() const { return m_reservations; }
    const QList<zq::dinein::DepositRefund> &refunds() const { return m_refunds; }
    bool hasDraft() const { return m_draft.has_value(); }

public slots:
    void searchReservations();
    void searchRefunds();
    void chooseReservation();
    void saveRefund();
    void cancelRefund();
    void undoRefund();
    void printDesign();
    void showPage(int page);

protected:
    void FormShow() override;

private:
    void showDraft();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    zq::dinein::DepositOperator m_op;
    QList<zq::dinein::RefundableReservation> m_reservations;
    QList<zq::dinein::DepositRefund> m_refunds;
    std::optional<zq::dinein::DepositRefund> m_draft;
};
