/*
 * Finds clients in the local client file by code, phone or card text, and reads the full record of
 * one of them. The three look-ups differ only in their condition and share match(), which reads at
 * most two rows. Their caller gets a count of 0, 1 or 2 and takes the client only when it is 1;
 * detail() then works from that client's autId.
 */
#include "PosMembers.h"

#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>

namespace zq::pos {

namespace {

// The where text goes into the SQL as it stands, so it must be a fixed condition; typed text
// belongs in values, one entry for each question mark.
ClientMatch match(Db &db, const QString &where, const QVariantList &values)
{
    ClientMatch m;
    // Two rows are enough to know the text names more than one client.
    const QString sql = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, disFAAut_ID FROM B_Client WHERE %1 "
                                       "ORDER BY Aut_ID LIMIT 2")
                            .arg(where);
    const bool ok = db.eachRow(sql, values, [&](const QSqlQuery &q) {
        // Only the first row fills the client, but the count goes on. With two rows the client is
        // filled as well, so count has to be checked first.
        if (++m.count == 1) {
            m.client.autId = q.value(0).toInt();
            m.client.code = q.value(1).toString();
            m.client.name = q.value(2).toString();
            if (!q.value(3).isNull())
                m.client.discountPlan = q.value(3).toInt();
        }
    });
    if (!ok) {
        m.failed = true;
        // Rows may have arrived before the error, so the count is reset and a failed look-up
        // cannot pass for a match.
        m.count = 0;
        m.error = db.lastError();
    }
    return m;
}

} // namespace

ClientMatch PosMembers::byCode(Db &db, const QString &code)
{
    // Without this, an empty text would match clients whose code or car number is stored empty.
    if (code.isEmpty())
        return {};
    return match(db, QStringLiteral("C_ID = ? OR CarNo = ?"), {code, code});
}

ClientMatch PosMembers::byPhone(Db &db, const QString &phone)
{
    if (phone.isEmpty())
        return {};
    return match(db, QStringLiteral("Tel = ? OR Mobile = ?"), {phone, phone});
}

ClientMatch PosMembers::byCard(Db &db, const QString &cardText)
{
    if (cardText.isEmpty())
        return {};
    return match(db, QStringLiteral("CCIP = ?"), {cardText});
}

std::optional<ClientDetail> PosMembers::detail(Db &db, int autId, QString *error)
{
    // The left joins keep a client who has no discount plan or card kind; those names then come
    // back empty.
    const auto row = db.firstRow(
        QStringLiteral("SELECT c.C_ID, c.C_Name, c.Sex, v.VTName, c.CarNo, c.Tel, c.Mobile, c.xgtz, c.UseState, "
                       "c.GZMoney, d.disName, c.GZTotal, c.RecordTotal, c.XFTotal, c.ZhXFDate, c.YMoney "
                       "FROM B_Client c LEFT JOIN disFA d ON d.Aut_ID = c.disFAAut_ID "
                       "LEFT JOIN B_VType v ON v.Aut_ID = c.VAut_ID WHERE c.Aut_ID = ?"),
        {autId});
    // Nullopt means the query failed, while an existing but empty row means that no client has
    // this id and gives found = false.
    if (!row) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    ClientDetail d;
    if (row->isEmpty())
        return d;
    d.found = true;
    d.code = row->value(0).toString();
    d.name = row->value(1).toString();
    d.sex = row->value(2).toString();
    d.cardKind = row->value(3).toString();
    d.idNumber = row->value(4).toString();
    d.tel = row->value(5).toString();
    d.mobile = row->value(6).toString();
    d.profile = row->value(7).toString();
    d.useState = row->value(8).toString();
    d.credit = Money::fromDb(row->value(9));
    d.discountPlan = row->value(10).toString();
    d.charged = Money::fromDb(row->value(11));
    d.points = Money::fromDb(row->value(12));
    d.spent = Money::fromDb(row->value(13));
    d.lastVisit = dates::fromDb(row->value(14));
    d.balance = Money::fromDb(row->value(15));
    return d;
}

} // namespace zq::pos
