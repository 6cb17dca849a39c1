/*
 * Holds the state of the logged-in operator and passes the shared routines on to specialised
 * classes, adding the connection, clock, operator and options they need. Rights and module calls
 * go through a dispatcher built on first use and rebuilt for another operator, so the operator
 * fields must be set before them. Both stock posting entries meet in one routine that also shows
 * the outcome. LoadOptions and LoadOpenShift write their results into this object only after a
 * successful read, so a database error leaves the earlier values in place.
 */
#include "CanYinPublic.h"
#include <QApplication>
#include "AppPaths.h"
#include "Clock.h"
#include "DM.h"
#include "Dates.h"
#include "FrmBase.h"
#include "MessageDialog.h"
#include "Messages.h"
#include "TranslateForm.h"
#include "CardRoutines.h"
#include "CashierShifts.h"
#include "EventLog.h"
#include "Modules.h"
#include "FrmPrintDesign.h"
#include "Messenger.h"
#include "StockBills.h"
#include "PrintHelpers.h"

namespace zq::core {

// Stays null until start-up code assigns it; the constructor does not set it.
TCanYinPublic *golPub = nullptr;

// Without a clock the system clock is used, so m_clock is not null afterwards. Neither dm nor
// clock is owned, and both must outlive this object.
TCanYinPublic::TCanYinPublic(TDM *dm, const zq::Clock *clock)
    : m_dm(dm), m_clock(clock ? clock : &zq::Clock::system())
{
    AppPath = zq::appDir();
}

// Defined here and not in the header because unique_ptr needs the complete ModuleDispatcher type
// to delete it, and the header only declares that class.
TCanYinPublic::~TCanYinPublic() = default;

ModuleDispatcher &TCanYinPublic::modules()
{
    // One dispatcher per logged-in operator.
    const QString who = OperatorId + QLatin1Char('/') + (IsAdmin ? QLatin1Char('1') : QLatin1Char('0'));
    // The key joins operator id and admin flag: id 7 gives "7/1" as administrator and "7/0"
    // otherwise, so a change of either builds a new dispatcher. That destroys the old one, so
    // callers must not keep the returned reference across a change of operator.
    if (!m_modules || m_modulesFor != who) {
        m_modules = std::make_unique<ModuleDispatcher>(m_dm->DBCon, OperatorId, IsAdmin, OperatorName);
        m_modulesFor = who;
    }
    return *m_modules;
}

int TCanYinPublic::GetRightsMask(int tag)
{
    return modules().GetRightsMask(tag);
}

bool TCanYinPublic::HasRight(int needed, int mask, bool showMessage)
{
    return ModuleDispatcher::HasRight(needed, mask, showMessage);
}

void TCanYinPublic::OpenModule(int tag)
{
    modules().OpenModule(tag);
    // Mirrors the dispatcher's tag, so that code reading ModuleTag on the common object sees the
    // value left by this call.
    ModuleTag = modules().ModuleTag;
}

bool TCanYinPublic::GetReportRight(int iTag)
{
    return modules().GetReportRight(iTag);
}

bool TCanYinPublic::CheckDefaultSchemes()
{
    return modules().CheckDefaultSchemes();
}

bool TCanYinPublic::WriteEventLog(int tag, int kind, const QString &moduleName, const QString &argument,
                                  const QString &messageId, const QString &log1)
{
    // The option isLog is handed on as an argument; no test of it is made here.
    return EventLog::WriteEventLog(m_dm->DBCon, *m_clock, isLog, OperatorName, tag, kind, moduleName, argument,
                                   messageId, log1);
}

bool TCanYinPublic::WriteLogRow(const QString &tableCode, const QString &billNo, const QString &kind,
                                const QString &log, const QString &log1)
{
    return EventLog::WriteLogRow(m_dm->DBCon, *m_clock, OperatorName, tableCode, billNo, kind, log, log1);
}

QString TCanYinPublic::ReadCardText(const QString &keyText) const
{
    return CardRoutines::ReadCardText(keyText);
}

bool TCanYinPublic::WriteCardText(const QString &keyText, const QString &content) const
{
    return CardRoutines::WriteCardText(keyText, content);
}

bool TCanYinPublic::ChangeCardKey(const QString &oldKeyText, const QString &newKeyText, const QString &keyKind)
{
    return CardRoutines::ChangeCardKey(m_dm->DBCon, oldKeyText, newKeyText, keyKind);
}

QString TCanYinPublic::ScramblePassword(const QString &text, bool scramble) const
{
    return CardRoutines::ScramblePassword(text, scramble);
}

QString TCanYinPublic::MachineCode() const
{
    return CardRoutines::MachineCode();
}

bool TCanYinPublic::LoadOpenShift(QString *error)
{
    const std::optional<int> id = CashierShifts::LoadOpenShift(m_dm->DBCon, OperatorId, error);
    // An empty optional means the read failed, and ShiftId then keeps its old value. An operator
    // without an open shift is a success that stores 0.
    if (!id)
        return false;
    ShiftId = *id;
    return true;
}

TableStateResult TCanYinPublic::SetTableState(const QString &tableCode, int op, int state, const QString &billNo,
                                              std::optional<int> seenState)
{
    return TableStates::SetTableState(m_dm->DBCon, *m_clock, tableCode, op, state, billNo, seenState);
}

bool TCanYinPublic::PostStockProcedure(const QString &billNo, int mode, QWidget *parent)
{
    return PostStock(false, billNo, mode, parent);
}

bool TCanYinPublic::PostKitchenStockProcedure(const QString &billNo, int mode, QWidget *parent)
{
    return PostStock(true, billNo, mode, parent);
}

// Shared by the store and the kitchen posting; kitchen selects which. The result tells whether the
// bill was posted, whatever messages were shown on the way.
bool TCanYinPublic::PostStock(bool kitchen, const QString &billNo, int mode, QWidget *parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rights are passed as a callback because the module tag depends on the kind of bill, which is
    // not known here. The callback captures this and is meant for use during the call.
    const zq::stock::PostResult r = zq::stock::StockPosting::post(m_dm->DBCon, kitchen, billNo, OperatorName, mode,
                                                                  [this](int tag) { return GetRightsMask(tag); });
    // Qt keeps override cursors on a stack, so each set needs one restore. It comes before the
    // messages, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    Messenger &msg = Messenger::current();
    // A refusal row is shown as it came; a database error with its own text.
    if (!r.text.isEmpty()) {
        if (r.outcome == zq::stock::PostResult::Outcome::Failed)
            msg.error(r.text);
        else
            msg.info(r.text);
    }
    // Runs for every outcome, in addition to the text above, so one posting can lead to both kinds
    // of message.
    msg.numbered(r.messageId, false, parent);
    return r.posted();
}

BillNumberResult TCanYinPublic::NextBillNumber(const QString &ruleKey, const QString &column, int mode)
{
    return BillNumbers::NextBillNumber(m_dm->DBCon, *m_clock, ruleKey, column, mode, OperatorId);
}

LimitedSaleResult TCanYinPublic::CheckLimitedSale(const QString &dishCode, const zq::Money &quantity)
{
    return LimitedSale::CheckLimitedSale(m_dm->DBCon, dishCode, quantity);
}

bool TCanYinPublic::LoadOptions(QString *error)
{
    // Loaded into a local object first, so that a load failing half-way cannot leave a mix of old
    // and new options.
    Options o;
    if (!OptionsLoader::load(m_dm->DBCon, *m_clock, zq::hasMarker(QStringLiteral("sample")), o, error))
        return false;
    // Assigns only the Options base part; operator, shift, paths and the dispatcher of this object
    // are untouched.
    static_cast<Options &>(*this) = o;
    return true;
}

QString TCanYinPublic::GetLanguageText(const QString &section, const QString &key) const
{
    return Messages::getLanguageText(section, key);
}

bool TCanYinPublic::ShowMessageById(const QString &id, bool withConfirm, QWidget *parent) const
{
    return MessageDialog::showMessageById(id, withConfirm, parent);
}

QString TCanYinPublic::ReadIniValue(const QString &stem, const QString &section, const QString &key) const
{
    return Messages::readIniValue(stem, section, key);
}

QString TCanYinPublic::ReadIniWithDefault(const QString &fileName, const QString &section, const QString &key) const
{
    return Messages::readIniWithDefault(fileName, section, key);
}

void TCanYinPublic::WriteIniIfMissing(const QString &fileName, const QString &section, const QString &value,
                                      const QString &key) const
{
    Messages::writeIniIfMissing(fileName, section, value, key);
}

void TCanYinPublic::TranslateForm(QWidget *form) const
{
    translateForm(form, CaptionCapture);
}

// Compares whole dates, not times: a server on 2 May and a station on 1 May give false, even when
// they are minutes apart around midnight. A failed query also gives false, so the caller cannot
// tell it from a wrong date.
bool TCanYinPublic::CheckServerDate()
{
    auto v = m_dm->DBCon.scalar(QStringLiteral("SELECT %1").arg(m_dm->DBCon.dialect().currentDate()));
    if (!v)
        return false;
    return dates::dateFromDb(*v) == m_clock->today();
}

} // namespace zq::core

namespace zq::core {

void TCanYinPublic::OpenPrintDesigner(int tag, int rightsMask, QWidget *caller)
{
    TFrmPrintDesign::OpenForTag(m_dm->DBCon, *this, tag, rightsMask, caller);
}

bool TCanYinPublic::PrintWithDefaultTemplate(int tag, QWidget *caller)
{
    // The helper is a temporary that lives for this one call; nothing of it is kept between
    // prints.
    return PrintHelpers(m_dm->DBCon, *this, CaptionCapture).PrintWithDefaultTemplate(tag, caller);
}

} // namespace zq::core
