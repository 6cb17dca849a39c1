#pragma once
// Small readers and writers that database tests share. A reader gives a value no
// test expects when its query fails, so the check that reads it fails too.
#include "Db.h"

#include <QRegularExpression>
#include <QStringList>
#include "Money.h"

#include <QAnyStringView>
#include <QDebug>
#include <QSqlQuery>

#include <limits>

namespace zqtest {

// An exact amount from its decimal text (test data is well formed).
inline zq::Money money(QAnyStringView text)
{
    return *zq::Money::parse(text.toString());
}

// Inserts a row (sql without RETURNING) and gives its Aut_ID; 0, with a
// warning, when the insert failed.
inline qint64 insertId(zq::Db &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    if (!db.exec(sql + QStringLiteral(" RETURNING Aut_ID"), values, &q) || !q.next()) {
        qWarning() << sql << db.lastError();
        return 0;
    }
    return q.value(0).toLongLong();
}

// The first column of the first row (0, 0 or empty when there is no row).
inline constexpr int kFailedInt = std::numeric_limits<int>::min();
inline int intOf(zq::Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? v->toInt() : kFailedInt;
}
inline zq::Money moneyOf(zq::Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? zq::Money::fromDb(*v) : zq::Money::fromInt(-999999);
}
inline QString textOf(zq::Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? v->toString() : QStringLiteral("<error>");
}

// Sets columns of one row from a case table's "Status = 1, DPay = 0": the names
// must be plain identifiers, the values go in bound.
inline bool setColumns(zq::Db &db, const QString &table, qint64 autId, const QString &assignments)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList sets;
    QVariantList values;
    for (const QString &part : assignments.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        if (kv.size() != 2 || !name.match(kv[0].trimmed()).hasMatch())
            return false;
        sets << kv[0].trimmed() + QStringLiteral(" = ?");
        bool isNumber = false;
        const qlonglong n = kv[1].trimmed().toLongLong(&isNumber);
        values << (isNumber ? QVariant(n) : QVariant(kv[1].trimmed()));
    }
    if (sets.isEmpty() || !name.match(table).hasMatch())
        return false;
    values << autId;
    return db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Aut_ID = ?").arg(table, sets.join(QStringLiteral(", "))),
                   values);
}

} // namespace zqtest
