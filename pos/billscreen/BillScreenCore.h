#pragma once
#include "CustomerDisplay.h"
#include "ErrorBill.h"
#include "Money.h"
#include "PosReceipts.h"
#include "SaleSave.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace zq::pos {

class BillModel;
class PosMenu;
class TCanYinPublic;

// What the bill screen does besides showing: the bill model and the menu it
// works on, the customer display, and the sale's confirmation with what follows
// the commit (drawer, receipts, display). No widgets and no SQL of its own; the
// benchmark and the tests drive it the way the window does.
class BillScreenCore {
public:
    explicit BillScreenCore(TCanYinPublic &pub);
    ~BillScreenCore();
    BillScreenCore(const BillScreenCore &) = delete;
    BillScreenCore &operator=(const BillScreenCore &) = delete;

    BillModel &model() { return *m_model; }
    PosMenu &menu() { return *m_menu; }
    CustomerDisplay &display() { return *m_display; }
    TCanYinPublic &pub() { return m_pub; }

    // Called after every change of the bill the view must show.
    std::function<void()> onChanged;
    // Shows a text to the cashier (the till's message dialog); tests replace it.
    std::function<void(const QString &text, QWidget *parent)> tellUser;
    void tell(const QString &text, QWidget *parent) const;

    // The display's set-up at the opening; a message when it failed.
    QString open();
    void close();

    bool saving() const { return m_saving; }
    QString lastBillNumber() const { return m_lastBillNo; }
    Money lastPaid() const { return m_lastPaid; }
    Money lastReceivable() const { return m_lastReceivable; }
    Money lastChange() const { return m_lastChange; }

    struct Confirmed {
        bool stored = false;
        SaleSaveResult save;
        // Messages for the cashier: the save's refusal, or after a stored sale
        // what the drawer, the printer or the display could not do.
        QStringList messages;
        ReceiptResult receipt;
    };
    // "确定": the sale saved in one transaction, then the drawer, the receipt and
    // tickets and the display's change. Once stored, the bill is cleared and the
    // saving flag dropped whatever the devices do: a stored bill is never
    // confirmed twice.
    Confirmed confirm(const QString &plate);

    // "送餐": the bill stored unpaid with its delivery row, at the total the
    // lines make; then the drawer, the receipt and tickets, and the bill cleared.
    // A failure keeps the bill on screen (error files, log, message).
    Confirmed saveDelivery(const QString &name, const QString &address, const QString &phone, const QString &plate);
    // Name of the newest delivery of a number ("" for a new number).
    QString callerName(const QString &phone);

    // "开钱箱"; empty when fine, else the message.
    QString openDrawer();
    // "..0": the receipt of the last sale again.
    ReceiptResult reprintLast();
    // Double click on the clock: the bill of number from its error files.
    ErrorBill::ReadResult restore(const QString &number, QString *plate);

    ReceiptSettings receiptSettings() const;
    // Display texts of the bill's changes (not while saving).
    void showLineOnDisplay(const QString &name, const Money &price, const Money &receivable);
    void showTotalOnDisplay(const Money &receivable);

private:
    void note(const DeviceResult &r, QStringList &messages) const;

    TCanYinPublic &m_pub;
    std::unique_ptr<PosMenu> m_menu;
    std::unique_ptr<BillModel> m_model;
    std::unique_ptr<CustomerDisplay> m_display;
    std::unique_ptr<CardPayGateway> m_gateway;
    bool m_saving = false;
    QString m_lastBillNo;
    Money m_lastPaid, m_lastReceivable, m_lastChange;
};

} // namespace zq::pos
