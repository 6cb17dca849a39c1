/*
 * Backs up, restores, repairs and clears a program database, kept either as an SQLite file or on a
 * PostgreSQL server. Backup, restore and repair share one pattern: the result is built under a
 * temporary name, checked, and put in place by a rename, while a replaced live database is kept
 * under a stamped name. Site says where the database is, and its network flag picks the path; the
 * pg methods are the server's counterparts. A caller's own connection to the live database is
 * closed for the swap and opened again afterwards, and Result carries the outcome, the error and
 * the kept name.
 */
#include "Vault.h"

#include <QHash>
#include "AppPaths.h"
#include "ClearAccount.h"
#include "Clock.h"
#include "Db.h"
#include "DbLock.h"
#include "CardRoutines.h"
#include "Passwords.h"
#include "PgTools.h"
#include "Procedures.h"
#include "Registry.h"
#include "SchemaInstaller.h"
#include "RightsAdmin.h"

#include <QDateTime>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <optional>
#include <stdio.h>
#include <unistd.h>

namespace zq::vault {

using zq::core::DbLock;

namespace {

// Leaves keptFile and changedClients at their defaults; the methods that swap a database in fill
// them afterwards.
Result done(Outcome o, const QString &error = QString())
{
    Result r;
    r.outcome = o;
    r.error = error;
    return r;
}

// Doubles inner quotes, so a"b becomes "a""b". On the server a quoted name is matched with its
// exact case, which is why the copying code first asks the catalogue for the spelling.
QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Compares absolute paths without resolving links, so one file reached by two linked names counts
// as two.
bool sameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// A name of the list as the catalogue of schema spells it; empty when missing.
QString catalogName(Db &db, const char *schema, const QString &name)
{
    // A schema cannot be bound as a value, so it is put into the text; the callers pass the
    // constants "main" and "old". The table name comes from a list and is bound.
    const auto v = db.scalar(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND lower(name) = lower(?)")
                                 .arg(QLatin1String(schema)),
                             {name});
    return v ? v->toString() : QString();
}

QStringList catalogColumns(Db &db, const char *schema, const QString &table)
{
    return db.rows(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), {table, QLatin1String(schema)},
                   [](const QSqlQuery &q) { return q.value(0).toString(); });
}

qint64 count(Db &db, const char *schema, const QString &table)
{
    // -1 marks a count that could not be taken; repair tests for it before it compares the sums.
    const auto v = db.scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(QLatin1String(schema), quoted(table)));
    return v ? v->toLongLong() : -1;
}

bool isVersionStamp(const QString &table)
{
    return table.compare(QLatin1String("S_DBVersion"), Qt::CaseInsensitive) == 0;
}

// --- rows the new version brings ------------------------------------------------------

// Layout and catalogue tables whose entries are named by columns without a unique
// index of their own; nothing refers to their identities, so a template row whose
// identity an old row took moves to a fresh one.
struct EntryKey {
    const char *table;
    QStringList columns;
};
const EntryKey kEntryKeys[] = {
    {"dit_Grid", {QStringLiteral("TableName"), QStringLiteral("Fileld")}},
    {"dit_Base", {QStringLiteral("TableName"), QStringLiteral("Fileld")}},
    {"B_MPrint", {QStringLiteral("Tag"), QStringLiteral("FileName")}},
    {"D_BID", {QStringLiteral("BillType")}},
};

// The pointer leads into the static array. Null means that the table's primary key and unique
// indexes alone decide which template rows give way.
const EntryKey *entryKey(const QString &table)
{
    for (const EntryKey &k : kEntryKeys)
        if (table.compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// The new database's primary key and unique indexes (without condition or
// expression) of table, each as its columns; the primary key first.
struct TableKeys {
    // Empty when the table has no primary key; present() then rejects it and the deletion is
    // passed over.
    QStringList primary;
    QList<QStringList> unique;
};

TableKeys sqliteKeys(Db &db, const QString &table)
{
    TableKeys k;
    struct Col {
        QString name;
        int pk;
    };
    QList<Col> cols = db.rows(QStringLiteral("SELECT name, pk FROM pragma_table_info(?, 'main') WHERE pk > 0"), {table},
                              [](const QSqlQuery &q) { return Col{q.value(0).toString(), q.value(1).toInt()}; });
    // pk is the column's 1-based place in the key, which need not follow the table's column order:
    // A with pk 2 and B with pk 1 give the key B, A.
    std::sort(cols.begin(), cols.end(), [](const Col &a, const Col &b) { return a.pk < b.pk; });
    for (const Col &c : cols)
        k.primary << c.name;
    const QStringList indexes = db.rows(
        QStringLiteral("SELECT name FROM pragma_index_list(?, 'main') WHERE \"unique\" = 1 AND partial = 0 AND origin <> 'pk'"),
        {table}, [](const QSqlQuery &q) { return q.value(0).toString(); });
    for (const QString &ix : indexes) {
        const QList<QVariant> names = db.rows(QStringLiteral("SELECT name FROM pragma_index_info(?, 'main') ORDER BY seqno"),
                                              {ix}, [](const QSqlQuery &q) { return q.value(0); });
        QStringList key;
        for (const QVariant &n : names)
            key << n.toString();
        // An index part that is an expression has a null name. Such an index is left out, because
        // its values cannot be compared by columns.
        if (!names.isEmpty() && std::none_of(names.begin(), names.end(), [](const QVariant &n) { return n.isNull(); }))
            k.unique << key;
    }
    return k;
}

TableKeys pgKeys(Db &db, const QString &table)
{
    TableKeys k;
    struct Part {
        QString index;
        bool primary;
        QVariant column;
    };
    const QList<Part> parts = db.rows(
        QStringLiteral("SELECT ic.relname, x.indisprimary, a.attname FROM pg_index x "
                       "JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "JOIN pg_class ic ON ic.oid = x.indexrelid "
                       "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS c(attnum, ord) "
                       "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = c.attnum "
                       "WHERE n.nspname = 'public' AND t.relname = ? AND x.indisunique AND x.indpred IS NULL "
                       "ORDER BY ic.relname, c.ord"),
        {table}, [](const QSqlQuery &q) { return Part{q.value(0).toString(), q.value(1).toBool(), q.value(2)}; });
    // The outer loop has no step of its own: the inner one moves i past the rows of one index.
    // Rows (ix, A), (ix, B), (pk, ID) thus become the unique key A, B and the primary key ID.
    for (int i = 0; i < parts.size();) {
        const QString index = parts.at(i).index;
        const bool primary = parts.at(i).primary;
        QStringList key;
        bool plain = true;
        for (; i < parts.size() && parts.at(i).index == index; ++i) {
            plain = plain && !parts.at(i).column.isNull();
            key << parts.at(i).column.toString();
        }
        // An expression has no entry in pg_attribute, so the left join yields a null column; one
        // such part drops the whole index.
        if (!plain)
            continue;
        if (primary)
            k.primary = key;
        else
            k.unique << key;
    }
    return k;
}

// A rebuilt table that the list empties before the copy keeps the template's rows
// (modules, reports, numbering rules, layouts of the new version): only those that
// share a key with a row of the old database give way to it. The old rows are read
// on oldDb from oldTable, the template's rows changed on newDb in newTable (on
// SQLite both are the new file's connection, the old one attached).
bool makeRoomForOldRows(Db &oldDb, const QString &oldTable, const QStringList &oldCols, Db &newDb,
                        const QString &newTable, const TableKeys &keys, const QString &name, QString *error)
{
    auto failed = [&](Db &db) {
        if (error)
            *error = QStringLiteral("[%1]%2").arg(name, db.lastError());
        return false;
    };
    // A key with a column that the old table lacks cannot be read from the old rows and is
    // skipped. An empty key is refused too, or the DELETE would have no condition.
    auto present = [&](const QStringList &key) {
        return !key.isEmpty() && std::all_of(key.begin(), key.end(), [&](const QString &c) {
            return oldCols.contains(c, Qt::CaseInsensitive);
        });
    };
    // The old rows' values of key, read before anything changes.
    auto oldValues = [&](const QStringList &key, QList<QVariantList> *out) {
        QStringList cols;
        for (const QString &c : key)
            cols << quoted(c);
        const int n = int(key.size());
        // DISTINCT saves repeated deletes where many old rows share a value.
        return oldDb.eachRow(QStringLiteral("SELECT DISTINCT %1 FROM %2").arg(cols.join(QLatin1Char(',')), oldTable), {},
                             [&](const QSqlQuery &q) {
                                 QVariantList v;
                                 for (int i = 0; i < n; ++i)
                                     v << q.value(i);
                                 out->append(v);
                             });
    };
    auto where = [](const QStringList &key) {
        // A null value matches nothing with "=", so template rows with a null in the key stay; by
        // default a unique index lets nulls stand side by side as well.
        QStringList parts;
        for (const QString &c : key)
            parts << QStringLiteral("%1 = ?").arg(quoted(c));
        return parts.join(QStringLiteral(" AND "));
    };
    const EntryKey *entry = entryKey(name);
    QList<QStringList> matched = keys.unique;
    if (entry) {
        // As the catalogue spells them (the server folds unquoted names).
        QStringList cols;
        for (const QString &c : entry->columns) {
            const auto it = std::find_if(oldCols.begin(), oldCols.end(),
                                         [&](const QString &o) { return o.compare(c, Qt::CaseInsensitive) == 0; });
            cols << (it != oldCols.end() ? *it : c);
        }
        matched << cols;
    }
    // In an entry table the identity is a mere number: two rows with the same number may be
    // different entries, so equal identities do not delete the template row but move it. Elsewhere
    // an equal primary key means the same row, and that key is matched first.
    const bool moveIdentity = entry && keys.primary.size() == 1;
    if (!moveIdentity)
        matched.prepend(keys.primary);
    for (const QStringList &key : std::as_const(matched)) {
        if (!present(key))
            continue;
        QList<QVariantList> values;
        if (!oldValues(key, &values))
            return failed(oldDb);
        const QString del = QStringLiteral("DELETE FROM %1 WHERE %2").arg(newTable, where(key));
        for (const QVariantList &v : std::as_const(values))
            if (!newDb.exec(del, v))
                return failed(newDb);
    }
    // Comes after the deletions, so that template rows replaced by old ones are already gone.
    if (moveIdentity && present(keys.primary)) {
        const QString id = quoted(keys.primary.first());
        const auto oldMax = oldDb.scalar(QStringLiteral("SELECT COALESCE(max(%1), 0) FROM %2").arg(id, oldTable));
        if (!oldMax)
            return failed(oldDb);
        const auto newMax = newDb.scalar(QStringLiteral("SELECT COALESCE(max(%1), 0) FROM %2").arg(id, newTable));
        if (!newMax)
            return failed(newDb);
        // At least as large as both maxima, so a moved number clears both sets. With old numbers
        // up to 5 and template numbers up to 8 the shift is 8, and template row 3 moves to 11. An
        // old number without a template row updates nothing.
        const qint64 shift = std::max(oldMax->toLongLong(), newMax->toLongLong());
        QList<QVariantList> ids;
        if (!oldValues(keys.primary, &ids))
            return failed(oldDb);
        const QString move = QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE %2 = ?").arg(newTable, id);
        for (const QVariantList &v : std::as_const(ids))
            if (!newDb.exec(move, {shift, v.first()}))
                return failed(newDb);
    }
    return true;
}

// Operator passwords not yet hashed become hashes of what the password check
// accepts for them; empty card passwords the scrambled client number, the
// initial form a card keeps until first use.
bool carryPasswords(Db &db, QString *error)
{
    // Used for both queries: stored holds the password of an operator, or the C_ID of a client.
    struct Row {
        QVariant id;
        QString stored;
    };
    QString readError;
    const auto users = db.rows(QStringLiteral("SELECT U_ID, P_WD FROM B_User"), {},
                               [](const QSqlQuery &q) { return Row{q.value(0), q.value(1).toString()}; }, &readError);
    if (!readError.isEmpty()) {
        if (error)
            *error = QStringLiteral("[B_User]") + readError;
        return false;
    }
    for (const Row &u : users) {
        // A hash is left alone, so a second run changes nothing here. A scrambled value is
        // unscrambled first; what is left is taken as plain text and hashed as it stands.
        const auto kind = zq::passwords::classify(u.stored);
        if (kind == zq::passwords::StoredKind::Hash)
            continue;
        const QString plain = kind == zq::passwords::StoredKind::Scrambled
                                  ? zq::core::CardRoutines::ScramblePassword(u.stored, false)
                                  : u.stored;
        if (!db.exec(QStringLiteral("UPDATE B_User SET P_WD = ? WHERE U_ID = ?"), {zq::passwords::hash(plain), u.id})) {
            if (error)
                *error = QStringLiteral("[B_User]") + db.lastError();
            return false;
        }
    }
    // A database without the column has no card passwords to fill, and the work ends here with
    // success.
    if (!db.columnExists(QStringLiteral("B_Client"), QStringLiteral("CardPWD")))
        return true;
    const auto clients = db.rows(QStringLiteral("SELECT Aut_ID, C_ID FROM B_Client WHERE CardPWD IS NULL OR CardPWD = ''"), {},
                                 [](const QSqlQuery &q) { return Row{q.value(0), q.value(1).toString()}; }, &readError);
    if (!readError.isEmpty()) {
        if (error)
            *error = QStringLiteral("[B_Client]") + readError;
        return false;
    }
    for (const Row &c : clients) {
        if (!db.exec(QStringLiteral("UPDATE B_Client SET CardPWD = ? WHERE Aut_ID = ?"),
                     {zq::core::CardRoutines::ScramblePassword(c.stored, true), c.id})) {
            if (error)
                *error = QStringLiteral("[B_Client]") + db.lastError();
            return false;
        }
    }
    return true;
}

// Each member's balance becomes the sum of its card ledger; the number of
// clients whose balance changed, -1 on error.
int carryBalances(Db &db, QString *error)
{
    // Counted before the update, since afterwards the two sides would agree. A balance of 100 with
    // ledger amounts 80 and -30 becomes 50 and counts as one change; a client without ledger rows
    // is neither counted nor altered.
    const auto changed = db.scalar(QStringLiteral(
        "SELECT count(*) FROM B_Client C WHERE C.C_ID IN (SELECT VIP FROM P_VIPMoney) "
        "AND COALESCE(C.YMoney, 0) <> (SELECT SUM(P.CMoney) FROM P_VIPMoney P WHERE P.VIP = C.C_ID)"));
    if (!changed
        || !db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT SUM(P.CMoney) FROM P_VIPMoney P WHERE P.VIP = B_Client.C_ID) "
                                   "WHERE C_ID IN (SELECT VIP FROM P_VIPMoney)"))) {
        if (error)
            *error = QStringLiteral("[B_Client]") + db.lastError();
        return -1;
    }
    return changed->toInt();
}

} // namespace

// ---------------------------------------------------------------- texts

namespace texts {
QString networkBackup()
{
    return QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行数据备份，恢复操作！");
}
QString networkOther()
{
    return QStringLiteral("网络版不可以使用此功能，请在数据服务器里进行操作！");
}
QString inUse()
{
    return QStringLiteral("数据库帐套正在被其它的程序使用，请关闭其它程序！");
}
QString describe(const Result &r)
{
    // What error holds depends on the outcome: a complete message for Network and InUse, a file
    // name for NoFile and Exists, a detail for BadFile. Failed leaves the switch and shows its
    // text as it is.
    switch (r.outcome) {
    case Outcome::Ok:
        return QString();
    case Outcome::Network:
    case Outcome::InUse:
        return r.error;
    case Outcome::NoFile:
        return QStringLiteral("文件不存在：%1").arg(r.error);
    case Outcome::Exists:
        return QStringLiteral("文件已存在：%1").arg(r.error);
    case Outcome::BadFile:
        return QStringLiteral("文件不是本系统完好的数据库，数据没有改变：%1").arg(r.error);
    case Outcome::Failed:
        break;
    }
    return r.error;
}
// fileIsNetwork describes the backup file, not the installation that refuses it.
QString otherEngine(bool fileIsNetwork)
{
    return fileIsNetwork ? QStringLiteral("这是网络版数据库的备份文件，不能恢复到单机版")
                         : QStringLiteral("这是单机版数据库的备份文件，不能恢复到网络版");
}
QString carrying(const QString &table)
{
    // Built on the first call and shared by later ones. Keys are stored in lower case and looked
    // up the same way, so the case of a list's table name does not matter; an unlisted table gets
    // the general title.
    static const QHash<QString, QString> titles = [] {
        const std::pair<QString, QString> rows[] = {
        {QStringLiteral("XFMaster"), QStringLiteral("消费单")},
        {QStringLiteral("XFDetail"), QStringLiteral("消费明细")},
        {QStringLiteral("XFPayList"), QStringLiteral("付款记录")},
        {QStringLiteral("XFRoom"), QStringLiteral("消费单房台")},
        {QStringLiteral("XFDTRoom"), QStringLiteral("搭台记录")},
        {QStringLiteral("XFTime"), QStringLiteral("计时记录")},
        {QStringLiteral("XFTicket"), QStringLiteral("消费单代金券")},
        {QStringLiteral("XFlwList"), QStringLiteral("礼物发放记录")},
        {QStringLiteral("XFDetailTmp"), QStringLiteral("消费明细暂存")},
        {QStringLiteral("C_Order"), QStringLiteral("预订单")},
        {QStringLiteral("C_OrderRoom"), QStringLiteral("预订房台")},
        {QStringLiteral("C_OrderMenu"), QStringLiteral("预订菜品")},
        {QStringLiteral("C_OrderMan"), QStringLiteral("预订客人")},
        {QStringLiteral("C_GuaZhang"), QStringLiteral("挂帐记录")},
        {QStringLiteral("C_JSCF"), QStringLiteral("结算拆分")},
        {QStringLiteral("C_JSCFDetail"), QStringLiteral("结算拆分明细")},
        {QStringLiteral("P_VIPMoney"), QStringLiteral("会员储值记录")},
        {QStringLiteral("P_VIPMoneyCL"), QStringLiteral("充值优惠")},
        {QStringLiteral("S_PrintList"), QStringLiteral("厨房打印队列")},
        {QStringLiteral("S_Log"), QStringLiteral("操作日志")},
        {QStringLiteral("S_PosClass"), QStringLiteral("收银班次")},
        {QStringLiteral("tmp_MDRoom"), QStringLiteral("预订冲突")},
        {QStringLiteral("BillMaster"), QStringLiteral("库存单据")},
        {QStringLiteral("BillDetail"), QStringLiteral("库存单据明细")},
        {QStringLiteral("S_StoreSum"), QStringLiteral("库存汇总")},
        {QStringLiteral("tmpBOMStore"), QStringLiteral("用料暂存")},
        {QStringLiteral("Rep_Tmp"), QStringLiteral("报表暂存")},
        {QStringLiteral("B_ClientRecordUse"), QStringLiteral("积分兑换记录")},
        {QStringLiteral("XFSongCan"), QStringLiteral("送餐记录")},
        {QStringLiteral("B_CRoomType"), QStringLiteral("房台类型")},
        {QStringLiteral("B_CRoom"), QStringLiteral("房台")},
        {QStringLiteral("B_XFTime"), QStringLiteral("计时时段")},
        {QStringLiteral("B_XF"), QStringLiteral("消费方式")},
        {QStringLiteral("disFA"), QStringLiteral("折扣方案")},
        {QStringLiteral("disFADetail"), QStringLiteral("折扣方案明细")},
        {QStringLiteral("B_ChuPinType"), QStringLiteral("菜品类别")},
        {QStringLiteral("B_ChuPin"), QStringLiteral("菜品")},
        {QStringLiteral("B_ChuPinPrint"), QStringLiteral("菜品打印方案")},
        {QStringLiteral("B_DepartMentChuPin"), QStringLiteral("出品部门")},
        {QStringLiteral("B_Department"), QStringLiteral("部门")},
        {QStringLiteral("B_Employee"), QStringLiteral("员工")},
        {QStringLiteral("B_Client"), QStringLiteral("会员资料")},
        {QStringLiteral("S_CardPwdHistory"), QStringLiteral("会员卡密钥记录")},
        {QStringLiteral("B_TaoCanType"), QStringLiteral("套餐类别")},
        {QStringLiteral("B_TaoCan"), QStringLiteral("套餐")},
        {QStringLiteral("B_TaoCanBOM"), QStringLiteral("套餐内容")},
        {QStringLiteral("B_JG"), QStringLiteral("加工方式类别")},
        {QStringLiteral("B_JGWay"), QStringLiteral("加工方式")},
        {QStringLiteral("B_ChupinJGWay"), QStringLiteral("菜品加工方式")},
        {QStringLiteral("B_Memo"), QStringLiteral("常用原因")},
        {QStringLiteral("B_BillRemrak"), QStringLiteral("单据备注")},
        {QStringLiteral("B_LW"), QStringLiteral("礼物")},
        {QStringLiteral("B_MRTJ"), QStringLiteral("每日特价")},
        {QStringLiteral("B_PayWay"), QStringLiteral("付款方式")},
        {QStringLiteral("B_Ticket"), QStringLiteral("代金券")},
        {QStringLiteral("B_BC"), QStringLiteral("营业班次")},
        {QStringLiteral("B_ChuPinBOM"), QStringLiteral("菜品配方")},
        {QStringLiteral("B_ClientList"), QStringLiteral("团体会员成员")},
        {QStringLiteral("B_ClientXY"), QStringLiteral("会员协议")},
        {QStringLiteral("B_VendorType"), QStringLiteral("供应商类别")},
        {QStringLiteral("B_Area"), QStringLiteral("地区")},
        {QStringLiteral("B_Vendor"), QStringLiteral("供应商")},
        {QStringLiteral("B_Store"), QStringLiteral("仓库")},
        {QStringLiteral("B_Address"), QStringLiteral("常用地址")},
        {QStringLiteral("B_AddressTel"), QStringLiteral("电话簿")},
        {QStringLiteral("S_Option"), QStringLiteral("系统参数")},
        {QStringLiteral("L_FD"), QStringLiteral("分店")},
        {QStringLiteral("B_UGroup"), QStringLiteral("操作员组")},
        {QStringLiteral("B_User"), QStringLiteral("操作员")},
        {QStringLiteral("B_GMRight"), QStringLiteral("操作员组模块权限")},
        {QStringLiteral("B_UMRight"), QStringLiteral("操作员模块权限")},
        {QStringLiteral("B_UGRRight"), QStringLiteral("操作员组报表权限")},
        {QStringLiteral("B_UMRRight"), QStringLiteral("操作员报表权限")},
        {QStringLiteral("B_Model"), QStringLiteral("功能模块")},
        {QStringLiteral("S_Rep"), QStringLiteral("报表定义")},
        {QStringLiteral("D_BID"), QStringLiteral("单据编号规则")},
        {QStringLiteral("dit_Grid"), QStringLiteral("表格布局")},
        {QStringLiteral("RepQuery"), QStringLiteral("查询定义")},
        {QStringLiteral("RepQuery1"), QStringLiteral("查询条件")},
        {QStringLiteral("dit_Base"), QStringLiteral("基础资料字典")},
        {QStringLiteral("B_MPrint"), QStringLiteral("打印格式")},
        {QStringLiteral("RoomColor"), QStringLiteral("房台状态颜色")},
        {QStringLiteral("B_VType"), QStringLiteral("会员类型")},
        {QStringLiteral("P_VIPSet"), QStringLiteral("会员服务器设置")},
        {QStringLiteral("B_XSName"), QStringLiteral("姓氏")},
        {QStringLiteral("B_ClientRecordRule"), QStringLiteral("积分规则")},
        {QStringLiteral("B_ClientRecordRuleDetail"), QStringLiteral("积分规则明细")},
        {QStringLiteral("B_CZJ"), QStringLiteral("证件类型")},
        {QStringLiteral("B_CLY"), QStringLiteral("客人来源")},
        {QStringLiteral("S_RepFilter"), QStringLiteral("报表筛选条件")},
        {QStringLiteral("R_ProSQL"), QStringLiteral("报表过程")},
        {QStringLiteral("RepCenter"), QStringLiteral("报表中心")},
        {QStringLiteral("S_Bill"), QStringLiteral("库存单据类别")},
        };
        QHash<QString, QString> h;
        for (const auto &[name, title] : rows)
            h.insert(name.toLower(), title);
        return h;
    }();
    return QStringLiteral("正在转移：") + titles.value(table.toLower(), QStringLiteral("其他资料"));
}
} // namespace texts

// ---------------------------------------------------------------- Site

QString Site::databaseFile() const
{
    return appDir + QStringLiteral("/Data/") + databaseName;
}

Site Site::current()
{
    Site s;
    s.appDir = zq::appDir();
    s.network = zq::hasMarker(QStringLiteral("net"));
    s.databaseName = zq::hasMarker(QStringLiteral("sample")) ? QStringLiteral("VaskDBSample") : QStringLiteral("VaskDB101");
    // The server's parameters are read just for the network edition. Their database name is left
    // empty, because open() sets it from serverDatabase() and pgtools::admin() sets its own.
    if (s.network)
        s.server = ConnectionParams::postgres(zq::Registry::read(QStringLiteral("DBServer")),
                                              zq::Registry::read(QStringLiteral("DBUser")),
                                              zq::Registry::readSecret(QStringLiteral("DBPWD")), QString());
    return s;
}

bool Site::open(zq::Db &db) const
{
    ConnectionParams p;
    if (network) {
        p = server;
        p.engine = Engine::PostgreSQL;
        p.database = serverDatabase();
    } else {
        p.file = databaseFile();
    }
    return db.open(p);
}

Site Site::withDatabase(const QString &name) const
{
    // A changed copy: folder, edition and server stay the same, so one site can lead to the live
    // and to the sample database.
    Site s = *this;
    s.databaseName = name;
    return s;
}

// ---------------------------------------------------------------- Vault

std::function<bool(zq::Db &, QString *)> Vault::completeRights = &Vault::defaultCompleteRights;

Vault::Vault(Site site) : m_site(std::move(site)) {}

// A name that has a dot is kept as it is: day1 becomes day1.cbt, day1.bak stays.
QString Vault::withExtension(const QString &file)
{
    return file.contains(QLatin1Char('.')) ? file : file + QStringLiteral(".cbt");
}

QString Vault::backupFolder() const
{
    return m_site.appDir + QStringLiteral("/BackUp");
}

QStringList Vault::requiredTables()
{
    // The test that a file or database belongs to this program. Backups of the file edition,
    // restores and repairs rely on it, so a table added here makes older backups without it
    // unusable.
    return {QStringLiteral("S_Option"), QStringLiteral("B_User"), QStringLiteral("B_UGroup"), QStringLiteral("B_Model"),
            QStringLiteral("D_BID"), QStringLiteral("XFMaster"), QStringLiteral("XFDetail")};
}

Result Vault::backup(const QString &file, bool replace, const Progress &progress)
{
    if (file.isEmpty())
        return done(Outcome::NoFile, file);
    // Asked before the edition is chosen, so the rule on existing files holds for both.
    if (QFileInfo::exists(file) && !replace)
        return done(Outcome::Exists, file);
    if (m_site.network)
        return pgBackup(file, progress);
    const QString live = m_site.databaseFile();
    if (!QFileInfo::exists(live))
        return done(Outcome::Failed, QStringLiteral("%1: not found").arg(live));
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return done(Outcome::Failed, QStringLiteral("%1: cannot create the folder").arg(file));

    // The work name lies beside the final one, since a rename cannot cross file systems, and
    // carries the process id to keep two programs apart. A part file left by an earlier process
    // with the same id is cleared first.
    const QString part = file + QStringLiteral(".part%1").arg(::getpid());
    sqlitefile::removeWithCompanions(part);
    QString err;
    // The copy is checked before it may replace an older backup. On failure the part file and its
    // companions are removed, and a file under the final name is as before.
    if (!sqlitefile::backup(live, part, progress, &err) || !sqlitefile::check(part, requiredTables(), &err)) {
        sqlitefile::removeWithCompanions(part);
        return done(Outcome::Failed, err);
    }
    // rename() replaces an existing file in one step: the old backup stays whole
    // until the new one is complete.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        sqlitefile::removeWithCompanions(part);
        return done(Outcome::Failed, QStringLiteral("%1: cannot rename").arg(file));
    }
    return done(Outcome::Ok);
}

Result Vault::restore(const QString &file, zq::Db *live, const Progress &progress)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return done(Outcome::NoFile, file);
    // The content decides, not the extension. A backup of the other edition gets its own message,
    // because it may be a good file in the wrong place.
    const FileKind kind = fileKind(file);
    if (kind == FileKind::PgArchive && !m_site.network)
        return done(Outcome::BadFile, texts::otherEngine(true));
    if (kind == FileKind::Sqlite && m_site.network)
        return done(Outcome::BadFile, texts::otherEngine(false));
    if (kind != FileKind::Sqlite && kind != FileKind::PgArchive)
        return done(Outcome::BadFile, QStringLiteral("不是本系统的备份文件"));
    if (m_site.network)
        return pgRestore(file, live, progress);
    const QString liveFile = m_site.databaseFile();
    if (!QDir().mkpath(QFileInfo(liveFile).absolutePath()))
        return done(Outcome::Failed, liveFile);
    // Held until the method returns, so it covers the copying, the check and the swap. swapIn
    // takes no lock itself and relies on this one.
    DbLock::Exclusive lock(liveFile);
    if (!lock.ok())
        return done(Outcome::InUse, texts::inUse());

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // Beside the live file, so that swapIn can rename it into place. Leftovers go first because
    // QFile::copy refuses to overwrite.
    const QString checked = liveFile + QStringLiteral(".restore%1").arg(::getpid());
    sqlitefile::removeWithCompanions(checked);
    if (progress)
        progress(0, 3);
    if (!QFile::copy(file, checked)) {
        sqlitefile::removeWithCompanions(checked);
        return done(Outcome::Failed, QStringLiteral("%1: cannot copy").arg(file));
    }
    // QFile::copy hands on the source's permissions; a read-only backup would otherwise become a
    // read-only live database.
    QFile(checked).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    if (progress)
        progress(1, 3);
    QString err;
    // The check runs on the copy, so the given backup is not opened as a database and the live one
    // is still untouched when the check fails.
    if (!sqlitefile::check(checked, requiredTables(), &err)) {
        sqlitefile::removeWithCompanions(checked);
        return done(Outcome::BadFile, err);
    }
    if (progress)
        progress(2, 3);
    Result r = swapIn(checked, live, stamp);
    if (progress)
        progress(3, 3);
    return r;
}

// Puts checkedFile in the live file's place. The caller must hold the exclusive lock and have
// checked the file, which must lie on the live file's file system. Afterwards checkedFile is gone
// under its own name: it has become the live file, or it was removed on failure.
Result Vault::swapIn(const QString &checkedFile, zq::Db *live, const QString &stamp)
{
    const QString liveFile = m_site.databaseFile();
    std::optional<ConnectionParams> reopen;
    // A connection is closed if it leads to this very file; one to another database, such as the
    // live one while the sample is replaced, stays open. Its parameters are saved because it is
    // opened again both on success and on failure.
    if (live && live->isOpen() && live->engine() == Engine::SQLite && sameFile(live->params().file, liveFile)) {
        reopen = live->params();
        live->close();
    }
    auto fail = [&](const QString &err) {
        sqlitefile::removeWithCompanions(checkedFile);
        if (reopen)
            live->open(*reopen);
        return done(Outcome::Failed, err);
    };
    // Both files must stand alone: no write-ahead log of the old one may meet the new.
    QString err;
    // The new file is settled before the old one is touched, so a failure here costs nothing but
    // the copy.
    if (!sqlitefile::settle(checkedFile, &err))
        return fail(err);
    QString kept;
    if (QFileInfo::exists(liveFile)) {
        if (!sqlitefile::settle(liveFile, &err))
            return fail(err);
        if (!QDir().mkpath(backupFolder()))
            return fail(QStringLiteral("%1: cannot create").arg(backupFolder()));
        kept = backupFolder() + QLatin1Char('/') + m_site.databaseName + QLatin1Char('-') + stamp;
        // A second swap within the same second would meet the first one's kept name; it gets -2,
        // the next -3.
        for (int n = 2; QFileInfo::exists(kept); ++n)
            kept = backupFolder() + QLatin1Char('/') + m_site.databaseName + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(n);
        // A second name for the old file (a copy on another file system): the
        // rename below then replaces the live name in one step.
        if (::link(QFile::encodeName(liveFile).constData(), QFile::encodeName(kept).constData()) != 0
            && !QFile::copy(liveFile, kept))
            return fail(QStringLiteral("%1: cannot keep in %2").arg(liveFile, backupFolder()));
    }
    // If the rename fails, the live file still bears its name, and the extra name or copy made for
    // it is taken back.
    if (::rename(QFile::encodeName(checkedFile).constData(), QFile::encodeName(liveFile).constData()) != 0) {
        if (!kept.isEmpty())
            QFile::remove(kept);
        return fail(QStringLiteral("%1: cannot rename").arg(liveFile));
    }
    if (reopen)
        live->open(*reopen);
    Result r = done(Outcome::Ok);
    // Empty when there was no live file before, as on a first restore.
    r.keptFile = kept;
    return r;
}

// Builds a new database from the template and carries the old rows into it, table by table in list
// order. The live file is read through ATTACH and not replaced until swapIn; a failure before that
// drops the new file and leaves the old one in use.
Result Vault::repair(const QList<UpgradeRow> &list, zq::Db *live, const zq::Clock &clock, const Progress &tables,
                     const Progress &columns)
{
    // An empty list would swap an empty database in for the live one.
    if (list.isEmpty())
        return done(Outcome::Failed, QStringLiteral("修复表清单为空，数据没有改变"));
    if (m_site.network)
        return pgRepair(list, live, clock, tables, columns);
    const QString liveFile = m_site.databaseFile();
    if (!QFileInfo::exists(liveFile))
        return done(Outcome::Failed, QStringLiteral("%1: not found").arg(liveFile));
    const QString templ = m_site.appDir + QStringLiteral("/Template/Template");
    if (!QFileInfo::exists(templ))
        return done(Outcome::Failed, QStringLiteral("%1: not found").arg(templ));
    // Taken before the first row is read and held to the end, so no other holder of the lock can
    // write rows that the copy would miss.
    DbLock::Exclusive lock(liveFile);
    if (!lock.ok())
        return done(Outcome::InUse, texts::inUse());

    const QString stamp = clock.now().toString(QStringLiteral("yyMMddHHmmss"));
    // In Data/, beside the live file, for the rename at the end. A file of that name is not
    // overwritten, as it may belong to another run.
    const QString target = m_site.appDir + QStringLiteral("/Data/Tmp") + stamp;
    if (QFileInfo::exists(target))
        return done(Outcome::Failed, QStringLiteral("%1: exists").arg(target));
    // One step per list row, one for the template and one for the final check: ten rows give 12.
    // Skipped tables advance too, so the count reaches its total.
    const int total = int(list.size()) + 2;
    int changedClients = 0;
    int step = 0;
    auto advance = [&] {
        if (tables)
            tables(++step, total);
    };
    // The new file goes unless it takes the live one's place; removed after
    // every connection to it is closed.
    struct Discard {
        QString file;
        bool keep = false;
        ~Discard()
        {
            if (!keep)
                sqlitefile::removeWithCompanions(file);
        }
    } discard{target};
    auto fail = [&](const QString &err) { return done(Outcome::Failed, err); };
    if (!QFile::copy(templ, target))
        return fail(QStringLiteral("%1: cannot copy to %2").arg(templ, target));
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    advance();

    {
        Db nd;
        ConnectionParams p;
        p.file = target;
        if (!nd.open(p))
            return fail(nd.lastError());
        zq::clearing::registerClearAccountProcedures();
        QString err;
        // Run before the old file is attached: an unqualified table name that the new file lacks
        // would otherwise resolve to the attached database.
        if (!Procedures::call(nd, QStringLiteral("MP_ClearAccount2"), {0}, &err))
            return fail(err);
        if (!nd.exec(QStringLiteral("ATTACH DATABASE ? AS old"), {liveFile}))
            return fail(nd.lastError());
        {
            Transaction tx(nd);
            if (!tx.isActive())
                return fail(nd.lastError());
            QStringList carried;
            for (const UpgradeRow &row : list) {
                // Names come from a file of the station: each must be a table of both databases.
                // The version stamp stays the template's.
                const QString oldName = isVersionStamp(row.name) ? QString() : catalogName(nd, "old", row.name);
                // A table that the old database does not have is skipped, as there is nothing to
                // carry. The version stamp takes the same way.
                if (oldName.isEmpty()) {
                    advance();
                    continue;
                }
                const QString newName = catalogName(nd, "main", row.name);
                // The reverse case is an error, since skipping would silently drop the old rows.
                if (newName.isEmpty())
                    return fail(QStringLiteral("[%1] 模板数据库中没有此表").arg(row.name));
                // The old table's columns lead. A column that is new in the template gets its
                // default; one that the template lacks makes the INSERT below fail and ends the
                // repair.
                const QStringList cols = catalogColumns(nd, "old", oldName);
                QStringList quotedCols;
                for (int i = 0; i < cols.size(); ++i) {
                    quotedCols << quoted(cols.at(i));
                    if (columns)
                        columns(i + 1, int(cols.size()));
                }
                const QString colList = quotedCols.join(QLatin1Char(','));
                // Without isDelete the template's rows are left as they are, and an old row with
                // the same key makes the INSERT fail.
                if (row.isDelete
                    && !makeRoomForOldRows(nd, QStringLiteral("old.") + quoted(oldName), cols, nd,
                                           QStringLiteral("main.") + quoted(newName), sqliteKeys(nd, newName), row.name, &err))
                    return fail(err);
                // Template rows that stayed count as before: with 4 of them and 10 in the old
                // table, 14 must be there afterwards. A different sum stops the repair before the
                // commit.
                const qint64 before = count(nd, "main", newName);
                if (!nd.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM old.%3")
                                 .arg(quoted(newName), colList, quoted(oldName))))
                    return fail(QStringLiteral("[%1]%2").arg(row.name, nd.lastError()));
                const qint64 after = count(nd, "main", newName);
                const qint64 source = count(nd, "old", oldName);
                if (before < 0 || after < 0 || source < 0 || after != before + source)
                    return fail(QStringLiteral("[%1] 行数不符：原有 %2 行，复制后 %3 行").arg(row.name).arg(source).arg(after - before));
                // Remembered in lower case for the two tests after the loop.
                carried << newName.toLower();
                advance();
            }
            // Counters and options of a table the list does not carry whole.
            if (!carried.contains(QStringLiteral("d_bid"))
                && !nd.exec(QStringLiteral(
                       "UPDATE main.D_BID SET "
                       "LastID = (SELECT o.LastID FROM old.D_BID o WHERE lower(o.BillType) = lower(main.D_BID.BillType)), "
                       "uDate = (SELECT o.uDate FROM old.D_BID o WHERE lower(o.BillType) = lower(main.D_BID.BillType)) "
                       "WHERE EXISTS (SELECT 1 FROM old.D_BID o WHERE lower(o.BillType) = lower(main.D_BID.BillType))")))
                return fail(QStringLiteral("[D_BID]%1").arg(nd.lastError()));
            // Copies single options when S_Option was not carried as a whole. Options that one of
            // the two databases lacks are passed over; the old table's first row supplies the
            // values, and EXISTS keeps the template's values when it has no row.
            if (!carried.contains(QStringLiteral("s_option"))) {
                const QStringList oldCols = catalogColumns(nd, "old", QStringLiteral("S_Option"));
                const QStringList newCols = catalogColumns(nd, "main", QStringLiteral("S_Option"));
                static const char *const keep[] = {
                    "CompanyName", "CompanyAddr", "CompanyTel", "CompanyFax", "CompanyPostCode", "CompanyFMan",
                    "CompanyCardNo", "CompanyBank", "CompanyBankNo", "CompanyBankAddr", "CompanyRemark", "DotNum",
                    "moLin", "FixColor", "DoubleColor", "FooterColor", "RowHeight", "isMulitGoods", "isShenHePrint",
                    "OrderHour", "orderOverMinuter", "disFAAut_ID", "XFAut_ID", "TcWay", "isClearRoom", "isBillMan",
                    "isCFPrint", "BeginDate", "EndDate", "refreshTime", "DLRefreshTime", "CBRefreshTime",
                    "empCardPWD", "OpenBox", "vipCardPwd", "loginmode", "PLoginmode"};
                for (const char *c : keep) {
                    const QString col = QLatin1String(c);
                    if (!oldCols.contains(col, Qt::CaseInsensitive) || !newCols.contains(col, Qt::CaseInsensitive))
                        continue;
                    if (!nd.exec(QStringLiteral("UPDATE main.S_Option SET %1 = (SELECT %1 FROM old.S_Option ORDER BY Aut_ID LIMIT 1) "
                                                "WHERE EXISTS (SELECT 1 FROM old.S_Option)")
                                     .arg(col)))
                        return fail(QStringLiteral("[S_Option]%1").arg(nd.lastError()));
                }
            }
            // Comes after the copying, since the default step finds the administrators in the
            // carried B_User rows. It runs inside the transaction, and an empty function leaves
            // the step out.
            if (completeRights && !completeRights(nd, &err))
                return fail(err);
            if (!carryPasswords(nd, &err))
                return fail(err);
            const int changed = carryBalances(nd, &err);
            if (changed < 0)
                return fail(err);
            changedClients = changed;
            if (!tx.commit())
                return fail(nd.lastError());
        }
        // The new file must have no open connection when it is settled in swapIn, or its
        // write-ahead log could not be folded in.
        nd.exec(QStringLiteral("DETACH DATABASE old"));
        nd.close();
    }
    QString err;
    if (!sqlitefile::check(target, requiredTables(), &err))
        return fail(err);
    advance();
    discard.keep = true;   // swapIn removes it when the swap fails
    // The kept file is named after the system time, not after clock. swapIn starts from a fresh
    // Result, so the number of changed clients is added here.
    Result r = swapIn(target, live, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    r.changedClients = changedClients;
    return r;
}

// The fills come first, so that the updates also reach rights rows just created for an
// administrator.
bool Vault::defaultCompleteRights(zq::Db &db, QString *error)
{
    // The rights editor's fills: rows only where missing.
    if (!zq::core::rightsadmin::fillGroupRights(db, error) || !zq::core::rightsadmin::fillUserRights(db, error))
        return false;
    // Administrators (RType 1) get every module right and browse on every report.
    static const char *const statements[] = {
        "UPDATE B_UMRight SET bBrower = 1, bAdd = 1, bSave = 1, bDelete = 1, bPrint = 1, bEditPrint = 1, bExcel = 1, "
        "bShenHe = 1, bRed = 1, bStop = 1, bExec = 1 WHERE U_ID IN (SELECT U_ID FROM B_User WHERE RType = 1)",
        "UPDATE B_UMRRight SET bBrower = 1 WHERE U_ID IN (SELECT U_ID FROM B_User WHERE RType = 1)"};
    for (const char *s : statements) {
        if (!db.exec(QString::fromLatin1(s))) {
            if (error)
                *error = db.lastError();
            return false;
        }
    }
    return true;
}

Result Vault::clear(zq::Db &db, bool withBaseData)
{
    // Stays empty for a server database. Declared before the transaction, it is destroyed after
    // it, so the lock outlasts the transaction.
    std::optional<DbLock::Exclusive> lock;
    if (db.engine() == Engine::SQLite) {
        lock.emplace(db.params().file);
        if (!lock->ok())
            return done(Outcome::InUse, texts::inUse());
    }
    zq::clearing::registerClearAccountProcedures();
    Transaction tx(db);
    if (!tx.isActive())
        return done(Outcome::Failed, db.lastError());
    QString err;
    // The choice of procedure is the one difference between the two kinds of clearing. The B_CRoom
    // update below shares the transaction with it, so both are committed together.
    if (!Procedures::call(db, withBaseData ? QStringLiteral("MP_ClearAccount") : QStringLiteral("MP_ClearAccount1"), {0}, &err))
        return done(Outcome::Failed, err);
    if (!db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = ''")))
        return done(Outcome::Failed, db.lastError());
    if (!tx.commit())
        return done(Outcome::Failed, db.lastError());
    return done(Outcome::Ok);
}

// Copies the live database over the sample one by way of the file LearnDB, which replaces an older
// one of that name and stays in BackUp/. The restore gets no connection to close, so a caller has
// to close its own to the sample database beforehand. Progress runs through twice, once for the
// backup and once for the restore.
Result Vault::createLearningSet(const Progress &progress)
{
    const QString file = backupFolder() + QStringLiteral("/LearnDB");
    Vault live(m_site.withDatabase(m_site.liveDatabase));
    Result r = live.backup(file, true, progress);
    if (!r.ok())
        return r;
    Vault sample(m_site.withDatabase(m_site.sampleDatabase));
    return sample.restore(file, nullptr, progress);
}

namespace {

// The same names stand in repair() for the file edition. The two lists must agree, or the editions
// keep different options.
const char *const kKeptOptions[] = {
    "CompanyName", "CompanyAddr", "CompanyTel", "CompanyFax", "CompanyPostCode", "CompanyFMan",
    "CompanyCardNo", "CompanyBank", "CompanyBankNo", "CompanyBankAddr", "CompanyRemark", "DotNum",
    "moLin", "FixColor", "DoubleColor", "FooterColor", "RowHeight", "isMulitGoods", "isShenHePrint",
    "OrderHour", "orderOverMinuter", "disFAAut_ID", "XFAut_ID", "TcWay", "isClearRoom", "isBillMan",
    "isCFPrint", "BeginDate", "EndDate", "refreshTime", "DLRefreshTime", "CBRefreshTime",
    "empCardPWD", "OpenBox", "vipCardPwd", "loginmode", "PLoginmode"};

// A table of the public schema as the catalogue spells it; empty when missing.
QString pgTable(Db &db, const QString &name)
{
    // The server stores unquoted names in lower case, so a list entry S_Option may stand there as
    // s_option. The stored spelling is what quoted() needs afterwards.
    const auto v = db.scalar(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                                            "AND table_type = 'BASE TABLE' AND lower(table_name) = lower(?)"),
                             {name});
    return v ? v->toString() : QString();
}

QStringList pgColumns(Db &db, const QString &table)
{
    return db.rows(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' "
                                  "AND table_name = ? ORDER BY ordinal_position"),
                   {table}, [](const QSqlQuery &q) { return q.value(0).toString(); });
}

qint64 pgCount(Db &db, const QString &table)
{
    const auto v = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table)));
    return v ? v->toLongLong() : -1;
}

// Every identity or serial column of table goes on after the largest value copied.
bool pgContinueCounters(Db &db, const QString &table, QString *error)
{
    // Needed because the copied rows bring their numbers along without moving the sequence; a
    // later insert would meet a number already in use.
    const QStringList cols = db.rows(
        QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' AND table_name = ? "
                       "AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')"),
        {table}, [](const QSqlQuery &q) { return q.value(0).toString(); });
    for (const QString &c : cols) {
        // With false as the last argument, the next value is the number given: a largest value of
        // 57 leads to 58, an empty table to 1. The table name is passed quoted because
        // pg_get_serial_sequence parses it as an identifier, while it takes the column name
        // literally.
        if (!db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
                         .arg(quoted(c), quoted(table)),
                     {quoted(table), c})) {
            if (error)
                *error = QStringLiteral("[%1]%2").arg(table, db.lastError());
            return false;
        }
    }
    return true;
}

} // namespace

// The server's form of repair(): the new database is created beside the old one, filled over two
// connections, since one session cannot read two databases, and swapped in by two renames. Other
// programs may stay connected until the swap.
Result Vault::pgRepair(const QList<UpgradeRow> &list, zq::Db *live, const zq::Clock &clock, const Progress &tables,
                       const Progress &columns)
{
    const QString name = m_site.serverDatabase();
    Db admin;
    if (!admin.open(pgtools::admin(m_site.server)))
        return done(Outcome::Failed, admin.lastError());
    if (!pgtools::databaseExists(admin, name))
        return done(Outcome::Failed, QStringLiteral("%1: not found").arg(m_site.databaseName));
    const QString stamp = clock.now().toString(QStringLiteral("yyMMddHHmmss"));
    const QString target = name + QStringLiteral("_tmp") + stamp;
    // Refused here, so that a later drop of target hits just what this call created.
    if (pgtools::databaseExists(admin, target))
        return done(Outcome::Failed, QStringLiteral("%1: exists").arg(target));
    const int total = int(list.size()) + 2;
    int step = 0;
    auto advance = [&] {
        if (tables)
            tables(++step, total);
    };
    // Set once CREATE DATABASE has succeeded; until then fail() has nothing to drop.
    bool created = false;
    auto fail = [&](const QString &err) {
        // FORCE ends the session of nd, which may still be open when a step inside the block below
        // fails.
        if (created)
            admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgtools::quotedName(target)));
        return done(Outcome::Failed, err);
    };
    if (!admin.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(pgtools::quotedName(target))))
        return fail(admin.lastError());
    created = true;
    int changedClients = 0;
    {
        // The block closes both connections before the swap, because a database with sessions
        // cannot be renamed.
        Db nd, od;
        ConnectionParams np = m_site.server;
        np.engine = Engine::PostgreSQL;
        np.database = target;
        ConnectionParams op = np;
        op.database = name;
        if (!nd.open(np))
            return fail(nd.lastError());
        if (!od.open(op))
            return fail(od.lastError());
        QString err;
        // The new database starts empty from template0; the installer takes the role that the
        // template file has in repair().
        if (!SchemaInstaller::install(nd, false, &err, false))
            return fail(err);
        advance();
        zq::clearing::registerClearAccountProcedures();
        if (!Procedures::call(nd, QStringLiteral("MP_ClearAccount2"), {0}, &err))
            return fail(err);
        Transaction tx(nd);
        if (!tx.isActive())
            return fail(nd.lastError());
        QStringList carried;
        for (const UpgradeRow &row : list) {
            // Names come from a file of the station: each must be a table of both databases.
            const QString oldName = isVersionStamp(row.name) ? QString() : pgTable(od, row.name);
            if (oldName.isEmpty()) {
                advance();
                continue;
            }
            const QString newName = pgTable(nd, row.name);
            if (newName.isEmpty())
                return fail(QStringLiteral("[%1] 模板数据库中没有此表").arg(row.name));
            const QStringList cols = pgColumns(od, oldName);
            const QStringList newCols = pgColumns(nd, newName);
            QStringList quotedCols, marks;
            for (int i = 0; i < cols.size(); ++i) {
                // Tested per column so that the message can name the missing one. The comparison
                // minds the case, as the quoted name in the INSERT does.
                if (!newCols.contains(cols.at(i)))
                    return fail(QStringLiteral("[%1] 模板数据库中没有列 %2").arg(row.name, cols.at(i)));
                quotedCols << quoted(cols.at(i));
                marks << QStringLiteral("?");
                if (columns)
                    columns(i + 1, int(cols.size()));
            }
            if (row.isDelete
                && !makeRoomForOldRows(od, quoted(oldName), cols, nd, quoted(newName), pgKeys(nd, newName), row.name, &err))
                return fail(err);
            const qint64 before = pgCount(nd, newName);
            // One text per table with a mark for each column: columns A and B give VALUES (?,?).
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoted(newName), quotedCols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            QString insertError;
            // Rows are read on the old database's connection and written, bound, on the new one's.
            const bool read = od.eachRow(QStringLiteral("SELECT %1 FROM %2").arg(quotedCols.join(QLatin1Char(',')), quoted(oldName)), {},
                                         [&](const QSqlQuery &q) {
                                             // The callback returns nothing that could stop the
                                             // reading, so after the first error it lets the
                                             // remaining rows pass; the text is kept for the test
                                             // below.
                                             if (!insertError.isEmpty())
                                                 return;
                                             QVariantList values;
                                             for (int i = 0; i < cols.size(); ++i)
                                                 values << q.value(i);
                                             if (!nd.exec(insert, values))
                                                 insertError = nd.lastError();
                                         });
            if (!read)
                return fail(QStringLiteral("[%1]%2").arg(row.name, od.lastError()));
            if (!insertError.isEmpty())
                return fail(QStringLiteral("[%1]%2").arg(row.name, insertError));
            const qint64 after = pgCount(nd, newName);
            // Counted anew after the copying. A row that another program added to the old table in
            // the meantime makes the sums differ and ends the repair.
            const qint64 source = pgCount(od, oldName);
            if (before < 0 || after < 0 || source < 0 || after != before + source)
                return fail(QStringLiteral("[%1] 行数不符：原有 %2 行，复制后 %3 行").arg(row.name).arg(source).arg(after - before));
            if (!pgContinueCounters(nd, newName, &err))
                return fail(err);
            carried << newName.toLower();
            advance();
        }
        if (!carried.contains(QStringLiteral("d_bid"))) {
            struct Counter {
                QVariant type, last, date;
            };
            const auto counters = od.rows(QStringLiteral("SELECT BillType, LastID, uDate FROM D_BID"), {},
                                          [](const QSqlQuery &q) { return Counter{q.value(0), q.value(1), q.value(2)}; }, &err);
            if (!err.isEmpty())
                return fail(QStringLiteral("[D_BID]") + err);
            // A counter whose BillType the new database does not have updates nothing.
            for (const Counter &c : counters)
                if (!nd.exec(QStringLiteral("UPDATE D_BID SET LastID = ?, uDate = ? WHERE lower(BillType) = lower(?)"), {c.last, c.date, c.type}))
                    return fail(QStringLiteral("[D_BID]") + nd.lastError());
        }
        if (!carried.contains(QStringLiteral("s_option"))) {
            // No value is treated as a failed query; an empty record means that the table has no
            // row, and the new database then keeps its own options.
            const auto old = od.firstRow(QStringLiteral("SELECT * FROM S_Option ORDER BY Aut_ID LIMIT 1"));
            if (!old)
                return fail(QStringLiteral("[S_Option]") + od.lastError());
            const QStringList newCols = pgColumns(nd, pgTable(nd, QStringLiteral("S_Option")));
            if (!old->isEmpty()) {
                for (const char *c : kKeptOptions) {
                    const QString col = QLatin1String(c);
                    if (old->indexOf(col) < 0 || !newCols.contains(col, Qt::CaseInsensitive))
                        continue;
                    if (!nd.exec(QStringLiteral("UPDATE S_Option SET %1 = ? WHERE Aut_ID = (SELECT min(Aut_ID) FROM S_Option)").arg(col),
                                 {old->value(col)}))
                        return fail(QStringLiteral("[S_Option]") + nd.lastError());
                }
            }
        }
        if (completeRights && !completeRights(nd, &err))
            return fail(err);
        if (!carryPasswords(nd, &err))
            return fail(err);
        changedClients = carryBalances(nd, &err);
        if (changedClients < 0)
            return fail(err);
        if (!tx.commit())
            return fail(nd.lastError());
        // Runs after the commit on the connection still open; a missing table drops the new
        // database while the old one still bears its name.
        for (const QString &t : requiredTables())
            if (!nd.tableExists(t))
                return fail(QStringLiteral("%1: %2").arg(target, t));
    }
    advance();

    std::optional<ConnectionParams> reopen;
    // The caller's session is closed here in an orderly way, before the call below ends the
    // sessions that remain on both databases.
    if (live && live->isOpen() && live->engine() == Engine::PostgreSQL && live->params().database.compare(name, Qt::CaseInsensitive) == 0) {
        reopen = live->params();
        live->close();
    }
    // The repair ends the other programs' sessions (the administrator passed the gate).
    admin.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname IN (?, ?) AND pid <> pg_backend_pid()"),
               {name, target});
    // The old database is renamed, not dropped, and stays on the server under this name.
    QString kept = name + QStringLiteral("_old_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 2; pgtools::databaseExists(admin, kept); ++n)
        kept = name + QStringLiteral("_old_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') + QString::number(n);
    bool swapped = false;
    QString why;
    // A session may still be leaving: try the swap a few times.
    for (int attempt = 0; attempt < 20 && !swapped; ++attempt) {
        // One transaction per attempt: when the second rename fails, the first is undone and the
        // old name is back before the next try. Twenty attempts with pauses of 100 ms make about
        // two seconds.
        Transaction tx(admin);
        swapped = tx.isActive()
                  && admin.execRaw(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgtools::quotedName(name), pgtools::quotedName(kept)))
                  && admin.execRaw(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgtools::quotedName(target), pgtools::quotedName(name)))
                  && tx.commit();
        if (!swapped) {
            why = admin.lastError();
            tx.rollback();
            ::usleep(100 * 1000);
        }
    }
    if (!swapped) {
        // fail() drops the new database; the old one has its name again, so the caller's
        // connection can be opened on it.
        Result r = fail(why);
        if (reopen)
            live->open(*reopen);
        return r;
    }
    if (reopen)
        live->open(*reopen);
    Result r = done(Outcome::Ok);
    r.keptFile = kept;
    r.changedClients = changedClients;
    return r;
}

// ---------------------------------------------------------------- network edition

Result Vault::pgBackup(const QString &file, const Progress &progress)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return done(Outcome::Failed, QStringLiteral("%1: cannot create the folder").arg(file));
    const QString part = file + QStringLiteral(".part%1").arg(::getpid());
    QFile::remove(part);
    if (progress)
        progress(0, 2);
    QString err;
    // The custom format is the archive that fileKind() recognises and pg_restore can read; a plain
    // text dump would be neither.
    if (!pgtools::run(QStringLiteral("pg_dump"),
                      {QStringLiteral("--format=custom"), QStringLiteral("--no-owner"), QStringLiteral("--file=") + part,
                       QStringLiteral("--dbname=") + m_site.serverDatabase()},
                      m_site.server, &err)) {
        QFile::remove(part);
        return done(Outcome::Failed, err);
    }
    if (progress)
        progress(1, 2);
    // The archive must read back whole before it replaces an older backup.
    if (fileKind(part) != FileKind::PgArchive
        || !pgtools::run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), part}, m_site.server, &err)) {
        QFile::remove(part);
        // err is empty when the signature test failed and pg_restore was not run, hence the text
        // made here.
        return done(Outcome::Failed, err.isEmpty() ? QStringLiteral("%1: unreadable archive").arg(part) : err);
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(part);
        return done(Outcome::Failed, QStringLiteral("%1: cannot rename").arg(file));
    }
    if (progress)
        progress(2, 2);
    return done(Outcome::Ok);
}

// Loads the archive into a fresh database, checks its tables and then exchanges the names. The
// live database is not changed before the renames, so a failure up to there costs the fresh
// database at most.
Result Vault::pgRestore(const QString &file, zq::Db *live, const Progress &progress)
{
    const QString name = m_site.serverDatabase();
    Db admin;
    if (!admin.open(pgtools::admin(m_site.server)))
        return done(Outcome::Failed, admin.lastError());
    std::optional<ConnectionParams> reopen;
    // The caller's own session has to go before the count, or otherSessions() would take it for
    // another program.
    if (live && live->isOpen() && live->engine() == Engine::PostgreSQL
        && live->params().database.compare(name, Qt::CaseInsensitive) == 0) {
        reopen = live->params();
        live->close();
    }
    // From here on the exits go through finish(), so that the caller's connection is reopened
    // whatever the outcome.
    auto finish = [&](Result r) {
        if (reopen)
            live->open(*reopen);
        return r;
    };
    // Any answer but 0 stops the restore, the -1 of a failed count included. The renames need a
    // database without sessions.
    if (pgtools::otherSessions(admin, name) != 0)
        return finish(done(Outcome::InUse, texts::inUse()));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // The process id tells two programs apart. A database of that name can be the remains of an
    // earlier process with the same id and is dropped.
    const QString fresh = name + QStringLiteral("_new_") + QString::number(::getpid());
    if (pgtools::databaseExists(admin, fresh)
        && !admin.execRaw(QStringLiteral("DROP DATABASE %1").arg(pgtools::quotedName(fresh))))
        return finish(done(Outcome::Failed, admin.lastError()));
    if (!admin.execRaw(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(pgtools::quotedName(fresh))))
        return finish(done(Outcome::Failed, admin.lastError()));
    auto dropFresh = [&] { admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgtools::quotedName(fresh))); };
    if (progress)
        progress(1, 3);
    QString err;
    // A single transaction that ends on the first error leaves no half-filled database that could
    // pass the table check. --no-owner gives the objects to the connecting user, so the roles of
    // the source server need not exist here.
    if (!pgtools::run(QStringLiteral("pg_restore"),
                      {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                       QStringLiteral("--dbname=") + fresh, file},
                      m_site.server, &err)) {
        dropFresh();
        return finish(done(Outcome::BadFile, err));
    }
    {
        // The block ends this session before the renames; the early return for a missing table
        // closes it by hand before the drop.
        Db check;
        ConnectionParams p = m_site.server;
        p.engine = Engine::PostgreSQL;
        p.database = fresh;
        if (!check.open(p)) {
            dropFresh();
            return finish(done(Outcome::Failed, check.lastError()));
        }
        for (const QString &t : requiredTables()) {
            if (!check.tableExists(t)) {
                check.close();
                dropFresh();
                return finish(done(Outcome::BadFile, QStringLiteral("%1: %2").arg(file, t)));
            }
        }
    }
    if (progress)
        progress(2, 3);
    // False on a server that has no such database yet; then there is a single rename and keptFile
    // stays empty.
    const bool hadLive = pgtools::databaseExists(admin, name);
    QString kept;
    if (hadLive) {
        kept = name + QStringLiteral("_old_") + stamp;
        for (int n = 2; pgtools::databaseExists(admin, kept); ++n)
            kept = name + QStringLiteral("_old_") + stamp + QLatin1Char('_') + QString::number(n);
    }
    {
        // Both renames commit together: one database always bears the name.
        Transaction tx(admin);
        bool ok = tx.isActive();
        if (ok && hadLive)
            ok = admin.execRaw(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgtools::quotedName(name), pgtools::quotedName(kept)));
        if (ok)
            ok = admin.execRaw(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(pgtools::quotedName(fresh), pgtools::quotedName(name)));
        if (ok)
            ok = tx.commit();
        if (!ok) {
            // The text is taken before the rollback can change it, and the rollback comes before
            // the drop, because DROP DATABASE does not run inside a transaction.
            const QString why = admin.lastError();
            tx.rollback();
            dropFresh();
            // A session that came in meanwhile makes the rename fail.
            const bool busy = pgtools::otherSessions(admin, name) > 0;
            return finish(busy ? done(Outcome::InUse, texts::inUse()) : done(Outcome::Failed, why));
        }
    }
    if (progress)
        progress(3, 3);
    Result r = done(Outcome::Ok);
    r.keptFile = kept;
    return finish(r);
}

// The file edition knows one computer, its own. On the server the sessions of the database are
// listed, a caller's own included, with each computer named once and in the order of its first
// session.
QStringList Vault::connectedComputers(QString *error) const
{
    if (!m_site.network)
        return {QSysInfo::machineHostName()};
    Db admin;
    if (!admin.open(pgtools::admin(m_site.server))) {
        if (error)
            *error = admin.lastError();
        return {};
    }
    QStringList out;
    QSet<QString> seen;
    const bool ok = admin.eachRow(
        QStringLiteral("SELECT application_name, client_hostname, host(client_addr) FROM pg_stat_activity "
                       "WHERE datname = ? ORDER BY backend_start"),
        {m_site.serverDatabase()}, [&](const QSqlQuery &q) {
            const QString app = q.value(0).toString();
            // An application name such as till@PC7 gives PC7. Without an @, or with nothing behind
            // it, the client's host name is used, then its address; a session with none of them is
            // left out.
            const int at = app.lastIndexOf(QLatin1Char('@'));
            QString host = at >= 0 ? app.mid(at + 1).trimmed() : QString();
            if (host.isEmpty())
                host = q.value(1).toString().trimmed();
            if (host.isEmpty())
                host = q.value(2).toString().trimmed();
            // Compared in lower case; the spelling seen first is the one returned.
            if (host.isEmpty() || seen.contains(host.toLower()))
                return;
            seen.insert(host.toLower());
            out << host;
        });
    if (!ok && error)
        *error = admin.lastError();
    return out;
}

Result Vault::othersConnected(zq::Db *own) const
{
    if (!m_site.network) {
        if (!QFileInfo::exists(m_site.databaseFile()))
            return done(Outcome::Ok);
        // The lock is taken merely to learn whether it can be had and is released on return, so
        // the answer holds for the moment alone; restore and repair take their own.
        DbLock::Exclusive lock(m_site.databaseFile());
        return lock.ok() ? done(Outcome::Ok) : done(Outcome::InUse, texts::inUse());
    }
    Db admin;
    if (!admin.open(pgtools::admin(m_site.server)))
        return done(Outcome::Failed, admin.lastError());
    // No session has the id 0, so without an own connection the second condition excludes nothing.
    int ownPid = 0;
    if (own && own->isOpen() && own->engine() == Engine::PostgreSQL) {
        const auto v = own->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        ownPid = v ? v->toInt() : 0;
    }
    const auto n = admin.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                               "AND pid <> pg_backend_pid() AND pid <> ?"),
                                {m_site.serverDatabase(), ownPid});
    if (!n)
        return done(Outcome::Failed, admin.lastError());
    return n->toInt() > 0 ? done(Outcome::InUse, texts::inUse()) : done(Outcome::Ok);
}

// Reports a failure when the live database is missing though traces of an earlier one exist. With
// no such trace the answer is Ok, since a new installation has none either.
Result Vault::checkLiveDatabase() const
{
    if (m_site.network) {
        Db admin;
        if (!admin.open(pgtools::admin(m_site.server)))
            return done(Outcome::Failed, admin.lastError());
        const QString name = m_site.serverDatabase();
        if (pgtools::databaseExists(admin, name))
            return done(Outcome::Ok);
        // The backslashes make the underscores literal. The stamp begins with the year and has a
        // fixed width, so the greatest name is the latest one kept.
        const auto kept = admin.scalar(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? "
                                                      "ORDER BY datname DESC LIMIT 1"),
                                       {name + QStringLiteral("\\_old\\_%")});
        if (kept && !kept->isNull())
            return done(Outcome::Failed, QStringLiteral("数据库 %1 不存在，保留的旧数据库为 %2，请检查后再操作！")
                                             .arg(m_site.databaseName, kept->toString()));
        return done(Outcome::Ok);
    }
    if (QFileInfo::exists(m_site.databaseFile()))
        return done(Outcome::Ok);
    // Sorted by name, so last() is the latest stamp. pending holds files that an unfinished
    // restore or repair can leave behind in Data/.
    const QStringList kept = QDir(backupFolder()).entryList({m_site.databaseName + QStringLiteral("-*")}, QDir::Files, QDir::Name);
    const QStringList pending = QDir(m_site.appDir + QStringLiteral("/Data"))
                                    .entryList({m_site.databaseName + QStringLiteral(".restore*"), QStringLiteral("Tmp*")},
                                               QDir::Files, QDir::Name);
    if (kept.isEmpty() && pending.isEmpty())
        return done(Outcome::Ok);
    // A kept database is named in preference to a leftover of an unfinished run.
    const QString which = !kept.isEmpty() ? backupFolder() + QLatin1Char('/') + kept.last()
                                          : m_site.appDir + QStringLiteral("/Data/") + pending.last();
    return done(Outcome::Failed, QStringLiteral("数据库 %1 不存在，保留的旧数据库为 %2，请检查后再操作！")
                                     .arg(m_site.databaseName, which));
}

} // namespace zq::vault
