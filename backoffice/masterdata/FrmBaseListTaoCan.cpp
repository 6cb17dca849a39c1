/*
 * Sets up the set-meal browser: InitList takes the descriptor from SetMealService, fills the tree
 * from it and clears the foreign key for new records.
 */
#include "FrmBaseListTaoCan.h"

#include "SetMealService.h"

#include <QTreeWidget>

using namespace zq::masterdata;

TFrmBaseListTaoCan::TFrmBaseListTaoCan(zq::Db &db, QWidget *parent) : TFrmBaseList(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseListTaoCan"));
    setWindowTitle(QStringLiteral("套餐资料"));
}

void TFrmBaseListTaoCan::InitList()
{
    Desc = SetMealService::browser(objectName());
    fillTree(Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn, true);
    TreeFkValue.clear();
}
