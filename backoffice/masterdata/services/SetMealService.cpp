/*
 * Describes the set-meal browser and loads, fills and saves a set meal with its item lines and
 * picture. The two halves of a SetMealRecord are stored differently: save() writes the meal's row
 * on request, while addLine(), setLine() and removeLine() each send their change to the database
 * at once through post(). A new meal therefore has to be saved before it can take lines, since
 * they refer to it by its Aut_ID. Changes to the meal or its lines require the Save right in the
 * caller's rightsMask, and refusals come back as enum values that messageOf() maps to message
 * numbers.
 */
#include "SetMealService.h"

#include "BillNumbers.h"
#include "DataRoutines.h"
#include "Db.h"
#include "DishService.h"
#include "PictureFolders.h"
#include "Money.h"
#include "Rights.h"

#include <QImageReader>

namespace zq::masterdata {

using zq::core::DataRoutines;
using zq::core::Rights;

BrowserDescriptor SetMealService::browser(const QString &formName)
{
    BrowserDescriptor d;
    d.formName = formName;
    d.caption = QStringLiteral("套餐资料");
    d.moduleTag = 2005;
    d.editorNumber = 1005;
    d.table = QStringLiteral("B_TaoCan");
    d.listSelect = QStringLiteral("select * from B_TaoCan");
    d.listOrder = QStringLiteral("T_ID");
    d.treeTable = QStringLiteral("B_TaoCanType");
    d.treeCoded = true;
    d.treeCodeColumn = QStringLiteral("ID");
    d.treeNameColumn = QStringLiteral("TName");
    // The same column that save() insists on as the meal's category, and that newDefaults() can
    // receive as a preset from the tree.
    d.treeFkField = QStringLiteral("B_TaoCanTypeAut_ID");
    d.treeKeyField = QStringLiteral("ID");
    d.nodeButtons = true;
    return d;
}

QList<QPair<qint64, QString>> SetMealService::categoryChoices(zq::Db &db)
{
    return db.rows(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_TaoCanType ORDER BY ID, Aut_ID"), {},
                   [](const QSqlQuery &q) {
                       // Both texts go into a single arg() call, so a "%2" inside an ID is not
                       // taken for a placeholder. ID "01" with name "A" shows as "[01]A".
                       return qMakePair(q.value(0).toLongLong(),
                                        QStringLiteral("[%1]%2").arg(q.value(1).toString(), q.value(2).toString()));
                   });
}

QStringList SetMealService::zones()
{
    QStringList z;
    for (char c = 'A'; c <= 'N'; ++c)
        z << QString(QLatin1Char(c)) + QStringLiteral("区");
    return z;
}

bool SetMealService::open(zq::Db &db, SetMealRecord &rec, qint64 autId, QString *error)
{
    // One key serves both loads: the meal by its own Aut_ID, the lines by their reference to it.
    // For 0 it is null, which gives a new record without lines.
    const QVariant key = autId ? QVariant(autId) : QVariant();
    return rec.meal.load(db, QStringLiteral("Aut_ID"), key, error)
        && rec.items.load(db, QStringLiteral("B_TalCanAut_ID"), key, error);
}

QVariantMap SetMealService::newDefaults(zq::Db &db, const zq::Clock &clock, const QString &operatorId,
                                        const QString &presetField, const QString &presetValue)
{
    QVariantMap v;
    // The field name comes from the caller, so it is kept only if the catalogue has it as a column
    // of B_TaoCan.
    if (!presetField.isEmpty() && !presetValue.isEmpty()
        && DataRoutines::columnOk(db, QStringLiteral("B_TaoCan"), presetField))
        v.insert(presetField, presetValue);
    const auto number = zq::core::BillNumbers::NextBillNumber(db, clock, QStringLiteral("B_TaoCan"),
                                                              QStringLiteral("T_ID"), 0, operatorId);
    // Inserted after the preset, so the number and the zeros below replace a preset value under
    // the same key.
    v.insert(QStringLiteral("T_ID"), number.ok ? number.number : QString());
    for (const char *n : {"TPrice", "Price", "CPAmount", "JF", "isStop"})
        v.insert(QLatin1String(n), 0);
    return v;
}

SetMealService::Save SetMealService::save(zq::Db &db, SetMealRecord &rec, int rightsMask, QString *error)
{
    if (rec.meal.count() == 0)
        return Save::Failed;
    // Tested before the right, so a user lacking both is told about the category first. NULL and 0
    // both count as no category.
    const QVariant category = rec.meal.value(0, QStringLiteral("B_TaoCanTypeAut_ID"));
    if (category.isNull() || category.toLongLong() == 0)
        return Save::NoCategory;
    if (!(rightsMask & Rights::Save))
        return Save::NoRight;
    if (!rec.meal.apply(db, error))
        return Save::Failed;
    return Save::Saved;
}

QString SetMealService::messageOf(Save s)
{
    switch (s) {
    case Save::NoCategory:
        return QStringLiteral("1133");
    case Save::NoRight:
        return QStringLiteral("1064");
    case Save::Failed:
        return QStringLiteral("1030");
    case Save::Saved:
        break;
    }
    return {};
}

// NotSaved, NoDish and BadValue give an empty text just as Written does, so callers must look at
// the Line value itself to tell them apart.
QString SetMealService::messageOf(Line l)
{
    switch (l) {
    case Line::NoRight:
        return QStringLiteral("1064");
    case Line::Failed:
        return QStringLiteral("1030");
    default:
        break;
    }
    return {};
}

namespace {

// Writes the lines' pending change; a refusal puts the lines back as they were.
SetMealService::Line post(zq::Db &db, SetMealRecord &rec)
{
    // Cancelling here keeps a refused change from lingering and being written along with the next
    // line's change.
    if (!rec.items.apply(db)) {
        rec.items.cancel();
        return SetMealService::Line::Failed;
    }
    return SetMealService::Line::Written;
}

} // namespace

SetMealService::Line SetMealService::addLine(zq::Db &db, SetMealRecord &rec, int rightsMask, const QString &code,
                                             int editRow, int *row)
{
    if (!(rightsMask & Rights::Save))
        return Line::NoRight;
    // A new meal has Aut_ID 0, which would leave the line pointing at no meal.
    if (rec.isNew())
        return Line::NotSaved;
    // Looked up before the lines are touched, so an unknown code leaves nothing pending.
    const auto dish = DishService::materialByCode(db, code);
    if (!dish)
        return Line::NoDish;
    int r = editRow;
    // An editRow outside the list means a new line: with three lines, 1 changes the second, while
    // -1 or 3 appends a fourth.
    if (r < 0 || r >= rec.items.count())
        r = rec.items.append({{QStringLiteral("B_TalCanAut_ID"), rec.autId()},
                              {QStringLiteral("TName"), QStringLiteral("")},
                              {QStringLiteral("Amount"), 0},
                              {QStringLiteral("isSel"), 0}});
    // Only the dish's own columns are set, so a line that gets another dish keeps its zone, Amount
    // and isSel, while its Unit goes back to the new dish's first unit.
    rec.items.setValue(r, QStringLiteral("C_ID"), dish->code);
    rec.items.setValue(r, QStringLiteral("C_Name"), dish->name);
    rec.items.setValue(r, QStringLiteral("B_ChuPinAut_ID"), dish->autId);
    rec.items.setValue(r, QStringLiteral("Unit"), dish->unit1);
    const Line l = post(db, rec);
    // After a failure the row is -1, because post() has taken an appended line out again. The
    // earlier refusals leave *row untouched.
    if (row)
        *row = l == Line::Written ? r : -1;
    return l;
}

SetMealService::Line SetMealService::setLine(zq::Db &db, SetMealRecord &rec, int rightsMask, int row,
                                             const QString &column, const QVariant &value)
{
    if (!(rightsMask & Rights::Save))
        return Line::NoRight;
    if (row < 0 || row >= rec.items.count())
        return Line::BadValue;
    QVariant v = value;
    // These comparisons form the list of editable columns, in either letter case. Others, such as
    // C_ID, end in BadValue, so a line's dish changes only through addLine(), which sets its
    // columns together.
    if (column.compare(QLatin1String("Amount"), Qt::CaseInsensitive) == 0) {
        const auto m = zq::Money::parse(value.toString().trimmed());
        // 0 is accepted; "-1" and text that is not a number are refused before the line is
        // changed.
        if (!m || *m < zq::Money())
            return Line::BadValue;
        v = m->toDb();
    } else if (column.compare(QLatin1String("isSel"), Qt::CaseInsensitive) == 0) {
        // QVariant reads the texts "", "0" and "false" as false and other text as true; the column
        // stores 0 or 1.
        v = value.toBool() ? 1 : 0;
    } else if (column.compare(QLatin1String("TName"), Qt::CaseInsensitive) == 0
               || column.compare(QLatin1String("Unit"), Qt::CaseInsensitive) == 0) {
        v = nonNullText(value.toString());
    } else {
        return Line::BadValue;
    }
    rec.items.setValue(row, column, v);
    return post(db, rec);
}

SetMealService::Line SetMealService::removeLine(zq::Db &db, SetMealRecord &rec, int rightsMask, int row)
{
    if (!(rightsMask & Rights::Save))
        return Line::NoRight;
    if (row < 0 || row >= rec.items.count())
        return Line::BadValue;
    // If the database refuses, post() cancels the removal and the line is back in the list.
    rec.items.remove(row);
    return post(db, rec);
}

SetMealService::Footer SetMealService::footer(const SetMealRecord &rec)
{
    Footer f;
    f.count = rec.items.count();
    // Summed as Money instead of floating point, so decimal fractions add up without binary
    // rounding errors.
    zq::Money sum;
    for (int i = 0; i < rec.items.count(); ++i)
        sum += zq::Money::fromDb(rec.items.value(i, QStringLiteral("Amount")));
    f.amount = sum.toPlainString();
    return f;
}

QStringList SetMealService::unitsOfLine(zq::Db &db, const SetMealRecord &rec, int row)
{
    const auto m = DishService::materialById(db, rec.items.value(row, QStringLiteral("B_ChuPinAut_ID")).toLongLong());
    // A dish that is no longer found yields an empty list.
    return m ? m->units() : QStringList();
}

QString SetMealService::pictureFile(const QString &appPath, const QString &imgFile, qint64 autId)
{
    return DataRoutines::picturePath(zq::core::setMealPictureFolder(appPath, imgFile), QString::number(autId));
}

SetMealService::Picture SetMealService::storePicture(const QString &source, const QString &appPath,
                                                     const QString &imgFile, qint64 autId, bool learningMode,
                                                     QString *written)
{
    QImageReader reader(source);
    // The content decides, not the file name: a PNG renamed to .bmp is refused, and a bitmap with
    // another extension is accepted.
    reader.setDecideFormatFromContent(true);
    if (reader.format().toLower() != "bmp" || !reader.canRead() || reader.size().isEmpty())
        return Picture::NotBmp;
    const QString folder = learningMode ? appPath + QLatin1Char('/') + imgFile + QStringLiteral("/sTalCan")
                                        : zq::core::setMealPictureFolder(appPath, imgFile);
    if (!DataRoutines::storePicture(source, folder, QString::number(autId)))
        return Picture::Failed;
    // Set only once the picture is stored; after NotBmp or Failed the caller's string is
    // unchanged.
    if (written)
        *written = DataRoutines::picturePath(folder, QString::number(autId));
    return Picture::Stored;
}

QString nonNullText(const QString &text)
{
    const QString t = text.trimmed();
    // Trimming a null string leaves it null, and Qt would bind that as SQL NULL, so it is swapped
    // for an empty, non-null one.
    return t.isNull() ? QStringLiteral("") : t;
}

} // namespace zq::masterdata
