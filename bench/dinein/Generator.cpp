/*
 * Fills a database with generated restaurant data in five steps that Generator::run() takes in a
 * fixed order, stopping at the first failure. masterData() comes first because the bills store
 * m_xf and m_plan; closedBillShifts() then updates the rows of closedBills(), and openBills()
 * numbers its bills after them. Bill ids, dishes, prices and ways of payment are computed from
 * loop counters instead of being read back, so formulas shared by two steps must stay identical.
 * Bulk rows pass through BatchInsert, which collects them into multi-row INSERTs and must be
 * flushed before the commit. loadWorkload() stands apart and only reads.
 */
#include "Generator.h"

#include "Dates.h"
#include "Money.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlError>

#include <cstdio>

using zq::Money;

namespace bench {

namespace {

// Rows times columns gives the number of bound values in one statement: the 20 columns of the
// closed bills' lines make 20000. Raising this or adding columns moves it towards the database's
// limit on parameters.
constexpr int kRowsPerStatement = 1000;
// The default 300000 closed bills take six transactions. A failure loses only the current one;
// those already committed stay in the database.
constexpr qint64 kBillsPerTransaction = 50000;

QVariant money(Money m)
{
    return m.toDb();
}

// Takes a zero-based index and returns a one-based code padded to four digits: 0 gives "0001", 499
// gives "0500". Bill lines recompute the code with this function, so it has to match what
// masterData() stored.
QString dishCode(int i)
{
    return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

QString dishName(int i)
{
    return QStringLiteral("菜品%1").arg(i + 1);
}

// Two digits are a minimum width: index 0 gives "T01" and index 99 gives "T100", which sorts as
// text before "T11". The leading T is what loadWorkload() filters on.
QString tableCode(int t)
{
    return QStringLiteral("T%1").arg(t + 1, 2, 10, QLatin1Char('0'));
}

QString memberCode(int v)
{
    return QStringLiteral("M%1").arg(v + 1, 4, 10, QLatin1Char('0'));
}

// Price of dish i: 8.00 to 96.50 in steps of 1.50.
Money dishPrice(int i)
{
    return Money::fromInt(8) + Money::fromRaw(15000) * (i % 60);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

// m_full is created here but prepared only when the first full batch arrives, so a small insert
// never pays for the large statement. rowsPerStatement must be at least 1, since add() compares
// the count with it after adding a row.
BatchInsert::BatchInsert(zq::Db &db, const QString &table, const QStringList &columns, int rowsPerStatement)
    : m_db(db), m_table(table), m_columns(columns), m_rowsPerStatement(rowsPerStatement), m_full(db.newQuery())
{
}

// Two columns and three rows give "INSERT INTO t (a,b) VALUES (?,?),(?,?),(?,?)". Table and column
// names go into the text unquoted, so they have to be plain identifiers supplied by code.
QString BatchInsert::statement(int rows) const
{
    QString one = QStringLiteral("(");
    for (int c = 0; c < m_columns.size(); ++c)
        one += c ? QStringLiteral(",?") : QStringLiteral("?");
    one += QLatin1Char(')');
    QStringList all;
    all.reserve(rows);
    for (int r = 0; r < rows; ++r)
        all << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QLatin1Char(',')), all.join(QLatin1Char(',')));
}

// Sends everything pending as one statement. A full batch reuses m_full, while a shorter one,
// whose placeholder count differs, gets a query prepared for that size alone. After a failure the
// rows stay pending and the count stays at the limit, so a further add() would step past it
// without executing; callers must stop at the first false.
bool BatchInsert::execRows(int rows)
{
    QSqlQuery other = m_db.newQuery();
    QSqlQuery *q = &other;
    if (rows == m_rowsPerStatement) {
        if (!m_fullPrepared) {
            if (!m_full.prepare(statement(rows))) {
                m_error = m_full.lastError().text();
                return false;
            }
            m_fullPrepared = true;
        }
        q = &m_full;
    } else if (!other.prepare(statement(rows))) {
        m_error = other.lastError().text();
        return false;
    }
    // Positions run on through the rows: column c of row r is bound at r * columns + c. One row
    // with a value too few or too many would shift all those behind it, and nothing here checks
    // the length.
    for (int i = 0; i < m_pending.size(); ++i)
        q->bindValue(i, zq::Db::sqlValue(m_pending.at(i)));
    if (!q->exec()) {
        m_error = q->lastError().text();
        return false;
    }
    m_pending.clear();
    m_pendingRows = 0;
    return true;
}

// Appends the row's values to one flat list, in the order of the constructor's columns. True means
// only that the row was accepted: a database error shows up on the call that fills the batch, or
// in flush().
bool BatchInsert::add(const QVariantList &row)
{
    m_pending += row;
    if (++m_pendingRows == m_rowsPerStatement)
        return execRows(m_pendingRows);
    return true;
}

// Writes the last, partly filled batch. There is no destructor to do it, so rows still pending
// when the object goes away are lost. With nothing pending it succeeds without touching the
// database.
bool BatchInsert::flush()
{
    return m_pendingRows == 0 || execRows(m_pendingRows);
}

// Returns false so that callers can write "return fail(...)". The detail comes from
// m_db.lastError(); errors of a BatchInsert are kept in the batch itself, which is why its callers
// use error().
bool Generator::fail(const QString &what)
{
    m_error = what + QStringLiteral(": ") + m_db.lastError();
    return false;
}

// The steps commit separately, so a failed run leaves the earlier steps' rows behind. A negative
// cache_size counts in KiB, making this one 256 MiB.
bool Generator::run(QString *error)
{
    // A larger page cache while the indexes grow; back to the default afterwards.
    if (m_db.dialect().isSqlite())
        m_db.execRaw(QStringLiteral("PRAGMA cache_size=-262144"));
    // The && chain skips the remaining steps after a failure, so m_error keeps the first cause,
    // and the cache size is still put back below.
    const bool ok = masterData() && closedBills() && closedBillShifts() && openBills() && reservations();
    if (m_db.dialect().isSqlite())
        m_db.execRaw(QStringLiteral("PRAGMA cache_size=-2000"));
    if (!ok && error)
        *error = m_error;
    return ok;
}

bool Generator::masterData()
{
    zq::Transaction tx(m_db);
    // RETURNING hands back the generated id within the same statement. 0 stands for failure, both
    // of the statement and of a missing result row, so callers test the id alone.
    auto insertOne = [this](const QString &sql, const QVariantList &values) -> qint64 {
        QSqlQuery q;
        if (!m_db.exec(sql + QStringLiteral(" RETURNING Aut_ID"), values, &q) || !q.next())
            return 0;
        return q.value(0).toLongLong();
    };

    m_xf = insertOne(QStringLiteral("INSERT INTO B_XF (XWay, PerMoney, ZDXF, RoomMoney, FWL) VALUES (?, ?, ?, ?, ?)"),
                     {QStringLiteral("大厅"), money(Money::fromInt(2)), money(Money()), money(Money::fromInt(30)),
                      money(Money::fromInt(10))});
    m_plan = insertOne(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES (?, ?)"),
                       {QStringLiteral("会员九折"), money(Money::fromRaw(9000))});
    if (!m_xf || !m_plan)
        return fail(QStringLiteral("B_XF/disFA"));

    QVector<qint64> categories, departments;
    // The code ("01", "02", ...) is written to both B_ChuPinType and disFADetail, giving each
    // category its own rate under m_plan: 0.90 for an even index c, 0.85 for an odd one.
    for (int c = 0; c < m_sizes.categories; ++c) {
        const QString code = QStringLiteral("%1").arg(c + 1, 2, 10, QLatin1Char('0'));
        const qint64 id = insertOne(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?)"),
                                    {code, QStringLiteral("类别%1").arg(code)});
        if (!id)
            return fail(QStringLiteral("B_ChuPinType"));
        categories << id;
        if (!m_db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount)"
                                      " VALUES (?, ?, ?, ?, ?)"),
                       {m_plan, id, code, QStringLiteral("类别%1").arg(code),
                        money(c % 2 ? Money::fromRaw(8500) : Money::fromRaw(9000))}))
            return fail(QStringLiteral("disFADetail"));
    }
    for (int d = 0; d < m_sizes.departments; ++d) {
        const qint64 id = insertOne(
            QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint) VALUES (?, ?, ?, ?)"),
            {QString::number(d + 1), QStringLiteral("厨房%1").arg(d + 1), QStringLiteral("Kitchen%1").arg(d + 1),
             QStringLiteral("Kitchen%1B").arg(d + 1)});
        if (!id)
            return fail(QStringLiteral("B_DepartMentChuPin"));
        departments << id;
    }
    // Dishes are dealt out in turn: with 20 categories and 5 departments, i = 23 lands in category
    // index 3 and department index 3. Both counts must be above zero when there are dishes,
    // because they are divisors here. closedBills() and openBills() write i + 1 as the dish's id,
    // so they rely on B_ChuPin numbering its rows from 1 in this order.
    for (int i = 0; i < m_sizes.dishes; ++i) {
        const qint64 dep = departments.at(i % departments.size());
        const qint64 id = insertOne(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID,"
                                                   " B_DepartMentChuPinAut_ID, Unit1, UPrice1) VALUES (?, ?, ?, ?, ?, ?)"),
                                    {dishCode(i), dishName(i), categories.at(i % categories.size()), dep,
                                     QStringLiteral("份"), money(dishPrice(i))});
        if (!id)
            return fail(QStringLiteral("B_ChuPin"));
        // Every fifth dish (drinks, rice) never goes to a kitchen.
        if (i % 5 != 0
            && !m_db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName,"
                                         " MPrint) VALUES (?, ?, ?, ?, ?, ?)"),
                          {id, dishCode(i), dishName(i), dep, QStringLiteral("厨房"), QStringLiteral("格式一")}))
            return fail(QStringLiteral("B_ChuPinPrint"));
    }
    // Cash, bank card and the stored-value card: every checkout makes a payment
    // row for each.
    if (!m_db.exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1),"
                                  " ('02', '银行卡', 1), ('05', '储值卡', 1)")))
        return fail(QStringLiteral("B_PayWay"));
    // Members who pay by card: each topped up once; YMoney is set from the ledger
    // once the closed bills are in.
    for (int v = 0; v < m_sizes.members; ++v) {
        if (!m_db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, iType) VALUES (?, ?, ?, 3)"),
                       {memberCode(v), QStringLiteral("会员%1").arg(v + 1), memberCode(v)}))
            return fail(QStringLiteral("B_Client"));
        // The top-up is dated 366 days back, a day before the first closed bill, so the ledger
        // never starts with a payment. It also covers the year: a bill reaches at most 10 lines x
        // 3 x 96.50 plus 10 %, or 3184.50, and a member has 150 of them by default, under 480000
        // in all.
        if (!m_db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, M_ID, CZTT, CMoney, MDate, Operator)"
                                      " VALUES (?, ?, ?, '充值', ?, ?, '001')"),
                       {memberCode(v), memberCode(v), QStringLiteral("T%1").arg(v + 1), money(Money::fromInt(1000000)),
                        zq::dates::toDbText(m_now.addDays(-366))}))
            return fail(QStringLiteral("P_VIPMoney"));
    }
    for (int t = 0; t < m_sizes.tables; ++t) {
        if (!m_db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, fAut_ID, iType) VALUES (?, ?, ?, 1)"),
                       {tableCode(t), QStringLiteral("%1号台").arg(t + 1), m_xf}))
            return fail(QStringLiteral("B_CRoom"));
    }
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return true;
}

// Bill i (from 0) gets Aut_ID i + 1, so its lines and payment rows can name it without a query.
// This needs an XFMaster with no rows under those ids. All else about the bill also follows from
// i, which lets closedBillShifts() work out in SQL how it was paid.
bool Generator::closedBills()
{
    const qint64 n = m_sizes.closedBills;
    if (n <= 0)
        return true;
    const QDate firstDay = m_now.date().addDays(-365);
    // Rounded up so that the bills fit into 365 days: 300000 gives 822 a day, with 792 left for
    // the last. The last possible day is yesterday, which keeps today's date free for the numbers
    // of openBills().
    const qint64 perDay = (n + 364) / 365;
    // k + 1 can reach perDay, so four digits suffice up to 9999 a day; beyond that six keep the
    // numbers of equal length.
    const int counterWidth = perDay >= 10000 ? 6 : 4;

    const QStringList billCols{"Aut_ID", "BNo", "X_Date", "R_ID", "R_Name", "B_XFAut_ID", "disFAAut_ID", "OpenUser",
                               "MNum", "serverRate", "isFinish", "XFTotal", "YTotal", "Total", "GathTotal",
                               "GathRate", "GathDate", "V_ID"};
    const QStringList lineCols{"XFMasterAut_ID", "No", "B_ChuPinAut_ID", "C_ID", "C_Name", "Unit", "DYPrice",
                               "YPrice", "SPrice", "Amount", "disCount", "YTotal", "Total", "XDate", "Operator",
                               "isPrint", "PrintType", "ChuPinAmount", "NoCPAmount", "isChuPin"};
    const QStringList ledgerCols{"VIP", "CCIP", "M_ID", "CZTT", "CMoney", "XFID", "MDate", "Operator"};
    const QStringList payCols{"XFMasterAut_ID", "P_ID", "PName", "Rate", "YTotal", "PTotal", "Remark"};
    struct PayWay {
        QString id, name;
    };
    // The order matters: paidBy below is an index into this array. The ids repeat the B_PayWay
    // rows of masterData(), and loadWorkload() searches for '05'.
    const PayWay ways[] = {{QStringLiteral("01"), QStringLiteral("现金")},
                           {QStringLiteral("02"), QStringLiteral("银行卡")},
                           {QStringLiteral("05"), QStringLiteral("储值卡")}};
    QElapsedTimer timer;
    timer.start();
    qint64 done = 0;
    while (done < n) {
        zq::Transaction tx(m_db);
        if (!tx.isActive())
            return fail(QStringLiteral("begin"));
        // The batches live inside the loop, so each transaction starts with empty ones. Lines fill
        // their batch after 100 bills at ten lines each, but bills only after 1000, so lines reach
        // the database before their bill; a foreign key checked at once would refuse them.
        BatchInsert bills(m_db, QStringLiteral("XFMaster"), billCols, kRowsPerStatement);
        BatchInsert lines(m_db, QStringLiteral("XFDetail"), lineCols, kRowsPerStatement);
        BatchInsert pays(m_db, QStringLiteral("XFPayList"), payCols, kRowsPerStatement);
        BatchInsert ledger(m_db, QStringLiteral("P_VIPMoney"), ledgerCols, kRowsPerStatement);
        const qint64 end = qMin(n, done + kBillsPerTransaction);
        for (qint64 i = done; i < end; ++i) {
            // With 822 a day, i = 1000 is day 1, k = 178, opened 9354 seconds after 10:00, at
            // 12:35:54. As k stays below perDay, the offset stays under 12 hours and QTime does
            // not wrap past midnight.
            const qint64 day = i / perDay;
            const qint64 k = i % perDay;
            const QDateTime opened(firstDay.addDays(day), QTime(10, 0).addSecs(int(k * 12 * 3600 / perDay)));
            const QString bno = QStringLiteral("XF") + opened.date().toString(QStringLiteral("yyMMdd"))
                + QStringLiteral("%1").arg(k + 1, counterWidth, 10, QLatin1Char('0'));
            const int table = int(i % m_sizes.tables);
            const QString openedText = zq::dates::toDbText(opened);
            Money sum;
            for (int j = 0; j < m_sizes.linesPerClosedBill; ++j) {
                // Multipliers 7 and 13 spread the dishes; with 500 dishes the ten lines of a bill
                // are all different. For i = 100, j = 3 this gives 739 % 500 = 239, a price of
                // 96.50, a quantity of 2 and a line total of 193.00.
                const int dish = int((i * 7 + j * 13) % m_sizes.dishes);
                const Money price = dishPrice(dish);
                const Money qty = Money::fromInt(1 + (i + j) % 3);
                const Money lineTotal = price.mul(qty);
                sum += lineTotal;
                if (!lines.add({i + 1, j + 1, dish + 1, dishCode(dish), dishName(dish), QStringLiteral("份"),
                                money(price), money(price), money(price), money(qty), money(Money::fromInt(1)),
                                money(lineTotal), money(lineTotal), openedText, QStringLiteral("001"), 1, 3,
                                money(qty), money(Money()), 1})) {
                    m_error = QStringLiteral("XFDetail: ") + lines.error();
                    return false;
                }
            }
            // Adds the 10 % that is also stored as serverRate: a sum of 500.00 becomes 550.00.
            // XFTotal and YTotal keep the sum, Total and GathTotal the higher figure.
            const Money total = sum + sum.mul(Money::fromRaw(1000));
            // One bill in ten is a member's, paid from his stored value.
            const bool byCard = m_sizes.members > 0 && i % 10 == 5;
            // Dividing by 10 first matters: i always ends in 5 here, so i % 200 would reach only
            // 20 of 200 members. This way bills 5, 15, 25 go to members 0, 1, 2 and so on.
            const QString member = byCard ? memberCode(int((i / 10) % m_sizes.members)) : QString();
            if (!bills.add({i + 1, bno, openedText, tableCode(table), QStringLiteral("%1号台").arg(table + 1), m_xf,
                            m_plan, QStringLiteral("001"), 4, money(Money::fromInt(10)), 1, money(sum), money(total),
                            money(total), money(total), money(Money::fromInt(100)),
                            zq::dates::toDbText(opened.addSecs(5400)), member})) {
                m_error = QStringLiteral("XFMaster: ") + bills.error();
                return false;
            }
            // A row per way, as the checkout leaves them: one in four paid by bank card, the rest in cash.
            const int paidBy = byCard ? 2 : i % 4 == 3 ? 1 : 0;
            // The member card wins where both rules apply: i = 15 satisfies i % 10 == 5 and i % 4
            // == 3. The two ways not used get rows with zero amounts, so queries for a way must
            // also test the amount.
            for (int p = 0; p < 3; ++p) {
                const Money paid = p == paidBy ? total : Money();
                if (!pays.add({i + 1, ways[p].id, ways[p].name, money(Money::fromInt(1)), money(paid), money(paid),
                               p == paidBy ? member : QString()})) {
                    m_error = QStringLiteral("XFPayList: ") + pays.error();
                    return false;
                }
            }
            // Payments enter the ledger as negative amounts, so a plain SUM over top-ups and
            // payments gives the balance. The time is the bill's own GathDate, 90 minutes after
            // opening.
            if (byCard
                && !ledger.add({member, member, bno + QStringLiteral("-1"), QStringLiteral("消费"), money(-total), bno,
                                zq::dates::toDbText(opened.addSecs(5400)), QStringLiteral("001")})) {
                m_error = QStringLiteral("P_VIPMoney: ") + ledger.error();
                return false;
            }
        }
        // These must come before the commit, otherwise the rest of each batch would be missing
        // from this transaction. With the default sizes each batch ends exactly full and the
        // flushes have nothing to do.
        if (!bills.flush()) {
            m_error = QStringLiteral("XFMaster: ") + bills.error();
            return false;
        }
        if (!lines.flush()) {
            m_error = QStringLiteral("XFDetail: ") + lines.error();
            return false;
        }
        if (!pays.flush()) {
            m_error = QStringLiteral("XFPayList: ") + pays.error();
            return false;
        }
        if (!ledger.flush()) {
            m_error = QStringLiteral("P_VIPMoney: ") + ledger.error();
            return false;
        }
        if (!tx.commit())
            return fail(QStringLiteral("commit"));
        done = end;
        progress(QStringLiteral("  %1 / %2 bills, %3 s").arg(done).arg(n).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    }
    // Runs once, after the last batch, so the sum sees the top-up and all the card payments.
    if (!m_db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney"
                                  " WHERE VIP = B_Client.C_ID)")))
        return fail(QStringLiteral("B_Client"));
    return true;
}

// The cash office of the closed bills, after they went in: three cashier shifts
// a day (S_PosClass, one cashier each) whose bills carry their ClassID and
// cashier; one cash bill in seven paid with 5 over and given change, one in
// fifty leaving 3 as a tip. Derived from the bill numbers alone; the bills'
// totals, lines and what each way received stay as closedBills() made them.
bool Generator::closedBillShifts()
{
    // firstDay and perDay must be computed exactly as in closedBills(), because the SQL below
    // recovers the day and position of a bill from its id. days is n / perDay rounded up: 365 for
    // 300000 bills at 822 a day.
    const qint64 n = m_sizes.closedBills;
    if (n <= 0)
        return true;
    const QDate firstDay = m_now.date().addDays(-365);
    const qint64 perDay = (n + 364) / 365;
    const qint64 days = (n + perDay - 1) / perDay;
    constexpr int kShifts = 3;
    zq::Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // Bill k of a day is opened at 10:00 + k x 12 h / perDay and paid 90 minutes
    // later; shift s takes the bills opened in its four hours.
    BatchInsert shifts(m_db, QStringLiteral("S_PosClass"),
                       {"Aut_ID", "U_ID", "UName", "ClassName", "PosID", "BDate", "EDate", "InMoney", "BeginDate",
                        "EndDate", "isFinish"},
                       kRowsPerStatement);
    for (qint64 d = 0; d < days; ++d) {
        for (int s = 0; s < kShifts; ++s) {
            // Shifts begin at 10:00, 14:00 and 18:00 and last 5.5 hours, overlapping by 90
            // minutes: a bill opened at 13:59 is paid at 15:29 and still belongs to the first. The
            // last ends at 23:30, on the same day.
            const QDateTime begin(firstDay.addDays(d), QTime(10 + 4 * s, 0));
            const QDateTime end = begin.addSecs(4 * 3600 + 5400);
            const QString beginText = zq::dates::toDbText(begin), endText = zq::dates::toDbText(end);
            // The id is computed so that the UPDATE below can reach it by arithmetic: day 2, shift
            // 1 is 2 * 3 + 1 + 1 = 8.
            if (!shifts.add({d * kShifts + s + 1, s + 1, QStringLiteral("收银员%1").arg(s + 1),
                             QStringLiteral("班次%1").arg(s + 1), QStringLiteral("POS1"), beginText, endText,
                             money(Money::fromInt(500)), beginText, endText, 1})) {
                m_error = QStringLiteral("S_PosClass: ") + shifts.error();
                return false;
            }
        }
    }
    if (!shifts.flush()) {
        m_error = QStringLiteral("S_PosClass: ") + shifts.error();
        return false;
    }
    // i = Aut_ID - 1 as closedBills() numbered them; cash bills are those not
    // paid by member card (i % 10 = 5) or bank card (i % 4 = 3).
    const QString i = QStringLiteral("(Aut_ID - 1)");
    // These fragments write the SQL modulo sign doubled; sql() turns it into a single one, so
    // every statement built from them has to pass through it.
    const QString cash = QStringLiteral("%1 %% 10 <> 5 AND %1 %% 4 <> 3").arg(i);
    // i = 1 qualifies: it is neither a member nor a bank card bill, and 1 % 7 = 1.
    const QString change = cash + QStringLiteral(" AND %1 %% 7 = 1").arg(i);
    // Excluding i % 7 = 1 keeps tips and change apart, so no bill is updated twice. i = 57 counts
    // as change because 57 % 7 = 1, while i = 157 is a tip.
    const QString tip = cash + QStringLiteral(" AND %1 %% 7 <> 1 AND %1 %% 50 = 7").arg(i);
    // The SQL twin of d * kShifts + s + 1, in integer division. For i = 1000 and 822 a day: day 1,
    // k = 178, 178 * 3 / 822 = 0, so shift id 4. k = 274 is the first with 1 and is opened at
    // exactly 14:00. Multiplying before dividing is essential, as k / 822 alone would be 0
    // throughout.
    const QString shift = QStringLiteral("((%1 / %2) * %3 + (%1 %% %2) * %3 / %2 + 1)").arg(i).arg(perDay).arg(kShifts);
    // The shift within the day, 1 to 3. It matches the U_ID written above and the number in the
    // cashier's name.
    const QString shiftNo = QStringLiteral("(((%1 %% %2) * %3 / %2) + 1)").arg(i).arg(perDay).arg(kShifts);
    const QString sqlMod = QStringLiteral("%%");
    auto sql = [&](QString text) { return text.replace(sqlMod, QStringLiteral("%")); };
    // Limits the updates to the bills of closedBills().
    const QString bills = QStringLiteral(" WHERE Aut_ID <= %1").arg(n);
    if (!m_db.exec(sql(QStringLiteral("UPDATE XFMaster SET ClassID = %1, GathUID = CAST(%2 AS VARCHAR(20)),"
                                      " GathName = '收银员' || CAST(%2 AS VARCHAR(20))")
                           .arg(shift, shiftNo)
                       + bills)))
        return fail(QStringLiteral("XFMaster ClassID"));
    // GathTotal becomes what was handed over and Return the part above Total: a bill of 550.00
    // with change shows 555.00 and 5. Tips look the same with 3, and iGathType = 2 tells them
    // apart.
    if (!m_db.exec(sql(QStringLiteral("UPDATE XFMaster SET GathTotal = Total + 5, Return = 5") + bills
                       + QStringLiteral(" AND ") + change))
        || !m_db.exec(sql(QStringLiteral("UPDATE XFMaster SET GathTotal = Total + 3, Return = 3, iGathType = 2") + bills
                          + QStringLiteral(" AND ") + tip)))
        return fail(QStringLiteral("XFMaster change"));
    // Payment rows refer to the bill by XFMasterAut_ID, so the same conditions are reused with the
    // column swapped. The text replaced is exactly the one in i, which must not be written
    // differently in the fragments.
    const QString payI = QStringLiteral("(XFMasterAut_ID - 1)");
    QString payChange = change, payTip = tip;
    payChange.replace(i, payI);
    payTip.replace(i, payI);
    // Raises the cash row by the same amount, so that a bill's payment rows still add up to its
    // GathTotal. It adds to the stored value, so running it twice would count the amount twice.
    if (!m_db.exec(sql(QStringLiteral("UPDATE XFPayList SET YTotal = YTotal + 5, PTotal = PTotal + 5 WHERE P_ID = '01'"
                                      " AND XFMasterAut_ID <= %1 AND ")
                           .arg(n)
                       + payChange))
        || !m_db.exec(sql(QStringLiteral("UPDATE XFPayList SET YTotal = YTotal + 3, PTotal = PTotal + 3 WHERE P_ID = '01'"
                                         " AND XFMasterAut_ID <= %1 AND ")
                              .arg(n)
                          + payTip)))
        return fail(QStringLiteral("XFPayList change"));
    // Comes after the change and tip updates and subtracts Return, so a shift's figure equals the
    // Totals of its bills. closedBills() does not write Return, so this relies on the column's
    // default being a number: a NULL would drop the bill from the sum.
    if (!m_db.exec(QStringLiteral("UPDATE S_PosClass SET GathTotal = (SELECT SUM(GathTotal - Return) FROM XFMaster"
                                  " WHERE ClassID = S_PosClass.Aut_ID)")))
        return fail(QStringLiteral("S_PosClass GathTotal"));
    // The shifts were given explicit ids, which do not advance a PostgreSQL sequence; without this
    // its next generated id would collide with one of them.
    if (m_db.dialect().isPostgres()
        && !m_db.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('s_posclass', 'aut_id'),"
                                       " (SELECT MAX(Aut_ID) FROM S_PosClass))")))
        return fail(QStringLiteral("setval"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    progress(QStringLiteral("  %1 cashier shifts").arg(days * kShifts));
    return true;
}

// Gives each table one unfinished bill, opened 90 minutes before m_now, and marks the table as
// holding it. Ids continue after the closed bills, so XFMaster must have no other rows in that
// range.
bool Generator::openBills()
{
    zq::Transaction tx(m_db);
    const qint64 firstId = m_sizes.closedBills + 1;
    const QDateTime opened = m_now.addSecs(-90 * 60);
    const QString openedText = zq::dates::toDbText(opened);
    BatchInsert lines(m_db, QStringLiteral("XFDetail"),
                      {"XFMasterAut_ID", "No", "B_ChuPinAut_ID", "C_ID", "C_Name", "Unit", "DYPrice", "YPrice",
                       "SPrice", "Amount", "SongAmount", "TuiAmount", "disCount", "AddPrice", "JPrice", "XDate",
                       "Operator", "isPrint", "PrintType"},
                      kRowsPerStatement);
    for (int t = 0; t < m_sizes.tables; ++t) {
        const qint64 id = firstId + t;
        // Today's date followed by 9 and three digits, so the first table's number ends in 9001.
        // Closed bills end with yesterday, so the two series share no date.
        const QString bno = QStringLiteral("XF") + m_now.date().toString(QStringLiteral("yyMMdd"))
            + QStringLiteral("9%1").arg(t + 1, 3, 10, QLatin1Char('0'));
        if (!m_db.exec(QStringLiteral("INSERT INTO XFMaster (Aut_ID, BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID,"
                                      " OpenUser, MNum, serverRate, isFinish) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 4, ?, 0)"),
                       {id, bno, openedText, tableCode(t), QStringLiteral("%1号台").arg(t + 1), m_xf, m_plan,
                        QStringLiteral("001"), money(Money::fromInt(10))}))
            return fail(QStringLiteral("XFMaster"));
        // The table row stores the same number as the bill, and its iType goes from the 1 of
        // masterData() to 4; both changes commit together with the bill.
        if (!m_db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 4, BNo = ? WHERE R_ID = ?"), {bno, tableCode(t)}))
            return fail(QStringLiteral("B_CRoom"));
        for (int j = 0; j < m_sizes.openLinesPerBill; ++j) {
            // For t = 3, j = 2 this is 51 + 22 = 73, priced at 27.50. With 500 dishes the 20 lines
            // of a bill are all different.
            const int dish = (t * 17 + j * 11) % m_sizes.dishes;
            const Money price = dishPrice(dish);
            // Each line has quantity 3. AddPrice is 2 on every fourth line and JPrice 3 on every
            // fifth, so by default five and four lines of a bill carry them, and the first line
            // carries both.
            if (!lines.add({id, j + 1, dish + 1, dishCode(dish), dishName(dish), QStringLiteral("份"), money(price),
                            money(price), money(price), money(Money::fromInt(3)), money(Money()), money(Money()),
                            money(Money::fromInt(1)), money(j % 4 == 0 ? Money::fromInt(2) : Money()),
                            money(j % 5 == 0 ? Money::fromInt(3) : Money()), openedText, QStringLiteral("001"), 1,
                            3})) {
                m_error = QStringLiteral("XFDetail: ") + lines.error();
                return false;
            }
        }
    }
    if (!lines.flush()) {
        m_error = QStringLiteral("XFDetail: ") + lines.error();
        return false;
    }
    // Explicit identities: move PostgreSQL's sequence past them.
    if (m_db.dialect().isPostgres()
        && !m_db.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('xfmaster', 'aut_id'),"
                                       " (SELECT MAX(Aut_ID) FROM XFMaster))")))
        return fail(QStringLiteral("setval"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return true;
}

// Results are appended to w, so pass an empty one. error may be null. The ordering in the queries
// gives the same lists for the same data.
bool Generator::loadWorkload(zq::Db &db, Workload &w, QString *error)
{
    QSqlQuery q;
    auto failed = [&](const char *what) {
        if (error)
            *error = QLatin1String(what) + QStringLiteral(": ") + db.lastError();
        return false;
    };
    // The dining room of the open bills (T01...), not the reservations' rooms (R001...).
    if (!db.exec(QStringLiteral("SELECT R_ID FROM B_CRoom WHERE R_ID LIKE 'T%' ORDER BY R_ID"), {}, &q))
        return failed("B_CRoom");
    while (q.next())
        w.tableCodes << q.value(0).toString();
    // Those of the dining room only: the opening routine leaves its bills open
    // on tables of its own, which a reused database still holds.
    if (!db.exec(QStringLiteral("SELECT BNo FROM XFMaster WHERE isFinish = 0 AND R_ID LIKE 'T%' ORDER BY Aut_ID"), {}, &q))
        return failed("XFMaster");
    while (q.next())
        w.openBills << q.value(0).toString();
    // The lists of dishes and print rows are matched with IN, so a line appears once however many
    // print rows its dish has. By default 16 of the 20 lines of a bill qualify, since dishes whose
    // index divides by five have none: 960 lines for 60 tables.
    if (!db.exec(QStringLiteral("SELECT D.Aut_ID FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                                " WHERE M.isFinish = 0 AND D.B_ChuPinAut_ID IN (SELECT B_ChuPinAut_ID FROM B_ChuPinPrint)"
                                " ORDER BY D.Aut_ID"),
                 {}, &q))
        return failed("XFDetail");
    while (q.next())
        w.changeLines << q.value(0).toLongLong();
    // Newest first; by the payment rows' member code (the bill's V_ID has no index).
    if (!db.exec(QStringLiteral("SELECT M.BNo FROM XFMaster M WHERE M.isFinish = 1 AND M.Aut_ID IN"
                                " (SELECT XFMasterAut_ID FROM XFPayList WHERE P_ID = '05' AND PTotal > 0)"
                                " ORDER BY M.Aut_ID DESC LIMIT 2000"),
                 {}, &q))
        return failed("XFPayList");
    // The condition PTotal > 0 does the selecting here, because every closed bill has a '05' row,
    // with zero unless a member's card paid.
    while (q.next())
        w.cardBills << q.value(0).toString();
    // cardBills may be empty: a database generated with no members has no such bills and is still
    // usable.
    if (w.tableCodes.isEmpty() || w.openBills.isEmpty() || w.changeLines.isEmpty()) {
        if (error)
            *error = QStringLiteral("the database holds no workload (generate it first)");
        return false;
    }
    return true;
}

// A year of reservations as a restaurant sees them: most finished (their
// guests came), some lapsed or cancelled, deposits on four in ten (some counting
// toward the bill, a few refunded with their refund rows); today's later ones
// still waiting, dueToday of them within the sweep's two hours.
bool Generator::reservations()
{
    progress(QStringLiteral("reservations..."));
    zq::Transaction tx(m_db);
    for (int t = 0; t < m_sizes.reservationTables; ++t)
        if (!m_db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType) VALUES (?, ?, 1)"),
                       {QStringLiteral("R%1").arg(t + 1, 3, 10, QLatin1Char('0')), QStringLiteral("包厢%1").arg(t + 1)}))
            return fail(QStringLiteral("reservation tables"));
    // New ids continue after those already in C_Order, or start at 1 in an empty table, so this
    // step does not need the table to itself.
    const qint64 first = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(Aut_ID), 0) FROM C_Order")).value_or(0).toLongLong();
    const QStringList orderCols{QStringLiteral("Aut_ID"), QStringLiteral("CNo"),    QStringLiteral("CType"),
                                QStringLiteral("CName"),  QStringLiteral("Tel"),    QStringLiteral("MNum"),
                                QStringLiteral("RNum"),   QStringLiteral("ODate"),  QStringLiteral("DDate"),
                                QStringLiteral("DPay"),   QStringLiteral("Status"), QStringLiteral("isFinish"),
                                QStringLiteral("BNo"),    QStringLiteral("isPayGath"), QStringLiteral("isReturn"),
                                QStringLiteral("IOType"), QStringLiteral("CBNo"),   QStringLiteral("operator")};
    // Smaller batches than for the bills: 50 rows of 18 columns make 900 values, and 250 rows of 3
    // columns in C_OrderRoom make 750.
    BatchInsert orders(m_db, QStringLiteral("C_Order"), orderCols, kRowsPerStatement / 20);
    BatchInsert rooms(m_db, QStringLiteral("C_OrderRoom"),
                      {QStringLiteral("C_OrderAut_ID"), QStringLiteral("R_ID"), QStringLiteral("R_Name")},
                      kRowsPerStatement / 4);
    const QDate today = m_now.date();
    qint64 id = first;
    int tableCursor = 0;
    // A fixed seed makes each run draw the same numbers. The draws form one sequence, so an added,
    // removed or reordered rnd() call changes all reservations after it.
    quint32 seed = 20261215;
    // A linear congruential generator on unsigned arithmetic, where overflow wraps by definition.
    // The low 8 bits are shifted out because they repeat after short periods. n must be above
    // zero.
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    auto addOrder = [&](const QVariantList &row) { return orders.add(row); };
    // Runs from the oldest day to today, so ids rise with the reservation's day.
    for (int d = m_sizes.reservationDays - 1; d >= 0; --d) {
        const QDate day = today.addDays(-d);
        const bool isToday = d == 0;
        for (int k = 0; k < m_sizes.reservationsPerDay; ++k) {
            ++id;
            const QString cno = QStringLiteral("YD%1%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(k + 1, 4, 10,
                                                                                                          QLatin1Char('0'));
            // Today: the first dueToday arrive within two hours from now, the
            // rest later in the evening; other days from 11:00 to 21:00.
            QDateTime arrival;
            // With 36 due, they arrive 200 seconds apart, from m_now to 7000 seconds later, inside
            // the 7200. The rest of 100 follow a minute apart, from 3 h 36 min to 4 h 39 min after
            // m_now.
            const bool due = isToday && k < m_sizes.dueToday;
            if (due)
                arrival = m_now.addSecs(qint64(k) * 7200 / qMax(1, m_sizes.dueToday));
            else if (isToday)
                arrival = m_now.addSecs(3 * 3600 + k * 60);
            else
                arrival = QDateTime(day, QTime(11, 0)).addSecs(qint64(rnd(600)) * 60);
            int status = 0, finished = 0;
            QString bill = QStringLiteral("");
            if (!isToday) {
                // Fates 0 to 6 finish with status 1, 7 and 8 get status 3, and 9 gets status 2:
                // 70, 20 and 10 %. Today's reservations skip this draw and keep status 0.
                const int fate = rnd(10);
                if (fate < 7) {
                    status = 1;
                    finished = 1;
                    // The number is composed, not looked up in XFMaster, so it must not be taken
                    // as proof that such a bill exists.
                    bill = QStringLiteral("XF%1%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(k + 1, 4, 10,
                                                                                                   QLatin1Char('0'));
                } else {
                    status = fate < 9 ? 3 : 2;
                }
            }
            const bool deposit = rnd(10) < 4;
            // Deposits are whole hundreds from 100 to 1000. The && operators below make the
            // outcomes exclusive: a deposit counted toward the bill is not refunded, nor is that
            // of a finished reservation.
            const Money dpay = deposit ? Money::fromInt(100 * (1 + rnd(10))) : Money();
            const bool payGath = deposit && rnd(10) < 3;
            const bool refunded = deposit && !payGath && !finished && rnd(10) < 3;
            const QDateTime entered = arrival.addDays(-1 - rnd(7));
            // IOType is bound as a NULL of type int here, while a refund row gets -1. The guest's
            // name includes the id, which the refund row rebuilds as id - 1.
            if (!addOrder({id, cno, QStringLiteral("订台"), QStringLiteral("客人%1").arg(id), QStringLiteral("1380000%1").arg(id % 10000, 4, 10, QLatin1Char('0')),
                           4 + rnd(12), 1, zq::dates::toDb(entered), zq::dates::toDb(arrival), money(dpay), status,
                           finished, bill, payGath ? 1 : 0, refunded ? 1 : 0, QVariant(QMetaType::fromType<int>()),
                           QString(""), QStringLiteral("bench")}))
                return fail(QStringLiteral("C_Order: ") + orders.error());
            const int tables = 1 + rnd(3);
            for (int t = 0; t < tables; ++t) {
                // Due reservations take tables in turn and the others at random. With the
                // defaults, 36 of them at three tables each need at most 108 of 120, so no two due
                // ones share a table.
                const int table = (due ? tableCursor++ : rnd(m_sizes.reservationTables)) % m_sizes.reservationTables;
                const QString code = QStringLiteral("R%1").arg(table + 1, 3, 10, QLatin1Char('0'));
                if (!rooms.add({id, code, code}))
                    return fail(QStringLiteral("C_OrderRoom: ") + rooms.error());
            }
            // A refund is a C_Order row of its own with the next id. Its number swaps the YD
            // prefix for TD, and CBNo points back to the reservation. It is dated noon of the day
            // after entry, never later than the day of arrival, as entry lies at least a day
            // before that.
            if (refunded) {
                ++id;
                if (!addOrder({id, QStringLiteral("TD%1").arg(cno.mid(2)), QStringLiteral("退订"), QStringLiteral("客人%1").arg(id - 1),
                               QString(""), 0, 0, zq::dates::toDb(entered.addDays(1)),
                               zq::dates::toDb(QDateTime(entered.date().addDays(1), QTime(12, 0))), money(dpay), 0, 0,
                               QString(""), 0, 1, -1, cno, QStringLiteral("bench")}))
                    return fail(QStringLiteral("refund row: ") + orders.error());
            }
        }
    }
    // Both batches have to be emptied before the commit. If the orders fail, the rooms are not
    // attempted, and the message joins both errors, of which one is then empty.
    if (!orders.flush() || !rooms.flush())
        return fail(QStringLiteral("reservations: ") + orders.error() + rooms.error());
    // PostgreSQL's identity continues after the rows given their own ids.
    if (m_db.dialect().isPostgres()
        && !m_db.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('c_order', 'aut_id'), ?)"), {id}))
        return fail(QStringLiteral("C_Order identity"));
    if (!tx.commit())
        return fail(QStringLiteral("reservations commit"));
    return true;
}

} // namespace bench
