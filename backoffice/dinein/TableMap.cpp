// The table map itself: the grid of table buttons, the legend and filters, the
// seatings of a shared table, the selected table's details and bill lines, and
// the refresh. Its bill page and commands live in TableMapBills.cpp and
// TableMapCommands.cpp, its look in TableMapLook.cpp.
#include "TableMap.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmMain.h"
#include "GridLook.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "TableStates.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {

// The map constructed last, behind current() and refreshIfOpen(). As a QPointer it turns null when
// that map is destroyed, so callers of current() must expect null.
QPointer<TFrmBaseRoomPos> g_roomPos;

QTableWidget *buttonGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setShowGrid(false);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

QLabel *infoLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TFrmBaseRoomPos *TFrmBaseRoomPos::current()
{
    return g_roomPos.data();
}

std::function<void()> TFrmBaseRoomPos::alsoRefresh;
std::function<void(bool)> TFrmBaseRoomPos::showNavPanel;
std::function<void()> TFrmBaseRoomPos::restoreNavPanel;

// Redraws the current map if there is one. The alsoRefresh hook runs even without a map, so it
// must not count on current() being set.
void TFrmBaseRoomPos::refreshIfOpen()
{
    if (g_roomPos)
        g_roomPos->RefreshTables();
    if (alsoRefresh)
        alsoRefresh();
}

// The options are copied before buildUi() because the delegates and the seating grid's height are
// made from them there; sizes of zero or less fall back to 70 by 60. The grid looks come after it,
// since they need GridUnit and GridDetail to exist.
TFrmBaseRoomPos::TFrmBaseRoomPos(Db &db, const Clock &clock, const Options &options, QWidget *parent)
    : TFrmBase(parent), m_clock(clock), m_svc(db, clock)
{
    setObjectName(QStringLiteral("FrmBaseRoomPos"));
    setWindowTitle(QStringLiteral("点菜收银"));
    m_buttonWidth = options.buttonWidth > 0 ? options.buttonWidth : 70;
    m_buttonHeight = options.buttonHeight > 0 ? options.buttonHeight : 60;
    m_refreshTime = options.refreshTime;
    m_showIcon = options.ShowIcon;
    m_posPY = options.PosPY;
    m_colours.resize(8);
    // States run from 1 to 8 and are stored at index state - 1. These colours only serve until
    // DrawTables loads the stored ones.
    for (int s = 1; s <= 8; ++s)
        m_colours[s - 1] = tableStateLook(s).colour;
    buildUi();
    zq::widgets::applyGridLook(GridUnit, options);
    zq::widgets::applyGridLook(GridDetail, options);
    g_roomPos = this;
}

TFrmBaseRoomPos::~TFrmBaseRoomPos()
{
    // A newer map may already have taken the pointer; clearing it without this test would cut that
    // map off from refreshIfOpen().
    if (g_roomPos == this)
        g_roomPos = nullptr;
}

void TFrmBaseRoomPos::buildUi()
{
    // Closing only hides the map unless its creator asks for deletion, as registerTableMap does.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    root->addLayout(top, 3);

    // Left panel: the selected table and its opening.
    pnlLeft = new QGroupBox(QStringLiteral("房台信息"), this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(190);
    auto *lv = new QVBoxLayout(pnlLeft);
    auto *form = new QGridLayout;
    // Each entry pairs a caption with the address of the label member to fill. infoNames must keep
    // the same order, because row indexes both the grid line and the object name.
    const std::pair<const char *, QLabel **> infos[] = {
        {"房台类别", &lblTName}, {"房台号", &lblRID}, {"房台名称", &lblTZContent}, {"人数", &lblMNum},
        {"消费方式", &lblXWay}, {"消费类型", &lblXType}, {"茶位费", &lblPerMoney}, {"最低消费", &lblZDXF},
        {"服务费%", &lblFWL}};
    const char *infoNames[] = {"lblTName", "lblRID", "lblTZContent", "lblMNum", "lblXWay",
                               "lblXType", "lblPerMoney", "lblZDXF", "lblFWL"};
    int row = 0;
    for (const auto &[caption, target] : infos) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), pnlLeft), row, 0);
        *target = infoLabel(pnlLeft, infoNames[row]);
        form->addWidget(*target, row, 1);
        ++row;
    }
    lv->addLayout(form);
    gbOpen = new QGroupBox(QStringLiteral("开台信息"), pnlLeft);
    gbOpen->setObjectName(QStringLiteral("gbOpen"));
    auto *og = new QGridLayout(gbOpen);
    const std::pair<const char *, QLabel **> opens[] = {
        {"客人", &lblCName}, {"人数", &lblGuests}, {"台卡号", &lblXID}, {"开台人", &lblOpenUser}};
    const char *openNames[] = {"lblCName", "lblGuests", "lblXID", "lblOpenUser"};
    row = 0;
    for (const auto &[caption, target] : opens) {
        og->addWidget(new QLabel(QString::fromUtf8(caption), gbOpen), row, 0);
        *target = infoLabel(gbOpen, openNames[row]);
        og->addWidget(*target, row, 1);
        ++row;
    }
    lv->addWidget(gbOpen);
    lv->addStretch(1);
    top->addWidget(pnlLeft);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    top->addWidget(PageControl1, 1);

    // Page of the tables.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *t1 = new QVBoxLayout(TabSheet1);
    t1->setContentsMargins(2, 2, 2, 2);
    TabSet1 = new QTabBar(TabSheet1);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setExpanding(false);
    t1->addWidget(TabSet1);
    StringGrid1 = buttonGrid(TabSheet1, "StringGrid1");
    // The lambda keeps the address of the list member, not a copy, so the delegate sees the new
    // tables after each reload without being made again. An index outside the list gives null.
    auto lookup = [](const QList<RoomStatus> &list) {
        return [list = &list](int i) { return i >= 0 && i < list->size() ? &list->at(i) : nullptr; };
    };
    auto colour = [this](int state) { return stateColour(state); };
    StringGrid1->setItemDelegate(
        tableButtonDelegate(false, m_showIcon, m_posPY, lookup(m_tables), colour, StringGrid1));
    t1->addWidget(StringGrid1, 1);
    gbSeating = new QGroupBox(QStringLiteral("搭台信息"), TabSheet1);
    gbSeating->setObjectName(QStringLiteral("gbSeating"));
    auto *sv = new QVBoxLayout(gbSeating);
    DTStringGrid1 = buttonGrid(gbSeating, "DTStringGrid1");
    DTStringGrid1->setItemDelegate(tableButtonDelegate(true, false, false, lookup(m_seatings), colour, DTStringGrid1));
    DTStringGrid1->setFixedHeight(m_buttonHeight * 2 + 6);
    sv->addWidget(DTStringGrid1);
    gbSeating->hide();
    t1->addWidget(gbSeating);
    PageControl1->addTab(TabSheet1, QStringLiteral("【房台列表】"));

    buildBillPage();

    // Bill lines of the selected table.
    auto *lines = new QGroupBox(QStringLiteral("已经点单内容"), this);
    lines->setObjectName(QStringLiteral("gbLines"));
    auto *ll = new QVBoxLayout(lines);
    GridDetail = new zq::widgets::DataGrid(lines);
    GridDetail->setObjectName(QStringLiteral("GridDetail"));
    GridDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailModel = new zq::widgets::ItemTableModel(this);
    const QStringList lineFields{QStringLiteral("No"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                                 QStringLiteral("Unit"), QStringLiteral("SPrice"), QStringLiteral("JPrice"),
                                 QStringLiteral("AddPrice"), QStringLiteral("Amount"), QStringLiteral("SongAmount"),
                                 QStringLiteral("TuiAmount"), QStringLiteral("FeiAmount"),
                                 QStringLiteral("ChuPinAmount"), QStringLiteral("NoCPAmount"),
                                 QStringLiteral("TypeName"), QStringLiteral("XDate"), QStringLiteral("JGWay"),
                                 QStringLiteral("Operator"), QStringLiteral("isPrint"), QStringLiteral("isTaoCan")};
    const QStringList lineTitles{QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                                 QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("加工费"),
                                 QStringLiteral("另加"), QStringLiteral("下单"), QStringLiteral("送"),
                                 QStringLiteral("退"), QStringLiteral("废"), QStringLiteral("出品"),
                                 QStringLiteral("未出"), QStringLiteral("类别"), QStringLiteral("下单时间"),
                                 QStringLiteral("品注"), QStringLiteral("下单人"), QStringLiteral("厨打"),
                                 QStringLiteral("套餐")};
    DetailModel->setColumnCount(lineFields.size());
    GridDetail->setModel(DetailModel);
    for (int c = 0; c < lineFields.size(); ++c) {
        GridDetail->setFieldName(c, lineFields[c]);
        GridDetail->setColumnTitle(c, lineTitles[c]);
    }
    // Hides AddPrice, ChuPinAmount, NoCPAmount, isPrint and isTaoCan. The numbers are positions in
    // lineFields, so inserting a field before one of them means changing this list too.
    for (int c : {6, 11, 12, 17, 18})
        GridDetail->setColumnHidden(c, true);
    ll->addWidget(GridDetail);
    lines->setMaximumHeight(230);
    root->addWidget(lines, 1);

    // Buttons and the legend.
    auto *bottom = new QHBoxLayout;
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnOpen = makeButton(this, QStringLiteral("btnOpen"), QStringLiteral("开单"));
    btnFollow = makeButton(this, QStringLiteral("btnFollow"), QStringLiteral("跟单"));
    btnNotify = makeButton(this, QStringLiteral("btnNotify"), QStringLiteral("知会厨部"));
    btnCheckout = makeButton(this, QStringLiteral("btnCheckout"), QStringLiteral("结账"));
    for (QLabel *&l : legend)
        l = nullptr;
    legend.resize(8);
    for (int s = 1; s <= 8; ++s) {
        auto *p = new QLabel(this);
        p->setObjectName(QStringLiteral("P%1").arg(s));
        // eventFilter recognises a legend label by this property and reads from it the state to
        // filter by or recolour.
        p->setProperty("state", s);
        p->setAlignment(Qt::AlignCenter);
        p->setMinimumSize(64, 38);
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setAutoFillBackground(true);
        p->installEventFilter(this);
        p->setToolTip(tableStateText(s));
        legend[s - 1] = p;
        bottom->addWidget(p);
    }
    bottom->addStretch(1);
    for (QPushButton *b : {btnOpen, btnFollow, btnNotify, btnCheckout, btnHelp, btnClose}) {
        b->setMinimumHeight(38);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    buildCommands();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // Wiring of the map; the commands and the bill page wire their own.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { if (!m_drawing && r >= 0 && c >= 0) selectCell(r, c); });
    // Pressing the cell that is already current emits no currentCellChanged, so the press is wired
    // as well; it lets the operator go back from a seating to its table. A press on another cell
    // runs selectCell twice, which gives the same selection.
    connect(StringGrid1, &QTableWidget::cellPressed, this, [this](int r, int c) { selectCell(r, c); });
    connect(DTStringGrid1, &QTableWidget::cellPressed, this, [this](int r, int c) { selectSeating(r, c); });
    connect(DTStringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { if (r >= 0 && c >= 0) selectSeating(r, c); });
    // tabBarClicked also reports a click on the current tab, which lets the operator drop a legend
    // filter, and it stays silent while FormShow rebuilds the tabs.
    connect(TabSet1, &QTabBar::tabBarClicked, this, [this](int i) { if (i >= 0) typeTabClicked(i); });
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseRoomPos::timerTick);
}

// The first showing connects the activation, loads the types and bills, draws the map and starts
// the timer; m_opened keeps later showings from repeating that. Reservations are swept before the
// first draw so that the map shows the result.
void TFrmBaseRoomPos::FormShow()
{
    TFrmBase::FormShow();
    if (showNavPanel)
        showNavPanel(false);
    if (m_opened) {
        // Shown again (restored from minimised): a redraw, not a second opening.
        DrawTables();
        return;
    }
    m_opened = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
            if (isVisible())
                activated();
        });
    if (sweepReservations)
        sweepReservations();
    m_types = m_svc.roomTypes();
    while (TabSet1->count())
        TabSet1->removeTab(0);
    TabSet1->addTab(QStringLiteral("全部"));
    // Short names are padded on the left to ten characters to widen the tab; typeTabClicked trims
    // them again before comparing. Tab 0 stands for no type filter.
    for (const RoomType &t : m_types)
        TabSet1->addTab(QStringLiteral("%1").arg(t.name, 10));
    m_lastCol = m_lastRow = -1;
    setDayOffset(0);
    loadBills();
    DrawTables();
    if (m_refreshTime > 0) {
        Timer1->setInterval(m_refreshTime * 1000);
        Timer1->start();
    } else {
        Timer1->stop();
    }
    // Only an empty list without a filter means there are no tables to show. The table page is
    // then taken out for good: removeTab does not delete the widget, and m_opened keeps a later
    // showing from adding it back.
    if (m_tables.isEmpty() && m_filter.typeId == 0 && m_filter.state == 0) {
        showNumberedMessage(QStringLiteral("1132"), false, this);
        pnlLeft->hide();
        PageControl1->removeTab(PageControl1->indexOf(TabSheet1));
        TabSheet1->hide();
    }
}

void TFrmBaseRoomPos::activated()
{
    if (showNavPanel)
        showNavPanel(false);
}

// Inside a work area the aboutToActivate connection made in FormShow does this job, so maps with a
// sub-window parent are left out here. Before the first FormShow the event is passed on without
// touching the navigation panel.
bool TFrmBaseRoomPos::event(QEvent *e)
{
    // A map of its own (outside a work area) hears of its activation here.
    if (e->type() == QEvent::WindowActivate && m_opened && isVisible()
        && !qobject_cast<QMdiSubWindow *>(parentWidget()))
        activated();
    return TFrmBase::event(e);
}

// Stops the timer first so that no tick redraws a finished map, then gives the navigation panel
// back before the base class ends the dialog.
void TFrmBaseRoomPos::done(int r)
{
    Timer1->stop();
    if (restoreNavPanel)
        restoreNavPanel();
    TFrmBase::done(r);
}

bool TFrmBaseRoomPos::isFrontWindow() const
{
    if (!isActiveWindow())
        return false;
    // Inside the main window's work area every child shares the main window's
    // activation: only the active frame is in front.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p))
            return sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
    return true;
}

QColor TFrmBaseRoomPos::stateColour(int state) const
{
    if (state >= 1 && state <= 8)
        return m_colours[state - 1];
    return QColor(Qt::white);
}

// Turns a grid position into an index of m_tables, or -1 for a filler cell or a position outside
// the grid. With 5 columns, row 2 and column 3 give 2 * 5 + 3 = 13, which is valid for 14 tables
// but gives -1 for 13.
int TFrmBaseRoomPos::cellIndex(int row, int column) const
{
    if (m_columns < 1 || row < 0 || column < 0 || column >= m_columns)
        return -1;
    const int i = row * m_columns + column;
    return i < m_tables.size() ? i : -1;
}

void TFrmBaseRoomPos::RefreshTables()
{
    DrawTables();
}

// Reloads colours and tables, lays the grid out again and puts the selection back by its
// remembered cell. m_drawing is raised throughout the rebuild so that changes of the current cell
// are not taken for the operator's choice. If the query fails, the error is reported and the
// previous m_tables stay on show.
void TFrmBaseRoomPos::DrawTables()
{
    StringGrid1->setUpdatesEnabled(false);
    m_drawing = true;
    m_colours = legendColours(m_svc.stateColours());
    if (auto list = m_svc.tables(m_filter))
        m_tables = *list;
    else
        Messenger::current().error(m_svc.lastError());
    StringGrid1->setUpdatesEnabled(true);
    layoutGrid();
    paintLegend();
    m_popup = false;
    // Focusing a widget of a work-area child brings that child to the front: a
    // refresh behind another window must leave the keyboard where it is. The
    // seating grid keeps the focus too, so commands still act on the seating.
    if (PageControl1->currentWidget() == TabSheet1 && isFrontWindow() && !DTStringGrid1->hasFocus())
        StringGrid1->setFocus();
    // The remembered cell may lie beyond a grid that has become smaller, hence the range check.
    // Since m_drawing is still set, this marks the cell without running selectCell.
    if (m_lastCol >= 0 && m_lastRow >= 0 && m_lastRow < StringGrid1->rowCount()
        && m_lastCol < StringGrid1->columnCount())
        StringGrid1->setCurrentCell(m_lastRow, m_lastCol);
    m_drawing = false;
    if (m_lastCol >= 0 && m_lastRow >= 0) {
        const int i = cellIndex(m_lastRow, m_lastCol);
        if (i >= 0) {
            // The selection survives a redraw: its details, bill and popup follow
            // the table as it now is (after a move, a merge or a clearing).
            m_selIndex = i;
            showTable(&m_tables.at(i));
            showTablePopup();
        } else {
            m_selIndex = -1;
            m_popup = false;
            showTable(nullptr);
        }
    }
}

// Fits the columns to the visible width and fills the cells row by row, so cellIndex must use the
// same m_columns. The old m_drawing is put back at the end instead of false, because DrawTables
// calls this in the middle of its own drawing.
void TFrmBaseRoomPos::layoutGrid()
{
    const bool wasDrawing = m_drawing;
    m_drawing = true;
    // The viewport can still have no width before the window is laid out; the widget's own width
    // then stands in.
    const int width = StringGrid1->viewport()->width() > 0 ? StringGrid1->viewport()->width() : StringGrid1->width();
    const GridShape shape = tableGridShape(width, m_buttonWidth, int(m_tables.size()));
    m_columns = shape.columns;
    StringGrid1->clear();
    StringGrid1->setColumnCount(shape.columns);
    StringGrid1->setRowCount(shape.rows);
    for (int c = 0; c < shape.columns; ++c)
        StringGrid1->setColumnWidth(c, m_buttonWidth);
    for (int r = 0; r < shape.rows; ++r)
        StringGrid1->setRowHeight(r, m_buttonHeight);
    for (int r = 0; r < shape.rows; ++r) {
        for (int c = 0; c < shape.columns; ++c) {
            const int i = r * shape.columns + c;
            auto *item = new QTableWidgetItem;
            // Cells past the last table get a plain item that cannot be selected and carries no
            // TableIndexRole. In a shape of 3 rows by 5 columns with 13 tables, these are the
            // cells with indexes 13 and 14.
            if (i < m_tables.size()) {
                const RoomStatus &t = m_tables.at(i);
                item->setData(TableIndexRole, i);
                item->setText(t.code);
                item->setToolTip(t.name.isEmpty() ? t.code : t.code + QLatin1Char(' ') + t.name);
                item->setBackground(stateColour(t.state));
            } else {
                item->setFlags(Qt::ItemIsEnabled);
            }
            StringGrid1->setItem(r, c, item);
        }
    }
    m_drawing = wasDrawing;
}

void TFrmBaseRoomPos::paintLegend()
{
    int all = 0;
    const QVector<int> counts = m_svc.stateCounts(&all);
    for (int s = 1; s <= 8; ++s) {
        QLabel *p = legend[s - 1];
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, m_colours[s - 1]);
        p->setPalette(pal);
        p->setText(tableStateText(s) + QLatin1Char('\n') + legendPercentText(counts[s - 1], all));
    }
}

void TFrmBaseRoomPos::resizeEvent(QResizeEvent *e)
{
    TFrmBase::resizeEvent(e);
    // A hidden map is not laid out here; FormShow draws it when it is shown. m_drawing is raised
    // below so that putting the current cell back does not reload the table's details.
    if (isVisible()) {
        layoutGrid();
        if (m_lastRow >= 0 && m_lastCol >= 0 && m_lastRow < StringGrid1->rowCount()
            && m_lastCol < StringGrid1->columnCount()) {
            m_drawing = true;
            StringGrid1->setCurrentCell(m_lastRow, m_lastCol);
            m_drawing = false;
        }
    }
}

// Makes the table in a cell the selection and loads its details, seatings and popup. The former
// seating choice is dropped first, since its index belongs to the previous table's list. A cell
// without a table clears the selection, the remembered cell, the bill and its lines, but leaves
// the table labels as they are.
void TFrmBaseRoomPos::selectCell(int row, int column)
{
    gbSeating->hide();
    m_seatings.clear();
    m_selSeating = -1;
    m_seatingPopup = false;
    const int i = cellIndex(row, column);
    if (i < 0) {
        m_popup = false;
        m_selIndex = -1;
        m_lastCol = m_lastRow = -1;
        m_bill = OpenBill();
        DetailModel->removeRows(0, DetailModel->rowCount());
        return;
    }
    // The timer is stopped while the details load and then started with a full interval, so a
    // refresh does not follow right after a selection. A refresh time of zero leaves it stopped.
    const bool running = Timer1->isActive();
    Timer1->stop();
    m_selIndex = i;
    const RoomStatus t = m_tables.at(i);
    showTable(&t);
    showTablePopup();
    if (!m_drawing) {
        m_lastCol = column;
        m_lastRow = row;
    }
    if (running || m_refreshTime > 0) {
        Timer1->setInterval(m_refreshTime * 1000);
        if (m_refreshTime > 0)
            Timer1->start();
    }
}

// Shows a table's details, its open seatings and the table's own bill; null blanks them. t must
// not point into m_seatings, because that list is replaced before t->billNo is read.
void TFrmBaseRoomPos::showTable(const RoomStatus *t)
{
    loadTableInfo(t ? t->code : QString());
    m_seatings = t ? m_svc.openSeatings(t->code) : QList<RoomStatus>();
    // A seating may have been closed since the last load. An index past the new list is dropped so
    // that selection() and the commands do not act on it.
    if (m_selSeating >= m_seatings.size()) {
        m_selSeating = -1;
        m_seatingPopup = false;
    }
    if (m_seatings.isEmpty()) {
        gbSeating->hide();
    } else {
        fillSeatingGrid();
        gbSeating->show();
    }
    openSelectionBill(t ? t->billNo : QString());
}

void TFrmBaseRoomPos::fillSeatingGrid()
{
    // At least one column, even while the hidden grid has no width, since the row count divides by
    // it. The rows are rounded up: 7 seatings in 3 columns give (7 + 2) / 3 = 3 rows.
    const int cols = qMax(1, DTStringGrid1->viewport()->width() / 70);
    DTStringGrid1->clear();
    DTStringGrid1->setColumnCount(cols);
    DTStringGrid1->setRowCount(int((m_seatings.size() + cols - 1) / cols));
    for (int c = 0; c < cols; ++c)
        DTStringGrid1->setColumnWidth(c, 70);
    for (int r = 0; r < DTStringGrid1->rowCount(); ++r) {
        DTStringGrid1->setRowHeight(r, m_buttonHeight);
        for (int c = 0; c < cols; ++c) {
            auto *item = new QTableWidgetItem;
            const int si = r * cols + c;
            if (si < m_seatings.size()) {
                item->setData(TableIndexRole, si);
                item->setText(m_seatings.at(si).group);
                item->setBackground(stateColour(m_seatings.at(si).state));
            }
            DTStringGrid1->setItem(r, c, item);
        }
    }
}

// Opens the bill of the seating in a cell, with its popup. An empty cell only drops the seating
// choice; the bill last opened stays on show.
void TFrmBaseRoomPos::selectSeating(int row, int column)
{
    const int cols = DTStringGrid1->columnCount();
    const int i = cols > 0 ? row * cols + column : -1;
    if (i < 0 || i >= m_seatings.size()) {
        m_seatingPopup = false;
        m_selSeating = -1;
        return;
    }
    m_selSeating = i;
    openSelectionBill(m_seatings.at(i).billNo);
    showSeatingPopup();
}

// Loads a bill into m_bill, the opening labels and the line grid. An empty number, or a bill that
// cannot be loaded, gives a default OpenBill, so the details of the last table never linger. Lines
// that cannot be read count as none.
void TFrmBaseRoomPos::openSelectionBill(const QString &billNo)
{
    const auto b = billNo.isEmpty() ? std::nullopt : m_svc.bill(billNo);
    m_bill = b ? *b : OpenBill();
    lblCName->setText(m_bill.guest);
    // Without a loaded bill the guest count is left blank instead of showing a number.
    lblGuests->setText(m_bill.autId ? QString::number(m_bill.guests) : QString());
    lblXID->setText(m_bill.card);
    lblOpenUser->setText(m_bill.openUser);
    const QList<BillLineRow> lines = m_svc.billLines(m_bill.autId).value_or(QList<BillLineRow>());
    QList<QList<QStandardItem *>> rows;
    rows.reserve(lines.size());
    for (const BillLineRow &line : lines) {
        QList<QStandardItem *> row;
        for (const QString &text : line.cells) {
            auto *item = new QStandardItem(text);
            // The two marks are independent: inSet greys the background and setLine greys the
            // text, so a line with both flags gets both.
            if (line.inSet)
                item->setBackground(QColor(Qt::lightGray));
            item->setForeground(line.setLine ? QColor(91, 91, 91) : QColor(Qt::black));
            row << item;
        }
        rows.append(row);
    }
    DetailModel->resetRows(rows);
}

void TFrmBaseRoomPos::loadTableInfo(const QString &code)
{
    const auto info = code.isEmpty() ? std::nullopt : m_svc.tableInfo(code);
    const TableInfo i = info ? *info : TableInfo();
    lblTName->setText(i.typeName);
    lblRID->setText(i.code);
    lblTZContent->setText(i.name);
    lblMNum->setText(i.seats);
    lblXWay->setText(i.xWay);
    lblXType->setText(i.xType);
    // The amounts are tied to info, not to i, so an unknown table shows blanks instead of the
    // default amounts of an empty TableInfo.
    lblPerMoney->setText(info ? i.perMoney.toString() : QString());
    lblZDXF->setText(info ? i.minSpend.toString() : QString());
    lblFWL->setText(info ? i.serviceRate.toString() : QString());
}

// Decides whether commands act on a seating or on the table. Keyboard focus is part of the test,
// so moving it back to the table grid makes the table the selection again while m_selSeating keeps
// its value.
bool TFrmBaseRoomPos::seatingFocused() const
{
    return gbSeating->isVisible() && DTStringGrid1->hasFocus() && m_selSeating >= 0;
}

// Gives the seating if the seating grid has the focus, otherwise the selected table, or null. The
// pointer goes into m_seatings or m_tables, and a redraw replaces both lists, so copy the row
// before calling anything that may refresh.
const RoomStatus *TFrmBaseRoomPos::selection() const
{
    if (m_tables.isEmpty())
        return nullptr;
    if (seatingFocused())
        return m_selSeating < m_seatings.size() ? &m_seatings.at(m_selSeating) : nullptr;
    if (m_selIndex >= 0 && m_selIndex < m_tables.size())
        return &m_tables.at(m_selIndex);
    return nullptr;
}

// Asks the service for the tables without a filter, because m_tables holds only what the current
// filter lets through. Case is ignored in the code. A failed query and an unknown code both give
// nullopt.
std::optional<RoomStatus> TFrmBaseRoomPos::tableByCode(const QString &code)
{
    const auto all = m_svc.tables({});
    if (!all)
        return std::nullopt;
    for (const RoomStatus &t : *all)
        if (t.code.compare(code, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

// Filters by state alone, dropping a type filter. The remembered cell is cleared as well, because
// after filtering the same position can hold another table.
void TFrmBaseRoomPos::legendClicked(int state)
{
    m_lastCol = m_lastRow = -1;
    m_selIndex = -1;
    m_filter = TableFilter{0, state};
    DrawTables();
}

void TFrmBaseRoomPos::legendDoubleClicked(int state)
{
    if (state < 1 || state > 8 || !chooseColour)
        return;
    const QColor c = chooseColour(this, m_colours[state - 1]);
    if (!c.isValid())
        return;
    // Stored before the redraw because DrawTables reads the colours from the service again and
    // would otherwise bring back the old one.
    m_svc.setUserColour(state, colourToStored(c));
    m_colours[state - 1] = c;
    DrawTables();
    // Without a RoomColor table the choice lasts for this window only.
    m_colours[state - 1] = c;
    paintLegend();
    layoutGrid();
}

void TFrmBaseRoomPos::typeTabClicked(int index)
{
    m_lastCol = m_lastRow = -1;
    m_selIndex = -1;
    m_filter = TableFilter();
    if (index > 0) {
        // The filter starts empty, so a name that matches no type shows the tables of every type.
        // If two types share a name, the first one wins.
        const QString name = TabSet1->tabText(index).trimmed();
        for (const RoomType &t : m_types)
            if (t.name == name) {
                m_filter.typeId = t.autId;
                break;
            }
    }
    DrawTables();
}

void TFrmBaseRoomPos::timerTick()
{
    // Runs before the redraw so that the map already shows what the sweep changed.
    if (sweepReservations)
        sweepReservations();
    DrawTables();
}

bool TFrmBaseRoomPos::eventFilter(QObject *o, QEvent *e)
{
    if (auto *l = qobject_cast<QLabel *>(o); l && l->property("state").isValid()) {
        // Qt delivers a release before the double-click event, so the map is already filtered by
        // this state when the colour chooser opens.
        if (e->type() == QEvent::MouseButtonRelease) {
            legendClicked(l->property("state").toInt());
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick) {
            legendDoubleClicked(l->property("state").toInt());
            return true;
        }
    }
    if (o == GridUnit && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (GridUnit->currentIndex().isValid())
                billActivated(GridUnit->currentIndex().row());
            // The key is consumed even without a current row; passed on, Enter could press the
            // dialog's default button.
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// ---------------------------------------------------------------------------

namespace zq::dinein {

void registerTableMap()
{
    // The dispatcher checks the default schemes (message "1122") before it calls this.
    ModuleDispatcher::registerModule(3102, [](const ModuleContext &ctx) -> QWidget * {
        // The map needs the database connection and the program's options, so it is not made until
        // both globals exist.
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseRoomPos(DM->DBCon, golPub->clock(), *golPub, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        // A work-area child is made without an owner: the main window is the dispatcher's frame.
        if (auto *main = qobject_cast<TFrmMain *>(ctx.owner ? ctx.owner : ModuleDispatcher::frame())) {
            // The hooks are static and outlive this map, so they hold the main window through a
            // QPointer and do nothing once it is gone. A map opened later replaces them.
            QPointer<TFrmMain> frame(main);
            TFrmBaseRoomPos::showNavPanel = [frame](bool show) {
                if (frame)
                    frame->ShowNavPanel(show);
            };
            TFrmBaseRoomPos::restoreNavPanel = [frame] {
                // Goes back to what the main window's check box says, not to the state before the
                // map opened, so a change made meanwhile counts.
                if (frame)
                    frame->ShowNavPanel(frame->bsSkinCheckRadioBox1->isChecked());
            };
        }
        return w;
    }, [](QWidget *w) {
        // The map fills the main window's work area.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
}

} // namespace zq::dinein

#include "moc_TableMap.cpp"
