// The report centre on real widgets: the seeded "点菜收银分析" category over a
// few bills of March 2026. A query report runs for the period, its rows are
// filtered, sorted, summed, printed, exported and drilled into; report texts
// that fail or write are shown with the report's name and change nothing; the
// fixed analyses are embedded and run.
#include "CanYinPublic.h"
#include "DataGrid.h"
#include "DatabaseOpener.h"
#include "DbValues.h"
#include "FrmBaseRepCenter.h"
#include "FrmBaseRepSet.h"
#include "FrmBaseRepTmpFrm.h"
#include "MemberModules.h"
#include "Messages.h"
#include "Modules.h"
#include "PrintHelpers.h"
#include "RecordingMessenger.h"
#include "Report.h"
#include "Stations.h"
#include "ZqTest.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTableView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

using namespace zq;
using zqtest::intOf;

namespace {

const QDateTime kNow(QDate(2026, 3, 20), QTime(10, 0));
constexpr int kAll = 4094;

QString text(const char *id)
{
    return core::Messages::getLanguageText(QStringLiteral("china"), QString::fromLatin1(id));
}

struct Previews : core::PrintOutput {
    QStringList titles;
    QStringList pages;   // page count of each preview
    QString lastText;    // the text of the last preview, as printed
    QTemporaryDir dir;
    void preview(printing::Report &r, const QString &title, QWidget *) override
    {
        titles << title;
        r.prepare();
        pages << QString::number(r.pageCount());
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(titles.size()));
        if (r.exportPdf(pdf)) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            p.waitForFinished();
            lastText = QString::fromUtf8(p.readAllStandardOutput());
        }
    }
    bool print(printing::Report &, const QString &) override { return true; }
};

struct Desk : zqtest::BackofficeStation {
    zqtest::RecordingMessenger messages;
    Previews previews;
    Desk() : BackofficeStation(kNow)
    {
        pub.OperatorId = QStringLiteral("1");
        pub.OperatorName = QStringLiteral("经理");
        pub.BeginDate = QDate(2026, 3, 1);
        pub.EndDate = QDate(2026, 3, 31);
        core::Messenger::install(&messages);
        core::PrintOutput::install(&previews);
        // The station's own layout file, empty: the database's captions come down.
        QString error;
        stationOk = core::DatabaseOpener::openStationFile(dm.ConDit, dir.file("Report/sysDit.db"), "21_gridlayouts.sql",
                                                          "dit_Grid", &error);
    }
    bool stationOk = false;
    ~Desk()
    {
        core::PrintOutput::install(nullptr);
        core::Messenger::install(nullptr);
        members::repui::exportFileName = nullptr;
    }
};

// Bills of 10 and 11 March (A1, B1 paid at 23:59:59, C1) and a void one.
bool fill(Db &db)
{
    auto bill = [&](const char *bno, const char *room, const char *opened, const char *paid, int guests, int ktype,
                    const char *total) {
        return db.exec("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, GathDate, MNum, KType, isFinish, XFTotal,"
                       " YTotal, Total, Pay, GathTotal, Return) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, 0, ?, 0)",
                       {bno, room, room, opened, paid, guests, ktype, total, total, total, total});
    };
    return bill("A1", "A01", "2026-03-10 11:00:00", "2026-03-10 12:30:00", 4, 0, "180")
        && bill("B1", "B02", "2026-03-10 23:59:59", "2026-03-10 23:59:59", 2, 0, "100")
        && bill("C1", "A03", "2026-03-11 01:00:00", "2026-03-11 02:00:00", 3, 0, "90")
        && bill("V1", "V09", "2026-03-10 12:00:00", "2026-03-10 12:10:00", 9, 1, "999")
        && bill("X1", "A04", "2026-04-02 12:00:00", "2026-04-02 12:30:00", 2, 0, "50");
}

int columnOf(const TFrmBaseRepCenter &w, const QString &field)
{
    // PostgreSQL gives the names in lower case.
    const QStringList columns = w.resultColumns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList shownBills(const TFrmBaseRepCenter &w)
{
    QStringList out;
    const int c = columnOf(w, "BNo");
    for (int r = 0; r < w.RowsView->rowCount(); ++r)
        out << w.RowsView->index(r, c).data().toString();
    return out;
}

QTreeWidgetItem *node(QTreeWidget *tv, const QString &caption)
{
    const auto found = tv->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void clickNode(TFrmBaseRepCenter &w, const QString &caption)
{
    QTreeWidgetItem *it = node(w.TV, caption);
    QVERIFY2(it, qPrintable(caption));
    w.TV->setCurrentItem(it);
    emit w.TV->itemClicked(it, 0);
}

} // namespace

class TestRepCenterWindow : public QObject {
    Q_OBJECT

private slots:
    void queryReportRunsFiltersAndDrillsDown()
    {
        Desk d;
        QVERIFY(d.ok && d.stationOk);
        Db &db = d.db();
        QVERIFY(fill(db));
        QStringList opened;
        TFrmBaseRepCenter::openBill = [&opened](QWidget *, const QString &bno) { opened << bno; };

        TFrmBaseRepCenterOpen w(db);
        w.RightsMask = kAll;
        w.show();
        // The tree of the category; the first report runs at once for March.
        QTreeWidgetItem *category = node(w.TV, "点菜收银分析");
        QVERIFY(category);
        QCOMPARE(category->childCount(), 5);
        QCOMPARE(w.GroupBox1->title(), QString("收银流水账"));
        QVERIFY(!w.sbtSet->isVisibleTo(&w));   // only in caption-capture mode
        QVERIFY(w.sbtDetail->isVisibleTo(&w));
        // B1, paid at 23:59:59 of the 10th, is in; April's bill is not.
        QCOMPARE(shownBills(w), QStringList({"V1", "A1", "B1", "C1"}));
        // The database's captions reach the grid in the first opening.
        QCOMPARE(w.DBGrid1->columnTitle(columnOf(w, "Total")), QString("消费金额"));
        QCOMPARE(w.DBGrid1->footerSum(columnOf(w, "Total")), zqtest::money("1369"));

        // 台号 "a0": any case, the typed text taken literally.
        auto *room = qobject_cast<QLineEdit *>(w.filterControls().at(0).widget);
        QVERIFY(room);
        room->setText("a0");
        QTest::keyClick(&w, Qt::Key_F9);
        QCOMPARE(shownBills(w), QStringList({"A1", "C1"}));
        QCOMPARE(w.FilterDescription, QString(" 【台号【a0】 "));
        QCOMPARE(w.DBGrid1->footerSum(columnOf(w, "Total")), zqtest::money("270"));
        room->setText("%");
        w.btnFind->click();
        QCOMPARE(shownBills(w), QStringList());
        room->setText("a0");
        w.btnFind->click();

        // Sort by a column title: descending after ascending.
        const int total = columnOf(w, "Total");
        w.DBGrid1->sortByColumn(total, Qt::AscendingOrder);
        QCOMPARE(shownBills(w), QStringList({"C1", "A1"}));
        w.DBGrid1->sortByColumn(total, Qt::DescendingOrder);
        QCOMPARE(shownBills(w), QStringList({"A1", "C1"}));

        // Drill-down: Enter and a double click open the current row's bill.
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentIndex(w.RowsView->index(1, 0));
        QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        QCOMPARE(opened, QStringList({"C1"}));

        // Print: the grid report in the preview, with the period and the filter.
        w.sbtPrint->click();
        QCOMPARE(d.previews.titles, QStringList({"收银流水账"}));
        QCOMPARE(d.previews.pages, QStringList({"1"}));
        const QString printed = d.previews.lastText.simplified();
        QVERIFY2(printed.contains("日期：2026-03-0100:00:00 至 2026-03-3123:59:59收银流水账"), qPrintable(printed));
        QVERIFY2(printed.contains("过滤条件 【台号【a0】"), qPrintable(printed));
        QVERIFY2(printed.contains("No"), qPrintable(printed));
        QVERIFY2(printed.contains("打印时间："), qPrintable(printed));

        // Export to a real workbook.
        QTemporaryDir dir;
        members::repui::exportFileName = [&dir](QWidget *, int) { return dir.filePath("流水"); };
        w.mnuExport->actions().at(0)->trigger();
        QVERIFY(QFile::exists(dir.filePath("流水.xlsx")));
        QFile xlsx(dir.filePath("流水.xlsx"));
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        QVERIFY(xlsx.read(2) == "PK");

        // Without the export or print right: "1064", no file, no preview.
        w.RightsMask = kAll & ~128 & ~32;
        QFile::remove(dir.filePath("流水.xlsx"));
        w.mnuExport->actions().at(0)->trigger();
        QVERIFY(!QFile::exists(dir.filePath("流水.xlsx")));
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
        w.sbtPrint->click();
        QCOMPARE(d.previews.titles.size(), 1);

        // A new run clears the filter; the period decides.
        w.Period.dtpEnd->setDate(QDate(2026, 3, 10));
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(shownBills(w), QStringList({"V1", "A1", "B1"}));
        TFrmBaseRepCenter::openBill = nullptr;
    }

    // Report texts that fail or write are shown with the report's name; the
    // data stays, and an empty text shows an empty grid.
    void badReportsAreShown_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("error");
        QTest::newRow("unknown column") << "select Nope from XFMaster" << true;
        QTest::newRow("writes") << "delete from XFMaster" << true;
        QTest::newRow("two statements") << "select BNo from XFMaster; delete from XFMaster" << true;
        QTest::newRow("where already there") << "select BNo from XFMaster where 1=1" << true;
        QTest::newRow("empty") << "" << false;
    }
    void badReportsAreShown()
    {
        QFETCH(QString, sql);
        QFETCH(bool, error);
        Desk d;
        QVERIFY(d.ok && d.stationOk);
        Db &db = d.db();
        QVERIFY(fill(db));
        QVERIFY(db.exec("INSERT INTO RepCenter (ID, RName, SQL, TableName, isDate, DateField) "
                        "VALUES ('0290', '坏报表', ?, 'RepCenter0290', 1, 'GathDate')",
                        {sql}));
        TFrmBaseRepCenterOpen w(db);
        w.RightsMask = kAll;
        w.show();
        QCOMPARE(shownBills(w).size(), 4);
        d.messages.reset();
        clickNode(w, "坏报表");
        QCOMPARE(w.GroupBox1->title(), QString("坏报表"));
        QCOMPARE(w.Rows->rowCount(), 0);   // not the previous report's rows
        QCOMPARE(d.messages.errors.size(), error ? 1 : 0);
        if (error)
            QVERIFY2(d.messages.errors.first().startsWith("坏报表："), qPrintable(d.messages.errors.first()));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster"), 5);
        // Still usable.
        clickNode(w, "收银流水账");
        QCOMPARE(shownBills(w).size(), 4);
    }

    void embeddedFixedReports()
    {
        Desk d;
        QVERIFY(d.ok && d.stationOk);
        Db &db = d.db();
        QVERIFY(fill(db));
        QVERIFY(db.exec("INSERT INTO RepCenter (ID, RName, TableName, isFrm) VALUES ('0299', '未知分析', '', 1)"));
        TFrmBaseRepCenterOpen w(db);
        w.RightsMask = kAll & ~32;
        w.show();

        clickNode(w, "日营业收入分析");
        auto *day = qobject_cast<TFrmBaseRepTmpFrmDateSale *>(w.embedded());
        QVERIFY(day);
        QVERIFY(!w.GroupBox1->isVisibleTo(&w));
        QCOMPARE(day->GroupBox1->title(), QString("日营业收入分析"));
        QCOMPARE(day->Tag, 207);
        // Escape leaves the embedded form in its panel.
        QTest::keyClick(day, Qt::Key_Escape);
        QVERIFY(day->isVisible());
        QVERIFY(w.isVisible());
        // One row per day of March; the 10th holds A1 and B1.
        QCOMPARE(day->RepTmp->rowCount(), 31);
        QCOMPARE(day->RepTmp->index(9, 0).data().toString(), QString("2026-03-10"));
        const int n4 = 13;   // T1..T8, D1, D2, N1..: N4
        QCOMPARE(day->RepTmp->index(9, n4).data().toDouble(), 280.0);
        QCOMPARE(day->DBGrid1->footerSum(n4), zqtest::money("370"));
        // A reversed period: "1082", the rows stay.
        day->Period.dtpBegin->setDate(QDate(2026, 4, 1));
        day->Period.btnRefresh->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1082"));
        QCOMPARE(day->RepTmp->rowCount(), 31);
        // Print needs the centre's print right.
        day->btnPrint->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
        QVERIFY(d.previews.titles.isEmpty());
        // Export with the export right writes the workbook; without it, "1064".
        QTemporaryDir dir;
        members::repui::exportFileName = [&dir](QWidget *, int) { return dir.filePath("日报"); };
        day->mnuExport->actions().at(0)->trigger();
        QVERIFY(QFile::exists(dir.filePath("日报.xlsx")));
        QFile::remove(dir.filePath("日报.xlsx"));
        day->RightsMask = kAll & ~128;
        d.messages.reset();
        day->mnuExport->actions().at(0)->trigger();
        QVERIFY(!QFile::exists(dir.filePath("日报.xlsx")));
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
        // The chart lists start on their first entries.
        QCOMPARE(day->Chart->cbX->currentText(), QString("日期"));
        QCOMPARE(day->Chart->cbY->currentText(), QString("人数"));
        day->PageControl1->setCurrentIndex(1);
        QCOMPARE(day->Chart->pointCount(), 31);

        clickNode(w, "时间段营业分析");
        QCOMPARE(w.findChildren<TFrmBaseRepTmpFrm *>().size(), 1);   // the previous form was released
        auto *time = qobject_cast<TFrmBaseRepTmpFrmTimeSale *>(w.embedded());
        QVERIFY(time);
        time->dtpDay->setDate(QDate(2026, 3, 10));
        time->edtStep->setValue(24);
        time->btnQuery->click();
        QCOMPARE(time->RepTmp->rowCount(), 1);
        QCOMPARE(time->RepTmp->index(0, 0).data().toString(), QString("00:00--00:00"));
        QCOMPARE(time->RepTmp->index(0, 2).data().toString(), QString("2"));

        clickNode(w, "未知分析");
        QVERIFY(!w.embedded());
        QVERIFY(w.pnlEmbed->isVisibleTo(&w));

        // Back to a query report: the panel goes, the grid comes back.
        clickNode(w, "台位消费统计");
        QVERIFY(!w.embedded());
        QVERIFY(w.GroupBox1->isVisibleTo(&w));
        QCOMPARE(w.Rows->rowCount(), 4);
    }

    void sevenFormsOfTheSixNumbers()
    {
        Desk d;
        QVERIFY(d.ok && d.stationOk);
        Db &db = d.db();
        QVERIFY(fill(db));
        TFrmBaseRepCenterCaiWu w(db);
        w.RightsMask = kAll;
        w.show();
        clickNode(w, "销售统计报表");
        auto *tj = qobject_cast<TFrmBaseRepTmpFrmSaleTJRep *>(w.embedded());
        QVERIFY(tj);
        QCOMPARE(tj->LayoutKey, QString("SaleTJRepChuPin"));
        tj->rbCategory->setChecked(true);
        QCOMPARE(tj->LayoutKey, QString("SaleTJRepChuPinType"));
        QCOMPARE(tj->RepTmp->headerData(0, Qt::Horizontal).toString(), QString("TName"));
        clickNode(w, "营业汇总报表");
        auto *sum = qobject_cast<TFrmBaseRepTmpFrmSaleCollect *>(w.embedded());
        QVERIFY(sum);
        QCOMPARE(sum->RepTmp->rowCount(), 9);
        QCOMPARE(sum->RepTmp->index(0, 10).data().toDouble(), 3.0);   // 总单数 in March (A1, B1, C1)
        clickNode(w, "出品销售评估");
        QVERIFY(qobject_cast<TFrmBaseRepTmpFrmChupinPG *>(w.embedded()));
    }

    // The definitions: administrators only; rows written as posted; 执行SQL on
    // the read-only connection, its error in the memo.
    void definitionsEditor()
    {
        Desk d;
        QVERIFY(d.ok);
        Db &db = d.db();
        QVERIFY(fill(db));
        bool opened = false;
        const auto gate = core::ModuleDispatcher::adminGate;
        core::ModuleDispatcher::adminGate = [](QWidget *) { return false; };
        QTimer::singleShot(2000, [&opened] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
        TFrmBaseRepCenter::openDefinitions(nullptr);
        core::ModuleDispatcher::adminGate = gate;
        QVERIFY(!opened);

        TFrmBaseRepSet set(db);
        set.show();
        int row = -1;
        for (int r = 0; r < set.grdReports->rowCount(); ++r)
            if (set.grdReports->item(r, 0)->text() == "0201")
                row = r;
        QVERIFY(row >= 0);
        set.grdReports->setCurrentCell(row, 0);
        QVERIFY(set.memSQL->toPlainText().startsWith("select BNo"));
        QCOMPARE(set.grdQuery->rowCount(), 2);

        set.memSQL->setPlainText("delete from XFMaster");
        set.btnExec->click();
        QVERIFY(!set.memMessage->toPlainText().isEmpty());
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM XFMaster"), 5);
        set.memSQL->setPlainText("select BNo from XFMaster order by BNo");
        set.btnExec->click();
        QVERIFY(set.memMessage->toPlainText().isEmpty());
        QCOMPARE(set.TestRows->rowCount(), 5);

        // Posting writes the row; a new field belongs to the report shown.
        set.grdReports->item(row, 2)->setText("收银流水");
        set.memSQL->setPlainText("select BNo, Total from XFMaster");
        set.btnPost->click();
        QCOMPARE(zqtest::textOf(db, "SELECT RName FROM RepCenter WHERE ID = '0201'"), QString("收银流水"));
        QCOMPARE(zqtest::textOf(db, "SELECT SQL FROM RepCenter WHERE ID = '0201'"), QString("select BNo, Total from XFMaster"));
        set.btnQAdd->click();
        set.grdQuery->item(2, 3)->setText("单号");
        set.grdQuery->item(2, 4)->setText("BNo like 【单号");
        set.btnQPost->click();
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM RepQuery WHERE ID = '0201'"), 3);
        set.btnQDelete->click();
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM RepQuery WHERE ID = '0201'"), 2);
    }

    void navigationPanelHiddenWhileActive()
    {
        Desk d;
        QVERIFY(d.ok);
        int hidden = 0, restored = 0;
        TFrmBaseRepCenter::hideNavPanel = [&hidden] { ++hidden; };
        TFrmBaseRepCenter::restoreNavPanel = [&restored] { ++restored; };
        auto *w = new TFrmBaseRepCenterVIP(d.db());
        w->show();
        QApplication::setActiveWindow(w);
        QTRY_VERIFY(hidden > 0);
        QCOMPARE(restored, 0);
        delete w;
        QCOMPARE(restored, 1);
        TFrmBaseRepCenter::hideNavPanel = nullptr;
        TFrmBaseRepCenter::restoreNavPanel = nullptr;
    }

    // Opened by its module tag: a maximised child of the frame, one at a time.
    void dispatchedAsFrameChildren()
    {
        for (int tag : {4101, 4102, 4103, 4104, 4105})
            QCOMPARE(int(core::ModuleDispatcher::moduleInfo(tag)->kind), int(core::ModuleKind::Child));
        Desk d;
        QVERIFY(d.ok);
        QVERIFY(fill(d.db()));
        members::registerReportCentre();
        QMainWindow frame;
        auto *mdi = new QMdiArea(&frame);
        frame.setCentralWidget(mdi);
        frame.show();
        core::ModuleDispatcher::setFrame(&frame, mdi);
        core::ModuleDispatcher admin(d.db(), "1", true);
        admin.OpenModule(4102);
        auto *w = qobject_cast<TFrmBaseRepCenterOpen *>(core::ModuleDispatcher::openWindow(4102));
        QVERIFY(w);
        QVERIFY(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
        QVERIFY(w->parentWidget()->isMaximized());
        QCOMPARE(w->Tag, 4102);
        QVERIFY(w->RightsMask != 0);
        QCOMPARE(w->GroupBox1->title(), QString("收银流水账"));
        admin.OpenModule(4102);
        QCOMPARE(mdi->subWindowList().size(), 1);
        w->close();
        QTRY_VERIFY(!core::ModuleDispatcher::openWindow(4102));
        core::ModuleDispatcher::setFrame(nullptr, nullptr);
        TFrmBaseRepCenter::hideNavPanel = nullptr;
        TFrmBaseRepCenter::restoreNavPanel = nullptr;
    }
};

ZQ_TEST_MAIN(TestRepCenterWindow)
#include "tst_db_repcenterwindow.moc"
