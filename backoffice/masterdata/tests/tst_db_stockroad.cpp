// The stock road from the closed bill to the manager's analysis, on the learning
// set: two tables checked out, the recipe run counts their dishes (stock down,
// line costs written), a stock-take with a difference is counted and audited, the
// stock views and the in/out history show both, and a usage report prints.
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "DbValues.h"
#include "DineIn.h"
#include "FrmBaseBill.h"
#include "FrmBaseCalCPMertic.h"
#include "FrmBaseEditBill.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseStoreChuPinBOM.h"
#include "FrmBaseStoreSum.h"
#include "FrmBaseStoreViews.h"
#include "FrmGath.h"
#include "FrmSelUnit.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "RoadFixture.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QApplication>
#include <QDateEdit>
#include "Clock.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::buttonNamed;
using zqtest::intOf;
using zqtest::moneyOf;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

// Questions are recorded among the messages, so the failure texts that join rec.messages show them
// too.
struct Recorder : zqtest::NumberedRecorder {
    Recorder() : NumberedRecorder(QuestionsAmongMessages) {}
};

// Every preview becomes a PDF file in the folder.
struct PdfOutput : PrintOutput {
    // The folder must be set before the first preview. Only reports that were really written are
    // listed in files, so its size tells whether an export worked.
    QString folder;
    QStringList files;
    void preview(zq::printing::Report &r, const QString &, QWidget *) override
    {
        // The number comes from the size of the list: the first report is report1.pdf, and after
        // files is cleared the count starts at 1 again and reuses that name.
        const QString f = folder + QStringLiteral("/report%1.pdf").arg(files.size() + 1);
        if (r.exportPdf(f))
            files << f;
    }
    bool print(zq::printing::Report &r, const QString &t) override
    {
        // Printing takes the same way as a preview, so no printer is needed.
        preview(r, t, nullptr);
        return true;
    }
};

// Runs pdftotext with "-" as its target, which sends the text to standard output, and waits at
// most 20 seconds. If the program fails, the text is empty and the caller's search for words
// fails.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Stock in the kitchen store (02) of a material, unit k.
Money kitchenStock(Db &db, const QString &goods, int unit = 1)
{
    // Gives Money and not text, so the test can add and subtract amounts from it.
    return moneyOf(db,
                   QStringLiteral("SELECT Amount%1 FROM S_StoreSum WHERE B_StoreAut_ID = (SELECT min(Aut_ID) FROM B_Store "
                                  "WHERE S_ID = '02') AND B_GoodsAut_ID = (SELECT min(Aut_ID) FROM B_ChuPin WHERE C_ID = ?)").arg(unit),
                   {goods});
}

// Opens a table, orders the dishes (code, count) and checks out in cash.
QString closeTable(Db &db, const QString &table, const QList<QPair<QString, int>> &dishes, QStringList *trace)
{
    OpenTableRequest req;
    req.tableCode = table;
    req.guests = 2;
    const OpenTableResult opened = OpenTable::openTable(db, golPub->clock(), *golPub,
                                                        {golPub->OperatorId, golPub->OperatorName}, req);
    // Any outcome other than Opened ends here with an empty bill number; the trace keeps the table
    // and the outcome for the failure text.
    if (opened.outcome != OpenTableResult::Outcome::Opened) {
        *trace << QStringLiteral("not opened: %1 %2").arg(table).arg(int(opened.outcome));
        return {};
    }
    {
        // The inner block destroys the order window before the cashier window is opened.
        TFrmBaseSelChuPin f(db, golPub->clock(), *golPub, golPub->OperatorName);
        // The window is told its bill and table before it is shown and before dishes are added.
        f.BillAutId = int(opened.billId);
        f.BillNo = opened.billNo;
        f.TableCode = table;
        f.show();
        if (!QTest::qWaitForWindowExposed(&f))
            return {};
        // The box is not shown in every setup; where it is, the entry after the first is taken.
        if (f.cbBillMan->isVisible())
            f.cbBillMan->setCurrentIndex(1);
        for (const auto &d : dishes)
            for (int i = 0; i < d.second; ++i)
                if (!f.addDishByCode(d.first)) {
                    *trace << QStringLiteral("not ordered: ") + d.first;
                    return {};
                }
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        if (!f.Saved) {
            *trace << QStringLiteral("not saved: ") + table;
            return {};
        }
    }
    bool closed = false;
    // Set up before openChecked at the end, which opens the cashier window modally and waits until
    // sbtQuit has been clicked here.
    whenModal<TFrmGath>([&](TFrmGath *w) {
        const QString due = w->receivable().toString();
        // The amount prompt is answered with exactly the sum due, so the bill is paid in full
        // without change. The text is captured by value because the static hook stays in place
        // after this callback has ended.
        TFrmGath::inputText = [due](QWidget *, const QString &, const QString &, const QString &) {
            return std::optional<QString>(due);
        };
        buttonNamed(w->payButtons, QStringLiteral("现金"))->click();
        w->cbtGath->click();
        // Read before the window is quit; this alone decides whether the caller gets a bill
        // number.
        closed = w->isClosed();
        w->sbtQuit->click();
    });
    // Blocks until the callback above has paid and quit.
    TFrmGath::openChecked(nullptr, opened.billNo, table);
    if (!closed)
        *trace << QStringLiteral("not closed: ") + opened.billNo;
    return closed ? opened.billNo : QString();
}

} // namespace

// One long test, because each step needs what the one before it left in the database: closed
// bills, then booked stock, then the stock-take's difference.
class TestDbStockRoad : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        TFrmBaseEditBill::openPrintDesigner = nullptr;
        // Both sets are needed: the road starts at the tables and ends in the stock windows.
        registerDineInModules();
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // The output is a local of the test. A failed check returns before the test takes it down
        // itself, so it is removed here as well.
        PrintOutput::install(nullptr);
        golPub = nullptr;
        DM = nullptr;
    }

    void fromBillToAnalysis()
    {
        // The report is checked by its text, which needs this program; without it the test is
        // skipped and not failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild(QStringLiteral("rep/999")));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;

        QTemporaryDir pdfDir;
        PdfOutput out;
        out.folder = pdfDir.path();
        PrintOutput::install(&out);

        // Two tables: a cucumber salad and a kung pao chicken, then another salad.
        QStringList trace;
        // The learning set has stock of its own, so the usage is checked as a difference from
        // these amounts.
        const Money cucumberBefore = kitchenStock(db, "9001");
        const Money chickenBefore = kitchenStock(db, "9002");
        const QString first = closeTable(db, "A01", {{"0101", 1}, {"0207", 1}}, &trace);
        const QString second = closeTable(db, "A02", {{"0101", 1}}, &trace);
        // Both numbers must be there; the trace says at which step a table stopped.
        QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(trace.join(' ') + rec.messages.join(" | ")));

        // The recipe run counts both bills.
        whenModal<TFrmBaseCalCPMertic>([](TFrmBaseCalCPMertic *w) { QTest::mouseClick(w->btnRun, Qt::LeftButton); });
        // Cleared after the callback is set up and before the module opens, so that 1931 can only
        // come from this run.
        rec.ids.clear();
        // Opens the run window modally; the callback set up above presses its run button while
        // this call waits.
        golPub->OpenModule(9008);
        QVERIFY2(rec.ids.contains("1931"), qPrintable(rec.ids.join(' ') + rec.errors.join(' ')));
        // Each bill has to be marked as counted, so the expected count is 2 and not just more than
        // zero.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster WHERE BNo IN (?, ?) AND isCal = 1", {first, second}), 2);
        // 300 g of cucumber a salad, 0.5 jin (250 g) of chicken breast a kung pao.
        QCOMPARE(kitchenStock(db, "9001"), cucumberBefore - Money::fromInt(600));
        QCOMPARE(kitchenStock(db, "9002"), chickenBefore - Money::fromInt(250));
        // Line costs per portion: 300 × 0.006; 250 × 0.03 + 50 × 0.02 + 10 × 0.05.
        const QString costOf = QStringLiteral("SELECT MAX(D.Price) FROM XFDetail D JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                                              " WHERE M.BNo = ? AND D.C_ID = ?");
        QCOMPARE(moneyOf(db, costOf, {first, "0101"}), *Money::parse(u"1.8"));
        QCOMPARE(moneyOf(db, costOf, {second, "0101"}), *Money::parse(u"1.8"));
        // The three materials add up to 7.5 + 1 + 0.5 = 9.
        QCOMPARE(moneyOf(db, costOf, {first, "0207"}), Money::fromInt(9));

        // A stock-take of the kitchen store: the jin as booked, 100 g fewer than the book.
        const Money book = kitchenStock(db, "9001"), bookJin = kitchenStock(db, "9001", 2);
        TFrmBaseBill *takes = zqtest::openModuleWindow<TFrmBaseBill>(3006);
        QVERIFY2(takes, qPrintable(rec.ids.join(' ')));
        QString takeNo;
        bool audited = false;
        // Set up now and run by the click on sbtNew below; number and audit flag leave through
        // captured locals.
        whenModal<TFrmBaseEditBill>([&](TFrmBaseEditBill *e) {
            for (const char *column : {"B_DepmentAut_ID", "B_EmployeeAut_ID"}) {
                TFrmBaseEditBill::Lookup *l = e->lookupOf(QString::fromLatin1(column));
                // A lookup that is missing or has no real entry is passed over; if it was
                // required, the audit check after the click fails.
                if (l && l->box && l->box->count() > 1)
                    l->box->setCurrentIndex(1);
            }
            TFrmBaseEditBill::Lookup *store = e->lookupOf(QStringLiteral("B_StoreAut_ID"));
            if (store && store->code) {
                store->code->clear();
                QTest::keyClicks(store->code, "02");
                QTest::keyClick(store->code, Qt::Key_Return);
            }
            QTest::keyClicks(e->edtBar, "9001");
            QTest::keyClick(e->edtBar, Qt::Key_Return);
            if (e->bill().lines.size() == 1) {
                // Total_1 takes the counted amount, not the difference. With a book of 5000 g, for
                // example, 4900 would be entered and the line would work out -100.
                e->setCell(0, "Total_1", (book - Money::fromInt(100)).toString());
                // The jin are entered as booked, so that this unit adds no difference of its own.
                e->setCell(0, "Total_2", bookJin.toString());
            }
            e->cbtSave->click();
            takeNo = e->bill().bno;
            e->cbtShenHe->click();
            audited = e->bill().flags.isShenHe;
            e->close();
        });
        takes->sbtNew->click();
        QVERIFY2(!takeNo.isEmpty(), qPrintable(rec.ids.join(' ') + rec.messages.join(" | ")));
        QVERIFY2(audited, qPrintable(takeNo + ' ' + rec.ids.join(' ') + rec.messages.join(" | ")));
        // The bill line keeps the difference between count and book; the audit then brings the
        // stock to the counted amount, as the next check shows.
        QCOMPARE(moneyOf(db, "SELECT D.Amount FROM BillDetail D WHERE D.BNo = ?", {takeNo}), Money::fromInt(-100));
        QCOMPARE(kitchenStock(db, "9001"), book - Money::fromInt(100));
        // Worked out from the book and not read back, so the window below is held against the
        // expected amount.
        const Money after = book - Money::fromInt(100);

        // Goods stock quantities show the counted stock of the kitchen store.
        auto *totals = zqtest::openModuleWindow<TFrmBaseStoreTotalSum>(9001);
        QVERIFY(totals);
        // Typing alone narrows this list, while the history further down needs its find button.
        QTest::keyClicks(totals->edtFind, "9001");
        const QAbstractItemModel *tm = totals->Grid->model();
        // Stays -1 if no row names the kitchen store in its first column, which the check below
        // reports.
        int row = -1;
        for (int r = 0; r < tm->rowCount(); ++r)
            if (tm->index(r, 0).data().toString() == QStringLiteral("厨房仓"))
                row = r;
        QVERIFY2(row >= 0, "kitchen store row of the cucumber");
        bool listed = false;
        QStringList cells;
        for (int c = 0; c < tm->columnCount(); ++c) {
            const QString cell = tm->index(row, c).data().toString();
            cells << cell;
            // Text cells do not parse as money and are passed over. Any cell may hold the amount,
            // so the test does not depend on the order of the columns.
            const auto m = Money::parse(cell);
            listed = listed || (m && *m == after);
        }
        QVERIFY2(listed, qPrintable(after.toString() + " in " + cells.join('|')));

        // The in/out history: the sales as kind 9 and the stock-take's difference.
        auto *history = zqtest::openModuleWindow<TFrmBaseStoreInOutHistory>(9002);
        QVERIFY(history);
        QTest::keyClicks(history->edtFind, "9001");
        history->sbtFind->click();
        const QAbstractItemModel *hm = history->Grid->model();
        QStringList seen;
        // Each row becomes one line of text, used both for the search below and, if that fails, as
        // the printed history.
        for (int r = 0; r < hm->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < hm->columnCount(); ++c)
                cells << hm->index(r, c).data().toString();
            seen << cells.join('|');
        }
        const QString all = seen.join('\n');
        // Kind 9 rows of the two salads (-300 g each) and the stock-take's -100 g.
        int sales = 0, counted = 0;
        for (const QString &line : seen) {
            const QStringList cells = line.split('|');
            // Cells are compared as amounts and not as text, so the number of decimals shown does
            // not matter.
            const bool has300 = std::any_of(cells.begin(), cells.end(), [](const QString &c) {
                const auto m = Money::parse(c);
                return m && *m == Money::fromInt(-300);
            });
            const bool has100 = std::any_of(cells.begin(), cells.end(), [](const QString &c) {
                const auto m = Money::parse(c);
                return m && *m == Money::fromInt(-100);
            });
            // A sale needs both the amount and the kitchen store's name in the same row, and the
            // stock-take both its amount and the word 盘点, so a like number elsewhere does not
            // count.
            sales += has300 && line.contains(QStringLiteral("厨房仓")) ? 1 : 0;
            counted += has100 && line.contains(QStringLiteral("盘点")) ? 1 : 0;
        }
        // Exact counts, so usage that was booked twice fails just like usage that is missing.
        QVERIFY2(sales == 2 && counted == 1, qPrintable(all));

        // The dish usage report of today, printed: the salad with its cucumber.
        auto *usage = zqtest::openModuleWindow<TFrmBaseStoreChuPinBOM>(9005);
        QVERIFY(usage);
        // The day comes from the station's clock, the same one the tables were opened with, and
        // not from the computer's date.
        usage->dtpBegin->setDate(golPub->clock().now().date());
        usage->dtpEnd->setDate(golPub->clock().now().date());
        usage->btnRefresh->click();
        QVERIFY(usage->isOpen());
        // Only the coming print should be in the list, so that a size of 1 proves it was written.
        out.files.clear();
        usage->btnPrint->click();
        QCOMPARE(out.files.size(), 1);
        const QString text = pdfText(out.files.first());
        // Looks for the title, both dishes with a material of each, the print time and the page
        // count, so body and page frame are both covered.
        for (const char *expected : {"出品用料报表", "拍黄瓜", "黄瓜", "宫保鸡丁", "鸡胸肉", "打印时间", "第1页/共1页"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
        // The output is a local and must be taken down before it goes out of scope.
        PrintOutput::install(nullptr);
    }
};

ZQ_TEST_MAIN(TestDbStockRoad)
#include "tst_db_stockroad.moc"
