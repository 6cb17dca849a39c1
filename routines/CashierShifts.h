#pragma once
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

struct Options;

// The operator's cashier shift and the station it belongs to.
class CashierShifts {
public:
    // Aut_ID of the first open S_PosClass row of the operator (B_User.U_ID as
    // text), 0 when there is none; nullopt on a database failure, when the
    // caller keeps the shift it had.
    static std::optional<int> LoadOpenShift(Db &db, const QString &operatorId, QString *error = nullptr);

    // With the option GathClass off: true. Otherwise true exactly when shiftId is
    // not 0 and equals the number kept in the machine setting HDClass.
    static bool IsShiftOnThisMachine(const Options &options, int shiftId);
    static bool IsShiftOnThisMachine(bool gathClass, int shiftId, const QString &hdClass);

    // The station identity (PosID): the machine code when the marker "CPU" lies in
    // the program folder; else the last IPv4 address the computer's name resolves
    // to, or, when it resolves to none, the computer's name, so that stations
    // without an address do not all share one identity.
    static QString StationIdentity();
    // Dotted text of the last IPv4 address computerName resolves to; empty when none.
    static QString HostAddress(const QString &computerName);

    // The card routines' machine code (CardRoutines::MachineCode), so that a
    // station is known by one code everywhere.
    static QString MachineCode();
    static QString MachineCodeFrom(quint32 signature, quint32 featureFlags);
};

} // namespace zq::core
