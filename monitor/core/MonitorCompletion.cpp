/*
 * Carries one bill line from selection to completion. checkDish reads the line afresh,
 * checkPadEntry judges a typed quantity against what is left, and then serveDish (floor) or
 * confirmDish (kitchen) hands the write to dinein::Serving. Both turn the result into a Completion
 * whose flags tell the caller whether to reload, print or report a served table. No state is kept
 * between the calls, so a quantity may be outdated by the time it is served; that case comes back
 * as NothingDone.
 */
#include "MonitorCompletion.h"

#include "Clock.h"
#include "Db.h"
#include "Messages.h"
#include "Serving.h"

#include <QSqlQuery>

namespace zq::monitor {

namespace {

QString numbered(const QString &id, const QString &arg = QString())
{
    const QString text = core::Messages::getLanguageText(QStringLiteral("china"), id);
    // arg() on a text without a place marker changes nothing but logs a warning, hence the test.
    return text.contains(QLatin1String("%1")) ? text.arg(arg) : text;
}

Completion said(Completion::Outcome outcome, const QString &id, const QString &arg = QString())
{
    Completion c;
    c.outcome = outcome;
    c.messageId = id;
    c.message = numbered(id, arg);
    return c;
}

} // namespace

DishCheck checkDish(Db &db, qint64 lineId)
{
    DishCheck r;
    int rows = 0;
    // COALESCE matters because one NULL amount would make the whole difference NULL. Amount 3,
    // TuiAmount 1 and ChuPinAmount 0.5 leave 1.5; rounding to 4 places drops floating-point
    // residue that would otherwise count as a quantity left.
    const bool read = db.eachRow(QStringLiteral("SELECT XFMasterAut_ID, C_Name, ROUND(COALESCE(Amount, 0) - COALESCE(TuiAmount, 0)"
                                                " - COALESCE(FeiAmount, 0) - COALESCE(ChuPinAmount, 0), 4), isChuPin"
                                                " FROM XFDetail WHERE Aut_ID = ?"),
                                 {lineId}, [&r, &rows](const QSqlQuery &q) {
                                     ++rows;
                                     r.billId = q.value(0).toLongLong();
                                     r.dishName = q.value(1).toString();
                                     r.left = Money::fromDb(q.value(2));
                                     r.produced = q.value(3).toInt() != 0;
                                 });
    if (!read) {
        r.outcome = DishCheck::Outcome::DbError;
        r.message = db.lastError();
        return r;
    }
    if (rows != 1) {
        r.outcome = DishCheck::Outcome::NotOne;
        r.message = QStringLiteral("定位数据有错误，找到大于1的数据集合");
        return r;
    }
    r.outcome = DishCheck::Outcome::Found;
    return r;
}

PadEntry checkPadEntry(const QString &text, const Money &maximum)
{
    PadEntry r;
    if (text.trimmed().isEmpty())
        return r;
    const auto value = dinein::Serving::parseQuantity(text);
    if (!value) {
        r.outcome = PadEntry::Outcome::NotANumber;
        r.message = numbered(QStringLiteral("1412"));
        return r;
    }
    // Nothing served is no completion; more than is left would serve twice.
    if (value->sign() <= 0 || (maximum.sign() > 0 && *value > maximum))
        return r;
    r.outcome = PadEntry::Outcome::Accept;
    r.value = *value;
    return r;
}

Completion serveDish(Db &db, const Clock &clock, qint64 billId, qint64 lineId, const Money &quantity)
{
    using Status = dinein::ServeResult::Status;
    const dinein::ServeResult r = dinein::Serving::ServeAnyBill(db, clock, billId, {dinein::ServeItem{lineId, quantity}});
    if (r.status == Status::Done) {
        Completion c;
        c.outcome = Completion::Outcome::Completed;
        c.reload = true;
        c.tableServed = r.tableAllServed;
        return c;
    }
    // reload stays false on a database error, so the caller is not asked to read again from a
    // database that has just failed.
    if (r.status == Status::DbError) {
        Completion c;
        c.outcome = Completion::Outcome::Failed;
        c.message = QStringLiteral("更新出品数量出错,错误是：") + r.error;
        return c;
    }
    // Refused: the quantity was what this station read as left (or took from its
    // pad, within that), so less is left now only because another station (or the
    // back office) served it; nothing left at all reads as a quantity of 0.
    Completion c;
    // These three refusals are folded into message 1520; any other refusal keeps its own number
    // and text.
    if (r.messageId == QLatin1String("1410") || r.messageId == QLatin1String("1411")
        || r.messageId == QLatin1String("1413"))
        c = said(Completion::Outcome::NothingDone, QStringLiteral("1520"), r.lineName);
    else
        c = said(Completion::Outcome::NothingDone, r.messageId, r.lineName);
    // Without the reload the window would go on listing the quantity that was just refused.
    c.reload = true;
    return c;
}

Completion confirmDish(Db &db, qint64 lineId, const QString &cook)
{
    using Status = dinein::CompleteResult::Status;
    const dinein::CompleteResult r = dinein::Serving::CompleteDish(db, lineId, cook);
    if (r.status == Status::Done) {
        Completion c;
        c.outcome = Completion::Outcome::Completed;
        c.reload = true;
        // Set on this path alone, so a dish confirmed by two cooks yields one slip.
        c.printSlip = true;
        return c;
    }
    if (r.status == Status::DbError) {
        Completion c = said(Completion::Outcome::Failed, QStringLiteral("1037"));
        // The driver's text goes on a second line below message 1037, while messageId still names
        // only the numbered part.
        c.message += QLatin1Char('\n') + r.error;
        return c;
    }
    // "1414": another cook confirmed it first; "1406": the line is gone.
    Completion c = said(Completion::Outcome::NothingDone, r.messageId);
    c.reload = true;
    return c;
}

} // namespace zq::monitor
