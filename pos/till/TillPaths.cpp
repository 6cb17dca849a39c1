/*
 * Resolves a relative path one part at a time from the program folder, carrying on with the
 * spelling found on disk.
 */
#include "TillPaths.h"

#include "AppPaths.h"

#include <QDir>
#include <QFileInfo>

namespace zq::pos {

QString findCaseless(const QString &relativePath)
{
    QString current = zq::appDir();
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QDir dir(current);
        QString found;
        // The last part matches files only, so a folder of that name gives an empty result.
        const auto filter = last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot;
        for (const QString &name : dir.entryList(filter)) {
            if (name.compare(parts.at(i), Qt::CaseInsensitive) == 0) {
                found = name;
                break;
            }
        }
        if (found.isEmpty())
            return {};
        current = dir.filePath(found);
    }
    // Without this test an empty path would return the program folder itself.
    return parts.isEmpty() ? QString() : current;
}

} // namespace zq::pos
