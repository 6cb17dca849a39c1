#pragma once
#include "Options.h"
#include "TableStates.h"
#include "BillNumbers.h"
#include "LimitedSale.h"

#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace zq {
class Clock;
}

namespace zq::core {

class TDM;
class ModuleDispatcher;

// The common object of the back office: the logged-in operator, the options and
// the routines every window shares. One instance, golPub, lives from start-up to
// the end of the program. The option fields come from Options (golPub->isLog).
class TCanYinPublic : public Options {
public:
    explicit TCanYinPublic(TDM *dm, const zq::Clock *clock = nullptr);
    ~TCanYinPublic();

    // Start-up
    QString AppPath;
    bool NetEdition = false;
    bool CaptionCapture = false;
    bool IsHeadOffice = true, isGoods = true, isStock = true, isCuXiao = true;
    int EditionLevel = 0;
    QString DatabaseName;

    // Logged-in operator
    QString OperatorId;      // U_ID as text
    QString OperatorName;
    QString OperatorNumber;  // UserID typed at login
    bool IsAdmin = false;

    // Open cashier shift of this station
    int ShiftId = 0;

    TDM *dm() const { return m_dm; }
    const zq::Clock &clock() const { return *m_clock; }

    // Options: false with *error on a database error.
    bool LoadOptions(QString *error = nullptr);

    // Numbered messages and caption localisation
    QString GetLanguageText(const QString &section, const QString &key) const;
    bool ShowMessageById(const QString &id, bool withConfirm, QWidget *parent = nullptr) const;
    QString ReadIniValue(const QString &stem, const QString &section, const QString &key) const;
    QString ReadIniWithDefault(const QString &fileName, const QString &section, const QString &key) const;
    void WriteIniIfMissing(const QString &fileName, const QString &section, const QString &value,
                           const QString &key) const;
    void TranslateForm(QWidget *form) const;

    // Network edition: the station's date equals the server's.
    bool CheckServerDate();

    // Rights and modules of the logged-in operator
    int ModuleTag = 0;
    ModuleDispatcher &modules();
    int GetRightsMask(int tag);
    static bool HasRight(int needed, int mask, bool showMessage);
    void OpenModule(int tag);
    bool GetReportRight(int iTag);
    // Both default schemes are set; otherwise the options window opens (see
    // ModuleDispatcher::CheckDefaultSchemes) and the answer is false.
    bool CheckDefaultSchemes();

    // Event log (written only with the option isLog)
    bool WriteEventLog(int tag, int kind, const QString &moduleName, const QString &argument,
                       const QString &messageId, const QString &log1 = QString());
    bool WriteLogRow(const QString &tableCode, const QString &billNo, const QString &kind, const QString &log,
                     const QString &log1 = QString());

    // Cards and passwords
    QString ReadCardText(const QString &keyText) const;
    bool WriteCardText(const QString &keyText, const QString &content) const;
    bool ChangeCardKey(const QString &oldKeyText, const QString &newKeyText, const QString &keyKind);
    QString ScramblePassword(const QString &text, bool scramble) const;
    QString MachineCode() const;

    // Open cashier shift of the operator (0 when none); false on a database error.
    bool LoadOpenShift(QString *error = nullptr);

    // Printing through the print templates of a print tag
    void OpenPrintDesigner(int tag, int rightsMask, QWidget *caller);
    bool PrintWithDefaultTemplate(int tag, QWidget *caller);

    // Dine-in routines
    TableStateResult SetTableState(const QString &tableCode, int op, int state, const QString &billNo,
                                   std::optional<int> seenState = std::nullopt);
    BillNumberResult NextBillNumber(const QString &ruleKey, const QString &column, int mode);

    // Stock bills: audit (mode 1) or reversal (any other mode) through
    // MP_AddStoreSum / MP_LXAddStoreSum, tested against right 256 or 512 of the
    // bill kind's module; shows the procedure's text and "1053"-"1056". True
    // when the bill was posted.
    bool PostStockProcedure(const QString &billNo, int mode, QWidget *parent = nullptr);
    bool PostKitchenStockProcedure(const QString &billNo, int mode, QWidget *parent = nullptr);
    LimitedSaleResult CheckLimitedSale(const QString &dishCode, const zq::Money &quantity);

private:
    bool PostStock(bool kitchen, const QString &billNo, int mode, QWidget *parent);

    TDM *m_dm;
    const zq::Clock *m_clock;
    std::unique_ptr<ModuleDispatcher> m_modules;
    QString m_modulesFor;
};

extern TCanYinPublic *golPub;

} // namespace zq::core
