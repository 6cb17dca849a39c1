/*
 * Lets an operator view and change what operator groups and single operators may do: module flags,
 * report use and two touch-counter rights. Picking a group or operator locks editing, reads the
 * rights into m_modules and m_reports, and fills both grids from them; a list index there is also
 * the grid row. After btnUnlockClick passes its checks, each tick is written to the lists and
 * saved at once through the ra functions. Their results all go through report(), which shows the
 * refusal text. A failed save of module or report rights reads the stored ones back. Two small
 * dialogs collect group and operator data.
 */
#include "FrmRight.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "FrmMain.h"
#include "FrmOperatorCards.h"
#include "GridLook.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::core;
namespace ra = zq::core::rightsadmin;

namespace zq::core {
QPointer<TFrmRight> FrmRight;
}

namespace {

// Captions of the column check boxes. The index k is the flag number shared by kTitles, chkColumn
// and ModuleRight::flags, so the order must stay the same in all of them.
const char *const kBoxTexts[ra::FlagCount] = {"使用", "新增", "保存", "删除", "打印", "改打印",
                                              "导出", "审核", "冲红", "作废", "执行"};
// Default header titles per flag, written "upper|lower". A module may replace the lower part for
// flags 1 and up, see moduleRowChanged. Flag 0 has a single level and keeps its title.
const char *const kTitles[ra::FlagCount] = {"使用",          "操作权限|新增", "操作权限|保存", "操作权限|删除",
                                            "操作权限|打印", "操作权限|修打印", "操作权限|导出", "管理权限|审核",
                                            "管理权限|冲红", "管理权限|作废", "管理权限|运行"};
// The title as the header shows it: upper and lower level on two lines.
QString headerText(const QString &title)
{
    return QString(title).replace(QLatin1Char('|'), QLatin1Char('\n'));
}

// The part of a default title up to and including the bar, ready to take another lower part. Flag
// 1, "操作权限|新增", gives "操作权限|"; flag 0 has no bar and gives an empty string.
QString upperLevel(int k)
{
    const QString t = QString::fromUtf8(kTitles[k]);
    const int bar = t.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : t.left(bar + 1);
}

void numbered(const char *id, QWidget *parent)
{
    Messenger::current().numbered(QString::fromLatin1(id), false, parent);
}

// Item data role for the id behind a visible text: the group id in lstGroup, the operator id in
// lstUser and the node number in TreeView1.
const int RoleId = Qt::UserRole + 1;

} // namespace

// Kept in a replaceable function object, which personDialog tests before calling. Kind 0 opens the
// card dialog, 1 the fingerprint dialog and any other value the read-only card dialog. PersonId
// and IsEmployee are set before exec(), and the dialog is deleted right after it, so closed
// dialogs do not pile up as children of the parent.
std::function<void(QWidget *, int, int)> TFrmRight::openPersonDialog = [](QWidget *parent, int uId, int kind) {
    TFrmBasePersonDialog *dlg = nullptr;
    if (kind == 0)
        dlg = new TFrmBaseOperatorCard(parent);
    else if (kind == 1)
        dlg = new TFrmBaseOperatorHand(parent);
    else
        dlg = new TFrmBaseOperatorReadCard(parent);
    dlg->PersonId = QString::number(uId);
    dlg->IsEmployee = false;
    dlg->exec();
    delete dlg;
};

// ---------------------------------------------------------------------------
TFrmUGroup::TFrmUGroup(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmUGroup"));
    setWindowTitle(QStringLiteral("用户组"));
    auto *form = new QFormLayout;
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(50);
    form->addRow(QStringLiteral("组名称"), edtName);
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrmUGroup::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A blank or all-space name keeps the dialog open without a message. The dialog stores nothing
// itself; the caller reads edtName after exec() returns Accepted.
void TFrmUGroup::btnSaveClick()
{
    if (!edtName->text().trimmed().isEmpty())
        accept();
}

// ---------------------------------------------------------------------------
TFrmUser::TFrmUser(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("操作用户"));
    auto *form = new QFormLayout;
    auto edit = [this](const char *name, int max) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(max);
        return e;
    };
    edtNumber = edit("edtNumber", 20);
    edtName = edit("edtName", 50);
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    edtPwd = edit("edtPwd", 50);
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd2 = edit("edtPwd2", 50);
    edtPwd2->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("编号"), edtNumber);
    form->addRow(QStringLiteral("用户名"), edtName);
    form->addRow(QStringLiteral("操作用户组"), cbGroup);
    form->addRow(QStringLiteral("密码"), edtPwd);
    form->addRow(QStringLiteral("确认密码"), edtPwd2);
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrmUser::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the group box and preselects the given group. When that id is not in the list, findData
// gives -1 and nothing is selected. This happens when "全部" is current in the main form, since its
// id is 0; the operator must then pick a group before saving.
void TFrmUser::setGroups(const QList<ra::Group> &groups, int selected)
{
    cbGroup->clear();
    for (const ra::Group &g : groups)
        cbGroup->addItem(g.name, g.id);
    cbGroup->setCurrentIndex(cbGroup->findData(selected));
}

// Collects the fields for the checks here and for the ra calls of the main form. Number and name
// are trimmed, while the passwords are taken as typed because spaces may be part of them. No
// selected group is reported as 0.
ra::OperatorInput TFrmUser::input() const
{
    ra::OperatorInput in;
    in.number = edtNumber->text().trimmed();
    in.name = edtName->text().trimmed();
    in.group = cbGroup->currentIndex() >= 0 ? cbGroup->currentData().toInt() : 0;
    in.password = edtPwd->text();
    in.confirmation = edtPwd2->text();
    return in;
}

// Shows only the first failing check, in this order: number and name, password, confirmation,
// group. With Editing set an empty password is let through, but both password fields must still
// match. Rules that need the database, such as a number already taken, are left to the ra call
// after the dialog closes.
void TFrmUser::btnSaveClick()
{
    const ra::OperatorInput in = input();
    if (in.number.isEmpty() || in.name.isEmpty())
        numbered("1136", this);
    else if (in.password.isEmpty() && !Editing)
        numbered("1137", this);
    else if (in.password != in.confirmation)
        numbered("1135", this);
    else if (in.group <= 0)
        numbered("1544", this);
    else
        accept();
}

// ---------------------------------------------------------------------------
TFrmRight::TFrmRight(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmRight"));
    setWindowTitle(QStringLiteral("权限控制"));

    // Toolbar
    btnInit = makeButton(this, QStringLiteral("btnInit"), QStringLiteral("初始权限"));
    btnUnlock = makeButton(this, QStringLiteral("btnUnlock"), QStringLiteral("授权"));
    btnGrant = makeButton(this, QStringLiteral("btnGrant"), QStringLiteral("授权操作"));
    mnuGrant = new QMenu(btnGrant);
    actGrantAll = mnuGrant->addAction(QStringLiteral("全部授权"));
    actGrantAll->setObjectName(QStringLiteral("actGrantAll"));
    actGrantNone = mnuGrant->addAction(QStringLiteral("全部取消"));
    actGrantNone->setObjectName(QStringLiteral("actGrantNone"));
    btnGrant->setMenu(mnuGrant);
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    auto *toolbar = new QHBoxLayout;
    for (QPushButton *b : {btnInit, btnUnlock, btnGrant, btnHelp, btnClose})
        toolbar->addWidget(b);
    toolbar->addStretch();

    // Groups and operators
    auto *gbGroup = new QGroupBox(QStringLiteral("操作用户组"), this);
    lstGroup = new QListWidget(gbGroup);
    lstGroup->setObjectName(QStringLiteral("lstGroup"));
    // Drop events of a list arrive at its viewport, so the viewport must accept drops and carries
    // the event filter. eventFilter then handles operators dragged from lstUser before the list
    // does.
    lstGroup->setAcceptDrops(true);
    lstGroup->viewport()->setAcceptDrops(true);
    lstGroup->viewport()->installEventFilter(this);
    btnAddGroup = makeButton(gbGroup, QStringLiteral("btnAddGroup"), QStringLiteral("新增"));
    btnDelGroup = makeButton(gbGroup, QStringLiteral("btnDelGroup"), QStringLiteral("删除"));
    auto *gl = new QVBoxLayout(gbGroup);
    gl->addWidget(lstGroup);
    auto *gb = new QHBoxLayout;
    gb->addWidget(btnAddGroup);
    gb->addWidget(btnDelGroup);
    gl->addLayout(gb);

    auto *gbUser = new QGroupBox(QStringLiteral("操作用户"), this);
    lstUser = new QListWidget(gbUser);
    lstUser->setObjectName(QStringLiteral("lstUser"));
    lstUser->setDragEnabled(true);
    // Operators can be dragged out, but nothing can be dropped into this list.
    lstUser->setDragDropMode(QAbstractItemView::DragOnly);
    btnAddUser = makeButton(gbUser, QStringLiteral("btnAddUser"), QStringLiteral("新增"));
    btnDelUser = makeButton(gbUser, QStringLiteral("btnDelUser"), QStringLiteral("删除"));
    btnCard = makeButton(gbUser, QStringLiteral("btnCard"), QStringLiteral("制作操作员登陆卡"));
    btnHand = makeButton(gbUser, QStringLiteral("btnHand"), QStringLiteral("登记操作员指纹"));
    btnReadCard = makeButton(gbUser, QStringLiteral("btnReadCard"), QStringLiteral("登记只读卡"));
    auto *ul = new QVBoxLayout(gbUser);
    ul->addWidget(lstUser);
    auto *ub = new QHBoxLayout;
    ub->addWidget(btnAddUser);
    ub->addWidget(btnDelUser);
    ul->addLayout(ub);
    for (QPushButton *b : {btnCard, btnHand, btnReadCard})
        ul->addWidget(b);

    auto *left = new QWidget(this);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(gbGroup);
    ll->addWidget(gbUser);

    // Module page
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *pageModule = new QWidget(PageControl1);
    TreeView1 = new QTreeWidget(pageModule);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderLabel(QStringLiteral("功能模块"));
    btnExpand = makeButton(pageModule, QStringLiteral("btnExpand"), QStringLiteral("展开内容"));
    btnCollapse = makeButton(pageModule, QStringLiteral("btnCollapse"), QStringLiteral("合拢内容"));
    btnRebuild = makeButton(pageModule, QStringLiteral("btnRebuild"), QStringLiteral("重建"));
    auto *treeBox = new QWidget(pageModule);
    auto *tl = new QVBoxLayout(treeBox);
    tl->setContentsMargins(0, 0, 0, 0);
    auto *tb = new QHBoxLayout;
    for (QPushButton *b : {btnExpand, btnCollapse, btnRebuild})
        tb->addWidget(b);
    tl->addLayout(tb);
    tl->addWidget(TreeView1);

    // Column 0 holds the module name and column 1 + k holds flag k. Code that turns a column into
    // a flag index subtracts 1.
    modelModule = new QStandardItemModel(0, 1 + ra::FlagCount, this);
    gridModule = new QTableView(pageModule);
    gridModule->setObjectName(QStringLiteral("gridModule"));
    gridModule->setModel(modelModule);
    gridModule->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridModule->setSelectionMode(QAbstractItemView::SingleSelection);
    gridModule->verticalHeader()->hide();

    pnlColumns = new QWidget(pageModule);
    pnlColumns->setObjectName(QStringLiteral("pnlColumns"));
    auto *cl = new QHBoxLayout(pnlColumns);
    cl->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < ra::FlagCount; ++k) {
        chkColumn[k] = new QCheckBox(QString::fromUtf8(kBoxTexts[k]), pnlColumns);
        chkColumn[k]->setObjectName(QStringLiteral("chkColumn%1").arg(k));
        cl->addWidget(chkColumn[k]);
        // Uses clicked rather than toggled, so that only the operator's own click starts a save
        // and a setChecked() from code would not.
        connect(chkColumn[k], &QCheckBox::clicked, this, [this, k] { columnBoxClicked(k); });
    }
    cl->addStretch();

    gbPos = new QGroupBox(QStringLiteral("触摸前台权限"), pageModule);
    gbPos->setObjectName(QStringLiteral("gbPos"));
    chkPosUse = new QCheckBox(QStringLiteral("使用前台"), gbPos);
    chkPosUse->setObjectName(QStringLiteral("chkPosUse"));
    chkPosPay = new QCheckBox(QStringLiteral("收款功能"), gbPos);
    chkPosPay->setObjectName(QStringLiteral("chkPosPay"));
    btnSavePos = makeButton(gbPos, QStringLiteral("btnSavePos"), QStringLiteral("保存权限"));
    auto *pl = new QHBoxLayout(gbPos);
    pl->addWidget(chkPosUse);
    pl->addWidget(chkPosPay);
    pl->addWidget(btnSavePos);
    pl->addStretch();

    auto *gridBox = new QWidget(pageModule);
    auto *gbl = new QVBoxLayout(gridBox);
    gbl->setContentsMargins(0, 0, 0, 0);
    gbl->addWidget(pnlColumns);
    gbl->addWidget(gridModule, 1);
    gbl->addWidget(gbPos);
    auto *split = new QSplitter(pageModule);
    split->addWidget(treeBox);
    split->addWidget(gridBox);
    split->setStretchFactor(1, 3);
    auto *pml = new QVBoxLayout(pageModule);
    pml->addWidget(split);
    PageControl1->addTab(pageModule, QStringLiteral("功能模块权限"));

    // Report page
    auto *pageReport = new QWidget(PageControl1);
    modelReport = new QStandardItemModel(0, 2, this);
    modelReport->setHorizontalHeaderLabels({QStringLiteral("报表名称"), QStringLiteral("使用")});
    gridReport = new QTableView(pageReport);
    gridReport->setObjectName(QStringLiteral("gridReport"));
    gridReport->setModel(modelReport);
    gridReport->verticalHeader()->hide();
    auto *prl = new QVBoxLayout(pageReport);
    prl->addWidget(gridReport);
    PageControl1->addTab(pageReport, QStringLiteral("报表模块权限"));

    auto *body = new QHBoxLayout;
    body->addWidget(left);
    body->addWidget(PageControl1, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(toolbar);
    v->addLayout(body, 1);

    QStringList headers{QStringLiteral("功能模块")};
    for (int k = 0; k < ra::FlagCount; ++k)
        headers << headerText(QString::fromUtf8(kTitles[k]));
    modelModule->setHorizontalHeaderLabels(headers);

    // currentRowChanged also fires for changes made from code. loadGroups and loadUsers therefore
    // block the signals of their list while refilling it and leave the follow-up call to be made
    // explicitly.
    connect(lstGroup, &QListWidget::currentRowChanged, this, [this] { groupSelected(); });
    connect(lstUser, &QListWidget::currentRowChanged, this, [this] { userSelected(); });
    connect(lstGroup, &QListWidget::itemDoubleClicked, this, [this] { editGroup(); });
    connect(lstUser, &QListWidget::itemDoubleClicked, this, [this] { editUser(); });
    connect(btnAddGroup, &QPushButton::clicked, this, &TFrmRight::btnAddGroupClick);
    connect(btnDelGroup, &QPushButton::clicked, this, &TFrmRight::btnDelGroupClick);
    connect(btnAddUser, &QPushButton::clicked, this, &TFrmRight::btnAddUserClick);
    connect(btnDelUser, &QPushButton::clicked, this, &TFrmRight::btnDelUserClick);
    connect(btnCard, &QPushButton::clicked, this, [this] { personDialog(0); });
    connect(btnHand, &QPushButton::clicked, this, [this] { personDialog(1); });
    connect(btnReadCard, &QPushButton::clicked, this, [this] { personDialog(2); });
    connect(btnUnlock, &QPushButton::clicked, this, &TFrmRight::btnUnlockClick);
    connect(btnSavePos, &QPushButton::clicked, this, &TFrmRight::btnSavePosClick);
    connect(btnInit, &QPushButton::clicked, this, &TFrmRight::btnInitClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(actGrantAll, &QAction::triggered, this, [this] { grantAll(true); });
    connect(actGrantNone, &QAction::triggered, this, [this] { grantAll(false); });
    connect(btnExpand, &QPushButton::clicked, TreeView1, &QTreeWidget::expandAll);
    connect(btnCollapse, &QPushButton::clicked, TreeView1, &QTreeWidget::collapseAll);
    connect(btnRebuild, &QPushButton::clicked, this, &TFrmRight::rebuildTree);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) { limitToNode(it); });
    // Must come after setModel(), because setting a model gives the view a new selection model and
    // a connection to the former one would no longer report row changes.
    connect(gridModule->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { moduleRowChanged(); });
    connect(modelModule, &QStandardItemModel::itemChanged, this, &TFrmRight::moduleItemChanged);
    connect(modelReport, &QStandardItemModel::itemChanged, this, &TFrmRight::reportItemChanged);
    gridModule->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu offers the same two actions as btnGrant, and only while editing is unlocked. The
    // position comes in viewport coordinates, hence the mapping through the viewport.
    connect(gridModule, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_editable)
            mnuGrant->popup(gridModule->viewport()->mapToGlobal(p));
    });

    btnInit->setVisible(golPub && golPub->CaptionCapture);
    if (golPub) {
        zq::widgets::applyGridLook(gridModule, *golPub);
        zq::widgets::applyGridLook(gridReport, *golPub);
    }
    PageControl1->setCurrentIndex(0);
    gbPos->hide();
    // The form starts read-only. This and loadGroups need the widgets, both models and the
    // connections above, so they stay at the end.
    lockEditing();
    loadGroups();
    resize(1000, 640);
}

// Clears the global pointer only if it refers to this form, so that destroying another instance
// does not lose the current one.
TFrmRight::~TFrmRight()
{
    if (FrmRight == this)
        FrmRight = nullptr;
}

// DM is used without a null check and must exist before the form is built, since the constructor
// already loads the groups through it.
zq::Db &TFrmRight::db() const
{
    return DM->DBCon;
}

// Id of the logged-in operator, which the ra calls take as the one doing the change. It is 0
// without golPub or when OperatorId is not a number.
int TFrmRight::actor() const
{
    return golPub ? golPub->OperatorId.toInt() : 0;
}

// Hides the navigation panel of the main window while this form is up. The main window is searched
// among the top-level widgets, so nothing happens when there is none.
void TFrmRight::FormShow()
{
    TFrmBase::FormShow();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<TFrmMain *>(w))
            main->ShowNavPanel(false);
}

int TFrmRight::selectedUser() const
{
    const QListWidgetItem *it = lstUser->currentItem();
    return it ? it->data(RoleId).toInt() : 0;
}

// Returns 0 both when no row is current and when "全部" is current. Callers that must tell these
// apart also look at lstGroup->currentRow().
int TFrmRight::selectedGroup() const
{
    const QListWidgetItem *it = lstGroup->currentItem();
    return it ? it->data(RoleId).toInt() : 0;
}

// Rebuilds the group list and selects selectGroup if it is still there. "全部" with id 0 always
// takes row 0, so the first real group is row 1. Without a match no row is current and the
// operator list is emptied.
void TFrmRight::loadGroups(int selectGroup)
{
    QString error;
    const QList<ra::Group> list = ra::groups(db(), &error);
    if (!error.isEmpty())
        Messenger::current().error(error, QStringLiteral("错误"));
    // Keeps clear() and setCurrentRow() from starting groupSelected, which would read rights for
    // half-built states. It is called once below instead, when the list is complete.
    const QSignalBlocker block(lstGroup);
    lstGroup->clear();
    auto *all = new QListWidgetItem(QStringLiteral("全部"), lstGroup);
    all->setData(RoleId, 0);
    int row = -1;
    for (const ra::Group &g : list) {
        auto *it = new QListWidgetItem(g.name, lstGroup);
        it->setData(RoleId, g.id);
        if (g.id == selectGroup)
            row = lstGroup->count() - 1;
    }
    lstGroup->setCurrentRow(row);
    if (row >= 0)
        groupSelected();
    else
        loadUsers(-1);
}

// Lists the operators of a group; a negative group just empties the list. Signals are blocked, so
// selecting selectUser here does not load that operator's rights. A caller that wants them shown
// must call userSelected() afterwards.
void TFrmRight::loadUsers(int group, int selectUser)
{
    const QSignalBlocker block(lstUser);
    lstUser->clear();
    if (group < 0)
        return;
    QString error;
    const QList<ra::OperatorEntry> list = ra::operators(db(), group, &error);
    if (!error.isEmpty())
        Messenger::current().error(error, QStringLiteral("错误"));
    int row = -1;
    for (const ra::OperatorEntry &e : list) {
        auto *it = new QListWidgetItem(e.listText(), lstUser);
        it->setData(RoleId, e.id);
        if (e.id == selectUser)
            row = lstUser->count() - 1;
    }
    lstUser->setCurrentRow(row);
}

// Brings the whole form in line with the current group row. Editing is locked first, so an unlock
// never carries over to another owner. The operator list is reloaded last with no operator chosen
// by this call, which leaves the group's rights in the grids until one is picked.
void TFrmRight::groupSelected()
{
    lockEditing();
    rebuildTree();
    gbPos->hide();
    const int group = selectedGroup();
    // No current row and the "全部" row both give group 0. Only the first empties the operator list;
    // for "全部" the rights are cleared but loadUsers(0) still runs.
    if (lstGroup->currentRow() < 0) {
        clearRights();
        loadUsers(-1);
        return;
    }
    if (group > 0) {
        showRights(ra::Owner::Group, group);
        setWindowTitle(QStringLiteral("操作权限-->[操作用户组]->[") + lstGroup->currentItem()->text()
                       + QStringLiteral("]"));
        // Has to follow showRights, which sets the owner but leaves m_system as it was.
        // btnUnlockClick refuses on this mark.
        m_system = group == ra::AdminGroup;
    } else {
        clearRights();
        setWindowTitle(QStringLiteral("权限控制"));
    }
    loadUsers(group);
}

// Shows the rights of the current operator in place of those of the group. Besides being a signal
// handler it is called directly after loadUsers, whose blocked signals would otherwise leave the
// old rights on screen. Without an operator only the counter box is hidden, and the rights shown
// before stay.
void TFrmRight::userSelected()
{
    lockEditing();
    rebuildTree();
    const int uId = selectedUser();
    if (uId <= 0) {
        gbPos->hide();
        return;
    }
    showRights(ra::Owner::Operator, uId);
    setWindowTitle(QStringLiteral("操作权限-->[用户]->[") + lstUser->currentItem()->text() + QStringLiteral("]"));
    m_system = uId == ra::SystemOperator;
    const ra::OperatorEntry e = ra::findOperator(db(), uId);
    // An entry whose id differs from the one asked for counts as not found, and the counter box
    // stays hidden.
    gbPos->setVisible(e.id == uId);
    // posRight is a bit mask: 1 is use of the counter, 2 is taking payment. The value 3 ticks both
    // boxes, and 2 ticks only the payment box.
    chkPosUse->setChecked(e.posRight & 1);
    chkPosPay->setChecked(e.posRight & 2);
}

// Empties both grids and drops the owner. With m_ownerId at 0, btnUnlockClick refuses, so editing
// cannot be switched on when there is nobody to save the rights for.
void TFrmRight::clearRights()
{
    m_ownerId = 0;
    m_system = false;
    m_modules.clear();
    m_reports.clear();
    fillModuleGrid();
    fillReportGrid();
}

// Reads the rights of one owner and remembers it as the target of later saves. It serves for first
// display and for undoing a failed save, so it leaves m_editable alone: after a failure the
// operator can go on editing. The two reads share one error text and give at most one message.
void TFrmRight::showRights(ra::Owner owner, int id)
{
    m_owner = owner;
    m_ownerId = id;
    QString error;
    m_modules = ra::moduleRights(db(), owner, id, &error);
    m_reports = ra::reportRights(db(), owner, id, &error);
    if (!error.isEmpty())
        Messenger::current().error(error, QStringLiteral("错误"));
    fillModuleGrid();
    fillReportGrid();
}

// Rebuilds the grid from m_modules, one row per entry in the same order. This order must be kept,
// because moduleItemChanged, limitToNode and the bulk changes use the row number as list index.
void TFrmRight::fillModuleGrid()
{
    m_loading = true;
    modelModule->removeRows(0, modelModule->rowCount());
    for (const ra::ModuleRight &r : std::as_const(m_modules)) {
        QList<QStandardItem *> items;
        auto *name = new QStandardItem(r.name);
        name->setEditable(false);
        items << name;
        for (int k = 0; k < ra::FlagCount; ++k) {
            auto *it = new QStandardItem;
            it->setEditable(false);
            // A flag that does not apply to the module gets no check state, so its cell shows no
            // box. setItemsEditable relies on this to tell the two kinds of cell apart.
            if (r.applies(k))
                it->setCheckState(r.flags[k] ? Qt::Checked : Qt::Unchecked);
            items << it;
        }
        modelModule->appendRow(items);
    }
    m_loading = false;
    // Called after m_loading is reset, because it sets and resets that mark itself. The new items
    // need it to become tickable again when editing is already unlocked.
    setItemsEditable();
    // The rebuilt rows are all visible, so a node left selected would suggest a filter that no
    // longer applies. The filter runs on itemClicked, so this call does not start it.
    TreeView1->setCurrentItem(nullptr);
}

void TFrmRight::fillReportGrid()
{
    m_loading = true;
    modelReport->removeRows(0, modelReport->rowCount());
    for (const ra::ReportRight &r : std::as_const(m_reports)) {
        auto *name = new QStandardItem(r.name);
        name->setEditable(false);
        auto *use = new QStandardItem;
        use->setEditable(false);
        use->setCheckState(r.browse ? Qt::Checked : Qt::Unchecked);
        modelReport->appendRow({name, use});
    }
    m_loading = false;
    setItemsEditable();
}

// Makes the boxes tickable or fixed according to m_editable. Changing an item's flags makes the
// model emit itemChanged, which is why m_loading is set here as well: without it each cell would
// be taken for a tick and saved.
void TFrmRight::setItemsEditable()
{
    m_loading = true;
    for (int row = 0; row < modelModule->rowCount(); ++row)
        for (int col = 1; col <= ra::FlagCount; ++col) {
            QStandardItem *it = modelModule->item(row, col);
            // Cells without a check state are left out, since setCheckable(true) would give them
            // an unticked box.
            it->setCheckable(m_editable && it->data(Qt::CheckStateRole).isValid());
        }
    for (int row = 0; row < modelReport->rowCount(); ++row)
        modelReport->item(row, 1)->setCheckable(m_editable);
    m_loading = false;
}

void TFrmRight::lockEditing()
{
    m_editable = false;
    btnGrant->hide();
    pnlColumns->hide();
    setItemsEditable();
}

// Reloads the module tree and removes the row filter. A node is hung below the item already made
// for its parentNode, so parents must come before their children in the list; a node whose parent
// is not found yet becomes a top-level item.
void TFrmRight::rebuildTree()
{
    TreeView1->clear();
    QString error;
    const QList<ra::ModuleNode> nodes = ra::moduleTree(db(), &error);
    QList<QTreeWidgetItem *> made;
    for (const ra::ModuleNode &n : nodes) {
        QTreeWidgetItem *parent = nullptr;
        for (QTreeWidgetItem *m : std::as_const(made))
            if (m->data(0, RoleId).toInt() == n.parentNode) {
                parent = m;
                break;
            }
        auto *it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
        it->setText(0, n.name);
        it->setData(0, RoleId, n.node);
        made << it;
    }
    TreeView1->collapseAll();
    // The new tree has no clicked node, so rows hidden by limitToNode are shown again.
    for (int row = 0; row < modelModule->rowCount(); ++row)
        gridModule->setRowHidden(row, false);
}

// Keeps the modules of the clicked node and of nodes directly below it, not of deeper ones.
// Clicking node 3 shows rows with node 3 or parentNode 3; a module with node 12 and parentNode 7
// is hidden, even if 7 lies below 3. Bulk changes skip the hidden rows, so the click also sets
// their range.
void TFrmRight::limitToNode(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int node = item->data(0, RoleId).toInt();
    for (int row = 0; row < m_modules.size(); ++row)
        gridModule->setRowHidden(row, m_modules[row].node != node && m_modules[row].parentNode != node);
}

// Puts the current module's own flag titles in the header. titles starts at flag 1, so flag k is
// found at k - 1 and shown in column 1 + k: flag 7 uses titles[6] under "管理权限" in column 8. An
// empty title, or no current row, brings back the default.
void TFrmRight::moduleRowChanged()
{
    const int row = gridModule->currentIndex().row();
    for (int k = 1; k < ra::FlagCount; ++k) {
        QString title = QString::fromUtf8(kTitles[k]);
        // The upper bound matters while fillModuleGrid removes the old rows: m_modules may already
        // hold another owner's shorter list when the current row changes.
        if (row >= 0 && row < m_modules.size() && !m_modules[row].titles[k - 1].isEmpty())
            title = upperLevel(k) + m_modules[row].titles[k - 1];
        modelModule->setHeaderData(1 + k, Qt::Horizontal, headerText(title));
    }
}

// Takes over a tick made by the operator and saves that module's entry at once. Changes made by
// the code itself are kept out by m_loading. Column 3, for example, is flags[2].
void TFrmRight::moduleItemChanged(QStandardItem *item)
{
    if (m_loading || !m_editable || item->column() < 1)
        return;
    const int row = item->row();
    if (row < 0 || row >= m_modules.size())
        return;
    m_modules[row].flags[item->column() - 1] = item->checkState() == Qt::Checked;
    saveModuleRows({row});
}

void TFrmRight::reportItemChanged(QStandardItem *item)
{
    if (m_loading || !m_editable || item->column() != 1)
        return;
    const int row = item->row();
    if (row < 0 || row >= m_reports.size())
        return;
    m_reports[row].browse = item->checkState() == Qt::Checked;
    saveReportRows({row});
}

// Saves the given rows of m_modules for the current owner. Callers change m_modules first, so on a
// refusal or error the list is ahead of the database; reloading it undoes the change in both list
// and grid. The caller then need not refill anything.
bool TFrmRight::saveModuleRows(const QList<int> &rows)
{
    QList<ra::ModuleRight> list;
    for (int row : rows)
        list << m_modules[row];
    if (report(ra::saveModuleRights(db(), actor(), m_owner, m_ownerId, list)))
        return true;
    showRights(m_owner, m_ownerId);   // back to what is stored
    return false;
}

bool TFrmRight::saveReportRows(const QList<int> &rows)
{
    QList<ra::ReportRight> list;
    for (int row : rows)
        list << m_reports[row];
    if (report(ra::saveReportRights(db(), actor(), m_owner, m_ownerId, list)))
        return true;
    showRights(m_owner, m_ownerId);
    return false;
}

// Turns the result of an ra call into a message and returns true only for Ok, which shows nothing.
// deleting affects only the wording for a system row. For a database error the numbered text is
// put in front of the error detail.
bool TFrmRight::report(const ra::Result &r, bool deleting)
{
    using O = ra::Outcome;
    switch (r.outcome) {
    case O::Ok:
        return true;
    case O::SystemRow:
        Messenger::current().info(deleting ? QStringLiteral("系统保留不可以删除！")
                                           : QStringLiteral("系统保留不可以修改！"));
        break;
    case O::AdminOnly: numbered("1540", this); break;
    case O::DeletesHimself: numbered("1541", this); break;
    case O::GroupHasOperators: numbered("1542", this); break;
    case O::DuplicateNumber: numbered("1543", this); break;
    case O::NoGroup: numbered("1544", this); break;
    case O::NotFound: numbered("1545", this); break;
    case O::EmptyField: numbered("1136", this); break;
    case O::EmptyPassword: numbered("1137", this); break;
    case O::PasswordMismatch: numbered("1135", this); break;
    case O::DbError:
        Messenger::current().error(Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1546"))
                                       + r.error,
                                   QStringLiteral("错误"));
        break;
    }
    return false;
}

// Switches to editing for the owner on display, after checking in turn the save right, the
// reserved system rows and whether this operator may edit that owner. CaptionCapture lifts only
// the check for system rows. The unlock lasts until lockEditing runs, which is at the next group
// or operator change.
void TFrmRight::btnUnlockClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, ModuleRights, true) || m_ownerId <= 0)
        return;
    if (m_system && !(golPub && golPub->CaptionCapture)) {
        Messenger::current().info(QStringLiteral("系统保留不可以修改！"));
        return;
    }
    if (!ra::mayEditRightsOf(db(), actor(), m_owner, m_ownerId)) {
        numbered("1540", this);
        return;
    }
    m_editable = true;
    btnGrant->show();
    pnlColumns->show();
    setItemsEditable();
}

// Sets flag k for the visible modules and saves them in one call. Only m_modules is changed, so
// the grid is refilled after success; that also shows the rows hidden by the tree filter again.
void TFrmRight::columnBoxClicked(int k)
{
    if (!m_editable || m_modules.isEmpty())
        return;
    const bool on = chkColumn[k]->isChecked();
    QList<int> rows;
    for (int row = 0; row < m_modules.size(); ++row)
        if (!gridModule->isRowHidden(row)) {
            m_modules[row].flags[k] = on;
            rows << row;
        }
    if (saveModuleRows(rows))
        fillModuleGrid();
}

// Grants or removes everything on the page in front. On the module page this covers the flags of
// the visible rows only, so a clicked tree node limits it; the report page has no such filter and
// all its rows are changed.
void TFrmRight::grantAll(bool on)
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, ModuleRights, true) || !m_editable)
        return;
    if (PageControl1->currentIndex() == 0) {
        QList<int> rows;
        for (int row = 0; row < m_modules.size(); ++row)
            if (!gridModule->isRowHidden(row)) {
                for (bool &f : m_modules[row].flags)
                    f = on;
                rows << row;
            }
        if (saveModuleRows(rows))
            fillModuleGrid();
    } else {
        QList<int> rows;
        for (int row = 0; row < m_reports.size(); ++row) {
            m_reports[row].browse = on;
            rows << row;
        }
        if (saveReportRows(rows))
            fillReportGrid();
    }
}

// r.id is the id of the new group, so the reloaded list selects it and shows its rights.
void TFrmRight::btnAddGroupClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, ModuleRights, true))
        return;
    TFrmUGroup dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const ra::Result r = ra::addGroup(db(), actor(), dlg.edtName->text());
    if (report(r))
        loadGroups(r.id);
}

void TFrmRight::editGroup()
{
    const int group = selectedGroup();
    if (group <= 0 || !ModuleDispatcher::HasRight(ModuleDispatcher::Save, ModuleRights, true))
        return;
    TFrmUGroup dlg(this);
    dlg.edtName->setText(lstGroup->currentItem()->text());
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (report(ra::renameGroup(db(), actor(), group, dlg.edtName->text())))
        loadGroups(group);
}

void TFrmRight::btnDelGroupClick()
{
    const int group = selectedGroup();
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, ModuleRights, true) || group <= 0)
        return;
    // Checked before the question, so that the operator is not asked to confirm a deletion that
    // will be refused.
    if (group == ra::AdminGroup) {
        Messenger::current().info(QStringLiteral("系统保留不可以删除！"));
        return;
    }
    if (!Messenger::current().confirm(QStringLiteral("是否要删除这个操作用户组，请确认！")))
        return;
    if (report(ra::deleteGroup(db(), actor(), group), true))
        loadGroups();
}

void TFrmRight::btnAddUserClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, ModuleRights, true))
        return;
    TFrmUser dlg(this);
    dlg.setGroups(ra::groups(db()), selectedGroup());
    // Refused by the rules (number taken, group 1): the dialog comes back as filled.
    while (dlg.exec() == QDialog::Accepted) {
        const ra::Result r = ra::addOperator(db(), actor(), dlg.input());
        if (report(r)) {
            const int group = selectedGroup();
            // With no current group row the operator list is kept empty, so there is nothing to
            // refresh. "全部" is row 0 and passes this test, which a check on the group id would not
            // allow.
            if (lstGroup->currentRow() >= 0) {
                loadUsers(group, r.id);
                userSelected();
            }
            return;
        }
        // Other refusals reopen the dialog for correction, but a database error is not something
        // the operator can fix in the fields, so the input is given up.
        if (r.outcome == ra::Outcome::DbError)
            return;
    }
}

// Reads the operator afresh rather than using the list text, and stops with a message if the entry
// is gone. The password fields start empty, which Editing allows. If the changed operator no
// longer belongs to the listed group, the reload selects nobody.
void TFrmRight::editUser()
{
    const int uId = selectedUser();
    if (uId <= 0 || !ModuleDispatcher::HasRight(ModuleDispatcher::Save, ModuleRights, true))
        return;
    const ra::OperatorEntry e = ra::findOperator(db(), uId);
    if (e.id != uId) {
        numbered("1545", this);
        return;
    }
    TFrmUser dlg(this);
    dlg.Editing = true;
    dlg.edtNumber->setText(e.number);
    dlg.edtName->setText(e.name);
    dlg.setGroups(ra::groups(db()), e.group);
    while (dlg.exec() == QDialog::Accepted) {
        const ra::Result r = ra::editOperator(db(), actor(), uId, dlg.input());
        if (report(r)) {
            loadUsers(selectedGroup(), uId);
            userSelected();
            return;
        }
        if (r.outcome == ra::Outcome::DbError)
            return;
    }
}

void TFrmRight::btnDelUserClick()
{
    const int uId = selectedUser();
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, ModuleRights, true) || uId <= 0)
        return;
    if (uId == ra::SystemOperator) {
        Messenger::current().info(QStringLiteral("系统保留不可以删除！"));
        return;
    }
    if (!Messenger::current().confirm(QStringLiteral("是否要删除这个操作用户，请确认！")))
        return;
    if (report(ra::deleteOperator(db(), actor(), uId), true)) {
        loadUsers(selectedGroup());
        // loadUsers blocks the signals of the list, so userSelected does not run here. The deleted
        // operator's rights and counter box have to be removed by hand.
        clearRights();
        gbPos->hide();
    }
}

// Applies a group to the operator dropped on it. Rows that do not exist and the "全部" row, whose id
// is 0, are ignored.
void TFrmRight::dropUserOnGroup(int userRow, int groupRow)
{
    QListWidgetItem *user = lstUser->item(userRow);
    QListWidgetItem *group = lstGroup->item(groupRow);
    if (!user || !group || group->data(RoleId).toInt() <= 0)
        return;
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, ModuleRights, true))
        return;
    const int uId = user->data(RoleId).toInt();
    if (!report(ra::copyGroupToOperator(db(), actor(), uId, group->data(RoleId).toInt())))
        return;
    lstUser->setCurrentRow(userRow);
    // The dragged operator is normally the current row already, so setCurrentRow emits nothing.
    // The direct call makes the copied rights appear.
    userSelected();
}

bool TFrmRight::eventFilter(QObject *o, QEvent *e)
{
    if (o == lstGroup->viewport()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent, so one cast serves
            // both. Returning true keeps the list's own handling from turning the drag down. Drags
            // from other sources go on to the base class.
            auto *d = static_cast<QDropEvent *>(e);
            if (d->source() == lstUser) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto *d = static_cast<QDropEvent *>(e);
            if (d->source() == lstUser) {
                const QListWidgetItem *target = lstGroup->itemAt(d->position().toPoint());
                // Reported as a copy because a move would let the source list remove the dragged
                // operator from its rows.
                d->setDropAction(Qt::CopyAction);
                d->accept();
                if (target)
                    dropUserOnGroup(lstUser->currentRow(), lstGroup->row(target));
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(o, e);
}

void TFrmRight::btnSavePosClick()
{
    const int uId = selectedUser();
    if (uId <= 0 || !ModuleDispatcher::HasRight(ModuleDispatcher::Save, ModuleRights, true))
        return;
    // The reverse of the mask read in userSelected: use alone is 1, payment alone is 2, both are 3
    // and none is 0.
    const int pos = (chkPosUse->isChecked() ? 1 : 0) + (chkPosPay->isChecked() ? 2 : 0);
    if (report(ra::savePosRight(db(), actor(), uId, pos)))
        Messenger::current().info(QStringLiteral("保存成功！"));
}

void TFrmRight::btnInitClick()
{
    m_system = false;
    QString error;
    // The operators' rights are filled only if the groups' rights succeeded; either failure shows
    // the error and leaves the grids as they are.
    if (!ra::fillGroupRights(db(), &error) || !ra::fillUserRights(db(), &error)) {
        Messenger::current().error(error, QStringLiteral("错误"));
        return;
    }
    // The grids work on copies in m_modules and m_reports, so the rights on display must be read
    // again to show the result.
    if (m_ownerId > 0)
        showRights(m_owner, m_ownerId);
}

// Shared by the three buttons below the operator list; kind is passed on to openPersonDialog.
// Nothing happens without a selected operator or when no function is installed.
void TFrmRight::personDialog(int kind)
{
    const int uId = selectedUser();
    if (uId <= 0 || !openPersonDialog)
        return;
    openPersonDialog(this, uId, kind);
}

#include "moc_FrmRight.cpp"
