// Stations sharing the stand-alone file: a writer waits behind another one's
// long write transaction instead of failing with "database is locked", and a
// wait over a second is announced (the programs show the wait cursor).
#include "Db.h"
#include "ZqTest.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>

#include <thread>

using zq::Db;

class TestSqliteWriters : public QObject {
    Q_OBJECT
private slots:
    void aWriterWaitsBehindALongTransaction()
    {
        QTemporaryDir dir;
        zq::ConnectionParams p;
        p.file = dir.filePath(QStringLiteral("shared.db"));
        {
            Db setup;
            QVERIFY(setup.open(p));
            QVERIFY(setup.execRaw(QStringLiteral("CREATE TABLE t (x INTEGER)")));
        }
        QList<bool> announced;
        Db::setWaitNotifier([&](bool waiting) { announced << waiting; });

        // Another station holds the write lock for longer than the old five seconds.
        QSemaphore holding;
        bool otherOk = false;
        std::thread other([&] {
            Db db;
            bool ok = db.open(p);
            zq::Transaction tx(db);
            ok = ok && tx.isActive() && db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
            holding.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(6000));
            otherOk = ok && tx.commit();
        });
        holding.acquire();

        Db db;
        QVERIFY(db.open(p));
        QElapsedTimer waited;
        waited.start();
        bool ok = false;
        {
            zq::Transaction tx(db);
            ok = tx.isActive() && db.exec(QStringLiteral("INSERT INTO t VALUES (2)")) && tx.commit();
        }
        const qint64 ms = waited.elapsed();
        other.join();
        Db::setWaitNotifier({});
        QVERIFY2(ok, qPrintable(db.lastError()));
        QVERIFY(otherOk);
        QVERIFY2(ms >= 5000, qPrintable(QString::number(ms)));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t")).value_or(0).toInt(), 2);
        // The second station's announcement of the wait, then of its end.
        QCOMPARE(announced, (QList<bool>{true, false}));
    }
};

ZQ_TEST_MAIN(TestSqliteWriters)
#include "tst_sqlitewriters.moc"
