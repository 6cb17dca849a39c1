// The reservation board: table cells for a window of time under type tabs, the
// reservations and dishes of that window, and the commands on them. The reads
// are ReservationBoard's; this file only shows them and passes commands on.
#include "FrmBaseRoom.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmMain.h"
#include "GridLayouts.h"
#include "GridLook.h"
#include "InputDialogs.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "ReservationSweep.h"
#include "TableMap.h"
#include "TableMapLook.h"

#include <QAction>
#include <QColorDialog>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

// Opens the reservation form for a reservation number. newReservation passes an empty number, the
// other callers a number from a cell or a list row. The second argument is the board's RightsMask.
// Callers test the hook before the call, so a test or the program may also clear it.
std::function<void(QWidget *, const QString &, int)> TFrmBaseRoom::openReservation =
    [](QWidget *parent, const QString &cno, int mask) { InputDialogs::OpenReservationForm(cno, mask, parent); };
// Starts empty. While it stays so, cancelCommand ends in the "not available" notice after the
// confirmation. When it is set, cancelCommand ignores the returned bool and reloads the board
// either way, so the screen shows what the database holds.
std::function<bool(QWidget *, qint64)> TFrmBaseRoom::cancelReservation;
std::function<void(QWidget *, int)> TFrmBaseRoom::openDepositRefunds;
std::function<void(QWidget *, int)> TFrmBaseRoom::openPrintDesigner;
std::function<void(QWidget *, int)> TFrmBaseRoom::printWithDefaultTemplate;
std::function<QString(QWidget *, const QString &)> TFrmBaseRoom::inputText;
// A cancelled QColorDialog gives back an invalid colour, and legendDoubleClicked takes that as
// "leave everything as it is". A replacement has to keep to this convention.
std::function<QColor(QWidget *, const QColor &)> TFrmBaseRoom::chooseColour = [](QWidget *parent,
                                                                                  const QColor &initial) {
    return QColorDialog::getColor(initial, parent);
};
std::function<void(QWidget *, int)> TFrmBaseRoom::showAnomalies = [](QWidget *parent, int page) {
    InputDialogs::ShowAnomalyWindow(page, parent);
};
// These two hooks are static and shared by all boards. The module factory fills them when a board
// is opened with the main frame as its owner; with another owner they keep their earlier value, so
// each use tests them first.
std::function<void(bool)> TFrmBaseRoom::showNavPanel;
std::function<void()> TFrmBaseRoom::restoreNavPanel;

namespace {

// The board that refreshIfOpen and current() reach. The constructor sets it, done() and the
// destructor clear it, and both compare it with this first so that closing an older board does not
// unregister a newer one.
QPointer<TFrmBaseRoom> g_board;

// Holds a cell's position in m_cells. Filler items at the end of the last row carry no value here,
// and the delegate paints those as plain white.
constexpr int CellIndexRole = Qt::UserRole + 1;
// Legend panels on screen: P5 "已过期" comes last.
constexpr int kPanelOrder[] = {1, 2, 3, 4, 6, 7, 5};

// The field name goes to the grid's setFieldName. The title is a UTF-8 literal and has to be read
// with fromUtf8; QLatin1String is enough for the field.
struct Column {
    const char *field;
    const char *title;
};
// The order here must match the texts list in fillOrders, which fills a row by position: the
// seventh entry, DDate, gets the arrival time, and the eleventh, Status, gets statusText. Adding
// or moving a column means changing both places.
const Column kOrderColumns[] = {
    {"CNo", "流水号"},   {"CType", "预订类型"}, {"CName", "预定人"}, {"Tel", "联系电话"}, {"MNum", "人数"},
    {"RNum", "台数"},    {"DDate", "到达时间"}, {"Rooms", "房台"},   {"E_Name", "营销员"}, {"DPay", "订金"},
    {"Status", "状态"},  {"Remark", "备注"},    {"C_ID", "手工单号"}, {"ODate", "开单时间"},
};
// Same rule as for the orders: fillMenu appends code, name, unit, way and quantity in exactly this
// order.
const Column kMenuColumns[] = {
    {"C_ID", "编号"}, {"C_Name", "出品名称"}, {"Unit", "单位"}, {"JGWay", "品注"}, {"IAmount", "数量"},
};

// An invalid time gives an empty text, so a missing arrival or entry time leaves its list column
// or label blank.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// The finished flag wins over the status, so a row with status 1 that is finished reads as
// finished. Status 0 is unarranged, 1 arranged, and whatever else is stored counts as void.
QString statusText(const BoardReservation &r)
{
    if (r.finished)
        return QStringLiteral("完成");
    switch (r.status) {
    case 0: return QStringLiteral("未安排");
    case 1: return QStringLiteral("安排");
    default: return QStringLiteral("作废");
    }
}

// Tests the same cases in the same order as statusText, so text and colour of a row agree. Red,
// blue and green are the colours named in lblOrderLegend; black for finished rows is not mentioned
// there. Change the three together.
QColor statusColour(const BoardReservation &r)
{
    if (r.finished)
        return QColor(Qt::black);
    switch (r.status) {
    case 0: return QColor(Qt::red);
    case 1: return QColor(Qt::blue);
    default: return QColor(Qt::darkGreen);
    }
}

QLabel *infoLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// One board cell: the state's colour, its picture when wanted, the type name,
// the seats and the table code.
class BoardCellDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps no copy of the cells or colours. It asks the board during each paint,
    // which is why a viewport update is enough to show a changed legend colour. Its parent is the
    // grid, itself a child of the board, so the pointer does not outlive the board.
    BoardCellDelegate(const TFrmBaseRoom *board, bool showIcon, QObject *parent)
        : QStyledItemDelegate(parent), m_board(board), m_showIcon(showIcon)
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const QRect r = opt.rect;
        p->save();
        p->fillRect(r, QColor(Qt::white));
        const QVariant idx = index.data(CellIndexRole);
        // Besides filler items this catches an item whose index is past the end of a list that has
        // just become shorter: DrawBoard replaces m_cells before layoutGrid rebuilds the items,
        // and a paint may come between. The early return needs its own restore to match the save
        // above.
        if (!idx.isValid() || idx.toInt() >= m_board->cells().size()) {
            p->restore();
            return;
        }
        const BoardCell &c = m_board->cells().at(idx.toInt());
        const QRect b = r.adjusted(2, 2, -2, -2);
        p->setPen(QPen(QColor(80, 80, 80), 1));
        p->setBrush(m_board->stateColour(c.state));
        p->drawRoundedRect(b, 5, 5);
        // The selection is a second outline without a brush, drawn one pixel further in, so the
        // state colour underneath stays visible.
        if (opt.state & QStyle::State_Selected) {
            p->setPen(QPen(QColor(30, 30, 160), 3));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(b.adjusted(1, 1, -1, -1), 5, 5);
        }
        p->setPen(Qt::black);
        QFont small = p->font();
        small.setPointSize(7);
        if (m_showIcon) {
            // A plate with the state number stands in for the state picture.
            const QRect icon(r.left() + 2, r.top() + 40, 14, 14);
            p->setBrush(QColor(255, 255, 255, 200));
            p->drawEllipse(icon);
            p->setFont(small);
            p->drawText(icon, Qt::AlignCenter, QString::number(c.state));
        }
        small.setPointSize(9);
        p->setFont(small);
        p->drawText(QRect(r.left() + 10, r.top() + 20, r.width() - 12, 18), Qt::AlignLeft | Qt::AlignTop, c.typeName);
        // The text positions are fixed offsets from the cell's corner: code at the top, type name
        // 20 pixels down, seats 40 pixels down. The seats start at x 40 so that they clear the 14
        // pixel plate on the left of the same line. Cells much smaller than the default 70 by 60
        // would cut these texts off.
        p->drawText(QRect(r.left() + 40, r.top() + 40, r.width() - 42, 18), Qt::AlignLeft | Qt::AlignTop,
                    QStringLiteral("(%1)").arg(c.seats));
        QFont big = p->font();
        big.setPointSize(12);
        big.setBold(true);
        p->setFont(big);
        p->drawText(QRect(r.left() + 10, r.top(), r.width() - 12, 20), Qt::AlignLeft | Qt::AlignTop, c.code);
        p->restore();
    }

private:
    const TFrmBaseRoom *m_board;
    bool m_showIcon;
};

} // namespace

// Null before a board is made and again once it has been closed or destroyed, so callers have to
// test the result.
TFrmBaseRoom *TFrmBaseRoom::current()
{
    return g_board.data();
}

void TFrmBaseRoom::refreshIfOpen()
{
    if (g_board)
        g_board->RefreshTables();
}

TFrmBaseRoom::TFrmBaseRoom(Db &db, const Clock &clock, const Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options), m_board(db, clock), m_rooms(db, clock)
{
    setObjectName(QStringLiteral("FrmBaseRoom"));
    setWindowTitle(QStringLiteral("接待预订"));
    // A size of zero or less in the options falls back to 70 by 60. The width also decides how
    // many columns tableGridShape can fit, so it must be positive.
    m_buttonWidth = options.buttonWidth > 0 ? options.buttonWidth : 70;
    m_buttonHeight = options.buttonHeight > 0 ? options.buttonHeight : 60;
    m_showIcon = options.ShowIcon;
    // States are numbered from 1 and the vector from 0, hence the s - 1 used throughout. The
    // built-in colours go in first, so stateColour has valid entries before ApplyStateColours has
    // read the stored ones.
    m_colours.resize(BoardStateCount);
    for (int s = 1; s <= BoardStateCount; ++s)
        m_colours[s - 1] = tableStateLook(s).colour;
    // m_showIcon has to be set before this call, because buildUi hands it by value to the cell
    // delegate. The grid looks come after it, since GridOrder and GridMenu are created inside.
    buildUi();
    zq::widgets::applyGridLook(GridOrder, options);
    zq::widgets::applyGridLook(GridMenu, options);
    g_board = this;
}

TFrmBaseRoom::~TFrmBaseRoom()
{
    if (g_board == this)
        g_board = nullptr;
}

void TFrmBaseRoom::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // Window of time.
    gbWindow = new QGroupBox(QStringLiteral("时间日期范围"), this);
    gbWindow->setObjectName(QStringLiteral("gbWindow"));
    auto *wl = new QHBoxLayout(gbWindow);
    rbToday = new QRadioButton(QStringLiteral("今天"), gbWindow);
    rbToday->setObjectName(QStringLiteral("rbToday"));
    rbTomorrow = new QRadioButton(QStringLiteral("明天"), gbWindow);
    rbTomorrow->setObjectName(QStringLiteral("rbTomorrow"));
    rbAfter = new QRadioButton(QStringLiteral("后天"), gbWindow);
    rbAfter->setObjectName(QStringLiteral("rbAfter"));
    rbDate = new QRadioButton(QStringLiteral("日期"), gbWindow);
    rbDate->setObjectName(QStringLiteral("rbDate"));
    dtDate = new QDateEdit(gbWindow);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setCalendarPopup(true);
    dtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    tmFrom = new QTimeEdit(QTime(0, 0), gbWindow);
    tmFrom->setObjectName(QStringLiteral("tmFrom"));
    tmFrom->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    tmTo = new QTimeEdit(QTime(23, 59), gbWindow);
    tmTo->setObjectName(QStringLiteral("tmTo"));
    tmTo->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnMeal = makeButton(gbWindow, QStringLiteral("btnMeal"), QStringLiteral("饭市类别"));
    mnuMeal = new QMenu(btnMeal);
    mnuMeal->setObjectName(QStringLiteral("mnuMeal"));
    // Each menu action captures its position in the list, not the times. setMeal fetches the list
    // again and checks the position, so both calls of mealPeriods must give the same order.
    const QList<MealPeriod> meals = mealPeriods();
    for (int i = 0; i < meals.size(); ++i)
        connect(mnuMeal->addAction(meals[i].caption), &QAction::triggered, this, [this, i] { setMeal(i); });
    btnMeal->setMenu(mnuMeal);
    btnRefresh = makeButton(gbWindow, QStringLiteral("btnRefresh"), QStringLiteral("刷新过滤"));
    for (QWidget *w : std::initializer_list<QWidget *>{rbToday, rbTomorrow, rbAfter, rbDate, dtDate})
        wl->addWidget(w);
    wl->addWidget(new QLabel(QStringLiteral("时间"), gbWindow));
    wl->addWidget(tmFrom);
    wl->addWidget(new QLabel(QStringLiteral("到"), gbWindow));
    wl->addWidget(tmTo);
    wl->addWidget(btnMeal);
    wl->addWidget(btnRefresh);
    wl->addStretch(1);
    root->addWidget(gbWindow);

    auto *middle = new QHBoxLayout;
    root->addLayout(middle, 1);

    // Left: the selected table and its reservation.
    gbRoom = new QGroupBox(QStringLiteral("房台信息"), this);
    gbRoom->setObjectName(QStringLiteral("gbRoom"));
    gbRoom->setFixedWidth(200);
    auto *lv = new QVBoxLayout(gbRoom);
    auto *form = new QGridLayout;
    // Pairs each caption with the address of the label member to fill, so one loop both builds the
    // form and sets the members. infoNames runs parallel to it and is indexed by the same row
    // counter, so an entry added to one must be added to the other at the same place.
    const std::pair<const char *, QLabel **> infos[] = {
        {"房台号", &lblRID},   {"房台名称", &lblTZContent}, {"用餐人数", &lblMNum},
        {"房台类别", &lblTName}, {"消费方式", &lblXWay},    {"消费类型", &lblXType},
        {"茶位费", &lblPerMoney}, {"最低消费", &lblZDXF},   {"服务费%", &lblFWL}};
    const char *infoNames[] = {"lblRID", "lblTZContent", "lblMNum", "lblTName", "lblXWay",
                               "lblXType", "lblPerMoney", "lblZDXF", "lblFWL"};
    int row = 0;
    for (const auto &[caption, target] : infos) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), gbRoom), row, 0);
        *target = infoLabel(gbRoom, infoNames[row]);
        form->addWidget(*target, row, 1);
        ++row;
    }
    lv->addLayout(form);
    gbOrder = new QGroupBox(QStringLiteral("预订信息"), gbRoom);
    gbOrder->setObjectName(QStringLiteral("gbOrder"));
    auto *og = new QGridLayout(gbOrder);
    const std::pair<const char *, QLabel **> orders[] = {
        {"预定人", &lblCName}, {"联系电话", &lblTel}, {"到达时间", &lblDDate}};
    const char *orderNames[] = {"lblCName", "lblTel", "lblDDate"};
    row = 0;
    for (const auto &[caption, target] : orders) {
        og->addWidget(new QLabel(QString::fromUtf8(caption), gbOrder), row, 0);
        *target = infoLabel(gbOrder, orderNames[row]);
        og->addWidget(*target, row, 1);
        ++row;
    }
    // Stays hidden until showCellInfo finds a loaded reservation for the selected cell.
    gbOrder->hide();
    lv->addWidget(gbOrder);
    lv->addStretch(1);
    middle->addWidget(gbRoom);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    middle->addWidget(PageControl1, 1);

    TabNav = new QWidget;
    TabNav->setObjectName(QStringLiteral("TabNav"));
    auto *t1 = new QVBoxLayout(TabNav);
    t1->setContentsMargins(2, 2, 2, 2);
    TabSet1 = new QTabBar(TabNav);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setExpanding(false);
    t1->addWidget(TabSet1);
    StringGrid1 = new QTableWidget(TabNav);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setShowGrid(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setItemDelegate(new BoardCellDelegate(this, m_showIcon, StringGrid1));
    t1->addWidget(StringGrid1, 1);
    PageControl1->addTab(TabNav, QStringLiteral("【预订导航】"));

    buildListPages();

    // Bottom bar: commands and the legend.
    auto *bottom = new QHBoxLayout;
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnNew = makeButton(this, QStringLiteral("btnNew"), QStringLiteral("预订定台"));
    btnRefund = makeButton(this, QStringLiteral("btnRefund"), QStringLiteral("订金退订"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {btnHelp, btnNew, btnRefund}) {
        b->setMinimumHeight(38);
        bottom->addWidget(b);
    }
    // The vector is indexed by state, not by place on screen. P5 is added to the bar last but is
    // stored in legend[4], so paintLegend can count through the states without knowing
    // kPanelOrder.
    legend.resize(BoardStateCount);
    for (int s : kPanelOrder) {
        auto *p = new QLabel(this);
        p->setObjectName(QStringLiteral("P%1").arg(s));
        // eventFilter recognises a legend panel by this property and takes the state number from
        // it, so other labels with the same filter must not carry it.
        p->setProperty("state", s);
        p->setAlignment(Qt::AlignCenter);
        p->setMinimumSize(64, 38);
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setAutoFillBackground(true);
        p->installEventFilter(this);
        legend[s - 1] = p;
        bottom->addWidget(p);
    }
    bottom->addStretch(1);
    btnClose->setMinimumHeight(38);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);

    // The radio buttons use clicked, which setChecked does not emit, so setDayOffset can tick a
    // button without starting itself again. Picking a day changes the date editor and does not
    // reload; the refresh button does that.
    connect(rbToday, &QRadioButton::clicked, this, [this] { setDayOffset(0); });
    connect(rbTomorrow, &QRadioButton::clicked, this, [this] { setDayOffset(1); });
    connect(rbAfter, &QRadioButton::clicked, this, [this] { setDayOffset(2); });
    connect(rbDate, &QRadioButton::clicked, this, [this] { dtDate->setFocus(); });
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmBaseRoom::LoadBoard);
    // cellPressed also reports a press on the cell that is already current, and currentCellChanged
    // covers the arrow keys. A press on a new cell may run selectCell twice, which gives the same
    // result. The m_drawing test keeps out the changes layoutGrid causes while it clears and
    // refills the grid.
    connect(StringGrid1, &QTableWidget::cellPressed, this, [this](int r, int c) { selectCell(r, c); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { if (!m_drawing && r >= 0 && c >= 0) selectCell(r, c); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, &TFrmBaseRoom::cellDoubleClicked);
    // tabBarClicked comes from the mouse alone, so filling the tabs in LoadTypeTabs does not
    // trigger a redraw. It reports -1 for a click beside the tabs.
    connect(TabSet1, &QTabBar::tabBarClicked, this, [this](int i) { if (i >= 0) typeTabClicked(i); });
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnNew, &QPushButton::clicked, this, &TFrmBaseRoom::newReservation);
    connect(btnRefund, &QPushButton::clicked, this, &TFrmBaseRoom::depositRefunds);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmBaseRoom::buildListPages()
{
    // Builds a grid together with its model and hands the model back through the last parameter.
    // The model belongs to the window, not to the page. Field names and titles are set by column
    // position, so cols must hold at least n entries.
    auto makeGrid = [this](QWidget *page, const char *gridName, const char *modelName, const Column *cols, int n,
                           zq::widgets::ItemTableModel **model) {
        auto *g = new zq::widgets::DataGrid(page);
        g->setObjectName(QLatin1String(gridName));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        *model = new zq::widgets::ItemTableModel(0, n, this);
        // Named models are the print templates' data sets.
        (*model)->setObjectName(QLatin1String(modelName));
        g->setModel(*model);
        for (int c = 0; c < n; ++c) {
            g->setFieldName(c, QLatin1String(cols[c].field));
            g->setColumnTitle(c, QString::fromUtf8(cols[c].title));
        }
        // Lets eventFilter catch Return and Enter on the grid.
        g->installEventFilter(this);
        return g;
    };
    auto printMenu = [this](QWidget *parent, const char *name, QMenu **menu, QAction **preview, QAction **print) {
        auto *b = makeButton(parent, QLatin1String(name), QStringLiteral("打印"));
        *menu = new QMenu(b);
        *preview = (*menu)->addAction(QStringLiteral("预览"));
        *print = (*menu)->addAction(QStringLiteral("打印"));
        b->setMenu(*menu);
        // The parameter named print hides the method of that name inside this lambda, so the call
        // has to go through this->.
        connect(*preview, &QAction::triggered, this, [this] { this->print(true); });
        connect(*print, &QAction::triggered, this, [this] { this->print(false); });
        return b;
    };

    // Reservations of the window.
    TabOrders = new QWidget;
    TabOrders->setObjectName(QStringLiteral("TabOrders"));
    auto *l2 = new QVBoxLayout(TabOrders);
    l2->setContentsMargins(2, 2, 2, 2);
    // The column count comes from std::size, so model and grid grow with the table of columns.
    GridOrder = makeGrid(TabOrders, "GridOrder", "QueryOrder", kOrderColumns, int(std::size(kOrderColumns)), &QueryOrder);
    l2->addWidget(GridOrder, 1);
    pnlOrderBar = new QWidget(TabOrders);
    pnlOrderBar->setObjectName(QStringLiteral("pnlOrderBar"));
    pnlOrderBar->installEventFilter(this);
    auto *bar = new QHBoxLayout(pnlOrderBar);
    bar->setContentsMargins(0, 0, 0, 0);
    lblOrderLegend = new QLabel(QStringLiteral("绿色作废；蓝色安排；红色未安排"), pnlOrderBar);
    lblOrderLegend->setObjectName(QStringLiteral("lblOrderLegend"));
    lblOrderLegend->installEventFilter(this);
    bar->addWidget(lblOrderLegend);
    const std::pair<const char *, QRadioButton **> filters[] = {
        {"全部", &rbAll}, {"安排", &rbArranged}, {"未安排", &rbUnarranged}, {"作废", &rbVoid}};
    const char *filterNames[] = {"rbAll", "rbArranged", "rbUnarranged", "rbVoid"};
    int i = 0;
    for (const auto &[caption, target] : filters) {
        *target = new QRadioButton(QString::fromUtf8(caption), pnlOrderBar);
        (*target)->setObjectName(QLatin1String(filterNames[i++]));
        bar->addWidget(*target);
        connect(*target, &QRadioButton::clicked, this, &TFrmBaseRoom::applyListFilter);
    }
    // Set before the first fill. The four buttons exclude one another because they share a parent,
    // and fillOrders treats "none of the other three" as this one.
    rbAll->setChecked(true);
    bar->addStretch(1);
    btnCancel = makeButton(pnlOrderBar, QStringLiteral("btnCancel"), QStringLiteral("取消预定"));
    btnLocate = makeButton(pnlOrderBar, QStringLiteral("btnLocate"), QStringLiteral("定位客人"));
    btnPrintOrders = printMenu(pnlOrderBar, "btnPrintOrders", &mnuPrintOrders, &actPreviewOrders, &actPrintOrders);
    for (QPushButton *b : {btnCancel, btnLocate, btnPrintOrders})
        bar->addWidget(b);
    l2->addWidget(pnlOrderBar);
    PageControl1->addTab(TabOrders, QStringLiteral("【预订单】"));

    // Dishes of the window.
    TabMenu = new QWidget;
    TabMenu->setObjectName(QStringLiteral("TabMenu"));
    auto *l3 = new QVBoxLayout(TabMenu);
    l3->setContentsMargins(2, 2, 2, 2);
    GridMenu = makeGrid(TabMenu, "GridMenu", "QueryMenu", kMenuColumns, int(std::size(kMenuColumns)), &QueryMenu);
    l3->addWidget(GridMenu, 1);
    pnlMenuBar = new QWidget(TabMenu);
    pnlMenuBar->setObjectName(QStringLiteral("pnlMenuBar"));
    pnlMenuBar->installEventFilter(this);
    auto *bar3 = new QHBoxLayout(pnlMenuBar);
    bar3->setContentsMargins(0, 0, 0, 0);
    bar3->addStretch(1);
    btnPrintMenu = printMenu(pnlMenuBar, "btnPrintMenu", &mnuPrintMenu, &actPreviewMenu, &actPrintMenu);
    bar3->addWidget(btnPrintMenu);
    l3->addWidget(pnlMenuBar);
    PageControl1->addTab(TabMenu, QStringLiteral("【订菜清单】"));

    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseRoom::cancelCommand);
    connect(btnLocate, &QPushButton::clicked, this, &TFrmBaseRoom::locateGuest);
    connect(GridOrder, &QAbstractItemView::doubleClicked, this, [this] { openCurrentReservation(); });
    // A double click on a dish opens the reservation that is current in GridOrder. The dish rows
    // are totals and carry no reservation number of their own.
    connect(GridMenu, &QAbstractItemView::doubleClicked, this, [this] { openCurrentReservation(); });
}

// ---------------------------------------------------------------- showing

void TFrmBaseRoom::FormShow()
{
    TFrmBase::FormShow();
    // The order matters here. The sweep runs before LoadBoard so that the board reads the
    // reservations as the sweep left them, and the date and times are set before it because
    // window() reads the editors. m_loaded turns true just before the load; until then refreshes,
    // resizes and activations do not touch the grid.
    LoadTypeTabs();
    sweep();
    setDayOffset(0);
    tmFrom->setTime(QTime(0, 0));
    tmTo->setTime(QTime(23, 59));
    m_loaded = true;
    LoadBoard();
    if (showNavPanel)
        showNavPanel(false);
    int all = 0;
    m_board.tableStateCounts(&all);
    // With no tables at all the navigation page is of no use, so it is taken out and the two lists
    // remain. removeTab does not delete the page, so StringGrid1 and TabSet1 stay valid for the
    // later calls of DrawBoard. The page is hidden explicitly because it is still a child widget.
    if (all == 0) {
        Messenger::current().numbered(QStringLiteral("1132"), false, this);
        gbRoom->hide();
        PageControl1->removeTab(PageControl1->indexOf(TabNav));
        TabNav->hide();
    }
}

bool TFrmBaseRoom::event(QEvent *e)
{
    // Coming back to the window re-reads the cells, colours and legend counts through DrawBoard.
    // The reservation and dish lists keep the contents of the last LoadBoard, and so does the
    // current row in them.
    if (e->type() == QEvent::WindowActivate && isVisible()) {
        if (showNavPanel)
            showNavPanel(false);
        if (m_loaded)
            DrawBoard();
    }
    return TFrmBase::event(e);
}

void TFrmBaseRoom::done(int r)
{
    // Layouts are saved only after LoadBoard has applied the stored ones. Otherwise a window
    // closed before its first load would overwrite them with the default columns. Clearing the
    // flag below keeps a second call from saving again.
    if (LayoutDb && m_layoutApplied) {
        GridLayouts::SaveGridLayout(*LayoutDb, *GridOrder, objectName());
        GridLayouts::SaveGridLayout(*LayoutDb, *GridMenu, objectName() + QStringLiteral("MenuList"));
    }
    m_layoutApplied = false;
    if (restoreNavPanel)
        restoreNavPanel();
    // Unregisters before the base class closes the window, so a refresh arriving during or after
    // the close no longer reaches this board.
    if (g_board == this)
        g_board = nullptr;
    TFrmBase::done(r);
}

void TFrmBaseRoom::sweep()
{
    // Reports a failed sweep when it comes with a text, then refreshes the table map if rows
    // changed and opens page 1 of the anomaly window if asked to. Should the map's refresh come
    // back through alsoRefresh, RefreshTables ignores it, because m_loaded is still false during
    // the first showing.
    const SweepResult r = SweepReservations(m_db, m_clock, m_options.orderHour, m_options.orderOverMinuter);
    if (!r.ok && !r.error.isEmpty())
        Messenger::current().error(r.error);
    if (r.refresh)
        TFrmBaseRoomPos::refreshIfOpen();
    if (r.showAnomalies && showAnomalies)
        showAnomalies(this, 1);
}

void TFrmBaseRoom::LoadTypeTabs()
{
    m_types = m_rooms.roomTypes();
    // Rebuilds the tabs from nothing, so it can run again without doubling them. Tab 0 is "全部" and
    // stands for type id 0, which is set at the end to match.
    while (TabSet1->count())
        TabSet1->removeTab(0);
    TabSet1->addTab(QStringLiteral("全部"));
    for (const RoomType &t : m_types)
        TabSet1->addTab(QStringLiteral("%1").arg(t.name, 10));
    m_typeId = 0;
}

// Read from the editors at each call, so the next read of the cells uses whatever date and times
// are on screen at that moment.
BoardWindow TFrmBaseRoom::window() const
{
    return BoardWindow::onDay(dtDate->date(), tmFrom->time(), tmTo->time());
}

// Counts from the injected clock's today, not the system date, so tests can fix the day. Offsets
// 0, 1 and 2 tick their own button; another offset, for example 3 or -1, ticks the free date.
void TFrmBaseRoom::setDayOffset(int days)
{
    dtDate->setDate(m_clock.today().addDays(days));
    QRadioButton *rb = days == 0 ? rbToday : days == 1 ? rbTomorrow : days == 2 ? rbAfter : rbDate;
    rb->setChecked(true);
}

void TFrmBaseRoom::setMeal(int meal)
{
    const QList<MealPeriod> meals = mealPeriods();
    // A position outside the list is ignored. Otherwise just the two time editors change; date and
    // board stay until the next refresh.
    if (meal < 0 || meal >= meals.size())
        return;
    tmFrom->setTime(meals[meal].from);
    tmTo->setTime(meals[meal].to);
}

void TFrmBaseRoom::LoadBoard()
{
    // One window value serves both list reads. A read that fails is reported and leaves the
    // previous list in place, and the rest of the load goes on. The reservations have to be in
    // before DrawBoard, because its showCellInfo looks the selected cell's reservation up in them.
    const BoardWindow w = window();
    if (auto list = m_board.reservations(w))
        m_reservations = *list;
    else
        Messenger::current().error(m_board.lastError());
    if (auto list = m_board.dishes(w))
        m_dishes = *list;
    else
        Messenger::current().error(m_board.lastError());
    DrawBoard();
    fillOrders();
    fillMenu();
    if (LayoutDb) {
        GridLayouts::ApplyGridLayout(*LayoutDb, *GridOrder, objectName());
        // The suffix gives the dish grid a key of its own. done() and the column dialog build the
        // same key, and all three must agree or a saved layout is not found again.
        GridLayouts::ApplyGridLayout(*LayoutDb, *GridMenu, objectName() + QStringLiteral("MenuList"));
        m_layoutApplied = true;
    }
}

void TFrmBaseRoom::RefreshTables()
{
    // Table changes elsewhere can arrive while the window exists but has not been shown yet;
    // FormShow does the first load itself.
    if (!m_loaded)
        return;
    LoadBoard();
}

void TFrmBaseRoom::ApplyStateColours()
{
    // A state with a stored colour uses it, the others get the built-in look. As this runs in
    // every DrawBoard, a colour set in m_colours alone lasts until the next redraw.
    const auto stored = m_board.legendColours();
    for (int s = 1; s <= BoardStateCount; ++s)
        m_colours[s - 1] = stored[s - 1] ? colourFromStored(*stored[s - 1]) : tableStateLook(s).colour;
}

QColor TFrmBaseRoom::stateColour(int state) const
{
    if (state >= 1 && state <= BoardStateCount)
        return m_colours[state - 1];
    return QColor(Qt::white);
}

void TFrmBaseRoom::DrawBoard()
{
    // While the flag is set, cell changes made by the grid itself are not taken as a selection. It
    // is cleared again before the side panel is brought up to date.
    m_drawing = true;
    ApplyStateColours();
    if (auto list = m_board.cells(window(), m_typeId))
        m_cells = *list;
    else
        Messenger::current().error(m_board.lastError());
    // The selection is a position, not a table code. It survives a redraw as long as it is in
    // range: with position 12 and a new list of 10 cells it becomes -1, and showCellInfo then
    // hides the reservation box.
    if (m_selIndex >= m_cells.size())
        m_selIndex = -1;
    layoutGrid();
    paintLegend();
    m_drawing = false;
    showCellInfo(m_selIndex);
}

void TFrmBaseRoom::layoutGrid()
{
    // Called both from DrawBoard, where the flag is already set, and from resizeEvent, where it is
    // not. Restoring the old value instead of writing false keeps DrawBoard's protection up after
    // the nested call.
    const bool wasDrawing = m_drawing;
    m_drawing = true;
    // The viewport may have no width yet before the first layout; the grid's own width then stands
    // in for it.
    const int width = StringGrid1->viewport()->width() > 0 ? StringGrid1->viewport()->width() : StringGrid1->width();
    const GridShape shape = tableGridShape(width, m_buttonWidth, int(m_cells.size()));
    m_columns = shape.columns;
    StringGrid1->clear();
    StringGrid1->setColumnCount(shape.columns);
    StringGrid1->setRowCount(shape.rows);
    for (int c = 0; c < shape.columns; ++c)
        StringGrid1->setColumnWidth(c, m_buttonWidth);
    for (int r = 0; r < shape.rows; ++r) {
        StringGrid1->setRowHeight(r, m_buttonHeight);
        for (int c = 0; c < shape.columns; ++c) {
            // Cells run left to right, then down. With 8 columns, row 2 and column 3 give 2 * 8 +
            // 3 = 19. cellIndex uses the same formula, and the setCurrentCell call below reverses
            // it: 19 / 8 = 2, 19 % 8 = 3.
            const int i = r * shape.columns + c;
            auto *item = new QTableWidgetItem;
            if (i < m_cells.size()) {
                const BoardCell &cell = m_cells.at(i);
                item->setData(CellIndexRole, i);
                item->setText(cell.code);
                item->setToolTip(QStringLiteral("%1 %2 %3").arg(cell.code, cell.name, boardStateText(cell.state)));
            } else {
                // Leaving out the selectable flag keeps the empty places after the last table from
                // being selected.
                item->setFlags(Qt::ItemIsEnabled);
            }
            StringGrid1->setItem(r, c, item);
        }
    }
    if (m_selIndex >= 0 && m_columns > 0)
        StringGrid1->setCurrentCell(m_selIndex / m_columns, m_selIndex % m_columns);
    m_drawing = wasDrawing;
}

void TFrmBaseRoom::paintLegend()
{
    int all = 0;
    // The counts are asked for without a type or a window, so the percentages do not change with
    // the tab or the chosen time. All is the total that each state's share is measured against.
    const QVector<int> counts = m_board.tableStateCounts(&all);
    for (int s = 1; s <= BoardStateCount; ++s) {
        QLabel *p = legend[s - 1];
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, m_colours[s - 1]);
        p->setPalette(pal);
        p->setText(boardStateText(s) + QLatin1Char('\n') + legendPercentText(counts[s - 1], all));
    }
}

void TFrmBaseRoom::resizeEvent(QResizeEvent *e)
{
    TFrmBase::resizeEvent(e);
    // The number of columns depends on the width, so the items are laid out again. The cells
    // themselves are not read from the database here.
    if (isVisible() && m_loaded)
        layoutGrid();
}

void TFrmBaseRoom::fillOrders()
{
    // m_shown mirrors the rows of QueryOrder one for one. currentReservation, locateGuest and
    // cancelCommand turn a row into a reservation and back through it, so the two must be filled
    // together and in the same order.
    m_shown.clear();
    const ReservationFilter f = rbArranged->isChecked()     ? ReservationFilter::Arranged
                                : rbUnarranged->isChecked() ? ReservationFilter::Unarranged
                                : rbVoid->isChecked()       ? ReservationFilter::Void
                                                            : ReservationFilter::All;
    for (const BoardReservation &r : m_reservations)
        if (passesFilter(r, f))
            m_shown << r;
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_shown.size());
    for (const BoardReservation &r : m_shown) {
        const QStringList texts{r.cno, r.type, r.guest, r.tel, QString::number(r.guests), QString::number(r.tableCount),
                                timeText(r.arrival), r.tables, r.salesman, r.deposit.toString(), statusText(r),
                                r.remark, r.handNo, timeText(r.entered)};
        QList<QStandardItem *> row;
        const QColor colour = statusColour(r);
        for (const QString &t : texts) {
            auto *item = new QStandardItem(t);
            item->setForeground(colour);
            row << item;
        }
        rows.append(row);
    }
    QueryOrder->resetRows(rows);
    // A refill always puts the cursor on the first row. A caller that wants to stay on its
    // reservation has to find it again afterwards, as cancelCommand does.
    if (!m_shown.isEmpty())
        GridOrder->setCurrentIndex(QueryOrder->index(0, 0));
}

void TFrmBaseRoom::fillMenu()
{
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_dishes.size());
    for (const DishTotal &d : m_dishes) {
        rows.append({new QStandardItem(d.code), new QStandardItem(d.name), new QStandardItem(d.unit),
                     new QStandardItem(d.way), new QStandardItem(d.quantity.toString())});
    }
    QueryMenu->resetRows(rows);
}

void TFrmBaseRoom::applyListFilter()
{
    fillOrders();
}

// The pointer leads into m_shown and holds until the next fillOrders. Null means that no row is
// current or the list is empty.
const BoardReservation *TFrmBaseRoom::currentReservation() const
{
    const int row = GridOrder->currentIndex().row();
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}

// ---------------------------------------------------------------- the cells

int TFrmBaseRoom::cellIndex(int row, int column) const
{
    // Returns -1 for positions outside the grid and for the fillers in the last row. With 8
    // columns and 19 cells, row 2 column 2 is position 18, while column 3 would be 19 and gives
    // -1.
    if (m_columns < 1 || row < 0 || column < 0 || column >= m_columns)
        return -1;
    const int i = row * m_columns + column;
    return i < m_cells.size() ? i : -1;
}

void TFrmBaseRoom::selectCell(int row, int column)
{
    // Pressing an empty place gives -1, which drops the selection and hides the reservation box.
    m_selIndex = cellIndex(row, column);
    showCellInfo(m_selIndex);
}

void TFrmBaseRoom::showCellInfo(int index)
{
    if (index < 0 || index >= m_cells.size()) {
        gbOrder->hide();
        return;
    }
    const BoardCell &c = m_cells.at(index);
    const auto info = m_rooms.tableInfo(c.code);
    // If the table cannot be read, an empty record blanks the labels. The three amounts are tested
    // separately, so they show nothing instead of the text of a default value.
    const TableInfo i = info ? *info : TableInfo();
    lblRID->setText(i.code);
    lblTZContent->setText(i.name);
    lblMNum->setText(i.seats);
    lblTName->setText(i.typeName);
    lblXWay->setText(i.xWay);
    lblXType->setText(i.xType);
    lblPerMoney->setText(info ? i.perMoney.toString() : QString());
    lblZDXF->setText(info ? i.minSpend.toString() : QString());
    lblFWL->setText(info ? i.serviceRate.toString() : QString());
    // An open bill's number is no reservation, even if it happened to read like one.
    const BoardReservation *found = nullptr;
    // Searches the full list of the loaded window, not m_shown, so the filter under the order list
    // has no effect here. A cell whose reservation is not in that list leaves the box hidden.
    if (c.state != BoardOpened && !c.cno.isEmpty())
        for (const BoardReservation &r : m_reservations)
            if (r.cno.compare(c.cno, Qt::CaseInsensitive) == 0) {
                found = &r;
                break;
            }
    gbOrder->setVisible(found != nullptr);
    lblCName->setText(found ? found->guest : QString());
    lblTel->setText(found ? found->tel : QString());
    lblDDate->setText(found ? timeText(found->arrival) : QString());
}

void TFrmBaseRoom::cellDoubleClicked(int row, int column)
{
    const int i = cellIndex(row, column);
    if (i < 0)
        return;
    m_selIndex = i;
    // A copy, because the board may be reloaded while the form is open, and m_cells is then
    // replaced.
    const BoardCell c = m_cells.at(i);
    // The right is tested last, so a double click on a cell that opens nothing ends before
    // HasRight is asked.
    if (!boardStateOpensReservation(c.state) || c.cno.isEmpty() || !needRight(ModuleDispatcher::Execute))
        return;
    if (!openReservation) {
        notAvailable(QStringLiteral("预订登记"));
        return;
    }
    openReservation(this, c.cno, RightsMask);
    LoadBoard();
}

void TFrmBaseRoom::typeTabClicked(int index)
{
    m_typeId = 0;
    // The old position would point at a different table in the new list, so it is dropped before
    // the redraw.
    m_selIndex = -1;
    if (index > 0) {
        const QString name = TabSet1->tabText(index).trimmed();
        // Matches the tab to its type by name. With equal names the first type wins, and a name
        // that is not found leaves id 0, the same as the "全部" tab.
        for (const RoomType &t : m_types)
            if (t.name == name) {
                m_typeId = t.autId;
                break;
            }
    }
    DrawBoard();
}

void TFrmBaseRoom::legendDoubleClicked(int state)
{
    if (state < 1 || state > BoardStateCount || !chooseColour)
        return;
    const QColor c = chooseColour(this, m_colours[state - 1]);
    if (!c.isValid())
        return;
    m_board.setLegendColour(state, colourToStored(c));
    // This redraw reads the stored colours into m_colours and would undo the choice if nothing had
    // been stored. That is why the colour is assigned after it and the legend and cells are
    // painted once more.
    DrawBoard();
    // Without a RoomColor row the choice lasts for this window only.
    m_colours[state - 1] = c;
    paintLegend();
    StringGrid1->viewport()->update();
}

// ---------------------------------------------------------------- commands

bool TFrmBaseRoom::needRight(int bit)
{
    return ModuleDispatcher::HasRight(bit, RightsMask, true);
}

void TFrmBaseRoom::notAvailable(const QString &caption)
{
    Messenger::current().info(ModuleDispatcher::notAvailableText(caption));
}

void TFrmBaseRoom::openCurrentReservation()
{
    const BoardReservation *r = currentReservation();
    if (!r || !needRight(ModuleDispatcher::Execute))
        return;
    if (!openReservation) {
        notAvailable(QStringLiteral("预订登记"));
        return;
    }
    openReservation(this, r->cno, RightsMask);
    LoadBoard();
}

void TFrmBaseRoom::cancelCommand()
{
    const BoardReservation *current = currentReservation();
    if (!current || !needRight(ModuleDispatcher::Save))
        return;
    // Only a reservation still waiting for its tables; others silently stay.
    if (current->status != 0 || current->finished)
        return;
    // Copied because LoadBoard refills m_shown, which would leave the pointer dangling, and the id
    // is still needed after that.
    const BoardReservation r = *current;
    if (!Messenger::current().numbered(QStringLiteral("1114"), true, this))
        return;
    if (!cancelReservation) {
        notAvailable(QStringLiteral("取消预定"));
        return;
    }
    cancelReservation(this, r.autId);
    LoadBoard();
    // The reload has moved the cursor to the first row. This finds the reservation by its id,
    // since its row may have changed. If the current filter no longer shows it, the first row
    // stays current.
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).autId == r.autId)
            GridOrder->setCurrentIndex(QueryOrder->index(i, 0));
}

void TFrmBaseRoom::locateGuest()
{
    if (!inputText) {
        notAvailable(QStringLiteral("输入"));
        return;
    }
    const QString name = inputText(this, QStringLiteral("客户名称"));
    // The qualified name is needed because this method hides the free function. The search covers
    // the filtered rows, so a guest hidden by the filter is not found, and a negative result
    // leaves the cursor alone.
    const int i = zq::dinein::locateGuest(m_shown, name);
    if (i >= 0)
        GridOrder->setCurrentIndex(QueryOrder->index(i, 0));
}

void TFrmBaseRoom::newReservation()
{
    // Starting a new reservation asks for the Browse right, while opening an existing one asks for
    // Execute. The form receives the whole mask.
    if (!needRight(ModuleDispatcher::Browse))
        return;
    if (!openReservation) {
        notAvailable(QStringLiteral("预订登记"));
        return;
    }
    openReservation(this, QString(), RightsMask);
    LoadBoard();
}

void TFrmBaseRoom::depositRefunds()
{
    if (!openDepositRefunds) {
        notAvailable(QStringLiteral("订金退订"));
        return;
    }
    // No right is tested here; the refund window gets the board's mask. Its work can change
    // deposits, so the lists are read again afterwards.
    openDepositRefunds(this, RightsMask);
    LoadBoard();
}

void TFrmBaseRoom::print(bool preview)
{
    if (!needRight(ModuleDispatcher::Print))
        return;
    // Preview goes to the designer and print to the default template. Both are given the module
    // tag, which selects this board's templates.
    const auto &hook = preview ? openPrintDesigner : printWithDefaultTemplate;
    if (!hook) {
        notAvailable(preview ? QStringLiteral("预览") : QStringLiteral("打印"));
        return;
    }
    hook(this, ModuleTag);
}

void TFrmBaseRoom::columnDialog(zq::widgets::DataGrid *grid, const QString &key)
{
    if (!LayoutDb || !captionCaptureProvider || !captionCaptureProvider())
        return;
    // The grid takes the layout over only when the dialog reports true; otherwise its columns stay
    // as they are. The key must be the one LoadBoard uses for the same grid.
    if (GridLayouts::ShowGridColumnDialog(*LayoutDb, key, IsAdmin, this))
        GridLayouts::ApplyGridLayout(*LayoutDb, *grid, key);
}

bool TFrmBaseRoom::eventFilter(QObject *o, QEvent *e)
{
    // Legend panels are told apart by their state property. lblOrderLegend is a label too but has
    // none, so it falls through to the column dialog below.
    if (auto *l = qobject_cast<QLabel *>(o); l && l->property("state").isValid()) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            legendDoubleClicked(l->property("state").toInt());
            return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == pnlOrderBar || o == lblOrderLegend) {
            columnDialog(GridOrder, objectName());
            return true;
        }
        if (o == pnlMenuBar) {
            columnDialog(GridMenu, objectName() + QStringLiteral("MenuList"));
            return true;
        }
    }
    if ((o == GridOrder || o == GridMenu) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Both Enter keys act like a double click on the list. Returning true keeps the key from
        // the grid and from the window behind it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrentReservation();
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// ---------------------------------------------------------------------------

namespace zq::dinein {

void registerReservationBoard()
{
    ModuleDispatcher::registerModule(TFrmBaseRoom::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        // Without the data module or the common object there is nothing to read from, and the
        // factory returns null instead of a window.
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseRoom(DM->DBCon, golPub->clock(), *golPub, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        // These members are set after construction, so the constructor and buildUi must not depend
        // on them. They are in place before the window is shown, which is when FormShow first uses
        // LayoutDb.
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->LayoutDb = &DM->ConDit;
        w->IsAdmin = golPub->IsAdmin;
        if (auto *main = qobject_cast<TFrmMain *>(ctx.owner)) {
            // The hooks are static and can outlive the main frame, so they hold a guarded pointer
            // and do nothing once the frame is gone.
            QPointer<TFrmMain> frame(main);
            TFrmBaseRoom::showNavPanel = [frame](bool show) {
                if (frame)
                    frame->ShowNavPanel(show);
            };
            TFrmBaseRoom::restoreNavPanel = [frame] {
                // Puts the panel back to what the user's check box says, not simply to visible, so
                // a panel that was switched off stays off after the board closes.
                if (frame)
                    frame->ShowNavPanel(frame->bsSkinCheckRadioBox1->isChecked());
            };
        }
        return w;
    }, [](QWidget *w) {
        // Inside the MDI area the sub window is the frame to maximise, not the board within it. A
        // board without such a parent is maximised itself.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
    TFrmBaseRoom::openPrintDesigner = [](QWidget *parent, int tag) {
        // The designer gets the rights mask looked up for the tag at the time of the call, not the
        // RightsMask the board was opened with.
        golPub->OpenPrintDesigner(tag, golPub->GetRightsMask(tag), parent);
    };
    TFrmBaseRoom::printWithDefaultTemplate = [](QWidget *parent, int tag) {
        golPub->PrintWithDefaultTemplate(tag, parent);
    };
    TFrmBaseRoom::inputText = [](QWidget *parent, const QString &prompt) {
        return InputDialogs::InputText(prompt, QString(), QString(), parent);
    };
    // The board shows table states: it follows every change the map follows.
    TFrmBaseRoomPos::alsoRefresh = [] { TFrmBaseRoom::refreshIfOpen(); };
}

} // namespace zq::dinein

#include "moc_FrmBaseRoom.cpp"
