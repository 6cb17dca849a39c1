#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zq {
class Clock;
class Db;
}

// Ledgerlens without windows: report definitions between the database and
// exchange files (.crp, SQLite files with S_Rep, S_RepFilter and dit_Grid),
// the operator password reset and the open-bill fix.
namespace zq::reptransfer {

struct ReportEntry {
    int autId = 0;        // the row's Aut_ID in its own database or file
    QString rid;
    QString name;         // RName
    QString frmName;
    bool selected = false;
};
// The report definitions of a database or file, in Aut_ID order.
QList<ReportEntry> listReports(zq::Db &db, QString *error = nullptr);

// The template exchange file beside the program.
QString templatePath(const QString &appDir);
// The name a save dialog gave, with ".crp" appended when it lacks it.
QString withExtension(const QString &name);

// Copies the template over path (an existing file of that name is replaced).
bool createExchangeFile(const QString &templateFile, const QString &path, QString *error = nullptr);
// Opens an exchange file; false when it cannot be opened or lacks one of the tables.
bool openExchangeFile(zq::Db &file, const QString &path, QString *error = nullptr);

// Outcome of copying several reports: the names of those that failed, with the
// text shown for each.
struct TransferResult {
    int copied = 0;
    QStringList failures;   // "<RName> 报表导入错误！" / "<RName> 报表导出错误！"
    bool ok() const { return failures.isEmpty(); }
};
using Progress = std::function<void(int done)>;

// Copies the reports of rids (in that order) from the database into the file.
// A failed row ends that report's copy; the rows written before it stay.
TransferResult exportReports(zq::Db &live, zq::Db &file, const QStringList &rids, const Progress &progress = {});

// Imports the reports of rids from the file, each all or nothing in one
// transaction. Only the first S_Rep row of a RID in the file counts. An existing
// report of that RID keeps its row (and so its Aut_ID and rights rows) and takes
// the file's columns; a new one gets the rights rows every report has and is
// opened to the administrators.
TransferResult importReports(zq::Db &live, zq::Db &file, const QStringList &rids, const Progress &progress = {});

// The station's database: its file in stand-alone use, the server with the
// machine settings in the network edition (the marker "net"); never created here.
bool connectDatabase(zq::Db &db, QString *error = nullptr);

// --- operators -----------------------------------------------------------------------
// The name of the operator with this number (empty when there is none).
QString operatorName(zq::Db &db, const QString &number);

struct OperatorRow {
    int uId = 0;
    QString number;   // UserID
    QString name;     // UName
};
QList<OperatorRow> listOperators(zq::Db &db, QString *error = nullptr);

// The machine setting holding what the reset box starts with.
QString defaultResetPasswordSetting();
// Its value, or its default when the setting is missing.
QString defaultResetPassword();

enum class ResetOutcome { Ok, EmptyPassword, NotFound, DbError };
// Stores a hash of password as the operator's password and logs who reset whose.
ResetOutcome resetPassword(zq::Db &db, const zq::Clock &clock, const QString &actor, int uId,
                           const QString &password, QString *error = nullptr);
QString resetText(ResetOutcome o);

// --- open bills ----------------------------------------------------------------------
struct OpenBill {
    int autId = 0;
    QString billNo;
    QString openedAt;    // X_Date as "YYYY-MM-DD HH:MM:SS"
    QString total;       // Total as decimal text
    int isFinish = 0;
    int kType = 0;
};
QList<OpenBill> listOpenBills(zq::Db &db, QString *error = nullptr);

enum class FinishOutcome { Ok, NotOpen, DbError };
// Marks the bill finished, but only while it is still open, and logs it.
FinishOutcome finishBill(zq::Db &db, const zq::Clock &clock, const QString &actor, int billAutId,
                         QString *error = nullptr);

} // namespace zq::reptransfer
