#pragma once
#include "Money.h"

#include <QDate>
#include <QString>

namespace zq {
class Db;
class Clock;
}

namespace zq::core {

// How totals are rounded (moLin).
enum class RoundingMode { None = 0, RoundToTenth = 1, CutToTenth = 2, RoundToUnit = 3, CutToUnit = 4 };

RoundingMode roundingModeFromText(const QString &moLin);

// The options row of S_Option as the programs read it. Field names follow the
// columns; TCanYinPublic derives from this so every window reads golPub->isClearRoom.
struct Options {
    QString CompanyName, CompanyAddr, CompanyTel, CompanyFax, CompanyPostCode, CompanyFMan,
        CompanyCardNo, CompanyBank, CompanyBankNo, CompanyBankAddr, CompanyRemark;
    int DotNum = 2;
    QString moLin;
    RoundingMode MoLinMode = RoundingMode::None;
    int DoubleColor = 0, RowHeight = 0, FooterColor = 0, FixColor = 0;
    bool isMulitGoods = false, isShenHePrint = false;
    Money orderHour, orderOverMinuter;
    int disFAAut_ID = 0, XFAut_ID = 0;
    QString TCWay;
    bool isClearRoom = false, isBillMan = false, isCFPrint = false, isLog = false, isPreview = false,
         GathClass = false, GathMD = false;
    QDate BeginDate, EndDate;
    bool ShowIcon = false, MultChuPin = false, ReCardNo = false, PosMoney = false, readCarLogin = false,
         PosPY = false, GathLW = false;
    int refreshTime = 0, TicketNum = 0;
    bool JYDiscount = false;
    int RoomTime = 0, Skin = 0;
    QString OpenBox, BoxFile, empCardPWD, vipCardPwd, loginmode, PLoginmode;
    bool MangerMIMA = false;
    int RoomMinuter = 0, DLRefreshTime = 0, CBRefreshTime = 0;
    bool TCReadCard = false, isTCYC = false, ZFZHCB = false, BFTDL = false, ZDTDL = false;
    Money itVerson;
    int buttonWidth = 0, buttonHeight = 0;
    bool TCMangerMIRemark = false;
    QString imgFile;

    // Set by the loader without a column.
    QString DateQuote;
    QString ModuleFilter;
};

// Reads the options row, applies the defaults, rolls the accounting period on
// and makes sure a default consumption way and discount plan exist.
class OptionsLoader {
public:
    // sampleMarker: the program folder holds the file "sample" (learning set).
    // Returns false with *error on a database error or a missing options row.
    static bool load(Db &db, const Clock &clock, bool sampleMarker, Options &out, QString *error = nullptr);
    // The options row names both a default discount plan and a default
    // consumption way (the dine-in front desk needs both); false on a database
    // error or without the row.
    static bool defaultsSet(Db &db);
};

} // namespace zq::core
