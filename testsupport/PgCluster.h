#pragma once
#include "Db.h"

#include <QString>
#include <QTemporaryDir>

namespace zqtest {

// A throwaway PostgreSQL cluster of its own: password authentication
// (scram-sha-256) for every connection, a unix socket in a private folder and
// no TCP port. Stopped and removed with the object. Uses the newest
// /usr/lib/postgresql/*/bin; as root the server runs as the user postgres.
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // The folder of the server programs, empty when none is installed.
    static QString binDir();

    // initdb and start; extraSettings are "-c name=value" settings of the server.
    bool start(QString *error, const QStringList &extraSettings = {});
    bool isRunning() const { return m_running; }

    QString socketDir() const;
    int port() const { return 5432; }
    QString superuser() const { return QStringLiteral("postgres"); }
    QString superPassword() const { return m_superPassword; }
    // Parameters of a connection to database as the superuser.
    zq::ConnectionParams superParams(const QString &database) const;
    // The same for another role.
    zq::ConnectionParams params(const QString &user, const QString &password, const QString &database) const;

private:
    bool run(const QString &program, const QStringList &args, QString *error, int timeoutMs = 120000);
    QTemporaryDir m_dir;
    QString m_superPassword;
    bool m_running = false;
};

} // namespace zqtest
