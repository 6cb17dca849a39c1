// Serving dishes to the table and confirming them in the kitchen: never more
// than is left, returns and voids taken off, set-meal head lines never listed,
// two stations never both winning, and the table's "菜上齐" only on a table or
// seating that still holds the bill ordered.
#include "Clock.h"
#include "DbValues.h"
#include "Serving.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <memory>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::textOf;
using zqtest::TestDb;

namespace {

// The shop's clock and each racing station's own clock are built from this one instant, so all the
// calls that take a clock get the same time whichever thread makes them.
const QDateTime kNow(QDate(2026, 3, 2), QTime(19, 30));

// Rows go in by plain SQL rather than through Serving, so a test can start from any state,
// including a line that was served before some of it was returned. Each test that touches the
// database makes its own Shop and runs ZQ_REQUIRE_DB before the first insert.
struct Shop {
    TestDb t;
    Db &db() { return t.db(); }

    // Returns the new row's key, which line() stores in XFMasterAut_ID and the Serving calls take
    // as the bill. The other texts are derived: bill "A" on table "T1" gets the name "T1台" and the
    // card number "KA", which lists() relies on.
    qint64 bill(const QString &bno, const QString &table, int finished = 0)
    {
        return zqtest::insertId(db(), QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, isFinish) VALUES (?, ?, ?, ?, ?)"),
                                {bno, table, table + QStringLiteral("台"), QStringLiteral("K") + bno, finished});
    }
    // amounts: "Amount,FeiAmount,TuiAmount,ChuPinAmount"
    qint64 line(qint64 bill, const QString &name, const QString &amounts, int setHead = 0, int produced = 0)
    {
        // "6,1,1,1.5" means 6 ordered, 1 voided, 1 returned and 1.5 served, so 6 - 1 - 1 - 1.5 =
        // 2.5 is left. value() gives a null string past the end of the list instead of asserting,
        // so a text with fewer than four parts would still reach the INSERT.
        const QStringList v = amounts.split(QLatin1Char(','));
        // The braces evaluate from left to right, so ++no has run before arg(no) reads it: the
        // first line gets No 1 and C_ID "D1". NoCPAmount is not filled here, which is why
        // serveOneLine() reads its starting value instead of assuming one.
        return zqtest::insertId(db(),
                                QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, C_Name, Unit, Amount, FeiAmount, TuiAmount,"
                                               " ChuPinAmount, isTaoCan, isChuPin) VALUES (?, ?, ?, ?, '份', ?, ?, ?, ?, ?, ?)"),
                                {bill, ++no, QStringLiteral("D%1").arg(no), name, v.value(0), v.value(1), v.value(2), v.value(3),
                                 setHead, produced});
    }
    // States used in these tests: 2 opened, 4 ordered, 5 all served, 6 checked out, 8 bill
    // requested. The bill number need not exist in XFMaster; "B9" below stands on a table without
    // a bill row. QVERIFY2 leaves the function with a plain return, so this helper has to be void.
    void table(const QString &code, int state, const QString &bno)
    {
        QVERIFY2(db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, ?, ?)"),
                           {code, code, state, bno}),
                 qPrintable(db().lastError()));
    }
    // Several seatings can share one table code; the label tells them apart and is what
    // seatingState() looks up. The seating's own bill goes to BNo and the main seating's bill to
    // MBNo, so the main seating is the one where both are equal.
    void seating(const QString &code, const QString &label, const QString &bno, const QString &main, int state)
    {
        QVERIFY2(db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType) VALUES (?, ?, ?, ?, ?)"),
                           {code, label, bno, main, state}),
                 qPrintable(db().lastError()));
    }
    // Queries the table again on each call, so a check after a Serving call sees the stored state
    // and not a value kept by the test.
    int tableState(const QString &code) { return intOf(db(), QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = ?"), {code}); }
    int seatingState(const QString &label)
    {
        return intOf(db(), QStringLiteral("SELECT iType FROM XFDTRoom WHERE NR_ID = ?"), {label});
    }
    Money served(qint64 line) { return moneyOf(db(), QStringLiteral("SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?"), {line}); }
    // A separate column from ChuPinAmount, so the tests check both: with 3 ordered and 2 served,
    // served() must give 2 and this must give 1.
    Money notServed(qint64 line) { return moneyOf(db(), QStringLiteral("SELECT NoCPAmount FROM XFDetail WHERE Aut_ID = ?"), {line}); }

    FixedClock clock{kNow};
    // Runs on over all bills of one Shop, so dish codes differ between bills too: in lists() the
    // first line of bill B is number 4.
    int no = 0;
};

// Keeps the order of the list, so comparing the result checks the sorting as well as which bills
// are in it.
QStringList billNos(const QList<ServingBill> &bills)
{
    QStringList out;
    for (const ServingBill &b : bills)
        out << b.billNo;
    return out;
}

QStringList names(const QList<ServingLine> &lines)
{
    QStringList out;
    for (const ServingLine &l : lines)
        out << l.name;
    return out;
}

} // namespace

// Refusals are told apart by message id: 1403 bill gone, 1404 bill closed, 1406 line gone or on
// another bill, 1410 more than is left, 1411 quantity not above 0, 1413 nothing left, 1414 dish
// already completed. An empty id means success. Qt Test runs a slot once per row of its _data
// slot, so each row starts with a new Shop.
class TestServing : public QObject {
    Q_OBJECT

private slots:
    // One line served by a quantity: within what is left it is added to the
    // stored served quantity; beyond it, not above 0 or on a line with nothing
    // left, nothing is written.
    void serveOneLine_data()
    {
        QTest::addColumn<QString>("amounts");   // Amount,Fei,Tui,ChuPin
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("messageId");  // empty: served
        QTest::addColumn<QString>("servedAfter");
        QTest::addColumn<QString>("leftAfter");  // NoCPAmount, when served
        QTest::newRow("part of it") << "3,0,0,0" << "2" << "" << "2" << "1";
        QTest::newRow("the rest, added to what was served") << "3,0,0,1" << "2" << "" << "3" << "0";
        // 1.5 - 0.3 = 1.2 is left; serving 0.7 makes 1.0 served and 0.5 left, so the sums must be
        // exact in decimals.
        QTest::newRow("fractions") << "1.5,0,0,0.3" << "0.7" << "" << "1" << "0.5";
        // Only 2 are left. The request for 3 is refused outright, not cut down to 2, so the served
        // quantity stays 1.
        QTest::newRow("more than is left") << "3,0,0,1" << "3" << "1410" << "1" << "";
        // 4 ordered less 1 returned leaves 3, so 4 is one too many although it equals the ordered
        // amount. The next row serves exactly 3.
        QTest::newRow("returns are not served") << "4,0,1,0" << "4" << "1410" << "0" << "";
        QTest::newRow("the rest after a return") << "4,0,1,0" << "3" << "" << "3" << "0";
        QTest::newRow("voids are not served") << "4,1,0,0" << "4" << "1410" << "0" << "";
        QTest::newRow("zero") << "3,0,0,0" << "0" << "1411" << "0" << "";
        QTest::newRow("negative") << "3,0,0,1" << "-1" << "1411" << "1" << "";
        // 2 - 1 - 2 = -1: the return came after both were served. A line with nothing left answers
        // 1413 even though the quantity asked for also exceeds what is left.
        QTest::newRow("returned after serving") << "2,0,1,2" << "1" << "1413" << "2" << "";
    }
    void serveOneLine()
    {
        QFETCH(QString, amounts);
        QFETCH(QString, quantity);
        QFETCH(QString, messageId);
        QFETCH(QString, servedAfter);
        QFETCH(QString, leftAfter);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), 4, QStringLiteral("B1"));
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        const qint64 line = s.line(bill, QStringLiteral("鱼"), amounts);
        // Read before serving, so that a refused row can show NoCPAmount unchanged whatever it
        // started with.
        const Money before = s.notServed(line);

        const auto r = Serving::Serve(s.db(), s.clock, bill, {{line, money(quantity)}});

        QCOMPARE(r.messageId, messageId);
        QCOMPARE(r.ok(), messageId.isEmpty());
        QCOMPARE(s.served(line), money(servedAfter));
        QCOMPARE(s.notServed(line), leftAfter.isEmpty() ? before : money(leftAfter));
        // A refusal also names the dish that caused it, which matters once a set holds several
        // lines.
        if (!r.ok())
            QCOMPARE(r.lineName, QStringLiteral("鱼"));
    }

    // A set is served whole or not at all, also when one line comes twice.
    void aSetIsServedWholeOrNotAtAll()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), 4, QStringLiteral("B1"));
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        const qint64 fish = s.line(bill, QStringLiteral("鱼"), QStringLiteral("2,0,0,0"));
        const qint64 soup = s.line(bill, QStringLiteral("汤"), QStringLiteral("1,0,0,0"));

        // Each fish entry fits on its own, but 1 + 1.5 = 2.5 exceeds the 2 ordered, so entries for
        // one line have to be added up before the check. The soup stands before the entry that
        // goes over, and must still end at 0.
        auto r = Serving::Serve(s.db(), s.clock, bill, {{fish, money("1")}, {soup, money("1")}, {fish, money("1.5")}});
        QCOMPARE(r.messageId, QStringLiteral("1410"));
        QCOMPARE(r.lineName, QStringLiteral("鱼"));
        QCOMPARE(s.served(fish), money("0"));
        QCOMPARE(s.served(soup), money("0"));

        // Now the fish adds up to exactly 2 and the soup to 1. Nothing is left on the bill, so the
        // same call also moves the table from 4 to 5.
        r = Serving::Serve(s.db(), s.clock, bill, {{fish, money("1")}, {soup, money("1")}, {fish, money("1")}});
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.error));
        QCOMPARE(s.served(fish), money("2"));
        QCOMPARE(s.served(soup), money("1"));
        QVERIFY(r.tableAllServed);
        QCOMPARE(s.tableState(QStringLiteral("A1")), 5);
    }

    // Serving checks the bill under its lock: closed, gone, or a line of another bill.
    void serveRefusesWhatChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("bill closed") << "UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B1'" << "1404";
        QTest::newRow("bill deleted") << "DELETE FROM XFMaster WHERE BNo = 'B1'" << "1403";
        // The UPDATE has no WHERE because the test has just one detail line. Bill B2 is created
        // below so that the subquery finds a key to move it to.
        QTest::newRow("line moved to another bill")
            << "UPDATE XFDetail SET XFMasterAut_ID = (SELECT Aut_ID FROM XFMaster WHERE BNo = 'B2')" << "1406";
    }
    void serveRefusesWhatChangedMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(QString, messageId);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), 4, QStringLiteral("B1"));
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        s.bill(QStringLiteral("B2"), QStringLiteral("A2"));
        const qint64 line = s.line(bill, QStringLiteral("鱼"), QStringLiteral("2,0,0,0"));
        // The change comes over a second connection, after the test got its bill and line keys and
        // before it serves, as when another station acts in between.
        auto station = s.t.openAnother();
        QVERIFY2(station->exec(change), qPrintable(station->lastError()));

        // Both ways of serving must refuse with the same id. They run one after the other on the
        // same rows, which works because a refusal writes nothing.
        for (const auto &r : {Serving::Serve(s.db(), s.clock, bill, {{line, money("1")}}),
                              Serving::ServeRest(s.db(), s.clock, bill, line)}) {
            QCOMPARE(r.status, ServeResult::Status::Refused);
            QCOMPARE(r.messageId, messageId);
        }
        QCOMPARE(s.served(line), money("0"));
        QCOMPARE(s.tableState(QStringLiteral("A1")), 4);
    }

    // "直接上菜" serves what is left (returns and voids taken off), once.
    void serveTheRest()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), 4, QStringLiteral("B1"));
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        // 6 - 1 - 1 - 1.5 = 2.5 is left, so serving the rest brings the served quantity to 1.5 +
        // 2.5 = 4, not to the 6 ordered.
        const qint64 fish = s.line(bill, QStringLiteral("鱼"), QStringLiteral("6,1,1,1.5"));
        const qint64 soup = s.line(bill, QStringLiteral("汤"), QStringLiteral("1,0,0,0"));

        auto r = Serving::ServeRest(s.db(), s.clock, bill, fish);
        QVERIFY2(r.ok(), qPrintable(r.messageId + r.error));
        QCOMPARE(s.served(fish), money("4"));
        QCOMPARE(s.notServed(fish), money("0"));
        // The soup is still outstanding, so the finished fish alone must leave the table at 4.
        QVERIFY(!r.tableAllServed);
        QCOMPARE(s.tableState(QStringLiteral("A1")), 4);

        // A second press finds 0 left and is refused with 1413 instead of succeeding with nothing
        // to do; the stored 4 stays.
        r = Serving::ServeRest(s.db(), s.clock, bill, fish);
        QCOMPARE(r.messageId, QStringLiteral("1413"));
        QCOMPARE(s.served(fish), money("4"));

        QVERIFY(Serving::ServeRest(s.db(), s.clock, bill, soup).tableAllServed);
        QCOMPARE(s.tableState(QStringLiteral("A1")), 5);
    }

    // A station that loaded the detail before another served decides on the
    // rows as they are now, not on its copy.
    void aStaleCopyCannotServeTwice()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), 4, QStringLiteral("B1"));
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        const qint64 fish = s.line(bill, QStringLiteral("鱼"), QStringLiteral("3,0,0,0"));
        auto other = s.t.openAnother();

        // The size check stands before first() is used further down; a failed QVERIFY leaves the
        // test, so an empty list is never read.
        const auto copy = Serving::linesToServe(*other, bill);
        QVERIFY(copy && copy->size() == 1);
        QVERIFY(Serving::Serve(s.db(), s.clock, bill, {{fish, money("2")}}).ok());
        // The copy still says 3 are left, while the database has 3 - 2 = 1. Trusting the copy
        // would store 5 served out of 3 ordered; the refusal keeps it at 2.
        const auto r = Serving::Serve(*other, s.clock, bill, {{fish, copy->first().left()}});
        QCOMPARE(r.messageId, QStringLiteral("1410"));
        QCOMPARE(s.served(fish), money("2"));
    }

    // Two stations serving the same line at once: together never more than is left.
    void racingStationsNeverServeMoreThanIsLeft()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), 4, QStringLiteral("B1"));
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        // 7 ordered less 1 returned: 6 may be served by all stations together.
        const qint64 fish = s.line(bill, QStringLiteral("鱼"), QStringLiteral("7,0,1,0"));
        const ConnectionParams params = s.t.params();
        // Errors are counted apart from refusals, because losing the race is a normal answer but a
        // database error is not. The worker threads only count; the checks run in the test's own
        // thread after they end.
        std::atomic<int> served{0}, refused{0}, failed{0};
        auto station = [&](bool whole) {
            // Each thread opens its own connection, as a Qt SQL connection may only be used in the
            // thread that created it.
            Db db;
            if (!db.open(params)) {
                ++failed;
                return;
            }
            FixedClock clock{kNow};
            for (int i = 0; i < 6; ++i) {
                // Two stations serve one at a time while the third takes all that is left, so a
                // single dish and a whole rest compete for the same row.
                const auto r = whole ? Serving::ServeRest(db, clock, bill, fish)
                                     : Serving::Serve(db, clock, bill, {{fish, money("1")}});
                if (r.ok())
                    ++served;
                else if (r.status == ServeResult::Status::Refused)
                    ++refused;
                else
                    ++failed;
            }
        };
        std::unique_ptr<QThread> a(QThread::create(station, false));
        std::unique_ptr<QThread> b(QThread::create(station, false));
        std::unique_ptr<QThread> c(QThread::create(station, true));
        a->start();
        b->start();
        c->start();
        // The threads use the counters and keys by reference, and the totals are final only once
        // all three have ended.
        QVERIFY(a->wait(60000) && b->wait(60000) && c->wait(60000));

        QCOMPARE(failed.load(), 0);
        QCOMPARE(s.served(fish), money("6"));
        QCOMPARE(s.notServed(fish), money("0"));
        // Three stations make six calls each. How many succeed depends on the order: if the whole
        // rest goes first, 1 succeeds and 17 are refused; if six single dishes go first, 6 succeed
        // and 12 are refused. So only the sum is fixed.
        QCOMPARE(served.load() + refused.load(), 18);
        QCOMPARE(s.tableState(QStringLiteral("A1")), 5);
    }

    void parseQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");   // empty: not a number
        QTest::newRow("whole") << "2" << "2";
        QTest::newRow("blanks and decimals") << " 1.25 " << "1.25";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letters") << "两份" << "";
        QTest::newRow("exponent") << "1e2" << "";
        // Too many decimals are rejected, not rounded, so a tiny entry cannot turn into 0 on the
        // way.
        QTest::newRow("five decimals") << "0.00001" << "";
    }
    void parseQuantity()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        const auto q = Serving::parseQuantity(text);
        // An empty expected value stands for a rejected text; the number itself is compared only
        // when there is one.
        QCOMPARE(q.has_value(), !value.isEmpty());
        if (q)
            QCOMPARE(*q, money(value));
    }

    // The tracker's three lists, the detail's left list and the output list.
    void lists()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        const qint64 a = s.bill(QStringLiteral("A"), QStringLiteral("T1"));
        s.line(a, QStringLiteral("鱼"), QStringLiteral("3,0,1,1"));
        s.line(a, QStringLiteral("汤"), QStringLiteral("1,0,0,1"), 0, 1);
        // Ordered 2 and voided 2: it adds nothing to the bill's ordered total and is not in its
        // left list, but its isChuPin is still 0.
        s.line(a, QStringLiteral("饭"), QStringLiteral("2,2,0,0"));   // all voided
        const qint64 b = s.bill(QStringLiteral("B"), QStringLiteral("T2"));
        s.line(b, QStringLiteral("茶"), QStringLiteral("2,0,0,2"), 0, 1);
        const qint64 c = s.bill(QStringLiteral("C"), QStringLiteral("T3"), 1);
        s.line(c, QStringLiteral("虾"), QStringLiteral("1,0,0,0"));
        // A set meal: the head line is never served, its member is.
        const qint64 d = s.bill(QStringLiteral("D"), QStringLiteral("T4"));
        s.line(d, QStringLiteral("商务套餐"), QStringLiteral("1,0,0,0"), 1);
        s.line(d, QStringLiteral("宫保鸡丁"), QStringLiteral("1,0,0,1"), 0, 1);
        s.bill(QStringLiteral("E"), QStringLiteral("T5"));   // opened, nothing ordered
        // Closed and fully served: not "已完成", or the list would hold the year.
        const qint64 f = s.bill(QStringLiteral("F"), QStringLiteral("T6"), 1);
        s.line(f, QStringLiteral("蛋"), QStringLiteral("1,0,0,1"), 0, 1);

        const auto unfinished = Serving::bills(s.db(), Serving::BillList::Unfinished);
        const auto finished = Serving::bills(s.db(), Serving::BillList::Finished);
        const auto open = Serving::bills(s.db(), Serving::BillList::AllOpen);
        QVERIFY(unfinished && finished && open);
        // C is closed but its 虾 was not served, so closing does not take a bill off this list. A
        // is on both this list and the finished one: its 鱼 has 1 left while its 汤 is done.
        QCOMPARE(billNos(*unfinished), QStringList({"A", "C"}));
        QCOMPARE(billNos(*finished), QStringList({"A", "B", "D"}));
        QCOMPARE(billNos(*open), QStringList({"A", "B", "D", "E"}));
        // Ordered less voids and returns, against served; the set-meal head counts for nothing.
        QCOMPARE(open->at(0).ordered, money("3"));
        // For bill A the ordered total is 鱼 3 - 1 = 2, 汤 1 and 饭 0, together 3; served is 1 + 1 =
        // 2.
        QCOMPARE(open->at(0).served, money("2"));
        QCOMPARE(open->at(0).tableCode, QStringLiteral("T1"));
        QCOMPARE(open->at(0).cardNo, QStringLiteral("KA"));
        // Bill D counts only its member 宫保鸡丁; with the head line included, ordered would be 2 and
        // the bill could not come out as fully served.
        QCOMPARE(open->at(2).ordered, money("1"));
        QCOMPARE(open->at(2).served, money("1"));
        // Bill E has no lines at all and must still be listed, with a total of 0.
        QCOMPARE(open->at(3).ordered, money("0"));

        const auto leftA = Serving::linesToServe(s.db(), a);
        const auto leftD = Serving::linesToServe(s.db(), d);
        QVERIFY(leftA && leftD);
        QCOMPARE(names(*leftA), QStringList({"鱼"}));
        QCOMPARE(leftA->first().left(), money("1"));
        // The head line's own amounts would leave 1 to serve, and the member is served in full, so
        // an empty list shows that the head is skipped.
        QCOMPARE(names(*leftD), QStringList());

        const auto output = Serving::dishesToProduce(s.db());
        QVERIFY(output);
        // The output list spans all bills, the closed C included. It leaves out lines with
        // isChuPin set and the set-meal head, but keeps the voided 饭, so it does not go by the
        // quantity left.
        QCOMPARE(names(*output), QStringList({"鱼", "饭", "虾"}));
        QCOMPARE(output->last().tableCode, QStringLiteral("T3"));

        // A set meal's member served in full puts its table to "菜上齐" despite the head line.
        s.table(QStringLiteral("T4"), 4, QStringLiteral("D"));
        // Settling is called directly because this test wrote the served quantities by SQL and no
        // Serve call has looked at the table yet.
        QVERIFY(Serving::SettleTable(s.db(), s.clock, d).tableAllServed);
        QCOMPARE(s.tableState(QStringLiteral("T4")), 5);
    }

    // "完成出品" wins once: a second station, or a second press, gets a message.
    void completeDishOnce()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        const qint64 fish = s.line(bill, QStringLiteral("鱼"), QStringLiteral("1,0,0,0"));
        auto other = s.t.openAnother();

        QVERIFY(Serving::CompleteDish(s.db(), fish, QStringLiteral("张师傅")).ok());
        // The second press comes over another connection and with another cook's name; the checks
        // below make sure the first name is the one kept.
        const auto second = Serving::CompleteDish(*other, fish, QStringLiteral("李师傅"));
        QCOMPARE(second.status, CompleteResult::Status::Refused);
        QCOMPARE(second.messageId, QStringLiteral("1414"));
        QCOMPARE(textOf(s.db(), "SELECT CPCS FROM XFDetail WHERE Aut_ID = ?", {fish}), QStringLiteral("张师傅"));
        QCOMPARE(intOf(s.db(), "SELECT isChuPin FROM XFDetail WHERE Aut_ID = ?", {fish}), 1);

        // With the row gone the answer is 1406 and not 1414, so a deleted dish is told apart from
        // one already completed.
        QVERIFY(s.db().exec("DELETE FROM XFDetail WHERE Aut_ID = ?", {fish}));
        QCOMPARE(Serving::CompleteDish(s.db(), fish, QStringLiteral("张师傅")).messageId, QStringLiteral("1406"));
    }

    // "菜上齐" only where the table or seating still holds this bill opened or ordered.
    void allServedOnlyOnTheBillsOwnTable_data()
    {
        QTest::addColumn<int>("tableState");
        QTest::addColumn<QString>("tableBill");
        QTest::addColumn<int>("seatState");        // the bill's seating; 0: not a shared table
        QTest::addColumn<int>("tableAfter");
        QTest::addColumn<int>("seatAfter");
        QTest::newRow("ordered") << 4 << "B1" << 0 << 5 << 0;
        QTest::newRow("opened") << 2 << "B1" << 0 << 5 << 0;
        // A table that has moved on to the bill request or checkout must not be pulled back to 5,
        // even though everything is served.
        QTest::newRow("bill requested") << 8 << "B1" << 0 << 8 << 0;
        QTest::newRow("checked out") << 6 << "B1" << 0 << 6 << 0;
        QTest::newRow("already served") << 5 << "B1" << 0 << 5 << 0;
        QTest::newRow("another bill's table") << 4 << "B9" << 0 << 4 << 0;
        // B1 sits at A1 as a second seating while the table row carries B9. Only B1's seating goes
        // to 5; the table stays at 4 for the other bill.
        QTest::newRow("second seating: seating only") << 4 << "B9" << 4 << 4 << 5;
        // Here B1 is the bill of both the table row and the main seating, so the two move
        // together.
        QTest::newRow("main seating: both") << 4 << "B1" << 4 << 5 << 5;
        QTest::newRow("seating asked for the bill") << 4 << "B9" << 8 << 4 << 8;
    }
    void allServedOnlyOnTheBillsOwnTable()
    {
        QFETCH(int, tableState);
        QFETCH(QString, tableBill);
        QFETCH(int, seatState);
        QFETCH(int, tableAfter);
        QFETCH(int, seatAfter);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        s.table(QStringLiteral("A1"), tableState, tableBill);
        const qint64 bill = s.bill(QStringLiteral("B1"), QStringLiteral("A1"));
        // Ordered 1 and served 1, so nothing is left in any row of the data; what differs is only
        // who holds the table and in which state.
        s.line(bill, QStringLiteral("鱼"), QStringLiteral("1,0,0,1"));
        if (seatState) {
            // A1-A is the main seating and carries the table's bill. If that is B9, B1 gets its
            // own seating A1-B with the state under test; if it is B1, A1-A itself takes that
            // state.
            s.seating(QStringLiteral("A1"), QStringLiteral("A1-A"), tableBill, tableBill, 4);
            if (tableBill != QLatin1String("B1"))
                s.seating(QStringLiteral("A1"), QStringLiteral("A1-B"), QStringLiteral("B1"), tableBill, seatState);
            else
                QVERIFY(s.db().exec("UPDATE XFDTRoom SET iType = ? WHERE NR_ID = 'A1-A'", {seatState}));
        }

        const auto r = core::TableStates::CheckTableAllServed(s.db(), s.clock, QStringLiteral("A1"), QStringLiteral("B1"), int(bill));
        // Leaving the states alone is a success too: the rows where nothing may change also expect
        // ok().
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.tableState(QStringLiteral("A1")), tableAfter);
        if (seatState) {
            const QString own = tableBill == QLatin1String("B1") ? QStringLiteral("A1-A") : QStringLiteral("A1-B");
            QCOMPARE(s.seatingState(own), seatAfter);
            // The other bill's seating on the same table must keep its 4, which would fail if
            // seatings were updated by table code alone.
            if (own != QLatin1String("A1-A"))
                QCOMPARE(s.seatingState(QStringLiteral("A1-A")), 4);
        }
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated .moc is included after it,
// where its definition is already known.
ZQ_TEST_MAIN(TestServing)
#include "tst_db_serving.moc"
