/*
 * Lets the user make up a set meal from its items until the chosen quantity equals the meal's
 * CPAmount. showEvent finds the meal by T_ID and loads its items; shortly after, autoConfirm
 * either orders a meal that leaves no choice or starts the composer. From then on a change goes to
 * m_composer first and refresh redraws both grids from it, so m_composer holds the state and the
 * grids only show it. Chosen is filled by orderClicked alone, once the totals agree. T_ID must be
 * set before the dialog is shown.
 */
#include "FrmBaseTaoCanBOM.h"

#include "Messenger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using zq::dinein::OrderEntry;
using zq::dinein::SetMealItem;

namespace zq::pos {

namespace {

QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &titles)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(name);
    g->setColumnCount(int(titles.size()));
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One selected row at a time and no editing in place: the handlers work on currentRow, and
    // amounts change only through amountClicked.
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

QString amountText(const Money &m)
{
    return m.toPlainString();
}

} // namespace

TFrmBaseTaoCanBOM::TFrmBaseTaoCanBOM(Db &db, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_db(db), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseTaoCanBOM"));
    setWindowTitle(QStringLiteral("套餐出品选择"));
    resize(800, 520);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblTID = label("lblTID");
    lblTName = label("lblTName");
    lblTPrice = label("lblTPrice");
    lblCPAmount = label("lblCPAmount");
    lblSum = label("lblSum");
    tabZones = new QTabBar(this);
    tabZones->setObjectName(QStringLiteral("tabZones"));
    grdItems = makeGrid(this, QStringLiteral("grdItems"),
                        {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"), QStringLiteral("数量")});
    grdChosen = makeGrid(this, QStringLiteral("grdChosen"),
                         {QStringLiteral("必选"), QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                          QStringLiteral("数量")});
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus); // the lists keep the focus the arrows follow
        return b;
    };
    btnSelect = button("btnSelect", QStringLiteral("选定"));
    btnDelete = button("btnDelete", QStringLiteral("删除"));
    btnAmount = button("btnAmount", QStringLiteral("数量"));
    btnUp = button("btnUp", QStringLiteral("▲"));
    btnDown = button("btnDown", QStringLiteral("▼"));
    btnOrder = button("btnOrder", QStringLiteral("下单"));
    btnExit = button("btnExit", QStringLiteral("退出"));

    auto *head = new QHBoxLayout;
    for (auto [title, l] : {std::pair{"编号", lblTID}, std::pair{"套餐名称", lblTName}, std::pair{"价格", lblTPrice},
                            std::pair{"出品数量", lblCPAmount}}) {
        head->addWidget(new QLabel(QString::fromUtf8(title) + QStringLiteral("："), this));
        head->addWidget(l);
    }
    head->addStretch(1);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("可选出品"), this));
    left->addWidget(tabZones);
    left->addWidget(grdItems, 1);
    auto *mid = new QVBoxLayout;
    for (QPushButton *b : {btnSelect, btnDelete, btnAmount, btnUp, btnDown})
        mid->addWidget(b);
    mid->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("已选出品"), this));
    right->addWidget(grdChosen, 1);
    right->addWidget(lblSum);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(mid);
    body->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOrder);
    bottom->addWidget(btnExit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addLayout(body, 1);
    lay->addLayout(bottom);

    connect(btnSelect, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::selectClicked);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::deleteClicked);
    connect(btnAmount, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::amountClicked);
    connect(btnOrder, &QPushButton::clicked, this, &TFrmBaseTaoCanBOM::orderClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveClicked(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveClicked(1); });
    connect(grdItems, &QTableWidget::cellDoubleClicked, this, &TFrmBaseTaoCanBOM::selectClicked);
    connect(grdChosen, &QTableWidget::cellDoubleClicked, this, &TFrmBaseTaoCanBOM::deleteClicked);
    connect(tabZones, &QTabBar::currentChanged, this, &TFrmBaseTaoCanBOM::zoneChanged);
    // Focus can also move to the tab bar or leave the window, so the list focused last is
    // remembered for the up and down buttons.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == grdItems || now == grdChosen)
            m_lastList = now;
    });
}

void TFrmBaseTaoCanBOM::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    Accepted = false;
    Chosen.clear();
    m_composer.chosen.clear();
    // Stays empty when no meal carries T_ID; its Aut_ID of 0 then stops the item queries,
    // autoConfirm and the order.
    m_meal = {};
    applyButtonColors(this, m_env);
    QString error;
    const QList<dinein::SetMeal> meals = OrderEntry::setMeals(m_db, &error);
    for (const dinein::SetMeal &m : meals)
        if (m.T_ID == T_ID)
            m_meal = m;
    if (!error.isEmpty())
        core::Messenger::current().error(error);
    lblTID->setText(m_meal.T_ID);
    lblTName->setText(m_meal.TName);
    lblTPrice->setText(m_meal.TPrice.toString(2));
    lblCPAmount->setText(amountText(m_meal.CPAmount));
    m_all = m_meal.Aut_ID ? OrderEntry::setMealItems(m_db, m_meal.Aut_ID, QString(), &error) : QList<SetMealItem>();
    const QStringList zones = m_meal.Aut_ID ? OrderEntry::setMealZones(m_db, m_meal.Aut_ID) : QStringList();
    {
        // Without the blocker, removing and adding tabs would emit currentChanged and run
        // zoneChanged on a half-built bar. That is also why m_zone is set by hand afterwards.
        const QSignalBlocker block(tabZones);
        while (tabZones->count())
            tabZones->removeTab(0);
        // Tab 0 shows the unfiltered list, and zoneChanged relies on that position.
        tabZones->addTab(QStringLiteral("全部"));
        for (const QString &z : zones)
            tabZones->addTab(z);
        tabZones->setCurrentIndex(0);
    }
    m_zone = m_all;
    refresh();
    grdItems->setFocus();
    m_lastList = grdItems;
    // Deferred so that showEvent has returned before autoConfirm may close the dialog.
    QTimer::singleShot(200, this, &TFrmBaseTaoCanBOM::autoConfirm);
}

void TFrmBaseTaoCanBOM::autoConfirm()
{
    if (!isVisible() || m_meal.Aut_ID == 0)
        return;
    Money all;
    for (const SetMealItem &i : m_all)
        all += i.Amount;
    // Items of 1, 2 and 1 against a CPAmount of 4 leave nothing to pick, so the order goes through
    // at once. The isEmpty test keeps a meal without items from matching a CPAmount of zero.
    if (all == m_meal.CPAmount && !m_all.isEmpty()) {
        // Nothing to choose: the whole set meal as it is made up.
        m_composer.chosen = m_all;
        refresh();
        orderClicked();
        return;
    }
    m_composer.start(m_all);
    refresh();
}

void TFrmBaseTaoCanBOM::zoneChanged(int index)
{
    QString error;
    // The first tab, or -1 for no current tab, reuses the loaded list; a zone is queried by its
    // tab caption, so the caption has to be the zone's name.
    m_zone = index <= 0 ? m_all : OrderEntry::setMealItems(m_db, m_meal.Aut_ID, tabZones->tabText(index), &error);
    refresh();
}

void TFrmBaseTaoCanBOM::refresh()
{
    // m_shown keeps the order of the grid rows, so selectClicked can use a row number as its
    // index.
    m_shown = m_composer.offered(m_zone);
    // Read before the row count changes, since shrinking the grid can move the current row. The
    // old position is clamped afterwards: with row 4 current and 5 items reduced to 4, qBound(0,
    // 4, 3) gives 3, and -1 becomes 0.
    const int itemRow = grdItems->currentRow();
    grdItems->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        const SetMealItem &i = m_shown.at(r);
        grdItems->setItem(r, 0, new QTableWidgetItem(i.C_ID));
        grdItems->setItem(r, 1, new QTableWidgetItem(i.C_Name));
        grdItems->setItem(r, 2, new QTableWidgetItem(i.Unit));
        grdItems->setItem(r, 3, new QTableWidgetItem(amountText(i.Amount)));
    }
    if (!m_shown.isEmpty())
        grdItems->setCurrentCell(qBound(0, itemRow, int(m_shown.size()) - 1), 0);
    const int chosenRow = grdChosen->currentRow();
    const QList<SetMealItem> &chosen = m_composer.chosen;
    grdChosen->setRowCount(int(chosen.size()));
    for (int r = 0; r < chosen.size(); ++r) {
        const SetMealItem &i = chosen.at(r);
        grdChosen->setItem(r, 0, new QTableWidgetItem(i.isSel ? QStringLiteral("是") : QString()));
        grdChosen->setItem(r, 1, new QTableWidgetItem(i.C_ID));
        grdChosen->setItem(r, 2, new QTableWidgetItem(i.C_Name));
        grdChosen->setItem(r, 3, new QTableWidgetItem(i.Unit));
        grdChosen->setItem(r, 4, new QTableWidgetItem(amountText(i.Amount)));
    }
    if (!chosen.isEmpty())
        grdChosen->setCurrentCell(qBound(0, chosenRow, int(chosen.size()) - 1), 0);
    lblSum->setText(amountText(m_composer.sum()));
}

void TFrmBaseTaoCanBOM::selectClicked()
{
    const int row = grdItems->currentRow();
    if (row < 0 || row >= m_shown.size())
        return;
    m_composer.add(m_shown.at(row));
    refresh();
}

void TFrmBaseTaoCanBOM::deleteClicked()
{
    // remove decides about the row, which is -1 when none is current; on false the grids are left
    // as they are.
    if (!m_composer.remove(grdChosen->currentRow()))
        return;
    refresh();
}

void TFrmBaseTaoCanBOM::amountClicked()
{
    const int row = grdChosen->currentRow();
    // Rows marked 必选 (isSel) keep their amount; only the other chosen rows can be changed.
    if (row < 0 || row >= m_composer.chosen.size() || m_composer.chosen.at(row).isSel)
        return;
    const QString typed = m_env.softKeypadInput ? m_env.softKeypadInput(this) : QString();
    const std::optional<Money> amount = Money::parse(typed);
    // A quantity is a positive number; anything else leaves the row as it was.
    if (!amount || amount->sign() <= 0)
        return;
    // The total is not checked here: it may pass through other values while the user edits, and
    // orderClicked has the last word.
    m_composer.chosen[row].Amount = *amount;
    refresh();
}

void TFrmBaseTaoCanBOM::moveClicked(int step)
{
    QTableWidget *g = m_lastList == grdChosen ? grdChosen : grdItems;
    if (g->rowCount() == 0)
        return;
    // Clamped at both ends: in a grid of 3 rows, row 2 plus 1 stays at 2, and row 0 minus 1 stays
    // at 0.
    g->setCurrentCell(qBound(0, g->currentRow() + step, g->rowCount() - 1), 0);
}

void TFrmBaseTaoCanBOM::orderClicked()
{
    // The totals must be equal, not merely reached: with a CPAmount of 6, both 5 and 7 are turned
    // down and the dialog stays open.
    if (m_composer.sum() != m_meal.CPAmount || m_meal.Aut_ID == 0) {
        m_env.showText(this, QStringLiteral("套餐配套出品选择不对，出品数量必须一样!"));
        return;
    }
    // Copied only on success, so after an exit the caller finds the empty list left by showEvent.
    Chosen = m_composer.chosen;
    Accepted = true;
    accept();
}

} // namespace zq::pos

#include "moc_FrmBaseTaoCanBOM.cpp"
