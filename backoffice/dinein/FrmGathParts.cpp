/*
 * Builds the labels, models, grids and button panels of the checkout window and puts row data into
 * them. A fill empties the model and rebuilds it from field names and value rows; showColumns then
 * finds columns by those names, so it has to run after the fill. Labels, grids, arrow buttons and
 * models get a Qt parent that deletes them, while the arrow layout is returned without one for the
 * caller to install.
 */
#include "FrmGathParts.h"

#include "DataGrid.h"
#include "Money.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

using zq::Money;
using zq::widgets::DataGrid;
using zq::widgets::FooterKind;

namespace zq::dinein::gathparts {

namespace {

// Amounts come back as exact text with four decimals; grids and reports show them plainly.
QVariant cellValue(const QVariant &v)
{
    // Matches only text with exactly four decimals: "12.5000" is reformatted, "12.50" or a code
    // such as "0012" passes unchanged.
    static const QRegularExpression fourDecimals(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    if (v.typeId() == QMetaType::QString && fourDecimals.match(v.toString()).hasMatch())
        return Money::fromDb(v).toPlainString();
    return v;
}

QList<QStandardItem *> rowItems(const QVariantList &values)
{
    // The items have no owner until the caller appends them to a model, which then deletes them.
    QList<QStandardItem *> row;
    for (const QVariant &v : values) {
        auto *item = new QStandardItem;
        item->setData(cellValue(v), Qt::DisplayRole);
        item->setEditable(false);
        row << item;
    }
    return row;
}

} // namespace

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QStandardItemModel *makeModel(QObject *parent, const QString &name)
{
    auto *m = new QStandardItemModel(parent);
    m->setObjectName(name);
    return m;
}

DataGrid *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(name);
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

QVBoxLayout *scrollArrows(QWidget *page, QScrollArea *area, const QString &prefix, QToolButton **up,
                          QToolButton **down)
{
    auto *arrows = new QVBoxLayout;
    for (const bool isUp : {true, false}) {
        auto *b = new QToolButton(page);
        b->setObjectName(prefix + (isUp ? QStringLiteral("Up") : QStringLiteral("Down")));
        b->setArrowType(isUp ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
        const int step = isUp ? -10 : 10;
        // With area as context the connection ends when the area is destroyed. The scroll bar
        // clamps the value to its range, so no end check is needed.
        QObject::connect(b, &QToolButton::clicked, area, [area, step] {
            QScrollBar *bar = area->verticalScrollBar();
            bar->setValue(bar->value() + step);
        });
        arrows->addWidget(b);
        *(isUp ? up : down) = b;
    }
    return arrows;
}

void placeButtons(QWidget *panel, const QList<QPushButton *> &buttons, int width, int height, int step,
                  int availableWidth)
{
    // At least one per row, even if the step is wider than the panel, which also keeps the
    // divisions below from dividing by zero. With 480 available and a step of 150 there are 3 per
    // row, so button 4 lands in column 1 of row 1.
    const int perRow = qMax(1, availableWidth / step);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *b = buttons.at(i);
        b->setParent(panel);
        b->setFixedSize(width, height);
        b->move((i % perRow) * step, (i / perRow) * (height + 4));
        // A child added to a parent already on screen stays hidden until it is shown.
        b->show();
    }
    // Rounds up: 7 buttons at 3 per row give (7 + 2) / 3 = 3 rows.
    const int rows = (buttons.size() + perRow - 1) / perRow;
    panel->setMinimumSize(perRow * step, qMax(1, rows * (height + 4)));
}

void fillModel(QStandardItemModel *m, const RowSet &rows)
{
    fillFixed(m, rows.fields, rows.rows);
}

void fillFixed(QStandardItemModel *m, const QStringList &names, const QList<QVariantList> &rows)
{
    // Clearing drops the headers and column count too, so both are set again. Views on the model
    // lose their current row; callers that want to keep it must note it first.
    m->clear();
    m->setColumnCount(names.size());
    m->setHorizontalHeaderLabels(names);
    for (const QVariantList &r : rows)
        m->appendRow(rowItems(r));
}

void showColumns(DataGrid *g, const QList<GridColumn> &cols)
{
    const int count = g->model() ? g->model()->columnCount() : 0;
    for (int c = 0; c < count; ++c)
        g->setColumnHidden(c, true);
    int position = 0;
    for (const GridColumn &col : cols) {
        const int c = g->columnForField(QLatin1String(col.field));
        // A field the model lacks is skipped without using up a position, so the columns shown
        // stay adjacent.
        if (c < 0)
            continue;
        g->setColumnHidden(c, false);
        g->setColumnTitle(c, QString::fromUtf8(col.title));
        g->setFooterKind(c, col.sum ? FooterKind::Sum : FooterKind::None);
        g->moveColumnTo(c, position++);
    }
    g->recalcFooter();
}

QString moneyText(const QVariant &v)
{
    return Money::fromDb(v).toString(2);
}

} // namespace zq::dinein::gathparts
