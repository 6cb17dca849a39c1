/*
 * Points ZQ_APPDIR at a temporary folder while the object lives and restores the earlier value
 * afterwards. Writing, copying and reading go through file(), which puts a relative path under
 * that folder. The environment belongs to the whole process, so two such objects have to end in
 * the reverse order of their creation, or the wrong folder is restored.
 */
#include "TestAppDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zqtest {

TestAppDir::TestAppDir()
{
    // An unset variable and an empty one both read as empty bytes; the flag lets the destructor
    // tell them apart.
    m_hadOld = qEnvironmentVariableIsSet("ZQ_APPDIR");
    m_oldAppDir = qgetenv("ZQ_APPDIR");
    qputenv("ZQ_APPDIR", m_dir.path().toUtf8());
}

TestAppDir::~TestAppDir()
{
    if (m_hadOld)
        qputenv("ZQ_APPDIR", m_oldAppDir);
    else
        qunsetenv("ZQ_APPDIR");
}

QString TestAppDir::file(const QString &rel) const
{
    return m_dir.path() + QLatin1Char('/') + rel;
}

QString TestAppDir::buildAppDir()
{
    return qEnvironmentVariable("ZQ_BUILD_APPDIR");
}

static bool copyRecursively(const QString &from, const QString &to)
{
    QFileInfo fi(from);
    if (fi.isDir()) {
        QDir().mkpath(to);
        const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &e : entries)
            if (!copyRecursively(from + QLatin1Char('/') + e, to + QLatin1Char('/') + e))
                return false;
        return true;
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to replace an existing file, so the old one goes first. Copies also
    // inherit the source's permissions; setting them keeps a file from a read-only build folder
    // writable.
    QFile::remove(to);
    return QFile::copy(from, to) && QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool TestAppDir::copyFromBuild(const QString &rel)
{
    const QString src = buildAppDir() + QLatin1Char('/') + rel;
    if (!QFileInfo::exists(src))
        return false;
    return copyRecursively(src, file(rel));
}

void TestAppDir::touch(const QString &rel)
{
    writeFile(rel, {});
}

void TestAppDir::writeFile(const QString &rel, const QByteArray &content)
{
    const QString p = file(rel);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TestAppDir::readFile(const QString &rel) const
{
    QFile f(file(rel));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace zqtest
