/*
 * Keeps the station's settings in one section of an ini file. All access goes through filePath,
 * which follows the process-wide choice made with useFile, so that choice must come before the
 * first load to take effect there. load replaces missing or unusable values with defaults, while
 * saveSettings writes the form as given, so validateSettings has to be asked first. The strings
 * written for flags and kinds must stay the ones load compares with.
 */
#include "MonitorSettings.h"

#include "IniFile.h"

#include <QDir>

namespace zq::monitor {

namespace {
int intOr(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

QString &chosenFile()
{
    // One value for the whole process; returning a reference lets useFile assign through the same
    // function that filePath reads.
    static QString file;
    return file;
}
} // namespace

QString MonitorSettings::filePath(const QString &appDir)
{
    const QString &chosen = chosenFile();
    // QDir::filePath returns an absolute name unchanged, so a chosen file may also lie outside the
    // program folder.
    return QDir(appDir).filePath(chosen.isEmpty() ? QStringLiteral("CBSysOption.ini") : chosen);
}

void MonitorSettings::useFile(const QString &file)
{
    chosenFile() = file.trimmed();
}

QString MonitorSettings::fileFromArguments(const QStringList &arguments)
{
    static const QString option = QStringLiteral("--settings");
    // Starts at 1 because the first argument is the program's own name; the first matching option
    // wins.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == option)
            return i + 1 < arguments.size() ? arguments.at(i + 1).trimmed() : QString();
        // The option is 10 characters long, so for "--settings=k.ini" the value starts at position
        // 11 and reads "k.ini".
        if (a.startsWith(option + QLatin1Char('=')))
            return a.mid(option.size() + 1).trimmed();
    }
    return QString();
}

MonitorSettings MonitorSettings::load(const QString &appDir)
{
    IniFile ini(filePath(appDir));
    ini.load();
    const QString s = section();
    MonitorSettings m;
    // A refresh time that is no positive number would refresh on every tick or never.
    const int refresh = intOr(ini.value(s, QStringLiteral("RefreshTime")), 10);
    // "0", "-5" and "abc" all end as 10.
    m.refreshTime = refresh > 0 ? refresh : 10;
    m.kind = ini.value(s, QStringLiteral("CBType")).trimmed() == QLatin1String("1") ? StationKind::Kitchen
                                                                                      : StationKind::Floor;
    m.department = ini.value(s, QStringLiteral("CBName")).trimmed();
    m.departmentCaption = ini.value(s, QStringLiteral("CBCaption"));
    m.print = ini.value(s, QStringLiteral("CBPrint")).trimmed() == QLatin1String("true");
    m.printPort = ini.value(s, QStringLiteral("CBPrintPort")).trimmed();
    m.pageSize = ini.value(s, QStringLiteral("CBPrintPageSize")).trimmed();
    // Asked separately because printRow alone cannot tell a stored 10 from the fallback of 10.
    m.printRowStored = ini.contains(s, QStringLiteral("CBPrintRow"));
    m.printRow = intOr(ini.value(s, QStringLiteral("CBPrintRow")), 10);
    return m;
}

QString MonitorSettings::read(const QString &appDir, const QString &key)
{
    return IniFile::read(filePath(appDir), section(), key);
}

bool MonitorSettings::write(const QString &appDir, const QString &key, const QString &value)
{
    return IniFile::write(filePath(appDir), section(), key, value);
}

QString validateSettings(const SettingsForm &form)
{
    // The checks run in order and the first failure is the only one reported. A floor station
    // needs no department, and port and paper size may stay empty while printing is off.
    if (form.kind == StationKind::Kitchen && form.department.trimmed().isEmpty())
        return QStringLiteral("所属出品部门不可以为空！");
    if (form.print && form.printPort.trimmed().isEmpty())
        return QStringLiteral("打印端口不可以为空！");
    if (form.print && form.pageSize.trimmed().isEmpty())
        return QStringLiteral("纸张大小不可以为空！");
    return QString();
}

bool saveSettings(const QString &appDir, const SettingsForm &form)
{
    IniFile ini(MonitorSettings::filePath(appDir));
    // Loading first keeps the file's other keys, which would otherwise be missing from what save()
    // writes.
    ini.load();
    const QString s = MonitorSettings::section();
    ini.setValue(s, QStringLiteral("RefreshTime"), QString::number(form.refreshTime));
    ini.setValue(s, QStringLiteral("CBType"), form.kind == StationKind::Kitchen ? QStringLiteral("1") : QStringLiteral("0"));
    ini.setValue(s, QStringLiteral("CBName"), form.department);
    ini.setValue(s, QStringLiteral("CBCaption"), form.departmentCaption);
    ini.setValue(s, QStringLiteral("CBPrint"), form.print ? QStringLiteral("true") : QStringLiteral("false"));
    ini.setValue(s, QStringLiteral("CBPrintPort"), form.printPort);
    ini.setValue(s, QStringLiteral("CBPrintPageSize"), form.pageSize);
    ini.setValue(s, QStringLiteral("CBPrintRow"), QString::number(form.printRow));
    return ini.save();
}

} // namespace zq::monitor
