#pragma once
#include "Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zq {
class Db;
class Clock;
class Transaction;
} // namespace zq

namespace zq::dinein {

// A cash coupon redeemed on a bill (an XFTicket row).
struct CouponRow {
    QString id;   // T_ID
    QString name; // T_Name
    Money money;
};

// A gift that can be handed out (a B_LW row not stopped).
struct GiftInfo {
    qint64 id = 0;
    QString code, name;
    Money total; // the receivable a bill needs for the gift
};

// A gift handed out with a bill (an XFlwList row); id 0 while not saved.
struct GiftRow {
    qint64 id = 0;
    qint64 giftId = 0;
    QString code, name;
    Money amount = Money::fromInt(1);
    QString billNo;
    QDateTime made;

    bool saved() const { return id != 0; }
};

// Cash coupons and gifts at checkout. The window holds the coupon rows until the
// bill is closed or charged; the closing transaction writes them and marks the
// coupons used through WriteBillCoupons. Nothing here shows a message: results
// carry the message number for the window.
class Coupons {
public:
    enum class RedeemStatus {
        Accepted,      // row holds the coupon to add to the bill
        LimitReached,  // "1098": the bill already holds TicketNum coupons
        Empty,         // no number typed
        AlreadyOnBill, // taken once, silently
        NotUsable,     // "1097": not on file, used, void or out of date
        DbError
    };
    struct RedeemResult {
        RedeemStatus status = RedeemStatus::DbError;
        QString messageId;
        CouponRow row;
        QString error;
    };

    // Checks a typed coupon number for a bill that already holds `held`.
    static RedeemResult Redeem(Db &db, const Clock &clock, int ticketNum, const QVector<CouponRow> &held,
                               const QString &number);

    // True when exactly one coupon with this number is unused, not void and valid today.
    static std::optional<CouponRow> FindUsable(Db &db, const Clock &clock, const QString &number,
                                               QString *error = nullptr);

    // The bill's stored coupon rows, in entry order; nullopt on a database error.
    static std::optional<QVector<CouponRow>> LoadBillCoupons(Db &db, const QString &billNo,
                                                             QString *error = nullptr);
    // The same by the bill's Aut_ID (bills without a number).
    static std::optional<QVector<CouponRow>> LoadBillCoupons(Db &db, qint64 billId, QString *error = nullptr);
    static Money Total(const QVector<CouponRow> &rows);

    struct MarkResult {
        bool ok = false;
        int marked = 0;
        QStringList passedOver;   // void or no longer on file: nothing left to mark
        QStringList usedElsewhere; // already used (by another bill): ok is false
        QString error;
    };

    // Numbered message of a close or charge refused because a coupon of the bill
    // is used already; "%1" stands for the coupon numbers.
    static QString usedElsewhereMessageId();

    // For the transaction that closes or charges the bill: replaces the bill's
    // XFTicket rows by `rows` and marks their coupons used. Refuses to run outside
    // an active transaction so a failed close takes the marks back with it.
    static MarkResult WriteBillCoupons(Db &db, Transaction &tx, qint64 billId, const QString &billNo,
                                       const QVector<CouponRow> &rows);
    // Marks the coupons of `rows` used (isUse = 1), in list order, each with one
    // conditional statement so that of two bills closing with one coupon only one
    // can mark it. A coupon found used already fails the whole call (ok false,
    // usedElsewhere lists them all): the caller must not commit. A void coupon or
    // one no longer on file is passed over.
    static MarkResult MarkCouponsUsed(Db &db, Transaction &tx, const QVector<CouponRow> &rows);

    // Gifts.
    enum class GiftStatus {
        Added,
        NotPaid,    // "1096": gifts only after payment unless GathLW
        BelowValue, // "1079": the receivable is below the gift's value
        NotFound,
        DbError
    };
    struct GiftResult {
        GiftStatus status = GiftStatus::DbError;
        QString messageId;
        GiftRow row;
        QString error;
    };

    static std::optional<QVector<GiftInfo>> GiftList(Db &db, QString *error = nullptr);
    static GiftResult GiveGift(Db &db, const Clock &clock, bool gathLW, bool billClosed, Money receivable,
                               qint64 giftId, const QString &billNo);
    static std::optional<QVector<GiftRow>> LoadGifts(Db &db, const QString &billNo, QString *error = nullptr);
    // "数量": only a row not yet saved takes a new quantity; the text must be a number.
    static bool SetGiftQuantity(GiftRow &row, const QString &text);
    // "确认发放": in one transaction, deletes the bill's saved rows no longer in
    // `rows` and inserts the new ones (their ids are filled in).
    static bool SaveGifts(Db &db, const QString &billNo, QVector<GiftRow> &rows, QString *error = nullptr);
};

} // namespace zq::dinein
