/*
 * Loads whole set-up tables into cached record sets, writes their pending edits back and guards
 * the processing-way groups. A caller fills a struct of lists through load or loadGroups, edits
 * the lists in memory and passes them to saveTogether. Groups and ways are tied by
 * ProcessingWays::groupId, which loadWays and addWay set and deleteGroup reads, so loadGroups
 * comes first, then loadWays for a row. The methods are static and keep no state between calls.
 */
#include "SetupLists.h"

#include "CategoryTree.h"
#include "Db.h"
#include "Rights.h"

namespace zq::masterdata {

SetupLists::Save SetupLists::saveTogether(zq::Db &db, const QList<CachedRecordSet *> &lists, int rightsMask, QString *error)
{
    if (!(rightsMask & zq::core::Rights::Save))
        return Save::NoRight;
    Transaction tx(db);
    // The ids from write are held per list and handed to accept only after the commit; accepting
    // earlier would drop the pending edits of a list when a later one fails. ids.at(i) belongs to
    // lists.at(i), so both keep the same order.
    QList<QList<qint64>> ids;
    bool ok = tx.isActive();
    for (CachedRecordSet *l : lists) {
        if (!ok)
            break;
        ids.append(QList<qint64>());
        ok = l->write(db, &ids.last(), error);
    }
    if (!ok || !tx.commit()) {
        // A message already set by write is kept; the connection's last error fills in only when
        // there is none.
        if (error && error->isEmpty())
            *error = db.lastError();
        return Save::Failed;
    }
    for (int i = 0; i < lists.size(); ++i)
        lists.at(i)->accept(ids.at(i));
    return Save::Saved;
}

QString SetupLists::messageOf(Save s)
{
    switch (s) {
    case Save::Saved:
        return QStringLiteral("1029");
    case Save::NoRight:
        return QStringLiteral("1064");
    case Save::Failed:
        break;
    }
    return QStringLiteral("1030");
}

bool SetupLists::load(zq::Db &db, OtherSettings &s, QString *error)
{
    return s.payWays.loadAll(db, QStringLiteral("P_ID"), error) && s.addresses.loadAll(db, QStringLiteral("Aut_ID"), error)
        && s.phoneBook.loadAll(db, QStringLiteral("Aut_ID"), error);
}

QVariantMap SetupLists::newPayWay()
{
    return {{QStringLiteral("Rate"), 1}};
}

bool SetupLists::loadGroups(zq::Db &db, ProcessingWays &p, QString *error)
{
    return p.groups.loadAll(db, QStringLiteral("Aut_ID"), error);
}

bool SetupLists::loadWays(zq::Db &db, ProcessingWays &p, int groupRow, QString *error)
{
    const qint64 id = p.groups.autId(groupRow);
    // An unsaved group has id 0 and is stored as -1, a value that deleteGroup cannot match with a
    // saved group's id.
    p.groupId = id ? id : -1;
    return p.ways.load(db, QStringLiteral("B_JGAut_ID"), p.groupId, error);
}

int SetupLists::addWay(zq::Db &db, ProcessingWays &p, int groupRow, int rightsMask, Save *outcome, QString *error)
{
    auto done = [&](Save s) {
        if (outcome)
            *outcome = s;
    };
    if (groupRow < 0 || groupRow >= p.groups.count()) {
        done(Save::Failed);
        return -1;
    }
    if (!p.groups.autId(groupRow)) {
        const Save s = saveTogether(db, {&p.groups}, rightsMask, error);
        if (s != Save::Saved) {
            done(s);
            return -1;
        }
        // Read again, as saved; the group keeps its place in Aut_ID order.
        const qint64 saved = p.groups.autId(groupRow);
        if (!loadGroups(db, p, error)) {
            done(Save::Failed);
            return -1;
        }
        int row = -1;
        for (int i = 0; i < p.groups.count(); ++i)
            if (p.groups.autId(i) == saved)
                row = i;
        if (row < 0 || !loadWays(db, p, row, error)) {
            done(Save::Failed);
            return -1;
        }
        groupRow = row;
    }
    // A group that was already saved gets here without a reload, so p.ways must already hold its
    // ways. The new way is only pending: a later save writes it.
    done(Save::Saved);
    p.groupId = p.groups.autId(groupRow);
    return p.ways.append({{QStringLiteral("B_JGAut_ID"), p.groupId}, {QStringLiteral("JPrice"), 0}});
}

SetupLists::GroupDelete SetupLists::deleteGroup(zq::Db &db, ProcessingWays &p, int groupRow, QString *error)
{
    if (groupRow < 0 || groupRow >= p.groups.count())
        return GroupDelete::Failed;
    const qint64 id = p.groups.autId(groupRow);
    if (id) {
        // Ways still pending are not seen by the count query below, so the list is checked too,
        // but only when groupId says it belongs to this group.
        if (p.groupId == id && p.ways.count() > 0)
            return GroupDelete::HasWays;
        const auto n = db.scalar(QStringLiteral("SELECT count(*) FROM B_JGWay WHERE B_JGAut_ID = ?"), {id});
        if (!n) {
            if (error)
                *error = db.lastError();
            return GroupDelete::Failed;
        }
        if (n->toLongLong() > 0)
            return GroupDelete::HasWays;
    }
    p.groups.remove(groupRow);
    return p.groups.apply(db, error) ? GroupDelete::Deleted : GroupDelete::Failed;
}

bool SetupLists::load(zq::Db &db, Remarks &r, QString *error)
{
    return r.billRemarks.loadAll(db, QStringLiteral("BR_ID"), error) && r.phrases.loadAll(db, QStringLiteral("Aut_ID"), error);
}

QStringList SetupLists::reasonKinds()
{
    return {QStringLiteral("赠送"), QStringLiteral("折扣"), QStringLiteral("退菜"), QStringLiteral("作废")};
}

QVariantMap SetupLists::newPhrase(const QString &kind)
{
    const bool chosen = !kind.isEmpty() && kind != zq::core::CategoryTree::allText();
    return {{QStringLiteral("mType"), chosen ? kind : QStringLiteral("赠送")}};
}

} // namespace zq::masterdata
