/*
 * Drives a master data list window: a category tree, a find panel, a grid, and the buttons and
 * shortcuts that open editors, delete, print and export. FormShow runs InitList and then works
 * from Desc, which says what table and columns the list uses. OpenList loads rows into Table;
 * Query filters and sorts them for Grid, so tree choices and header clicks do not reload the list.
 * LastStatement keeps the last query that worked, and ReloadAndLocate repeats it after a change
 * and returns to a record by its Aut_ID.
 */
#include "FrmBaseList.h"

#include "ExportMenu.h"
#include "GridLook.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "DataGrid.h"
#include "Db.h"
#include "DeleteRules.h"
#include "EditLaunchers.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "QueryPanel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::CategoryTree;
using zq::core::CategoryTreeView;
using zq::core::GridLayouts;
using zq::core::Messenger;

// Makes the row both current and selected, since currentId reads the current index while the user
// sees the selection. A row outside the model, such as 0 in an empty list, is ignored.
void selectGridRow(QAbstractItemView *grid, int row)
{
    QAbstractItemModel *m = grid->model();
    if (!m || row < 0 || row >= m->rowCount())
        return;
    grid->setCurrentIndex(m->index(row, 0));
    grid->selectionModel()->select(m->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Every bit of needed must be set in mask: with mask 12 (4 + 8), asking for 8 succeeds, while
// asking for 16 shows message 1064 and returns false. Callers therefore return without a message
// of their own. In this class 4 is asked before adding, 8 before changing, 16 before deleting, 32
// before printing and 128 before exporting.
bool masterHasRight(int needed, int mask)
{
    if ((mask & needed) == needed)
        return true;
    Messenger::current().numbered(QStringLiteral("1064"), false);
    return false;
}

// A replaceable function, like the three below; callers test it for being empty. Without golPub
// the two callbacks stay unset, and without DM the database pointer is null. A true result makes
// the caller reload its list.
std::function<bool(int, const QString &, int, const QString &, const QString &, bool, QWidget *)> TFrmBaseList::openEditForm =
    [](int number, const QString &id, int mask, const QString &fkValue, const QString &fkField, bool isNew, QWidget *parent) {
        zq::core::EditLaunchers::Context ctx;
        ctx.db = zq::core::DM ? &zq::core::DM->DBCon : nullptr;
        ctx.parent = parent;
        if (zq::core::golPub) {
            ctx.rightsFor = [](int tag) { return zq::core::golPub->GetRightsMask(tag); };
            ctx.setModuleTag = [](int tag) { zq::core::golPub->ModuleTag = tag; };
        }
        return zq::core::EditLaunchers::openEditForm(ctx, number, id, isNew, fkField, fkValue, mask);
    };
std::function<void(QWidget *, int, int)> TFrmBaseList::openPrintDesigner = [](QWidget *w, int tag, int mask) {
    if (zq::core::golPub)
        zq::core::golPub->OpenPrintDesigner(tag, mask, w);
};
std::function<void(QWidget *, int)> TFrmBaseList::printWithDefaultTemplate = [](QWidget *w, int tag) {
    if (zq::core::golPub)
        zq::core::golPub->PrintWithDefaultTemplate(tag, w);
};
std::function<QString(QWidget *, int)> TFrmBaseList::exportFileName = [](QWidget *w, int) {
    return QFileDialog::getSaveFileName(w, QStringLiteral("导出"), QStringLiteral("file1"));
};

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    return TFrmBase::makeButton(parent, QLatin1String(name), text);
}

} // namespace

// Builds the widgets and connections but reads no data; the list is first loaded in FormShow,
// after InitList.
TFrmBaseList::TFrmBaseList(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    resize(1000, 640);
    auto *root = new QHBoxLayout(this);
    auto *split = new QSplitter(this);
    root->addWidget(split);

    auto *left = new QWidget(split);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    TV = new QTreeWidget(left);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderHidden(true);
    leftBox->addWidget(TV, 1);
    TreeChoices = new QVBoxLayout;
    leftBox->addLayout(TreeChoices);
    PanelButton = new QWidget(left);
    PanelButton->setObjectName(QStringLiteral("PanelButton"));
    auto *nodeBox = new QHBoxLayout(PanelButton);
    nodeBox->setContentsMargins(0, 0, 0, 0);
    btnNew = button(PanelButton, "btnNew", QStringLiteral("新增内容"));
    btnEdit = button(PanelButton, "btnEdit", QStringLiteral("修改内容"));
    btnDelete = button(PanelButton, "btnDelete", QStringLiteral("删除内容"));
    sbZK = button(PanelButton, "sbZK", QStringLiteral("展开内容"));
    sbtHL = button(PanelButton, "sbtHL", QStringLiteral("合拢内容"));
    for (QPushButton *b : {btnNew, btnEdit, btnDelete, sbZK, sbtHL})
        nodeBox->addWidget(b);
    leftBox->addWidget(PanelButton);

    auto *right = new QWidget(split);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    PanelFind = new QWidget(right);
    PanelFind->setObjectName(QStringLiteral("PanelFind"));
    PanelFind->setMinimumHeight(44);
    sbtFind = button(PanelFind, "sbtFind", QStringLiteral("查询(Ctrl+&F)"));
    sbtFind->resize(sbtFind->sizeHint());
    // A provisional place: PanelFind has no layout, and placeFindButton moves the button once the
    // filter controls exist.
    sbtFind->move(700, 8);
    rightBox->addWidget(PanelFind);
    GBList = new QGroupBox(right);
    GBList->setObjectName(QStringLiteral("GBList"));
    auto *gbBox = new QVBoxLayout(GBList);
    PageList = new QTabWidget(GBList);
    TSBG = new QWidget(PageList);
    TSBG->setObjectName(QStringLiteral("TSBG"));
    auto *tsBox = new QVBoxLayout(TSBG);
    Grid = new zq::widgets::DataGrid(TSBG);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    tsBox->addWidget(Grid);
    PageList->addTab(TSBG, QString());
    gbBox->addWidget(PageList);
    rightBox->addWidget(GBList, 1);

    ExtraButtons = new QHBoxLayout;
    rightBox->addLayout(ExtraButtons);
    auto *bar = new QHBoxLayout;
    sbtNew = button(right, "sbtNew", QStringLiteral("新增"));
    sbtEnter = button(right, "sbtEnter", QStringLiteral("确定"));
    sbtDelete = button(right, "sbtDelete", QStringLiteral("删除"));
    sbtRefresh = button(right, "sbtRefresh", QStringLiteral("刷新"));
    cbtPrint = button(right, "cbtPrint", QStringLiteral("打印"));
    cbtExcel = button(right, "cbtExcel", QStringLiteral("导出"));
    cbtField = button(right, "cbtField", QStringLiteral("列设置"));
    sptHelp = button(right, "sptHelp", QStringLiteral("帮助"));
    sbtClose = button(right, "sbtClose", QStringLiteral("关闭"));
    for (QPushButton *b : {sbtNew, sbtEnter, sbtDelete, sbtRefresh, cbtPrint, cbtExcel, cbtField, sptHelp, sbtClose})
        bar->addWidget(b);
    rightBox->addLayout(bar);
    split->setStretchFactor(1, 1);

    // Table holds the loaded rows and Query is the view on them that Grid shows. A grid row number
    // is therefore a row of Query, not of Table, and has to be turned into an id through Query.
    Table = new RecordTable(this);
    Query = new RecordView(this);
    Query->setTable(Table);
    Grid->setModel(Query);

    cbtExcel->setMenu(zq::core::exportMenu(cbtExcel, [this](int kind) { exportAs(kind); }));

    PopupMenu = new QMenu(this);
    actNew = PopupMenu->addAction(QStringLiteral("增加             (Ctrl+&N)"));
    actEdit = PopupMenu->addAction(QStringLiteral("修改             (Ctrl+&E)"));
    actDelete = PopupMenu->addAction(QStringLiteral("删除             (Ctrl+&D)"));
    actRefresh = PopupMenu->addAction(QStringLiteral("刷新             (Ctrl+&R)"));
    connect(actNew, &QAction::triggered, this, &TFrmBaseList::pmNewClick);
    connect(actEdit, &QAction::triggered, this, &TFrmBaseList::ppmEditClick);
    connect(actDelete, &QAction::triggered, this, &TFrmBaseList::pmDeleteClick);
    connect(actRefresh, &QAction::triggered, this, &TFrmBaseList::pmRefreshClick);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) { PopupMenu->popup(Grid->viewport()->mapToGlobal(p)); });

    // The window context makes a shortcut work wherever the focus is in this window. Buttons, menu
    // entries and keys share their slots, so a right tested in a slot holds for all of them.
    auto key = [this](const QKeySequence &k, void (TFrmBaseList::*slot)()) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_N), &TFrmBaseList::pmNewClick);
    key(QKeySequence(Qt::Key_F2), &TFrmBaseList::pmNewClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_E), &TFrmBaseList::ppmEditClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_D), &TFrmBaseList::pmDeleteClick);
    key(QKeySequence(Qt::Key_F8), &TFrmBaseList::pmDeleteClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_R), &TFrmBaseList::pmRefreshClick);
    key(QKeySequence(Qt::Key_F5), &TFrmBaseList::pmRefreshClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_F), &TFrmBaseList::sbtFindClick);
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TFrmBaseList::ppmPrintClick);

    connect(sbtNew, &QPushButton::clicked, this, &TFrmBaseList::pmNewClick);
    connect(sbtEnter, &QPushButton::clicked, this, &TFrmBaseList::ppmEditClick);
    connect(sbtDelete, &QPushButton::clicked, this, &TFrmBaseList::pmDeleteClick);
    connect(sbtRefresh, &QPushButton::clicked, this, &TFrmBaseList::pmRefreshClick);
    connect(sbtFind, &QPushButton::clicked, this, &TFrmBaseList::sbtFindClick);
    connect(cbtPrint, &QPushButton::clicked, this, &TFrmBaseList::cbtPrintClick);
    connect(cbtField, &QPushButton::clicked, this, &TFrmBaseList::cbtFieldClick);
    connect(sptHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(sbtClose, &QPushButton::clicked, this, &TFrmBaseList::sbtCloseClick);
    connect(btnNew, &QPushButton::clicked, this, &TFrmBaseList::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFrmBaseList::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseList::btnDeleteClick);
    connect(sbZK, &QPushButton::clicked, this, &TFrmBaseList::sbZKClick);
    connect(sbtHL, &QPushButton::clicked, this, &TFrmBaseList::sbtHLClick);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { ppmEditClick(); });
    connect(TV, &QTreeWidget::itemClicked, this, [this] { ApplyTreeFilter(); });
    // Sorting goes through sortBy so that the column and order are remembered and can be applied
    // again after a reload.
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFrmBaseList::sortBy);
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->installEventFilter(this);
    TV->installEventFilter(this);
}

TFrmBaseList::~TFrmBaseList() = default;

// Key for the saved grid layouts and the find panel. Without a name in Desc it is the object name,
// so renaming the object then changes the key.
QString TFrmBaseList::formName() const
{
    return Desc.formName.isEmpty() ? objectName() : Desc.formName;
}

// The setup runs once; showing the window again keeps the list as it is. InitList comes first
// because Desc is read right after it, and placeFindButton comes after the panel is built because
// it measures the controls there.
void TFrmBaseList::FormShow()
{
    TFrmBase::FormShow();
    if (m_shown)
        return;
    m_shown = true;
    InitList();
    PanelButton->setVisible(Desc.nodeButtons && !Desc.treeTable.isEmpty());
    if (zq::core::golPub)
        zq::widgets::applyGridLook(Grid, *zq::core::golPub);
    OpenList({});
    QString error;
    zq::core::QueryPanel::build(m_db, PanelFind, formName(),
                                Desc.findTables.isEmpty() ? QStringList{Desc.table} : Desc.findTables, &error);
    placeFindButton();
    GBList->setTitle(windowTitle());
    PageList->setTabText(0, windowTitle());
}

void TFrmBaseList::placeFindButton()
{
    // Right after the last filter control, whole, however narrow the window:
    // a fixed place would leave it off the panel on a small screen.
    int x = 10;
    // A control at x 10 with width 200 has right() 209, so the button goes to 220; with no control
    // it stays at 10. Hidden controls are skipped and leave no gap.
    for (QWidget *w : PanelFind->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != sbtFind && !w->isHidden())
            x = qMax(x, w->geometry().right() + 1 + 10);
    sbtFind->ensurePolished();
    sbtFind->resize(sbtFind->sizeHint());
    sbtFind->move(x, qMax(0, (PanelFind->minimumHeight() - sbtFind->height()) / 2));
}

// Opens the first level and makes the first node current. Setting the node in code raises no
// itemClicked, so the list is not filtered until the user clicks or uses a key in the tree.
void TFrmBaseList::fillTree(const QString &table, const QString &codeColumn, const QString &nameColumn, bool coded)
{
    CategoryTreeView::fill(m_db, TV, table, codeColumn, nameColumn, coded);
    TV->setToolTip(table);
    TV->expandToDepth(0);
    if (TV->topLevelItemCount() > 0)
        TV->setCurrentItem(TV->topLevelItem(0));
}

// Returns whether the load worked; a description without listSelect gives false with no message.
// The current id is taken before the load replaces the rows and looked up again afterwards. If
// that record is gone, the first row is selected.
bool TFrmBaseList::OpenList(const SqlCondition &condition)
{
    if (Desc.listSelect.isEmpty())
        return false;
    const qint64 keep = currentId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SqlCondition statement = composeList(Desc, condition);
    QString error;
    const bool ok = Table->load(m_db, statement, &error);
    // Restored before the error message, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
        return false;
    }
    // Set only after success, so a failed search leaves ReloadAndLocate with the statement that
    // worked before.
    LastStatement = statement;
    if (LayoutDb && LayoutDb->isOpen())
        GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, formName());
    // Sorted before locate, which looks for the row's position in the sorted view.
    if (m_sortColumn >= 0)
        Query->sort(m_sortColumn, m_sortOrder);
    if (!locate(keep) && Query->rowCount() > 0)
        selectGridRow(Grid, 0);
    return true;
}

// Narrows the rows already loaded to the chosen node. TreeFkValue is later handed to the editor
// together with Desc.treeFkField, so it is updated along with the filter. The first row is
// selected only if the filter left no current one.
void TFrmBaseList::ApplyTreeFilter()
{
    QTreeWidgetItem *item = TV->currentItem();
    if (!item)
        return;
    const TreeChoice c = chooseTreeNode(m_db, Desc, item->text(0));
    TreeFkValue = c.treeFkValue;
    Query->setFilter(c.filter);
    if (Query->rowCount() > 0 && !Grid->currentIndex().isValid())
        selectGridRow(Grid, 0);
}

// 0 stands for no current row, and the callers test for it.
qint64 TFrmBaseList::currentId() const
{
    const QModelIndex i = Grid->currentIndex();
    return i.isValid() ? Query->value(i.row(), QStringLiteral("Aut_ID")).toLongLong() : 0;
}

// Id 0, or an id without a row in the view, gives false and leaves the selection alone; the caller
// then chooses a row.
bool TFrmBaseList::locate(qint64 autId)
{
    if (!autId)
        return false;
    const int row = Query->viewRowOfId(autId);
    if (row < 0)
        return false;
    selectGridRow(Grid, row);
    Grid->setCurrentIndex(Query->index(row, 0));
    return true;
}

// Repeats the last successful statement and ignores anything typed into the find panel since. The
// layout is saved before the load and applied after it, so column changes made by the user
// survive. An autId of 0 leads to the first row. If the load fails, the message is shown and no
// row is chosen.
void TFrmBaseList::ReloadAndLocate(qint64 autId)
{
    if (LayoutDb && LayoutDb->isOpen())
        GridLayouts::SaveGridLayout(*LayoutDb, *Grid, formName());
    QString error;
    if (!Table->load(m_db, LastStatement, &error)) {
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
        return;
    }
    if (LayoutDb && LayoutDb->isOpen())
        GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, formName());
    if (m_sortColumn >= 0)
        Query->sort(m_sortColumn, m_sortOrder);
    if (!locate(autId) && Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

// The current record's id goes along even for a new record, as an empty string when there is no
// row. Afterwards the list returns to the row that was current before, not to the new one.
void TFrmBaseList::pmNewClick()
{
    if (!masterHasRight(4, RightsMask))
        return;
    const qint64 before = currentId();
    if (openEditForm && openEditForm(Desc.editorNumber, before ? QString::number(before) : QString(), RightsMask,
                                     TreeFkValue, Desc.treeFkField, true, this))
        ReloadAndLocate(before);
}

// Without a current row nothing opens. RightsMask is handed on to the editor instead of being
// tested here.
void TFrmBaseList::ppmEditClick()
{
    const qint64 before = currentId();
    if (!before)
        return;
    if (openEditForm && openEditForm(Desc.editorNumber, QString::number(before), RightsMask, TreeFkValue,
                                     Desc.treeFkField, false, this))
        ReloadAndLocate(before);
}

void TFrmBaseList::pmDeleteClick()
{
    if (!masterHasRight(16, RightsMask))
        return;
    const qint64 id = currentId();
    if (!id)
        return;
    // Noted before the delete so that the selection stays near it. Deleting row 4 of 5, counted
    // from 0, leaves 4 rows and qMin picks row 3; deleting row 2 selects the record that moved up
    // into its place.
    const int row = Grid->currentIndex().row();
    if (DeleteRules::confirmDelete(m_db, Desc.table, id)) {
        ReloadAndLocate(0);
        if (Query->rowCount() > 0)
            selectGridRow(Grid, qMin(row, Query->rowCount() - 1));
    }
}

void TFrmBaseList::pmRefreshClick()
{
    ReloadAndLocate(currentId());
}

// A condition that cannot be built shows its error and leaves the list as it was.
void TFrmBaseList::sbtFindClick()
{
    const SqlCondition c = zq::core::QueryPanel::where(m_db, PanelFind);
    if (!c.ok) {
        Messenger::current().error(c.error);
        return;
    }
    OpenList(c);
}

void TFrmBaseList::cbtPrintClick()
{
    // A Tag other than 0 takes precedence over the module tag in Desc.
    if (masterHasRight(32, RightsMask) && openPrintDesigner)
        openPrintDesigner(this, Tag ? Tag : Desc.moduleTag, RightsMask);
}

void TFrmBaseList::ppmPrintClick()
{
    if (masterHasRight(32, RightsMask) && printWithDefaultTemplate)
        printWithDefaultTemplate(this, Tag ? Tag : Desc.moduleTag);
}

// kind comes from the export menu and is passed to the file writer. The right is tested before a
// file name is asked for, and an empty name means the user cancelled.
bool TFrmBaseList::exportAs(int kind)
{
    if (!masterHasRight(128, RightsMask))
        return false;
    const QString name = exportFileName ? exportFileName(this, kind) : QString();
    if (name.isEmpty())
        return false;
    return GridLayouts::ExportGridToFile(*Grid, kind, name);
}

void TFrmBaseList::cbtFieldClick()
{
    // Column settings live in LayoutDb, so without an open one the button has no effect.
    if (LayoutDb && LayoutDb->isOpen() && GridLayouts::ShowGridColumnDialog(*LayoutDb, formName(), IsAdmin, this))
        GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, formName());
}

// The category buttons work on the table the tree was filled from; with no such table nothing
// opens. A new category has no code yet, so an empty one is passed.
void TFrmBaseList::btnNewClick()
{
    if (!masterHasRight(4, RightsMask) || CategoryTreeView::tableOf(TV).isEmpty())
        return;
    zq::core::EditLaunchers::openCategoryEditor(m_db, TV, CategoryTreeView::tableOf(TV), QString(), true, this);
}

void TFrmBaseList::btnEditClick()
{
    if (!masterHasRight(8, RightsMask) || !TV->currentItem())
        return;
    // The code is taken from the node's text; a node without one cannot be edited or deleted.
    const QString code = CategoryTree::codeOfNodeText(TV->currentItem()->text(0));
    if (!code.isEmpty())
        zq::core::EditLaunchers::openCategoryEditor(m_db, TV, CategoryTreeView::tableOf(TV), code, false, this);
}

void TFrmBaseList::btnDeleteClick()
{
    if (!masterHasRight(16, RightsMask) || !TV->currentItem())
        return;
    const QString code = CategoryTree::codeOfNodeText(TV->currentItem()->text(0));
    if (code.isEmpty())
        return;
    // The routine asks the database, whatever the list shows now.
    if (CategoryTree::confirmDeleteById(m_db, CategoryTreeView::tableOf(TV), code)) {
        // The refill reads the tree from the database again, so the first level has to be opened
        // anew.
        CategoryTreeView::refill(m_db, TV);
        TV->expandToDepth(0);
    }
}

void TFrmBaseList::sbZKClick()
{
    TV->expandAll();
}

void TFrmBaseList::sbtHLClick()
{
    TV->collapseAll();
}

void TFrmBaseList::sbtCloseClick()
{
    close();
}

// From an unsorted list, three clicks on column 2 give ascending, descending, ascending; a click
// on column 5 then starts ascending. Both values are kept for the next load.
void TFrmBaseList::sortBy(int column)
{
    // "up" turns to "down"; any other column starts ascending.
    if (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder)
        m_sortOrder = Qt::DescendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    Query->sort(column, m_sortOrder);
    Grid->horizontalHeader()->setSortIndicatorShown(true);
    Grid->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

void TFrmBaseList::closeEvent(QCloseEvent *e)
{
    // Keeps column changes made since the last reload, which would otherwise be lost with the
    // window.
    if (LayoutDb && LayoutDb->isOpen())
        GridLayouts::SaveGridLayout(*LayoutDb, *Grid, formName());
    TFrmBase::closeEvent(e);
}

// Enter in the grid opens the editor and is consumed, so the grid does not handle it as well.
bool TFrmBaseList::eventFilter(QObject *o, QEvent *e)
{
    if (o == Grid && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ppmEditClick();
            return true;
        }
    }
    // Release and not press, because by then the tree has moved its current item. The event is
    // still passed on.
    if (o == TV && e->type() == QEvent::KeyRelease)
        ApplyTreeFilter();
    return TFrmBase::eventFilter(o, e);
}
