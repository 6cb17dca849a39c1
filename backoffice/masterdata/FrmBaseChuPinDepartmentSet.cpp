/*
 * Reassigns dishes to kitchens in bulk and holds the changes in memory until they are saved.
 * Kitchens and dishes are each loaded into a RecordTable and shown through a filtering RecordView:
 * the tree filters the kitchens, and the current kitchen filters the dishes. A pick goes through
 * AssignDishToKitchen, which notes the move in Pending and changes the loaded dish row, so the
 * grid shows it before anything is stored. save() then hands Pending to KitchenAssignment::apply.
 */
#include "FrmBaseChuPinDepartmentSet.h"

#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "DataGrid.h"
#include "FrmBaseList.h"
#include "DishCategories.h"
#include "DishPickers.h"
#include "FrmBaseSelGoods.h"
#include "Messenger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

TFrmBaseChuPinDepartmentSet::TFrmBaseChuPinDepartmentSet(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseChuPinDepartmentSet"));
    setWindowTitle(QStringLiteral("批量设置出品厨房"));
    setModal(true);
    resize(820, 520);
    auto *root = new QVBoxLayout(this);
    auto *split = new QSplitter(this);
    TV = new QTreeWidget(split);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderLabel(QStringLiteral("出品部门列表"));
    auto *right = new QWidget(split);
    auto *rightBox = new QVBoxLayout(right);
    GridKitchen = new zq::widgets::DataGrid(right);
    GridKitchen->setObjectName(QStringLiteral("GridKitchen"));
    GridKitchen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridKitchen->setSelectionBehavior(QAbstractItemView::SelectRows);
    lblKitchen = new QLabel(right);
    lblKitchen->setObjectName(QStringLiteral("lblKitchen"));
    Grid = new zq::widgets::DataGrid(right);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rightBox->addWidget(GridKitchen, 1);
    rightBox->addWidget(lblKitchen);
    rightBox->addWidget(Grid, 2);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    auto *bar = new QHBoxLayout;
    btnPick = makeButton(this, QStringLiteral("btnPick"), QStringLiteral("选择出品"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("确定保存(Enter)"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭(Esc)"));
    bar->addWidget(btnPick);
    bar->addStretch();
    bar->addWidget(btnSave);
    bar->addWidget(btnHelp);
    bar->addWidget(btnClose);
    root->addLayout(bar);

    Kitchens = new RecordTable(this);
    Query = new RecordView(this);
    Query->setTable(Kitchens);
    GridKitchen->setModel(Query);
    Dishes = new RecordTable(this);
    QueryChuPin = new RecordView(this);
    QueryChuPin->setTable(Dishes);
    Grid->setModel(QueryChuPin);

    connect(btnPick, &QPushButton::clicked, this, &TFrmBaseChuPinDepartmentSet::openPicker);
    connect(btnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    // Filters the kitchen grid by the exact name of the clicked node; the "all" node leaves the
    // filter empty and so shows every kitchen.
    connect(TV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        RowFilter f;
        if (item->text(0) != zq::core::CategoryTree::allText())
            f.anyOf << RowTerm{QStringLiteral("DepCName"), RowTerm::Equals, item->text(0), {}};
        Query->setFilter(f);
        if (Query->rowCount() > 0)
            selectGridRow(GridKitchen, 0);
        // Called directly as well, because a filter that leaves no rows, or a current row that
        // does not change, may send no signal and would leave the old label and dishes standing.
        kitchenChanged();
    });
}

// Deletes the picker while the members its callback uses still exist; as a child widget it would
// otherwise go only after them. The QPointer is null if the picker is already gone.
TFrmBaseChuPinDepartmentSet::~TFrmBaseChuPinDepartmentSet()
{
    if (Picker)
        delete Picker;
}

void TFrmBaseChuPinDepartmentSet::FormShow()
{
    TFrmBase::FormShow();
    zq::core::CategoryTreeView::fill(m_db, TV, QStringLiteral("B_DepartMentChuPin"), QStringLiteral("DepC_ID"), QStringLiteral("DepCName"), false);
    TV->expandAll();
    Kitchens->load(m_db, DishPickers::kitchenList());
    Dishes->load(m_db, DishPickers::kitchenDishList());
    Grid->setColumnHidden(0, true);
    Grid->setColumnHidden(4, true);
    Grid->setColumnTitle(1, QStringLiteral("编号"));
    Grid->setColumnTitle(2, QStringLiteral("出品名称"));
    Grid->setColumnTitle(3, QStringLiteral("单位"));
    // FormShow can run more than once; the unique connection keeps kitchenChanged from being
    // called several times for one row change.
    connect(GridKitchen->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmBaseChuPinDepartmentSet::kitchenChanged,
            Qt::UniqueConnection);
    if (Query->rowCount() > 0)
        selectGridRow(GridKitchen, 0);
    kitchenChanged();
}

// The grid row is a row of the filtered view, so the id is read through Query and not from
// Kitchens. 0 means that no kitchen is current.
qint64 TFrmBaseChuPinDepartmentSet::currentKitchen() const
{
    const QModelIndex i = GridKitchen->currentIndex();
    return i.isValid() ? Query->value(i.row(), QStringLiteral("Aut_ID")).toLongLong() : 0;
}

// Brings the label and the dish filter in line with the current kitchen. Without one the label is
// empty and the filter compares with id 0.
void TFrmBaseChuPinDepartmentSet::kitchenChanged()
{
    const QModelIndex i = GridKitchen->currentIndex();
    lblKitchen->setText(i.isValid() ? Query->value(i.row(), QStringLiteral("DepCName")).toString() : QString());
    QueryChuPin->setFilter({{RowTerm{QStringLiteral("B_DepartMentChuPinAut_ID"), RowTerm::Equals, QString::number(currentKitchen()), {}}}});
}

// Changes one cell by copying the whole table, editing the copy and setting it back, so the cost
// grows with the number of dishes. A dish that is not loaded is ignored.
void TFrmBaseChuPinDepartmentSet::setDishKitchen(qint64 dishId, qint64 kitchenId)
{
    const int row = Dishes->rowOfId(dishId);
    if (row < 0)
        return;
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < Dishes->rowCount(); ++r) {
        QVector<QVariant> v;
        for (int c = 0; c < Dishes->columnCount(); ++c)
            v << Dishes->index(r, c).data();
        rows << v;
    }
    rows[row][Dishes->column(QStringLiteral("B_DepartMentChuPinAut_ID"))] = kitchenId;
    Dishes->setRows(Dishes->fields(), rows);
    // Hides the same two columns as FormShow, so the replaced rows look like the first load.
    Grid->setColumnHidden(0, true);
    Grid->setColumnHidden(4, true);
}

// Does nothing without a current kitchen or for a dish that is not loaded. A later move of the
// same dish replaces the earlier one: dish 7 moved to kitchen 2 and then 3 leaves only 7 -> 3 in
// Pending.
void TFrmBaseChuPinDepartmentSet::AssignDishToKitchen(qint64 dishId)
{
    const qint64 kitchen = currentKitchen();
    if (!kitchen || Dishes->rowOfId(dishId) < 0)
        return;
    Pending.insert(dishId, kitchen);
    setDishKitchen(dishId, kitchen);
    kitchenChanged();
}

// Pending is emptied only on success, so after a failure the same moves can be saved again.
bool TFrmBaseChuPinDepartmentSet::save()
{
    if (!KitchenAssignment::apply(m_db, Pending)) {
        Messenger::current().numbered(QStringLiteral("1030"), false, this);
        return false;
    }
    Pending.clear();
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    return true;
}

// The picker is made on first use and then reused. Being non-modal, it lets the user change the
// kitchen between picks, and each pick goes to the kitchen current at that moment.
void TFrmBaseChuPinDepartmentSet::openPicker()
{
    if (!Picker) {
        Picker = new TFrmBaseSelGoods(m_db, this);
        Picker->setWindowModality(Qt::NonModal);
        Picker->DishMode = true;
        Picker->bind(this, [this](qint64 id, zq::Money, zq::Money, zq::Money) {
            AssignDishToKitchen(id);
            // Shown without waiting: back for the next pick.
            if (Picker)
                Picker->show();
        });
    }
    Picker->show();
    Picker->raise();
}
