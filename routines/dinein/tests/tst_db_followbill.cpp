// The follow bill's changes without a manager: what each writes (its log row
// and its column), entries refused before anything is written, entries equal
// to the stored value, a closed or vanished bill, and a line another station
// moved away meanwhile.
#include "FollowBill.h"
#include "OrderFixture.h"

#include "Clock.h"
#include "DbValues.h"
#include "Db.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// Fixed time handed to the service through FixedClock, so no run depends on the wall clock.
const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 30));
const QString kOperator = QStringLiteral("收银");

// Picks a seeded line before its database id exists: the _data functions run before any Shop is
// built, so their rows can hold only this symbol, and lineId() turns it into the real id later.
// The enum is unscoped, so it passes as an int through the test tables.
enum Line { NoLine, Chicken, Fish };

// Bill B001 on A01 (4 guests) with two lines: 3 portions of chicken at 28, held
// back; 2 fish at a price of their own (isPrice) of 68, one given away, released.
struct Shop {
    // Declared first, so the database is opened before the other members are set up and is
    // destroyed after them.
    zqtest::TestDb t;
    orderfix::Ids ids;
    FixedClock clock{kNow};
    qint64 chicken = 0, fish = 0;
    // True only when the database opened, the seed succeeded and both lines got an id. A
    // constructor cannot fail a test by itself, so each test checks this right after
    // ZQ_REQUIRE_DB.
    bool ok = false;

    Shop()
    {
        // The && skips the seed when the database did not open.
        ok = t.ok() && orderfix::seed(db(), ids);
        // isPrice 0 makes this the line that refuses a new unit price (1440), while surcharge and
        // quantity are allowed on it. isPrint 0 leaves something for Release to change. No
        // surcharge or gift is set here.
        chicken = zqtest::insertId(db(), "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit,"
                                         " YPrice, SPrice, Amount, isPrice, isPrint, TypeName)"
                                         " VALUES (?, 1, ?, 'D01', '宫保鸡丁', '份', 28, 28, 3, 0, 0, '点单')",
                                   {ids.bill, ids.chicken});
        // SongAmount 1 of Amount 2 sets the lowest quantity this line accepts: 1 passes, 0.5 is
        // refused with 1443. isPrint is already 1, so a Release on it has nothing to do.
        fish = zqtest::insertId(db(), "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit,"
                                      " YPrice, SPrice, Amount, SongAmount, isPrice, isPrint, TypeName)"
                                      " VALUES (?, 2, ?, 'D03', '清蒸鲈鱼', '条', 68, 68, 2, 1, 1, 1, '点单')",
                                {ids.bill, ids.fish});
        ok = ok && chicken && fish;
    }
    Db &db() { return t.db(); }
    // NoLine gives 0, the line id sent with changes to the bill itself.
    qint64 lineId(int line) const { return line == Chicken ? chicken : line == Fish ? fish : 0; }
    // Builds a new service for every call, so nothing carries over between two changes except what
    // is in the database. The request holds only ids and the typed text, no values loaded earlier;
    // the old values in the log and the bounds have to come from the stored rows.
    FollowResult apply(FollowOp op, int line, const QString &entry)
    {
        FollowBill svc(db(), clock, kOperator);
        return svc.apply({op, ids.bill, lineId(line), entry});
    }
    // Every column of the bill and its lines, to see that nothing changed.
    QString snapshot()
    {
        // SELECT * takes in columns added to the tables later, and ORDER BY keeps the text
        // comparable between two calls. S_Log is not part of it, which is why the tests count log
        // rows separately.
        QStringList out;
        for (const QString &sql : {QStringLiteral("SELECT * FROM XFMaster ORDER BY Aut_ID"),
                                   QStringLiteral("SELECT * FROM XFDetail ORDER BY Aut_ID")}) {
            db().eachRow(sql, {}, [&out](const QSqlQuery &q) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    out << r.value(i).toString();
            });
        }
        return out.join(QLatin1Char('|'));
    }
    int logRows() { return intOf(db(), "SELECT COUNT(*) FROM S_Log"); }
};

} // namespace

class TestDbFollowBill : public QObject {
    Q_OBJECT

private slots:
    // Covers the three answers of load(): an open bill with its table, mode and lines, a closed
    // bill, and a number that does not exist.
    void load()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO B_XF (XWay, XType) VALUES ('堂食', '正常消费')"));
        // Links the bill to the mode row just inserted, the one with the highest id, so that
        // modeName has something to resolve to.
        QVERIFY(s.db().exec("UPDATE XFMaster SET B_XFAut_ID = (SELECT MAX(Aut_ID) FROM B_XF), Total = 140.5"));
        // The table code is typed in lower case on purpose: "a01" must find the bill on A01.
        FollowBillData d = FollowBill::load(s.db(), "B001", "a01");
        QVERIFY2(d.ok(), qPrintable(d.error));
        QCOMPARE(d.bill.id, s.ids.bill);
        QCOMPARE(d.bill.MNum, 4);
        QCOMPARE(d.bill.Total, zqtest::money("140.5"));
        QCOMPARE(d.tableName, QStringLiteral("一号台"));
        QCOMPARE(d.modeName, QStringLiteral("正常消费"));
        QCOMPARE(d.lines.size(), 2);
        // The fish line has one portion given away, so takenOff() is 1 of its 2.
        QCOMPARE(d.lines[1].takenOff(), Money::fromInt(1));
        QVERIFY(d.lines[1].isPrice && !d.lines[0].isPrice);

        // The same bill number now gives Closed, while the unknown B999 gives message 1403, so the
        // caller can tell the two apart.
        QVERIFY(s.db().exec("UPDATE XFMaster SET isFinish = 1"));
        QCOMPARE(int(FollowBill::load(s.db(), "B001", "A01").status), int(FollowBillData::Status::Closed));
        QCOMPARE(FollowBill::load(s.db(), "B999", "A01").messageId(), QStringLiteral("1403"));
    }

    // One row per kind of change. Each gives the entry, the log kind and text it must produce, and
    // a query that reads the changed column back. Several values are joined with '/', which
    // change() splits again.
    void change_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("check");      // a query giving the changed value(s)
        QTest::addColumn<QString>("expected");

        QTest::newRow("guests") << int(FollowOp::Guests) << int(NoLine) << "6" << "人数"
                                << "原人数为 4 修改人数为: 6 操作" << "SELECT MNum FROM XFMaster" << "6";
        // The blanks around K18 must be gone in both the log and the column. The bill had no card
        // number before, so the old value in the log text is empty and two spaces meet there.
        QTest::newRow("card number") << int(FollowOp::CardNo) << int(NoLine) << " K18 " << "卡号"
                                     << "原卡号为  修改卡号为: K18 操作" << "SELECT X_ID FROM XFMaster" << "K18";
        // A new unit price goes to both SPrice and YPrice, hence the joined query. The log shows
        // the amount without trailing zeros: 72.50 becomes 72.5.
        QTest::newRow("unit price, both prices")
            << int(FollowOp::UnitPrice) << int(Fish) << "72.50" << "改价"
            << "出品 清蒸鲈鱼 原价格 68 修改价格为: 72.5 操作"
            << "SELECT CAST(SPrice AS VARCHAR(30)) || '/' || CAST(YPrice AS VARCHAR(30)) FROM XFDetail WHERE C_ID = 'D03'"
            << "72.5/72.5";
        // Zero is a valid price; only negative ones are refused.
        QTest::newRow("unit price to 0") << int(FollowOp::UnitPrice) << int(Fish) << "0" << "改价"
                                         << "出品 清蒸鲈鱼 原价格 68 修改价格为: 0 操作"
                                         << "SELECT CAST(SPrice AS VARCHAR(30)) FROM XFDetail WHERE C_ID = 'D03'" << "0";
        // The surcharge goes to AddPrice and leaves the price columns out of it; the log quotes
        // the line's price of 28, not an earlier surcharge. It works on a line without a price of
        // its own.
        QTest::newRow("surcharge") << int(FollowOp::Surcharge) << int(Chicken) << "5" << "加价"
                                   << "出品 宫保鸡丁 原价格 28 另加价为: 5 操作"
                                   << "SELECT CAST(AddPrice AS VARCHAR(30)) FROM XFDetail WHERE C_ID = 'D01'" << "5";
        QTest::newRow("quantity up") << int(FollowOp::Quantity) << int(Chicken) << "4.5" << "改数量"
                                     << "出品 宫保鸡丁 原数量 3 改数量为: 4.5 操作"
                                     << "SELECT CAST(Amount AS VARCHAR(30)) FROM XFDetail WHERE C_ID = 'D01'" << "4.5";
        // The bound is inclusive: with 2 ordered and 1 given away, 1 is still accepted.
        QTest::newRow("quantity down to the gift") << int(FollowOp::Quantity) << int(Fish) << "1" << "改数量"
                                                   << "出品 清蒸鲈鱼 原数量 2 改数量为: 1 操作"
                                                   << "SELECT CAST(Amount AS VARCHAR(30)) FROM XFDetail WHERE C_ID = 'D03'"
                                                   << "1";
        QTest::newRow("release") << int(FollowOp::Release) << int(Chicken) << "" << "厨打" << "出品 宫保鸡丁 安排厨打 操作"
                                 << "SELECT isPrint FROM XFDetail WHERE C_ID = 'D01'" << "1";
    }
    void change()
    {
        QFETCH(int, op);
        QFETCH(int, line);
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(QString, log);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);

        const FollowResult r = s.apply(FollowOp(op), line, entry);
        // On failure this prints the message id of a refusal or the text of a database error,
        // whichever is set.
        QVERIFY2(r.status == FollowResult::Status::Done, qPrintable(r.messageId + r.error));
        // Numbers come back as the engine prints them: compare them as amounts.
        const QString value = textOf(s.db(), check);
        QStringList got = value.split('/'), want = expected.split('/');
        // Stops the test on a different count, so indexing both lists in the loop stays in range.
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i) {
            // An expected value that parses as an amount is compared as one, so "72.5" matches
            // "72.5000". Text such as K18 is compared literally. If the value read back is not a
            // number it becomes -1, which no row expects, so the comparison fails.
            if (const auto amount = Money::parse(want[i]))
                QCOMPARE(Money::parseRounded(got[i]).value_or(Money::fromInt(-1)), *amount);
            else
                QCOMPARE(got[i], want[i]);
        }

        // Exactly one row must exist, which also lets the next query read it without a WHERE.
        QCOMPARE(s.logRows(), 1);
        const auto row = s.db().firstRow("SELECT R_ID, BNo, sType, Log, Log1, Operator, LDate FROM S_Log");
        QVERIFY(row && !row->isEmpty());
        QCOMPARE(row->value("R_ID").toString(), QStringLiteral("A01"));
        QCOMPARE(row->value("BNo").toString(), QStringLiteral("B001"));
        QCOMPARE(row->value("sType").toString(), kind);
        QCOMPARE(row->value("Log").toString(), log);
        // Qt treats a null and an empty QString as equal, so either NULL or an empty text in Log1
        // passes.
        QCOMPARE(row->value("Log1").toString(), QString());
        QCOMPARE(row->value("Operator").toString(), kOperator);
        QCOMPARE(r.logText, log);
    }

    // The bill's own history keeps every replaced card number.
    void cardNumberHistory()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.apply(FollowOp::CardNo, NoLine, "K18").status == FollowResult::Status::Done);
        QVERIFY(s.apply(FollowOp::CardNo, NoLine, "K20").status == FollowResult::Status::Done);
        QCOMPARE(textOf(s.db(), "SELECT X_ID FROM XFMaster"), QStringLiteral("K20"));
        // Each change appends the number it replaces. The first replaced an empty one, so nothing
        // follows its colon; the second replaced K18. The current K20 appears only in X_ID.
        QCOMPARE(textOf(s.db(), "SELECT Log FROM XFMaster"), QStringLiteral(" 改卡号原号: 改卡号原号:K18"));
    }

    // Each row breaks one rule and names the message for it: 1441 for text that is no amount, 1444
    // for a negative price or surcharge, 1442 for a quantity of zero or less, 1443 for one below
    // what was given away.
    void refusedBeforeAnyWrite_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("messageId");

        QTest::newRow("guests not a number") << int(FollowOp::Guests) << int(NoLine) << "四" << "1445";
        QTest::newRow("guests negative") << int(FollowOp::Guests) << int(NoLine) << "-1" << "1445";
        QTest::newRow("guests a fraction") << int(FollowOp::Guests) << int(NoLine) << "2.5" << "1445";
        QTest::newRow("card number too long") << int(FollowOp::CardNo) << int(NoLine) << QString(31, 'K') << "1446";
        QTest::newRow("price not a number") << int(FollowOp::UnitPrice) << int(Fish) << "七十" << "1441";
        QTest::newRow("price with five decimals") << int(FollowOp::UnitPrice) << int(Fish) << "1.23456" << "1441";
        QTest::newRow("price negative") << int(FollowOp::UnitPrice) << int(Fish) << "-1" << "1444";
        // 30 is a good price, so the refusal can come only from the line's isPrice 0.
        QTest::newRow("price on a line without own price") << int(FollowOp::UnitPrice) << int(Chicken) << "30" << "1440";
        QTest::newRow("surcharge negative") << int(FollowOp::Surcharge) << int(Chicken) << "-0.5" << "1444";
        QTest::newRow("surcharge not a number") << int(FollowOp::Surcharge) << int(Chicken) << "5元" << "1441";
        QTest::newRow("quantity 0") << int(FollowOp::Quantity) << int(Chicken) << "0" << "1442";
        QTest::newRow("quantity negative") << int(FollowOp::Quantity) << int(Chicken) << "-2" << "1442";
        QTest::newRow("quantity not a number") << int(FollowOp::Quantity) << int(Chicken) << "x" << "1441";
        QTest::newRow("quantity below what was given away") << int(FollowOp::Quantity) << int(Fish) << "0.5" << "1443";
    }
    void refusedBeforeAnyWrite()
    {
        QFETCH(int, op);
        QFETCH(int, line);
        QFETCH(QString, entry);
        QFETCH(QString, messageId);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // Taken after seeding, so any later difference comes from the refused change.
        const QString before = s.snapshot();
        const FollowResult r = s.apply(FollowOp(op), line, entry);
        QCOMPARE(int(r.status), int(FollowResult::Status::Refused));
        QCOMPARE(r.messageId, messageId);
        QCOMPARE(s.logRows(), 0);
        QCOMPARE(s.snapshot(), before);
    }

    // Entries are compared as amounts, not as text: "68.00" equals the stored 68. The result is
    // Unchanged, neither Done nor Refused, and no log row is written.
    void equalEntryWritesNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("entry");
        QTest::newRow("guests") << int(FollowOp::Guests) << int(NoLine) << "4";
        QTest::newRow("unit price") << int(FollowOp::UnitPrice) << int(Fish) << "68.00";
        QTest::newRow("surcharge") << int(FollowOp::Surcharge) << int(Chicken) << "0";
        QTest::newRow("quantity") << int(FollowOp::Quantity) << int(Chicken) << "3";
        QTest::newRow("release of a released line") << int(FollowOp::Release) << int(Fish) << "";
    }
    void equalEntryWritesNothing()
    {
        QFETCH(int, op);
        QFETCH(int, line);
        QFETCH(QString, entry);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const QString before = s.snapshot();
        QCOMPARE(int(s.apply(FollowOp(op), line, entry).status), int(FollowResult::Status::Unchanged));
        QCOMPARE(s.logRows(), 0);
        QCOMPARE(s.snapshot(), before);
    }

    // A bill closed or deleted by another station, a line it moved to another
    // bill: refused under the lock, nothing written, the window told to reload.
    void lostRace_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("messageId");
        const QString closed = QStringLiteral("UPDATE XFMaster SET isFinish = 1");
        // Adding 100 gives the line another bill id while the row itself stays, so looking it up
        // by line id alone would still find it.
        const QString moved = QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = XFMasterAut_ID + 100 WHERE C_ID = 'D01'");
        const QString deleted = QStringLiteral("DELETE FROM XFMaster");
        QTest::newRow("closed: guests") << closed << int(FollowOp::Guests) << "6" << "1404";
        QTest::newRow("closed: card") << closed << int(FollowOp::CardNo) << "K1" << "1404";
        QTest::newRow("closed: surcharge") << closed << int(FollowOp::Surcharge) << "2" << "1404";
        QTest::newRow("closed: quantity") << closed << int(FollowOp::Quantity) << "5" << "1404";
        QTest::newRow("closed: release") << closed << int(FollowOp::Release) << "" << "1404";
        QTest::newRow("deleted: guests") << deleted << int(FollowOp::Guests) << "6" << "1403";
        QTest::newRow("line moved: quantity") << moved << int(FollowOp::Quantity) << "5" << "1406";
        QTest::newRow("line moved: surcharge") << moved << int(FollowOp::Surcharge) << "2" << "1406";
        QTest::newRow("line moved: release") << moved << int(FollowOp::Release) << "" << "1406";
    }
    void lostRace()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, op);
        QFETCH(QString, entry);
        QFETCH(QString, messageId);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // The window loaded the bill; then another station changed it.
        const FollowBillData loaded = FollowBill::load(s.db(), "B001", "A01");
        QVERIFY(loaded.ok());
        {
            // The second connection makes its change outside the service, and its handle ends with
            // this block before the change under test starts.
            auto other = s.t.openAnother();
            QVERIFY(other && other->exec(meanwhile));
        }
        // Taken after the other station's change, so the comparison below covers only what the
        // refused change might have written.
        const QString before = s.snapshot();
        // The chicken line is sent for guests and card number too; those rows still expect the
        // refusal about the bill.
        const FollowResult r = s.apply(FollowOp(op), Chicken, entry);
        QCOMPARE(int(r.status), int(FollowResult::Status::Refused));
        QCOMPARE(r.messageId, messageId);
        // Separates these refusals from a mistyped entry: here the window's data is stale and must
        // be reloaded.
        QVERIFY(r.lostRace());
        QCOMPARE(s.logRows(), 0);
        QCOMPARE(s.snapshot(), before);
    }

    // The quantity bound is read under the lock: a gift another station made
    // after the window loaded the line counts.
    void quantityBoundReadUnderLock()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        {
            auto other = s.t.openAnother();
            // Raises what is taken off the chicken line from 0 to 2 of its 3 portions. TuiAmount
            // counts toward the bound just as SongAmount does.
            QVERIFY(other && other->exec("UPDATE XFDetail SET TuiAmount = 2 WHERE C_ID = 'D01'"));
        }
        // 1 is below the new bound of 2 and is refused; 2 meets it and is saved. With the bound as
        // seeded, 1 would have passed. The second call also shows that a refusal leaves the line
        // open to further changes.
        QCOMPARE(s.apply(FollowOp::Quantity, Chicken, "1").messageId, QStringLiteral("1443"));
        QCOMPARE(int(s.apply(FollowOp::Quantity, Chicken, "2").status), int(FollowResult::Status::Done));
    }
};

ZQ_TEST_MAIN(TestDbFollowBill)
#include "tst_db_followbill.moc"
