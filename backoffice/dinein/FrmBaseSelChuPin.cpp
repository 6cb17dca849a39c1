/*
 * Runs the dish ordering window: it offers dishes, set meals, recommended dishes and daily
 * specials on the left and collects the picked ones as order lines on the right. The lines live in
 * m_order; gridOrder and the editors below it are only a view of them, rebuilt by refreshOrder and
 * refreshEditors after a change. Adding goes from a grid through addCurrent to addDishByCode or
 * addSetMeal, while edits go from an editor through a method that checks the value, changes
 * m_order and refreshes. m_refreshing is raised while code fills the widgets, so that their
 * signals are not taken for user input. FormShow loads the lists, and save posts pending edits
 * before it writes the order or, in ReservationMode, just accepts the dialog.
 */
#include "FrmBaseSelChuPin.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmBaseMMemo.h"
#include "FrmSelUnit.h"
#include "GridLayouts.h"
#include "GridLook.h"
#include "ListGrid.h"
#include "Messenger.h"
#include "Options.h"
#include "Pinyin.h"
#include "QuantityEdit.h"
#include "Staff.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::Money;
using namespace zq::dinein;

// Both hooks are static, so one assignment serves each window of this class. They may be unset:
// pickEmployee and singleBanquet test them before the call. A result without a value leaves the
// order untouched.
std::function<std::optional<QPair<qint64, QString>>(QWidget *)> TFrmBaseSelChuPin::pickWaiter;
std::function<std::optional<QStringList>(QWidget *, const QString &)> TFrmBaseSelChuPin::pickBanquetTables;

namespace {

// The window's lists are dense: low rows, narrow columns.
QTableWidget *makeGrid(QWidget *parent, const QString &name, const QStringList &titles)
{
    // makeListGrid builds the grid; only the default section sizes are changed here, so
    // fitNameColumn can still widen a single column afterwards.
    QTableWidget *g = makeListGrid(parent, name, titles);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setDefaultSectionSize(64);
    return g;
}

QTableWidgetItem *cell(const QString &text, bool right = false)
{
    // The item has no owner until the caller hands it to a grid with setItem, which takes
    // ownership and deletes the item it replaces.
    auto *i = new QTableWidgetItem(text);
    if (right)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// A name cell: the whole name also in its tip.
QTableWidgetItem *nameCell(const QString &text)
{
    QTableWidgetItem *i = cell(text);
    i->setToolTip(text);
    return i;
}

// The order list's columns: field names of the layout and titles.
const char *const kOrderFields[] = {"C_ID", "C_Name", "Unit", "Amount", "SPrice", "Total", "JGWay", "TypeName"};
// Titles and field names are parallel arrays: buildUi takes the column count from kOrderFields and
// indexes both with it. A new column needs an entry in each, a text at the same place in
// refreshOrder's list, and a look at kOrderNameColumn and the right-aligned columns 3 to 5 there.
const char *const kOrderTitles[] = {"编号", "出品名称", "单位", "数量", "售价", "金额", "品注", "类型"};
constexpr int kOrderNameColumn = 1;

// Names are shown whole: the column is widened to its longest text (never narrowed).
void fitNameColumn(QTableView *grid, int column, const QStringList &names)
{
    // Measured with the grid's own font. If the longest name takes 130 pixels, the column needs
    // 130 + 16 = 146: a column of 120 grows to 146, one of 200 stays as it is. An empty list asks
    // for just 16.
    const QFontMetrics fm(grid->font());
    int width = 0;
    for (const QString &n : names)
        width = qMax(width, fm.horizontalAdvance(n));
    width += 16;   // cell margins
    if (grid->columnWidth(column) < width)
        grid->setColumnWidth(column, width);
}

QString weekdayText(const QDate &d)
{
    // Qt counts Monday as 1 and Sunday as 7. The remainder by 7 turns Sunday into 0, the first
    // entry, and leaves Monday to Saturday at 1 to 6.
    static const char *const names[] = {"日", "一", "二", "三", "四", "五", "六"};
    return QStringLiteral("星期") + QString::fromUtf8(names[d.dayOfWeek() % 7]);
}

} // namespace

// The order list gets the operator, the bill man setting and a time source before any line can be
// added. Its time comes from the same clock that the window uses for specials and labels. buildUi
// has to run before the grid look is applied, because it creates the grids named in that loop.
TFrmBaseSelChuPin::TFrmBaseSelChuPin(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                                     const QString &operatorName, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
    // The name is more than a label: FormShow, done and columnDialog pass it to GridLayouts as the
    // key of this window's column layout. Under a different name, layouts stored so far would no
    // longer be matched.
    setObjectName(QStringLiteral("FrmBaseSelChuPin"));
    setWindowTitle(QStringLiteral("点菜"));
    resize(1024, 700);
    m_order.operatorName = operatorName;
    m_order.isBillMan = options.isBillMan;
    m_order.now = [this] { return m_clock.now(); };
    buildUi();
    for (QTableView *g : std::initializer_list<QTableView *>{gridDishes, gridSetMeals, gridChoices, gridChosen,
                                                             gridRecommended, gridSpecials, gridOrder})
        zq::widgets::applyGridLook(g, options);
}

bool TFrmBaseSelChuPin::openOrderEntry(QWidget *parent, int billAutId, const QString &tableCode,
                                       const QString &billNo)
{
    using namespace zq::core;
    // Without the global settings or the data module there is nothing to order against, so the
    // call ends as if nothing had been saved.
    if (!golPub || !DM)
        return false;
    // exec runs an event loop in which the parent, and with it this child dialog, can be
    // destroyed. QPointer then becomes null, where a plain pointer would dangle and be deleted a
    // second time.
    QPointer<TFrmBaseSelChuPin> w =
        new TFrmBaseSelChuPin(DM->DBCon, golPub->clock(), *golPub, golPub->OperatorName, parent);
    w->BillAutId = billAutId;
    w->TableCode = tableCode;
    w->BillNo = billNo;
    // The layout database is optional. When it is not open, LayoutDb is not set here, and the
    // methods that load, store or edit the column layout test it first.
    if (DM->ConDit.isOpen())
        w->LayoutDb = &DM->ConDit;
    w->IsAdmin = golPub->IsAdmin;
    w->exec();
    if (!w)
        return false;
    // Saved has to be read before the dialog is deleted. It is true only if save ran to its end;
    // closing the window leaves the false that FormShow set.
    const bool saved = w->Saved;
    delete w;
    return saved;
}

// Widgets come first, then layouts, then the signal wiring, because a connect needs both of its
// ends to exist. No data is read here; the lists are filled by loadData each time the form is
// shown.
void TFrmBaseSelChuPin::buildUi()
{
    // Top bar
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("确定下单(F4)"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除(F8)"));
    btnAdd = makeButton(this, QStringLiteral("btnAdd"), QStringLiteral("增加到点菜(F2)"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnBanquet = new QToolButton(this);
    btnBanquet->setObjectName(QStringLiteral("btnBanquet"));
    btnBanquet->setText(QStringLiteral("宴席"));
    // The button has no action of its own, so a click opens the menu at once.
    btnBanquet->setPopupMode(QToolButton::InstantPopup);
    mnuBanquet = new QMenu(btnBanquet);
    mnuBanquet->setObjectName(QStringLiteral("mnuBanquet"));
    actBanquetCount = mnuBanquet->addAction(QStringLiteral("宴席席数"));
    actBanquetCount->setObjectName(QStringLiteral("actBanquetCount"));
    actSingleBanquet = mnuBanquet->addAction(QStringLiteral("单品上席"));
    actSingleBanquet->setObjectName(QStringLiteral("actSingleBanquet"));
    btnBanquet->setMenu(mnuBanquet);
    lblBillMan = new QLabel(QStringLiteral("点菜人"), this);
    lblBillMan->setObjectName(QStringLiteral("lblBillMan"));
    cbBillMan = new QComboBox(this);
    cbBillMan->setObjectName(QStringLiteral("cbBillMan"));
    cbBillMan->setMinimumWidth(100);
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblWeek = new QLabel(this);
    lblWeek->setObjectName(QStringLiteral("lblWeek"));

    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{btnClose, btnSave, btnDelete, btnAdd, btnHelp, btnBanquet})
        top->addWidget(w);
    top->addSpacing(12);
    top->addWidget(lblBillMan);
    top->addWidget(cbBillMan);
    top->addStretch();
    top->addWidget(lblDate);
    top->addWidget(lblWeek);
    top->addWidget(lblTime);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *main = new QWidget(PageControl);
    main->setObjectName(QStringLiteral("TabOrder"));
    PageControl->addTab(main, QStringLiteral("点菜操作"));

    // Left: dish pages
    PageDishes = new QTabWidget(main);
    PageDishes->setObjectName(QStringLiteral("PageDishes"));

    auto *dishPage = new QWidget(PageDishes);
    dishPage->setObjectName(QStringLiteral("TabDishes"));
    tvCategory = new QTreeWidget(dishPage);
    tvCategory->setObjectName(QStringLiteral("tvCategory"));
    tvCategory->setHeaderHidden(true);
    tvCategory->setMaximumWidth(170);
    btnExpand = makeButton(dishPage, QStringLiteral("btnExpand"), QStringLiteral("展开"));
    btnCollapse = makeButton(dishPage, QStringLiteral("btnCollapse"), QStringLiteral("合拢"));
    auto *filterLabel = new QLabel(QStringLiteral("过滤(F1)"), dishPage);
    edtFilter = new QLineEdit(dishPage);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    gridDishes = makeGrid(dishPage, QStringLiteral("gridDishes"),
                          {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                           QStringLiteral("售价"), QStringLiteral("拼音")});
    auto *treeBox = new QVBoxLayout;
    treeBox->addWidget(tvCategory, 1);
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(btnExpand);
    treeButtons->addWidget(btnCollapse);
    treeBox->addLayout(treeButtons);
    auto *listBox = new QVBoxLayout;
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edtFilter, 1);
    listBox->addLayout(filterRow);
    listBox->addWidget(gridDishes, 1);
    auto *dishLay = new QHBoxLayout(dishPage);
    dishLay->addLayout(treeBox);
    dishLay->addLayout(listBox, 1);
    PageDishes->addTab(dishPage, QStringLiteral("出品列表"));

    // The set meal page is a container with several grids. That is why addCurrent recognises it as
    // the parent of gridSetMeals, while it compares the recommended and special grids with the
    // current page directly.
    auto *setPage = new QWidget(PageDishes);
    setPage->setObjectName(QStringLiteral("TabSetMeals"));
    gridSetMeals = makeGrid(setPage, QStringLiteral("gridSetMeals"),
                            {QStringLiteral("编号"), QStringLiteral("套餐名称"), QStringLiteral("售价"),
                             QStringLiteral("出品数量")});
    GroupSetItems = new QGroupBox(QStringLiteral("套餐出品"), setPage);
    GroupSetItems->setObjectName(QStringLiteral("GroupSetItems"));
    TabZones = new QTabBar(GroupSetItems);
    TabZones->setObjectName(QStringLiteral("TabZones"));
    TabZones->setExpanding(false);
    gridChoices = makeGrid(GroupSetItems, QStringLiteral("gridChoices"),
                           {QStringLiteral("出品名称"), QStringLiteral("单位")});
    gridChosen = makeGrid(GroupSetItems, QStringLiteral("gridChosen"),
                          {QStringLiteral("必选"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                           QStringLiteral("数量")});
    // A double click removes the entry; the quantity is typed over (or F2).
    gridChosen->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    lblChosenSum = new QLabel(GroupSetItems);
    lblChosenSum->setObjectName(QStringLiteral("lblChosenSum"));
    btnAddChosen = makeButton(GroupSetItems, QStringLiteral("btnAddChosen"), QStringLiteral("增加到已选"));
    btnRemoveChosen = makeButton(GroupSetItems, QStringLiteral("btnRemoveChosen"), QStringLiteral("删除已选"));
    btnAddSetMeal = makeButton(GroupSetItems, QStringLiteral("btnAddSetMeal"), QStringLiteral("增加到点菜"));
    auto *choiceBox = new QVBoxLayout;
    choiceBox->addWidget(new QLabel(QStringLiteral("可选出品"), GroupSetItems));
    choiceBox->addWidget(TabZones);
    choiceBox->addWidget(gridChoices, 1);
    auto *chosenBox = new QVBoxLayout;
    chosenBox->addWidget(new QLabel(QStringLiteral("已选出品"), GroupSetItems));
    chosenBox->addWidget(gridChosen, 1);
    chosenBox->addWidget(lblChosenSum);
    auto *setButtons = new QVBoxLayout;
    setButtons->addStretch();
    setButtons->addWidget(btnAddChosen);
    setButtons->addWidget(btnRemoveChosen);
    setButtons->addWidget(btnAddSetMeal);
    setButtons->addStretch();
    auto *itemsLay = new QHBoxLayout(GroupSetItems);
    itemsLay->addLayout(choiceBox, 1);
    itemsLay->addLayout(setButtons);
    itemsLay->addLayout(chosenBox, 1);
    auto *setLay = new QVBoxLayout(setPage);
    setLay->addWidget(gridSetMeals, 2);
    setLay->addWidget(GroupSetItems, 3);
    PageDishes->addTab(setPage, QStringLiteral("套餐列表"));

    // The grid itself is the tab page, without a container around it. Wrapping it in one would
    // break the page comparison in addCurrent; the same holds for gridSpecials.
    gridRecommended = makeGrid(PageDishes, QStringLiteral("gridRecommended"),
                               {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                                QStringLiteral("售价"), QStringLiteral("拼音")});
    PageDishes->addTab(gridRecommended, QStringLiteral("  推介菜  "));
    gridSpecials = makeGrid(PageDishes, QStringLiteral("gridSpecials"),
                            {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                             QStringLiteral("原价"), QStringLiteral("特价")});
    PageDishes->addTab(gridSpecials, QStringLiteral("今日特价"));

    // Right: the order list and the current line
    GroupOrder = new QGroupBox(QStringLiteral("点菜列表"), main);
    GroupOrder->setObjectName(QStringLiteral("GroupOrder"));
    gridOrder = new zq::widgets::DataGrid(GroupOrder);
    gridOrder->setObjectName(QStringLiteral("gridOrder"));
    gridOrder->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridOrder->setSelectionMode(QAbstractItemView::SingleSelection);
    gridOrder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridOrder->verticalHeader()->setVisible(false);
    gridOrder->verticalHeader()->setDefaultSectionSize(22);
    gridOrder->horizontalHeader()->setDefaultSectionSize(64);
    OrderModel = new QStandardItemModel(0, int(std::size(kOrderFields)), this);
    OrderModel->setObjectName(QStringLiteral("OrderModel"));
    // The model must be set before the wiring below asks for selectionModel(), since setModel
    // gives the view a new selection model and a connection to the earlier one would stay silent.
    gridOrder->setModel(OrderModel);
    for (int c = 0; c < int(std::size(kOrderFields)); ++c) {
        // The field name identifies a column independently of its title, so the texts shown to the
        // user can change without touching the names.
        gridOrder->setFieldName(c, QString::fromLatin1(kOrderFields[c]));
        gridOrder->setColumnTitle(c, QString::fromUtf8(kOrderTitles[c]));
    }
    // A starting width only; fitNameColumn may widen the column at each refresh of the order.
    gridOrder->setColumnWidth(kOrderNameColumn, 120);
    edtCode = new QLineEdit(GroupOrder);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setReadOnly(true);
    edtName = new QLineEdit(GroupOrder);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setReadOnly(true);
    cbUnit = new QComboBox(GroupOrder);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    edtAmount = new QuantityEdit(GroupOrder);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtPrice = new QLineEdit(GroupOrder);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    edtWays = new QLineEdit(GroupOrder);
    edtWays->setObjectName(QStringLiteral("edtWays"));
    btnWays = makeButton(GroupOrder, QStringLiteral("btnWays"), QStringLiteral("..."));
    btnWays->setMaximumWidth(28);
    cbEmployee = new QComboBox(GroupOrder);
    cbEmployee->setObjectName(QStringLiteral("cbEmployee"));
    btnEmployee = makeButton(GroupOrder, QStringLiteral("btnEmployee"), QStringLiteral("..."));
    btnEmployee->setMaximumWidth(28);
    // Narrow "..." keys: a skin's button padding would leave no room for the dots.
    for (QPushButton *b : {btnWays, btnEmployee})
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    sbtNum = makeButton(GroupOrder, QStringLiteral("sbtNum"), QStringLiteral("按人数"));

    auto *ed = new QGridLayout;
    auto label = [&](const QString &t, int r, int c) { ed->addWidget(new QLabel(t, GroupOrder), r, c); };
    label(QStringLiteral("编号"), 0, 0);
    ed->addWidget(edtCode, 0, 1);
    label(QStringLiteral("出品名称"), 0, 2);
    ed->addWidget(edtName, 0, 3, 1, 3);
    label(QStringLiteral("单位(F5)"), 1, 0);
    ed->addWidget(cbUnit, 1, 1);
    label(QStringLiteral("数量(F9)"), 1, 2);
    ed->addWidget(edtAmount, 1, 3);
    label(QStringLiteral("售价"), 1, 4);
    ed->addWidget(edtPrice, 1, 5);
    label(QStringLiteral("品注"), 2, 0);
    auto *ways = new QHBoxLayout;
    ways->addWidget(edtWays, 1);
    ways->addWidget(btnWays);
    ed->addLayout(ways, 2, 1, 1, 3);
    label(QStringLiteral("责任人"), 3, 0);
    auto *emp = new QHBoxLayout;
    emp->addWidget(cbEmployee, 1);
    emp->addWidget(btnEmployee);
    ed->addLayout(emp, 3, 1, 1, 3);
    ed->addWidget(sbtNum, 3, 5);
    auto *orderLay = new QVBoxLayout(GroupOrder);
    orderLay->addWidget(gridOrder, 1);
    orderLay->addLayout(ed);

    auto *split = new QSplitter(Qt::Horizontal, main);
    split->addWidget(PageDishes);
    split->addWidget(GroupOrder);
    split->setStretchFactor(0, 5);
    split->setStretchFactor(1, 6);
    auto *mainLay = new QHBoxLayout(main);
    mainLay->setContentsMargins(2, 2, 2, 2);
    mainLay->addWidget(split);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(PageControl, 1);

    // Wiring
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseSelChuPin::save);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseSelChuPin::deleteLine);
    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseSelChuPin::addCurrent);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        F1Execute();
        edtFilter->setFocus();
    });
    connect(F1, &QShortcut::activated, edtFilter, [this] { edtFilter->setFocus(); });
    // Each shortcut is owned by the dialog and works wherever the focus is inside the window.
    // Because a shortcut does not move the focus, an editor may still hold an unposted value when
    // F4 arrives; save deals with that.
    auto key = [this](int k, auto slot) {
        connect(new QShortcut(QKeySequence(k), this), &QShortcut::activated, this, slot);
    };
    key(Qt::Key_F2, [this] { addCurrent(); });
    key(Qt::Key_F4, [this] { save(); });
    key(Qt::Key_F8, [this] { deleteLine(); });
    key(Qt::Key_F5, [this] { cbUnit->setFocus(); });
    key(Qt::Key_F9, [this] { edtAmount->setFocus(); });
    connect(actBanquetCount, &QAction::triggered, this, &TFrmBaseSelChuPin::banquetCount);
    connect(actSingleBanquet, &QAction::triggered, this, &TFrmBaseSelChuPin::singleBanquet);

    // Text filter and category filter exclude each other. Typing turns the category off, even when
    // the text becomes empty, and in that case the whole dish list is shown again.
    connect(edtFilter, &QLineEdit::textChanged, this, [this] {
        m_categoryActive = false;
        applyDishFilter();
    });
    connect(tvCategory, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const QString text = item->text(0);
        // The ids of the clicked category and its subcategories are collected once per click, so
        // applyDishFilter needs no query for each dish. For the "all" node the set stays empty and
        // inactive; an active but empty set would hide every dish.
        m_categoryFilter.clear();
        m_categoryActive = text != zq::core::CategoryTree::allText();
        if (m_categoryActive) {
            const QString code = zq::core::CategoryTree::codeOfNodeText(text);
            for (qint64 id : zq::core::CategoryTree::subtreeIds(m_db, QStringLiteral("B_ChuPinType"), code))
                m_categoryFilter.insert(id);
        }
        // Clearing the editor would otherwise emit textChanged, whose handler resets
        // m_categoryActive, and the category just chosen would be lost before the filter runs.
        const QSignalBlocker block(edtFilter);
        edtFilter->clear();
        applyDishFilter();
    });
    connect(btnExpand, &QPushButton::clicked, this, [this] {
        // Expanding can leave the view far down the tree, so the first node is made current. That
        // does not emit itemClicked, so the dish filter stays as it was.
        tvCategory->expandAll();
        if (tvCategory->topLevelItemCount())
            tvCategory->setCurrentItem(tvCategory->topLevelItem(0));
    });
    connect(btnCollapse, &QPushButton::clicked, tvCategory, &QTreeWidget::collapseAll);
    for (QTableWidget *g : {gridDishes, gridRecommended, gridSpecials, gridSetMeals, gridChoices, gridChosen})
        g->installEventFilter(this);
    edtFilter->installEventFilter(this);
    connect(gridDishes, &QTableWidget::doubleClicked, this, [this] { addCurrent(); });
    connect(gridRecommended, &QTableWidget::doubleClicked, this, [this] { addCurrent(); });
    connect(gridSpecials, &QTableWidget::doubleClicked, this, [this] { addCurrent(); });

    connect(gridSetMeals, &QTableWidget::currentCellChanged, this, [this] { setMealChanged(); });
    connect(TabZones, &QTabBar::currentChanged, this, [this] { refreshChoices(); });
    // The grid row is an index into the offered list, not into m_choices. The list is computed
    // again with the same call that filled the grid, so the two agree as long as both grids are
    // refreshed after a change to the composer, as is done here.
    auto addChosen = [this] {
        const int r = gridChoices->currentRow();
        const QList<SetMealItem> offered = m_composer.offered(m_choices);
        if (r < 0 || r >= offered.size())
            return;
        m_composer.add(offered.at(r));
        refreshChosen();
        refreshChoices();
    };
    auto removeChosen = [this] {
        // The composer decides whether the entry may go. On a false result nothing has changed, so
        // neither grid is rebuilt.
        if (m_composer.remove(gridChosen->currentRow())) {
            refreshChosen();
            refreshChoices();
        }
    };
    connect(btnAddChosen, &QPushButton::clicked, this, addChosen);
    connect(gridChoices, &QTableWidget::doubleClicked, this, addChosen);
    connect(btnRemoveChosen, &QPushButton::clicked, this, removeChosen);
    connect(gridChosen, &QTableWidget::doubleClicked, this, [this](const QModelIndex &ix) {
        if (m_composer.remove(ix.row())) {
            refreshChosen();
            refreshChoices();
        }
    });
    connect(gridChosen, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // refreshChosen sets items itself, which also emits itemChanged; the flag keeps that from
        // being parsed as input and from starting another refresh. Only column 3, the quantity, is
        // taken from the user.
        if (m_refreshing || item->column() != 3 || item->row() >= m_composer.chosen.size())
            return;
        const auto v = Money::parse(item->text());
        // Zero is accepted here, while a negative number or text such as "abc" is refused. In
        // either case the refresh below rewrites the cell from the composer, so a refused entry
        // gives way to the earlier quantity.
        if (!v || v->sign() < 0) {
            zq::core::Messenger::current().info(QStringLiteral("请输入正确的数量！"));
        } else {
            m_composer.chosen[item->row()].Amount = *v;
        }
        refreshChosen();
    });
    connect(btnAddSetMeal, &QPushButton::clicked, this, &TFrmBaseSelChuPin::addSetMeal);

    // refreshOrder moves the current row while it rebuilds the model. Those moves are ignored, and
    // it loads the editors once itself when the rows and m_order agree again.
    connect(gridOrder->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_refreshing)
            refreshEditors();
    });
    // activated is emitted for a choice made by the user, not when code fills the box or sets its
    // text. refreshEditors can therefore reload the units without causing a price change.
    connect(cbUnit, &QComboBox::activated, this, [this] { unitChosen(); });
    // Typing ends with editingFinished, while a step reports through its own signal. Both lead to
    // the same check, so a stepped quantity obeys the same limits as a typed one.
    connect(edtAmount, &QuantityEdit::editingFinished, this, [this] { amountEdited(); });
    connect(edtAmount, &QuantityEdit::stepped, this, [this] { amountEdited(); });
    for (QWidget *w : std::initializer_list<QWidget *>{cbUnit, edtWays, edtAmount, edtPrice, cbEmployee})
        w->installEventFilter(this);
    // Watched for one thing only: a double click on the box opens the column dialog.
    GroupOrder->installEventFilter(this);
    connect(edtPrice, &QLineEdit::editingFinished, this, [this] { priceEdited(); });
    connect(edtWays, &QLineEdit::editingFinished, this, [this] { waysTyped(); });
    connect(btnWays, &QPushButton::clicked, this, &TFrmBaseSelChuPin::openWays);
    connect(cbEmployee, &QComboBox::activated, this, [this] { employeeChosen(cbEmployee); });
    connect(cbBillMan, &QComboBox::activated, this, [this] { employeeChosen(cbBillMan); });
    connect(btnEmployee, &QPushButton::clicked, this, &TFrmBaseSelChuPin::pickEmployee);
    connect(sbtNum, &QPushButton::clicked, this, &TFrmBaseSelChuPin::byGuests);
}

// Prepares each showing. The lines in m_order are not cleared, so any that are already there
// appear again through loadData.
void TFrmBaseSelChuPin::FormShow()
{
    Saved = false;
    m_order.billAutId = BillAutId;
    loadData();
    // Where the operator counts as the bill man there is nobody to choose, and billManChosen
    // passes without looking at the box.
    lblBillMan->setVisible(!m_options.isBillMan);
    cbBillMan->setVisible(!m_options.isBillMan);
    // One reading of the clock feeds the three labels, so date, weekday and time belong together
    // even around midnight. They are not updated while the window is open.
    const QDateTime now = m_clock.now();
    lblDate->setText(now.toString(QStringLiteral("yyyy年MM月dd日")));
    lblTime->setText(now.toString(QStringLiteral("HH:mm")));
    lblWeek->setText(weekdayText(now.date()));
    actSingleBanquet->setVisible(!ReservationMode);
    // The guest count belongs to the bill and is read once for byGuests. For a reservation no bill
    // is queried.
    if (!ReservationMode)
        sbtNumTag = OrderEntry::billGuests(m_db, BillNo);
    // Applied after loadData, because filling the order grid there may widen the name column.
    if (LayoutDb)
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *gridOrder, objectName());
    edtFilter->setFocus();
}

// Both accept and reject end here, so the column layout is stored however the window is closed. It
// has to happen before the base call, which hides the dialog; the visibility test also avoids
// storing the layout of a window that was never shown.
void TFrmBaseSelChuPin::done(int r)
{
    if (LayoutDb && isVisible())
        zq::core::GridLayouts::SaveGridLayout(*LayoutDb, *gridOrder, objectName());
    TFrmBase::done(r);
}

// Opens the column settings only if a layout database is present and the caption provider is set
// and answers true. The grid is laid out again only when the dialog reports success.
void TFrmBaseSelChuPin::columnDialog()
{
    if (!LayoutDb || !captionCaptureProvider || !captionCaptureProvider())
        return;
    if (zq::core::GridLayouts::ShowGridColumnDialog(*LayoutDb, objectName(), IsAdmin, this))
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *gridOrder, objectName());
}

// Turns the yes or no of a numbered message into text: "1" for yes, an empty string for no. A
// caller that asks a question tests isEmpty, as addDishByCode does for a repeated dish; for plain
// notices the result is ignored.
QString TFrmBaseSelChuPin::showId(const QString &id, bool confirm)
{
    return zq::core::showNumberedMessage(id, confirm, this) ? QStringLiteral("1") : QString();
}

// Reads the lists from the database and fills the widgets from them. The member lists are replaced
// before their grids, because handlers fired during the fill look rows up in them.
void TFrmBaseSelChuPin::loadData()
{
    QString error;
    // The three reads share one error text, so a failure leads to a single message after them, and
    // the window still opens with whatever could be read.
    m_dishes = OrderEntry::orderableDishes(m_db, &error);
    for (Dish &d : m_dishes)
        if (d.JianPin.isEmpty())
            d.JianPin = Pinyin::initials(d.C_Name);   // found by initials all the same
    m_recommended = OrderEntry::recommendedDishes(m_db, &error);
    m_setMeals = OrderEntry::setMeals(m_db, &error);
    if (!error.isEmpty())
        zq::core::Messenger::current().error(error);

    // Who may be named on a line; a list that cannot be read leaves the boxes empty.
    const QList<StaffMember> employees = Staff::employees(m_db).value_or(QList<StaffMember>());
    for (QComboBox *box : {cbBillMan, cbEmployee}) {
        box->clear();
        // The blank entry carries id 0, which stands for "nobody": billManChosen refuses it,
        // employeeChosen ignores it, and refreshEditors falls back to it at index 0.
        box->addItem(QString(), 0);
        for (const StaffMember &e : employees)
            box->addItem(e.name, e.autId);
    }

    zq::core::CategoryTreeView::fill(m_db, tvCategory, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"),
                                     QStringLiteral("TName"), true, OrderEntry::orderableCategoryFilter());
    // Uses the filter text and category that are in force, so a reload does not widen a narrowed
    // list.
    applyDishFilter();
    fillDishGrid(gridRecommended, m_recommended);

    gridSetMeals->setRowCount(int(m_setMeals.size()));
    QStringList setNames;
    for (int r = 0; r < m_setMeals.size(); ++r) {
        const SetMeal &m = m_setMeals.at(r);
        setNames << m.TName;
        gridSetMeals->setItem(r, 0, cell(m.T_ID));
        gridSetMeals->setItem(r, 1, nameCell(m.TName));
        gridSetMeals->setItem(r, 2, cell(m.TPrice.toString(2), true));
        gridSetMeals->setItem(r, 3, cell(m.CPAmount.toPlainString(), true));
    }
    fitNameColumn(gridSetMeals, 1, setNames);
    // Moving to the first cell emits currentCellChanged when the current cell differs, and
    // setMealChanged then fills the zones, the choices and the chosen entries for that meal.
    if (!m_setMeals.isEmpty())
        gridSetMeals->setCurrentCell(0, 0);
    loadSpecials();
    refreshOrder();
}

void TFrmBaseSelChuPin::loadSpecials()
{
    // Row r of the grid is entry r of m_specials; addCurrent relies on this. The clock's time is
    // passed in, so the list is the one for the moment of loading.
    m_specials = OrderEntry::specials(m_db, m_clock.now());
    gridSpecials->setRowCount(int(m_specials.size()));
    QStringList names;
    for (int r = 0; r < m_specials.size(); ++r) {
        const DailySpecial &s = m_specials.at(r);
        names << s.C_Name;
        gridSpecials->setItem(r, 0, cell(s.C_ID));
        gridSpecials->setItem(r, 1, nameCell(s.C_Name));
        gridSpecials->setItem(r, 2, cell(s.Unit));
        gridSpecials->setItem(r, 3, cell(s.SPrice.toString(2), true));
        gridSpecials->setItem(r, 4, cell(s.TPrice.toString(2), true));
    }
    fitNameColumn(gridSpecials, 1, names);
    if (!m_specials.isEmpty())
        gridSpecials->setCurrentCell(0, 0);
}

// Shared by the dish and the recommended list. It shows only the first unit and its price; the
// others come up when the dish is added. The first row becomes current, so after filtering, F2
// adds the top match without a further move.
void TFrmBaseSelChuPin::fillDishGrid(QTableWidget *grid, const QList<Dish> &dishes)
{
    grid->setRowCount(int(dishes.size()));
    QStringList names;
    for (int r = 0; r < dishes.size(); ++r) {
        const Dish &d = dishes.at(r);
        names << d.C_Name;
        grid->setItem(r, 0, cell(d.C_ID));
        grid->setItem(r, 1, nameCell(d.C_Name));
        grid->setItem(r, 2, cell(d.Unit1));
        grid->setItem(r, 3, cell(d.UPrice1.toString(2), true));
        grid->setItem(r, 4, cell(d.JianPin));
    }
    fitNameColumn(grid, 1, names);
    if (!dishes.isEmpty())
        grid->setCurrentCell(0, 0);
}

// Fills gridDishes with the matching dishes. The code must begin with the text, while initials and
// name may contain it anywhere: "12" finds code 1203 but not code 312, unless that dish's initials
// or name contain "12". Case does not matter. An active category replaces the text test
// altogether.
void TFrmBaseSelChuPin::applyDishFilter()
{
    const QString t = edtFilter->text();
    m_shownDishes.clear();
    QList<Dish> shown;
    for (int i = 0; i < m_dishes.size(); ++i) {
        const Dish &d = m_dishes.at(i);
        bool keep = true;
        if (m_categoryActive)
            keep = m_categoryFilter.contains(d.B_ChuPinTypeAut_ID);
        else if (!t.isEmpty())
            keep = d.C_ID.startsWith(t, Qt::CaseInsensitive) || d.JianPin.contains(t, Qt::CaseInsensitive)
                   || d.C_Name.contains(t, Qt::CaseInsensitive);
        if (keep) {
            // Maps a grid row back to m_dishes. If dishes 1 and 3 of five are kept, m_shownDishes
            // is {1, 3} and grid row 1 means m_dishes[3]. Using the grid row on m_dishes directly
            // would pick the wrong dish as soon as a filter is active.
            m_shownDishes << i;
            shown << d;
        }
    }
    fillDishGrid(gridDishes, shown);
}

bool TFrmBaseSelChuPin::billManChosen()
{
    if (m_options.isBillMan || cbBillMan->currentData().toLongLong() != 0)
        return true;
    showId(QStringLiteral("1089"));
    return false;
}

// Adds one dish after a chain of checks, and returns true only when a line was added. The order
// list is first changed by addDish near the end, so each earlier return leaves the order as it
// was.
bool TFrmBaseSelChuPin::addDishByCode(const QString &code)
{
    if (code.isEmpty() || !billManChosen())
        return false;
    // Sold-out state and limits are checked against the database at the moment of adding, not from
    // the loaded list, which may be older. A reservation skips this check.
    if (!ReservationMode) {
        QString error;
        switch (OrderEntry::availability(m_db, code, &error)) {
        case OrderEntry::Availability::SoldOut:
            showId(QStringLiteral("1085"));
            return false;
        case OrderEntry::Availability::LimitReached:
            showId(QStringLiteral("1086"));
            return false;
        case OrderEntry::Availability::Failed:
            zq::core::Messenger::current().error(error);
            return false;
        case OrderEntry::Availability::Ok:
            break;
        }
    }
    // A dish already on the order is either confirmed by the user (MultChuPin on) or refused
    // (off). With the option on, answering no also ends the call.
    if (m_order.containsCode(code)) {
        if (m_options.MultChuPin) {
            if (showId(QStringLiteral("1093"), true).isEmpty())
                return false;
        } else {
            showId(QStringLiteral("1094"));
            return false;
        }
    }
    QString error;
    const auto dish = OrderEntry::findDish(m_db, code, &error);
    // No dish and no error text means that the code was simply not found; that case ends without a
    // message.
    if (!dish) {
        if (!error.isEmpty())
            zq::core::Messenger::current().error(error);
        return false;
    }
    QString unit = dish->Unit1;
    Money listPrice = dish->UPrice1;
    // A second unit is the sign that there is a choice to make. With only Unit1 filled, its name
    // and price are used and no dialog appears.
    if (!dish->Unit2.isEmpty()) {
        QPointer<TFrmSelUnit> picker = new TFrmSelUnit(this);
        picker->setUnits({dish->Unit1, dish->Unit2, dish->Unit3},
                         {dish->UPrice1.toPlainString(), dish->UPrice2.toPlainString(),
                          dish->UPrice3.toPlainString()});
        picker->exec();
        if (!picker)
            return false;
        unit = picker->ChosenUnit;
        // The price is sought in three steps: the dish's own price for the chosen unit, then the
        // price text the picker returned, and last the first unit's price that listPrice already
        // holds.
        listPrice = dish->priceOfUnit(unit).value_or(Money::parse(picker->ChosenPrice).value_or(listPrice));
        delete picker;
    }
    // The special price is looked up for the chosen unit, with the list price as input. Both go to
    // addDish, so the line is given its list price as well as the price charged.
    const Money price = OrderEntry::dailySpecialPrice(m_db, m_clock.now(), dish->C_ID, unit, listPrice);
    const int row = m_order.addDish(*dish, unit, listPrice, price);
    // The chosen bill man is entered as the employee of the new line; cbEmployee can still change
    // it later.
    if (!m_options.isBillMan && cbBillMan->currentData().toLongLong()) {
        m_order.lines[row].tcEAut_ID = cbBillMan->currentData().toLongLong();
        m_order.lines[row].TCEName = cbBillMan->currentText();
    }
    refreshOrder(row);
    return true;
}

// Adds whatever is current on the visible page. Each branch checks the row against its list, since
// currentRow is -1 in an empty grid. After a dish from the main list the focus returns to the
// filter, ready for the next search.
void TFrmBaseSelChuPin::addCurrent()
{
    QWidget *page = PageDishes->currentWidget();
    if (page == gridRecommended) {
        const int r = gridRecommended->currentRow();
        if (r >= 0 && r < m_recommended.size())
            addDishByCode(m_recommended.at(r).C_ID);
    } else if (page == gridSpecials) {
        const int r = gridSpecials->currentRow();
        if (r >= 0 && r < m_specials.size())
            addDishByCode(m_specials.at(r).C_ID);
    } else if (page == gridSetMeals->parentWidget()) {
        addSetMeal();
    } else {
        const int r = gridDishes->currentRow();
        if (r >= 0 && r < m_shownDishes.size())
            addDishByCode(m_dishes.at(m_shownDishes.at(r)).C_ID);
        edtFilter->setFocus();
    }
}

// Starts the composition afresh for the current meal: entries chosen for the previous one are
// dropped, even if no meal is current now.
void TFrmBaseSelChuPin::setMealChanged()
{
    const int r = gridSetMeals->currentRow();
    // Removing and adding tabs moves the current index, and each move would call refreshChoices
    // with a query on half-built tabs. With the signals blocked, one explicit refresh at the end
    // is enough.
    const QSignalBlocker block(TabZones);
    while (TabZones->count())
        TabZones->removeTab(0);
    m_composer.chosen.clear();
    if (r >= 0 && r < m_setMeals.size()) {
        TabZones->addTab(QStringLiteral("全部"));
        for (const QString &z : OrderEntry::setMealZones(m_db, m_setMeals.at(r).Aut_ID))
            TabZones->addTab(z);
        TabZones->setCurrentIndex(0);
        // The composer gets the items of the whole meal, whatever the zone. This has to come
        // before refreshChoices, which asks the composer what is still on offer.
        m_composer.start(OrderEntry::setMealItems(m_db, m_setMeals.at(r).Aut_ID));
    }
    refreshChoices();
    refreshChosen();
}

void TFrmBaseSelChuPin::refreshChoices()
{
    const int r = gridSetMeals->currentRow();
    m_choices.clear();
    if (r >= 0 && r < m_setMeals.size()) {
        // Tab 0 is the "all" tab, so only an index above 0 passes a zone name. The test is on the
        // position, not on the caption.
        const QString zone = TabZones->currentIndex() > 0 ? TabZones->tabText(TabZones->currentIndex()) : QString();
        m_choices = OrderEntry::setMealItems(m_db, m_setMeals.at(r).Aut_ID, zone);
    }
    const QList<SetMealItem> offered = m_composer.offered(m_choices);
    gridChoices->setRowCount(int(offered.size()));
    QStringList names;
    for (int i = 0; i < offered.size(); ++i) {
        names << offered.at(i).C_Name;
        gridChoices->setItem(i, 0, nameCell(offered.at(i).C_Name));
        gridChoices->setItem(i, 1, cell(offered.at(i).Unit));
    }
    fitNameColumn(gridChoices, 0, names);
    if (!offered.isEmpty())
        gridChoices->setCurrentCell(0, 0);
}

void TFrmBaseSelChuPin::refreshChosen()
{
    // Guards the itemChanged handler, since each setItem below emits that signal.
    m_refreshing = true;
    gridChosen->setRowCount(int(m_composer.chosen.size()));
    QStringList names;
    for (int i = 0; i < m_composer.chosen.size(); ++i) {
        const SetMealItem &e = m_composer.chosen.at(i);
        names << e.C_Name;
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem *it = c == 1 ? nameCell(e.C_Name)
                                          : cell(c == 0 ? (e.isSel ? QStringLiteral("√") : QString()) : e.Unit);
            // Columns 0 to 2 lose the editable flag; the quantity in column 3 keeps it. Typing on
            // a row can therefore change only the amount.
            it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            gridChosen->setItem(i, c, it);
        }
        gridChosen->setItem(i, 3, cell(e.Amount.toPlainString(), true));
    }
    fitNameColumn(gridChosen, 1, names);
    lblChosenSum->setText(QStringLiteral("总量：%1").arg(m_composer.sum().toPlainString()));
    m_refreshing = false;
}

// Adds the current set meal with the composed entries. If the order list refuses the composition,
// message 1073 appears and the choices stay in place for correction.
bool TFrmBaseSelChuPin::addSetMeal()
{
    const int r = gridSetMeals->currentRow();
    if (r < 0 || r >= m_setMeals.size())
        return false;
    if (!m_order.addSetMeal(m_setMeals.at(r), m_composer.chosen)) {
        showId(QStringLiteral("1073"));
        return false;
    }
    // Selects the meal's head line, counting on one head followed by one line per chosen entry at
    // the end of the list. With 3 lines before and 4 entries chosen there are 8 lines now, and 8 -
    // 4 - 1 = 3 is the head's row.
    refreshOrder(int(m_order.lines.size() - m_composer.chosen.size() - 1));
    return true;
}

// Gives the row as an index into m_order.lines, or -1. The upper bound matters while m_order has
// already shrunk and the grid still shows the old rows; callers then see "no line" rather than an
// index past the end.
int TFrmBaseSelChuPin::currentLine() const
{
    const int r = gridOrder->currentIndex().row();
    return r >= 0 && r < m_order.lines.size() ? r : -1;
}

void TFrmBaseSelChuPin::setCurrentLine(int row)
{
    gridOrder->setCurrentIndex(OrderModel->index(row, kOrderNameColumn));
    // Called directly, because setting an index that is already current emits no signal and the
    // editors would keep their old content.
    refreshEditors();
}

// Rebuilds the grid from m_order and then the editors. A negative argument means "stay on the
// current line"; any other is the row to select.
void TFrmBaseSelChuPin::refreshOrder(int current)
{
    m_refreshing = true;
    // Has to be read before the row count changes, because shrinking the model can move the view's
    // current index.
    if (current < 0)
        current = currentLine();
    OrderModel->setRowCount(int(m_order.lines.size()));
    const QColor silver(192, 192, 192);
    const QColor headText(91, 91, 91);
    QStringList names;
    for (int r = 0; r < m_order.lines.size(); ++r) {
        const OrderLine &l = m_order.lines.at(r);
        // The texts follow the order of kOrderFields; the column number c ties the two together.
        const QStringList texts{l.C_ID,
                                l.C_Name,
                                l.Unit,
                                l.Amount.toPlainString(),
                                l.SPrice.toString(2),
                                l.Total.toString(2),
                                l.JGWay,
                                l.TypeName};
        names << l.C_Name;
        for (int c = 0; c < texts.size(); ++c) {
            auto *it = new QStandardItem(texts.at(c));
            it->setEditable(false);
            if (c >= 3 && c <= 5)
                it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == kOrderNameColumn)
                it->setToolTip(l.C_Name);
            // Lines that belong to a set meal get a silver background, and its head line gets grey
            // text. The background therefore marks the lines whose unit and quantity are locked in
            // refreshEditors.
            if (l.isMember())
                it->setBackground(silver);
            else if (l.isHead())
                it->setForeground(headText);
            OrderModel->setItem(r, c, it);
        }
    }
    fitNameColumn(gridOrder, kOrderNameColumn, names);
    // After a removal the wanted row may lie past the end: with 4 lines left, row 5 becomes row 3.
    // With no lines left it becomes -1 and nothing is selected.
    if (current >= m_order.lines.size())
        current = int(m_order.lines.size()) - 1;
    if (current >= 0)
        gridOrder->setCurrentIndex(OrderModel->index(current, kOrderNameColumn));
    // Lowered before refreshEditors, which raises the flag and lowers it again by itself. Calling
    // that method inside a guarded stretch would end the guard too early.
    m_refreshing = false;
    refreshEditors();
}

// Loads the editors from the current line and decides which of them are open. The enabled states
// set here also steer other code: priceEdited skips a closed price editor, and lineEditorEnter
// jumps over closed fields.
void TFrmBaseSelChuPin::refreshEditors()
{
    m_refreshing = true;
    const int r = currentLine();
    const bool has = r >= 0;
    const OrderLine l = has ? m_order.lines.at(r) : OrderLine();
    edtCode->setText(has ? l.C_ID : QString());
    edtName->setText(has ? l.C_Name : QString());
    if (has && !l.isHead()) {
        cbUnit->clear();
        // The units come from the dish record, since the line carries only the one in use. If the
        // dish cannot be found, the list stays empty.
        if (const auto d = OrderEntry::findDishById(m_db, l.B_ChuPinAut_ID))
            cbUnit->addItems(d->units());
    }
    if (!has)
        cbUnit->clear();
    cbUnit->setCurrentText(has ? l.Unit : QString());
    cbUnit->setEnabled(has && !l.isMember() && !l.isHead());
    edtAmount->setText(has ? l.Amount.toPlainString() : QString());
    edtAmount->setEnabled(has && !l.isMember());
    edtPrice->setText(has ? l.SPrice.toPlainString() : QString());
    // A price can be typed only on an ordinary dish line whose isPrice flag allows it; set meal
    // lines are closed to it.
    edtPrice->setEnabled(has && l.isPrice && l.role == LineRole::Dish);
    edtWays->setText(has ? l.JGWay : QString());
    const int emp = cbEmployee->findData(l.tcEAut_ID);
    // findData gives -1 for an employee who is not in the list. That case, like an unset employee,
    // shows the blank entry at index 0.
    cbEmployee->setCurrentIndex(has && emp > 0 ? emp : 0);
    m_refreshing = false;
}

// Changing the unit reprices the line: the dish's list price for that unit is found first, then
// the special price in force now. Set meal lines are left alone.
void TFrmBaseSelChuPin::unitChosen()
{
    const int r = currentLine();
    if (r < 0 || m_order.lines.at(r).isMember() || m_order.lines.at(r).isHead())
        return;
    const auto dish = OrderEntry::findDishById(m_db, m_order.lines.at(r).B_ChuPinAut_ID);
    if (!dish)
        return;
    const QString unit = cbUnit->currentText();
    const auto list = dish->priceOfUnit(unit);
    if (!list)
        return;   // a name none of the units carries leaves the prices
    const Money price = OrderEntry::dailySpecialPrice(m_db, m_clock.now(), dish->C_ID, unit, *list);
    m_order.setUnit(r, unit, *list, price);
    refreshOrder(r);
}

// Shows the message that goes with a failed quantity check, so typing, the guest button and the
// banquet commands use the same wording.
void TFrmBaseSelChuPin::refused(QuantityCheck check)
{
    switch (check) {
    case QuantityCheck::NotANumber:
        showId(QStringLiteral("1353"));
        break;
    case QuantityCheck::NotPositive:
        showId(QStringLiteral("1351"));
        break;
    case QuantityCheck::TooLarge:
        showId(QStringLiteral("1352"));
        break;
    case QuantityCheck::Ok:
        break;
    }
}

// Posts the typed quantity to the current line. True means that nothing stands in the way,
// including "no line" and "no change"; false means the value was refused, which stops save and
// keeps Enter from moving on.
bool TFrmBaseSelChuPin::amountEdited()
{
    const int r = currentLine();
    if (m_refreshing || r < 0 || m_order.lines.at(r).isMember())
        return true;
    const Money before = m_order.lines.at(r).Amount;
    // Leaving the editor without a change ends here, so merely tabbing through does not rebuild
    // the grid.
    if (edtAmount->text().trimmed() == before.toPlainString())
        return true;
    Money v;
    QuantityCheck check = parseQuantity(edtAmount->text(), &v);
    // Two stages: the text must first be a valid quantity, then the order list judges whether that
    // value suits this line.
    if (check == QuantityCheck::Ok)
        check = m_order.checkAmount(r, v);
    if (check != QuantityCheck::Ok) {
        // The line keeps its quantity; the editor shows it again before the
        // message takes the focus (which ends the editing once more).
        edtAmount->setText(before.toPlainString());
        refused(check);
        return false;
    }
    // Compares values, not texts: "2.0" typed over "2" differs as text but is the same quantity,
    // so the line is not touched.
    if (v == before)
        return true;
    m_order.setAmount(r, v);
    refreshOrder(r);
    return true;
}

// Works like amountEdited, with the same meaning of the result. A closed editor counts as fine, so
// a line with a fixed price does not block save.
bool TFrmBaseSelChuPin::priceEdited()
{
    const int r = currentLine();
    if (m_refreshing || r < 0 || !edtPrice->isEnabled())
        return true;
    const Money before = m_order.lines.at(r).SPrice;
    if (edtPrice->text().trimmed() == before.toPlainString())
        return true;
    const auto v = Money::parse(edtPrice->text().trimmed());
    // Zero is a permitted price; only a negative or unreadable one is refused. The old text goes
    // back before the message, because the message takes the focus and so ends the editing again.
    if (!v || v->sign() < 0) {
        edtPrice->setText(before.toPlainString());
        zq::core::Messenger::current().info(QStringLiteral("请输入正确的价格！"));
        return false;
    }
    if (!m_order.priceFits(r, *v)) {
        edtPrice->setText(before.toPlainString());
        showId(QStringLiteral("1352"));
        return false;
    }
    if (*v == before)
        return true;
    m_order.setPrice(r, *v);
    refreshOrder(r);
    return true;
}

// Free text needs no check, hence no result. The comparison avoids a rebuild when the text is
// unchanged, which matters because save calls this each time.
void TFrmBaseSelChuPin::waysTyped()
{
    const int r = currentLine();
    if (m_refreshing || r < 0 || edtWays->text() == m_order.lines.at(r).JGWay)
        return;
    m_order.lines[r].JGWay = edtWays->text();
    refreshOrder(r);
}

void TFrmBaseSelChuPin::openWays()
{
    const int r = currentLine();
    if (r < 0)
        return;
    // The memo window gets the dish and the line's type as its starting point. QPointer covers the
    // case that it is destroyed together with this window while exec runs.
    QPointer<TFrmBaseMMemo> memo = new TFrmBaseMMemo(m_db, this);
    memo->DishAutId = QString::number(m_order.lines.at(r).B_ChuPinAut_ID);
    memo->Kind = m_order.lines.at(r).TypeName;
    memo->exec();
    if (!memo)
        return;
    if (memo->Accepted) {
        // Text, kind and surcharge are handed over in one call, before the memo window that holds
        // them is deleted. If it was not accepted, the line keeps what it had.
        m_order.applyWays(r, memo->Kind, memo->Edit1->text(), memo->Surcharge);
        refreshOrder(r);
    }
    delete memo;
}

void TFrmBaseSelChuPin::employeeChosen(QComboBox *box)
{
    const int r = currentLine();
    // The blank entry is ignored, so choosing it does not clear the employee already on the line.
    if (m_refreshing || r < 0 || box->currentData().toLongLong() == 0)
        return;
    if (box == cbEmployee)
        m_order.lines[r].tcEAut_ID = box->currentData().toLongLong();
    m_order.lines[r].TCEName = box->currentText();
}

void TFrmBaseSelChuPin::pickEmployee()
{
    const int r = currentLine();
    if (r < 0)
        return;
    if (!pickWaiter) {
        zq::core::Messenger::current().info(QStringLiteral("员工选择窗口暂不可用"));
        return;
    }
    const auto picked = pickWaiter(this);
    if (!picked)
        return;
    // Id and name are set together from the same pick, and refreshOrder then brings cbEmployee
    // into line.
    m_order.lines[r].tcEAut_ID = picked->first;
    m_order.lines[r].TCEName = picked->second;
    refreshOrder(r);
}

// Sets the quantity to the bill's guest count: with 6 guests the line becomes 6. The number passes
// the same checkAmount as a typed one, so a count that does not suit the line is refused and its
// quantity stays.
void TFrmBaseSelChuPin::byGuests()
{
    const int r = currentLine();
    if (r < 0 || m_order.lines.at(r).isMember())
        return;
    const Money guests = Money::fromInt(sbtNumTag);
    if (const QuantityCheck check = m_order.checkAmount(r, guests); check != QuantityCheck::Ok) {
        refused(check);
        return;
    }
    m_order.setAmount(r, guests);
    refreshOrder(r);
}

void TFrmBaseSelChuPin::banquetCount()
{
    // A reservation has the number of tables in Tag; otherwise it is counted in the database for
    // this bill.
    const int n = ReservationMode ? Tag : OrderEntry::banquetTableCount(m_db, BillNo);
    // Tested for the order as a whole before anything is multiplied, so a refused count leaves no
    // line changed.
    if (!m_order.banquetFits(n)) {
        refused(QuantityCheck::TooLarge);
        return;
    }
    m_order.multiplyForBanquet(n);
    refreshOrder();
}

void TFrmBaseSelChuPin::singleBanquet()
{
    const int r = currentLine();
    if (r < 0)
        return;
    if (!pickBanquetTables) {
        zq::core::Messenger::current().info(QStringLiteral("宴席台号选择窗口暂不可用"));
        return;
    }
    // No value means the choice was cancelled, which ends quietly. An empty list is a real answer
    // and is refused with a message.
    const auto tables = pickBanquetTables(this, BillNo);
    if (!tables)
        return;
    // The quantity becomes the number of tables ticked; none would make it 0.
    if (tables->isEmpty()) {
        refused(QuantityCheck::NotPositive);
        return;
    }
    m_order.setBanquetTables(r, *tables);
    refreshOrder(r);
}

void TFrmBaseSelChuPin::deleteLine()
{
    const int r = currentLine();
    // The order list decides what may be removed. A refusal for a set meal member shows message
    // 1143 and leaves grid and order as they are.
    if (m_order.remove(r) == OrderList::RemoveResult::MemberRefused) {
        showId(QStringLiteral("1143"));
        return;
    }
    // Keeps the selection near the removed line. Removing row 3 of 4 leaves 3 lines, so min(3, 2)
    // selects row 2; removing row 1 selects the line that moved up. After the last line it is -1.
    refreshOrder(qMin(r, int(m_order.lines.size()) - 1));
}

// Returns true only when the dialog has been accepted. Each false leaves the window open with its
// lines, so the user can correct and try again.
bool TFrmBaseSelChuPin::save()
{
    if (m_order.lines.isEmpty())
        return false;
    // Post what is being typed into the current line first; a refused value stops the save.
    if (!amountEdited() || !priceEdited())
        return false;
    waysTyped();
    // For a reservation nothing is written here: the lines stay in m_order, and Saved tells the
    // caller that they were confirmed.
    if (ReservationMode) {
        Saved = true;
        accept();
        return true;
    }
    const SaveResult r = OrderEntry::saveOrder(m_db, m_clock, m_options, m_operator, {BillAutId, BillNo},
                                               m_order.lines, m_options.isCFPrint);
    if (!r.ok) {
        // A refusal is an expected answer and is shown as information. Any other failure is an
        // error, shown with its technical text on a second line.
        if (r.refused)
            zq::core::Messenger::current().info(r.message);
        else
            zq::core::Messenger::current().error(r.message + QLatin1Char('\n') + r.error);
        return false;
    }
    // At this point the order is stored. Trouble with the later steps is reported, but it must not
    // return false, or the user would save the same lines again.
    if (!r.recalcError.isEmpty())
        zq::core::Messenger::current().error(r.recalcError);
    if (!r.releaseError.isEmpty())
        zq::core::Messenger::current().error(r.releaseError);
    Saved = true;
    accept();
    return true;
}

// Enter posts the value first and then moves to the next open field. After a refused quantity or
// price the focus stays, so the value can be typed again.
void TFrmBaseSelChuPin::lineEditorEnter(QWidget *editor)
{
    if (editor == edtWays)
        waysTyped();
    else if (editor == edtAmount && !amountEdited())
        return;
    else if (editor == edtPrice && !priceEdited())
        return;
    const QList<QWidget *> sequence{cbUnit, edtWays, edtAmount, edtPrice, cbEmployee};
    // Closed fields are skipped: if edtAmount and edtPrice are disabled, Enter in edtWays goes
    // straight to cbEmployee. The list must follow the order in which the fields are to be filled.
    for (int i = int(sequence.indexOf(editor)) + 1; i < sequence.size(); ++i) {
        if (sequence.at(i)->isEnabled()) {
            sequence.at(i)->setFocus();
            return;
        }
    }
    // After the responsible employee: on to the next dish.
    edtFilter->setFocus();
}

bool TFrmBaseSelChuPin::eventFilter(QObject *o, QEvent *e)
{
    // Returning false lets the group box handle the double click as well.
    if (o == GroupOrder && e->type() == QEvent::MouseButtonDblClick) {
        columnDialog();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return TFrmBase::eventFilter(o, e);
    const int key = static_cast<QKeyEvent *>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter is consumed here. Passed on, it could reach the dialog, where Qt uses it to press the
    // default button.
    if (enter && (o == cbUnit || o == edtWays || o == edtAmount || o == edtPrice || o == cbEmployee)) {
        lineEditorEnter(static_cast<QWidget *>(o));
        return true;
    }
    if (o == edtFilter) {
        if (enter) {
            gridDishes->setFocus();
            return true;
        }
        // Escape only clears the filter. Left to QDialog, it would reject the window and the order
        // would be gone.
        if (key == Qt::Key_Escape) {
            edtFilter->clear();
            return true;
        }
        if (key == Qt::Key_Down) {
            gridDishes->setFocus();
            return true;
        }
        // Other keys go on to the line edit untouched; without this the text could not be typed.
        return false;
    }
    if (o == gridDishes || o == gridSetMeals) {
        if (enter) {
            const int r = gridDishes->currentRow();
            if (r >= 0 && r < m_shownDishes.size())
                addDishByCode(m_dishes.at(m_shownDishes.at(r)).C_ID);
            if (o == gridDishes)
                edtFilter->setFocus();
            return true;
        }
        // Escape steps back from the list to the filter instead of closing the window, so a second
        // Escape clears the text.
        if (key == Qt::Key_Escape) {
            edtFilter->setFocus();
            return true;
        }
    }
    // Each of these grids is a tab page itself, so the one with the focus is the current page and
    // addCurrent picks from the right list.
    if ((o == gridRecommended || o == gridSpecials) && enter) {
        addCurrent();
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

#include "moc_FrmBaseSelChuPin.cpp"
