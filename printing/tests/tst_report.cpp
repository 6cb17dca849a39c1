/*
 * Runs the report engine from template to output: XML templates, built here or loaded from disk,
 * get data sets and variables, are laid out, and are checked through page text, item positions,
 * PDF text or images. A slot with a _data twin runs once per row of that twin. Tests that need a
 * Report create their own, so no state passes between slots. Data and variables are set before
 * prepare(), exportPdf() or renderImages(), because layout is when expressions are evaluated. The
 * PDF tests read the file back with pdftotext and are skipped where that tool is not installed.
 */
#include "Barcode128.h"
#include "Expression.h"
#include "GridReport.h"
#include "Money.h"
#include "Report.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zq::printing;

namespace {

// Text of each page of a PDF, through pdftotext; empty when the tool is missing.
QStringList pdfPages(const QString &pdf)
{
    // An empty list stands for every failure here: the tool did not start, ran longer than 30
    // seconds or returned an error code. Callers compare the number of pages first, so a failure
    // shows up there.
    QProcess p;
    // The "-" as output name sends the text to standard output instead of a file. -layout keeps
    // texts that stand side by side on one line, which the checks for a whole summary line rely
    // on.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so two pages arrive as "p1\fp2\f" and split into
    // three pieces.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Only the one piece after the last form feed is dropped. A blank page in the middle or at the
    // end of the PDF still counts, so an unwanted extra page makes the page count checks fail.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Both markers are filled by one arg() call with two arguments. Chained calls would also replace a
// "%1" that happens to stand inside the page text.
QByteArray tmpl(const QString &page, const QString &bands)
{
    return QStringLiteral("<report version=\"1\">%1%2</report>").arg(page, bands).toUtf8();
}

// A height of 0 makes the page as long as its content. The margins of 3 mm leave 80 - 3 - 3 = 74
// mm, which is why the widest objects in these templates are 74 wide.
QString rollPage()
{
    return QStringLiteral("<page width=\"80\" height=\"0\" left=\"3\" top=\"3\" right=\"3\" bottom=\"3\"/>");
}

// Several tests depend on these exact rows. The totals are 76 + 88.5 + 12 = 176.5, the two 热菜 rows
// stand together and add up to 164.5, and the row numbers 0 to 2 are used with setCurrentRow().
// Numbers are text with four decimals, so formatting and summing have to parse them.
DataSet dishes()
{
    DataSet ds({QStringLiteral("R_Name"), QStringLiteral("C_Name"), QStringLiteral("Amount"), QStringLiteral("Unit"),
                QStringLiteral("CNo"), QStringLiteral("TName"), QStringLiteral("Total")});
    ds.addRow({QStringLiteral("A08大厅"), QStringLiteral("宫保鸡丁"), QStringLiteral("2.0000"), QStringLiteral("份"),
               QStringLiteral("001"), QStringLiteral("热菜"), QStringLiteral("76.0000")});
    ds.addRow({QStringLiteral("A08大厅"), QStringLiteral("清蒸鲈鱼"), QStringLiteral("1.0000"), QStringLiteral("条"),
               QStringLiteral("002"), QStringLiteral("热菜"), QStringLiteral("88.5000")});
    ds.addRow({QStringLiteral("A08大厅"), QStringLiteral("凉拌黄瓜"), QStringLiteral("1.0000"), QStringLiteral("份"),
               QStringLiteral("003"), QStringLiteral("凉菜"), QStringLiteral("12.0000")});
    return ds;
}

// Returns the error text and not a bool, so that a QCOMPARE with an empty string shows the reason
// in the test log. On failure *pages is left as it was. The report need not be prepared before:
// the callers here go straight from setting data to the export.
QString exportText(Report &r, QTemporaryDir &dir, QStringList *pages)
{
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    if (!r.exportPdf(pdf))
        return r.errorString();
    *pages = pdfPages(pdf);
    return QString();
}

// Lets the PDF tests skip on a machine without the tool. Without this check pdfPages() would
// return an empty list and the tests would fail as if the report were wrong.
bool havePdfToText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order of
// declaration. A slot whose name ends in _data is not a test itself but fills the table for the
// slot of the same name, so both names have to change together.
class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void masks_data();
    void masks();
    void expressions_data();
    void expressions();
    void kitchenTicketsOnePerDish();
    void shippedKitchenFormatPrintsCurrentJob();
    void billWithDetailAndSum();
    void groupsSumPerGroup();
    void twoPageListWithPageCount();
    void stretchedTextPushesObjectsDown();
    void brokenTemplates_data();
    void brokenTemplates();
    void failuresSpeakChinese_data();
    void failuresSpeakChinese();
    void saveLoadRoundTrip();
    void windowsStylePathsResolve();
    void barcodeChecksum();
    void shippedTemplatesResolveTheirNames_data();
    void shippedTemplatesResolveTheirNames();
    void snapshots();
};

// The value column is a QVariant because the result depends on the type as well as on the mask:
// text, double, int, Money, dates and null each have rows here.
void TestReport::masks_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // Text that reads as a number is formatted like one, here with grouping and with four decimals
    // cut down to two.
    QTest::newRow("grouped money text") << QVariant(QStringLiteral("1234567.5000")) << "#,##0.00" << "1,234,567.50";
    QTest::newRow("rounds half up") << QVariant(2.345) << "0.00" << "2.35";
    QTest::newRow("negative grouped") << QVariant(-1234.5) << "#,##0.00" << "-1,234.50";
    // Rounding comes before the sign is chosen: -0.001 becomes 0.00, and a minus in front of it
    // would be wrong on a bill.
    QTest::newRow("rounds to zero no sign") << QVariant(-0.001) << "0.00" << "0.00";
    // Half goes up, away from the even neighbour: rounding half to even would turn 1234.5 into
    // 1234.
    QTest::newRow("integer mask") << QVariant(1234.5) << "0" << "1235";
    // A # after the point prints a digit only when it is needed. With no decimals left the point
    // goes too, so the result is "2" and not "2.".
    QTest::newRow("optional decimals") << QVariant(QStringLiteral("2.0000")) << "0.##" << "2";
    QTest::newRow("optional decimals kept") << QVariant(QStringLiteral("1.5000")) << "0.##" << "1.5";
    // A # before the point drops the leading zero, where a 0 in that place would print "0.5".
    QTest::newRow("hash integer part") << QVariant(0.5) << "#.##" << ".5";
    QTest::newRow("prefix and suffix") << QVariant(12) << "¥0.00元" << "¥12.00元";
    // The raw number of a Money counts ten-thousandths: 123456 is 12.3456, which rounds to 12.35.
    QTest::newRow("money value") << QVariant::fromValue(zq::Money::fromRaw(123456)) << "#,##0.00" << "12.35";
    QTest::newRow("many decimals") << QVariant(1.0 / 3) << "0.000000" << "0.333333";
    QTest::newRow("date time") << QVariant(QDateTime(QDate(2024, 3, 9), QTime(18, 5, 7))) << "yyyy-MM-dd HH:mm"
                               << "2024-03-09 18:05";
    // Text in the form of a date and time is parsed when the mask is a date mask, so values that
    // reach the report as text can be reformatted like a real QDateTime.
    QTest::newRow("date text from db") << QVariant(QStringLiteral("2024-03-09 18:05:07")) << "MM-dd HH:mm"
                                       << "03-09 18:05";
    QTest::newRow("date only") << QVariant(QDate(2024, 12, 31)) << "yyyy年MM月dd日" << "2024年12月31日";
    // Text that is no number passes through unchanged instead of turning into 0.00.
    QTest::newRow("text ignores number mask") << QVariant(QStringLiteral("宫保鸡丁")) << "0.00" << "宫保鸡丁";
    QTest::newRow("null prints nothing") << QVariant() << "0.00" << "";
    // Without a mask the text is printed as it came, including its trailing zeros.
    QTest::newRow("no mask money text") << QVariant(QStringLiteral("12.5000")) << "" << "12.5000";
}

void TestReport::masks()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, mask), expected);
}

// The expected texts rest on what expressions() sets up: three variables and the dishes under the
// name RMDS1 with row 1 as the current row.
void TestReport::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("variable") << "[CompanyName]" << "好再来酒楼";
    // The variable is set as golPub.CompanyBank. Names are matched without regard to case, and a
    // dot in a name does not make it a field as long as a variable has that full name.
    QTest::newRow("variable case and dots") << "银行:[golpub.companybank]" << "银行:工商银行";
    QTest::newRow("field of current row") << "[RMDS1.\"C_Name\"]" << "清蒸鲈鱼";
    QTest::newRow("field unquoted") << "[RMDS1.C_Name]" << "清蒸鲈鱼";
    QTest::newRow("field with mask") << "[RMDS1.\"Total\":#,##0.00]" << "88.50";
    // SUM covers all three rows although only one is current: 76 + 88.5 + 12 = 176.5. A field
    // outside an aggregate reads the current row, as in the rows above.
    QTest::newRow("sum exact") << "[SUM(RMDS1.\"Total\"):0.00]" << "176.50";
    // The sum is a number and no longer the text of a cell, so without a mask it prints without
    // the trailing zeros of its inputs.
    QTest::newRow("sum plain") << "[SUM(RMDS1.\"Total\")]" << "176.5";
    QTest::newRow("count") << "共[COUNT(RMDS1)]项" << "共3项";
    QTest::newRow("date variable mask") << "[XDate:yyyy-MM-dd HH:mm]" << "2024-03-09 18:05";
    QTest::newRow("page") << "[PAGE#]/[TOTALPAGES]" << "1/1";
    // A doubled opening bracket prints one bracket and starts no expression. The closing bracket
    // needs no doubling.
    QTest::newRow("literal bracket") << "[[备注]" << "[备注]";
    // An unknown name leaves a gap and does not stop the layout.
    QTest::newRow("unknown prints nothing") << "a[NoSuchThing]b" << "ab";
    // A bracket that is never closed is plain text, so the rest of the line stays readable.
    QTest::newRow("unclosed stays") << "x[CompanyName" << "x[CompanyName";
}

// Each expression is put into a single title band on an 80 mm roll. That band is printed once
// however many rows the data set has, so the page text is exactly the one evaluated text.
void TestReport::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Report r;
    ReportTemplate t;
    t.page = PageSetup::roll(80);
    Band b;
    b.type = BandType::Title;
    ReportObject o;
    o.rect = QRectF(0, 0, 70, 6);
    o.text = text;
    b.objects << o;
    t.bands << b;
    r.setReportTemplate(t);
    r.setVariable(QStringLiteral("CompanyName"), QStringLiteral("好再来酒楼"));
    r.setVariable(QStringLiteral("golPub.CompanyBank"), QStringLiteral("工商银行"));
    r.setVariable(QStringLiteral("XDate"), QDateTime(QDate(2024, 3, 9), QTime(18, 5)));
    DataSet ds = dishes();
    // Rows count from 0, so this is the second dish, 清蒸鲈鱼. The row is chosen before the data set
    // is handed to the report.
    ds.setCurrentRow(1);
    r.setDataSet(QStringLiteral("RMDS1"), ds);
    QVERIFY(r.prepare());
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.pages().first().text(), expected);
}

// One ticket per dish: newPage on the master band starts a page for each row. The header and the
// footer are printed on all three pages and read the row of their own page.
void TestReport::kitchenTicketsOnePerDish()
{
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    Report r;
    QVERIFY2(r.loadFromData(tmpl(rollPage(), QStringLiteral(
        "<band type=\"pageHeader\" height=\"8\"><text x=\"0\" y=\"0\" w=\"74\" h=\"8\" size=\"14\">厨房单 台号:[K.\"R_Name\"]</text></band>"
        "<band type=\"masterData\" height=\"10\" dataSet=\"K\" newPage=\"1\">"
        "<text x=\"0\" y=\"0\" w=\"50\" h=\"10\" size=\"16\" bold=\"1\">[K.\"C_Name\"]</text>"
        "<text x=\"50\" y=\"0\" w=\"24\" h=\"10\" size=\"14\" align=\"right\">[K.\"Amount\":0.##][K.\"Unit\"]</text></band>"
        "<band type=\"pageFooter\" height=\"6\"><text x=\"0\" y=\"0\" w=\"74\" h=\"6\">入厨号 [K.\"CNo\"]</text></band>"))),
             qPrintable(r.errorString()));
    r.setDataSet(QStringLiteral("K"), dishes());
    QTemporaryDir dir;
    QStringList pages;
    // The export also lays out the report, so pageCount() and pages() below describe the same
    // pages as the PDF.
    QCOMPARE(exportText(r, dir, &pages), QString());
    QCOMPARE(r.pageCount(), 3);
    QCOMPARE(pages.size(), 3);
    const QStringList names{QStringLiteral("宫保鸡丁"), QStringLiteral("清蒸鲈鱼"), QStringLiteral("凉拌黄瓜")};
    // Each page must show its own dish and neither of the other two. Looking only for the own dish
    // would miss a page that prints several.
    for (int i = 0; i < 3; ++i) {
        const QString page = pages.at(i);
        QVERIFY2(page.contains(names.at(i)), qPrintable(page));
        for (int j = 0; j < 3; ++j)
            if (j != i)
                QVERIFY2(!page.contains(names.at(j)), qPrintable(page));
        // The dish number stands in the page footer, so this proves that the footer still reads
        // the row of its page and not the next one: page 0 has to show 001, page 1 has to show
        // 002.
        QVERIFY2(page.contains(QStringLiteral("入厨号 00%1").arg(i + 1)), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("A08大厅")));
        // An 80 mm roll, as long as the ticket.
        QCOMPARE(r.pages().at(i).sizeMm.width(), 80.0);
        // The bands are 8 + 10 + 6 = 24 mm and the margins add 6, about 30 mm in all. The range
        // leaves room for small layout changes but rejects a fixed sheet length or a roll that
        // grows with all three dishes.
        QVERIFY(r.pages().at(i).sizeMm.height() > 20 && r.pages().at(i).sizeMm.height() < 40);
    }
    // The mask 0.## turns 2.0000 into 2, and the unit follows at once because the two expressions
    // touch in the template.
    QVERIFY(pages.at(0).contains(QStringLiteral("2份")));
    QVERIFY(pages.at(1).contains(QStringLiteral("1条")));
}

// The shipped ticket format has to print one job out of a waiting queue. The data set holds three
// rows, the last one is current, and one page with that dish alone must come out.
void TestReport::shippedKitchenFormatPrintsCurrentJob()
{
    const QString file = zqtest::TestAppDir::buildAppDir() + QStringLiteral("/格式一.rmf");
    Report r;
    QVERIFY2(r.load(file), qPrintable(r.errorString()));
    DataSet queue = dishes();
    queue.setCurrentRow(2);
    r.setDataSet(QStringLiteral("RMDBDataSet1"), queue);
    QVERIFY(r.prepare());
    QCOMPARE(r.pageCount(), 1);
    const QString text = r.pages().first().text();
    QVERIFY2(text.contains(QStringLiteral("凉拌黄瓜")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("宫保鸡丁")));
    QVERIFY(text.contains(QStringLiteral("入厨号:003")));
}

void TestReport::billWithDetailAndSum()
{
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    // Two bills (master) with their lines (detail linked by the bill id) and a total.
    Report r;
    // The link names the field of the detail first and the field of the master second. For each
    // master row only those detail rows are printed whose XFMasterAut_ID equals its Aut_ID.
    QVERIFY2(r.loadFromData(tmpl(QStringLiteral("<page width=\"210\" height=\"297\"/>"), QStringLiteral(
        "<band type=\"title\" height=\"10\"><text x=\"0\" y=\"0\" w=\"190\" h=\"8\" size=\"14\" align=\"center\">[CompanyName] 消费单</text></band>"
        "<band type=\"masterData\" height=\"7\" dataSet=\"RMDSMaster\">"
        "<text x=\"0\" y=\"0\" w=\"190\" h=\"7\">单号 [RMDSMaster.\"BNo\"]</text></band>"
        "<band type=\"detail\" height=\"6\" dataSet=\"RMDSDetail\" link=\"XFMasterAut_ID=Aut_ID\">"
        "<text x=\"10\" y=\"0\" w=\"80\" h=\"6\">[RMDSDetail.\"C_Name\"]</text>"
        "<text x=\"100\" y=\"0\" w=\"40\" h=\"6\" align=\"right\">[RMDSDetail.\"Total\":#,##0.00]</text></band>"
        "<band type=\"summary\" height=\"8\"><text x=\"0\" y=\"0\" w=\"140\" h=\"8\" align=\"right\">合计 [SUM(RMDSDetail.\"Total\"):#,##0.00] 共[COUNT(RMDSDetail)]项</text></band>"))),
             qPrintable(r.errorString()));
    DataSet master({QStringLiteral("Aut_ID"), QStringLiteral("BNo")});
    master.addRow({1, QStringLiteral("B20240309001")});
    master.addRow({2, QStringLiteral("B20240309002")});
    DataSet detail({QStringLiteral("XFMasterAut_ID"), QStringLiteral("C_Name"), QStringLiteral("Total")});
    // The lines are mixed on purpose of the check: bill 1, bill 2, bill 1. Printing them in stored
    // order would put the rice under the second bill, so only a real match by id passes.
    detail.addRow({1, QStringLiteral("宫保鸡丁"), QStringLiteral("1076.0000")});
    detail.addRow({2, QStringLiteral("清蒸鲈鱼"), QStringLiteral("88.5000")});
    // This total is an int while the others are text, so the sum below has to add both kinds: 1076
    // + 88.5 + 2 = 1166.5.
    detail.addRow({1, QStringLiteral("米饭"), 2});
    r.setDataSet(QStringLiteral("RMDSMaster"), master);
    r.setDataSet(QStringLiteral("RMDSDetail"), detail);
    r.setVariable(QStringLiteral("CompanyName"), QStringLiteral("好再来酒楼"));
    QTemporaryDir dir;
    QStringList pages;
    QCOMPARE(exportText(r, dir, &pages), QString());
    QCOMPARE(pages.size(), 1);
    const QString text = pages.first();
    QVERIFY2(text.contains(QStringLiteral("好再来酒楼 消费单")), qPrintable(text));
    // Lines under their own bill.
    const qsizetype b1 = text.indexOf(QStringLiteral("B20240309001"));
    const qsizetype b2 = text.indexOf(QStringLiteral("B20240309002"));
    // indexOf() gives -1 for missing text, so the first bill is checked against 0. The order of
    // the two bills is needed before the positions of the lines mean anything.
    QVERIFY(b1 >= 0 && b2 > b1);
    const qsizetype rice = text.indexOf(QStringLiteral("米饭"));
    const qsizetype fish = text.indexOf(QStringLiteral("清蒸鲈鱼"));
    QVERIFY(rice > b1 && rice < b2);
    QVERIFY(fish > b2);
    QVERIFY(text.contains(QStringLiteral("1,076.00")));
    // The summary counts the lines of both bills. If the link of the last bill still applied
    // there, it would show 88.50 and one item.
    QVERIFY2(text.contains(QStringLiteral("合计 1,166.50 共3项")), qPrintable(text));
    QVERIFY(r.unresolvedNames().isEmpty());
}

// The same report is prepared three times, with all rows, with a filter and with the current row
// only. Each run must build its pages and sums afresh from the state of the data set at that time.
void TestReport::groupsSumPerGroup()
{
    Report r;
    // Inside the group attribute the quotes of the field name are written as &quot; because a
    // plain quote would end the attribute. In element text they can stand as they are.
    QVERIFY(r.loadFromData(tmpl(rollPage(), QStringLiteral(
        "<band type=\"groupHeader\" height=\"6\" group=\"[K.&quot;TName&quot;]\"><text x=\"0\" y=\"0\" w=\"70\" h=\"6\">【[K.\"TName\"]】</text></band>"
        "<band type=\"masterData\" height=\"6\" dataSet=\"K\"><text x=\"0\" y=\"0\" w=\"70\" h=\"6\">[K.\"C_Name\"]</text></band>"
        "<band type=\"groupFooter\" height=\"6\"><text x=\"0\" y=\"0\" w=\"70\" h=\"6\">小计[SUM(K.\"Total\"):0.00]/[COUNT(K)]</text></band>"
        "<band type=\"summary\" height=\"6\"><text x=\"0\" y=\"0\" w=\"70\" h=\"6\">总计[SUM(K.\"Total\"):0.00]</text></band>"))));
    r.setDataSet(QStringLiteral("K"), dishes());
    QVERIFY(r.prepare());
    // Group footers add up their own rows only, 76 + 88.5 = 164.50 for two rows and then 12.00 for
    // one, while the summary covers the whole set with 176.50.
    QCOMPARE(r.pages().first().text(),
             QStringLiteral("【热菜】\n宫保鸡丁\n清蒸鲈鱼\n小计164.50/2\n【凉菜】\n凉拌黄瓜\n小计12.00/1\n总计176.50"));

    // Only the filtered rows are printed and summed.
    DataSet *ds = r.dataSet(QStringLiteral("k"));
    // The data set was stored as "K" and is found as "k". The pointer leads to the report's own
    // data set, so changes made through it show up in the next prepare().
    QVERIFY(ds);
    ds->setFilter(QStringLiteral("TName"), QStringLiteral("凉菜"));
    QVERIFY(r.prepare());
    QCOMPARE(r.pages().first().text(), QStringLiteral("【凉菜】\n凉拌黄瓜\n小计12.00/1\n总计12.00"));
    // Only the current row.
    ds->clearFilter();
    // The filter is gone by now, which matters because row 1 is a 热菜 row and would not match 凉菜.
    ds->setCurrentRow(1);
    ds->setCurrentRowOnly(true);
    QVERIFY(r.prepare());
    // The group header and both sums follow the one row that is left, so group, footer and total
    // all speak of 88.50.
    QCOMPARE(r.pages().first().text(), QStringLiteral("【热菜】\n清蒸鲈鱼\n小计88.50/1\n总计88.50"));
}

// A grid description becomes a template through makeGridReport(), and 60 rows are enough to need a
// second page. The checks cover what can go wrong at the break: captions, lost or doubled rows,
// page numbers and the place of the footer.
void TestReport::twoPageListWithPageCount()
{
    if (!havePdfToText())
        QSKIP("pdftotext is not installed");
    GridDescription g;
    g.title = QStringLiteral("菜品销售明细");
    g.dataSet = QStringLiteral("RMDSGrid");
    // Each column gives field, caption, width, alignment, mask, kind of footer and footer text.
    // The three kinds used here print a fixed text, a row count behind its text and a sum in the
    // mask of the column.
    g.columns = {
        {QStringLiteral("C_Name"), QStringLiteral("菜品"), 200, Qt::AlignLeft, QString(), GridColumn::Footer::Text,
         QStringLiteral("合计")},
        {QStringLiteral("Amount"), QStringLiteral("数量"), 80, Qt::AlignRight, QStringLiteral("0.##"),
         GridColumn::Footer::Count, QStringLiteral("行数:")},
        {QStringLiteral("Total"), QStringLiteral("金额"), 100, Qt::AlignRight, QStringLiteral("#,##0.00"),
         GridColumn::Footer::Sum, QString()},
    };
    Report r;
    r.setReportTemplate(makeGridReport(g));
    DataSet ds({QStringLiteral("C_Name"), QStringLiteral("Amount"), QStringLiteral("Total")});
    // The numbers are padded to two digits so that no name is part of another. Without this, 菜品1
    // would also be found inside 菜品10 and the count of each name below would be wrong.
    for (int i = 1; i <= 60; ++i)
        ds.addRow({QStringLiteral("菜品%1").arg(i, 2, 10, QLatin1Char('0')), 1, QStringLiteral("%1.5000").arg(i)});
    r.setDataSet(g.dataSet, ds);
    QTemporaryDir dir;
    QStringList pages;
    QCOMPARE(exportText(r, dir, &pages), QString());
    // Page one already prints the total of two pages, so that number has to be known before the
    // text of the first page is final.
    QCOMPARE(pages.size(), 2);
    // pdftotext drops the blanks between Chinese text and digits.
    QVERIFY2(QString(pages.at(0)).remove(QLatin1Char(' ')).contains(QStringLiteral("第1页共2页")),
             qPrintable(pages.at(0).right(300)));
    QVERIFY2(QString(pages.at(1)).remove(QLatin1Char(' ')).contains(QStringLiteral("第2页共2页")),
             qPrintable(pages.at(1)));
    // Captions repeat on the second page, rows are not lost or doubled, the footer ends the list.
    QVERIFY(pages.at(1).contains(QStringLiteral("金额")));
    for (int i = 1; i <= 60; ++i) {
        const QString name = QStringLiteral("菜品%1").arg(i, 2, 10, QLatin1Char('0'));
        // The sum over both pages must be exactly 1: a row lost at the page break gives 0, a row
        // printed on both sides of it gives 2.
        QCOMPARE(pages.at(0).count(name) + pages.at(1).count(name), 1);
    }
    QVERIFY(pages.at(0).contains(QStringLiteral("菜品菜品01")) == false);
    QVERIFY2(QString(pages.at(1)).remove(QLatin1Char(' ')).contains(QStringLiteral("行数:60")), qPrintable(pages.at(1)));
    QVERIFY2(pages.at(1).contains(QStringLiteral("1,860.00")), qPrintable(pages.at(1))); // 1..60 + 60*0.5
    // The footer row belongs to the end of the list, not to the end of each page.
    QVERIFY(!pages.at(0).contains(QStringLiteral("行数:")));
}

// A text that needs more room than its box must move the objects below it and lengthen the band
// and the page. Otherwise a long shift report would be printed over the line and the text under
// it.
void TestReport::stretchedTextPushesObjectsDown()
{
    Report r;
    // The first text is given 5 mm, and the line at 6 mm and the last text at 7 mm start right
    // under that. Once the text grows, both are in its way unless they move.
    QVERIFY(r.loadFromData(tmpl(rollPage(), QStringLiteral(
        "<band type=\"title\" height=\"12\">"
        "<text x=\"0\" y=\"0\" w=\"74\" h=\"5\" stretch=\"1\">[PrintContent]</text>"
        "<line x1=\"0\" y1=\"6\" x2=\"74\" y2=\"6\"/>"
        "<text x=\"0\" y=\"7\" w=\"74\" h=\"5\">END</text></band>"))));
    r.setVariable(QStringLiteral("PrintContent"),
                  QStringLiteral("班 次 号:12\n当班机器:192.168.1.20\n当班金额:500\n应交金额:1280.50\n-------------------"));
    QVERIFY(r.prepare());
    // The reference points into the pages of the report and is valid until the next layout. Items
    // keep the order of the template: text, line, END.
    const PreparedPage &p = r.pages().first();
    QCOMPARE(p.items.size(), 3);
    const PageItem &content = p.items.at(0);
    const PageItem &line = p.items.at(1);
    const PageItem &end = p.items.at(2);
    // 9 pt is about 3.2 mm, so five lines need at least 15.9 mm even without extra line spacing,
    // three times the height given in the template.
    QVERIFY(content.rect.height() > 15); // five lines of 9 pt
    // The 0.01 mm allows for rounding in floating point coordinates.
    QVERIFY(line.line.y1() >= content.rect.bottom() - 0.01);
    QVERIFY(end.rect.top() >= content.rect.bottom());
    // The 3 mm are the bottom margin. As declared, the page would be 12 mm of band plus 6 mm of
    // margins, so it must have grown with the text.
    QVERIFY(p.sizeMm.height() >= end.rect.bottom() + 3 - 0.01);
}

// Each row pairs the content of a template with words that the error must contain. For a wrong
// band type or number, these words point to the place in the template and do not just say that it
// is damaged.
void TestReport::brokenTemplates_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::addColumn<QString>("expectedWords");

    QTest::newRow("missing") << QByteArray() << "does not exist";
    // The length is given because the content begins with a zero byte. Taken as a C string it
    // would be empty, and the row would test the missing file instead. It is 2 bytes plus 28
    // characters.
    QTest::newRow("not xml") << QByteArray("\x00\x01garbage from another program", 30) << "damaged";
    QTest::newRow("other root") << QByteArray("<html><body/></html>") << "damaged";
    QTest::newRow("cut off") << QByteArray("<report><band type=\"title\" height=\"5\"><text x=\"0\">") << "damaged";
    // A band type that is not known makes the whole template fail. Skipping the band would print a
    // ticket with a part missing.
    QTest::newRow("bad band") << QByteArray("<report><band type=\"sideways\"/></report>") << "sideways";
    QTest::newRow("bad number") << QByteArray("<report><page width=\"wide\"/></report>") << "width";
}

void TestReport::brokenTemplates()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedWords);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DLprint.rmf"));
    // Empty content means that no file is created. The QFile closes at the end of this block, so
    // the bytes are on disk before load() reads them.
    if (!content.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Report r;
    QVERIFY(!r.load(file));
    // The message names the file as well as the reason, since several templates may be in use at
    // once.
    QVERIFY2(r.errorString().contains(QStringLiteral("DLprint.rmf")), qPrintable(r.errorString()));
    QVERIFY2(r.errorString().contains(expectedWords), qPrintable(r.errorString()));
    // Nothing half-loaded is printed; the caller can fall back to the grid report.
    QVERIFY(r.reportTemplate().isEmpty());
    QVERIFY(!r.prepare());
    QVERIFY(!r.exportPdf(dir.filePath(QStringLiteral("x.pdf"))));
    QVERIFY(!r.print(QStringLiteral("no such printer")));
    QVERIFY(r.renderImages().isEmpty());
}

// What the user reads of a failure is Chinese and says what to do; the file or
// printer is named in “”; the library's English reason stays in errorString().
void TestReport::failuresSpeakChinese_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("named");
    QTest::newRow("template missing") << "missing" << "DLprint.rmf";
    QTest::newRow("template damaged") << "damaged" << "DLprint.rmf";
    QTest::newRow("printer not installed") << "printer" << "厨房打印机 no such";
    // There is no printer to name here. The empty string is contained in every message, so the
    // check for the name passes for this row.
    QTest::newRow("no default printer") << "default" << "";
    QTest::newRow("template cannot be saved") << "save" << "x.rmf";
    QTest::newRow("PDF cannot be written") << "pdf" << "x.pdf";
}

// Each row brings about one failure through the call a user would meet it in, then all share the
// same checks on userMessage().
void TestReport::failuresSpeakChinese()
{
    QFETCH(QString, failure);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DLprint.rmf"));
    // A plain file where a folder is expected: nothing can be written below it,
    // also for root.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Report r;
    // Starts as true, so only a call that really reports failure gets past the check after the
    // branches.
    bool ok = true;
    if (failure == QLatin1String("missing")) {
        ok = r.load(file);
    } else if (failure == QLatin1String("damaged")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<report><band type=\"sideways\"/></report>");
        // The file object lives on until after load(), so it has to be closed here. Otherwise the
        // text could still sit in its buffer when the template is read.
        f.close();
        ok = r.load(file);
    } else {
        // Printing, saving and exporting need a valid template first. With an empty one the report
        // would refuse for that reason and the intended failure would not be reached.
        QVERIFY(r.loadFromData(tmpl(rollPage(), QStringLiteral("<band type=\"title\" height=\"10\">"
                                                              "<text x=\"0\" y=\"0\" w=\"50\" h=\"5\">x</text></band>"))));
        if (failure == QLatin1String("printer")) {
            ok = r.print(named);
        } else if (failure == QLatin1String("default")) {
            // With a default printer the call below would send a real page to it.
            if (!QPrinterInfo::defaultPrinterName().isEmpty())
                QSKIP("this machine has a default printer");
            ok = r.print();
        } else if (failure == QLatin1String("save")) {
            // A missing folder would not be enough to make this fail, because save() creates
            // missing folders, as saveLoadRoundTrip() shows. A file in the place of the folder
            // cannot be passed.
            ok = r.save(blocked + QStringLiteral("/x.rmf"));
        } else {
            ok = r.exportPdf(blocked + QStringLiteral("/x.pdf"));
        }
    }
    QVERIFY(!ok);
    const QString message = r.userMessage();
    QVERIFY2(message.contains(named), qPrintable(message));
    QString outsideNames = message;
    // Names may hold Latin letters, such as DLprint.rmf, so they are cut out before the language
    // is judged. [^”]* ends at the first closing mark, which keeps the text between two names.
    outsideNames.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
    // Four Chinese characters in a row show that there is a sentence and not just a single mark or
    // unit.
    QVERIFY2(outsideNames.contains(QRegularExpression(QStringLiteral("\\p{Han}{4}"))), qPrintable(message));
    // Two small letters together or four letters of either case count as a foreign word. A short
    // abbreviation in capitals like PDF is still allowed.
    QVERIFY2(!outsideNames.contains(QRegularExpression(QStringLiteral("[a-z]{2,}|[A-Za-z]{4,}"))), qPrintable(message));
    QVERIFY2(outsideNames.contains(QStringLiteral("请")), qPrintable(message));   // what to do next
    QVERIFY(!r.errorString().isEmpty());
}

// A template with many kinds of objects and settings is saved, loaded into a second report and
// compared. Anything that the XML does not carry would be lost when a user edits and saves a
// format.
void TestReport::saveLoadRoundTrip()
{
    GridDescription g;
    // The title holds a bracket that is meant as text. If makeGridReport() did not mask it, [1]
    // would be taken as an unknown name and print nothing.
    g.title = QStringLiteral("表[1]");
    g.dataSet = QStringLiteral("RMDSq");
    g.columns = {{QStringLiteral("A"), QStringLiteral("甲"), 100, Qt::AlignRight, QStringLiteral("0.00"),
                  GridColumn::Footer::Sum, QString()}};
    ReportTemplate t = makeGridReport(g);
    // An object with nothing but default values has to survive as well. It takes index 1 behind
    // the title text, which puts the picture at index 2, where the check below looks for it.
    t.bands[0].objects << ReportObject{};
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.rect = QRectF(1, 2, 3, 4);
    // The first byte is no valid UTF-8 on its own, so the picture data comes back whole only if it
    // is encoded for the XML and not written as text.
    pic.pictureData = QByteArray("\x89PNG fake", 9);
    pic.keepAspect = false;
    ReportObject bc;
    bc.kind = ObjectKind::Barcode;
    bc.rect = QRectF(5, 6, 50, 10);
    bc.text = QStringLiteral("[RMDSq.\"BNo\"]");
    ReportObject rect;
    rect.kind = ObjectKind::Rect;
    rect.fill = QColor(Qt::gray);
    t.bands[0].objects << pic << bc << rect;
    t.bands[1].newPageAfter = true;
    t.bands[2].currentRowOnly = true;
    t.bands[2].linkDetailField = QStringLiteral("M_ID");
    t.bands[2].linkMasterField = QStringLiteral("Aut_ID");
    t.page.printerName = QStringLiteral("厨房打印机");

    QTemporaryDir dir;
    Report r;
    r.setReportTemplate(t);
    // The folder "sub" does not exist yet, and save() has to create it.
    const QString file = dir.filePath(QStringLiteral("sub/x.rmf"));
    QVERIFY2(r.save(file), qPrintable(r.errorString()));
    Report back;
    QVERIFY2(back.load(file), qPrintable(back.errorString()));
    // Comparing the XML covers everything that toXml() writes. A field it leaves out would be
    // missing on both sides and go unnoticed, so a few values are also compared directly below.
    QCOMPARE(back.reportTemplate().toXml(), t.toXml());
    QCOMPARE(back.reportTemplate().bands[0].objects.last().fill, QColor(Qt::gray));
    QCOMPARE(back.reportTemplate().bands[0].objects.at(2).pictureData, pic.pictureData);
    QCOMPARE(back.reportTemplate().page.printerName, QStringLiteral("厨房打印机"));
    // The title keeps its literal bracket.
    back.setDataSet(g.dataSet, DataSet({QStringLiteral("A")}));
    // The data set has a column but no rows. The layout must still succeed and print the title.
    QVERIFY(back.prepare());
    QVERIFY(back.pages().first().text().startsWith(QStringLiteral("表[1]")));
}

// Paths with backslashes and other upper and lower case must find the file on a system that tells
// them apart. resolveTemplatePath() has to return the spelling on disk, and load() has to do the
// same search itself, down to the file extension.
void TestReport::windowsStylePathsResolve()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("rep/Tillbay")));
    QFile f(dir.filePath(QStringLiteral("rep/Tillbay/188.rmf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<report/>");
    f.close();
    QCOMPARE(resolveTemplatePath(dir.path() + QStringLiteral("\\Rep\\Tillbay\\188.rmf")),
             dir.filePath(QStringLiteral("rep/Tillbay/188.rmf")));
    Report r;
    QVERIFY2(r.load(dir.path() + QStringLiteral("/REP/tillbay/188.RMF")), qPrintable(r.errorString()));
}

void TestReport::barcodeChecksum()
{
    // "PJJ123C": 104 + 48*1 + 42*2 + 42*3 + 17*4 + 18*5 + 19*6 + 35*7 = 879, 879 mod 103 = 55.
    bool ok = false;
    // The list holds the widths of bars and spaces in turn, counted in modules. A character's
    // value is its ASCII code minus 32, so P is 80 - 32 = 48, and it is multiplied by its position
    // in the text.
    const QList<int> w = code128Widths(QStringLiteral("PJJ123C"), &ok);
    QVERIFY(ok);
    // start + 7 symbols + check = 9 symbols of 6 elements, stop of 7.
    QCOMPARE(w.size(), 9 * 6 + 7);
    int modules = 0;
    for (const int x : w)
        modules += x;
    // Each symbol is 11 modules wide and the stop is 13, so the whole code is 112 modules. This
    // finds a wrong width that the number of elements alone would not show.
    QCOMPARE(modules, 9 * 11 + 13);
    // The check symbol is the ninth, behind the start and seven characters, so 8 * 6 = 48 widths
    // come before it.
    const QList<int> check = w.mid(8 * 6, 6);
    QCOMPARE(check, (QList<int>{3, 1, 1, 3, 2, 1})); // pattern of value 55: 311321
    // Chinese characters have no code here. ok is still true from the first call, so the function
    // must set it to false itself.
    code128Widths(QStringLiteral("单号1"), &ok);
    QVERIFY(!ok);
}

// For each shipped template this lists the data sets and variables that the test provides. A name
// that a template uses and that is not listed here turns up in unresolvedNames() and fails its
// row.
void TestReport::shippedTemplatesResolveTheirNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("dataSets");
    QTest::addColumn<QStringList>("variables");

    const QStringList company{QStringLiteral("CompanyName"), QStringLiteral("CompanyAddr"),
                              QStringLiteral("CompanyTel"), QStringLiteral("wellcome")};
    const QStringList kitchen{QStringLiteral("RMDBDataSet1")};
    // The names are UTF-8 in the source, hence fromUtf8(). The other loops use fromLatin1(), which
    // is enough for their plain ASCII paths.
    for (const char *f : {"格式一.rmf", "格式二.rmf", "格式三.rmf", "格式四.rmf", "格式五.rmf", "StopBill.rmf",
                          "print2.rmf", "TNamePrint.rmf", "BillPrint.rmf"})
        QTest::newRow(f) << QString::fromUtf8(f) << kitchen << QStringList();
    QTest::newRow("print3") << "print3.rmf" << QStringList() << QStringList{QStringLiteral("ErrorPrint"),
                                                                             QStringLiteral("wellcome")};
    QTest::newRow("DLprint") << "DLprint.rmf" << QStringList{QStringLiteral("RMDLPrint")} << QStringList();
    QTest::newRow("PBprint") << "PBprint.rmf" << QStringList{QStringLiteral("RMPBPrint")} << QStringList();
    QTest::newRow("DLTCPrint") << "DLTCPrint.rmf" << QStringList{QStringLiteral("RMDLCTPrint")} << QStringList();
    QTest::newRow("ZTPrint") << "ZTPrint.rmf" << QStringList{QStringLiteral("RMDLZH")} << QStringList();
    QTest::newRow("PosClass") << "PosClass.rmf" << QStringList()
                              << QStringList{QStringLiteral("CompanyName"), QStringLiteral("PrintContent")};
    QTest::newRow("PosYYCollect") << "PosYYCollect.rmf" << QStringList()
                                  << QStringList{QStringLiteral("CompanyName"), QStringLiteral("PrintContent")};
    const QStringList till{QStringLiteral("RMDBDataSetMaster"), QStringLiteral("RMDBDataSetDetail"),
                           QStringLiteral("RMDBDataSetQueryPayList")};
    // The delivery receipts also name the customer.
    for (const char *f : {"rep/Tillbay/188.rmf", "rep/Tillbay/189.rmf"})
        QTest::newRow(f) << QString::fromLatin1(f) << till + QStringList{QStringLiteral("RMDBDataSetSongCan")}
                         << company;
    for (const char *f : {"rep/Tillbay/190.rmf", "rep/Tillbay/191.rmf", "rep/Tillbay/192.rmf"})
        QTest::newRow(f) << QString::fromLatin1(f) << till
                         << QStringList{QStringLiteral("TotalIndex"), QStringLiteral("TotalAmount")};
    const QStringList checkout{QStringLiteral("RMDSqryMaster"), QStringLiteral("RMDSqryDetail"),
                               QStringLiteral("RMDSqryPayList"), QStringLiteral("RMDSqryTicket")};
    for (const char *f : {"rep/997/9971.rmf", "rep/998/9981.rmf", "rep/999/9991.rmf"})
        QTest::newRow(f) << QString::fromLatin1(f) << checkout << QStringList{QStringLiteral("CompanyName"),
                                                                              QStringLiteral("wellcome")};
}

// Each template is laid out with data sets that have the real columns but only dummy values. What
// counts is that every name in the template is found, not what is printed.
void TestReport::shippedTemplatesResolveTheirNames()
{
    QFETCH(QString, file);
    QFETCH(QStringList, dataSets);
    QFETCH(QStringList, variables);
    // Columns of the tables behind the data sets.
    const QStringList queue{"Aut_ID", "XFMasterAut_ID", "R_ID", "R_Name", "C_ID", "C_Name", "Unit", "Amount",
                            "SPrice", "YPrice", "XDate", "BNo", "Remark1", "TName", "fjRemark", "SelPrint", "X_ID",
                            "OpenUser", "Operator", "JGWay", "Remark", "CNo", "PrintName", "PrintModel"};
    const QStringList masterCols{"Aut_ID", "BNo", "X_Date", "R_ID", "R_Name", "OpenUser", "X_ID", "C_Name", "MNum",
                                 "Remark", "YTotal", "Total", "GathTotal", "Return"};
    const QStringList detailCols{"Aut_ID", "XFMasterAut_ID", "C_ID", "C_Name", "Unit", "Price", "SPrice", "Amount",
                                 "Total", "JGWay", "Remark", "XDate", "Operator"};
    // The bill header of checkout (XFMaster) and its coupons.
    const QStringList billCols{"Aut_ID", "BNo", "X_Date", "R_ID", "R_Name", "C_Name", "MNum", "XFTotal", "YTotal",
                               "Total", "disTotal", "ServerMoney", "TeaMoney", "JGMoney", "RoomTotal", "Pay",
                               "ZDXFMoney", "GathTotal", "NoGath", "Return", "GathName", "GathDate", "GathRemark",
                               "disE_Name"};
    const QStringList ticketCols{"BNo", "XFMasterAut_ID", "T_ID", "T_Name", "Money"};
    const QStringList payCols{"Aut_ID", "XFMasterAut_ID", "P_ID", "PName", "YTotal", "PTotal"};
    Report r;
    QVERIFY2(r.load(zqtest::TestAppDir::buildAppDir() + QLatin1Char('/') + file), qPrintable(r.errorString()));
    for (const QString &name : dataSets) {
        // The order of the tests matters. RMDSqryMaster also contains "Master" and would get the
        // shorter masterCols if the general test came first. RMDBDataSetQueryPayList falls through
        // to payCols, and RMDBDataSet1 matches nothing and ends at queue.
        QStringList cols;
        if (name.startsWith(QLatin1String("RMDL")) || name.startsWith(QLatin1String("RMPB")))
            cols = name == QLatin1String("RMDLPrint") || name == QLatin1String("RMPBPrint")
                       ? masterCols + QStringList{"C_Name_1", "Amount", "Unit", "JGWay"}
                       : queue;
        else if (name == QLatin1String("RMDSqryMaster"))
            cols = billCols;
        else if (name == QLatin1String("RMDSqryTicket"))
            cols = ticketCols;
        else if (name == QLatin1String("RMDBDataSetSongCan"))
            cols = QStringList{"Aut_ID", "XFMasterAut_ID", "CName", "Tel", "Address"};
        else if (name.contains(QLatin1String("Master")))
            cols = masterCols;
        else if (name.contains(QLatin1String("Detail")))
            cols = detailCols;
        else if (name.contains(QLatin1String("Pay")))
            cols = payCols;
        else
            cols = queue;
        DataSet ds(cols);
        QVariantList row;
        // Each cell is "1". It reads as a number for masks and sums, and it makes Aut_ID equal to
        // XFMasterAut_ID, so linked detail rows are printed and their names are looked up too.
        for (int i = 0; i < cols.size(); ++i)
            row << QStringLiteral("1");
        ds.addRow(row);
        r.setDataSet(name, ds);
    }
    for (const QString &v : variables)
        r.setVariable(v, QStringLiteral("x"));
    QVERIFY(r.prepare());
    QVERIFY(r.pageCount() >= 1);
    // A misspelled or missing name prints nothing and prepare() still succeeds, so this list is
    // the only place where it shows. The names are joined into the failure message.
    QVERIFY2(r.unresolvedNames().isEmpty(), qPrintable(r.unresolvedNames().join(QLatin1Char(','))));
    // The format with 四 in its name is for a 58 mm roll, all others listed here are for 80 mm.
    QCOMPARE(r.pages().first().sizeMm.width(), file.contains(QStringLiteral("四")) ? 58.0 : 80.0);
}

// The reports are rendered and checked on every run. Only writing the images depends on the
// environment variable.
void TestReport::snapshots()
{
    // Receipt and kitchen ticket as images, for a look by eye: set ZQ_PRINT_SNAPSHOTS to a folder.
    const QString out = qEnvironmentVariable("ZQ_PRINT_SNAPSHOTS");
    Report receipt;
    QVERIFY2(receipt.load(zqtest::TestAppDir::buildAppDir() + QStringLiteral("/rep/Tillbay/189.rmf")),
             qPrintable(receipt.errorString()));
    DataSet master({"BNo", "X_Date", "R_Name", "OpenUser", "Total", "GathTotal", "Return", "X_ID"});
    // The amounts agree with the rows below: the lines give 76 + 25 + 38 = 139, the payments 100 +
    // 40 = 140, and 1 is returned.
    master.addRow({QStringLiteral("KC20240309018"), QDateTime(QDate(2024, 3, 9), QTime(12, 31)),
                   QStringLiteral("外卖"), QStringLiteral("张小红"), QStringLiteral("139.0000"),
                   QStringLiteral("140.0000"), QStringLiteral("1.0000"), QStringLiteral("018")});
    DataSet detail({"C_Name", "Amount", "SPrice", "Total", "Unit"});
    detail.addRow({QStringLiteral("宫保鸡丁"), QStringLiteral("2.0000"), QStringLiteral("38.0000"),
                   QStringLiteral("76.0000"), QStringLiteral("份")});
    detail.addRow({QStringLiteral("扬州炒饭（大份加蛋加火腿）"), QStringLiteral("1.0000"),
                   QStringLiteral("25.0000"), QStringLiteral("25.0000"), QStringLiteral("份")});
    detail.addRow({QStringLiteral("酸梅汤"), QStringLiteral("4.0000"), QStringLiteral("9.5000"),
                   QStringLiteral("38.0000"), QStringLiteral("杯")});
    DataSet pay({"PName", "YTotal"});
    pay.addRow({QStringLiteral("现金"), QStringLiteral("100.0000")});
    pay.addRow({QStringLiteral("微信支付"), QStringLiteral("40.0000")});
    receipt.setDataSet(QStringLiteral("RMDBDataSetMaster"), master);
    receipt.setDataSet(QStringLiteral("RMDBDataSetDetail"), detail);
    receipt.setDataSet(QStringLiteral("RMDBDataSetQueryPayList"), pay);
    receipt.setVariable(QStringLiteral("CompanyName"), QStringLiteral("好再来酒楼"));
    receipt.setVariable(QStringLiteral("CompanyAddr"), QStringLiteral("解放路18号"));
    receipt.setVariable(QStringLiteral("CompanyTel"), QStringLiteral("0571-88886666"));
    receipt.setVariable(QStringLiteral("wellcome"), QStringLiteral("美味每一天"));
    // 203 is the resolution in dots per inch. The width follows from the roll: 80 * 203 / 25.4 =
    // 639.4, rounded to 639 pixels.
    const QList<QImage> ri = receipt.renderImages(203);
    QCOMPARE(ri.size(), 1);
    QCOMPARE(ri.first().width(), qRound(80 * 203 / 25.4));
    // renderImages() has laid out the report, so the page text can be read without calling
    // prepare().
    const QString text = receipt.pages().first().text();
    QVERIFY2(text.contains(QStringLiteral("139.00")) && text.contains(QStringLiteral("微信支付")), qPrintable(text));

    Report ticket;
    QVERIFY(ticket.load(zqtest::TestAppDir::buildAppDir() + QStringLiteral("/格式一.rmf")));
    DataSet q({"R_Name", "C_Name", "Amount", "Unit", "CNo", "BNo", "XDate", "JGWay", "Remark", "fjRemark", "Operator",
               "OpenUser", "X_ID"});
    // The values have to stand in the same order as the column names above, because a row is
    // matched to them by position.
    q.addRow({QStringLiteral("A08大厅"), QStringLiteral("干炒牛河"), QStringLiteral("2.0000"), QStringLiteral("份"),
              QStringLiteral("R012"), QStringLiteral("B20240309007"), QDateTime(QDate(2024, 3, 9), QTime(18, 5)),
              QStringLiteral("少辣 不要葱"), QStringLiteral("客人赶时间"), QStringLiteral("先上"),
              QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("08")});
    ticket.setDataSet(QStringLiteral("RMDBDataSet1"), q);
    const QList<QImage> ti = ticket.renderImages(203);
    QCOMPARE(ti.size(), 1);
    // Without the variable nothing is written to disk. With it, the folder is created first, since
    // saving an image does not create one.
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        ri.first().save(out + QStringLiteral("/receipt.png"));
        ti.first().save(out + QStringLiteral("/kitchen.png"));
    }
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the declaration. Without it the meta object would be missing at link time.
ZQ_TEST_MAIN(TestReport)
#include "tst_report.moc"
