/*
 * Loads the program options from S_Option and makes sure the data they depend on exists.
 * OptionsLoader::load copies one row through RowReader, fills in defaults, moves an ended
 * accounting period to the current month, and adds default rows to B_XF and disFA when these are
 * empty. It therefore writes to the database as well as reading it. defaultsSet is a separate
 * check that the two default ids are filled in.
 */
#include "Options.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::core {

// The stored text must match exactly; anything else, including empty text, means no rounding.
// Changing one of these texts without the stored data would silently switch rounding off.
RoundingMode roundingModeFromText(const QString &moLin)
{
    if (moLin == QStringLiteral("四舍五入到角"))
        return RoundingMode::RoundToTenth;
    if (moLin == QStringLiteral("抹零到角"))
        return RoundingMode::CutToTenth;
    if (moLin == QStringLiteral("四舍五入到元"))
        return RoundingMode::RoundToUnit;
    if (moLin == QStringLiteral("抹零到元"))
        return RoundingMode::CutToUnit;
    return RoundingMode::None;
}

namespace {

// Reads columns of one row by name; a required column that is missing is an error.
class RowReader {
public:
    explicit RowReader(const QSqlQuery &q) : m_q(q), m_rec(q.record()) {}
    // For optional columns: asking here first keeps an absent one from being recorded as missing.
    bool has(const char *col) const { return m_rec.indexOf(QLatin1String(col)) >= 0; }
    QVariant v(const char *col)
    {
        const int i = m_rec.indexOf(QLatin1String(col));
        if (i < 0) {
            // Only the first missing name is kept and reading goes on with an empty value, so the
            // caller can read all the columns and check missing() once at the end.
            if (m_missing.isEmpty())
                m_missing = QLatin1String(col);
            return {};
        }
        return m_q.value(i);
    }
    QString text(const char *col) { return v(col).toString(); }
    int integer(const char *col) { return v(col).toInt(); }
    bool flag(const char *col) { return v(col).toInt() != 0; }
    Money money(const char *col) { return Money::fromDb(v(col)); }
    QDate date(const char *col) { return dates::dateFromDb(v(col)); }
    QString missing() const { return m_missing; }

private:
    // A reference, so the query must outlive the reader and stay on its row while values are read.
    const QSqlQuery &m_q;
    QSqlRecord m_rec;
    QString m_missing;
};

// Returns false in every case, so callers can set the error and leave in one statement.
bool fail(QString *error, const QString &msg)
{
    if (error)
        *error = msg;
    return false;
}

// Adds the default row to an empty table and names it in the options row, under
// a write lock so that two stations starting at once add only one.
bool ensureDefaultRow(Db &db, int optionsId, const QString &table, const QString &insertSql,
                      const QString &optionColumn, QString *error)
{
    Transaction tx(db);
    if (!tx.isActive())
        return fail(error, db.lastError());
    // Must come before the count: otherwise two stations could both count 0 and both insert. This
    // lock mode conflicts with itself and with writes but lets plain reads go on, and it is held
    // until the transaction ends.
    if (db.engine() == Engine::PostgreSQL && !db.execRaw(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table)))
        return fail(error, db.lastError());
    auto n = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    if (!n)
        return fail(error, db.lastError());
    if (n->toInt() > 0)
        return tx.commit() || fail(error, db.lastError());   // inside a caller's transaction a rollback would spoil it
    // RETURNING hands back the new key from the insert itself, so no second query has to look for
    // it.
    auto id = db.scalar(insertSql + QStringLiteral(" RETURNING Aut_ID"));
    if (!id)
        return fail(error, db.lastError());
    // Reached only after an insert; a table that already has rows leaves the option's id
    // untouched. Insert and update share the transaction, so the id is not stored without its row.
    if (!db.exec(QStringLiteral("UPDATE S_Option SET %1 = ? WHERE Aut_ID = ?").arg(optionColumn), {id->toInt(), optionsId}))
        return fail(error, db.lastError());
    if (!tx.commit())
        return fail(error, db.lastError());
    return true;
}

} // namespace

// Fields are assigned as they are read, so after a false return o may be partly filled and should
// not be used.
bool OptionsLoader::load(Db &db, const Clock &clock, bool sampleMarker, Options &o, QString *error)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT * FROM S_Option ORDER BY Aut_ID"), {}, &q))
        return fail(error, db.lastError());
    // Only the row with the lowest Aut_ID is used; its id addresses the updates below.
    if (!q.next())
        return fail(error, QStringLiteral("S_Option: no options row"));
    RowReader r(q);
    const int optionsId = r.integer("Aut_ID");
    o.CompanyName = r.text("CompanyName");
    o.CompanyAddr = r.text("CompanyAddr");
    o.CompanyTel = r.text("CompanyTel");
    o.CompanyFax = r.text("CompanyFax");
    o.CompanyPostCode = r.text("CompanyPostCode");
    o.CompanyFMan = r.text("CompanyFMan");
    o.CompanyCardNo = r.text("CompanyCardNo");
    o.CompanyBank = r.text("CompanyBank");
    o.CompanyBankNo = r.text("CompanyBankNo");
    o.CompanyBankAddr = r.text("CompanyBankAddr");
    o.CompanyRemark = r.text("CompanyRemark");
    o.DotNum = r.integer("DotNum");
    o.moLin = r.text("moLin");
    o.MoLinMode = roundingModeFromText(o.moLin);
    o.DoubleColor = r.integer("DoubleColor");
    o.RowHeight = r.integer("RowHeight");
    o.FooterColor = r.integer("FooterColor");
    o.FixColor = r.integer("FixColor");
    o.isMulitGoods = r.flag("isMulitGoods");
    o.isShenHePrint = r.flag("isShenHePrint");
    o.orderHour = r.money("orderHour");
    o.orderOverMinuter = r.money("orderOverMinuter");
    o.disFAAut_ID = r.integer("disFAAut_ID");
    o.XFAut_ID = r.integer("XFAut_ID");
    o.TCWay = r.text("TCWay");
    o.isClearRoom = r.flag("isClearRoom");
    o.isBillMan = r.flag("isBillMan");
    o.isCFPrint = r.flag("isCFPrint");
    o.isLog = r.flag("isLog");
    o.isPreview = r.flag("isPreview");
    o.GathClass = r.flag("GathClass");
    o.GathMD = r.flag("GathMD");
    o.BeginDate = r.date("BeginDate");
    o.EndDate = r.date("EndDate");
    o.ShowIcon = r.flag("ShowIcon");
    o.MultChuPin = r.flag("MultChuPin");
    o.ReCardNo = r.flag("ReCardNo");
    o.PosMoney = r.flag("PosMoney");
    // This column and imgFile may be absent from the table; any other missing column makes the
    // load fail.
    o.readCarLogin = r.has("readCarLogin") ? r.flag("readCarLogin") : false;
    o.PosPY = r.flag("PosPY");
    o.GathLW = r.flag("GathLW");
    o.refreshTime = r.integer("refreshTime");
    o.TicketNum = r.integer("TicketNum");
    o.JYDiscount = r.flag("JYDiscount");
    o.RoomTime = r.integer("RoomTime");
    o.Skin = r.integer("Skin");
    o.OpenBox = r.text("OpenBox");
    o.BoxFile = r.text("BoxFile");
    o.empCardPWD = r.text("empCardPWD");
    o.vipCardPwd = r.text("vipCardPwd");
    o.loginmode = r.text("loginmode");
    o.PLoginmode = r.text("PLoginmode");
    o.MangerMIMA = r.flag("MangerMIMA");
    o.RoomMinuter = r.integer("RoomMinuter");
    o.DLRefreshTime = r.integer("DLRefreshTime");
    o.CBRefreshTime = r.integer("CBRefreshTime");
    o.TCReadCard = r.flag("TCReadCard");
    o.isTCYC = r.flag("isTCYC");
    o.ZFZHCB = r.flag("ZFZHCB");
    o.BFTDL = r.flag("BFTDL");
    o.ZDTDL = r.flag("ZDTDL");
    o.itVerson = r.money("itVerson");
    o.buttonWidth = r.integer("buttonWidth");
    o.buttonHeight = r.integer("buttonHeight");
    o.TCMangerMIRemark = r.flag("TCMangerMIRemark");
    o.imgFile = r.has("imgFile") ? r.text("imgFile") : QString();
    // Releases the result before the updates below. The reader's missing name is its own string
    // and stays readable.
    q.finish();
    if (!r.missing().isEmpty())
        return fail(error, QStringLiteral("S_Option: missing column %1").arg(r.missing()));

    // Null reads as 0 through toInt, so these defaults cover both empty and zero columns.
    if (o.buttonWidth == 0)
        o.buttonWidth = 70;
    if (o.buttonHeight == 0)
        o.buttonHeight = 60;
    if (o.RoomMinuter == 0)
        o.RoomMinuter = 1;

    // Without the marker the stored image name is replaced, whatever it was.
    if (!sampleMarker)
        o.imgFile = QStringLiteral("img");

    // Accounting period: once it has ended, the current month becomes the period.
    const QDate today = clock.today();
    // The end date itself still belongs to the period: with an end of 31 January nothing changes
    // that day, and on 1 February the period becomes February. After a longer gap it jumps
    // straight to the current month: on 10 April it becomes April, not February.
    if (!o.EndDate.isValid() || today > o.EndDate) {
        const QDate first = dates::firstOfMonth(today);
        const QDate last = dates::lastOfMonth(today);
        if (!db.exec(QStringLiteral("UPDATE S_Option SET BeginDate = ?, EndDate = ? WHERE Aut_ID = ?"),
                     {first, last, optionsId}))
            return fail(error, db.lastError());
        // Read back so that o holds the dates as the database stored them.
        QSqlQuery back;
        if (!db.exec(QStringLiteral("SELECT BeginDate, EndDate FROM S_Option WHERE Aut_ID = ?"), {optionsId}, &back)
            || !back.next())
            return fail(error, db.lastError());
        o.BeginDate = dates::dateFromDb(back.value(0));
        o.EndDate = dates::dateFromDb(back.value(1));
    }

    // Each call has a Transaction of its own, and the second runs only if the first succeeded.
    if (!ensureDefaultRow(db, optionsId, QStringLiteral("B_XF"),
                          QStringLiteral("INSERT INTO B_XF (X_ID, XWay, XType) VALUES ('00', '默认消费', '正常消费')"),
                          QStringLiteral("XFAut_ID"), error))
        return false;
    if (!ensureDefaultRow(db, optionsId, QStringLiteral("disFA"),
                          QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('不折扣', 1)"),
                          QStringLiteral("disFAAut_ID"), error))
        return false;

    o.DateQuote = QStringLiteral("'");
    // The brackets keep the filter a single condition when it is joined to others with AND.
    o.ModuleFilter = QStringLiteral(" (iType=0)");
    return true;
}

// A failed query or an empty table also gives false, so false does not tell a missing default from
// a database error.
bool OptionsLoader::defaultsSet(Db &db)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT disFAAut_ID, XFAut_ID FROM S_Option"), {}, &q) || !q.next())
        return false;
    // Null, blank, 0 and text that is not a number all count as not set.
    auto set = [](const QVariant &v) { return !v.isNull() && !v.toString().trimmed().isEmpty() && v.toInt() != 0; };
    return set(q.value(0)) && set(q.value(1));
}

} // namespace zq::core
