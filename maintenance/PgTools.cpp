/*
 * Tells backup files apart by their leading bytes and gives the server side its tools: running the
 * PostgreSQL client programs as child processes, and small queries on the server's catalogue. The
 * catalogue helpers take an open connection; one made from admin() stays outside the database in
 * question, which matters because a database cannot be renamed or dropped from a session of its
 * own.
 */
#include "PgTools.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace zq::vault {

FileKind fileKind(const QString &file)
{
    QFile f(file);
    if (!f.exists())
        return FileKind::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Other;
    const QByteArray head = f.read(16);
    // The length is given because the signature ends in a zero byte that belongs to it. An empty
    // file ends as Other, like one that cannot be opened.
    if (head == QByteArray("SQLite format 3\0", 16))
        return FileKind::Sqlite;
    if (head.startsWith("PGDMP"))
        return FileKind::PgArchive;
    return FileKind::Other;
}

namespace pgtools {

bool run(const QString &program, const QStringList &args, const zq::ConnectionParams &server, QString *error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment only: never on a command line
    // another user could list, never in a log.
    env.remove(QStringLiteral("PGPASSWORD"));
    // An inherited PGPASSWORD was removed above, so a server without a password does not get the
    // parent's. With --no-password the tool then fails instead of waiting for input.
    if (!server.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
    // libpq takes 0 as no limit, so the smallest value passed is 1 second.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(qMax(1, server.connectTimeoutSecs)));
    p.setProcessEnvironment(env);
    QStringList all{QStringLiteral("--host=") + server.host, QStringLiteral("--port=") + QString::number(server.port),
                    QStringLiteral("--no-password")};
    if (!server.user.isEmpty())
        all << QStringLiteral("--username=") + server.user;
    all << args;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, all);
    if (!p.waitForStarted(-1)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(program, p.errorString());
        return false;
    }
    // Backups and restores run as long as they need.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) {
            const QString msg = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
            *error = QStringLiteral("%1: %2").arg(program, msg.isEmpty() ? p.errorString() : msg);
        }
        return false;
    }
    return true;
}

zq::ConnectionParams admin(const zq::ConnectionParams &server)
{
    zq::ConnectionParams p = server;
    p.engine = Engine::PostgreSQL;
    p.database = QStringLiteral("postgres");
    return p;
}

QString quotedName(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool databaseExists(zq::Db &admin, const QString &name)
{
    const auto v = admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name});
    return v && !v->isNull();
}

int otherSessions(zq::Db &admin, const QString &database)
{
    const auto v = admin.scalar(
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"), {database});
    // -1 stands for a count that could not be taken, so a caller that tests for anything but 0
    // treats it as in use.
    return v ? v->toInt() : -1;
}

} // namespace pgtools
} // namespace zq::vault
