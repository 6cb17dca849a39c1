/*
 * Runs a bill from opening a table to closing it with two payments, and measures the checkout half
 * alone. The constructor calls prepare(), which sees to the tables, payment ways, member and
 * dishes, and keeps its error text for once() to return. Each once() picks a table by its number,
 * going round them in turn, so the close at the end has to release the table for a later round.
 * The sample is filled after a successful close; on an error it stays at its default value.
 */
#include "CheckoutCloseBench.h"

#include "CheckoutClose.h"
#include "OpenTable.h"
#include "OrderEntry.h"

#include "Clock.h"
#include "Options.h"

#include <QSqlQuery>

namespace bench {

namespace {

constexpr int kTables = 20;
constexpr int kLines = 20;
const QString kOperator = QStringLiteral("001");

} // namespace

CheckoutCloseBench::CheckoutCloseBench(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options)
    : m_db(db), m_clock(clock), m_options(options), m_calcOptions(zq::dinein::CheckoutOptions::from(options))
{
    m_error = prepare();
}

QString CheckoutCloseBench::prepare()
{
    // MIN over an empty table still gives a row, holding NULL, so the values are tested as well as
    // the queries.
    const auto mode = m_db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM B_XF"));
    const auto plan = m_db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM disFA"));
    if (!mode || !plan || mode->isNull() || plan->isNull())
        return QStringLiteral("no consumption mode or plan");
    m_plan = plan->toLongLong();

    zq::Transaction tx(m_db);
    // Tables of their own, idle, with the generator's consumption mode.
    for (int t = 0; t < kTables; ++t) {
        const QString code = QStringLiteral("CK%1").arg(t, 2, 10, QLatin1Char('0'));
        m_tables << code;
        // Inserted only when missing, so a second run on the same database reuses CK00 to CK19.
        if (!m_db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, fAut_ID, iType) SELECT ?, ?, ?, 1"
                                      " WHERE NOT EXISTS (SELECT 1 FROM B_CRoom WHERE R_ID = ?)"),
                       {code, QStringLiteral("结账%1").arg(t), *mode, code}))
            return m_db.lastError();
    }
    // Tables left occupied by an interrupted run are put back to the idle values; this touches
    // every table whose code begins with CK.
    if (!m_db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = '', isGroup = 0, GR_ID = ''"
                                  " WHERE R_ID LIKE 'CK%'")))
        return m_db.lastError();
    // Cash and the stored-value card.
    const auto ways = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_PayWay"));
    if (!ways)
        return m_db.lastError();
    // Existing payment ways are left as they are. once() later needs at least one card and one
    // other way among the rows.
    if (ways->toInt() == 0
        && !m_db.exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1),"
                                     " ('02', '银行卡', 1), ('05', '储值卡', 1)")))
        return m_db.lastError();
    // One member whose card never runs dry.
    m_member = QStringLiteral("BENCH-VIP");
    const auto members = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client WHERE C_ID = ?"), {m_member});
    if (!members)
        return m_db.lastError();
    // The member row and its matching money record go in together, both with 100000000, so the
    // balance and its record agree.
    if (members->toInt() == 0
        && (!m_db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP, YMoney)"
                                      " VALUES (?, '压测会员', 3, ?, 100000000)"),
                       {m_member, m_member})
            || !m_db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, MDate)"
                                         " VALUES (?, ?, '', '充值', 100000000, ?)"),
                          {m_member, m_member, m_clock.now()})))
        return m_db.lastError();
    if (!tx.commit())
        return m_db.lastError();

    // The result is read only when the query succeeded; a failed one leaves the list empty and
    // ends in the same message as too few dishes.
    QSqlQuery q = m_db.newQuery();
    if (m_db.exec(QStringLiteral("SELECT C_ID FROM B_ChuPin WHERE isXL = 0 AND isGQ = 0 AND isMertic = 0"
                                 " ORDER BY C_ID LIMIT ?"),
                  {kLines}, &q))
        while (q.next())
            m_dishCodes << q.value(0).toString();
    if (m_dishCodes.size() < kLines)
        return QStringLiteral("fewer than %1 dishes").arg(kLines);
    return QString();
}

QString CheckoutCloseBench::once(int i, Meter &meter, Sample *sample)
{
    using namespace zq::dinein;
    *sample = Sample();
    if (!m_error.isEmpty())
        return m_error;

    // Set-up: open a table and order 20 lines as the window would.
    OpenTableRequest req;
    // The second modulo keeps a negative i in range: -1 gives 19, and 23 gives 3.
    req.tableCode = m_tables.at(((i % kTables) + kTables) % kTables);
    req.seenState = zq::core::TableIdle;
    req.guests = 4;
    req.discountPlanId = int(m_plan);
    const auto opened = OpenTable::openTable(m_db, m_clock, m_options, {kOperator, QStringLiteral("bench")}, req);
    if (!opened.ok())
        return QStringLiteral("open %1: %2").arg(req.tableCode, opened.error.isEmpty() ? opened.messageId() : opened.error);
    OrderList order;
    order.billAutId = opened.billId;
    order.operatorName = kOperator;
    // The callback holds this, which outlives the local order.
    order.now = [this] { return m_clock.now(); };
    for (const QString &code : m_dishCodes) {
        const auto dish = OrderEntry::findDish(m_db, code);
        if (!dish)
            return QStringLiteral("dish %1 missing").arg(code);
        order.addDish(*dish, dish->Unit1, dish->UPrice1, dish->UPrice1);
    }
    const auto saved = OrderEntry::saveOrder(m_db, m_clock, m_options, kOperator, {opened.billId, opened.billNo},
                                             order.lines, true);
    if (!saved.ok)
        return saved.error.isEmpty() ? saved.message : saved.error;

    // Timed: what "结账" costs from the checkout window's first recalculation on.
    meter.start();
    const auto calc = CheckoutCalc::Recalculate(m_db, m_clock, m_calcOptions, opened.billNo);
    if (!calc.ok)
        return QStringLiteral("recalculate: ") + calc.error;
    QString error;
    auto rows = CheckoutClose::EnsurePaymentRows(m_db, opened.billId, &error);
    if (!rows || rows->size() < 2)
        return QStringLiteral("payment rows: ") + error;
    // Takes the first card row and the first other row; no amount is entered in further rows.
    int cash = -1, card = -1;
    for (int r = 0; r < rows->size(); ++r) {
        if (rows->at(r).isCard() && card < 0)
            card = r;
        else if (!rows->at(r).isCard() && cash < 0)
            cash = r;
    }
    if (cash < 0 || card < 0)
        return QStringLiteral("no cash or card way");
    // The total comes from the recalculation above. Cash is what the card leaves, so both add up
    // exactly: of 120 with 50 by card, 70 is cash.
    const zq::Money total = calc.totals.Total;
    const zq::Money byCard = CheckoutClose::CardAmount(zq::Money::fromInt(50), total);
    CheckoutClose::EnterAmount((*rows)[card], byCard.toPlainString(), m_member);
    CheckoutClose::EnterAmount((*rows)[cash], (total - byCard).toPlainString());

    CheckoutClose::CloseRequest close;
    close.billId = opened.billId;
    // Set after both amounts were entered, because EnterAmount works on *rows.
    close.payments = *rows;
    close.operatorId = kOperator;
    close.operatorName = QStringLiteral("bench");
    close.shiftId = 1;
    close.isClearRoom = true; // the tables are set and released inside the close
    const auto closed = CheckoutClose::Close(m_db, m_clock, close);
    // Returning here skips meter.stop(), so a failed close yields no sample.
    if (!closed.ok())
        return QStringLiteral("close: status %1 %2%3 %4")
            .arg(int(closed.status))
            .arg(closed.messageId, closed.message, closed.error);
    *sample = meter.stop();
    return QString();
}

} // namespace bench
