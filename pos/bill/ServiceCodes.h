#pragma once
#include <QString>

namespace zq::pos {

// What a code typed into the paid box asks for.
enum class ServiceAction {
    None,
    DesignKitchenTicket,   // "..1" "..2" "..3": template 1, 2, 3
    DesignReceipt,         // "..8" "..9": template 188, 189
    VoidBill,              // "..4": TFrmBaseZuoFeiBill
    BusinessSummary,       // "..5": TFrmBaseYJCollect
    ReprintLast            // "..0": the receipt of the last sale
};

// What the screen does before the action.
enum class ServiceGate {
    None,                  // "..5", "..0"
    AdministratorLogin,    // the designer codes
    ManagerAuthorisation   // "..4": the void form's own authorisation
};

struct ServiceCode {
    ServiceAction action = ServiceAction::None;
    ServiceGate gate = ServiceGate::None;
    int templateNo = 0;    // 1, 2, 3, 188, 189 for the designer codes
};

// The whole text of the paid box; anything but a code gives None.
ServiceCode serviceCode(const QString &text);

} // namespace zq::pos
