/*
 * Edits one table reservation: header, tables, dishes and banquet hosts. FormShow loads the record
 * named by OpenCNo, or a new one when it is empty, into m_res, the working copy; m_stored keeps
 * the state last loaded or saved. Header values live in the widgets until takeHeader reads them,
 * and hosts live in their grid until takeHosts does, while tables and dishes are changed in m_res
 * first and then redrawn. m_filling tells the form's own filling from the user's edits, m_dirty
 * records unsaved changes, and m_locked blocks editing. The registration at the end opens the form
 * for other windows.
 */
#include "FrmBaseCOrder.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "FrmBaseSelChuPin.h"
#include "FrmTablePicker.h"
#include "FrmWaiterPicker.h"
#include "InputDialogs.h"
#include "Messenger.h"
#include "Options.h"
#include "OrderEntry.h"

#include <QAction>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::dinein;
using zq::core::showNumberedMessage;

// Empty until registerReservationEntry sets it, so print tests it before the call.
std::function<void(QWidget *, int, int)> TFrmBaseCOrder::openPrintDesigner;

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    // A maxLength of 0 leaves Qt's own default limit in place, as for the opening time, which is
    // read-only anyway.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QTableWidget *grid(QWidget *parent, const char *name, const char *modelName, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->model()->setObjectName(QLatin1String(modelName));   // print data set "RMDS" + name
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    // The user cannot type into a list by default; buildUi loosens this for the hosts only. Tables
    // and dishes have to change through m_res, or the grid and the record would drift apart.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Makes the actions added to the grid its context menu, which is how the delete actions below
    // reach the user.
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
    return g;
}

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

QString dateTimeText(const QDateTime &dt)
{
    // An invalid time becomes empty text, both on the form and in the printed header.
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

// Only builds the widgets. The data comes in FormShow, so OpenCNo and RightsMask can still be set
// between construction and exec.
TFrmBaseCOrder::TFrmBaseCOrder(Db &db, const Clock &clock, const core::Options &options,
                               const ReservationOperator &op, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options), m_operator(op)
{
    setObjectName(QStringLiteral("FrmBaseCOrder"));
    setWindowTitle(QStringLiteral("预订登记"));
    Tag = PrintTag;
    resize(900, 640);
    buildUi();
}

// Apart from the meal menu, the signals are connected at the end, when the widgets the handlers
// touch all exist and the initial texts can no longer set off a handler.
void TFrmBaseCOrder::buildUi()
{
    auto *root = new QVBoxLayout(this);

    // Commands
    auto *bar = new QHBoxLayout;
    btnNew = makeButton(this, QStringLiteral("btnNew"), QStringLiteral("新增(F2)"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存(F4)"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除(F8)"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消(F5)"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {btnNew, btnSave, btnDelete, btnCancel, btnPrint, btnHelp, btnClose})
        bar->addWidget(b);
    bar->addStretch(1);
    lblFinish = new QLabel(QStringLiteral("完成"), this);
    lblFinish->setObjectName(QStringLiteral("lblFinish"));
    lblVoid = new QLabel(QStringLiteral("作废"), this);
    lblVoid->setObjectName(QStringLiteral("lblVoid"));
    // Both marks start hidden; showHeader decides which one is seen, at most one at a time.
    for (QLabel *l : {lblFinish, lblVoid}) {
        l->setStyleSheet(QStringLiteral("color: red; font-size: 18pt; font-weight: bold;"));
        l->hide();
        bar->addWidget(l);
    }
    root->addLayout(bar);

    // Header
    auto *head = new QGridLayout;
    cbCType = new QComboBox(this);
    cbCType->setObjectName(QStringLiteral("cbCType"));
    cbCType->addItems({QStringLiteral("订台"), QStringLiteral("订席")});
    edtCNo = lineEdit(this, "edtCNo", 50, true);
    edtODate = lineEdit(this, "edtODate", 0, true);
    edtOperator = lineEdit(this, "edtOperator", 10, true);
    edtCID = lineEdit(this, "edtCID", 50);
    edtCName = lineEdit(this, "edtCName", 50);
    btnSurname = makeButton(this, QStringLiteral("btnSurname"), QStringLiteral("姓"));
    btnClient = makeButton(this, QStringLiteral("btnClient"), QStringLiteral("..."));
    edtTel = lineEdit(this, "edtTel", 50);
    edtMNum = lineEdit(this, "edtMNum", 9);
    edtRNum = lineEdit(this, "edtRNum", 9);
    edtDPay = lineEdit(this, "edtDPay", 18);
    chkPayGath = new QCheckBox(QStringLiteral("计消费"), this);
    chkPayGath->setObjectName(QStringLiteral("chkPayGath"));
    btnMeal = new QToolButton(this);
    btnMeal->setObjectName(QStringLiteral("btnMeal"));
    btnMeal->setText(QStringLiteral("市别"));
    btnMeal->setPopupMode(QToolButton::InstantPopup);
    mnuMeal = new QMenu(btnMeal);
    // The lambda holds its own copy of meal, since the loop variable is gone by the time the user
    // picks an entry.
    for (const QString &meal : {QStringLiteral("早市餐饮"), QStringLiteral("中餐"), QStringLiteral("晚餐"),
                                QStringLiteral("夜市餐饮")})
        connect(mnuMeal->addAction(meal), &QAction::triggered, this, [this, meal] { setMeal(meal); });
    btnMeal->setMenu(mnuMeal);
    dtDDate = new QDateTimeEdit(this);
    dtDDate->setObjectName(QStringLiteral("dtDDate"));
    dtDDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtDDate->setCalendarPopup(true);
    // The salesman's code and name are read-only because chooseSalesman sets them together with
    // the employee id in m_res; typing here would part the three.
    edtEID = lineEdit(this, "edtEID", 50, true);
    btnSalesman = makeButton(this, QStringLiteral("btnSalesman"), QStringLiteral("..."));
    edtEName = lineEdit(this, "edtEName", 50, true);
    edtRemark = lineEdit(this, "edtRemark", 100);

    // Puts a field and its buttons into one widget, so that the pair takes a single grid cell. The
    // stretch of 1 gives spare width to the field.
    auto withButtons = [this](QWidget *field, std::initializer_list<QWidget *> extra) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(field, 1);
        for (QWidget *b : extra)
            h->addWidget(b);
        return w;
    };
    int row = 0;
    // col counts pairs of label and field: pair 2 takes grid columns 4 and 5. row is captured by
    // reference, so each ++row between the calls moves the following pairs down a line.
    auto add = [&](const QString &label, QWidget *w, int col) {
        head->addWidget(new QLabel(label, this), row, col * 2);
        head->addWidget(w, row, col * 2 + 1);
    };
    add(QStringLiteral("预订类型"), cbCType, 0);
    add(QStringLiteral("流水号"), edtCNo, 1);
    add(QStringLiteral("开单时间"), edtODate, 2);
    ++row;
    add(QStringLiteral("手工单号"), edtCID, 0);
    add(QStringLiteral("客人"), withButtons(edtCName, {btnSurname, btnClient}), 1);
    add(QStringLiteral("电话"), edtTel, 2);
    ++row;
    add(QStringLiteral("人数"), edtMNum, 0);
    add(QStringLiteral("台数"), edtRNum, 1);
    add(QStringLiteral("订金"), withButtons(edtDPay, {chkPayGath}), 2);
    ++row;
    add(QStringLiteral("到达时间"), withButtons(dtDDate, {btnMeal}), 0);
    add(QStringLiteral("营销员"), withButtons(edtEID, {btnSalesman, edtEName}), 1);
    add(QStringLiteral("操作员"), edtOperator, 2);
    ++row;
    head->addWidget(new QLabel(QStringLiteral("备注"), this), row, 0);
    // Spans columns 1 to 5, everything right of its label across the three pairs.
    head->addWidget(edtRemark, row, 1, 1, 5);
    root->addLayout(head);

    // Lists
    auto *lists = new QHBoxLayout;
    auto *gbRooms = new QGroupBox(QStringLiteral("预订房台号"), this);
    auto *rl = new QVBoxLayout(gbRooms);
    gridRooms = grid(gbRooms, "gridRooms", "qryRoom", {QStringLiteral("房台号"), QStringLiteral("房台名称")});
    actDeleteRoom = new QAction(QStringLiteral("删除"), gridRooms);
    gridRooms->addAction(actDeleteRoom);
    btnArrange = makeButton(gbRooms, QStringLiteral("btnArrange"), QStringLiteral("安排房号"));
    rl->addWidget(gridRooms, 1);
    rl->addWidget(btnArrange);
    lists->addWidget(gbRooms, 1);

    auto *gbDishes = new QGroupBox(QStringLiteral("预订菜单(每席菜单)"), this);
    auto *dl = new QVBoxLayout(gbDishes);
    gridDishes = grid(gbDishes, "gridDishes", "qryMenu",
                      {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                       QStringLiteral("价格"), QStringLiteral("金额")});
    actDeleteDish = new QAction(QStringLiteral("删除"), gridDishes);
    gridDishes->addAction(actDeleteDish);
    lblDishSum = new QLabel(this);
    lblDishSum->setObjectName(QStringLiteral("lblDishSum"));
    btnDishes = makeButton(gbDishes, QStringLiteral("btnDishes"), QStringLiteral("选择菜品"));
    dl->addWidget(gridDishes, 1);
    dl->addWidget(lblDishSum);
    dl->addWidget(btnDishes);
    lists->addWidget(gbDishes, 2);

    auto *gbHosts = new QGroupBox(QStringLiteral("宴席邀请人"), this);
    auto *hl = new QVBoxLayout(gbHosts);
    gridHosts = grid(gbHosts, "gridHosts", "qryMan", {QStringLiteral("姓名"), QStringLiteral("备注")});
    // Hosts are typed straight into the grid. Between calls of takeHosts the grid, not
    // m_res.hosts, therefore holds their current state.
    gridHosts->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);
    actDeleteHost = new QAction(QStringLiteral("删除"), gridHosts);
    gridHosts->addAction(actDeleteHost);
    auto *hb = new QHBoxLayout;
    btnHostInsert = makeButton(gbHosts, QStringLiteral("btnHostInsert"), QStringLiteral("插入"));
    btnHostDelete = makeButton(gbHosts, QStringLiteral("btnHostDelete"), QStringLiteral("删除"));
    btnHostEdit = makeButton(gbHosts, QStringLiteral("btnHostEdit"), QStringLiteral("编辑"));
    btnHostPost = makeButton(gbHosts, QStringLiteral("btnHostPost"), QStringLiteral("确认"));
    btnHostCancel = makeButton(gbHosts, QStringLiteral("btnHostCancel"), QStringLiteral("撤消"));
    for (QPushButton *b : {btnHostInsert, btnHostDelete, btnHostEdit, btnHostPost, btnHostCancel})
        hb->addWidget(b);
    hl->addWidget(gridHosts, 1);
    hl->addLayout(hb);
    lists->addWidget(gbHosts, 1);
    root->addLayout(lists, 1);

    // Stays empty until print fills it with the header as a single row.
    qryOrder = new QStandardItemModel(this);
    qryOrder->setObjectName(QStringLiteral("qryOrder"));

    // Wiring
    connect(btnNew, &QPushButton::clicked, this, &TFrmBaseCOrder::newReservation);
    connect(btnSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseCOrder::deleteReservation);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseCOrder::cancelEdits);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseCOrder::print);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &TFrmBaseCOrder::reject);
    connect(btnSurname, &QPushButton::clicked, this, &TFrmBaseCOrder::chooseSurname);
    connect(btnClient, &QPushButton::clicked, this, &TFrmBaseCOrder::chooseClient);
    connect(btnSalesman, &QPushButton::clicked, this, &TFrmBaseCOrder::chooseSalesman);
    connect(btnArrange, &QPushButton::clicked, this, &TFrmBaseCOrder::arrangeTables);
    connect(btnDishes, &QPushButton::clicked, this, &TFrmBaseCOrder::chooseDishes);
    connect(actDeleteRoom, &QAction::triggered, this, [this] { deleteRow(gridRooms); });
    connect(actDeleteDish, &QAction::triggered, this, [this] { deleteRow(gridDishes); });
    connect(actDeleteHost, &QAction::triggered, this, [this] { deleteRow(gridHosts); });
    connect(btnHostDelete, &QPushButton::clicked, this, [this] { deleteRow(gridHosts); });
    connect(btnHostInsert, &QPushButton::clicked, this, [this] {
        const int r = gridHosts->rowCount();
        // setItem raises itemChanged, which m_filling silences while the row is built. The blank
        // items are needed because editItem opens an editor on an existing item only. The explicit
        // changed call at the end then marks the form once.
        m_filling = true;
        gridHosts->insertRow(r);
        gridHosts->setItem(r, 0, cell(QString()));
        gridHosts->setItem(r, 1, cell(QString()));
        m_filling = false;
        gridHosts->setCurrentCell(r, 0);
        gridHosts->editItem(gridHosts->item(r, 0));
        changed();
    });
    connect(btnHostEdit, &QPushButton::clicked, this, [this] {
        if (QTableWidgetItem *it = gridHosts->currentItem())
            gridHosts->editItem(it);
    });
    // Posting commits the open editor; cancelling drops what it holds.
    connect(btnHostPost, &QPushButton::clicked, this, [this] { gridHosts->setFocus(); takeHosts(); });
    // fillHosts rebuilds the grid from m_res.hosts, so besides the open editor all host changes
    // made since hosts were last taken over are undone.
    connect(btnHostCancel, &QPushButton::clicked, this, [this] {
        gridHosts->setCurrentItem(nullptr);
        fillHosts();
    });
    connect(gridHosts, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            changed();
    });
    for (QLineEdit *e : {edtCID, edtCName, edtTel, edtMNum, edtRNum, edtDPay, edtRemark})
        connect(e, &QLineEdit::textEdited, this, &TFrmBaseCOrder::changed);
    // activated, like textEdited above, fires only for the user's own input and not for values set
    // by code. showHeader therefore does not mark the form through these fields, and the choosers
    // that call setText have to set m_dirty themselves.
    connect(cbCType, &QComboBox::activated, this, &TFrmBaseCOrder::changed);
    // toggled and dateTimeChanged also fire when code sets the value, so these two need the
    // m_filling test while showHeader runs.
    connect(chkPayGath, &QCheckBox::toggled, this, [this] {
        if (!m_filling)
            changed();
    });
    connect(dtDDate, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_filling)
            changed();
    });

    const struct {
        Qt::Key key;
        std::function<void()> act;
    } keys[] = {
        {Qt::Key_F2, [this] { newReservation(); }},
        {Qt::Key_F4, [this] { save(); }},
        {Qt::Key_F8, [this] { deleteReservation(); }},
        {Qt::Key_F5, [this] { cancelEdits(); }},
    };
    for (const auto &k : keys) {
        auto *s = new QShortcut(QKeySequence(k.key), this);
        // connect stores its own copy of the function, so the keys array may end with this method.
        // The shortcuts are kept in m_keys for focusMoved to switch.
        connect(s, &QShortcut::activated, this, k.act);
        m_keys << s;
    }
    // While a list has the focus, its keys are its own.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

void TFrmBaseCOrder::focusMoved(QWidget *now)
{
    bool inList = false;
    // Walks up the parents because a cell editor or viewport is what really gets the focus, not
    // the grid itself. When now is null, as when the focus leaves the program, the loop does not
    // run and the shortcuts are enabled.
    for (QWidget *w = now; w && w != this; w = w->parentWidget())
        if (w == gridRooms || w == gridDishes || w == gridHosts)
            inList = true;
    for (QShortcut *s : std::as_const(m_keys))
        s->setEnabled(!inList);
}

// Tests one bit of RightsMask, which the opener sets. The form asks for 4 to start a reservation,
// arrange tables or choose dishes, 8 to save, 16 to delete the reservation or a row, and 32 to
// print.
bool TFrmBaseCOrder::right(int bit)
{
    return core::TCanYinPublic::HasRight(bit, RightsMask, true);
}

void TFrmBaseCOrder::FormShow()
{
    TFrmBase::FormShow();
    loadReservation();
}

// Serves both the first showing and newReservation. Either way the record goes to m_res first,
// then to m_stored, and only then to the widgets, because the fill methods and lockEditing read
// m_res.
void TFrmBaseCOrder::loadReservation()
{
    if (OpenCNo.isEmpty()) {
        const auto n = Reservations::newReservation(m_db, m_clock, m_operator);
        if (!n.ok) {
            core::Messenger::current().error(n.error, windowTitle());
            // With no record to work on, the form shows a blank one and locks itself, so that save
            // and the other editing commands refuse to run on it.
            m_res = Reservation();
            m_stored = m_res;
            showHeader();
            lockEditing(true);
            return;
        }
        m_res = n.reservation;
    } else {
        QString error;
        const auto found = Reservations::load(m_db, OpenCNo, &error);
        if (!found) {
            // An empty error means that the query worked but found no such reservation, which gets
            // its own message; otherwise the database's text is shown.
            if (!error.isEmpty())
                core::Messenger::current().error(error, windowTitle());
            else
                showNumberedMessage(QStringLiteral("1473"), false, this);
            m_res = Reservation();
            m_stored = m_res;
            showHeader();
            lockEditing(true);
            return;
        }
        m_res = *found;
    }
    m_stored = m_res;
    showHeader();
    fillRooms();
    fillDishes();
    fillHosts();
    lockEditing(m_res.locked());
    // Reset last, after the widgets are filled, so that a freshly loaded reservation counts as
    // unchanged.
    m_dirty = false;
}

void TFrmBaseCOrder::showHeader()
{
    // m_filling is a plain flag and not a counter: a fill method called inside another would
    // switch it off too early. Call them one after the other, as save does.
    m_filling = true;
    const int type = cbCType->findText(m_res.CType);
    // A type that is not among the entries gives -1 and shows the first entry; takeHeader then
    // reads that entry's text.
    cbCType->setCurrentIndex(type < 0 ? 0 : type);
    edtCNo->setText(m_res.CNo);
    edtODate->setText(dateTimeText(m_res.ODate));
    edtOperator->setText(m_res.operatorName);
    edtCID->setText(m_res.C_ID);
    edtCName->setText(m_res.CName);
    edtTel->setText(m_res.Tel);
    edtMNum->setText(QString::number(m_res.MNum));
    edtRNum->setText(QString::number(m_res.RNum));
    edtDPay->setText(m_res.DPay.toString(2));
    chkPayGath->setChecked(m_res.isPayGath);
    // The editor cannot show an invalid time, so a record without an arrival time starts from the
    // present moment.
    dtDDate->setDateTime(m_res.DDate.isValid() ? m_res.DDate : m_clock.now());
    edtEID->setText(m_res.E_ID);
    edtEName->setText(m_res.E_Name);
    edtRemark->setText(m_res.Remark);
    // A finished reservation shows "完成" whatever its status.
    lblFinish->setVisible(m_res.isFinish);
    lblVoid->setVisible(!m_res.isFinish && m_res.isVoid());
    m_filling = false;
}

// Reads the header back into m_res, all or nothing: the three numbers are parsed first, and if one
// of them is unreadable a message appears and m_res stays as it was. Number, opening time and
// operator are not read back, as the user cannot edit them. The employee id has no widget and is
// left to the choosers.
bool TFrmBaseCOrder::takeHeader()
{
    const auto guests = Reservations::parseCount(edtMNum->text());
    const auto tables = Reservations::parseCount(edtRNum->text());
    const auto deposit = Reservations::parseMoney(edtDPay->text());
    if (!guests || !tables || !deposit) {
        showNumberedMessage(QStringLiteral("1470"), false, this);
        return false;
    }
    m_res.CType = cbCType->currentText();
    m_res.C_ID = edtCID->text();
    m_res.CName = edtCName->text();
    m_res.Tel = edtTel->text();
    m_res.MNum = *guests;
    m_res.RNum = *tables;
    m_res.DPay = *deposit;
    m_res.isPayGath = chkPayGath->isChecked();
    m_res.DDate = dtDDate->dateTime();
    m_res.E_ID = edtEID->text();
    m_res.E_Name = edtEName->text();
    m_res.Remark = edtRemark->text();
    return true;
}

// Rows follow the order of m_res.rooms, and deleteRow relies on it: it uses the grid row as the
// index into the list. fillDishes keeps the same rule.
void TFrmBaseCOrder::fillRooms()
{
    m_filling = true;
    gridRooms->setRowCount(0);
    for (const ReservationRoom &r : std::as_const(m_res.rooms)) {
        const int row = gridRooms->rowCount();
        gridRooms->insertRow(row);
        gridRooms->setItem(row, 0, cell(r.R_ID));
        gridRooms->setItem(row, 1, cell(r.R_Name));
    }
    m_filling = false;
}

void TFrmBaseCOrder::fillDishes()
{
    m_filling = true;
    gridDishes->setRowCount(0);
    // The sums are rebuilt on each fill from the lines' own values; the amount is taken from Total
    // and not multiplied out here. Quantities 2 and 1 with totals 36 and 20 show as 3 and 56.
    Money amount, total;
    for (const ReservationDish &d : std::as_const(m_res.dishes)) {
        const int row = gridDishes->rowCount();
        gridDishes->insertRow(row);
        gridDishes->setItem(row, 0, cell(d.C_ID));
        gridDishes->setItem(row, 1, cell(d.C_Name));
        gridDishes->setItem(row, 2, cell(d.Unit));
        gridDishes->setItem(row, 3, cell(d.Amount.toString(2)));
        gridDishes->setItem(row, 4, cell(d.SPrice.toString(2)));
        gridDishes->setItem(row, 5, cell(d.Total.toString(2)));
        amount += d.Amount;
        total += d.Total;
    }
    lblDishSum->setText(QStringLiteral("合计  数量：%1  金额：%2").arg(amount.toString(2), total.toString(2)));
    m_filling = false;
}

// Replaces whatever the grid holds with m_res.hosts. To keep rows the user has typed, call
// takeHosts first, as save does.
void TFrmBaseCOrder::fillHosts()
{
    m_filling = true;
    gridHosts->setRowCount(0);
    for (const ReservationHost &h : std::as_const(m_res.hosts)) {
        const int row = gridHosts->rowCount();
        gridHosts->insertRow(row);
        gridHosts->setItem(row, 0, cell(h.BName));
        gridHosts->setItem(row, 1, cell(h.Remark));
    }
    m_filling = false;
}

void TFrmBaseCOrder::takeHosts()
{
    // An editor still open hands its text over first.
    for (QWidget *editor : gridHosts->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // An editor that was already closed can remain a hidden child of the viewport until it is
        // deleted; its text must not be committed again.
        if (!editor->isVisible())
            continue;
        // commitData and closeEditor are protected slots of the view, so they are reached by name
        // through the meta-object. The commit has to come before the rows are read below, or the
        // text still being typed would be missing.
        QMetaObject::invokeMethod(gridHosts, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(gridHosts, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    m_res.hosts.clear();
    for (int r = 0; r < gridHosts->rowCount(); ++r) {
        // A cell may have no item at all and then counts as empty. A row with only a remark is
        // kept, with an empty name.
        const QString name = gridHosts->item(r, 0) ? gridHosts->item(r, 0)->text().trimmed() : QString();
        const QString remark = gridHosts->item(r, 1) ? gridHosts->item(r, 1)->text() : QString();
        if (name.isEmpty() && remark.trimmed().isEmpty())
            continue;   // an inserted row left empty
        // The cuts hold names to 50 and remarks to 100 characters, since the cell editor sets no
        // limit of its own here.
        m_res.hosts.append({name.left(50), remark.left(100)});
    }
}

// Call it after m_res is set, because the deposit fields also depend on m_res.isReturn. The grids
// of tables and dishes stay enabled, so a locked reservation can still be scrolled and read; only
// their delete actions go. New, print, help and close remain available too.
void TFrmBaseCOrder::lockEditing(bool locked)
{
    m_locked = locked;
    for (QWidget *w : std::initializer_list<QWidget *>{btnSave, btnDelete, btnCancel, btnArrange, btnDishes, gridHosts,
                                                        btnHostInsert, btnHostDelete, btnHostEdit, btnHostPost,
                                                        btnHostCancel, cbCType, edtCID, edtCName, btnSurname,
                                                        btnClient, edtTel, edtMNum, edtRNum, btnMeal, dtDDate,
                                                        btnSalesman, edtRemark})
        w->setEnabled(!locked);
    // A refunded deposit is settled: neither "计消费" nor the amount may change.
    edtDPay->setEnabled(!locked && !m_res.isReturn);
    chkPayGath->setEnabled(!locked && !m_res.isReturn);
    for (QAction *a : {actDeleteRoom, actDeleteDish, actDeleteHost})
        a->setEnabled(!locked);
}

void TFrmBaseCOrder::changed()
{
    if (!m_filling)
        m_dirty = true;
}

// Shared by the three lists, the context menus and the hosts' delete button. Tables and dishes are
// removed from m_res and redrawn. A host is removed from the grid alone, because redrawing from
// m_res.hosts would lose what was typed since the last takeHosts.
void TFrmBaseCOrder::deleteRow(QTableWidget *g)
{
    if (m_locked || !right(16))
        return;
    const int r = g->currentRow();
    if (r < 0)
        return;
    if (g == gridRooms && r < m_res.rooms.size()) {
        m_res.rooms.removeAt(r);
        fillRooms();
    } else if (g == gridDishes && r < m_res.dishes.size()) {
        m_res.dishes.removeAt(r);
        fillDishes();
    } else if (g == gridHosts) {
        // The guard covers signals raised by the removal; m_dirty is set once for all three lists
        // below.
        m_filling = true;
        gridHosts->removeRow(r);
        m_filling = false;
    }
    m_dirty = true;
}

void TFrmBaseCOrder::newReservation()
{
    if (!right(4))
        return;
    // Asks only when there are changes that could still be saved; a locked form has none.
    // Answering no keeps the present reservation.
    if (m_dirty && !m_locked && !showNumberedMessage(QStringLiteral("1120"), true, this))
        return;
    // An empty OpenCNo is what makes loadReservation start a new record instead of reading one.
    OpenCNo.clear();
    loadReservation();
}

// Returns true only when the reservation was stored. The header is taken before the hosts, so an
// unreadable number stops the save early; in each failing case the form stays open with the user's
// input and m_dirty as they were.
bool TFrmBaseCOrder::save()
{
    if (m_locked || !right(8))
        return false;
    if (!takeHeader())
        return false;
    takeHosts();
    const ReservationSaveResult r = Reservations::save(m_db, m_clock, m_options, m_res);
    if (!r.ok()) {
        // A failure with a text of its own shows that first, then the numbered message follows as
        // for the other refusals.
        if (r.outcome == ReservationSaveResult::Outcome::Failed && !r.error.isEmpty())
            core::Messenger::current().error(r.error, windowTitle());
        showNumberedMessage(r.messageId(), false, this);
        return false;
    }
    showNumberedMessage(r.messageId(), false, this);
    // Reads the record back so that the form shows what was really stored. If the reading fails,
    // m_res stays as it was sent to save and the rest goes on.
    if (const auto back = Reservations::loadById(m_db, r.autId))
        m_res = *back;
    m_stored = m_res;
    // From here on a reload of the form opens this reservation and not another new one.
    OpenCNo = m_res.CNo;
    showHeader();
    fillRooms();
    fillDishes();
    fillHosts();
    // The stored record may be locked where the edited one was not, so the state is worked out
    // afresh.
    lockEditing(m_res.locked());
    m_dirty = false;
    // Page 1 is the list of conflicting tables, filled by the sweep that ran with the save.
    if (r.sweep.showAnomalies)
        InputDialogs::ShowAnomalyWindow(1, this);
    return true;
}

void TFrmBaseCOrder::deleteReservation()
{
    // A record whose autId is 0 has no stored row to remove, so the command does nothing.
    if (m_locked || !right(16) || m_res.autId == 0)
        return;
    if (!showNumberedMessage(QStringLiteral("1031"), true, this))
        return;
    const ReservationDeleteResult r = Reservations::remove(m_db, m_res.autId);
    if (!r.ok()) {
        if (r.outcome == ReservationDeleteResult::Outcome::Failed && !r.error.isEmpty())
            core::Messenger::current().error(r.error, windowTitle());
        showNumberedMessage(r.messageId(), false, this);
        return;
    }
    // Accepting ends the form without passing through reject, so no question about unsaved changes
    // follows a deletion.
    m_dirty = false;
    accept();
}

void TFrmBaseCOrder::cancelEdits()
{
    if (m_locked)
        return;
    // The header goes back to what was loaded or saved; the lists stay.
    takeHosts();
    // takeHosts has to run before this copy, or host rows typed into the grid would not be among
    // the lists kept. The employee id returns with the header, since it is part of m_stored. The
    // grids need no redraw because their lists do not change, and m_dirty stays as it is for the
    // same reason.
    const Reservation lists = m_res;
    m_res = m_stored;
    m_res.rooms = lists.rooms;
    m_res.dishes = lists.dishes;
    m_res.hosts = lists.hosts;
    showHeader();
}

void TFrmBaseCOrder::arrangeTables()
{
    if (m_locked || !right(4))
        return;
    TFrmBaseSelRoom picker(m_db, m_options.orderHour, this);
    picker.ReserveTime = dtDDate->dateTime();
    // A count that cannot be read becomes 0, and then the picker keeps the count it starts with.
    const int wanted = Reservations::parseCount(edtRNum->text()).value_or(0);
    if (wanted > 0)
        picker.edtCount->setText(QString::number(wanted));
    picker.exec();
    // The picker's own flag decides, not the result of exec; a cancelled picker leaves the list as
    // it is.
    if (picker.Confirmed)
        addTables(picker.ChosenRooms);
}

// Adds tables by code and skips blank ones, those already listed and those whose name is not
// found. With A1 listed, the codes A1, blank and A2 lead to one lookup and one new row, A2. A
// failed lookup drops only its own code; the loop goes on with the next.
void TFrmBaseCOrder::addTables(const QStringList &codes)
{
    bool added = false;
    for (const QString &code : codes) {
        if (code.trimmed().isEmpty() || m_res.hasRoom(code))
            continue;
        QString error;
        const auto name = Reservations::tableName(m_db, code, &error);
        if (!name) {
            if (!error.isEmpty())
                core::Messenger::current().error(error, windowTitle());
            continue;
        }
        m_res.rooms.append({code.trimmed(), *name});
        added = true;
    }
    // The redraw and the unsaved mark come only if a table was really added, so picking listed
    // tables again leaves the form unchanged.
    if (added) {
        fillRooms();
        m_dirty = true;
    }
}

void TFrmBaseCOrder::chooseDishes()
{
    if (m_locked || !right(4))
        return;
    TFrmBaseSelChuPin entry(m_db, m_clock, m_options, m_operator.name, this);
    entry.ReservationMode = true;
    // The dish entry gets the number of tables typed in the header, or 0 if it cannot be read, and
    // below, in Tag, the number of tables already arranged.
    entry.sbtNumTag = Reservations::parseCount(edtRNum->text()).value_or(0);
    entry.sbtNum->setText(QStringLiteral("订台数"));
    entry.Tag = int(m_res.rooms.size());
    entry.exec();
    if (!entry.Saved)
        return;
    // Numbers go on from the dishes already listed; a set meal's own line has none.
    int no = 0;
    for (const ReservationDish &d : std::as_const(m_res.dishes))
        no = qMax(no, d.No);
    // The chosen lines are added after the existing ones. If the highest number so far is 3, a set
    // meal's head followed by two dishes gets 0, 4 and 5: ++no runs only for lines that are not a
    // head.
    for (const OrderLine &line : entry.order().lines)
        m_res.dishes.append(ReservationDish::fromOrderLine(line, line.isHead() ? 0 : ++no));
    fillDishes();
    m_dirty = true;
}

void TFrmBaseCOrder::chooseSalesman()
{
    if (m_locked)
        return;
    TFrmBaseSelServerMan picker(m_db, this);
    picker.exec();
    if (!picker.Accepted)
        return;
    const QVariantMap row = picker.current();
    edtEID->setText(row.value(QStringLiteral("E_ID")).toString());
    edtEName->setText(row.value(QStringLiteral("E_Name")).toString());
    // The employee the opening credits follows the salesman.
    m_res.B_EmployeeAut_ID = row.value(QStringLiteral("Aut_ID")).toLongLong();
    // setText on the two fields above raises no textEdited, so the change has to be marked here.
    m_dirty = true;
}

void TFrmBaseCOrder::chooseClient()
{
    if (m_locked)
        return;
    QString code, name;
    const int id = InputDialogs::SelectClient(0, code, name, this);
    // A negative id means that no client was chosen, and nothing is touched.
    if (id < 0)
        return;
    edtCName->setText(name);
    QString error;
    // The name is already in place by now, so a client that cannot be read costs only the
    // telephone and the employee. This sets the same employee id as chooseSalesman: whichever of
    // the two ran last decides it.
    if (const auto client = Reservations::findClient(m_db, id, &error)) {
        edtTel->setText(client->tel);
        m_res.B_EmployeeAut_ID = client->employeeId;
    } else if (!error.isEmpty()) {
        core::Messenger::current().error(error, windowTitle());
    }
    m_dirty = true;
}

void TFrmBaseCOrder::chooseSurname()
{
    if (m_locked)
        return;
    const QString s = InputDialogs::SelectSurname(this);
    // An empty answer means that nothing was chosen, and the name stays. Otherwise the surname
    // replaces the whole name field.
    if (s.isEmpty())
        return;
    edtCName->setText(s);
    m_dirty = true;
}

void TFrmBaseCOrder::setMeal(const QString &meal)
{
    if (m_locked)
        return;
    // No m_dirty is needed here: dateTimeChanged marks the form, and it fires only if the time
    // really changes.
    dtDDate->setDateTime(Reservations::mealTime(dtDDate->dateTime(), meal));
}

// Prints what the widgets show, so changes not yet saved are included, and works on a locked
// reservation too.
void TFrmBaseCOrder::print()
{
    if (!right(32))
        return;
    // The header as a one-row data set beside the three lists.
    const QStringList fields{QStringLiteral("CNo"),   QStringLiteral("C_ID"),  QStringLiteral("CType"),
                             QStringLiteral("CName"), QStringLiteral("Tel"),   QStringLiteral("MNum"),
                             QStringLiteral("RNum"),  QStringLiteral("ODate"), QStringLiteral("DDate"),
                             QStringLiteral("E_Name"), QStringLiteral("DPay"), QStringLiteral("Remark"),
                             QStringLiteral("operator")};
    // The values are matched to the fields by position alone, 13 of each. A field added to one
    // list needs its value at the same place in the other.
    const QStringList values{edtCNo->text(), edtCID->text(),  cbCType->currentText(), edtCName->text(),
                             edtTel->text(), edtMNum->text(), edtRNum->text(),       edtODate->text(),
                             dateTimeText(dtDDate->dateTime()), edtEName->text(), edtDPay->text(),
                             edtRemark->text(), edtOperator->text()};
    // clear removes the column titles along with the old row, so the titles are set again on each
    // print.
    qryOrder->clear();
    qryOrder->setHorizontalHeaderLabels(fields);
    QList<QStandardItem *> row;
    for (const QString &v : values)
        row << new QStandardItem(v);
    qryOrder->appendRow(row);
    if (openPrintDesigner)
        openPrintDesigner(this, PrintTag, RightsMask);
}

// The close button comes here, and so does Escape. Answering no to the question keeps the form
// open; an unchanged or locked form closes without asking.
void TFrmBaseCOrder::reject()
{
    if (m_dirty && !m_locked && !showNumberedMessage(QStringLiteral("1120"), true, this))
        return;
    TFrmBase::reject();
}

namespace zq::dinein {

void registerReservationEntry()
{
    using core::DM;
    using core::golPub;
    // DM and golPub are tested at each call, so the hook may be installed before they exist;
    // without them no form opens.
    InputDialogs::reservationForm = [](QWidget *parent, const QString &cno, int mask) {
        if (!DM || !golPub)
            return;
        // An operator id that is not a number becomes 0 through toLongLong.
        TFrmBaseCOrder f(DM->DBCon, golPub->clock(), *golPub,
                         ReservationOperator{golPub->OperatorId.toLongLong(), golPub->OperatorName}, parent);
        // Both have to be set before exec, because FormShow loads by OpenCNo and each command
        // checks RightsMask.
        f.RightsMask = mask;
        f.OpenCNo = cno;
        f.exec();
    };
    // Hands the form's print tag and rights on to the common object's designer, with the form as
    // its parent.
    TFrmBaseCOrder::openPrintDesigner = [](QWidget *parent, int tag, int mask) {
        if (golPub)
            golPub->OpenPrintDesigner(tag, mask, parent);
    };
}

} // namespace zq::dinein

#include "moc_FrmBaseCOrder.cpp"
