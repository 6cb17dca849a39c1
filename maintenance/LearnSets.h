#pragma once
#include "Vault.h"

namespace zq::vault {

// One prepared learning set of Account.ini.
struct LearnSet {
    QString name;    // shown in the list
    QString file;    // the backup file inside Learn/
    QString image;   // picture folder written into S_Option.imgFile
};

struct LearnSets {
    bool ok = false;
    QString error;   // a missing Account.ini or a Count that is not a whole number
    QList<LearnSet> sets;
};

// Reads <AppPath>/Account.ini: section "Account" key "Count", sections "0".."n-1".
LearnSets readLearnSets(const QString &appDir);

// The backup file of set inside <AppPath>/Learn; empty when its name leads out of it.
QString learnFile(const QString &appDir, const LearnSet &set);

// Restores set over the learning database (VaskDBSample) with the checked
// restore, then writes its picture folder into S_Option.imgFile.
Result restoreLearnSet(const Site &site, const LearnSet &set, zq::Db *live, const Progress &progress = {});

} // namespace zq::vault
