/*
 * Keeps the rows of B_MPrint and the template files of a tag's folder together, and reads the
 * printing modules from B_Model. File paths are made by plain concatenation, so a folder passed to
 * addFormat or removeFormat must end in '/', as the one from formatFolder does. Database failures
 * pass through fail, which stores the message in m_error; syncWithFolder also puts its own folder
 * errors there. Success does not clear m_error, so it has meaning only right after a failure.
 */
#include "PrintCatalog.h"

#include "AppPaths.h"
#include "Db.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>

#include <filesystem>

namespace zq::core {

namespace {
// Starts with a blank so that it can follow a table name directly. The tag must be the first bound
// value; further conditions are added with AND.
const QString kTagWhere = QStringLiteral(" WHERE CAST(Tag AS VARCHAR(20)) = ?");
} // namespace

PrintCatalog::PrintCatalog(Db &db) : m_db(db)
{
}

// The constant false lets callers write "return fail()" or "|| fail()" behind a failed call.
bool PrintCatalog::fail()
{
    m_error = m_db.lastError();
    return false;
}

QString PrintCatalog::formatFolder(const QString &tagText)
{
    if (!isSafeFileName(tagText))
        return QString();
    return zq::appFile(QStringLiteral("rep/") + tagText) + QLatin1Char('/');
}

bool PrintCatalog::isSafeFileName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The backslash is refused on every platform, and a zero character because it would end the
    // path early in system calls. Dots inside a name are fine: "a..b.rmf" passes.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    return true;
}

std::optional<QString> PrintCatalog::defaultTemplateFile(int tag, QString *error)
{
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT FileName FROM B_MPrint") + kTagWhere
                       + QStringLiteral(" AND isDefault = 1 ORDER BY Aut_ID"),
                   {QString::number(tag)}, &q)) {
        fail();
        if (error)
            *error = m_error;
        return std::nullopt;
    }
    // Having no default leaves *error untouched, so a caller must pass in an empty string to tell
    // this from a database error.
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool PrintCatalog::syncWithFolder(const QString &tagText, const QString &folder, QString *lastAdded)
{
    // A folder that cannot be listed would read as empty and delete every row
    // of the tag, the shipped formats included: leave the catalogue alone.
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec) {
        m_error = QStringLiteral("cannot read the format folder %1: %2").arg(folder, QString::fromStdString(ec.message()));
        return false;
    }
    QStringList files;
    // When increment fails, the iterator becomes the end iterator and the loop stops without
    // another pass. The check of ec after the loop is therefore what catches a listing broken off
    // halfway, which would make existing files look deleted.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        // A separate code keeps the type check from overwriting ec, which stands for the listing
        // itself. Subfolders are not formats and are left out.
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files << QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
    }
    if (ec) {
        m_error = QStringLiteral("cannot read the format folder %1: %2").arg(folder, QString::fromStdString(ec.message()));
        return false;
    }
    // Directory order is unspecified; sorting makes the order of the new rows, and so *lastAdded,
    // predictable.
    files.sort();
    const QSet<QString> fileSet(files.cbegin(), files.cend());

    zq::Transaction tx(m_db);
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, FileName FROM B_MPrint") + kTagWhere, {tagText}, &q))
        return fail();
    QSet<QString> listed;
    QList<int> orphans;
    // With files a.rmf and b.rmf and rows b.rmf and c.rmf, the row of c.rmf becomes an orphan,
    // a.rmf is inserted further down and b.rmf keeps its row and title.
    while (q.next()) {
        const QString name = q.value(1).toString();
        listed.insert(name);
        if (!fileSet.contains(name))
            orphans << q.value(0).toInt();
    }
    q.finish();
    // Files copied in by hand are listed under their own name.
    for (const QString &name : files) {
        if (listed.contains(name))
            continue;
        if (!m_db.exec(QStringLiteral("INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys) "
                                      "VALUES (?, ?, ?, 0, 0)"),
                       {name, name, tagText.toInt()}))
            return fail();
        // Set before the commit, so the name counts only when the method returns true.
        if (lastAdded)
            *lastAdded = name;
    }
    for (int id : std::as_const(orphans))
        if (!m_db.exec(QStringLiteral("DELETE FROM B_MPrint WHERE Aut_ID = ?"), {id}))
            return fail();
    return tx.commit() || fail();
}

bool PrintCatalog::formats(const QString &tagText, QList<PrintFormat> *rows)
{
    rows->clear();
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, FileName, FileTitle, isDefault, isSys FROM B_MPrint") + kTagWhere
                       + QStringLiteral(" ORDER BY Aut_ID"),
                   {tagText}, &q))
        return fail();
    while (q.next())
        rows->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt() != 0,
                      q.value(4).toInt() != 0});
    return true;
}

bool PrintCatalog::setTitle(int id, const QString &title)
{
    return m_db.exec(QStringLiteral("UPDATE B_MPrint SET FileTitle = ? WHERE Aut_ID = ?"), {title, id}) || fail();
}

bool PrintCatalog::setDefault(int id, bool isDefault)
{
    // Other rows of the tag keep their flag. If rows 3 and 7 are both defaults,
    // defaultTemplateFile takes row 3.
    return m_db.exec(QStringLiteral("UPDATE B_MPrint SET isDefault = ? WHERE Aut_ID = ?"), {isDefault ? 1 : 0, id})
        || fail();
}

PrintCatalog::Added PrintCatalog::addFormat(const QString &tagText, const QString &folder, const QString &title,
                                            const std::function<bool(const QString &, QString *)> &writeFile)
{
    Added out;
    auto dbError = [&] {
        fail();
        out.outcome = Added::Outcome::DatabaseError;
        out.error = m_error;
        return out;
    };
    zq::Transaction tx(m_db);
    // The file name contains the Aut_ID, which exists only after the insert. The row therefore
    // starts with an empty name and gets its real one from the update below.
    const std::optional<QVariant> newId =
        m_db.scalar(QStringLiteral("INSERT INTO B_MPrint (FileName, FileTitle, Tag, isDefault, isSys) "
                                   "VALUES ('', ?, ?, 0, 0) RETURNING Aut_ID"),
                    {title.trimmed(), tagText.toInt()});
    if (!newId || newId->isNull())
        return dbError();
    out.id = newId->toInt();
    out.fileName = tagText + QString::number(out.id) + QStringLiteral(".rmf");
    if (!m_db.exec(QStringLiteral("UPDATE B_MPrint SET FileName = ? WHERE Aut_ID = ?"), {out.fileName, out.id}))
        return dbError();
    // Written inside the transaction: no row without its file.
    if (!writeFile(folder + out.fileName, &out.error)) {
        // The transaction is left uncommitted here. id and fileName stay filled in the result, so
        // callers must go by outcome.
        out.outcome = Added::Outcome::FileError;
        return out;
    }
    if (!tx.commit()) {
        // The database cannot undo a written file, so it is removed by hand.
        QFile::remove(folder + out.fileName);
        return dbError();
    }
    out.outcome = Added::Outcome::Added;
    return out;
}

PrintCatalog::Removal PrintCatalog::removeFormat(const QString &folder, int id, const QString &fileName)
{
    // Must come before the name is joined to the folder. The deletion that follows also fails for
    // a file that is already gone; such a row stays until syncWithFolder drops it.
    if (!isSafeFileName(fileName))
        return Removal::UnsafeName;
    // A file that cannot be deleted keeps its row.
    if (!QFile::remove(folder + fileName))
        return Removal::FileKept;
    // The file is already deleted at this point. If this statement fails, the row remains without
    // a file until the next syncWithFolder.
    if (!m_db.exec(QStringLiteral("DELETE FROM B_MPrint WHERE Aut_ID = ?"), {id})) {
        fail();
        return Removal::DatabaseError;
    }
    return Removal::Removed;
}

bool PrintCatalog::printModules(const QString &moduleFilter, QList<PrintModule> *modules)
{
    modules->clear();
    QString sql = QStringLiteral("SELECT iNode, BMName, iParentNode FROM B_Model WHERE isPrint = 1");
    // The filter enters the statement as SQL text, not as a bound value, so it has to come from
    // the program. AND binds tighter than OR, so a filter with an outer OR needs its own
    // parentheses.
    if (!moduleFilter.trimmed().isEmpty())
        sql += QStringLiteral(" AND ") + moduleFilter;
    sql += QStringLiteral(" ORDER BY iParentNode, iNode");
    QSqlQuery q;
    if (!m_db.exec(sql, {}, &q))
        return fail();
    while (q.next())
        modules->append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    return true;
}

} // namespace zq::core
