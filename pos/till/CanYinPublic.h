#pragma once
#include "CardServer.h"
#include "Money.h"
#include "TillServices.h"

#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::pos {

// The till's common object: who is logged in, the open cashier shift, how the
// station is installed, the options, and the routines every window of the till
// shares. One instance (golPub), made by the start screen.
class TCanYinPublic : public TillOptions {
public:
    TCanYinPublic(zq::Db &db, const zq::Clock &clock);

    // The operator of the last login (never cleared).
    QString OperatorId;     // B_User.U_ID as text
    QString OperatorName;
    int PosRight = 0;
    int ShiftId = 0;        // the operator's open S_PosClass row, 0 when none

    QString AppPath;        // with a trailing '/'
    bool NetEdition = false;
    bool IsHeadOffice = true;
    bool PracticeMode = false;
    int ButtonColor = 0;
    int ButtonFontColor = 0;
    QString CompanyLine;
    // The station's client of the card server (card-server mode only; made by
    // ResolveCardServer).
    std::unique_ptr<CardServer> CardServerClient;
    // The card server's address as last looked up (the client looks again
    // after a failed connection); empty without a client.
    QString CardServerAddress() const { return CardServerClient ? CardServerClient->CardServerAddress() : QString(); }
    // The address lookup used by ResolveCardServer; empty = the library's own.
    static CardServerResolver cardServerResolver;

    zq::Db &db() const { return m_db; }
    const zq::Clock &clock() const { return m_clock; }

    // The next number of rule ruleKey; mode 0 looks for duplicates in the table
    // ruleKey, mode 1 in XFMaster. Empty when the rule is switched off or on a
    // database failure (*error then says why).
    QString NextBillNumber(const QString &ruleKey, const QString &column, int mode, QString *error = nullptr);
    bool LoadOptions(QString *error = nullptr);
    bool ShowMessageById(const QString &id, bool confirm, QWidget *parent = nullptr);
    static QString GetLanguageText(const QString &section, const QString &key);
    // The amount rounded by the rounding mode, as plain text ("12.5", "12").
    static QString FormatAmount(int mode, const zq::Money &amount);
    static bool ShowDialogText(const QString &text, bool withOk, QWidget *parent = nullptr);
    static QString SoftKeypadInput(QWidget *parent = nullptr);
    static QString TouchKeyboardInput(bool masked, QLineEdit *edit, QWidget *parent = nullptr);
    static bool ConfirmEmployeePassword(int employeeAutId, const QString &employeeName, QWidget *parent = nullptr);
    // Moves every part from startMark to endMark out of text into marked.
    static void SplitMarkedText(const QString &startMark, const QString &endMark, QString &text, QString &marked,
                                int &count);
    static QString ReadIniValue(const QString &file, const QString &section, const QString &key);
    static void WriteIniValue(const QString &file, const QString &section, const QString &value, const QString &key);
    static QString ReadCardText(const QString &keyText);
    void ApplyButtonColors(QWidget *form) const;
    // A limited dish: false with quantity set to what is left when more is asked
    // than is left; otherwise true, the sale counted unless testOnly. A database
    // failure refuses (quantity unchanged) with *error.
    bool CheckLimitedSale(const QString &code, zq::Money &quantity, bool testOnly, QString *error = nullptr);
    bool IsShiftOnThisMachine() const;
    void LoadOpenShift();
    static QString ScramblePassword(const QString &text, bool scramble);
    static QString MachineCode();
    bool CheckServerDate();
    // Makes the card server client from the branch's account (P_VIPSet) and
    // looks up the server's address.
    QString ResolveCardServer();

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
};

extern TCanYinPublic *golPub;

} // namespace zq::pos
