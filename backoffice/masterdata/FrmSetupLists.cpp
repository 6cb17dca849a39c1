/*
 * Lets small setup tables be edited in grids on tab pages. The base dialog builds the button bar,
 * and each dialog loads its lists once, on first showing, and binds its grids to them. Most edits
 * stay in the cached sets until Save passes them to the database or Cancel takes them back. The
 * handlers keep one order: check the right, commit the open cell, change the set, refresh the
 * grid, then select by set row. In the notes dialog the second page depends on the first, so
 * openGroup reloads it when the group changes.
 */
#include "FrmSetupLists.h"

#include "CategoryTree.h"
#include "FrmBaseList.h"
#include "Messenger.h"
#include "RecordSetGrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

namespace {

using Col = RecordSetGrid::Column;

// Titles hold Chinese text and are decoded as UTF-8; field names are plain column names.
Col col(const char *field, const char *title, Col::Kind kind = Col::Text)
{
    Col c;
    c.field = QLatin1String(field);
    c.title = QString::fromUtf8(title);
    c.kind = kind;
    return c;
}

void loadFailed(const QString &error)
{
    Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
}

} // namespace

// keyedCaptions decides two things together: the captions that name a function key and the
// shortcuts that answer to it.
TFrmSetupListsBase::TFrmSetupListsBase(zq::Db &db, bool keyedCaptions, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setModal(true);
    resize(760, 520);
    auto *root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl, 1);
    auto *bar = new QHBoxLayout;
    auto caption = [keyedCaptions](const char *plain, const char *keyed) {
        return QString::fromUtf8(keyedCaptions ? keyed : plain);
    };
    btnNew = makeButton(this, QStringLiteral("btnNew"), caption("新增", "新增(F2)"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), caption("保存", "保存(F4)"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), caption("删除", "删除(F8)"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), caption("取消", "取消(F5)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    bar->addStretch();
    for (QPushButton *b : {btnNew, btnSave, btnDelete, btnCancel, btnClose, btnHelp})
        bar->addWidget(b);
    root->addLayout(bar);
    // The handlers are called on this object at click time, so those of the actual dialog run,
    // although the base makes the connections.
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    if (keyedCaptions) {
        const QList<QPair<Qt::Key, QPushButton *>> keys{
            {Qt::Key_F2, btnNew}, {Qt::Key_F4, btnSave}, {Qt::Key_F8, btnDelete}, {Qt::Key_F5, btnCancel}};
        for (const auto &[key, b] : keys) {
            QPushButton *target = b;
            // The key presses the button instead of calling the handler, so a disabled button also
            // disables its key.
            connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, target, &QPushButton::click);
        }
    }
}

// Without a page the grid itself becomes the tab. With a page the grid is just created inside it:
// the title goes unused, and the caller lays out the page and adds the tab.
RecordSetGrid *TFrmSetupListsBase::addPage(const char *name, const QString &title, QWidget *page)
{
    auto *grid = new RecordSetGrid(page ? page : PageControl);
    grid->setObjectName(QLatin1String(name));
    if (!page)
        PageControl->addTab(grid, title);
    return grid;
}

// Reports each outcome, a successful save included.
void TFrmSetupListsBase::tellSave(SetupLists::Save s)
{
    Messenger::current().numbered(SetupLists::messageOf(s), false, this);
}

// --- 其他设置 ----------------------------------------------------------------------

TFrmBaseQTSet::TFrmBaseQTSet(zq::Db &db, QWidget *parent) : TFrmSetupListsBase(db, true, parent)
{
    setObjectName(QStringLiteral("FrmBaseQTSet"));
    setWindowTitle(QStringLiteral("其他设置"));
    GridPay = addPage("GridPay", QStringLiteral("【收款方式】"));
    GridAddress = addPage("GridAddress", QStringLiteral("【常用送餐地址】"));
    GridTel = addPage("GridTel", QStringLiteral("【电话地址】"));
}

void TFrmBaseQTSet::FormShow()
{
    TFrmBase::FormShow();
    // Showing the dialog again must not load again, as that would replace edits not yet saved. The
    // flag is set before loading, so a failed load is reported once and not repeated, and the
    // grids are bound all the same.
    if (m_loaded)
        return;
    m_loaded = true;
    QString error;
    if (!SetupLists::load(m_db, Lists, &error))
        loadFailed(error);
    GridPay->bind(&Lists.payWays, {col("P_ID", "编号"), col("PName", "付款内容"), col("Rate", "汇率", Col::Money),
                                   col("Remark", "备注")});
    GridAddress->bind(&Lists.addresses, {col("CAddress", "常用地址"), col("Remark", "备注")});
    GridTel->bind(&Lists.phoneBook, {col("CTel", "电话"), col("CAddress", "常用地址"), col("Remark", "备注")});
}

RecordSetGrid *TFrmBaseQTSet::currentGrid() const
{
    // Works because each tab here is a grid itself; the dialogs that wrap a grid in a page choose
    // by tab index instead.
    return qobject_cast<RecordSetGrid *>(PageControl->currentWidget());
}

void TFrmBaseQTSet::refreshAll()
{
    for (RecordSetGrid *g : {GridPay, GridAddress, GridTel})
        g->refresh();
}

void TFrmBaseQTSet::btnNewClick()
{
    if (!masterHasRight(4, RightsMask))
        return;
    RecordSetGrid *g = currentGrid();
    // Takes over the text of a cell still being edited before the grid is refreshed.
    g->commitEditing();
    const int row = g->set()->append(g == GridPay ? SetupLists::newPayWay() : QVariantMap());
    g->refresh();
    // Comes after the refresh, because the grid has to show the new row before it can be selected.
    g->selectSetRow(row);
    g->setFocus();
}

void TFrmBaseQTSet::btnSaveClick()
{
    if (!masterHasRight(8, RightsMask))
        return;
    // All three grids are committed because the save covers all lists, not just the page shown as
    // in the other dialogs.
    for (RecordSetGrid *g : {GridPay, GridAddress, GridTel})
        g->commitEditing();
    const SetupLists::Save s = SetupLists::saveTogether(m_db, Lists.all(), RightsMask);
    tellSave(s);
    refreshAll();
}

void TFrmBaseQTSet::btnDeleteClick()
{
    if (!masterHasRight(16, RightsMask))
        return;
    RecordSetGrid *g = currentGrid();
    const int row = g->currentSetRow();
    // A negative row means that no row is current.
    if (row < 0)
        return;
    // Changes just the cached set; the database is reached by btnSaveClick.
    g->set()->remove(row);
    g->refresh();
}

// Asks for no right and takes back the edits of all lists, not just those on the page shown.
void TFrmBaseQTSet::btnCancelClick()
{
    for (CachedRecordSet *l : Lists.all())
        l->cancel();
    refreshAll();
}

void TFrmBaseQTSet::keyPressEvent(QKeyEvent *e)
{
    // Enter stays in the grids: no move to the next field here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // The key also does not reach QDialog, which would press the default button.
        e->accept();
        return;
    }
    TFrmSetupListsBase::keyPressEvent(e);
}

// --- 出品备注 ----------------------------------------------------------------------

TFrmBaseJGWay::TFrmBaseJGWay(zq::Db &db, QWidget *parent) : TFrmSetupListsBase(db, false, parent)
{
    setObjectName(QStringLiteral("FrmBaseJGWay"));
    setWindowTitle(QStringLiteral("出品备注"));
    GridGroup = addPage("GridGroup", QStringLiteral("备注类别"));
    auto *page = new QWidget(PageControl);
    auto *box = new QVBoxLayout(page);
    lblGroup = new QLabel(page);
    lblGroup->setObjectName(QStringLiteral("lblGroup"));
    box->addWidget(lblGroup);
    // The title is empty because addPage does not use it when a page is given; the tab gets its
    // title below.
    GridWay = addPage("GridWay", QString(), page);
    box->addWidget(GridWay, 1);
    PageControl->addTab(page, QStringLiteral("备注内容"));
    connect(GridGroup, &RecordSetGrid::setRowChanged, this, &TFrmBaseJGWay::openGroup);
}

void TFrmBaseJGWay::FormShow()
{
    TFrmBase::FormShow();
    if (m_loaded)
        return;
    m_loaded = true;
    QString error;
    if (!SetupLists::loadGroups(m_db, Lists, &error))
        loadFailed(error);
    // GridWay is bound before GridGroup because a row change in GridGroup runs openGroup, which
    // already uses GridWay.
    GridWay->bind(&Lists.ways, {col("J_ID", "编号"), col("JGWay", "出品备注"), col("JPrice", "价格", Col::Money)});
    GridGroup->bind(&Lists.groups, {col("J_ID", "编号"), col("JGTYPE", "备注类别")});
    // Loads the first group's ways even if binding did not report a row change.
    openGroup(GridGroup->currentSetRow());
}

bool TFrmBaseJGWay::onWays() const
{
    return PageControl->currentIndex() == 1;
}

// Shows the ways of a group row; -1 stands for no group and empties the label. A call with the row
// already open reloads the ways without asking, which deleting and cancelling groups rely on.
void TFrmBaseJGWay::openGroup(int groupRow)
{
    // Has to come before hasPending, or a value still in the cell editor would not count as a
    // change.
    GridWay->commitEditing();
    // Moving on would drop the ways typed for the group left: ask first.
    if (groupRow != m_groupRow && Lists.ways.hasPending()
        && Messenger::current().numbered(QStringLiteral("1801"), true, this)) {
        if (masterHasRight(8, RightsMask))
            tellSave(SetupLists::saveTogether(m_db, {&Lists.ways}, RightsMask));
    }
    // Set after the question, since until then the ways in Lists belong to the group being left.
    m_groupRow = groupRow;
    QString error;
    if (!SetupLists::loadWays(m_db, Lists, groupRow, &error))
        loadFailed(error);
    lblGroup->setText(groupRow >= 0 ? Lists.groups.value(groupRow, QStringLiteral("JGTYPE")).toString() : QString());
    GridWay->refresh();
}

void TFrmBaseJGWay::btnNewClick()
{
    if (!masterHasRight(4, RightsMask))
        return;
    if (!onWays()) {
        GridGroup->commitEditing();
        const int row = Lists.groups.append({});
        GridGroup->refresh();
        GridGroup->selectSetRow(row);
        return;
    }
    // A way belongs to a group, so without one there is nothing to add it to.
    if (m_groupRow < 0)
        return;
    GridGroup->commitEditing();
    GridWay->commitEditing();
    // Noted before addWay, which may save the new group; afterwards its id would no longer be 0.
    const bool groupNew = Lists.groups.autId(m_groupRow) == 0;
    SetupLists::Save s = SetupLists::Save::Saved;
    const int row = SetupLists::addWay(m_db, Lists, m_groupRow, RightsMask, &s);
    // A negative row means no way was added, and s holds the reason to show.
    if (row < 0) {
        tellSave(s);
        return;
    }
    if (groupNew) {
        // The groups were read again: show them, on the same group.
        const qint64 id = Lists.groupId;
        // Refreshing and selecting would otherwise emit setRowChanged and run openGroup, which
        // reads the ways again and would lose the one just added. That is also why m_groupRow is
        // set by hand below.
        GridGroup->blockSignals(true);
        GridGroup->refresh();
        // The group is found by id because its row may differ after the new read. With ids 7, 9
        // and 12 and groupId 9, row 1 is selected.
        for (int i = 0; i < Lists.groups.count(); ++i)
            if (Lists.groups.autId(i) == id) {
                GridGroup->selectSetRow(i);
                m_groupRow = i;
            }
        GridGroup->blockSignals(false);
    }
    GridWay->refresh();
    GridWay->selectSetRow(row);
    GridWay->setFocus();
}

void TFrmBaseJGWay::btnSaveClick()
{
    if (!masterHasRight(8, RightsMask))
        return;
    RecordSetGrid *g = onWays() ? GridWay : GridGroup;
    g->commitEditing();
    // Saves just the set of the page shown; edits on the other page stay pending.
    tellSave(SetupLists::saveTogether(m_db, {g->set()}, RightsMask));
    g->refresh();
    // The saved page may have renamed the open group, so the label is read again.
    if (!onWays())
        lblGroup->setText(m_groupRow >= 0 ? Lists.groups.value(m_groupRow, QStringLiteral("JGTYPE")).toString() : QString());
}

void TFrmBaseJGWay::btnDeleteClick()
{
    if (!masterHasRight(16, RightsMask))
        return;
    // Ways are removed from the cached set and wait for Save, whereas deleting a group is handed
    // the database at once.
    if (onWays()) {
        const int row = GridWay->currentSetRow();
        if (row >= 0) {
            Lists.ways.remove(row);
            GridWay->refresh();
        }
        return;
    }
    const int row = GridGroup->currentSetRow();
    if (row < 0)
        return;
    const SetupLists::GroupDelete r = SetupLists::deleteGroup(m_db, Lists, row);
    // A group that still has ways is kept, and nothing needs refreshing.
    if (r == SetupLists::GroupDelete::HasWays) {
        Messenger::current().numbered(QStringLiteral("1072"), false, this);
        return;
    }
    if (r == SetupLists::GroupDelete::Failed)
        Messenger::current().numbered(QStringLiteral("1032"), false, this);
    GridGroup->refresh();
    // The current row now stands for another group or for none, so its ways have to be loaded.
    openGroup(GridGroup->currentSetRow());
}

void TFrmBaseJGWay::btnCancelClick()
{
    if (onWays()) {
        Lists.ways.cancel();
        GridWay->refresh();
        return;
    }
    // Cancelling can take away added groups, so the current row may change and its ways are opened
    // again.
    Lists.groups.cancel();
    GridGroup->refresh();
    openGroup(GridGroup->currentSetRow());
}

// --- 单据备注 ----------------------------------------------------------------------

TFrmBaseRemarkBill::TFrmBaseRemarkBill(zq::Db &db, QWidget *parent) : TFrmSetupListsBase(db, true, parent)
{
    setObjectName(QStringLiteral("FrmBaseRemarkBill"));
    setWindowTitle(QStringLiteral("单据备注"));
    GridBill = addPage("GridBill", QStringLiteral("整单备注"));
    auto *split = new QSplitter(PageControl);
    TVKind = new QTreeWidget(split);
    TVKind->setObjectName(QStringLiteral("TVKind"));
    TVKind->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(TVKind);
    root->setText(0, zq::core::CategoryTree::allText());
    for (const QString &k : SetupLists::reasonKinds())
        (new QTreeWidgetItem(root))->setText(0, k);
    TVKind->expandAll();
    GridMemo = addPage("GridMemo", QString(), split);
    split->addWidget(GridMemo);
    split->setStretchFactor(1, 1);
    // The tab order matters: currentGrid takes index 0 for the bill remarks and any other index
    // for the phrases.
    PageControl->addTab(split, QStringLiteral("其它备注"));
    connect(TVKind, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { chooseKind(item->text(0)); });
}

void TFrmBaseRemarkBill::FormShow()
{
    TFrmBase::FormShow();
    if (m_loaded)
        return;
    m_loaded = true;
    QString error;
    if (!SetupLists::load(m_db, Lists, &error))
        loadFailed(error);
    GridBill->bind(&Lists.billRemarks, {col("BR_ID", "编号"), col("BRWay", "单据备注")});
    Col kind = col("mType", "类别", Col::Pick);
    // The same kinds as in the tree, so a picked value matches the filter of its node.
    kind.picks = SetupLists::reasonKinds();
    GridMemo->bind(&Lists.phrases, {kind, col("Memo", "备注内容")});
}

bool TFrmBaseRemarkBill::event(QEvent *e)
{
    // Happens at each activation, for instance on coming back from another window, and keeps the
    // focus out of the grids. The event still goes on to the base.
    if (e->type() == QEvent::WindowActivate)
        PageControl->tabBar()->setFocus();
    return TFrmSetupListsBase::event(e);
}

void TFrmBaseRemarkBill::chooseKind(const QString &node)
{
    // Commits while the edited row is still shown; the new filter may hide it.
    GridMemo->commitEditing();
    // The "all" node becomes an empty Kind, which removes the filter. For another node the filter
    // keeps its own copy of the kind and reads mType from the set, so a phrase moved to another
    // kind drops out at a later refresh.
    Kind = node == zq::core::CategoryTree::allText() ? QString() : node;
    if (Kind.isEmpty())
        GridMemo->setRowFilter({});
    else
        GridMemo->setRowFilter([this, kind = Kind](int row) {
            return Lists.phrases.value(row, QStringLiteral("mType")).toString() == kind;
        });
    GridMemo->refresh();
}

RecordSetGrid *TFrmBaseRemarkBill::currentGrid() const
{
    return PageControl->currentIndex() == 0 ? GridBill : GridMemo;
}

void TFrmBaseRemarkBill::btnNewClick()
{
    if (!masterHasRight(4, RightsMask))
        return;
    RecordSetGrid *g = currentGrid();
    g->commitEditing();
    // Kind is passed on because a new phrase without the chosen kind would be hidden by the filter
    // and could not be selected.
    const int row = g->set()->append(g == GridMemo ? SetupLists::newPhrase(Kind) : QVariantMap());
    g->refresh();
    g->selectSetRow(row);
    g->setFocus();
}

void TFrmBaseRemarkBill::btnSaveClick()
{
    if (!masterHasRight(8, RightsMask))
        return;
    RecordSetGrid *g = currentGrid();
    g->commitEditing();
    // Saves the whole set of the page shown, including phrases that the filter hides.
    tellSave(SetupLists::saveTogether(m_db, {g->set()}, RightsMask));
    g->refresh();
}

void TFrmBaseRemarkBill::btnDeleteClick()
{
    if (!masterHasRight(16, RightsMask))
        return;
    RecordSetGrid *g = currentGrid();
    // A row of the set and not of the view, so it names the right record while a filter is active.
    const int row = g->currentSetRow();
    if (row < 0)
        return;
    g->set()->remove(row);
    g->refresh();
}

void TFrmBaseRemarkBill::btnCancelClick()
{
    RecordSetGrid *g = currentGrid();
    // Takes back the edits of the whole set, also on rows the filter hides; the other page keeps
    // its own.
    g->set()->cancel();
    g->refresh();
}
