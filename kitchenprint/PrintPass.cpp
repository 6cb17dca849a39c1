// Printer watch, print passes, time-outs, floor and table tickets and notices.
#include "AppPaths.h"
#include "Clock.h"
#include "DataSet.h"
#include "Dates.h"
#include "Db.h"
#include "KitchenSql.h"
#include "PrintServer.h"
#include "Report.h"
#include "TicketPrinter.h"

#include <QScopedValueRollback>
#include <QSqlQuery>

namespace zq::kitchenprint {

namespace {

// Stops a timer for the length of a step and starts it again at its end.
struct TimerPause {
    const std::function<void(bool)> &control;
    explicit TimerPause(const std::function<void(bool)> &c) : control(c)
    {
        if (control)
            control(false);
    }
    ~TimerPause()
    {
        if (control)
            control(true);
    }
};

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QVariantList toVariants(const QList<qint64> &ids)
{
    QVariantList out;
    for (qint64 id : ids)
        out << id;
    return out;
}

} // namespace

bool PrintServer::isKnownPrinter(const QString &name) const
{
    return printerIndex(name) >= 0;
}

int PrintServer::printerIndex(const QString &name) const
{
    for (int i = 0; i < m_printers.size(); ++i)
        if (m_printers.at(i).name == name)
            return i;
    return -1;
}

void PrintServer::setMark(const QString &printer, PrinterMark mark)
{
    const int i = printerIndex(printer);
    if (i >= 0)
        m_printers[i].mark = mark;
}

// --- printer watch -------------------------------------------------------------------

void PrintServer::RefreshPrinterStatus()
{
    // A pass in progress lies below us on the stack (we run from its message
    // loop): waiting for it would never end. It refreshes at its next start.
    if (m_refreshRunning || m_passRunning)
        return;
    QScopedValueRollback guard(m_refreshRunning, true);
    const QStringList names = m_spooler.installedPrinters();
    QList<PrinterItem> items;
    if (progress)
        progress(0, int(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        items.append({names.at(i), m_spooler.status(names.at(i))});
        if (progress)
            progress(i + 1, int(names.size()));
        pump();
    }
    m_printers = items;
    m_printersKnown = true;
}

void PrintServer::RunPrintRound()
{
    if (m_passRunning)
        return;
    if (!m_refreshRunning)
        RefreshPrinterStatus();
    TimerPause timer(jobTimerControl);
    QScopedValueRollback guard(m_passRunning, true);
    rejectUnroutableJobs();
    QStringList names;
    for (const PrinterItem &p : m_printers)
        names << p.name;
    for (const QString &name : names) {
        const int i = printerIndex(name);
        if (i < 0)
            continue;
        if (m_printers.at(i).mark == PrinterMark::Ready)
            PrintNextJob(name);
        else
            PrintOnBackupPrinter(name);
        pump();
    }
}

void PrintServer::rejectUnroutableJobs()
{
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, PrintName, SelPrint, CNo, C_Name FROM S_PrintList WHERE "
                                  "PrintType = 0 ORDER BY Printorder, Aut_ID"),
                   {}, &q)) {
        LogError(m_db.lastError());
        return;
    }
    struct Bad {
        qint64 id;
        QString text;
    };
    QList<Bad> bad;
    while (q.next()) {
        const QString printer = q.value(1).toString();
        const int kind = q.value(2).toInt();
        const QString what = QStringLiteral("入厨号%1 %2").arg(q.value(3).toString(), q.value(4).toString());
        if (printer.isEmpty())
            bad.append({q.value(0).toLongLong(), what + QStringLiteral("：没有打印机，转入出错列表")});
        else if (!isKnownPrinter(printer))
            bad.append({q.value(0).toLongLong(),
                        what + QStringLiteral("：打印机【%1】不存在，转入出错列表").arg(printer)});
        else if (kind != 0 && kind != 1)
            bad.append({q.value(0).toLongLong(), what + QStringLiteral("：未知的打印类别%1，转入出错列表").arg(kind)});
    }
    q.finish();
    for (const Bad &b : bad) {
        QSqlQuery w = m_db.newQuery();
        if (!m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 1 WHERE Aut_ID = ? AND PrintType = 0"),
                       {b.id}, &w)) {
            LogError(m_db.lastError());
            return;
        }
        if (w.numRowsAffected() == 1)
            LogError(b.text);
    }
}

void PrintServer::confirmFinished(const QString &printer)
{
    // The printer's spool queue is empty: whatever it was given has come out.
    if (!m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 2 WHERE PrintType = 3 AND PrintName = ?"),
                   {printer}))
        LogError(m_db.lastError());
}

void PrintServer::PrintNextJob(const QString &printer)
{
    confirmFinished(printer);
    if (printQueued(printer, printer))
        setMark(printer, PrinterMark::Busy);
}

void PrintServer::PrintOnBackupPrinter(const QString &printer)
{
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT SPrintName FROM S_PrintList WHERE PrintType = 0 AND PrintName = ? AND "
                                  "SelPrint IN (0, 1) ORDER BY Printorder, Aut_ID LIMIT 1"),
                   {printer}, &q)) {
        LogError(m_db.lastError());
        return;
    }
    if (!q.next())
        return;
    const QString backup = q.value(0).toString();
    q.finish();
    if (backup.isEmpty() || backup == printer)
        return;
    const int i = printerIndex(backup);
    if (i < 0 || m_printers.at(i).mark != PrinterMark::Ready)
        return;
    if (printQueued(printer, backup))
        setMark(backup, PrinterMark::Busy);
}

bool PrintServer::printQueued(const QString &printer, const QString &target)
{
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, SelPrint, PrintModel, TName, BNo FROM S_PrintList WHERE "
                                  "PrintType = 0 AND PrintName = ? AND SelPrint IN (0, 1) "
                                  "ORDER BY Printorder, Aut_ID LIMIT 1"),
                   {printer}, &q)) {
        LogError(m_db.lastError());
        return false;
    }
    if (!q.next())
        return false;
    const qint64 first = q.value(0).toLongLong();
    const int kind = q.value(1).toInt();
    const QString model = q.value(2).toString();
    const QString category = q.value(3).toString();
    const QString bill = q.value(4).toString();
    q.finish();

    QList<qint64> group{first};
    QString templateFile;
    if (kind == 1) {
        templateFile = QStringLiteral("print2.rmf");
    } else if (settings.grouping == 0) {
        templateFile = model + QStringLiteral(".rmf");
    } else {
        const bool byCategory = settings.grouping == 1;
        templateFile = byCategory ? QStringLiteral("TNamePrint.rmf") : QStringLiteral("BillPrint.rmf");
        QSqlQuery g = m_db.newQuery();
        if (!m_db.exec(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = 0 AND PrintName = ? AND "
                                      "SelPrint = 0 AND %1 = ? ORDER BY Printorder, Aut_ID")
                           .arg(byCategory ? QStringLiteral("TName") : QStringLiteral("BNo")),
                       {printer, byCategory ? category : bill}, &g)) {
            LogError(m_db.lastError());
            return false;
        }
        group.clear();
        while (g.next())
            group.append(g.value(0).toLongLong());
    }

    // Claim the jobs (state 3 and the time) before the template is loaded. A job
    // that goes to the backup printer is from now on that printer's: it is
    // confirmed by it, and a later time-out cannot send it to the backup again.
    const bool diverted = target != printer;
    QList<qint64> claimed;
    {
        Transaction tx(m_db);
        bool ok = tx.isActive();
        const QVariant now = dates::toDb(m_clock.now());
        for (qint64 id : group) {
            if (!ok)
                break;
            QSqlQuery w = m_db.newQuery();
            ok = diverted ? m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 3, PrintTime = ?, "
                                                     "PrintName = ?, SPrintName = '' WHERE Aut_ID = ? AND "
                                                     "PrintType = 0"),
                                      {now, target, id}, &w)
                          : m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 3, PrintTime = ? WHERE "
                                                     "Aut_ID = ? AND PrintType = 0"),
                                      {now, id}, &w);
            if (ok && w.numRowsAffected() == 1)
                claimed.append(id);
        }
        if (!ok || !tx.commit()) {
            LogError(m_db.lastError());
            return false;
        }
    }
    if (claimed.isEmpty())
        return false;

    QSqlQuery rows = m_db.newQuery();
    if (!selectAll(m_db, QStringLiteral("SELECT * FROM S_PrintList WHERE Aut_ID IN (%1) ORDER BY Printorder, Aut_ID")
                       .arg(placeholders(claimed.size())),
                   toVariants(claimed), &rows)) {
        LogError(m_db.lastError());
        return true;   // claimed: the time-out cycle takes them up
    }
    const printing::DataSet data = printing::DataSet::fromQuery(rows);
    if (printTemplate(templateFile, QStringLiteral("RMDBDataSet1"), data, target, {}))
        return true;
    // Nothing came out: the jobs go to the error list now rather than being
    // confirmed as done when the printer next shows an empty queue.
    if (!m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 1 WHERE PrintType = 3 AND Aut_ID IN (%1)")
                       .arg(placeholders(claimed.size())),
                   toVariants(claimed)))
        LogError(m_db.lastError());
    return true;
}

bool PrintServer::printTemplate(const QString &templateFile, const QString &dataSetName,
                                const printing::DataSet &rows, const QString &printer, const QVariantMap &variables)
{
    printing::Report report;
    QString error;
    if (!report.load(zq::appFile(templateFile))) {
        LogError(QStringLiteral("%1：%2").arg(printer, report.errorString()));
        return false;
    }
    if (!dataSetName.isEmpty())
        report.setDataSet(dataSetName, rows);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        report.setVariable(it.key(), it.value());
    if (!m_printer.print(report, printer, &error)) {
        LogError(QStringLiteral("%1 %2：%3").arg(printer, templateFile, error));
        return false;
    }
    return true;
}

// --- time-outs -------------------------------------------------------------------------

void PrintServer::CheckPrintTimeouts()
{
    if (paused || m_passRunning)
        return;
    TimerPause jobTimer(jobTimerControl);
    TimerPause timeoutTimer(timeoutTimerControl);
    if (!m_refreshRunning)
        RefreshPrinterStatus();

    struct Printing {
        qint64 id;
        QString printer, backup;
        QDateTime since;
    };
    QList<Printing> jobs;
    {
        QSqlQuery q = m_db.newQuery();
        if (!m_db.exec(QStringLiteral("SELECT Aut_ID, PrintName, SPrintName, PrintTime FROM S_PrintList WHERE "
                                      "PrintType = 3 ORDER BY Aut_ID"),
                       {}, &q)) {
            LogError(m_db.lastError());
            return;
        }
        while (q.next())
            jobs.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                         dates::fromDb(q.value(3))});
    }
    const QDateTime now = m_clock.now();
    for (const Printing &job : jobs) {
        if (!job.since.isValid())
            continue;
        if (job.since.secsTo(now) <= settings.timeoutValue)
            continue;
        const Moved moved = handleTimedOut(job.id, job.backup);
        if (moved == Moved::Failed)
            break;
        if (moved == Moved::Yes)
            timeoutNotice(job.printer, job.backup);
        pump();
    }
}

PrintServer::Moved PrintServer::handleTimedOut(qint64 jobId, const QString &backup)
{
    Transaction tx(m_db);
    QSqlQuery w = m_db.newQuery();
    bool ok = tx.isActive();
    const int policy = settings.errorPolicy;
    if (ok) {
        if (policy == 1 && !backup.isEmpty())
            // Queued again on the backup printer, which has no backup of its own:
            // a second time-out puts it in the error list instead of a loop.
            ok = m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 0, PrintName = SPrintName, "
                                          "SPrintName = '' WHERE Aut_ID = ? AND PrintType = 3"),
                           {jobId}, &w);
        else
            ok = m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 1 WHERE Aut_ID = ? AND PrintType = 3"),
                           {jobId}, &w);
    }
    if (ok && w.numRowsAffected() != 1)
        return Moved::Skipped;
    if (ok && policy == 2 && !backup.isEmpty()) {
        if (m_queueColumns.isEmpty())
            m_queueColumns = m_db.columns(QStringLiteral("S_PrintList"));
        QStringList copied;
        for (const QString &c : m_queueColumns) {
            const QString l = c.toLower();
            if (l != QLatin1String("aut_id") && l != QLatin1String("printname") && l != QLatin1String("sprintname")
                && l != QLatin1String("printtype") && l != QLatin1String("printtime"))
                copied << c;
        }
        const QString list = copied.join(QLatin1Char(','));
        ok = m_db.exec(QStringLiteral("INSERT INTO S_PrintList (%1, PrintName, SPrintName, PrintType) "
                                      "SELECT %1, SPrintName, '', 0 FROM S_PrintList WHERE Aut_ID = ?")
                           .arg(list),
                       {jobId});
    }
    if (!ok || !tx.commit()) {
        LogError(m_db.lastError());
        return Moved::Failed;
    }
    return Moved::Yes;
}

void PrintServer::timeoutNotice(const QString &jobPrinter, const QString &backupPrinter)
{
    const QVariantMap vars{{QStringLiteral("ErrorPrint"), jobPrinter}};
    const printing::DataSet none;
    if (settings.noticePolicy == 0) {
        if (!backupPrinter.isEmpty())
            printTemplate(QStringLiteral("print3.rmf"), QString(), none, backupPrinter, vars);
    } else if (settings.noticePolicy == 1) {
        for (const PrinterItem &p : m_printers)
            if (p.mark == PrinterMark::Ready)
                printTemplate(QStringLiteral("print3.rmf"), QString(), none, p.name, vars);
    }
}

// --- floor and table tickets, notices ---------------------------------------------------

void PrintServer::PrintFloorTicket()
{
    printBillTicket(QStringLiteral("DLPrint"), "isDLPrint", "isDLPrint", QStringLiteral("DLprint.rmf"),
                    QStringLiteral("RMDLPrint"), true);
}

void PrintServer::PrintTableTicket()
{
    printBillTicket(QStringLiteral("PBPrint"), "isPBPrint", "isPBPrint", QStringLiteral("PBprint.rmf"),
                    QStringLiteral("RMPBPrint"), false);
}

void PrintServer::printBillTicket(const QString &printerSetting, const char *lineFlag, const char *dishFlag,
                                  const QString &templateFile, const QString &dataSetName, bool stepMessages)
{
    const QString printer = readSetting ? readSetting(printerSetting) : QString();
    if (printer.isEmpty())
        return;
    const QString line = QLatin1String(lineFlag);
    const QString pending = QStringLiteral("COALESCE(d.%1, 0) = 0 AND COALESCE(c.%2, 0) <> 1")
                                .arg(line, QLatin1String(dishFlag));
    if (stepMessages)
        step(QStringLiteral("检测是否有地理打印！"));
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT d.XFMasterAut_ID FROM XFDetail d LEFT JOIN B_ChuPin c ON "
                                  "c.Aut_ID = d.B_ChuPinAut_ID WHERE %1 ORDER BY d.XFMasterAut_ID LIMIT 1")
                       .arg(pending),
                   {}, &q)) {
        LogError(m_db.lastError());
        return;
    }
    if (!q.next())
        return;
    const qint64 bill = q.value(0).toLongLong();
    q.finish();
    if (!m_db.exec(QStringLiteral("SELECT d.Aut_ID FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                  "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID WHERE d.XFMasterAut_ID = ? "
                                  "AND %1 ORDER BY d.No, d.Aut_ID")
                       .arg(pending),
                   {bill}, &q)) {
        LogError(m_db.lastError());
        return;
    }
    QList<qint64> lines;
    while (q.next())
        lines.append(q.value(0).toLongLong());
    q.finish();
    if (lines.isEmpty())
        return;

    // The lines are marked before the ticket prints: a failed save stops the
    // ticket, and it comes again in a later cycle.
    QList<qint64> marked;
    {
        Transaction tx(m_db);
        bool ok = tx.isActive();
        for (qint64 id : lines) {
            if (!ok)
                break;
            QSqlQuery w = m_db.newQuery();
            ok = m_db.exec(QStringLiteral("UPDATE XFDetail SET %1 = 1 WHERE Aut_ID = ? AND COALESCE(%1, 0) = 0")
                               .arg(line),
                           {id}, &w);
            if (ok && w.numRowsAffected() == 1)
                marked.append(id);
        }
        if (!ok || !tx.commit()) {
            LogError(m_db.lastError());
            return;
        }
    }
    if (marked.isEmpty())
        return;
    if (stepMessages)
        step(QStringLiteral("安排地理打印！"));
    if (!selectAll(m_db, QStringLiteral("SELECT m.*, d.* FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                  "WHERE d.Aut_ID IN (%1) ORDER BY d.No, d.Aut_ID")
                       .arg(placeholders(marked.size())),
                   toVariants(marked), &q)) {
        LogError(m_db.lastError());
        return;
    }
    printTemplate(templateFile, dataSetName, printing::DataSet::fromQuery(q), printer, {});
}

void PrintServer::PrintReturnNotices()
{
    printNotices(ReturnNoticePending, QStringLiteral("DLTCPrint.rmf"), QStringLiteral("RMDLCTPrint"), true);
}

void PrintServer::PrintTableChangeNotices()
{
    printNotices(FloorNoticePending, QStringLiteral("ZTPrint.rmf"), QStringLiteral("RMDLZH"), false);
}

void PrintServer::printNotices(int state, const QString &templateFile, const QString &dataSetName,
                               bool stepMessages)
{
    const QString printer = readSetting ? readSetting(QStringLiteral("DLPrint")) : QString();
    if (printer.isEmpty())
        return;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = ? ORDER BY Printorder, Aut_ID"),
                   {state}, &q)) {
        LogError(m_db.lastError());
        return;
    }
    QList<qint64> rows;
    while (q.next())
        rows.append(q.value(0).toLongLong());
    q.finish();
    if (rows.isEmpty())
        return;
    if (stepMessages)
        step(QStringLiteral("安排地理打印！"));
    QList<qint64> claimed;
    {
        Transaction tx(m_db);
        bool ok = tx.isActive();
        for (qint64 id : rows) {
            if (!ok)
                break;
            QSqlQuery w = m_db.newQuery();
            ok = m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 6 WHERE Aut_ID = ? AND PrintType = ?"),
                           {id, state}, &w);
            if (ok && w.numRowsAffected() == 1)
                claimed.append(id);
        }
        if (!ok || !tx.commit()) {
            LogError(m_db.lastError());
            return;
        }
    }
    if (claimed.isEmpty())
        return;
    if (!selectAll(m_db, QStringLiteral("SELECT * FROM S_PrintList WHERE Aut_ID IN (%1) ORDER BY Printorder, Aut_ID")
                       .arg(placeholders(claimed.size())),
                   toVariants(claimed), &q)) {
        LogError(m_db.lastError());
        return;
    }
    printTemplate(templateFile, dataSetName, printing::DataSet::fromQuery(q), printer, {});
}

} // namespace zq::kitchenprint
