// Printer watch, print passes, time-outs, floor and table tickets and notices.
#include "Clock.h"
#include "DataRoutines.h"
#include "DataSet.h"
#include "Dates.h"
#include "Db.h"
#include "KitchenSql.h"
#include "KitchenTemplates.h"
#include "PrintServer.h"
#include "Report.h"
#include "SpoolerCall.h"
#include "TicketPrinter.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlQuery>

#include <algorithm>
#include <mutex>

namespace zq::kitchenprint {

// Spooler calls given up on that have not returned yet: a printer whose last
// call still hangs is not asked again, so a dead queue cannot pile up threads.
struct SpoolerBacklog {
    std::mutex m;
    bool list = false;
    QSet<QString> printers;
};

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

QVariantList toVariants(const QList<qint64> &ids)
{
    QVariantList out;
    for (qint64 id : ids)
        out << id;
    return out;
}

QString jobName(const QString &ticketNo, const QString &dish)
{
    return QStringLiteral("入厨号%1 %2").arg(ticketNo, dish);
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
    refreshPrinters();
}

void PrintServer::refreshPrinters()
{
    if (!m_backlog)
        m_backlog = std::make_shared<SpoolerBacklog>();
    const std::shared_ptr<SpoolerBacklog> backlog = m_backlog;
    SpoolerWatch *spooler = &m_spooler;
    const std::function<void()> wait = [this] { pump(); };

    std::optional<std::optional<QStringList>> answer;
    bool listHangs = false;
    {
        std::lock_guard lock(backlog->m);
        listHangs = backlog->list;
    }
    if (!listHangs)
        answer = SpoolerCall::one<std::optional<QStringList>>(
            [spooler, backlog] {
                {
                    std::lock_guard lock(backlog->m);
                    backlog->list = true;
                }
                std::optional<QStringList> n = spooler->installedPrinters();
                std::lock_guard lock(backlog->m);
                backlog->list = false;
                return n;
            },
            spoolerTimeoutMs, wait);
    // Not reached (a spooler restarting) counts as not answering: the printers
    // known so far wait, rather than every queued job counting as one for a
    // printer that is not installed.
    const bool unreachable = answer && !*answer;
    const std::optional<QStringList> names = answer && *answer ? **answer : std::optional<QStringList>();

    QStringList silent;
    if (!names) {
        // No answer about the printers at all: those known so far count as
        // failing for this pass, so their jobs wait or go to a backup printer.
        for (PrinterItem &p : m_printers) {
            p.mark = PrinterMark::Failing;
            silent << p.name;
        }
    } else {
        if (progress)
            progress(0, int(names->size()));
        QList<std::function<PrinterMark()>> tasks;
        QList<int> asked;
        for (int i = 0; i < names->size(); ++i) {
            const QString name = names->at(i);
            {
                std::lock_guard lock(backlog->m);
                if (backlog->printers.contains(name))
                    continue;   // its last call still hangs: failing again
            }
            asked << i;
            tasks << [spooler, backlog, name] {
                {
                    std::lock_guard lock(backlog->m);
                    backlog->printers.insert(name);
                }
                const PrinterMark mark = spooler->status(name);
                std::lock_guard lock(backlog->m);
                backlog->printers.remove(name);
                return mark;
            };
        }
        const QList<std::optional<PrinterMark>> marks = SpoolerCall::all<PrinterMark>(tasks, spoolerTimeoutMs, wait);
        // A printer that did not answer in time counts as failing for this pass.
        QList<PrinterItem> items;
        for (const QString &name : *names)
            items.append({name, PrinterMark::Failing});
        QList<bool> answered(names->size(), false);
        for (int k = 0; k < asked.size(); ++k) {
            if (!marks.at(k))
                continue;
            items[asked.at(k)].mark = *marks.at(k);
            answered[asked.at(k)] = true;
        }
        for (int i = 0; i < items.size(); ++i)
            if (!answered.at(i))
                silent << items.at(i).name;
        m_printers = items;
        m_printersKnown = true;
        if (progress)
            progress(int(names->size()), int(names->size()));
    }
    // Said once while it lasts: the cycle asks again every few seconds.
    const QString said = unreachable ? QStringLiteral("无法连接打印服务，打印机本次按故障处理")
                         : !names    ? QStringLiteral("打印服务没有响应，打印机本次按故障处理")
                         : silent.isEmpty()
                             ? QString()
                             : QStringLiteral("打印服务没有回答打印机【%1】的状态，本次按故障处理")
                                   .arg(silent.join(QStringLiteral("】【")));
    if (!said.isEmpty() && said != m_spoolerSilence)
        LogError(said, unreachable ? QStringLiteral("cannot connect to the spooler")
                                   : QStringLiteral("no answer from the spooler within %1 ms").arg(spoolerTimeoutMs));
    m_spoolerSilence = said;
}

void PrintServer::RunPrintRound()
{
    if (m_passRunning)
        return;
    TimerPause timer(jobTimerControl);
    QScopedValueRollback guard(m_passRunning, true);
    if (!m_refreshRunning) {
        QScopedValueRollback refresh(m_refreshRunning, true);
        refreshPrinters();
    }
    rejectUnroutableJobs();
    // Which printers have jobs queued or printing, in one statement: a printer
    // with neither is passed over without asking. Once this server makes or moves
    // a job during the pass (a failed ticket sent to its backup, an arrangement
    // run from the window), every printer after is asked again.
    QSet<QString> queued, printing;
    const int changes = m_queueChanges;
    const bool known = m_db.eachRow(QStringLiteral("SELECT DISTINCT PrintName, PrintType, SelPrint FROM S_PrintList "
                                                   "WHERE PrintType IN (0, 3)"),
                                    {}, [&](const QSqlQuery &q) {
                                        const QString name = q.value(0).toString();
                                        const int kind = q.value(2).toInt();
                                        if (q.value(1).toInt() == JobPrinting)
                                            printing.insert(name);
                                        else if (kind == 0 || kind == 1)
                                            queued.insert(name);
                                    });
    QStringList names;
    for (const PrinterItem &p : m_printers)
        names << p.name;
    for (const QString &name : names) {
        const int i = printerIndex(name);
        if (i < 0)
            continue;
        const bool exact = known && m_queueChanges == changes;
        if (m_printers.at(i).mark == PrinterMark::Ready) {
            const bool confirm = !exact || printing.contains(name);
            const bool next = !exact || queued.contains(name);
            Claim claim;
            bool claimed = false;
            if (confirm || next) {
                // What the printer finished and what it takes next: one commit.
                Transaction tx(m_db);
                if (!tx.isActive()) {
                    LogError(m_db.lastError());
                } else {
                    if (confirm)
                        confirmFinished(name);
                    claimed = next && claimQueued(name, name, &claim);
                    if (!tx.commit()) {
                        LogError(m_db.lastError());
                        claimed = false;
                    }
                }
            }
            if (claimed) {
                printClaimed(claim);
                setMark(name, PrinterMark::Busy);
            }
        } else if (!exact || queued.contains(name)) {
            PrintOnBackupPrinter(name);
        }
        pump();
    }
}

void PrintServer::rejectUnroutableJobs()
{
    struct Bad {
        FailedJob job;
        QString reason;
        bool backupAllowed = true;
    };
    QList<Bad> bad;
    if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, PrintName, SPrintName, SelPrint, CNo, C_Name FROM S_PrintList "
                                     "WHERE PrintType = 0 ORDER BY Printorder, Aut_ID"),
                      {}, [&](const QSqlQuery &q) {
                          FailedJob job{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                        jobName(q.value(4).toString(), q.value(5).toString())};
                          const int kind = q.value(3).toInt();
                          if (kind != 0 && kind != 1)
                              bad.append({job, QStringLiteral("未知的打印类别%1").arg(kind), false});
                          else if (job.printer.isEmpty())
                              bad.append({job, QStringLiteral("出品部门没有打印机")});
                          else if (m_printersKnown && !isKnownPrinter(job.printer))
                              bad.append({job, QStringLiteral("打印机【%1】不存在").arg(job.printer)});
                      })) {
        LogError(m_db.lastError());
        return;
    }
    // A job no printer can take goes by the error policy at once: to the error
    // list, or to its backup printer.
    for (const Bad &b : bad)
        if (!failJobs({b.job}, JobQueued, b.reason, QString(), b.backupAllowed && b.job.backup != b.job.printer,
                      false))
            return;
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
    const auto first = m_db.scalar(QStringLiteral("SELECT SPrintName FROM S_PrintList WHERE PrintType = 0 AND "
                                                  "PrintName = ? AND SelPrint IN (0, 1) ORDER BY Printorder, Aut_ID "
                                                  "LIMIT 1"),
                                   {printer});
    if (!first) {
        LogError(m_db.lastError());
        return;
    }
    const QString backup = first->toString();   // none queued: null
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
    Claim claim;
    if (!claimQueued(printer, target, &claim))
        return false;
    printClaimed(claim);
    return true;
}

bool PrintServer::claimQueued(const QString &printer, const QString &target, Claim *claim)
{
    const auto first = m_db.firstRow(QStringLiteral("SELECT Aut_ID, SelPrint, PrintModel, TName, BNo FROM S_PrintList "
                                                    "WHERE PrintType = 0 AND PrintName = ? AND SelPrint IN (0, 1) "
                                                    "ORDER BY Printorder, Aut_ID LIMIT 1"),
                                     {printer});
    if (!first) {
        LogError(m_db.lastError());
        return false;
    }
    if (first->isEmpty())
        return false;
    const qint64 firstId = first->value(0).toLongLong();
    const int kind = first->value(1).toInt();
    const QString model = first->value(2).toString();
    const QString category = first->value(3).toString();
    const QString bill = first->value(4).toString();

    QVariantList group{firstId};
    QString templateFile;
    if (kind == 1) {
        templateFile = QStringLiteral("print2.rmf");
    } else if (settings.grouping == 0) {
        templateFile = model + QStringLiteral(".rmf");
    } else {
        const bool byCategory = settings.grouping == 1;
        templateFile = byCategory ? QStringLiteral("TNamePrint.rmf") : QStringLiteral("BillPrint.rmf");
        group.clear();
        if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = 0 AND PrintName = ? AND "
                                         "SelPrint = 0 AND %1 = ? ORDER BY Printorder, Aut_ID")
                              .arg(byCategory ? QStringLiteral("TName") : QStringLiteral("BNo")),
                          {printer, byCategory ? category : bill},
                          [&group](const QSqlQuery &g) { group << g.value(0).toLongLong(); })) {
            LogError(m_db.lastError());
            return false;
        }
    }
    if (group.isEmpty())
        return false;

    // Claim the jobs (state 3 and the time) before the template is loaded, in
    // one statement that hands back the claimed rows. A job that goes to the
    // backup printer is from now on that printer's: it is confirmed by it, and a
    // later time-out cannot send it to the backup again.
    const bool diverted = target != printer;
    const QVariant now = dates::toDb(m_clock.now());
    QStringList columns;
    QList<QVariantList> rows;
    const bool claimed =
        diverted ? selectRows(m_db,
                              QStringLiteral("UPDATE S_PrintList SET PrintType = 3, PrintTime = ?, PrintName = ?, "
                                             "SPrintName = '' WHERE Aut_ID IN (%1) AND PrintType = 0 RETURNING *")
                                  .arg(core::DataRoutines::placeholders(group.size())),
                              QVariantList{now, target} + group, &columns, &rows)
                 : selectRows(m_db,
                              QStringLiteral("UPDATE S_PrintList SET PrintType = 3, PrintTime = ? WHERE Aut_ID IN (%1) "
                                             "AND PrintType = 0 RETURNING *")
                                  .arg(core::DataRoutines::placeholders(group.size())),
                              QVariantList{now} + group, &columns, &rows);
    if (!claimed) {
        LogError(m_db.lastError());
        return false;
    }
    if (rows.isEmpty())
        return false;
    // In queue order, as the template lists them.
    const int orderAt = int(columns.indexOf(QRegularExpression(QStringLiteral("^printorder$"),
                                                               QRegularExpression::CaseInsensitiveOption)));
    const int idAt = int(columns.indexOf(QRegularExpression(QStringLiteral("^aut_id$"),
                                                            QRegularExpression::CaseInsensitiveOption)));
    std::sort(rows.begin(), rows.end(), [orderAt, idAt](const QVariantList &x, const QVariantList &y) {
        const qint64 ox = x.value(orderAt).toLongLong(), oy = y.value(orderAt).toLongLong();
        return ox != oy ? ox < oy : x.value(idAt).toLongLong() < y.value(idAt).toLongLong();
    });
    claim->data = printing::DataSet(columns);
    for (const QVariantList &row : std::as_const(rows))
        claim->data.addRow(row);
    claim->templateFile = templateFile;
    claim->target = target;
    claim->diverted = diverted;
    return true;
}

void PrintServer::printClaimed(const Claim &claim)
{
    const printing::DataSet &data = claim.data;
    QString reason, detail;
    if (printTemplate(claim.templateFile, QStringLiteral("RMDBDataSet1"), data, claim.target, {}, &reason, &detail))
        return;
    // Nothing came out: the error policy moves the jobs now and the notice policy
    // tells the kitchen, rather than the jobs being confirmed as done when the
    // printer next shows an empty queue.
    QList<FailedJob> failed;
    for (int r = 0; r < data.rowCount(); ++r)
        failed.append({data.value(r, QStringLiteral("Aut_ID")).toLongLong(),
                       data.value(r, QStringLiteral("PrintName")).toString(),
                       data.value(r, QStringLiteral("SPrintName")).toString(),
                       jobName(data.value(r, QStringLiteral("CNo")).toString(),
                               data.value(r, QStringLiteral("C_Name")).toString())});
    failJobs(failed, JobPrinting, reason, detail, !claim.diverted, true);
}

bool PrintServer::printTemplate(const QString &templateFile, const QString &dataSetName,
                                const printing::DataSet &rows, const QString &printer, const QVariantMap &variables,
                                QString *reason, QString *detail)
{
    if (m_printersKnown && !isKnownPrinter(printer)) {
        *reason = QStringLiteral("打印机【%1】不存在").arg(printer);
        *detail = QStringLiteral("printer \"%1\" is not installed").arg(printer);
        return false;
    }
    printing::Report report;
    if (!KitchenTemplates::load(report, templateFile, reason, detail))
        return false;
    if (!dataSetName.isEmpty())
        report.setDataSet(dataSetName, rows);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        report.setVariable(it.key(), it.value());
    return m_printer.print(report, printer, reason, detail);
}

// --- failed jobs and time-outs -----------------------------------------------------------

bool PrintServer::failJobs(const QList<FailedJob> &jobs, int fromState, const QString &reason, const QString &detail,
                           bool backupAllowed, bool notify)
{
    for (const FailedJob &job : jobs) {
        const Moved moved = moveFailedJob(job.id, fromState, job.backup, backupAllowed);
        if (moved == Moved::Failed)
            return false;
        if (moved == Moved::Skipped)
            continue;
        const QString outcome = moved == Moved::ErrorList ? QStringLiteral("转入出错列表")
                                : moved == Moved::Backup
                                    ? QStringLiteral("转到备用打印机【%1】打印").arg(job.backup)
                                    : QStringLiteral("转入出错列表，并由备用打印机【%1】重打").arg(job.backup);
        if (moved != Moved::Backup)
            m_jobReasons.insert(job.id, reason);
        LogError(QStringLiteral("%1：%2，%3").arg(job.what, reason, outcome), detail);
        if (notify && !job.printer.isEmpty())
            timeoutNotice(job.printer, job.backup);
        pump();
    }
    return true;
}

PrintServer::Moved PrintServer::moveFailedJob(qint64 jobId, int fromState, const QString &backup, bool backupAllowed)
{
    Transaction tx(m_db);
    QSqlQuery w = m_db.newQuery();
    bool ok = tx.isActive();
    const int policy = settings.errorPolicy;
    const bool toBackup = backupAllowed && !backup.isEmpty() && (policy == 1 || policy == 2);
    if (ok) {
        if (toBackup && policy == 1)
            // Queued again on the backup printer, which has no backup of its own:
            // a second failure puts it in the error list instead of a loop.
            ok = m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 0, PrintName = SPrintName, "
                                          "SPrintName = '' WHERE Aut_ID = ? AND PrintType = ?"),
                           {jobId, fromState}, &w);
        else
            ok = m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 1 WHERE Aut_ID = ? AND PrintType = ?"),
                           {jobId, fromState}, &w);
    }
    if (ok && w.numRowsAffected() != 1)
        return Moved::Skipped;
    if (ok && toBackup && policy == 2) {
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
    ++m_queueChanges;
    return !toBackup ? Moved::ErrorList : policy == 1 ? Moved::Backup : Moved::Both;
}

void PrintServer::CheckPrintTimeouts()
{
    if (paused || m_passRunning)
        return;
    TimerPause jobTimer(jobTimerControl);
    TimerPause timeoutTimer(timeoutTimerControl);
    if (!m_refreshRunning)
        RefreshPrinterStatus();

    struct Printing {
        FailedJob job;
        QDateTime since;
    };
    QList<Printing> jobs;
    // By id, sorted here (asked of SQLite, that order can make it read the whole list).
    if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, PrintName, SPrintName, PrintTime, CNo, C_Name FROM S_PrintList "
                                     "WHERE PrintType = 3"),
                      {}, [&jobs](const QSqlQuery &q) {
                          jobs.append({{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                        jobName(q.value(4).toString(), q.value(5).toString())},
                                       dates::fromDb(q.value(3))});
                      })) {
        LogError(m_db.lastError());
        return;
    }
    std::sort(jobs.begin(), jobs.end(), [](const Printing &x, const Printing &y) { return x.job.id < y.job.id; });
    // The age is in minutes while the same setting is the cycle's period in
    // seconds: a ticket that printed fine is confirmed by the next pass long
    // before it could count as timed out.
    const QDateTime now = m_clock.now();
    const QString reason = QStringLiteral("打印超过%1分钟没有完成").arg(settings.timeoutValue);
    for (const Printing &p : jobs) {
        if (!p.since.isValid())
            continue;
        if (p.since.secsTo(now) <= qint64(settings.timeoutValue) * 60)
            continue;
        if (!failJobs({p.job}, JobPrinting, reason, QString(), true, true))
            break;
    }
}

void PrintServer::timeoutNotice(const QString &jobPrinter, const QString &backupPrinter)
{
    const QVariantMap vars{{QStringLiteral("ErrorPrint"), jobPrinter}};
    const printing::DataSet none;
    QStringList targets;
    if (settings.noticePolicy == 0) {
        // A backup printer that is not installed prints nothing (no report).
        if (!backupPrinter.isEmpty() && (!m_printersKnown || isKnownPrinter(backupPrinter)))
            targets << backupPrinter;
    } else if (settings.noticePolicy == 1) {
        for (const PrinterItem &p : m_printers)
            if (p.mark == PrinterMark::Ready)
                targets << p.name;
    }
    for (const QString &target : targets) {
        QString reason, detail;
        if (!printTemplate(QStringLiteral("print3.rmf"), QString(), none, target, vars, &reason, &detail))
            LogError(QStringLiteral("错误通知没有打印：%1").arg(reason), detail);
    }
}

// --- floor and table tickets, notices ---------------------------------------------------

void PrintServer::noteFailure(const QString &kind, const PendingFailure &f, const QString &detail)
{
    const auto it = m_failures.constFind(kind);
    const bool known = it != m_failures.cend() && it->reason == f.reason && it->printer == f.printer
                       && it->bill == f.bill;
    if (!known || it->what != f.what || it->table != f.table || it->state != f.state)
        ++m_failureRevision;
    m_failures.insert(kind, f);
    // Logged once: the step tries again every cycle until the printer takes it.
    if (!known)
        LogError(QStringLiteral("%1：%2，等待重打").arg(f.what, f.reason), detail);
}

void PrintServer::clearFailure(const QString &kind)
{
    if (m_failures.remove(kind))
        ++m_failureRevision;
}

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
    if (printer.isEmpty()) {
        clearFailure(printerSetting);
        return;
    }
    const QString line = QLatin1String(lineFlag);
    const QString dish = QLatin1String(dishFlag);
    if (stepMessages)
        step(QStringLiteral("检测是否有地理打印！"));
    // The first bill (the lowest id) with a line still waiting for this ticket.
    // Lines of dishes kept off these tickets wait for good, so the bills are
    // found through the dishes of the waiting lines (a skip over the partial
    // index of waiting lines, one step per dish) rather than line by line.
    const auto first = m_db.scalar(
        QStringLiteral(
            "WITH RECURSIVE k(id) AS ("
            "SELECT (SELECT x.B_ChuPinAut_ID FROM XFDetail x WHERE COALESCE(x.%1, 0) = 0 AND x.B_ChuPinAut_ID IS "
            "NOT NULL ORDER BY x.B_ChuPinAut_ID LIMIT 1) "
            "UNION ALL SELECT (SELECT x.B_ChuPinAut_ID FROM XFDetail x WHERE COALESCE(x.%1, 0) = 0 AND "
            "x.B_ChuPinAut_ID > k.id ORDER BY x.B_ChuPinAut_ID LIMIT 1) FROM k WHERE k.id IS NOT NULL) "
            "SELECT MIN(s.b) FROM ("
            "SELECT (SELECT y.XFMasterAut_ID FROM XFDetail y WHERE COALESCE(y.%1, 0) = 0 AND y.B_ChuPinAut_ID = k.id "
            "ORDER BY y.XFMasterAut_ID LIMIT 1) AS b FROM k LEFT JOIN B_ChuPin kc ON kc.Aut_ID = k.id "
            "WHERE k.id IS NOT NULL AND COALESCE(kc.%2, 0) <> 1 "
            "UNION ALL SELECT (SELECT z.XFMasterAut_ID FROM XFDetail z WHERE COALESCE(z.%1, 0) = 0 AND "
            "z.B_ChuPinAut_ID IS NULL ORDER BY z.XFMasterAut_ID LIMIT 1)) s")
            .arg(line, dish));
    if (!first) {
        LogError(m_db.lastError());
        return;
    }
    if (first->isNull()) {
        clearFailure(printerSetting);
        return;
    }
    const qint64 bill = first->toLongLong();
    // Its lines still waiting, told apart here: the bill's own index finds them.
    QList<qint64> lines;
    if (!m_db.eachRow(QStringLiteral("SELECT d.Aut_ID, CASE WHEN COALESCE(d.%1, 0) = 0 AND COALESCE(c.%2, 0) <> 1 "
                                     "THEN 1 ELSE 0 END FROM XFDetail d LEFT JOIN B_ChuPin c ON c.Aut_ID = "
                                     "d.B_ChuPinAut_ID WHERE d.XFMasterAut_ID = ? ORDER BY d.No, d.Aut_ID")
                          .arg(line, dish),
                      {bill}, [&lines](const QSqlQuery &q) {
                          if (q.value(1).toInt() == 1)
                              lines.append(q.value(0).toLongLong());
                      })) {
        LogError(m_db.lastError());
        return;
    }
    if (lines.isEmpty())
        return;
    printing::DataSet rows;
    if (!selectDataSet(m_db,
                       QStringLiteral("SELECT m.*, d.* FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                                      "WHERE d.Aut_ID IN (%1) ORDER BY d.No, d.Aut_ID")
                           .arg(core::DataRoutines::placeholders(lines.size())),
                       toVariants(lines), &rows)) {
        LogError(m_db.lastError());
        return;
    }

    if (stepMessages)
        step(QStringLiteral("安排地理打印！"));
    // Printed first, marked after: a ticket the spooler did not take stays
    // pending and listed, and prints once its printer is back.
    QString reason, detail;
    if (!printTemplate(templateFile, dataSetName, rows, printer, {}, &reason, &detail)) {
        PendingFailure f;
        f.printer = printer;
        f.reason = reason;
        f.bill = bill;
        f.table = rows.value(0, QStringLiteral("R_ID")).toString();
        f.what = QStringLiteral("%1 %2").arg(printerSetting == QLatin1String("DLPrint") ? QStringLiteral("地哩单")
                                                                                          : QStringLiteral("台单"),
                                             rows.value(0, QStringLiteral("BNo")).toString());
        noteFailure(printerSetting, f, detail);
        return;
    }
    clearFailure(printerSetting);
    // By id alone: the lines were waiting a moment ago, and one marked meanwhile
    // is marked again to the same. (Asking for "still waiting" here would let
    // PostgreSQL's planner read the partial index of waiting lines whole.)
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET %1 = 1 WHERE Aut_ID IN (%2)")
                       .arg(line, core::DataRoutines::placeholders(lines.size())),
                   toVariants(lines)))
        // The ticket is out but not marked: it prints again in a later cycle
        // rather than being lost.
        LogError(QStringLiteral("%1已打印，但没有记录下来，将再次打印").arg(templateFile), m_db.lastError());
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
    const QString kind = QStringLiteral("notice%1").arg(state);
    const QString printer = readSetting ? readSetting(QStringLiteral("DLPrint")) : QString();
    if (printer.isEmpty()) {
        clearFailure(kind);
        return;
    }
    printing::DataSet rows;
    if (!selectDataSet(m_db, QStringLiteral("SELECT * FROM S_PrintList WHERE PrintType = ? ORDER BY Printorder, Aut_ID"),
                       {state}, &rows, false)) {
        LogError(m_db.lastError());
        return;
    }
    if (rows.rowCount() == 0) {
        clearFailure(kind);
        return;
    }
    QList<qint64> ids;
    for (int r = 0; r < rows.rowCount(); ++r)
        ids.append(rows.value(r, QStringLiteral("Aut_ID")).toLongLong());
    if (stepMessages)
        step(QStringLiteral("安排地理打印！"));
    // Printed first, set to 6 after, as the rows are the only record of them.
    QString reason, detail;
    if (!printTemplate(templateFile, dataSetName, rows, printer, {}, &reason, &detail)) {
        PendingFailure f;
        f.printer = printer;
        f.reason = reason;
        f.state = state;
        f.what = state == ReturnNoticePending ? QStringLiteral("退菜通知") : QStringLiteral("转台通知");
        noteFailure(kind, f, detail);
        return;
    }
    clearFailure(kind);
    if (!m_db.exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 6 WHERE Aut_ID IN (%1) AND PrintType = ?")
                       .arg(core::DataRoutines::placeholders(ids.size())),
                   toVariants(ids) << state))
        LogError(QStringLiteral("%1已打印，但没有记录下来，将再次打印").arg(templateFile), m_db.lastError());
}

} // namespace zq::kitchenprint
