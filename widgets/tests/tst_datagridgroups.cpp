// Grouping rows of the data grid by a column: group footers with sums and
// counts, the grand footer untouched, the header's sections kept.
#include "DataGrid.h"
#include "ZqTest.h"

#include <QHeaderView>
#include <QStandardItemModel>

using namespace zq;
using namespace zq::widgets;

namespace {

// The values go in under EditRole with the type they are given (number, text or null), so the
// tests can mix types in one column. appendRow hands the items to the model, which then owns them.
QList<QStandardItem *> row(const QVariant &room, const QVariant &total, const QString &bill)
{
    auto *a = new QStandardItem;
    a->setData(room, Qt::EditRole);
    auto *b = new QStandardItem;
    b->setData(total, Qt::EditRole);
    return {a, b, new QStandardItem(bill)};
}

} // namespace

class TestDataGridGroups : public QObject {
    Q_OBJECT

    QStandardItemModel *model(QObject *parent)
    {
        auto *m = new QStandardItemModel(0, 3, parent);
        m->setHorizontalHeaderLabels({QStringLiteral("Room"), QStringLiteral("Total"), QStringLiteral("BNo")});
        m->appendRow(row(QStringLiteral("A"), 10.5, QStringLiteral("T1")));
        m->appendRow(row(QStringLiteral("B"), 3, QStringLiteral("T2")));
        // This total is text while its neighbours are numbers, so the sum of A holds only if both
        // kinds are read: 10.5 + 4.25 = 14.75.
        m->appendRow(row(QStringLiteral("A"), QStringLiteral("4.25"), QStringLiteral("T3")));
        // A row without a room must not be lost: it forms a group of its own, with a null value.
        m->appendRow(row(QVariant(), 1, QStringLiteral("T4")));
        return m;
    }

private slots:
    void groupsEndInTheirFooters()
    {
        DataGrid grid;
        grid.setModel(model(&grid));
        grid.setFooterKind(1, FooterKind::Sum);
        grid.setFooterKind(2, FooterKind::Count);
        grid.setColumnFormat(1, ColumnFormat::Money);
        grid.setGroupColumn(0);

        QCOMPARE(grid.groupCount(), 3);
        QCOMPARE(grid.groupValue(0).toString(), QStringLiteral("A"));
        QVERIFY(grid.groupValue(2).isNull());
        QCOMPARE(grid.groupRowCount(0), 2);
        QCOMPARE(grid.groupSum(0, 1), Money::parse(u"14.75").value());
        QCOMPARE(grid.groupSum(1, 1), Money::fromInt(3));

        // Rows of a group together, each group closed by its footer row.
        QAbstractItemModel *shown = grid.model();
        // Four model rows and one footer for each of the three groups make 7.
        QCOMPARE(shown->rowCount(), 7);
        QList<int> rows;
        // sourceRow turns a shown row into the model's row and gives -1 for a group footer, which
        // has no row behind it.
        for (int r = 0; r < shown->rowCount(); ++r)
            rows << grid.sourceRow(r);
        QCOMPARE(rows, (QList<int>{0, 2, -1, 1, -1, 3, -1}));
        QCOMPARE(shown->index(2, 0).data().toString(), QStringLiteral("A 小计"));
        QCOMPARE(formatCell(shown->index(2, 1).data(), ColumnFormat::Money), QStringLiteral("￥14.75"));
        QCOMPARE(shown->index(2, 2).data().toInt(), 2);

        // The grand footer still covers the model's rows only.
        QCOMPARE(grid.footerText(1), QStringLiteral("￥18.75"));
        QCOMPARE(grid.footerText(2), QStringLiteral("4"));
        // cellText counts in the model's rows, not the shown ones: row 1 is T2, though the second
        // row on the screen is model row 2 with T3.
        QCOMPARE(grid.cellText(1, 2), QStringLiteral("T2"));
    }

    void sectionsSurviveGroupingAndChangesRegroup()
    {
        DataGrid grid;
        auto *m = model(&grid);
        grid.setModel(m);
        // Width, hiding and position are set before the grouping, because grouping puts another
        // model behind the view and the header's state has to be carried across.
        grid.setColumnWidth(1, 133);
        grid.setColumnHidden(2, true);
        grid.moveColumnTo(1, 0);
        grid.setGroupColumn(0);
        QCOMPARE(grid.columnWidth(1), 133);
        QVERIFY(grid.isColumnHidden(2));
        QCOMPARE(grid.columnPosition(1), 0);

        // No regroup call follows: the grid has to take up the change by the time appendRow
        // returns. B grows to two rows, and 5 rows with 3 footers give 8.
        m->appendRow(row(QStringLiteral("B"), 2, QStringLiteral("T5")));
        QCOMPARE(grid.groupRowCount(1), 2);
        QCOMPARE(grid.model()->rowCount(), 8);

        // A group column of -1 ends the grouping, and the grid shows the caller's own model again.
        grid.setGroupColumn(-1);
        QCOMPARE(grid.model(), static_cast<QAbstractItemModel *>(m));
        QCOMPARE(grid.columnWidth(1), 133);
        QVERIFY(grid.isColumnHidden(2));

        // A reset of the model (a new result) ends the grouping.
        grid.setGroupColumn(0);
        m->clear();
        QCOMPARE(grid.groupColumn(), -1);
        QCOMPARE(grid.model(), static_cast<QAbstractItemModel *>(m));
    }
};

ZQ_TEST_MAIN(TestDataGridGroups)
#include "tst_datagridgroups.moc"
