#pragma once
#include "Browser.h"
#include "CachedRecordSet.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zq {
class Clock;
class Db;
}

namespace zq::masterdata {

// A set meal being edited: its row is kept pending until the save; its item
// lines are written to the database one by one as they are changed.
struct SetMealRecord {
    CachedRecordSet meal{QStringLiteral("B_TaoCan")};
    CachedRecordSet items{QStringLiteral("B_TaoCanBOM")};
    qint64 autId() const { return meal.autId(0); }
    bool isNew() const { return autId() == 0; }
};

class SetMealService {
public:
    // The set-meal browser (2005, editor 1005) on its category tree.
    static BrowserDescriptor browser(const QString &formName);
    // Choices of the category box: (Aut_ID, "[ID]TName") in code order.
    static QList<QPair<qint64, QString>> categoryChoices(zq::Db &db);
    // The choice zones offered in the item grid ("A区" to "N区").
    static QStringList zones();

    static bool open(zq::Db &db, SetMealRecord &rec, qint64 autId, QString *error = nullptr);
    // A new set meal: the category preset (when both are given), the next code
    // of the rule "B_TaoCan", the prices 0, on sale.
    static QVariantMap newDefaults(zq::Db &db, const zq::Clock &clock, const QString &operatorId,
                                   const QString &presetField, const QString &presetValue);

    enum class Save { Saved, NoCategory, NoRight, Failed };
    // Needs a category, then right 8; writes the set meal's row. A failure
    // keeps the pending changes.
    static Save save(zq::Db &db, SetMealRecord &rec, int rightsMask, QString *error = nullptr);
    // "1133", "1064", "1030"; empty when saved.
    static QString messageOf(Save s);

    // Item lines, each written at once. A new set meal must be saved first.
    enum class Line { Written, NoRight, NotSaved, NoDish, BadValue, Failed };
    // AddSetMealLine: the dish of code (exactly one must have it) on line
    // editRow, or on a new line (-1: zone empty, Amount 0, not compulsory).
    // *row gets the line written.
    static Line addLine(zq::Db &db, SetMealRecord &rec, int rightsMask, const QString &code, int editRow = -1,
                        int *row = nullptr);
    // A changed cell of a line: TName (zone), Unit, Amount (not negative), isSel.
    static Line setLine(zq::Db &db, SetMealRecord &rec, int rightsMask, int row, const QString &column,
                        const QVariant &value);
    static Line removeLine(zq::Db &db, SetMealRecord &rec, int rightsMask, int row);
    // "1064" for NoRight, "1030" for a database failure; empty otherwise.
    static QString messageOf(Line l);

    // The footer: the number of lines and the sum of their Amount.
    struct Footer {
        int count = 0;
        QString amount;
    };
    static Footer footer(const SetMealRecord &rec);
    // The units the line's dish has (Unit1 to Unit3, non-empty).
    static QStringList unitsOfLine(zq::Db &db, const SetMealRecord &rec, int row);

    // Pictures: <appPath>/<imgFile>/TalCan/<Aut_ID>.bmp; in learning mode a
    // chosen picture goes to "sTalCan" and the editor still shows "TalCan".
    static QString pictureFile(const QString &appPath, const QString &imgFile, qint64 autId);
    enum class Picture { Stored, NotBmp, Failed };
    static Picture storePicture(const QString &source, const QString &appPath, const QString &imgFile, qint64 autId,
                                bool learningMode, QString *written = nullptr);
};

// Typed text as stored: trimmed and never null (text columns refuse NULL or
// default to '').
QString nonNullText(const QString &text);

} // namespace zq::masterdata
