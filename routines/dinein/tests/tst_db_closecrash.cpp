// A station closing bills dies (SIGKILL) in the middle of its work. Afterwards
// every bill is either still open on its occupied table or closed on its
// checked-out table: never a paid bill on an occupied table, never a free
// table under an open bill. The station is this test program run again with
// --close-loop; it closes the open bills one after another as checkout does.
#include "CheckoutClose.h"
#include "Clock.h"
#include "Db.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <cstring>

using namespace zq;
using namespace zq::dinein;

namespace {

const char *const kCloseLoop = "--close-loop";
const int kBills = 400;

// The station: closes every open bill of the database in Aut_ID order, each paid
// in cash, until none is left or it is killed. target is the SQLite file or the
// PostgreSQL database name, on the engine of this test run.
int closeLoop(const QString &target)
{
    ConnectionParams params;
    if (zqtest::engine() == "pg") {
        params = zqtest::TestDb::pgServer();
        params.database = target;
    } else {
        params.engine = Engine::SQLite;
        params.file = target;
    }
    Db db;
    if (!db.open(params)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(db.lastError()));
        return 2;
    }
    SystemClock clock;
    for (;;) {
        const auto next = db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM XFMaster WHERE isFinish = 0"));
        if (!next) {
            std::fprintf(stderr, "next: %s\n", qPrintable(db.lastError()));
            return 3;
        }
        if (next->isNull())
            return 0;
        CheckoutClose::CloseRequest req;
        req.billId = next->toLongLong();
        QString error;
        const auto rows = CheckoutClose::LoadPaymentRows(db, req.billId, &error);
        if (!rows || rows->isEmpty()) {
            std::fprintf(stderr, "payment rows: %s\n", qPrintable(error));
            return 4;
        }
        req.payments = *rows;
        CheckoutClose::EnterAmount(req.payments[0], QStringLiteral("98"));
        req.operatorName = QStringLiteral("收银员");
        const auto r = CheckoutClose::Close(db, clock, req);
        if (!r.ok()) {
            std::fprintf(stderr, "close: %d %s\n", int(r.status), qPrintable(r.error));
            return 5;
        }
    }
}

int intOf(Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? v->toInt() : -1;
}

} // namespace

class TestDbCloseCrash : public QObject {
    Q_OBJECT

private slots:
    void killedWhileClosing()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QSqlQuery q;
        QVERIFY(db.exec("INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1) RETURNING Aut_ID", {}, &q)
                && q.next());
        const qint64 plan = q.value(0).toLongLong();
        QVERIFY(db.exec("INSERT INTO B_XF (XWay) VALUES ('大厅') RETURNING Aut_ID", {}, &q) && q.next());
        const qint64 mode = q.value(0).toLongLong();
        q.finish();
        QVERIFY(db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1)"));
        {
            Transaction tx(db);
            for (int i = 1; i <= kBills; ++i) {
                const QString table = QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
                const QString bill = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
                QVERIFY(db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, 4, ?)",
                                {table, table, bill}));
                QVERIFY(db.exec("INSERT INTO XFMaster (BNo, R_ID, B_XFAut_ID, disFAAut_ID, Total) VALUES (?, ?, ?, ?, 98)"
                                " RETURNING Aut_ID",
                                {bill, table, mode, plan}, &q)
                        && q.next());
                const qint64 id = q.value(0).toLongLong();
                q.finish();
                QVERIFY(CheckoutClose::EnsurePaymentRows(db, id));
            }
            QVERIFY(tx.commit());
        }

        const QString target = t.engine() == Engine::SQLite ? t.params().file : t.params().database;
        int closedBefore = 0;
        for (int round = 0; round < 3; ++round) {
            QProcess station;
            station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            station.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCloseLoop), target});
            QVERIFY2(station.waitForStarted(10000), qPrintable(station.errorString()));
            // Let it close a few bills, then kill it wherever it is.
            const int goal = closedBefore + 3 + int(QRandomGenerator::global()->bounded(15));
            QDeadlineTimer deadline(30000);
            while (intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1") < goal
                   && station.state() == QProcess::Running && !deadline.hasExpired())
                QThread::msleep(2);
            QThread::usleep(QRandomGenerator::global()->bounded(3000));
            QCOMPARE(station.state(), QProcess::Running);
            station.kill(); // SIGKILL: no clean-up of any kind
            QVERIFY(station.waitForFinished(10000));
            QCOMPARE(station.exitStatus(), QProcess::CrashExit);
            closedBefore = intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1");
            QVERIFY(closedBefore >= goal);
        }
        QVERIFY(closedBefore < kBills);

        // Every bill agrees with its table.
        QVERIFY(db.exec("SELECT M.BNo, M.isFinish, R.iType, R.BNo FROM XFMaster M JOIN B_CRoom R ON R.R_ID = M.R_ID"
                        " ORDER BY M.BNo",
                        {}, &q));
        int rows = 0;
        while (q.next()) {
            ++rows;
            const QString bill = q.value(0).toString();
            const bool closed = q.value(1).toInt() == 1;
            const int state = q.value(2).toInt();
            QVERIFY2(state == (closed ? 6 : 4) && q.value(3).toString() == bill,
                     qPrintable(QStringLiteral("%1 %2 on a table in state %3 naming %4")
                                    .arg(bill, closed ? QStringLiteral("closed") : QStringLiteral("open"))
                                    .arg(state)
                                    .arg(q.value(3).toString())));
        }
        QCOMPARE(rows, kBills);
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], kCloseLoop) == 0) {
        QCoreApplication app(argc, argv);
        return closeLoop(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (zqtest::pgRequestedButMissing()) {
        std::fprintf(stdout, "SKIP: ZQ_TEST_PG names no PostgreSQL server\n");
        return 77;
    }
    QCoreApplication app(argc, argv);
    TestDbCloseCrash tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_db_closecrash.moc"
