/*
 * Checks names before they are built into SQL, runs small value queries and stores record pictures
 * as .bmp files. Names cannot be bound like values, so distinctValues and valueExists pass through
 * columnOk, which tests the spelling first and then asks the database. storePicture takes its
 * target from picturePath and stops when that is empty.
 */
#include "DataRoutines.h"

#include "Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace zq::core {

bool DataRoutines::isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.size() <= 128 && re.match(name).hasMatch();
}

bool DataRoutines::tableOk(Db &db, const QString &table)
{
    return isIdentifier(table) && db.tableExists(table);
}

bool DataRoutines::columnOk(Db &db, const QString &table, const QString &column)
{
    return isIdentifier(table) && isIdentifier(column) && db.columnExists(table, column);
}

QString DataRoutines::escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    // "5%_a" becomes "5\%\_a". The backslash is escaped too, or it would act on the character
    // after it.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Zero gives empty text, and PostgreSQL rejects "IN ()", so handle an empty list before building
// the statement.
QString DataRoutines::placeholders(qsizetype n)
{
    QString marks;
    marks.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return marks;
}

QStringList DataRoutines::distinctValues(Db &db, const QString &table, const QString &column, bool *ok)
{
    QStringList out;
    if (ok)
        *ok = false;
    if (!columnOk(db, table, column))
        return out;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(column, table), {}, &q))
        return out;
    while (q.next())
        out << q.value(0).toString();
    if (ok)
        *ok = true;
    return out;
}

bool DataRoutines::valueExists(Db &db, const QString &table, const QString &column, const QString &value)
{
    if (!columnOk(db, table, column))
        return false;
    // Compared as text on both engines, whatever the column's type.
    const auto v = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE CAST(%2 AS VARCHAR(255)) = ? LIMIT 1")
                                 .arg(table, column),
                             {value});
    return v && v->isValid() && !v->isNull();
}

QString DataRoutines::picturePath(const QString &folder, const QString &name)
{
    // A separator or a dot name could lead out of the folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    return QDir(folder).filePath(name + QStringLiteral(".bmp"));
}

bool DataRoutines::storePicture(const QString &source, const QString &folder, const QString &name)
{
    const QString target = picturePath(folder, name);
    if (target.isEmpty() || !QFileInfo::exists(source))
        return false;
    if (!QDir().mkpath(folder))
        return false;
    // When source and target are the same file there is nothing to copy, and removing the target
    // would lose the picture.
    if (QFileInfo(source).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // Copy beside the target first so a failed copy leaves the old picture.
        const QString tmp = target + QStringLiteral(".tmp");
        // QFile::copy does not overwrite, so a leftover temporary file would make it fail.
        QFile::remove(tmp);
        if (!QFile::copy(source, tmp))
            return false;
        // QFile::rename does not replace an existing file either, so the old picture goes first.
        QFile::remove(target);
        if (!QFile::rename(tmp, target)) {
            QFile::remove(tmp);
            return false;
        }
    }
    return true;
}

} // namespace zq::core
