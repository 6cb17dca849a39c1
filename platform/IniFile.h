#pragma once
#include <QString>
#include <QStringList>
#include <QList>
#include <QFileDevice>

namespace zq {

// An INI file as the suite's programs keep them beside themselves: sections and
// keys matched case-insensitively (as the platform's profile routines did), file
// order and comment lines preserved, UTF-8 text. Writes go through QSaveFile so a
// crash never leaves half a file.
class IniFile {
public:
    explicit IniFile(const QString &path = {});

    const QString &path() const { return m_path; }
    // Re-reads the file; a missing file reads as empty and returns false.
    bool load();
    // Writes the whole file. perms (when non-zero) are applied to the written file.
    bool save(QFileDevice::Permissions perms = {});

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = {}) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);

    QStringList sections() const;
    QStringList keys(const QString &section) const;   // in file order

    // One-shot helpers: open, read or write, close.
    static QString read(const QString &path, const QString &section, const QString &key,
                        const QString &def = {});
    static bool write(const QString &path, const QString &section, const QString &key,
                      const QString &value, QFileDevice::Permissions perms = {});

private:
    struct Entry { QString key; QString value; QString raw; };   // raw set for comments/blank lines
    struct Section { QString name; QList<Entry> entries; };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_path;
    QList<Section> m_sections;   // m_sections[0] has an empty name: lines before any header
};

} // namespace zq
