// The charge-account ledger names each entry by its number: the number of the
// bill charged, or the number a repayment or adjustment drew. A number already
// on the ledger is refused by the database itself, whichever station writes.
#include "Db.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq;
using zqtest::TestDb;

class TestChargeLedger : public QObject {
    Q_OBJECT

    static bool addEntry(Db &db, const QVariant &number, const QString &kind)
    {
        return db.exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, BNo, GType, IMoney, SMoney)"
                                      " VALUES (1, ?, ?, 10, 10)"),
                       {number, kind});
    }

private slots:
    void entryNumbers_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<bool>("secondAccepted");
        QTest::newRow("bill charged twice") << QVariant("B2026120001") << QVariant("B2026120001") << false;
        QTest::newRow("repayment number reused") << QVariant("GZ202612150001") << QVariant("GZ202612150001") << false;
        QTest::newRow("two numbers") << QVariant("B2026120001") << QVariant("B2026120002") << true;
        QTest::newRow("entries without a number") << QVariant("") << QVariant("") << true;
        QTest::newRow("no number at all") << QVariant(QMetaType(QMetaType::QString)) << QVariant(QMetaType(QMetaType::QString)) << true;
    }
    void entryNumbers()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(bool, secondAccepted);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY2(addEntry(t.db(), first, QStringLiteral("挂账")), qPrintable(t.db().lastError()));
        // A second station, as a second cashier charging at the same time would.
        const std::unique_ptr<Db> other = t.openAnother();
        QVERIFY(other && other->isOpen());
        QCOMPARE(addEntry(*other, second, QStringLiteral("挂账")), secondAccepted);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM C_GuaZhang"))->toInt(), secondAccepted ? 2 : 1);
    }
};

ZQ_TEST_MAIN(TestChargeLedger)
#include "tst_db_chargeledger.moc"
