/*
 * Opens the database a benchmark runs on and, unless an existing one is reused, first clears the
 * old one away and installs the schema afterwards; it returns false when connecting, recreating or
 * installing fails.
 */
#include "BenchDatabase.h"
#include "SchemaInstaller.h"

#include <QFile>

namespace bench {
using namespace zq;

bool openBenchDatabase(zq::Engine engine, const QString &target, const QString &pgName, bool reuse, zq::Db &db,
                       QString *error)
{
    ConnectionParams p;
    if (engine == Engine::SQLite) {
        p.engine = Engine::SQLite;
        p.file = target;
        // A leftover write-ahead log belongs to the old file, so it has to go with it.
        if (!reuse)
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(target + QLatin1String(suffix));
    } else {
        p = ConnectionParams::fromConnInfo(target, pgName);
        if (!reuse) {
            // PostgreSQL cannot drop the database a session is connected to, so this runs from
            // postgres.
            Db admin;
            if (!admin.open(ConnectionParams::fromConnInfo(target, QStringLiteral("postgres")))
                || !admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgName))
                || !admin.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(pgName))) {
                *error = admin.lastError();
                return false;
            }
        }
    }
    if (!db.open(p)) {
        *error = db.lastError();
        return false;
    }
    return reuse || SchemaInstaller::install(db, false, error);
}

} // namespace bench
