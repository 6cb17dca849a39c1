/*
 * Sets up a private PostgreSQL server in a temporary folder and stops it again. The constructor
 * only makes the folder and the password; start then writes the password file, runs initdb and
 * pg_ctl through run, and sets m_running. Connections need a successful start first and go through
 * params, which points at the socket folder. The destructor stops the server before the folder is
 * removed with m_dir.
 */
#include "PgCluster.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <unistd.h>

namespace zqtest {

namespace {

// PostgreSQL refuses to run as root, so this decides whether run and start switch to the user
// postgres.
bool asRoot()
{
    return ::geteuid() == 0;
}

// Only the letters a to z, so the password needs no quoting anywhere.
QString randomPassword()
{
    QString s;
    for (int i = 0; i < 24; ++i)
        s += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return s;
}

} // namespace

// The folder name is short on purpose of use: a unix socket path is limited to about 100 bytes,
// and the socket lies below this folder.
PgCluster::PgCluster() : m_dir(QDir::tempPath() + QStringLiteral("/zq-pgc.XXXXXX")), m_superPassword(randomPassword())
{
}

PgCluster::~PgCluster()
{
    // An immediate stop skips the final checkpoint, which is fine for data about to be deleted. -w
    // waits for the end, so the server no longer uses the folder when m_dir removes it.
    if (m_running) {
        QString ignored;
        run(binDir() + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            &ignored, 30000);
    }
}

// Numeric order puts 10 after 9, where plain text order would not. The walk goes from the highest
// down and passes over folders lacking initdb or pg_ctl, such as those with client programs only.
QString PgCluster::binDir()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

QString PgCluster::socketDir() const
{
    return m_dir.filePath(QStringLiteral("sock"));
}

// Waits for the program and succeeds only on a normal exit with code 0. error must not be null; it
// is written on failure only, with both output channels merged into it.
bool PgCluster::run(const QString &program, const QStringList &args, QString *error, int timeoutMs)
{
    QProcess p;
    if (asRoot()) {
        p.setProgram(QStringLiteral("runuser"));
        // The "--" ends runuser's own options, so those in args reach the program.
        p.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program}
                       + args);
    } else {
        p.setProgram(program);
        p.setArguments(args);
    }
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2").arg(QFileInfo(program).fileName(), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool PgCluster::start(QString *error, const QStringList &extraSettings)
{
    const QString bin = binDir();
    if (bin.isEmpty()) {
        *error = QStringLiteral("no PostgreSQL server programs installed");
        return false;
    }
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    QDir().mkpath(socketDir());
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    {
        // The block closes the file, so the password is on disk before initdb reads it.
        QFile f(pwFile);
        if (!f.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write the password file");
            return false;
        }
        f.write(m_superPassword.toUtf8() + '\n');
    }
    // Others may pass through the folder to reach the socket but can't list it.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    // Must come after the folder and file above are made and before initdb, which runs as postgres
    // and has to read the one and write beside the other.
    if (asRoot()) {
        QString chownError;
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres:postgres"), m_dir.path()});
        if (!chown.waitForFinished(30000) || chown.exitCode() != 0) {
            *error = QStringLiteral("chown failed");
            return false;
        }
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!run(bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(), QStringLiteral("--pwfile=") + pwFile,
              QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8")},
             error))
        return false;
    // initdb has stored the password by now.
    QFile::remove(pwFile);
    // pg_ctl hands these options to a shell, which turns the quoted '' into an empty value. The
    // port still names the socket file; clusters with the same port don't clash, as each has its
    // own folder. Without fsync tests run faster, at the price of crash safety.
    QStringList options = {QStringLiteral("-k"), socketDir(), QStringLiteral("-c"), QStringLiteral("listen_addresses=''"),
                           QStringLiteral("-p"), QString::number(port()), QStringLiteral("-c"), QStringLiteral("fsync=off"),
                           QStringLiteral("-c"), QStringLiteral("full_page_writes=off"), QStringLiteral("-c"),
                           QStringLiteral("password_encryption=scram-sha-256")};
    for (const QString &s : extraSettings)
        options << QStringLiteral("-c") << s;
    // -w returns once the server accepts connections, so callers can connect right after start.
    if (!run(bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"),
              QStringLiteral("-o"), options.join(QLatin1Char(' ')), QStringLiteral("start")},
             error))
        return false;
    // Set last, as the destructor stops the server only when this is true.
    m_running = true;
    return true;
}

zq::ConnectionParams PgCluster::params(const QString &user, const QString &password, const QString &database) const
{
    zq::ConnectionParams p;
    p.engine = zq::Engine::PostgreSQL;
    // libpq takes a host that begins with a slash as a socket folder.
    p.host = socketDir();
    p.port = port();
    p.user = user;
    p.password = password;
    p.database = database;
    p.connectTimeoutSecs = 10;
    return p;
}

zq::ConnectionParams PgCluster::superParams(const QString &database) const
{
    return params(superuser(), m_superPassword, database);
}

} // namespace zqtest
