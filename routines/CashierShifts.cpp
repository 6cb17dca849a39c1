/*
 * Finds a cashier's open shift, tests whether a shift belongs to this machine and builds the text
 * that identifies the station. The shift comes from S_PosClass, while the machine test compares
 * its id with the HDClass registry value. Machine codes are passed through from CardRoutines.
 */
#include "CashierShifts.h"

#include "AppPaths.h"
#include "CardRoutines.h"
#include "Db.h"
#include "Options.h"
#include "Registry.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>


namespace zq::core {

// 0 means no open shift or an operator id that is not a number; nullopt is kept for a database
// failure. Among several open shifts the lowest Aut_ID is asked for first.
std::optional<int> CashierShifts::LoadOpenShift(Db &db, const QString &operatorId, QString *error)
{
    bool isNumber = false;
    const qint64 uid = operatorId.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return 0;
    auto v = db.scalar(QStringLiteral("SELECT Aut_ID FROM S_PosClass WHERE isFinish = 0 AND U_ID = ? ORDER BY Aut_ID"),
                       {uid});
    if (!v) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return v->isNull() ? 0 : v->toInt();
}

bool CashierShifts::IsShiftOnThisMachine(const Options &options, int shiftId)
{
    if (!options.GathClass)
        return true;
    return IsShiftOnThisMachine(true, shiftId, Registry::read(QStringLiteral("HDClass")));
}

bool CashierShifts::IsShiftOnThisMachine(bool gathClass, int shiftId, const QString &hdClass)
{
    if (!gathClass)
        return true;
    // 0 is LoadOpenShift's "no shift"; without this test a registry text of "0" would match it.
    if (shiftId == 0)
        return false;
    bool isNumber = false;
    const int here = hdClass.trimmed().toInt(&isNumber);
    return isNumber && here == shiftId;
}

QString CashierShifts::HostAddress(const QString &computerName)
{
    if (computerName.isEmpty())
        return {};
    // Waits for the name look-up, so the calling thread can be held up here.
    const QHostInfo info = QHostInfo::fromName(computerName);
    QString last;
    for (const QHostAddress &a : info.addresses()) {
        bool isV4 = false;
        a.toIPv4Address(&isV4);
        // The protocol test drops IPv6 addresses that merely map to IPv4. Each hit overwrites the
        // one before, so the last IPv4 address wins.
        if (isV4 && a.protocol() == QAbstractSocket::IPv4Protocol)
            last = a.toString();
    }
    return last;
}

QString CashierShifts::StationIdentity()
{
    if (hasMarker(QStringLiteral("CPU")))
        return MachineCode();
    const QString name = QHostInfo::localHostName();
    const QString address = HostAddress(name);
    if (!address.isEmpty())
        return address;
    // Reached only when the name gave no IPv4 address. A machine name is cut to 50 characters;
    // with no name at all the machine code stands in.
    const QString machine = name.isEmpty() ? QSysInfo::machineHostName() : name;
    return machine.isEmpty() ? MachineCode() : machine.left(50);
}

QString CashierShifts::MachineCodeFrom(quint32 signature, quint32 featureFlags)
{
    return CardRoutines::MachineCodeFrom(signature, featureFlags);
}

QString CashierShifts::MachineCode()
{
    return CardRoutines::MachineCode();
}

} // namespace zq::core
