/*
 * Loads, edits and deletes B_Client rows together with their persons (B_ClientList) and agreements
 * (B_ClientXY), and binds cards and card passwords. List reads go through readRows, which converts
 * each value by its column name with fromDb; save converts the other way with toDb. save, remove
 * and bindCard open a transaction, take the client table with lockClients, check, write and commit
 * in that order, because a check made before the lock could be outdated by the time of the write.
 * Refusals and database errors come back as a ClientResult with a message number, while failed
 * reads give nullopt. The search and match functions work on rows already loaded and run no SQL.
 */
#include "ClientFile.h"

#include "CardRoutines.h"
#include "Dates.h"
#include "Db.h"
#include "Dialect.h"
#include "Money.h"
#include "Passwords.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace zq::members {

namespace {

// Membership here decides the conversion in both fromDb and toDb. The set is keyed by bare column
// name and serves B_Client and B_ClientXY alike, so a name has to mean the same type in each table
// that is read through readRows.
const QSet<QString> &moneyColumns()
{
    static const QSet<QString> s{QStringLiteral("GZMoney"), QStringLiteral("GZTotal"), QStringLiteral("RecordTotal"),
                                 QStringLiteral("XFTotal"), QStringLiteral("YMoney"), QStringLiteral("Pdiscount"),
                                 QStringLiteral("Zdiscount")};
    return s;
}

// Day-only columns. ZhXFDate is left out because it keeps its time of day and has its own branch
// in fromDb.
const QSet<QString> &dateColumns()
{
    static const QSet<QString> s{QStringLiteral("BirthDate"), QStringLiteral("dqDate")};
    return s;
}

// Whole-number columns of the three tables read here, flags and row references included. A numeric
// column missing from this set falls through to the text branch and reaches the window as a
// string.
const QSet<QString> &integerColumns()
{
    static const QSet<QString> s{QStringLiteral("Aut_ID"),  QStringLiteral("iType"),   QStringLiteral("ZAut_ID"),
                                 QStringLiteral("LAut_ID"), QStringLiteral("VAut_ID"), QStringLiteral("B_EmployeeAut_ID"),
                                 QStringLiteral("isYJ"),    QStringLiteral("isGZ"),    QStringLiteral("disFAAut_ID"),
                                 QStringLiteral("isCZ"),    QStringLiteral("isTime"),  QStringLiteral("Times"),
                                 QStringLiteral("UseTime"), QStringLiteral("isShenHe"), QStringLiteral("CAut_ID"),
                                 QStringLiteral("AAut_ID"), QStringLiteral("TAut_ID"), QStringLiteral("isDate"),
                                 QStringLiteral("B_ClientAut_ID")};
    return s;
}

// A value as the window holds it: money as exact text, dates as QDate.
QVariant fromDb(const QString &column, const QVariant &v)
{
    if (moneyColumns().contains(column))
        return Money::fromDb(v).toString();
    if (dateColumns().contains(column))
        return v.isNull() ? QVariant() : QVariant(dates::dateFromDb(v));
    // Read as a full date-time. toDb has no matching branch, and needs none for save, since the
    // column is not in editableColumns.
    if (column == QLatin1String("ZhXFDate"))
        return v.isNull() ? QVariant() : QVariant(dates::fromDb(v));
    // NULL stays an invalid QVariant, so a reference that was never set can be told from a stored
    // 0.
    if (integerColumns().contains(column))
        return v.isNull() ? QVariant() : QVariant(v.toLongLong());
    // Everything else becomes text, NULL included, so the window gets a string variant for such
    // columns and not an invalid one.
    return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
}

// A value as it is bound: money exact, dates through the date helpers, an
// empty look-up as NULL.
QVariant toDb(const QString &column, const QVariant &v)
{
    if (moneyColumns().contains(column)) {
        // Text that does not parse is bound as a default Money and raises no error here; save does
        // not report it either.
        const auto m = Money::parse(v.toString().trimmed());
        return (m ? *m : Money()).toDb();
    }
    if (dateColumns().contains(column)) {
        const QDate d = v.toDate();
        return d.isValid() ? dates::toDb(d) : QVariant();
    }
    // Empty or non-numeric input gives a NULL typed as LongLong, so clearing a look-up stores NULL
    // and not 0. For example \"12\" binds 12, while \"\" and \"abc\" both bind NULL.
    if (integerColumns().contains(column)) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok && !(v.toString().isEmpty()) ? QVariant(n) : QVariant(QMetaType(QMetaType::LongLong));
    }
    return v.toString();
}

// A rule said no, as opposed to a database failure. row is the index into the caller's list of
// edits, so that the window can point at the offending line; -1 means the refusal concerns no
// particular row.
ClientResult refused(const QString &id, int row = -1)
{
    ClientResult r;
    r.status = ClientResult::Status::Refused;
    r.messageId = id;
    r.row = row;
    return r;
}

// Reads db.lastError() at the moment of the call, so build this result directly after the failing
// statement, before anything else runs on db.
ClientResult dbError(Db &db, const QString &id, const QString &what)
{
    ClientResult r;
    r.status = ClientResult::Status::DbError;
    r.messageId = id;
    r.error = what + QStringLiteral(": ") + db.lastError();
    return r;
}

// Table, columns and where are spliced into the SQL as text, so they have to be constants from
// this code; values from outside go into params. Ordering by Aut_ID gives a stable list, which
// openPage relies on when it picks the first row.
std::optional<QList<QVariantMap>> readRows(Db &db, const QString &table, const QStringList &columns,
                                           const QString &where, const QVariantList &params, QString *error)
{
    QList<QVariantMap> out;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY Aut_ID").arg(columns.join(QStringLiteral(", ")), table, where);
    if (!db.eachRow(sql, params, [&](const QSqlQuery &q) {
            QVariantMap row;
            // Columns are read by position, so q.value(i) belongs to columns[i] only because the
            // SELECT list was joined from that same list.
            for (int i = 0; i < columns.size(); ++i)
                row.insert(columns[i], fromDb(columns[i], q.value(i)));
            out << row;
        })) {
        if (error)
            *error = table + QStringLiteral(": ") + db.lastError();
        // Rows collected before the failure are dropped; a caller gets the complete list or
        // nothing.
        return std::nullopt;
    }
    return out;
}

// Takes the client table against other writers until the transaction ends
// (SQLite: the write transaction already holds the file), so that a code or
// card checked free stays free until written.
bool lockClients(Db &db)
{
    // An empty statement from the dialect means that no extra lock is needed, and counts as
    // success. Call this with a transaction open, before the first check whose result must still
    // hold at the write.
    const QString lock = db.dialect().lockAgainstWrites(QStringLiteral("B_Client"));
    return lock.isEmpty() || db.execRaw(lock);
}

bool containsText(const QVariant &value, const QString &text)
{
    // A NULL or missing value turns into empty text, which contains no non-empty search text, so
    // such a row fails the match.
    return value.toString().contains(text, Qt::CaseInsensitive);
}

// The order matters: savePersons binds its values in this order against column lists written out
// by hand in its INSERT and UPDATE. Change all three together.
const QStringList &personColumns()
{
    static const QStringList c{QStringLiteral("MName"), QStringLiteral("Sex"), QStringLiteral("ZW"),
                               QStringLiteral("CarNo"), QStringLiteral("Tel")};
    return c;
}

} // namespace

// Columns fetched for a client list. photoimg is left out and fetched for one client at a time by
// photo, and CardPWD is not handed to the window at all. A column added here also needs an entry
// in the type sets above unless it is text.
const QStringList &ClientFile::listColumns()
{
    static const QStringList c{
        QStringLiteral("Aut_ID"),      QStringLiteral("C_ID"),        QStringLiteral("C_Name"),
        QStringLiteral("iType"),       QStringLiteral("aName"),       QStringLiteral("Sex"),
        QStringLiteral("LinkMan"),     QStringLiteral("ZAut_ID"),     QStringLiteral("CarNo"),
        QStringLiteral("Addr"),        QStringLiteral("PostCode"),    QStringLiteral("Tel"),
        QStringLiteral("Mobile"),      QStringLiteral("LAut_ID"),     QStringLiteral("xgtz"),
        QStringLiteral("Remark"),      QStringLiteral("BirthDate"),   QStringLiteral("Company"),
        QStringLiteral("Pro"),         QStringLiteral("VAut_ID"),     QStringLiteral("B_EmployeeAut_ID"),
        QStringLiteral("isYJ"),        QStringLiteral("isGZ"),        QStringLiteral("GZMoney"),
        QStringLiteral("GZTotal"),     QStringLiteral("disFAAut_ID"), QStringLiteral("UseState"),
        QStringLiteral("RecordTotal"), QStringLiteral("XFTotal"),     QStringLiteral("ZhXFDate"),
        QStringLiteral("isCZ"),        QStringLiteral("YMoney"),      QStringLiteral("dqDate"),
        QStringLiteral("isTime"),      QStringLiteral("Times"),       QStringLiteral("UseTime"),
        QStringLiteral("CCIP"),        QStringLiteral("isShenHe"),    QStringLiteral("CAut_ID"),
        QStringLiteral("AAut_ID")};
    return c;
}

// The whitelist for save: a key outside it is skipped without an error. Listed but not editable
// are the row id, the running figures such as GZTotal, XFTotal and UseTime, and isShenHe, which
// bindCard and setCardPassword set instead.
const QStringList &ClientFile::editableColumns()
{
    static const QStringList c{
        QStringLiteral("C_ID"),     QStringLiteral("C_Name"),  QStringLiteral("iType"),      QStringLiteral("aName"),
        QStringLiteral("Sex"),      QStringLiteral("LinkMan"), QStringLiteral("ZAut_ID"),    QStringLiteral("CarNo"),
        QStringLiteral("Addr"),     QStringLiteral("PostCode"), QStringLiteral("Tel"),       QStringLiteral("Mobile"),
        QStringLiteral("LAut_ID"),  QStringLiteral("xgtz"),    QStringLiteral("Remark"),     QStringLiteral("BirthDate"),
        QStringLiteral("Company"),  QStringLiteral("Pro"),     QStringLiteral("VAut_ID"),    QStringLiteral("B_EmployeeAut_ID"),
        QStringLiteral("isYJ"),     QStringLiteral("isGZ"),    QStringLiteral("GZMoney"),    QStringLiteral("disFAAut_ID"),
        QStringLiteral("UseState"), QStringLiteral("isCZ"),    QStringLiteral("dqDate"),     QStringLiteral("isTime"),
        QStringLiteral("Times"),    QStringLiteral("CCIP")};
    return c;
}

// The position of a column is its meaning: matchesSearch pairs the first typed text with the first
// column, and so on. Reordering a list here therefore needs the same change in the window that
// supplies the texts.
QStringList ClientFile::searchColumns(ClientKind kind)
{
    switch (kind) {
    case ClientKind::Member:
        return {QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Mobile"), QStringLiteral("Tel"),
                QStringLiteral("CarNo")};
    case ClientKind::Guest:
        return {QStringLiteral("C_Name"), QStringLiteral("aName"), QStringLiteral("Mobile"), QStringLiteral("Tel"),
                QStringLiteral("CarNo")};
    case ClientKind::Group:
        return {QStringLiteral("C_Name"), QStringLiteral("aName"), QStringLiteral("LinkMan"), QStringLiteral("Tel"),
                QStringLiteral("CarNo")};
    }
    // Reached only by a value outside the three kinds. With no columns to compare, matchesSearch
    // then accepts every row.
    return {};
}

std::optional<QList<QVariantMap>> ClientFile::clients(Db &db, ClientKind kind, QString *error)
{
    // The enum's numeric value is what iType stores, so renumbering ClientKind would change which
    // stored rows belong to which list.
    return readRows(db, QStringLiteral("B_Client"), listColumns(), QStringLiteral("iType = ?"), {int(kind)}, error);
}

// nullopt means that the query failed. A client whose photoimg is NULL gives an empty byte array,
// so callers can tell having no picture from an error.
std::optional<QByteArray> ClientFile::photo(Db &db, qint64 clientId, QString *error)
{
    const auto v = db.scalar(QStringLiteral("SELECT photoimg FROM B_Client WHERE Aut_ID = ?"), {clientId});
    if (!v) {
        if (error)
            *error = QStringLiteral("B_Client: ") + db.lastError();
        return std::nullopt;
    }
    return v->toByteArray();
}

ClientResult ClientFile::setPhoto(Db &db, qint64 clientId, const QByteArray &image)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("UPDATE B_Client SET photoimg = ? WHERE Aut_ID = ?"), {image, clientId}, &q))
        return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
    // An UPDATE that matches nothing is not an SQL error, so the count is what reveals a client
    // that no longer exists. The message number is the same as for a database failure; the status
    // tells them apart.
    if (q.numRowsAffected() != 1)
        return refused(QStringLiteral("1030"));
    ClientResult r;
    r.messageId = QStringLiteral("1029");
    return r;
}

// Bundles what a window needs on opening: the list, plus the photo and agreements of its first
// row, which is the one with the lowest Aut_ID. With no clients those two stay empty. If one of
// the reads fails, the whole page is given up.
std::optional<ClientFile::Page> ClientFile::openPage(Db &db, ClientKind kind, QString *error)
{
    Page page;
    auto rows = clients(db, kind, error);
    if (!rows)
        return std::nullopt;
    page.rows = std::move(*rows);
    if (!page.rows.isEmpty()) {
        const qint64 first = page.rows.first().value(QStringLiteral("Aut_ID")).toLongLong();
        auto img = photo(db, first, error);
        if (!img)
            return std::nullopt;
        page.photo = *img;
        auto xy = agreements(db, first, error);
        if (!xy)
            return std::nullopt;
        page.agreements = *xy;
    }
    return page;
}

std::optional<qint64> ClientFile::cardHolder(Db &db, const QString &text, qint64 exceptId, QString *error)
{
    // MIN gives one row even when nothing matches, so NULL means a free card and becomes 0, while
    // nullopt is left to mean a failed query. If several clients match, the lowest Aut_ID is
    // returned. Excluding blank CCIP values keeps clients without a card from being taken for
    // holders.
    const auto v = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM B_Client WHERE LOWER(CCIP) = LOWER(?) AND CCIP <> ''"
                                            " AND Aut_ID <> ?"),
                             {text, exceptId});
    if (!v) {
        if (error)
            *error = QStringLiteral("B_Client: ") + db.lastError();
        return std::nullopt;
    }
    return v->isNull() ? 0 : v->toLongLong();
}

// Saves the whole batch or nothing, in four passes: work out the final code, name and card of each
// row, check them against each other and the stored clients, park old unique values, then write.
// An edit with id 0 is a new client, and any other id must exist. Ids in the result follow the
// order of edits.
ClientResult ClientFile::save(Db &db, const QList<ClientEdit> &edits)
{
    // What the rows will hold: the pending values over the stored ones.
    struct Planned {
        QString code, name, card;
        // Only changed values are checked for duplicates, so a clash already stored between two
        // clients does not block an edit to, say, a phone number.
        bool codeChanged = false, cardChanged = false;
    };
    QList<Planned> planned;
    // Opened before the first read, so that the stored values collected below cannot be changed by
    // another writer before the UPDATE.
    Transaction tx(db);
    if (!tx.isActive() || !lockClients(db))
        return dbError(db, QStringLiteral("1030"), QStringLiteral("begin"));
    for (int i = 0; i < edits.size(); ++i) {
        const ClientEdit &e = edits[i];
        Planned p;
        QString storedCode;
        if (e.id) {
            const auto row = db.firstRow(QStringLiteral("SELECT C_ID, C_Name, CCIP FROM B_Client WHERE Aut_ID = ?"), {e.id});
            if (!row)
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
            // An empty row means that the query worked but found no client, unlike the failed
            // query above.
            if (row->isEmpty())
                return refused(QStringLiteral("1030"), i);   // deleted by another station
            storedCode = row->value(0).toString();
            p.code = storedCode;
            p.name = row->value(1).toString();
            p.card = row->value(2).toString();
        }
        if (e.values.contains(QStringLiteral("C_ID")))
            p.code = e.values.value(QStringLiteral("C_ID")).toString().trimmed();
        if (e.values.contains(QStringLiteral("C_Name")))
            p.name = e.values.value(QStringLiteral("C_Name")).toString().trimmed();
        if (e.values.contains(QStringLiteral("CCIP"))) {
            const QString card = e.values.value(QStringLiteral("CCIP")).toString().trimmed();
            // Compare before p.card is overwritten, since it still holds the stored card here. A
            // change of letter case alone does not count, in line with the LOWER comparison used
            // for duplicates. For a new client a supplied card always counts as changed.
            p.cardChanged = card.compare(p.card, Qt::CaseInsensitive) != 0 || !e.id;
            p.card = card;
        }
        // Unlike cards, codes are compared with case, and sending the stored code back unchanged
        // is not a change.
        p.codeChanged = !e.id || p.code != storedCode;
        // The test is on the final value, so an existing client whose stored code is blank is
        // refused even when the edit does not mention C_ID. The name is treated the same way.
        if (p.code.isEmpty())
            return refused(QStringLiteral("1169"), i);
        if (p.name.isEmpty())
            return refused(QStringLiteral("1170"), i);
        // P_VIPMoney refers to a client by code and not by Aut_ID, so a rename would cut its rows
        // off from the client. The old code is therefore looked up, and one matching row is enough
        // to refuse.
        if (e.id && p.codeChanged) {
            const auto ledger = db.scalar(QStringLiteral("SELECT COUNT(*) FROM P_VIPMoney WHERE VIP = ?"), {storedCode});
            if (!ledger)
                return dbError(db, QStringLiteral("1030"), QStringLiteral("P_VIPMoney"));
            if (ledger->toLongLong() > 0)
                return refused(QStringLiteral("1660"), i);
        }
        planned << p;
    }
    // Codes and cards against each other and against the stored clients.
    for (int i = 0; i < planned.size(); ++i) {
        const Planned &p = planned[i];
        // Looking only at earlier rows tests each pair once and reports the later row of a clash.
        // It is enough that either row changed the value.
        for (int j = 0; j < i; ++j) {
            if (planned[j].code == p.code && (p.codeChanged || planned[j].codeChanged))
                return refused(QStringLiteral("1182"), i);
            if (!p.card.isEmpty() && planned[j].card.compare(p.card, Qt::CaseInsensitive) == 0
                && (p.cardChanged || planned[j].cardChanged))
                return refused(QStringLiteral("1173"), i);
        }
        // Ids of all stored clients in the batch, left out of the table lookup because their rows
        // may be about to give up the value. If client 5 hands code A to client 9, the stored A on
        // 5 must not count against 9.
        QVariantList others;
        for (const ClientEdit &e : edits)
            if (e.id)
                others << e.id;
        // Pending rows are judged by their pending values, so other stored rows only.
        QString notPending = QStringLiteral("0");
        for (int k = 0; k < others.size(); ++k)
            notPending += QStringLiteral(", ?");
        if (p.codeChanged) {
            const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client WHERE C_ID = ? AND Aut_ID NOT IN (%1)")
                                         .arg(notPending),
                                     QVariantList{p.code} + others);
            if (!n)
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
            if (n->toLongLong() > 0)
                return refused(QStringLiteral("1182"), i);
        }
        // An empty card is exempt: many clients may have none, and clearing a card cannot clash.
        if (p.cardChanged && !p.card.isEmpty()) {
            const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client WHERE LOWER(CCIP) = LOWER(?)"
                                                    " AND Aut_ID NOT IN (%1)")
                                         .arg(notPending),
                                     QVariantList{p.card} + others);
            if (!n)
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
            if (n->toLongLong() > 0)
                return refused(QStringLiteral("1173"), i);
        }
    }

    // Codes and card texts are unique at every statement: rows of this batch
    // that change theirs first park them at a value of their own, so that two
    // rows may swap.
    for (const ClientEdit &e : edits) {
        if (!e.id)
            continue;
        // Swap example: client 5 holds A and client 9 holds B. Parking sets them to ~5 and ~9, and
        // the next loop writes B to 5 and A to 9, with no statement meeting a duplicate. Without
        // it, writing B to 5 would clash with 9.
        for (const char *key : {"C_ID", "CCIP"}) {
            const QString col = QLatin1String(key);
            if (!e.values.contains(col))
                continue;
            // Blank and NULL values are left alone, as they occupy nothing. Parking also hits a
            // value that is sent back unchanged, which does no harm because both columns are
            // editable and the next loop writes them again.
            if (!db.exec(QStringLiteral("UPDATE B_Client SET %1 = ? WHERE Aut_ID = ? AND %1 <> ''").arg(col),
                         {QStringLiteral("~%1").arg(e.id), e.id}))
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
        }
    }

    ClientResult result;
    const QStringList &editable = editableColumns();
    for (int i = 0; i < edits.size(); ++i) {
        const ClientEdit &e = edits[i];
        QStringList cols;
        QVariantList params;
        for (auto it = e.values.cbegin(); it != e.values.cend(); ++it) {
            if (!editable.contains(it.key()))
                continue;   // column names come from this list only
            cols << it.key();
            QVariant v = it.value();
            // Trim exactly as the planning pass did; otherwise the stored text could differ from
            // the one checked for duplicates.
            if (it.key() == QLatin1String("C_ID") || it.key() == QLatin1String("C_Name") || it.key() == QLatin1String("CCIP"))
                v = v.toString().trimmed();
            params << toDb(it.key(), v);
        }
        if (!e.id) {
            // CardPWD is not an editable column, so a new client gets its first value here,
            // derived from the trimmed code. Updating an existing client leaves the password
            // untouched, even when the code changes.
            cols << QStringLiteral("CardPWD");
            params << core::CardRoutines::ScramblePassword(planned[i].code, true);
            QStringList marks;
            for (int k = 0; k < cols.size(); ++k)
                marks << QStringLiteral("?");
            QSqlQuery q;
            // RETURNING hands back the new key from the same statement. A statement that succeeds
            // without giving a row is treated as a failure, since the caller needs the id.
            if (!db.exec(QStringLiteral("INSERT INTO B_Client (%1) VALUES (%2) RETURNING Aut_ID")
                             .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                         params, &q)
                || !q.next())
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
            result.ids << q.value(0).toLongLong();
        } else {
            // With no editable column the UPDATE would have an empty SET list and be invalid SQL,
            // so it is skipped; the id is still reported to keep ids in step with edits.
            if (!cols.isEmpty()) {
                QStringList sets;
                for (const QString &c : cols)
                    sets << c + QStringLiteral(" = ?");
                // The id goes last in params because the WHERE placeholder follows those of the
                // SET list.
                if (!db.exec(QStringLiteral("UPDATE B_Client SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))),
                             params << e.id))
                    return dbError(db, QStringLiteral("1030"), QStringLiteral("B_Client"));
            }
            result.ids << e.id;
        }
    }
    if (!tx.commit())
        return dbError(db, QStringLiteral("1030"), QStringLiteral("commit"));
    result.messageId = QStringLiteral("1029");
    return result;
}

// Deletes a client only when no money movements refer to it. Success returns a default
// ClientResult with no message number, and an id that matches no client also ends that way.
ClientResult ClientFile::remove(Db &db, qint64 clientId)
{
    Transaction tx(db);
    if (!tx.isActive() || !lockClients(db))
        return dbError(db, QStringLiteral("1032"), QStringLiteral("begin"));
    // One sum covers both kinds of reference: P_VIPMoney knows the client by code, hence the join,
    // and C_GuaZhang by Aut_ID. Two rows in the first and one in the second give 3, and anything
    // above 0 refuses.
    const auto used = db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM P_VIPMoney m JOIN B_Client c ON m.VIP = c.C_ID"
                                               " WHERE c.Aut_ID = ?) + (SELECT COUNT(*) FROM C_GuaZhang WHERE B_ClientAut_ID = ?)"),
                                {clientId, clientId});
    if (!used)
        return dbError(db, QStringLiteral("1032"), QStringLiteral("B_Client"));
    if (used->toLongLong() > 0)
        return refused(QStringLiteral("1660"));
    // Persons and agreements go before the client they point to, so no statement leaves them
    // without an owner. The || chain stops at the first failure, before commit is reached.
    if (!db.exec(QStringLiteral("DELETE FROM B_ClientList WHERE B_ClientAut_ID = ?"), {clientId})
        || !db.exec(QStringLiteral("DELETE FROM B_ClientXY WHERE CAut_ID = ?"), {clientId})
        || !db.exec(QStringLiteral("DELETE FROM B_Client WHERE Aut_ID = ?"), {clientId}))
        return dbError(db, QStringLiteral("1032"), QStringLiteral("B_Client"));
    if (!tx.commit())
        return dbError(db, QStringLiteral("1032"), QStringLiteral("commit"));
    return {};
}

// Puts one card on one client. With markChecked the same UPDATE also sets isShenHe, so the card
// and the mark cannot be stored separately.
ClientResult ClientFile::bindCard(Db &db, qint64 clientId, const QString &text, bool markChecked)
{
    const QString card = text.trimmed();
    if (card.isEmpty())
        return refused(QStringLiteral("1176"));
    Transaction tx(db);
    if (!tx.isActive() || !lockClients(db))
        return dbError(db, QStringLiteral("1176"), QStringLiteral("begin"));
    QString error;
    // The client itself is excepted, so binding the card it already has succeeds. The lookup runs
    // under the lock taken above, so a free card cannot be taken before the UPDATE.
    const auto holder = cardHolder(db, card, clientId, &error);
    if (!holder)
        return dbError(db, QStringLiteral("1176"), QStringLiteral("B_Client"));
    if (*holder)
        return refused(QStringLiteral("1173"));
    QSqlQuery q;
    if (!db.exec(markChecked ? QStringLiteral("UPDATE B_Client SET CCIP = ?, isShenHe = 1 WHERE Aut_ID = ?")
                             : QStringLiteral("UPDATE B_Client SET CCIP = ? WHERE Aut_ID = ?"),
                 {card, clientId}, &q))
        return dbError(db, QStringLiteral("1176"), QStringLiteral("B_Client"));
    if (q.numRowsAffected() != 1)
        return refused(QStringLiteral("1176"));
    if (!tx.commit())
        return dbError(db, QStringLiteral("1176"), QStringLiteral("commit"));
    ClientResult r;
    r.messageId = QStringLiteral("1175");
    r.ids << clientId;
    return r;
}

// Three outcomes: nullopt for a failed query, an empty map when no client has the code, and a
// filled map otherwise. The code is matched as given, without trimming.
std::optional<QVariantMap> ClientFile::clientByCode(Db &db, const QString &code, QString *error)
{
    const auto row = db.firstRow(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, CCIP FROM B_Client WHERE C_ID = ?"
                                                " ORDER BY Aut_ID LIMIT 1"),
                                 {code});
    if (!row) {
        if (error)
            *error = QStringLiteral("B_Client: ") + db.lastError();
        return std::nullopt;
    }
    QVariantMap out;
    if (!row->isEmpty()) {
        out.insert(QStringLiteral("Aut_ID"), row->value(0).toLongLong());
        out.insert(QStringLiteral("C_ID"), row->value(1).toString());
        out.insert(QStringLiteral("C_Name"), row->value(2).toString());
        out.insert(QStringLiteral("CCIP"), row->value(3).toString());
    }
    return out;
}

// Replaces the password only if the stored one is still checkedStored, the value the caller
// compared against. If another station changed it in between, no row matches and the result is
// false. An empty new password, a failed hash and a database error also give false, so the caller
// cannot tell the cause from the result.
bool ClientFile::setCardPassword(Db &db, qint64 clientId, const QString &checkedStored, const QString &newPassword)
{
    if (newPassword.isEmpty())
        return false;
    const QString hashed = passwords::hash(newPassword);
    if (hashed.isEmpty())
        return false;
    QSqlQuery q;
    // COALESCE lets a client whose CardPWD is NULL match an empty checkedStored; a plain
    // comparison with NULL would match no row.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = ?, isShenHe = 1 WHERE Aut_ID = ? AND COALESCE(CardPWD, '') = ?"),
                 {hashed, clientId, checkedStored}, &q))
        return false;
    return q.numRowsAffected() == 1;
}

bool ClientFile::matchesSearch(const QVariantMap &row, ClientKind kind, const QStringList &texts)
{
    const QStringList cols = searchColumns(kind);
    // Texts and columns are paired by position, and all non-blank texts must match. For members,
    // the texts \"12\", \"\" and \"138\" keep rows whose C_ID contains 12 and whose Mobile
    // contains 138. Surplus texts are ignored, and missing ones do not filter.
    for (int i = 0; i < cols.size() && i < texts.size(); ++i) {
        const QString t = texts[i].trimmed();
        if (!t.isEmpty() && !containsText(row.value(cols[i]), t))
            return false;
    }
    return true;
}

bool ClientFile::matchesUseState(const QVariantMap &row, const QString &useState)
{
    // An empty state means no filter. Otherwise the match is exact and case-sensitive, unlike the
    // text search.
    return useState.isEmpty() || row.value(QStringLiteral("UseState")).toString() == useState;
}

int ClientFile::findByCard(const QList<QVariantMap> &rows, const QString &text)
{
    const QString t = text.trimmed();
    // Without this, blank input would equal the blank card of the first client that has none and
    // select that client.
    if (t.isEmpty())
        return -1;
    // Returns an index into rows, not an Aut_ID, so it is valid only as long as that list is not
    // reordered or reloaded.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].value(QStringLiteral("CCIP")).toString().trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QList<QVariantMap>> ClientFile::persons(Db &db, qint64 groupId, QString *error)
{
    return readRows(db, QStringLiteral("B_ClientList"), QStringList{QStringLiteral("Aut_ID"), QStringLiteral("B_ClientAut_ID")} + personColumns(),
                    QStringLiteral("B_ClientAut_ID = ?"), {groupId}, error);
}

// Applies the deletions and then the edits of one group's person list in a single transaction. It
// takes no client lock because nothing here is checked for uniqueness.
ClientResult ClientFile::savePersons(Db &db, qint64 groupId, const QList<PersonEdit> &edits, const QList<qint64> &deleted)
{
    if (groupId <= 0)
        return refused(QStringLiteral("1061"));
    Transaction tx(db);
    if (!tx.isActive())
        return dbError(db, QStringLiteral("1030"), QStringLiteral("begin"));
    // Requiring the group as well as the row id means that an id belonging to another group
    // deletes nothing.
    for (qint64 id : deleted)
        if (!db.exec(QStringLiteral("DELETE FROM B_ClientList WHERE Aut_ID = ? AND B_ClientAut_ID = ?"), {id, groupId}))
            return dbError(db, QStringLiteral("1030"), QStringLiteral("B_ClientList"));
    ClientResult result;
    for (const PersonEdit &e : edits) {
        QVariantList params;
        // Every column is bound for each person, so a key left out of values clears its column.
        // save differs here, as it writes only the columns it was given.
        for (const QString &c : personColumns())
            params << e.values.value(c).toString().trimmed();
        if (!e.id) {
            QSqlQuery q;
            if (!db.exec(QStringLiteral("INSERT INTO B_ClientList (B_ClientAut_ID, MName, Sex, ZW, CarNo, Tel)"
                                        " VALUES (?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                         QVariantList{groupId} + params, &q)
                || !q.next())
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_ClientList"));
            result.ids << q.value(0).toLongLong();
        } else {
            if (!db.exec(QStringLiteral("UPDATE B_ClientList SET MName = ?, Sex = ?, ZW = ?, CarNo = ?, Tel = ?"
                                        " WHERE Aut_ID = ? AND B_ClientAut_ID = ?"),
                         params << e.id << groupId))
                return dbError(db, QStringLiteral("1030"), QStringLiteral("B_ClientList"));
            result.ids << e.id;
        }
    }
    if (!tx.commit())
        return dbError(db, QStringLiteral("1030"), QStringLiteral("commit"));
    result.messageId = QStringLiteral("1029");
    return result;
}

// Removes a person by row id alone. A single statement needs no transaction of its own, and a row
// that is already gone is not reported.
ClientResult ClientFile::removePerson(Db &db, qint64 personId)
{
    if (!db.exec(QStringLiteral("DELETE FROM B_ClientList WHERE Aut_ID = ?"), {personId}))
        return dbError(db, QStringLiteral("1032"), QStringLiteral("B_ClientList"));
    return {};
}

std::optional<QList<QVariantMap>> ClientFile::agreements(Db &db, qint64 clientId, QString *error)
{
    // The money and integer names in this list are also in the type sets at the top, which is what
    // makes readRows return them as exact text and as numbers.
    static const QStringList cols{QStringLiteral("Aut_ID"),    QStringLiteral("CAut_ID"),   QStringLiteral("XYNo"),
                                  QStringLiteral("XYContent"), QStringLiteral("TAut_ID"),   QStringLiteral("TName"),
                                  QStringLiteral("Pdiscount"), QStringLiteral("Zdiscount"), QStringLiteral("YMoney"),
                                  QStringLiteral("isDate")};
    return readRows(db, QStringLiteral("B_ClientXY"), cols, QStringLiteral("CAut_ID = ?"), {clientId}, error);
}

// which is both the key into the list and the table name put into the SQL, so a name that is not a
// key is turned away before a query is built. Each result pairs an Aut_ID with the text to show
// for it.
std::optional<QList<ClientFile::Lookup>> ClientFile::lookup(Db &db, const QString &which, QString *error)
{
    // Table and column names come from this list only.
    static const QHash<QString, QPair<QString, QString>> tables{
        {QStringLiteral("B_CZJ"), {QStringLiteral("ZJName"), QString()}},
        {QStringLiteral("B_CLY"), {QStringLiteral("L_Name"), QString()}},
        {QStringLiteral("B_VType"), {QStringLiteral("VTName"), QString()}},
        {QStringLiteral("disFA"), {QStringLiteral("disName"), QString()}},
        {QStringLiteral("B_Employee"), {QStringLiteral("E_Name"), QString()}}};
    const auto it = tables.constFind(which);
    if (it == tables.cend()) {
        if (error)
            *error = QStringLiteral("unknown look-up ") + which;
        return std::nullopt;
    }
    QList<Lookup> out;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, %1 FROM %2 ORDER BY Aut_ID").arg(it->first, which), {},
                    [&](const QSqlQuery &q) { out << Lookup{q.value(0).toLongLong(), q.value(1).toString()}; })) {
        if (error)
            *error = which + QStringLiteral(": ") + db.lastError();
        return std::nullopt;
    }
    return out;
}

} // namespace zq::members
