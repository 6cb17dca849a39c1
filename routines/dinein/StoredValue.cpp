#include "StoredValue.h"

#include "Dates.h"
#include "Db.h"
#include "RowBatch.h"

#include <QSet>
#include <QSqlQuery>

namespace zq::dinein {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString StoredValue::paymentKind()
{
    return QStringLiteral("消费");
}

QString StoredValue::entryNumber(const QDateTime &when, int n)
{
    return when.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') + QString::number(n);
}

bool StoredValue::Post(Db &db, const QVector<CardEntry> &entries, const QString &kind, const QString &billNo,
                       const QDateTime &when, const QString &operatorName, QString *error)
{
    setError(error, QString());
    if (entries.isEmpty())
        return true;
    auto fail = [&](const QString &what) {
        setError(error, what + QStringLiteral(": ") + db.lastError());
        return false;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));

    const QVariant whenDb = dates::toDb(when);
    batch::RowBatch ledger({batch::integerType(), QString(), QString(), batch::numericType()});
    QStringList members;
    for (const CardEntry &e : entries) {
        ledger.add({int(ledger.size()), e.memberCode, entryNumber(when, int(ledger.size()) + 1), e.amount.toDb()});
        if (!members.contains(e.memberCode))
            members << e.memberCode;
    }
    for (const auto &chunk : ledger.chunks()) {
        if (!db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, XFID, MDate,"
                                    " Operator) SELECT v.column2, v.column2, '', '', v.column3, ?, v.column4, ?, ?, ?"
                                    " FROM %1 WHERE v.column1 IS NOT NULL ORDER BY v.column1")
                         .arg(chunk.values),
                     QVariantList{kind, billNo, whenDb, operatorName} + chunk.params))
            return fail(QStringLiteral("P_VIPMoney"));
    }
    // Each member's stored value from the ledger (the code is his C_ID).
    QVariantList codes;
    for (const QString &code : members)
        codes << code;
    for (const auto &list : batch::inLists(codes)) {
        if (!db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney"
                                    " WHERE VIP = B_Client.C_ID) WHERE C_ID IN %1")
                         .arg(list.marks),
                     list.params))
            return fail(QStringLiteral("B_Client"));
    }
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return true;
}

std::optional<QVector<CardEntry>> StoredValue::BillReversal(Db &db, const QString &billNo, QString *error)
{
    setError(error, QString());
    QVector<CardEntry> out;
    // An empty number would gather every entry without a bill (top-ups).
    if (billNo.isEmpty())
        return out;
    if (!db.eachRow(QStringLiteral("SELECT VIP, SUM(CMoney) FROM P_VIPMoney WHERE XFID = ? AND VIP IS NOT NULL"
                                   " GROUP BY VIP ORDER BY VIP"),
                    {billNo}, [&out](const QSqlQuery &q) {
                        const Money sum = Money::fromDb(q.value(1));
                        if (!sum.isZero())
                            out.append({q.value(0).toString(), -sum});
                    })) {
        setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

} // namespace zq::dinein
