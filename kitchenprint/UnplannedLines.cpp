// Released lines of dishes that have no print strategy reach no kitchen. Each
// is listed once in the error list, as a job that cannot print, and marked as
// arranged (LinePrintState 3, as a strategy without departments leaves it), so
// the mark lives in the database: neither the next cycle nor a restart lists it
// again, and the day opening, which empties the queue, does not bring it back.
#include "PrintServer.h"
#include "DataRoutines.h"
#include "Dates.h"
#include "Db.h"
#include "Money.h"

#include <QSqlQuery>

#include <algorithm>

namespace zq::kitchenprint {

namespace {

QVariant intOrNull(const QVariant &v)
{
    return v.isNull() ? QVariant() : QVariant(v.toLongLong());
}

} // namespace

QString PrintServer::noStrategyText()
{
    return QStringLiteral("未设置出品打印");
}

void PrintServer::listUnplannedLines(QList<qint64> lineIds)
{
    std::sort(lineIds.begin(), lineIds.end());
    // Twenty lines a transaction: few enough that their lines and bills are read
    // through the keys on both engines, however many a database left by an older
    // server holds. A batch that fails is tried line by line, so one line that
    // cannot be saved holds back no other.
    const int batchLines = 20;
    for (qsizetype from = 0; from < lineIds.size(); from += batchLines) {
        const QList<qint64> batch = lineIds.mid(from, batchLines);
        if (!listUnplannedBatch(batch, batch.size() == 1) && batch.size() > 1)
            for (qint64 id : batch)
                listUnplannedBatch({id}, true);
        pump();
    }
}

bool PrintServer::listUnplannedBatch(const QList<qint64> &lineIds, bool logErrors)
{
    QList<qint64> jobIds;
    if (!linesInTransaction(&PrintServer::listLines, lineIds, logErrors, &jobIds))
        return false;
    for (qint64 id : std::as_const(jobIds))
        m_jobReasons.insert(id, noStrategyText());
    return true;
}

bool PrintServer::listLines(const QList<qint64> &lineIds, QList<qint64> *jobIds, QString *error)
{
    auto fail = [this, error] {
        *error = m_db.lastError();
        return false;
    };
    QVariantList ids;
    for (qint64 id : lineIds)
        ids << id;
    // Whether a line still waits without a strategy is told in the CASE, not the
    // WHERE: the lines are found by their ids alone.
    QList<QVariantList> lines;
    QVariantList found;
    if (!m_db.eachRow(QStringLiteral(
                          "SELECT d.XFMasterAut_ID, d.B_ChuPinAut_ID, d.No, m.R_ID, m.R_Name, d.C_ID, d.C_Name, "
                          "d.Unit, d.Amount, d.SPrice, d.YPrice, d.XDate, m.BNo, t.TName, d.PrintType, d.JGWay, "
                          "d.Remark, m.Remark, m.X_ID, m.OpenUser, d.Operator, d.Aut_ID, "
                          "CASE WHEN d.isPrint = 1 AND d.PrintType < 2 AND COALESCE(d.isTaoCan, 0) = 0 AND NOT "
                          "EXISTS (SELECT 1 FROM B_ChuPinPrint p WHERE p.B_ChuPinAut_ID = d.B_ChuPinAut_ID) THEN 1 "
                          "ELSE 0 END "
                          "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                          "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
                          "LEFT JOIN B_ChuPinType t ON t.Aut_ID = c.B_ChuPinTypeAut_ID "
                          "WHERE d.Aut_ID IN (%1) ORDER BY d.Aut_ID")
                          .arg(core::DataRoutines::placeholders(ids.size())),
                      ids, [&lines, &found](const QSqlQuery &q) {
                          if (q.value(22).toInt() != 1)
                              return;   // arranged, released again or given a strategy meanwhile
                          QVariantList row;
                          for (int i = 0; i < 22; ++i)
                              row << q.value(i);
                          lines.append(row);
                          found << q.value(21);
                      }))
        return fail();
    if (lines.isEmpty())
        return true;

    // Claimed first, as the arrangement claims its lines: a second server finds them taken.
    int claimed = 0;
    if (!m_db.eachRow(QStringLiteral("UPDATE XFDetail SET PrintType = 3 WHERE Aut_ID IN (%1) AND isPrint = 1 AND "
                                     "PrintType < 2 RETURNING Aut_ID")
                          .arg(core::DataRoutines::placeholders(found.size())),
                      found, [&claimed](const QSqlQuery &) { ++claimed; }))
        return fail();
    if (claimed != lines.size()) {
        *error = QStringLiteral("XFDetail: lines taken by another station");
        return false;
    }

    if (m_queueColumns.isEmpty())
        m_queueColumns = m_db.columns(QStringLiteral("S_PrintList"));
    auto hasColumn = [this](const char *c) {
        for (const QString &x : std::as_const(m_queueColumns))
            if (x.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const bool withPeople = hasColumn("X_ID") && hasColumn("OpenUser") && hasColumn("Operator");
    // The job as the arrangement would have made it, without number, printer or
    // format, straight in the error list; 附注 keeps the reason for good.
    QStringList cols = {QStringLiteral("XFMasterAut_ID"), QStringLiteral("B_ChuPinAut_ID"), QStringLiteral("No"),
                        QStringLiteral("R_ID"), QStringLiteral("R_Name"), QStringLiteral("C_ID"),
                        QStringLiteral("C_Name"), QStringLiteral("Unit"), QStringLiteral("Amount"),
                        QStringLiteral("SPrice"), QStringLiteral("YPrice"), QStringLiteral("XDate"),
                        QStringLiteral("BNo"), QStringLiteral("TName"), QStringLiteral("fjRemark"),
                        QStringLiteral("SelPrint"), QStringLiteral("JGWay"), QStringLiteral("Remark"),
                        QStringLiteral("PrintType")};
    if (withPeople)
        cols << QStringLiteral("X_ID") << QStringLiteral("OpenUser") << QStringLiteral("Operator");
    QStringList marks;
    for (qsizetype k = 0; k < cols.size(); ++k)
        marks << QStringLiteral("?");
    const QString rowMark = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList rows;
    QVariantList values;
    for (const QVariantList &l : std::as_const(lines)) {
        const int kind = l.at(14).toInt();
        values << intOrNull(l.at(0)) << intOrNull(l.at(1)) << intOrNull(l.at(2)) << l.at(3).toString()
               << l.at(4).toString() << l.at(5).toString() << l.at(6).toString() << l.at(7).toString()
               << QVariant::fromValue(Money::fromDb(l.at(8))) << QVariant::fromValue(Money::fromDb(l.at(9)))
               << QVariant::fromValue(Money::fromDb(l.at(10))) << dates::toDb(dates::fromDb(l.at(11)))
               << l.at(12).toString() << l.at(13).toString() << noStrategyText() << kind << l.at(15).toString()
               << (kind == LineNoticePending ? l.at(16).toString() : l.at(17).toString()) << int(JobError);
        if (withPeople)
            values << l.at(18).toString() << l.at(19).toString() << l.at(20).toString();
        rows << rowMark;
    }
    if (!m_db.eachRow(QStringLiteral("INSERT INTO S_PrintList (%1) VALUES %2 RETURNING Aut_ID")
                          .arg(cols.join(QLatin1Char(',')), rows.join(QLatin1Char(','))),
                      values, [jobIds](const QSqlQuery &q) { jobIds->append(q.value(0).toLongLong()); }))
        return fail();
    return true;
}

} // namespace zq::kitchenprint
