/*
 * Runs a bill from its first line to the stored sale and the devices that follow it. Changes in
 * the model come back through its onChange, which updates the customer display and then calls the
 * view's onChanged. Paid sales and deliveries share one sequence: raise the saving flags, store,
 * then either drop the flags and report the refusal with the bill kept, or record the last
 * figures, clear the bill and only then try drawer and printer. The core's flag stops a second
 * save from starting inside the first and the model's flag mutes onChange, so both go up and down
 * together.
 */
#include "BillScreenCore.h"

#include "BillModel.h"
#include "DeliveryOrders.h"
#include "CanYinPublic.h"
#include "ErrorLog.h"
#include "Messages.h"
#include "PosMenu.h"
#include "PosSettings.h"

#include <exception>

namespace zq::pos {

namespace {

QString numbered(const QString &id)
{
    return zq::core::Messages::getLanguageText(QStringLiteral("china"), id);
}

} // namespace

BillScreenCore::BillScreenCore(TCanYinPublic &pub) : m_pub(pub)
{
    // The model is given *m_menu, so the menu is made first. Members are destroyed in reverse
    // order of declaration, so the menu also outlives the model.
    m_menu = std::make_unique<PosMenu>(pub.db());
    const BillSettings settings =
        BillSettings::fromOptions(pub, PosSettings::text(QStringLiteral("KCsetPosIndex")), pub.OperatorName);
    // The model asks for a new bill number through this callback. Capturing this holds because the
    // model is owned by this object, which cannot be copied.
    m_model = std::make_unique<BillModel>(*m_menu, pub.clock(), settings, [this](QString *error) {
        return m_pub.NextBillNumber(QStringLiteral("KCMaster"), QStringLiteral("BNo"), 1, error);
    });
    // Changes reported while a save runs are not passed on; confirm and saveDelivery call
    // onChanged themselves once the flags are down.
    m_model->onChange = [this](BillChange change, int line) {
        if (m_model->saving())
            return;
        // The index is checked against the present list before the line is read. Changes other
        // than these two leave the display alone but still reach the view.
        if (change == BillChange::LinePosted && line >= 0 && line < m_model->bill().lines.size()) {
            const PosBillLine &l = m_model->bill().lines.at(line);
            showLineOnDisplay(l.C_Name, l.SPrice, m_model->receivable());
        } else if (change == BillChange::LineDeleted) {
            showTotalOnDisplay(m_model->receivable());
        }
        if (onChanged)
            onChanged();
    };
    m_display = std::make_unique<CustomerDisplay>(pub.AppPath, PosSettings::text(QStringLiteral("KMonitor")),
                                                  PosSettings::text(QStringLiteral("KMonitorPort")),
                                                  PosSettings::logSection());
    // Without card server mode, or without a client, m_gateway stays null and confirm passes that
    // null on in ctx.cardServer.
    if (pub.CardServerMode && pub.CardServerClient)
        m_gateway = std::make_unique<CardServerGateway>(*pub.CardServerClient);
}

// Defined here because the header only forward-declares PosMenu and BillModel, and unique_ptr
// needs the complete types to delete them.
BillScreenCore::~BillScreenCore() = default;

void BillScreenCore::tell(const QString &text, QWidget *parent) const
{
    // An empty text shows nothing, so a caller may pass on a result message without testing it
    // first.
    if (text.isEmpty())
        return;
    if (tellUser)
        tellUser(text, parent);
    else
        TCanYinPublic::ShowDialogText(text, false, parent);
}

QString BillScreenCore::open()
{
    // A fresh bill settings copy: the operator may have changed since the model was made.
    m_model->setSettings(BillSettings::fromOptions(m_pub, PosSettings::text(QStringLiteral("KCsetPosIndex")),
                                                   m_pub.OperatorName));
    const DeviceResult r = m_display->open();
    return r.ok ? QString() : r.message;
}

void BillScreenCore::close()
{
    m_display->close();
}

void BillScreenCore::showLineOnDisplay(const QString &name, const Money &price, const Money &receivable)
{
    // A display failure never stops the sale; the driver has logged it.
    m_display->showTotalAndLine(receivable, name, price);
}

void BillScreenCore::showTotalOnDisplay(const Money &receivable)
{
    m_display->showTotal(receivable);
}

ReceiptSettings BillScreenCore::receiptSettings() const
{
    ReceiptSettings s;
    s.print = PosSettings::text(QStringLiteral("print"));
    s.printBill = PosSettings::check(QStringLiteral("PrintBill"));
    s.chupin1 = PosSettings::check(QStringLiteral("PrintChupin1"));
    s.chupin2 = PosSettings::check(QStringLiteral("PrintChupin2"));
    s.chupin3 = PosSettings::check(QStringLiteral("PrintChupin3"));
    s.perPortion = PosSettings::check(QStringLiteral("bsSkinCheckRadioBox6"));
    s.practiceMode = m_pub.PracticeMode;
    return s;
}

void BillScreenCore::note(const DeviceResult &r, QStringList &messages) const
{
    // A failure without a text adds nothing, and a failure with one only adds a message: the
    // caller carries on either way.
    if (!r.ok && !r.message.isEmpty())
        messages << r.message;
}

QString BillScreenCore::openDrawer()
{
    const DeviceResult r = TillCashDrawer::open(m_pub.AppPath, PosSettings::text(QStringLiteral("MoneyBox")),
                                                PosSettings::text(QStringLiteral("MoneyBoxFile")), 3000,
                                                PosSettings::logSection());
    return r.ok ? QString() : r.message;
}

// Stores the bill as a paid sale and returns what the cashier must be told. With stored false the
// bill is still there to be corrected or tried again; with stored true it is gone, and the
// messages concern only the devices.
BillScreenCore::Confirmed BillScreenCore::confirm(const QString &plate)
{
    Confirmed out;
    if (m_saving)
        return out;   // a second touch while the first save runs
    // The payment is checked before the flags go up, so a refusal here has nothing to undo.
    const BillResult ready = m_model->confirmPayment();
    if (!ready.ok) {
        if (!ready.message.isEmpty())
            out.messages << ready.message;
        return out;
    }

    m_saving = true;
    m_model->setSaving(true);
    note(m_display->showPaid(m_model->paid()), out.messages);

    SaleContext ctx;
    ctx.operatorId = m_pub.OperatorId;
    ctx.operatorName = m_pub.OperatorName;
    ctx.shiftId = m_pub.ShiftId;
    ctx.plate = plate;
    ctx.appPath = m_pub.AppPath;
    ctx.cardServerMode = m_pub.CardServerMode;
    ctx.cardServer = m_gateway.get();
    // Copied while the bill still stands: the last figures and the display's change need them
    // after saleSaved has cleared it.
    const Money paid = m_model->paid(), change = m_model->change(), receivable = m_model->receivable();
    try {
        out.save = SaleSave::SaveSale(m_pub.db(), m_pub.clock(), m_model->bill(), ctx);
    } catch (const std::exception &e) {
        // An exception is turned into a Failed result, so it takes the same way out below as a
        // failure the save reports itself.
        out.save.status = SaleSaveResult::Status::Failed;
        out.save.message = SaleSave::failedText();
        out.save.error = QString::fromLocal8Bit(e.what());
    }
    if (!out.save.stored()) {
        m_saving = false;
        m_model->setSaving(false);
        out.messages.clear();   // the refusal is what matters now
        // The most specific text wins: the numbered message, then the save's own wording, then the
        // general failure text. One entry is added in each case.
        if (!out.save.messageId.isEmpty())
            out.messages << numbered(out.save.messageId);
        else if (!out.save.message.isEmpty())
            out.messages << out.save.message;
        else
            out.messages << SaleSave::failedText();
        if (onChanged)
            onChanged();
        return out;
    }

    // Stored. From here on nothing may keep the bill on screen: it would be
    // confirmed, and stored, a second time.
    out.stored = true;
    m_lastBillNo = out.save.billNo;
    m_lastPaid = paid;
    m_lastChange = change;
    m_lastReceivable = receivable;
    // The bill is cleared before the drawer and the printer are tried, so an exception from them
    // finds nothing left to confirm again.
    m_model->saleSaved(out.save.billNo);
    QStringList after;
    try {
        // A failure that is returned only adds a message and the next device is still tried; an
        // exception skips the steps after it and ends in the catch.
        if (const QString d = openDrawer(); !d.isEmpty())
            after << d;
        out.receipt = PosReceipts::printSale(m_pub.db(), m_pub.AppPath, out.save.billAutId, m_pub, receiptSettings(),
                                             PosSettings::logSection());
        if (!out.receipt.ok && !out.receipt.message.isEmpty())
            after << out.receipt.message;
        note(m_display->showChange(change), after);
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        ErrorLog::append(PosSettings::logSection(), QStringLiteral("after sale %1: %2").arg(out.save.billNo, what));
        after << QStringLiteral("单据已保存，但打印或设备出错：") + what;
    }
    out.messages = after;
    // Both flags are down before onChanged runs, so a view that asks saving() while it redraws
    // gets false.
    m_saving = false;
    m_model->setSaving(false);
    if (onChanged)
        onChanged();
    return out;
}

// Follows the same sequence as confirm, but without confirmPayment and without a card gateway in
// the context, since nothing is paid here. There is also no change to show on the display
// afterwards.
BillScreenCore::Confirmed BillScreenCore::saveDelivery(const QString &name, const QString &address,
                                                       const QString &phone, const QString &plate)
{
    Confirmed out;
    // A bill without a head or without lines is turned away silently: stored stays false and
    // messages stays empty.
    if (m_saving || !m_model->bill().hasHead || m_model->bill().lines.isEmpty())
        return out;
    m_saving = true;
    m_model->setSaving(true);
    // The total is the lines' as recalculated, never what a label shows.
    m_model->recalcBillTotal();
    note(m_display->showPaid(m_model->paid()), out.messages);
    DeliveryContext ctx;
    ctx.operatorName = m_pub.OperatorName;
    ctx.shiftId = m_pub.ShiftId;
    ctx.plate = plate;
    ctx.appPath = m_pub.AppPath;
    try {
        out.save = DeliveryOrders::SaveDeliveryOrder(m_pub.db(), m_pub.clock(), m_model->bill(), ctx, name, address,
                                                     phone);
    } catch (const std::exception &e) {
        out.save.status = SaleSaveResult::Status::Failed;
        out.save.message = SaleSave::failedText();
        out.save.error = QString::fromLocal8Bit(e.what());
    }
    if (!out.save.stored()) {
        m_saving = false;
        m_model->setSaving(false);
        out.messages.clear();
        // As in confirm, except that an Empty status without a text of its own adds no message.
        if (!out.save.messageId.isEmpty())
            out.messages << numbered(out.save.messageId);
        else if (!out.save.message.isEmpty())
            out.messages << out.save.message;
        else if (out.save.status != SaleSaveResult::Status::Empty)
            out.messages << SaleSave::failedText();
        if (onChanged)
            onChanged();
        return out;
    }
    out.stored = true;
    m_lastBillNo = out.save.billNo;
    // Nothing has been paid yet, so paid and change are reset to zero rather than kept from the
    // sale before. The receivable is the one the save returned.
    m_lastPaid = Money();
    m_lastChange = Money();
    m_lastReceivable = out.save.receivable;
    m_model->saleSaved(out.save.billNo);
    QStringList after;
    try {
        if (const QString d = openDrawer(); !d.isEmpty())
            after << d;
        out.receipt = PosReceipts::printSale(m_pub.db(), m_pub.AppPath, out.save.billAutId, m_pub, receiptSettings(),
                                             PosSettings::logSection());
        if (!out.receipt.ok && !out.receipt.message.isEmpty())
            after << out.receipt.message;
    } catch (const std::exception &e) {
        const QString what = QString::fromLocal8Bit(e.what());
        ErrorLog::append(PosSettings::logSection(), QStringLiteral("after delivery %1: %2").arg(out.save.billNo, what));
        after << QStringLiteral("单据已保存，但打印或设备出错：") + what;
    }
    out.messages = after;
    m_saving = false;
    m_model->setSaving(false);
    if (onChanged)
        onChanged();
    return out;
}

QString BillScreenCore::callerName(const QString &phone)
{
    return DeliveryOrders::callerName(m_pub.db(), phone);
}

ReceiptResult BillScreenCore::reprintLast()
{
    // Works from m_lastBillNo, which stays empty until this object has stored a bill.
    return PosReceipts::reprintLast(m_pub.db(), m_pub.AppPath, m_lastBillNo, m_pub, receiptSettings(),
                                    PosSettings::logSection());
}

ErrorBill::ReadResult BillScreenCore::restore(const QString &number, QString *plate)
{
    ErrorBill::ReadResult r = ErrorBill::restore(m_pub.db(), m_pub.AppPath, number);
    // A failed read returns before the model is touched, so the bill on screen and *plate stay as
    // they were.
    if (!r.ok())
        return r;
    m_model->clear();
    // The bill is written straight into the model, not built line by line, so the total is
    // recalculated and the view told afterwards.
    m_model->bill() = r.bill;
    if (plate)
        *plate = r.plate;
    m_model->recalcBillTotal();
    if (onChanged)
        onChanged();
    return r;
}

} // namespace zq::pos
