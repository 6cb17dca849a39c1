// The table map's commands: the popup menus of a table and of a seating, the
// buttons, and what each command does (opening, ordering, the kitchen notice,
// following, checkout, clearing, cancelling a reservation).
#include "TableMap.h"

#include "AdminGate.h"
#include "Messenger.h"
#include "Modules.h"
#include "TableStates.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

// Wires menus, buttons and double clicks to the commands and carries them out on the selected
// table or seating. The popup builders show the actions that the state allows and set a flag,
// which the context menu handlers test before showing a menu. Windows of other parts are reached
// through the static hooks; of those defined here, chooseColour alone has a default. Commands that
// may change a table redraw the map afterwards, so copies of a table are taken where its data is
// needed after a redraw.
std::function<QString(QWidget *, const QString &, const QString &, bool, int)> TFrmBaseRoomPos::openTableOpening;
std::function<void(QWidget *, const QString &, const QString &, int)> TFrmBaseRoomPos::openTableBill;
std::function<void(QWidget *, int, const QString &, const QString &)> TFrmBaseRoomPos::openOrderEntry;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseRoomPos::openKitchenNotice;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseRoomPos::openFollowBill;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseRoomPos::openCheckout;
std::function<void(QWidget *, int)> TFrmBaseRoomPos::openPrintDesigner;
std::function<void(QWidget *, int)> TFrmBaseRoomPos::printWithDefaultTemplate;
std::function<QString(QWidget *, const QString &)> TFrmBaseRoomPos::inputText;
std::function<void()> TFrmBaseRoomPos::sweepReservations;
std::function<QColor(QWidget *, const QColor &)> TFrmBaseRoomPos::chooseColour =
    [](QWidget *parent, const QColor &initial) { return QColorDialog::getColor(initial, parent); };

void TFrmBaseRoomPos::buildCommands()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto act = [](QMenu *m, const char *name, const QString &text) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    actOpenTable = act(PopupMenu1, "actOpenTable", QStringLiteral("开台"));
    actOrder = act(PopupMenu1, "actOrder", QStringLiteral("点菜"));
    actOpenBill = act(PopupMenu1, "actOpenBill", QStringLiteral("开单"));
    actNotify = act(PopupMenu1, "actNotify", QStringLiteral("知会厨房"));
    actCheckout = act(PopupMenu1, "actCheckout", QStringLiteral("结账"));
    actClear = act(PopupMenu1, "actClear", QStringLiteral("清台"));
    actCancelReserve = act(PopupMenu1, "actCancelReserve", QStringLiteral("取消预订"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    actDTOrder = act(PopupMenu2, "actDTOrder", QStringLiteral("点菜"));
    actDTBill = act(PopupMenu2, "actDTBill", QStringLiteral("开单"));
    actDTNotify = act(PopupMenu2, "actDTNotify", QStringLiteral("知会厨房"));
    actDTCheckout = act(PopupMenu2, "actDTCheckout", QStringLiteral("结账"));
    // Kept in a field so that showSeatingPopup can hide the line together with the actions it
    // divides.
    actDTSep = PopupMenu2->addSeparator();
    actDTClear = act(PopupMenu2, "actDTClear", QStringLiteral("清台"));

    // The cell's row and column are ignored because openCommand works on the current selection.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { openCommand(); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Without a table under the selection showTablePopup has cleared m_popup, and no menu
        // appears. The position is relative to the viewport, so the viewport does the mapping to
        // the screen.
        if (m_popup)
            PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    connect(DTStringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        const RoomStatus *s = selection();
        // Opens the bill when the selection is a seating whose state has one. It passes 0 as
        // noShareOpen, where openCommand passes 1 for a seating.
        if (s && seatingFocused() && stateHasBill(s->state))
            openBillOf(*s, 0);
    });
    connect(DTStringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_seatingPopup)
            PopupMenu2->popup(DTStringGrid1->viewport()->mapToGlobal(pos));
    });
    connect(btnOpen, &QPushButton::clicked, this, &TFrmBaseRoomPos::openCommand);
    connect(btnFollow, &QPushButton::clicked, this, &TFrmBaseRoomPos::followCommand);
    connect(btnNotify, &QPushButton::clicked, this, &TFrmBaseRoomPos::notifyCommand);
    connect(btnCheckout, &QPushButton::clicked, this, &TFrmBaseRoomPos::checkoutCommand);
    connect(actOpenTable, &QAction::triggered, this, &TFrmBaseRoomPos::openCommand);
    // 开台 and 开单 share one command; openCommand chooses between the opening dialog and the bill by
    // the table's state.
    connect(actOpenBill, &QAction::triggered, this, &TFrmBaseRoomPos::openCommand);
    connect(actOrder, &QAction::triggered, this, &TFrmBaseRoomPos::orderCommand);
    connect(actNotify, &QAction::triggered, this, &TFrmBaseRoomPos::notifyCommand);
    connect(actCheckout, &QAction::triggered, this, &TFrmBaseRoomPos::checkoutCommand);
    connect(actClear, &QAction::triggered, this, &TFrmBaseRoomPos::clearCommand);
    connect(actCancelReserve, &QAction::triggered, this, &TFrmBaseRoomPos::cancelReservationCommand);
    // The seating menu reuses the table commands, since selection() yields the seating or the
    // table. Clearing has its own method because it takes the seating from m_seatings by
    // m_selSeating.
    connect(actDTOrder, &QAction::triggered, this, &TFrmBaseRoomPos::orderCommand);
    connect(actDTBill, &QAction::triggered, this, &TFrmBaseRoomPos::openCommand);
    connect(actDTNotify, &QAction::triggered, this, &TFrmBaseRoomPos::notifyCommand);
    connect(actDTCheckout, &QAction::triggered, this, &TFrmBaseRoomPos::checkoutCommand);
    connect(actDTClear, &QAction::triggered, this, &TFrmBaseRoomPos::clearSeatingCommand);
}

// Prepares the menu without showing it; the context menu handler does that while m_popup is true.
// Call it again when the selected table or its state changes, or the visible actions will belong
// to the earlier state.
void TFrmBaseRoomPos::showTablePopup()
{
    if (m_selIndex < 0 || m_selIndex >= m_tables.size()) {
        m_popup = false;
        return;
    }
    const unsigned c = tableStateLook(m_tables.at(m_selIndex).state).commands;
    actOpenTable->setVisible(c & CmdOpenTable);
    actOrder->setVisible(c & CmdOrder);
    actOpenBill->setVisible(c & CmdOpenBill);
    actNotify->setVisible(c & CmdNotifyKitchen);
    actCheckout->setVisible(c & CmdCheckout);
    actClear->setVisible(c & CmdClear);
    actCancelReserve->setVisible(c & CmdCancelReserve);
    m_popup = true;
}

// Needs m_selSeating to be a valid index into m_seatings, as it is used here without a check.
void TFrmBaseRoomPos::showSeatingPopup()
{
    const unsigned c = seatingCommands(m_seatings.at(m_selSeating).state);
    actDTOrder->setVisible(c & CmdOrder);
    actDTBill->setVisible(c & CmdOpenBill);
    actDTNotify->setVisible(c & CmdNotifyKitchen);
    actDTCheckout->setVisible(c & CmdCheckout);
    // The line shows when there is an action on both sides of it; with clearing alone the menu
    // would otherwise begin with a separator.
    actDTSep->setVisible((c & CmdClear) && (c & CmdOrder));
    actDTClear->setVisible(c & CmdClear);
    m_seatingPopup = true;
}

bool TFrmBaseRoomPos::needRight(int bit)
{
    return ModuleDispatcher::HasRight(bit, RightsMask, true);
}

void TFrmBaseRoomPos::notAvailable(const QString &caption)
{
    Messenger::current().info(ModuleDispatcher::notAvailableText(caption));
}

void TFrmBaseRoomPos::openBillOf(const RoomStatus &t, int noShareOpen)
{
    if (ready(openTableBill, QStringLiteral("房台账单")))
        openTableBill(this, t.code, t.billNo, noShareOpen);
}

// Checks the selection, the right and the state in that order, and returns false without a redraw
// if one fails. True means the checks passed; it is also returned when the hook is unset and the
// user was told so.
bool TFrmBaseRoomPos::selectionCommand(int right, std::initializer_list<int> states,
                                       const std::function<void(QWidget *, const QString &, const QString &)> &hook,
                                       const QString &caption)
{
    const RoomStatus *sel = selection();
    if (!sel || !needRight(right))
        return false;
    if (std::find(states.begin(), states.end(), sel->state) == states.end())
        return false;
    if (ready(hook, caption))
        hook(this, sel->code, sel->billNo);
    // The redraw can refill the list that sel points into, so sel must not be used after this
    // call.
    RefreshTables();
    return true;
}

// Runs up to three steps in one go: open an idle table, show the bill if the table then has one,
// and show the opening dialog for a reserved table. The state is read again between steps, because
// each window can change it. A focused seating goes straight to its bill.
void TFrmBaseRoomPos::openCommand()
{
    const RoomStatus *sel = selection();
    if (!sel)
        return;
    if (!needRight(ModuleDispatcher::Add))
        return;
    if (seatingFocused()) {
        if (stateHasBill(sel->state))
            openBillOf(*sel, 1);
        return;
    }
    // A copy, because DrawTables below can replace the list behind sel while the code is still
    // needed for the lookups.
    const RoomStatus t = *sel;
    const bool running = Timer1->isActive();
    // Stops the refresh timer while the windows are open, so that no tick redraws the map in the
    // middle of the sequence. It is started again at the end if it was running before.
    Timer1->stop();
    if (t.state == TableIdle && ready(openTableOpening, QStringLiteral("开台信息")))
        openTableOpening(this, t.code, t.billNo, false, 0);
    DrawTables();
    // An idle table that was just opened comes back here with its new state, and its bill follows
    // without a second click. If the dialog was cancelled and the table is still idle, neither
    // step below applies.
    auto now = tableByCode(t.code);
    if (now && stateHasBill(now->state)) {
        openBillOf(*now, 0);
        DrawTables();
        now = tableByCode(t.code);
    }
    if (now && now->state == TableReserved) {
        if (ready(openTableOpening, QStringLiteral("开台信息")))
            openTableOpening(this, now->code, now->billNo, false, 3);
        DrawTables();
    }
    if (running)
        Timer1->start();
}

void TFrmBaseRoomPos::orderCommand()
{
    const RoomStatus *sel = selection();
    // An autId of zero or less means no bill is loaded for the selection. Id and bill number are
    // then both taken from m_bill, so they name the same bill.
    if (!sel || m_bill.autId <= 0)
        return;
    if (ready(openOrderEntry, QStringLiteral("点菜")))
        openOrderEntry(this, m_bill.autId, sel->code, m_bill.billNo);
    RefreshTables();
}

void TFrmBaseRoomPos::notifyCommand()
{
    selectionCommand(ModuleDispatcher::Add, {TableOrdered}, openKitchenNotice, QStringLiteral("知会厨部"));
}

void TFrmBaseRoomPos::followCommand()
{
    selectionCommand(ModuleDispatcher::Add, {TableOrdered, TableAllServed}, openFollowBill,
                     QStringLiteral("跟单"));
}

void TFrmBaseRoomPos::checkoutCommand()
{
    // The bill page is reloaded whenever the checks passed, even if the checkout window was closed
    // without a payment.
    if (selectionCommand(ModuleDispatcher::Save, {TableOrdered, TableAllServed, TableCheckedOut, TableBillRequested},
                         openCheckout, QStringLiteral("结账")))
        loadBills();
}

// Clears a checked-out table at once, but asks first for one that is merely opened; other states
// are ignored. It uses m_selIndex directly, so it acts on the table even when a seating has the
// focus.
void TFrmBaseRoomPos::clearCommand()
{
    if (m_selIndex < 0 || m_selIndex >= m_tables.size())
        return;
    const RoomStatus t = m_tables.at(m_selIndex);
    if (t.state == TableCheckedOut) {
        if (m_svc.clearTable(t.code, t.state, t.billNo) == ClearResult::Failed)
            Messenger::current().error(m_svc.lastError());
        RefreshTables();
        return;
    }
    if (t.state != TableOpened)
        return;
    // Open seatings block the clearing, and testing for them here spares the user a question that
    // would lead nowhere.
    if (!m_svc.openSeatings(t.code).isEmpty()) {
        showNumberedMessage(QStringLiteral("1101"), false, this);
        return;
    }
    if (!showNumberedMessage(QStringLiteral("1100"), true, this))
        return;
    // The service can still refuse after the question, for example with HasSeatings when a seating
    // was opened in the meantime, so each refusal has its own message.
    switch (m_svc.clearTable(t.code, t.state, t.billNo)) {
    case ClearResult::HasSeatings:
        showNumberedMessage(QStringLiteral("1101"), false, this);
        break;
    case ClearResult::NotEmpty:
        Messenger::current().info(QStringLiteral("该台账单已有点菜内容，不能清台。"));
        break;
    case ClearResult::Failed:
        Messenger::current().error(m_svc.lastError());
        break;
    default:
        break;
    }
    RefreshTables();
}

// Takes opened and checked-out seatings, and asks before releasing either, unlike clearCommand,
// which does not ask for a checked-out table.
void TFrmBaseRoomPos::clearSeatingCommand()
{
    if (m_selSeating < 0 || m_selSeating >= m_seatings.size())
        return;
    const RoomStatus s = m_seatings.at(m_selSeating);
    if (s.state != TableOpened && s.state != TableCheckedOut)
        return;
    if (!showNumberedMessage(QStringLiteral("1100"), true, this))
        return;
    // With both code and bill number empty there is nothing to release, so the service is not
    // called. One of the two is enough for the call.
    if ((!s.code.isEmpty() || !s.billNo.isEmpty()) && !m_svc.releaseSeating(s.code, s.billNo))
        Messenger::current().error(m_svc.lastError());
    RefreshTables();
}

// Acts on the table at m_selIndex if it is reserved, without asking. The map is redrawn after a
// failure too, so it shows the state that is really stored.
void TFrmBaseRoomPos::cancelReservationCommand()
{
    if (m_selIndex < 0 || m_selIndex >= m_tables.size())
        return;
    const RoomStatus t = m_tables.at(m_selIndex);
    if (t.state != TableReserved)
        return;
    if (!m_svc.cancelReservation(t.code, t.billNo))
        Messenger::current().error(m_svc.lastError());
    RefreshTables();
}
