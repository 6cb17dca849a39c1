// A stock-take counted in the editor: book quantities of the counted store,
// one line a goods, the count typed into the grid, a change of store, the
// audit, and a save refused after another station audited the bill.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "FrmBaseEditBill.h"
#include "Messenger.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "StockBills.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;

namespace {

using Recorder = zqtest::NumberedRecorder;

// Appends RETURNING Aut_ID to the statement, so the SQL passed in must be a plain INSERT into a
// table with that key column. A failed insert ends the whole run through qFatal, because the later
// steps build on the key.
qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// Types the code as a user would and confirms it with Return. A failed check marks the test failed
// but leaves just this helper, so the caller runs on.
void typeCode(TFrmBaseEditBill &e, const QString &column, const QString &code)
{
    TFrmBaseEditBill::Lookup *l = e.lookupOf(column);
    QVERIFY2(l && l->code, qPrintable(column));
    l->code->clear();
    QTest::keyClicks(l->code, code);
    QTest::keyClick(l->code, Qt::Key_Return);
}

// Unlike typeCode this does not empty the box first.
void scan(TFrmBaseEditBill &e, const QString &code)
{
    QTest::keyClicks(e.edtBar, code);
    QTest::keyClick(e.edtBar, Qt::Key_Return);
}

// A missing row or a null amount gives "none", which keeps it apart from a real stock of zero,
// given as "0".
QString stockOf(Db &db, qint64 store, qint64 goods)
{
    const auto v = db.scalar("SELECT Amount1 FROM S_StoreSum WHERE B_StoreAut_ID = ? AND B_GoodsAut_ID = ?", {store, goods});
    return v && !v->isNull() ? Money::fromDb(*v).toString(0) : QStringLiteral("none");
}

} // namespace

// One long scenario in which each step builds on the state left by the step before, so the steps
// cannot be reordered.
class TestDbStockTakeEditor : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase() { Messenger::install(&rec); }
    void cleanupTestCase()
    {
        // The recorder is a member of this object, so the messenger has to let go of it before the
        // object is destroyed.
        Messenger::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }

    void countChangeStoreAuditAndStaleSave()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        const qint64 storeA = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"T91", "测试总仓"});
        const qint64 storeB = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"T92", "测试冷库"});
        const qint64 goods = insertId(db, "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Price, isStore) VALUES (?, ?, ?, ?, 1)",
                                      {"TT01", "测试白糖", "斤", "4"});
        // The two stores hold different book quantities of the same goods, 10 and 3, so a change
        // of store shows in the bill line.
        QVERIFY(db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3) VALUES (?, ?, 10, 0, 0), "
                        "(?, ?, 3, 0, 0)",
                        {storeA, goods, storeB, goods}));
        // Several lines of one goods are allowed elsewhere, never in a stock-take.
        golPub->isMulitGoods = true;

        TFrmBaseEditBill e(db, 2007);
        e.RightsMask = 0xFFFF;
        // IsNew and the rights are set before OpenBill, which gets an empty number because the
        // bill has none yet.
        e.IsNew = true;
        e.OpenBill(QString());
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCOMPARE(e.BillKind, 8);
        // The store comes before the first scan because the book quantity put on the line is that
        // of the chosen store.
        typeCode(e, "B_StoreAut_ID", "T91");
        scan(e, "TT01");
        QCOMPARE(e.bill().lines.size(), 1);
        // In a stock-take uPrice1 carries the book quantity, here the 10 of the first store, and
        // not a price.
        QCOMPARE(e.bill().lines[0].uPrice1, Money::fromInt(10));
        rec.ids.clear();
        scan(e, "TT01");
        // The second scan of the same goods ends in one message and no second line, although
        // isMulitGoods is on.
        QCOMPARE(rec.ids, QStringList{"1141"});
        QCOMPARE(e.bill().lines.size(), 1);

        // The count is typed into the grid's count column.
        const int countColumn = e.CDDetail->horizontalHeaderItem(0) ? [&] {
            // The column is found by its field name in the header. Without headers, or without
            // that field, the result is -1 and the next check fails.
            for (int c = 0; c < e.CDDetail->columnCount(); ++c)
                if (e.CDDetail->horizontalHeaderItem(c)->text() == "Total_1")
                    return c;
            return -1;
        }() : -1;
        QVERIFY(countColumn >= 0);
        QVERIFY(e.CDDetail->item(0, countColumn)->isEditable());
        // The source model's header holds the field name, while the grid's own model shows the
        // caption for the same column index.
        QCOMPARE(e.Grid->model()->headerData(countColumn, Qt::Horizontal).toString(), QString("实盘量1"));
        e.setCell(0, "Total_1", "8");
        // The difference is count minus book: 8 - 10 = -2.
        QCOMPARE(e.bill().lines[0].amount1, Money::fromInt(-2));

        // Another counted store: the book of that store, the difference follows.
        typeCode(e, "B_StoreAut_ID", "T92");
        QCOMPARE(e.bill().lines[0].uPrice1, Money::fromInt(3));
        // The typed count of 8 stays and the difference is worked out again: 8 - 3 = 5.
        QCOMPARE(e.bill().lines[0].amount1, Money::fromInt(5));
        QCOMPARE(e.bill().lines[0].yTotal, Money::fromInt(3));

        for (const char *column : {"B_DepmentAut_ID", "B_EmployeeAut_ID"}) {
            TFrmBaseEditBill::Lookup *l = e.lookupOf(column);
            // Index 1 is picked below, so each box needs at least two entries.
            QVERIFY(l && l->box->count() > 1);
            l->box->setCurrentIndex(1);
        }
        rec.ids.clear();
        e.cbtSave->click();
        QCOMPARE(rec.ids, QStringList{"1029"});
        const QString bno = e.bill().bno;
        // After the save the bill has a number of its own in place of the placeholder, and the
        // other station can find it by that number.
        QVERIFY(bno != QLatin1String(zq::stock::UnsavedBillNo));

        // Another station audits it; this editor's next save is refused and the
        // bill comes back as audited, counted once.
        e.setCell(0, "Total_1", "6");
        // A second connection to the same database plays the other station, so this editor hears
        // nothing of the audit until it saves.
        auto other = t.openAnother();
        zq::FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        zq::stock::StockBills otherSvc(*other, clock);
        QVERIFY(otherSvc.post(bno, 1, "other", [](int) { return 0xFFFF; }).posted());
        rec.ids.clear();
        e.cbtSave->click();
        QCOMPARE(rec.ids, QStringList{"1861"});
        QVERIFY(e.bill().flags.isShenHe);
        // The reloaded line shows the saved count of 8 and not the 6 typed afterwards.
        QCOMPARE(e.bill().lines[0].total1, Money::fromInt(8));
        // Book 3 plus difference 5 gives 8; posting the difference twice would give 13. The store
        // chosen first keeps its 10.
        QCOMPARE(stockOf(db, storeB, goods), QString("8"));
        QCOMPARE(stockOf(db, storeA, goods), QString("10"));
        e.close();
    }
};

ZQ_TEST_MAIN(TestDbStockTakeEditor)
#include "tst_db_stocktakeeditor.moc"
