/*
 * Turns the whole text of the paid box into an action, the gate before it and a template number,
 * chosen by the third character.
 */
#include "ServiceCodes.h"

namespace zq::pos {

ServiceCode serviceCode(const QString &text)
{
    // The exact length keeps a half-typed ".." and longer text such as "..50" from matching.
    if (text.size() != 3 || !text.startsWith(QLatin1String("..")))
        return {};
    switch (text.at(2).unicode()) {
    case '1':
    case '2':
    case '3':
        return {ServiceAction::DesignKitchenTicket, ServiceGate::AdministratorLogin, text.at(2).digitValue()};
    case '8':
        return {ServiceAction::DesignReceipt, ServiceGate::AdministratorLogin, 188};
    case '9':
        return {ServiceAction::DesignReceipt, ServiceGate::AdministratorLogin, 189};
    case '4':
        return {ServiceAction::VoidBill, ServiceGate::ManagerAuthorisation, 0};
    case '5':
        return {ServiceAction::BusinessSummary, ServiceGate::None, 0};
    case '0':
        return {ServiceAction::ReprintLast, ServiceGate::None, 0};
    default:
        return {};
    }
}

} // namespace zq::pos
