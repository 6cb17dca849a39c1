/*
 * Resolves program paths against one base folder, tried in the order ZQ_APPDIR, the executable's
 * folder, then the working directory while no QCoreApplication exists yet.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zq {

QString appDir()
{
    const QString env = qEnvironmentVariable("ZQ_APPDIR");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString appFile(const QString &rel)
{
    return QDir::cleanPath(appDir() + QLatin1Char('/') + rel);
}

bool hasMarker(const QString &name)
{
    return QFileInfo::exists(appFile(name));
}

} // namespace zq
