/*
 * Report pages embedded in the report centre: a base form shows one item model as a grid and as a
 * chart, and six subclasses run one fixed report apiece to fill it. The first FormShow runs
 * RefreshReport, which queries through FixedReports and, on success, rebuilds RepTmp; grid and
 * chart read it through the filter proxy RepView. Rebuilding the model drops its columns, so the
 * grid layout has to be saved under LayoutKey before that and applied again afterwards. A failed
 * query shows a message and leaves the previous rows on screen.
 */
#include "FrmBaseRepTmpFrm.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DataGrid.h"
#include "DM.h"
#include "ExportMenu.h"
#include "GridLook.h"
#include "Messenger.h"
#include "Rights.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

using zq::Money;
using zq::reports::FixedReports;
using zq::reports::RepTmpRow;

namespace {

using Rights = zq::core::Rights;

// An empty optional becomes an invalid QVariant, so the cell stays blank instead of showing a zero
// that was never computed. Real amounts go in as double, not text, so the grid can treat them as
// numbers.
QVariant moneyCell(const std::optional<Money> &m)
{
    if (!m)
        return QVariant();
    return double(m->raw()) / Money::Scale;
}

// The cast comes before the division so that the fractional part of the scaled raw value is kept.
QVariant moneyCell(const Money &m)
{
    return double(m.raw()) / Money::Scale;
}

// Rebuilds the model from nothing. The headers come from the columns argument, so a call with no
// rows still leaves a model with its full set of columns, which the group grids rely on while they
// are being built.
void fillModel(QStandardItemModel *model, const QStringList &columns, const QList<QVariantList> &rows)
{
    // clear() removes headers and columns as well as rows, so whatever a view holds per column,
    // such as hidden sections, is lost here and must be set again by the caller.
    model->clear();
    model->setColumnCount(int(columns.size()));
    model->setHorizontalHeaderLabels(columns);
    model->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            auto *it = new QStandardItem;
            // value(c) gives an invalid QVariant past the end of a short row, so missing cells are
            // blank rather than an out-of-range access. QStandardItem treats EditRole and
            // DisplayRole as the same data, which is why Query can read the cells with a plain
            // data().
            it->setData(rows[r].value(c), Qt::EditRole);
            it->setEditable(false);
            // The model takes ownership of the item and deletes it on the next clear().
            model->setItem(r, c, it);
        }
    }
}

// Tests a right and, when it is missing, tells the user as well, so callers just return on false.
// Comparing with bit rather than with zero means a right made of several bits needs all of them.
bool allowed(int bit, int mask, QWidget *parent)
{
    if ((mask & bit) == bit)
        return true;
    zq::core::Messenger::current().numbered(QStringLiteral("1064"), false, parent);
    return false;
}

// Prefers the application clock, so default dates agree with the rest of the program, and falls
// back to the system date when golPub has not been set up.
QDate today()
{
    return zq::core::golPub ? zq::core::golPub->clock().now().date() : QDate::currentDate();
}

// Column order for the department and category models. The cells built in
// TFrmBaseRepTmpFrmSaleCollect::RefreshReport must follow the same order.
QStringList groupColumns()
{
    return {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("YTotal"), QStringLiteral("Total")};
}

} // namespace

// ------------------------------------------------------------------ base form

TFrmBaseRepTmpFrm::TFrmBaseRepTmpFrm(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    // Embedded in the centre's panel: no border, fills its parent.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("FrmBaseRepTmpFrm"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(GroupBox1);
    auto *v = new QVBoxLayout(GroupBox1);

    pnlTop = new QWidget(GroupBox1);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    btnQuery = makeButton(pnlTop, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    top->addWidget(btnQuery);
    top->addStretch(1);
    v->addWidget(pnlTop);

    PageControl1 = new QTabWidget(GroupBox1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBGrid1 = new zq::widgets::DataGrid(PageControl1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    RepTmp = new QStandardItemModel(this);
    RepTmp->setObjectName(QStringLiteral("RepTmp"));
    // The grid shows RepView, not RepTmp, so rows can be filtered without touching the loaded
    // data. Row numbers of the two differ once a filter is set, so indexes given to the grid have
    // to come from RepView.
    RepView = new zq::members::RowFilterProxy(this);
    RepView->setObjectName(QStringLiteral("RepView"));
    RepView->setSourceModel(RepTmp);
    DBGrid1->setModel(RepView);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PageControl1->addTab(DBGrid1, QStringLiteral("      数据      "));
    Chart = new zq::members::RepChartPage(PageControl1);
    Chart->setObjectName(QStringLiteral("Chart"));
    PageControl1->addTab(Chart, QStringLiteral("      图表      "));
    v->addWidget(PageControl1, 1);

    Period.build(GroupBox1);
    v->addWidget(Period.bar);

    pnlTools = new QWidget(GroupBox1);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    auto *tools = new QHBoxLayout(pnlTools);
    tools->setContentsMargins(0, 0, 0, 0);
    btnPrint = makeButton(pnlTools, QStringLiteral("btnPrint"), QStringLiteral("打印表格"));
    btnField = makeButton(pnlTools, QStringLiteral("btnField"), QStringLiteral("列设置"));
    btnExport = makeButton(pnlTools, QStringLiteral("btnExport"), QStringLiteral("导出"));
    mnuExport = zq::core::exportMenu(this, [this](int kind) { Export(kind); });
    btnExport->setMenu(mnuExport);
    tools->addWidget(btnPrint);
    tools->addWidget(btnField);
    tools->addWidget(btnExport);
    tools->addStretch(1);
    v->addWidget(pnlTools);

    // RefreshReport is virtual, so this runs the subclass's report. Passing this as context object
    // also makes it the receiver, which is what lets TFrmBaseRepTmpFrmChupinPG disconnect the
    // lambda again.
    connect(btnQuery, &QPushButton::clicked, this, [this] { RefreshReport(); });
    // Unlike btnQuery, this button also refills the chart's field lists after the reload.
    connect(Period.btnRefresh, &QPushButton::clicked, this, [this] {
        RefreshReport();
        FillChartFieldLists();
    });
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseRepTmpFrm::Print);
    connect(btnField, &QPushButton::clicked, this, &TFrmBaseRepTmpFrm::Columns);
    if (zq::core::golPub)
        zq::widgets::applyGridLook(DBGrid1, *zq::core::golPub);
}

// Keeps the user's last column changes. The child widgets are deleted later, by the base class
// destructors, so DBGrid1 still exists here.
TFrmBaseRepTmpFrm::~TFrmBaseRepTmpFrm()
{
    zq::members::repui::saveLayout(*DBGrid1, LayoutKey);
}

// Maps a report number to its form, for example 302 to the sales summary with the two group grids.
// An unknown number gives nullptr, so the caller has to check the result; a form that is created
// belongs to parent.
TFrmBaseRepTmpFrm *TFrmBaseRepTmpFrm::create(int number, zq::Db &db, QWidget *parent)
{
    switch (number) {
    case 206:
        return new TFrmBaseRepTmpFrmTimeSale(db, parent);
    case 207:
        return new TFrmBaseRepTmpFrmDateSale(db, parent);
    case 214:
        return new TFrmBaseRepTmpFrmMonthSale(db, parent);
    case 302:
        return new TFrmBaseRepTmpFrmSaleCollect(db, parent);
    case 303:
        return new TFrmBaseRepTmpFrmSaleTJRep(db, parent);
    case 304:
        return new TFrmBaseRepTmpFrmChupinPG(db, parent);
    default:
        return nullptr;
    }
}

void TFrmBaseRepTmpFrm::FormShow()
{
    TFrmBase::FormShow();
    // A form can be shown again when the centre switches back to it; the report then keeps its
    // rows and is not run a second time.
    if (m_shown)
        return;
    // The title is taken from windowTitle() once, so the window title has to be set before the
    // first show. The same goes for LayoutKey, which the first RefreshReport already uses.
    m_shown = true;
    GroupBox1->setTitle(windowTitle());
    RefreshReport();
    FillChartFieldLists();
}

void TFrmBaseRepTmpFrm::keyPressEvent(QKeyEvent *e)
{
    // F5 goes through the button so that it does exactly what a click does, chart lists included.
    // click() also works while the period bar is hidden, as it is in TFrmBaseRepTmpFrmTimeSale.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        Period.btnRefresh->click();
        return;
    }
    // Embedded in the centre: Escape must not close the form out of its panel.
    if (e->key() == Qt::Key_Escape) {
        // Accepting the event also stops it from travelling on to the parent widget.
        e->accept();
        return;
    }
    TFrmBase::keyPressEvent(e);
}

zq::reports::Period TFrmBaseRepTmpFrm::period() const
{
    return {Period.begin(), Period.end()};
}

// The chart settings need the data module's connection and are looked up by LayoutKey. Without DM
// the lists are left as they are.
void TFrmBaseRepTmpFrm::FillChartFieldLists()
{
    if (zq::core::DM)
        Chart->FillChartFieldLists(zq::core::DM->DBCon, LayoutKey, RepView);
}

// Names the columns setRows leaves visible; by default that is the full set. Subclasses that build
// their own columns instead of calling setRows have no need to override it.
QStringList TFrmBaseRepTmpFrm::usedColumns() const
{
    return zq::reports::repTmpColumns();
}

// Flattens the generic report rows into cells: the texts T, then D1 and D2, then the numbers N.
// This order must match repTmpColumns(), or values end up under the wrong headers.
void TFrmBaseRepTmpFrm::setRows(const QList<RepTmpRow> &rows)
{
    const QStringList columns = zq::reports::repTmpColumns();
    QList<QVariantList> cells;
    for (const RepTmpRow &r : rows) {
        QVariantList v;
        for (const QString &t : r.T)
            v << t;
        // Dates are stored as formatted text, for example 2024-03-05 18:30:00; an invalid date
        // leaves the cell blank.
        v << (r.D1.isValid() ? QVariant(r.D1.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant());
        v << (r.D2.isValid() ? QVariant(r.D2.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant());
        for (const auto &n : r.N)
            v << moneyCell(n);
        cells << v;
    }
    // Must come before fillModel, which throws away the columns whose layout is being saved.
    zq::members::repui::saveLayout(*DBGrid1, LayoutKey);
    fillModel(RepTmp, columns, cells);
    // Unused columns are hidden, not left out, so column positions are the same for every report
    // that goes through setRows. The rebuild has reset the sections, so this is repeated on each
    // load, before the saved layout is applied.
    const QStringList used = usedColumns();
    for (int c = 0; c < columns.size(); ++c)
        DBGrid1->setColumnHidden(c, !used.contains(columns.at(c)));
    zq::members::repui::applyLayout(*DBGrid1, LayoutKey);
    DBGrid1->recalcFooter();
    if (RepView->rowCount() > 0)
        DBGrid1->setCurrentIndex(RepView->index(0, 0));
}

// Heading for the printed grid. Virtual, because some reports have no use for the period or for
// the filter line.
QString TFrmBaseRepTmpFrm::printHeader() const
{
    return Period.headerDates(false) + GroupBox1->title() + QStringLiteral("\n过滤条件");
}

void TFrmBaseRepTmpFrm::Print()
{
    // The right is tested first, so a user without it gets the message even when nothing is
    // loaded; a model that has no columns yet ends the call silently.
    if (!allowed(Rights::Print, RightsMask, this) || RepTmp->columnCount() == 0)
        return;
    zq::members::repui::printGrid(*DBGrid1, GroupBox1->title(), printHeader(), this);
}

void TFrmBaseRepTmpFrm::Columns()
{
    zq::members::repui::columnDialog(*DBGrid1, LayoutKey, this);
}

void TFrmBaseRepTmpFrm::Export(int kind)
{
    if (!allowed(Rights::Export, RightsMask, this))
        return;
    zq::members::repui::exportGrid(*DBGrid1, kind, this);
}

void TFrmBaseRepTmpFrm::showError(const QString &error)
{
    // The two-argument arg() replaces both markers in one pass, so a percent sign followed by a
    // digit inside the title is not taken for a marker.
    zq::core::Messenger::current().error(QStringLiteral("%1：%2").arg(windowTitle(), error));
}

// ------------------------------------------------------------------ 206

TFrmBaseRepTmpFrmTimeSale::TFrmBaseRepTmpFrmTimeSale(zq::Db &db, QWidget *parent) : TFrmBaseRepTmpFrm(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmTimeSale"));
    // The base constructor has already given pnlTop a QHBoxLayout holding btnQuery and a stretch;
    // the cast depends on that. Inserting at 0 to 4 puts the new fields in front of the button.
    auto *top = static_cast<QHBoxLayout *>(pnlTop->layout());
    top->insertWidget(0, new QLabel(QStringLiteral("时间段"), pnlTop));
    edtStep = new QSpinBox(pnlTop);
    edtStep->setObjectName(QStringLiteral("edtStep"));
    // The lower bound keeps a step of zero hours from reaching the report.
    edtStep->setRange(1, 24);
    edtStep->setValue(1);
    top->insertWidget(1, edtStep);
    top->insertWidget(2, new QLabel(QStringLiteral("小时"), pnlTop));
    top->insertWidget(3, new QLabel(QStringLiteral("日期"), pnlTop));
    dtpDay = new QDateEdit(today(), pnlTop);
    dtpDay->setObjectName(QStringLiteral("dtpDay"));
    dtpDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDay->setCalendarPopup(true);
    top->insertWidget(4, dtpDay);
    // This report covers the single day in dtpDay, so the period boxes would mislead. The bar is
    // hidden rather than removed because F5 still clicks its refresh button.
    Period.bar->hide();
}

QStringList TFrmBaseRepTmpFrmTimeSale::usedColumns() const
{
    return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4"),
            QStringLiteral("T5"), QStringLiteral("T6"), QStringLiteral("T7"), QStringLiteral("T8")};
}

QString TFrmBaseRepTmpFrmTimeSale::printHeader() const
{
    // The day reported, not the hidden period boxes.
    return QStringLiteral("日期：%1").arg(dtpDay->date().toString(QStringLiteral("yyyy-MM-dd"))) + GroupBox1->title()
         + QStringLiteral("\n过滤条件");
}

void TFrmBaseRepTmpFrmTimeSale::RefreshReport()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = FixedReports::timeSale(m_db, dtpDay->date(), edtStep->value());
    // Override cursors form a stack, so each set needs its restore. Restoring before the result is
    // checked also means an error message appears with the normal cursor.
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        showError(r.error);
        return;
    }
    setRows(r.rows);
}

// ------------------------------------------------------------------ 207

TFrmBaseRepTmpFrmDateSale::TFrmBaseRepTmpFrmDateSale(zq::Db &db, QWidget *parent) : TFrmBaseRepTmpFrm(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmDateSale"));
    auto *h = static_cast<QHBoxLayout *>(Period.bar->layout());
    // Positions are looked up through the existing boxes, so the label lands directly before the
    // start time and cbDay directly before the end time, whatever else the bar holds.
    h->insertWidget(h->indexOf(Period.tmBegin), new QLabel(QStringLiteral("每日时间从"), Period.bar));
    cbDay = new QComboBox(Period.bar);
    cbDay->setObjectName(QStringLiteral("cbDay"));
    // The order matters: RefreshReport takes index 1 as "next day". With 18:00, 次日 and 02:00 the
    // daily span runs past midnight.
    cbDay->addItems({QStringLiteral("当天"), QStringLiteral("次日")});
    h->insertWidget(h->indexOf(Period.tmEnd), cbDay);
}

QStringList TFrmBaseRepTmpFrmDateSale::usedColumns() const
{
    return {QStringLiteral("T1"), QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"),
            QStringLiteral("N4"), QStringLiteral("N5"), QStringLiteral("N6"), QStringLiteral("N7")};
}

void TFrmBaseRepTmpFrmDateSale::RefreshReport()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Dates and times are passed separately, not as one period(), because the times bound each day
    // within the date range.
    const auto r = FixedReports::dateSale(m_db, Period.dtpBegin->date(), Period.dtpEnd->date(), Period.tmBegin->time(),
                                          Period.tmEnd->time(), cbDay->currentIndex() == 1);
    QApplication::restoreOverrideCursor();
    // A result with a message number is shown as that numbered message and ends here, so the user
    // does not get a general error on top of it.
    if (!r.messageId.isEmpty()) {
        zq::core::Messenger::current().numbered(r.messageId, false, this);
        return;
    }
    if (!r.ok) {
        showError(r.error);
        return;
    }
    setRows(r.rows);
}

// ------------------------------------------------------------------ 214

TFrmBaseRepTmpFrmMonthSale::TFrmBaseRepTmpFrmMonthSale(zq::Db &db, QWidget *parent) : TFrmBaseRepTmpFrm(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmMonthSale"));
}

void TFrmBaseRepTmpFrmMonthSale::FormShow()
{
    // m_shown is still false only before the base call of the first show. The period is preset to
    // the whole current year, for example 2024-01-01 to 2024-12-31, in time for the first report;
    // later shows keep the dates the user chose.
    if (!m_shown) {
        const int year = today().year();
        Period.dtpBegin->setDate(QDate(year, 1, 1));
        Period.dtpEnd->setDate(QDate(year, 12, 31));
    }
    TFrmBaseRepTmpFrm::FormShow();
}

QStringList TFrmBaseRepTmpFrmMonthSale::usedColumns() const
{
    return {QStringLiteral("T1"), QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"),
            QStringLiteral("N4"), QStringLiteral("N5"), QStringLiteral("N6"), QStringLiteral("N7")};
}

void TFrmBaseRepTmpFrmMonthSale::RefreshReport()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = FixedReports::monthSale(m_db, Period.dtpBegin->date(), Period.dtpEnd->date(), Period.tmBegin->time(),
                                           Period.tmEnd->time());
    QApplication::restoreOverrideCursor();
    // Checked before ok, as in the daily report, so a numbered message replaces the general error.
    if (!r.messageId.isEmpty()) {
        zq::core::Messenger::current().numbered(r.messageId, false, this);
        return;
    }
    if (!r.ok) {
        showError(r.error);
        return;
    }
    setRows(r.rows);
}

// ------------------------------------------------------------------ 302

TFrmBaseRepTmpFrmSaleCollect::TFrmBaseRepTmpFrmSaleCollect(zq::Db &db, QWidget *parent) : TFrmBaseRepTmpFrm(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmSaleCollect"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(35);
    // The summary grid and, on its right, the department and category sums.
    auto *split = new QSplitter(PageControl1);
    // removeTab takes the page out without deleting it, so DBGrid1 survives and can move into the
    // splitter with its model and connections intact.
    PageControl1->removeTab(0);
    DBGrid1->setParent(split);
    split->addWidget(DBGrid1);
    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    // Builds one group box with its grid and model and hands them back through the reference
    // parameters. The captures by reference are fine because the lambda is called only inside this
    // constructor.
    auto makeGroup = [&](const QString &title, const QString &name, const QString &nameCaption,
                         QGroupBox *&box, zq::widgets::DataGrid *&grid, QStandardItemModel *&model) {
        box = new QGroupBox(title, right);
        auto *l = new QVBoxLayout(box);
        grid = new zq::widgets::DataGrid(box);
        grid->setObjectName(QStringLiteral("grd") + name);
        model = new QStandardItemModel(this);
        model->setObjectName(name);
        // Filled with no rows so that the four columns exist before titles and footers are set on
        // them.
        fillModel(model, groupColumns(), {});
        grid->setModel(model);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        const QStringList captions{nameCaption, QStringLiteral("出品数量"), QStringLiteral("点单金额"), QStringLiteral("实际金额")};
        // The captions go on the grid; the model headers keep the field names from groupColumns().
        // Column 0 holds the name and so gets a label in the footer, the other three a sum.
        for (int c = 0; c < 4; ++c)
            grid->setColumnTitle(c, captions.at(c));
        grid->setFooterKind(0, zq::widgets::FooterKind::Label);
        for (int c = 1; c < 4; ++c)
            grid->setFooterKind(c, zq::widgets::FooterKind::Sum);
        if (zq::core::golPub)
            zq::widgets::applyGridLook(grid, *zq::core::golPub);
        l->addWidget(grid);
        rv->addWidget(box);
    };
    makeGroup(QStringLiteral("部门出品金额汇总"), QStringLiteral("Departments"), QStringLiteral("出品部门"), gbDepartment,
              grdDepartment, Departments);
    makeGroup(QStringLiteral("出品类别汇总"), QStringLiteral("Categories"), QStringLiteral("出品类别"), gbCategory,
              grdCategory, Categories);
    split->addWidget(right);
    PageControl1->insertTab(0, split, QStringLiteral("      数据      "));
    // Taking out the data tab had made the chart the current page; this brings the data back to
    // the front.
    PageControl1->setCurrentIndex(0);

    btnPrintDepartment = makeButton(pnlTools, QStringLiteral("btnPrintDepartment"), QStringLiteral("打印部门汇总"));
    btnPrintCategory = makeButton(pnlTools, QStringLiteral("btnPrintCategory"), QStringLiteral("打印类别汇总"));
    auto *tools = static_cast<QHBoxLayout *>(pnlTools->layout());
    // Index 0 is btnPrint, so both group buttons follow it and stand before the column and export
    // buttons.
    tools->insertWidget(1, btnPrintDepartment);
    tools->insertWidget(2, btnPrintCategory);
    auto printGroup = [this](zq::widgets::DataGrid *grid, QGroupBox *box) {
        if (!allowed(Rights::Print, RightsMask, this) || Departments->columnCount() == 0)
            return;
        zq::members::repui::printGrid(*grid, GroupBox1->title(), Period.headerDates(false) + box->title(), this);
        RefreshReport();
    };
    // printGroup is copied into the slot because the local is gone by the time of a click. The
    // grid and box are read from the members at that moment.
    connect(btnPrintDepartment, &QPushButton::clicked, this, [this, printGroup] { printGroup(grdDepartment, gbDepartment); });
    connect(btnPrintCategory, &QPushButton::clicked, this, [this, printGroup] { printGroup(grdCategory, gbCategory); });
}

QStringList TFrmBaseRepTmpFrmSaleCollect::usedColumns() const
{
    return {QStringLiteral("T1"), QStringLiteral("N1"), QStringLiteral("N2")};
}

QString TFrmBaseRepTmpFrmSaleCollect::printHeader() const
{
    return Period.headerDates(false) + GroupBox1->title();
}

void TFrmBaseRepTmpFrmSaleCollect::RefreshReport()
{
    const auto r = FixedReports::saleCollect(m_db, period());
    // The summary's status decides for the whole result: on failure none of the three grids is
    // changed.
    if (!r.summary.ok) {
        showError(r.summary.error);
        return;
    }
    setRows(r.summary.rows);
    auto groups = [](QStandardItemModel *m, const QList<zq::reports::GroupSum> &sums) {
        QList<QVariantList> rows;
        for (const auto &s : sums)
            rows << QVariantList{s.name, moneyCell(s.amount), moneyCell(s.yTotal), moneyCell(s.total)};
        fillModel(m, groupColumns(), rows);
    };
    groups(Departments, r.departments);
    groups(Categories, r.categories);
    // setRows recalculates the footer of DBGrid1 alone, so the two group grids need their own
    // call.
    for (zq::widgets::DataGrid *g : {grdDepartment, grdCategory})
        g->recalcFooter();
}

// ------------------------------------------------------------------ 303

TFrmBaseRepTmpFrmSaleTJRep::TFrmBaseRepTmpFrmSaleTJRep(zq::Db &db, QWidget *parent) : TFrmBaseRepTmpFrm(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmSaleTJRep"));
    pnlTop->hide();
    rbDish = new QRadioButton(QStringLiteral("出品"), Period.bar);
    rbDish->setObjectName(QStringLiteral("rbDish"));
    rbCategory = new QRadioButton(QStringLiteral("出品类别"), Period.bar);
    rbCategory->setObjectName(QStringLiteral("rbCategory"));
    rbDepartment = new QRadioButton(QStringLiteral("出品部门"), Period.bar);
    rbDepartment->setObjectName(QStringLiteral("rbDepartment"));
    // Checked before the signals are connected, so the preset does not trigger a report.
    rbDish->setChecked(true);
    for (QRadioButton *b : {rbDish, rbCategory, rbDepartment}) {
        Period.addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Switching options emits toggled twice, off for the old button and on for the new;
            // testing on gives one query per switch. m_shown holds queries back until the form has
            // been shown.
            if (on && m_shown)
                RefreshReport();
        });
    }
}

// Dish is the fallback when neither of the other two buttons is checked.
zq::reports::SaleTJBy TFrmBaseRepTmpFrmSaleTJRep::by() const
{
    using zq::reports::SaleTJBy;
    return rbCategory->isChecked() ? SaleTJBy::Category : (rbDepartment->isChecked() ? SaleTJBy::Department : SaleTJBy::Dish);
}

void TFrmBaseRepTmpFrmSaleTJRep::RefreshReport()
{
    const auto r = FixedReports::saleTJ(m_db, period(), by());
    if (!r.ok) {
        showError(r.error);
        return;
    }
    // Each option keeps its own column layout.
    zq::members::repui::saveLayout(*DBGrid1, LayoutKey);
    // The key may change only after the save above. On a switch from dish to category the grid
    // still shows the dish columns at that point, and saving them under the new key would
    // overwrite the category layout.
    LayoutKey = FixedReports::saleTJLayoutKey(by());
    // Grouped options put the group name first, so category and department have ten columns and
    // dish has nine.
    QStringList columns;
    if (by() == zq::reports::SaleTJBy::Category)
        columns << QStringLiteral("TName");
    else if (by() == zq::reports::SaleTJBy::Department)
        columns << QStringLiteral("DepCName");
    columns << QStringLiteral("C_ID") << QStringLiteral("C_Name") << QStringLiteral("Amount") << QStringLiteral("TuiAmount")
            << QStringLiteral("SongAmount") << QStringLiteral("FeiAmount") << QStringLiteral("SAmount")
            << QStringLiteral("sYTotal") << QStringLiteral("sTotal");
    QList<QVariantList> rows;
    for (const auto &x : r.rows) {
        QVariantList v;
        // Has to use the same condition as the header list; otherwise every value would sit one
        // column off.
        if (by() != zq::reports::SaleTJBy::Dish)
            v << x.group;
        v << x.cId << x.cName << moneyCell(x.amount) << moneyCell(x.tuiAmount) << moneyCell(x.songAmount)
          << moneyCell(x.feiAmount) << moneyCell(x.sAmount) << moneyCell(x.sYTotal) << moneyCell(x.sTotal);
        rows << v;
    }
    DBGrid1->setVisible(false);
    fillModel(RepTmp, columns, rows);
    zq::members::repui::applyLayout(*DBGrid1, LayoutKey);
    DBGrid1->setVisible(true);
    DBGrid1->recalcFooter();
    // The set of columns depends on the option, so the chart's field lists must follow it here and
    // not just on the first show.
    FillChartFieldLists();
}

// ------------------------------------------------------------------ 304

TFrmBaseRepTmpFrmChupinPG::TFrmBaseRepTmpFrmChupinPG(zq::Db &db, QWidget *parent) : TFrmBaseRepTmpFrm(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseRepTmpFrmChupinPG"));
    auto *top = static_cast<QHBoxLayout *>(pnlTop->layout());
    top->insertWidget(0, new QLabel(QStringLiteral("出品编号"), pnlTop));
    edtCode = new QLineEdit(pnlTop);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    top->insertWidget(1, edtCode);
    top->insertWidget(2, new QLabel(QStringLiteral("出品名称"), pnlTop));
    edtName = new QLineEdit(pnlTop);
    edtName->setObjectName(QStringLiteral("edtName"));
    top->insertWidget(3, edtName);
    // 查询 filters the rows shown; it does not run the report.
    disconnect(btnQuery, nullptr, this, nullptr);
    // Connected after the disconnect, which would otherwise remove this link too. The report
    // itself is still run by the period bar's refresh button and F5.
    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseRepTmpFrmChupinPG::Query);
}

void TFrmBaseRepTmpFrmChupinPG::RefreshReport()
{
    const auto r = FixedReports::chupinPG(m_db, period());
    if (!r.ok) {
        showError(r.error);
        return;
    }
    // Query filters by position, so C_ID and C_Name must stay in columns 0 and 1.
    const QStringList columns{QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("SAmount"),
                              QStringLiteral("sTotal"), QStringLiteral("ARate"), QStringLiteral("TRate"),
                              QStringLiteral("MaoLi"), QStringLiteral("MRate")};
    QList<QVariantList> rows;
    for (const auto &x : r.rows)
        rows << QVariantList{x.cId, x.cName, moneyCell(x.sAmount), moneyCell(x.sTotal), moneyCell(x.aRate),
                             moneyCell(x.tRate), moneyCell(x.maoLi), moneyCell(x.mRate)};
    zq::members::repui::saveLayout(*DBGrid1, LayoutKey);
    fillModel(RepTmp, columns, rows);
    zq::members::repui::applyLayout(*DBGrid1, LayoutKey);
    // Applies the current filter boxes to the new rows and recalculates the footer, so neither is
    // done separately here.
    Query();
}

void TFrmBaseRepTmpFrmChupinPG::Query()
{
    const QString code = edtCode->text().trimmed();
    const QString name = edtName->text().trimmed();
    // With both boxes blank the predicate is removed and all rows show again.
    if (code.isEmpty() && name.isEmpty()) {
        RepView->setPredicate(nullptr);
    } else {
        // The predicate receives a row of RepTmp, not of the filtered view. Both texts must match,
        // but a blank one is contained in any string, so one box can filter alone: code 12 with no
        // name keeps A125 and hides A130. The texts are captured by value, so typing changes
        // nothing until Query runs again.
        RepView->setPredicate([this, code, name](int row) {
            return RepTmp->index(row, 0).data().toString().contains(code, Qt::CaseInsensitive)
                && RepTmp->index(row, 1).data().toString().contains(name, Qt::CaseInsensitive);
        });
    }
    // The visible rows have changed, so the footer must be worked out anew.
    DBGrid1->recalcFooter();
}

#include "moc_FrmBaseRepTmpFrm.cpp"
