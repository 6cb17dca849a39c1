/*
 * Collects the data for opening a table, or for changing the opening data of an existing bill, and
 * hands it to OpenTable::openTable in one request. FormShow reads the launcher's inputs, decides
 * between new, shared, reservation and edit, and fills the fields. The button handlers then change
 * the fields, the client ids and m_rooms, which stay in memory until okClicked sends them.
 * m_table, found by FormShow, is a precondition for adding tables or seatings and for confirming.
 */
#include "FrmBaseOpenBill.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "FrmSelRoomNum.h"
#include "InputDialogs.h"
#include "Messenger.h"

#include <QAction>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq::dinein;
using zq::core::showNumberedMessage;

// The three hooks start out empty and are set by other parts of the program. A caller here tests
// its hook first, so a button without its window simply does nothing.
std::function<std::optional<QString>(QWidget *)> TFrmBaseOpenBill::selectBillRemark;
std::function<QStringList(QWidget *, const QString &)> TFrmBaseOpenBill::selectTables;
std::function<void()> TFrmBaseOpenBill::refreshTableMap;

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    return TFrmBase::makeButton(parent, QLatin1String(name), text);
}

// Builds an empty read-only grid with single row selection, so currentRow() is enough to tell
// which row an action is meant for.
QTableWidget *grid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// An invalid date gives an empty string, which leaves the field or cell blank.
QString dateTimeText(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Null until the data module exists, so callers test the result. loadBill is the exception: it
// dereferences at once, relying on FormShow having made the test before calling it.
zq::Db *database()
{
    return zq::core::DM ? &zq::core::DM->DBCon : nullptr;
}

} // namespace

TFrmBaseOpenBill::TFrmBaseOpenBill(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseOpenBill"));
    setWindowTitle(QStringLiteral("开台信息"));
    resize(720, 560);

    auto *top = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    edtOpenTime = lineEdit(this, "edtOpenTime", true);
    edtBillNo = lineEdit(this, "edtBillNo", true);
    edtCardNo = lineEdit(this, "edtCardNo");
    edtRemark = lineEdit(this, "edtRemark");
    btnRemark = button(this, QStringLiteral("..."), "btnRemark");
    edtGuest = lineEdit(this, "edtGuest");
    btnClient = button(this, QStringLiteral("..."), "btnClient");
    btnSurname = button(this, QStringLiteral("姓"), "btnSurname");
    spnGuests = new QSpinBox(this);
    spnGuests->setObjectName(QStringLiteral("spnGuests"));
    spnGuests->setRange(0, 9999);
    edtMemberCard = lineEdit(this, "edtMemberCard", true);
    btnMember = button(this, QStringLiteral("..."), "btnMember");
    edtTableCode = lineEdit(this, "edtTableCode", true);
    edtTableName = lineEdit(this, "edtTableName", true);

    auto withButtons = [this](QWidget *field, std::initializer_list<QWidget *> buttons) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(field, 1);
        for (QWidget *b : buttons)
            h->addWidget(b);
        return w;
    };
    int r = 0;
    // Puts a label and its field side by side in the current row r, which is captured by reference
    // and advanced by the caller. Logical column 0 uses grid columns 0 and 1, column 1 uses 2 and
    // 3.
    auto addRow = [&](const QString &label, QWidget *w, int col) {
        form->addWidget(new QLabel(label, this), r, col * 2);
        form->addWidget(w, r, col * 2 + 1);
    };
    addRow(QStringLiteral("开台时间"), edtOpenTime, 0);
    addRow(QStringLiteral("流水号"), edtBillNo, 1);
    ++r;
    addRow(QStringLiteral("房台号"), edtTableCode, 0);
    addRow(QStringLiteral("房台名"), edtTableName, 1);
    ++r;
    addRow(QStringLiteral("台卡号"), edtCardNo, 0);
    addRow(QStringLiteral("人数"), spnGuests, 1);
    ++r;
    addRow(QStringLiteral("客人"), withButtons(edtGuest, {btnClient, btnSurname}), 0);
    addRow(QStringLiteral("会员卡号"), withButtons(edtMemberCard, {btnMember}), 1);
    ++r;
    addRow(QStringLiteral("单注"), withButtons(edtRemark, {btnRemark}), 0);
    top->addLayout(form);

    gbReservation = new QGroupBox(QStringLiteral("对应订单"), this);
    gbReservation->setObjectName(QStringLiteral("gbReservation"));
    grdReservation = grid(gbReservation, "grdReservation",
                          {QStringLiteral("到达时间"), QStringLiteral("客人"), QStringLiteral("电话"),
                           QStringLiteral("人数"), QStringLiteral("预订时间"), QStringLiteral("订金"),
                           QStringLiteral("员工"), QStringLiteral("备注")});
    (new QVBoxLayout(gbReservation))->addWidget(grdReservation);
    top->addWidget(gbReservation, 1);

    gbBanquet = new QGroupBox(QStringLiteral("宴会房台"), this);
    gbBanquet->setObjectName(QStringLiteral("gbBanquet"));
    grdRooms = grid(gbBanquet, "grdRooms", {QStringLiteral("房台号"), QStringLiteral("房台名"), QStringLiteral("类别")});
    // With this policy Qt builds the right-click menu from the actions added to the grid, so
    // actDeleteRoom needs no menu code of its own.
    grdRooms->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDeleteRoom = new QAction(QStringLiteral("删除房台号"), grdRooms);
    actDeleteRoom->setObjectName(QStringLiteral("actDeleteRoom"));
    grdRooms->addAction(actDeleteRoom);
    btnAddRoom = button(gbBanquet, QStringLiteral("增加房台"), "btnAddRoom");
    btnSeats = button(gbBanquet, QStringLiteral("同房多席"), "btnSeats");
    auto *bq = new QHBoxLayout(gbBanquet);
    bq->addWidget(grdRooms, 1);
    auto *bqButtons = new QVBoxLayout;
    bqButtons->addWidget(btnAddRoom);
    bqButtons->addWidget(btnSeats);
    bqButtons->addStretch(1);
    bq->addLayout(bqButtons);
    top->addWidget(gbBanquet, 1);

    auto *bar = new QHBoxLayout;
    btnOk = button(this, QStringLiteral("确定开台(F4)"), "btnOk");
    btnClose = button(this, QStringLiteral("关闭"), "btnClose");
    btnHelp = button(this, QStringLiteral("帮助(&F1)"), "btnHelp");
    bar->addStretch(1);
    bar->addWidget(btnOk);
    bar->addWidget(btnClose);
    bar->addWidget(btnHelp);
    top->addLayout(bar);

    connect(btnClient, &QPushButton::clicked, this, &TFrmBaseOpenBill::clientClicked);
    connect(btnMember, &QPushButton::clicked, this, &TFrmBaseOpenBill::memberClicked);
    connect(btnSurname, &QPushButton::clicked, this, &TFrmBaseOpenBill::surnameClicked);
    connect(btnRemark, &QPushButton::clicked, this, &TFrmBaseOpenBill::remarkClicked);
    connect(btnAddRoom, &QPushButton::clicked, this, &TFrmBaseOpenBill::addRoomClicked);
    connect(btnSeats, &QPushButton::clicked, this, &TFrmBaseOpenBill::seatsClicked);
    connect(actDeleteRoom, &QAction::triggered, this, &TFrmBaseOpenBill::deleteRoomClicked);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseOpenBill::okClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    // A shortcut works independently of the button, so it has to check the button's state itself.
    // FormShow hides btnOk when the table cannot be found, and F4 must then be dead too.
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, [this] {
        if (btnOk->isVisible() && btnOk->isEnabled())
            okClicked();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::reject);
}

// Works out the mode from Shared, TableState and BillNo. BillNo means a different thing in each
// mode, so the shared and reservation branches move its value elsewhere and clear it. Whatever is
// still in BillNo after that is a bill to edit, which is why both branches must run before the
// test that leads to loadBill.
void TFrmBaseOpenBill::FormShow()
{
    zq::Db *db = database();
    m_rooms.clear();
    m_existing = false;
    m_reservationId = 0;
    btnOk->setVisible(true);
    if (!db || !zq::core::golPub)
        return;

    // For a shared table BillNo arrives as the main bill. It is kept in MainBillNo, and the
    // cleared BillNo makes the rest of the method treat this as a new opening. Banquet rooms and
    // reservations are switched off for it.
    if (Shared) {
        MainBillNo = BillNo;
        MainCardNo = OpenTable::billCardNo(*db, MainBillNo).value_or(QString());
        setWindowTitle(windowTitle() + QStringLiteral("--【搭台开卡】"));
        BillNo.clear();
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (QWidget *w : {static_cast<QWidget *>(gbBanquet), static_cast<QWidget *>(btnAddRoom),
                           static_cast<QWidget *>(btnSeats), static_cast<QWidget *>(gbReservation)})
            w->setEnabled(false);
    }

    int matches = 0;
    QString error;
    m_table = OpenTable::findTable(*db, TableCode, &matches, &error);
    // A failed query and an unknown code both end here; the query error is shown first, then the
    // numbered message. m_table stays empty, so okClicked would return early as well.
    if (!m_table) {
        if (!error.isEmpty())
            zq::core::Messenger::current().error(error, windowTitle());
        showNumberedMessage(QStringLiteral("1057"), false, this);
        btnOk->setVisible(false);
        return;
    }
    edtTableCode->setText(m_table->R_ID);
    edtTableName->setText(m_table->name);

    // Sharing takes precedence: a reserved table opened as shared does not take the reservation
    // over.
    const bool reservation = TableState == zq::core::TableReserved && !Shared;
    if (reservation) {
        // For a reserved table BillNo carries the reservation's id. "57" becomes m_reservationId
        // 57 with BillNo empty; text that is not a number gives 0.
        m_reservationId = BillNo.toLongLong();
        BillNo.clear();
    }
    if (!BillNo.isEmpty()) {
        loadBill();
        return;
    }
    // The opening time is fixed when the window appears and sent unchanged on OK, however long the
    // input takes.
    m_openedAt = zq::core::golPub->clock().now();
    edtOpenTime->setText(dateTimeText(m_openedAt));
    edtBillNo->clear();
    if (reservation) {
        const auto res = OpenTable::findReservation(*db, m_reservationId, &error);
        if (res) {
            loadReservations({*res});
            edtGuest->setText(res->CName);
            m_clientId = res->clientId;
            m_employeeId = res->employeeId;
            m_rooms = OpenTable::reservationRooms(*db, res->autId, *m_table, &error);
        } else {
            // Without a reservation row the id goes back to 0, so the request does not refer to it
            // and the table opens as an ordinary one.
            m_reservationId = 0;
        }
        if (!error.isEmpty())
            zq::core::Messenger::current().error(error, windowTitle());
    }
    fillRooms();
}

// Fills the window from a stored bill. m_existing becomes true only once the bill's row has been
// found; from then on deleteRoomClicked refuses to remove rows and okClicked sends the bill number
// instead of an empty one.
void TFrmBaseOpenBill::loadBill()
{
    zq::Db &db = *database();
    QString error;
    const auto bill = OpenTable::findBill(db, BillNo, &error);
    if (!error.isEmpty()) {
        zq::core::Messenger::current().error(error, windowTitle());
        return;
    }
    if (bill) {
        m_existing = true;
        m_openedAt = bill->X_Date;
        edtOpenTime->setText(dateTimeText(m_openedAt));
        edtBillNo->setText(BillNo);
        edtCardNo->setText(bill->X_ID);
        edtGuest->setText(bill->C_Name);
        m_clientId = bill->CAut_ID;
        m_employeeId = bill->tcB_EmployeeAut_ID;
        edtMemberCard->setText(bill->V_ID);
        spnGuests->setValue(bill->MNum);
        edtRemark->setText(bill->Remark);
        m_planId = bill->disFAAut_ID;
    }
    m_rooms = OpenTable::billRooms(db, BillNo);
    fillRooms();
    loadReservations(OpenTable::billReservations(db, BillNo));
}

// Serves both the single reservation being taken over and those attached to a bill. The order of
// cells must match the column titles given to grdReservation in the constructor.
void TFrmBaseOpenBill::loadReservations(const QList<OpenTableReservation> &rows)
{
    grdReservation->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const auto &r = rows.at(i);
        const QStringList cells{dateTimeText(r.DDate), r.CName, r.Tel, QString::number(r.MNum),
                                dateTimeText(r.ODate), r.DPay.toString(2), r.E_Name, r.Remark};
        for (int c = 0; c < cells.size(); ++c)
            grdReservation->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
}

// Rebuilds the grid so that grid row i shows m_rooms.at(i). deleteRoomClicked depends on that
// match, so call this after every change to m_rooms.
void TFrmBaseOpenBill::fillRooms()
{
    grdRooms->setRowCount(int(m_rooms.size()));
    for (int i = 0; i < m_rooms.size(); ++i) {
        grdRooms->setItem(i, 0, new QTableWidgetItem(m_rooms.at(i).R_ID));
        grdRooms->setItem(i, 1, new QTableWidgetItem(m_rooms.at(i).R_Name));
        grdRooms->setItem(i, 2, new QTableWidgetItem(m_rooms.at(i).TName));
    }
}

// Lets the user pick a client, then reads the client's row by id and takes name, employee and
// discount plan from there, not from the picker's code and name. A negative id means nothing was
// picked. The fields are touched only after the row was read, so a failed lookup keeps the earlier
// guest.
void TFrmBaseOpenBill::chooseClient(int page, bool member)
{
    QString code, name;
    const int id = InputDialogs::SelectClient(page, code, name, this);
    if (id < 0 || !database())
        return;
    QString error;
    const auto client = OpenTable::findClient(*database(), id, &error);
    if (!error.isEmpty()) {
        zq::core::Messenger::current().error(error, windowTitle());
        return;
    }
    if (!client)
        return;
    edtGuest->setText(client->C_Name);
    m_clientId = id;
    m_employeeId = client->employeeId;
    // A client without a plan does not clear the one already set: with m_planId 3, a client whose
    // planId is 0 leaves 3 in place.
    if (client->planId > 0)
        m_planId = client->planId;
    // The card number is filled in only on the member path; an ordinary client choice leaves
    // edtMemberCard as it was.
    if (member)
        edtMemberCard->setText(client->C_ID);
}

void TFrmBaseOpenBill::clientClicked()
{
    chooseClient(0, false);
}

void TFrmBaseOpenBill::memberClicked()
{
    chooseClient(1, true);
}

void TFrmBaseOpenBill::surnameClicked()
{
    const QString s = InputDialogs::SelectSurname(this);
    // An empty result leaves the name alone; a chosen surname replaces the whole text.
    if (!s.isEmpty())
        edtGuest->setText(s);
}

void TFrmBaseOpenBill::remarkClicked()
{
    if (!selectBillRemark)
        return;
    // The test is on the optional, not on the text: OK with an empty remark clears the field,
    // while nullopt leaves it unchanged.
    if (const auto text = selectBillRemark(this))
        edtRemark->setText(*text);
}

// Turns a single opening into a list of rooms, or extends that list. With table A1 and an empty
// list, adding A2 and A3 gives A1 (master), A2, A3; adding A4 afterwards appends just A4.
void TFrmBaseOpenBill::addTables(const QStringList &codes)
{
    zq::Db *db = database();
    if (codes.isEmpty() || !db || !m_table)
        return;
    // The opening table must be in the list as its master row, ahead of the added ones. Testing
    // for an empty list keeps it from being added again on later calls.
    if (m_rooms.isEmpty()) {
        OpenTableRoom master;
        master.R_ID = m_table->R_ID;
        master.TName = m_table->typeName;
        master.R_Name = m_table->name;
        master.isMaster = true;
        m_rooms.append(master);
    }
    for (const QString &code : codes) {
        const auto t = OpenTable::findTable(*db, code);
        // A code that no longer yields a table is skipped without a message, and the remaining
        // codes are still added.
        if (!t)
            continue;
        OpenTableRoom r;
        r.R_ID = t->R_ID;
        r.TName = t->typeName;
        r.R_Name = t->name;
        m_rooms.append(r);
    }
    fillRooms();
}

void TFrmBaseOpenBill::addRoomClicked()
{
    if (!selectTables || !m_table)
        return;
    // The opening table's own code is passed as the one to leave out of the picker, because
    // addTables puts that table in by itself. Closing the picker without a choice gives an empty
    // list, which addTables ignores.
    addTables(selectTables(this, m_table->R_ID));
}

void TFrmBaseOpenBill::addSeatings(int count)
{
    if (!m_table)
        return;
    // The new rows go after those already listed, so seatings and added tables can be mixed.
    m_rooms += OpenTable::seatingRooms(m_table->R_ID, count);
    fillRooms();
}

void TFrmBaseOpenBill::seatsClicked()
{
    TFrmSelRoomNum f(this);
    f.exec();
    if (f.Accepted)
        addSeatings(f.Count);
}

void TFrmBaseOpenBill::deleteRoomClicked()
{
    const int row = grdRooms->currentRow();
    // Rows of a numbered bill are kept.
    if (m_existing || row < 0 || row >= m_rooms.size())
        return;
    m_rooms.removeAt(row);
    fillRooms();
}

// Gathers the fields and the remembered ids into one request and acts on the outcome. Nothing in
// this window is written to the database before this point, so closing it earlier leaves no trace
// of the input.
void TFrmBaseOpenBill::okClicked()
{
    zq::Db *db = database();
    if (!db || !zq::core::golPub || !m_table)
        return;
    OpenTableRequest req;
    req.tableCode = m_table->R_ID;
    // An empty number asks for a new bill.
    req.billNo = m_existing ? BillNo : QString();
    req.shared = Shared;
    req.mainBillNo = MainBillNo;
    req.tableState = TableState;
    req.reservationId = m_reservationId;
    // The table state read by FormShow goes along for a fresh opening only. Editing a bill or
    // sharing a table starts from one already in use, so no state is sent.
    req.seenState = m_existing || Shared ? std::nullopt : std::optional<int>(m_table->state);
    req.openedAt = m_openedAt;
    req.cardNo = edtCardNo->text().trimmed();
    req.guestName = edtGuest->text().trimmed();
    req.clientId = m_clientId;
    req.commissionEmployeeId = m_employeeId;
    req.discountPlanId = m_planId;
    req.memberCardNo = edtMemberCard->text().trimmed();
    req.guests = spnGuests->value();
    req.remark = edtRemark->text().trimmed();
    req.rooms = m_rooms;

    const OpenTableOperator op{zq::core::golPub->OperatorId, zq::core::golPub->OperatorName};
    const auto r = OpenTable::openTable(*db, zq::core::golPub->clock(), *zq::core::golPub, op, req);
    // A card number already in use is the one outcome that keeps the window open, with all input
    // in place, so another number can be typed.
    if (r.outcome == OpenTableResult::Outcome::CardUsed) {
        showNumberedMessage(r.messageId(), false, this);
        return;
    }
    if (r.ok()) {
        BillNo = r.billNo;
        // A recalculation error comes with an otherwise successful result: it is reported, but the
        // bill number has been taken over and the window closes as usual.
        if (!r.recalcError.isEmpty())
            zq::core::Messenger::current().error(r.recalcError, windowTitle());
    } else {
        showNumberedMessage(r.messageId(), false, this);
    }
    // Reached after success and after the other refusals alike, so the map shows the table's
    // current state in both cases. accept() therefore does not by itself tell the launcher that a
    // bill was opened.
    if (refreshTableMap)
        refreshTableMap();
    accept();
}

#include "moc_FrmBaseOpenBill.cpp"
