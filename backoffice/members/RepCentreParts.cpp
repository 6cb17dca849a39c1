/*
 * Builds the pieces that report windows share: a chart page around a ReportChart, a filtering and
 * sorting proxy, a period bar, and grid steps for layout, printing and export. The chart page
 * turns stored layout rows into axis choices and hands them, with the model, to the chart. The
 * layout steps work on two connections of DM: ConDit holds the station's layouts, and DBCon is the
 * source for a key the station lacks. Printing goes from the grid's export columns to a template,
 * adds the rows from the model and ends in the preview.
 */
#include "RepCentreParts.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "GridLayoutStore.h"
#include "GridLayouts.h"
#include "GridReport.h"
#include "PrintHelpers.h"
#include "Report.h"

#include <QAbstractItemModel>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zq::members {

// ----------------------------------------------------------------- chart page

RepChartPage::RepChartPage(QWidget *parent) : QWidget(parent)
{
    rgChartType = new QGroupBox(QStringLiteral("图形类型"), this);
    rgChartType->setObjectName(QStringLiteral("rgChartType"));
    auto *rl = new QHBoxLayout(rgChartType);
    rbBar = new QRadioButton(QStringLiteral("柱型图"), rgChartType);
    rbLine = new QRadioButton(QStringLiteral("线型图"), rgChartType);
    rbPie = new QRadioButton(QStringLiteral("饼型图"), rgChartType);
    // Checked before the toggled handlers are connected, because the handler uses chart, which is
    // not created until after the loop.
    rbBar->setChecked(true);
    for (QRadioButton *b : {rbBar, rbLine, rbPie}) {
        rl->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice toggles two buttons, one off and one on; reacting to the one
            // going on redraws the chart once.
            if (on)
                chart->setKind(chartType() == 1 ? ReportChart::Kind::Line
                                                : (chartType() == 2 ? ReportChart::Kind::Pie : ReportChart::Kind::VerticalBar));
        });
    }
    chart = new ReportChart(this);
    cbX = chart->cbX;
    cbY = chart->cbY;
    chartView = chart->chartView;
    auto *v = new QVBoxLayout(this);
    v->addWidget(rgChartType);
    v->addWidget(chart, 1);
}

void RepChartPage::FillChartFieldLists(zq::Db &db, const QString &key, QAbstractItemModel *model)
{
    // Both lists stay empty when the key is empty or the load fails, and setEntries then leaves a
    // blank chart.
    QList<ReportChart::Entry> x, y;
    if (!key.isEmpty()) {
        QList<zq::widgets::GridLayoutRow> rows;
        zq::widgets::GridLayoutStore store(db);
        if (store.load(key, &rows)) {
            for (const auto &r : std::as_const(rows)) {
                if (!r.isSet)
                    continue;
                // A row without a caption is offered under its field name, so the list has no
                // blank entry for it.
                const QString caption = r.caption.isEmpty() ? r.field : r.caption;
                if (r.dataType == 1 || r.dataType == 3)
                    x << ReportChart::Entry{caption, r.field};
                else if (r.dataType == 2)
                    y << ReportChart::Entry{caption, r.field};
            }
        }
    }
    // The model goes in first: setEntries ends by drawing, and by then it must find the new rows.
    chart->setModel(model);
    // Both lists start on their first entries, so the chart shows at once.
    chart->setEntries(x, y);
}

int RepChartPage::chartType() const
{
    return rbLine->isChecked() ? 1 : (rbPie->isChecked() ? 2 : 0);
}

void RepChartPage::redraw()
{
    chart->refresh();
}

int RepChartPage::pointCount() const
{
    // Zero when the chart has no model or either chosen field is not a column of it.
    return int(chart->values().size());
}

// ----------------------------------------------------------------- row filter

void RowFilterProxy::setPredicate(std::function<bool(int sourceRow)> keep)
{
    // The predicate is stored before the filter is invalidated, since that makes the proxy ask
    // filterAcceptsRow again. When something the predicate reads has changed, set it again to have
    // the rows tested anew.
    m_keep = std::move(keep);
    invalidateFilter();
}

bool RowFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // The row number is that of the source model, not the position in the sorted proxy. The parent
    // index is ignored, so the predicate suits flat tables.
    return !m_keep || m_keep(sourceRow);
}

bool RowFilterProxy::lessThan(const QModelIndex &a, const QModelIndex &b) const
{
    // Numbers sort as numbers, texts as texts.
    const QVariant va = a.data(Qt::EditRole), vb = b.data(Qt::EditRole);
    // Both cells must be numbers for this: 9 then sorts before 10, where the text comparison below
    // would put "10" first. A number beside a text is compared as text.
    if (zq::widgets::isNumberType(va) && zq::widgets::isNumberType(vb))
        return va.toDouble() < vb.toDouble();
    return QString::compare(va.toString(), vb.toString(), Qt::CaseInsensitive) < 0;
}

// ----------------------------------------------------------------- period bar

void PeriodBar::build(QWidget *parent)
{
    // The other methods dereference these controls, so build must run before them.
    bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("pnlPeriod"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("期间"), bar));
    dtpBegin = new QDateEdit(bar);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    tmBegin = new QTimeEdit(QTime(0, 0), bar);
    tmBegin->setObjectName(QStringLiteral("tmBegin"));
    dtpEnd = new QDateEdit(bar);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    // The default end is the last second of the day, so a period that includes its end covers the
    // whole closing day.
    tmEnd = new QTimeEdit(QTime(23, 59, 59), bar);
    tmEnd->setObjectName(QStringLiteral("tmEnd"));
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : {tmBegin, tmEnd})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    h->addWidget(dtpBegin);
    h->addWidget(tmBegin);
    h->addWidget(new QLabel(QStringLiteral("到"), bar));
    h->addWidget(dtpEnd);
    h->addWidget(tmEnd);
    btnRefresh = new QPushButton(QStringLiteral("刷新(F&5)"), bar);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    // In a dialog, Enter would otherwise press this button as an auto-default one.
    btnRefresh->setAutoDefault(false);
    h->addWidget(btnRefresh);
    h->addStretch(1);
    // The accounting month of the options.
    if (zq::core::golPub && zq::core::golPub->BeginDate.isValid() && zq::core::golPub->EndDate.isValid()) {
        dtpBegin->setDate(zq::core::golPub->BeginDate);
        dtpEnd->setDate(zq::core::golPub->EndDate);
    } else {
        // Without two valid option dates the bar starts on the current calendar month; in a
        // leap-year February that is the 1st to the 29th.
        const QDate today = QDate::currentDate();
        dtpBegin->setDate(QDate(today.year(), today.month(), 1));
        dtpEnd->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    }
}

void PeriodBar::addWidget(QWidget *w)
{
    // The cast relies on build having given the bar a QHBoxLayout.
    auto *h = static_cast<QHBoxLayout *>(bar->layout());
    // The last two layout items are the refresh button and the stretch. With the eight items from
    // build the new widget goes in at index 6, right after the end time, and later additions
    // follow it in call order.
    h->insertWidget(h->count() - 2, w);
}

QDateTime PeriodBar::begin() const
{
    return QDateTime(dtpBegin->date(), tmBegin->time());
}

QDateTime PeriodBar::end() const
{
    return QDateTime(dtpEnd->date(), tmEnd->time());
}

QString PeriodBar::headerDates(bool withTimes) const
{
    const QString d1 = dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString d2 = dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!withTimes)
        return QStringLiteral("日期：%1 至 %2").arg(d1, d2);
    return QStringLiteral("日期：%1%2 至 %3%4")
        .arg(d1, tmBegin->time().toString(QStringLiteral("HH:mm:ss")), d2, tmEnd->time().toString(QStringLiteral("HH:mm:ss")));
}

// ----------------------------------------------------------------- shared steps

namespace repui {

// Left empty in normal use; exportGrid checks it on each call, so it can be set or cleared at any
// time.
std::function<QString(QWidget *parent, int kind)> exportFileName;

void applyLayout(zq::widgets::DataGrid &grid, const QString &key)
{
    using zq::core::DM;
    if (key.isEmpty() || !DM || !DM->ConDit.isOpen())
        return;
    // A station without the key takes the database's captions first, so the
    // columns show them in this same opening.
    QList<zq::widgets::GridLayoutRow> local;
    zq::widgets::GridLayoutStore store(DM->ConDit);
    // The copy needs a load that succeeded and found nothing. A failed read is not taken for a
    // missing key, so it does not start a copy over the station's rows.
    if (store.load(key, &local) && local.isEmpty() && DM->DBCon.isOpen())
        zq::core::GridLayouts::CopyGridLayout(DM->DBCon, DM->ConDit, true, key);
    zq::core::GridLayouts::ApplyGridLayout(DM->ConDit, grid, key);
}

void saveLayout(zq::widgets::DataGrid &grid, const QString &key)
{
    using zq::core::DM;
    // A grid without a model or columns is skipped, so a window that got no result writes nothing
    // under its key.
    if (!key.isEmpty() && DM && DM->ConDit.isOpen() && grid.model() && grid.model()->columnCount() > 0)
        zq::core::GridLayouts::SaveGridLayout(DM->ConDit, grid, key);
}

void columnDialog(zq::widgets::DataGrid &grid, const QString &key, QWidget *parent)
{
    using zq::core::DM;
    if (key.isEmpty() || !DM)
        return;
    // Without the options object the user counts as an ordinary one.
    const bool admin = zq::core::golPub && zq::core::golPub->IsAdmin;
    if (zq::core::GridLayouts::ShowGridColumnDialog(DM->ConDit, key, admin, parent))
        zq::core::GridLayouts::ApplyGridLayout(DM->ConDit, grid, key);
}

void printGrid(zq::widgets::DataGrid &grid, const QString &title, const QString &header, QWidget *parent)
{
    // Describes the columns first, builds the template from them, then adjusts its bands and
    // attaches the rows. The order matters because the header line and page footer are edits to
    // bands that makeGridReport has produced.
    QAbstractItemModel *model = grid.model();
    if (!model)
        return;
    zq::printing::GridDescription d;
    d.title = title;
    // The same name is passed to setDataSet below and ties the template to its rows.
    d.dataSet = QStringLiteral("RMDSGrid");
    // A numbering column first.
    zq::printing::GridColumn no;
    no.field = QStringLiteral("No");
    no.caption = QStringLiteral("No");
    no.width = 36;
    no.align = Qt::AlignRight;
    d.columns << no;
    for (const zq::widgets::ExportColumn &ec : grid.exportColumns()) {
        zq::printing::GridColumn c;
        // The field is the model's header text rather than the caption, since the data set below
        // is built from the model itself; the caption is just the printed heading.
        c.field = model->headerData(ec.column, Qt::Horizontal, Qt::DisplayRole).toString();
        c.caption = ec.caption;
        c.width = ec.width;
        if (ec.numeric || ec.format != zq::widgets::ColumnFormat::Plain)
            c.align = Qt::AlignRight;
        // A column with a format other than Plain prints with two decimals, so 12.5 comes out as
        // 12.50.
        if (ec.format != zq::widgets::ColumnFormat::Plain)
            c.mask = QStringLiteral("0.00");
        // The footer is printed as the text the grid supplied; it is not summed again from the
        // rows.
        if (!ec.footer.isEmpty()) {
            c.footer = zq::printing::GridColumn::Footer::Text;
            c.footerText = ec.footer;
        }
        d.columns << c;
    }
    zq::printing::ReportTemplate t = zq::printing::makeGridReport(d);
    // The period and filter lines under the title; the printing time at the foot.
    for (zq::printing::Band &b : t.bands) {
        if (b.type == zq::printing::BandType::Title && !b.objects.isEmpty()) {
            // A copy of the title object, so the new line inherits its remaining settings and
            // stays valid when the list grows on appending.
            zq::printing::ReportObject line = b.objects.first();
            // The line starts at the old bottom of the band. With a height of 20 it sits at 20 to
            // 32, and the band grows to 33, which keeps one unit free below it.
            line.rect = QRectF(0, b.height, line.rect.width(), 12);
            line.text = header;
            line.fontSize = d.fontSize;
            line.bold = false;
            line.align = Qt::AlignLeft | Qt::AlignTop;
            b.objects << line;
            b.height += 13;
        } else if (b.type == zq::printing::BandType::PageFooter && !b.objects.isEmpty()) {
            b.objects.first().text =
                QStringLiteral("打印时间：%1          第[PAGE#]页/共[TOTALPAGES]页")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            b.objects.first().align = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
    zq::printing::Report report;
    report.setReportTemplate(t);
    // A model may load its rows in portions; without this loop the print would stop at the rows
    // loaded so far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    zq::printing::DataSet rows = zq::printing::DataSet::fromModel(*model);
    // The numbering column is not in the model, so it is added to the copied rows and filled from
    // 1.
    rows.addColumn(QStringLiteral("No"));
    for (int r = 0; r < model->rowCount(); ++r)
        rows.setValue(r, QStringLiteral("No"), r + 1);
    report.setDataSet(d.dataSet, rows);
    zq::core::PrintOutput::current().preview(report, title, parent);
}

bool exportGrid(zq::widgets::DataGrid &grid, int kind, QWidget *parent)
{
    // Without the hook the overload taking a parent is used. With it, an empty name means no
    // choice was made: nothing is exported and the result is false.
    if (!exportFileName)
        return zq::core::GridLayouts::ExportGridToFile(grid, kind, parent);
    const QString file = exportFileName(parent, kind);
    return !file.isEmpty() && zq::core::GridLayouts::ExportGridToFile(grid, kind, file);
}

} // namespace repui

} // namespace zq::members

#include "moc_RepCentreParts.cpp"
