/*
 * Opens, checks and saves a dish together with its recipe and processing ways, and handles its
 * name initials and picture. A DishRecord passes through open(), then edits such as AddBomLine()
 * and addWayLine(), then save(). Lines added to a dish that is still new have no parent key until
 * save() has written the dish row and learned its Aut_ID. The pending sets are accepted only after
 * the commit, so a failed save can be repeated on the same record.
 */
#include "DishService.h"

#include "BillNumbers.h"
#include "DataRoutines.h"
#include "PictureFolders.h"
#include "Db.h"
#include "JianPin.h"
#include "Rights.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSqlRecord>

namespace zq::masterdata {

using zq::core::DataRoutines;
using zq::core::Rights;

namespace {

// Reads the columns by name, so their order in the query does not matter, but kMaterialSelect must
// list every one of them.
Material materialOf(const QSqlRecord &r)
{
    Material m;
    m.autId = r.value(QStringLiteral("Aut_ID")).toLongLong();
    m.code = r.value(QStringLiteral("C_ID")).toString();
    m.name = r.value(QStringLiteral("C_Name")).toString();
    m.unit1 = r.value(QStringLiteral("Unit1")).toString();
    m.unit2 = r.value(QStringLiteral("Unit2")).toString();
    m.unit3 = r.value(QStringLiteral("Unit3")).toString();
    return m;
}

// The trailing space is needed because callers append their WHERE directly.
const char *const kMaterialSelect = "SELECT Aut_ID, C_ID, C_Name, Unit1, Unit2, Unit3 FROM B_ChuPin ";

} // namespace

QStringList Material::units() const
{
    QStringList out;
    for (const QString &u : {unit1, unit2, unit3})
        if (!u.trimmed().isEmpty())
            out << u;
    return out;
}

bool DishService::open(zq::Db &db, DishRecord &rec, qint64 autId, QString *error)
{
    // A new dish passes a null key to all three sets. The chain below stops at the first set that
    // fails, leaving the later ones unloaded.
    const QVariant key = autId ? QVariant(autId) : QVariant();
    return rec.dish.load(db, QStringLiteral("Aut_ID"), key, error)
        && rec.bom.load(db, QStringLiteral("CAut_ID"), key, error)
        && rec.ways.load(db, QStringLiteral("B_ChuPinAut_ID"), key, error);
}

QVariantMap DishService::newDefaults(zq::Db &db, const zq::Clock &clock, const QString &operatorId,
                                     const QString &presetField, const QString &presetValue)
{
    QVariantMap v;
    // The preset is used only when both parts are given and columnOk() accepts the field for
    // B_ChuPin. Otherwise it is dropped silently and the other defaults are still filled.
    if (!presetField.isEmpty() && !presetValue.isEmpty() && DataRoutines::columnOk(db, QStringLiteral("B_ChuPin"), presetField))
        v.insert(presetField, presetValue);
    const auto number = zq::core::BillNumbers::NextBillNumber(db, clock, QStringLiteral("B_ChuPin"), QStringLiteral("C_ID"), 0, operatorId);
    // A failed numbering gives an empty code and is not reported as an error.
    v.insert(QStringLiteral("C_ID"), number.ok ? number.number : QString());
    for (const char *flag : {"isCYZDJ", "isTJ", "isSJ", "isStore", "isMertic", "isStop", "isXL", "isGQ", "isPrice"})
        v.insert(QLatin1String(flag), 0);
    for (const char *n : {"UPrice1", "UPrice2", "Rate2", "UPrice3", "Rate3", "Price", "TCTotal", "JF", "jgTime"})
        v.insert(QLatin1String(n), 0);
    return v;
}

DishService::Save DishService::save(zq::Db &db, DishRecord &rec, int rightsMask, QString *error)
{
    if (rec.dish.count() == 0)
        return Save::Failed;
    const QVariant category = rec.dish.value(0, QStringLiteral("B_ChuPinTypeAut_ID"));
    // A category that is null, blank, 0 or not a number counts as missing. This test comes before
    // the rights test, so a user without the right still sees the category message first.
    if (category.isNull() || category.toString().trimmed().isEmpty() || category.toLongLong() == 0)
        return Save::NoCategory;
    if (!(rightsMask & Rights::Save))
        return Save::NoRight;
    // Only a blank JianPin is filled, so a code typed by hand is kept. It is set before the dish
    // row is written, and it stays in the record if the save then fails.
    if (rec.dish.value(0, QStringLiteral("JianPin")).toString().trimmed().isEmpty())
        rec.dish.setValue(0, QStringLiteral("JianPin"),
                          JianPin::MakeJianPinQuick(rec.dish.value(0, QStringLiteral("C_Name")).toString()));

    Transaction tx(db);
    QList<qint64> dishIds, bomIds, wayIds;
    bool ok = tx.isActive() && rec.dish.write(db, &dishIds, error);
    // A new dish takes the first id reported by the write, an existing one keeps its own. After a
    // failed write the list may be empty, and value(0) then gives 0 instead of reading past the
    // end.
    const qint64 id = rec.isNew() ? dishIds.value(0) : rec.autId();
    if (ok) {
        // Only new lines get the parent key; lines with an Aut_ID were stored under this dish
        // before. The dish row must be written first, because a new dish has no id to hand down
        // until then.
        for (int i = 0; i < rec.bom.count(); ++i)
            if (!rec.bom.autId(i))
                rec.bom.setValue(i, QStringLiteral("CAut_ID"), id);
        for (int i = 0; i < rec.ways.count(); ++i)
            if (!rec.ways.autId(i))
                rec.ways.setValue(i, QStringLiteral("B_ChuPinAut_ID"), id);
        ok = rec.bom.write(db, &bomIds, error) && rec.ways.write(db, &wayIds, error) && tx.commit();
    }
    if (!ok) {
        // The database's last error is only a fallback for when none of the writes left a message
        // of its own.
        if (error && error->isEmpty())
            *error = db.lastError();
        return Save::Failed;
    }
    // Accepting waits for the commit, as an earlier accept would mark changes as stored that the
    // database had not kept.
    rec.dish.accept(dishIds);
    rec.bom.accept(bomIds);
    rec.ways.accept(wayIds);
    return Save::Saved;
}

QString DishService::messageOf(Save s)
{
    switch (s) {
    case Save::NoCategory:
        return QStringLiteral("1130");
    case Save::NoRight:
        return QStringLiteral("1064");
    case Save::Failed:
        return QStringLiteral("1030");
    case Save::Saved:
        break;
    }
    return {};
}

std::optional<Material> DishService::materialByCode(zq::Db &db, const QString &code)
{
    QList<Material> found;
    // Two rows are enough to tell a unique code from a shared one, so the query reads no further.
    if (!db.eachRow(QLatin1String(kMaterialSelect) + QStringLiteral("WHERE C_ID = ? LIMIT 2"), {code},
                    [&](const QSqlQuery &q) { found << materialOf(q.record()); }))
        return std::nullopt;
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

std::optional<Material> DishService::materialById(zq::Db &db, qint64 autId)
{
    const auto r = db.firstRow(QLatin1String(kMaterialSelect) + QStringLiteral("WHERE Aut_ID = ?"), {autId});
    if (!r || r->isEmpty())
        return std::nullopt;
    return materialOf(*r);
}

int DishService::AddBomLine(zq::Db &db, DishRecord &rec, const QString &code, int editRow)
{
    const auto m = materialByCode(db, code);
    if (!m)
        return -1;
    int row = editRow;
    // Any row outside the list, not only -1, adds a new line with amount 1. On an existing line
    // the material is replaced and its amount stays.
    if (row < 0 || row >= rec.bom.count())
        row = rec.bom.append({{QStringLiteral("Amount"), 1}});
    rec.bom.setValue(row, QStringLiteral("G_ID"), m->code);
    rec.bom.setValue(row, QStringLiteral("G_Name"), m->name);
    // In a recipe line B_ChuPinAut_ID is the material used, while CAut_ID is the dish that owns
    // the line.
    rec.bom.setValue(row, QStringLiteral("B_ChuPinAut_ID"), m->autId);
    rec.bom.setValue(row, QStringLiteral("G_Unit"), m->unit1);
    // A new dish has no id yet, so the owner is left out here and save() fills it in.
    if (!rec.isNew())
        rec.bom.setValue(row, QStringLiteral("CAut_ID"), rec.autId());
    return row;
}

int DishService::addWayLine(DishRecord &rec, const QString &jId, const QString &jgWay, const QVariant &jPrice,
                            const QVariant &groupId)
{
    QVariantMap v{{QStringLiteral("J_ID"), jId}, {QStringLiteral("JGWay"), jgWay},
                  {QStringLiteral("JPrice"), jPrice}, {QStringLiteral("B_JGAut_ID"), groupId}};
    // In a processing way B_ChuPinAut_ID is the owning dish, unlike in a recipe line. For a new
    // dish save() supplies it.
    if (!rec.isNew())
        v.insert(QStringLiteral("B_ChuPinAut_ID"), rec.autId());
    return rec.ways.append(v);
}

int DishService::regenerateJianPin(zq::Db &db, int rightsMask, QString *error,
                                   const std::function<void(int, int)> &progress)
{
    if (!(rightsMask & Rights::Save))
        return -1;
    QList<QPair<qint64, QString>> dishes;
    // All names are read into memory before the transaction starts, so no update runs while the
    // rows are still being fetched.
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, C_Name FROM B_ChuPin ORDER BY Aut_ID"), {},
                    [&](const QSqlQuery &q) { dishes.append({q.value(0).toLongLong(), q.value(1).toString()}); })) {
        if (error)
            *error = db.lastError();
        return -2;
    }
    Transaction tx(db);
    bool ok = tx.isActive();
    for (int i = 0; ok && i < dishes.size(); ++i) {
        ok = db.exec(QStringLiteral("UPDATE B_ChuPin SET JianPin = ? WHERE Aut_ID = ?"),
                     {JianPin::MakeJianPin(dishes.at(i).second, true), dishes.at(i).first});
        // Reports the first dish, then every hundredth after it, and the last. With 250 dishes
        // progress gets 1, 101, 201 and 250. The last report comes before the commit, so it does
        // not yet mean that the changes are kept.
        if (progress && (i % 100 == 0 || i + 1 == dishes.size()))
            progress(i + 1, int(dishes.size()));
    }
    if (!ok || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return -2;
    }
    // The count covers every dish read, including those whose JianPin came out the same as before.
    return int(dishes.size());
}

QString DishService::pictureFile(const QString &appPath, const QString &imgFile, qint64 autId)
{
    return DataRoutines::picturePath(zq::core::dishPictureFolder(appPath, imgFile), QString::number(autId));
}

DishService::Picture DishService::storePicture(const QString &source, const QString &appPath, const QString &imgFile,
                                               qint64 autId, bool learningMode, QString *written)
{
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    // The format is taken from the content and not from the file extension, so a PNG renamed to
    // .bmp is refused. An image without width or height is refused as well.
    if (reader.format().toLower() != "bmp" || !reader.canRead() || reader.size().isEmpty())
        return Picture::NotBmp;
    const QString folder = learningMode ? appPath + QLatin1Char('/') + imgFile + QStringLiteral("/schupin")
                                        : zq::core::dishPictureFolder(appPath, imgFile);
    if (!DataRoutines::storePicture(source, folder, QString::number(autId)))
        return Picture::Failed;
    // The path is that of the folder just written to, which in learning mode is not the one
    // pictureFile() returns.
    if (written)
        *written = DataRoutines::picturePath(folder, QString::number(autId));
    return Picture::Stored;
}

} // namespace zq::masterdata
