// Voids of the till's bills: the list of the five newest "KC" bills, one void
// per bill, and everything a paid sale gave (card money, member totals) given
// back in the same transaction; the bill's delivery row goes with it.
#include "CardServer.h"
#include "Clock.h"
#include "DbValues.h"
#include "SaleSave.h"
#include "StoredValue.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillVoid.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::pos;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// Every sale and void in these tests runs at this one instant, so nothing here may depend on time
// passing between two bills.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 30, 5));

// For literals that are valid amounts only: the parse result is dereferenced without a check.
Money money(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// One station per test function or data row. The bill numbers and absolute row counts used below
// rely on a database that starts without bills. Members are destroyed in reverse order, so the
// database object goes before the directory.
struct Station {
    zqtest::TestAppDir dir;
    zqtest::TestDb t;
    FixedClock clock{kNow};
    Db &db() { return t.db(); }
};

// The card server as the void sees it.
struct FakeCardServer : CardPayGateway {
    // The defaults let a sale's charge and a later cancel succeed. A test that wants a failure
    // changes them after the sale, because the sale needs the server too.
    bool reachable = true;
    CardServerOutcome cancelAnswer = CardServerOutcome::Ok;
    // The keys in the order they came. A key gets into cancelled only when the cancel was answered
    // with Ok, so the list shows what was really given back.
    QStringList charged, cancelled;
    bool connect() override { return reachable; }
    CardCharge pay(const QString &, const QString &key, const Money &, const QString &, const QString &) override
    {
        // Does not look at reachable; only connect() reports that.
        charged << key;
        return {CardServerOutcome::Ok, false, Money(), QString()};
    }
    CardCharge cancel(const QString &key, const QString &) override
    {
        // A failing cancel returns before the key is recorded. The "no" text lets a test see
        // whether the server's wording ends up in the void's message.
        if (cancelAnswer != CardServerOutcome::Ok)
            return {cancelAnswer, false, Money(), QStringLiteral("no")};
        cancelled << key;
        return {CardServerOutcome::Ok, false, Money(), QString()};
    }
};

// A paid bill of one dish: cash, and optionally a card part of a member.
struct Sale {
    QString number;
    const char *total = "50";
    // What the guest hands over, which may be more than the total.
    const char *cash = "50";
    const char *card = nullptr;   // amount from the member's card
    QString member{};             // C_ID
    // The member whose totals the bill counts for. It is separate from member, which names the
    // card that pays, so a bill paid wholly in cash can still add to a member's totals.
    qint64 clientId = 0;
};

// Builds the bill in memory and stores it through SaleSave::SaveSale, so the voids below work on
// rows written by the real sale code. Returns the bill's id. The card server arguments are needed
// only when the card part is to be charged there.
qint64 sell(Station &s, const Sale &sale, bool cardServerMode = false, CardPayGateway *server = nullptr)
{
    PosBill b;
    b.hasHead = true;
    b.head.BNo = sale.number;
    // Ten minutes before the fixed clock, 12:20:05, and the same for every bill sold here.
    b.head.X_Date = kNow.addSecs(-600);
    b.head.R_ID = b.head.R_Name = QStringLiteral("No.1");
    b.head.CAut_ID = sale.clientId;
    PosBillLine l;
    l.No = 1;
    l.C_ID = QStringLiteral("K01");
    l.C_Name = QStringLiteral("套餐");
    l.Unit = QStringLiteral("份");
    l.Amount = Money::fromInt(1);
    // With a quantity of 1 and no discount, the unit prices and the line totals are all the same
    // amount.
    l.DYPrice = l.YPrice = l.SPrice = l.Total = l.YTotal = money(sale.total);
    l.TypeName = QStringLiteral("点单");
    b.lines << l;
    b.head.YTotal = b.head.Total = l.Total;
    PosPayRow cash;
    cash.P_ID = QStringLiteral("01");
    cash.PName = QStringLiteral("现金");
    cash.taken = true;
    cash.YTotal = cash.PTotal = money(sale.cash);
    b.payments << cash;
    // The card row follows the cash row. Callers choose cash and card so that together they cover
    // the total, for example 30 + 120 for 150.
    if (sale.card) {
        PosPayRow c;
        c.P_ID = QStringLiteral("02");
        c.PName = QStringLiteral("储值卡");
        c.taken = true;
        c.YTotal = c.PTotal = money(sale.card);
        c.Remark = sale.member;
        // Must match the CCIP that addMember() writes, "CARD-" followed by the member's code.
        c.cardText = QStringLiteral("CARD-") + sale.member;
        b.payments << c;
    }
    SaleContext ctx;
    ctx.operatorId = QStringLiteral("7");
    ctx.operatorName = QStringLiteral("收银甲");
    ctx.shiftId = 3;
    ctx.appPath = s.dir.path();
    ctx.cardServerMode = cardServerMode;
    ctx.cardServer = server;
    const auto r = SaleSave::SaveSale(s.db(), s.clock, b, ctx);
    // A failed save does not stop the test here. The reason goes to the log, and callers check
    // that the returned id is above 0.
    if (!r.stored())
        qWarning() << "sale" << sale.number << r.error << r.message << r.messageId;
    return r.billAutId;
}

// Creates a member with no totals and level 0, then gives the opening balance. Returns the Aut_ID,
// which sell() takes as clientId; the code itself is what goes into Sale::member.
qint64 addMember(Db &db, const QString &code, const char *balance)
{
    const qint64 id = zqtest::insertId(db, QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, disFAAut_ID,"
                                                          " XFTotal, RecordTotal) VALUES (?, ?, ?, 0, 0, 0)"),
                                       {code, QStringLiteral("会员") + code, QStringLiteral("CARD-") + code});
    // The balance is posted as a recharge instead of being written into YMoney, so that ledger and
    // balance agree from the start. It is dated a day before the sales.
    dinein::StoredValue::Post(db, {{code, money(balance)}}, dinein::StoredValue::rechargeKind(), QString(),
                              kNow.addDays(-1), QStringLiteral("x"));
    return id;
}

// A request for a plain station. The card server fields are left at their defaults, and
// cardServerMode() fills them in itself.
TillVoid::Request request(qint64 billId, const QString &reason = QStringLiteral("经理甲顾客退单"))
{
    TillVoid::Request r;
    r.billId = billId;
    r.reason = reason;
    r.operatorName = QStringLiteral("收银甲");
    return r;
}

// A delivery table as the takeaway road keeps it, where the database has none yet.
bool ensureDeliveryTable(Db &db)
{
    if (db.tableExists(QStringLiteral("XFSongCan")))
        return true;
    // Only the two columns the tests fill: the bill's id, by which the void finds the row, and a
    // telephone number.
    return db.execRaw(QStringLiteral("CREATE TABLE XFSongCan (XFMasterAut_ID INTEGER,"
                                     " Tel VARCHAR(30) DEFAULT '')"));
}

} // namespace

// Qt Test calls the private slots one by one, and a slot with a _data partner once per row. Each
// run builds its own Station, so bills do not carry over; the list of extra void steps is shared
// by the whole process and does.
class TestTillVoid : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row. It cuts the shared step list back to its
    // first entry, because the failing step that deliveryRowAndSteps() appends would otherwise
    // make every later void fail.
    void cleanup() { TillVoid::extraSteps().resize(1); }

    // The list: five newest normal "KC" bills; the search text matches literally.
    void newestAndSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // Nine bills are sold. KC0005 is voided and LX0001 has another prefix, which leaves seven;
        // KC0001 and KC%9 are the oldest of these and fall outside the five.
        QTest::newRow("no search: five newest, voided and other prefixes left out")
            << QString() << QStringList{"KC0007", "KC0006", "KC0004", "KC0003", "KC0002"};
        QTest::newRow("part of the number") << "0003" << QStringList{"KC0003"};
        QTest::newRow("a voided bill is not found") << "0005" << QStringList{};
        // As a wildcard this would match every bill. KC%9 is also the oldest one and not among the
        // five newest, so it is found only if the search is applied before the limit of five.
        QTest::newRow("percent is literal") << "%" << QStringList{"KC%9"};
        // As a wildcard the underscore would match the "C00" in KC0001 and its neighbours.
        QTest::newRow("underscore is literal") << "C_0" << QStringList{};
        // The quote must reach the database as data: an empty list is expected, not an SQL error.
        QTest::newRow("quote is a value") << "'" << QStringList{};
    }
    void newestAndSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        // The order of sale decides what counts as newest, since all nine bills carry the same
        // time.
        for (const char *n : {"KC%9", "KC0001", "KC0002", "KC0003", "KC0004", "KC0005", "LX0001", "KC0006", "KC0007"})
            QVERIFY(sell(s, {QString::fromLatin1(n)}) > 0);
        // Set directly and not through Void(), so the row disappears from the list on KType alone.
        QVERIFY(s.db().exec("UPDATE XFMaster SET KType = 1 WHERE BNo = 'KC0005'"));
        QString error;
        const auto found = TillVoid::Newest(s.db(), search, &error);
        QVERIFY2(found, qPrintable(error));
        QStringList numbers;
        for (const VoidCandidate &c : *found)
            numbers << c.billNo;
        // Compares the order as well as the contents.
        QCOMPARE(numbers, expected);
    }

    // The five newest voided one after the other; a second void of one is refused
    // and changes nothing.
    void voidFiveNewestOnce()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        // KC0001 to KC0006, one more than the list holds, so that exactly one bill is left after
        // five voids.
        for (int i = 1; i <= 6; ++i)
            QVERIFY(sell(s, {QStringLiteral("KC%1").arg(i, 4, 10, QLatin1Char('0')), "30", "40"}) > 0);
        // 40 paid on 30: 10 change.
        const auto five = TillVoid::Newest(s.db());
        // The list is a snapshot: voiding its bills does not change it, and its first entry,
        // KC0006, is used again further down.
        QVERIFY(five && five->size() == 5);
        for (const VoidCandidate &c : *five) {
            const auto r = TillVoid::Void(s.db(), s.clock, request(c.id));
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(r.message, c.billNo + QStringLiteral(" 单已经作废！"));
            const auto h = s.db().firstRow("SELECT KType, GathTotal, isFinish, isZF, Return, GathRemark FROM XFMaster"
                                           " WHERE Aut_ID = ?",
                                           {c.id});
            QVERIFY(h && !h->isEmpty());
            // KType 1 takes the bill out of the list. The amounts on the head become zero while
            // the bill still counts as finished, and the reason is kept in GathRemark.
            QCOMPARE(h->value(0).toInt(), 1);
            QCOMPARE(Money::fromDb(h->value(1)), Money());
            QCOMPARE(h->value(2).toInt(), 1);
            QCOMPARE(h->value(3).toInt(), 1);
            QCOMPARE(Money::fromDb(h->value(4)), Money());
            QCOMPARE(h->value(5).toString(), QStringLiteral("经理甲顾客退单"));
        }
        // Lines and payment rows stay.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail"), 6);
        // One dish line and one cash row for each of the six sales, voided or not.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList"), 6);
        const auto left = TillVoid::Newest(s.db());
        QVERIFY(left && left->size() == 1 && left->first().billNo == QStringLiteral("KC0001"));

        // Again on a voided one (another station was quicker): refused, untouched.
        const qint64 again = five->first().id;
        // The reason differs from the first one, so an overwritten remark would show in the check
        // below.
        const auto r = TillVoid::Void(s.db(), s.clock, request(again, QStringLiteral("经理乙重复")));
        QCOMPARE(r.status, TillVoid::Status::AlreadyVoided);
        QCOMPARE(r.messageId, QStringLiteral("1820"));
        QCOMPARE(textOf(s.db(), "SELECT GathRemark FROM XFMaster WHERE Aut_ID = ?", {again}),
                 QStringLiteral("经理甲顾客退单"));

        // No reason: nothing asked.
        QCOMPARE(TillVoid::Void(s.db(), s.clock, request(left->first().id, QString())).status,
                 TillVoid::Status::NoReason);
        // The void without a reason was turned down before anything was written; KC0001 is still a
        // normal bill.
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE Aut_ID = ?", {left->first().id}), 0);
    }

    // Card money and member totals go back; the level reached stays.
    void givesBackCardAndPoints()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        Db &db = s.db();
        // One point for every full 10 spent. With the next statement, level 3 is reached at 10
        // points.
        QVERIFY(db.exec("UPDATE B_ClientRecordRule SET Total = 10, Record = 1"));
        QVERIFY(db.exec("INSERT INTO B_ClientRecordRuleDetail (Record, disFAAut_ID) VALUES (10, 3)"));
        const qint64 id = addMember(db, "V9", "500");
        // Paid in cash, but counted for the member: 60 spent and 6 points, still below the 10
        // needed for level 3. This part must survive the void of the other bill.
        const qint64 other = sell(s, {"KC0001", "60", "60", nullptr, QString(), id});
        // 30 in cash and 120 from the card. The 150 adds 15 points, which makes 21 and lifts the
        // member to level 3.
        const qint64 bill = sell(s, {"KC0002", "150", "30", "120", "V9", id});
        QVERIFY(other > 0 && bill > 0);
        // 500 - 120 = 380; only the card part touches the balance.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE Aut_ID = ?", {id}), money("380"));
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE Aut_ID = ?", {id}), money("210"));
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE Aut_ID = ?", {id}), money("21"));
        QCOMPARE(intOf(db, "SELECT disFAAut_ID FROM B_Client WHERE Aut_ID = ?", {id}), 3);
        const int ledgerBefore = intOf(db, "SELECT COUNT(*) FROM P_VIPMoney");

        const auto r = TillVoid::Void(db, s.clock, request(bill));
        QVERIFY2(r.ok(), qPrintable(r.error));
        // One opposite "消费" row with the bill's number; the balance follows the ledger.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), ledgerBefore + 1);
        // The sale's row of -120 and the void's row of +120 cancel out.
        QCOMPARE(moneyOf(db, "SELECT SUM(CMoney) FROM P_VIPMoney WHERE XFID = 'KC0002'"), Money());
        // The sign tells the two rows apart: a payment is negative, the money given back is
        // positive.
        QCOMPARE(moneyOf(db, "SELECT CMoney FROM P_VIPMoney WHERE XFID = 'KC0002' AND CMoney > 0"), money("120"));
        QCOMPARE(textOf(db, "SELECT CZTT FROM P_VIPMoney WHERE XFID = 'KC0002' AND CMoney > 0"),
                 dinein::StoredValue::paymentKind());
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE Aut_ID = ?", {id}), money("500"));
        // Only what this bill added goes; the level stays.
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE Aut_ID = ?", {id}), money("60"));
        // 21 - 15 = 6, the points of KC0001 alone.
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client WHERE Aut_ID = ?", {id}), money("6"));
        // 6 points would no longer earn level 3, yet the void does not take it away.
        QCOMPARE(intOf(db, "SELECT disFAAut_ID FROM B_Client WHERE Aut_ID = ?", {id}), 3);
        // A second void gives nothing back twice.
        QCOMPARE(TillVoid::Void(db, s.clock, request(bill)).status, TillVoid::Status::AlreadyVoided);
        // Giving back twice would show as 620 here and as -90 in XFTotal.
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE Aut_ID = ?", {id}), money("500"));
        QCOMPARE(moneyOf(db, "SELECT XFTotal FROM B_Client WHERE Aut_ID = ?", {id}), money("60"));
    }

    // Card-server mode: the sale's keys are cancelled; a server that cannot be
    // reached or refuses leaves the bill as it was.
    void cardServerMode_data()
    {
        QTest::addColumn<bool>("reachable");
        // The enums travel as int, so they need not be declared as Qt meta types for the data
        // table.
        QTest::addColumn<int>("cancelAnswer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << true << int(CardServerOutcome::Ok) << int(TillVoid::Status::Voided)
                                   << "KC0009 单已经作废！";
        QTest::newRow("server down") << false << int(CardServerOutcome::Ok) << int(TillVoid::Status::CardServerDown)
                                     << "无法连接储值卡服务器";
        // The connection succeeds and only the cancel gets no answer; the operator sees the same
        // status and text as when the server is down.
        QTest::newRow("no answer to the cancel")
            << true << int(CardServerOutcome::NotReachable) << int(TillVoid::Status::CardServerDown)
            << "无法连接储值卡服务器";
        // The message stays empty, so the server's "no" is not passed on in it.
        QTest::newRow("refused") << true << int(CardServerOutcome::Refused) << int(TillVoid::Status::CardRefused)
                                 << "";
    }
    void cardServerMode()
    {
        QFETCH(bool, reachable);
        QFETCH(int, cancelAnswer);
        QFETCH(int, status);
        QFETCH(QString, message);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        FakeCardServer server;
        // The server still has its defaults here, so the 80 is charged. V7 has no B_Client row in
        // this database.
        const qint64 bill = sell(s, {"KC0009", "100", "20", "80", "V7"}, true, &server);
        QVERIFY(bill > 0);
        QCOMPARE(server.charged, QStringList{CardServer::PaymentKey("KC0009", 1)});
        // Changed only now, so that the failure meets the void and not the sale.
        server.reachable = reachable;
        server.cancelAnswer = CardServerOutcome(cancelAnswer);
        TillVoid::Request req = request(bill);
        req.cardServerMode = true;
        req.cardServer = &server;
        const auto r = TillVoid::Void(s.db(), s.clock, req);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.message, message);
        const bool voided = r.ok();
        QCOMPARE(intOf(s.db(), "SELECT KType FROM XFMaster WHERE Aut_ID = ?", {bill}), voided ? 1 : 0);
        // GathTotal is the 20 in cash plus the 80 from the card. When the server fails, even the
        // cash part must stay as it was.
        QCOMPARE(moneyOf(s.db(), "SELECT GathTotal FROM XFMaster WHERE Aut_ID = ?", {bill}),
                 voided ? Money() : money("100"));
        // The void has to cancel with the same key the sale charged with.
        QCOMPARE(server.cancelled, voided ? QStringList{CardServer::PaymentKey("KC0009", 1)} : QStringList{});
    }

    // The delivery row goes with the bill; a failing step undoes the whole void.
    void deliveryRowAndSteps()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        Db &db = s.db();
        const qint64 a = sell(s, {"KC0001"});
        const qint64 b = sell(s, {"KC0002"});
        // Without the delivery table the void still goes through.
        if (!db.tableExists("XFSongCan")) {
            // Runs only where the database lacks the table, and has to come before
            // ensureDeliveryTable() creates it.
            const qint64 c = sell(s, {"KC0003"});
            QVERIFY(TillVoid::Void(db, s.clock, request(c)).ok());
        }
        QVERIFY(ensureDeliveryTable(db));
        // A row for each bill, to show that a void removes its own and leaves the other.
        QVERIFY(db.exec("INSERT INTO XFSongCan (XFMasterAut_ID, Tel) VALUES (?, '88001'), (?, '88002')", {a, b}));
        QVERIFY(TillVoid::Void(db, s.clock, request(a)).ok());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = ?", {a}), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = ?", {b}), 1);

        // Appended behind the step already in the list. It reports failure the way a database step
        // does: error text in both places, and false.
        TillVoid::extraSteps().append([](Db &d, qint64, QString *error) {
            d.setError(QStringLiteral("provoked"));
            *error = QStringLiteral("provoked");
            return false;
        });
        const auto r = TillVoid::Void(db, s.clock, request(b));
        QCOMPARE(r.status, TillVoid::Status::DbError);
        // The failure came from an added step, yet the bill's head is back to normal and, as
        // checked next, its delivery row is still there: all steps share the void's transaction.
        QCOMPARE(intOf(db, "SELECT KType FROM XFMaster WHERE Aut_ID = ?", {b}), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = ?", {b}), 1);
    }
};

ZQ_TEST_MAIN(TestTillVoid)
#include "tst_db_tillvoid.moc"
