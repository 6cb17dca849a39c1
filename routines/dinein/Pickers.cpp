/*
 * Runs the queries behind the employee, client and surname pickers and copies the results into
 * plain lists and maps. The employee and client queries select whole tables, so their columns are
 * discovered from the result record, filtered for private ones and renamed to the schema's
 * spelling by canonical. Surnames are loaded once into a list that filter then searches in memory,
 * while rebuildInitials reloads them and writes PY back through Pinyin.
 */
#include "Pickers.h"

#include "Db.h"
#include "Pinyin.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::dinein {

namespace {

// Callers may pass a null error; the text is then dropped and only their return value tells of the
// failure.
void keepError(Db &db, QString *error)
{
    if (error)
        *error = db.lastError();
}

// The column name as the schema spells it (PostgreSQL hands them back in lower case).
QString canonical(const QString &f, const QStringList &known)
{
    // With "Aut_ID" in known, "aut_id" comes back as "Aut_ID"; a name not in the list keeps the
    // driver's spelling.
    for (const QString &k : known)
        if (k.compare(f, Qt::CaseInsensitive) == 0)
            return k;
    return f;
}

} // namespace

std::optional<QList<QVariantMap>> EmployeePicks::activeEmployees(Db &db, QString *error)
{
    // Columns that must be found under their schema spelling on every driver belong in this list.
    static const QStringList known{
        QStringLiteral("Aut_ID"), QStringLiteral("E_ID"), QStringLiteral("E_Name"), QStringLiteral("Sex"),
        QStringLiteral("isManger"), QStringLiteral("isServer"), QStringLiteral("isCS"), QStringLiteral("isStop"),
        QStringLiteral("DepName"), QStringLiteral("B_DepartMentChuPinAut_ID"), QStringLiteral("Tel")};
    QSqlQuery q = db.newQuery();
    // Employees without a department row are left out (inner join).
    if (!db.exec(QStringLiteral("SELECT E.*, M.DepName FROM B_Employee E INNER JOIN B_Department M "
                                "ON E.B_DepartMentChuPinAut_ID = M.Aut_ID WHERE E.isStop = 0 "
                                "ORDER BY E.E_ID, E.Aut_ID"),
                 {}, &q)) {
        keepError(db, error);
        return std::nullopt;
    }
    QList<QVariantMap> out;
    while (q.next()) {
        QVariantMap row;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const QString f = rec.fieldName(i);
            // Fingerprint templates and passwords stay out of the picker's rows.
            const QString lf = f.toLower();
            // The test runs on the lower-cased name, so it holds for either spelling; the prefix
            // drops every column that starts with "hand".
            if (lf == QLatin1String("pwd") || lf.startsWith(QLatin1String("hand")))
                continue;
            const QString name = canonical(f, known);
            if (known.contains(name))
                row.insert(name, q.value(i));
            // A column outside known is stored here under the driver's name. A known one is
            // already in the row, but gets a second key when the driver spells it differently:
            // "e_id" gives both "E_ID" and "e_id", while "E_ID" gives one.
            if (!row.contains(f))
                row.insert(f, q.value(i));
        }
        out << row;
    }
    return out;
}

QStringList EmployeePicks::departmentNames(Db &db)
{
    QStringList out;
    QSqlQuery q = db.newQuery();
    if (db.exec(QStringLiteral("SELECT DepName FROM B_Department ORDER BY DepID"), {}, &q))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

std::optional<ClientList> ClientPicks::clients(Db &db, int kind, QString *error)
{
    static const QStringList known{
        QStringLiteral("Aut_ID"), QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("aName"),
        QStringLiteral("Tel"), QStringLiteral("Mobile"), QStringLiteral("CarNo"), QStringLiteral("LinkMan"),
        QStringLiteral("iType"), QStringLiteral("MName"), QStringLiteral("Sex"), QStringLiteral("ZW"),
        QStringLiteral("B_ClientAut_ID")};
    // The picture and the card password stay out of the lists.
    auto hidden = [](const QString &f) {
        const QString l = f.toLower();
        return l == QLatin1String("photoimg") || l == QLatin1String("cardpwd");
    };
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT * FROM B_Client WHERE iType = ? ORDER BY C_ID, Aut_ID"), {kind}, &q)) {
        keepError(db, error);
        return std::nullopt;
    }
    ClientList out;
    // The record is read before the first next(), so the columns are filled even when no client of
    // this kind exists.
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        if (!hidden(rec.fieldName(i)))
            out.columns << canonical(rec.fieldName(i), known);
    while (q.next()) {
        QVariantMap row;
        // Uses the same filter and naming as the columns above, so each entry of out.columns is a
        // key in every row.
        for (int i = 0; i < rec.count(); ++i)
            if (!hidden(rec.fieldName(i)))
                row.insert(canonical(rec.fieldName(i), known), q.value(i));
        out.rows << row;
    }
    return out;
}

QList<GroupMember> ClientPicks::groupMembers(Db &db, const QVariant &groupId)
{
    QList<GroupMember> out;
    // A database without this table gives an empty list here instead of a failing query.
    if (!db.tableExists(QStringLiteral("B_ClientList")))
        return out;
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID, MName, Sex, CarNo, Tel, ZW FROM B_ClientList "
                                "WHERE B_ClientAut_ID = ? ORDER BY Aut_ID"),
                 {groupId}, &q))
        return out;
    while (q.next())
        out << GroupMember{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    return out;
}

bool Surnames::load(Db &db, QList<Surname> &out, QString *error)
{
    // Cleared before the query, so after a failure the caller holds an empty list and not the old
    // rows.
    out.clear();
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID, X, PY FROM B_XSName ORDER BY uTime DESC, Aut_ID"), {}, &q)) {
        keepError(db, error);
        return false;
    }
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

QList<Surname> Surnames::filter(const QList<Surname> &all, const QString &typed)
{
    const QString key = typed.trimmed();
    if (key.isEmpty())
        return all;
    QList<Surname> out;
    // The whole PY must match, not just its start: " ou " finds "OU", but "o" does not.
    for (const Surname &s : all)
        if (s.PY.compare(key, Qt::CaseInsensitive) == 0)
            out.append(s);
    return out;
}

int Surnames::rebuildInitials(Db &db, const std::function<void()> &between, QString *error)
{
    QList<Surname> all;
    // The full list is in memory before the first update, so no open result is being read while
    // its table changes.
    if (!load(db, all, error))
        return -1;
    int saved = 0;
    for (const Surname &s : all) {
        // No transaction is opened here: if the third row fails, the result is -1 although two
        // updates have already run.
        if (!db.exec(QStringLiteral("UPDATE B_XSName SET PY = ? WHERE Aut_ID = ?"),
                     {Pinyin::initials(s.X), s.autId})) {
            keepError(db, error);
            return -1;
        }
        ++saved;
        // Called after each saved row, the last one included, so three rows give three calls.
        if (between)
            between();
    }
    return saved;
}

} // namespace zq::dinein
