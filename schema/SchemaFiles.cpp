#include "SchemaFiles.h"

#include <QDir>
#include <QFile>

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

QByteArray fileText(const QString &name)
{
    initSchemaResource();
    QFile f(QStringLiteral(":/schema/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace zq::schema
