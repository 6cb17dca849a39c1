#pragma once
#include <QString>

namespace bench {

// Backup, checked restore and repair of the year's SQLite database, as the
// maintenance windows run them, in a program folder of their own under /tmp
// (removed afterwards). Prints one line per operation with its target.
class MaintenanceBench {
public:
    static constexpr int kBackupTargetSecs = 60;
    static constexpr int kRestoreTargetSecs = 60;
    static constexpr int kRepairTargetSecs = 300;

    // databaseFile: the generated year; left as it is.
    static bool run(const QString &databaseFile, QString *error);
};

} // namespace bench
