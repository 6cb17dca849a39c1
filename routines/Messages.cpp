/*
 * Looks up and stores texts in INI files of the program folder, with the key itself standing in
 * for a missing text. The lookups differ in whether they write a missing key back, and in how they
 * treat an empty section or key.
 */
#include "Messages.h"

#include "AppPaths.h"
#include "IniFile.h"


namespace zq::core {

QString Messages::noIdText()
{
    return QStringLiteral("没有对应ID值");
}

QString Messages::getLanguageText(const QString &section, const QString &key)
{
    if (section.isEmpty() || key.isEmpty())
        return noIdText();
    IniFile ini(zq::appFile(QStringLiteral("language.ini")));
    const QString text = ini.value(section, key, key);
    // The key is also the default, so equality means missing; an entry whose text equals its key
    // is simply written again.
    if (text == key) {
        // Grows the file by every number asked for, so translators see what is missing.
        ini.setValue(section, key, key);
        ini.save();   // an unwritable file is not reported: the text is still shown
    }
    return text;
}

QString Messages::readIniValue(const QString &stem, const QString &section, const QString &key)
{
    if (section.isEmpty())
        return noIdText();
    return IniFile::read(zq::appFile(stem + QStringLiteral(".ini")), section, key, key);
}

QString Messages::readIniWithDefault(const QString &fileName, const QString &section, const QString &key)
{
    IniFile ini(zq::appFile(fileName));
    const QString text = ini.value(section, key, key);
    // With an empty section or key nothing is written, and the lookup's result is still returned.
    if (text == key && !section.isEmpty() && !key.isEmpty()) {
        ini.setValue(section, key, key);
        ini.save();
    }
    return text;
}

void Messages::writeIniIfMissing(const QString &fileName, const QString &section,
                                 const QString &value, const QString &key)
{
    if (section.isEmpty() || key.isEmpty())
        return;
    IniFile ini(zq::appFile(fileName));
    if (!ini.value(section, key).isEmpty())
        return;
    // The parameters name the value before the key; setValue takes them the other way round.
    ini.setValue(section, key, value);
    ini.save();
}

} // namespace zq::core
