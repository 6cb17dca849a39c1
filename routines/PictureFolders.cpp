/*
 * Builds the picture folder paths without checking that they exist; an absolute imgFile overrides
 * appPath, as QDir::filePath returns it unchanged.
 */
#include "PictureFolders.h"

#include <QDir>

namespace zq::core {

QString dishPictureFolder(const QString &appPath, const QString &imgFile)
{
    return QDir(QDir(appPath).filePath(imgFile)).filePath(QStringLiteral("chupin"));
}

QString setMealPictureFolder(const QString &appPath, const QString &imgFile)
{
    return QDir(QDir(appPath).filePath(imgFile)).filePath(QStringLiteral("TalCan"));
}

} // namespace zq::core
