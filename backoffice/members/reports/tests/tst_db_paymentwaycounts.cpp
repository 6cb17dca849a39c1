// The reports of the report list that count payments, after real dine-in
// checkouts: only the payment rows that paid something count, and the amounts
// stay what was paid.
#include "MenuModel.h"
#include "PaidBills.h"
#include "ReportConditions.h"
#include "ReportRunner.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

#include <algorithm>

using namespace zq;
using namespace zq::reports;

class TestPaymentWayCounts : public QObject {
    Q_OBJECT

private slots:
    // countColumn names the report's count per way; empty: the report lists the
    // payment rows, and its footer counts them.
    void onlyPaidRowsCount_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("countColumn");
        QTest::newRow("收款方式汇总 (report procedure)") << 8006 << "BCount";
        QTest::newRow("收款明细") << 8002 << "";
    }
    void onlyPaidRowsCount()
    {
        QFETCH(int, tag);
        QFETCH(QString, countColumn);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY2(paidbills::checkOut(t.db()), qPrintable(t.db().lastError()));

        QList<core::ReportDef> all;
        QVERIFY(core::loadReports(t.db(), 0, &all));
        const auto def = std::find_if(all.cbegin(), all.cend(), [tag](const core::ReportDef &d) { return d.iTag == tag; });
        QVERIFY(def != all.cend());
        ReportRunner runner;
        QVERIFY2(runner.open(t.params()), qPrintable(runner.lastError()));
        ReportPeriod may;
        may.beginDate = QDate(2026, 5, 1);
        may.endDate = QDate(2026, 5, 31);
        const ReportResult r = runReport(runner, *def, may, Condition());
        QVERIFY2(r.ok, qPrintable(r.error));

        Money total;
        QCOMPARE(paidbills::countsPerWay(r, countColumn, &total), paidbills::expectedCounts());
        QCOMPARE(total.toPlainString(), paidbills::expectedTotal());
    }
};

ZQ_TEST_MAIN(TestPaymentWayCounts)
#include "tst_db_paymentwaycounts.moc"
