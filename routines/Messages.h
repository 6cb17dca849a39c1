#pragma once
#include <QString>

namespace zq::core {

// Numbered messages and the small INI helpers of the back office. Every call opens
// the file in the program folder, reads or writes, and closes it again: nothing is
// cached, so an edit of the file shows at the next lookup.
class Messages {
public:
    // Text shown for a lookup asked with an empty section or key.
    static QString noIdText();

    // Text of key in section of <AppPath>/language.ini. A missing key is written
    // back with itself as its text and returned as such.
    static QString getLanguageText(const QString &section, const QString &key);

    // Value of key in <AppPath>/<stem>.ini, the key itself when missing; never writes.
    static QString readIniValue(const QString &stem, const QString &section, const QString &key);

    // Value of key in <AppPath>/<fileName>, the key itself when missing; a missing
    // key is then written with itself as its value.
    static QString readIniWithDefault(const QString &fileName, const QString &section, const QString &key);

    // Writes key=value into <AppPath>/<fileName> when the key reads empty.
    static void writeIniIfMissing(const QString &fileName, const QString &section,
                                  const QString &value, const QString &key);
};

} // namespace zq::core
