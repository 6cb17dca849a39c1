/*
 * Drives a DataGrid over small in-memory models and compares its footers, titles, widths, order
 * and focus with values worked out by hand or read straight from the model. fill() names the
 * model's columns, row() builds a layout row, and applyLayout() brings the two together by field
 * name. Each test builds its own model and grid, the model first, so that the grid is destroyed
 * before the model it shows. The tests on alignment and on keys also show the grid, since they
 * need real geometry or focus.
 */
#include "ZqTest.h"

#include "DataGrid.h"
#include "ItemModels.h"
#include "ItemTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>


using namespace zq::widgets;

// Lets a layout row travel through QTest::addColumn and QFETCH as a QVariant. The macro has to
// stand outside any namespace and ahead of those uses.
Q_DECLARE_METATYPE(zq::widgets::GridLayoutRow)

namespace {

// A model with named columns: the header text is the field name.
void fill(QStandardItemModel &m, const QStringList &fields, const QList<QVariantList> &rows)
{
    // clear() takes the columns and headers away with the rows and sends a model reset, so the
    // columns are set up again before rows are added. The "model reset" case relies on that
    // signal.
    m.clear();
    m.setColumnCount(int(fields.size()));
    m.setHorizontalHeaderLabels(fields);
    zqtest::appendRows(m, rows);
}

// Counts how often the summed column is read.
class CountingModel : public ItemTableModel {
public:
    // Mutable because data() is const.
    mutable qint64 reads = 0;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Counts reads under EditRole alone. plainSum() reads under the default display role, so
        // checking the result does not add to the count.
        if (index.column() == 1 && role == Qt::EditRole)
            ++reads;
        return ItemTableModel::data(index, role);
    }
};

// The sum of column 1 read straight from the model.
QString plainSum(const QAbstractItemModel &m)
{
    // Gives the tests a second way to the sum that does not involve the grid. Text that does not
    // parse counts as zero, which agrees with a footer that skips such cells.
    zq::Money sum;
    for (int r = 0; r < m.rowCount(); ++r)
        sum += zq::Money::parse(m.index(r, 1).data().toString()).value_or(zq::Money());
    return sum.toPlainString();
}

// Leaves the other members at their defaults: shown, 80 wide, a tab stop, no caption and no
// footer. A test then sets just what it is about.
GridLayoutRow row(const QString &field, int order)
{
    GridLayoutRow r;
    r.tableName = QStringLiteral("FrmTest");
    r.field = field;
    r.order = order;
    return r;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data runs before its partner
// and supplies the rows that the partner fetches one at a time.
class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void footerSumIsExact_data();
    void footerSumIsExact();
    void footerFollowsModelChanges();
    void footerStaysAlignedWithColumns();
    void footerUpdatesByDifference_data();
    void footerUpdatesByDifference();
    void footerOfALargeFillIsComputedOnce_data();
    void footerOfALargeFillIsComputedOnce();
    void applyLayoutRules_data();
    void applyLayoutRules();
    void applyLayoutOrderWidthAndVisibility();
    void seedAndCurrentPositions();
    void tabSkipsColumnsWithoutCursorAndReadOnlyRefusesEditor();
    void exportColumnsFollowTheGrid();
    void dateColumnsShowWhole();
};

void TestDataGrid::footerSumIsExact_data()
{
    // "footer" is the text after the column's format, "exact" the plain sum behind it; the ledger
    // case has 8.70 and 8.7 for the same amount.
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("exact");

    // Each of these sums comes out wrong in double arithmetic.
    QVariantList tenths;
    for (int i = 0; i < 10; ++i)
        tenths << 0.1;
    QTest::newRow("ten doubles 0.1") << tenths << int(ColumnFormat::Plain) << "1" << "1";
    QTest::newRow("0.1 + 0.2 as text") << QVariantList{"0.1", "0.2"} << int(ColumnFormat::Plain) << "0.3" << "0.3";
    QTest::newRow("NUMERIC text, money format")
        << QVariantList{"1.0050", "2.3350", "0.0100"} << int(ColumnFormat::Money) << "￥3.35" << "3.35";
    // The large values cancel out and must leave 0.0001. Near 1e14 neighbouring doubles lie about
    // 0.016 apart, so a double total would lose the small value.
    QTest::newRow("large and small") << QVariantList{1e15 / 10, 0.0001, -1e15 / 10} << int(ColumnFormat::Plain)
                                     << "0.0001" << "0.0001";
    // The null, the empty string and "abc" add nothing, leaving 4.35 + 4.35 = 8.70.
    QTest::newRow("empty and text skipped") << QVariantList{QVariant(), "", "abc", 4.35, 4.35}
                                            << int(ColumnFormat::Ledger) << "8.70" << "8.7";
}

void TestDataGrid::footerSumIsExact()
{
    QFETCH(QVariantList, values);
    QFETCH(int, format);
    QFETCH(QString, footer);
    QFETCH(QString, exact);

    QStandardItemModel m;
    QList<QVariantList> rows;
    for (const QVariant &v : values)
        rows << QVariantList{QStringLiteral("x"), v};
    fill(m, {"Name", "Amount"}, rows);
    DataGrid g;
    g.setModel(&m);
    g.setColumnFormat(1, ColumnFormat(format));
    g.setFooterKind(1, FooterKind::Sum);
    g.setFooterKind(0, FooterKind::Label);

    // Checks the amount at three stages: the exact sum, the formatted text, and the text the
    // footer's own model hands to its view.
    QCOMPARE(g.footerSum(1).toPlainString(), exact);
    QCOMPARE(g.footerText(1), footer);
    QCOMPARE(g.footerText(0), QStringLiteral("合计"));
    QCOMPARE(g.footerView()->model()->index(0, 1).data().toString(), footer);
}

void TestDataGrid::footerFollowsModelChanges()
{
    QStandardItemModel m;
    fill(m, {"Name", "Amount"}, {{"a", "1.10"}, {"b", "2.20"}});
    DataGrid g;
    g.setModel(&m);
    // No footer exists until some column asks for one.
    QVERIFY(!g.hasFooter());
    g.setFooterKind(0, FooterKind::Count);
    g.setFooterKind(1, FooterKind::Sum);
    QVERIFY(g.hasFooter());
    QCOMPARE(g.footerText(0), QStringLiteral("2"));
    QCOMPARE(g.footerText(1), QStringLiteral("3.3"));

    m.appendRow({new QStandardItem("c"), new QStandardItem("0.05")});
    QCOMPARE(g.footerText(0), QStringLiteral("3"));
    QCOMPARE(g.footerText(1), QStringLiteral("3.35"));
    // Replaces 1.10 by -1.10, so the sum drops by 2.20: 3.35 becomes 1.15. A footer that merely
    // added the new value would show 2.25.
    m.setData(m.index(0, 1), QStringLiteral("-1.10"));
    QCOMPARE(g.footerText(1), QStringLiteral("1.15"));
    // Emptying the model must bring the footer to "0", not leave the last sum or a blank.
    m.removeRows(0, 3);
    QCOMPARE(g.footerText(0), QStringLiteral("0"));
    QCOMPARE(g.footerText(1), QStringLiteral("0"));
}

// Every kind of change keeps the footer equal to a sum over the model.
void TestDataGrid::footerUpdatesByDifference_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("count");
    // The start is 1.10 + 2.20 + 0.30 + 3.00 = 6.6 over four rows. Inserting 6.75 and a zero gives
    // 13.35 over six.
    QTest::newRow("rows inserted in the middle") << "insert" << "13.35" << "6";
    // Removing 2.20 and 0.30 leaves 4.10; raising the last row from 3.00 to 3.90 then gives 5.
    QTest::newRow("rows removed from the middle") << "remove" << "5" << "2";
    QTest::newRow("one cell edited") << "edit" << "7.15" << "4";
    QTest::newRow("a cell of another column edited") << "other" << "6.6" << "4";
    QTest::newRow("rows sorted") << "sort" << "6.6" << "4";
    QTest::newRow("model reset") << "reset" << "9" << "1";
}

void TestDataGrid::footerUpdatesByDifference()
{
    QFETCH(QString, change);
    QFETCH(QString, sum);
    QFETCH(QString, count);
    QStandardItemModel m;
    fill(m, {"Name", "Amount"}, {{"a", "1.10"}, {"b", "2.20"}, {"c", "0.30"}, {"d", "3.00"}});
    DataGrid g;
    g.setModel(&m);
    g.setFooterKind(0, FooterKind::Count);
    g.setFooterKind(1, FooterKind::Sum);
    QCOMPARE(g.footerText(1), QStringLiteral("6.6"));

    if (change == "insert") {
        // The second insertion lands above the first and starts with an empty amount. Setting that
        // cell to 0 goes from no number to a number without changing the sum.
        m.insertRow(2, {new QStandardItem("x"), new QStandardItem("6.75")});
        m.insertRow(1, {new QStandardItem("y"), new QStandardItem("")});
        m.setData(m.index(1, 1), QStringLiteral("0"));
    } else if (change == "remove") {
        m.removeRows(1, 2);
        // The next edit reads the right row's old value.
        m.setData(m.index(1, 1), QStringLiteral("3.90"));
    } else if (change == "edit") {
        m.setData(m.index(2, 1), QStringLiteral("0.85"));
    } else if (change == "other") {
        m.setData(m.index(2, 0), QStringLiteral("0.85"));
    } else if (change == "sort") {
        // Descending order puts 3.00 in row 0, so writing "3" there changes nothing. If the grid
        // still held the old row 0 value of 1.10, the difference would come out as 8.5 instead of
        // 6.6.
        m.sort(1, Qt::DescendingOrder);
        m.setData(m.index(0, 1), QStringLiteral("3"));
    } else if (change == "reset") {
        // The refill removes the columns as well, so the footer kinds are asked for again before
        // the sum is compared.
        fill(m, {"Name", "Amount"}, {{"z", "9"}});
        g.setFooterKind(0, FooterKind::Count);
        g.setFooterKind(1, FooterKind::Sum);
    }
    // Compares with the hand-worked figure and with a fresh sum over the model, so a mistake in
    // either one shows up.
    QCOMPARE(g.footerText(1), sum);
    QCOMPARE(g.footerText(1), plainSum(m));
    QCOMPARE(g.footerText(0), count);
}

// A window filling 3,000 rows one at a time or in one reset:
// the summed column is read a few times a row, never once per row per row.
void TestDataGrid::footerOfALargeFillIsComputedOnce_data()
{
    QTest::addColumn<QString>("fill");
    QTest::newRow("rows appended") << "rows";
    QTest::newRow("rows in one reset") << "reset";
}

void TestDataGrid::footerOfALargeFillIsComputedOnce()
{
    QFETCH(QString, fill);
    constexpr int rows = 3000;
    CountingModel m;
    // The fetched string hides the helper fill() inside this function, so the columns are set up
    // by hand. The footer is switched on before any row arrives, which makes the grid keep up
    // during the fill.
    m.setColumnCount(2);
    m.setHorizontalHeaderLabels({"Name", "Amount"});
    DataGrid g;
    g.setModel(&m);
    g.setFooterKind(1, FooterKind::Sum);
    QList<QList<QStandardItem *>> batch;
    for (int r = 0; r < rows; ++r) {
        // Amounts run from 0.25 to 6.25 and repeat after seven rows, so the sum depends on rows
        // being counted exactly once.
        const QString amount = QString::number(r % 7) + QStringLiteral(".25");
        QList<QStandardItem *> row{new QStandardItem(QString::number(r)), new QStandardItem(amount)};
        // Appending raises an insertion signal for each row; the other case collects the rows and
        // hands them over in one resetRows() call.
        if (fill == "rows")
            m.appendRow(row);
        else
            batch.append(row);
    }
    if (fill == "reset")
        m.resetRows(batch);
    // Allows 9,000 reads for 3,000 rows. Summing afresh after each appended row would take 3000 *
    // 3001 / 2, about 4.5 million. The check comes before plainSum() and prints the count when it
    // fails.
    QVERIFY2(m.reads <= 3 * rows, qPrintable(QString::number(m.reads)));
    QCOMPARE(g.footerText(1), plainSum(m));
}

void TestDataGrid::footerStaysAlignedWithColumns()
{
    QStandardItemModel m;
    QStringList fields;
    for (int c = 0; c < 12; ++c)
        fields << QStringLiteral("F%1").arg(c);
    QList<QVariantList> rows;
    for (int r = 0; r < 30; ++r) {
        QVariantList line;
        for (int c = 0; c < 12; ++c)
            line << r * c;
        rows << line;
    }
    fill(m, fields, rows);
    DataGrid g;
    // Twelve columns do not fit into 400 pixels, so there is something to scroll; the check for a
    // value above 0 further down depends on it.
    g.resize(400, 300);
    g.setModel(&m);
    for (int c = 0; c < 12; ++c)
        g.setFooterKind(c, FooterKind::Sum);
    g.show();
    // Geometry is settled once the window is exposed; comparing positions earlier could read sizes
    // from before the layout.
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    // Goes by model column, so it holds after columns are moved. Hidden columns need only be
    // hidden in both views, as their position and width mean nothing.
    auto aligned = [&g] {
        QTableView *f = g.footerView();
        for (int c = 0; c < g.columnCount(); ++c) {
            if (g.isColumnHidden(c) != f->isColumnHidden(c))
                return false;
            if (g.isColumnHidden(c))
                continue;
            if (g.columnViewportPosition(c) != f->columnViewportPosition(c) || g.columnWidth(c) != f->columnWidth(c))
                return false;
        }
        return true;
    };
    // The footer sits right under the cells, as wide as they are.
    QTableView *f = g.footerView();
    QVERIFY(f->isVisible());
    // QRect::bottom() is the last pixel row inside the rectangle, so the footer's first row is one
    // below it.
    QCOMPARE(f->geometry().top(), g.viewport()->geometry().bottom() + 1);
    QCOMPARE(f->width(), g.viewport()->width());
    QVERIFY(aligned());

    g.setColumnWidth(2, 150);
    QVERIFY(aligned());
    g.horizontalHeader()->moveSection(5, 0);
    QVERIFY(aligned());
    g.setColumnHidden(3, true);
    // Retries while events are processed, because the footer may catch up after the call returns.
    QTRY_VERIFY(aligned());
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QVERIFY(g.horizontalScrollBar()->value() > 0);
    QTRY_VERIFY(aligned());
    // In this mode the scroll value counts pixels instead of columns, so the footer has to follow
    // an offset such as 37 that need not fall on a column's edge.
    g.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    g.horizontalScrollBar()->setValue(37);
    QTRY_VERIFY(aligned());

    // Without footers the row goes away and the cells take the room back.
    const int before = g.viewport()->height();
    // Both heights are taken while the footer is still visible; afterwards the viewport must have
    // grown by exactly the footer's height.
    const int footerHeight = f->height();
    for (int c = 0; c < 12; ++c)
        g.setFooterKind(c, FooterKind::None);
    QTRY_VERIFY(!f->isVisible());
    QCOMPARE(g.viewport()->height(), before + footerHeight);
}

void TestDataGrid::applyLayoutRules_data()
{
    QTest::addColumn<GridLayoutRow>("layout");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("footer");
    QTest::addColumn<int>("format");

    // One row is changed step by step, and each newRow() stores a copy of its state at that point.
    // Flags therefore carry over: a case inserted or moved here changes the meaning of those after
    // it.
    GridLayoutRow r = row("Amount", 1);
    r.caption = "金额";
    QTest::newRow("caption") << r << "金额" << int(FooterKind::None) << int(ColumnFormat::Plain);
    r.customCaption = "实收";
    QTest::newRow("user caption wins") << r << "实收" << int(FooterKind::None) << int(ColumnFormat::Plain);
    r.customCaption.clear();
    r.isFoot = r.isSum = r.isCount = true;
    QTest::newRow("count over sum") << r << "金额" << int(FooterKind::Count) << int(ColumnFormat::Plain);
    r.isCount = false;
    r.isLabel = true;
    QTest::newRow("sum over label") << r << "金额" << int(FooterKind::Sum) << int(ColumnFormat::Plain);
    r.isSum = false;
    QTest::newRow("label") << r << "金额" << int(FooterKind::Label) << int(ColumnFormat::Plain);
    // isSum is on but isFoot is off, so no footer may appear.
    r.isFoot = false;
    r.isSum = true;
    QTest::newRow("no footer without isFoot") << r << "金额" << int(FooterKind::None) << int(ColumnFormat::Plain);
    r.isMoney = true;
    QTest::newRow("money") << r << "金额" << int(FooterKind::None) << int(ColumnFormat::Money);
    // isMoney is still on from the case before, which is what puts the two formats in competition.
    r.isGridMoney = true;
    QTest::newRow("ledger over money") << r << "金额" << int(FooterKind::None) << int(ColumnFormat::Ledger);
    GridLayoutRow seeded = row("amount", 1); // no caption, other case of letters
    QTest::newRow("seeded row keeps the form's title")
        << seeded << "Amount" << int(FooterKind::None) << int(ColumnFormat::Plain);
}

void TestDataGrid::applyLayoutRules()
{
    QFETCH(GridLayoutRow, layout);
    QFETCH(QString, title);
    QFETCH(int, footer);
    QFETCH(int, format);

    QStandardItemModel m;
    fill(m, {"Name", "Amount"}, {{"a", 1.5}});
    DataGrid g;
    g.setModel(&m);
    g.applyLayout({layout});
    QCOMPARE(g.columnTitle(1), title);
    // The layout's title lives in the grid; the model's header must still say "Amount", since that
    // is the field name layouts are matched by.
    QCOMPARE(g.horizontalHeader()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Amount"));
    QCOMPARE(int(g.footerKind(1)), footer);
    QCOMPARE(int(g.columnFormat(1)), format);
    // Column 0 has no layout row and keeps its title.
    QCOMPARE(g.columnTitle(0), QStringLiteral("Name"));
}

void TestDataGrid::applyLayoutOrderWidthAndVisibility()
{
    QStandardItemModel m;
    fill(m, {"A", "B", "C", "D"}, {{1, 2, 3, 4}});
    DataGrid g;
    g.setModel(&m);
    // D gets no layout row below, so this width must survive.
    g.setColumnWidth(3, 77);

    GridLayoutRow c = row("C", 0);
    c.width = 120;
    GridLayoutRow a = row("A", 1);
    a.width = 60;
    GridLayoutRow b = row("B", 2);
    b.isShow = false;
    b.width = 10;
    // Names a field the model lacks; it must be passed over without disturbing the other columns.
    GridLayoutRow ghost = row("NoSuchField", 3);
    g.applyLayout({b, ghost, a, c}); // any order: applied by isOrder

    // Arguments are model columns and results are places on screen: C (2) comes first, A (0)
    // second.
    QCOMPARE(g.columnPosition(2), 0);
    QCOMPARE(g.columnPosition(0), 1);
    QCOMPARE(g.columnWidth(2), 120);
    QCOMPARE(g.columnWidth(0), 60);
    QVERIFY(g.isColumnHidden(1));
    QVERIFY(!g.isColumnHidden(3));
    QCOMPARE(g.columnWidth(3), 77); // no row: the form's settings stay

    // Showing the hidden column again gives it its stored width.
    b.isShow = true;
    // Differs from the earlier 10, so the check proves that the new stored width is used and not
    // one remembered from before hiding.
    b.width = 90;
    g.applyLayout({a, b, c});
    QVERIFY(!g.isColumnHidden(1));
    QCOMPARE(g.columnWidth(1), 90);
    QCOMPARE(g.columnPosition(1), 2);
}

void TestDataGrid::seedAndCurrentPositions()
{
    QStandardItemModel m;
    fill(m, {"A", "B", "C"}, {{1, 2, 3}});
    DataGrid g;
    g.setModel(&m);
    g.setColumnWidth(0, 55);
    g.horizontalHeader()->moveSection(2, 0); // C A B

    const QList<GridLayoutRow> seeded = g.seedLayout(QStringLiteral("FrmX"));
    QCOMPARE(seeded.size(), 3);
    const QStringList fields{"C", "A", "B"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(seeded.at(i).field, fields.at(i));
        QCOMPARE(seeded.at(i).order, i);
        QCOMPARE(seeded.at(i).tableName, QStringLiteral("FrmX"));
        QVERIFY(seeded.at(i).caption.isEmpty());
        // A seeded row departs from the struct's default here: isSet is true in GridLayoutRow but
        // false in a seed.
        QVERIFY(!seeded.at(i).isSet);
        QVERIFY(seeded.at(i).isShow);
    }
    QCOMPARE(seeded.at(1).width, 55);

    // The user drags B to the front and widens A; a hidden column keeps its stored width.
    g.horizontalHeader()->moveSection(2, 0); // B C A
    g.setColumnWidth(0, 140);
    // Qt reports a hidden section's size as 0, so the width has to come from the stored row
    // instead of the header.
    g.setColumnHidden(2, true);
    QList<GridLayoutRow> stored = seeded;
    stored << row("Gone", 9);
    // A value the grid itself never had, so finding 33 later shows that it came from the stored
    // row.
    stored[0].width = 33; // C, hidden now
    const QList<GridLayoutRow> now = g.currentPositions(stored);
    QCOMPARE(now.size(), 3); // the row without a column is left out
    auto find = [&now](const QString &f) {
        return *std::find_if(now.begin(), now.end(), [&f](const GridLayoutRow &r) { return r.field == f; });
    };
    QCOMPARE(find("B").order, 0);
    // The hidden C still holds its place between B and A, so showing it again puts it back there.
    QCOMPARE(find("C").order, 1);
    QCOMPARE(find("A").order, 2);
    QCOMPARE(find("A").width, 140);
    QCOMPARE(find("C").width, 33);
}

void TestDataGrid::tabSkipsColumnsWithoutCursorAndReadOnlyRefusesEditor()
{
    QStandardItemModel m;
    fill(m, {"A", "B", "C", "D"}, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    DataGrid g;
    g.setModel(&m);
    GridLayoutRow a = row("A", 0), b = row("B", 1), c = row("C", 2), d = row("D", 3);
    b.isCursor = false;
    d.isShow = false;
    c.isReadOnly = true;
    g.applyLayout({a, b, c, d});
    g.show();
    g.activateWindow();
    // Key events and the focus checks need an active window, so the test waits for it before
    // setting the focus.
    QVERIFY(QTest::qWaitForWindowActive(&g));
    g.setFocus();
    g.setCurrentIndex(m.index(0, 0));

    QTest::keyClick(&g, Qt::Key_Tab);
    // B is passed over for lack of a tab stop, while C is reached although it is read-only.
    QCOMPARE(g.currentIndex(), m.index(0, 2));
    QTest::keyClick(&g, Qt::Key_Tab);
    QCOMPARE(g.currentIndex(), m.index(1, 0)); // next row; B and the hidden D skipped
    QTest::keyClick(&g, Qt::Key_Backtab);
    QCOMPARE(g.currentIndex(), m.index(0, 2));

    // F2 opens no editor on the read-only column, and one on another.
    QTest::keyClick(&g, Qt::Key_F2);
    // The current cell is in the read-only C, so the focus must still be on the grid itself.
    QCOMPARE(QApplication::focusWidget(), &g);
    g.setCurrentIndex(m.index(0, 0));
    QTest::keyClick(&g, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    // An open editor takes the focus and is a child of the viewport; the ancestor check rules out
    // some unrelated widget.
    QVERIFY(editor && editor != &g && g.viewport()->isAncestorOf(editor));
}

void TestDataGrid::exportColumnsFollowTheGrid()
{
    QStandardItemModel m;
    fill(m, {"Name", "Price", "Qty"}, {{"茶", "12.5000", 2}, {"饭", "3.3000", 1}});
    DataGrid g;
    g.setModel(&m);
    // On screen the order is Price, Qty, Name, with Qty hidden. The export must follow that order
    // and leave Qty out, which gives two columns.
    GridLayoutRow name = row("Name", 2), price = row("Price", 0), qty = row("Qty", 1);
    name.caption = "品名";
    name.isFoot = name.isLabel = true;
    price.caption = "单价";
    price.isMoney = price.isFoot = price.isSum = true;
    qty.isShow = false;
    g.applyLayout({name, price, qty});

    const QList<ExportColumn> cols = g.exportColumns();
    QCOMPARE(cols.size(), 2);
    // The export entry keeps the model's column number, 1 for Price, although it comes first.
    QCOMPARE(cols.at(0).column, 1);
    QCOMPARE(cols.at(0).caption, QStringLiteral("单价"));
    QCOMPARE(cols.at(0).footer, QStringLiteral("￥15.80"));
    // Raw units are ten-thousandths: 12.5000 + 3.3000 = 15.8000, which is 158000. The typed value
    // travels beside the formatted text.
    QCOMPARE(cols.at(0).footerValue.value<zq::Money>(), zq::Money::fromRaw(158000));
    QVERIFY(cols.at(0).numeric);
    QCOMPARE(cols.at(1).caption, QStringLiteral("品名"));
    QCOMPARE(cols.at(1).footer, QStringLiteral("合计"));
    QCOMPARE(g.cellText(0, 1), QStringLiteral("￥12.50"));
}

ZQ_TEST_MAIN(TestDataGrid)
// Dates and times show whole whether the model hands them over typed or, as
// SQLite does, as text; a layout's narrower width gives way; other columns keep theirs.
void TestDataGrid::dateColumnsShowWhole()
{
    QStandardItemModel m;
    const QDateTime when(QDate(2026, 12, 18), QTime(9, 30, 5));
    // The first two columns hold the same moment, once typed and once as text. Name holds long
    // text that is not a date, to show that length alone does not widen a column.
    fill(m, {"BDate", "XDate", "Name", "Day"},
         {{when, QStringLiteral("2026-12-18 09:30:05"), QStringLiteral("一二三四五六七八九十一二三四五"), QDate(2026, 12, 18)}});
    DataGrid g;
    // Set before the model arrives, so the columns start at 60, too narrow for a full date and
    // time.
    g.horizontalHeader()->setDefaultSectionSize(60);
    g.setModel(&m);
    const auto fits = [&g](int col) {
        // Strictly wider than the formatted text, which leaves some room around it.
        return g.columnWidth(col) > g.fontMetrics().horizontalAdvance(g.cellText(0, col));
    };
    QVERIFY(fits(0));
    QVERIFY(fits(1));
    QVERIFY(fits(3));
    QCOMPARE(g.columnWidth(2), 60);

    GridLayoutRow narrow = row("BDate", 0);
    narrow.width = 40;
    g.applyLayout({narrow});
    QVERIFY(fits(0));

    // A fill after the first showing widens too.
    fill(m, {"BDate", "XDate", "Name", "Day"}, {});
    // Narrows the columns while the model is empty, so the widening checked below can only come
    // from the rows appended next.
    for (int c = 0; c < 4; ++c)
        g.setColumnWidth(c, 50);
    zqtest::appendRows(m, {{when, QStringLiteral("2026-12-18 09:30:05"), QStringLiteral("x"), QDate(2026, 12, 18)}});
    QVERIFY(fits(0));
    QVERIFY(fits(1));
    QCOMPARE(g.columnWidth(2), 50);
}

#include "tst_datagrid.moc"
