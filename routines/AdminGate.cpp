/*
 * Checks an operator number and password before administrator work, and words the outcome for the
 * user. The gate turns away blank input itself, leaves the rest to LoginService and maps its
 * outcome onto its own Result, which text() then reads. Password changes go through PersonCards,
 * with changeText() for the wording. No state is kept here between calls.
 */
#include "AdminGate.h"
#include "Db.h"
#include "LoginService.h"
#include "Messages.h"
#include "Messenger.h"
#include "Passwords.h"
#include "PersonCards.h"


namespace zq::core {

AdminGate::Result AdminGate::check(Db &db, const QString &number, const QString &password, const Clock &clock)
{
    Result r;
    // Blank fields return before LoginService is called; with both blank, only the number is
    // reported.
    if (number.isEmpty()) {
        r.outcome = Outcome::EmptyNumber;
        return r;
    }
    if (password.isEmpty()) {
        r.outcome = Outcome::EmptyPassword;
        return r;
    }
    const LoginService::Result l = LoginService::byPassword(db, number, password, clock, true);
    // Result starts as Refused, so an outcome without a case here would leave the gate shut.
    switch (l.outcome) {
    case LoginService::Outcome::Ok:
        r.outcome = Outcome::Ok;
        break;
    case LoginService::Outcome::Locked:
        r.outcome = Outcome::Locked;
        r.waitSeconds = l.waitSeconds;
        break;
    case LoginService::Outcome::DbError:
        r.outcome = Outcome::DbError;
        r.error = l.error;
        break;
    case LoginService::Outcome::NoMatch:
        r.outcome = Outcome::Refused;
        break;
    }
    return r;
}

QString AdminGate::text(const Result &r)
{
    switch (r.outcome) {
    case Outcome::Ok: return {};
    case Outcome::EmptyNumber: return QStringLiteral("请输入操作员编号");
    case Outcome::EmptyPassword: return QStringLiteral("请输入操作员口令");
    case Outcome::Locked: return LoginService::waitText(r.waitSeconds);
    case Outcome::DbError: return r.error;
    // One text covers a wrong number, a wrong password and a non-administrator, without telling
    // which.
    case Outcome::Refused: break;
    }
    return QStringLiteral("操作员编号\\口令出错，或你不是管理员组！");
}

AdminGate::Change AdminGate::changePassword(Db &db, int uId, const QString &oldPassword,
                                            const QString &newPassword, const QString &confirmation)
{
    return PersonCards::changePassword(db, PersonCards::Kind::Operator, uId, oldPassword, newPassword, confirmation);
}

QString AdminGate::changeText(Change c)
{
    switch (c) {
    case Change::Ok: return QStringLiteral("口令修改成功！");
    case Change::NotFound: return QStringLiteral("操作员没找到，请重新操作");
    case Change::WrongOld: return QStringLiteral("用户旧口令不正确！");
    case Change::EmptyNew: return QStringLiteral("口令不能为空！");
    case Change::Mismatch: return QStringLiteral("用户新口令不一致！");
    // Unlike text(), this gives a fixed sentence, since Change carries no database error text.
    case Change::DbError: break;
    }
    return QStringLiteral("保存数据出错！");
}

bool showNumberedMessage(const QString &id, bool withConfirm, QWidget *parent)
{
    // The Messenger is fetched on each call, so one installed later takes effect.
    return Messenger::current().numbered(id, withConfirm, parent);
}

} // namespace zq::core
