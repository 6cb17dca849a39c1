/*
 * Writes a small table to real files in every export kind, 1 to 5, and reads them back to compare
 * the contents. Each writing test builds its own Fixture, which supplies the model and the column
 * list, and passes both to GridExporter::write with a path in the shared temporary folder.
 * Choosing the file's ending is a separate step, targetFileName, which is tested as a table of
 * names and touches no file. The spreadsheet is a ZIP archive, so its test unpacks entries with
 * unzipEntry and turns their markup back into text with xmlText before looking at cells.
 */
#include "ZqTest.h"

#include "GridExporter.h"
#include "ItemModels.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zq::widgets;

namespace {

// Three rows with the awkward cases: Chinese text, separators, quotes, markup,
// RTF control characters, and money whose double sum would be off.
struct Fixture {
    QStandardItemModel model;
    QList<ExportColumn> columns;

    // The footers are handed to the exporter ready made, not summed by it: the quantities 2, 1 and
    // 3 add up to 6, yet the footer says 3 and that is what the files must show.
    Fixture()
    {
        model.setColumnCount(3);
        zqtest::appendRows(model, {{QStringLiteral("宫保鸡丁"), QStringLiteral("12.1000"), 2},
                                   {QStringLiteral("a,\"b\"\t<i>&"), QStringLiteral("0.2000"), 1},
                                   {QStringLiteral("{x}\\y"), QStringLiteral("-0.3000"), 3}});
        ExportColumn name;
        name.column = 0;
        name.caption = QStringLiteral("品名");
        name.footer = QStringLiteral("合计");
        ExportColumn amount;
        amount.column = 1;
        amount.caption = QStringLiteral("金额");
        amount.format = ColumnFormat::Money;
        amount.numeric = true;
        amount.footer = QStringLiteral("￥12.00");
        // The footer has two forms: the text files show "￥12.00", while the spreadsheet takes this
        // value and stores 12. The name column sets no value, so its text is used there as well.
        amount.footerValue = QVariant::fromValue(zq::Money::fromInt(12));
        ExportColumn qty;
        qty.column = 2;
        qty.caption = QStringLiteral("数量");
        qty.footer = QStringLiteral("3");
        qty.footerValue = 3;
        // The list sets the order in the file, and each entry's column says where its data sits in
        // the model: model columns 1, 0, 2 become the first, second and third.
        columns = {amount, name, qty}; // a grid's own column order
    }
};

// The ampersand has to come last. Done first, "&amp;lt;" would become "&lt;" and then "<", though
// the text it stands for is "&lt;".
QString xmlText(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// With -p unzip writes the entry's bytes to its standard output. A failed start, a timeout of ten
// seconds and a non-zero exit code all give an empty array, so callers check for emptiness. The
// entry name is read as a pattern.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace

class TestGridExporter : public QObject {
    Q_OBJECT
private slots:
    void targetFileName_data();
    void targetFileName();
    void unknownKindWritesNothing();
    void text();
    void csv();
    void html();
    void rtf();
    void xlsx();
    void unwritablePathFails();

private:
    // One folder serves all the tests and is removed with the test object. Each test uses file
    // names of its own, so none finds another's output.
    QTemporaryDir m_dir;
};

void TestGridExporter::targetFileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("xlsx kept") << "/t/a.xlsx" << 5 << "/t/a.xlsx";
    QTest::newRow("XLSX any case kept") << "/t/a.XlSx" << 5 << "/t/a.XlSx";
    // For kind 5 a name ending in ".xls" gets just the missing letter, in lower case whatever the
    // user typed: "a.XLS" becomes "a.XLSx".
    QTest::newRow("old xls ending completed") << "/t/a.xls" << 5 << "/t/a.xlsx";
    QTest::newRow("old XLS ending, any case") << "/t/a.XLS" << 5 << "/t/a.XLSx";
    QTest::newRow("no extension") << "/t/file1" << 5 << "/t/file1.xlsx";
    QTest::newRow("two-letter ending") << "/t/a.xl" << 5 << "/t/a.xl.xlsx";
    QTest::newRow("other extension") << "/t/a.txt" << 5 << "/t/a.txt.xlsx";
    // A name that ends in the letters xlsx counts as complete even without a dot, while the short
    // form in the next row needs the dot and otherwise gets the whole ending.
    QTest::newRow("ends in the letters only") << "/t/dataxlsx" << 5 << "/t/dataxlsx";
    QTest::newRow("xls without a dot") << "/t/dataxls" << 5 << "/t/dataxls.xlsx";
    QTest::newRow("text") << "/t/a" << 1 << "/t/a.txt";
    QTest::newRow("csv") << "/t/a.CSV" << 2 << "/t/a.CSV";
    // The ending for kind 3 is .htm, and "a.html" does not end in it, so it is added in full.
    QTest::newRow("html") << "/t/a.html" << 3 << "/t/a.html.htm";
    QTest::newRow("rtf") << "/t/a" << 4 << "/t/a.rtf";
    QTest::newRow("unknown kind") << "/t/a" << 6 << "/t/a";
}

void TestGridExporter::targetFileName()
{
    QFETCH(QString, chosen);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QCOMPARE(GridExporter::targetFileName(chosen, kind), expected);
}

void TestGridExporter::unknownKindWritesNothing()
{
    Fixture f;
    // The values just outside the range 1 to 5, and a negative one: write must return false and
    // leave no empty file behind.
    for (int kind : {0, 6, -1}) {
        const QString path = m_dir.filePath(QStringLiteral("none%1").arg(kind));
        QString error;
        QVERIFY(!GridExporter::write(path, kind, f.model, f.columns, true, &error));
        QVERIFY(!QFile::exists(path));
    }
}

void TestGridExporter::text()
{
    Fixture f;
    const QString path = m_dir.filePath(QStringLiteral("a.txt"));
    QString error;
    QVERIFY2(GridExporter::write(path, 1, f.model, f.columns, true, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 6); // title, 3 rows, footer, and the empty rest after the last line end
    QCOMPARE(lines.at(0), QStringLiteral("金额\t品名\t数量"));
    // The stored text "12.1000" comes out in the column's money format, with two decimals.
    QCOMPARE(lines.at(1), QStringLiteral("￥12.10\t宫保鸡丁\t2"));
    QCOMPARE(lines.at(2), QStringLiteral("￥0.20\ta,\"b\" <i>&\t1")); // a tab inside a cell cannot split it
    QCOMPARE(lines.at(4), QStringLiteral("￥12.00\t合计\t3"));
    QVERIFY(lines.at(5).isEmpty());
}

void TestGridExporter::csv()
{
    Fixture f;
    const QString path = m_dir.filePath(QStringLiteral("a.csv"));
    // The error argument is left out here, as it is optional.
    QVERIFY(GridExporter::write(path, 2, f.model, f.columns, false));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The byte order mark takes three bytes and is cut off, or it would stick to the first
    // caption.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5); // no footer this time
    QCOMPARE(lines.at(0), QStringLiteral("金额,品名,数量"));
    // The comma and the quotes force the cell into quotes, with inner quotes doubled. The tab
    // stays as it is, unlike in the text file, where it would split the cell.
    QCOMPARE(lines.at(2), QStringLiteral("￥0.20,\"a,\"\"b\"\"\t<i>&\",1"));
    QCOMPARE(lines.at(3), QStringLiteral("￥-0.30,{x}\\y,3"));
}

void TestGridExporter::html()
{
    Fixture f;
    const QString path = m_dir.filePath(QStringLiteral("a.htm"));
    QVERIFY(GridExporter::write(path, 3, f.model, f.columns, true));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // Only the amount column is marked numeric, so it alone is aligned right; the quantity is not,
    // though it holds numbers.
    QVERIFY(html.contains(QStringLiteral("<th align=\"right\">金额</th><th>品名</th><th>数量</th>")));
    QVERIFY(html.contains(QStringLiteral("<td>a,&quot;b&quot;\t&lt;i&gt;&amp;</td>")));
    QVERIFY(!html.contains(QStringLiteral("<i>")));
    QVERIFY(html.contains(QStringLiteral("<tfoot>\n<tr><td align=\"right\">￥12.00</td><td>合计</td><td>3</td></tr>")));
    // One title row, three data rows and one footer row.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 5);
}

void TestGridExporter::rtf()
{
    Fixture f;
    const QString path = m_dir.filePath(QStringLiteral("a.rtf"));
    QVERIFY(GridExporter::write(path, 4, f.model, f.columns, true));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
    QVERIFY(rtf.contains("{\\fonttbl"));
    // Pure ASCII; braces balance once escaped ones are left out.
    for (char ch : rtf)
        QVERIFY(uchar(ch) < 0x80);
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        // A backslash takes the next character with it, so "\{" does not count as a brace; a
        // control word such as \row merely loses its first letter here.
        if (rtf.at(i) == '\\') {
            ++i;
            continue;
        }
        if (rtf.at(i) == '{')
            ++depth;
        else if (rtf.at(i) == '}')
            QVERIFY(--depth >= 0);
    }
    QCOMPARE(depth, 0);
    QVERIFY(rtf.trimmed().endsWith('}'));
    QCOMPARE(rtf.count("\\row"), 5);
    QCOMPARE(rtf.count("\\cellx"), 3 * 5);
    // 宫 is U+5BAB = 23467; 合 U+5408 = 21512. Escaped control characters stay text.
    QVERIFY(rtf.contains("\\u23467?"));
    QVERIFY(rtf.contains("\\u21512?"));
    QVERIFY(rtf.contains("\\{x\\}\\\\y"));
    // A character above U+7FFF goes as a negative number.
    QVERIFY(rtf.contains(QStringLiteral("\\u%1?").arg(qint16(0xFFE5)).toLatin1())); // ￥
}

void TestGridExporter::xlsx()
{
    Fixture f;
    // write keeps the path as given and does not complete the ending; a caller who wants ".xlsx"
    // has to ask targetFileName first.
    const QString path = m_dir.filePath(QStringLiteral("a.xls"));
    QString error;
    QVERIFY2(GridExporter::write(path, 5, f.model, f.columns, true, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // These four bytes open a ZIP archive. The check stands before the skip, so it also runs where
    // unzip is missing.
    QVERIFY(file.read(4) == QByteArray("PK\x03\x04", 4));
    file.close();
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");

    const QString sheet = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString shared = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    QVERIFY(!sheet.isEmpty());
    QVERIFY(!shared.isEmpty());
    QVERIFY(!unzipEntry(path, QStringLiteral("\\[Content_Types].xml") /* unzip patterns: [ is special */).isEmpty());

    // Shared strings in order of first use, then the cells that refer to them.
    QStringList strings;
    const QRegularExpression si(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"));
    // The order of the list must be kept, since cells refer to a string by its position in it.
    for (auto it = si.globalMatch(shared); it.hasNext();)
        strings << xmlText(it.next().captured(1));
    QMap<QString, QString> cells; // "B2" -> value as text
    const QRegularExpression c(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(?:<v>([^<]*)</v>)?</c>"));
    for (auto it = c.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        // A cell marked t="s" holds an index, not its text: a value of 0 stands for the first
        // shared string. Other cells hold the value itself. An index past the end gives an empty
        // string, which then fails the comparison.
        const bool isString = m.captured(2).contains(QStringLiteral("t=\"s\""));
        cells[m.captured(1)] = isString ? strings.value(m.captured(3).toInt()) : m.captured(3);
    }
    QCOMPARE(cells.value("A1"), QStringLiteral("金额"));
    QCOMPARE(cells.value("B1"), QStringLiteral("品名"));
    QCOMPARE(cells.value("A2"), QStringLiteral("12.1"));   // a number, not text
    QCOMPARE(cells.value("A4"), QStringLiteral("-0.3"));
    QCOMPARE(cells.value("B2"), QStringLiteral("宫保鸡丁"));
    QCOMPARE(cells.value("B3"), QStringLiteral("a,\"b\"\t<i>&"));
    QCOMPARE(cells.value("C3"), QStringLiteral("1"));
    // This is the footer's value; its text would have been "￥12.00".
    QCOMPARE(cells.value("A5"), QStringLiteral("12"));
    QCOMPARE(cells.value("B5"), QStringLiteral("合计"));
    QCOMPARE(cells.value("C5"), QStringLiteral("3"));
    QVERIFY(!cells.contains("A6"));
}

void TestGridExporter::unwritablePathFails()
{
    Fixture f;
    for (int kind = 1; kind <= 5; ++kind) {
        QString error;
        // write does not create missing folders, so every kind has to fail here, and each must
        // also give the caller a message to show.
        QVERIFY(!GridExporter::write(m_dir.filePath(QStringLiteral("no/such/folder/x")), kind, f.model, f.columns,
                                     true, &error));
        QVERIFY(!error.isEmpty());
    }
}

ZQ_TEST_MAIN(TestGridExporter)
#include "tst_gridexporter.moc"
