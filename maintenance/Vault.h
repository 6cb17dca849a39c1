#pragma once
#include "Db.h"
#include "SqliteFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zq {
class Clock;
class Db;
}

namespace zq::vault {

enum class Outcome {
    Ok,
    Network,   // the network edition keeps its data on the server: refused
    InUse,     // another program holds the database's lock file
    NoFile,    // the file to restore is missing
    Exists,    // the backup file exists and replacing it was not confirmed
    BadFile,   // not an intact database of this suite
    Failed,    // anything else; the reason in error
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString error;      // the reason, for the user (table and database error)
    QString keptFile;   // restore and repair: where the former database now lies
    int changedClients = 0;   // repair: members whose balance the ledger corrected
    bool ok() const { return outcome == Outcome::Ok; }
};

// The database an operation works on.
struct Site {
    QString appDir;         // <AppPath>
    QString databaseName;   // VaskDB101 or VaskDBSample
    bool network = false;   // the network edition (marker net)
    zq::ConnectionParams server{}; // network: the server (database left empty)
    // The live and the learning database the learning set moves between.
    QString liveDatabase = QStringLiteral("VaskDB101");
    QString sampleDatabase = QStringLiteral("VaskDBSample");
    QString databaseFile() const;   // stand-alone: <AppPath>/Data/<name>
    // network: the database as the server names it (folded to lower case)
    QString serverDatabase() const { return databaseName.toLower(); }
    // Opens the site's database on its engine (stand-alone: the file, no lock taken).
    bool open(zq::Db &db) const;
    // This program's: zq::appDir(), the markers net and sample, the machine
    // settings DBServer, DBUser and DBPWD for the network edition.
    static Site current();
    Site withDatabase(const QString &name) const;
};

// One row of UpGradeTable: a table the repair carries over, in order.
struct UpgradeRow {
    int order = 0;
    QString name;
    bool isDelete = false;   // empty the new database's table before copying
};

// The texts the maintenance windows show.
namespace texts {
QString networkBackup();   // backup and restore in the network edition
QString networkOther();    // repair and learning set in the network edition
QString inUse();
QString describe(const Result &r);   // a reason for a failed result
QString otherEngine(bool fileIsNetwork);   // a backup of the other edition
// What the repair does while it carries a table over, e.g. "正在转移：菜品"; a
// table without a Chinese name of its own reads as "其他资料".
QString carrying(const QString &table);
}

// Backup, checked restore, repair, clearing and learning sets of the database.
// Services only: they report through their results and never show anything.
class Vault {
public:
    explicit Vault(Site site);

    const Site &site() const { return m_site; }

    // A file name without any "." gets ".cbt".
    static QString withExtension(const QString &file);
    // <AppPath>/BackUp
    QString backupFolder() const;
    // Tables every database of this suite has; a restore refuses a file without them.
    static QStringList requiredTables();

    // Backs the database in use up into file (stand-alone: an SQLite database made
    // with the online backup API; network: a pg_dump archive of the custom
    // format): written under a temporary name, checked, then renamed. An existing
    // file is replaced only with replace (the caller asked).
    Result backup(const QString &file, bool replace, const Progress &progress = {});

    // Puts the database of file in the place of the database in use: only an
    // intact database of this suite, only while no other program holds the lock.
    // The former file is kept dated in BackUp/; one file always bears the name.
    // Network: restored into a new database, checked, then both renamed in one
    // transaction; the former one stays as <name>_old_<stamp>.
    // live, when open on the database, is closed for the swap and opened again.
    Result restore(const QString &file, zq::Db *live, const Progress &progress = {});

    // Rebuilds the database from Template/Template (network: a new database from
    // the schema) and carries the tables of list over (names checked in both
    // databases, rows bound, identity counters continued); the integrity check
    // and the row counts must agree before the new one takes the old one's
    // place. Network: other programs' sessions are ended for the swap.
    Result repair(const QList<UpgradeRow> &list, zq::Db *live, const zq::Clock &clock,
                  const Progress &tables = {}, const Progress &columns = {});

    // MP_ClearAccount (withBaseData) or MP_ClearAccount1, and every table idle,
    // in one transaction. Works on both engines; the stand-alone file's lock is
    // taken exclusively.
    static Result clear(zq::Db &db, bool withBaseData);

    // Copies the live database into the learning database (through BackUp/LearnDB).
    Result createLearningSet(const Progress &progress = {});

    // The computers connected to the database: network, the host part of each
    // session's application_name ("<program>@<host>"), else its client host,
    // each once (ignoring case); stand-alone, this computer.
    QStringList connectedComputers(QString *error = nullptr) const;

    // Another program is connected to the database (own, this program's
    // connection, is not counted): InUse with the text to show, Ok, or Failed.
    Result othersConnected(zq::Db *own) const;

    // At start: the live database is missing while a kept former copy exists (a
    // swap that did not finish). Ok when all is well; Failed with the reason,
    // naming the kept copy, otherwise. Nothing is created or replaced.
    Result checkLiveDatabase() const;

    // Completes the rights after a repair: the rights service's fills (only
    // missing rows), then every right for the administrators (RType 1).
    static std::function<bool(zq::Db &db, QString *error)> completeRights;
    static bool defaultCompleteRights(zq::Db &db, QString *error);

private:
    Result pgBackup(const QString &file, const Progress &progress);
    Result pgRestore(const QString &file, zq::Db *live, const Progress &progress);
    Result pgRepair(const QList<UpgradeRow> &list, zq::Db *live, const zq::Clock &clock, const Progress &tables,
                    const Progress &columns);
    Result swapIn(const QString &checkedFile, zq::Db *live, const QString &stamp);
    Site m_site;
};

} // namespace zq::vault
