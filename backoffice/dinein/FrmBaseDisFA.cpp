#include "FrmBaseDisFA.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "Db.h"
#include "Messenger.h"
#include "Modules.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QVBoxLayout>

using zq::Money;
using zq::core::ModuleDispatcher;
using zq::core::Messenger;

std::function<QString(QWidget *, const QString &, const QString &, const QString &)> TFrmBaseDisFA::inputText;

namespace {

constexpr int PreviousRole = Qt::UserRole + 1; // last valid text of a factor cell

QStandardItem *readOnly(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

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

    m_plans = new QStandardItemModel(0, PlanColumns, this);
    DBGrid1 = new zq::widgets::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_plans);
    DBGrid1->setFieldName(PlanId, QStringLiteral("Aut_ID"));
    DBGrid1->setFieldName(PlanName, QStringLiteral("disName"));
    DBGrid1->setFieldName(PlanDiscount, QStringLiteral("discount"));
    DBGrid1->setFieldName(PlanRemark, QStringLiteral("Remark"));
    DBGrid1->setColumnTitle(PlanName, QStringLiteral("折扣方案"));
    DBGrid1->setColumnTitle(PlanDiscount, QStringLiteral("金额折扣"));
    DBGrid1->setColumnTitle(PlanRemark, QStringLiteral("备注"));
    DBGrid1->setColumnHidden(PlanId, true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);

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
    DBGrid2 = new zq::widgets::DataGrid(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setModel(m_details);
    DBGrid2->setFieldName(DetailId, QStringLiteral("Aut_ID"));
    DBGrid2->setFieldName(DetailCode, QStringLiteral("ID"));
    DBGrid2->setFieldName(DetailName, QStringLiteral("TName"));
    DBGrid2->setFieldName(DetailDiscount, QStringLiteral("Discount"));
    DBGrid2->setColumnTitle(DetailCode, QStringLiteral("编号"));
    DBGrid2->setColumnTitle(DetailName, QStringLiteral("出品类别"));
    DBGrid2->setColumnTitle(DetailDiscount, QStringLiteral("折扣(例:0.8为八折)"));
    DBGrid2->setColumnReadOnly(DetailCode, true);
    DBGrid2->setColumnReadOnly(DetailName, true);
    DBGrid2->setColumnHidden(DetailId, true);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);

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
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &) { loadDetails(); });
    connect(m_plans, &QStandardItemModel::itemChanged, this, &TFrmBaseDisFA::planItemChanged);
    connect(m_details, &QStandardItemModel::itemChanged, this, &TFrmBaseDisFA::detailItemChanged);

    applyGridLook(DBGrid1);
    applyGridLook(DBGrid2);
}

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
    return !confirm;
}

qint64 TFrmBaseDisFA::currentPlanId() const
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= m_plans->rowCount())
        return 0;
    return m_plans->item(row, PlanId)->text().toLongLong();
}

bool TFrmBaseDisFA::loadPlans(int selectRow)
{
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, disName, discount, Remark FROM disFA ORDER BY Aut_ID"), {}, &q)) {
        Messenger::current().error(m_db.lastError());
        return false;
    }
    m_filling = true;
    m_plans->removeRows(0, m_plans->rowCount());
    while (q.next()) {
        m_plans->appendRow({readOnly(q.value(0).toString()), new QStandardItem(q.value(1).toString()),
                            factorItem(Money::fromDb(q.value(2))), new QStandardItem(q.value(3).toString())});
    }
    m_filling = false;
    if (m_plans->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_plans->index(qBound(0, selectRow, m_plans->rowCount() - 1), PlanName));
    loadDetails();
    return true;
}

void TFrmBaseDisFA::loadDetails()
{
    m_filling = true;
    m_details->removeRows(0, m_details->rowCount());
    m_filling = false;
    const qint64 plan = currentPlanId();
    if (plan == 0)
        return;
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, ID, TName, Discount FROM disFADetail WHERE disFAAut_ID = ?"
                                  " ORDER BY ID, Aut_ID"),
                   {plan}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    m_filling = true;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const Money factor = m_pendingFactors.value(id, Money::fromDb(q.value(3)));
        m_details->appendRow({readOnly(QString::number(id)), readOnly(q.value(1).toString()),
                              readOnly(q.value(2).toString()), factorItem(factor)});
    }
    m_filling = false;
    if (m_details->rowCount() > 0)
        DBGrid2->setCurrentIndex(m_details->index(0, DetailDiscount));
}

void TFrmBaseDisFA::planItemChanged(QStandardItem *item)
{
    if (m_filling || item->column() != PlanDiscount)
        return;
    const QString text = item->text().trimmed();
    if (!Money::parse(text)) {
        m_filling = true;
        item->setText(item->data(PreviousRole).toString());
        m_filling = false;
        notANumber(text);
        return;
    }
    item->setData(text, PreviousRole);
}

void TFrmBaseDisFA::detailItemChanged(QStandardItem *item)
{
    if (m_filling || item->column() != DetailDiscount)
        return;
    const QString text = item->text().trimmed();
    const auto factor = Money::parse(text);
    if (!factor) {
        m_filling = true;
        item->setText(item->data(PreviousRole).toString());
        m_filling = false;
        notANumber(text);
        return;
    }
    item->setData(text, PreviousRole);
    m_pendingFactors.insert(m_details->item(item->row(), DetailId)->text().toLongLong(), *factor);
}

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
    const int current = DBGrid1->currentIndex().row();
    bool ok = true;
    {
        zq::Transaction tx(m_db);
        ok = tx.isActive();
        for (int row = 0; ok && row < m_plans->rowCount(); ++row) {
            const QString id = m_plans->item(row, PlanId)->text();
            const QString name = m_plans->item(row, PlanName)->text();
            const Money factor = Money::parse(m_plans->item(row, PlanDiscount)->text()).value_or(Money::fromInt(1));
            const QString remark = m_plans->item(row, PlanRemark)->text();
            if (id.isEmpty())
                ok = m_db.exec(QStringLiteral("INSERT INTO disFA (disName, discount, Remark) VALUES (?, ?, ?)"),
                               {name, factor.toDb(), remark});
            else
                ok = m_db.exec(QStringLiteral("UPDATE disFA SET disName = ?, discount = ?, Remark = ? WHERE Aut_ID = ?"),
                               {name, factor.toDb(), remark, id.toLongLong()});
        }
        ok = ok && tx.commit();
    }
    if (!ok) {
        message(QStringLiteral("1037"));
        return;
    }
    loadPlans(current);
    message(QStringLiteral("1042"));
}

void TFrmBaseDisFA::bsSkinSpeedButton2Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, RightsMask, true))
        return;
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= m_plans->rowCount())
        return;
    if (!message(QStringLiteral("1038"), true))
        return;
    const qint64 plan = currentPlanId();
    if (plan != 0) {
        bool ok;
        {
            zq::Transaction tx(m_db);
            ok = tx.isActive() && m_db.exec(QStringLiteral("DELETE FROM disFADetail WHERE disFAAut_ID = ?"), {plan})
                 && m_db.exec(QStringLiteral("DELETE FROM disFA WHERE Aut_ID = ?"), {plan}) && tx.commit();
        }
        if (!ok) {
            message(QStringLiteral("1032"));
            return;
        }
        for (int r = 0; r < m_details->rowCount(); ++r)
            m_pendingFactors.remove(m_details->item(r, DetailId)->text().toLongLong());
    }
    // Other plans keep their unsaved edits.
    m_plans->removeRow(row);
    if (m_plans->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_plans->index(qMin(row, m_plans->rowCount() - 1), PlanName));
    loadDetails();
}

void TFrmBaseDisFA::bsSkinSpeedButton3Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, RightsMask, true))
        return;
    bool ok;
    {
        zq::Transaction tx(m_db);
        ok = tx.isActive();
        for (auto it = m_pendingFactors.constBegin(); ok && it != m_pendingFactors.constEnd(); ++it)
            ok = m_db.exec(QStringLiteral("UPDATE disFADetail SET Discount = ? WHERE Aut_ID = ?"),
                           {it.value().toDb(), it.key()});
        ok = ok && tx.commit();
    }
    if (!ok) {
        message(QStringLiteral("1037"));
        return;
    }
    m_pendingFactors.clear();
    message(QStringLiteral("1042"));
}

void TFrmBaseDisFA::bsSkinSpeedButton4Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, RightsMask, true))
        return;
    const int row = DBGrid2->currentIndex().row();
    if (row < 0 || row >= m_details->rowCount())
        return;
    if (!message(QStringLiteral("1038"), true))
        return;
    const qint64 id = m_details->item(row, DetailId)->text().toLongLong();
    if (!m_db.exec(QStringLiteral("DELETE FROM disFADetail WHERE Aut_ID = ?"), {id})) {
        message(QStringLiteral("1032"));
        return;
    }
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
    bool ok;
    {
        zq::Transaction tx(m_db);
        ok = tx.isActive();
        QSet<qint64> present;
        QSqlQuery q;
        ok = ok && m_db.exec(QStringLiteral("SELECT B_ChuPinTypeAut_ID FROM disFADetail WHERE disFAAut_ID = ?"),
                             {plan}, &q);
        while (ok && q.next())
            present.insert(q.value(0).toLongLong());
        q.finish();
        ok = ok && m_db.exec(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType ORDER BY ID"), {}, &q);
        QList<QVariantList> missing;
        while (ok && q.next()) {
            const qint64 type = q.value(0).toLongLong();
            if (!present.contains(type))
                missing.append({plan, type, q.value(1).toString(), q.value(2).toString(), Money::fromInt(1).toDb()});
        }
        q.finish();
        for (const QVariantList &values : std::as_const(missing)) {
            if (!ok)
                break;
            ok = m_db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName,"
                                          " Discount) VALUES (?, ?, ?, ?, ?)"),
                           values);
        }
        ok = ok && tx.commit();
    }
    if (!ok) {
        message(QStringLiteral("1037"));
        return;
    }
    loadDetails();
}

void TFrmBaseDisFA::bsSkinSpeedButton7Click()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Add, RightsMask, true))
        return;
    if (!inputText)
        return;
    const QString answer = inputText(this, QStringLiteral("折扣"), QString(), QStringLiteral("0")).trimmed();
    if (answer.isEmpty())
        return;
    const auto factor = Money::parse(answer);
    if (!factor) {
        notANumber(answer);
        return;
    }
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
