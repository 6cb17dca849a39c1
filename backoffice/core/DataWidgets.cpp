/*
 * Connects the value and picture routines of DataRoutines to combo boxes and labels. Picture paths
 * come from DataRoutines::picturePath, so storing and loading agree on the file for a name, and
 * choosing a picture ends in the same store step.
 */
#include "DataWidgets.h"

#include "DataRoutines.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

namespace zq::core {

bool DataWidgets::fillDistinctValues(zq::Db &db, const QString &table, const QString &column,
                                     QComboBox *combo, QStringList *pickList)
{
    if (!combo && !pickList)
        return true;
    bool ok = false;
    const QStringList values = DataRoutines::distinctValues(db, table, column, &ok);
    // Runs before ok is returned, so a failed read also replaces the earlier contents.
    if (combo) {
        combo->clear();
        combo->addItems(values);
    }
    if (pickList)
        *pickList = values;
    return ok;
}

bool DataWidgets::loadPicture(const QString &folder, QLabel *image, const QString &name)
{
    const QString path = DataRoutines::picturePath(folder, name);
    if (!image || path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QPixmap pm;
    // An existing file that cannot be decoded as an image also leaves the label unchanged.
    if (!pm.load(path))
        return false;
    image->setPixmap(pm);
    return true;
}

bool DataWidgets::storePicture(const QString &source, const QString &folder, QLabel *image,
                               const QString &name)
{
    if (!DataRoutines::storePicture(source, folder, name))
        return false;
    // The result reports the copy only: if the stored file cannot be shown, the label keeps its
    // picture and the answer is still true.
    if (image) {
        QPixmap pm;
        if (pm.load(DataRoutines::picturePath(folder, name)))
            image->setPixmap(pm);
    }
    return true;
}

bool DataWidgets::pickPicture(const QString &folder, QLabel *image, const QString &name, QWidget *parent)
{
    // Created before the dialog opens, because the dialog starts in this folder.
    QDir().mkpath(folder);
    const QString file = QFileDialog::getOpenFileName(parent, QString(), folder,
                                                      QStringLiteral("bmp图片 (*.bmp)"));
    if (file.isEmpty())
        return false;
    return storePicture(file, folder, image, name);
}

} // namespace zq::core
