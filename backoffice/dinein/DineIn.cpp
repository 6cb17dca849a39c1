/*
 * Joins the front desk windows by calling the modules' register functions and assigning lambdas to
 * static hooks. A lambda typically opens another window, waits for it and converts the outcome
 * into what the calling window expects; an abandoned choice becomes an empty optional or an empty
 * list. The lambdas capture nothing and read DM and golPub when they are called, so the
 * assignments need neither, but using the hooks that mention them does.
 */
#include "DineIn.h"
#include "FrmBaseAlater.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseCOrder.h"
#include "FrmBaseDisFA.h"
#include "FrmBaseInput.h"
#include "FrmBaseSelTSMemo.h"
#include "FrmBaseVIPSK.h"
#include "FrmBillAudit.h"
#include "FrmDishStatus.h"
#include "FrmGath.h"
#include "FrmGathCollect.h"
#include "FrmBaseMMemo.h"
#include "FrmBaseOpenBill.h"
#include "FrmBasePosClass.h"
#include "FrmBaseCOrderMoney.h"
#include "FrmBaseRoom.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseSelYX.h"
#include "FrmFollowBill.h"
#include "FrmTableMoves.h"
#include "FrmWaiterPicker.h"
#include "FrmClientPicker.h"
#include "FrmServing.h"
#include "FrmSoftKeypad.h"
#include "FrmTablePicker.h"
#include "FrmTableBill.h"
#include "InputDialogs.h"
#include "Messenger.h"
#include "Reservations.h"
#include "TableMap.h"

#include <QLabel>
#include <QLineEdit>

using namespace zq::core;

namespace zq::dinein {

// The windows of the front desk reach one another through hooks, so that each
// can be tested alone; the program joins them here.
void registerDineInModules()
{
    registerTableMap();
    registerServing();
    registerDiscountPlans();
    registerFollowBill();
    registerReservationBoard();
    registerReservationEntry();
    TFrmBaseRoom::cancelReservation = [](QWidget *parent, qint64 reservationId) {
        // Without the data module there is no connection to cancel on; the answer is then false
        // and no message is shown.
        if (!DM)
            return false;
        const ReservationCancelResult r = Reservations::cancel(DM->DBCon, reservationId);
        // A refusal is reported here under its own message number, so the caller only has to act
        // on the returned value.
        if (!r.ok())
            Messenger::current().numbered(r.messageId(), false, parent);
        return r.ok();
    };
    registerAnomalies();
    TFrmBaseRoom::openDepositRefunds = [](QWidget *parent, int mask) { TFrmBaseCOrderMoney::open(parent, mask); };

    // A whole bill goes to TFrmBaseChangeRoom and single lines go to TFrmBaseLinkRoom. The two
    // hooks take the same arguments, so exchanging them would compile.
    TFrmBaseMGenDan::moveWholeBill = [](QWidget *parent, const QString &tableCode, const QString &billNo) {
        return TFrmBaseChangeRoom::run(parent, tableCode, billNo);
    };
    TFrmBaseMGenDan::moveLines = [](QWidget *parent, const QString &tableCode, const QString &billNo) {
        return TFrmBaseLinkRoom::run(parent, tableCode, billNo);
    };
    registerTableBill();
    registerBillAudit();
    registerDishListsAndDrinks();
    registerPosClass();
    registerTakings();

    TFrmBaseRoomPos::openTableOpening = [](QWidget *parent, const QString &tableCode, const QString &billNo,
                                           bool shared, int state) {
        // The result starts as the number passed in, so the caller gets its own bill number back
        // if the form leaves it alone.
        QString result = billNo;
        InputDialogs::OpenTableOpeningForm(tableCode, billNo, &result, shared, state, parent);
        return result;
    };
    // The rights mask is looked up here from the tag. The hook of the same name on TFrmGath
    // receives the mask from its caller instead.
    TFrmBaseRoomPos::openPrintDesigner = [](QWidget *parent, int tag) {
        golPub->OpenPrintDesigner(tag, golPub->GetRightsMask(tag), parent);
    };
    TFrmBaseRoomPos::printWithDefaultTemplate = [](QWidget *parent, int tag) {
        golPub->PrintWithDefaultTemplate(tag, parent);
    };
    TFrmBaseRoomPos::inputText = [](QWidget *parent, const QString &prompt) {
        return InputDialogs::InputText(prompt, QString(), QString(), parent);
    };

    TFrmBaseDisFA::inputText = [](QWidget *parent, const QString &prompt, const QString &initial,
                                  const QString &hint) { return InputDialogs::InputText(prompt, initial, hint, parent); };

    TFrmBaseOpenBill::selectTables = [](QWidget *parent, const QString &excluded) {
        TFrmBaseSelRoom picker(DM->DBCon, golPub->orderHour, parent);
        // The excluded tables must be set before exec runs the dialog, and the choice is read
        // afterwards while the picker still exists.
        picker.RoomCode = excluded;
        picker.exec();
        // An abandoned choice gives an empty list, which the caller cannot tell from a confirmed
        // choice of no tables.
        return picker.Confirmed ? picker.ChosenRooms : QStringList();
    };
    TFrmBaseOpenBill::refreshTableMap = [] { TFrmBaseRoomPos::refreshIfOpen(); };
    TFrmBaseOpenBill::selectBillRemark = [](QWidget *parent) -> std::optional<QString> {
        TFrmSelBillRemark dlg(DM->DBCon, parent);
        dlg.exec();
        if (!dlg.Accepted)
            return std::nullopt;
        return dlg.Edit1->text();
    };

    TFrmBaseRoomPos::openOrderEntry = [](QWidget *parent, int billAutId, const QString &tableCode,
                                         const QString &billNo) {
        TFrmBaseSelChuPin::openOrderEntry(parent, billAutId, tableCode, billNo);
        // This has to follow the order entry; refreshing first would show the table as it was
        // before ordering.
        TFrmBaseRoomPos::refreshIfOpen();
    };
    TFrmBaseSelChuPin::pickWaiter = [](QWidget *parent) -> std::optional<QPair<qint64, QString>> {
        TFrmBaseSelServerMan dlg(DM->DBCon, parent);
        dlg.exec();
        if (!dlg.Accepted)
            return std::nullopt;
        // The chosen row is read while the dialog still exists. A field missing from the map gives
        // 0 or an empty name, not an error.
        const QVariantMap row = dlg.current();
        return qMakePair(row.value(QStringLiteral("Aut_ID")).toLongLong(), row.value(QStringLiteral("E_Name")).toString());
    };
    // No value means that the dialog was not accepted; an empty list means that it was accepted
    // without tables.
    TFrmBaseSelChuPin::pickBanquetTables = [](QWidget *parent, const QString &billNo) -> std::optional<QStringList> {
        TFrmBaseSelYX dlg(parent);
        dlg.BillNo = billNo;
        dlg.exec();
        if (!dlg.Accepted)
            return std::nullopt;
        // "[A01][A02]" → A01, A02
        QStringList codes;
        QString rest = dlg.ChosenRooms;
        // Splitting at ] leaves "[A01" and "[A02", and the text after [ is kept. If a part has no
        // [, indexOf gives -1 and mid(0) keeps the whole part. A blank code, as from "[ ]", is
        // dropped.
        for (const QString &part : rest.split(QLatin1Char(']'), Qt::SkipEmptyParts)) {
            const QString code = part.mid(part.indexOf(QLatin1Char('[')) + 1).trimmed();
            if (!code.isEmpty())
                codes << code;
        }
        return codes;
    };

    // An empty text counts as no input, so confirming an emptied field looks the same to the
    // caller as closing the keypad.
    InputDialogs::softKeypad = [](QWidget *parent, const QString &initial) -> std::optional<QString> {
        const QString text = TFrmBasePosBillDiscount::SoftKeypadInput(initial, parent);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    InputDialogs::selectClient = [](QWidget *parent, int page) -> std::optional<ClientChoice> {
        QString code, name;
        const int id = TFrmBaseSelClient::SelectClient(DM->DBCon, &DM->ConDit, page, &code, &name, parent);
        // Only a negative id means that nothing was chosen; 0 is passed on as a valid choice
        // together with its code and name.
        if (id < 0)
            return std::nullopt;
        return ClientChoice{id, code, name};
    };

    // Checkout: every opener goes through openChecked, which tests the rights.
    TFrmBaseRoomPos::openCheckout = [](QWidget *parent, const QString &tableCode, const QString &billNo) {
        // openChecked takes the bill number before the table code, the reverse of this hook. Both
        // are strings, so a mix-up would compile unnoticed.
        TFrmGath::openChecked(parent, billNo, tableCode);
    };
    TFrmGath::authorise = [](QWidget *parent, int mode) { return TFrmBaseSelTSMemo::Authorise(mode, parent); };
    TFrmGath::swipeMemberCard = [](QWidget *parent, bool requireKnownCard, bool localLookupOnly, bool askPassword) {
        return SwipeMemberCard(parent, requireKnownCard, localLookupOnly, askPassword);
    };
    // The other hook is called at the time of use, not copied here, so replacing
    // InputDialogs::selectClient later also affects checkout. The keypad hook below works the same
    // way.
    TFrmGath::selectClient = [](QWidget *parent, int page) { return InputDialogs::selectClient(parent, page); };
    TFrmGath::softKeypad = [](QWidget *parent, const QString &initial) {
        return InputDialogs::softKeypad(parent, initial);
    };
    // Uses the same keypad as softKeypad but asks for its code kind explicitly; an empty text
    // again means no input.
    TFrmGath::softKeypadCode = [](QWidget *parent, const QString &initial) -> std::optional<QString> {
        const QString text =
            TFrmBasePosBillDiscount::SoftKeypadInput(initial, parent, TFrmBasePosBillDiscount::Kind::Code);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    // Closed and confirmed-empty differ here: a closed input changes nothing.
    TFrmGath::inputText = [](QWidget *parent, const QString &prompt, const QString &initial,
                             const QString &hint) -> std::optional<QString> {
        // The form is built here so that its Confirmed flag can be read. A confirmed empty field
        // returns an empty string, and closing returns no value.
        TFrmBaseInput f(parent);
        f.lblPrompt->setText(prompt);
        f.setToolTip(hint);
        f.edtInput->setText(initial);
        // Selecting the initial text lets the first typed character replace it.
        f.edtInput->selectAll();
        f.exec();
        if (!f.Confirmed)
            return std::nullopt;
        return f.edtInput->text();
    };
    TFrmGath::openPrintDesigner = [](QWidget *parent, int tag, int rightsMask) {
        golPub->OpenPrintDesigner(tag, rightsMask, parent);
    };
    // Checkout receives the outcome of printing, while the hook of the same name on
    // TFrmBaseRoomPos drops it.
    TFrmGath::printWithDefaultTemplate = [](QWidget *parent, int tag) {
        return golPub->PrintWithDefaultTemplate(tag, parent);
    };
    TFrmGath::refreshTableMap = [] { TFrmBaseRoomPos::refreshIfOpen(); };
}

} // namespace zq::dinein
