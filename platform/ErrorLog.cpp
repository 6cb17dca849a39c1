/*
 * Appends one entry to the shared error log by loading the whole INI file under a lock, adding a
 * key and saving it again.
 */
#include "ErrorLog.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QLockFile>
#include <QRegularExpression>

namespace zq {

QString ErrorLog::filePath()
{
    return appFile(QStringLiteral("errorlog.ini"));
}

bool ErrorLog::append(const QString &programSection, const QString &message, const QDateTime &when)
{
    const QString sectionName = programSection.trimmed();
    if (sectionName.isEmpty() || sectionName.contains(QLatin1Char('[')) || sectionName.contains(QLatin1Char(']'))
        || sectionName.contains(QLatin1Char('\n')) || sectionName.contains(QLatin1Char('\r')))
        return false;

    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString value = message;
    value.replace(lineBreaks, QStringLiteral(" "));

    const QString path = filePath();
    // Several programs share the file; serialise read-modify-write.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(3000))
        return false;

    // Loaded only once the lock is held, so entries other programs have just saved are kept.
    IniFile ini(path);
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString key = stamp;
    // The first free suffix wins: a third error in one second finds the plain key and "(2)" taken
    // and gets "(3)".
    for (int n = 2; ini.contains(sectionName, key); ++n)
        key = QStringLiteral("%1 (%2)").arg(stamp).arg(n);
    ini.setValue(sectionName, key, value.trimmed());
    return ini.save();
}

} // namespace zq
