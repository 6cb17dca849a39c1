/*
 * Runs the charge-account desk: a window with the clients and, below them, the statement of the
 * current client for a period, plus the two entry dialogs for repayments and adjustments. Choosing
 * a client row reloads the statement through ChargeLedger. Repay and adjust open a dialog and then
 * reload the clients, so the balances are read again. The dialogs share one base that collects the
 * typed text into a request, hands it to the ledger and, once it is written, reads the entry back
 * and turns itself into a read-only view with print buttons. The window's RightsMask is checked
 * before repaying, adjusting, printing and exporting.
 */
#include "FrmGuaZhang.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "GridLayouts.h"
#include "InputDialogs.h"
#include "Messenger.h"
#include "ValueRights.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::members;
using zq::dinein::InputDialogs;

namespace {

// Shows the message with this number. With confirm set, the result is the user's answer and the
// caller has to look at it; for plain notices the result is ignored.
bool say(const QString &id, QWidget *parent, bool confirm = false)
{
    return core::showNumberedMessage(id, confirm, parent);
}

// A right missing from the window's mask is refused with "1064".
bool allowed(int bit, int mask, QWidget *parent)
{
    if (rights::has(mask, bit))
        return true;
    say(QStringLiteral("1064"), parent);
    return false;
}

// The program's own clock when golPub exists, otherwise the system clock. The default period, the
// start time of an entry and the ledger calls take their time from here, so they agree with each
// other.
const Clock &deskClock()
{
    return core::golPub ? core::golPub->clock() : Clock::system();
}

// Makes a read-only cell. The item has no parent, so the caller must put it into a model row,
// which then owns it.
QStandardItem *item(const QString &text)
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    return i;
}

// An invalid time becomes an empty text, so a missing date shows as a blank cell.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// The layouts are kept in the station's grid file when there is one.
void applyLayout(widgets::DataGrid &grid, const QString &key)
{
    // Without an open grid file nothing is applied and the grid keeps the look it already has.
    if (core::DM && core::DM->ConDit.isOpen())
        core::GridLayouts::ApplyGridLayout(core::DM->ConDit, grid, key);
}
void saveLayout(widgets::DataGrid &grid, const QString &key)
{
    if (core::DM && core::DM->ConDit.isOpen())
        core::GridLayouts::SaveGridLayout(core::DM->ConDit, grid, key);
}

// One key per grid, used both for applying and for saving. Changing a key would leave the layouts
// stored under the old one unread.
const QString kClientLayout = QStringLiteral("FrmBaseGuaZhangClient");
const QString kStatementLayout = QStringLiteral("FrmBaseGuaZhangZhang");

} // namespace

// --- TFrmBaseGuaZhang ------------------------------------------------------------

std::function<QString(QWidget *, int)> TFrmBaseGuaZhang::exportFileName = [](QWidget *parent, int kind) {
    // The kind number picks the extension of the suggested name here and is later passed on to the
    // export itself, so both must use the same numbering. A cancelled dialog gives an empty
    // string. Being a static std::function, it can be replaced to supply a name without a dialog.
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), QStringLiteral("file1") +
                                                                         widgets::GridExporter::extension(kind));
};

// Builds the widgets, models and connections; no data is read until FormShow. The database is kept
// by reference and must outlive the window.
TFrmBaseGuaZhang::TFrmBaseGuaZhang(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseGuaZhang"));
    setWindowTitle(QStringLiteral("挂账管理"));
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnAdjust = makeButton(this, QStringLiteral("btnAdjust"), QStringLiteral("调整"));
    btnRepay = makeButton(this, QStringLiteral("btnRepay"), QStringLiteral("回款"));
    btnDetail = makeButton(this, QStringLiteral("btnDetail"), QStringLiteral("明细"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnExport = makeButton(this, QStringLiteral("btnExport"), QStringLiteral("导出"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    for (auto *b : {btnAdjust, btnRepay, btnDetail, btnPrint, btnExport, cbtClose})
        bar->addWidget(b);
    bar->addStretch(1);
    top->addLayout(bar);
    auto *printMenu = new QMenu(btnPrint);
    printMenu->addAction(QStringLiteral("预览"), this, &TFrmBaseGuaZhang::previewClick);
    printMenu->addAction(QStringLiteral("打印"), this, &TFrmBaseGuaZhang::printClick);
    // The right button opens this menu with preview and print, while a plain click goes straight
    // to the preview through the clicked connection below.
    btnPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnPrint, &QWidget::customContextMenuRequested, this,
            [this, printMenu](const QPoint &p) { printMenu->exec(btnPrint->mapToGlobal(p)); });
    auto *exportMenu = new QMenu(btnExport);
    // The numbers are the export kinds that exportClick passes on unchanged; the order here is
    // just the order in the menu.
    const QList<QPair<QString, int>> kinds{{QStringLiteral("导出EXCEL"), 5}, {QStringLiteral("导出WORD"), 4},
                                           {QStringLiteral("导出网页"), 3}, {QStringLiteral("导出文本"), 1}};
    for (const auto &k : kinds)
        exportMenu->addAction(k.first, this, [this, kind = k.second] { exportClick(kind); });
    btnExport->setMenu(exportMenu);

    auto *split = new QSplitter(Qt::Vertical, this);
    auto *clientPage = new QGroupBox(QStringLiteral("挂账客户"), split);
    auto *clientLayout = new QVBoxLayout(clientPage);
    auto *findBox = new QGroupBox(QStringLiteral("查找"), clientPage);
    findBox->setObjectName(QStringLiteral("findBox"));
    auto *findRow = new QHBoxLayout(findBox);
    edtName = new QLineEdit(findBox);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtCode = new QLineEdit(findBox);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    btnFindClient = makeButton(findBox, QStringLiteral("btnFindClient"), QStringLiteral("查询"));
    findRow->addWidget(new QLabel(QStringLiteral("客户名称"), findBox));
    findRow->addWidget(edtName);
    findRow->addWidget(new QLabel(QStringLiteral("编号"), findBox));
    findRow->addWidget(edtCode);
    findRow->addWidget(btnFindClient);
    findRow->addStretch(1);
    clientLayout->addWidget(findBox);
    m_clients = new widgets::ItemTableModel(0, ClColumns, this);
    m_clients->setObjectName(QStringLiteral("Client"));
    // The labels must stay in the order of ClientColumn, because cells are filled and read back by
    // those positions.
    m_clients->setHorizontalHeaderLabels({QStringLiteral("Aut_ID"), QStringLiteral("编号"), QStringLiteral("客户名称"),
                                          QStringLiteral("挂账余额"), QStringLiteral("挂账限额"), QStringLiteral("联系人"),
                                          QStringLiteral("电话"), QStringLiteral("手机")});
    grdClients = new widgets::DataGrid(clientPage);
    grdClients->setObjectName(QStringLiteral("grdClients"));
    grdClients->setModel(m_clients);
    // The id stays in the model though it is hidden: currentClientId reads it from there.
    grdClients->setColumnHidden(ClId, true);
    grdClients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClients->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdClients->setColumnFormat(ClBalance, widgets::ColumnFormat::Money);
    grdClients->setColumnFormat(ClLimit, widgets::ColumnFormat::Money);
    clientLayout->addWidget(grdClients);

    auto *statementPage = new QGroupBox(QStringLiteral("往来账务"), split);
    auto *statementLayout = new QVBoxLayout(statementPage);
    auto *periodRow = new QHBoxLayout;
    dtBegin = new QDateEdit(statementPage);
    dtBegin->setObjectName(QStringLiteral("dtBegin"));
    dtEnd = new QDateEdit(statementPage);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (auto *d : {dtBegin, dtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnQuery = makeButton(statementPage, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    periodRow->addWidget(new QLabel(QStringLiteral("期间从"), statementPage));
    periodRow->addWidget(dtBegin);
    periodRow->addWidget(new QLabel(QStringLiteral("至"), statementPage));
    periodRow->addWidget(dtEnd);
    periodRow->addWidget(btnQuery);
    periodRow->addStretch(1);
    statementLayout->addLayout(periodRow);
    m_statement = new widgets::ItemTableModel(0, StColumns, this);
    m_statement->setObjectName(QStringLiteral("Zhang"));
    // Same order as StatementColumn. btnDetailClick reads the id, number and kind back by these
    // positions.
    m_statement->setHorizontalHeaderLabels(
        {QStringLiteral("Aut_ID"), QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("类别"),
         QStringLiteral("挂账金额"), QStringLiteral("回款金额"), QStringLiteral("余额"), QStringLiteral("发票号"),
         QStringLiteral("发票金额"), QStringLiteral("经手人"), QStringLiteral("收款方式"), QStringLiteral("操作员"),
         QStringLiteral("说明")});
    grdStatement = new widgets::DataGrid(statementPage);
    grdStatement->setObjectName(QStringLiteral("grdStatement"));
    grdStatement->setModel(m_statement);
    grdStatement->setColumnHidden(StId, true);
    grdStatement->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStatement->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c : {int(StIn), int(StOut), int(StBalance), int(StTicketMoney)})
        grdStatement->setColumnFormat(c, widgets::ColumnFormat::Money);
    statementLayout->addWidget(grdStatement);
    top->addWidget(split, 1);

    connect(btnFindClient, &QPushButton::clicked, this, &TFrmBaseGuaZhang::btnFindClientClick);
    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseGuaZhang::btnQueryClick);
    connect(btnRepay, &QPushButton::clicked, this, &TFrmBaseGuaZhang::btnRepayClick);
    connect(btnAdjust, &QPushButton::clicked, this, &TFrmBaseGuaZhang::btnAdjustClick);
    connect(btnDetail, &QPushButton::clicked, this, &TFrmBaseGuaZhang::btnDetailClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseGuaZhang::previewClick);
    connect(cbtClose, &QPushButton::clicked, this, &QWidget::close);
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(grdClients->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &) { loadStatement(); });
    // A double click on the row that is already current changes no row, so the signal above stays
    // silent; this reloads the statement in that case.
    connect(grdClients, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { loadStatement(); });
    connect(grdStatement, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { btnDetailClick(); });
    resize(900, 640);
}

// Sets the period, loads the clients and then applies the saved layouts.
void TFrmBaseGuaZhang::FormShow()
{
    QDate first = deskClock().today();
    QDate last = first;
    // The shared period is taken only when both of its ends are valid; one valid end alone falls
    // back to the current month.
    if (core::golPub && core::golPub->BeginDate.isValid() && core::golPub->EndDate.isValid()) {
        first = core::golPub->BeginDate;
        last = core::golPub->EndDate;
    } else {
        // The whole current month: for 2024-02-10 the first day is 2024-02-01, and one month later
        // less one day gives 2024-02-29.
        first = QDate(first.year(), first.month(), 1);
        last = first.addMonths(1).addDays(-1);
    }
    // The dates must be set before loadClients, which also loads the statement and reads both date
    // fields.
    dtBegin->setDate(first);
    dtEnd->setDate(last);
    loadClients();
    applyLayout(*grdClients, kClientLayout);
    applyLayout(*grdStatement, kStatementLayout);
}

// Both layouts are saved before the base class handles the event, while the grids still have their
// columns as the user left them.
void TFrmBaseGuaZhang::closeEvent(QCloseEvent *event)
{
    saveLayout(*grdClients, kClientLayout);
    saveLayout(*grdStatement, kStatementLayout);
    TFrmBase::closeEvent(event);
}

// Reads all clients with their balances, narrows them by the applied filter and puts the cursor
// back on the client that was current. Returns false after a database error, with the message
// shown and the client list empty.
bool TFrmBaseGuaZhang::loadClients()
{
    // Must be read before the rows are removed, since it comes from the current row of the model.
    const qint64 keep = currentClientId();
    QString error;
    const auto list = ChargeLedger::ClientsWithBalance(m_db, &error);
    m_clients->removeRows(0, m_clients->rowCount());
    if (!list) {
        core::Messenger::current().error(error, windowTitle());
        return false;
    }
    // The filter narrows the list in memory: each filled field must be part of
    // its column, both when both are filled.
    int row = -1;
    // The rows are gathered first and handed to the model in one go, so that the position of the
    // kept client is known before the cursor is set.
    QList<QList<QStandardItem *>> rows;
    for (const ChargeClient &c : *list) {
        if (!m_nameFilter.isEmpty() && !c.name.contains(m_nameFilter, Qt::CaseInsensitive))
            continue;
        if (!m_codeFilter.isEmpty() && !c.code.contains(m_codeFilter, Qt::CaseInsensitive))
            continue;
        // The size before the append is the position this client will get among the rows that
        // passed the filter. With clients 5, 8 and 9, where 5 is filtered out and 9 was current,
        // one row is already there and row becomes 1.
        if (c.id == keep)
            row = int(rows.size());
        rows.append({item(QString::number(c.id)), item(c.code), item(c.name), item(c.balance.toPlainString()),
                     item(c.limit.toPlainString()), item(c.linkMan), item(c.tel), item(c.mobile)});
    }
    m_clients->resetRows(rows);
    // When the former client is gone or filtered out, row is still -1 and the first client becomes
    // current. The index uses ClCode because ClId is hidden.
    if (m_clients->rowCount() > 0)
        grdClients->setCurrentIndex(m_clients->index(row < 0 ? 0 : row, ClCode));
    // Called directly rather than left to the row signal, so the statement also follows when no
    // row change is reported, and is emptied when no client is left.
    loadStatement();
    return true;
}

// The id of the client under the cursor, or 0 when there is none; loadStatement treats 0 as
// nothing to show.
qint64 TFrmBaseGuaZhang::currentClientId() const
{
    const int row = grdClients ? grdClients->currentIndex().row() : -1;
    // The upper bound guards against a current index that no longer matches the model's rows.
    if (row < 0 || row >= m_clients->rowCount())
        return 0;
    return m_clients->item(row, ClId)->text().toLongLong();
}

// Fills the statement for the current client between the two dates. The old rows go first, so with
// no client, or after a database error, no entries of another client stay on the screen.
void TFrmBaseGuaZhang::loadStatement()
{
    m_statement->removeRows(0, m_statement->rowCount());
    const qint64 client = currentClientId();
    if (client == 0)
        return;
    QString error;
    const auto rows = ChargeLedger::Statement(m_db, client, dtBegin->date(), dtEnd->date(), &error);
    if (!rows) {
        core::Messenger::current().error(error, windowTitle());
        return;
    }
    QList<QList<QStandardItem *>> items;
    items.reserve(rows->size());
    for (const ChargeEntry &e : *rows) {
        // The cells follow StatementColumn; the hidden first one carries the entry id that
        // btnDetailClick needs to open the entry.
        items.append({item(QString::number(e.id)), item(e.number), item(timeText(e.when)), item(e.kind),
                      item(e.in.toPlainString()), item(e.out.toPlainString()), item(e.balance.toPlainString()),
                      item(e.ticket), item(e.ticketMoney.toPlainString()), item(e.person), item(e.way),
                      item(e.operatorName), item(e.memo)});
    }
    m_statement->resetRows(items);
}

// Copies the typed filter into members, and loadClients uses only those. A later reload, for
// example after a repayment, therefore keeps the filter last applied and not text still being
// typed.
void TFrmBaseGuaZhang::btnFindClientClick()
{
    m_nameFilter = edtName->text().trimmed();
    m_codeFilter = edtCode->text().trimmed();
    loadClients();
}

// The period affects the statement alone, so the client list is left as it is.
void TFrmBaseGuaZhang::btnQueryClick()
{
    loadStatement();
}

// Needs the Add right and a current client; without a client, message 1689 is shown and nothing
// opens.
void TFrmBaseGuaZhang::btnRepayClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    const int row = grdClients->currentIndex().row();
    if (row < 0) {
        say(QStringLiteral("1689"), this);
        return;
    }
    // The first argument is the entry id: -1 asks for a new entry, while btnDetailClick passes the
    // id of a stored one there.
    if (InputDialogs::ShowRepaymentDialog(-1, int(currentClientId()), m_clients->item(row, ClCode)->text(),
                                          m_clients->item(row, ClName)->text(), this, RightsMask))
        loadStatement();
    // Done even when the dialog was cancelled. It reads the balances again and keeps the same
    // client current if the filter still lets it through.
    loadClients();
    applyLayout(*grdClients, kClientLayout);
}

// The same course as btnRepayClick, with the same right and the same need for a current client,
// but through the adjustment dialog.
void TFrmBaseGuaZhang::btnAdjustClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    const int row = grdClients->currentIndex().row();
    if (row < 0) {
        say(QStringLiteral("1689"), this);
        return;
    }
    if (InputDialogs::ShowAdjustmentDialog(-1, int(currentClientId()), m_clients->item(row, ClCode)->text(),
                                           m_clients->item(row, ClName)->text(), this, RightsMask))
        loadStatement();
    loadClients();
    applyLayout(*grdClients, kClientLayout);
}

// The kind text of the row decides what opens: the repayment dialog, the adjustment dialog or the
// table bill. The texts are compared with those of ChargeLedger, so the column must show them
// unchanged. A row of another kind opens nothing.
void TFrmBaseGuaZhang::btnDetailClick()
{
    const int row = grdStatement->currentIndex().row();
    if (row < 0 || row >= m_statement->rowCount())
        return;
    const QString kind = m_statement->item(row, StKind)->text();
    const int id = m_statement->item(row, StId)->text().toInt();
    if (kind == ChargeLedger::repaymentKind()) {
        // A stored entry is found by its id alone, so the client arguments stay blank.
        InputDialogs::ShowRepaymentDialog(id, -1, QString(), QString(), this, RightsMask);
    } else if (kind == ChargeLedger::adjustmentKind()) {
        InputDialogs::ShowAdjustmentDialog(id, -1, QString(), QString(), this, RightsMask);
    } else if (kind == ChargeLedger::chargeKind()) {
        // Without the table bill in this program the user is told so.
        if (!InputDialogs::tableBillForm) {
            say(QStringLiteral("1687"), this);
            return;
        }
        // A charge is opened by the bill number in its row, not by the ledger entry id.
        InputDialogs::OpenTableBillForm(QString(), m_statement->item(row, StNumber)->text(), true, this);
    }
}

// Serves both the plain click on the print button and the preview item of its menu. The right is
// checked first, and without golPub nothing happens.
void TFrmBaseGuaZhang::previewClick()
{
    if (!allowed(rights::Print, RightsMask, this))
        return;
    if (core::golPub)
        core::golPub->OpenPrintDesigner(ModuleTag, RightsMask, this);
}

// Prints directly with the default template, without opening the designer; it needs the same Print
// right.
void TFrmBaseGuaZhang::printClick()
{
    if (!allowed(rights::Print, RightsMask, this))
        return;
    if (core::golPub)
        core::golPub->PrintWithDefaultTemplate(ModuleTag, this);
}

// Exports the statement grid, not the client list.
void TFrmBaseGuaZhang::exportClick(int kind)
{
    if (!allowed(rights::Export, RightsMask, this))
        return;
    // An unset function counts like a cancelled dialog: the name is empty and no file is written.
    const QString file = exportFileName ? exportFileName(this, kind) : QString();
    if (!file.isEmpty())
        core::GridLayouts::ExportGridToFile(*grdStatement, kind, file);
}

// --- TFrmBaseChargeEntry -----------------------------------------------------------

TFrmBaseChargeEntry::TFrmBaseChargeEntry(Db &db, bool repayment, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_repayment(repayment)
{
    m_entry = new QStandardItemModel(0, 0, this);
    m_entry->setObjectName(QStringLiteral("Entry"));
    // These labels name the fields of the single print row. showEntry must supply its cells in
    // exactly this order, and renaming a label would break templates that refer to it.
    m_entry->setHorizontalHeaderLabels({QStringLiteral("BNo"), QStringLiteral("GDate"), QStringLiteral("GType"),
                                        QStringLiteral("IMoney"), QStringLiteral("OMoney"), QStringLiteral("SMoney"),
                                        QStringLiteral("Ticket"), QStringLiteral("TicketMoney"), QStringLiteral("GMan"),
                                        QStringLiteral("Way"), QStringLiteral("Operator"), QStringLiteral("Memo"),
                                        QStringLiteral("C_ID")});
    auto *top = new QVBoxLayout(this);
    m_form = new QFormLayout;
    lblNumber = new QLabel(this);
    lblNumber->setObjectName(QStringLiteral("lblNumber"));
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    edtAmount = new QLineEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    // The note field and the operator label are created here but not placed in the form. Each
    // derived constructor adds them after its own fields, so they end up at the bottom.
    edtMemo = new QLineEdit(this);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    lblOperator = new QLabel(this);
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    m_form->addRow(QStringLiteral("流水号："), lblNumber);
    m_form->addRow(QStringLiteral("回款时间："), lblTime);
    m_form->addRow(repayment ? QStringLiteral("回款金额：") : QStringLiteral("调整金额："), edtAmount);
    top->addLayout(m_form);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnPreview = makeButton(this, QStringLiteral("btnPreview"), QStringLiteral("预览"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    for (auto *b : {btnSave, btnPreview, btnPrint, cbtClose})
        bar->addWidget(b);
    top->addLayout(bar);
    // The slot is virtual, so the click reaches the save of the derived dialog.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnPreview, &QPushButton::clicked, this, &TFrmBaseChargeEntry::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseChargeEntry::btnPrintClick);
    // The result tells the caller whether something was written: after a save, closing counts as
    // accepted, otherwise as rejected.
    connect(cbtClose, &QPushButton::clicked, this, [this] { Saved ? accept() : reject(); });
}

// An EntryId of 0 or more shows that stored entry; the default of -1 starts a new one from the
// client fields set before showing.
void TFrmBaseChargeEntry::FormShow()
{
    if (!ClientName.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" [") + ClientName + QStringLiteral("]"));
    if (EntryId >= 0) {
        showStored(EntryId);
        return;
    }
    ChargeEntry e;
    e.clientId = ClientId;
    e.clientCode = ClientCode;
    // The client's name is the starting value for the person; the repayment dialog shows it in an
    // editable field.
    e.person = ClientName;
    e.when = deskClock().now();
    // The moment the dialog was opened. It goes into the request later, so it is the displayed
    // time and not the time of the click on save.
    m_started = e.when;
    e.operatorName = core::golPub ? core::golPub->OperatorName : QString();
    showEntry(e);
}

// Loads an entry by id and shows it. After a database error the message appears; an entry that is
// simply not found gives no message, and the fields stay as they were.
void TFrmBaseChargeEntry::showStored(qint64 id)
{
    QString error;
    const auto e = ChargeLedger::Entry(m_db, id, &error);
    if (!e) {
        if (!error.isEmpty())
            core::Messenger::current().error(error, windowTitle());
        return;
    }
    // Must be set before showEntry, which ends in setButtons, and that decides by this id between
    // the editable and the stored state.
    m_storedId = e->id;
    showEntry(*e);
}

// Puts the entry into the fields and rebuilds the print row. An id of 0 marks a new entry.
void TFrmBaseChargeEntry::showEntry(const ChargeEntry &e)
{
    lblNumber->setText(e.number);
    lblTime->setText(timeText(e.when));
    lblOperator->setText(e.operatorName);
    edtMemo->setText(e.memo);
    // A repayment has its amount in the out column, an adjustment in the in column. For a new
    // entry the field is left alone, so the user starts with a blank and not with a zero.
    if (e.id != 0)
        edtAmount->setText((m_repayment ? e.out : e.in).toPlainString());
    m_entry->removeRows(0, m_entry->rowCount());
    // Thirteen cells in the order of the header labels. The last one, under C_ID, holds the
    // client's code and not the numeric id.
    m_entry->appendRow({item(e.number), item(timeText(e.when)), item(e.kind), item(e.in.toPlainString()),
                        item(e.out.toPlainString()), item(e.balance.toPlainString()), item(e.ticket),
                        item(e.ticketMoney.toPlainString()), item(e.person), item(e.way), item(e.operatorName),
                        item(e.memo), item(e.clientCode)});
    setButtons();
}

// Switches between the two states of the dialog: save for a new entry, preview and print for a
// stored one.
void TFrmBaseChargeEntry::setButtons()
{
    const bool stored = m_storedId != 0;
    btnSave->setVisible(!stored);
    btnPrint->setVisible(stored);
    btnPreview->setVisible(stored);
    // Searching the children also catches the line edits that derived dialogs add. Combo boxes are
    // not among them and need their own handling. Read-only stops typing, not setText, so fields
    // can still be filled afterwards.
    for (auto *w : findChildren<QLineEdit *>())
        w->setReadOnly(stored);
}

// The part of the request that both dialogs share. The amount is passed as typed and is left for
// the ledger to parse. Without golPub the operator name and id are empty.
ChargeLedger::EntryRequest TFrmBaseChargeEntry::baseRequest() const
{
    ChargeLedger::EntryRequest r;
    r.clientId = ClientId;
    r.amountText = edtAmount->text();
    r.memo = edtMemo->text();
    r.operatorName = core::golPub ? core::golPub->OperatorName : QString();
    r.operatorId = core::golPub ? core::golPub->OperatorId : QString();
    r.started = m_started;
    return r;
}

// The common end of both saves. The result's message is shown for success and refusal alike. After
// a refusal the dialog stays open with the typed values, so the user can correct them and save
// again.
void TFrmBaseChargeEntry::afterSave(const ChargeLedger::EntryResult &r)
{
    if (!r.number.isEmpty())
        lblNumber->setText(r.number);
    say(r.messageId, this);
    if (!r.ok())
        return;
    Saved = true;
    EntryId = int(r.entryId);
    // Reads the entry back from the database, so the fields and the print row show what was stored
    // and the buttons change to preview and print.
    showStored(r.entryId);
}

void TFrmBaseChargeEntry::btnPreviewClick()
{
    // The designer gets the charge window's own rights, never more.
    if (core::golPub)
        core::golPub->OpenPrintDesigner(m_repayment ? TFrmBaseHuikuan::PrintTag : TFrmBaseTiaoZheng::PrintTag,
                                        RightsMask, this);
}

// The flag given to the constructor picks the print tag: 777 for a repayment, 776 for an
// adjustment.
void TFrmBaseChargeEntry::btnPrintClick()
{
    if (core::golPub)
        core::golPub->PrintWithDefaultTemplate(m_repayment ? TFrmBaseHuikuan::PrintTag : TFrmBaseTiaoZheng::PrintTag,
                                               this);
}

// --- TFrmBaseHuikuan ------------------------------------------------------------------

TFrmBaseHuikuan::TFrmBaseHuikuan(Db &db, QWidget *parent) : TFrmBaseChargeEntry(db, true, parent)
{
    setObjectName(QStringLiteral("FrmBaseHuikuan"));
    setWindowTitle(QStringLiteral("回款"));
    cmbWay = new QComboBox(this);
    cmbWay->setObjectName(QStringLiteral("cmbWay"));
    edtTicket = new QLineEdit(this);
    edtTicket->setObjectName(QStringLiteral("edtTicket"));
    edtTicketMoney = new QLineEdit(this);
    edtTicketMoney->setObjectName(QStringLiteral("edtTicketMoney"));
    edtPerson = new QLineEdit(this);
    edtPerson->setObjectName(QStringLiteral("edtPerson"));
    // These rows follow the number, time and amount that the base constructor has already added.
    m_form->addRow(QStringLiteral("收款方式："), cmbWay);
    m_form->addRow(QStringLiteral("发票号："), edtTicket);
    m_form->addRow(QStringLiteral("发票金额："), edtTicketMoney);
    m_form->addRow(QStringLiteral("回款人："), edtPerson);
    m_form->addRow(QStringLiteral("说明："), edtMemo);
    m_form->addRow(QStringLiteral("制单人"), lblOperator);
    QString error;
    if (const auto ways = ChargeLedger::PaymentWays(db, &error))
        cmbWay->addItems(*ways);
    // addItems selects the first way by itself. Clearing the selection leaves the text empty until
    // the user picks a way on purpose.
    cmbWay->setCurrentIndex(-1);
}

// The base fills the common fields and sets the buttons; this adds the repayment's own fields. The
// way and the invoice amount are filled for a stored entry only, so a new one starts with them
// blank.
void TFrmBaseHuikuan::showEntry(const ChargeEntry &e)
{
    TFrmBaseChargeEntry::showEntry(e);
    edtPerson->setText(e.person);
    edtTicket->setText(e.ticket);
    if (e.id != 0) {
        cmbWay->setCurrentText(e.way);
        edtTicketMoney->setText(e.ticketMoney.toPlainString());
    }
    // setButtons locks line edits only, so the combo box is locked here.
    cmbWay->setEnabled(e.id == 0);
}

void TFrmBaseHuikuan::btnSaveClick()
{
    // An entry that is already stored must not be written a second time.
    if (m_storedId != 0)
        return;
    auto r = baseRequest();
    r.way = cmbWay->currentText();
    r.ticket = edtTicket->text();
    r.ticketMoneyText = edtTicketMoney->text();
    r.person = edtPerson->text();
    // The questions come after the checks, so a refused entry asks nothing.
    const auto amount = Money::parse(r.amountText.trimmed());
    // With a way chosen and an amount of "150" the question is asked, and declining it writes
    // nothing. With "0", text that is no amount, or no way chosen, the question is skipped and the
    // request goes on to Repay, whose result supplies the message.
    if (!r.way.trimmed().isEmpty() && amount && amount->sign() > 0 && !say(QStringLiteral("1063"), this, true))
        return;
    afterSave(ChargeLedger::Repay(m_db, deskClock(), r));
}

// --- TFrmBaseTiaoZheng ----------------------------------------------------------------

TFrmBaseTiaoZheng::TFrmBaseTiaoZheng(Db &db, QWidget *parent) : TFrmBaseChargeEntry(db, false, parent)
{
    setObjectName(QStringLiteral("FrmBaseTiaoZheng"));
    setWindowTitle(QStringLiteral("调整"));
    m_form->addRow(QStringLiteral("说明："), edtMemo);
    m_form->addRow(QStringLiteral("制单人"), lblOperator);
}

// Unlike a repayment, this asks no question first. The amount goes to the ledger as typed, sign
// included, so "-20" arrives there as it stands.
void TFrmBaseTiaoZheng::btnSaveClick()
{
    if (m_storedId != 0)
        return;
    afterSave(ChargeLedger::Adjust(m_db, deskClock(), baseRequest()));
}

#include "moc_FrmGuaZhang.cpp"
