#pragma once
// Three dine-in bills closed by the real checkout, which writes a payment row
// for every way (five here) and leaves the unused ones at 0; and the per-way
// counts a payment report gives for them.
#include "CheckoutClose.h"
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "ReportRunner.h"

#include <QDebug>
#include <QMap>
#include <QStringList>

namespace paidbills {

inline const QDateTime kClosedAt(QDate(2026, 5, 4), QTime(21, 30));

// Paid by cash 100; by cash 50 and bank card 30; by Alipay 20.5.
inline bool checkOut(zq::Db &db)
{
    using zq::dinein::CheckoutClose;
    using zqtest::insertId;
    const qint64 plan = insertId(db, "INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)");
    const qint64 mode = insertId(db, "INSERT INTO B_XF (XWay) VALUES ('大厅')");
    if (!plan || !mode
        || !db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '银行卡', 1),"
                    " ('03', '代金券', 1), ('04', '挂账', 1), ('05', '支付宝', 1)"))
        return false;
    struct Bill {
        const char *no, *table, *total;
        QList<QPair<int, const char *>> paid; // row of the way, amount
    };
    const QList<Bill> bills = {
        {"B1", "A01", "100", {{0, "100"}}},
        {"B2", "A02", "80", {{0, "50"}, {1, "30"}}},
        {"B3", "A03", "20.5", {{4, "20.5"}}},
    };
    zq::FixedClock clock(kClosedAt);
    for (const Bill &b : bills) {
        const QString no = QString::fromLatin1(b.no), table = QString::fromLatin1(b.table);
        if (!db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, 4, ?)", {table, table, no}))
            return false;
        const qint64 bill = insertId(db,
                                     "INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, Total)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?)",
                                     {no, zq::dates::toDb(kClosedAt.addSecs(-3600)), table, table, mode, plan,
                                      zqtest::money(b.total).toDb()});
        const auto rows = bill ? CheckoutClose::EnsurePaymentRows(db, bill) : std::nullopt;
        if (!rows)
            return false;
        CheckoutClose::CloseRequest r;
        r.billId = bill;
        r.payments = *rows;
        for (const auto &[way, amount] : b.paid)
            CheckoutClose::EnterAmount(r.payments[way], QString::fromLatin1(amount));
        r.operatorId = QStringLiteral("1");
        r.operatorName = QStringLiteral("张三");
        const auto closed = CheckoutClose::Close(db, clock, r);
        if (!closed.ok()) {
            qWarning() << no << closed.messageId << closed.message << closed.error;
            return false;
        }
    }
    return true;
}

// What the bills paid.
inline QStringList expectedCounts()
{
    return {QStringLiteral("现金=2"), QStringLiteral("银行卡=1"), QStringLiteral("支付宝=1")};
}
inline QString expectedTotal() { return QStringLiteral("200.5"); }

// "way=count" for every way counted at least once, in expectedCounts' order
// of ways first; countColumn empty: the report lists payment rows and each
// row counts one. *total: the sum of PTotal over the rows.
inline QStringList countsPerWay(const zq::reports::ReportResult &r, const QString &countColumn, zq::Money *total)
{
    const int name = r.columnIndex(QStringLiteral("PName"));
    const int amount = r.columnIndex(QStringLiteral("PTotal"));
    const int count = countColumn.isEmpty() ? -1 : r.columnIndex(countColumn);
    if (name < 0 || amount < 0 || (!countColumn.isEmpty() && count < 0))
        return {QStringLiteral("<columns missing>")};
    QMap<QString, int> perWay;
    *total = zq::Money();
    for (const QVariantList &row : r.rows) {
        perWay[row.at(name).toString()] += count < 0 ? 1 : row.at(count).toInt();
        *total += zq::Money::fromDb(row.at(amount));
    }
    QStringList out;
    for (const QString &e : expectedCounts()) {
        const QString way = e.section(QLatin1Char('='), 0, 0);
        if (perWay.value(way) != 0)
            out << way + QLatin1Char('=') + QString::number(perWay.take(way));
    }
    for (auto it = perWay.cbegin(); it != perWay.cend(); ++it)
        if (it.value() != 0)
            out << it.key() + QLatin1Char('=') + QString::number(it.value());
    return out;
}

} // namespace paidbills
