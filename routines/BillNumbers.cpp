#include "BillNumbers.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace zq::core {

namespace {

bool plainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

struct Rule {
    qint64 autId = 0;
    QString prefix;
    bool withOperator = false, withYear = false, withDate = false, perDate = false, use = false;
    int length = 0;
    qint64 lastId = 0;
    QDate lastDay;
};

} // namespace

QString BillNumbers::formatNumber(const QString &prefix, bool withOperator, const QString &operatorId, bool withYear,
                                  bool withDate, int length, qint64 counter, const QDate &day)
{
    QString s = prefix;
    if (withOperator)
        s += operatorId;
    if (withYear)
        s += day.toString(QStringLiteral("yy"));
    if (withDate)
        s += day.toString(QStringLiteral("MMdd"));
    // A counter longer than the length is written whole, never cut.
    s += QString::number(counter).rightJustified(qMax(length, 0), QLatin1Char('0'));
    return s;
}

BillNumberResult BillNumbers::NextBillNumber(Db &db, const Clock &clock, const QString &ruleKey,
                                             const QString &column, int mode, const QString &operatorId)
{
    return NextBillNumberIn(db, clock, ruleKey, mode == 1 ? QStringLiteral("BillMaster") : ruleKey, column,
                            operatorId);
}

BillNumberResult BillNumbers::NextBillNumberIn(Db &db, const Clock &clock, const QString &ruleKey,
                                               const QString &searchTable, const QString &column,
                                               const QString &operatorId)
{
    BillNumberResult r;
    // The table and column become part of the SQL text: only names the catalogue knows.
    if (!plainIdentifier(searchTable) || !plainIdentifier(column) || !db.tableExists(searchTable)
        || !db.columnExists(searchTable, column)) {
        r.error = QStringLiteral("unknown number column %1.%2").arg(searchTable, column);
        return r;
    }
    const QDate today = clock.today();

    // A kind seen for the first time gets a rule row with the table's defaults.
    if (!db.exec(QStringLiteral("INSERT INTO D_BID (BillType, LastID, uDate) VALUES (?, 0, ?) "
                                "ON CONFLICT (BillType) DO NOTHING"),
                 {ruleKey, dates::toDb(dates::startOfDay(today))})) {
        r.error = db.lastError();
        return r;
    }

    // Candidates strictly increase after the first try, so at most one try per
    // existing row can meet a number in use; the bound only guards against a
    // table that fills faster than we number.
    // Counting the table costs a full scan, so it is done only once many tries
    // have met numbers in use.
    qint64 maxTries = 1000;
    bool bounded = false;

    while (r.tries < maxTries || !bounded) {
        if (r.tries >= maxTries) {
            auto rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(searchTable));
            if (!rows) {
                r.error = db.lastError();
                return r;
            }
            maxTries = qMax(maxTries, rows->toLongLong() + 100);
            bounded = true;
            if (r.tries >= maxTries)
                break;
        }
        Rule rule;
        qint64 counter = 0;
        {
            // The counter moves in its own short write transaction (it joins the
            // caller's when one is open), so two stations never draw the same value.
            Transaction tx(db);
            QSqlQuery q = db.newQuery();
            if (!tx.isActive()
                || !db.exec(QStringLiteral("SELECT Aut_ID, Prex, isOperator, isYear, isDate, iLen, LastID, isPerDate, "
                                           "isUse, uDate FROM D_BID WHERE BillType = ?")
                                + db.dialect().forUpdate(),
                            {ruleKey}, &q)) {
                r.error = db.lastError();
                return r;
            }
            if (!q.next()) {
                r.error = QStringLiteral("numbering rule %1 missing").arg(ruleKey);
                return r;
            }
            rule.autId = q.value(0).toLongLong();
            rule.prefix = q.value(1).toString();
            rule.withOperator = q.value(2).toInt() != 0;
            rule.withYear = q.value(3).toInt() != 0;
            rule.withDate = q.value(4).toInt() != 0;
            rule.length = q.value(5).toInt();
            rule.lastId = q.value(6).toLongLong();
            rule.perDate = q.value(7).toInt() != 0;
            rule.use = q.value(8).toInt() != 0;
            rule.lastDay = dates::dateFromDb(q.value(9));
            q.finish();
            if (!rule.use) {
                tx.commit();
                r.ok = true;
                return r;
            }
            counter = (rule.perDate && rule.lastDay != today) ? 1 : rule.lastId + 1;
            if (!db.exec(QStringLiteral("UPDATE D_BID SET LastID = ?, uDate = ? WHERE Aut_ID = ?"),
                         {counter, dates::toDb(dates::startOfDay(today)), rule.autId})
                || !tx.commit()) {
                r.error = db.lastError();
                return r;
            }
        }
        ++r.tries;
        const QString candidate = formatNumber(rule.prefix, rule.withOperator, operatorId, rule.withYear,
                                               rule.withDate, rule.length, counter, today);
        // "<> ''" lets the partial unique index of the number column serve the look-up.
        auto used = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %2 <> '' LIMIT 1").arg(searchTable, column),
                              {candidate});
        if (!used) {
            r.error = db.lastError();
            return r;
        }
        if (used->isNull()) {
            r.ok = true;
            r.number = candidate;
            return r;
        }
    }
    r.error = QStringLiteral("no free number for %1 after %2 tries").arg(ruleKey).arg(r.tries);
    return r;
}

} // namespace zq::core
