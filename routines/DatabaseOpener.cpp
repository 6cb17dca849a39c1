#include "DatabaseOpener.h"
#include "AppPaths.h"
#include "DbLock.h"
#include "Messages.h"
#include "Registry.h"
#include "SchemaFiles.h"
#include "SchemaInstaller.h"
#include "ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zq::core {

static bool fail(QString *error, const QString &msg)
{
    if (error)
        *error = msg;
    return false;
}

QString DatabaseOpener::standaloneFile(const QString &appDir, const QString &databaseName)
{
    return appDir + QStringLiteral("/Data/") + databaseName;
}

static bool copyIfMissing(const QString &from, const QString &to, QString *error)
{
    if (QFileInfo::exists(to))
        return true;
    if (!QFileInfo::exists(from))
        return fail(error, QStringLiteral("%1: not found").arg(from));
    // Copy beside the target and rename, so a crash never leaves half a database
    // that a later start would take for a good one.
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return fail(error, QStringLiteral("%1: cannot copy to %2").arg(from, part));
    QFile(part).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        if (QFileInfo::exists(to))
            return true;   // another program attached it meanwhile
        return fail(error, QStringLiteral("%1: cannot create").arg(to));
    }
    return true;
}

bool DatabaseOpener::attachStandalone(const QString &appDir, QString *error)
{
    if (!QDir().mkpath(appDir + QStringLiteral("/Data")))
        return fail(error, QStringLiteral("%1/Data: cannot create").arg(appDir));
    return copyIfMissing(appDir + QStringLiteral("/Template/Template"), standaloneFile(appDir, liveName()), error)
        && copyIfMissing(appDir + QStringLiteral("/Template/Sample"), standaloneFile(appDir, sampleName()), error);
}

DatabaseOpener::SchemaFit DatabaseOpener::schemaFit(Db &db)
{
    SchemaFit fit;
    fit.program = schema::version();
    const auto stamped = SchemaInstaller::stampedVersion(db);
    if (!stamped) {
        fit.kind = SchemaFit::Unreadable;
        return fit;
    }
    fit.database = *stamped;
    fit.kind = fit.database == fit.program ? SchemaFit::Same
               : fit.database < fit.program ? SchemaFit::Older
                                            : SchemaFit::Newer;
    return fit;
}

namespace {
// Numbered texts; %1 the database's version, %2 the program's.
const char *const kOlderStandalone = "1940";
const char *const kOlderNetwork = "1941";
const char *const kNewer = "1942";
const char *const kUnreadable = "1943";
// Every refusal begins with this mark, so that callers tell it from other failures.
const QString kRefusalMark = QStringLiteral("【数据库版本】");
}

QString DatabaseOpener::schemaRefusal(const SchemaFit &fit, bool network)
{
    const char *id = nullptr;
    switch (fit.kind) {
    case SchemaFit::Same:
        return QString();
    case SchemaFit::Older:
        id = network ? kOlderNetwork : kOlderStandalone;
        break;
    case SchemaFit::Newer:
        id = kNewer;
        break;
    case SchemaFit::Unreadable:
        id = kUnreadable;
        break;
    }
    QString text = Messages::getLanguageText(QStringLiteral("china"), QLatin1String(id));
    if (text.contains(QLatin1String("%2")))
        text = text.arg(fit.database).arg(fit.program);
    return kRefusalMark + text;
}

bool DatabaseOpener::isSchemaRefusal(const QString &error)
{
    return error.startsWith(kRefusalMark);
}

// Leaves db closed with the refusal as its error when its schema is not the program's.
static bool refuseOtherSchema(Db &db, bool network, QString *error)
{
    const DatabaseOpener::SchemaFit fit = DatabaseOpener::schemaFit(db);
    if (fit.kind == DatabaseOpener::SchemaFit::Same)
        return true;
    const QString text = DatabaseOpener::schemaRefusal(fit, network);
    db.close();
    db.setError(text);
    return fail(error, text);
}

bool DatabaseOpener::openStandalone(Db &db, const QString &appDir, const QString &databaseName, bool checkSchema)
{
    const QString file = standaloneFile(appDir, databaseName);
    if (!QFileInfo::exists(file)) {
        db.setError(QStringLiteral("%1: not found").arg(file), true);
        return false;
    }
    // Held while the program runs: maintenance sees that the file is in use.
    if (!DbLock::holdShared(file)) {
        db.setError(QStringLiteral("%1: 数据库正在维护，请稍后再试").arg(file), true);
        return false;
    }
    ConnectionParams p;
    p.engine = Engine::SQLite;
    p.file = file;
    if (!db.open(p))
        return false;
    if (checkSchema && !refuseOtherSchema(db, false, nullptr)) {
        // The repair needs the file to itself while this program says why it stops.
        DbLock::releaseShared(file);
        return false;
    }
    return true;
}

bool DatabaseOpener::openNetwork(Db &db, const QString &server, const QString &user, const QString &password,
                                 const QString &databaseName, QString *error, bool create, bool checkSchema)
{
    // Unquoted names fold to lower case on the server; connect by that name.
    ConnectionParams p = ConnectionParams::postgres(server, user, password, databaseName.toLower());
    if (!create) {
        if (!db.open(p))
            return fail(error, db.lastError());
        return !checkSchema || refuseOtherSchema(db, true, error);
    }
    if (!db.open(p)) {
        const QString err = db.lastError();
        // Only a database that is not there yet is created; any other failure
        // (wrong password, no server) is reported as it is.
        if (!err.contains(QLatin1String("does not exist")))
            return fail(error, err);
        Db admin;
        ConnectionParams ap = p;
        ap.database = QStringLiteral("postgres");
        if (!admin.open(ap))
            return fail(error, err);
        if (!admin.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(databaseName.toLower()))
            && !admin.lastError().contains(QLatin1String("already exists")))
            return fail(error, admin.lastError());
        admin.close();
        if (!db.open(p))
            return fail(error, db.lastError());
    }
    if (SchemaInstaller::isEmpty(db)) {
        QString err;
        const bool sample = databaseName == sampleName();
        if (!(sample ? SchemaInstaller::install(db, true, &err, true) : SchemaInstaller::installLive(db, &err))) {
            // Two stations may install at once; the loser finds the schema there.
            if (SchemaInstaller::isEmpty(db))
                return fail(error, err);
        }
    }
    return !checkSchema || refuseOtherSchema(db, true, error);
}

QString DatabaseOpener::stationName()
{
    return zq::hasMarker(QStringLiteral("sample")) ? sampleName() : liveName();
}

bool DatabaseOpener::openStoredNetwork(Db &db, const QString &databaseName, QString *error, bool create)
{
    const QString server = Registry::read(QStringLiteral("DBServer"));
    if (server.isEmpty())
        return false;
    return openNetwork(db, server, Registry::read(QStringLiteral("DBUser")),
                       Registry::readSecret(QStringLiteral("DBPWD")), databaseName, error, create);
}

bool DatabaseOpener::linkNetwork(Db &db, const QString &server, const QString &user, const QString &password,
                                 const QString &databaseName, QString *error, bool create)
{
    db.close();
    QString why;
    const bool ok = openNetwork(db, server, user, password, databaseName, &why, create);
    if (!ok) {
        if (error)
            *error = why;
        // The server answered: keep the settings for the start after the upgrade.
        if (!isSchemaRefusal(why))
            return false;
    }
    Registry::write(QStringLiteral("DBServer"), server);
    Registry::write(QStringLiteral("DBUser"), user);
    Registry::writeSecret(QStringLiteral("DBPWD"), password);
    return ok;
}

bool DatabaseOpener::openStationFile(Db &db, const QString &path, const QString &schemaFile, const QString &table,
                                     QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ConnectionParams p;
    p.engine = Engine::SQLite;
    p.file = path;
    if (!db.open(p))
        return fail(error, db.lastError());
    if (!db.tableExists(table)) {
        const auto r = ScriptRunner::run(db, QString::fromUtf8(schema::fileText(schemaFile)));
        if (!r.ok)
            return fail(error, QStringLiteral("%1: %2").arg(path, r.error));
    }
    return true;
}

} // namespace zq::core
