#pragma once
#include "MonitorSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::monitor {

// What a kitchen slip says about one completed dish.
struct SlipData {
    QString tableCode;   // the bill's R_ID
    QString cook;        // the line's CPCS
    QString dishName;    // C_Name
    QString jgWay;       // JGWay
};

// The slip's bytes: GBK, three lines ended by CR LF ("房 台 号: " + table +
// "  厨师: " + cook padded on the left to 5 bytes; "出品部门:  " + department;
// "出品名称:  " + dish + "(" + way + ")"), then printRow + 1 empty lines (none
// when printRow is negative).
QByteArray slipBytes(const SlipData &slip, const QString &departmentCaption, int printRow);

// The slip of line lineId as stored; nullopt when the line is gone or on a database error.
std::optional<SlipData> readSlip(Db &db, qint64 lineId, QString *error = nullptr);

struct SlipResult {
    bool printed = false;
    QString message;     // "无法送出数据打印" when the port failed; empty otherwise
};

// Prints the slip of lineId on the station's port (CBPrintPort through ports.ini)
// when the station prints slips; a station without CBPrint does nothing.
SlipResult printKitchenSlip(Db &db, const QString &appDir, const MonitorSettings &settings, qint64 lineId,
                            int timeoutMs = 3000);

} // namespace zq::monitor
