// The print server window's queue lists over many days of printed jobs: the
// done list holds today's (or the newest few hundred), 显示更早 adds older ones a
// page at a time, and a cycle reads again only what has changed.
#include "Clock.h"
#include "Dates.h"
#include "FrmServer.h"
#include "KitchenRecorder.h"
#include "Messenger.h"
#include "SpoolerWatch.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

const QDateTime kNoon(QDate(2024, 5, 10), QTime(12, 0));

// A window on a queue that holds printed jobs of several days, oldest day first,
// plus two jobs waiting, one printing and one failed on the busy printer Hot
// (so the print pass leaves them where they are).
struct Kitchen {
    zqtest::TestDb t;
    zqtest::TestAppDir app;
    FixedClock clock{kNoon};
    FakeSpoolerWatch spooler;
    RecordingTicketPrinter printer;
    std::unique_ptr<TFrmServer> w;

    Db &db() { return t.db(); }

    bool printed(int count, const QDateTime &at)
    {
        if (count == 0)
            return true;
        const bool ok = db().exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO S_PrintList (C_Name, R_ID, CNo, PrintName, XDate, PrintTime, PrintType) "
                           "SELECT '菜' || CAST(i AS VARCHAR(10)), 'A1', 'A' || CAST(i AS VARCHAR(10)), 'Hot', ?, ?, 2 "
                           "FROM n")
                .arg(count),
            {dates::toDb(at), dates::toDb(at)});
        if (!ok)
            qWarning().noquote() << db().lastError();
        return ok;
    }
    bool job(const QString &dish, int state)
    {
        return db().exec(QStringLiteral("INSERT INTO S_PrintList (C_Name, R_ID, PrintName, XDate, PrintTime, "
                                        "PrintType) VALUES (?, 'B2', 'Hot', ?, ?, ?)"),
                         {dish, dates::toDb(clock.now()), dates::toDb(clock.now()), state});
    }
    qint64 newestPrinted(int offset)
    {
        return db().scalar(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = 2 ORDER BY Aut_ID DESC "
                                          "LIMIT 1 OFFSET ?"),
                           {offset})
            .value_or(0)
            .toLongLong();
    }

    bool open(const QList<int> &perDay)
    {
        if (!t.ok())
            return false;
        for (int d = 0; d < perDay.size(); ++d)
            if (!printed(perDay.at(d), kNoon.addDays(d - int(perDay.size()) + 1).addSecs(-3600)))
                return false;
        if (!job(QStringLiteral("等菜一"), JobQueued) || !job(QStringLiteral("等菜二"), JobQueued)
            || !job(QStringLiteral("在打"), JobPrinting) || !job(QStringLiteral("打坏"), JobError))
            return false;
        spooler.setPrinters({QStringLiteral("Hot")});
        spooler.setMark(QStringLiteral("Hot"), PrinterMark::Busy);
        w = std::make_unique<TFrmServer>(db(), clock, spooler, printer);
        return w->FormShow();
    }
    QAbstractItemModel *list(QTableView *grid) { return grid->model(); }
    qint64 id(QTableView *grid, int row) { return grid->model()->index(row, 0).data(Qt::UserRole).toLongLong(); }
    QString dish(QTableView *grid, int row) { return grid->model()->index(row, 4).data().toString(); }
};

} // namespace

class TstDbQueueLists : public QObject {
    Q_OBJECT
private slots:
    void init() { zq::core::Messenger::install(&rec); }
    void cleanup() { zq::core::Messenger::install(nullptr); }
    void doneListHoldsTodayOrTheNewest_data();
    void doneListHoldsTodayOrTheNewest();
    void cycleReadsOnlyWhatChanged();
    void showEarlierAddsOlderPages();

private:
    kitchentest::Recorder rec;
};

void TstDbQueueLists::doneListHoldsTodayOrTheNewest_data()
{
    QTest::addColumn<QList<int>>("perDay");   // printed jobs a day, today last
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("earlier");        // 显示更早 can add more
    QTest::newRow("quiet morning: the newest few hundred, yesterday's too") << QList<int>{500, 400, 50} << 300 << true;
    QTest::newRow("busy day: all of today's") << QList<int>{500, 400, 700} << 700 << true;
    QTest::newRow("busier than the list holds: the newest it holds")
        << QList<int>{10, TFrmServer::DoneListAtMost + 200} << int(TFrmServer::DoneListAtMost) << true;
    QTest::newRow("a new queue: every printed job") << QList<int>{120, 30} << 150 << false;
    QTest::newRow("nothing printed yet") << QList<int>{0} << 0 << false;
}

void TstDbQueueLists::doneListHoldsTodayOrTheNewest()
{
    QFETCH(QList<int>, perDay);
    QFETCH(int, shown);
    QFETCH(bool, earlier);
    Kitchen k;
    ZQ_REQUIRE_DB(k.t);
    QVERIFY(k.open(perDay));

    QCOMPARE(k.list(k.w->grdDone)->rowCount(), shown);
    if (shown > 0) {
        // Oldest first, ending with the newest printed job.
        QCOMPARE(k.id(k.w->grdDone, 0), k.newestPrinted(shown - 1));
        QCOMPARE(k.id(k.w->grdDone, shown - 1), k.newestPrinted(0));
    }
    QCOMPARE(k.w->btnShowEarlier->isEnabled(), earlier);
    // The other lists hold every job of their state.
    QCOMPARE(k.list(k.w->grdQueue)->rowCount(), 2);
    QCOMPARE(k.list(k.w->grdPrinting)->rowCount(), 1);
    QCOMPARE(k.list(k.w->grdError)->rowCount(), 1);
    QCOMPARE(k.dish(k.w->grdError, 0), QStringLiteral("打坏"));
}

void TstDbQueueLists::cycleReadsOnlyWhatChanged()
{
    Kitchen k;
    ZQ_REQUIRE_DB(k.t);
    QVERIFY(k.open({400, 50}));
    QCOMPARE(k.list(k.w->grdDone)->rowCount(), 300);
    QSignalSpy doneReset(k.list(k.w->grdDone), &QAbstractItemModel::modelReset);
    QSignalSpy doneAdded(k.list(k.w->grdDone), &QAbstractItemModel::rowsInserted);
    QSignalSpy queueReset(k.list(k.w->grdQueue), &QAbstractItemModel::modelReset);
    QSignalSpy printingReset(k.list(k.w->grdPrinting), &QAbstractItemModel::modelReset);
    QSignalSpy errorReset(k.list(k.w->grdError), &QAbstractItemModel::modelReset);

    // Nothing to print: no list is read again.
    k.w->Timer2Timer();
    k.w->Timer3Timer();
    QCOMPARE(doneReset.count() + doneAdded.count() + queueReset.count() + printingReset.count() + errorReset.count(),
             0);

    // Jobs printed since come at the end of the done list; a new waiting job
    // shows in the queue; the printing list stays as it was.
    QVERIFY(k.printed(2, k.clock.now()));
    QVERIFY(k.job(QStringLiteral("新菜"), JobQueued));
    k.w->Timer2Timer();
    QCOMPARE(doneReset.count(), 0);
    QCOMPARE(doneAdded.count(), 1);
    QCOMPARE(k.list(k.w->grdDone)->rowCount(), 302);
    QCOMPARE(k.id(k.w->grdDone, 301), k.newestPrinted(0));
    QCOMPARE(queueReset.count(), 1);
    QCOMPARE(k.list(k.w->grdQueue)->rowCount(), 3);
    QCOMPARE(k.dish(k.w->grdQueue, 2), QStringLiteral("新菜"));
    QCOMPARE(printingReset.count() + errorReset.count(), 0);

    // A job that finishes after newer ones: it leaves the printing list and
    // takes its place by age in the done list.
    QVERIFY(k.db().exec(QStringLiteral("UPDATE S_PrintList SET PrintType = 2 WHERE PrintType = 3")));
    k.w->Timer2Timer();
    QCOMPARE(k.list(k.w->grdPrinting)->rowCount(), 0);
    QCOMPARE(k.list(k.w->grdDone)->rowCount(), 303);
    bool found = false;
    for (int r = 0; r < 303; ++r)
        found = found || k.dish(k.w->grdDone, r) == QStringLiteral("在打");
    QVERIFY(found);

    // Lists that keep their size and newest job: a waiting job failed, the
    // failed one queued again.
    QVERIFY(k.db().exec(QStringLiteral("UPDATE S_PrintList SET PrintType = CASE PrintType WHEN 0 THEN 1 ELSE 0 END "
                                       "WHERE C_Name IN ('等菜一', '打坏')")));
    k.w->Timer2Timer();
    QCOMPARE(k.list(k.w->grdQueue)->rowCount(), 3);
    QCOMPARE(k.dish(k.w->grdQueue, 0), QStringLiteral("等菜二"));
    QCOMPARE(k.dish(k.w->grdQueue, 1), QStringLiteral("打坏"));
    QCOMPARE(k.list(k.w->grdError)->rowCount(), 1);
    QCOMPARE(k.dish(k.w->grdError, 0), QStringLiteral("等菜一"));

    // The day opening empties the queue: every list follows.
    QVERIFY(k.db().exec(QStringLiteral("DELETE FROM S_PrintList")));
    k.w->Timer2Timer();
    for (QTableView *grid : {k.w->grdQueue, k.w->grdError, k.w->grdDone, k.w->grdPrinting})
        QCOMPARE(k.list(grid)->rowCount(), 0);
}

void TstDbQueueLists::showEarlierAddsOlderPages()
{
    Kitchen k;
    ZQ_REQUIRE_DB(k.t);
    QVERIFY(k.open({500, 400, 50}));
    QCOMPARE(k.list(k.w->grdDone)->rowCount(), 300);

    // A page at a time, oldest first, until none is left.
    const int page = TFrmServer::DoneListPage;
    for (int expected : {300 + page, 300 + 2 * page, 950}) {
        QVERIFY(k.w->btnShowEarlier->isEnabled());
        QTest::mouseClick(k.w->btnShowEarlier, Qt::LeftButton);
        QCOMPARE(k.list(k.w->grdDone)->rowCount(), expected);
        QCOMPARE(k.id(k.w->grdDone, 0), k.newestPrinted(expected - 1));
    }
    QVERIFY(!k.w->btnShowEarlier->isEnabled());

    // The older jobs stay while new ones come in.
    QVERIFY(k.printed(1, k.clock.now()));
    k.w->Timer2Timer();
    QCOMPARE(k.list(k.w->grdDone)->rowCount(), 951);
    QCOMPARE(k.id(k.w->grdDone, 950), k.newestPrinted(0));

    // The next day starts again from the newest.
    k.clock.advance(24 * 3600);
    k.w->Timer2Timer();
    QCOMPARE(k.list(k.w->grdDone)->rowCount(), 300);
    QVERIFY(k.w->btnShowEarlier->isEnabled());
}

ZQ_TEST_MAIN(TstDbQueueLists)
#include "tst_db_queuelists.moc"
