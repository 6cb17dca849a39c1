/*
 * Runs a database-defined report and shows its rows in two grids and a chart that share one model,
 * m_result. The constructor builds the widgets; prepareReport then needs the opener's public
 * fields filled in, and loads the filters, the filter bar and the columns. A run turns the filter
 * controls into a Condition, passes it with the definition and period to the runner, and puts the
 * answer into m_result before the columns are laid out again. Column layouts come from the
 * station's own database first, then from the shared one, then from the result's fields. Closing
 * the window writes the column positions back once.
 */
#include "FrmRep.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "Db.h"
#include "FrmGath.h"
#include "FrmLanguageEdit.h"
#include "GridLayoutStore.h"
#include "GridLayouts.h"
#include "GridLook.h"
#include "GridReport.h"
#include "Messenger.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ReportChart.h"
#include "TranslateForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::reports;
using zq::widgets::DataGrid;
using zq::widgets::FooterKind;
using zq::widgets::GridLayoutRow;
using zq::widgets::GridLayoutStore;

namespace {

// Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair to a
// scope keeps that balance on early returns and exceptions too.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");


} // namespace

// A replaceable function, so a caller can supply the file name without a dialog. The suggested
// name takes its suffix from the exporter, which keeps it in step with the kind being written.
std::function<QString(QWidget *, int)> TFrmRep::exportFileName = [](QWidget *parent, int kind) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出"),
                                        QStringLiteral("file1.") + zq::widgets::GridExporter::extension(kind));
};

// Nothing is read from the report's definition here, because the opener fills the public fields
// only after construction. layoutDb may be null; the methods using it test that and whether it is
// open.
TFrmRep::TFrmRep(Db &db, Db *layoutDb, ReportRunner &runner, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_layoutDb(layoutDb), m_runner(runner)
{
    // A provisional name: prepareReport replaces it with FrmName, and CtrlF1Execute puts it back
    // for a moment while translating.
    setObjectName(QStringLiteral("FrmRep"));
    setWindowTitle(QStringLiteral("报表"));
    m_result = new ReportResultModel(this);
    m_result->setObjectName(QStringLiteral("Report"));

    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnFind = makeButton(this, QStringLiteral("btnFind"), QStringLiteral("查找"));
    btnFindContent = makeButton(this, QStringLiteral("btnFindContent"), QStringLiteral("按内容查询"));
    btnRefresh = makeButton(this, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnTime = makeButton(this, QStringLiteral("btnTime"), QStringLiteral("时段"));
    btnToggleFilter = makeButton(this, QStringLiteral("btnToggleFilter"), QStringLiteral("隐藏/显示查询栏"));
    btnColumns = makeButton(this, QStringLiteral("btnColumns"), QStringLiteral("列设置"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnExport = makeButton(this, QStringLiteral("btnExport"), QStringLiteral("导出"));
    btnVBar = makeButton(this, QStringLiteral("btnVBar"), QStringLiteral("竖型图"));
    btnHBar = makeButton(this, QStringLiteral("btnHBar"), QStringLiteral("横型图"));
    btnPie = makeButton(this, QStringLiteral("btnPie"), QStringLiteral("饼型图"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {btnFind, btnFindContent, btnRefresh, btnTime, btnToggleFilter, btnColumns, btnPrint,
                           btnExport, btnVBar, btnHBar, btnPie, btnClose})
        bar->addWidget(b);
    bar->addStretch(1);
    top->addLayout(bar);

    PMTime = new QMenu(btnTime);
    PMTime->setObjectName(QStringLiteral("PMTime"));
    const QStringList times{QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月"), QStringLiteral("本年"),
                            QStringLiteral("上一周"), QStringLiteral("上一月"), QStringLiteral("上一年")};
    // The position in the list is the tag given to setPeriodByTag, so 上一周 is tag 4. Reordering the
    // captions would make the entries pick other periods.
    for (int tag = 0; tag < times.size(); ++tag) {
        QAction *a = PMTime->addAction(times.at(tag), this, [this, tag] { setPeriodByTag(tag); });
        a->setObjectName(QStringLiteral("PMTime%1").arg(tag));
        a->setData(tag);
    }
    btnTime->setMenu(PMTime);

    PMExport = new QMenu(btnExport);
    PMExport->setObjectName(QStringLiteral("PMExport"));
    // The number is the export kind passed to exportClick and on to the exporter. It is
    // independent of the menu position, so entries can be moved as long as each keeps its number.
    const QList<QPair<QString, int>> kinds{{QStringLiteral("导出EXCEL"), 5}, {QStringLiteral("导出WORD"), 4},
                                           {QStringLiteral("导出网页"), 3}, {QStringLiteral("导出文本"), 1}};
    for (const auto &k : kinds) {
        QAction *a = PMExport->addAction(k.first, this, [this, kind = k.second] { exportClick(kind); });
        a->setObjectName(QStringLiteral("PMExport%1").arg(k.second));
    }
    btnExport->setMenu(PMExport);

    GBTime = new QGroupBox(QStringLiteral("*按时间段查询"), this);
    GBTime->setObjectName(QStringLiteral("GBTime"));
    auto *timeRow = new QHBoxLayout(GBTime);
    BeginDate = new QDateEdit(GBTime);
    BeginDate->setObjectName(QStringLiteral("BeginDate"));
    EndDate = new QDateEdit(GBTime);
    EndDate->setObjectName(QStringLiteral("EndDate"));
    Time1 = new QTimeEdit(QTime(0, 0, 0), GBTime);
    Time1->setObjectName(QStringLiteral("Time1"));
    Time2 = new QTimeEdit(QTime(23, 59, 59), GBTime);
    Time2->setObjectName(QStringLiteral("Time2"));
    for (QDateEdit *d : {BeginDate, EndDate}) {
        d->setDisplayFormat(kDateFormat);
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : {Time1, Time2})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    timeRow->addWidget(BeginDate);
    timeRow->addWidget(Time1);
    timeRow->addWidget(new QLabel(QStringLiteral("到"), GBTime));
    timeRow->addWidget(EndDate);
    timeRow->addWidget(Time2);
    timeRow->addStretch(1);
    top->addWidget(GBTime);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    top->addWidget(PageControl, 1);

    auto *dataPage = new QWidget(PageControl);
    dataPage->setObjectName(QStringLiteral("tsData"));
    auto *dataLayout = new QVBoxLayout(dataPage);
    Splitter = new QSplitter(Qt::Horizontal, dataPage);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    PFilter = new QWidget(Splitter);
    PFilter->setObjectName(QStringLiteral("PFilter"));
    auto *filterLayout = new QVBoxLayout(PFilter);
    GBFilter = new QGroupBox(QStringLiteral("内容查找列表"), PFilter);
    GBFilter->setObjectName(QStringLiteral("GBFilter"));
    // Passing the group box as parent installs the layout on it. BuildFilterBar fetches it again
    // with a static_cast to QGridLayout, so it must stay a grid layout.
    new QGridLayout(GBFilter);
    MemoFilter = new QPlainTextEdit(PFilter);
    MemoFilter->setObjectName(QStringLiteral("MemoFilter"));
    MemoFilter->setReadOnly(true);
    MemoFilter->setMaximumHeight(90);
    filterLayout->addWidget(GBFilter);
    filterLayout->addWidget(MemoFilter);
    filterLayout->addStretch(1);
    auto *gridSide = new QWidget(Splitter);
    auto *gridLayout = new QVBoxLayout(gridSide);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto *groupRow = new QHBoxLayout;
    cbGroup = new QComboBox(gridSide);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setMinimumWidth(140);
    groupRow->addWidget(new QLabel(QStringLiteral("分组"), gridSide));
    groupRow->addWidget(cbGroup);
    groupRow->addStretch(1);
    gridLayout->addLayout(groupRow);
    DBGrid = new DataGrid(gridSide);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    gridLayout->addWidget(DBGrid, 1);
    Splitter->addWidget(PFilter);
    Splitter->addWidget(gridSide);
    // Index 1 is the grid side, added after PFilter. It alone has a stretch factor, so extra width
    // goes to the data and not to the filters.
    Splitter->setStretchFactor(1, 1);
    dataLayout->addWidget(Splitter);
    PageControl->addTab(dataPage, QStringLiteral("数据内容"));

    Chart = new zq::members::ReportChart(PageControl);
    PageControl->addTab(Chart, QStringLiteral("图形内容"));

    Grid = new DataGrid(PageControl);
    Grid->setObjectName(QStringLiteral("Grid"));
    PageControl->addTab(Grid, QStringLiteral("传统"));

    for (DataGrid *g : {DBGrid, Grid}) {
        // Both grids look at the same model as the chart, so one setResult call refreshes all
        // three views.
        g->setModel(m_result);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        if (zq::core::golPub)
            zq::widgets::applyGridLook(g, *zq::core::golPub);
    }
    Chart->setModel(m_result);
    // Before a layout fills them, the chart lists hold their fixed entries.
    const auto fixed = [](const QStringList &captions) {
        QList<zq::members::ReportChart::Entry> out;
        // The field name is left empty because these captions belong to no column yet;
        // BuildGridColumns later replaces them with entries that carry real field names.
        for (const QString &c : captions)
            out << zq::members::ReportChart::Entry{c, QString()};
        return out;
    };
    Chart->setEntries(fixed({QStringLiteral("年--月"), QStringLiteral("开始日期"), QStringLiteral("结束日期")}),
                      fixed({QStringLiteral("计划销售金额"), QStringLiteral("计划毛利金额"), QStringLiteral("实际销售金额"),
                             QStringLiteral("实际毛利金额"), QStringLiteral("实际销售比率"), QStringLiteral("实际毛利比率")}));

    connect(btnFind, &QPushButton::clicked, this, &TFrmRep::btnFindClick);
    connect(btnFindContent, &QPushButton::clicked, this, &TFrmRep::btnFindContentClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmRep::btnRefreshClick);
    connect(btnToggleFilter, &QPushButton::clicked, this, &TFrmRep::btnToggleFilterClick);
    connect(btnColumns, &QPushButton::clicked, this, &TFrmRep::btnColumnsClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmRep::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnVBar, &QPushButton::clicked, this, [this] { Chart->setKind(zq::members::ReportChart::Kind::VerticalBar); });
    connect(btnHBar, &QPushButton::clicked, this, [this] { Chart->setKind(zq::members::ReportChart::Kind::HorizontalBar); });
    connect(btnPie, &QPushButton::clicked, this, [this] { Chart->setKind(zq::members::ReportChart::Kind::Pie); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { OpenBillOfRow(); });
    // Each item carries its field name as data. The "no grouping" item carries an empty string,
    // which becomes column -1 and switches grouping off.
    connect(cbGroup, &QComboBox::currentIndexChanged, this, [this] {
        const QString field = cbGroup->currentData().toString();
        DBGrid->setGroupColumn(field.isEmpty() ? -1 : DBGrid->columnForField(field));
    });
    // The caption editor works on this window's fixed section, not on its name
    // (the report's grid key).
    disconnect(CtrlF1, &QShortcut::activated, this, &TFrmBase::CtrlF1Execute);
    // If the base connection were left in place, one key press would start two handlers.
    connect(CtrlF1, &QShortcut::activated, this, &TFrmRep::CtrlF1Execute);
}

TFrmRep::~TFrmRep() = default;

// Today's date for the default period and the period menu comes from here, so both follow the
// application's clock when there is one and the system clock otherwise.
const Clock &TFrmRep::clock() const
{
    return zq::core::golPub ? zq::core::golPub->clock() : Clock::system();
}

// Copied afresh for each run, so a public field changed between two runs takes effect on the next.
// A missing report name falls back to the window title.
zq::core::ReportDef TFrmRep::definition() const
{
    zq::core::ReportDef d;
    d.RName = RName.isEmpty() ? windowTitle() : RName;
    d.FrmName = FrmName;
    d.RID = RID;
    d.SQL0 = SQL0;
    d.sDate = sDate;
    d.sWhere = sWhere;
    d.sOrder = sOrder;
    d.isProce = isProce;
    d.iTag = Tag;
    return d;
}

ReportPeriod TFrmRep::period() const
{
    ReportPeriod p;
    p.beginDate = BeginDate->date();
    p.endDate = EndDate->date();
    p.beginTime = Time1->time();
    p.endTime = Time2->time();
    return p;
}

void TFrmRep::fail(const QString &why)
{
    // The two-argument arg call below fills both places in one pass, so a name that itself
    // contains %2 is not mistaken for the place of the reason.
    const QString name = RName.isEmpty() ? windowTitle() : RName;
    zq::core::Messenger::current().error(QStringLiteral("报表【%1】：%2").arg(name, why), windowTitle());
}

// Call this after the opener has set the title and the public fields, since the name, the first
// tab and the column key are taken from them. Filters must be loaded before BuildFilterBar, which
// reads m_filters. A failed filter load is reported but does not stop the window from being
// prepared.
void TFrmRep::prepareReport()
{
    if (!FrmName.isEmpty())
        setObjectName(FrmName);
    if (RName.isEmpty())
        RName = windowTitle();
    const ReportPeriod p = defaultPeriod(clock().today());
    BeginDate->setDate(p.beginDate);
    EndDate->setDate(p.endDate);
    Time1->setTime(p.beginTime);
    Time2->setTime(p.endTime);
    // The period row is hidden when sDate is blank. The dates are set regardless, because
    // RunReport passes the period in either case.
    GBTime->setVisible(!sDate.trimmed().isEmpty());
    QString error;
    if (!loadReportFilters(m_db, RID, &m_filters, &error))
        fail(error);
    BuildFilterBar();
    // Before the first run no result is open, so the columns can come only from stored layout
    // rows.
    BuildGridColumns(FrmName);
    PageControl->setTabText(0, windowTitle());
    PageControl->setCurrentIndex(0);
}

void TFrmRep::ShowReport()
{
    prepareReport();
    // The flag is added to the present state so that other window state bits survive.
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

// Can be called repeatedly: the old row widgets are destroyed and the bar is rebuilt from
// m_filters. Control i belongs to filter i, and FilterCondition hands both lists on in that order,
// so every filter must add exactly one control.
void TFrmRep::BuildFilterBar()
{
    auto *grid = static_cast<QGridLayout *>(GBFilter->layout());
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both need their own delete.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers in the list refer to the widgets just deleted, so it has to be emptied before
    // anything reads the controls.
    m_controls.clear();
    const bool any = !m_filters.isEmpty();
    PFilter->setVisible(any);
    btnToggleFilter->setVisible(any);
    for (int i = 0; i < m_filters.size(); ++i) {
        const ReportFilter &f = m_filters.at(i);
        auto *label = new QLabel(f.fieldTitle, GBFilter);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QString error;
        QWidget *control = makeFilterControl(m_runner, f, GBFilter, &error);
        // The control exists even when its list could not be read. Reporting the error and
        // carrying on keeps the filters and controls paired.
        if (!error.isEmpty())
            fail(error);
        control->setObjectName(QStringLiteral("Filter%1").arg(i));
        control->setToolTip(f.fieldName);
        control->setFixedWidth(f.width > 0 ? f.width : 120);
        grid->addWidget(label, i, 0);
        grid->addWidget(control, i, 1, Qt::AlignLeft);
        m_controls << control;
    }
    // The row below the last filter takes the spare height: with three filters in rows 0 to 2, row
    // 3 stretches and the filters stay packed at the top.
    grid->setRowStretch(int(m_filters.size()), 1);
}

// When a value does not fit, the memo keeps its earlier text and the returned condition has ok
// false, so callers must test it before running.
Condition TFrmRep::FilterCondition()
{
    const QList<FilterValue> values = filterValuesOf(m_controls);
    const Condition c = filterCondition(m_filters, values, m_runner.dialect());
    if (!c.ok)
        fail(c.error);
    else
        MemoFilter->setPlainText(readableCondition(c));
    return c;
}

// True with an empty list means there is no open station file or nothing is stored for the key.
// False means the read itself failed and the message has been shown; BuildGridColumns depends on
// that difference.
bool TFrmRep::loadStationRows(const QString &key, QList<GridLayoutRow> *rows)
{
    rows->clear();
    if (!m_layoutDb || !m_layoutDb->isOpen())
        return true;
    GridLayoutStore store(*m_layoutDb);
    if (!store.load(key, rows)) {
        fail(store.lastError());
        return false;
    }
    return true;
}

// Takes the first source that has rows: station, shared database, then the open result. With none
// of them it returns and leaves the grid as it is, which happens when a report without a stored
// layout is prepared but has not run.
void TFrmRep::BuildGridColumns(const QString &key)
{
    if (key.isEmpty())
        return;
    QList<GridLayoutRow> rows;
    // A failed read must not fall through to the shared layout, or that would be inserted into a
    // station file whose own rows merely could not be read.
    if (!loadStationRows(key, &rows))
        return;
    if (rows.isEmpty()) {
        // The shared copy of the report's layout, else one row per result field;
        // either is kept on the station and used at once.
        GridLayoutStore shared(m_db);
        if (!shared.load(key, &rows)) {
            fail(shared.lastError());
            return;
        }
        if (rows.isEmpty() && m_result->isOpen()) {
            for (int c = 0; c < m_result->columnCount(); ++c) {
                GridLayoutRow r;
                r.tableName = key;
                r.field = m_result->fields().at(c);
                r.order = c;
                // Numbers may be the chart's values.
                const QVariant v = m_result->rowCount() > 0 ? m_result->index(0, c).data(Qt::EditRole) : QVariant();
                // Only the first row is looked at: a number there gives type 2, anything else type
                // 1. Type 2 later puts the field in the chart's value list.
                r.dataType = zq::widgets::isNumberType(v) ? 2 : 1;
                rows << r;
            }
        }
        if (rows.isEmpty())
            return;
        // Rows from the shared database carry ids of that database, so the id is cleared before
        // they are inserted into the station's file.
        for (GridLayoutRow &r : rows) {
            r.autId = 0;
            r.tableName = key;
        }
        if (m_layoutDb && m_layoutDb->isOpen()) {
            GridLayoutStore station(*m_layoutDb);
            if (!station.insert(&rows))
                fail(station.lastError());
        }
    }
    // Without an open result the model gets its columns from the layout, so headings appear before
    // any run. Fields differing only in case, such as BNo and bno, give one column.
    if (!m_result->isOpen()) {
        QStringList fields;
        for (const GridLayoutRow &r : std::as_const(rows))
            if (!fields.contains(r.field, Qt::CaseInsensitive))
                fields << r.field;
        m_result->setColumns(fields);
    }
    applyDataLayout(rows);

    QList<zq::members::ReportChart::Entry> x, y;
    // Type 2 fields go to the second chart list and all others to the first. A row without a
    // caption shows its field name.
    for (const GridLayoutRow &r : std::as_const(rows)) {
        const zq::members::ReportChart::Entry e{r.caption.isEmpty() ? r.field : r.caption, r.field};
        (r.dataType == 2 ? y : x) << e;
    }
    Chart->setEntries(x, y);
    // Runs after applyDataLayout because the group list offers just the columns that are visible
    // by then.
    fillGroupList();
    m_layoutBuilt = true;
}

// Hides all columns and drops all footers first, so a footer from an earlier layout cannot linger
// and a column without a layout row does not start out visible.
void TFrmRep::applyDataLayout(const QList<GridLayoutRow> &rows)
{
    const int n = DBGrid->columnCount();
    for (int c = 0; c < n; ++c) {
        DBGrid->setColumnHidden(c, true);
        DBGrid->setFooterKind(c, FooterKind::None);
    }
    DBGrid->applyLayout(rows);
    for (const GridLayoutRow &r : rows) {
        // A layout row may name a field this result does not have; it is skipped, as are rows
        // marked not shown.
        const int c = DBGrid->columnForField(r.field);
        if (c < 0 || !r.isShow)
            continue;
        // Count is tested first, so a row with both flags set gets a count and no sum.
        if (r.isCount)
            DBGrid->setFooterKind(c, FooterKind::Count);
        else if (r.isSum)
            DBGrid->setFooterKind(c, FooterKind::Sum);
    }
}

// Rebuilds the list from the visible columns and keeps the chosen group field if it is still among
// them.
void TFrmRep::fillGroupList()
{
    const QString current = cbGroup->currentData().toString();
    {
        // Clearing and refilling change the current index, and each change would regroup the grid
        // on a half-built list. Signals stay blocked to the end of this scope, so the grouping is
        // applied by hand afterwards.
        const QSignalBlocker block(cbGroup);
        cbGroup->clear();
        cbGroup->addItem(QStringLiteral("不分组"), QString());
        QHeaderView *h = DBGrid->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            // Walking by visual position and mapping back to the logical column lists the fields
            // in the order the user sees them, even after columns were dragged.
            const int c = h->logicalIndex(v);
            if (!DBGrid->isColumnHidden(c))
                cbGroup->addItem(DBGrid->columnTitle(c), DBGrid->fieldName(c));
        }
        // findData gives -1 when the former field is gone, and qMax turns that into 0, the "no
        // grouping" item. A field found at 3 stays at 3.
        const int again = current.isEmpty() ? 0 : qMax(0, cbGroup->findData(current));
        cbGroup->setCurrentIndex(again);
    }
    const QString field = cbGroup->currentData().toString();
    DBGrid->setGroupColumn(field.isEmpty() ? -1 : DBGrid->columnForField(field));
}

// Updates positions of rows already stored and creates none, so without a stored layout for the
// key nothing is written.
void TFrmRep::SaveGridColumns(const QString &key)
{
    if (key.isEmpty() || !m_layoutDb || !m_layoutDb->isOpen())
        return;
    QList<GridLayoutRow> rows;
    GridLayoutStore store(*m_layoutDb);
    if (!store.load(key, &rows) || rows.isEmpty())
        return;
    store.savePositions(DBGrid->currentPositions(rows));
}

bool TFrmRep::RunReport(const Condition &condition)
{
    // Kept before any check so that btnRefreshClick can repeat it. A blank SQL0 counts as success
    // with an empty result, while a condition that is not ok returns false and leaves the present
    // rows alone.
    m_lastCondition = condition;
    if (SQL0.trimmed().isEmpty()) {
        // Nothing to run: an empty grid, never the rows of before.
        m_result->setResult(ReportResult{});
        return true;
    }
    if (!condition.ok)
        return false;
    ReportResult r;
    {
        // The scope ends with the query, so the normal cursor is back before fail can open a
        // message.
        WaitCursor wait;
        r = runReport(m_runner, definition(), period(), condition);
    }
    if (!r.ok) {
        // The rows of the previous run are removed before the message appears, so they are not
        // taken for the outcome of the failed one.
        m_result->clear();
        BuildGridColumns(FrmName);
        fail(r.error);
        return false;
    }
    m_result->setResult(r);
    // The result has to be in the model first, because a report without a stored layout gets its
    // columns from the result's fields.
    BuildGridColumns(FrmName);
    // Comes after BuildGridColumns, which may just have written the station's layout rows for this
    // key.
    if (m_layoutDb && m_layoutDb->isOpen())
        zq::core::GridLayouts::ApplyGridLayout(*m_layoutDb, *Grid, FrmName);
    return true;
}

void TFrmRep::btnFindClick()
{
    // The filter controls are not read here; a default condition goes in, and the period still
    // applies through RunReport.
    RunReport(Condition());
}

void TFrmRep::btnFindContentClick()
{
    const Condition c = FilterCondition();
    // FilterCondition has already shown the reason for a failure. Skipping the run also leaves
    // m_lastCondition as it was, so a refresh still repeats the earlier run.
    if (c.ok)
        RunReport(c);
}

void TFrmRep::btnRefreshClick()
{
    // Repeats the last condition even if the filter boxes were edited since, but RunReport reads
    // the period anew, so changed dates do count. Without an open result it does nothing.
    if (m_result->isOpen())
        RunReport(m_lastCondition);
}

void TFrmRep::btnToggleFilterClick()
{
    PFilter->setVisible(!PFilter->isVisible());
    // Gives the filter panel 100 and the grid the rest: a splitter 900 wide asks for 100 and 800.
    // Below 200 the grid still asks for 100.
    if (PFilter->isVisible())
        Splitter->setSizes({100, qMax(100, Splitter->width() - 100)});
}

void TFrmRep::btnColumnsClick()
{
    if (!m_layoutDb || !m_layoutDb->isOpen() || FrmName.isEmpty())
        return;
    // Open to every operator in this window.
    zq::core::GridLayouts::ShowGridColumnDialog(*m_layoutDb, FrmName, true, this);
    // Reads the stored rows again so that changes made in the dialog show in the data grid at
    // once.
    BuildGridColumns(FrmName);
}

// Prints the data grid's exported columns, with the rows taken from the shared model.
void TFrmRep::btnPrintClick()
{
    zq::printing::GridDescription d;
    d.title = windowTitle();
    d.dataSet = QStringLiteral("RMDSReport");
    for (const zq::widgets::ExportColumn &ec : DBGrid->exportColumns()) {
        zq::printing::GridColumn c;
        // ec.column indexes the model's fields; value returns an empty string for an index out of
        // range where at would assert.
        c.field = m_result->fields().value(ec.column);
        c.caption = ec.caption;
        c.width = ec.width;
        // A formatted column is right-aligned and gets a two-decimal mask; a plain numeric column
        // is only right-aligned.
        if (ec.numeric || ec.format != zq::widgets::ColumnFormat::Plain)
            c.align = Qt::AlignRight;
        if (ec.format != zq::widgets::ColumnFormat::Plain)
            c.mask = QStringLiteral("0.00");
        // The footer goes over as finished text and is not calculated again, so the printed figure
        // is the one the grid supplied.
        if (!ec.footer.isEmpty()) {
            c.footer = zq::printing::GridColumn::Footer::Text;
            c.footerText = ec.footer;
        }
        d.columns << c;
    }
    zq::printing::Report report;
    // The data set is registered under the same name that the description gives to the template,
    // which is how the template finds its rows.
    report.setDataSet(d.dataSet, zq::printing::DataSet::fromModel(*m_result));
    report.setReportTemplate(zq::printing::makeGridReport(d));
    zq::core::PrintOutput::current().preview(report, windowTitle(), this);
}

void TFrmRep::exportClick(int kind)
{
    // An unset function is treated like a cancelled choice: both leave the name empty and nothing
    // is exported.
    const QString file = exportFileName ? exportFileName(this, kind) : QString();
    if (file.isEmpty())
        return;
    zq::core::GridLayouts::ExportGridToFile(*Grid, kind, file);
}

// Does nothing for reports without a BNo column, so double-clicking is harmless there.
void TFrmRep::OpenBillOfRow()
{
    const int c = m_result->fieldColumn(QStringLiteral("BNo"));
    if (c < 0 || m_result->rowCount() == 0)
        return;
    const QModelIndex cur = DBGrid->currentIndex();
    if (!cur.isValid())
        return;
    // The grid's row number can differ from the model's, for instance under grouping, so it is
    // mapped first. A negative answer means no model row lies behind the clicked one.
    const int row = DBGrid->sourceRow(cur.row());
    if (row < 0)
        return;
    const QString bno = m_result->value(row, QStringLiteral("BNo")).toString().trimmed();
    if (bno.isEmpty())
        return;
    TFrmGath::openChecked(this, bno, QString());
}

// Changes the dates only; the two times stay as entered, and the report is not run.
void TFrmRep::setPeriodByTag(int tag)
{
    const ReportPeriod p = periodForMenuTag(tag, clock().today(), period());
    BeginDate->setDate(p.beginDate);
    EndDate->setDate(p.endDate);
}

void TFrmRep::CtrlF1Execute()
{
    // exec runs its own event loop, during which this window or the editor may be destroyed. The
    // guarded pointers then turn null: deleting a null editor is harmless, and a null self stops
    // the method before it touches members.
    QPointer<TFrmRep> self(this);
    QPointer<TFrmLanguageEdit> editor = new TFrmLanguageEdit(this);
    editor->SectionName = QStringLiteral("FrmRep");
    editor->exec();
    delete editor;
    if (!self)
        return;
    const QString name = objectName();
    const QString title = windowTitle();
    // Translation looks up captions by object name, so the fixed section name is set just for that
    // call. Afterwards the grid key goes back as the name, and the report's own title replaces
    // whatever the translation set.
    setObjectName(QStringLiteral("FrmRep"));
    zq::core::translateForm(this, captionCaptureProvider ? captionCaptureProvider() : false);
    setObjectName(name);
    setWindowTitle(title);
}

void TFrmRep::closeEvent(QCloseEvent *event)
{
    // QDialog's close handling can go on to done, which saves as well. The flag lets only the
    // first of the two write.
    if (!m_saved) {
        m_saved = true;
        SaveGridColumns(FrmName);
    }
    TFrmBase::closeEvent(event);
}

// Needed beside closeEvent because Esc and accept end a dialog through done without a close event.
void TFrmRep::done(int r)
{
    if (!m_saved) {
        m_saved = true;
        SaveGridColumns(FrmName);
    }
    TFrmBase::done(r);
}

#include "moc_FrmRep.cpp"

// Returns a control in every case, owned by parent; a data type without its own branch gets a
// plain text box.
QWidget *zq::reports::makeFilterControl(ReportRunner &runner, const ReportFilter &f, QWidget *parent, QString *error)
{
    switch (FilterKind(f.dataType)) {
    case FilterKind::Lookup:
    case FilterKind::List: {
        auto *combo = new QComboBox(parent);
        const bool lookup = FilterKind(f.dataType) == FilterKind::Lookup;
        // A lookup accepts listed entries only and yields a key, while a list also takes typed
        // text. filterValuesOf tells the two apart by this same editable flag, so the two
        // functions must agree on it.
        combo->setEditable(!lookup);
        // The blank first entry, selected below, lets the user leave the filter unset.
        combo->addItem(QString(), QVariant());
        QList<LookupEntry> entries;
        if (lookupEntries(runner, f, &entries, error)) {
            for (const LookupEntry &e : std::as_const(entries))
                combo->addItem(e.text, lookup ? e.key : QVariant(e.text));
        }
        combo->setCurrentIndex(0);
        return combo;
    }
    case FilterKind::Check:
        return new QCheckBox(parent);
    case FilterKind::Date: {
        auto *edit = new QLineEdit(parent);
        // The mask allows digits but does not demand them, so an untouched box returns its
        // separators, "--", and not an empty string.
        edit->setInputMask(QStringLiteral("0000-00-00"));
        return edit;
    }
    default:
        return new QLineEdit(parent);
    }
}

// Adds one value per control, even for a widget of an unknown kind, so positions keep matching the
// filters. Only the member that suits the control is filled: text, key or checked.
QList<FilterValue> zq::reports::filterValuesOf(const QList<QWidget *> &controls)
{
    QList<FilterValue> values;
    for (QWidget *w : controls) {
        FilterValue v;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            v.text = edit->text();
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (combo->isEditable())
                v.text = combo->currentText();
            else
                v.key = combo->currentData();
        } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
            v.checked = box->isChecked();
        }
        values << v;
    }
    return values;
}

// The condition as the memo shows it: the values in place of their names.
QString zq::reports::readableCondition(const Condition &c)
{
    // Works on a copy, so the SQL and values in c stay as they are; the text with values filled in
    // is meant for reading.
    QString text = c.sql;
    QStringList names = c.values.keys();
    // Longer names first, so that :zqf1 does not eat into :zqf10.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : names) {
        const QVariant v = c.values.value(n);
        // Integers and doubles appear bare and everything else in quotes: the number 5 reads 5,
        // the text 5 reads '5'.
        const bool number = v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong
            || v.metaType().id() == QMetaType::Double;
        text.replace(n, number ? v.toString() : QLatin1Char('\'') + v.toString() + QLatin1Char('\''));
    }
    return text;
}
