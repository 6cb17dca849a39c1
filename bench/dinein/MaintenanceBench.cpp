/*
 * Times backup, restore and repair of a database inside a temporary program folder. The given file
 * is copied in as the folder's live database and a template is built beside it, both outside the
 * timing. The three operations then share one vault and need their order: the restore reads the
 * file the backup has just written, and the repair works on what the restore left. A failed step
 * ends the run with an error text, while a missed target is just printed.
 */
#include "MaintenanceBench.h"
#include "Clock.h"
#include "Db.h"
#include "SchemaInstaller.h"
#include "UpgradeList.h"
#include "Vault.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

// The progress bar of the windows, on the error output: a line per tenth.
zq::vault::Progress bar(const char *what)
{
    // Held through a shared pointer so that copies of the callback see the same last tenth.
    // Starting at -1 lets 0% be shown. With 200 steps, step 37 gives 370 / 200 = 1, shown as 10%.
    auto last = std::make_shared<int>(-1);
    return [what, last](int done, int total) {
        const int tenth = total > 0 ? done * 10 / total : 0;
        if (tenth != *last) {
            *last = tenth;
            std::fprintf(stderr, "\r%s: %3d%%", what, tenth * 10);
            if (tenth == 10)
                std::fputc('\n', stderr);
        }
    };
}

void report(const char *what, qint64 ms, int target, qint64 bytes)
{
    // The target is compared in milliseconds: against 60 s, 60000 is met and 60001 is MISSED,
    // though both print as 60.0 s.
    std::printf("maintenance: %-28s %8.1f s  (target %d s) %s; %.0f MiB\n", what, ms / 1000.0, target,
                ms <= target * 1000 ? "met" : "MISSED", bytes / 1048576.0);
}

} // namespace

bool MaintenanceBench::run(const QString &databaseFile, QString *error)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_vault-XXXXXX"));
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString app = dir.path();
    QDir().mkpath(app + QStringLiteral("/Data"));
    QDir().mkpath(app + QStringLiteral("/Template"));
    // Untimed: the year becomes the folder's live database; a template from the schema.
    if (!zq::vault::sqlitefile::backup(databaseFile, app + QStringLiteral("/Data/VaskDB101"), {}, error))
        return false;
    {
        zq::Db t;
        zq::ConnectionParams p;
        p.file = app + QStringLiteral("/Template/Template");
        if (!t.open(p) || !zq::SchemaInstaller::install(t, false, error))
            return false;
        // Leaves WAL mode if the database was in it: SQLite then folds the log into the main file,
        // so the template is complete as a single file.
        t.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const zq::vault::Site site{app, QStringLiteral("VaskDB101"), false};
    zq::vault::Vault vault(site);
    const qint64 bytes = QFileInfo(site.databaseFile()).size();
    const QString file = vault.backupFolder() + QStringLiteral("/year.cbt");
    QElapsedTimer t;

    t.start();
    zq::vault::Result r = vault.backup(file, false, bar("backup"));
    report("backup (online backup API)", t.elapsed(), kBackupTargetSecs, bytes);
    if (!r.ok()) {
        *error = QStringLiteral("backup: ") + r.error;
        return false;
    }
    t.start();
    r = vault.restore(file, nullptr, bar("restore"));
    report("checked restore", t.elapsed(), kRestoreTargetSecs, bytes);
    if (!r.ok()) {
        *error = QStringLiteral("restore: ") + r.error;
        return false;
    }
    t.start();
    r = vault.repair(zq::vault::upgradelist::shipped(), nullptr, zq::Clock::system(), bar("repair"));
    report("repair (template, copy, check)", t.elapsed(), kRepairTargetSecs, bytes);
    if (!r.ok()) {
        *error = QStringLiteral("repair: ") + r.error;
        return false;
    }
    return true;
}

} // namespace bench
