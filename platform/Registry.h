#pragma once
#include <QString>

namespace zq {

// The machine settings that the programs of one computer share: one INI file,
// <AppPath>/registry.ini (or the path in $ZQ_REGISTRY), section [zq], string
// values under their own names. The file is kept readable by its owner only.
class Registry {
public:
    static QString filePath();

    // Missing file or value: an empty text.
    static QString read(const QString &name);
    // Creates the file when missing; false (and nothing written) when the file
    // cannot be written, or when name or value would break the file (line breaks,
    // a name with '=' or brackets).
    static bool write(const QString &name, const QString &value);

    // Values kept scrambled by Wordmangle (DBPWD). A stored value that does not
    // unscramble to (L - 2) / 2 bytes is taken as a plain value and returned as stored.
    static QString readSecret(const QString &name);
    // Scrambles the GBK bytes of value; false when value has a character GBK lacks.
    static bool writeSecret(const QString &name, const QString &value);
};

} // namespace zq
