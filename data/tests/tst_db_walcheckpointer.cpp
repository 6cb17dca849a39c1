// Copying the write-ahead log back on a thread of its own during a run of
// commits: afterwards the database file alone holds every committed row, and the
// connection checkpoints after its commits as it did before. The server engine
// has no such log: nothing happens there.
#include "Db.h"
#include "ScriptRunner.h"
#include "TestDb.h"
#include "WalCheckpointer.h"
#include "ZqTest.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zq;
using zqtest::TestDb;

class TestWalCheckpointer : public QObject {
    Q_OBJECT

private slots:
    void fileHoldsEveryCommitAfterwards()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(ScriptRunner::run(db, "CREATE TABLE T_Wal (Aut_ID %IDENTITY%, Code VARCHAR(20), Note VARCHAR(200));").ok);
        if (db.engine() != Engine::SQLite) {
            WalCheckpointer idle(db);
            QVERIFY(!idle.isActive());
            return;
        }
        QVERIFY(db.execRaw("PRAGMA wal_autocheckpoint=777"));
        constexpr int batches = 6, rows = 1500;
        {
            WalCheckpointer checkpointer(db);
            QVERIFY(checkpointer.isActive());
            QCOMPARE(db.scalar("PRAGMA wal_autocheckpoint")->toInt(), 0);
            for (int b = 0; b < batches; ++b) {
                Transaction tx(db);
                QVERIFY(tx.isActive());
                for (int i = 0; i < rows; ++i)
                    QVERIFY(db.exec("INSERT INTO T_Wal (Code, Note) VALUES (?, ?)",
                                    {QStringLiteral("B%1-%2").arg(b).arg(i), QString(150, QLatin1Char('x'))}));
                QVERIFY(tx.commit());
                checkpointer.request();
            }
            checkpointer.finish();
            QCOMPARE(db.scalar("PRAGMA wal_autocheckpoint")->toInt(), 777);
        }

        // The file without its log, as a copy taken now would be.
        QTemporaryDir dir;
        const QString copy = dir.filePath("copy.db");
        QVERIFY(QFile::copy(t.params().file, copy));
        ConnectionParams p = t.params();
        p.file = copy;
        Db alone;
        QVERIFY(alone.open(p));
        QCOMPARE(alone.scalar("SELECT COUNT(*) FROM T_Wal")->toInt(), batches * rows);
    }
};

ZQ_TEST_MAIN(TestWalCheckpointer)
#include "tst_db_walcheckpointer.moc"
