#pragma once
#include "PrintSettings.h"
#include "SpoolerWatch.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class QSqlQuery;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::printing {
class DataSet;
class Report;
} // namespace zq::printing

namespace zq::kitchenprint {

class TicketPrinter;

// S_PrintList.PrintType
enum PrintJobState { JobQueued = 0, JobError = 1, JobDone = 2, JobPrinting = 3, ReturnNoticePending = 4,
                     FloorNoticePending = 5, NoticePrinted = 6 };
// XFDetail.PrintType
enum LinePrintState { LineTicketPending = 0, LineNoticePending = 1, LineArranged = 3 };

struct PrinterItem {
    QString name;
    PrinterMark mark = PrinterMark::Ready;
};

// A job as the queue grids of the main window show it.
struct QueueRow {
    qint64 id = 0;
    QString printer;      // PrintName
    QString ticketNo;     // CNo
    QString lineNo;       // No
    QString table;        // R_ID
    QString dish;         // C_Name
    QString unit;
    QString amount;       // plain decimal text
    QDateTime orderTime;  // XDate
    QDateTime printTime;  // PrintTime
    QString slotRemark;   // fjRemark 附注
    QString ways;         // JGWay 品注
    QString remark;       // Remark 单注
};

// The kitchen print server without its window: turns released bill lines into
// numbered jobs, prints them per printer through the templates of the program
// folder, watches for stuck jobs and prints the floor and table tickets and the
// notices. Everything runs on the caller's thread; processEvents lets the
// window's message loop run between rows as the long steps allow.
class PrintServer {
public:
    PrintServer(Db &db, const Clock &clock, SpoolerWatch &spooler, TicketPrinter &printer);

    PrintSettings settings;
    bool paused = false;

    // Hooks of the window; all optional.
    std::function<void()> processEvents;
    std::function<void(const QString &)> stepMessage;       // shown with debug.txt
    std::function<void(const QString &)> errorReported;     // after LogError (the window shows it with debug.txt)
    std::function<void(int done, int total)> progress;      // the status bar's gauge
    std::function<void(bool run)> jobTimerControl;          // stop / start the job cycle's timer
    std::function<void(bool run)> timeoutTimerControl;      // stop / start the time-out cycle's timer
    // Machine settings DLPrint and PBPrint (the registry by default).
    std::function<QString(const QString &)> readSetting;
    // Called after a job row has been committed (benchmarks time the queue with it).
    std::function<void(qint64 lineId)> lineArranged;

    bool passRunning() const { return m_passRunning; }
    bool refreshRunning() const { return m_refreshRunning; }
    bool arrangementRunning() const { return m_arrangementRunning; }
    const QList<PrinterItem> &printers() const { return m_printers; }

    // --- the two cycles ------------------------------------------------------------
    // Job cycle: a print pass, then the arrangement; nothing while paused.
    void RunJobCycle();
    // Time-out cycle: nothing while paused or while a print pass runs.
    void CheckPrintTimeouts();

    // --- printer watch and passes ---------------------------------------------------
    void RefreshPrinterStatus();
    void RunPrintRound();
    void PrintNextJob(const QString &printer);
    void PrintOnBackupPrinter(const QString &printer);

    // --- arrangement ---------------------------------------------------------------
    void ArrangeKitchenJobs();
    // Next number of a kitchen department, counted inside the caller's
    // transaction; "999" when the department does not exist.
    QString NextKitchenTicketNo(qint64 department, bool *ok = nullptr);
    static QString formatTicketNo(const QString &prefix, qint64 n);

    // --- floor and table tickets, notices -----------------------------------------
    void PrintFloorTicket();
    void PrintTableTicket();
    void PrintReturnNotices();
    void PrintTableChangeNotices();

    // Writes the error to errorlog.ini (section PGalleyjetLog) and reports it.
    void LogError(const QString &text);

    // --- the queue as the window shows it ----------------------------------------
    // The jobs of one PrintJobState: the queue in Printorder order, the others by age.
    bool queueView(int state, QList<QueueRow> *out);
    // The queued jobs as the data set RMDBDataSet1 of the design and preview.
    printing::DataSet queuedJobs();

private:
    QString takeTicketNo(qint64 department, bool *ok, QString *mainPrinter, QString *backupPrinter);
    bool isKnownPrinter(const QString &name) const;
    int printerIndex(const QString &name) const;
    void setMark(const QString &printer, PrinterMark mark);
    void pump();
    void step(const QString &text);

    bool arrangeBatch(const QList<qint64> &lineIds, bool logErrors);
    bool arrangeLines(const QList<qint64> &lineIds, QList<qint64> *arranged, QString *error);
    void rejectUnroutableJobs();
    void confirmFinished(const QString &printer);
    // Claims the next job (or group) of printer and prints it on target.
    bool printQueued(const QString &printer, const QString &target);
    bool printTemplate(const QString &templateFile, const QString &dataSetName, const printing::DataSet &rows,
                       const QString &printer, const QVariantMap &variables);
    void printBillTicket(const QString &printerSetting, const char *lineFlag, const char *dishFlag,
                         const QString &templateFile, const QString &dataSetName, bool stepMessages);
    void printNotices(int state, const QString &templateFile, const QString &dataSetName, bool stepMessage);
    void timeoutNotice(const QString &jobPrinter, const QString &backupPrinter);
    enum class Moved { Yes, Skipped, Failed };
    Moved handleTimedOut(qint64 jobId, const QString &backupPrinter);

    Db &m_db;
    const Clock &m_clock;
    SpoolerWatch &m_spooler;
    TicketPrinter &m_printer;
    QList<PrinterItem> m_printers;
    bool m_printersKnown = false;
    bool m_passRunning = false;
    bool m_refreshRunning = false;
    bool m_arrangementRunning = false;
    QStringList m_queueColumns;
    QStringList m_pendingErrors;   // reported once the transaction that made them commits
    struct StrategySlot {
        QVariant department;
        QString remark;
        QString format;
    };
    QHash<qint64, QList<StrategySlot>> m_strategies;   // per dish, for one arrangement pass
};

} // namespace zq::kitchenprint
