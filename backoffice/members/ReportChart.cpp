/*
 * Draws one bar, pie or line series from two columns of a model. A choice in either list goes
 * through pick, which notes the field names, and on to refresh, which finds their columns, reads
 * the rows and builds the series. Changes in the model, a new kind and showing the widget lead to
 * refresh as well. The noted field names, not the lists, decide what is read, so code that
 * replaces the lists must go through setEntries.
 */
#include "ReportChart.h"

#include "GridFormat.h"

#include <QAbstractItemModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>

namespace zq::members {

ReportChart::ReportChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportChart"));
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    cbX = new QComboBox(this);
    cbX->setObjectName(QStringLiteral("cbX"));
    cbY = new QComboBox(this);
    cbY->setObjectName(QStringLiteral("cbY"));
    cbX->setMinimumWidth(140);
    cbY->setMinimumWidth(140);
    bar->addWidget(new QLabel(QStringLiteral("X轴"), this));
    bar->addWidget(cbX);
    bar->addWidget(new QLabel(QStringLiteral("Y轴"), this));
    bar->addWidget(cbY);
    bar->addStretch(1);
    top->addLayout(bar);
    chartView = new QChartView(this);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->chart()->legend()->hide();
    top->addWidget(chartView, 1);
    connect(cbX, &QComboBox::currentIndexChanged, this, [this] { pick(); });
    connect(cbY, &QComboBox::currentIndexChanged, this, [this] { pick(); });
}

void ReportChart::setModel(QAbstractItemModel *model)
{
    // The old model's connections go first, or a model no longer shown would go on triggering
    // redraws.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // Held as a QPointer, so a model destroyed elsewhere reads as null here and the next refresh
    // leaves the chart blank.
    m_model = model;
    if (model) {
        const auto again = [this] { refresh(); };
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, again)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, again)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, again)
                      << connect(model, &QAbstractItemModel::dataChanged, this, again);
    }
    refresh();
}

void ReportChart::setEntries(const QList<Entry> &x, const QList<Entry> &y)
{
    // Clearing and filling the lists would otherwise call pick for intermediate states; the single
    // call at the end replaces those.
    const QSignalBlocker bx(cbX), by(cbY);
    cbX->clear();
    cbY->clear();
    for (const Entry &e : x)
        cbX->addItem(e.caption, e.field);
    for (const Entry &e : y)
        cbY->addItem(e.caption, e.field);
    cbX->setCurrentIndex(cbX->count() > 0 ? 0 : -1);
    cbY->setCurrentIndex(cbY->count() > 0 ? 0 : -1);
    // pick keeps the old name when a list offers none. Without clearing, an empty list would leave
    // the previous report's field in use.
    m_labelField.clear();
    m_valueField.clear();
    pick();
}

void ReportChart::setKind(Kind kind)
{
    m_kind = kind;
    refresh();
}

// An entry without a field changes nothing.
void ReportChart::pick()
{
    const QString x = cbX->currentData().toString();
    const QString y = cbY->currentData().toString();
    if (!x.isEmpty())
        m_labelField = x;
    if (!y.isEmpty())
        m_valueField = y;
    // Redraws even if neither name changed, because setEntries counts on this to blank the chart
    // when its lists are empty.
    refresh();
}

int ReportChart::columnOf(const QString &field) const
{
    // Gives the first column whose header matches without regard to case, or -1, which refresh
    // takes as nothing to draw.
    if (!m_model || field.isEmpty())
        return -1;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->headerData(c, Qt::Horizontal, Qt::EditRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int ReportChart::seriesCount() const
{
    return int(chartView->chart()->series().size());
}

void ReportChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A sorted proxy reports its new order by layoutChanged, which setModel does not connect;
    // drawing on show picks that order up too.
    refresh();
}

void ReportChart::refresh()
{
    // The chart is emptied before anything is checked, so an early return leaves it blank instead
    // of showing old figures.
    QChart *chart = chartView->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes()) {
        // removeAllSeries deletes the series itself, but removeAxis hands the axis to the caller,
        // so it is deleted here. Without that, each redraw would leak its axes.
        chart->removeAxis(a);
        delete a;
    }
    m_labels.clear();
    m_values.clear();
    const int lc = columnOf(m_labelField);
    const int vc = columnOf(m_valueField);
    if (!m_model || lc < 0 || vc < 0)
        return;
    while (m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r) {
        m_labels << zq::widgets::formatCell(m_model->index(r, lc).data(Qt::EditRole), zq::widgets::ColumnFormat::Plain);
        const auto v = zq::widgets::cellMoney(m_model->index(r, vc).data(Qt::EditRole));
        // A cell that yields no amount counts as 0, which keeps labels and values at the same
        // length. The raw value becomes a double before the division, so decimals survive: raw
        // 125000 at a scale of 10000 gives 12.5.
        m_values << (v ? double(v->raw()) / zq::Money::Scale : 0.0);
    }
    const QString title = cbY->currentText();
    switch (m_kind) {
    case Kind::VerticalBar:
    case Kind::HorizontalBar: {
        auto *set = new QBarSet(title);
        for (double v : std::as_const(m_values))
            set->append(v);
        // The casts give both branches the common base type that the conditional needs.
        QAbstractBarSeries *series = m_kind == Kind::VerticalBar ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                                 : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries);
        series->append(set);
        chart->addSeries(series);
        auto *categories = new QBarCategoryAxis;
        categories->append(m_labels);
        auto *values = new QValueAxis;
        // The horizontal kind swaps the sides: categories at the left, values along the bottom.
        const Qt::Alignment catSide = m_kind == Kind::VerticalBar ? Qt::AlignBottom : Qt::AlignLeft;
        const Qt::Alignment valSide = m_kind == Kind::VerticalBar ? Qt::AlignLeft : Qt::AlignBottom;
        chart->addAxis(categories, catSide);
        chart->addAxis(values, valSide);
        // An axis can be attached only once both it and the series belong to the chart.
        series->attachAxis(categories);
        series->attachAxis(values);
        break;
    }
    case Kind::Pie: {
        auto *series = new QPieSeries;
        // A slice cannot be negative, so -20 is drawn as 0; m_values still holds -20.
        for (int i = 0; i < m_values.size(); ++i)
            series->append(m_labels.at(i), qMax(0.0, m_values.at(i)));
        // Up to 30 slices carry labels; from 31 on they are hidden to avoid a tangle.
        series->setLabelsVisible(m_values.size() <= 30);
        chart->addSeries(series);
        break;
    }
    case Kind::Line: {
        auto *series = new QLineSeries;
        // The x value is the row index, which is where the category axis places the label of the
        // same index.
        for (int i = 0; i < m_values.size(); ++i)
            series->append(i, m_values.at(i));
        chart->addSeries(series);
        auto *categories = new QBarCategoryAxis;
        categories->append(m_labels);
        auto *values = new QValueAxis;
        chart->addAxis(categories, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        series->attachAxis(categories);
        series->attachAxis(values);
        break;
    }
    }
}

} // namespace zq::members

#include "moc_ReportChart.cpp"
