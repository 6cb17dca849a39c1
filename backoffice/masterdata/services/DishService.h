#pragma once
#include "CachedRecordSet.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zq {
class Clock;
class Db;
}

namespace zq::masterdata {

// A dish being edited: its row, its recipe lines and its processing ways, all
// kept pending until the save.
struct DishRecord {
    CachedRecordSet dish{QStringLiteral("B_ChuPin")};
    CachedRecordSet bom{QStringLiteral("B_ChuPinBOM")};
    CachedRecordSet ways{QStringLiteral("B_ChupinJGWay")};
    qint64 autId() const { return dish.autId(0); }
    bool isNew() const { return autId() == 0; }
};

// A B_ChuPin row as the recipe lines and pickers see it.
struct Material {
    qint64 autId = 0;
    QString code, name;
    QString unit1, unit2, unit3;
    QStringList units() const; // the non-empty units, 1 to 3
};

class DishService {
public:
    // Loads the dish of autId with its lines; autId 0 gives an empty new dish
    // with the defaults of newDefaults().
    static bool open(zq::Db &db, DishRecord &rec, qint64 autId, QString *error = nullptr);
    // A new dish: the category preset (when both are given), the next code of
    // the rule "B_ChuPin", the flags off and the prices 0.
    static QVariantMap newDefaults(zq::Db &db, const zq::Clock &clock, const QString &operatorId,
                                   const QString &presetField, const QString &presetValue);

    enum class Save { Saved, NoCategory, NoRight, Failed };
    // Needs right 8 and a category; an empty JianPin becomes the quick initials
    // of the name. The dish, its recipe and its ways are written in one
    // transaction: a failure writes nothing and keeps every pending change.
    static Save save(zq::Db &db, DishRecord &rec, int rightsMask, QString *error = nullptr);
    // The message a save outcome shows ("1130", "1064", "1030"; empty when saved).
    static QString messageOf(Save s);

    // The item of code when exactly one has it.
    static std::optional<Material> materialByCode(zq::Db &db, const QString &code);
    static std::optional<Material> materialById(zq::Db &db, qint64 autId);
    // Puts the material of code on the recipe line editRow (-1: a new line,
    // amount 1, unit its Unit1). Returns the line, or -1 when no single item has
    // the code.
    static int AddBomLine(zq::Db &db, DishRecord &rec, const QString &code, int editRow = -1);
    // A processing way (a B_JGWay row) as a new line of the dish.
    static int addWayLine(DishRecord &rec, const QString &jId, const QString &jgWay, const QVariant &jPrice,
                          const QVariant &groupId);

    // "生成简拼": every dish's JianPin from its name (MakeJianPin, upper-cased),
    // in one transaction. Needs right 8. Returns the rows changed, -1 refused
    // (no right), -2 on a database error. progress gets (done, total).
    static int regenerateJianPin(zq::Db &db, int rightsMask, QString *error = nullptr,
                                 const std::function<void(int, int)> &progress = {});

    // Pictures: <appPath>/<imgFile>/chupin/<Aut_ID>.bmp; in learning mode a new
    // picture goes to "schupin" instead, and the editor still shows "chupin".
    static QString pictureFile(const QString &appPath, const QString &imgFile, qint64 autId);
    enum class Picture { Stored, NotBmp, Failed };
    static Picture storePicture(const QString &source, const QString &appPath, const QString &imgFile,
                                qint64 autId, bool learningMode, QString *written = nullptr);
};

} // namespace zq::masterdata
