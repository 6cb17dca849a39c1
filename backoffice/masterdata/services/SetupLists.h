#pragma once
#include "CachedRecordSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zq {
class Db;
}

namespace zq::masterdata {

// The lists of the set-up windows ("其他设置", "出品备注", "单据备注"): whole
// tables edited in grids, nothing written before a save.
class SetupLists {
public:
    enum class Save { Saved, NoRight, Failed };
    // Needs right 8. Writes every list in one transaction; when the database
    // refuses, nothing is written and every list keeps its pending changes.
    static Save saveTogether(zq::Db &db, const QList<CachedRecordSet *> &lists, int rightsMask, QString *error = nullptr);
    static QString messageOf(Save s);   // "1029", "1064", "1030"

    // "其他设置": payment ways, common addresses, the phone book.
    struct OtherSettings {
        CachedRecordSet payWays{QStringLiteral("B_PayWay")};
        CachedRecordSet addresses{QStringLiteral("B_Address")};
        CachedRecordSet phoneBook{QStringLiteral("B_AddressTel")};
        QList<CachedRecordSet *> all() { return {&payWays, &addresses, &phoneBook}; }
    };
    static bool load(zq::Db &db, OtherSettings &s, QString *error = nullptr);
    static QVariantMap newPayWay();     // Rate 1

    // "出品备注": processing-way groups and the ways of one group.
    struct ProcessingWays {
        CachedRecordSet groups{QStringLiteral("B_JG")};
        CachedRecordSet ways{QStringLiteral("B_JGWay")};
        qint64 groupId = -1;            // the group whose ways are loaded (-1: one not saved)
    };
    static bool loadGroups(zq::Db &db, ProcessingWays &p, QString *error = nullptr);
    // The ways of the group on row groupRow (a group not saved has none).
    static bool loadWays(zq::Db &db, ProcessingWays &p, int groupRow, QString *error = nullptr);
    // A new way of the group on groupRow. A group not saved yet is saved
    // first with the other pending groups (right 8), then the groups are read
    // again. Returns the new way's row, or -1 (see *outcome).
    static int addWay(zq::Db &db, ProcessingWays &p, int groupRow, int rightsMask, Save *outcome = nullptr,
                      QString *error = nullptr);
    enum class GroupDelete { Deleted, HasWays, Failed };
    // A group that still has ways (in the database or in the list shown) is
    // refused ("1072"); else it goes at once.
    static GroupDelete deleteGroup(zq::Db &db, ProcessingWays &p, int groupRow, QString *error = nullptr);

    // "单据备注": bill remarks and the reason phrases.
    struct Remarks {
        CachedRecordSet billRemarks{QStringLiteral("B_BillRemrak")};
        CachedRecordSet phrases{QStringLiteral("B_Memo")};
    };
    static bool load(zq::Db &db, Remarks &r, QString *error = nullptr);
    // The reason kinds of the phrase tree and pick list.
    static QStringList reasonKinds();
    // A new phrase of the kind chosen in the tree ("赠送" when none or "全部").
    static QVariantMap newPhrase(const QString &kind);
};

} // namespace zq::masterdata
