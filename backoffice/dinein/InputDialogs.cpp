/*
 * Static entry points through which other code opens small dialogs and larger forms. Some dialogs
 * are created here on the stack and run until closed; others are reached through std::function
 * hooks that must be assigned beforehand. A hook that was not assigned gives the same result as a
 * cancelled dialog, or does nothing. The openers of the reservation, table bill and table opening
 * forms check the user's rights first and show message 1064 on refusal.
 */
#include "InputDialogs.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "FrmBaseInput.h"
#include "FrmBaseOpenBill.h"
#include "FrmBaseSelSName.h"

#include <QLineEdit>
#include <QLabel>

namespace zq::dinein {

// The hooks start out empty and are shared by the whole program. Calling an empty std::function
// throws, so each use tests its hook first.
std::function<std::optional<QString>(QWidget *, const QString &)> InputDialogs::softKeypad;
std::function<std::optional<ClientChoice>(QWidget *, int)> InputDialogs::selectClient;
std::function<bool(QWidget *, int, int, const QString &, const QString &, int)> InputDialogs::repaymentDialog;
std::function<bool(QWidget *, int, int, const QString &, const QString &, int)> InputDialogs::adjustmentDialog;
std::function<void(QWidget *, const QString &, int)> InputDialogs::reservationForm;
std::function<void(QWidget *, const QString &, const QString &, bool, int)> InputDialogs::tableBillForm;
std::function<void(QWidget *, int)> InputDialogs::anomalyWindow;
std::function<int(int)> InputDialogs::rightsMask;

// An assigned rightsMask hook takes precedence over golPub. With neither present the result is 0,
// which the table bill and opening forms treat as no rights.
int InputDialogs::maskFor(int tag)
{
    if (rightsMask)
        return rightsMask(tag);
    return core::golPub ? core::golPub->GetRightsMask(tag) : 0;
}

// Returns an empty string both on cancel and when an empty text was confirmed, so callers can't
// tell the two apart. maximum is only shown as a tooltip; no limit is applied here.
QString InputDialogs::InputText(const QString &prompt, const QString &initial, const QString &maximum,
                                QWidget *parent)
{
    TFrmBaseInput f(parent);
    f.lblPrompt->setText(prompt);
    f.setToolTip(maximum);
    f.edtInput->setText(initial);
    f.edtInput->selectAll();
    f.exec();
    return f.Confirmed ? f.edtInput->text() : QString();
}

QString InputDialogs::SoftKeypadInput(const QString &initial, QWidget *parent)
{
    if (!softKeypad)
        return {};
    return softKeypad(parent, initial).value_or(QString());
}

// Collects the marked pieces, marks included, apart from the remaining text. With "[" and "]",
// "a[b]c[d" gives marked "[b]", outside "ac[d" and count 1.
MarkedParts InputDialogs::splitMarked(QChar startMark, QChar endMark, const QString &text)
{
    MarkedParts r;
    QString rest = text.trimmed();
    for (;;) {
        const int s = rest.indexOf(startMark);
        if (s < 0)
            break;
        // Searching from s + 1 lets the start and end mark be the same character.
        const int e = rest.indexOf(endMark, s + 1);
        // A start mark that is never closed ends the split; its text stays outside.
        if (e < 0)
            break;
        r.outside += rest.left(s);
        r.marked += rest.mid(s, e - s + 1);
        rest = rest.mid(e + 1);
        ++r.count;
    }
    r.outside += rest;
    return r;
}

// Overwrites text with the part outside the marks, trimmed at the ends, and returns the marked
// part. count may be null.
QString InputDialogs::SplitMarkedText(QChar startMark, QChar endMark, QString &text, int *count)
{
    const MarkedParts p = splitMarked(startMark, endMark, text);
    text = p.outside;
    if (count)
        *count = p.count;
    return p.marked;
}

QString InputDialogs::SelectSurname(QWidget *parent)
{
    TFrmBaseSelSName f(parent);
    f.exec();
    return f.Confirmed ? f.chosenSurname() + f.Title : QString();
}

// Returns -1 when nothing was chosen, and code and name then keep their former values.
int InputDialogs::SelectClient(int startPage, QString &code, QString &name, QWidget *parent)
{
    if (!selectClient)
        return -1;
    const auto c = selectClient(parent, startPage);
    if (!c)
        return -1;
    code = c->code;
    name = c->name;
    return c->id;
}

bool InputDialogs::ShowRepaymentDialog(int entryId, int clientId, const QString &clientCode,
                                       const QString &clientName, QWidget *parent, int rightsMask)
{
    return repaymentDialog && repaymentDialog(parent, entryId, clientId, clientCode, clientName, rightsMask);
}

bool InputDialogs::ShowAdjustmentDialog(int entryId, int clientId, const QString &clientCode,
                                        const QString &clientName, QWidget *parent, int rightsMask)
{
    return adjustmentDialog && adjustmentDialog(parent, entryId, clientId, clientCode, clientName, rightsMask);
}

void InputDialogs::OpenReservationForm(const QString &cno, int mask, QWidget *parent)
{
    // A mask passed by the caller is used as it is; 0 means it has to be looked up here.
    if (mask == 0)
        mask = maskFor(ReservationTag);
    if (!core::TCanYinPublic::HasRight(2, mask, false)) {
        core::showNumberedMessage(QStringLiteral("1064"), false, parent);
        return;
    }
    if (reservationForm)
        reservationForm(parent, cno, mask);
}

void InputDialogs::OpenTableBillForm(const QString &tableCode, const QString &billNo, bool noShareOpen,
                                     QWidget *parent)
{
    const int mask = maskFor(TableBillTag);
    if (mask == 0) {
        core::showNumberedMessage(QStringLiteral("1064"), false, parent);
        return;
    }
    if (tableBillForm)
        tableBillForm(parent, tableCode, billNo, noShareOpen, mask);
}

// The return value tells that the form was shown, not that a table was opened. On refusal
// *resultBillNo is left untouched.
bool InputDialogs::OpenTableOpeningForm(const QString &tableCode, const QString &billNo, QString *resultBillNo,
                                        bool shared, int mode, QWidget *parent)
{
    const int mask = maskFor(OpeningTag);
    if (mask == 0) {
        core::showNumberedMessage(QStringLiteral("1064"), false, parent);
        return false;
    }
    TFrmBaseOpenBill f(parent);
    f.RightsMask = mask;
    f.Tag = OpeningTag;
    f.TableCode = tableCode;
    f.BillNo = billNo;
    f.Shared = shared;
    f.TableState = mode;
    f.exec();
    // Copied however the form was closed, so it can simply be the bill number passed in.
    if (resultBillNo)
        *resultBillNo = f.BillNo;
    return true;
}

void InputDialogs::ShowAnomalyWindow(int page, QWidget *parent)
{
    if (anomalyWindow)
        anomalyWindow(parent, page);
}

} // namespace zq::dinein
