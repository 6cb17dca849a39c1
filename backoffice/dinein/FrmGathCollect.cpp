/*
 * Shows what was taken over a chosen period, for one cashier or for all, as totals, sums by
 * payment way and a list of bills. RunSummary turns the entry fields into a query, keeps the
 * result in m_summary and fills both tabs from it. The display filter then works on that result
 * without another query, and its output in m_shown backs the bill grid row by row, which is how a
 * chosen row leads to its checkout window. Printing and export first test the rights given to the
 * window. Opening a checkout, the print designer, the file dialog and the navigation panel go
 * through static hooks that can be replaced. The registration at the end tells the module
 * dispatcher how to create and show the window.
 */
#include "FrmGathCollect.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "ItemTableModel.h"
#include "FrmBaseYYKS.h"
#include "FrmGath.h"
#include "FrmMain.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "Modules.h"
#include "Rights.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::dinein::Takings;
using zq::dinein::TakingsBill;
using zq::dinein::TakingsQuery;
using zq::dinein::TakingsShift;
using zq::widgets::FooterKind;

// The default opens the checkout window for the bill and table. Callers test the hook before use,
// so setting it empty turns the action off.
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseGathCollect::openCheckout =
    [](QWidget *parent, const QString &billNo, const QString &roomId) { TFrmGath::openChecked(parent, billNo, roomId); };
// Does nothing while golPub has not been created.
std::function<void(QWidget *, int, int)> TFrmBaseGathCollect::openPrintDesigner = [](QWidget *parent, int tag,
                                                                                      int rightsMask) {
    if (zq::core::golPub)
        zq::core::golPub->OpenPrintDesigner(tag, rightsMask, parent);
};
std::function<QString(QWidget *)> TFrmBaseGathCollect::chooseExportFile = [](QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, QString(), QStringLiteral("file1"));
};
// Empty until the module is opened from the main window, so it must be tested before each call.
std::function<void(bool)> TFrmBaseGathCollect::showNavPanel;

namespace {

// One grid column: the field name, the heading as UTF-8 text, and whether the footer adds the
// column up.
struct Column {
    const char *field;
    const char *title;
    bool sum;
};
// The order must match the items that fillPayments puts into each row.
const Column kPayColumns[] = {
    {"PName", "收款方式", false}, {"Rate", "汇率", false}, {"YTotal", "原币额", true}, {"PTotal", "金额", true}};
// The order must match the 23 texts that fillBills lists for each bill. Cells are placed by
// position, so a column added or moved here has to be added or moved there too.
const Column kBillColumns[] = {
    {"isFinish", "结账", false},     {"X_ID", "单卡号", false},        {"X_Date", "开单时间", false},
    {"XFTotal", "消费金额", true},   {"Total", "应收金额", true},      {"GathDate", "收款时间", false},
    {"GathTotal", "收款金额", true}, {"NoGath", "未收款", true},       {"Return", "找赎", true},
    {"BNo", "流水号", false},        {"isGD", "挂账", false},          {"Pay", "订金", true},
    {"ServerMoney", "服务费", true}, {"TeaMoney", "茶座费", true},     {"JGMoney", "加工金额", true},
    {"ZDXFMoney", "最低消费", true}, {"RoomTotal", "房费", true},      {"isMTea", "免项|茶位", false},
    {"isMServer", "免项|服务费", false}, {"isMJG", "免项|加工费", false}, {"isMZDXF", "免项|最低消费", false},
    {"GathRemark", "收款事件", false}, {"R_ID", "房台号", false},
};

// The model must already have its n columns, because QStandardItemModel refuses header data for a
// column it does not have. Both callers create it with the size of their column table.
void setUpGrid(zq::widgets::DataGrid *grid, QStandardItemModel *model, const Column *cols, int n)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < n; ++c) {
        model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(cols[c].title));
        grid->setFieldName(c, QLatin1String(cols[c].field));
        grid->setColumnTitle(c, QString::fromUtf8(cols[c].title));
        grid->setFooterKind(c, cols[c].sum ? FooterKind::Sum : FooterKind::None);
    }
    // Column 0 carries the footer label, whatever the loop set for it. Neither table sums its
    // first column, so no total is lost.
    grid->setFooterKind(0, FooterKind::Label);
}

QString amount(const zq::Money &m)
{
    return m.toPlainString();
}

QString timeText(const QDateTime &t)
{
    // An invalid time, as for a bill with no payment time, gives an empty cell.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString flag(bool b)
{
    return b ? QStringLiteral("是") : QStringLiteral("否");
}

// Holds the wait cursor for the length of a scope, so that each way out of the scope restores it.
// Override cursors are stacked by Qt, so each one set needs its own restore.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds the controls and connects them without reading from the database. The period, the
// cashiers and the shift menu are filled in FormShow.
TFrmBaseGathCollect::TFrmBaseGathCollect(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmBaseGathCollect"));
    setWindowTitle(QStringLiteral("收银金额统计"));
    auto *root = new QVBoxLayout(this);

    // Period and cashier
    auto *period = new QHBoxLayout;
    bsSkinDateEdit1 = new QDateEdit(this);
    bsSkinDateEdit2 = new QDateEdit(this);
    Time1 = new QTimeEdit(this);
    Time2 = new QTimeEdit(this);
    bsSkinDateEdit1->setObjectName(QStringLiteral("bsSkinDateEdit1"));
    bsSkinDateEdit2->setObjectName(QStringLiteral("bsSkinDateEdit2"));
    Time1->setObjectName(QStringLiteral("Time1"));
    Time2->setObjectName(QStringLiteral("Time2"));
    for (QDateEdit *d : {bsSkinDateEdit1, bsSkinDateEdit2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : {Time1, Time2})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    bsSkinDBLookupComboBox1 = new QComboBox(this);
    bsSkinDBLookupComboBox1->setObjectName(QStringLiteral("bsSkinDBLookupComboBox1"));
    bsSkinDBLookupComboBox1->setMinimumWidth(120);
    btnQuery = makeButton(this, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    btnShift = makeButton(this, QStringLiteral("btnShift"), QStringLiteral("收银班次"));
    mnuShift = new QMenu(btnShift);
    mnuShift->setObjectName(QStringLiteral("mnuShift"));
    btnShift->setMenu(mnuShift);
    period->addWidget(new QLabel(QStringLiteral("开始日期"), this));
    period->addWidget(bsSkinDateEdit1);
    period->addWidget(Time1);
    period->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    period->addWidget(bsSkinDateEdit2);
    period->addWidget(Time2);
    period->addWidget(new QLabel(QStringLiteral("收银员"), this));
    period->addWidget(bsSkinDBLookupComboBox1);
    period->addWidget(btnQuery);
    period->addWidget(btnShift);
    period->addStretch();
    root->addLayout(period);

    // Commands
    auto *commands = new QHBoxLayout;
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    // The order of these entries is part of the logic: ApplyFilter casts the index straight to
    // Takings::BillFilter. The first entry, index 0, shows all bills.
    cbFilter->addItems({QStringLiteral("全部"), QStringLiteral("结账"), QStringLiteral("未结"), QStringLiteral("挂账"),
                        QStringLiteral("跑单"), QStringLiteral("小费"), QStringLiteral("找赎")});
    btnDetail = makeButton(this, QStringLiteral("btnDetail"), QStringLiteral("明细"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnExport = makeButton(this, QStringLiteral("btnExport"), QStringLiteral("导出"));
    mnuExport = new QMenu(btnExport);
    mnuExport->setObjectName(QStringLiteral("mnuExport"));
    // The number beside each caption is the export kind, passed on unchanged by ExportClick to
    // GridLayouts.
    const QList<QPair<QString, int>> exports{{QStringLiteral("导出EXCEL"), 5},
                                             {QStringLiteral("导出WORD"), 4},
                                             {QStringLiteral("导出网页"), 3},
                                             {QStringLiteral("导出文本"), 1}};
    for (const auto &[caption, kind] : exports) {
        QAction *a = mnuExport->addAction(caption);
        // A plain copy, because C++17 does not let a lambda capture a structured binding.
        const int k = kind;
        connect(a, &QAction::triggered, this, [this, k] { ExportClick(k); });
    }
    btnExport->setMenu(mnuExport);
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    commands->addWidget(new QLabel(QStringLiteral("显示"), this));
    commands->addWidget(cbFilter);
    for (QPushButton *b : {btnDetail, btnPrint, btnExport, btnClose})
        commands->addWidget(b);
    commands->addStretch();
    root->addLayout(commands);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    root->addWidget(lblMsg);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsSum = new QWidget(pcMain);
    tsSum->setObjectName(QStringLiteral("tsSum"));
    tsBills = new QWidget(pcMain);
    tsBills->setObjectName(QStringLiteral("tsBills"));
    pcMain->addTab(tsSum, QStringLiteral("收款情况统计"));
    pcMain->addTab(tsBills, QStringLiteral("开单明细列表"));
    root->addWidget(pcMain, 1);

    // The figures beside the payment ways
    auto *sumLayout = new QHBoxLayout(tsSum);
    auto *figures = new QGridLayout;
    const char *captions[] = {"点单总数", "已结单数", "未结单数", "订金金额", "结单金额", "未结金额",
                              "挂账金额", "小费总价", "让利总价", "跑单作废", "实收金额"};
    // Runs parallel to the captions above, and fillFigures writes the figures in the same order. A
    // new figure needs an entry in both arrays, the loop bound and the row stretch below, and a
    // line in fillFigures.
    QLabel **values[] = {&label1, &label2, &label3, &label4, &label5, &label6,
                         &label7, &label8, &label9, &label10, &label11};
    for (int i = 0; i < 11; ++i) {
        *values[i] = new QLabel(QStringLiteral("0"), tsSum);
        (*values[i])->setObjectName(QStringLiteral("label%1").arg(i + 1));
        (*values[i])->setMinimumWidth(100);
        figures->addWidget(new QLabel(QString::fromUtf8(captions[i]), tsSum), i, 0);
        figures->addWidget(*values[i], i, 1);
    }
    // The figures take rows 0 to 10, so the stretch in row 11 keeps them together at the top.
    figures->setRowStretch(11, 1);
    sumLayout->addLayout(figures);
    GridPay = new zq::widgets::DataGrid(tsSum);
    GridPay->setObjectName(QStringLiteral("GridPay"));
    qryPay = new zq::widgets::ItemTableModel(0, int(std::size(kPayColumns)), this);
    qryPay->setObjectName(QStringLiteral("qryPay"));
    setUpGrid(GridPay, qryPay, kPayColumns, int(std::size(kPayColumns)));
    sumLayout->addWidget(GridPay, 1);

    auto *billLayout = new QVBoxLayout(tsBills);
    GridBills = new zq::widgets::DataGrid(tsBills);
    GridBills->setObjectName(QStringLiteral("GridBills"));
    qryBill = new zq::widgets::ItemTableModel(0, int(std::size(kBillColumns)), this);
    qryBill->setObjectName(QStringLiteral("qryBill"));
    setUpGrid(GridBills, qryBill, kBillColumns, int(std::size(kBillColumns)));
    // Lets eventFilter catch Enter in the bill grid.
    GridBills->installEventFilter(this);
    billLayout->addWidget(GridBills);

    // The signals are connected last. Filling cbFilter moves its index from -1 to 0, and with the
    // connection already made that would run ApplyFilter before the bill grid and its model exist.
    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseGathCollect::RunSummary);
    connect(cbFilter, &QComboBox::currentIndexChanged, this, &TFrmBaseGathCollect::ApplyFilter);
    connect(btnDetail, &QPushButton::clicked, this, &TFrmBaseGathCollect::DetailClick);
    connect(GridBills, &QAbstractItemView::doubleClicked, this, &TFrmBaseGathCollect::DetailClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseGathCollect::PrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Sets the period to the whole of today by the supplied clock, from 00:00:00 to 23:59:59, and
// reloads cashiers and shifts. No summary is run until the user asks for one.
void TFrmBaseGathCollect::FormShow()
{
    const QDate today = m_clock.now().date();
    bsSkinDateEdit1->setDate(today);
    bsSkinDateEdit2->setDate(today);
    Time1->setTime(QTime(0, 0, 0));
    Time2->setTime(QTime(23, 59, 59));
    bsSkinDBLookupComboBox1->clear();
    // The blank first entry carries no id, which query() reads as no restriction to a cashier. It
    // is there even if the list of cashiers cannot be read.
    bsSkinDBLookupComboBox1->addItem(QString(), QVariant());
    QString error;
    if (const auto cashiers = Takings::Cashiers(m_db, &error)) {
        for (const auto &c : *cashiers)
            bsSkinDBLookupComboBox1->addItem(c.name, c.userId);
    } else {
        Messenger::current().error(error);
    }
    bsSkinDBLookupComboBox1->setCurrentIndex(0);
    // Reads the shifts anew, so each call of FormShow picks up changes to them.
    fillShiftMenu();
    if (showNavPanel)
        showNavPanel(false);
}

bool TFrmBaseGathCollect::event(QEvent *e)
{
    // The navigation panel stays hidden while this window is the active one.
    if (e->type() == QEvent::WindowActivate && showNavPanel && isVisible())
        showNavPanel(false);
    return TFrmBase::event(e);
}

// Makes Enter on the main keys or the number pad open the selected bill, as a double click does.
// Returning true keeps the key from reaching the grid as well.
bool TFrmBaseGathCollect::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == GridBills && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DetailClick();
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, e);
}

// Rebuilds the menu from the stored shifts. If they cannot be read, the menu is left empty after
// the error.
void TFrmBaseGathCollect::fillShiftMenu()
{
    // QMenu::clear also deletes the actions the menu owns, and their connections go with them, so
    // repeated filling does not stack up old shifts.
    mnuShift->clear();
    QString error;
    const auto shifts = Takings::Shifts(m_db, &error);
    if (!shifts) {
        Messenger::current().error(error);
        return;
    }
    if (shifts->isEmpty()) {
        // Without business shifts the fixed items are there and change nothing.
        for (const char *name : {"早班", "中班", "晚班", "整天"})
            mnuShift->addAction(QString::fromUtf8(name));
        return;
    }
    for (const TakingsShift &s : *shifts) {
        QAction *a = mnuShift->addAction(QStringLiteral("【 ") + s.name + QStringLiteral(" 】"));
        a->setData(s.id);
        // The shift is captured by value, because the list it comes from is gone when this method
        // returns.
        connect(a, &QAction::triggered, this, [this, s] { shiftChosen(s); });
    }
}

// Returns the menu captions in display order, with the brackets that fillShiftMenu puts around
// stored shift names.
QStringList TFrmBaseGathCollect::shiftCaptions() const
{
    QStringList out;
    for (QAction *a : mnuShift->actions())
        out << a->text();
    return out;
}

// Keeps the start date and derives the end date from it. With the 5th as start date, a shift from
// 18:00 to 02:00 marked nextDay gives the 5th 18:00 to the 6th 02:00; without that mark both dates
// are the 5th. The summary is not run by this.
void TFrmBaseGathCollect::shiftChosen(const TakingsShift &s)
{
    Time1->setTime(s.begin);
    bsSkinDateEdit2->setDate(s.nextDay ? bsSkinDateEdit1->date().addDays(1) : bsSkinDateEdit1->date());
    Time2->setTime(s.end);
}

// Reads the period and cashier from the entry fields as they are now. The cashier is left unset
// for the blank entry, and otherwise carries both the id and the name shown in the box.
TakingsQuery TFrmBaseGathCollect::query() const
{
    TakingsQuery q;
    q.from = QDateTime(bsSkinDateEdit1->date(), Time1->time());
    q.to = QDateTime(bsSkinDateEdit2->date(), Time2->time());
    const QVariant id = bsSkinDBLookupComboBox1->currentData();
    if (id.isValid() && !id.isNull())
        q.cashier = zq::dinein::TakingsCashier{id.toLongLong(), bsSkinDBLookupComboBox1->currentText()};
    return q;
}

// Runs the query for the chosen period and refreshes both tabs. After a failure the earlier
// m_summary is kept, because the new result is stored only once it has arrived.
void TFrmBaseGathCollect::RunSummary()
{
    if (!bsSkinDateEdit1->date().isValid()) {
        Messenger::current().numbered(QStringLiteral("1083"), false, this);
        return;
    }
    const TakingsQuery q = query();
    lblMsg->setText(Takings::Heading(q));
    QString error;
    std::optional<zq::dinein::TakingsSummary> s;
    {
        // The inner scope ends the wait cursor before an error message can appear.
        WaitCursor wait;
        s = Takings::Run(m_db, q, &error);
    }
    if (!s) {
        Messenger::current().error(error);
        return;
    }
    m_summary = *s;
    // From here on DetailClick may open bills.
    m_hasRun = true;
    fillFigures();
    fillPayments();
    // Goes through the filter rather than straight to fillBills, so the display choice made
    // earlier also applies to the new result.
    ApplyFilter();
    // The figures as the print formats read them.
    QVariantMap vars = m_summary.figures.reportVariables();
    vars.insert(QStringLiteral("FindTime"), lblMsg->text());
    vars.insert(QStringLiteral("gathman"), q.cashier ? q.cashier->name : QString());
    // The values are left on the window as a dynamic property. FindTime is taken from the heading
    // label, so a report states the same period as the screen.
    setProperty("reportVariables", vars);
}

// Writes the totals in the order in which the constructor laid out the captions; the first three
// are counts of bills, the others amounts.
void TFrmBaseGathCollect::fillFigures()
{
    const auto &f = m_summary.figures;
    label1->setText(QString::number(f.allBills));
    label2->setText(QString::number(f.closedBills));
    label3->setText(QString::number(f.openBills));
    label4->setText(amount(f.deposits));
    label5->setText(amount(f.closedTotal));
    label6->setText(amount(f.openTotal));
    label7->setText(amount(f.chargedTotal));
    label8->setText(amount(f.tips));
    label9->setText(amount(f.givenUp));
    label10->setText(amount(f.voided));
    label11->setText(amount(f.takings));
}

// Each row has four items in the order of kPayColumns: name, rate, amount in the original currency
// and amount.
void TFrmBaseGathCollect::fillPayments()
{
    QList<QList<QStandardItem *>> rows;
    for (const auto &p : std::as_const(m_summary.payments))
        rows.append({new QStandardItem(p.name), new QStandardItem(amount(p.rate)),
                     new QStandardItem(amount(p.yTotal)), new QStandardItem(amount(p.pTotal))});
    qryPay->resetRows(rows);
}

// Picks the bills to show from the last result in memory, so changing the filter costs no query.
// Before the first run the result holds no bills and the grid stays empty.
void TFrmBaseGathCollect::ApplyFilter()
{
    const int i = cbFilter->currentIndex();
    // A combo box without a selection reports -1, which is treated as 0, the entry for all bills.
    m_shown = Takings::Filter(m_summary.bills, Takings::BillFilter(i < 0 ? 0 : i));
    fillBills();
}

void TFrmBaseGathCollect::fillBills()
{
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_shown.size());
    for (const TakingsBill &b : std::as_const(m_shown)) {
        // The texts follow kBillColumns position by position, from the closed flag in column 0 to
        // the table code in column 22.
        const QStringList texts{flag(b.finished),     b.manualNo,           timeText(b.opened),
                                amount(b.xfTotal),    amount(b.total),      timeText(b.paidAt),
                                amount(b.gathTotal),  amount(b.noGath),     amount(b.change),
                                b.billNo,             flag(b.charged),      amount(b.pay),
                                amount(b.serverMoney), amount(b.teaMoney),  amount(b.jgMoney),
                                amount(b.zdxfMoney),  amount(b.roomTotal),  flag(b.freeTea),
                                flag(b.freeServer),   flag(b.freeJG),       flag(b.freeZDXF),
                                b.gathRemark,         b.tableCode};
        QList<QStandardItem *> row;
        for (const QString &t : texts)
            row << new QStandardItem(t);
        rows.append(row);
    }
    qryBill->resetRows(rows);
    // Selects the first bill, so the detail button and Enter have a row to work on at once.
    if (!m_shown.isEmpty())
        GridBills->setCurrentIndex(qryBill->index(0, 0));
}

// Opens the checkout window for the selected bill. The grid row is used as an index into m_shown,
// so the rows must stay in the order in which fillBills wrote them.
void TFrmBaseGathCollect::DetailClick()
{
    const int row = GridBills->currentIndex().row();
    // With no current cell the row is -1. The upper bound guards against a row that lies beyond
    // the filtered list.
    if (!m_hasRun || row < 0 || row >= m_shown.size())
        return;
    if (openCheckout)
        openCheckout(this, m_shown.at(row).billNo, m_shown.at(row).tableCode);
}

// Tests the print bit of RightsMask and shows message 1064 when it is missing. RightsMask must
// therefore be set after construction, as the registration below does.
void TFrmBaseGathCollect::PrintClick()
{
    if ((RightsMask & zq::core::Rights::Print) == 0) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return;
    }
    if (openPrintDesigner)
        openPrintDesigner(this, ModuleTag, RightsMask);
}

// Exports the bill grid whichever tab is in front, so the file holds the bills left by the current
// filter. The right is tested before a file name is asked for.
void TFrmBaseGathCollect::ExportClick(int kind)
{
    if ((RightsMask & zq::core::Rights::Export) == 0) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return;
    }
    const QString file = chooseExportFile ? chooseExportFile(this) : QString();
    // An empty name means the dialog was cancelled, or no hook is set, and nothing is written.
    if (file.isEmpty())
        return;
    zq::core::GridLayouts::ExportGridToFile(*GridBills, kind, file);
}

namespace zq::dinein {

// Registers two windows with the module dispatcher under their tags. It has to run before either
// can be opened through the dispatcher.
void registerTakings()
{
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    // The first function creates the window and the second shows it, maximising the MDI frame
    // around it if there is one and otherwise the window itself.
    ModuleDispatcher::registerModule(TFrmBaseGathCollect::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        // Both globals are needed, one for the database connection and the other for the clock.
        // Without them no window is created and null is returned.
        if (!zq::core::DM || !zq::core::golPub)
            return nullptr;
        auto *w = new TFrmBaseGathCollect(zq::core::DM->DBCon, zq::core::golPub->clock(), ctx.owner);
        // The window deletes itself when closed, so its address must not be kept beyond that.
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        if (auto *main = qobject_cast<TFrmMain *>(ctx.owner)) {
            // The hook is static and outlives this window. QPointer turns null when the main
            // window is destroyed, so a late call does nothing instead of reaching a deleted
            // object.
            QPointer<TFrmMain> frame(main);
            TFrmBaseGathCollect::showNavPanel = [frame](bool show) {
                if (frame)
                    frame->ShowNavPanel(show);
            };
        }
        return w;
    }, [](QWidget *w) {
        // Kept maximised in the main window's work area.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
    // This window needs just the database connection, so golPub is not tested. No show function is
    // given for it.
    ModuleDispatcher::registerModule(TFrmBaseYYKS::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        if (!zq::core::DM)
            return nullptr;
        auto *w = new TFrmBaseYYKS(zq::core::DM->DBCon, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    });
}

} // namespace zq::dinein

#include "moc_FrmGathCollect.cpp"
