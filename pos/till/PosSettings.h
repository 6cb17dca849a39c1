#pragma once
#include <QString>
#include <QStringList>

namespace zq::pos {

// The station's own settings: [KCset] of <AppPath>/PosSet.ini. Key names are
// matched whatever their letter case; every value is text.
class PosSettings {
public:
    static QString section() { return QStringLiteral("KCset"); }
    static QString filePath();   // <AppPath>/PosSet.ini

    // The value of key; the key's own name when the key is missing.
    static QString text(const QString &key);
    // A check key: on exactly when its value is "true".
    static bool check(const QString &key);
    // A numeric key. A missing key or one that is not an integer gives the key's
    // default (defaultFor) and leaves a line in the error log, so a station with
    // an incomplete file still opens its windows.
    static int integer(const QString &key);
    static int defaultFor(const QString &key);
    static bool write(const QString &key, const QString &value);
    static bool writeCheck(const QString &key, bool on);

    // The keys the settings form writes, by kind.
    static QStringList numericKeys();
    static QStringList checkKeys();

    // The error log section of the till.
    static QString logSection() { return QStringLiteral("SnaptillLog"); }
};

// Colours are kept as the platform's colour integers: red in the low byte,
// then green, then blue.
struct ColourValue {
    static int toInt(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }
    static int red(int v) { return v & 0xFF; }
    static int green(int v) { return (v >> 8) & 0xFF; }
    static int blue(int v) { return (v >> 16) & 0xFF; }
};

} // namespace zq::pos
