// The kitchen print server's cycle on a real database, with a fake spooler, a
// recording printer and a clock that stands still.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "IniFile.h"
#include "Money.h"
#include "PrintServer.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

// Follows kitchen and floor tickets from order lines to printers and on to confirmed, failed or
// listed. The tests build a Kitchen, add bills and lines, and drive the server either through
// cycle() or by calling single steps. Results are read back from S_PrintList and XFDetail, from
// the tickets the recording printer kept, and from errorlog.ini. A queue row's PrintType is its
// state: 0 waits, 3 is printing, 2 is confirmed, 1 is an error, while notices start at 4 or 5 and
// end at 6. A job is arranged in one cycle, printed in a later one and confirmed after that, so
// the number of cycle() calls matters.
const QStringList kTemplates = {
    QStringLiteral("格式一.rmf"),   QStringLiteral("格式二.rmf"),    QStringLiteral("print2.rmf"),
    QStringLiteral("print3.rmf"),   QStringLiteral("TNamePrint.rmf"), QStringLiteral("BillPrint.rmf"),
    QStringLiteral("DLprint.rmf"),  QStringLiteral("PBprint.rmf"),    QStringLiteral("DLTCPrint.rmf"),
    QStringLiteral("ZTPrint.rmf")};

// A restaurant with a hot kitchen (printer "Hot", backup "Cold"), a cold
// kitchen ("Cold", backup "Hot") and one bill at a time.
struct Kitchen {
    // Members are destroyed in reverse order, so the server declared below goes before the
    // database, clock, spooler and printer it was built on. Tests change the spooler and clock
    // after setUp() and the server sees it, so these must outlive it; keep the order when adding
    // members.
    zqtest::TestDb t;
    zqtest::TestAppDir app;
    // Time moves when a test calls advance(), which takes seconds. Between such calls a stored
    // time can be compared with clock.now() for equality.
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
    FakeSpoolerWatch spooler;
    RecordingTicketPrinter printer;
    QHash<QString, QString> machine;   // DLPrint, PBPrint
    // Null until setUp() has run. Held by pointer so that it can be built after the printers are
    // known, and so that a test can replace it to play a restart on the same database.
    std::unique_ptr<PrintServer> server;
    // Aut_ID values of the fixture rows, filled by setUp(). Bills, lines and strategies refer to
    // departments and dishes by these ids, not by codes such as "001".
    qint64 hot = 0, cold = 0, fish = 0, salad = 0, soup = 0, bread = 0, catMain = 0, catCold = 0;

    // Call it first in a test and check the result, because server is null before it succeeds. It
    // returns false when the test database is not usable or a template cannot be copied; rows are
    // inserted after the server exists, but nothing runs until a test asks for it.
    bool setUp()
    {
        if (!t.ok())
            return false;
        // Strategies name a format without its extension, while recorded tickets show the file
        // name: 格式一 in a strategy comes out as 格式一.rmf. A new format used in a test therefore
        // needs its file in this list.
        for (const QString &f : kTemplates)
            if (!app.copyFromBuild(f))
                return false;
        // The silent spooler test reads printer marks by position, index 0 for Hot and 1 for Cold,
        // so changing this order changes what it checks.
        spooler.setPrinters({QStringLiteral("Hot"), QStringLiteral("Cold"), QStringLiteral("Bar")});
        server = std::make_unique<PrintServer>(t.db(), clock, spooler, printer);
        // The lookup happens at each call, so a test can name the floor or table printer after
        // setUp() by inserting into machine. A key that is absent gives an empty string, which
        // leaves that kind of ticket switched off. The lambda holds this, so a Kitchen has to stay
        // where it was built.
        server->readSetting = [this](const QString &k) { return machine.value(k); };
        // CBNo is the last number handed out, not the next one: 999 with prefix A makes the first
        // hot ticket A1000, just past the three padded digits.
        hot = insert("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo, PPrex) VALUES (?,?,?,?,?)",
                     {"热菜", "Hot", "Cold", 999, "A"});
        // Starting from 6 without a prefix, cold kitchen tickets come out as 007, 008, 009 in the
        // order they are arranged. Hot and Cold back each other up, so a diverted ticket can be
        // told by its printer.
        cold = insert("INSERT INTO B_DepartMentChuPin (DepCName, MPrint, SPrint, CBNo, PPrex) VALUES (?,?,?,?,?)",
                      {"凉菜", "Cold", "Hot", 6, ""});
        catMain = insert("INSERT INTO B_ChuPinType (ID, TName) VALUES (?,?)", {"01", "主菜"});
        catCold = insert("INSERT INTO B_ChuPinType (ID, TName) VALUES (?,?)", {"02", "冷盘"});
        fish = dish("001", "清蒸鱼", catMain);
        salad = dish("002", "拍黄瓜", catCold);
        soup = dish("003", "例汤", catMain);
        bread = dish("004", "米饭", catMain);
        // Fish: hot kitchen (slot 1) and cold kitchen (slot 3); salad: cold only;
        // soup: a strategy row without departments; bread: no strategy.
        strategy(fish, {hot, "热菜", "走快", "格式一"}, {}, {cold, "凉菜", "配料", "格式二"});
        strategy(salad, {cold, "凉菜", "", "格式一"}, {}, {});
        strategy(soup, {}, {}, {});
        return true;
    }

    // Appends RETURNING Aut_ID to read the new key in the same statement, which works for both
    // database engines the tests run on. The table therefore needs an Aut_ID column, and sql must
    // not end in a semicolon or carry its own RETURNING. A failure is logged with the database's
    // text and gives -1.
    qint64 insert(const char *sql, const QVariantList &values)
    {
        QSqlQuery q = t.db().newQuery();
        if (!t.db().exec(QString::fromUtf8(sql) + QStringLiteral(" RETURNING Aut_ID"), values, &q) || !q.next()) {
            qWarning() << t.db().lastError();
            return -1;
        }
        const qint64 id = q.value(0).toLongLong();
        // Ends the statement before returning, so no open result is left on the connection when
        // the next write or transaction starts.
        q.finish();
        return id;
    }
    // The category is the Aut_ID from B_ChuPinType, not its ID text such as "01". A dish made here
    // has no print strategy until strategy() is called for it.
    qint64 dish(const char *code, const char *name, qint64 category)
    {
        return insert("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID) VALUES (?,?,?)",
                      {QString::fromUtf8(code), QString::fromUtf8(name), category});
    }
    // One department's part in a dish's strategy. Braces left empty give an invalid QVariant for
    // dep, which is bound as NULL and so means that no department uses this slot.
    struct Slot {
        QVariant dep;
        QString name, remark, format;
    };
    // The three arguments fill the M, S and T columns, slots 1 to 3, and any of them may be empty.
    // MPrint, SPrint and TPrint hold template names in this table, whereas MPrint and SPrint in
    // B_DepartMentChuPin hold the main and backup printer names.
    void strategy(qint64 dishId, const Slot &m, const Slot &s, const Slot &t3)
    {
        insert("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, MB_Aut_ID, MName, MRmark, MPrint, SB_Aut_ID, SName, "
               "SRmark, SPrint, TB_Aut_ID, TName, TRmark, TPrint) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {dishId, m.dep, m.name, m.remark, m.format, s.dep, s.name, s.remark, s.format, t3.dep, t3.name,
                t3.remark, t3.format});
    }
    // Every bill gets table A01, opener 王 and shift value 88, which the arranging test expects to
    // find copied into the queue row. Two bills therefore differ by bno and remark alone.
    qint64 bill(const QString &bno, const QString &remark = QString())
    {
        return insert("INSERT INTO XFMaster (BNo, R_ID, R_Name, Remark, OpenUser, X_ID, X_Date) "
                      "VALUES (?,?,?,?,?,?,?)",
                      {bno, "A01", "一号台", remark, "王", "88", dates::toDb(clock.now())});
    }
    // The defaults describe a new, released kitchen line. A printType of 1 makes it a notice, and
    // an isPrint of 0 holds it back from arranging. The amount is fixed at 2, whatever the dish,
    // and the remark belongs to the line, separate from the bill's.
    qint64 line(qint64 billId, int no, qint64 dishId, const QString &name, int printType = 0, int isPrint = 1,
                const QString &remark = QString())
    {
        return insert("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_Name, Unit, Amount, isPrint, "
                      "PrintType, Remark, XDate, Operator) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                      {billId, no, dishId, name, "份", "2", isPrint, printType, remark, dates::toDb(clock.now()),
                       "李"});
    }
    // A query that gives no value becomes an invalid QVariant, so toInt() on the result reads 0
    // and toString() reads empty.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return t.db().scalar(sql, values).value_or(QVariant());
    }
    // The condition is pasted into the SQL as it stands, with ? for bound values; 1=1 counts the
    // whole queue, including error rows and notices.
    int count(const QString &where, const QVariantList &values = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE ") + where, values).toInt();
    }
    // Loads the file anew on each call, so it sees what the server has written up to now. Tests
    // use first() and last() on the result, which relies on the keys being listed in the order
    // they were logged.
    QStringList errorLog()
    {
        IniFile ini(app.file(QStringLiteral("errorlog.ini")));
        ini.load();
        QStringList out;
        for (const QString &k : ini.keys(QStringLiteral("PGalleyjetLog")))
            out << ini.value(QStringLiteral("PGalleyjetLog"), k);
        return out;
    }
    // The job cycle as the timer runs it, with a fresh spooler view.
    void cycle() { server->RunJobCycle(); }
    // The back office's floor notices: return notices (state 4) and one table change (state 5).
    void queueNotices(int returns)
    {
        // The index in the dish name lets a test recognise the single rows, 退菜0, 退菜1 and so on.
        // They share one table, and the tests expect them together on one ticket, one printed row
        // per notice.
        for (int i = 0; i < returns; ++i)
            insert("INSERT INTO S_PrintList (C_Name, R_Name, PrintName, SelPrint, PrintType, Printorder) "
                   "VALUES (?,?,?,?,?,?)",
                   {QStringLiteral("退菜%1").arg(i), "一号台", "@allPrint", 1, 4, 2});
        // Added whatever the argument is, so queueNotices(3) leaves four rows, three in state 4
        // and one in state 5.
        insert("INSERT INTO S_PrintList (R_Name, Remark1, PrintName, SelPrint, PrintType, Printorder) "
               "VALUES (?,?,?,?,?,?)",
               {"二号台", "B77", "@allPrint", 1, 5, 2});
    }
};

} // namespace

// Qt Test runs the private slots one by one and feeds a slot from the one of the same name ending
// in _data. Tests that need a server build their own Kitchen, so none depends on rows, settings or
// printer marks left by another.
class TstDbPrintServer : public QObject {
    Q_OBJECT
private slots:
    void arrangesReleasedLinesPerDepartment();
    void ticketNumbers_data();
    void ticketNumbers();
    void jobWithoutPrinterIsAnErrorAtOnce();
    void failedSaveQueuesNothingTwice();
    void printsOnMainPrinterAndConfirms();
    void busyPrinterHandsItsJobToTheBackup();
    void timeouts_data();
    void timeouts();
    void noPrinterAtAllIsReported();
    void failedPrintGoesToErrorList();
    void grouping_data();
    void grouping();
    void floorAndTableTickets();
    void notices();
    void pausedCycleDoesNothing();
    void failedFloorPrintStaysListed_data();
    void failedFloorPrintStaysListed();
    void failedTicketGoesByErrorPolicy_data();
    void failedTicketGoesByErrorPolicy();
    void printedTicketIsNotTimedOut();
    void silentSpoolerFailsItsPrinters();
    void unreachableSpoolerKeepsJobsQueued();
    void setMealHeadMakesNoJob();
    void lineWithoutStrategyIsListedOnce();
};

// Puts five lines on one bill, each taking a different way through arranging: two departments, a
// notice, a strategy without departments, no strategy, and a line not yet released.
void TstDbPrintServer::arrangesReleasedLinesPerDepartment()
{
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 b = k.bill(QStringLiteral("B1"), QStringLiteral("不要辣"));
    const qint64 fishLine = k.line(b, 1, k.fish, QStringLiteral("清蒸鱼"));
    const qint64 noticeLine = k.line(b, 2, k.salad, QStringLiteral("拍黄瓜"), 1, 1, QStringLiteral("加醋"));
    const qint64 soupLine = k.line(b, 3, k.soup, QStringLiteral("例汤"));
    const qint64 breadLine = k.line(b, 4, k.bread, QStringLiteral("米饭"));
    const qint64 heldLine = k.line(b, 5, k.fish, QStringLiteral("清蒸鱼"), 0, 0);
    // The steps are called singly here, so the printer list has to be filled first. Jobs are
    // checked against it while being arranged, and one whose printer is not known becomes an error
    // instead of waiting.
    k.server->RefreshPrinterStatus();
    k.server->ArrangeKitchenJobs();

    // Fish: slots 1 and 3, numbers from their own departments' counters.
    QSqlQuery q = k.t.db().newQuery();
    // Ordering by Aut_ID gives the fish's jobs in the order they were inserted, slot 1 before slot
    // 3, which the two blocks of checks below depend on.
    QVERIFY(k.t.db().exec(QStringLiteral("SELECT CNo, PrintName, SPrintName, PrintModel, fjRemark, SelPrint, Remark, "
                                         "PrintType, R_ID, BNo, TName, Amount, OpenUser, X_ID, Operator FROM "
                                         "S_PrintList WHERE XFMasterAut_ID = ? AND No = 1 ORDER BY Aut_ID"),
                          {b}, &q));
    QVERIFY(q.next());
    // The hot counter stood at 999 with prefix A, so 999 + 1 gives A1000.
    QCOMPARE(q.value(0).toString(), QStringLiteral("A1000"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Hot"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("Cold"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("格式一"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("走快"));
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(q.value(6).toString(), QStringLiteral("不要辣"));   // the bill's remark on kitchen tickets
    QCOMPARE(q.value(7).toInt(), 0);
    QCOMPARE(q.value(8).toString(), QStringLiteral("A01"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("B1"));
    QCOMPARE(q.value(10).toString(), QStringLiteral("主菜"));
    // Compared as Money because the amount was bound as the text "2" and each engine may hand the
    // column back in its own form.
    QCOMPARE(Money::fromDb(q.value(11)), Money::fromInt(2));
    QCOMPARE(q.value(12).toString(), QStringLiteral("王"));
    QCOMPARE(q.value(13).toString(), QStringLiteral("88"));
    QCOMPARE(q.value(14).toString(), QStringLiteral("李"));
    QVERIFY(q.next());
    // The second job counts on the cold department's own counter, 6 + 1, independent of the hot
    // number taken just before.
    QCOMPARE(q.value(0).toString(), QStringLiteral("007"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Cold"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("格式二"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("配料"));
    QVERIFY(!q.next());

    // A notice line: kind 1 and the line's own remark.
    QVERIFY(k.t.db().exec(QStringLiteral("SELECT SelPrint, Remark, CNo FROM S_PrintList WHERE XFMasterAut_ID = ? AND "
                                         "No = 2"),
                          {b}, &q));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("加醋"));
    // The fish's second job took 007, so this line gets 008. A notice draws from the same counter
    // as kitchen tickets.
    QCOMPARE(q.value(2).toString(), QStringLiteral("008"));
    QVERIFY(!q.next());

    auto lineState = [&k](qint64 id) {
        return k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {id}).toInt();
    };
    // State 3 on a line means that arranging has dealt with it, whether or not a job came out. It
    // is a different column from PrintType in the queue, where 3 means printing.
    QCOMPARE(lineState(fishLine), 3);
    QCOMPARE(lineState(noticeLine), 3);
    QCOMPARE(lineState(soupLine), 3);   // strategy without departments: arranged, no job
    QCOMPARE(lineState(breadLine), 3);  // no strategy: listed in the error list, no job
    QCOMPARE(lineState(heldLine), 0);   // not released
    // A line collects its tickets' numbers in slot order, each followed by a semicolon.
    QCOMPARE(k.scalar(QStringLiteral("SELECT CNo FROM XFDetail WHERE Aut_ID = ?"), {fishLine}).toString(),
             QStringLiteral("A1000;007;"));
    // Two rows for the fish, one for the salad notice and one error row for the bread; the soup
    // and the held line add none.
    QCOMPARE(k.count(QStringLiteral("1=1")), 4);
    QCOMPARE(k.count(QStringLiteral("PrintType = 1 AND No = 4")), 1);

    // A second arrangement finds nothing new.
    k.server->ArrangeKitchenJobs();
    QCOMPARE(k.count(QStringLiteral("1=1")), 4);
    // The bread's missing strategy shows in the queue as an error row but is not written to
    // errorlog.ini.
    QVERIFY(k.errorLog().isEmpty());
}

// Numbers are padded with zeros to three digits and grow beyond that without being cut, so 7 gives
// 007 and 1000 keeps its four digits. A prefix is put in front and does not count towards the
// width.
void TstDbPrintServer::ticketNumbers_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << QString() << qint64(7) << QStringLiteral("007");
    QTest::newRow("prefix past 999") << QStringLiteral("A") << qint64(1000) << QStringLiteral("A1000");
    QTest::newRow("no prefix past 999") << QString() << qint64(1000) << QStringLiteral("1000");
}

void TstDbPrintServer::ticketNumbers()
{
    QFETCH(QString, prefix);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(PrintServer::formatTicketNo(prefix, n), expected);
}

// Three slots of one dish fail in three ways: a department with no printer, one whose printer
// "Gone" the spooler does not have, and a department id that does not exist. Each must give an
// error row of its own while arranging, not hold up the other two.
void TstDbPrintServer::jobWithoutPrinterIsAnErrorAtOnce()
{
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 noPrinter = k.insert("INSERT INTO B_DepartMentChuPin (DepCName) VALUES (?)", {"面点"});
    const qint64 unknown = k.insert("INSERT INTO B_DepartMentChuPin (DepCName, MPrint) VALUES (?,?)",
                                    {"烧腊", "Gone"});
    const qint64 d = k.dish("010", "馒头", k.catMain);
    // 9999 is an id that no inserted department has, as when a department is deleted while
    // strategies still point to it.
    k.strategy(d, {noPrinter, "面点", "", "格式一"}, {unknown, "烧腊", "", "格式一"}, {9999, "已删除", "", "格式一"});
    const qint64 b = k.bill(QStringLiteral("B2"));
    k.line(b, 1, d, QStringLiteral("馒头"));
    k.server->RefreshPrinterStatus();
    k.server->ArrangeKitchenJobs();

    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), 3);
    QCOMPARE(k.count(QStringLiteral("PrintType = 1 AND CNo = '999'")), 1);   // the department that is gone
    QCOMPARE(k.errorLog().size(), 3);
    // Nothing of it waits in the queue or reaches a printer.
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("PrintType = 0")), 0);
    QVERIFY(k.printer.tickets.isEmpty());
}

// A line's jobs, its numbers and its state must be saved together or not at all. If the jobs
// stayed after a failed save, the line would still count as new, and the next pass would queue
// them a second time.
void TstDbPrintServer::failedSaveQueuesNothingTwice()
{
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 b = k.bill(QStringLiteral("B3"));
    const qint64 fishLine = k.line(b, 1, k.fish, QStringLiteral("清蒸鱼"));
    const qint64 saladLine = k.line(b, 2, k.salad, QStringLiteral("拍黄瓜"));
    const qint64 other = k.line(k.bill(QStringLiteral("B3b")), 1, k.salad, QStringLiteral("拍黄瓜"));
    // The ticket numbers of the fish cannot be written: its jobs are already in
    // the queue when the save fails.
    if (k.t.engine() == Engine::SQLite) {
        // The trigger fires on writing CNo and for the fish alone, so the other lines save as
        // usual. SQLite takes the failing statement inside the trigger; PostgreSQL needs a
        // separate function to raise the error.
        QVERIFY(k.t.db().execRaw(QStringLiteral("CREATE TRIGGER zq_fail BEFORE UPDATE OF CNo ON XFDetail "
                                                "WHEN NEW.C_Name = '清蒸鱼' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    } else {
        QVERIFY(k.t.db().execRaw(QStringLiteral("CREATE FUNCTION zq_fail() RETURNS trigger AS $$ BEGIN "
                                                "RAISE EXCEPTION 'disk full'; END $$ LANGUAGE plpgsql")));
        QVERIFY(k.t.db().execRaw(QStringLiteral("CREATE TRIGGER zq_fail BEFORE UPDATE OF CNo ON XFDetail "
                                                "FOR EACH ROW WHEN (NEW.C_Name = '清蒸鱼') EXECUTE FUNCTION zq_fail()")));
    }
    k.server->RefreshPrinterStatus();
    k.server->ArrangeKitchenJobs();
    // The fish has nothing queued and no number taken; the other lines, of its
    // own bill and of another, are not held back.
    QCOMPARE(k.count(QStringLiteral("XFMasterAut_ID = ? AND No = 1"), {b}), 0);
    QCOMPARE(k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {fishLine}).toInt(), 0);
    // The counter is back at 999, so the number A1000 is not lost and goes to the fish on the
    // retry.
    QCOMPARE(k.scalar(QStringLiteral("SELECT CBNo FROM B_DepartMentChuPin WHERE Aut_ID = ?"), {k.hot}).toInt(), 999);
    for (qint64 l : {saladLine, other})
        QCOMPARE(k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {l}).toInt(), 3);
    // One job each for the two salads, which took 007 and 008 from the cold counter.
    QCOMPARE(k.count(QStringLiteral("1=1")), 2);
    QCOMPARE(k.errorLog().size(), 1);

    // PostgreSQL needs the table name to drop a trigger, and SQLite does not accept it.
    QVERIFY(k.t.db().execRaw(k.t.engine() == Engine::SQLite ? QStringLiteral("DROP TRIGGER zq_fail")
                                                             : QStringLiteral("DROP TRIGGER zq_fail ON XFDetail")));
    // The first call retries the fish, and the second shows that nothing is left to arrange. Two
    // salad jobs plus two for the fish make four.
    k.server->ArrangeKitchenJobs();
    k.server->ArrangeKitchenJobs();
    QCOMPARE(k.count(QStringLiteral("1=1")), 4);
    QCOMPARE(k.count(QStringLiteral("CNo = 'A1000'")), 1);
    // The cold number is 009, not 007, because the salads took 007 and 008 while the fish was
    // failing.
    QCOMPARE(k.scalar(QStringLiteral("SELECT CNo FROM XFDetail WHERE Aut_ID = ?"), {fishLine}).toString(),
             QStringLiteral("A1000;009;"));
}

// Steps two tickets for one printer through the states, one cycle at a time. A printer gets one
// ticket per pass, so 007 prints in the second cycle, is confirmed in the third together with the
// printing of 008, and 008 is confirmed in the fourth.
void TstDbPrintServer::printsOnMainPrinterAndConfirms()
{
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 b = k.bill(QStringLiteral("B4"));
    const qint64 l1 = k.line(b, 1, k.salad, QStringLiteral("拍黄瓜"));
    const qint64 l2 = k.line(b, 2, k.salad, QStringLiteral("拍黄瓜"));
    k.cycle();   // arranges; new jobs print from the next cycle on
    QCOMPARE(k.count(QStringLiteral("PrintType = 0 AND PrintName = 'Cold'")), 2);
    QVERIFY(k.printer.tickets.isEmpty());

    k.cycle();
    QCOMPARE(k.printer.tickets.size(), 1);
    // A reference into the ticket list. Read it before the next cycle, which appends to that list
    // and may move its elements.
    const auto &first = k.printer.tickets.first();
    QCOMPARE(first.printer, QStringLiteral("Cold"));
    QCOMPARE(first.templateFile, QStringLiteral("格式一.rmf"));
    QCOMPARE(first.pages.size(), 1);
    QVERIFY2(first.pages.first().contains(QStringLiteral("007")), qPrintable(first.pages.first()));
    QVERIFY(first.pages.first().contains(QStringLiteral("拍黄瓜")));
    QCOMPARE(k.count(QStringLiteral("PrintType = 3")), 1);
    // The clock has not moved, so the stored time must equal now() exactly after its round trip
    // through the database.
    QCOMPARE(dates::fromDb(k.scalar(QStringLiteral("SELECT PrintTime FROM S_PrintList WHERE PrintType = 3"))),
             k.clock.now());

    k.cycle();   // the first is confirmed in the pass that prints the second
    QCOMPARE(k.printer.tickets.size(), 2);
    QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 1);
    QCOMPARE(k.count(QStringLiteral("PrintType = 3")), 1);
    k.cycle();
    QCOMPARE(k.printer.tickets.size(), 2);
    QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 2);
    for (qint64 l : {l1, l2})
        QCOMPARE(k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {l}).toInt(), 3);
}

// With Cold busy, its two waiting jobs go to the backup Hot, one in each pass. The diverted row
// takes the backup's name in PrintName, which is how the two jobs are told apart below.
void TstDbPrintServer::busyPrinterHandsItsJobToTheBackup()
{
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 b = k.bill(QStringLiteral("B5"));
    k.line(b, 1, k.salad, QStringLiteral("拍黄瓜"));
    k.line(b, 2, k.salad, QStringLiteral("拍黄瓜"));
    k.cycle();
    // Set after the first cycle, so both jobs are already queued for Cold and the next cycle has
    // to divert them.
    k.spooler.setMark(QStringLiteral("Cold"), PrinterMark::Busy);
    k.cycle();
    // One ticket on the backup; it then counts as busy for the rest of the pass.
    QCOMPARE(k.printer.tickets.size(), 1);
    QCOMPARE(k.printer.tickets.first().printer, QStringLiteral("Hot"));
    QCOMPARE(k.count(QStringLiteral("PrintType = 3 AND PrintName = 'Hot'")), 1);
    QCOMPARE(k.count(QStringLiteral("PrintType = 0 AND PrintName = 'Cold'")), 1);
    // The backup's empty queue confirms it, and the second goes the same way.
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 1);
    QCOMPARE(k.printer.tickets.size(), 2);
    QCOMPARE(k.printer.tickets.at(1).printer, QStringLiteral("Hot"));
}

// errorPolicy 0 lists the job, 1 sends it to the backup and 2 does both. noticePolicy 0 tells the
// backup printer, 1 each ready printer and 2 none. The limit is 60, so an age of 60 is still in
// time and 61 is over it.
void TstDbPrintServer::timeouts_data()
{
    QTest::addColumn<int>("errorPolicy");
    QTest::addColumn<int>("noticePolicy");
    QTest::addColumn<int>("age");           // minutes in the printing state
    QTest::addColumn<QString>("backup");
    QTest::addColumn<int>("errors");        // jobs in the error list afterwards
    QTest::addColumn<int>("onBackup");      // jobs queued on the backup printer
    QTest::addColumn<QStringList>("notices");   // printers that got the time-out notice

    const QString cold = QStringLiteral("Cold");
    QTest::newRow("not yet at the time-out") << 0 << 0 << 60 << cold << 0 << 0 << QStringList();
    QTest::newRow("error list, notice to backup") << 0 << 0 << 61 << cold << 1 << 0 << QStringList{cold};
    QTest::newRow("backup printer") << 1 << 0 << 61 << cold << 0 << 1 << QStringList{cold};
    // With no backup to take the job or the notice, the job falls back to the error list even
    // under policy 1, and no notice is printed.
    QTest::newRow("backup without one is an error") << 1 << 0 << 61 << QString() << 1 << 0 << QStringList();
    // Hot is marked busy in the test, so the ready printers are Cold and Bar, in the spooler's
    // order. Policy 2 leaves two rows for one ticket, one in the error list and one queued on the
    // backup.
    QTest::newRow("both, notice to every ready printer")
        << 2 << 1 << 61 << cold << 1 << 1 << QStringList{cold, QStringLiteral("Bar")};
    QTest::newRow("no notice") << 2 << 2 << 61 << cold << 1 << 1 << QStringList();
}

void TstDbPrintServer::timeouts()
{
    QFETCH(int, errorPolicy);
    QFETCH(int, noticePolicy);
    QFETCH(int, age);
    QFETCH(QString, backup);
    QFETCH(int, errors);
    QFETCH(int, onBackup);
    QFETCH(QStringList, notices);

    Kitchen k;
    QVERIFY(k.setUp());
    // Changed before any line is arranged, because a queue row carries its backup in SPrintName
    // from the moment it is made.
    QVERIFY(k.t.db().exec(QStringLiteral("UPDATE B_DepartMentChuPin SET SPrint = ? WHERE Aut_ID = ?"), {backup, k.hot}));
    k.server->settings.errorPolicy = errorPolicy;
    k.server->settings.noticePolicy = noticePolicy;
    k.server->settings.timeoutValue = 60;
    const qint64 b = k.bill(QStringLiteral("B6"));
    // Bread normally has no strategy. Giving it one for the hot kitchen alone yields exactly one
    // job, so the counts below speak for a single ticket.
    k.strategy(k.bread, {k.hot, "热菜", "", "格式一"}, {}, {});
    k.line(b, 1, k.bread, QStringLiteral("米饭"));
    k.cycle();
    k.cycle();
    QCOMPARE(k.printer.tickets.size(), 1);
    // The hot printer's queue is stuck.
    k.spooler.setMark(QStringLiteral("Hot"), PrinterMark::Busy);
    k.printer.tickets.clear();
    // The age column is in minutes and advance() takes seconds, so 61 becomes 3660.
    k.clock.advance(qint64(age) * 60);
    k.server->CheckPrintTimeouts();

    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), errors);
    QCOMPARE(k.count(QStringLiteral("PrintType = 0 AND PrintName = ?"), {backup}), onBackup);
    // Beyond the limit the row must leave state 3 in each policy; at exactly 60 it is still there.
    QCOMPARE(k.count(QStringLiteral("PrintType = 3")), age > 60 ? 0 : 1);
    QStringList got;
    for (const auto &t : k.printer.tickets) {
        QCOMPARE(t.templateFile, QStringLiteral("print3.rmf"));
        // The notice is printed elsewhere, so the printer at fault is passed as a template
        // variable and must also be readable on the page.
        QCOMPARE(t.variables.value(QStringLiteral("ErrorPrint")).toString(), QStringLiteral("Hot"));
        QVERIFY(t.pages.join(QString()).contains(QStringLiteral("Hot")));
        got << t.printer;
    }
    QCOMPARE(got, notices);

    if (onBackup) {
        // The backup prints it in the next pass and confirms it after that; a second
        // time-out on the backup goes to the error list, never to a loop.
        k.printer.tickets.clear();
        k.cycle();
        QCOMPARE(k.printer.tickets.size(), 1);
        QCOMPARE(k.printer.tickets.first().printer, QStringLiteral("Cold"));
        k.cycle();
        QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 1);
        QCOMPARE(k.count(QStringLiteral("PrintType IN (0, 3)")), 0);
    }
}

// A spooler that answers with an empty list is taken at its word: the job has no printer and
// becomes an error at once. This differs from a spooler that cannot be reached, where jobs wait.
void TstDbPrintServer::noPrinterAtAllIsReported()
{
    Kitchen k;
    QVERIFY(k.setUp());
    k.spooler.setPrinters({});
    const qint64 b = k.bill(QStringLiteral("B7"));
    k.line(b, 1, k.salad, QStringLiteral("拍黄瓜"));
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), 1);
    QCOMPARE(k.errorLog().size(), 1);
    QVERIFY(k.errorLog().first().contains(QStringLiteral("Cold")));

    // A job queued while the printer still existed is reported when it is gone.
    Kitchen k2;
    QVERIFY(k2.setUp());
    k2.line(k2.bill(QStringLiteral("B8")), 1, k2.salad, QStringLiteral("拍黄瓜"));
    k2.cycle();
    QCOMPARE(k2.count(QStringLiteral("PrintType = 0")), 1);
    // Hot, the salad's backup, is still there and ready, yet the job is listed and not diverted.
    // This is with the settings the server starts with.
    k2.spooler.setPrinters({QStringLiteral("Hot")});
    k2.cycle();
    QCOMPARE(k2.count(QStringLiteral("PrintType = 1")), 1);
    QVERIFY(k2.printer.tickets.isEmpty());
}

// A print call that fails must not leave the row in state 3. The printer's queue is empty in that
// case, which is the same sign that confirms a good ticket.
void TstDbPrintServer::failedPrintGoesToErrorList()
{
    Kitchen k;
    QVERIFY(k.setUp());
    k.line(k.bill(QStringLiteral("B9")), 1, k.salad, QStringLiteral("拍黄瓜"));
    k.printer.failingPrinters.insert(QStringLiteral("Cold"));
    k.cycle();
    k.cycle();
    // It would otherwise be confirmed as done when the printer shows an empty queue.
    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), 1);
    // One more cycle gives the server the chance to confirm or log the job again; the row stays an
    // error and the log keeps its single entry.
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 0);
    QCOMPARE(k.errorLog().size(), 1);
}

// Grouping 0 prints each dish alone, 1 joins dishes of one category and 2 joins dishes of one
// bill, each with its own template. The rows add up to the four lines in each case, 1+1+1+1 or
// 2+1+1.
void TstDbPrintServer::grouping_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QStringList>("templates");   // in print order, one pass each
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("one dish") << 0 << QStringList{QStringLiteral("格式一.rmf"), QStringLiteral("格式一.rmf"),
                                                  QStringLiteral("print2.rmf"), QStringLiteral("格式一.rmf")}
                              << QList<int>{1, 1, 1, 1};
    QTest::newRow("one category") << 1 << QStringList{QStringLiteral("TNamePrint.rmf"),
                                                      QStringLiteral("print2.rmf"), QStringLiteral("TNamePrint.rmf")}
                                  << QList<int>{2, 1, 1};
    QTest::newRow("one bill") << 2 << QStringList{QStringLiteral("BillPrint.rmf"), QStringLiteral("print2.rmf"),
                                                  QStringLiteral("BillPrint.rmf")}
                              << QList<int>{2, 1, 1};
}

// The bread is moved to the cold kitchen so that all four jobs compete for one printer. It differs
// from the salads in both category and bill, so it stays apart under either joining mode.
void TstDbPrintServer::grouping()
{
    QFETCH(int, grouping);
    QFETCH(QStringList, templates);
    QFETCH(QList<int>, rows);
    Kitchen k;
    QVERIFY(k.setUp());
    k.server->settings.grouping = grouping;
    k.strategy(k.bread, {k.cold, "凉菜", "", "格式一"}, {}, {});
    const qint64 b1 = k.bill(QStringLiteral("C1"));
    const qint64 b2 = k.bill(QStringLiteral("C2"));
    k.line(b1, 1, k.salad, QStringLiteral("拍黄瓜"));   // category 冷盘
    k.line(b1, 2, k.salad, QStringLiteral("拍黄瓜"));
    k.line(b1, 3, k.salad, QStringLiteral("拍黄瓜"), 1);   // notice ticket: always alone
    k.line(b2, 1, k.bread, QStringLiteral("米饭"));      // category 主菜, other bill
    k.cycle();
    QStringList got;
    QList<int> gotRows;
    // After the arranging cycle, the longest case needs four passes to print and a fifth to
    // confirm the last ticket. The sixth shows that nothing is printed again.
    for (int pass = 0; pass < 6; ++pass)
        k.cycle();
    for (const auto &t : k.printer.tickets) {
        QCOMPARE(t.printer, QStringLiteral("Cold"));
        got << t.templateFile;
        gotRows << t.rows;
    }
    QCOMPARE(got, templates);
    QCOMPARE(gotRows, rows);
    // Each line on a joined ticket is confirmed, so the count is four rows even where three
    // tickets were printed.
    QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 4);
}

// Floor and table tickets work straight from the bill lines and mark them in isDLPrint and
// isPBPrint. On a dish, isDLPrint set to 1 means the opposite kind of thing: the dish is kept off
// floor tickets.
void TstDbPrintServer::floorAndTableTickets()
{
    Kitchen k;
    QVERIFY(k.setUp());
    QVERIFY(k.t.db().exec(QStringLiteral("UPDATE B_ChuPin SET isDLPrint = 1 WHERE Aut_ID = ?"), {k.bread}));
    // This bill holds nothing but the excluded dish and comes first. Picking a bill without
    // looking at its dishes would stop here and keep D1 and D2 from ever printing.
    const qint64 onlyBread = k.bill(QStringLiteral("D0"));
    k.line(onlyBread, 1, k.bread, QStringLiteral("米饭"));
    const qint64 b1 = k.bill(QStringLiteral("D1"));
    k.line(b1, 1, k.fish, QStringLiteral("清蒸鱼"));
    k.line(b1, 2, k.bread, QStringLiteral("米饭"));
    const qint64 b2 = k.bill(QStringLiteral("D2"));
    k.line(b2, 1, k.soup, QStringLiteral("例汤"));

    // Switched off while the printers are not named.
    k.server->ArrangeKitchenJobs();
    QCOMPARE(k.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isDLPrint = 1 OR isPBPrint = 1")).toInt(), 0);

    k.machine.insert(QStringLiteral("DLPrint"), QStringLiteral("Bar"));
    k.machine.insert(QStringLiteral("PBPrint"), QStringLiteral("Hot"));
    k.printer.tickets.clear();
    k.server->PrintFloorTicket();
    k.server->PrintTableTicket();
    // One floor ticket per cycle; a bill of dishes kept off floor tickets never blocks.
    QCOMPARE(k.printer.tickets.size(), 2);
    QCOMPARE(k.printer.tickets.at(0).printer, QStringLiteral("Bar"));
    QCOMPARE(k.printer.tickets.at(0).templateFile, QStringLiteral("DLprint.rmf"));
    // D1 has two lines, but the bread is left off, so the fish is the one row.
    QCOMPARE(k.printer.tickets.at(0).rows, 1);
    QVERIFY(k.printer.tickets.at(0).pages.join(QString()).contains(QStringLiteral("清蒸鱼")));
    QCOMPARE(k.printer.tickets.at(1).printer, QStringLiteral("Hot"));
    QCOMPARE(k.printer.tickets.at(1).templateFile, QStringLiteral("PBprint.rmf"));
    // The table ticket does show the bread, since the dish's exclusion applies to floor tickets
    // alone.
    QVERIFY(k.printer.tickets.at(1).pages.join(QString()).contains(QStringLiteral("米饭")));
    QCOMPARE(k.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isDLPrint = 1")).toInt(), 1);

    // The first call prints D2 and the second finds nothing to do, which brings the total to
    // three.
    k.server->PrintFloorTicket();
    k.server->PrintFloorTicket();
    QCOMPARE(k.printer.tickets.size(), 3);
    QVERIFY(k.printer.tickets.at(2).pages.join(QString()).contains(QStringLiteral("例汤")));
    // The bread lines of D0 and D1 stay at 0 and are not marked as printed.
    QCOMPARE(k.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isDLPrint = 0")).toInt(), 2);   // bread
}

// Four queued notices make two tickets: the three returns share one with three rows, and the table
// change gets its own. Afterwards all four rows are in state 6, and a further cycle prints
// nothing.
void TstDbPrintServer::notices()
{
    Kitchen k;
    QVERIFY(k.setUp());
    k.queueNotices(3);
    k.cycle();   // no floor printer: they stay
    QCOMPARE(k.count(QStringLiteral("PrintType IN (4, 5)")), 4);
    QVERIFY(k.printer.tickets.isEmpty());

    k.machine.insert(QStringLiteral("DLPrint"), QStringLiteral("Bar"));
    k.cycle();
    QCOMPARE(k.printer.tickets.size(), 2);
    QCOMPARE(k.printer.tickets.at(0).templateFile, QStringLiteral("DLTCPrint.rmf"));
    QCOMPARE(k.printer.tickets.at(0).rows, 3);
    QCOMPARE(k.printer.tickets.at(0).printer, QStringLiteral("Bar"));
    QCOMPARE(k.printer.tickets.at(1).templateFile, QStringLiteral("ZTPrint.rmf"));
    QVERIFY(k.printer.tickets.at(1).pages.join(QString()).contains(QStringLiteral("二号台")));
    QCOMPARE(k.count(QStringLiteral("PrintType = 6")), 4);
    k.cycle();
    QCOMPARE(k.printer.tickets.size(), 2);
}

// While paused, neither the job cycle nor the time-out check touches the queue. The line stays as
// it was and is arranged by the first cycle after the pause ends.
void TstDbPrintServer::pausedCycleDoesNothing()
{
    Kitchen k;
    QVERIFY(k.setUp());
    k.line(k.bill(QStringLiteral("E1")), 1, k.salad, QStringLiteral("拍黄瓜"));
    k.server->paused = true;
    k.cycle();
    k.server->CheckPrintTimeouts();
    QCOMPARE(k.count(QStringLiteral("1=1")), 0);
    k.server->paused = false;
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("1=1")), 1);
}

// Three causes that strike at different points: the printer refuses the job, it is missing from
// the spooler, or the template cannot be read. The reason is the text for staff, while the log
// adds the library's own wording after it.
void TstDbPrintServer::failedFloorPrintStaysListed_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason");   // shown in the error list for the floor ticket
    QTest::addColumn<QString>("logged");   // the library's text after it in errorlog.ini
    QTest::newRow("spooler refuses") << "refused" << "打印机【Bar】拒绝了打印任务" << "(printer Bar failed)";
    QTest::newRow("printer missing") << "missing" << "打印机【Bar】不存在" << "is not installed";
    QTest::newRow("template unreadable") << "damaged" << "打印模板DLprint.rmf无法读取" << "damaged";
}

// Floor tickets and notices have no error state of their own, so the unmarked lines and rows must
// stay ready for a retry. The error list shows them along with the reason of the last attempt.
void TstDbPrintServer::failedFloorPrintStaysListed()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QFETCH(QString, logged);
    Kitchen k;
    QVERIFY(k.setUp());
    k.machine.insert(QStringLiteral("DLPrint"), QStringLiteral("Bar"));
    const QStringList floorTemplates = {QStringLiteral("DLprint.rmf"), QStringLiteral("DLTCPrint.rmf"),
                                        QStringLiteral("ZTPrint.rmf")};
    if (cause == QLatin1String("refused"))
        k.printer.failingPrinters.insert(QStringLiteral("Bar"));
    else if (cause == QLatin1String("missing"))
        k.spooler.setPrinters({QStringLiteral("Hot"), QStringLiteral("Cold")});
    else
        for (const QString &f : floorTemplates)
            k.app.writeFile(f, "<report version=\"1\"><page");
    k.queueNotices(2);
    // The soup's strategy has no departments, so this line leads to a floor ticket and to no
    // kitchen job that would mix into the lists below.
    const qint64 b = k.bill(QStringLiteral("F1"));
    k.line(b, 1, k.soup, QStringLiteral("例汤"));
    auto onBar = [&k] {
        QStringList out;
        for (const auto &t : k.printer.tickets)
            if (t.printer == QLatin1String("Bar"))
                out << t.templateFile;
        return out;
    };

    // Two cycles with the floor printer out: nothing is marked, everything is
    // listed with its reason, and each failure is logged once.
    k.cycle();
    k.cycle();
    QCOMPARE(onBar(), QStringList());
    QCOMPARE(k.count(QStringLiteral("PrintType = 4")), 2);
    QCOMPARE(k.count(QStringLiteral("PrintType = 5")), 1);
    QCOMPARE(k.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isDLPrint = 1")).toInt(), 0);
    QList<QueueRow> errors;
    // queueView() adds failed floor tickets to the error rows, although no S_PrintList row is in
    // state 1 for them.
    QVERIFY(k.server->queueView(JobError, &errors));
    QStringList listed;
    for (const QueueRow &r : errors) {
        QVERIFY2(!r.reason.isEmpty(), qPrintable(r.dish));
        QCOMPARE(r.printer, QStringLiteral("Bar"));
        listed << r.dish;
    }
    // Four entries but three log lines: the list shows both return notices singly, while the log
    // has one entry for each failed ticket, and the two returns share a ticket.
    QCOMPARE(listed, (QStringList{"地哩单 F1", "退菜0", "退菜1", "转台通知"}));
    QCOMPARE(errors.first().reason, reason);
    QCOMPARE(errors.first().table, QStringLiteral("A01"));
    const QStringList log = k.errorLog();
    QCOMPARE(log.size(), 3);
    QVERIFY2(log.first().startsWith(QStringLiteral("地哩单 F1：") + reason), qPrintable(log.first()));
    QVERIFY2(log.first().contains(logged), qPrintable(log.first()));

    // The printer is back: each prints once, then is marked, and the list empties.
    k.printer.failingPrinters.clear();
    k.spooler.setPrinters({QStringLiteral("Hot"), QStringLiteral("Cold"), QStringLiteral("Bar")});
    for (const QString &f : floorTemplates) {
        // The damaged copy is cleared away first, so the template from the build takes its place.
        QFile::remove(k.app.file(f));
        QVERIFY(k.app.copyFromBuild(f));
    }
    k.cycle();
    k.cycle();
    QCOMPARE(onBar(), floorTemplates);
    // The return and table change tickets were the last two printed, so the one before the end is
    // the return ticket, with both notices on it.
    QCOMPARE(k.printer.tickets.at(int(k.printer.tickets.size()) - 2).rows, 2);
    QCOMPARE(k.count(QStringLiteral("PrintType = 6")), 3);
    // The single soup line is marked now that its floor ticket has been printed.
    QCOMPARE(k.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE isDLPrint = 1")).toInt(), 1);
    QVERIFY(k.server->queueView(JobError, &errors));
    QVERIFY(errors.isEmpty());
    QCOMPARE(k.errorLog().size(), 3);
}

// The same three policies as for time-outs, applied to a print that fails at once: the list alone,
// the backup alone, or both.
void TstDbPrintServer::failedTicketGoesByErrorPolicy_data()
{
    QTest::addColumn<int>("errorPolicy");
    QTest::addColumn<int>("listed");           // jobs in the error list afterwards
    QTest::addColumn<QStringList>("printers"); // where the kitchen ticket printed, in order
    QTest::newRow("error list") << 0 << 1 << QStringList();
    QTest::newRow("backup printer") << 1 << 0 << QStringList{"Hot"};
    QTest::newRow("error list and backup") << 2 << 1 << QStringList{"Hot"};
}

void TstDbPrintServer::failedTicketGoesByErrorPolicy()
{
    QFETCH(int, errorPolicy);
    QFETCH(int, listed);
    QFETCH(QStringList, printers);
    Kitchen k;
    QVERIFY(k.setUp());
    k.server->settings.errorPolicy = errorPolicy;
    k.line(k.bill(QStringLiteral("G1")), 1, k.salad, QStringLiteral("拍黄瓜"));
    k.printer.failingPrinters.insert(QStringLiteral("Cold"));
    // The first cycle arranges and the second fails on Cold. The other two leave time for the
    // backup to print the ticket and for the server to confirm it.
    for (int pass = 0; pass < 4; ++pass)
        k.cycle();
    QStringList kitchen, notices;
    for (const auto &t : k.printer.tickets)
        (t.templateFile == QLatin1String("print3.rmf") ? notices : kitchen) << t.printer;
    QCOMPARE(kitchen, printers);
    QCOMPARE(notices, QStringList{"Hot"});   // the error notice goes to the backup printer
    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), listed);
    QList<QueueRow> errors;
    QVERIFY(k.server->queueView(JobError, &errors));
    QCOMPARE(errors.size(), listed);
    if (listed)
        QCOMPARE(errors.first().reason, QStringLiteral("打印机【Cold】拒绝了打印任务"));
}

void TstDbPrintServer::printedTicketIsNotTimedOut()
{
    // A slow cycle and the shortest time-out: the time-out cycle runs every 60
    // seconds, the job cycle every 300, and a ticket that printed fine waits up
    // to five minutes for the pass that confirms it.
    Kitchen k;
    QVERIFY(k.setUp());
    k.server->settings.refreshSeconds = 300;
    k.server->settings.timeoutValue = 60;
    k.server->settings.errorPolicy = 1;
    const qint64 b = k.bill(QStringLiteral("H1"));
    k.line(b, 1, k.salad, QStringLiteral("拍黄瓜"));
    k.line(b, 2, k.salad, QStringLiteral("拍黄瓜"));
    // Plays 30 minutes in steps of 60 seconds, inclusive of both ends. The job cycle runs at
    // second 0, 300, 600 and so on, seven times in all, and the time-out check runs at each step,
    // after the job cycle where both fall together.
    for (int second = 0; second <= 30 * 60; second += 60) {
        if (second % 300 == 0)
            k.cycle();
        k.server->CheckPrintTimeouts();
        k.clock.advance(60);
    }
    // With error policy 1, a ticket wrongly taken as timed out would be printed again on Hot or
    // bring up a notice. Two tickets, both on Cold with the normal format, rule that out.
    QCOMPARE(k.printer.tickets.size(), 2);
    for (const auto &t : k.printer.tickets) {
        QCOMPARE(t.printer, QStringLiteral("Cold"));
        QCOMPARE(t.templateFile, QStringLiteral("格式一.rmf"));
    }
    QCOMPARE(k.count(QStringLiteral("PrintType = 2")), 2);
    QVERIFY(k.errorLog().isEmpty());
}

// A query to the spooler can hang without an error. The wait must end after spoolerTimeoutMs, the
// user interface must stay alive through processEvents, and a printer that did not answer counts
// as failing for that pass.
void TstDbPrintServer::silentSpoolerFailsItsPrinters()
{
    Kitchen k;
    QVERIFY(k.setUp());
    k.server->spoolerTimeoutMs = 300;
    int pumped = 0;
    k.server->processEvents = [&pumped] { ++pumped; };
    k.line(k.bill(QStringLiteral("J1")), 1, k.salad, QStringLiteral("拍黄瓜"));   // Cold, backup Hot
    // Arranges the job while Cold still answers, so the next cycle meets a queued job and a silent
    // printer.
    k.cycle();

    // The cold kitchen's queue does not answer: for this pass it is failing and
    // its job goes to the backup printer; the wait is bounded and events run.
    k.spooler.setHanging(QStringLiteral("Cold"), true);
    QElapsedTimer wall;
    wall.start();
    k.cycle();
    // The limit is well above the 300 ms set for the server, to leave room for a slow machine
    // while still catching an endless wait.
    QVERIFY2(wall.elapsed() < 2000, qPrintable(QString::number(wall.elapsed())));
    QVERIFY(pumped > 0);
    const QList<PrinterItem> marks = k.server->printers();
    QCOMPARE(marks.size(), 3);
    QCOMPARE(int(marks.at(0).mark), int(PrinterMark::Busy));   // Hot printed the diverted ticket
    QCOMPARE(int(marks.at(1).mark), int(PrinterMark::Failing));
    QCOMPARE(k.printer.tickets.size(), 1);
    QCOMPARE(k.printer.tickets.first().printer, QStringLiteral("Hot"));
    QCOMPARE(k.errorLog().size(), 1);
    QVERIFY2(k.errorLog().first().startsWith(QStringLiteral("打印服务没有回答打印机【Cold】")),
             qPrintable(k.errorLog().first()));

    // No answer about the printers at all: every known printer fails this pass.
    k.spooler.setHanging(QString(), true);
    k.server->RefreshPrinterStatus();
    for (const PrinterItem &p : k.server->printers())
        QCOMPARE(int(p.mark), int(PrinterMark::Failing));
    QVERIFY(k.errorLog().last().startsWith(QStringLiteral("打印服务没有响应")));

    // Once it answers again, so do the marks.
    k.spooler.setHanging(QString(), false);
    k.spooler.setHanging(QStringLiteral("Cold"), false);
    // The macro evaluates the expression again until it is true or five seconds have passed, so
    // each try refreshes the marks anew. Answers from the hanging queries may still come in late,
    // and a single check could meet them.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&k] {
            k.server->RefreshPrinterStatus();
            for (const PrinterItem &p : k.server->printers())
                if (p.mark != PrinterMark::Ready)
                    return false;
            return k.server->printers().size() == 3;
        }(),
        5000);
}

// Covers both moments of an outage: at the start, when no printer is known yet, and later, when
// the known ones are kept in the list but marked as failing.
void TstDbPrintServer::unreachableSpoolerKeepsJobsQueued()
{
    // A spooler that cannot be reached (not started yet, restarting) is not a
    // spooler without printers: the jobs wait instead of all becoming errors.
    Kitchen k;
    QVERIFY(k.setUp());
    k.spooler.setReachable(false);
    k.line(k.bill(QStringLiteral("L1")), 1, k.salad, QStringLiteral("拍黄瓜"));
    k.cycle();
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("PrintType = 0")), 1);
    QVERIFY(k.printer.tickets.isEmpty());
    // Two cycles failed for the same cause, yet the outage is logged once.
    QCOMPARE(k.errorLog().size(), 1);
    QVERIFY(k.errorLog().first().startsWith(QStringLiteral("无法连接打印服务")));

    k.spooler.setReachable(true);
    // The job was already queued, so this cycle prints it and the next one confirms it, which
    // leaves the queue empty of waiting jobs for the second outage.
    k.cycle();
    k.cycle();
    k.spooler.setReachable(false);   // once more, with the printers known
    k.line(k.bill(QStringLiteral("L2")), 1, k.salad, QStringLiteral("拍黄瓜"));
    k.cycle();
    k.cycle();
    for (const PrinterItem &p : k.server->printers())
        QCOMPARE(int(p.mark), int(PrinterMark::Failing));
    QCOMPARE(k.count(QStringLiteral("PrintType = 0")), 1);
    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), 0);
    k.spooler.setReachable(true);
    // A single cycle is enough here, because the second job was arranged during the outage and has
    // been waiting since.
    k.cycle();
    QCOMPARE(k.printer.tickets.size(), 2);
    QCOMPARE(k.count(QStringLiteral("PrintType = 1")), 0);
}

// The head is inserted by hand because line() does not set isTaoCan. It uses the salad's id, so
// treating it as a plain dish would queue a cold kitchen ticket under the set meal's name.
void TstDbPrintServer::setMealHeadMakesNoJob()
{
    // A set meal's head line carries the set meal's id; a dish that happens to
    // have the same id must not be printed for it.
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 b = k.bill(QStringLiteral("K1"));
    const qint64 head = k.insert("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_Name, Unit, Amount, "
                                 "isPrint, PrintType, isTaoCan) VALUES (?,?,?,?,?,?,1,0,1)",
                                 {b, 0, k.salad, "商务套餐", "份", "1"});
    k.line(b, 1, k.fish, QStringLiteral("清蒸鱼"));
    k.server->ArrangeKitchenJobs();
    QCOMPARE(k.count(QStringLiteral("C_Name = '商务套餐'")), 0);
    // The fish on the same bill still gets both its jobs, one for each department, so the head
    // does not stop the rest.
    QCOMPARE(k.count(QStringLiteral("C_Name = '清蒸鱼'")), 2);
    QCOMPARE(k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {head}).toInt(), 0);
}

// A dish that nobody set up for printing must be seen by staff once, not once per cycle and not
// again after a restart. Lines that are kept off kitchen tickets on purpose, or that head a set
// meal, must not be listed.
void TstDbPrintServer::lineWithoutStrategyIsListedOnce()
{
    // Bread has no print strategy. The drink has none either, but is kept off
    // fast-food kitchen tickets; a set meal's head carries bread's id.
    Kitchen k;
    QVERIFY(k.setUp());
    const qint64 drink = k.dish("005", "可乐", k.catMain);
    // With isKCPrint set, a missing strategy is not treated as an omission: the line stays in
    // state 0 and gets no row in the error list.
    QVERIFY(k.t.db().exec(QStringLiteral("UPDATE B_ChuPin SET isKCPrint = 1 WHERE Aut_ID = ?"), {drink}));
    const qint64 b = k.bill(QStringLiteral("L1"), QStringLiteral("不要辣"));
    const qint64 fishLine = k.line(b, 1, k.fish, QStringLiteral("清蒸鱼"));
    const qint64 breadLine = k.line(b, 2, k.bread, QStringLiteral("米饭"));
    const qint64 drinkLine = k.line(b, 3, drink, QStringLiteral("可乐"));
    const qint64 head = k.insert("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_Name, Unit, Amount, "
                                 "isPrint, PrintType, isTaoCan) VALUES (?,?,?,?,?,?,1,0,1)",
                                 {b, 0, k.bread, "商务套餐", "份", "1"});
    k.cycle();
    k.cycle();

    // The fish prints as ever: both kitchens' tickets, numbered from their counters.
    QStringList printed;
    for (const auto &t : std::as_const(k.printer.tickets))
        printed << t.printer + QLatin1Char(' ') + t.templateFile;
    // Two different printers can each take a ticket in the same pass, so two cycles are enough to
    // arrange and print both.
    QCOMPARE(printed, (QStringList{"Hot 格式一.rmf", "Cold 格式二.rmf"}));
    QCOMPARE(k.scalar(QStringLiteral("SELECT CNo FROM XFDetail WHERE Aut_ID = ?"), {fishLine}).toString(),
             QStringLiteral("A1000;007;"));

    // Bread: listed once, with its table, line and the bill's remark.
    auto listed = [&k] {
        QList<QueueRow> rows;
        if (!k.server->queueView(JobError, &rows))
            return QStringList{QStringLiteral("queue view failed")};
        QStringList out;
        // Joins the fields with a bar so that one string shows a whole row. Empty fields remain
        // visible as neighbouring bars, here for the ticket number and the printer that the bread
        // does not have.
        for (const QueueRow &r : std::as_const(rows))
            out << QStringList{r.table, r.lineNo, r.dish, r.ticketNo, r.printer, r.slotRemark, r.remark, r.reason}
                       .join(QLatin1Char('|'));
        return out;
    };
    QCOMPARE(listed(), QStringList{"A01|2|米饭|||未设置出品打印|不要辣|未设置出品打印"});
    auto lineState = [&k](qint64 id) {
        return k.scalar(QStringLiteral("SELECT PrintType FROM XFDetail WHERE Aut_ID = ?"), {id}).toInt();
    };
    QCOMPARE(lineState(breadLine), 3);
    QCOMPARE(lineState(drinkLine), 0);   // waits as before, unlisted
    QCOMPARE(lineState(head), 0);
    QCOMPARE(k.count(QStringLiteral("B_ChuPinAut_ID = ? OR C_Name = '商务套餐'"), {drink}), 0);

    // Restarted, the server lists it no second time; the reason stays in 附注.
    k.server.reset();
    k.server = std::make_unique<PrintServer>(k.t.db(), k.clock, k.spooler, k.printer);
    // A new server starts without the settings lookup, so it has to be connected again, as setUp()
    // does it.
    k.server->readSetting = [&k](const QString &key) { return k.machine.value(key); };
    k.cycle();
    // The last field is now empty, because the reason was held by the old server object. The text
    // in the sixth field comes from the stored row and survives.
    QCOMPARE(listed(), QStringList{"A01|2|米饭|||未设置出品打印|不要辣|"});

    // A notice about the line from the back office is listed in its turn, with
    // the line's own remark.
    QVERIFY(k.t.db().exec(QStringLiteral("UPDATE XFDetail SET PrintType = 1, Remark = '少放盐' WHERE Aut_ID = ?"),
                          {breadLine}));
    k.cycle();
    k.cycle();
    QCOMPARE(k.count(QStringLiteral("C_Name = '米饭' AND PrintType = 1 AND SelPrint = 1 AND Remark = '少放盐'")), 1);
    QCOMPARE(k.count(QStringLiteral("C_Name = '米饭'")), 2);
    // Still the two fish tickets. The recording printer belongs to Kitchen, so its list spans the
    // restart.
    QCOMPARE(k.printer.tickets.size(), 2);
    QVERIFY(k.errorLog().isEmpty());
}

// A class with Q_OBJECT that is defined in a .cpp file needs its generated moc code included at
// the end of that file; without it the slots cannot be found and the link fails.
ZQ_TEST_MAIN(TstDbPrintServer)
#include "tst_db_printserver.moc"
