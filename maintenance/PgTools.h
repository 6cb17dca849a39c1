#pragma once
#include "Db.h"

#include <QString>
#include <QStringList>

namespace zq::vault {

// What a backup file holds, by its first bytes.
enum class FileKind { Missing, Sqlite, PgArchive, Other };
FileKind fileKind(const QString &file);

namespace pgtools {

// Runs pg_dump or pg_restore against server without a shell: host, port and
// user as arguments, the password only in the child's environment. False with
// the tool's message (never the password) in *error.
bool run(const QString &program, const QStringList &args, const zq::ConnectionParams &server, QString *error);

// The server's maintenance database, to create, rename and drop databases from.
zq::ConnectionParams admin(const zq::ConnectionParams &server);

// A database name made in code, quoted for DDL.
QString quotedName(const QString &name);

bool databaseExists(zq::Db &admin, const QString &name);
// Sessions on database other than admin's own.
int otherSessions(zq::Db &admin, const QString &database);

} // namespace pgtools
} // namespace zq::vault
