// Cashier shifts: the figures a handover sums from the bills of a shift, starting
// a shift (and the refusals of a busy station or cashier), and the handover's own
// transaction against bills closed meanwhile and a second station.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "ShiftHandover.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::core;
using zqtest::intOf;
using zqtest::insertId;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::TestDb;
using zqtest::textOf;

namespace {

// Filled by position, so the order of the fields matters to cash(), bank() and card(). Amounts are
// text, which lets an unwritten row (empty) differ from a written zero ("0").
struct Pay {
    QString way;    // P_ID
    QString name;   // PName
    QString amount; // YTotal; empty: the row was never written
};

// A bill as checkout leaves it in XFMaster and XFPayList.
struct BillSpec {
    // The tests fill this by position as well: {1, "100", "2", 0, 0, {...}} is shift 1, 100 taken,
    // 2 returned, a normal bill with gathering type 0. The deposit comes last so that most bills
    // can leave it out.
    int shift = 1;         // ClassID; 0: never closed under a shift
    QString gath;          // GathTotal
    QString ret;           // Return: change, or the tip with iGathType 2
    int kType = 0;         // 0 normal, 1 void, 2 walk-out
    int gathType = 0;      // iGathType
    QList<Pay> pays;
    QString deposit = QStringLiteral("0"); // Pay: a reservation's deposit, taken before
};

} // namespace

// The macro specialises a Qt template, which is not possible inside the unnamed namespace; that is
// why the namespace is closed before it and opened again after it. figures_data() needs it to use
// the list as a column.
Q_DECLARE_METATYPE(QList<BillSpec>)

namespace {

// The ids 01, 02 and 03 are fixed here; handoverRace() finds its bank row again by P_ID '02'.
Pay cash(const char *a) { return {QStringLiteral("01"), QStringLiteral("现金"), QString::fromLatin1(a)}; }
Pay bank(const char *a) { return {QStringLiteral("02"), QStringLiteral("银行卡"), QString::fromLatin1(a)}; }
Pay card(const char *a) { return {QStringLiteral("03"), QStringLiteral("储值卡"), QString::fromLatin1(a)}; }

// Writes the bill first, since its pay rows need the new id. Returns that id, or 0 when a pay row
// cannot be written, so callers can test the result directly. The bill is stored as finished;
// handoverRace() resets that for the one it needs open.
qint64 addBill(Db &db, const BillSpec &b)
{
    // Counts over the whole run, not per database, so no two bills share a number (S1, S2 and so
    // on).
    static int n = 0;
    const qint64 id = insertId(db,
                               QStringLiteral("INSERT INTO XFMaster (BNo, isFinish, KType, GathTotal, Return, iGathType,"
                                              " ClassID, Pay, GathDate) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)"),
                               {QStringLiteral("S%1").arg(++n), b.kType, money(b.gath).toDb(), money(b.ret).toDb(),
                                b.gathType, b.shift, money(b.deposit).toDb(),
                                QStringLiteral("2025-03-03 12:00:00")});
    for (const Pay &p : b.pays) {
        // An empty amount becomes NULL in YTotal and PTotal, while "0" is stored as a real zero.
        // The figures must give no line for either.
        const QVariant y = p.amount.isEmpty() ? QVariant() : money(p.amount).toDb();
        // With a rate of 1 the amounts YTotal and PTotal are equal, so one value serves for both.
        if (!db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal)"
                                    " VALUES (?, ?, ?, 1, ?, ?)"),
                     {id, p.way, p.name, y, y}))
            return 0;
    }
    return id;
}

// Ways a bill did not use: checkout writes 0 into them.
QList<Pay> unused() { return {cash("0"), bank("0"), card("0")}; }

// Turns the lines into text such as 现金=98, so that one comparison covers names, amounts and order,
// and a failure shows them readably.
QStringList payLines(const ShiftFigures &f)
{
    QStringList out;
    for (const ShiftPayLine &l : f.payLines)
        out << l.name + QLatin1Char('=') + l.amount.toPlainString();
    return out;
}

// The times of day are stored as date-times on 1899-12-30; start() therefore compares only their
// time part.
int addBusinessShift(Db &db)
{
    return int(insertId(db, QStringLiteral("INSERT INTO B_BC (B_Name, BeginDate, EndDate, B_Type) VALUES (?, ?, ?, '当天')"),
                        {QStringLiteral("午班"), QStringLiteral("1899-12-30 10:00:00"),
                         QStringLiteral("1899-12-30 15:00:00")}));
}

// Inserts the row directly and not through Start, so a test can set up a busy station or cashier
// without depending on the code it checks. EndDate and GathTotal are left out, as in a shift that
// is still running.
int openShift(Db &db, int uid, const QString &pos, const char *inMoney = "500")
{
    return int(insertId(db, QStringLiteral("INSERT INTO S_PosClass (U_ID, UName, ClassName, PosID, InMoney, BeginDate, isFinish)"
                                           " VALUES (?, '周敏', '午班', ?, ?, '2025-03-03 10:00:00', 0)"),
                        {uid, pos, money(inMoney).toDb()}));
}

} // namespace

// Each test that needs rows makes its own TestDb, so shift ids and counts begin afresh. The clock
// stands still at 15:30:05, which allows stored begin and end times to be compared exactly.
class TestShiftHandover : public QObject {
    Q_OBJECT
    FixedClock clock{QDateTime(QDate(2025, 3, 3), QTime(15, 30, 5))};

private slots:
    void figures_data()
    {
        QTest::addColumn<QList<BillSpec>>("bills");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("takings");   // empty: none stored
        QTest::addColumn<QStringList>("lines");

        const QList<Pay> none;
        QTest::newRow("no bill: nothing to store, no lines") << QList<BillSpec>{} << 0 << "" << QStringList{};
        // 100 taken less 2 returned gives 98, in the takings and in the cash line alike; the two
        // ways with 0 give no line.
        QTest::newRow("cash with change: the change leaves the drawer")
            << QList<BillSpec>{{1, "100", "2", 0, 0, {cash("100"), bank("0"), card("0")}}} << 1 << "98"
            << QStringList{"现金=98"};
        // Same sum as with change, 100 - 2 = 98, though iGathType is 2. Cash stands first but
        // holds 0, so the deduction falls on the bank card.
        QTest::newRow("tip is no takings and comes off the first way")
            << QList<BillSpec>{{1, "100", "2", 0, 2, {cash("0"), bank("100"), card("0")}}} << 1 << "98"
            << QStringList{"银行卡=98"};
        QTest::newRow("card and cash on one bill")
            << QList<BillSpec>{{1, "120", "0", 0, 0, {cash("70"), bank("0"), card("50")}}} << 1 << "120"
            << QStringList{"现金=70", "储值卡=50"};
        // The returns are summed over the shift before they are taken off: 3 + 5 = 8 leaves 60 - 8
        // = 52 on the bank card, and the stored-value card keeps 40 + 45 = 85. Taken off bill by
        // bill, the second 5 would have reduced the card to 80.
        QTest::newRow("change taken off the first way only, cash or not")
            << QList<BillSpec>{{1, "100", "3", 0, 0, {cash("0"), bank("60"), card("40")}},
                               {1, "45", "5", 0, 0, {cash("0"), bank("0"), card("45")}}}
            << 2 << "137" << QStringList{"银行卡=52", "储值卡=85"};
        // Takings and lines differ here on purpose: 60 + 30 = 90 is counted over both bills, but
        // only the normal bill's 30 appears as cash. Code that sums the lines would not reach the
        // takings.
        QTest::newRow("walk-out after checkout counts, but gives no line")
            << QList<BillSpec>{{1, "60", "0", 2, 0, {cash("60")}}, {1, "30", "0", 0, 0, {cash("30")}}} << 2 << "90"
            << QStringList{"现金=30"};
        QTest::newRow("void after checkout counts, but gives no line")
            << QList<BillSpec>{{1, "80", "0", 1, 0, {bank("80")}}} << 1 << "80" << QStringList{};
        // The shift number 0 keeps the bill out, not its being void: the void bill in the row
        // above has shift 1 and is counted.
        QTest::newRow("merge-voided bill was never closed under the shift")
            << QList<BillSpec>{{0, "0", "0", 1, 0, none}, {1, "30", "0", 0, 0, {cash("30")}}} << 1 << "30"
            << QStringList{"现金=30"};
        // GathTotal already holds only what was paid at checkout, so the deposit of 100 is neither
        // added (250) nor taken off (50).
        QTest::newRow("deposit was taken at the reservation: only the rest counts")
            << QList<BillSpec>{{1, "150", "0", 0, 0, {cash("150"), bank("0")}, "100"}} << 1 << "150"
            << QStringList{"现金=150"};
        // The 500 belongs to shift 2, and the bank row holds NULL, so what remains is one bill
        // with 20 in cash.
        QTest::newRow("other shift and unwritten rows stay out")
            << QList<BillSpec>{{2, "500", "0", 0, 0, {cash("500")}}, {1, "20", "0", 0, 0, {cash("20"), bank("")}}}
            << 1 << "20" << QStringList{"现金=20"};
        // Takings of "0" are not the same as none: the bill counts, so a zero has to be stored
        // where a shift without bills keeps NULL.
        QTest::newRow("charged to an account: a bill without takings")
            << QList<BillSpec>{{1, "0", "0", 0, 0, unused()}} << 1 << "0" << QStringList{};
    }
    // Holds the preview and the handover to the same expectations: Figures is checked first, then
    // Handover runs on the same bills and the stored row is compared.
    void figures()
    {
        QFETCH(QList<BillSpec>, bills);
        QFETCH(int, count);
        QFETCH(QString, takings);
        QFETCH(QStringList, lines);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const int shift = openShift(db, 5, QStringLiteral("P1"), "500");
        // The bills in the data rows name their shift by number, so the two shifts must really get
        // the ids 1 and 2.
        QCOMPARE(shift, 1);
        QVERIFY(openShift(db, 6, QStringLiteral("P2")) == 2);
        for (const BillSpec &b : bills)
            QVERIFY2(addBill(db, b), qPrintable(db.lastError()));

        QString error;
        const auto f = ShiftHandover::Figures(db, shift, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->billCount, count);
        // No stored takings become an empty text, which equals the empty column; a zero would come
        // out as "0" and fail for a shift without bills.
        QCOMPARE(f->storedTakings() ? f->storedTakings()->toPlainString() : QString(), takings);
        QCOMPARE(payLines(*f), lines);
        // The amount due is the float plus the takings, so 500 and 98 make 598; without bills it
        // is the float alone.
        QCOMPARE(f->amountDue(money("500")), money("500") + (takings.isEmpty() ? Money() : money(takings)));

        // The handover stores exactly these takings, and nothing for a shift without bills.
        const auto r = ShiftHandover::Handover(db, clock, shift, QStringLiteral("P1"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(intOf(db, "SELECT isFinish FROM S_PosClass WHERE Aut_ID = ?", {shift}), 1);
        // Asks for NULL itself, since a value read as money might not show whether the row holds
        // NULL or 0.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PosClass WHERE Aut_ID = ? AND GathTotal IS NULL", {shift}),
                 takings.isEmpty() ? 1 : 0);
        if (!takings.isEmpty())
            QCOMPARE(moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {shift}), money(takings));
        QCOMPARE(r.figures.billCount, count);
    }

    // Needs no database: shift and figures are filled by hand, and the time of the handover comes
    // in as an argument.
    void ticket()
    {
        ShiftRow s;
        s.id = 12;
        s.posId = QStringLiteral("192.168.1.20");
        s.beginDate = QDateTime(QDate(2025, 3, 3), QTime(10, 0, 0));
        s.inMoney = money("500");
        ShiftFigures f;
        f.billCount = 2;
        f.takings = money("218.5");
        f.payLines = {{QStringLiteral("01"), QStringLiteral("现金"), money("168.5")},
                      {QStringLiteral("02"), QStringLiteral("银行卡"), money("50")}};
        // The texts are compared to the blank. The amount due is 500 + 218.5 = 718.5. The blanks
        // before the amounts are a fixed number, not padding to a width: four stand before 168.5
        // and before 50 alike.
        const QStringList expected{
            "班 次 号:12",        "当班机器:192.168.1.20", "当班时间:2025-03-03 10:00:00",
            "交班时间:2025-03-03 15:30:05", "当班金额:500", "应交金额:718.5",
            "-------------------", "收单总数:  2", "收单总额:  218.5",
            " ",                  "------收款明细------", "现金:    168.5",
            "银行卡:    50"};
        QCOMPARE(ShiftHandover::TicketLines(s, f, clock.now()), expected);

        // No bill: the takings line stays empty, the amount due is the float.
        const QStringList empty = ShiftHandover::TicketLines(s, ShiftFigures{}, clock.now());
        QVERIFY(empty.contains(QStringLiteral("应交金额:500")));
        QVERIFY(empty.contains(QStringLiteral("收单总额:  ")));
        // The heading being last shows that no payment line follows it.
        QCOMPARE(empty.last(), QStringLiteral("------收款明细------"));
    }

    void start_data()
    {
        QTest::addColumn<int>("businessShift");   // -1: the real one; otherwise as given
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("openElsewhere"); // "", "station" (other cashier here), "cashier" (elsewhere), "finished"
        QTest::addColumn<QString>("messageId");     // empty: started

        QTest::newRow("float 500") << -1 << "500" << "" << "";
        // Blanks around the number are accepted and a zero float is allowed; the limit lies below
        // zero, as the row with -1 shows.
        QTest::newRow("float 0 with blanks") << -1 << " 0 " << "" << "";
        QTest::newRow("float with cents") << -1 << "88.5" << "" << "";
        QTest::newRow("no business shift") << 0 << "500" << "" << "1152";
        QTest::newRow("business shift gone") << 999 << "500" << "" << "1152";
        QTest::newRow("empty float") << -1 << "" << "" << "1153";
        // The middle character is the letter O, not a zero, so reading only the leading 5 would be
        // a mistake.
        QTest::newRow("float not a number") << -1 << "5O0" << "" << "1153";
        QTest::newRow("float below zero") << -1 << "-1" << "" << "1153";
        // A general number parser would read this as 1000; the float has to be written out in
        // plain digits.
        QTest::newRow("float with exponent") << -1 << "1e3" << "" << "1153";
        QTest::newRow("station has another cashier's open shift") << -1 << "500" << "station" << "1159";
        QTest::newRow("cashier has an open shift elsewhere") << -1 << "500" << "cashier" << "1159";
        // The earlier shift has the same cashier and the same station as the new one, so only its
        // isFinish = 1 keeps it from blocking the start.
        QTest::newRow("station's last shift handed over") << -1 << "500" << "finished" << "";
    }
    void start()
    {
        QFETCH(int, businessShift);
        QFETCH(QString, amount);
        QFETCH(QString, openElsewhere);
        QFETCH(QString, messageId);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const int bc = addBusinessShift(db);
        QVERIFY(bc);
        if (openElsewhere == QLatin1String("station"))
            QVERIFY(openShift(db, 9, QStringLiteral("10.0.0.7")));
        else if (openElsewhere == QLatin1String("cashier"))
            QVERIFY(openShift(db, 5, QStringLiteral("10.0.0.8")));
        else if (openElsewhere == QLatin1String("finished"))
            QVERIFY(db.exec("UPDATE S_PosClass SET isFinish = 1 WHERE Aut_ID = ?",
                            {openShift(db, 5, QStringLiteral("10.0.0.7"))}));
        // Counted after the setup rows are in, so that an equal count later proves that a refusal
        // added no shift.
        const int before = intOf(db, "SELECT COUNT(*) FROM S_PosClass");

        ShiftHandover::StartRequest req;
        req.operatorId = QStringLiteral("5");
        req.operatorName = QStringLiteral("周敏");
        req.stationId = QStringLiteral("10.0.0.7");
        // Any negative value stands for the shift just inserted; 0 and 999 are passed on unchanged
        // to provoke the refusal.
        req.businessShiftId = businessShift < 0 ? bc : businessShift;
        req.amountText = amount;
        const auto r = ShiftHandover::Start(db, clock, req);
        // A refusal is reported by messageId alone. The error text has to stay empty even then, so
        // a database failure cannot pass for an expected refusal.
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.messageId, messageId);
        if (!messageId.isEmpty()) {
            QVERIFY(!r.ok());
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM S_PosClass"), before);
            return;
        }
        QVERIFY(r.ok());
        const auto row = db.firstRow("SELECT U_ID, UName, ClassName, PosID, BDate, EDate, InMoney, BeginDate, EndDate,"
                                     " GathTotal, isFinish FROM S_PosClass WHERE Aut_ID = ?",
                                     {r.shiftId});
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value("U_ID").toInt(), 5);
        QCOMPARE(row->value("UName").toString(), QStringLiteral("周敏"));
        QCOMPARE(row->value("ClassName").toString(), QStringLiteral("午班"));
        QCOMPARE(row->value("PosID").toString(), QStringLiteral("10.0.0.7"));
        QCOMPARE(dates::fromDb(row->value("BDate")).time(), QTime(10, 0));
        QCOMPARE(dates::fromDb(row->value("EDate")).time(), QTime(15, 0));
        // Start has to store the amount without its blanks, so the expected value is trimmed
        // before it is parsed.
        QCOMPARE(Money::fromDb(row->value("InMoney")), money(amount.trimmed()));
        QCOMPARE(dates::fromDb(row->value("BeginDate")), clock.now());
        // End and takings are NULL until the handover writes them.
        QVERIFY(row->value("EndDate").isNull());
        QVERIFY(row->value("GathTotal").isNull());
        QCOMPARE(row->value("isFinish").toInt(), 0);
        // The operator's open shift is now this one.
        const auto open = ShiftHandover::OpenShiftOf(db, QStringLiteral("5"));
        // In the row with a finished shift the cashier has two shifts, and the lookup has to pass
        // over the older one.
        QVERIFY(open);
        QCOMPARE(open->id, r.shiftId);
    }

    // Two stations sharing one identity (or two tills of one cashier) start at
    // one moment: one shift opens, the other is told so.
    void startRace()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const int bc = addBusinessShift(t.db());
        // Counts the threads whose connection is open. Each waits until both are there, so opening
        // a connection does not give one of them a head start.
        std::atomic<int> ready{0};
        QStringList outcomes[2];
        QList<QThread *> threads;
        for (int i = 0; i < 2; ++i) {
            threads << QThread::create([&, i] {
                // Each thread has a connection of its own, so two separate sessions compete for
                // the station.
                Db own;
                if (!own.open(t.params())) {
                    outcomes[i] << QStringLiteral("open");
                    return;
                }
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                // The cashiers are 5 and 6, so the clash comes from the shared station alone and
                // not from one cashier starting twice.
                ShiftHandover::StartRequest req{QString::number(5 + i), QStringLiteral("甲"),
                                                QStringLiteral("10.0.0.7"), bc, QStringLiteral("100")};
                const auto r = ShiftHandover::Start(own, clock, req);
                outcomes[i] << (r.ok() ? QStringLiteral("started") : r.messageId + r.error);
            });
            threads.last()->start();
        }
        for (QThread *th : threads) {
            QVERIFY(th->wait(20000));
            delete th;
        }
        QStringList all = outcomes[0] + outcomes[1];
        // Either thread may win, so the outcomes are sorted before the comparison. An error text
        // would be appended to the message id and break the match.
        all.sort();
        QCOMPARE(all, (QStringList{"1159", "started"}));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM S_PosClass WHERE isFinish = 0"), 1);
    }

    // The figures the window showed are not what is stored: a bill closed after
    // they were shown is in GathTotal.
    void handoverCountsBillsClosedMeanwhile()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const int shift = openShift(db, 5, QStringLiteral("P1"));
        QVERIFY(addBill(db, {shift, "100", "2", 0, 0, {cash("100")}}));
        const auto shown = ShiftHandover::Figures(db, shift);
        QVERIFY(shown);
        QCOMPARE(shown->takings, money("98"));

        // A second connection plays the other station, which closes its bill after the first has
        // read the figures.
        auto other = t.openAnother();
        QVERIFY(other);
        QVERIFY(addBill(*other, {shift, "60", "0", 0, 0, {bank("60")}}));

        const auto r = ShiftHandover::Handover(db, clock, shift, QStringLiteral("P1"));
        QVERIFY2(r.ok(), qPrintable(r.error));
        // 98 from the first bill and 60 from the late one make 158; the 98 shown before must not
        // be what is stored.
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {shift}), money("158"));
        QCOMPARE(r.figures.billCount, 2);
        QCOMPARE(payLines(r.figures), (QStringList{"现金=98", "银行卡=60"}));
        QCOMPARE(r.shift.gathTotal, std::optional<Money>(money("158")));
        QCOMPARE(r.shift.endDate, clock.now());
        QCOMPARE(dates::fromDb(*db.scalar("SELECT EndDate FROM S_PosClass WHERE Aut_ID = ?", {shift})), clock.now());
    }

    void handoverRefusals_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("finishedBefore");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("messageId");
        // The shift was opened at P1, so a handover asked for from P9 is refused with a message
        // id. The row after it expects no message id, only the status.
        QTest::newRow("another station") << "P9" << false << int(ShiftHandover::HandoverStatus::WrongStation)
                                         << "1160";
        QTest::newRow("already handed over") << "P1" << true
                                             << int(ShiftHandover::HandoverStatus::AlreadyHandedOver) << "";
    }
    // Nothing is written: neither the takings of the bills closed since nor a new end.
    void handoverRefusals()
    {
        QFETCH(QString, station);
        QFETCH(bool, finishedBefore);
        QFETCH(int, status);
        QFETCH(QString, messageId);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const int shift = openShift(db, 5, QStringLiteral("P1"));
        QVERIFY(addBill(db, {shift, "40", "0", 0, 0, {cash("40")}}));
        if (finishedBefore)
            QVERIFY(ShiftHandover::Handover(db, clock, shift, QStringLiteral("P1")).ok());
        // The table holds one shift, so no WHERE is needed. COALESCE turns NULL into an empty
        // text, and an open shift can be compared the same way as a finished one.
        const QString endBefore = textOf(db, "SELECT COALESCE(CAST(EndDate AS VARCHAR(30)), '') FROM S_PosClass");
        const QString gathBefore = textOf(db, "SELECT COALESCE(CAST(GathTotal AS VARCHAR(30)), '') FROM S_PosClass");
        // Gives a second handover something to change: if it wrote, the stored 40 would become
        // 115.
        QVERIFY(addBill(db, {shift, "75", "0", 0, 0, {cash("75")}}));

        // One hour later, so that an end time written again would differ from the first.
        FixedClock later(clock.now().addSecs(3600));
        const auto r = ShiftHandover::Handover(db, later, shift, station);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(textOf(db, "SELECT COALESCE(CAST(EndDate AS VARCHAR(30)), '') FROM S_PosClass"), endBefore);
        QCOMPARE(textOf(db, "SELECT COALESCE(CAST(GathTotal AS VARCHAR(30)), '') FROM S_PosClass"), gathBefore);
        QCOMPARE(intOf(db, "SELECT isFinish FROM S_PosClass"), finishedBefore ? 1 : 0);
        // No shift has the id 4711, and the answer is NotFound from either station.
        QCOMPARE(int(ShiftHandover::Handover(db, later, 4711, station).status),
                 int(ShiftHandover::HandoverStatus::NotFound));
    }

    // A close in flight on another station while two handovers of the shift
    // start: the handover waits for it, counts it, and only one of the two ends
    // the shift.
    void handoverRace()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const int shift = openShift(db, 5, QStringLiteral("P1"));
        QVERIFY(addBill(db, {shift, "100", "0", 0, 0, {cash("100")}}));
        // The late bill starts outside the shift with zero pay rows, and the next statement
        // reopens it. The closing station then only has to update rows, as a checkout does.
        const qint64 late = addBill(db, {0, "0", "0", 0, 0, {cash("0"), bank("0")}});
        QVERIFY(late);
        QVERIFY(db.exec("UPDATE XFMaster SET isFinish = 0 WHERE Aut_ID = ?", {late}));

        // The closing station has stamped its bill but not committed yet.
        auto closing = t.openAnother();
        QVERIFY(closing);
        {
            // The transaction stays open while the handovers start, so the 30 is written but not
            // yet visible to them.
            Transaction close(*closing);
            QVERIFY(close.isActive());
            QVERIFY(closing->exec("UPDATE XFMaster SET isFinish = 1, GathTotal = 30, Return = 0, ClassID = ?"
                                  " WHERE Aut_ID = ?",
                                  {shift, late}));
            QVERIFY(closing->exec("UPDATE XFPayList SET YTotal = 30, PTotal = 30 WHERE XFMasterAut_ID = ? AND P_ID = '02'",
                                  {late}));

            std::atomic<int> started{0};
            QStringList outcomes[2];
            QList<QThread *> threads;
            for (int i = 0; i < 2; ++i) {
                threads << QThread::create([&, i] {
                    Db own;
                    if (!own.open(t.params())) {
                        outcomes[i] << QStringLiteral("open");
                        return;
                    }
                    // Raised before Handover and not after it, because Handover is expected to
                    // wait for the open transaction, and the loop below would otherwise never end.
                    ++started;
                    const auto r = ShiftHandover::Handover(own, clock, shift, QStringLiteral("P1"));
                    outcomes[i] << QString::number(int(r.status)) + r.error;
                });
                threads.last()->start();
            }
            while (started < 2)
                QThread::msleep(5);
            // Both threads have announced themselves but may not have reached the database yet;
            // the pause gives them time to run into the open transaction before it is committed.
            QThread::msleep(300);
            QVERIFY(close.commit());
            for (QThread *th : threads) {
                QVERIFY(th->wait(20000));
                delete th;
            }
            QStringList all = outcomes[0] + outcomes[1];
            all.sort();
            // The outcomes are sorted as text, so this order relies on the number of HandedOver
            // sorting before that of AlreadyHandedOver. Renumbering the statuses would mean
            // changing it.
            QCOMPARE(all, (QStringList{QString::number(int(ShiftHandover::HandoverStatus::HandedOver)),
                                       QString::number(int(ShiftHandover::HandoverStatus::AlreadyHandedOver))}));
        }
        // 100 from the first bill and 30 from the one in flight; a handover that had not waited
        // would have stored 100.
        QCOMPARE(moneyOf(db, "SELECT GathTotal FROM S_PosClass WHERE Aut_ID = ?", {shift}), money("130"));
    }
};

ZQ_TEST_MAIN(TestShiftHandover)
#include "tst_db_shifthandover.moc"
