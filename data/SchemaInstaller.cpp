#include "SchemaInstaller.h"
#include "ScriptRunner.h"
#include "SchemaFiles.h"

namespace zq {

bool SchemaInstaller::isEmpty(Db &db)
{
    return !db.tableExists(QStringLiteral("S_Option"));
}

bool SchemaInstaller::install(Db &db, bool withSample, QString *error, bool withSampleBills)
{
    QStringList files = schema::familyFiles();
    if (withSample)
        files += schema::sampleFiles(withSampleBills);
    Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    for (const QString &f : std::as_const(files)) {
        const ScriptRunner::Result r = ScriptRunner::run(db, QString::fromUtf8(schema::fileText(f)));
        if (!r.ok) {
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(f).arg(r.failedLine).arg(r.error);
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace zq
