#include "BillNumbers.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace zq::core {

namespace {

bool plainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

// A table and column once found in the catalogue stay known for the life of the
// connection, so that drawing numbers does not ask the catalogue each time. Only
// names that exist are kept; a Db is used on the thread that opened it.
bool knownColumn(Db &db, const QString &table, const QString &column)
{
    thread_local QSet<QString> known;
    const ConnectionParams &p = db.params();
    const QString key = QStringList{db.database().connectionName(), p.file, p.host, QString::number(p.port),
                                    p.database, table.toLower(), column.toLower()}
                            .join(QChar(0x1f));
    if (known.contains(key))
        return true;
    if (!db.columnExists(table, column))
        return false;
    if (known.size() >= 256)
        known.clear();
    known.insert(key);
    return true;
}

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
    if (!plainIdentifier(searchTable) || !plainIdentifier(column) || !knownColumn(db, searchTable, column)) {
        r.error = QStringLiteral("unknown number column %1.%2").arg(searchTable, column);
        return r;
    }
    const QDate today = clock.today();
    const QVariant dayStart = dates::toDb(dates::startOfDay(today));
    const Dialect &d = db.dialect();

    // The counter moves and the rule is read in one statement, which takes the
    // rule row's lock. A per-day counter restarts at 1 on a new day; SET sees the
    // values from before the update.
    const QString draw = QStringLiteral("UPDATE D_BID SET LastID = CASE WHEN isPerDate <> 0 AND (uDate IS NULL OR %1 <> ?)"
                                        " THEN 1 ELSE COALESCE(LastID, 0) + 1 END, uDate = ?"
                                        " WHERE BillType = ? AND isUse <> 0"
                                        " RETURNING Prex, isOperator, isYear, isDate, iLen, LastID")
                             .arg(d.datePart(QStringLiteral("uDate")));
    const QVariantList drawValues{dates::toDbText(today), dayStart, ruleKey};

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
        QSqlRecord rule;
        {
            // The counter moves in its own short write transaction (it joins the
            // caller's when one is open), so two stations never draw the same value.
            Transaction tx(db);
            if (!tx.isActive()) {
                r.error = db.lastError();
                return r;
            }
            for (int pass = 0;; ++pass) {
                const auto drawn = db.firstRow(draw, drawValues);
                if (!drawn) {
                    r.error = db.lastError();
                    return r;
                }
                if (!drawn->isEmpty()) {
                    rule = *drawn;
                    break;
                }
                // Nothing drawn: the kind's numbering is switched off, or the kind
                // is new.
                const auto use = db.scalar(QStringLiteral("SELECT COALESCE(isUse, 0) FROM D_BID WHERE BillType = ?")
                                               + d.forUpdate(),
                                           {ruleKey});
                if (!use) {
                    r.error = db.lastError();
                    return r;
                }
                if (!use->isNull() && use->toInt() == 0) {
                    tx.commit();
                    r.ok = true;
                    return r;
                }
                if (pass > 0) {
                    r.error = QStringLiteral("numbering rule %1 missing").arg(ruleKey);
                    return r;
                }
                // A kind seen for the first time gets a rule row with the table's defaults.
                if (use->isNull()
                    && !db.exec(QStringLiteral("INSERT INTO D_BID (BillType, LastID, uDate) VALUES (?, 0, ?) "
                                               "ON CONFLICT (BillType) DO NOTHING"),
                                {ruleKey, dayStart})) {
                    r.error = db.lastError();
                    return r;
                }
            }
            if (!tx.commit()) {
                r.error = db.lastError();
                return r;
            }
        }
        ++r.tries;
        const QString candidate = formatNumber(rule.value(0).toString(), rule.value(1).toInt() != 0, operatorId,
                                               rule.value(2).toInt() != 0, rule.value(3).toInt() != 0,
                                               rule.value(4).toInt(), rule.value(5).toLongLong(), today);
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
