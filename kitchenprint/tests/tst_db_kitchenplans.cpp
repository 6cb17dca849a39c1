// The print server's job cycle on a small year: every statement it sends reads
// the bill and queue tables through an index, on both engines, with and without
// the planner's statistics; what waits for good in such a year (released lines
// of dishes kept off fast-food kitchen tickets without a print strategy, lines
// of dishes kept off floor and table tickets) neither blocks the live orders nor
// gets printed; and the year's released lines of other dishes without a
// strategy, left pending by an older server, are listed once in the error list.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "PrintServer.h"
#include "QueryPlans.h"
#include "SpoolerWatch.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

const int kBills = 3000;        // closed bills of the year, ten lines each
const int kDishes = 60;

// A restaurant's year, made set-based. Dishes whose id ends in 0 or 5 have no
// print strategy and their released lines are pending: those ending in 0 are
// kept off fast-food kitchen tickets (their lines stay pending for good), those
// ending in 5 were left so by an older server. Dishes whose id ends in 1 are kept
// off floor and table tickets (their lines keep waiting for those). Every other
// line of the year was arranged, printed and ticketed.
struct Year {
    zqtest::TestDb t;
    zqtest::TestAppDir app;
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
    FakeSpoolerWatch spooler;
    RecordingTicketPrinter printer;
    std::unique_ptr<PrintServer> server;

    Db &db() { return t.db(); }

    bool exec(const QString &sql, const QVariantList &values = {})
    {
        if (db().exec(sql, values))
            return true;
        qWarning().noquote() << sql.left(200) << db().lastError();
        return false;
    }
    qint64 count(const QString &sql, const QVariantList &values = {})
    {
        return db().scalar(sql, values).value_or(-1).toLongLong();
    }

    bool load()
    {
        if (!t.ok())
            return false;
        if (t.engine() == Engine::PostgreSQL)
            for (const char *table : {"XFMaster", "XFDetail", "XFPayList", "S_PrintList"})
                if (!db().execRaw(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)")
                                      .arg(QLatin1String(table))))
                    return false;
        const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                              "WHERE i < %1) ");
        const QVariant yearStart = dates::toDb(clock.now().addDays(-365));
        return exec(QStringLiteral("INSERT INTO B_DepartMentChuPin (Aut_ID, DepCName, MPrint, SPrint, CBNo, PPrex) "
                                   "VALUES (1, '热菜', 'Hot', 'Cold', 5000, 'A'), (2, '凉菜', 'Cold', 'Hot', 7000, ''), "
                                   "(3, '水吧', 'Bar', 'Nowhere', 0, 'B')"))
               && exec(QStringLiteral("INSERT INTO B_ChuPinType (Aut_ID, ID, TName) VALUES (1, '01', '主菜'), "
                                      "(2, '02', '冷盘'), (3, '03', '酒水')"))
               && exec(series.arg(kDishes)
                       + QStringLiteral("INSERT INTO B_ChuPin (Aut_ID, C_ID, C_Name, B_ChuPinTypeAut_ID, isDLPrint, "
                                        "isPBPrint, isKCPrint) SELECT i, CAST(1000 + i AS VARCHAR(10)), '菜' || "
                                        "CAST(i AS VARCHAR(10)), 1 + i % 3, CASE WHEN i % 10 = 1 THEN 1 ELSE 0 END, "
                                        "CASE WHEN i % 10 = 1 THEN 1 ELSE 0 END, CASE WHEN i % 10 = 0 THEN 1 ELSE 0 "
                                        "END FROM n"))
               && exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, MB_Aut_ID, MName, MPrint, SB_Aut_ID, "
                                      "SName, SPrint) SELECT Aut_ID, 1 + Aut_ID % 3, '厨房', '格式一', CASE WHEN "
                                      "Aut_ID % 4 = 0 THEN 2 END, CASE WHEN Aut_ID % 4 = 0 THEN '凉菜' ELSE '' END, "
                                      "'格式二' FROM B_ChuPin WHERE Aut_ID % 5 <> 0"))
               && exec(series.arg(kBills)
                       + QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, OpenUser, isFinish, Total) SELECT "
                                        "'Y' || CAST(100000 + i AS VARCHAR(10)), 'T' || CAST(i % 20 AS VARCHAR(10)), "
                                        "'台', '001', 1, 100 FROM n"))
               && exec(QStringLiteral("UPDATE XFMaster SET X_Date = ?"), {yearStart})
               && exec(series.arg(10)
                       + QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, "
                                        "Amount, SPrice, XDate, Operator, isPrint, PrintType, isDLPrint, isPBPrint) "
                                        "SELECT m.Aut_ID, n.i, c.Aut_ID, c.C_ID, c.C_Name, '份', 1, 10, m.X_Date, "
                                        "'001', 1, CASE WHEN c.Aut_ID % 5 = 0 THEN 0 ELSE 3 END, CASE WHEN c.isDLPrint "
                                        "= 1 THEN 0 ELSE 1 END, CASE WHEN c.isPBPrint = 1 THEN 0 ELSE 1 END FROM "
                                        "XFMaster m CROSS JOIN n JOIN B_ChuPin c ON c.Aut_ID = 1 + (m.Aut_ID * 7 + "
                                        "n.i * 13) % 60"))
               && exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal, PTotal) SELECT "
                                      "Aut_ID, '01', '现金', Total, Total FROM XFMaster"))
               && exec(QStringLiteral("INSERT INTO S_PrintList (XFMasterAut_ID, B_ChuPinAut_ID, No, R_ID, C_Name, "
                                      "XDate, BNo, CNo, PrintName, SPrintName, PrintModel, PrintType, PrintTime) "
                                      "SELECT d.XFMasterAut_ID, d.B_ChuPinAut_ID, d.No, m.R_ID, d.C_Name, d.XDate, "
                                      "m.BNo, '', k.MPrint, k.SPrint, p.MPrint, 2, d.XDate FROM XFDetail d JOIN "
                                      "XFMaster m ON m.Aut_ID = d.XFMasterAut_ID JOIN B_ChuPinPrint p ON "
                                      "p.B_ChuPinAut_ID = d.B_ChuPinAut_ID JOIN B_DepartMentChuPin k ON k.Aut_ID = "
                                      "p.MB_Aut_ID WHERE d.PrintType = 3"))
               && exec(QStringLiteral("INSERT INTO S_PrintList (C_Name, R_Name, PrintName, SelPrint, PrintType, "
                                      "PrintTime) SELECT '退菜', '台', '@allPrint', 1, 6, XDate FROM XFDetail WHERE "
                                      "Aut_ID % 50 = 0"));
    }

    void start()
    {
        spooler.setPrinters({QStringLiteral("Hot"), QStringLiteral("Cold"), QStringLiteral("Bar"),
                             QStringLiteral("Floor"), QStringLiteral("Table")});
        server = std::make_unique<PrintServer>(db(), clock, spooler, printer);
        server->readSetting = [](const QString &key) {
            return key == QLatin1String("DLPrint")   ? QStringLiteral("Floor")
                   : key == QLatin1String("PBPrint") ? QStringLiteral("Table")
                                                      : QString();
        };
        server->settings.errorPolicy = 2;   // a failed ticket: error list and backup printer
    }

    // An order released at a table: its lines' dishes by id (0: a line without one).
    qint64 order(const QString &bno, const QList<int> &dishes, bool setMealHead = false)
    {
        const qint64 bill = db().scalar(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, OpenUser) "
                                                       "VALUES (?, ?, 'A1', '一号台', '001') RETURNING Aut_ID"),
                                        {bno, dates::toDb(clock.now())})
                                .value_or(0)
                                .toLongLong();
        for (int i = 0; i < dishes.size(); ++i)
            exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_Name, Unit, Amount, "
                                "XDate, Operator, isPrint, PrintType, isTaoCan) VALUES (?, ?, ?, ?, '份', 1, ?, '001', "
                                "1, 0, ?)"),
                 {bill, i + 1, dishes.at(i) ? QVariant(dishes.at(i)) : QVariant(), QStringLiteral("菜%1").arg(dishes.at(i)),
                  dates::toDb(clock.now()), setMealHead && i == 0 ? 1 : 0});
        return bill;
    }
};

// PostgreSQL: watched tables read through an index without an index condition,
// that is the whole index (a partial one too, which still grows with the year).
QStringList wholeIndexReads(const QString &plan, const QStringList &watched)
{
    static const QRegularExpression node(QStringLiteral("(?:Index|Index Only) Scan(?: Backward)? using \\S+ on (\\w+)"));
    QStringList out;
    const QStringList lines = plan.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = node.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        bool conditioned = false;
        for (int j = i + 1; j < lines.size() && !lines.at(j).contains(QStringLiteral("->")); ++j)
            conditioned = conditioned || lines.at(j).contains(QStringLiteral("Index Cond:"));
        for (const QString &t : watched)
            if (!conditioned && m.captured(1).compare(t, Qt::CaseInsensitive) == 0)
                out << t;
    }
    return out;
}

// The statements sent that read a table of the year in full, each with its
// plan, on both engines, without and with the planner's statistics. Those that
// newest matches read the newest rows of a year: an ordered walk backwards
// that stops at their LIMIT is right for them, a sort of what they select never.
// PostgreSQL's planner guesses a handful of rows in a table it has never
// analyzed (autovacuum analyzes a growing one): they are checked with statistics.
template <typename Newest>
QStringList planFailures(Year &y, const QList<zqtest::SentStatement> &sent, Newest newest)
{
    const QStringList watched = {QStringLiteral("XFMaster"), QStringLiteral("XFDetail"), QStringLiteral("XFPayList"),
                                 QStringLiteral("S_PrintList")};
    const bool pg = y.t.engine() == Engine::PostgreSQL;
    static const QRegularExpression sorts(QStringLiteral("TEMP B-TREE FOR ORDER BY|(^|->\\s*)Sort\\b|Incremental Sort"),
                                          QRegularExpression::MultilineOption);
    struct Case {
        const char *name;
        bool analyzed;
        bool generic;
    };
    const QList<Case> cases = {{"without statistics", false, false},
                               {"without statistics, generic plan", false, true},
                               {"analyzed", true, false},
                               {"analyzed, generic plan", true, true}};
    QStringList failures;
    for (const Case &c : cases) {
        if (c.generic && !pg)
            continue;
        if (c.analyzed && !zqtest::analyze(y.db()))
            return {y.db().lastError()};
        for (const zqtest::SentStatement &s : sent) {
            const zqtest::PlanCheck plan = zqtest::checkPlan(y.db(), s.sql, s.params, watched, c.generic);
            QStringList scanned;
            if (!newest(s.sql))
                scanned = plan.scanned + (pg ? wholeIndexReads(plan.plan, watched) : QStringList());
            else if (pg && !c.analyzed)
                continue;
            else if (plan.plan.contains(sorts) || (pg ? plan.plan.contains(QLatin1String("Seq Scan"))
                                                      : !plan.scanned.isEmpty()))
                scanned << QStringLiteral("sorted or scanned");
            if (!plan.error.isEmpty() || !scanned.isEmpty())
                failures << QStringLiteral("%1: %2\n%3\n%4%5")
                                .arg(QLatin1String(c.name), scanned.join(QLatin1Char(',')), s.sql, plan.plan,
                                     plan.error);
        }
    }
    return failures;
}

QStringList planFailures(Year &y, const QList<zqtest::SentStatement> &sent)
{
    return planFailures(y, sent, [](const QString &) { return false; });
}

} // namespace

class TstDbKitchenPlans : public QObject {
    Q_OBJECT
private slots:
    void jobCycleOnAYear();
    void windowListsOnAYear();
    void statisticsKeptCurrent();
};

void TstDbKitchenPlans::jobCycleOnAYear()
{
    Year y;
    ZQ_REQUIRE_DB(y.t);
    QVERIFY(y.load());
    const qint64 waitingForGood =
        y.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE PrintType = 0 AND B_ChuPinAut_ID % 10 = 0"));
    const qint64 leftPending =
        y.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE PrintType = 0 AND B_ChuPinAut_ID % 10 = 5"));
    QVERIFY(waitingForGood > 1000);
    QVERIFY(leftPending > 1000);
    y.start();

    // Live orders: two bills (one with a set meal's head, a line of a dish kept off
    // floor tickets, a line of a dish kept off kitchen tickets, a line without a
    // dish; the other with a line of a dish without strategy), a third later; a job printing on Hot for two hours, one for a printer that
    // does not exist; a return and a table-change notice.
    const qint64 first = y.order(QStringLiteral("L1"), {21, 2, 11, 10, 0}, true);
    const qint64 second = y.order(QStringLiteral("L2"), {3, 4, 8, 15});
    QVERIFY(y.exec(QStringLiteral("INSERT INTO S_PrintList (XFMasterAut_ID, C_Name, BNo, TName, PrintName, SPrintName, "
                                  "PrintModel, PrintType, PrintTime) VALUES (?, '老菜', 'L0', '主菜', 'Hot', 'Cold', "
                                  "'格式一', 3, ?), (?, '怪菜', 'L0', '主菜', 'Gone', 'Hot', '格式一', 0, NULL)"),
                   {first, dates::toDb(y.clock.now().addSecs(-7200)), first}));
    QVERIFY(y.exec(QStringLiteral("INSERT INTO S_PrintList (C_Name, R_Name, PrintName, SelPrint, PrintType, "
                                  "Printorder) VALUES ('退菜', '一号台', '@allPrint', 1, 4, 2), "
                                  "('', '二号台', '@allPrint', 1, 5, 2)")));

    zqtest::StatementRecorder recorder(y.db());
    // A cycle of each grouping, the cold kitchen's printer failing in one, the
    // bar's refusing tickets in the other; then the time-out cycle.
    y.server->settings.grouping = 1;
    y.spooler.setMark(QStringLiteral("Cold"), PrinterMark::Failing);
    y.server->RunJobCycle();
    y.spooler.setMark(QStringLiteral("Cold"), PrinterMark::Ready);
    y.printer.failingPrinters.insert(QStringLiteral("Bar"));
    y.server->settings.grouping = 2;
    const qint64 third = y.order(QStringLiteral("L3"), {6, 7, 9, 12, 13});
    y.server->RunJobCycle();
    y.server->settings.grouping = 0;
    y.server->RunJobCycle();
    y.clock.advance(2 * 3600);
    y.server->CheckPrintTimeouts();
    const QList<zqtest::SentStatement> sent = recorder.distinct();

    // The live lines with a strategy got their jobs (and a second one where the
    // dish has two kitchens); what waits for good still waits: the set meal's
    // head, the dish kept off kitchen tickets, the line without a dish; the live
    // line and the year's lines of dishes without strategy are listed once.
    QCOMPARE(y.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID IN (?, ?, ?) AND PrintType = 3 "
                                    "AND CNo <> ''"),
                     {first, second, third}),
             10LL);
    QCOMPARE(y.count(QStringLiteral("SELECT COUNT(DISTINCT CNo) FROM S_PrintList WHERE XFMasterAut_ID IN (?, ?, ?) AND "
                                    "CNo <> ''"),
                     {first, second, third}),
             13LL);
    QCOMPARE(y.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE PrintType = 0")), waitingForGood + 3);
    QCOMPARE(y.count(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintType = 1 AND fjRemark = ?"),
                     {PrintServer::noStrategyText()}),
             leftPending + 1);
    // Floor and table tickets: one bill a cycle, the live ones in order, the
    // year's waiting lines never; the kept-off line and the set meal's head stay.
    QStringList floor, table;
    for (const RecordingTicketPrinter::Ticket &ticket : std::as_const(y.printer.tickets)) {
        if (ticket.printer == QLatin1String("Floor") && ticket.templateFile == QLatin1String("DLprint.rmf"))
            floor << ticket.pages.join(QString());
        if (ticket.printer == QLatin1String("Table"))
            table << ticket.pages.join(QString());
    }
    QCOMPARE(floor.size(), 3);
    QCOMPARE(table.size(), 3);
    QVERIFY(floor.at(0).contains(QStringLiteral("L1")));
    QVERIFY(floor.at(1).contains(QStringLiteral("L2")));
    QVERIFY(floor.at(2).contains(QStringLiteral("L3")));
    QCOMPARE(y.count(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND isDLPrint = 0"), {first}),
             2LL);   // dishes 21 and 11, kept off
    QCOMPARE(y.count(QStringLiteral("SELECT COUNT(*) FROM S_PrintList WHERE PrintType IN (4, 5)")), 0LL);

    // Every statement of the cycle, on the year: through an index.
    QVERIFY(sent.size() > 20);
    const QStringList failures = planFailures(y, sent);
    for (const QString &f : std::as_const(failures))
        qWarning().noquote() << f;
    QVERIFY2(failures.isEmpty(), "statements above scan a table of the year");
}

void TstDbKitchenPlans::windowListsOnAYear()
{
    Year y;
    ZQ_REQUIRE_DB(y.t);
    QVERIFY(y.load());
    y.start();
    // What the window's lists send: their marker every cycle, the start of the
    // done list, a page of earlier printed jobs, and the lists themselves.
    zqtest::StatementRecorder recorder(y.db());
    QueueMarker marker;
    const auto from = y.server->doneListStart(dates::startOfDay(y.clock.now().date()), 300, 3000);
    QVERIFY(from && *from > 0);
    const auto earlier = y.server->earlierDoneStart(*from, 300);
    QVERIFY(earlier && *earlier > 0 && *earlier < *from);
    QVERIFY(y.server->hasDoneBefore(*earlier).value_or(false));
    QVERIFY(y.server->queueMarker(*earlier, &marker));
    QCOMPARE(marker.done.count, 600LL);
    QList<QueueRow> rows;
    QVERIFY(y.server->doneView(*earlier, &rows));
    QCOMPARE(rows.size(), 600);
    QVERIFY(y.server->queueView(JobQueued, &rows));
    const QList<zqtest::SentStatement> sent = recorder.distinct();
    QVERIFY(sent.size() >= 6);

    const QStringList failures =
        planFailures(y, sent, [](const QString &sql) { return sql.contains(QLatin1String("Aut_ID DESC")); });
    for (const QString &f : std::as_const(failures))
        qWarning().noquote() << f;
    QVERIFY2(failures.isEmpty(), "statements above read a year of printed jobs");
}

void TstDbKitchenPlans::statisticsKeptCurrent()
{
    Year y;
    ZQ_REQUIRE_DB(y.t);
    if (y.t.engine() != Engine::SQLite)
        QSKIP("the server's autovacuum keeps PostgreSQL's statistics");
    QVERIFY(y.load());
    y.start();
    auto analyzed = [&y] {
        return y.db().tableExists(QStringLiteral("sqlite_stat1"))
               && y.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE tbl = 'XFDetail'")) > 0;
    };
    // Cycles of a working day: the statistics come once a few hours have passed.
    for (int hour = 0; hour < 2; ++hour) {
        y.order(QStringLiteral("H%1").arg(hour), {2, 3});
        y.server->RunJobCycle();
        y.clock.advance(3600);
    }
    QVERIFY(!analyzed());
    y.clock.advance(y.server->statisticsEverySeconds);
    y.server->RunJobCycle();
    QVERIFY(analyzed());
}

ZQ_TEST_MAIN(TstDbKitchenPlans)
#include "tst_db_kitchenplans.moc"
