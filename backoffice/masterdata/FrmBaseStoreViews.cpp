/*
 * Holds the shared print routine for stock grids, a base window with trees, find box and grid, and
 * the stock, count sheet and history windows built on it. Rows read by the service go through
 * showRows() into Table; Query filters and sorts them, and Grid shows Query. ListOpen, set by
 * showRows(), gates filtering, sorting, printing and export. Query has a single filter, so find
 * text, a store node and a category node replace each other in it and do not add up. The derived
 * windows supply the columns and decide when to read.
 */
#include "FrmBaseStoreViews.h"

#include "CanYinPublic.h"
#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "Clock.h"
#include "DataGrid.h"
#include "ExportMenu.h"
#include "FrmBaseList.h"
#include "GridLayouts.h"
#include "GridLook.h"
#include "GridReport.h"
#include "Messenger.h"
#include "PrintHelpers.h"
#include "Report.h"

#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::CategoryTree;
using zq::core::CategoryTreeView;
using zq::core::Messenger;
using zq::widgets::FooterKind;

namespace {

// Takes the application's clock when golPub exists, so "today" agrees with the rest of the
// program, and the system clock otherwise.
const zq::Clock &clockOf()
{
    return zq::core::golPub ? zq::core::golPub->clock() : zq::Clock::system();
}

// Used for filling the category tree and for finding a node's subtree; both must read the same
// table, or the codes in the tree would not match.
QString goodsTypeTable()
{
    return QStringLiteral("B_ChuPinType");
}

} // namespace

void loadViewRows(RecordTable &table, const zq::stock::ViewRows &rows)
{
    table.setRows(rows.fields, rows.rows);
}

// Prints what the grid shows: its export columns in their order, and the rows left after filter
// and sort. The view passed as rows must be the grid's own model, because only its row count is
// used and the texts are fetched from the grid by row number.
void printStockGrid(zq::widgets::DataGrid &grid, const RecordView &rows, const QString &title, int rightsMask,
                    bool fitToPage, QWidget *parent)
{
    // Asked first, so a missing right ends the call before the grid is looked at.
    if (!masterHasRight(32, rightsMask))
        return;
    if (!grid.model() || grid.model()->columnCount() == 0)
        return;   // no list open
    zq::printing::GridDescription d;
    d.title = title;
    d.dataSet = QStringLiteral("RMDSQuery");
    d.page = zq::printing::PageSetup::a4(fitToPage);
    const QList<zq::widgets::ExportColumn> shown = grid.exportColumns();
    QStringList fields;
    double widthMm = 0;
    for (const zq::widgets::ExportColumn &ec : shown) {
        zq::printing::GridColumn c;
        c.field = grid.fieldName(ec.column);
        c.caption = ec.caption;
        c.width = ec.width;
        if (ec.numeric)
            c.align = Qt::AlignRight;
        // Sum and Count reuse the footer text the grid has already worked out, so paper and screen
        // agree. Label prints a fixed caption to stand beside the sums.
        switch (grid.footerKind(ec.column)) {
        case FooterKind::Sum:
        case FooterKind::Count:
            c.footer = zq::printing::GridColumn::Footer::Text;
            c.footerText = ec.footer;
            break;
        case FooterKind::Label:
            c.footer = zq::printing::GridColumn::Footer::Text;
            c.footerText = QStringLiteral("总量：");
            break;
        case FooterKind::None:
            break;
        }
        // Pixels to millimetres at 96 per inch: a column of 192 pixels adds 50.8 mm. A width of 0
        // counts as one pixel.
        widthMm += qMax(1, c.width) * 25.4 / 96.0;
        d.columns << c;
        fields << c.field;
    }
    // Narrowed columns keep their text readable only when the text shrinks with them.
    if (fitToPage && widthMm > d.page.printableWidth())
        d.fontSize = qMax(5.0, d.fontSize * d.page.printableWidth() / widthMm);
    // Values are matched to fields by position, so the row loop has to walk the same column list
    // that filled fields.
    zq::printing::DataSet ds(fields);
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList row;
        for (const zq::widgets::ExportColumn &ec : shown)
            row << grid.cellText(r, ec.column);
        ds.addRow(row);
    }
    zq::printing::Report report;
    // The name must be the one in the description the template is made from, or the template would
    // not find its data.
    report.setDataSet(d.dataSet, ds);
    report.setReportTemplate(zq::printing::makeGridReport(d));
    zq::core::PrintOutput::current().preview(report, title, parent);
}

// ---- TFrmBaseStoreView ------------------------------------------------------

TFrmBaseStoreView::TFrmBaseStoreView(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db), m_views(db)
{
    resize(1000, 640);
    auto *root = new QHBoxLayout(this);
    auto *split = new QSplitter(this);
    root->addWidget(split);

    auto *left = new QWidget(split);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    PanelCategory = new QLabel(QStringLiteral("类别过滤"), left);
    PanelCategory->setObjectName(QStringLiteral("PanelCategory"));
    // QLabel has no double-click signal, so eventFilter() catches the event.
    PanelCategory->installEventFilter(this);
    TVType = new QTreeWidget(left);
    TVType->setObjectName(QStringLiteral("TVType"));
    TVType->setHeaderHidden(true);
    TVStore = new QTreeWidget(left);
    TVStore->setObjectName(QStringLiteral("TVStore"));
    TVStore->setHeaderHidden(true);
    leftBox->addWidget(PanelCategory);
    leftBox->addWidget(TVType, 2);
    leftBox->addWidget(TVStore, 1);

    auto *right = new QWidget(split);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    PanelTop = new QWidget(right);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QHBoxLayout(PanelTop);
    edtFind = new QLineEdit(PanelTop);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    top->addWidget(new QLabel(QStringLiteral("查找内容"), PanelTop));
    top->addWidget(edtFind);
    rightBox->addWidget(PanelTop);
    GBList = new QGroupBox(right);
    GBList->setObjectName(QStringLiteral("GBList"));
    auto *gbBox = new QVBoxLayout(GBList);
    PageList = new QTabWidget(GBList);
    auto *page = new QWidget(PageList);
    auto *pageBox = new QVBoxLayout(page);
    Grid = new zq::widgets::DataGrid(page);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    pageBox->addWidget(Grid);
    PageList->addTab(page, QString());
    gbBox->addWidget(PageList);
    rightBox->addWidget(GBList, 1);

    auto *bar = new QHBoxLayout;
    cbtPrint = makeButton(right, QStringLiteral("cbtPrint"), QStringLiteral("打印"));
    cbtExcel = makeButton(right, QStringLiteral("cbtExcel"), QStringLiteral("导出"));
    sptHelp = makeButton(right, QStringLiteral("sptHelp"), QStringLiteral("帮助(&F1)"));
    sbtClose = makeButton(right, QStringLiteral("sbtClose"), QStringLiteral("关闭(Esc)"));
    bar->addStretch();
    for (QPushButton *b : {cbtPrint, cbtExcel, sptHelp, sbtClose})
        bar->addWidget(b);
    rightBox->addLayout(bar);
    // Extra window width goes to the list; the trees keep theirs.
    split->setStretchFactor(1, 1);

    cbtExcel->setMenu(zq::core::exportMenu(cbtExcel, [this](int kind) { exportAs(kind); }));

    Table = new RecordTable(this);
    Query = new RecordView(this);
    // Query sits between Table and Grid, so filtering and sorting never touch the loaded rows.
    Query->setTable(Table);
    Grid->setModel(Query);

    connect(cbtPrint, &QPushButton::clicked, this, &TFrmBaseStoreView::cbtPrintClick);
    connect(sptHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(sbtClose, &QPushButton::clicked, this, &QWidget::close);
    // The clicked item is dropped: both handlers ask their tree for its current item, which lets
    // other code call them without a click.
    connect(TVStore, &QTreeWidget::itemClicked, this, [this] { storeClick(); });
    connect(TVType, &QTreeWidget::itemClicked, this, [this] { categoryClick(); });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmBaseStoreView::sortBy);
    // Without this the header sends no sectionClicked, and sortBy() would not run.
    Grid->horizontalHeader()->setSectionsClickable(true);
    // Closing only hides the window; the object and its loaded rows live on until the owner
    // deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// With restricted set, the tree holds only the categories that the service's restriction lets
// through; without it, all of them. After a failed fill the message is shown and the code goes on
// with what the tree holds.
void TFrmBaseStoreView::fillCategoryTree(bool restricted)
{
    CategoriesRestricted = restricted;
    QString error;
    if (!CategoryTreeView::fill(m_db, TVType, goodsTypeTable(), QStringLiteral("ID"), QStringLiteral("TName"), true,
                                restricted ? zq::stock::StockViews::goodsCategoryRestriction() : QString(), {},
                                &error))
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
    TVType->expandToDepth(0);
    // This emits no itemClicked, so filling a tree neither filters nor reads rows.
    if (TVType->topLevelItemCount() > 0)
        TVType->setCurrentItem(TVType->topLevelItem(0));
}

void TFrmBaseStoreView::fillStoreTree()
{
    QString error;
    // Stores form a flat list without codes in the node text, so storeClick() can compare the text
    // with S_Name.
    if (!CategoryTreeView::fill(m_db, TVStore, QStringLiteral("B_Store"), QStringLiteral("S_ID"),
                                QStringLiteral("S_Name"), false, QString(), {}, &error))
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
    TVStore->expandToDepth(0);
    if (TVStore->topLevelItemCount() > 0)
        TVStore->setCurrentItem(TVStore->topLevelItem(0));
}

// Gives three different answers that callers must keep apart: nullopt for no category condition,
// an empty list when the node text holds no code, and otherwise the ids found for the node's
// subtree. The subtree is looked up in the database on each call.
std::optional<QList<qint64>> TFrmBaseStoreView::categoryIdsOf(const QString &nodeText)
{
    if (nodeText.isEmpty() || nodeText == CategoryTree::allText())
        return std::nullopt;
    const QString code = CategoryTree::codeOfNodeText(nodeText);
    if (code.isEmpty())
        return QList<qint64>{};
    return CategoryTree::subtreeIds(m_db, goodsTypeTable(), code);
}

// Puts a new row set on screen. Columns are hidden first and then only those in columns() come
// back, so fields such as B_ChuPinTypeAut_ID stay in Table for the filters without being seen.
void TFrmBaseStoreView::showRows(const zq::stock::ViewRows &rows)
{
    loadViewRows(*Table, rows);
    const QList<Column> shown = columns();
    for (int c = 0; c < Grid->columnCount(); ++c)
        Grid->setColumnHidden(c, true);
    int position = 0;
    for (const Column &col : shown) {
        const int c = Table->column(col.field);
        // A listed field that the rows lack is skipped and takes no position: if the second of
        // three is missing, the first goes to 0 and the third to 1.
        if (c < 0)
            continue;
        Grid->setColumnHidden(c, false);
        Grid->setColumnTitle(c, col.title);
        Grid->setFooterKind(c, col.footer);
        Grid->moveColumnTo(c, position++);
    }
    // Set before the callers apply their filter, since findChanged() and storeClick() return at
    // once while it is false.
    ListOpen = true;
    // Repeats the order the user chose earlier, so a reload does not lose it.
    if (m_sortColumn >= 0)
        Query->sort(m_sortColumn, m_sortOrder);
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

void TFrmBaseStoreView::cbtPrintClick()
{
    if (!ListOpen) {
        masterHasRight(32, RightsMask);
        return;
    }
    printStockGrid(*Grid, *Query, windowTitle(), RightsMask, fitToPage(), this);
}

// Returns false without writing when the right is missing, no list is open, no file name function
// is set or the name comes back empty. The right is tested first, so that check runs even with no
// list open.
bool TFrmBaseStoreView::exportAs(int kind)
{
    if (!masterHasRight(128, RightsMask) || !ListOpen)
        return false;
    const QString name = TFrmBaseList::exportFileName ? TFrmBaseList::exportFileName(this, kind) : QString();
    if (name.isEmpty())
        return false;
    return zq::core::GridLayouts::ExportGridToFile(*Grid, kind, name);
}

// Narrows the loaded rows to one store without reading again. The new filter replaces a find or
// category filter; the root node gives an empty one, which shows all rows.
void TFrmBaseStoreView::storeClick()
{
    QTreeWidgetItem *item = TVStore->currentItem();
    if (!item || !ListOpen)
        return;
    RowFilter f;
    const QString text = item->text(0);
    if (text != CategoryTree::allText()) {
        // The name after the last "]" (the whole name in this flat tree).
        const int close = text.lastIndexOf(QLatin1Char(']'));
        // Example: "[01]Bar" gives "Bar", and "Bar" without a bracket is taken whole.
        f.anyOf << RowTerm{QStringLiteral("S_Name"), RowTerm::Equals, close >= 0 ? text.mid(close + 1) : text, {}};
    }
    Query->setFilter(f);
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

void TFrmBaseStoreView::categoryPanelDoubleClick()
{
    // Brings in the categories that the restriction had left out.
    fillCategoryTree(false);
}

// Sorts the view by the clicked column. Clicking columns 3, 3, 3 and 5 in turn gives ascending,
// descending, ascending and ascending.
void TFrmBaseStoreView::sortBy(int column)
{
    if (!ListOpen)
        return;
    // Ascending first, descending on the next click of the same title.
    if (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        m_sortOrder = Qt::DescendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    Query->sort(column, m_sortOrder);
    Grid->horizontalHeader()->setSortIndicatorShown(true);
    // Set from the state kept here, so the arrow shows the order Query really has.
    Grid->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

bool TFrmBaseStoreView::eventFilter(QObject *o, QEvent *e)
{
    if (o == PanelCategory && e->type() == QEvent::MouseButtonDblClick) {
        categoryPanelDoubleClick();
        // The double click ends here; the label does not get it.
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

// ---- TFrmBaseStoreTotalSum --------------------------------------------------

TFrmBaseStoreTotalSum::TFrmBaseStoreTotalSum(zq::Db &db, QWidget *parent) : TFrmBaseStoreView(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseStoreTotalSum"));
    setWindowTitle(QStringLiteral("货品库存量"));
    // Filters at each change of the text, in memory, with no query.
    connect(edtFind, &QLineEdit::textChanged, this, &TFrmBaseStoreTotalSum::findChanged);
}

// The order here is the order on screen. The Label footer under the goods name captions the sums
// to its right.
QList<TFrmBaseStoreView::Column> TFrmBaseStoreTotalSum::columns() const
{
    return {{QStringLiteral("S_Name"), QStringLiteral("仓库名称")},
            {QStringLiteral("C_ID"), QStringLiteral("编号")},
            {QStringLiteral("C_Name"), QStringLiteral("货品名称"), FooterKind::Label},
            {QStringLiteral("CodeBar"), QStringLiteral("条码")},
            {QStringLiteral("Unit1"), QStringLiteral("小单位|单位")},
            {QStringLiteral("Amount_1"), QStringLiteral("小单位|数量"), FooterKind::Sum},
            {QStringLiteral("Unit2"), QStringLiteral("中单位|单位")},
            {QStringLiteral("Amount_2"), QStringLiteral("中单位|数量"), FooterKind::Sum},
            {QStringLiteral("Unit3"), QStringLiteral("大单位|单位")},
            {QStringLiteral("Amount_3"), QStringLiteral("大单位|数量"), FooterKind::Sum},
            {QStringLiteral("Amount"), QStringLiteral("总量"), FooterKind::Sum},
            {QStringLiteral("Total"), QStringLiteral("金额"), FooterKind::Sum}};
}

// The one step of OpenList() that the count sheet window replaces; reading, errors, display and
// filter are otherwise shared.
bool TFrmBaseStoreTotalSum::readRows(zq::stock::ViewRows *rows)
{
    return m_views.goodsStock(rows);
}

// Prepares the window but does not show it. A failed OpenList() has already given its message, and
// the store tree and titles are still set up.
void TFrmBaseStoreTotalSum::ShowStoreTotalSum()
{
    fillCategoryTree(true);
    OpenList();
    fillStoreTree();
    GBList->setTitle(windowTitle());
    PageList->setTabText(0, windowTitle());
    if (zq::core::golPub)
        zq::widgets::applyGridLook(Grid, *zq::core::golPub);
}

bool TFrmBaseStoreTotalSum::OpenList()
{
    zq::stock::ViewRows rows;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = readRows(&rows);
    // Restored before the error message, so the message does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_views.error());
        return false;
    }
    showRows(rows);
    // Applies the find text to the new rows. A store or category filter from before the reload is
    // replaced here.
    findChanged();
    return true;
}

// Keeps a row when at least one of the searched columns contains the text. Empty text leaves the
// filter empty, so all rows return.
void TFrmBaseStoreTotalSum::findChanged()
{
    if (!ListOpen)
        return;
    const QString text = edtFind->text();
    RowFilter f;
    if (!text.isEmpty()) {
        QStringList columns{QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("CodeBar")};
        if (m_withJianPin)
            columns << QStringLiteral("JianPin");
        for (const QString &c : columns)
            f.anyOf << RowTerm{c, RowTerm::Contains, text, {}};
    }
    Query->setFilter(f);
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

// Filters the loaded rows by the ids of the chosen node's subtree: with ids 4 and 7, rows whose
// B_ChuPinTypeAut_ID is 4 or 7 stay. For nullopt no term is added and all rows show.
void TFrmBaseStoreTotalSum::categoryClick()
{
    QTreeWidgetItem *item = TVType->currentItem();
    if (!item || !ListOpen)
        return;
    RowFilter f;
    if (const auto ids = categoryIdsOf(item->text(0))) {
        RowTerm t;
        t.column = QStringLiteral("B_ChuPinTypeAut_ID");
        t.op = RowTerm::InIds;
        t.ids = QSet<qint64>(ids->begin(), ids->end());
        f.anyOf << t;
    }
    Query->setFilter(f);
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

void TFrmBaseStoreTotalSum::categoryPanelDoubleClick()
{
    TFrmBaseStoreView::categoryPanelDoubleClick();
    // The find text applies again, this time without the pinyin initials.
    m_withJianPin = false;
    findChanged();
    // Switched back at once, so the next change in the find box searches JianPin again.
    m_withJianPin = true;
}

// ---- TFrmBaseStoreToolSumPrint ----------------------------------------------

TFrmBaseStoreToolSumPrint::TFrmBaseStoreToolSumPrint(zq::Db &db, QWidget *parent) : TFrmBaseStoreTotalSum(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseStoreToolSumPrint"));
    setWindowTitle(QStringLiteral("盘点货品打印"));
    sptHelp->setText(QStringLiteral("帮助"));
    sbtClose->setText(QStringLiteral("关闭"));
    // This window is for printing, so the export menu set up by the base is out of reach.
    cbtExcel->hide();
}

// As the stock list, but each 库存量 column is followed by a 实际量 column, which is given no sum, and
// there is no money column.
QList<TFrmBaseStoreView::Column> TFrmBaseStoreToolSumPrint::columns() const
{
    return {{QStringLiteral("S_Name"), QStringLiteral("仓库名称")},
            {QStringLiteral("C_ID"), QStringLiteral("编号")},
            {QStringLiteral("C_Name"), QStringLiteral("货品名称"), FooterKind::Label},
            {QStringLiteral("CodeBar"), QStringLiteral("条码")},
            {QStringLiteral("Unit1"), QStringLiteral("小单位|单位")},
            {QStringLiteral("Amount_1"), QStringLiteral("小单位|库存量"), FooterKind::Sum},
            {QStringLiteral("A1"), QStringLiteral("小单位|实际量")},
            {QStringLiteral("Unit2"), QStringLiteral("中单位|单位")},
            {QStringLiteral("Amount_2"), QStringLiteral("中单位|库存量"), FooterKind::Sum},
            {QStringLiteral("A2"), QStringLiteral("中单位|实际量")},
            {QStringLiteral("Unit3"), QStringLiteral("大单位|单位")},
            {QStringLiteral("Amount_3"), QStringLiteral("大单位|库存量"), FooterKind::Sum},
            {QStringLiteral("A3"), QStringLiteral("大单位|实际量")},
            {QStringLiteral("Amount"), QStringLiteral("总库存|库存量"), FooterKind::Sum},
            {QStringLiteral("A"), QStringLiteral("总库存|实际量")}};
}

// Only the source differs. The inherited filters still look for S_Name, C_ID, C_Name, CodeBar,
// JianPin and B_ChuPinTypeAut_ID in these rows.
bool TFrmBaseStoreToolSumPrint::readRows(zq::stock::ViewRows *rows)
{
    return m_views.countSheet(rows);
}

// ---- TFrmBaseStoreInOutHistory ----------------------------------------------

TFrmBaseStoreInOutHistory::TFrmBaseStoreInOutHistory(zq::Db &db, QWidget *parent) : TFrmBaseStoreView(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseStoreInOutHistory"));
    setWindowTitle(QStringLiteral("货品进出历史"));
    dtStart = new QDateEdit(PanelTop);
    dtEnd = new QDateEdit(PanelTop);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit *d : {dtStart, dtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    sbtFind = makeButton(PanelTop, QStringLiteral("sbtFind"), QStringLiteral("查找"));
    // The cast relies on the base constructor giving PanelTop a QHBoxLayout; another layout type
    // there would break it.
    auto *top = static_cast<QHBoxLayout *>(PanelTop->layout());
    // Positions 0 to 3 put the period in front of the base's find label and box, and the button
    // added last ends the line.
    top->insertWidget(0, new QLabel(QStringLiteral("时间期间"), PanelTop));
    top->insertWidget(1, dtStart);
    top->insertWidget(2, new QLabel(QStringLiteral("到"), PanelTop));
    top->insertWidget(3, dtEnd);
    top->addWidget(sbtFind);
    connect(sbtFind, &QPushButton::clicked, this, &TFrmBaseStoreInOutHistory::sbtFindClick);
}

QList<TFrmBaseStoreView::Column> TFrmBaseStoreInOutHistory::columns() const
{
    return {{QStringLiteral("S_Name"), QStringLiteral("仓库名称")},
            {QStringLiteral("Caption"), QStringLiteral("进出库类别")},
            {QStringLiteral("BDate"), QStringLiteral("日期")},
            {QStringLiteral("C_ID"), QStringLiteral("编号")},
            {QStringLiteral("C_Name"), QStringLiteral("货品名称"), FooterKind::Label},
            {QStringLiteral("Unit1"), QStringLiteral("小单位|单位")},
            {QStringLiteral("Amount_1"), QStringLiteral("小单位|数量"), FooterKind::Sum},
            {QStringLiteral("Unit2"), QStringLiteral("中单位|单位")},
            {QStringLiteral("Amount_2"), QStringLiteral("中单位|数量"), FooterKind::Sum},
            {QStringLiteral("Unit3"), QStringLiteral("大单位|单位")},
            {QStringLiteral("Amount_3"), QStringLiteral("大单位|数量"), FooterKind::Sum},
            {QStringLiteral("Amount"), QStringLiteral("总量"), FooterKind::Sum}};
}

// Sets the period and fills the trees but reads no rows. Until the first find or category click
// ListOpen stays false, so a click on a store does nothing.
void TFrmBaseStoreInOutHistory::ShowHistory()
{
    const QDate today = clockOf().today();
    // Both ends are shown, so this makes seven days: on the 10th the period starts on the 4th.
    dtStart->setDate(today.addDays(-6));
    dtEnd->setDate(today);
    fillCategoryTree(true);
    fillStoreTree();
    GBList->setTitle(windowTitle());
    PageList->setTabText(0, windowTitle());
    if (zq::core::golPub)
        zq::widgets::applyGridLook(Grid, *zq::core::golPub);
}

// Reads the history for the given conditions. The period always comes from the date boxes,
// whatever the caller put in from and to. On failure the rows shown before stay.
bool TFrmBaseStoreInOutHistory::LoadHistory(const zq::stock::HistoryQuery &conditions)
{
    zq::stock::HistoryQuery q = conditions;
    q.from = dtStart->date();
    q.to = dtEnd->date();
    zq::stock::ViewRows rows;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_views.history(q, &rows);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_views.error());
        return false;
    }
    showRows(rows);
    storeClick();   // the chosen store keeps filtering the new rows
    return true;
}

// Here the find text goes into the query and not into the row filter, so typing alone changes
// nothing. The chosen category is not sent along.
void TFrmBaseStoreInOutHistory::sbtFindClick()
{
    zq::stock::HistoryQuery q;
    q.goodsText = edtFind->text();
    LoadHistory(q);
}

// Reads again for the chosen category, without the find text. It does not wait for ListOpen,
// because the click itself may be the first read.
void TFrmBaseStoreInOutHistory::categoryClick()
{
    QTreeWidgetItem *item = TVType->currentItem();
    if (!item)
        return;
    zq::stock::HistoryQuery q;
    q.categoryIds = categoryIdsOf(item->text(0));
    LoadHistory(q);
}

#include "moc_FrmBaseStoreViews.cpp"
