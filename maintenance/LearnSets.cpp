/*
 * Reads the list of learning sets from an ini file, maps a set's file name to a path under Learn/,
 * and restores that file over the sample database. restoreLearnSet takes its path from learnFile,
 * so a name that leads out of the folder ends as NoFile before a database is touched.
 */
#include "LearnSets.h"
#include "Db.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace zq::vault {

LearnSets readLearnSets(const QString &appDir)
{
    LearnSets out;
    const QString ini = appDir + QStringLiteral("/Account.ini");
    if (!QFileInfo(ini).isFile()) {
        out.error = QStringLiteral("没有找到学习帐套清单文件 Account.ini！");
        return out;
    }
    QSettings s(ini, QSettings::IniFormat);
    bool whole = false;
    // A missing Count reads as empty text, which toInt rejects, so it is reported like a malformed
    // one; 0 gives an empty list with ok set.
    const int n = s.value(QStringLiteral("Account/Count")).toString().trimmed().toInt(&whole);
    if (!whole || n < 0) {
        out.error = QStringLiteral("Account.ini 中的学习帐套数目不是整数！");
        return out;
    }
    for (int i = 0; i < n; ++i) {
        s.beginGroup(QString::number(i));
        out.sets.append(LearnSet{s.value(QStringLiteral("Name")).toString(), s.value(QStringLiteral("file")).toString(),
                                 s.value(QStringLiteral("image")).toString()});
        // Groups nest: without this the second set would be looked up under 0/1.
        s.endGroup();
    }
    out.ok = true;
    return out;
}

QString learnFile(const QString &appDir, const LearnSet &set)
{
    if (set.file.trimmed().isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(appDir + QStringLiteral("/Learn"));
    // cleanPath resolves the dots: "../Data/x" becomes a path beside Learn/ and fails the prefix
    // test, whose closing slash also rejects a sibling such as Learn2.
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + set.file);
    // No absolute names, no way up and out of Learn/ (also through a link).
    if (QDir::isAbsolutePath(set.file) || !path.startsWith(folder + QLatin1Char('/')))
        return QString();
    const QFileInfo fi(path);
    if (fi.exists()) {
        const QString real = fi.canonicalFilePath();
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(realFolder + QLatin1Char('/')))
            return QString();
    }
    return path;
}

Result restoreLearnSet(const Site &site, const LearnSet &set, zq::Db *live, const Progress &progress)
{
    const Site sample = site.withDatabase(site.sampleDatabase);
    const QString file = learnFile(site.appDir, set);
    if (file.isEmpty()) {
        Result r;
        r.outcome = Outcome::NoFile;
        r.error = set.file;
        return r;
    }
    Result r = Vault(sample).restore(file, live, progress);
    if (!r.ok())
        return r;
    // The restored database is already in place here; a failure from now on reports Failed but
    // leaves the swap and r.keptFile as they are. A database without the column keeps the Ok of
    // the restore.
    Db db;
    if (!sample.open(db)) {
        r.outcome = Outcome::Failed;
        r.error = db.lastError();
        return r;
    }
    if (db.columnExists(QStringLiteral("S_Option"), QStringLiteral("imgFile"))
        && !db.exec(QStringLiteral("UPDATE S_Option SET imgFile = ?"), {set.image})) {
        r.outcome = Outcome::Failed;
        r.error = db.lastError();
    }
    return r;
}

} // namespace zq::vault
