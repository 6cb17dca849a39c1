/*
 * Edits report definitions and their query filters in memory, test-runs their SQL into one result
 * grid, and moves reports to and from exchange files. m_cur picks one Entry of m_entries; the
 * boxes and GridFilter are working copies, so edits reach the lists only through storeBoxes and
 * storeFilters. An Entry keeps the row as edited beside the row as loaded, and saving sends the
 * new, changed and deleted rows. Runs go through m_runner and end in showResult or logError, while
 * m_runKey remembers whose column layout belongs to the grid.
 */
#include "FrmRepDesign.h"

#include "FrmRep.h"

#include "DataGrid.h"
#include "Db.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "ReportResultModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

using namespace zq::reports;
using zq::core::Messenger;

namespace {

// Auto-default is switched off because the form is a QDialog: there, Enter pressed in a line edit
// could otherwise click one of its buttons.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

QLineEdit *box(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Ties the wait cursor to a scope. Qt stacks override cursors, so each set needs exactly one
// restore, and the destructor gives it on every way out of the block.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Maps checkbox position to index in RepDefinition::iVer. Index 1 has no checkbox, so the two
// differ: position 1 is chkVer2 and stands for iVer[2]. The loops over chkVer count to 6 and rely
// on this array having six entries.
const int versionFlags[6] = {0, 2, 3, 4, 5, 6};
// The column order here is a contract: showFilters fills the cells in this order and storeFilters
// reads them back by number, 0 for the order up to 8 for the condition. A moved or added column
// must change in all three places.
const QStringList filterHeaders{QStringLiteral("序号"), QStringLiteral("字段名"), QStringLiteral("标题"),
                                QStringLiteral("类型"), QStringLiteral("宽度"), QStringLiteral("表名"),
                                QStringLiteral("关键字段"), QStringLiteral("显示字段"), QStringLiteral("条件")};

// Compares what can be edited and leaves autId out. SaveFilters has already matched the two rows
// by autId when it calls this.
bool sameFilter(const ReportFilter &a, const ReportFilter &b)
{
    return a.rid == b.rid && a.order == b.order && a.fieldName == b.fieldName && a.fieldTitle == b.fieldTitle
           && a.dataType == b.dataType && a.width == b.width && a.tabName == b.tabName && a.keyField == b.keyField
           && a.listField == b.listField && a.where == b.where;
}

} // namespace

// The two file choosers are static std::function members, so the dialog can be replaced by
// assigning another function. The callers take an empty string as a cancelled choice.
std::function<QString(QWidget *, const QString &)> TFrmRepDesign::saveFileName =
    [](QWidget *parent, const QString &proposed) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("导出报表为文件"), proposed,
                                            QStringLiteral("报表文件 (*.CRF)"));
    };
std::function<QString(QWidget *)> TFrmRepDesign::openFileName = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("导入报表为文件"), QString(),
                                        QStringLiteral("报表文件 (*.CRF)"));
};

// Builds all widgets first, then connects them, then loads data. layoutDb may be null, in which
// case the column layout buttons stay disabled. Widgets belong to their Qt parents, so the
// destructor has nothing to delete.
TFrmRepDesign::TFrmRepDesign(zq::Db &db, zq::Db *layoutDb, ReportRunner &runner, const QString &templateFile,
                             QWidget *parent)
    : TFrmBase(parent), m_db(db), m_layoutDb(layoutDb), m_runner(runner), m_template(templateFile)
{
    setObjectName(QStringLiteral("FrmRepDesign"));
    setWindowTitle(QStringLiteral("报表设计"));
    m_result = new ReportResultModel(this);
    auto *top = new QVBoxLayout(this);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    top->addWidget(PageControl, 1);

    // 报表列表
    auto *listPage = new QWidget;
    auto *listLay = new QVBoxLayout(listPage);
    // The four columns must match the cells list in refreshList and storeBoxes, which both write
    // by column number.
    GridRep = new QTableWidget(0, 4, listPage);
    GridRep->setObjectName(QStringLiteral("GridRep"));
    GridRep->setHorizontalHeaderLabels({QStringLiteral("tag"), QStringLiteral("归类"), QStringLiteral("编号"),
                                        QStringLiteral("报表名称")});
    GridRep->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridRep->setSelectionMode(QAbstractItemView::SingleSelection);
    GridRep->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLay->addWidget(GridRep, 1);
    auto *nav = new QHBoxLayout;
    btnAdd = button(listPage, "btnAdd", QStringLiteral("新增"));
    btnDelete = button(listPage, "btnDelete", QStringLiteral("删除"));
    nav->addWidget(btnAdd);
    nav->addWidget(btnDelete);
    auto *gbFilter = new QGroupBox(QStringLiteral("过滤"), listPage);
    auto *fl = new QHBoxLayout(gbFilter);
    fl->addWidget(new QLabel(QStringLiteral("归类"), gbFilter));
    edtFilterClass = box(gbFilter, "edtFilterClass");
    fl->addWidget(edtFilterClass);
    chkFilterProce = new QCheckBox(QStringLiteral("存储过程"), gbFilter);
    chkFilterProce->setObjectName(QStringLiteral("chkFilterProce"));
    fl->addWidget(chkFilterProce);
    btnFilter = button(gbFilter, "btnFilter", QStringLiteral("过滤"));
    fl->addWidget(btnFilter);
    nav->addWidget(gbFilter);
    listLay->addLayout(nav);
    auto *gbSql = new QGroupBox(QStringLiteral("SQL"), listPage);
    auto *sl = new QVBoxLayout(gbSql);
    auto *tl = new QHBoxLayout;
    tl->addWidget(new QLabel(QStringLiteral("表名"), gbSql));
    cbTables = new QComboBox(gbSql);
    cbTables->setObjectName(QStringLiteral("cbTables"));
    tl->addWidget(cbTables, 1);
    btnExecSQL = button(gbSql, "btnExecSQL", QStringLiteral("执行SQL"));
    tl->addWidget(btnExecSQL);
    sl->addLayout(tl);
    MemoSQL = memo(gbSql, "MemoSQL");
    sl->addWidget(MemoSQL);
    listLay->addWidget(gbSql);
    // The page was created without a parent; addTab hands it to the tab widget, which then owns
    // it. The other two pages are added the same way.
    PageControl->addTab(listPage, QStringLiteral("报表列表"));

    // 报表内容
    auto *defPage = new QWidget;
    auto *defLay = new QVBoxLayout(defPage);
    auto *form = new QFormLayout;
    edtTag = box(defPage, "edtTag");
    edtRID = box(defPage, "edtRID");
    edtRName = box(defPage, "edtRName");
    edtFrmName = box(defPage, "edtFrmName");
    edtDate = box(defPage, "edtDate");
    edtClass = box(defPage, "edtClass");
    chkProce = new QCheckBox(QStringLiteral("是否存储过程"), defPage);
    chkProce->setObjectName(QStringLiteral("chkProce"));
    form->addRow(QStringLiteral("tag"), edtTag);
    form->addRow(QStringLiteral("编号"), edtRID);
    form->addRow(QStringLiteral("报表名称"), edtRName);
    form->addRow(QStringLiteral("窗体名称"), edtFrmName);
    form->addRow(QStringLiteral("日期字段"), edtDate);
    form->addRow(QString(), new QLabel(QStringLiteral("需要日期过滤，必须输入"), defPage));
    form->addRow(QStringLiteral("归类"), edtClass);
    form->addRow(QString(), chkProce);
    defLay->addLayout(form);
    MemoSQL0 = memo(defPage, "MemoSQL0");
    MemoWhere = memo(defPage, "MemoWhere");
    MemoOrder = memo(defPage, "MemoOrder");
    defLay->addWidget(new QLabel(QStringLiteral("SQL0"), defPage));
    defLay->addWidget(MemoSQL0, 2);
    defLay->addWidget(new QLabel(QStringLiteral("swhere"), defPage));
    defLay->addWidget(MemoWhere, 1);
    defLay->addWidget(new QLabel(QStringLiteral("sorder"), defPage));
    defLay->addWidget(MemoOrder, 1);
    auto *gbVer = new QGroupBox(QStringLiteral("版本区分"), defPage);
    auto *vl = new QHBoxLayout(gbVer);
    for (int i = 0; i < 6; ++i) {
        chkVer[i] = new QCheckBox(QStringLiteral("iVer%1").arg(versionFlags[i]), gbVer);
        chkVer[i]->setObjectName(QStringLiteral("chkVer%1").arg(versionFlags[i]));
        vl->addWidget(chkVer[i]);
    }
    defLay->addWidget(gbVer);
    auto *period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("起始"), defPage));
    BeginDate = new QDateEdit(defPage);
    BeginDate->setObjectName(QStringLiteral("BeginDate"));
    EndDate = new QDateEdit(defPage);
    EndDate->setObjectName(QStringLiteral("EndDate"));
    for (QDateEdit *d : {BeginDate, EndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    period->addWidget(BeginDate);
    period->addWidget(new QLabel(QStringLiteral("至"), defPage));
    period->addWidget(EndDate);
    btnTime = button(defPage, "btnTime", QStringLiteral("时段"));
    PMTime = new QMenu(btnTime);
    PMTime->setObjectName(QStringLiteral("PMTime"));
    // The position in this list is the tag passed to periodForMenuTag, so the order matters. The
    // third text sends tag 2 and the last sends 6.
    const QStringList times{QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月"), QStringLiteral("本年"),
                            QStringLiteral("上一周"), QStringLiteral("上一月"), QStringLiteral("上一年")};
    for (int tag = 0; tag < times.size(); ++tag) {
        // tag is captured by value because the action fires long after the loop variable is gone.
        QAction *a = PMTime->addAction(times.at(tag), this, [this, tag] { setPeriodByTag(tag); });
        a->setObjectName(QStringLiteral("PMTime%1").arg(tag));
    }
    btnTime->setMenu(PMTime);
    period->addWidget(btnTime);
    period->addStretch(1);
    defLay->addLayout(period);
    auto *defButtons = new QHBoxLayout;
    btnSave = button(defPage, "btnSave", QStringLiteral("保存"));
    btnRun = button(defPage, "btnRun", QStringLiteral("执行报表"));
    btnColumns = button(defPage, "btnColumns", QStringLiteral("显示列"));
    btnSaveWidths = button(defPage, "btnSaveWidths", QStringLiteral("保存列宽"));
    btnUpload = button(defPage, "btnUpload", QStringLiteral("上传表格字段"));
    btnDownload = button(defPage, "btnDownload", QStringLiteral("下载表格字段"));
    btnExport = button(defPage, "btnExport", QStringLiteral("导出报表为文件"));
    btnImport = button(defPage, "btnImport", QStringLiteral("导入报表为文件"));
    for (QPushButton *b : {btnSave, btnRun, btnColumns, btnSaveWidths, btnUpload, btnDownload, btnExport, btnImport})
        defButtons->addWidget(b);
    defLay->addLayout(defButtons);
    PageControl->addTab(defPage, QStringLiteral("报表内容"));

    // 报表查询字段
    auto *filterPage = new QWidget;
    auto *filterLay = new QVBoxLayout(filterPage);
    GridFilter = new QTableWidget(0, filterHeaders.size(), filterPage);
    GridFilter->setObjectName(QStringLiteral("GridFilter"));
    GridFilter->setHorizontalHeaderLabels(filterHeaders);
    filterLay->addWidget(GridFilter, 1);
    auto *fb = new QHBoxLayout;
    btnAddFilter = button(filterPage, "btnAddFilter", QStringLiteral("新增"));
    btnDeleteFilter = button(filterPage, "btnDeleteFilter", QStringLiteral("删除"));
    btnSaveFilter = button(filterPage, "btnSaveFilter", QStringLiteral("保存"));
    btnPreview = button(filterPage, "btnPreview", QStringLiteral("显示查询内容"));
    btnRunFilter = button(filterPage, "btnRunFilter", QStringLiteral("执行查询报表"));
    for (QPushButton *b : {btnAddFilter, btnDeleteFilter, btnSaveFilter, btnPreview, btnRunFilter})
        fb->addWidget(b);
    filterLay->addLayout(fb);
    GBQuery = new QGroupBox(QStringLiteral("查询内容"), filterPage);
    GBQuery->setObjectName(QStringLiteral("GBQuery"));
    // Passing GBQuery as parent installs the layout on it. PreviewFilterBar casts the box's layout
    // to QGridLayout without a check and depends on this line.
    new QGridLayout(GBQuery);
    filterLay->addWidget(GBQuery);
    PageControl->addTab(filterPage, QStringLiteral("报表查询字段"));

    // 执行结果
    auto *gbResult = new QGroupBox(QStringLiteral("执行结果"), this);
    auto *rl = new QVBoxLayout(gbResult);
    ResultPages = new QTabWidget(gbResult);
    ResultPages->setObjectName(QStringLiteral("ResultPages"));
    auto *resPage = new QWidget;
    auto *resLay = new QVBoxLayout(resPage);
    MemoCondition = memo(resPage, "MemoCondition");
    MemoCondition->setReadOnly(true);
    MemoCondition->setMaximumHeight(60);
    resLay->addWidget(MemoCondition);
    lblLimit = new QLabel(resPage);
    lblLimit->setObjectName(QStringLiteral("lblLimit"));
    resLay->addWidget(lblLimit);
    Grid = new zq::widgets::DataGrid(resPage);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(m_result);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resLay->addWidget(Grid, 1);
    ResultPages->addTab(resPage, QStringLiteral("执行结果"));
    MemoLog = memo(ResultPages, "MemoLog");
    MemoLog->setReadOnly(true);
    ResultPages->addTab(MemoLog, QStringLiteral("出错日志"));
    rl->addWidget(ResultPages);
    top->addWidget(gbResult, 1);
    btnClose = button(this, "btnClose", QStringLiteral("关闭"));
    top->addWidget(btnClose, 0, Qt::AlignRight);

    // Row changes made by refreshList itself are ignored through m_loading; only a move made
    // outside a refill switches the definition.
    connect(GridRep, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!m_loading)
            selectDefinition(row);
    });
    // Copies the row's class into the filter box without applying it. The entry index comes from
    // the item's user data, and a row without an item gives -1 and does nothing.
    connect(GridRep, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const int i = GridRep->item(row, 0) ? GridRep->item(row, 0)->data(Qt::UserRole).toInt() : -1;
        if (i >= 0 && i < m_entries.size())
            edtFilterClass->setText(m_entries.at(i).def.iClass);
    });
    // The boxes and filters are stored first, since m_cur then moves to the new entry and
    // showBoxes overwrites what was typed. The new entry exists only in memory until
    // SaveDefinitions.
    connect(btnAdd, &QPushButton::clicked, this, [this] {
        storeBoxes();
        storeFilters();
        Entry e;
        e.def.isShow = true;
        // Edited and original copies start equal, so comparing them would not reveal a new row.
        // Saving recognises it by its autId of 0 instead.
        e.original = e.def;
        m_entries << e;
        m_cur = m_entries.size() - 1;
        m_filters.clear();
        m_filtersOriginal.clear();
        m_filtersDeleted.clear();
        refreshList();
        showBoxes();
        showFilters();
        PageControl->setCurrentIndex(1);
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        if (m_cur < 0 || m_cur >= m_entries.size())
            return;
        // Only rows that exist in the database need a delete on save. An entry that was never
        // saved just leaves the list.
        if (m_entries.at(m_cur).def.autId > 0)
            m_deleted << m_entries.at(m_cur).def.autId;
        m_entries.removeAt(m_cur);
        // Keeps the same position, which is now the next entry, or steps back at the end: removing
        // index 2 of three entries leaves two, and qMin(2, 1) selects 1. Removing the last
        // remaining entry gives -1, no selection.
        m_cur = m_entries.isEmpty() ? -1 : qMin(m_cur, int(m_entries.size()) - 1);
        refreshList();
        loadFilters();
        showBoxes();
    });
    connect(btnFilter, &QPushButton::clicked, this, [this] { applyListFilter(); });
    // activated fires only for a choice made by the user, so filling the box in FillTableNames
    // does not start a query.
    connect(cbTables, &QComboBox::activated, this, [this](int i) {
        const ReportResult r = browseTable(m_runner, cbTables->itemText(i));
        if (!r.ok) {
            logError(r.error);
            return;
        }
        ReportResult copy = r;
        const bool cut = limitRows(&copy);
        // A table's rows belong to no report, so the key is emptied. This must come before
        // showResult, which updates the layout buttons from it.
        m_runKey.clear();
        showResult(copy, cut);
    });
    connect(btnExecSQL, &QPushButton::clicked, this, [this] { ExecSQL(); });
    connect(edtFrmName, &QLineEdit::textChanged, this, [this] { updateLayoutButtons(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveDefinitions(); });
    // Runs with an empty Condition. The condition text is cleared first so that one from an
    // earlier filtered run is not shown beside this result.
    connect(btnRun, &QPushButton::clicked, this, [this] {
        MemoCondition->clear();
        RunReport(Condition());
    });
    // The tests repeat those of updateLayoutButtons, so the handler never dereferences a null
    // layout database or edits the layout of a report other than the one last run. The grid is
    // laid out again only if the dialog returns true.
    connect(btnColumns, &QPushButton::clicked, this, [this] {
        if (!m_layoutDb || m_runKey.isEmpty() || m_runKey != edtFrmName->text())
            return;
        // The designer is behind the administrator gate.
        if (zq::core::GridLayouts::ShowGridColumnDialog(*m_layoutDb, m_runKey, true, this))
            zq::core::GridLayouts::ApplyGridLayout(*m_layoutDb, *Grid, m_runKey);
    });
    connect(btnSaveWidths, &QPushButton::clicked, this, [this] {
        if (m_layoutDb && !m_runKey.isEmpty() && m_runKey == edtFrmName->text())
            zq::core::GridLayouts::SaveGridLayout(*m_layoutDb, *Grid, m_runKey);
    });
    // Upload and download make the same call between the two databases; only the flag differs,
    // false here and true for download.
    connect(btnUpload, &QPushButton::clicked, this, [this] {
        if (m_layoutDb && !m_runKey.isEmpty() && m_runKey == edtFrmName->text())
            zq::core::GridLayouts::CopyGridLayout(m_db, *m_layoutDb, false, m_runKey);
    });
    connect(btnDownload, &QPushButton::clicked, this, [this] {
        if (m_layoutDb && !m_runKey.isEmpty() && m_runKey == edtFrmName->text())
            zq::core::GridLayouts::CopyGridLayout(m_db, *m_layoutDb, true, m_runKey);
    });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportReport(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { ImportReport(); });
    // Cell edits are stored before the list grows, because showFilters rewrites every cell from
    // m_filters and would lose them. The new filter takes its rid from the box as it reads now.
    connect(btnAddFilter, &QPushButton::clicked, this, [this] {
        storeFilters();
        ReportFilter f;
        f.rid = edtRID->text();
        f.width = 120;
        // Counts on from the last filter in the list, not from the highest number: orders 1, 7, 3
        // give 4.
        f.order = m_filters.isEmpty() ? 1 : m_filters.last().order + 1;
        m_filters << f;
        showFilters();
        GridFilter->setCurrentCell(GridFilter->rowCount() - 1, 1);
    });
    // Storing first keeps edits in the other rows, as the grid is refilled afterwards. Grid rows
    // and m_filters share their index, so the current row names the filter to remove.
    connect(btnDeleteFilter, &QPushButton::clicked, this, [this] {
        storeFilters();
        const int row = GridFilter->currentRow();
        if (row < 0 || row >= m_filters.size())
            return;
        if (m_filters.at(row).autId > 0)
            m_filtersDeleted << m_filters.at(row).autId;
        m_filters.removeAt(row);
        showFilters();
    });
    connect(btnSaveFilter, &QPushButton::clicked, this, [this] { SaveFilters(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { PreviewFilterBar(); });
    // A condition that could not be built has already been logged by FilterCondition, so nothing
    // is run.
    connect(btnRunFilter, &QPushButton::clicked, this, [this] {
        const Condition c = FilterCondition();
        if (c.ok)
            RunReport(c);
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    const QDate today = QDate::currentDate();
    // Starts with the whole current month: on any day of a 30-day month the period is the 1st to
    // the 30th.
    BeginDate->setDate(QDate(today.year(), today.month(), 1));
    EndDate->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    // Must follow the creation of MemoLog and ResultPages, because a failed load goes to logError,
    // which uses both.
    LoadList();
    FillTableNames();
    PageControl->setCurrentIndex(0);
    updateLayoutButtons();
}

TFrmRepDesign::~TFrmRepDesign() = default;

// Replaces the list with the database's rows and forgets pending deletes. Each row is copied
// twice, as edited and as original, so a fresh list has no changes. A failed load is logged, and
// the form is still refreshed from whatever defs holds.
void TFrmRepDesign::LoadList()
{
    QList<RepDefinition> defs;
    QString error;
    if (!loadDefinitions(m_db, &defs, &error))
        logError(error);
    m_entries.clear();
    m_deleted.clear();
    for (const RepDefinition &d : std::as_const(defs))
        m_entries << Entry{d, d};
    m_cur = m_entries.isEmpty() ? -1 : 0;
    refreshList();
    loadFilters();
    showBoxes();
}

// Rebuilds the grid so that row i is entry i, which the selection and the list filter both depend
// on. Rows are hidden rather than removed for the same reason.
void TFrmRepDesign::refreshList()
{
    // Changing the row count or current cell emits currentCellChanged. Unguarded, that could reach
    // selectDefinition, whose storeBoxes would write the old box text over the entry m_cur now
    // points to.
    m_loading = true;
    GridRep->setRowCount(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        const RepDefinition &d = m_entries.at(i).def;
        const QStringList cells{d.iTag ? QString::number(d.iTag) : QString(), d.iClass, d.RID, d.RName};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setData(Qt::UserRole, i);
            GridRep->setItem(i, c, item);
        }
    }
    if (m_cur >= 0)
        GridRep->setCurrentCell(m_cur, 0);
    m_loading = false;
    applyListFilter();
}

// A row shows when it passes both tests. An empty class matches everything; otherwise the match is
// exact and case-sensitive, so "A" finds neither "a" nor "AB".
void TFrmRepDesign::applyListFilter()
{
    // In memory, as the list's filter: typed text is compared, never run.
    const QString cls = edtFilterClass->text();
    for (int i = 0; i < m_entries.size() && i < GridRep->rowCount(); ++i) {
        const RepDefinition &d = m_entries.at(i).def;
        const bool show = (!chkFilterProce->isChecked() || d.isProce) && (cls.isEmpty() || d.iClass == cls);
        GridRep->setRowHidden(i, !show);
    }
}

// The order is essential: storeBoxes writes to the entry at m_cur, so it must run before m_cur
// changes, and showBoxes after. A row outside the list becomes -1, which shows empty boxes.
void TFrmRepDesign::selectDefinition(int row)
{
    if (row == m_cur)
        return;
    storeBoxes();
    storeFilters();
    m_cur = row >= 0 && row < m_entries.size() ? row : -1;
    loadFilters();
    showBoxes();
    updateLayoutButtons();
}

RepDefinition TFrmRepDesign::shownDefinition() const
{
    // Starts from the stored entry so that fields without a box, such as autId and isShow, keep
    // their values.
    RepDefinition d = m_cur >= 0 ? m_entries.at(m_cur).def : RepDefinition();
    // Text that is not a number becomes 0, and 0 is displayed as an empty box: " 12 " gives 12,
    // "abc" gives 0.
    d.iTag = edtTag->text().trimmed().toInt();
    d.RID = edtRID->text();
    d.RName = edtRName->text();
    d.FrmName = edtFrmName->text();
    d.sDate = edtDate->text();
    d.iClass = edtClass->text();
    d.isProce = chkProce->isChecked();
    d.SQL0 = MemoSQL0->toPlainText();
    d.sWhere = MemoWhere->toPlainText();
    d.sOrder = MemoOrder->toPlainText();
    for (int i = 0; i < 6; ++i)
        d.iVer[versionFlags[i]] = chkVer[i]->isChecked();
    return d;
}

// Also refreshes the entry's list row, changing only the text so that the index in the items' user
// data stays. Does nothing without a selection.
void TFrmRepDesign::storeBoxes()
{
    if (m_cur < 0 || m_cur >= m_entries.size())
        return;
    m_entries[m_cur].def = shownDefinition();
    const RepDefinition &d = m_entries.at(m_cur).def;
    if (GridRep->rowCount() > m_cur) {
        const QStringList cells{d.iTag ? QString::number(d.iTag) : QString(), d.iClass, d.RID, d.RName};
        for (int c = 0; c < cells.size(); ++c)
            if (QTableWidgetItem *item = GridRep->item(m_cur, c))
                item->setText(cells.at(c));
    }
}

void TFrmRepDesign::showBoxes()
{
    const RepDefinition d = m_cur >= 0 ? m_entries.at(m_cur).def : RepDefinition();
    edtTag->setText(d.iTag ? QString::number(d.iTag) : QString());
    edtRID->setText(d.RID);
    edtRName->setText(d.RName);
    edtFrmName->setText(d.FrmName);
    edtDate->setText(d.sDate);
    edtClass->setText(d.iClass);
    chkProce->setChecked(d.isProce);
    MemoSQL0->setPlainText(d.SQL0);
    MemoWhere->setPlainText(d.sWhere);
    MemoOrder->setPlainText(d.sOrder);
    for (int i = 0; i < 6; ++i)
        chkVer[i]->setChecked(d.iVer[versionFlags[i]]);
    // Needed although edtFrmName's textChanged does the same: that signal stays silent when the
    // new name equals the old one.
    updateLayoutButtons();
}

// Holds the filters of the selected report only and replaces them whole, together with the list of
// pending filter deletes.
void TFrmRepDesign::loadFilters()
{
    m_filters.clear();
    m_filtersDeleted.clear();
    // An entry not yet saved has no filters to fetch and starts empty. Saved ones are looked up by
    // RID, not by autId.
    if (m_cur >= 0 && m_entries.at(m_cur).def.autId > 0) {
        QString error;
        if (!loadReportFilters(m_db, m_entries.at(m_cur).def.RID, &m_filters, &error))
            logError(error);
    }
    m_filtersOriginal = m_filters;
    showFilters();
}

void TFrmRepDesign::showFilters()
{
    GridFilter->setRowCount(m_filters.size());
    for (int i = 0; i < m_filters.size(); ++i) {
        const ReportFilter &f = m_filters.at(i);
        const QStringList cells{QString::number(f.order), f.fieldName, f.fieldTitle, QString::number(f.dataType),
                                QString::number(f.width), f.tabName, f.keyField, f.listField, f.where};
        for (int c = 0; c < cells.size(); ++c)
            GridFilter->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
}

// Copies the cells back into m_filters by position. autId and rid have no column and therefore
// keep their values, which SaveFilters needs to tell new rows from old.
void TFrmRepDesign::storeFilters()
{
    for (int i = 0; i < m_filters.size() && i < GridFilter->rowCount(); ++i) {
        // A cell without an item reads as empty text, which turns into 0 in the numeric fields.
        auto cell = [&](int c) { return GridFilter->item(i, c) ? GridFilter->item(i, c)->text() : QString(); };
        ReportFilter &f = m_filters[i];
        f.order = cell(0).toInt();
        f.fieldName = cell(1);
        f.fieldTitle = cell(2);
        f.dataType = cell(3).toInt();
        f.width = cell(4).toInt();
        f.tabName = cell(5);
        f.keyField = cell(6);
        f.listField = cell(7);
        f.where = cell(8);
    }
}

// Covers definitions only, not filters. The boxes are stored first, or the entry being edited
// would look unchanged.
bool TFrmRepDesign::hasPendingChanges()
{
    storeBoxes();
    if (!m_deleted.isEmpty())
        return true;
    for (const Entry &e : std::as_const(m_entries))
        if (e.def.autId == 0 || !(e.def == e.original))
            return true;
    return false;
}

// Returns true only after a successful write; false means an incomplete entry, nothing to save, or
// a database error. After an error the pending deletes and originals are untouched, so a second
// save sends the same changes.
bool TFrmRepDesign::SaveDefinitions()
{
    storeBoxes();
    const QString missing = missingFieldText(shownDefinition());
    if (m_cur >= 0 && !missing.isEmpty()) {
        Messenger::current().error(missing, windowTitle());
        return false;
    }
    if (!hasPendingChanges())
        return false;
    DefinitionChanges ch;
    ch.deleted = m_deleted;
    QList<int> newRows;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries.at(i);
        if (e.def.autId == 0) {
            // Every new one must be whole, not only the one shown.
            const QString m = missingFieldText(e.def);
            if (!m.isEmpty()) {
                // Brings the incomplete entry into view before the message. The boxes were already
                // stored above, so showing another entry loses nothing typed.
                m_cur = i;
                refreshList();
                showBoxes();
                Messenger::current().error(m, windowTitle());
                return false;
            }
            ch.inserted << e.def;
            newRows << i;
        } else if (!(e.def == e.original)) {
            ch.updated << e.def;
        }
    }
    QList<qint64> ids;
    QString error;
    if (!saveDefinitions(m_db, ch, &ids, &error)) {
        logError(error);
        Messenger::current().numbered(QStringLiteral("1030"), false, this);
        return false;
    }
    // The returned keys are paired with the inserts by position: newRows {3, 5} with ids {41, 42}
    // gives entry 3 the key 41 and entry 5 the key 42. Without its key an entry would be inserted
    // again on the next save.
    for (int k = 0; k < newRows.size() && k < ids.size(); ++k)
        m_entries[newRows.at(k)].def.autId = ids.at(k);
    // What was just saved becomes the new baseline, so another save finds no differences.
    for (Entry &e : m_entries)
        e.original = e.def;
    m_deleted.clear();
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    return true;
}

// Sends deletes, new rows and those existing rows that differ from their original. As with
// definitions, false covers both failure and nothing to save.
bool TFrmRepDesign::SaveFilters()
{
    storeFilters();
    FilterChanges ch;
    ch.deleted = m_filtersDeleted;
    for (const ReportFilter &f : std::as_const(m_filters)) {
        // A new row has no original to compare with and goes straight to the inserts.
        if (f.autId == 0) {
            ch.inserted << f;
            continue;
        }
        for (const ReportFilter &o : std::as_const(m_filtersOriginal))
            if (o.autId == f.autId && !sameFilter(o, f))
                ch.updated << f;
    }
    if (ch.isEmpty())
        return false;
    QString error;
    if (!saveFilters(m_db, ch, &error)) {
        logError(error);
        Messenger::current().numbered(QStringLiteral("1030"), false, this);
        return false;
    }
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    // Reload to learn the new rows' keys.
    QString e;
    // Prefers the rid carried by the filters, since the box may hold an edited RID that differs
    // from theirs. The box is used when no filter is left.
    const QString rid = m_filters.isEmpty() ? edtRID->text() : m_filters.first().rid;
    loadReportFilters(m_db, rid, &m_filters, &e);
    m_filtersOriginal = m_filters;
    m_filtersDeleted.clear();
    showFilters();
    return true;
}

void TFrmRepDesign::FillTableNames()
{
    QString error;
    const QStringList names = tableNames(m_runner, &error);
    if (!error.isEmpty())
        logError(error);
    cbTables->clear();
    cbTables->addItems(names);
    // Leaves no table chosen, so the box does not suggest that its first table is being shown.
    cbTables->setCurrentIndex(-1);
}

// Runs the typed text as it stands. limitRows shortens the result after it has come back, so it
// limits what is displayed, not what the query does.
void TFrmRepDesign::ExecSQL()
{
    ReportResult r = m_runner.run(MemoSQL->toPlainText());
    if (!r.ok) {
        logError(r.error);
        return;
    }
    const bool cut = limitRows(&r);
    m_runKey.clear();
    showResult(r, cut);
}

// Callers set or clear m_runKey first, because the layout buttons are updated from it here.
// Switching to page 0 hides the log that an earlier error brought forward.
void TFrmRepDesign::showResult(ReportResult r, bool truncated)
{
    m_result->setResult(r);
    lblLimit->setText(truncated ? QStringLiteral("只显示前 %1 行").arg(TestRowLimit) : QString());
    ResultPages->setCurrentIndex(0);
    updateLayoutButtons();
}

// Adds to the log without clearing it and brings its tab forward, so an error is seen even while a
// result page is open.
void TFrmRepDesign::logError(const QString &text)
{
    MemoLog->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + text);
    ResultPages->setCurrentIndex(1);
}

// Layout actions apply to the report last run, so its name must still be in the box. After running
// "A", typing "AB" disables the buttons and going back to "A" enables them again.
void TFrmRepDesign::updateLayoutButtons()
{
    const bool on = !m_runKey.isEmpty() && m_runKey == edtFrmName->text();
    for (QPushButton *b : {btnColumns, btnSaveWidths, btnUpload, btnDownload})
        b->setEnabled(on && m_layoutDb);
}

// Tests the definition as it stands in the boxes, saved or not. Without a form name the old result
// is cleared; with a name but no SQL0 the call returns and leaves the grid alone.
void TFrmRepDesign::RunReport(const Condition &condition)
{
    const RepDefinition d = shownDefinition();
    if (d.FrmName.isEmpty()) {
        m_result->clear();
        m_runKey.clear();
        updateLayoutButtons();
        return;
    }
    if (d.SQL0.trimmed().isEmpty())
        return;
    m_runKey = d.FrmName;
    bool truncated = false;
    ReportResult r;
    {
        // The inner block restores the cursor as soon as the query returns, before results or
        // errors are shown.
        WaitCursor wait;
        r = testRun(m_runner, d, BeginDate->date(), EndDate->date(), condition, &truncated);
    }
    if (!r.ok) {
        m_result->clear();
        updateLayoutButtons();
        logError(r.error);
        return;
    }
    showResult(r, truncated);
    // The layout is applied after showResult because the grid needs the new result's columns
    // first.
    if (m_layoutDb && m_layoutDb->isOpen())
        zq::core::GridLayouts::ApplyGridLayout(*m_layoutDb, *Grid, m_runKey);
}

// Rebuilds the query controls from the filters as edited, saved or not, three to a row.
// FilterCondition reads these controls, so later edits in GridFilter take effect only after
// another preview.
void TFrmRepDesign::PreviewFilterBar()
{
    storeFilters();
    auto *grid = static_cast<QGridLayout *>(GBQuery->layout());
    // takeAt removes the item from the layout but frees neither it nor its widget, so both are
    // deleted here.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The controls were deleted just above, and the list would otherwise keep dangling pointers.
    m_previewControls.clear();
    // A sorted copy is kept so that filter i always belongs to control i, whatever happens to
    // m_filters afterwards.
    m_previewFilters = m_filters;
    // The stable sort leaves filters with equal order numbers in their grid order.
    std::stable_sort(m_previewFilters.begin(), m_previewFilters.end(),
                     [](const ReportFilter &a, const ReportFilter &b) { return a.order < b.order; });
    for (int i = 0; i < m_previewFilters.size(); ++i) {
        const ReportFilter &f = m_previewFilters.at(i);
        auto *label = new QLabel(f.fieldTitle, GBQuery);
        QString error;
        QWidget *control = makeFilterControl(m_runner, f, GBQuery, &error);
        if (!error.isEmpty())
            logError(error);
        control->setObjectName(QStringLiteral("Filter%1").arg(i));
        // Keeps a control usable when its width is empty or tiny: 0 becomes 40, while 120 stays.
        control->setMinimumWidth(qMax(40, f.width));
        // Each filter takes two columns, label then control. Filter 4 lands in row 1, with its
        // label in column 2 and its control in column 3.
        grid->addWidget(label, i / 3, (i % 3) * 2);
        grid->addWidget(control, i / 3, (i % 3) * 2 + 1);
        m_previewControls << control;
    }
}

// Pairs the values in the preview controls with the filters they were built from. On failure the
// error is logged, the condition text stays as it was, and the caller must check ok.
Condition TFrmRepDesign::FilterCondition()
{
    const QList<FilterValue> values = filterValuesOf(m_previewControls);
    const Condition c = filterCondition(m_previewFilters, values, m_runner.dialect());
    if (!c.ok) {
        logError(c.error);
        return c;
    }
    // Shown with the values it binds.
    MemoCondition->setPlainText(readableCondition(c));
    return c;
}

// The dates now shown are passed along with the tag and today's date, and both date boxes are then
// set from the returned period.
void TFrmRepDesign::setPeriodByTag(int tag)
{
    ReportPeriod current;
    current.beginDate = BeginDate->date();
    current.endDate = EndDate->date();
    const ReportPeriod p = periodForMenuTag(tag, QDate::currentDate(), current);
    BeginDate->setDate(p.beginDate);
    EndDate->setDate(p.endDate);
}

// Exports what is on screen, including unsaved edits to the definition and its filters. Returns
// without a message when nothing is selected, the template file does not exist, or the file dialog
// is cancelled.
void TFrmRepDesign::ExportReport()
{
    if (m_entries.isEmpty() || m_cur < 0 || !QFileInfo::exists(m_template))
        return;
    storeBoxes();
    storeFilters();
    const QString chosen = saveFileName(this, edtRName->text());
    if (chosen.isEmpty())
        return;
    const QString file = exchangeFileName(chosen);
    ExchangeContent content;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        // The file is written only if gathering succeeded, and either step leaves its reason in
        // error. The cursor is restored before a message box opens.
        ok = gatherExchange(m_db, m_layoutDb, shownDefinition(), m_filters, &content, &error)
             && writeExchangeFile(m_template, file, content, &error);
    }
    if (!ok) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    Messenger::current().info(QStringLiteral("导出报表成功！ ") + file, windowTitle());
}

// Runs in a fixed order: read, check, confirm, write. A failure or refusal in the first three
// steps ends the import before importExchange is called.
void TFrmRepDesign::ImportReport()
{
    const QString file = openFileName(this);
    if (file.isEmpty())
        return;
    ExchangeContent content;
    QString error;
    if (!readExchangeFile(file, &content, &error)) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    ImportResult check = checkImport(m_db, m_runner, content);
    if (!check.ok()) {
        Messenger::current().error(check.text, windowTitle());
        return;
    }
    // The administrator reads what the file would run before anything is written.
    if (!Messenger::current().confirm(QStringLiteral("导入报表，请确认报表的SQL内容：\n") + importSummary(content),
                                      windowTitle()))
        return;
    const ImportResult r = importExchange(m_db, m_layoutDb, m_runner, content);
    if (!r.ok()) {
        Messenger::current().error(r.text, windowTitle());
        return;
    }
    Messenger::current().info(QStringLiteral("导入报表成功！ ") + file, windowTitle());
    // Reloading brings the imported report into the list. It rebuilds m_entries from the database,
    // so the list afterwards holds only what is stored there.
    LoadList();
}

void TFrmRepDesign::closeEvent(QCloseEvent *e)
{
    TFrmBase::closeEvent(e);
}
