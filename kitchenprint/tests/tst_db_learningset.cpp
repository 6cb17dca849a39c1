// A newcomer on the learning set (with or without its sample bills): three
// dishes ordered at A01 and released by the front desk's services, then the
// print server started on a program folder as the build ships it (its
// printset.ini and printmodel.ini, no set-up).
#include "Clock.h"
#include "FrmServer.h"
#include "LearningOrder.h"
#include "KitchenRecorder.h"
#include "Messenger.h"
#include "SpoolerWatch.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TicketPrinter.h"
#include "ZqTest.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace zq;
using namespace zq::kitchenprint;

using kitchentest::Recorder;

class TstDbLearningSet : public QObject {
    Q_OBJECT
private slots:
    void init() { zq::core::Messenger::install(&rec); }
    void cleanup() { zq::core::Messenger::install(nullptr); }
    void orderReachesTheKitchen_data();
    void orderReachesTheKitchen();
    void newDishReachesTheErrorList();

private:
    Recorder rec;
};

void TstDbLearningSet::orderReachesTheKitchen_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("history");
    QTest::newRow("the learning set's printer is there") << QStringList{QStringLiteral("PDF")} << false;
    QTest::newRow("no such queue") << QStringList{QStringLiteral("Office")} << false;
    // Four weeks of bills and today's lunch went through the kitchen already:
    // the newcomer's order is the only thing to print.
    QTest::newRow("with the sample bills") << QStringList{QStringLiteral("PDF")} << true;
}

void TstDbLearningSet::orderReachesTheKitchen()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, history);
    zqtest::TestDb t(history ? zqtest::TestDb::Schema::WithSampleBills : zqtest::TestDb::Schema::WithSample);
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    // The shipped settings; the templates come from the program's own defaults.
    QVERIFY(app.copyFromBuild(QStringLiteral("printset.ini")));
    QVERIFY(app.copyFromBuild(QStringLiteral("printmodel.ini")));
    FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    const kitchentest::PlacedOrder order = kitchentest::placeOrder(
        t.db(), clock, QStringLiteral("A01"),
        {QStringLiteral("0101"), QStringLiteral("0207"), QStringLiteral("0401")});   // three kitchens
    QVERIFY2(order.ok, qPrintable(order.error));

    FakeSpoolerWatch spooler;
    spooler.setPrinters(installed);
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());
    // The quickest cycle the settings dialog allows, one ticket per bill.
    QCOMPARE(w.Timer2->interval(), 1000);
    QVERIFY(w.Timer2->isActive());
    QCOMPARE(w.server().settings.grouping, 2);

    // As the timer runs it: the first cycle arranges, the next prints.
    w.Timer2Timer();
    w.Timer2Timer();
    w.Timer2Timer();
    QStandardItemModel *errors = qobject_cast<QStandardItemModel *>(w.grdError->model());
    QVERIFY(errors);
    if (installed.contains(QStringLiteral("PDF"))) {
        QCOMPARE(printer.tickets.size(), 1);
        const auto &ticket = printer.tickets.first();
        QCOMPARE(ticket.printer, QStringLiteral("PDF"));
        QCOMPARE(ticket.templateFile, QStringLiteral("BillPrint.rmf"));
        QCOMPARE(ticket.rows, 3);
        const QString text = ticket.pages.join(QLatin1Char('\n'));
        for (const char *dish : {"拍黄瓜", "宫保鸡丁", "白米饭"})
            QVERIFY2(text.contains(QString::fromUtf8(dish)), qPrintable(text));
        QCOMPARE(errors->rowCount(), 0);
    } else {
        QVERIFY(printer.tickets.isEmpty());
        QCOMPARE(errors->rowCount(), 3);
        const int reason = errors->columnCount() - 1;
        QCOMPARE(errors->headerData(reason, Qt::Horizontal).toString(), QStringLiteral("出错原因"));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(errors->item(r, reason)->text(), QStringLiteral("打印机【PDF】不存在"));
    }
}

void TstDbLearningSet::newDishReachesTheErrorList()
{
    // A dish just added in 出品资料, in the cold kitchen like 拍黄瓜, but without a
    // print strategy; ordered with 拍黄瓜 and released.
    zqtest::TestDb t(zqtest::TestDb::Schema::WithSample);
    ZQ_REQUIRE_DB(t);
    zqtest::TestAppDir app;
    QVERIFY(app.copyFromBuild(QStringLiteral("printset.ini")));
    QVERIFY(app.copyFromBuild(QStringLiteral("printmodel.ini")));
    FixedClock clock(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
    QVERIFY2(t.db().exec(QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, "
                                        "B_DepartMentChuPinAut_ID, Unit1, UPrice1) SELECT '0199', '凉拌木耳', "
                                        "B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID, Unit1, 18 FROM B_ChuPin "
                                        "WHERE C_ID = '0101'")),
             qPrintable(t.db().lastError()));
    const kitchentest::PlacedOrder order =
        kitchentest::placeOrder(t.db(), clock, QStringLiteral("A01"), {QStringLiteral("0101"), QStringLiteral("0199")});
    QVERIFY2(order.ok, qPrintable(order.error));

    FakeSpoolerWatch spooler;
    spooler.setPrinters({QStringLiteral("PDF")});
    RecordingTicketPrinter printer;
    TFrmServer w(t.db(), clock, spooler, printer);
    QVERIFY(w.FormShow());
    for (int i = 0; i < 4; ++i)
        w.Timer2Timer();

    // 拍黄瓜 reaches the kitchen; the new dish the error list, once.
    QCOMPARE(printer.tickets.size(), 1);
    QCOMPARE(printer.tickets.first().rows, 1);
    QVERIFY(printer.tickets.first().pages.join(QString()).contains(QStringLiteral("拍黄瓜")));
    auto *errors = qobject_cast<QStandardItemModel *>(w.grdError->model());
    QVERIFY(errors);
    QCOMPARE(errors->rowCount(), 1);
    QCOMPARE(errors->item(0, 4)->text(), QStringLiteral("凉拌木耳"));
    QCOMPARE(errors->item(0, errors->columnCount() - 1)->text(), QStringLiteral("未设置出品打印"));
}

ZQ_TEST_MAIN(TstDbLearningSet)
#include "tst_db_learningset.moc"
