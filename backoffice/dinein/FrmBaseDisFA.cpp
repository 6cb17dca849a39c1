/*
 * Loads discount plans and category factors through DiscountPlans into two item models and writes
 * the edits back. A change of row in the plans grid runs loadDetails, which lays the unsaved
 * values of m_pendingFactors over the stored ones. A factor typed in either grid arrives through
 * itemChanged and goes to takeFactor, which accepts it or restores the cell; m_filling makes those
 * handlers ignore the window's own writes. Plan edits live only in m_plans and are lost when it is
 * reloaded, while factor edits sit in m_pendingFactors and outlast a reload of the right grid. The
 * handlers that change data test RightsMask first, so it has to be set before the window is used.
 */
#include "FrmBaseDisFA.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "DiscountPlans.h"
#include "Messenger.h"
#include "Modules.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using zq::Money;
using zq::dinein::DiscountPlans;
using zq::core::ModuleDispatcher;
using zq::core::Messenger;

std::function<QString(QWidget *, const QString &, const QString &, const QString &)> TFrmBaseDisFA::inputText;

namespace {

constexpr int PreviousRole = Qt::UserRole + 1; // last valid text of a factor cell

// New QStandardItems are editable by default, so keys and names get the flag cleared to keep them
// from being typed over. The item has no owner until appendRow hands it to a model.
QStandardItem *readOnly(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The starting text is also stored as the last valid one, so takeFactor has something to put back
// when the very first entry is bad.
QStandardItem *factorItem(Money m)
{
    auto *item = new QStandardItem(m.toPlainString());
    item->setData(m.toPlainString(), PreviousRole);
    return item;
}

void notANumber(const QString &text)
{
    Messenger::current().error(QStringLiteral("“%1”不是有效的数值").arg(text));
}

// A grid over one of the window's models: the first column (Aut_ID) hidden, one row selected at a time.
zq::widgets::DataGrid *makeGrid(QWidget *parent, const char *name, QStandardItemModel *model,
                                const QStringList &fields, const QStringList &titles)
{
    auto *grid = new zq::widgets::DataGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    // titles.value(c) gives an empty string past the end of the list, so a missing or null title
    // leaves the column's heading alone, and at(c) is reached only for an index that exists.
    for (int c = 0; c < fields.size(); ++c) {
        grid->setFieldName(c, fields.at(c));
        if (!titles.value(c).isEmpty())
            grid->setColumnTitle(c, titles.at(c));
    }
    // The key column is hidden but stays in the model, where the handlers read it by row to find
    // the record behind a line.
    grid->setColumnHidden(0, true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

} // namespace

TFrmBaseDisFA::TFrmBaseDisFA(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseDisFA"));
    setWindowTitle(QStringLiteral("折扣方案"));
    resize(900, 560);

    auto *top = new QHBoxLayout;
    cbtClose = makeButton(this, "cbtClose", QStringLiteral("关闭"));
    bsSkinSpeedButton3 = makeButton(this, "bsSkinSpeedButton3", QStringLiteral("保存"));
    bsSkinSpeedButton4 = makeButton(this, "bsSkinSpeedButton4", QStringLiteral("删除"));
    bsSkinSpeedButton5 = makeButton(this, "bsSkinSpeedButton5", QStringLiteral("导入类别"));
    bsSkinSpeedButton7 = makeButton(this, "bsSkinSpeedButton7", QStringLiteral("折扣设置"));
    cbtHelp = makeButton(this, "cbtHelp", QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {cbtClose, bsSkinSpeedButton3, bsSkinSpeedButton4, bsSkinSpeedButton5,
                           bsSkinSpeedButton7, cbtHelp})
        top->addWidget(b);
    top->addStretch();

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral(
        "左边的折扣对应使用在【按应收金额折扣】选项（见【系统参数】），按应收金额计算折扣，右边折扣是按出品类别折扣计算方式，"
        "当不按应收金额折扣（不选择【按应收金额折扣】）时，按出品类别折扣计算折扣"));

    // Both models are children of the window, so they live as long as the grids that show them and
    // need no delete.
    m_plans = new QStandardItemModel(0, PlanColumns, this);
    DBGrid1 = makeGrid(this, "DBGrid1", m_plans, {"Aut_ID", "disName", "discount", "Remark"},
                       {QString(), QStringLiteral("折扣方案"), QStringLiteral("金额折扣"), QStringLiteral("备注")});

    bsSkinSpeedButton1 = makeButton(this, "bsSkinSpeedButton1", QStringLiteral("保存"));
    bsSkinSpeedButton2 = makeButton(this, "bsSkinSpeedButton2", QStringLiteral("删除"));
    bsSkinSpeedButton6 = makeButton(this, "bsSkinSpeedButton6", QStringLiteral("新增"));
    auto *planButtons = new QHBoxLayout;
    for (QPushButton *b : {bsSkinSpeedButton1, bsSkinSpeedButton2, bsSkinSpeedButton6})
        planButtons->addWidget(b);
    planButtons->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(DBGrid1);
    left->addLayout(planButtons);

    m_details = new QStandardItemModel(0, DetailColumns, this);
    DBGrid2 = makeGrid(this, "DBGrid2", m_details, {"Aut_ID", "ID", "TName", "Discount"},
                       {QString(), QStringLiteral("编号"), QStringLiteral("出品类别"), QStringLiteral("折扣(例:0.8为八折)")});
    DBGrid2->setColumnReadOnly(DetailCode, true);
    DBGrid2->setColumnReadOnly(DetailName, true);

    auto *panes = new QHBoxLayout;
    panes->addLayout(left, 1);
    panes->addWidget(DBGrid2, 1);

    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(Label1);
    root->addLayout(panes, 1);

    connect(cbtClose, &QPushButton::clicked, this, &TFrmBaseDisFA::cbtCloseClick);
    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton2Click);
    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton3Click);
    connect(bsSkinSpeedButton4, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton4Click);
    connect(bsSkinSpeedButton5, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton5Click);
    connect(bsSkinSpeedButton6, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton6Click);
    connect(bsSkinSpeedButton7, &QPushButton::clicked, this, &TFrmBaseDisFA::bsSkinSpeedButton7Click);
    connect(cbtHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    // Connected after makeGrid has set the model, because setModel gives the view a new selection
    // model and a connection to the earlier one would be lost.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &) { loadDetails(); });
    connect(m_plans, &QStandardItemModel::itemChanged, this, &TFrmBaseDisFA::planItemChanged);
    connect(m_details, &QStandardItemModel::itemChanged, this, &TFrmBaseDisFA::detailItemChanged);

    applyGridLook(DBGrid1);
    applyGridLook(DBGrid2);
}

// A missing golPub or a value of 0 leaves that part of the grid at its default look.
// QColor::fromRgb ignores the alpha bits, so a colour stored without them still comes out opaque.
void TFrmBaseDisFA::applyGridLook(zq::widgets::DataGrid *grid)
{
    using zq::core::golPub;
    if (!golPub)
        return;
    if (golPub->FixColor != 0)
        grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; }")
                                                    .arg(QColor::fromRgb(QRgb(golPub->FixColor)).name()));
    if (golPub->RowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(golPub->RowHeight);
    if (golPub->DoubleColor != 0) {
        grid->setAlternatingRowColors(true);
        QPalette p = grid->palette();
        p.setColor(QPalette::AlternateBase, QColor::fromRgb(QRgb(golPub->DoubleColor)));
        grid->setPalette(p);
    }
    // The footer is styled only when the grid has one, since footerView() may be null.
    if (golPub->FooterColor != 0 && grid->footerView())
        grid->footerView()->setStyleSheet(QStringLiteral("background-color: %1;")
                                              .arg(QColor::fromRgb(QRgb(golPub->FooterColor)).name()));
}

void TFrmBaseDisFA::FormShow()
{
    TFrmBase::FormShow();
    loadPlans(0);
}

bool TFrmBaseDisFA::message(const QString &id, bool confirm)
{
    if (ModuleDispatcher::showMessage)
        return ModuleDispatcher::showMessage(id, confirm);
    // With no message handler installed, a plain notice counts as acknowledged and a question
    // counts as answered no, so rowToDelete then returns -1 and nothing is deleted.
    return !confirm;
}

qint64 TFrmBaseDisFA::currentPlanId() const
{
    // With no current cell the index is invalid and its row is -1, which ends in 0. A row added
    // but not saved has an empty key cell, and toLongLong turns that into 0 as well.
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= m_plans->rowCount())
        return 0;
    return m_plans->item(row, PlanId)->text().toLongLong();
}

// Rereads the plans and selects the row nearest to selectRow. A failed read is reported before the
// model is touched, so the rows on screen and their unsaved edits stay. On success the rows are
// replaced and unsaved plan edits are gone.
bool TFrmBaseDisFA::loadPlans(int selectRow)
{
    QString error;
    const auto plans = DiscountPlans::plans(m_db, &error);
    if (!plans) {
        Messenger::current().error(error);
        return false;
    }
    m_filling = true;
    m_plans->removeRows(0, m_plans->rowCount());
    for (const zq::dinein::DiscountPlan &p : *plans)
        m_plans->appendRow({readOnly(QString::number(p.id)), new QStandardItem(p.name), factorItem(p.factor),
                            new QStandardItem(p.remark)});
    m_filling = false;
    // The row is clamped to the new list: with 3 plans, 4 becomes 2, and -1 (nothing was current)
    // becomes 0.
    if (m_plans->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_plans->index(qBound(0, selectRow, m_plans->rowCount() - 1), PlanName));
    // Called directly as well as through the row-change signal, because no such signal comes when
    // the list is empty or the current row did not change.
    loadDetails();
    return true;
}

void TFrmBaseDisFA::loadDetails()
{
    // The old rows go first, so an unsaved plan or a failed read leaves an empty grid and not the
    // categories of the plan shown before.
    m_filling = true;
    m_details->removeRows(0, m_details->rowCount());
    m_filling = false;
    const qint64 plan = currentPlanId();
    if (plan == 0)
        return;
    QString error;
    const auto factors = DiscountPlans::factors(m_db, plan, &error);
    if (!factors) {
        Messenger::current().error(error);
        return;
    }
    m_filling = true;
    for (const zq::dinein::CategoryFactor &f : *factors) {
        // An unsaved edit wins over the stored value: with 0.9 in the database and 0.8 pending for
        // this id, the cell shows 0.8.
        const Money factor = m_pendingFactors.value(f.id, f.factor);
        m_details->appendRow({readOnly(QString::number(f.id)), readOnly(f.code), readOnly(f.name), factorItem(factor)});
    }
    m_filling = false;
    if (m_details->rowCount() > 0)
        DBGrid2->setCurrentIndex(m_details->index(0, DetailDiscount));
}

std::optional<Money> TFrmBaseDisFA::takeFactor(QStandardItem *item)
{
    const QString text = item->text().trimmed();
    const auto factor = Money::parse(text);
    if (!factor) {
        // Putting the old text back raises itemChanged again; m_filling makes the handler skip it,
        // so the restored text is not recorded as a new edit.
        m_filling = true;
        item->setText(item->data(PreviousRole).toString());
        m_filling = false;
        notANumber(text);
        return std::nullopt;
    }
    // Storing the role raises itemChanged too, which brings the handler back here once. The second
    // call stores the same text, Qt emits nothing for an equal value, and the recursion ends.
    item->setData(text, PreviousRole);
    return factor;
}

void TFrmBaseDisFA::planItemChanged(QStandardItem *item)
{
    if (m_filling || item->column() != PlanDiscount)
        return;
    // The result is not needed: the accepted text stays in the model, and bsSkinSpeedButton1Click
    // reads it from there.
    takeFactor(item);
}

void TFrmBaseDisFA::detailItemChanged(QStandardItem *item)
{
    if (m_filling || item->column() != DetailDiscount)
        return;
    const auto factor = takeFactor(item);
    if (!factor)
        return;
    // Keyed by the detail row's own id and not by grid row, so edits made under several plans can
    // wait here together without clashing.
    m_pendingFactors.insert(m_details->item(item->row(), DetailId)->text().toLongLong(), *factor);
}

// Adds a blank row with an empty key and factor 1, which leaves a price unchanged. Making it
// current runs loadDetails, which empties the right grid because the plan has no id yet. Nothing
// is written until the plans are saved.
void TFrmBaseDisFA::bsSkinSpeedButton6Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, RightsMask, true))
        return;
    m_filling = true;
    m_plans->appendRow({readOnly(QString()), new QStandardItem(), factorItem(Money::fromInt(1)), new QStandardItem()});
    m_filling = false;
    DBGrid1->setCurrentIndex(m_plans->index(m_plans->rowCount() - 1, PlanName));
    DBGrid1->setFocus();
}

void TFrmBaseDisFA::bsSkinSpeedButton1Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, RightsMask, true))
        return;
    // Remembered before the save because loadPlans rebuilds all rows, and the same position should
    // be current afterwards.
    const int current = DBGrid1->currentIndex().row();
    QList<zq::dinein::DiscountPlan> plans;
    // Every row goes into the save, changed or not; a new row carries id 0. A factor text that
    // does not parse is saved as 1.
    for (int row = 0; row < m_plans->rowCount(); ++row)
        plans.append({m_plans->item(row, PlanId)->text().toLongLong(), m_plans->item(row, PlanName)->text(),
                      Money::parse(m_plans->item(row, PlanDiscount)->text()).value_or(Money::fromInt(1)),
                      m_plans->item(row, PlanRemark)->text()});
    if (!DiscountPlans::savePlans(m_db, plans)) {
        message(QStringLiteral("1037"));
        return;
    }
    // The reload fills in the keys of newly saved plans, without which currentPlanId would go on
    // returning 0 for them and categories could not be imported.
    loadPlans(current);
    message(QStringLiteral("1042"));
}

// The question comes last, so a user without the right or without a current row is not asked to
// confirm anything.
int TFrmBaseDisFA::rowToDelete(zq::widgets::DataGrid *grid, const QStandardItemModel *model)
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, RightsMask, true))
        return -1;
    const int row = grid->currentIndex().row();
    if (row < 0 || row >= model->rowCount())
        return -1;
    if (!message(QStringLiteral("1038"), true))
        return -1;
    return row;
}

void TFrmBaseDisFA::bsSkinSpeedButton2Click()
{
    const int row = rowToDelete(DBGrid1, m_plans);
    if (row < 0)
        return;
    const qint64 plan = currentPlanId();
    // A row with id 0 exists only in the grid, so it is dropped without touching the database.
    if (plan != 0) {
        if (!DiscountPlans::deletePlan(m_db, plan)) {
            message(QStringLiteral("1032"));
            return;
        }
        // The right grid still lists the deleted plan's categories here. Their pending factors
        // must go before removeRow, which can change the current plan and reload m_details;
        // otherwise the next factor save would carry ids of a deleted plan.
        for (int r = 0; r < m_details->rowCount(); ++r)
            m_pendingFactors.remove(m_details->item(r, DetailId)->text().toLongLong());
    }
    // Other plans keep their unsaved edits.
    m_plans->removeRow(row);
    // The row that moved up becomes current, or the new last one: after deleting row 3 of rows 0
    // to 3, row 2 is selected.
    if (m_plans->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_plans->index(qMin(row, m_plans->rowCount() - 1), PlanName));
    loadDetails();
}

void TFrmBaseDisFA::bsSkinSpeedButton3Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, RightsMask, true))
        return;
    // Saves the pending factors of all plans visited, not just the one on screen. They are cleared
    // only after success, so a failed save can be repeated.
    if (!DiscountPlans::saveFactors(m_db, m_pendingFactors)) {
        message(QStringLiteral("1037"));
        return;
    }
    m_pendingFactors.clear();
    message(QStringLiteral("1042"));
}

void TFrmBaseDisFA::bsSkinSpeedButton4Click()
{
    const int row = rowToDelete(DBGrid2, m_details);
    if (row < 0)
        return;
    const qint64 id = m_details->item(row, DetailId)->text().toLongLong();
    if (!DiscountPlans::deleteFactor(m_db, id)) {
        message(QStringLiteral("1032"));
        return;
    }
    // Without this the next save would still send a factor for the deleted row.
    m_pendingFactors.remove(id);
    m_details->removeRow(row);
}

void TFrmBaseDisFA::bsSkinSpeedButton5Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, RightsMask, true))
        return;
    // A plan not saved yet has no key to hang categories on.
    const qint64 plan = currentPlanId();
    if (plan == 0)
        return;
    if (!DiscountPlans::importCategories(m_db, plan)) {
        message(QStringLiteral("1037"));
        return;
    }
    // The new rows come in from the database, and factors edited but not saved are laid over them
    // again.
    loadDetails();
}

void TFrmBaseDisFA::bsSkinSpeedButton7Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, RightsMask, true))
        return;
    if (!inputText)
        return;
    // An empty answer means the input was not confirmed or nothing was entered, and the factors
    // stay as they are.
    const QString answer = inputText(this, QStringLiteral("折扣"), QString(), QStringLiteral("0")).trimmed();
    if (answer.isEmpty())
        return;
    const auto factor = Money::parse(answer);
    if (!factor) {
        notANumber(answer);
        return;
    }
    // m_filling is off here, so each setText runs detailItemChanged and the factor becomes pending
    // like a typed one. Answering 0.8 for five categories changes five cells, and the database
    // sees it only on save. A cell already showing that text raises no signal and gets no entry.
    for (int r = 0; r < m_details->rowCount(); ++r)
        m_details->item(r, DetailDiscount)->setText(factor->toPlainString());
    if (m_details->rowCount() > 0)
        DBGrid2->setCurrentIndex(m_details->index(0, DetailDiscount));
}

void TFrmBaseDisFA::cbtCloseClick()
{
    close();
}

namespace zq::dinein {

void registerDiscountPlans()
{
    // The window keeps a reference to DM->DBCon, so none is created while DM is null, and DM has
    // to outlive the windows made here. RightsMask and Tag are filled in after construction, so
    // the constructor must not depend on them.
    ModuleDispatcher::registerModule(5101, [](const core::ModuleContext &ctx) -> QWidget * {
        if (!core::DM)
            return nullptr;
        auto *w = new TFrmBaseDisFA(core::DM->DBCon, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    });
}

} // namespace zq::dinein

#include "moc_FrmBaseDisFA.cpp"
