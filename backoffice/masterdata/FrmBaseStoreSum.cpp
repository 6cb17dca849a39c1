/*
 * Shows stock sums in a read-only list beside a tree of either stores or goods categories. The two
 * radio buttons choose the tree: treeChoiceClick() rewrites the tree part of Desc, refills TV and
 * clears the row filter. Rows come in through load(), which OpenList() and ReloadAndLocate()
 * share; it keeps the condition of the last successful read, and a reload repeats that one.
 * Printing needs m_open, which the first successful load sets.
 */
#include "FrmBaseStoreSum.h"

#include "CategoryTreeView.h"
#include "DataGrid.h"
#include "Db.h"
#include "FrmBaseStoreViews.h"
#include "GridLayouts.h"
#include "Messenger.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::GridLayouts;
using zq::core::Messenger;

TFrmBaseStoreSum::TFrmBaseStoreSum(zq::Db &db, QWidget *parent) : TFrmBaseList(db, parent), m_views(db)
{
    setObjectName(QStringLiteral("FrmBaseStoreSum"));
    setWindowTitle(QStringLiteral("仓库库存"));
    // A read-only list: no record or category editing.
    PanelButton->hide();
    for (QPushButton *b : {sbtNew, sbtEnter, sbtDelete})
        b->hide();
    // Hiding the buttons is not enough: a QAction that is not visible is also disabled, so its
    // shortcut stops working.
    for (QAction *a : {actNew, actEdit, actDelete})
        a->setVisible(false);
    rbStore = new QRadioButton(QStringLiteral("仓库"), this);
    rbGoodsType = new QRadioButton(QStringLiteral("物品类别"), this);
    rbStore->setObjectName(QStringLiteral("rbStore"));
    rbGoodsType->setObjectName(QStringLiteral("rbGoodsType"));
    // setChecked() emits no clicked(), so the tree is not filled here. InitList() does the first
    // fill.
    rbStore->setChecked(true);
    TreeChoices->addWidget(rbStore);
    TreeChoices->addWidget(rbGoodsType);
    connect(rbStore, &QRadioButton::clicked, this, &TFrmBaseStoreSum::treeChoiceClick);
    connect(rbGoodsType, &QRadioButton::clicked, this, &TFrmBaseStoreSum::treeChoiceClick);
}

void TFrmBaseStoreSum::InitList()
{
    Desc.formName = objectName();
    Desc.caption = windowTitle();
    Desc.moduleTag = 5003;
    Desc.table = QStringLiteral("vwm_Store_Sum");
    Desc.listSelect = QStringLiteral("vwm_Store_Sum");   // the service lists; only marks the list as set
    Desc.findTables = {QStringLiteral("vwm_Store_Sum")};
    Desc.nodeButtons = false;
    // Comes last because it completes Desc with the tree fields that depend on the checked radio
    // button.
    treeChoiceClick();
}

void TFrmBaseStoreSum::ShowStoreSum()
{
    show();
}

void TFrmBaseStoreSum::treeChoiceClick()
{
    const bool stores = rbStore->isChecked();
    Desc.treeTable = stores ? QStringLiteral("B_Store") : QStringLiteral("B_ChuPinType");
    Desc.treeCodeColumn = stores ? QStringLiteral("S_ID") : QStringLiteral("ID");
    Desc.treeNameColumn = stores ? QStringLiteral("S_Name") : QStringLiteral("TName");
    Desc.treeCoded = !stores;
    Desc.treeFkField = stores ? QStringLiteral("B_StoreAut_ID") : QStringLiteral("B_GoodsTypeAut_ID");
    Desc.treeKeyField = Desc.treeNameColumn;
    QString error;
    if (!zq::core::CategoryTreeView::fill(m_db, TV, Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn,
                                          Desc.treeCoded,
                                          stores ? QString() : zq::stock::StockViews::goodsCategoryRestriction(), {},
                                          &error))
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
    TV->expandToDepth(0);
    if (TV->topLevelItemCount() > 0)
        TV->setCurrentItem(TV->topLevelItem(0));
    // Drops a filter that came from a node of the tree just replaced.
    Query->setFilter({});
}

// Changes the state only after a successful read: on failure the old rows, m_condition and m_open
// stay as they were.
bool TFrmBaseStoreSum::load(const SqlCondition &condition)
{
    zq::stock::ViewRows rows;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_views.storeSums(condition, &rows);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_views.error());
        return false;
    }
    loadViewRows(*Table, rows);
    m_condition = condition;
    m_open = true;
    // Applied after the rows, whose field list gives the grid its columns.
    if (LayoutDb && LayoutDb->isOpen())
        GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, formName());
    return true;
}

bool TFrmBaseStoreSum::OpenList(const SqlCondition &condition)
{
    // Read before load() replaces the rows; if that id is gone afterwards, the first row is
    // selected.
    const qint64 keep = currentId();
    if (!load(condition))
        return false;
    if (!locate(keep) && Query->rowCount() > 0)
        selectGridRow(Grid, 0);
    return true;
}

void TFrmBaseStoreSum::ReloadAndLocate(qint64 autId)
{
    // Saved before loading, because load() applies the stored layout again and would undo column
    // changes made since.
    if (LayoutDb && LayoutDb->isOpen())
        GridLayouts::SaveGridLayout(*LayoutDb, *Grid, formName());
    if (!load(m_condition))
        return;
    if (!locate(autId) && Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

void TFrmBaseStoreSum::cbtPrintClick()
{
    ppmPrintClick();
}

void TFrmBaseStoreSum::ppmPrintClick()
{
    if (!m_open) {
        // The result is not used: with no list open nothing prints, whatever the right says.
        masterHasRight(32, RightsMask);
        return;
    }
    printStockGrid(*Grid, *Query, windowTitle(), RightsMask, false, this);
}

#include "moc_FrmBaseStoreSum.cpp"
