/*
 * Queues kitchen tickets and notices as rows of S_PrintList. The five Queue methods follow one
 * path: open a transaction, read the bill line or the bill, then either commit with nothing queued
 * or insert and commit. Rows about a bill line share lineSelect for reading and lineColumns for
 * the common columns, and insertRow builds the INSERT for them all. QueueKitchenChange sends one
 * row to a department's printers, QueueKitchenAddition one row per strategy slot with a fresh
 * ticket number, and the three notices go to the fixed name in kAllPrint.
 */
#include "KitchenQueue.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Options.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace zq::core {

namespace {
const QString kAllPrint = QStringLiteral("@allPrint");

// Columns that older queues may lack; written only where the table has them.
bool isOptional(const char *name)
{
    // A column not named here goes into the INSERT whether or not the table has it, so its absence
    // shows up as a database error instead of being passed over.
    return qstrcmp(name, "X_ID") == 0 || qstrcmp(name, "OpenUser") == 0 || qstrcmp(name, "Operator") == 0;
}
} // namespace

KitchenQueue::KitchenQueue(Db &db, const Clock &clock, const Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

// Builds a text with a leading space. With amounts that print as 3 and 1 and the change word W,
// the result is " 原数量 3 W 数量 1".
QString KitchenQueue::changeRemark(Money orderedQty, Money changedQty, const QString &changeWord)
{
    return QStringLiteral(" 原数量 ") + orderedQty.toPlainString() + QLatin1Char(' ') + changeWord
        + QStringLiteral(" 数量 ") + changedQty.toPlainString();
}

QString KitchenQueue::ticketNumbers(const QString &lineNumbers)
{
    // The line keeps every number it was given ("A001;007;"); the queue's column
    // holds 20 characters, and the first numbers are those of its kitchen tickets.
    QString out;
    // Whole numbers are added while the text fits, so none is cut in the middle. At a width of 20,
    // "A001;A002;A003;A004;A005;" gives "A001;A002;A003;A004" (19 characters), because the fifth
    // would make 24. A first number that is too long by itself gives an empty text.
    for (const QString &n : lineNumbers.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString next = out.isEmpty() ? n : out + QLatin1Char(';') + n;
        if (next.size() > kTicketNumbersWidth)
            break;
        out = next;
    }
    return out;
}

// Reads lastError() at the time of the call, so it must come straight after the failed database
// call, before another statement can replace the message.
KitchenQueue::Result KitchenQueue::fail(const QString &what) const
{
    Result r;
    r.error = what + QStringLiteral(": ") + m_db.lastError();
    return r;
}

KitchenQueue::Result KitchenQueue::insertRow(const QList<Column> &cols)
{
    // The column list is read once and kept for later inserts, so a column added to the table
    // afterwards is not noticed by this object. An empty list is read again at the next insert.
    if (m_queueColumns.isEmpty())
        m_queueColumns = m_db.columns(QStringLiteral("S_PrintList"));
    const QStringList &present = m_queueColumns;
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const Column &c : cols) {
        const QString name = QString::fromLatin1(c.name);
        // Name, mark and value are skipped together, which keeps the three lists the same length
        // and the values in the order of their marks.
        if (isOptional(c.name) && !present.contains(name, Qt::CaseInsensitive))
            continue;
        names << name;
        marks << QStringLiteral("?");
        values << c.value;
    }
    const QString sql = QStringLiteral("INSERT INTO S_PrintList (%1) VALUES (%2) RETURNING Aut_ID")
                            .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // RETURNING hands back the new row's Aut_ID from the INSERT itself, so no second query is
    // needed to find it. A missing or null id is treated as a failed insert.
    const auto id = m_db.scalar(sql, values);
    if (!id || id->isNull())
        return fail(QStringLiteral("S_PrintList"));
    Result r;
    r.ok = true;
    r.queued = true;
    r.rowId = id->toLongLong();
    return r;
}

// A bill line joined to its bill: what every ticket of a line carries, plus extra
// columns and joins.
static QString lineSelect(const QString &extraColumns, const QString &extraJoins = QString())
{
    // extraJoins stands before the WHERE and may refer to D and M. The text ends with the WHERE
    // condition, so a caller can append a further " AND ...", as QueueKitchenChange does. M.R_ID
    // is renamed MR_ID, the name lineColumns reads. The inner join means that a line without its
    // bill gives no row.
    return QStringLiteral("SELECT D.XFMasterAut_ID, D.B_ChuPinAut_ID, D.No, D.C_ID, D.C_Name, D.Unit, D.XDate,"
                          " D.Operator, D.JGWay, D.CNo, M.R_ID AS MR_ID, M.R_Name, M.X_ID, M.OpenUser, M.BNo")
        + extraColumns
        + QStringLiteral(" FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID") + extraJoins
        + QStringLiteral(" WHERE D.Aut_ID = ?");
}

// Holds only what is the same for every ticket of a line. Amount, CNo and PrintName are left out
// because the callers set them differently; adding one here would put the column into the INSERT
// twice.
QList<KitchenQueue::Column> KitchenQueue::lineColumns(const QSqlRecord &line)
{
    return {
        {"XFMasterAut_ID", line.value("XFMasterAut_ID")},
        {"B_ChuPinAut_ID", line.value("B_ChuPinAut_ID")},
        {"No", line.value("No")},
        {"R_ID", line.value("MR_ID")},
        {"R_Name", line.value("R_Name")},
        {"BNo", line.value("BNo")},
        {"C_ID", line.value("C_ID")},
        {"C_Name", line.value("C_Name")},
        {"Unit", line.value("Unit")},
        {"XDate", dates::toDb(dates::fromDb(line.value("XDate")))},
        {"X_ID", line.value("X_ID")},
        {"OpenUser", line.value("OpenUser")},
        {"Operator", line.value("Operator")},
        {"JGWay", line.value("JGWay")},
    };
}

// Nothing to print is a success, not an error: ok tells whether the commit worked, while queued is
// not set, so a caller can tell this from a stored ticket.
KitchenQueue::Result KitchenQueue::nothingQueued(Transaction &tx)
{
    Result r;
    r.ok = tx.commit();
    return r;
}

KitchenQueue::Result KitchenQueue::queueAndCommit(Transaction &tx, const QList<Column> &cols)
{
    Result r = insertRow(cols);
    if (!r.ok)
        return r;
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return r;
}

// Queues one ticket about a changed quantity. Two lookups must both succeed for it: the dish needs
// a strategy row under its B_ChuPinAut_ID, and the department is found through the dish code C_ID.
// If either finds nothing, the query returns no row and nothing is queued.
KitchenQueue::Result KitchenQueue::QueueKitchenChange(qint64 lineId, Money orderedQty, Money changedQty,
                                                      const QString &changeWord)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));

    // The line and its bill, only when the dish has a print strategy, with the
    // printers of the main kitchen department: that of the first strategy row of
    // the dish's code that names an existing department (the second and third
    // departments get no change ticket). No such department: nothing is due.
    const auto line = m_db.firstRow(
        lineSelect(QStringLiteral(", P.MPrint, P.SPrint"),
                   QStringLiteral(" INNER JOIN B_DepartMentChuPin P ON P.Aut_ID ="
                                  " (SELECT S.MB_Aut_ID FROM B_ChuPinPrint S"
                                  " INNER JOIN B_DepartMentChuPin SD ON SD.Aut_ID = S.MB_Aut_ID"
                                  " WHERE S.C_ID = D.C_ID ORDER BY S.Aut_ID LIMIT 1)"))
            + QStringLiteral(" AND D.B_ChuPinAut_ID IN (SELECT B_ChuPinAut_ID FROM B_ChuPinPrint)"),
        {lineId});
    // No value from firstRow means that the query failed; an empty record means that it ran and
    // matched nothing. The two are kept apart here and in the methods below.
    if (!line)
        return fail(QStringLiteral("XFDetail"));
    if (line->isEmpty())
        return nothingQueued(tx);
    const QString printName = line->value("MPrint").toString();
    const QString sPrintName = line->value("SPrint").toString();

    // CNo repeats the numbers the line already has, shortened to the queue's width. No new number
    // is drawn for a change, so the department counters stay as they are.
    Result r = queueAndCommit(tx, lineColumns(*line) + QList<Column>{
                                      {"Amount", changedQty.toDb()},
                                      {"SelPrint", 0},
                                      {"Printorder", 2},
                                      {"Remark", changeRemark(orderedQty, changedQty, changeWord)},
                                      {"fjRemark", changeWord},
                                      {"CNo", ticketNumbers(line->value("CNo").toString())},
                                      {"PrintName", printName},
                                      {"SPrintName", sPrintName},
                                      {"PrintModel", QStringLiteral("StopBill")},
                                  });
    // The printer names are reported only once the row is committed.
    if (r.ok) {
        r.printName = printName;
        r.sPrintName = sPrintName;
    }
    return r;
}

QString KitchenQueue::FormatTicketNo(const QString &prefix, qint64 n)
{
    // Three digits is a minimum, not a limit: prefix "A" with 7 gives "A007", with 1234 "A1234".
    return prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Draws the next number of a department and fetches its printers. No value is returned only on a
// database error; a null or unknown department still gives a ticket, with the number "999" and
// empty printer names.
std::optional<KitchenQueue::DepartmentTicket> KitchenQueue::TakeTicketNo(Db &db, const QVariant &department)
{
    DepartmentTicket t{QStringLiteral("999"), QString(), QString()};
    if (department.isNull())
        return t;
    // Raising the counter and reading it back in one statement keeps two stations from drawing the
    // same number, which a separate SELECT and UPDATE could allow. A counter that is still null
    // counts as 0, so the first number is 1.
    const auto counter = db.firstRow(QStringLiteral("UPDATE B_DepartMentChuPin SET CBNo = COALESCE(CBNo, 0) + 1"
                                                    " WHERE Aut_ID = ? RETURNING CBNo, PPrex, MPrint, SPrint"),
                                     {department});
    if (!counter)
        return std::nullopt;
    if (!counter->isEmpty()) {
        t.no = FormatTicketNo(counter->value(1).toString(), counter->value(0).toLongLong());
        t.mainPrinter = counter->value(2).toString();
        t.backupPrinter = counter->value(3).toString();
    }
    return t;
}

// Queues one ticket for each named slot of the dish's strategy rows. Counters, queue rows and the
// line's number list change in one transaction, and every error path returns before the commit.
KitchenQueue::Result KitchenQueue::QueueKitchenAddition(qint64 lineId, Money increase)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // The left joins keep the line even when its dish or category no longer exists; the category
    // text is then empty.
    const auto line = m_db.firstRow(
        lineSelect(QStringLiteral(", D.SPrice, D.YPrice, M.Remark AS M_Remark, T.TName AS Category"),
                   QStringLiteral(" LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                                  " LEFT JOIN B_ChuPinType T ON T.Aut_ID = C.B_ChuPinTypeAut_ID")),
        {lineId});
    if (!line)
        return fail(QStringLiteral("XFDetail"));
    if (line->isEmpty())
        return nothingQueued(tx);

    // Every named slot of every strategy row of the dish, as the print server
    // arranges a new line: the department's name decides, not its id.
    struct Slot {
        QVariant department;
        QString remark, format;
    };
    QList<Slot> slotList;
    // MPrint, SPrint and TPrint of this table are print formats and end up in PrintModel. The
    // columns called MPrint and SPrint in B_DepartMentChuPin are the printers, which TakeTicketNo
    // reads.
    if (!m_db.eachRow(QStringLiteral("SELECT MB_Aut_ID, MName, MRmark, MPrint, SB_Aut_ID, SName, SRmark, SPrint,"
                                     " TB_Aut_ID, TName, TRmark, TPrint FROM B_ChuPinPrint"
                                     " WHERE B_ChuPinAut_ID = ? ORDER BY Aut_ID"),
                      {line->value("B_ChuPinAut_ID")}, [&slotList](const QSqlQuery &q) {
                          // The twelve columns form three groups of four: department id, name,
                          // remark, format. For s = 1 these are columns 4, 5, 6 and 7. A slot with
                          // an empty name is skipped.
                          for (int s = 0; s < 3; ++s)
                              if (!q.value(s * 4 + 1).toString().isEmpty())
                                  slotList.append({q.value(s * 4), q.value(s * 4 + 2).toString(),
                                                q.value(s * 4 + 3).toString()});
                      }))
        return fail(QStringLiteral("B_ChuPinPrint"));
    if (slotList.isEmpty())
        return nothingQueued(tx);

    Result r;
    QString numbers;
    // Each slot draws its own number, so a department named in two slots gets two tickets with
    // consecutive numbers.
    for (const Slot &slot : std::as_const(slotList)) {
        // A department that does not exist gives "999" and no printer, as on the
        // print server; its job goes by the error policy there.
        const auto ticket = TakeTicketNo(m_db, slot.department);
        if (!ticket)
            return fail(QStringLiteral("B_DepartMentChuPin"));
        const QString &no = ticket->no;
        const QString &printName = ticket->mainPrinter;
        const QString &sPrintName = ticket->backupPrinter;
        const Result row = insertRow(lineColumns(*line) + QList<Column>{
                                         {"Amount", increase.toDb()},
                                         {"SPrice", Money::fromDb(line->value("SPrice")).toDb()},
                                         {"YPrice", Money::fromDb(line->value("YPrice")).toDb()},
                                         {"TName", line->value("Category").toString()},
                                         {"fjRemark", slot.remark},
                                         {"SelPrint", 0},
                                         {"Remark", line->value("M_Remark").toString()},
                                         {"CNo", no},
                                         {"PrintName", printName},
                                         {"SPrintName", sPrintName},
                                         {"PrintModel", slot.format},
                                     });
        if (!row.ok)
            return row;
        // After the loop rowId is that of the last ticket; rowsQueued gives how many there are.
        r.rowId = row.rowId;
        ++r.rowsQueued;
        // Every number ends with a semicolon, so the list can be extended by plain appending and
        // ticketNumbers can split it again.
        numbers += no + QLatin1Char(';');
    }
    // XFDetail.CNo holds 255 characters: the oldest numbers give way.
    QString cno = line->value("CNo").toString() + numbers;
    // Each pass drops the first number with its semicolon. A list of 250 characters plus
    // "A001;A002;" makes 260; dropping a leading "A003;" leaves 255 and the loop ends. Text
    // without any semicolon is cut to its last 255 characters, which also ends the loop.
    while (cno.size() > 255) {
        const int cut = int(cno.indexOf(QLatin1Char(';')));
        cno = cut < 0 ? cno.right(255) : cno.mid(cut + 1);
    }
    // Stored in the same transaction as the tickets, so that later change and return tickets,
    // which take CNo from the line, carry these numbers.
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET CNo = ? WHERE Aut_ID = ?"), {cno, lineId}))
        return fail(QStringLiteral("XFDetail"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    r.ok = true;
    r.queued = true;
    return r;
}

KitchenQueue::Result KitchenQueue::QueueReturnNotice(qint64 lineId, const QString &changeWord)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    const auto line = m_db.firstRow(lineSelect(QStringLiteral(", D.TuiAmount, D.FeiAmount, D.Remark1")), {lineId});
    if (!line)
        return fail(QStringLiteral("XFDetail"));
    if (line->isEmpty())
        return nothingQueued(tx);
    // The quantity is not a parameter but the sum of two amounts stored on the line, so the caller
    // must have saved them before this call. With TuiAmount 2 and FeiAmount 1 the notice says 3.
    const Money changed = Money::fromDb(line->value("TuiAmount")) + Money::fromDb(line->value("FeiAmount"));
    return queueAndCommit(tx, lineColumns(*line) + QList<Column>{
                                  {"Amount", changed.toDb()},
                                  {"SelPrint", 1},
                                  {"PrintType", 4},
                                  {"Remark", line->value("Remark1")},
                                  {"fjRemark", changeWord},
                                  {"CNo", ticketNumbers(line->value("CNo").toString())},
                                  {"PrintName", kAllPrint},
                              });
}

KitchenQueue::Result KitchenQueue::QueueRemarkNotice(qint64 billId)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    const auto bill = m_db.firstRow(QStringLiteral("SELECT Aut_ID, R_ID, MRemark FROM XFMaster WHERE Aut_ID = ?"),
                                    {billId});
    if (!bill)
        return fail(QStringLiteral("XFMaster"));
    // A bill that is not found gives an empty record, whose value reads as an empty text, so it
    // leaves by the same exit as a bill without a remark.
    const QString remark = bill->value("MRemark").toString();
    if (remark.isEmpty())
        return nothingQueued(tx);
    // Operator is the name given to the constructor, as there is no bill line here to take it
    // from. The remark is written to both fjRemark and Remark.
    return queueAndCommit(tx, {
        {"XFMasterAut_ID", bill->value("Aut_ID")},
        {"R_ID", bill->value("R_ID")},
        {"fjRemark", remark},
        {"SelPrint", 1},
        {"Operator", m_operator},
        {"Printorder", 2},
        {"PrintType", 5},
        {"Remark", remark},
        {"PrintName", kAllPrint},
    });
}

KitchenQueue::Result KitchenQueue::QueueTableChangeNotice(qint64 billId)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    const auto found = m_db.firstRow(QStringLiteral("SELECT Aut_ID, BNo, R_ID, R_Name, X_Date, X_ID, OpenUser, Remark,"
                                                    " MRemark FROM XFMaster WHERE Aut_ID = ?"),
                                     {billId});
    if (!found)
        return fail(QStringLiteral("XFMaster"));
    // Only a missing bill stops this notice; an empty MRemark does not, unlike in
    // QueueRemarkNotice.
    if (found->isEmpty())
        return nothingQueued(tx);
    const QSqlRecord &bill = *found;
    // Several values go into columns of another name: the bill number into Remark1, the bill's
    // Remark into JGWay and its MRemark into Remark. OpenUser fills Operator as well, so the
    // constructor's operator name is not used here.
    return queueAndCommit(tx, {
        {"XFMasterAut_ID", bill.value("Aut_ID")},
        {"Remark1", bill.value("BNo")},
        {"R_ID", bill.value("R_ID")},
        {"R_Name", bill.value("R_Name")},
        {"XDate", dates::toDb(dates::fromDb(bill.value("X_Date")))},
        {"SelPrint", 1},
        {"PrintType", 5},
        {"X_ID", bill.value("X_ID")},
        {"OpenUser", bill.value("OpenUser")},
        {"Operator", bill.value("OpenUser")},
        {"JGWay", bill.value("Remark")},
        {"Remark", bill.value("MRemark")},
        {"PrintName", kAllPrint},
    });
}

} // namespace zq::core
