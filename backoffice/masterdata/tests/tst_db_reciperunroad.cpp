// The recipe run window (9008) on the learning set, driven as the manager would:
// the run over the day's closed bills, the list of incomplete dishes when a
// kitchen has lost its store, and the refusal without the execute right.
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmBaseCalCPMertic.h"
#include "FrmBaseNOFaction.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

using Recorder = zqtest::NumberedRecorder;

// A pending bill is closed, not yet counted and of a KType other than 1. In SQL a NULL KType fails
// the <> test too, so such a bill would not be in this number.
const QString kPending = QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE isFinish = 1 AND isCal = 0 AND KType <> 1");

// Gives -1 when the query yields no value, so a comparison with 0 or with an earlier count cannot
// pass by accident on an empty result.
int count(Db &db, const QString &sql, const QVariantList &values = {})
{
    const auto v = db.scalar(sql, values);
    return v ? v->toInt() : -1;
}

// The inner min(Aut_ID) queries reduce a code to one row, so each comparison sees a single id.
// Without a stock row the result is a default Money, the same before and after a run.
Money cucumberInKitchenStore(Db &db)
{
    const auto v = db.scalar(QStringLiteral("SELECT Amount1 FROM S_StoreSum WHERE B_StoreAut_ID = "
                                            "(SELECT min(Aut_ID) FROM B_Store WHERE S_ID = '02') AND B_GoodsAut_ID = "
                                            "(SELECT min(Aut_ID) FROM B_ChuPin WHERE C_ID = '9001')"));
    return v ? Money::fromDb(*v) : Money();
}

// Labels come first, then buttons, both searched through all nested children, so a caller can look
// for a caption without knowing which panel holds it.
QStringList texts(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    for (QPushButton *b : w->findChildren<QPushButton *>())
        out << b->text();
    return out;
}

} // namespace

// The one recorder serves all tests: it is installed as the messenger, and the dispatcher's
// message numbers are appended to its ids. Each test brings its own database and station, so only
// the recorder has to be emptied in between.
class TestDbRecipeRunRoad : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // The lambda captures this, so cleanupTestCase must take it out again before the test
        // object goes.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        zq::masterdata::registerRecipeRunModules();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // The stations were locals of the tests and are gone by now, so the globals are emptied
        // too.
        golPub = nullptr;
        DM = nullptr;
    }
    void init()
    {
        // incompleteDishesListed and runNeedsExecuteRight compare the whole list of ids, so a
        // number left from an earlier test would fail them.
        rec.reset();
        rec.ids.clear();
    }

    // The day's closed bills of the learning set: every one counted, the
    // cucumber of the cold dishes taken from the kitchen store, each costed
    // line at its recipe's cost; the window closes after "1931".
    void runOnLearningSet()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        // The connection belongs to the station, and the station is declared after the database,
        // so it is destroyed first.
        Db &db = s.dm.DBCon;
        // A cold cucumber dish closed on a bill of its own, so the learning set's
        // road shows at least one costed recipe.
        QVERIFY(db.exec(QStringLiteral(
            "INSERT INTO XFMaster (BNo, X_Date, isFinish, KType) VALUES ('RR0001', '2026-12-15 12:00:00', 1, 0)")));
        // The join has no condition between bill and dish; the two codes in the WHERE clause cut
        // it down to one line. If dish 0101 were absent, the statement would succeed and insert
        // nothing.
        QVERIFY(db.exec(QStringLiteral(
            "INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount)"
            " SELECT M.Aut_ID, C.Aut_ID, C.C_ID, C.C_Name, C.Unit1, 3 FROM XFMaster M, B_ChuPin C"
            " WHERE M.BNo = 'RR0001' AND C.C_ID = '0101'")));
        const int pending = count(db, kPending);
        // The added bill alone would give 1, so more than 1 proves that the learning set brings
        // closed bills of its own.
        QVERIFY(pending > 1);
        // Must be read ahead of the run, which lowers this stock.
        const Money before = cucumberInKitchenStore(db);

        QStringList shown;
        bool barsAtStart = false;
        // Set up before OpenModule, because that call does not come back until the modal window is
        // closed. Texts and bar values are copied out here, as the window can no longer be asked
        // afterwards.
        whenModal<TFrmBaseCalCPMertic>([&](TFrmBaseCalCPMertic *w) {
            shown = texts(w);
            barsAtStart = w->ProgressBar1->value() == 0 && w->ProgressBar2->value() == 0;
            QTest::mouseClick(w->btnRun, Qt::LeftButton);
        });
        golPub->OpenModule(9008);

        for (const char *text : {"核算点菜用料，减少库存量，生成相应报表", "可以核算多次，核算过的不会再算！",
                                 "点菜的用料必须核算后才会冲减库存,对应出品才会核算销售成本！", "计算进度......",
                                 "核算用料", "关闭", "帮助(&F1)"})
            QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        QVERIFY(barsAtStart);
        // On failure the recorded numbers and errors are printed, which tells a refused run from a
        // database error.
        QVERIFY2(rec.ids.contains("1931"), qPrintable(rec.ids.join(' ') + rec.errors.join(' ')));
        QVERIFY(!rec.ids.contains("1930"));
        QCOMPARE(count(db, kPending), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);

        // 300 g a portion, three portions on the added bill alone.
        const auto used = db.scalar(QStringLiteral("SELECT SUM(GAmount) FROM tmpBOMStore WHERE G_ID = '9001'"));
        // 3 portions × 300 g = 900 g. The learning set's own bills may use cucumber as well, hence
        // "at least" and not "equal".
        QVERIFY(used && Money::fromDb(*used) >= Money::fromInt(900));
        // Uses the recorded total and not 900, so the fall in stock must match the usage lines
        // exactly, whatever the other bills used.
        QCOMPARE(cucumberInKitchenStore(db), before - Money::fromDb(*used));
        // 300 g × 0.006 a portion.
        const auto price = db.scalar(QStringLiteral("SELECT D.Price FROM XFDetail D JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                                                    " WHERE M.BNo = 'RR0001'"));
        QVERIFY(price);
        // The line's price is for one portion: 300 × 0.006 = 1.8, not the 5.4 of all three.
        QCOMPARE(Money::fromDb(*price), *Money::parse(u"1.8"));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM tmpBOMStore WHERE isCal = 0")), 0);
    }

    // A kitchen without its store: the message, then the list naming the
    // dishes; nothing counted and the window stays open for another try.
    void incompleteDishesListed()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, isFinish, KType) VALUES ('RR0002', '2026-12-15 12:00:00', 1, 0)")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, Amount)"
                                       " SELECT M.Aut_ID, C.Aut_ID, C.C_ID, C.C_Name, C.Unit1, 1 FROM XFMaster M, B_ChuPin C"
                                       " WHERE M.BNo = 'RR0002' AND C.C_ID = '0101'")));
        // Done after the bill is in place and before the window is built; the kitchen keeps its
        // dishes and loses only the store they draw from.
        QVERIFY(db.exec(QStringLiteral("UPDATE B_DepartMentChuPin SET B_StoreAut_ID = NULL WHERE DepC_ID = '02'")));
        const int pending = count(db, kPending);

        // Built directly and not through OpenModule, so the test can still look at the window
        // after the run is refused. Rights and tag must then be set by hand.
        TFrmBaseCalCPMertic w(db, golPub->clock());
        // 4093 is 4095 - 2: all twelve low bits except the 2 that runNeedsExecuteRight grants
        // alone.
        w.RightsMask = 4093;
        w.Tag = 9008;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<QStringList> listed;
        QString caption;
        // The list opens from inside the click on btnRun, so its handler has to be ready first. It
        // copies the rows and then closes the list, which lets the click return.
        whenModal<TFrmBaseNOFaction>([&](TFrmBaseNOFaction *list) {
            caption = list->windowTitle();
            QAbstractItemModel *model = list->grdList->model();
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < model->columnCount(); ++c)
                    row << model->index(r, c).data().toString();
                listed << row;
            }
            QTest::mouseClick(list->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnRun, Qt::LeftButton);

        // Compares the full list: 1930 came once and no other number with it.
        QCOMPARE(rec.ids, QStringList{"1930"});
        QCOMPARE(caption, QStringLiteral("出品资料不完整资料列表"));
        const QStringList cucumber{"0101", "拍黄瓜", "例", "凉菜间", "", ""};
        // Failure prints the first listed row; value(0) gives an empty row if nothing was listed.
        QVERIFY2(listed.contains(cucumber), qPrintable(listed.value(0).join('|')));
        QVERIFY(w.isVisible());
        // The same number as before the run means no bill was marked as counted, not even those
        // with complete dishes.
        QCOMPARE(count(db, kPending), pending);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM tmpBOMStore")), 0);
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    // Browsing the module is not enough to run it.
    void runNeedsExecuteRight()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        const int pending = count(db, kPending);
        TFrmBaseCalCPMertic w(db, golPub->clock());
        // Only bit 2 is set, so the click must end in "1064" before any bill is touched.
        w.RightsMask = 2;
        w.show();
        QTest::mouseClick(w.btnRun, Qt::LeftButton);
        QCOMPARE(rec.ids, QStringList{"1064"});
        QVERIFY(w.isVisible());
        QCOMPARE(count(db, kPending), pending);
    }
};

ZQ_TEST_MAIN(TestDbRecipeRunRoad)
#include "tst_db_reciperunroad.moc"
