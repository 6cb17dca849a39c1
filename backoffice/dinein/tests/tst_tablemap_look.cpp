// The table-state look of the table map: colours, captions and popup commands,
// the grid shape and the legend percentages.
#include "TableMap.h"
#include "ZqTest.h"

#include <QFontMetrics>
#include <QTest>

using namespace zq::dinein;

// Checks the plain functions behind the table map by value, without building the map itself. Most
// slots read their cases from a _data slot of the same name.
class TestTableMapLook : public QObject {
    Q_OBJECT
private slots:
    // A button 70 px wide (the default) shows code and name whole: the title's
    // type shrinks rather than the name being cut to "A01 …".
    void titleFitsTheButton_data()
    {
        // The width is the room for the text in pixels; fullSize says whether the title keeps its
        // 12 point type.
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fullSize");
        QTest::newRow("code alone") << "A01" << 64 << true;
        QTest::newRow("code and name") << "A01 大厅一号" << 64 << false;
        // The same title as in the row before, so the width alone decides whether the type
        // shrinks.
        QTest::newRow("wide button") << "A01 大厅一号" << 200 << true;
        QTest::newRow("long name") << "V01 豪华包间" << 64 << false;
    }
    void titleFitsTheButton()
    {
        QFETCH(QString, title);
        QFETCH(int, width);
        QFETCH(bool, fullSize);
        const QFont f = tableTitleFont(QFont(), title, width);
        QVERIFY(f.bold());
        // Comparing two booleans checks both directions: a short title must stay at 12 points and
        // a long one must not. Below, 7 points is the lower limit, and the text must still fit at
        // the size chosen.
        QCOMPARE(f.pointSize() == 12, fullSize);
        QVERIFY(f.pointSize() >= 7);
        QVERIFY2(QFontMetrics(f).horizontalAdvance(title) <= width,
                 qPrintable(QString("%1 pt: %2 px").arg(f.pointSize()).arg(QFontMetrics(f).horizontalAdvance(title))));
    }
    void stateCommands_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<uint>("table");
        QTest::addColumn<uint>("seating");
        // The four commands a seating offers in all states but 2, which adds CmdClear, and 6,
        // which leaves nothing but CmdClear.
        const uint all4 = CmdOrder | CmdOpenBill | CmdNotifyKitchen | CmdCheckout;
        QTest::newRow("1 idle") << 1 << "空台" << uint(CmdOpenTable) << all4;
        QTest::newRow("2 opened") << 2 << "已开台" << uint(CmdOrder | CmdOpenBill | CmdClear) << (all4 | CmdClear);
        QTest::newRow("3 reserved") << 3 << "预订" << uint(CmdOpenTable | CmdCancelReserve) << all4;
        QTest::newRow("4 ordered") << 4 << "已点菜" << all4 << all4;
        QTest::newRow("5 served") << 5 << "菜上齐" << uint(CmdOrder | CmdOpenBill | CmdCheckout) << all4;
        QTest::newRow("6 checked out") << 6 << "已结账" << uint(CmdCheckout | CmdClear) << uint(CmdClear);
        QTest::newRow("7 banquet") << 7 << "开席" << uint(CmdOpenBill) << all4;
        QTest::newRow("8 bill requested") << 8 << "买单" << uint(CmdCheckout) << all4;
        // States outside 1 to 8 give no caption and no table commands, yet the seating keeps its
        // four and the colour must still be valid.
        QTest::newRow("0 unknown") << 0 << "" << 0u << all4;
        QTest::newRow("9 unknown") << 9 << "" << 0u << all4;
    }
    void stateCommands()
    {
        QFETCH(int, state);
        QFETCH(QString, caption);
        QFETCH(uint, table);
        QFETCH(uint, seating);
        const TableStateLook look = tableStateLook(state);
        QCOMPARE(look.caption, caption);
        QCOMPARE(uint(look.commands), table);
        QCOMPARE(uint(seatingCommands(state)), seating);
        QVERIFY(look.colour.isValid());
    }

    void coloursDistinct()
    {
        QSet<QRgb> seen;
        // The set drops equal colours, so it reaches 8 entries only if no two states share one.
        for (int s = 1; s <= 8; ++s)
            seen.insert(tableStateLook(s).colour.rgb());
        QCOMPARE(seen.size(), 8);
    }

    void storedColour()
    {
        // Windows colour values are 0x00BBGGRR.
        QCOMPARE(colourFromStored(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(colourFromStored(0xFF0000), QColor(0, 0, 255));
        // Three different channel values make a swapped pair show up. The stored form is 0x4DC80C:
        // blue 77, green 200, red 12. The round trip alone would pass if both functions swapped
        // red and blue; the two fixed values above rule that out.
        const QColor c(12, 200, 77);
        QCOMPARE(colourFromStored(colourToStored(c)), c);
    }

    void gridShape_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // 360 / 70 gives 5 whole columns with 10 px left over, and 13 tables in fives need a
        // third, partly filled row.
        QTest::newRow("13 at 5 columns") << 360 << 70 << 13 << 5 << 3;
        QTest::newRow("exact rows") << 350 << 70 << 10 << 5 << 2;
        // No column fits, so the rows are 0 as well, and the table count must not be divided by
        // the column count.
        QTest::newRow("narrower than a button") << 60 << 70 << 13 << 0 << 0;
        // The columns depend on the width alone and stay 5 without any table.
        QTest::newRow("no tables") << 350 << 70 << 0 << 5 << 0;
    }
    void gridShape()
    {
        QFETCH(int, width);
        QFETCH(int, button);
        QFETCH(int, tables);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const GridShape s = tableGridShape(width, button, tables);
        QCOMPARE(s.columns, columns);
        QCOMPARE(s.rows, rows);
    }

    void percent_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("all");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter") << 1 << 4 << "25%";
        // 2 of 3 is 66.67 and goes up to 67, while 1 of 3 is 33.33 and goes down to 33.
        QTest::newRow("rounded up") << 2 << 3 << "67%";
        QTest::newRow("rounded down") << 1 << 3 << "33%";
        QTest::newRow("all") << 13 << 13 << "100%";
        // A total of 0 must give "0%" instead of a division by zero.
        QTest::newRow("no tables") << 0 << 0 << "0%";
    }
    void percent()
    {
        QFETCH(int, count);
        QFETCH(int, all);
        QFETCH(QString, text);
        QCOMPARE(legendPercentText(count, all), text);
    }
};

ZQ_TEST_MAIN(TestTableMapLook)
#include "tst_tablemap_look.moc"
