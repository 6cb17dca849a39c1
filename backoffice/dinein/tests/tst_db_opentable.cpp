// Opening a table: single tables, banquets, seatings, shared tables,
// reservations, refusals and two stations at once; the surname picker.

#include "BillNumbers.h"
#include "DbValues.h"
#include "FrmBaseOpenBill.h"
#include "FrmBaseSelSName.h"
#include "FrmSelRoomNum.h"
#include "InputDialogs.h"
#include "MessengerTest.h"
#include "OpenTable.h"
#include "Stations.h"
#include "ZqTest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include <atomic>
#include <thread>

using namespace zq;
using namespace zq::dinein;
using zqtest::OpeningStation;
using Outcome = OpenTableResult::Outcome;
using zqtest::insertId;

namespace {

// A query that yields nothing gives an invalid QVariant, which reads as 0 or as empty text in the
// checks, so callers can chain toInt() or toString() without testing an optional first.
QVariant value(Db &db, const QString &sql, const QVariantList &values = {})
{
    return db.scalar(sql, values).value_or(QVariant());
}

// The defaults describe a table that was not found. State 0 differs from every state seeded or
// expected in these tests, which begin at 1, so a misspelt code fails the comparison.
struct TableRow {
    // iType as these tests meet it: 1 idle, 2 opened, 3 reserved, 4 dishes ordered, 7 joined to
    // another table's banquet.
    int state = 0;
    QString bno;
    // Expected to be 1 on the main table of a banquet; the joined tables are recognised by group
    // instead.
    int isGroup = 0;
    // On a joined table, the code of the main one: A02 and A03 carry A01.
    QString group;
};

TableRow table(Db &db, const QString &code)
{
    TableRow r;
    QSqlQuery q = db.newQuery();
    // The row is filled by position, so the column order of the SELECT must follow the field order
    // of TableRow. A failed query or a missing row leaves the defaults.
    if (db.exec(QStringLiteral("SELECT iType, BNo, isGroup, GR_ID FROM B_CRoom WHERE R_ID = ?"), {code}, &q) && q.next())
        r = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString()};
    return r;
}

// Tables A01..A05 and B02 of one type under one consumption way.
struct Floor {
    qint64 way = 0;
    qint64 type = 0;
};

// The way and the type are inserted first because each table row carries their keys. Tables start
// idle and are named after their code, so A01 becomes A01台; the tests rely on both.
Floor makeFloor(Db &db)
{
    Floor f;
    f.way = insertId(db, QStringLiteral("INSERT INTO B_XF (XWay) VALUES ('正常')"), {});
    f.type = insertId(db, QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅')"), {});
    for (const char *code : {"A01", "A02", "A03", "A04", "A05", "B02"})
        db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, fAut_ID, iType) VALUES (?, ?, ?, ?, 1)"),
                {QString::fromLatin1(code), QStringLiteral("%1台").arg(QLatin1String(code)), f.type, f.way});
    return f;
}

// Settings are read from the station at each call, so a flag changed between two openings, as
// refusals() does with ReCardNo, applies to the next one. Everything else that differs between
// openings sits in the request.
OpenTableResult open(OpeningStation &s, const OpenTableRequest &req)
{
    return OpenTable::openTable(s.db(), s.clock, s.pub, {s.pub.OperatorId, s.pub.OperatorName}, req);
}

// seenState is the table state the user was looking at when asking. It is compared with the state
// at opening time, so 1 suits an idle table; the reservation tests overwrite it with 3.
OpenTableRequest single(const QString &code)
{
    OpenTableRequest r;
    r.tableCode = code;
    r.seenState = 1;
    return r;
}

// A reservation for the given tables with two dishes; its first table reserved.
qint64 makeReservation(Db &db, const QStringList &tables, bool payOnBill)
{
    // The deposit of 300 and client 7 are what the tests later look for on the bill. payOnBill
    // goes into isPayGath and decides whether the deposit counts there.
    const qint64 id = insertId(db,
                               QStringLiteral("INSERT INTO C_Order (CNo, CName, Tel, MNum, DDate, ODate, DPay, isPayGath,"
                                              " Status, CAut_ID, B_EmployeeAut_ID) VALUES ('YD0001', '薛先生', '555', 12,"
                                              " ?, ?, 300, ?, 1, 7, 9)"),
                               {QDateTime(QDate(2024, 5, 6), QTime(18, 30)), QDateTime(QDate(2024, 5, 5), QTime(9, 0)),
                                payOnBill ? 1 : 0});
    for (const QString &t : tables)
        db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) VALUES (?, ?, ?)"), {id, t, t});
    // The first table alone moves to state 3 and keeps the reservation's key in BNo; with A01, A02
    // and A03 the last two stay at 1. The list must not be empty, since first() needs an element.
    db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 3, BNo = ? WHERE R_ID = ?"), {QString::number(id), tables.first()});
    return id;
}

// Dishes are kept apart from makeReservation so that a banquet can be opened without them. Both
// rows belong to the same reservation, and their totals follow from price times amount: 88 x 2 =
// 176 and 2 x 10 = 20.
void addDishes(Db &db, qint64 reservation)
{
    db.exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, No, C_ID, C_Name, Unit, SPrice, Amount, YTotal, Total,"
                           " disCount, UnitRate) VALUES (?, 1, 'C001', '清蒸鱼', '条', 88, 2, 176, 176, 1, 1),"
                           " (?, 2, 'C002', '米饭', '碗', 2, 10, 20, 20, 1, 1)"),
            {reservation, reservation});
}

} // namespace

// Each slot builds its own OpeningStation and, where tables are needed, its own floor, so expected
// counts and bill numbers start from a known state. The static hooks of the dialogs outlive a slot
// and have to be reset by the one that sets them.
class TestOpenTable : public zqtest::MessengerTest {
    Q_OBJECT

public:
    TestOpenTable() : MessengerTest(zqtest::RecordingMessenger::QuestionsAmongMessages) {}

private slots:
    void singleTable()
    {
        OpeningStation s;
        // The rest of the slot works on this database, so a failed setup ends the test here with
        // the database's own error text.
        QVERIFY2(s.ok, qPrintable(s.t.error()));
        const Floor f = makeFloor(s.db());
        OpenTableRequest req = single(QStringLiteral("a01"));   // codes ignore letter case
        req.guests = 4;
        req.guestName = QStringLiteral("王先生");
        const auto r = open(s, req);
        QVERIFY2(r.outcome == Outcome::Opened, qPrintable(r.error));
        // The number is made of XF, the day 240506 and the counter 0001. It therefore depends on
        // the station's clock standing at 6 May 2024 and on this being the first bill.
        QCOMPARE(r.billNo, QStringLiteral("XF2405060001"));
        QSqlQuery q = s.db().newQuery();
        QVERIFY(s.db().exec(QStringLiteral("SELECT R_ID, R_Name, X_ID, OpenUser, B_XFAut_ID, MNum, C_Name, TCWay, isFinish "
                                           "FROM XFMaster WHERE BNo = ?"),
                            {r.billNo}, &q));
        QVERIFY(q.next());
        // The request said a01, but the bill holds A01: the code is stored as the table row spells
        // it.
        QCOMPARE(q.value(0).toString(), QStringLiteral("A01"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("A01台"));
        QCOMPARE(q.value(2).toString(), r.billNo);            // empty card field: the bill number
        QCOMPARE(q.value(3).toString(), QStringLiteral("收银员"));
        QCOMPARE(q.value(4).toLongLong(), f.way);
        QCOMPARE(q.value(5).toInt(), 4);
        QCOMPARE(q.value(6).toString(), QStringLiteral("王先生"));
        QCOMPARE(q.value(7).toString(), QStringLiteral("领位"));
        QCOMPARE(q.value(8).toInt(), 0);
        const TableRow t = table(s.db(), QStringLiteral("A01"));
        QCOMPARE(t.state, 2);
        QCOMPARE(t.bno, r.billNo);
        // A table opened alone leaves no rows in XFRoom. They appear when the request lists rooms,
        // as for banquets and seatings.
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom")).toInt(), 0);
    }

    void refusals()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        // One successful opening supplies the taken table, the used card number and a bill counter
        // that has already moved, all of which the refusals below need.
        QVERIFY(open(s, single(QStringLiteral("A01"))).ok());
        const int bills = value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt();
        // The counter is compared again at the end: a refused opening that had drawn a number
        // would leave a gap in the bill numbers.
        const int counter = value(s.db(), QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'")).toInt();

        auto r = open(s, single(QStringLiteral("Z99")));
        QCOMPARE(r.outcome, Outcome::TableNotFound);
        QCOMPARE(r.messageId(), QStringLiteral("1057"));

        // The dialog saw A01 idle, but another station opened it meanwhile.
        r = open(s, single(QStringLiteral("A01")));
        // The request still claims state 1 while the row is at 2 by now, and this mismatch is what
        // gets it refused.
        QCOMPARE(r.outcome, Outcome::TableTaken);
        QVERIFY(r.billNo.isEmpty());

        // A card number of any earlier bill is refused while ReCardNo is set.
        s.pub.ReCardNo = true;
        OpenTableRequest card = single(QStringLiteral("A02"));
        // The first bill was opened without a card, so its X_ID is its own bill number. With just
        // one bill in the table the query needs no condition.
        card.cardNo = value(s.db(), QStringLiteral("SELECT X_ID FROM XFMaster")).toString();
        r = open(s, card);
        QCOMPARE(r.outcome, Outcome::CardUsed);
        QCOMPARE(r.messageId(), QStringLiteral("1095"));

        // Nothing of the refused openings stays, not even a number.
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt(), bills);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'")).toInt(), counter);
        QCOMPARE(table(s.db(), QStringLiteral("A02")).state, 1);
    }

    void banquetFromReservation()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        // Here the deposit is not to be counted on the bill; reservationDishesCopied() covers the
        // other choice.
        const qint64 res = makeReservation(s.db(), {"A01", "A02", "A03"}, false);
        // The main table's data is fetched first because reservationRooms() takes it as an
        // argument; the result has to be checked before it is dereferenced below.
        const auto info = OpenTable::findTable(s.db(), QStringLiteral("A01"));
        QVERIFY(info);
        OpenTableRequest req = single(QStringLiteral("A01"));
        req.seenState = 3;
        req.tableState = 3;
        req.reservationId = res;
        // The room list comes from the reservation, with the main table first and marked as
        // master. Opening takes the tables from this list.
        req.rooms = OpenTable::reservationRooms(s.db(), res, *info);
        QCOMPARE(req.rooms.size(), 3);
        QVERIFY(req.rooms.first().isMaster);
        // The reservation's own room rows were inserted with just a code and a name, so the type
        // name has to be looked up through the table.
        QCOMPARE(req.rooms.at(1).TName, QStringLiteral("大厅"));
        const auto r = open(s, req);
        QVERIFY2(r.outcome == Outcome::Opened, qPrintable(r.error));
        // The main table counts among those taken, so three reserved tables give three entries,
        // not two.
        QCOMPARE(r.banquetTaken, (QStringList{"A01", "A02", "A03"}));

        const TableRow main = table(s.db(), QStringLiteral("A01"));
        QCOMPARE(main.state, 2);
        QCOMPARE(main.bno, r.billNo);
        QCOMPARE(main.isGroup, 1);
        // Joined tables go to 7 instead of 2 and point to the main table, yet carry the same bill
        // number, so the bill can be found from whichever of them is picked.
        for (const char *code : {"A02", "A03"}) {
            const TableRow t = table(s.db(), QString::fromLatin1(code));
            QCOMPARE(t.state, 7);
            QCOMPARE(t.group, QStringLiteral("A01"));
            QCOMPARE(t.bno, r.billNo);
        }
        // Room rows are tied to the bill by number and by key, and both have to agree. The main
        // table has a row of its own, hence 3.
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE BNo = ? AND XFMasterAut_ID = ?"),
                       {r.billNo, r.billId}).toInt(), 3);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT R_ID FROM XFRoom WHERE isMaster = 1")).toString(), QStringLiteral("A01"));
        // The reservation is finished with the bill; the guest and client come from it.
        QCOMPARE(value(s.db(), QStringLiteral("SELECT isFinish FROM C_Order WHERE Aut_ID = ?"), {res}).toInt(), 1);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT BNo FROM C_Order WHERE Aut_ID = ?"), {res}).toString(), r.billNo);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT C_Name FROM XFMaster WHERE BNo = ?"), {r.billNo}).toString(),
                 QStringLiteral("薛先生"));
        QCOMPARE(value(s.db(), QStringLiteral("SELECT CAut_ID FROM XFMaster WHERE BNo = ?"), {r.billNo}).toInt(), 7);
        // Not counted toward the bill: no deposit on it.
        QCOMPARE(Money::fromDb(value(s.db(), QStringLiteral("SELECT Pay FROM XFMaster WHERE BNo = ?"), {r.billNo})), Money());
    }

    void reservationDishesCopied()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        const qint64 res = makeReservation(s.db(), {"A04"}, true);
        addDishes(s.db(), res);
        OpenTableRequest req = single(QStringLiteral("A04"));
        req.seenState = 3;
        req.tableState = 3;
        req.reservationId = res;
        // No rooms are set in this request: a reservation for one table needs just its key and the
        // state 3.
        const auto r = open(s, req);
        QVERIFY2(r.outcome == Outcome::Opened, qPrintable(r.error));
        // The recalculation reports its error apart from the outcome, so a check of Opened alone
        // would not notice that the totals failed.
        QVERIFY2(r.recalcError.isEmpty(), qPrintable(r.recalcError));
        QCOMPARE(r.linesCopied, 2);
        QSqlQuery q = s.db().newQuery();
        QVERIFY(s.db().exec(QStringLiteral("SELECT C_ID, C_Name, Amount, SPrice, YPrice, XDate FROM XFDetail "
                                           "WHERE XFMasterAut_ID = ? ORDER BY No"),
                            {r.billId}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("C001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("清蒸鱼"));
        QCOMPARE(Money::fromDb(q.value(2)), Money::fromInt(2));
        QCOMPARE(Money::fromDb(q.value(3)), Money::fromInt(88));
        // Copied lines carry the price in both SPrice and YPrice; with a discount factor of 1 the
        // two are equal at 88.
        QCOMPARE(Money::fromDb(q.value(4)), Money::fromInt(88));
        // The reservation's dishes were inserted without a time, so the copy has to supply one.
        QVERIFY(q.value(5).isValid());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("C002"));
        QVERIFY(!q.next());
        // Dishes ordered: the table goes on to 4; the deposit counts on the bill.
        QCOMPARE(table(s.db(), QStringLiteral("A04")).state, 4);
        QCOMPARE(Money::fromDb(value(s.db(), QStringLiteral("SELECT Pay FROM XFMaster WHERE BNo = ?"), {r.billNo})),
                 Money::fromInt(300));
    }

    void seatingsAtOneTable()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        OpenTableRequest req = single(QStringLiteral("A05"));
        // Three seatings at A05 are the table itself plus A05-2 and A05-3; the numbering of the
        // extra ones starts at 2.
        req.rooms = OpenTable::seatingRooms(QStringLiteral("A05"), 3);
        const auto r = open(s, req);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QStringList rows;
        QSqlQuery q = s.db().newQuery();
        QVERIFY(s.db().exec(QStringLiteral("SELECT R_ID, TName, R_Name, isMaster FROM XFRoom ORDER BY Aut_ID"), {}, &q));
        while (q.next())
            rows << QStringLiteral("%1/%2/%3/%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString());
        QCOMPARE(rows, (QStringList{"A05/A05/A05/1", "A05-2/多席/一台多席/0", "A05-3/多席/一台多席/0"}));
        QCOMPARE(table(s.db(), QStringLiteral("A05")).state, 2);
        // The extra seatings have no row in B_CRoom whose state could change, so they are reported
        // as skipped. The opening still succeeds and their XFRoom rows are written.
        QCOMPARE(r.banquetSkipped, (QStringList{"A05-2", "A05-3"}));
        QCOMPARE(table(s.db(), QStringLiteral("A04")).state, 1);
    }

    void sharedTable()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        const auto first = open(s, single(QStringLiteral("B02")));
        QVERIFY(first.ok());
        QStringList labels;
        // The first bill holds the table alone until someone shares it. The first pass gives the
        // newcomer B and leaves A to the main bill; the second pass gives C.
        for (int i = 0; i < 2; ++i) {
            OpenTableRequest req;
            req.tableCode = QStringLiteral("B02");
            req.shared = true;
            // A sharing request names the bill that already holds the table, and seenState stays
            // at its default.
            req.mainBillNo = first.billNo;
            const auto r = open(s, req);
            QVERIFY2(r.outcome == Outcome::Opened, qPrintable(r.error));
            labels << r.seatLabel;
        }
        QCOMPARE(labels, (QStringList{"B02-B", "B02-C"}));
        QSqlQuery q = s.db().newQuery();
        QVERIFY(s.db().exec(QStringLiteral("SELECT NR_ID, BNo, MBNo, X_ID, iType FROM XFDTRoom ORDER BY NR_ID"), {}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("B02-A"));
        // The main bill gets a row too, in which its own number and the main number are the same.
        // The rows of the sharing bills point to it through MBNo.
        QCOMPARE(q.value(1).toString(), first.billNo);
        QCOMPARE(q.value(2).toString(), first.billNo);
        QCOMPARE(q.value(3).toString(), first.billNo);
        QCOMPARE(q.value(4).toInt(), 2);
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toString(), first.billNo);
        QCOMPARE(q.value(4).toInt(), 2);
        // The table keeps following the main bill.
        QCOMPARE(table(s.db(), QStringLiteral("B02")).bno, first.billNo);

        // Sharing a table nobody holds is refused.
        OpenTableRequest idle;
        idle.tableCode = QStringLiteral("A03");
        idle.shared = true;
        idle.mainBillNo = first.billNo;
        QCOMPARE(open(s, idle).outcome, Outcome::TableTaken);
    }

    void twoStationsAtOnce()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        // The counter works as a starting gate: neither thread opens the table before both have
        // finished connecting.
        std::atomic<int> ready{0};
        OpenTableResult results[2];
        QString errors[2];
        auto station = [&](int i) {
            // A Qt database connection may be used just in the thread that created it, so each
            // thread opens its own.
            auto db = s.t.openAnother();
            if (!db) {
                // The failure is noted and checked after the join, because QVERIFY belongs in the
                // test's own thread. Counting up all the same keeps the other thread from waiting
                // forever.
                errors[i] = QStringLiteral("no connection");
                ++ready;
                return;
            }
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            // Each thread writes its own element of results, so no lock is needed. Both claim to
            // have seen A02 idle.
            results[i] = OpenTable::openTable(*db, s.clock, s.pub, {QString::number(i + 1), QStringLiteral("站%1").arg(i)},
                                              single(QStringLiteral("A02")));
        };
        std::thread a(station, 0), b(station, 1);
        // Both threads must end before the first check: a failing QVERIFY returns at once, and the
        // lambda holds references to local variables of this slot.
        a.join();
        b.join();
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), "second connection");
        // Which station wins is left to chance, so the test counts winners and then picks winner
        // and loser from the results.
        const int wins = int(results[0].outcome == Outcome::Opened) + int(results[1].outcome == Outcome::Opened);
        QVERIFY2(wins == 1, qPrintable(results[0].error + QStringLiteral(" / ") + results[1].error));
        const OpenTableResult &winner = results[0].outcome == Outcome::Opened ? results[0] : results[1];
        const OpenTableResult &loser = results[0].outcome == Outcome::Opened ? results[1] : results[0];
        QCOMPARE(loser.outcome, Outcome::TableTaken);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt(), 1);
        QCOMPARE(table(s.db(), QStringLiteral("A02")).bno, winner.billNo);
        QCOMPARE(table(s.db(), QStringLiteral("A02")).state, 2);
    }

    void editExistingBill()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        const auto first = open(s, single(QStringLiteral("A01")));
        QVERIFY(first.ok());
        OpenTableRequest req;
        req.tableCode = QStringLiteral("A01");
        req.billNo = first.billNo;
        req.cardNo = QStringLiteral("T18");
        req.guests = 6;
        // A01 was opened alone and so has no room rows yet; the main table is therefore added by
        // hand along with the extra one.
        req.rooms = OpenTable::billRooms(s.db(), first.billNo);
        OpenTableRoom master{QStringLiteral("A01"), QStringLiteral("大厅"), QStringLiteral("A01台"), true, 0};
        OpenTableRoom extra{QStringLiteral("A02"), QStringLiteral("大厅"), QStringLiteral("A02台"), false, 0};
        req.rooms << master << extra;
        const auto r = open(s, req);
        // A request that carries a bill number changes that bill instead of opening a new one,
        // which is why the bill count below stays at 1.
        QVERIFY2(r.outcome == Outcome::Updated, qPrintable(r.error));
        QCOMPARE(value(s.db(), QStringLiteral("SELECT X_ID FROM XFMaster WHERE BNo = ?"), {first.billNo}).toString(),
                 QStringLiteral("T18"));
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFMaster")).toInt(), 1);
        QCOMPARE(table(s.db(), QStringLiteral("A02")).state, 7);
        QCOMPARE(table(s.db(), QStringLiteral("A01")).state, 2);
    }

    void dialogOpensIdleTable()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        makeFloor(s.db());
        // 4093 is 4095 without the bit of value 2, and it is returned whatever the argument.
        InputDialogs::rightsMask = [](int) { return 4093; };
        bool refreshed = false;
        // The hook is static and refers to a local variable, so it is cleared further down, before
        // that variable goes out of scope.
        TFrmBaseOpenBill::refreshTableMap = [&] { refreshed = true; };
        TFrmBaseOpenBill f;
        f.TableCode = QStringLiteral("A03");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.edtTableName->text(), QStringLiteral("A03台"));
        // The number given includes the table itself: 2 makes one extra seating, and two room rows
        // are stored on saving.
        f.addSeatings(2);
        QCOMPARE(f.rooms().size(), 2);
        QTest::mouseClick(f.btnOk, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QVERIFY(refreshed);
        QVERIFY(!f.BillNo.isEmpty());
        QCOMPARE(table(s.db(), QStringLiteral("A03")).state, 2);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM XFRoom WHERE BNo = ?"), {f.BillNo}).toInt(), 2);
        TFrmBaseOpenBill::refreshTableMap = nullptr;

        // An unknown table: "1057" and nothing can be saved.
        TFrmBaseOpenBill g;
        g.TableCode = QStringLiteral("ZZ");
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // value(0) gives empty text when no message came, so a missing message fails the
        // comparison and does not stop the program.
        QCOMPARE(rec.messages.value(0), QStringLiteral("1057"));
        QVERIFY(!g.btnOk->isVisible());
        InputDialogs::rightsMask = nullptr;
    }

    void seatCountMustBeAboveOne()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        // One input for each kind of refusal: a whole number that is too small, text, and a
        // fraction.
        for (const QString &typed : {QStringLiteral("1"), QStringLiteral("abc"), QStringLiteral("2.5")}) {
            // Without this, value(0) would still show the message caused by the previous input.
            rec.messages.clear();
            TFrmSelRoomNum f;
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.edtCount->setText(typed);
            QTest::mouseClick(f.btnOk, Qt::LeftButton);
            QVERIFY2(f.isVisible(), qPrintable(typed));
            QCOMPARE(rec.messages.value(0), QStringLiteral("1081"));
        }
        TFrmSelRoomNum f;
        f.show();
        f.edtCount->setText(QStringLiteral("3"));
        QTest::mouseClick(f.btnOk, Qt::LeftButton);
        QVERIFY(f.Accepted);
        QCOMPARE(f.Count, 3);
    }

    void surnamePicker()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        TFrmBaseSelSName f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.shownSurnames().first(), QStringLiteral("王"));   // highest uTime first
        QTest::keyClicks(f.edtPY, QStringLiteral("x"));
        QCOMPARE(f.shownSurnames(), (QStringList{"徐", "谢", "许", "肖", "薛"}));
        // No match: no tiles, and choosing gives nothing.
        QTest::keyClicks(f.edtPY, QStringLiteral("q"));
        QVERIFY(f.shownSurnames().isEmpty());
        QTest::mouseClick(f.btnMs, Qt::LeftButton);
        QVERIFY(f.isVisible());
        QVERIFY(!f.Confirmed);
        // setText replaces the "xq" typed so far. The capital X has to find the same names as the
        // small x did.
        f.edtPY->setText(QStringLiteral("X"));
        // Column 4 is the fifth tile, 薛 in the list checked above. btnMs then supplies the title
        // 女士 and closes the choice.
        f.grdNames->setCurrentCell(0, 4);
        QTest::mouseClick(f.btnMs, Qt::LeftButton);
        QVERIFY(f.Confirmed);
        QCOMPARE(f.chosenSurname() + f.Title, QStringLiteral("薛女士"));
    }

    void rebuildSurnameInitials()
    {
        OpeningStation s;
        QVERIFY(s.ok);
        QVERIFY(s.db().exec(QStringLiteral("UPDATE B_XSName SET PY = ''")));
        QVERIFY(s.db().exec(QStringLiteral("INSERT INTO B_XSName (X, uTime) VALUES ('欧阳', 0)")));
        // The return value counts the surnames given initials. The expected 55 includes the one
        // just inserted, so it changes with the seeded surname list.
        QCOMPARE(Surnames::rebuildInitials(s.db()), 55);
        QCOMPARE(value(s.db(), QStringLiteral("SELECT PY FROM B_XSName WHERE X = '薛'")).toString(), QStringLiteral("X"));
        // A surname of two characters gets one letter for each of them.
        QCOMPARE(value(s.db(), QStringLiteral("SELECT PY FROM B_XSName WHERE X = '欧阳'")).toString(), QStringLiteral("OY"));
        QCOMPARE(value(s.db(), QStringLiteral("SELECT COUNT(*) FROM B_XSName WHERE PY = ''")).toInt(), 0);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it, as the next line does.
ZQ_TEST_MAIN(TestOpenTable)
#include "tst_db_opentable.moc"
