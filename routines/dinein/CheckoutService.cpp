/*
 * Reads a dine-in bill and the tables around it, and changes the bill's header or one of its lines
 * while the bill is open. Reads pass through readRows or readRecord, which give nullopt for a
 * failed statement and an empty result for no match. Header changes pass through writeHeader,
 * whose WHERE clause tests that the bill is open in the same statement that writes, so no earlier
 * check by the caller is needed. Member and client assignments first look the person up in
 * B_Client, then share writePerson. No state is kept between calls; everything lives in the
 * database behind the Db passed in.
 */
#include "CheckoutService.h"

#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>

namespace zq::dinein {

namespace {

// Column names come from the result's record, so they are filled in even when no row matches. That
// lets RowSet::column work on an empty set, and a caller can tell "no rows" from nullopt, which
// means the statement failed.
std::optional<RowSet> readRows(Db &db, const QString &sql, const QVariantList &values, QString *error)
{
    QSqlQuery q;
    if (!db.exec(sql, values, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    RowSet set;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        set.fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < set.fields.size(); ++i)
            row << q.value(i);
        set.rows << row;
    }
    return set;
}

// An empty record means no row matched and still counts as success; only nullopt sets the error.
// Callers therefore test the optional first and isEmpty() after it, as AssignClient does.
std::optional<QSqlRecord> readRecord(Db &db, const QString &sql, const QVariantList &values, QString *error)
{
    auto record = db.firstRow(sql, values);
    if (!record && error)
        *error = db.lastError();
    return record;
}

// Ids use 0 for "none" in the C++ code; binding a null QVariant stores NULL instead of a reference
// to row 0.
QVariant nullIfZero(qint64 id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

using WriteResult = CheckoutService::WriteResult;
using Write = CheckoutService::Write;

WriteResult failed(Db &db)
{
    return {Write::DbError, db.lastError()};
}

// One conditional statement: nothing changes unless the bill is still open.
WriteResult writeHeader(Db &db, qint64 billId, const QString &assignments, QVariantList values)
{
    // The bill id must be appended last because its placeholder stands in the WHERE clause, after
    // those in the assignments. Callers list their values in the order of the question marks in
    // their own text.
    values << billId;
    const auto written = db.scalar(QStringLiteral("UPDATE XFMaster SET ") + assignments
                                       + QStringLiteral(" WHERE Aut_ID = ? AND isFinish = 0 RETURNING Aut_ID"),
                                   values);
    if (!written)
        return failed(db);
    // RETURNING yields the id only for a row that was updated, so a null scalar means no row
    // matched. A bill id that does not exist ends as NotWritten too, just like a closed bill.
    return {written->isNull() ? Write::NotWritten : Write::Written, QString()};
}

// Name, commission employee and, when the person has one, the plan.
WriteResult writePerson(Db &db, qint64 billId, QString set, QVariantList values, qint64 employeeId, qint64 planId)
{
    // The set text and the values grow in step. For a member without a plan the statement binds
    // name, code, employee and bill id, four values; a plan of 5 adds one more before the bill id.
    // An employee of 0 overwrites the column with NULL, whereas a plan of 0 leaves the bill's plan
    // untouched.
    set += QStringLiteral(", tcB_EmployeeAut_ID = ?");
    values << nullIfZero(employeeId);
    if (planId != 0) {
        set += QStringLiteral(", disFAAut_ID = ?");
        values << planId;
    }
    return writeHeader(db, billId, set, values);
}

} // namespace

// The first match wins if a query returns the same field name twice.
int RowSet::column(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int row, const QString &field) const
{
    const int c = column(field);
    if (c < 0 || row < 0 || row >= rows.size())
        return QVariant();
    // QList::value gives a null QVariant for an index past the end, so a row shorter than the
    // field list is harmless here.
    return rows.at(row).value(c);
}

std::optional<RowSet> CheckoutService::Modes(Db &db, QString *error)
{
    return readRows(db, QStringLiteral("SELECT Aut_ID, XWay, XType, ZDXF, FWL, PerMoney, RoomMoney FROM B_XF ORDER BY Aut_ID"),
                    {}, error);
}

std::optional<RowSet> CheckoutService::Plans(Db &db, QString *error)
{
    return readRows(db, QStringLiteral("SELECT Aut_ID, disName, discount FROM disFA ORDER BY Aut_ID"), {}, error);
}

std::optional<RowSet> CheckoutService::PlanDetail(Db &db, qint64 planId, QString *error)
{
    return readRows(db, QStringLiteral("SELECT ID, TName, Discount FROM disFADetail WHERE disFAAut_ID = ? ORDER BY ID"),
                    {planId}, error);
}

// A failed read and an unknown table both leave the defaults, an empty number and state 0, so the
// caller cannot tell them apart. The number is trimmed before it is returned.
TableBill CheckoutService::BillOfTable(Db &db, const QString &tableCode)
{
    TableBill t;
    const auto row = db.firstRow(QStringLiteral("SELECT BNo, iType FROM B_CRoom WHERE R_ID = ?"), {tableCode});
    if (row && !row->isEmpty()) {
        t.billNo = row->value(0).toString().trimmed();
        t.state = row->value(1).toInt();
    }
    return t;
}

// Takes the first row as a fallback and lets the bill's own table replace it. With rows A1 (state
// 2) and B3 (state 1), billTable "b3" gives 1, while a table not among them gives 2.
int CheckoutService::TableStateOfBill(Db &db, const QString &billNo, const QString &billTable)
{
    int state = 0;
    bool first = true;
    bool ownFound = false;
    db.eachRow(QStringLiteral("SELECT R_ID, iType FROM B_CRoom WHERE BNo = ? ORDER BY Aut_ID"), {billNo},
               [&](const QSqlQuery &q) {
                   // The callback keeps being called for the remaining rows, so this test stops a
                   // later one from replacing the state already settled.
                   if (ownFound)
                       return;
                   const bool own = q.value(0).toString().compare(billTable, Qt::CaseInsensitive) == 0;
                   if (first || own)
                       state = q.value(1).toInt();
                   ownFound = own;
                   first = false;
               });
    return state;
}

std::optional<QSqlRecord> CheckoutService::Header(Db &db, const QString &billNo, QString *error)
{
    return readRecord(db, QStringLiteral("SELECT * FROM XFMaster WHERE BNo = ? AND BNo <> ''"), {billNo}, error);
}

std::optional<RowSet> CheckoutService::Lines(Db &db, qint64 billId, bool hideReturned, QString *error)
{
    QString sql = QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ?");
    // COALESCE makes a missing quantity count as 0; without it one NULL would turn the whole
    // difference into NULL and hide the line. Amount 3 with 1 returned and 2 voided leaves 0 and
    // is hidden; with 1 and 1 it leaves 1 and stays.
    if (hideReturned)
        sql += QStringLiteral(" AND COALESCE(Amount, 0) - COALESCE(TuiAmount, 0) - COALESCE(FeiAmount, 0) > 0");
    sql += QStringLiteral(" ORDER BY Aut_ID");
    return readRows(db, sql, {billId}, error);
}

std::optional<RowSet> CheckoutService::StoredRoomTime(Db &db, qint64 billId, QString *error)
{
    auto set = readRows(db,
                        QStringLiteral("SELECT XFMasterAut_ID, BBTime, TTime, HAmount, HPrice, HTotal, HRemark FROM XFTime"
                                       " WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"),
                        {billId}, error);
    // Positions 1 and 2 are BBTime and TTime in the SELECT above, so reordering that list means
    // changing these indexes as well. The values are converted in place before the set is handed
    // out.
    if (set)
        for (QVariantList &row : set->rows)
            for (int c : {1, 2})
                row[c] = dates::fromDb(row.at(c));
    return set;
}

std::optional<RowSet> CheckoutService::BanquetTables(Db &db, qint64 billId, QString *error)
{
    return readRows(db, QStringLiteral("SELECT * FROM XFRoom WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {billId}, error);
}

std::optional<RowSet> CheckoutService::Log(Db &db, const QString &billNo, QString *error)
{
    return readRows(db,
                    QStringLiteral("SELECT LDate, Operator, sType, Log, Aut_ID FROM S_Log WHERE BNo = ? AND BNo <> ''"
                                   " ORDER BY Aut_ID"),
                    {billNo}, error);
}

std::optional<RowSet> CheckoutService::Member(Db &db, const QString &code, QString *error)
{
    return readRows(db,
                    QStringLiteral("SELECT Aut_ID, C_ID, C_Name, YMoney, RecordTotal, XFTotal, ZhXFDate, disFAAut_ID"
                                   " FROM B_Client WHERE C_ID = ? ORDER BY Aut_ID"),
                    {code}, error);
}

std::optional<QSqlRecord> CheckoutService::Client(Db &db, qint64 clientId, QString *error)
{
    return readRecord(db,
                      QStringLiteral("SELECT Aut_ID, C_ID, C_Name, GZMoney, UseState, GZTotal, RecordTotal, XFTotal,"
                                     " ZhXFDate, isGZ, photoimg FROM B_Client WHERE Aut_ID = ?"),
                      {clientId}, error);
}

std::optional<RowSet> CheckoutService::ClientLedger(Db &db, qint64 clientId, QString *error)
{
    return readRows(db,
                    QStringLiteral("SELECT Aut_ID, GDate, BNo, GType, IMoney, OMoney, SMoney FROM C_GuaZhang"
                                   " WHERE B_ClientAut_ID = ? ORDER BY Aut_ID"),
                    {clientId}, error);
}

WriteResult CheckoutService::MarkOpened(Db &db, qint64 billId, const QDateTime &now, const QString &operatorName,
                                        qint64 defaultModeId)
{
    // The CASE decides inside the UPDATE, on the value stored at that moment. With a default of 3,
    // a bill holding NULL or 0 gets 3 and a bill holding 2 keeps 2.
    return writeHeader(db, billId,
                       QStringLiteral("GathDate = ?, disE_Name = ?, B_XFAut_ID = CASE WHEN B_XFAut_ID IS NULL"
                                      " OR B_XFAut_ID = 0 THEN ? ELSE B_XFAut_ID END"),
                       {now, operatorName, nullIfZero(defaultModeId)});
}

WriteResult CheckoutService::SetMember(Db &db, qint64 billId, const CardMember &member)
{
    return writePerson(db, billId, QStringLiteral("C_Name = ?, V_ID = ?"), {member.name, member.code},
                       member.employeeId, member.planId);
}

WriteResult CheckoutService::AssignMember(Db &db, qint64 billId, const QString &code)
{
    QString error;
    // Reads every row with the code instead of just the first, so that a code shared by several
    // members is noticed and refused below.
    const auto found = readRows(
        db, QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client WHERE C_ID = ?"),
        {code}, &error);
    if (!found)
        return {Write::DbError, error};
    // The query's outcome is tested before this, so a database failure is reported as DbError even
    // for an empty code.
    if (code.isEmpty() || found->rows.size() != 1)
        return {Write::NotFound, QString()};
    const QVariantList &row = found->rows.first();
    CardMember m;
    m.clientId = row.at(0).toLongLong();
    m.code = row.at(1).toString();
    m.name = row.at(2).toString();
    // A NULL employee or plan reads as 0, which writePerson takes as "none".
    m.employeeId = row.at(3).toLongLong();
    m.planId = row.at(4).toLongLong();
    return SetMember(db, billId, m);
}

// Links the person by numeric id in CAut_ID, where SetMember stores the member code in V_ID. The
// lookup does not look at the bill, so an unknown client gives NotFound even when the bill is
// closed.
WriteResult CheckoutService::AssignClient(Db &db, qint64 billId, qint64 clientId)
{
    QString error;
    const auto client = readRecord(
        db, QStringLiteral("SELECT Aut_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client WHERE Aut_ID = ?"),
        {clientId}, &error);
    if (!client)
        return {Write::DbError, error};
    if (client->isEmpty())
        return {Write::NotFound, QString()};
    return writePerson(db, billId, QStringLiteral("C_Name = ?, CAut_ID = ?"),
                       {client->value(1).toString(), client->value(0).toLongLong()}, client->value(2).toLongLong(),
                       client->value(3).toLongLong());
}

WriteResult CheckoutService::ClearMember(Db &db, qint64 billId, qint64 defaultPlanId)
{
    // C_Name is the same column that AssignClient fills, so the name goes whichever of the two had
    // set it.
    return writeHeader(db, billId, QStringLiteral("V_ID = NULL, C_Name = '', disFAAut_ID = ?"), {nullIfZero(defaultPlanId)});
}

WriteResult CheckoutService::ClearClient(Db &db, qint64 billId, qint64 defaultPlanId)
{
    return writeHeader(db, billId, QStringLiteral("CAut_ID = 0, C_Name = '', disFAAut_ID = ?"), {nullIfZero(defaultPlanId)});
}

WriteResult CheckoutService::SetPlan(Db &db, qint64 billId, qint64 planId, const QString &reason)
{
    return writeHeader(db, billId, QStringLiteral("disFAAut_ID = ?, disMemo = ?"), {planId, reason});
}

WriteResult CheckoutService::SetMode(Db &db, qint64 billId, qint64 modeId, Money serviceRate)
{
    // Mode and rate go in together, so a bill can't end up with the new mode and the old rate.
    return writeHeader(db, billId, QStringLiteral("B_XFAut_ID = ?, serverRate = ?"), {modeId, serviceRate.toDb()});
}

// All four flags are overwritten on each call; the caller must pass the complete set, not just the
// one that changed.
WriteResult CheckoutService::SetWaivers(Db &db, qint64 billId, const Waivers &w)
{
    return writeHeader(db, billId, QStringLiteral("isMTea = ?, isMServer = ?, isMJG = ?, isMZDXF = ?"),
                       {w.tea ? 1 : 0, w.server ? 1 : 0, w.processing ? 1 : 0, w.minimum ? 1 : 0});
}

WriteResult CheckoutService::DiscountLine(Db &db, qint64 billId, qint64 lineId, const QString &reason, Money factor,
                                          Money total)
{
    // The line is in XFDetail, so writeHeader can't serve; the subquery carries the same open-bill
    // condition. A line id belonging to another bill matches nothing and gives NotWritten. The
    // total is stored as passed, not worked out from the factor.
    const auto written = db.scalar(QStringLiteral("UPDATE XFDetail SET disMemo = ?, isTJ = 1, disCount = ?, Total = ?"
                                                  " WHERE Aut_ID = ? AND XFMasterAut_ID IN"
                                                  " (SELECT Aut_ID FROM XFMaster WHERE Aut_ID = ? AND isFinish = 0)"
                                                  " RETURNING Aut_ID"),
                                   {reason, factor.toDb(), total.toDb(), lineId, billId});
    if (!written)
        return failed(db);
    return {written->isNull() ? Write::NotWritten : Write::Written, QString()};
}

// Writes nothing; it supplies the total for DiscountLine. The factor is a multiplier: 2 billable
// at 30.00 with factor 0.8 gives 48.00.
Money CheckoutService::DiscountedTotal(const CheckoutLine &line, Money factor)
{
    return line.billable().mul(line.sPrice).mul(factor);
}

} // namespace zq::dinein
