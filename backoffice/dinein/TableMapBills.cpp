// The table map's bill page: the bills of a day and meal period, their
// filter by checkout, locating a guest, printing, and checkout from the list.
#include "TableMap.h"

#include "Clock.h"
#include "DataGrid.h"
#include "Messenger.h"
#include "Modules.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

// Builds the bill page and keeps its list. loadBills asks the service for the bills between the
// page's date and times and stores them in m_bills, and applyBillFilter turns those that pass the
// radio buttons into rows of BillModel. Changing the filter works from m_bills, without a new
// query. The column order set up here is shared: applyBillFilter appends cells in that order,
// while locateGuest and billActivated read cells back by number. PageControl1 must exist before
// the page is built.
void TFrmBaseRoomPos::buildBillPage()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *t2 = new QVBoxLayout(TabSheet2);
    auto *bar = new QHBoxLayout;
    FDate = new QDateEdit(m_clock.today(), TabSheet2);
    FDate->setObjectName(QStringLiteral("FDate"));
    FDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FDate->setCalendarPopup(true);
    beginTime = new QTimeEdit(QTime(0, 0), TabSheet2);
    beginTime->setObjectName(QStringLiteral("beginTime"));
    beginTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    endTime = new QTimeEdit(QTime(23, 59), TabSheet2);
    endTime->setObjectName(QStringLiteral("endTime"));
    endTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnRefreshBills = makeButton(TabSheet2, QStringLiteral("btnRefreshBills"), QStringLiteral("刷新过滤"));
    btnToday = makeButton(TabSheet2, QStringLiteral("btnToday"), QStringLiteral("今天"));
    btnYesterday = makeButton(TabSheet2, QStringLiteral("btnYesterday"), QStringLiteral("昨天"));
    btnDayBefore = makeButton(TabSheet2, QStringLiteral("btnDayBefore"), QStringLiteral("前天"));
    btnMeal = makeButton(TabSheet2, QStringLiteral("btnMeal"), QStringLiteral("入餐类型"));
    mnuMeal = new QMenu(btnMeal);
    mnuMeal->setObjectName(QStringLiteral("mnuMeal"));
    const char *meals[] = {"早市餐饮", "中餐", "晚餐", "夜市餐饮", "整天"};
    for (int i = 0; i < 5; ++i) {
        QAction *a = mnuMeal->addAction(QString::fromUtf8(meals[i]));
        // i is captured by value and becomes the index into the bands of setMeal, so the captions
        // above must stay in the same order as those bands.
        connect(a, &QAction::triggered, this, [this, i] { setMeal(i); });
    }
    btnMeal->setMenu(mnuMeal);
    bar->addWidget(FDate);
    bar->addWidget(beginTime);
    bar->addWidget(endTime);
    bar->addWidget(btnRefreshBills);
    bar->addWidget(btnToday);
    bar->addWidget(btnYesterday);
    bar->addWidget(btnDayBefore);
    bar->addWidget(btnMeal);
    bar->addStretch(1);
    t2->addLayout(bar);
    auto *bar2 = new QHBoxLayout;
    btnLocate = makeButton(TabSheet2, QStringLiteral("btnLocate"), QStringLiteral("定位客人"));
    rbAll = new QRadioButton(QStringLiteral("全部"), TabSheet2);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    // Checked before the toggled signals are connected below, so this does not run applyBillFilter
    // while BillModel is still uncreated.
    rbAll->setChecked(true);
    rbFinished = new QRadioButton(QStringLiteral("结账"), TabSheet2);
    rbFinished->setObjectName(QStringLiteral("rbFinished"));
    rbOpen = new QRadioButton(QStringLiteral("未结账"), TabSheet2);
    rbOpen->setObjectName(QStringLiteral("rbOpen"));
    btnPrint = makeButton(TabSheet2, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    mnuPrint = new QMenu(btnPrint);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    actPreview = mnuPrint->addAction(QStringLiteral("预览"));
    actPreview->setObjectName(QStringLiteral("actPreview"));
    actPrintBills = mnuPrint->addAction(QStringLiteral("打印             (Ctrl+&P)"));
    actPrintBills->setObjectName(QStringLiteral("actPrintBills"));
    actPrintBills->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    btnPrint->setMenu(mnuPrint);
    bar2->addWidget(btnLocate);
    bar2->addWidget(rbAll);
    bar2->addWidget(rbFinished);
    bar2->addWidget(rbOpen);
    bar2->addStretch(1);
    bar2->addWidget(btnPrint);
    t2->addLayout(bar2);
    GridUnit = new zq::widgets::DataGrid(TabSheet2);
    GridUnit->setObjectName(QStringLiteral("GridUnit"));
    GridUnit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridUnit->setSelectionBehavior(QAbstractItemView::SelectRows);
    BillModel = new zq::widgets::ItemTableModel(this);
    // The position in this list is the column number used elsewhere: 0 is BNo, 2 is R_ID and 5 is
    // C_Name. Inserting a field means changing the titles, the hidden and summed columns, the
    // cells in applyBillFilter and the numbers read in locateGuest and billActivated.
    const QStringList billFields{QStringLiteral("BNo"), QStringLiteral("X_ID"), QStringLiteral("R_ID"),
                                 QStringLiteral("R_Name"), QStringLiteral("X_Date"), QStringLiteral("C_Name"),
                                 QStringLiteral("MNum"), QStringLiteral("Pay"), QStringLiteral("YTotal"),
                                 QStringLiteral("Total"), QStringLiteral("NoGath"), QStringLiteral("isFinish"),
                                 QStringLiteral("GathTotal"), QStringLiteral("Return")};
    const QStringList billTitles{QStringLiteral("流水号"), QStringLiteral("台卡号"), QStringLiteral("房台号"),
                                 QStringLiteral("房台名"), QStringLiteral("开单时间"), QStringLiteral("客人"),
                                 QStringLiteral("人数"), QStringLiteral("订金"), QStringLiteral("点单金额"),
                                 QStringLiteral("应收金额"), QStringLiteral("让利金额"), QStringLiteral("结账"),
                                 QStringLiteral("收款金额"), QStringLiteral("找赎")};
    BillModel->setColumnCount(billFields.size());
    GridUnit->setModel(BillModel);
    for (int c = 0; c < billFields.size(); ++c) {
        GridUnit->setFieldName(c, billFields[c]);
        GridUnit->setColumnTitle(c, billTitles[c]);
    }
    // Column 7 is Pay. It is hidden but still filled, so the numbers of the columns after it do
    // not shift.
    GridUnit->setColumnHidden(7, true);
    // These are the amounts YTotal, Total, NoGath, GathTotal and Return. Column 11 is left out
    // because it holds the 1 or 0 of isFinish.
    for (int c : {8, 9, 10, 12, 13})
        GridUnit->setFooterKind(c, zq::widgets::FooterKind::Sum);
    GridUnit->setFooterKind(0, zq::widgets::FooterKind::Label);
    t2->addWidget(GridUnit, 1);
    PageControl1->addTab(TabSheet2, QStringLiteral("【点菜单列表】"));

    connect(btnToday, &QPushButton::clicked, this, [this] { setDayOffset(0); });
    connect(btnYesterday, &QPushButton::clicked, this, [this] { setDayOffset(-1); });
    connect(btnDayBefore, &QPushButton::clicked, this, [this] { setDayOffset(-2); });
    connect(btnRefreshBills, &QPushButton::clicked, this, &TFrmBaseRoomPos::loadBills);
    // Moving from one radio button to another emits toggled twice, false from the old one and true
    // from the new one. Testing on rebuilds the rows once.
    connect(rbAll, &QRadioButton::toggled, this, [this](bool on) { if (on) applyBillFilter(); });
    connect(rbFinished, &QRadioButton::toggled, this, [this](bool on) { if (on) applyBillFilter(); });
    connect(rbOpen, &QRadioButton::toggled, this, [this](bool on) { if (on) applyBillFilter(); });
    connect(btnLocate, &QPushButton::clicked, this, &TFrmBaseRoomPos::locateGuest);
    connect(GridUnit, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { billActivated(i.row()); });
    GridUnit->installEventFilter(this);
    // The right is tested before the hook, so a user without it is not told that the window is
    // unavailable. The hook is passed at the click, so one set after the page was built is still
    // used. The connections copy this lambda because it is a local.
    auto print = [this](const std::function<void(QWidget *, int)> &hook, const QString &caption) {
        if (needRight(ModuleDispatcher::Print) && ready(hook, caption))
            hook(this, Tag);
    };
    connect(actPreview, &QAction::triggered, this, [print] { print(openPrintDesigner, QStringLiteral("预览")); });
    connect(actPrintBills, &QAction::triggered, this,
            [print] { print(printWithDefaultTemplate, QStringLiteral("打印")); });
}

// Counts from the day of m_clock: 0 is today and -2 the day before yesterday, across month ends
// too. The time editors keep their period.
void TFrmBaseRoomPos::setDayOffset(int days)
{
    FDate->setDate(m_clock.today().addDays(days));
}

// Copies one band into the two time editors; meal 2, for example, gives 17:00 to 19:00. The date
// is left alone.
void TFrmBaseRoomPos::setMeal(int meal)
{
    static const QTime bands[5][2] = {{QTime(7, 0), QTime(9, 0)},
                                      {QTime(11, 0), QTime(13, 0)},
                                      {QTime(17, 0), QTime(19, 0)},
                                      {QTime(20, 0), QTime(22, 0)},
                                      {QTime(0, 0), QTime(23, 59)}};
    // Keeps the index within the five bands; another number leaves both editors as they were.
    if (meal < 0 || meal > 4)
        return;
    beginTime->setTime(bands[meal][0]);
    endTime->setTime(bands[meal][1]);
}

void TFrmBaseRoomPos::loadBills()
{
    const QDate d = FDate->date();
    // Both ends take the same date, so a period cannot run past midnight into the next day.
    const auto list = m_svc.bills(QDateTime(d, beginTime->time()), QDateTime(d, endTime->time()), -1);
    // On failure the earlier m_bills and the rows on screen stay, and the user sees the service's
    // error.
    if (!list) {
        Messenger::current().error(m_svc.lastError());
        return;
    }
    m_bills = *list;
    applyBillFilter();
}

// Rebuilds all rows from m_bills. Bills left out by the filter make a grid row number differ from
// the index in m_bills, so code that starts from a row must read BillModel instead.
void TFrmBaseRoomPos::applyBillFilter()
{
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_bills.size());
    for (const BillRow &b : m_bills) {
        // With rbAll checked neither half can be true, so every bill passes. With rbFinished
        // checked, a bill whose finished is false is skipped.
        if ((rbFinished->isChecked() && !b.finished) || (rbOpen->isChecked() && b.finished))
            continue;
        QList<QStandardItem *> row;
        auto text = [&row](const QString &s) { row << new QStandardItem(s); };
        auto money = [&row](const Money &m) {
            auto *i = new QStandardItem;
            i->setData(m.toString(), Qt::DisplayRole);
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row << i;
        };
        // The appends from here on must follow billFields one for one, since a cell's column is
        // simply its place in the row.
        text(b.billNo);
        text(b.card);
        text(b.tableCode);
        text(b.tableName);
        text(b.opened.toString(QStringLiteral("MM-dd HH:mm")));
        text(b.guest);
        text(QString::number(b.guests));
        money(b.deposit);
        money(b.ordered);
        money(b.total);
        money(b.discount);
        text(b.finished ? QStringLiteral("1") : QStringLiteral("0"));
        money(b.gathered);
        money(b.change);
        rows.append(row);
    }
    BillModel->resetRows(rows);
}

// Searches the rows now in the grid, so a bill hidden by the filter is not found. An empty name,
// which also stands for a cancelled prompt, ends the search before it starts.
void TFrmBaseRoomPos::locateGuest()
{
    if (!ready(inputText, QStringLiteral("定位客人")))
        return;
    const QString name = inputText(this, QStringLiteral("客户名称"));
    if (name.isEmpty())
        return;
    for (int r = 0; r < BillModel->rowCount(); ++r) {
        // The whole name must match, apart from case: "anna" finds "Anna" but not "Annabel". The
        // first match from the top becomes current; without a match the current row stays.
        if (BillModel->item(r, 5)->text().compare(name, Qt::CaseInsensitive) == 0) {
            GridUnit->setCurrentIndex(BillModel->index(r, 0));
            return;
        }
    }
}

// Opens checkout for the bill in a double-clicked row, for users with the Save right. The row is
// checked against the model first, because the cells are read without a further test.
void TFrmBaseRoomPos::billActivated(int row)
{
    if (row < 0 || row >= BillModel->rowCount())
        return;
    if (!needRight(ModuleDispatcher::Save))
        return;
    // Table code and bill number are copied out before the checkout window opens, because a reload
    // replaces the items they come from.
    const QString table = BillModel->item(row, 2)->text();
    const QString bill = BillModel->item(row, 0)->text();
    if (ready(openCheckout, QStringLiteral("结账")))
        openCheckout(this, table, bill);
    // Checkout can change both the table's state and the bill, so the map and this list are both
    // read again. The reload fills the list under the filter still checked.
    RefreshTables();
    loadBills();
}

