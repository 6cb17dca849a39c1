/*
 * Lists the bills opened in a chosen period and lets an operator mark one as a walk-out, void it
 * or reopen it. LoadBills reads the period into m_loaded, ApplyFilter derives m_shown from that
 * without a new query, and fillGrid draws m_shown, whose order the grid rows follow. The three
 * commands share runAction, which checks, asks, demands a note, applies the change and reloads.
 * Links to the checkout, the table map and the navigation panel are static function hooks, and
 * registerBillAudit builds the window for the module dispatcher.
 */
#include "FrmBillAudit.h"

#include "BusinessShiftMenu.h"
#include "BusinessShifts.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmGath.h"
#include "FrmMain.h"
#include "GridLayouts.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "Rights.h"
#include "TableMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "Clock.h"

using zq::core::Messenger;
using zq::dinein::AuditBill;
using zq::dinein::AuditFilter;
using zq::dinein::BillAudit;

// ---------------------------------------------------------------- note dialog

TFrmBaseSelPDMemo::TFrmBaseSelPDMemo(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelPDMemo"));
    // This title suits a walk-out; runAction replaces it when a bill is being reopened.
    setWindowTitle(QStringLiteral("跑单说明"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    lblMemo = new QLabel(QStringLiteral("说明"), this);
    lblMemo->setObjectName(QStringLiteral("lblMemo"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    layout->addWidget(lblMemo);
    layout->addWidget(Memo1);
    auto *buttons = new QHBoxLayout;
    btnOK = makeButton(this, QStringLiteral("btnOK"), QStringLiteral("确定"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(360, 220);
    connect(btnOK, &QPushButton::clicked, this, &TFrmBaseSelPDMemo::confirm);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFrmBaseSelPDMemo::note() const
{
    // Trimming makes a note of blanks or line breaks count as empty, which confirm refuses.
    return Memo1->toPlainText().trimmed();
}

void TFrmBaseSelPDMemo::FormShow()
{
    // Closing the dialog by any way other than confirm leaves this false, and runAction then drops
    // the action. The memo text is not cleared here; runAction builds a new dialog for each action
    // instead.
    Confirmed = false;
    Memo1->setFocus();
}

void TFrmBaseSelPDMemo::confirm()
{
    // An empty note keeps the dialog open. Mode 1, used for reopening, selects message 1117; the
    // other mode selects 1110.
    if (note().isEmpty()) {
        Messenger::current().numbered(Mode == 1 ? QStringLiteral("1117") : QStringLiteral("1110"), false, this);
        Memo1->setFocus();
        return;
    }
    Confirmed = true;
    accept();
}

// ---------------------------------------------------------------- the list

std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseOpenBillCollect::openCheckout =
    [](QWidget *parent, const QString &billNo, const QString &roomId) { TFrmGath::openChecked(parent, billNo, roomId); };
// Like the other hooks, this may be replaced or emptied, so runAction tests it before the call.
std::function<void()> TFrmBaseOpenBillCollect::refreshTableMap = [] { TFrmBaseRoomPos::refreshIfOpen(); };
// Empty until registerBillAudit's factory runs with a TFrmMain as owner. Without one the window
// works the same but leaves the panel alone.
std::function<void(bool)> TFrmBaseOpenBillCollect::showNavPanel;

namespace {

// One grid column: the field name identifies it to the DataGrid, the title is its UTF-8 heading.
struct Column {
    const char *field;
    const char *title;
};
// The order must match the texts built in fillGrid, since cells are paired with columns by
// position alone: index 0 is BNo with billNo, index 11 is KType with stateText. A column added or
// moved here needs the same change there.
const Column kColumns[] = {
    {"BNo", "流水号"},      {"X_ID", "手工单号"},   {"R_ID", "房台"},      {"R_Name", "房台名称"},
    {"X_Date", "开单时间"}, {"MNum", "人数"},       {"C_Name", "客户"},    {"V_ID", "会员号"},
    {"Total", "应收金额"},  {"GathTotal", "实收金额"}, {"isFinish", "结账"}, {"KType", "单据状态"},
    {"isGD", "挂账"},       {"GathName", "收银员"}, {"GathDate", "结账时间"}, {"GathRemark", "说明"},
};

QString stateText(const AuditBill &b)
{
    // The void state breaks out to the final return, which also covers a value that has no case
    // here.
    switch (b.colour()) {
    case AuditBill::Colour::Open: return QStringLiteral("未结账");
    case AuditBill::Colour::Closed: return QStringLiteral("已结账");
    case AuditBill::Colour::WalkOut: return QStringLiteral("跑单");
    case AuditBill::Colour::Void: break;
    }
    return QStringLiteral("作废");
}

QColor rowColour(const AuditBill &b)
{
    // Uses the same classification as stateText, so colour and state column agree. The colours are
    // explained to the user in the text of lblLegend, which has to change with them.
    switch (b.colour()) {
    case AuditBill::Colour::Open: return QColor(Qt::red);
    case AuditBill::Colour::Closed: return QColor(Qt::black);
    case AuditBill::Colour::WalkOut: return QColor(128, 0, 0); // maroon
    case AuditBill::Colour::Void: break;
    }
    return QColor(Qt::blue);
}

QString timeText(const QDateTime &t)
{
    // An invalid time, such as a closing time that was not set, gives an empty cell.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

TFrmBaseOpenBillCollect::TFrmBaseOpenBillCollect(zq::Db &db, const zq::Clock &clock,
                                                 const zq::core::Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options)
{
    setObjectName(QStringLiteral("FrmBaseOpenBillCollect"));
    setWindowTitle(QStringLiteral("单据核查"));
    auto *root = new QVBoxLayout(this);

    // Period
    auto *period = new QHBoxLayout;
    Date1 = new QDateEdit(this);
    Date2 = new QDateEdit(this);
    Time1 = new QTimeEdit(this);
    Time2 = new QTimeEdit(this);
    Date1->setObjectName(QStringLiteral("Date1"));
    Date2->setObjectName(QStringLiteral("Date2"));
    Time1->setObjectName(QStringLiteral("Time1"));
    Time2->setObjectName(QStringLiteral("Time2"));
    for (QDateEdit *d : {Date1, Date2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit *t : {Time1, Time2})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnRefresh = makeButton(this, QStringLiteral("btnRefresh"), QStringLiteral("刷新获取数据"));
    btnShift = makeButton(this, QStringLiteral("btnShift"), QStringLiteral("营业班次"));
    mnuShift = new QMenu(btnShift);
    mnuShift->setObjectName(QStringLiteral("mnuShift"));
    btnShift->setMenu(mnuShift);
    period->addWidget(new QLabel(QStringLiteral("开单时间"), this));
    period->addWidget(Date1);
    period->addWidget(Time1);
    period->addWidget(new QLabel(QStringLiteral("至"), this));
    period->addWidget(Date2);
    period->addWidget(Time2);
    period->addWidget(btnRefresh);
    period->addWidget(btnShift);
    period->addStretch();
    root->addLayout(period);

    // Content filter
    auto *filterBox = new QGridLayout;
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtBNo = edit("edtBNo");
    edtXID = edit("edtXID");
    edtCName = edit("edtCName");
    edtVID = edit("edtVID");
    cbState = new QComboBox(this);
    cbState->setObjectName(QStringLiteral("cbState"));
    // The order matters: ApplyFilter casts the index of the chosen entry straight to
    // AuditFilter::State, so entries here and enumerators there must stay in step.
    cbState->addItems({QStringLiteral("全部"), QStringLiteral("结账"), QStringLiteral("未结")});
    chkGD = new QCheckBox(QStringLiteral("挂账"), this);
    chkGD->setObjectName(QStringLiteral("chkGD"));
    btnFilter = makeButton(this, QStringLiteral("btnFilter"), QStringLiteral("内容查询"));
    auto *filterTitle = new QLabel(QStringLiteral("内容过滤"), this);
    filterBox->addWidget(filterTitle, 0, 0);
    const QList<QPair<QString, QLineEdit *>> edits{{QStringLiteral("流水号"), edtBNo},
                                                   {QStringLiteral("手工单号"), edtXID},
                                                   {QStringLiteral("客户"), edtCName},
                                                   {QStringLiteral("会员号"), edtVID}};
    // Column 0 holds the title. Four label and edit pairs then take columns 1 to 8, the state box
    // 9, the check box 10 and the button 11, which leaves col at 12, an empty column that takes up
    // the spare width.
    int col = 1;
    for (const auto &[label, e] : edits) {
        filterBox->addWidget(new QLabel(label, this), 0, col++);
        filterBox->addWidget(e, 0, col++);
    }
    filterBox->addWidget(cbState, 0, col++);
    filterBox->addWidget(chkGD, 0, col++);
    filterBox->addWidget(btnFilter, 0, col++);
    filterBox->setColumnStretch(col, 1);
    root->addLayout(filterBox);

    // Commands
    auto *commands = new QHBoxLayout;
    btnDetail = makeButton(this, QStringLiteral("btnDetail"), QStringLiteral("单据明细"));
    btnWalkOut = makeButton(this, QStringLiteral("btnWalkOut"), QStringLiteral("跑单处理"));
    btnReopen = makeButton(this, QStringLiteral("btnReopen"), QStringLiteral("结单补救"));
    btnVoid = makeButton(this, QStringLiteral("btnVoid"), QStringLiteral("作废处理"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {btnDetail, btnWalkOut, btnReopen, btnVoid, btnClose})
        commands->addWidget(b);
    commands->addStretch();
    root->addLayout(commands);

    // The list
    GridBills = new zq::widgets::DataGrid(this);
    GridBills->setObjectName(QStringLiteral("GridBills"));
    BillModel = new zq::widgets::ItemTableModel(0, int(std::size(kColumns)), this);
    GridBills->setModel(BillModel);
    GridBills->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBills->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridBills->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        BillModel->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c].title));
        GridBills->setFieldName(c, QLatin1String(kColumns[c].field));
        GridBills->setColumnTitle(c, QString::fromUtf8(kColumns[c].title));
    }
    // Needed for eventFilter to see Enter before the grid handles the key itself.
    GridBills->installEventFilter(this);
    root->addWidget(GridBills, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    lblLegend = new QLabel(QStringLiteral("说明：黑色已结账，红色未结账，棕色跑单,蓝色作废"), pnlBottom);
    lblLegend->setObjectName(QStringLiteral("lblLegend"));
    bottom->addWidget(lblLegend);
    bottom->addStretch();
    // The label covers part of the panel and receives its own mouse events first, so both are
    // watched for the double click that opens the column dialog.
    pnlBottom->installEventFilter(this);
    lblLegend->installEventFilter(this);
    root->addWidget(pnlBottom);

    connect(btnRefresh, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::LoadBills);
    connect(btnFilter, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::ApplyFilter);
    connect(btnDetail, &QPushButton::clicked, this, &TFrmBaseOpenBillCollect::openDetail);
    connect(GridBills, &QAbstractItemView::doubleClicked, this, &TFrmBaseOpenBillCollect::openDetail);
    connect(btnWalkOut, &QPushButton::clicked, this, [this] { runAction(BillAudit::Action::WalkOut); });
    connect(btnVoid, &QPushButton::clicked, this, [this] { runAction(BillAudit::Action::Void); });
    connect(btnReopen, &QPushButton::clicked, this, [this] { runAction(BillAudit::Action::Reopen); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmBaseOpenBillCollect::FormShow()
{
    // The day comes from the injected clock. The date and time boxes must be set before LoadBills
    // below, which reads its period from them.
    const QDate today = m_clock.now().date();
    Date1->setDate(today);
    Date2->setDate(today);
    Time1->setTime(QTime(0, 0, 0));
    Time2->setTime(QTime(23, 59, 0));
    mnuShift->clear();
    QString error;
    // A failure to read the shifts is reported but does not stop the bills from being loaded; the
    // menu is just a shortcut for filling the time boxes.
    if (!zq::core::BusinessShiftMenu::FillBusinessShiftMenu(m_db, mnuShift, [this](int id) { shiftChosen(id); }, &error))
        Messenger::current().error(error);
    LoadBills();
    if (showNavPanel)
        showNavPanel(false);
}

bool TFrmBaseOpenBillCollect::event(QEvent *e)
{
    // The navigation panel stays hidden while this window is the active one.
    if (e->type() == QEvent::WindowActivate && showNavPanel && isVisible())
        showNavPanel(false);
    return TFrmBase::event(e);
}

void TFrmBaseOpenBillCollect::done(int r)
{
    // The layout is saved only if a load has applied the stored one before. Otherwise a window
    // closed after a failed first load would write back the default columns of the constructor.
    if (LayoutDb && m_layoutApplied)
        zq::core::GridLayouts::SaveGridLayout(*LayoutDb, *GridBills, objectName());
    // Cleared so that a second call does not save again before another load has applied the
    // layout.
    m_layoutApplied = false;
    TFrmBase::done(r);
}

bool TFrmBaseOpenBillCollect::eventFilter(QObject *watched, QEvent *e)
{
    // Returning true consumes the event, here and for Enter below, so the widget does not act on
    // it as well.
    if ((watched == pnlBottom || watched == lblLegend) && e->type() == QEvent::MouseButtonDblClick) {
        columnDialog();
        return true;
    }
    if (watched == GridBills && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openDetail();
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, e);
}

void TFrmBaseOpenBillCollect::columnDialog()
{
    // Column layouts are optional: without LayoutDb there is no dialog here, no applying in
    // LoadBills and no saving in done.
    if (!LayoutDb)
        return;
    if (zq::core::GridLayouts::ShowGridColumnDialog(*LayoutDb, objectName(), IsAdmin, this))
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *GridBills, objectName());
}

void TFrmBaseOpenBillCollect::LoadBills()
{
    const QDateTime from(Date1->date(), Time1->time());
    const QDateTime to(Date2->date(), Time2->time());
    QString error;
    const auto bills = BillAudit::Load(m_db, from, to, &error);
    // On failure the lists and the grid are left untouched, so the bills of the last successful
    // load stay on screen.
    if (!bills) {
        Messenger::current().error(error);
        return;
    }
    m_loaded = *bills;
    // A new load shows every bill of the period: the content filter is off.
    m_shown = m_loaded;
    fillGrid();
    if (LayoutDb) {
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *GridBills, objectName());
        // Tells done that the grid now carries the stored layout and may be saved.
        m_layoutApplied = true;
    }
}

void TFrmBaseOpenBillCollect::ApplyFilter()
{
    AuditFilter f;
    f.billNo = edtBNo->text().trimmed();
    f.manualNo = edtXID->text().trimmed();
    f.customer = edtCName->text().trimmed();
    f.memberCode = edtVID->text().trimmed();
    // A combo box with no selection has index -1, which is taken as 0, the entry for all bills.
    f.state = AuditFilter::State(cbState->currentIndex() < 0 ? 0 : cbState->currentIndex());
    f.charged = chkGD->isChecked();
    // Filtering starts from m_loaded and not from m_shown, so a second filter replaces the first
    // instead of narrowing it, and clearing the fields brings the whole period back without a
    // query.
    m_shown = BillAudit::Filter(m_loaded, f);
    fillGrid();
}

void TFrmBaseOpenBillCollect::fillGrid()
{
    const QString current = currentBill() ? currentBill()->billNo : QString();
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_shown.size());
    for (const AuditBill &b : std::as_const(m_shown)) {
        // Sixteen texts in the order of kColumns. Amounts are written with two decimals.
        const QStringList texts{b.billNo,
                                b.manualNo,
                                b.tableCode,
                                b.tableName,
                                timeText(b.opened),
                                QString::number(b.guests),
                                b.customer,
                                b.memberCode,
                                b.total.toString(2),
                                b.paid.toString(2),
                                b.finished ? QStringLiteral("是") : QStringLiteral("否"),
                                stateText(b),
                                b.charged ? QStringLiteral("是") : QStringLiteral("否"),
                                b.cashier,
                                timeText(b.closedAt),
                                b.note};
        QList<QStandardItem *> row;
        const QColor colour = rowColour(b);
        for (const QString &t : texts) {
            auto *item = new QStandardItem(t);
            // The colour is set on each cell because the items carry it one by one; together they
            // colour the row.
            item->setForeground(colour);
            row << item;
        }
        rows.append(row);
    }
    BillModel->resetRows(rows);
    if (!current.isEmpty() && selectBill(current))
        return;
    // Without a row to return to, the first becomes current, so the detail and action commands
    // have a bill to work on. An empty list leaves currentBill returning null.
    if (!m_shown.isEmpty())
        GridBills->setCurrentIndex(BillModel->index(0, 0));
}

const AuditBill *TFrmBaseOpenBillCollect::currentBill() const
{
    // The grid row is used directly as an index into m_shown, so the model must keep that order.
    // The returned pointer points into the list and must not be used after LoadBills or
    // ApplyFilter has replaced it. No current cell gives row -1 and so null.
    const int row = GridBills->currentIndex().row();
    if (row < 0 || row >= m_shown.size())
        return nullptr;
    return &m_shown[row];
}

bool TFrmBaseOpenBillCollect::selectBill(const QString &billNo)
{
    // Searches the shown bills, not the loaded ones: a bill hidden by the filter is not found, and
    // the current row then stays as it was.
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_shown[i].billNo == billNo) {
            GridBills->setCurrentIndex(BillModel->index(i, 0));
            return true;
        }
    }
    return false;
}

void TFrmBaseOpenBillCollect::shiftChosen(int shiftId)
{
    // A shift not found leaves the texts empty, and so the boxes.
    QString begin, end, order, error;
    // A false result with an empty error is not treated as a failure; just a real error text stops
    // here.
    if (!zq::core::BusinessShifts::GetBusinessShiftTimes(m_db, shiftId, begin, end, order, &error)
        && !error.isEmpty()) {
        Messenger::current().error(error);
        return;
    }
    // An empty text parses to an invalid QTime, which QTimeEdit::setTime ignores, so that box
    // keeps its time. The dates are not touched and nothing is reloaded; the new times take effect
    // with the next refresh.
    Time1->setTime(QTime::fromString(begin, QStringLiteral("HH:mm:ss")));
    Time2->setTime(QTime::fromString(end, QStringLiteral("HH:mm:ss")));
}

void TFrmBaseOpenBillCollect::openDetail()
{
    const AuditBill *b = currentBill();
    if (!b) {
        Messenger::current().numbered(QStringLiteral("1423"), false, this);
        return;
    }
    if (openCheckout)
        openCheckout(this, b->billNo, b->tableCode);
}

void TFrmBaseOpenBillCollect::showOutcome(const QString &messageId, const QString &message)
{
    // A message number takes precedence over free text. With both empty nothing is shown, so
    // callers may pass an outcome on without testing it.
    if (!messageId.isEmpty())
        Messenger::current().numbered(messageId, false, this);
    else if (!message.isEmpty())
        Messenger::current().error(message);
}

void TFrmBaseOpenBillCollect::runAction(BillAudit::Action action)
{
    // Walk-out, void and reopen all need the Save right. It is checked first, so a user without it
    // is told so even when no bill is selected.
    if ((RightsMask & zq::core::Rights::Save) == 0) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return;
    }
    const AuditBill *b = currentBill();
    if (!b) {
        Messenger::current().numbered(QStringLiteral("1423"), false, this);
        return;
    }
    // A copy, because the pointer leads into m_shown, which LoadBills replaces below, while the
    // bill number is still needed after that.
    const AuditBill bill = *b;
    // Judges the bill as it was loaded, so an action that does not fit is refused before the user
    // is asked to confirm and write a note.
    const auto pre = BillAudit::Precheck(bill, action);
    if (!pre.ok()) {
        showOutcome(pre.messageId, pre.message);
        return;
    }
    const bool reopen = action == BillAudit::Action::Reopen;
    // Each action asks its own question: 1116 for reopening, 1191 for voiding, 1109 for a
    // walk-out. Declining ends here with nothing changed.
    const QString ask = reopen ? QStringLiteral("1116")
                               : action == BillAudit::Action::Void ? QStringLiteral("1191") : QStringLiteral("1109");
    if (!Messenger::current().numbered(ask, true, this))
        return;
    TFrmBaseSelPDMemo memo(this);
    memo.Mode = reopen ? 1 : 0;
    if (reopen)
        memo.setWindowTitle(QStringLiteral("补救说明"));
    memo.exec();
    // Confirmed is set solely by the dialog's confirm, which refuses an empty note, so Apply below
    // gets a note with text in it.
    if (!memo.Confirmed)
        return;

    // The bill is addressed by its id, and the operator's name and the isClearRoom option go along
    // with the note.
    const auto r = BillAudit::Apply(m_db, m_clock, {bill.id, action, memo.note(), OperatorName, m_options.isClearRoom});
    // A database error shows the text of its message number with the technical error on a second
    // line; other outcomes, success included, go through showOutcome.
    if (r.status == BillAudit::Status::DbError)
        Messenger::current().error(zq::core::Messages::getLanguageText(QStringLiteral("china"), r.messageId)
                                   + QLatin1Char('\n') + r.error);
    else
        showOutcome(r.messageId, r.message);
    // The table map is refreshed after a success alone, whereas the list below is reloaded after a
    // failure too.
    if (r.ok() && refreshTableMap)
        refreshTableMap();
    // Done or lost to another station: the list shows the bill as it is now.
    LoadBills();
    // Returns to the bill just handled. If it is no longer in the period, the row chosen by
    // fillGrid stays current.
    selectBill(bill.billNo);
}

namespace zq::dinein {

void registerBillAudit()
{
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    // Registers two functions: the first builds the window, the second shows it.
    ModuleDispatcher::registerModule(TFrmBaseOpenBillCollect::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        // The factory dereferences both globals below, so it yields no window until the data
        // module and the common object exist.
        if (!zq::core::DM || !zq::core::golPub)
            return nullptr;
        auto *w = new TFrmBaseOpenBillCollect(zq::core::DM->DBCon, zq::core::golPub->clock(), *zq::core::golPub, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        // These fields are set before the window is shown, because FormShow already loads the
        // bills and applies the layout through LayoutDb. RightsMask left unset would not carry the
        // caller's rights into runAction.
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->OperatorName = zq::core::golPub->OperatorName;
        w->LayoutDb = &zq::core::DM->ConDit;
        w->IsAdmin = zq::core::golPub->IsAdmin;
        if (auto *main = qobject_cast<TFrmMain *>(ctx.owner)) {
            // The hook is static and can outlive the main window. QPointer turns null when the
            // frame is destroyed, and the call then does nothing.
            QPointer<TFrmMain> frame(main);
            TFrmBaseOpenBillCollect::showNavPanel = [frame](bool show) {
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
}

} // namespace zq::dinein

#include "moc_FrmBillAudit.cpp"
