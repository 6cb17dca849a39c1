// The till's sale save: one transaction for head, lines, payment rows, card
// ledger and member; a failure at any write leaves nothing stored, a log line
// and the three error bill files; refusals (underpayment, limited sale, card
// balance, card server) roll back; a restored bill is stored once.
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "DeliveryOrders.h"
#include "ErrorBill.h"
#include "LimitedSale.h"
#include "SaleSave.h"
#include "StoredValue.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using namespace zq;
using namespace zq::pos;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// The seconds matter: ledger entry numbers and the log line are made from this time, here
// 20260520123005 and 2026-05-20 12:30:05.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 30, 5));

// One till with its own application folder, database and a clock that stands still. The error log
// and the error bill files are looked for in dir, so a test can tell exactly what one save has
// left there.
struct Station {
    zqtest::TestAppDir dir;
    zqtest::TestDb t;
    FixedClock clock{kNow};
    Db &db() { return t.db(); }
    // The values come back in the stored head: operatorId in GathUID, operatorName in GathName and
    // shiftId in ClassID. Card-server mode is left at its default; cardServer() switches it on
    // itself.
    SaleContext context(const QString &plate = {})
    {
        SaleContext c;
        c.operatorId = QStringLiteral("7");
        c.operatorName = QStringLiteral("收银甲");
        c.shiftId = 3;
        c.plate = plate;
        c.appPath = dir.path();
        return c;
    }
};

struct Dish {
    QString code;
    QString name;
    QString amount;
    QString price;
};

// A bill of ordinary lines with the ways 现金, 储值卡, 微信 (none taken).
PosBill makeBill(const QString &number, const QList<Dish> &dishes)
{
    // Builds the bill as the till would hand it to the save: not yet stored, undiscounted and with
    // no payment taken. Tests then call pay() on single rows.
    PosBill b;
    b.hasHead = true;
    b.head.BNo = number;
    // Five minutes before the clock, so a test can tell the bill's own time from the time of the
    // save.
    b.head.X_Date = kNow.addSecs(-300);
    b.head.R_ID = b.head.R_Name = QStringLiteral("No.1");
    Money total;
    int no = 0;
    for (const Dish &d : dishes) {
        PosBillLine l;
        l.No = ++no;
        l.C_ID = d.code;
        l.C_Name = d.name;
        l.Unit = QStringLiteral("份");
        l.Amount = money(d.amount);
        // The three prices are equal, so Total and YTotal agree as on a bill without discount.
        l.DYPrice = l.YPrice = l.SPrice = money(d.price);
        l.Total = l.YTotal = l.SPrice.mul(l.Amount);
        l.TypeName = QStringLiteral("点单");
        l.isPrint = true;
        l.Operator = QStringLiteral("收银甲");
        total += l.Total;
        b.lines << l;
    }
    b.head.YTotal = b.head.Total = total;
    const QStringList ways = {QStringLiteral("现金"), QStringLiteral("储值卡"), QStringLiteral("微信")};
    for (int i = 0; i < ways.size(); ++i) {
        PosPayRow p;
        // The rows get the ids 01, 02 and 03. Tests address them by index: 0 is cash, 1 the
        // stored-value card and 2 微信.
        p.P_ID = QStringLiteral("0%1").arg(i + 1);
        p.PName = ways.at(i);
        b.payments << p;
    }
    return b;
}

// Marks a row as taken with the same amount in YTotal and PTotal. The member code goes to Remark,
// and cardText becomes "CARD-" plus that code, the value addMember() stores as CCIP. A row without
// a member has no card text.
void pay(PosBill &b, int row, const QString &amount, const QString &member = {})
{
    PosPayRow &p = b.payments[row];
    p.taken = true;
    p.YTotal = p.PTotal = money(amount);
    p.Remark = member;
    p.cardText = member.isEmpty() ? QString() : QStringLiteral("CARD-") + member;
}

// A second card payment row of the same way (a card way per member).
void addCardPayment(PosBill &b, const QString &amount, const QString &member)
{
    // Goes behind the rows already there, so on a bill from makeBill() the new row has index 3.
    PosPayRow p;
    p.P_ID = QStringLiteral("02");
    p.PName = QStringLiteral("储值卡");
    b.payments << p;
    pay(b, int(b.payments.size()) - 1, amount, member);
}

// Creates a member with no consumption and no points. An opening balance is posted through the
// ledger instead of being written to the client row, so it leaves a row in P_VIPMoney; tests
// therefore compare counts with a snapshot and not with zero.
qint64 addMember(Db &db, const QString &code, const QString &balance, int plan = 0)
{
    const qint64 id = zqtest::insertId(
        db, QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, disFAAut_ID, XFTotal, RecordTotal)"
                           " VALUES (?, ?, ?, ?, 0, 0)"),
        {code, QStringLiteral("会员") + code, QStringLiteral("CARD-") + code, plan});
    // A balance of zero posts nothing. The entry is dated a day back, apart from the entries the
    // sale makes at kNow. If posting fails there is just a warning, and the test stops at its own
    // checks.
    if (money(balance).sign() > 0 && !dinein::StoredValue::Post(db, {{code, money(balance)}},
                                                                 dinein::StoredValue::rechargeKind(), QString(),
                                                                 kNow.addDays(-1), QStringLiteral("x")))
        qWarning() << db.lastError();
    return id;
}

// Makes every INSERT or UPDATE of table fail, on either engine.
bool provokeFailure(Db &db, const QString &table, const QString &event)
{
    // removeFailure() builds the same name from table and event, so the two must stay alike. For
    // XFMaster and INSERT it is provoked_xfmaster_insert.
    const QString name = QStringLiteral("provoked_%1_%2").arg(table, event).toLower();
    // SQLite can raise the error inside the trigger body; PostgreSQL needs a function, which all
    // its triggers here share. Both run per row, so a statement that touches no row does not fail.
    // The text "provoked" is what the test later looks for in the error and the log.
    if (db.engine() == Engine::SQLite)
        return db.execRaw(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'provoked'); END")
                              .arg(name, event, table));
    return db.execRaw(QStringLiteral("CREATE OR REPLACE FUNCTION provoked_fail() RETURNS trigger LANGUAGE plpgsql"
                                     " AS $$ BEGIN RAISE EXCEPTION 'provoked'; END $$"))
        && db.execRaw(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION provoked_fail()")
                          .arg(name, event, table));
}

bool removeFailure(Db &db, const QString &table, const QString &event)
{
    const QString name = QStringLiteral("provoked_%1_%2").arg(table, event).toLower();
    if (db.engine() == Engine::SQLite)
        return db.execRaw(QStringLiteral("DROP TRIGGER %1").arg(name));
    // PostgreSQL names a trigger together with its table. The function stays behind, which does no
    // harm because it is created with OR REPLACE.
    return db.execRaw(QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table));
}

// What a save may have left in the database.
struct Stored {
    int heads, lines, pays, ledger;
    Money sold, points;
};
// The queries stand in the order of the fields, since the struct is filled by position. SUM over
// an empty table is NULL, hence the COALESCE to 0.
Stored stored(Db &db)
{
    return {intOf(db, "SELECT COUNT(*) FROM XFMaster"),
            intOf(db, "SELECT COUNT(*) FROM XFDetail"),
            intOf(db, "SELECT COUNT(*) FROM XFPayList"),
            intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"),
            moneyOf(db, "SELECT COALESCE(SUM(ysAmount), 0) FROM B_ChuPin"),
            moneyOf(db, "SELECT COALESCE(SUM(RecordTotal), 0) FROM B_Client")};
}

// A log that was never written reads as empty, so a check that some text is not in it also holds
// when there is no file.
QByteArray errorLog(const zqtest::TestAppDir &dir)
{
    QFile f(dir.file(QStringLiteral("errorlog.ini")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The card server as the save sees it, answering as a test tells it to.
struct FakeCardServer : CardPayGateway {
    // Charge accepts the payment, Refuse declines it for want of balance, and Silent gives no
    // answer, which leaves the caller not knowing whether the money was taken.
    enum class Answer { Charge, Refuse, Silent };
    bool reachable = true;
    QList<Answer> answers;               // per pay call; Charge when out
    bool cancelGetsThrough = true;
    std::function<void()> afterCharge;   // e.g. what makes the commit fail
    QStringList charged, cancelled;
    QList<Money> amounts;
    QStringList cards;

    bool connect() override { return reachable; }
    // Uses up one prepared answer per call. The lists record accepted charges only, so a refused
    // or silent call is not in charged.
    CardCharge pay(const QString &cardText, const QString &key, const Money &amount, const QString &,
                   const QString &) override
    {
        const Answer a = answers.isEmpty() ? Answer::Charge : answers.takeFirst();
        if (a == Answer::Refuse)
            return {CardServerOutcome::Refused, false, Money(), QStringLiteral("balance")};
        if (a == Answer::Silent)
            return {CardServerOutcome::NotReachable, false, Money(), QStringLiteral("timeout")};
        charged << key;
        amounts << amount;
        cards << cardText;
        // Runs while the save still has its transaction open, after the charge is noted; this is
        // where a test can spoil the commit to come.
        if (afterCharge)
            afterCharge();
        return {CardServerOutcome::Ok, false, Money(), QString()};
    }
    CardCharge cancel(const QString &key, const QString &) override
    {
        // A cancel that is lost is not noted, so cancelled holds just those that reached the
        // server.
        if (!cancelGetsThrough)
            return {CardServerOutcome::NotReachable, false, Money(), QStringLiteral("timeout")};
        cancelled << key;
        return {CardServerOutcome::Ok, false, Money(), QString()};
    }
};

} // namespace

// Each test, and each data row, starts with a new Station. Most compare the database before and
// after a call of SaleSave::SaveSale.
class TestSaleSave : public QObject {
    Q_OBJECT

private slots:
    // Cash with change and the plate; what is stored of head, lines and rows.
    void cashWithChange_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("xId");
        // The change is what was paid less 87.5. Without a plate X_ID gets the fixed text 前台快餐,
        // otherwise the plate itself.
        QTest::newRow("100 on 87.5, no plate") << "100" << "" << "12.5" << "前台快餐";
        QTest::newRow("exact, plate 18") << "87.5" << "18" << "0" << "18";
    }
    void cashWithChange()
    {
        QFETCH(QString, paid);
        QFETCH(QString, plate);
        QFETCH(QString, change);
        QFETCH(QString, xId);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        // 2 × 25 + 12.5 + 5 × 5 = 87.5.
        PosBill b = makeBill("KC0001", {{"K01", "汉堡", "2", "25"}, {"K02", "薯条", "1", "12.5"}, {"K03", "可乐", "5", "5"}});
        pay(b, 0, paid);
        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, s.context(plate));
        QVERIFY2(r.stored(), qPrintable(r.error + r.message));
        QCOMPARE(r.change, money(change));
        // The save writes the new ids back into the caller's bill, including those of payment rows
        // that were not taken.
        QVERIFY(b.head.Aut_ID != 0 && b.lines.last().Aut_ID != 0 && b.payments.last().Aut_ID != 0);
        const auto h = s.db().firstRow("SELECT BNo, isFinish, Total, XFTotal, GathTotal, Return, GathRate, X_ID,"
                                       " MRemark, GathUID, GathName, ClassID, MNum FROM XFMaster WHERE Aut_ID = ?",
                                       {r.billAutId});
        QVERIFY(h && !h->isEmpty());
        QCOMPARE(h->value(0).toString(), QString("KC0001"));
        QCOMPARE(h->value(1).toInt(), 1);
        QCOMPARE(Money::fromDb(h->value(2)), money("87.5"));
        QCOMPARE(Money::fromDb(h->value(3)), money("87.5"));
        // GathTotal is the money handed over, 100 in the first row, and not the receivable; Return
        // holds the 12.5 given back.
        QCOMPARE(Money::fromDb(h->value(4)), money(paid));
        QCOMPARE(Money::fromDb(h->value(5)), money(change));
        QCOMPARE(Money::fromDb(h->value(6)), money("100"));
        QCOMPARE(h->value(7).toString(), xId);
        QCOMPARE(h->value(8).toString(), plate);
        QCOMPARE(h->value(9).toString(), QString("7"));
        QCOMPARE(h->value(10).toString(), QString("收银甲"));
        QCOMPARE(h->value(11).toInt(), 3);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND isPrint = 1 AND PrintType = 0",
                       {r.billAutId}),
                 3);
        QCOMPARE(textOf(s.db(), "SELECT C_Name FROM XFDetail WHERE XFMasterAut_ID = ? AND No = 3", {r.billAutId}),
                 QString("可乐"));
        // Every way is stored; the ways not taken with NULL amounts.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {r.billAutId}), 3);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ? AND YTotal IS NULL"
                               " AND PTotal IS NULL", {r.billAutId}),
                 2);
        // The cash row, too, keeps the amount handed over, with the change still in it.
        QCOMPARE(moneyOf(s.db(), "SELECT PTotal FROM XFPayList WHERE PName = '现金'"), money(paid));
    }

    // Below the receivable nothing is written; neither is a card that would
    // be given money.
    void refusedBeforeWriting_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::newRow("80 on 87.5") << "80" << "";
        // One cent short is enough for a refusal; there is no tolerance for rounding.
        QTest::newRow("87.49 on 87.5") << "87.49" << "";
        // The sum is right, 100 − 12.5 = 87.5, so comparing totals would let it through. It has to
        // be refused because a negative card payment would add money to the card.
        QTest::newRow("negative card payment") << "100" << "-12.5";
    }
    void refusedBeforeWriting()
    {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        addMember(s.db(), "V1", "50");
        // addMember() has already posted one ledger row, so the comparison needs this snapshot.
        const Stored before = stored(s.db());
        PosBill b = makeBill("KC0002", {{"K01", "汉堡", "1", "87.5"}});
        pay(b, 0, cash);
        if (!card.isEmpty())
            pay(b, 1, card, "V1");
        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, s.context());
        QCOMPARE(r.status, SaleSaveResult::Status::Unbalanced);
        QCOMPARE(r.message, QString("收款金额不对，请检查！"));
        const Stored after = stored(s.db());
        QCOMPARE(after.heads, before.heads);
        QCOMPARE(after.ledger, before.ledger);
        // A refusal is an answer to the operator and not a failed save, so no error bill is
        // written and the folder is not even created.
        QVERIFY(!QDir(ErrorBill::folder(s.dir.path())).exists());
    }

    // Local cards: the rest of a partial card from another way, entry numbers
    // "-1", "-2" over the bill, the balance that follows the ledger, and a
    // balance spent meanwhile refused under the lock.
    void localCards()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        addMember(s.db(), "V1", "30");
        addMember(s.db(), "V2", "100");
        // 45 + 2 × 5 = 55 is due. The cards give 30 and 10 and the cash 20, together 60, so 5 goes
        // back.
        PosBill b = makeBill("KC0003", {{"K01", "全家桶", "1", "45"}, {"K02", "可乐", "2", "5"}});
        pay(b, 1, "30", "V1");
        addCardPayment(b, "10", "V2");
        pay(b, 0, "20");
        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, s.context());
        QVERIFY2(r.stored(), qPrintable(r.error + r.message));
        QCOMPARE(r.change, money("5"));
        // Entry numbers are the time of the save to the second plus a running number over the card
        // payments of the bill: 20260520123005-1 and 20260520123005-2.
        const QString stamp = kNow.toString("yyyyMMddHHmmss");
        // Both VIP and CCIP hold the member code, not the card text "CARD-V1". XFID ties the entry
        // to the bill by its number.
        QCOMPARE(textOf(s.db(), "SELECT VIP || '/' || CCIP || '/' || XFID FROM P_VIPMoney WHERE M_ID = ?",
                        {stamp + "-1"}),
                 QString("V1/V1/KC0003"));
        // Spending is entered as a negative amount; V1 goes from 30 to 0 and V2 from 100 to 90.
        QCOMPARE(moneyOf(s.db(), "SELECT CMoney FROM P_VIPMoney WHERE M_ID = ?", {stamp + "-1"}), money("-30"));
        QCOMPARE(textOf(s.db(), "SELECT VIP FROM P_VIPMoney WHERE M_ID = ?", {stamp + "-2"}), QString("V2"));
        QCOMPARE(textOf(s.db(), "SELECT CZTT FROM P_VIPMoney WHERE M_ID = ?", {stamp + "-2"}), QString("消费"));
        QCOMPARE(moneyOf(s.db(), "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), money("0"));
        QCOMPARE(moneyOf(s.db(), "SELECT YMoney FROM B_Client WHERE C_ID = 'V2'"), money("90"));

        // The card read 90 at the swipe; another station has taken 70 since.
        QVERIFY(dinein::StoredValue::Post(s.db(), {{"V2", money("-70")}}, "消费", "OTHER", kNow, "x"));
        PosBill c = makeBill("KC0004", {{"K01", "全家桶", "1", "90"}});
        pay(c, 1, "90", "V2");
        // Taken after the other station's posting, so the comparison covers the refused save
        // alone.
        const Stored before = stored(s.db());
        const auto refused = SaleSave::SaveSale(s.db(), s.clock, c, s.context());
        // 20 is left of the 90, and the check under the lock sees that. Head and lines must be
        // rolled back with it, and the balance stays at 20.
        QCOMPARE(refused.status, SaleSaveResult::Status::CardOverBalance);
        QCOMPARE(refused.message, QString("储值卡余额不足，需另加其他收款方式结算！"));
        const Stored after = stored(s.db());
        QCOMPARE(after.heads, before.heads);
        QCOMPARE(after.lines, before.lines);
        QCOMPARE(after.ledger, before.ledger);
        QCOMPARE(moneyOf(s.db(), "SELECT YMoney FROM B_Client WHERE C_ID = 'V2'"), money("20"));
        // The bill must look unsaved after a refusal, so that the till can change the payment and
        // save it again.
        QCOMPARE(c.head.Aut_ID, qint64(0));
    }

    // Points by the rule, consumption, last visit, and the level only upwards;
    // by the client's Aut_ID or by the member code.
    void memberPoints_data()
    {
        // Points are the total divided by 10: 25 gives 2.5, 1000 gives 100 and 5000 gives 500. The
        // level is then the plan whose threshold has been reached.
        QTest::addColumn<bool>("byId");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("planBefore");
        QTest::addColumn<QString>("points");
        QTest::addColumn<int>("planAfter");
        QTest::newRow("25 gives 2.5 points") << true << "25" << 0 << "2.5" << 0;
        QTest::newRow("by code, 1000 reaches level 3") << false << "1000" << 2 << "100" << 3;
        QTest::newRow("5000 reaches level 5") << true << "5000" << 2 << "500" << 5;
        // 500 points would lead to plan 5, but the member already has 7 and is not moved down.
        QTest::newRow("plan 7 is kept") << true << "5000" << 7 << "500" << 7;
    }
    void memberPoints()
    {
        QFETCH(bool, byId);
        QFETCH(QString, total);
        QFETCH(int, planBefore);
        QFETCH(QString, points);
        QFETCH(int, planAfter);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("UPDATE B_ClientRecordRule SET Total = 10, Record = 1"));
        // Two thresholds: 100 points lead to plan 3 and 500 points to plan 5. Both are met exactly
        // in the data rows, so reaching a threshold has to count.
        QVERIFY(s.db().exec("INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID) VALUES (100, 3), (500, 5)"));
        const qint64 id = addMember(s.db(), "V9", "0", planBefore);
        PosBill b = makeBill("KC0005", {{"K01", "套餐", "1", total}});
        // The two ways a bill can name its member: by row id in CAut_ID or by code in V_ID. Each
        // has to lead to the same client row.
        if (byId)
            b.head.CAut_ID = id;
        else
            b.head.V_ID = "V9";
        pay(b, 0, total);
        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, s.context());
        QVERIFY2(r.stored(), qPrintable(r.error + r.message));
        QCOMPARE(moneyOf(s.db(), "SELECT RecordTotal FROM B_Client WHERE Aut_ID = ?", {id}), money(points));
        QCOMPARE(moneyOf(s.db(), "SELECT XFTotal FROM B_Client WHERE Aut_ID = ?", {id}), money(total));
        QCOMPARE(intOf(s.db(), "SELECT disFAAut_ID FROM B_Client WHERE Aut_ID = ?", {id}), planAfter);
        // The last visit is the clock of the save and not the bill's X_Date, which lies five
        // minutes earlier.
        QCOMPARE(dates::fromDb(*s.db().scalar("SELECT ZhXFDate FROM B_Client WHERE Aut_ID = ?", {id})), kNow);
    }

    // A failure at each write: nothing stored, the log line, the three files,
    // the bill as it was; once the cause is gone the restored bill is stored
    // once and its files move to saved/.
    void failureAtEachWrite_data()
    {
        // The event is the way the sale writes to that table: new rows for head, lines, payments
        // and ledger, and a change of an existing row for the dish count and the member.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("head") << "XFMaster" << "INSERT";
        QTest::newRow("lines") << "XFDetail" << "INSERT";
        QTest::newRow("limited-sale count") << "B_ChuPin" << "UPDATE";
        QTest::newRow("payment rows") << "XFPayList" << "INSERT";
        QTest::newRow("card ledger") << "P_VIPMoney" << "INSERT";
        QTest::newRow("member") << "B_Client" << "UPDATE";
    }
    void failureAtEachWrite()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        const qint64 member = addMember(s.db(), "V1", "50");
        // K01 has to be a limited dish, otherwise the sale would not update B_ChuPin and the
        // trigger on it would not fire.
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('K01', '汉堡', 1, 10, 0)"));
        // 2 × 20 + 6 = 46, paid with 40 from the card and 10 in cash. The member in CAut_ID makes
        // the save update B_Client as well, so one bill reaches all six tables.
        PosBill b = makeBill("KC0101", {{"K01", "汉堡", "2", "20"}, {"K02", "可乐", "1", "6"}});
        b.head.CAut_ID = member;
        pay(b, 1, "40", "V1");
        pay(b, 0, "10");
        // A copy from before the first save, used below to write the same files a second time.
        const PosBill original = b;
        const Stored before = stored(s.db());
        // Set up after the member and the dish, since their own inserts and updates would fail
        // under it too.
        QVERIFY2(provokeFailure(s.db(), table, event), qPrintable(s.db().lastError()));

        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, s.context("21"));
        QCOMPARE(r.status, SaleSaveResult::Status::Failed);
        QCOMPARE(r.message, QString("保存收款时，程序出错！"));
        // The message above is the fixed text for the operator; error carries the engine's own
        // words.
        QVERIFY2(r.error.contains("provoked"), qPrintable(r.error));
        const Stored after = stored(s.db());
        QCOMPARE(after.heads, before.heads);
        QCOMPARE(after.lines, before.lines);
        QCOMPARE(after.pays, before.pays);
        QCOMPARE(after.ledger, before.ledger);
        QCOMPARE(after.sold, before.sold);
        QCOMPARE(after.points, before.points);
        QCOMPARE(moneyOf(s.db(), "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), money("50"));
        // Even where the head was inserted before the failing write, no id may remain in the bill,
        // or a later save would start from ids that do not exist.
        QCOMPARE(b.head.Aut_ID, qint64(0));
        QCOMPARE(b.lines.size(), original.lines.size());
        QCOMPARE(b.lines.first().Aut_ID, qint64(0));
        QCOMPARE(b.payments.first().Aut_ID, qint64(0));
        const QByteArray log = errorLog(s.dir);
        QVERIFY2(log.contains("[SnaptillSaveLog]") && log.contains("2026-05-20 12:30:05") && log.contains("provoked"),
                 log.constData());
        QCOMPARE(r.errorFiles.size(), 3);
        for (const QString &f : ErrorBill::fileNames("KC0101"))
            QVERIFY2(QFile::exists(QDir(ErrorBill::folder(s.dir.path())).filePath(f)), qPrintable(f));

        // From here on the cause is gone, and the bill read back from the files has to go through
        // as an ordinary sale.
        QVERIFY(removeFailure(s.db(), table, event));
        auto restored = ErrorBill::restore(s.db(), s.dir.path(), "KC0101");
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        QCOMPARE(restored.plate, QString("21"));
        // The plate is not part of the bill but comes separately from the files, and has to be
        // passed on in the context.
        const auto again = SaleSave::SaveSale(s.db(), s.clock, restored.bill, s.context(restored.plate));
        QVERIFY2(again.stored(), qPrintable(again.error + again.message));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE BNo = 'KC0101'"), 1);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {again.billAutId}), 2);
        QCOMPARE(textOf(s.db(), "SELECT X_ID FROM XFMaster WHERE BNo = 'KC0101'"), QString("21"));
        // 50 − 40 = 10, and K01 counts 2 sold. Had the failed attempt left anything behind, the
        // amounts would be taken twice.
        QCOMPARE(moneyOf(s.db(), "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), money("10"));
        QCOMPARE(moneyOf(s.db(), "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'K01'"), money("2"));
        const QDir folder(ErrorBill::folder(s.dir.path()));
        // A successful save moves the files away from the folder that restore() reads; that is why
        // the next restore finds none.
        for (const QString &f : ErrorBill::fileNames("KC0101")) {
            QVERIFY(!folder.exists(f));
            QVERIFY(folder.exists("saved/" + f));
        }
        // Neither the files nor the bill save a second time.
        QCOMPARE(ErrorBill::restore(s.db(), s.dir.path(), "KC0101").status, ErrorBill::ReadResult::Status::Missing);
        // Puts the files back as if they had never been moved. Now the bill number in the database
        // is what stops the restore.
        QVERIFY(ErrorBill::write(folder.path(), original, "21", nullptr));
        QCOMPARE(ErrorBill::restore(s.db(), s.dir.path(), "KC0101").status,
                 ErrorBill::ReadResult::Status::AlreadyStored);
        // The ids are cleared to make the bill look new, so the refusal has to come from the bill
        // number alone.
        PosBill twice = restored.bill;
        for (auto &l : twice.lines)
            l.Aut_ID = 0;
        twice.head.Aut_ID = 0;
        const auto refused = SaleSave::SaveSale(s.db(), s.clock, twice, s.context());
        QCOMPARE(refused.status, SaleSaveResult::Status::AlreadyStored);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE BNo = 'KC0101'"), 1);
    }

    // The limited sale counted under the save: a short remainder rolls the
    // whole sale back with what is left.
    void limitedSale()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('K01', '鸡腿', 1, 5, 2)"));
        // Of K01 5 may be sold and 2 are gone, so 3 are left for the 4 asked. The limited dish is
        // the second line, so a refusal has to undo the line before it as well.
        PosBill b = makeBill("KC0201", {{"K02", "可乐", "1", "5"}, {"K01", "鸡腿", "4", "10"}});
        pay(b, 0, "45");
        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, s.context());
        QCOMPARE(r.status, SaleSaveResult::Status::LimitedSale);
        QCOMPARE(r.message, QString("出品【鸡腿】限量销售，剩下3"));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail"), 0);
        // Like the refusals before writing, a limited sale that runs short is no error bill.
        QVERIFY(!QDir(ErrorBill::folder(s.dir.path())).exists());

        // The test corrects quantity, line total and head total by hand, since nothing
        // recalculates them: 3 × 10 = 30 and 5 + 30 = 35. The 45 already paid covers it.
        b.lines[1].Amount = money("3");
        b.lines[1].Total = money("30");
        b.head.Total = money("35");
        const auto ok = SaleSave::SaveSale(s.db(), s.clock, b, s.context());
        QVERIFY2(ok.stored(), qPrintable(ok.error + ok.message));
        QCOMPARE(moneyOf(s.db(), "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'K01'"), money("5"));
        // 2 + 3 reaches the limit of 5, and with the last portion the dish is marked isGQ.
        QCOMPARE(intOf(s.db(), "SELECT isGQ FROM B_ChuPin WHERE C_ID = 'K01'"), 1);
    }

    // Two stations selling the last portions: the second save waits for the
    // first one's count and is refused with what that left.
    void limitedSaleRace()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('K01', '鸡腿', 1, 5, 0)"));
        // The other station holds its count uncommitted.
        auto other = s.t.openAnother();
        QVERIFY(other && other->isOpen());
        // Held by pointer and kept open across the start of the thread, so the count of 3 is
        // written but not yet visible to other connections.
        auto otherTx = std::make_unique<Transaction>(*other);
        QVERIFY(otherTx->isActive());
        QCOMPARE(core::LimitedSale::CountSale(*other, "K01", money("3")).outcome,
                 core::LimitedSaleResult::Outcome::Accepted);

        // Written by the thread and read after join(), so it needs no lock; done is atomic because
        // it is read while the thread still runs.
        SaleSaveResult r;
        std::atomic<bool> done{false};
        const ConnectionParams params = s.t.params();
        const QString appPath = s.dir.path();
        std::thread station([&] {
            {
                // A Qt database connection may be used only in the thread that made it, so the
                // second station opens its own. The inner block closes it before done is set.
                Db db;
                if (db.open(params)) {
                    FixedClock clock(kNow);
                    PosBill b = makeBill("KC0301", {{"K01", "鸡腿", "3", "10"}});
                    pay(b, 0, "30");
                    SaleContext c;
                    c.appPath = appPath;
                    r = SaleSave::SaveSale(db, clock, b, c);
                }
            }
            done = true;
        });
        QTest::qWait(300);
        // Still blocked after 300 ms: the save is waiting for the other station's row and has not
        // decided on the old count of 0.
        QVERIFY(!done);
        QVERIFY(otherTx->commit());
        station.join();
        QCOMPARE(r.status, SaleSaveResult::Status::LimitedSale);
        // The save must read the count again after the wait: 5 − 3 = 2 are left and 3 were asked.
        // With the old count it would have been accepted and 6 sold.
        QCOMPARE(r.message, QString("出品【鸡腿】限量销售，剩下2"));
        QCOMPARE(moneyOf(s.db(), "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'K01'"), money("3"));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster"), 0);
    }

    // Two tills restore the same error bill and confirm at once. The first one
    // stores it; the second one's save waits on the first one's number, then
    // is told "1721" and neither logs the bill nor writes its files back. A
    // delivery order's restore races the same way.
    void restoreRace_data()
    {
        QTest::addColumn<bool>("delivery");
        QTest::newRow("sale") << false;
        QTest::newRow("delivery order") << true;
    }
    void restoreRace()
    {
        QFETCH(bool, delivery);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        PosBill failed = makeBill("KC0401", {{"K01", "鸡腿", "2", "10"}});
        const QString appPath = s.dir.path();
        const QDir folder(ErrorBill::folder(appPath));
        // A delivery order is paid later, so its error bill is written without payments and has
        // one file fewer.
        if (delivery) {
            failed.payments.clear();
            QVERIFY(ErrorBill::writeWithoutPayments(folder.path(), failed, "送餐", QString(), nullptr));
        } else {
            pay(failed, 0, "20");
            QVERIFY(ErrorBill::write(folder.path(), failed, QString(), nullptr));
        }
        const SaleContext saleContext = s.context();
        // Captures by value and builds clock and context per call, since it runs on this thread
        // and on the second station's. Both branches return the same result type, so the checks
        // below serve both kinds.
        auto save = [delivery, saleContext](Db &db, PosBill &b) {
            const FixedClock clock(kNow);
            if (!delivery)
                return SaleSave::SaveSale(db, clock, b, saleContext);
            DeliveryContext c;
            c.appPath = saleContext.appPath;
            return DeliveryOrders::SaveDeliveryOrder(db, clock, b, c, "张先生", "幸福小区1栋", "13800000000");
        };

        // Both are read before either is saved, so both pass the check in restore(). The duplicate
        // has to be caught by the save itself.
        auto first = ErrorBill::restore(s.db(), appPath, "KC0401");
        auto second = ErrorBill::restore(s.db(), appPath, "KC0401");
        QVERIFY2(first.ok() && second.ok(), qPrintable(first.error + second.error));

        // The first till has stored the bill but not yet committed.
        auto other = s.t.openAnother();
        QVERIFY(other && other->isOpen());
        // Opened around the whole save, so the bill counts as stored for this connection but stays
        // hidden from others until held commits.
        auto held = std::make_unique<Transaction>(*other);
        QVERIFY(held->isActive());
        const auto won = save(*other, first.bill);
        QVERIFY2(won.stored(), qPrintable(won.error + won.message));

        SaleSaveResult lost;
        const ConnectionParams params = s.t.params();
        std::thread station([&] {
            Db db;
            // Opens its own connection in this thread. If that fails, lost keeps its default
            // values and the checks below decide.
            if (db.open(params))
                lost = save(db, second.bill);
        });
        // On PostgreSQL the second save must be waiting on the first one's
        // number when that commits (SQLite lets one writer in at a time).
        if (s.db().engine() == Engine::PostgreSQL) {
            // Polls the server until some session in this database waits for a lock, which is the
            // moment the race needs. After 30 seconds it goes on regardless instead of hanging.
            const QDeadlineTimer deadline(30000);
            while (intOf(s.db(), "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                                 " AND wait_event_type = 'Lock'") == 0
                   && !deadline.hasExpired())
                QThread::msleep(5);
        }
        QVERIFY(held->commit());
        station.join();

        // Losing the race is a refusal and not a failure: no error files are written, because they
        // would bring back a bill that is already stored.
        QCOMPARE(lost.status, SaleSaveResult::Status::AlreadyStored);
        QCOMPARE(lost.messageId, QString("1721"));
        QVERIFY(lost.errorFiles.isEmpty());
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE BNo = 'KC0401'"), 1);
        // One line in all, so the head and lines the second save may have written were rolled
        // back.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail"), 1);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan"), delivery ? 1 : 0);
        // The winner moved the files to saved/, and the loser must not have put them back. For a
        // delivery order the file ending in Pay.xml was never written, so it is not expected
        // there.
        for (const QString &f : ErrorBill::fileNames("KC0401")) {
            QVERIFY2(!folder.exists(f), qPrintable(f));
            QCOMPARE(folder.exists("saved/" + f), !delivery || !f.endsWith("Pay.xml"));
        }
        QVERIFY(!errorLog(s.dir).contains("KC0401"));
    }

    // Card-server payments: posted by their keys after the local writes; a
    // refusal, no answer or a failed commit rolls back and cancels what was
    // posted; a cancel that does not get through is logged.
    void cardServer_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QList<int>>("answers");   // FakeCardServer::Answer per pay call
        QTest::addColumn<bool>("commitFails");
        QTest::addColumn<bool>("cancelGetsThrough");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("cancelled");
        // The enums travel through the data table as int and are turned back into Answer in the
        // test.
        const int ch = int(FakeCardServer::Answer::Charge), rf = int(FakeCardServer::Answer::Refuse),
                  si = int(FakeCardServer::Answer::Silent);
        using S = SaleSaveResult::Status;
        QTest::newRow("both charged") << true << QList<int>{ch, ch} << false << true << int(S::Stored) << QStringList{};
        QTest::newRow("not reachable") << false << QList<int>{} << false << true << int(S::CardServerDown)
                                       << QStringList{};
        // The first charge stands and has to be cancelled. The second was refused, so nothing was
        // taken under its key and it is not cancelled.
        QTest::newRow("second refused") << true << QList<int>{ch, rf} << false << true << int(S::CardRefused)
                                        << QStringList{"KC0401-1"};
        // Without an answer the second charge may still have been made, so its key is cancelled
        // along with the first.
        QTest::newRow("second silent") << true << QList<int>{ch, si} << false << true << int(S::CardServerDown)
                                       << QStringList{"KC0401-1", "KC0401-2"};
        QTest::newRow("commit fails after the post") << true << QList<int>{ch, ch} << true << true << int(S::Failed)
                                                     << QStringList{"KC0401-1", "KC0401-2"};
        // The fake notes no cancel that is lost, hence the empty list; the test checks cancelsLost
        // in the result instead.
        QTest::newRow("commit fails, cancel lost") << true << QList<int>{ch, ch} << true << false << int(S::Failed)
                                                   << QStringList{};
    }
    void cardServer()
    {
        QFETCH(bool, reachable);
        QFETCH(QList<int>, answers);
        QFETCH(bool, commitFails);
        QFETCH(bool, cancelGetsThrough);
        QFETCH(int, status);
        QFETCH(QStringList, cancelled);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        FakeCardServer server;
        server.reachable = reachable;
        for (int a : answers)
            server.answers << FakeCardServer::Answer(a);
        server.cancelGetsThrough = cancelGetsThrough;
        if (commitFails) {
            // A deferred reference that cannot hold: the commit itself fails.
            QVERIFY(s.db().execRaw("CREATE TABLE CommitGuard (ref INTEGER REFERENCES XFMaster (Aut_ID)"
                                   " DEFERRABLE INITIALLY DEFERRED)"));
            // No head has id 999999. The insert itself passes, because the reference is checked at
            // commit, and so the save fails after both cards have been charged. It uses the save's
            // own connection to be part of its transaction.
            server.afterCharge = [&s] { s.db().exec("INSERT INTO CommitGuard (ref) VALUES (999999)"); };
        }
        // 2 × 20 = 40, split into 15 and 25 on two cards. V1 and V2 are not created as members: in
        // card-server mode the local tables are not asked for a balance.
        PosBill b = makeBill("KC0401", {{"K01", "汉堡", "2", "20"}});
        pay(b, 1, "15", "V1");
        addCardPayment(b, "25", "V2");
        SaleContext c = s.context();
        c.cardServerMode = true;
        c.cardServer = &server;
        const auto r = SaleSave::SaveSale(s.db(), s.clock, b, c);
        QCOMPARE(int(r.status), status);
        QCOMPARE(server.cancelled, cancelled);
        if (r.stored()) {
            // The key is the bill number plus a running number over the card payments, so it can
            // be formed again from the bill alone.
            QCOMPARE(server.charged, QStringList({"KC0401-1", "KC0401-2"}));
            QCOMPARE(server.amounts, QList<Money>({money("15"), money("25")}));
            QCOMPARE(server.cards, QStringList({"CARD-V1", "CARD-V2"}));
            // Nothing of the card goes to the local ledger.
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM P_VIPMoney"), 0);
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList WHERE Remark <> ''"), 2);
            return;
        }
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail"), 0);
        // A server that cannot be reached and one that stops answering midway give the operator
        // the same message.
        if (r.status == SaleSaveResult::Status::CardServerDown)
            QCOMPARE(r.messageId, QString("1193"));
        if (r.status == SaleSaveResult::Status::CardRefused)
            QCOMPARE(r.message, QString("储值卡余额不足，需另加其他收款方式结算！"));
        const QByteArray log = errorLog(s.dir);
        if (r.status == SaleSaveResult::Status::Failed)
            QCOMPARE(r.errorFiles.size(), 3);
        if (!cancelGetsThrough) {
            QCOMPARE(r.cancelsLost, QStringList({"KC0401-1", "KC0401-2"}));
            // The log has to hold enough to settle the matter by hand: the bill, the member and
            // the amount of each charge still standing.
            QVERIFY2(log.contains("KC0401") && log.contains("V2") && log.contains("25.00"), log.constData());

            // Restored, the bill posts the same keys again (the server takes
            // a standing key as done, not twice).
            QVERIFY(s.db().execRaw("DROP TABLE CommitGuard"));
            // The hook would now insert into a table that is gone. charged is emptied for the
            // second round but cards is not, which is why four card texts are expected below.
            server.afterCharge = nullptr;
            server.charged.clear();
            auto restored = ErrorBill::restore(s.db(), s.dir.path(), "KC0401");
            QVERIFY2(restored.ok(), qPrintable(restored.error));
            const auto again = SaleSave::SaveSale(s.db(), s.clock, restored.bill, c);
            QVERIFY2(again.stored(), qPrintable(again.error));
            QCOMPARE(server.charged, QStringList({"KC0401-1", "KC0401-2"}));
            // The second pair shows that the card texts survive the way through the error bill
            // files; without them the restored bill could not be charged.
            QCOMPARE(server.cards, QStringList({"CARD-V1", "CARD-V2", "CARD-V1", "CARD-V2"}));
        } else {
            // With the dash, because the bill number itself may well be in the log of a failed
            // save. What must not be there is a payment key, since no cancel was lost.
            QVERIFY(!log.contains("KC0401-"));
        }
    }
};

ZQ_TEST_MAIN(TestSaleSave)
#include "tst_db_salesave.moc"
