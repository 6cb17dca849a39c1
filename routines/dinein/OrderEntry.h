#pragma once
#include "Money.h"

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

namespace zq::core {
struct Options;
}

namespace zq::dinein {

// LineKind texts of XFDetail.TypeName written at ordering.
QString lineKindOrdered();   // "点单"
QString lineKindGift();      // "赠单"

// A dish as order entry reads it from B_ChuPin.
struct Dish {
    qint64 Aut_ID = 0;
    QString C_ID, C_Name, JianPin;
    qint64 B_ChuPinTypeAut_ID = 0;
    QString Unit1, Unit2, Unit3;
    Money UPrice1, UPrice2, UPrice3;
    bool isPrice = false, isZJ = false, isTJ = false, isGQ = false, isXL = false, isStop = false;
    Money XlAmount, ysAmount;

    // List price of a unit name; nullopt when it is none of the three units.
    std::optional<Money> priceOfUnit(const QString &unit) const;
    QStringList units() const;   // the non-empty unit names in order
};

struct SetMeal {
    qint64 Aut_ID = 0;
    QString T_ID, TName;
    Money TPrice, CPAmount;
};

// A composition row of a set meal, or an entry of the chosen list (whose
// RowId is the composition row it came from).
struct SetMealItem {
    qint64 RowId = 0;
    qint64 B_ChuPinAut_ID = 0;
    QString C_ID, C_Name, Unit, TName;
    Money Amount;
    bool isSel = false;
};

struct DailySpecial {
    qint64 Aut_ID = 0;
    qint64 B_ChuPinAut_ID = 0;
    QString C_ID, C_Name, Unit;
    Money SPrice, TPrice;
};

enum class LineRole { Dish, SetHead, SetMember };

// What a quantity given for a line amounts to. Quantities, totals and surcharges
// are stored in NUMERIC(19,4) columns and computed as Money, whose range is the
// smaller one: a value beyond it is refused, never cut down.
enum class QuantityCheck {
    Ok,
    NotANumber,   // not a decimal number with at most four decimals
    NotPositive,  // 0 or less
    TooLarge      // the quantity, or the total it gives, does not fit the columns
};

// Reads a typed quantity; *amount is set when the result is Ok.
QuantityCheck parseQuantity(const QString &text, Money *amount);

// One line of the order list, shaped like the XFDetail columns order entry writes.
struct OrderLine {
    LineRole role = LineRole::Dish;
    qint64 B_ChuPinAut_ID = 0;   // the set meal's Aut_ID on a head line
    QString C_ID, C_Name, Unit;
    Money DYPrice, YPrice, SPrice;
    bool isTJ = false, isPrice = false, isZJ = false;
    Money Amount = Money::fromInt(1);
    Money disCount = Money::fromInt(1);
    Money Total;
    QString TypeName;
    QString JGWay;
    Money JPrice;
    QDateTime XDate;
    QString Operator;
    qint64 tcEAut_ID = 0;        // 0: none chosen
    QString TCEName;
    qint64 B_TaoCanAut_ID = 0;   // member lines only
    int TNo = 0;                 // set-meal lines only
    int No = 0;                  // assigned at save (members get a provisional one)

    bool isHead() const { return role == LineRole::SetHead; }
    bool isMember() const { return role == LineRole::SetMember; }
    // SPrice x Amount x disCount, rounded to four decimals.
    void recalcTotal();
};

// The lines collected by the order window, with the rules that change them.
class OrderList {
public:
    // New-line defaults.
    qint64 billAutId = 0;
    QString operatorName;
    bool isBillMan = false;
    std::function<QDateTime()> now;

    QList<OrderLine> lines;

    OrderLine newLine() const;
    // A dish in unit at listPrice, sold at price (a daily special or the list price).
    int addDish(const Dish &dish, const QString &unit, Money listPrice, Money price);
    // Appends a head line and one member line per chosen entry; false (nothing
    // added) when the chosen quantities do not add up to the set meal's count.
    bool addSetMeal(const SetMeal &meal, const QList<SetMealItem> &chosen);
    bool containsCode(const QString &code) const;   // letter case ignored

    enum class RemoveResult { Removed, MemberRefused, NoLine };
    // A head line goes with its members; a member alone is refused.
    RemoveResult remove(int index);
    // The quantity of a line; a head line rescales its members in proportion.
    void setAmount(int index, Money amount);
    // Whether setAmount(index, amount) keeps the line within its columns: the
    // quantity must be more than 0, and the line's total (on a head line also its
    // members' quantities) must fit.
    QuantityCheck checkAmount(int index, Money amount) const;
    // Whether setPrice(index, price) keeps the line's total within its column.
    bool priceFits(int index, Money price) const;
    // Whether multiplyForBanquet(tables) keeps every line within its columns.
    bool banquetFits(int tables) const;
    // A manual price: SPrice and YPrice.
    void setPrice(int index, Money price);
    // Result of the processing-way dialog.
    void applyWays(int index, const QString &kind, const QString &ways, Money surcharge);
    // A new unit: list price of that unit and price (a special or that list price).
    void setUnit(int index, const QString &unit, Money listPrice, Money price);
    // "宴席席数": every line without table marks multiplied by tables (when > 1).
    void multiplyForBanquet(int tables);
    // "单品上席": the ways text keeps its part outside the marks, followed by the
    // new marks; the quantity becomes the number of marks.
    void setBanquetTables(int index, const QStringList &tableCodes);

    int headCount() const;

    // Text outside "[...]" marks and the codes inside them.
    static void splitMarkedText(const QString &text, QString *outside, QStringList *marks);

private:
    void setAmountPlain(int index, Money amount);
};

// The chosen list of the set-meal page.
class SetMealComposer {
public:
    QList<SetMealItem> chosen;

    // Moving to a set meal: the compulsory rows with their quantities.
    void start(const QList<SetMealItem> &rows);
    // A choice copied over (quantity 1 when the row has none).
    void add(const SetMealItem &row);
    // False for a compulsory entry.
    bool remove(int index);
    Money sum() const;
    // The rows still offered as choices.
    QList<SetMealItem> offered(const QList<SetMealItem> &rows) const;
};

struct OrderBill {
    qint64 autId = 0;   // XFMaster.Aut_ID
    QString billNo;     // XFMaster.BNo
};

struct SaveResult {
    bool ok = false;         // false: nothing was stored (see refused / error)
    QString error;           // database error
    bool refused = false;    // a limited dish would exceed its limit
    QString refusedName;     // its name
    Money remaining;         // what is left of its limit
    QString message;         // the text to show the user when not ok
    QList<qint64> lineIds;   // Aut_ID of the stored lines, in list order
    QList<int> numbers;      // their No (0 on head lines)
    bool released = false;   // isPrint was set on the stored lines
    QString releaseError;    // the lines are stored but were not released
    QString recalcError;     // the lines are stored; the bill's totals are stale
};

// Database side of order entry. Nothing is shown; results carry the errors.
class OrderEntry {
public:
    // A dish by code (letter case ignored); nullopt when none (or on error, see *error).
    static std::optional<Dish> findDish(Db &db, const QString &code, QString *error = nullptr);
    static std::optional<Dish> findDishById(Db &db, qint64 autId, QString *error = nullptr);
    // Every dish that may be ordered: not stopped, not a raw material, by code.
    static QList<Dish> orderableDishes(Db &db, QString *error = nullptr);
    static QList<Dish> recommendedDishes(Db &db, QString *error = nullptr);
    // The condition on B_ChuPinType for the category tree over those dishes:
    // raw-material categories left out.
    static QString orderableCategoryFilter();

    enum class Availability { Ok, SoldOut, LimitReached, Failed };
    // The tests made when a dish is added (not repeated at save).
    static Availability availability(Db &db, const QString &code, QString *error = nullptr);

    // Today's specials at now, by Aut_ID; with code and unit only that dish's.
    static QList<DailySpecial> specials(Db &db, const QDateTime &now, const QString &code = QString(),
                                        const QString &unit = QString(), bool *ok = nullptr);
    // The special price of code in unit at now, or listPrice when none applies.
    static Money dailySpecialPrice(Db &db, const QDateTime &now, const QString &code, const QString &unit,
                                   Money listPrice, bool *ok = nullptr);

    static QList<SetMeal> setMeals(Db &db, QString *error = nullptr);
    // Composition rows of a set meal, optionally of one choice zone.
    static QList<SetMealItem> setMealItems(Db &db, qint64 setMealId, const QString &zone = QString(),
                                           QString *error = nullptr);
    static QStringList setMealZones(Db &db, qint64 setMealId, QString *error = nullptr);

    // Guests of the bill (MNum), 0 when not found.
    static int billGuests(Db &db, const QString &billNo);
    // Tables of a banquet bill (XFRoom rows).
    static int banquetTableCount(Db &db, const QString &billNo);

    // Saves the order of one open bill in one transaction: numbers the lines after
    // those already stored, sets the table to "ordered", counts every line against
    // its limited sale and inserts the lines (not yet released). A refused limit or
    // a database error rolls everything back. After the commit the bill is
    // recalculated and, with release, the stored lines are released to the kitchen
    // (isPrint 1, PrintType 0: a kitchen ticket pending for the print server) in a
    // transaction of its own. An empty list stores nothing and is ok.
    static SaveResult saveOrder(Db &db, const Clock &clock, const core::Options &options,
                                const QString &operatorName, const OrderBill &bill,
                                const QList<OrderLine> &lines, bool release);
};

} // namespace zq::dinein
