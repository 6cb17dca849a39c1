/*
 * Checks an argument, then hands it to the system: program names are looked up in the application
 * folder and started detached, documents and URLs go to the desktop's handler. A failed check
 * answers false before anything is started or opened.
 */
#include "Launcher.h"

#include "AppPaths.h"
#include "SingleInstance.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace zq {

bool Launcher::startProgram(const QString &fileName)
{
    if (fileName.trimmed().isEmpty() || QDir::isAbsolutePath(fileName))
        return false;
    const QString dir = appDir();
    const QString path = appFile(fileName);
    // The added slash matters: with /opt/zq as the folder, /opt/zqx/tool would pass a bare prefix
    // test.
    if (!path.startsWith(dir + QLatin1Char('/')))
        return false;
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isExecutable())
        return false;
    return QProcess::startDetached(fi.absoluteFilePath(), {}, dir);
}

bool Launcher::openDocument(const QString &absPathOrUrl)
{
    if (absPathOrUrl.isEmpty())
        return false;
    QUrl url;
    if (QDir::isAbsolutePath(absPathOrUrl)) {
        url = QUrl::fromLocalFile(QDir::cleanPath(absPathOrUrl));
    } else {
        url = QUrl(absPathOrUrl, QUrl::StrictMode);
        // "file.pdf" or "docs/a.txt" parse as scheme-less URLs: refused like any relative path.
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
        // "file:a.txt" has a scheme but names a relative path, so the test above lets it by.
        if (url.isLocalFile() && !QDir::isAbsolutePath(url.toLocalFile()))
            return false;
    }
    return QDesktopServices::openUrl(url);
}

bool Launcher::bringToFront(const QString &programName)
{
    return SingleInstance::notifyRunning(programName);
}

} // namespace zq
