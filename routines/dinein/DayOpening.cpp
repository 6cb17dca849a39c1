#include "DayOpening.h"

#include "Db.h"

#include <QList>
#include <QSqlQuery>

namespace zq::dinein {

namespace {

const QString kMsgOpenBills = QStringLiteral("1112");

// What a line still has left for its guests (the Part of the quantity not given
// up or returned), and the lines the opening has anything to do on. The same
// text is the WHERE of the partial index IX_XFDetail_DayOpen, so each step reads
// only the lines of the last day instead of a year of them.
#define ZQ_LEFT "(Amount - FeiAmount - TuiAmount)"
const QString kPending = QStringLiteral(
    "(isChuPin = 0 OR isPrint = 0 OR COALESCE(isDLPrint, 0) = 0 OR COALESCE(isPBPrint, 0) = 0"
    " OR (ROUND(" ZQ_LEFT ", 4) > 0 AND (ChuPinAmount IS NULL OR ROUND(ChuPinAmount - " ZQ_LEFT ", 4) <> 0)))");

QList<DayOpening::Step> makeSteps()
{
    const QString line = QStringLiteral("UPDATE XFDetail SET %1 WHERE ") + kPending + QStringLiteral(" AND %2");
    return {
        // Sold counts of limited dishes; the limits stay.
        {QStringLiteral("UPDATE B_ChuPin SET ysAmount = 0 WHERE ysAmount <> 0"), 30},
        {QStringLiteral("UPDATE B_ChuPin SET isGQ = 0, GQTime = NULL WHERE isGQ <> 0 OR GQTime IS NOT NULL"), 40},
        // The whole kitchen queue, jobs of every state.
        {QStringLiteral("DELETE FROM S_PrintList"), 50},
        {line.arg(QStringLiteral("isChuPin = 1"), QStringLiteral("isChuPin = 0")), 60},
        // Held lines of closed bills: released and marked as made, so the print
        // server never sends dishes of closed bills to the kitchen.
        {line.arg(QStringLiteral("isPrint = 1, PrintType = 3"), QStringLiteral("isPrint = 0")), 70},
        {line.arg(QStringLiteral("isDLPrint = 1"), QStringLiteral("isDLPrint = 0")), 70},
        {line.arg(QStringLiteral("ChuPinAmount = ROUND(" ZQ_LEFT ", 4)"),
                  QStringLiteral("ROUND(" ZQ_LEFT ", 4) > 0 AND (ChuPinAmount IS NULL OR ROUND(ChuPinAmount - " ZQ_LEFT
                                 ", 4) <> 0)")),
         80},
        {QStringLiteral("UPDATE B_DepartMentChuPin SET CBNo = 0 WHERE CBNo <> 0"), 90},
        {line.arg(QStringLiteral("isPBPrint = 1"), QStringLiteral("COALESCE(isPBPrint, 0) = 0")), 100},
    };
}
#undef ZQ_LEFT

} // namespace

std::function<bool(int)> DayOpening::beforeStep;

const QList<DayOpening::Step> &DayOpening::steps()
{
    static const QList<Step> s = makeSteps();
    return s;
}

DayOpening::Result DayOpening::Run(Db &db, const Progress &progress)
{
    Result r;
    auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    auto dbFail = [&](const QString &what) {
        r.status = Status::DbError;
        r.error = what + QStringLiteral(": ") + db.lastError();
        db.setRollbackOnly();
        return r;
    };
    report(0);

    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin"));
    // No bill may be opened, ordered or closed until the new day has begun.
    const QString lock = db.dialect().lockAgainstWrites(QStringLiteral("XFMaster"));
    if (!lock.isEmpty() && !db.execRaw(lock))
        return dbFail(QStringLiteral("XFMaster"));
    const auto open = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 0"));
    if (!open)
        return dbFail(QStringLiteral("XFMaster"));
    report(10);
    r.openBills = open->toInt();
    if (r.openBills > 0) {
        r.status = Status::OpenBills;
        r.messageId = kMsgOpenBills;
        return r; // rolled back: nothing was written
    }
    report(20);

    const QList<Step> &all = steps();
    for (int i = 0; i < all.size(); ++i) {
        if (beforeStep && !beforeStep(i + 1)) {
            db.setError(QStringLiteral("step %1 failed").arg(i + 1));
            return dbFail(QStringLiteral("step %1").arg(i + 1));
        }
        if (!db.exec(all.at(i).sql))
            return dbFail(QStringLiteral("step %1").arg(i + 1));
        report(all.at(i).progress);
    }
    if (!tx.commit())
        return dbFail(QStringLiteral("commit"));
    r.status = Status::Done;
    return r;
}

} // namespace zq::dinein
