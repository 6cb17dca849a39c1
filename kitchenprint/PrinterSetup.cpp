/*
 * Loads the company and kitchen departments, stores the printers assigned to the kitchen ones, and
 * fetches sample rows for the template designer. The department readers fill a caller's list and
 * report failure through their result, whereas the sample functions return a data set directly.
 * All of them work on the one connection handed to the constructor.
 */
#include "PrinterSetup.h"
#include "DataSet.h"
#include "Db.h"
#include "KitchenSql.h"

#include <QSqlQuery>

namespace zq::kitchenprint {

QString PrinterSetup::lastError() const
{
    return m_db.lastError();
}

bool PrinterSetup::companyDepartments(QList<CompanyDepartment> *out)
{
    out->clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, DepName FROM B_DepartMent ORDER BY DepID"), {}, &q))
        return false;
    while (q.next())
        out->append({q.value(0).toLongLong(), q.value(1).toString()});
    return true;
}

bool PrinterSetup::kitchenDepartments(QList<KitchenDepartment> *out)
{
    out->clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, B_DepartMentAut_ID, DepC_ID, DepCName, Remark, MPrint, SPrint "
                                  "FROM B_DepartMentChuPin ORDER BY DepC_ID, Aut_ID"),
                   {}, &q))
        return false;
    while (q.next()) {
        KitchenDepartment d;
        d.id = q.value(0).toLongLong();
        // NULL stays a null variant, so a kitchen department without a company department is not
        // taken for one with id 0.
        d.companyDepartment = q.value(1).isNull() ? QVariant() : QVariant(q.value(1).toLongLong());
        d.code = q.value(2).toString();
        d.name = q.value(3).toString();
        d.remark = q.value(4).toString();
        d.mainPrinter = q.value(5).toString();
        d.backupPrinter = q.value(6).toString();
        out->append(d);
    }
    return true;
}

bool PrinterSetup::savePrinters(const QList<KitchenDepartment> &changed)
{
    Transaction tx(m_db);
    bool ok = tx.isActive();
    for (const KitchenDepartment &d : changed) {
        if (!ok)
            break;
        // Only the two printer columns are written; a changed code, name or remark in the given
        // rows is not stored.
        ok = m_db.exec(QStringLiteral("UPDATE B_DepartMentChuPin SET MPrint = ?, SPrint = ? WHERE Aut_ID = ?"),
                       {d.mainPrinter, d.backupPrinter, d.id});
    }
    return ok && tx.commit();
}

printing::DataSet PrinterSetup::sampleBillLines()
{
    printing::DataSet rows;
    // The inner join leaves out lines without a matching bill, and the limit counts joined lines,
    // so the rows may come from one bill or several.
    selectDataSet(m_db,
                  QStringLiteral("SELECT m.*, d.* FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                 "ORDER BY d.Aut_ID LIMIT 8"),
                  {}, &rows);
    return rows;
}

printing::DataSet PrinterSetup::queueRows(int state)
{
    printing::DataSet rows;
    selectDataSet(m_db, QStringLiteral("SELECT * FROM S_PrintList WHERE PrintType = ?"), {state}, &rows);
    return rows;
}

} // namespace zq::kitchenprint
