/*
 * Lets the user decide, for each dish, which departments print it and in which format, in three
 * slots per dish. Showing the form reads dishes and strategies into memory; the filters then only
 * refill the grids from those lists. Edits in the fields go into the strategy rows and are held
 * there until they are saved, whereas adding and deleting go to the database at once. While code
 * fills grids or fields, m_filling is set so that the change signals are not taken for user input.
 * Reading the strategies again discards held edits, so they have to be saved before that.
 */
#include "FrmPrintCL.h"
#include "Messenger.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::kitchenprint {

// The constructor builds and connects the widgets but reads no lists; FormShow does that. Signals
// are connected after the widgets have their first contents, so setting those up triggers no
// handler.
TFrmPrintCL::TFrmPrintCL(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_service(db)
{
    setObjectName(QStringLiteral("FrmPrintCL"));
    setWindowTitle(QStringLiteral("打印策略"));

    // Left: the dishes.
    auto *left = new QGroupBox(QStringLiteral("出品列表"), this);
    auto *filters = new QTabWidget(left);
    grdCategories = makeRowGrid(filters, "grdCategories", {QStringLiteral("编号"), QStringLiteral("出品类别")});
    filters->addTab(grdCategories, QStringLiteral("类别过滤"));
    auto *content = new QWidget(filters);
    rbAll = new QRadioButton(QStringLiteral("全部"), content);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbArranged = new QRadioButton(QStringLiteral("已安排"), content);
    rbArranged->setObjectName(QStringLiteral("rbArranged"));
    rbUnarranged = new QRadioButton(QStringLiteral("未安排"), content);
    rbUnarranged->setObjectName(QStringLiteral("rbUnarranged"));
    // This only sets the button. The first load follows m_dishFilter, so the two have to agree
    // from the start.
    rbUnarranged->setChecked(true);
    edtDishCode = new QLineEdit(content);
    edtDishCode->setObjectName(QStringLiteral("edtDishCode"));
    edtDishName = new QLineEdit(content);
    edtDishName->setObjectName(QStringLiteral("edtDishName"));
    auto *cl = new QGridLayout(content);
    cl->addWidget(rbAll, 0, 0);
    cl->addWidget(rbArranged, 0, 1);
    cl->addWidget(rbUnarranged, 0, 2);
    cl->addWidget(new QLabel(QStringLiteral("编号"), content), 1, 0);
    cl->addWidget(edtDishCode, 1, 1, 1, 2);
    cl->addWidget(new QLabel(QStringLiteral("名称"), content), 2, 0);
    cl->addWidget(edtDishName, 2, 1, 1, 2);
    filters->addTab(content, QStringLiteral("内容过滤"));
    auto *dishGroup = new QGroupBox(QStringLiteral("需安排出品列表"), left);
    grdDishes = makeRowGrid(dishGroup, "grdDishes", {QStringLiteral("编号"), QStringLiteral("出品名称")});
    lblDishCount = new QLabel(dishGroup);
    lblDishCount->setObjectName(QStringLiteral("lblDishCount"));
    auto *dl = new QVBoxLayout(dishGroup);
    dl->addWidget(grdDishes);
    dl->addWidget(lblDishCount);
    btnAdd = TFrmBase::makeButton(left, QStringLiteral("btnAdd"), QStringLiteral("添加到策略表"));
    auto *ll = new QVBoxLayout(left);
    ll->addWidget(filters);
    ll->addWidget(dishGroup, 1);
    ll->addWidget(btnAdd);

    // Right: the strategies.
    auto *right = new QGroupBox(QStringLiteral("出品打印策略"), this);
    // The column order is relied on elsewhere: code and name come first, then a department and
    // format pair for each slot. slotEdited computes its columns as 2 + 2s and 3 + 2s.
    grdStrategies = makeRowGrid(right, "grdStrategies",
                                {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("一|部门"),
                                 QStringLiteral("一|格式"), QStringLiteral("二|部门"), QStringLiteral("二|格式"),
                                 QStringLiteral("三|部门"), QStringLiteral("三|格式")});
    auto *sf = new QGroupBox(QStringLiteral("内容过滤"), right);
    edtStrategyCode = new QLineEdit(sf);
    edtStrategyCode->setObjectName(QStringLiteral("edtStrategyCode"));
    edtStrategyName = new QLineEdit(sf);
    edtStrategyName->setObjectName(QStringLiteral("edtStrategyName"));
    auto *sfl = new QHBoxLayout(sf);
    sfl->addWidget(new QLabel(QStringLiteral("编号"), sf));
    sfl->addWidget(edtStrategyCode);
    sfl->addWidget(new QLabel(QStringLiteral("名称"), sf));
    sfl->addWidget(edtStrategyName);
    auto *edit = new QWidget(right);
    auto *el = new QGridLayout(edit);
    lblCode = new QLabel(edit);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblName = new QLabel(edit);
    lblName->setObjectName(QStringLiteral("lblName"));
    el->addWidget(new QLabel(QStringLiteral("编号"), edit), 0, 0);
    el->addWidget(lblCode, 0, 1);
    el->addWidget(new QLabel(QStringLiteral("名称"), edit), 0, 2);
    el->addWidget(lblName, 0, 3);
    const QStringList numerals = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    for (int s = 0; s < 3; ++s) {
        cbDepartment[s] = new QComboBox(edit);
        cbDepartment[s]->setObjectName(QStringLiteral("cbDepartment%1").arg(s + 1));
        edtRemark[s] = new QLineEdit(edit);
        edtRemark[s]->setObjectName(QStringLiteral("edtRemark%1").arg(s + 1));
        edtRemark[s]->setMaxLength(50);
        cbFormat[s] = new QComboBox(edit);
        cbFormat[s]->setObjectName(QStringLiteral("cbFormat%1").arg(s + 1));
        // The blank entry at index 0 means no format, and showCurrent falls back to it for a
        // format that is not in the list.
        cbFormat[s]->addItems({QString(), QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三"),
                               QStringLiteral("格式四"), QStringLiteral("格式五")});
        el->addWidget(new QLabel(QStringLiteral("部门(%1)").arg(numerals.at(s)), edit), s + 1, 0);
        el->addWidget(cbDepartment[s], s + 1, 1);
        el->addWidget(new QLabel(QStringLiteral("附注"), edit), s + 1, 2);
        el->addWidget(edtRemark[s], s + 1, 3);
        el->addWidget(new QLabel(QStringLiteral("格式"), edit), s + 1, 4);
        el->addWidget(cbFormat[s], s + 1, 5);
        // s is captured by value, as the loop variable is gone when the signal arrives.
        // currentIndexChanged also fires when code changes the box, which is why slotEdited checks
        // m_filling.
        connect(cbDepartment[s], &QComboBox::currentIndexChanged, this, [this, s] { slotEdited(s); });
        connect(cbFormat[s], &QComboBox::currentIndexChanged, this, [this, s] { slotEdited(s); });
        // textEdited, unlike textChanged, is emitted only for typing, so setText in showCurrent
        // does not come back as an edit.
        connect(edtRemark[s], &QLineEdit::textEdited, this, [this, s] { slotEdited(s); });
    }
    btnBatch = TFrmBase::makeButton(right, QStringLiteral("btnBatch"), QStringLiteral("按当前条批量设置无安排"));
    btnSave = TFrmBase::makeButton(right, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnCancel = TFrmBase::makeButton(right, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    btnDelete = TFrmBase::makeButton(right, QStringLiteral("btnDelete"), QStringLiteral("删除"));
    btnExit = TFrmBase::makeButton(right, QStringLiteral("btnExit"), QStringLiteral("退出"));
    auto *bl = new QHBoxLayout;
    for (QPushButton *b : {btnBatch, btnSave, btnCancel, btnDelete, btnExit})
        bl->addWidget(b);
    auto *rl = new QVBoxLayout(right);
    rl->addWidget(grdStrategies, 1);
    rl->addWidget(sf);
    rl->addWidget(edit);
    rl->addLayout(bl);

    auto *h = new QHBoxLayout(this);
    h->addWidget(left);
    h->addWidget(right, 2);
    resize(1100, 640);

    // The current cell can also move when the grid is filled or gets its first row. Only a move
    // while the grid has the focus counts as the user choosing a category.
    connect(grdCategories, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!grdCategories->hasFocus() || row < 0)
            return;
        m_category = grdCategories->item(row, 0)->data(Qt::UserRole);
        showDishes();
    });
    // Choosing another set of dishes also drops the category filter, so the new list starts
    // unrestricted except for the code and name fields.
    auto reload = [this](PrintStrategies::Dishes which) {
        m_dishFilter = which;
        m_category = QVariant();
        loadDishes();
    };
    connect(rbAll, &QRadioButton::clicked, this, [reload] { reload(PrintStrategies::Dishes::All); });
    connect(rbArranged, &QRadioButton::clicked, this, [reload] { reload(PrintStrategies::Dishes::Arranged); });
    connect(rbUnarranged, &QRadioButton::clicked, this, [reload] { reload(PrintStrategies::Dishes::Unarranged); });
    connect(edtDishCode, &QLineEdit::textChanged, this, [this] { showDishes(); });
    connect(edtDishName, &QLineEdit::textChanged, this, [this] { showDishes(); });
    connect(edtStrategyCode, &QLineEdit::textChanged, this, [this] { showStrategies(); });
    connect(edtStrategyName, &QLineEdit::textChanged, this, [this] { showStrategies(); });
    connect(grdStrategies, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    // A double click first makes the clicked row current, so btnAddClick finds the right dish.
    connect(grdDishes, &QTableWidget::cellDoubleClicked, this, [this] { btnAddClick(); });
    connect(btnAdd, &QPushButton::clicked, this, &TFrmPrintCL::btnAddClick);
    connect(btnBatch, &QPushButton::clicked, this, &TFrmPrintCL::btnBatchClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmPrintCL::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmPrintCL::btnCancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPrintCL::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// The department boxes are filled before the strategies are loaded, because showCurrent looks up
// each slot's department in them and would otherwise show blanks.
void TFrmPrintCL::FormShow()
{
    TFrmBase::FormShow();
    QList<DishCategory> categories;
    m_service.categories(&categories);
    fillRowGrid(grdCategories, int(categories.size()),
                [&categories](int i) { return QStringList{categories.at(i).code, categories.at(i).name}; }, {},
                [&categories](int i) { return QVariant(categories.at(i).id); }, false);
    m_service.departmentsWithPrinter(&m_departments);
    {
        // Clearing and refilling a box emits currentIndexChanged; without the guard slotEdited
        // would write those passing values into the current strategy.
        QScopedValueRollback filling(m_filling, true);
        for (QComboBox *c : cbDepartment) {
            c->clear();
            // The blank entry carries no data, so choosing it gives a null department, which is
            // how a slot is cleared.
            c->addItem(QString());
            for (const auto &d : m_departments)
                c->addItem(d.second, d.first);
        }
    }
    loadDishes();
    loadStrategies();
}

// Queries the dishes for the chosen radio button. After a failed query the grid keeps what it
// showed before.
void TFrmPrintCL::loadDishes()
{
    if (!m_service.dishes(m_dishFilter, &m_dishes)) {
        Messenger::current().error(m_service.lastError());
        return;
    }
    showDishes();
}

// Refills the grid from m_dishes without a query, so it can run on every keystroke in the filter
// fields. The last function stores the dish id in the first cell, where btnAddClick reads it.
void TFrmPrintCL::showDishes()
{
    fillRowGrid(
        grdDishes, int(m_dishes.size()),
        [this](int i) { return QStringList{m_dishes.at(i).code, m_dishes.at(i).name}; },
        [this](int i) {
            const StrategyDish &d = m_dishes.at(i);
            // A null m_category means no category filter. Once a category is chosen, dishes
            // without one are left out too.
            if (!m_category.isNull() && (d.category.isNull() || d.category.toLongLong() != m_category.toLongLong()))
                return false;
            // The code has to match from its beginning, the name anywhere; an empty field lets
            // everything pass.
            return d.code.startsWith(edtDishCode->text()) && d.name.contains(edtDishName->text());
        },
        [this](int i) { return QVariant(m_dishes.at(i).id); });
    // Counts the rows left after filtering, not the dishes loaded.
    lblDishCount->setText(QStringLiteral("总量：%1").arg(grdDishes->rowCount()));
}

void TFrmPrintCL::loadStrategies()
{
    // The rows are read into a local list first, so a failed query leaves the present rows and
    // their held edits untouched.
    QList<DishStrategy> rows;
    if (!m_service.strategies(&rows)) {
        Messenger::current().error(m_service.lastError());
        return;
    }
    m_rows.reset(rows);
    showStrategies();
}

void TFrmPrintCL::showStrategies()
{
    {
        // Filling the grid moves its current cell, which would call showCurrent in the middle of
        // it. The guard ends with this block because showCurrent returns at once while m_filling
        // is set, and the call after the block must take effect.
        QScopedValueRollback filling(m_filling, true);
        fillRowGrid(
            grdStrategies, int(m_rows.rows.size()),
            [this](int i) {
                const DishStrategy &r = m_rows.rows.at(i);
                return QStringList{r.code,         r.name,           r.slot[0].name, r.slot[0].format,
                                   r.slot[1].name, r.slot[1].format, r.slot[2].name, r.slot[2].format};
            },
            [this](int i) {
                const DishStrategy &r = m_rows.rows.at(i);
                return r.code.startsWith(edtStrategyCode->text()) && r.name.contains(edtStrategyName->text());
            });
    }
    showCurrent();
}

// Gives the position in m_rows.rows, not the grid row; the two differ as soon as a filter hides
// rows. A negative value means that no strategy is selected.
int TFrmPrintCL::currentStrategy() const
{
    return currentRowIndex(grdStrategies);
}

// Copies the current strategy into the edit fields. With no row selected, a default strategy
// empties them.
void TFrmPrintCL::showCurrent()
{
    if (m_filling)
        return;
    const int i = currentStrategy();
    // Setting the boxes emits their change signals; without the guard merely selecting a row would
    // mark it as edited.
    QScopedValueRollback filling(m_filling, true);
    const DishStrategy r = i >= 0 ? m_rows.rows.at(i) : DishStrategy{};
    lblCode->setText(r.code);
    lblName->setText(r.name);
    for (int s = 0; s < 3; ++s) {
        const StrategySlotValues &slot = r.slot[s];
        // findData returns -1 for a department that is not offered, and max turns that into the
        // blank entry at index 0.
        cbDepartment[s]->setCurrentIndex(slot.department.isNull() ? 0
                                                                  : std::max(0, cbDepartment[s]->findData(slot.department)));
        edtRemark[s]->setText(slot.remark);
        cbFormat[s]->setCurrentIndex(std::max(0, cbFormat[s]->findText(slot.format)));
    }
}

// Keeps a slot's department and its name in step; the fields and the batch button both set
// departments through here. An id that is not in m_departments also ends up without a name.
void TFrmPrintCL::setDepartment(DishStrategy &r, int slot, const QVariant &department)
{
    r.slot[slot].department = department;
    // The arrangement decides by the name: a cleared department leaves no name,
    // so the slot makes no job rather than a job without a printer.
    r.slot[slot].name.clear();
    if (!department.isNull())
        for (const auto &d : m_departments)
            if (d.first == department.toLongLong())
                r.slot[slot].name = d.second;
}

void TFrmPrintCL::slotEdited(int s)
{
    if (m_filling)
        return;
    const int i = currentStrategy();
    if (i < 0)
        return;
    // The row is fetched through edit() because rows.at() gives only a read-only reference.
    DishStrategy &r = m_rows.edit(i);
    // The whole slot is taken from its three fields, whichever of them changed.
    setDepartment(r, s, cbDepartment[s]->currentData());
    r.slot[s].remark = edtRemark[s]->text();
    r.slot[s].format = cbFormat[s]->currentText();
    const int g = grdStrategies->currentRow();
    // Only the two cells of this slot are rewritten, for s = 1 columns 4 and 5. Refilling the grid
    // would apply the filters again and could move the selection while the user is typing.
    grdStrategies->item(g, 2 + s * 2)->setText(r.slot[s].name);
    grdStrategies->item(g, 3 + s * 2)->setText(r.slot[s].format);
}

void TFrmPrintCL::btnAddClick()
{
    const int g = grdDishes->currentRow();
    if (g < 0)
        return;
    const qint64 dish = grdDishes->item(g, 0)->data(Qt::UserRole).toLongLong();
    // The new strategy is written to the database straight away; the lists below are then read
    // again to show it.
    if (!m_service.add(dish, grdDishes->item(g, 0)->text(), grdDishes->item(g, 1)->text())) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    // Re-reading drops held edits: they are written first.
    saveHeld();
    loadStrategies();
    // The dish list depends on which dishes are arranged, so the dish just added may have to leave
    // or enter it.
    loadDishes();
}

void TFrmPrintCL::btnBatchClick()
{
    const int i = currentStrategy();
    // The first slot of the current strategy must have both a department and a format, since it is
    // the pattern for the other rows.
    if (i < 0 || m_rows.rows.at(i).slot[0].department.isNull() || m_rows.rows.at(i).slot[0].format.isEmpty()) {
        Messenger::current().info(QStringLiteral("部门或格式没有选定"));
        return;
    }
    // A copy, so that the pattern does not depend on the list being written to in the loop.
    const DishStrategy model = m_rows.rows.at(i);
    // Runs over the grid and not over m_rows, so strategies hidden by the filters stay as they
    // are. The first cell holds the index into m_rows.rows.
    for (int g = 0; g < grdStrategies->rowCount(); ++g) {
        const int k = grdStrategies->item(g, 0)->data(Qt::UserRole).toInt();
        // Rows whose first slot already has a department are skipped, and that includes the
        // pattern row itself.
        if (!m_rows.rows.at(k).slot[0].department.isNull())
            continue;
        DishStrategy &r = m_rows.edit(k);
        for (int s = 0; s < 3; ++s) {
            // The first slot is known to be set; an empty second or third slot of the pattern must
            // not wipe out what the target row has there. Remarks are not copied.
            if (s > 0 && model.slot[s].department.isNull())
                continue;
            setDepartment(r, s, model.slot[s].department);
            r.slot[s].format = model.slot[s].format;
        }
    }
    showStrategies();
}

// Writes the held edits and shows no message, leaving that to the callers. The dirty marks are
// cleared only after a successful save, so after a failure the edits are still held and can be
// saved again.
bool TFrmPrintCL::saveHeld()
{
    if (!m_service.save(m_rows.changed()))
        return false;
    m_rows.dirty.clear();
    return true;
}

bool TFrmPrintCL::btnSaveClick()
{
    if (!saveHeld()) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return false;
    }
    Messenger::current().info(QStringLiteral("保存成功"));
    return true;
}

void TFrmPrintCL::btnCancelClick()
{
    // Writes the held changes as well, without a message.
    if (!saveHeld())
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
}

void TFrmPrintCL::btnDeleteClick()
{
    const int i = currentStrategy();
    if (i < 0)
        return;
    // Deletes in the database at once, without waiting for the save button.
    if (!m_service.remove(m_rows.rows.at(i).id)) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    // The row is taken out of the list in memory instead of reading everything again, which would
    // discard the held edits of other strategies.
    m_rows.removeAt(i);
    showStrategies();
    // The dish may have become unarranged by this, so the left list is read again.
    loadDishes();
}

} // namespace zq::kitchenprint

#include "moc_FrmPrintCL.cpp"
