#include "FrmBaseMMemo.h"

#include "Db.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void reportError(zq::Db &db)
{
    zq::core::Messenger::current().error(db.lastError());
}

} // namespace

// ------------------------------------------------------------- TFrmBaseMMemo

TFrmBaseMMemo::TFrmBaseMMemo(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseMMemo"));
    setWindowTitle(QStringLiteral("品注"));
    resize(520, 420);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *page = new QWidget(PageControl);
    page->setObjectName(QStringLiteral("TabSheet1"));
    PageControl->addTab(page, QStringLiteral("品注列表"));

    TabGroups = new QTabBar(page);
    TabGroups->setObjectName(QStringLiteral("TabGroups"));
    TabGroups->setExpanding(false);
    connect(TabGroups, &QTabBar::tabBarClicked, this, &TFrmBaseMMemo::groupClicked);

    DBGrid1 = makeGrid(page, QStringLiteral("DBGrid1"),
                       {QStringLiteral("编号"), QStringLiteral("出品备注"), QStringLiteral("价格")});
    connect(DBGrid1, &QTableWidget::activated, this, [this] { pickCurrent(); });

    GroupBox1 = new QGroupBox(QStringLiteral("选择品注"), page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *gl = new QHBoxLayout(GroupBox1);
    gl->addWidget(Edit1);

    chkDefault = new QCheckBox(QStringLiteral("出品默认"), page);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    chkDefault->setVisible(false);
    connect(chkDefault, &QCheckBox::clicked, this, [this] { fillWays(); });

    btnOrdered = makeButton(page, QStringLiteral("btnOrdered"), QStringLiteral("点单"));
    btnGift = makeButton(page, QStringLiteral("btnGift"), QStringLiteral("赠单"));
    btnOrdered->setCheckable(true);
    btnGift->setCheckable(true);
    btnOrdered->setAutoExclusive(true);
    btnGift->setAutoExclusive(true);
    btnOrdered->setChecked(true);

    auto *pl = new QVBoxLayout(page);
    pl->addWidget(TabGroups);
    pl->addWidget(DBGrid1, 1);
    pl->addWidget(GroupBox1);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(chkDefault);
    kinds->addStretch();
    kinds->addWidget(btnOrdered);
    kinds->addWidget(btnGift);
    pl->addLayout(kinds);

    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消(F5)"));
    btnOk = makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定(F4)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseMMemo::clearPicks);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseMMemo::confirm);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseMMemo::confirm);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, &TFrmBaseMMemo::clearPicks);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnHelp);
    bar->addStretch();
    bar->addWidget(btnCancel);
    bar->addWidget(btnOk);
    bar->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl, 1);
    lay->addLayout(bar);
}

void TFrmBaseMMemo::setPickOneMode(bool on)
{
    GroupBox1->setVisible(!on);
    btnOrdered->setVisible(!on);
    btnGift->setVisible(!on);
}

void TFrmBaseMMemo::FormShow()
{
    PageControl->setTabText(0, windowTitle());
    Accepted = false;
    Surcharge = zq::Money();
    m_groups.clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, JGTYPE FROM B_JG ORDER BY Aut_ID"), {}, &q))
        reportError(m_db);
    while (q.next())
        m_groups.append({q.value(0).toLongLong(), q.value(1).toString()});
    fillWays();
}

void TFrmBaseMMemo::fillWays()
{
    if (!DishAutId.isEmpty() && chkDefault->isHidden()) {
        const auto n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?"),
                                   {DishAutId.toLongLong()});
        if (n && n->toInt() > 0) {
            chkDefault->setVisible(true);
            chkDefault->setChecked(true);
        }
    }
    while (TabGroups->count())
        TabGroups->removeTab(0);
    m_groupFilter = 0;
    m_all.clear();
    QSqlQuery q = m_db.newQuery();
    bool ok;
    if (chkDefault->isVisible() && chkDefault->isChecked()) {
        ok = m_db.exec(QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_ChupinJGWay "
                                      "WHERE B_ChuPinAut_ID = ? ORDER BY Aut_ID"),
                       {DishAutId.toLongLong()}, &q);
        TabGroups->setVisible(false);
    } else {
        TabGroups->addTab(QStringLiteral("全部"));
        for (const auto &g : m_groups)
            TabGroups->addTab(g.second);
        TabGroups->setVisible(true);
        ok = m_db.exec(QStringLiteral("SELECT Aut_ID, J_ID, JGWay, JPrice, B_JGAut_ID FROM B_JGWay ORDER BY Aut_ID"),
                       {}, &q);
    }
    if (!ok)
        reportError(m_db);
    while (q.next()) {
        Way w;
        w.Aut_ID = q.value(0).toLongLong();
        w.J_ID = q.value(1).toString();
        w.JGWay = q.value(2).toString();
        w.JPrice = zq::Money::fromDb(q.value(3));
        w.B_JGAut_ID = q.value(4).toLongLong();
        m_all << w;
    }
    showWays();
    (Kind == QStringLiteral("赠单") ? btnGift : btnOrdered)->setChecked(true);
}

void TFrmBaseMMemo::groupClicked(int index)
{
    if (index < 0)
        return;
    const QString text = TabGroups->tabText(index).trimmed();
    m_groupFilter = 0;
    if (text != QStringLiteral("全部")) {
        m_groupFilter = -1;   // a tab without its row shows nothing
        for (const auto &g : m_groups)
            if (g.second == text) {
                m_groupFilter = g.first;
                break;
            }
    }
    TabGroups->setCurrentIndex(index);
    showWays();
}

void TFrmBaseMMemo::showWays()
{
    m_shown.clear();
    for (const Way &w : m_all)
        if (m_groupFilter == 0 || w.B_JGAut_ID == m_groupFilter)
            m_shown << w;
    DBGrid1->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        const Way &w = m_shown.at(r);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(w.J_ID));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(w.JGWay));
        auto *price = new QTableWidgetItem(w.JPrice.toString(2));
        price->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DBGrid1->setItem(r, 2, price);
    }
    if (!m_shown.isEmpty())
        DBGrid1->setCurrentCell(0, 1);
}

const TFrmBaseMMemo::Way *TFrmBaseMMemo::currentWay() const
{
    const int r = DBGrid1->currentRow();
    return r >= 0 && r < m_shown.size() ? &m_shown.at(r) : nullptr;
}

void TFrmBaseMMemo::pickCurrent()
{
    const Way *w = currentWay();
    if (!w)
        return;
    if (!GroupBox1->isHidden()) {
        // Several ways may be picked, the same one twice too.
        Edit1->setText(Edit1->text().isEmpty() ? w->JGWay : Edit1->text() + QLatin1Char(';') + w->JGWay);
        Surcharge += w->JPrice;
        return;
    }
    Accepted = true;
    accept();
}

void TFrmBaseMMemo::confirm()
{
    if (Edit1->text().isEmpty())
        pickCurrent();
    if (Accepted)   // pick-one mode has closed already
        return;
    Kind = btnGift->isChecked() ? QStringLiteral("赠单") : QStringLiteral("点单");
    Accepted = true;
    accept();
}

void TFrmBaseMMemo::clearPicks()
{
    Edit1->clear();
    Surcharge = zq::Money();
}

// --------------------------------------------------------- TFrmSelBillRemark

TFrmSelBillRemark::TFrmSelBillRemark(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmSelBillRemark"));
    setWindowTitle(QStringLiteral("单注"));
    resize(460, 380);

    DBGrid1 = makeGrid(this, QStringLiteral("DBGrid1"), {QStringLiteral("编号"), QStringLiteral("单注内容")});
    connect(DBGrid1, &QTableWidget::activated, this, [this] { pickCurrent(); });
    auto *box = new QGroupBox(QStringLiteral("选择单注"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *bl = new QHBoxLayout(box);
    bl->addWidget(Edit1);

    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    btnOk = makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnCancel, &QPushButton::clicked, Edit1, &QLineEdit::clear);
    connect(btnOk, &QPushButton::clicked, this, &TFrmSelBillRemark::confirm);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnHelp);
    bar->addStretch();
    bar->addWidget(btnCancel);
    bar->addWidget(btnOk);
    bar->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBGrid1, 1);
    lay->addWidget(box);
    lay->addLayout(bar);
}

void TFrmSelBillRemark::FormShow()
{
    Accepted = false;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT BR_ID, BRWay FROM B_BillRemrak ORDER BY Aut_ID"), {}, &q))
        reportError(m_db);
    DBGrid1->setRowCount(0);
    while (q.next()) {
        const int r = DBGrid1->rowCount();
        DBGrid1->insertRow(r);
        DBGrid1->setItem(r, 0, new QTableWidgetItem(q.value(0).toString()));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(q.value(1).toString()));
    }
    if (DBGrid1->rowCount())
        DBGrid1->setCurrentCell(0, 1);
}

void TFrmSelBillRemark::pickCurrent()
{
    const int r = DBGrid1->currentRow();
    if (r < 0 || !DBGrid1->item(r, 1))
        return;
    const QString phrase = DBGrid1->item(r, 1)->text();
    Edit1->setText(Edit1->text().isEmpty() ? phrase : Edit1->text() + QLatin1Char(';') + phrase);
}

void TFrmSelBillRemark::confirm()
{
    if (Edit1->text().isEmpty())
        pickCurrent();
    Accepted = true;
    accept();
}

#include "moc_FrmBaseMMemo.cpp"
