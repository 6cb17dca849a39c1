// Taking the money: the payment rows and their buttons, the stored-value card,
// the change modes, cash coupons, the close ("结账", or "买单" first with
// GathMD) and the charge to a client ("挂账").
#include "FrmGath.h"

#include "CashierShifts.h"
#include "ChargeAccount.h"
#include "CheckoutService.h"
#include "DataGrid.h"
#include "FrmGathParts.h"
#include "Messages.h"
#include "Messenger.h"
#include "Options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include <algorithm>

using zq::Money;
using zq::core::Messenger;
using namespace zq::dinein;
using namespace zq::dinein::gathparts;

// Shows m_payments in the grid. With paidOnly, rows without a positive amount are left out, so
// grid rows then no longer line up with m_payments; the payment buttons therefore find their row
// by id, not by grid position.
void TFrmGath::fillPayments(bool paidOnly)
{
    QList<QVariantList> rows;
    for (const PaymentRow &p : std::as_const(m_payments)) {
        if (paidOnly && p.yTotal <= Money())
            continue;
        rows << QVariantList{p.id, m_billId, p.wayId, p.name, p.rate.toPlainString(), p.yTotal.toPlainString(),
                             p.pTotal.toPlainString(), p.remark};
    }
    // Noted before the fill, which resets the model, and restored below only if that row number
    // still exists.
    const int current = gridPay->currentIndex().row();
    fillFixed(m_payModel,
              {QStringLiteral("Aut_ID"), QStringLiteral("XFMasterAut_ID"), QStringLiteral("P_ID"), QStringLiteral("PName"),
               QStringLiteral("Rate"), QStringLiteral("YTotal"), QStringLiteral("PTotal"), QStringLiteral("Remark")},
              rows);
    showColumns(gridPay, {{"PName", "收款方式"}, {"Rate", "汇率"}, {"YTotal", "原币额"}, {"PTotal", "金额", true},
                          {"Remark", "会员"}});
    if (current >= 0 && current < m_payModel->rowCount())
        gridPay->setCurrentIndex(m_payModel->index(current, gridPay->columnForField(QStringLiteral("PName"))));
}

// Derives the written-off amount and the change from m_changeMode, m_receivable and m_received, so
// these must be set before the call. On a closed bill it does nothing and the figures on screen
// stay as they are.
void TFrmGath::UpdateChangeLabels()
{
    if (m_closed)
        return;
    const CheckoutChange c = CheckoutCalc::change(m_changeMode, m_receivable, m_received);
    m_writtenOff = c.writtenOff;
    m_change = c.change;
    lblReceivable->setText(m_receivable.toString(2));
    lblReceived->setText(m_received.toString(2));
    lblWrittenOff->setText(m_writtenOff.toString(2));
    lblChange->setText(m_change.toString(2));
    gbChange->setTitle(m_changeMode == 2 ? QStringLiteral("小费") : QStringLiteral("找赎"));
    // The checked state follows the mode in force, not the last press; sbtZSClick uses this to
    // undo a press that was not carried through.
    sbtZS->setChecked(m_changeMode == 0);
    sbtML->setChecked(m_changeMode == 1);
    sbtXF->setChecked(m_changeMode == 2);
}

// Returns -1 when no row has the id. An index is good only until m_payments is loaded again, so
// callers keep the id across such steps.
int TFrmGath::paymentIndex(qint64 rowId) const
{
    for (int i = 0; i < m_payments.size(); ++i)
        if (m_payments.at(i).id == rowId)
            return i;
    return -1;
}

// Three outcomes: an empty field counts as zero, a number is returned parsed, and anything else is
// reported and gives nullopt, on which the callers stop without writing.
std::optional<Money> TFrmGath::ticketTotal()
{
    const QString text = edtTicketTotal->text().trimmed();
    if (text.isEmpty())
        return Money();
    const auto m = Money::parse(text);
    if (!m) {
        PageControl1->setCurrentIndex(PagePay);
        notANumber(text);
    }
    return m;
}

bool TFrmGath::planAndModeChosen()
{
    if (cbPlan->currentIndex() < 0) {
        plain(QStringLiteral("折扣为空，不可以结账"));
        return false;
    }
    if (cbMode->currentIndex() < 0) {
        plain(QStringLiteral("消费为空，不可以结账"));
        return false;
    }
    return true;
}

// Puts an amount on one payment row, from the member card or typed in, then refreshes the grid,
// the received total and the change in that order. Amounts change in m_payments only; they reach
// the database with the close.
void TFrmGath::PaymentButtonClick(qint64 rowId)
{
    if (!m_found || m_closed)
        return;
    const int index = paymentIndex(rowId);
    if (index < 0)
        return;
    if (m_payments.at(index).isCard()) {
        takeCardPayment(index);
    } else {
        if (!inputText)
            return;
        const auto answer = inputText(this, QStringLiteral("付款金额"), QStringLiteral("0"), QStringLiteral("0"));
        const QString text = answer.value_or(QString()).trimmed();
        if (text.isEmpty())
            return;
        // Changes the row in place; false means the text was not accepted as an amount.
        if (!CheckoutClose::EnterAmount(m_payments[index], text)) {
            notANumber(text);
            return;
        }
    }
    fillPayments();
    // Summed over all rows again instead of adjusted by the difference, so it cannot drift from
    // the rows.
    m_received = CheckoutClose::Received(m_payments);
    UpdateChangeLabels();
}

// Pays with a stored-value card: finds its member, attaches the member to the bill, recalculates,
// and only then works out the amount. Leaving early enters no amount; the caller refreshes the
// display in either case.
void TFrmGath::takeCardPayment(int rowIndex)
{
    if (!swipeMemberCard)
        return;
    // The id is kept because rowIndex may no longer fit after Recalculate; the row is looked up
    // again below.
    const qint64 rowId = m_payments.at(rowIndex).id;
    const QString card = swipeMemberCard(this, true, false, true).trimmed();
    if (card.isEmpty())
        return;
    QString error;
    const auto member = CheckoutClose::FindCardMember(m_db, card, &error);
    if (!member) {
        if (!error.isEmpty())
            Messenger::current().error(error);
        else // no member, or several, carry this card
            message(QStringLiteral("1323"));
        return;
    }
    // The member has to be stored on the bill before the recalculation, and CardAmount must see
    // the receivable that results from it.
    if (!written(CheckoutService::SetMember(m_db, m_billId, *member)))
        return;
    Recalculate();
    loadMember();
    const int index = paymentIndex(rowId);
    if (index < 0 || m_closed)
        return;
    bool below = false;
    const Money amount = CheckoutClose::CardAmount(member->balance, m_receivable, &below);
    // Only a notice: the amount is entered all the same.
    if (below)
        message(QStringLiteral("1180"));
    CheckoutClose::EnterAmount(m_payments[index], amount.toPlainString(), member->code);
}

// "清除" on the payment page: the rows as stored, the amounts typed since gone.
void TFrmGath::clearPayments()
{
    QString error;
    const auto rows = CheckoutClose::LoadPaymentRows(m_db, m_billId, &error);
    if (!rows) {
        Messenger::current().error(error);
        // On a failed read the typed amounts stay as they were.
        return;
    }
    m_payments = *rows;
    fillPayments();
    m_receivable = Money::fromDb(m_head.value(QStringLiteral("Total")));
    m_received = CheckoutClose::Received(m_payments);
    UpdateChangeLabels();
}

// Switches the change mode: 0, 1 or 2 for the buttons sbtZS, sbtML and sbtXF. The mode is held in
// m_changeMode and handed over with the close or the charge.
void TFrmGath::sbtZSClick(int tag)
{
    if (!m_found || m_closed) {
        UpdateChangeLabels();
        return;
    }
    QPushButton *button = tag == 0 ? sbtZS : (tag == 1 ? sbtML : sbtXF);
    // Mode 1 needs a reason. It goes into the receipt remark, which is sent along with the close
    // or charge, replacing any text there.
    if (tag == 1) {
        const auto reason = askReason();
        if (!reason) {
            UpdateChangeLabels(); // the pressed button goes back to the mode in force
            return;
        }
        edtGathRemark->setText(*reason);
    }
    m_changeMode = tag;
    UpdateChangeLabels();
    fillMaster();
    const QString caption = button->text();
    writeLog(caption, caption + QStringLiteral("操作"));
}

void TFrmGath::bsSkinSpeedButton12Click()
{
    if (!m_found || m_closed)
        return;
    // Checked before the keypad opens: with TicketNum at 3, a fourth coupon is refused without
    // asking for its number.
    if (m_coupons.size() >= m_opt.TicketNum) {
        message(QStringLiteral("1098"));
        return;
    }
    // The keypad for codes is preferred; the plain one stands in where it is not set.
    const auto &keypad = softKeypadCode ? softKeypadCode : softKeypad;
    const QString number = keypad ? keypad(this, QString()).value_or(QString()).trimmed() : QString();
    if (number.isEmpty())
        return;
    const auto r = Coupons::Redeem(m_db, m_clock, m_opt.TicketNum, m_coupons, number);
    switch (r.status) {
    case Coupons::RedeemStatus::Accepted:
        m_coupons.append(r.row);
        fillCoupons();
        // A coupon changes what is owed, so the bill is recalculated each time one is added or
        // taken off.
        Recalculate();
        return;
    case Coupons::RedeemStatus::DbError:
        Messenger::current().error(r.error);
        return;
    default:
        refusal(r.messageId);
        return;
    }
}

void TFrmGath::bsSkinSpeedButton11Click()
{
    if (!m_found || m_closed || m_coupons.isEmpty())
        return;
    int row = gridTicket->currentIndex().row();
    // With no row selected, the last coupon in the list is removed.
    if (row < 0 || row >= m_coupons.size())
        row = m_coupons.size() - 1;
    m_coupons.removeAt(row);
    fillCoupons();
    Recalculate();
}

// Either asks for the bill (m_requestMode) or closes it. The close gathers what the window holds
// into one request and lets CheckoutClose decide; the window itself changes only after the answer,
// by reloading, by taking off used coupons, or by showing the refusal and leaving the entries for
// another try.
void TFrmGath::cbtGathClick()
{
    if (!m_found || m_closed)
        return;
    if (m_requestMode) {
        // The first press with the option GathMD asks for the bill only.
        if (!planAndModeChosen())
            return;
        if (message(QStringLiteral("1162"), true)) {
            const auto r = CheckoutClose::RequestBill(m_db, m_clock, headText("R_ID"), m_billNo);
            if (!r.ok())
                Messenger::current().error(r.error);
            if (refreshTableMap)
                refreshTableMap();
        }
        cbtGath->setProperty("requested", true);
        cbtGath->setEnabled(false);
        return;
    }

    // The payment page comes to the front first, so that a refusal is shown beside the fields it
    // concerns.
    PageControl1->setCurrentIndex(PagePay);
    const auto invoiceTotal = ticketTotal();
    if (!invoiceTotal)
        return;
    CheckoutClose::CloseRequest req;
    req.billId = m_billId;
    req.payments = m_payments;
    req.coupons = m_coupons;
    req.changeMode = m_changeMode;
    req.gathRemark = edtGathRemark->text();
    req.isTicket = cbTicket->isChecked();
    req.ticketNo = edtTicketNo->text().trimmed();
    req.ticketTotal = *invoiceTotal;
    req.operatorId = OperatorId;
    req.operatorName = OperatorName;
    req.shiftId = ShiftId;
    // Passed on as a fact for Close to judge, whereas sbtGuaZhangClick refuses on it directly.
    req.shiftOnThisMachine = zq::core::CashierShifts::IsShiftOnThisMachine(m_opt, ShiftId);
    req.isClearRoom = m_opt.isClearRoom;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = CheckoutClose::Close(m_db, m_clock, req);
    // Restored before any message appears, or the dialogs would show the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        if (r.status == CheckoutClose::Status::CouponUsed) {
            takeOffUsedCoupons(r.couponsUsedElsewhere, r.messageId);
            return;
        }
        refusal(r.messageId, r.message, r.error);
        // The bill is closed or gone, so what the window shows is out of date and is loaded again.
        // After other refusals the typed amounts stay.
        if (r.status == CheckoutClose::Status::AlreadyClosed || r.status == CheckoutClose::Status::NoBill)
            reloadAfterClose();
        return;
    }

    // Committed, the tables with it: only now the drawer opens and the receipt prints.
    checkedOut();
    QString drawer;
    // A drawer that fails to open is reported but does not undo the close, which is already
    // committed.
    if (!CashDrawer::Open(AppPath, m_opt.OpenBox, m_opt.BoxFile, &drawer, drawerTimeoutMs) && !drawer.isEmpty())
        Messenger::current().error(drawer);
    // Reloaded before printing, so that the receipt is made from the bill as closed.
    reloadAfterClose();
    if (printWithDefaultTemplate) {
        // The payment model is cut down to the ways actually paid while the receipt prints, then
        // filled with all rows again.
        fillPayments(true);
        printWithDefaultTemplate(this, 999);
        fillPayments(false);
    }
}

// After a close or charge, which set the tables in its own transaction.
void TFrmGath::checkedOut()
{
    if (refreshTableMap)
        refreshTableMap();
}

// A close or charge refused because another bill used one of the bill's
// coupons: the coupon comes off, the bill is recalculated without it, and the
// cashier is told which one.
void TFrmGath::takeOffUsedCoupons(const QStringList &used, const QString &messageId)
{
    for (const QString &id : used)
        m_coupons.erase(std::remove_if(m_coupons.begin(), m_coupons.end(),
                                       [&id](const CouponRow &c) { return c.id == id; }),
                        m_coupons.end());
    fillCoupons();
    Recalculate();
    PageControl1->setCurrentIndex(PagePay);
    const QString numbers = used.join(QStringLiteral("、"));
    QString text = zq::core::Messages::getLanguageText(QStringLiteral("china"), messageId);
    // The numbers fill the placeholder if the message text has one, else they follow it after a
    // colon; two coupons A1 and B2 read "A1、B2".
    text = text.contains(QLatin1String("%1")) ? text.arg(numbers) : text + QStringLiteral("：") + numbers;
    Messenger::current().error(text);
}

// Charges the bill to the client shown in lblClientName. The checks run from shift to client to
// confirmation to invoice total, and nothing is written until all have passed. Unlike the cash
// close, it opens no drawer and prints no receipt.
void TFrmGath::sbtGuaZhangClick()
{
    if (!m_found || m_closed)
        return;
    if (!zq::core::CashierShifts::IsShiftOnThisMachine(m_opt, ShiftId)) {
        message(QStringLiteral("1156"));
        return;
    }
    if (lblClientName->text().trimmed().isEmpty()) {
        plain(QStringLiteral("请选择挂账客户！"));
        return;
    }
    if (!message(QStringLiteral("1062"), true))
        return;
    const auto invoiceTotal = ticketTotal();
    if (!invoiceTotal)
        return;

    ChargeAccount::Request req;
    req.billId = m_billId;
    req.operatorId = OperatorId;
    req.operatorName = OperatorName;
    req.shiftId = ShiftId;
    req.coupons = m_coupons;
    // The invoice fields and the receipt remark go with the charge, or not at all.
    req.held = ChargeAccount::Request::HeldFields{cbTicket->isChecked(), edtTicketNo->text().trimmed(), *invoiceTotal,
                                                  edtGathRemark->text(), m_changeMode};
    req.isClearRoom = m_opt.isClearRoom;
    const ChargeAccount::Result r = ChargeAccount::Charge(m_db, m_clock, req);
    switch (r.status) {
    case ChargeAccount::Status::Charged:
        checkedOut();
        reloadAfterClose();
        return;
    case ChargeAccount::Status::BillClosed:
    case ChargeAccount::Status::NoBill:
        // The bill's state has changed since it was loaded, so it is reloaded after the refusal.
        refusal(r.messageId);
        reloadAfterClose();
        return;
    case ChargeAccount::Status::CouponUsed:
        takeOffUsedCoupons(r.couponsUsedElsewhere, r.messageId);
        return;
    case ChargeAccount::Status::DbError:
        // The general message comes first, then the database's own text if there is one; the bill
        // stays on screen with its entries.
        message(QStringLiteral("1037"));
        if (!r.error.isEmpty())
            Messenger::current().error(r.error);
        return;
    default:
        refusal(r.messageId, r.message);
        return;
    }
}
