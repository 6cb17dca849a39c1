/*
 * Holds the consumption ways, their time bands, the table types and the tables of a room set-up as
 * pending lists and writes one list at a time to the database. open() fills a RoomSetup, the add
 * methods and setBandTime() change only that copy, and the save methods go through applyChecked(),
 * which runs a check on both sides of the write inside one transaction. The calls share bandsWay:
 * loadBands() sets it, addBand() files new rows under it, and saveWays() resets it once that way
 * is deleted. Refusals come back as a SaveResult, which report() turns into a message.
 */
#include "RoomService.h"

#include "Dates.h"
#include "Db.h"
#include "DeleteRules.h"
#include "Messages.h"
#include "Messenger.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zq::masterdata {

namespace {

// Band times share this one date, so they differ by time of day alone: "18:30" is stored as
// 2000-01-01 18:30, and bandTimeText() drops the date again.
const QDate kBandDay(2000, 1, 1);

// Without an error text it takes db.lastError(), so call it right after the statement that failed,
// before another one runs on db.
RoomService::SaveResult failed(zq::Db &db, const QString &error = QString())
{
    RoomService::SaveResult r;
    r.outcome = RoomService::SaveResult::Failed;
    r.error = error.isEmpty() ? db.lastError() : error;
    return r;
}

RoomService::SaveResult outcome(RoomService::SaveResult::Outcome o, const QString &code = QString())
{
    RoomService::SaveResult r;
    r.outcome = o;
    r.code = code;
    return r;
}

// Writes set in a transaction after check (which may refuse, inside it).
template <typename Check>
RoomService::SaveResult applyChecked(zq::Db &db, CachedRecordSet &set, Check &&check)
{
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db);
    // The first check sees the database as it was before this save. Returning here, or further
    // down before the commit, leaves tx uncommitted.
    RoomService::SaveResult pre = check(true);
    if (pre.outcome != RoomService::SaveResult::Saved)
        return pre;
    QList<qint64> ids;
    QString error;
    if (!set.write(db, &ids, &error))
        return failed(db, error);
    // The second check runs in the same transaction, so its queries see the rows just written and
    // it can still refuse them.
    RoomService::SaveResult post = check(false);
    if (post.outcome != RoomService::SaveResult::Saved)
        return post;
    if (!tx.commit())
        return failed(db);
    // The set learns that its changes are stored only after the commit; a commit that fails leaves
    // them pending.
    set.accept(ids);
    return {};
}

} // namespace

bool RoomService::open(zq::Db &db, RoomSetup &s, QString *error)
{
    // The chain stops at the first load that fails, so the lists after it are not loaded.
    if (!s.ways.loadAll(db, QStringLiteral("X_ID"), error) || !s.types.loadAll(db, QStringLiteral("TypeID"), error)
        || !s.rooms.loadAll(db, QStringLiteral("R_ID"), error) || !loadWayChoices(db, s, error))
        return false;
    return loadBands(db, s, s.ways.autId(0), error);
}

bool RoomService::loadWayChoices(zq::Db &db, RoomSetup &s, QString *error)
{
    bool ok = true;
    QString err;
    auto list = db.rows(QStringLiteral("SELECT Aut_ID, XWay FROM B_XF ORDER BY X_ID, Aut_ID"), {},
                        [](const QSqlQuery &q) { return qMakePair(q.value(0).toLongLong(), q.value(1).toString()); },
                        &err);
    // Failure is judged by err, because an empty list is also the normal result when no way exists
    // yet. On failure the earlier wayChoices stay.
    if (!err.isEmpty()) {
        ok = false;
        if (error)
            *error = err;
    } else {
        s.wayChoices = list;
    }
    return ok;
}

bool RoomService::loadBands(zq::Db &db, RoomSetup &s, qint64 wayId, QString *error)
{
    // Set before loading, so that addBand() files new rows under the way asked for. A wayId of 0
    // becomes a null key.
    s.bandsWay = wayId;
    return s.bands.load(db, QStringLiteral("B_XFAut_ID"), wayId ? QVariant(wayId) : QVariant(), error);
}

QStringList RoomService::wayKinds()
{
    return {QStringLiteral("正常消费"), QStringLiteral("喝茶消费"), QStringLiteral("包厢消费"), QStringLiteral("按时消费"),
            QStringLiteral("其它消费")};
}

int RoomService::addWay(RoomSetup &s)
{
    // QStringLiteral("") is empty but not null; Qt would bind a null QString as SQL NULL.
    QVariantMap v{{QStringLiteral("X_ID"), QStringLiteral("")}, {QStringLiteral("XWay"), QStringLiteral("")}};
    for (const char *n : {"ZDXF", "FWL", "PerMoney", "RoomMoney", "YJDE", "YDDETC", "YDCETC", "ZDDETC", "ZDCETC",
                          "LWDETC", "LWCETC"})
        v.insert(QLatin1String(n), 0);
    return s.ways.append(v);
}

int RoomService::addType(RoomSetup &s)
{
    return s.types.append({{QStringLiteral("TypeID"), QStringLiteral("")}, {QStringLiteral("TName"), QStringLiteral("")}});
}

int RoomService::addRoom(RoomSetup &s, qint64 typeId, qint64 wayId)
{
    if (!typeId)
        return -1;
    QVariantMap v{{QStringLiteral("R_ID"), QStringLiteral("")},
                  {QStringLiteral("TZContent"), QStringLiteral("")},
                  {QStringLiteral("Remark"), QStringLiteral("")},
                  {QStringLiteral("MNum"), 8},
                  {QStringLiteral("TAut_ID"), typeId}};
    // Without a way the column is left out instead of being set to 0, so the row holds no
    // reference to a way that does not exist.
    if (wayId)
        v.insert(QStringLiteral("fAut_ID"), wayId);
    return s.rooms.append(v);
}

int RoomService::addBand(RoomSetup &s)
{
    if (!s.bandsWay)
        return -1;
    return s.bands.append({{QStringLiteral("B_XFAut_ID"), s.bandsWay},
                           {QStringLiteral("XDType"), QStringLiteral("当天")},
                           {QStringLiteral("XPrice"), 0}});
}

std::optional<QTime> RoomService::parseBandTime(const QString &text)
{
    // The hour may have one digit but the minutes need two: "9:05" passes, "9:5" does not.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
    // The pattern checks digits only, so "24:00" and "12:60" get this far and are turned down
    // here.
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString RoomService::bandTimeText(const QVariant &dbValue)
{
    const QDateTime dt = zq::dates::fromDb(dbValue);
    return dt.isValid() ? dt.time().toString(QStringLiteral("HH:mm")) : QString();
}

bool RoomService::setBandTime(RoomSetup &s, int row, const QString &column, const QString &text)
{
    const auto t = parseBandTime(text);
    if (!t)
        return false;
    s.bands.setValue(row, column, zq::dates::toDb(QDateTime(kBandDay, *t)));
    return true;
}

bool RoomService::roomRemovable(zq::Db &db, qint64 autId)
{
    // NULL counts as idle for iType and as no bill for BNo, so a row with both NULL is removable,
    // while iType 2 or a filled BNo blocks it.
    const auto busy = db.scalar(QStringLiteral("SELECT count(*) FROM B_CRoom WHERE Aut_ID = ? AND "
                                               "(COALESCE(iType, 1) <> 1 OR COALESCE(BNo, '') <> '')"),
                                {autId});
    // A query that fails gives no value and counts as not removable.
    return busy && busy->toLongLong() == 0;
}

bool RoomService::wayInUse(const RoomSetup &s, qint64 wayId)
{
    // Id 0 stands for a way not yet saved and matches nothing; without this test, tables with no
    // way, whose fAut_ID reads as 0, would seem to use it.
    for (int i = 0; wayId && i < s.rooms.count(); ++i)
        if (s.rooms.value(i, QStringLiteral("fAut_ID")).toLongLong() == wayId)
            return true;
    return false;
}

bool RoomService::typeInUse(const RoomSetup &s, qint64 typeId)
{
    for (int i = 0; typeId && i < s.rooms.count(); ++i)
        if (s.rooms.value(i, QStringLiteral("TAut_ID")).toLongLong() == typeId)
            return true;
    return false;
}

namespace {

// Refuses when a deleted row of table is still used (DeleteRules), and deletes
// the rows it owns.
RoomService::SaveResult checkDeletions(zq::Db &db, const QString &table, const QList<qint64> &ids, bool deleteOwned)
{
    for (qint64 id : ids) {
        QString error;
        const DeleteRules::Result r = DeleteRules::check(db, table, id, &error);
        if (r == DeleteRules::Result::InUse)
            return outcome(RoomService::SaveResult::InUse);
        if (r == DeleteRules::Result::Failed)
            return failed(db, error);
    }
    // Runs after all ids have passed and before the ways themselves are deleted. It shares the
    // caller's transaction, so a later failure undoes the loss of the bands too.
    if (deleteOwned && table == QLatin1String("B_XF"))
        for (qint64 id : ids)
            if (!db.exec(QStringLiteral("DELETE FROM B_XFTime WHERE B_XFAut_ID = ?"), {id}))
                return failed(db);
    return {};
}

} // namespace

RoomService::SaveResult RoomService::saveWays(zq::Db &db, RoomSetup &s)
{
    // Copied before the save, because the ids are needed again afterwards to see whether the
    // loaded bands lost their way.
    const QList<qint64> gone = s.ways.deletedIds();
    SaveResult r = applyChecked(db, s.ways, [&](bool before) {
        return before ? checkDeletions(db, QStringLiteral("B_XF"), gone, true) : SaveResult{};
    });
    if (r.outcome == SaveResult::Saved) {
        loadWayChoices(db, s);
        // With bandsWay back at 0, addBand() returns -1 instead of adding bands to a deleted way.
        if (gone.contains(s.bandsWay))
            loadBands(db, s, 0);
    }
    return r;
}

RoomService::SaveResult RoomService::saveBands(zq::Db &db, RoomSetup &s)
{
    // Bands have no rule to check, so both calls of the check pass.
    return applyChecked(db, s.bands, [](bool) { return SaveResult{}; });
}

RoomService::SaveResult RoomService::saveTypes(zq::Db &db, RoomSetup &s)
{
    const QList<qint64> gone = s.types.deletedIds();
    return applyChecked(db, s.types, [&](bool before) {
        return before ? checkDeletions(db, QStringLiteral("B_CRoomType"), gone, false) : SaveResult{};
    });
}

RoomService::SaveResult RoomService::saveRooms(zq::Db &db, RoomSetup &s)
{
    const QList<qint64> gone = s.rooms.deletedIds();
    // Codes of the changed rows, gathered while they are still marked pending; the check after the
    // write looks up just these.
    QStringList touched;
    for (int i = 0; i < s.rooms.count(); ++i)
        if (s.rooms.rowPending(i))
            touched << s.rooms.value(i, QStringLiteral("R_ID")).toString();
    return applyChecked(db, s.rooms, [&](bool before) -> SaveResult {
        if (before) {
            for (qint64 id : gone)
                if (!roomRemovable(db, id))
                    return outcome(SaveResult::InUse);
            return {};
        }
        // After writing, so that codes swapped between two tables pass and a
        // table added meanwhile at another station counts.
        for (const QString &code : touched) {
            const auto n = db.scalar(QStringLiteral("SELECT count(*) FROM B_CRoom WHERE lower(R_ID) = lower(?)"), {code});
            if (!n)
                return failed(db);
            // The count includes the row just written, so 1 is normal. If "a1" is saved while "A1"
            // exists, the count is 2 and the save is refused.
            if (n->toLongLong() > 1)
                return outcome(SaveResult::Duplicate, code);
        }
        return {};
    });
}

void RoomService::report(const SaveResult &r)
{
    zq::core::Messenger &m = zq::core::Messenger::current();
    switch (r.outcome) {
    case SaveResult::Saved:
        m.numbered(QStringLiteral("1029"), false);
        break;
    case SaveResult::InUse:
        m.info(QStringLiteral("有数据关联不可以删除！"));
        break;
    case SaveResult::Duplicate:
        // This text is fetched first, unlike the numbered messages, because the duplicate code has
        // to be filled into it.
        m.info(zq::core::Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1780")).arg(r.code));
        break;
    case SaveResult::Failed:
        m.numbered(QStringLiteral("1030"), false);
        break;
    }
}

} // namespace zq::masterdata
