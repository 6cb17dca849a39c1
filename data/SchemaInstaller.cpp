/*
 * Builds the schema by running a list of compiled-in SQL files in order and then writing the
 * version stamp. installFiles holds the outer transaction, and the ones opened by
 * ScriptRunner::run and stamp nest inside it, so tables, seed rows and stamp stand or fall
 * together. The stamp can also be read and written on its own.
 */
#include "SchemaInstaller.h"
#include "ScriptRunner.h"
#include "SchemaFiles.h"

namespace zq {

bool SchemaInstaller::isEmpty(Db &db)
{
    return !db.tableExists(QStringLiteral("S_Option"));
}

static bool installFiles(Db &db, const QStringList &files, QString *error);

bool SchemaInstaller::install(Db &db, bool withSample, QString *error, bool withSampleBills)
{
    QStringList files = schema::familyFiles();
    if (withSample)
        files += schema::sampleFiles(withSampleBills);
    return installFiles(db, files, error);
}

bool SchemaInstaller::installLive(Db &db, QString *error)
{
    return installFiles(db, schema::familyFiles() + schema::liveFiles(), error);
}

static bool installFiles(Db &db, const QStringList &files, QString *error)
{
    Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    for (const QString &f : std::as_const(files)) {
        const ScriptRunner::Result r = ScriptRunner::run(db, QString::fromUtf8(schema::fileText(f)));
        if (!r.ok) {
            // The message reads file:line: text, for example a.sql:12: followed by the database's
            // error. The line is 0 when the script's transaction failed to start or commit, as no
            // statement is to blame then.
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(f).arg(r.failedLine).arg(r.error);
            return false;
        }
    }
    if (!SchemaInstaller::stamp(db, schema::version(), error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

std::optional<int> SchemaInstaller::stampedVersion(Db &db)
{
    // A missing table means version 0 only on an open connection; on a closed one nothing can be
    // concluded.
    if (!db.tableExists(QStringLiteral("S_DBVersion")))
        return db.isOpen() ? std::optional<int>(0) : std::nullopt;
    const auto v = db.scalar(QStringLiteral("SELECT max(Version) FROM S_DBVersion"));
    if (!v)
        return std::nullopt;
    // max() over an empty table still returns one row holding NULL, so a table without a stamp
    // also reads as 0.
    return v->isNull() ? 0 : v->toInt();
}

bool SchemaInstaller::stamp(Db &db, int version, QString *error)
{
    // Kept apart from the schema files: the version is not part of what it versions.
    Transaction tx(db);
    // The chain stops at the first failing step. Deleting before inserting keeps the table at one
    // row however often a stamp is written.
    const bool ok = tx.isActive()
                    && db.execRaw(QStringLiteral("CREATE TABLE IF NOT EXISTS S_DBVersion (Version INTEGER NOT NULL)"))
                    && db.exec(QStringLiteral("DELETE FROM S_DBVersion"))
                    && db.exec(QStringLiteral("INSERT INTO S_DBVersion (Version) VALUES (?)"), {version}) && tx.commit();
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

} // namespace zq
