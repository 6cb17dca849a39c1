#pragma once
#include "Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::members {

// One B_MRTJ row as the specials window edits it; id 0 until saved.
struct DailySpecialRow {
    qint64 id = 0;
    qint64 dishId = 0;
    QString code, name, unit;
    Money sPrice, tPrice;
    QDate beginDate, endDate;
    QTime beginTime, endTime;
    bool isForever = true;
    std::array<bool, 7> weeks{true, true, true, true, true, true, true}; // Monday .. Sunday
    bool isDiscount = false;
    QString memo;
    bool changed = false; // edited since loaded or saved
};

// A dish with its three sale units and their prices.
struct DishUnits {
    qint64 id = 0;
    QString code, name;
    std::array<QString, 3> units;
    std::array<Money, 3> prices;
};

// Daily specials (B_MRTJ). Times of day are stored as date-times on day
// 1899-12-30, which order entry reads by their time part.
class DailySpecials {
public:
    enum class List { All, Valid, Invalid };

    static QDate dayZero() { return QDate(1899, 12, 30); }

    // A new special: today to today + 7, 06:00 to 23:59, every weekday, in force.
    static DailySpecialRow newRow(const Clock &clock);

    // All rows; Valid: in force and ending on or after ref; Invalid: switched off
    // and ended before ref.
    static std::optional<QList<DailySpecialRow>> load(Db &db, List list, const QDate &ref, QString *error = nullptr);

    // The dish of this exact code, when exactly one has it.
    static std::optional<DishUnits> findDish(Db &db, const QString &code, QString *error = nullptr);
    // The dish's non-empty units in order.
    static QStringList unitList(const DishUnits &dish);
    // The price of the unit named (the last unit of that name wins); 0 for none.
    static Money unitPrice(const DishUnits &dish, const QString &unit);
    // Puts the dish on the row in its first unit and price.
    static void chooseDish(DailySpecialRow &row, const DishUnits &dish);
    // Sets the unit and, when it differs, the row's normal price for it.
    static void chooseUnit(DailySpecialRow &row, const DishUnits &dish, const QString &unit);

    // Writes the new and changed rows and deletes `deleted`, in one transaction.
    // On success new rows get their ids and lose their changed marks; on failure
    // nothing is written and the rows are left as they were.
    static bool save(Db &db, QList<DailySpecialRow> &rows, const QList<qint64> &deleted, QString *error = nullptr);
    // Deletes one saved row and nothing else.
    static bool remove(Db &db, qint64 id, QString *error = nullptr);

    // Positions of the rows whose code and name hold the texts typed (empty
    // texts match all); the texts are plain text, not patterns.
    static QList<int> search(const QList<DailySpecialRow> &rows, const QString &code, const QString &name);
};

} // namespace zq::members
