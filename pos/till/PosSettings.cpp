/*
 * Reads and writes one ini section through static methods that keep no cached copy, so a written
 * value is seen by the next read. The typed readers differ in how they treat bad data: check turns
 * anything but the exact text "true" into false, while integer falls back to defaultFor and logs
 * that it did.
 */
#include "PosSettings.h"

#include "AppPaths.h"
#include "ErrorLog.h"
#include "IniFile.h"

#include <QHash>

namespace zq::pos {

QString PosSettings::filePath()
{
    return zq::appFile(QStringLiteral("PosSet.ini"));
}

QString PosSettings::text(const QString &key)
{
    // The key is passed a second time as the fallback value, so for a missing key check compares
    // the key's own name with "true".
    return IniFile::read(filePath(), section(), key, key);
}

bool PosSettings::check(const QString &key)
{
    return text(key) == QLatin1String("true");
}

int PosSettings::defaultFor(const QString &key)
{
    static const QHash<QString, int> defaults = {
        {QStringLiteral("kcsetbuttonwidth"), 92},
        {QStringLiteral("kcsetbuttonheight"), 88},
        {QStringLiteral("adtime"), 8},
        {QStringLiteral("title"), 1},
    };
    // The table is spelled in lower case, so the key is folded first: "KCsetButtonWidth" gives 92,
    // and a key outside the table gives 0.
    return defaults.value(key.toLower(), 0);
}

int PosSettings::integer(const QString &key)
{
    IniFile ini(filePath());
    ini.load();
    const bool present = ini.contains(section(), key);
    const QString value = ini.value(section(), key).trimmed();
    bool ok = false;
    const int n = value.toInt(&ok);
    // A failed toInt also returns 0, so ok is what tells a stored "0" from text such as "abc" or
    // an empty value.
    if (present && ok)
        return n;
    const int def = defaultFor(key);
    ErrorLog::append(logSection(),
                     present ? QStringLiteral("PosSet.ini [KCset] %1: \"%2\" is not an integer, %3 used").arg(key, value).arg(def)
                             : QStringLiteral("PosSet.ini [KCset] %1 is missing, %2 used").arg(key).arg(def));
    return def;
}

bool PosSettings::write(const QString &key, const QString &value)
{
    return IniFile::write(filePath(), section(), key, value);
}

bool PosSettings::writeCheck(const QString &key, bool on)
{
    return write(key, on ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList PosSettings::numericKeys()
{
    QStringList keys = {QStringLiteral("title"), QStringLiteral("MoneyBox"), QStringLiteral("print"),
                        QStringLiteral("KMonitor"), QStringLiteral("KMonitorPort"),
                        QStringLiteral("KCsetButtonWidth"), QStringLiteral("KCsetButtonHeight"),
                        QStringLiteral("KCsetPosIndex")};
    // Adds panel1 to panel12, which hold the colour integers.
    for (int i = 1; i <= 12; ++i)
        keys << QStringLiteral("panel%1").arg(i);
    return keys;
}

QStringList PosSettings::checkKeys()
{
    QStringList keys = {QStringLiteral("PrintBill"), QStringLiteral("PrintChupin1"), QStringLiteral("PrintChupin2"),
                        QStringLiteral("PrintChupin3")};
    for (int i = 5; i <= 10; ++i)
        keys << QStringLiteral("bsSkinCheckRadioBox%1").arg(i);
    keys << QStringLiteral("CBLX");
    return keys;
}

} // namespace zq::pos
