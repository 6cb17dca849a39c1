#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// A dish as the front desk's status lists show it.
struct StatusDish {
    qint64 id = 0;   // Aut_ID
    QString C_ID, C_Name, JianPin;
    qint64 typeId = 0;   // B_ChuPinTypeAut_ID
    bool isStop = false, isGQ = false;
    QDateTime GQTime;    // invalid while not sold out
    QString Unit1, Unit2, Unit3;
    Money UPrice1, UPrice2, UPrice3;
    Money XlAmount, ysAmount, TCTotal;
};

struct DishCategory {
    qint64 id = 0;   // Aut_ID
    QString ID, TName;
};

// The three lists edited in memory and saved in one go.
enum class DishList { MarketPrice, Limit, Commission };

// The columns those lists may change.
enum class DishField { UPrice1, UPrice2, UPrice3, XlAmount, TCTotal };

// One edited cell: the dish, its column and the text typed.
struct DishEdit {
    qint64 dishId = 0;
    DishField field = DishField::UPrice1;
    QString text;
    QString dishName;   // for the message
};

struct DishStatusResult {
    enum class Status { Done, Refused, DbError };
    Status status = Status::DbError;
    // "1510" a value that is not a number >= 0 (dishName and field tell which);
    // empty on a database error (error).
    QString messageId;
    QString dishName;
    DishField field = DishField::UPrice1;
    QString error;
    int changed = 0;   // rows written
    bool ok() const { return status == Status::Done; }
};

// Sold-out marks, market prices, limits and commissions of dishes. Every change
// writes only the columns it is about, so a sold count or a sold-out mark that
// order entry writes meanwhile is kept.
class DishStatus {
public:
    // Sold-out dishes (withdrawn ones too), by code.
    static std::optional<QList<StatusDish>> soldOutDishes(Db &db, QString *error = nullptr);
    // Every category by its code.
    static std::optional<QList<DishCategory>> categories(Db &db, QString *error = nullptr);
    // The dishes of a category that are not sold out, by code.
    static std::optional<QList<StatusDish>> sellableDishes(Db &db, qint64 categoryId, QString *error = nullptr);
    // The dishes of a list (market-price, limited or commissioned, not withdrawn), by code.
    static std::optional<QList<StatusDish>> listDishes(Db &db, DishList list, QString *error = nullptr);

    // Marks a dish sold out now; one already sold out keeps its time.
    static DishStatusResult markSoldOut(Db &db, const Clock &clock, qint64 dishId);
    // Takes the sold-out marks off the dishes, in one transaction.
    static DishStatusResult markSellable(Db &db, const QList<qint64> &dishIds);

    // The code filter of the lists: a plain, case-blind substring of C_ID; an
    // empty text matches every dish. Wildcards are taken as typed.
    static bool codeMatches(const QString &code, const QString &text);

    // The columns a list may change.
    static QList<DishField> editableFields(DishList list);
    // A typed price, limit or commission: a number >= 0 with at most four decimals.
    static std::optional<Money> parseAmount(const QString &text);

    // Writes the edited cells, each only its own column, in one transaction. A
    // value that is not a number >= 0, or a column the list does not edit,
    // writes nothing at all.
    static DishStatusResult saveEdits(Db &db, DishList list, const QList<DishEdit> &edits);

    static QString fieldName(DishField field);
};

} // namespace zq::dinein
