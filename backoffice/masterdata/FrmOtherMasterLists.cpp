/*
 * Runs the master data browsers from a descriptor looked up by module number. InitList reads the
 * descriptor into Desc, fills the tree from it and forgets the chosen tree key; the subclasses
 * build on that and add buttons that open modal dialogs. Desc, TreeFkValue and the filter of Query
 * belong together: when the tree changes, the key and filter of the old one have to go too.
 */
#include "FrmOtherMasterLists.h"

#include "CategoryTree.h"
#include "DataGrid.h"
#include "FrmBaseChuPinDepartmentSet.h"
#include "FrmOperatorCards.h"
#include "OtherMasterData.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::masterdata::OtherMasterData;

// Reads the descriptor just for the window's name and title; Desc itself is set by InitList.
TFrmBaseListOther::TFrmBaseListOther(zq::Db &db, int moduleTag, QWidget *parent)
    : TFrmBaseList(db, parent), m_moduleTag(moduleTag)
{
    const auto d = OtherMasterData::browser(moduleTag);
    setObjectName(d.formName);
    setWindowTitle(d.caption);
}

void TFrmBaseListOther::InitList()
{
    Desc = OtherMasterData::browser(m_moduleTag);
    // A descriptor without a tree table leaves the tree unfilled.
    if (!Desc.treeTable.isEmpty())
        fillTree(Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn, Desc.treeCoded);
    // A key from an earlier choice would not belong to the tree just filled.
    TreeFkValue.clear();
}

// --- vendors ---------------------------------------------------------------------

TFrmBaseListVendor::TFrmBaseListVendor(zq::Db &db, QWidget *parent) : TFrmBaseListOther(db, ModuleTag, parent)
{
    RBType = new QRadioButton(QStringLiteral("类别"), this);
    RBType->setObjectName(QStringLiteral("RBType"));
    RBArea = new QRadioButton(QStringLiteral("地区"), this);
    RBArea->setObjectName(QStringLiteral("RBArea"));
    TreeChoices->addWidget(RBType);
    TreeChoices->addWidget(RBArea);
    RBType->setChecked(true);
    // clicked() comes from the user's click and not from setChecked(), so InitList can set the
    // choice back without filling the tree a second time.
    connect(RBType, &QRadioButton::clicked, this, &TFrmBaseListVendor::RBTypeClick);
    connect(RBArea, &QRadioButton::clicked, this, &TFrmBaseListVendor::RBAreaClick);
}

void TFrmBaseListVendor::InitList()
{
    TFrmBaseListOther::InitList();
    // The base has just read the descriptor anew, which undoes a switch to areas, so the radio
    // button has to follow.
    RBType->setChecked(true);
}

// Points Desc at the type tree before fillTree reads it. The key and filter chosen in the area
// tree mean nothing here, so both are dropped and the list is unfiltered until a node is picked.
void TFrmBaseListVendor::RBTypeClick()
{
    OtherMasterData::useVendorTypeTree(Desc);
    fillTree(Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn, true);
    TreeFkValue.clear();
    Query->setFilter({});
}

// The counterpart of RBTypeClick, with the same order of steps for areas.
void TFrmBaseListVendor::RBAreaClick()
{
    OtherMasterData::useAreaTree(Desc);
    fillTree(Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn, true);
    TreeFkValue.clear();
    Query->setFilter({});
}

// --- kitchens --------------------------------------------------------------------

TFrmBaseListDepartMentChuPin::TFrmBaseListDepartMentChuPin(zq::Db &db, QWidget *parent)
    : TFrmBaseListOther(db, ModuleTag, parent)
{
    btnChuPinSet = makeButton(this, QStringLiteral("btnChuPinSet"), QStringLiteral("设置出品"));
    ExtraButtons->addWidget(btnChuPinSet);
    ExtraButtons->addStretch();
    connect(btnChuPinSet, &QPushButton::clicked, this, &TFrmBaseListDepartMentChuPin::btnChuPinSetClick);
}

void TFrmBaseListDepartMentChuPin::InitList()
{
    TFrmBaseListOther::InitList();
    PageList->setTabText(0, QStringLiteral("出品部门列表"));
}

void TFrmBaseListDepartMentChuPin::btnChuPinSetClick()
{
    // Right 4 is the one the setup dialogs ask for when adding a row; without it the dialog does
    // not open.
    if (!masterHasRight(4, RightsMask))
        return;
    // Held in a QPointer because the dialog is a child of this window: should the window go while
    // exec runs, the pointer is null and the delete does nothing.
    QPointer<TFrmBaseChuPinDepartmentSet> set = new TFrmBaseChuPinDepartmentSet(m_db, this);
    set->setModal(true);
    set->exec();
    delete set;
}

// --- stores ----------------------------------------------------------------------

TFrmBaseListStore::TFrmBaseListStore(zq::Db &db, QWidget *parent) : TFrmBaseListOther(db, ModuleTag, parent) {}

// --- employees -------------------------------------------------------------------

TFrmBaseListEmployee::TFrmBaseListEmployee(zq::Db &db, QWidget *parent) : TFrmBaseListOther(db, ModuleTag, parent)
{
    btnPwd = makeButton(this, QStringLiteral("btnPwd"), QStringLiteral("修改密码"));
    btnCardCheck = makeButton(this, QStringLiteral("btnCardCheck"), QStringLiteral("检查工卡"));
    ExtraButtons->addWidget(btnPwd);
    ExtraButtons->addWidget(btnCardCheck);
    ExtraButtons->addStretch();
    connect(btnPwd, &QPushButton::clicked, this, &TFrmBaseListEmployee::btnPwdClick);
    connect(btnCardCheck, &QPushButton::clicked, this, &TFrmBaseListEmployee::btnCardCheckClick);
}

void TFrmBaseListEmployee::InitList()
{
    TFrmBaseListOther::InitList();
    PageList->setTabText(0, QStringLiteral("员工资料列表"));
}

void TFrmBaseListEmployee::btnPwdClick()
{
    // An id of 0 means there is no record to work on, so the dialog does not open.
    const qint64 id = currentId();
    if (!id)
        return;
    QPointer<TFrmBaseEmpPWD> pwd = new TFrmBaseEmpPWD(this);
    pwd->EmployeeAutId = int(id);
    pwd->exec();
    delete pwd;
}

void TFrmBaseListEmployee::btnCardCheckClick()
{
    QPointer<TFrmBaseCarCheck> check = new TFrmBaseCarCheck(this);
    check->exec();
    delete check;
}

// --- gifts -----------------------------------------------------------------------

TFrmBaseListLW::TFrmBaseListLW(zq::Db &db, QWidget *parent) : TFrmBaseListOther(db, ModuleTag, parent) {}

// Does not call the base, since this tree comes from the kinds in use and not from a tree table.
// Desc is set first because fillKinds reads it.
void TFrmBaseListLW::InitList()
{
    Desc = OtherMasterData::browser(ModuleTag);
    fillKinds();
    TreeFkValue.clear();
}

// The kinds are placed beside the "all" node, not below it. Clearing first lets this run again
// after the gifts have changed; the selection then returns to "all".
void TFrmBaseListLW::fillKinds()
{
    TV->clear();
    auto *root = new QTreeWidgetItem(TV);
    root->setText(0, zq::core::CategoryTree::allText());
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    for (const QString &kind : OtherMasterData::giftKinds(m_db)) {
        auto *item = new QTreeWidgetItem(TV);
        item->setText(0, kind);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    TV->setToolTip(Desc.treeTable);
    TV->setCurrentItem(root);
}

// --- departments -----------------------------------------------------------------

TFrmBaseListDepartMent::TFrmBaseListDepartMent(zq::Db &db, QWidget *parent) : TFrmBaseListOther(db, ModuleTag, parent) {}

void TFrmBaseListDepartMent::InitList()
{
    // The base still reads the descriptor, which the list needs; hiding the tree's parent then
    // removes the whole panel and not just the tree.
    TFrmBaseListOther::InitList();
    // The list is the tree here: no tree panel.
    TV->parentWidget()->hide();
}
