#include "FrmPrintCL.h"
#include "Db.h"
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
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::kitchenprint {

namespace {

const char *const kSlotCols[3][4] = {{"MB_Aut_ID", "MName", "MRmark", "MPrint"},
                                     {"SB_Aut_ID", "SName", "SRmark", "SPrint"},
                                     {"TB_Aut_ID", "TName", "TRmark", "TPrint"}};

const QString kUnarranged = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE "
                                           "isStop = 0 AND Aut_ID NOT IN (SELECT B_ChuPinAut_ID FROM B_ChuPinPrint) "
                                           "ORDER BY C_ID");
const QString kArranged = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE "
                                         "isStop = 0 AND Aut_ID IN (SELECT B_ChuPinAut_ID FROM B_ChuPinPrint) "
                                         "ORDER BY C_ID");
const QString kAll = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE isStop = 0 "
                                    "ORDER BY C_ID");

QTableWidget *grid(const char *name, const QStringList &headers, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

void setRow(QTableWidget *g, int row, const QStringList &cells, const QVariant &key)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells.at(c));
        item->setData(Qt::UserRole, key);
        g->setItem(row, c, item);
    }
}

} // namespace

TFrmPrintCL::TFrmPrintCL(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db), m_dishSql(kUnarranged)
{
    setObjectName(QStringLiteral("FrmPrintCL"));
    setWindowTitle(QStringLiteral("打印策略"));

    // Left: the dishes.
    auto *left = new QGroupBox(QStringLiteral("出品列表"), this);
    auto *filters = new QTabWidget(left);
    grdCategories = grid("grdCategories", {QStringLiteral("编号"), QStringLiteral("出品类别")}, filters);
    filters->addTab(grdCategories, QStringLiteral("类别过滤"));
    auto *content = new QWidget(filters);
    rbAll = new QRadioButton(QStringLiteral("全部"), content);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbArranged = new QRadioButton(QStringLiteral("已安排"), content);
    rbArranged->setObjectName(QStringLiteral("rbArranged"));
    rbUnarranged = new QRadioButton(QStringLiteral("未安排"), content);
    rbUnarranged->setObjectName(QStringLiteral("rbUnarranged"));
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
    grdDishes = grid("grdDishes", {QStringLiteral("编号"), QStringLiteral("出品名称")}, dishGroup);
    lblDishCount = new QLabel(dishGroup);
    lblDishCount->setObjectName(QStringLiteral("lblDishCount"));
    auto *dl = new QVBoxLayout(dishGroup);
    dl->addWidget(grdDishes);
    dl->addWidget(lblDishCount);
    btnAdd = button(QStringLiteral("添加到策略表"), "btnAdd", left);
    auto *ll = new QVBoxLayout(left);
    ll->addWidget(filters);
    ll->addWidget(dishGroup, 1);
    ll->addWidget(btnAdd);

    // Right: the strategies.
    auto *right = new QGroupBox(QStringLiteral("出品打印策略"), this);
    grdStrategies = grid("grdStrategies",
                         {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("一|部门"),
                          QStringLiteral("一|格式"), QStringLiteral("二|部门"), QStringLiteral("二|格式"),
                          QStringLiteral("三|部门"), QStringLiteral("三|格式")},
                         right);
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
        cbFormat[s]->addItems({QString(), QStringLiteral("格式一"), QStringLiteral("格式二"), QStringLiteral("格式三"),
                               QStringLiteral("格式四"), QStringLiteral("格式五")});
        el->addWidget(new QLabel(QStringLiteral("部门(%1)").arg(numerals.at(s)), edit), s + 1, 0);
        el->addWidget(cbDepartment[s], s + 1, 1);
        el->addWidget(new QLabel(QStringLiteral("附注"), edit), s + 1, 2);
        el->addWidget(edtRemark[s], s + 1, 3);
        el->addWidget(new QLabel(QStringLiteral("格式"), edit), s + 1, 4);
        el->addWidget(cbFormat[s], s + 1, 5);
        connect(cbDepartment[s], &QComboBox::currentIndexChanged, this, [this, s] { slotEdited(s); });
        connect(cbFormat[s], &QComboBox::currentIndexChanged, this, [this, s] { slotEdited(s); });
        connect(edtRemark[s], &QLineEdit::textEdited, this, [this, s] { slotEdited(s); });
    }
    btnBatch = button(QStringLiteral("按当前条批量设置无安排"), "btnBatch", right);
    btnSave = button(QStringLiteral("保存"), "btnSave", right);
    btnCancel = button(QStringLiteral("取消"), "btnCancel", right);
    btnDelete = button(QStringLiteral("删除"), "btnDelete", right);
    btnExit = button(QStringLiteral("退出"), "btnExit", right);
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

    connect(grdCategories, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!grdCategories->hasFocus() || row < 0)
            return;
        m_category = grdCategories->item(row, 0)->data(Qt::UserRole);
        showDishes();
    });
    auto reload = [this](const QString &sql) {
        m_dishSql = sql;
        m_category = QVariant();
        loadDishes();
    };
    connect(rbAll, &QRadioButton::clicked, this, [reload] { reload(kAll); });
    connect(rbArranged, &QRadioButton::clicked, this, [reload] { reload(kArranged); });
    connect(rbUnarranged, &QRadioButton::clicked, this, [reload] { reload(kUnarranged); });
    connect(edtDishCode, &QLineEdit::textChanged, this, [this] { showDishes(); });
    connect(edtDishName, &QLineEdit::textChanged, this, [this] { showDishes(); });
    connect(edtStrategyCode, &QLineEdit::textChanged, this, [this] { showStrategies(); });
    connect(edtStrategyName, &QLineEdit::textChanged, this, [this] { showStrategies(); });
    connect(grdStrategies, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    connect(grdDishes, &QTableWidget::cellDoubleClicked, this, [this] { btnAddClick(); });
    connect(btnAdd, &QPushButton::clicked, this, &TFrmPrintCL::btnAddClick);
    connect(btnBatch, &QPushButton::clicked, this, &TFrmPrintCL::btnBatchClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmPrintCL::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmPrintCL::btnCancelClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmPrintCL::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmPrintCL::FormShow()
{
    TFrmBase::FormShow();
    QSqlQuery q = m_db.newQuery();
    grdCategories->setRowCount(0);
    if (m_db.exec(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType WHERE isMertic = 0 ORDER BY ID"), {}, &q)) {
        while (q.next()) {
            const int r = grdCategories->rowCount();
            grdCategories->insertRow(r);
            setRow(grdCategories, r, {q.value(1).toString(), q.value(2).toString()}, q.value(0).toLongLong());
        }
    }
    m_departments.clear();
    // Only departments with a main printer can be chosen.
    if (m_db.exec(QStringLiteral("SELECT Aut_ID, DepCName FROM B_DepartMentChuPin WHERE MPrint <> '' ORDER BY "
                                 "DepC_ID, Aut_ID"),
                  {}, &q)) {
        while (q.next())
            m_departments.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    m_filling = true;
    for (QComboBox *c : cbDepartment) {
        c->clear();
        c->addItem(QString());
        for (const auto &d : m_departments)
            c->addItem(d.second, d.first);
    }
    m_filling = false;
    loadDishes();
    loadStrategies();
}

void TFrmPrintCL::loadDishes()
{
    m_dishes.clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(m_dishSql, {}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    while (q.next())
        m_dishes.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                         q.value(3).isNull() ? QVariant() : QVariant(q.value(3).toLongLong())});
    showDishes();
}

void TFrmPrintCL::showDishes()
{
    grdDishes->setRowCount(0);
    for (const auto &d : m_dishes) {
        if (!m_category.isNull() && (d.at(3).isNull() || d.at(3).toLongLong() != m_category.toLongLong()))
            continue;
        if (!d.at(1).toString().startsWith(edtDishCode->text()) || !d.at(2).toString().contains(edtDishName->text()))
            continue;
        const int r = grdDishes->rowCount();
        grdDishes->insertRow(r);
        setRow(grdDishes, r, {d.at(1).toString(), d.at(2).toString()}, d.at(0));
    }
    lblDishCount->setText(QStringLiteral("总量：%1").arg(grdDishes->rowCount()));
    if (grdDishes->rowCount() > 0)
        grdDishes->setCurrentCell(0, 0);
}

void TFrmPrintCL::loadStrategies()
{
    m_rows.clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MRmark, MPrint, "
                                  "SB_Aut_ID, SName, SRmark, SPrint, TB_Aut_ID, TName, TRmark, TPrint FROM "
                                  "B_ChuPinPrint ORDER BY C_ID, Aut_ID"),
                   {}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.dish = q.value(1).toLongLong();
        r.code = q.value(2).toString();
        r.name = q.value(3).toString();
        for (int s = 0; s < 3; ++s) {
            const QVariant dep = q.value(4 + s * 4);
            r.slot[s] = {dep.isNull() ? QVariant() : QVariant(dep.toLongLong()), q.value(5 + s * 4).toString(),
                         q.value(6 + s * 4).toString(), q.value(7 + s * 4).toString()};
        }
        m_rows.append(r);
    }
    showStrategies();
}

void TFrmPrintCL::showStrategies()
{
    m_filling = true;
    grdStrategies->setRowCount(0);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        if (!r.code.startsWith(edtStrategyCode->text()) || !r.name.contains(edtStrategyName->text()))
            continue;
        const int g = grdStrategies->rowCount();
        grdStrategies->insertRow(g);
        setRow(grdStrategies, g,
               {r.code, r.name, r.slot[0].name, r.slot[0].format, r.slot[1].name, r.slot[1].format, r.slot[2].name,
                r.slot[2].format},
               i);
    }
    m_filling = false;
    if (grdStrategies->rowCount() > 0)
        grdStrategies->setCurrentCell(0, 0);
    showCurrent();
}

int TFrmPrintCL::currentStrategy() const
{
    const int g = grdStrategies->currentRow();
    if (g < 0 || !grdStrategies->item(g, 0))
        return -1;
    return grdStrategies->item(g, 0)->data(Qt::UserRole).toInt();
}

void TFrmPrintCL::showCurrent()
{
    if (m_filling)
        return;
    const int i = currentStrategy();
    m_filling = true;
    lblCode->setText(i >= 0 ? m_rows.at(i).code : QString());
    lblName->setText(i >= 0 ? m_rows.at(i).name : QString());
    for (int s = 0; s < 3; ++s) {
        const Slot slot = i >= 0 ? m_rows.at(i).slot[s] : Slot{};
        cbDepartment[s]->setCurrentIndex(slot.department.isNull() ? 0
                                                                  : std::max(0, cbDepartment[s]->findData(slot.department)));
        edtRemark[s]->setText(slot.remark);
        cbFormat[s]->setCurrentIndex(std::max(0, cbFormat[s]->findText(slot.format)));
    }
    m_filling = false;
}

void TFrmPrintCL::setDepartment(Row &r, int slot, const QVariant &department)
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
    Row &r = m_rows[i];
    setDepartment(r, s, cbDepartment[s]->currentData());
    r.slot[s].remark = edtRemark[s]->text();
    r.slot[s].format = cbFormat[s]->currentText();
    r.dirty = true;
    const int g = grdStrategies->currentRow();
    grdStrategies->item(g, 2 + s * 2)->setText(r.slot[s].name);
    grdStrategies->item(g, 3 + s * 2)->setText(r.slot[s].format);
}

void TFrmPrintCL::btnAddClick()
{
    const int g = grdDishes->currentRow();
    if (g < 0)
        return;
    const qint64 dish = grdDishes->item(g, 0)->data(Qt::UserRole).toLongLong();
    if (!m_db.exec(QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name) VALUES (?, ?, ?)"),
                   {dish, grdDishes->item(g, 0)->text(), grdDishes->item(g, 1)->text()})) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    // Re-reading drops held edits: they are written first.
    saveHeld();
    loadStrategies();
    loadDishes();
}

void TFrmPrintCL::btnBatchClick()
{
    const int i = currentStrategy();
    if (i < 0 || m_rows.at(i).slot[0].department.isNull() || m_rows.at(i).slot[0].format.isEmpty()) {
        Messenger::current().info(QStringLiteral("部门或格式没有选定"));
        return;
    }
    const Row model = m_rows.at(i);
    for (int g = 0; g < grdStrategies->rowCount(); ++g) {
        Row &r = m_rows[grdStrategies->item(g, 0)->data(Qt::UserRole).toInt()];
        if (!r.slot[0].department.isNull())
            continue;
        for (int s = 0; s < 3; ++s) {
            if (s > 0 && model.slot[s].department.isNull())
                continue;
            setDepartment(r, s, model.slot[s].department);
            r.slot[s].format = model.slot[s].format;
        }
        r.dirty = true;
    }
    showStrategies();
}

bool TFrmPrintCL::saveHeld()
{
    Transaction tx(m_db);
    bool ok = tx.isActive();
    for (const Row &r : m_rows) {
        if (!ok)
            break;
        if (!r.dirty)
            continue;
        QStringList sets;
        QVariantList values;
        for (int s = 0; s < 3; ++s) {
            for (int c = 0; c < 4; ++c)
                sets << QStringLiteral("%1 = ?").arg(QLatin1String(kSlotCols[s][c]));
            values << r.slot[s].department << r.slot[s].name << r.slot[s].remark << r.slot[s].format;
        }
        values << r.id;
        ok = m_db.exec(QStringLiteral("UPDATE B_ChuPinPrint SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))),
                       values);
    }
    if (!ok || !tx.commit())
        return false;
    for (Row &r : m_rows)
        r.dirty = false;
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
    if (!m_db.exec(QStringLiteral("DELETE FROM B_ChuPinPrint WHERE Aut_ID = ?"), {m_rows.at(i).id})) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    m_rows.removeAt(i);
    showStrategies();
    loadDishes();
}

} // namespace zq::kitchenprint

#include "moc_FrmPrintCL.cpp"
