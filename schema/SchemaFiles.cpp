/*
 * Reads the schema files from the Qt resources compiled into the library. The list functions
 * return names relative to :/schema, which is the form fileText() takes. filesHash() digests the
 * listed files, while version() and recordedHash() take their values from the last usable line of
 * versions.txt, so the two hashes can be compared.
 */
#include "SchemaFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

// This stays outside any namespace because Q_INIT_RESOURCE declares a global function.
static void initSchemaResource()
{
    // Static libraries need an explicit reference, or the linker drops the resource.
    Q_INIT_RESOURCE(schema);
}

namespace zq::schema {

static QStringList listSql(const QString &dir)
{
    initSchemaResource();
    QStringList names = QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    return names;
}

QStringList familyFiles()
{
    return listSql(QStringLiteral(":/schema"));
}

QStringList sampleFiles(bool withBills)
{
    QStringList out;
    for (const QString &n : listSql(QStringLiteral(":/schema/sample"))) {
        if (!withBills && n.endsWith(QLatin1String("_bills.sql")))
            continue;
        out << QStringLiteral("sample/") + n;
    }
    return out;
}

QStringList liveFiles()
{
    QStringList out;
    for (const QString &n : listSql(QStringLiteral(":/schema/live")))
        out << QStringLiteral("live/") + n;
    return out;
}

QByteArray fileText(const QString &name)
{
    initSchemaResource();
    QFile f(QStringLiteral(":/schema/") + name);
    // A name that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {
struct VersionLine {
    int version = 0;
    QByteArray hash;
};

// versions.txt: "<version> <hash>" per line, oldest first; '#' starts a comment.
VersionLine lastVersionLine()
{
    VersionLine last;
    const QList<QByteArray> lines = fileText(QStringLiteral("versions.txt")).split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.simplified().split(' ');
        bool ok = false;
        const int v = parts.value(0).toInt(&ok);
        // A line without a whole number first, or without exactly two fields, is skipped and the
        // previous good one stands.
        if (ok && parts.size() == 2)
            last = VersionLine{v, parts.at(1)};
    }
    return last;
}
} // namespace

int version()
{
    // Parsed once per process; the resource cannot change while it runs.
    static const int v = lastVersionLine().version;
    return v;
}

QByteArray recordedHash()
{
    return lastVersionLine().hash;
}

QByteArray filesHash()
{
    QStringList names = familyFiles() + sampleFiles(true) + liveFiles();
    for (const QString &n : listSql(QStringLiteral(":/schema/local")))
        names << QStringLiteral("local/") + n;
    names.sort();
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &n : std::as_const(names)) {
        h.addData(n.toUtf8());
        // The zero byte keeps name and text apart, so moving characters between them changes the
        // hash. The length is explicit because a C string would end at once.
        h.addData(QByteArrayView("\0", 1));
        h.addData(fileText(n));
        h.addData(QByteArrayView("\0", 1));
    }
    return h.result().toHex();
}

} // namespace zq::schema
