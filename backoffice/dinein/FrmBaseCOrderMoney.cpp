/*
 * Runs the window that refunds reservation deposits: a search fills the upper grid, the chosen row
 * becomes a draft voucher, and saving hands that draft to ReservationDeposits, which does the
 * database work. The window keeps the last results of both searches and at most one draft; grid
 * rows are matched to those results by position, so grid and list are always filled together. A
 * draft has to exist before anything can be saved. Saving and undoing both read the two lists
 * again afterwards, so the grids follow the database and not local edits.
 */
#include "FrmBaseCOrderMoney.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "ListGrid.h"
#include "Messenger.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

// Callers can replace this function. The default does nothing while golPub is null, and
// printDesign also accepts an empty function, which would throw if it were called.
std::function<void(QWidget *, int, int)> TFrmBaseCOrderMoney::openPrintDesigner = [](QWidget *parent, int tag,
                                                                                     int mask) {
    if (golPub)
        golPub->OpenPrintDesigner(tag, mask, parent);
};

namespace {

// The item has no owner until setItem gives it to a table, which then deletes it.
QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

QDateEdit *dateBox(QWidget *parent, const QString &name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QLineEdit *field(QWidget *parent, const QString &name, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

// An invalid QDateTime gives an empty string, so a missing time shows as a blank cell.
QString timeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Shows why a service refused or failed; the database's own words go with a failure.
void tell(const DepositResult &r, QWidget *parent)
{
    // Up to two messages can appear, first the numbered one, then the error text. The error text
    // is shown only for the outcome Failed, and a result that carries neither shows nothing.
    if (!r.messageId.isEmpty())
        showNumberedMessage(r.messageId, false, parent);
    if (r.outcome == DepositResult::Outcome::Failed && !r.error.isEmpty())
        Messenger::current().error(r.error);
}

} // namespace

// Only builds and connects the widgets; the dates and the empty draft are set in FormShow. db and
// clock are held by reference and must outlive the window, while op is copied.
TFrmBaseCOrderMoney::TFrmBaseCOrderMoney(Db &db, const Clock &clock, const DepositOperator &op, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_op(op)
{
    setObjectName(QStringLiteral("FrmBaseCOrderMoney"));
    setWindowTitle(QStringLiteral("订金退订"));
    resize(980, 620);
    auto *root = new QVBoxLayout(this);

    // Top: the reservations whose deposit can be refunded.
    auto *top = new QGroupBox(QStringLiteral("需退订的订单"), this);
    auto *tl = new QVBoxLayout(top);
    auto *filters = new QHBoxLayout;
    // Captures local variables by reference, so it may only be used inside this constructor.
    auto addFilter = [&](const QString &label, QWidget *w) {
        filters->addWidget(new QLabel(label, top));
        filters->addWidget(w);
    };
    edtCNo = field(top, QStringLiteral("edtCNo"), false);
    edtCID = field(top, QStringLiteral("edtCID"), false);
    edtCName = field(top, QStringLiteral("edtCName"), false);
    edtTel = field(top, QStringLiteral("edtTel"), false);
    dtFrom = dateBox(top, QStringLiteral("dtFrom"));
    dtTo = dateBox(top, QStringLiteral("dtTo"));
    addFilter(QStringLiteral("流水号"), edtCNo);
    addFilter(QStringLiteral("手工单号"), edtCID);
    addFilter(QStringLiteral("客人"), edtCName);
    addFilter(QStringLiteral("电话"), edtTel);
    addFilter(QStringLiteral("时间"), dtFrom);
    addFilter(QStringLiteral("到"), dtTo);
    btnQuery = makeButton(top, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    filters->addWidget(btnQuery);
    tl->addLayout(filters);
    // The order of these eight headings must match the texts list in searchReservations, which
    // fills the columns by index.
    GridOrder = makeListGrid(top, QStringLiteral("GridOrder"),
                             {QStringLiteral("订金"), QStringLiteral("流水号"), QStringLiteral("手工单号"),
                              QStringLiteral("客人"), QStringLiteral("开单时间"), QStringLiteral("电话"),
                              QStringLiteral("完成"), QStringLiteral("收款人")});
    tl->addWidget(GridOrder, 1);
    auto *chooseRow = new QHBoxLayout;
    chooseRow->addStretch(1);
    btnChoose = makeButton(top, QStringLiteral("btnChoose"), QStringLiteral("选定进行退订"));
    chooseRow->addWidget(btnChoose);
    tl->addLayout(chooseRow);
    root->addWidget(top, 1);

    // Left: two button-style pages.
    auto *bottom = new QHBoxLayout;
    auto *pageButtons = new QVBoxLayout;
    btnPageVoucher = makeButton(this, QStringLiteral("btnPageVoucher"), QStringLiteral("退订金单"));
    btnPageList = makeButton(this, QStringLiteral("btnPageList"), QStringLiteral("退订金单列表"));
    for (QPushButton *b : {btnPageVoucher, btnPageList}) {
        b->setCheckable(true);
        // Auto-exclusive buttons with the same parent act as one group, so checking one page
        // button unchecks the other and a click on the checked one leaves it checked.
        b->setAutoExclusive(true);
        pageButtons->addWidget(b);
    }
    pageButtons->addStretch(1);
    bottom->addLayout(pageButtons);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto *voucher = new QWidget(PageControl);
    voucher->setObjectName(QStringLiteral("TabVoucher"));
    auto *vl = new QGridLayout(voucher);
    edtRefundCNo = field(voucher, QStringLiteral("edtRefundCNo"), true);
    lblCType = new QLabel(voucher);
    lblCType->setObjectName(QStringLiteral("lblCType"));
    edtODate = field(voucher, QStringLiteral("edtODate"), true);
    edtCBNo = field(voucher, QStringLiteral("edtCBNo"), true);
    edtHandNo = field(voucher, QStringLiteral("edtHandNo"), false);
    edtAmount = field(voucher, QStringLiteral("edtAmount"), false);
    memRemark = new QPlainTextEdit(voucher);
    memRemark->setObjectName(QStringLiteral("memRemark"));
    edtOperator = field(voucher, QStringLiteral("edtOperator"), true);
    vl->addWidget(new QLabel(QStringLiteral("流水号"), voucher), 0, 0);
    vl->addWidget(edtRefundCNo, 0, 1);
    vl->addWidget(lblCType, 0, 2);
    vl->addWidget(new QLabel(QStringLiteral("开单时间"), voucher), 1, 0);
    vl->addWidget(edtODate, 1, 1);
    vl->addWidget(new QLabel(QStringLiteral("原单流水号"), voucher), 2, 0);
    vl->addWidget(edtCBNo, 2, 1);
    vl->addWidget(new QLabel(QStringLiteral("手工单号"), voucher), 3, 0);
    vl->addWidget(edtHandNo, 3, 1);
    vl->addWidget(new QLabel(QStringLiteral("退订金额"), voucher), 4, 0);
    vl->addWidget(edtAmount, 4, 1);
    vl->addWidget(new QLabel(QStringLiteral("备注"), voucher), 5, 0);
    vl->addWidget(memRemark, 5, 1, 1, 2);
    vl->addWidget(new QLabel(QStringLiteral("操作员"), voucher), 6, 0);
    vl->addWidget(edtOperator, 6, 1);
    // The order of adding sets the page numbers: the voucher becomes 0 and the list 1, which is
    // what showPage and its callers pass.
    PageControl->addWidget(voucher);

    auto *list = new QWidget(PageControl);
    list->setObjectName(QStringLiteral("TabList"));
    auto *ll = new QVBoxLayout(list);
    auto *listFilter = new QHBoxLayout;
    dtListFrom = dateBox(list, QStringLiteral("dtListFrom"));
    dtListTo = dateBox(list, QStringLiteral("dtListTo"));
    listFilter->addWidget(new QLabel(QStringLiteral("时间"), list));
    listFilter->addWidget(dtListFrom);
    listFilter->addWidget(new QLabel(QStringLiteral("到"), list));
    listFilter->addWidget(dtListTo);
    btnListQuery = makeButton(list, QStringLiteral("btnListQuery"), QStringLiteral("查询"));
    listFilter->addWidget(btnListQuery);
    listFilter->addStretch(1);
    ll->addLayout(listFilter);
    // Column order is shared with the texts list in searchRefunds; change both together.
    GridRefund = makeListGrid(list, QStringLiteral("GridRefund"),
                              {QStringLiteral("退订金额"), QStringLiteral("客人"), QStringLiteral("流水号"),
                               QStringLiteral("开单时间"), QStringLiteral("手工单号"), QStringLiteral("电话"),
                               QStringLiteral("备注"), QStringLiteral("制单人")});
    ll->addWidget(GridRefund, 1);
    PageControl->addWidget(list);
    bottom->addWidget(PageControl, 1);
    root->addLayout(bottom, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存(F4)"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消(F5)"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除(F8)"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {btnSave, btnCancel, btnDelete, btnPrint, btnHelp, btnClose})
        buttons->addWidget(b);
    root->addLayout(buttons);

    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::searchReservations);
    connect(btnListQuery, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::searchRefunds);
    connect(btnChoose, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::chooseReservation);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::saveRefund);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::cancelRefund);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::undoRefund);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseCOrderMoney::printDesign);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnPageVoucher, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(btnPageList, &QPushButton::clicked, this, [this] { showPage(1); });
    // F4 and F5 work on either page. Without a draft, F4 returns at once and F5 only clears fields
    // that are already empty.
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this,
            &TFrmBaseCOrderMoney::saveRefund);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            &TFrmBaseCOrderMoney::cancelRefund);
    // A shortcut does not depend on the button's visibility, so the test is made here. Without it
    // F8 on the voucher page would undo the current row of a list the user cannot see.
    connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this, [this] {
        if (btnDelete->isVisible())
            undoRefund();
    });
}

// BeginDate and EndDate must be set before the window is shown. Each falls back to today by
// itself: with BeginDate set and EndDate invalid, both ranges run from BeginDate to today. A draft
// left from an earlier showing is dropped, and no search is started.
void TFrmBaseCOrderMoney::FormShow()
{
    TFrmBase::FormShow();
    const QDate today = m_clock.today();
    const QDate from = BeginDate.isValid() ? BeginDate : today;
    const QDate to = EndDate.isValid() ? EndDate : today;
    dtFrom->setDate(from);
    dtListFrom->setDate(from);
    dtTo->setDate(to);
    dtListTo->setDate(to);
    m_draft.reset();
    showDraft();
    showPage(0);
}

// Going to page 1, the first setChecked(false) has no effect, because the checked button of an
// exclusive group cannot be unchecked; checking the list button then releases it. The delete
// button is visible only with the list, and the F8 shortcut relies on that.
void TFrmBaseCOrderMoney::showPage(int page)
{
    PageControl->setCurrentIndex(page);
    btnPageVoucher->setChecked(page == 0);
    btnPageList->setChecked(page == 1);
    btnDelete->setVisible(page == 1);
}

void TFrmBaseCOrderMoney::searchReservations()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const auto rows = ReservationDeposits::searchReservations(
        m_db, {edtCNo->text(), edtCID->text(), edtCName->text(), edtTel->text(), dtFrom->date(), dtTo->date()}, &error);
    // Must come before the error check, or the message would appear under the wait cursor and the
    // early return would leave that cursor on for the whole application.
    QApplication::restoreOverrideCursor();
    // After a failed search the previous rows stay in both the list and the grid, so they still
    // match.
    if (!rows) {
        Messenger::current().error(error);
        return;
    }
    // Row r of the grid shows element r of this list, and chooseReservation looks the reservation
    // up that way. Sorting or filtering the grid alone would refund the wrong one.
    m_reservations = *rows;
    // Going through zero rows drops the old items and the current cell, so nothing of the earlier
    // result is left.
    GridOrder->setRowCount(0);
    GridOrder->setRowCount(int(m_reservations.size()));
    for (int r = 0; r < m_reservations.size(); ++r) {
        const RefundableReservation &o = m_reservations.at(r);
        const QStringList texts{o.deposit.toString(2), o.cno, o.handNo, o.name, timeText(o.entered), o.tel,
                                o.finished ? QStringLiteral("是") : QStringLiteral("否"), o.gathName};
        for (int c = 0; c < texts.size(); ++c)
            GridOrder->setItem(r, c, cell(texts.at(c)));
    }
    // Makes the first row current, so the choose button works without a click in the grid first.
    if (!m_reservations.isEmpty())
        GridOrder->setCurrentCell(0, 0);
}

void TFrmBaseCOrderMoney::searchRefunds()
{
    QString error;
    const auto rows = ReservationDeposits::searchRefunds(m_db, dtListFrom->date(), dtListTo->date(), &error);
    if (!rows) {
        Messenger::current().error(error);
        return;
    }
    // undoRefund takes the id from this list by grid row, so the list and the rows below must keep
    // the same order.
    m_refunds = *rows;
    GridRefund->setRowCount(0);
    GridRefund->setRowCount(int(m_refunds.size()));
    for (int r = 0; r < m_refunds.size(); ++r) {
        const DepositRefund &f = m_refunds.at(r);
        const QStringList texts{f.amount.toString(2), f.name,  f.cno,    timeText(f.entered),
                                f.handNo,             f.tel,   f.remark, f.operatorName};
        for (int c = 0; c < texts.size(); ++c)
            GridRefund->setItem(r, c, cell(texts.at(c)));
    }
    if (!m_refunds.isEmpty())
        GridRefund->setCurrentCell(0, 0);
}

// Brings the voucher page in line with m_draft and has to be called after each change to it.
// Without a draft a default DepositRefund supplies the texts, while the type, time and amount are
// blanked explicitly, as a default amount would otherwise appear as a number.
void TFrmBaseCOrderMoney::showDraft()
{
    const bool on = m_draft.has_value();
    const DepositRefund d = m_draft.value_or(DepositRefund());
    edtRefundCNo->setText(d.cno);
    lblCType->setText(on ? QStringLiteral("退订") : QString());
    edtODate->setText(on ? timeText(d.entered) : QString());
    edtCBNo->setText(d.refundOf);
    edtHandNo->setText(d.handNo);
    edtAmount->setText(on ? d.amount.toPlainString() : QString());
    memRemark->setPlainText(d.remark);
    edtOperator->setText(d.operatorName);
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it. Only the three fields that saveRefund reads back are switched here.
    for (QWidget *w : {static_cast<QWidget *>(edtHandNo), static_cast<QWidget *>(edtAmount),
                       static_cast<QWidget *>(memRemark)})
        w->setEnabled(on);
}

void TFrmBaseCOrderMoney::chooseReservation()
{
    const int row = GridOrder->currentRow();
    // currentRow is -1 when no cell is current, for example before the first search.
    if (row < 0 || row >= m_reservations.size())
        return;
    // Only the id is passed on; the voucher's contents come from the service's answer and not from
    // the grid row. A refusal leaves an existing draft untouched.
    const DepositResult r = ReservationDeposits::draftRefund(m_db, m_clock, m_reservations.at(row).id, m_op);
    if (!r.ok()) {
        tell(r, this);
        return;
    }
    // Replaces a draft that is already open, together with whatever was typed into its fields,
    // without asking.
    m_draft = r.refund;
    showDraft();
    showPage(0);
    // showDraft has to run first, because a disabled widget does not accept the focus. Selecting
    // the text lets the proposed amount be overtyped directly.
    edtAmount->setFocus();
    edtAmount->selectAll();
}

void TFrmBaseCOrderMoney::saveRefund()
{
    if (!m_draft)
        return;
    // Works on a copy: if the save fails, m_draft and the typed fields stay as they are and the
    // user can correct them and save again.
    DepositRefund refund = *m_draft;
    const QString amount = edtAmount->text().trimmed();
    const auto parsed = Money::parse(amount);
    // Empty text and text that Money cannot parse both end with message 1148, before the service
    // is called.
    if (amount.isEmpty() || !parsed) {
        showNumberedMessage(QStringLiteral("1148"), false, this);
        return;
    }
    // Amount, manual number and remark are taken from the fields; everything else keeps the value
    // it had in the draft.
    refund.amount = *parsed;
    refund.handNo = edtHandNo->text();
    refund.remark = memRemark->toPlainText();
    const DepositResult r = ReservationDeposits::saveRefund(m_db, m_clock, refund, m_op);
    if (!r.ok()) {
        tell(r, this);
        // Adds the general message 1030 only when a failure has no number of its own. A failure
        // with just an error text shows that text and then 1030; one with a number shows its
        // number, then any error text, and no 1030.
        if (r.outcome == DepositResult::Outcome::Failed && r.messageId.isEmpty())
            showNumberedMessage(QStringLiteral("1030"), false, this);
        return;
    }
    showNumberedMessage(QStringLiteral("1029"), false, this);
    // With the draft cleared, pressing F4 again returns at the top instead of saving the same
    // refund twice.
    m_draft.reset();
    showDraft();
    // Both searches use the filters now on screen, so the new refund is listed only if it falls
    // within the list's own date range.
    searchReservations();
    searchRefunds();
    showPage(1);
}

// Drops the draft without a question and without touching the database; the page stays as it is.
void TFrmBaseCOrderMoney::cancelRefund()
{
    m_draft.reset();
    showDraft();
}

void TFrmBaseCOrderMoney::undoRefund()
{
    const int row = GridRefund->currentRow();
    if (row < 0 || row >= m_refunds.size())
        return;
    // Returning false here ends the undo before the service is called.
    if (!showNumberedMessage(QStringLiteral("1043"), true, this))
        return;
    const DepositResult r = ReservationDeposits::undoRefund(m_db, m_refunds.at(row).id);
    if (!r.ok())
        tell(r, this);
    // Runs after a failure too, so that the lists show the current state of the database. Both are
    // needed, since an undone refund can change which reservations are offered above.
    searchRefunds();
    searchReservations();
}

void TFrmBaseCOrderMoney::printDesign()
{
    // The designer opens only if HasRight accepts 32 for the caller's mask.
    if (!TCanYinPublic::HasRight(32, RightsMask, true))
        return;
    // The window has no print tag of its own.
    if (openPrintDesigner)
        openPrintDesigner(this, 0, RightsMask);
}

void TFrmBaseCOrderMoney::open(QWidget *parent, int rightsMask)
{
    // Does nothing without the data module and the common object, which supply the connection,
    // clock, operator and period.
    if (!DM || !golPub)
        return;
    TFrmBaseCOrderMoney f(DM->DBCon, golPub->clock(),
                          {golPub->OperatorId.toLongLong(), golPub->OperatorName}, parent);
    // The mask and dates have to be set before exec, because FormShow copies the dates into the
    // boxes. exec blocks until the window closes, so the window can live on the stack.
    f.RightsMask = rightsMask;
    f.BeginDate = golPub->BeginDate;
    f.EndDate = golPub->EndDate;
    f.exec();
}

#include "moc_FrmBaseCOrderMoney.cpp"
