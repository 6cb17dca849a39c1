#pragma once
#include "DataSet.h"
#include "PrintSettings.h"
#include "SpoolerWatch.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::printing {
class Report;
} // namespace zq::printing

namespace zq::kitchenprint {

class TicketPrinter;
struct SpoolerBacklog;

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
    QString reason;       // why it is in the error list, when known
};

// A cheap fingerprint of what the window's lists show, read in one statement
// every cycle: a list is read again only when its part has changed.
struct QueueMarker {
    struct State {
        qint64 count = 0, maxId = 0, idSum = 0;
        bool operator==(const State &) const = default;
    };
    State queued, error, printing, notices;   // states 0, 1, 3, and 4 and 5 together
    State done;                               // printed jobs from the done list's first id on
    int failures = 0;                         // PrintServer::failureRevision()
    bool operator==(const QueueMarker &) const = default;
};

// The kitchen print server without its window: turns released bill lines into
// numbered jobs, prints them per printer through the templates of the program
// folder, watches for stuck jobs and prints the floor and table tickets and the
// notices. Everything runs on the caller's thread; processEvents lets the
// window's message loop run between rows as the long steps allow.
class PrintServer {
public:
    PrintServer(Db &db, const Clock &clock, SpoolerWatch &spooler, TicketPrinter &printer);
    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    PrintSettings settings;
    bool paused = false;
    // How long the spooler may take to say which printers there are and how they are.
    int spoolerTimeoutMs = 5000;
    // How often the job cycle brings the planner's statistics up to date (SQLite).
    int statisticsEverySeconds = 3 * 3600;

    // Hooks of the window; all optional.
    std::function<void()> processEvents;
    std::function<void(const QString &)> stepMessage;       // shown with debug.txt
    std::function<void(const QString &)> errorReported;     // after LogError, the Chinese text (shown with debug.txt)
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

    // What the error list says of a line whose dish has no print strategy.
    static QString noStrategyText();

    // --- floor and table tickets, notices -----------------------------------------
    void PrintFloorTicket();
    void PrintTableTicket();
    void PrintReturnNotices();
    void PrintTableChangeNotices();

    // Writes the error to errorlog.ini (section PGalleyjetLog), the library's own
    // text after it, and reports the text.
    void LogError(const QString &text, const QString &detail = QString());

    // --- the queue as the window shows it ----------------------------------------
    // The jobs of one PrintJobState: the queue in Printorder order, the others by age.
    // The error list also holds the floor and table tickets and the notices whose
    // last print failed (they stay pending and are printed again), with the reason.
    bool queueView(int state, QList<QueueRow> *out);
    // The printed jobs (state 2) from the id fromId on, oldest first: the done
    // list shows a stretch of the newest, never the year.
    bool doneView(qint64 fromId, QList<QueueRow> *out);
    // Where the done list starts: the jobs printed since dayStart, but at least
    // the newest atLeast and at most the newest atMost. 0 when there are fewer
    // than atLeast printed jobs at all (the list then holds every one).
    std::optional<qint64> doneListStart(const QDateTime &dayStart, int atLeast, int atMost);
    // Where a page of `page` older printed jobs before beforeId starts; 0 when
    // fewer are left, so the page takes the rest.
    std::optional<qint64> earlierDoneStart(qint64 beforeId, int page);
    // Whether printed jobs older than id exist.
    std::optional<bool> hasDoneBefore(qint64 id);
    // What the lists would show now, cheaply; false on a database error.
    bool queueMarker(qint64 doneFrom, QueueMarker *out);
    // Changes whenever the floor and table tickets or notices waiting in the
    // error list change (they are kept here, not in the database).
    int failureRevision() const { return m_failureRevision; }
    // The queued jobs as the data set RMDBDataSet1 of the design and preview.
    printing::DataSet queuedJobs();

private:
    QString takeTicketNo(qint64 department, bool *ok, QString *mainPrinter, QString *backupPrinter);
    void refreshPrinters();
    bool isKnownPrinter(const QString &name) const;
    int printerIndex(const QString &name) const;
    void setMark(const QString &printer, PrinterMark mark);
    void pump();
    void step(const QString &text);
    // Rows of S_PrintList as the lists show them; where and order come from code.
    bool readQueueRows(const QString &where, const QVariantList &params, const QString &order, int state,
                       QList<QueueRow> *out);

    using LinesStep = bool (PrintServer::*)(const QList<qint64> &lineIds, QList<qint64> *done, QString *error);
    // Runs step over lineIds in one transaction; on a failure nothing of it is
    // written, the error is logged when asked and false comes back.
    bool linesInTransaction(LinesStep step, const QList<qint64> &lineIds, bool logErrors, QList<qint64> *done);
    bool arrangeBatch(const QList<qint64> &lineIds, bool logErrors);
    bool arrangeLines(const QList<qint64> &lineIds, QList<qint64> *arranged, QString *error);
    // Lines of dishes without a print strategy: each listed once in the error
    // list and taken off the pending lines.
    void listUnplannedLines(QList<qint64> lineIds);
    bool listUnplannedBatch(const QList<qint64> &lineIds, bool logErrors);
    bool listLines(const QList<qint64> &lineIds, QList<qint64> *jobIds, QString *error);
    void rejectUnroutableJobs();
    void confirmFinished(const QString &printer);
    // Claims the next job (or group) of printer and prints it on target.
    bool printQueued(const QString &printer, const QString &target);
    // The jobs one print takes: claimed (state 3), not printed yet.
    struct Claim {
        QString templateFile;
        QString target;
        bool diverted = false;
        printing::DataSet data;
    };
    // Claims the next job (or group) of printer for target, in the caller's
    // transaction if there is one; false when there is none or the database
    // failed (logged).
    bool claimQueued(const QString &printer, const QString &target, Claim *claim);
    void printClaimed(const Claim &claim);
    // Loads and prints; false with the reason (Chinese) and the library's text.
    bool printTemplate(const QString &templateFile, const QString &dataSetName, const printing::DataSet &rows,
                       const QString &printer, const QVariantMap &variables, QString *reason, QString *detail);
    void printBillTicket(const QString &printerSetting, const char *lineFlag, const char *dishFlag,
                         const QString &templateFile, const QString &dataSetName, bool stepMessages);
    void printNotices(int state, const QString &templateFile, const QString &dataSetName, bool stepMessage);
    void timeoutNotice(const QString &jobPrinter, const QString &backupPrinter);
    // A job that cannot print (timed out, refused, no printer) is moved by the
    // error policy and reported by the notice policy.
    enum class Moved { ErrorList, Backup, Both, Skipped, Failed };
    struct FailedJob {
        qint64 id = 0;
        QString printer, backup, what;
    };
    Moved moveFailedJob(qint64 jobId, int fromState, const QString &backupPrinter, bool backupAllowed);
    // False when the database failed (logged); the rest of the jobs are left.
    bool failJobs(const QList<FailedJob> &jobs, int fromState, const QString &reason, const QString &detail,
                  bool backupAllowed, bool notify);
    // Floor and table tickets and notices that did not print stay pending; their
    // failure is kept (and logged once) until they print.
    struct PendingFailure {
        QString printer, reason, what, table;
        qint64 bill = 0;
        int state = 0;   // notices: the PrintJobState of their rows
    };
    void noteFailure(const QString &kind, const PendingFailure &f, const QString &detail);
    void clearFailure(const QString &kind);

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
    QMap<QString, PendingFailure> m_failures;   // by kind: DLPrint, PBPrint, notices of state 4 and 5
    int m_failureRevision = 0;
    QHash<qint64, QString> m_jobReasons;        // jobs in the error list
    std::shared_ptr<SpoolerBacklog> m_backlog;  // spooler calls given up on that have not returned yet
    QString m_spoolerSilence;   // what was logged about the spooler not answering
    struct StrategySlot {
        QVariant department;
        QString remark;
        QString format;
    };
    QHash<qint64, QList<StrategySlot>> m_strategies;   // per dish, for one arrangement pass
    // Counts the jobs this server made or moved, so a print pass knows whether
    // what it read at its start still holds.
    int m_queueChanges = 0;
    // SQLite's statistics are brought up to date every few hours of work.
    QDateTime m_lastOptimize;
};

} // namespace zq::kitchenprint
