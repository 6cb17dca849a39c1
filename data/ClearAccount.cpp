/*
 * Deletes the rows of listed tables and zeroes the numbering counters when one of three registered
 * procedures runs. Registration ties each procedure name to a lambda that calls clearRun with a
 * flag saying whether the base data goes too. clearRun holds one transaction over the deletes, the
 * client balances and the counters, so a failed step that returns early also undoes the steps
 * before it. The failing step's text goes back through the error pointer, which may be null.
 */
#include "ClearAccount.h"
#include "Db.h"
#include "Procedures.h"

#include <QMutex>

namespace zq::clearing {

QStringList emptiedTables()
{
    // Bills, lines, payments, banquet and seating rows, reservations, charge and
    // stored-value ledgers, coupon use, stored drinks, print queue, event log,
    // shifts, stock bills and totals, delivery orders, work tables.
    return {QStringLiteral("XFMaster"),   QStringLiteral("XFDetail"),     QStringLiteral("XFPayList"),
            QStringLiteral("XFRoom"),     QStringLiteral("XFDTRoom"),     QStringLiteral("XFTime"),
            QStringLiteral("XFTicket"),   QStringLiteral("XFlwList"),     QStringLiteral("XFDetailTmp"),
            QStringLiteral("C_Order"),    QStringLiteral("C_OrderRoom"),  QStringLiteral("C_OrderMenu"),
            QStringLiteral("C_OrderMan"), QStringLiteral("C_GuaZhang"),   QStringLiteral("C_JSCF"),
            QStringLiteral("C_JSCFDetail"), QStringLiteral("P_VIPMoney"), QStringLiteral("P_VIPMoneyCL"),
            QStringLiteral("S_PrintList"), QStringLiteral("S_Log"),       QStringLiteral("S_PosClass"),
            QStringLiteral("tmp_MDRoom"), QStringLiteral("BillMaster"),   QStringLiteral("BillDetail"),
            QStringLiteral("S_StoreSum"), QStringLiteral("tmpBOMStore"),  QStringLiteral("Rep_Tmp"),
            QStringLiteral("B_ClientRecordUse"), QStringLiteral("XFSongCan")};
}

// B_Client is among these, so a run that empties this list removes the clients together with their
// balances; clearRun zeroes balances only when it leaves this list alone.
QStringList masterTables()
{
    return {QStringLiteral("B_CRoomType"), QStringLiteral("B_CRoom"),        QStringLiteral("B_XFTime"),
            QStringLiteral("B_XF"),        QStringLiteral("disFA"),          QStringLiteral("disFADetail"),
            QStringLiteral("B_ChuPinType"), QStringLiteral("B_ChuPin"),      QStringLiteral("B_ChuPinPrint"),
            QStringLiteral("B_DepartMentChuPin"), QStringLiteral("B_Department"), QStringLiteral("B_Employee"),
            QStringLiteral("B_Client"),    QStringLiteral("S_CardPwdHistory"), QStringLiteral("B_TaoCanType"),
            QStringLiteral("B_TaoCan"),    QStringLiteral("B_TaoCanBOM"),    QStringLiteral("B_JG"),
            QStringLiteral("B_JGWay"),     QStringLiteral("B_ChupinJGWay"),  QStringLiteral("B_Memo"),
            QStringLiteral("B_BillRemrak"), QStringLiteral("B_LW"),          QStringLiteral("B_MRTJ"),
            QStringLiteral("B_PayWay"),    QStringLiteral("B_Ticket"),       QStringLiteral("B_BC"),
            QStringLiteral("B_ChuPinBOM"), QStringLiteral("B_ClientList"),   QStringLiteral("B_ClientXY"),
            QStringLiteral("B_VendorType"), QStringLiteral("B_Area"),        QStringLiteral("B_Vendor"),
            QStringLiteral("B_Store"),     QStringLiteral("B_Address"),      QStringLiteral("B_AddressTel")};
}

// No clearing run deletes rows from these tables. D_BID is still written to: resetCounters sets
// two of its columns and leaves its rows in place.
QStringList keptTables()
{
    return {QStringLiteral("S_Option"),  QStringLiteral("L_FD"),      QStringLiteral("B_UGroup"),
            QStringLiteral("B_User"),    QStringLiteral("B_GMRight"), QStringLiteral("B_UMRight"),
            QStringLiteral("B_UGRRight"), QStringLiteral("B_UMRRight"), QStringLiteral("B_Model"),
            QStringLiteral("S_Rep"),     QStringLiteral("D_BID"),     QStringLiteral("dit_Grid"),
            QStringLiteral("RepQuery"),  QStringLiteral("RepQuery1"), QStringLiteral("dit_Base"),
            QStringLiteral("B_MPrint"),  QStringLiteral("RoomColor"), QStringLiteral("B_VType"),
            QStringLiteral("P_VIPSet"),  QStringLiteral("B_XSName"),  QStringLiteral("B_ClientRecordRule"),
            QStringLiteral("B_ClientRecordRuleDetail"), QStringLiteral("B_CZJ"), QStringLiteral("B_CLY"),
            QStringLiteral("S_RepFilter"), QStringLiteral("R_ProSQL"), QStringLiteral("RepCenter"),
            QStringLiteral("S_Bill")};
}

namespace {

// Works through the list in order and stops at the first delete that fails. Tables before it are
// already empty by then, so the caller must hold a transaction that can take those deletes back.
bool emptyTables(Db &db, const QStringList &tables, QString *error)
{
    for (const QString &t : tables) {
        // Names come from the lists above; tables of families not installed are passed over.
        if (!db.tableExists(t))
            continue;
        // A table name cannot be bound as a parameter, so it is put into the text itself; pass
        // only fixed, plain names, never input.
        if (!db.exec(QStringLiteral("DELETE FROM %1").arg(t))) {
            // The table name goes in front of the database's message, as in "[XFMaster] ...",
            // because the message alone may not tell which delete failed.
            if (error)
                *error = QStringLiteral("[%1] %2").arg(t, db.lastError());
            return false;
        }
    }
    return true;
}

// Has no WHERE clause on purpose: each counter row starts again from 0 with no date, while the
// rows themselves, and whatever other columns they hold, survive.
bool resetCounters(Db &db, QString *error)
{
    if (!db.exec(QStringLiteral("UPDATE D_BID SET LastID = 0, uDate = NULL"))) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

// With master false the base data stays and only the clients' running balances are zeroed; with
// master true both lists are emptied.
bool clearRun(Db &db, bool master, QString *error)
{
    // Inside a caller's transaction this only raises the depth, say from 1 to 2, and the commit
    // below lowers it to 1 again; the deletes become final when the caller commits. A failure here
    // marks the whole outer transaction for rollback, so the caller cannot commit half a clearing.
    Transaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Leaving without a commit lets the destructor of tx roll back, which keeps the last error
    // text intact. The same holds for the early returns below.
    if (!emptyTables(db, emptiedTables(), error))
        return false;
    if (master && !emptyTables(db, masterTables(), error))
        return false;
    // The stored value and charge balances went with their ledgers; the credit
    // limit (GZMoney) is base data and stays.
    if (!master && db.tableExists(QStringLiteral("B_Client"))) {
        for (const QString &col : {QStringLiteral("YMoney"), QStringLiteral("GZTotal")}) {
            // Either column may be absent from a database, so each is looked up first and skipped
            // on its own.
            if (db.columnExists(QStringLiteral("B_Client"), col)
                && !db.exec(QStringLiteral("UPDATE B_Client SET %1 = 0").arg(col))) {
                if (error)
                    *error = db.lastError();
                return false;
            }
        }
    }
    if (!resetCounters(db, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

// Callable from several threads and as often as needed; only the first call adds the procedures.
void registerClearAccountProcedures()
{
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done)
        return;
    // Set while the mutex is held, so a second thread waits at the lock until the three names
    // below have been added and then returns.
    done = true;
    // The procedure's parameter list is ignored here and in the two below; only the name decides
    // what is cleared.
    Procedures::add(QStringLiteral("MP_ClearAccount"),
                    [](Db &db, const QVariantList &, QString *error) { return clearRun(db, true, error); });
    Procedures::add(QStringLiteral("MP_ClearAccount1"),
                    [](Db &db, const QVariantList &, QString *error) { return clearRun(db, false, error); });
    // Runs the very same steps as MP_ClearAccount, so a change to clearRun for master data affects
    // both.
    Procedures::add(QStringLiteral("MP_ClearAccount2"),
                    [](Db &db, const QVariantList &, QString *error) { return clearRun(db, true, error); });
}

} // namespace zq::clearing
