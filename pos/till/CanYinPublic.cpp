/*
 * Gives the till's windows one object to call, which passes most requests on to the core services
 * and holds the state they share, such as the operator, the open shift and the card server
 * account. The calls build on that state: OperatorId must be set before a bill number is drawn or
 * the open shift is loaded, and the DServer, DUser, DPwd and DPort fields before the card server
 * client is made. Failures come back as an empty text or false, in several methods with the reason
 * in an optional error argument.
 */
#include "CanYinPublic.h"

#include "AppPaths.h"
#include "BillNumbers.h"
#include "CardRoutines.h"
#include "CashierShifts.h"
#include "Clock.h"
#include "Db.h"
#include "FrmBaseDLG.h"
#include "FrmBaseKeyBoard.h"
#include "FrmSoftKeypad.h"
#include "IniFile.h"
#include "LimitedSale.h"
#include "Messages.h"
#include "Messenger.h"
#include "PosSettings.h"
#include "Registry.h"
#include "Rounding.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace zq::pos {

// Null until it is assigned, so code that can run earlier must check it.
TCanYinPublic *golPub = nullptr;

CardServerResolver TCanYinPublic::cardServerResolver;

// Keeps references only; the database and the clock must outlive this object.
TCanYinPublic::TCanYinPublic(zq::Db &db, const zq::Clock &clock) : m_db(db), m_clock(clock)
{
}

QString TCanYinPublic::ResolveCardServer()
{
    CardServerSettings settings;
    settings.company = DServer;
    settings.user = DUser;
    settings.password = DPwd;
    settings.port = DPort;
    // Replaces and destroys any earlier client, so a raw pointer taken from it before this call is
    // no longer valid. A custom cardServerResolver has to be set beforehand.
    CardServerClient = std::make_unique<CardServer>(settings, cardServerResolver);
    return CardServerClient->ResolveCardServer();
}

QString TCanYinPublic::NextBillNumber(const QString &ruleKey, const QString &column, int mode, QString *error)
{
    // Any mode other than 1 uses the rule key itself as the table name.
    const QString table = mode == 1 ? QStringLiteral("XFMaster") : ruleKey;
    const auto r = zq::core::BillNumbers::NextBillNumberIn(m_db, m_clock, ruleKey, table, column, OperatorId);
    // Written on failure only. A caller that reads *error after an empty number should start with
    // it cleared.
    if (!r.ok && error)
        *error = r.error;
    return r.ok ? r.number : QString();
}

bool TCanYinPublic::LoadOptions(QString *error)
{
    return TillOptionsLoader::load(m_db, m_clock, IsHeadOffice, zq::hasMarker(QStringLiteral("sample")), *this, error);
}

bool TCanYinPublic::ShowMessageById(const QString &id, bool confirm, QWidget *parent)
{
    return zq::core::Messenger::current().numbered(id, confirm, parent);
}

QString TCanYinPublic::GetLanguageText(const QString &section, const QString &key)
{
    return zq::core::Messages::getLanguageText(section, key);
}

QString TCanYinPublic::FormatAmount(int mode, const zq::Money &amount)
{
    // A mode outside 0 to 4 gives "0" whatever the amount is: 12.50 with mode 5 becomes "0".
    if (mode < 0 || mode > 4)
        return QStringLiteral("0");
    return zq::core::FormatAmount(mode, amount).toPlainString();
}

bool TCanYinPublic::ShowDialogText(const QString &text, bool withOk, QWidget *parent)
{
    // exec() runs its own event loop, in which the dialog can be destroyed together with its
    // parent. The QPointer then turns null, and the answer is false instead of an access to a dead
    // object.
    QPointer<TFrmBaseDLG> dlg = new TFrmBaseDLG(parent);
    dlg->lblMsg->setText(text);
    dlg->bsSkinSpeedButton1->setVisible(withOk);
    dlg->exec();
    if (!dlg)
        return false;
    // Without the OK button the answer is false in any case. Read before the dialog is deleted.
    const bool ok = withOk && dlg->Confirmed;
    delete dlg;
    return ok;
}

QString TCanYinPublic::SoftKeypadInput(QWidget *parent)
{
    return TFrmBasePosBillDiscount::SoftKeypadInput(QString(), parent);
}

QString TCanYinPublic::TouchKeyboardInput(bool masked, QLineEdit *edit, QWidget *parent)
{
    return TFrmBaseKeyBoard::TouchKeyboardInput(masked, edit, parent);
}

bool TCanYinPublic::ConfirmEmployeePassword(int employeeAutId, const QString &employeeName, QWidget *parent)
{
    return TFrmBaseKeyBoard::ConfirmEmployeePassword(QString::number(employeeAutId), employeeName, parent);
}

// With the marks "[" and "]", the text "A[b]C[d" becomes "AC", marked gains "[b][d" and count
// rises by 2. marked and count are added to, not reset, so the caller sets their starting values.
// The text comes back trimmed even if it holds no mark.
void TCanYinPublic::SplitMarkedText(const QString &startMark, const QString &endMark, QString &text,
                                    QString &marked, int &count)
{
    QString rest = text.trimmed();
    QString outside;
    // An empty start mark would be found at position 0 every time; skipping the loop leaves the
    // text merely trimmed.
    while (!startMark.isEmpty()) {
        const qsizetype s = rest.indexOf(startMark);
        if (s < 0)
            break;
        // Searches behind the start mark, so both marks may be the same: "*a*b" with "*" gives
        // "*a*" and leaves "b".
        const qsizetype e = rest.indexOf(endMark, s + startMark.size());
        outside += rest.left(s);
        if (e < 0) {   // no end mark: the rest is the marked part
            marked += rest.mid(s);
            rest.clear();
            ++count;
            break;
        }
        marked += rest.mid(s, e + endMark.size() - s);
        rest = rest.mid(e + endMark.size());
        ++count;
    }
    text = outside + rest;
}

QString TCanYinPublic::ReadIniValue(const QString &file, const QString &section, const QString &key)
{
    return zq::core::Messages::readIniValue(file, section, key);
}

void TCanYinPublic::WriteIniValue(const QString &file, const QString &section, const QString &value,
                                  const QString &key)
{
    // The value comes before the key in this method's parameters, but after it in IniFile::write.
    // The file name is given without its extension.
    IniFile::write(zq::appFile(file + QStringLiteral(".ini")), section, key, value);
}

QString TCanYinPublic::ReadCardText(const QString &keyText)
{
    if (keyText.isEmpty()) {
        zq::core::Messenger::current().info(QStringLiteral("读卡密码错误，请检查"));
        return {};
    }
    return zq::core::CardRoutines::ReadCardText(keyText);
}

void TCanYinPublic::ApplyButtonColors(QWidget *form) const
{
    if (!form)
        return;
    const QString sheet = QStringLiteral("background-color: rgb(%1,%2,%3); color: rgb(%4,%5,%6);")
                              .arg(ColourValue::red(ButtonColor))
                              .arg(ColourValue::green(ButtonColor))
                              .arg(ColourValue::blue(ButtonColor))
                              .arg(ColourValue::red(ButtonFontColor))
                              .arg(ColourValue::green(ButtonFontColor))
                              .arg(ColourValue::blue(ButtonFontColor));
    // Reaches buttons at any depth below the form and replaces their whole style sheet. Buttons
    // created later keep their own look until the next call.
    for (QPushButton *b : form->findChildren<QPushButton *>())
        b->setStyleSheet(sheet);
}

bool TCanYinPublic::CheckLimitedSale(const QString &code, zq::Money &quantity, bool testOnly, QString *error)
{
    const auto r = zq::core::LimitedSale::CheckLimitedSale(m_db, code, quantity, testOnly);
    switch (r.outcome) {
    case zq::core::LimitedSaleResult::Outcome::Accepted:
        return true;
    case zq::core::LimitedSaleResult::Outcome::Refused:
        quantity = r.quantity;
        return false;
    case zq::core::LimitedSaleResult::Outcome::Failed:
        break;
    }
    // Only a failed check gets here. Refused also returns false but leaves *error alone, which is
    // how a caller tells a sold-out dish from a database failure.
    if (error)
        *error = r.error;
    return false;
}

bool TCanYinPublic::IsShiftOnThisMachine() const
{
    // The registry value is read on every call, so a change to it counts at once.
    return zq::core::CashierShifts::IsShiftOnThisMachine(GathClass, ShiftId, zq::Registry::read(QStringLiteral("HDClass")));
}

void TCanYinPublic::LoadOpenShift()
{
    // A failed read keeps the shift the operator had.
    if (const auto id = zq::core::CashierShifts::LoadOpenShift(m_db, OperatorId))
        ShiftId = *id;
}

QString TCanYinPublic::ScramblePassword(const QString &text, bool scramble)
{
    return zq::core::CardRoutines::ScramblePassword(text, scramble);
}

QString TCanYinPublic::MachineCode()
{
    return zq::core::CardRoutines::MachineCode();
}

bool TCanYinPublic::CheckServerDate()
{
    // False also when the server's date cannot be read, so it does not prove that the dates
    // differ. Only the day is compared: clocks hours apart on one day pass, while 23:59 against
    // 00:01 does not.
    const auto day = serverToday(m_db);
    return day && *day == m_clock.today();
}

} // namespace zq::pos
