#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The till's bill in memory: one head, its lines and its payment rows, shaped
// like the XFMaster, XFDetail and XFPayList columns the till writes. Nothing of
// it reaches the database before the sale is saved in one transaction.
//
// Amounts, prices, quantities and factors are Money (four decimals); an empty
// column of the database reads as 0. Aut_ID 0 means "not stored yet".

namespace zq::pos {

enum class PosLineRole { Dish, SetHead, SetMember };

struct PosBillLine {
    PosLineRole role = PosLineRole::Dish;
    qint64 Aut_ID = 0;            // 0 until stored
    int No = 0;                   // 0 on set-meal heads
    qint64 B_ChuPinAut_ID = 0;    // the set meal's Aut_ID on a head
    QString C_ID;                 // the set meal's T_ID on a head
    QString C_Name, C_BarCode, Unit;
    Money DYPrice, YPrice, SPrice;
    Money Amount = Money::fromInt(1);
    Money disCount = Money::fromInt(1);
    Money AddPrice, SongAmount, TuiAmount, FeiAmount;   // never set by the till
    QString JGWay;
    Money JPrice;                 // cooking-way surcharge of the whole line
    Money YTotal, Total;
    QString TypeName;             // "点单" or "赠单"
    QString Remark1;              // gift reason
    bool isTJ = false, isZJ = false, isPrice = false, isKCPrint = false;
    bool isPrint = false;         // released to the kitchen print server when stored
    qint64 B_TaoCanAut_ID = 0;    // members only
    int TNo = 0;                  // set-meal heads and members
    QDateTime XDate;
    QString Operator, TCEName;

    bool isHead() const { return role == PosLineRole::SetHead; }
    bool isMember() const { return role == PosLineRole::SetMember; }
    bool stored() const { return Aut_ID != 0; }
};

struct PosPayRow {
    qint64 Aut_ID = 0;            // 0 until stored
    qint64 payWayAutId = 0;       // the B_PayWay row it was made from
    QString P_ID, PName;
    Money Rate = Money::fromInt(1);
    bool taken = false;           // false: stored with YTotal and PTotal NULL
    Money YTotal, PTotal;         // in the way's currency / in local money
    QString Remark;               // member code of a stored-value card payment
    QString cardText;             // CCIP read from the card (the card server takes payments by it)
};

struct PosBillHead {
    qint64 Aut_ID = 0;            // 0 until stored
    QString BNo;
    QDateTime X_Date;
    QString R_ID, R_Name;         // "No." + station number
    qint64 disFAAut_ID = 0;
    Money disCount = Money::fromInt(1);
    QString TCWay;
    qint64 B_XFAut_ID = 0;
    qint64 CAut_ID = 0;
    QString C_Name, V_ID;
    qint64 tcB_EmployeeAut_ID = 0;
    QString Remark;               // "堂食", "外卖", "送餐"
    QString disMemo, GathRemark;
    Money YTotal, Total;
};

struct PosBill {
    bool hasHead = false;         // false between sales
    PosBillHead head;
    QList<PosBillLine> lines;
    QList<PosPayRow> payments;
};

} // namespace zq::pos
