/*
 * Holds an INI file in memory as an ordered list of sections, each with its lines in order, and
 * writes it back as a whole. The first section is nameless and takes the lines before any header,
 * so parsing can always append to the last section and lookups start at index 1. Comments, blank
 * lines and lines without "=" are kept as raw entries with an empty key, which lookups skip and
 * save() writes back. Changes stay in memory until save() is called.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace zq {

IniFile::IniFile(const QString &path) : m_path(path)
{
    m_sections.append(Section{});
    if (!m_path.isEmpty())
        load();
}

bool IniFile::load()
{
    m_sections.clear();
    m_sections.append(Section{});
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The newline that ends the file leaves an empty last piece; storing it would add a blank
        // line at each load and save.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            m_sections.append(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives key a and value "b=c".
        const int eq = line.indexOf(QLatin1Char('='));
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')) || eq < 0) {
            m_sections.last().entries.append(Entry{{}, {}, line});
            continue;
        }
        // Values lose surrounding blanks, as the platform's profile routines did.
        m_sections.last().entries.append(Entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), {}});
    }
    return true;
}

bool IniFile::save(QFileDevice::Permissions perms)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so each early
    // return leaves the old file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Restrict the temporary file before anything is written to it.
    if (perms && !f.setPermissions(perms))
        return false;
    QByteArray out;
    for (const Section &s : std::as_const(m_sections)) {
        // The address test drops the header for the leading section only; a section read from "[]"
        // has an empty name too and keeps its header.
        if (!s.name.isEmpty() || &s != &m_sections.first())
            out += '[' + s.name.toUtf8() + "]\n";
        for (const Entry &e : s.entries) {
            if (e.key.isEmpty())
                out += e.raw.toUtf8() + '\n';
            else
                out += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
        }
    }
    if (f.write(out) != out.size())
        return false;
    return f.commit();
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // With repeated headers of one name the first section is found, and the later ones stay out of
    // reach for value() and setValue().
    for (int i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return &m_sections[i];
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return false;
    for (const Entry &e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    if (!s)
        return def;
    for (const Entry &e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (Entry &e : s->entries) {
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    }
    // Keep trailing blank lines after the new key so sections stay visually apart.
    int at = s->entries.size();
    while (at > 0 && s->entries[at - 1].key.isEmpty() && s->entries[at - 1].raw.trimmed().isEmpty())
        --at;
    s->entries.insert(at, Entry{key, value, {}});
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    // Drops every repeat of the key in this section, whereas value() and setValue() work on the
    // first.
    s->entries.removeIf([&](const Entry &e) {
        return !e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

void IniFile::removeSection(const QString &section)
{
    // Counting down keeps the indexes still to be visited valid after removeAt(); all sections of
    // the name go.
    for (int i = m_sections.size() - 1; i >= 1; --i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0)
            m_sections.removeAt(i);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (int i = 1; i < m_sections.size(); ++i)
        out << m_sections[i].name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (!e.key.isEmpty())
                out << e.key;
    return out;
}

QString IniFile::read(const QString &path, const QString &section, const QString &key, const QString &def)
{
    return IniFile(path).value(section, key, def);
}

bool IniFile::write(const QString &path, const QString &section, const QString &key,
                    const QString &value, QFileDevice::Permissions perms)
{
    // The whole file is loaded and written back, so programs sharing it need a lock around this
    // call, as ErrorLog::append() takes around its own.
    IniFile ini(path);
    ini.setValue(section, key, value);
    return ini.save(perms);
}

} // namespace zq
