/*
 * Builds the report window of one category and drives it from tree to grid. The first show reads
 * the tree and opens its first query report; later clicks lead to ShowQueryReport, which rebuilds
 * the filter bar, or to ShowFixedReport, which puts an embedded form in the grid's place.
 * RunReportQuery fills Rows from the database, and bClick then narrows them through RowsView
 * without another query. The report fields and m_columns are shared state: ShowQueryReport sets
 * the fields before a run, and filtering, printing and bill lookup do nothing until a run has
 * filled m_columns.
 */
#include "FrmBaseRepCenter.h"

#include "CanYinPublic.h"
#include "DataGrid.h"
#include "Db.h"
#include "DM.h"
#include "ExportMenu.h"
#include "FrmBaseRepSet.h"
#include "FrmBaseRepTmpFrm.h"
#include "FrmGath.h"
#include "GridLook.h"
#include "Messenger.h"
#include "Modules.h"
#include "Rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include "ItemTableModel.h"

#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::reports::RepCenterService;

namespace {

// Tree items carry their autId under this role: LoadReportTree writes it and TVClick reads it back
// to fetch the row again.
constexpr int AutIdRole = Qt::UserRole + 1;

// Every bit of bit must be in mask, not just one: bit 6 against mask 4 gives 4, which differs from
// 6, so it is refused. The refusal message is shown here, so callers simply return.
bool allowed(int bit, int mask, QWidget *parent)
{
    if ((mask & bit) == bit)
        return true;
    zq::core::Messenger::current().numbered(QStringLiteral("1064"), false, parent);
    return false;
}

// A date box left as its empty mask holds only separators and blanks.
QString dateBoxText(const QLineEdit *e)
{
    const QString t = e->text();
    // QLineEdit::text() keeps the mask's separators, so an untouched 9999-99-99 box yields "--",
    // which would otherwise reach the filter as a value. A single digit is enough for the text to
    // be passed on.
    for (QChar c : t)
        if (c.isDigit())
            return t.trimmed();
    return QString();
}

} // namespace

std::function<void(QWidget *, const QString &)> TFrmBaseRepCenter::openBill = [](QWidget *parent, const QString &billNo) {
    TFrmGath::openChecked(parent, billNo, QString());
};

std::function<void(QWidget *)> TFrmBaseRepCenter::openDefinitions = [](QWidget *parent) {
    // Definitions hold report SQL: administrators only.
    if (zq::core::ModuleDispatcher::adminGate && !zq::core::ModuleDispatcher::adminGate(parent))
        return;
    // The dialog works on DM's connection, so without DM there is nothing to open it on.
    if (!zq::core::DM)
        return;
    // exec() returns only when the dialog is closed, so sbtSetClick can reload the tree right
    // after this call and pick up the edits.
    TFrmBaseRepSet dlg(zq::core::DM->DBCon, parent);
    dlg.exec();
};

std::function<void()> TFrmBaseRepCenter::hideNavPanel;
std::function<void()> TFrmBaseRepCenter::restoreNavPanel;

// Only builds and connects the widgets and stores the prefix; reports are first read in FormShow.
TFrmBaseRepCenter::TFrmBaseRepCenter(zq::Db &db, const QString &categoryPrefix, QWidget *parent)
    : TFrmBase(parent), CategoryPrefix(categoryPrefix), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseRepCenter"));
    resize(1100, 700);
    auto *outer = new QHBoxLayout(this);
    auto *split = new QSplitter(this);
    outer->addWidget(split);

    TV = new QTreeWidget(split);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderLabel(QStringLiteral("报表类型"));
    split->addWidget(TV);

    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(right);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *gv = new QVBoxLayout(GroupBox1);
    pnlFilter = new QWidget(GroupBox1);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    pnlFilter->setMinimumHeight(30);
    gv->addWidget(pnlFilter);
    // Each ShowQueryReport creates this button anew, because it deletes everything directly inside
    // pnlFilter.
    btnFind = nullptr;

    PageControl1 = new QTabWidget(GroupBox1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    DBGrid1 = new zq::widgets::DataGrid(PageControl1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    Rows = new zq::widgets::ItemTableModel(this);
    Rows->setObjectName(QStringLiteral("Rows"));
    // The grid and the chart are given RowsView, so filtering and sorting leave the rows in Rows
    // untouched. Row numbers taken from the grid therefore belong to RowsView and must not be used
    // on Rows directly.
    RowsView = new zq::members::RowFilterProxy(this);
    RowsView->setObjectName(QStringLiteral("RowsView"));
    RowsView->setSourceModel(Rows);
    DBGrid1->setModel(RowsView);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSortingEnabled(true);
    // Rows come in the report's own order until a title is clicked.
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    RowsView->sort(-1);
    DBGrid1->installEventFilter(this);
    PageControl1->addTab(DBGrid1, QStringLiteral("      数据      "));
    Chart = new zq::members::RepChartPage(PageControl1);
    Chart->setObjectName(QStringLiteral("Chart"));
    PageControl1->addTab(Chart, QStringLiteral("      图表      "));
    gv->addWidget(PageControl1, 1);
    Period.build(GroupBox1);
    gv->addWidget(Period.bar);
    rv->addWidget(GroupBox1, 1);

    pnlTools = new QWidget(right);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    auto *tools = new QHBoxLayout(pnlTools);
    tools->setContentsMargins(0, 0, 0, 0);
    sbtPrint = makeButton(pnlTools, QStringLiteral("sbtPrint"), QStringLiteral("打印表格"));
    sbtSet = makeButton(pnlTools, QStringLiteral("sbtSet"), QStringLiteral("设置"));
    sbtField = makeButton(pnlTools, QStringLiteral("sbtField"), QStringLiteral("列设置"));
    sbtDetail = makeButton(pnlTools, QStringLiteral("sbtDetail"), QStringLiteral("明细"));
    sbtExport = makeButton(pnlTools, QStringLiteral("sbtExport"), QStringLiteral("导出"));
    mnuExport = zq::core::exportMenu(this, [this](int kind) { EXCEL1Click(kind); });
    sbtExport->setMenu(mnuExport);
    sbtClose = makeButton(pnlTools, QStringLiteral("sbtClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {sbtPrint, sbtSet, sbtField, sbtDetail, sbtExport, sbtClose})
        tools->addWidget(b);
    tools->addStretch(1);
    rv->addWidget(pnlTools);

    // Shares the right side with GroupBox1: ShowFixedReport and ShowQueryReport show one and hide
    // the other, so both have stretch 1 in the same layout.
    pnlEmbed = new QWidget(right);
    pnlEmbed->setObjectName(QStringLiteral("pnlEmbed"));
    auto *ev = new QVBoxLayout(pnlEmbed);
    ev->setContentsMargins(0, 0, 0, 0);
    pnlEmbed->hide();
    rv->addWidget(pnlEmbed, 1);
    split->addWidget(right);
    split->setStretchFactor(1, 1);

    connect(TV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { TVClick(it); });
    connect(Period.btnRefresh, &QPushButton::clicked, this, &TFrmBaseRepCenter::RunReportQuery);
    connect(sbtPrint, &QPushButton::clicked, this, &TFrmBaseRepCenter::sbtPrintClick);
    connect(sbtSet, &QPushButton::clicked, this, &TFrmBaseRepCenter::sbtSetClick);
    connect(sbtField, &QPushButton::clicked, this, &TFrmBaseRepCenter::sbtFieldClick);
    connect(sbtDetail, &QPushButton::clicked, this, &TFrmBaseRepCenter::OpenBillDetail);
    connect(sbtClose, &QPushButton::clicked, this, &QWidget::close);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { OpenBillDetail(); });
    if (zq::core::golPub)
        zq::widgets::applyGridLook(DBGrid1, *zq::core::golPub);
}

TFrmBaseRepCenter::~TFrmBaseRepCenter()
{
    // Called whether or not the window was ever activated, so the function installed here has to
    // cope with a panel that was not hidden before.
    if (restoreNavPanel)
        restoreNavPanel();
}

bool TFrmBaseRepCenter::event(QEvent *e)
{
    // Happens on each activation, so the panel is hidden again when the user comes back from
    // another window. The event still goes on to the base class.
    if (e->type() == QEvent::WindowActivate && hideNavPanel)
        hideNavPanel();
    return TFrmBase::event(e);
}

void TFrmBaseRepCenter::FormShow()
{
    TFrmBase::FormShow();
    // The tree is loaded on the first show only; hiding and showing the window again keeps the
    // report and rows the user had.
    if (m_shown)
        return;
    m_shown = true;
    sbtSet->setVisible(zq::core::golPub && zq::core::golPub->CaptionCapture);
    LoadReportTree();
}

void TFrmBaseRepCenter::keyPressEvent(QKeyEvent *e)
{
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_F5) {
        // While a fixed report is embedded, GroupBox1 is hidden and F5 does nothing here; the key
        // is consumed in both cases.
        if (GroupBox1->isVisible())
            RunReportQuery();
        return;
    }
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_F9) {
        bClick();
        return;
    }
    TFrmBase::keyPressEvent(e);
}

bool TFrmBaseRepCenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter in the grid acts like a double click. Returning true keeps the key from the grid,
        // which would otherwise handle it as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            OpenBillDetail();
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

TFrmBaseRepTmpFrm *TFrmBaseRepCenter::embedded() const
{
    // Only direct children count, so a form of this type nested deeper inside an embedded one is
    // not mistaken for it.
    return pnlEmbed->findChild<TFrmBaseRepTmpFrm *>(QString(), Qt::FindDirectChildrenOnly);
}

void TFrmBaseRepCenter::showError(const QString &error)
{
    // Both texts go in with one arg() call: with two chained calls, a "%1" or "%2" inside the
    // report name could be taken for a placeholder.
    zq::core::Messenger::current().error(QStringLiteral("%1：%2").arg(ReportName, error));
}

void TFrmBaseRepCenter::LoadReportTree()
{
    TV->clear();
    QString error;
    const auto rows = RepCenterService::rowsOfCategory(m_db, CategoryPrefix, &error);
    // The tree has already been cleared, so after a failed read it stays empty, while the report
    // on the right is left as it was.
    if (!error.isEmpty()) {
        zq::core::Messenger::current().error(error);
        return;
    }
    const zq::reports::RepTree tree = RepCenterService::buildTree(rows);
    auto add = [](QTreeWidgetItem *item, const zq::reports::RepTreeNode &n) {
        item->setText(0, n.caption);
        item->setData(0, AutIdRole, n.autId);
    };
    for (const auto &root : tree.roots) {
        auto *top = new QTreeWidgetItem(TV);
        add(top, root);
        for (const auto &child : root.children)
            add(new QTreeWidgetItem(top), child);
    }
    TV->expandAll();
    // Runs on every load, so reloading the tree from sbtSetClick also brings the view back to this
    // first report.
    if (!tree.firstReportId.isEmpty())
        ShowQueryReport(tree.firstReportId);
}

void TFrmBaseRepCenter::TVClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const qint64 autId = item->data(0, AutIdRole).toLongLong();
    if (autId == 0)
        return;   // a category
    // Must come before a new form is created, because ShowFixedReport adds its form without
    // removing an earlier one.
    ReleaseEmbeddedForms();
    QString error;
    // The row is read afresh instead of being kept in the tree, so isFrm, the name and the layout
    // key are those stored at the time of the click.
    const auto row = RepCenterService::byAutId(m_db, autId, &error);
    if (!error.isEmpty()) {
        zq::core::Messenger::current().error(error);
        return;
    }
    if (!row)
        return;
    if (row->isFrm)
        ShowFixedReport(row->id, row->rName, row->tableName);
    else
        ShowQueryReport(row->id);
}

void TFrmBaseRepCenter::ShowQueryReport(const QString &id)
{
    GroupBox1->show();
    pnlTools->show();
    pnlEmbed->hide();
    // Has to run before LayoutKey is changed and the rows are cleared: the grid still has the
    // previous report's columns, and they belong under that report's key.
    zq::members::repui::saveLayout(*DBGrid1, LayoutKey);

    // The filter bar, laid out from the left.
    qDeleteAll(pnlFilter->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The widgets behind these entries have just been deleted, so the pointers must be dropped
    // before anything reads the list.
    m_filters.clear();
    btnFind = nullptr;
    QString error;
    const auto controls = RepCenterService::filterRows(m_db, id, &error);
    // x is the left edge of the next widget. With a label 40 wide, the label sits at 20, x becomes
    // 65, an 80 wide text box goes there, and the next label starts at 65 + 5 + 80 = 150.
    int x = 20;
    for (const auto &r : controls) {
        auto *label = new QLabel(r.lName, pnlFilter);
        label->adjustSize();
        label->move(x, 6);
        label->show();
        x += label->width() + 5;
        QWidget *w = nullptr;
        int width = 0;
        switch (r.controlType) {
        case 1: {
            auto *e = new QLineEdit(pnlFilter);
            w = e;
            width = 80;
            break;
        }
        case 2: {
            auto *e = new QLineEdit(pnlFilter);
            e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            w = e;
            width = 60;
            break;
        }
        case 3: {
            auto *e = new QLineEdit(pnlFilter);
            e->setInputMask(QStringLiteral("9999-99-99"));
            w = e;
            width = 90;
            break;
        }
        case 4: {
            auto *c = new QComboBox(pnlFilter);
            // The first item added becomes the current one, so the box starts on this blank entry
            // with a null key, meaning nothing chosen.
            c->addItem(QString(), QVariant());
            QString lookupError;
            for (const auto &entry : RepCenterService::lookupEntries(m_db, r, &lookupError))
                c->addItem(entry.shown, entry.key);
            if (!lookupError.isEmpty())
                zq::core::Messenger::current().error(lookupError);
            w = c;
            width = 100;
            break;
        }
        case 5: {
            auto *c = new QCheckBox(pnlFilter);
            w = c;
            width = 20;
            // Moves the check box closer to its label: after a 40 wide label it sits at 61 instead
            // of 65, and the next label starts at 61 + 5 + 20 = 86.
            x -= 4;
            break;
        }
        default:
            break;
        }
        // An unknown control type leaves its label on the bar but adds nothing to m_filters, so it
        // takes no part in the filter.
        if (!w)
            continue;
        // Names count the controls actually added (flt0, flt1, ...), so a skipped row leaves no
        // gap in the numbers.
        w->setObjectName(QStringLiteral("flt%1").arg(m_filters.size()));
        w->setToolTip(r.hint);
        w->setGeometry(x, 2, width, 24);
        w->show();
        x += 5 + width;
        m_filters << FilterControl{r, w};
    }
    btnFind = makeButton(pnlFilter, QStringLiteral("btnFind"), QStringLiteral("查找(&F9)"));
    btnFind->setGeometry(x, 2, 80, 24);
    btnFind->show();
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseRepCenter::bClick);

    const auto report = RepCenterService::byId(m_db, id, &error);
    if (!error.isEmpty())
        zq::core::Messenger::current().error(error);
    // Cleared first, so that a missing report or one without SQL does not leave the previous
    // report's statement for F5 to run, or its layout key for the next save.
    LayoutKey.clear();
    DetailKey.clear();
    ReportSql.clear();
    // The bar's own hidden state is also the switch RunReportQuery reads to decide whether a
    // period applies, so it must be set before the run below.
    Period.bar->setVisible(report && report->isDate);
    DateColumn = report ? report->dateField : QString();
    if (report && !report->sql.trimmed().isEmpty()) {
        GroupBox1->setTitle(report->rName);
        ReportName = report->rName;
        LayoutKey = report->tableName;
        DetailKey = report->minXiKey;
        ReportSql = report->sql;
        ReportGroupBy = report->groupBy;
        ReportOrderBy = report->orderBy;
        RunReportQuery();
    } else {
        // Nothing to run: no rows of the report shown before stay.
        if (report) {
            GroupBox1->setTitle(report->rName);
            ReportName = report->rName;
        }
        clearRows();
    }
    sbtDetail->setVisible(!DetailKey.isEmpty());
}

void TFrmBaseRepCenter::clearRows()
{
    // The predicate goes before the rows do, since it was built for the old columns. As every run
    // starts here, a refreshed report shows all its rows until bClick applies the filter again.
    RowsView->setPredicate(nullptr);
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    RowsView->sort(-1);
    Rows->clear();
    m_columns.clear();
    DBGrid1->recalcFooter();
    // Called with an empty layout key once the model is empty, so that the chart page is refilled
    // from the emptied view.
    Chart->FillChartFieldLists(m_db, QString(), RowsView);
}

void TFrmBaseRepCenter::RunReportQuery()
{
    clearRows();
    if (ReportSql.trimmed().isEmpty())
        return;
    std::optional<zq::reports::Period> period;
    // isHidden() asks about the bar itself, while isVisible() would also be false as long as the
    // window around it is not yet on screen, and the period would then be left out.
    if (!Period.bar->isHidden())
        period = zq::reports::Period{Period.begin(), Period.end()};
    zq::reports::RepCenterRow r;
    r.sql = ReportSql;
    r.dateField = DateColumn;
    r.groupBy = ReportGroupBy;
    r.orderBy = ReportOrderBy;
    const zq::reports::CentreStatement s = RepCenterService::statement(r, period);
    if (!s.ok) {
        showError(s.error);
        return;
    }
    // The runner's own connection is opened at the first run and reused afterwards, with the same
    // parameters as m_db.
    if (!m_runner.isOpen() && !m_runner.open(m_db.params())) {
        showError(m_runner.lastError());
        return;
    }
    const zq::reports::ReportResult result = m_runner.run(s.sql, s.values);
    if (!result.ok) {
        showError(result.error);
        return;
    }
    // Set only after a successful run; until then m_columns stays empty from clearRows, which is
    // how the other actions recognise that there is no result.
    m_columns = result.columns;
    Rows->setColumnCount(int(result.columns.size()));
    Rows->setHorizontalHeaderLabels(result.columns);
    QList<QList<QStandardItem *>> rows;
    rows.reserve(result.rows.size());
    for (const QVariantList &values : result.rows) {
        QList<QStandardItem *> row;
        for (const QVariant &v : values) {
            auto *it = new QStandardItem;
            // Stored as the variant itself, not as text, so numbers and dates keep their type for
            // the filter, which reads the same role.
            it->setData(v, Qt::EditRole);
            it->setEditable(false);
            row << it;
        }
        rows.append(row);
    }
    Rows->resetRows(rows);
    PageControl1->setCurrentIndex(0);
    // Comes after the columns exist, because the stored layout is applied to the columns of the
    // grid.
    zq::members::repui::applyLayout(*DBGrid1, LayoutKey);
    FillChartFieldLists();
}

zq::reports::RowFilter TFrmBaseRepCenter::BuildFilterText()
{
    QList<zq::reports::FilterInput> inputs;
    // Inputs are gathered in the order of the bar. A combo box gives both its shown text and its
    // key, a check box only its state, and a date box goes through dateBoxText so that an empty
    // mask counts as no text.
    for (const FilterControl &f : std::as_const(m_filters)) {
        zq::reports::FilterInput in;
        in.controlType = f.row.controlType;
        in.hint = f.row.hint;
        if (auto *e = qobject_cast<QLineEdit *>(f.widget))
            in.text = f.row.controlType == 3 ? dateBoxText(e) : e->text();
        else if (auto *c = qobject_cast<QComboBox *>(f.widget)) {
            in.text = c->currentText();
            in.key = c->currentData();
        } else if (auto *b = qobject_cast<QCheckBox *>(f.widget))
            in.checked = b->isChecked();
        inputs << in;
    }
    zq::reports::RowFilter filter = RepCenterService::buildFilter(inputs, m_columns);
    // A filter that could not be built leaves the description as it was, matching the grid, whose
    // predicate bClick does not touch then.
    if (filter.ok)
        FilterDescription = filter.description;
    return filter;
}

void TFrmBaseRepCenter::bClick()
{
    if (m_columns.isEmpty())
        return;
    const zq::reports::RowFilter filter = BuildFilterText();
    if (!filter.ok) {
        showError(filter.error);
        return;
    }
    if (filter.isEmpty()) {
        RowsView->setPredicate(nullptr);
    } else {
        // The filter is captured by value because the proxy calls this long after bClick has
        // returned. Here row is a row of Rows, not of the sorted view, so cells are read from Rows
        // directly.
        RowsView->setPredicate([this, filter](int row) {
            return filter.accepts([this, row](int c) { return Rows->index(row, c).data(Qt::EditRole); });
        });
    }
    // The footer and the chart depend on the visible rows, so both are refreshed after each change
    // of the predicate.
    DBGrid1->recalcFooter();
    if (RowsView->rowCount() > 0)
        DBGrid1->setCurrentIndex(RowsView->index(0, 0));
    Chart->redraw();
}

void TFrmBaseRepCenter::FillChartFieldLists()
{
    Chart->FillChartFieldLists(m_db, LayoutKey, RowsView);
}

void TFrmBaseRepCenter::OpenBillDetail()
{
    int column = -1;
    // The bill number is found by column name in any letter case, so "bno" works as well as "BNo";
    // a result without such a column has no bill to open.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).compare(QStringLiteral("BNo"), Qt::CaseInsensitive) == 0)
            column = c;
    if (column < 0 || RowsView->rowCount() == 0)
        return;
    const QModelIndex current = DBGrid1->currentIndex();
    // With no current cell the first visible row is used; the earlier row count test guarantees
    // that it exists.
    const int row = current.isValid() ? current.row() : 0;
    const QString billNo = RowsView->index(row, column).data().toString().trimmed();
    if (!billNo.isEmpty() && openBill)
        openBill(this, billNo);
}

void TFrmBaseRepCenter::ShowFixedReport(const QString &id, const QString &name, const QString &layoutKey)
{
    pnlEmbed->show();
    GroupBox1->hide();
    pnlTools->hide();
    // The form is created as a direct child of pnlEmbed, which is what embedded() and
    // ReleaseEmbeddedForms search for.
    TFrmBaseRepTmpFrm *form = TFrmBaseRepTmpFrm::create(RepCenterService::fixedNumber(id), m_db, pnlEmbed);
    if (!form)
        return;   // no such analysis: the panel stays empty
    form->Tag = RepCenterService::fixedNumber(id);
    form->LayoutKey = layoutKey;
    // The window's own rights are handed on before the form is shown, so that it has the same mask
    // from the start.
    form->RightsMask = RightsMask;
    form->setWindowTitle(name);
    pnlEmbed->layout()->addWidget(form);
    form->show();
}

void TFrmBaseRepCenter::ReleaseEmbeddedForms()
{
    // findChildren returns a list of its own, so the loop is not disturbed when each delete also
    // takes the form out of pnlEmbed.
    const auto forms = pnlEmbed->findChildren<TFrmBaseRepTmpFrm *>(QString(), Qt::FindDirectChildrenOnly);
    for (TFrmBaseRepTmpFrm *f : forms)
        delete f;
}

void TFrmBaseRepCenter::sbtPrintClick()
{
    // The right is tested first, so a user without it gets the refusal message even when there is
    // nothing to print.
    if (!allowed(zq::core::Rights::Print, RightsMask, this) || m_columns.isEmpty())
        return;
    const QString header = Period.headerDates(true) + GroupBox1->title() + QStringLiteral("\n过滤条件") + FilterDescription;
    zq::members::repui::printGrid(*DBGrid1, GroupBox1->title(), header, this);
}

void TFrmBaseRepCenter::sbtFieldClick()
{
    zq::members::repui::columnDialog(*DBGrid1, LayoutKey, this);
}

void TFrmBaseRepCenter::EXCEL1Click(int kind)
{
    if (!allowed(zq::core::Rights::Export, RightsMask, this))
        return;
    zq::members::repui::exportGrid(*DBGrid1, kind, this);
}

void TFrmBaseRepCenter::sbtSetClick()
{
    if (openDefinitions)
        openDefinitions(this);
    LoadReportTree();
}

// ------------------------------------------------------------------ categories

TFrmBaseRepCenterBook::TFrmBaseRepCenterBook(zq::Db &db, QWidget *parent)
    : TFrmBaseRepCenter(db, QStringLiteral("01"), parent)
{
    // Replaces the object name set by the base constructor, so that each category window carries
    // its own. The other four classes do the same.
    setObjectName(QStringLiteral("FrmBaseRepCenterBook"));
    setWindowTitle(QStringLiteral("预订分析报表"));
}

TFrmBaseRepCenterOpen::TFrmBaseRepCenterOpen(zq::Db &db, QWidget *parent)
    : TFrmBaseRepCenter(db, QStringLiteral("02"), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterOpen"));
    setWindowTitle(QStringLiteral("点菜收银分析报表"));
}

TFrmBaseRepCenterCaiWu::TFrmBaseRepCenterCaiWu(zq::Db &db, QWidget *parent)
    : TFrmBaseRepCenter(db, QStringLiteral("03"), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterCaiWu"));
    setWindowTitle(QStringLiteral("财务分析报表"));
}

TFrmBaseRepCenterJYAnalyse::TFrmBaseRepCenterJYAnalyse(zq::Db &db, QWidget *parent)
    : TFrmBaseRepCenter(db, QStringLiteral("04"), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterJYAnalyse"));
    setWindowTitle(QStringLiteral("营业情况"));
}

// The prefix cannot be worked out from ModuleTag: tags 4101 to 4104 go with "01" to "04", but 4105
// goes with "08".
TFrmBaseRepCenterVIP::TFrmBaseRepCenterVIP(zq::Db &db, QWidget *parent)
    : TFrmBaseRepCenter(db, QStringLiteral("08"), parent)
{
    setObjectName(QStringLiteral("FrmBaseRepCenterVIP"));
    setWindowTitle(QStringLiteral("会员分析报表"));
}

#include "moc_FrmBaseRepCenter.cpp"
