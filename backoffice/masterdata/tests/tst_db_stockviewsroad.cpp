// The stock views on the learning set as the staff use them: store stock with
// its default layout and both trees, goods stock quantities with the find box
// and trees, the count sheet from the stock-take list printed to PDF, the in/out
// history of the learning set's bills, and the print and export rights.
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmBaseBill.h"
#include "FrmBaseList.h"
#include "FrmBaseStoreSum.h"
#include "FrmBaseStoreViews.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "PrintHelpers.h"
#include "QueryPanel.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;

namespace {

using Recorder = zqtest::NumberedRecorder;

// Takes the place of the print output and keeps what the tests check afterwards: the title, the
// page shape, the page count and the text read back from a PDF of the report.
struct Previews : PrintOutput {
    QStringList titles;
    QString lastText;
    bool landscape = false;
    int pages = 0;
    QTemporaryDir dir;
    void preview(printing::Report &r, const QString &title, QWidget *) override
    {
        titles << title;
        // The shape is read from the template's page size, so it reflects the design of the report
        // and not a printer setting.
        landscape = r.reportTemplate().page.width > r.reportTemplate().page.height;
        // The report is prepared before its pages are counted.
        r.prepare();
        pages = r.pageCount();
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(titles.size()));
        // Emptied first, so a failed export leaves no text from an earlier preview.
        lastText.clear();
        if (r.exportPdf(pdf)) {
            QProcess p;
            // Needs the pdftotext program on the path; without it the text stays empty and the
            // checks on it fail.
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            p.waitForFinished();
            lastText = QString::fromUtf8(p.readAllStandardOutput());
        }
    }
    bool print(printing::Report &, const QString &) override { return true; }
};

// A query that yields nothing gives -1, which no row count can equal, so a broken query cannot
// pass as an empty table.
int count(Db &db, const QString &sql, const QVariantList &params = {})
{
    const auto v = db.scalar(sql, params);
    return v ? v->toInt() : -1;
}

QTreeWidgetItem *nodeNamed(QTreeWidget *tree, const QString &text)
{
    // MatchExactly has the value zero, so combined with MatchEndsWith the search is by ending. A
    // bare name therefore also finds a node that puts a code in brackets before it. The first hit
    // wins, so the name should not be the ending of another node's text.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchEndsWith);
    return found.isEmpty() ? nullptr : found.first();
}

// The item must exist. It is made current before its rectangle is taken and clicked.
void clickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->setCurrentItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The values of a field over the listed rows.
QSet<QString> valuesOf(const masterdata::RecordView &q, const QString &field)
{
    // Repeated values fall together, so comparing with a set of one value proves two things: every
    // listed row has that value, and there is at least one row.
    QSet<QString> out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << q.value(r, field).toString();
    return out;
}

} // namespace

// Expected numbers come mostly from queries on the same database and not from constants, so the
// tests keep up with changes to the learning set.
class TestDbStockViewsRoad : public QObject {
    Q_OBJECT
    Recorder rec;
    Previews previews;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        PrintOutput::install(&previews);
        // Messages of the dispatcher join those of the messenger in one list.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        // The hooks refer to members of this object, so they are taken out before it is destroyed.
        Messenger::install(nullptr);
        PrintOutput::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        TFrmBaseList::exportFileName = nullptr;
        golPub = nullptr;
        DM = nullptr;
    }
    // Runs before each test and before each data row. The rights test counts titles and looks for
    // a message number, so leftovers from the row before would falsify it.
    void init()
    {
        rec.reset();
        rec.ids.clear();
        previews.titles.clear();
    }

    // 5003: the seeded layout captions the view; the store tree filters by store,
    // the category tree by the node's whole sub-tree.
    void storeStock()
    {
        zqtest::TestAppDir dir;
        // The dictionary file must be in the test's own directory before it is opened below. The
        // column captions checked here come with the layout in it.
        QVERIFY(dir.copyFromBuild(QStringLiteral("Report/sysDit.db")));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        ConnectionParams local;
        local.file = dir.file(QStringLiteral("Report/sysDit.db"));
        // Opened before the window is created, so that the layout is there when the view builds
        // its columns.
        QVERIFY(s.dm.ConDit.open(local));
        Db &db = s.dm.DBCon;

        auto *w = zqtest::openModuleWindow<TFrmBaseStoreSum>(5003);
        QVERIFY(w);
        // With no filter set the view must list the whole stock table.
        QCOMPARE(w->Query->rowCount(), count(db, "SELECT count(*) FROM S_StoreSum"));
        QCOMPARE(w->Grid->columnTitle(w->Grid->columnForField("S_Name")), QString("仓库名称"));
        QCOMPARE(w->Grid->columnTitle(w->Grid->columnForField("Total")), QString("金额"));
        // The key column stays in the query but is not shown.
        QVERIFY(w->Grid->isColumnHidden(w->Grid->columnForField("B_StoreAut_ID")));

        // The store is named by its code and its name read from the table, so a renamed store does
        // not break the test.
        const QString store = db.scalar("SELECT S_Name FROM B_Store WHERE S_ID = '02'")->toString();
        QTreeWidgetItem *node = nodeNamed(w->TV, store);
        QVERIFY(node);
        clickNode(w->TV, node);
        QCOMPARE(w->Query->rowCount(), count(db, "SELECT count(*) FROM S_StoreSum WHERE B_StoreAut_ID = "
                                                 "(SELECT Aut_ID FROM B_Store WHERE S_ID = '02')"));
        QCOMPARE(valuesOf(*w->Query, "S_Name"), QSet<QString>{store});

        // The category of the first stocked goods, chosen through its top category.
        const auto goodsType = db.firstRow("SELECT T.ID, T.TName FROM S_StoreSum S JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID "
                                           "JOIN B_ChuPinType T ON T.Aut_ID = G.B_ChuPinTypeAut_ID ORDER BY T.ID");
        QVERIFY(goodsType && !goodsType->isEmpty());
        // The first two characters of a category code give its top category; a code 0203, for
        // example, leads to 02.
        const QString top = goodsType->value(0).toString().left(2);
        w->rbGoodsType->click();
        // Changing to the category tree drops the store filter, so all rows are back before a
        // category is clicked.
        QCOMPARE(w->Query->rowCount(), count(db, "SELECT count(*) FROM S_StoreSum"));
        // The closing bracket matters: "[02]" fits the top category itself, but not a sub-category
        // such as "[0201]".
        const auto cats = w->TV->findItems('[' + top + ']', Qt::MatchStartsWith | Qt::MatchRecursive);
        QVERIFY2(!cats.isEmpty(), qPrintable(top));
        QTreeWidgetItem *cat = cats.first();
        clickNode(w->TV, cat);
        // A code prefix stands for the whole sub-tree, so goods filed directly under the top
        // category and those below it are both counted.
        const int inTop = count(db, QStringLiteral("SELECT count(*) FROM S_StoreSum S JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID "
                                                   "JOIN B_ChuPinType T ON T.Aut_ID = G.B_ChuPinTypeAut_ID WHERE T.ID LIKE '%1%'")
                                        .arg(top));
        // Without this, a category with no stock would let an empty view pass the next comparison.
        QVERIFY(inTop > 0);
        QCOMPARE(w->Query->rowCount(), inTop);

        // The find panel's code box reopens the view with its condition.
        const QList<QWidget *> finds = QueryPanel::filterControls(w->PanelFind);
        QVERIFY(!finds.isEmpty());
        // Relies on the code box being the first control of the find panel. If another kind of
        // control came first, the cast would give null and the next check would fail.
        auto *codeBox = qobject_cast<QLineEdit *>(finds.first());
        QVERIFY(codeBox);
        codeBox->setText(QStringLiteral("9001"));
        w->sbtFind->click();
        // The expected number has no category condition, although a category was clicked just
        // before.
        QCOMPARE(w->Query->rowCount(), count(db, "SELECT count(*) FROM S_StoreSum WHERE C_ID = '9001'"));
        // Also fails when nothing was found, as the set would then be empty.
        QCOMPARE(valuesOf(*w->Query, "C_ID"), QSet<QString>{QStringLiteral("9001")});
        w->close();
    }

    // 9001: find box over codes, names, barcodes and initials; the store tree and
    // the category tree each replace the one filter.
    void goodsStock()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        auto *w = zqtest::openModuleWindow<TFrmBaseStoreTotalSum>(9001);
        QVERIFY(w);
        const int all = count(db, "SELECT count(*) FROM S_StoreSum");
        // With too few rows a filter that does nothing could not be told from one that works.
        QVERIFY(all > 2);
        QCOMPARE(w->Query->rowCount(), all);

        const QString code = db.scalar("SELECT min(C_ID) FROM S_StoreSum")->toString();
        // The list is checked straight after the typing, with no button pressed, so the box must
        // filter as the text changes.
        QTest::keyClicks(w->edtFind, code);
        QCOMPARE(valuesOf(*w->Query, "C_ID"), QSet<QString>{code});
        QCOMPARE(w->Query->rowCount(), count(db, QStringLiteral("SELECT count(*) FROM S_StoreSum WHERE C_ID = '%1'").arg(code)));
        w->edtFind->clear();
        // Emptying the box must take its filter away again.
        QCOMPARE(w->Query->rowCount(), all);

        const QString store = db.scalar("SELECT S_Name FROM B_Store WHERE S_ID = '01'")->toString();
        clickNode(w->TVStore, nodeNamed(w->TVStore, store));
        QCOMPARE(valuesOf(*w->Query, "S_Name"), QSet<QString>{store});
        // The first top-level node stands for all stores and lifts the filter.
        clickNode(w->TVStore, w->TVStore->topLevelItem(0));
        QCOMPARE(w->Query->rowCount(), all);

        // Only raw-material and stocked categories, until the panel is double-clicked.
        const int restricted = w->TVType->topLevelItemCount();
        QVERIFY(w->TVType->findItems("[01]", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
        QTest::mouseDClick(w->PanelCategory, Qt::LeftButton);
        QVERIFY(w->TVType->topLevelItemCount() > restricted);
        QVERIFY(!w->TVType->findItems("[01]", Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());

        // Values: Amount in base units and Total at Price, summed in the footer.
        const int amount = w->Grid->columnForField("Amount");
        QVERIFY(amount >= 0);
        // The larger units are converted with their rates and added to the small unit. With 5
        // small, 2 of the second unit at rate 10 and none of the third, the amount is 5 + 2 * 10 =
        // 25.
        const auto expected = db.scalar("SELECT sum(S.Amount1 + S.Amount2 * G.Rate2 + S.Amount3 * G.Rate3) FROM S_StoreSum S "
                                        "JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID");
        QCOMPARE(w->Grid->footerSum(amount), Money::fromDb(*expected));
        w->close();
    }

    // The count sheet from the stock-take list: filtered to one store and
    // printed on a landscape page with every column and the store's goods.
    void countSheetPrint()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        auto *list = zqtest::openModuleWindow<TFrmBaseBill>(3006);
        QVERIFY(list && list->btnCountSheet);
        const QString store = db.scalar("SELECT S_Name FROM B_Store WHERE S_ID = '02'")->toString();
        // Picks goods that store 01 holds and store 02 does not. Their name on the sheet would
        // show that the store filter was lost in printing.
        const QString other = db.scalar("SELECT min(G.C_Name) FROM S_StoreSum S JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID "
                                        "WHERE S.B_StoreAut_ID = (SELECT Aut_ID FROM B_Store WHERE S_ID = '01') AND "
                                        "S.B_GoodsAut_ID NOT IN (SELECT B_GoodsAut_ID FROM S_StoreSum WHERE B_StoreAut_ID = "
                                        "(SELECT Aut_ID FROM B_Store WHERE S_ID = '02'))")
                                ->toString();
        // An empty name is contained in any text and would make the later check meaningless.
        QVERIFY(!other.isEmpty());
        // A value of -1 left at the end tells that the sheet was never opened.
        int shownRows = -1, storeRows = -1;
        // Has to be set up before the button is clicked, because the click does not return while
        // the modal sheet is open. The row counts are taken inside for the same reason, and
        // closing the sheet at the end is what lets the click return.
        zqtest::whenModal<TFrmBaseStoreToolSumPrint>([&](TFrmBaseStoreToolSumPrint *sheet) {
            shownRows = sheet->Query->rowCount();
            clickNode(sheet->TVStore, nodeNamed(sheet->TVStore, store));
            storeRows = sheet->Query->rowCount();
            QTest::mouseClick(sheet->cbtPrint, Qt::LeftButton);
            sheet->close();
        });
        QTest::mouseClick(list->btnCountSheet, Qt::LeftButton);
        QCOMPARE(shownRows, count(db, "SELECT count(*) FROM S_StoreSum"));
        // Only after the store was clicked was the sheet printed, so this is also the number of
        // goods meant for the paper.
        QCOMPARE(storeRows, count(db, "SELECT count(*) FROM S_StoreSum WHERE B_StoreAut_ID = "
                                      "(SELECT Aut_ID FROM B_Store WHERE S_ID = '02')"));
        QCOMPARE(previews.titles, QStringList{"盘点货品打印"});
        QVERIFY(previews.landscape);
        QCOMPARE(previews.pages, 1);
        const QString text = previews.lastText;
        // The loop names the missing caption when a check fails. The bar in some captions is
        // expected in the printed text as well.
        for (const char *caption : {"仓库名称", "货品名称", "小单位|库存量", "大单位|实际量", "总库存|实际量", "总量："})
            QVERIFY2(text.contains(QString::fromUtf8(caption)), caption);
        QVERIFY(text.contains(store));
        QVERIFY2(!text.contains(other), qPrintable(other));
        list->close();
    }

    // 9002 on the learning set's January bills: receipts one row a line,
    // the transfer and the requisition two rows a line.
    void history()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        auto *w = zqtest::openModuleWindow<TFrmBaseStoreInOutHistory>(9002);
        QVERIFY(w);
        QCOMPARE(w->dtEnd->date(), golPub->clock().today());
        // Today and the six days before it make a range of seven days.
        QCOMPARE(w->dtStart->date(), golPub->clock().today().addDays(-6));
        // Opening the window runs no query; the list stays empty until the user searches.
        QCOMPARE(w->Query->rowCount(), 0);
        QVERIFY(!w->ListOpen);

        // The set's stock bills are dated from the day it is made: take the week they lie in.
        const QDate first = db.scalar("SELECT min(BDate) FROM BillMaster")->toDate();
        QVERIFY(first.isValid());
        w->dtStart->setDate(first);
        // Six days on from the first bill, as both ends of the range count.
        w->dtEnd->setDate(first.addDays(6));
        QTest::mouseClick(w->sbtFind, Qt::LeftButton);
        // The end is the midnight after the last day and is compared with "less than", so bills
        // made late on the last day are included.
        const QVariantList before{QDateTime(first.addDays(7), QTime(0, 0))};
        // Lines of these bill types are expected to give one row each.
        const int lines = count(db, "SELECT count(*) FROM BillDetail D JOIN BillMaster M ON M.BNo = D.BNo "
                                    "WHERE M.BDate < ? AND M.BillType IN (2, 3, 6, 7, 8)", before);
        // Lines of these types count on both sides of a movement and are expected twice.
        const int twoRowLines = count(db, "SELECT count(*) FROM BillDetail D JOIN BillMaster M ON M.BNo = D.BNo "
                                          "WHERE M.BDate < ? AND M.BillType IN (4, 5, 10, 11)", before);
        // Makes sure the two-row case really occurs in the data.
        QVERIFY(twoRowLines > 0 && first.isValid());
        // With 10 single lines and 3 double ones, for example, the list must have 10 + 2 * 3 = 16
        // rows.
        QCOMPARE(w->Query->rowCount(), lines + 2 * twoRowLines);
        QVERIFY(valuesOf(*w->Query, "Caption").contains("购货入库"));

        // Per store, the history adds up to the stock it left.
        const QString store = db.scalar("SELECT S_Name FROM B_Store WHERE S_ID = '02'")->toString();
        clickNode(w->TVStore, nodeNamed(w->TVStore, store));
        QCOMPARE(valuesOf(*w->Query, "S_Name"), QSet<QString>{store});
        const int amount2 = w->Grid->columnForField("Amount_2");
        const auto stock2 = db.scalar("SELECT sum(Amount2) FROM S_StoreSum WHERE B_StoreAut_ID = "
                                      "(SELECT Aut_ID FROM B_Store WHERE S_ID = '02')");
        // In and out movements carry their sign, so their sum is the present stock of the second
        // unit. This holds only while the chosen week takes in all movements of the store.
        QCOMPARE(w->Grid->footerSum(amount2), Money::fromDb(*stock2));

        // A typed text finds by code; the store filter stays.
        const QString code = db.scalar("SELECT min(C_ID) FROM S_StoreSum WHERE B_StoreAut_ID = "
                                       "(SELECT Aut_ID FROM B_Store WHERE S_ID = '02')")
                                 ->toString();
        QTest::keyClicks(w->edtFind, code);
        // Here the text takes effect through the find button, unlike the goods stock view.
        QTest::mouseClick(w->sbtFind, Qt::LeftButton);
        QVERIFY(w->Query->rowCount() > 0);
        QCOMPARE(valuesOf(*w->Query, "C_ID"), QSet<QString>{code});
        QCOMPARE(valuesOf(*w->Query, "S_Name"), QSet<QString>{store});
        w->close();
    }

    // Print needs right 32 and export 128 in every view.
    void rights_data()
    {
        QTest::addColumn<int>("view");      // 0 store stock, 1 goods stock, 2 history, 3 count sheet
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("done");
        // The names are in the order of the view numbers, which index this array.
        const char *names[] = {"store stock", "goods stock", "history", "count sheet"};
        for (int v = 0; v < 4; ++v) {
            // The refused row has every right of the mask except the one needed, which proves that
            // no other right replaces it.
            QTest::addRow("%s print refused", names[v]) << v << false << (0xFFFF & ~32) << false;
            // The allowed row has that single right and nothing else, which proves that it is
            // enough. Three views with four rows and the count sheet with two make 14 rows.
            QTest::addRow("%s print", names[v]) << v << false << 32 << true;
            if (v == 3)
                continue;   // the count sheet has no export
            QTest::addRow("%s export refused", names[v]) << v << true << (0xFFFF & ~128) << false;
            QTest::addRow("%s export", names[v]) << v << true << 128 << true;
        }
    }
    void rights()
    {
        QFETCH(int, view);
        QFETCH(bool, exporting);
        QFETCH(int, mask);
        QFETCH(bool, done);
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        QTemporaryDir out;
        const QString file = out.filePath("stock");
        // The name is copied into the function, so it stays valid after this test has ended. The
        // extension is left to the export.
        TFrmBaseList::exportFileName = [file](QWidget *, int) { return file; };

        // Owns the window whichever type is built. It is declared after the database and the
        // station, so the window is destroyed before the connection it uses.
        std::unique_ptr<QWidget> w;
        // Holds the print or export call of the chosen view, so the checks at the end are the same
        // for all. It keeps a plain pointer, valid as long as the owner above lives.
        std::function<void()> act;
        if (view == 0) {
            auto *f = new TFrmBaseStoreSum(db);
            f->RightsMask = mask;
            w.reset(f);
            f->show();
            // The cast to void gives both branches of the conditional the same type. Format 5 is
            // the one expected to write an .xlsx file.
            act = [f, exporting] { exporting ? void(f->exportAs(5)) : f->cbtPrintClick(); };
        } else if (view == 2) {
            auto *f = new TFrmBaseStoreInOutHistory(db);
            f->RightsMask = mask;
            w.reset(f);
            f->show();
            f->ShowHistory();
            // The start is moved back and the search run by hand, because this view opens with an
            // empty list.
            f->dtStart->setDate(QDate(2026, 1, 1));
            f->sbtFindClick();
            act = [f, exporting] { exporting ? void(f->exportAs(5)) : f->cbtPrintClick(); };
        } else {
            // The count sheet is used through the goods stock type it derives from, so views 1 and
            // 3 share this branch. No data row asks for an export of the count sheet.
            TFrmBaseStoreTotalSum *f = view == 1 ? new TFrmBaseStoreTotalSum(db) : new TFrmBaseStoreToolSumPrint(db);
            f->RightsMask = mask;
            w.reset(f);
            f->show();
            f->ShowStoreTotalSum();
            act = [f, exporting] { exporting ? void(f->exportAs(5)) : f->cbtPrintClick(); };
        }
        // The window is on screen before the action starts.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        act();
        // The refusal message must appear when the right is missing and must be absent when it is
        // there; the file or the preview below shows the other side of the same rule.
        QCOMPARE(rec.ids.contains("1064"), !done);
        if (exporting)
            QCOMPARE(QFile::exists(file + ".xlsx"), done);
        else
            QCOMPARE(previews.titles.size(), done ? 1 : 0);
    }
};

ZQ_TEST_MAIN(TestDbStockViewsRoad)
#include "tst_db_stockviewsroad.moc"
