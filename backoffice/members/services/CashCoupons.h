#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::members {

// One B_Ticket row as the coupon window edits it; id 0 until saved.
struct CouponRecord {
    qint64 id = 0;
    QString number; // TID
    QString title;  // TName
    Money money;
    QDate beginDate, endDate;
    bool isUse = false;
    QDateTime useDate;
    bool isOver = false;
    bool isFH = false;
    QDateTime fhDate;
    QString remark;
    bool changed = false;
};

// The coupon list's search boxes; null dates and empty texts do not restrict,
// an amount of 0 matches any amount. Voided and used always restrict.
struct CouponSearch {
    QDate beginBy;  // BeginDate on or before
    QDate endFrom;  // EndDate on or after
    QString number, title;
    Money amount;
    bool isOver = false;
    bool isUse = false;
};

// Cash coupons (B_Ticket) as the back office sets them up: hand entry, series,
// distribution. Redemption belongs to checkout. Results carry message numbers
// for the window; nothing here shows a message.
class CashCoupons {
public:
    enum class List { All, Distributed, NotDistributed };

    static std::optional<QList<CouponRecord>> load(Db &db, List list, QString *error = nullptr);
    // Coupons that can still be handed out: not distributed, not void.
    static std::optional<QList<CouponRecord>> available(Db &db, QString *error = nullptr);

    // A new coupon valid today to today + 30 with the next number of rule "B_Ticket".
    static CouponRecord newCoupon(Db &db, const Clock &clock, const QString &operatorId, QString *error = nullptr);

    struct Result {
        bool ok = false;
        QString messageId; // for the window when not ok; empty with a database error
        QString number;    // the coupon number a refusal names
        int written = 0;
        bool cancelled = false; // a series stopped by the operator
        QString error;
    };

    // "保存": writes the new and changed rows and deletes `deleted` in one
    // transaction. Refuses a non-positive amount ("1092") and a number already
    // taken ("1920", naming it); nothing is written then and the rows are kept.
    static Result save(Db &db, QList<CouponRecord> &rows, const QList<qint64> &deleted);

    struct SeriesRequest {
        QString prefix, start, end, amount;
        QDate beginDate, endDate;
        QString remark, title;
    };
    // The numbers of a series: prefix + n zero-padded to the length of the end
    // text, for n from start to end; nullopt when start or end is not an integer.
    static std::optional<QStringList> seriesNumbers(const QString &prefix, const QString &start, const QString &end);
    // Generates a series in one transaction: all or none. progress(done, total)
    // is called as rows are written; returning false cancels. Refusals: "1091"
    // start or end not an integer, "1092" amount not positive, "1920" a number
    // already present; a cancel has no message.
    static Result generate(Db &db, const SeriesRequest &request,
                           const std::function<bool(int done, int total)> &progress = {});

    // "发放": marks the coupons distributed now, together.
    static Result distribute(Db &db, const Clock &clock, const QList<qint64> &ids);

    static bool matches(const CouponRecord &c, const CouponSearch &s);
    // The available coupons whose number starts with the text typed.
    static QList<CouponRecord> withPrefix(const QList<CouponRecord> &rows, const QString &prefix);
};

} // namespace zq::members
