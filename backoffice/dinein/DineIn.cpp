#include "DineIn.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseOpenBill.h"
#include "FrmClientPicker.h"
#include "FrmSoftKeypad.h"
#include "FrmTablePicker.h"
#include "InputDialogs.h"
#include "TableMap.h"

using namespace zq::core;

namespace zq::dinein {

// The windows of the front desk reach one another through hooks, so that each
// can be tested alone; the program joins them here.
void registerDineInModules()
{
    registerTableMap();

    TFrmBaseRoomPos::openTableOpening = [](QWidget *parent, const QString &tableCode, const QString &billNo,
                                           bool shared, int state) {
        QString result = billNo;
        InputDialogs::OpenTableOpeningForm(tableCode, billNo, &result, shared, state, parent);
        return result;
    };
    TFrmBaseRoomPos::openPrintDesigner = [](QWidget *parent, int tag) {
        golPub->OpenPrintDesigner(tag, golPub->GetRightsMask(tag), parent);
    };
    TFrmBaseRoomPos::printWithDefaultTemplate = [](QWidget *parent, int tag) {
        golPub->PrintWithDefaultTemplate(tag, parent);
    };
    TFrmBaseRoomPos::inputText = [](QWidget *parent, const QString &prompt) {
        return InputDialogs::InputText(prompt, QString(), QString(), parent);
    };

    TFrmBaseOpenBill::selectTables = [](QWidget *parent, const QString &excluded) {
        TFrmBaseSelRoom picker(DM->DBCon, golPub->orderHour, parent);
        picker.RoomCode = excluded;
        picker.exec();
        return picker.Confirmed ? picker.ChosenRooms : QStringList();
    };
    TFrmBaseOpenBill::refreshTableMap = [] { TFrmBaseRoomPos::refreshIfOpen(); };

    InputDialogs::softKeypad = [](QWidget *parent, const QString &initial) -> std::optional<QString> {
        const QString text = TFrmBasePosBillDiscount::SoftKeypadInput(initial, parent);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    InputDialogs::selectClient = [](QWidget *parent, int page) -> std::optional<ClientChoice> {
        QString code, name;
        const int id = TFrmBaseSelClient::SelectClient(DM->DBCon, &DM->ConDit, page, &code, &name, parent);
        if (id < 0)
            return std::nullopt;
        return ClientChoice{id, code, name};
    };
}

} // namespace zq::dinein
