/*
 * Shows one dining table's bill in a window, runs the work done on it, and opens two small dialogs
 * for a single line. A load through m_service yields a view that display() keeps in m_view; the
 * grids, totals and line commands read that copy, not the database. Most commands test the right,
 * the bill and the needed hook, call the service or hook, and then load again so the window
 * follows what was written. The dialogs load their own copy of the line by its id.
 * registerTableBill() must run first, because it fills the static hooks that lead to other
 * windows.
 */
#include "FrmTableBill.h"

#include "AdminGate.h"
#include "BillGuard.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmBaseMMemo.h"
#include "FrmBaseSelChuPin.h"
#include "FrmBaseSelTSMemo.h"
#include "FrmGath.h"
#include "FrmTablePicker.h"
#include "InputDialogs.h"
#include "Messenger.h"
#include "Options.h"
#include "OrderEntry.h"
#include "TableMap.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::dinein;
using Status = TableBillResult::Status;

// These hooks stay empty until registerTableBill() or a test sets them. Commands that cannot go on
// without one go through ready(); selectSurname has a fallback and refreshTableMap is simply
// skipped when unset.
std::function<bool(QWidget *, qint64, const QString &, const QString &)> TFrmBaseXFPos::orderEntry;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseXFPos::checkout;
// An empty optional means the user backed out, so the window stays on its present table.
// billRemark and authorise follow the same rule, which keeps a cancelled dialog apart from an
// empty text that was confirmed.
std::function<std::optional<QString>(QWidget *)> TFrmBaseXFPos::pickTable;
std::function<QString(QWidget *, const QString &, const QString &, bool)> TFrmBaseXFPos::openingForm;
std::function<std::optional<QString>(QWidget *)> TFrmBaseXFPos::billRemark;
std::function<QString(QWidget *)> TFrmBaseXFPos::selectSurname;
// The int tells what is to be authorised: 0 for turning a line into a gift, 1 for another change
// of kind, 2 for deleting a line, 3 for a discount. The text that comes back is passed to the
// service as the reason when the refused call is repeated.
std::function<std::optional<QString>(QWidget *, int)> TFrmBaseXFPos::authorise;
std::function<void()> TFrmBaseXFPos::refreshTableMap;

namespace {

// Each right is a single bit, so several fit in one mask: 8 | 2048 = 2056 stands for saving the
// header and working on lines together. A new right needs an unused power of two.
constexpr int kRightOpen = 4, kRightSave = 8, kRightClear = 16, kRightCheckout = 256, kRightLines = 2048;

void say(const QString &id, QWidget *parent)
{
    core::showNumberedMessage(id, false, parent);
}

// "Not yet available" for a hook the program has not set.
bool ready(const auto &hook, const QString &what, QWidget *parent)
{
    // The auto parameter lets hooks of different signatures share this test, since every
    // std::function converts to bool. Callers must stop on false: calling an empty std::function
    // throws std::bad_function_call.
    if (hook)
        return true;
    core::Messenger::current().info(QStringLiteral("【%1】尚未启用").arg(what), QStringLiteral("提示"));
    Q_UNUSED(parent);
    return false;
}

QLineEdit *field(QFormLayout *form, QWidget *parent, const QString &name, const QString &label, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    form->addRow(label, e);
    return e;
}

QLabel *amountLabel(QFormLayout *form, QWidget *parent, const QString &name, const QString &label)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    form->addRow(label, l);
    return l;
}

// A null column, or a name the record does not have, gives an empty string. display() relies on
// this to blank the header fields when there is no bill, and saveHeader() to treat a null column
// and an empty field as equal.
QString text(const QSqlRecord &r, const char *f)
{
    return r.value(QLatin1String(f)).toString();
}

QString amount(const QSqlRecord &r, const char *f)
{
    return Money::fromDb(r.value(QLatin1String(f))).toString();
}

// Same conversion as amount(), but through toPlainString(). It serves quantities and discount
// factors, and also the price in the line editor, whose text is read back with Money::parse().
QString quantity(const QSqlRecord &r, const char *f)
{
    return Money::fromDb(r.value(QLatin1String(f))).toPlainString();
}


} // namespace

// ---------------------------------------------------------------- TFrmBaseXFPos

TFrmBaseXFPos::TFrmBaseXFPos(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName,
                             QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options), m_operator(operatorName),
      m_service(db, clock, options, operatorName)
{
    // The object names set throughout the constructor are the handles by which the widgets can be
    // found from outside, so they should stay in step with the member names.
    setObjectName(QStringLiteral("FrmBaseXFPos"));
    setWindowTitle(QStringLiteral("房台账单"));
    resize(980, 640);
    auto *main = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    pnlHeader = new QGroupBox(QStringLiteral("主单信息"), this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    auto *hf = new QGridLayout(pnlHeader);
    auto *left = new QFormLayout;
    auto *right = new QFormLayout;
    hf->addLayout(left, 0, 0);
    hf->addLayout(right, 0, 1);
    edtXDate = field(left, pnlHeader, QStringLiteral("edtXDate"), QStringLiteral("开台时间"), true);
    edtBNo = field(left, pnlHeader, QStringLiteral("edtBNo"), QStringLiteral("流水号"), true);
    edtXID = field(left, pnlHeader, QStringLiteral("edtXID"), QStringLiteral("台卡号"), false);
    edtMNum = field(left, pnlHeader, QStringLiteral("edtMNum"), QStringLiteral("人数"), false);
    edtRName = field(left, pnlHeader, QStringLiteral("edtRName"), QStringLiteral("房台名"), true);
    edtRID = field(left, pnlHeader, QStringLiteral("edtRID"), QStringLiteral("房台号"), true);

    // Builds one header row: an edit with its picker buttons on the right. The buttons are created
    // as children of the window and move into the row here, which puts them under pnlHeader;
    // disabling pnlHeader in display() therefore blocks the pickers along with the edits.
    auto withButtons = [&](const QString &name, const QString &label, QList<QPushButton *> buttons) {
        auto *row = new QWidget(pnlHeader);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *e = new QLineEdit(row);
        e->setObjectName(name);
        h->addWidget(e, 1);
        for (QPushButton *b : buttons) {
            b->setParent(row);
            h->addWidget(b);
        }
        right->addRow(label, row);
        return e;
    };
    btnRemark = makeButton(this, QStringLiteral("btnRemark"), QStringLiteral("..."));
    edtRemark = withButtons(QStringLiteral("edtRemark"), QStringLiteral("单注"), {btnRemark});
    btnSurname = makeButton(this, QStringLiteral("btnSurname"), QStringLiteral("姓"));
    btnClient = makeButton(this, QStringLiteral("btnClient"), QStringLiteral("..."));
    edtCName = withButtons(QStringLiteral("edtCName"), QStringLiteral("客人"), {btnSurname, btnClient});
    btnMember = makeButton(this, QStringLiteral("btnMember"), QStringLiteral("..."));
    edtVID = withButtons(QStringLiteral("edtVID"), QStringLiteral("会员卡号"), {btnMember});
    // The card number cannot be typed. Within this window it changes by a reload or by
    // takeClient() with page 1, so the number and the client ids kept for saving come from the
    // same pick.
    edtVID->setReadOnly(true);
    top->addWidget(pnlHeader, 3);

    pnlTotals = new QGroupBox(this);
    pnlTotals->setObjectName(QStringLiteral("pnlTotals"));
    auto *tf = new QFormLayout(pnlTotals);
    lblPay = amountLabel(tf, pnlTotals, QStringLiteral("lblPay"), QStringLiteral("订金"));
    lblServerMoney = amountLabel(tf, pnlTotals, QStringLiteral("lblServerMoney"), QStringLiteral("服务费"));
    lblZDXF = amountLabel(tf, pnlTotals, QStringLiteral("lblZDXF"), QStringLiteral("最低消费"));
    lblTotal = amountLabel(tf, pnlTotals, QStringLiteral("lblTotal"), QStringLiteral("应收金额"));
    lblTeaMoney = amountLabel(tf, pnlTotals, QStringLiteral("lblTeaMoney"), QStringLiteral("茶位费"));
    lblJGMoney = amountLabel(tf, pnlTotals, QStringLiteral("lblJGMoney"), QStringLiteral("加工费"));
    shpFinished = new QFrame(pnlTotals);
    shpFinished->setObjectName(QStringLiteral("shpFinished"));
    shpFinished->setFrameShape(QFrame::Box);
    auto *fin = new QHBoxLayout(shpFinished);
    lblFinished = new QLabel(QStringLiteral("已结账"), shpFinished);
    lblFinished->setObjectName(QStringLiteral("lblFinished"));
    lblFinished->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    fin->addWidget(lblFinished);
    tf->addRow(shpFinished);
    top->addWidget(pnlTotals, 1);
    main->addLayout(top);

    auto *grids = new QHBoxLayout;
    auto *roomsBox = new QGroupBox(QStringLiteral("宴会房台"), this);
    auto *rl = new QVBoxLayout(roomsBox);
    gridRooms = new QTableWidget(0, 1, roomsBox);
    gridRooms->setObjectName(QStringLiteral("gridRooms"));
    gridRooms->setHorizontalHeaderLabels({QStringLiteral("房台号")});
    gridRooms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rl->addWidget(gridRooms);
    grids->addWidget(roomsBox, 1);
    auto *linesBox = new QGroupBox(QStringLiteral("点菜列表"), this);
    auto *ll = new QVBoxLayout(linesBox);
    // The twelve columns must match, in number and order, the cells list that display() builds for
    // each line.
    gridLines = new QTableWidget(0, 12, linesBox);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"),
                                          QStringLiteral("数量"), QStringLiteral("售价"), QStringLiteral("折扣"),
                                          QStringLiteral("金额"), QStringLiteral("做法"), QStringLiteral("加工费"),
                                          QStringLiteral("类别"), QStringLiteral("下厨"), QStringLiteral("说明")});
    gridLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLines->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy Qt does not emit customContextMenuRequested, and PopupMenu1 would not
    // open from the grid.
    gridLines->setContextMenuPolicy(Qt::CustomContextMenu);
    ll->addWidget(gridLines);
    grids->addWidget(linesBox, 4);
    main->addLayout(grids, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    actPrint = PopupMenu1->addAction(QStringLiteral("厨房打印"), this, &TFrmBaseXFPos::releaseLine);
    actEdit = PopupMenu1->addAction(QStringLiteral("修改"), this, &TFrmBaseXFPos::editLine);
    actDelete = PopupMenu1->addAction(QStringLiteral("取消删除"), this, &TFrmBaseXFPos::deleteLine);
    actDiscount = PopupMenu1->addAction(QStringLiteral("指定折扣"), this, &TFrmBaseXFPos::discountLine);
    // For a scroll area such as this table the signal's point is in viewport coordinates, so it is
    // mapped from the viewport. Mapping from the grid itself would shift the menu by the size of
    // the headers.
    connect(gridLines, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(gridLines->viewport()->mapToGlobal(p)); });
    // A double click takes the same path as the menu entry, including the checks in lineAction().
    connect(gridLines, &QTableWidget::cellDoubleClicked, this, [this] { editLine(); });

    auto *buttons = new QHBoxLayout;
    btnOrder = makeButton(this, QStringLiteral("btnOrder"), QStringLiteral("点菜(&F3)"));
    btnSelRoom = makeButton(this, QStringLiteral("btnSelRoom"), QStringLiteral("选台(&F1)"));
    btnCheckout = makeButton(this, QStringLiteral("btnCheckout"), QStringLiteral("结账(&F6)"));
    btnClear = makeButton(this, QStringLiteral("btnClear"), QStringLiteral("清台(&F7)"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存(F4)"));
    btnOpen = makeButton(this, QStringLiteral("btnOpen"), QStringLiteral("开台"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    mnuOpen = new QMenu(btnOpen);
    actOriginal = mnuOpen->addAction(QStringLiteral("原开台信息"), this, &TFrmBaseXFPos::openOriginal);
    actShare = mnuOpen->addAction(QStringLiteral("搭台开卡"), this, &TFrmBaseXFPos::openShared);
    // Pressing a button that has a menu drops the menu down, which is why btnOpen gets no clicked
    // connection below; its two actions do the work.
    btnOpen->setMenu(mnuOpen);
    for (QPushButton *b : {btnOrder, btnSelRoom, btnCheckout, btnClear, btnSave, btnOpen, btnClose})
        buttons->addWidget(b);
    main->addLayout(buttons);

    connect(btnOrder, &QPushButton::clicked, this, &TFrmBaseXFPos::order);
    connect(btnSelRoom, &QPushButton::clicked, this, &TFrmBaseXFPos::selectRoom);
    connect(btnCheckout, &QPushButton::clicked, this, &TFrmBaseXFPos::checkOut);
    connect(btnClear, &QPushButton::clicked, this, &TFrmBaseXFPos::clearTable);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseXFPos::saveHeader);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRemark, &QPushButton::clicked, this, &TFrmBaseXFPos::pickRemark);
    connect(btnClient, &QPushButton::clicked, this, &TFrmBaseXFPos::pickClient);
    connect(btnMember, &QPushButton::clicked, this, &TFrmBaseXFPos::pickMember);
    connect(btnSurname, &QPushButton::clicked, this, &TFrmBaseXFPos::pickSurname);
    // The totals can depend on the guest count, so they follow each keystroke before anything is
    // saved. The same signal also fires when display() fills the field.
    connect(edtMNum, &QLineEdit::textChanged, this, [this] { updateTotals(); });

    // The shortcut calls the slot directly and does not go through the button, so order(),
    // saveHeader() and openOriginal() test isEnabled() themselves. A slot added here whose button
    // can be disabled needs the same test, or its key would work on a closed bill.
    auto key = [this](const QKeySequence &k, void (TFrmBaseXFPos::*slot)()) {
        connect(new QShortcut(k, this), &QShortcut::activated, this, [this, slot] {
            // A disabled button's key does nothing, as the button would.
            (this->*slot)();
        });
    };
    key(QKeySequence(Qt::Key_F3), &TFrmBaseXFPos::order);
    key(QKeySequence(Qt::Key_F6), &TFrmBaseXFPos::checkOut);
    key(QKeySequence(Qt::Key_F7), &TFrmBaseXFPos::clearTable);
    key(QKeySequence(Qt::Key_F4), &TFrmBaseXFPos::saveHeader);
    key(QKeySequence(Qt::CTRL | Qt::Key_S), &TFrmBaseXFPos::saveHeader);
    key(QKeySequence(Qt::Key_F2), &TFrmBaseXFPos::openOriginal);
}

// The opener's fields are read here, so TableCode, BillNo and NoShareOpen must be set before the
// window is shown. With a bill number that very bill is loaded; without one the table decides
// which bill appears.
void TFrmBaseXFPos::FormShow()
{
    actShare->setVisible(!NoShareOpen);
    if (BillNo.isEmpty())
        reloadByTable();
    else
        reloadByBill();
}

// Looks the bill up from the table and takes over the number and state found, so BillNo may change
// or become empty. It is used after actions that can change which bill the table has, such as
// checkout, clearing or choosing another table. After a failed load the message comes first and
// the returned view is still displayed.
void TFrmBaseXFPos::reloadByTable()
{
    const TableBillView v = m_service.loadByTable(TableCode);
    if (!v.ok())
        say(QStringLiteral("1037"), this);
    BillNo = v.billNo;
    TableState = v.tableState;
    display(v);
}

// Loads the same bill again and leaves BillNo and TableState alone. It suits changes within a
// bill, where the window must not jump to another one.
void TFrmBaseXFPos::reloadByBill()
{
    const TableBillView v = m_service.loadByBillNo(BillNo, TableCode);
    if (!v.ok())
        say(QStringLiteral("1037"), this);
    display(v);
}

// Puts a freshly loaded view into the window. Anything typed into the header but not saved is
// replaced, and the line selection goes back to the first row.
void TFrmBaseXFPos::display(const TableBillView &v)
{
    // Must come before the fields are filled: setting edtMNum emits textChanged, which runs
    // updateTotals(), and that reads m_view. With the old view still in place it would mix the new
    // guest count with the previous bill.
    m_view = v;
    // These ids belong to a client picked but not saved. Left in place, they would be written to
    // whatever bill is saved next.
    m_clientId.reset();
    m_employeeId.reset();
    m_planId.reset();
    const QSqlRecord &h = v.header;
    const bool has = v.hasBill();
    const bool closed = v.closed();
    edtXDate->setText(has ? h.value(QStringLiteral("X_Date")).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    edtBNo->setText(text(h, "BNo"));
    edtXID->setText(text(h, "X_ID"));
    edtRemark->setText(text(h, "Remark"));
    edtMNum->setText(has ? QString::number(h.value(QStringLiteral("MNum")).toLongLong()) : QString());
    edtCName->setText(text(h, "C_Name"));
    edtVID->setText(text(h, "V_ID"));
    edtRName->setText(text(h, "R_Name"));
    edtRID->setText(text(h, "R_ID"));
    // The header can be edited only while an open bill is shown. The buttons below are turned off
    // for a closed bill alone, so with no bill btnOrder stays enabled and order() answers with
    // message 1087 through needBill().
    pnlHeader->setEnabled(has && !closed);
    lblPay->setText(has ? amount(h, "Pay") : QString());
    lblZDXF->setText(has ? amount(h, "ZDXFMoney") : QString());
    shpFinished->setVisible(closed);
    btnOpen->setEnabled(!closed);
    btnOrder->setEnabled(!closed);
    btnSave->setEnabled(!closed);

    gridRooms->setRowCount(int(v.tables.size()));
    for (int i = 0; i < v.tables.size(); ++i)
        gridRooms->setItem(i, 0, new QTableWidgetItem(text(v.tables.at(i), "R_ID")));

    // Row i of the grid is entry i of m_view.lines, and currentLineId() depends on that. Sorting
    // the grid, or leaving a line out here, would make the commands act on the wrong line.
    gridLines->setRowCount(int(v.lines.size()));
    for (int i = 0; i < v.lines.size(); ++i) {
        const QSqlRecord &l = v.lines.at(i);
        const QStringList cells{text(l, "No"),
                                text(l, "C_Name"),
                                text(l, "Unit"),
                                quantity(l, "Amount"),
                                amount(l, "SPrice"),
                                quantity(l, "disCount"),
                                amount(l, "Total"),
                                text(l, "JGWay"),
                                amount(l, "JPrice"),
                                TableBillService::lineKind(l),
                                l.value(QStringLiteral("isPrint")).toInt() ? QStringLiteral("是") : QStringLiteral("否"),
                                text(l, "Remark")};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // The line's id travels with the first cell only, under Qt::UserRole; the commands in
            // this window take the id from m_view instead.
            if (c == 0)
                item->setData(Qt::UserRole, l.value(QStringLiteral("Aut_ID")).toLongLong());
            // Drawn like the order list: members on silver, heads in grey.
            if (TableBillService::isSetMember(l))
                item->setBackground(QColor(192, 192, 192));
            else if (TableBillService::isSetHead(l))
                item->setForeground(QColor(91, 91, 91));
            gridLines->setItem(i, c, item);
        }
    }
    // Makes the first line current, so the line commands have a target without a click. On an
    // empty bill nothing is selected and lineAction() answers with message 1458.
    if (!v.lines.isEmpty())
        gridLines->selectRow(0);
    // Called explicitly because QLineEdit emits textChanged only when the text differs: going from
    // one bill for 4 guests to another for 4 would otherwise leave the old totals standing.
    updateTotals();
}

// Fills the four computed amounts from m_view and the guest count in the field. It writes nothing
// to the database, so a typed count shows its effect on the totals before saveHeader() stores it.
void TFrmBaseXFPos::updateTotals()
{
    // Without a bill there is no header to compute from; blank labels keep this apart from a bill
    // whose amounts are zero.
    if (!m_view.hasBill()) {
        m_totals = {};
        for (QLabel *l : {lblServerMoney, lblTotal, lblTeaMoney, lblJGMoney})
            l->clear();
        return;
    }
    // A guest count being typed that is not a number yet keeps the stored one.
    const qint64 guests = TableBillService::parseGuests(edtMNum->text())
                              .value_or(m_view.header.value(QStringLiteral("MNum")).toLongLong());
    if (m_view.closed()) {
        // A closed bill shows what its close stored.
        const QSqlRecord &h = m_view.header;
        m_totals.JGMoney = Money::fromDb(h.value(QStringLiteral("JGMoney")));
        m_totals.ServerMoney = Money::fromDb(h.value(QStringLiteral("ServerMoney")));
        m_totals.TeaMoney = Money::fromDb(h.value(QStringLiteral("TeaMoney")));
        m_totals.Total = Money::fromDb(h.value(QStringLiteral("Total")));
    } else {
        // An open bill is computed from its header, the guest count and the loaded lines. With 4
        // guests stored and the field emptied for retyping, the count stays 4; once 6 is typed,
        // the totals are worked out for 6.
        m_totals = TableBillService::liveTotals(m_view.header, guests, m_view.lines);
    }
    lblServerMoney->setText(m_totals.ServerMoney.toString());
    lblTotal->setText(m_totals.Total.toString());
    lblTeaMoney->setText(m_totals.TeaMoney.toString());
    lblJGMoney->setText(m_totals.JGMoney.toString());
}

// Returns 0 when no row is current or the row lies outside the loaded lines; lineAction() treats 0
// as "nothing selected".
qint64 TFrmBaseXFPos::currentLineId() const
{
    const int row = gridLines->currentRow();
    if (row < 0 || row >= m_view.lines.size())
        return 0;
    return m_view.lines.at(row).value(QStringLiteral("Aut_ID")).toLongLong();
}

// Also tells the user, so callers just return on false. Callers place it after the right check in
// an || chain, so a missing right ends the command before this message can appear.
bool TFrmBaseXFPos::needBill()
{
    if (m_view.hasBill())
        return true;
    say(QStringLiteral("1087"), this);
    return false;
}

// Turns a service result into "go on" or "stop" and shows the message for a failure, with 1037
// when the service gave none. After a lost race the bill is loaded again, because the window then
// shows a state another station has already changed; unsaved header input goes with it.
bool TFrmBaseXFPos::report(const TableBillResult &r)
{
    if (r.ok())
        return true;
    // No message here: this status asks for an authorisation and is not a failure. deleteLine()
    // looks at it before it calls report().
    if (r.status == Status::NeedsAuthorisation)
        return false;
    say(r.messageId.isEmpty() ? QStringLiteral("1037") : r.messageId, this);
    if (zq::dinein::GuardedBill::isLostRace(r.messageId))
        reloadByBill();
    return false;
}

// Opens order entry for the bill shown. The hook returns whether a reload is wanted; on false the
// window is left as it is, unsaved header input included.
void TFrmBaseXFPos::order()
{
    if (!btnOrder->isEnabled())
        return;
    if (!core::TCanYinPublic::HasRight(kRightLines, RightsMask, true) || !needBill())
        return;
    if (!ready(orderEntry, QStringLiteral("点菜"), this))
        return;
    if (orderEntry(this, m_view.billId(), TableCode, BillNo))
        reloadByBill();
}

// Moves the window to another table. TableCode changes only after a confirmed choice, and the bill
// is then looked up from the new table because BillNo still names the old one.
void TFrmBaseXFPos::selectRoom()
{
    if (!ready(pickTable, QStringLiteral("选台"), this))
        return;
    const auto code = pickTable(this);
    if (!code)
        return;
    TableCode = *code;
    reloadByTable();
}

// Hands the bill over to checkout and loads by table whatever the outcome, since the hook returns
// nothing that would tell whether the bill was closed.
void TFrmBaseXFPos::checkOut()
{
    if (!core::TCanYinPublic::HasRight(kRightCheckout, RightsMask, true) || !needBill())
        return;
    if (!ready(checkout, QStringLiteral("结账"), this))
        return;
    checkout(this, BillNo, TableCode);
    reloadByTable();
}

void TFrmBaseXFPos::clearTable()
{
    if (!core::TCanYinPublic::HasRight(kRightClear, RightsMask, true) || !needBill())
        return;
    // Only a closed bill may be cleared from its table. The test uses the loaded view; the service
    // gets the bill number and its answer still goes through report().
    if (!m_view.closed()) {
        say(QStringLiteral("1088"), this);
        return;
    }
    if (!report(m_service.clearTable(BillNo)))
        return;
    // The map is refreshed only after a successful clear. The hook is optional, so a program
    // without a table map can still clear.
    if (refreshTableMap)
        refreshTableMap();
    reloadByTable();
}

// Collects only what differs from the loaded header, so fields the user left alone are not sent
// with their old values. The reload after success makes the stored values the new base for
// comparison and drops the picked client ids.
void TFrmBaseXFPos::saveHeader()
{
    if (!btnSave->isEnabled())
        return;
    if (!core::TCanYinPublic::HasRight(kRightSave, RightsMask, true) || !needBill())
        return;
    const QSqlRecord &h = m_view.header;
    HeaderChanges c;
    // An unset optional means "untouched", while an emptied field gives a set optional holding an
    // empty string. A remark "A" changed to nothing is thus passed on as a change to empty.
    auto changed = [&h](QLineEdit *e, const char *col, std::optional<QString> &into) {
        if (e->text() != text(h, col))
            into = e->text();
    };
    changed(edtXID, "X_ID", c.X_ID);
    changed(edtRemark, "Remark", c.Remark);
    changed(edtCName, "C_Name", c.C_Name);
    changed(edtVID, "V_ID", c.V_ID);
    // Compared as trimmed text against the stored number: with 4 stored, " 4 " counts as
    // unchanged. Any other text is passed on as typed, so input that is no number reaches the
    // service and is not dropped here.
    if (edtMNum->text().trimmed() != QString::number(h.value(QStringLiteral("MNum")).toLongLong()))
        c.MNum = edtMNum->text();
    // These are set only if a client was picked since the last display(); otherwise they are empty
    // and say nothing about the client.
    c.CAut_ID = m_clientId;
    c.tcB_EmployeeAut_ID = m_employeeId;
    c.disFAAut_ID = m_planId;
    const TableBillResult r = m_service.saveHeader(m_view.billId(), c);
    if (!report(r))
        return;
    say(QStringLiteral("1036"), this);
    reloadByBill();
}

// Opens the opening form for the table as it stands and ignores the returned number, since the
// reload by table finds the bill anyway.
void TFrmBaseXFPos::openOriginal()
{
    if (!btnOpen->isEnabled())
        return;
    if (!core::TCanYinPublic::HasRight(kRightOpen, RightsMask, true))
        return;
    if (!ready(openingForm, QStringLiteral("开台"), this))
        return;
    openingForm(this, TableCode, BillNo, false);
    reloadByTable();
}

// Opens a further bill on the same table. The returned number becomes BillNo and the reload goes
// by that number, so the window shows that bill rather than the one a lookup by table would give.
// An empty result keeps the present bill.
void TFrmBaseXFPos::openShared()
{
    if (!btnOpen->isEnabled() || NoShareOpen)
        return;
    if (!core::TCanYinPublic::HasRight(kRightOpen, RightsMask, true))
        return;
    if (!ready(openingForm, QStringLiteral("搭台开卡"), this))
        return;
    const QString bill = openingForm(this, TableCode, BillNo, true);
    if (!bill.isEmpty())
        BillNo = bill;
    reloadByBill();
}

void TFrmBaseXFPos::pickRemark()
{
    if (!ready(billRemark, QStringLiteral("单注"), this))
        return;
    // A confirmed empty text clears the remark; only a cancelled dialog leaves it. Nothing is
    // stored until saveHeader() runs.
    if (const auto t = billRemark(this))
        edtRemark->setText(*t);
}

// Shared by pickClient() (page 0) and pickMember() (page 1). The result is held in the name field
// and the id members until saveHeader() sends them, so closing the window or reloading the bill
// drops the pick.
void TFrmBaseXFPos::takeClient(int page)
{
    QString code, name;
    const int id = InputDialogs::SelectClient(page, code, name, this);
    // A negative id means no client was chosen; the fields and ids stay as they were.
    if (id < 0)
        return;
    QString error;
    const auto c = m_service.client(id, &error);
    if (!c) {
        // An empty error text means the query worked but found no such client (1403); otherwise
        // the read itself failed (1037). Either way nothing has been changed yet.
        say(error.isEmpty() ? QStringLiteral("1403") : QStringLiteral("1037"), this);
        return;
    }
    edtCName->setText(name.isEmpty() ? c->name : name);
    m_clientId = c->id;
    m_employeeId = c->employeeId;
    if (!c->planId.isNull())
        m_planId = c->planId;
    // Only the member page fills in the card number. The code from the dialog goes first and the
    // client record's own code stands in when that is empty.
    if (page == 1)
        edtVID->setText(code.isEmpty() ? c->code : code);
}

void TFrmBaseXFPos::pickClient()
{
    takeClient(0);
}

void TFrmBaseXFPos::pickMember()
{
    takeClient(1);
}

void TFrmBaseXFPos::pickSurname()
{
    // Without the hook the standard dialog is used, so this button works even before registration.
    // An empty answer leaves the name alone.
    const QString s = selectSurname ? selectSurname(this) : InputDialogs::SelectSurname(this);
    if (!s.isEmpty())
        edtCName->setText(s);
}

// Common entry check of the line commands: right, bill, bill still open, line selected, in that
// order. Each refusal after the right check shows its own message, so callers return silently.
// *lineId is meaningful only when the result is true.
bool TFrmBaseXFPos::lineAction(int right, qint64 *lineId)
{
    if (!core::TCanYinPublic::HasRight(right, RightsMask, true) || !needBill())
        return false;
    if (m_view.closed()) {
        say(QStringLiteral("1404"), this);
        return false;
    }
    *lineId = currentLineId();
    if (*lineId == 0) {
        say(QStringLiteral("1458"), this);
        return false;
    }
    return true;
}

void TFrmBaseXFPos::releaseLine()
{
    qint64 id = 0;
    if (!lineAction(kRightLines, &id))
        return;
    if (report(m_service.release(m_view.billId(), id)))
        reloadByBill();
}

void TFrmBaseXFPos::deleteLine()
{
    qint64 id = 0;
    if (!lineAction(kRightLines, &id))
        return;
    // The first try carries no reason. If the service asks for an authorisation, the reason is
    // fetched and the same deletion is sent again with it; a line that needs none is deleted
    // without any dialog. The id is the one taken at the start, so both tries concern the same
    // line.
    TableBillResult r = m_service.deleteLine(m_view.billId(), id);
    if (r.status == Status::NeedsAuthorisation) {
        if (!ready(authorise, QStringLiteral("特权备注"), this))
            return;
        const auto reason = authorise(this, 2);
        if (!reason)
            return;
        r = m_service.deleteLine(m_view.billId(), id, *reason);
    }
    if (report(r))
        reloadByBill();
}

// The dialog loads the line from the database by its id and does not use the row shown here, so it
// starts from current values. Both ids must be set before exec(), as its FormShow() and save()
// read them.
void TFrmBaseXFPos::editLine()
{
    qint64 id = 0;
    if (!lineAction(kRightLines, &id))
        return;
    TFrmBaseXFPosChuPin dlg(m_db, m_clock, m_options, m_operator, this);
    dlg.BillAutId = m_view.billId();
    dlg.LineAutId = id;
    dlg.exec();
    // A refused save (another station) also wants the bill as it now stands.
    reloadByBill();
}

void TFrmBaseXFPos::discountLine()
{
    qint64 id = 0;
    if (!lineAction(kRightLines, &id))
        return;
    TFrmBaseXFPosDiscount dlg(m_db, m_clock, m_options, m_operator, this);
    dlg.BillAutId = m_view.billId();
    dlg.LineAutId = id;
    dlg.exec();
    // Reloads even after a cancelled dialog, because the dialog also closes itself when another
    // station has changed the bill.
    reloadByBill();
}

// ---------------------------------------------------------------- TFrmBaseXFPosChuPin

TFrmBaseXFPosChuPin::TFrmBaseXFPosChuPin(Db &db, const Clock &clock, const core::Options &options,
                                         const QString &operatorName, QWidget *parent)
    : TFrmBase(parent), m_service(db, clock, options, operatorName)
{
    // Builds the fields only; the values come in FormShow(), once the opener has set LineAutId.
    setObjectName(QStringLiteral("FrmBaseXFPosChuPin"));
    setWindowTitle(QStringLiteral("已点出品"));
    auto *form = new QFormLayout(this);
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    form->addRow(QStringLiteral("出品名称"), lblName);
    cbUnit = new QComboBox(this);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    form->addRow(QStringLiteral("单位"), cbUnit);
    edtAmount = new QLineEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    form->addRow(QStringLiteral("数量"), edtAmount);
    edtPrice = new QLineEdit(this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    form->addRow(QStringLiteral("售价"), edtPrice);
    cbWay = new QComboBox(this);
    cbWay->setObjectName(QStringLiteral("cbWay"));
    form->addRow(QStringLiteral("方法"), cbWay);
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->addItems({lineKindOrdered(), lineKindGift(), lineKindReturned()});
    form->addRow(QStringLiteral("类别"), cbKind);
    cbSales = new QComboBox(this);
    cbSales->setObjectName(QStringLiteral("cbSales"));
    form->addRow(QStringLiteral("营销员"), cbSales);
    edtRemark = new QLineEdit(this);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    form->addRow(QStringLiteral("说明"), edtRemark);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    form->addRow(QStringLiteral("金额"), lblTotal);
    auto *buttons = new QHBoxLayout;
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    form->addRow(buttons);
    // The signals are connected after cbKind has been filled. Adding its first item changes the
    // current text, and with the connection in place kindChanged() would run before any line is
    // loaded.
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseXFPosChuPin::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbKind, &QComboBox::currentTextChanged, this, [this] { kindChanged(); });
    connect(cbUnit, &QComboBox::currentTextChanged, this, [this] { unitChanged(); });
    connect(edtAmount, &QLineEdit::textChanged, this, [this] { updateTotal(); });
    connect(edtPrice, &QLineEdit::textChanged, this, [this] { updateTotal(); });
}

// Loads the line and sets every field and its enabled state from it. It also runs again from
// kindChanged() when the user returns to the stored kind, so it must undo all that the earlier
// state left behind, and it replaces whatever was typed.
void TFrmBaseXFPosChuPin::FormShow()
{
    m_data = m_service.lineEditorData(LineAutId);
    if (!m_data.ok() || m_data.line.isEmpty()) {
        // A successful read without a line means the line is gone (1406); a failed read gives
        // 1037. m_data.line decides in save() and updateTotal() whether there is anything to work
        // on.
        say(m_data.ok() ? QStringLiteral("1406") : QStringLiteral("1037"), this);
        btnSave->setEnabled(false);
        return;
    }
    const QSqlRecord &l = m_data.line;
    const bool setLine = TableBillService::isSetHead(l) || TableBillService::isSetMember(l);
    m_kind = TableBillService::lineKind(l);
    lblName->setText(text(l, "C_Name"));
    {
        // Blocked because clearing and refilling the list changes the current text, and
        // unitChanged() would put the list price of a passing unit into edtPrice. The line's own
        // price is set further down.
        const QSignalBlocker b(cbUnit);
        cbUnit->clear();
        cbUnit->addItems(m_data.units);
        // A unit no longer in the article's list is added, so the line still shows what was
        // ordered. It has no entry in unitPrices; unitChanged() allows for that.
        if (!m_data.units.contains(text(l, "Unit")))
            cbUnit->addItem(text(l, "Unit"));
        cbUnit->setCurrentText(text(l, "Unit"));
    }
    edtAmount->setText(quantity(l, "Amount"));
    edtPrice->setText(quantity(l, "SPrice"));
    cbWay->clear();
    cbWay->addItem(QString());
    cbWay->addItems(m_data.ways);
    const QString way = TableBillService::wayOf(l);
    // A way stored with the line but missing from the list is added so that it can be shown. A
    // line without a way matches the blank first entry and adds nothing.
    if (cbWay->findText(way) < 0)
        cbWay->addItem(way);
    cbWay->setCurrentText(way);
    cbSales->clear();
    cbSales->addItem(QString(), 0);
    for (const auto &e : std::as_const(m_data.employees))
        cbSales->addItem(e.second, e.first);
    // findData() returns -1 for a salesperson not in the list, and max() turns that into 0, the
    // blank entry. A null column reads as 0 and lands on the same entry.
    cbSales->setCurrentIndex(std::max(0, cbSales->findData(l.value(QStringLiteral("tcEAut_ID")).toLongLong())));
    edtRemark->setText(text(l, "Remark"));
    // kindChanged() may have disabled these three; unlike unit, amount and price they do not
    // depend on the line, so they are simply turned on again.
    for (QWidget *w : {static_cast<QWidget *>(cbWay), static_cast<QWidget *>(cbSales), static_cast<QWidget *>(edtRemark)})
        w->setEnabled(true);
    {
        // Blocked because a change of text here would run kindChanged(), which finds the stored
        // kind selected and would call FormShow() again in the middle of this one.
        const QSignalBlocker b(cbKind);
        if (cbKind->findText(m_kind) < 0)
            cbKind->addItem(m_kind);
        cbKind->setCurrentText(m_kind);
    }
    // For a gift or returned line all three fields are locked. An ordered set head may change its
    // amount but not its unit or price; a set member may change none of them. The price of an
    // ordinary line also needs isPrice to be non-zero.
    const bool ordered = m_kind == lineKindOrdered();
    cbUnit->setEnabled(ordered && !setLine);
    edtAmount->setEnabled(ordered && !TableBillService::isSetMember(l));
    edtPrice->setEnabled(ordered && !setLine && l.value(QStringLiteral("isPrice")).toInt() != 0);
    updateTotal();
}

// Brings in the list price of the chosen unit, replacing a price typed before; units and
// unitPrices run in parallel by index. For a unit outside the list the index is -1 and the price
// stays. The total is refreshed explicitly, as an equal price text emits no signal.
void TFrmBaseXFPosChuPin::unitChanged()
{
    const int i = m_data.units.indexOf(cbUnit->currentText());
    if (i >= 0)
        edtPrice->setText(m_data.unitPrices.at(i).toPlainString());
    updateTotal();
}

void TFrmBaseXFPosChuPin::kindChanged()
{
    // "赠单" / "退单" take the whole rest off: the other fields stay as they are.
    const bool changing = cbKind->currentText() != m_kind;
    // This can only disable: while another kind is selected all six go off, otherwise each keeps
    // its state. Turning them on again is left to FormShow(), which knows what the line allows.
    for (QWidget *w : {static_cast<QWidget *>(cbUnit), static_cast<QWidget *>(edtAmount),
                       static_cast<QWidget *>(edtPrice), static_cast<QWidget *>(cbWay),
                       static_cast<QWidget *>(cbSales), static_cast<QWidget *>(edtRemark)})
        w->setEnabled(!changing && w->isEnabled());
    // Back on the stored kind the line is read anew, so edits made before the detour through
    // another kind are dropped.
    if (!changing)
        FormShow();
    updateTotal();
}

// Previews the line total from the fields without saving. It runs on each keystroke, so text that
// is no number yet clears the label and raises no message.
void TFrmBaseXFPosChuPin::updateTotal()
{
    if (m_data.line.isEmpty())
        return;
    const QSqlRecord &l = m_data.line;
    // A gift or return shows zero. A set member shows its stored total, since its amount and price
    // cannot be edited here.
    if (cbKind->currentText() != lineKindOrdered() || TableBillService::isSetMember(l)) {
        lblTotal->setText(cbKind->currentText() == lineKindOrdered() ? amount(l, "Total") : Money().toString());
        return;
    }
    const auto a = Money::parse(edtAmount->text().trimmed());
    const auto p = Money::parse(edtPrice->text().trimmed());
    if (!a || !p) {
        lblTotal->clear();
        return;
    }
    // Units already given away, returned or counted in FeiAmount are not charged. With an amount
    // of 3 and a SongAmount of 1, 2 remain billable.
    const Money billable = *a - Money::fromDb(l.value(QStringLiteral("SongAmount")))
        - Money::fromDb(l.value(QStringLiteral("TuiAmount"))) - Money::fromDb(l.value(QStringLiteral("FeiAmount")));
    const Money factor = l.value(QStringLiteral("disCount")).isNull() ? Money::fromInt(1)
                                                                       : Money::fromDb(l.value(QStringLiteral("disCount")));
    // The discount applies to price times billable units, and AddPrice is added afterwards
    // undiscounted. Price 20, 2 billable units, factor 0.8 and AddPrice 5 give 20 × 2 × 0.8 + 5 =
    // 37. A null disCount counts as factor 1.
    lblTotal->setText((p->mul(billable).mul(factor) + Money::fromDb(l.value(QStringLiteral("AddPrice")))).toString());
}

// Writes either a change of kind or the edited fields, not both in one go: when the kind differs,
// the other fields are locked and are not sent.
void TFrmBaseXFPosChuPin::save()
{
    if (m_data.line.isEmpty())
        return;
    const QString kind = cbKind->currentText();
    TableBillResult r;
    if (kind != m_kind) {
        // A gift or returned line cannot be turned back into an ordered one here; the dialog stays
        // open with message 1451.
        if (kind == lineKindOrdered()) {
            say(QStringLiteral("1451"), this);
            return;
        }
        // Tried first with an empty reason, so the authorisation dialog appears only if the
        // service asks for it. Cancelling that dialog returns to this one with nothing written by
        // the retry.
        r = m_service.changeKind(BillAutId, LineAutId, kind, QString());
        if (r.status == Status::NeedsAuthorisation) {
            if (!ready(TFrmBaseXFPos::authorise, QStringLiteral("特权备注"), this))
                return;
            const auto reason = TFrmBaseXFPos::authorise(this, kind == lineKindGift() ? 0 : 1);
            if (!reason)
                return;
            r = m_service.changeKind(BillAutId, LineAutId, kind, *reason);
        }
    } else {
        LineEdit e;
        e.billId = BillAutId;
        e.lineId = LineAutId;
        e.unit = cbUnit->currentText();
        e.amount = edtAmount->text();
        // A locked price is sent as an empty string, which keeps a price the user could not edit
        // apart from one that was entered.
        e.salePrice = edtPrice->isEnabled() ? edtPrice->text() : QString();
        e.way = cbWay->currentText();
        e.salesperson = cbSales->currentData().toLongLong();
        e.remark = edtRemark->text();
        r = m_service.saveLine(e);
    }
    if (!r.ok()) {
        say(r.messageId.isEmpty() ? QStringLiteral("1037") : r.messageId, this);
        // After a lost race the values shown here are out of date, so the dialog closes and the
        // bill window reloads. After other refusals it stays open, so the input can be corrected.
        if (zq::dinein::GuardedBill::isLostRace(r.messageId))
            reject();
        return;
    }
    Saved = true;
    accept();
}

// ---------------------------------------------------------------- TFrmBaseXFPosDiscount

TFrmBaseXFPosDiscount::TFrmBaseXFPosDiscount(Db &db, const Clock &clock, const core::Options &options,
                                             const QString &operatorName, QWidget *parent)
    : TFrmBase(parent), m_service(db, clock, options, operatorName)
{
    // Number and name are shown for orientation only; factor and memo are the input that save()
    // passes on.
    setObjectName(QStringLiteral("FrmBaseXFPosDiscount"));
    setWindowTitle(QStringLiteral("指定折扣"));
    auto *form = new QFormLayout(this);
    auto add = [&](const QString &name, const QString &label, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        form->addRow(label, e);
        return e;
    };
    edtNo = add(QStringLiteral("edtNo"), QStringLiteral("编号"), true);
    edtName = add(QStringLiteral("edtName"), QStringLiteral("出品名称"), true);
    edtDiscount = add(QStringLiteral("edtDiscount"), QStringLiteral("折扣"), false);
    edtDiscount->setToolTip(QStringLiteral("例：0.8 为8折 0.9 为9折"));
    edtMemo = add(QStringLiteral("edtMemo"), QStringLiteral("说明"), false);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    form->addRow(QStringLiteral("金额"), lblTotal);
    auto *buttons = new QHBoxLayout;
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    form->addRow(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseXFPosDiscount::save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Refreshes the preview on each change of the factor. A factor that does not parse, or a line
    // that did not load, clears the label so that no outdated amount remains beside the new input.
    connect(edtDiscount, &QLineEdit::textChanged, this, [this] {
        const auto f = Money::parse(edtDiscount->text().trimmed());
        if (!f || m_line.isEmpty()) {
            lblTotal->clear();
            return;
        }
        const Money billable = Money::fromDb(m_line.value(QStringLiteral("Amount")))
            - Money::fromDb(m_line.value(QStringLiteral("SongAmount")))
            - Money::fromDb(m_line.value(QStringLiteral("TuiAmount")))
            - Money::fromDb(m_line.value(QStringLiteral("FeiAmount")));
        lblTotal->setText(billable.mul(Money::fromDb(m_line.value(QStringLiteral("SPrice")))).mul(*f).toString());
    });
}

void TFrmBaseXFPosDiscount::FormShow()
{
    const LineEditorData d = m_service.lineEditorData(LineAutId);
    // Must be set before edtDiscount is filled below, because that fires the preview handler,
    // which reads m_line.
    m_line = d.line;
    if (!d.ok() || m_line.isEmpty()) {
        say(d.ok() ? QStringLiteral("1406") : QStringLiteral("1037"), this);
        btnSave->setEnabled(false);
        return;
    }
    edtNo->setText(text(m_line, "C_ID"));
    edtName->setText(text(m_line, "C_Name"));
    // A null factor means no discount and is shown as 1, so saving without a change keeps the full
    // price. A line at 0.8 shows its stored factor.
    edtDiscount->setText(m_line.value(QStringLiteral("disCount")).isNull() ? QStringLiteral("1")
                                                                           : quantity(m_line, "disCount"));
    edtMemo->setText(text(m_line, "disMemo"));
}

void TFrmBaseXFPosDiscount::save()
{
    if (m_line.isEmpty())
        return;
    // Both texts are taken once, so the retry after the authorisation sends the same factor and
    // memo that the first try was checked with.
    const QString factor = edtDiscount->text();
    const QString memo = edtMemo->text();
    // Input first, so that a manager is not called for a refusal.
    TableBillResult r = m_service.discountLine(BillAutId, LineAutId, factor, memo, QString());
    if (r.status == Status::NeedsAuthorisation) {
        if (!ready(TFrmBaseXFPos::authorise, QStringLiteral("特权备注"), this))
            return;
        const auto reason = TFrmBaseXFPos::authorise(this, 3);
        if (!reason)
            return;
        r = m_service.discountLine(BillAutId, LineAutId, factor, memo, *reason);
    }
    if (!r.ok()) {
        say(r.messageId.isEmpty() ? QStringLiteral("1037") : r.messageId, this);
        // As in the line editor, a lost race closes the dialog because its copy of the line is out
        // of date; other refusals leave it open for another try.
        if (zq::dinein::GuardedBill::isLostRace(r.messageId))
            reject();
        return;
    }
    Saved = true;
    accept();
}

// ---------------------------------------------------------------- registration

namespace zq::dinein {

// Connects this window with the rest of the program in both directions: how others open a bill,
// and what the bill window calls. It only stores functions, so it can run before the database is
// open. The functions that need the globals test them when called.
void registerTableBill()
{
    using core::golPub;
    InputDialogs::tableBillForm = [](QWidget *parent, const QString &tableCode, const QString &billNo, bool noShareOpen,
                                     int mask) {
        if (!golPub || !core::DM)
            return;
        // The window lives on the stack for one exec(). The fields below are read by FormShow()
        // and the commands, so they are set before exec().
        TFrmBaseXFPos f(core::DM->DBCon, golPub->clock(), *golPub, golPub->OperatorName, parent);
        f.RightsMask = mask;
        f.Tag = InputDialogs::TableBillTag;
        f.TableCode = tableCode;
        f.BillNo = billNo;
        f.NoShareOpen = noShareOpen;
        f.exec();
    };
    TFrmBaseRoomPos::openTableBill = [](QWidget *parent, const QString &tableCode, const QString &billNo,
                                        int noShareOpen) {
        // Goes through InputDialogs rather than creating the window here, and then refreshes the
        // room map so that it can show what was done to the table.
        InputDialogs::OpenTableBillForm(tableCode, billNo, noShareOpen != 0, parent);
        TFrmBaseRoomPos::refreshIfOpen();
    };
    TFrmBaseXFPos::orderEntry = [](QWidget *parent, qint64 billId, const QString &tableCode, const QString &billNo) {
        return TFrmBaseSelChuPin::openOrderEntry(parent, int(billId), tableCode, billNo);
    };
    TFrmBaseXFPos::checkout = [](QWidget *parent, const QString &billNo, const QString &tableCode) {
        TFrmGath::openChecked(parent, billNo, tableCode);
    };
    TFrmBaseXFPos::pickTable = [](QWidget *parent) -> std::optional<QString> {
        if (!golPub || !core::DM)
            return std::nullopt;
        TFrmBaseSelRoom picker(core::DM->DBCon, golPub->orderHour, parent);
        picker.StateFilter = 4;   // tables in use
        picker.exec();
        // The result needs both a confirmation and at least one room. The bill window shows one
        // table, so only the first chosen room counts.
        if (!picker.Confirmed || picker.ChosenRooms.isEmpty())
            return std::nullopt;
        return picker.ChosenRooms.first();
    };
    TFrmBaseXFPos::openingForm = [](QWidget *parent, const QString &tableCode, const QString &billNo, bool shared) {
        // Starts with the number passed in, so if the opening form writes no other number the
        // caller gets its own bill back and openShared() reloads the one it had.
        QString result = billNo;
        InputDialogs::OpenTableOpeningForm(tableCode, billNo, &result, shared, 0, parent);
        return result;
    };
    TFrmBaseXFPos::billRemark = [](QWidget *parent) -> std::optional<QString> {
        if (!core::DM)
            return std::nullopt;
        TFrmSelBillRemark dlg(core::DM->DBCon, parent);
        dlg.exec();
        // Tested before the text is read, so a cancelled dialog leaves the bill's remark alone
        // while an accepted empty text clears it.
        if (!dlg.Accepted)
            return std::nullopt;
        return dlg.Edit1->text();
    };
    TFrmBaseXFPos::selectSurname = [](QWidget *parent) { return InputDialogs::SelectSurname(parent); };
    TFrmBaseXFPos::authorise = [](QWidget *parent, int mode) { return TFrmBaseSelTSMemo::Authorise(mode, parent); };
    TFrmBaseXFPos::refreshTableMap = [] { TFrmBaseRoomPos::refreshIfOpen(); };
}

} // namespace zq::dinein

#include "moc_FrmTableBill.cpp"
