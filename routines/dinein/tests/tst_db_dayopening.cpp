// The business-day opening: refused while a bill is open, with nothing changed;
// otherwise the day's counters reset and the lines of the past marked done, in
// one transaction (a failing step leaves everything as it was); held lines of
// closed bills never reach the kitchen; no bill can be opened while it runs;
// and each step reads only the lines that still need it.
#include "Clock.h"
#include "DayOpening.h"
#include "Db.h"
#include "DbValues.h"
#include "QueryPlans.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::textOf;

namespace {

const QDateTime kNow(QDate(2026, 5, 4), QTime(9, 0));

// A closed bill with lines in every state the opening meets; dishes with a
// limit, sold out; kitchen counters; a queue with jobs of every state.
struct Fixture {
    qint64 bill = 0;

    bool build(Db &db)
    {
        bill = insertId(db, "INSERT INTO XFMaster (BNo, X_Date, isFinish, Total) VALUES ('B1', ?, 1, 100)", {kNow});
        struct L {
            const char *name;
            const char *amount, *fei, *tui, *chuPin;
            int isPrint, printType, chuPinFlag, dl, pb;
        };
        const L lines[] = {
            {"held", "2", "0", "0", "0", 0, 0, 0, 0, 0},        // never released
            {"arranged", "3", "1", "0", "1", 1, 3, 0, 0, 0},    // jobs made, part served
            {"pending", "1", "0", "0", "1", 1, 0, 1, 1, 1},     // released, jobs not yet made
            {"returned", "2", "0", "2", "1", 1, 3, 1, 1, 1},    // nothing left: ChuPinAmount kept
            {"done", "1.5", "0.5", "0", "1", 1, 3, 1, 1, 1},    // already as the opening leaves it
        };
        bool ok = bill != 0;
        int no = 0;
        for (const L &l : lines)
            ok = ok && db.exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_Name, Amount, FeiAmount, TuiAmount, ChuPinAmount,"
                               " NoCPAmount, CNo, isPrint, PrintType, isChuPin, isDLPrint, isPBPrint)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, 0.5, '7', ?, ?, ?, ?, ?)",
                               {bill, ++no, QString::fromLatin1(l.name), zqtest::money(l.amount).toDb(),
                                zqtest::money(l.fei).toDb(), zqtest::money(l.tui).toDb(), zqtest::money(l.chuPin).toDb(),
                                l.isPrint, l.printType, l.chuPinFlag, l.dl, l.pb});
        return ok
            && db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount, isGQ, GQTime) VALUES"
                       " ('D1', '烤鸭', 1, 10, 7, 0, NULL), ('D2', '龙虾', 0, 0, 0, 1, ?)",
                       {kNow})
            && db.exec("INSERT INTO B_DepartMentChuPin (CBNo) VALUES (12), (3)")
            && db.exec("INSERT INTO S_PrintList (XFMasterAut_ID, PrintType) VALUES (?, 0), (?, 3), (?, 2), (?, 5)",
                       {bill, bill, bill, bill});
    }
};

// Everything the opening may touch, as text, to see that nothing changed.
QString snapshot(Db &db)
{
    QStringList out;
    db.eachRow("SELECT C_Name, Amount, ChuPinAmount, NoCPAmount, CNo, isPrint, PrintType, isChuPin, isDLPrint, isPBPrint"
               " FROM XFDetail ORDER BY Aut_ID",
               {}, [&](const QSqlQuery &q) {
                   QStringList row;
                   for (int i = 0; i < 10; ++i)
                       row << (i >= 1 && i <= 3 ? Money::fromDb(q.value(i)).toPlainString() : q.value(i).toString());
                   out << row.join('/');
               });
    db.eachRow("SELECT C_ID, XlAmount, ysAmount, isGQ, GQTime FROM B_ChuPin ORDER BY Aut_ID", {}, [&](const QSqlQuery &q) {
        out << q.value(0).toString() + "/" + Money::fromDb(q.value(1)).toPlainString() + "/"
                + Money::fromDb(q.value(2)).toPlainString() + "/" + q.value(3).toString() + "/"
                + (q.value(4).isNull() ? QStringLiteral("null") : QStringLiteral("set"));
    });
    out << "CBNo " + textOf(db, "SELECT CAST(SUM(CBNo) AS VARCHAR(20)) FROM B_DepartMentChuPin");
    out << "queue " + QString::number(intOf(db, "SELECT COUNT(*) FROM S_PrintList"));
    return out.join('\n');
}

} // namespace

class TestDbDayOpening : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { DayOpening::beforeStep = nullptr; }

    // One open bill, wherever it is: "1112" and nothing at all changes.
    void refusedWhileABillIsOpen()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.build(db));
        QVERIFY(insertId(db, "INSERT INTO XFMaster (BNo, X_Date, isFinish) VALUES ('OPEN', ?, 0)", {kNow.addDays(-30)}));
        const QString before = snapshot(db);
        QList<int> progress;
        const auto r = DayOpening::Run(db, [&](int p) { progress << p; });
        QCOMPARE(int(r.status), int(DayOpening::Status::OpenBills));
        QCOMPARE(r.messageId, QStringLiteral("1112"));
        QCOMPARE(r.openBills, 1);
        QCOMPARE(snapshot(db), before);
        QCOMPARE(progress, (QList<int>{0, 10}));
        QCOMPARE(db.transactionDepth(), 0);
    }

    // Each line as the opening leaves it: name / Amount / ChuPinAmount /
    // NoCPAmount / CNo / isPrint / PrintType / isChuPin / isDLPrint / isPBPrint.
    void opensTheDay()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.build(db));
        QList<int> progress;
        const auto r = DayOpening::Run(db, [&](int p) { progress << p; });
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(progress, (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 70, 80, 90, 100}));
        const QStringList expected{
            // Held: released and marked as made, so the kitchen never gets it.
            "held/2/2/0.5/7/1/3/1/1/1",
            // Already released lines keep their PrintType.
            "arranged/3/2/0.5/7/1/3/1/1/1",
            "pending/1/1/0.5/7/1/0/1/1/1",
            // Nothing left for the guests: the served quantity stays.
            "returned/2/1/0.5/7/1/3/1/1/1",
            "done/1.5/1/0.5/7/1/3/1/1/1",
            // The limit stays, the sold count and sold-out marks go.
            "D1/10/0/0/null",
            "D2/0/0/0/null",
            "CBNo 0",
            // Jobs of every state, queued and printing too.
            "queue 0",
        };
        QCOMPARE(snapshot(db).split('\n'), expected);

        // Again: nothing left to do, the same result.
        QVERIFY(DayOpening::Run(db).ok());
        QCOMPARE(snapshot(db).split('\n'), expected);
    }

    // A step that fails leaves every earlier one undone.
    void allOrNothing_data()
    {
        QTest::addColumn<int>("failing");
        for (int step : {1, 3, 5, 7, 9})
            QTest::newRow(qPrintable(QStringLiteral("step %1").arg(step))) << step;
    }

    void allOrNothing()
    {
        QFETCH(int, failing);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.build(db));
        const QString before = snapshot(db);
        DayOpening::beforeStep = [failing](int step) { return step != failing; };
        const auto r = DayOpening::Run(db);
        QCOMPARE(int(r.status), int(DayOpening::Status::DbError));
        QVERIFY(r.error.contains(QStringLiteral("step %1").arg(failing)));
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(snapshot(db), before);
    }

    // A table opened at another station while the opening runs waits for it:
    // its bill is not there to be checked, and its lines are not marked by it.
    void noBillOpensMeanwhile()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.build(db));
        std::atomic<bool> inserted{false};
        std::atomic<qint64> insertDoneMs{-1};
        QElapsedTimer clock;
        clock.start();
        QString otherError;
        QThread *other = nullptr;
        const auto params = t.params();
        DayOpening::beforeStep = [&](int step) {
            if (step != 4)
                return true;
            other = QThread::create([&] {
                Db second;
                if (!second.open(params)) {
                    otherError = second.lastError();
                    return;
                }
                Transaction tx(second);
                const bool ok = tx.isActive()
                    && second.exec("INSERT INTO XFMaster (BNo, X_Date, isFinish) VALUES ('NEW', ?, 0)", {kNow})
                    && second.exec("INSERT INTO XFDetail (XFMasterAut_ID, C_Name, Amount, isPrint) VALUES (0, 'new', 1, 0)")
                    && tx.commit();
                if (!ok)
                    otherError = second.lastError();
                inserted = ok;
                insertDoneMs = clock.elapsed();
            });
            other->start();
            QThread::msleep(400);
            // Still waiting for the opening.
            return insertDoneMs.load() < 0;
        };
        const auto r = DayOpening::Run(db);
        const qint64 committedMs = clock.elapsed();
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(other);
        QVERIFY(other->wait(10000));
        delete other;
        QVERIFY2(inserted, qPrintable(otherError));
        QVERIFY(insertDoneMs.load() >= committedMs - 5);
        // The new line is untouched by the opening.
        QCOMPARE(intOf(db, "SELECT isPrint FROM XFDetail WHERE C_Name = 'new'"), 0);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE isFinish = 0"), 1);
    }

    // With a year behind it, no step reads every line: each finds the few that
    // still need it through the index of pending lines.
    void stepsReadOnlyPendingLines()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(insertId(db, "INSERT INTO XFMaster (BNo, X_Date, isFinish) VALUES ('OLD', ?, 1)", {kNow.addDays(-200)}));
        {
            Transaction tx(db);
            for (int i = 0; i < 3000; ++i)
                QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, Amount, ChuPinAmount, isPrint, PrintType, isChuPin,"
                                " isDLPrint, isPBPrint) VALUES (1, 2, 2, 1, 3, 1, 1, 1)"));
            QVERIFY(tx.commit());
        }
        Fixture f;
        QVERIFY(f.build(db));
        QVERIFY(zqtest::analyze(db));
        for (const auto &step : DayOpening::steps()) {
            if (!step.sql.contains("XFDetail"))
                continue;
            const auto check = zqtest::checkPlan(db, step.sql, {}, {QStringLiteral("XFDetail")});
            QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
            // A whole read of a partial index of pending lines is a read of those lines only.
            bool wholeLines = false;
            for (const QString &line : check.plan.split('\n')) {
                const QString l = line.trimmed();
                if (l.contains(QStringLiteral("Seq Scan on xfdetail"), Qt::CaseInsensitive)
                    || (l.startsWith(QStringLiteral("SCAN XFDetail"), Qt::CaseInsensitive)
                        && !l.contains(QStringLiteral("IX_XFDetail_DayOpen"), Qt::CaseInsensitive)))
                    wholeLines = true;
            }
            QVERIFY2(!wholeLines, qPrintable(step.sql + "\n" + check.plan));
        }
    }
};

ZQ_TEST_MAIN(TestDbDayOpening)
#include "tst_db_dayopening.moc"
