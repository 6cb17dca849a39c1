// The three usage report windows on the learning set with a few sold lines of
// our own: the kitchen tree and "全部", the category tree, the dish-code query,
// the analysis with its material-code field, printing to PDF, and the print and
// export rights.
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "Dates.h"
#include "FrmBaseStoreChuPinBOM.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;

namespace {

// Keeps the number of each message and answers false, so no dialog stops the run.
struct Recorder : zqtest::RecordingMessenger {
    QStringList ids;
    bool numbered(const QString &id, bool, QWidget *) override
    {
        ids << id;
        return false;
    }
};

// Takes the place of the print output: each previewed report is written to a PDF and read back as
// text, so the tests check what would be on paper.
struct Previews : PrintOutput {
    QStringList titles;
    QString lastText;
    QTemporaryDir dir;
    void preview(printing::Report &r, const QString &title, QWidget *) override
    {
        titles << title;
        // The title is added before the name is made, so the first file is 1.pdf.
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(titles.size()));
        // When the export fails lastText keeps its former content, so a test that depends on fresh
        // text clears it beforehand.
        if (r.exportPdf(pdf)) {
            QProcess p;
            // Needs the pdftotext program on the path. If it cannot start, the output is empty and
            // the text checks fail.
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            p.waitForFinished();
            lastText = QString::fromUtf8(p.readAllStandardOutput());
        }
    }
    bool print(printing::Report &, const QString &) override { return true; }
};

qint64 insertId(Db &db, const QString &sql, const QVariantList &values)
{
    const auto r = db.firstRow(sql + QStringLiteral(" RETURNING Aut_ID"), values);
    if (!r || r->isEmpty())
        qFatal("fixture insert failed: %s", qPrintable(db.lastError()));
    return r->value(0).toLongLong();
}

// The parse result is used unchecked, so the literal must be a well-formed number.
Money m(const char *t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// Two kitchens of our own, a category with a sub-category, two dishes and a
// material; three sold lines on 10 December and a requisition of the hot kitchen.
struct Sales {
    qint64 hot = 0, cold = 0, top = 0, sub = 0, flour = 0;
};

// Fills the tables in order of dependence: kitchens, categories and material first, then the sales
// and the requisition that refer to their keys. Any failure ends the run.
Sales fill(Db &db)
{
    Sales s;
    // Only our rows in the reports.
    if (!db.exec("DELETE FROM tmpBOMStore"))
        qFatal("%s", qPrintable(db.lastError()));
    s.hot = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES (?, ?)", {"T1", "测试热菜"});
    s.cold = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName) VALUES (?, ?)", {"T2", "测试凉菜"});
    s.top = insertId(db, "INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?)", {"98", "测试面点"});
    // No parent key is written. The sub-category belongs to 98 because its code 9801 begins with
    // it.
    s.sub = insertId(db, "INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?)", {"9801", "测试饼类"});
    // The minimum stock of 100 against the 40 put in store below gives the shortage of 60 that the
    // analysis has to show.
    s.flour = insertId(db, "INSERT INTO B_ChuPin (C_ID, C_Name, Unit1, Price, isStore, isMertic, MinStoreSum) "
                           "VALUES (?, ?, ?, ?, 1, 1, 100)",
                       {"TM01", "测试面粉", "斤", "2.5"});
    const qint64 store = insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES (?, ?)", {"T9", "测试仓"});
    if (!db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID, Amount1, Amount2, Amount3) VALUES (?, ?, 40, 0, 0)",
                 {store, s.flour}))
        qFatal("%s", qPrintable(db.lastError()));
    // One sale is a bill line in XFDetail plus a usage row that points to it through BillAut_ID.
    // The price is fixed at 10, so a quantity of 2 makes a total of 20. The last argument is the
    // flour used and not the dish count.
    auto sold = [&](qint64 kitchen, qint64 type, const char *code, const char *name, const char *qty, const char *when,
                    const char *use) {
        const qint64 line = insertId(db, "INSERT INTO XFDetail (SPrice, Amount, Total) VALUES (?, ?, ?)",
                                     {m("10").toDb(), m(qty).toDb(), (m(qty) * 10).toDb()});
        if (!db.exec("INSERT INTO tmpBOMStore (BillAut_ID, B_ChuPinTypeAut_ID, CC_ID, CC_Name, Unit, CAmount, X_Date, GAut_ID, "
                     "G_ID, G_Name, G_Unit, GAmount, B_DepartMentChuPinAut_ID, isCal) "
                     "VALUES (?, ?, ?, ?, '份', ?, ?, ?, 'TM01', '测试面粉', '斤', ?, ?, 1)",
                     {line, type, code, name, m(qty).toDb(),
                      dates::toDb(QDateTime::fromString(QString::fromLatin1(when), "yyyy-MM-dd HH:mm")), s.flour,
                      m(use).toDb(), kitchen}))
            qFatal("%s", qPrintable(db.lastError()));
    };
    // The three lines add up to 2 + 4 + 1 = 7 dishes and 0.5 + 1 + 0.25 = 1.75 flour, of which the
    // hot kitchen has 1.5. The codes T_01 and T001 differ just where an underscore read as a
    // wildcard would match both.
    sold(s.hot, s.sub, "T_01", "测试葱饼", "2", "2026-12-10 11:00", "0.5");
    // Sold at 23:30, so it is counted only if the end date covers its whole day.
    sold(s.hot, s.top, "T001", "测试馒头", "4", "2026-12-10 23:30", "1");
    // The same dish from the other kitchen: a separate row by kitchen, but merged with the first
    // in the summary by dish.
    sold(s.cold, s.sub, "T_01", "测试葱饼", "1", "2026-12-10 12:00", "0.25");
    // An audited requisition of 5 flour for the hot kitchen; the cold one gets none. The detail is
    // inserted only if the master row went in.
    if (!db.exec("INSERT INTO BillMaster (BNo, BillType, BDate, B_DepMentChuPinAut_ID, isShenHe, isRed, IOType) "
                 "VALUES ('TLX1', 10, ?, ?, 1, 0, -1)",
                 {dates::toDb(QDateTime(QDate(2026, 12, 10), QTime(8, 0))), s.hot})
        || !db.exec("INSERT INTO BillDetail (BNo, BillType, B_GoodsAut_ID, G_ID, G_Name, Unit_1, Amount_1) "
                    "VALUES ('TLX1', 10, ?, 'TM01', '测试面粉', '斤', 5)",
                    {s.flour}))
        qFatal("%s", qPrintable(db.lastError()));
    return s;
}

// Begin and end are both set to the day of the sales, so the reports cover that single day.
// Returns null if the window did not open, which the callers check.
template <class W>
W *open(int tag)
{
    auto *w = zqtest::openModuleWindow<W>(tag);
    if (!w)
        return nullptr;
    w->dtpBegin->setDate(QDate(2026, 12, 10));
    w->dtpEnd->setDate(QDate(2026, 12, 10));
    return w;
}

// Looks through all levels for the exact text and gives null when there is none, which clickNode
// then reports.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(QTreeWidget *tree, QTreeWidgetItem *it)
{
    QVERIFY(it);
    // Scrolling opens collapsed parents and brings the node into the viewport. Without it the
    // rectangle could be empty or out of sight and the click would miss.
    tree->scrollToItem(it);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(it).center());
}

// Takes the sum the grid itself shows in its footer, with two decimals, so 7 reads as "7.00".
QString footer(const zq::widgets::DataGrid *g, const QString &field)
{
    return g->footerSum(g->columnForField(field)).toString(2);
}

} // namespace

// The first test opens the windows through the module dispatcher with a logged-in station. The
// second builds one window directly, which lets it set the rights mask itself.
class TestDbStockUsageWindows : public QObject {
    Q_OBJECT
    Recorder rec;
    Previews previews;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        PrintOutput::install(&previews);
        // Messages of the dispatcher go to the same list, so a window that fails to open can be
        // explained from rec.ids.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        // These hooks point into members of this object and have to be released before it goes.
        PrintOutput::install(nullptr);
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // The function set by the rights test refers to a directory local to that test, which no
        // longer exists here.
        TFrmBaseStoreUsage::exportFileName = nullptr;
        golPub = nullptr;
        DM = nullptr;
    }

    void reportsOnTheLearningSet()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        fill(s.dm.DBCon);

        // ---- by kitchen: the tree filters both pages; "全部" shows all again ----
        auto *k = open<TFrmBaseStoreChuPinDepartmentBOM>(9006);
        QVERIFY2(k, qPrintable(rec.ids.join(' ')));
        QCOMPARE(k->windowTitle(), QString("出品部门用料情况"));
        QTest::mouseClick(k->btnRefresh, Qt::LeftButton);
        QCOMPARE(k->shownRows(0), 3);   // (hot, cake), (hot, bun), (cold, cake)
        QCOMPARE(k->shownRows(1), 3);
        // All three sales together: 2 + 4 + 1.
        QCOMPARE(footer(k->Pages[0].grid, "CAmount"), QString("7.00"));
        clickNode(k->tvTree, node(k->tvTree, "[T2]测试凉菜"));
        QCOMPARE(k->shownRows(0), 1);
        QCOMPARE(k->shownRows(1), 1);
        QCOMPARE(k->shownText(0, 0, "DepCName"), QString("测试凉菜"));
        // The cold kitchen's single sale used 0.25 flour.
        QCOMPARE(footer(k->Pages[0].grid, "GAmount"), QString("0.25"));
        clickNode(k->tvTree, node(k->tvTree, "全部"));
        QCOMPARE(k->shownRows(0), 3);
        QCOMPARE(k->shownRows(1), 3);

        // Printing takes the summary grid, with the caption and the foot line.
        k->pcMain->setCurrentIndex(1);
        // Cleared so that text from an earlier preview cannot pass the checks if this export
        // fails.
        previews.lastText.clear();
        QTest::mouseClick(k->btnPrint, Qt::LeftButton);
        // value(0) gives an empty string when nothing was previewed, so the comparison fails
        // without reading past the end.
        QCOMPARE(previews.titles.value(0), QString("出品部门用料情况"));
        const QString text = previews.lastText;
        QVERIFY2(text.contains("出品部门用料情况") && text.contains("测试葱饼") && text.contains("打印时间")
                     && text.contains("第1页/共1页"),
                 qPrintable(text));
        QVERIFY(!text.contains("开单时间"));   // not the detail grid
        k->close();

        // ---- by dish: category sub-tree, literal dish-code prefix ----
        auto *d = open<TFrmBaseStoreChuPinBOM>(9005);
        QVERIFY(d);
        // A click before any refresh runs the queries first.
        clickNode(d->tvTree, node(d->tvTree, "[98]测试面点"));
        QVERIFY(d->isOpen());
        QCOMPARE(d->shownRows(1), 3);      // the category and its sub-category
        clickNode(d->tvTree, node(d->tvTree, "[9801]测试饼类"));
        // The pancake was sold in both kitchens, which makes two detail rows.
        QCOMPARE(d->shownRows(1), 2);
        QCOMPARE(d->shownRows(0), 1);      // one dish and material, all kitchens together
        // The summary by dish joins both kitchens: 2 + 1 = 3.
        QCOMPARE(d->shownText(0, 0, "CAmount"), QString("3"));
        // The category filter is lifted first, so the code query alone decides the count.
        clickNode(d->tvTree, node(d->tvTree, "全部"));
        // Taken literally, "T_" finds the two T_01 lines. As a wildcard it would find T001 too and
        // give three.
        QTest::keyClicks(d->edtCode, "T_");
        QTest::mouseClick(d->btnQuery, Qt::LeftButton);
        QCOMPARE(d->shownRows(1), 2);      // "_" is a character, not a wildcard
        d->close();

        // ---- analysis: requisition against use, the material-code field, shortage ----
        auto *a = open<TFrmBaseStoreChuPinAnalyse>(9007);
        QVERIFY(a);
        QTest::mouseClick(a->btnRefresh, Qt::LeftButton);
        // The row is searched by material code because its place among any other rows is not
        // fixed.
        int row = -1;
        for (int r = 0; r < a->shownRows(0); ++r)
            if (a->shownText(0, r, "BG_ID") == "TM01")
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(a->shownText(0, row, "DepCName"), QString("测试热菜"));
        QCOMPARE(a->shownText(0, row, "BAmount"), QString("5"));
        // Hot kitchen use is 0.5 + 1 = 1.5, so 5 - 1.5 = 3.5 is left over. Missing the late sale
        // would make the use 0.5.
        QCOMPARE(a->shownText(0, row, "GAmount"), QString("1.5"));
        QCOMPARE(a->shownText(0, row, "SAmount"), QString("3.5"));
        clickNode(a->tvTree, node(a->tvTree, "[T2]测试凉菜"));
        // That kitchen did use 0.25 flour, but use without a requisition gives no row here.
        QCOMPARE(a->shownRows(0), 0);      // the cold kitchen drew nothing
        clickNode(a->tvTree, node(a->tvTree, "[T1]测试热菜"));
        // The list follows the typing without a button: "TM0" still fits TM01, and the added 9
        // makes "TM09", which fits nothing.
        QTest::keyClicks(a->edtGoods, "TM0");
        QCOMPARE(a->shownRows(0), 1);
        QTest::keyClicks(a->edtGoods, "9");
        QCOMPARE(a->shownRows(0), 0);
        bool shortage = false;
        // Shortage is minimum less stock, 100 - 40 = 60. The rows are searched because other goods
        // may be short as well.
        for (int r = 0; r < a->shownRows(1); ++r)
            shortage = shortage || (a->shownText(1, r, "C_ID") == "TM01" && a->shownText(1, r, "Diff") == "60");
        QVERIFY(shortage);
        // With the shortage page in front, the printed text must hold the material and the
        // shortage heading.
        a->pcMain->setCurrentIndex(1);
        QTest::mouseClick(a->btnPrint, Qt::LeftButton);
        QVERIFY2(previews.lastText.contains("测试面粉") && previews.lastText.contains("不足量"),
                 qPrintable(previews.lastText));
        a->close();
    }

    // Print needs right 32 and export right 128.
    void printAndExportRights_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("exported");
        // The rows cover each right alone, both and neither, so one right cannot stand in for the
        // other.
        QTest::newRow("none") << 0 << false << false;
        QTest::newRow("print only") << 32 << true << false;
        QTest::newRow("export only") << 128 << false << true;
        QTest::newRow("both") << (32 | 128) << true << true;
    }
    void printAndExportRights()
    {
        QFETCH(int, mask);
        QFETCH(bool, printed);
        QFETCH(bool, exported);
        zqtest::TestAppDir dir;
        TestDb t;
        ZQ_REQUIRE_DB(t);
        fill(t.db());
        QTemporaryDir out;
        // Supplies the file name without a dialog. It has no extension; the export is expected to
        // add ".txt".
        TFrmBaseStoreUsage::exportFileName = [&out](QWidget *, int) { return out.filePath("usage"); };
        TFrmBaseStoreChuPinBOM w(t.db());
        // The mask is set on the window itself, since no station is logged in here to supply
        // rights.
        w.RightsMask = mask;
        w.show();
        w.dtpBegin->setDate(QDate(2026, 12, 10));
        w.dtpEnd->setDate(QDate(2026, 12, 10));
        QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
        // Cleared after the refresh, so the messages counted below come from the print and the
        // export alone.
        rec.ids.clear();
        previews.titles.clear();
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        QCOMPARE(previews.titles.size(), printed ? 1 : 0);
        w.exportClick(1);
        QCOMPARE(QFile::exists(out.filePath("usage.txt")), exported);
        // Each refused action gives one 1064: two for mask 0, one for 32 or 128 alone, none for
        // both.
        QCOMPARE(rec.ids.count("1064"), int(!printed) + int(!exported));
        if (exported) {
            QFile f(out.filePath("usage.txt"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(f.readAll()).contains("开单时间"));   // the detail grid
        }
    }
};

ZQ_TEST_MAIN(TestDbStockUsageWindows)
#include "tst_db_stockusagewindows.moc"
