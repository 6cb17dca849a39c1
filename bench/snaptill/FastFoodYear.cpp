/*
 * Generates a reproducible year of till data and reads back what the timing loops need. fillYear
 * commits the master data first, then writes the bills in rounds of one transaction each, and
 * finally derives the members' balances from the ledger. Everything in a bill follows from its
 * index by arithmetic, so equal sizes and an equal start time give equal rows. The bill rows refer
 * to dishes by computed ids, which relies on empty tables that number their rows from 1.
 * loadWorkload depends only on the stored rows, so it also works without a fill in the same
 * process.
 */
#include "FastFoodYear.h"

#include "Dates.h"
#include "Generator.h"
#include "Money.h"

#include <QSqlQuery>
#include <QVariant>

#include <cstdio>

namespace snaptill {

using zq::Money;

namespace {

constexpr int kRowsPerStatement = 1000;
// At five lines a bill, a full round holds 250,000 line rows and 200,000 payment rows; 500,000
// bills take ten rounds.
constexpr qint64 kBillsPerTransaction = 50000;
// Every member starts with this much on his card: the bench's card payments
// never run short.
const Money kOpening = Money::fromInt(1000000);

QVariant money(Money m)
{
    return m.toDb();
}

// Used for both the dish's master price and its bill lines, so the two agree. Raw units are
// ten-thousandths: i = 13 gives 50000 + 65000 = 115000, which is 11.50; i = 70 starts again at
// 5.00.
Money dishPrice(int i)
{
    // 5.00 to 39.50 in steps of 0.50.
    return Money::fromRaw(50000 + qint64(i % 70) * 5000);
}

} // namespace

// Index 0 gives F0001. The zero padding keeps text order equal to index order up to F9999.
QString dishCode(int i)
{
    return QStringLiteral("F%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

QString memberCode(int i)
{
    return QStringLiteral("M%1").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// Expects empty tables with the schema in place. Rounds already committed stay in the database
// when a later one fails.
bool fillYear(zq::Db &db, const Year &year, const QDateTime &now, QString *error)
{
    // Returns false so that a caller can report and leave in one statement. Without a reason of
    // its own, or with an empty one, it takes the connection's last error.
    auto fail = [&](const QString &what, const QString &why = QString()) {
        *error = what + QStringLiteral(": ") + (why.isEmpty() ? db.lastError() : why);
        return false;
    };
    // A negative cache_size counts KiB, so this is 256 MiB for the filling; it is set back before
    // the timing.
    if (db.dialect().isSqlite())
        db.execRaw(QStringLiteral("PRAGMA cache_size=-262144"));

    // Master data: one counter kitchen, ten categories, the dishes (every
    // tenth of the first fifty sold in a limited number), their print
    // strategies, the payment ways and the members.
    {
        zq::Transaction tx(db);
        if (!tx.isActive())
            return fail(QStringLiteral("begin"));
        if (!db.exec(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint) VALUES ('K1', '快餐档口', 'PDF')")))
            return fail(QStringLiteral("B_DepartMentChuPin"));
        // In a fresh table these rows get the ids 1 to 10, which the dishes below refer to as 1 +
        // i % 10.
        for (int c = 0; c < 10; ++c) {
            if (!db.exec(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, CBOrder) VALUES (?, ?, ?)"),
                         {QStringLiteral("K%1").arg(c), QStringLiteral("快餐类%1").arg(c + 1), c}))
                return fail(QStringLiteral("B_ChuPinType"));
        }
        bench::BatchInsert dishes(db, QStringLiteral("B_ChuPin"),
                                  {"C_ID", "C_Name", "JianPin", "B_ChuPinTypeAut_ID", "B_DepartMentChuPinAut_ID", "Unit1",
                                   "UPrice1", "Price", "isTillbay", "isXL", "XlAmount"},
                                  kRowsPerStatement);
        // Dish i must end up with id i + 1, because the bill lines store that number without
        // looking it up. The limited dishes are F0010, F0020, F0030, F0040 and F0050, so a year of
        // fewer than ten dishes has none and loadWorkload rejects it.
        for (int i = 0; i < year.dishes; ++i) {
            const bool limited = i < 50 && i % 10 == 9;
            if (!dishes.add({dishCode(i), QStringLiteral("快餐%1").arg(i + 1), QStringLiteral("KC%1").arg(i + 1),
                             1 + i % 10, 1, QStringLiteral("份"), money(dishPrice(i)), money(dishPrice(i)), 1,
                             limited ? 1 : 0, limited ? money(Money::fromInt(100000000)) : money(Money())}))
                return fail(QStringLiteral("B_ChuPin"), dishes.error());
        }
        // Must come before the next statement, which selects from B_ChuPin and would miss rows
        // still waiting in the batch.
        if (!dishes.flush())
            return fail(QStringLiteral("B_ChuPin"), dishes.error());
        if (!db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MPrint)"
                                    " SELECT Aut_ID, C_ID, C_Name, B_DepartMentChuPinAut_ID, '快餐档口', '格式一'"
                                    " FROM B_ChuPin")))
            return fail(QStringLiteral("B_ChuPinPrint"));
        if (!db.exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1),"
                                    " ('02', '储值卡', 1), ('03', '微信', 1), ('04', '支付宝', 1)")))
            return fail(QStringLiteral("B_PayWay"));
        bench::BatchInsert clients(db, QStringLiteral("B_Client"), {"C_ID", "C_Name", "iType", "CCIP", "YMoney"},
                                   kRowsPerStatement);
        bench::BatchInsert openings(db, QStringLiteral("P_VIPMoney"),
                                    {"VIP", "CCIP", "M_ID", "CZTT", "CMoney", "XFID", "MDate", "Operator"},
                                    kRowsPerStatement);
        // One day before the first bill, so each opening entry precedes the member's purchases.
        const QString opened = zq::dates::toDbText(now.addDays(-366));
        for (int i = 0; i < year.members; ++i) {
            const QString code = memberCode(i);
            if (!clients.add({code, QStringLiteral("会员%1").arg(i + 1), 3, code, money(kOpening)})
                || !openings.add({code, code, code, QStringLiteral("制卡面值"), money(kOpening), code, opened,
                                  QStringLiteral("bench")}))
                return fail(QStringLiteral("B_Client"), clients.error() + openings.error());
        }
        if (!clients.flush() || !openings.flush())
            return fail(QStringLiteral("B_Client"), clients.error() + openings.error());
        if (!tx.commit())
            return fail(QStringLiteral("commit"));
    }

    // The year: bills of five lines, a row per way, one bill in ten paid from a card.
    const QDate firstDay = now.date().addDays(-365);
    // Rounded up so that the bills fit into 365 days: 500,000 give 1,370 a day, and the last bill
    // falls on day 364, the day before now. The lower bound of 1 keeps the divisions below valid.
    const qint64 perDay = qMax<qint64>(1, (year.bills + 364) / 365);
    const QStringList billCols{"Aut_ID", "BNo", "X_Date", "R_ID", "R_Name", "X_ID", "isFinish", "YTotal", "Total",
                               "XFTotal", "GathTotal", "GathRate", "Return", "GathDate", "GathUID", "GathName", "V_ID"};
    const QStringList lineCols{"XFMasterAut_ID", "No", "B_ChuPinAut_ID", "C_ID", "C_Name", "Unit", "DYPrice", "YPrice",
                               "SPrice", "Amount", "disCount", "YTotal", "Total", "TypeName", "XDate", "Operator",
                               "isPrint", "PrintType"};
    const QStringList payCols{"XFMasterAut_ID", "P_ID", "PName", "Rate", "YTotal", "PTotal", "Remark"};
    const QStringList ledgerCols{"VIP", "CCIP", "M_ID", "CZTT", "CMoney", "XFID", "MDate", "Operator"};
    // Same codes and names as the B_PayWay rows; paidBy below is an index into this table.
    const char *ways[][2] = {{"01", "现金"}, {"02", "储值卡"}, {"03", "微信"}, {"04", "支付宝"}};
    qint64 done = 0;
    while (done < year.bills) {
        zq::Transaction tx(db);
        if (!tx.isActive())
            return fail(QStringLiteral("begin"));
        bench::BatchInsert bills(db, QStringLiteral("XFMaster"), billCols, kRowsPerStatement);
        bench::BatchInsert lines(db, QStringLiteral("XFDetail"), lineCols, kRowsPerStatement);
        bench::BatchInsert pays(db, QStringLiteral("XFPayList"), payCols, kRowsPerStatement);
        bench::BatchInsert ledger(db, QStringLiteral("P_VIPMoney"), ledgerCols, kRowsPerStatement);
        const qint64 end = qMin(year.bills, done + kBillsPerTransaction);
        for (qint64 i = done; i < end; ++i) {
            // k is the bill's place in its day and spreads the bills over 13 hours from 9:00. With
            // 1,370 a day, k = 1369 gives 46,765 seconds, or 21:59:25, so a bill never runs into
            // the next day.
            const qint64 day = i / perDay, k = i % perDay;
            const QDateTime when(firstDay.addDays(day), QTime(9, 0).addSecs(int(k * 13 * 3600 / perDay)));
            const QString whenText = zq::dates::toDbText(when);
            // The counter restarts each day and the date keeps the numbers apart: the first bill
            // of 1 June 2025 is KC25060100001.
            const QString bno = QStringLiteral("KC") + when.date().toString(QStringLiteral("yyMMdd"))
                + QStringLiteral("%1").arg(k + 1, 5, 10, QLatin1Char('0'));
            Money sum;
            for (int j = 0; j < year.linesPerBill; ++j) {
                // Needs at least one dish. With 300 dishes, bill 0 takes the indexes 0, 13, 26, 39
                // and 52, in the quantities 1, 2, 1, 2, 1, which adds up to 126.00.
                const int dish = int((i * 7 + j * 13) % year.dishes);
                const Money price = dishPrice(dish);
                const Money qty = Money::fromInt(1 + (i + j) % 2);
                const Money total = price.mul(qty);
                sum += total;
                if (!lines.add({i + 1, j + 1, dish + 1, dishCode(dish), QStringLiteral("快餐%1").arg(dish + 1),
                                QStringLiteral("份"), money(price), money(price), money(price), money(qty),
                                money(Money::fromInt(1)), money(total), money(total), QStringLiteral("点单"), whenText,
                                QStringLiteral("收银员"), 1, 3}))
                    return fail(QStringLiteral("XFDetail"), lines.error());
            }
            // Bills 5, 15, 25 and so on go to members 0, 1, 2 in turn. The test for members also
            // guards the modulo below against zero.
            const bool byCard = year.members > 0 && i % 10 == 5;
            const QString member = byCard ? memberCode(int((i / 10) % year.members)) : QString();
            // A card pays the exact sum. Otherwise the amount is the next multiple of ten strictly
            // above it: 126.00 is paid with 130.00 and returns 4.00, and 120.00 is also paid with
            // 130.00.
            const Money paid = byCard ? sum : Money::fromInt((sum.raw() / 10000 / 10 + 1) * 10);
            if (!bills.add({i + 1, bno, whenText, QStringLiteral("No.1"), QStringLiteral("No.1"),
                            QStringLiteral("前台快餐"), 1, money(sum), money(sum), money(sum), money(paid),
                            money(Money::fromInt(100)), money(paid - sum), whenText, QStringLiteral("1"),
                            QStringLiteral("收银员"), member}))
                return fail(QStringLiteral("XFMaster"), bills.error());
            // The card test comes first: bill 5 also satisfies i % 3 == 2 but is paid by card.
            // Index 3 is never chosen, so that way only gets rows without an amount.
            const int paidBy = byCard ? 1 : i % 3 == 2 ? 2 : 0;
            for (int p = 0; p < 4; ++p) {
                const bool taken = p == paidBy;
                // A null string variant binds as SQL NULL, which marks a way that was offered but
                // not used, as distinct from an amount of zero.
                const QVariant amount = taken ? money(paid) : QVariant(QMetaType(QMetaType::QString));
                if (!pays.add({i + 1, QString::fromUtf8(ways[p][0]), QString::fromUtf8(ways[p][1]),
                               money(Money::fromInt(1)), amount, amount, taken ? member : QString()}))
                    return fail(QStringLiteral("XFPayList"), pays.error());
            }
            // The amount is negative, so that summing a member's ledger gives what is left on his
            // card. The bill number ties the entry to its bill.
            if (byCard
                && !ledger.add({member, member, when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("-1"),
                                QStringLiteral("消费"), money(-sum), bno, whenText, QStringLiteral("收银员")}))
                return fail(QStringLiteral("P_VIPMoney"), ledger.error());
        }
        // The batches belong to this round, so their remaining rows must be written before the id
        // query and the commit.
        if (!bills.flush() || !lines.flush() || !pays.flush() || !ledger.flush())
            return fail(QStringLiteral("year"), bills.error() + lines.error() + pays.error() + ledger.error());
        // The bills carry explicit ids, which do not advance a PostgreSQL sequence. Without this,
        // the next bill saved without an id would be given one that is already taken.
        if (db.dialect().isPostgres()
            && !db.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('xfmaster', 'aut_id'),"
                                         " (SELECT MAX(Aut_ID) FROM XFMaster))")))
            return fail(QStringLiteral("setval"));
        if (!tx.commit())
            return fail(QStringLiteral("commit"));
        // Moved on only after the commit, so the progress line counts committed bills.
        done = end;
        std::fprintf(stderr, "\r%lld of %lld bills", static_cast<long long>(done), static_cast<long long>(year.bills));
    }
    std::fprintf(stderr, "\n");
    // Replaces the opening balance written earlier with opening minus purchases, so it has to
    // follow the last round. A client without ledger rows gets 0.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney"
                                " WHERE VIP = B_Client.C_ID)")))
        return fail(QStringLiteral("YMoney"));
    // SQLite's default size, so the timed work does not profit from the large cache.
    if (db.dialect().isSqlite())
        db.execRaw(QStringLiteral("PRAGMA cache_size=-2000"));
    db.optimize();
    return true;
}

bool loadWorkload(zq::Db &db, Workload &w, QString *error)
{
    w = Workload();
    // The fixed order matters: main.cpp picks from these lists by index with a seeded generator,
    // so the same data gives the same picks.
    if (!db.eachRow(QStringLiteral("SELECT C_ID, isXL FROM B_ChuPin WHERE isTillbay = 1 ORDER BY C_ID"), {},
                    [&w](const QSqlQuery &q) {
                        // Only the first limited dish is kept and the others go into neither list:
                        // 300 dishes give F0010 and 295 ordinary ones.
                        if (q.value(1).toInt() == 1) {
                            if (w.limitedDish.isEmpty())
                                w.limitedDish = q.value(0).toString();
                        } else {
                            w.dishCodes << q.value(0).toString();
                        }
                    })
        || !db.eachRow(QStringLiteral("SELECT C_ID FROM B_Client ORDER BY C_ID"), {},
                       [&w](const QSqlQuery &q) { w.memberCodes << q.value(0).toString(); })) {
        *error = db.lastError();
        return false;
    }
    // The bill built in main.cpp draws dishes and members by random index and so needs lists that
    // are not empty.
    if (w.dishCodes.size() < 5 || w.limitedDish.isEmpty() || w.memberCodes.isEmpty()) {
        *error = QStringLiteral("the database holds no fast-food year");
        return false;
    }
    // Numbers of their own, after whatever an earlier run saved.
    const auto runs = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo LIKE 'BENCH%'"));
    // No value means that the query failed; a count of 0 is a value and passes.
    if (!runs) {
        *error = db.lastError();
        return false;
    }
    // The count of bench bills already stored makes the prefix new: a fresh year gives BENCH0-,
    // and after 500 saved bills the next run uses BENCH500-. The year's own bills start with KC
    // and are not counted.
    w.billPrefix = QStringLiteral("BENCH%1-").arg(runs->toLongLong());
    return true;
}

} // namespace snaptill
