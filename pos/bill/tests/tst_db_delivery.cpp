// Delivery orders: look-ups by phone, the unpaid save with its delivery row
// (two error files when it fails), dispatch that never gives a delivery to two
// employees, and settlement that asks first and then writes all or nothing.
#include "Clock.h"
#include "DbValues.h"
#include "DeliveryOrders.h"
#include "ErrorBill.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zq;
using namespace zq::pos;
using zqtest::intOf;
using zqtest::money;
using zqtest::moneyOf;
using zqtest::textOf;

namespace {

// One fixed moment feeds both the station's clock and the bill dates, so no result depends on when
// the tests run. makeBill dates a bill two minutes earlier, 18:28:00.
const QDateTime kNow(QDate(2026, 5, 20), QTime(18, 30, 0));

// What one test works with: a folder for error files, a database and a stopped clock. Tests build
// it as a local, once per data row, because several of them count whole tables or list the whole
// error folder and would be upset by another row's leftovers.
struct Station {
    zqtest::TestAppDir dir;
    zqtest::TestDb t;
    FixedClock clock{kNow};
    Db &db() { return t.db(); }
    // Shift 4 is the value saveStoresOpenBill expects back in ClassID. appPath points into this
    // station's own folder, which is where the failure tests look for the error files and the log.
    DeliveryContext context(const QString &plate = {})
    {
        DeliveryContext c;
        c.shiftId = 4;
        c.plate = plate;
        c.appPath = dir.path();
        return c;
    }
};

// Builds a bill in memory only; nothing is stored here. The amount is fixed at 2 per line, so
// expected totals are twice the sum of the prices: 12.5 and 8 give 25 + 16 = 41. Head and line
// totals are computed from the same figures and therefore agree.
PosBill makeBill(const QString &number, const QList<QPair<QString, QString>> &dishes)
{
    PosBill b;
    b.hasHead = true;
    b.head.BNo = number;
    b.head.X_Date = kNow.addSecs(-120);
    b.head.R_ID = b.head.R_Name = QStringLiteral("No.1");
    // This remark is the one thing in the bill that differs between the delivery and the counter
    // sale in restoreFromTwoFiles, which overwrites it for the sale.
    b.head.Remark = QStringLiteral("送餐");
    Money total;
    int no = 0;
    for (const auto &[code, price] : dishes) {
        PosBillLine l;
        l.No = ++no;
        l.C_ID = code;
        // The name follows from the code, so D2 becomes 菜D2. limitedSaleRefuses expects exactly
        // that name in its message.
        l.C_Name = QStringLiteral("菜") + code;
        l.Amount = money("2");
        // The three prices are equal, so the bill carries no discount and YTotal can be set to the
        // same value as Total.
        l.DYPrice = l.YPrice = l.SPrice = money(price);
        l.Total = l.YTotal = l.SPrice.mul(l.Amount);
        l.TypeName = QStringLiteral("点单");
        total += l.Total;
        b.lines << l;
    }
    b.head.YTotal = b.head.Total = total;
    return b;
}

// Makes every INSERT of table fail, on either engine.
bool provokeInsertFailure(Db &db, const QString &table)
{
    // RAISE(ABORT) makes the INSERT itself fail with an error, as a real write error would. The
    // table name is put in with arg() because an identifier cannot be a bound value.
    if (db.engine() == Engine::SQLite)
        return db.execRaw(QStringLiteral("CREATE TRIGGER provoked BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'provoked');"
                                         " END").arg(table));
    // PostgreSQL triggers call a function, so that has to exist first; && skips the trigger if
    // creating it failed. Both engines use the trigger name "provoked", which restoreFromTwoFiles
    // relies on when it drops the trigger.
    return db.execRaw(QStringLiteral("CREATE OR REPLACE FUNCTION provoked_fail() RETURNS trigger LANGUAGE plpgsql"
                                     " AS $$ BEGIN RAISE EXCEPTION 'provoked'; END $$"))
        && db.execRaw(QStringLiteral("CREATE TRIGGER provoked BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION"
                                     " provoked_fail()").arg(table));
}

// Stores a one-dish order through the real save and returns the head's Aut_ID; callers check it
// for non-zero. With the fixed amount of 2, the default price of 10 makes a total of 20.
qint64 storeDelivery(Station &s, const QString &number, const QString &phone, const QString &name,
                     const QString &address, const QString &price = QStringLiteral("10"))
{
    PosBill b = makeBill(number, {{QStringLiteral("D1"), price}});
    const auto r = DeliveryOrders::SaveDeliveryOrder(s.db(), s.clock, b, s.context(), name, address, phone);
    // QVERIFY returns without a value and so cannot be used in a function that returns an id. The
    // warning keeps the reason visible when the caller's own check then fails.
    if (!r.stored())
        qWarning() << r.error << r.message;
    return r.billAutId;
}

// Three ways, so that settlement can show one payment row per way. Only 港币 has a rate other than
// 1, which makes the bill amount and the converted amount differ: 40 becomes 36.
void addPayWays(Db &db)
{
    for (const auto &[id, name, rate] : QList<std::tuple<QString, QString, QString>>{
             {"01", "现金", "1"}, {"02", "储值卡", "1"}, {"03", "港币", "0.9"}})
        QVERIFY(db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES (?, ?, ?)", {id, name, money(rate).toDb()}));
}

// Fetches the way through DeliveryDesk instead of building it by hand, so settle receives what the
// desk itself would offer. An unknown name yields a default-constructed way, not an error.
DeliveryDesk::PayWay wayNamed(Db &db, const QString &name)
{
    for (const auto &w : DeliveryDesk::payWays(db))
        if (w.PName == name)
            return w;
    return {};
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row; the names in QFETCH must match the column
// names and types.
class TestDelivery : public QObject {
    Q_OBJECT

private slots:
    // The address form's and the status bar's look-up: the newest delivery of
    // the number, else the phone book's address; the phone is a bound value.
    void lookupByPhone_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fromDelivery");
        QTest::addColumn<bool>("fromBook");
        // Both orders are saved under the same stopped clock with the same bill date, so only the
        // order of storing tells them apart. The phone book also has this number, and its 电话簿地址
        // must lose to the delivery.
        QTest::newRow("two deliveries: the newer") << "13800000001" << "王先生" << "阳光花园2栋" << true << false;
        // The number has two book entries and the one inserted last is expected. The book table is
        // filled without a name, hence the empty name beside a found address.
        QTest::newRow("phone book only: address") << "13900000009" << "" << "科技大厦1205" << false << true;
        QTest::newRow("new number") << "13700000000" << "" << "" << false << false;
        // Pasted into the SQL text, this value would make the condition true for any row and
        // return some other customer. As a bound value it is merely a number nobody has.
        QTest::newRow("quote in the number") << "1' OR '1'='1" << "" << "" << false << false;
        QTest::newRow("empty phone") << "" << "" << "" << false << false;
    }
    void lookupByPhone()
    {
        QFETCH(QString, phone);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, fromDelivery);
        QFETCH(bool, fromBook);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(storeDelivery(s, "KC0001", "13800000001", "李女士", "幸福小区3栋"));
        QVERIFY(storeDelivery(s, "KC0002", "13800000001", "王先生", "阳光花园2栋"));
        // A delivery stored without a phone. The "empty phone" row would find 无号码 if an empty
        // number were looked up like any other; it has to come back with nothing.
        QVERIFY(storeDelivery(s, "KC0003", "", "无号码", "某地"));
        QVERIFY(s.db().exec("INSERT INTO B_AddressTel (CTel, CAddress) VALUES ('13900000009', '旧地址'),"
                            " ('13900000009', '科技大厦1205'), ('13800000001', '电话簿地址')"));
        const DeliveryCustomer c = DeliveryOrders::customerForPhone(s.db(), phone);
        QCOMPARE(c.name, name);
        QCOMPARE(c.address, address);
        QCOMPARE(c.fromDelivery, fromDelivery);
        QCOMPARE(c.fromPhoneBook, fromBook);
        // The status bar's name must agree with the form's in all five rows, including the
        // phone-book one, where an address is found but the name stays empty.
        QCOMPARE(DeliveryOrders::callerName(s.db(), phone), name);
    }

    // The unpaid save: an open head with the lines' total, the plate or "送餐"
    // in X_ID, no payment rows, the delivery row with its defaults.
    void saveStoresOpenBill_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("xId");
        QTest::newRow("no plate") << "" << "送餐";
        QTest::newRow("plate 18") << "18" << "18";
    }
    void saveStoresOpenBill()
    {
        QFETCH(QString, plate);
        QFETCH(QString, xId);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        // Two lines of amount 2: 12.5 × 2 + 8 × 2 = 41, the figure expected in both Total and
        // XFTotal.
        PosBill b = makeBill("KC0100", {{"D1", "12.5"}, {"D2", "8"}});
        const auto r = DeliveryOrders::SaveDeliveryOrder(s.db(), s.clock, b, s.context(plate), "张先生", "幸福小区1栋",
                                                         "13811112222");
        QVERIFY2(r.stored(), qPrintable(r.error + r.message));
        const auto h = s.db().firstRow("SELECT isFinish, X_ID, MNum, Total, XFTotal, GathTotal, GathRate, Return,"
                                       " GathUID, Remark, ClassID, BNo FROM XFMaster WHERE Aut_ID = ?", {r.billAutId});
        QVERIFY(h && !h->isEmpty());
        QCOMPARE(h->value(0).toInt(), 0);
        QCOMPARE(h->value(1).toString(), xId);
        QCOMPARE(h->value(2).toInt(), 0);
        QCOMPARE(Money::fromDb(h->value(3)), money("41"));
        QCOMPARE(Money::fromDb(h->value(4)), money("41"));
        // The collected total, the rate and the change stay at zero until settlement, which later
        // sets GathRate to 100 and GathTotal to the bill's total.
        QCOMPARE(Money::fromDb(h->value(5)), Money());
        QCOMPARE(Money::fromDb(h->value(6)), Money());
        QCOMPARE(Money::fromDb(h->value(7)), Money());
        // NULL and an empty string both read as an empty QString here, so either passes for an
        // unset cashier.
        QCOMPARE(h->value(8).toString(), QString());
        QCOMPARE(h->value(9).toString(), QString("送餐"));
        // The shift that took the order, from Station::context. Settlement replaces it with the
        // shift that collects the money.
        QCOMPARE(h->value(10).toInt(), 4);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {r.billAutId}), 2);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList"), 0);
        // The row is read back by phone and then tied to the saved head by its Aut_ID, so the link
        // between the two tables is checked as well as the contents.
        const auto d = DeliveryOrders::newestForPhone(s.db(), "13811112222");
        QVERIFY(d);
        QCOMPARE(d->XFMasterAut_ID, r.billAutId);
        QCOMPARE(d->BNo, QString("KC0100"));
        QCOMPARE(d->CName, QString("张先生"));
        QCOMPARE(d->Address, QString("幸福小区1栋"));
        QCOMPARE(d->SName, QString());
        QVERIFY(!d->isFinish && !d->isGath);
    }

    // A failure at any write: nothing stored, a log line, the head and lines
    // files but no payment file.
    void failedSaveLeavesTwoFiles_data()
    {
        // One row per table the save writes to. Together they show that a failure in one table
        // leaves nothing behind in the other two, in particular that a failed delivery row also
        // takes back the head and the lines.
        QTest::addColumn<QString>("table");
        QTest::newRow("head") << "XFMaster";
        QTest::newRow("lines") << "XFDetail";
        QTest::newRow("delivery row") << "XFSongCan";
    }
    void failedSaveLeavesTwoFiles()
    {
        QFETCH(QString, table);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        // The trigger has to be in place before the save, and the test stops if it could not be
        // created; otherwise the order would simply be stored.
        QVERIFY2(provokeInsertFailure(s.db(), table), qPrintable(s.db().lastError()));
        PosBill b = makeBill("KC0200", {{"D1", "10"}});
        const auto r = DeliveryOrders::SaveDeliveryOrder(s.db(), s.clock, b, s.context(), "赵女士", "科技大厦", "139");
        QCOMPARE(int(r.status), int(SaleSaveResult::Status::Failed));
        QCOMPARE(r.message, QString("保存收款时，程序出错！"));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan"), 0);
        const QDir folder(ErrorBill::folder(s.dir.path()));
        // An exact list, so an extra payment file would fail the test too. entryList sorts by
        // name, and the dot sorts before the D, which puts the head file first.
        QCOMPARE(folder.entryList(QDir::Files), (QStringList{"KC0200.xml", "KC0200Detail.xml"}));
        QCOMPARE(r.errorFiles.size(), 2);
        QFile log(s.dir.file("errorlog.ini"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("[SnaptillSaveLog]"));
        QVERIFY(text.contains("KC0200"));
        // The head file keeps "送餐" in X_ID.
        QFile head(folder.filePath("KC0200.xml"));
        // The comparison is on raw bytes, so it depends on the file's encoding and on the
        // attribute form as well as on the value.
        QVERIFY(head.open(QIODevice::ReadOnly));
        QVERIFY(head.readAll().contains("X_ID=\"送餐\""));
    }

    // A failed delivery's two files bring the bill back (lines, plate, no
    // payment rows) and it is stored as an order again; a sale's bill without
    // its payment file, or a delivery's without its lines, is not restored.
    void restoreFromTwoFiles_data()
    {
        // The delivery flag selects how the files come about: a save that really fails, or a
        // direct write of a sale's bill. The removed column then takes one file away, or none when
        // it is empty.
        QTest::addColumn<bool>("delivery");
        QTest::addColumn<QString>("removed");   // file taken away before the restore
        QTest::addColumn<int>("status");
        QTest::newRow("delivery's two files") << true << "" << int(ErrorBill::ReadResult::Status::Read);
        QTest::newRow("delivery without lines") << true << "KC0210Detail.xml"
                                                << int(ErrorBill::ReadResult::Status::Missing);
        QTest::newRow("sale without payments") << false << "KC0210Pay.xml"
                                               << int(ErrorBill::ReadResult::Status::Missing);
    }
    void restoreFromTwoFiles()
    {
        QFETCH(bool, delivery);
        QFETCH(QString, removed);
        QFETCH(int, status);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        const QDir folder(ErrorBill::folder(s.dir.path()));
        // The total is (10 + 6.5) × 2 = 33, checked after the restore and again after the second
        // save.
        PosBill b = makeBill("KC0210", {{"D1", "10"}, {"D2", "6.5"}});
        if (delivery) {
            // Failing at the delivery row means the files are the ones a real failed save leaves
            // behind, with plate 18 in them, rather than files made up for the test.
            QVERIFY(provokeInsertFailure(s.db(), "XFSongCan"));
            const auto failed =
                DeliveryOrders::SaveDeliveryOrder(s.db(), s.clock, b, s.context("18"), "赵女士", "科技大厦", "139");
            QCOMPARE(int(failed.status), int(SaleSaveResult::Status::Failed));
            // The trigger must go before the restored bill is saved, or that save would fail as
            // well. SQLite finds a trigger by name alone, while PostgreSQL also needs its table.
            QVERIFY(s.db().execRaw(s.db().engine() == Engine::SQLite ? QStringLiteral("DROP TRIGGER provoked")
                                                                     : QStringLiteral("DROP TRIGGER provoked ON XFSongCan")));
        } else {
            b.head.Remark = QStringLiteral("外卖");   // a counter sale's
            // The sale never reaches the database: its files are written directly, so that the
            // payment file exists and can then be removed.
            QVERIFY(ErrorBill::write(folder.path(), b, "18", nullptr));
        }
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(folder.filePath(removed)));

        const auto restored = ErrorBill::restore(s.db(), s.dir.path(), "KC0210");
        QCOMPARE(int(restored.status), status);
        // The two rows with a file taken away end here, once status and message are checked; what
        // follows needs a complete bill.
        if (!restored.ok()) {
            QCOMPARE(restored.message, QString("1723"));
            return;
        }
        QCOMPARE(restored.plate, QString("18"));
        QCOMPARE(restored.bill.lines.size(), 2);
        QVERIFY(restored.bill.payments.isEmpty());
        QCOMPARE(restored.bill.head.Total, money("33"));

        PosBill again = restored.bill;
        // The plate is passed on from the restore result, not repeated as a literal. X_ID = 18 in
        // the new head thus shows that it survived the way through the file and back.
        const auto r = DeliveryOrders::SaveDeliveryOrder(s.db(), s.clock, again, s.context(restored.plate), "赵女士",
                                                         "科技大厦", "139");
        QVERIFY2(r.stored(), qPrintable(r.error + r.message));
        QCOMPARE(textOf(s.db(), "SELECT X_ID FROM XFMaster WHERE Aut_ID = ?", {r.billAutId}), QString("18"));
        QCOMPARE(moneyOf(s.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {r.billAutId}), money("33"));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {r.billAutId}), 2);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = ?", {r.billAutId}), 1);
        // After the successful save the files lie in the "saved" subfolder. QDir::Files leaves
        // directories out, so that subfolder does not spoil the check for an empty folder.
        QVERIFY(folder.entryList(QDir::Files).isEmpty());
        QVERIFY(folder.exists("saved/KC0210.xml") && folder.exists("saved/KC0210Detail.xml"));
    }

    // A limited dish with too few portions left refuses the order; nothing stored.
    void limitedSaleRefuses()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        // A limit of 3 with 2 already used leaves 1, while the order asks for 2 of D2. D1 has no
        // row in this table and is not limited, so one limited dish is enough to refuse the whole
        // bill.
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('D2', '菜D2', 1, 3, 2)"));
        PosBill b = makeBill("KC0300", {{"D1", "10"}, {"D2", "5"}});
        const auto r = DeliveryOrders::SaveDeliveryOrder(s.db(), s.clock, b, s.context(), "钱", "地址", "1380");
        QCOMPARE(int(r.status), int(SaleSaveResult::Status::LimitedSale));
        QCOMPARE(r.message, QString("出品【菜D2】限量销售，剩下1"));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan"), 0);
        // The used amount is still 2: the refused order must not have reserved any portions.
        QCOMPARE(moneyOf(s.db(), "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'D2'"), money("2"));
        // A refusal is not a failed save, so no error files are expected. The folder may be absent
        // altogether, and that counts as empty.
        QVERIFY(!QDir(ErrorBill::folder(s.dir.path())).exists()
                || QDir(ErrorBill::folder(s.dir.path())).entryList(QDir::Files).isEmpty());
    }

    void removeForBill()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        const qint64 a = storeDelivery(s, "KC0400", "1", "a", "x");
        const qint64 b = storeDelivery(s, "KC0401", "2", "b", "y");
        QVERIFY(a && b);
        // Removal goes by the head's Aut_ID. The second order is there to show that its delivery
        // row is left alone.
        QVERIFY(DeliveryOrders::removeForBill(s.db(), a));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = ?", {a}), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE XFMasterAut_ID = ?", {b}), 1);
        // An id that matches no delivery still returns true: having nothing to remove counts as
        // success, not as an error.
        QVERIFY(DeliveryOrders::removeForBill(s.db(), b + 1000));
    }

    // The area filter: the address's head cut at 14 GBK bytes, matched as it
    // stands; chosen rows always stay.
    void areaFilter_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty filter") << "幸福小区" << false << "" << true;
        QTest::newRow("similar address") << "幸福小区3栋" << false << "幸福小区" << true;
        QTest::newRow("other address") << "科技大厦" << false << "幸福小区" << false;
        QTest::newRow("chosen row stays") << "科技大厦" << true << "幸福小区" << true;
        // As a LIKE pattern, % would match any address. The row expects no match because 科技大厦
        // contains no percent sign.
        QTest::newRow("percent is literal") << "科技大厦" << false << "%" << false;
        // In LIKE, the underscore stands for any one character, so A_B would match A1B. Here it
        // has to be an underscore in the address itself.
        QTest::newRow("underscore is literal") << "A1B" << false << "A_B" << false;
        QTest::newRow("quote is literal") << "O'Neil Road" << false << "O'N" << true;
    }
    void areaFilter()
    {
        QFETCH(QString, address);
        QFETCH(bool, chosen);
        QFETCH(QString, filter);
        QFETCH(bool, passes);
        DeliveryRow r;
        r.Address = address;
        // isFinish doubles as the chosen mark while the list is being edited. The row exists only
        // in memory, so this test needs no database.
        r.isFinish = chosen;
        QCOMPARE(DeliveryDesk::passesArea(r, filter), passes);
    }
    void toggleCutsAtFourteenBytes()
    {
        DeliveryRow r;
        // 13 bytes before "单", which would cross 14: it is left out whole.
        r.Address = QStringLiteral("幸福小区3栋12单元201室");
        QString area;
        // Counted in GBK: 幸福小区 is 8 bytes, 3 makes 9, 栋 makes 11 and 12 makes 13. 单 needs two
        // more, which would be 15, so the area ends before it.
        DeliveryDesk::toggleDispatch(r, "小张", &area);
        QVERIFY(r.isFinish);
        QCOMPARE(r.SName, QString("小张"));
        QCOMPARE(area, QString("幸福小区3栋12"));
        // The same call on a chosen row undoes the choice: the mark, the employee and the area
        // text are all cleared.
        DeliveryDesk::toggleDispatch(r, "小张", &area);
        QVERIFY(!r.isFinish);
        QCOMPARE(r.SName, QString());
        QCOMPARE(area, QString());
    }

    // Two stations dispatch the same delivery: the second batch is refused as a
    // whole and the row keeps the first employee.
    void dispatchRace()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(storeDelivery(s, "KC0500", "1", "a", "幸福小区"));
        QVERIFY(storeDelivery(s, "KC0501", "2", "b", "阳光花园"));
        // A second connection to the same database plays the other station. Both lists are read
        // before either side writes, which is what makes the second one stale.
        auto other = s.t.openAnother();
        QVERIFY(other);
        const QList<DeliveryRow> readA = DeliveryDesk::dispatchList(s.db());
        const QList<DeliveryRow> readB = DeliveryDesk::dispatchList(*other);
        QCOMPARE(readA.size(), 2);
        // The order of the rows must be the same as well, since below a[0] and b[0] have to be the
        // same delivery.
        QCOMPARE(readB, readA);

        // The edits go into a copy. writeDispatch takes the list as read together with the edited
        // one, so readA has to stay untouched.
        QList<DeliveryRow> a = readA;
        DeliveryDesk::toggleDispatch(a[0], "小张", nullptr);
        QList<DeliveryRow> b = readB;
        // The second station picks one free delivery and one that the first station also picked.
        // With only the contested row, the test could not show that the free one is held back too.
        DeliveryDesk::toggleDispatch(b[1], "小李", nullptr);
        DeliveryDesk::toggleDispatch(b[0], "小李", nullptr);

        QString error;
        QVERIFY2(DeliveryDesk::writeDispatch(s.db(), readA, a, &error), qPrintable(error));
        // readB still shows KC0500 as open, but the first batch has been written by now. The write
        // has to notice the stored row has changed instead of relying on the list.
        QVERIFY(!DeliveryDesk::writeDispatch(*other, readB, b, &error));
        QCOMPARE(textOf(s.db(), "SELECT SName FROM XFSongCan WHERE BNo = 'KC0500'"), QString("小张"));
        // All or nothing: the second station's other row is not dispatched either.
        QCOMPARE(intOf(s.db(), "SELECT isFinish FROM XFSongCan WHERE BNo = 'KC0501'"), 0);
        // Reloaded, the second station sees only the row still open and may take it.
        const QList<DeliveryRow> again = DeliveryDesk::dispatchList(*other);
        QCOMPARE(again.size(), 1);
        QList<DeliveryRow> c = again;
        DeliveryDesk::toggleDispatch(c[0], "小李", nullptr);
        QVERIFY(DeliveryDesk::writeDispatch(*other, again, c, &error));
        QCOMPARE(DeliveryDesk::dispatchList(s.db()).size(), 0);
        // With a name the list is limited to that employee's deliveries; without one it returns
        // both employees', as the next check shows.
        QCOMPARE(DeliveryDesk::settlementList(s.db(), "小李").size(), 1);
        QCOMPARE(DeliveryDesk::settlementList(s.db()).size(), 2);
    }

    // Settlement: every bill confirmed before anything is written; cancelling
    // one leaves all open; a bill no longer open rolls all back.
    void settlement_data()
    {
        QTest::addColumn<int>("cancelAt");    // 1-based confirmation answered 退出, 0 none
        QTest::addColumn<int>("voidedBill");  // 1-based bill voided meanwhile, 0 none
        QTest::addColumn<int>("outcome");
        using O = DeliveryDesk::SettleOutcome;
        QTest::newRow("all confirmed") << 0 << 0 << int(O::Settled);
        // Cancelling at the last question is the strictest case: two bills have been confirmed by
        // then and still must not be written.
        QTest::newRow("third cancelled") << 3 << 0 << int(O::Cancelled);
        QTest::newRow("second voided meanwhile") << 0 << 2 << int(O::Failed);
    }
    void settlement()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, voidedBill);
        QFETCH(int, outcome);
        Station s;
        ZQ_REQUIRE_DB(s.t);
        addPayWays(s.db());
        QList<qint64> bills;
        // Prices 10, 20 and 30 at amount 2 give totals of 20, 40 and 60. Different totals let the
        // checks tell the bills apart.
        for (int i = 1; i <= 3; ++i)
            bills << storeDelivery(s, QStringLiteral("KC060%1").arg(i), "1", "a", "x", QString::number(10 * i));
        // The list read next still has three rows, so it does not filter on KType. It is settle
        // that has to find the bill no longer open.
        if (voidedBill)
            QVERIFY(s.db().exec("UPDATE XFMaster SET KType = 1 WHERE Aut_ID = ?", {bills.at(voidedBill - 1)}));
        // None of these deliveries was dispatched, yet the list without an employee contains them:
        // it covers what is unsettled, not just what has been sent out.
        const QList<DeliveryRow> rows = DeliveryDesk::settlementList(s.db());
        QCOMPARE(rows.size(), 3);

        QStringList shown;
        // Shift 12 differs from the 4 stored with the order, so the ClassID check can tell the
        // collecting shift from the one that took the order.
        DeliveryDesk::Settler who{"9", "收银乙", 12};
        // The callback notes the bill before it answers, so shown.size() is the 1-based number of
        // the current question. cancelAt 3 therefore refuses the third, and 0 never matches, which
        // confirms them all.
        const auto r = DeliveryDesk::settle(s.db(), s.clock, rows, wayNamed(s.db(), "港币"), who,
                                            [&](const DeliveryDesk::BillToConfirm &b) {
                                                shown << b.BNo + "=" + b.Total.toPlainString();
                                                return shown.size() != cancelAt;
                                            });
        QCOMPARE(int(r.outcome), outcome);
        if (outcome == int(DeliveryDesk::SettleOutcome::Settled)) {
            QCOMPARE(shown, (QStringList{"KC0601=20", "KC0602=40", "KC0603=60"}));
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1 AND GathRate = 100"
                                   " AND GathTotal = Total AND ClassID = 12 AND GathUID = '9' AND GathName = '收银乙'"),
                     3);
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE isGath = 1"), 3);
            // One payment row per way; only the chosen one carries amounts.
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?", {bills.at(1)}), 3);
            // YTotal holds the part of the bill this way covers, PTotal the same amount at the
            // way's rate: 40 and 40 × 0.9 = 36.
            QCOMPARE(moneyOf(s.db(), "SELECT YTotal FROM XFPayList WHERE XFMasterAut_ID = ? AND PName = '港币'",
                             {bills.at(1)}),
                     money("40"));
            QCOMPARE(moneyOf(s.db(), "SELECT PTotal FROM XFPayList WHERE XFMasterAut_ID = ? AND PName = '港币'",
                             {bills.at(1)}),
                     money("36"));
            // Three bills with three ways make nine payment rows. Only the chosen way's row in
            // each has a YTotal; the others are NULL, not zero.
            QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList WHERE YTotal IS NOT NULL"), 3);
            QCOMPARE(DeliveryDesk::settlementList(s.db()).size(), 0);
            return;
        }
        if (outcome == int(DeliveryDesk::SettleOutcome::Failed))
            QCOMPARE(r.message, QString("保存送餐内容出错！"));
        // Cancelled and failed runs must look the same in the database. With the second bill
        // voided, anything already written for the first has to be rolled back, so the counts
        // cover the whole tables.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1 OR GathTotal <> 0"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFSongCan WHERE isGath = 1"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList"), 0);
        QCOMPARE(DeliveryDesk::settlementList(s.db()).size(), 3);
    }

    // The stored-value way needs a card the settlement does not read.
    void storedValueWayRefused()
    {
        Station s;
        ZQ_REQUIRE_DB(s.t);
        addPayWays(s.db());
        QVERIFY(storeDelivery(s, "KC0700", "1", "a", "x"));
        bool asked = false;
        // The callback records that it was called and, through the assignment's value, would also
        // confirm. A missing refusal would thus lead to a settled bill and not pass for a
        // cancellation.
        const auto r = DeliveryDesk::settle(s.db(), s.clock, DeliveryDesk::settlementList(s.db()),
                                            wayNamed(s.db(), "储值卡"), {"9", "乙", 1},
                                            [&](const DeliveryDesk::BillToConfirm &) { return asked = true; });
        QCOMPARE(int(r.outcome), int(DeliveryDesk::SettleOutcome::Failed));
        // The way is refused before the first question, so the cashier does not confirm bills that
        // cannot be settled.
        QVERIFY(!asked);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM XFPayList"), 0);
    }
};

// The .moc file is included after this because the Q_OBJECT class is defined in a .cpp file; its
// meta-object code needs the full class definition above it.
ZQ_TEST_MAIN(TestDelivery)
#include "tst_db_delivery.moc"
